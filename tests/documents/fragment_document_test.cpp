// Fragment documents: the source pages a range text shows, in its order and following the
// source's page count; links taken into the fragment's numbering (or dropped when they lead to a
// page it does not show); the recently used pages and the compaction of the oldest; and range
// texts that would make the page list unbounded.

#include "engine/documents/fragment_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/viewer/hot_spot.h"
#include "tests/common/engine_error.h"
#include "tests/documents/paged_fixtures.h"

namespace TQ {
namespace {

using Testing::CSpySource;
using Testing::ErrorOf;
using Testing::ViewOf;

// What a viewer is to a provider: an object it holds.
class CViewerStandIn final : public CRefCounter<IRefObject> {};

ISmartPtr<IFragmentDocument> Fragment(IBaseDocument* source, const char16_t* range) {
  ISmartPtr<IFragmentDocument> fragment = CApp::Instance()->GetFactory()->CreateFragmentDocument();
  fragment->Open(source, range);
  return fragment;
}

// The source page of each fragment page, read from the widths of the pages it shows.
std::vector<uint32_t> ShownPages(Viewer::IViewableDocument* view) {
  std::vector<uint32_t> pages;
  for (uint32_t i = 0; i < view->GetPageCount(); ++i) {
    double width = 0, height = 0;
    view->GetPageBox(i, width, height);
    pages.push_back(static_cast<uint32_t>(width) - 100);
  }
  return pages;
}

TEST(FragmentDocument, PagesFollowTheRangeText) {
  ISmartPtr<PDF::CDoc> source = Testing::OpenPdf(Testing::WidthPdf(10));
  const struct {
    const char16_t* range;
    std::vector<uint32_t> pages;
  } cases[] = {
      {u"3-1, 5", {2, 1, 0, 4}}, {u"8-", {7, 8, 9}}, {u"-2", {0, 1}}, {u"12", {}},
      {u"0-2", {0, 1}},          {u"15-9", {9, 8}},  {u"1-2-3", {}},  {u" 1 , 3 ", {0, 2}},
      {u"2, 2", {1, 1}},         {u"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.range, c.range + std::char_traits<char16_t>::length(c.range)));
    ISmartPtr<IFragmentDocument> fragment = Fragment(source.Get(), c.range);
    EXPECT_EQ(ShownPages(ViewOf(fragment.Get()).Get()), c.pages);
  }

  ISmartPtr<IFragmentDocument> twice = Fragment(source.Get(), u"2, 2");
  EXPECT_EQ(twice->GetFragmentPage(1), 0u);
  EXPECT_EQ(twice->GetSourcePage(1), 1u);
  EXPECT_EQ(ErrorOf([&] { twice->GetFragmentPage(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { twice->GetSourcePage(2); }), ErrorOutOfRange);
  auto view = ViewOf(twice.Get());
  double width, height;
  EXPECT_EQ(ErrorOf([&] { view->GetPageBox(2, width, height); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { view->DrawPageDefault(0, nullptr, tq_matrix(), 0); }), ErrorInvalidUse);
  ISmartPtr<IBaseDocument> shown = ISmartPtr<IBaseDocument>::Adopt(view->GetDocument());
  EXPECT_EQ(shown.Get(), static_cast<IBaseDocument*>(twice.Get()));
}

TEST(FragmentDocument, OpenCloseAndTheSourcesPageCount) {
  ISmartPtr<CSpySource> source = MakeRef<CSpySource>();
  source->pages = 6;
  ISmartPtr<IFragmentDocument> fragment = CApp::Instance()->GetFactory()->CreateFragmentDocument();
  EXPECT_EQ(fragment->GetType(), 42);
  EXPECT_EQ(ErrorOf([&] { fragment->CreateViewable(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { fragment->Open(source.Get(), nullptr); }), ErrorInvalidParam);

  fragment->Open(source.Get(), u"5-");
  auto view = ViewOf(fragment.Get());
  EXPECT_EQ(view->GetPageCount(), 2u);
  // The list follows the source when it grows.
  source->pages = 9;
  EXPECT_EQ(view->GetPageCount(), 5u);
  EXPECT_EQ(fragment->GetSourcePage(4), 8u);

  // One viewer at a time.
  ISmartPtr<IRefObject> viewer = MakeRef<CViewerStandIn>();
  ISmartPtr<IBaseDocument> attached = ISmartPtr<IBaseDocument>::Adopt(view->AttachObserver(viewer.Get()));
  EXPECT_EQ(attached.Get(), static_cast<IBaseDocument*>(fragment.Get()));
  EXPECT_EQ(ErrorOf([&] { view->AttachObserver(viewer.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(view->AttachObserver(nullptr), nullptr);

  // Closed, the viewable made before sees no pages; a null source closes too.
  fragment->Close();
  EXPECT_EQ(view->GetPageCount(), 0u);
  EXPECT_EQ(view->GetResolution(), 72);
  EXPECT_FALSE(fragment->GetSource());
  fragment->Open(source.Get(), u"1");
  EXPECT_EQ(ViewOf(fragment.Get())->GetPageCount(), 1u);
  fragment->Open(nullptr, u"1");
  EXPECT_EQ(ErrorOf([&] { fragment->CreateViewable(); }), ErrorInvalidUse);
}

TEST(FragmentDocument, TheOldestUsedPageIsCompactedInTheSource) {
  ISmartPtr<CSpySource> source = MakeRef<CSpySource>();
  source->pages = 10;
  ISmartPtr<IFragmentDocument> fragment = Fragment(source.Get(), u"3-1, 7");
  fragment->SetCacheLimit(2);
  auto view = ViewOf(fragment.Get());
  double width, height;
  for (uint32_t page : {0u, 1u, 2u}) view->GetPageBox(page, width, height);
  // Fragment page 0 shows source page 2.
  EXPECT_EQ(source->compacted, std::vector<uint32_t>{2});
  // A page used again is the newest: page 2 goes before page 1.
  view->GetPageBox(1, width, height);
  view->GetPageBox(3, width, height);
  EXPECT_EQ(source->compacted, (std::vector<uint32_t>{2, 0}));
  // Labels are no use of a page; compacting is none either, and limit 0 forgets them all.
  WString label;
  view->GetPageLabel(label, 0);
  fragment->SetCacheLimit(0);
  view->GetPageBox(0, width, height);
  view->GetPageBox(2, width, height);
  view->GetPageBox(3, width, height);
  EXPECT_EQ(source->compacted, (std::vector<uint32_t>{2, 0}));
  fragment->SetCacheLimit(1);
  view->CompactPage(3);
  EXPECT_EQ(source->compacted, (std::vector<uint32_t>{2, 0, 6}));
}

TEST(FragmentDocument, RangeTextsThatWouldListTooManyPagesAreRefused) {
  ISmartPtr<CSpySource> source = MakeRef<CSpySource>();
  source->pages = 1000;
  // A million entries of a thousand pages each would be a billion list entries.
  std::u16string range;
  for (int i = 0; i < 1000000; ++i) range += u"1-1000,";
  range += u"1";
  ISmartPtr<IFragmentDocument> fragment = Fragment(source.Get(), range.c_str());
  auto view = ViewOf(fragment.Get());
  EXPECT_EQ(ErrorOf([&] { view->GetPageCount(); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fragment->GetSourcePage(0); }), ErrorInvalidParam);
  // A million single entries are fine.
  std::u16string singles;
  for (int i = 0; i < 1000000; ++i) singles += u"7;";
  singles += u"8";
  fragment->Open(source.Get(), singles.c_str());
  EXPECT_EQ(view->GetPageCount(), 1000001u);
  EXPECT_EQ(fragment->GetFragmentPage(7), 1000000u);
}

// Page 1 of the source links to page 9, to page 6 and to an address; page 9 links back to
// page 1.
class FragmentLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    m_source = Testing::OpenPdf(Testing::WidthPdf(
        10, {"[13 0 R 14 0 R 15 0 R]", "", "", "", "", "", "", "", "[16 0 R]"},
        {"<< /Type /Annot /Subtype /Link /Rect [10 600 50 650] /Dest [11 0 R /XYZ 5 300 0] >>",
         "<< /Type /Annot /Subtype /Link /Rect [10 500 50 550] /Dest [8 0 R /Fit] >>",
         "<< /Type /Annot /Subtype /Link /Rect [10 400 50 450] /A << /S /URI /URI (https://example.org/x) >> "
         ">>",
         "<< /Type /Annot /Subtype /Link /Rect [10 10 90 90] /Dest [3 0 R /Fit] >>"}));
    m_fragment = Fragment(m_source.Get(), u"1-3, 9");
    m_view = ViewOf(m_fragment.Get());
  }

  // The hot spot at a point of fragment page `page`'s user space.
  ISmartPtr<Viewer::IHotSpot> HitTest(uint32_t page, double x, double y) {
    tq_matrix matrix;
    m_view->GetPageMatrix(page, matrix, 0, 72, 1, 0, 0);
    tq_point point(x, y);
    matrix.TransformPoint(point);
    auto spot = ISmartPtr<IRefObject>::Adopt(m_view->HitTestLink(point.x, point.y, page, nullptr));
    return ISmartPtr<Viewer::IHotSpot>(dynamic_cast<Viewer::IHotSpot*>(spot.Get()));
  }

  ISmartPtr<PDF::CDoc> m_source;
  ISmartPtr<IFragmentDocument> m_fragment;
  ISmartPtr<Viewer::IViewableDocument> m_view;
};

TEST_F(FragmentLinks, LocalLinksLandOnTheFragmentsPagesOrNowhere) {
  const struct {
    uint32_t page;
    double x, y;
    int32_t target;  // fragment page; -2 for the address, -1 for no hot spot
  } cases[] = {
      {0, 30, 625, 3},                                     // source page 9 is the fragment's fourth page
      {0, 30, 525, -1},                                    // source page 6 is not shown
      {0, 30, 425, -2}, {3, 50, 50, 0}, {1, 30, 625, -1},  // nothing there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ISmartPtr<Viewer::IHotSpot> spot = HitTest(c.page, c.x, c.y);
    if (c.target == -1) {
      EXPECT_FALSE(spot);
      continue;
    }
    ASSERT_TRUE(spot);
    if (c.target == -2) {
      ASSERT_EQ(spot->GetLinkKind(), Viewer::HotSpotExtLink);
      EXPECT_EQ(std::u16string(static_cast<Viewer::IHotSpotExtLink*>(spot.Get())->GetURI()),
                u"https://example.org/x");
      continue;
    }
    ASSERT_EQ(spot->GetLinkKind(), Viewer::HotSpotLocalLink);
    auto* local = static_cast<Viewer::IHotSpotLocalLink*>(spot.Get());
    tq_point point;
    EXPECT_EQ(local->GetDestination(point), c.target);
    auto target = ISmartPtr<IBaseDocument>::Adopt(local->GetTarget());
    EXPECT_EQ(target.Get(), static_cast<IBaseDocument*>(m_fragment.Get()));
  }
}

}  // namespace
}  // namespace TQ
