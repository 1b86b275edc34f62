// Widgets through the public classes: their field, design and page, and the barcode settings of
// a text field, read from a form file, rewritten, and read back across a save.

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/winrt/pdf/annot_widget_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tests/winrt/pdf/forms_support.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/pdf/annot_design.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/barcode_image.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/widget.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using namespace AnnotTest;

// The list hands out the general annotation interface, so the class is found by a cast. A failed
// cast is only recorded here and gives back a null pointer, which is why callers assert the result
// before they use it. The local reference ends on return, so the result needs one of its own.
CRuntimePtr<Widget> WidgetAt(Annots* annots, int32_t index) {
  CRuntimePtr<IAnnot> annot = annots->GetAt(index);
  auto* widget = dynamic_cast<Widget*>(annot.Get());
  EXPECT_TRUE(widget);
  return CRuntimePtr<Widget>(widget);
}

TEST_F(AnnotTestBase, WidgetsHandOutTheirFieldPageAndBarcodeSettings) {
  Reloaded file(FormsTesting::FormFixture("raw_pmd.pdf"));
  CRuntimePtr<Widget> widget = WidgetAt(file.annots.Get(), 0);
  ASSERT_TRUE(widget);
  ::TQ::PDF::IDictionary* dict = Dict(static_cast<IAnnot*>(widget.Get()));
  EXPECT_TRUE(widget->GetField());
  EXPECT_TRUE(widget->GetDesign());
  EXPECT_TRUE(widget->GetPage(false));

  CRuntimePtr<BarcodeImage> barcode = widget->GetBarcode();
  ASSERT_TRUE(barcode);
  // These values come from the file and differ from what SetBarcode writes further down, 72
  // against 300 for the resolution and 2 against 1 for the symbol width, so the two sources can't
  // be mistaken for each other.
  EXPECT_EQ(barcode->GetSymbology(), 2);
  EXPECT_EQ(barcode->GetResolution(), 72);
  EXPECT_EQ(barcode->GetXSymWidth(), 2);
  EXPECT_EQ(barcode->GetXSymHeight(), 4);
  EXPECT_TRUE(barcode->GetBarcodeCaption().IsEmpty());
  barcode->PutBarcodeCaption(Text("Scan m\xC3\xA9"));
  EXPECT_EQ(Utf8(barcode->GetBarcodeCaption()), "Scan m\xC3\xA9");
  barcode->PutBarcodeCaption(HString());
  // The getter gave an empty string before a caption was ever put, so only the dictionary shows
  // that the entry itself went.
  EXPECT_FALSE(dict->GetDictionary("PMD")->Get("Caption"));

  widget->SetBarcode(0);
  EXPECT_FALSE(widget->GetBarcode());
  EXPECT_FALSE(dict->Get("PMD"));
  widget->SetBarcode(2);
  // Fetched anew, because the wrapper held so far was made on the dictionary that SetBarcode(0)
  // took out.
  barcode = widget->GetBarcode();
  ASSERT_TRUE(barcode);
  EXPECT_EQ(barcode->GetSymbology(), 2);
  EXPECT_EQ(barcode->GetResolution(), 300);
  EXPECT_EQ(barcode->GetXSymWidth(), 1);
  EXPECT_EQ(barcode->GetECC(), 0);
  // None of the new values equals the default just read, so the saved file can't pass with
  // untouched settings.
  barcode->PutResolution(150);
  barcode->PutECC(3);
  barcode->PutBarcodeWidth(2.5);
  widget->UpdateAppearance(false);

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "barcode.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
    // mutool counts array entries from 1, so Annots/1 is the widget taken above at index 0.
    const std::string at = "trailer/Root/Pages/Kids/1/Annots/1/PMD/";
    EXPECT_EQ(MutoolShow(saved, at + "Symbology"), "/QRCode");
    EXPECT_EQ(MutoolShow(saved, at + "Resolution"), "150");
    EXPECT_EQ(MutoolShow(saved, at + "ECC"), "3");
    EXPECT_EQ(MutoolShow(saved, at + "Type"), "/PaperMetaData");
  }
  Reloaded again(saved);
  CRuntimePtr<BarcodeImage> back = WidgetAt(again.annots.Get(), 0)->GetBarcode();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetResolution(), 150);
  EXPECT_EQ(back->GetBarcodeWidth(), 2.5);

  // The wrapper belongs to the first document, so that one is bumped and not the reloaded copy.
  CAnchor::Bump(file.doc.Get());
  EXPECT_EQ(RaisedBy([&] { barcode->GetECC(); }), kInvalidUse);
}

TEST_F(AnnotTestBase, BarcodesAreForTextFieldsAndPagesForWidgetsThatNameOne) {
  Reloaded dups(FormsTesting::FormFixture("raw_sibling_dups.pdf"));
  // The check box "y": the settings go and none come.
  CRuntimePtr<Widget> box = WidgetAt(dups.annots.Get(), 3);
  ASSERT_TRUE(box);
  ::TQ::PDF::IDictionary* dict = Dict(static_cast<IAnnot*>(box.Get()));
  // Planted by hand, so that the call has something to remove on a field that gets no barcode.
  dict->Set("PMD", dict->GetObjectFactory()->CreateDictionary(nullptr, false));
  box->SetBarcode(1);
  EXPECT_FALSE(dict->Get("PMD"));
  EXPECT_FALSE(box->GetBarcode());

  Reloaded blind(FormsTesting::FormFixture("raw_no_p.pdf"));
  CRuntimePtr<Widget> noP = WidgetAt(blind.annots.Get(), 0);
  ASSERT_TRUE(noP);
  // A widget that names no page answers with null and raises nothing.
  EXPECT_FALSE(noP->GetPage(false));
}

}  // namespace
}  // namespace TQ::UWP::PDF
