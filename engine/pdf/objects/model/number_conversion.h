#pragma once
// Numbers from files become integers by truncation toward zero, saturating at the limits of
// the target type; NaN gives 0. A plain cast of an out-of-range double is undefined.

#include <cmath>
#include <cstdint>

namespace TQ {
namespace PDF {

// 2^53: from here on not every integer has a double of its own (2^53 + 1 reads as 2^53).
inline constexpr double kExactIntegerLimit = 9007199254740992.0;

inline int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

inline uint32_t SaturateToUInt32(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(value);
}

// Offsets and lengths: 2^64 is the first double beyond the range.
inline uint64_t SaturateToUInt64(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(value);
}

}  // namespace PDF
}  // namespace TQ
