// The path helper over the stand-in's geometry: snapping, hit tests, relations, bounds, overlap,
// and combinations streamed back as drawing calls.

#include "engine/graphics/d2d/path_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/os/system_tools.h"

namespace TQ::Graphics {
namespace {

// Builds small shapes with known geometry through the path helper and checks its answers against
// figures worked out by hand. Shapes drawn here are finished with EndPath before they are queried,
// and a matrix given at creation controls the snapping of their points. Combine has two ways out:
// with a drawer it streams the result, which CRecorder writes down, and without one it replaces
// the helper's own geometry. Raw pointers from the factory calls are put into smart pointers with
// Adopt, which takes over the reference they come with.
ISmartPtr<IPathHelper> NewHelper(const tq_matrix* matrix = nullptr) {
  return ISmartPtr<IPathHelper>::Adopt(
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreatePathHelper(matrix));
}

// No matrix is given, so the corners are not snapped and the areas and bounds in the tests come
// out as plain numbers.
ISmartPtr<IPathHelper> RectPath(double x, double y, double w, double h) {
  ISmartPtr<IPathHelper> path = NewHelper();
  path->Rectangle(tq_rect{x, y, w, h}, true);
  path->EndPath(false);
  return path;
}

// Records the calls it receives, one letter and the points.
class CRecorder final : public IPathDrawer {
 public:
  void MoveTo(const tq_point& p, bool) override { Add("M", p); }
  void LineTo(const tq_point& p) override { Add("L", p); }
  void QuarterArcTo(const tq_point& p) override { Add("A", p); }
  // A rectangle adds a letter but no points, so the streaming test below needs its result to
  // arrive as lines or curves.
  void Rectangle(const tq_rect&, bool) override { calls += "R "; }
  void ClosePath(bool close) override { calls += close ? "Z " : "O "; }
  // Only the end point of a curve is kept; control points can lie outside the shape and would
  // spoil the extremes taken from points.
  void CurveTo(const tq_point&, const tq_point&, const tq_point& e) override { Add("C", e); }
  void CurveToEnd(const tq_point&, const tq_point& e) override { Add("C", e); }
  void CurveToStart(const tq_point&, const tq_point& e) override { Add("C", e); }
  void AddQuads(IRegion*) override {}
  void AddQuad(const tq_quad&) override {}
  void EndPath(bool) override { ++ends; }

  void Add(const char* op, const tq_point& p) {
    calls += op;
    points.push_back(p);
    calls += " ";
  }
  std::string calls;
  std::vector<tq_point> points;
  int ends = 0;
};

TEST(PathHelperTest, PointsSnapToDevicePixelCentresOnlyUnderAnUnrotatedMatrix) {
  const tq_matrix scale(2, 0, 0, 2, 0, 0);
  ISmartPtr<IPathHelper> snapped = NewHelper(&scale);
  snapped->MoveTo({10.1, 10.1}, true);
  snapped->LineTo({20.1, 10.1});
  snapped->LineTo({20.1, 20.1});
  snapped->EndPath(false);
  tq_rect box;
  snapped->GetBounds(box, 0);
  // 10.1 * 2 = 20.2 falls in device pixel 20, whose centre is 20.5, and 20.5 / 2 = 10.25 in user
  // space.
  EXPECT_NEAR(box.x, 10.25, 1e-4);
  EXPECT_NEAR(box.y, 10.25, 1e-4);

  // A quarter turn with scale 2: the diagonal entries are 0, so the points must stay as given.
  const tq_matrix rotated(0, 2, -2, 0, 0, 0);
  ISmartPtr<IPathHelper> plain = NewHelper(&rotated);
  plain->MoveTo({10.1, 10.1}, true);
  plain->LineTo({20.1, 10.1});
  plain->LineTo({20.1, 20.1});
  plain->EndPath(false);
  plain->GetBounds(box, 0);
  EXPECT_NEAR(box.x, 10.1, 1e-4);
}

TEST(PathHelperTest, HitTestsRelationsBoundsAndOverlap) {
  ISmartPtr<IPathHelper> square = RectPath(0, 0, 10, 10);
  EXPECT_TRUE(square->HitTest({5, 5}, 0));
  EXPECT_FALSE(square->HitTest({11, 5}, 0)) << "one unit outside";
  EXPECT_TRUE(square->HitTest({11, 5}, 4)) << "inside a stroke of width 4";
  EXPECT_TRUE(square->IsRectangle());

  // A quadrilateral in quad-point order traces its outline: its centre is inside.
  ISmartPtr<IPathHelper> quad = NewHelper();
  // Joining the points in stored order would give a bow tie whose edges cross at (25, 25), so the
  // helper has to swap the last two.
  quad->AddQuad(tq_quad{{{20, 30}, {30, 30}, {20, 20}, {30, 20}}});
  quad->EndPath(false);
  EXPECT_TRUE(quad->HitTest({25, 25}, 0));

  EXPECT_TRUE(square->IntersectsQuad(tq_quad{{{8, 8}, {12, 8}, {8, 12}, {12, 12}}}));
  EXPECT_FALSE(square->IntersectsQuad(tq_quad{{{18, 8}, {22, 8}, {18, 12}, {22, 12}}}));
  ISmartPtr<CRegion> region = ISmartPtr<CRegion>::Adopt(new CRegion);
  region->Add(tq_quad{{{18, 8}, {22, 8}, {18, 12}, {22, 12}}});
  EXPECT_FALSE(square->IntersectsQuads(region.Get()));
  // One quad that meets the shape is enough, even one wholly inside that never touches the
  // outline.
  region->Add(tq_quad{{{2, 2}, {3, 2}, {2, 3}, {3, 3}}});
  EXPECT_TRUE(square->IntersectsQuads(region.Get()));

  ISmartPtr<IPathHelper> inner = RectPath(2, 2, 3, 3);
  // With true the question is whether this path lies inside the other, with false whether it
  // contains the other.
  EXPECT_TRUE(inner->CompareWith(square.Get(), true));
  EXPECT_FALSE(square->CompareWith(inner.Get(), true));
  EXPECT_TRUE(square->CompareWith(inner.Get(), false));
  EXPECT_TRUE(square->ContainsRect(tq_rect{1, 1, 2, 2}, nullptr));
  const tq_matrix shift(1, 0, 0, 1, 9, 0);
  // The shift moves the rectangle's x range from 1..3 to 10..12, past the square's right edge.
  EXPECT_FALSE(square->ContainsRect(tq_rect{1, 1, 2, 2}, &shift));

  tq_rect box;
  square->GetBounds(box, 2);
  // A stroke of width 2 adds 1 on each side, so 0..10 becomes -1..11.
  EXPECT_NEAR(box.x, -1, 1e-3);
  EXPECT_NEAR(box.width, 12, 1e-3);
  ISmartPtr<IPathHelper> empty = NewHelper();
  empty->EndPath(false);
  // The box still holds the values from above, so the zeros show that an empty path writes its
  // result too.
  empty->GetBounds(box, 0);
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.width, 0);

  EXPECT_EQ(square->OverlapRatio(RectPath(50, 50, 1, 1).Get(), true), 0);
  EXPECT_NEAR(square->OverlapRatio(square.Get(), true), 1, 1e-6);
  EXPECT_NEAR(square->OverlapRatio(RectPath(5, 0, 10, 10).Get(), true), 0.5, 1e-3);
  // The shared area is 9 and the square's is 100, so with false the ratio is taken against the
  // larger path here.
  EXPECT_NEAR(inner->OverlapRatio(square.Get(), false), 0.09, 1e-3);
}

TEST(PathHelperTest, CombinationsReplaceTheGeometryOrStreamIntoADrawer) {
  ISmartPtr<IPathHelper> square = RectPath(0, 0, 10, 10);
  ISmartPtr<IPathHelper> right = RectPath(5, 0, 10, 10);

  // Streamed: the part of the square outside `right`, mapped by the matrix; the square stays.
  CRecorder recorder;
  // Excluding 5..15 from 0..10 leaves the strip 0..5, which the matrix moves to 100..105.
  square->Combine(right.Get(), tq_matrix(1, 0, 0, 1, 100, 0), PathCombineExclude, &recorder);
  EXPECT_EQ(recorder.ends, 1);
  ASSERT_FALSE(recorder.points.empty());
  double minX = 1e9, maxX = -1e9;
  for (const tq_point& p : recorder.points) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
  EXPECT_NEAR(minX, 100, 1e-3);
  EXPECT_NEAR(maxX, 105, 1e-3);
  EXPECT_NE(recorder.calls.find('Z'), std::string::npos);
  // This point is in the part that was cut from the streamed result, so a hit proves the square
  // was not changed.
  EXPECT_TRUE(square->HitTest({7, 5}, 0));

  // Replaced: the intersection, then moved by the matrix.
  square->Combine(right.Get(), tq_matrix(1, 0, 0, 1, 0, 100), PathCombineIntersect, nullptr);
  // The intersection is x 5..10, moved to y 100..110. The misses below rule out the removed left
  // part and the old position.
  EXPECT_TRUE(square->HitTest({7, 105}, 0));
  EXPECT_FALSE(square->HitTest({2, 105}, 0));
  EXPECT_FALSE(square->HitTest({7, 5}, 0));

  ISmartPtr<IPathHelper> moved =
      ISmartPtr<IPathHelper>::Adopt(right->Transformed(tq_matrix(2, 0, 0, 1, 0, 0)));
  // Doubling x turns 5..15 into 10..30, so 25 is inside the copy only.
  EXPECT_TRUE(moved->HitTest({25, 5}, 0));
  EXPECT_TRUE(right->HitTest({12, 5}, 0)) << "the source keeps its geometry";
  right->Transform(tq_matrix(1, 0, 0, 1, 0, 50));
  EXPECT_TRUE(right->HitTest({12, 55}, 0));
}

}  // namespace
}  // namespace TQ::Graphics
