#pragma once
// The arguments of the events elements raise, and the handler forms they travel in. Routed events
// (keys, pointers, taps) bubble from the element they start at to its ancestors until one marks
// them handled.

#include <cstdint>
#include <vector>

#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "platform/xaml/pointer_point.h"

namespace TQ::Platform::Xaml {

class CUIElement;

class CRoutedEventArgs : public CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.RoutedEventArgs"; }
  IRuntimeObject* GetOriginalSource() const { return m_originalSource.Get(); }
  void SetOriginalSource(IRuntimeObject* source) { m_originalSource = CRuntimePtr<IRuntimeObject>(source); }
  bool GetHandled() const { return m_handled; }
  void SetHandled(bool handled) { m_handled = handled; }

 private:
  CRuntimePtr<IRuntimeObject> m_originalSource;
  bool m_handled = false;
};

// Keys by their virtual-key codes (Enter 13, Escape 27, Left 37 … as the platform numbers them).
using VirtualKey = int32_t;

class CKeyRoutedEventArgs final : public CRoutedEventArgs {
 public:
  explicit CKeyRoutedEventArgs(VirtualKey key, bool repeat = false) : m_key(key), m_repeat(repeat) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Input.KeyRoutedEventArgs";
  }
  VirtualKey GetKey() const { return m_key; }
  // A key held down repeats: every KeyDown after the first says so.
  bool GetWasRepeat() const { return m_repeat; }

 private:
  VirtualKey m_key;
  bool m_repeat;
};

// A pointer event as the element sees it: which pointer, with which modifier keys, and its point
// (with the moves the platform coalesced into this event before it, oldest first, the current
// point last).
class CPointerRoutedEventArgs final : public CRoutedEventArgs {
 public:
  explicit CPointerRoutedEventArgs(const PointerPoint& point, uint32_t keyModifiers = 0)
      : m_point(point), m_keyModifiers(keyModifiers) {}
  CPointerRoutedEventArgs(std::vector<PointerPoint> intermediate, uint32_t keyModifiers);
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Input.PointerRoutedEventArgs";
  }
  Pointer GetPointer() const { return {m_point.pointerId, m_point.deviceType, m_point.isInContact}; }
  // Bits of VirtualKeyModifiers.
  uint32_t GetKeyModifiers() const { return m_keyModifiers; }
  // The point relative to an element. Elements of the stand-in are laid out at their parent's
  // origin, so every element sees the position the event was raised with.
  PointerPoint GetCurrentPoint(const CUIElement* relativeTo) const { return m_point; }
  std::vector<PointerPoint> GetIntermediatePoints(const CUIElement* relativeTo) const;

 private:
  PointerPoint m_point;
  std::vector<PointerPoint> m_intermediate;  // without the current point; usually empty
  uint32_t m_keyModifiers;
};

class CTappedRoutedEventArgs final : public CRoutedEventArgs {
 public:
  CTappedRoutedEventArgs(Point position, PointerDeviceType device) : m_position(position), m_device(device) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Input.TappedRoutedEventArgs";
  }
  Point GetPosition() const { return m_position; }
  PointerDeviceType GetPointerDeviceType() const { return m_device; }

 private:
  Point m_position;
  PointerDeviceType m_device;
};

class CRangeBaseValueChangedEventArgs final : public CRoutedEventArgs {
 public:
  CRangeBaseValueChangedEventArgs(double oldValue, double newValue) : m_old(oldValue), m_new(newValue) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Controls.Primitives.RangeBaseValueChangedEventArgs";
  }
  double GetOldValue() const { return m_old; }
  double GetNewValue() const { return m_new; }

 private:
  double m_old;
  double m_new;
};

class CTextChangedEventArgs final : public CRoutedEventArgs {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Controls.TextChangedEventArgs";
  }
};

class CContextMenuEventArgs final : public CRoutedEventArgs {
 public:
  CContextMenuEventArgs(double left, double top) : m_left(left), m_top(top) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Controls.ContextMenuEventArgs";
  }
  double GetCursorLeft() const { return m_left; }
  double GetCursorTop() const { return m_top; }

 private:
  double m_left;
  double m_top;
};

class CSizeChangedEventArgs final : public CRoutedEventArgs {
 public:
  CSizeChangedEventArgs(Size previous, Size next) : m_previous(previous), m_new(next) {}
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.SizeChangedEventArgs"; }
  Size GetPreviousSize() const { return m_previous; }
  Size GetNewSize() const { return m_new; }

 private:
  Size m_previous;
  Size m_new;
};

// The handler forms: the sender, then the arguments.
using RoutedEvent = CEventSource<IRuntimeObject*, CRoutedEventArgs*>;
using KeyEvent = CEventSource<IRuntimeObject*, CKeyRoutedEventArgs*>;
using PointerEvent = CEventSource<IRuntimeObject*, CPointerRoutedEventArgs*>;
using TappedEvent = CEventSource<IRuntimeObject*, CTappedRoutedEventArgs*>;
using ValueChangedEvent = CEventSource<IRuntimeObject*, CRangeBaseValueChangedEventArgs*>;
using TextChangedEvent = CEventSource<IRuntimeObject*, CTextChangedEventArgs*>;
using ContextMenuEvent = CEventSource<IRuntimeObject*, CContextMenuEventArgs*>;
using SizeChangedEvent = CEventSource<IRuntimeObject*, CSizeChangedEventArgs*>;
// Timelines' Completed: sender and an object (null here).
using ObjectEvent = CEventSource<IRuntimeObject*, IRuntimeObject*>;

}  // namespace TQ::Platform::Xaml
