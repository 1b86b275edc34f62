// Opens arbitrary bytes as a font program of unknown format, then runs every query and draws
// every glyph. Font readers answer malformed data with an invalid font or empty answers: any
// exception, crash, hang or sanitizer report is a fault.

#include <cstddef>
#include <cstdint>

#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

class CDiscardingBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  void BeginGlyph(uint32_t) override { ++m_calls; }
  void MoveTo(double, double) override { ++m_calls; }
  void LineTo(double, double) override { ++m_calls; }
  void QuadTo(double, double, double, double) override { ++m_calls; }
  void CurveTo(double, double, double, double, double, double) override { ++m_calls; }
  void ClosePath() override { ++m_calls; }
  void EndGlyph() override { ++m_calls; }

 private:
  uint64_t m_calls = 0;
};

void DrawAll(IFontFile* font) {
  const uint32_t count = font->GetGlyphCount();
  for (uint32_t g = 0; g <= count && g < 4096; ++g) {
    CDiscardingBuilder builder;
    font->BuildGlyph(g, &builder, 0);
    font->GetAdvanceWidth(g);
    font->GetVerticalGlyph(static_cast<uint16_t>(g));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  if (size) bytes->Write(data, static_cast<uint32_t>(size));
  ISmartPtr<IStream> holder = bytes;
  ISmartPtr<IFontFile> font = CreateFontFile(holder, 0, nullptr, 1);
  if (!font) return 0;

  WString name;
  font->GetFamilyName(name);
  font->GetPostScriptName(name);
  const char16_t unicode = u'A';
  for (uint32_t code : {0u, 0x20u, 0x41u, 0xF041u, 0x1F600u}) {
    font->GlyphIdFromCode(code, true);
    font->GlyphIdFromCode(code, false);
    font->GlyphIdFromName(code, "A", &unicode);
    font->GlyphIdFromName(code, "space", nullptr);
  }
  const uint16_t codes[] = {0x20, 0x41, 0xF041};
  font->CountMappedCodes(codes, 3);
  tq_vector<uint16_t> ranges;
  font->GetCodeRanges(ranges);
  tq_set<AString> names;
  font->GetGlyphNames(names);
  AString encoding[256];
  font->GetBuiltinEncoding(encoding);
  font->GetLineHeight(12);
  font->GetBBox();
  font->GetAscent(), font->GetDescent(), font->GetLineGap(), font->GetItalicAngle();
  font->GetWeight(), font->GetWidthClass(), font->IsItalic(), font->HasUnicodeCmap();
  DrawAll(font.Get());
  // A variable sfnt font again, as its bold instance.
  if (auto* sfnt = dynamic_cast<CTrueTypeFont*>(font.Get()); sfnt && sfnt->IsVariable()) {
    sfnt->SelectVariation(0x050E);
    DrawAll(font.Get());
  }
  return 0;
}
