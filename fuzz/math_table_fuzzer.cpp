// A MATH table from fuzzed bytes inside a fixed small font (1000 units per em, 301 glyphs of one
// outline header): every constant, the per-glyph queries of glyphs 0-300 and the constructions
// of both directions at the sizes the input starts with. Nothing may raise, crash, hang or
// allocate without bound; any sanitizer report is a fault.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

// Font files hold numbers high byte first, so 1000 is appended as 03 E8. The shifts fix that order
// whatever the host's own. Negative values arrive already cast to their two's complement pattern:
// -200 becomes FF 38.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, static_cast<uint16_t>(x >> 16));
  Put16(v, static_cast<uint16_t>(x));
}

// Valid glyph ids are 0 to 300. This constant feeds loca, maxp and the query loop alike, so the
// three stay in step when it changes.
constexpr uint16_t kGlyphs = 301;

// The font's tables but MATH, in tag order.
struct Table {
  // The directory writer copies exactly four characters from here, so a tag must have four.
  const char* tag;
  std::vector<uint8_t> data;
};
std::vector<Table> FixedTables() {
  std::vector<uint8_t> glyf;
  // numberOfContours 0 and its box, two bytes of padding.
  for (int w : {0, 50, -200, 450, 800, 0}) Put16(glyf, static_cast<uint16_t>(w));
  // Fields not set below stay zero. Both bytes of 1000 are stored, 3 at offset 18 and 0xE8 at 19;
  // for a value of 1 the low byte is enough, as at offset 51.
  std::vector<uint8_t> head(54, 0);
  head[18] = 1000 >> 8, head[19] = 1000 & 0xFF;  // unitsPerEm
  head[51] = 1;                                  // long loca offsets
  std::vector<uint8_t> hhea(36, 0);
  hhea[35] = 1;  // one long metric
  // A single advance and bearing pair: with one long metric, the later glyphs take the advance of
  // 600 as well.
  std::vector<uint8_t> hmtx;
  Put16(hmtx, 600), Put16(hmtx, 50);
  std::vector<uint8_t> loca;
  // One entry more than there are glyphs, since a glyph's length is the next offset less its own.
  // Glyph 0 spans bytes 0 to 12; glyphs 1 to 300 start and end at 12 and are empty.
  for (uint32_t i = 0; i <= kGlyphs; ++i) Put32(loca, i == 0 ? 0 : 12);
  std::vector<uint8_t> maxp;
  // Version 0.5 of this table is just the version and the glyph count, six bytes.
  Put32(maxp, 0x00005000), Put16(maxp, kGlyphs);
  return {{"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
}

// Builds the whole font file in two passes over the same list: first the directory, with offsets
// computed ahead, then the table bodies. Both passes must round lengths alike, or the offsets miss
// their tables.
std::vector<uint8_t> FontWith(const uint8_t* math, size_t length) {
  static const std::vector<Table> fixed = FixedTables();
  std::vector<Table> tables;
  // The directory is sorted by tag and capitals sort before small letters, so MATH goes ahead of
  // the fixed tables.
  tables.push_back({"MATH", std::vector<uint8_t>(math, math + length)});
  tables.insert(tables.end(), fixed.begin(), fixed.end());
  std::vector<uint8_t> out;
  Put32(out, 0x00010000), Put16(out, static_cast<uint16_t>(tables.size())), Put16(out, 0), Put16(out, 0),
      Put16(out, 0);
  // Bodies start after the 12-byte header and a 16-byte record per table: with seven tables, at
  // 124.
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  for (const Table& t : tables) {
    out.insert(out.end(), t.tag, t.tag + 4);
    Put32(out, 0), Put32(out, offset), Put32(out, static_cast<uint32_t>(t.data.size()));
    // Rounded up to a multiple of four, as the padding below does: a MATH table of 5 bytes takes
    // 8, which puts glyf at 132. The recorded length stays 5.
    offset += (static_cast<uint32_t>(t.data.size()) + 3) & ~3u;
  }
  for (const Table& t : tables) {
    out.insert(out.end(), t.data.begin(), t.data.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  // Two sizes in em from the first 16 bytes (any bit pattern: NaN, infinities, huge, negative).
  double sizes[2] = {0, 0};
  // A short input fills the sizes as far as it goes and the rest stays zero: 8 bytes set the first
  // size, leave the second at 0 and give an empty MATH table.
  const size_t head = size < 16 ? size : 16;
  std::memcpy(sizes, data, head);
  const std::vector<uint8_t> file = FontWith(data + head, size - head);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(file.data(), static_cast<uint32_t>(file.size()));
  // No try block surrounds the font or the queries, so an exception leaves the function and fails
  // the run.
  ISmartPtr<CTrueTypeFont> font =
      MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, 0, nullptr, 1, false);
  IMathFont* math = font->GetMathFont();
  if (!math) return 0;

  // Results are added up and tested at the end, so the calls count as used and cannot be dropped.
  double sink = 0;
  sink += math->GetScriptPercentScaleDown() + math->GetScriptScriptPercentScaleDown();
  sink +=
      math->GetDelimitedSubFormulaMinHeight() + math->GetDisplayOperatorMinHeight() + math->GetMathLeading();
  sink += math->GetAxisHeight() + math->GetAccentBaseHeight() + math->GetFlattenedAccentBaseHeight();
  sink += math->GetSubscriptShiftDown() + math->GetSubscriptTopMax() + math->GetSubscriptBaselineDropMin();
  sink +=
      math->GetSuperscriptShiftUp() + math->GetSuperscriptShiftUpCramped() + math->GetSuperscriptBottomMin();
  sink += math->GetSuperscriptBaselineDropMax() + math->GetSubSuperscriptGapMin();
  sink += math->GetSuperscriptBottomMaxWithSubscript() + math->GetSpaceAfterScript() +
          math->GetUpperLimitGapMin();
  sink += math->GetUpperLimitBaselineRiseMin() + math->GetLowerLimitGapMin() +
          math->GetLowerLimitBaselineDropMin();
  sink += math->GetStretchStackTopShiftUp() + math->GetStretchStackBottomShiftDown();
  sink += math->GetStretchStackGapAboveMin() + math->GetStretchStackGapBelowMin() +
          math->GetFractionRuleThickness();
  sink += math->GetSkewedFractionHorizontalGap() + math->GetSkewedFractionVerticalGap();
  sink += math->GetOverbarVerticalGap() + math->GetOverbarRuleThickness() + math->GetOverbarExtraAscender();
  sink +=
      math->GetUnderbarVerticalGap() + math->GetUnderbarRuleThickness() + math->GetUnderbarExtraDescender();
  sink +=
      math->GetRadicalRuleThickness() + math->GetRadicalExtraAscender() + math->GetRadicalKernBeforeDegree();
  sink += math->GetRadicalKernAfterDegree() + math->GetRadicalDegreeBottomRaisePercent();
  for (const bool display : {false, true}) {
    sink += math->GetStackTopShiftUp(display) + math->GetStackBottomShiftDown(display) +
            math->GetStackGapMin(display);
    sink += math->GetFractionNumeratorShiftUp(display) + math->GetFractionDenominatorShiftDown(display);
    sink += math->GetFractionNumeratorGapMin(display) + math->GetFractionDenominatorGapMin(display);
    sink += math->GetRadicalVerticalGap(display);
  }
  // Kept between runs to spare the allocation. Both must have the same length, as the one capacity
  // passed below stands for the two.
  static std::vector<uint16_t> parts(1 << 16);
  static std::vector<double> offsets(1 << 16);
  for (uint16_t g = 0; g < kGlyphs; ++g) {
    sink +=
        math->GetItalicsCorrection(g) + math->GetTopAccentAttachment(g) + (math->IsExtendedShape(g) ? 1 : 0);
    double k[4];
    math->GetMathKern(g, sizes[0], k[0], k[1], k[2], k[3]);
    for (const bool vertical : {true, false}) {
      for (const double s : sizes) {
        double box[4], italic;
        // Runs four times a glyph, two directions by two sizes. The returned count must not exceed
        // the capacity handed in, 65536.
        const uint32_t n = math->GetGlyphConstruction(g, vertical, s, static_cast<uint32_t>(parts.size()),
                                                      parts.data(), offsets.data(), box, italic);
        if (n > parts.size()) __builtin_trap();
      }
    }
  }
  return sink == 12345.678 ? 1 : 0;
}
