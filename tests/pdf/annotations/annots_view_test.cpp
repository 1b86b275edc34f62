// Viewing changes nothing: pages whose annotations have stored appearances, none, or only some
// drawn with their annotations, again and again, leave the document unmodified, hold no more
// memory after the first drawing, and save to the same bytes as before they were drawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/pdf/content/content_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define TQ_VIEW_TEST_HEAP 1
#endif
#endif

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::PageDictionary;
using Content::Test::StreamBytes;
using Content::Test::StreamObject;

// Three pages: every kind the builders draw without an appearance, next to one with a stored
// appearance; a form with a text field, a check box and a choice; a turned page with notes and
// shapes. The page content names colours without a ColorSpace entry, the form fields use the
// form's default resources.
std::string ViewFixture() {
  const std::string stored = StreamObject("/CS0 cs 0 0 1 sc 0 0 10 10 re f",
                                          "/Type/XObject/Subtype/Form/BBox[0 0 10 10]"
                                          "/Resources<</ColorSpace<</CS0/DeviceRGB>>>>");
  return MakePdf({
      // 1: catalog, 2: pages
      "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[20 0 R 21 0 R 22 0 R 28 0 R]/DA(/Helv 10 Tf 0 g)"
      "/DR<</Font<</Helv 30 0 R>>>>>>>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>",
      // 3-5: pages
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 6 0 R/Annots[10 0 R 11 0 R 12 0 R 13 0 R 14 "
      "0 R"
      " 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 23 0 R 24 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 7 0 R/Annots[20 0 R 21 0 R 22 0 R 28 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Rotate 90/Annots[25 0 R 26 0 R 27 0 R]>>",
      // 6-7: contents
      StreamObject("0.5 g 10 10 280 280 re f 1 0 0 RG 2 w 20 20 m 280 280 l S"),
      StreamObject("0 0 1 rg 5 5 20 20 re f"),
      // 8-9: a stored appearance and a spare
      stored,
      "<<>>",
      // 10-19, 23, 24: page 1
      "<</Type/Annot/Subtype/Square/Rect[20 20 80 80]/C[1 0 0]/IC[0 1 0]/BS<</W 3>>/F 4>>",
      "<</Type/Annot/Subtype/Circle/Rect[90 20 150 80]/C[0 0 1]/F 4>>",
      "<</Type/Annot/Subtype/Line/Rect[20 90 150 120]/L[25 100 145 110]/C[0 0 0]/LE[/OpenArrow/Circle]"
      "/Cap true/Contents(Caption)/F 4>>",
      "<</Type/Annot/Subtype/Ink/Rect[160 20 220 80]/InkList[[165 25 190 70 215 30]]/C[0 0.5 0]/F 4>>",
      "<</Type/Annot/Subtype/Highlight/Rect[20 130 120 150]/QuadPoints[20 150 120 150 20 130 120 130]"
      "/C[1 1 0]/F 4>>",
      "<</Type/Annot/Subtype/FreeText/Rect[130 130 280 170]/DA(/Helv 12 Tf 0 0 1 rg)/Contents(Free text)/F "
      "4>>",
      "<</Type/Annot/Subtype/Text/Rect[20 180 40 200]/Name/Comment/C[1 0.5 0]/Contents(Note)>>",
      "<</Type/Annot/Subtype/Stamp/Rect[60 180 200 220]/Name/Approved/F 4>>",
      "<</Type/Annot/Subtype/Polygon/Rect[210 180 280 250]/Vertices[215 185 275 190 245 245]/C[1 0 1]"
      "/IC[0 1 1]/F 4>>",
      "<</Type/Annot/Subtype/Square/Rect[20 230 60 270]/AP<</N 8 0 R>>/F 4>>",
      // 20-22: form fields with their widgets (page 2)
      "<</FT/Tx/T(name)/V(Hello \xe9t\xe9)/Rect[20 200 200 230]/Type/Annot/Subtype/Widget/P 4 0 R/F 4"
      "/MK<</BG[1 1 0.8]/BC[0 0 1]>>>>",
      "<</FT/Btn/T(tick)/V/Yes/AS/Yes/Rect[20 150 40 170]/Type/Annot/Subtype/Widget/P 4 0 R/F 4"
      "/MK<</CA(4)/BC[0 0 0]>>>>",
      "<</FT/Ch/Ff 131072/T(pick)/Opt[(One)(Two)(Three)]/V(Two)/Rect[20 100 200 130]/Type/Annot"
      "/Subtype/Widget/P 4 0 R/F 4/DA(/Helv 0 Tf 1 0 0 rg)>>",
      "<</Type/Annot/Subtype/Underline/Rect[150 240 280 260]/QuadPoints[150 260 280 260 150 240 280 240]"
      "/C[0 0 1]/F 4>>",
      "<</Type/Annot/Subtype/StrikeOut/Rect[150 270 280 290]/QuadPoints[150 290 280 290 150 270 280 270]"
      "/C[1 0 0]/F 4>>",
      // 25-27: page 3
      "<</Type/Annot/Subtype/Text/Rect[20 20 40 40]/Name/Help/F 24>>",
      "<</Type/Annot/Subtype/PolyLine/Rect[50 50 150 150]/Vertices[55 55 145 100 60 145]/C[0 0 0]/F 4>>",
      "<</Type/Annot/Subtype/Circle/Rect[160 160 260 260]/IC[1 0 0]/F 4/AP<</N 9 0 R>>>>",
      // 28: a field whose font the form's resources lack
      "<</FT/Tx/T(code)/V(X-1)/Rect[20 50 200 80]/Type/Annot/Subtype/Widget/P 4 0 R/F 4/DA(/Cour 10 Tf 0 "
      "g)>>",

      "<</Type/Annot/Subtype/Square/Rect[0 0 0 0]>>",
      // 30: the form's font
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
  });
}

void DrawEveryPage(CDom& dom) {
  CPages* tree = dom.GetDocProps()->GetPageTree();
  const uint32_t count = tree->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    CPage* page = CPage::FromDictionary(PageDictionary(dom, i));
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    for (uint32_t flags : {0u, uint32_t{Graphics::RenderFlagPrint}}) {
      ISmartPtr<Graphics::IBitmapDataEx> bitmap =
          ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmapWhite(&matrix, flags, 0xFFFFFFFFu));
      ASSERT_NE(bitmap, nullptr);
    }
  }
}

// Saves without a new identifier and without the save's date, so that two saves of the same
// objects give the same bytes.
void StopDating(CDom& dom) {
  dom.GetSaveOptions().SetSaveSwitch1(false);
  dom.GetSaveOptions().SetSaveSwitch2(false);
}

std::string SavedFull(CDom& dom) {
  StopDating(dom);
  ISmartPtr<IStream> out(CMemoryStream::Create().Get());
  dom.Save(out, true);
  return StreamBytes(out.Get());
}

// An incremental save after a change of the caller's own.
std::string SavedIncremental(CDom& dom) {
  StopDating(dom);
  dom.GetDocProps()->SetInfoText(u"Title", u"Viewed");
  ISmartPtr<IStream> out(CMemoryStream::Create().Get());
  dom.SaveIncremental(out);
  return StreamBytes(out.Get());
}

int64_t HeapInUse() {
#ifdef TQ_VIEW_TEST_HEAP
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  return 0;
#endif
}

TEST(AnnotsView, DrawingLeavesTheDocumentUnmodifiedAndItsSavesAsTheyWere) {
  const std::string file = ViewFixture();
  const struct {
    const char* name;
    std::function<std::string(CDom&)> save;
  } saves[] = {{"full", SavedFull}, {"incremental", SavedIncremental}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    std::unique_ptr<CDom> untouched = OpenPdf(file);
    const std::string before = save.save(*untouched);

    std::unique_ptr<CDom> viewed = OpenPdf(file);
    DrawEveryPage(*viewed);
    DrawEveryPage(*viewed);
    EXPECT_FALSE(viewed->GetSaveOptions().m_modified);
    EXPECT_EQ(save.save(*viewed), before);
  }
}

TEST(AnnotsView, RedrawingHoldsNoMoreMemory) {
  std::unique_ptr<CDom> dom = OpenPdf(ViewFixture());
  DrawEveryPage(*dom);
  DrawEveryPage(*dom);
  const int64_t settled = HeapInUse();
  for (int round = 0; round < 4; ++round) DrawEveryPage(*dom);
  // Caches filled by the first drawings stay; nothing is added per drawing.
  EXPECT_LE(HeapInUse() - settled, 4096);
  EXPECT_FALSE(dom->GetSaveOptions().m_modified);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
