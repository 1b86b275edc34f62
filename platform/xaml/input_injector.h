#pragma once
// Input for tests and scripted hosts: mouse, touch contacts, a pen, the wheel, keys with modifiers
// and typed text, routed to an element (the window's content) the way the platform routes device
// input. A pointer seen for the first time enters the element; touch contacts enter at their down
// and leave after their up; a press and release of the same pointer without travel beyond
// kTapTravel (and not with the right button) is followed by Tapped. Modifier keys given with an
// event are down in the window's key state while it is routed. A handler that fails ends its event:
// the failure goes to the application's unhandled-exception event and the next input goes on.
//
// Pointer ids: the mouse is 1, the pen 2, touch contact N is N + kTouchIdBase.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rt/rt_object.h"
#include "platform/xaml/pointer_point.h"
#include "platform/xaml/routed_events.h"

namespace TQ::Platform::Xaml {

class CUIElement;

enum class MouseButton : int32_t { Left = 0, Right = 1, Middle = 2 };

struct PenState {
  float pressure = 0.5f;
  bool eraser = false;
  bool barrel = false;
};

class CInputInjector {
 public:
  static constexpr uint32_t kMouseId = 1;
  static constexpr uint32_t kPenId = 2;
  static constexpr uint32_t kTouchIdBase = 10;
  static constexpr float kTapTravel = 10.0f;

  explicit CInputInjector(CUIElement* root);
  ~CInputInjector();
  CInputInjector(const CInputInjector&) = delete;
  CInputInjector& operator=(const CInputInjector&) = delete;

  // Modifiers (VirtualKeyModifiers bits) held for the following events until changed.
  void SetModifiers(uint32_t modifiers) { m_modifiers = modifiers; }

  void MouseMove(float x, float y);
  void MouseDown(MouseButton button, float x, float y);
  void MouseUp(MouseButton button, float x, float y);
  // 120 per notch; horizontal for the tilt wheel.
  void MouseWheel(int32_t delta, float x, float y, bool horizontal = false);
  // The mouse leaves the element.
  void MouseLeave();
  // Moves that come faster than the user-interface thread takes them: queued, and delivered at
  // the dispatcher's next turn as one PointerMoved that carries them all as intermediate points.
  void QueueMouseMove(float x, float y);

  void TouchDown(uint32_t contact, float x, float y);
  void TouchMove(uint32_t contact, float x, float y);
  void TouchUp(uint32_t contact, float x, float y);
  // The platform takes the contact away (PointerCanceled, then the contact leaves).
  void TouchCancel(uint32_t contact);

  void PenDown(float x, float y, PenState pen = {});
  void PenMove(float x, float y, PenState pen = {});
  void PenUp(float x, float y, PenState pen = {});

  // KeyDown (and KeyUp) on the focused element, or the root when nothing inside it has the focus;
  // the window's key state follows.
  void KeyDown(VirtualKey key, bool repeat = false);
  void KeyUp(VirtualKey key);
  void PressKey(VirtualKey key);
  // Typed text goes into the focused text box (as typing replaces its selection); elsewhere it
  // has no effect.
  void TypeText(std::u16string_view text);

  // Raises one pointer event with a point made by the caller (any values); `kind` names the
  // element's event: "pressed", "moved", "released", "wheel", "entered", "exited", "canceled",
  // "capturelost".
  void Raise(std::string_view kind, const PointerPoint& point);

 private:
  struct Tracked {
    bool inside = false;
    bool pressed = false;
    bool tapCandidate = false;
    Point pressAt;
  };
  PointerPoint Make(uint32_t id, PointerDeviceType device, float x, float y) const;
  void Route(std::string_view kind, const PointerPoint& point);
  void Enter(const PointerPoint& point);
  void Press(const PointerPoint& point);
  void Move(const PointerPoint& point);
  void Release(const PointerPoint& point, bool tappable);
  void Leave(const PointerPoint& point);
  CUIElement* KeyTarget() const;
  void HoldModifiers(bool down);

  void FlushMouseMoves();

  CRuntimePtr<CUIElement> m_root;
  std::vector<PointerPoint> m_queuedMoves;
  // Lets a queued delivery find out whether the injector is still there.
  std::shared_ptr<CInputInjector*> m_self;
  uint32_t m_modifiers = 0;
  std::map<uint32_t, Tracked> m_pointers;
  PointerPointProperties m_mouseButtons;
  Point m_mouseAt;
};

}  // namespace TQ::Platform::Xaml
