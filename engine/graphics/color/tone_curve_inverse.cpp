#include "engine/graphics/color/tone_curve_inverse.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace TQ::Encoders {

namespace {

constexpr cmsUInt32Number kInverseSamples = 4096;

// The library's rounding of a double to a 16-bit sample: saturated, and floored at a precision of
// 1/65536 (it adds a magic number instead of calling floor), so that values a hair below a
// whole number round up as they do there.
uint16_t SaturateWord(double d) {
  d += 0.5;
  if (d <= 0) return 0;
  if (d >= 65535.0) return 0xFFFF;
  const double shifted = (d - 32767.0) + 68719476736.0 * 1.5;
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  const int32_t floored = static_cast<int32_t>(static_cast<uint32_t>(bits)) >> 16;
  return static_cast<uint16_t>(floored + 32767);
}

bool NeverFalls(const cmsUInt16Number* table, cmsUInt32Number entries) {
  for (cmsUInt32Number i = 1; i < entries; ++i)
    if (table[i] < table[i - 1]) return false;
  return true;
}

}  // namespace

cmsToneCurve* InvertToneCurve(cmsContext context, const cmsToneCurve* curve) {
  if (!curve) return nullptr;
  const cmsUInt32Number entries = cmsGetToneCurveEstimatedTableEntries(curve);
  const cmsUInt16Number* table = cmsGetToneCurveEstimatedTable(curve);
  // Parametric curves the library inverts by formula, cheaply; tables that fall somewhere or end
  // no higher than they start take its own search, whose choice among several matching intervals
  // is not worth copying.
  if (cmsGetToneCurveParametricType(curve) != 0 || !table || entries < 2 || table[0] >= table[entries - 1] ||
      !NeverFalls(table, entries))
    return cmsReverseToneCurve(curve);

  // For each output sample y the library takes the last interval [table[j], table[j + 1]] that
  // holds y and interpolates across it; a y outside every interval keeps the previous line. On a
  // table that never falls the last such interval starts at the last entry not above y.
  std::vector<cmsUInt16Number> inverse(kInverseSamples);
  const int64_t last = static_cast<int64_t>(entries) - 1;
  int64_t below = -1;  // the last entry not above y
  double a = 0, b = 0;
  for (cmsUInt32Number i = 0; i < kInverseSamples; ++i) {
    const double y = static_cast<double>(i) * 65535.0 / (kInverseSamples - 1);
    while (below < last && table[below + 1] <= y) ++below;
    int64_t j = below;
    if (j == last) j = table[last] == y ? last - 1 : -1;
    if (j >= 0) {
      const double x1 = table[j];
      const double x2 = table[j + 1];
      const double y1 = static_cast<double>(j * 65535.0) / (entries - 1);
      const double y2 = static_cast<double>((j + 1) * 65535.0) / (entries - 1);
      if (x1 == x2) {
        // A flat step of a rising curve: its upper end.
        inverse[i] = SaturateWord(y2);
        continue;
      }
      a = (y2 - y1) / (x2 - x1);
      b = y2 - a * x2;
    }
    inverse[i] = SaturateWord(a * y + b);
  }
  return cmsBuildTabulatedToneCurve16(context, kInverseSamples, inverse.data());
}

}  // namespace TQ::Encoders
