// Reads arbitrary bytes as a CFF program (or, for an OpenType file, its 'CFF ' table, as the
// sfnt reader hands it over), then runs every query, draws every glyph and subsets it. Malformed programs
// must give an invalid font or empty answers: any exception, crash, hang or sanitizer report is
// a fault.

#include <cstddef>
#include <cstdint>

#include "engine/fonts/programs/cff_font.h"
#include "engine/fonts/programs/cff_subset.h"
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

uint32_t U32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The 'CFF ' or 'CFF2' table of an sfnt file, or the whole input.
void FindProgram(const uint8_t* data, size_t size, uint64_t& offset, uint32_t& length) {
  offset = 0, length = 0;
  if (size < 12 || U32(data) != 0x4F54544F) return;  // "OTTO"
  const uint32_t tables = (data[4] << 8) | data[5];
  for (uint32_t i = 0; i < tables && 12 + 16 * (i + 1) <= size; ++i) {
    const uint8_t* record = data + 12 + 16 * i;
    if (U32(record) == 0x43464620 || U32(record) == 0x43464632) {  // "CFF ", "CFF2"
      offset = U32(record + 8);
      length = U32(record + 12);
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  if (size) bytes->Write(data, static_cast<uint32_t>(size));
  uint64_t offset = 0;
  uint32_t length = 0;
  FindProgram(data, size, offset, length);
  ISmartPtr<CCFFFont> font = MakeRef<CCFFFont>(bytes.Get(), offset, length, nullptr);

  WString name;
  font->GetFamilyName(name);
  font->GetPostScriptName(name);
  for (uint32_t code : {0u, 0x41u, 1000u, 9000u, 70000u}) font->GlyphIdFromCode(code, false);
  font->GlyphIdFromName(0, "A", nullptr);
  tq_set<AString> names;
  font->GetGlyphNames(names);
  AString encoding[256];
  font->GetBuiltinEncoding(encoding);
  const uint32_t count = font->GetGlyphCount();
  for (uint32_t g = 0; g <= count && g < 4096; ++g) {
    CDiscardingBuilder builder;
    font->BuildGlyph(g, &builder, 0);
    font->GetAdvanceWidth(g);
  }
  tq_vector<uint16_t> kept;
  for (uint32_t g = 0; g < count && g < 4; ++g) kept.push_back(static_cast<uint16_t>(g));
  if (!kept.empty() && offset + length <= size)
    SubsetCFF(data + offset, length ? length : static_cast<uint32_t>(size - offset), kept);
  if (offset + length <= size)
    InstanceCFF2(data + offset, length ? length : static_cast<uint32_t>(size - offset), {}, "F");
  return 0;
}
