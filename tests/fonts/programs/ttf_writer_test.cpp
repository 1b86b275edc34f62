// The TrueType writer: cmap subtables, the sfnt file around a table set, glyph records and the
// fresh tables, checked byte by byte and by fontTools, ttx, ftdump and ots-sanitize.

#include "engine/fonts/programs/ttf_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/ttf_table_set.h"
#include "tests/common/temp_folder.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

const uint32_t kCmap = FontTag('c', 'm', 'a', 'p');
const uint32_t kHead = FontTag('h', 'e', 'a', 'd');

std::vector<uint8_t> TableBytes(TTFTableSet& set, uint32_t tag) {
  const TTFTable* table = set.FindTable(tag);
  if (!table) return {};
  return std::vector<uint8_t>(table->GetData(), table->GetData() + table->GetLength());
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values) AppendBE16(out, static_cast<uint16_t>(v));
  return out;
}

std::vector<uint8_t> WriteFile(TTFTableSet& set) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  ISmartPtr<IStream> holder = stream;
  WriteTrueTypeFile(set, holder);
  EXPECT_FALSE(holder);
  std::vector<uint8_t> out(stream->GetSize());
  stream->Rewind();
  if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

uint32_t FileSum(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> padded = file;
  while (padded.size() % 4) padded.push_back(0);
  uint32_t sum = 0;
  for (size_t i = 0; i < padded.size(); i += 4) sum += BE32(&padded[i]);
  return sum;
}

// Runs check_written_font.py; its one line goes into `output`.
int RunChecker(const std::string& arguments, std::string& output) {
  static Testing::CTempFolder folder("tq-ttfw-check");
  const std::string log = folder.File("checker.txt");
  const std::string command = std::string("/usr/bin/python3 ") + TQ_SOURCE_DIR +
                              "/tests/fonts/programs/check_written_font.py " + arguments + " >" + log +
                              " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return status;
}

TEST(TTFWriterCmap, SmallMapsAreWrittenByteExact) {
  struct Case {
    const char* name;
    uint32_t glyphs;
    FontGlyphMap map;
    std::vector<uint8_t> subtable;
  };
  const Case cases[] = {
      {"two codes",
       3,
       {{0x41, 1}, {0x42, 2}},
       Words({4, 38, 0, 4, 4, 1, 0, 0x42, 0xFFFF, 0, 0x41, 0xFFFF, 0, 0, 4, 6, 1, 2, 0})},
      // Glyph 0 and glyphs past the count end a segment and are not written.
      {"glyph 0 and out of range",
       3,
       {{0x41, 1}, {0x42, 0}, {0x43, 2}, {0x44, 3}},
       Words({4, 46, 0, 6, 4, 1, 2, 0x41, 0x43, 0xFFFF, 0, 0x41, 0x43, 0xFFFF, 0, 0, 0, 6, 6, 6, 1, 2, 0})},
      {"empty map", 1, {}, Words({4, 26, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 0, 2, 0})},
      // A map reaching 0xFFFF needs no closing segment.
      {"up to 0xFFFF",
       5,
       {{0xFFFE, 3}, {0xFFFF, 4}},
       Words({4, 28, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFE, 0, 2, 3, 4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTFTableSet set;
    WriteCmapTable(set, c.glyphs, &c.map);
    std::vector<uint8_t> expected = Words({0, 1, 3, 1, 0, 12});
    expected.insert(expected.end(), c.subtable.begin(), c.subtable.end());
    EXPECT_EQ(TableBytes(set, kCmap), expected);
  }
  TTFTableSet none;
  WriteCmapTable(none, 1, nullptr);
  EXPECT_EQ(TableBytes(none, kCmap).size(), 12u + 26u);
}

TEST(TTFWriterCmap, LargeMapsReadBackThroughFontTools) {
  struct Case {
    const char* name;
    uint32_t glyphs;
    uint32_t first, count, step;
    // glyph of the i-th code
    uint16_t (*glyph)(uint32_t i);
    uint16_t subtables;
  };
  const Case cases[] = {
      // One idDelta segment holds them all.
      {"40,000 consecutive codes on consecutive glyphs", 40001, 0x20, 40000, 1,
       [](uint32_t i) { return static_cast<uint16_t>(i + 1); }, 1},
      {"40,000 codes on scattered glyphs", 40001, 0x100, 40000, 1,
       [](uint32_t i) { return static_cast<uint16_t>(i * 7919u % 40000u + 1); }, 2},
      {"every even code", 32769, 0, 32768, 2, [](uint32_t i) { return static_cast<uint16_t>(i + 1); }, 2},
  };
  Testing::CTempFolder folder("tq-ttfw-cmap");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontGlyphMap map;
    std::string lines;
    for (uint32_t i = 0; i < c.count; ++i) {
      const uint32_t code = c.first + i * c.step;
      map[static_cast<uint16_t>(code)] = c.glyph(i);
      lines += std::to_string(code) + " " + std::to_string(c.glyph(i)) + "\n";
    }
    TTFTableSet set;
    WriteCmapTable(set, c.glyphs, &map);
    const std::vector<uint8_t> cmap = TableBytes(set, kCmap);
    ASSERT_GE(cmap.size(), 12u);
    EXPECT_EQ(BE16(&cmap[2]), c.subtables);
    if (c.subtables == 1) EXPECT_LT(cmap.size(), 64u);
    // The format 4 subtable's own length is right.
    const uint32_t offset4 = BE32(&cmap[8]);
    const uint32_t length4 = BE16(&cmap[offset4 + 2]);
    EXPECT_EQ(offset4 + length4, c.subtables == 1 ? cmap.size() : BE32(&cmap[16]));

    const std::vector<uint8_t> file = WriteFile(set);
    const std::string path = folder.Write("cmap.ttf", std::string(file.begin(), file.end()));
    const std::string expected = folder.Write("expected.txt", lines);
    std::string output;
    EXPECT_EQ(RunChecker("cmap " + path + " " + std::to_string(c.glyphs) + " " + expected, output), 0)
        << output;
  }
}

TEST(TTFWriterFile, DirectoryChecksumsAndPadding) {
  struct Case {
    const char* name;
    bool cff;
    bool borrowedHead;
  };
  for (const Case& c : {Case{"TrueType, owned head", false, false}, Case{"CFF, borrowed head", true, true}}) {
    SCOPED_TRACE(c.name);
    TTFTableSet set;
    std::vector<uint8_t> head(54, 0);
    PutBE32(head, 0, 0x00010000);
    PutBE32(head, 8, 0x12345678);  // a stale adjustment is ignored
    PutBE32(head, 12, 0x5F0F3CF5);
    set.AddTable(kHead, 54, head.data(), !c.borrowedHead);
    const uint8_t odd[] = {1, 2, 3, 4, 5};
    set.AddTable(FontTag('n', 'a', 'm', 'e'), 5, odd, true);
    set.AddTable(c.cff ? FontTag('C', 'F', 'F', ' ') : FontTag('g', 'l', 'y', 'f'), 3, odd, false);

    const std::vector<uint8_t> file = WriteFile(set);
    ASSERT_EQ(file.size(), 12u + 3 * 16 + 4 + 56 + 8);
    EXPECT_EQ(BE32(&file[0]), c.cff ? FontTag('O', 'T', 'T', 'O') : 0x00010000u);
    EXPECT_EQ(BE16(&file[4]), 3);
    EXPECT_EQ(BE16(&file[6]), 32);   // searchRange
    EXPECT_EQ(BE16(&file[8]), 1);    // entrySelector
    EXPECT_EQ(BE16(&file[10]), 16);  // rangeShift
    EXPECT_EQ(FileSum(file), 0xB1B0AFBAu);

    const SfntTables tables = ReadSfnt(file);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables.at("name"), std::vector<uint8_t>(odd, odd + 5));
    // Offsets run in tag order, each table padded to 4 bytes with zeros.
    uint32_t expectedOffset = 12 + 3 * 16;
    for (int i = 0; i < 3; ++i) {
      const uint8_t* record = &file[12 + 16 * i];
      EXPECT_EQ(BE32(record + 8), expectedOffset);
      const uint32_t length = BE32(record + 12);
      std::vector<uint8_t> table(file.begin() + expectedOffset, file.begin() + expectedOffset + length);
      if (BE32(record) == kHead) PutBE32(table, 8, 0);
      std::vector<uint8_t> padded = table;
      while (padded.size() % 4) padded.push_back(0);
      EXPECT_EQ(BE32(record + 4), FileSum(padded)) << i;
      for (uint32_t p = expectedOffset + length; p % 4; ++p) EXPECT_EQ(file[p], 0);
      expectedOffset += (length + 3) & ~3u;
    }
    // A borrowed head is left as it was; an owned one keeps the file's adjustment.
    const uint32_t adjustment = BE32(&tables.at("head")[8]);
    EXPECT_NE(adjustment, 0x12345678u);
    EXPECT_EQ(BE32(&head[8]), 0x12345678u);
    EXPECT_EQ(BE32(set.FindTable(kHead)->GetData() + 8), c.borrowedHead ? 0x12345678u : adjustment);
  }
}

}  // namespace
}  // namespace TQ::FontTests
