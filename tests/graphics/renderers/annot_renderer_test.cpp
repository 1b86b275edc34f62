// The annotation renderers of the drawing context: one appearance or annotation at a time, fitted
// onto its target, with the background of widget appearances left out on request; XPS highlights
// and notes over the page.

#include "engine/graphics/renderers/pdf/annot_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/graphics/renderers/xps/xps_annot_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/xps/annots.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::Graphics::Test {
namespace {

using PDF::Content::Test::MakePdf;
using PDF::Content::Test::OpenPdf;
using PDF::Content::Test::StreamObject;

struct Rgb {
  int r, g, b;
};

// A 300 × 200 page with the given objects from number 4 on; drawn by the annotation renderer into
// a white bitmap of one pixel a unit, y up.
class AnnotRendererTest : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& objects) {
    std::vector<std::string> all = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]>>"};
    all.insert(all.end(), objects.begin(), objects.end());
    m_file = MakePdf(all);
    m_dom = OpenPdf(m_file);
    m_context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(300, 200, 96, 96, false);
    ASSERT_TRUE(m_context);
    ColorRecord white{};
    white.tag = ColorTagRGB8;
    white.data[0] = white.data[1] = white.data[2] = 255;
    ASSERT_TRUE(m_context->BeginDraw());
    m_context->Clear(white, true, 1);
  }

  PDF::IObject* Object(uint32_t number) { return m_dom->LoadObject(number, 0); }
  PDF::IXOForm* Form(uint32_t number) {
    return dynamic_cast<PDF::IXOForm*>(PDF::GetXObject(dynamic_cast<PDF::IStreamObject*>(Object(number))));
  }

  ISmartPtr<IPDFAnnotRenderer> Renderer(uint32_t flags = 0) {
    ISmartPtr<IPDFAnnotRenderer> renderer =
        ISmartPtr<IPDFAnnotRenderer>::Adopt(m_context->CreatePDFAnnotRenderer());
    const tq_matrix page(1, 0, 0, -1, 0, 200);
    const tq_rect clip(0, 0, 300, 200);
    renderer->Begin(page, &clip, flags);
    return renderer;
  }

  // Ends the pass and reads the pixel at page point (x, y).
  Rgb At(double x, double y) {
    if (!m_ended) {
      m_context->EndDraw();
      m_ended = true;
      IWICBitmap* bitmap = m_context->GetWICBitmap();
      TComPtr<IWICBitmapLock> lock;
      bitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
      uint32_t size = 0, w = 0, h = 0;
      uint8_t* data = nullptr;
      lock->GetSize(&w, &h);
      lock->GetStride(&m_stride);
      lock->GetDataPointer(&size, &data);
      m_pixels.assign(data, data + size);
    }
    const uint8_t* p = m_pixels.data() + size_t(200 - y) * m_stride + size_t(x) * 4;
    return {p[2], p[1], p[0]};
  }

  std::string m_file;
  std::unique_ptr<PDF::CDom> m_dom;
  ISmartPtr<CD2DBitmapContext> m_context;
  std::vector<uint8_t> m_pixels;
  uint32_t m_stride = 0;
  bool m_ended = false;
};

bool IsColour(const Rgb& p, int r, int g, int b) {
  return std::abs(p.r - r) < 30 && std::abs(p.g - g) < 30 && std::abs(p.b - b) < 30;
}

TEST_F(AnnotRendererTest, AppearanceBoxIsFittedOntoTheTarget) {
  // Red corner squares at the box's (0, 0) and (100, 50) corners.
  Open({StreamObject("1 0 0 rg 0 0 4 4 re f 0 0 1 rg 96 46 4 4 re f",
                     "/Type/XObject/Subtype/Form/BBox[0 0 100 50]"),
        StreamObject("1 0 0 rg 0 0 10 10 re f", "/Type/XObject/Subtype/Form/BBox[0 0 0 10]")});
  ISmartPtr<IPDFAnnotRenderer> renderer = Renderer();
  // (0, 0) goes to (10, 20), (100, 50) to (210, 120).
  renderer->DrawAppearance(Form(4), tq_rect(10, 20, 200, 100), false, 0);
  // An empty box draws nothing.
  renderer->DrawAppearance(Form(5), tq_rect(250, 150, 40, 40), false, 0);
  // Two draws in a row: the second starts from the page matrix again.
  renderer->DrawAppearance(Form(4), tq_rect(10, 20, 200, 100), false, 0);
  EXPECT_EQ(renderer->GetFlags(), 0u);
  EXPECT_TRUE(IsColour(At(12, 22), 255, 0, 0));
  EXPECT_TRUE(IsColour(At(207, 117), 0, 0, 255));
  EXPECT_TRUE(IsColour(At(8, 18), 255, 255, 255));
  EXPECT_TRUE(IsColour(At(213, 123), 255, 255, 255));
  EXPECT_TRUE(IsColour(At(260, 160), 255, 255, 255));
}

TEST_F(AnnotRendererTest, BackgroundRectanglesAreLeftOutOnRequest) {
  // A fill over 80 % of the box (left out), one over 60 % (drawn), and a stroked frame.
  Open({StreamObject("0 1 0 rg 0 0 90 45 re f", "/Type/XObject/Subtype/Form/BBox[0 0 100 50]"),
        StreamObject("0 0 1 rg 0 0 60 30 re f", "/Type/XObject/Subtype/Form/BBox[0 0 100 50]"),
        StreamObject("0 1 0 rg 1 0 0 RG 4 w 2 2 96 46 re B", "/Type/XObject/Subtype/Form/BBox[0 0 100 50]")});
  ISmartPtr<IPDFAnnotRenderer> renderer = Renderer();
  renderer->DrawAppearance(Form(4), tq_rect(0, 0, 100, 50), true, 0);
  renderer->DrawAppearance(Form(5), tq_rect(150, 0, 100, 50), true, 0);
  renderer->DrawAppearance(Form(6), tq_rect(0, 100, 100, 50), true, 0);
  renderer->DrawAppearance(Form(4), tq_rect(150, 100, 100, 50), false, 0);
  EXPECT_TRUE(IsColour(At(40, 20), 255, 255, 255));
  EXPECT_TRUE(IsColour(At(180, 15), 0, 0, 255));
  // The frame's fill is left out, its stroke drawn.
  EXPECT_TRUE(IsColour(At(50, 125), 255, 255, 255));
  EXPECT_TRUE(IsColour(At(2, 125), 255, 0, 0));
  // Without the request the background is drawn.
  EXPECT_TRUE(IsColour(At(190, 120), 0, 255, 0));
}

TEST_F(AnnotRendererTest, AnnotationsFollowTheFlagsGivenToBegin) {
  Open({"<</Type/Annot/Subtype/Square/Rect[10 10 50 50]/F 4/AP<</N 6 0 R>>>>",
        "<</Type/Annot/Subtype/Square/Rect[100 10 140 50]/F 32/AP<</N 6 0 R>>>>",
        StreamObject("1 0 0 rg 0 0 10 10 re f", "/Type/XObject/Subtype/Form/BBox[0 0 10 10]")});
  ISmartPtr<IPDFAnnotRenderer> renderer = Renderer(RenderFlagPrint);
  EXPECT_EQ(renderer->GetFlags(), uint32_t{RenderFlagPrint});
  renderer->DrawAnnotation(dynamic_cast<PDF::IDictionary*>(Object(4)), false);
  renderer->DrawAnnotation(dynamic_cast<PDF::IDictionary*>(Object(5)), false);
  renderer->DrawAnnotation(nullptr, false);
  EXPECT_TRUE(IsColour(At(30, 30), 255, 0, 0));
  // No Print flag: not drawn in print mode.
  EXPECT_TRUE(IsColour(At(120, 30), 255, 255, 255));
}

TEST_F(AnnotRendererTest, XpsHighlightsAndNotesAreDrawnOverThePage) {
  Open({});
  auto package = MakeRef<XPS::CPackage>();
  package->OpenDocumentSequence()->AddDocument()->AppendPage();
  XPS::CAnnots* annots = package->GetAnnots();
  ISmartPtr<XPS::IAnnot> highlight = annots->Add(0, XPS::AnnotHighlight);
  ColorRecord red{};
  red.tag = ColorTagRGBAFloat;
  red.SetFloat(0, 1);
  red.SetFloat(3, 1);
  dynamic_cast<XPS::ITextMarkup*>(highlight.Get())->SetColor(red);
  ISmartPtr<CRegion> line = MakeRef<CRegion>();
  line->Add(tq_quad{{{20, 30}, {120, 30}, {20, 50}, {120, 50}}});
  highlight->SetTextRange(line.Get());
  ISmartPtr<XPS::IAnnot> note = annots->Add(0, XPS::AnnotTextNote);
  ISmartPtr<CRegion> word = MakeRef<CRegion>();
  word->Add(tq_quad{{{150, 100}, {160, 100}, {150, 110}, {160, 110}}});
  note->SetTextRange(word.Get());
  ISmartPtr<IXPSAnnotRenderer> renderer =
      ISmartPtr<IXPSAnnotRenderer>::Adopt(m_context->CreateXPSAnnotRenderer());
  // XPS pages run downwards, one unit a pixel.
  const tq_rect clip(0, 0, 300, 200);
  renderer->Begin(tq_matrix(1, 0, 0, 1, 0, 0), &clip);
  renderer->DrawAnnotation(highlight.Get());
  renderer->DrawAnnotation(note.Get());
  renderer->DrawAnnotation(nullptr);
  renderer->DrawAnnotation(package.Get());
  // Red at 30 % over white inside the line, nothing outside it.
  EXPECT_TRUE(IsColour(At(70, 200 - 40), 255, 178, 178));
  EXPECT_TRUE(IsColour(At(70, 200 - 60), 255, 255, 255));
  // The note icon hangs from the top right of the word.
  EXPECT_TRUE(IsColour(At(170, 200 - 103), 255, 226, 122));
  EXPECT_TRUE(IsColour(At(170, 200 - 130), 255, 255, 255));
  EXPECT_TRUE(IsColour(At(145, 200 - 103), 255, 255, 255));
}

}  // namespace
}  // namespace TQ::Graphics::Test
