/*
 * Checks the SVG importer by importing small drawings into an empty PDF document and reading back
 * what was written. A test builds SVG text, Import turns it into a form and copies out the decoded
 * content, the box and the importer's counts, and Operands then picks the numbers in front of one
 * PDF operator. Most tests are tables whose rows name a drawing and the expected operators. The
 * counts belong to the last import made, so they have to be read before another one runs. The last
 * test leaves the importer aside and checks which references a folder loader will open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/svg/svg_importer.h"
#include "samples/folder_loader.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::StreamBytes;
using Test::Count;
using Test::EmptyDocument;
using ::TQ::Testing::ErrorOf;

// The start tag is left open, without its closing bracket, so that Drawing can append the root's
// attributes. The xlink namespace is declared because many bodies below refer to elements through
// xlink:href, which would not be well-formed XML with an undeclared prefix.
constexpr const char* kOpen =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

// What one import left behind, copied out as plain values because the document itself is gone when
// Import returns. If the import gives no document object, only the counts are filled and the rest
// keeps its defaults.
struct Imported {
  std::string content;
  // Left, bottom, right and top in PDF order; it stays at zeros when the form has no BBox.
  double box[4] = {0, 0, 0, 0};
  std::string saved;  // the document expanded by qpdf, when asked for
  SVGImportCounts counts;
};

// Width and height are the caller's viewport, with 0 leaving the size to the drawing, and
// resolution is the number of units to an inch. An error raised by the importer is not caught
// here: tests that expect one wrap the call in ErrorOf.
Imported Import(const std::string& svg, double width = 0, double height = 0, uint32_t resolution = 72,
                bool save = false) {
  std::unique_ptr<CDom> dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(svg);
  IRefObject* object = dom->GetDocProps()->ImportSVG(stream.Get(), resolution, 0, width, height, nullptr);
  auto* doc = dynamic_cast<IDocObject*>(object);
  Imported result;
  // Taken before the check for an object, so that an import which yields none still reports what
  // it skipped.
  result.counts = LastSVGImportCounts();
  if (!doc) return result;
  auto* form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  // The decoded bytes are needed because the tests search the content as text, which a compressed
  // stream would not allow.
  form->GetDecodedData(data, true);
  result.content = data ? StreamBytes(data.Get()) : "";
  IArray* box = form->GetArray("BBox");
  for (uint32_t i = 0; box && i < 4; ++i) result.box[i] = box->GetNumericAt(i)->GetReal();
  // This has to happen here, while the document that owns the form is still alive.
  if (save) result.saved = Test::SavedText(*dom, form);
  return result;
}

// Wraps a body in a root of 100 by 100 unless told otherwise. The attributes go straight after the
// namespace declarations, so a non-empty string must begin with a space.
std::string Drawing(const std::string& body, const std::string& attributes = " width='100' height='100'") {
  return std::string(kOpen) + attributes + ">" + body + "</svg>";
}

// The operand lists of every `op` in the content, in order.
std::vector<std::vector<double>> Operands(const std::string& content, const std::string& op) {
  // Numbers are gathered until a token that is not a number arrives; that token is taken for the
  // operator they belong to. In "1 0 0 rg 0 0 5 5 re", asking for re gives one list, {0, 0, 5, 5},
  // because rg has already emptied the first three.
  std::vector<std::vector<double>> found;
  std::istringstream in(content);
  std::vector<double> numbers;
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // A token counts as a number only if strtod used it up to its end. Array parts such as "[4"
    // and "2]" therefore fail and clear the list, so "[4 2] 1 d" yields just {1} for d.
    if (end && *end == 0) {
      numbers.push_back(value);
      continue;
    }
    if (token == op) found.push_back(numbers);
    // Cleared after any operator, matching or not, so that operands never run over into the next
    // one.
    numbers.clear();
  }
  return found;
}

// The form's box must come out at the drawing's size, and the content must begin by turning SVG's
// downward y axis into PDF's upward one.
TEST(SvgImport, TheRootSetsTheBoxAndFlipsTheAxis) {
  struct Case {
    const char* name;
    std::string svg;
    double width, height;
    double box[4];
  };
  // Percentages are taken of the caller's size, so 50% of 400 gives 200. Inches are multiplied by
  // the resolution, so 1in by 2in at 72 gives 72 by 144. The last row is used again below by its
  // index, 5, so new rows belong after it.
  const Case cases[] = {
      {"own size", Drawing("", " width='200' height='100'"), 0, 0, {0, 0, 200, 100}},
      {"caller's size", Drawing("", ""), 300, 150, {0, 0, 300, 150}},
      {"half the caller's width", Drawing("", " width='50%' height='20'"), 400, 0, {0, 0, 200, 20}},
      {"inches at 72", Drawing("", " width='1in' height='2in'"), 0, 0, {0, 0, 72, 144}},
      {"viewBox size without width", Drawing("", " viewBox='0 0 48 32'"), 0, 0, {0, 0, 48, 32}},
      {"empty viewBox keeps the viewport",
       Drawing("<rect width='5' height='5'/>", " width='30' height='40' viewBox='0 0 0 10'"),
       0,
       0,
       {0, 0, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported = Import(c.svg, c.width, c.height);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(imported.box[i], c.box[i]);
  }
  const Imported flipped = Import(Drawing("<rect width='5' height='5'/>", " width='200' height='100'"));
  const auto cms = Operands(flipped.content, "cm");
  ASSERT_FALSE(cms.empty());
  // With a height of 100 this maps y to 100 - y: the top edge of the drawing, y = 0, lands at 100,
  // and its bottom edge at 0.
  EXPECT_EQ(cms[0], (std::vector<double>{1, 0, 0, -1, 0, 100}));
  // A viewBox of no size draws nothing.
  EXPECT_EQ(Count(Import(cases[5].svg).content, " f"), 0u);
  // At 96 units per inch an inch is 96 units.
  EXPECT_DOUBLE_EQ(Import(Drawing("", " width='1in' height='1in'"), 0, 0, 96).box[2], 96);
}

// What makes a root acceptable is its namespace together with the exact, case-sensitive name svg;
// the prefix it is written with does not matter. An expected error of 0 means that the import goes
// through.
TEST(SvgImport, DocumentsThatAreNoSvgAreRefused) {
  std::unique_ptr<CDom> dom = EmptyDocument();
  struct Case {
    const char* name;
    std::string text;
    int32_t error;
  };
  const Case cases[] = {
      {"no namespace", "<svg width='10' height='10'/>", ErrorInvalidFormat},
      {"capital root", "<SVG xmlns='http://www.w3.org/2000/svg'/>", ErrorInvalidFormat},
      {"other root", "<html xmlns='http://www.w3.org/2000/svg'/>", ErrorInvalidFormat},
      {"no XML", "svg", ErrorInvalidFormat},
      {"prefixed root", "<s:svg xmlns:s='http://www.w3.org/2000/svg' width='10' height='10'/>", 0},
  };
  // The rows share one document, so the accepted last row also shows that the refusals before it
  // left the document usable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStream> stream = BytesStream(c.text);
    EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->ImportSVG(stream.Get(), 72, 0, 0, 0, nullptr); }), c.error);
  }
  EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->ImportSVG(nullptr, 72, 0, 0, 0, nullptr); }),
            ErrorInvalidParam);
  // Under a prefixed namespace only prefixed elements are SVG.
  const Imported prefixed = Import(
      "<s:svg xmlns:s='http://www.w3.org/2000/svg' width='10' height='10'><s:rect width='4' height='4'/>"
      "<rect width='8' height='8'/></s:svg>");
  // The first rectangle is the root's overflow clip.
  ASSERT_EQ(Operands(prefixed.content, "re").size(), 2u);
  EXPECT_EQ(Operands(prefixed.content, "re")[1], (std::vector<double>{0, 0, 4, 4}));
}

// Each shape is judged by how many path operators it produces: re for rectangles, c for curves, l
// for lines. A single painting operator is expected for a shape that draws, whether it is filled,
// stroked or both.
TEST(SvgImport, ShapesBecomeTheirOutlines) {
  struct Case {
    const char* name;
    std::string body;
    size_t rects, curves, lines, paints;
  };
  // Radii are limited to half the side, so 80 and 30 on a 100 by 50 rectangle become 50 and 25;
  // the straight edges vanish and four curves remain. A four-point closed path along the axes is
  // written as re and so has no lines. In the row with every command the seven lines are H, V, h,
  // v, L, l and the l after the close; with one curve for each of the eight C, S, Q and T
  // segments, four are left for the two arcs.
  const Case cases[] = {
      {"rect", "<rect x='1' y='2' width='10' height='5'/>", 1, 0, 0, 1},
      {"rect of no width", "<rect width='0' height='5'/>", 0, 0, 0, 0},
      {"rounded rect", "<rect width='100' height='50' rx='10'/>", 0, 4, 4, 1},
      {"rect of inscribed ellipse", "<rect width='100' height='50' rx='80' ry='30'/>", 0, 4, 0, 1},
      {"circle", "<circle cx='50' cy='50' r='10'/>", 0, 4, 0, 1},
      {"circle of no radius", "<circle cx='50' cy='50' r='0'/>", 0, 0, 0, 0},
      {"ellipse", "<ellipse cx='50' cy='50' rx='10' ry='5'/>", 0, 4, 0, 1},
      {"line", "<line x1='0' y1='0' x2='10' y2='10' stroke='black'/>", 0, 0, 1, 1},
      {"polyline ignores a lone number", "<polyline points='0,0 10,0 5' stroke='black' fill='none'/>", 0, 0,
       1, 1},
      {"polygon", "<polygon points='0,0 10,0 10,10'/>", 0, 0, 2, 1},
      {"path as a rectangle", "<path d='M0 0 L10 0 L10 10 L0 10 Z'/>", 1, 0, 0, 1},
      {"implicit lineto", "<path d='M10 10 20 20' stroke='red'/>", 0, 0, 1, 1},
      {"every command",
       "<path d='M10 10 H20 V20 h5 v5 L30 30 l2 2 C40 40 45 45 50 50 c1 1 2 2 3 3 "
       "S60 60 65 65 s1 1 2 2 Q70 70 75 75 q1 1 2 2 T80 80 t2 2 A5 5 0 0 1 90 90 "
       "a5 5 0 1 0 5 5 z m5 5 l1 1'/>",
       0, 12, 7, 1},
      {"arc with equal end points", "<path d='M10 10 A5 5 0 0 1 10 10' stroke='red'/>", 0, 0, 0, 1},
      {"arc of no radius", "<path d='M10 10 A0 5 0 0 1 20 10' stroke='red'/>", 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported = Import(Drawing(c.body));
    // The subtraction is unsigned: were the clip missing, 0 - 1 would wrap to a huge value and the
    // comparison would fail instead of passing by chance.
    EXPECT_EQ(Operands(imported.content, "re").size() - 1, c.rects);  // the root's overflow clip is one
    EXPECT_EQ(Operands(imported.content, "c").size(), c.curves);
    EXPECT_EQ(Operands(imported.content, "l").size(), c.lines);
    // Four operators are added up because the rows differ in paint: a shape with the default black
    // fill and a stroke can use B, one with fill='none' uses S.
    EXPECT_EQ(Operands(imported.content, "f").size() + Operands(imported.content, "S").size() +
                  Operands(imported.content, "B").size() + Operands(imported.content, "f*").size(),
              c.paints);
  }
  // m10 10 5 5 draws a line to (15, 15); the circle starts at its right.
  EXPECT_EQ(Operands(Import(Drawing("<path d='m10 10 5 5' stroke='red'/>")).content, "l")[0],
            (std::vector<double>{15, 15}));
  EXPECT_EQ(Operands(Import(Drawing("<circle cx='50' cy='50' r='10'/>")).content, "m")[0],
            (std::vector<double>{60, 50}));
  // A radius in percent is a share of the viewport's normalised diagonal.
  const auto moves = Operands(Import(Drawing("<circle r='10%'/>", " width='300' height='400'")).content, "m");
  // The operands are indexed next, so a drawing without a moveto has to stop the test here.
  ASSERT_EQ(moves.size(), 1u);
  // The diagonal of 300 by 400 is 500; divided by the square root of 2 it is 353.55, and 10% of
  // that is 35.355. The circle is centred on the origin, so its starting point has the radius as
  // its x.
  EXPECT_NEAR(moves[0][0], 35.355, 0.01);
}

// Segments read before an error stay and are stroked, and whatever follows it is dropped. Data
// that goes wrong before its first moveto leaves nothing to paint.
TEST(SvgImport, PathDataDrawsUpToItsFirstError) {
  struct Case {
    const char* name;
    const char* d;
    size_t lines;
    bool drawn;
  };
  // In the first row the two lines before X survive and "30 30" does not. In the last one L20
  // lacks its y, so just the line to (10, 10) is kept.
  const Case cases[] = {
      {"stray letter", "M0 0 L10 10 L20 0 X 30 30", 2, true},
      {"command before the moveto", "L10 10", 0, false},
      {"close before the moveto", "Z M0 0 L5 5", 0, false},
      {"incomplete segment", "M0 0 L10 10 L20", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported =
        Import(Drawing(std::string("<path fill='none' stroke='red' d='") + c.d + "'/>"));
    EXPECT_EQ(Operands(imported.content, "l").size(), c.lines);
    EXPECT_EQ(Operands(imported.content, "S").size(), c.drawn ? 1u : 0u);
  }
  // The lookup with at() throws when the reason was never counted, so this also fails if the error
  // went unreported.
  EXPECT_EQ(Import(Drawing("<path stroke='red' d='M0 0 X'/>")).counts.skipped.at("path data after an error"),
            1u);
}

// Each drawing paints one shape, so the single rg in the content shows which source of the fill
// won.
TEST(SvgImport, StylesComeFromAttributesSheetsAndTheStyleAttributeInThatOrder) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<double> fill;
  };
  // The class gives lime and the id gives blue, both unlike the red and yellow used in the
  // attributes, so the resulting colour identifies its source.
  const std::string sheet = "<style>.c { fill: lime } #d { fill: #0000ff }</style>";
  // The first three rows climb the order: red from the attribute, lime once the sheet matches,
  // yellow once the style attribute is present. A sheet placed after the element still applies, so
  // styles cannot be settled while the elements are first being read. A used element takes the
  // fill of the use that refers to it.
  const Case cases[] = {
      {"presentation attribute", "<rect width='5' height='5' fill='red'/>", {1, 0, 0}},
      {"sheet over attribute", sheet + "<rect class='c' width='5' height='5' fill='red'/>", {0, 1, 0}},
      {"style attribute over sheet",
       sheet + "<rect class='c' style='fill:#ff0' width='5' height='5'/>",
       {1, 1, 0}},
      {"id selector", sheet + "<rect id='d' width='5' height='5'/>", {0, 0, 1}},
      {"sheet after the element", "<rect class='c' width='5' height='5'/>" + sheet, {0, 1, 0}},
      {"inherited", "<g fill='red'><rect width='5' height='5'/></g>", {1, 0, 0}},
      {"currentColor", "<g color='#00f'><rect fill='currentColor' width='5' height='5'/></g>", {0, 0, 1}},
      {"fallback after a missing reference", "<rect fill='url(#none) red' width='5' height='5'/>", {1, 0, 0}},
      {"use paints its symbol",
       "<defs><symbol id='s'><path d='M0 0 L5 0 L5 5 Z'/></symbol></defs>"
       "<use xlink:href='#s' fill='red'/>",
       {1, 0, 0}},
      {"plain href",
       "<defs><path id='p' d='M0 0 L5 0 L5 5 Z'/></defs><use href='#p' fill='lime'/>",
       {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto colours = Operands(Import(Drawing(c.body)).content, "rg");
    // More than one rg would mean that something besides the shape was painted or that a losing
    // colour was written too.
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0], c.fill);
  }
}

// The path has no fill, so an S in the content stands for the stroke alone and its absence means
// that nothing was drawn.
TEST(SvgImport, StrokesFollowTheirProperties) {
  struct Case {
    const char* name;
    const char* attributes;
    bool stroked;
    std::string dash;  // the d operator's operands as written, empty for none
  };
  // A dash list with an odd number of entries is repeated to make it even, so 5 3 2 becomes 5 3 2
  // 5 3 2. A list of zeros or with a negative entry is dropped as a whole, and the line is then
  // solid, not invisible.
  const Case cases[] = {
      {"plain", "stroke='red'", true, ""},
      {"width 0 draws nothing", "stroke='red' stroke-width='0'", false, ""},
      {"dashes", "stroke='red' stroke-dasharray='5, 3 2'", true, "[5 3 2 5 3 2] 0 d"},
      {"even dashes with offset", "stroke='red' stroke-dasharray='4 2' stroke-dashoffset='1'", true,
       "[4 2] 1 d"},
      {"all zeros strokes solid", "stroke='red' stroke-dasharray='0 0'", true, ""},
      {"a negative entry strokes solid", "stroke='red' stroke-dasharray='5 -1'", true, ""},
      {"none", "stroke='none'", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported =
        Import(Drawing(std::string("<path fill='none' d='M0 0 L50 50' ") + c.attributes + "/>"));
    EXPECT_EQ(Operands(imported.content, "S").size(), c.stroked ? 1u : 0u);
    if (!c.dash.empty()) {
      // Searched as text because Operands does not read arrays and would keep only the offset.
      EXPECT_NE(imported.content.find(c.dash), std::string::npos) << imported.content;
    } else {
      // A solid line is expected to have no d operator at all, not one with an empty array.
      EXPECT_EQ(Operands(imported.content, "d").size(), 0u);
    }
  }
  const Imported caps = Import(Drawing(
      "<path d='M0 0 L9 9' stroke='red' stroke-width='3' stroke-linecap='round' stroke-linejoin='bevel' "
      "stroke-miterlimit='7'/>"));
  EXPECT_EQ(Operands(caps.content, "w")[0], (std::vector<double>{3}));
  // PDF numbers caps and joins: a round cap is 1, and on the next line a bevel join is 2.
  EXPECT_EQ(Operands(caps.content, "J")[0], (std::vector<double>{1}));
  EXPECT_EQ(Operands(caps.content, "j")[0], (std::vector<double>{2}));
  EXPECT_EQ(Operands(caps.content, "M")[0], (std::vector<double>{7}));
}

// Covers which elements are visited and painted, by comparing the importer's own count of drawn
// elements.
TEST(SvgImport, TheWalkDrawsWhatItShould) {
  struct Case {
    const char* name;
    std::string body;
    size_t painted;
  };
  // A switch takes its first child whose conditions hold: the rectangle for language xx fails, the
  // circle is drawn, and the rectangle after it is passed over. A child cannot undo display='none'
  // on its group. Two rows are imported again below by their indexes, 2 and 6, so inserting a row
  // above them shifts those checks.
  const Case cases[] = {
      {"defs are not drawn", "<defs><rect width='5' height='5'/></defs>", 0},
      {"symbol is drawn through use only", "<symbol id='s'><rect width='5' height='5'/></symbol>", 0},
      {"switch skips a conditional child",
       "<switch><rect systemLanguage='xx' width='5' height='5' fill='red'/><circle r='3' fill='lime'/>"
       "<rect width='5' height='5'/></switch>",
       1},
      {"hidden group hides a shown child",
       "<g display='none'><rect display='inline' width='5' height='5'/></g>", 0},
      {"invisible shape", "<rect visibility='hidden' width='5' height='5'/>", 0},
      {"use of width 0",
       "<symbol id='s'><rect width='5' height='5'/></symbol><use xlink:href='#s' width='0'/>", 0},
      {"first id wins",
       "<defs><rect id='a' width='1' height='1'/><circle id='a' r='2'/></defs><use xlink:href='#a'/>", 1},
      {"singular transform", "<rect transform='scale(0)' width='5' height='5'/>", 0},
      {"nested svg",
       "<svg x='10' y='10' width='20' height='20' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>",
       1},
      {"unknown element", "<blob><rect width='5' height='5'/></blob>", 0},
      {"hidden nested svg", "<svg display='none'><rect width='5' height='5'/></svg>", 0},
      {"symbol through use with its viewBox",
       "<symbol id='s' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin slice'><rect width='10' "
       "height='10'/>"
       "</symbol><use xlink:href='#s' width='40' height='20'/>",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported = Import(Drawing(c.body));
    EXPECT_EQ(imported.counts.drawn, c.painted);
  }
  // The first element with the id is the rectangle, not the circle after it: no curves.
  const Imported first = Import(Drawing(cases[6].body));
  EXPECT_EQ(Operands(first.content, "c").size(), 0u);
  // One is the root's clip and the other is the rectangle that the use refers to.
  EXPECT_EQ(Operands(first.content, "re").size(), 2u);
  // The switch draws the circle, not the rectangle after it.
  EXPECT_EQ(Operands(Import(Drawing(cases[2].body)).content, "rg")[0], (std::vector<double>{0, 1, 0}));
}

// The two rectangles overlap between x = 25 and x = 50. Halving each one's opacity would let the
// first show through the second there, so the group has to be composed first and then painted once
// at half opacity.
TEST(SvgImport, AHalfOpaqueGroupIsOneTransparencyGroup) {
  const Imported imported =
      Import(Drawing("<g opacity='0.5'><rect width='50' height='50' fill='red' fill-opacity='0.5'/>"
                     "<rect x='25' width='50' height='50' fill='red'/></g>"),
             0, 0, 72, true);
  // The graphics states and the group are separate objects that the content merely names, so they
  // have to be looked for in the saved document.
  ASSERT_FALSE(imported.saved.empty());
  EXPECT_EQ(Count(imported.saved, "/S /Transparency"), 1u);
  // The group is painted once at half opacity; inside it only the first rectangle has its own.
  EXPECT_EQ(Count(imported.saved, "/ca .5"), 2u);
  // A value of .25 would mean that the group's 0.5 had been multiplied into the first rectangle's
  // 0.5.
  EXPECT_EQ(Count(imported.saved, "/ca .25"), 0u);
  // The form's own content holds one call that paints the group; the rectangles are inside it.
  EXPECT_EQ(Count(imported.content, " Do"), 1u);
}

// Producers leave coordinates a hair off whole units (a layer translated by -1004.362183 over
// points at 1006.362182, a scale written to five digits): filled outlines are written in the
// drawing's space on its grid, so they sit on the units readers then shade to; a stroke keeps its
// own space, where its width is measured.
TEST(SvgImport, FilledOutlinesAHairOffWholeUnitsAreWrittenOnThem) {
  // With the square below, x is 0.5 + 1.5 = 2 and y is 1006.362182 - 1004.362183 = 1.999999, which
  // has to be written as 2; the height of 4.000002 likewise becomes 4.
  const std::string layer = "<g transform='translate(0.5 -1004.362183)'>";
  const std::string square = "<rect x='1.5' y='1006.362182' width='4' height='4.000002'/>";
  struct Case {
    const char* name;
    std::string body;
    const char* written;  // in the content, or in the saved document's group
  };
  // In the scaled path the first point is .18856 * 40.562 + 3.851 = 11.4994 and .18856 * 120.25 -
  // 11.674 = 11.0003, written as 11.5 and 11; the sides run backwards from there, hence -7 and -1.
  // The stroke row keeps its points unscaled behind a cm, since a scale of 2 by 1 also changes the
  // line's width by direction.
  const Case cases[] = {
      {"translated layer", layer + square + "</g>", "2 2 4 4 re"},
      {"in a half-opaque group", "<g opacity='0.5'>" + layer + square + "</g></g>", "2 2 4 4 re"},
      {"scaled path",
       "<path transform='matrix(.18856 0 0 .18856 3.851 -11.674)' d='M40.562 120.25 "
       "L3.442 120.25 L3.442 114.947 L40.562 114.947 z'/>",
       "11.5 11 -7 -1 re"},
      {"stroke", "<path d='M1 1 L5 1' stroke='black' fill='none' transform='scale(2 1)'/>",
       "2 0 0 1 0 0 cm\n1 1 m\n5 1 l\nS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported = Import(Drawing(c.body), 0, 0, 72, true);
    // The saved text is searched because the half-opaque row draws its square inside a group,
    // which the form's own content does not show.
    EXPECT_NE(imported.saved.find(c.written), std::string::npos) << imported.saved;
  }
  // Only the root's flip is written as a matrix for the fills.
  EXPECT_EQ(Operands(Import(Drawing(cases[0].body)).content, "cm").size(), 1u);
}

// Each input is small or simple to write but could cost unbounded time, memory or stack. The
// import has to finish within the CPU limit, and where a row names a reason, the skipped part has
// to be counted under it.
TEST(SvgImport, HostileDrawingsEndQuicklyWithTheOffendingPartSkipped) {
  std::string tenLevels = "<defs><rect id='l0' width='1' height='1'/>";
  // Each level uses the one below it ten times, so ten levels stand for 10^10 rectangles. There is
  // no cycle to detect, so a budget on the number of elements has to end it.
  for (int level = 1; level <= 10; ++level) {
    tenLevels += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) tenLevels += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
    tenLevels += "</g>";
  }
  tenLevels += "</defs><use xlink:href='#l10'/>";
  std::string chain = "<defs>";
  // Each group uses the next, 600 deep and without a cycle or any branching, so neither the cycle
  // check nor the element budget is what stops it; the limit on depth is.
  for (int i = 0; i < 600; ++i)
    chain += "<g id='c" + std::to_string(i) + "'><use xlink:href='#c" + std::to_string(i + 1) + "'/></g>";
  chain += "<rect id='c600' width='1' height='1'/></defs><use xlink:href='#c0'/>";
  std::string deep;
  // Nesting in the XML itself, with no references, puts the strain on code that descends the tree.
  for (int i = 0; i < 100000; ++i) deep += "<g>";
  deep += "<rect width='5' height='5'/>";
  for (int i = 0; i < 100000; ++i) deep += "</g>";
  // The first entity is 10 characters long and each of the eight after it repeats the one before
  // ten times, so the text would expand to 10^9 characters.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b "
      "'&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
      "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>"
      "<!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>]>" +
      Drawing("<text>&i;</text>");
  const std::string external = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM '/etc/passwd'>]>" +
                               Drawing("<rect id='&x;' width='5' height='5'/>");
  // Far beyond the range of a double, so reading it as a number overflows.
  const std::string digits(1000000, '7');
  struct Case {
    const char* name;
    std::string svg;
    const char* skipped;  // the reason counted, or null
  };
  const Case cases[] = {
      {"use of its own group", Drawing("<g id='a'><use xlink:href='#a'/></g>"), "reference cycle"},
      {"use chain A to B to A",
       Drawing("<defs><g id='a'><use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g></defs>"
               "<use xlink:href='#a'/>"),
       "reference cycle"},
      {"ten levels of ten uses", Drawing(tenLevels), "element budget"},
      {"a 10^5-deep tree", Drawing(deep), nullptr},
      {"a use chain deeper than the limit", Drawing(chain), "depth"},
      {"billion laughs", laughs, nullptr},
      {"external entity", external, nullptr},
      {"font-size 1e308",
       Drawing("<g font-size='1e308'><rect width='2em' height='3em' stroke='red' "
               "stroke-width='1em'/><circle r='1e308'/><text text-decoration='underline'>big</text></g>"),
       nullptr},
      {"numbers of a million digits",
       Drawing("<rect width='" + digits + "' height='1." + digits + "'/><path d='M" + digits + " 0 L0 0'/>"),
       nullptr},
      {"a pattern that paints itself",
       Drawing("<pattern id='p' width='10' height='10'><rect width='5' height='5' fill='url(#p)'/></pattern>"
               "<rect width='50' height='50' fill='url(#p)'/>"),
       "reference cycle"},
      {"clip paths of each other",
       Drawing("<clipPath id='a' clip-path='url(#b)'><rect width='5' height='5'/></clipPath>"
               "<clipPath id='b' clip-path='url(#a)'><rect width='5' height='5'/></clipPath>"
               "<rect width='9' height='9' clip-path='url(#a)'/>"),
       "reference cycle"},
      {"a clip path outlining an element that it clips",
       Drawing("<clipPath id='c'><use xlink:href='#r'/></clipPath>"
               "<rect id='r' width='9' height='9' clip-path='url(#c)'/>"),
       "reference cycle"},
      {"a mask of itself",
       Drawing("<mask id='m'><rect width='5' height='5' mask='url(#m)'/></mask>"
               "<rect width='9' height='9' mask='url(#m)'/>"),
       "reference cycle"},
      {"a mask whose content uses the masked element",
       Drawing("<mask id='m'><use xlink:href='#r'/></mask><rect id='r' width='9' height='9' mask='url(#m)'/>"),
       "reference cycle"},
      {"tref of itself", Drawing("<text id='t'><tref xlink:href='#t'/></text>"), "reference cycle"},
      {"a marker of itself",
       Drawing("<marker id='k'><path d='M0 0 L5 5' marker-end='url(#k)'/></marker>"
               "<path d='M0 0 L50 50' stroke='red' marker-end='url(#k)'/>"),
       "reference cycle"},
      {"an image of 65535 x 65535 in 100 bytes",
       Drawing(
           "<image width='10' height='10' xlink:href='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA//8AAP//"
           "CAYAAAA='/>"),
       "image"},
      {"an image of the importing file", Drawing("<image width='10' height='10' xlink:href='drawing.svg'/>"),
       "image"},
      {"hrefs outside",
       Drawing("<use xlink:href='/etc/passwd'/><use xlink:href='file:///etc/passwd'/>"
               "<use xlink:href='http://example.com/a.svg#x'/><use xlink:href='../a.svg#x'/>"),
       "unresolved reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t error = 0;
    Imported imported;
    // CPU time is measured so that a busy machine does not fail the test. The inner ErrorOf keeps
    // a refusal from leaving the timed call and stores its code for the check below.
    const double seconds = Testing::CpuSeconds([&] { error = ErrorOf([&] { imported = Import(c.svg); }); });
    EXPECT_LT(seconds, Testing::CpuLimit(2, 2)) << c.name;
    if (error != 0) {
      // Only the XML reader's limits may refuse a document.
      EXPECT_EQ(error, ErrorInvalidFormat);
      // A refused document left imported empty, so there is no content to look at.
      continue;
    }
    if (c.skipped) EXPECT_GT(LastSVGImportCounts().skipped.count(c.skipped), 0u);
    // An overflow that reached the output would be printed as nan or inf, and PDF has no such
    // numbers.
    EXPECT_EQ(imported.content.find("nan"), std::string::npos);
    EXPECT_EQ(imported.content.find("inf"), std::string::npos);
    // The text would appear if the contents of the system file named by the external entity or the
    // hrefs had been copied into the drawing.
    EXPECT_EQ(imported.content.find("root:"), std::string::npos);
  }
}

// A reference is served when it is relative, stays under the folder and names a file that exists;
// anything else has to give an empty result and not an error.
TEST(SvgImport, TheFolderLoaderServesOnlyRelativeFilesUnderItsFolder) {
  Testing::CTempFolder folder("svgloader");
  folder.Write("icon.png", "png bytes");
  std::filesystem::create_directories(folder.File("sub"));
  folder.Write("sub/inner.svg", "<svg/>");
  Sample::CFolderLoader loader(folder.Path());
  struct Case {
    const char16_t* reference;
    bool served;
  };
  // The fragment after # is not part of the file name, so inner.svg is found. The path
  // sub/../../icon.png begins inside the folder but climbs above it, so looking at its start alone
  // would not be enough.
  const Case cases[] = {
      {u"icon.png", true},
      {u"sub/inner.svg#frag", true},
      {u"/etc/passwd", false},
      {u"file:///etc/passwd", false},
      {u"http://example.com/icon.png", false},
      {u"../icon.png", false},
      {u"sub/../../icon.png", false},
      {u"missing.png", false},
      {u"", false},
      {u"data:image/png;base64,AAAA", false},
  };
  for (const Case& c : cases) {
    // Copies each 16-bit unit into a char, which keeps the text intact because the references are
    // plain ASCII.
    SCOPED_TRACE(std::string(c.reference, c.reference + std::char_traits<char16_t>::length(c.reference)));
    EXPECT_EQ(static_cast<bool>(loader.Load(c.reference, u"image/*")), c.served);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
