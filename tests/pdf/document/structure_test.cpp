/*
 * Builds small structure trees, drives the logical structure over them, and checks both the
 * objects it returns and the raw dictionary entries left behind. Many tests start from StructDoc,
 * which holds the objects in memory, while others parse PDF text so that object numbers, saving
 * and reopening come into play. Elements are linked by hand in two directions, "P" upwards and "K"
 * downwards, before the structure reads them. The last test feeds looping and very deep trees
 * through the same calls under a limit of time and memory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/annot_object.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/forms/number_tree.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using Test::Open;
using Test::Saved;
using ::TQ::Testing::ErrorOf;

// Gives null its own text, so a missing string fails a comparison instead of crashing. The result
// is a copy and outlives the temporary smart pointer that callers pass from.
std::u16string Text(IStr* text) { return text ? std::u16string(text->GetText()) : u"(null)"; }

// A catalog with a structure root whose parent tree has `keys`, and "ParentTreeNextKey" `next`.
struct StructDoc {
  // Keys {0, 1} give "Nums" [0 [] 1 []], a flat list of key and value pairs. A negative `next`
  // leaves "ParentTreeNextKey" out, so a test that wants a negative entry has to write it itself.
  explicit StructDoc(std::vector<int> keys = {}, int next = -1) {
    IArray* nums = dom.Array();
    for (int key : keys) {
      nums->Add(dom.Num(key));
      nums->Add(dom.Array());
    }
    root = dom.Dict({{"Type", dom.Name("StructTreeRoot")}, {"ParentTree", dom.Dict({{"Nums", nums}})}});
    if (next >= 0) root->GetEntries()->Set("ParentTreeNextKey", dom.Num(next));
    catalog = dom.Dict({{"StructTreeRoot", dom.Ref(root)}});
    structure = std::make_unique<CLogicalStructure>(catalog);
  }
  // An element of type `type` below `parent`, with "K" `kids` (may be null).
  IDictionary* Element(const char* type, IDictionary* parent, IObject* kids = nullptr) {
    // Only the upward link is made here. The caller must also list the element in the "K" of its
    // parent, or a walk from the root will not reach it.
    IDictionary* element = dom.Dict({{"S", dom.Name(type)}, {"P", dom.Ref(parent)}});
    if (kids) element->GetEntries()->Set("K", kids);
    return element;
  }
  // Declared first and so destroyed last: the structure goes before the dom that made its
  // dictionaries.
  CDocTestDom dom;
  IDictionary* root;
  IDictionary* catalog;
  std::unique_ptr<CLogicalStructure> structure;
};

// The stored next key is a hint, used when it is free. Keys 0 to 7 with a next key of 5 give 8,
// one past the highest, since 5 is in use. Keys 0 and 1 with 5 give 5, though this leaves a gap,
// and an empty tree without the entry starts at 0.
TEST(LogicalStructure, ParentKeysCountOnFromTheTreeWhenTheNextKeyIsTaken) {
  struct Case {
    std::vector<int> keys;
    int next;
    int key;
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7}, 5, 8},
      {{0, 1}, 5, 5},
      {{}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    StructDoc doc(c.keys, c.next);
    EXPECT_EQ(doc.structure->CreateParentKey(), c.key);
    // Making a key also moves the stored entry one past it, and leaves an empty relation under the
    // key, which the next lines look up.
    EXPECT_EQ(doc.root->GetNumeric("ParentTreeNextKey")->GetInt(), c.key + 1);
    ISmartPtr<CLogRelation> relation = doc.structure->GetRelation(c.key);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->GetCount(), 0u);
  }
  StructDoc none;
  // The structure object already exists when the entry goes, so its calls have to cope with what
  // the catalog holds now. Making a key is refused, while the readers answer null.
  none.catalog->Remove("StructTreeRoot");
  EXPECT_EQ(ErrorOf([&] { none.structure->CreateParentKey(); }), ErrorInvalidUse);
  EXPECT_EQ(none.structure->GetKids(), nullptr);
  EXPECT_EQ(none.structure->GetRoles(), nullptr);
}

// A next key that is negative, fractional, beyond the int range or the largest int itself, which
// has no successor, is passed over. The key is then one past the highest in the tree: {0, 2} gives
// 3, not the free 1.
TEST(LogicalStructure, ParentKeysIgnoreANextKeyNoKeyCanFollow) {
  struct Case {
    std::vector<int> keys;
    double next;
    int key;
  } cases[] = {
      {{0, 1, 2}, 2147483647.0, 3},
      {{}, 2147483647.0, 0},
      {{0, 2}, -5, 3},
      {{0, 1}, 1e12, 2},
      {{0, 1}, 0.5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    StructDoc doc(c.keys);
    // Written directly, because the constructor takes an int and skips negative values, so it
    // could not carry 1e12, 0.5 or -5.
    doc.root->GetEntries()->Set("ParentTreeNextKey", doc.dom.Num(c.next));
    EXPECT_EQ(doc.structure->CreateParentKey(), c.key);
    EXPECT_EQ(doc.root->GetNumeric("ParentTreeNextKey")->GetInt(), c.key + 1);
    // The second call shows that the first one left a usable entry behind: keys 0 to 2 give 3 and
    // then 4.
    EXPECT_EQ(doc.structure->CreateParentKey(), c.key + 1);
  }
}

// Keys into the parent tree sit in three places: on the page, on its annotation and on a form
// reached through the page's resources. Replacing the tree has to clear them all, since a key left
// behind would point into a tree that no longer holds it.
TEST(LogicalStructure, CreateTreeStartsAfreshAndClearsOldKeys) {
  StructDoc doc({0, 1});
  CDocTestDom& d = doc.dom;
  IDictionary* annot = d.Dict({{"Subtype", d.Name("Link")}, {"StructParent", d.Num(1)}});
  IStreamObject* form = d.Factory()->CreateStream(nullptr, nullptr, false);
  form->Set("StructParents", d.Num(3));
  // The form names itself among its own resources, so the search for old keys must also end on a
  // loop.
  form->Set("Resources", d.Dict({{"XObject", d.Dict({{"Self", d.Ref(form)}})}}));
  IDictionary* page = d.Dict({{"Type", d.Name("Page")},
                              {"StructParents", d.Num(0)},
                              {"Annots", d.Array({d.Ref(annot)})},
                              {"Resources", d.Dict({{"XObject", d.Dict({{"Fm", d.Ref(form)}})}})}});
  d.Node({page});
  // The page tree is hung into the catalog because the pages, and through them the annotation and
  // the form, are found from there.
  doc.catalog->GetEntries()->Set("Pages", d.Ref(page->GetDictionary("Parent")));

  doc.structure->CreateTree(u"Document", false);
  IDictionary* root = doc.structure->GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root, doc.root);
  EXPECT_TRUE(doc.structure->IsMarked());
  ISmartPtr<ILogObject> kids = doc.structure->GetKids();
  ASSERT_NE(kids, nullptr);
  // The kind is asserted before the casts below, as a static_cast checks nothing at run time.
  ASSERT_EQ(kids->GetLogType(), LogElement);
  EXPECT_EQ(Text(static_cast<CLogNode*>(static_cast<ILogNode*>(kids.Get()))->GetType().Get()), u"Document");
  // The keys of the old tree went with it.
  EXPECT_EQ(page->Get("StructParents"), nullptr);
  EXPECT_EQ(annot->Get("StructParent"), nullptr);
  EXPECT_EQ(form->Get("StructParents"), nullptr);
  // Numbering begins again at 0, although the old tree held 0 and 1.
  EXPECT_EQ(doc.structure->CreateParentKey(), 0);

  // Without a type no first element is made, and the kids are then an empty list rather than null.
  doc.structure->CreateTree(nullptr, false);
  kids = doc.structure->GetKids();
  ASSERT_NE(kids, nullptr);
  EXPECT_EQ(kids->GetLogType(), LogChildren);
  EXPECT_EQ(static_cast<CLogNodes*>(kids.Get())->GetCount(), 0u);

  // With true as the second argument the tree is taken away and no new one is put in its place;
  // the mark entry goes with it.
  doc.structure->CreateTree(nullptr, true);
  EXPECT_EQ(doc.catalog->Get("StructTreeRoot"), nullptr);
  EXPECT_EQ(doc.catalog->Get("MarkInfo"), nullptr);
}

// Content without its own "Pg" belongs to the page of the nearest element above that names one.
// Removing page two therefore takes the numbers 1 and 2 and the reference without a page, both
// through the document's "Pg". Elements emptied by this go as well: the span loses its 3 and
// disappears, which empties the div, so that disappears too.
TEST(LogicalStructure, RemovePageLinksTakesOnlyThatPagesContent) {
  StructDoc doc({0, 1});
  CDocTestDom& d = doc.dom;
  IDictionary* one = d.Page();
  IDictionary* two = d.Page();
  // Ties page two to key 1 of the parent tree, so relation 1 must go with the page while relation
  // 0 stays.
  two->GetEntries()->Set("StructParents", d.Num(1));
  // Document (Pg two) > [P (Pg one, K 0), P (no Pg: page two, K [1 2]),
  //                      MCR (Pg one), MCR (no Pg), OBJR (Pg two), Div (no Pg) > [Span (Pg two, K 3)],
  //                      Note (Pg two, empty already)]
  IDictionary* document = doc.Element("Document", doc.root);
  document->GetEntries()->Set("Pg", d.Ref(two));
  IDictionary* keep = doc.Element("P", document, d.Num(0));
  // Its own "Pg" overrides the document's, which is why its content 0 survives.
  keep->GetEntries()->Set("Pg", d.Ref(one));
  IDictionary* gone = doc.Element("P", document, d.Array({d.Num(1), d.Num(2)}));
  IDictionary* mcrOne = d.Dict({{"Type", d.Name("MCR")}, {"MCID", d.Num(5)}, {"Pg", d.Ref(one)}});
  IDictionary* mcrTwo = d.Dict({{"Type", d.Name("MCR")}, {"MCID", d.Num(6)}});
  IDictionary* objr = d.Dict({{"Type", d.Name("OBJR")}, {"Pg", d.Ref(two)}, {"Obj", d.Ref(d.Dict())}});
  IDictionary* div = doc.Element("Div", document);
  IDictionary* span = doc.Element("Span", div, d.Num(3));
  span->GetEntries()->Set("Pg", d.Ref(two));
  // Set afterwards, because the span needs the div as its parent before the div can list it.
  div->GetEntries()->Set("K", d.Array({d.Ref(span)}));
  IDictionary* note = doc.Element("Note", document);
  note->GetEntries()->Set("Pg", d.Ref(two));
  document->GetEntries()->Set("K", d.Array({d.Ref(keep), d.Ref(gone), d.Ref(mcrOne), d.Ref(mcrTwo),
                                            d.Ref(objr), d.Ref(div), d.Ref(note)}));
  doc.root->GetEntries()->Set("K", d.Array({d.Ref(document)}));

  doc.structure->RemovePageLinks(two);
  IArray* kids = document->GetArray("K");
  ASSERT_NE(kids, nullptr);
  std::vector<IObject*> left;
  // The entries are references, so they are resolved to compare the dictionaries themselves, in
  // order.
  for (uint32_t i = 0; i < kids->GetCount(); ++i) left.push_back(ResolveObject(kids->GetAt(i)));
  EXPECT_EQ(left, (std::vector<IObject*>{keep, mcrOne, note}));
  // The document keeps some kids and so stays, but it may no longer name the removed page.
  EXPECT_EQ(document->Get("Pg"), nullptr);
  // An element that was empty before stays, but no longer names the page.
  EXPECT_EQ(note->Get("Pg"), nullptr);
  EXPECT_EQ(doc.structure->GetRelation(1), nullptr);
  EXPECT_NE(doc.structure->GetRelation(0), nullptr);
  EXPECT_EQ(ErrorOf([&] { doc.structure->RemovePageLinks(nullptr); }), ErrorInvalidParam);
}

// Walks a tree in which two elements are listed twice, one of them an ancestor. The expected order
// is p1, the div, p2, the span, and then two repeats that add nothing.
TEST(LogicalStructure, FinderSearchesTheWholeTreeAndEndsOnLoops) {
  StructDoc doc;
  CDocTestDom& d = doc.dom;
  IDictionary* document = doc.Element("Document", doc.root);
  IDictionary* p1 = doc.Element("P", document, d.Num(3));
  IDictionary* div = doc.Element("Div", document);
  IDictionary* p2 = doc.Element("P", div, d.Array({d.Num(3), d.Num(4)}));
  IDictionary* span = doc.Element("Span", div);
  IDictionary* mcr = d.Dict({{"Type", d.Name("MCR")}, {"MCID", d.Num(3)}});
  span->GetEntries()->Set("K", d.Array({d.Num(7), d.Ref(mcr), d.Num(3)}));
  // The div lists the document again, a loop through "K", and p1 a second time: an element met
  // again is neither a second match nor entered again.
  div->GetEntries()->Set("K", d.Array({d.Ref(p2), d.Ref(span), d.Ref(document), d.Ref(p1)}));
  document->GetEntries()->Set("K", d.Array({d.Ref(p1), d.Ref(div)}));
  doc.root->GetEntries()->Set("K", d.Ref(document));

  // Drains the finder and counts the matches; `kinds` may be null when the order of the kinds does
  // not matter.
  auto count = [&](ISmartPtr<CObjectFinder>& finder, std::vector<int32_t>* kinds) {
    int n = 0;
    while (ISmartPtr<ILogObject> found = finder->Next()) {
      ++n;
      if (kinds) kinds->push_back(found->GetLogType());
    }
    return n;
  };
  ISmartPtr<CObjectFinder> finder = doc.structure->CreateObjectFinder();
  // A finder without a type or a content id has nothing to look for and refuses to start.
  EXPECT_EQ(ErrorOf([&] { finder->Next(); }), ErrorInvalidUse);
  finder->SetType(u"P");
  EXPECT_EQ(count(finder, nullptr), 2);
  // Once finished, the finder keeps answering null instead of beginning again.
  EXPECT_EQ(finder->Next(), nullptr);
  std::vector<int32_t> kinds;
  // A new criterion restarts the search from the root, even after the last one ran to its end. p1
  // matches as an element, since its "K" is the number itself, while p2 matches as an element and
  // again through the 3 in its list. The span is no match itself, as the first number in its list
  // is 7.
  finder->SetMCID(3);
  // p1, p2 and its bare 3, the span's MCR and its bare 3: depth first, each once.
  EXPECT_EQ(count(finder, &kinds), 5);
  EXPECT_EQ(kinds, (std::vector<int32_t>{LogElement, LogElement, LogMarkedContentId, LogMarkedContentRef,
                                         LogMarkedContentId}));
  // The largest int is a valid id that simply occurs nowhere, while a negative one is refused.
  finder->SetMCID(2147483647);
  EXPECT_EQ(count(finder, nullptr), 0);
  EXPECT_EQ(ErrorOf([&] { finder->SetMCID(-1); }), ErrorInvalidParam);
}

// Covers the three shapes of "K" used here: a bare number, a list that starts with a number, and a
// single reference. What an element answers, and which edits it accepts, depends on the shape.
TEST(LogicalStructure, ElementsKidsAndClasses) {
  StructDoc doc;
  CDocTestDom& d = doc.dom;
  IDictionary* mcr = d.Dict({{"Type", d.Name("MCR")}, {"MCID", d.Num(9)}});
  IDictionary* bare = doc.Element("P", doc.root, d.Num(3));
  IDictionary* mixed = doc.Element("P", doc.root, d.Array({d.Num(5), d.Ref(mcr)}));
  IDictionary* single = doc.Element("P", doc.root, d.Ref(mcr));
  // The nodes are made straight from the dictionaries, so it does not matter that the root lists
  // none of them.
  ISmartPtr<CLogNode> a = LogNodeOf(bare), b = LogNodeOf(mixed), c = LogNodeOf(single);
  // A bare number is not reported as a kid; it is read through GetMCID instead.
  EXPECT_EQ(a->GetKids(), nullptr);
  EXPECT_EQ(a->GetMCID(), 3);
  EXPECT_EQ(b->GetMCID(), 5);
  // The 9 belongs to the marked content reference and not to the element, and -1 says that the
  // element has no number of its own.
  EXPECT_EQ(c->GetMCID(), -1);
  // A child of the root has no parent element.
  EXPECT_EQ(a->GetParent(), nullptr);

  ISmartPtr<ILogObject> list = b->GetKids();
  ASSERT_EQ(list->GetLogType(), LogChildren);
  auto* nodes = static_cast<CLogNodes*>(list.Get());
  EXPECT_EQ(nodes->GetAt(0)->GetLogType(), LogMarkedContentId);
  EXPECT_EQ(static_cast<CLogMCID*>(nodes->GetAt(0).Get())->GetMCID(), 5);
  EXPECT_EQ(nodes->GetAt(1)->GetLogType(), LogMarkedContentRef);

  // The "K" of this element is already taken by a number, so a single child cannot be put there.
  EXPECT_EQ(ErrorOf([&] { a->CreateKids(false, u"Span"); }), ErrorInvalidUse);
  // With true and no type, the one existing kid is wrapped into a list and kept, and nothing is
  // added to it.
  ISmartPtr<ILogObject> wrapped = c->CreateKids(true, nullptr);
  ASSERT_EQ(wrapped->GetLogType(), LogChildren);
  auto* one = static_cast<CLogNodes*>(wrapped.Get());
  ASSERT_EQ(one->GetCount(), 1u);
  EXPECT_EQ(one->GetAt(0)->GetLogType(), LogMarkedContentRef);
  ISmartPtr<ILogNode> child = one->AppendElement(u"Span");
  ISmartPtr<ILogNode> parent = child->GetParent();
  // The parent comes back as the same object and not as a second wrapper around the same
  // dictionary.
  EXPECT_EQ(static_cast<CLogNode*>(parent.Get()), c.Get());

  // Move within three: the first to the end, then the last to the front.
  ISmartPtr<CLogNodes> three = MakeRef<CLogNodes>(d.Array({d.Num(0), d.Num(1), d.Num(2)}), bare);
  // The target is a gap counted before the entry is taken out, so 3 means the end of a list of
  // three. [0 1 2] becomes [1 2 0], and the next move restores [0 1 2].
  three->Move(0, 3);
  three->Move(2, 0);
  std::vector<int32_t> order;
  for (uint32_t i = 0; i < 3; ++i) order.push_back(static_cast<CLogMCID*>(three->GetAt(i).Get())->GetMCID());
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
  // The entry goes in front of the one that was at index 2, which makes [1 0 2]; a target counted
  // after the removal would have put it last.
  three->Move(0, 2);
  order.clear();
  for (uint32_t i = 0; i < 3; ++i) order.push_back(static_cast<CLogMCID*>(three->GetAt(i).Get())->GetMCID());
  EXPECT_EQ(order, (std::vector<int32_t>{1, 0, 2}));
  // An index of 3 is allowed as a target but not as a source, since no entry stands there.
  EXPECT_EQ(ErrorOf([&] { three->Move(3, 0); }), ErrorOutOfRange);

  a->AddClass(u"Ωclass");
  a->AddClass(u"second");
  EXPECT_EQ(a->GetClassCount(), 2u);
  EXPECT_EQ(Text(a->GetClass(0).Get()), u"Ωclass");
  // Both calls use index 0, because the second class moves down when the first goes. Removing the
  // last one also removes "C" itself.
  a->RemoveClass(0);
  a->RemoveClass(0);
  EXPECT_EQ(bare->Get("C"), nullptr);
  EXPECT_EQ(ErrorOf([&] { a->RemoveClass(0); }), ErrorOutOfRange);

  // SetMCID over each form of "K".
  a->SetMCID(4);
  EXPECT_EQ(a->GetMCID(), 4);
  b->SetMCID(8);
  EXPECT_EQ(b->GetMCID(), 8);
  // By now this element lists a reference and a span but no bare number, and the call is refused.
  EXPECT_EQ(ErrorOf([&] { c->SetMCID(1); }), ErrorInvalidUse);
}

// An index equal to the number of attribute objects appends a new one when writing, but is out of
// range when reading. "A" starts as a plain dictionary, becomes an array with the second object,
// and disappears with the last entry.
TEST(LogicalStructure, AttributeObjectsGrowIntoArrays) {
  StructDoc doc;
  IDictionary* element = doc.Element("Figure", doc.root);
  ISmartPtr<CLogNode> node = LogNodeOf(element);
  ISmartPtr<CLogAttributes> attributes = node->GetAttributes();
  EXPECT_EQ(attributes->GetObjectCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { attributes->GetNumber(0, u"Width"); }), ErrorOutOfRange);
  // The final true stores the value as a name and not as a string, which the value kind below
  // confirms.
  attributes->SetString(0, u"O", u"Layout", true);
  attributes->SetNumber(0, u"Width", 72.5);
  EXPECT_EQ(element->GetDictionary("A")->GetCount(), 2u);
  // Index 1 equals the count of one, so this makes a second object and turns "A" into an array.
  attributes->SetNumber(1, u"Height", 10);
  ASSERT_NE(element->GetArray("A"), nullptr);
  EXPECT_EQ(attributes->GetObjectCount(), 2u);
  EXPECT_DOUBLE_EQ(attributes->GetNumber(0, u"Width"), 72.5);
  EXPECT_EQ(attributes->GetValueKind(0, u"O"), RawPropName);
  // The entry exists but is a number, so this is a wrong use; a name that is not there at all
  // counts as a bad parameter.
  EXPECT_EQ(ErrorOf([&] { attributes->GetString(0, u"Width"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { attributes->GetValueKind(0, u"Missing"); }), ErrorInvalidParam);
  // Height was the only entry of the second object, so the object goes with it and the count falls
  // back to one.
  attributes->Remove(1, u"Height");
  EXPECT_EQ(attributes->GetObjectCount(), 1u);
  attributes->Remove(0, u"O");
  attributes->Remove(0, u"Width");
  EXPECT_EQ(element->Get("A"), nullptr);
}

// Edits the tree of an opened file, saves it and checks everything again in a second dom. The
// strings contain characters beyond ASCII, one of them beyond Latin-1, so their encoding has to
// survive as well.
TEST(LogicalStructure, ElementEditsSurviveASave) {
  const std::string file = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /StructParents 0 >>",
      "<< /Type /StructTreeRoot /K [5 0 R] /ParentTree << /Nums [0 [5 0 R]] >> /ParentTreeNextKey 1 >>",
      "<< /Type /StructElem /S /P /P 4 0 R /Pg 3 0 R /K 0 >>",
  });
  std::unique_ptr<CDom> dom = Open(file);
  CLogicalStructure* structure = dom->GetDocProps()->GetLogicalStructure();
  // Asking twice gives the same object, so edits made through one pointer are seen through the
  // other.
  EXPECT_EQ(structure, dom->GetDocProps()->GetLogicalStructure());
  ISmartPtr<ILogObject> kids = structure->GetKids();
  ISmartPtr<ILogObject> first = static_cast<CLogNodes*>(kids.Get())->GetAt(0);
  auto* node = static_cast<CLogNode*>(static_cast<ILogNode*>(first.Get()));
  // The value under key 0 is an array indexed by content id: id 0 finds the element, and id 1 lies
  // past its end and gives null.
  EXPECT_EQ(structure->GetRelation(0)->FindByMCID(0).Get(), static_cast<ILogNode*>(node));
  EXPECT_EQ(structure->GetRelation(0)->FindByMCID(1).Get(), nullptr);
  node->SetTitle(u"Einführung");
  node->SetAlt(u"図");
  node->SetLang(u"de-CH");
  node->AddClass(u"Rot");
  // "K" is the number 0 and must become a list before the span can join it. Afterwards it reads [0
  // span], which is why the saved span is looked for at index 1.
  ISmartPtr<ILogObject> list = node->CreateKids(true, nullptr);
  ISmartPtr<ILogNode> span = static_cast<CLogNodes*>(list.Get())->AppendElement(u"Spän");
  structure->GetRoles()->SetRole(u"Spän", u"Span");
  const int32_t key = structure->CreateParentKey();
  // Key 0 is in use and the file's next key is 1, so 1 is handed out.
  EXPECT_EQ(key, 1);
  structure->GetRelation(key)->Add(static_cast<ILogNode*>(span.Get()));

  std::unique_ptr<CDom> again = Open(Saved(*dom));
  CLogicalStructure* saved = again->GetDocProps()->GetLogicalStructure();
  ISmartPtr<ILogObject> savedKids = saved->GetKids();
  ISmartPtr<ILogObject> savedFirst = static_cast<CLogNodes*>(savedKids.Get())->GetAt(0);
  auto* element = static_cast<CLogNode*>(static_cast<ILogNode*>(savedFirst.Get()));
  EXPECT_EQ(Text(element->GetTitle().Get()), u"Einführung");
  EXPECT_EQ(Text(element->GetAlt().Get()), u"図");
  EXPECT_EQ(Text(element->GetLang().Get()), u"de-CH");
  EXPECT_EQ(Text(element->GetClass(0).Get()), u"Rot");
  EXPECT_EQ(element->GetMCID(), 0);
  ISmartPtr<CPage> page = element->GetPage();
  ASSERT_NE(page, nullptr);
  // Compared with the page tree of the reopened document, so the saved "Pg" must lead to a page of
  // that same document.
  EXPECT_EQ(page->GetDictionary(), again->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
  ISmartPtr<ILogObject> inner = element->GetKids();
  ASSERT_EQ(inner->GetLogType(), LogChildren);
  ISmartPtr<ILogObject> savedSpan = static_cast<CLogNodes*>(inner.Get())->GetAt(1);
  ASSERT_EQ(savedSpan->GetLogType(), LogElement);
  EXPECT_EQ(Text(static_cast<CLogNode*>(static_cast<ILogNode*>(savedSpan.Get()))->GetType().Get()), u"Spän");
  EXPECT_EQ(Text(saved->GetRoles()->GetRole(u"Spän").Get()), u"Span");
  ISmartPtr<CLogRelation> relation = saved->GetRelation(1);
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->GetUsedCount(), 1u);
  // The list of kids and the relation both refer to the span, and they must lead to one object
  // after loading.
  EXPECT_EQ(relation->GetAt(0).Get(), savedSpan.Get());
}

TEST(LogicalStructure, RootKidsReshapeAndReferencesNameTheirObjects) {
  const std::string file = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /StructTreeRoot /K 5 0 R >>",
      "<< /Type /StructElem /S /Figure /P 4 0 R /Pg 3 0 R /K [<< /Type /OBJR /Obj 6 0 R /Pg 3 0 R >> "
      "<< /Type /MCR /MCID 2 /StmOwn 6 0 R >>] >>",
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Length 1 >>\nstream\n\x80\nendstream",
  });
  InstallImageObjects();
  std::unique_ptr<CDom> dom = Open(file);
  CLogicalStructure* structure = dom->GetDocProps()->GetLogicalStructure();
  ISmartPtr<ILogObject> single = structure->GetKids();
  // With a single reference in "K" the root returns the element itself, not a list of one.
  ASSERT_EQ(single->GetLogType(), LogElement);
  auto* figure = static_cast<CLogNode*>(static_cast<ILogNode*>(single.Get()));
  ISmartPtr<ILogObject> kids = figure->GetKids();
  auto* list = static_cast<CLogNodes*>(kids.Get());
  ISmartPtr<ILogObject> objr = list->GetAt(0);
  ISmartPtr<ILogObject> mcr = list->GetAt(1);
  ASSERT_EQ(objr->GetLogType(), LogObjectRef);
  ASSERT_EQ(mcr->GetLogType(), LogMarkedContentRef);
  auto* objectReference = static_cast<CLogObjReference*>(static_cast<ILogReference*>(objr.Get()));
  ISmartPtr<IRefObject> image = objectReference->GetXObject();
  ASSERT_NE(image, nullptr);
  // The image object must stand for the very stream that "Obj" names.
  EXPECT_EQ(DictionaryOfObject(image.Get()), objectReference->GetDictionary()->GetStream("Obj"));
  // The target is an image, so the same reference gives no annotation.
  EXPECT_EQ(objectReference->GetAnnot(), nullptr);
  ASSERT_NE(objectReference->GetPage(), nullptr);
  auto* content = static_cast<CLogReference*>(static_cast<ILogReference*>(mcr.Get()));
  // "StmOwn" of the second kid names the stream that "Obj" of the first one names, and both give
  // the same image object.
  EXPECT_EQ(content->GetXObject().Get(), image.Get());
  EXPECT_EQ(content->GetMCID(), 2);
  // This reference has no "Pg" of its own, and the page of the element around it is not filled in.
  EXPECT_EQ(content->GetPage(), nullptr);

  // The root's single kid becomes a list of one and back.
  structure->ReshapeKids(true, 0);
  ISmartPtr<ILogObject> reshaped = structure->GetKids();
  ASSERT_EQ(reshaped->GetLogType(), LogChildren);
  EXPECT_EQ(static_cast<CLogNodes*>(reshaped.Get())->GetCount(), 1u);
  // The list has one entry, so index 1 names none that could become the single kid.
  EXPECT_EQ(ErrorOf([&] { structure->ReshapeKids(false, 1); }), ErrorOutOfRange);
  structure->ReshapeKids(false, 0);
  EXPECT_EQ(structure->GetKids().Get(), single.Get());
  // The kids are already a single one, so there is no list left to pick from.
  EXPECT_EQ(ErrorOf([&] { structure->ReshapeKids(false, 0); }), ErrorInvalidUse);
}

// Hostile trees end within a second and 64 MB: the whole structure walked by the finder,
// relations, a page unlinked, a parent key made, and every layer's visibility and path.
TEST(LogicalStructure, HostileTreesAndLayersEndQuicklyInLittleMemory) {
  const std::string page =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /StructParents 0 /Resources << /Properties << /m "
      "8 0 R "
      ">> >> >>";
  // Order arrays 10 ... 10009, each holding a group and the next array.
  std::vector<std::string> order;
  // Array 10 + i refers to array 11 + i. The last one made here, 10009, thus needs the closing
  // array 10010 that is added next.
  for (int i = 0; i < 10000; ++i) order.push_back("[6 0 R " + std::to_string(11 + i) + " 0 R]");
  order.push_back("[7 0 R]");
  // Elements 10 ... 3009, each the only kid of the one before.
  std::vector<std::string> chain;
  // Element 10 + i has 9 + i as its parent and 11 + i as its kid, while the first one hangs from
  // the root, object 4. The last, 3009, leads to 3010, the paragraph added below.
  for (int i = 0; i < 3000; ++i)
    chain.push_back("<< /S /Div /P " + std::to_string(i ? 9 + i : 4) + " 0 R /K [" + std::to_string(11 + i) +
                    " 0 R] >>");
  chain.push_back("<< /S /P /K 0 /Pg 3 0 R >>");
  struct Case {
    const char* name;
    std::string root;
    std::string properties;
    std::string extra;
    std::vector<std::string> tail;
  } cases[] = {
      {"K and P cycles",
       "<< /K [5 0 R] /ParentTree << /Nums [0 [5 0 R]] >> >>",
       "<< >>",
       "<< /S /Div /P 5 0 R /K [5 0 R 0 << /Type /MCR /MCID 1 /Pg 3 0 R >>] /Pg 3 0 R >>",
       {}},
      {"parent tree whose kids loop",
       "<< /K 5 0 R /ParentTree << /Kids [4 0 R] >> >>",
       "<< >>",
       "<< /S /P /K [2147483647 -1 4294967296] /Pg 3 0 R /P 5 0 R >>",
       {}},
      {"role map that loops",
       "<< /K 5 0 R /RoleMap << /A /B /B /A >> >>",
       "<< >>",
       "<< /S /A /K 0 /Pg 3 0 R >>",
       {}},
      {"elements 3,000 deep", "<< /K 10 0 R >>", "<< >>", "<< >>", chain},
      {"Order 10,000 deep, VE naming itself, unknown P", "<< >>",
       "<< /OCGs [6 0 R 7 0 R] /D << /Order 10 0 R /OFF [7 0 R] >> >>",
       "<< /Type /OCMD /VE [/And 8 0 R [/Or 8 0 R 7 0 R] 6 0 R] /OCGs 6 0 R /P /AllOfThem >>", order},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An object's number is its position in this list, counted from 1: `root` is object 4, `extra`
    // 5, `properties` 9 and the tail starts at 10. The references in the cases rely on this order,
    // so nothing may be inserted before the tail.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /OCProperties 9 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page,
        c.root,
        c.extra,
        "<< /Type /OCG /Name (a) >>",
        "<< /Type /OCG /Name (b) >>",
        "<< /Type /OCMD /VE [/And 8 0 R [/Not 8 0 R] 6 0 R] /P /Xy >>",
        c.properties,
    };
    objects.insert(objects.end(), c.tail.begin(), c.tail.end());
    // Opened outside the measured part, so building and opening the file do not count towards the
    // limits.
    std::unique_ptr<CDom> dom = Open(Testing::MakePdf(objects));
    CDocProps* props = dom->GetDocProps();
    auto run = [&] {
      CLogicalStructure* structure = props->GetLogicalStructure();
      ISmartPtr<CObjectFinder> finder = structure->CreateObjectFinder();
      finder->SetType(u"P");
      while (finder->Next()) {
      }
      finder->SetMCID(0);
      while (finder->Next()) {
      }
      if (ISmartPtr<CLogRelation> relation = structure->GetRelation(0)) (void)relation->FindByMCID(0);
      if (structure->GetRoles()) (void)structure->GetRoles()->GetRole(u"A");
      // Runs after the searches, because it removes content that they are meant to walk through.
      structure->RemovePageLinks(props->GetPageTree()->GetPageDictionaries()[0]);
      (void)structure->CreateParentKey();
      CLayers* layers = props->GetLayers();
      for (int32_t i = 0; i < layers->GetCount(); ++i) {
        ISmartPtr<INamedLayer> layer = ISmartPtr<INamedLayer>::Adopt(layers->GetAt(i));
        (void)layer->IsVisible();
        ISmartPtr<IStr> path = layers->GetPath(layer.Get());
        // The path is handed back to the lookup for its cost alone; which layer it finds is not
        // checked.
        if (path) ISmartPtr<INamedLayer>::Adopt(layers->FindLayer(path->GetText()));
      }
      IDictionary* properties = props->GetPageTree()
                                    ->GetPageDictionaries()[0]
                                    ->GetDictionary("Resources")
                                    ->GetDictionary("Properties");
      (void)IsOptionalContentVisible(properties->GetDOM(), properties->Get("m"));
      // Comes last, since the loop above goes by the layer count and needs the layers in place.
      if (layers->GetCount() > 0) layers->RemoveAt(0);
    };
    int64_t peak = 0;
    const double seconds = Testing::CpuSeconds([&] {
      // Caught inside the measured call, so an engine error is reported with its code and the
      // remaining cases still run. The peak then stays 0, and the added failure is what marks the
      // case as failed.
      try {
        peak = Testing::HeapPeak::Of(run);
      } catch (const IException& e) {
        ADD_FAILURE() << "engine error " << std::hex << e.GetCode();
      }
    });
    // Processor time is compared, so waiting for a busy machine does not count, and the limit is
    // stretched for slower sanitizer builds.
    EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    EXPECT_LT(peak, int64_t{64} << 20);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
