// Box editing through the handles, driven in the shape tool's calling order: each box grip under
// the drag flags, the rotation grip with and without snapping, clicks without a drag, which grip
// wins where grips overlap, and the grips as drawn on a bitmap, found again by their pixels.
// Expected rows come from tests/content/shapes/shape_handles_expected.py (numpy and shapely).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/shapes/arrow_shapes.h"
#include "engine/content/shapes/base_shape.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/tools/tracker_style.h"

namespace TQ::Content {
namespace {

constexpr uint32_t kC = DragConstrain;
constexpr uint32_t kF = DragFromCenter;

// A box that also offers the four edge grips, after the six every box has, as a figure may.
class CGripBox final : public CShape2D<IShapeObject> {
 public:
  using CShape2D::CShape2D;
  int32_t GetType() override { return ShapeRect; }

 protected:
  void Rebuild() override {}
  void UpdateHandles(double rotationDistance) override {
    CShape2D::UpdateHandles(rotationDistance);
    if (m_handles.size() == 6)
      for (int32_t kind : {ShapeHandleLeft, ShapeHandleTop, ShapeHandleRight, ShapeHandleBottom})
        m_handles.push_back({{0, 0}, kind});
    const tq_rect r = GetLocalRect();
    m_handles[6].point = {r.x, 0};
    m_handles[7].point = {0, r.y};
    m_handles[8].point = {r.x + r.width, 0};
    m_handles[9].point = {0, r.y + r.height};
  }
};

// A box with the six handles every box has.
class CPlainBox final : public CShape2D<IShapeObject> {
 public:
  using CShape2D::CShape2D;
  int32_t GetType() override { return ShapeRect; }

 protected:
  void Rebuild() override {}
};

// A box whose outline child is the ellipse inscribed in the box.
class CEllipseBox final : public CShape2D<IShapeObject> {
 public:
  using CShape2D::CShape2D;
  int32_t GetType() override { return ShapeCircle; }

 protected:
  void Rebuild() override {
    IPath* path = m_group->GetChildren()->GetContent()->CreatePath();
    path->AddEllipse(GetLocalRect(), true, true);
    tq_matrix matrix;
    GetMatrix(matrix, true);
    path->Transform(matrix);
    static_cast<IRichVectorEx*>(GetVectorChild(0))->AttachPath(path);
  }
};

// A line-like shape: placed by its start point and a signed extent.
class CLineLike final : public CBaseShape<IShapeObject> {
 public:
  using CBaseShape::CBaseShape;
  int32_t GetType() override { return ShapeLine; }

 protected:
  void SetDefaults() override {}
  void LoadParams(PDF::IRawProps*) override {}
  void SaveParams(PDF::IRawProps*) override {}
  void Rebuild() override {}
};

class ShapeHandles : public ::testing::Test {
 protected:
  void SetUp() override { page = holder.AddPage(612, 792, 0); }

  template <class Shape>
  Shape* NewShape(const tq_point& position, const tq_size& size, double angle) {
    auto* group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    group->SetMarkTag(u"tqshape");
    group->GetMarkInfo()->ResetProperties(false, false);
    Shape* shape = new (page->GetArena()) Shape(group);
    shape->InitNew();
    shape->SetPosition(position);
    shape->SetSize(size);
    shape->SetAngle(angle);
    return shape;
  }

  // The device point of a local point of the shape.
  static tq_point ToDevice(CGripBox* shape, const tq_matrix& view, const tq_point& local) {
    tq_matrix matrix;
    shape->GetMatrix(matrix, true);
    tq_point p = local;
    matrix.Multiplied(view).TransformPoint(p);
    return p;
  }

  static int32_t IndexOfKind(IShapeEx* shape, int32_t kind) {
    for (int32_t i = 0; i < 32; ++i)
      if (shape->GetHandleKind(i) == kind) return i;
    return -1;
  }

  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  Viewer::CTrackerStyle style{3};
  // Scales the axes apart, so a mix-up of the two shows.
  const tq_matrix view{2, 0, 0, 3, -15, 40};
};

TEST_F(ShapeHandles, BoxGripsResizeUnderTheDragFlags) {
  struct Case {
    int32_t kind;
    tq_point target;
    uint32_t flags;
    tq_point position;
    tq_size size;
  };
  // Box at (20, 10), 100 by 50; targets in local coordinates.
  const Case cases[] = {
      {3, {-70, -45}, 0, {0.000000, -10.000000}, {120.000000, 70.000000}},
      {3, {-70, -45}, kC, {-20.000000, -10.000000}, {140.000000, 70.000000}},
      {3, {-70, -45}, kF, {0.000000, -10.000000}, {140.000000, 90.000000}},
      {3, {-70, -45}, kC | kF, {-20.000000, -10.000000}, {140.000000, 70.000000}},
      {4, {65, -40}, 0, {20.000000, -5.000000}, {115.000000, 65.000000}},
      {4, {65, -40}, kC, {20.000000, -5.000000}, {130.000000, 65.000000}},
      {4, {65, -40}, kF, {5.000000, -5.000000}, {130.000000, 80.000000}},
      {4, {65, -40}, kC | kF, {20.000000, -5.000000}, {130.000000, 65.000000}},
      {5, {-58, 41}, 0, {12.000000, 10.000000}, {108.000000, 66.000000}},
      {5, {-58, 41}, kC, {-12.000000, 10.000000}, {132.000000, 66.000000}},
      {5, {-58, 41}, kF, {12.000000, -6.000000}, {116.000000, 82.000000}},
      {5, {-58, 41}, kC | kF, {-12.000000, 10.000000}, {132.000000, 66.000000}},
      {6, {90, 37}, 0, {20.000000, 10.000000}, {140.000000, 62.000000}},
      {6, {90, 37}, kC, {20.000000, 10.000000}, {140.000000, 70.000000}},
      {6, {90, 37}, kF, {-20.000000, -2.000000}, {180.000000, 74.000000}},
      {6, {90, 37}, kC | kF, {20.000000, 10.000000}, {140.000000, 70.000000}},
      {7, {-80, 5}, 0, {-10.000000, 10.000000}, {130.000000, 50.000000}},
      {7, {-80, 5}, kC, {-10.000000, 10.000000}, {130.000000, 65.000000}},
      {7, {-80, 5}, kF, {-10.000000, 10.000000}, {160.000000, 50.000000}},
      {7, {-80, 5}, kC | kF, {-10.000000, 10.000000}, {130.000000, 65.000000}},
      {8, {3, -60}, 0, {20.000000, -25.000000}, {100.000000, 85.000000}},
      {8, {3, -60}, kC, {20.000000, -25.000000}, {170.000000, 85.000000}},
      {8, {3, -60}, kF, {20.000000, -25.000000}, {100.000000, 120.000000}},
      {8, {3, -60}, kC | kF, {20.000000, -25.000000}, {170.000000, 85.000000}},
      {9, {75, -4}, 0, {20.000000, 10.000000}, {125.000000, 50.000000}},
      {9, {75, -4}, kC, {20.000000, 10.000000}, {125.000000, 62.500000}},
      {9, {75, -4}, kF, {-5.000000, 10.000000}, {150.000000, 50.000000}},
      {9, {75, -4}, kC | kF, {20.000000, 10.000000}, {125.000000, 62.500000}},
      {10, {-6, 50}, 0, {20.000000, 10.000000}, {100.000000, 75.000000}},
      {10, {-6, 50}, kC, {20.000000, 10.000000}, {150.000000, 75.000000}},
      {10, {-6, 50}, kF, {20.000000, -15.000000}, {100.000000, 100.000000}},
      {10, {-6, 50}, kC | kF, {20.000000, 10.000000}, {150.000000, 75.000000}},
      // Past the opposite corner: 3 by 3, the right and bottom edges where they were.
      {3, {80, 40}, 0, {117.000000, 57.000000}, {3.000000, 3.000000}},
      // The right edge to width 200 under constrain: 200 by 100, the top-left corner unmoved.
      {9, {150, 0}, kC, {20.000000, 10.000000}, {200.000000, 100.000000}},
      // The bottom-right corner by (+10, +10) from the centre; with both flags the centre rule is off.
      {6, {60, 35}, kF, {10.000000, 0.000000}, {120.000000, 70.000000}},
      {6, {60, 35}, kC | kF, {20.000000, 10.000000}, {120.000000, 60.000000}},
      // Shrinking about the centre past the opposite side stops at the smallest box, centred.
      {3, {80, 40}, kF, {68.500000, 33.500000}, {3.000000, 3.000000}},
      {7, {45, 0}, kF, {68.500000, 10.000000}, {3.000000, 50.000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " flags " + std::to_string(c.flags >> 20));
    CGripBox* shape = NewShape<CGripBox>({20, 10}, {100, 50}, 0);
    // Hovering places the handles; the press finds the grip under the pointer.
    EXPECT_EQ(shape->HitTestHandle(view, {-1000, -1000}, &style), -1);
    const int32_t index = IndexOfKind(shape, c.kind);
    ASSERT_GE(index, 0);
    const tq_point grip = ToDevice(shape, view, shape->GetHandles()[index].point);
    ASSERT_EQ(shape->HitTestHandle(view, {grip.x + 1, grip.y - 1}, &style), index);
    EXPECT_FALSE(shape->TrackHandle(index, view, grip, c.flags, true));
    EXPECT_EQ(shape->GetSize().width, 100);
    const tq_point target = ToDevice(shape, view, c.target);
    EXPECT_TRUE(shape->TrackHandle(index, view, target, c.flags, false));
    EXPECT_NEAR(shape->GetPosition().x, c.position.x, 1e-9);
    EXPECT_NEAR(shape->GetPosition().y, c.position.y, 1e-9);
    EXPECT_NEAR(shape->GetSize().width, c.size.width, 1e-9);
    EXPECT_NEAR(shape->GetSize().height, c.size.height, 1e-9);
    EXPECT_EQ(shape->GetAngle(), 0);
  }
}

TEST_F(ShapeHandles, TheRotationGripTurnsAndSnapsToFifteenDegrees) {
  struct Case {
    double turn;
    bool constrain;
    double angle;
  };
  const Case cases[] = {
      {90, false, 90.000000}, {52, true, 45.000000},    {53, true, 60.000000},
      {37, false, 37.000000}, {-20, false, 340.000000}, {-20, true, 345.000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    CGripBox* shape = NewShape<CGripBox>({20, 10}, {100, 50}, 0);
    shape->HitTestHandle(view, {-1000, -1000}, &style);
    const int32_t index = IndexOfKind(shape, ShapeHandleRotation);
    ASSERT_EQ(index, 1);
    const tq_point grip = ToDevice(shape, view, shape->GetHandles()[index].point);
    ASSERT_EQ(shape->HitTestHandle(view, grip, &style), index);
    const double a = (c.turn - 90) * 3.14159265358979323846 / 180;
    const tq_point target = ToDevice(shape, view, {80 * std::cos(a), 80 * std::sin(a)});
    EXPECT_TRUE(shape->TrackHandle(index, view, target, c.constrain ? kC : 0, false));
    EXPECT_NEAR(shape->GetAngle(), c.angle, 1e-9);
    // Turning keeps the box.
    EXPECT_EQ(shape->GetPosition().x, 20);
    EXPECT_EQ(shape->GetSize().width, 100);
  }
  // The grip of a turned box to the right of its centre turns it on by the angle between.
  CGripBox* shape = NewShape<CGripBox>({20, 10}, {100, 50}, 30);
  shape->HitTestHandle(view, {-1000, -1000}, &style);
  EXPECT_TRUE(shape->TrackHandle(1, view, ToDevice(shape, view, {80, 0}), 0, false));
  EXPECT_NEAR(shape->GetAngle(), 120, 1e-9);
}

TEST_F(ShapeHandles, TheBodyMovesByThePointerInContentAxes) {
  CGripBox* shape = NewShape<CGripBox>({20, 10}, {100, 50}, 30);
  const tq_point press = ToDevice(shape, view, {10, 5});
  const int32_t body = shape->HitTestHandle(view, press, &style);
  ASSERT_EQ(shape->GetHandleKind(body), ShapeHandleBody);
  EXPECT_FALSE(shape->TrackHandle(body, view, press, 0, true));
  // Every step is measured from the press, not from the step before.
  for (double dx : {6.0, 12.0, 40.0})
    EXPECT_TRUE(shape->TrackHandle(body, view, {press.x + dx, press.y + 30}, 0, false));
  EXPECT_NEAR(shape->GetPosition().x, 20 + 40 / 2.0, 1e-9);
  EXPECT_NEAR(shape->GetPosition().y, 10 + 30 / 3.0, 1e-9);
  EXPECT_EQ(shape->GetAngle(), 30);
}

TEST_F(ShapeHandles, ClicksWithoutADragGiveTheDefaultSize) {
  struct Case {
    const char* name;
    bool lineLike;
    tq_point p1, p2;
    bool defaultOnClick;
    tq_point position;
    tq_size size;
  };
  const Case cases[] = {
      {"box, click", false, {40, 50}, {40, 50}, true, {40, 50}, {100, 100}},
      {"box, no default", false, {40, 50}, {40, 50}, false, {40, 50}, {3, 3}},
      {"box, dragged left, too low", false, {40, 50}, {10, 48.5}, true, {10, 48.5}, {30, 100}},
      {"box, dragged", false, {40, 50}, {10, 20}, true, {10, 20}, {30, 30}},
      {"line, short", true, {0, 0}, {5, -5}, true, {0, 0}, {100, 100}},
      {"line, long enough", true, {0, 0}, {5, -7}, true, {0, 0}, {5, -7}},
      {"line, no default", true, {0, 0}, {5, -5}, false, {0, 0}, {5, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IShapeObject* object = c.lineLike ? static_cast<IShapeObject*>(NewShape<CLineLike>({0, 0}, {0, 0}, 0))
                                      : NewShape<CGripBox>({0, 0}, {100, 100}, 0);
    IShapeEx* shape = GetShapeEx(object);
    // The tool's order: press, moves, release.
    shape->SetFromPoints(c.p1, c.p1, false);
    shape->SetFromPoints(c.p1, {(c.p1.x + c.p2.x) / 2, c.p2.y}, false);
    shape->SetFromPoints(c.p1, c.p2, c.defaultOnClick);
    EXPECT_EQ(object->GetPosition().x, c.position.x);
    EXPECT_EQ(object->GetPosition().y, c.position.y);
    EXPECT_EQ(object->GetSize().width, c.size.width);
    EXPECT_EQ(object->GetSize().height, c.size.height);
  }
}

TEST_F(ShapeHandles, LaterGripsWinAndTheBodyIsHitInside) {
  // A narrow box whose rotation grip reaches its top corners.
  style.GetEditorStyle()->SetRotationGripSize(3);
  style.GetEditorStyle()->SetRotationGripDistance(3);
  style.SetHitMargin(6);
  const tq_matrix plain(1, 0, 0, 1, 0, 0);
  CPlainBox* shape = NewShape<CPlainBox>({0, 0}, {4, 60}, 0);
  // The rotation grip sits 3 + 3 above the top edge, 7.2 from each top corner.
  const int32_t hit = shape->HitTestHandle(plain, {2, -6}, &style);
  const int32_t kind = shape->GetHandleKind(hit);
  EXPECT_TRUE(kind == ShapeHandleTopLeft || kind == ShapeHandleTopRight) << kind;
  EXPECT_GT(hit, 1);
  EXPECT_EQ(shape->GetHandleKind(0), ShapeHandleBody);
  EXPECT_EQ(shape->HitTestHandle(plain, {2, 30}, &style), 0);
  EXPECT_EQ(shape->HitTestHandle(plain, {40, 30}, &style), -1);
  // A press on a corner remembers nothing and changes nothing; indices outside the list do nothing.
  EXPECT_FALSE(shape->TrackHandle(2, plain, {50, 50}, 0, true));
  EXPECT_EQ(shape->GetSize().width, 4);
  EXPECT_FALSE(shape->TrackHandle(-1, plain, {50, 50}, 0, false));
  EXPECT_FALSE(shape->TrackHandle(6, plain, {50, 50}, 0, false));
  EXPECT_EQ(shape->GetHandleKind(-1), 0);
  EXPECT_EQ(shape->GetHandleKind(6), 0);
  // The rotation grip keeps its device distance when the view's scale changes.
  shape->HitTestHandle(tq_matrix(4, 0, 0, 4, 0, 0), {-1000, 0}, &style);
  EXPECT_NEAR(shape->GetHandles()[1].point.y, -30 - 6 / 4.0, 1e-9);
}

TEST_F(ShapeHandles, BoxHitTestsFollowTheTurnedBoxOnTheDevice) {
  CPlainBox* shape = NewShape<CPlainBox>({20, 10}, {100, 50}, 37);
  struct PointCase {
    tq_point point;
    bool inside;
  };
  const PointCase points[] = {
      {{77.2845, -9.9891}, false},   {{158.5524, 79.4781}, false}, {{84.1292, 59.0785}, true},
      {{225.8411, 113.3341}, false}, {{91.6635, 177.6103}, true},  {{122.4321, 167.0179}, true},
      {{175.5679, 110.6626}, true},  {{132.8123, 119.6081}, true}, {{154.5511, 277.1635}, false},
      {{136.8272, 301.3102}, false}, {{196.6829, 28.0776}, false}, {{106.3941, -15.0378}, false},
  };
  for (const PointCase& c : points) {
    SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
    EXPECT_EQ(shape->HitTest(view, c.point, 0), c.inside);
  }
  struct QuadCase {
    tq_quad quad;
    bool hit;
  };
  const QuadCase quads[] = {
      {{{{52.4078, 145.2317}, {65.2661, 117.2691}, {64.2707, 148.6842}, {79.3556, 111.2312}}}, true},
      {{{{188.7715, -0.7033}, {186.5817, -29.2508}, {235.4591, 15.8194}, {229.1105, 0.4439}}}, false},
      {{{{125.7811, 59.3624}, {163.8279, 53.2857}, {132.8635, 77.9503}, {145.0384, 88.7551}}}, true},
      {{{{19.6881, 41.2061}, {40.4678, 73.9715}, {78.4647, 58.5861}, {58.5545, 87.4973}}}, true},
      {{{{84.4924, 5.3238}, {38.2319, -28.1617}, {88.0158, -13.8044}, {66.3247, -26.7415}}}, true},
      {{{{74.3714, 71.5259}, {54.9851, 42.6607}, {98.3959, 46.5700}, {56.1630, 39.3884}}}, true},
      {{{{34.3612, 12.1444}, {28.8564, 12.5408}, {59.9027, 33.2263}, {23.2715, 20.8652}}}, true},
      {{{{124.1262, 33.7685}, {144.0252, 46.7289}, {119.0942, 8.9179}, {139.8331, 33.9738}}}, false},
      {{{{179.7884, 218.5028}, {173.0893, 179.4541}, {209.4119, 202.3789}, {217.5710, 190.2313}}}, true},
      {{{{-15.6724, 282.1680}, {12.8455, 306.4842}, {-18.5864, 322.1880}, {19.8190, 314.1354}}}, false},
      {{{{-4.9543, -25.1699}, {254.9543, -25.1699}, {-4.9543, 315.1699}, {254.9543, 315.1699}}}, true},
      {{{{123.0318, 123.9932}, {139.0045, 142.0477}, {110.9955, 147.9523}, {126.9682, 166.0068}}}, true},
  };
  for (const QuadCase& c : quads) {
    SCOPED_TRACE(std::to_string(c.quad.p[0].x) + "," + std::to_string(c.quad.p[0].y));
    EXPECT_EQ(shape->HitTestQuad(view, c.quad), c.hit);
  }
}

TEST_F(ShapeHandles, HostileInputLeavesAFiniteBoxWithinTheLimit) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  CGripBox* shape = NewShape<CGripBox>({20, 10}, {100, 50}, 0);
  shape->SetPosition({1e30, -1e30});
  shape->SetSize({-1e30, 1e30});
  EXPECT_EQ(shape->GetPosition().x, 1e6);
  EXPECT_EQ(shape->GetPosition().y, -1e6);
  EXPECT_EQ(shape->GetSize().width, 1e6);
  EXPECT_EQ(shape->GetSize().height, 1e6);
  shape->SetPosition({20, 10});
  shape->SetSize({100, 50});
  // Views and pointers that map nowhere change nothing.
  const tq_matrix views[] = {{0, 0, 0, 0, 0, 0}, {kNaN, 0, 0, 1, 0, 0}, {1e-300, 0, 0, 1e-300, 0, 0}, view};
  const tq_point points[] = {{kNaN, 0}, {kInf, -kInf}, {1e300, 1e300}, {0, 0}};
  for (const tq_matrix& v : views)
    for (const tq_point& p : points)
      for (int32_t index = -1; index < 11; ++index) {
        shape->HitTestHandle(v, p, &style);
        shape->HitTest(v, p, 1);
        shape->HitTestQuad(v, tq_quad{{p, p, p, p}});
        shape->TrackHandle(index, v, p, kC | kF, true);
        shape->TrackHandle(index, v, p, index % 2 ? kC : kF, false);
        for (double value : {shape->GetPosition().x, shape->GetPosition().y, shape->GetSize().width,
                             shape->GetSize().height, shape->GetAngle()}) {
          ASSERT_TRUE(std::isfinite(value));
          ASSERT_LE(std::fabs(value), 1e6);
        }
        for (const ShapeHandle& handle : shape->GetHandles())
          ASSERT_TRUE(std::isfinite(handle.point.x) && std::isfinite(handle.point.y));
      }
  // Stored keys beyond the limit load within it.
  PDF::IRawProps* props = shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  props->SetNumber(u"Ox", -1e30);
  props->SetNumber(u"Oy", 5);
  props->SetNumber(u"Sw", 1e30);
  props->SetNumber(u"Sh", 3e38);
  shape->LoadData();
  EXPECT_EQ(shape->GetPosition().x, -1e6);
  EXPECT_EQ(shape->GetSize().width, 1e6);
  EXPECT_EQ(shape->GetSize().height, 1e6);
}

// The tracking feedback of a shape drawn on a real bitmap context: premultiplied B, G, R, A.
struct CTracked {
  static constexpr int kWidth = 340;
  static constexpr int kHeight = 280;
  std::vector<uint8_t> pixels;
  size_t stride = 0;

  CTracked(IShapeEx* shape, const tq_matrix& device, Viewer::CTrackerStyle* style, IRichContentEx* page,
           bool grips) {
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(kWidth, kHeight, 96, 96, false);
    if (!context || !context->BeginDraw()) return;
    shape->DrawTracking(context.Get(), device, style, page, grips);
    context->EndDraw();
    TComPtr<IWICBitmapLock> lock;
    if (context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()) != S_OK)
      return;
    uint32_t bytes = 0;
    uint8_t* data = nullptr;
    lock->GetDataPointer(&bytes, &data);
    pixels.assign(data, data + bytes);
    stride = bytes / kHeight;
  }
  const uint8_t* At(int x, int y) const { return pixels.data() + size_t(y) * stride + size_t(x) * 4; }
  // Green ink within a pixel of the device point.
  bool Inked(const tq_point& p) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const uint8_t* q = At(int(p.x) + dx, int(p.y) + dy);
        if (q[1] > 100 && q[0] < 100 && q[2] < 100) return true;
      }
    return false;
  }
};

// Tracking draws the outline the figure's rebuild made, under the view: an ellipse touches the
// middle of the box's top edge and keeps away from its corners.
TEST_F(ShapeHandles, TrackingDrawsTheOutlineOfTheLastRebuild) {
  style.SetFrameColor(ColorRecord{ColorTagRGB8, {0, 255, 0}, 0});
  CEllipseBox* shape = NewShape<CEllipseBox>({20, 10}, {100, 50}, 30);
  shape->UpdateGroup();
  const CTracked drawn(shape, tq_matrix(2, 0, 0, 2, 40, 60), &style, page.Get(), false);
  ASSERT_FALSE(drawn.pixels.empty());
  // From the expected-values script: the top middle and the top-left corner of the turned box.
  EXPECT_TRUE(drawn.Inked({205.0000, 86.6987}));
  EXPECT_FALSE(drawn.Inked({118.3975, 36.6987}));
}

// The grips drawn on a real bitmap context sit where the handles are under the view: found by
// their fill colours, their centres are the turned box's corners, its edges' middles and the
// rotation grip.
TEST_F(ShapeHandles, GripsAreDrawnAtTheirDevicePoints) {
  style.SetFrameColor(ColorRecord{ColorTagRGB8, {0, 255, 0}, 0});
  style.SetGripColor(ColorRecord{ColorTagRGB8, {255, 0, 0}, 0});
  style.GetEditorStyle()->SetRotationGripColor(ColorRecord{ColorTagRGB8, {0, 0, 255}, 0});
  CGripBox* shape = NewShape<CGripBox>({20, 10}, {100, 50}, 30);
  const tq_matrix device(2, 0, 0, 2, 40, 60);
  const CTracked drawn(shape, device, &style, page.Get(), true);
  ASSERT_FALSE(drawn.pixels.empty());
  const int width = CTracked::kWidth, height = CTracked::kHeight;
  // A pixel of one pure colour, its neighbours too (which drops the one-pixel connector and the
  // grips' outlines).
  auto is = [&](int x, int y, int channel) {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const uint8_t* p = drawn.At(x, y);
    if (p[3] < 250) return false;
    for (int k = 0; k < 3; ++k)
      if ((k == channel) != (p[k] > 200)) return false;
    return true;
  };
  auto centres = [&](int channel) {
    std::vector<tq_point> sums;
    std::vector<int> counts;
    std::vector<int> label(size_t(width) * height, -1);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        bool inner = true;
        for (int dy = -1; dy <= 1 && inner; ++dy)
          for (int dx = -1; dx <= 1 && inner; ++dx) inner = is(x + dx, y + dy, channel);
        if (!inner) continue;
        // Joined to a labelled pixel above or to the left, else a new grip.
        int l = -1;
        for (auto [dx, dy] : {std::pair{-1, 0}, {0, -1}, {-1, -1}, {1, -1}})
          if (x + dx >= 0 && x + dx < width && y + dy >= 0 && label[size_t(y + dy) * width + x + dx] >= 0)
            l = label[size_t(y + dy) * width + x + dx];
        if (l < 0) {
          l = int(sums.size());
          sums.push_back({0, 0});
          counts.push_back(0);
        }
        label[size_t(y) * width + x] = l;
        sums[l].x += x + 0.5;
        sums[l].y += y + 0.5;
        ++counts[l];
      }
    for (size_t i = 0; i < sums.size(); ++i) sums[i] = {sums[i].x / counts[i], sums[i].y / counts[i]};
    return sums;
  };
  // From the expected-values script: the box turned by 30 degrees under the view.
  const std::vector<tq_point> corners = {{118.3975, 36.6987},  {291.6025, 136.6987}, {241.6025, 223.3013},
                                         {68.3975, 123.3013},  {93.3975, 80.0000},   {205.0000, 86.6987},
                                         {266.6025, 180.0000}, {155.0000, 173.3013}};
  const std::vector<tq_point> red = centres(2);
  ASSERT_EQ(red.size(), corners.size());
  for (const tq_point& want : corners) {
    double best = 1e9;
    for (const tq_point& got : red) best = std::fmin(best, std::hypot(got.x - want.x, got.y - want.y));
    EXPECT_LT(best, 0.75) << want.x << "," << want.y;
  }
  const std::vector<tq_point> blue = centres(0);
  ASSERT_EQ(blue.size(), 1u);
  EXPECT_NEAR(blue[0].x, 218.5000, 0.75);
  EXPECT_NEAR(blue[0].y, 63.3160, 0.75);
  // The outline is drawn too: green pixels on the top edge between its grips.
  EXPECT_TRUE(drawn.Inked(ToDevice(shape, device, {-25, -25})));

  // Without grips (a shape being dragged out) only the outline is drawn.
  const CTracked bare(shape, device, &style, page.Get(), false);
  int greens = 0, others = 0;
  for (size_t i = 0; i + 3 < bare.pixels.size(); i += 4) {
    if (bare.pixels[i + 3] == 0) continue;
    (bare.pixels[i] == 0 && bare.pixels[i + 2] == 0 ? greens : others)++;
  }
  EXPECT_GT(greens, 500);
  EXPECT_EQ(others, 0);
}

// A family's adjustment grips land where its parameters place them: a notched arrow's head and
// shaft grips, drawn in their own colour on a turned box under a scaled view.
TEST_F(ShapeHandles, AdjustmentGripsAreDrawnAtTheirDevicePoints) {
  style.SetFrameColor(ColorRecord{ColorTagRGB8, {0, 255, 0}, 0});
  style.SetGripColor(ColorRecord{ColorTagRGB8, {0, 0, 255}, 0});
  style.GetEditorStyle()->SetRotationGripColor(ColorRecord{ColorTagRGB8, {0, 0, 255}, 0});
  style.GetEditorStyle()->SetSecondGripColor(ColorRecord{ColorTagRGB8, {255, 0, 0}, 0});
  auto* shape = NewShape<CShapeNotchedArrow>({20, 10}, {100, 50}, 30);
  shape->UpdateGroup();
  const tq_matrix device(2, 0, 0, 2, 40, 60);
  const CTracked drawn(shape, device, &style, page.Get(), true);
  ASSERT_FALSE(drawn.pixels.empty());
  // The head grip at (25, -25) and the shaft grip at (-50, 7.5), turned by 30 degrees about the
  // box centre (70, 35) and scaled by the view.
  for (const tq_point& local : {tq_point{25, -25}, tq_point{-50, 7.5}}) {
    tq_matrix matrix;
    shape->GetMatrix(matrix, true);
    tq_point want = local;
    matrix.Multiplied(device).TransformPoint(want);
    int reds = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const uint8_t* p = drawn.At(int(want.x) + dx, int(want.y) + dy);
        reds += p[3] > 250 && p[2] > 200 && p[1] < 60 && p[0] < 60;
      }
    EXPECT_GE(reds, 20) << want.x << ", " << want.y;
  }
}

}  // namespace
}  // namespace TQ::Content
