/*
 * Checks the parsing helpers of the MathML styles without laying anything out: lengths, colours,
 * letter variants, token text and the attributes that change a MathStyle. Most tests are tables of
 * inputs and expected values run through one loop. Several start from a deliberately wrong value,
 * such as a bold variant or a set background, so that a function which leaves its output untouched
 * fails. The style tests read a one-element text through Parsed and apply its root to a style.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/xml/xml_document.h"
#include "engine/vector/mathml/math_style.h"

namespace TQ::Math {
namespace {

// The element of a small MathML text (its root).
struct Parsed {
  // The document is held by the struct, so the node from Root is valid as long as the Parsed
  // lives.
  explicit Parsed(const char* text) { document.LoadFromText(text, static_cast<uint32_t>(std::strlen(text))); }
  const XML::Node* Root() const { return document.GetRoot(); }
  XML::Document document;
};

TEST(MathStyles, LengthsReadUnitsNamedSpacesAndMultiplesOfTheDefault) {
  struct Case {
    const char16_t* text;
    double expected;
    // How many characters the parser must move its cursor past, unit included: 3 for "2em", and 0
    // when nothing could be read.
    size_t consumed;
  } cases[] = {
      {u"2em", 24, 3},
      {u"200%", 24, 4},
      {u"2", 24, 1},
      {u"10px", 10, 4},
      {u"1in", 72, 3},
      {u"2.54cm", 72, 6},
      {u"25.4mm", 72, 6},
      {u"3pc", 36, 3},
      {u"7.5pt", 7.5, 5},
      {u"2ex", 12, 3},
      {u"-1.5em", -18, 6},
      {u"thickmathspace", 5.0 / 18 * 12, 14},
      {u"negativethinmathspace", -3.0 / 18 * 12, 21},
      // A named space with a trailing blank is no name: the number 0, times the default.
      {u"thinmathspace ", 0, 0},
      // A unit letter that completes no unit leaves the number as it is, in points.
      {u"1e308em", 1, 1},
      {u"5q", 60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    const char16_t* cursor = c.text;
    // At a resolution of 72, with em and default both 12 and ex 6, "2ex" gives 12, and a bare "2"
    // or "200%" gives twice the default, 24. In "1e308em" the e begins a unit that never
    // completes, so the result is 1 point; in "5q" the q begins none, so 5 counts as a multiple,
    // 60.
    EXPECT_NEAR(ParseMathLength(cursor, 72, 12, 6, 12), c.expected, 1e-9);
    EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.consumed);
  }
  // Digits beyond any double give the default, never infinity.
  std::u16string huge(400, u'9');
  const char16_t* cursor = huge.c_str();
  // The 400 nines pass the largest double, which is about 1.8e308.
  EXPECT_TRUE(std::isfinite(ParseMathLength(cursor, 72, 12, 6, 12)));
}

TEST(MathStyles, ColoursReadHexFormsAndKeywordsInAnyCase) {
  struct Case {
    const char16_t* text;
    // Three, six and eight hex digits are accepted, and the last two of eight do not change the
    // colour. Four digits are refused.
    bool ok;
    float r, g, b;
  } cases[] = {
      {u"#f00", true, 1, 0, 0},
      {u"#ff0000", true, 1, 0, 0},
      {u"Red", true, 1, 0, 0},
      {u"#FF000080", true, 1, 0, 0},
      {u"#ff00", false, 0, 0, 0},
      {u"grey", true, 128 / 255.f, 128 / 255.f, 128 / 255.f},
      {u"YellowGreen", true, 154 / 255.f, 205 / 255.f, 50 / 255.f},
      {u"nosuchcolour", false, 0, 0, 0},
      {u"aliceblue", true, 240 / 255.f, 248 / 255.f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    ColorRecord color{};
    color.tag = ColorTagRGBFloat;
    // Red starts at a half, so the refused cases, which expect 0, show that a failed parse also
    // resets the colour to black.
    color.SetFloat(0, 0.5f);
    EXPECT_EQ(ParseMathColor(c.text, color), c.ok);
    EXPECT_EQ(color.tag, ColorTagRGBFloat);
    EXPECT_NEAR(color.GetFloat(0), c.r, 1e-6);
    EXPECT_NEAR(color.GetFloat(1), c.g, 1e-6);
    EXPECT_NEAR(color.GetFloat(2), c.b, 1e-6);
  }
}

TEST(MathStyles, VariantsMapOntoTheAlphanumericBlockAndItsLetterlikeHoles) {
  struct Case {
    uint32_t c;
    int32_t variant;
    // Most results are an offset into a run of letters or digits: bold 7 is 0x1D7CE + 7 = 0x1D7D5.
    // Letters that Unicode had already encoded elsewhere, such as the double-struck R at 0x211D,
    // are exceptions. Where no styled form exists, as for an italic 5, the character stays as it
    // is.
    uint32_t expected;
  } cases[] = {
      {'A', VariantBold, 0x1D400},         {'x', VariantBold, 0x1D431},
      {'7', VariantBold, 0x1D7D5},         {'R', VariantDoubleStruck, 0x211D},
      {'S', VariantDoubleStruck, 0x1D54A}, {'h', VariantItalic, 0x210E},
      {'x', VariantItalic, 0x1D465},       {0x03B1, VariantItalic, 0x1D6FC},
      {0x2207, VariantBold, 0x1D6C1},      {0x03D6, VariantBoldSansSerif, 0x1D78F},
      {'0', VariantMonospace, 0x1D7F6},    {'e', VariantScript, 0x212F},
      {'Z', VariantFraktur, 0x2128},       {'5', VariantItalic, '5'},
      {'x', VariantNormal, 'x'},           {'x', VariantLooped, 'x'},
      {'-', VariantNormal, 0x2212},        {'\'', VariantBold, 0x2032},
      {0x03DC, VariantBold, 0x1D7CA},      {0x0131, VariantItalic, 0x1D6A4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    // The hyphen and the apostrophe become the minus sign and the prime whatever the variant, even
    // the normal one.
    EXPECT_EQ(MapMathVariant(c.c, c.variant), c.expected);
  }
}

TEST(MathStyles, TokenTextIsTrimmedAndInnerWhiteSpaceBecomesOneBlank) {
  EXPECT_EQ(NormalizeMathText(u"  \t x \n\r  y  "), u"x y");
  EXPECT_EQ(NormalizeMathText(u" \n "), u"");
  // A null text counts as empty.
  EXPECT_EQ(NormalizeMathText(nullptr), u"");
}

TEST(MathStyles, TokenAttributesSetVariantSizeAndColour) {
  struct Case {
    const char* element;
    // A lone character in mi is italic and a longer name upright, counted after trimming: " x  y "
    // becomes "x y", three characters. An mi without text counts as italic too. An explicit
    // mathvariant wins over this rule.
    int32_t variant;
    double size;
  } cases[] = {
      {"<mi>x</mi>", VariantItalic, 12},
      {"<mi>sin</mi>", VariantNormal, 12},
      {"<mi> x  y </mi>", VariantNormal, 12},
      {"<mi mathvariant=\"normal\">x</mi>", VariantNormal, 12},
      {"<mi mathvariant=\"oblique\">x</mi>", VariantItalic, 12},
      {"<mi mathvariant=\"bold\">x</mi>", VariantBold, 12},
      {"<mn>2</mn>", VariantNormal, 12},
      {"<mi><mglyph/></mi>", VariantItalic, 12},
      {"<mn mathsize=\"small\">1</mn>", VariantNormal, 12 / 1.125},
      {"<mn mathsize=\"big\">1</mn>", VariantNormal, 13.5},
      {"<mn mathsize=\"200%\">1</mn>", VariantNormal, 24},
      {"<mn mathsize=\"2\">1</mn>", VariantNormal, 24},
      {"<mn mathsize=\"2em\">1</mn>", VariantNormal, 24},
      {"<mn fontsize=\"10px\">1</mn>", VariantNormal, 10},
      // Sizes beyond what a formula can show are clamped.
      {"<mn mathsize=\"1e308em\">1</mn>", VariantNormal, 1},
      {"<mn mathsize=\"100000000000000000000000000000pt\">1</mn>", VariantNormal, kMaxFontSize},
      {"<mn mathsize=\"0pt\">1</mn>", VariantNormal, kMinFontSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    Parsed parsed(c.element);
    MathStyle style;
    // Bold is set beforehand, so the cases that expect normal or italic show that a token replaces
    // an inherited variant.
    style.mathVariant = VariantBold;
    MathStyle::ApplyTokenAttributes(style, parsed.Root());
    EXPECT_EQ(style.mathVariant, c.variant);
    // The style starts at 12 points: small divides by 1.125 and gives about 10.67, big multiplies
    // by it and gives 13.5.
    EXPECT_NEAR(style.fontSize, c.size, 1e-9);
  }
  Parsed coloured("<mi mathcolor=\"#00f\" mathbackground=\"transparent\" dir=\"rtl\">x</mi>");
  MathStyle style;
  // Set beforehand, so that the transparent background has something to clear.
  style.hasBackground = true;
  MathStyle::ApplyTokenAttributes(style, coloured.Root());
  EXPECT_FLOAT_EQ(style.mathColor.GetFloat(2), 1);
  EXPECT_FALSE(style.hasBackground);
  EXPECT_TRUE(style.rightToLeft);
}

TEST(MathStyles, ScriptLevelsScaleTheSizeDownToTheMinimumAndStayFinite) {
  struct Case {
    const char* mstyle;
    int32_t startLevel;
    // A sign makes the value a step from the start level, so "+1" from 1 gives 2; without a sign
    // it replaces the level, so "2" from 5 gives 2. The result is clamped to kMaxScriptLevel in
    // both directions.
    int32_t level;
    double size;
  } cases[] = {
      {"<mstyle scriptlevel=\"+1\"/>", 1, 2, 6},
      {"<mstyle scriptlevel=\"-1\"/>", 0, -1, 12 / 0.7071067811865476},
      {"<mstyle scriptlevel=\"2\"/>", 5, 2, 6},
      {"<mstyle scriptlevel=\"2\" scriptminsize=\"8pt\"/>", 0, 2, 8},
      {"<mstyle scriptlevel=\"1\" scriptsizemultiplier=\"0.5\"/>", 0, 1, 6},
      {"<mstyle scriptlevel=\"1000000\"/>", 0, kMaxScriptLevel, kMinFontSize},
      {"<mstyle scriptlevel=\"-1000000\"/>", 0, -kMaxScriptLevel, kMaxFontSize},
      {"<mstyle scriptlevel=\"+99999999999999\"/>", kMaxScriptLevel, kMaxScriptLevel, kMinFontSize},
      {"<mstyle scriptsizemultiplier=\"0\" scriptlevel=\"-3\"/>", 0, -3, kMaxFontSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mstyle);
    Parsed parsed(c.mstyle);
    MathStyle style;
    style.scriptLevel = c.startLevel;
    MathStyle::ApplyStyleAttributes(style, parsed.Root());
    EXPECT_EQ(style.scriptLevel, c.level);
    // The size follows from the whole level and not from the last step: at level 2 it is 12 times
    // 0.7071 squared, which is 6, and a scriptminsize of 8pt lifts it to 8. A multiplier of 0 with
    // a negative level would divide by zero, and the size ends at kMaxFontSize.
    EXPECT_NEAR(MathStyle::EffectiveSize(style), c.size, 1e-9);
  }
  Parsed math("<math display=\"block\" mathbackground=\"Yellow\"/>");
  MathStyle style;
  // The root's attributes are applied in the same call that sets resolution and base size, so
  // display and background are already in effect when it returns.
  MathStyle::InitFromMath(style, math.Root(), 96, 96, 12);
  EXPECT_TRUE(style.displayStyle);
  EXPECT_TRUE(style.hasBackground);
  EXPECT_EQ(style.mathColor.tag, ColorTagRGBFloat);
  EXPECT_EQ(style.horizontalResolution, 96);
}

}  // namespace
}  // namespace TQ::Math
