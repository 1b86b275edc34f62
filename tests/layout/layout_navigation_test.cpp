// Navigation taken over from the PDF document the placeholders show: named destinations (as
// pdfinfo lists them) become bookmarks, link annotations links and the outline items, all carried
// through the placeholders' matrices; and the edge cases of the import, as a table.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/search/search_provider.h"
#include "engine/layout/navigation.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/layout/layout_fixtures.h"

namespace TQ {
namespace {

using namespace Testing;

constexpr double kA4Height = 841.89;

// A point of nav.pdf's page space on the layout page, through a placeholder at `rc` with the
// scale and offset of `mx` (no rotation), as the placeholder maps it.
tq_point Through(double x, double y, const tq_rect& rc, double scale, double dx, double dy) {
  return {x * scale + dx + rc.x, (kA4Height - y) * scale + dy + rc.y};
}

struct Dest {
  int page;  // 1-based, as pdfinfo prints it
  double left, top;
};

std::map<std::string, Dest> PdfinfoDests(const std::string& path) {
  std::map<std::string, Dest> dests;
  const ProgramResult result = RunProgram({"pdfinfo", "-dests", path}, false);
  const std::regex line(R"(^\s*(\d+)\s+\[\s*(XYZ|FitR)\s+([-\d.]+)\s+([-\d.]+).*"([^"]+)\"\s*$)");
  std::istringstream in(result.output);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    const double a = std::stod(m[3]), b = std::stod(m[4]);
    // XYZ gives left and top; FitR gives left, bottom, right and top: its top is the fourth.
    double top = b;
    if (m[2] == "FitR") {
      std::istringstream rest(text.substr(text.find("FitR") + 4));
      double l, bottom, r, t;
      rest >> l >> bottom >> r >> t;
      top = t;
    }
    dests[m[5]] = {std::stoi(m[1]), a, top};
  }
  return dests;
}

TEST(LayoutNavigation, ImportMatchesPdfinfoAndThePlaceholderMatrices) {
  const std::string path = LayoutSources().File("nav.pdf");
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(path);
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  const tq_rect rc0{20, 30, 300, 430}, rc1{400, 10, 300, 430};
  // Layout page 0 shows source pages 1 and 2 (indices 0, 1) at half size; page 1 shows page 3
  // (index 2) and page 2 again, which maps to layout page 0.
  AddPages(layout.Get(), {{800, 500, {{0, rc0, {0.5, 0, 0, 0.5, 0, 0}}, {1, rc1, {0.5, 0, 0, 0.5, 0, 0}}}},
                          {800, 500, {{2, rc0, {0.5, 0, 0, 0.5, 0, 0}}, {1, rc1, {0.5, 0, 0, 0.5, 0, 0}}}}});
  layout->ResetNavigation(Layout::kNavigationWithOutline);

  const std::map<std::string, Dest> dests = PdfinfoDests(path);
  ASSERT_EQ(dests.size(), 2u);
  const int showing[] = {0, 0, 1};  // layout page of source pages 1, 2, 3
  const tq_rect rects[] = {rc0, rc1, rc0};
  auto& bookmarks = layout->GetBookmarks();
  ASSERT_EQ(bookmarks.size(), 2u);
  for (const auto& [name, dest] : dests) {
    SCOPED_TRACE(name);
    auto found = bookmarks.find(WString(name.begin(), name.end()));
    ASSERT_NE(found, bookmarks.end());
    EXPECT_EQ(found->second->GetPage(), showing[dest.page - 1]);
    const tq_point expected = Through(dest.left, dest.top, rects[dest.page - 1], 0.5, 0, 0);
    EXPECT_NEAR(found->second->GetRect().x, expected.x, 0.01);
    EXPECT_NEAR(found->second->GetRect().y, expected.y, 0.01);
  }

  // The three links of source page 1, in annotation order: explicit GoTo page 3, GoTo "d2", URI.
  auto& links = layout->GetPageAt(0)->GetLinks();
  ASSERT_EQ(links.size(), 3u);
  const double annotRects[3][4] = {{72, 700, 200, 720}, {72, 650, 200, 670}, {72, 600, 200, 620}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("link " + std::to_string(i));
    const tq_point a = Through(annotRects[i][0], annotRects[i][3], rc0, 0.5, 0, 0);
    const tq_point b = Through(annotRects[i][2], annotRects[i][1], rc0, 0.5, 0, 0);
    EXPECT_NEAR(links[i]->GetRect().x, a.x, 0.01);
    EXPECT_NEAR(links[i]->GetRect().y, a.y, 0.01);
    EXPECT_NEAR(links[i]->GetRect().width, b.x - a.x, 0.01);
    EXPECT_NEAR(links[i]->GetRect().height, b.y - a.y, 0.01);
  }
  tq_point target;
  EXPECT_EQ(links[0]->GetTarget(target), 1);
  const tq_point explicitTarget = Through(72, 720, rc0, 0.5, 0, 0);
  EXPECT_NEAR(target.x, explicitTarget.x, 0.01);
  EXPECT_NEAR(target.y, explicitTarget.y, 0.01);
  EXPECT_EQ(links[1]->GetKind(), Layout::LinkKindLocal);
  EXPECT_EQ(links[1]->GetTarget(target), 0);
  EXPECT_EQ(links[2]->GetKind(), Layout::LinkKindExternal);
  EXPECT_EQ(links[2]->GetURI(), u"http://example.com/x");
  // Page 2 of the source has no links; its second showing adds none.
  EXPECT_TRUE(layout->GetPageAt(1)->GetLinks().empty());

  // One > (untitled) > Deep becomes One > Deep; Two leads outside.
  ISmartPtr<Layout::COutlineItem> one = layout->GetOutline()->GetFirstChild();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->GetTitle(), u"One");
  EXPECT_EQ(one->GetTargetPage(), 0);
  ISmartPtr<Layout::COutlineItem> deep = one->GetFirstChild();
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->GetTitle(), u"Deep");
  EXPECT_EQ(deep->GetTargetPage(), 0);
  ISmartPtr<Layout::COutlineItem> two = layout->GetOutline()->GetNextChild(one.Get());
  ASSERT_TRUE(two);
  EXPECT_EQ(two->GetURI(), u"http://example.com/two");
  EXPECT_EQ(ErrorOf([&] { two->GetTargetPage(); }), ErrorInvalidUse);
}

TEST(LayoutNavigation, ImportFlagsAndUnmappedPages) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("nav.pdf"));
  struct Case {
    const char* name;
    std::vector<PageSpec> pages;
    uint32_t flags;
    size_t bookmarks, links;
    bool outline;
  };
  const tq_rect full{0, 0, 595.28, 841.89};
  const double id[6] = {1, 0, 0, 1, 0, 0};
  auto ph = [&](int pg) { return PlaceholderSpec{pg, full, {id[0], id[1], id[2], id[3], id[4], id[5]}}; };
  const std::vector<Case> cases = {
      {"no import", {{595.28, 841.89, {ph(0), ph(1), ph(2)}}}, Layout::kNavigationNoImport, 0, 0, false},
      {"without the outline", {{595.28, 841.89, {ph(0), ph(1), ph(2)}}}, 0, 2, 3, false},
      // Page 3 is not shown: the explicit link to it and d3 are left out.
      {"target page not shown", {{595.28, 841.89, {ph(0), ph(1)}}}, 0, 1, 2, false},
      // Page 2 is not shown: "d2" is no bookmark, so the named link is left out as well.
      {"named destination not shown", {{595.28, 841.89, {ph(0), ph(2)}}}, 0, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = NewLayout();
    layout->SetSource(pdf.Get());
    AddPages(layout.Get(), c.pages);
    layout->AddBookmark(u"stale", {0, 0, 1, 1}, 0);
    layout->ResetNavigation(c.flags);
    EXPECT_EQ(layout->GetBookmarks().size(), c.bookmarks);
    EXPECT_EQ(layout->GetPageAt(0)->GetLinks().size(), c.links);
    EXPECT_EQ(layout->GetOutline()->GetFirstChild() != nullptr, c.outline);
  }
}

TEST(LayoutNavigation, LoopingOutlineEnds) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("loop.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), {{595.28, 841.89, {{0, {0, 0, 595.28, 841.89}, {1, 0, 0, 1, 0, 0}}}}});
  EXPECT_LT(CpuSeconds([&] { ErrorOf([&] { layout->ResetNavigation(Layout::kNavigationWithOutline); }); }),
            CpuLimit(2.0));
  // Each item once, whatever the chain does afterwards.
  size_t items = 0;
  std::vector<Layout::COutlineItem*> stack{layout->GetOutline().Get()};
  while (!stack.empty() && items < 1000) {
    Layout::COutlineItem* item = stack.back();
    stack.pop_back();
    for (Layout::COutlineItem* c = item->GetFirstChild().Get(); c; c = c->GetNextSibling()) {
      ++items;
      stack.push_back(c);
    }
  }
  EXPECT_LE(items, 2u);
}

TEST(LayoutNavigation, SearchFindsAWordOnEveryPageShowingIt) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("nav.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  auto ph = [&](int pg, double x) {
    return PlaceholderSpec{pg, {x, 0, 297.64, 420.95}, {0.5, 0, 0, 0.5, 0, 0}};
  };
  AddPages(layout.Get(), {{595.28, 420.95, {ph(1, 0), ph(3, 297.64)}},
                          {595.28, 420.95, {ph(0, 0)}},
                          {595.28, 420.95, {ph(2, 0), ph(1, 297.64)}}});
  auto search = ISmartPtr<CSearchProvider>::Adopt(layout->CreateSearchProvider());
  ASSERT_TRUE(search);
  search->Start(u"Word2", 0, 0);
  std::vector<uint32_t> pages;
  while (search->FindNext(nullptr) && pages.size() < 10) pages.push_back(search->GetPage());
  EXPECT_EQ(pages, (std::vector<uint32_t>{0, 2}));
}

TEST(LayoutNavigation, BookmarksReplacedKeepEarlierNamedLinks) {
  auto layout = NewLayout();
  layout->AddPage(100, 100);
  layout->AddBookmark(u"b", {1, 2, 0, 0}, 0);
  layout->AddNamedLink({0, 0, 10, 10}, 0, u"b");
  layout->AddNamedLink({0, 0, 10, 10}, 0, u"missing");
  layout->AddBookmark(u"b", {5, 6, 0, 0}, 0);
  ASSERT_EQ(layout->GetPageAt(0)->GetLinks().size(), 1u);
  tq_point point;
  layout->GetPageAt(0)->GetLinks()[0]->GetTarget(point);
  EXPECT_EQ(point.x, 1);
  EXPECT_EQ(layout->FindBookmark(u"b")->GetRect().x, 5);
  EXPECT_EQ(ErrorOf([&] { layout->AddExtLink({0, 0, 1, 1}, 1, u"x"); }), ErrorOutOfRange);
}

}  // namespace
}  // namespace TQ
