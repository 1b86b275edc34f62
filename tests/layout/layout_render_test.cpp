// Layout pages drawn through the layout viewable against the pages the fixture script composes
// from the same placeholders with form XObjects, drawn by pdftoppm and mutool; and the order,
// steps, layers and decorations of the layout renderer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/layout_renderer.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/viewable_document.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "tests/common/engine_error.h"
#include "tests/layout/layout_fixtures.h"

namespace TQ {
namespace {

using namespace Testing;

// Pages that tell a misplaced, unclipped, unrotated or wrongly scaled placeholder from a right
// one: every source page has its square at the top-left corner as it is shown.
std::vector<PageSpec> PeerPages() {
  return {
      // One A4 page as it is.
      {595.3, 841.9, {{0, {0, 0, 595.3, 841.9}, {1, 0, 0, 1, 0, 0}}}},
      // Two-up on a landscape sheet: an A5 page and a /Rotate 90 page scaled down.
      {841.9,
       595.3,
       {{1, {0, 0, 420.95, 595.3}, {1, 0, 0, 1, 0, 0}},
        {3, {420.95, 0, 420.95, 595.3}, {0.5, 0, 0, 0.5, 0, 0}}}},
      // A landscape page turned a quarter onto a portrait page.
      {595.3, 841.9, {{2, {0, 0, 595.3, 841.9}, {0, 1, -1, 0, 595.28, 0}}}},
      // A page with a moved media box scaled unevenly and clipped, under an overlapping A5 page.
      {595.3,
       841.9,
       {{4, {10, 10, 400, 700}, {0.5, 0, 0, 0.8, 20, 30}},
        {5, {200, 300, 300, 300}, {1, 0, 0, 1, -40, -60}}}},
  };
}

TEST(LayoutRender, PagesAgreeWithPdftoppmAndMutool) {
  const CTempFolder& sources = LayoutSources();
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(sources.File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), PeerPages());

  CTempFolder work("layout-render");
  const std::string expected = ComposeExpected(layout.Get(), sources.File("pages.pdf"), work);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "96", expected, work.File("poppler")}).status, 0);
  ASSERT_EQ(
      RunProgram({"mutool", "draw", "-q", "-r", "96", "-o", work.File("mupdf-%d.ppm"), expected}).status, 0);

  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) {
    SCOPED_TRACE("layout page " + std::to_string(i));
    const Rgb ours = RenderLayoutPage(layout.Get(), i);
    ASSERT_FALSE(ours.rgb.empty());
    const Rgb poppler = ReadPpm(work.File("poppler-" + std::to_string(i + 1) + ".ppm"));
    const Rgb mupdf = ReadPpm(work.File("mupdf-" + std::to_string(i + 1) + ".ppm"));
    ASSERT_FALSE(poppler.rgb.empty());
    ASSERT_FALSE(mupdf.rgb.empty());
    EXPECT_GE(PsnrToPeers(ours, {&poppler, &mupdf}), 40.0);
    EXPECT_LE(LargestDifferingCluster(ours, {&poppler, &mupdf}), 8u);
  }
}

// A decoration of one filled rectangle, so that a drawing shows whether it ran.
ISmartPtr<Layout::IDecoElementEx> Decoration(Layout::CLayoutDocument* layout) {
  return ISmartPtr<Layout::IDecoElementEx>::Adopt(layout->CreateDecoElement());
}

TEST(LayoutRender, StepsFollowTheProgressiveLimit) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), {{300,
                           300,
                           {{0, {0, 0, 100, 100}, {0.1, 0, 0, 0.1, 0, 0}},
                            {1, {100, 0, 100, 100}, {0.1, 0, 0, 0.1, 0, 0}},
                            {2, {200, 0, 100, 100}, {0.1, 0, 0, 0.1, 0, 0}}}},
                          {300, 300, {}}});
  struct Case {
    uint32_t page;
    int32_t quality;
    int steps;
  };
  for (const Case& c : {Case{0, 1, 3}, Case{0, 0, 1}, Case{1, 1, 1}}) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " quality " + std::to_string(c.quality));
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(300, 300, 96.0, 96.0, false);
    context->SetQualityLevel(c.quality);
    int steps = 1;
    for (bool more = layout->GetPage(c.page)->Draw(context.Get(), nullptr, 0, 0); more;
         more = context->RenderStep(false))
      ++steps;
    EXPECT_EQ(steps, c.steps);
  }
}

// Whoever drives the context keeps a value in it; the pages a layout shows are drawn without it,
// and it is back once the layout is done.
TEST(LayoutRender, CallerValueIsHiddenWhileTheLayoutDraws) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(
      layout.Get(),
      {{300,
        300,
        {{0, {0, 0, 100, 100}, {0.1, 0, 0, 0.1, 0, 0}}, {1, {100, 0, 100, 100}, {0.1, 0, 0, 0.1, 0, 0}}}}});
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(300, 300, 96.0, 96.0, false);
  context->SetQualityLevel(1);
  ASSERT_TRUE(context->BeginDraw());
  context->SetCallerValue(42);
  ASSERT_TRUE(layout->GetPage(0)->Draw(context.Get(), nullptr, 0, 0));
  EXPECT_EQ(context->GetCallerValue(), 0u);
  while (context->RenderStep(false)) {
  }
  EXPECT_EQ(context->GetCallerValue(), 42u);
  context->EndDraw();
}

TEST(LayoutRender, PreparingAPageReadsTheShownPagesAhead) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  ISmartPtr<PDF::CDoc> other = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), {{300, 300, {{2, {0, 0, 100, 100}, {0.1, 0, 0, 0.1, 0, 0}}}}, {300, 300, {}}});
  layout->GetPageAt(0)->AddPlaceholderRef(other.Get(), 4);
  auto parsed = [](PDF::CDoc* doc, uint32_t index) {
    ISmartPtr<PDF::IPageEx> page = doc->GetPages()->GetPage(index);
    return dynamic_cast<PDF::CPage*>(page.Get())->HoldsParsedContent();
  };
  ASSERT_FALSE(parsed(pdf.Get(), 2));
  auto view = ISmartPtr<Viewer::IViewableDocument>::Adopt(layout->CreateViewable());
  view->PreparePage(1);
  view->PreparePage(7);
  EXPECT_FALSE(parsed(pdf.Get(), 2));
  view->PreparePage(0);
  EXPECT_TRUE(parsed(pdf.Get(), 2));
  // A reference placeholder's page is one of its own document.
  EXPECT_TRUE(parsed(other.Get(), 4));
  EXPECT_FALSE(parsed(pdf.Get(), 4));
  EXPECT_FALSE(parsed(pdf.Get(), 0));
}

// The grey of a layout page's pixel at a point (in points at 96 dpi).
uint8_t GreyAt(const Rgb& image, double x, double y) {
  const uint32_t px = static_cast<uint32_t>(x * 96 / 72), py = static_cast<uint32_t>(y * 96 / 72);
  return image.rgb[(size_t{py} * image.width + px) * 3];
}

TEST(LayoutRender, LayersHidePlaceholdersAndFollowBoundGroups) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  // Page 1 of the source is grey 40 and page 2 grey 60: both placeholders show their grey.
  AddPages(
      layout.Get(),
      {{200,
        100,
        {{1, {0, 0, 100, 100}, {1, 0, 0, 1, -50, -200}}, {2, {100, 0, 100, 100}, {1, 0, 0, 1, -50, -200}}}}});
  Layout::ILayer* root = layout->GetLayers(0);
  Layout::ILayer* hidden = root->AddChild(u"hidden");
  Layout::ILayer* inner = hidden->AddChild(u"inner");
  layout->GetPage(0)->GetPlaceholder(1)->SetLayer(inner);

  EXPECT_EQ(GreyAt(RenderLayoutPage(layout.Get(), 0), 150, 50), 60);
  hidden->SetOn(false);
  EXPECT_FALSE(inner->IsVisible());
  EXPECT_TRUE(inner->IsOn());
  Rgb off = RenderLayoutPage(layout.Get(), 0);
  EXPECT_EQ(GreyAt(off, 50, 50), 40);
  EXPECT_EQ(GreyAt(off, 150, 50), 255);
  // Removing the layer clears the reference: the placeholder draws again.
  root->RemoveChild(hidden);
  EXPECT_EQ(layout->GetPage(0)->GetPlaceholder(1)->GetLayer(), nullptr);
  EXPECT_EQ(GreyAt(RenderLayoutPage(layout.Get(), 0), 150, 50), 60);
}

TEST(LayoutRender, ViewableAnswersForTheLayout) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  EXPECT_EQ(ErrorOf([&] { ISmartPtr<Viewer::IViewableDocument>::Adopt(layout->CreateViewable()); }),
            ErrorInvalidUse);
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), {{200, 100, {}}, {300, 400, {}}});
  auto view = ISmartPtr<Viewer::IViewableDocument>::Adopt(layout->CreateViewable());
  ASSERT_TRUE(dynamic_cast<Viewer::IDocumentProvider*>(view.Get()));
  EXPECT_EQ(view->GetResolution(), 72);
  EXPECT_EQ(view->GetPageCount(), 2u);
  double w = 0, h = 0;
  view->GetPageBox(1, w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 400);
  WString label;
  view->GetPageLabel(label, 1);
  EXPECT_EQ(label, u"1");
  EXPECT_EQ(ErrorOf([&] { view->GetPageLabel(label, 2); }), ErrorOutOfRange);
  // A quarter turn at 144 dpi and zoom 0.5 puts the 200 x 100 page onto (0, 0) - (100, 200).
  tq_matrix m;
  layout->GetPage(0)->GetPageMatrix(m, 90, 144, 0.5, 0, 0);
  tq_rect box{0, 0, 200, 100};
  m.TransformRect(box);
  EXPECT_NEAR(box.x, 0, 1e-9);
  EXPECT_NEAR(box.y, 0, 1e-9);
  EXPECT_NEAR(box.width, 100, 1e-9);
  EXPECT_NEAR(box.height, 200, 1e-9);
}

}  // namespace
}  // namespace TQ
