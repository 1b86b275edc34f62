// Text selections by positions over the character boxes of a page: which characters two
// positions select, what moves in handle mode, and the quadrilaterals copied out of a range.

#include "engine/graphics/selection/selection_indexes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/regions/region_impl.h"

namespace TQ::Graphics {
namespace {

tq_quad Quad(double x, double y, double w, double h) {
  return {{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
}

// Two lines of 10-unit characters: "abc de" at y 100..112, "fgh" at y 130..142, starting at x 50.
// The blanks have empty boxes, as extraction gives word spaces.
ISmartPtr<Content::CTextRegion> TwoLines() {
  ISmartPtr<CRegion> quads = MakeRef<CRegion>();
  const std::u16string text = u"abc de\nfgh";
  double x = 50, y = 100;
  for (char16_t c : text) {
    if (c == u'\n') {
      quads->Add(Quad(x, y, 0, 0));
      x = 50;
      y = 130;
    } else if (c == u' ') {
      quads->Add(Quad(x, y, 0, 12));
      x += 10;
    } else {
      quads->Add(Quad(x, y, 10, 12));
      x += 10;
    }
  }
  return MakeRef<Content::CTextRegion>(quads.Get(), text);
}

TEST(SelectionIndexes, ANewRecordIsEmptyAndClearDropsEverything) {
  CSelectionIndexes s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(s.SameRange(-1, -1));
  ISmartPtr<Content::CTextRegion> page = TwoLines();
  s.Extract(page.Get(), nullptr);
  s.SetRange(1, 3);
  EXPECT_FALSE(s.IsEmpty());
  s.Clear();
  EXPECT_TRUE(s.SameRange(-1, -1));
  EXPECT_TRUE(s.GetBoxes().empty());
  EXPECT_EQ(s.GetRegion(), nullptr);
}

TEST(SelectionIndexes, ExtractTakesBoxesFromThePageOrAMappedCopy) {
  ISmartPtr<Content::CTextRegion> page = TwoLines();
  CSelectionIndexes own;
  own.Extract(page.Get(), nullptr);
  ASSERT_EQ(own.GetBoxes().size(), 10u);
  EXPECT_EQ(own.GetRegion(), page->GetRegion());
  EXPECT_EQ(own.GetBoxes()[1], (tq_rect{60, 100, 10, 12}));
  // A non-uniform scale and a shift: the boxes are those of the mapped quadrilaterals, and the
  // page's own region stays as it was.
  CSelectionIndexes mapped;
  const tq_matrix m{2, 0, 0, 3, 5, -7};
  mapped.Extract(page.Get(), &m);
  ASSERT_EQ(mapped.GetBoxes().size(), 10u);
  EXPECT_NE(mapped.GetRegion(), page->GetRegion());
  EXPECT_TRUE(mapped.GetBoxes()[8].NearlyEqual({2 * 60 + 5, 3 * 130 - 7, 20, 36}, 1e-9));
  tq_quad q;
  page->GetRegion()->GetAt(8, q);
  EXPECT_EQ(q.p[0], (tq_point{60, 130}));
  CSelectionIndexes none;
  none.Extract(nullptr, nullptr);
  EXPECT_TRUE(none.GetBoxes().empty());
}

TEST(SelectionIndexes, PositionsSelectTheCharactersBetweenThem) {
  ISmartPtr<Content::CTextRegion> page = TwoLines();
  struct Case {
    const char* what;
    tq_point a, b;
    bool handleMode;
    int32_t handle;
    int32_t start, end;
  } cases[] = {
      {"inside two characters of a line", {55, 105}, {95, 105}, false, -1, 0, 5},
      {"the positions in either order", {95, 105}, {55, 105}, false, -1, 0, 5},
      {"20 units left of the first box still starts there", {30, 105}, {65, 105}, false, -1, 0, 2},
      {"past 20 units the line below the position starts it", {29, 95}, {65, 105}, false, -1, 0, 2},
      {"20 units right of the last box still ends there", {55, 105}, {120, 106}, false, -1, 0, 6},
      {"across two lines", {65, 106}, {65, 136}, false, -1, 1, 9},
      {"past a line's end the next line starts, below every line the end is the nearest character above",
       {200, 106},
       {72, 160},
       false,
       -1,
       7,
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSelectionIndexes s;
    s.Extract(page.Get(), nullptr);
    EXPECT_TRUE(s.Select(c.a, c.b, c.handleMode, c.handle));
    EXPECT_EQ(s.GetStart(), c.start);
    EXPECT_EQ(s.GetEnd(), c.end);
    EXPECT_FALSE(s.Select(c.a, c.b, c.handleMode, c.handle)) << "the same positions change nothing";
  }
}

TEST(SelectionIndexes, AHeldHandleMovesOnlyItsSide) {
  ISmartPtr<Content::CTextRegion> page = TwoLines();
  CSelectionIndexes s;
  s.Extract(page.Get(), nullptr);
  s.SetRange(1, 3);
  // The positions ask for 0..9; handle 2 takes only the new end, handle 1 only the new start.
  EXPECT_TRUE(s.Select({55, 105}, {75, 135}, true, 2));
  EXPECT_TRUE(s.SameRange(1, 10));
  s.SetRange(1, 3);
  EXPECT_TRUE(s.Select({55, 105}, {75, 135}, true, 1));
  EXPECT_TRUE(s.SameRange(0, 3));
  s.SetRange(1, 3);
  EXPECT_FALSE(s.Select({65, 105}, {75, 135}, true, 1)) << "the start is already 1";
  // Left of the last line, low in it: only the widened box of its first character holds the
  // position, and handle mode does not widen.
  EXPECT_TRUE(s.Select({40, 140}, {65, 141}, false, -1));
  EXPECT_TRUE(s.SameRange(7, 9));
  EXPECT_TRUE(s.Select({40, 140}, {65, 141}, true, -1));
  EXPECT_TRUE(s.SameRange(-1, -1));
}

TEST(SelectionIndexes, APageWithoutBoxesSelectsNothing) {
  CSelectionIndexes s;
  EXPECT_FALSE(s.Select({1, 1}, {5, 5}, false, -1)) << "already -1, -1";
  s.SetRange(2, 4);
  EXPECT_TRUE(s.Select({1, 1}, {5, 5}, false, -1));
  EXPECT_TRUE(s.SameRange(-1, -1));
}

TEST(SelectionIndexes, CopyRangeReplacesOrAppendsTheSelectedQuadrilaterals) {
  ISmartPtr<Content::CTextRegion> page = TwoLines();
  CSelectionIndexes s;
  s.Extract(page.Get(), nullptr);
  s.SetRange(8, 10);
  ISmartPtr<CRegion> target = MakeRef<CRegion>();
  target->Add(Quad(0, 0, 1, 1));
  s.CopyRange(target.Get(), true);
  ASSERT_EQ(target->GetCount(), 3u);
  tq_quad q;
  target->GetAt(0, q);
  EXPECT_EQ(q.p[0], (tq_point{0, 0}));
  target->GetAt(1, q);
  EXPECT_EQ(q.p[0], (tq_point{60, 130}));
  s.CopyRange(target.Get(), false);
  ASSERT_EQ(target->GetCount(), 2u);
  ISmartPtr<IRegion> sub = page->GetSubRegion(8, 10);
  for (uint32_t i = 0; i < 2; ++i) {
    tq_quad a, b;
    target->GetAt(i, a);
    sub->GetAt(i, b);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.p[k], b.p[k]);
  }
}

TEST(SelectionIndexes, CopyRangeOfAnInvalidRangeEmptiesOrKeepsTheTarget) {
  ISmartPtr<Content::CTextRegion> page = TwoLines();
  struct Case {
    int32_t start, end;
  } cases[] = {{-1, -1}, {3, 3}, {5, 2}, {8, 11}, {-2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    CSelectionIndexes s;
    s.Extract(page.Get(), nullptr);
    s.SetRange(c.start, c.end);
    ISmartPtr<CRegion> target = MakeRef<CRegion>();
    target->Add(Quad(0, 0, 1, 1));
    s.CopyRange(target.Get(), true);
    EXPECT_EQ(target->GetCount(), 1u);
    s.CopyRange(target.Get(), false);
    EXPECT_EQ(target->GetCount(), 0u);
  }
  // A range without a region copies nothing either.
  CSelectionIndexes bare;
  bare.SetRange(0, 1);
  ISmartPtr<CRegion> target = MakeRef<CRegion>();
  target->Add(Quad(0, 0, 1, 1));
  bare.CopyRange(target.Get(), false);
  EXPECT_EQ(target->GetCount(), 0u);
}

}  // namespace
}  // namespace TQ::Graphics
