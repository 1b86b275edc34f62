/*
 * Runs one table of doubles through the three saturating conversions: fractions are dropped,
 * values outside a type's range stop at its nearest limit, and NaN gives 0.
 */
#include "engine/pdf/objects/model/number_conversion.h"

#include <gtest/gtest.h>

#include <limits>

namespace TQ::PDF {
namespace {

TEST(NumberConversion, TruncatesTowardZeroAndSaturatesAtTheLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int32_t int32;
    uint32_t uint32;
    uint64_t uint64;
  } cases[] = {
      {nan, 0, 0, 0},
      {-inf, INT32_MIN, 0, 0},
      {-1e300, INT32_MIN, 0, 0},
      {-2.9, -2, 0, 0},
      {-0.0, 0, 0, 0},
      {0.9, 0, 0, 0},
      {7.99, 7, 7, 7},
      {2147483647.5, INT32_MAX, 2147483647u, 2147483647u},
      {4294967295.0, INT32_MAX, UINT32_MAX, 4294967295u},
      {1e12, INT32_MAX, UINT32_MAX, 1000000000000u},
      {18446744073709549568.0, INT32_MAX, UINT32_MAX,
       18446744073709549568u},  // the largest double below 2^64
      {18446744073709551616.0, INT32_MAX, UINT32_MAX, UINT64_MAX},
      {inf, INT32_MAX, UINT32_MAX, UINT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The same value can saturate in one type and fit in another: 1e12 stops at INT32_MAX and
    // UINT32_MAX but comes through whole in 64 bits, and -2.9 gives -2 signed but 0 in both
    // unsigned types.
    EXPECT_EQ(SaturateToInt32(c.value), c.int32);
    EXPECT_EQ(SaturateToUInt32(c.value), c.uint32);
    EXPECT_EQ(SaturateToUInt64(c.value), c.uint64);
  }
}

}  // namespace
}  // namespace TQ::PDF
