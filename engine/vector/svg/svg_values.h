#pragma once
// Readers of SVG attribute and property values: numbers, lengths, lists, viewBox,
// preserveAspectRatio, transform lists and colours. Single-value readers advance a cursor past
// what they consumed so that callers can read several values in a row.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"

namespace TQ::SVG {

// Content numbers are single precision: larger values cannot be written.
inline constexpr double kLargestWritable = 3.0e38;
// Finite and within what content can hold (every coordinate, for points, rectangles, matrices).
bool Writable(double v);
bool Writable(const tq_point& p);
bool Writable(const tq_rect& r);
bool Writable(const tq_matrix& m);
// The same text; two nulls count as the same.
bool Equal(const char16_t* a, const char16_t* b);
// Whether `text` (may be null) begins with the ASCII `word`.
bool Begins(const char16_t* text, const char* word);

// Blank, tab, line feed, carriage return and comma.
bool IsSeparator(char16_t c);
// Blank, tab, line feed and carriage return.
bool IsSpace(char16_t c);
// "+", "-", ".", the digits, "E" and "e".
bool IsNumberStart(char16_t c);
void SkipSeparators(const char16_t*& cursor);

// A decimal number with optional sign, fraction and exponent; no digits give 0. Exponents that
// would leave the double range saturate, and a huge digit run costs only its length. An "e"
// directly followed by "m" or "x" is left to the length reader as a unit.
double ParseNumber(const char16_t*& cursor);
int32_t ParseInteger(const char16_t*& cursor);

// A length in user units: %, cm, mm, in, pt, pc, px, em and ex (letters without case). A
// resolution of 0 counts as 72.
double ParseLength(const char16_t*& cursor, double resolution, double reference, double em, double ex);
// The same over a whole text; null gives 0.
double ParseLengthText(const char16_t* text, double resolution, double reference, double em, double ex);

// The i-th value read replaces the i-th element, or is appended.
void ParseLengthList(const char16_t*& cursor, std::vector<double>& values, double resolution,
                     double reference, double em, double ex);
void ParseNumberList(const char16_t*& cursor, std::vector<double>& values);

tq_rect ParseViewBox(const char16_t* text);

// False for "none". Alignments are -1 (Min), 0 (Mid) and 1 (Max). Raises ErrorInvalidFormat on a
// value that begins with anything but "defer", "n" or "x".
bool ParsePreserveAspectRatio(const char16_t* text, bool& defer, int32_t& alignX, int32_t& alignY,
                              bool& meet);

// The matrix that maps the viewBox into the viewport under the alignment, put in front of
// `matrix` (applied before it).
void AspectRatioMatrix(tq_matrix& matrix, const tq_rect& viewport, const tq_rect& viewBox, bool aligned,
                       int32_t alignX, int32_t alignY, bool meet);

// Identity for no text; raises ErrorInvalidFormat on a malformed list.
tq_matrix ParseTransform(const char16_t* text);

// The product that applies `first` and then `second` to a point.
tq_matrix Then(const tq_matrix& first, const tq_matrix& second);
// Finite and not singular.
bool IsUsable(const tq_matrix& m);

// #rgb, #rrggbb, rgb(r, g, b) with numbers or percentages, and the 147 colour names. The colour
// is set to black first, so a false answer leaves black.
bool ParseColor(const char16_t* text, ColorRecord& color);
ColorRecord BlackColor();

}  // namespace TQ::SVG
