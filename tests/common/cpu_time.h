#pragma once
// Time limits for "ends quickly" checks. The limits are those of an optimised build; the
// sanitizer builds run the same code several times slower, so their limits are scaled. The
// time is the processor time of the process, so that a loaded machine does not fail a check.

#include <chrono>
#include <ctime>
#include <string>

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

// A bound on how long an "ends quickly" check may take, started when it is made. The work stays
// within `seconds` (an optimised build's figure) when its processor time is within the scaled
// limit, or when its wall time is within `seconds` itself, so that neither a loaded machine nor
// work spread over threads fails the check. A wait without end uses no processor time: a
// generous wall-clock bound catches that.
class TimeBound {
 public:
  TimeBound() : m_wall(std::chrono::steady_clock::now()), m_cpu(std::clock()) {}

  double WallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
  }
  double CpuSeconds() const { return static_cast<double>(std::clock() - m_cpu) / CLOCKS_PER_SEC; }

  bool Within(double seconds, double heavySlowdown = 1.0) const {
    const double wall = WallSeconds();
    const double cpu = CpuSeconds();
    const double limit = CpuLimit(seconds, heavySlowdown);
    const double backstop = limit * 10.0 > 60.0 ? limit * 10.0 : 60.0;
    return (cpu <= limit || wall <= seconds) && wall <= backstop;
  }
  std::string Describe() const {
    return "took " + std::to_string(CpuSeconds()) + " s of processor time, " + std::to_string(WallSeconds()) +
           " s of wall time";
  }

 private:
  std::chrono::steady_clock::time_point m_wall;
  std::clock_t m_cpu;
};

}  // namespace TQ::Testing
