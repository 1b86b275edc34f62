/*
 * Holds process-wide state that can be read from different threads: the DPI and designer switch
 * are atomics, while the hook pair sits behind a mutex. Queries copy the hooks under the lock and
 * call the copy after it is released, so a hook may itself replace the hooks without deadlock.
 */
#include "platform/rt/ui_services.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace TQ::Platform {

namespace {

std::atomic<float> g_logicalDpi{96.0f};
std::atomic<bool> g_designMode{false};
std::mutex g_hooksLock;
UiThreadHooks g_hooks;

UiThreadHooks CopyHooks() {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  return g_hooks;
}

}  // namespace

float GetLogicalDpiSnapshot() noexcept { return g_logicalDpi.load(std::memory_order_acquire); }

void PublishLogicalDpi(float dpi) noexcept {
  // NaN, infinity, 0 and negatives leave the last accepted value in place.
  if (std::isfinite(dpi) && dpi > 0) g_logicalDpi.store(dpi, std::memory_order_release);
}

void SetUiThreadHooks(UiThreadHooks hooks) {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  g_hooks = std::move(hooks);
}

bool IsUiThread() noexcept {
  try {
    const UiThreadHooks hooks = CopyHooks();
    return hooks.hasWindow && hooks.hasWindow();
  } catch (...) {
    return false;
  }
}

uint32_t GetWindowKeyState(int32_t virtualKey) noexcept {
  try {
    const UiThreadHooks hooks = CopyHooks();
    // Calling an empty std::function throws, so both are tested first; the key hook runs only once
    // hasWindow answers true.
    if (!hooks.hasWindow || !hooks.getKeyState || !hooks.hasWindow()) return KeyStateNone;
    return hooks.getKeyState(virtualKey);
  } catch (...) {
    return KeyStateNone;
  }
}

bool IsDesignModeEnabled() noexcept { return g_designMode.load(std::memory_order_acquire); }
void SetDesignModeEnabled(bool enabled) noexcept { g_designMode.store(enabled, std::memory_order_release); }

}  // namespace TQ::Platform
