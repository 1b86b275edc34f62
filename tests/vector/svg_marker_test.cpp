// Markers of the SVG import, read back from the form's content: where each marker instance is
// placed and how it is turned and scaled.
#include <gtest/gtest.h>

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
#include "tests/pdf/content/content_support.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::StreamBytes;
using Test::Count;
using Test::EmptyDocument;

// Imports a body in a root of 100 by 100 at 72 units per inch and returns the form's decoded
// content. The text is copied out before the document goes away. An import without an object gives
// an empty string, in which Matrices finds nothing.
std::string Content(const std::string& body) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' "
      "height='100'>" +
      body + "</svg>";
  std::unique_ptr<CDom> dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(svg);
  auto* doc = dynamic_cast<IDocObject*>(dom->GetDocProps()->ImportSVG(stream.Get(), 72, 0, 0, 0, nullptr));
  if (!doc) return "";
  ISmartPtr<IStream> data;
  static_cast<IStreamObject*>(doc->GetDictionary())->GetDecodedData(data, true);
  return data ? StreamBytes(data.Get()) : "";
}

// The operand lists of every `cm` after the root's flip, in order.
std::vector<std::vector<double>> Matrices(const std::string& content) {
  std::vector<std::vector<double>> found;
  std::istringstream in(content);
  std::vector<double> numbers;
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // Only a token that strtod reads to its end is an operand; any other is treated as an operator
    // and empties the list.
    if (end && *end == 0) {
      numbers.push_back(value);
      continue;
    }
    if (token == "cm") found.push_back(numbers);
    numbers.clear();
  }
  // With the root's flip gone, the matrices that remain are in SVG's own space with y pointing
  // down, so the tests can state vertices as they appear in the drawing.
  if (!found.empty()) found.erase(found.begin());
  return found;
}

// Where a marker with its reference point at the origin lands: the vertex, the angle and the scale.
struct Placement {
  // Angles run from the x axis towards the y axis, so 90 points down the drawing and -90 up.
  double x, y, degrees, scale;
};

std::vector<double> MatrixOf(const Placement& p) {
  // The six values are in the order of the cm operator. A placement at (15, 15) turned by 90 at
  // scale 1 becomes 0 1 -1 0 15 15.
  const double r = p.degrees * std::numbers::pi / 180;
  return {
      p.scale * std::cos(r), p.scale * std::sin(r), -p.scale * std::sin(r), p.scale * std::cos(r), p.x, p.y};
}

// A marker drawing a short stroke from its reference point, in user units and unclipped. (A
// marker at the origin turned by 0 needs no matrix: the cases keep clear of that.)
constexpr const char* kMarker =
    "<marker id='m' orient='auto' markerUnits='userSpaceOnUse' overflow='visible'><path d='M0 0 L1 0' "
    "stroke='red'/></marker>";

// The marker draws from its origin without a viewBox or clip, so each instance adds one matrix,
// which holds its vertex and its angle.
TEST(SvgMarkers, MarkersSitOnSegmentEndsTurnedOnTheBisector) {
  // A step of 10 units in the direction of 170 degrees, about (-9.848, 1.736). The second step
  // negates y and so runs at -170.
  const double c170 = 10 * std::cos(170 * std::numbers::pi / 180),
               s170 = 10 * std::sin(170 * std::numbers::pi / 180);
  const std::string turn = "M50 50 l" + std::to_string(c170) + " " + std::to_string(s170) + " l" +
                           std::to_string(c170) + " " + std::to_string(-s170);
  struct Case {
    const char* name;
    std::string shape;
    std::vector<Placement> placed;
  };
  // A vertex between two segments takes the bisector of their directions: 0 and 90 give 45. At the
  // polygon's first point the closing side arrives at -90 and the first side leaves at 0, giving
  // -45. The plain mean of 170 and -170 would be 0, pointing backwards, so the angles must be
  // averaged as directions. Where a subpath runs out and straight back, 0 and 180 give 90.
  const Case cases[] = {
      {"mid of a three-point polyline on the mean of its turns",
       "<polyline points='0,0 10,0 10,10' fill='none' marker-mid='url(#m)'/>",
       {{10, 0, 45, 1}}},
      {"start, mid and end of a line path",
       "<path d='M5 5 L15 5 L15 15' marker='url(#m)'/>",
       {{5, 5, 0, 1}, {15, 5, 45, 1}, {15, 15, 90, 1}}},
      {"end of a closed polygon at its first point",
       "<polygon points='0,0 10,0 10,10 0,10' marker-end='url(#m)'/>",
       {{0, 0, -45, 1}}},
      {"a cubic's control points carry no marker",
       "<path d='M5 5 C15 5 25 15 35 15' marker='url(#m)'/>",
       {{5, 5, 0, 1}, {35, 15, 0, 1}}},
      {"an arc is one segment, leaving and arriving along its tangents",
       "<path d='M0 50 A10 10 0 0 1 20 50' marker='url(#m)'/>",
       {{0, 50, -90, 1}, {20, 50, 90, 1}}},
      {"turns at 170 and -170 degrees bisect to 180",
       "<path d='" + turn + "' marker-mid='url(#m)'/>",
       {{50 + c170, 50 + s170, 180, 1}}},
      {"a zero-length segment takes its neighbours' directions",
       "<path d='M0 0 L10 0 L10 0 L10 10' marker-mid='url(#m)'/>",
       {{10, 0, 45, 1}, {10, 0, 45, 1}}},
      {"every subpath start and close is a vertex",
       "<path d='M0 0 L10 0 Z M20 0 L30 0' marker-mid='url(#m)'/>",
       {{10, 0, 90, 1}, {0, 0, 90, 1}, {20, 0, 0, 1}}},
      {"a line's two ends",
       "<line x1='0' y1='0' x2='0' y2='10' marker-start='url(#m)' marker-end='url(#m)'/>",
       {{0, 0, 90, 1}, {0, 10, 90, 1}}},
      {"rectangles take no markers", "<rect width='10' height='10' marker='url(#m)'/>", {}},
      {"a reference to no marker draws none",
       "<path id='p' d='M0 0 L10 0' marker-start='url(#p)' marker-end='url(#missing)'/>",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = Matrices(Content(kMarker + c.shape));
    // Stops the row before the loop indexes both lists, and also checks the rows in which no
    // marker may appear.
    ASSERT_EQ(found.size(), c.placed.size());
    for (size_t i = 0; i < found.size(); ++i) {
      const std::vector<double> expected = MatrixOf(c.placed[i]);
      // The tolerance absorbs the decimals lost when the steps were written into the path and the
      // matrices into the content.
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(found[i][k], expected[k], 1e-3) << "marker " << i << " value " << k;
    }
  }
}

// Here the marker varies and the path stays fixed, starting at (10, 0) and running right, so a
// marker that is neither scaled nor shifted has the matrix 1 0 0 1 10 0.
TEST(SvgMarkers, TheMarkerViewportScalesOrientsAndClipsItsContent) {
  struct Case {
    const char* name;
    std::string marker;
    std::string shapeStyle;
    std::vector<std::vector<double>> matrices;
    size_t clips;  // rectangles besides the root's clip
  };
  // Closes the marker as well, so each row supplies just its start tag.
  const std::string body = "<path d='M0 0 L1 0' stroke='red'/></marker>";
  // Without markerUnits the marker scales with the stroke, hence the 2 under a width of 2. A
  // reference point of (5, 2) is subtracted from the vertex: 10 - 5 and 0 - 2 give 5 and -2. The
  // viewBox of 20 units fits a viewport of 10, a scale of 0.5; its reference point is the middle
  // of the viewport, and the placement shifts it back onto the vertex.
  const Case cases[] = {
      {"stroke width units double under a width of 2",
       "<marker id='m' overflow='visible'>" + body,
       "stroke-width='2'",
       {{2, 0, 0, 2, 10, 0}},
       0},
      {"user units do not scale",
       "<marker id='m' markerUnits='userSpaceOnUse' overflow='visible'>" + body,
       "stroke-width='2'",
       {{1, 0, 0, 1, 10, 0}},
       0},
      {"the reference point lands on the vertex",
       "<marker id='m' markerUnits='userSpaceOnUse' refX='5' refY='2' overflow='visible'>" + body,
       "",
       {{1, 0, 0, 1, 5, -2}},
       0},
      {"a fixed angle",
       "<marker id='m' orient='30' markerUnits='userSpaceOnUse' overflow='visible'>" + body,
       "",
       {{0.86603, 0.5, -0.5, 0.86603, 10, 0}},
       0},
      {"a viewBox with an origin maps into the viewport; its reference point still lands on the vertex",
       "<marker id='m' markerUnits='userSpaceOnUse' markerWidth='10' markerHeight='10' viewBox='-10 -10 20 "
       "20' "
       "refX='0' refY='0' overflow='visible'>" +
           body,
       "",
       {{0.5, 0, 0, 0.5, 10, 0}},  // the placement, then the viewBox's, written as one
       0},
      {"hidden overflow clips to the marker viewport",
       "<marker id='m' markerUnits='userSpaceOnUse'>" + body,
       "",
       {{1, 0, 0, 1, 10, 0}},
       1},
      {"no width draws nothing", "<marker id='m' markerWidth='0'>" + body, "", {}, 0},
      {"an empty viewBox draws nothing", "<marker id='m' viewBox='0 0 0 5'>" + body, "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = Content(
        c.marker + "<path d='M10 0 L20 0' stroke='black' marker-start='url(#m)' " + c.shapeStyle + "/>");
    const auto found = Matrices(content);
    ASSERT_EQ(found.size(), c.matrices.size());
    for (size_t i = 0; i < found.size(); ++i)
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(found[i][k], c.matrices[i][k], 1e-3) << "matrix " << i;
    // The root's clip is the one rectangle that is always there; the marker's content is a line,
    // so a second can only be the marker's own clip.
    EXPECT_EQ(Count(content, " re"), 1 + c.clips);
  }
}

TEST(SvgMarkers, MarkerContentInheritsFromTheMarkerAndItsOpacityGroupsIt) {
  // The marker's content takes the marker's fill, not the shape's, and a half-opaque marker is
  // painted once as a group.
  const std::string content = Content(
      "<g fill='lime'><marker id='m' opacity='0.5' overflow='visible'><rect width='2' "
      "height='2'/></marker></g>"
      "<path d='M10 0 L20 0' fill='red' marker-end='url(#m)'/>");
  EXPECT_EQ(Count(content, " Do"), 1u);
  EXPECT_EQ(Count(content, "1 0 0 rg"), 1u);  // the shape's own fill only
  // Without opacity the marker is written directly into the content, so the lime it inherits can
  // be seen there; in the drawing above it was hidden inside the group.
  const std::string inherited = Content(
      "<g fill='lime'><marker id='m' overflow='visible'><rect width='2' height='2'/></marker></g>"
      "<path d='M10 0 L20 0' fill='red' marker-end='url(#m)'/>");
  EXPECT_EQ(Count(inherited, "0 1 0 rg"), 1u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
