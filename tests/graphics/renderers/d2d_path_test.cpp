// The path builder over the drawing stand-in: which paths it takes for a single axis-aligned
// rectangle or segment, and that the geometry it builds is the path that was given.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/renderers/d2d_path.h"
#include "tests/common/engine_error.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Graphics {
namespace {

// Runs path operators written as content ("0 0 m 10 0 l h"; H closes without closing the figure)
// and ends the path for a non-zero fill.
D2DPath BuildPath(ID2D1Factory* factory, const std::string& ops) {
  D2DPath path;
  path.Init(false);
  path.NewGeometry(factory);
  std::istringstream in(ops);
  std::vector<float> n;
  for (std::string token; in >> token;) {
    if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.') {
      n.push_back(std::stof(token));
      continue;
    }
    if (token == "m") path.MoveTo(n[0], n[1], true);
    if (token == "l") path.LineTo(n[0], n[1]);
    if (token == "c") path.CurveTo(n[0], n[1], n[2], n[3], n[4], n[5]);
    if (token == "re") path.Rectangle(n[0], n[1], n[2], n[3]);
    if (token == "h") path.Close(true);
    if (token == "H") path.Close(false);
    n.clear();
  }
  path.End(false, true);
  return path;
}

TEST(D2DPath, RecognisesOnlyUprightRectanglesAndSegments) {
  struct Case {
    const char* ops;
    bool rectangle;
    bool segment;
  } cases[] = {
      {"0 0 100 50 re", true, false},
      {"0 0 m 100 0 l 100 50 l 0 50 l h", true, false},
      // Filling closes the figure: four points make the rectangle.
      {"0 0 m 100 0 l 100 50 l 0 50 l", true, false},
      {"0 0 m 0 50 l 100 50 l 100 0 l 0 0 l", true, false},
      {"0 0 m 100 0 l 100 50 l", false, false},
      {"0 0 m 100 0 l 100 50 l 0 50 l 0 0 l 100 0 l", false, false},
      {"0 0 m 100 0 l 100 50 l 10 50 l h", false, false},
      {"0 0 m 100 0 l 100 50 l 0 60 l h", false, false},
      {"0 0 m 100 0 l 100 50 l 0 50 l H", false, false},
      {"0 0 100 50 re 200 0 10 10 re", false, false},
      {"0 0 m 100 0 l 100 50 l 0 50 l h 200 200 m 210 200 l", false, false},
      {"0 0 m 100 0 l", false, true},
      {"5 5 m 5 -40 l", false, true},
      {"0 0 m 100 1 l", false, false},
      {"0 0 m 10 0 20 0 30 0 c", false, false},
      {"0 0 m", false, false},
  };
  Platform::Test::Canvas canvas(4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    D2DPath path = BuildPath(canvas.factory.Get(), c.ops);
    EXPECT_EQ(path.IsRectangle(), c.rectangle);
    EXPECT_EQ(path.IsSegment(), c.segment);
    EXPECT_TRUE(path.pathEnded);
  }
}

TEST(D2DPath, GeometryHoldsEveryFigure) {
  Platform::Test::Canvas canvas(40, 40);
  // Two squares (one from re, one from lines, after a close without restart a lone l adds nothing).
  D2DPath path = BuildPath(canvas.factory.Get(), "2 2 10 10 re 20 20 m 30 20 l 30 30 l 20 30 l h 35 35 l");
  D2D1_RECT_F bounds{};
  ASSERT_EQ(S_OK, path.geometry->GetBounds(nullptr, &bounds));
  EXPECT_FLOAT_EQ(bounds.left, 2);
  EXPECT_FLOAT_EQ(bounds.top, 2);
  EXPECT_FLOAT_EQ(bounds.right, 30);
  EXPECT_FLOAT_EQ(bounds.bottom, 30);
  struct Probe {
    float x, y;
    bool inside;
  } probes[] = {{5, 5, true}, {25, 25, true}, {15, 15, false}, {33, 33, false}};
  for (const Probe& p : probes) {
    bool inside = false;
    EXPECT_EQ(S_OK, path.geometry->FillContainsPoint({p.x, p.y}, nullptr, &inside));
    EXPECT_EQ(inside, p.inside) << p.x << "," << p.y;
  }

  // A transformed path keeps its figures under the matrix.
  path.Transform(canvas.factory.Get(), D2D1::Matrix3x2F(2, 0, 0, 2, 1, 1));
  ASSERT_EQ(S_OK, path.geometry->GetBounds(nullptr, &bounds));
  EXPECT_FLOAT_EQ(bounds.left, 5);
  EXPECT_FLOAT_EQ(bounds.right, 61);
}

TEST(D2DPath, NoFactoryIsALibraryError) {
  D2DPath path;
  path.Init(false);
  EXPECT_EQ(Testing::ErrorOf([&] { path.NewGeometry(nullptr); }), ErrorLibrary);
  // Operators after the failure find no sink and add nothing.
  path.MoveTo(0, 0, true);
  path.LineTo(1, 0);
  path.End(false, true);
  EXPECT_FALSE(path.geometry);
}

}  // namespace
}  // namespace TQ::Graphics
