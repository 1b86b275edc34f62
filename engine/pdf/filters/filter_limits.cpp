/*
 * Keeps the process-wide decode and pixel limits, a per-thread count of incomplete decodes and the
 * chunk size rule.
 */
#include "engine/pdf/filters/filter_limits.h"

#include <algorithm>
#include <atomic>

#include "engine/foundation/memory/memory.h"

namespace TQ {
namespace Filters {

namespace {

// Relaxed order is enough, as each limit is a single number that guards no other data.
std::atomic<uint64_t> g_decodeLimit{kDefaultDecodeLimit};
std::atomic<uint64_t> g_pixelLimit{kDefaultPixelLimit};

}  // namespace

uint32_t StandardChunkSize() {
  // Multiplied in 64 bits, then held between 32768 and UINT32_MAX / 2: a budget of 100 gives 25600
  // and is raised to 32768.
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 256;
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(32 * 1024, budget), UINT32_MAX / 2));
}

uint64_t GetDecodeLimit() { return g_decodeLimit.load(std::memory_order_relaxed); }

void SetDecodeLimit(uint64_t limit) {
  g_decodeLimit.store(limit ? limit : kDefaultDecodeLimit, std::memory_order_relaxed);
}

uint64_t GetPixelLimit() { return g_pixelLimit.load(std::memory_order_relaxed); }

void SetPixelLimit(uint64_t limit) {
  g_pixelLimit.store(limit ? limit : kDefaultPixelLimit, std::memory_order_relaxed);
}

namespace {
// Only ever counts up, so callers compare two readings taken on the decoding thread.
thread_local uint64_t t_incompleteDecodes = 0;
}  // namespace

void NoteIncompleteDecode() { ++t_incompleteDecodes; }
uint64_t IncompleteDecodes() { return t_incompleteDecodes; }

}  // namespace Filters
}  // namespace TQ
