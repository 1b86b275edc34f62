// The field objects over real documents: the factory, the operations every field shares,
// splitting and moving widgets, and the value rules of buttons, text and choice fields,
// with the hostile values a file can hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/security/signatures/signature.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Objects 1 catalog, 2 pages, 3 the page (listing `annots`), 4 the AcroForm (Fields `fields`),
// then `objects` from 5 on.
std::string FormFile(const std::vector<std::string>& objects, const std::string& fields,
                     const std::string& annots) {
  // The order of this list fixes the object numbers: the catalog points to 2 and 4, and the page
  // to its parent 2. Another fixed object here would shift the callers' objects away from 5 and
  // break the references written in their strings. The form's Fields and the page's Annots are
  // filled separately, so a test can have a field that is on no page.
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + annots + "] >>",
      "<< /Fields [" + fields +
          "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
          "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>"};
  all.insert(all.end(), objects.begin(), objects.end());
  return Testing::MakePdf(all);
}

// The cast is unchecked, so the number has to belong to a dictionary object.
IDictionary* Dict(CAnnotDoc& doc, uint32_t number) { return static_cast<IDictionary*>(doc.Object(number)); }

// Gets the field object of a dictionary through the factory and casts it to the interface a test
// needs. Asking again for the same number gives the same object, so tests may call this repeatedly
// without keeping the pointer. EXPECT_NE only records a failure: on a wrong type the null pointer
// is still returned.
template <class I>
I* Field(CAnnotDoc& doc, uint32_t number) {
  auto* field = dynamic_cast<I*>(CreateFieldObject(Dict(doc, number)));
  EXPECT_NE(field, nullptr);
  return field;
}

// Null text becomes "(none)", the same mark that Syntax gives for an absent key, so that no text
// and empty text stay apart in a comparison.
std::u16string Text(const ISmartPtr<IStr>& text) {
  return text ? std::u16string(text->GetText()) : u"(none)";
}

// An on/off appearance dictionary with the on state `name` (PDF name syntax).
std::string States(const std::string& name) { return "/AP << /N << " + name + " null /Off null >> >>"; }

// FT may come from an ancestor, and the Parent walk has to end on a cycle. Subtype is added just
// to the dictionary without a name of its own, since a dictionary with a T may be a pure field
// rather than a widget.
TEST(FieldFactory, PicksTheClassByTheInheritedTypeAndMarksOnlyUnnamedDictionariesAsWidgets) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    int32_t type;
    EngineErrorCode error;
    const char* subtype;
  };
  const Case cases[] = {
      {"named text field without Subtype stays as it is",
       {"<< /T (a) /FT /Tx >>"},
       FieldObjectText,
       0,
       "(none)"},
      {"unnamed kid becomes a widget",
       {"<< /T (a) /FT /Ch /Kids [6 0 R] >>", "<< /Parent 5 0 R >>"},
       -1,
       0,
       "/Widget"},
      {"any FT starting with B is a button", {"<< /T (a) /FT /Button >>"}, FieldObjectButton, 0, "(none)"},
      {"signature", {"<< /T (a) /FT /Sig >>"}, FieldObjectSignature, 0, "(none)"},
      {"unknown FT", {"<< /T (a) /FT /Foo >>"}, 0, ErrorInvalidFormat, "(none)"},
      {"no FT anywhere", {"<< /T (a) >>"}, 0, ErrorInvalidFormat, "(none)"},
      {"FT along a Parent cycle",
       {"<< /T (a) /Parent 6 0 R >>", "<< /T (b) /Parent 5 0 R >>"},
       0,
       ErrorInvalidFormat,
       "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FormFile(c.objects, "5 0 R", ""));
    // Type -1 marks the row whose subject is the kid, object 6. Its type is not compared, but the
    // kid still has to be created through the FT of its parent.
    const uint32_t number = c.type == -1 ? 6 : 5;
    IFormField* field = nullptr;
    EXPECT_EQ(ErrorOf([&] { field = CreateFieldObject(Dict(doc, number)); }), c.error);
    // Checked before the error rows are skipped, so a refused dictionary is also seen to be left
    // without a Subtype.
    EXPECT_EQ(Syntax(Dict(doc, number), "Subtype"), c.subtype);
    if (c.error) continue;
    ASSERT_NE(field, nullptr);
    if (c.type > 0) EXPECT_EQ(field->GetType(), c.type);
    // Found again through the dictionary, and the same object as the annotation factory's.
    EXPECT_EQ(CreateFieldObject(Dict(doc, number)), field);
    EXPECT_EQ(CreateWidgetObject(Dict(doc, number)), static_cast<IAnnot*>(WidgetOf(field)));
  }
}

TEST(FieldFactory, AWidgetMadeForAFieldIsListedInItsKidsOnce) {
  CAnnotDoc doc(
      FormFile({"<< /T (a) /FT /Tx /Kids [6 0 R] >>", "<< /Rect [0 0 10 10] >>", "<< /Rect [0 0 9 9] >>"},
               "5 0 R", "6 0 R 7 0 R"));
  IDictionary* field = Dict(doc, 5);
  // Object 6 is already in Kids and must not be added again, whereas 7 is not and gets appended.
  // Passing the field as second argument also sets Parent, which neither widget has in the file.
  CreateFieldObject(Dict(doc, 6), field);
  CreateFieldObject(Dict(doc, 7), field);
  EXPECT_EQ(Syntax(field, "Kids"), "[6 0 R 7 0 R]");
  EXPECT_EQ(Dict(doc, 7)->GetDictionary("Parent"), field);
  EXPECT_EQ(Syntax(Dict(doc, 7), "Subtype"), "/Widget");
  auto* first = Field<IFormField>(doc, 5);
  ISmartPtr<IWidget> w0 = first->GetFirstWidget();
  ISmartPtr<IWidget> w1 = first->GetNextWidget(w0.Get());
  EXPECT_EQ(static_cast<IAnnot*>(w1.Get()), CreateWidgetObject(Dict(doc, 7)));
  EXPECT_EQ(first->GetNextWidget(w1.Get()).Get(), nullptr);
  // A widget listed twice, and a null entry, are passed over: the walk ends.
  field->GetArray("Kids")->Add(doc.Factory()->CreateNull(false));
  field->GetArray("Kids")->Add(doc.Factory()->CreateReference(Dict(doc, 6)));
  // Kids is now [6 7 null 6]. After 7 the walk meets the null and then a widget it has already
  // given out, and has to end there instead of starting over at 6.
  EXPECT_EQ(first->GetNextWidget(w1.Get()).Get(), nullptr);
  // A widget of another field is no kid of this one.
  CAnnotDoc other(FormFile({"<< /T (b) /FT /Tx /Rect [0 0 1 1] >>"}, "5 0 R", "5 0 R"));
  IWidget* foreign = WidgetOf(CreateFieldObject(Dict(other, 5)));
  EXPECT_EQ(ErrorOf([&] { first->GetNextWidget(foreign); }), ErrorInvalidParam);
  // A walk goes on to a widget added to Kids after it began, whichever object of the field walks.
  CAnnotDoc more(
      FormFile({"<< /T (a) /FT /Tx /Kids [6 0 R] >>", "<< /Rect [0 0 10 10] >>", "<< /Rect [0 0 9 9] >>"},
               "5 0 R", "6 0 R 7 0 R"));
  auto* grown = Field<IFormField>(more, 5);
  ISmartPtr<IWidget> only = grown->GetFirstWidget();
  EXPECT_EQ(grown->GetNextWidget(only.Get()).Get(), nullptr);
  CreateFieldObject(Dict(more, 7), Dict(more, 5));
  ISmartPtr<IFormField> ofWidget = only->GetWidgetField();
  // The widget hands out a field object other than grown for the same field. Both have to see the
  // kid added after the walk began, so the order of kids cannot be something that one of them
  // keeps to itself.
  ASSERT_NE(ofWidget.Get(), grown);
  ISmartPtr<IWidget> added = ofWidget->GetNextWidget(only.Get());
  EXPECT_EQ(static_cast<IAnnot*>(added.Get()), CreateWidgetObject(Dict(more, 7)));
  EXPECT_EQ(grown->GetNextWidget(added.Get()).Get(), nullptr);
}

// Ff bits here are 1 read-only, 2 required and 4 not exported. Field a has no Ff and inherits 1
// from g, whereas b has its own 4, which replaces the inherited value instead of adding to it.
TEST(FieldCommon, FlagsAreInheritedAndWrittenOnTheFieldOnlyWhenTheyChange) {
  CAnnotDoc doc(FormFile({"<< /T (g) /FT /Tx /Ff 1 /Kids [6 0 R 7 0 R] >>", "<< /T (a) /Parent 5 0 R >>",
                          "<< /T (b) /Parent 5 0 R /Ff 4 /TU (Tip) >>"},
                         "5 0 R", ""));
  auto* a = Field<IFormField>(doc, 6);
  auto* b = Field<IFormField>(doc, 7);
  EXPECT_TRUE(a->IsReadOnly());
  a->SetReadOnly(true);
  EXPECT_EQ(Syntax(Dict(doc, 6), "Ff"), "(none)");
  a->SetRequired(true);
  // The new own value starts from the inherited one, 1 | 2 = 3. Writing just 2 would make the
  // field lose its read-only state, as an own Ff hides that of the parent.
  EXPECT_EQ(Syntax(Dict(doc, 6), "Ff"), "3");
  EXPECT_TRUE(a->IsExported());
  EXPECT_FALSE(b->IsExported());
  b->SetExported(true);
  // The 0 stays written. Were the key removed, b would inherit 1 from g and turn read-only.
  EXPECT_EQ(Syntax(Dict(doc, 7), "Ff"), "0");
  EXPECT_EQ(Text(a->GetFullName()), u"g.a");
  IObject* tip = Dict(doc, 7)->Get("TU");
  b->SetAlternateName(u"Tip");
  // Compares the object itself, not its text: setting an equal name must leave the old string in
  // place, so that the document is not changed for nothing.
  EXPECT_EQ(Dict(doc, 7)->Get("TU"), tip);
  EXPECT_EQ(ErrorOf([&] { b->SetAlternateName(u""); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { b->GetActions(100, false); }), ErrorInvalidParam);
  EXPECT_EQ(b->GetActions(FieldTriggerFormat, false).Get(), nullptr);
  // A field whose parent has no name has no full name.
  CAnnotDoc nameless(FormFile({"<< /FT /Tx /Kids [6 0 R] >>", "<< /T (a) /Parent 5 0 R >>"}, "5 0 R", ""));
  EXPECT_EQ(Text(Field<IFormField>(nameless, 6)->GetFullName()), u"(none)");
}

TEST(FieldCommon, FormDataFlagsSetClearAndReplace) {
  struct Case {
    const char* formData;
    const char* ff;
    const char* kidF;
  };
  // Ff and its Set and Clr forms act on the field, while F and its forms act on the widget below
  // it. With Ff 1, setting 2 and clearing 1 gives 2, and with F 4, setting 1 and clearing 4 gives
  // 1. A plain Ff or F replaces the old value. Flags that the data does not name keep their
  // values.
  const Case cases[] = {
      {"<< /SetFf 2 /ClrFf 1 >>", "2", "4"},
      {"<< /Ff 8 /F 2 >>", "8", "2"},
      {"<< /SetF 1 /ClrF 4 >>", "1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formData);
    CAnnotDoc doc(FormFile({"<< /T (a) /FT /Tx /Ff 1 /Kids [6 0 R] >>",
                            "<< /Parent 5 0 R /Rect [0 0 1 1] /F 4 >>", std::string(c.formData)},
                           "5 0 R", "6 0 R"));
    auto* field = dynamic_cast<IFormFieldEx*>(Field<IFormField>(doc, 5));
    // Object 7 is just the dictionary with the form data. It is in neither Fields nor Kids, and it
    // is read as the source of the flags.
    field->ApplyFlagChanges(Dict(doc, 7));
    EXPECT_EQ(Syntax(Dict(doc, 5), "Ff"), c.ff);
    EXPECT_EQ(Syntax(Dict(doc, 6), "F"), c.kidF);
  }
}

// Object 6 is field and widget in one. Splitting makes a new dictionary for the field part and
// leaves object 6 as the widget, so that the page's reference to it stays right.
TEST(FieldCommon, SplittingAMergedFieldLeavesTheWidgetKeysOnTheWidget) {
  CAnnotDoc doc(
      FormFile({"<< /T (g) /Kids [6 0 R] >>",
                "<< /Type /Annot /Subtype /Widget /T (a) /FT /Tx /V (x) /Rect [0 0 10 10] /P 3 0 R /F 4 "
                "/Parent 5 0 R >>"},
               "5 0 R", "6 0 R"));
  IFormField* field = CreateFieldObject(Dict(doc, 6));
  auto* ex = dynamic_cast<IFormFieldEx*>(field);
  IDictionary* split = ex->SplitFromWidget();
  ASSERT_NE(split, nullptr);
  // The field object lives on and now stands for the new dictionary, so a pointer taken before the
  // split remains usable. A dictionary pointer taken before it means the widget from here on.
  EXPECT_EQ(ex->GetFieldDictionary(), split);
  IDictionary* widget = Dict(doc, 6);
  for (const char* key : {"T", "FT", "V"}) EXPECT_EQ(Syntax(widget, key), "(none)") << key;
  EXPECT_EQ(Syntax(widget, "F"), "4");
  EXPECT_EQ(widget->GetDictionary("Parent"), split);
  EXPECT_EQ(Syntax(split, "T"), "(a)");
  EXPECT_EQ(Syntax(split, "V"), "(x)");
  EXPECT_EQ(split->GetArray("Kids")->GetDictionaryAt(0), widget);
  // The new field takes the widget's place in the Kids of g. Without this the tree would still
  // lead from g to the widget, past the field.
  EXPECT_EQ(Dict(doc, 5)->GetArray("Kids")->GetDictionaryAt(0), split);
  EXPECT_EQ(Text(field->GetFullName()), u"g.a");
  // A field with kids has nothing to split.
  EXPECT_EQ(ex->SplitFromWidget(), nullptr);
}

TEST(FieldCommon, AttachWidgetRefusesWhatCannotBeMoved) {
  CAnnotDoc doc(FormFile({"<< /T (t) /FT /Tx /Rect [0 0 1 1] >>", "<< /T (u) /FT /Tx /Rect [0 0 1 1] >>",
                          "<< /T (c) /FT /Ch /Rect [0 0 1 1] >>", "<< /T (s) /FT /Sig /Rect [0 0 1 1] >>"},
                         "5 0 R 6 0 R 7 0 R 8 0 R", "5 0 R 6 0 R 7 0 R 8 0 R"));
  IFormField* t = CreateFieldObject(Dict(doc, 5));
  IFormField* u = CreateFieldObject(Dict(doc, 6));
  IFormField* c = CreateFieldObject(Dict(doc, 7));
  IFormField* s = CreateFieldObject(Dict(doc, 8));
  CAnnotDoc other(FormFile({"<< /T (o) /FT /Tx /Rect [0 0 1 1] >>"}, "5 0 R", "5 0 R"));
  IFormField* o = CreateFieldObject(Dict(other, 5));
  struct Case {
    const char* name;
    IFormField* target;
    IWidget* widget;
    EngineErrorCode error;
  };
  // A null widget is a bad parameter, while the other rows pass a real widget that this target may
  // not take and get ErrorInvalidUse. The second document is needed because a widget cannot be
  // moved to objects of another file.
  const Case cases[] = {
      {"no widget", t, nullptr, ErrorInvalidParam},
      {"onto itself", t, WidgetOf(t), ErrorInvalidUse},
      {"between types", t, WidgetOf(c), ErrorInvalidUse},
      {"onto a signature field", s, WidgetOf(s), ErrorInvalidUse},
      {"across documents", t, WidgetOf(o), ErrorInvalidUse},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(ErrorOf([&] { k.target->AttachWidget(k.widget); }), k.error);
  }
  EXPECT_EQ(Syntax(Dict(doc, 6), "Parent"), "(none)");
  (void)u;
}

// Both fields are merged with their widgets. To take a second widget t first has to be split, so
// one call makes a new field dictionary, moves two widgets under it and drops u from the form's
// list.
TEST(FieldCommon, AttachWidgetMovesAWidgetBetweenMergedFieldsAndTheSplitsUndo) {
  CAnnotDoc doc(
      FormFile({"<< /Type /Annot /Subtype /Widget /T (t) /FT /Tx /V (one) /Rect [0 0 9 9] /P 3 0 R >>",
                "<< /Type /Annot /Subtype /Widget /T (u) /FT /Tx /Rect [0 20 9 29] /P 3 0 R >>"},
               "5 0 R 6 0 R", "5 0 R 6 0 R"));
  CFormFields* form = FormOf(Dict(doc, 5));
  ASSERT_NE(form, nullptr);
  // The list has to be loaded before the move, since the test watches how its entries follow the
  // move and the undo.
  form->Load(false);
  ASSERT_EQ(form->GetFieldCount(), 2u);
  PDF::Test::CUndoRecorder recorder;
  // The recorder is attached for the one call and removed right after, so that the undo list holds
  // just the changes made by the move and the split.
  doc.Dom().SetUndoManager(recorder.transaction.Get());
  IFormField* t = CreateFieldObject(Dict(doc, 5));
  IFormField* u = CreateFieldObject(Dict(doc, 6));
  t->AttachWidget(WidgetOf(u));
  doc.Dom().SetUndoManager(nullptr);
  IDictionary* field = dynamic_cast<IFormFieldEx*>(t)->GetFieldDictionary();
  ASSERT_NE(field, Dict(doc, 5));
  EXPECT_EQ(Syntax(field, "Kids"), "[5 0 R 6 0 R]");
  EXPECT_EQ(Dict(doc, 6)->GetDictionary("Parent"), field);
  // The object u is still valid but has no field dictionary of its own left. It now answers with
  // the dictionary it shares with t.
  EXPECT_EQ(dynamic_cast<IFormFieldEx*>(u)->GetFieldDictionary(), field);
  EXPECT_EQ(Syntax(Dict(doc, 5), "T"), "(none)");
  // The field u, left without a widget, leaves the list; t stands for its split field.
  ASSERT_EQ(form->GetFieldCount(), 1u);
  EXPECT_EQ(form->GetFieldDictionaries()[0], field);
  recorder.list->Undo();
  // Undo has to restore the form's list as well as the dictionaries: u is back, and the first
  // entry is the merged object 5 again instead of the split field.
  ASSERT_EQ(form->GetFieldCount(), 2u);
  EXPECT_EQ(form->GetFieldDictionaries()[0], Dict(doc, 5));
}

TEST(FieldCommon, WidgetsMoveToASiblingOfTheSameNameAndFindTheirPage) {
  CAnnotDoc doc(FormFile(
      {"<< /T (x) /FT /Tx /V (keep) /Kids [7 0 R] >>", "<< /T (x) /FT /Tx /Kids [8 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 0 9 9] /P 3 0 R >>",
       "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [0 0 9 9] /P 9 0 R >>", "<< /Type /Page >>"},
      "5 0 R 6 0 R", "7 0 R 8 0 R"));
  auto* target = dynamic_cast<IFormFieldEx*>(CreateFieldObject(Dict(doc, 5)));
  auto* source = dynamic_cast<IFormFieldEx*>(CreateFieldObject(Dict(doc, 6)));
  // The widget object is made before the move, so that the check after it shows that an existing
  // object follows its dictionary to the new field.
  IWidget* moving = WidgetOf(CreateFieldObject(Dict(doc, 8), Dict(doc, 6)));
  source->MoveWidgetsTo(target);
  EXPECT_EQ(Syntax(Dict(doc, 5), "Kids"), "[7 0 R 8 0 R]");
  // The source keeps an empty Kids array. It remains a field without widgets and is not deleted by
  // the move.
  EXPECT_EQ(Syntax(Dict(doc, 6), "Kids"), "[]");
  EXPECT_EQ(Dict(doc, 8)->GetDictionary("Parent"), Dict(doc, 5));
  EXPECT_EQ(dynamic_cast<IFormFieldEx*>(moving->GetWidgetField().Get())->GetFieldDictionary(), Dict(doc, 5));
  // The value and flags go to a copy target as they are.
  IDictionary* copy = doc.Factory()->CreateDictionary(nullptr, false);
  target->CopyValueAndFlags(copy);
  EXPECT_EQ(Syntax(copy, "V"), "(keep)");
  // A widget whose P is a page of the document is on it; one whose P is no page is not.
  EXPECT_NE(WidgetOf(CreateFieldObject(Dict(doc, 7)))->GetWidgetPage(false), nullptr);
  // Object 9 has the type of a page but is not in the page tree, whose Kids holds just object 3,
  // so it does not count as a page of the document.
  EXPECT_EQ(moving->GetWidgetPage(false), nullptr);
}

TEST(FieldButton, RemovingACheckBoxAppearanceKeepsItsOnStateName) {
  CAnnotDoc doc(
      FormFile({"<< /T (c) /FT /Btn /Rect [0 0 12 12] /P 3 0 R /AS /Yes /V /Yes /MK << /BC [0] >> " +
                States("/Yes") + " >>"},
               "5 0 R", "5 0 R"));
  auto* box = Field<IFieldButtonEx>(doc, 5);
  // With true the drawn appearance is removed. The name of the on state is found in the keys of AP
  // /N, so the key Yes has to survive, or the box could no longer tell which state means checked.
  WidgetOf(box)->UpdateAppearance(true);
  IDictionary* normal =
      Dict(doc, 5)->GetDictionary("AP") ? Dict(doc, 5)->GetDictionary("AP")->GetDictionary("N") : nullptr;
  ASSERT_NE(normal, nullptr);
  EXPECT_NE(normal->Get("Yes"), nullptr);
  EXPECT_EQ(box->GetOnStateName(Dict(doc, 5)), "Yes");
  EXPECT_TRUE(box->IsChecked(0));
}

// Radio kids with the on states A, B and A, V /A; kid 3 has no AS.
std::string RadioFile(const std::string& flags) {
  // Object 5 is the field and 6 to 8 are its kids, so kid index 0 is object 6. Kids 0 and 2 share
  // the on state A, and V names it, which makes the group start with A on.
  return FormFile({"<< /T (r) /FT /Btn /Ff " + flags + " /V /A /Kids [6 0 R 7 0 R 8 0 R] >>",
                   "<< /Parent 5 0 R /P 3 0 R /Rect [0 0 9 9] /AS /A " + States("/A") + " >>",
                   "<< /Parent 5 0 R /P 3 0 R /Rect [0 0 9 9] /AS /Off " + States("/B") + " >>",
                   "<< /Parent 5 0 R /P 3 0 R /Rect [0 0 9 9] " + States("/A") + " >>"},
                  "5 0 R", "6 0 R 7 0 R 8 0 R");
}

TEST(FieldButton, RadioKidsSharingAnOnStateTurnOnTogether) {
  CAnnotDoc doc(RadioFile("32768"));
  auto* radio = Field<IFieldButtonEx>(doc, 5);
  EXPECT_EQ(radio->GetButtonKind(), ButtonRadio);
  EXPECT_EQ(radio->GetWidgetCount(), 3u);
  // Turning on index 1 sets V to its state B and moves kid 0 from A to Off. Only a state that is
  // in use has to be changed.
  radio->SetChecked(1, true);
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "/B");
  EXPECT_EQ(Syntax(Dict(doc, 6), "AS"), "/Off");
  EXPECT_EQ(Syntax(Dict(doc, 7), "AS"), "/B");
  // A kid without AS is left without one while another kid turns on.
  EXPECT_EQ(Syntax(Dict(doc, 8), "AS"), "(none)");
  radio->SetChecked(0, true);
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "/A");
  EXPECT_EQ(Syntax(Dict(doc, 6), "AS"), "/A");
  EXPECT_EQ(Syntax(Dict(doc, 7), "AS"), "/Off");
  // Index 0 was asked for, but kid 2 has the same on state and follows it, because V holds a state
  // name and cannot tell the two kids apart.
  EXPECT_EQ(Syntax(Dict(doc, 8), "AS"), "/A");
  EXPECT_TRUE(radio->IsChecked(2));
  // There are three kids, so 3 is the first index outside the range.
  EXPECT_EQ(ErrorOf([&] { radio->IsChecked(3); }), ErrorOutOfRange);
  // Off: kids without AS or in the state get Off, V goes.
  radio->SetChecked(0, false);
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "(none)");
  EXPECT_EQ(Syntax(Dict(doc, 8), "AS"), "/Off");
  EXPECT_EQ(ErrorOf([&] { radio->SetChecked(5, true); }), ErrorOutOfRange);
}

TEST(FieldButton, NoToggleToOffKeepsARadioOnAndPushButtonsRefuseStates) {
  // 49152 is 32768 for a radio group plus 16384 for the rule that one button stays on. Turning the
  // active button off then does nothing: there is no error, and V and AS keep their values.
  CAnnotDoc doc(RadioFile("49152"));
  auto* radio = Field<IFieldButtonEx>(doc, 5);
  radio->SetChecked(0, false);
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "/A");
  EXPECT_EQ(Syntax(Dict(doc, 6), "AS"), "/A");
  CAnnotDoc push(FormFile({"<< /T (p) /FT /Btn /Ff 65536 /Rect [0 0 9 9] >>"}, "5 0 R", "5 0 R"));
  auto* button = Field<IFieldButtonEx>(push, 5);
  EXPECT_EQ(button->GetButtonKind(), ButtonPush);
  // A push button has no lasting state, so asking for one is wrong use and not simply false.
  // Export values are refused for the same reason.
  EXPECT_EQ(ErrorOf([&] { button->IsChecked(0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { button->SetExportValue(0, u"x", false); }), ErrorInvalidUse);
}

TEST(FieldButton, ExportValuesDefaultsAndResets) {
  CAnnotDoc doc(RadioFile("32768"));
  auto* radio = Field<IFieldButtonEx>(doc, 5);
  // Opt grows with nulls up to the index.
  radio->SetExportValue(2, u"x", true);
  EXPECT_EQ(Syntax(Dict(doc, 5), "Opt"), "[null null(x)]");
  EXPECT_EQ(Text(radio->GetExportValue(2, true)), u"x");
  // The nulls that fill Opt up to the index read as no export value, not as empty text.
  EXPECT_EQ(Text(radio->GetExportValue(1, true)), u"(none)");
  radio->SetExportValue(1, u"\u00e9t\u00e9", true);
  EXPECT_EQ(Text(radio->GetExportValue(1, true)), u"\u00e9t\u00e9");
  // With false the on state itself is renamed. Off is the name of the unchecked state, so a button
  // using it for checked could not be told apart from an unchecked one.
  EXPECT_EQ(ErrorOf([&] { radio->SetExportValue(0, u"Off", false); }), ErrorInvalidUse);
  // Renaming an on state moves its appearance and the values that named it.
  radio->SetExportValue(0, u"Z", false);
  EXPECT_EQ(Syntax(Dict(doc, 6), "AS"), "/Z");
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "/Z");
  EXPECT_EQ(Text(radio->GetExportValue(0, false)), u"Z");
  // DV goes only when it names the widget's state.
  radio->SetDefaultChecked(1, true);
  EXPECT_TRUE(radio->IsDefaultChecked(1));
  // DV is B and kid 2 has the state A, so there is no default of its own to clear and DV stays as
  // it is.
  radio->SetDefaultChecked(2, false);
  EXPECT_EQ(Syntax(Dict(doc, 5), "DV"), "/B");
  radio->SetDefaultChecked(1, false);
  EXPECT_EQ(Syntax(Dict(doc, 5), "DV"), "(none)");
  // On-state names of kids without appearance or state are numbered by position.
  CAnnotDoc bare(FormFile({"<< /T (c) /FT /Btn /Kids [6 0 R 7 0 R 8 0 R] >>", "<< /Parent 5 0 R >>",
                           "<< /Parent 5 0 R >>", "<< /Parent 5 0 R >>"},
                          "5 0 R", ""));
  auto* boxes = Field<IFieldButtonEx>(bare, 5);
  // Object 7 is the second kid, hence On2. Counting by position gives kids without any name
  // different states, so they do not turn on together.
  EXPECT_EQ(boxes->GetOnStateName(Dict(bare, 7)), "On2");
  // Reset to DV checks the kid whose state DV names.
  radio->SetDefaultChecked(1, true);
  radio->ResetValue();
  // Before the reset V was /Z, the renamed state of kid 0. The reset copies DV into V and switches
  // the AS of the kids to match.
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "/B");
  EXPECT_EQ(Syntax(Dict(doc, 7), "AS"), "/B");
}

TEST(FieldButton, StateNamesMatchAsTextWhetherWrittenInUtf8OrInTheWindowsCodePage) {
  // "Café" as the on state: 1252 bytes in one file, UTF-8 in the other.
  for (const char* state : {"/Caf#E9", "/Caf#C3#A9"}) {
    SCOPED_TRACE(state);
    CAnnotDoc doc(
        FormFile({"<< /T (c) /FT /Btn /Rect [0 0 9 9] /AS /Off " + States(state) + " >>"}, "5 0 R", "5 0 R"));
    auto* box = Field<IFieldButtonEx>(doc, 5);
    EXPECT_EQ(Text(box->GetExportValue(0, false)), u"Caf\u00e9");
    // The value is given as text and has to be matched against a name whose bytes differ between
    // the two files: é is the single byte E9 in one and the pair C3 A9 in the other.
    box->SetValue(u"Caf\u00e9");
    EXPECT_TRUE(box->IsChecked(0));
    // AS takes the bytes of the file's own state name. A name encoded anew from the text might not
    // equal the key in AP /N, and the box would then show no appearance.
    EXPECT_EQ(Syntax(Dict(doc, 5), "AS"), std::string(state));
    // There is no DV to go back to, so the reset turns the box off and removes V.
    box->ResetValue();
    EXPECT_EQ(Syntax(Dict(doc, 5), "AS"), "/Off");
    EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "(none)");
  }
}

// Counts the events it gets and, on request, refuses the new text or puts another in its place.
// Both switches are read at each event, so a test can change them between two calls of SetValue.
class CRejectingSink final : public IBaseDocEvents {
 public:
  bool FireEvent(int32_t, int32_t) override { return false; }
  bool OnEvent(IDocEvent* event) override {
    // The cast is unchecked, so this sink may only be attached where the events are field events.
    auto* field = static_cast<CDocFieldEvent*>(event);
    ++count;
    if (reject) field->Reject();
    if (replace) field->SetText(u"changed");
    return true;
  }
  int count = 0;
  bool reject = false;
  bool replace = false;
};

TEST(FieldText, SetValueRulesForCarriageReturnsEmptyTextAndEvents) {
  struct Case {
    const char* name;
    const char* ff;
    const char16_t* text;
    const char* v;
  };
  // Flag 4096 is multiline. On a single line a CR becomes a blank while a LF stays, so "a\rb\nc"
  // is stored as "a b\nc". The expected strings are PDF syntax, where a kept control character
  // shows up as an escape. The Cyrillic letter U+0416 is stored as the mark FE FF followed by 04
  // 16.
  const Case cases[] = {
      {"single line turns CR into a blank", "0", u"a\rb\nc", "(a b\\nc)"},
      {"multiline keeps CR", "4096", u"a\rb", "(a\\rb)"},
      {"empty text removes V", "0", u"", "(none)"},
      {"non-Latin text is stored as UTF-16", "0", u"\u0416", "(\xFE\xFF\x04\x16)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FormFile(
        {"<< /T (t) /FT /Tx /Ff " + std::string(c.ff) + " /V (old) /RV (<b>old</b>) /Rect [0 0 9 9] >>"},
        "5 0 R", "5 0 R"));
    auto* text = Field<IFieldText>(doc, 5);
    text->SetValue(c.text);
    std::string v = Syntax(Dict(doc, 5), "V");
    EXPECT_EQ(v, c.v);
    // RV is the rich text form of the old value. It goes with each change, or it would go on
    // showing text that V no longer holds.
    EXPECT_EQ(Syntax(Dict(doc, 5), "RV"), "(none)");
  }
  CAnnotDoc doc(FormFile({"<< /T (t) /FT /Tx /V (old) /Rect [0 0 9 9] >>"}, "5 0 R", "5 0 R"));
  auto* text = Field<IFieldText>(doc, 5);
  EXPECT_EQ(ErrorOf([&] { text->SetValue(nullptr); }), ErrorInvalidParam);
  CRejectingSink sink;
  doc.Dom().SetEventSink(&sink);
  // Without the form's field-events flag the sink hears nothing.
  text->SetValue(u"one");
  EXPECT_EQ(sink.count, 0);
  CFormFields* form = FormOf(Dict(doc, 5));
  ASSERT_NE(form, nullptr);
  form->SetFlagByte(1);
  sink.reject = true;
  text->SetValue(u"two");
  EXPECT_EQ(sink.count, 1);
  // The rejected "two" never reaches V, so the value from the call before is still there.
  EXPECT_EQ(Text(text->GetValue()), u"one");
  sink.reject = false;
  sink.replace = true;
  text->SetValue(u"three");
  EXPECT_EQ(Text(text->GetValue()), u"changed");
  // The sink is declared after the document and is destroyed first, so it is detached here to keep
  // the document from holding a dangling pointer.
  doc.Dom().SetEventSink(nullptr);
}

// Counts field events by type and passes over events of other classes, which the dynamic_cast
// turns into null. The type is used as an index without a check, so it has to lie in 0..3.
class CCountingSink final : public IBaseDocEvents {
 public:
  bool FireEvent(int32_t, int32_t) override { return false; }
  bool OnEvent(IDocEvent* event) override {
    if (auto* field = dynamic_cast<CDocFieldEvent*>(event)) ++byType[field->GetEventType()];
    return false;
  }
  int byType[4] = {0, 0, 0, 0};
};

TEST(FieldText, ValueChangesRunTheCalculationWhenItIsAutomatic) {
  CAnnotDoc doc(FormFile(
      {"<< /T (a) /FT /Tx /Rect [0 0 9 9] /P 3 0 R >>", "<< /T (b) /FT /Tx /Rect [0 0 9 9] /P 3 0 R >>"},
      "5 0 R 6 0 R", "5 0 R 6 0 R"));
  Dict(doc, 4)->Set("CO", doc.Factory()->CreateArray(false));
  // CO is the form's calculation order and lists b alone. Changing a is therefore expected to send
  // one calculation event, not one for each field of the form.
  Dict(doc, 4)->GetArray("CO")->Add(doc.Factory()->CreateReference(Dict(doc, 6)));
  CCountingSink sink;
  doc.Dom().SetEventSink(&sink);
  CFormFields* form = FormOf(Dict(doc, 5));
  ASSERT_NE(form, nullptr);
  auto* a = Field<IFieldText>(doc, 5);
  a->SetValue(u"1");
  // Index 3 counts calculation events and index 1 commits. No calculation runs until the form is
  // set to calculate automatically.
  EXPECT_EQ(sink.byType[3], 0);
  form->SetAutoCalculate(true);
  a->SetValue(u"2");
  EXPECT_EQ(sink.byType[3], 1);
  // The commit itself reaches the sink only with the field-events flag.
  EXPECT_EQ(sink.byType[1], 0);
  form->SetFlagByte(1);
  a->SetValue(u"3");
  EXPECT_EQ(sink.byType[1], 1);
  // The counts add up over the test: one event from the second SetValue and one from the third.
  // The flag byte governs commits, not calculations, which already arrived without it.
  EXPECT_EQ(sink.byType[3], 2);
  doc.Dom().SetEventSink(nullptr);
}

// Compresses bytes in memory, to build a V that the text field has to inflate. Writing leaves a
// stream's position at its end, so both streams are rewound before they are read.
std::string Deflated(const std::string& bytes) {
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  in->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  in->Rewind();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  Filters::ZStream zip(in.Get(), true, 9, false);
  zip.Deflate(out.Get());
  zip.End();
  std::string result(out->GetSize(), '\0');
  out->Rewind();
  out->Read(result.data(), static_cast<uint32_t>(result.size()));
  return result;
}

// Writes bytes as a PDF hex string, for example 0x4F as <4F>. Compressed data may contain
// parentheses and backslashes, which would need escapes in a literal string. The loop variable is
// unsigned so that bytes from 0x80 up give an index of 0 to 15.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex = "<";
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex + ">";
}

// With DataPrep set V holds compressed data, yet GetValue and SetValue still deal in plain text.
// The second field's value is one byte longer than kMaxDecodedValue, the smallest size that has to
// be turned down.
TEST(FieldText, DataPrepKeepsTheValueCompressedAndCapsWhatItInflates) {
  CAnnotDoc doc(FormFile({"<< /T (t) /FT /Tx /Rect [0 0 9 9] /DataPrep 1 >>",
                          "<< /T (b) /FT /Tx /Rect [0 0 9 9] /DataPrep 1 /V " +
                              Hex(Deflated(std::string(CFieldText::kMaxDecodedValue + 1, 'A'))) + " >>"},
                         "5 0 R 6 0 R", "5 0 R 6 0 R"));
  auto* text = Field<IFieldText>(doc, 5);
  text->SetValue(u"pressed\rtext");
  IString* stored = Dict(doc, 5)->GetString("V");
  ASSERT_NE(stored, nullptr);
  // Only the difference from the plain text is checked. The exact compressed bytes depend on the
  // compressor and are no rule of the field.
  EXPECT_NE(stored->GetValue(), "pressed text");
  EXPECT_EQ(Text(text->GetValue()), u"pressed text");
  text->SetDataPrep(false);
  // Turning DataPrep off has to rewrite V as plain text together with removing the key. A
  // compressed V without the key would be read as the text itself.
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "(pressed text)");
  EXPECT_EQ(Syntax(Dict(doc, 5), "DataPrep"), "(none)");
  // A value that inflates past the cap reads as no value.
  EXPECT_EQ(Text(Field<IFieldText>(doc, 6)->GetValue()), u"(none)");
}

#ifdef TQ_FORM_FIXTURE_DIR
// Built only when the build defines the fixture directory. The file is read into memory whole, and
// its one field is then found through the form's list rather than by an object number.
TEST(FieldText, ADataPrepValueInflatingToAGigabyteReadsAsNoneAndCanBeReplaced) {
  FILE* in = std::fopen((std::string(TQ_FORM_FIXTURE_DIR) + "/hostile_dataprep_gigabyte.pdf").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string bytes;
  char buffer[1 << 16];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, in)) bytes.append(buffer, n);
  std::fclose(in);
  CAnnotDoc doc(bytes);
  CFormFields* form = doc.Dom().GetDocProps()->GetFormFields();
  ASSERT_NE(form, nullptr);
  form->Load(false);
  ASSERT_EQ(form->GetFieldCount(), 1u);
  auto* text = dynamic_cast<IFieldText*>(CreateFieldObject(form->GetFieldDictionaries()[0]));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IsDataPrep());
  EXPECT_EQ(Text(text->GetValue()), u"(none)");
  // Setting a value must not depend on inflating the old one, so the oversized V can still be
  // replaced, and the document can be saved afterwards.
  text->SetValue(u"small");
  EXPECT_EQ(Text(text->GetValue()), u"small");
  EXPECT_FALSE(doc.Saved().empty());
}
#endif

TEST(FieldText, CombIsRefusedOnMultilineAndWithoutMaxLenAndHugeMaxLenReadsBack) {
  struct Case {
    const char* entries;
    const char* ff;
  };
  // A comb divides the field into MaxLen cells. It therefore needs a MaxLen and a plain single
  // line, which flags 4096 (multiline) and 8192 (password) rule out. A refused SetComb raises
  // nothing and leaves Ff as it was. The last row meets the conditions and gets 16777216, which is
  // 1 << 24.
  const Case cases[] = {
      {"/Ff 4096 /MaxLen 5", "4096"},
      {"/Ff 8192 /MaxLen 5", "8192"},
      {"", "(none)"},
      {"/MaxLen 5", "16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CAnnotDoc doc(
        FormFile({"<< /T (t) /FT /Tx /Rect [0 0 9 9] " + std::string(c.entries) + " >>"}, "5 0 R", "5 0 R"));
    Field<IFieldText>(doc, 5)->SetComb(true);
    EXPECT_EQ(Syntax(Dict(doc, 5), "Ff"), c.ff);
  }
  CAnnotDoc doc(FormFile({"<< /T (t) /FT /Tx /Rect [0 0 9 9] /Ff 16777216 /MaxLen 2147483648 /V (12) >>",
                          "<< /T (n) /FT /Tx /Rect [0 0 9 9] /MaxLen -3 >>"},
                         "5 0 R 6 0 R", "5 0 R 6 0 R"));
  // 2147483648 is one more than a signed 32-bit integer can hold, and it has to come back
  // unchanged as an unsigned number. A negative MaxLen reads as 0.
  EXPECT_EQ(Field<IFieldText>(doc, 5)->GetMaxLen(), 2147483648u);
  EXPECT_TRUE(Field<IFieldText>(doc, 5)->IsComb());
  EXPECT_EQ(Field<IFieldText>(doc, 6)->GetMaxLen(), 0u);
}

TEST(FieldText, ABarcodeThatCannotBeDrawnShowsARedCross) {
  // Width × Resolution far beyond any rectangle, and a plausible size: no encoder draws either.
  for (const char* pmd : {"/Width 100000 /Resolution 10000", "/Width 0.1 /Height 0.05"}) {
    SCOPED_TRACE(pmd);
    CAnnotDoc doc(FormFile({"<< /T (t) /FT /Tx /Rect [10 10 110 60] /V (x) /PMD << /Type /PaperMetaData " +
                            std::string(pmd) + " /Symbology /PDF417 /ECC 0 >> >>"},
                           "5 0 R", "5 0 R"));
    // Drawing has to produce an appearance even when the barcode fails, so that the field does not
    // keep a null or outdated one.
    WidgetOf(CreateFieldObject(Dict(doc, 5)))->UpdateAppearance(false);
    IDictionary* ap = Dict(doc, 5)->GetDictionary("AP");
    ASSERT_NE(ap, nullptr);
    IStreamObject* normal = ap->GetStream("N");
    ASSERT_NE(normal, nullptr);
    ISmartPtr<IStream> data;
    normal->GetDecodedData(data, true);
    std::string content(data->GetSize(), '\0');
    data->Rewind();
    data->Read(content.data(), static_cast<uint32_t>(content.size()));
    EXPECT_NE(content.find("1 0 0 RG"), std::string::npos) << content;
    // The rectangle from 10 10 to 110 60 is 100 wide and 50 high. The cross is drawn in the
    // appearance's own coordinates, which start at 0, so one of its lines begins at the corner 100
    // 50.
    EXPECT_NE(content.find("100 50 m"), std::string::npos) << content;
  }
  CAnnotDoc doc(FormFile({"<< /T (t) /FT /Tx /Rect [0 0 9 9] >>", "<< /T (c) /FT /Ch /Rect [0 0 9 9] >>"},
                         "5 0 R 6 0 R", "5 0 R 6 0 R"));
  IWidget* text = WidgetOf(CreateFieldObject(Dict(doc, 5)));
  text->SetBarcode(BarcodeSymbologyQRCode);
  // Choosing a symbology writes a complete PMD with starting values, not just the Symbology key,
  // and choosing none removes the whole dictionary.
  EXPECT_EQ(
      Syntax(Dict(doc, 5), "PMD"),
      "<</ECC 0/Height 1/Symbology/QRCode/Type/PaperMetaData/Version 1/Width 1/XSymHeight 1/XSymWidth 1>>");
  EXPECT_NE(text->GetBarcode().Get(), nullptr);
  text->SetBarcode(BarcodeSymbologyNone);
  EXPECT_EQ(Syntax(Dict(doc, 5), "PMD"), "(none)");
  // Barcodes belong to text fields, so the widget of a choice field refuses one.
  EXPECT_EQ(ErrorOf([&] { WidgetOf(CreateFieldObject(Dict(doc, 6)))->SetBarcode(1); }), ErrorInvalidUse);
}

TEST(FieldChoice, SelectionFollowsTheVAndIRules) {
  struct Step {
    uint32_t index;
    bool selected;
    const char* v;
    const char* i;
  };
  struct Case {
    const char* name;
    const char* entries;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"multi-select with I only",
       "/Ff 2097152 /I [1 3]",
       {{2, true, "(none)", "[1 2 3]"},
        {1, false, "(none)", "[2 3]"},
        {2, false, "(none)", "[3]"},
        {3, false, "(none)", "(none)"}}},
      {"multi-select with V and I", "/Ff 2097152 /V (a) /I [0]", {{1, true, "[(a)(b)]", "(none)"}}},
      {"single select replaces V", "/V (a)", {{1, true, "(b)", "(none)"}, {1, false, "(none)", "(none)"}}},
      {"multi-select array",
       "/Ff 2097152 /V [(a) (c)]",
       {{2, false, "[(a)]", "(none)"}, {0, false, "(none)", "(none)"}, {3, true, "[(d)]", "(none)"}}},
      {"single select over an array", "/V [(a) (b)]", {{2, true, "(c)", "(none)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FormFile(
        {"<< /T (l) /FT /Ch /Rect [0 0 9 9] /Opt [(a) (b) [(c) (C)] (d)] " + std::string(c.entries) + " >>"},
        "5 0 R", "5 0 R"));
    auto* list = Field<IFieldChoiceEx>(doc, 5);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.index);
      list->SetOptionSelected(s.index, s.selected);
      EXPECT_EQ(Syntax(Dict(doc, 5), "V"), s.v);
      EXPECT_EQ(Syntax(Dict(doc, 5), "I"), s.i);
      EXPECT_EQ(list->IsOptionSelected(s.index), s.selected);
    }
  }
}

TEST(FieldChoice, OptionsTopIndexAndTextSelection) {
  CAnnotDoc doc(
      FormFile({"<< /T (l) /FT /Ch /Ff 393216 /Rect [0 0 9 9] /Opt [(a) [(x) (X)] (X) (d)] /TI 2147483648 "
                "/Kids [6 0 R] >>",
                "<< /Parent 5 0 R /Rect [0 0 9 9] >>"},
               "5 0 R", "6 0 R"));
  auto* combo = Field<IFieldChoiceEx>(doc, 5);
  // A TI of 2147483648 points far beyond the four options and reads as 0, the top of the list.
  EXPECT_EQ(combo->GetTopIndex(), 0u);
  EXPECT_EQ(ErrorOf([&] { combo->SetTopIndex(4); }), ErrorOutOfRange);
  EXPECT_EQ(Text(combo->GetOptionText(1, false)), u"X");
  // With true the export value is returned and with false the text shown to the user. An option
  // that is a plain string has one text for both uses.
  EXPECT_EQ(Text(combo->GetOptionText(1, true)), u"x");
  // The later of two options with the same display text wins.
  EXPECT_TRUE(combo->SelectByText(u"X"));
  // Options 1 and 2 both display X, and index 2 is the result. Stopping at the first match would
  // give 1.
  EXPECT_EQ(combo->GetSelectedIndex(), 2);
  // Editable combo boxes take other text as their edit text.
  EXPECT_TRUE(combo->SelectByText(u"free"));
  EXPECT_EQ(Text(combo->GetEditText()), u"free");
  // Flags 393216 are 131072 for a combo box plus 262144 for an editable one. The typed text
  // matches no option, so no index is selected although the field has a value.
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  combo->SetOptionText(1, u"", true);
  // Clearing the export value of [(x) (X)] leaves a plain string with the display text, not a pair
  // with an empty first half.
  EXPECT_EQ(Syntax(Dict(doc, 5), "Opt"), "[(a)(X)(X)(d)]");
  combo->MoveOption(0, 3);
  // The option is taken out first and then put in at index 3, so a ends up last and the others
  // move up by one.
  EXPECT_EQ(Syntax(Dict(doc, 5), "Opt"), "[(X)(X)(d)(a)]");
  EXPECT_EQ(ErrorOf([&] { combo->MoveOption(1, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { combo->IsOptionSelected(4); }), ErrorOutOfRange);
  EXPECT_EQ(combo->AddOption(u"e"), 4u);
  // Options kept on the only widget move to the field.
  CAnnotDoc moved(
      FormFile({"<< /T (m) /FT /Ch /Kids [6 0 R] >>", "<< /Parent 5 0 R /Rect [0 0 9 9] /Opt [(p) (q)] >>"},
               "5 0 R", "6 0 R"));
  EXPECT_EQ(Field<IFieldChoiceEx>(moved, 5)->GetOptionCount(), 2u);
  // The options are moved, not copied, so that there is one list to edit.
  EXPECT_EQ(Syntax(Dict(moved, 6), "Opt"), "(none)");
  // Options a parent holds serve its kids.
  CAnnotDoc inherited(FormFile({"<< /T (g) /Opt [(p) [(q) (Q)]] /Kids [6 0 R] >>",
                                "<< /T (k) /FT /Ch /Parent 5 0 R /Rect [0 0 9 9] /P 3 0 R >>"},
                               "5 0 R", "6 0 R"));
  auto* kid = Field<IFieldChoiceEx>(inherited, 6);
  kid->SetOptionSelected(1, true);
  // The selection is written to the kid although the options belong to its parent, since V is the
  // kid's own value.
  EXPECT_EQ(Syntax(Dict(inherited, 6), "V"), "(q)");
  EXPECT_EQ(Text(kid->GetOptionText(1, false)), u"Q");
}

// With a million options a method that searched the list again for every option would take some
// 10^12 steps and in practice never finish. The value lookup and the change of selection therefore
// each have to manage with a single pass.
TEST(FieldChoice, AMillionOptionsSelectInOnePass) {
  std::string options;
  options.reserve(9000000);
  for (int i = 0; i < 1000000; ++i) options += "(o" + std::to_string(i) + ") ";
  CAnnotDoc doc(
      FormFile({"<< /T (l) /FT /Ch /Rect [0 0 9 9] /V (o5) /Opt [" + options + "] >>"}, "5 0 R", "5 0 R"));
  auto* list = Field<IFieldChoiceEx>(doc, 5);
  EXPECT_EQ(list->GetOptionCount(), 1000000u);
  EXPECT_EQ(list->GetSelectedIndex(), 5);
  list->SetOptionSelected(999999, true);
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "(o999999)");
}

TEST(FieldDesign, FontsOfTheDesignAreTheFormsResourceFonts) {
  CAnnotDoc doc(FormFile({"<< /T (t) /FT /Tx /Rect [0 0 9 9] /P 3 0 R /DA (/Cour 9 Tf 0 0 1 rg) >>",
                          "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
                         "5 0 R", "5 0 R"));
  ISmartPtr<IAnnotDesignEx> design = WidgetOf(CreateFieldObject(Dict(doc, 5)))->CreateDesign();
  EXPECT_NE(design->GetFont().Get(), nullptr);
  IDictionary* fonts = Dict(doc, 4)->GetDictionary("DR")->GetDictionary("Font");
  // DA names /Cour, but the form's resources start out with Helv alone. Asking the design for its
  // font adds an entry under that name, so that DA refers to something that exists.
  EXPECT_NE(fonts->GetDictionary("Cour"), nullptr);
  design->SetFont(CFont::FromDictionary(Dict(doc, 6)));
  const std::string da = Syntax(Dict(doc, 5), "DA");
  EXPECT_NE(da.find("Tf"), std::string::npos) << da;
  EXPECT_EQ(da.find("Cour"), std::string::npos) << da;
  bool listed = false;
  // SetFont picks the resource name itself, so the font is looked up by its dictionary and not by
  // a name. Finding object 6 itself shows that the font was listed as it is and not copied.
  for (uint32_t i = 0; i < fonts->GetCount(); ++i)
    listed = listed || fonts->GetDictionary(fonts->GetEntryAt(i)->first) == Dict(doc, 6);
  EXPECT_TRUE(listed);
}

// Collects the codes of the messages sent during a conversion, so that a test can ask whether a
// code came up, whatever its position or number of repeats.
class CPDFARecorder final : public IStatusPDFA {
 public:
  bool OnMessage(IMessagePDFA* message) override {
    codes.push_back(message->GetCode());
    return true;
  }
  bool Has(int32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
  std::vector<int32_t> codes;
};

TEST(FieldPDFA, WidgetsLoseActionsGetAnAppearanceAndAnRGBBorder) {
  CAnnotDoc doc(
      FormFile({"<< /Type /Annot /Subtype /Widget /T (t) /FT /Tx /V (x) /Rect [0 0 60 20] /P 3 0 R /F 4 "
                "/A << /S /JavaScript /JS (1) >> /AA << /K << /S /JavaScript /JS (2) >> >> "
                "/MK << /BC [0 0 0 1] >> /AP << /N 6 0 R >> >>",
                "<< /Length 0 >>\nstream\n\nendstream",
                "<< /Type /Annot /Subtype /Widget /T (s) /FT /Sig /Rect [0 0 60 20] /P 3 0 R /F 4 "
                "/V << /ByteRange [0 1 2 3] >> >>"},
               "5 0 R 7 0 R", "5 0 R 7 0 R"));
  CPDFARecorder recorder;
  CConvert2PDFAContext context(0x2B, 0, &recorder);
  // The conversion changes the dictionary in place and reports what it did to the recorder. The
  // checks below therefore look at both the messages and the entries.
  GetAnnotEx(WidgetOf(CreateFieldObject(Dict(doc, 5))))->ConvertToPDFA(&context);
  EXPECT_TRUE(recorder.Has(8213));
  EXPECT_TRUE(recorder.Has(8202));
  EXPECT_TRUE(recorder.Has(8247));
  EXPECT_EQ(Syntax(Dict(doc, 5), "A"), "(none)");
  EXPECT_EQ(Syntax(Dict(doc, 5), "AA"), "(none)");
  // The border colour had four components, which is CMYK. Three are left after its conversion to
  // RGB.
  EXPECT_EQ(Dict(doc, 5)->GetDictionary("MK")->GetArray("BC")->GetCount(), 3u);
  IStreamObject* normal = Dict(doc, 5)->GetDictionary("AP")->GetStream("N");
  ASSERT_NE(normal, nullptr);
  // The widget came with an empty appearance stream, object 6. It has to be replaced by a newly
  // drawn one and not accepted just because it is there.
  EXPECT_NE(normal, static_cast<IStreamObject*>(doc.Object(6)));
  // A signed field keeps no drawn appearance: it gets the empty form.
  CPDFARecorder signedRecorder;
  CConvert2PDFAContext signedContext(0x2B, 0, &signedRecorder);
  GetAnnotEx(WidgetOf(CreateFieldObject(Dict(doc, 7))))->ConvertToPDFA(&signedContext);
  EXPECT_TRUE(signedRecorder.Has(8252));
  EXPECT_TRUE(signedRecorder.Has(8202));
  EXPECT_EQ(Syntax(Dict(doc, 7)->GetDictionary("AP")->GetStream("N"), "BBox"), "[0 0 1 1]");
}

TEST(FieldSignature, SignaturesAreNotHandedOutAndNothingIsWrittenWithoutCreate) {
  CAnnotDoc doc(FormFile(
      {"<< /T (s) /FT /Sig /Rect [0 0 9 9] /V << /Type /Sig >> >>", "<< /T (u) /FT /Sig /Rect [0 0 9 9] >>"},
      "5 0 R 6 0 R", "5 0 R 6 0 R"));
  auto* unsigned_ = Field<IFieldSignature>(doc, 6);
  // Asking with false is a pure read: it returns null for an unsigned field and must not leave a V
  // behind.
  EXPECT_EQ(unsigned_->GetSignature(false).Get(), nullptr);
  EXPECT_EQ(Syntax(Dict(doc, 6), "V"), "(none)");
  auto* signedField = Field<IFieldSignature>(doc, 5);
  ISmartPtr<CSignature> created = signedField->GetSignature(true);
  ASSERT_TRUE(created);
  // The V in the file is a dictionary with nothing but a Type. A signature object can be made over
  // it, but there is no signed content, so its status is unsigned.
  EXPECT_EQ(created->GetStatus(), SignatureUnsigned);
  // The direct V became an indirect dictionary.
  EXPECT_EQ(Dict(doc, 5)->Get("V")->GetType(), ObjectIndirect);
  signedField->RemoveSignature();
  EXPECT_EQ(Syntax(Dict(doc, 5), "V"), "(none)");
  EXPECT_EQ(ErrorOf([&] { WidgetOf(CreateFieldObject(Dict(doc, 5)))->GetContents(); }), ErrorInvalidUse);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
