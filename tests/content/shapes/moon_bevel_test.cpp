// The moon and the bevel: the cut-out and its handle, the bevel's faces over three children and
// the width the box allows, the later children styled through the first.

#include <gtest/gtest.h>

#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/shapes/moon_bevel_shapes.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/viewer/tools/tracker_style.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

// Drags the handle at `index` of a shape placed at (-W/2, -H/2) to the local point.
void Drag(IShapeObject* shape, int32_t index, const tq_point& to) {
  Viewer::CTrackerStyle style{3};
  const tq_matrix view{2, 0, 0, 3, -15, 40};
  IShapeEx* ex = GetShapeEx(shape);
  ex->HitTestHandle(view, {-1e6, -1e6}, &style);
  ASSERT_EQ(ex->GetHandleKind(index), ShapeHandleAdjust);
  tq_point device = to;
  view.TransformPoint(device);
  EXPECT_TRUE(ex->TrackHandle(index, view, device, 0, false));
}

TEST(MoonShape, TheCutOutAndItsHandle) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeMoon, 100, 100, 0, 0, {}});
  auto* moon = dynamic_cast<IShapeMoon*>(shape);
  ASSERT_NE(moon, nullptr);
  const ShapeFigure f = ReadChildren(shape->GetGroup())[0][0];
  ASSERT_EQ(f.segments.size(), 4u);
  // Outer radii (100, 50) about (50, 0); the inner arc, radii (75, 50), passes through (-25, 0).
  EXPECT_DOUBLE_EQ(f.segments[0].values[2], 100);
  EXPECT_DOUBLE_EQ(f.segments[2].values[0], -25);
  EXPECT_DOUBLE_EQ(f.segments[2].values[2], 75);
  auto& hit = dynamic_cast<IShapeHitTest&>(*shape);
  EXPECT_TRUE(hit.HitTestPoint({-40, 0}, 0));
  EXPECT_FALSE(hit.HitTestPoint({0, 0}, 0));     // in the cut-out
  EXPECT_FALSE(hit.HitTestPoint({-48, 45}, 0));  // outside the outer ellipse
  Drag(shape, 6, {-10, 0});
  EXPECT_DOUBLE_EQ(moon->GetThickness(), 0.4);
  moon->SetThickness(0);
  EXPECT_EQ(moon->GetThickness(), 0.05);
  // 0.98 of 100 leaves an inner radius of 2: the plain half ellipse, hit anywhere inside.
  moon->SetThickness(0.98);
  shape->UpdateGroup();
  const ShapeFigure half = ReadChildren(shape->GetGroup())[0][0];
  ASSERT_EQ(half.segments.size(), 3u);
  // Closed along the right edge by a line.
  EXPECT_EQ(half.segments[2].values.size(), 2u);
  EXPECT_TRUE(hit.HitTestPoint({0, 0}, 0));
}

TEST(BevelShape, FacesOverThreeChildrenWithinTheWidthTheBoxAllows) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeBevel, 100, 100, 0, 1, {}});
  auto* bevel = dynamic_cast<IShapeBevel*>(shape);
  ASSERT_NE(bevel, nullptr);
  std::vector<ShapeChild> children = ReadChildren(shape->GetGroup());
  ASSERT_EQ(children.size(), 3u);
  // d = 12.5: the inner rectangle (-37.5, -37.5, 75, 75) and the left face.
  EXPECT_DOUBLE_EQ(children[0][0].segments[1].values[0], 37.5);
  EXPECT_DOUBLE_EQ(children[0][0].segments[1].values[1], -37.5);
  const ShapeFigure& left = children[1][0];
  EXPECT_DOUBLE_EQ(left.start.x, -50);
  EXPECT_DOUBLE_EQ(left.start.y, -50);
  const double corners[3][2] = {{-37.5, -37.5}, {-37.5, 37.5}, {-50, 50}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(left.segments[i].values[0], corners[i][0]) << i;
    EXPECT_DOUBLE_EQ(left.segments[i].values[1], corners[i][1]) << i;
  }
  // The later children take over the first one's pen and stroke, their own fill kept.
  IRichCollectionEx* kids = shape->GetGroup()->GetChildren();
  auto* first = static_cast<IRichVectorEx*>(kids->GetAt(0));
  auto* third = static_cast<IRichVectorEx*>(kids->GetAt(2));
  IBrush* fill = page.Content()->CreateBrush(BrushSolid);
  third->SetFillBrush(fill);
  first->SetPen(page.Content()->CreatePen(3.5));
  first->SetStrokeBrush(page.Content()->CreateBrush(BrushSolid));
  // Four triangles meeting at the centre; the first child is left without a path.
  Drag(shape, 10, {0, -50});
  EXPECT_DOUBLE_EQ(bevel->GetBevelWidth(), 1);
  shape->UpdateGroup();
  EXPECT_EQ(first->GetPath(), nullptr);
  children = ReadChildren(shape->GetGroup());
  EXPECT_EQ(children[1].size(), 2u);
  EXPECT_EQ(children[2].size(), 2u);
  for (uint32_t i = 1; i < 3; ++i) {
    auto* part = static_cast<IRichVectorEx*>(kids->GetAt(i));
    EXPECT_EQ(part->GetPen(), first->GetPen());
    EXPECT_EQ(part->GetStrokeBrush(), first->GetStrokeBrush());
  }
  EXPECT_EQ(third->GetFillBrush(), fill);

  // A 200 x 100 box allows 0.5; resizing lowers a wider bevel to it.
  IShapeObject* wide = page.Make({ShapeBevel, 100, 100, 0, 0, {{"P0", 0.8}}});
  wide->SetSize({200, 100});
  EXPECT_EQ(dynamic_cast<IShapeBevel*>(wide)->GetBevelWidth(), 0.5);
  dynamic_cast<IShapeBevel*>(wide)->SetBevelWidth(1);
  EXPECT_EQ(dynamic_cast<IShapeBevel*>(wide)->GetBevelWidth(), 0.5);
  wide->UpdateGroup();
  // The faces meet on the ridge from (-50, 0) to (50, 0) of the local frame; the box grew to
  // the right, so its centre is at (50, 0).
  const ShapeFigure top = ReadChildren(wide->GetGroup())[1][1];
  EXPECT_DOUBLE_EQ(top.segments[0].values[0], 0);
  EXPECT_DOUBLE_EQ(top.segments[1].values[0], 100);
  EXPECT_DOUBLE_EQ(top.segments[1].values[1], 0);
}

}  // namespace
}  // namespace TQ::Testing
