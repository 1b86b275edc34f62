#pragma once
// Reading and writing the keys of a shape's "tqshape" properties. Numbers in texts are written
// and read without the host locale, so a decimal comma in the environment never changes what
// a file holds; numbers from files reach integer parameters through one saturating conversion.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
namespace PDF {
class IRawProps;
}
namespace Content {

// A file number as an integer parameter: NaN counts as missing, and missing or out-of-range
// values (after truncation toward zero) give the default.
int32_t ShapeNumberToInt(double value, int32_t minimum, int32_t maximum, int32_t fallback);
// The integer under the key, by the same rules; a key of another kind counts as missing.
int32_t ReadShapeInt(PDF::IRawProps* props, const char16_t* key, int32_t minimum, int32_t maximum,
                     int32_t fallback);
// Sets the number only when the key is missing, holds no number, or differs by 0.001 or more.
void SetNumberIfChanged(PDF::IRawProps* props, const char16_t* key, double value);

// Numbers joined by commas, shortest round-trip form, "." as the decimal point.
std::u16string FormatShapeNumbers(const double* values, uint32_t count);
// Reads up to count comma-separated numbers; true only when exactly count finite numbers stand
// in the text. values is written only on success.
bool ParseShapeNumbers(std::u16string_view text, double* values, uint32_t count);

// The farthest a shape's position or size reaches from 0 in either direction, from a setter or
// a file: shapes of hostile input stay drawable and their outlines finite.
constexpr double kMaxShapeCoordinate = 1e6;
inline double LimitShapeCoordinate(double value) {
  return value > kMaxShapeCoordinate    ? kMaxShapeCoordinate
         : value < -kMaxShapeCoordinate ? -kMaxShapeCoordinate
                                        : value;
}

// The keys every shape writes: position, size, angle and description.
struct CShapeCommonKeys {
  tq_point position{0, 0};
  tq_size size{0, 0};
  double angle = 0;
  std::u16string description;
};

void WriteShapeCommonKeys(PDF::IRawProps* props, const CShapeCommonKeys& keys);
// Reads "Ox", "Oy", "Sw", "Sh" (each required: a missing or non-number key fails with the
// property list's error, the fields read before it keep their new values; each is brought within
// the coordinate limit), then "Ag" when it is a number (else 0) and "D" when it is text (else the
// description stays).
void ReadShapeCommonKeys(PDF::IRawProps* props, CShapeCommonKeys& keys);

}  // namespace Content
}  // namespace TQ
