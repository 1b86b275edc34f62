// The control's gestures on the real engine viewer: Ctrl+wheel zooms one step of the zoom table,
// the wheel scrolls, pans clamp at 0 and at content minus view, quarter turns need more than 30
// degrees in one update, a pinch keeps the point between the fingers where it was, a page swipe
// steps a page (and another swipe scrolls with the finger), double taps and holds reach the engine
// once each, nothing moves while the engine owns the press, and pinch scales of 0, 1e-9 and 1e9
// leave a usable zoom.

#include <cmath>

#include "tests/winrt/viewer_control/input_fixture.h"

namespace TQ::UWP::Testing {
namespace {

namespace Xaml = Platform::Xaml;
using namespace TQ::Viewer;
using Xaml::MouseButton;

class GestureTest : public InputTest {
 protected:
  // One update of a manipulation with exactly these values, as the recognizer raises it.
  void Update(float rotation, float scale, Platform::Point at = {200, 150},
              Platform::Point translation = {}) {
    Xaml::ManipulationUpdatedEventArgs args;
    args.position = at;
    args.delta.rotation = rotation;
    args.delta.scale = scale;
    args.delta.translation = translation;
    Xaml::CGestureRecognizer* recognizer = control->GetGestureRecognizer();
    recognizer->ManipulationUpdated().Raise(recognizer, args);
  }
  double NextStep(double zoom, bool out) {
    IZoomScale* scale = Canvas()->GetZoomScale();
    double best = zoom;
    for (uint32_t i = 0; i < scale->GetStepCount(); ++i) {
      const double step = scale->GetStep(i);
      if (!out && step > zoom + 1e-9 && (best == zoom || step < best)) best = step;
      if (out && step < zoom - 1e-9 && (best == zoom || step > best)) best = step;
    }
    return best;
  }
};

TEST_F(GestureTest, CtrlWheelZoomsOneStepOfTheTableAndTheWheelScrolls) {
  Show();
  const double z0 = Canvas()->GetZoom();
  In().SetModifiers(Xaml::ModifierControl);
  In().MouseWheel(120, 200, 150);
  const double z1 = Canvas()->GetZoom();
  EXPECT_DOUBLE_EQ(z1, NextStep(z0, false));
  In().MouseWheel(-120 * 3, 200, 150);  // three notches are still one step
  EXPECT_DOUBLE_EQ(Canvas()->GetZoom(), NextStep(z1, true));
  In().SetModifiers(0);
  const uint32_t y0 = Canvas()->GetScrollY();
  In().MouseWheel(-120, 200, 150);
  EXPECT_EQ(Canvas()->GetScrollY(), y0 + static_cast<uint32_t>(Xaml::CGestureRecognizer::kWheelNotchDips));
  In().MouseWheel(120 * 100, 200, 150);
  EXPECT_EQ(Canvas()->GetScrollY(), 0u);
}

TEST_F(GestureTest, PansFollowTheFingerAndClampAtZeroAndContentMinusView) {
  Show();
  const uint32_t content = Canvas()->GetContentHeight();
  ASSERT_GT(content, 300u);
  Canvas()->SetScrollY(100);
  In().TouchDown(1, 200, 100);
  In().TouchMove(1, 200, 250);  // down by 150: stops at the top
  EXPECT_EQ(Canvas()->GetScrollY(), 0u);
  In().TouchMove(1, 200, 50);  // up by 200
  EXPECT_EQ(Canvas()->GetScrollY(), 200u);
  In().TouchMove(1, 200, -1e6f);
  EXPECT_EQ(Canvas()->GetScrollY(), content - 300);
  In().TouchUp(1, 200, -1e6f);

  // The mouse drags only with EnableMouseDrag.
  const uint32_t bottom = Canvas()->GetScrollY();
  In().MouseDown(MouseButton::Left, 200, 100);
  In().MouseMove(200, 200);
  In().MouseUp(MouseButton::Left, 200, 200);
  EXPECT_EQ(Canvas()->GetScrollY(), bottom);
  control->SetEnableMouseDrag(true);
  In().MouseDown(MouseButton::Left, 200, 100);
  In().MouseMove(200, 200);
  In().MouseUp(MouseButton::Left, 200, 200);
  EXPECT_EQ(Canvas()->GetScrollY(), bottom - 100);
}

TEST_F(GestureTest, QuarterTurnsNeedMoreThanThirtyDegreesInOneUpdate) {
  Show();
  control->SetEnableRotateGesture(true);
  struct Case {
    uint32_t from;
    float rotation;
    uint32_t to;
  } cases[] = {{270, 31, 0},  {0, -31, 270},  {0, 30, 0},   {0, -30, 0},
               {90, 45, 180}, {180, -90, 90}, {0, 29.9f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    Canvas()->SetRotation(static_cast<int32_t>(c.from));
    Update(c.rotation, 1);
    EXPECT_EQ(Canvas()->GetRotation(), c.to);
  }
  // Off by default.
  control->SetEnableRotateGesture(false);
  Canvas()->SetRotation(0);
  Update(60, 1);
  EXPECT_EQ(Canvas()->GetRotation(), 0u);
}

// Touch screens deliver the fingers of a pinch one move at a time, and in no set order: each move
// is an update of its own, whose centre has moved and whose scale is that finger's share. Whatever
// the order, the speeds and the direction, the content under the fingers' first centre ends under
// their last centre, and the zoom grows by the ratio of their spreads.
TEST_F(GestureTest, APinchKeepsThePointBetweenTheFingersInPlaceWhateverTheDeliveryOrder) {
  enum class Order { InTurn, SecondFirst, OneThenOther };
  using enum Order;
  struct Case {
    const char* name;
    Order order;
    Platform::Point a0, b0, a1, b1;  // the fingers' first and last places (DIPs)
    int steps;
    float dpi = 96.0f;
  } cases[] = {
      {"x1.25, in turn", InTurn, {180, 140}, {280, 140}, {167.5f, 140}, {292.5f, 140}, 8},
      {"x1.25, second first", SecondFirst, {180, 140}, {280, 140}, {167.5f, 140}, {292.5f, 140}, 8},
      {"x1.25, one then other", OneThenOther, {180, 140}, {280, 140}, {167.5f, 140}, {292.5f, 140}, 8},
      {"x2, 24 small moves", InTurn, {190, 140}, {270, 140}, {150, 140}, {310, 140}, 24},
      {"x2, one then other", OneThenOther, {190, 140}, {270, 140}, {150, 140}, {310, 140}, 24},
      {"x1.5 upright", InTurn, {230, 100}, {230, 180}, {230, 80}, {230, 200}, 10},
      {"x1.5 upright, one then other", OneThenOther, {230, 100}, {230, 180}, {230, 80}, {230, 200}, 10},
      {"x2 upright, one move each", OneThenOther, {230, 100}, {230, 180}, {230, 60}, {230, 220}, 1},
      {"x0.8 slanted", SecondFirst, {180, 90}, {280, 190}, {190, 100}, {270, 180}, 8},
      {"uneven speeds", InTurn, {180, 120}, {260, 160}, {132, 96}, {276, 168}, 12},
      {"x1.25 at 144 dpi", InTurn, {180, 140}, {280, 140}, {167.5f, 140}, {292.5f, 140}, 8, 144},
      {"uneven speeds at 144 dpi", SecondFirst, {180, 120}, {260, 160}, {132, 96}, {276, 168}, 12, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Show(5, false, c.dpi);
    const double px = c.dpi / 96.0;
    // Content larger than the view both ways, away from its edges, so that the pans that follow
    // the fingers' centre are never clamped.
    Canvas()->SetZoom(1.0);
    Canvas()->SetScrollPos(200, 300);
    const int32_t page = Canvas()->GetCurrentPage();
    const double z0 = Canvas()->GetZoom();
    // The page point under the first centre, without the rounding of the canvas's conversions.
    const tq_point c0{(c.a0.X + c.b0.X) / 2 * px, (c.a0.Y + c.b0.Y) / 2 * px};
    tq_matrix m;
    ASSERT_TRUE(Canvas()->GetPageMatrix(page, m));
    ASSERT_TRUE(m.Invert());
    tq_point origin = Canvas()->GetViewOrigin();
    tq_point onPage{c0.x - origin.x, c0.y - origin.y};
    m.TransformPoint(onPage);

    const auto at = [&](Platform::Point from, Platform::Point to, int i) {
      const float t = static_cast<float>(i) / static_cast<float>(c.steps);
      return Platform::Point{from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t};
    };
    const auto move = [&](uint32_t finger, int i) {
      const Platform::Point p = finger == 1 ? at(c.a0, c.a1, i) : at(c.b0, c.b1, i);
      In().TouchMove(finger, p.X, p.Y);
    };
    In().TouchDown(1, c.a0.X, c.a0.Y);
    In().TouchDown(2, c.b0.X, c.b0.Y);
    if (c.order == OneThenOther) {
      for (int i = 1; i <= c.steps; ++i) move(1, i);
      for (int i = 1; i <= c.steps; ++i) move(2, i);
    } else {
      for (int i = 1; i <= c.steps; ++i) {
        move(c.order == InTurn ? 1 : 2, i);
        move(c.order == InTurn ? 2 : 1, i);
      }
    }
    In().TouchUp(1, c.a1.X, c.a1.Y);
    In().TouchUp(2, c.b1.X, c.b1.Y);

    const double spread0 = std::hypot(c.b0.X - c.a0.X, c.b0.Y - c.a0.Y);
    const double spread1 = std::hypot(c.b1.X - c.a1.X, c.b1.Y - c.a1.Y);
    EXPECT_NEAR(Canvas()->GetZoom() / z0, spread1 / spread0, 1e-4);
    ASSERT_TRUE(Canvas()->GetPageMatrix(page, m));
    m.TransformPoint(onPage);
    origin = Canvas()->GetViewOrigin();
    const tq_point c1{(c.a1.X + c.b1.X) / 2 * px, (c.a1.Y + c.b1.Y) / 2 * px};
    EXPECT_NEAR(onPage.x + origin.x, c1.x, 1.0);
    EXPECT_NEAR(onPage.y + origin.y, c1.y, 1.0);
  }
}

TEST_F(GestureTest, ExtremePinchScalesLeaveAUsableZoom) {
  Show();
  IZoomScale* scale = Canvas()->GetZoomScale();
  for (float s : {0.0f, 1e-9f, 1e9f, 1.00005f}) {
    SCOPED_TRACE(s);
    Update(0, s);
    const double zoom = Canvas()->GetZoom();
    EXPECT_TRUE(std::isfinite(zoom));
    EXPECT_GE(zoom, scale->GetMinZoom() - 1e-9);
    EXPECT_LE(zoom, scale->GetMaxZoom() + 1e-9);
  }
  const double z = Canvas()->GetZoom();
  Update(0, 1.00005f);  // below the threshold
  EXPECT_EQ(Canvas()->GetZoom(), z);
}

TEST_F(GestureTest, NothingMovesWhileTheEngineOwnsThePress) {
  Show();
  const uint32_t y0 = Canvas()->GetScrollY();
  recorder->cancel = true;  // an application handler takes every pointer action
  In().TouchDown(1, 200, 250);
  In().TouchMove(1, 200, 50);
  In().TouchUp(1, 200, 50);
  EXPECT_EQ(Canvas()->GetScrollY(), y0);
  recorder->cancel = false;
  In().TouchDown(1, 200, 250);
  In().TouchMove(1, 200, 50);
  In().TouchUp(1, 200, 50);
  EXPECT_EQ(Canvas()->GetScrollY(), y0 + 200);
}

TEST_F(GestureTest, ADoubleTapAndAHoldReachTheEngineOnceEach) {
  Show();
  In().TouchDown(1, 100, 120);
  In().TouchUp(1, 100, 120);
  ui->Advance(100);
  In().TouchDown(1, 102, 121);
  In().TouchUp(1, 102, 121);
  const std::vector<PointerRecord> taps = recorder->Of(PointerDoubleTap);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].x, 102);
  EXPECT_EQ(taps[0].word, PointerDoubleTap | PointerDeviceTouch);

  ui->Advance(1000);
  recorder->records.clear();
  In().TouchDown(1, 150, 160);
  ui->Advance(Xaml::CGestureRecognizer::kHoldDelayMs + 200);
  In().TouchUp(1, 150, 160);
  const std::vector<PointerRecord> holds = recorder->Of(PointerHold);
  ASSERT_EQ(holds.size(), 1u);
  EXPECT_EQ(holds[0].x, 150);
  EXPECT_EQ(holds[0].word, PointerHold | PointerDeviceTouch);
  EXPECT_EQ(recorder->Of(PointerRightTap).size(), 1u);  // letting go of a hold

  // A hold that moves away is canceled: Exit at (0, 0).
  recorder->records.clear();
  In().TouchDown(1, 150, 160);
  ui->Advance(Xaml::CGestureRecognizer::kHoldDelayMs);
  In().TouchMove(1, 150, 200);
  In().TouchUp(1, 150, 200);
  const std::vector<PointerRecord> exits = recorder->Of(PointerExit);
  ASSERT_GE(exits.size(), 1u);
  EXPECT_EQ(exits[0].x, 0);
  EXPECT_EQ(exits[0].y, 0);
  EXPECT_EQ(exits[0].word, PointerExit | PointerDeviceTouch);
}

TEST_F(GestureTest, TouchKeptForGesturesStillPansButReachesNoTool) {
  Show();
  control->SetTouchForGesturesOnly(true);
  const uint32_t y0 = Canvas()->GetScrollY();
  In().TouchDown(1, 200, 250);
  In().TouchMove(1, 200, 150);
  In().TouchUp(1, 200, 150);
  EXPECT_EQ(Canvas()->GetScrollY(), y0 + 100);
  ui->Advance(1000);
  for (int i = 0; i < 2; ++i) {
    In().TouchDown(1, 100, 100);
    In().TouchUp(1, 100, 100);
  }
  In().TouchDown(1, 100, 100);
  ui->Advance(Xaml::CGestureRecognizer::kHoldDelayMs);
  In().TouchUp(1, 100, 100);
  EXPECT_TRUE(recorder->records.empty());
  EXPECT_FALSE(control->GetEngineViewer()->GetConfig()->GetTouchMode());
}

TEST_F(GestureTest, AHorizontalSwipeStepsAPageAndOtherSwipesScrollWithTheFinger) {
  Show(5, true);
  // Made on a touch screen: touch mode, with inertia.
  EXPECT_TRUE(control->IsTouchInputMode());
  EXPECT_NE(control->GetGestureRecognizer()->GetGestureSettings() & Xaml::ManipulationTranslateInertia, 0u);
  Xaml::CGestureRecognizer* recognizer = control->GetGestureRecognizer();
  recognizer->SetGestureSettings(recognizer->GetGestureSettings() | Xaml::GestureCrossSlide);
  recognizer->SetCrossSlideHorizontally(true);
  // A page swipe steps as the page buttons do; by the page grid, each step is one page.
  control->SetSnapToPageNavigationButtons(true);
  ASSERT_EQ(Canvas()->GetCurrentPage(), 0);
  // 15 % of the width to the left and 3 % of the height: the next page.
  In().TouchDown(1, 300, 100);
  In().TouchMove(1, 280, 99);
  In().TouchUp(1, 240, 91);
  EXPECT_EQ(Canvas()->GetCurrentPage(), 1);
  // To the right: back again.
  In().TouchDown(1, 100, 100);
  In().TouchMove(1, 120, 101);
  In().TouchUp(1, 160, 109);
  EXPECT_EQ(Canvas()->GetCurrentPage(), 0);
  // 15 % and 6 %: no step; the view moves by the swipe, clamped as a pan.
  const uint32_t y0 = Canvas()->GetScrollY();
  In().TouchDown(1, 300, 100);
  In().TouchMove(1, 280, 98);
  In().TouchUp(1, 240, 82);
  EXPECT_EQ(Canvas()->GetCurrentPage(), 0);
  EXPECT_EQ(Canvas()->GetScrollY(), y0 + 18);
}

}  // namespace
}  // namespace TQ::UWP::Testing
