// Subset tags: six capital letters that depend on the font's name and the subset only, the same
// in every process.

#include "engine/fonts/programs/subset_tag.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace TQ {
namespace {

std::string Tag(const char16_t* name, const FontGlyphMap& map, bool values) {
  CSubsetTag tag;
  tag.Add(WString(name));
  tag.Add(map, values);
  char text[7];
  tag.Get(text);
  return text;
}

TEST(SubsetTag, DependsOnTheNameAndTheSubsetOnly) {
  const FontGlyphMap glyphs{{3, 0}, {36, 0}, {1200, 0}};
  // A fixed value: a tag of another process or run of the same subset is this one.
  const std::string tag = Tag(u"DejaVu Sans", glyphs, false);
  EXPECT_EQ(tag, "AOOUUY");
  for (char c : tag) EXPECT_TRUE(c >= 'A' && c <= 'Z');
  // The map's values do not count for a glyph set; they do for a code map.
  EXPECT_EQ(Tag(u"DejaVu Sans", {{3, 9}, {36, 9}, {1200, 9}}, false), tag);
  std::set<std::string> others{tag};
  others.insert(Tag(u"DejaVu Sans", {{3, 9}, {36, 9}, {1200, 9}}, true));
  others.insert(Tag(u"DejaVu Sans", {{3, 0}, {36, 0}, {1201, 0}}, false));
  others.insert(Tag(u"DejaVu Sans", {{3, 0}, {36, 0}}, false));
  others.insert(Tag(u"DejaVu Serif", glyphs, false));
  others.insert(Tag(u"DejaVu Sans\u00E9", glyphs, false));
  EXPECT_EQ(others.size(), 6u);
  // Over many subsets of one font the tags spread: no two of 2,000 alike.
  std::set<std::string> many;
  for (uint16_t g = 0; g < 2000; ++g) many.insert(Tag(u"DejaVu Sans", {{0, 0}, {g, 0}}, false));
  EXPECT_EQ(many.size(), 2000u);
}

}  // namespace
}  // namespace TQ
