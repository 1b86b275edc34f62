#pragma once
// Paragraph and run properties of word-processing formatting, read from pPr and rPr elements.
// Every property may be left not given; a merge copies only the given properties of the source
// over the target, so resolving formatting is a chain of merges from the defaults to the direct
// formatting. Flags are -1 (not given), 0 or 1; optional getters answer std::nullopt for a
// property not given. The run properties also make the rich-content text style of a run.

#include <cstdint>
#include <optional>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/ooxml/docx/docx_values.h"

namespace TQ {
class IStream;
namespace XML {
class Node;
}
namespace Content {
class IRichContentEx;
class ITextStyle;
}  // namespace Content

namespace OOXML::DOCX {

class CRunProperties;

enum TextAlignment : int32_t {
  AlignTop = 1,
  AlignCenter = 2,
  AlignBaseline = 3,
  AlignBottom = 4,
  AlignAuto = 5
};
enum Justification : int32_t {
  JustifyLeft = 1,
  JustifyCenter = 2,
  JustifyRight = 3,
  JustifyBoth = 4,
  JustifyDistribute = 5,
  JustifyEnd = 6,
  JustifyStart = 7,
  JustifyNumTab = 8,
};

class CParagraphProperties final : public CRefCounter<IRefObject> {
 public:
  CParagraphProperties() = default;
  static ISmartPtr<CParagraphProperties> Load(const XML::Node* pPr);

  // Null when no style is named.
  const char16_t* GetStyle() const { return m_style.empty() ? nullptr : m_style.c_str(); }
  std::optional<bool> GetPageBreakBefore() const { return Flag(m_pageBreakBefore); }
  std::optional<bool> GetWidowControl() const { return Flag(m_widowControl); }
  std::optional<bool> GetKeepLines() const { return Flag(m_keepLines); }
  std::optional<bool> GetKeepNext() const { return Flag(m_keepNext); }
  std::optional<bool> GetContextualSpacing() const { return Flag(m_contextualSpacing); }
  std::optional<int32_t> GetTextAlignment() const;
  std::optional<int32_t> GetJustification() const;
  ISmartPtr<CLineSpacing> GetSpacing() const { return m_spacing; }
  ISmartPtr<CIndentation> GetIndentation() const { return m_indentation; }
  ISmartPtr<CBorders> GetBorders() const { return m_borders; }
  ISmartPtr<CShading> GetShading() const { return m_shading; }
  ISmartPtr<CTabStops> GetTabs() const { return m_tabs; }
  // The paragraph mark's run properties (the rPr inside pPr).
  ISmartPtr<CRunProperties> GetRunProperties() const;
  ISmartPtr<CNumberingProperties> GetNumbering() const { return m_numbering; }
  // The own stops unless they all clear; otherwise default stops every `interval` points while
  // a stop plus 1 point stays below `width`, made on the first such request and kept.
  ISmartPtr<CTabStops> GetTabStops(double width, double interval);

  // With `takeStyle` a style the source names replaces this one's. The mark's run properties
  // are not merged.
  void Merge(const CParagraphProperties& source, bool takeStyle);
  // A deep copy; the default stops are not copied.
  ISmartPtr<CParagraphProperties> Clone() const;
  // Numbering and the mark's run properties are not compared.
  bool Equals(const CParagraphProperties* other) const;

  void SetStyle(const char16_t* style) { m_style = style ? style : u""; }

 private:
  ~CParagraphProperties() override;
  static std::optional<bool> Flag(int32_t v) { return v < 0 ? std::nullopt : std::optional<bool>(v == 1); }

  int32_t m_pageBreakBefore = kNotGiven;
  int32_t m_widowControl = kNotGiven;
  int32_t m_keepLines = kNotGiven;
  int32_t m_keepNext = kNotGiven;
  int32_t m_contextualSpacing = kNotGiven;
  int32_t m_textAlignment = kNotGiven;
  int32_t m_justification = kNotGiven;
  ISmartPtr<CLineSpacing> m_spacing;
  ISmartPtr<CIndentation> m_indentation;
  ISmartPtr<CBorders> m_borders;
  ISmartPtr<CShading> m_shading;
  ISmartPtr<CTabStops> m_tabs;
  ISmartPtr<CTabStops> m_defaultTabs;
  ISmartPtr<CNumberingProperties> m_numbering;
  ISmartPtr<CRunProperties> m_markRun;
  WString m_style;
};

enum VerticalAlignment : int32_t { VerticalBaseline = 1, VerticalSuperscript = 2, VerticalSubscript = 3 };
enum Underline : int32_t {
  UnderlineNone = 0,
  UnderlineSingle = 1,
  UnderlineThick = 2,
  UnderlineDouble = 3,
  UnderlineWords = 4,
  UnderlineDotted = 5,
  UnderlineDottedHeavy = 6,
  UnderlineDash = 7,
  UnderlineDashedHeavy = 8,
  UnderlineDashLong = 9,
  UnderlineDashLongHeavy = 10,
  UnderlineDotDash = 11,
  UnderlineDashDotHeavy = 12,
  UnderlineDotDotDash = 13,
  UnderlineDashDotDotHeavy = 14,
  UnderlineWave = 15,
  UnderlineWavyHeavy = 16,
  UnderlineWavyDouble = 17,
};
// The underline value of an underline word.
int32_t UnderlineOf(const char16_t* word);

// The font a run's text style is made with: a named system font, or a font program (embedded
// fonts) when it has no name.
struct TextStyleFont {
  const char16_t* Name = nullptr;
  IStream* FontFile = nullptr;
  int32_t Weight = 400;
  bool Italic = false;
  int32_t Stretch = 5;
  // Below the baseline, as a fraction of the size (positive).
  double Descent = 0.2;
};

// The values CreateTextStyle sets on a text style.
struct TextStyleValues {
  double Size = 12;
  double BaselineShift = 0;  // positive lowers
  double HorizontalScale = 100;
  WordColor Color;
  std::optional<double> CharSpacing;
};

class CRunProperties final : public CRefCounter<IRefObject> {
 public:
  CRunProperties() = default;
  static ISmartPtr<CRunProperties> Load(const XML::Node* rPr);

  const char16_t* GetStyle() const { return m_style.empty() ? nullptr : m_style.c_str(); }
  std::optional<int32_t> GetSizeHalfPoints() const { return Int(m_size); }
  // Points; 12 when not given.
  double GetSize() const { return m_size < 0 ? 12 : m_size * 0.5; }
  std::optional<bool> GetBold() const { return Flag(m_bold); }
  std::optional<bool> GetItalic() const { return Flag(m_italic); }
  std::optional<bool> GetComplexScript() const { return Flag(m_complexScript); }
  std::optional<int32_t> GetComplexSizeHalfPoints() const { return Int(m_complexSize); }
  double GetComplexSize(double fallback) const { return m_complexSize < 0 ? fallback : m_complexSize * 0.5; }
  std::optional<bool> GetBoldComplex() const { return Flag(m_boldComplex); }
  std::optional<bool> GetItalicComplex() const { return Flag(m_italicComplex); }
  std::optional<uint32_t> GetColorValue() const { return Color(m_color); }
  WordColor GetColor() const { return m_color.IsGiven() ? m_color : WordColor::Default(); }
  std::optional<int32_t> GetSpacingTwips() const { return Int(m_spacing); }
  double GetSpacing(double fallback) const { return m_spacing == kNotGiven ? fallback : m_spacing * 0.05; }
  std::optional<int32_t> GetScale() const { return Int(m_scale); }
  std::optional<int32_t> GetPositionHalfPoints() const;
  double GetPosition(double fallback) const {
    return m_position == kSignedNotGiven ? fallback : m_position * 0.5;
  }
  std::optional<int32_t> GetVerticalAlignment() const { return Int(m_verticalAlignment); }
  std::optional<bool> GetCaps() const { return Flag(m_caps); }
  std::optional<bool> GetSmallCaps() const { return Flag(m_smallCaps); }
  std::optional<bool> GetVanish() const { return Flag(m_vanish); }
  std::optional<uint32_t> GetHighlightValue() const { return Color(m_highlight); }
  WordColor GetHighlight() const { return m_highlight.IsGiven() ? m_highlight : WordColor::Default(); }
  std::optional<uint32_t> GetUnderlineColorValue() const { return Color(m_underlineColor); }
  WordColor GetUnderlineColor() const {
    return m_underlineColor.IsGiven() ? m_underlineColor : WordColor::Default();
  }
  std::optional<int32_t> GetUnderline() const { return Int(m_underline); }
  std::optional<bool> GetStrike() const { return Flag(m_strike); }
  std::optional<bool> GetDoubleStrike() const { return Flag(m_doubleStrike); }
  ISmartPtr<CRunFonts> GetRunFonts() const { return m_fonts; }

  // With `takeStyle` a style the source names replaces this one's. The hyperlink stays.
  void Merge(const CRunProperties& source, bool takeStyle);
  ISmartPtr<CRunProperties> Clone() const;
  // The hyperlink is not compared.
  bool Equals(const CRunProperties* other) const;
  // Underline, highlight, strike, and with `withHyperlink` an attached hyperlink.
  bool HasDecoration(bool withHyperlink) const;
  ISmartPtr<CHyperlink> GetHyperlink() const { return m_hyperlink; }
  void SetHyperlink(CHyperlink* link) { m_hyperlink.Assign(link); }
  // A copy without small caps, two points smaller (10 points when no size is given).
  ISmartPtr<CRunProperties> GetSmallCapsVariant() const;

  // What the text style of this run takes, for a font whose descent is `descent` of its size.
  TextStyleValues GetTextStyleValues(double descent) const;
  // A new text style of the content for the run, with one reference for the caller.
  Content::ITextStyle* CreateTextStyle(Content::IRichContentEx* content, const TextStyleFont& font) const;

  void SetStyle(const char16_t* style) { m_style = style ? style : u""; }
  void SetSizeHalfPoints(int32_t size) { m_size = size; }

 private:
  friend class CParagraphProperties;
  ~CRunProperties() override = default;
  static std::optional<bool> Flag(int32_t v) { return v < 0 ? std::nullopt : std::optional<bool>(v == 1); }
  static std::optional<int32_t> Int(int32_t v) {
    return v == kNotGiven ? std::nullopt : std::optional<int32_t>(v);
  }
  static std::optional<uint32_t> Color(const WordColor& c) {
    return c.IsGiven() ? std::optional<uint32_t>(c.Value()) : std::nullopt;
  }

  int32_t m_size = kNotGiven;
  int32_t m_bold = kNotGiven;
  int32_t m_italic = kNotGiven;
  int32_t m_complexScript = kNotGiven;
  int32_t m_complexSize = kNotGiven;
  int32_t m_boldComplex = kNotGiven;
  int32_t m_italicComplex = kNotGiven;
  WordColor m_color;
  int32_t m_spacing = kNotGiven;
  int32_t m_scale = kNotGiven;
  int32_t m_position = kSignedNotGiven;
  int32_t m_verticalAlignment = kNotGiven;
  int32_t m_caps = kNotGiven;
  int32_t m_smallCaps = kNotGiven;
  int32_t m_vanish = kNotGiven;
  WordColor m_highlight;
  WordColor m_underlineColor;
  int32_t m_underline = kNotGiven;
  int32_t m_strike = kNotGiven;
  int32_t m_doubleStrike = kNotGiven;
  WString m_style;
  ISmartPtr<CRunFonts> m_fonts;
  ISmartPtr<CHyperlink> m_hyperlink;
};

}  // namespace OOXML::DOCX
}  // namespace TQ
