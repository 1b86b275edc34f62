/*
 * Measures runs set in an XPS font part and recovers characters from stored glyph codes. For
 * measuring, a run and its style are wrapped as a CXPSGlyphRun and handed to the measurer, with
 * the font part presented under its URI. For recovery, the part's face is loaded, its character
 * map is inverted, and the codes are walked cluster by cluster.
 */
#include "engine/content/text/xps_glyph_run.h"

#include <algorithm>
#include <string_view>
#include <vector>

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
    // A part without a URI keeps an empty name.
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

// The style's values are copied here, whereas characters and codes are fetched from the run at
// each call.
CXPSGlyphRun::CXPSGlyphRun(CSubString* run, CTextStyle* style) : m_run(run) {
  if (XPS::CXPSFont* font = XPSFontOf(style->GetFontData())) m_font = MakeRef<CXPSFontName>(font);
  m_style.simulations = style->GetSimulations();
  m_style.bidiLevel = style->GetBidiLevel();
  m_style.sideways = style->IsSideways();
  m_style.emSize = style->GetFontSize();
}

uint32_t CXPSGlyphRun::GetUnicodeCount() { return m_run->GetCharacters(false).Count(); }

const char16_t* CXPSGlyphRun::GetUnicode() { return m_run->GetCharacters(false).Data(); }

// Counts the bytes of the stored code text, not glyphs.
uint32_t CXPSGlyphRun::GetIndicesCount() { return m_run->GetStoredCodes().Count(); }

const char* CXPSGlyphRun::GetIndices() {
  return reinterpret_cast<const char*>(m_run->GetStoredCodes().Data());
}

bool IsXPSFontStyle(CTextStyle* style) { return style && XPSFontOf(style->GetFontData()) != nullptr; }

void MeasureXPSRun(CSubString* run, CTextStyle* style, Graphics::IGlyphsMeasure* measure,
                   tq_vector<Graphics::GlyphClusterBox>& boxes) {
  // Cleared first, so a run that cannot be measured yields no boxes instead of old ones.
  boxes.clear();
  if (!run || !measure || !IsXPSFontStyle(style)) return;
  CXPSGlyphRun glyphs(run, style);
  measure->MeasureRichGlyphs(&glyphs, boxes);
}

void DeriveXPSCharacters(CTextStyle* style, const tq_array<uint8_t>& codes, tq_array<char16_t>& chars) {
  XPS::CXPSFont* part = style ? XPSFontOf(style->GetFontData()) : nullptr;
  // Leaving here keeps `chars` as it was; past this point it is replaced.
  if (!part || codes.Count() == 0) return;
  ISmartPtr<IFontEx> font = MakeRef<CXPSFontName>(part);
  ISmartPtr<Graphics::XPSGlyphsMeasure> measure = MakeRef<Graphics::XPSGlyphsMeasure>(nullptr, nullptr);
  TComPtr<IDWriteFontFace> face = TComPtr<IDWriteFontFace>::Adopt(measure->LoadFontFromObject(font.Get(), 0));
  // Glyph to character: the lowest code point of the basic plane that maps to each glyph.
  std::vector<char16_t> characterOf;
  // Without a face the table stays empty and every character becomes "?".
  if (face) {
    std::vector<uint32_t> points(0xFFFE);
    // Covers 1 to 0xFFFE.
    for (uint32_t i = 0; i < points.size(); ++i) points[i] = i + 1;
    std::vector<uint16_t> glyphs(points.size(), 0);
    if (SUCCEEDED(
            face->GetGlyphIndices(points.data(), static_cast<uint32_t>(points.size()), glyphs.data()))) {
      characterOf.assign(0x10000, 0);
      for (uint32_t i = 0; i < points.size(); ++i) {
        const uint32_t point = points[i];
        // Glyph 0 stands for a missing character, and a surrogate half is no character by itself,
        // so neither enters the table.
        if (glyphs[i] && !characterOf[glyphs[i]] && !(point >= 0xD800 && point <= 0xDFFF))
          characterOf[glyphs[i]] = static_cast<char16_t>(point);
      }
    }
  }
  const uint8_t* bytes = codes.Data();
  const uint32_t count = codes.Count();
  XPSCluster cluster{};
  tq_array<char16_t> derived;
  for (uint32_t at = 0; NextXPSCluster(bytes, count, at, cluster); at = cluster.end) {
    // The cluster's entries follow its "(u:g)" prefix, one per glyph up to the next ";".
    uint32_t p = cluster.begin;
    // If the ")" is missing, p ends beyond the cluster, no entry is read and the units are all
    // filled with "?".
    if (p < cluster.end && bytes[p] == '(') {
      while (p < cluster.end && bytes[p] != ')') ++p;
      ++p;
    }
    uint32_t written = 0;
    // For "36,55;37" the first pass reads 36 and skips ",55"; the second reads 37.
    for (uint32_t g = 0; g < cluster.glyphs && p <= cluster.end; ++g) {
      uint32_t index = 0;
      bool digits = false;
      while (p < cluster.end && bytes[p] >= '0' && bytes[p] <= '9') {
        // Clamping keeps long digit runs from overflowing: 70000 becomes 65535.
        index = std::min<uint32_t>(index * 10 + (bytes[p] - '0'), 0xFFFF);
        digits = true;
        ++p;
      }
      while (p < cluster.end && bytes[p] != ';') ++p;
      ++p;
      // In "(1:2)40;41" glyph 41 has no code unit left and is dropped.
      if (written >= cluster.units) continue;
      const char16_t c = digits && index < characterOf.size() ? characterOf[index] : 0;
      derived.Append(c ? c : u'?');
      ++written;
    }
    // In "(2:1)45" the second unit has no glyph and gets "?", so the derived length matches the
    // clusters' unit total.
    for (; written < cluster.units; ++written) derived.Append(u'?');
  }
  chars.Clear();
  chars.Append(derived.Data(), derived.Count());
}

}  // namespace TQ::Content
