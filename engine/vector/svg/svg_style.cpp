/*
 * Computes the style of one SVG element: the constructor copies the inheriting values from the
 * parent's style, and each declaration then overwrites one of them. Text values are held as bare
 * pointers, into string literals, into the parent's storage or into the copies that Keep makes.
 * Numbers and keywords are parsed on arrival, so a later declaration of the same name replaces an
 * earlier one. The font size is held in both forms, and its number is the base for relative sizes
 * of the element's children. The CSS engine enters through the narrow-string SetProperty, which
 * widens its arguments and joins the path of direct calls.
 */
#include "engine/vector/svg/svg_style.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/vector/svg/svg_values.h"

namespace TQ::SVG {

namespace {

using SVG::Begins;
using SVG::Equal;

// Text that gives no number counts as fully opaque, and numbers are clamped to 0..1: "0.4" stays
// 0.4, "3" becomes 1 and "-2" becomes 0.
double Opacity(const char16_t* value) {
  const char16_t* p = value;
  while (IsSpace(*p)) ++p;
  const double v = ParseNumber(p);
  return std::isnan(v) ? 1 : std::clamp(v, 0.0, 1.0);
}

WString Wide(std::string_view text) { return PDF::Utf8ToWide(AString(text.data(), text.size())); }

}  // namespace

// The node is kept as a bare pointer and read again during selector matching, so it must outlive
// the style. Display, overflow, opacity, the stop properties, mask and clip-path are not copied
// below: they start from their defaults and take the parent's value only through "inherit".
CStyle::CStyle(const XML::Node* node, IStyle* parent, double resolution)
    : m_node(node), m_parent(parent), m_resolution(resolution), m_color(BlackColor()) {
  if (!parent) return;
  // A parent of another IStyle class has no resolution to hand on, so the constructor's argument
  // stays in force then.
  if (auto* style = dynamic_cast<CStyle*>(parent)) m_resolution = style->m_resolution;
  m_visibility = parent->GetVisibility();
  // The colour inherits, as every other colour property of CSS does.
  m_color = parent->GetColor();
  // The text getters return pointers, so these lines share the parent's strings instead of copying
  // them; m_parent keeps them valid.
  m_fill = parent->GetFill();
  m_fillOpacity = parent->GetFillOpacity();
  m_fillRule = parent->GetFillRule();
  m_stroke = parent->GetStroke();
  m_strokeOpacity = parent->GetStrokeOpacity();
  m_lineCap = parent->GetStrokeLineCap();
  m_lineJoin = parent->GetStrokeLineJoin();
  m_miterLimit = parent->GetStrokeMiterLimit();
  m_strokeWidth = parent->GetStrokeWidth();
  m_dashOffset = parent->GetStrokeDashOffset();
  m_dashArray = parent->GetStrokeDashArray();
  m_clipRule = parent->GetClipRule();
  m_marker = parent->GetMarker();
  m_markerStart = parent->GetMarkerStart();
  m_markerMid = parent->GetMarkerMid();
  m_markerEnd = parent->GetMarkerEnd();
  m_fontStretch = parent->GetFontStretch();
  m_fontWeight = parent->GetFontWeight();
  m_fontStyle = parent->GetFontStyle();
  m_fontFamily = parent->GetFontFamily();
  m_fontSize = parent->GetFontSize();
  m_letterSpacing = parent->GetLetterSpacing();
  m_wordSpacing = parent->GetWordSpacing();
  m_textAnchor = parent->GetTextAnchor();
  m_textDecoration = parent->GetTextDecoration();
  m_fontSizeValue = parent->GetFontSizeValue();
}

CStyle::~CStyle() = default;

// The deque matters here: appending does not move its existing elements, so pointers handed out
// earlier stay good, which a vector would not promise. A replaced value stays in m_kept until the
// style dies, because child styles may still point to it.
const char16_t* CStyle::Keep(const char16_t* value) {
  m_kept.emplace_back(value);
  return m_kept.back().c_str();
}

// Stores the text as written and works out the number beside it. Relative sizes start from the
// parent's number, not from this style's current one, so setting "larger" twice enlarges once.
void CStyle::SetFontSize(const char16_t* value) {
  m_fontSize = Keep(value);
  const double inherited = m_parent ? m_parent->GetFontSizeValue() : 12;
  static const char* const kKeywords[] = {"xx-small", "x-small", "small",   "medium",
                                          "large",    "x-large", "xx-large"};
  for (int32_t i = 0; i < 7; ++i) {
    if (Equal(value, Wide(kKeywords[i]).c_str())) {
      // The steps are factors of 1.2 around medium at index 3: medium is 12, large 14.4 and small
      // 10.
      m_fontSizeValue = 12 * std::pow(1.2, i - 3);
      return;
    }
  }
  if (Equal(value, u"larger")) {
    m_fontSizeValue = inherited * 1.2;
  } else if (Equal(value, u"smaller")) {
    m_fontSizeValue = inherited / 1.2;
  } else {
    // Percentages and em refer to the inherited size and ex to half of it, so "2em" under a parent
    // of 10 gives 20.
    const double size = ParseLengthText(value, m_resolution, inherited, inherited, inherited / 2);
    // A negative or unreadable size falls back to the inherited number, which keeps
    // m_fontSizeValue usable as a base for other lengths.
    m_fontSizeValue = std::isfinite(size) && size >= 0 ? size : inherited;
  }
}

void CStyle::SetProperty(const char16_t* name, const char16_t* value) {
  if (!name || !value) return;
  const bool inherit = Equal(value, u"inherit");
  IStyle* parent = m_parent.Get();
  // Without a parent there is nothing to inherit, so the current value stays. The branches below
  // rely on this check when they use the parent after testing inherit alone.
  if (inherit && !parent) return;
  // One row ties a property name to the field that holds its text and to the getter that reads the
  // same property from the parent. A further property that is stored unparsed needs just another
  // row.
  struct TextProperty {
    const char16_t* name;
    const char16_t* CStyle::*field;
    const char16_t* (IStyle::*getter)() const;
  };
  static const TextProperty kTexts[] = {
      {u"fill", &CStyle::m_fill, &IStyle::GetFill},
      {u"stroke", &CStyle::m_stroke, &IStyle::GetStroke},
      {u"stroke-width", &CStyle::m_strokeWidth, &IStyle::GetStrokeWidth},
      {u"stroke-dasharray", &CStyle::m_dashArray, &IStyle::GetStrokeDashArray},
      {u"stroke-dashoffset", &CStyle::m_dashOffset, &IStyle::GetStrokeDashOffset},
      {u"stop-color", &CStyle::m_stopColor, &IStyle::GetStopColor},
      {u"mask", &CStyle::m_mask, &IStyle::GetMask},
      {u"clip-path", &CStyle::m_clipPath, &IStyle::GetClipPath},
      {u"marker", &CStyle::m_marker, &IStyle::GetMarker},
      {u"marker-start", &CStyle::m_markerStart, &IStyle::GetMarkerStart},
      {u"marker-mid", &CStyle::m_markerMid, &IStyle::GetMarkerMid},
      {u"marker-end", &CStyle::m_markerEnd, &IStyle::GetMarkerEnd},
      {u"font-family", &CStyle::m_fontFamily, &IStyle::GetFontFamily},
      {u"letter-spacing", &CStyle::m_letterSpacing, &IStyle::GetLetterSpacing},
      {u"word-spacing", &CStyle::m_wordSpacing, &IStyle::GetWordSpacing},
      {u"text-decoration", &CStyle::m_textDecoration, &IStyle::GetTextDecoration},
  };
  for (const TextProperty& t : kTexts) {
    if (!Equal(name, t.name)) continue;
    // An inherited text is shared with the parent; a new one is copied, since the caller's buffer
    // may be gone after the call.
    this->*t.field = inherit ? (parent->*t.getter)() : Keep(value);
    return;
  }
  if (Equal(name, u"font-size")) {
    // Text and number are taken together, so that the two forms of the size keep describing the
    // same value.
    if (inherit) {
      m_fontSize = parent->GetFontSize();
      m_fontSizeValue = parent->GetFontSizeValue();
    } else {
      SetFontSize(value);
    }
  } else if (Equal(name, u"color")) {
    if (inherit) {
      m_color = parent->GetColor();
    } else {
      ParseColor(value, m_color);
    }
  } else if (Equal(name, u"opacity")) {
    m_opacity = inherit ? parent->GetOpacity() : Opacity(value);
  } else if (Equal(name, u"fill-opacity")) {
    m_fillOpacity = inherit ? parent->GetFillOpacity() : Opacity(value);
  } else if (Equal(name, u"stroke-opacity")) {
    m_strokeOpacity = inherit ? parent->GetStrokeOpacity() : Opacity(value);
  } else if (Equal(name, u"stop-opacity")) {
    m_stopOpacity = inherit ? parent->GetStopOpacity() : Opacity(value);
  } else if (Equal(name, u"stroke-miterlimit")) {
    if (inherit) {
      m_miterLimit = parent->GetStrokeMiterLimit();
    } else {
      const char16_t* p = value;
      m_miterLimit = ParseNumber(p);
    }
  } else if (Equal(name, u"fill-rule")) {
    // Fill and clip rules are 1 for "evenodd" and 0 for every other text.
    m_fillRule = inherit ? parent->GetFillRule() : Equal(value, u"evenodd") ? 1 : 0;
  } else if (Equal(name, u"clip-rule")) {
    m_clipRule = inherit ? parent->GetClipRule() : Equal(value, u"evenodd") ? 1 : 0;
  } else if (Equal(name, u"display")) {
    m_display = inherit ? parent->GetDisplay() : !Begins(value, "none");
  } else if (Equal(name, u"visibility")) {
    // Whatever does not begin with "visible" hides the element, so "hidden" and "collapse" have
    // the same effect.
    m_visibility = inherit ? parent->GetVisibility() : Begins(value, "visible");
  } else if (Equal(name, u"overflow")) {
    m_overflow = inherit ? parent->GetOverflow() : Begins(value, "visible") || Begins(value, "auto");
  } else if (Equal(name, u"stroke-linecap")) {
    // The numbers 0, 1 and 2 stand for butt, round and square, and an unknown word gives butt. The
    // join, anchor and font-style branches fall back to 0 in the same way.
    m_lineCap = inherit                   ? parent->GetStrokeLineCap()
                : Begins(value, "round")  ? 1
                : Begins(value, "square") ? 2
                                          : 0;
  } else if (Equal(name, u"stroke-linejoin")) {
    m_lineJoin = inherit                  ? parent->GetStrokeLineJoin()
                 : Begins(value, "round") ? 1
                 : Begins(value, "bevel") ? 2
                                          : 0;
  } else if (Equal(name, u"text-anchor")) {
    m_textAnchor = inherit                   ? parent->GetTextAnchor()
                   : Begins(value, "middle") ? 1
                   : Begins(value, "end")    ? 2
                                             : 0;
  } else if (Equal(name, u"font-style")) {
    m_fontStyle = inherit                    ? parent->GetFontStyle()
                  : Begins(value, "italic")  ? 2
                  : Begins(value, "oblique") ? 1
                                             : 0;
  } else if (Equal(name, u"font-stretch")) {
    if (inherit) {
      m_fontStretch = parent->GetFontStretch();
      return;
    }
    // Relative words start from the parent's stretch, or from the normal value 5 without a parent.
    // The scale runs from 1 to 9, so "wider" turns 5 into 6 and leaves 9 as it is.
    const int32_t base = parent ? parent->GetFontStretch() : 5;
    if (Begins(value, "wider")) {
      m_fontStretch = base >= 1 && base <= 9 ? std::min(base + 1, 9) : 6;
      return;
    }
    if (Begins(value, "narrower")) {
      m_fontStretch = base >= 1 && base <= 9 ? std::max(base - 1, 1) : 4;
      return;
    }
    static const char* const kStretch[] = {"ultra-condensed", "extra-condensed", "condensed",
                                           "semi-condensed",  "semi-expanded",   "expanded",
                                           "extra-expanded",  "ultra-expanded"};
    // The value 5 is left out of the table because it is the normal width, set as the fallback
    // before the search.
    static const int32_t kValues[] = {1, 2, 3, 4, 6, 7, 8, 9};
    m_fontStretch = 5;
    for (int32_t i = 0; i < 8; ++i) {
      if (Begins(value, kStretch[i])) {
        m_fontStretch = kValues[i];
        break;
      }
    }
  } else if (Equal(name, u"font-weight")) {
    if (inherit) {
      m_fontWeight = parent->GetFontWeight();
      return;
    }
    // The -1 of a style without parent lies outside the ranges tested below, so "bolder" then
    // gives 500 and "lighter" 300, one step either side of 400.
    const int32_t base = parent ? parent->GetFontWeight() : -1;
    if (Begins(value, "bolder")) {
      // Weights move by 100 and stop at the ends: 400 becomes 500, while 900 stays 900.
      m_fontWeight = base >= 100 && base <= 800 ? base + 100 : base == 900 ? 900 : 500;
    } else if (Begins(value, "lighter")) {
      m_fontWeight = base >= 200 && base <= 900 ? base - 100 : base == 100 ? 100 : 300;
    } else if (*value >= u'0' && *value <= u'9') {
      const char16_t* p = value;
      m_fontWeight = ParseInteger(p);
    } else {
      m_fontWeight = Begins(value, "bold") ? 700 : 400;
    }
  }
}

AString CStyle::GetTagName() {
  const char16_t* local = m_node ? m_node->GetLocalName() : nullptr;
  return local ? PDF::WideToUtf8(WString(local)) : AString();
}

// Selector matching climbs through this. A parent style without an element returns null from
// GetNodeStyler, which ends the climb.
CSS::INodeStyler* CStyle::GetParent() { return m_parent ? m_parent->GetNodeStyler() : nullptr; }

// A missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
AString CStyle::GetAttribute(const WString& name) {
  const char16_t* value = m_node ? m_node->GetAttribute(name.c_str()) : nullptr;
  return value ? PDF::WideToUtf8(WString(value)) : AString();
}

bool CStyle::HasAttribute(const WString& name) { return m_node && m_node->FindAttribute(name.c_str()); }

// The wide strings die when this returns, which is why the wide overload has to copy the texts it
// keeps. The result is 1 even for a name that was ignored.
int32_t CStyle::SetProperty(std::string_view name, std::string_view value) {
  const WString wideName = Wide(name), wideValue = Wide(value);
  SetProperty(wideName.c_str(), wideValue.c_str());
  return 1;
}

}  // namespace TQ::SVG
