// Settings and test fault hooks of the drawing stand-in.

#include "platform/d2d/stand_in_hooks.h"

#include <array>
#include <atomic>
#include <mutex>

namespace TQ::Platform {
namespace {

// Keeps process-wide settings that any thread may read: the bitmap size limit is a lone atomic,
// while the table of injected faults is guarded by a mutex with an atomic flag in front.
constexpr uint32_t kDefaultMaximumBitmapSize = 16384;
std::atomic<uint32_t> g_maximumBitmapSize{kDefaultMaximumBitmapSize};

#if defined(TQ_FAULT_HOOKS)
struct Fault {
  HRESULT result = S_OK;
  uint32_t count = 0;
};
std::mutex g_faultLock;
std::array<Fault, static_cast<size_t>(StandInCall::Count)> g_faults;
std::atomic<bool> g_anyFault{false};
#endif

}  // namespace

void SetMaximumBitmapSize(uint32_t pixels) {
  g_maximumBitmapSize = pixels == 0 ? kDefaultMaximumBitmapSize : pixels;
}
uint32_t MaximumBitmapSize() { return g_maximumBitmapSize; }

#if defined(TQ_FAULT_HOOKS)

void InjectStandInFault(StandInCall call, HRESULT result, uint32_t count) {
  // Count is the size of the table, so as an index it would be one past the end.
  if (call >= StandInCall::Count) return;
  std::lock_guard guard(g_faultLock);
  g_faults[static_cast<size_t>(call)] = {result, count};
  g_anyFault = true;
}

void ClearStandInFaults() {
  std::lock_guard guard(g_faultLock);
  g_faults.fill({});
  g_anyFault = false;
}

HRESULT TakeStandInFault(StandInCall call) {
  // The flag spares calls the mutex until a test injects something. It stays set once the counts
  // run out, and is reset only by ClearStandInFaults.
  if (!g_anyFault || call >= StandInCall::Count) return S_OK;
  std::lock_guard guard(g_faultLock);
  Fault& fault = g_faults[static_cast<size_t>(call)];
  if (fault.count == 0) return S_OK;
  --fault.count;
  return fault.result;
}

#endif  // TQ_FAULT_HOOKS

}  // namespace TQ::Platform
