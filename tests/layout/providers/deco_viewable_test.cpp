// The decoration editing view over a provider's sample page: one page of the sample's size, the
// decoration's box, the page matrix, the empty document it reports, and drawing that leaves the
// edited decoration out.

#include "engine/layout/providers/deco_viewable.h"

#include <gtest/gtest.h>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/layout/providers/poster_provider.h"
#include "engine/layout/providers/table_provider.h"
#include "engine/os/system_tools.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/engine_error.h"
#include "tests/layout/providers/provider_fixtures.h"

namespace TQ {
namespace {

using namespace Layout;
using Testing::ErrorOf;
using Testing::LayoutOver;
using Testing::MakeProvider;

// What a viewer is to a view: an object it holds.
class CViewerStandIn final : public CRefCounter<IRefObject> {};

TEST(DecoViewable, ShowsOneSamplePageWithTheDecorationsBox) {
  auto layout = LayoutOver({Testing::kA5, Testing::kA5});
  auto table = MakeProvider<ITableProvider>(layout.Get(), LayoutProviderTable);
  table->SetSheet({400, 300}, {10, 20, 30, 40}, 0, 0);
  ISmartPtr<IDecoElement> back = table->GetCellBack(1, 0, true, false);
  auto view = table->CreateDecoViewable(back.Get(), kTableCellIndex | 1);
  auto* deco = dynamic_cast<CDecoViewable*>(view.Get());
  ASSERT_TRUE(deco);
  EXPECT_EQ(view->GetPageCount(), 1u);
  WString label = u"x";
  view->GetPageLabel(label, 0);
  EXPECT_TRUE(label.empty());
  double w = 0, h = 0;
  view->GetPageBox(0, w, h);
  EXPECT_DOUBLE_EQ(w, 400);
  EXPECT_DOUBLE_EQ(h, 300);
  tq_rect box;
  ISmartPtr<Content::IRichContentEx> content = deco->GetDecoContent(box);
  EXPECT_EQ(content.Get(), back->GetContent());
  EXPECT_DOUBLE_EQ(box.x, 10 + 180);
  EXPECT_DOUBLE_EQ(box.y, 20);
  EXPECT_DOUBLE_EQ(box.width, 180);
  EXPECT_DOUBLE_EQ(box.height, 120);

  ISmartPtr<IBaseDocument> document = ISmartPtr<IBaseDocument>::Adopt(view->GetDocument());
  EXPECT_EQ(document->GetType(), 16400);
  EXPECT_EQ(document->CreateViewable(), nullptr);

  // Page matrix: turned by 90 degrees at 144 dpi the 400 × 300 page covers 600 × 800 pixels.
  tq_matrix matrix;
  view->GetPageMatrix(0, matrix, 90, 144, 1, 5, 7);
  const tq_point a = Testing::Mapped(matrix, 0, 0), b = Testing::Mapped(matrix, 400, 300);
  EXPECT_NEAR(std::min(a.x, b.x), 5, 1e-9);
  EXPECT_NEAR(std::max(a.x, b.x), 605, 1e-9);
  EXPECT_NEAR(std::min(a.y, b.y), 7, 1e-9);
  EXPECT_NEAR(std::max(a.y, b.y), 807, 1e-9);

  EXPECT_EQ(ErrorOf([&] { view->GetPageBox(1, w, h); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { view->GetPageMatrix(1, matrix, 0, 72, 1, 0, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { view->DrawPage(1, nullptr, tq_matrix(), 0, 0); }), ErrorOutOfRange);
  auto observer = MakeRef<CViewerStandIn>();
  ISmartPtr<IBaseDocument>::Adopt(view->AttachObserver(observer.Get()));
  EXPECT_EQ(ErrorOf([&] { view->AttachObserver(observer.Get()); }), ErrorInvalidParam);
}

// A decoration of one filled square of `rgb`, 100 points across at (x, y) of its own 400 × 200 page.
ISmartPtr<IDecoElement> Square(ISmartPtr<IDecoElement> element, double x, double y, uint8_t r, uint8_t g,
                               uint8_t b) {
  Content::IRichContentEx* content = element->GetContent();
  content->SetPageBox(400, 200, 0, 0);
  auto* vector = static_cast<Content::IRichVectorEx*>(
      content->GetRootCollection()->CreateObject(0, Content::RichObjectVector));
  Content::IPath* path = content->CreatePath();
  path->AddRect({x, y, 100, 100}, false, true);
  vector->SetPath(path);
  vector->SetFillBrush(content->CreateSolidBrush({ColorTagRGB8, {r, g, b}, 0}));
  return element;
}

// The sample sheet drawn at 72 dpi onto white; the colour at a point.
struct Drawn {
  ISmartPtr<Graphics::CD2DBitmapContext> context;
  TComPtr<IWICBitmapLock> lock;
  uint32_t size = 0, stride = 0;
  uint8_t* data = nullptr;

  explicit Drawn(Viewer::IViewableDocument* view, uint32_t width = 400, uint32_t height = 200) {
    context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96, 96, false);
    ColorRecord white{ColorTagRGB8, {255, 255, 255}, 0};
    context->BeginDraw();
    context->Clear(white, true, 1);
    context->EndDraw();
    tq_matrix matrix;
    view->GetPageMatrix(0, matrix, 0, 72, 1, 0, 0);
    view->DrawPage(0, context.Get(), matrix, 0, 0);
    context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
    lock->GetStride(&stride);
    lock->GetDataPointer(&size, &data);
  }
  // Blue, green, red bytes.
  std::string At(int x, int y) const {
    const uint8_t* p = data + size_t(y) * stride + size_t(x) * 4;
    return std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]);
  }
};

TEST(DecoViewable, DrawingLeavesTheEditedDecorationOut) {
  auto layout = MakeRef<CLayoutDocument>();
  auto booklet = MakeProvider<IBookletProvider>(layout.Get(), LayoutProviderBooklet);
  booklet->SetSheet({400, 200}, {}, 0, 0);
  ISmartPtr<IDecoElement> leftBack = Square(booklet->GetBack(false, true, false), 20, 20, 255, 0, 0);
  ISmartPtr<IDecoElement> rightOver = Square(booklet->GetOver(true, true, false), 20, 20, 0, 0, 255);
  {
    Drawn both(booklet->CreateDecoViewable(nullptr, 0).Get());
    EXPECT_EQ(both.At(70, 70), "255,0,0");
    // The right half's decorations sit at its box: 200 points to the right.
    EXPECT_EQ(both.At(270, 70), "0,0,255");
    EXPECT_EQ(both.At(150, 150), "255,255,255");
  }
  {
    Drawn edited(booklet->CreateDecoViewable(leftBack.Get(), 1).Get());
    EXPECT_EQ(edited.At(70, 70), "255,255,255");
    EXPECT_EQ(edited.At(270, 70), "0,0,255");
  }
  Drawn edited(booklet->CreateDecoViewable(rightOver.Get(), 2).Get());
  EXPECT_EQ(edited.At(70, 70), "255,0,0");
  EXPECT_EQ(edited.At(270, 70), "255,255,255");
}

TEST(DecoViewable, LayoutPageViewsDrawThePageWithoutTheEditedDecoration) {
  auto layout = MakeRef<CLayoutDocument>();
  IPageEx* page = layout->AddPage(400, 200);
  ISmartPtr<IDecoElement> back =
      Square(ISmartPtr<IDecoElement>::Adopt(layout->CreateDecoElement()), 20, 20, 255, 0, 0);
  ISmartPtr<IDecoElement> over =
      Square(ISmartPtr<IDecoElement>::Adopt(layout->CreateDecoElement()), 220, 20, 0, 0, 255);
  page->SetBack(back.Get());
  page->SetOver(over.Get());
  auto* shown = layout->GetPageAt(0);
  // The page's own operation makes the view.
  auto view = page->CreateDecoViewable(back.Get(), -1);
  tq_rect box;
  dynamic_cast<CDecoViewable*>(view.Get())->GetDecoContent(box);
  EXPECT_DOUBLE_EQ(box.width, 400) << "placeholder -1: the whole page";
  Drawn edited(view.Get());
  EXPECT_EQ(edited.At(70, 70), "255,255,255");
  EXPECT_EQ(edited.At(270, 70), "0,0,255");
  Drawn other(CreatePageDecoViewable(shown, over.Get(), -1, nullptr).Get());
  EXPECT_EQ(other.At(70, 70), "255,0,0");
  EXPECT_EQ(other.At(270, 70), "255,255,255");
  EXPECT_EQ(ErrorOf([&] { page->CreateDecoViewable(nullptr, -1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { page->CreateDecoViewable(back.Get(), 0); }), ErrorInvalidParam);
}

// Sample pages show the source pages through the cache of drawn pages, placed as the sheets
// place them: two black pages in the halves of a booklet sheet with a white gap at the fold.
TEST(DecoViewable, SamplesShowTheSourcePagesInTheirBoxes) {
  const std::string black = "0 0 0 rg 0 0 100 100 re f";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
      "<< /Length " + std::to_string(black.size()) + " >>\nstream\n" + black + "\nendstream"};
  auto layout = MakeRef<CLayoutDocument>();
  ISmartPtr<PDF::CDoc> source = Testing::OpenPdf(Testing::MakePdf(objects));
  layout->SetSource(source.Get());
  auto booklet = MakeProvider<IBookletProvider>(layout.Get(), LayoutProviderBooklet);
  booklet->SetSheet({400, 200}, {}, 20, 20);
  booklet->SetAlignment(3, 1, 1, 3, 3);
  Drawn sample(booklet->CreateDecoViewable(nullptr, 0).Get());
  EXPECT_EQ(sample.At(50, 50), "0,0,0");
  EXPECT_EQ(sample.At(150, 50), "255,255,255") << "fit 3 keeps the page at 100 points";
  EXPECT_EQ(sample.At(350, 150), "0,0,0") << "the right page at the bottom right of its box";
  EXPECT_EQ(sample.At(250, 50), "255,255,255");
  EXPECT_NE(sample.At(200, 100), "255,255,255") << "the fold's guide line";
}

// The poster's sample sheet is a middle tile: the page where the tile shows it, the glue zones
// in their grey to its right and below, and the cut line around a tile narrower than the sheet.
TEST(DecoViewable, PosterSampleIsAMiddleTileWithItsGlueZones) {
  const std::string grey = "0.5 g 0 0 595.3 841.9 re f";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.3 841.9] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(grey.size()) + " >>\nstream\n" + grey + "\nendstream"};
  auto layout = MakeRef<CLayoutDocument>();
  ISmartPtr<PDF::CDoc> source = Testing::OpenPdf(Testing::MakePdf(objects));
  layout->SetSource(source.Get());
  auto poster = MakeProvider<IPosterProvider>(layout.Get(), LayoutProviderPoster);
  poster->SetSheet({595.3, 841.9}, {20, 20, 20, 20});
  Drawn sample(poster->CreateDecoViewable(nullptr, 0).Get(), 596, 842);
  const double g = 56.69291338582677, W = 595.3 - 40 - g, H = 841.9 - 40 - g;
  EXPECT_EQ(sample.At(300, 300), "128,128,128");
  EXPECT_EQ(sample.At(static_cast<int>(20 + W + g / 2 + 5), 300), "230,230,230");
  EXPECT_EQ(sample.At(300, static_cast<int>(20 + H + g / 2 + 5)), "230,230,230");
  EXPECT_EQ(sample.At(10, 10), "255,255,255") << "the margin stays white";
  EXPECT_NE(sample.At(20, 300), "255,255,255") << "the cut line";
}

}  // namespace
}  // namespace TQ
