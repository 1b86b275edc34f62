#pragma once
// What the user-interface stand-in (platform/xaml) publishes for code that runs on any thread:
// the display's logical DPI as a snapshot that a pool thread reads without dispatching, the key
// state of the user-interface thread's window, and the designer switch. Each is a plain value or
// a hook the stand-in installs; with none installed the answers are those of a headless host
// (96 DPI, no key pressed, not in the designer, no user-interface thread).

#include <cstdint>
#include <functional>

namespace TQ::Platform {

// The logical DPI of the main view; the display object stores it whenever it changes.
float GetLogicalDpiSnapshot() noexcept;
// Values that are not finite or not above 0 are ignored.
void PublishLogicalDpi(float dpi) noexcept;

// Key state bits of a window's key query.
enum CoreVirtualKeyStates : uint32_t { KeyStateNone = 0, KeyStateDown = 1, KeyStateLocked = 2 };
// Answers the key state of a virtual key for the calling thread's window, and whether the calling
// thread has a window at all (a user-interface thread).
struct UiThreadHooks {
  std::function<bool()> hasWindow;
  std::function<uint32_t(int32_t virtualKey)> getKeyState;
};
void SetUiThreadHooks(UiThreadHooks hooks);
// True when the calling thread has a window.
bool IsUiThread() noexcept;
// The key state on the calling thread's window; KeyStateNone without one.
uint32_t GetWindowKeyState(int32_t virtualKey) noexcept;

bool IsDesignModeEnabled() noexcept;
void SetDesignModeEnabled(bool enabled) noexcept;

}  // namespace TQ::Platform
