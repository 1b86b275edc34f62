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

// Processor seconds `action` takes.
template <typename Action>
double CpuSeconds(Action&& action) {
  const std::clock_t start = std::clock();
  action();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace TQ::Testing
