// The field tree of a form: names and lookups, creation and removal of fields, the repair and
// collection when the form is loaded, the node moves, undo of field-list edits and the
// calculation order.

#include "engine/pdf/forms/form_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/doc_props.h"
#include "engine/pdf/document/pages.h"
#include "engine/pdf/forms/calculation_order.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/make_pdf.h"

namespace TQ {
namespace PDF {
namespace {

std::unique_ptr<CDom> Open(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> input(stream.Get());
  auto dom = std::make_unique<CDom>();
  dom->Load(input);
  return dom;
}

template <class F>
int32_t ErrorOf(F&& f) {
  try {
    f();
  } catch (const CException& e) {
    return e.GetCode();
  }
  return 0;
}

// Objects 1 catalog, 2 pages, 3 the page with `annots`, 4 the AcroForm with `fields` and
// `acro`; `objects` are numbered from 5.
std::string FormFile(const std::string& fields, const std::string& annots,
                     const std::vector<std::string>& objects, const std::string& acro = "") {
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>",
      "<< /Fields [" + fields + "] " + acro + " >>",
  };
  all.insert(all.end(), objects.begin(), objects.end());
  return Testing::MakePdf(all);
}

std::string Widget(const std::string& entries) {
  return "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R " + entries + " >>";
}

std::string Narrow(const WString& text) { return WideToUtf8(text).c_str(); }

std::string NameOf(IDictionary* dictionary) {
  WString name;
  return dictionary && FormTree::GetFullName(dictionary, name) ? Narrow(name) : "<none>";
}

std::vector<std::string> FieldNames(CFormFields* form) {
  std::vector<std::string> names;
  for (IDictionary* field : form->GetFieldDictionaries()) names.push_back(NameOf(field));
  return names;
}

struct Doc {
  std::unique_ptr<CDom> dom;
  CFormFields* form = nullptr;
  IDictionary* acro = nullptr;
  IArray* annots = nullptr;
  explicit Doc(const std::string& bytes) : dom(Open(bytes)) {
    form = dom->GetDocProps()->GetFormFields();
    acro = form->GetDictionary();
    annots = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]->GetArray("Annots");
  }
  IDictionary* Find(uint32_t number) {
    for (uint32_t i = 0; i < annots->GetCount(); ++i)
      if (IDictionary* a = annots->GetDictionaryAt(i); a && a->GetObjNum() == number) return a;
    return nullptr;
  }
};

// a (group) > b (group) > c (text field, two widgets); a > "x" twice as siblings; top "t".
std::string Tree() {
  return FormFile("5 0 R 9 0 R", "8 0 R 10 0 R 11 0 R 12 0 R 13 0 R",
                  {
                      "<< /T (a) /Kids [6 0 R 12 0 R 13 0 R] >>",                 // 5
                      "<< /T (b) /Parent 5 0 R /Kids [7 0 R] >>",                 // 6
                      "<< /T (c) /FT /Tx /Parent 6 0 R /Kids [8 0 R 11 0 R] >>",  // 7
                      Widget("/Parent 7 0 R"),                                    // 8
                      Widget("/T (t) /FT /Tx /V (top)"),                          // 9
                      Widget("/T (t2) /FT /Tx /P 3 0 R"),                         // 10, on no field
                      Widget("/Parent 7 0 R"),                                    // 11
                      Widget("/T (x) /FT /Tx /Parent 5 0 R /V (first)"),          // 12
                      Widget("/T (x) /FT /Tx /Parent 5 0 R /V (second)"),         // 13
                  });
}

TEST(FieldTree, FindNodeSplitsNamesAndTakesTheLaterOfTwoSiblings) {
  // Two sibling text fields "x" are one field after the load; before it, the later one is
  // found. The load merges them, so the lookup is checked on the tree as the file has it.
  struct Case {
    const char16_t* name;
    const char* found;
  } cases[] = {
      {u"a.b.c", "a.b.c"}, {u"a..b.c", "a.b.c"}, {u".a.b.c", "a.b.c"}, {u"a.b.c.", "a.b.c"},
      {u"a.b", "a.b"},     {u"a", "a"},          {u"t", "t"},          {u"a.c", "<none>"},
      {u"t.c", "<none>"},  {u"", "<none>"},      {u".", "<none>"},     {u"a.b.c.d", "<none>"},
  };
  Doc doc(Tree());
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(NameOf(FormTree::FindNodeDictionary(doc.acro, c.name)), c.found);
  }
  WString first, rest;
  FormTree::SplitFirstName(u"..ab.cd", first, rest);
  EXPECT_EQ(Narrow(first), "ab");
  EXPECT_EQ(Narrow(rest), "cd");
  FormTree::SplitFirstName(u"ab..", first, rest);
  EXPECT_EQ(Narrow(rest), "");
}

TEST(FieldTree, LoadRepairsMergesSiblingsAndListsEveryFieldOnce) {
  Doc doc(Tree());
  // t2 is on the page but on no field of Fields: listed under its own name. The two x merge.
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"a.b.c", "a.x", "t", "t2"}));
  IDictionary* x = doc.form->GetFieldDictionaries()[1];
  ASSERT_NE(x->GetArray("Kids"), nullptr);
  EXPECT_EQ(x->GetArray("Kids")->GetCount(), 2u);
  EXPECT_EQ(doc.Find(12)->GetDictionary("Parent"), x);
  EXPECT_EQ(doc.Find(13)->GetDictionary("Parent"), x);
  // The earlier field's value stays.
  EXPECT_EQ(x->GetString("V")->GetValue(), "first");
  EXPECT_EQ(doc.form->FindFieldIndex(u"a.x"), 1);
  EXPECT_EQ(doc.form->FindFieldIndex(u"a.b"), -1);
  // A forced load keeps the result.
  doc.form->Load(true);
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"a.b.c", "a.x", "t", "t2"}));
}

TEST(FieldTree, LoadRenamesSiblingsOfOneNameAndDifferentTypes) {
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R", "5 0 R 6 0 R 7 0 R",
                   {Widget("/T (y) /FT /Tx"), Widget("/T (y) /FT /Btn"), Widget("/T (y) /FT /Ch")}));
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"y", "#1", "#2"}));
}

TEST(FieldTree, RepairKeepsWidgetsOnPagesWithoutPAndDropsThoseOnNoPage) {
  // 5: no P but on the page; 6: no P and on no page; 7: a field whose only widget is on no page;
  // 9: a page widget without name and type; a dangling entry of Fields.
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R 99 0 R", "5 0 R 9 0 R",
                   {"<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /T (kept) /FT /Tx >>",
                    "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /T (gone) /FT /Tx >>",
                    "<< /T (field) /FT /Tx /Kids [8 0 R] >>",
                    "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /Parent 7 0 R >>",
                    "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /P 3 0 R >>"}));
  std::vector<std::string> names = FieldNames(doc.form);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "kept");
  EXPECT_EQ(names[1].substr(0, 2), "tq");
  IDictionary* generated = doc.form->GetFieldDictionaries()[1];
  EXPECT_EQ(generated->GetName("FT")->GetValue(), "Btn");
  EXPECT_EQ(generated->GetNumeric("Ff")->GetInt(), 65536);
  EXPECT_EQ(doc.acro->GetArray("Fields")->GetCount(), 2u);
}

TEST(FieldTree, RepairListsADeepWidgetThroughItsTenthAncestor) {
  std::vector<std::string> objects;
  // 5..16: twelve nested groups, 5 the top; the widget 17 is on the page only.
  for (int i = 0; i < 12; ++i) {
    std::string parent = i ? " /Parent " + std::to_string(4 + i) + " 0 R" : "";
    objects.push_back("<< /T (g" + std::to_string(i) + ")" + parent + " /Kids [" + std::to_string(6 + i) +
                      " 0 R] >>");
  }
  objects.push_back(Widget("/T (w) /FT /Tx /Parent 16 0 R"));
  Doc doc(FormFile("", "17 0 R", objects));
  IArray* fields = doc.acro->GetArray("Fields");
  ASSERT_EQ(fields->GetCount(), 1u);
  // The widget's parent counts as the first step; ten more steps reach g1.
  EXPECT_EQ(NameOf(fields->GetDictionaryAt(0)), "g0.g1");
}

TEST(FieldTree, CreateFieldMakesTheGroupsOnTheWayAndRefusesTakenPaths) {
  struct Case {
    const char16_t* name;
    int32_t error;
  } cases[] = {
      {u"a.b.c", 0},                    // the groups a and b are made
      {u"a.b.d", 0},                    // beside c
      {u"a.b.c", ErrorInvalidParam},    // exists
      {u"a.b", ErrorInvalidParam},      // a group of that name exists
      {u"a.b.c.e", ErrorInvalidParam},  // passes through a terminal field
      {u"", ErrorInvalidParam},
      {u"...", ErrorInvalidParam},
      {u"z", 0},
  };
  Doc doc(FormFile("", "", {}, "/DA (/Cour 9 Tf 0 g)"));
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(ErrorOf([&] { doc.form->CreateField(FieldKindText, c.name); }), c.error);
  }
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"a.b.c", "a.b.d", "z"}));
  IDictionary* c = doc.form->GetFieldDictionaries()[0];
  EXPECT_EQ(c->GetName("FT")->GetValue(), "Tx");
  EXPECT_EQ(c->GetDictionary("Parent")->GetDictionary("Parent")->GetDictionary("Parent"), nullptr);
  // The form had a DA: it is kept, and DR only gets its Font dictionary.
  EXPECT_EQ(doc.acro->GetString("DA")->GetValue(), "/Cour 9 Tf 0 g");
  EXPECT_EQ(doc.acro->GetDictionary("DR")->GetDictionary("Font")->GetCount(), 0u);
}

TEST(FieldTree, TheFirstFieldOfAnEmptyFormSetsUpTheDefaultResources) {
  Doc doc(FormFile("", "", {}));
  ISmartPtr<IFormField> field = doc.form->CreateField(FieldKindChoice, u"pick");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->GetFieldType(), FieldKindChoice);
  EXPECT_EQ(doc.acro->GetString("DA")->GetValue(), "/Helv 0 Tf 0 g ");
  IDictionary* fonts = doc.acro->GetDictionary("DR")->GetDictionary("Font");
  EXPECT_EQ(fonts->GetDictionary("Helv")->GetName("BaseFont")->GetValue(), "Helvetica");
  EXPECT_EQ(fonts->GetDictionary("ZaDb")->GetName("BaseFont")->GetValue(), "ZapfDingbats");
  EXPECT_EQ(fonts->GetDictionary("Helv")->GetDictionary("Encoding")->GetName("BaseEncoding")->GetValue(),
            "PDFDocEncoding");
  // A type without FT lists the field and then refuses to make its object.
  EXPECT_EQ(ErrorOf([&] { doc.form->CreateField(0, u"untyped"); }), ErrorInvalidFormat);
  EXPECT_EQ(doc.form->GetFieldCount(), 2u);
}

TEST(FieldTree, RemoveFieldTakesWidgetsOffThePageAndEmptyGroupsOutOfTheTree) {
  Doc doc(Tree());
  const uint32_t before = doc.annots->GetCount();
  doc.form->RemoveField(u"a.b.c");
  EXPECT_EQ(doc.annots->GetCount(), before - 2);
  // b is left empty and goes; a keeps x.
  EXPECT_EQ(NameOf(FormTree::FindNodeDictionary(doc.acro, u"a.b")), "<none>");
  EXPECT_EQ(NameOf(FormTree::FindNodeDictionary(doc.acro, u"a.x")), "a.x");
  EXPECT_EQ(ErrorOf([&] { doc.form->RemoveField(u"a.b.c"); }), ErrorInvalidParam);
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"a.x", "t", "t2"}));
}

TEST(FieldTree, RemoveKidOfAGroupRemovesEveryFieldBelowWithItsWidgets) {
  Doc doc(Tree());
  const int32_t a = doc.form->FindKid(u"a");
  ASSERT_EQ(a, 0);
  doc.form->RemoveKid(0);
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"t", "t2"}));
  // c's two widgets and x's two leave the page; t2 stays (t is on no page's list).
  EXPECT_EQ(doc.annots->GetCount(), 1u);
  EXPECT_EQ(ErrorOf([&] { doc.form->RemoveKid(7); }), ErrorOutOfRange);
}

TEST(FieldTree, RenameNodeRefusesNamesInUseAndNamesWithFullStops) {
  struct Case {
    const char16_t* node;
    const char16_t* name;
    int32_t error;
  } cases[] = {
      {u"a.b", u"b", ErrorInvalidParam},  // its own name
      {u"a.b", u"x", ErrorInvalidParam},  // a sibling's
      {u"a.b", u"p.q", ErrorInvalidParam},
      {u"a.b", u"", ErrorInvalidParam},
      {u"a.q", u"r", ErrorInvalidParam},  // no such node
      {u"a.b", u"renamed", 0},
      {u"t", u"a", ErrorInvalidParam},
  };
  Doc doc(Tree());
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.node) + " -> " + Narrow(c.name));
    EXPECT_EQ(ErrorOf([&] { doc.form->RenameNode(c.node, c.name); }), c.error);
  }
  EXPECT_EQ(doc.form->FindFieldIndex(u"a.renamed.c"), 0);
}

TEST(FieldTree, NodeMovesKeepTheTreeFreeOfCycles) {
  Doc doc(Tree());
  ISmartPtr<IFormNode> a = doc.form->FindNode(u"a");
  ISmartPtr<IFormNode> b = doc.form->FindNode(u"a.b");
  auto* groupA = static_cast<IFormGroupNodeEx*>(a.Get());
  auto* groupB = static_cast<IFormGroupNodeEx*>(b.Get());
  ASSERT_EQ(a->IsTerminal(), 0);
  // a into its own descendant b, and a grouped under its own name: refused.
  EXPECT_EQ(ErrorOf([&] { doc.form->MoveKidTo(0, b.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { doc.form->GroupKid(0, u"a"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { doc.form->MoveKidUp(0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { groupA->MoveKidTo(0, a.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { groupA->GroupKid(0, u"p.q"); }), ErrorInvalidParam);
  // c up next to b: b is left empty and leaves a.
  groupB->MoveKidUp(0);
  EXPECT_EQ(NameOf(FormTree::FindNodeDictionary(doc.acro, u"a.c")), "a.c");
  EXPECT_EQ(NameOf(FormTree::FindNodeDictionary(doc.acro, u"a.b")), "<none>");
  // x into a new group g below a, then g's only kid to the top: g goes.
  const int32_t x = groupA->FindKid(u"x");
  ASSERT_GE(x, 0);
  groupA->GroupKid(static_cast<uint32_t>(x), u"g");
  EXPECT_EQ(doc.form->FindFieldIndex(u"a.g.x"), 1);
  ISmartPtr<IFormNode> g = doc.form->FindNode(u"a.g");
  ISmartPtr<IFormGroupNodeEx> root = doc.form->GetRootNode();
  static_cast<IFormGroupNodeEx*>(g.Get())->MoveKidTo(0, root.Get());
  EXPECT_EQ(doc.form->FindFieldIndex(u"x"), 1);
  EXPECT_EQ(NameOf(FormTree::FindNodeDictionary(doc.acro, u"a.g")), "<none>");
  // A name in use at the target.
  EXPECT_EQ(ErrorOf([&] { groupA->MoveKidTo(0, root.Get()); }), 0);  // c to the top
  EXPECT_EQ(doc.form->FindFieldIndex(u"c"), 0);
  EXPECT_TRUE(doc.form->IsModified());
}

TEST(FieldTree, GetKidMendsAWrongParentButKeepsOneThatListsTheKid) {
  // 6 is listed by 5 and by 7, and names 7: it keeps 7. 8 names nothing: it gets 5.
  Doc doc(FormFile("5 0 R 7 0 R", "6 0 R 8 0 R",
                   {"<< /T (p) /Kids [6 0 R 8 0 R] >>", Widget("/T (k) /FT /Tx /Parent 7 0 R"),
                    "<< /T (q) /Kids [6 0 R] >>", Widget("/T (m) /FT /Tx")}));
  IDictionary* p = doc.acro->GetArray("Fields")->GetDictionaryAt(0);
  ISmartPtr<IFormNode> node = doc.form->GetKid(0);
  auto* group = static_cast<IFormGroupNodeEx*>(node.Get());
  group->GetKid(0);
  group->GetKid(1);
  EXPECT_EQ(doc.Find(6)->GetDictionary("Parent"), doc.acro->GetArray("Fields")->GetDictionaryAt(1));
  EXPECT_EQ(doc.Find(8)->GetDictionary("Parent"), p);
  // Listed once, however many parents list it.
  EXPECT_EQ(doc.form->GetFieldCount(), 2u);
}

TEST(FieldTree, CalculationOrderWalksEachFieldOnceInOrder) {
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R", "5 0 R 6 0 R 7 0 R",
                   {Widget("/T (A) /FT /Tx"), Widget("/T (B) /FT /Tx"), Widget("/T (C) /FT /Tx")},
                   "/CO [5 0 R 6 0 R 5 0 R 7 0 R]"));
  std::vector<std::string> order;
  for (IDictionary* field : CalcOrderSnapshot(doc.acro)) order.push_back(NameOf(field));
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
  ICalculationOrder* co = doc.form->GetCalculationOrder();
  ISmartPtr<IFormField> a = doc.form->GetField(0), b = doc.form->GetField(1), c = doc.form->GetField(2);
  EXPECT_EQ(co->CalcOrderGetFirst().Get(), a.Get());
  EXPECT_EQ(co->CalcOrderGetNext(c.Get()).Get(), nullptr);
  // Inserting a listed field moves it; before itself is refused after it left.
  co->CalcOrderInsert(c.Get(), a.Get());
  EXPECT_EQ(co->CalcOrderGetFirst().Get(), c.Get());
  EXPECT_EQ(ErrorOf([&] { co->CalcOrderInsert(b.Get(), b.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(FormTree::IndexIn(doc.acro->GetArray("CO"), doc.form->GetFieldDictionaries()[1]), -1);
  co->CalcOrderRemove(a.Get());
  co->CalcOrderRemove(a.Get());
  co->CalcOrderRemove(c.Get());
  EXPECT_EQ(doc.acro->Get("CO"), nullptr);
  EXPECT_EQ(ErrorOf([&] { co->CalcOrderInsert(a.Get(), b.Get()); }), ErrorOutOfRange);
  // Calculating without an event sink does nothing.
  doc.form->Calculate();
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
