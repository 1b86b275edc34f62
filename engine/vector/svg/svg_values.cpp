/*
 * Turns SVG attribute text into numbers, lengths, lists, rectangles, matrices and colours, and
 * holds the small matrix and range checks that go with them. The scanning functions take a cursor
 * into zero-terminated UTF-16 text and leave it at the first character they did not consume, so
 * calls can be chained over one string. ParseNumber is the base: lengths, lists, view boxes,
 * transform arguments and rgb() components all read through it, and it saturates rather than
 * returning infinity. Malformed transforms and alignments throw ErrorInvalidFormat, while an
 * unreadable colour is reported by a false return with black left in the output.
 */
#include "engine/vector/svg/svg_values.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "engine/foundation/errors.h"

namespace TQ::SVG {

namespace {

// One keyword and its channels in the range 0 to 255. Names must be lower case, because ParseColor
// lowers its input before the search, and spelling variants such as gray and grey need an entry
// each.
struct NamedColor {
  const char* name;
  uint8_t r, g, b;
};

// Sorted by name (byte order) for the binary search.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Case-sensitive prefix test with no null check on text. Text that ends early stops the loop,
// since its terminator cannot equal the next character of word, so nothing past the end is read.
bool StartsWith(const char16_t* text, const char* word) {
  for (; *word; ++word, ++text)
    if (*text != static_cast<char16_t>(*word)) return false;
  return true;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Only the text is lowered, so word must be given in lower case or it can never match.
bool StartsWithNoCase(const char16_t* text, const char* word) {
  for (; *word; ++word, ++text)
    if (Lower(*text) != static_cast<char16_t>(*word)) return false;
  return true;
}

// Reads numbers after the function name's "(" up to ")"; false when the ")" is missing.
bool ReadArguments(const char16_t*& p, double* values, int32_t capacity, int32_t& count) {
  count = 0;
  SkipSeparators(p);
  while (*p && *p != u')') {
    if (!IsNumberStart(*p)) return false;
    const double v = ParseNumber(p);
    // Values beyond the capacity are dropped but still counted, so the caller can reject a
    // surplus: matrix() with seven numbers gives a count of 7, which fails its test for exactly 6.
    if (count < capacity) values[count] = v;
    ++count;
    SkipSeparators(p);
  }
  if (*p != u')') return false;
  ++p;
  return true;
}

}  // namespace

// The comma counts as a separator and runs are skipped whole, so "1,2", "1 2" and "1 , 2" read
// alike. IsSpace leaves the comma out, for places where only leading blanks may be ignored.
bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u','; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// A bare "e" or "E" also counts as a start, so a true result does not promise that ParseNumber
// will find digits or move the cursor.
bool IsNumberStart(char16_t c) {
  return IsDigit(c) || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

void SkipSeparators(const char16_t*& cursor) {
  if (!cursor) return;
  while (IsSeparator(*cursor)) ++cursor;
}

// Collects significant digits and a decimal exponent by hand, then lets strtod do the rounding.
// Text without digits gives 0, so a caller that must tell "no number" from zero has to compare the
// cursor before and after.
double ParseNumber(const char16_t*& cursor) {
  if (!cursor) return 0;
  const char16_t* p = cursor;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  // At most 19 significant digits are kept; the rest only move the decimal exponent, so that a
  // run of a million digits reads in one pass and saturates instead of overflowing.
  char digits[24];
  int32_t kept = 0;
  int64_t exponent = 0;
  bool any = false;
  for (; IsDigit(*p); ++p) {
    any = true;
    // Leading zeros are not stored, so they cannot use up the 19 digit places. They still set any,
    // which marks that a digit was seen.
    if (kept == 0 && *p == u'0') continue;
    if (kept < 19) {
      digits[kept++] = static_cast<char>(*p);
    } else if (exponent < INT32_MAX) {
      // An integer digit that no longer fits still multiplies the value by ten: a 20-digit integer
      // becomes its first 19 digits with exponent 1.
      ++exponent;
    }
  }
  if (*p == u'.') {
    for (++p; IsDigit(*p); ++p) {
      any = true;
      if (kept == 0 && *p == u'0') {
        // A zero between the point and the first stored digit only shifts the scale. For "0.05"
        // the exponent goes to -1 here and to -2 when the 5 is stored, giving "5e-2".
        if (exponent > INT32_MIN) --exponent;
        continue;
      }
      if (kept < 19) {
        digits[kept++] = static_cast<char>(*p);
        --exponent;
      }
    }
  }
  // An "e" followed by a lower-case m or x belongs to the unit, so "2em" stops after the 2 and
  // leaves "em" for ParseLength. In "1.5e2" the digits 15 with exponent -1 gain 2 and become
  // "15e1", which is 150.
  if ((*p == u'e' || *p == u'E') && p[1] != u'm' && p[1] != u'x') {
    ++p;
    bool negativeExponent = false;
    if (*p == u'+' || *p == u'-') negativeExponent = *p++ == u'-';
    int64_t e = 0;
    // Further exponent digits are consumed but ignored once e reaches 100000. It therefore stays
    // below a million and cannot overflow, while the cursor still passes the whole run.
    for (; IsDigit(*p); ++p)
      if (e < 100000) e = e * 10 + (*p - u'0');
    exponent += negativeExponent ? -e : e;
  }
  cursor = p;
  // With no stored digits there is nothing to hand to strtod. The sign survives, so "-0" yields
  // negative zero.
  if (!any || kept == 0) return negative ? -0.0 : 0.0;
  // Far outside the range of a double either way, so the clamp does not alter the result, and it
  // bounds the text: 19 digits, "e-100000" and the terminator fit easily in 48 bytes.
  exponent = std::clamp<int64_t>(exponent, -100000, 100000);
  char text[48];
  std::memcpy(text, digits, static_cast<size_t>(kept));
  std::snprintf(text + kept, sizeof text - static_cast<size_t>(kept), "e%lld",
                static_cast<long long>(exponent));
  // The text holds only digits and an exponent, never a decimal point, so the locale's decimal
  // separator cannot affect strtod. Overflow returns infinity, which the next line turns into the
  // largest finite double.
  double value = std::strtod(text, nullptr);
  if (!std::isfinite(value)) value = DBL_MAX;
  return negative ? -value : value;
}

// Reads an optional sign and decimal digits without skipping blanks first, and returns 0 when
// there are no digits. Results saturate at plus or minus 2147483647.
int32_t ParseInteger(const char16_t*& cursor) {
  if (!cursor) return 0;
  bool negative = false;
  if (*cursor == u'+' || *cursor == u'-') negative = *cursor++ == u'-';
  int64_t value = 0;
  // Accumulation stops once the value reaches INT32_MAX, so the 64-bit total stays small enough
  // not to overflow, yet the remaining digits are still consumed.
  for (; IsDigit(*cursor); ++cursor)
    if (value < INT32_MAX) value = value * 10 + (*cursor - u'0');
  value = std::min<int64_t>(value, INT32_MAX);
  return static_cast<int32_t>(negative ? -value : value);
}

// Reads a number and an optional unit that follows it directly, and converts to pixels at the
// given resolution in dots per inch. Percentages scale reference, em and ex units scale the sizes
// passed in, and a number with no known unit is returned as it stands.
double ParseLength(const char16_t*& cursor, double resolution, double reference, double em, double ex) {
  if (!cursor) return 0;
  // Written as a negated comparison so that NaN falls back to 72 as well as zero and negative
  // values.
  if (!(resolution > 0)) resolution = 72;
  const double n = ParseNumber(cursor);
  const char16_t* p = cursor;
  double value = n;
  if (*p == u'%') {
    value = reference / 100 * n;
    p += 1;
  } else if (StartsWithNoCase(p, "cm")) {
    // An inch is 2.54 cm, 25.4 mm, 72 points or 6 picas, so at resolution 96 the texts "1in",
    // "2.54cm", "72pt" and "6pc" all come to about 96.
    value = resolution / 2.54 * n;
    p += 2;
  } else if (StartsWithNoCase(p, "mm")) {
    value = resolution / 25.4 * n;
    p += 2;
  } else if (StartsWithNoCase(p, "in")) {
    value = resolution * n;
    p += 2;
  } else if (StartsWithNoCase(p, "pt")) {
    value = resolution / 72 * n;
    p += 2;
  } else if (StartsWithNoCase(p, "pc")) {
    value = resolution / 6 * n;
    p += 2;
  } else if (StartsWithNoCase(p, "px")) {
    p += 2;
  } else if (StartsWithNoCase(p, "em")) {
    value = em * n;
    p += 2;
  } else if (StartsWithNoCase(p, "ex")) {
    value = ex * n;
    p += 2;
  }
  cursor = p;
  // ParseNumber can return values near DBL_MAX, so the unit factor may overflow. The result is
  // pulled back to a finite limit with its sign kept; NaN, which compares false, becomes the
  // positive limit.
  if (!std::isfinite(value)) value = value < 0 ? -DBL_MAX : DBL_MAX;
  return value;
}

double ParseLengthText(const char16_t* text, double resolution, double reference, double em, double ex) {
  if (!text) return 0;
  const char16_t* p = text;
  while (IsSpace(*p)) ++p;
  return ParseLength(p, resolution, reference, em, ex);
}

// Overwrites values from the front and appends once the existing entries run out. It never shrinks
// the vector: {1, 2, 3} read with "5 6" becomes {5, 6, 3}, so pass an empty vector to receive only
// the parsed items.
void ParseLengthList(const char16_t*& cursor, std::vector<double>& values, double resolution,
                     double reference, double em, double ex) {
  if (!cursor) return;
  SkipSeparators(cursor);
  // A lone "em" or "ex" passes the start test and ParseNumber takes nothing from it, but
  // ParseLength then consumes the unit, so each round moves the cursor.
  for (size_t i = 0; IsNumberStart(*cursor); ++i) {
    const double v = ParseLength(cursor, resolution, reference, em, ex);
    if (i < values.size()) {
      values[i] = v;
    } else {
      values.push_back(v);
    }
    SkipSeparators(cursor);
  }
}

// Fills the vector the same way as ParseLengthList, but without units. Reading stops at the first
// character that cannot start a number, and the cursor stays there for the caller.
void ParseNumberList(const char16_t*& cursor, std::vector<double>& values) {
  if (!cursor) return;
  SkipSeparators(cursor);
  for (size_t i = 0; IsNumberStart(*cursor); ++i) {
    const char16_t* before = cursor;
    const double v = ParseNumber(cursor);
    if (i < values.size()) {
      values[i] = v;
    } else {
      values.push_back(v);
    }
    // "e" before "m" or "x" is no number: stop rather than loop.
    if (cursor == before) break;
    SkipSeparators(cursor);
  }
}

// Reads x, y, width and height in that order. Fields that are absent or not numeric become 0, so
// callers must check the width and height before dividing by them.
tq_rect ParseViewBox(const char16_t* text) {
  tq_rect box(0, 0, 0, 0);
  if (!text) return box;
  double* fields[4] = {&box.x, &box.y, &box.width, &box.height};
  const char16_t* p = text;
  for (double* field : fields) {
    SkipSeparators(p);
    *field = ParseNumber(p);
  }
  return box;
}

// Returns false only for "none", meaning the axes scale independently; true means uniform scaling
// with the alignment in alignX and alignY. These are -1, 0 or 1 for min, mid and max. Null text
// gives the default, centred with meet.
bool ParsePreserveAspectRatio(const char16_t* text, bool& defer, int32_t& alignX, int32_t& alignY,
                              bool& meet) {
  defer = false;
  alignX = 0;
  alignY = 0;
  meet = true;
  if (!text) return true;
  const char16_t* p = text;
  SkipSeparators(p);
  if (StartsWith(p, "defer")) {
    defer = true;
    p += 5;
    SkipSeparators(p);
  }
  if (*p == u'n') return !StartsWith(p, "none");
  // After the optional "defer", text must start with n or x. Anything else throws, including text
  // with nothing left in it.
  if (*p != u'x') ThrowEngineError(ErrorInvalidFormat);
  static const char* const kAlignments[9] = {"xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid",
                                             "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
  // The table runs through x fastest, so the index gives both axes: "xMaxYMin" is entry 2, hence
  // alignX = 2 - 1 = 1 and alignY = 0 - 1 = -1. An x word not in the table leaves the centred
  // default.
  for (int32_t i = 0; i < 9; ++i) {
    if (!StartsWith(p, kAlignments[i])) continue;
    alignX = i % 3 - 1;
    alignY = i / 3 - 1;
    // Each alignment name is exactly 8 characters long, so this lands just after it, where "slice"
    // may follow.
    p += 8;
    SkipSeparators(p);
    if (StartsWith(p, "slice")) meet = false;
    break;
  }
  return true;
}

// Puts the mapping from viewBox to viewport in front of matrix, which is updated in place. The
// viewBox width and height are divisors and must be nonzero.
void AspectRatioMatrix(tq_matrix& matrix, const tq_rect& viewport, const tq_rect& viewBox, bool aligned,
                       int32_t alignX, int32_t alignY, bool meet) {
  double x = viewport.x, y = viewport.y, sx, sy;
  if (aligned) {
    const double fx = viewport.width / viewBox.width, fy = viewport.height / viewBox.height;
    // Meet takes the smaller scale so the whole box fits; slice takes the larger so the viewport
    // is covered. A 100x100 box in a 200x100 viewport has factors 2 and 1: meet uses 1 and centres
    // with x + 50, slice uses 2 and centres with y - 50.
    const double s = meet ? std::min(fx, fy) : std::max(fx, fy);
    const double w = viewBox.width * s, h = viewBox.height * s;
    x += (viewport.width - w) * (alignX < 0 ? 0 : alignX == 0 ? 0.5 : 1);
    y += (viewport.height - h) * (alignY < 0 ? 0 : alignY == 0 ? 0.5 : 1);
    sx = sy = s;
  } else {
    sx = viewport.width / viewBox.width;
    sy = viewport.height / viewBox.height;
  }
  // Subtracting the scaled viewBox origin makes that corner land exactly on x, y.
  const tq_matrix box(sx, 0, 0, sy, x - viewBox.x * sx, y - viewBox.y * sy);
  matrix = Then(box, matrix);
}

// Reads a list of functions such as "translate(10) scale(2)" into one matrix. Names are
// case-sensitive, and an unknown name, a wrong argument count or a missing parenthesis throws
// instead of returning a partial result.
tq_matrix ParseTransform(const char16_t* text) {
  tq_matrix m;
  if (!text) return m;
  const char16_t* p = text;
  constexpr double kDegrees = std::numbers::pi / 180;
  for (;;) {
    SkipSeparators(p);
    if (!*p) break;
    const char16_t* name = p;
    while ((*p >= u'a' && *p <= u'z') || (*p >= u'A' && *p <= u'Z')) ++p;
    const size_t length = static_cast<size_t>(p - name);
    SkipSeparators(p);
    if (*p != u'(') ThrowEngineError(ErrorInvalidFormat);
    ++p;
    // Zeroed for each function because omitted arguments rely on it: translate with one value gets
    // a y offset of 0, and rotate with one value turns about the origin.
    double v[6] = {0, 0, 0, 0, 0, 0};
    int32_t n = 0;
    if (!ReadArguments(p, v, 6, n)) ThrowEngineError(ErrorInvalidFormat);
    // The name is a slice of the source text, not a terminated string, so its length must be
    // compared too; the prefix test alone would accept longer names.
    auto is = [&](const char* word) { return length == std::strlen(word) && StartsWith(name, word); };
    tq_matrix f;
    if (is("matrix")) {
      if (n != 6) ThrowEngineError(ErrorInvalidFormat);
      f = tq_matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (is("translate")) {
      if (n < 1 || n > 2) ThrowEngineError(ErrorInvalidFormat);
      f = tq_matrix(1, 0, 0, 1, v[0], v[1]);
    } else if (is("scale")) {
      if (n < 1 || n > 2) ThrowEngineError(ErrorInvalidFormat);
      f = tq_matrix(v[0], 0, 0, n > 1 ? v[1] : v[0], 0, 0);
    } else if (is("rotate")) {
      if (n != 1 && n != 3) ThrowEngineError(ErrorInvalidFormat);
      const double c = std::cos(v[0] * kDegrees), s = std::sin(v[0] * kDegrees);
      const double cx = v[1], cy = v[2];
      // The translation part keeps the centre fixed: feeding cx, cy through the matrix returns cx,
      // cy.
      f = tq_matrix(c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy);
    } else if (is("skewX")) {
      if (n != 1) ThrowEngineError(ErrorInvalidFormat);
      f = tq_matrix(1, 0, std::tan(v[0] * kDegrees), 1, 0, 0);
    } else if (is("skewY")) {
      if (n != 1) ThrowEngineError(ErrorInvalidFormat);
      f = tq_matrix(1, std::tan(v[0] * kDegrees), 0, 1, 0, 0);
    } else {
      ThrowEngineError(ErrorInvalidFormat);
    }
    // The rightmost function applies first.
    m = Then(f, m);
  }
  return m;
}

// Combines two matrices so that a acts first and b second, with points as row vectors: x' = x*a +
// y*c + e and y' = x*b + y*d + f. The order matters to callers, since the product does not
// commute.
tq_matrix Then(const tq_matrix& a, const tq_matrix& b) {
  return tq_matrix(a.a * b.a + a.b * b.c, a.a * b.b + a.b * b.d, a.c * b.a + a.d * b.c, a.c * b.b + a.d * b.d,
                   a.e * b.a + a.f * b.c + b.e, a.e * b.b + a.f * b.d + b.f);
}

// Rejects matrices that are not finite or are too close to singular to invert. The limit is on the
// determinant, so a uniform scale of 1e-7 also fails, its determinant being about 1e-14.
bool IsUsable(const tq_matrix& m) {
  if (!TQ::IsFinite(m)) return false;
  const double det = m.a * m.d - m.b * m.c;
  return std::isfinite(det) && std::fabs(det) > 1e-12;
}

ColorRecord BlackColor() {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) color.SetFloat(i, 0);
  return color;
}

// Accepts #rrggbb, #rgb, rgb(...) and colour keywords, ignoring leading blanks and the case of
// letters. Black is stored before parsing starts and channels are set only on success, so color
// holds a valid value even when the result is false.
bool ParseColor(const char16_t* text, ColorRecord& color) {
  color = BlackColor();
  if (!text) return false;
  const char16_t* p = text;
  while (IsSpace(*p)) ++p;
  auto hex = [](char16_t c) -> int32_t {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  if (*p == u'#') {
    int32_t d[6];
    int32_t n = 0;
    // Stops after six hex digits and ignores what follows. Counts other than 3 and 6 are rejected
    // below, so "#1234" fails.
    for (++p; n < 6 && hex(*p) >= 0; ++p) d[n++] = hex(*p);
    if (n == 6) {
      for (int i = 0; i < 3; ++i)
        color.SetFloat(i, static_cast<float>((d[2 * i] * 16 + d[2 * i + 1]) / 255.0));
      return true;
    }
    if (n == 3) {
      // Multiplying by 17 repeats the digit, as the short form requires: 8 becomes 136, which is
      // 0x88, and f becomes 255.
      for (int i = 0; i < 3; ++i) color.SetFloat(i, static_cast<float>(d[i] * 17 / 255.0));
      return true;
    }
    return false;
  }
  char name[32];
  size_t length = 0;
  for (; (*p >= u'a' && *p <= u'z') || (*p >= u'A' && *p <= u'Z'); ++p) {
    // Keeps one byte free for the terminator. The longest keyword in the table has 20 letters, so
    // giving up on longer words loses no match.
    if (length + 1 >= sizeof name) return false;
    name[length++] = static_cast<char>(Lower(*p));
  }
  name[length] = 0;
  if (std::strcmp(name, "rgb") == 0) {
    if (*p != u'(') return false;
    ++p;
    double c[3];
    for (double& component : c) {
      SkipSeparators(p);
      // Producers write percentages with fractions ("74.901962%"), and some write fractional
      // channel values too.
      component = ParseNumber(p);
      if (*p == u'%') {
        // Brings percentages onto the 0 to 255 scale of plain values, so both share the clamp and
        // division below: 74.901962% becomes about 191.
        component *= 2.55;
        ++p;
      }
    }
    SkipSeparators(p);
    if (*p != u')') return false;
    // Out-of-range components are clamped rather than refused, so 300 gives full intensity and -5
    // gives none.
    for (int i = 0; i < 3; ++i) color.SetFloat(i, static_cast<float>(std::clamp(c[i], 0.0, 255.0) / 255.0));
    return true;
  }
  const NamedColor* end = kNamedColors + sizeof kNamedColors / sizeof kNamedColors[0];
  const NamedColor* hit = std::lower_bound(
      kNamedColors, end, name,
      [](const NamedColor& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
  // lower_bound yields the first entry not less than the name, which may be a different keyword or
  // the end of the table, so equality has to be confirmed.
  if (hit == end || std::strcmp(hit->name, name) != 0) return false;
  color.SetFloat(0, static_cast<float>(hit->r / 255.0));
  color.SetFloat(1, static_cast<float>(hit->g / 255.0));
  color.SetFloat(2, static_cast<float>(hit->b / 255.0));
  return true;
}

// NaN and infinity fail here, as does a magnitude above kLargestWritable. The overloads below
// apply the same test to each number of a compound value.
bool Writable(double v) { return std::isfinite(v) && std::fabs(v) <= kLargestWritable; }
bool Writable(const tq_point& p) { return Writable(p.x) && Writable(p.y); }
bool Writable(const tq_rect& r) {
  // The far corner is tested as well as the origin, because two acceptable numbers can add up to
  // one beyond the limit.
  return Writable(r.x) && Writable(r.y) && Writable(r.x + r.width) && Writable(r.y + r.height);
}
bool Writable(const tq_matrix& m) {
  return Writable(m.a) && Writable(m.b) && Writable(m.c) && Writable(m.d) && Writable(m.e) && Writable(m.f);
}

bool Equal(const char16_t* a, const char16_t* b) {
  // Null equals only null; it differs from an empty string.
  if (!a || !b) return a == b;
  for (; *a && *a == *b; ++a, ++b) {
  }
  // The loop ends at the first difference or at the end of a, so the strings match only if both
  // are at their terminators: "ab" against "abc" compares 0 with c and fails.
  return *a == *b;
}

// Same case-sensitive prefix test as StartsWith, but null text is accepted and simply does not
// match.
bool Begins(const char16_t* text, const char* word) {
  if (!text) return false;
  for (; *word; ++word, ++text)
    if (*text != static_cast<char16_t>(*word)) return false;
  return true;
}

}  // namespace TQ::SVG
