#include "engine/xhtml/xhtml_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/text/utf8.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/css/declaration.h"
#include "engine/xhtml/css/stylesheet.h"
#include "engine/xhtml/import_props.h"

namespace TQ::XHTML {
namespace {

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8<std::string>(text); }

ISmartPtr<IStyle> Root(uint32_t options = 0, double fontSize = 12) {
  StyleRootSettings settings;
  settings.fontName = u"Arial";
  settings.fontSize = fontSize;
  return CXHTMLStyle::CreateRootStyle(settings, options);
}

using Declarations = std::vector<std::pair<const char*, const char*>>;

ISmartPtr<IStyle> Styled(IStyle* parent, const Declarations& declarations) {
  ISmartPtr<IStyle> style = parent->CreateChildStyle();
  for (const auto& [name, value] : declarations) style->SetProperty(name, value);
  return style;
}

void ExpectColor(const ColorRecord& color, float r, float g, float b, float a = 1) {
  EXPECT_EQ(color.tag, ColorTagRGBAFloat);
  EXPECT_NEAR(color.GetFloat(0), r, 1e-4);
  EXPECT_NEAR(color.GetFloat(1), g, 1e-4);
  EXPECT_NEAR(color.GetFloat(2), b, 1e-4);
  EXPECT_NEAR(color.GetFloat(3), a, 1e-4);
}

TEST(XHTMLStyle, ResolvesFontSizeAndLineHeightInPoints) {
  struct Case {
    double parentSize;
    Declarations declarations;
    double fontSize;
    double lineHeight;
  };
  const Case cases[] = {
      {12, {{"font-size", "2em"}}, 24, 24 * 1.2},
      {12, {{"font-size", "150%"}}, 18, 18 * 1.2},
      {12, {{"font-size", "9px"}}, 6.75, 6.75 * 1.2},
      {12, {{"font-size", "12.7px"}}, 9, 9 * 1.2},  // whole pixels at 96 per inch
      {12, {{"font-size", "-4px"}}, 0, 0},
      {12, {{"font-size", "2ex"}}, 12, 14.4},
      {12, {{"font-size", "1in"}}, 72, 72 * 1.2},
      {10, {{"font-size", "larger"}}, 12, 14.4},
      {12, {{"font-size", "smaller"}}, 10, 12},
      {10, {{"font-size", "x-large"}}, 18, 18 * 1.2},
      {10, {{"font-size", "medium"}}, 12, 14.4},
      {10, {{"font-size", "14"}}, 10, 12},  // plain numbers are no font size
      {10, {{"line-height", "1.5"}}, 10, 15},
      {10, {{"line-height", "normal"}}, 10, 12},
      {10, {{"line-height", "150%"}}, 10, 15},
      {10, {{"line-height", "2em"}}, 10, 20},
      {10, {{"line-height", "18px"}}, 10, 13.5},
      {10, {{"line-height", "9pt"}}, 10, 9},
      {10, {{"line-height", "1.5"}, {"font-size", "20pt"}}, 20, 30},  // follows the font size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.declarations[0].first << ": " << c.declarations[0].second);
    ISmartPtr<IStyle> root = Root(0, c.parentSize);
    ISmartPtr<IStyle> style = Styled(root.Get(), c.declarations);
    EXPECT_NEAR(style->GetFontSize(), c.fontSize, 1e-4);
    EXPECT_NEAR(style->GetLineHeight(), c.lineHeight, 1e-4);
  }
}

TEST(XHTMLStyle, ResolvesRelativeLengthsOnEveryQuery) {
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> parent = Styled(root.Get(), {{"font-size", "10pt"}});
  ISmartPtr<IStyle> child = Styled(parent.Get(), {{"font-size", "2em"}, {"margin-left", "1.5em"}});
  EXPECT_DOUBLE_EQ(child->GetFontSize(), 20);
  EXPECT_DOUBLE_EQ(child->GetMarginLeft(nullptr), 30);
  parent->SetProperty("font-size", "15pt");
  EXPECT_DOUBLE_EQ(child->GetFontSize(), 30);
  EXPECT_DOUBLE_EQ(child->GetMarginLeft(nullptr), 45);
  // A style made after the change starts from the parent's size of that moment.
  ISmartPtr<IStyle> later = parent->CreateChildStyle();
  EXPECT_DOUBLE_EQ(later->GetFontSize(), 15);
}

// Hostile sizes stay within a million points, so that no margin or nesting of em sizes can
// push a layout into millions of pages or past the range of the page geometry.
TEST(XHTMLStyle, ClampsResolvedLengthsToAMillionPoints) {
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> huge = Styled(root.Get(), {{"margin-top", "1000000000px"},
                                               {"margin-bottom", "-1000000000000pt"},
                                               {"padding-left", "100000000em"},
                                               {"text-indent", "50%"},
                                               {"font-size", "100000000em"}});
  EXPECT_DOUBLE_EQ(huge->GetMarginTop(nullptr), 1e6);
  EXPECT_DOUBLE_EQ(huge->GetMarginBottom(nullptr), -1e6);
  EXPECT_DOUBLE_EQ(huge->GetPaddingLeft(nullptr), 1e6);
  EXPECT_DOUBLE_EQ(huge->GetFontSize(), 1e6);
  const double reference = 1e300;
  EXPECT_DOUBLE_EQ(huge->GetTextIndent(&reference), 1e6);
  // Ordinary lengths are untouched.
  ISmartPtr<IStyle> plain = Styled(root.Get(), {{"margin-top", "96px"}, {"margin-bottom", "-12pt"}});
  EXPECT_DOUBLE_EQ(plain->GetMarginTop(nullptr), 72);
  EXPECT_DOUBLE_EQ(plain->GetMarginBottom(nullptr), -12);
  // A NaN reference resolves to nothing rather than spreading through the layout.
  const double nan = std::nan("");
  EXPECT_DOUBLE_EQ(ResolveLength({0.5f, LengthFraction}, 12, &nan, false, 96), 0);
}

TEST(XHTMLStyle, AppliesMarginPaddingAndBorderLists) {
  struct Case {
    Declarations declarations;
    double top, right, bottom, left;  // margins, or border widths when `borders`
    bool borders;
  };
  const Case cases[] = {
      {{{"margin", "10px 20px"}}, 7.5, 15, 7.5, 15, false},
      {{{"margin", "auto"}}, 0, 0, 0, 0, false},
      {{{"margin", "auto 10px"}}, 7.5, 7.5, 7.5, 7.5, false},
      {{{"margin", "1pt 2pt 3pt"}}, 1, 2, 3, 2, false},
      {{{"margin", "1pt 2pt 3pt 4pt 5pt"}}, 1, 2, 3, 4, false},
      {{{"margin", "10%"}}, 20, 20, 20, 20, false},  // of the 200-point reference
      {{{"margin", "1em"}, {"margin-left", "2cm"}}, 12, 12, 12, 2 * 72 / 2.54, false},
      {{{"margin", "0"}}, 0, 0, 0, 0, false},
      {{{"border", "2px dashed"}}, 1.5, 1.5, 1.5, 1.5, true},
      {{{"border-style", "solid"}, {"border-width", "thin medium thick 4px"}}, 0.75, 2.25, 3.75, 3, true},
      {{{"border-style", "solid"}}, 2.25, 2.25, 2.25, 2.25, true},
      {{{"border-style", "solid"}, {"border-width", "0"}}, 0, 0, 0, 0, true},
      {{{"border-top", "1pt solid red"}, {"border-left", "none"}}, 1, 0, 0, 0, true},
      {{{"border", "3pt solid"}, {"border", "foo"}}, 3, 3, 3, 3, true},  // nothing usable: unchanged
  };
  const double reference = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.declarations[0].first << ": " << c.declarations[0].second);
    ISmartPtr<IStyle> root = Root();
    ISmartPtr<IStyle> style = Styled(root.Get(), c.declarations);
    if (c.borders) {
      EXPECT_NEAR(style->GetBorderTopWidth(), c.top, 1e-4);
      EXPECT_NEAR(style->GetBorderRightWidth(), c.right, 1e-4);
      EXPECT_NEAR(style->GetBorderBottomWidth(), c.bottom, 1e-4);
      EXPECT_NEAR(style->GetBorderLeftWidth(), c.left, 1e-4);
    } else {
      EXPECT_NEAR(style->GetMarginTop(&reference), c.top, 1e-4);
      EXPECT_NEAR(style->GetMarginRight(&reference), c.right, 1e-4);
      EXPECT_NEAR(style->GetMarginBottom(&reference), c.bottom, 1e-4);
      EXPECT_NEAR(style->GetMarginLeft(&reference), c.left, 1e-4);
    }
  }
}

TEST(XHTMLStyle, KeepsBorderStylesAndColours) {
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> parent = Styled(root.Get(), {{"color", "#00f"}});
  ISmartPtr<IStyle> dashed = Styled(parent.Get(), {{"border", "2px dashed"}});
  EXPECT_EQ(dashed->GetBorderLeftStyle(), 7);
  EXPECT_TRUE(dashed->HasUniformBorder());
  ExpectColor(dashed->GetBorderTopColor(), 0, 0, 1);  // the text colour

  ISmartPtr<IStyle> mixed =
      Styled(parent.Get(), {{"border-style", "solid dotted"}, {"border-color", "red foo blue"}});
  EXPECT_EQ(mixed->GetBorderTopStyle(), 8);
  EXPECT_EQ(mixed->GetBorderBottomStyle(), 8);
  EXPECT_EQ(mixed->GetBorderLeftStyle(), 6);
  EXPECT_EQ(mixed->GetBorderRightStyle(), 6);
  ExpectColor(mixed->GetBorderLeftColor(), 1, 0, 0);  // stops at "foo": all four red
  ExpectColor(mixed->GetBorderBottomColor(), 1, 0, 0);
  EXPECT_FALSE(mixed->HasUniformBorder());

  ISmartPtr<IStyle> zero = Styled(parent.Get(), {{"border", "0 solid"}});
  EXPECT_EQ(zero->GetBorderLeftStyle(), 0);
  EXPECT_FALSE(zero->HasBorder());
  ISmartPtr<IStyle> hidden = Styled(parent.Get(), {{"border", "0 hidden"}});
  EXPECT_EQ(hidden->GetBorderLeftStyle(), 1);
  EXPECT_EQ(hidden->GetBorderLeftWidth(), 0);

  ISmartPtr<IStyle> ignored =
      Styled(Root(StyleIgnoreBorderColor).Get(), {{"color", "lime"}, {"border", "1pt solid red"}});
  ExpectColor(ignored->GetBorderTopColor(), 0, 1, 0);
}

TEST(XHTMLStyle, ReadsTheFontShorthand) {
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> parent = Styled(root.Get(), {{"font-family", "Verdana"},
                                                 {"font-style", "oblique"},
                                                 {"font-weight", "300"},
                                                 {"font-size", "15pt"},
                                                 {"line-height", "2"}});
  struct Case {
    const char* value;
    int32_t style, weight;
    double size, lineHeight;
    const char* family;
  };
  const Case cases[] = {
      {"italic bold 12px/1.5 Georgia, serif", 2, 700, 9, 13.5, "Georgia,Times New Roman"},
      {"bold italic 14pt Arial", 2, 700, 14, 14 * 1.2, "Arial"},
      {"12pt monospace", 0, 400, 12, 14.4, "Courier New"},
      {"600 small-caps 10pt/12pt x", 0, 600, 10, 12, "x"},
      {"inherit", 1, 300, 15, 30, "Verdana"},
      {"caption", 1, 700, 15, 30, "Arial"},  // a system font changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ISmartPtr<IStyle> style =
        Styled(parent.Get(), {{"font-weight", "bold"}, {"font-family", "Arial"}, {"font", c.value}});
    EXPECT_EQ(style->GetFontStyle(), c.style);
    EXPECT_EQ(style->GetFontWeight(), c.weight);
    EXPECT_NEAR(style->GetFontSize(), c.size, 1e-4);
    EXPECT_NEAR(style->GetLineHeight(), c.lineHeight, 1e-4);
    EXPECT_EQ(Narrow(style->GetFontFamily()), c.family);
  }
}

// Every answer of a style that a declaration can change, as one text.
std::string Fingerprint(IStyle* style) {
  const double width = 200, zero = 0;
  std::string out = Narrow(style->GetFontFamily());
  const auto add = [&out](double v) { out += "|" + std::to_string(v); };
  const auto color = [&add](const ColorRecord& c) {
    for (int i = 0; i < 4; ++i) add(c.GetFloat(i));
  };
  for (double v :
       {style->GetFontSize(), style->GetLineHeight(), style->GetLetterSpacing(), style->GetBaselineShift(),
        style->GetMarginLeft(&width), style->GetMarginRight(&width), style->GetMarginTop(&width),
        style->GetMarginBottom(&width), style->GetPaddingLeft(&width), style->GetPaddingTop(&width),
        style->GetBorderLeftWidth(), style->GetBorderTopWidth(), style->GetBorderSpacing(false),
        style->GetBorderSpacing(true), style->GetTextIndent(&width), style->GetWidth(&width, false, false),
        style->GetHeight(&zero, true, false), style->GetMaxWidth(&width), style->GetMinHeight(&width)})
    add(v);
  for (int32_t v :
       {style->GetFontStyle(), style->GetFontWeight(), style->GetFontStretch(), style->GetDisplay(),
        style->GetPositioning(), style->GetFloat(), style->GetTextAlign(), style->GetVerticalAlign(),
        style->GetBorderLeftStyle(), style->GetBorderBottomStyle(), style->GetWhiteSpace(),
        style->GetListStyleType(), style->GetListStylePosition(), style->GetTextTransform(),
        style->GetBackgroundRepeat(), style->GetPageBreakBefore(), static_cast<int32_t>(style->IsUnderline()),
        static_cast<int32_t>(style->IsLineThrough()), static_cast<int32_t>(style->IsBorderCollapse())})
    add(v);
  color(style->GetColor());
  color(style->GetBackgroundColor());
  color(style->GetBorderTopColor());
  const char16_t* image = style->GetBackgroundImage();
  out += "|" + (image ? Narrow(image) : std::string("-"));
  return out;
}

// The cascade hands a style the declarations it read once; the style must end as it would from
// the same declarations as text.
TEST(XHTMLStyle, ParsedDeclarationsApplyAsTheirText) {
  std::string families = "font-family: ";
  for (int i = 0; i < 50; ++i) families += (i ? ", F" : "F") + std::to_string(i);
  families += ", 'Last Face'";
  const std::string sheets[] = {
      "font: italic bold 12px/1.5 Georgia, serif; margin: 1em 2px; color: #123",
      "border: 2px dotted rgb(10, 20, 30); padding: 3pt 5% 1ex; background: #fff url(a.png) no-repeat 50% "
      "top",
      "font-size: 120%; line-height: 2; letter-spacing: .1em; vertical-align: 20%; text-indent: -1em",
      "display: inherit; float: right; position: absolute; white-space: pre-wrap; width: auto; height: 30%",
      "text-decoration: underline line-through; list-style: lower-alpha inside; text-transform: uppercase",
      "border-spacing: 3px 4px; border-collapse: collapse; max-width: 10cm; min-height: 2in; color: bogus",
      "font: inherit; margin: inherit; border-top: inherit; unknown-property: 3px; font-weight: bolder",
      families,
  };
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> parent =
      Styled(root.Get(), {{"font-size", "15pt"}, {"margin", "4px 1em"}, {"border-top", "1pt solid red"}});
  for (const std::string& text : sheets) {
    SCOPED_TRACE(text);
    ISmartPtr<CSS::IStylesheet> sheet =
        ISmartPtr<CSS::IStylesheet>::Adopt(CSS::CStylesheet::FromDeclarations(text.c_str()));
    ASSERT_TRUE(sheet);
    const tq_vector<CSS::ParsedDeclaration> parsed =
        CSS::CManager::ParseDeclarations(sheet->GetDeclarations());
    ASSERT_FALSE(parsed.empty());
    ISmartPtr<IStyle> byText = parent->CreateChildStyle();
    ISmartPtr<IStyle> byTokens = parent->CreateChildStyle();
    // Twice: the second time the declaration carries the property number found the first time.
    for (int pass = 0; pass < 2; ++pass) {
      for (const CSS::ParsedDeclaration& declaration : parsed) {
        byText->SetProperty(declaration.property, declaration.text);
        byTokens->ApplyDeclaration(declaration);
      }
    }
    EXPECT_EQ(Fingerprint(byTokens.Get()), Fingerprint(byText.Get()));
  }
}

TEST(XHTMLStyle, ReadsFontWeightFamilyAndStyle) {
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> light = Styled(root.Get(), {{"font-weight", "100"}});
  struct Case {
    const char* name;
    const char* value;
    int32_t weight;
    const char* family;
  };
  const Case cases[] = {
      {"font-weight", "950", 900, "Arial"},
      {"font-weight", "50", 100, "Arial"},
      {"font-weight", "lighter", 100, "Arial"},
      {"font-weight", "bolder", 200, "Arial"},
      {"font-weight", "normal", 400, "Arial"},
      {"font-weight", "italic", 100, "Arial"},
      {"font-family", "Times New Roman, serif", 100, "Times"},
      {"font-family", "'Times New Roman', fantasy, 12", 100, "Times New Roman,Comic Sans MS"},
      {"font-family", "cursive", 100, "Lucida Calligraphy"},
      {"font-family", "\"Noto Sans 中文\", sans-serif", 100, "Noto Sans 中文,Arial"},
      {"font-family", "12", 100, "Arial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ": " << c.value);
    ISmartPtr<IStyle> style = Styled(light.Get(), {{c.name, c.value}});
    EXPECT_EQ(style->GetFontWeight(), c.weight);
    EXPECT_EQ(Narrow(style->GetFontFamily()), c.family);
  }
  ISmartPtr<IStyle> kept =
      Styled(Root(StyleIgnoreFontFamily).Get(), {{"font-family", "Georgia"}, {"font", "9pt Georgia"}});
  EXPECT_EQ(Narrow(kept->GetFontFamily()), "Arial");
  EXPECT_DOUBLE_EQ(kept->GetFontSize(), 9);
}

TEST(XHTMLStyle, ReadsBackgroundListStyleAndDecorations) {
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> bg = Styled(root.Get(), {{"background", "url(a.png) no-repeat right top #fff"}});
  EXPECT_EQ(Narrow(bg->GetBackgroundImage()), "a.png");
  EXPECT_EQ(bg->GetBackgroundRepeat(), 0);
  const tq_point offset = bg->GetBackgroundOffset({200, 50});
  EXPECT_DOUBLE_EQ(offset.x, 200);
  EXPECT_DOUBLE_EQ(offset.y, 0);
  ExpectColor(bg->GetBackgroundColor(), 1, 1, 1);
  ISmartPtr<IStyle> noBg =
      Styled(Root(StyleIgnoreBackground).Get(), {{"background", "red"}, {"background-color", "blue"}});
  ExpectColor(noBg->GetBackgroundColor(), 0, 0, 1);
  ISmartPtr<IStyle> reset = Styled(bg.Get(), {});
  EXPECT_EQ(reset->GetBackgroundImage(), nullptr);
  ExpectColor(reset->GetBackgroundColor(), 0, 0, 0, 0);

  struct ListCase {
    const char* value;
    int32_t type, position;
  };
  const ListCase lists[] = {
      {"square inside", 3, 0}, {"inside", 2, 0}, {"none", 0, 1}, {"upper-alpha", 11, 1}};
  for (const ListCase& c : lists) {
    SCOPED_TRACE(c.value);
    ISmartPtr<IStyle> style = Styled(root.Get(), {{"list-style", c.value}});
    EXPECT_EQ(style->GetListStyleType(), c.type);
    EXPECT_EQ(style->GetListStylePosition(), c.position);
  }

  ISmartPtr<IStyle> struck = Styled(root.Get(), {{"text-decoration", "line-through"}});
  ISmartPtr<IStyle> both = Styled(struck.Get(), {{"text-decoration", "underline"}});
  EXPECT_TRUE(both->IsUnderline());
  EXPECT_TRUE(both->IsLineThrough());
  ISmartPtr<IStyle> inherited = struck->CreateChildStyle();
  EXPECT_TRUE(inherited->IsLineThrough());
  ISmartPtr<IStyle> cleared = Styled(struck.Get(), {{"text-decoration", "none"}});
  EXPECT_FALSE(cleared->IsLineThrough());
}

TEST(XHTMLStyle, InheritsOnlyWhatCssInherits) {
  ISmartPtr<IStyle> root = Root();
  ISmartPtr<IStyle> table = Styled(root.Get(), {{"border-collapse", "collapse"},
                                                {"table-layout", "fixed"},
                                                {"display", "table"},
                                                {"margin", "5pt"},
                                                {"color", "red"},
                                                {"text-align", "justify"},
                                                {"white-space", "pre-wrap"}});
  EXPECT_TRUE(table->IsBorderCollapse());
  EXPECT_FALSE(table->IsTableLayoutAuto());
  EXPECT_TRUE(table->IsJustified());
  EXPECT_EQ(table->GetTextAlign(), 1);
  ISmartPtr<IStyle> cell = table->CreateChildStyle();
  EXPECT_FALSE(cell->IsBorderCollapse());
  EXPECT_TRUE(cell->IsTableLayoutAuto());
  EXPECT_EQ(cell->GetDisplay(), 1);
  EXPECT_EQ(cell->GetMarginTop(nullptr), 0);
  EXPECT_EQ(cell->GetWhiteSpace(), 2);
  EXPECT_TRUE(cell->IsJustified());
  ExpectColor(cell->GetColor(), 1, 0, 0);
  cell->SetProperty("table-layout", "inherit");
  cell->SetProperty("border-collapse", "inherit");
  cell->SetProperty("margin", "inherit");
  EXPECT_FALSE(cell->IsTableLayoutAuto());
  EXPECT_TRUE(cell->IsBorderCollapse());
  EXPECT_EQ(cell->GetMarginLeft(nullptr), 5);
  ISmartPtr<IStyle> gray = Styled(Root(StyleIgnoreColor).Get(), {{"color", "red"}});
  ExpectColor(gray->GetColor(), 0, 0, 0);
}

TEST(XHTMLStyle, ResolvesAlignmentSpacingAndWidths) {
  ISmartPtr<IStyle> root = Root(0, 10);
  ISmartPtr<IStyle> raised = Styled(root.Get(), {{"vertical-align", "3px"}});
  EXPECT_EQ(raised->GetVerticalAlign(), 7);
  EXPECT_DOUBLE_EQ(raised->GetBaselineShift(), -2.25);
  raised->SetProperty("vertical-align", "left");
  EXPECT_DOUBLE_EQ(raised->GetBaselineShift(), -2.25);
  raised->SetProperty("vertical-align", "super");
  EXPECT_DOUBLE_EQ(raised->GetBaselineShift(), -5);
  raised->SetProperty("vertical-align", "middle");
  EXPECT_DOUBLE_EQ(raised->GetVerticalAlignOffset(30, 10), 10);

  ISmartPtr<IStyle> spaced = Styled(root.Get(), {{"letter-spacing", "2"}, {"border-spacing", "4 2pt"}});
  EXPECT_DOUBLE_EQ(spaced->GetLetterSpacing(), 1.5);
  EXPECT_DOUBLE_EQ(spaced->GetBorderSpacing(false), 3);
  EXPECT_DOUBLE_EQ(spaced->GetBorderSpacing(true), 2);

  const double reference = 300;
  ISmartPtr<IStyle> box =
      Styled(root.Get(), {{"margin", "10pt"}, {"padding", "5pt"}, {"border", "1pt solid"}});
  EXPECT_DOUBLE_EQ(box->GetContentWidth(&reference, true), 268);
  EXPECT_DOUBLE_EQ(box->GetContentWidth(&reference, false), 0);
  EXPECT_DOUBLE_EQ(box->GetLeftExtent(&reference), 16);
  box->SetProperty("width", "50%");
  box->SetProperty("max-width", "100pt");
  EXPECT_DOUBLE_EQ(box->GetContentWidth(&reference, true), 100);
  EXPECT_DOUBLE_EQ(box->GetWidth(nullptr, true, false), 0.5);
  EXPECT_DOUBLE_EQ(box->GetMaxHeight(&reference), -1);
  double left = 0;
  EXPECT_FALSE(box->GetLeft(&reference, &left));
  box->SetProperty("left", "-10%");
  EXPECT_TRUE(box->GetLeft(&reference, &left));
  EXPECT_NEAR(left, -30, 1e-4);

  ISmartPtr<IStyle> highDpi = Styled(Root(StyleHighDpiPixels).Get(), {{"width", "144px"}});
  EXPECT_DOUBLE_EQ(highDpi->GetWidth(nullptr, false, true), 72);
  EXPECT_DOUBLE_EQ(highDpi->GetWidth(nullptr, false, false), 108);
}

TEST(XHTMLStyle, RootTakesTheSettings) {
  StyleRootSettings settings;
  settings.fontName = u"Georgia";
  settings.fontSize = 10;
  settings.italic = true;
  settings.lineThrough = true;
  settings.lineSpacingMode = LineSpacingPercent;
  settings.lineSpacing = 150;
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(settings, 0);
  EXPECT_EQ(Narrow(root->GetFontFamily()), "Georgia");
  EXPECT_EQ(root->GetFontStyle(), 1);
  EXPECT_TRUE(root->IsLineThrough());
  EXPECT_TRUE(root->IsTableLayoutAuto());
  EXPECT_DOUBLE_EQ(root->GetLineHeight(), 15);
  settings.lineSpacingMode = LineSpacingPicas;
  settings.lineSpacing = 1;
  EXPECT_NEAR(CXHTMLStyle::CreateRootStyle(settings, 0)->GetLineHeight(), 12, 1e-4);
  settings.lineSpacingMode = LineSpacingNormal;
  EXPECT_NEAR(CXHTMLStyle::CreateRootStyle(settings, 0)->GetLineHeight(), 12, 1e-4);

  ISmartPtr<CImportProps> props = CImportProps::Create();
  props->SetLineThrough(true);
  props->SetWeight(600);
  props->ParseCss(u"line-height:150%;color:#00ff00;text-align:right");
  ISmartPtr<IStyle> fromProps = CXHTMLStyle::CreateRootStyle(props.Get(), StyleIgnoreColor);
  EXPECT_EQ(Narrow(fromProps->GetFontFamily()), "Arial");
  EXPECT_DOUBLE_EQ(fromProps->GetFontSize(), 12);
  EXPECT_NEAR(fromProps->GetLineHeight(), 18, 1e-4);
  EXPECT_EQ(fromProps->GetFontWeight(), 600);
  EXPECT_EQ(fromProps->GetTextAlign(), 3);
  EXPECT_TRUE(fromProps->IsLineThrough());
  EXPECT_EQ(fromProps->GetOptions(), StyleIgnoreColor);
  ExpectColor(fromProps->GetColor(), 0, 1, 0);

  root->SetFontFace(u"Face", 0x2000 | 0x700 | 14);
  EXPECT_EQ(root->GetFontWeight(), 700);
  EXPECT_EQ(root->GetFontStretch(), 7);
  EXPECT_EQ(root->GetFontStyle(), 2);
}

}  // namespace
}  // namespace TQ::XHTML
