// The duplicate index answers as the plain scan over every earlier glyph does.

#include "engine/pdf/content/text/glyph_duplicate_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace TQ::PDF::Content {
namespace {

struct Shown {
  char16_t character;
  tq_rect box;
  double angle;
};

// The test the index stands in for: any earlier glyph of the character, at about the angle,
// more than 0.6 of which the new box covers.
bool CoveredByScan(const std::vector<Shown>& earlier, const Shown& glyph) {
  for (const Shown& e : earlier) {
    if (e.character != glyph.character || std::fabs(e.angle - glyph.angle) > 1) continue;
    const tq_rect overlap = glyph.box.GetOverlap(e.box);
    if (overlap.width <= 0 || overlap.height <= 0) continue;
    const double ratio = overlap.width * overlap.height / (e.box.width * e.box.height);
    if (ratio > 0.6 && ratio <= 1.2) return true;
  }
  return false;
}

TEST(GlyphDuplicateIndex, AnswersAsTheScanOverEarlierGlyphs) {
  // Lines of text in a few sizes and angles, drawn again with small offsets (fake bold), in
  // other sizes, over each other and at a distance: as the extractor does, a glyph is filed
  // only when it is not a duplicate.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> letter(0, 3), pick(0, 9);
  std::uniform_real_distribution<double> jitter(-4, 4);
  const double sizes[] = {6, 7.5, 10, 12};
  const double angles[] = {360, 360.5, 361.5, 450};
  CGlyphDuplicateIndex index;
  // The extractor's route: one call that compares and files.
  CGlyphDuplicateIndex fused;
  std::vector<Shown> filed;
  int covered = 0, kept = 0;
  for (int n = 0; n < 6000; ++n) {
    Shown glyph;
    glyph.character = static_cast<char16_t>(u'a' + letter(random));
    const double size = sizes[pick(random) % 4];
    glyph.angle = angles[pick(random) % 4];
    // Positions on a coarse lattice so that glyphs often land on or near earlier ones.
    const double x = 100 + 6 * (n % 40) + (pick(random) < 5 ? 0 : jitter(random));
    const double y = 500 + 20 * ((n / 40) % 5) + (pick(random) < 5 ? 0 : jitter(random) / 2);
    glyph.box = tq_rect(x, y, size * 0.6, size);
    const bool expected = CoveredByScan(filed, glyph);
    ASSERT_EQ(index.Covers(glyph.character, glyph.box, glyph.angle), expected) << "glyph " << n;
    ASSERT_EQ(fused.CoversOrAdd(glyph.character, glyph.box, glyph.angle, true), expected) << "glyph " << n;
    if (expected) {
      ++covered;
      continue;
    }
    ++kept;
    index.Add(glyph.character, glyph.box, glyph.angle);
    filed.push_back(glyph);
  }
  // Both answers occur often enough to mean something.
  EXPECT_GT(covered, 1000);
  EXPECT_GT(kept, 1000);
}

TEST(GlyphDuplicateIndex, BoxesWithoutAreaAreNeitherFiledNorCovered) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const tq_rect boxes[] = {{10, 10, 0, 0}, {nan, 10, 5, 5}, {10, 10, inf, 5}, {1e300, 1e300, 5, 5}};
  CGlyphDuplicateIndex index;
  for (const tq_rect& box : boxes) index.Add(u'a', box, 360);
  EXPECT_TRUE(index.IsEmpty());
  index.Add(u'a', tq_rect(10, 10, 5, 5), 360);
  for (const tq_rect& box : boxes) EXPECT_FALSE(index.Covers(u'a', box, 360));
  EXPECT_TRUE(index.Covers(u'a', tq_rect(10.5, 10, 5, 5), 360));
  index.Clear();
  EXPECT_FALSE(index.Covers(u'a', tq_rect(10.5, 10, 5, 5), 360));
}

}  // namespace
}  // namespace TQ::PDF::Content
