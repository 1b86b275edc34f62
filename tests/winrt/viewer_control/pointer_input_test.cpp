// The control's pointer routing: which engine action, position and pointer word each input gives
// (buttons, fingers, pen pressure, eraser and barrel, modifiers, wheel steps, touch kept for
// gestures), what is not sent, the pointer tracking and the input mode, and hostile input
// (huge, negative and NaN positions and pressures, wheel extremes, 10^5 moves, 100 fingers, a
// handler that throws) handled cleanly and quickly.

#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/xaml/visual_state_manager.h"
#include "tests/winrt/viewer_control/input_fixture.h"
#include "tests/common/cpu_time.h"

namespace TQ::UWP::Testing {
namespace {

namespace Xaml = Platform::Xaml;
using namespace TQ::Viewer;
using Xaml::MouseButton;
using Xaml::PenState;

// The device part of a pointer word. The tests OR it with the action, while the low 16 bits carry
// pen pressure or wheel steps, so 250 or 0xFFFF can be added without touching the device or
// action.
constexpr uint32_t kTouch = PointerDeviceTouch, kPen = PointerDevicePen;

class PointerInputTest : public InputTest {
 protected:
  // The scroll-indicator state the page shows now, or empty.
  std::u16string IndicatorState() {
    // Content that is not a framework element yields the empty string, so a comparison with a
    // state name fails as an ordinary expectation and not as a null access.
    auto* root = dynamic_cast<Xaml::CFrameworkElement*>(control->GetContent().Get());
    if (!root) return {};
    for (const auto& group : Xaml::CVisualStateManager::GetVisualStateGroups(root)->groups) {
      Xaml::CVisualState* state = group->GetCurrentState();
      // A group with no current state gives null, and groups that serve other purposes are passed
      // over by name, so the result does not depend on the order of the groups.
      if (state && (state->name == u"TouchIndicator" || state->name == u"MouseIndicator")) return state->name;
    }
    return {};
  }
};

TEST_F(PointerInputTest, EachInputGivesItsEngineActionPositionAndWord) {
  Show();
  // One row is one input sequence and the single record it must leave. Positions are rounded to
  // the nearest pixel, not cut off: the hover row moves to 12.4, 13.6 and expects 12, 14.
  struct Case {
    const char* name;
    std::function<void(Xaml::CInputInjector&)> input;
    uint32_t action;  // the action looked for
    bool sent;        // whether the engine hears it
    int32_t x, y;     // pixels
    uint32_t word;    // the full pointer word
    // Only the last two rows set this. The same setting that holds back the finger must let the
    // mouse press through.
    bool touchForGesturesOnly = false;
  } cases[] = {
      {"left button", [](auto& in) { in.MouseDown(MouseButton::Left, 30, 40); }, PointerPress, true, 30, 40,
       PointerPress},
      {"right button", [](auto& in) { in.MouseDown(MouseButton::Right, 31, 41); }, PointerHold, true, 31, 41,
       PointerHold},
      {"middle button", [](auto& in) { in.MouseDown(MouseButton::Middle, 32, 42); }, PointerHold, true, 32,
       42, PointerHold},
      {"right release is not sent",
       [](auto& in) {
         // The press comes first so that the release belongs to a button that is really down; the
         // missing release then says something about the right button and not about a stray event.
         in.MouseDown(MouseButton::Right, 5, 5);
         in.MouseUp(MouseButton::Right, 5, 5);
       },
       PointerRelease, false, 0, 0, 0},
      {"left release",
       [](auto& in) {
         in.MouseDown(MouseButton::Left, 5, 5);
         // The release point differs from the press point, so a record that repeated the press
         // position of 5, 5 would fail.
         in.MouseUp(MouseButton::Left, 7, 9);
       },
       PointerRelease, true, 7, 9, PointerRelease},
      {"hover move", [](auto& in) { in.MouseMove(12.4f, 13.6f); }, PointerMove, true, 12, 14, PointerMove},
      {"finger", [](auto& in) { in.TouchDown(1, 50, 60); }, PointerPress, true, 50, 60,
       PointerPress | kTouch},
      {"second finger is not sent",
       [](auto& in) {
         in.TouchDown(1, 50, 60);
         // Both fingers press, yet the row expects exactly one press, at the first finger's 50,
         // 60. A press sent for this finger would make the count two.
         in.TouchDown(2, 70, 80);
       },
       PointerPress, true, 50, 60, PointerPress | kTouch},
      {"pen with pressure",
       [](auto& in) {
         // Pressure travels in thousandths in the low bits: 0.25 becomes 250.
         in.PenDown(20, 21, PenState{0.25f, false, false});
       },
       PointerPress, true, 20, 21, PointerPress | kPen | 250},
      {"pen eraser",
       [](auto& in) {
         in.PenDown(20, 21, PenState{1.0f, true, false});
       },
       PointerPress, true, 20, 21, PointerPress | kPen | PointerPenEraser | 1000},
      {"pen barrel",
       [](auto& in) {
         in.PenDown(20, 21, PenState{0.5f, false, true});
       },
       PointerPress, true, 20, 21, PointerPress | kPen | PointerPenBarrel | 500},
      {"pen pressure NaN",
       [](auto& in) {
         // NaN must turn into pressure 0, which leaves the low bits empty.
         in.PenDown(1, 1, PenState{std::nanf(""), false, false});
       },
       PointerPress, true, 1, 1, PointerPress | kPen},
      {"pen pressure 1e9",
       [](auto& in) {
         // Pressure is limited to 1 before scaling, giving 1000. Unlimited, the scaled value would
         // not fit the low 16 bits and would spill into the flags above them.
         in.PenDown(1, 1, PenState{1e9f, false, false});
       },
       PointerPress, true, 1, 1, PointerPress | kPen | 1000},
      {"Ctrl and Shift",
       [](auto& in) {
         in.SetModifiers(Xaml::ModifierControl | Xaml::ModifierShift);
         in.MouseDown(MouseButton::Left, 3, 4);
       },
       PointerPress, true, 3, 4, PointerPress | PointerControl | PointerShift},
      {"wheel two notches", [](auto& in) { in.MouseWheel(240, 9, 8); }, PointerWheel, true, 9, 8,
       PointerWheel | 2},
      {"wheel back one notch sideways", [](auto& in) { in.MouseWheel(-120, 9, 8, true); }, PointerWheelH,
       true, 9, 8, PointerWheelH | 0xFFFF},
      {"wheel under a notch", [](auto& in) { in.MouseWheel(119, 9, 8); }, PointerWheel, true, 9, 8,
       PointerWheel},
      {"Ctrl wheel",
       [](auto& in) {
         in.SetModifiers(Xaml::ModifierControl);
         // One notch is 120 units, so this is step 1. The count is cut toward zero: 240 gives 2,
         // and 119 gives 0 but is still sent. A step of -1 is stored in 16 bits as 0xFFFF.
         in.MouseWheel(120, 9, 8);
       },
       PointerWheel, true, 9, 8, PointerWheel | 1 | PointerControl},
      {"finger kept for gestures", [](auto& in) { in.TouchDown(1, 50, 60); }, PointerPress, false, 0, 0, 0,
       true},
      {"mouse while touch is kept for gestures", [](auto& in) { in.MouseDown(MouseButton::Left, 30, 40); },
       PointerPress, true, 30, 40, PointerPress, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control->SetTouchForGesturesOnly(c.touchForGesturesOnly);
    // The lifts that end the previous case can leave releases in the recorder, so it is emptied
    // before the new input and not after it.
    recorder->records.clear();
    In().SetModifiers(0);
    c.input(In());
    // Modifiers are dropped again before the lifts below, so no key state leaks into the next
    // case.
    In().SetModifiers(0);
    const std::vector<PointerRecord> found = recorder->Of(c.action);
    if (!c.sent) {
      EXPECT_TRUE(found.empty());
    } else {
      // The assertion leaves the test when the count is wrong, which protects the reads of the
      // first element below; the remaining cases are then not run.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].x, c.x);
      EXPECT_EQ(found[0].y, c.y);
      EXPECT_EQ(found[0].word, c.word) << std::hex << found[0].word;
    }
    // Let go of everything the case pressed.
    control->SetTouchForGesturesOnly(false);
    // All cases share one control, so each button, finger and pen is lifted whether or not this
    // case pressed it.
    In().MouseUp(MouseButton::Left, 0, 0);
    In().MouseUp(MouseButton::Right, 0, 0);
    In().MouseUp(MouseButton::Middle, 0, 0);
    In().TouchUp(1, 0, 0);
    In().TouchUp(2, 0, 0);
    In().PenUp(0, 0);
    // Zero means that no pointer is tracked. A pointer left over here would make the next case's
    // press a second pointer, which is not sent.
    EXPECT_EQ(control->GetActivePointerId(), 0u);
  }
}

TEST_F(PointerInputTest, WheelStepsScaleWithTheDpi) {
  // 144 DPI is 1.5 pixels per DIP, so the position 10, 20 must arrive as 15, 30.
  Show(5, false, 144.0f);
  In().MouseWheel(-240, 10, 20);
  const std::vector<PointerRecord> wheel = recorder->Of(PointerWheel);
  ASSERT_EQ(wheel.size(), 1u);
  // The mask removes the action bits, and -3 in 16 bits is 0x10000 - 3 = 0xFFFD.
  EXPECT_EQ(wheel[0].word & 0xFFFF, 0xFFFDu);  // -2 notches at 1.5 pixels per DIP: -3
  EXPECT_EQ(wheel[0].x, 15);
  EXPECT_EQ(wheel[0].y, 30);
}

TEST_F(PointerInputTest, TheFirstPointerIsTrackedAndASecondStaysWithTheGestures) {
  Show();
  In().TouchDown(1, 50, 60);
  const uint32_t first = control->GetActivePointerId();
  // The injector shifts finger numbers by its own base, so the control's id is compared with the
  // shifted number and not with 1.
  EXPECT_EQ(first, 1 + Xaml::CInputInjector::kTouchIdBase);
  In().TouchDown(2, 150, 60);
  EXPECT_EQ(control->GetActivePointerId(), first);
  EXPECT_FALSE(control->IsPointerHandledByEngine());
  recorder->records.clear();
  In().TouchMove(2, 160, 60);  // not the tracked pointer: not sent
  EXPECT_TRUE(recorder->Of(PointerMove).empty());
  In().TouchMove(1, 55, 60);
  EXPECT_EQ(recorder->Of(PointerMove).size(), 1u);
  // Lifting the untracked finger must neither send a release nor end the tracking of the first
  // one; only the lift of finger 1 does both.
  In().TouchUp(2, 160, 60);
  EXPECT_TRUE(recorder->Of(PointerRelease).empty());
  In().TouchUp(1, 55, 60);
  EXPECT_EQ(recorder->Of(PointerRelease).size(), 1u);
  EXPECT_EQ(control->GetActivePointerId(), 0u);
}

TEST_F(PointerInputTest, APressTakesTheFocusAndACanceledContactExitsAndEndsItsGesture) {
  Show();
  EXPECT_EQ(control->GetFocusState(), Xaml::FocusState::Unfocused);
  In().TouchDown(1, 40, 50);
  // Focus reads as Programmatic because it is set by a call in code, even though a touch led to
  // it.
  EXPECT_EQ(control->GetFocusState(), Xaml::FocusState::Programmatic);
  // The 50 DIP move gets the gesture going, so the cancel below has an active gesture to end.
  In().TouchMove(1, 90, 50);
  EXPECT_TRUE(control->GetGestureRecognizer()->IsActive());
  recorder->records.clear();
  In().TouchCancel(1);
  const std::vector<PointerRecord> exits = recorder->Of(PointerExit);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].word, PointerExit | kTouch);
  EXPECT_EQ(control->GetActivePointerId(), 0u);
  EXPECT_FALSE(control->GetGestureRecognizer()->IsActive());
}

TEST_F(PointerInputTest, TheInputModeFollowsTheDeviceAndTellsTheEngine) {
  Show();
  EXPECT_FALSE(control->IsTouchInputMode());
  // Both inertia bits are tested together: a masked result of 0 means neither is set, and a result
  // equal to the mask means both are.
  const uint32_t inertia = Xaml::ManipulationTranslateInertia | Xaml::ManipulationScaleInertia;
  EXPECT_EQ(control->GetGestureRecognizer()->GetGestureSettings() & inertia, 0u);
  In().TouchDown(1, 10, 10);
  In().TouchUp(1, 10, 10);
  // The mode outlasts the contact: the finger is already up, and touch mode holds until another
  // device is used.
  EXPECT_TRUE(control->IsTouchInputMode());
  EXPECT_TRUE(control->GetEngineViewer()->GetConfig()->GetTouchMode());
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::TouchIndicator);
  EXPECT_EQ(IndicatorState(), u"TouchIndicator");
  EXPECT_EQ(control->GetGestureRecognizer()->GetGestureSettings() & inertia, inertia);
  // A hover without any button is enough to return to mouse mode. The engine's setting, the
  // indicator, the visual state and the inertia must all switch back with it.
  In().MouseMove(20, 20);
  EXPECT_FALSE(control->IsTouchInputMode());
  EXPECT_FALSE(control->GetEngineViewer()->GetConfig()->GetTouchMode());
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::MouseIndicator);
  EXPECT_EQ(IndicatorState(), u"MouseIndicator");
  EXPECT_EQ(control->GetGestureRecognizer()->GetGestureSettings() & inertia, 0u);
}

TEST_F(PointerInputTest, ASuspendedControlSwallowsPressesAndIgnoresTheWheel) {
  Show();
  control->SetSuspended(true);
  recorder->records.clear();
  In().MouseDown(MouseButton::Left, 10, 10);
  In().MouseMove(30, 30);
  In().MouseUp(MouseButton::Left, 30, 30);
  In().MouseWheel(120, 30, 30);
  In().MouseLeave();
  // Only the enter reaches the engine (an exit is sent for a tracked pointer only).
  ASSERT_EQ(recorder->records.size(), 1u);
  EXPECT_EQ(recorder->records[0].Action(), PointerEnter);
  // The swallowed press was never tracked, which is why leaving the control sent no exit.
  EXPECT_EQ(control->GetActivePointerId(), 0u);
  control->SetSuspended(false);
}

TEST_F(PointerInputTest, ACanceledPressCountsAsTakenByTheEngineAndMarksTheTapHandled) {
  Show();
  // Starting from false, the final check also fails if the tap handler is never called.
  bool tapHandled = false;
  control->Tapped().Add([&](Platform::IRuntimeObject*, Xaml::CTappedRoutedEventArgs* args) {
    tapHandled = args->GetHandled();
  });
  recorder->cancel = true;
  In().TouchDown(1, 40, 40);
  EXPECT_TRUE(control->IsPointerHandledByEngine());
  // Cancelling stops before the finger lifts, so the handled tap can only come from what the
  // control remembered of the press.
  recorder->cancel = false;
  In().TouchUp(1, 40, 40);
  EXPECT_TRUE(tapHandled);
}

TEST_F(PointerInputTest, HostilePositionsReachTheEngineClampedAndFinite) {
  Show();
  struct Case {
    float x, y;
    // Expected pixels: negative values and NaN become 0, and values above the int32 range become
    // INT32_MAX. 1e9 fits and passes through unchanged.
    int32_t ex, ey;
  } cases[] = {
      {-5, -1e9f, 0, 0},
      {1e9f, 3e9f, 1000000000, INT32_MAX},
      {std::nanf(""), INFINITY, 0, INT32_MAX},
      {-INFINITY, 7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    recorder->records.clear();
    Xaml::PointerPoint p;
    p.pointerId = 5;
    p.deviceType = Xaml::PointerDeviceType::Pen;
    p.position = p.rawPosition = Platform::Point{c.x, c.y};
    p.isInContact = true;
    p.properties.isLeftButtonPressed = true;
    // A negative pressure must become 0. Converted as it is, its sign bits would fill the upper
    // part of the word.
    p.properties.pressure = -3;
    In().Raise("pressed", p);
    In().Raise("moved", p);
    // The released event reuses the same point, with contact and button still set, so tracking has
    // to end because of the event itself and not because of those flags.
    In().Raise("released", p);
    ASSERT_EQ(recorder->Of(PointerPress).size(), 1u);
    EXPECT_EQ(recorder->Of(PointerPress)[0].x, c.ex);
    EXPECT_EQ(recorder->Of(PointerPress)[0].y, c.ey);
    EXPECT_EQ(recorder->Of(PointerPress)[0].word & 0xFFFF, 0u);
    EXPECT_EQ(control->GetActivePointerId(), 0u);
  }
}

TEST_F(PointerInputTest, HostileVolumesFinishQuicklyAndLeaveTheControlUsable) {
  Show();
  // The drag has to scroll the page for the scroll check below to mean anything.
  control->SetEnableMouseDrag(true);
  const TQ::Testing::TimeBound start;
  // 10^5 moves of one drag, queued and run in one pump: they arrive as one event.
  In().MouseDown(MouseButton::Left, 200, 150);
  recorder->records.clear();
  // The last move has i = 99999, so i % 200 is 199 and y is 150 + 199 - 100 = 249, which is 99
  // below the press at 150.
  for (int i = 0; i < 100000; ++i) In().QueueMouseMove(200, 150.0f + static_cast<float>(i % 200) - 100.0f);
  // Read while the moves are still queued, so this is the scroll position before the drag takes
  // effect.
  const uint32_t y0 = Canvas()->GetScrollY();
  ui->Pump();
  EXPECT_EQ(recorder->Of(PointerMove).size(), 1u);
  // Dragging down moves the view toward the top. The values are unsigned, so the page must start
  // at least 99 pixels down.
  EXPECT_EQ(Canvas()->GetScrollY(), y0 - 99);  // the drag ends 99 below where it began
  In().MouseUp(MouseButton::Left, 200, 150);
  // Wheel extremes, with and without Control.
  for (int32_t delta : {INT32_MAX, INT32_MIN}) {
    // INT32_MIN has no positive counterpart in 32 bits, so it covers step arithmetic that a plain
    // large delta would not.
    In().MouseWheel(delta, 10, 10);
    In().SetModifiers(Xaml::ModifierControl);
    In().MouseWheel(delta, 10, 10);
    In().SetModifiers(0);
  }
  // A hundred fingers down, moved and lifted.
  for (uint32_t f = 0; f < 100; ++f) In().TouchDown(f, static_cast<float>(f * 3), 100);
  for (uint32_t f = 0; f < 100; ++f) In().TouchMove(f, static_cast<float>(f * 3), 180);
  for (uint32_t f = 0; f < 100; ++f) In().TouchUp(f, static_cast<float>(f * 3), 180);
  ui->Pump();
  EXPECT_TRUE(start.Within(2)) << start.Describe();
  EXPECT_EQ(control->GetActivePointerId(), 0u);
  EXPECT_FALSE(control->GetGestureRecognizer()->IsActive());
  const double zoom = Canvas()->GetZoom();
  // Extreme Control wheel input must leave a usable zoom: the finite test rejects NaN and
  // infinity, the comparison rejects zero and negative values.
  EXPECT_TRUE(std::isfinite(zoom) && zoom > 0);
  EXPECT_LE(Canvas()->GetScrollY(), Canvas()->GetContentHeight());
}

TEST_F(PointerInputTest, HandlersThatThrowInEveryEventCostOnlyTheirEvent) {
  Show();
  ui->onEvent = [](int32_t) { throw std::runtime_error("application handler"); };
  // Three separate routes throw: the viewer events, the control's own pointer event and the
  // gesture recognizer.
  control->PointerPressed().Add([](Platform::IRuntimeObject*, Xaml::CPointerRoutedEventArgs*) {
    throw std::runtime_error("another root handler");
  });
  control->GetGestureRecognizer()->ManipulationUpdated().Add(
      [](Xaml::CGestureRecognizer*, const Xaml::ManipulationUpdatedEventArgs&) {
        throw std::runtime_error("gr");
      });
  // Repeating the sequence shows whether state left behind by a failed event disturbs the next
  // round.
  for (int round = 0; round < 3; ++round) {
    In().TouchDown(1, 100, 100);
    In().TouchDown(2, 200, 100);
    In().TouchMove(2, 260, 120);
    In().TouchUp(2, 260, 120);
    In().TouchUp(1, 100, 100);
    In().MouseDown(MouseButton::Left, 50, 50);
    In().MouseUp(MouseButton::Left, 50, 50);
    In().MouseWheel(-120, 50, 50);
  }
  ui->onEvent = nullptr;
  EXPECT_EQ(control->GetActivePointerId(), 0u);
  EXPECT_FALSE(control->GetGestureRecognizer()->IsActive());
  // Input still works.
  recorder->records.clear();
  // Only the viewer event handler was removed. The pointer handler added above still throws on
  // this press, and the press must reach the engine all the same.
  In().MouseDown(MouseButton::Left, 5, 6);
  EXPECT_EQ(recorder->Of(PointerPress).size(), 1u);
  In().MouseUp(MouseButton::Left, 5, 6);
}

}  // namespace
}  // namespace TQ::UWP::Testing
