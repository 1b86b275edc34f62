#include "platform/css/css_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TQ::Platform {
namespace {

struct OutputFree {
  void operator()(CssOutput* output) const noexcept { CssRelease(output); }
};
using Output = std::unique_ptr<CssOutput, OutputFree>;

Output Parse(const std::string& text, CssParseMode mode = CssModeStylesheet) {
  return Output(CssParse(text.data(), text.size(), mode));
}

std::string SelectorText(const CssSelector* selector) {
  char* text = CssSelectorToText(selector);
  std::string out(text);
  CssFreeText(text);
  return out;
}

void AppendValue(std::string& out, const CssValue* v) {
  switch (v->unit) {
    case CssValueString:
      out += '"' + std::string(v->string) + '"';
      break;
    case CssValueUri:
      out += "url(" + std::string(v->string) + ")";
      break;
    case CssValueIdent:
      out += v->string;
      break;
    case CssValueOperator:
      out += v->character;
      break;
    case CssValueHexColor:
      out += '#' + std::string(v->string);
      break;
    case CssValueFunction:
      out += v->function->name;
      for (uint32_t i = 0; i < v->function->args->count; ++i) {
        if (i) out += ' ';
        AppendValue(out, v->function->args->items[i]);
      }
      out += ')';
      break;
    default:
      out += v->raw;
      break;
  }
}

std::string Declarations(const CssArray<CssDeclaration>* declarations) {
  std::string out;
  for (uint32_t k = 0; declarations && k < declarations->count; ++k) {
    const CssDeclaration* d = declarations->items[k];
    out += std::string(k ? "; " : "") + d->property + ":";
    for (uint32_t j = 0; j < d->values->count; ++j) AppendValue(out += ' ', d->values->items[j]);
    if (d->important) out += " !important";
  }
  return out;
}

// One line per rule: "type selector, selector {declarations}".
std::string Dump(const CssOutput* output) {
  std::string out;
  const CssArray<CssRule>& rules = output->stylesheet->rules;
  for (uint32_t i = 0; i < rules.count; ++i) {
    const CssRule* rule = rules.items[i];
    out += std::to_string(rule->type) + (rule->type == CssRuleStyle ? "" : std::string("@") + rule->name);
    for (uint32_t k = 0; rule->selectors && k < rule->selectors->count; ++k)
      out += (k ? ", " : " ") + SelectorText(rule->selectors->items[k]);
    if (rule->href) out += std::string(" href=") + rule->href;
    if (rule->declarations) out += " {" + Declarations(rule->declarations) + "}";
    out += '\n';
  }
  return out;
}

TEST(CssParser, RecoversFromErrorsAsCss21Says) {
  struct Case {
    const char* css;
    const char* rules;
  };
  const Case cases[] = {
      {"", ""},
      {"p {color:red}</style>", "1 p {color: red}\n"},
      {"<!-- p { color: red } -->", "1 p {color: red}\n"},
      // A stray closing tag before a rule makes that rule's selector invalid.
      {"a{b:c} </style> p {x:y} q{z:w}", "1 a {b: c}\n1 q {z: w}\n"},
      // Unclosed constructs close at the end of the text.
      {"h1 { color: red; font: rgb(1,2", "1 h1 {color: red; font: rgb(1 , 2)}\n"},
      {"h1 { content: 'open", "1 h1 {content: \"open\"}\n"},
      {"h1", ""},
      // Unknown at-rules are kept by name and skipped whole, block and all.
      {"@unknown foo { p { x: y } } q { a: b }", "0@unknown\n1 q {a: b}\n"},
      {"@foo bar; q { a: b }", "0@foo\n1 q {a: b}\n"},
      {"@media print { a { b: c } } x{a:b}", "3@media\n1 x {a: b}\n"},
      // A bad declaration costs itself only, up to its ";" outside brackets.
      {"p { a: b; *zoom: 1; c d; e: f }", "1 p {a: b; e: f}\n"},
      {"p { a: (;); b: c }", "1 p {b: c}\n"},
      {"p { a: [x; y]; b: c }", "1 p {b: c}\n"},
      {"p { a: {x; y}; b: c }", "1 p {b: c}\n"},
      {"p { a: \"bad\n; b: c }", "1 p {b: c}\n"},
      {"p { a: url(x y); b: c }", "1 p {b: c}\n"},
      {"p { a: ; b: c }", "1 p {b: c}\n"},
      {"p { @page { x: y } b: c }", "1 p {b: c}\n"},
      {"p { @import 'x'; b: c }", "1 p {b: c}\n"},
      // One invalid selector in a list drops only itself.
      {"a, b!, c {x:y}", "1 a, c {x: y}\n"},
      {"> a, a > > b, a >, .5, #1 {x:y}", ""},
      {"p { color: red !important; margin: 0 ! IMPORTANT }",
       "1 p {color: red !important; margin: 0 !important}\n"},
      {"P { COLOR: Red }", "1 p {color: Red}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const Output output = Parse(c.css);
    ASSERT_NE(output->stylesheet, nullptr);
    EXPECT_EQ(Dump(output.get()), c.rules);
  }
}

TEST(CssParser, StoresSelectorsSubjectFirst) {
  const Output output = Parse("div > p.a#b[title~=\"x\" i]:first-child::before {x:y}");
  const CssSelector* s = output->stylesheet->rules.items[0]->selectors->items[0];
  struct Step {
    int32_t match;
    int32_t relation;
    int32_t pseudo;
    const char* name;  // tag, or the data's value
  };
  const Step steps[] = {
      {CssMatchTag, 0, 0, "p"},
      {CssMatchClass, 0, 0, "a"},
      {CssMatchId, 0, 0, "b"},
      {CssMatchAttributeList, 0, 0, "x"},
      {CssMatchPseudoClass, 0, CssPseudoFirstChild, "first-child"},
      {CssMatchPseudoElement, CssRelationChild, CssPseudoBefore, "before"},
      {CssMatchTag, 0, 0, "div"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->match, step.match);
    EXPECT_EQ(s->relation, step.relation);
    EXPECT_EQ(s->pseudo, step.pseudo);
    EXPECT_EQ(s->unusable, 0u);
    EXPECT_STREQ(s->match == CssMatchTag ? s->tag : s->data->value, step.name);
    if (s->match == CssMatchAttributeList) {
      EXPECT_STREQ(s->data->attribute, "title");
      EXPECT_EQ(s->data->flags, 1u);
    }
    s = s->next;
  }
  EXPECT_EQ(s, nullptr);
}

TEST(CssParser, SerializesSelectorsWithTheirSpecificity) {
  struct Case {
    const char* selector;
    const char* text;
    uint32_t specificity;
  };
  const Case cases[] = {
      {"*", "*", 0},
      {"E  F", "e f", 2},
      {"a+b ~ c>d", "a + b ~ c > d", 4},
      {".a.b", ".a.b", 0x200},
      {"*.a", "*.a", 0x100},
      {"#x:hover", "#x:hover", 0x10100},
      {"[a]", "[a]", 0x100},
      {"[a=b]", "[a=\"b\"]", 0x100},
      {"[a|='en']", "[a|=\"en\"]", 0x100},
      {"[a*=b][c^=d][e$=f]", "[a*=\"b\"][c^=\"d\"][e$=\"f\"]", 0x300},
      {"li:nth-child( 2n+1 )", "li:nth-child(2n+1)", 0x101},
      {"p:not(.a, #b)", "p:not(.a, #b)", 0x10001},
      {"p:before", "p::before", 2},
      {"p::first-line", "p::first-line", 2},
      {"a:LINK", "a:link", 0x101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const Output output = Parse(std::string(c.selector) + "{x:y}");
    ASSERT_EQ(output->stylesheet->rules.count, 1u);
    const CssSelector* s = output->stylesheet->rules.items[0]->selectors->items[0];
    EXPECT_EQ(SelectorText(s), c.text);
    EXPECT_EQ(CssSelectorSpecificity(s), c.specificity);
  }
  const Output nested = Parse("a:not(:not(b)) {x:y}");
  EXPECT_EQ(nested->stylesheet->rules.count, 0u);
}

TEST(CssParser, ClassifiesValuesAndKeepsNumbersAsWritten) {
  const Output output = Parse(
      "font: italic bold 12px/1.5 Georgia, \"Times New Roman\", serif; c: #F00 RGB(255, 0 ,0) url( 'a b.png' "
      ") url(x.png); "
      "d: -1.5EM 3ex 2cm 4mm 1in 10pt 2pc 50% 7 3vw 2rem 1e3 12q 90deg; e: U+0-7F alpha(opacity=50)",
      CssModeDeclarationList);
  ASSERT_NE(output->declarations, nullptr);
  ASSERT_EQ(output->declarations->count, 4u);
  struct Expect {
    int32_t unit;
    const char* text;
  };
  const Expect font[] = {{CssValueIdent, "italic"}, {CssValueIdent, "bold"},
                         {CssValuePx, "12px"},      {CssValueOperator, "/"},
                         {CssValueNumber, "1.5"},   {CssValueIdent, "Georgia"},
                         {CssValueOperator, ","},   {CssValueString, "Times New Roman"},
                         {CssValueOperator, ","},   {CssValueIdent, "serif"}};
  const Expect units[] = {{CssValueEms, "-1.5EM"},    {CssValueExs, "3ex"},        {CssValueCm, "2cm"},
                          {CssValueMm, "4mm"},        {CssValueIn, "1in"},         {CssValuePt, "10pt"},
                          {CssValuePc, "2pc"},        {CssValuePercentage, "50%"}, {CssValueNumber, "7"},
                          {CssValueVw, "3vw"},        {CssValueRems, "2rem"},      {CssValueDimension, "1e3"},
                          {CssValueDimension, "12q"}, {CssValueDeg, "90deg"}};
  auto check = [](const CssDeclaration* d, const Expect* expect, size_t count) {
    SCOPED_TRACE(d->property);
    ASSERT_EQ(d->values->count, count);
    for (size_t i = 0; i < count; ++i) {
      const CssValue* v = d->values->items[i];
      EXPECT_EQ(v->unit, expect[i].unit) << i;
      std::string text;
      AppendValue(text, v);
      if (v->unit == CssValueString) text = v->string;
      EXPECT_EQ(text, expect[i].text) << i;
    }
  };
  check(output->declarations->items[0], font, std::size(font));
  check(output->declarations->items[2], units, std::size(units));
  EXPECT_DOUBLE_EQ(output->declarations->items[2]->values->items[0]->number, -1.5);

  const CssDeclaration* colours = output->declarations->items[1];
  ASSERT_EQ(colours->values->count, 4u);
  EXPECT_EQ(colours->values->items[0]->unit, CssValueHexColor);
  EXPECT_STREQ(colours->values->items[0]->string, "F00");
  const CssValue* rgb = colours->values->items[1];
  ASSERT_EQ(rgb->unit, CssValueFunction);
  EXPECT_STREQ(rgb->function->name, "RGB(");
  EXPECT_EQ(rgb->function->args->count, 5u);  // 255 , 0 , 0
  EXPECT_EQ(colours->values->items[2]->unit, CssValueUri);
  EXPECT_STREQ(colours->values->items[2]->string, "a b.png");
  EXPECT_STREQ(colours->values->items[3]->string, "x.png");

  const CssDeclaration* e = output->declarations->items[3];
  ASSERT_EQ(e->values->count, 2u);
  EXPECT_EQ(e->values->items[0]->unit, CssValueUnicodeRange);
  EXPECT_STREQ(e->values->items[0]->raw, "U+0-7F");
  const CssArray<CssValue>* args = e->values->items[1]->function->args;
  ASSERT_EQ(args->count, 3u);
  EXPECT_EQ(args->items[1]->unit, CssValueOperator);
  EXPECT_EQ(args->items[1]->character, '=');
}

TEST(CssParser, DecodesEscapesIntoUtf8) {
  const Output output =
      Parse(".\\31 0\\%, #caf\\E9 {content: \"a\\\"b\\\n c\\263A\"} /* \xC3\xA9 */ .\xD0\xB6 {x:y}");
  ASSERT_EQ(output->stylesheet->rules.count, 2u);
  const CssRule* rule = output->stylesheet->rules.items[0];
  EXPECT_STREQ(rule->selectors->items[0]->data->value, "10%");
  EXPECT_STREQ(rule->selectors->items[1]->data->value, "caf\xC3\xA9");
  EXPECT_STREQ(rule->declarations->items[0]->values->items[0]->string, "a\"b c\xE2\x98\xBA");
  EXPECT_STREQ(output->stylesheet->rules.items[1]->selectors->items[0]->data->value, "\xD0\xB6");
}

TEST(CssParser, OffersImportsThatPrecedeTheOtherRules) {
  const Output output = Parse(
      "@charset \"utf-8\"; @import url(\"a.css\") screen, print; @import 'b.css'; @import url(c.css);"
      "p{x:y} @import 'late.css';");
  const CssStylesheetRecord* sheet = output->stylesheet;
  ASSERT_EQ(sheet->imports.count, 3u);
  EXPECT_STREQ(sheet->imports.items[0]->href, "a.css");
  EXPECT_STREQ(sheet->imports.items[0]->media, "screen, print");
  EXPECT_STREQ(sheet->imports.items[1]->href, "b.css");
  EXPECT_STREQ(sheet->imports.items[2]->href, "c.css");
  EXPECT_EQ(sheet->rules.count, 6u);
  EXPECT_EQ(sheet->rules.items[5]->type, CssRuleImport);
}

TEST(CssParser, ReadsFontFaceDeclarations) {
  const Output output = Parse("@font-face { font-family: \"X\"; src: url(x.ttf) format(\"truetype\") }");
  ASSERT_EQ(output->stylesheet->rules.count, 1u);
  const CssRule* rule = output->stylesheet->rules.items[0];
  EXPECT_EQ(rule->type, CssRuleFontFace);
  EXPECT_EQ(Declarations(rule->declarations), "font-family: \"X\"; src: url(x.ttf) format(\"truetype\")");
}

TEST(CssParser, ParsesDeclarationLists) {
  EXPECT_EQ(Declarations(Parse("color: red !important", CssModeDeclarationList)->declarations),
            "color: red !important");
  // A stray "}" or block in a style attribute costs the declaration it stands in.
  EXPECT_EQ(Declarations(Parse("} a: b; {c: d}; e: f", CssModeDeclarationList)->declarations), "e: f");
  EXPECT_EQ(Parse("no colon here", CssModeDeclarationList)->declarations->count, 0u);
}

TEST(CssParser, HandlesHostileSizesWithoutRecursing) {
  std::string many;
  for (int i = 0; i < 1000000; ++i) many += "a{b:c}";
  EXPECT_EQ(Parse(many)->stylesheet->rules.count, 1000000u);

  // Brackets nested past the limit cost their declaration only.
  const std::string deep = "a{b:" + std::string(100000, '(') + std::string(100000, ')') + "; c: d}" +
                           "e{f:" + std::string(100000, '[') + "}";
  const Output nested = Parse(deep);
  EXPECT_EQ(Dump(nested.get()), "1 a {c: d}\n1 e {}\n");
  std::string limit = "a{b:";
  for (uint32_t i = 0; i < kCssMaxNesting; ++i) limit += "f(";
  EXPECT_EQ(Parse(limit)->stylesheet->rules.items[0]->declarations->count, 1u);

  std::string compounds;
  for (int i = 0; i < 10000; ++i) compounds += i ? " > a.b#c" : "a.b#c";
  const Output chain = Parse(compounds + " {x:y}");
  ASSERT_EQ(chain->stylesheet->rules.count, 1u);
  const CssSelector* s = chain->stylesheet->rules.items[0]->selectors->items[0];
  EXPECT_EQ(CssSelectorSpecificity(s), 0xFFFFFFu);  // every count capped at 255
  EXPECT_EQ(SelectorText(s), compounds);
}

}  // namespace
}  // namespace TQ::Platform
