/*
 * Turns scripted mouse, touch, pen and keyboard input into the routed events of one element tree,
 * raised on the root or, for keys, on the focused element inside it. Pointer calls build a
 * PointerPoint stamped from the virtual clock and pass it through Enter, Press, Move, Release and
 * Leave, which keep one record per pointer id and decide when entered, exited and tapped follow.
 * Events run synchronously, except queued mouse moves, which wait for the dispatcher and arrive as
 * one event. Modifier keys are shown as down on the core window just while an event runs.
 */
#include "platform/xaml/input_injector.h"

#include <cmath>

#include "engine/os/virtual_clock.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/ui_element.h"
#include "platform/xaml/window.h"

namespace TQ::Platform::Xaml {

namespace {

constexpr VirtualKey kShiftKey = 16, kControlKey = 17, kMenuKey = 18;

// The result is a plain pointer whose local window reference is already dropped, so callers use it
// at once. It is null when the thread has no current window.
CCoreWindow* CurrentCoreWindow() {
  CRuntimePtr<CWindow> window = CWindow::Current();
  return window ? window->GetCoreWindow() : nullptr;
}

// Runs one routed event; a failing handler costs that event only.
template <class F>
void Dispatch(F&& route) {
  try {
    route();
  } catch (...) {
    // The exception is reported and not rethrown, so callers still reach the HoldModifiers(false)
    // that follows and no modifier stays down after a failing handler.
    ReportUnhandledException(CurrentExceptionResult());
  }
}

}  // namespace

// m_self holds the injector's own address; queued work keeps a weak pointer to that holder and so
// can tell whether the injector still exists.
CInputInjector::CInputInjector(CUIElement* root)
    : m_root(root), m_self(std::make_shared<CInputInjector*>(this)) {
  if (!root) ThrowRuntimeError(kInvalidPointer);
}

// Destroying m_self expires those weak pointers, which turns a flush still waiting in the
// dispatcher into a no-op.
CInputInjector::~CInputInjector() = default;

PointerPoint CInputInjector::Make(uint32_t id, PointerDeviceType device, float x, float y) const {
  PointerPoint point;
  point.pointerId = id;
  point.deviceType = device;
  point.position = point.rawPosition = Point{x, y};
  // The clock reading is scaled by 1000: a reading of 250 gives a timestamp of 250000.
  point.timestamp = OS::CVirtualClock::Now() * 1000;
  return point;
}

// Calls come in pairs around an event, true before and false after. Both read m_modifiers to
// choose the keys, so it has to hold the same value for the pair to match. Without a core window
// nothing is changed.
void CInputInjector::HoldModifiers(bool down) {
  CCoreWindow* window = CurrentCoreWindow();
  if (!window) return;
  const struct {
    uint32_t bit;
    VirtualKey key;
  } keys[] = {{ModifierControl, kControlKey}, {ModifierShift, kShiftKey}, {ModifierMenu, kMenuKey}};
  for (const auto& k : keys) {
    if (!(m_modifiers & k.bit)) continue;
    const uint32_t state = window->GetKeyState(k.key);
    // Just the Down bit is set or cleared; the other bits of the key state are kept.
    window->SetKeyState(k.key, down ? state | KeyStateDown : state & ~uint32_t{KeyStateDown});
  }
}

void CInputInjector::Route(std::string_view kind, const PointerPoint& point) {
  CRuntimePtr<CPointerRoutedEventArgs> args = NewRtObject<CPointerRoutedEventArgs>(point, m_modifiers);
  // A local reference keeps the root element alive while its handlers run.
  CRuntimePtr<CUIElement> root = m_root;
  HoldModifiers(true);
  Dispatch([&] {
    if (kind == "pressed") {
      root->RaisePointerPressed(args.Get());
    } else if (kind == "moved") {
      root->RaisePointerMoved(args.Get());
    } else if (kind == "released") {
      root->RaisePointerReleased(args.Get());
    } else if (kind == "wheel") {
      root->RaisePointerWheelChanged(args.Get());
    } else if (kind == "entered") {
      root->RaisePointerEntered(args.Get());
    } else if (kind == "exited") {
      root->RaisePointerExited(args.Get());
    } else if (kind == "canceled") {
      root->RaisePointerCanceled(args.Get());
    } else if (kind == "capturelost") {
      root->RaisePointerCaptureLost(args.Get());
    } else {
      // Thrown inside Dispatch, so an unknown kind is reported like a handler failure and does not
      // reach the caller.
      ThrowRuntimeError(kInvalidArgument);
    }
  });
  HoldModifiers(false);
}

void CInputInjector::Raise(std::string_view kind, const PointerPoint& point) { Route(kind, point); }

// Raises entered once per stay. The flag is set before routing, so a handler that feeds the same
// pointer again does not cause a second entered.
void CInputInjector::Enter(const PointerPoint& point) {
  Tracked& tracked = m_pointers[point.pointerId];
  if (tracked.inside) return;
  tracked.inside = true;
  Route("entered", point);
}

void CInputInjector::Press(const PointerPoint& point) {
  Enter(point);
  // Looked up after Enter, because entered handlers may have changed m_pointers.
  Tracked& tracked = m_pointers[point.pointerId];
  tracked.pressed = true;
  tracked.pressAt = point.position;
  // A press with the right button alone can't become a tap. With left and right both down, or
  // neither flagged, it still can.
  tracked.tapCandidate = !point.properties.isRightButtonPressed || point.properties.isLeftButtonPressed;
  Route("pressed", point);
}

void CInputInjector::Move(const PointerPoint& point) {
  Enter(point);
  Tracked& tracked = m_pointers[point.pointerId];
  // The negated comparison also rejects a distance that is not a number. Once lost, the candidacy
  // does not return during this press, even if the pointer comes back to pressAt.
  if (tracked.pressed &&
      !(std::hypot(point.position.X - tracked.pressAt.X, point.position.Y - tracked.pressAt.Y) <= kTapTravel))
    tracked.tapCandidate = false;
  Route("moved", point);
}

void CInputInjector::Release(const PointerPoint& point, bool tappable) {
  Tracked& tracked = m_pointers[point.pointerId];
  const bool wasPressed = tracked.pressed;
  // Decided before released is routed, since the record is reset next and handlers may alter it. A
  // release without a known press raises released but no tap.
  const bool tap =
      wasPressed && tappable && tracked.tapCandidate &&
      std::hypot(point.position.X - tracked.pressAt.X, point.position.Y - tracked.pressAt.Y) <= kTapTravel;
  tracked.pressed = false;
  tracked.tapCandidate = false;
  Route("released", point);
  if (!tap) return;
  CRuntimePtr<CTappedRoutedEventArgs> args =
      NewRtObject<CTappedRoutedEventArgs>(point.position, point.deviceType);
  CRuntimePtr<CUIElement> root = m_root;
  HoldModifiers(true);
  Dispatch([&] { root->RaiseTapped(args.Get()); });
  HoldModifiers(false);
}

void CInputInjector::Leave(const PointerPoint& point) {
  auto found = m_pointers.find(point.pointerId);
  if (found == m_pointers.end() || !found->second.inside) return;
  // Erased before routing, so an exited handler sees the pointer as gone. A press in progress is
  // forgotten too: a later up raises released without tapped.
  m_pointers.erase(found);
  Route("exited", point);
}

// --- mouse ---

void CInputInjector::MouseMove(float x, float y) {
  m_mouseAt = Point{x, y};
  PointerPoint point = Make(kMouseId, PointerDeviceType::Mouse, x, y);
  point.properties = m_mouseButtons;
  point.isInContact = m_mouseButtons.isLeftButtonPressed || m_mouseButtons.isRightButtonPressed ||
                      m_mouseButtons.isMiddleButtonPressed;
  Move(point);
}

namespace {
// Returns a reference so that callers can set or clear the flag in place; any value other than
// Right or Middle means left.
bool& ButtonOf(PointerPointProperties& p, MouseButton button) {
  switch (button) {
    case MouseButton::Right:
      return p.isRightButtonPressed;
    case MouseButton::Middle:
      return p.isMiddleButtonPressed;
    default:
      return p.isLeftButtonPressed;
  }
}
bool AnyButton(const PointerPointProperties& p) {
  return p.isLeftButtonPressed || p.isRightButtonPressed || p.isMiddleButtonPressed;
}
}  // namespace

void CInputInjector::MouseDown(MouseButton button, float x, float y) {
  m_mouseAt = Point{x, y};
  // Read before the new button is recorded, otherwise no press would ever count as the first.
  const bool first = !AnyButton(m_mouseButtons);
  ButtonOf(m_mouseButtons, button) = true;
  PointerPoint point = Make(kMouseId, PointerDeviceType::Mouse, x, y);
  point.properties = m_mouseButtons;
  point.isInContact = true;
  // A second button while one is down is a move with another button state, as the platform
  // reports it.
  if (first) {
    Press(point);
  } else {
    Move(point);
  }
}

void CInputInjector::MouseUp(MouseButton button, float x, float y) {
  m_mouseAt = Point{x, y};
  // Cleared first, so the point carries the buttons still down. With left and right held,
  // releasing left is a move and releasing right then is the real release, which gives no tap.
  ButtonOf(m_mouseButtons, button) = false;
  PointerPoint point = Make(kMouseId, PointerDeviceType::Mouse, x, y);
  point.properties = m_mouseButtons;
  point.isInContact = AnyButton(m_mouseButtons);
  if (point.isInContact) {
    Move(point);
  } else {
    Release(point, button != MouseButton::Right);
  }
}

void CInputInjector::MouseWheel(int32_t delta, float x, float y, bool horizontal) {
  m_mouseAt = Point{x, y};
  PointerPoint point = Make(kMouseId, PointerDeviceType::Mouse, x, y);
  point.properties = m_mouseButtons;
  // The wheel fields go into the copy in the point; m_mouseButtons keeps its state for later
  // events.
  point.properties.mouseWheelDelta = delta;
  point.properties.isHorizontalMouseWheel = horizontal;
  Enter(point);
  Route("wheel", point);
}

void CInputInjector::QueueMouseMove(float x, float y) {
  PointerPoint point = Make(kMouseId, PointerDeviceType::Mouse, x, y);
  point.properties = m_mouseButtons;
  point.isInContact = AnyButton(m_mouseButtons);
  m_queuedMoves.push_back(point);
  // The first queued point schedules the flush and later ones join it: three moves queued before
  // the dispatcher runs give one moved event with three points.
  if (m_queuedMoves.size() > 1) return;
  CRuntimePtr<CCoreDispatcher> dispatcher = CCoreDispatcher::GetForCurrentThread();
  if (!dispatcher) ThrowRuntimeError(kWrongThread);
  std::weak_ptr<CInputInjector*> self = m_self;
  dispatcher->RunAsync(CoreDispatcherPriority::Normal, [self] {
    if (std::shared_ptr<CInputInjector*> injector = self.lock()) (*injector)->FlushMouseMoves();
  });
}

void CInputInjector::FlushMouseMoves() {
  if (m_queuedMoves.empty()) return;
  std::vector<PointerPoint> points;
  // Emptying the queue before any handler runs lets moves queued by a handler schedule a flush of
  // their own.
  points.swap(m_queuedMoves);
  m_mouseAt = points.back().position;
  Enter(points.back());
  Tracked& tracked = m_pointers[kMouseId];
  // Every point is checked, not just the last, so a quick trip out and back between two flushes
  // still rules out the tap.
  for (const PointerPoint& p : points)
    if (tracked.pressed &&
        !(std::hypot(p.position.X - tracked.pressAt.X, p.position.Y - tracked.pressAt.Y) <= kTapTravel))
      tracked.tapCandidate = false;
  CRuntimePtr<CPointerRoutedEventArgs> args =
      NewRtObject<CPointerRoutedEventArgs>(std::move(points), m_modifiers);
  CRuntimePtr<CUIElement> root = m_root;
  HoldModifiers(true);
  Dispatch([&] { root->RaisePointerMoved(args.Get()); });
  HoldModifiers(false);
}

void CInputInjector::MouseLeave() {
  PointerPoint point = Make(kMouseId, PointerDeviceType::Mouse, m_mouseAt.X, m_mouseAt.Y);
  point.properties = m_mouseButtons;
  Leave(point);
}

// --- touch ---

void CInputInjector::TouchDown(uint32_t contact, float x, float y) {
  PointerPoint point = Make(contact + kTouchIdBase, PointerDeviceType::Touch, x, y);
  point.isInContact = true;
  point.properties.isLeftButtonPressed = true;
  Press(point);
}

void CInputInjector::TouchMove(uint32_t contact, float x, float y) {
  PointerPoint point = Make(contact + kTouchIdBase, PointerDeviceType::Touch, x, y);
  point.isInContact = true;
  point.properties.isLeftButtonPressed = true;
  Move(point);
}

void CInputInjector::TouchUp(uint32_t contact, float x, float y) {
  PointerPoint point = Make(contact + kTouchIdBase, PointerDeviceType::Touch, x, y);
  Release(point, true);
  // Comes after Release, so the order is released, tapped if any, then exited; the contact's
  // record ends here.
  Leave(point);
}

void CInputInjector::TouchCancel(uint32_t contact) {
  const uint32_t id = contact + kTouchIdBase;
  auto found = m_pointers.find(id);
  if (found == m_pointers.end()) return;
  // Reports the position of the press, not of the last move. The record is erased without an
  // exited event, and an unknown contact raises nothing.
  PointerPoint point = Make(id, PointerDeviceType::Touch, found->second.pressAt.X, found->second.pressAt.Y);
  m_pointers.erase(found);
  Route("canceled", point);
}

// --- pen ---

namespace {
// In contact, the barrel button turns the left button into the right one; a hovering pen reports
// neither.
void PenProperties(PointerPoint& point, const PenState& pen, bool contact) {
  point.isInContact = contact;
  point.properties.pressure = pen.pressure;
  point.properties.isEraser = pen.eraser;
  point.properties.isBarrelButtonPressed = pen.barrel;
  point.properties.isLeftButtonPressed = contact && !pen.barrel;
  point.properties.isRightButtonPressed = contact && pen.barrel;
}
}  // namespace

void CInputInjector::PenDown(float x, float y, PenState pen) {
  PointerPoint point = Make(kPenId, PointerDeviceType::Pen, x, y);
  PenProperties(point, pen, true);
  Press(point);
}

void CInputInjector::PenMove(float x, float y, PenState pen) {
  PointerPoint point = Make(kPenId, PointerDeviceType::Pen, x, y);
  const auto found = m_pointers.find(kPenId);
  // The pen counts as in contact only between PenDown and PenUp; any other move is a hover.
  PenProperties(point, pen, found != m_pointers.end() && found->second.pressed);
  Move(point);
}

void CInputInjector::PenUp(float x, float y, PenState pen) {
  PointerPoint point = Make(kPenId, PointerDeviceType::Pen, x, y);
  PenProperties(point, pen, false);
  // No Leave follows, unlike in TouchUp: the pen stays inside and may go on hovering.
  Release(point, !pen.barrel);
}

// --- keys ---

CUIElement* CInputInjector::KeyTarget() const {
  // Walks up from the focused element and accepts it only if the root is met on the way. Focus in
  // another tree, or no focus, sends the key to the root.
  CRuntimePtr<CUIElement> focused = CFocusManager::GetFocusedElement();
  for (CUIElement* at = focused.Get(); at; at = at->GetParent())
    if (at == m_root.Get()) return focused.Get();
  return m_root.Get();
}

void CInputInjector::KeyDown(VirtualKey key, bool repeat) {
  HoldModifiers(true);
  // Chosen before the window and the element get the key, so a focus change in between does not
  // redirect it.
  CRuntimePtr<CUIElement> target(KeyTarget());
  Dispatch([&] {
    if (CCoreWindow* window = CurrentCoreWindow()) window->PressKey(key);
  });
  CRuntimePtr<CKeyRoutedEventArgs> args = NewRtObject<CKeyRoutedEventArgs>(key, repeat);
  Dispatch([&] {
    // A text box raises the key itself and takes its editing keys when no handler took them.
    if (auto* box = dynamic_cast<CTextBox*>(target.Get())) {
      box->PressKey(key);
    } else {
      target->RaiseKeyDown(args.Get());
    }
  });
  HoldModifiers(false);
}

void CInputInjector::KeyUp(VirtualKey key) {
  HoldModifiers(true);
  // Looked up afresh: if handling the key down moved the focus, the key up goes to the newly
  // focused element.
  CRuntimePtr<CUIElement> target(KeyTarget());
  Dispatch([&] {
    if (CCoreWindow* window = CurrentCoreWindow()) window->ReleaseKey(key);
  });
  CRuntimePtr<CKeyRoutedEventArgs> args = NewRtObject<CKeyRoutedEventArgs>(key);
  Dispatch([&] { target->RaiseKeyUp(args.Get()); });
  HoldModifiers(false);
}

void CInputInjector::PressKey(VirtualKey key) {
  KeyDown(key);
  KeyUp(key);
}

void CInputInjector::TypeText(std::u16string_view text) {
  CRuntimePtr<CUIElement> target(KeyTarget());
  Dispatch([&] {
    // Text goes straight into the selection without key events; a target that is not a text box
    // ignores it.
    if (auto* box = dynamic_cast<CTextBox*>(target.Get())) box->ReplaceSelection(text);
  });
}

}  // namespace TQ::Platform::Xaml
