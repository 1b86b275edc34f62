/*
 * Checks the readers of SVG attribute values, from single numbers up to lengths, aspect ratios,
 * transforms and colours, and then the style object that holds such values as properties. Most
 * tests run a table of texts against expected results. The number and length readers move a
 * pointer along the text, so the place where they stop is checked as well as the value. Malformed
 * transforms and aspect ratios have to raise a format error, while an unknown colour is reported
 * by the return value.
 */
#include "engine/vector/svg/svg_values.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/vector/svg/svg_style.h"
#include "tests/common/engine_error.h"

namespace TQ::SVG {
namespace {

using ::TQ::Testing::ErrorOf;

TEST(SvgValues, NumbersReadSignsFractionsAndExponentsAndStopWhereTheyEnd) {
  struct Case {
    const char16_t* text;
    double value;
    // Characters read, which tells the caller where a unit or the next list entry begins.
    size_t consumed;
  };
  // An "e" at the end of the text is consumed without changing the value, while the "e" of "em"
  // and "ex" is left for the unit. A second decimal point ends the number, so ".5.5" yields .5
  // after two characters. Exponents out of range give the largest double or zero, not infinity.
  const Case cases[] = {
      {u"1e3", 1000, 3},      {u"-.5", -0.5, 3},          {u"7E-1", 0.7, 4},       {u"+", 0, 1},
      {u"1e", 1, 2},          {u".5.5", 0.5, 2},          {u"-.5e-3", -0.0005, 6}, {u"12 ", 12, 2},
      {u"1e400", DBL_MAX, 5}, {u"-1e400", -DBL_MAX, 6},   {u"1e-400", 0, 6},       {u"3em", 3, 1},
      {u"2ex", 2, 1},         {u"0.000123", 0.000123, 8}, {u"abc", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    const char16_t* p = c.text;
    const double v = ParseNumber(p);
    // The tolerance is relative, so an expected zero has to be met exactly.
    EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12);
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed);
  }
  // A million digits read in one pass and saturate instead of overflowing.
  std::u16string digits(1000000, u'9');
  const char16_t* p = digits.c_str();
  EXPECT_EQ(ParseNumber(p), DBL_MAX);
  EXPECT_EQ(p, digits.c_str() + digits.size());
  std::u16string fraction = u"0." + std::u16string(1000000, u'0') + u"1";
  p = fraction.c_str();
  // The only digit that counts is over a million places behind the point, far below the smallest
  // double, so the result is zero.
  EXPECT_EQ(ParseNumber(p), 0);
}

// Only absolute units depend on the resolution: 2.54cm, 25.4mm, 72pt and 6pc are all one inch,
// thus 72 or 96. Pixels and plain numbers stay as they are, 50% is half of the reference 300, and
// unit names ignore case.
TEST(SvgValues, LengthsInEveryUnitAtTwoResolutions) {
  struct Case {
    const char16_t* text;
    double at72;
    double at96;
  };
  // Reference 300 for percentages, font size 10 for em and ex.
  const Case cases[] = {
      {u"1in", 72, 96},  {u"2.54cm", 72, 96}, {u"25.4mm", 72, 96}, {u"72pt", 72, 96}, {u"6pc", 72, 96},
      {u"10px", 10, 10}, {u"10", 10, 10},     {u"50%", 150, 150},  {u"3em", 30, 30},  {u"3ex", 15, 15},
      {u"1IN", 72, 96},  {u"2Px", 2, 2},      {u"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // The last two arguments are the sizes of one em and one ex: 3em gives 3 * 10 and 3ex gives 3
    // * 5.
    EXPECT_NEAR(ParseLengthText(c.text, 72, 300, 10, 5), c.at72, 1e-9);
    EXPECT_NEAR(ParseLengthText(c.text, 96, 300, 10, 5), c.at96, 1e-9);
  }
  // Without a resolution absolute units use 72 along both axes.
  EXPECT_NEAR(ParseLengthText(u"1in", 0, 300, 1, 1), 72, 1e-9);
  const char16_t* text = u"12 34";
  const char16_t* p = text;
  ParseLength(p, 96, 0, 1, 1);
  // The reader stops at the blank behind its length, so a list can go on from there.
  EXPECT_EQ(p, text + 2);
  std::vector<double> values{1, 2, 3, 4};
  const char16_t* list = u"10, 20 30";
  ParseLengthList(list, values, 96, 0, 1, 1);
  // Three entries replace the first three values; the fourth is kept and the vector keeps its
  // size.
  EXPECT_EQ(values, (std::vector<double>{10, 20, 30, 4}));
}

// The alignment comes back as -1, 0 or 1 for Min, Mid and Max on each axis. The return value is
// false only for "none", where the axes are scaled independently.
TEST(SvgValues, PreserveAspectRatioAndTheViewBoxMatrix) {
  bool defer = false, meet = true;
  int32_t x = 0, y = 0;
  EXPECT_TRUE(ParsePreserveAspectRatio(u"xMaxYMid slice", defer, x, y, meet));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(meet);
  EXPECT_FALSE(ParsePreserveAspectRatio(u"none", defer, x, y, meet));
  EXPECT_TRUE(ParsePreserveAspectRatio(u"defer xMinYMin", defer, x, y, meet));
  EXPECT_TRUE(defer);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  // The word for meet or slice needs an alignment before it.
  EXPECT_EQ(ErrorOf([&] { ParsePreserveAspectRatio(u"meet", defer, x, y, meet); }), ErrorInvalidFormat);

  // All nine alignments with meet and slice: a 100 x 50 box into 200 x 200.
  const tq_rect viewport(0, 0, 200, 200), box(0, 0, 100, 50);
  // The names are laid out in rows of three: i % 3 gives the x alignment and i / 3 the y
  // alignment.
  for (int32_t i = 0; i < 9; ++i) {
    for (bool withMeet : {true, false}) {
      static const char16_t* const kNames[9] = {u"xMinYMin", u"xMidYMin", u"xMaxYMin",
                                                u"xMinYMid", u"xMidYMid", u"xMaxYMid",
                                                u"xMinYMax", u"xMidYMax", u"xMaxYMax"};
      std::u16string text = kNames[i];
      if (!withMeet) text += u" slice";
      SCOPED_TRACE(std::string(text.begin(), text.end()));
      ASSERT_TRUE(ParsePreserveAspectRatio(text.c_str(), defer, x, y, meet));
      tq_matrix m;
      AspectRatioMatrix(m, viewport, box, true, x, y, meet);
      // The viewport is 2 times as wide and 4 times as high as the box; meet takes the smaller
      // factor, slice the larger.
      const double s = withMeet ? 2 : 4;
      const double w = 100 * s, h = 50 * s;
      // The offset is the spare room times 0, 1/2 or 1. With meet the box becomes 200 by 100 and y
      // moves by 0, 50 or 100; with slice it becomes 400 by 200 and x moves by 0, -100 or -200.
      const double ox = (200 - w) * (i % 3) / 2, oy = (200 - h) * (i / 3) / 2;
      EXPECT_NEAR(m.a, s, 1e-12);
      EXPECT_NEAR(m.d, s, 1e-12);
      EXPECT_NEAR(m.e, ox, 1e-12);
      EXPECT_NEAR(m.f, oy, 1e-12);
    }
  }
  tq_matrix none;
  AspectRatioMatrix(none, viewport, tq_rect(10, 10, 100, 50), false, 0, 0, true);
  // Without alignment x is scaled by 2 and y by 4, and the box's corner (10, 10) has to land on
  // the origin, which takes offsets of -20 and -40.
  EXPECT_NEAR(none.a, 2, 1e-12);
  EXPECT_NEAR(none.d, 4, 1e-12);
  EXPECT_NEAR(none.e, -20, 1e-12);
  EXPECT_NEAR(none.f, -40, 1e-12);
}

TEST(SvgValues, TransformListsApplyTheirRightmostFunctionFirst) {
  struct Case {
    const char16_t* text;
    tq_point in;
    tq_point out;
  };
  // In the first case (1, 1) is doubled to (2, 2) and then moved to (12, 2); the other order would
  // give (22, 2). For the turn about (10, 10), the point (10, 0) lies 10 above the centre and ends
  // 10 to the right of it, at (20, 10).
  const Case cases[] = {
      {u"translate(10) scale(2)", {1, 1}, {12, 2}},
      {u"translate(10),scale(2)", {1, 1}, {12, 2}},
      {u"translate(10)scale(2)", {1, 1}, {12, 2}},
      {u"rotate(90)", {1, 0}, {0, 1}},
      {u"rotate(90 10 10)", {10, 0}, {20, 10}},
      {u"skewX(45)", {0, 1}, {1, 1}},
      {u"skewY(45)", {1, 0}, {1, 1}},
      {u"matrix(1,0,0,1,5,6)", {0, 0}, {5, 6}},
      {u"  scale( 2 , 3 ) ", {1, 1}, {2, 3}},
      {u"", {3, 4}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    tq_point p = c.in;
    ParseTransform(c.text).TransformPoint(p);
    EXPECT_NEAR(p.x, c.out.x, 1e-9);
    EXPECT_NEAR(p.y, c.out.y, 1e-9);
  }
  // An unknown function, missing parentheses, an unclosed one, and too few arguments: matrix needs
  // six, and rotate takes one or three but not two.
  for (const char16_t* bad : {u"shear(1)", u"scale 2", u"translate(1", u"matrix(1 2 3)", u"rotate(1 2)"}) {
    SCOPED_TRACE(std::string(bad, bad + std::char_traits<char16_t>::length(bad)));
    EXPECT_EQ(ErrorOf([&] { ParseTransform(bad); }), ErrorInvalidFormat);
  }
}

// Components outside the range are clamped, so 300 counts as 255 and -5 as 0, and fractions are
// kept: 127.5 gives one half. Five hex digits or a blank before the parenthesis make the text no
// colour, and neither is "none" one.
TEST(SvgValues, ColoursInEverySyntax) {
  struct Case {
    const char16_t* text;
    bool parsed;
    float r, g, b;
  };
  const Case cases[] = {
      {u"#F00", true, 1, 0, 0},
      {u"#00ff80", true, 0, 1, 128 / 255.f},
      {u"RED", true, 1, 0, 0},
      {u"#ff000", false, 0, 0, 0},
      {u"rgb(100%,0,0)", true, 1, 0, 0},
      {u"rgb( 300 , -5 , 0 )", true, 1, 0, 0},
      {u"rgb(74.901962%,0%,22.352941%)", true, 0.74901962f, 0, 0.22352941f},
      {u"rgb(127.5, 0, 0)", true, 0.5f, 0, 0},
      {u"rgb (1,2,3)", false, 0, 0, 0},
      {u"grey", true, 128 / 255.f, 128 / 255.f, 128 / 255.f},
      {u"gray", true, 128 / 255.f, 128 / 255.f, 128 / 255.f},
      {u"aliceblue", true, 240 / 255.f, 248 / 255.f, 1},
      {u"yellowgreen", true, 154 / 255.f, 205 / 255.f, 50 / 255.f},
      {u"notacolour", false, 0, 0, 0},
      {u"none", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // Cleared first, because the refused texts are expected to leave all components at zero.
    ColorRecord color{};
    EXPECT_EQ(ParseColor(c.text, color), c.parsed);
    EXPECT_NEAR(color.GetFloat(0), c.r, 1e-6);
    EXPECT_NEAR(color.GetFloat(1), c.g, 1e-6);
    EXPECT_NEAR(color.GetFloat(2), c.b, 1e-6);
  }
}

TEST(SvgStyle, DefaultsInheritanceAndKeywords) {
  ISmartPtr<CStyle> root = MakeRef<CStyle>(nullptr, nullptr, 96);
  EXPECT_EQ(std::u16string(root->GetFill()), u"black");
  EXPECT_EQ(std::u16string(root->GetStroke()), u"none");
  EXPECT_EQ(std::u16string(root->GetStrokeWidth()), u"1");
  EXPECT_EQ(root->GetStrokeMiterLimit(), 4);
  EXPECT_EQ(root->GetFontWeight(), 400);

  root->SetProperty(u"fill", u"red");
  root->SetProperty(u"opacity", u"0.5");
  root->SetProperty(u"clip-path", u"url(#c)");
  root->SetProperty(u"font-weight", u"400");
  root->SetProperty(u"font-size", u"20");
  // Fill passes from parent to child, while opacity and clip path start again at their defaults, 1
  // and none.
  ISmartPtr<CStyle> child = MakeRef<CStyle>(nullptr, root.Get());
  EXPECT_EQ(std::u16string(child->GetFill()), u"red");
  EXPECT_EQ(child->GetOpacity(), 1);
  EXPECT_EQ(std::u16string(child->GetClipPath()), u"none");
  // em counts the element's font size, ex half of it.
  child->SetProperty(u"font-size", u"2em");
  // The em refers to the inherited font size of 20, so 2em is 40.
  EXPECT_EQ(child->GetFontSizeValue(), 40);

  struct Case {
    const char16_t* name;
    const char16_t* value;
    double expected;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    double (*read)(const CStyle&);
  };
  auto opacity = [](const CStyle& s) { return s.GetFillOpacity(); };
  auto weight = [](const CStyle& s) { return double(s.GetFontWeight()); };
  auto display = [](const CStyle& s) { return double(s.GetDisplay()); };
  auto visible = [](const CStyle& s) { return double(s.GetVisibility()); };
  auto rule = [](const CStyle& s) { return double(s.GetFillRule()); };
  auto stretch = [](const CStyle& s) { return double(s.GetFontStretch()); };
  // Opacities are clamped to 0 and 1. The relative weight starts from the parent's 400 and goes up
  // by 100. Keywords are matched by case, so EVENODD is not recognised and the rule stays 0.
  const Case cases[] = {
      {u"fill-opacity", u"1.5", 1, opacity},      {u"fill-opacity", u"-2", 0, opacity},
      {u"fill-opacity", u"0.25", 0.25, opacity},  {u"fill-opacity", u"50%", 1, opacity},
      {u"font-weight", u"bolder", 500, weight},   {u"font-weight", u"bold", 700, weight},
      {u"font-weight", u"600", 600, weight},      {u"font-weight", u"normal", 400, weight},
      {u"display", u"none", 0, display},          {u"display", u"nonesuch", 0, display},
      {u"display", u"inline", 1, display},        {u"visibility", u"hidden", 0, visible},
      {u"visibility", u"collapse", 0, visible},   {u"visibility", u"visible", 1, visible},
      {u"fill-rule", u"evenodd", 1, rule},        {u"fill-rule", u"EVENODD", 0, rule},
      {u"font-stretch", u"narrower", 4, stretch}, {u"font-stretch", u"condensed", 3, stretch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
    // A new child for each case, so no property set by one case reaches the next.
    ISmartPtr<CStyle> s = MakeRef<CStyle>(nullptr, root.Get());
    s->SetProperty(c.name, c.value);
    EXPECT_EQ(c.read(*s), c.expected);
  }
  // The child was made while the root's fill was red. Changing the root afterwards does not reach
  // it, so a grandchild asking to inherit still gets red.
  root->SetProperty(u"fill", u"blue");
  ISmartPtr<CStyle> inheriting = MakeRef<CStyle>(nullptr, child.Get());
  inheriting->SetProperty(u"fill", u"inherit");
  EXPECT_EQ(std::u16string(inheriting->GetFill()), u"red");
  ISmartPtr<CStyle> lightest = MakeRef<CStyle>(nullptr, root.Get());
  lightest->SetProperty(u"font-weight", u"100");
  ISmartPtr<CStyle> lighter = MakeRef<CStyle>(nullptr, lightest.Get());
  lighter->SetProperty(u"font-weight", u"lighter");
  // A lighter weight than 100 does not exist, so the step down stops there.
  EXPECT_EQ(lighter->GetFontWeight(), 100);
}

}  // namespace
}  // namespace TQ::SVG
