// Opens arbitrary bytes as a font program and writes the program a PDF embeds for a set of glyphs
// chosen from the input's last eight bytes (with a width map for some of them). The write either
// raises an engine error or gives a file whose directory, checksums, loca and metrics hold, that
// opens again and whose glyphs all build.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/fonts/programs/ttf_table_set.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

class CDiscardingBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double, double) override {}
  void LineTo(double, double) override {}
  void QuadTo(double, double, double, double) override {}
  void CurveTo(double, double, double, double, double, double) override {}
  void ClosePath() override {}
  void EndGlyph() override {}
};

void Check(bool condition) {
  if (!condition) std::abort();
}

uint32_t Checksum(FontBytes bytes, uint32_t offset, uint32_t length) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (uint32_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < length ? bytes.U8(uint64_t{offset} + i + k) : 0);
    sum += word;
  }
  return sum;
}

// True when the source face has every table the subset needs: then the written file is a subset.
bool Subsettable(const uint8_t* data, uint32_t size) {
  TTFTableSet set;
  uint32_t face = 0;
  ReadFontTables(set, data, size, face, false, nullptr, nullptr, nullptr, 1);
  const auto length = [&](const char* tag) {
    const TTFTable* t = set.FindTable(FontTag(tag[0], tag[1], tag[2], tag[3]));
    return t ? int64_t{t->GetLength()} : -1;
  };
  if (length("glyf") < 0 || length("hmtx") < 0 || length("maxp") < 6 || length("head") < 54 ||
      length("hhea") < 36 || length("CFF ") >= 0)
    return false;
  const TTFTable* head = set.FindTable(FontTag('h', 'e', 'a', 'd'));
  const uint32_t entry = FontBytes{head->GetData(), head->GetLength()}.U16(50) == 0 ? 2 : 4;
  const TTFTable* maxp = set.FindTable(FontTag('m', 'a', 'x', 'p'));
  return length("loca") >= 2 * entry && FontBytes{maxp->GetData(), maxp->GetLength()}.U16(4) != 0;
}

// The sfnt structure of a written file: records inside the file, checksums, the file's sum, and
// for a subset loca, maxp, hhea and hmtx that agree.
void CheckFile(FontBytes file, bool subset) {
  Check(file.length >= 12 && file.length % 4 == 0);
  const uint32_t count = file.U16(4);
  Check(file.Has(12, uint64_t{count} * 16));
  FontBytes loca, glyf, head, maxp, hhea, hmtx;
  uint32_t previousTag = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = 12 + 16 * i;
    const uint32_t tag = file.U32(record), offset = file.U32(record + 8), length = file.U32(record + 12);
    Check(i == 0 || tag > previousTag);
    previousTag = tag;
    Check(offset % 4 == 0 && file.Has(offset, length));
    FontBytes table = file.Sub(offset, length);
    uint32_t sum = Checksum(file, offset, length);
    if (tag == FontTag('h', 'e', 'a', 'd') && length >= 12) sum -= table.U32(8);
    Check(sum == file.U32(record + 4));
    if (tag == FontTag('l', 'o', 'c', 'a')) loca = table;
    if (tag == FontTag('g', 'l', 'y', 'f')) glyf = table;
    if (tag == FontTag('h', 'e', 'a', 'd')) head = table;
    if (tag == FontTag('m', 'a', 'x', 'p')) maxp = table;
    if (tag == FontTag('h', 'h', 'e', 'a')) hhea = table;
    if (tag == FontTag('h', 'm', 't', 'x')) hmtx = table;
  }
  if (head.length >= 12) Check(Checksum(file, 0, file.length) == 0xB1B0AFBAu);
  if (!subset) return;
  const uint32_t glyphs = maxp.U16(4);
  const bool shortOffsets = head.U16(50) == 0;
  Check(glyphs >= 1 && loca.length == (glyphs + 1) * (shortOffsets ? 2u : 4u));
  uint64_t previous = 0;
  for (uint32_t g = 0; g <= glyphs; ++g) {
    const uint64_t at = shortOffsets ? uint64_t{loca.U16(2 * g)} * 2 : loca.U32(4 * g);
    Check(at >= previous && at <= glyf.length);
    previous = at;
  }
  const uint32_t longMetrics = hhea.U16(34);
  Check(longMetrics >= 1 && longMetrics <= glyphs);
  Check(hmtx.length == 4 * longMetrics + 2 * (glyphs - longMetrics) || hmtx.length == 4 * glyphs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1u << 20)) return 0;
  uint64_t choice = 0;
  for (size_t i = size - 8; i < size; ++i) choice = choice << 8 | data[i];
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  bytes->Write(data, static_cast<uint32_t>(size));
  ISmartPtr<IStream> holder = bytes;
  ISmartPtr<IFontFile> font = CreateFontFile(holder, 0, nullptr, 1);
  if (!font || font->GetFormat() != FontFormatTrueType) return 0;

  // Up to 63 glyphs, some past the font's end, a width for every third.
  const uint32_t glyphCount = font->GetGlyphCount();
  FontGlyphMap used;
  FontWidthMap widths;
  const uint32_t wanted = choice & 63;
  uint64_t state = choice | 1;
  for (uint32_t i = 0; i < wanted; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const uint16_t g = static_cast<uint16_t>((state >> 33) % (glyphCount + 4));
    used[g] = 0;
    if (i % 3 == 0) widths[g] = static_cast<double>(static_cast<int32_t>(state >> 40) % 4000) / 1000;
  }
  const bool withWidths = (choice >> 6) & 1;
  const bool subset = Subsettable(data, static_cast<uint32_t>(size));

  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ISmartPtr<IStream> target = out;
  try {
    font->WriteFontProgram(target, &used, withWidths ? &widths : nullptr);
  } catch (const CException& e) {
    Check(e.GetCode() == ErrorInvalidFormat);
    return 0;
  }
  tq_vector<uint8_t> written(static_cast<size_t>(out->GetSize()));
  out->Rewind();
  if (!written.empty()) out->Read(written.data(), static_cast<uint32_t>(written.size()));
  CheckFile(FontBytes{written.data(), static_cast<uint32_t>(written.size())}, subset);

  ISmartPtr<IStream> again = out;
  out->Rewind();
  ISmartPtr<IFontFile> reopened = CreateFontFile(again, 0, nullptr, 1);
  Check(reopened && (!font->IsValid() || reopened->IsValid()));
  const uint32_t count = reopened->GetGlyphCount();
  for (uint32_t g = 0; g < count && g < 4096; ++g) {
    CDiscardingBuilder builder;
    reopened->BuildGlyph(g, &builder, 0);
    reopened->GetAdvanceWidth(g);
  }
  return 0;
}
