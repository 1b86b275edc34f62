// Opens arbitrary bytes as a font program and writes it as TrueType (with a code map taken from
// the program, so that sfnt programs are rewritten too). An engine error is an answer; otherwise
// the written file must hold together: the directory inside the file, every table's checksum
// and the file's, a loca that the writer made ascending inside glyf, a file that opens again with
// the same glyph count and whose every glyph builds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"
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

uint32_t Get32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

uint32_t Sum(const uint8_t* data, uint64_t length) {
  uint32_t sum = 0;
  for (uint64_t i = 0; i < length; i += 4) {
    uint8_t word[4] = {0, 0, 0, 0};
    for (uint64_t k = 0; k < 4 && i + k < length; ++k) word[k] = data[i + k];
    sum += Get32(word);
  }
  return sum;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The sfnt structure of a written file; `ownGlyphs` when the writer made loca and glyf.
void CheckSfnt(const uint8_t* file, uint64_t size, bool ownGlyphs) {
  Check(size >= 12);
  const uint32_t count = Get16(file + 4);
  Check(12 + 16 * uint64_t{count} <= size);
  const uint8_t *loca = nullptr, *head = nullptr;
  uint32_t locaLength = 0, glyfLength = 0, headLength = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = file + 12 + 16 * i;
    const uint32_t tag = Get32(record), offset = Get32(record + 8), length = Get32(record + 12);
    Check(offset % 4 == 0 && uint64_t{offset} + length <= size);
    uint32_t sum = Sum(file + offset, length);
    if (tag == FontTag('h', 'e', 'a', 'd') && length >= 12) {
      sum -= Get32(file + offset + 8);
      head = file + offset;
      headLength = length;
    }
    Check(sum == Get32(record + 4));
    if (tag == FontTag('l', 'o', 'c', 'a')) loca = file + offset, locaLength = length;
    if (tag == FontTag('g', 'l', 'y', 'f')) glyfLength = length;
  }
  if (head) Check(Sum(file, size) == 0xB1B0AFBAu);
  if (ownGlyphs) {
    Check(loca && head && headLength >= 54 && Get16(head + 50) == 1);
    uint32_t previous = 0;
    for (uint32_t at = 0; at + 4 <= locaLength; at += 4) {
      const uint32_t offset = Get32(loca + at);
      Check(offset >= previous && offset <= glyfLength);
      previous = offset;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  if (size) bytes->Write(data, static_cast<uint32_t>(size));
  ISmartPtr<IStream> holder = bytes;
  ISmartPtr<IFontFile> font = CreateFontFile(holder, 0, nullptr, 1);
  if (!font || !font->IsValid() || font->GetGlyphCount() > 4096) return 0;
  auto* sfnt = dynamic_cast<CTrueTypeFont*>(font.Get());
  if (sfnt && sfnt->IsVariable() && size % 2) sfnt->SelectVariation(0x050E);

  // A code map from the program's own answers, with a few codes of its bytes.
  FontGlyphMap map;
  for (uint32_t code = 0x20; code < 0x80; ++code) map[static_cast<uint16_t>(code)] = font->GlyphIdFromCode(code, false);
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) map[Get16(data + i)] = Get16(data + i + 2);

  ISmartPtr<CMemoryStream> written = CMemoryStream::Create();
  ISmartPtr<IStream> out = written;
  try {
    font->WriteTrueType(out, nullptr, &map);
  } catch (const CException&) {
    return 0;
  }
  uint64_t length = 0;
  const uint8_t* file = written->GetBuffer(length, 0);
  Check(file && length == written->GetSize());
  const bool ownGlyphs = !sfnt || sfnt->HasVariationInstance();
  CheckSfnt(file, length, ownGlyphs);

  ISmartPtr<IStream> again = written;
  ISmartPtr<IFontFile> reopened = CreateFontFile(again, 0, nullptr, 1);
  Check(reopened != nullptr);
  if (ownGlyphs) {
    Check(reopened->IsValid() && reopened->GetGlyphCount() == font->GetGlyphCount());
    for (uint32_t g = 0; g < reopened->GetGlyphCount(); ++g) {
      CDiscardingBuilder builder;
      reopened->BuildGlyph(g, &builder, 0);
    }
  }
  return 0;
}
