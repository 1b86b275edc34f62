// Reads arbitrary bytes as a Type 1 program, plain and as a slanted multiple-master substitute,
// then runs every query and draws every glyph. Malformed programs must give an invalid font or
// empty answers: any exception, crash, hang or sanitizer report is a fault.

#include <cstddef>
#include <cstdint>

#include "engine/fonts/programs/type1_font.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  if (size) bytes->Write(data, static_cast<uint32_t>(size));
  // Odd sizes also try the multiple-master path with a target width and a slant.
  const bool mm = size % 2 == 1;
  ISmartPtr<CType1Font> font = MakeRef<CType1Font>(bytes.Get(), nullptr, mm ? 400.0 : 0.0, mm ? 12.0 : 0.0);

  WString name;
  font->GetFamilyName(name);
  font->GetPostScriptName(name);
  font->GlyphIdFromName(0, ".notdef", nullptr);
  tq_set<AString> names;
  font->GetGlyphNames(names);
  AString encoding[256];
  font->GetBuiltinEncoding(encoding);
  font->GetBBox();
  const uint32_t count = font->GetGlyphCount();
  for (uint32_t g = 0; g <= count && g < 4096; ++g) {
    CDiscardingBuilder builder;
    font->BuildGlyph(g, &builder, mm ? 0.5 : 0);
    font->BuildGlyph(g, &builder, -0.6);
    font->GetAdvanceWidth(g);
  }
  return 0;
}
