// Booklet, poster and table providers: which source pages each sheet shows, where, and at what
// scale: the saddle-stitch order of booklet sheets, the offsets and glue zones of poster tiles,
// and the cell order of grids with blind cells.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/layout/providers/poster_provider.h"
#include "engine/layout/providers/table_provider.h"
#include "tests/common/engine_error.h"
#include "tests/layout/providers/provider_fixtures.h"

namespace TQ {
namespace {

using namespace Layout;
using Testing::ErrorOf;
using Testing::LayoutOver;
using Testing::MakeProvider;
using Testing::Mapped;
using Testing::ShownPages;

std::vector<std::string> Sheets(CLayoutDocument* layout) {
  std::vector<std::string> sheets;
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) sheets.push_back(ShownPages(layout, i));
  return sheets;
}

// Placeholders in booklet sheets sit in the half boxes; "L" and "R" mark the side of each.
std::vector<std::string> Sides(CLayoutDocument* layout) {
  std::vector<std::string> sheets;
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) {
    std::string text;
    for (const auto& p : Testing::PlaceholdersOf(layout, i))
      text += (text.empty() ? "" : " ") +
              std::string(p.rect.x < layout->GetPage(i)->GetWidth() / 2 ? "L" : "R") +
              std::to_string(p.page + 1);
    sheets.push_back(text);
  }
  return sheets;
}

TEST(BookletProvider, SheetsFollowTheOrder) {
  const struct Case {
    uint32_t pages;
    int32_t order;
    std::vector<std::string> sheets;
  } cases[] = {
      {8, 2, {"L8 R1", "L2 R7", "L6 R3", "L4 R5"}},
      {5, 2, {"R1", "L2", "R3", "L4 R5"}},
      {1, 2, {"R1", ""}},
      {5, 1, {"L1 R2", "L3 R4", "L5"}},
      {4, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, order " << c.order);
    auto layout = LayoutOver(Testing::Repeat(c.pages, Testing::kA5));
    auto booklet = MakeProvider<IBookletProvider>(layout.Get(), LayoutProviderBooklet);
    booklet->SetOrder(c.order);
    EXPECT_EQ(booklet->InsertPages(0), c.sheets.size());
    EXPECT_EQ(Sides(layout.Get()), c.sheets);
    for (uint32_t i = 0; i < layout->GetPageCount(); ++i) {
      EXPECT_DOUBLE_EQ(layout->GetPage(i)->GetWidth(), 841.9);
      EXPECT_DOUBLE_EQ(layout->GetPage(i)->GetHeight(), 595.3);
    }
  }
}

TEST(BookletProvider, PagesFitTheirHalvesWithTheirAlignment) {
  // A5 halves of a landscape A4 sheet with margins: each half box is narrower than the page, so
  // fit 2 scales by the width and the vertical alignment moves the page down its box.
  auto layout = LayoutOver({Testing::kA5, Testing::kA5});
  auto booklet = MakeProvider<IBookletProvider>(layout.Get(), LayoutProviderBooklet);
  booklet->SetSheet({841.9, 595.3}, {20, 10, 30, 15}, 5, 25);
  booklet->SetAlignment(2, 1, 3, 3, 2);
  ASSERT_EQ(booklet->InsertPages(0), 1u);
  auto placed = Testing::PlaceholdersOf(layout.Get(), 0);
  ASSERT_EQ(placed.size(), 2u);
  const double half = 841.9 / 2, height = 595.3 - 25;
  const double leftWidth = half - 5 - 20, rightWidth = half - 25 - 30;
  EXPECT_DOUBLE_EQ(placed[0].rect.x, 20);
  EXPECT_DOUBLE_EQ(placed[0].rect.y, 10);
  EXPECT_DOUBLE_EQ(placed[0].rect.width, leftWidth);
  EXPECT_DOUBLE_EQ(placed[0].rect.height, height);
  EXPECT_DOUBLE_EQ(placed[1].rect.x, half + 25);
  EXPECT_DOUBLE_EQ(placed[1].rect.width, rightWidth);
  const double sLeft = std::min(leftWidth / 419.5, height / 595.3),
               sRight = std::min(rightWidth / 419.5, height / 595.3);
  const tq_point leftEnd = Mapped(placed[0].matrix, 419.5, 595.3), rightTop = Mapped(placed[1].matrix, 0, 0);
  EXPECT_NEAR(leftEnd.x, 419.5 * sLeft, 1e-9);
  EXPECT_NEAR(leftEnd.y, height, 1e-9) << "bottom-aligned in its box";
  EXPECT_NEAR(rightTop.x, rightWidth - 419.5 * sRight, 1e-9) << "right-aligned";
  EXPECT_NEAR(rightTop.y, (height - 595.3 * sRight) / 2, 1e-9) << "centred";

  // A half narrower than its margins still gets a box 5 points wide.
  booklet->SetSheet({100, 100}, {0, 0, 0, 0}, 60, 0);
  EXPECT_DOUBLE_EQ(static_cast<CBookletProvider*>(booklet.Get())->HalfBox(false).width, 5);
  EXPECT_EQ(ErrorOf([&] { booklet->SetSheet({100, 100}, {50, 0, 45, 0}, 0, 0); }), ErrorInvalidParam);
  EXPECT_DOUBLE_EQ(booklet->GetSheetSize().width, 100);
}

TEST(PosterProvider, A4DefaultsTileNineSheetsShowingTheirStep) {
  auto layout = LayoutOver({Testing::kA4});
  auto poster = MakeProvider<IPosterProvider>(layout.Get(), LayoutProviderPoster);
  uint32_t columns = 0, rows = 0;
  poster->GetTileCount(columns, rows);
  EXPECT_EQ(columns, 3u);
  EXPECT_EQ(rows, 3u);
  ASSERT_EQ(poster->InsertPages(0), 9u);
  const double g = 56.69291338582677, W = 595.3 - g, H = 841.9 - g;
  EXPECT_NEAR(W, 538.61, 0.005);
  EXPECT_NEAR(H, 785.21, 0.005);
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "sheet " << r << ", " << c);
      const uint32_t index = r * 3 + c;
      IPageEx* sheet = layout->GetPage(index);
      EXPECT_DOUBLE_EQ(sheet->GetWidth(), 595.3);
      EXPECT_DOUBLE_EQ(sheet->GetHeight(), 841.9);
      auto placed = Testing::PlaceholdersOf(layout.Get(), index);
      ASSERT_EQ(placed.size(), 1u);
      // Poster point (x + W c, y + H r) shows at (x, y) of the sheet, at scale 2.
      const tq_point origin = Mapped(placed[0].matrix, c * W / 2, r * H / 2);
      EXPECT_NEAR(origin.x, 0, 1e-9);
      EXPECT_NEAR(origin.y, 0, 1e-9);
      EXPECT_NEAR(placed[0].matrix.a, 2, 1e-9);
      EXPECT_NEAR(placed[0].rect.width, c == 2 ? 1190.6 - 2 * W : W, 1e-9);
      EXPECT_NEAR(placed[0].rect.height, r == 2 ? 1683.8 - 2 * H : H, 1e-9);
      // Glue zones, lines and the cut line: every sheet but the last has marks of its own.
      ISmartPtr<IDecoElement> marks = sheet->GetOver();
      ASSERT_TRUE(marks);
      const uint32_t objects = marks->GetContent()->GetRootCollection()->GetCount();
      const uint32_t zones = (c < 2) + (r < 2);
      // A filled zone and its glue line each, then the cut line around a tile narrower than the sheet.
      const uint32_t cut = (c == 2 || r == 2) ? 1 : 0;
      EXPECT_EQ(objects, 2 * zones + cut);
    }
  }

  auto rotated = LayoutOver({Testing::kA4});
  auto turned = MakeProvider<IPosterProvider>(rotated.Get(), LayoutProviderPoster);
  turned->SetPoster({1190.6, 1683.8}, {}, true);
  turned->GetTileCount(columns, rows);
  EXPECT_EQ(columns, 4u);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(turned->InsertPages(0), 8u);
  // Turned by 270 degrees: the page's top-left corner goes to the bottom-left of the poster.
  const tq_point corner = Mapped(Testing::PlaceholdersOf(rotated.Get(), 4)[0].matrix, 0, 0);
  EXPECT_NEAR(corner.x, 0, 1e-9);
  EXPECT_NEAR(corner.y, 1190.6 - (841.9 - 56.69291338582677), 1e-6);
}

// With a label font, the glue zones carry the numbers of the neighbouring sheets: sheet 1 of
// three by three names sheet 2 on its right and sheet 4 below; the last column names none to
// its right.
TEST(PosterProvider, LabelsNameTheNeighbouringSheets) {
  auto layout = LayoutOver({Testing::kA4});
  auto poster = MakeProvider<IPosterProvider>(layout.Get(), LayoutProviderPoster);
  poster->SetLabel(u"DejaVu Sans", ColorRecord{}, 20, 700, false, 5);
  ASSERT_EQ(poster->InsertPages(0), 9u);
  auto labels = [&](uint32_t sheet) {
    std::string text;
    Content::IRichCollectionEx* marks = layout->GetPage(sheet)->GetOver()->GetContent()->GetRootCollection();
    for (uint32_t i = 0; i < marks->GetCount(); ++i) {
      auto* label = dynamic_cast<Content::IRichTextEx*>(marks->GetAt(i));
      if (!label) continue;
      const std::u16string digits = label->GetText()->GetText();
      text += (text.empty() ? "" : " ") + std::string(digits.begin(), digits.end());
    }
    return text;
  };
  EXPECT_EQ(labels(0), "2 4");
  EXPECT_EQ(labels(2), "6");
  EXPECT_EQ(labels(7), "9");
  EXPECT_EQ(labels(8), "");
}

TEST(PosterProvider, TileCountsAtTheirEdges) {
  const struct Case {
    double extent, length, glue;
    uint32_t tiles;
  } cases[] = {
      {1190.6, 595.3, 56.69291338582677, 3},
      {1000 + 100, 600, 100, 2},  // an exact multiple of the step
      {1000.0004 + 100, 600, 100, 2},
      {300, 600, 100, 1},
      {100.0004, 600, 100, 0},
      {1000, 105, 100, 0},  // the step is below 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extent);
    EXPECT_EQ(CPosterProvider::TileCount(c.extent, c.length, c.glue), c.tiles);
  }
}

TEST(PosterProvider, RunawaySizesAndSettersAreRefused) {
  auto layout = LayoutOver({Testing::kA4, Testing::kA4});
  auto poster = MakeProvider<IPosterProvider>(layout.Get(), LayoutProviderPoster);
  for (double size : {1e9, 1e7, double(NAN), double(INFINITY), 400.0}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(ErrorOf([&] { poster->SetPoster({size, size}, {}, false); }), ErrorInvalidParam);
    EXPECT_DOUBLE_EQ(poster->GetPosterSize().width, 1190.6);
  }
  EXPECT_EQ(ErrorOf([&] { poster->SetPageSet(1, nullptr, 0, false); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { poster->SetSheet({595.3, 841.9}, {150, 0, 0, 0}); }), ErrorInvalidParam);
  poster->SetPageSet(PageSetOnePage, nullptr, 2, false);
  EXPECT_EQ(poster->InsertPages(0), 0u) << "no third page";
  poster->SetLabel(u"Sans", ColorRecord{}, 0.5, 50, true, 0);
  EXPECT_DOUBLE_EQ(poster->GetLabelHeight(), 1);
  EXPECT_EQ(poster->GetLabelWeight(), 400);
  EXPECT_EQ(poster->GetLabelStretch(), 5);
  EXPECT_EQ(poster->GetLabelColor().tag, ColorTagRGBFloat) << "no colour given keeps the old one";
  poster->SetLabel(nullptr, ColorRecord{}, 30, 700, false, 3);
  EXPECT_EQ(std::u16string(poster->GetLabelFont()->GetText()), u"");
  EXPECT_DOUBLE_EQ(poster->GetLabelHeight(), 1) << "switching labels off keeps the rest";
  poster->SetGlue(-3, {ColorTagRGB8, {255, 0, 0}, 0}, false);
  EXPECT_DOUBLE_EQ(poster->GetGlueWidth(), 0);
  EXPECT_EQ(poster->GetGlueColor().tag, ColorTagRGBFloat);
  EXPECT_FLOAT_EQ(poster->GetGlueColor().GetFloat(0), 1.0f);
}

TEST(TableProvider, OrdersFillTheCellsInTheirSequence) {
  // A 3 × 2 grid over six pages: the page each cell shows, cells read row by row.
  const struct Case {
    int32_t order;
    const char* cells;  // pages in cells (0,0) (1,0) (2,0) (0,1) (1,1) (2,1) as column, row
  } cases[] = {
      {1, "1 2 3 4 5 6"}, {2, "3 2 1 6 5 4"}, {3, "4 5 6 1 2 3"}, {4, "6 5 4 3 2 1"}, {5, "1 3 5 2 4 6"},
      {6, "5 3 1 6 4 2"}, {7, "2 4 6 1 3 5"}, {8, "6 4 2 5 3 1"}, {0, "1 2 3 4 5 6"}, {9, "1 2 3 4 5 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    auto layout = LayoutOver(Testing::Repeat(6, Testing::kA4));
    auto table = MakeProvider<ITableProvider>(layout.Get(), LayoutProviderTable);
    table->SetSheet({600, 400}, {}, 0, 0);
    table->SetGrid(3, 2, c.order);
    ASSERT_EQ(table->InsertPages(0), 1u);
    std::string cells[6];
    for (const auto& p : Testing::PlaceholdersOf(layout.Get(), 0)) {
      const int column = static_cast<int>(std::lround(p.rect.x / 200)),
                row = static_cast<int>(std::lround(p.rect.y / 200));
      cells[column + 3 * row] = std::to_string(p.page + 1);
    }
    std::string text;
    for (const std::string& cell : cells) text += (text.empty() ? "" : " ") + cell;
    EXPECT_EQ(text, c.cells);
  }
}

TEST(TableProvider, SheetsBlindCellsAndGridChanges) {
  auto layout = LayoutOver(Testing::Repeat(10, Testing::kA4));
  auto table = MakeProvider<ITableProvider>(layout.Get(), LayoutProviderTable);
  ASSERT_EQ(table->InsertPages(0), 3u);
  auto third = Testing::PlaceholdersOf(layout.Get(), 2);
  ASSERT_EQ(third.size(), 2u);
  EXPECT_EQ(ShownPages(layout.Get(), 2), "9|10");
  EXPECT_DOUBLE_EQ(third[0].rect.y, 0);
  EXPECT_DOUBLE_EQ(third[1].rect.y, 0) << "the bottom row stays empty";
  // Cells of half an A4 page each: the page is halved.
  EXPECT_NEAR(third[1].matrix.a, 0.5, 1e-9);
  EXPECT_NEAR(third[1].rect.x, 595.3 / 2, 1e-9);

  auto seven = LayoutOver(Testing::Repeat(7, Testing::kA4));
  auto blind = MakeProvider<ITableProvider>(seven.Get(), LayoutProviderTable);
  blind->SetCellBlind(1, 0, true);
  EXPECT_EQ(blind->InsertPages(0), 3u);
  EXPECT_EQ(Sheets(seven.Get()), (std::vector<std::string>{"1|2|3", "4|5|6", "7"}));
  for (uint32_t i = 0; i < 3; ++i)
    for (const auto& p : Testing::PlaceholdersOf(seven.Get(), i))
      EXPECT_FALSE(p.rect.x > 1 && p.rect.y < 1) << "nothing in the blind cell";
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t r = 0; r < 2; ++r) blind->SetCellBlind(c, r, true);
  EXPECT_EQ(blind->InsertPages(0), 0u);

  // Growing the grid keeps the old cells where they were.
  auto grid = MakeProvider<ITableProvider>(layout.Get(), LayoutProviderTable);
  grid->SetCellAlignment(1, 1, 7, 3, 2);
  ISmartPtr<IDecoElement> back = grid->GetCellBack(1, 1, true, false);
  grid->SetGrid(3, 3, 1);
  EXPECT_EQ(grid->GetCellFit(1, 1), 7);
  EXPECT_EQ(grid->GetCellHAlign(1, 1), 3);
  EXPECT_EQ(grid->GetCellFit(2, 2), 2);
  EXPECT_EQ(grid->GetCellBack(1, 1, false, false).Get(), back.Get());
  grid->SetCellBack(0, 2, back.Get());
  EXPECT_EQ(grid->GetCellBack(0, 2, false, false).Get(), back.Get()) << "one element shared by two cells";
  ISmartPtr<IDecoElement> stranger = ISmartPtr<IDecoElement>::Adopt(layout->CreateDecoElement());
  EXPECT_EQ(ErrorOf([&] { grid->SetCellBack(0, 0, stranger.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { grid->SetCellOver(0, 0, back.Get()); }), ErrorInvalidParam)
      << "a back is not an over";
  EXPECT_EQ(ErrorOf([&] { grid->SetGrid(0, 2, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { grid->SetGrid(256, 1, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { grid->GetCellFit(3, 0); }), ErrorOutOfRange);
  EXPECT_EQ(grid->GetColumns(), 3u);
  // Cells under 5 points make no sheets.
  grid->SetGrid(255, 1, 1);
  EXPECT_EQ(grid->InsertPages(0), 0u);
}

}  // namespace
}  // namespace TQ
