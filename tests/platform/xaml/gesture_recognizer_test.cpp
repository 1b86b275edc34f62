// The gesture recognizer on the virtual clock: taps and double taps, right taps, holds and their
// cancellation, one- and two-contact manipulations (translation, scale, rotation), inertia after a
// flick, the wheel as a manipulation, horizontal cross-slides, CompleteGesture, and input it must
// survive (non-finite points, a hundred contacts, handlers that throw).

#include "platform/xaml/gesture_recognizer.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/xaml/xaml_test_support.h"

namespace TQ::Platform::Xaml::Test {
namespace {

// Feeds hand-made pointer points to a gesture recognizer and compares the events it raises with
// the expected sequence. SetUp makes a recognizer for each test and subscribes handlers that
// append short names to one shared log and keep the event arguments in lists. Down, Move, Up and
// Tap send contacts, and the tests move the virtual clock themselves, so holds and inertia run
// only inside clock->Advance. The log tells the order of events, while the lists and Total tell
// how far, how much and where. A test with several rounds clears whatever it compares before the
// next round.
class GestureRecognizerTest : public XamlTest {
 protected:
  void SetUp() override {
    XamlTest::SetUp();
    recognizer = NewRtObject<CGestureRecognizer>();
    // Tests that need inertia, mouse holds or cross-slides add those flags to this set through
    // GetGestureSettings.
    recognizer->SetGestureSettings(kManipulationSettings | GestureTap | GestureDoubleTap | GestureHold |
                                   GestureRightTap);
    recognizer->Tapped().Add([this](CGestureRecognizer*, const TappedEventArgs& a) {
      log.push_back("tap" + std::to_string(a.tapCount));
      lastAt = a.position;
    });
    recognizer->RightTapped().Add([this](CGestureRecognizer*, const RightTappedEventArgs& a) {
      log.push_back("right");
      lastAt = a.position;
    });
    recognizer->Holding().Add([this](CGestureRecognizer*, const HoldingEventArgs& a) {
      // Indexed by the numeric holding state, so the order here has to match the enum: 0 started,
      // 1 completed, 2 canceled. A further state would read past the array.
      static const char* names[] = {"hold-started", "hold-completed", "hold-canceled"};
      log.push_back(names[static_cast<int>(a.holdingState)]);
    });
    recognizer->ManipulationStarted().Add(
        [this](CGestureRecognizer*, const ManipulationStartedEventArgs&) { log.push_back("started"); });
    recognizer->ManipulationUpdated().Add([this](CGestureRecognizer*, const ManipulationUpdatedEventArgs& a) {
      updates.push_back(a);
      // A run of updates leaves one "updated" in the log, so the expected logs don't depend on how
      // many steps a manipulation took. The updates list keeps each of them for counts and sums.
      if (log.empty() || log.back() != "updated") log.push_back("updated");
    });
    recognizer->ManipulationCompleted().Add(
        [this](CGestureRecognizer*, const ManipulationCompletedEventArgs& a) {
          log.push_back("completed");
          completed = a;
        });
    recognizer->CrossSliding().Add([this](CGestureRecognizer*, const CrossSlidingEventArgs& a) {
      slides.push_back(a);
      // The state is logged as its number, so the expected logs read "slide0", "slide1" and so on.
      log.push_back("slide" + std::to_string(static_cast<int>(a.crossSlidingState)));
    });
  }
  void TearDown() override {
    // The handlers capture the fixture, so the recognizer is closed and released while the log and
    // the lists still exist.
    recognizer->Close();
    recognizer.Reset();
    XamlTest::TearDown();
  }

  // Builds a pressed touch point unless told otherwise. Up uses it too, so even a release carries
  // isInContact and the left button: the recognizer learns of the release from the method called,
  // not from the point.
  static PointerPoint At(uint32_t id, float x, float y, PointerDeviceType device = PointerDeviceType::Touch) {
    PointerPoint p;
    p.pointerId = id;
    p.deviceType = device;
    p.position = p.rawPosition = Point{x, y};
    p.isInContact = true;
    p.properties.isLeftButtonPressed = true;
    return p;
  }
  void Down(uint32_t id, float x, float y) { recognizer->ProcessDownEvent(At(id, x, y)); }
  // Sends a list of one point, so two Moves are two calls and can give two updates.
  void Move(uint32_t id, float x, float y) { recognizer->ProcessMoveEvents({At(id, x, y)}); }
  void Up(uint32_t id, float x, float y) { recognizer->ProcessUpEvent(At(id, x, y)); }
  // Press and release share one moment and one place, and the contact is number 1 each time. Only
  // the clock and the coordinates set two taps apart.
  void Tap(float x, float y) {
    Down(1, x, y);
    Up(1, x, y);
  }
  // Combines the steps into one change: translations and rotations add up, scales multiply. Steps
  // of scale 2 and 0.5 together give 1, where adding would give 2.5. With no updates the result is
  // a default ManipulationDelta.
  ManipulationDelta Total() const {
    ManipulationDelta total;
    for (const auto& u : updates) {
      total.translation.X += u.delta.translation.X;
      total.translation.Y += u.delta.translation.Y;
      total.scale *= u.delta.scale;
      total.rotation += u.delta.rotation;
    }
    return total;
  }

  CRuntimePtr<CGestureRecognizer> recognizer;
  std::vector<std::string> log;
  std::vector<ManipulationUpdatedEventArgs> updates;
  std::vector<CrossSlidingEventArgs> slides;
  // Holds the arguments of the latest completion only; a new manipulation overwrites them.
  ManipulationCompletedEventArgs completed;
  Point lastAt;
};

using Log = std::vector<std::string>;

TEST_F(GestureRecognizerTest, TapsCountTwoOnlyWhenCloseInTimeAndPlace) {
  Tap(100, 100);
  clock->Advance(200);
  Tap(105, 103);  // second tap: near and soon
  clock->Advance(200);
  Tap(105, 103);  // a third starts over
  // One millisecond past the limit. The place is unchanged, so time alone keeps this tap from
  // pairing with the one before.
  clock->Advance(CGestureRecognizer::kDoubleTapMs + 1);
  Tap(105, 103);  // too late for a pair
  clock->Advance(100);
  // Only 100 ms after the previous tap and at the same height, so the distance alone, one DIP over
  // the limit, makes this a single tap.
  Tap(105 + CGestureRecognizer::kDoubleTapDistance + 1, 103);  // too far
  EXPECT_EQ(log, (Log{"tap1", "tap2", "tap1", "tap1", "tap1"}));
  EXPECT_FLOAT_EQ(lastAt.X, 105 + CGestureRecognizer::kDoubleTapDistance + 1);
}

TEST_F(GestureRecognizerTest, TravelWithinTheTapDistanceIsStillATap) {
  Down(1, 100, 100);
  // The limit itself still counts as a tap; half a DIP more, in the second press below, turns the
  // contact into a manipulation and no tap follows.
  Move(1, 100 + CGestureRecognizer::kTapTravel, 100);
  Up(1, 100 + CGestureRecognizer::kTapTravel, 100);
  Down(1, 300, 300);
  Move(1, 300 + CGestureRecognizer::kTapTravel + 0.5f, 300);
  Up(1, 300 + CGestureRecognizer::kTapTravel + 0.5f, 300);
  EXPECT_EQ(log, (Log{"tap1", "started", "updated", "completed"}));
}

TEST_F(GestureRecognizerTest, RightButtonAndBarrelGiveRightTaps) {
  for (PointerDeviceType device : {PointerDeviceType::Mouse, PointerDeviceType::Pen}) {
    PointerPoint p = At(1, 50, 60, device);
    // At sets the left button, which has to be cleared or the point would show two buttons at
    // once.
    p.properties.isLeftButtonPressed = false;
    p.properties.isRightButtonPressed = device == PointerDeviceType::Mouse;
    p.properties.isBarrelButtonPressed = device == PointerDeviceType::Pen;
    recognizer->ProcessDownEvent(p);
    clock->Advance(CGestureRecognizer::kHoldDelayMs + 100);  // no hold with the right button
    recognizer->ProcessUpEvent(p);
  }
  // One entry for each device, and no tap or hold beside it.
  EXPECT_EQ(log, (Log{"right", "right"}));
}

TEST_F(GestureRecognizerTest, HoldStartsAfterTheDelayAndEndsByReleaseTravelOrSecondContact) {
  Down(1, 100, 100);
  // Stops one millisecond short, so the next Advance shows that the hold starts exactly at the
  // delay.
  clock->Advance(CGestureRecognizer::kHoldDelayMs - 1);
  EXPECT_TRUE(log.empty());
  clock->Advance(1);
  EXPECT_EQ(log, (Log{"hold-started"}));
  // Releasing a held touch completes the hold first and then gives a right tap; there is no
  // ordinary tap.
  Up(1, 100, 100);
  EXPECT_EQ(log, (Log{"hold-started", "hold-completed", "right"}));

  log.clear();
  Down(1, 100, 100);
  clock->Advance(CGestureRecognizer::kHoldDelayMs);
  // Travel of 40 DIPs cancels the hold before the manipulation starts, and the release then
  // completes the manipulation without a right tap.
  Move(1, 140, 100);
  Up(1, 140, 100);
  EXPECT_EQ(log, (Log{"hold-started", "hold-canceled", "started", "updated", "completed"}));

  log.clear();
  Down(1, 100, 100);
  clock->Advance(CGestureRecognizer::kHoldDelayMs);
  // The second contact alone cancels the hold. Neither finger travels, so no manipulation starts,
  // and lifting both gives neither a tap nor a right tap.
  Down(2, 200, 100);
  Up(2, 200, 100);
  Up(1, 100, 100);
  EXPECT_EQ(log, (Log{"hold-started", "hold-canceled"}));
}

TEST_F(GestureRecognizerTest, MouseHoldsOnlyWithHoldWithMouse) {
  const PointerPoint p = At(1, 10, 10, PointerDeviceType::Mouse);
  recognizer->ProcessDownEvent(p);
  clock->Advance(2000);
  recognizer->ProcessUpEvent(p);
  // The flag is added between two presses, while no contact is down. The same 2000 ms press is a
  // tap before it and a hold after it.
  recognizer->SetGestureSettings(recognizer->GetGestureSettings() | GestureHoldWithMouse);
  recognizer->ProcessDownEvent(p);
  clock->Advance(2000);
  recognizer->ProcessUpEvent(p);
  // Without it a long click is still a click.
  EXPECT_EQ(log, (Log{"tap1", "hold-started", "hold-completed", "right"}));
}

TEST_F(GestureRecognizerTest, OneContactPansByItsWholeTravel) {
  Down(1, 100, 100);
  // This step of (6, 4) raises nothing by itself, yet it is not lost: the total below is measured
  // from the press at (100, 100) to (160, 40), which is (60, -60).
  Move(1, 106, 104);  // within the tap distance
  Move(1, 130, 80);
  Move(1, 160, 40);
  Up(1, 160, 40);
  EXPECT_EQ(log, (Log{"started", "updated", "completed"}));
  const ManipulationDelta total = Total();
  EXPECT_FLOAT_EQ(total.translation.X, 60);
  EXPECT_FLOAT_EQ(total.translation.Y, -60);
  EXPECT_FLOAT_EQ(total.scale, 1);
  // The completion carries the same sum that the single updates add up to.
  EXPECT_FLOAT_EQ(completed.cumulative.translation.X, 60);
  EXPECT_FLOAT_EQ(updates.back().position.X, 160);
  EXPECT_FALSE(recognizer->IsActive());
}

TEST_F(GestureRecognizerTest, ThePointsOfOneCallMakeOneUpdate) {
  Down(1, 0, 0);
  std::vector<PointerPoint> points;
  for (int i = 1; i <= 1000; ++i) points.push_back(At(1, static_cast<float>(i), 0));
  // All thousand points go in with one call. The recognizer reports the whole way from 0 to 1000
  // in one update, placed at the last point.
  recognizer->ProcessMoveEvents(points);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FLOAT_EQ(updates[0].delta.translation.X, 1000);
  EXPECT_FLOAT_EQ(updates[0].position.X, 1000);
  Up(1, 1000, 0);
}

TEST_F(GestureRecognizerTest, TwoContactsScaleAndRotateAboutTheirCentre) {
  struct Case {
    const char* name;
    Point second;  // where the second contact goes from (200, 100)
    float scale;
    float rotation;
    // The midpoint of both contacts after the move; an X of 0 means it is not checked. For the
    // spread it is (100 + 300) / 2 = 200.
    Point centre;
  } cases[] = {
      {"spread to twice the distance", {300, 100}, 2, 0, {200, 100}},
      {"pinch to a tenth", {110, 100}, 0.1f, 0, {105, 100}},
      {"quarter turn clockwise", {100, 200}, 1, 90, {100, 150}},
      {"31 degrees",
       {100 + 100 * std::cos(31 * 3.14159265f / 180), 100 + 100 * std::sin(31 * 3.14159265f / 180)},
       1,
       31,
       {0, 0}},
  };
  // The first contact rests at (100, 100), and the second starts 100 DIPs to its right. Moving it
  // to x = 110 leaves 10 of 100 DIPs, a scale of 0.1. Moving it to (100, 200) turns the line from
  // pointing right to pointing down, which is +90 degrees because Y grows downwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    updates.clear();
    Down(1, 100, 100);
    Down(2, 200, 100);
    Move(2, c.second.X, c.second.Y);
    // The moved contact lifts where it stands and the other has not moved, so the releases should
    // add nothing to the scale or the rotation.
    Up(2, c.second.X, c.second.Y);
    Up(1, 100, 100);
    ASSERT_FALSE(updates.empty());
    const ManipulationDelta total = Total();
    EXPECT_NEAR(total.scale, c.scale, 1e-4);
    EXPECT_NEAR(total.rotation, c.rotation, 1e-3);
    if (c.centre.X != 0) {
      EXPECT_FLOAT_EQ(updates.back().position.X, c.centre.X);
      EXPECT_FLOAT_EQ(updates.back().position.Y, c.centre.Y);
    }
  }
}

TEST_F(GestureRecognizerTest, SettingsWithoutAnAxisGiveNoTranslationAlongIt) {
  recognizer->SetGestureSettings(ManipulationTranslateY | ManipulationScale);
  Down(1, 0, 0);
  Down(2, 100, 0);
  // The centre goes from (50, 0) to (75, 10): the 25 along X must vanish and the 10 along Y stay.
  // The distance grows from 100 to about 151.3, hence a scale just over 1.5. The turn of about 7.6
  // degrees is dropped because rotation is not among the settings.
  Move(2, 150, 20);
  Up(2, 150, 20);
  Up(1, 0, 0);
  const ManipulationDelta total = Total();
  EXPECT_EQ(total.translation.X, 0);
  EXPECT_FLOAT_EQ(total.translation.Y, 10);
  EXPECT_EQ(total.rotation, 0);
  EXPECT_GT(total.scale, 1.5f);
}

TEST_F(GestureRecognizerTest, AFlickGoesOnWithInertiaOnTheTimerUntilItStops) {
  recognizer->SetGestureSettings(recognizer->GetGestureSettings() | ManipulationTranslateInertia);
  Down(1, 100, 400);
  for (int i = 1; i <= 5; ++i) {
    clock->Advance(10);
    Move(1, 100, 400 - 20.0f * i);  // 2 DIPs per millisecond upwards
  }
  // Counted before the release, so a larger count later can't come from the finger's own moves.
  const size_t before = updates.size();
  // Released at the last point with no time passed, so the speed is still there. The manipulation
  // stays open, and the log still ends with "updated".
  Up(1, 100, 300);
  EXPECT_TRUE(recognizer->IsInertial());
  EXPECT_EQ(log.back(), "updated");
  clock->Advance(CGestureRecognizer::kInertiaTickMs);
  ASSERT_GT(updates.size(), before);
  EXPECT_LT(updates.back().delta.translation.Y, 0);
  EXPECT_EQ(updates.back().delta.translation.X, 0);
  // Inertia has to be over by this limit, so the test needs no knowledge of how the speed decays.
  clock->Advance(CGestureRecognizer::kInertiaMaxMs);
  EXPECT_FALSE(recognizer->IsInertial());
  EXPECT_EQ(log.back(), "completed");
  EXPECT_LT(completed.cumulative.translation.Y, -100);  // slid on beyond the finger's 100
}

TEST_F(GestureRecognizerTest, ReleaseWithoutSpeedOrInertiaCompletesAtOnce) {
  recognizer->SetGestureSettings(recognizer->GetGestureSettings() | ManipulationTranslateInertia);
  Down(1, 100, 100);
  Move(1, 200, 100);
  // Inertia is allowed here, but half a second without movement leaves no speed to go on with.
  clock->Advance(500);  // resting before the release
  Up(1, 200, 100);
  EXPECT_FALSE(recognizer->IsInertial());
  EXPECT_EQ(log.back(), "completed");
}

TEST_F(GestureRecognizerTest, EachWheelEventIsAWholeManipulation) {
  struct Case {
    // A delta of 120 is one notch, and others count in proportion: -240 is two notches back, 60 is
    // half a notch.
    int32_t delta;
    bool horizontal, shift, control;
    // What the single update must carry. A horizontal wheel or Shift moves along X with the sign
    // reversed, and Control turns the notches into scale. The extreme deltas are held at 1e7 DIPs
    // and at a scale of 1e-3.
    float x, y, scale;
  } cases[] = {
      {120, false, false, false, 0, CGestureRecognizer::kWheelNotchDips, 1},
      {-240, false, false, false, 0, -2 * CGestureRecognizer::kWheelNotchDips, 1},
      {60, false, false, false, 0, CGestureRecognizer::kWheelNotchDips / 2, 1},
      {120, true, false, false, -CGestureRecognizer::kWheelNotchDips, 0, 1},
      {120, false, true, false, -CGestureRecognizer::kWheelNotchDips, 0, 1},
      {120, false, false, true, 0, 0, CGestureRecognizer::kWheelNotchScale},
      {INT32_MAX, false, false, false, 0, 1e7f, 1},
      {INT32_MIN, false, false, false, 0, -1e7f, 1},
      {INT32_MIN, false, false, true, 0, 0, 1e-3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    log.clear();
    updates.clear();
    PointerPoint p = At(1, 30, 40, PointerDeviceType::Mouse);
    p.properties.mouseWheelDelta = c.delta;
    p.properties.isHorizontalMouseWheel = c.horizontal;
    // Shift and Control are passed as arguments, so no key state has to be set up.
    recognizer->ProcessMouseWheelEvent(p, c.shift, c.control);
    EXPECT_EQ(log, (Log{"started", "updated", "completed"}));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_FLOAT_EQ(updates[0].delta.translation.X, c.x);
    EXPECT_FLOAT_EQ(updates[0].delta.translation.Y, c.y);
    EXPECT_NEAR(updates[0].delta.scale, c.scale, 1e-6);
    EXPECT_EQ(updates[0].pointerDeviceType, PointerDeviceType::Mouse);
  }
}

TEST_F(GestureRecognizerTest, HorizontalTouchSwipeCrossSlidesInsteadOfPanning) {
  recognizer->SetGestureSettings(recognizer->GetGestureSettings() | GestureCrossSlide);
  // The flag and this direction are set together; the swipe below goes 90 DIPs left and only 10
  // up.
  recognizer->SetCrossSlideHorizontally(true);
  Down(1, 300, 200);
  Move(1, 260, 195);
  Move(1, 210, 190);
  Up(1, 210, 190);
  EXPECT_EQ(log, (Log{"slide0", "slide1", "slide6"}));
  // Stops the test here if the count differs, since the entries are read by index below.
  ASSERT_EQ(slides.size(), 3u);
  EXPECT_FLOAT_EQ(slides[0].position.X, 300);  // where the swipe began
  EXPECT_FLOAT_EQ(slides[2].position.X, 210);
  EXPECT_TRUE(updates.empty());

  // A vertical swipe pans; the mouse never cross-slides.
  log.clear();
  Down(1, 300, 200);
  // 80 DIPs up against 2 across, so the swipe is vertical and pans although cross-slides are on.
  Move(1, 302, 120);
  Up(1, 302, 120);
  recognizer->ProcessDownEvent(At(1, 300, 200, PointerDeviceType::Mouse));
  recognizer->ProcessMoveEvents({At(1, 200, 200, PointerDeviceType::Mouse)});
  recognizer->ProcessUpEvent(At(1, 200, 200, PointerDeviceType::Mouse));
  EXPECT_EQ(log, (Log{"started", "updated", "completed", "started", "updated", "completed"}));
}

TEST_F(GestureRecognizerTest, CompleteGestureEndsWhatRuns) {
  Down(1, 100, 100);
  Move(1, 150, 100);
  // A running manipulation ends as completed, while a running hold, further down, ends as canceled
  // and gives no right tap.
  recognizer->CompleteGesture();
  EXPECT_EQ(log, (Log{"started", "updated", "completed"}));
  EXPECT_FALSE(recognizer->IsActive());
  Up(1, 150, 100);  // the contact was forgotten
  EXPECT_EQ(log.size(), 3u);

  log.clear();
  Down(1, 100, 100);
  clock->Advance(CGestureRecognizer::kHoldDelayMs);
  recognizer->CompleteGesture();
  EXPECT_EQ(log, (Log{"hold-started", "hold-canceled"}));
}

TEST_F(GestureRecognizerTest, HostilePointsAndContactsStayBounded) {
  const float nan = std::nanf("");
  Down(1, nan, 10);  // ignored
  Down(2, 100, 100);
  // Contact 2 is down at a finite place. Points that are not finite, or are very far away, must
  // not put NaN or infinity into a delta.
  Move(2, nan, nan);
  Move(2, 1e9f, -1e9f);
  Move(2, INFINITY, 0);
  Up(2, 1e9f, -1e9f);
  for (const auto& u : updates) {
    EXPECT_TRUE(std::isfinite(u.delta.translation.X) && std::isfinite(u.delta.translation.Y));
    EXPECT_TRUE(std::isfinite(u.delta.scale) && std::isfinite(u.delta.rotation));
  }
  // A hundred fingers: only the first ones are followed, and all of them can go.
  for (uint32_t id = 1; id <= 100; ++id) Down(id, static_cast<float>(id), 0);
  EXPECT_TRUE(recognizer->IsActive());
  // Every finger is lifted, also those that were not followed; their releases must do no harm.
  for (uint32_t id = 1; id <= 100; ++id) Up(id, static_cast<float>(id), 0);
  EXPECT_FALSE(recognizer->IsActive());
  // Both contacts on one point: a pinch to nothing gives scale 0, not NaN.
  updates.clear();
  Down(1, 0, 0);
  Down(2, 100, 0);
  // The distance falls from 100 to 0, so this step's scale is 0 / 100 = 0. The next step would
  // divide by that 0.
  Move(2, 0, 0);
  Move(2, 50, 0);  // from zero distance: the scale of this step is unknown, so 1
  Up(2, 50, 0);
  Up(1, 0, 0);
  ASSERT_GE(updates.size(), 2u);
  EXPECT_EQ(updates[0].delta.scale, 0);
  EXPECT_EQ(updates[1].delta.scale, 1);
}

TEST_F(GestureRecognizerTest, AThrowingHandlerLeavesTheRecognizerUsable) {
  // Added after the fixture's handler. It throws only on updates, so the tap at the end doesn't
  // reach it.
  recognizer->ManipulationUpdated().Add(
      [](CGestureRecognizer*, const ManipulationUpdatedEventArgs&) { throw std::runtime_error("handler"); });
  Down(1, 0, 0);
  // The exception comes out through ProcessMoveEvents to the caller. The release afterwards must
  // still end the manipulation, or the tap below would meet a contact left over.
  EXPECT_THROW(Move(1, 50, 0), std::runtime_error);
  EXPECT_NO_THROW(Up(1, 50, 0));
  EXPECT_FALSE(recognizer->IsActive());
  log.clear();
  Tap(10, 10);
  EXPECT_EQ(log, (Log{"tap1"}));
}

}  // namespace
}  // namespace TQ::Platform::Xaml::Test
