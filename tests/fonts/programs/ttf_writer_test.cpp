// The TrueType writer: cmap subtables, the sfnt file around a table set, glyph records and the
// fresh tables, checked byte by byte and by fontTools, ttx, ftdump and ots-sanitize.

#include "engine/fonts/programs/ttf_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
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

// ---- glyphs ----

struct BuiltGlyph {
  std::vector<uint16_t> ends;
  std::vector<std::array<int, 3>> points;  // x, y, on-curve
};

BuiltGlyph Points(const CTTFGlyphBuilder& b) {
  BuiltGlyph g;
  g.ends.assign(b.GetContourEnds().begin(), b.GetContourEnds().end());
  for (const auto& p : b.GetPoints()) g.points.push_back({p.x, p.y, p.onCurve});
  return g;
}

TEST(TTFGlyphBuilder, PointsContoursAndRecords) {
  CTTFGlyphBuilder square;
  square.MoveTo(0, 0), square.LineTo(0, 1000), square.LineTo(1000, 1000), square.LineTo(1000, 0);
  square.ClosePath();
  EXPECT_EQ(square.GetRecordSize(), 34u);
  std::vector<uint8_t> record(34);
  square.WriteGlyphRecord(record.data());
  const std::vector<uint8_t> flags(4, 1);
  EXPECT_EQ(record, Words({1, 0, 0, 1000, 1000, 3, 0}) + flags + Words({0, 0, 1000, 0}) +
                        Words({0, 1000, 0, 0xFC18}));

  // A contour closed by a line back to its start keeps one copy of that point; halves round away
  // from zero; NaN is 0 and far coordinates hold at ±16,383 units, where the differences between
  // points still fit in 16 bits.
  CTTFGlyphBuilder b;
  b.MoveTo(2.5, -2.5), b.LineTo(1e9, std::nan("")), b.LineTo(-1e9, 7), b.LineTo(2.5, -2.5);
  b.MoveTo(0, 0), b.QuadTo(10, 20, 30, 0), b.LineTo(0, 0);
  b.ClosePath();
  const BuiltGlyph g = Points(b);
  EXPECT_EQ(g.ends, (std::vector<uint16_t>{2, 5}));
  EXPECT_EQ(g.points, (std::vector<std::array<int, 3>>{
                          {3, -3, 1}, {16383, 0, 1}, {-16384, 7, 1}, {0, 0, 1}, {10, 20, 0}, {30, 0, 1}}));
  EXPECT_EQ(b.GetXMin(), -16384);
  EXPECT_EQ(b.GetYMax(), 20);
  EXPECT_EQ(b.GetExtent(), 1e9);

  // A point not yet closed into a contour is not written; a lone point is a contour of its own.
  CTTFGlyphBuilder lone;
  lone.MoveTo(5, 5);
  EXPECT_EQ(lone.GetRecordSize(), 0u);
  lone.ClosePath();
  EXPECT_EQ(lone.GetRecordSize(), 19u);
  lone.Reset();
  EXPECT_EQ(lone.GetRecordSize(), 0u);
}

// Distance from every point of the cubic to the nearest point of the written quadratics.
double CubicError(const CTTFGlyphBuilder& b, const double (&c)[8]) {
  const auto& pts = b.GetPoints();
  std::vector<std::pair<double, double>> flat;
  for (size_t i = 1; i + 1 < pts.size(); i += 2) {
    const auto &p0 = pts[i - 1], &p1 = pts[i], &p2 = pts[i + 1];
    for (int k = 0; k <= 200; ++k) {
      const double t = k / 200.0, u = 1 - t;
      flat.push_back(
          {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
  }
  double worst = 0;
  for (int k = 0; k <= 400; ++k) {
    const double t = k / 400.0, u = 1 - t;
    const double x = u * u * u * c[0] + 3 * u * u * t * c[2] + 3 * u * t * t * c[4] + t * t * t * c[6];
    const double y = u * u * u * c[1] + 3 * u * u * t * c[3] + 3 * u * t * t * c[5] + t * t * t * c[7];
    double best = 1e300;
    for (const auto& [fx, fy] : flat) best = std::min(best, std::hypot(fx - x, fy - y));
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(TTFGlyphBuilder, CubicsSplitUntilWithinTolerance) {
  struct Case {
    const char* name;
    double tolerance;
    double cubic[8];
    size_t pieces;
  };
  const Case cases[] = {
      // Within 5 units one split is enough: (6.25, 75) and (93.75, 75) are stored rounded.
      {"one split", 5, {0, 0, 0, 100, 100, 100, 100, 0}, 2},
      {"1/1000 em at 1000 units", 1, {0, 0, 0, 100, 100, 100, 100, 0}, 4},
      {"a wide S", 1, {0, 0, 2000, 900, -1200, 1600, 800, 2400}, 0},
      // A curve that no split can bring within the tolerance stops at 8 levels.
      {"8 levels at most", 1e-9, {0, 0, 30000, 0, -30000, 30000, 0, 30000}, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTTFGlyphBuilder b(c.tolerance);
    b.MoveTo(c.cubic[0], c.cubic[1]);
    b.CurveTo(c.cubic[2], c.cubic[3], c.cubic[4], c.cubic[5], c.cubic[6], c.cubic[7]);
    b.ClosePath();
    const BuiltGlyph g = Points(b);
    if (c.pieces) EXPECT_EQ(g.points.size(), 1 + 2 * c.pieces);
    if (c.tolerance >= 1) EXPECT_LE(CubicError(b, c.cubic), c.tolerance + 0.75);
    if (c.pieces == 2) {
      EXPECT_EQ(g.points, (std::vector<std::array<int, 3>>{
                              {0, 0, 1}, {6, 75, 0}, {50, 75, 1}, {94, 75, 0}, {100, 0, 1}}));
    }
  }
}

TEST(TTFGlyphBuilder, GlyphsPastTheRecordCountsAreWrittenEmpty) {
  CTTFGlyphBuilder points;
  points.MoveTo(0, 0);
  for (int i = 1; i <= 100000; ++i) points.LineTo(i % 1000, i / 1000);
  points.ClosePath();
  EXPECT_EQ(points.GetRecordSize(), 0u);
  EXPECT_LE(points.GetPoints().size(), CTTFGlyphBuilder::kMaxPoints);

  CTTFGlyphBuilder contours;
  for (int i = 0; i < 32768; ++i) contours.MoveTo(i, 0), contours.LineTo(i, 1);
  contours.ClosePath();
  EXPECT_EQ(contours.GetRecordSize(), 0u);

  CTTFGlyphBuilder limit;
  for (int i = 0; i < 32767; ++i) limit.MoveTo(i, 0), limit.LineTo(i, 1);
  limit.ClosePath();
  EXPECT_EQ(limit.GetRecordSize(), 12u + 2 * 32767 + 5 * 65534);
}

TEST(TTFWriterGlyphs, AFontWithoutGlyphsWritesOneEmptyGlyph) {
  TTFTableSet set;
  WriteGlyphTables(set, nullptr, 0, 1000, nullptr);
  EXPECT_EQ(TableBytes(set, FontTag('l', 'o', 'c', 'a')), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(TableBytes(set, FontTag('g', 'l', 'y', 'f')).size(), 0u);
  const std::vector<uint8_t> maxp = TableBytes(set, FontTag('m', 'a', 'x', 'p'));
  ASSERT_EQ(maxp.size(), 32u);
  EXPECT_EQ(BE16(&maxp[4]), 1);
  EXPECT_EQ(TableBytes(set, FontTag('h', 'm', 't', 'x')).size(), 4u);
  const std::vector<uint8_t> head = TableBytes(set, kHead);
  ASSERT_EQ(head.size(), 54u);
  EXPECT_EQ(BE16(&head[18]), 1000);
  EXPECT_EQ(BE16(&head[50]), 1);
}

// ---- name and OS/2 ----

TEST(TTFWriterNames, NameTableHoldsMacRomanAndUtf16CutAt4096) {
  TTFTableSet set;
  WriteNameTable(set, u"Caf\u00e9", u"", u"ABCDEF+Caf\u00e9");
  std::vector<uint8_t> expected = Words({0, 10, 126});
  const std::vector<uint16_t> macLengths = {4, 0, 9, 11, 12};
  uint16_t offset = 0;
  for (uint16_t id = 1; id <= 5; ++id) {
    expected = expected + Words({1, 0, 0, id, macLengths[id - 1], offset});
    offset += macLengths[id - 1];
  }
  for (uint16_t id = 1; id <= 5; ++id) {
    expected = expected + Words({3, 1, 0x409, id, uint16_t(2 * macLengths[id - 1]), offset});
    offset += 2 * macLengths[id - 1];
  }
  const std::string mac = std::string("Caf\x8E") + "Unique ID" + "ABCDEF+Caf\x8E" + "Version 5.00";
  expected.insert(expected.end(), mac.begin(), mac.end());
  for (const char16_t* text : {u"Caf\u00e9", u"Unique ID", u"ABCDEF+Caf\u00e9", u"Version 5.00"}) {
    for (const char16_t* c = text; *c; ++c) AppendBE16(expected, *c);
  }
  EXPECT_EQ(TableBytes(set, FontTag('n', 'a', 'm', 'e')), expected);

  // Long names are cut at 4,096 characters (never inside a surrogate pair) so that the
  // 16-bit offsets hold them.
  WString longName(100000, u'x');
  WString paired(4095, u'y');
  paired += u"\U0001F600";
  WriteNameTable(set, longName, paired, longName);
  const std::vector<uint8_t> name = TableBytes(set, FontTag('n', 'a', 'm', 'e'));
  ASSERT_GE(name.size(), 126u);
  const std::vector<uint16_t> lengths = {4096, 4095, 9, 4096, 12};
  for (int i = 0; i < 10; ++i) {
    const uint8_t* record = &name[6 + 12 * i];
    EXPECT_EQ(BE16(record + 8), (i < 5 ? 1 : 2) * lengths[i % 5]) << i;
    EXPECT_LE(126u + BE16(record + 10) + BE16(record + 8), name.size()) << i;
  }
}

TEST(TTFWriterNames, OS2TakesWinMetricsAndStyleFromTheHead) {
  TTFTableSet set;
  WriteOS2Table(set);
  std::vector<uint8_t> os2 = TableBytes(set, FontTag('O', 'S', '/', '2'));
  ASSERT_EQ(os2.size(), 96u);
  const std::vector<uint8_t> zeros(32, 0);
  EXPECT_EQ(os2, Words({3, 0, 400, 5, 0xC}) + zeros +
                     Words({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0,
                            0,      0,      2047,   2047,   0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0}));

  std::vector<uint8_t> head(54, 0);
  PutBE16(head, 38, static_cast<uint16_t>(-210));
  PutBE16(head, 42, 930);
  PutBE16(head, 44, 3);  // bold italic
  set.AddTable(kHead, 54, head.data(), true);
  WriteOS2Table(set);
  os2 = TableBytes(set, FontTag('O', 'S', '/', '2'));
  EXPECT_EQ(BE16(&os2[62]), 0x21);
  EXPECT_EQ(BE16(&os2[74]), 930);
  EXPECT_EQ(BE16(&os2[76]), 210);
}

}  // namespace
}  // namespace TQ::FontTests
