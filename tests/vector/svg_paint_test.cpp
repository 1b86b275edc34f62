/*
 * Imports small SVG documents whose shapes are painted by gradients and patterns, and checks the
 * PDF objects that come out. Each test passes markup to one helper, which wraps it in a root of
 * 100 by 100, imports it into an empty document and returns the form's content stream and, on
 * request, the saved document. Operators such as a fill colour are looked up in the first text;
 * shadings, functions and graphics states are looked up in the second. The last test leaves saving
 * out and limits CPU time on circular references and a very long list of stops.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/svg/svg_importer.h"
#include "tests/common/cpu_time.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::StreamBytes;
using Test::Count;
using Test::EmptyDocument;

// Both texts stay empty when the import yields no document object, so a test that looks for the
// absence of something has to make sure first that there is text at all.
struct Painted {
  std::string content;  // the form's own content
  std::string saved;    // the saved document as qpdf expands it, blanks collapsed
};

// With save set to false the saved text stays empty and the cost of writing the document is left
// out, which the timed test relies on.
Painted Paint(const std::string& body, bool save = true) {
  // The root's height is the 100 that turns up in the expected matrices: SVG's y runs downward and
  // PDF's upward, so y becomes 100 - y.
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' "
      "height='100'>" +
      body + "</svg>";
  std::unique_ptr<CDom> dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(svg);
  IRefObject* object = dom->GetDocProps()->ImportSVG(stream.Get(), 72, 0, 0, 0, nullptr);
  // The cast also gives null for a null object, so one check below covers both an import without
  // result and a result of another kind.
  auto* doc = dynamic_cast<IDocObject*>(object);
  Painted result;
  if (!doc) return result;
  auto* form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  form->GetDecodedData(data, true);
  result.content = data ? StreamBytes(data.Get()) : "";
  const std::string saved = save ? Test::SavedText(*dom, form) : std::string();
  // Each run of white space becomes a single blank, so the expected pieces can be written on one
  // line however the writer breaks arrays and dictionaries. The flag remembers whether the
  // character before was a blank.
  bool blank = false;
  for (char c : saved) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (space && blank) continue;
    result.saved += space ? ' ' : c;
    blank = space;
  }
  return result;
}

// Each case names pieces the saved document must hold and pieces it must not. With bounding-box
// units the unit square is mapped to the shape: for a rectangle of 50 by 20 at the origin the
// matrix is [ 50 0 0 -20 0 100 ]. In user space the coordinates stay as written and only the
// gradient's transform and the flip enter the matrix.
TEST(SvgPaint, GradientsAreShadingsWithTheStopsBounds) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> expected;  // pieces of the saved document
    std::vector<std::string> absent;
  };
  // The stops leave both ends open, so the shading gets three pieces: plain red up to .2, red to
  // blue up to .8, plain blue to 1. That gives two bounds and three encode pairs, and a first
  // function whose C0 equals its C1.
  const std::string warm = "<stop offset='0.2' stop-color='red'/><stop offset='80%' stop-color='blue'/>";
  // Reflect scales the circle by two about the focus: with the focus at 40, the centre moves from
  // 50 to 60 and the radius from 10 to 20, and the second half is encoded backward. A focus at 0
  // is moved to 40, the nearest point of the circle. In the mask case the rectangle's y from 0 to
  // 20 becomes 80 to 100, and the steps 100 and 40 are twice the cell, so no second cell reaches
  // the shape. Offsets -1, 150% and .5 become 0, 1 and 1.
  const Case cases[] = {
      {"linear with end stops added",
       "<linearGradient id='g'>" + warm + "</linearGradient><rect width='50' height='20' fill='url(#g)'/>",
       {"/ShadingType 2", "/Bounds [ .2 .8 ]", "/Encode [ 0 1 0 1 0 1 ]", "/Coords [ 0 0 1 0 ]",
        "/Matrix [ 50 0 0 -20 0 100 ]", "/C0 [ 1 0 0 ] /C1 [ 1 0 0 ]", "/Extend [ true true ]"},
       {"/SMask"}},
      {"user space and a transform",
       "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='10' x2='90' gradientTransform='translate(5 "
       "0)'>" +
           warm + "</linearGradient><rect width='50' height='20' fill='url(#g)'/>",
       {"/Coords [ 10 0 90 0 ]", "/Matrix [ 1 0 0 -1 5 100 ]"},
       {}},
      {"radial reflect doubles the circle and mirrors the stops",
       "<radialGradient id='g' gradientUnits='userSpaceOnUse' r='10' cx='50' cy='50' fx='40' fy='50' "
       "spreadMethod='reflect'>" +
           warm + "</radialGradient><rect width='100' height='100' fill='url(#g)'/>",
       {"/ShadingType 3", "/Coords [ 40 50 0 60 50 20 ]", "/Bounds [ .5 ]", "/Encode [ 0 1 1 0 ]"},
       {}},
      {"radial repeat",
       "<radialGradient id='g' gradientUnits='userSpaceOnUse' r='10' cx='50' cy='50' fx='40' fy='50' "
       "spreadMethod='repeat'>" +
           warm + "</radialGradient><rect width='100' height='100' fill='url(#g)'/>",
       {"/Encode [ 0 1 0 1 ]"},
       {}},
      {"the focal point defaults to the centre",
       "<radialGradient id='g' cx='30%'>" + warm +
           "</radialGradient><rect width='10' height='10' fill='url(#g)'/>",
       {"/Coords [ .3 .5 0 .3 .5 .5 ]"},
       {}},
      {"a focal point outside is pulled onto the circle",
       "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='50' cy='50' r='10' fx='0' fy='50'>" + warm +
           "</radialGradient><rect width='100' height='100' fill='url(#g)'/>",
       {"/Coords [ 40 50 0 50 50 10 ]"},
       {}},
      {"stops of differing opacity paint through a luminosity mask",
       "<linearGradient id='g'><stop stop-color='red'/><stop offset='1' stop-color='red' stop-opacity='0'/>"
       "</linearGradient><rect width='50' height='20' fill='url(#g)'/>",
       {"/S /Luminosity", "/SMask", "/PatternType 1", "/ColorSpace /DeviceGray", "/C0 [ 1 ] /C1 [ 0 ]",
        "/BBox [ 0 80 50 100 ]", "/XStep 100", "/YStep 40"},
       {}},
      {"stops sharing an opacity set it on the fill",
       "<linearGradient id='g'><stop stop-color='red' stop-opacity='.5'/><stop offset='1' stop-color='blue' "
       "stop-opacity='.5'/></linearGradient><rect width='50' height='20' fill='url(#g)'/>",
       {"/ca .5", "/PatternType 2"},
       {"/SMask"}},
      {"stops come through href, the own coordinates win",
       "<linearGradient id='a' x1='0.1' x2='0.3'>" + warm +
           "</linearGradient><linearGradient id='g' xlink:href='#a' x2='0.9'/>"
           "<rect width='10' height='10' fill='url(#g)'/>",
       {"/Coords [ .1 0 .9 0 ]", "/Bounds [ .2 .8 ]"},
       {}},
      {"offsets clamp and never decrease",
       "<linearGradient id='g'><stop offset='-1'/><stop offset='150%'/><stop offset='.5'/></linearGradient>"
       "<rect width='10' height='10' fill='url(#g)'/>",
       {"/Bounds [ 1 ]"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Painted painted = Paint(c.body);
    // An empty text would satisfy all the checks for absent pieces, so the case stops here.
    ASSERT_FALSE(painted.saved.empty());
    for (const std::string& piece : c.expected)
      EXPECT_NE(painted.saved.find(piece), std::string::npos) << piece;
    for (const std::string& piece : c.absent)
      EXPECT_EQ(painted.saved.find(piece), std::string::npos) << piece;
  }
  // A half-opaque fill of such a gradient: the cell carries the alpha next to its mask, and the
  // shape itself is filled at full alpha.
  const Painted faint = Paint(
      "<linearGradient id='g'><stop stop-color='red'/><stop offset='1' stop-color='red' stop-opacity='0'/>"
      "</linearGradient><rect width='50' height='20' fill='url(#g)' opacity='.5'/>");
  EXPECT_NE(faint.saved.find("/ca .5"), std::string::npos) << faint.saved;
  // A graphics state set by the form as well would apply the opacity twice, .5 times .5.
  EXPECT_EQ(faint.content.find(" gs"), std::string::npos) << faint.content;
}

// Two outcomes have to be kept apart: a reference that finds no paint server uses the colour
// written after it, while one that finds a server with nothing to paint leaves the shape unfilled.
TEST(SvgPaint, PaintsWithoutAServerFallBackOrPaintNothing) {
  struct Case {
    const char* name;
    std::string body;
    const char* colour;  // the fill colour operator expected, or null for no fill
  };
  // With a single stop the offset does not matter, so .3 still gives plain green. The pattern
  // without a width attribute counts as having width zero. In the last case url(#g) finds the
  // rectangle itself, since it comes first in the document; that is no paint server and no colour
  // follows, so nothing is filled.
  const Case cases[] = {
      {"one stop is a plain colour",
       "<linearGradient id='g'><stop offset='.3' stop-color='#00ff00'/></linearGradient>"
       "<rect width='5' height='5' fill='url(#g)'/>",
       "0 1 0 rg"},
      {"a reference to no paint server takes the colour after it",
       "<g id='x'/><rect width='5' height='5' fill='url(#x) red'/>", "1 0 0 rg"},
      {"a missing reference takes the colour after it", "<rect width='5' height='5' fill='url(#none) red'/>",
       "1 0 0 rg"},
      {"a gradient without stops paints nothing",
       "<linearGradient id='g'/><rect width='5' height='5' fill='url(#g)'/>", nullptr},
      {"a pattern of no width paints nothing",
       "<pattern id='p' height='5'><rect width='5' height='5'/></pattern><rect width='5' height='5' "
       "fill='url(#p)'/>",
       nullptr},
      {"a pattern without content paints nothing",
       "<pattern id='p' width='1' height='1'/><rect width='5' height='5' fill='url(#p)'/>", nullptr},
      {"an id given twice names its first element",
       "<linearGradient id='g'><stop stop-color='#00ff00'/></linearGradient><linearGradient id='g'/>"
       "<rect width='5' height='5' fill='url(#g)'/>",
       "0 1 0 rg"},
      {"a shape that takes its gradient's id first paints nothing",
       "<rect id='g' width='5' height='5' fill='url(#g)'/>"
       "<linearGradient id='g'><stop stop-color='#00ff00'/></linearGradient>",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Painted painted = Paint(c.body);
    if (c.colour) {
      EXPECT_NE(painted.content.find(c.colour), std::string::npos) << painted.content;
    } else {
      EXPECT_EQ(Count(painted.content, " f"), 0u) << painted.content;
    }
  }
  // The single stop's opacity reaches the fill.
  const Painted faint = Paint(
      "<linearGradient id='g'><stop stop-color='red' stop-opacity='.25'/></linearGradient>"
      "<rect width='5' height='5' fill='url(#g)'/>");
  // The content stream only names a graphics state; the alpha itself is in the resources, hence
  // the search in the saved text.
  EXPECT_NE(faint.saved.find("/ca .25"), std::string::npos);
}

// The second pattern takes width, transform and circle from the one it references and replaces the
// height .25 by its own .5.
TEST(SvgPaint, PatternsAreTilingPatternsOfTheirCell) {
  const Painted painted = Paint(
      "<pattern id='base' width='0.5' height='0.25' patternTransform='rotate(90)'>"
      "<circle cx='5' cy='5' r='4' fill='red'/></pattern>"
      "<pattern id='p' xlink:href='#base' height='0.5'/>"
      "<rect x='10' y='20' width='40' height='40' fill='url(#p)'/>");
  // Half of the 40 by 40 box gives a cell of 20 by 20 starting at the box's corner (10, 20). The
  // rotation sends (x, y) to (-y, x), and the flip then gives (-y, 100 - x), which is the matrix
  // expected here.
  for (const char* piece : {"/PatternType 1", "/PaintType 1", "/XStep 20", "/YStep 20",
                            "/BBox [ 10 20 30 40 ]", "/Matrix [ 0 -1 -1 0 0 100 ]", "1 0 0 rg"})
    EXPECT_NE(painted.saved.find(piece), std::string::npos) << piece;
  // Content in box units and a viewBox place the cell.
  const Painted units = Paint(
      "<pattern id='p' width='.5' height='.5' patternContentUnits='objectBoundingBox'>"
      "<rect width='.25' height='.25'/></pattern><rect x='10' width='40' height='20' fill='url(#p)'/>");
  // The unit square of the content is stretched to the 40 by 20 box and moved to its x of 10.
  EXPECT_NE(units.saved.find("40 0 0 20 10 0 cm"), std::string::npos);
  const Painted boxed = Paint(
      "<pattern id='p' patternUnits='userSpaceOnUse' width='20' height='10' viewBox='0 0 4 2'>"
      "<rect width='4' height='2'/></pattern><rect width='40' height='20' fill='url(#p)'/>");
  // A viewBox of 4 by 2 in a cell of 20 by 10 is scaled by 5 both ways.
  EXPECT_NE(boxed.saved.find("5 0 0 5 0 0 cm"), std::string::npos);
}

TEST(SvgPaint, HostileServersEndQuickly) {
  std::string stops;
  // Six decimals are enough to keep steps of 0.00001 distinct, so no two neighbouring stops share
  // an offset.
  for (int i = 0; i < 100000; ++i) stops += "<stop offset='" + std::to_string(i / 100000.0) + "'/>";
  struct Case {
    const char* name;
    std::string body;
  };
  // The circles run through href in the first two cases and through the painted content in the
  // third, where each cell is filled with the other pattern.
  const Case cases[] = {
      {"gradients referencing each other",
       "<linearGradient id='a' xlink:href='#b'/><radialGradient id='b' href='#a'/>"
       "<rect width='5' height='5' fill='url(#a)' stroke='url(#b)'/>"},
      {"patterns referencing each other",
       "<pattern id='a' xlink:href='#b'/><pattern id='b' xlink:href='#a'/>"
       "<rect width='5' height='5' fill='url(#a)'/>"},
      {"patterns painting each other",
       "<pattern id='a' width='5' height='5'><rect width='5' height='5' fill='url(#b)'/></pattern>"
       "<pattern id='b' width='5' height='5'><rect width='5' height='5' fill='url(#a)'/></pattern>"
       "<rect width='50' height='50' fill='url(#a)'/>"},
      {"10^5 stops",
       "<linearGradient id='g'>" + stops + "</linearGradient><rect width='5' height='5' fill='url(#g)'/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the timed lambda so that the content can still be checked afterwards.
    Painted painted;
    const double seconds = Testing::CpuSeconds([&] { painted = Paint(c.body, false); });
    // A hundred thousand stops keep two seconds in an optimised build; the sanitizers slow their
    // function arrays more than the usual allowance, so that case alone gets it twice.
    const bool manyStops = std::string(c.name) == "10^5 stops";
    EXPECT_LT(seconds, Testing::CpuLimit(2, manyStops ? 2 : 1));
    // Only the presence of a rectangle is asked for: it proves that a form with content came out,
    // and leaves open how a circular reference is painted.
    EXPECT_NE(painted.content.find(" re"), std::string::npos);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
