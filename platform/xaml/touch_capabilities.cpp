/*
 * Keeps one process-wide touch flag, readable from any thread; whatever non-zero value is set, it
 * is stored as 1.
 */
#include "platform/xaml/touch_capabilities.h"

#include <atomic>

namespace TQ::Platform::Xaml {

namespace {

std::atomic<int32_t> g_touchPresent{0};

}  // namespace

int32_t CTouchCapabilities::TouchPresent() { return g_touchPresent.load(std::memory_order_acquire); }

void CTouchCapabilities::SetTouchPresent(int32_t present) {
  g_touchPresent.store(present ? 1 : 0, std::memory_order_release);
}

}  // namespace TQ::Platform::Xaml
