/*
 * Turns MathML attribute text into numbers, lengths, keywords and colours, and derives from them
 * the style that layout passes from an element to its children. A formula starts with
 * InitFromMath; after that a style is adjusted in place by the Apply methods or copied by
 * CopyWithColors, and EffectiveSize works out the font size to set from the result. The number,
 * length and keyword parsers advance the caller's cursor past what they read, so callers that need
 * the start of the text keep a pointer of their own. Attributes that are missing mostly leave the
 * inherited value alone, but the background, the variant and the script sizing are reset whenever
 * they are applied. MapMathVariant stands apart and picks the styled character for a letter from
 * constant tables.
 */
#include "engine/vector/mathml/math_style.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

#include "engine/foundation/xml/xml_document.h"

namespace TQ {
namespace Math {

namespace {

// Names are lower-case ASCII because ParseMathColor folds its input before searching. The colour
// is packed as 0xRRGGBB. A new entry must go in strcmp order or the search can miss it and its
// neighbours.
struct ColorName {
  const char* name;
  uint32_t rgb;
};

// The colour keywords of CSS, sorted for the binary search.
constexpr ColorName kColorNames[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// The width is a multiple of the em in force, so the same name grows with the font.
struct NamedSpace {
  std::u16string_view name;
  double em;
};

// Steps of one eighteenth of an em: with an em of 18, thickmathspace is 5.
constexpr NamedSpace kPositiveSpaces[] = {
    {u"veryverythinmathspace", 1.0 / 18},  {u"verythinmathspace", 2.0 / 18},
    {u"thinmathspace", 3.0 / 18},          {u"mediummathspace", 4.0 / 18},
    {u"thickmathspace", 5.0 / 18},         {u"verythickmathspace", 6.0 / 18},
    {u"veryverythickmathspace", 7.0 / 18},
};
// ParseMathLength picks this table by the leading "n", so names starting with that letter are
// found only here.
constexpr NamedSpace kNegativeSpaces[] = {
    {u"negativeveryverythinmathspace", -1.0 / 18},  {u"negativeverythinmathspace", -2.0 / 18},
    {u"negativethinmathspace", -3.0 / 18},          {u"negativemediummathspace", -4.0 / 18},
    {u"negativethickmathspace", -5.0 / 18},         {u"negativeverythickmathspace", -6.0 / 18},
    {u"negativeveryverythickmathspace", -7.0 / 18},
};

// The position of a name is the variant's number and has to agree with the Variant constants and
// the rows of kVariantStarts. The names after monospace are recognised but have no row there, and
// MapMathVariant leaves their characters unchanged.
constexpr std::u16string_view kVariantNames[] = {
    u"normal",
    u"bold",
    u"italic",
    u"bold-italic",
    u"double-struck",
    u"bold-fraktur",
    u"script",
    u"bold-script",
    u"fraktur",
    u"sans-serif",
    u"bold-sans-serif",
    u"sans-serif-italic",
    u"sans-serif-bold-italic",
    u"monospace",
    u"initial",
    u"tailed",
    u"looped",
    u"stretched",
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A null element reads as one without attributes, which lets the style methods run without an
// element.
const char16_t* Attribute(const XML::Node* element, const char16_t* name) {
  return element ? element->GetAttribute(name) : nullptr;
}

bool Equals(const char16_t* text, std::u16string_view word) {
  return text && std::u16string_view(text) == word;
}

// The token at the cursor, up to the next white space; the cursor moves past it.
std::u16string_view ReadToken(const char16_t*& cursor) {
  // Leading white space is not skipped: a cursor on a space gives an empty token, which matches no
  // keyword. The view points into the caller's text and lives no longer than it.
  const char16_t* start = cursor;
  if (!start) return {};
  while (*cursor && !IsXmlSpace(*cursor)) ++cursor;
  return std::u16string_view(start, static_cast<size_t>(cursor - start));
}

// Stands in front of std::clamp in the size calculations, since clamp would let a NaN through.
double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Reads [-]digits[.digits]; `any` tells whether a digit was seen.
double ReadNumber(const char16_t*& cursor, bool& any) {
  any = false;
  bool negative = false;
  if (*cursor == u'-') {
    negative = true;
    ++cursor;
  }
  // "-2.25em" reads as -(2 + 2 * 0.1 + 5 * 0.01) = -2.25 and leaves the cursor on the "e". Text
  // without digits gives 0.
  double value = 0;
  while (IsDigit(*cursor)) {
    value = value * 10 + (*cursor++ - u'0');
    any = true;
  }
  // The point belongs to the number only when a digit follows: ".5" is 0.5, but "5." reads as 5
  // and leaves the point unread.
  if (*cursor == u'.' && IsDigit(cursor[1])) {
    ++cursor;
    double scale = 0.1;
    while (IsDigit(*cursor)) {
      value += (*cursor++ - u'0') * scale;
      scale /= 10;
      any = true;
    }
  }
  // A very long run of digits can overflow to infinity, which is read as 0.
  if (!std::isfinite(value)) value = 0;
  return negative ? -value : value;
}

// The result -1 marks a character that is no hexadecimal digit and ends the digit scan in
// ParseMathColor.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Writes the three channels, in the range 0 to 1, but not the tag; the record must already be
// tagged as floating-point RGB.
void SetRGB(ColorRecord& color, double r, double g, double b) {
  color.SetFloat(0, static_cast<float>(r));
  color.SetFloat(1, static_cast<float>(g));
  color.SetFloat(2, static_cast<float>(b));
}

// Sets the tag that SetRGB leaves alone. InitFromMath gives both colours of a style this value, so
// later parsing only has to fill in channels.
ColorRecord Black() {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  SetRGB(color, 0, 0, 0);
  return color;
}

// Where each variant's alphabets start (0: the variant does not map that range).
struct VariantStarts {
  // Each start is the code point of the first character of a run; the greek one is the base to
  // which GreekIndex is added.
  uint32_t upper, lower, digits, greek;
};
// Indexed by variant number, so the rows must stay in the order of kVariantNames. Bold "C" is
// 0x1D400 + 2 = 0x1D402, whereas an italic digit stays as it is because that start is 0.
constexpr VariantStarts kVariantStarts[] = {
    {0, 0, 0, 0},                          // normal
    {0x1D400, 0x1D41A, 0x1D7CE, 0x1D6A8},  // bold
    {0x1D434, 0x1D44E, 0, 0x1D6E2},        // italic
    {0x1D468, 0x1D482, 0, 0x1D71C},        // bold-italic
    {0x1D538, 0x1D552, 0x1D7D8, 0},        // double-struck
    {0x1D56C, 0x1D586, 0, 0},              // bold-fraktur
    {0x1D49C, 0x1D4B6, 0, 0},              // script
    {0x1D4D0, 0x1D4EA, 0, 0},              // bold-script
    {0x1D504, 0x1D51E, 0, 0},              // fraktur
    {0x1D5A0, 0x1D5BA, 0x1D7E2, 0},        // sans-serif
    {0x1D5D4, 0x1D5EE, 0x1D7EC, 0x1D756},  // bold-sans-serif
    {0x1D608, 0x1D622, 0, 0},              // sans-serif-italic
    {0x1D63C, 0x1D656, 0, 0x1D790},        // sans-serif-bold-italic
    {0x1D670, 0x1D68A, 0x1D7F6, 0},        // monospace
};

// The Greek letters of the alphanumeric block in its order.
int32_t GreekIndex(uint32_t c) {
  // Capitals take 0 to 24 with the theta symbol at 17, in the place where the Greek block has an
  // unassigned code between rho and sigma. Nabla is 25, the small letters are 26 to 50 and the
  // symbols after them 51 to 57. Bold small alpha is therefore 0x1D6A8 + 26 = 0x1D6C2.
  if (c >= 0x0391 && c <= 0x03A1) return static_cast<int32_t>(c - 0x0391);
  if (c == 0x03F4) return 17;
  if (c >= 0x03A3 && c <= 0x03A9) return static_cast<int32_t>(18 + c - 0x03A3);
  if (c == 0x2207) return 25;
  if (c >= 0x03B1 && c <= 0x03C9) return static_cast<int32_t>(26 + c - 0x03B1);
  // The order of this list is the order of the symbols in the block and must not be sorted.
  constexpr uint32_t tail[] = {0x2202, 0x03F5, 0x03D1, 0x03F0, 0x03D5, 0x03F1, 0x03D6};
  for (int32_t i = 0; i < 7; ++i)
    if (c == tail[i]) return 51 + i;
  return -1;
}

// One replacement that holds for a single variant; other variants of the same character still go
// through the ranges.
struct Exception {
  int32_t variant;
  uint32_t from, to;
};
// Letters whose place in the block is reserved because an older character serves them, and the
// few extra characters some variants map.
constexpr Exception kExceptions[] = {
    {VariantBold, 0x03DC, 0x1D7CA},     {VariantBold, 0x03DD, 0x1D7CB},
    {VariantItalic, 'h', 0x210E},       {VariantItalic, 0x0131, 0x1D6A4},
    {VariantItalic, 0x0237, 0x1D6A5},   {VariantDoubleStruck, 'C', 0x2102},
    {VariantDoubleStruck, 'H', 0x210D}, {VariantDoubleStruck, 'N', 0x2115},
    {VariantDoubleStruck, 'P', 0x2119}, {VariantDoubleStruck, 'Q', 0x211A},
    {VariantDoubleStruck, 'R', 0x211D}, {VariantDoubleStruck, 'Z', 0x2124},
    {VariantScript, 'B', 0x212C},       {VariantScript, 'E', 0x2130},
    {VariantScript, 'F', 0x2131},       {VariantScript, 'H', 0x210B},
    {VariantScript, 'I', 0x2110},       {VariantScript, 'L', 0x2112},
    {VariantScript, 'M', 0x2133},       {VariantScript, 'R', 0x211B},
    {VariantScript, 'e', 0x212F},       {VariantScript, 'g', 0x210A},
    {VariantScript, 'o', 0x2134},       {VariantFraktur, 'C', 0x212D},
    {VariantFraktur, 'H', 0x210C},      {VariantFraktur, 'I', 0x2111},
    {VariantFraktur, 'R', 0x211C},      {VariantFraktur, 'Z', 0x2128},
};

}  // namespace

// Only these four count as white space in XML; a no-break space, for one, is kept as content.
bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Null passes through, so the result can go straight into a function that accepts a missing
// attribute.
const char16_t* SkipXmlSpace(const char16_t* text) {
  if (!text) return text;
  while (IsXmlSpace(*text)) ++text;
  return text;
}

// No unit is read, and text without digits gives 0; whatever follows the number is left at the
// cursor.
double ParseMathNumber(const char16_t*& cursor) {
  if (!cursor) return 0;
  bool any = false;
  return ReadNumber(cursor, any);
}

uint32_t ParseUnsignedInt(const char16_t*& cursor) {
  if (!cursor) return 0;
  uint64_t value = 0;
  // Values beyond the 32-bit range stay at its top instead of wrapping into small ones.
  while (IsDigit(*cursor)) {
    // The value is at most UINT32_MAX before each step, so the 64-bit product cannot overflow.
    // Digits are still consumed after the top is reached, leaving the cursor behind the whole
    // number.
    value = std::min<uint64_t>(value * 10 + (*cursor++ - u'0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(value);
}

int32_t ParseSignedInt(const char16_t*& cursor) {
  if (!cursor) return 0;
  // A minus sign is consumed even when no digit follows, while a plus sign is not accepted and
  // gives 0.
  const bool negative = *cursor == u'-';
  if (negative) ++cursor;
  if (!IsDigit(*cursor)) return 0;
  // Capping the magnitude at INT32_MAX keeps the conversion and the negation in range; the lowest
  // result is -INT32_MAX.
  const uint32_t magnitude = std::min<uint32_t>(ParseUnsignedInt(cursor), INT32_MAX);
  return negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

double ParseMathLength(const char16_t*& cursor, double resolution, double em, double ex,
                       double defaultValue) {
  if (!cursor) return defaultValue;
  // A named space must be all of the remaining text; with anything after it, even a space, the
  // text is read as a number instead.
  const std::u16string_view whole(cursor);
  if (!whole.empty()) {
    const bool negativeNames = whole[0] == u'n';
    for (const NamedSpace& space : negativeNames ? std::span<const NamedSpace>(kNegativeSpaces)
                                                 : std::span<const NamedSpace>(kPositiveSpaces)) {
      if (whole == space.name) {
        cursor += whole.size();
        return Finite(space.em * em, defaultValue);
      }
    }
  }
  bool any = false;
  const double number = ReadNumber(cursor, any);
  const char16_t c0 = cursor[0];
  // The second character is read only when the first is not the terminator, so the look-ahead
  // stays within the string.
  const char16_t c1 = c0 ? cursor[1] : u'\0';
  double result = number;
  auto unit = [&](double factor) {
    cursor += 2;
    result = number * factor;
  };
  if (c0 == u'%') {
    ++cursor;
    // Percentages are relative to the caller's default: "150%" with a default of 4 gives 6.
    result = number / 100 * defaultValue;
  } else if (c0 == u'c' && c1 == u'm') {
    // Absolute units come out in points, 72 to the inch, so "2.54cm" gives 72.
    unit(72 / 2.54);
  } else if (c0 == u'm' && c1 == u'm') {
    unit(72 / 25.4);
  } else if (c0 == u'i' && c1 == u'n') {
    unit(72);
  } else if (c0 == u'p' && c1 == u't') {
    unit(1);
  } else if (c0 == u'p' && c1 == u'c') {
    unit(12);
  } else if (c0 == u'p' && c1 == u'x') {
    // At a resolution of 96 a pixel is 0.75 point; without a positive resolution it counts as one
    // point, which also avoids a division by zero.
    unit(resolution > 0 ? 72 / resolution : 1);
  } else if (c0 == u'e' && c1 == u'm') {
    unit(em);
  } else if (c0 == u'e' && c1 == u'x') {
    unit(ex);
  } else if (c0 != u'c' && c0 != u'e' && c0 != u'i' && c0 != u'm' && c0 != u'p') {
    // A number without a unit multiplies the default: "2" with a default of 3 gives 6. If the next
    // character could start a unit but forms none, as in "2c", the plain number is kept.
    result = number * defaultValue;
  }
  // Catches a result that overflowed or became NaN through a factor passed in, so with a finite
  // default the caller gets a finite length.
  return Finite(result, defaultValue);
}

int32_t ParseHorizontalAlign(const char16_t*& cursor, int32_t fallback) {
  // Keywords are matched exactly, in lower case. The cursor also moves past an unknown word, so a
  // caller reading a list does not stick on it.
  const std::u16string_view token = ReadToken(cursor);
  if (token == u"left") return AlignLeft;
  if (token == u"center") return AlignCenter;
  if (token == u"right") return AlignRight;
  return fallback;
}

int32_t ParseVerticalAlign(const char16_t*& cursor, int32_t fallback) {
  const std::u16string_view token = ReadToken(cursor);
  if (token == u"top") return AlignTop;
  if (token == u"bottom") return AlignBottom;
  // The word "center" has a separate constant here from the one for horizontal alignment; the two
  // are not interchangeable.
  if (token == u"center") return AlignMiddle;
  if (token == u"baseline") return AlignBaseline;
  if (token == u"axis") return AlignAxis;
  return fallback;
}

int32_t ParseLineStyle(const char16_t*& cursor, int32_t fallback) {
  const std::u16string_view token = ReadToken(cursor);
  if (token == u"none") return LineNone;
  if (token == u"solid") return LineSolid;
  if (token == u"dashed") return LineDashed;
  return fallback;
}

bool ParseMathColor(const char16_t* text, ColorRecord& color) {
  // Black is stored first, so failure returns false with black left in the colour. ApplyColors
  // does not look at the result, so there an unknown colour replaces the inherited one with black.
  SetRGB(color, 0, 0, 0);
  if (!text) return false;
  if (text[0] == u'#') {
    int digits[6];
    // At most six digits are gathered, stopping at the first character that is not one. Exactly
    // three or six make a colour, so "#12345" is refused, while anything after a sixth digit is
    // ignored.
    int count = 0;
    while (count < 6 && text[1 + count] && (digits[count] = HexDigit(text[1 + count])) >= 0) ++count;
    if (count == 6) {
      SetRGB(color, (digits[0] * 16 + digits[1]) / 255.0, (digits[2] * 16 + digits[3]) / 255.0,
             (digits[4] * 16 + digits[5]) / 255.0);
      return true;
    }
    if (count == 3) {
      // Multiplying by 17 doubles the digit: A is 10, and 10 * 17 = 170 = 0xAA.
      SetRGB(color, digits[0] * 17 / 255.0, digits[1] * 17 / 255.0, digits[2] * 17 / 255.0);
      return true;
    }
    return false;
  }
  char name[32];
  size_t length = 0;
  // Letters are folded to lower case up to the first other character, so "Red " looks up "red".
  // The length limit leaves room for the terminator, and a longer run of letters is cut and
  // matches no name.
  for (const char16_t* c = text; length < sizeof name - 1; ++c) {
    const char16_t lower = (*c >= u'A' && *c <= u'Z') ? static_cast<char16_t>(*c + 32) : *c;
    // This test also ends the loop at the end of the text, as the terminating zero is below "a".
    if (lower < u'a' || lower > u'z') break;
    name[length++] = static_cast<char>(lower);
  }
  name[length] = 0;
  const auto* end = std::end(kColorNames);
  const auto* found =
      std::lower_bound(std::begin(kColorNames), end, name,
                       [](const ColorName& a, const char* b) { return std::strcmp(a.name, b) < 0; });
  // The search gives the first name not below the one sought, which may be a different name or the
  // end of the table, so equality still has to be checked.
  if (found == end || std::strcmp(found->name, name) != 0) return false;
  SetRGB(color, ((found->rgb >> 16) & 0xFF) / 255.0, ((found->rgb >> 8) & 0xFF) / 255.0,
         (found->rgb & 0xFF) / 255.0);
  return true;
}

WString NormalizeMathText(const char16_t* text) {
  WString result;
  text = SkipXmlSpace(text);
  if (!text) return result;
  // A space is written only once a further character arrives, which drops trailing white space and
  // folds a run into one: " a \n b " becomes "a b".
  bool pendingSpace = false;
  for (; *text; ++text) {
    if (IsXmlSpace(*text)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !result.empty()) result.push_back(u' ');
    pendingSpace = false;
    result.push_back(*text);
  }
  return result;
}

uint32_t MapMathVariant(uint32_t c, int32_t variant) {
  // The hyphen becomes a minus sign and the apostrophe a prime in every variant, the normal one
  // included, so this comes before the variant is tested.
  if (c == 0x2D) return 0x2212;
  if (c == 0x27) return 0x2032;
  // Keeps the index into kVariantStarts within its rows as well as skipping variants that map
  // nothing.
  if (variant <= VariantNormal || variant > VariantMonospace) return c;
  // The exceptions must win over the ranges: italic "h" would otherwise come out as 0x1D44E + 7 =
  // 0x1D455, a reserved place, instead of 0x210E.
  for (const Exception& e : kExceptions)
    if (e.variant == variant && e.from == c) return e.to;
  const VariantStarts& starts = kVariantStarts[variant];
  if (c >= 'A' && c <= 'Z' && starts.upper) return starts.upper + (c - 'A');
  if (c >= 'a' && c <= 'z' && starts.lower) return starts.lower + (c - 'a');
  if (c >= '0' && c <= '9' && starts.digits) return starts.digits + (c - '0');
  if (starts.greek) {
    const int32_t index = GreekIndex(c);
    if (index >= 0) return starts.greek + static_cast<uint32_t>(index);
  }
  return c;
}

void MathStyle::InitFromMath(MathStyle& style, const XML::Node* math, double horizontalResolution,
                             double verticalResolution, double fontSize) {
  // Clears whatever the record held, so nothing from an earlier formula carries over.
  style = MathStyle();
  style.horizontalResolution = horizontalResolution;
  style.verticalResolution = verticalResolution;
  style.mathColor = Black();
  style.backgroundColor = Black();
  // A size that is not finite becomes 12 before it is clamped to the permitted range.
  style.fontSize = std::clamp(Finite(fontSize, 12), kMinFontSize, kMaxFontSize);
  // Set before the style attributes are applied, so an explicit displaystyle on the same element
  // overrides it.
  if (Equals(Attribute(math, u"display"), u"block")) style.displayStyle = true;
  ApplyStyleAttributes(style, math);
}

void MathStyle::ApplyStyleAttributes(MathStyle& style, const XML::Node* element) {
  ApplyColors(style, element);
  // Has to precede the script settings: a minimum size given in em or ex is measured with the font
  // size set here.
  ApplyVariantAndSize(style, element);
  ApplyDir(style, element);
  if (const char16_t* level = Attribute(element, u"scriptlevel")) {
    const char16_t* cursor = level;
    // A sign makes the level relative, no sign makes it absolute: from level 2, "+1" gives 3, "-1"
    // gives 1 and "1" gives 1. The sum is kept in 64 bits so that the largest unsigned number can
    // be added or subtracted before the clamp.
    int64_t value = style.scriptLevel;
    if (*cursor == u'+') {
      ++cursor;
      value += ParseUnsignedInt(cursor);
    } else if (*cursor == u'-') {
      ++cursor;
      value -= ParseUnsignedInt(cursor);
    } else {
      value = ParseUnsignedInt(cursor);
    }
    style.scriptLevel = static_cast<int32_t>(std::clamp<int64_t>(value, -kMaxScriptLevel, kMaxScriptLevel));
  }
  const char16_t* display = Attribute(element, u"displaystyle");
  // Any value other than these two words leaves the inherited display style as it was.
  if (Equals(display, u"true")) style.displayStyle = true;
  if (Equals(display, u"false")) style.displayStyle = false;
  // Reset on each call, so an outer element's multiplier does not survive an inner element handled
  // here. The default is one over the square root of two, which halves the size every two levels.
  style.scriptSizeMultiplier = 0.7071067811865476;
  if (const char16_t* multiplier = Attribute(element, u"scriptsizemultiplier")) {
    const char16_t* cursor = multiplier;
    style.scriptSizeMultiplier = ParseMathNumber(cursor);
  }
  // Also reset on each call; 0 means that the script size has no lower limit of its own.
  style.scriptMinSize = 0;
  if (const char16_t* minimum = Attribute(element, u"scriptminsize")) {
    const char16_t* cursor = minimum;
    style.scriptMinSize = ParseMathLength(cursor, style.horizontalResolution, style.fontSize * style.emFactor,
                                          style.fontSize * style.exFactor, 0);
  }
}

// Leaves the script level, the display style and the script sizing as inherited, even if the
// element has attributes for them.
void MathStyle::ApplyTokenAttributes(MathStyle& style, const XML::Node* element) {
  ApplyColors(style, element);
  ApplyVariantAndSize(style, element);
  ApplyDir(style, element);
}

// Size, variant, direction and script settings come from the source unchanged; only the element's
// colour attributes are read.
void MathStyle::CopyWithColors(MathStyle& destination, const MathStyle& source, const XML::Node* element) {
  destination = source;
  ApplyColors(destination, element);
}

void MathStyle::ApplyColors(MathStyle& style, const XML::Node* element) {
  // The name mathcolor wins over the plain color, and the background attributes below follow the
  // same order.
  const char16_t* color = Attribute(element, u"mathcolor");
  if (!color) color = Attribute(element, u"color");
  if (color) ParseMathColor(color, style.mathColor);
  // A background is not inherited: a child gets one only from its own attribute, while the text
  // colour carries on down.
  style.hasBackground = false;
  const char16_t* background = Attribute(element, u"mathbackground");
  if (!background) background = Attribute(element, u"background");
  if (background && !Equals(background, u"transparent")) {
    style.hasBackground = true;
    ParseMathColor(background, style.backgroundColor);
  }
}

void MathStyle::ApplyVariantAndSize(MathStyle& style, const XML::Node* element) {
  // The variant starts afresh for each element instead of being inherited.
  style.mathVariant = VariantNormal;
  if (!element) return;
  if (Equals(element->GetLocalName(), u"mi")) {
    // An identifier of a single character is italic by default and a longer one upright. Each
    // mglyph counts as one character, white space around the text does not count, and two are
    // enough to stop the scan. Text is counted in UTF-16 units, so a character stored as a
    // surrogate pair counts as two.
    size_t count = 0;
    for (const XML::Node* child = element->GetFirstChild(); child && count < 2;
         child = child->GetNextSibling()) {
      if (child->GetType() == XML::XmlElement) {
        if (Equals(child->GetLocalName(), u"mglyph")) ++count;
      } else if (child->GetType() == XML::XmlText || child->GetType() == XML::XmlCData) {
        count += NormalizeMathText(child->GetText()).size();
      }
    }
    if (count == 1) style.mathVariant = VariantItalic;
  }
  // An explicit variant overrides the italic default, while an unknown name leaves it in place.
  if (const char16_t* variant = Attribute(element, u"mathvariant")) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kVariantNames)); ++i)
      if (kVariantNames[i] == variant) style.mathVariant = i;
  }
  const char16_t* size = Attribute(element, u"mathsize");
  if (!size) size = Attribute(element, u"fontsize");
  if (size) {
    if (Equals(size, u"small")) {
      // Both words step from the inherited size by a factor of 1.125, so "big" on 12 gives 13.5
      // and nested uses add up.
      style.fontSize /= 1.125;
    } else if (Equals(size, u"big")) {
      style.fontSize *= 1.125;
    } else if (!Equals(size, u"normal")) {
      const char16_t* cursor = size;
      // Relative sizes refer to the inherited size: "150%" on 12 gives 18.
      style.fontSize = ParseMathLength(cursor, style.horizontalResolution, style.fontSize * style.emFactor,
                                       style.fontSize * style.exFactor, style.fontSize);
    }
    // Holds repeated scaling and extreme lengths within the permitted sizes before children
    // inherit the result.
    style.fontSize = std::clamp(Finite(style.fontSize, kMinFontSize), kMinFontSize, kMaxFontSize);
  }
}

void MathStyle::ApplyDir(MathStyle& style, const XML::Node* element) {
  const char16_t* dir = Attribute(element, u"dir");
  // A missing or unknown direction keeps the inherited one.
  if (Equals(dir, u"ltr")) style.rightToLeft = false;
  if (Equals(dir, u"rtl")) style.rightToLeft = true;
}

double MathStyle::EffectiveSize(const MathStyle& style) {
  // A size of 10 at level 2 with the default multiplier gives 5; a negative level enlarges instead
  // when the multiplier is below 1.
  double size = style.fontSize * std::pow(style.scriptSizeMultiplier, style.scriptLevel);
  // The power can overflow, for example with a multiplier of 0 at level -1. A positive level then
  // takes the smallest size and any other level the largest.
  if (!std::isfinite(size)) size = style.scriptLevel > 0 ? kMinFontSize : kMaxFontSize;
  // The minimum raises any smaller size, whatever the level. The clamp comes last, so even a huge
  // minimum cannot push the size above kMaxFontSize.
  if (style.scriptMinSize > size) size = style.scriptMinSize;
  return std::clamp(Finite(size, kMinFontSize), kMinFontSize, kMaxFontSize);
}

}  // namespace Math
}  // namespace TQ
