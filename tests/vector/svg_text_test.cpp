// Text of the SVG import, read back from the form's content: where each character's text matrix
// puts it, what it shows, the fonts it is shown in, decorations, text on a path and text in clip
// paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/svg/svg_importer.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::StreamBytes;
using Test::Count;
using Test::EmptyDocument;

// The counts are filled for every import; the two texts stay empty when no document object came
// back.
struct Imported {
  std::string content;
  std::string saved;
  SVGImportCounts counts;
};

// The root sets font family and size for the whole body, so the characters' advances follow from a
// known font unless a case names another. The family is put between single quotes, so it must not
// contain one itself; double quotes are fine.
Imported Import(const std::string& body, bool save = false, const char* family = "DejaVu Sans") {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='400' "
      "height='200' font-family='" +
      std::string(family) + "' font-size='20'>" + body + "</svg>";
  std::unique_ptr<CDom> dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(svg);
  IRefObject* object = dom->GetDocProps()->ImportSVG(stream.Get(), 72, 0, 0, 0, nullptr);
  auto* doc = dynamic_cast<IDocObject*>(object);
  Imported result;
  // Read before the early return, so a test can see what was skipped even when there is no form.
  result.counts = LastSVGImportCounts();
  if (!doc) return result;
  auto* form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  form->GetDecodedData(data, true);
  result.content = data ? StreamBytes(data.Get()) : "";
  // Kept as written, without collapsing white space, so searches in this text must match the
  // writer's own spacing.
  if (save) result.saved = Test::SavedText(*dom, form);
  return result;
}

// One shown character: its text matrix and the bytes shown.
struct Glyph {
  // The six operands of Tm in order: 0 to 3 hold the turn and scale, 4 and 5 the origin of the
  // character.
  double m[6] = {0, 0, 0, 0, 0, 0};
  std::string bytes;
  // The direction of the baseline in degrees. The form's y runs downward here, so a positive angle
  // turns clockwise, as SVG's rotate does: for rotate='45' the first two entries are equal and the
  // result is 45.
  double Angle() const { return std::atan2(m[1], m[0]) * 180 / std::numbers::pi; }
};

// Splitting at white space lets operators be compared as whole words, so "re" or "l" is not found
// inside a longer name. A shown string with a blank in it would be split too, so this serves for
// counting operators, not for reading text.
std::vector<std::string> Tokens(const std::string& content) {
  std::vector<std::string> tokens;
  std::istringstream in(content);
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// Text matrices and the literal strings of the show operators, in order.
std::vector<Glyph> Glyphs(const std::string& content) {
  // A small reader of content streams. PDF writes operands before their operator, so numbers are
  // collected until a word that is no number arrives; that word uses them or drops them.
  std::vector<Glyph> glyphs;
  std::vector<double> numbers;
  // The matrix is kept after a show, so two shows under one Tm would be reported at the same
  // place.
  Glyph current;
  // The loop has no step of its own: each branch below has to move i forward, or it would not end.
  for (size_t i = 0; i < content.size();) {
    const char c = content[i];
    if (c == '(') {
      std::string text;
      // The string ends at the first parenthesis without a backslash. A backslash is dropped and
      // the character after it taken as it is, so \( reads as an opening parenthesis.
      for (++i; i < content.size() && content[i] != ')'; ++i) {
        if (content[i] == '\\') ++i;
        text += content[i];
      }
      ++i;
      // The operator is expected right behind the closing parenthesis, with no blank between.
      // Strings followed by anything else are passed over.
      if (content.compare(i, 2, "Tj") == 0) {
        current.bytes = text;
        glyphs.push_back(current);
      }
      numbers.clear();
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // The character at i is neither a blank nor a parenthesis, so the word has at least one
    // character and i moves on. An opening parenthesis ends a word too, since a string may follow
    // without a blank.
    const size_t end = content.find_first_of(" \n\r\t(", i);
    const std::string token = content.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? content.size() : end;
    char* stop = nullptr;
    const double value = std::strtod(token.c_str(), &stop);
    // A number only if the whole word was read: for "Tm" the conversion stops at once and the word
    // counts as an operator.
    if (stop && *stop == 0) {
      numbers.push_back(value);
      continue;
    }
    if (token == "Tm" && numbers.size() == 6)
      for (int k = 0; k < 6; ++k) current.m[k] = numbers[k];
    numbers.clear();
  }
  return glyphs;
}

// The text alone, in the order of the show operators and whatever the positions; blanks that are
// shown count as characters.
std::string Shown(const std::vector<Glyph>& glyphs) {
  std::string text;
  for (const Glyph& g : glyphs) text += g.bytes;
  return text;
}

// A subset font of this PostScript name (the tag before "+" aside) in the saved text.
bool HasBaseFont(const std::string& saved, const std::string& name) {
  for (size_t at = saved.find("/BaseFont /"); at != std::string::npos;
       at = saved.find("/BaseFont /", at + 1)) {
    // "/BaseFont /" has 11 characters and a subset tag 6, which puts the plus sign at offset 17. A
    // plus further away belongs to some later name, so the font at hand has no tag and is skipped.
    const size_t plus = saved.find('+', at);
    if (plus == std::string::npos || plus > at + 18) continue;
    const size_t end = saved.find_first_of(" \n/>", plus + 1);
    // The whole name is compared, so "DejaVuSans" does not match "DejaVuSans-Bold". If no
    // delimiter follows, the comparison runs to the end of the text.
    if (saved.compare(plus + 1, end - plus - 1, name) == 0) return true;
  }
  return false;
}

// Position lists are counted over the characters of the whole text element, across its children.
// The values are read from the text matrices, where y is still SVG's own 50.
TEST(SvgText, CharactersTakeTheirPositionsFromTheListsInOrder) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<double> x;       // each character's x, NAN where only the order matters
    std::vector<double> y;       // empty: all 50
    std::vector<double> angles;  // empty: all 0
  };
  // NAN marks a place that depends on the font's advances; the loops below test for it and then
  // ask only for the order.
  const double n = NAN;
  // Relative shifts add up: dy of 1 and 2 puts the characters at 51, 53 and again 53, as the third
  // has no entry and stays on the line reached. In the last case the tspan's single x places b at
  // 100, but c is the third character of the text and takes the outer list's third entry, 30.
  const Case cases[] = {
      {"x list, then advances", "<text x='10 20 30' y='50'>abcd</text>", {10, 20, 30, n}, {}, {}},
      {"a tspan continues the list",
       "<text x='10 20 30' y='50'>a<tspan>bc</tspan></text>",
       {10, 20, 30},
       {},
       {}},
      {"dx moves the first character only", "<text x='10' dx='5' y='50'>ab</text>", {15, n}, {}, {}},
      {"dy lists add up", "<text x='10' y='50' dy='1 2'>abc</text>", {10, n, n}, {51, 53, 53}, {}},
      {"one rotate value turns all",
       "<text x='10' y='50' rotate='45'>abc</text>",
       {10, n, n},
       {},
       {45, 45, 45}},
      {"the last rotate value goes on",
       "<text x='10' y='50' rotate='10 20'>abc</text>",
       {10, n, n},
       {},
       {10, 20, 20}},
      {"a tspan's own x overrides",
       "<text x='10 20 30' y='50'>a<tspan x='100'>bc</tspan></text>",
       {10, 100, 30},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Glyph> glyphs = Glyphs(Import(c.body).content);
    // The loops index the expected lists by character, so a differing count has to end the case
    // here.
    ASSERT_EQ(glyphs.size(), c.x.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      SCOPED_TRACE(i);
      if (!std::isnan(c.x[i])) EXPECT_NEAR(glyphs[i].m[4], c.x[i], 1e-3);
      EXPECT_NEAR(glyphs[i].m[5], c.y.empty() ? 50 : c.y[i], 1e-3);
      EXPECT_NEAR(glyphs[i].Angle(), c.angles.empty() ? 0 : c.angles[i], 1e-3);
      // Glyph space has its y axis upward.
      EXPECT_NEAR(glyphs[i].m[0] * glyphs[i].m[3] - glyphs[i].m[1] * glyphs[i].m[2], -1, 1e-6);
    }
    // Where no list entry applies, a character follows the one before by its advance.
    for (size_t i = 1; i < glyphs.size(); ++i)
      if (std::isnan(c.x[i]) && c.angles.empty()) EXPECT_GT(glyphs[i].m[4], glyphs[i - 1].m[4]);
  }
}

// By default line feeds are removed before runs of blanks are reduced to one, so "a\nb" shows as
// "ab". With preserve a line feed turns into a blank and nothing is removed: between a and b stand
// one blank, the line feed and two blanks, which makes four.
TEST(SvgText, CharacterDataFollowsXmlSpace) {
  struct Case {
    const char* name;
    std::string body;
    std::string shown;
  };
  const Case cases[] = {
      {"blank runs become one, outer blanks go", "<text y='50'>  a \n  b  </text>", "a b"},
      {"preserve keeps all, a line feed as a blank", "<text y='50' xml:space='preserve'>  a \n  b  </text>",
       "  a    b  "},
      {"a line feed joins", "<text y='50'>a\nb</text>", "ab"},
      {"the nearest ancestor decides",
       "<g xml:space='preserve'><text y='50' xml:space='default'>a  b<tspan xml:space='preserve'> c  "
       "</tspan></text></g>",
       "a b c  "},
      {"words beside a child stay apart", "<text y='50'>Hello <tspan>world</tspan> !</text>",
       "Hello world !"},
      {"CDATA counts as text", "<text y='50'><![CDATA[a<b]]></text>", "a<b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(Glyphs(Import(c.body).content)), c.shown);
  }
}

TEST(SvgText, RunsAreAnchoredByTheirTotalAdvance) {
  // NAN for a text that shows nothing makes every comparison below fail, where a number could pass
  // by chance.
  auto first = [](const char* anchor) {
    const std::vector<Glyph> glyphs = Glyphs(
        Import(std::string("<text x='200' y='50' text-anchor='") + anchor + "'>Wide text</text>").content);
    return glyphs.empty() ? NAN : glyphs.front().m[4];
  };
  // With a total advance of w the line starts at 200, 200 - w / 2 or 200 - w, so the middle start
  // is the mean of the other two.
  const double start = first("start"), middle = first("middle"), end = first("end");
  EXPECT_NEAR(start, 200, 1e-3);
  EXPECT_LT(end, start - 50);
  EXPECT_NEAR(middle, (start + end) / 2, 1e-3);
  // A text chunk is anchored as a whole, whatever its children; a new absolute x starts another.
  const std::vector<Glyph> whole =
      Glyphs(Import("<text x='200' y='50' text-anchor='middle'>Wide text</text>").content);
  const std::vector<Glyph> parts =
      Glyphs(Import("<text x='200' y='50' text-anchor='middle'>Wi<tspan fill='red'>de</tspan> text"
                    "<tspan x='100'>Wide text</tspan></text>")
                 .content);
  ASSERT_EQ(whole.size(), 9u);
  // Nine characters for each of the two chunks. The second is anchored at 100 instead of 200, so
  // each of its characters lies 100 to the left of its counterpart.
  ASSERT_EQ(parts.size(), 18u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_NEAR(parts[i].m[4], whole[i].m[4], 1e-3);
    EXPECT_NEAR(parts[9 + i].m[4], whole[i].m[4] - 100, 1e-3);
  }
  // The end of an end-anchored run is its x: the last character ends there.
  const std::vector<Glyph> glyphs =
      Glyphs(Import("<text x='200' y='50' text-anchor='end'>ii</text>").content);
  ASSERT_EQ(glyphs.size(), 2u);
  // Both letters have the same advance a, so they start at 200 - 2a and 200 - a: the gap to the
  // anchor equals the gap between them.
  EXPECT_NEAR(200 - glyphs[1].m[4], glyphs[1].m[4] - glyphs[0].m[4], 1e-3);
}

TEST(SvgText, FontsComeFromTheFamilyWeightStyleAndCoverage) {
  struct Case {
    const char* name;
    std::string body;
    const char* font;  // in the saved file
    // The family on the root; the case without any family sets it empty, the others keep the
    // default or override it on the text.
    const char* inherited = "DejaVu Sans";
  };
  const Case cases[] = {
      {"no family: Arial's stand-in", "<text y='50'>a</text>", "LiberationSans", ""},
      {"a quoted first name", "<text y='50' font-family='\"DejaVu Serif\", sans-serif'>a</text>",
       "DejaVuSerif"},
      {"an unquoted name with a blank", "<text y='50' font-family='Liberation Mono, serif'>a</text>",
       "LiberationMono"},
      {"a generic family", "<text y='50' font-family='serif'>a</text>", "LiberationSerif"},
      {"bold", "<text y='50' font-weight='bold'>a</text>", "DejaVuSans-Bold"},
      {"italic", "<text y='50' font-style='italic'>a</text>", "DejaVuSans-Oblique"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported = Import(c.body, true, c.inherited);
    EXPECT_TRUE(HasBaseFont(imported.saved, c.font));
    // One Latin letter fits a single-byte font, so no composite font may appear.
    EXPECT_EQ(Count(imported.saved, "/Subtype /Type0"), 0u);
  }
  // Characters beyond the single-byte set ask for a font with Unicode coverage: a composite one,
  // whose codes still read back as the characters.
  const Imported greek = Import("<text y='50'>a\xce\xb1\xce\xb2</text>", true);
  EXPECT_EQ(Count(greek.saved, "/Subtype /Type0"), 1u);
  // The text is five bytes of UTF-8 but three characters, and each character has its own show
  // operator.
  EXPECT_EQ(Count(greek.content, "Tj"), 3u);
  EXPECT_NE(greek.saved.find("/ToUnicode"), std::string::npos);
}

// Fill defaults to black, so a stroke alone still gives mode 2 and only fill='none' leads to 1 or
// 3. Text without any paint is still written, in the invisible mode 3.
TEST(SvgText, PaintSetsTheRenderingModeAndDecorationsFollowTheText) {
  struct Case {
    const char* name;
    const char* paint;
    const char* mode;  // the Tr operator, or null for the default 0
  };
  const Case cases[] = {
      {"fill", "fill='red'", nullptr},
      {"stroke only", "fill='none' stroke='blue'", "1 Tr"},
      {"fill and stroke", "stroke='blue'", "2 Tr"},
      {"no paint", "fill='none'", "3 Tr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = Import(std::string("<text y='50' ") + c.paint + ">ab</text>").content;
    // One operator serves both characters, and mode 0 is not written since it is the state a
    // content stream starts with.
    EXPECT_EQ(Count(content, "Tr"), c.mode ? 1u : 0u);
    if (c.mode) EXPECT_NE(content.find(c.mode), std::string::npos);
    EXPECT_EQ(Count(content, "Tj"), 2u);
  }
  // Underline and line-through: two rectangles per character, painted after the text object (the
  // first rectangle is the root's clip).
  const std::vector<std::string> decorated = Tokens(
      Import("<text y='50' fill='#00ff00' text-decoration='underline, line-through'>ab</text>").content);
  // The end of the text object divides the stream: rectangles before it belong to the clip, those
  // after it to the decorations.
  const auto et = std::find(decorated.begin(), decorated.end(), "ET");
  ASSERT_NE(et, decorated.end());
  EXPECT_EQ(std::count(decorated.begin(), et, "re"), 1);
  // Two characters times two lines. The value is a list, separated here by a comma, and both
  // entries have to take effect.
  EXPECT_EQ(std::count(et, decorated.end(), "re"), 4);
  EXPECT_NE(std::find(et, decorated.end(), "f"), decorated.end());
  const std::vector<std::string> plain =
      Tokens(Import("<text y='50' text-decoration='none'>ab</text>").content);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "re"), 1);
}

TEST(SvgText, TextOnAPathIsCentredOnItAndTurnedToIt) {
  // A path downward: each character turns by 90 degrees, its centre on the path.
  const std::vector<Glyph> down =
      Glyphs(Import("<path id='p' d='M50 10 L50 190'/><text><textPath xlink:href='#p'>abc</textPath></text>")
                 .content);
  ASSERT_EQ(down.size(), 3u);
  // The path runs along increasing y, so its direction is (0, 1) and the angle 90. The baseline
  // lies on the path, so x stays 50.
  for (const Glyph& g : down) {
    EXPECT_NEAR(g.Angle(), 90, 1e-3);
    EXPECT_NEAR(g.m[4], 50, 1e-3);
  }
  // The character's centre lies half an advance along the path, which puts its origin exactly at
  // the path's start.
  EXPECT_NEAR(down[0].m[5], 10, 1e-3);
  EXPECT_GT(down[1].m[5], down[0].m[5]);
  // The path's own transform counts; characters past the end stay at its last point.
  const std::vector<Glyph> shortPath =
      Glyphs(Import("<path id='p' d='M0 0 L20 0' transform='translate(100 60)'/>"
                    "<text><textPath xlink:href='#p'>mmmm</textPath></text>")
                 .content);
  // The transform moves the path to run from (100, 60) to (120, 60), too short for four wide
  // letters. The last two both have their centre at its end, hence the same x, and an origin half
  // an advance before 120.
  ASSERT_EQ(shortPath.size(), 4u);
  EXPECT_NEAR(shortPath[0].m[4], 100, 1e-3);
  EXPECT_NEAR(shortPath[0].m[5], 60, 1e-3);
  EXPECT_NEAR(shortPath[3].m[4], shortPath[2].m[4], 1e-3);
  EXPECT_LT(shortPath[3].m[4], 120);
  // A textPath naming no path draws nothing.
  const Imported missing =
      Import("<rect id='r' width='5' height='5'/><text><textPath xlink:href='#r'>ab</textPath></text>");
  EXPECT_EQ(Count(missing.content, "Tj"), 0u);
  // The reference does resolve, but to a rectangle; it is counted as unresolved all the same, and
  // no character is shown.
  EXPECT_GT(missing.counts.skipped.count("unresolved reference"), 0u);
}

// The named text lends only its characters, those of its tspan included. Its own x of 300 and y of
// 150 are ignored: the characters continue the line of the text that holds the tref.
TEST(SvgText, TrefDrawsTheCharactersItNamesInItsOwnPlace) {
  const std::vector<Glyph> glyphs =
      Glyphs(Import("<defs><text id='t' x='300' y='150'>R<tspan>ef</tspan></text></defs>"
                    "<text x='10' y='50'>(<tref xlink:href='#t' fill='red'/>)</text>")
                 .content);
  // The parentheses come from the outer text and are escaped in the content stream, which the
  // reader above undoes.
  EXPECT_EQ(Shown(glyphs), "(Ref)");
  ASSERT_EQ(glyphs.size(), 5u);
  EXPECT_NEAR(glyphs[0].m[4], 10, 1e-3);
  EXPECT_NEAR(glyphs[1].m[5], 50, 1e-3);
  EXPECT_LT(glyphs[1].m[4], 60);
  // A chain of trefs reads character data only, so it ends.
  const Imported chain = Import(
      "<defs><text id='a'>A<tref xlink:href='#b'/></text><text id='b'>B<tref xlink:href='#a'/></text></defs>"
      "<text y='50'><tref xlink:href='#a'/></text>");
  // The tref inside the named text adds nothing, so B does not appear.
  EXPECT_EQ(Shown(Glyphs(chain.content)), "A");
}

TEST(SvgText, TextInAClipPathClipsToItsGlyphOutlines) {
  const Imported imported = Import(
      "<clipPath id='c'><text x='10' y='100' font-size='80'>Hi</text></clipPath>"
      "<rect width='400' height='200' fill='red' clip-path='url(#c)'/>");
  EXPECT_EQ(imported.counts.skipped.count("text in a clip path"), 0u);
  // The glyphs become a path, so no show operator may be left in the content.
  EXPECT_EQ(Count(imported.content, "Tj"), 0u);
  // The outline of H and i: many points before the second clip (the first is the root's).
  const std::vector<std::string> tokens = Tokens(imported.content);
  const auto first = std::find(tokens.begin(), tokens.end(), "W");
  ASSERT_NE(first, tokens.end());
  const auto second = std::find(first + 1, tokens.end(), "W");
  ASSERT_NE(second, tokens.end());
  // The H alone has twelve corners, so its outline needs more than ten line segments; a clip by
  // the text's box would have far fewer.
  EXPECT_GT(std::count(first, second, "l"), 10);
  // A mask in bounding-box units measures the text's glyphs: not empty, so the text is drawn
  // into the masked group.
  const Imported masked = Import(
      "<mask id='m'><rect width='400' height='200' fill='white'/></mask>"
      "<text x='10' y='50' mask='url(#m)'>masked</text>",
      true);
  EXPECT_EQ(Count(masked.saved, "/S /Luminosity"), 1u);
  // The masked text is drawn by way of a single form, not directly in the content.
  EXPECT_EQ(Count(masked.content, " Do"), 1u);
}

// Each case grows one dimension of the input: characters, nesting, list length or repeated use.
// The import has to finish in time and may give up part of the text, but not write numbers a PDF
// cannot hold.
TEST(SvgText, HostileTextEndsQuickly) {
  const std::string many(100000, 'x');
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<tspan>";
  deep += "a";
  for (int i = 0; i < 100000; ++i) deep += "</tspan>";
  // 2000 tspans under a list of 100000 positions: copying or scanning the whole list for each of
  // them would take 2 * 10^8 steps.
  std::string longList = "<text y='50' x='";
  for (int i = 0; i < 100000; ++i) longList += "1 ";
  longList += "'>";
  for (int i = 0; i < 2000; ++i) longList += "<tspan>a</tspan>";
  longList += "</text>";
  struct Case {
    const char* name;
    std::string body;
    size_t shown;  // characters shown at least
  };
  // 2000 uses of 100000 characters ask for 2 * 10^8, and the import must stop at its budget, yet
  // not before it. An x and dx of 1e308 add up to more than a double can hold. A minimum of 0 asks
  // only for time and valid numbers.
  const Case cases[] = {
      {"10^5 characters", "<text y='50'>" + many + "</text>", 100000},
      {"positions of 1e308", "<text x='1e308' y='-1e308' dx='1e308'>far</text>", 0},
      {"uses of a text of 10^5 characters, beyond the character budget",
       "<defs><text id='t' y='50'>" + many + "</text></defs>" +
           [] {
             std::string uses;
             for (int i = 0; i < 2000; ++i) uses += "<use xlink:href='#t'/>";
             return uses;
           }(),
       CSVGImporter::kMaxCharacters},
      {"tspans 10^5 deep", "<text y='50'>" + deep + "</text>", 0},
      {"a long list under many tspans", longList, 2000},
      {"tref of its own text", "<text id='t' y='50'>a<tref xlink:href='#t'/></text>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Imported imported;
    int32_t error = 0;
    const double seconds =
        Testing::CpuSeconds([&] { error = Testing::ErrorOf([&] { imported = Import(c.body); }); });
    EXPECT_LT(seconds, 2 * Testing::kSanitizerSlowdown);
    // Only the XML reader's limits may refuse a document.
    if (error != 0) {
      EXPECT_EQ(error, ErrorInvalidFormat);
      continue;
    }
    // Each character has its own show operator, so counting them counts characters.
    EXPECT_GE(Count(imported.content, "Tj"), c.shown);
    // Overflowed positions would show up as these words, which are no PDF numbers and would spoil
    // the stream.
    EXPECT_EQ(imported.content.find("nan"), std::string::npos);
    EXPECT_EQ(imported.content.find("inf"), std::string::npos);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
