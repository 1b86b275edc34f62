/*
 * Creates text formats, text layouts and ellipsis signs, and holds the sign's own drawing code.
 * The creation functions clear the output pointer, check their arguments and pass a new object to
 * HandOut. Settings travel as a FormatProps: CreateTextFormat fills one from its arguments, while
 * layouts and signs get theirs from ReadFormat, which copies an existing format through its public
 * getters. A layout or sign therefore works from the settings as they were when it was created.
 */
#include "platform/dwrite/layout_text.h"

#include <memory>

#include "platform/dwrite/layout_fonts.h"
#include "platform/dwrite/layout_text_impl.h"
#include "platform/dwrite/text_layout.h"

namespace TQ::Platform::DWrite {
namespace {

class CTextFormat final : public TFormat<IDWriteTextFormat> {
 public:
  explicit CTextFormat(const FormatProps& props) : TFormat(props) {}
};

// A single ellipsis glyph as an inline object. Its font is looked up on the first Draw or
// GetMetrics and kept, so creating a sign costs no font work. Without a usable font it still
// succeeds, drawing nothing and reporting zero metrics.
class CEllipsisSign final : public TComObject<IEllipsisSign> {
 public:
  CEllipsisSign(IDWriteFactory* factory, const FormatProps& props) : m_factory(factory), m_props(props) {}

  HRESULT Draw(void* context, IDWriteTextRenderer* renderer, float originX, float originY, bool,
               bool isRightToLeft, IUnknown* effect) override {
    if (!renderer) return E_INVALIDARG;
    if (!Prepare()) return S_OK;
    const float scale = m_props.size / m_font->metrics.designUnitsPerEm;
    DWRITE_GLYPH_RUN run{m_font->face.Get(), m_props.size, 1,     &m_glyph,
                         &m_advance,         &m_offset,    false, isRightToLeft ? 1u : 0u};
    // The origin passed in is the top left corner of the object. A glyph run wants the baseline,
    // so the ascent is added, and a right-to-left run wants its right edge, so the advance is
    // added.
    return renderer->DrawGlyphRun(context, originX + (isRightToLeft ? m_advance : 0),
                                  originY + m_font->metrics.ascent * scale, DWRITE_MEASURING_MODE_NATURAL,
                                  &run, nullptr, effect);
  }
  HRESULT GetMetrics(DWRITE_INLINE_OBJECT_METRICS* metrics) override {
    if (!metrics) return E_INVALIDARG;
    *metrics = DWRITE_INLINE_OBJECT_METRICS{};
    if (!Prepare()) return S_OK;
    const float scale = m_props.size / m_font->metrics.designUnitsPerEm;
    metrics->width = m_advance;
    metrics->height = (m_font->metrics.ascent + m_font->metrics.descent) * scale;
    metrics->baseline = m_font->metrics.ascent * scale;
    return S_OK;
  }
  HRESULT GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) override {
    if (!overhangs) return E_INVALIDARG;
    *overhangs = DWRITE_OVERHANG_METRICS{};
    return S_OK;
  }
  HRESULT GetBreakConditions(DWRITE_BREAK_CONDITION* before, DWRITE_BREAK_CONDITION* after) override {
    if (!before || !after) return E_INVALIDARG;
    *before = DWRITE_BREAK_CONDITION_NEUTRAL;
    *after = DWRITE_BREAK_CONDITION_NEUTRAL;
    return S_OK;
  }

 private:
  // Must succeed before m_font, m_glyph or m_advance is used. A non-null m_font is the lasting
  // sign of success, so each failure path below has to reset it.
  bool Prepare() {
    if (m_prepared) return m_font != nullptr;
    // Set before the work starts, so a failed lookup is remembered and not repeated on later
    // calls.
    m_prepared = true;
    m_font = ResolveFont(m_factory.Get(), m_props.collection.Get(), m_props.family, m_props.weight,
                         m_props.stretch, m_props.style);
    // The fallback family is tried both when the wanted font is not found and when it has no
    // ellipsis. If the fallback does not resolve either, a font found first stays in use.
    if (!m_font || !HasCharacter(*m_font, kEllipsis)) {
      const std::u16string fallback = FallbackFamily(m_props.family, kEllipsis);
      if (!fallback.empty()) {
        if (auto other = ResolveFont(m_factory.Get(), nullptr, fallback, m_props.weight, m_props.stretch,
                                     m_props.style))
          m_font = other;
      }
    }
    if (!m_font || !m_font->face) {
      m_font = nullptr;
      return false;
    }
    const uint32_t cp = kEllipsis;
    DWRITE_GLYPH_METRICS gm{};
    if (FAILED(m_font->face->GetGlyphIndices(&cp, 1, &m_glyph)) ||
        FAILED(m_font->face->GetDesignGlyphMetrics(&m_glyph, 1, &gm, false))) {
      m_font = nullptr;
      return false;
    }
    // An advance of 1024 units at size 16 with 2048 units per em is 8.
    m_advance = gm.advanceWidth * m_props.size / m_font->metrics.designUnitsPerEm;
    return true;
  }

  TComPtr<IDWriteFactory> m_factory;
  FormatProps m_props;
  bool m_prepared = false;
  std::shared_ptr<const ResolvedFont> m_font;
  uint16_t m_glyph = 0;
  float m_advance = 0;
  DWRITE_GLYPH_OFFSET m_offset{0, 0};
};

}  // namespace

// A null format gives the default properties. It relies on the interface alone, so the format need
// not be a CTextFormat.
FormatProps ReadFormat(IDWriteTextFormat* format) {
  FormatProps props;
  if (!format) return props;
  // The reported length leaves out the terminating null, which the getter also writes, hence the
  // extra element. Assigning from c_str() drops it again; if the getter fails, the default family
  // stays.
  std::u16string family(format->GetFontFamilyNameLength() + 1, u'\0');
  if (SUCCEEDED(format->GetFontFamilyName(family.data(), static_cast<uint32_t>(family.size()))))
    props.family.assign(family.c_str());
  // The collection and the trimming sign come back as references that the smart pointers in props
  // then own.
  format->GetFontCollection(props.collection.ReleaseAndGetAddressOf());
  props.weight = format->GetFontWeight();
  props.style = format->GetFontStyle();
  props.stretch = format->GetFontStretch();
  props.size = format->GetFontSize();
  std::u16string locale(format->GetLocaleNameLength() + 1, u'\0');
  if (SUCCEEDED(format->GetLocaleName(locale.data(), static_cast<uint32_t>(locale.size()))))
    props.locale.assign(locale.c_str());
  props.textAlignment = format->GetTextAlignment();
  props.paragraphAlignment = format->GetParagraphAlignment();
  props.wordWrapping = format->GetWordWrapping();
  props.readingDirection = format->GetReadingDirection();
  props.flowDirection = format->GetFlowDirection();
  props.tabStop = format->GetIncrementalTabStop();
  format->GetTrimming(&props.trimming, props.trimmingSign.ReleaseAndGetAddressOf());
  format->GetLineSpacing(&props.lineSpacingMethod, &props.lineSpacing, &props.baseline);
  return props;
}

HRESULT CreateTextFormatObject(IDWriteFactory*, const FormatProps& props, IDWriteTextFormat** format) {
  if (!format) return E_INVALIDARG;
  *format = nullptr;
  // The checks stand here, so values handed to CreateTextFormat are tested before an object
  // exists.
  if (!ValidWeight(props.weight) || !ValidStretch(props.stretch) || !ValidStyle(props.style) ||
      !ValidSize(props.size))
    return E_INVALIDARG;
  return HandOut<IDWriteTextFormat>(new CTextFormat(props), format);
}

HRESULT CreateTextLayoutObject(IDWriteFactory* factory, const char16_t* text, uint32_t length,
                               IDWriteTextFormat* format, float maxWidth, float maxHeight,
                               IDWriteTextLayout** layout) {
  if (!layout) return E_INVALIDARG;
  *layout = nullptr;
  // Written as a negated comparison so that a size that is not a number is refused along with
  // negative ones. Zero and infinity pass.
  if (!format || (!text && length > 0) || !(maxWidth >= 0) || !(maxHeight >= 0)) return E_INVALIDARG;
  return HandOut<IDWriteTextLayout>(
      new CTextLayout(factory, ReadFormat(format), text ? text : u"", length, maxWidth, maxHeight), layout);
}

HRESULT CreateEllipsisSignObject(IDWriteFactory* factory, IDWriteTextFormat* format,
                                 IDWriteInlineObject** sign) {
  if (!sign) return E_INVALIDARG;
  *sign = nullptr;
  if (!format) return E_INVALIDARG;
  return HandOut<IDWriteInlineObject>(new CEllipsisSign(factory, ReadFormat(format)), sign);
}

HRESULT CreateTextFormat(IDWriteFactory* factory, const char16_t* fontFamilyName,
                         IDWriteFontCollection* fontCollection, DWRITE_FONT_WEIGHT fontWeight,
                         DWRITE_FONT_STYLE fontStyle, DWRITE_FONT_STRETCH fontStretch, float fontSize,
                         const char16_t* localeName, IDWriteTextFormat** textFormat) {
  if (!fontFamilyName || !localeName) {
    // The output is cleared on this early return too, as it is on the failures inside
    // CreateTextFormatObject, which also deals with a null textFormat.
    if (textFormat) *textFormat = nullptr;
    return E_INVALIDARG;
  }
  FormatProps props;
  props.family = fontFamilyName;
  props.collection = fontCollection;
  props.weight = fontWeight;
  props.style = fontStyle;
  props.stretch = fontStretch;
  props.size = fontSize;
  props.locale = localeName;
  // Tab stops start at four times the font size: size 12 gives 48.
  props.tabStop = fontSize * 4;
  return CreateTextFormatObject(factory, props, textFormat);
}

HRESULT CreateTextLayout(IDWriteFactory* factory, const char16_t* string, uint32_t stringLength,
                         IDWriteTextFormat* textFormat, float maxWidth, float maxHeight,
                         IDWriteTextLayout** textLayout) {
  return CreateTextLayoutObject(factory, string, stringLength, textFormat, maxWidth, maxHeight, textLayout);
}

HRESULT CreateEllipsisTrimmingSign(IDWriteFactory* factory, IDWriteTextFormat* textFormat,
                                   IDWriteInlineObject** trimmingSign) {
  return CreateEllipsisSignObject(factory, textFormat, trimmingSign);
}

}  // namespace TQ::Platform::DWrite
