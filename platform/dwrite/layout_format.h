/*
 * Holds the properties of a paragraph and its font, and implements the COM setters and getters
 * over them once for any interface with the format methods. A setter validates its arguments,
 * stores them in the shared FormatProps and then calls the virtual Changed, which does nothing
 * here and which a derived class overrides to react. A refused argument leaves the properties as
 * they were and does not call Changed. The Valid helpers and CopyName are free functions, so code
 * outside the template can apply the same limits.
 */
#pragma once
// The paragraph and font properties shared by text formats and text layouts: a format carries them
// into the layouts made from it, a layout applies them to its whole text.

#include <cmath>
#include <string>

#include "platform/dwrite/dwrite.h"

namespace TQ::Platform::DWrite {

struct FormatProps {
  std::u16string family;
  TComPtr<IDWriteFontCollection> collection;
  DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
  DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
  DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
  float size = 12;
  std::u16string locale;
  DWRITE_TEXT_ALIGNMENT textAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
  DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
  DWRITE_WORD_WRAPPING wordWrapping = DWRITE_WORD_WRAPPING_WRAP;
  DWRITE_READING_DIRECTION readingDirection = DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  DWRITE_FLOW_DIRECTION flowDirection = DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM;
  float tabStop = 48;
  DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
  TComPtr<IDWriteInlineObject> trimmingSign;
  DWRITE_LINE_SPACING_METHOD lineSpacingMethod = DWRITE_LINE_SPACING_METHOD_DEFAULT;
  float lineSpacing = 0;
  float baseline = 0;
};

inline bool ValidWeight(DWRITE_FONT_WEIGHT w) { return w >= 1 && w <= 999; }
inline bool ValidStretch(DWRITE_FONT_STRETCH s) { return s >= 1 && s <= 9; }
inline bool ValidStyle(DWRITE_FONT_STYLE s) { return s <= DWRITE_FONT_STYLE_ITALIC; }
// NaN and infinity fail the finite test. The upper limit keeps products of size and font metrics
// well within float range.
inline bool ValidSize(float size) { return std::isfinite(size) && size > 0 && size <= 1e6f; }

// Copies a name into a caller's buffer of `size` units (the terminating null included).
inline HRESULT CopyName(const std::u16string& name, char16_t* buffer, uint32_t size) {
  // The name lengths reported by the getters leave out the terminator, so a caller passes length +
  // 1. For "Arial" a size of 6 succeeds; a size of 5 stores an empty string and returns
  // E_NOT_SUFFICIENT_BUFFER, and a size of 0 writes nothing.
  if (!buffer) return E_INVALIDARG;
  if (size < name.size() + 1) {
    if (size > 0) buffer[0] = 0;
    return E_NOT_SUFFICIENT_BUFFER;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  return S_OK;
}

// The format operations over FormatProps; `Changed` tells a layout to lay out again.
template <class I>
class TFormat : public TComObject<I> {
 public:
  using I::GetFontCollection;
  using I::GetFontFamilyName;
  using I::GetFontFamilyNameLength;
  using I::GetFontSize;
  using I::GetFontStretch;
  using I::GetFontStyle;
  using I::GetFontWeight;
  HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT v) override {
    if (v > DWRITE_TEXT_ALIGNMENT_JUSTIFIED) return E_INVALIDARG;
    return Set(m_props.textAlignment, v);
  }
  HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT v) override {
    if (v > DWRITE_PARAGRAPH_ALIGNMENT_CENTER) return E_INVALIDARG;
    return Set(m_props.paragraphAlignment, v);
  }
  HRESULT SetWordWrapping(DWRITE_WORD_WRAPPING v) override {
    if (v > DWRITE_WORD_WRAPPING_CHARACTER) return E_INVALIDARG;
    return Set(m_props.wordWrapping, v);
  }
  HRESULT SetReadingDirection(DWRITE_READING_DIRECTION v) override {
    // Vertical text is not laid out here.
    if (v > DWRITE_READING_DIRECTION_RIGHT_TO_LEFT) return E_INVALIDARG;
    return Set(m_props.readingDirection, v);
  }
  // Top to bottom is the one accepted flow, which matches MakeLines stacking its lines with a
  // growing y.
  HRESULT SetFlowDirection(DWRITE_FLOW_DIRECTION v) override {
    if (v != DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM) return E_INVALIDARG;
    return Set(m_props.flowDirection, v);
  }
  HRESULT SetIncrementalTabStop(float v) override {
    // The test is written as a negation around a positive condition, so zero, negative numbers,
    // NaN and infinity are all refused.
    if (!(std::isfinite(v) && v > 0)) return E_INVALIDARG;
    return Set(m_props.tabStop, v);
  }
  HRESULT SetTrimming(const DWRITE_TRIMMING* options, IDWriteInlineObject* sign) override {
    if (!options || options->granularity > DWRITE_TRIMMING_GRANULARITY_WORD) return E_INVALIDARG;
    m_props.trimming = *options;
    // The sign may be null: lines are then still trimmed, but EllipsisWidth gives 0 and no sign is
    // shown.
    m_props.trimmingSign = sign;
    Changed();
    return S_OK;
  }
  // All three values are checked before the first is stored, so a failed call cannot leave a mixed
  // setting. The meaning of the numbers depends on the method: LineHeight takes them as absolute
  // lengths for uniform spacing and as factors for proportional spacing. The baseline may be
  // negative, the spacing may not.
  HRESULT SetLineSpacing(DWRITE_LINE_SPACING_METHOD method, float spacing, float baseline) override {
    if (method > DWRITE_LINE_SPACING_METHOD_PROPORTIONAL || !std::isfinite(spacing) ||
        !std::isfinite(baseline) || spacing < 0 || spacing > 1e6f || std::fabs(baseline) > 1e6f)
      return E_INVALIDARG;
    m_props.lineSpacingMethod = method;
    m_props.lineSpacing = spacing;
    m_props.baseline = baseline;
    Changed();
    return S_OK;
  }
  DWRITE_TEXT_ALIGNMENT GetTextAlignment() override { return m_props.textAlignment; }
  DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment() override { return m_props.paragraphAlignment; }
  DWRITE_WORD_WRAPPING GetWordWrapping() override { return m_props.wordWrapping; }
  DWRITE_READING_DIRECTION GetReadingDirection() override { return m_props.readingDirection; }
  DWRITE_FLOW_DIRECTION GetFlowDirection() override { return m_props.flowDirection; }
  float GetIncrementalTabStop() override { return m_props.tabStop; }
  HRESULT GetTrimming(DWRITE_TRIMMING* options, IDWriteInlineObject** sign) override {
    // Both outputs are required; if either is null, nothing is written.
    if (!options || !sign) return E_INVALIDARG;
    *options = m_props.trimming;
    return m_props.trimmingSign.CopyTo(sign);
  }
  HRESULT GetLineSpacing(DWRITE_LINE_SPACING_METHOD* method, float* spacing, float* baseline) override {
    if (!method || !spacing || !baseline) return E_INVALIDARG;
    *method = m_props.lineSpacingMethod;
    *spacing = m_props.lineSpacing;
    *baseline = m_props.baseline;
    return S_OK;
  }
  // Declaring this form would hide overloads of the same name in the interface, such as the
  // per-position getters of a text layout. The using declarations at the top of the class keep
  // those visible.
  HRESULT GetFontCollection(IDWriteFontCollection** collection) override {
    return m_props.collection.CopyTo(collection);
  }
  uint32_t GetFontFamilyNameLength() override { return static_cast<uint32_t>(m_props.family.size()); }
  HRESULT GetFontFamilyName(char16_t* name, uint32_t size) override {
    return CopyName(m_props.family, name, size);
  }
  DWRITE_FONT_WEIGHT GetFontWeight() override { return m_props.weight; }
  DWRITE_FONT_STYLE GetFontStyle() override { return m_props.style; }
  DWRITE_FONT_STRETCH GetFontStretch() override { return m_props.stretch; }
  float GetFontSize() override { return m_props.size; }
  uint32_t GetLocaleNameLength() override { return static_cast<uint32_t>(m_props.locale.size()); }
  HRESULT GetLocaleName(char16_t* name, uint32_t size) override {
    return CopyName(m_props.locale, name, size);
  }

  const FormatProps& Props() const { return m_props; }

 protected:
  explicit TFormat(const FormatProps& props) : m_props(props) {}
  virtual void Changed() {}

  template <class T>
  HRESULT Set(T& field, T value) {
    // Changed comes after the store, so an override already sees the new value. It is called even
    // when the value equals the old one.
    field = value;
    Changed();
    return S_OK;
  }

  FormatProps m_props;
};

}  // namespace TQ::Platform::DWrite
