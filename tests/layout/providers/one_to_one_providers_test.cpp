// Basic, office and transform providers over PDF sources of mixed sizes: one layout page per page
// of the set, the office stationery variants with cover and addition pages, and the transform
// placement of pages on fixed sheets (fits, alignments and the automatic turn of wide pages).

#include <gtest/gtest.h>

#include <cmath>

#include "engine/layout/providers/basic_providers.h"
#include "tests/common/engine_error.h"
#include "tests/layout/providers/provider_fixtures.h"

namespace TQ {
namespace {

using namespace Layout;
using Testing::ErrorOf;
using Testing::LayoutOver;
using Testing::MakeProvider;
using Testing::Mapped;

TEST(BasicProvider, CopiesEachPageOfTheSetAtItsOwnSize) {
  auto layout = LayoutOver({{300, 400}, {500, 200}, {250, 250, 90}});
  auto basic = MakeProvider<IBasicProvider>(layout.Get(), LayoutProviderBasic);
  ISmartPtr<IDecoElement> back = basic->GetBack(true, false), over = basic->GetOver(true, false);
  basic->SetPageSet(PageSetOnePage, nullptr, 1, false);
  EXPECT_EQ(basic->InsertPages(0), 1u);
  ASSERT_EQ(layout->GetPageCount(), 1u);
  EXPECT_DOUBLE_EQ(layout->GetPage(0)->GetWidth(), 500);
  EXPECT_DOUBLE_EQ(layout->GetPage(0)->GetHeight(), 200);
  EXPECT_EQ(layout->GetPage(0)->GetBack().Get(), back.Get());
  EXPECT_EQ(layout->GetPage(0)->GetOver().Get(), over.Get());

  // All pages at position 0, before the page already there; a rotated page is measured turned.
  basic->SetPageSet(PageSetAll, nullptr, 0, true);
  EXPECT_EQ(basic->InsertPages(0), 3u);
  ASSERT_EQ(layout->GetPageCount(), 4u);
  const double expected[][2] = {{250, 250}, {500, 200}, {300, 400}, {500, 200}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(layout->GetPage(i)->GetWidth(), expected[i][0]);
    EXPECT_DOUBLE_EQ(layout->GetPage(i)->GetHeight(), expected[i][1]);
    auto placed = Testing::PlaceholdersOf(layout.Get(), i);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_DOUBLE_EQ(placed[0].rect.width, expected[i][0]);
    EXPECT_TRUE(placed[0].matrix.IsIdentity());
  }
  EXPECT_EQ(Testing::ShownPages(layout.Get(), 0), "3");
  EXPECT_EQ(Testing::ShownPages(layout.Get(), 3), "2");
  // A position past the end appends.
  basic->SetPageSet(PageSetOnePage, nullptr, 0, false);
  EXPECT_EQ(basic->InsertPages(99), 1u);
  EXPECT_EQ(Testing::ShownPages(layout.Get(), 4), "1");
  // No page of the set, no page made.
  basic->SetPageSet(PageSetOnePage, nullptr, 3, false);
  EXPECT_EQ(basic->InsertPages(0), 0u);
  EXPECT_EQ(layout->GetPageCount(), 5u);
  // A range text naming the same pages over and over is refused before any page is made.
  std::u16string again;
  for (int i = 0; i < 4000; ++i) again += u"1-3,";
  again += u"1";
  basic->SetPageSet(PageSetRange, again.c_str(), 0, false);
  EXPECT_EQ(ErrorOf([&] { basic->InsertPages(0); }), ErrorInvalidParam);
  EXPECT_EQ(layout->GetPageCount(), 5u);
}

TEST(BasicProvider, WithoutASourceMakesNothing) {
  auto layout = MakeRef<CLayoutDocument>();
  auto basic = MakeProvider<IBasicProvider>(layout.Get(), LayoutProviderBasic);
  EXPECT_EQ(basic->InsertPages(0), 0u);
  EXPECT_EQ(layout->GetPageCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { layout->CreateProvider(51); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { layout->CreateProvider(4); }), ErrorNotImplemented);
}

TEST(OfficeProvider, VariantsCoverAndAdditionPages) {
  const struct Case {
    std::vector<Testing::PageSize> pages;
    std::vector<int32_t> variants;
  } cases[] = {
      {Testing::Repeat(4, Testing::kA4), {2, 3, 0, 3}},
      {{Testing::kA4, {841.9, 595.3}, Testing::kA4, Testing::kA4}, {2, 1, 0, 3}},
  };
  const int32_t kVariantCodes[] = {OfficeNormal, OfficeLandscape, OfficeFirstPage, OfficeSecondPage};
  for (const Case& c : cases) {
    auto layout = LayoutOver(c.pages);
    auto office = MakeProvider<IOfficeProvider>(layout.Get(), LayoutProviderOffice);
    office->SetLandscapeVariant(true);
    office->SetFirstPageVariant(true);
    office->SetSecondPageVariant(true);
    ISmartPtr<IDecoElement> backs[4], contents[4], overs[4];
    for (int v = 0; v < 4; ++v) {
      backs[v] = office->GetPageBack(kVariantCodes[v], true, false);
      contents[v] = office->GetContentOver(kVariantCodes[v], true, false);
      overs[v] = office->GetPageOver(kVariantCodes[v], true, false);
    }
    EXPECT_EQ(office->InsertPages(0), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "page " << i);
      IPageEx* page = layout->GetPage(i);
      const int32_t v = c.variants[i];
      EXPECT_EQ(page->GetBack().Get(), backs[v].Get());
      EXPECT_EQ(page->GetOver().Get(), overs[v].Get());
      EXPECT_EQ(page->GetPlaceholder(0)->GetOver().Get(), contents[v].Get());
    }
  }

  auto layout = LayoutOver(Testing::Repeat(2, Testing::kA5));
  auto office = MakeProvider<IOfficeProvider>(layout.Get(), LayoutProviderOffice);
  EXPECT_EQ(ErrorOf([&] { office->GetPageBack(3, true, false); }), ErrorInvalidParam);
  // A cover side below 10 stores no cover and drops its decoration.
  office->CoverSize(true, {300, 300});
  EXPECT_TRUE(office->GetCover(true, false));
  const tq_size refused = office->CoverSize(true, {10, 5});
  EXPECT_EQ(refused.width, 0);
  EXPECT_FALSE(office->GetCover(false, false));
  EXPECT_FALSE(office->GetCover(true, false)) << "no cover, no cover decoration";
  office->CoverSize(true, {200, 300});
  office->AdditionSize(true, {400, 100});
  ISmartPtr<IDecoElement> cover = office->GetCover(true, false), addition = office->GetAddition(true, false);
  EXPECT_EQ(office->InsertPages(0), 4u);
  EXPECT_DOUBLE_EQ(layout->GetPage(0)->GetWidth(), 200);
  EXPECT_EQ(layout->GetPage(0)->GetBack().Get(), cover.Get());
  EXPECT_EQ(layout->GetPage(0)->GetPlaceholderCount(), 0u);
  EXPECT_EQ(Testing::ShownPages(layout.Get(), 1), "1");
  EXPECT_EQ(Testing::ShownPages(layout.Get(), 2), "2");
  EXPECT_DOUBLE_EQ(layout->GetPage(3)->GetHeight(), 100);
  EXPECT_EQ(layout->GetPage(3)->GetBack().Get(), addition.Get());
}

// The transform placement as the corners of the shown page land on the sheet: a 200 × 100 page on
// a 400 × 600 sheet with margins 10, 20, 30, 40 (content box 360 × 540 at (10, 20)), relative to
// the content box's origin.
TEST(TransformProvider, FitsAlignmentsAndRotation) {
  const struct Case {
    int32_t fit, hAlign, vAlign, rotation;
    double scale;
    tq_point topLeft, bottomRight;  // where the page's (0, 0) and (200, 100) land
  } cases[] = {
      {1, 1, 1, 0, 0.5, {0, 0}, {100, 50}},
      {2, 1, 1, 0, 1, {0, 0}, {360, 180}},
      {2, 2, 2, 0, 1, {0, 180}, {360, 360}},
      {2, 3, 3, 0, 1, {0, 360}, {360, 540}},
      {3, 3, 1, 0, 1, {160, 0}, {360, 100}},
      {4, 1, 3, 0, 1, {0, 360}, {360, 540}},
      {5, 2, 1, 0, 1, {80, 0}, {280, 100}},
      {6, 1, 1, 0, 1, {0, 0}, {1080, 540}},
      {7, 1, 1, 0, 1, {0, 0}, {200, 100}},
      {8, 1, 1, 0, 1, {0, 0}, {360, 540}},
      // Fits and alignments outside their tables place as fit 2 at the top-left.
      {0, 9, -1, 0, 1, {0, 0}, {360, 180}},
      // Turned 90 degrees the page is 100 × 200: fit 2 makes it 270 × 540.
      {2, 1, 1, 1, 1, {270, 0}, {0, 540}},
      {2, 1, 1, 3, 1, {0, 540}, {270, 0}},
      {2, 1, 1, 2, 1, {360, 180}, {0, 0}},
      // Automatic: a wide page on a tall box is turned by 270 degrees.
      {2, 1, 1, 4, 1, {0, 540}, {270, 0}},
  };
  auto layout = LayoutOver({{200, 100}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fit " << c.fit << " align " << c.hAlign << "," << c.vAlign
                                    << " rotation " << c.rotation);
    auto transform = MakeProvider<ITransformProvider>(layout.Get(), LayoutProviderTransform);
    transform->SetSheet({400, 600}, {10, 20, 30, 40});
    transform->SetTransform(c.fit, c.hAlign, c.vAlign, c.scale, c.rotation);
    const uint32_t at = layout->GetPageCount();
    ASSERT_EQ(transform->InsertPages(at), 1u);
    auto placed = Testing::PlaceholdersOf(layout.Get(), at);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_DOUBLE_EQ(placed[0].rect.x, 10);
    EXPECT_DOUBLE_EQ(placed[0].rect.y, 20);
    EXPECT_DOUBLE_EQ(placed[0].rect.width, 360);
    EXPECT_DOUBLE_EQ(placed[0].rect.height, 540);
    const tq_point a = Mapped(placed[0].matrix, 0, 0), b = Mapped(placed[0].matrix, 200, 100);
    EXPECT_NEAR(a.x, c.topLeft.x, 1e-9);
    EXPECT_NEAR(a.y, c.topLeft.y, 1e-9);
    EXPECT_NEAR(b.x, c.bottomRight.x, 1e-9);
    EXPECT_NEAR(b.y, c.bottomRight.y, 1e-9);
  }
  // A tall page is not turned by the automatic rotation.
  auto tall = LayoutOver({{100, 200}});
  auto transform = MakeProvider<ITransformProvider>(tall.Get(), LayoutProviderTransform);
  transform->SetTransform(2, 1, 1, 1, 4);
  ASSERT_EQ(transform->InsertPages(0), 1u);
  EXPECT_DOUBLE_EQ(Testing::PlaceholdersOf(tall.Get(), 0)[0].matrix.b, 0);
}

TEST(TransformProvider, SettersKeepTheirLimits) {
  auto layout = LayoutOver({Testing::kA4});
  auto transform = MakeProvider<ITransformProvider>(layout.Get(), LayoutProviderTransform);
  transform->SetTransform(1, 2, 2, 0.001, 0);
  EXPECT_DOUBLE_EQ(transform->GetScale(), 0.01);
  transform->SetTransform(2, 2, 2, 5.0, 0);
  EXPECT_DOUBLE_EQ(transform->GetScale(), 1.0);
  const struct {
    tq_size size;
    CMargins margins;
  } refused[] = {{{10, 500}, {}},
                 {{500, 500}, {250, 0, 245, 0}},
                 {{500, 500}, {0, 480, 0, 15}},
                 {{NAN, 500}, {}},
                 {{1e12, 500}, {}},
                 {{-5, 500}, {}}};
  for (const auto& r : refused) {
    EXPECT_EQ(ErrorOf([&] { transform->SetSheet(r.size, r.margins); }), ErrorInvalidParam);
    EXPECT_DOUBLE_EQ(transform->GetSheetSize().width, 595.3);
  }
}

// A source measured in 144ths of an inch, as image documents measure in their own units: page i
// is (400 + 100 i) by 200 units, half as many points.
class CFineSource final : public CRefCounter<CBaseEventDocument<IBaseDocument>> {
 public:
  Viewer::IViewableDocument* CreateViewable() override { return new CView(this); }
  CSearchProvider* CreateSearchProvider() override { ThrowEngineError(ErrorNotImplemented); }
  CPrintProvider* CreatePrintProvider() override { ThrowEngineError(ErrorNotImplemented); }
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override {}

 private:
  class CView final : public Viewer::CBaseDocumentProvider {
   public:
    explicit CView(CFineSource* source) : m_source(source) {}
    double GetResolution() override { return 144; }
    uint32_t GetPageCount() override { return 2; }
    void GetPageBox(uint32_t index, double& width, double& height) override {
      if (index >= 2) ThrowEngineError(ErrorOutOfRange);
      width = 400 + 100 * index;
      height = 200;
    }
    bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override {
      return false;
    }
    IBaseDocument* GetDocument() override {
      m_source->AddRef();
      return m_source.Get();
    }
    IBaseDocument* AttachObserver(IRefObject*) override { return nullptr; }
    void GetPageLabel(WString& label, uint32_t) override { label.clear(); }
    void GetPageMatrix(uint32_t, tq_matrix&, int32_t, double, double, double, double) override {}
    bool DrawPage(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t, uint32_t) override {
      return false;
    }
    void GetPageText(WString& text, uint32_t, uint32_t) override { text.clear(); }
    IRefObject* GetTextRegions(uint32_t, uint32_t) override { return nullptr; }
    bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
    IRefObject* HitTestLink(double, double, uint32_t, IRefObject*) override { return nullptr; }
    PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx*, uint32_t) override { return nullptr; }
    IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
    bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
      return false;
    }
    bool CompactPage(uint32_t) override { return false; }
    IRefObject* GetExtension() override { return nullptr; }

   private:
    ~CView() override = default;
    ISmartPtr<CFineSource> m_source;
  };

  ~CFineSource() override = default;
};

// Pages in units other than points: sizes are converted once, and the placements map source
// units onto the points their boxes give.
TEST(TransformProvider, SourceUnitsBecomePoints) {
  auto layout = MakeRef<CLayoutDocument>();
  auto source = MakeRef<CFineSource>();
  layout->SetSource(source.Get());
  auto basic = MakeProvider<IBasicProvider>(layout.Get(), LayoutProviderBasic);
  ASSERT_EQ(basic->InsertPages(0), 2u);
  EXPECT_DOUBLE_EQ(layout->GetPage(1)->GetWidth(), 250);
  EXPECT_DOUBLE_EQ(layout->GetPage(1)->GetHeight(), 100);
  const tq_point corner = Mapped(Testing::PlaceholdersOf(layout.Get(), 1)[0].matrix, 500, 200);
  EXPECT_DOUBLE_EQ(corner.x, 250);
  EXPECT_DOUBLE_EQ(corner.y, 100);

  // 250 × 100 points turned onto a 200 × 600 sheet: fit 2 makes the turned page 200 × 500.
  auto transform = MakeProvider<ITransformProvider>(layout.Get(), LayoutProviderTransform);
  transform->SetSheet({200, 600}, {});
  transform->SetTransform(2, 1, 1, 1, 4);
  transform->SetPageSet(PageSetOnePage, nullptr, 1, false);
  ASSERT_EQ(transform->InsertPages(0), 1u);
  const tq_matrix m = Testing::PlaceholdersOf(layout.Get(), 0)[0].matrix;
  const tq_point a = Mapped(m, 0, 0), b = Mapped(m, 500, 200);
  EXPECT_NEAR(a.x, 0, 1e-9);
  EXPECT_NEAR(a.y, 500, 1e-9);
  EXPECT_NEAR(b.x, 200, 1e-9);
  EXPECT_NEAR(b.y, 0, 1e-9);
}

}  // namespace
}  // namespace TQ
