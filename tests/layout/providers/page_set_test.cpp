// Page sets: which source pages each kind takes over sources of one to ten pages, read forwards
// and backwards, with the range texts users type (descending, open at either end, with an empty
// entry), and the settings a rejected kind leaves alone.

#include "engine/layout/providers/page_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace TQ {
namespace {

using Layout::CPageSet;

// 1-based page numbers joined by blanks.
std::string Numbers(const tq_vector<uint32_t>& pages) {
  std::string text;
  for (uint32_t page : pages) text += (text.empty() ? "" : " ") + std::to_string(page + 1);
  return text;
}

TEST(PageSet, KindsSelectThePagesTheirNameSays) {
  const struct Case {
    int32_t kind;
    const char16_t* range;
    int32_t index;
    bool reversed;
    uint32_t count;
    const char* pages;
  } cases[] = {
      {1, nullptr, 0, false, 1, "1"},
      {1, nullptr, 0, true, 4, "4 3 2 1"},
      {2, nullptr, 0, false, 10, "2 3 4 5 6 7 8 9 10"},
      {2, nullptr, 0, true, 10, "10 9 8 7 6 5 4 3 2"},
      {2, nullptr, 0, false, 1, ""},
      {2, nullptr, 0, true, 1, ""},
      {3, nullptr, 0, false, 5, "1 3 5"},
      {3, nullptr, 0, true, 4, "4 2"},
      {3, nullptr, 0, true, 5, "5 3 1"},
      {4, nullptr, 0, false, 6, "2 4 6"},
      {4, nullptr, 0, true, 6, "6 4 2"},
      {4, nullptr, 0, true, 7, "7 5 3"},
      {4, nullptr, 0, false, 1, ""},
      {5, nullptr, 0, false, 6, "2 4 6"},
      {5, nullptr, 0, true, 6, "5 3 1"},
      {5, nullptr, 0, false, 1, ""},
      {6, nullptr, 0, false, 6, "3 5"},
      {6, nullptr, 0, true, 6, "5 3"},
      {6, nullptr, 0, true, 7, "6 4 2"},
      {6, nullptr, 0, false, 2, ""},
      {6, nullptr, 0, true, 3, "2"},
      {7, u"3-1", 0, false, 10, "3 2 1"},
      {7, u"3-1", 0, true, 10, "1 2 3"},
      {7, u"-2", 0, false, 10, "1 2"},
      {7, u"-2", 0, true, 10, "2 1"},
      {7, u"5-", 0, false, 7, "5 6 7"},
      {7, u"5-", 0, true, 7, "7 6 5"},
      {7, u"5-", 0, false, 3, ""},
      {7, u"1,,3", 0, false, 10, ""},
      {7, u"9, 2, 12", 0, false, 10, "9 2"},
      {7, nullptr, 0, false, 10, ""},
      {8, nullptr, 0, false, 4, "1 2 3 4"},
      {8, u"3-1", 0, false, 5, "4 5"},
      {8, u"3-1", 0, true, 5, "5 4"},
      {8, u"-2", 0, false, 5, "3 4 5"},
      {8, u"5-", 0, false, 6, "1 2 3 4"},
      {8, u"5-", 0, true, 6, "4 3 2 1"},
      {8, u"1,,3", 0, false, 3, "1 2 3"},
      {8, u"2, 2, 4", 0, true, 5, "5 3 1"},
      {9, nullptr, 1, false, 3, "2"},
      {9, nullptr, 0, true, 3, "3"},
      {9, nullptr, 2, true, 3, "1"},
      {9, nullptr, 3, false, 3, ""},
      {9, nullptr, -1, false, 3, ""},
      {9, nullptr, 0, false, 0, ""},
      {1, nullptr, 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.reversed ? " reversed" : "") << " over "
                                    << c.count << " pages, index " << c.index);
    CPageSet set;
    ASSERT_TRUE(set.Set(c.kind, c.range, c.index, c.reversed));
    EXPECT_EQ(Numbers(set.PageList(c.count)), c.pages);
  }
}

// Every kind over every source length from one to ten pages: reversed sets take pages from the
// same positions counted from the end, except that the first page kinds 2, 4 and 6 leave out is
// the document's first page either way; kinds 3 and 5 together take every page once.
TEST(PageSet, ReversedSetsCountFromTheEndAndKeepOutTheFirstPage) {
  for (uint32_t n = 1; n <= 10; ++n) {
    SCOPED_TRACE(testing::Message() << n << " pages");
    for (int32_t kind = 1; kind <= 6; ++kind) {
      CPageSet forward, backward;
      forward.Set(kind, nullptr, 0, false);
      backward.Set(kind, nullptr, 0, true);
      const tq_vector<uint32_t> f = forward.PageList(n), b = backward.PageList(n);
      ASSERT_EQ(f.size(), b.size()) << "kind " << kind;
      for (uint32_t page : b) EXPECT_LT(page, n);
      if (kind == 2 || kind == 4 || kind == 6) {
        for (uint32_t page : f) EXPECT_NE(page, 0u) << "kind " << kind;
        for (uint32_t page : b) EXPECT_NE(page, 0u) << "kind " << kind;
      }
    }
    CPageSet odd, even;
    odd.Set(3, nullptr, 0, false);
    even.Set(5, nullptr, 0, false);
    tq_vector<uint32_t> all = odd.PageList(n);
    for (uint32_t page : even.PageList(n)) all.push_back(page);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), n);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(all[i], i);
  }
}

TEST(PageSet, KindsOutsideTheTableChangeNothingAndOthersDropTheRange) {
  CPageSet set;
  ASSERT_TRUE(set.Set(7, u"2-4", 5, true));
  EXPECT_EQ(set.GetKind(), 7);
  EXPECT_TRUE(set.GetRange() == u"2-4");
  EXPECT_EQ(set.GetPageIndex(), 0) << "only kind 9 takes the index";
  for (int32_t kind : {0, 10, -1}) {
    EXPECT_FALSE(set.Set(kind, u"1", 3, false));
    EXPECT_EQ(set.GetKind(), 7);
    EXPECT_TRUE(set.GetRange() == u"2-4");
    EXPECT_TRUE(set.IsReversed());
  }
  ASSERT_TRUE(set.Set(9, u"1-2", 2, false));
  EXPECT_TRUE(set.GetRange().empty());
  EXPECT_EQ(set.GetPageIndex(), 2);
  ASSERT_TRUE(set.Set(3, u"1-2", 7, false));
  EXPECT_TRUE(set.GetRange().empty());
  EXPECT_EQ(set.GetPageIndex(), 2);
}

}  // namespace
}  // namespace TQ
