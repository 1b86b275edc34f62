/*
 * Checks how a text style is read from CSS, written back, compared and cloned. Most tests go
 * through text: ParseCss fills a fresh style, ToCss writes the properties chosen by a bit mask,
 * and the result is compared as UTF-8. Compare returns a mask of the same kind, so its result can
 * be passed straight to ToCss. Line height and letter spacing are checked through their getters,
 * because they appear in neither the written CSS nor the comparison.
 */
#include "engine/xhtml/richtext/xhtml_text_style.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"

namespace TQ::XHTML {
namespace {

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

// 65001 is the UTF-8 code page.
WString Wide(const char* text) { return GetRefStringText(CRefString::CreateFromNarrow(text, 65001).Get()); }

// ToCss fills a caller's string, so each call starts with an empty one.
std::string Css(CXHTMLTextStyle* style, uint32_t mask) {
  WString text;
  style->ToCss(text, mask);
  return Narrow(text);
}

std::string FontName(IRichTextStyle* style) { return Narrow(GetRefStringText(style->GetFontName().Get())); }

// A CSS text as the style writes it back, all properties.
std::string Parsed(const char* css) {
  ISmartPtr<CXHTMLTextStyle> style = CXHTMLTextStyle::Create();
  style->ParseCss(Wide(css));
  return Css(style.Get(), 0x3FF);
}

// The ten low bits; with all of them set, ToCss writes the nine declarations of the first test.
constexpr uint32_t kAll = 0x3FF;

TEST(XHTMLTextStyle, WritesTheDefaultsWithEveryProperty) {
  ISmartPtr<CXHTMLTextStyle> style = CXHTMLTextStyle::Create();
  EXPECT_EQ(Css(style.Get(), kAll),
            "font-family:'Helvetica';font-size:12.0pt;font-weight:normal;font-style:normal;"
            "font-stretch:normal;color:#000000;text-decoration:none;text-align:left;vertical-align:0.0pt;");
  double lineHeight = 0;
  EXPECT_EQ(style->GetLineHeight(lineHeight), 1);
  EXPECT_DOUBLE_EQ(lineHeight, 1.2);
}

TEST(XHTMLTextStyle, ReadsDeclarationsAsRichTextWritesThem) {
  // Bad values leave the default, and later declarations are still read. Matching is literal about
  // spaces: "center " with a trailing blank is unknown, and "font-size " before the colon loses
  // that declaration. Colour channels 300 and -1 both come out as ff. In the font shorthand the
  // number is taken without converting its unit, so 14px becomes 14.0pt.
  struct Case {
    const char* css;
    const char* expected;  // the fields that change, as ToCss writes all of them
  } cases[] = {
      {"font-size:0.5pt", "font-size:1.0pt;"},
      {"font-size:abc", "font-size:12.0pt;"},
      {"font-size: 9.25pt ;font-weight:600", "font-size:9.2pt;font-weight:bold;"},
      {"color:#abc", "color:#000000;"},
      {"color:red", "color:#000000;"},
      {"color:rgb(300,-1,0)", "color:#ffff00;"},
      {"color:#FF8000", "color:#ff8000;"},
      {"font-family:'Times New Roman', serif", "font-family:'Times New Roman';"},
      {"font-family:'', Arial", "font-family:'Arial';"},
      {"font-family:Courier New", "font-family:'Courier New';"},
      {"font-weight:bolder", "font-weight:normal;"},
      {"font-weight:bold;font-style:italic", "font-weight:bold;font-style:italic;"},
      {"text-decoration:underline", "text-decoration:underline;"},
      {"text-decoration:line-through", "text-decoration:line-through;"},
      {"text-decoration:line_through", "text-decoration:line-through;"},
      {"text-decoration:blink", "text-decoration:none;"},
      {"text-align:center ;", "text-align:left;"},
      {"text-align:center", "text-align:center;"},
      {"TEXT-ALIGN:RIGHT", "text-align:right;"},
      {"text-align:just", "text-align:justify;"},
      {"font-stretch:ultra_expanded", "font-stretch:ultra-expanded;"},
      {"font-stretch:semi-condensed", "font-stretch:semi-condensed;"},
      {"font-stretch:squashed", "font-stretch:normal;"},
      {"vertical-align:-3pt", "vertical-align:-3.0pt;"},
      {"font-size :20pt;font-style:italic", "font-style:italic;"},
      {"font-size:20pt;12:bad;font-style:italic", "font-size:20.0pt;font-style:italic;"},
      {"font:italic bold 14px/1.5 Georgia, serif",
       "font-family:'Georgia';font-size:14.0pt;font-weight:bold;font-style:italic;"},
      {"font: Helvetica,sans-serif 9.0pt", "font-size:9.0pt;"},
      {"font:'Times New Roman' 600 10pt", "font-family:'Times New Roman';font-size:10.0pt;font-weight:bold;"},
  };
  // An empty CSS text changes nothing, so this is the full default text that each case is patched
  // into.
  const std::string defaults = Parsed("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    std::string expected = defaults;
    // Put each changed declaration in place of its default.
    for (std::string rest = c.expected; !rest.empty();) {
      // Every expected declaration must end in a semicolon: without one, find gives npos, end
      // wraps to 0, nothing is erased and the loop does not finish.
      const size_t end = rest.find(';') + 1;
      const std::string declaration = rest.substr(0, end);
      const std::string property = declaration.substr(0, declaration.find(':') + 1);
      // The property must be one ToCss writes, as replace throws for a position of npos. For
      // "font-size:1.0pt;" the search finds "font-size:", and the default up to and including its
      // semicolon is swapped out.
      const size_t at = expected.find(property);
      expected.replace(at, expected.find(';', at) + 1 - at, declaration);
      rest.erase(0, end);
    }
    EXPECT_EQ(Parsed(c.css), expected);
  }
}

TEST(XHTMLTextStyle, ReadsLineHeightUnitsAndLetterSpacing) {
  // The unit codes seen here are 0 for a bare number or px, 1 for em, 2 for percent, 3 for pt and
  // 4 for pc. A negative height becomes 0, an unreadable one keeps the default of 1.2 em, and the
  // shortened name "li" is still taken as line-height.
  struct Case {
    const char* css;
    double value;
    int32_t unit;
  } cases[] = {
      {"line-height:150%", 150, 2},
      {"line-height:2", 2, 0},
      {"line-height:1.5em", 1.5, 1},
      {"line-height:14pt", 14, 3},
      {"line-height:2pc", 2, 4},
      {"line-height:-3", 0, 0},
      {"li:3px", 3, 0},
      {"line-height:x", 1.2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    ISmartPtr<CXHTMLTextStyle> style = CXHTMLTextStyle::Create();
    style->ParseCss(Wide(c.css));
    double value = 0;
    EXPECT_EQ(style->GetLineHeight(value), c.unit);
    EXPECT_DOUBLE_EQ(value, c.value);
  }
  ISmartPtr<CXHTMLTextStyle> style = CXHTMLTextStyle::Create();
  style->ParseCss(u"letter-spacing:0.75pt");
  EXPECT_DOUBLE_EQ(style->GetLetterSpacing(), 0.75);
}

TEST(XHTMLTextStyle, EveryWrittenPropertyReadsBackTheSame) {
  ISmartPtr<CXHTMLTextStyle> style = CXHTMLTextStyle::Create();
  style->SetFontName(u"Noto Serif \u00c9");
  // Sizes are written with one decimal, so 17.5 here and -2.5 below survive the trip exactly; a
  // value such as 9.25 would not.
  style->SetFontSize(17.5);
  style->SetWeight(700);
  style->SetItalic(true);
  ColorRecord colour{};
  colour.tag = ColorTagRGB8;
  colour.data[0] = 0x12, colour.data[1] = 0xAB, colour.data[2] = 0xFE;
  style->SetColor(colour);
  style->SetTextAlign(4);
  style->SetVerticalAlign(-2.5);
  for (int32_t stretch = 1; stretch <= 9; ++stretch) {
    for (int decoration = 0; decoration < 3; ++decoration) {
      // The trace number joins both loops: 52 is stretch 5 with line-through.
      SCOPED_TRACE(stretch * 10 + decoration);
      style->SetStretch(stretch);
      // Decoration 0 is none, 1 underline and 2 line-through, so the two flags are not set
      // together.
      style->SetUnderline(decoration == 1);
      style->SetLineThrough(decoration == 2);
      ISmartPtr<CXHTMLTextStyle> read = CXHTMLTextStyle::Create();
      WString css;
      style->ToCss(css, kAll);
      read->ParseCss(css);
      EXPECT_EQ(style->Compare(read.Get()), 0u) << Narrow(css);
    }
  }
}

TEST(XHTMLTextStyle, ComparesPropertyByPropertyAndClonesWithoutLineHeight) {
  ISmartPtr<CXHTMLTextStyle> a = CXHTMLTextStyle::Create();
  ISmartPtr<CXHTMLTextStyle> b = CXHTMLTextStyle::Create();
  EXPECT_EQ(a->Compare(b.Get()), 0u);
  EXPECT_EQ(a->Compare(a.Get()), 0u);
  // Against no style, every bit is set, so everything counts as different.
  EXPECT_EQ(a->Compare(nullptr), ~0u);
  // Sizes 0.0005 apart count as equal.
  b->SetFontSize(12.0005);
  EXPECT_EQ(a->Compare(b.Get()), 0u);
  // Differs from the default name in case alone, which is enough to set the family bit.
  b->SetFontName(u"helvetica");
  b->SetLineThrough(true);
  b->SetVerticalAlign(1);
  EXPECT_EQ(a->Compare(b.Get()), RichStyleFamily | RichStyleStrikethrough | RichStyleShift);
  // The text holds the values of a, not of b: it is what b would need to look like a.
  EXPECT_EQ(Css(a.Get(), a->Compare(b.Get())),
            "font-family:'Helvetica';text-decoration:none;vertical-align:0.0pt;");

  b->SetLineHeight(2);
  b->SetLetterSpacing(3);
  ISmartPtr<IRichTextStyleEx> copy = b->Clone();
  // Equal although b has its own line height and letter spacing: Compare does not look at these
  // two, and the getters below show that the copy has the defaults instead.
  EXPECT_EQ(copy->Compare(b.Get()), 0u);
  double lineHeight = 0;
  EXPECT_EQ(copy->GetLineHeight(lineHeight), 1);
  EXPECT_DOUBLE_EQ(lineHeight, 1.2);
  EXPECT_DOUBLE_EQ(copy->GetLetterSpacing(), 0);
  EXPECT_EQ(FontName(copy.Get()), "helvetica");
}

}  // namespace
}  // namespace TQ::XHTML
