// The field tree of a form: names and lookups, creation and removal of fields, the repair and
// collection when the form is loaded, the node moves, undo of field-list edits and the
// calculation order.

#include "engine/pdf/forms/form_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/forms/calculation_order.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_data.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/undo_form_fields_array.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"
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

TEST(FieldTree, LoadKeepsTheNameOfSiblingsOfOneNameAndDifferentTypes) {
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R", "5 0 R 6 0 R 7 0 R",
                   {Widget("/T (y) /FT /Tx"), Widget("/T (y) /FT /Btn"), Widget("/T (y) /FT /Ch")}));
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"y", "y", "y"}));
  EXPECT_EQ(doc.form->FindFieldIndex(u"y"), 2);
}

TEST(FieldTree, LoadJoinsEverySiblingOfOneNameAndTypeToTheFirstInOrder) {
  // Top level: a and b twice each (a's later ones merged and with Kids, one listed twice) and an
  // a of another type; a group g with three choice fields x.
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 12 0 R 7 0 R 13 0 R",
                   "5 0 R 6 0 R 7 0 R 8 0 R 10 0 R 11 0 R 12 0 R 14 0 R 15 0 R 16 0 R",
                   {
                       Widget("/T (a) /FT /Tx /V (one)"),                   // 5
                       Widget("/T (b) /FT /Tx"),                            // 6
                       Widget("/T (a) /FT /Tx /V (two) /TU (later)"),       // 7
                       Widget("/T (a) /FT /Btn"),                           // 8
                       "<< /T (a) /FT /Tx /Kids [10 0 R 11 0 R] >>",        // 9
                       Widget("/Parent 9 0 R"),                             // 10
                       Widget("/Parent 9 0 R"),                             // 11
                       Widget("/T (b) /FT /Tx"),                            // 12
                       "<< /T (g) /Kids [14 0 R 15 0 R 16 0 R] >>",         // 13
                       Widget("/T (x) /FT /Ch /Parent 13 0 R /V (first)"),  // 14
                       Widget("/T (x) /FT /Ch /Parent 13 0 R"),             // 15
                       Widget("/T (x) /FT /Ch /Parent 13 0 R"),             // 16
                   },
                   "/CO [5 0 R 7 0 R 12 0 R 6 0 R]"));
  auto objects = [](IDictionary* field) {
    std::vector<uint32_t> numbers;
    IArray* kids = field->GetArray("Kids");
    for (uint32_t i = 0; kids && i < kids->GetCount(); ++i)
      numbers.push_back(kids->GetDictionaryAt(i)->GetObjNum());
    return numbers;
  };
  const std::vector<std::string> names{"a", "b", "a", "g.x"};
  EXPECT_EQ(FieldNames(doc.form), names);
  const tq_vector<IDictionary*>& fields = doc.form->GetFieldDictionaries();
  IDictionary* a = fields[0];
  EXPECT_EQ(objects(a), (std::vector<uint32_t>{5, 7, 10, 11}));
  EXPECT_EQ(objects(fields[1]), (std::vector<uint32_t>{6, 12}));
  EXPECT_EQ(objects(fields[3]), (std::vector<uint32_t>{14, 15, 16}));
  EXPECT_EQ(a->GetString("V")->GetValue(), "one");
  EXPECT_EQ(fields[3]->GetString("V")->GetValue(), "first");
  for (uint32_t number : {5u, 7u, 10u, 11u}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(doc.Find(number)->GetDictionary("Parent"), a);
    for (const char* key : {"T", "FT", "V", "TU"}) EXPECT_EQ(doc.Find(number)->Get(key), nullptr) << key;
  }
  // Each level lists what stays: the split fields where the first ones stood, the group once.
  IArray* top = doc.acro->GetArray("Fields");
  ASSERT_EQ(top->GetCount(), 4u);
  EXPECT_EQ(top->GetDictionaryAt(0), a);
  EXPECT_EQ(top->GetDictionaryAt(1), fields[1]);
  EXPECT_EQ(top->GetDictionaryAt(2)->GetObjNum(), 8u);
  EXPECT_EQ(top->GetDictionaryAt(3)->GetArray("Kids")->GetCount(), 1u);
  // The calculation order names the split fields and no longer the siblings that joined them.
  IArray* co = doc.acro->GetArray("CO");
  ASSERT_EQ(co->GetCount(), 2u);
  EXPECT_EQ(co->GetDictionaryAt(0), a);
  EXPECT_EQ(co->GetDictionaryAt(1), fields[1]);
  EXPECT_EQ(doc.annots->GetCount(), 10u);
  ISmartPtr<IFormField> field = doc.form->GetField(0);
  uint32_t widgets = 0;
  for (ISmartPtr<IWidget> w = field->GetFirstWidget(); w; w = field->GetNextWidget(w.Get())) ++widgets;
  EXPECT_EQ(widgets, 4u);
  doc.form->Load(true);
  EXPECT_EQ(FieldNames(doc.form), names);
  EXPECT_EQ(objects(doc.form->GetFieldDictionaries()[0]), (std::vector<uint32_t>{5, 7, 10, 11}));
}

TEST(FieldTree, LoadSkipsAFieldOfAnUnknownTypeAndListsTheOthers) {
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R", "5 0 R 6 0 R 7 0 R",
                   {Widget("/T (a) /FT /Tx"), Widget("/T (odd) /FT /Zz"), Widget("/T (b) /FT /Ch")}));
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"a", "b"}));
}

TEST(FieldTree, RepairKeepsWidgetsOnPagesWithoutPAndDropsThoseOnNoPage) {
  // 5: no P but on the page; 6: no P and on no page; 7: a field whose only widget is on no page;
  // 9: a page widget without name and type; a dangling entry of Fields; 10 and 12: widgets on
  // the page without P and without Subtype, one merged with its field, one a kid of field 11.
  const std::string file =
      FormFile("5 0 R 6 0 R 7 0 R 99 0 R 10 0 R 11 0 R", "5 0 R 9 0 R 10 0 R 12 0 R",
               {"<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /T (kept) /FT /Tx >>",
                "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /T (gone) /FT /Tx >>",
                "<< /T (field) /FT /Tx /Kids [8 0 R] >>",
                "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /Parent 7 0 R >>",
                "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /P 3 0 R >>",
                "<< /Rect [0 0 1 1] /T (bare) /FT /Tx /V (kept) >>",
                "<< /T (parent) /FT /Tx /V (kid) /Kids [12 0 R] >>", "<< /Rect [0 0 1 1] /Parent 11 0 R >>"});
  Doc doc(file);
  std::vector<std::string> names = FieldNames(doc.form);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "kept");
  EXPECT_EQ(names[1], "bare");
  EXPECT_EQ(names[2], "parent");
  EXPECT_EQ(names[3].substr(0, 2), "tq");
  // Names a repair makes come from the file, never from the clock.
  EXPECT_EQ(FieldNames(Doc(file).form), names);
  IDictionary* generated = doc.form->GetFieldDictionaries()[3];
  EXPECT_EQ(generated->GetName("FT")->GetValue(), "Btn");
  EXPECT_EQ(generated->GetNumeric("Ff")->GetInt(), 65536);
  EXPECT_EQ(doc.acro->GetArray("Fields")->GetCount(), 4u);
  // A name the repair makes or keeps is one no top-level entry has, those it added before too.
  struct Case {
    std::string fields;
    std::vector<std::string> widgets;
    std::vector<std::string> names;
  } cases[] = {
      {"8 0 R", {"", ""}, {"tq2", "tq1", "tq2x"}},
      {"", {"/T (dup)", "/T (dup)"}, {"dup", "tq1"}},
      // One that Fields lists already keeps its own name.
      {"5 0 R", {"/T (keep)", ""}, {"keep", "tq1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Doc named(FormFile(c.fields, "5 0 R 6 0 R",
                       {Widget(c.widgets[0]), Widget(c.widgets[1]), "<< >>", Widget("/T (tq2) /FT /Tx")}));
    EXPECT_EQ(FieldNames(named.form), c.names);
  }
}

// Shapes producers write: a check box whose Kids list a widget that names no Parent, and a
// radio group whose widget kids carry FT but no T, beside a nameless kid holding one widget.
std::string KidsWithoutParents() {
  return FormFile("5 0 R 7 0 R", "6 0 R 8 0 R 9 0 R 10 0 R 12 0 R",
                  {
                      "<< /FT /Btn /T (agree) /V /Yes /Kids [6 0 R] >>",                               // 5
                      Widget("/AS /Yes"),                                                              // 6
                      "<< /FT /Btn /Ff 49152 /T (choice) /V /2 /Kids [8 0 R 9 0 R 10 0 R 11 0 R] >>",  // 7
                      Widget("/FT /Btn /Parent 7 0 R /AS /Off"),                                       // 8
                      Widget("/FT /Btn /Parent 7 0 R /AS /2"),                                         // 9
                      Widget("/FT /Btn /Parent 7 0 R /AS /Off"),                                       // 10
                      "<< /FT /Btn /Parent 7 0 R /Kids [12 0 R] >>",                                   // 11
                      Widget("/Parent 11 0 R /AS /Off"),                                               // 12
                  });
}

TEST(FieldTree, LoadKeepsWidgetsListedInKidsAndNamelessWidgetKidsWithTheirField) {
  Doc doc(KidsWithoutParents());
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"agree", "choice"}));
  EXPECT_EQ(doc.acro->GetArray("Fields")->GetCount(), 2u);
  EXPECT_EQ(doc.annots->GetCount(), 5u);
  IDictionary* agree = doc.form->GetFieldDictionaries()[0];
  EXPECT_EQ(doc.Find(6)->GetDictionary("Parent"), agree);
  EXPECT_EQ(doc.Find(6)->Get("T"), nullptr);
  EXPECT_EQ(agree->Get("Ff"), nullptr);
  // The radio keeps its four widgets, the one below the nameless kid among them, in order.
  ISmartPtr<IFormField> choice = doc.form->GetField(1);
  uint32_t widgets = 0;
  for (ISmartPtr<IWidget> w = choice->GetFirstWidget(); w; w = choice->GetNextWidget(w.Get())) ++widgets;
  EXPECT_EQ(widgets, 4u);
  EXPECT_EQ(static_cast<IFieldButton*>(choice.Get())->GetWidgetCount(), 4u);
  EXPECT_TRUE(static_cast<IFieldButton*>(choice.Get())->IsChecked(1));
  // Reading the widgets wrote nothing into the nameless kid.
  EXPECT_EQ(doc.Find(12)->GetDictionary("Parent")->GetObjNum(), 11u);
  EXPECT_EQ(doc.Find(12)->GetDictionary("Parent")->Get("Subtype"), nullptr);
  // Saved and read again, the form is the same.
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ISmartPtr<IStream> saved(out.Get());
  doc.dom->Save(saved, false);
  std::string bytes(out->GetSize(), '\0');
  out->Rewind();
  out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Doc again(bytes);
  EXPECT_EQ(FieldNames(again.form), (std::vector<std::string>{"agree", "choice"}));
  EXPECT_EQ(again.acro->GetArray("Fields")->GetCount(), 2u);
  EXPECT_EQ(again.annots->GetCount(), 5u);
}

TEST(FieldTree, EntriesThatAreNoFieldAreSkippedAndNeverWrittenInto) {
  // Fields names the form itself, the catalog, the page tree and the page beside a text field;
  // a group's Kids name the page.
  Doc doc(FormFile("4 0 R 1 0 R 2 0 R 3 0 R 5 0 R 6 0 R", "5 0 R",
                   {Widget("/T (t) /FT /Tx /V (ok)"), "<< /T (g) /Kids [3 0 R] >>"}));
  EXPECT_EQ(FieldNames(doc.form), (std::vector<std::string>{"t", "g"}));
  doc.form->UpdateAppearances(false);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ISmartPtr<IStream> saved(out.Get());
  doc.dom->Save(saved, false);
  IDictionary* catalog = doc.dom->GetDocProps()->GetCatalog();
  IDictionary* page = doc.dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  for (IDictionary* node : {catalog, doc.acro, catalog->GetDictionary("Pages"), page}) {
    SCOPED_TRACE(node->GetObjNum());
    for (const char* key : {"FT", "Ff", "Subtype", "T", "Kids", "AP"}) {
      if (node == catalog->GetDictionary("Pages") && std::string(key) == "Kids") continue;
      EXPECT_EQ(node->Get(key), nullptr) << key;
    }
  }
  EXPECT_EQ(catalog->GetName("Type")->GetValue(), "Catalog");
  EXPECT_EQ(page->GetName("Type")->GetValue(), "Page");
  EXPECT_EQ(page->GetDictionary("Parent"), catalog->GetDictionary("Pages"));
  EXPECT_EQ(doc.form->GetKid(1).Get(), nullptr);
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
  // The codes are PDFDocEncoding's, spelt as WinAnsiEncoding with differences (fonts have no
  // PDFDocEncoding base encoding, and readers would take the standard encoding instead).
  EXPECT_EQ(fonts->GetDictionary("Helv")->GetDictionary("Encoding")->GetName("BaseEncoding")->GetValue(),
            "WinAnsiEncoding");
  EXPECT_EQ(fonts->GetDictionary("ZaDb")->Get("Encoding"), nullptr);
  ISmartPtr<CFont> helv = doc.form->GetResourceFont("Helv");
  ASSERT_TRUE(helv);
  for (uint32_t code = 0x18; code < 256; ++code) {
    const char16_t expected = PdfDocEncodingToUnicode(static_cast<uint8_t>(code));
    // Codes PDFDocEncoding leaves undefined keep WinAnsiEncoding's glyph.
    if (!expected || expected == 0xFFFD || code == 0x7F || code == 0x9F || code == 0xAD) continue;
    WString text;
    ASSERT_TRUE(helv->GetEncoding()->GetUnicode(code, text, false)) << code;
    EXPECT_EQ(text, WString(1, expected)) << code;
  }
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
  // A widget below a nameless kid leaves its page with its field, by the field's name or as a
  // kid of the form.
  for (bool byKid : {false, true}) {
    SCOPED_TRACE(byKid);
    Doc radio(KidsWithoutParents());
    if (byKid) {
      radio.form->RemoveKid(1);
    } else {
      radio.form->RemoveField(u"choice");
    }
    ASSERT_EQ(radio.annots->GetCount(), 1u);
    EXPECT_EQ(radio.annots->GetDictionaryAt(0)->GetObjNum(), 6u);
  }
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

TEST(FieldTree, UndoPutsTheFieldListBackAfterCreateRemoveAndSplit) {
  Doc doc(Tree());
  CDom& dom = *doc.dom;
  ISmartPtr<Viewer::CUndoList> list = MakeRef<Viewer::CUndoList>();
  ISmartPtr<CUndoPDFTransaction> transaction = MakeRef<CUndoPDFTransaction>(nullptr, list.Get());
  const std::vector<std::string> before = FieldNames(doc.form);
  dom.SetUndoManager(transaction.Get());
  doc.form->CreateField(FieldKindText, u"new.one");
  doc.form->RemoveField(u"t");
  const int32_t at = doc.form->FindFieldIndex(u"t2");
  ASSERT_EQ(at, 2);
  ISmartPtr<IFormField> t2 = doc.form->GetField(2);
  IDictionary* merged = doc.form->GetFieldDictionaries()[2];
  IDictionary* split = doc.form->SplitField(t2.Get());
  EXPECT_NE(split, merged);
  EXPECT_EQ(doc.form->GetFieldDictionaries()[2], split);
  const std::vector<std::string> after = FieldNames(doc.form);
  EXPECT_EQ(after, (std::vector<std::string>{"a.b.c", "a.x", "t2", "new.one"}));
  {
    ISmartPtr<IUndoPDFOperation> replay = transaction->BeginOperation();
    list->Undo();
  }
  EXPECT_EQ(FieldNames(doc.form), before);
  EXPECT_EQ(doc.form->GetFieldDictionaries()[3], merged);
  {
    ISmartPtr<IUndoPDFOperation> replay = transaction->BeginOperation();
    list->Redo();
  }
  dom.SetUndoManager(nullptr);
  EXPECT_EQ(FieldNames(doc.form), after);
  // A split of a field that has widget kids changes nothing.
  ISmartPtr<IFormField> c = doc.form->GetField(0);
  EXPECT_EQ(doc.form->SplitField(c.Get()), doc.form->GetFieldDictionaries()[0]);
}

TEST(FieldTree, AnUndoStepBeyondTheListIsRefused) {
  Doc doc(Tree());
  ISmartPtr<CUndoFormFieldsArray> step = MakeRef<CUndoFormFieldsArray>(
      doc.form, UndoFieldsRemoval, 99u, doc.form->GetFieldDictionaries()[0], nullptr);
  const std::vector<std::string> before = FieldNames(doc.form);
  step->UndoFieldsArray();
  step->RedoFieldsArray();
  EXPECT_EQ(FieldNames(doc.form), before);
}

TEST(FieldTree, FieldsListNamesAFieldByItsFullNameOrAnAncestors) {
  Doc doc(FormFile("5 0 R 6 0 R 8 0 R", "6 0 R 7 0 R 8 0 R",
                   {"<< /T (ab) /Kids [7 0 R] >>", Widget("/T (abc) /FT /Tx"),
                    Widget("/T (c) /FT /Tx /Parent 5 0 R"), Widget("/T (ab.c) /FT /Tx")}));
  IDictionary* holder = doc.acro->GetObjectFactory()->CreateDictionary(nullptr, false);
  ISmartPtr<CFieldsList> list = MakeRef<CFieldsList>(holder);
  EXPECT_TRUE(list->FieldsListIsAllFields());
  EXPECT_EQ(list->FieldsListGetCount(), 0u);
  list->FieldsListReset(false);
  EXPECT_FALSE(list->FieldsListIsAllFields());
  IDictionary* abc = doc.Find(6);
  IDictionary* abDotC = doc.Find(7);
  struct Case {
    const char16_t* entry;
    bool abc;
    bool abDotC;
  } cases[] = {
      {u"ab", false, true},  // names the group ab and its kid ab.c, not the field abc
      {u"abc", true, false}, {u"ab.c", false, true},  {u"a", false, false},
      {u"", false, false},   {u"abcd", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.entry));
    holder->Set("Fields", doc.acro->GetObjectFactory()->CreateArray(false));
    holder->GetArray("Fields")->Insert(doc.acro->GetObjectFactory()->CreateTextString(c.entry, false),
                                       0xFFFFFFFFu);
    EXPECT_EQ(list->ContainsDictionary(abc), c.abc);
    EXPECT_EQ(list->ContainsDictionary(abDotC), c.abDotC);
  }
  // A listed group node names every field below it.
  list->FieldsListReset(false);
  ISmartPtr<IFormNode> group = doc.form->FindNode(u"ab");
  list->FieldsListAdd(group.Get());
  EXPECT_TRUE(list->ContainsDictionary(abDotC));
  EXPECT_FALSE(list->ContainsDictionary(abc));
  EXPECT_EQ(list->FieldsListGetAt(0).Get(), group.Get());
  EXPECT_EQ(ErrorOf([&] { list->FieldsListGetAt(1); }), ErrorOutOfRange);
  ISmartPtr<IFormGroupNodeEx> root = doc.form->GetRootNode();
  EXPECT_EQ(ErrorOf([&] { list->FieldsListAdd(root.Get()); }), ErrorInvalidUse);
  // The form data hands out its own list, made on request.
  IFormData* data = doc.form->GetFormData();
  EXPECT_FALSE(data->FormDataGetFieldsList(false));
  EXPECT_TRUE(data->FormDataGetFieldsList(true));
}

TEST(FieldTree, NewWidgetsGetTheirDefaults) {
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R 8 0 R", "5 0 R 6 0 R 7 0 R 8 0 R",
                   {Widget("/T (push) /FT /Btn /Ff 65536"), Widget("/T (check) /FT /Btn"),
                    Widget("/T (text) /FT /Tx"), Widget("/T (list) /FT /Ch")}));
  struct Case {
    uint32_t object;
    const char* da;
    double background;
  } cases[] = {{5, "/Helv 12 Tf 0 g", 0.75293},
               {6, "/ZaDb 0 Tf 0 g", 1},
               {7, "/Helv 12 Tf 0 g", -1},
               {8, "/Helv 12 Tf 0 g", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    IDictionary* widget = doc.Find(c.object);
    doc.form->InitWidgetDefaults(widget);
    EXPECT_EQ(widget->GetString("DA")->GetValue(), c.da);
    EXPECT_EQ(widget->GetNumeric("F")->GetInt(), 4);
    IArray* bg = widget->GetDictionary("MK")->GetArray("BG");
    if (c.background < 0) {
      EXPECT_EQ(bg, nullptr);
    } else {
      ASSERT_NE(bg, nullptr);
      EXPECT_NEAR(bg->GetNumericAt(0)->GetReal(), c.background, 1e-6);
    }
  }
  EXPECT_EQ(doc.Find(6)->GetName("AS")->GetValue(), "Off");
  EXPECT_EQ(doc.Find(5)->GetDictionary("MK")->GetArray("BC")->GetNumericAt(0)->GetReal(), 0);
}

TEST(FieldTree, FormSettingsAndXFAPackets) {
  Doc doc(FormFile("", "",
                   {"<< /Length 3 >>\nstream\nabc\nendstream", "<< /Length 3 >>\nstream\ndef\nendstream"},
                   "/XFA [(preamble) 5 0 R (postamble) 6 0 R] /SigFlags 3 /NeedAppearances true"));
  EXPECT_EQ(doc.form->GetSignatureFlags(), 3u);
  doc.form->SetSignatureFlags(0);
  EXPECT_EQ(doc.acro->Get("SigFlags"), nullptr);
  doc.form->SetNeedAppearances(false);
  EXPECT_EQ(doc.acro->Get("NeedAppearances"), nullptr);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  EXPECT_TRUE(doc.form->GetXFAPacket(0, out.Get()));
  EXPECT_FALSE(doc.form->GetXFAPacket(1, out.Get()));
  EXPECT_EQ(out->GetSize(), 6u);
  EXPECT_EQ(ErrorOf([&] { doc.form->GetXFAPacket(2, out.Get()); }), ErrorOutOfRange);
  // A new second packet replaces the data of the old one; a third is appended; a fifth is
  // refused.
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  data->Write("<xdp/>", 6);
  doc.form->SetXFAPacket(1, data.Get());
  doc.form->SetXFAPacket(2, data.Get());
  EXPECT_EQ(doc.acro->GetArray("XFA")->GetCount(), 6u);
  EXPECT_EQ(ErrorOf([&] { doc.form->SetXFAPacket(4, data.Get()); }), ErrorInvalidUse);
  ISmartPtr<CMemoryStream> second = CMemoryStream::Create();
  doc.form->GetXFAPacket(1, second.Get());
  EXPECT_EQ(second->GetSize(), 6u);
  // Index 0 starts over with one packet named 1.
  doc.form->SetXFAPacket(0, data.Get());
  EXPECT_EQ(doc.acro->GetArray("XFA")->GetCount(), 2u);
  EXPECT_EQ(doc.acro->GetArray("XFA")->GetStringAt(0)->GetValue(), "1");
  EXPECT_EQ(doc.form->GetXFADocument(), nullptr);
  // XFA use on builds the document from the packets; removing XFA drops it.
  doc.form->SetXFAMode(1);
  EXPECT_NE(doc.form->GetXFADocument(), nullptr);
  doc.form->SetXFAPacket(0, nullptr);
  EXPECT_EQ(doc.form->GetXFADocument(), nullptr);
  EXPECT_EQ(doc.acro->Get("XFA"), nullptr);
  EXPECT_TRUE(doc.form->IsEmpty());
  // A name already used at the top gets an x.
  const WString generated = doc.form->GenerateFieldName();
  EXPECT_EQ(generated.substr(0, 2), u"tq");
}

// Answers every calculate event with the text of its count, and calculates again while
// handling it.
class CCalculateSink final : public IBaseDocEvents {
 public:
  explicit CCalculateSink(CFormFields* form) : m_form(form) {}
  bool FireEvent(int32_t, int32_t) override { return false; }
  bool OnEvent(IDocEvent* event) override {
    auto* field = dynamic_cast<CDocFieldEvent*>(event);
    if (!field || field->GetEventType() != CDocFieldEvent::EventCalculate) return false;
    ++events;
    const std::u16string text = std::u16string(u"v") + static_cast<char16_t>(u'0' + events);
    field->SetText(text.c_str());
    m_form->Calculate();
    return true;
  }
  int events = 0;

 private:
  CFormFields* m_form;
};

TEST(FieldTree, CalculateRunsEachFieldOfTheOrderOnceAndAppliesTheValues) {
  Doc doc(FormFile("5 0 R 6 0 R 7 0 R", "5 0 R 6 0 R 7 0 R",
                   {Widget("/T (A) /FT /Tx"), Widget("/T (B) /FT /Tx"),
                    Widget("/T (C) /FT /Ch /Opt [(p) (q) (r)] /Ff 2097152")},
                   "/CO [5 0 R 6 0 R 5 0 R 7 0 R]"));
  CCalculateSink sink(doc.form);
  doc.dom->SetEventSink(&sink);
  doc.form->Calculate();
  doc.dom->SetEventSink(nullptr);
  // A, B and C once each, A first: the inner calls returned at once.
  EXPECT_EQ(sink.events, 3);
  EXPECT_EQ(doc.Find(5)->GetString("V")->GetValue(), "v1");
  EXPECT_EQ(doc.Find(6)->GetString("V")->GetValue(), "v2");
}

TEST(FieldTree, CreateFieldLikeCopiesTheFieldEntriesButNotTheValue) {
  Doc doc(FormFile("5 0 R", "5 0 R",
                   {Widget("/T (src) /FT /Tx /Ff 4096 /MaxLen 8 /V (x) /DA (/Helv 9 Tf 0 g)")}));
  ISmartPtr<IFormField> copy = doc.form->CreateFieldLike(u"src", u"g.copy");
  IDictionary* made = doc.form->GetFieldDictionaries().back();
  EXPECT_EQ(NameOf(made), "g.copy");
  EXPECT_EQ(made->GetNumeric("Ff")->GetInt(), 4096);
  EXPECT_EQ(made->GetNumeric("MaxLen")->GetInt(), 8);
  EXPECT_EQ(made->Get("V"), nullptr);
  // DA is the widget's, not the field's.
  EXPECT_EQ(made->Get("DA"), nullptr);
  EXPECT_EQ(ErrorOf([&] { doc.form->CreateFieldLike(u"none", u"other"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.form->CreateFieldLike(u"src", u"src"); }), ErrorInvalidParam);
  // A standard name without a font of its own gets the standard font it stands for.
  ISmartPtr<CFont> helv = doc.form->GetOrCreateResourceFont("Arial", nullptr, false, false);
  ASSERT_TRUE(helv);
  EXPECT_EQ(doc.form->GetResourceFontName(helv->GetDictionary()), "Helv");
  ISmartPtr<CFont> zadb = doc.form->GetOrCreateResourceFont("Wingdings", nullptr, true, false);
  ASSERT_TRUE(zadb);
  EXPECT_EQ(doc.form->GetResourceFontName(zadb->GetDictionary()), "ZaDb");
  // A font whose name another dictionary holds in DR gets a new name, and keeps it.
  IDictionary* fonts = doc.form->GetResourceFontDictionary();
  IObjectFactory* factory = doc.acro->GetObjectFactory();
  IDictionary* other = factory->CreateDictionary(nullptr, false);
  other->Set("Type", factory->CreateName("Font", true, false));
  other->Set("Subtype", factory->CreateName("Type1", true, false));
  other->Set("BaseFont", factory->CreateName("Helvetica", true, false));
  fonts->Set("Helvetica", factory->CreateReference(helv->GetDictionary()));
  CFont* font = CFont::FromDictionary(other);
  const AString name = doc.form->AddResourceFont(font);
  EXPECT_NE(name, "Helvetica");
  EXPECT_EQ(fonts->GetDictionary(name), other);
  EXPECT_EQ(doc.form->AddResourceFont(font), name);
}

class CReports final : public IStatusPDFA {
 public:
  bool OnMessage(IMessagePDFA* message) override {
    codes.push_back(message->GetCode());
    return true;
  }
  std::vector<int32_t> codes;
};

TEST(FieldTree, PDFAConversionAndSavingPrepareTheForm) {
  // 5: a signature field whose appearance stream is empty; 6: a text field with actions.
  Doc doc(FormFile("5 0 R 6 0 R", "5 0 R 6 0 R",
                   {Widget("/T (sig) /FT /Sig /AP << /N 7 0 R >>"),
                    Widget("/T (t) /FT /Tx /AA << >> /A << >>"), "<< /Length 0 >>\nstream\n\nendstream"},
                   "/NeedAppearances true /XFA [(a) 7 0 R]"));
  CReports reports;
  CConvert2PDFAContext context(0x1B, 0, &reports);
  doc.form->ConvertToPDFA(&context);
  EXPECT_EQ(reports.codes, (std::vector<int32_t>{8205, 8200, 8201, 8201}));
  EXPECT_EQ(doc.acro->Get("XFA"), nullptr);
  EXPECT_EQ(doc.acro->Get("NeedAppearances"), nullptr);
  EXPECT_EQ(doc.Find(6)->Get("AA"), nullptr);
  EXPECT_EQ(doc.Find(6)->Get("A"), nullptr);
  // At save the empty appearance of the signature field goes.
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ISmartPtr<IStream> saved(out.Get());
  doc.dom->Save(saved, false);
  EXPECT_EQ(doc.Find(5)->Get("AP"), nullptr);
}

#ifdef TQ_FORM_FIXTURE_DIR
// Every field of the form by full name, type, flags and value, with each widget's Rect and
// state.
std::vector<std::string> FormSnapshot(CFormFields* form) {
  auto text = [](IObject* value) -> std::string {
    if (!value) return "-";
    if (auto* s = dynamic_cast<IString*>(value)) return "(" + std::string(s->GetValue().c_str()) + ")";
    if (auto* n = dynamic_cast<IName*>(value)) return "/" + std::string(n->GetValue().c_str());
    if (auto* a = dynamic_cast<IArray*>(value)) return "[" + std::to_string(a->GetCount()) + "]";
    return "?";
  };
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < form->GetFieldCount(); ++i) {
    IDictionary* field = form->GetFieldDictionaries()[i];
    ISmartPtr<IFormField> object = form->GetField(i);
    auto* ff = static_cast<INumeric*>(FindInheritedEntry(field, "Ff", ObjectNumeric));
    std::string line = NameOf(field) + " type " + std::to_string(object->GetFieldType()) + " ff " +
                       std::to_string(ff ? ff->GetInt() : 0) + " v " + text(field->GetResolved("V"));
    if (auto* t = dynamic_cast<IFieldText*>(object.Get())) {
      ISmartPtr<IStr> v = t->GetValue();
      line += " text " + (v ? Narrow(WString(GetRefStringText(v.Get()))) : std::string("-"));
    }
    uint32_t handedOut = 0;
    for (ISmartPtr<IWidget> w = object->GetFirstWidget(); w; w = object->GetNextWidget(w.Get())) ++handedOut;
    line += " widgets " + std::to_string(handedOut);
    for (IDictionary* widget : FormTree::WidgetDictionaries(field)) {
      line += " |";
      if (IArray* rect = widget->GetArray("Rect"))
        for (uint32_t k = 0; k < rect->GetCount(); ++k)
          if (INumeric* n = rect->GetNumericAt(k)) line += " " + std::to_string(n->GetReal());
      line += " as " + text(widget->GetResolved("AS"));
    }
    lines.push_back(line);
  }
  return lines;
}

// Counts the fields below `node` along the kids; false when the walk runs deeper than the
// tree of the file.
bool WalkKids(IFormGroupNode* node, int depth, uint32_t& fields) {
  if (depth > 8) return false;
  for (uint32_t i = 0; i < node->GetKidCount(); ++i) {
    ISmartPtr<IFormNode> kid = node->GetKid(i);
    if (!kid) continue;
    if (kid->IsTerminal()) {
      ++fields;
    } else if (!WalkKids(dynamic_cast<IFormGroupNode*>(kid.Get()), depth + 1, fields)) {
      return false;
    }
  }
  return true;
}

// A group whose kids lead back to itself or to an ancestor hands no such kid out, so a walk down
// the kids ends.
TEST(FieldTree, AKidThatLeadsBackUpTheTreeIsNoKid) {
  Doc doc(FormFile("5 0 R 8 0 R", "8 0 R",
                   {
                       "<< /T (a) /Kids [6 0 R] >>",                      // 5
                       "<< /T (b) /Parent 5 0 R /Kids [5 0 R 7 0 R] >>",  // 6: back to a
                       "<< /T (c) /Parent 6 0 R /Kids [7 0 R 6 0 R] >>",  // 7: itself, then b
                       Widget("/T (t) /FT /Tx /V (top)"),                 // 8
                   }));
  uint32_t fields = 0;
  EXPECT_TRUE(WalkKids(doc.form, 0, fields));
  EXPECT_EQ(fields, 1u);
}

// Hostile forms load, every field reads, and the saved file reads back as the same form.
TEST(FieldTree, HostileFormsLoadReadAndSave) {
  struct Case {
    const char* file;
    uint32_t fields;
  } cases[] = {
      {"hostile_kids_cycle.pdf", 1},
      {"hostile_parent_cycle.pdf", 1},
      {"hostile_deep_parent.pdf", 1},
      {"hostile_two_parents.pdf", 1},
      {"hostile_co_aba.pdf", 3},
      {"hostile_comb_maxlen.pdf", 1},
      {"hostile_ti.pdf", 1},
      {"hostile_million_options.pdf", 1},
      // A NaN in the Rect drops that number only: the field stays, as peers keep it.
      {"hostile_rect.pdf", 1},
      {"hostile_mk_r45.pdf", 1},
      {"hostile_da_size.pdf", 1},
      {"hostile_bs_width.pdf", 1},
      {"hostile_pmd.pdf", 1},
      {"hostile_dataprep_bomb.pdf", 1},
      {"hostile_font_no_metrics.pdf", 1},
      {"hostile_dangling_field.pdf", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<CMemoryStream> file = CMemoryStream::Create();
    FILE* in = std::fopen((std::string(TQ_FORM_FIXTURE_DIR) + "/" + c.file).c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> buffer(1 << 16);
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), in))
      file->Write(buffer.data(), static_cast<uint32_t>(n));
    std::fclose(in);
    file->Rewind();
    ISmartPtr<IStream> input(file.Get());
    uint32_t count = 0;
    const int32_t error = ErrorOf([&] {
      CDom dom;
      dom.Load(input);
      CFormFields* form = dom.GetDocProps()->GetFormFields();
      const std::vector<std::string> loaded = FormSnapshot(form);
      form->Calculate();
      ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
      ISmartPtr<IStream> saved(out.Get());
      dom.Save(saved, false);
      count = form->GetFieldCount();
      std::string bytes(out->GetSize(), '\0');
      out->Rewind();
      out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
      Doc again(bytes);
      EXPECT_EQ(FormSnapshot(again.form), loaded);
    });
    EXPECT_EQ(error, 0);
    EXPECT_EQ(count, c.fields);
  }
}
#endif

}  // namespace
}  // namespace PDF
}  // namespace TQ
