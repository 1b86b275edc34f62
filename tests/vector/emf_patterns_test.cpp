// Hatch and pattern brushes of plain metafiles as cached tiling patterns, and gradient fills as
// shadings.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/vector/emf_builder.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace ::TQ::PDF::Test;
using ::TQ::Test::EmfBuilder;

// A hatch brush selected, then a rectangle.
EmfBuilder& HatchRectangle(EmfBuilder& b, int32_t index, int32_t hatch, int32_t colour) {
  // The second value is the brush style, 2 for hatched, so the last value picks the hatch lines.
  // Colours are stored as 0x00BBGGRR, which makes 0x0000FF red.
  b.Record(39, {index, 2, colour, hatch});  // EMR_CREATEBRUSHINDIRECT
  b.Record(37, {index});                    // EMR_SELECTOBJECT
  return b.Record(43, {10, 10, 200, 100});  // EMR_RECTANGLE
}

// Imports with flags 0 at 96 dpi and returns the text of the saved document. An import that yields
// no IDocObject gives an empty string, so the callers assert on that before they count anything.
std::string Saved(const std::string& emf) {
  auto dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(emf);
  auto* doc = dynamic_cast<IDocObject*>(dom->GetDocProps()->ImportEMF(stream.Get(), 96, 0));
  if (!doc) return "";
  return SavedText(*dom, doc->GetDictionary());
}

TEST(EmfPatterns, HatchBrushesShareAPatternPerKey) {
  struct Case {
    const char* name;
    int32_t bkMode;
    size_t patterns;
  } cases[] = {{"transparent: the background takes no part", 1, 1}, {"opaque: it does", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b;
    b.Record(18, {c.bkMode});    // EMR_SETBKMODE
    b.Record(25, {0x00FFFFFF});  // EMR_SETBKCOLOR
    HatchRectangle(b, 1, 2, 0x0000FF);
    // Between the two rectangles just the background colour changes, from white to green; hatch
    // and line colour stay equal. In transparent mode both therefore share one pattern, while in
    // opaque mode the background is part of the key and a second pattern appears.
    b.Record(25, {0x0000FF00});
    HatchRectangle(b, 2, 2, 0x0000FF);
    const std::string saved = Saved(b.Eof().Build());
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Count(saved, "/TilingType 2"), c.patterns);
  }
  // Style 0: nine horizontal lines in a 48-unit cell, with projecting caps.
  EmfBuilder b;
  // The line at y = 48 lies on the cell's edge. The count of nine runs over the whole saved text,
  // so it also requires that the rectangle itself is not written with an m operator.
  HatchRectangle(b, 1, 0, 0x0000FF);
  const std::string saved = Saved(b.Eof().Build());
  EXPECT_NE(saved.find("/XStep 48"), std::string::npos);
  EXPECT_NE(saved.find("2 J\n"), std::string::npos);
  EXPECT_NE(saved.find("0 48 m\n48 48 l\n"), std::string::npos);
  EXPECT_EQ(Count(saved, " m\n"), 9u);
}

// EMR_GRADIENTFILL over vertices (x, y, red, green, blue) and index groups.
std::string GradientFill(uint32_t mode, std::initializer_list<std::array<int32_t, 5>> vertices,
                         std::initializer_list<uint32_t> indices, uint32_t shapes) {
  // The body starts with the bounds, then the counts and the mode; vertices and indices follow in
  // that order.
  std::string body;
  for (int32_t v : {0, 0, 100, 100}) EmfBuilder::Put(body, v);
  EmfBuilder::Put(body, uint32_t(vertices.size()));
  EmfBuilder::Put(body, shapes);
  EmfBuilder::Put(body, mode);
  for (const auto& v : vertices) {
    EmfBuilder::Put(body, v[0]);
    EmfBuilder::Put(body, v[1]);
    // Colour channels are 16 bits wide, 65535 being full intensity. The zero written next is the
    // alpha channel, which completes the 16 bytes of a vertex.
    for (int k = 2; k < 5; ++k) EmfBuilder::Put(body, uint16_t(v[k]));
    EmfBuilder::Put(body, uint16_t(0));
  }
  // A rectangle takes two indices and a triangle three. The shape count comes from the caller and
  // is not checked here against the number of indices.
  for (uint32_t i : indices) EmfBuilder::Put(body, i);
  EmfBuilder b;
  b.Raw(118, body);
  return b.Eof().Build();
}

TEST(EmfPatterns, GradientFillsBecomeShadings) {
  struct Case {
    const char* name;
    std::string emf;
    std::vector<const char*> expected;
    size_t shadings;
  } cases[] = {
      {"horizontal rectangle",
       GradientFill(0, {{0, 0, 65535, 0, 0}, {100, 50, 0, 0, 65535}}, {0, 1}, 1),
       {"/ShadingType 2", "/C0 [\n"},
       1},
      {"vertical rectangle",
       GradientFill(1, {{0, 0, 65535, 0, 0}, {100, 50, 0, 0, 65535}}, {0, 1}, 1),
       {"/ShadingType 2"},
       1},
      {"an index out of range skips its rectangle only",
       GradientFill(0, {{0, 0, 65535, 0, 0}, {100, 50, 0, 0, 65535}}, {0, 2, 0, 1}, 2),
       {"/ShadingType 2"},
       1},
      {"triangles become a mesh",
       GradientFill(2, {{0, 0, 65535, 0, 0}, {100, 0, 0, 65535, 0}, {50, 80, 0, 0, 65535}}, {0, 1, 2}, 1),
       {"/ShadingType 4", "/BitsPerCoordinate 32"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string saved = Saved(c.emf);
    ASSERT_FALSE(saved.empty());
    for (const char* piece : c.expected) EXPECT_NE(saved.find(piece), std::string::npos) << piece << saved;
    // With two vertices, the group {0, 2} names one that does not exist, while {0, 1} behind it
    // still gives the single shading.
    EXPECT_EQ(Count(saved, "/ShadingType"), c.shadings);
  }
  // The axis follows the mode: across x for horizontal, down y for vertical (form units, y up).
  const std::string horizontal =
      Saved(GradientFill(0, {{0, 0, 65535, 0, 0}, {100, 50, 0, 0, 65535}}, {0, 1}, 1));
  // A unit is .75 point and y = 0 lies at 540, so x = 100 becomes 75 and y = 50 becomes 540 - 37.5
  // = 502.5.
  const std::string vertical =
      Saved(GradientFill(1, {{0, 0, 65535, 0, 0}, {100, 50, 0, 0, 65535}}, {0, 1}, 1));
  EXPECT_NE(horizontal.find("/Coords [\n      0\n      540\n      75\n      540\n    ]"), std::string::npos)
      << horizontal;
  EXPECT_NE(vertical.find("/Coords [\n      0\n      540\n      0\n      502.5\n    ]"), std::string::npos)
      << vertical;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
