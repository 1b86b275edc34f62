/*
 * Checks the table shape in memory: its grid, column widths, row heights, merged cells, borders,
 * grips and stored form. The fixture puts a one-cell table on a page, and each test reshapes it
 * and looks at the result. Edits to the shape reach the group's children and properties through
 * UpdateGroup. Loading runs the other way, by making a second shape over the same group and
 * calling LoadData on it. Tests that feed in foreign or extreme values therefore update first,
 * change the stored properties by hand and only then load.
 */
#include "engine/content/shapes/table_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets the three components of a float RGB colour; whatever else the record holds is zeroed by the
// braces.
ColorRecord Rgb(float r, float g, float b) {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  color.SetFloat(0, r);
  color.SetFloat(1, g);
  color.SetFloat(2, b);
  return color;
}

// The raw pointers lead into objects that the page and the holder keep alive. The holder is
// declared first and so is destroyed last, after the page reference has been released.
class TableShape : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    // A failed assertion here keeps the test body from running, so the tests use table and props
    // without checking them again.
    ASSERT_TRUE(static_cast<CRichGroup*>(group)->MakeShape(ShapeTable));
    table = dynamic_cast<CShapeTable*>(group->GetShapeObject());
    ASSERT_NE(table, nullptr);
    props = group->GetMarkInfo()->GetPropertiesRaw();
  }

  // A second shape over the same group, read back from what the first one wrote.
  CShapeTable* Reload() {
    // The update comes first because the new shape sees only what is stored in the group. The
    // table member still points to the first shape afterwards, so a test can compare the two.
    table->UpdateGroup();
    auto* again = dynamic_cast<CShapeTable*>(ShapeFactory(group, ShapeTable));
    GetShapeEx(again)->LoadData();
    return again;
  }

  std::vector<double> Widths(CShapeTable* t) {
    std::vector<double> widths;
    for (uint32_t i = 0; i < t->GetColumnCount(); ++i) widths.push_back(t->GetColumn(i)->GetWidth());
    return widths;
  }

  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichGroupEx* group = nullptr;
  CShapeTable* table = nullptr;
  PDF::IRawProps* props = nullptr;
};

TEST_F(TableShape, NewTableIsOneCellWithOneColumnEntry) {
  EXPECT_EQ(table->GetColumnCount(), 1u);
  EXPECT_EQ(table->GetRowCount(), 1u);
  EXPECT_EQ(table->GetSpanCount(), 0u);
  table->UpdateGroup();
  ASSERT_EQ(props->GetKind(u"TCs"), PDF::RawPropDictionary);
  ISmartPtr<PDF::IRawProps> columns = props->GetChild(u"TCs");
  EXPECT_EQ(columns->GetCount(), 1u);
  EXPECT_EQ(columns->GetChild(u"0")->GetNumber(u"PW"), 0);
  // Borders and spans are written only when there are some; a plain table leaves these keys out
  // altogether.
  for (const char16_t* key : {u"Brz", u"Spn", u"BrL", u"BrT", u"BrR", u"BrB"}) {
    EXPECT_EQ(props->GetKind(key), PDF::RawPropNone) << std::string(key, key + 3).c_str();
  }
  // Zero is raised to one: a table has at least one column and one row.
  table->SetDimensions(0, 0);
  EXPECT_EQ(table->GetColumnCount(), 1u);
  EXPECT_EQ(table->GetRowCount(), 1u);
}

TEST_F(TableShape, ColumnWidthsShareTheSpaceLeft) {
  struct Case {
    std::vector<int32_t> specs;
    double width;
    std::vector<double> widths;
  };
  // A positive spec is a fixed width, a negative one a share with that weight, and 0 counts as a
  // share of 1. With {-1, -3} and 120 a share is 30, giving 30 and 90. With {50, -1, 0} and 250
  // the remaining 200 is split into two shares of 100. No column gets less than 5, so {0, 0} at 8
  // gives 5 and 5.
  const Case cases[] = {
      {{0, 0, 0}, 300, {100, 100, 100}},
      {{-1, -3}, 120, {30, 90}},
      {{0, 0}, 8, {5, 5}},
      {{50, -1, 0}, 250, {50, 100, 100}},
      // Narrow shares borrow from the next wide one, or from the last wide one before them.
      {{0, 0, -3}, 24, {5, 5, 14}},
      {{-4, 0}, 20, {15, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The borrowing cases in numbers: {0, 0, -3} at 24 has shares of 4.8, 4.8 and 14.4; the first
    // two are raised to 5 and the third gives up 0.4, leaving 14. {-4, 0} at 20 would be 16 and 4,
    // and becomes 15 and 5.
    table->SetDimensions(static_cast<uint32_t>(c.specs.size()), 1);
    for (uint32_t i = 0; i < c.specs.size(); ++i) table->GetColumn(i)->SetSizeSpec(c.specs[i]);
    // The target width as a stored size would give it, below what SetSize allows.
    table->UpdateGroup();
    // Set after the update, which writes the shape's own width to this key.
    props->SetNumber(u"Sw", c.width);
    CShapeTable* t = dynamic_cast<CShapeTable*>(ShapeFactory(group, ShapeTable));
    GetShapeEx(t)->LoadData();
    // The result is the width aimed at, not the sum of the columns: for {0, 0} at 8 it is 8,
    // although the columns add up to 10.
    EXPECT_EQ(t->ComputeColumnWidths(), c.width);
    const std::vector<double> widths = Widths(t);
    ASSERT_EQ(widths.size(), c.widths.size());
    for (size_t i = 0; i < widths.size(); ++i) {
      EXPECT_NEAR(widths[i], c.widths[i], 1e-9) << i;
    }
  }
}

TEST_F(TableShape, SetSizeKeepsTheGridWithinItsColumns) {
  table->SetDimensions(3, 1);
  // The other two columns are automatic and need at least 5 each, so the smallest width is 200 + 5
  // + 5 plus 0.01. The 10.01 left beside the fixed column is split into two times 5.005.
  table->GetColumn(0)->SetSizeSpec(200);
  table->SetSize({150, 40});
  EXPECT_NEAR(table->GetSize().width, 210.01, 1e-9);
  table->UpdateGroup();
  EXPECT_NEAR(table->GetColumn(1)->GetWidth(), 5.005, 1e-9);
  EXPECT_NEAR(table->GetColumn(2)->GetWidth(), 5.005, 1e-9);

  table->SetDimensions(3, 1);
  for (uint32_t i = 0; i < 3; ++i) table->GetColumn(i)->SetSizeSpec(50);
  table->SetSize({10, 10});
  EXPECT_NEAR(table->GetSize().width, 150.01, 1e-9);
  // Each extent of the pending size on its own: a new column sets only the width.
  table->UpdateGroup();
  const double height = table->GetSize().height;
  // Index 3 is one past the last column, so this appends an automatic one. It needs room beyond
  // the fixed 150, which is why the width has to grow.
  table->InsertColumn(3, 0, nullptr);
  EXPECT_EQ(table->GetSize().height, height);
  EXPECT_GT(table->GetSize().width, 150);
}

TEST_F(TableShape, AutomaticRowsHoldTheirText) {
  table->SetDimensions(2, 2);
  table->SetSize({200, 10});
  table->UpdateGroup();
  // Empty cells: the default style's line spacing (1.2 × 10) plus the margins of 3 and 3.
  EXPECT_NEAR(table->GetRow(0)->GetHeight(), 12 + 6, 1e-3);
  table->GetCell(0, 0)->GetTextBlock()->SetText(u"Eins\nZwei\nDrei");
  // The arguments are first column, first row, last column, last row: this merges the two cells of
  // column 1.
  table->AddSpan(1, 0, 1, 1);
  // Six lines do not fit beside the three lines of row 0 alone, so the merged cell forces the two
  // rows to grow together.
  table->GetCell(1, 0)->GetTextBlock()->SetText(u"1\n2\n3\n4\n5\n6");
  table->UpdateGroup();
  EXPECT_GT(table->GetRow(0)->GetHeight(), 3 * 12);
  // Both rows together hold the merged cell's six lines.
  EXPECT_GT(table->GetRow(0)->GetHeight() + table->GetRow(1)->GetHeight(), 6 * 12);
  // The covered cell's group lost its children.
  EXPECT_EQ(table->GetCell(1, 1)->GetCellGroup()->GetChildren()->GetCount(), 0u);
  EXPECT_EQ(table->GetSize().height, table->GetRow(0)->GetHeight() + table->GetRow(1)->GetHeight());
}

TEST_F(TableShape, StructuralEditsMoveAndDropSpans) {
  table->SetDimensions(5, 3);
  // Covers columns 3 and 4. Removing column 1, to its left, moves it to 2 and 3; inserting at 2,
  // its first column, pushes it back to 3 and 4. Inserting at 4 would split it, so the span is
  // dropped.
  table->AddSpan(3, 0, 4, 1);
  table->RemoveColumn(1);
  ASSERT_EQ(table->GetSpanCount(), 1u);
  EXPECT_EQ(table->GetSpan(0).firstColumn, 2u);
  EXPECT_EQ(table->GetSpan(0).lastColumn, 3u);
  table->InsertColumn(2, 0, nullptr);
  EXPECT_EQ(table->GetSpan(0).firstColumn, 3u);
  table->InsertColumn(4, 0, nullptr);
  EXPECT_EQ(table->GetSpanCount(), 0u);
  table->AddSpan(0, 0, 1, 1);
  // Overlaps the existing span in cell (1, 1), which is an invalid parameter. The ranges after it
  // are refused as out of range: a single cell, reversed columns, and a last column beyond the
  // grid.
  EXPECT_EQ(ErrorOf([&] { table->AddSpan(1, 1, 2, 2); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { table->AddSpan(2, 2, 2, 2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { table->AddSpan(3, 0, 2, 1); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { table->AddSpan(0, 2, 99, 2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { table->GetCell(99, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { table->RemoveSpan(5); }), ErrorOutOfRange);
  table->SetDimensions(1, 1);
  // The last column and the last row cannot be removed, which keeps the grid at one cell or more.
  EXPECT_EQ(ErrorOf([&] { table->RemoveColumn(0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { table->RemoveRow(0); }), ErrorInvalidUse);
}

TEST_F(TableShape, MergingEmptiesCoveredCellsAndUnmergingCopiesTheFormat) {
  table->SetDimensions(2, 2);
  for (uint32_t r = 0; r < 2; ++r)
    for (uint32_t c = 0; c < 2; ++c) table->GetCell(c, r)->GetTextBlock()->SetText(u"x");
  CTextBlock* topLeft = table->GetCell(0, 0)->GetTextBlock();
  topLeft->SetAlignment(3);
  topLeft->SetTextAngle(90);
  topLeft->SetMargins(1, 2, 3, 4);
  table->AddSpan(0, 0, 1, 1);
  // A covered cell gives no text block through the normal getter. The raw getter still reaches the
  // block, which has been emptied, while the top-left cell keeps its text.
  EXPECT_EQ(table->GetCell(1, 0)->GetTextBlock(), nullptr);
  EXPECT_TRUE(table->GetCell(1, 1)->GetTextBlockRaw()->GetText().empty());
  EXPECT_EQ(topLeft->GetText(), u"x");
  table->RemoveSpan(0);
  CTextBlock* freed = table->GetCell(1, 1)->GetTextBlock();
  ASSERT_NE(freed, nullptr);
  EXPECT_EQ(freed->GetAlignment(), 3);
  EXPECT_EQ(freed->GetTextAngle(), 90);
  // Compares pointers: the freed cell shares the margins object of the top-left cell instead of
  // holding an equal copy.
  EXPECT_EQ(freed->GetMargins().Get(), topLeft->GetMargins().Get());
}

TEST_F(TableShape, SavedAndReloadedKeepsGridSpansBordersAndFills) {
  table->SetDimensions(3, 2);
  table->GetColumn(0)->SetSizeSpec(60);
  table->GetColumn(1)->SetSizeSpec(-30);
  table->GetRow(1)->SetSizeSpec(25);
  ISmartPtr<CBorderLine> grid = table->CreateBorderLine(0.75, Rgb(0, 0, 1));
  ISmartPtr<CBorderLine> frame = table->CreateBorderLine(2, Rgb(1, 0, 0));
  // 48 selects the column and row separators and 15 the four outline sides. The call with 8 then
  // hands one side back to the grid line, so the order of the three calls decides the result.
  table->SetBorder(grid.Get(), 48);
  table->SetBorder(frame.Get(), 15);
  table->SetBorder(grid.Get(), 8);
  table->GetCell(2, 1)->SetFill(Rgb(0.25f, 0.5f, 1));
  table->GetCell(0, 0)->GetTextBlock()->SetText(u"Größe");
  table->AddSpan(1, 0, 2, 0);
  table->SetSize({240, 60});
  table->UpdateGroup();
  // One line per border-line object: the grid and the frame.
  EXPECT_EQ(props->GetChild(u"Brz")->GetCount(), 2u);

  CShapeTable* t = Reload();
  ASSERT_EQ(t->GetColumnCount(), 3u);
  ASSERT_EQ(t->GetRowCount(), 2u);
  EXPECT_EQ(t->GetColumn(0)->GetSizeSpec(), 60);
  EXPECT_EQ(t->GetColumn(1)->GetSizeSpec(), -30);
  EXPECT_EQ(t->GetRow(1)->GetSizeSpec(), 25);
  ASSERT_EQ(t->GetSpanCount(), 1u);
  EXPECT_EQ(t->GetSpan(0).firstColumn, 1u);
  EXPECT_EQ(t->GetSpan(0).lastColumn, 2u);
  ASSERT_NE(t->GetBorder(1), nullptr);
  // Pointer comparisons, because what has to survive is which borders share a line object. Sides 1
  // and 2 share the frame, while side 8 and the separators share the grid line.
  EXPECT_EQ(t->GetBorder(1), t->GetBorder(2));
  EXPECT_EQ(t->GetBorder(8), t->GetColumn(1)->GetBorder());
  EXPECT_EQ(t->GetColumn(1)->GetBorder(), t->GetRow(1)->GetBorder());
  EXPECT_NE(t->GetBorder(1), t->GetBorder(8));
  EXPECT_NEAR(t->GetBorder(1)->GetPen()->GetWidth(), 2, 1e-9);
  EXPECT_NEAR(t->GetColumn(2)->GetBorder()->GetColor()->GetFloat(2), 1, 1e-6);
  const ColorRecord& fill = t->GetCell(2, 1)->GetFill();
  ASSERT_EQ(fill.tag, ColorTagRGBFloat);
  EXPECT_NEAR(fill.GetFloat(0), 0.25, 1e-6);
  EXPECT_EQ(t->GetCell(0, 0)->GetTextBlock()->GetText(), u"Größe");
  // The first shape is still there, so the reloaded width can be compared with the original one.
  EXPECT_NEAR(t->GetSize().width, table->GetSize().width, 1e-9);
}

TEST_F(TableShape, GridLinesAndOutlineFollowTheLayout) {
  table->SetDimensions(3, 2);
  for (uint32_t i = 0; i < 3; ++i) table->GetColumn(i)->SetSizeSpec(40 + 10 * static_cast<int32_t>(i));
  for (uint32_t i = 0; i < 2; ++i) table->GetRow(i)->SetSizeSpec(20);
  ISmartPtr<CBorderLine> line = table->CreateBorderLine(1, Rgb(0, 0, 0));
  table->SetBorder(line.Get(), 63);
  table->SetPosition({100, 200});
  // The smallest box the fixed columns and rows allow.
  table->SetSize({0, 0});
  table->UpdateGroup();
  // Rows, then one row separator, two column separators and one outline rectangle.
  IRichCollectionEx* children = group->GetChildren();
  // The outline is one rectangle only because its four sides use the same line object; the second
  // half of the test gives one side a line of its own.
  ASSERT_EQ(children->GetCount(), 2u + 4u);
  // Paths keep single-precision points.
  auto bounds = [&](uint32_t i) {
    tq_rect b;
    static_cast<IRichVectorEx*>(children->GetAt(i))->GetPath()->GetBounds(b);
    return b;
  };
  // The row separator lies at 200 + 20. The column separators follow at 100 + 40 = 140 and 140 +
  // 50 = 190.
  EXPECT_NEAR(bounds(2).y, 220, 1e-4);
  EXPECT_NEAR(bounds(2).x, 100, 1e-4);
  EXPECT_NEAR(bounds(2).width, 150.01, 1e-4);
  EXPECT_NEAR(bounds(3).x, 140, 1e-4);
  EXPECT_NEAR(bounds(4).x, 190, 1e-4);
  EXPECT_NEAR(bounds(4).height, 40, 1e-4);
  EXPECT_NEAR(bounds(5).width, 150.01, 1e-4);
  EXPECT_NEAR(bounds(5).height, 40, 1e-4);
  // Different objects per side: four lines; a span interrupts the separators it covers.
  table->SetBorder(table->CreateBorderLine(1, Rgb(1, 0, 0)).Get(), 2);
  // Merges the first two columns over both rows, which hides the column separator at 140 and the
  // row separator between 100 and 190.
  table->AddSpan(0, 0, 1, 1);
  table->UpdateGroup();
  // Two rows, one row separator, one column separator and four outline sides.
  ASSERT_EQ(children->GetCount(), 2u + 2u + 4u);
  EXPECT_NEAR(bounds(2).x, 190, 1e-4);  // the row separator starts after the span
  EXPECT_NEAR(bounds(3).x, 190, 1e-4);  // only the second column separator is left
}

TEST_F(TableShape, DraggingAColumnBoundaryKeepsBothColumnsAtLeastFive) {
  struct Case {
    std::vector<int32_t> specs;
    int32_t handle;
    double dx;
    std::vector<int32_t> after;
  };
  // The two columns beside the boundary keep their sum. Moving 50 and 50 by 60 would give 110 and
  // -10, and is held at 95 and 5. A move of 10.4 is truncated from 10.9 to 10. In the last case
  // columns 1 and 2 are 50 wide each, and a move of -19 makes them 31 and 69, stored as shares.
  const Case cases[] = {
      {{50, 50}, 2, 60, {95, 5}},
      {{50, 50}, 2, -80, {5, 95}},
      {{50, 50}, 2, 10.4, {60, 40}},
      // Shares: the dragged widths become percentages of the non-fixed ones.
      {{0, 0}, 2, 20, {-70, -30}},
      // d = trunc(-20 + 0.5) = -19: rounding by truncation is one unit short when dragging left.
      {{60, 0, 0}, 3, -20, {60, -31, -69}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    table->SetDimensions(static_cast<uint32_t>(c.specs.size()), 1);
    for (uint32_t i = 0; i < c.specs.size(); ++i) table->GetColumn(i)->SetSizeSpec(c.specs[i]);
    table->SetSize({static_cast<double>(c.specs.size() == 2 ? 100 : 160), 20});
    table->UpdateGroup();
    // Grip positions are computed from the current layout, so this has to follow UpdateGroup and
    // come before the grips are read.
    table->UpdateHandles(0);
    const tq_point grip = table->GetHandles()[static_cast<size_t>(c.handle)].point;
    EXPECT_EQ(table->GetHandles()[static_cast<size_t>(c.handle)].kind, 13);
    // Grip n moves the right boundary of column n - 2, after the corner and the rotation grip. The
    // vertical offset of 7 is there to show that only the horizontal move counts.
    ASSERT_TRUE(table->DragHandle(c.handle, {grip.x + c.dx, grip.y + 7}, 0));
    for (uint32_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(table->GetColumn(i)->GetSizeSpec(), c.after[i]) << i;
  }
  // The last grip is the top-right one; the rotation grip and indexes past the columns do nothing.
  table->UpdateHandles(0);
  EXPECT_EQ(table->GetHandles().back().kind, 4);
  EXPECT_FALSE(table->DragHandle(1, {0, 0}, 0));
  EXPECT_FALSE(table->DragHandle(99, {0, 0}, 0));
  EXPECT_FALSE(table->DragHandle(2, {std::nan(""), 0}, 0));
  // Grip 0 moves the table by the pointer's move.
  const tq_point before = table->GetPosition();
  const tq_point corner = table->GetHandles()[0].point;
  ASSERT_TRUE(table->DragHandle(0, {corner.x + 12, corner.y - 4}, 0));
  EXPECT_EQ(table->GetPosition().x, before.x + 12);
  EXPECT_EQ(table->GetPosition().y, before.y - 4);
}

TEST_F(TableShape, EmptyCellsKeepTheirCharacterStyle) {
  table->SetDimensions(2, 1);
  // An empty cell has no characters to carry a style, so its font and colour live in the block's
  // default character style and need keys of their own in the cell.
  ITextStyle* style = table->GetCell(1, 0)->GetTextBlock()->GetDefaultCharStyle()->GetTextStyle();
  style->SetFontByName(u"DejaVu Sans", 14, 700, true, 5);
  style->SetFillColor(Rgb(0.5f, 0.25f, 0));
  table->GetCell(0, 0)->GetTextBlock()->SetText(u"filled");
  table->UpdateGroup();
  PDF::IRawProps* data = table->GetCell(1, 0)->GetCellGroup()->GetMarkInfo()->GetPropertiesRaw();
  EXPECT_EQ(data->GetNumber(u"Sz"), 14);
  // Three parts packed into one number: 5 << 8 is 1280, 700 / 50 is 14 and 0x2000 is 8192,
  // together 9486.
  EXPECT_EQ(data->GetNumber(u"FS"), (5 << 8) | (700 / 50) | 0x2000);
  EXPECT_NEAR(data->GetChild(u"TxC")->GetNumber(u"g"), 0.25, 1e-6);
  // A cell with text writes its text keys instead.
  EXPECT_EQ(table->GetCell(0, 0)->GetCellGroup()->GetMarkInfo()->GetPropertiesRaw()->GetKind(u"Sz"),
            PDF::RawPropNone);

  CShapeTable* t = Reload();
  ITextStyle* read = t->GetCell(1, 0)->GetTextBlock()->GetDefaultCharStyle()->GetTextStyle();
  EXPECT_EQ(read->GetFontSize(), 14);
  ASSERT_NE(read->GetFont(), nullptr);
  EXPECT_EQ(read->GetFont()->GetWeight(), 700);
  const ColorRecord color = read->GetFillColor();
  ColorRecord rgb{};
  // Converted first, so that the check does not depend on the colour tag that the reading
  // produces.
  ColorToRGB(rgb, &color);
  EXPECT_NEAR(rgb.GetFloat(0), 0.5, 1e-6);
  EXPECT_NEAR(rgb.GetFloat(1), 0.25, 1e-6);
}

TEST_F(TableShape, RaggedForeignRowsLoadAsAFullGrid) {
  // A foreign writer's table: rows of 2, 5 and 0 cells, and column entries "0" and "5".
  table->UpdateGroup();
  IRichCollectionEx* children = group->GetChildren();
  // Removes the row groups the update has just written, so that the hand-made rows are the only
  // children when the second shape loads.
  children->Clear();
  for (const uint32_t cells : {2u, 5u, 0u}) {
    auto* row = static_cast<IRichGroupEx*>(children->CreateObjectAt(children->GetCount(), RichObjectGroup));
    row->SetMarkTag(u"TR");
    for (uint32_t i = 0; i < cells; ++i) {
      auto* cell = row->GetChildren()->CreateObjectAt(i, RichObjectGroup);
      cell->SetMarkTag(u"TC");
    }
  }
  // The update stored a column entry for the fixture's table; it has to go before the foreign
  // entries are put in its place.
  props->Remove(u"TCs");
  props->CreateChild(u"TCs", true);
  ISmartPtr<PDF::IRawProps> columns = props->GetChild(u"TCs");
  for (const char16_t* key : {u"0", u"5"}) {
    columns->CreateChild(key, true);
    columns->GetChild(key)->SetNumber(u"PW", 70);
  }
  auto* t = dynamic_cast<CShapeTable*>(ShapeFactory(group, ShapeTable));
  GetShapeEx(t)->LoadData();
  ASSERT_EQ(t->GetColumnCount(), 2u);
  ASSERT_EQ(t->GetRowCount(), 3u);
  EXPECT_EQ(t->GetColumn(0)->GetSizeSpec(), 70);
  // The lookup goes by index, so there is no entry "1" to read. The 70 stored under "5" is not
  // used, although that entry does count towards the two columns.
  EXPECT_EQ(t->GetColumn(1)->GetSizeSpec(), 0);
  for (uint32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(t->GetRow(r)->GetCellCount(), 2u) << r;
    EXPECT_NE(t->GetCell(1, r)->GetTextBlock(), nullptr);
  }
  t->UpdateGroup();
  EXPECT_EQ(t->GetRow(1)->GetRowGroup()->GetChildren()->GetCount(), 2u);
  EXPECT_EQ(t->GetRow(2)->GetRowGroup()->GetChildren()->GetCount(), 2u);
}

TEST_F(TableShape, HostileNumbersStayBounded) {
  // Covers non-finite numbers, zero, negatives, and magnitudes far beyond what a 32-bit integer
  // can hold.
  const double values[] = {kNaN, kInf, -kInf, 0, -1, -1e30, 1e30, 1e12};
  table->SetDimensions(2, 2);
  for (const double value : values) {
    SCOPED_TRACE(value);
    table->SetSize({value, value});
    table->UpdateGroup();
    ISmartPtr<PDF::IRawProps> column = props->GetChild(u"TCs")->GetChild(u"0");
    // Written straight into the stored properties after the update, which bypasses the setters and
    // leaves it to LoadData to bound the value.
    column->SetNumber(u"PW", value);
    PDF::IRawProps* row = table->GetRow(0)->GetRowGroup()->GetMarkInfo()->GetPropertiesRaw();
    row->SetNumber(u"PH", value);
    props->SetNumber(u"BrL", value);
    auto* t = dynamic_cast<CShapeTable*>(ShapeFactory(group, ShapeTable));
    GetShapeEx(t)->LoadData();
    const int32_t spec = t->GetColumn(0)->GetSizeSpec();
    // Whatever was stored, the spec ends up as a share of at most 100 or a fixed width of at most
    // 1000000.
    EXPECT_TRUE(spec == 0 || (spec >= -100 && spec <= 1000000)) << spec;
    t->UpdateGroup();
    const tq_size size = t->GetSize();
    EXPECT_TRUE(std::isfinite(size.width) && std::fabs(size.width) <= 1e7) << size.width;
    EXPECT_TRUE(std::isfinite(size.height) && std::fabs(size.height) <= 1e7) << size.height;
    // The next round goes on with the shape that was just loaded, so each value meets a table that
    // has already taken in the earlier ones.
    table = t;
  }
  // Span corners: NaN and out-of-range values read as 0, so one-cell ranges are refused.
  props->CreateChild(u"Spn", true);
  ISmartPtr<PDF::IRawProps> spans = props->GetChild(u"Spn");
  spans->CreateChild(u"0", true);
  ISmartPtr<PDF::IRawProps> span = spans->GetChild(u"0");
  // The first three corners read as 0 and the last row stays 1. The range is then column 0 over
  // rows 0 and 1, which is two cells, so this span is accepted.
  span->SetNumber(u"fc", kNaN);
  span->SetNumber(u"lc", 1e30);
  span->SetNumber(u"fr", -5);
  span->SetNumber(u"lr", 1);
  auto* t = dynamic_cast<CShapeTable*>(ShapeFactory(group, ShapeTable));
  GetShapeEx(t)->LoadData();
  ASSERT_EQ(t->GetSpanCount(), 1u);
  EXPECT_EQ(t->GetSpan(0).firstColumn, 0u);
  EXPECT_EQ(t->GetSpan(0).lastColumn, 0u);
  EXPECT_EQ(t->GetSpan(0).lastRow, 1u);
}

}  // namespace
}  // namespace TQ::Content
