// Glyph placement: upright glyphs, which skip taking out the baseline's angle, are placed as the
// general route that turns every glyph upright places them.

#include "engine/pdf/content/text/word_gaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace TQ::PDF::Content {
namespace {

// The general route: the baseline's angle taken out by a turn, whatever it is.
GlyphPlace PlaceTurned(const tq_matrix& glyph, const tq_rect& spacing, double averageWidth) {
  GlyphPlace place;
  const double degrees = std::atan2(glyph.b, glyph.a) * 180 / std::numbers::pi;
  place.angle = 360 + degrees;
  tq_matrix upright = glyph;
  upright.Rotate(-degrees, true);
  place.box = spacing;
  upright.TransformRect(place.box);
  tq_point threshold{std::max(0.15, averageWidth * 0.25), 0};
  upright.TransformVector(threshold);
  place.spaceThreshold = std::hypot(threshold.x, threshold.y);
  return place;
}

TEST(PlaceGlyph, UprightGlyphsArePlacedAsTheTurnedRoutePlacesThem) {
  struct Case {
    const char* name;
    tq_matrix glyph;
  };
  const Case cases[] = {
      {"12 pt on a page", tq_matrix(12, 0, 0, 12, 72.37, 700.125)},
      {"device space, y down", tq_matrix(16.6667, 0, 0, -16.6667, 101.5, 1013.3)},
      {"condensed and slanted", tq_matrix(7.2, 0, 2.95, 9.8, -3.5, 0.25)},
      {"slanted back, y down", tq_matrix(0.013, 0, -0.004, -0.021, 1e4, -2e4)},
      {"turned half way (general route)", tq_matrix(-11, 0, 0, -11, 500, 20)},
      {"a hair off upright (general route)", tq_matrix(10, 1e-9, 0, 10, 5, 5)},
  };
  const tq_rect spacings[] = {{0, -0.212, 0.556, 1}, {0, 0, 1.25, 1}, {0, -0.3, 0.001, 0.7}};
  for (const Case& c : cases) {
    for (const tq_rect& spacing : spacings) {
      SCOPED_TRACE(c.name);
      GlyphPlace fast;
      ASSERT_TRUE(PlaceGlyph(c.glyph, spacing, 0.48, fast));
      const GlyphPlace general = PlaceTurned(c.glyph, spacing, 0.48);
      EXPECT_EQ(fast.angle, general.angle);
      EXPECT_EQ(fast.box.x, general.box.x);
      EXPECT_EQ(fast.box.y, general.box.y);
      EXPECT_EQ(fast.box.width, general.box.width);
      EXPECT_EQ(fast.box.height, general.box.height);
      EXPECT_EQ(fast.spaceThreshold, general.spaceThreshold);
    }
  }
}

}  // namespace
}  // namespace TQ::PDF::Content
