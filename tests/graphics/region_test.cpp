/*
 * Checks the quadrilateral region and the geometry beneath it. The first tests take the point and
 * segment predicates alone, then come storage, hit testing and intersection on CRegion, and at the
 * end merging and cloning, which build on the rest. Quad and TextBox build the same rectangle with
 * opposite row order, and the order matters: merging reads the p[0]–p[1] edge as the top of a text
 * box unless the flip flag is set. NaN, infinite and collapsed shapes recur throughout, since the
 * calls must give a definite answer for them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/regions/region_impl.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

using ::TQ::Testing::ErrorOf;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A quadrilateral of an axis-parallel rectangle in the rectangle's own corner order.
tq_quad Quad(double x, double y, double w, double h) {
  tq_quad q;
  // With false, p[0] and p[1] have the smaller y and p[2] and p[3] the larger, each pair from left
  // to right.
  tq_rect(x, y, w, h).ToQuadPoints(q, false);
  return q;
}

// A text box as text extraction gives it with y pointing up: p[0]–p[1] is the top edge.
tq_quad TextBox(double x, double bottom, double w, double h) {
  tq_quad q;
  // With true the rows change places: p[0] is (x, bottom + h) and p[2] is (x, bottom).
  tq_rect(x, bottom, w, h).ToQuadPoints(q, true);
  return q;
}

ISmartPtr<CRegion> RegionOf(std::initializer_list<tq_quad> quads) {
  ISmartPtr<CRegion> region = MakeRef<CRegion>();
  for (const tq_quad& q : quads) region->Add(q);
  return region;
}

// Corners are compared by index, so a quadrilateral with the same outline but its rows swapped
// does not match.
void ExpectQuadNear(const tq_quad& got, const tq_quad& want, double eps = 1e-9) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got.p[i].x, want.p[i].x, eps) << "corner " << i;
    EXPECT_NEAR(got.p[i].y, want.p[i].y, eps) << "corner " << i;
  }
}

// The edge has a small tolerance: 0.0005 outside still counts as inside, 0.002 does not. A
// quadrilateral collapsed to a point holds nothing, not even that point. The diamond's (0.9, 0.9)
// lies within its bounding box but outside its sides, so a box test alone would give the wrong
// answer.
TEST(Geometry, PointInQuadCountsThePerimeterAsInside) {
  const tq_quad square = Quad(0, 0, 1, 1);
  // The same square with its rows swapped runs the perimeter the other way round.
  const tq_quad mirrored = TextBox(0, 0, 1, 1);
  // A diamond around (0, 0): not axis-parallel.
  const tq_quad diamond{{{0, -1}, {1, 0}, {-1, 0}, {0, 1}}};
  const tq_quad collapsed = Quad(3, 3, 0, 0);
  struct Case {
    const char* name;
    const tq_quad& quad;
    tq_point point;
    bool inside;
  } cases[] = {
      {"centre", square, {0.5, 0.5}, true},
      {"on the left edge", square, {0, 0.5}, true},
      {"on the bottom edge", square, {0.5, 1}, true},
      {"on a corner", square, {1, 1}, true},
      {"0.002 left", square, {-0.002, 0.5}, false},
      {"0.002 right", square, {1.002, 0.5}, false},
      {"0.002 above", square, {0.5, -0.002}, false},
      {"0.002 below", square, {0.5, 1.002}, false},
      {"within the zero band", square, {1.0005, 0.5}, true},
      {"far away", square, {10, 10}, false},
      {"mirrored centre", mirrored, {0.5, 0.5}, true},
      {"mirrored outside", mirrored, {1.5, 0.5}, false},
      {"diamond centre", diamond, {0, 0}, true},
      {"diamond box corner", diamond, {0.9, 0.9}, false},
      {"collapsed onto the point", collapsed, {3, 3}, false},
      {"NaN x", square, {kNaN, 0.5}, false},
      {"NaN y", square, {0.5, kNaN}, false},
      {"infinite x", square, {kInf, 0.5}, false},
      {"negative infinite y", square, {0.5, -kInf}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PointInQuad(c.quad, c.point), c.inside);
  }
  // Here the quadrilateral, not the point, carries the NaN, in its two right corners.
  EXPECT_FALSE(PointInQuad(Quad(0, 0, kNaN, 1), {0.5, 0.5}));
}

// Parallel segments never meet here, even when they overlap or share an end: the nearly parallel
// pair starts at the same point, but its cross product of 0.000009 is under the limit. In the case
// of segments short of each other, the lines cross at (1.8, 1.8), past the end of both.
TEST(Geometry, SegmentsIntersectIncludesEndsAndRejectsParallels) {
  struct Case {
    const char* name;
    tq_point a1, a2, b1, b2;
    bool meet;
  } cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
      {"touching at an end", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
      {"T junction", {0, 0}, {2, 0}, {1, 0}, {1, 5}, true},
      {"short of each other", {0, 0}, {1, 1}, {3, 0}, {2, 1.5}, false},
      {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
      {"collinear overlap counts as parallel", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false},
      {"nearly parallel below the limit", {0, 0}, {1, 0}, {0, 0}, {1, 0.000009}, false},
      {"zero length", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false},
      {"NaN", {kNaN, 0}, {2, 2}, {0, 2}, {2, 0}, false},
      {"infinite", {-kInf, 1}, {kInf, 1}, {0, 0}, {0, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SegmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.meet);
    // The answer must not depend on which segment comes first.
    EXPECT_EQ(SegmentsIntersect(c.b1, c.b2, c.a1, c.a2), c.meet);
  }
}

TEST(Region, StartsEmptyAndStoresCopiesInOrder) {
  ISmartPtr<CRegion> region = MakeRef<CRegion>();
  EXPECT_EQ(region->GetType(), 7);
  EXPECT_EQ(region->GetCount(), 0u);
  tq_rect bounds(1, 2, 3, 4);
  region->GetBounds(bounds);
  // An empty region overwrites the old contents of bounds with zeros instead of leaving them.
  EXPECT_EQ(bounds, tq_rect(0, 0, 0, 0));
  tq_quad q;
  // The valid indexes end at count - 1, so 0 is already out of range in an empty region, as 3 is
  // below with three entries.
  EXPECT_EQ(ErrorOf([&] { region->GetAt(0, q); }), ErrorOutOfRange);
  EXPECT_EQ(region->HitTest(0, 0), -1);
  EXPECT_FALSE(region->IntersectsRect(tq_rect(-1e9, -1e9, 2e9, 2e9)));

  region->Add(Quad(0, 0, 10, 10));
  region->Add(Quad(5, 5, 10, 10));
  region->Add(Quad(-3, 20, 1, 1));
  ASSERT_EQ(region->GetCount(), 3u);
  region->GetAt(1, q);
  ExpectQuadNear(q, Quad(5, 5, 10, 10));
  EXPECT_EQ(ErrorOf([&] { region->GetAt(3, q); }), ErrorOutOfRange);
  region->GetBounds(bounds);
  // The union runs from x = -3 to 15 and from y = 0 to 21, which gives the width 18 and the height
  // 21.
  EXPECT_EQ(bounds, tq_rect(-3, 0, 18, 21));

  // Overlapping quadrilaterals: the first one holding the point answers.
  EXPECT_EQ(region->HitTest(7, 7), 0);
  // (12, 12) is past the first square, which ends at 10, and inside the second, which runs from 5
  // to 15.
  EXPECT_EQ(region->HitTest(12, 12), 1);
  EXPECT_EQ(region->HitTest(-2.5, 20.5), 2);
  EXPECT_EQ(region->HitTest(12, 2), -1);
  EXPECT_TRUE(region->Contains(14, 14));
  EXPECT_FALSE(region->Contains(kNaN, kNaN));
}

// Capacity grows by a fixed step, not by doubling. The first Add reserves 100 places, the 101st
// makes it 200, and after the step is set to 3 the 201st makes it 203. The new step applies from
// the next growth on and leaves the existing storage as it is.
TEST(Region, GrowsByItsStep) {
  ISmartPtr<CRegion> region = MakeRef<CRegion>();
  region->Add(Quad(0, 0, 1, 1));
  EXPECT_EQ(region->GetQuads().Capacity(), 100u);
  for (int i = 1; i < 101; ++i) region->Add(Quad(i, 0, 1, 1));
  EXPECT_EQ(region->GetQuads().Capacity(), 200u);
  region->GetQuads().SetGrowStep(3);
  while (region->GetCount() < 201) region->Add(Quad(0, 0, 1, 1));
  EXPECT_EQ(region->GetQuads().Capacity(), 203u);
}

TEST(Region, AddRegionAppendsInOrderAndRejectsMissingRegions) {
  ISmartPtr<CRegion> a = RegionOf({Quad(0, 0, 1, 1)});
  ISmartPtr<CRegion> b = RegionOf({Quad(1, 0, 1, 1), Quad(2, 0, 1, 1)});
  a->AddRegion(b.Get());
  ASSERT_EQ(a->GetCount(), 3u);
  tq_quad q;
  a->GetAt(2, q);
  ExpectQuadNear(q, Quad(2, 0, 1, 1));
  EXPECT_EQ(b->GetCount(), 2u);

  // Appending a region to itself doubles it, even when the array has to grow on the way.
  ISmartPtr<CRegion> self = MakeRef<CRegion>();
  // A hundred entries fill the first block exactly, so the append has to move the very array it is
  // reading from. The number to copy must also be fixed beforehand, because the count rises during
  // the copy.
  for (int i = 0; i < 100; ++i) self->Add(Quad(i, 0, 1, 1));
  self->AddRegion(self.Get());
  ASSERT_EQ(self->GetCount(), 200u);
  self->GetAt(199, q);
  // The last entry must equal the original last one, which a read from the old storage after the
  // move could spoil.
  ExpectQuadNear(q, Quad(99, 0, 1, 1));

  ISmartPtr<CRegion> empty = MakeRef<CRegion>();
  a->AddRegion(empty.Get());
  EXPECT_EQ(a->GetCount(), 3u);
  EXPECT_EQ(ErrorOf([&] { a->AddRegion(nullptr); }), ErrorInvalidParam);
}

// Touching counts as meeting. The crossing case is a band from y = 4 to 6 that runs through the
// first square with no corner of either inside the other, so corner tests alone would miss it; it
// needs the edge test. The large rectangle is the reverse: it holds a square whole, and no edges
// cross.
TEST(Region, IntersectsRectAndQuad) {
  ISmartPtr<CRegion> region = RegionOf({Quad(0, 0, 10, 10), Quad(100, 100, 10, 10)});
  struct Case {
    const char* name;
    tq_rect rect;
    bool meets;
  } cases[] = {
      {"overlapping a corner", {8, 8, 5, 5}, true},
      {"inside a quadrilateral", {2, 2, 1, 1}, true},
      {"holding a quadrilateral whole", {90, 90, 50, 50}, true},
      {"touching an edge", {10, 2, 5, 5}, true},
      {"between them", {20, 20, 50, 50}, false},
      {"crossing without a corner inside", {-5, 4, 200, 2}, true},
      {"degenerate point inside", {5, 5, 0, 0}, true},
      {"degenerate point outside", {50, 50, 0, 0}, false},
      {"huge", {-1e300, -1e300, 2e300, 2e300}, true},
      {"NaN origin", {kNaN, kNaN, 5, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(region->IntersectsRect(c.rect), c.meets);
    tq_quad q;
    c.rect.ToQuadPoints(q, false);
    // The same rectangle given as a quadrilateral must get the same answer.
    EXPECT_EQ(region->IntersectsQuad(q), c.meets);
  }
  // A rectangle reaching to infinity holds the far quadrilateral's first corner.
  EXPECT_TRUE(region->IntersectsRect(tq_rect(20, 20, kInf, kInf)));

  // A diamond whose left tip reaches into the first quadrilateral, and the same diamond moved clear.
  const tq_quad diamond{{{12, 2}, {15, 5}, {9, 5}, {12, 8}}};
  // The left tip at (9, 5) is inside the first square, which ends at x = 10. Moved right by 2, the
  // tip is at 11 and the two are clear of each other.
  EXPECT_TRUE(region->IntersectsQuad(diamond));
  const tq_quad apart{{{14, 2}, {17, 5}, {11, 5}, {14, 8}}};
  EXPECT_FALSE(region->IntersectsQuad(apart));
}

// Merge(0.25) joins boxes on a line when the gap is at most about a quarter of the height. From 5
// to 6 the gap is 1 on a height of 10, or 0.1, and the boxes join; from 5 to 8 it is 0.3, and they
// stay apart. A joined box is the hull of its parts: heights 0 to 10 and -1 to 11 give a box from
// -1 to 11, 12 high.
TEST(Region, MergeJoinsNeighboursOnOneLine) {
  struct Case {
    const char* name;
    std::vector<tq_quad> input;
    std::vector<tq_quad> boxes;
  } cases[] = {
      {"empty", {}, {}},
      {"one box stays", {TextBox(0, 0, 5, 10)}, {TextBox(0, 0, 5, 10)}},
      {"gaps of a tenth of the height",
       {TextBox(0, 0, 5, 10), TextBox(6, 0, 5, 10), TextBox(12, 0, 5, 10)},
       {TextBox(0, 0, 17, 10)}},
      {"next line starts a new box",
       {TextBox(0, 0, 5, 10), TextBox(6, 0, 5, 10), TextBox(0, -12, 5, 10)},
       {TextBox(0, 0, 11, 10), TextBox(0, -12, 5, 10)}},
      {"gap wider than a quarter of the height",
       {TextBox(0, 0, 5, 10), TextBox(8, 0, 5, 10)},
       {TextBox(0, 0, 5, 10), TextBox(8, 0, 5, 10)}},
      {"taller neighbour widens the box",
       {TextBox(0, 0, 5, 10), TextBox(6, -1, 5, 12)},
       {TextBox(0, -1, 11, 12)}},
      {"overlapping boxes", {TextBox(0, 0, 5, 10), TextBox(3, 0, 5, 10)}, {TextBox(0, 0, 8, 10)}},
      {"collapsed boxes on one spot join", {TextBox(0, 0, 0, 0), TextBox(0, 0, 0, 0)}, {TextBox(0, 0, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CRegion> region = MakeRef<CRegion>();
    for (const tq_quad& q : c.input) region->Add(q);
    region->Merge(0.25);
    // Must stop the test on a mismatch, because the loop indexes c.boxes by the region's count.
    ASSERT_EQ(region->GetCount(), c.boxes.size());
    for (uint32_t i = 0; i < region->GetCount(); ++i) {
      tq_quad q;
      region->GetAt(i, q);
      ExpectQuadNear(q, c.boxes[i]);
    }
  }
}

TEST(Region, MergeFollowsATurnedLine) {
  // Three boxes along a line at 30 degrees merge into one box turned the same way.
  tq_matrix turn;
  turn.Rotate(30, false);
  // Appended, so the boxes are turned about the origin first and then moved; the other order would
  // turn the offset too.
  turn.Translate(40, 7, true);
  tq_array<tq_quad> input;
  for (double x : {0.0, 5.5, 11.0}) {
    tq_quad q = TextBox(x, 0, 5, 10);
    turn.TransformQuad(q);
    input.Append(q);
  }
  tq_array<tq_quad> output;
  // An entry left over from before: the count of 1 below shows that MergeQuads replaces the output
  // instead of adding to it.
  output.Append(Quad(0, 0, 1, 1));
  MergeQuads(RegionMergeParams(false, 0.25), input, output);
  ASSERT_EQ(output.Count(), 1u);
  // The last box starts at 11 and is 5 wide, so the merged one is 16 wide before the turn.
  tq_quad want = TextBox(0, 0, 16, 10);
  turn.TransformQuad(want);
  ExpectQuadNear(output[0], want, 1e-9);

  // A box turned by more than the tolerance starts a new one.
  tq_matrix steeper;
  steeper.Rotate(6, false);
  tq_quad last = TextBox(16.5, 0, 5, 10);
  // The extra 6 degrees come first and the line's own turn second, so the box ends up at 36
  // degrees against the line's 30.
  steeper.TransformQuad(last);
  turn.TransformQuad(last);
  input.Append(last);
  // Input and output are the same array here, so the merge must not clear or overwrite entries it
  // has yet to read. The three old boxes become one and the steeper box stays alone, which makes
  // 2.
  MergeQuads(RegionMergeParams(false, 0.25), input, input);
  EXPECT_EQ(input.Count(), 2u);
}

TEST(Region, MergeWithFlipTakesTheHullOfRowsGoingDown) {
  // Boxes whose p[0]–p[1] edge has the smaller y, as in a frame whose y axis points down.
  tq_array<tq_quad> input;
  input.Append(Quad(0, 0, 5, 10));
  input.Append(Quad(6, -1, 5, 12));
  tq_array<tq_quad> output;
  // The flag tells the merge that y points down, so the hull takes the smaller y for p[0]–p[1]:
  // from -1 to 11 across both boxes.
  MergeQuads(RegionMergeParams(true, 0.25), input, output);
  ASSERT_EQ(output.Count(), 1u);
  ExpectQuadNear(output[0], Quad(0, -1, 11, 12));
}

TEST(Region, MergeOfExtremeValuesEndsCleanly) {
  struct Case {
    const char* name;
    tq_quad a, b;
  } cases[] = {
      {"huge", TextBox(1e300, 1e300, 1e300, 1e300), TextBox(-1e300, -1e300, 1e308, 1e308)},
      {"NaN", TextBox(kNaN, 0, 5, 10), TextBox(6, 0, 5, 10)},
      {"infinite", TextBox(0, 0, kInf, 10), TextBox(-kInf, 0, 5, kInf)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CRegion> region = RegionOf({c.a, c.b, TextBox(0, 0, 5, 10)});
    region->Merge(0.25);
    // Which boxes join is left open for such values. The test asks that the merge ends and that
    // three boxes leave between one and three.
    EXPECT_GE(region->GetCount(), 1u);
    EXPECT_LE(region->GetCount(), 3u);
  }
}

TEST(Region, CloneCopiesDropsCollapsedAndMaps) {
  ISmartPtr<CRegion> region =
      RegionOf({TextBox(0, 0, 5, 10), TextBox(6, 0, 5, 10), TextBox(20, 20, 5, 0), TextBox(40, 0, 5, 10)});
  region->GetQuads().SetGrowStep(7);

  // Whole copy: every quadrilateral, the grow step, its own storage and one reference.
  ISmartPtr<IRegion> copy = ISmartPtr<IRegion>::Adopt(region->Clone(nullptr, false));
  ASSERT_EQ(copy->GetCount(), 4u);
  EXPECT_EQ(copy->GetType(), 7);
  EXPECT_EQ(copy->GetQuads().GrowStep(), 7u);
  EXPECT_NE(copy->GetQuads().Data(), region->GetQuads().Data());
  // Adding to the copy must leave the source at 4, which shows that they do not share storage.
  copy->Add(Quad(0, 0, 1, 1));
  EXPECT_EQ(region->GetCount(), 4u);
  // AddRef returning 2 proves that the copy had exactly one holder; the Release after it restores
  // the balance.
  EXPECT_EQ(copy->AddRef(), 2);
  EXPECT_EQ(copy->Release(), 1);

  // Dropping the collapsed one and merging the neighbours, then scaling by 2.
  const tq_matrix scale = tq_matrix::MakeScale(2, 2);
  ISmartPtr<IRegion> merged = ISmartPtr<IRegion>::Adopt(region->Clone(&scale, true));
  // Of four boxes, the one with height 0 is dropped and the first two, with a gap of 1, join into
  // one 11 wide. Scaled by 2 that is 22 by 20, and the box at 40 moves to 80.
  ASSERT_EQ(merged->GetCount(), 2u);
  tq_quad q;
  merged->GetAt(0, q);
  ExpectQuadNear(q, TextBox(0, 0, 22, 20));
  merged->GetAt(1, q);
  ExpectQuadNear(q, TextBox(80, 0, 10, 20));
  // Dropping and merging happen in the clone; the source keeps its four boxes.
  EXPECT_EQ(region->GetCount(), 4u);

  ISmartPtr<CRegion> empty = MakeRef<CRegion>();
  ISmartPtr<IRegion> none = ISmartPtr<IRegion>::Adopt(empty->Clone(&scale, true));
  // Cloning an empty region still gives an object, with no entries, and not null.
  EXPECT_EQ(none->GetCount(), 0u);
}

}  // namespace
}  // namespace TQ::Graphics
