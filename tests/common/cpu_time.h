#pragma once
// Time limits for "ends quickly" checks. The limits are those of an optimised build; the
// sanitizer builds run the same code several times slower, so their limits are scaled. The
// time is the processor time of the process, so that a loaded machine does not fail a check.

#include <ctime>

namespace TQ::Testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kSanitizerSlowdown = 3.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr double kSanitizerSlowdown = 3.0;
#else
inline constexpr double kSanitizerSlowdown = 1.0;
#endif
#else
inline constexpr double kSanitizerSlowdown = 1.0;
#endif

// The processor-time limit of a check whose optimised-build limit is `seconds`. A heavy case
// (millions of values parsed, stored and written) slows more than the usual factor under the
// sanitizers and their heap counting, so it gets `heavySlowdown` times the usual allowance
// there; an optimised build always keeps the plain limit.
constexpr double CpuLimit(double seconds, double heavySlowdown = 1.0) {
  return seconds * kSanitizerSlowdown * (kSanitizerSlowdown > 1.0 ? heavySlowdown : 1.0);
}

// Processor seconds `action` takes.
template <typename Action>
double CpuSeconds(Action&& action) {
  const std::clock_t start = std::clock();
  action();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace TQ::Testing
