#pragma once
// The inherited style of a MathML formula and the small value readers every element layout
// uses: lengths with named spaces and units, numbers, keywords, colours, token text and the
// mathvariant character map.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace XML {
class Node;
}
namespace Math {

// Font sizes a formula can take, in points: below and above these no glyph is useful, and the
// bounds keep every product of sizes and MATH constants finite.
inline constexpr double kMinFontSize = 0.1;
inline constexpr double kMaxFontSize = 1e4;
// Script levels beyond this change no size any more (the size is clamped long before).
inline constexpr int32_t kMaxScriptLevel = 100000;

enum MathVariant : int32_t {
  VariantNormal = 0,
  VariantBold = 1,
  VariantItalic = 2,
  VariantBoldItalic = 3,
  VariantDoubleStruck = 4,
  VariantBoldFraktur = 5,
  VariantScript = 6,
  VariantBoldScript = 7,
  VariantFraktur = 8,
  VariantSansSerif = 9,
  VariantBoldSansSerif = 10,
  VariantSansSerifItalic = 11,
  VariantSansSerifBoldItalic = 12,
  VariantMonospace = 13,
  VariantInitial = 14,
  VariantTailed = 15,
  VariantLooped = 16,
  VariantStretched = 17,
};

enum HorizontalAlign : int32_t { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
enum VerticalAlign : int32_t {
  AlignTop = 0,
  AlignBottom = 1,
  AlignMiddle = 2,
  AlignBaseline = 3,
  AlignAxis = 4
};
enum LineStyle : int32_t { LineNone = 0, LineSolid = 1, LineDashed = 2 };

// Each element layout receives its parent's record and works on a copy.
struct MathStyle {
  double horizontalResolution = 72;
  double verticalResolution = 72;
  double emFactor = 1;
  double exFactor = 1;
  ColorRecord mathColor{};
  ColorRecord backgroundColor{};
  bool hasBackground = false;
  int32_t mathVariant = VariantNormal;
  double fontSize = 12;
  bool rightToLeft = false;
  bool displayStyle = false;
  int32_t scriptLevel = 0;
  double scriptSizeMultiplier = 0.7071067811865476;
  double scriptMinSize = 0;

  // The defaults, then the math element's own attributes.
  static void InitFromMath(MathStyle& style, const XML::Node* math, double horizontalResolution,
                           double verticalResolution, double fontSize);
  static void ApplyStyleAttributes(MathStyle& style, const XML::Node* element);
  static void ApplyTokenAttributes(MathStyle& style, const XML::Node* element);
  static void CopyWithColors(MathStyle& destination, const MathStyle& source, const XML::Node* element);
  static void ApplyColors(MathStyle& style, const XML::Node* element);
  static void ApplyVariantAndSize(MathStyle& style, const XML::Node* element);
  static void ApplyDir(MathStyle& style, const XML::Node* element);
  // The font size at the style's script level, never below the script minimum and always within
  // kMinFontSize to kMaxFontSize.
  static double EffectiveSize(const MathStyle& style);
};

// A length in points; the cursor moves past what was read. A plain number and a percentage are
// multiples of `defaultValue`.
double ParseMathLength(const char16_t*& cursor, double resolution, double em, double ex, double defaultValue);
double ParseMathNumber(const char16_t*& cursor);
uint32_t ParseUnsignedInt(const char16_t*& cursor);
int32_t ParseSignedInt(const char16_t*& cursor);
const char16_t* SkipXmlSpace(const char16_t* text);
bool IsXmlSpace(char16_t c);
// Keyword readers: one token up to the next white space; an unknown token gives `fallback`.
int32_t ParseHorizontalAlign(const char16_t*& cursor, int32_t fallback);
int32_t ParseVerticalAlign(const char16_t*& cursor, int32_t fallback);
int32_t ParseLineStyle(const char16_t*& cursor, int32_t fallback);
// Float RGB into the record's components (its tag stays); false for a value that names no colour.
bool ParseMathColor(const char16_t* text, ColorRecord& color);
// Leading and trailing white space dropped, inner runs of it made one blank.
WString NormalizeMathText(const char16_t* text);
uint32_t MapMathVariant(uint32_t codePoint, int32_t variant);

}  // namespace Math
}  // namespace TQ
