// Table sets: borrowed, copied and owned tables, and the table directory read into them.

#include <gtest/gtest.h>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/truetype_font.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

TEST(TTFTableSet, TablesBorrowCopyOrOwnTheirBytes) {
  TTFTableSet set;
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  const uint32_t head = FontTag('h', 'e', 'a', 'd'), glyf = FontTag('g', 'l', 'y', 'f');
  const uint32_t cff = FontTag('C', 'F', 'F', ' ');

  EXPECT_EQ(set.AddTable(head, 5, bytes, false), bytes);
  uint8_t* copy = set.AddTable(glyf, 5, bytes, true);
  EXPECT_NE(copy, bytes);
  copy[0] = 9;
  EXPECT_EQ(bytes[0], 1);
  uint8_t* zeros = set.AddTable(cff, 3, nullptr, false);
  EXPECT_EQ(zeros[0] | zeros[1] | zeros[2], 0);

  // Tags in directory order: unsigned comparison puts upper case first.
  std::vector<uint32_t> order;
  for (const auto& [tag, table] : set.GetTables()) order.push_back(tag);
  EXPECT_EQ(order, (std::vector<uint32_t>{cff, glyf, head}));

  TTFTable* table = set.FindTable(glyf);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetLength(), 5u);
  EXPECT_EQ(table->GetData()[0], 9);
  set.ShrinkTable(table, 2);
  EXPECT_EQ(table->GetLength(), 2u);
  set.ShrinkTable(table, 4);
  EXPECT_EQ(table->GetLength(), 4u);
  EXPECT_EQ(table->GetData()[1], 2);
  EXPECT_EQ(table->GetData()[3], 0);

  TTFTable* borrowed = set.FindTable(head);
  set.ShrinkTable(borrowed, 3);
  EXPECT_EQ(borrowed->GetLength(), 3u);
  set.ShrinkTable(borrowed, 10);  // a borrowed table cannot grow
  EXPECT_EQ(borrowed->GetLength(), 3u);
  EXPECT_EQ(set.FindTable(FontTag('n', 'a', 'm', 'e')), nullptr);

  // Adding a tag again replaces the table.
  set.AddTable(head, 1, nullptr, false);
  EXPECT_EQ(set.FindTable(head)->GetLength(), 1u);
  EXPECT_EQ(set.GetCount(), 3u);
}

TEST(TTFTableSet, ReadFontTablesBorrowsCopiesAndFilters) {
  const std::vector<uint8_t> file = ReadFileBytes(FixturePath("outlines.ttf"));
  const SfntTables expected = ReadSfnt(file);
  const uint8_t* begin = file.data();
  const uint8_t* end = begin + file.size();

  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    TTFTableSet set;
    uint32_t face = 7;
    EXPECT_EQ(
        ReadFontTables(set, file.data(), uint32_t(file.size()), face, copy, nullptr, nullptr, nullptr, 1),
        1u);
    EXPECT_EQ(face, 0u);
    ASSERT_EQ(set.GetCount(), expected.size());
    for (const auto& [tag, bytes] : expected) {
      const TTFTable* t = set.FindTable(FontTag(tag[0], tag[1], tag[2], tag[3]));
      ASSERT_NE(t, nullptr) << tag;
      ASSERT_EQ(t->GetLength(), bytes.size());
      EXPECT_EQ(std::memcmp(t->GetData(), bytes.data(), bytes.size()), 0);
      const bool inside = t->GetData() >= begin && t->GetData() < end;
      EXPECT_EQ(inside, !copy) << tag;
    }
  }

  const tq_set<uint32_t> wanted = {FontTag('h', 'e', 'a', 'd'), FontTag('g', 'l', 'y', 'f'),
                                   FontTag('z', 'z', 'z', 'z')};
  TTFTableSet some;
  uint32_t face = 0;
  ReadFontTables(some, file.data(), uint32_t(file.size()), face, false, nullptr, &wanted, nullptr, 1);
  EXPECT_EQ(some.GetCount(), 2u);

  // A table reaching past the data is cut to it; one starting beyond it is empty.
  std::vector<uint8_t> cut(file.begin(), file.end() - 8);
  TTFTableSet partial;
  ReadFontTables(partial, cut.data(), uint32_t(cut.size()), face, false, nullptr, nullptr, nullptr, 1);
  uint64_t total = 0;
  for (const auto& [tag, table] : partial.GetTables()) {
    total += table.GetLength();
    EXPECT_LE(table.GetData() + table.GetLength(), cut.data() + cut.size());
  }
  EXPECT_GT(total, 0u);
}

}  // namespace
}  // namespace TQ::FontTests
