// Outlines of the fixture glyphs, point by point: contour starts, closing segments and the
// placement of composite components.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

class TrueTypeOutlines : public testing::Test {
 protected:
  void SetUp() override {
    font = OpenFont(ReadFileBytes(FixturePath("outlines.ttf")));
    ASSERT_TRUE(font);
  }
  // The glyph in font units (the fixture has 1000 units per em).
  CRecordingBuilder Build(uint32_t glyph) {
    CRecordingBuilder b(1000);
    built = font->BuildGlyph(glyph, &b, 0);
    return b;
  }
  static std::vector<double> Round(std::vector<double> v) {
    for (double& x : v) x = std::round(x * 1000) / 1000;
    return v;
  }

  ISmartPtr<IFontFile> font;
  bool built = false;
};

TEST_F(TrueTypeOutlines, AllOffCurveContourStartsBetweenItsFirstTwoPoints) {
  CRecordingBuilder b = Build(2);
  ASSERT_TRUE(built);
  ASSERT_EQ(b.contours.size(), 1u);
  EXPECT_EQ(Round(b.starts[0]), (std::vector<double>{50, 0}));
  const Contour& c = b.contours[0];
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(Round(c[0].points), (std::vector<double>{100, 0, 100, 50}));
  EXPECT_EQ(Round(c[1].points), (std::vector<double>{100, 100, 50, 100}));
  // Closing: to the midpoint of the last and first points, then through the first to the start.
  EXPECT_EQ(Round(c[2].points), (std::vector<double>{0, 100, 0, 50}));
  EXPECT_EQ(Round(c[3].points), (std::vector<double>{0, 0, 50, 0}));
  EXPECT_EQ(b.closes, 0);
}

TEST_F(TrueTypeOutlines, OffCurveFirstPointClosesThroughItself) {
  CRecordingBuilder b = Build(3);
  ASSERT_EQ(b.contours.size(), 1u);
  EXPECT_EQ(Round(b.starts[0]), (std::vector<double>{0, 0}));
  const Contour& c = b.contours[0];
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].kind, 'L');
  EXPECT_EQ(Round(c[0].points), (std::vector<double>{100, 0}));
  EXPECT_EQ(c[1].kind, 'Q');
  EXPECT_EQ(Round(c[1].points), (std::vector<double>{50, 120, 0, 0}));
}

TEST_F(TrueTypeOutlines, EmptyGlyphSendsNothing) {
  CRecordingBuilder b = Build(4);
  EXPECT_FALSE(built);
  EXPECT_EQ(b.begins + b.ends, 0);
  EXPECT_TRUE(b.contours.empty());
  Build(10);  // past the glyph count
  EXPECT_FALSE(built);
}

TEST_F(TrueTypeOutlines, ComponentsArePlacedByTheirMatrixAndUnscaledOffset) {
  struct Case {
    const char* what;
    uint32_t glyph;
    std::vector<double> start, far;  // where (0, 0) and (100, 100) of the square land
  } cases[] = {
      {"scale 0.5, offset (10, 20)", 5, {10, 20}, {60, 70}},
      {"x scale 0.5, y scale 1.5", 6, {0, 0}, {50, 150}},
      {"two by two (1, 0.5, 0, 1), offset (30, 40)", 7, {30, 40}, {130, 190}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingBuilder b = Build(c.glyph);
    ASSERT_TRUE(built);
    EXPECT_EQ(b.begins, 1);
    EXPECT_EQ(b.ends, 1);
    EXPECT_EQ(b.lastGlyph, c.glyph);
    ASSERT_EQ(b.contours.size(), 1u);
    EXPECT_EQ(Round(b.starts[0]), c.start);
    EXPECT_EQ(Round(b.contours[0][1].points), c.far);
  }
}

TEST_F(TrueTypeOutlines, ByteOffsetsAreSigned) {
  CRecordingBuilder b = Build(8);
  ASSERT_EQ(b.contours.size(), 2u);
  EXPECT_EQ(Round(b.starts[0]), (std::vector<double>{0, 0}));
  // The all-off-curve component, moved by (-3, -5).
  EXPECT_EQ(Round(b.starts[1]), (std::vector<double>{47, -5}));
  EXPECT_EQ(b.begins, 1);
  EXPECT_EQ(b.ends, 1);
}

TEST_F(TrueTypeOutlines, NestedCompositesComposeTheirMatrices) {
  CRecordingBuilder b = Build(9);
  ASSERT_EQ(b.contours.size(), 3u);
  EXPECT_EQ(Round(b.starts[0]), (std::vector<double>{1000, 0}));
  EXPECT_EQ(Round(b.starts[1]), (std::vector<double>{1047, -5}));
  // The scaled square, flipped: (10, 20) of the inner composite lands at (10, 980).
  EXPECT_EQ(Round(b.starts[2]), (std::vector<double>{10, 980}));
  EXPECT_EQ(b.begins, 1);
  EXPECT_EQ(b.ends, 1);
}

}  // namespace
}  // namespace TQ::FontTests
