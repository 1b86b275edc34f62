/*
 * Guards constant data against accidental edits: glyph name tables, the CSS keyword map, the cloud
 * point lists and one property record. The glyph tables are checked from several sides: which
 * codes are undefined, single codes with known names, one table against another, and three tables
 * against font metrics installed on the machine. Undefined codes and metrics entries are first
 * turned into sets and maps keyed by code, so that each test can walk all 256 codes and notice an
 * entry too many as well as one missing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/cloud_points.h"
#include "engine/foundation/records/document_property.h"
#include "engine/foundation/text/css_keyword_map.h"
#include "engine/foundation/text/glyph_name_tables.h"

namespace TQ {
namespace {

using namespace GlyphNameEncodingTables;

using GlyphTable = const char* const[256];

// "0-31, 127, 202" → {0..31, 127, 202}
std::set<int> CodeSet(const char* text) {
  // The text is split at commas, and %d skips the blank that follows each one. A piece that yields
  // two numbers is a range with both ends included; one number is a single code.
  std::set<int> codes;
  std::istringstream in(text);
  std::string piece;
  while (std::getline(in, piece, ',')) {
    int first = 0, last = 0;
    if (std::sscanf(piece.c_str(), "%d-%d", &first, &last) == 2) {
      for (int c = first; c <= last; ++c) codes.insert(c);
    } else if (std::sscanf(piece.c_str(), "%d", &first) == 1) {
      codes.insert(first);
    }
  }
  return codes;
}

// The table is held as a reference to an array of 256, so a table of another length doesn't
// compile. The undefined codes are kept as text in the form CodeSet reads.
struct TableCase {
  const char* name;
  GlyphTable& table;
  const char* undefined;
  // Names allowed at more than one code.
  std::set<std::string> repeated;
};

// A name listed as repeated may occur at more than one code; with an empty set, any second
// occurrence counts as a failure.
const TableCase kTables[] = {
    {"Standard",
     StandardEncodingNames,
     "0-31, 127-160, 176, 181, 190, 192, 201, 204, 209-224, 226, 228-231, 236-240, 242-244, 246-247, "
     "252-255",
     {}},
    {"MacRoman",
     MacRomanEncodingNames,
     "0-31, 127, 173, 176, 178-179, 182-186, 189, 195, 197-198, 215, 240",
     {"space"}},
    {"WinAnsi", WinAnsiEncodingNames, "0-31", {"space", "hyphen", "bullet"}},
    {"MacOSRoman", MacOSRomanNames, "0-31, 127, 202", {}},
    {"MacExpert",
     MacExpertEncodingNames,
     "0-31, 60, 62, 64-67, 69-70, 80-85, 92, 127-128, 131-134, 160, 168, 171, 173, 177, 181, "
     "183-184, 186, 195-200, 202-206, 210-213, 215, 217, 227, 231-232, 236-240, 252-255",
     {}},
    {"Symbol", SymbolEncodingNames, "0-31, 127-159, 240, 255", {}},
    {"ZapfDingbats", ZapfDingbatsEncodingNames, "0-31, 127-160, 240, 255", {}},
};

TEST(GlyphNameTables, UndefinedCodesAreTheSharedNotdefAndNoOtherEntryIsEmpty) {
  EXPECT_STREQ(NotdefGlyphName, ".notdef");
  for (const TableCase& t : kTables) {
    SCOPED_TRACE(t.name);
    static_assert(std::size(StandardEncodingNames) == 256);
    const std::set<int> undefined = CodeSet(t.undefined);
    std::map<std::string, int> seen;
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(code);
      const char* name = t.table[code];
      // A null entry ends the test here, because the checks below read through the pointer.
      ASSERT_NE(name, nullptr);
      if (undefined.count(code)) {
        // This compares addresses, not characters: an undefined code must point to the one shared
        // string, so that code may test for it by pointer. A separate ".notdef" literal isn't
        // accepted as a substitute.
        EXPECT_EQ(name, NotdefGlyphName);
        continue;
      }
      EXPECT_NE(name[0], '\0');
      // This is the opposite check by content: a code missing from the undefined list must not
      // carry the name under any address.
      EXPECT_STRNE(name, ".notdef");
      if (seen.count(name) && !t.repeated.count(name)) ADD_FAILURE() << name << " also at " << seen[name];
      // emplace keeps the first code stored for a name, so the message for a later duplicate
      // points back to where the name first occurred.
      seen.emplace(name, code);
    }
  }
}

// Picks codes where the tables are easily confused: 39 is "quoteright" in the standard table but
// "quotesingle" in the MacRoman one, and 202 is "space" in one Mac table and undefined in the
// other.
TEST(GlyphNameTables, CodesCallersRelyOn) {
  struct Case {
    GlyphTable& table;
    int code;
    const char* name;
  } cases[] = {
      {StandardEncodingNames, 39, "quoteright"},
      {StandardEncodingNames, 96, "quoteleft"},
      {StandardEncodingNames, 245, "dotlessi"},
      {MacRomanEncodingNames, 39, "quotesingle"},
      {MacRomanEncodingNames, 96, "grave"},
      {MacRomanEncodingNames, 202, "space"},
      {MacRomanEncodingNames, 219, "currency"},
      {MacRomanEncodingNames, 255, "caron"},
      {MacOSRomanNames, 202, ".notdef"},
      {MacOSRomanNames, 219, "Euro"},
      {MacOSRomanNames, 240, "apple"},
      {MacOSRomanNames, 198, "Delta"},
      {WinAnsiEncodingNames, 127, "bullet"},
      {WinAnsiEncodingNames, 128, "Euro"},
      {WinAnsiEncodingNames, 129, "bullet"},
      {WinAnsiEncodingNames, 149, "bullet"},
      {WinAnsiEncodingNames, 157, "bullet"},
      {WinAnsiEncodingNames, 160, "space"},
      {WinAnsiEncodingNames, 173, "hyphen"},
      {WinAnsiEncodingNames, 255, "ydieresis"},
      {MacExpertEncodingNames, 33, "exclamsmall"},
      {MacExpertEncodingNames, 87, "fi"},
      {MacExpertEncodingNames, 251, "Ringsmall"},
      {SymbolEncodingNames, 160, "Euro"},
      {SymbolEncodingNames, 240, ".notdef"},
      {ZapfDingbatsEncodingNames, 32, "space"},
      {ZapfDingbatsEncodingNames, 33, "a1"},
      {ZapfDingbatsEncodingNames, 128, ".notdef"},
      {ZapfDingbatsEncodingNames, 141, ".notdef"},
      {ZapfDingbatsEncodingNames, 160, ".notdef"},
      {ZapfDingbatsEncodingNames, 254, "a191"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.table[c.code], c.name) << "code " << c.code;
  }
}

// The map lists the 17 codes where the two tables differ; the other 239 must have equal names. A
// change made to just one of the tables therefore fails unless this map is changed with it.
TEST(GlyphNameTables, MacOSRomanIsMacRomanWithTheMissingCharacters) {
  const std::map<int, const char*> differs = {
      {173, "notequal"},    {176, "infinity"},  {178, "lessequal"}, {179, "greaterequal"},
      {182, "partialdiff"}, {183, "summation"}, {184, "product"},   {185, "pi"},
      {186, "integral"},    {189, "Omega"},     {195, "radical"},   {197, "approxequal"},
      {198, "Delta"},       {215, "lozenge"},   {219, "Euro"},      {240, "apple"},
      {202, ".notdef"},
  };
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    auto d = differs.find(code);
    // Without an entry in the map the expected name comes from the MacRoman table, for example at
    // code 65; at 219 it is "Euro", where MacRoman has "currency".
    EXPECT_STREQ(MacOSRomanNames[code], d == differs.end() ? MacRomanEncodingNames[code] : d->second);
  }
}

// The glyph names a font's metrics file gives each code of its built-in encoding.
std::map<int, std::string> ReadAfmEncoding(const std::string& path) {
  // A character line has the shape "C 33 ; WX 333 ; N exclam ; ...". A file that can't be opened
  // yields an empty map, which the caller has to check for.
  std::map<int, std::string> codes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    int code = -1;
    char name[64] = {};
    if (line.rfind("C ", 0) != 0) continue;
    const size_t n = line.find("; N ");
    // Metrics files give glyphs outside the built-in encoding the code -1; those are skipped, as
    // are lines without a name field.
    if (std::sscanf(line.c_str(), "C %d", &code) != 1 || code < 0 || n == std::string::npos) continue;
    // The width 63 leaves room for the terminator in the 64-byte array.
    if (std::sscanf(line.c_str() + n, "; N %63s", name) == 1) codes[code] = name;
  }
  return codes;
}

// Depends on fonts installed at a fixed path and fails, rather than skips, where they are missing.
TEST(GlyphNameTables, AgreeWithTheInstalledStandardFontMetrics) {
  const std::string dir = "/usr/share/fonts/type1/urw-base35/";
  struct Case {
    const char* file;
    GlyphTable& table;
    // Codes where the table deliberately differs from the font: the font's glyph is not encoded.
    std::set<int> leftOut;
  } cases[] = {
      {"NimbusSans-Regular.afm", StandardEncodingNames, {}},
      {"StandardSymbolsPS.afm", SymbolEncodingNames, {128}},  // "apple"
      {"D050000L.afm",
       ZapfDingbatsEncodingNames,
       {128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::map<int, std::string> afm = ReadAfmEncoding(dir + c.file);
    // Stops before the comparison when the file is missing or nearly empty; otherwise each named
    // code would report its own mismatch and hide the cause.
    ASSERT_GT(afm.size(), 100u) << "metrics missing; install fonts-urw-base35";
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(code);
      auto it = afm.find(code);
      // For a code left out on purpose the font must still have a glyph. An entry in the list that
      // no longer describes a difference is thus noticed.
      if (c.leftOut.count(code)) {
        EXPECT_NE(it, afm.end());
        EXPECT_EQ(c.table[code], NotdefGlyphName);
      } else {
        // A code absent from the metrics must be undefined in the table too, so the check works in
        // both directions.
        EXPECT_STREQ(c.table[code], it == afm.end() ? ".notdef" : it->second.c_str());
      }
    }
  }
}

TEST(CssKeywordMap, HoldsEveryRowOnceAndMatchesExactly) {
  // Together with the loop this rules out duplicates: if two rows had the same keyword, the map
  // would hold fewer entries than the count. The loop then checks that each row is found with its
  // own kind and code.
  ASSERT_EQ(CssKeywordMap().size(), kCssKeywordCount);
  for (const CssKeywordRow& row : CssKeywordTable) {
    SCOPED_TRACE(row.keyword);
    auto it = CssKeywordMap().find(row.keyword);
    ASSERT_NE(it, CssKeywordMap().end());
    EXPECT_EQ(it->second, std::make_pair(row.kind, row.code));
  }
  // Lookup depends on case, so "Red" and "GRAY" are absent, as is the empty text. Several keywords
  // may share one value: "gray" and "grey" do, and "pre-line" and "pre-wrap" have the same pair as
  // "pre".
  struct Case {
    const char* keyword;
    bool found;
    int32_t kind;
    int32_t code;
  } cases[] = {
      {"Red", false, 0, 0},         {"GRAY", false, 0, 0},         {"", false, 0, 0},
      {"gray", true, 1, 0x808080},  {"grey", true, 1, 0x808080},   {"orange", true, 1, 0xFFA500},
      {"lower-latin", true, 9, 10}, {"lower-alpha", true, 9, 10},  {"pre", true, 17, 2},
      {"pre-line", true, 17, 2},    {"pre-wrap", true, 17, 2},     {"medium", true, 0, 6},
      {"xx-large", true, 5, 32},    {"text-bottom", true, 21, 11}, {"table-caption", true, 14, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    auto it = CssKeywordMap().find(std::string_view(c.keyword));
    // Ending the test on a mismatch keeps the next check from reading through the end iterator.
    ASSERT_EQ(it != CssKeywordMap().end(), c.found);
    if (c.found) {
      EXPECT_EQ(it->second, std::make_pair(c.kind, c.code));
    }
  }
}

// The lists are tied together by index: the last arc point, 43, has to equal the first outline
// point. The outline's own last point, 66, lies close to its first but doesn't repeat it, so a
// count or an end value that shifts shows here.
TEST(CloudPoints, ListsFitTheDesignSquareAndTheArcsEndOnTheOutline) {
  EXPECT_EQ(std::size(CloudOutlinePoints), 67u);
  EXPECT_EQ(std::size(CloudArcPoints), 44u);
  EXPECT_EQ(CloudArcPoints[43], CloudOutlinePoints[0]);
  EXPECT_EQ(CloudOutlinePoints[0], tq_point(1.1442, 3.4103));
  EXPECT_EQ(CloudOutlinePoints[66], tq_point(1.1363, 3.4394));
  EXPECT_EQ(CloudArcPoints[0], tq_point(1.3158, 5.9657));
  std::vector<tq_point> all(std::begin(CloudOutlinePoints), std::end(CloudOutlinePoints));
  all.insert(all.end(), std::begin(CloudArcPoints), std::end(CloudArcPoints));
  for (const tq_point& p : all) {
    // The bounds are strict, so a point on the edge of the 10 by 10 square fails as well.
    EXPECT_GT(p.x, 0.0);
    EXPECT_LT(p.x, 10.0);
    EXPECT_GT(p.y, 0.0);
    EXPECT_LT(p.y, 10.0);
  }
}

TEST(DocumentProperty, DescribesTheControlsDocument) {
  const UWP::DependencyProperty* p = UWP::PDFOrvaneControl::DocumentProperty;
  ASSERT_NE(p, nullptr);
  // The names are compared as strings because comparing the raw pointers would test addresses and
  // not the text.
  EXPECT_EQ(std::u16string(p->name), u"Document");
  EXPECT_EQ(std::u16string(p->propertyType), u"TQ.UWP.Viewer.ViewableDocument");
  EXPECT_EQ(std::u16string(p->ownerType), u"TQ.UWP.PDFOrvaneControl");
  EXPECT_EQ(p->metadata.defaultValue, nullptr);
  // The record must hold the address of this very function, so a different handler with the same
  // signature fails.
  EXPECT_EQ(p->metadata.changed, &UWP::PDFOrvaneControl::OnDocumentChanged);
}

}  // namespace
}  // namespace TQ
