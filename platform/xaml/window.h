#pragma once
// The application's window, headless: the content it shows, its size in DIPs, and its core
// window with the keyboard's state and key events.

#include <map>

#include "platform/rt/ui_services.h"
#include "platform/xaml/routed_events.h"

namespace TQ::Platform::Xaml {

class CFrameworkElement;
class CUIElement;

// What a key event tells of the key itself: how often it repeated, and whether it went up.
struct CorePhysicalKeyStatus {
  uint32_t RepeatCount = 1;
  bool IsKeyReleased = false;
};

class CKeyEventArgs final : public CRtObject {
 public:
  explicit CKeyEventArgs(VirtualKey key, CorePhysicalKeyStatus status = {}) : m_key(key), m_status(status) {}
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Core.KeyEventArgs"; }
  VirtualKey GetVirtualKey() const { return m_key; }
  const CorePhysicalKeyStatus& GetKeyStatus() const { return m_status; }
  bool GetHandled() const { return m_handled; }
  void SetHandled(bool handled) { m_handled = handled; }

 private:
  VirtualKey m_key;
  CorePhysicalKeyStatus m_status;
  bool m_handled = false;
};

using CoreKeyEvent = CEventSource<IRuntimeObject*, CKeyEventArgs*>;

class CCoreWindow final : public CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Core.CoreWindow"; }
  // Bits of CoreVirtualKeyStates.
  uint32_t GetKeyState(VirtualKey key) const;
  // The host (or a test) tells of the keyboard: the state of a key, and keys going down or up,
  // which set the state and raise KeyDown or KeyUp.
  void SetKeyState(VirtualKey key, uint32_t state);
  void PressKey(VirtualKey key);
  void ReleaseKey(VirtualKey key);
  CoreKeyEvent& KeyDown() { return m_keyDown; }
  CoreKeyEvent& KeyUp() { return m_keyUp; }

 protected:
  void OnClose() override {
    m_keyDown.Clear();
    m_keyUp.Clear();
  }

 private:
  std::map<VirtualKey, uint32_t> m_keys;
  CoreKeyEvent m_keyDown, m_keyUp;
};

class CWindow final : public CRtObject {
 public:
  CWindow();
  // The window of the current application, or null.
  static CRuntimePtr<CWindow> Current();

  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Window"; }
  CUIElement* GetContent() const { return m_content.Get(); }
  // The content enters the window: it gets Loaded (and the old one Unloaded) and is laid out in
  // the window's size.
  void SetContent(CUIElement* content);
  CCoreWindow* GetCoreWindow() const { return m_coreWindow.Get(); }
  Rect GetBounds() const { return {0, 0, m_size.Width, m_size.Height}; }
  // The host resizes the window (DIPs); the content is laid out again.
  void SetSize(Size size);

 protected:
  void OnClose() override;

 private:
  CRuntimePtr<CUIElement> m_content;
  CRuntimePtr<CCoreWindow> m_coreWindow;
  Size m_size{800, 600};
};

}  // namespace TQ::Platform::Xaml
