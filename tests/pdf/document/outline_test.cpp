/*
 * Exercises the document outline from three sides: editing it in memory, reading damaged child
 * lists, and saving an edited outline for other programs to read. The expected results rest on the
 * sign convention of Count: positive for an open item, negative for a closed one, absent without
 * children. Small helpers turn an outline into text or recompute its counts, so that a whole tree
 * can be compared in one line. The last test needs qpdf and mutool to be installed, then reopens
 * the saved bytes and looks up which item belongs to a page.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

std::string Title(IOutlineItemEx* item) {
  // A missing title reads as an empty string. The text is converted to UTF-8, so the expected
  // strings spell an accented e as the bytes C3 A9.
  ISmartPtr<IStr> title = item->GetTitle();
  const AString bytes = WideToUtf8(title ? GetRefStringText(title.Get()) : WString());
  return std::string(bytes.data(), bytes.size());
}

// Casts across from the item interface to reach the raw dictionary, so `item` must be an object
// that implements both interfaces. Tests use it to see or set entries without going through the
// outline code.
IDictionary* Dict(IOutlineItemEx* item) { return dynamic_cast<IDocObject*>(item)->GetDictionary(); }

int32_t Count(IOutlineItemEx* item) {
  INumeric* count = Dict(item)->GetNumeric("Count");
  // A missing Count and a stored 0 look the same here; a test that needs the entry to be absent
  // has to ask the dictionary itself.
  return count ? count->GetInt() : 0;
}

// The titles below `item`, depth first, with "(" and ")" around children.
std::string Tree(IOutlineItemEx* item) {
  std::string out;
  // Walks with the engine's own child calls, so any repair they make to the lists takes effect
  // here as well. An item A with children a1 and a2 followed by B reads "A(a1 a2) B".
  for (ISmartPtr<IOutlineItemEx> child = item->GetFirstChild(); child;
       child = item->GetNextChild(child.Get())) {
    out += (out.empty() ? "" : " ") + Title(child.Get());
    if (child->GetFirstChild()) out += "(" + Tree(child.Get()) + ")";
  }
  return out;
}

// The count a reader expects of every item below `item` (the root counts as open), checked
// against the stored ones; returns the visible items below `item` when open.
int Recount(IDictionary* item, bool root, std::vector<std::string>& wrong) {
  int visible = 0;
  // Follows the stored First and Next directly, without the engine's repairs and without a guard
  // against loops, so it may only be given lists known to end.
  for (IDictionary* child = item->GetDictionary("First"); child; child = child->GetDictionary("Next")) {
    INumeric* count = child->GetNumeric("Count");
    // The call is made for closed children too: their own counts must be checked even though their
    // descendants add nothing to this level.
    const int below = Recount(child, false, wrong);
    visible += 1 + (count && count->GetInt() > 0 ? below : 0);
  }
  INumeric* stored = item->GetNumeric("Count");
  const bool open = root || (stored && stored->GetInt() > 0);
  // Three visible descendants give 3 on an open item and -3 on a closed one; without children
  // nothing is expected, and a missing entry passes as 0.
  const int expected = visible == 0 ? 0 : open ? visible : -visible;
  if ((stored ? stored->GetInt() : 0) != expected) {
    IString* title = item->GetString("Title");
    wrong.push_back((title ? std::string(title->GetValue().c_str()) : "root") + " " +
                    std::to_string(stored ? stored->GetInt() : 0) + " != " + std::to_string(expected));
  }
  return visible;
}

TEST(Outline, InsertRemoveAndMoveKeepListsAndCounts) {
  CDocTestDom dom;
  ISmartPtr<COutlineItem> root = COutlineItem::GetOutlineItem(dom.Dict());
  EXPECT_TRUE(root->IsEmpty());
  // The second argument is the sibling to insert before; null appends. So B goes in front of C,
  // and "0" in front of A becomes the new first item.
  ISmartPtr<IOutlineItemEx> a = root->InsertChild(u"A", nullptr);
  EXPECT_EQ(Count(root.Get()), 1) << "the root is open";
  ISmartPtr<IOutlineItemEx> c = root->InsertChild(u"C", nullptr);
  ISmartPtr<IOutlineItemEx> b = root->InsertChild(u"B", c.Get());
  ISmartPtr<IOutlineItemEx> first = root->InsertChild(u"0", a.Get());
  EXPECT_EQ(Tree(root.Get()), "0 A B C");
  EXPECT_FALSE(Dict(first.Get())->Get("Prev"));
  EXPECT_EQ(Dict(root.Get())->GetDictionary("First"), Dict(first.Get()));
  ISmartPtr<IOutlineItemEx> a1 = a->InsertChild(u"a1", nullptr);
  EXPECT_EQ(Count(a.Get()), -1) << "a first child leaves its parent closed";
  a->InsertChild(u"a2", nullptr);
  EXPECT_EQ(Count(a.Get()), -2);
  EXPECT_EQ(Count(root.Get()), 4) << "closed children are not visible";
  // Opened by the file: children below an open item count up to the root.
  Dict(a.Get())->Set("Count", dom.Num(2));
  ISmartPtr<IOutlineItemEx> x = a1->InsertChild(u"x", nullptr);
  a1->InsertChild(u"y", nullptr);
  EXPECT_EQ(Count(a1.Get()), -2);
  EXPECT_EQ(Count(a.Get()), 2);
  Dict(a1.Get())->Set("Count", dom.Num(2));
  a1->InsertChild(u"z", x.Get());
  EXPECT_EQ(Count(a1.Get()), 3);
  EXPECT_EQ(Count(a.Get()), 5);
  // The totals are recounted on the way up, not just raised by one. a1 has 3, A has a1 and a2 plus
  // those 3, which is 5, and the root has its 4 children plus 5, which is 9. Adding one to the
  // stored values would have given 3 for A and 5 for the root.
  EXPECT_EQ(Count(root.Get()), 9);
  EXPECT_EQ(Tree(root.Get()), "0 A(a1(z x y) a2) B C");

  // A move changes the counts at both ends. The old branch loses a visible item, taking the root
  // from 9 to 8, while C receives its first child and so becomes closed with -1.
  x->MoveTo(c.Get(), nullptr);
  EXPECT_EQ(Tree(root.Get()), "0 A(a1(z y) a2) B C(x)");
  EXPECT_EQ(Count(c.Get()), -1);
  EXPECT_EQ(Count(root.Get()), 8);
  c->MoveTo(root.Get(), first.Get());
  EXPECT_EQ(Tree(root.Get()), "C(x) 0 A(a1(z y) a2) B");
  root->RemoveChild(a.Get());
  EXPECT_EQ(Tree(root.Get()), "C(x) 0 B");
  // A took itself and four visible descendants along: 8 - 5 = 3.
  EXPECT_EQ(Count(root.Get()), 3);
  c->RemoveChild(x.Get());
  // Once the last child is gone the entries are removed, not left behind as a Count of 0.
  EXPECT_FALSE(Dict(c.Get())->Get("First"));
  EXPECT_FALSE(Dict(c.Get())->Get("Count"));

  struct Refusal {
    const char* name;
    std::function<void()> action;
    EngineErrorCode error;
  };
  // Gives B a descendant, which the refusals below need as a forbidden target and as another
  // parent's child.
  ISmartPtr<IOutlineItemEx> b1 = b->InsertChild(u"b1", nullptr);
  // A move that would leave the item where it is counts as an error too, not as a silent success.
  // C already stands before "0" and B is already last. Moves that would tear the root out or close
  // a loop report ErrorInvalidUse instead.
  const Refusal refusals[] = {
      {"moving the root", [&] { root->MoveTo(b.Get(), nullptr); }, ErrorInvalidUse},
      {"moving below itself", [&] { b->MoveTo(b.Get(), nullptr); }, ErrorInvalidUse},
      {"moving below a descendant", [&] { b->MoveTo(b1.Get(), nullptr); }, ErrorInvalidUse},
      {"moving before its next sibling", [&] { c->MoveTo(root.Get(), first.Get()); }, ErrorInvalidParam},
      {"moving before itself", [&] { c->MoveTo(root.Get(), c.Get()); }, ErrorInvalidParam},
      {"moving the last item to the end", [&] { b->MoveTo(root.Get(), nullptr); }, ErrorInvalidParam},
      {"a sibling of another parent", [&] { root->GetNextChild(b1.Get()); }, ErrorInvalidParam},
      {"removing another's child", [&] { root->RemoveChild(b1.Get()); }, ErrorInvalidParam},
      {"an empty title", [&] { root->InsertChild(u"", nullptr); }, ErrorInvalidParam},
      {"a title on the root", [&] { root->SetTitle(u"r"); }, ErrorInvalidUse},
  };
  // The tree is compared around the whole series, so a refused call may not have unlinked anything
  // before it failed.
  const std::string before = Tree(root.Get());
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ErrorOf(r.action), r.error);
  }
  EXPECT_EQ(Tree(root.Get()), before);
  // The edits above have set the flag, so it must be cleared first for the next check to mean
  // anything.
  dom.modified = false;
  b->SetTitle(u"B");
  EXPECT_FALSE(dom.modified) << "an unchanged title writes nothing";
}

TEST(Outline, ChildListsFromFilesAreRepairedAndLoopsCut) {
  CDocTestDom dom;
  IDictionary* root = dom.Dict();
  IDictionary* a = dom.Dict({{"Title", dom.Factory()->CreateString("a", true, true)}});
  IDictionary* b = dom.Dict({{"Title", dom.Factory()->CreateString("b", true, true)}});
  IDictionary* c = dom.Dict({{"Title", dom.Factory()->CreateString("c", true, true)}});
  // No Parent, a wrong Prev, a Last that lies, and c's Next back to a; b's First is the root.
  a->GetEntries()->Set("Next", dom.Ref(b));
  a->GetEntries()->Set("Prev", dom.Ref(c));
  b->GetEntries()->Set("Next", dom.Ref(c));
  c->GetEntries()->Set("Next", dom.Ref(a));
  b->GetEntries()->Set("First", dom.Ref(root));
  root->GetEntries()->Set("First", dom.Ref(a));
  root->GetEntries()->Set("Last", dom.Ref(b));
  ISmartPtr<COutlineItem> item = COutlineItem::GetOutlineItem(root);
  // The repair happens while the item is made or walked, so the checks of the raw dictionaries
  // have to come after this line. The walk stops where c leads back to a.
  EXPECT_EQ(Tree(item.Get()), "a b c");
  // Last now names the item the walk really ended on, instead of b as stored.
  EXPECT_EQ(root->GetDictionary("Last"), c);
  EXPECT_FALSE(a->Get("Prev"));
  EXPECT_EQ(c->GetDictionary("Prev"), b);
  EXPECT_FALSE(c->Get("Next"));
  EXPECT_EQ(b->GetDictionary("Parent"), root);
  EXPECT_FALSE(root->Get("Parent")) << "an ancestor is no child";
  EXPECT_FALSE(b->Get("First"));
}

// Four pages; a named destination in each store.
std::string OutlineFile() {
  // Objects 3 to 6 are the pages with indexes 0 to 3. The name "old" in the Dests dictionary leads
  // to index 1. The string in the name tree leads to index 2, and its octal 351 is an accented e
  // in one byte, so a lookup has to decode it before comparing.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Dests << /old [4 0 R /Fit] >> /Names << /Dests << /Names [(n\\351w) "
      "[5 0 R /Fit]] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
  });
}

using Test::Open;
using Test::Saved;

TEST(Outline, EditedOutlinesAreSavedAsPeersReadThem) {
  std::unique_ptr<CDom> dom = Open(OutlineFile());
  COutlineItem* root = dom->GetDocProps()->GetOutlines();
  EXPECT_TRUE(root->IsEmpty());
  // Asking for the outline of a document without one gives a usable empty root, and that alone
  // must not add anything to the saved file.
  std::unique_ptr<CDom> untouched = Open(Saved(*dom));
  EXPECT_FALSE(untouched->GetDocProps()->GetCatalog()->Get("Outlines")) << "an empty outline is left out";

  ISmartPtr<IOutlineItemEx> one = root->InsertChild(u"One", nullptr);
  ISmartPtr<IOutlineItemEx> two = root->InsertChild(u"Two", nullptr);
  ISmartPtr<IOutlineItemEx> three = root->InsertChild(u"Thr\u00E9e", nullptr);
  ISmartPtr<IOutlineItemEx> sub = one->InsertChild(u"Sub", nullptr);
  ISmartPtr<IOutlineItemEx> deep = sub->InsertChild(u"Deep", nullptr);
  ISmartPtr<CDest> dest = one->ResetDest(false);
  dest->SetPage(CPage::FromDictionary(dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[2]));
  // An empty action is planted by hand only to show that setting a destination removes it, since
  // an item should not carry both.
  Dict(two.Get())->Set(
      "A", dom->GetDocProps()->GetCatalog()->GetObjectFactory()->CreateDictionary(nullptr, false));
  two->SetDestName(u"old");
  EXPECT_FALSE(Dict(two.Get())->Get("A")) << "a destination replaces the action";
  three->SetDestName(u"n\u00E9w");
  // The refused name leaves Sub without a destination, which mutool later prints as (null).
  EXPECT_EQ(ErrorOf([&] { sub->SetDestName(u"missing"); }), ErrorInvalidParam);
  // Opens One by hand; items otherwise stay closed after their first child, as Three does when it
  // receives Deep.
  Dict(one.Get())->Set("Count", dom->GetDocProps()->GetCatalog()->GetObjectFactory()->CreateInteger(1));
  deep->MoveTo(three.Get(), nullptr);
  root->InsertChild(u"Gone", nullptr);
  // "Gone" was appended last, so it is the sibling after Three.
  root->RemoveChild(root->GetNextChild(three.Get()).Get());
  two->MoveTo(root, one.Get());

  Testing::CTempFolder folder("outline");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Write("edited.pdf", Saved(*dom));
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  EXPECT_EQ(check.status, 0) << check.output;
  const Testing::ProgramResult shown = Testing::RunProgram({"mutool", "show", path, "outline"}, false);
  // In front of each title stands "|" for an item without children, "-" for an open and "+" for a
  // closed one. Pages count from 1 here, so index 2 of One shows as page=3. The literal is split
  // after the accented letter because the following "e" would otherwise be read as part of the hex
  // escape.
  EXPECT_EQ(shown.output,
            "|\t\"Two\"\t#page=2&view=Fit\n-\t\"One\"\t#page=3&view=Fit\n|\t\t\"Sub\"\t(null)\n"
            "+\t\"Thr\xC3\xA9"
            "e\"\t(null)\n|\t\t\"Deep\"\t(null)\n");

  std::unique_ptr<CDom> again = Open(Saved(*dom));
  COutlineItem* read = again->GetDocProps()->GetOutlines();
  EXPECT_EQ(Tree(read),
            "Two One(Sub) Thr\xC3\xA9"
            "e(Deep)");
  std::vector<std::string> wrong;
  // For the root this expects 4: Two, One, Sub below the open One, and Three, whose child Deep is
  // hidden. The message with front() is only evaluated when the list is not empty.
  Recount(read->GetDictionary(), true, wrong);
  EXPECT_TRUE(wrong.empty()) << wrong.front();
  // Two steps on from the first item, past Two and One, is Three; its name must come back with the
  // accent intact.
  ISmartPtr<IStr> name =
      read->GetNextChild(read->GetNextChild(read->GetFirstChild().Get()).Get())->GetDestName();
  EXPECT_EQ(GetRefStringText(name.Get()), u"n\u00E9w");

  // The item of a page: the one that leads there, else the one of the nearest earlier page.
  CPages* pages = again->GetDocProps()->GetPageTree();
  CNamedDests* dests = again->GetDocProps()->GetNamedDests();
  struct Case {
    uint32_t page;
    const char* title;
  };
  // Nothing leads to index 0 or before it, so there is no item. Index 1 is reached through the
  // name "old". One and Three both lead to index 2, and the earlier one in the outline is
  // expected. Index 3 has no item of its own and falls back to index 2, hence One again.
  for (const Case& c : {Case{0, nullptr}, Case{1, "Two"}, Case{2, "One"}, Case{3, "One"}}) {
    SCOPED_TRACE(c.page);
    COutlineItem* item = FindOutlineItemForPage(read, pages, dests, c.page);
    EXPECT_EQ(item ? Title(item) : "(none)", c.title ? c.title : "(none)");
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
