// The control's pointer input: each pointer event of the root element becomes one engine pointer
// action (position in pixels, action, modifiers and device in the pointer word), the pressing
// pointer is tracked, the input mode follows the device, and every point goes on to the gesture
// recognizer.

#include <cmath>
#include <optional>

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/event_source.h"
#include "platform/xaml/touch_capabilities.h"
#include "platform/xaml/visual_state_manager.h"

namespace TQ::UWP {

namespace Xaml = Platform::Xaml;
using Xaml::PointerDeviceType;

namespace {

// Copies just the fields the flag helper gets: device kind, pressure, eraser and barrel button.
// The device kind travels as a plain number, so the helper's numbering has to agree with
// PointerDeviceType.
Helpers::PointerPointInfo InfoOf(const Xaml::PointerPoint& point) {
  Helpers::PointerPointInfo info;
  info.deviceType = static_cast<int32_t>(point.deviceType);
  info.pressure = point.properties.pressure;
  info.isEraser = point.properties.isEraser;
  info.isBarrelButtonPressed = point.properties.isBarrelButtonPressed;
  return info;
}

uint32_t PointerFlags(const Xaml::PointerPoint& point) { return Helpers::GetPointerFlags(InfoOf(point)); }
uint32_t Modifiers() { return Helpers::GetModifierKeyFlags(false); }

// Names for the log only. Touch is the default branch, so a device kind other than mouse or pen is
// logged as touch too.
const char* KindName(PointerDeviceType type) {
  switch (type) {
    case PointerDeviceType::Mouse:
      return "Mouse";
    case PointerDeviceType::Pen:
      return "Pen";
    default:
      return "Touch";
  }
}

}  // namespace

void PDFOrvaneControl::ConstructInput() {
  // The mode is set first and then announced with force, because UpdatePointerDeviceType returns
  // early when the mode already matches. At that moment there is no recognizer yet, so its inertia
  // step is skipped and the settings below add the inertia bits instead.
  touchInputMode = Xaml::CTouchCapabilities::TouchPresent() != 0;
  if (touchInputMode) UpdatePointerDeviceType(PointerDeviceType::Touch, true);
  gestureRecognizer = Platform::NewRtObject<Xaml::CGestureRecognizer>();
  uint32_t settings = Xaml::kManipulationSettings;
  if (touchInputMode) settings |= Xaml::ManipulationTranslateInertia | Xaml::ManipulationScaleInertia;
  gestureRecognizer->SetGestureSettings(settings);
  // Reads the settings back and adds the tap, hold and right-tap bits, so the manipulation bits
  // written just before survive.
  gestureRecognizer->SetGestureSettings(gestureRecognizer->GetGestureSettings() | Xaml::GestureTap |
                                        Xaml::GestureDoubleTap | Xaml::GestureHold | Xaml::GestureRightTap);
  // Handlers are attached once, here; later changes of input mode alter the recognizer's settings
  // and leave these subscriptions alone.
  gestureRecognizer->ManipulationUpdated().Add(
      Platform::WeakHandler(this, &PDFOrvaneControl::grManipulationUpdated));
  gestureRecognizer->ManipulationCompleted().Add(
      Platform::WeakHandler(this, &PDFOrvaneControl::grManipulationCompleted));
  gestureRecognizer->Holding().Add(Platform::WeakHandler(this, &PDFOrvaneControl::grHolding));
  gestureRecognizer->RightTapped().Add(Platform::WeakHandler(this, &PDFOrvaneControl::grRightTapped));
  gestureRecognizer->Tapped().Add(Platform::WeakHandler(this, &PDFOrvaneControl::grTapped));
  // Page swipes are a touch gesture: without a touch screen they are never heard.
  if (touchInputMode)
    gestureRecognizer->CrossSliding().Add(Platform::WeakHandler(this, &PDFOrvaneControl::grCrossSliding));
}

// --- routing ---

bool PDFOrvaneControl::RoutePointer(PointerDeviceType device, Platform::Point position, uint32_t flags) {
  // Without an engine viewer this throws instead of answering false. The handlers call it inside a
  // try block, so the throw ends that event's work, including the recognizer call that would have
  // followed, and the event is dropped quietly.
  TQ::Viewer::IViewer* viewer = Viewer();
  if (!viewer) ThrowEngineError(ErrorInvalidUse);
  // Positions reach the engine as pixels inside 0..INT32_MAX: NaN and anything left of or above
  // the control become 0, huge values saturate.
  const uint32_t x = DipsToPixels(position.X);
  const uint32_t y = DipsToPixels(position.Y);
  // DipsToPixels yields an unsigned number and the engine takes a signed one. The clamp comes
  // before the cast: 3,000,000,000 becomes 2,147,483,647, where a bare cast would make it
  // negative.
  return viewer->OnPointer(static_cast<int32_t>(std::min<uint32_t>(x, INT32_MAX)),
                           static_cast<int32_t>(std::min<uint32_t>(y, INT32_MAX)), flags);
}

namespace {
// The touch rule: touch reaches the engine only when the control does not keep it for gestures.
bool KeptForGestures(PointerDeviceType device, bool touchForGesturesOnly) {
  // Mouse and pen pass whatever the switch says; touch passes only while the switch is off. The
  // handlers ask this before RoutePointer, which does not check the rule itself.
  if (device != PointerDeviceType::Touch || !touchForGesturesOnly) return false;
  ControlLog(5, "Routed to process by engine -> FALSE", "\n");
  return true;
}
void LogActivity(bool result) { ControlLog(5, "MouseActivity -> ", result ? "true" : "false", "\n"); }
}  // namespace

void PDFOrvaneControl::LogPointerInfo(const Xaml::PointerPoint& point) {
  ControlLog(5, "Pointer Info. Type: ", KindName(point.deviceType), "; ID: ", point.pointerId,
             "; Position: ", DipsToPixels(point.rawPosition.X), ", ", DipsToPixels(point.rawPosition.Y),
             "\n");
}

void PDFOrvaneControl::LogGestureInfo(PointerDeviceType device, Platform::Point position) {
  ControlLog(5, "Pointer Info. Type: ", KindName(device), "; Position: ", DipsToPixels(position.X), ", ",
             DipsToPixels(position.Y), "\n");
}

void PDFOrvaneControl::UpdatePointerDeviceType(PointerDeviceType type, bool force) {
  // Pen counts as not touch, so going from mouse to pen changes nothing and returns below, while
  // going from pen to touch runs the whole switch.
  const bool isTouch = type == PointerDeviceType::Touch;
  // Pointer moves call this constantly. The early return keeps them from restarting visual states
  // and rewriting recognizer settings while the device kind stays the same.
  if (touchInputMode == isTouch && !force) return;
  touchInputMode = isTouch;
  if (TQ::Viewer::IViewer* viewer = Viewer())
    viewer->GetConfig()->SetTouchMode(touchInputMode && !touchForGesturesOnly);
  // With automatic indicators off, the indicator mode picked through SetScrollingIndicator stays,
  // whatever device is used.
  if (scrollingIndicatorAuto) {
    Xaml::CVisualStateManager::GoToState(this, touchInputMode ? u"TouchIndicator" : u"MouseIndicator", true);
    // The field itself: the public setter is ignored while the input mode decides.
    scrollingIndicatorMode =
        touchInputMode ? Xaml::ScrollingIndicatorMode::TouchIndicator : Xaml::ScrollingIndicatorMode::MouseIndicator;
  }
  ControlLog(4, "UpdatePointerDeviceType -> ", touchInputMode ? "Touch" : "Mouse", "\n");
  try {
    // While a gesture or its inertia runs its settings stay as they are.
    if (gestureRecognizer && !gestureRecognizer->IsActive() && !gestureRecognizer->IsInertial()) {
      constexpr uint32_t inertia = Xaml::ManipulationTranslateInertia | Xaml::ManipulationScaleInertia;
      // Read, change the two inertia bits, write back: the other bits, such as the page-swipe bit
      // that SetEnablePageGesture keeps in the same word, pass through unchanged.
      const uint32_t settings = gestureRecognizer->GetGestureSettings();
      gestureRecognizer->SetGestureSettings(touchInputMode ? settings | inertia : settings & ~inertia);
    }
  } catch (...) {
  }
}

// --- the root element's handlers ---

void PDFOrvaneControl::OnPointerPressed(IRuntimeObject*, Xaml::CPointerRoutedEventArgs* args) {
  ControlLog(5, "# PointerPressed", "\n");
  Xaml::PointerPoint point = args->GetCurrentPoint(this);
  LogPointerInfo(point);
  // Focus is taken only when the control has none and no text editor is active; otherwise a press
  // would pull the focus out of the editor.
  if (GetFocusState() == Xaml::FocusState::Unfocused && !IsTextEditorActive())
    Focus(Xaml::FocusState::Programmatic);
  // Set before the suspension check, so a suspended control still consumes the press and does not
  // let it bubble to its parents.
  args->SetHandled(true);
  if (GetSuspended()) return;
  const PointerDeviceType device = args->GetPointer().deviceType;
  UpdatePointerDeviceType(device, false);
  // Opens a new contact. A release sets the flag again; if it is still false when a touch or pen
  // contact exits, OnPointerExited completes the gesture itself.
  gestureCompleted = false;
  // A mouse press without the left button, for example the right or middle one. It goes to the
  // engine as a hold instead of a press, and OnPointerReleased reads the flag to keep back the
  // matching release.
  secondaryButtonPress = device == PointerDeviceType::Mouse && !point.properties.isLeftButtonPressed;
  try {
    UpdateScrollIndicators(true);
    point = args->GetCurrentPoint(this);
    // Zero means that no pointer is tracked. The first contact claims the slot and keeps it until
    // release, exit or suspension clears it: with finger 7 down, a press of finger 8 leaves 7 in
    // place.
    if (activePointerId == 0) activePointerId = point.pointerId;
    ControlLog(5, "ActivePointerID: ", activePointerId, "\n");
    if (KeptForGestures(device, touchForGesturesOnly)) {
      pointerHandledByEngine = false;
    } else if (point.pointerId == activePointerId) {
      const uint32_t action = secondaryButtonPress ? TQ::Viewer::PointerHold : TQ::Viewer::PointerPress;
      pointerHandledByEngine =
          RoutePointer(device, point.rawPosition, PointerFlags(point) | Modifiers() | action);
    } else {
      // A second finger while another is routed stays with the gestures.
      pointerHandledByEngine = false;
    }
    LogActivity(pointerHandledByEngine);
    // The recognizer gets every contact, including second fingers and touch kept from the engine;
    // a pinch needs both fingers.
    if (gestureRecognizer) gestureRecognizer->ProcessDownEvent(point);
  } catch (...) {
  }
}

void PDFOrvaneControl::OnPointerReleased(IRuntimeObject*, Xaml::CPointerRoutedEventArgs* args) {
  ControlLog(5, "# PointerReleased", "\n");
  Xaml::PointerPoint point = args->GetCurrentPoint(this);
  LogPointerInfo(point);
  args->SetHandled(true);
  if (GetSuspended()) return;
  try {
    // Marks the contact as properly ended, so the exit or capture loss that may follow a release
    // does not complete the gesture a second time.
    gestureCompleted = true;
    point = args->GetCurrentPoint(this);
    ControlLog(5, "ActivePointerID: ", activePointerId, "\n");
    const PointerDeviceType device = args->GetPointer().deviceType;
    // The engine's answer is logged but not stored: pointerHandledByEngine keeps the value from
    // the press or a later move, and OnRootTapped reads that.
    if (point.pointerId == activePointerId) {
      // Cleared before the engine call, so a throw from RoutePointer cannot leave the slot taken
      // and shut out the next pointer.
      activePointerId = 0;
      // The release of a secondary-button press is the engine's to imagine: it never sees it.
      if (!secondaryButtonPress && !KeptForGestures(device, touchForGesturesOnly))
        LogActivity(RoutePointer(device, point.rawPosition,
                                 PointerFlags(point) | Modifiers() | TQ::Viewer::PointerRelease));
    }
    // Runs for untracked pointers as well, as the down event did; the recognizer must see an up
    // for each down.
    if (gestureRecognizer) gestureRecognizer->ProcessUpEvent(point);
    secondaryButtonPress = false;
  } catch (...) {
  }
}

void PDFOrvaneControl::OnPointerMoved(IRuntimeObject*, Xaml::CPointerRoutedEventArgs* args) {
  args->SetHandled(true);
  if (GetSuspended()) return;
  const PointerDeviceType device = args->GetPointer().deviceType;
  UpdatePointerDeviceType(device, false);
  try {
    // Mouse and pen movement keeps the overlay shown; touch movement does not.
    if (!touchInputMode) UpdateScrollIndicators(true);
    const Xaml::PointerPoint point = args->GetCurrentPoint(this);
    // Two cases reach the engine: hovering, when no pointer is tracked, and movement of the
    // tracked pointer. Moves of a second finger skip this block and go to the recognizer alone.
    if (activePointerId == 0 || activePointerId == point.pointerId) {
      if (KeptForGestures(device, touchForGesturesOnly)) {
        if (activePointerId != 0) pointerHandledByEngine = false;
      } else {
        const bool result = RoutePointer(device, point.rawPosition,
                                         PointerFlags(point) | Modifiers() | TQ::Viewer::PointerMove);
        // Hover answers say nothing about a gesture.
        if (activePointerId != 0) pointerHandledByEngine = result;
      }
    }
    // The engine gets the current point only, while the recognizer gets the intermediate points as
    // well, which give it a finer path for its manipulation.
    if (gestureRecognizer) gestureRecognizer->ProcessMoveEvents(args->GetIntermediatePoints(this));
  } catch (...) {
  }
}

void PDFOrvaneControl::OnPointerEntered(IRuntimeObject*, Xaml::CPointerRoutedEventArgs* args) {
  try {
    ControlLog(5, "# PointerEntered", "\n");
    const Xaml::PointerPoint point = args->GetCurrentPoint(this);
    LogPointerInfo(point);
    // Entering tracks no pointer and leaves the input mode as it is; that waits for the first move
    // or press. The modifier keys are left out of the word, as they are on exit.
    const PointerDeviceType device = args->GetPointer().deviceType;
    if (!KeptForGestures(device, touchForGesturesOnly))
      LogActivity(RoutePointer(device, point.rawPosition, PointerFlags(point) | TQ::Viewer::PointerEnter));
  } catch (...) {
  }
}

void PDFOrvaneControl::OnPointerExited(IRuntimeObject*, Xaml::CPointerRoutedEventArgs* args) {
  ControlLog(5, "# PointerExited", "\n");
  LogPointerInfo(args->GetCurrentPoint(this));
  try {
    const Xaml::PointerPoint point = args->GetCurrentPoint(this);
    ControlLog(5, "ActivePointerID: ", activePointerId, "\n");
    const PointerDeviceType device = args->GetPointer().deviceType;
    // The engine hears of an exit only for a pointer still tracked. After a normal release the
    // slot is 0, so a mouse or finger that leaves afterwards sends nothing.
    if (activePointerId != 0 && activePointerId == point.pointerId) {
      activePointerId = 0;
      if (!KeptForGestures(device, touchForGesturesOnly))
        LogActivity(RoutePointer(device, point.rawPosition, PointerFlags(point) | TQ::Viewer::PointerExit));
    }
    secondaryButtonPress = false;
    // A contact that leaves without a release would leave the recognizer waiting for it.
    if (device != PointerDeviceType::Mouse && !gestureCompleted) {
      // Set before the call, so a cancel followed by a capture loss or an exit finds the contact
      // already finished.
      gestureCompleted = true;
      if (gestureRecognizer) gestureRecognizer->CompleteGesture();
    }
  } catch (...) {
  }
}

void PDFOrvaneControl::OnPointerCanceled(IRuntimeObject* sender, Xaml::CPointerRoutedEventArgs* args) {
  ControlLog(5, "# PointerCanceled", "\n");
  LogPointerInfo(args->GetCurrentPoint(this));
  // Needed for the mouse, whose gestures OnPointerExited does not complete.
  if (gestureRecognizer) gestureRecognizer->CompleteGesture();
  OnPointerExited(sender, args);
}

void PDFOrvaneControl::OnPointerCaptureLost(IRuntimeObject* sender, Xaml::CPointerRoutedEventArgs* args) {
  ControlLog(5, "# PointerCaptureLost", "\n");
  LogPointerInfo(args->GetCurrentPoint(this));
  // Losing the capture is handled like leaving the control. After an ordinary release this does
  // almost nothing, as the slot is empty and the gesture is marked complete.
  OnPointerExited(sender, args);
}

void PDFOrvaneControl::OnPointerWheelChanged(IRuntimeObject*, Xaml::CPointerRoutedEventArgs* args) {
  if (GetSuspended()) return;
  try {
    UpdateScrollIndicators(true);
    wheelManipulation = true;
    const Xaml::PointerPoint point = args->GetCurrentPoint(this);
    // One wheel notch is 120 units. The division drops the remainder: 240 gives 2 steps, 180 gives
    // 1 and -120 gives -1.
    const int32_t steps = point.properties.mouseWheelDelta / 120;
    // Steps grow with the display scale and round to the nearest whole number, halves away from
    // zero: at 144 DPI one notch is 1.5 and becomes 2, and one notch back becomes -2.
    const int32_t scaled =
        steps == 0
            ? 0
            : static_cast<int32_t>(std::lround(static_cast<double>(Helpers::GetLogicalDpi()) / 96.0 * steps));
    const PointerDeviceType device = args->GetPointer().deviceType;
    if (KeptForGestures(device, touchForGesturesOnly)) {
      pointerHandledByEngine = false;
    } else {
      const uint32_t action =
          point.properties.isHorizontalMouseWheel ? TQ::Viewer::PointerWheelH : TQ::Viewer::PointerWheel;
      // The low 16 bits carry the signed step count, so -2 travels as 0xFFFE. Without the mask the
      // sign bits of a negative count would fill the upper half and overwrite the device, modifier
      // and action flags.
      const uint32_t word = (static_cast<uint32_t>(scaled) & 0xFFFF) |
                            Helpers::PointerDeviceFlags(static_cast<int32_t>(device)) | Modifiers() | action;
      pointerHandledByEngine = RoutePointer(device, point.rawPosition, word);
    }
    if (gestureRecognizer) gestureRecognizer->ProcessMouseWheelEvent(point, false, false);
  } catch (...) {
  }
}

void PDFOrvaneControl::OnRootTapped(IRuntimeObject*, Xaml::CTappedRoutedEventArgs* args) {
  // The tap stays unhandled, and can bubble on to the application, unless the engine took the
  // pointer or a tap request is pending.
  if (!pointerHandledByEngine && !tapHandledRequest) return;
  args->SetHandled(true);
  // The request serves one tap. pointerHandledByEngine is not reset here, because the next press
  // writes it anew.
  tapHandledRequest = false;
}

}  // namespace TQ::UWP
