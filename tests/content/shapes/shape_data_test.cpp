#include "engine/content/shapes/shape_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Content {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ShapeNumbers, FileValuesReachIntegersThroughOneSaturatingConversion) {
  struct Case {
    double value;
    int32_t want;
  };
  // Range 0..10, default 7.
  const Case cases[] = {{3, 3},    {2.9, 2},  {10.99, 10}, {-0.5, 0}, {-1, 7},     {11, 7},
                        {kNaN, 7}, {kInf, 7}, {-kInf, 7},  {1e12, 7}, {-1e300, 7}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ShapeNumberToInt(c.value, 0, 10, 7), c.want);
  }
  EXPECT_EQ(ShapeNumberToInt(-2147483648.0, INT32_MIN, INT32_MAX, 0), INT32_MIN);
  EXPECT_EQ(ShapeNumberToInt(2147483648.0, INT32_MIN, INT32_MAX, 5), 5);
}

TEST(ShapeNumbers, ListsRoundTripExactlyAndRejectAnythingElse) {
  const double values[] = {0.1, -2.5, 1e-7, 1234.5679, 1e20, 0, 255};
  const std::u16string text = FormatShapeNumbers(values, 7);
  EXPECT_EQ(text.find(u' '), std::u16string::npos);
  double back[7] = {};
  ASSERT_TRUE(ParseShapeNumbers(text, back, 7));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(back[i], values[i]) << i;
  const double nonFinite[] = {kNaN, kInf};
  EXPECT_EQ(FormatShapeNumbers(nonFinite, 2), u"0,0");

  struct Case {
    const char16_t* text;
    bool ok;
  };
  const Case cases[] = {{u" 1 , 2 ,3", true}, {u"+1,-2,3.5e2", true}, {u"1,2", false},
                        {u"1,2,3,", false},   {u"1;2;3", false},      {u"1,5,2,5,3", false},
                        {u"nan,1,2", false},  {u"1e999,1,2", false},  {u"1,2,3 4", false},
                        {u"", false},         {u"1,\u0662,3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    double out[3] = {-9, -9, -9};
    EXPECT_EQ(ParseShapeNumbers(c.text, out, 3), c.ok);
    if (!c.ok) {
      EXPECT_EQ(out[0], -9) << "values are written only on success";
    }
  }
}

using Testing::DecimalCommaLocale;

TEST(ShapeNumbers, ADecimalCommaLocaleChangesNeitherWritingNorReading) {
  const double values[] = {0.25, -1.5, 1234.5679, 1e-3};
  const std::u16string underC = FormatShapeNumbers(values, 4);
  DecimalCommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no localedef on this host";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5") << "the locale must really use a decimal comma";
  EXPECT_EQ(FormatShapeNumbers(values, 4), underC);
  double back[4] = {};
  ASSERT_TRUE(ParseShapeNumbers(underC, back, 4));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], values[i]);
}

}  // namespace
}  // namespace TQ::Content
