#include "engine/xhtml/css/css_value.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/text/utf8.h"

namespace TQ::CSS {
namespace {

// Every token as "kind:group/id:number:text", joined by blanks.
std::string Tokens(std::string_view text) {
  CValue value(text);
  std::string out;
  for (;;) {
    if (!out.empty()) out += ' ';
    out += std::to_string(value.GetKind());
    if (value.GetKind() == ValueKeyword || value.GetKind() == ValueDimension) {
      out += ':' + std::to_string(value.GetGroup()) + '/' + std::to_string(value.GetId());
    }
    if (value.GetKind() >= ValueNumber && value.GetKind() <= ValuePercentage) {
      char number[32];
      std::snprintf(number, sizeof number, ":%g", value.GetNumber());
      out += number;
    }
    if (value.GetKind() == ValueText || value.GetKind() == ValueUrl || value.GetKind() == ValueFormat) {
      out += ':' + std::string(value.GetToken());
    }
    if (value.GetKind() == ValueEnd) break;
    value.Next();
  }
  return out;
}

TEST(CssValue, ClassifiesTokensAndLists) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      {"10px", "7:0/13:10 0"},
      {"1.5", "6:1.5 0"},
      {"50%", "8:0.5 0"},
      {"-.5em", "7:0/16:-0.5 0"},
      {"1e3", "4:1e3 0"},  // no exponents: "e3" is no unit
      {"12foo", "4:12foo 0"},
      {"pink", "4:pink 0"},
      {"#ff000080", "4:#ff000080 0"},
      {"'a b' \"c\"", "4:a b 4:c 0"},
      {"url('a b.png')", "11:a b.png 0"},
      {"URL(x.png)", "11:x.png 0"},
      {"format(\"TrueType\")", "10:TrueType 0"},
      {"Times, serif", "2 4:Times 5:4/0 0"},
      {"bold italic", "5:7/0 5:6/2 0"},
      {"a, b c", "2 4:a 4:b 3 4:c 0"},
      {"12px/1.5 Georgia", "2 7:0/13:12 6:1.5 3 4:Georgia 0"},
      {"rgb( 255 , 0 , 0 ) x", "9 4:x 0"},
      {"  ", "0"},
      {"", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text), c.tokens);
  }
}

TEST(CssValue, ReadsColours) {
  struct Case {
    const char* text;
    float r, g, b, a;
  };
  const Case cases[] = {
      {"Red", 1, 0, 0, 1},
      {"RED", 1, 0, 0, 1},
      {"transparent", 0, 0, 0, 0},
      {"orange", 1, 165 / 255.0f, 0, 1},
      {"#F00", 1, 0, 0, 1},
      {"#ff0000", 1, 0, 0, 1},
      {"rgb(300,-5,128)", 1, 0, 128 / 255.0f, 1},
      {"rgba(50%,100%,0%,2)", 0.5f, 1, 0, 1},
      {"rgba(0,0,255,0.25)", 0, 0, 1, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CValue value(c.text);
    ASSERT_EQ(value.GetKind(), ValueColor);
    const ColorRecord& color = value.GetColor();
    EXPECT_EQ(color.tag, ColorTagRGBAFloat);
    EXPECT_NEAR(color.GetFloat(0), c.r, 1e-4);
    EXPECT_NEAR(color.GetFloat(1), c.g, 1e-4);
    EXPECT_NEAR(color.GetFloat(2), c.b, 1e-4);
    EXPECT_NEAR(color.GetFloat(3), c.a, 1e-4);
  }
}

TEST(CssValue, ConvertsAbsoluteUnitsToPoints) {
  struct Case {
    const char* text;
    double points;
  };
  const Case cases[] = {{"2cm", 2 * 72 / 2.54}, {"10mm", 720 / 25.4}, {"1in", 72}, {"2pc", 24},
                        {"12px", 12},           {"12pt", 12},         {"3em", 3},  {"7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(CValue(c.text).GetPoints(), c.points, 1e-9);
  }
}

TEST(CssValue, DecodesUtf8TextOnRequest) {
  CValue value("'Fira Sans Ünï'");
  ASSERT_EQ(value.GetKind(), ValueText);
  EXPECT_EQ(value.GetTextUtf8(), WString(u"Fira Sans Ünï"));
  Keyword keyword;
  EXPECT_TRUE(FindKeyword("Sans-Serif", keyword));
  EXPECT_EQ(keyword.group, 4);
  EXPECT_EQ(keyword.id, 1);
  EXPECT_FALSE(FindKeyword("sans", keyword));
}

}  // namespace
}  // namespace TQ::CSS
