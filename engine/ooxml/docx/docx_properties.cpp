#include "engine/ooxml/docx/docx_properties.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {

namespace {

int32_t OnOff(const XML::Node* element) { return XmlOnOffElement(element) ? 1 : 0; }

const char16_t* ValOf(const XML::Node* element) { return XmlGetAttributeText(element, u"val", nullptr); }

bool Has(const XML::Node* element, const char16_t* name) { return XmlFindAttributeByName(element, name); }

int32_t JustificationOf(const char16_t* word) {
  struct Entry {
    const char16_t* Word;
    int32_t Value;
  };
  static constexpr Entry kWords[] = {
      {u"left", JustifyLeft},   {u"center", JustifyCenter},         {u"right", JustifyRight},
      {u"both", JustifyBoth},   {u"distribute", JustifyDistribute}, {u"end", JustifyEnd},
      {u"start", JustifyStart}, {u"numTab", JustifyNumTab}};
  for (const Entry& e : kWords)
    if (XmlTextEquals(word, e.Word)) return e.Value;
  return JustifyLeft;
}

int32_t TextAlignmentOf(const char16_t* word) {
  struct Entry {
    const char16_t* Word;
    int32_t Value;
  };
  static constexpr Entry kWords[] = {{u"top", AlignTop},
                                     {u"center", AlignCenter},
                                     {u"baseline", AlignBaseline},
                                     {u"bottom", AlignBottom},
                                     {u"auto", AlignAuto}};
  for (const Entry& e : kWords)
    if (XmlTextEquals(word, e.Word)) return e.Value;
  return AlignBaseline;
}

void MergeInt(int32_t& target, int32_t source, int32_t notGiven = kNotGiven) {
  if (source != notGiven) target = source;
}

void MergeColor(WordColor& target, const WordColor& source) {
  if (source.IsGiven()) target = source;
}

// A sub-object merged into the target's own copy, or copied when the target has none; the
// target's object may be shared with the object it was cloned from, so it is never changed.
template <class T>
void MergeSub(ISmartPtr<T>& target, const ISmartPtr<T>& source) {
  if (!source) return;
  ISmartPtr<T> own = MakeRef<T>(target ? *target : *source);
  if (target) own->Merge(*source);
  target = own;
}

template <class T>
ISmartPtr<T> CopyOf(const ISmartPtr<T>& source) {
  return source ? MakeRef<T>(*source) : ISmartPtr<T>();
}

template <class T>
bool SubEquals(const ISmartPtr<T>& a, const ISmartPtr<T>& b) {
  if (!a || !b) return !a && !b;
  return a->Equals(*b);
}

template <class T>
bool SetEquals(const ISmartPtr<T>& a, const ISmartPtr<T>& b) {
  if (!a || !b) return !a && !b;
  return a->Equals(b.Get());
}

}  // namespace

int32_t UnderlineOf(const char16_t* w) {
  const uint32_t n = XmlTextLength(w);
  if (!n) return UnderlineSingle;
  switch (w[0]) {
    case u'n':
      return UnderlineNone;
    case u't':
      return UnderlineThick;
    case u'w':
      if (n > 1 && w[1] == u'o') return UnderlineWords;
      return n == 4 ? UnderlineWave : n == 10 ? UnderlineWavyDouble : UnderlineWavyHeavy;
    case u'd':
      if (n > 1 && w[1] == u'o') {
        if (n > 2 && w[2] == u'u') return UnderlineDouble;
        return n == 6    ? UnderlineDotted
               : n == 7  ? UnderlineDotDash
               : n == 10 ? UnderlineDotDotDash
                         : UnderlineDottedHeavy;
      }
      if (n > 1 && w[1] == u'a') {
        return n == 4    ? UnderlineDash
               : n == 8  ? UnderlineDashLong
               : n == 11 ? UnderlineDashedHeavy
               : n == 12 ? UnderlineDashDotHeavy
               : n == 13 ? UnderlineDashLongHeavy
                         : UnderlineDashDotDotHeavy;
      }
      return UnderlineSingle;
    default:
      return UnderlineSingle;
  }
}

// --- CParagraphProperties ---

CParagraphProperties::~CParagraphProperties() = default;

ISmartPtr<CParagraphProperties> CParagraphProperties::Load(const XML::Node* pPr) {
  ISmartPtr<CParagraphProperties> p = MakeRef<CParagraphProperties>();
  for (const XML::Node* c = pPr ? pPr->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
    if (c->GetType() != XML::XmlElement) continue;
    const char16_t* name = c->GetLocalName();
    if (XmlTextStarts(name, u"in")) {
      p->m_indentation = MakeRef<CIndentation>(c);
    } else if (XmlTextStarts(name, u"co")) {
      p->m_contextualSpacing = OnOff(c);
    } else if (XmlTextStarts(name, u"j")) {
      p->m_justification = JustificationOf(ValOf(c));
    } else if (XmlTextStarts(name, u"keep")) {
      (name[4] == u'L' ? p->m_keepLines : p->m_keepNext) = OnOff(c);
    } else if (XmlTextStarts(name, u"nu")) {
      p->m_numbering = MakeRef<CNumberingProperties>(c);
    } else if (XmlTextStarts(name, u"pS")) {
      if (const XML::Attribute* val = XmlFindAttributeByName(c, u"val")) p->SetStyle(val->GetValue());
    } else if (XmlTextStarts(name, u"pB")) {
      p->m_borders = MakeRef<CBorders>(c);
    } else if (XmlTextStarts(name, u"pa")) {
      p->m_pageBreakBefore = OnOff(c);
    } else if (XmlTextStarts(name, u"rP")) {
      p->m_markRun = CRunProperties::Load(c);
    } else if (XmlTextStarts(name, u"sp")) {
      p->m_spacing = CLineSpacing::Load(c);
    } else if (XmlTextStarts(name, u"sh")) {
      p->m_shading = MakeRef<CShading>(c);
    } else if (XmlTextStarts(name, u"ta")) {
      ISmartPtr<CTabStops> tabs = MakeRef<CTabStops>(c);
      p->m_tabs = tabs->GetCount() ? tabs : nullptr;
    } else if (XmlTextStarts(name, u"t")) {
      p->m_textAlignment = TextAlignmentOf(ValOf(c));
    } else if (XmlTextStarts(name, u"wi")) {
      p->m_widowControl = OnOff(c);
    }
  }
  return p;
}

std::optional<int32_t> CParagraphProperties::GetTextAlignment() const {
  return m_textAlignment == kNotGiven ? std::nullopt : std::optional<int32_t>(m_textAlignment);
}

std::optional<int32_t> CParagraphProperties::GetJustification() const {
  return m_justification == kNotGiven ? std::nullopt : std::optional<int32_t>(m_justification);
}

ISmartPtr<CRunProperties> CParagraphProperties::GetRunProperties() const { return m_markRun; }

ISmartPtr<CTabStops> CParagraphProperties::GetTabStops(double width, double interval) {
  if (m_tabs && !m_tabs->AllCleared()) return m_tabs;
  if (!m_defaultTabs) {
    m_defaultTabs = MakeRef<CTabStops>();
    // A bad interval gives no stops, and a tiny one no more than a line can use.
    constexpr uint32_t kMaxDefaultStops = 4096;
    if (interval > 0 && std::isfinite(interval) && std::isfinite(width)) {
      uint32_t count = 0;
      for (double stop = interval; stop + 1 < width && stop * 20 < 2147483647.0 && count < kMaxDefaultStops;
           stop += interval, ++count)
        m_defaultTabs->Insert(
            MakeRef<CTabStop>(static_cast<int32_t>(std::lround(stop * 20)), TabLeft, kNotGiven));
    }
  }
  return m_defaultTabs;
}

void CParagraphProperties::Merge(const CParagraphProperties& s, bool takeStyle) {
  MergeInt(m_pageBreakBefore, s.m_pageBreakBefore);
  MergeInt(m_widowControl, s.m_widowControl);
  MergeInt(m_keepLines, s.m_keepLines);
  MergeInt(m_keepNext, s.m_keepNext);
  MergeInt(m_contextualSpacing, s.m_contextualSpacing);
  MergeInt(m_textAlignment, s.m_textAlignment);
  MergeInt(m_justification, s.m_justification);
  MergeSub(m_spacing, s.m_spacing);
  MergeSub(m_indentation, s.m_indentation);
  MergeSub(m_borders, s.m_borders);
  MergeSub(m_shading, s.m_shading);
  MergeSub(m_tabs, s.m_tabs);
  MergeSub(m_numbering, s.m_numbering);
  if (takeStyle && !s.m_style.empty()) m_style = s.m_style;
}

ISmartPtr<CParagraphProperties> CParagraphProperties::Clone() const {
  ISmartPtr<CParagraphProperties> p = MakeRef<CParagraphProperties>();
  p->m_pageBreakBefore = m_pageBreakBefore;
  p->m_widowControl = m_widowControl;
  p->m_keepLines = m_keepLines;
  p->m_keepNext = m_keepNext;
  p->m_contextualSpacing = m_contextualSpacing;
  p->m_textAlignment = m_textAlignment;
  p->m_justification = m_justification;
  p->m_spacing = CopyOf(m_spacing);
  p->m_indentation = CopyOf(m_indentation);
  p->m_borders = CopyOf(m_borders);
  p->m_shading = CopyOf(m_shading);
  p->m_tabs = CopyOf(m_tabs);
  p->m_numbering = CopyOf(m_numbering);
  if (m_markRun) p->m_markRun = m_markRun->Clone();
  p->m_style = m_style;
  return p;
}

bool CParagraphProperties::Equals(const CParagraphProperties* o) const {
  if (o == this) return true;
  if (!o) return false;
  return m_style == o->m_style && m_pageBreakBefore == o->m_pageBreakBefore &&
         m_widowControl == o->m_widowControl && m_keepLines == o->m_keepLines &&
         m_keepNext == o->m_keepNext && m_contextualSpacing == o->m_contextualSpacing &&
         m_textAlignment == o->m_textAlignment && m_justification == o->m_justification &&
         SubEquals(m_spacing, o->m_spacing) && SubEquals(m_indentation, o->m_indentation) &&
         SetEquals(m_borders, o->m_borders) && SubEquals(m_shading, o->m_shading) &&
         SubEquals(m_tabs, o->m_tabs);
}

// --- CRunProperties ---

ISmartPtr<CRunProperties> CRunProperties::Load(const XML::Node* rPr) {
  ISmartPtr<CRunProperties> r = MakeRef<CRunProperties>();
  for (const XML::Node* c = rPr ? rPr->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
    if (c->GetType() != XML::XmlElement) continue;
    const char16_t* name = c->GetLocalName();
    const uint32_t n = XmlTextLength(name);
    switch (n ? name[0] : 0) {
      case u'b':
        if (n == 1) {
          r->m_bold = OnOff(c);
        } else if (name[1] == u'C') {
          r->m_boldComplex = OnOff(c);
        }
        break;
      case u'c':
        if (name[1] == u'o') {
          ReadColor(c, r->m_color, ColorFromVal);
        } else if (name[1] == u'a') {
          r->m_caps = OnOff(c);
        } else if (n == 2 && name[1] == u's') {
          r->m_complexScript = OnOff(c);
        }
        break;
      case u'd':
        if (name[1] == u's') r->m_doubleStrike = OnOff(c);
        break;
      case u'h':
        ReadHighlight(c, r->m_highlight);
        break;
      case u'i':
        if (n == 1) {
          r->m_italic = OnOff(c);
        } else if (name[1] == u'C') {
          r->m_italicComplex = OnOff(c);
        }
        break;
      case u'p':
        if (name[1] == u'o' && Has(c, u"val")) r->m_position = XmlGetIntAttribute(c, u"val", 0);
        break;
      case u'r':
        if (name[1] == u'S') {
          if (const XML::Attribute* val = XmlFindAttributeByName(c, u"val")) r->SetStyle(val->GetValue());
        } else if (name[1] == u'F') {
          r->m_fonts = MakeRef<CRunFonts>(c);
        }
        break;
      case u's':
        if (name[1] == u'z') {
          (n == 2 ? r->m_size : r->m_complexSize) = XmlGetIntAttribute(c, u"val", 0);
        } else if (XmlTextStarts(name, u"spa")) {
          r->m_spacing = XmlGetIntAttribute(c, u"val", 0);
        } else if (name[1] == u't') {
          r->m_strike = OnOff(c);
        } else if (name[1] == u'm') {
          r->m_smallCaps = OnOff(c);
        }
        break;
      case u'u':
        if (const char16_t* word = ValOf(c); Has(c, u"val")) {
          r->m_underline = UnderlineOf(word);
          ReadColor(c, r->m_underlineColor, ColorFromColor);
        }
        break;
      case u'v':
        if (name[1] == u'e') {
          if (Has(c, u"val")) {
            const char16_t* word = ValOf(c);
            r->m_verticalAlignment = XmlTextEquals(word, u"superscript") ? VerticalSuperscript
                                     : XmlTextEquals(word, u"subscript") ? VerticalSubscript
                                                                         : VerticalBaseline;
          }
        } else if (name[1] == u'a') {
          r->m_vanish = OnOff(c);
        }
        break;
      case u'w':
        if (n == 1) r->m_scale = XmlGetIntAttribute(c, u"val", 0);
        break;
      default:
        break;
    }
  }
  return r;
}

std::optional<int32_t> CRunProperties::GetPositionHalfPoints() const {
  return m_position == kSignedNotGiven ? std::nullopt : std::optional<int32_t>(m_position);
}

void CRunProperties::Merge(const CRunProperties& s, bool takeStyle) {
  MergeInt(m_size, s.m_size);
  MergeInt(m_bold, s.m_bold);
  MergeInt(m_italic, s.m_italic);
  MergeInt(m_complexScript, s.m_complexScript);
  MergeInt(m_complexSize, s.m_complexSize);
  MergeInt(m_boldComplex, s.m_boldComplex);
  MergeInt(m_italicComplex, s.m_italicComplex);
  MergeColor(m_color, s.m_color);
  MergeInt(m_spacing, s.m_spacing);
  MergeInt(m_scale, s.m_scale);
  MergeInt(m_position, s.m_position, kSignedNotGiven);
  MergeInt(m_verticalAlignment, s.m_verticalAlignment);
  MergeInt(m_caps, s.m_caps);
  MergeInt(m_smallCaps, s.m_smallCaps);
  MergeInt(m_vanish, s.m_vanish);
  MergeColor(m_highlight, s.m_highlight);
  MergeColor(m_underlineColor, s.m_underlineColor);
  MergeInt(m_underline, s.m_underline);
  MergeInt(m_strike, s.m_strike);
  MergeInt(m_doubleStrike, s.m_doubleStrike);
  MergeSub(m_fonts, s.m_fonts);
  if (takeStyle && !s.m_style.empty()) m_style = s.m_style;
}

ISmartPtr<CRunProperties> CRunProperties::Clone() const {
  ISmartPtr<CRunProperties> r = MakeRef<CRunProperties>();
  r->Merge(*this, true);
  r->m_hyperlink = m_hyperlink;
  return r;
}

bool CRunProperties::Equals(const CRunProperties* o) const {
  if (o == this) return true;
  if (!o) return false;
  return m_style == o->m_style && m_size == o->m_size && m_bold == o->m_bold && m_italic == o->m_italic &&
         m_complexScript == o->m_complexScript && m_complexSize == o->m_complexSize &&
         m_boldComplex == o->m_boldComplex && m_italicComplex == o->m_italicComplex &&
         m_color == o->m_color && m_spacing == o->m_spacing && m_scale == o->m_scale &&
         m_position == o->m_position && m_verticalAlignment == o->m_verticalAlignment &&
         m_caps == o->m_caps && m_smallCaps == o->m_smallCaps && m_vanish == o->m_vanish &&
         m_highlight == o->m_highlight && m_underlineColor == o->m_underlineColor &&
         m_underline == o->m_underline && m_strike == o->m_strike && m_doubleStrike == o->m_doubleStrike &&
         SubEquals(m_fonts, o->m_fonts);
}

bool CRunProperties::HasDecoration(bool withHyperlink) const {
  if (withHyperlink && m_hyperlink) return true;
  if (m_underline != kNotGiven && m_underline != UnderlineNone) return true;
  if (m_highlight.IsGiven() && m_highlight.Kind != ColorAuto) return true;
  return m_strike == 1 || m_doubleStrike == 1;
}

ISmartPtr<CRunProperties> CRunProperties::GetSmallCapsVariant() const {
  ISmartPtr<CRunProperties> r = Clone();
  r->m_smallCaps = kNotGiven;
  r->m_size =
      m_size == kNotGiven ? 20 : static_cast<int32_t>(std::max<int64_t>(int64_t{m_size} - 4, INT32_MIN));
  return r;
}

TextStyleValues CRunProperties::GetTextStyleValues(double descent) const {
  TextStyleValues v;
  v.Size = GetSize();
  if (m_position != kSignedNotGiven) v.BaselineShift = -(m_position * 0.5);
  if (m_scale != kNotGiven) v.HorizontalScale = m_scale;
  if (m_verticalAlignment == VerticalSuperscript) {
    v.Size *= 0.65;
    v.BaselineShift -= v.Size * 0.5;
  } else if (m_verticalAlignment == VerticalSubscript) {
    v.Size *= 0.65;
    v.BaselineShift += descent * v.Size;
  }
  v.Color = GetColor();
  // A scale of 0 would divide by nothing: spacing is then left out.
  if (m_spacing != kNotGiven && v.HorizontalScale != 0)
    v.CharSpacing = m_spacing * 0.05 / (v.HorizontalScale * 0.01);
  return v;
}

Content::ITextStyle* CRunProperties::CreateTextStyle(Content::IRichContentEx* content,
                                                     const TextStyleFont& font) const {
  Content::ITextStyle* style = content->CreateTextStyle(nullptr);
  const TextStyleValues v = GetTextStyleValues(font.Descent);
  style->SetRise(v.BaselineShift);
  // The style refuses scales of 0.1 % and less; such runs keep their natural width.
  if (std::fabs(v.HorizontalScale) > 0.1) style->SetHorizontalScaling(v.HorizontalScale);
  ColorRecord color{};
  color.tag = ColorTagRGB8;
  color.data[0] = v.Color.Red;
  color.data[1] = v.Color.Green;
  color.data[2] = v.Color.Blue;
  if (!font.Name || !*font.Name) {
    if (font.FontFile) {
      style->SetFontFile(font.FontFile);
      style->SetFontSize(v.Size);
      style->SetFillColor(color);
    }
  } else {
    style->SetFontAndFill(color, font.Name, v.Size, font.Weight, font.Italic, font.Stretch);
  }
  if (v.CharSpacing) style->SetCharSpacing(*v.CharSpacing);
  return style;
}

}  // namespace TQ::OOXML::DOCX
