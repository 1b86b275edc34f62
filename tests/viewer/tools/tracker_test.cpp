// The tracker frame and its style: grips, hit codes under view rotation and flip, drags into moves,
// resizes and rotations, and the style's limits, driven with the pointer words tools receive.

#include "engine/viewer/tools/tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

using Viewer::CTracker;
using Viewer::CTrackerStyle;

constexpr uint32_t kPress = Viewer::kTrackerPress;
constexpr uint32_t kMove = Viewer::kTrackerMove;
constexpr uint32_t kRelease = Viewer::kTrackerRelease;
constexpr uint32_t kCtrl = Viewer::kTrackerCtrl;
constexpr uint32_t kShift = Viewer::kTrackerShift;
// Every grip flag, no side locks.
constexpr uint32_t kAllowed = 0x0FFF;

ISmartPtr<Graphics::CD2DBitmapContext> NewContext(uint32_t w, uint32_t h) {
  return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
}

// A letter-sized page with y up shown at 1 pixel per unit: page (x, y) is view (x, 792 − y).
const tq_matrix kPageToView(1, 0, 0, -1, 0, 792);
const tq_rect kPage(0, 0, 612, 792);
const tq_rect kBox(100, 100, 200, 100);  // view x 100 … 300, y 592 … 692

class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { context = NewContext(700, 800); }

  // Sets up the tracker on the box and draws it so that its grips are hit-tested.
  void Place(CTracker& tracker, const tq_matrix& pageToView, const tq_rect& rect, uint32_t flags) {
    tracker.Reset();
    tracker.SetMatrix(pageToView);
    tracker.SetBounds(kPage);
    tracker.SetFlags(flags);
    tracker.SetRect(rect);
    Redraw(tracker);
  }
  void Redraw(CTracker& tracker) {
    ASSERT_TRUE(context->BeginDraw());
    tracker.Draw(context.Get(), nullptr, Viewer::tracker_line_frame);
    context->EndDraw();
  }
  // Press, one move, release; gives the rectangle the drag produced.
  tq_rect Drag(CTracker& tracker, tq_point from, tq_point to, uint32_t modifiers = 0) {
    EXPECT_EQ(tracker.OnPointer(int32_t(from.x), int32_t(from.y), kPress | modifiers), 1);
    EXPECT_EQ(tracker.OnPointer(int32_t(to.x), int32_t(to.y), kMove | modifiers), 2);
    const tq_rect result = tracker.GetCurrentRect();
    tracker.OnPointer(int32_t(to.x), int32_t(to.y), kRelease | modifiers);
    return result;
  }

  ISmartPtr<Graphics::CD2DBitmapContext> context;
};

void ExpectRect(const tq_rect& got, const tq_rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-6);
  EXPECT_NEAR(got.y, want.y, 1e-6);
  EXPECT_NEAR(got.width, want.width, 1e-6);
  EXPECT_NEAR(got.height, want.height, 1e-6);
}

TEST(TrackerStyle, LimitsAndTheEditingStateHoldAsDocumented) {
  CTracker tracker(false, 3);
  double w = 0, h = 0;
  tracker.GetMinSize(w, h);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(Testing::ErrorOf([&] { tracker.SetMinSize(0.09, 5); }), ErrorInvalidParam);
  EXPECT_EQ(Testing::ErrorOf([&] { tracker.SetMinSize(5, NAN); }), ErrorInvalidParam);
  tracker.GetMinSize(w, h);
  EXPECT_EQ(w, 12);
  tracker.SetMinSize(0.1, 0.1);
  tracker.GetMinSize(w, h);
  EXPECT_EQ(w, 0.1);

  tracker.SetFlags(7);
  EXPECT_EQ(tracker.GetFlags(), 3u);
  // A style of its own, as a tool without a frame keeps one.
  CTrackerStyle own(3);
  own.SetFlags(7);
  EXPECT_EQ(own.GetFlags(), 3u);
  EXPECT_FALSE(own.HasSideLocks());
  EXPECT_TRUE(CTrackerStyle(0xF000).HasSideLocks());

  Viewer::IEditorTrackerStyle* editor = tracker.GetEditorStyle();
  editor->SetRotationGripSize(30);
  EXPECT_EQ(tracker.RotationGripDistance(), 30);
  editor->SetRotationGripSize(7);
  editor->SetRotationGripDistance(5);
  EXPECT_EQ(tracker.RotationGripDistance(), 7);
  editor->SetSecondGripSize(1);
  EXPECT_EQ(tracker.GripSize(Viewer::tracker_grip_second), 2);

  EXPECT_EQ(tracker.GripSize(Viewer::tracker_grip_normal), 4);
  EXPECT_EQ(tracker.LineColor(0).data[2], 120);
  tracker.SetEditing(true);
  EXPECT_EQ(tracker.GripSize(Viewer::tracker_grip_normal), 5);
  const ColorRecord active = tracker.LineColor(0);
  EXPECT_EQ(active.tag, ColorTagRGB8);
  EXPECT_EQ(active.data[0], 128);
  EXPECT_EQ(active.data[1], 128);
  EXPECT_EQ(active.data[2], 128);
  editor->SetGripSize(0.5);
  EXPECT_EQ(tracker.GripSize(Viewer::tracker_grip_normal), 1);
  // Line kind 3 and the rotation grip keep their own settings in both states.
  EXPECT_EQ(tracker.LineDash(3), 2);
  EXPECT_EQ(tracker.GripShape(Viewer::tracker_grip_rotation), Viewer::tracker_shape_circle);
}

TEST(TrackerStyle, HitGroupsSortHandleCodesIntoGripKinds) {
  const int want[] = {0, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 3, 2};
  for (int code = 0; code <= 13; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Viewer::TrackerHitGroup(code), want[code]);
  }
  EXPECT_EQ(Viewer::TrackerHitGroup(-1), 2);
}

TEST_F(TrackerTest, PressesOutsideGripsAndMovesWithoutPressStartNothing) {
  CTracker tracker(false, kAllowed);
  Place(tracker, kPageToView, kBox, 3);
  EXPECT_EQ(tracker.OnPointer(20, 20, kMove), 0);
  EXPECT_EQ(tracker.OnPointer(20, 20, kPress), 0);
  EXPECT_FALSE(tracker.IsDragging());
  EXPECT_EQ(tracker.OnPointer(200, 640, kPress), 1);
  EXPECT_TRUE(tracker.IsMoving());
  EXPECT_EQ(tracker.OnPointer(250, 640, kPress), 1);
  EXPECT_EQ(tracker.OnPointer(210, 640, kMove), 2);
  ExpectRect(tracker.GetCurrentRect(), tq_rect(110, 100, 200, 100));
  EXPECT_EQ(tracker.OnPointer(210, 640, kRelease), 0);
  EXPECT_FALSE(tracker.IsDragging());
}

TEST_F(TrackerTest, DragsResizeMoveAndStopAtLimits) {
  struct Case {
    const char* name;
    tq_rect rect;
    tq_point from, to;
    uint32_t modifiers;
    tq_rect want;
  };
  const Case cases[] = {
      // The bottom-right grip pulled far up and left stops at the 12 × 6 minimum, right and low-y
      // sides moving.
      {"minimum size", kBox, {300, 692}, {100, 592}, 0, {100, 194, 12, 6}},
      {"move stops at the left bound", kBox, {200, 640}, {-300, 640}, 0, {0, 100, 200, 100}},
      {"move stops at the top bound", kBox, {200, 640}, {200, -400}, 0, {100, 692, 200, 100}},
      {"a box wider than the bounds keeps the left side",
       {-50, 100, 700, 100},
       {300, 640},
       {310, 640},
       0,
       {0, 100, 700, 100}},
      {"shift widens both ways", kBox, {301, 642}, {321, 642}, kShift, {80, 100, 240, 100}},
      {"top side drags only y", kBox, {200, 591}, {230, 571}, 0, {100, 100, 200, 120}},
      {"left side stops at the bound", kBox, {99, 642}, {-200, 642}, 0, {0, 100, 300, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTracker tracker(false, kAllowed);
    Place(tracker, kPageToView, c.rect, 3);
    ExpectRect(Drag(tracker, c.from, c.to, c.modifiers), c.want);
  }
}

TEST_F(TrackerTest, ProportionalDragsKeepTheAspect) {
  for (bool keepAspect : {true, false}) {
    SCOPED_TRACE(keepAspect);
    CTracker tracker(false, kAllowed);
    tracker.SetKeepAspect(keepAspect);
    Place(tracker, kPageToView, kBox, 3);
    const tq_rect r = Drag(tracker, {300, 692}, {360, 700}, keepAspect ? 0 : kCtrl);
    EXPECT_NEAR(r.width / r.height, 2.0, 1e-9);
    EXPECT_GT(r.width, 200);
    // The opposite corner stays.
    EXPECT_NEAR(r.x, 100, 1e-9);
    EXPECT_NEAR(r.Bottom(), 200, 1e-9);
  }
  // A keep-aspect frame has only corners and the move area.
  CTracker tracker(false, kAllowed);
  tracker.SetKeepAspect(true);
  Place(tracker, kPageToView, kBox, 7);
  EXPECT_EQ(tracker.GetGripMask(), 0x10Fu);
}

TEST_F(TrackerTest, GripCodesFollowViewRotationAndFlip) {
  struct Case {
    const char* name;
    tq_matrix pageToView;
    bool flip;
    // The sides of the page box that the grip shown at the view's top-left moves.
    bool left, low;
  };
  const Case cases[] = {
      {"y-up page, no turn", kPageToView, false, true, false},
      {"y-down page", tq_matrix(1, 0, 0, 1, 0, 0), true, true, true},
      // Turned a quarter clockwise: view x = page y, view y = page x.
      {"y-up page turned 90", tq_matrix(0, 1, 1, 0, 0, 0), false, true, true},
      // Upside down: view x = 612 − page x, view y = page y.
      {"y-up page turned 180", tq_matrix(-1, 0, 0, 1, 612, 0), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTracker tracker(c.flip, kAllowed);
    Place(tracker, c.pageToView, kBox, 3);
    tq_rect view = kBox;
    view.Transform(c.pageToView);
    const tq_point grip = view.TopLeft();
    // Outward in the view by 10 pixels each way.
    const tq_rect r = Drag(tracker, grip, {grip.x - 10, grip.y - 10});
    EXPECT_EQ(tracker.GetHitCode(), Viewer::tracker_hit_top_left);
    EXPECT_NEAR(r.width, 210, 1e-9);
    EXPECT_NEAR(r.height, 110, 1e-9);
    EXPECT_NEAR(r.x, c.left ? 90 : 100, 1e-9);
    EXPECT_NEAR(r.y, c.low ? 90 : 100, 1e-9);
  }
}

TEST_F(TrackerTest, ATurnedFrameIsHitWhereItIsDrawn) {
  CTracker tracker(false, kAllowed);
  Place(tracker, kPageToView, kBox, 3);
  tracker.SetAngle(90);
  Redraw(tracker);
  // The bottom-right corner (300, 692), turned a quarter about the centre (200, 642).
  EXPECT_EQ(tracker.HitTest(150, 742), Viewer::tracker_hit_bottom_right);
  EXPECT_EQ(tracker.HitTest(300, 692), 0u);
  EXPECT_EQ(tracker.GetCursor(150, 742), Viewer::tracker_cursor_bottom_right);
}

TEST_F(TrackerTest, RotateHitCodeMapsEveryCodeOfAQuarterTurn) {
  CTracker tracker(false, kAllowed);
  tracker.SetMatrix(tq_matrix(0, 1, 1, 0, 0, 0));  // 270 for a y-up page
  const uint32_t from[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
  const uint32_t want[] = {0x04, 0x01, 0x08, 0x02, 0x20, 0x80, 0x10, 0x40, 0x100, 0x200};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tracker.RotateHitCode(from[i]), want[i]) << i;
  CTracker flipped(true, kAllowed);
  flipped.SetMatrix(tq_matrix(0, 1, -1, 0, 0, 0));  // 90
  EXPECT_EQ(flipped.RotateHitCode(0x01), 0x02u);
  EXPECT_EQ(flipped.RotateHitCode(0x20), 0x10u);
}

TEST_F(TrackerTest, CtrlSnapsRotationToFifteenDegrees) {
  for (bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl);
    CTracker tracker(false, kAllowed);
    Place(tracker, kPageToView, kBox, 7);
    // The rotation grip sits 20 + 7 pixels above the top edge's middle.
    EXPECT_EQ(tracker.HitTest(200, 565), Viewer::tracker_hit_rotate);
    EXPECT_EQ(tracker.GetCursor(200, 565), Viewer::tracker_cursor_rotate);
    Drag(tracker, {200, 565}, {250, 525}, ctrl ? kCtrl : 0);
    const double angle = tracker.GetAngle();
    const double free = std::atan2(525 - 642.0, 50.0) * 180 / M_PI + 90;
    if (ctrl)
      EXPECT_NEAR(angle, 30, 1e-9);
    else
      EXPECT_NEAR(angle, free, 1e-9);
  }
}

TEST_F(TrackerTest, FlagsChooseTheGrips) {
  struct Case {
    uint32_t flags;
    uint32_t mask;
    tq_point press;
    uint32_t hit;
  };
  const Case cases[] = {
      {1, 0x101, {100, 592}, 0x100},  // move only: even the corner grip moves
      {2, 0x00F, {200, 640}, 0},      // corners only: no move area
      {2, 0x00F, {300, 692}, 0x008}, {3, 0x1FF, {200, 693}, 0x080},
      {5, 0x300, {310, 700}, 0},     {7, 0x3FF, {200, 565}, 0x200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    CTracker tracker(false, kAllowed);
    Place(tracker, kPageToView, kBox, c.flags);
    EXPECT_EQ(tracker.GetGripMask(), c.mask);
    EXPECT_EQ(tracker.HitTest(c.press.x, c.press.y), c.hit);
  }
}

TEST_F(TrackerTest, ANarrowFrameDropsTheRotationAndTwoCornerGrips) {
  CTracker tracker(false, kAllowed);
  Place(tracker, kPageToView, tq_rect(100, 100, 8, 100), 7);
  std::set<uint32_t> codes;
  for (const auto& grip : tracker.GetGrips()) codes.insert(grip.code);
  EXPECT_FALSE(codes.count(0x200));
  EXPECT_FALSE(codes.count(0x002));
  EXPECT_FALSE(codes.count(0x004));
  EXPECT_TRUE(codes.count(0x008));
  EXPECT_TRUE(codes.count(0x001));
  EXPECT_TRUE(codes.count(0x100));
}

TEST_F(TrackerTest, CreateModeSpansARubberBandInsideTheBounds) {
  CTracker tracker(false, kAllowed);
  tracker.SetMatrix(kPageToView);
  tracker.SetBounds(kPage);
  tracker.SetCreating(true);
  EXPECT_EQ(tracker.OnPointer(100, 692, kPress), 1);
  EXPECT_EQ(tracker.OnPointer(-50, 592, kMove), 2);
  ExpectRect(tracker.GetCurrentRect(), tq_rect(0, 100, 100, 100));
  // Ctrl makes a square that keeps the start corner.
  tracker.OnPointer(250, 642, kMove | kCtrl);
  ExpectRect(tracker.GetCreateRect(false), tq_rect(100, 100, 50, 50));
  // Shift spans about the start point.
  tracker.OnPointer(120, 682, kMove | kShift);
  ExpectRect(tracker.GetCreateRect(false), tq_rect(80, 90, 40, 20));
  ExpectRect(tracker.GetCreateRect(true), tq_rect(80, 682, 40, 20));
  EXPECT_EQ(tracker.GetCursor(100, 692), Viewer::tracker_cursor_outside);
}

TEST_F(TrackerTest, TheFrameIsDrawnInItsColourAndTheCursorSeesItsInside) {
  CTracker tracker(false, kAllowed);
  ASSERT_TRUE(context->BeginDraw());
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  context->Clear(white, true, 1);
  context->EndDraw();
  Place(tracker, kPageToView, kBox, 3);
  TComPtr<IWICBitmapLock> lock;
  ASSERT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0, stride = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  // Blue, green, red at the middle of the left edge, between grips: the frame colour 0, 0, 120.
  // A one-pixel line on a whole coordinate may share its ink between two pixel columns.
  const uint8_t* px = data + 617 * stride + 99 * 4;
  const uint8_t* next = px + 4;
  const uint8_t* darker = px[2] < next[2] ? px : next;
  EXPECT_GT(darker[0], darker[2] + 40);
  EXPECT_LT(darker[1], 200);
  // A normal grip is filled blue at the bottom-right corner.
  const uint8_t* grip = data + 690 * stride + 298 * 4;
  EXPECT_GT(grip[0], 200);
  EXPECT_LT(grip[2], 40);
  lock.Reset();
  EXPECT_EQ(tracker.GetCursor(150, 620), Viewer::tracker_cursor_move);
  tracker.SetFlags(2);
  Redraw(tracker);
  EXPECT_EQ(tracker.GetCursor(150, 620), Viewer::tracker_cursor_inside);
  EXPECT_EQ(tracker.GetCursor(20, 20), Viewer::tracker_cursor_outside);
}

TEST_F(TrackerTest, PartsOfASelectionGrowTheFrameAndDropTheRotationGrip) {
  CTracker tracker(false, kAllowed);
  Place(tracker, kPageToView, tq_rect{}, 7);
  tracker.AddRect({100, 100, 100, 100});
  tracker.AddRect({200, 100, 100, 100});
  ExpectRect(tracker.GetRect(), kBox);
  Redraw(tracker);
  // The frame grows by its line width, so the corner grip's hit area reaches one pixel further.
  EXPECT_EQ(tracker.HitTest(306, 698), Viewer::tracker_hit_bottom_right);
  for (const auto& grip : tracker.GetGrips()) EXPECT_NE(grip.code, Viewer::tracker_hit_rotate);
  // The grip a control renderer asks for: its hit square is the grip grown by the tolerance.
  tq_rect hit{};
  tracker.GetGripRect(hit, nullptr, tq_point(50, 50), Viewer::tracker_hit_second, 0, 0);
  ExpectRect(hit, tq_rect(44, 44, 12, 12));
}

TEST_F(TrackerTest, SideLocksTakeFixedSidesFromTheBounds) {
  CTracker tracker(false, 0xF007);
  tracker.SetMatrix(kPageToView);
  tracker.SetBounds(kPage);
  tracker.SetFlags(Viewer::kTrackerSideLeft | Viewer::kTrackerSideRight);
  tracker.SetRect(kBox);
  ExpectRect(tracker.GetRect(), tq_rect(100, 0, 200, 792));
  tracker.SetFlags(1);
  EXPECT_EQ(tracker.GetFlags(), 1u);
  Redraw(tracker);
  EXPECT_EQ(tracker.GetGripMask(), 0x100u);
}

TEST_F(TrackerTest, DamagedRectanglesDrawAndDragWithoutFaults) {
  const double nan = std::nan("");
  const tq_rect rects[] = {
      {nan, 100, 200, 100}, {0, 0, 1e38, 1e38}, {1e38, -1e38, 1e38, 1e38}, {100, 100, 0, 0}};
  for (const tq_rect& rect : rects) {
    SCOPED_TRACE(rect.x);
    CTracker tracker(false, kAllowed);
    Place(tracker, kPageToView, rect, 7);
    for (uint32_t modifiers : {0u, kCtrl, kShift}) {
      tracker.OnPointer(100, 692, kPress | modifiers);
      tracker.OnPointer(150, 600, kMove | modifiers);
      const tq_rect r = tracker.GetCurrentRect();
      (void)r;
      tracker.GetCursor(150, 600);
      Redraw(tracker);
      tracker.OnPointer(150, 600, kRelease);
    }
  }
}

}  // namespace
}  // namespace TQ
