// Widgets made and copied through a page's annotation list: a new widget of a field (a merged
// field/widget split first), a copy of a widget for another field of its kind, the refusals,
// and the saved file as qpdf checks it and pdftk lists its fields.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_fields.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Page 1 (object 3) holds a merged text field "name" (5) and a check box "tick" (6); page 2 (4)
// has no annotations; "sig" (7) is a signature field without a widget, "other" (8) a second
// check box field without one.
std::string WidgetFile() {
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R] /DA (/Helv 0 Tf 0 g)"
      " /DR << /Font << /Helv 9 0 R /ZaDb 10 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [5 0 R 6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann\xe9) /Rect [20 300 200 330] /P 3 0 R /F 4"
      " /DA (/Helv 12 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (tick) /V /Yes /AS /Yes /Rect [20 250 40 270] /P 3 0 R"
      " /F 4 /MK << /CA (4) /BC [0 0 1] >> /DA (/ZaDb 0 Tf 0 g) /AP << /N << /Yes 11 0 R /Off 12 0 R >> >> "
      ">>",
      "<< /FT /Sig /T (sig) >>",
      "<< /FT /Btn /T (other) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 19 >>stream\n0 g 2 2 16 16 re f\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>stream\n\nendstream",
  });
}

IDictionary* DictOf(IAnnot* annot) { return dynamic_cast<IDocObject*>(annot)->GetDictionary(); }

ISmartPtr<IFormField> FieldNamed(CAnnotDoc& doc, const char16_t* name) {
  IFormFields* form = doc.Dom().GetDocProps()->GetFormFields();
  const int32_t index = form->FindFieldIndex(name);
  EXPECT_GE(index, 0);
  return form->GetField(static_cast<uint32_t>(index));
}

ISmartPtr<IAnnotsEx> AnnotsOf(CAnnotDoc& doc, uint32_t page) {
  IDictionary* dictionary = doc.Dom().GetDocProps()->GetPageTree()->GetPageDictionaries().at(page);
  return ISmartPtr<IAnnotsEx>::Adopt(CPage::FromDictionary(dictionary)->GetAnnots());
}

// The saved file in a temporary folder, with what `qpdf --check` and `pdftk dump_data_fields`
// say of it.
struct PeerView {
  int check = -1;
  std::string checkOutput, fields;
};

PeerView SaveAndAskPeers(CAnnotDoc& doc, const Testing::CTempFolder& folder, const std::string& name) {
  const std::string path = folder.Path() + "/" + name;
  std::ofstream(path, std::ios::binary) << doc.Saved();
  PeerView view;
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  view.check = check.status;
  view.checkOutput = check.output;
  view.fields = Testing::RunProgram({"pdftk", path, "dump_data_fields_utf8"}, false).output;
  return view;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PageWidgets, AddWidgetSplitsAMergedFieldAndPutsTheNewWidgetOnThePage) {
  CAnnotDoc doc(WidgetFile());
  ISmartPtr<IFormField> name = FieldNamed(doc, u"name");
  ISmartPtr<IAnnotsEx> second = AnnotsOf(doc, 1);
  ISmartPtr<IAnnot> widget = second->AddWidget(name.Get(), nullptr);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->GetSubtype(), uint32_t{AnnotKindWidget});
  IDictionary* added = DictOf(widget.Get());
  EXPECT_EQ(second->GetCount(), 1u);
  EXPECT_EQ(second->IndexOf(widget.Get()), 0);
  EXPECT_EQ(added->GetDictionary("P"), doc.Dom().GetDocProps()->GetPageTree()->GetPageDictionaries().at(1));
  EXPECT_EQ(Syntax(added, "F"), "4");
  EXPECT_EQ(Syntax(added, "Rect"), "[0 0 0 0]");
  EXPECT_EQ(Syntax(added, "T"), "(none)") << "the name stays with the field";
  // The merged dictionary became the first widget of a new field dictionary, which holds both.
  IDictionary* field = FieldDictionaryOf(name.Get());
  ASSERT_NE(field, nullptr);
  EXPECT_NE(field, doc.Object(5));
  IArray* kids = field->GetArray("Kids");
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->GetCount(), 2u);
  EXPECT_EQ(kids->GetDictionaryAt(0), doc.Object(5));
  EXPECT_EQ(kids->GetDictionaryAt(1), added);
  EXPECT_EQ(added->GetDictionary("Parent"), field);
  // A widget before the first: inserted in front.
  ISmartPtr<IAnnot> front = second->AddWidget(name.Get(), widget.Get());
  EXPECT_EQ(second->IndexOf(front.Get()), 0);
  EXPECT_EQ(field->GetArray("Kids")->GetCount(), 3u);
  second->RemoveAnnot(front.Get());
  EXPECT_EQ(field->GetArray("Kids")->GetCount(), 2u) << "removing a widget takes it out of its field";

  // A signature field gets one widget, never a second.
  ISmartPtr<IFormField> sig = FieldNamed(doc, u"sig");
  ISmartPtr<IAnnot> signature = second->AddWidget(sig.Get(), nullptr);
  EXPECT_EQ(DictOf(signature.Get())->GetDictionary("Parent"), doc.Object(7));
  EXPECT_EQ(ErrorOf([&] { second->AddWidget(sig.Get(), nullptr); }), ErrorInvalidUse);

  CAnnotDoc foreign(WidgetFile());
  ISmartPtr<IFormField> stranger = FieldNamed(foreign, u"other");
  ISmartPtr<IAnnotsEx> first = AnnotsOf(doc, 0);
  EXPECT_EQ(ErrorOf([&] { second->AddWidget(nullptr, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { second->AddWidget(stranger.Get(), nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { second->AddWidget(name.Get(), first->GetAnnotAt(0).Get()); }), ErrorInvalidParam);

  IArray* rect = doc.Dom().GetObjectStorage()->CreateArray(false);
  for (int v : {30, 200, 230, 230}) rect->Add(doc.Dom().GetObjectStorage()->CreateInteger(v));
  added->Set("Rect", rect);
  Testing::CTempFolder folder("orvane-widgets");
  const PeerView peers = SaveAndAskPeers(doc, folder, "added.pdf");
  EXPECT_EQ(peers.check, 0) << peers.checkOutput;
  EXPECT_NE(peers.checkOutput.find("No syntax or stream encoding errors"), std::string::npos)
      << peers.checkOutput;
  // One field of each name, however many widgets: the new widgets add no field.
  EXPECT_EQ(Count(peers.fields, "FieldName: name\n"), 1u) << peers.fields;
  EXPECT_EQ(Count(peers.fields, "FieldName: sig\n"), 1u) << peers.fields;
  EXPECT_NE(peers.fields.find("FieldValue: Ann\xc3\xa9"), std::string::npos) << peers.fields;
  EXPECT_EQ(Count(peers.fields, "---\n"), 4u) << peers.fields;
}

TEST(PageWidgets, CopyWidgetKeepsTheWidgetPartAndJoinsAFieldOfItsKind) {
  CAnnotDoc doc(WidgetFile());
  ISmartPtr<IAnnotsEx> first = AnnotsOf(doc, 0);
  ISmartPtr<IAnnotsEx> second = AnnotsOf(doc, 1);
  ISmartPtr<IAnnot> tick = first->GetAnnotAt(1);
  ISmartPtr<IFormField> other = FieldNamed(doc, u"other");
  ISmartPtr<IAnnot> copy = second->CopyWidget(tick.Get(), other.Get(), nullptr);
  ASSERT_NE(copy, nullptr);
  IDictionary* copied = DictOf(copy.Get());
  EXPECT_EQ(copied->GetDictionary("Parent"), doc.Object(8));
  for (const char* key : {"FT", "T", "V"}) EXPECT_EQ(Syntax(copied, key), "(none)") << key;
  EXPECT_EQ(Syntax(copied, "AS"), "/Yes");
  EXPECT_EQ(Syntax(copied, "MK"), "<</BC[0 0 1]/CA(4)>>");
  // Its appearance streams are its own; the page box is 100 units lower, and the copy keeps its
  // place under the upper-left corner.
  IDictionary* normal = copied->GetDictionary("AP")->GetDictionary("N");
  ASSERT_NE(normal, nullptr);
  EXPECT_NE(normal->GetStream("Yes"), doc.Object(11));
  EXPECT_EQ(Syntax(copied, "Rect"), "[20 150 40 170]");
  EXPECT_EQ(copied->GetDictionary("P"), doc.Dom().GetDocProps()->GetPageTree()->GetPageDictionaries().at(1));
  // The source stays a widget of its own field.
  EXPECT_EQ(DictOf(tick.Get())->GetDictionary("Parent"), nullptr);
  EXPECT_EQ(Syntax(DictOf(tick.Get()), "T"), "(tick)");

  ISmartPtr<IFormField> name = FieldNamed(doc, u"name");
  ISmartPtr<IFormField> sig = FieldNamed(doc, u"sig");
  struct Refusal {
    const char* name;
    IAnnot* widget;
    IFormField* field;
  } refusals[] = {
      {"another kind", tick.Get(), name.Get()},
      {"a signature field", tick.Get(), sig.Get()},
      {"no widget", nullptr, other.Get()},
      {"no field", tick.Get(), nullptr},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ErrorOf([&] { second->CopyWidget(r.widget, r.field, nullptr); }), ErrorInvalidParam);
  }
  ISmartPtr<IAnnot> square = first->CreateAnnot(AnnotKindSquare, nullptr);
  EXPECT_EQ(ErrorOf([&] { second->CopyWidget(square.Get(), other.Get(), nullptr); }), ErrorInvalidParam);
  first->RemoveAnnot(square.Get());

  Testing::CTempFolder folder("orvane-widgets");
  const PeerView peers = SaveAndAskPeers(doc, folder, "copied.pdf");
  EXPECT_EQ(peers.check, 0) << peers.checkOutput;
  EXPECT_NE(peers.checkOutput.find("No syntax or stream encoding errors"), std::string::npos)
      << peers.checkOutput;
  EXPECT_EQ(Count(peers.fields, "FieldName: other\n"), 1u) << peers.fields;
  EXPECT_EQ(Count(peers.fields, "FieldName: tick\n"), 1u) << peers.fields;
  // The copy gives the other check box the on state of its appearance.
  const size_t at = peers.fields.find("FieldName: other\n");
  ASSERT_NE(at, std::string::npos);
  const size_t end = peers.fields.find("---", at);
  EXPECT_NE(peers.fields.substr(at, end - at).find("FieldStateOption: Yes"), std::string::npos)
      << peers.fields;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
