/*
 * Keeps the keyboard state and the shown content of a headless window, and passes changes on as
 * events. Key presses update the state map first and then raise the event; content changes raise
 * Unloaded on the old tree, then Loaded and a layout pass on the new one.
 */
#include "platform/xaml/window.h"

#include "platform/xaml/application.h"
#include "platform/xaml/ui_element.h"

namespace TQ::Platform::Xaml {

uint32_t CCoreWindow::GetKeyState(VirtualKey key) const {
  auto it = m_keys.find(key);
  return it == m_keys.end() ? KeyStateNone : it->second;
}

void CCoreWindow::SetKeyState(VirtualKey key, uint32_t state) {
  // Keys without any state are dropped from the map, and GetKeyState reads an absent key as
  // KeyStateNone.
  if (state == KeyStateNone) {
    m_keys.erase(key);
  } else {
    m_keys[key] = state;
  }
}

void CCoreWindow::PressKey(VirtualKey key) {
  CheckNotClosed();
  // Only the down bit is added, so other bits of the key survive. The state changes before the
  // event, so a handler that calls GetKeyState sees the key down.
  SetKeyState(key, GetKeyState(key) | KeyStateDown);
  // Holds the window through the raise, in case a handler lets go of the last other reference.
  CRuntimePtr<CCoreWindow> self(this);
  CRuntimePtr<CKeyEventArgs> args = NewRtObject<CKeyEventArgs>(key);
  m_keyDown.Raise(this, args.Get());
}

void CCoreWindow::ReleaseKey(VirtualKey key) {
  CheckNotClosed();
  SetKeyState(key, GetKeyState(key) & ~uint32_t{KeyStateDown});
  CRuntimePtr<CCoreWindow> self(this);
  CRuntimePtr<CKeyEventArgs> args = NewRtObject<CKeyEventArgs>(key);
  m_keyUp.Raise(this, args.Get());
}

CWindow::CWindow() : m_coreWindow(NewRtObject<CCoreWindow>()) {}

CRuntimePtr<CWindow> CWindow::Current() {
  CRuntimePtr<CApplication> application = CApplication::Current();
  return application ? CRuntimePtr<CWindow>(application->GetWindow()) : nullptr;
}

void CWindow::SetContent(CUIElement* content) {
  CheckNotClosed();
  // The old content is kept alive until its Unloaded handlers have run, and by then GetContent
  // already gives the new content.
  CRuntimePtr<CUIElement> old = std::move(m_content);
  m_content = CRuntimePtr<CUIElement>(content);
  // Setting the same content again raises no Unloaded, but the content is still laid out again.
  if (auto* element = RtCast<CFrameworkElement>(old.Get()); element && old.Get() != content)
    element->RaiseUnloaded();
  if (auto* element = RtCast<CFrameworkElement>(content)) {
    element->RaiseLoaded();
    element->Arrange(m_size);
  }
}

void CWindow::SetSize(Size size) {
  CheckNotClosed();
  m_size = size;
  if (auto* element = RtCast<CFrameworkElement>(m_content.Get())) element->Arrange(m_size);
}

void CWindow::OnClose() {
  // Taken out first, so GetContent gives null to the Unloaded handlers. The core window closes
  // after them, while its own handlers are still attached.
  CRuntimePtr<CUIElement> content = std::move(m_content);
  if (auto* element = RtCast<CFrameworkElement>(content.Get())) element->RaiseUnloaded();
  if (m_coreWindow) m_coreWindow->Close();
}

}  // namespace TQ::Platform::Xaml
