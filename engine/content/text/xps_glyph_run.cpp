#include "engine/content/text/xps_glyph_run.h"

#include <string_view>

#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/os/system_tools.h"
#include "engine/xps/xps_font.h"

namespace TQ::Content {

namespace {

XPS::CXPSFont* XPSFontOf(IRefObject* data) {
  return data && data->GetType() == XPS::CXPSFont::kKind ? dynamic_cast<XPS::CXPSFont*>(data) : nullptr;
}

// The font part under its URI, the key the measurer's collection keeps its faces under.
class CXPSFontName final : public CRefCounter<IFontEx> {
 public:
  explicit CXPSFontName(XPS::CXPSFont* font) : m_font(font) {
    const char16_t* uri = font->GetFontUri();
    if (uri)
      m_name = OS::CSystemTools::Instance()->WideToMultiByte(
          uri, static_cast<int32_t>(std::u16string_view(uri).size()), 0);
  }
  const char* GetName() override { return m_name.c_str(); }
  void GetData(ISmartPtr<IStream>& stream) override { m_font->GetData(stream); }

 private:
  ~CXPSFontName() override = default;
  ISmartPtr<XPS::CXPSFont> m_font;
  AString m_name;
};

}  // namespace

CXPSGlyphRun::CXPSGlyphRun(CSubString* run, CTextStyle* style) : m_run(run) {
  if (XPS::CXPSFont* font = XPSFontOf(style->GetFontData())) m_font = MakeRef<CXPSFontName>(font);
  m_style.simulations = style->GetSimulations();
  m_style.bidiLevel = style->GetBidiLevel();
  m_style.sideways = style->IsSideways();
  m_style.emSize = style->GetFontSize();
}

uint32_t CXPSGlyphRun::GetUnicodeCount() { return m_run->GetCharacters(false).Count(); }

const char16_t* CXPSGlyphRun::GetUnicode() { return m_run->GetCharacters(false).Data(); }

uint32_t CXPSGlyphRun::GetIndicesCount() { return m_run->GetStoredCodes().Count(); }

const char* CXPSGlyphRun::GetIndices() {
  return reinterpret_cast<const char*>(m_run->GetStoredCodes().Data());
}

bool IsXPSFontStyle(CTextStyle* style) { return style && XPSFontOf(style->GetFontData()) != nullptr; }

void MeasureXPSRun(CSubString* run, CTextStyle* style, Graphics::IGlyphsMeasure* measure,
                   tq_vector<Graphics::GlyphClusterBox>& boxes) {
  boxes.clear();
  if (!run || !measure || !IsXPSFontStyle(style)) return;
  CXPSGlyphRun glyphs(run, style);
  measure->MeasureRichGlyphs(&glyphs, boxes);
}

}  // namespace TQ::Content
