/*
 * Holds the property values of one element and turns them into points when asked, so a length
 * stays in its own unit until a getter supplies the font size, reference and dpi. A root style is
 * filled from settings; a child starts from constructor defaults, takes over the inherited values
 * and keeps a link to its parent. That link serves relative font sizes and percentage heights,
 * both found by walking up. The length getters end in ResolveLength, which bounds the result, and
 * callers add their own rules for auto, negative values and missing references.
 */
#include "engine/xhtml/xhtml_style.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/text/ref_string.h"
#include "engine/xhtml/rich_text.h"

namespace TQ {
namespace XHTML {

namespace {

void SetTransparent(ColorRecord& color) {
  color = ColorRecord{};
  color.tag = ColorTagRGBAFloat;
}

// Compares all four channels with a tolerance, as equal colours may differ slightly after
// conversion to float.
bool ColorsClose(const ColorRecord& a, const ColorRecord& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a.GetFloat(i) - b.GetFloat(i)) >= 0.001f) return false;
  }
  return true;
}

}  // namespace

double PixelsToPoints(double pixels, int32_t dpi) {
  // Fractions of a pixel are dropped before scaling: 10.9 pixels at 96 dpi give 10 × 72 / 96 = 7.5
  // points. Anything below one pixel, negative values included, gives 0.
  const double whole = std::trunc(pixels);
  return whole > 0 ? whole * 72.0 / dpi : 0.0;
}

namespace {

// Lengths past this many points have no page to go to; keeping them finite and bounded keeps a
// hostile "margin-top:1e9px" or a chain of huge em sizes from pushing layout into millions of pages.
constexpr double kLengthLimit = 1e6;

double ResolveUnclamped(const CssLength& length, double emBase, const double* reference, bool numberAsEm,
                        int32_t dpi) {
  switch (length.unit) {
    case LengthPoints:
      return length.value;
    case LengthEm:
      return length.value * emBase;
    case LengthPixels:
      return PixelsToPoints(length.value, dpi);
    case LengthFraction:
      return reference ? length.value * *reference : 0.0;
    case LengthNumber:
      return numberAsEm ? length.value * emBase : PixelsToPoints(length.value, 96);
    default:
      return 0.0;
  }
}

}  // namespace

double ResolveLength(const CssLength& length, double emBase, const double* reference, bool numberAsEm,
                     int32_t dpi) {
  const double points = ResolveUnclamped(length, emBase, reference, numberAsEm, dpi);
  // std::clamp would let NaN through, so it is caught first; an infinite result is brought to the
  // limit.
  if (std::isnan(points)) return 0.0;
  return std::clamp(points, -kLengthLimit, kLengthLimit);
}

CXHTMLStyle::CXHTMLStyle() {
  ColorToRGBAFloat(m_color, nullptr);
  SetTransparent(m_backgroundColor);
  for (BorderSide& side : m_border) {
    side.style = 0;
    ColorToRGBAFloat(side.color, nullptr);
    // 2.25 points are 3 pixels at 96 dpi. The width has no effect while the style is 0, since
    // BorderWidth then answers 0, so setting a style alone is enough to get a visible line.
    side.width = {2.25f, LengthPoints};
  }
}

ISmartPtr<IStyle> CXHTMLStyle::CreateRootStyle(const StyleRootSettings& settings, uint32_t options) {
  ISmartPtr<CXHTMLStyle> style = ISmartPtr<CXHTMLStyle>::Adopt(new CXHTMLStyle());
  ColorToRGBAFloat(style->m_color, settings.color);
  style->m_fontFamily.assign(settings.fontName.begin(), settings.fontName.end());
  style->m_fontSize = {static_cast<float>(settings.fontSize), LengthPoints};
  style->m_fontStyle = settings.italic ? 1 : 0;
  style->m_fontWeight = settings.weight;
  style->m_fontStretch = settings.stretch;
  style->m_letterSpacing = {static_cast<float>(settings.letterSpacing), LengthPoints};
  style->m_verticalOffset = {static_cast<float>(settings.verticalOffset), LengthPoints};
  style->m_textAlign = settings.textAlign;
  const float spacing = static_cast<float>(settings.lineSpacing);
  switch (settings.lineSpacingMode) {
    case LineSpacingNormal:
      // A number is multiplied by the font size of the style that asks, so a child with a larger
      // font gets taller lines: 1.2 gives 12 points at size 10 and 24 at size 20.
      style->m_lineHeight = {1.2f, LengthNumber};
      break;
    case LineSpacingEm:
      style->m_lineHeight = {spacing, LengthEm};
      break;
    case LineSpacingPercent:
      // The settings hold the percentage itself (150 for 150%).
      style->m_lineHeight = {spacing / 100.0f, LengthFraction};
      break;
    case LineSpacingPoints:
      style->m_lineHeight = {spacing, LengthPoints};
      break;
    case LineSpacingPicas:
      // One pica is 12 points.
      style->m_lineHeight = {spacing * 12.0f, LengthPoints};
      break;
    default:
      style->m_lineHeight = {spacing, LengthNumber};
      break;
  }
  style->m_flags =
      kTableLayoutAuto | (settings.lineThrough ? kLineThrough : 0) | (settings.underline ? kUnderline : 0);
  style->m_options = options;
  return ISmartPtr<IStyle>(style.Get());
}

ISmartPtr<IStyle> CXHTMLStyle::CreateRootStyle(IRichTextStyleEx* settings, uint32_t options) {
  StyleRootSettings values;
  // Without settings the root takes the defaults of StyleRootSettings.
  if (!settings) return CreateRootStyle(values, options);
  const WString fontName = GetRefStringText(settings->GetFontName().Get());
  values.color = settings->GetColor();
  values.fontName = fontName;
  values.fontSize = settings->GetFontSize();
  values.italic = settings->IsItalic();
  values.weight = settings->GetWeight();
  values.stretch = settings->GetStretch();
  values.letterSpacing = settings->GetLetterSpacing();
  values.verticalOffset = settings->GetVerticalAlign();
  values.textAlign = settings->GetTextAlign();
  values.lineSpacingMode = settings->GetLineHeight(values.lineSpacing);
  values.lineThrough = settings->IsLineThrough();
  values.underline = settings->IsUnderline();
  return CreateRootStyle(values, options);
}

// Background, margins, padding, borders, size and offsets are not copied and keep the
// constructor's values. The parent should have its own declarations applied first, because the
// values are copied now and later changes to it do not reach them.
ISmartPtr<IStyle> CXHTMLStyle::CreateChildStyle() {
  ISmartPtr<CXHTMLStyle> child = ISmartPtr<CXHTMLStyle>::Adopt(new CXHTMLStyle());
  child->m_color = m_color;
  child->m_fontFamily = m_fontFamily;
  // The size is passed on already resolved. Copying the unit would apply it twice: a parent at
  // 1.5em of 10 points is 15, and a child repeating 1.5em would become 22.5.
  child->m_fontSize = {static_cast<float>(GetFontSize()), LengthPoints};
  child->m_fontStretch = m_fontStretch;
  child->m_fontStyle = m_fontStyle;
  child->m_fontWeight = m_fontWeight;
  child->m_letterSpacing = m_letterSpacing;
  // The unit is copied along with the value, so em, percentage and plain number line heights
  // follow the child's own font size.
  child->m_lineHeight = m_lineHeight;
  child->m_verticalOffset = m_verticalOffset;
  child->m_textIndent = m_textIndent;
  child->m_whiteSpace = m_whiteSpace;
  child->m_textAlign = m_textAlign;
  child->m_verticalAlign = m_verticalAlign;
  child->m_listStyleType = m_listStyleType;
  child->m_listStylePosition = m_listStylePosition;
  child->m_textTransform = m_textTransform;
  child->m_parent.Assign(this);
  child->m_font = m_font;
  child->m_options = m_options;
  // Only the text decorations pass down; the other flags start again with automatic table layout.
  child->m_flags = (m_flags & kDecorations) | kTableLayoutAuto;
  return ISmartPtr<IStyle>(child.Get());
}

void CXHTMLStyle::SetFont(std::u16string_view family, IRefObject* font) {
  m_fontFamily.assign(family.begin(), family.end());
  m_font.Assign(font);
}

void CXHTMLStyle::SetFontFace(std::u16string_view family, uint32_t descriptor) {
  m_fontFamily.assign(family.begin(), family.end());
  // The low byte is the weight in steps of 50, the next four bits the stretch and the two above
  // them the style. 0x150E gives weight 14 × 50 = 700, stretch 5 and style 1, the value a root
  // style uses for italic.
  m_fontWeight = static_cast<int32_t>(descriptor & 0xFF) * 50;
  m_fontStretch = static_cast<int32_t>((descriptor >> 8) & 0xF);
  m_fontStyle = static_cast<int32_t>((descriptor >> 12) & 0x3);
  // The font object was resolved for the previous face and no longer matches.
  m_font.Reset();
}

const char16_t* CXHTMLStyle::GetBackgroundImage() {
  // The pointer refers to the member string and holds only until that string changes.
  return m_backgroundImage.empty() ? nullptr : m_backgroundImage.c_str();
}

tq_point CXHTMLStyle::GetBackgroundOffset(const tq_size& size) {
  // The stored positions are percentages: 50 on a width of 200 gives 100.
  return {size.width * m_backgroundX / 100.0, size.height * m_backgroundY / 100.0};
}

double CXHTMLStyle::GetFontSize() {
  // Only a relative size needs the parent's: asking for it always walks the whole ancestry.
  if (m_fontSize.unit != LengthEm && m_fontSize.unit != LengthFraction)
    return ResolveLength(m_fontSize, 1.0, nullptr, false, 96);
  // An em and a percentage both refer to the parent's size here, not to this style's own, which
  // would recurse without end. With no parent the base is 1 point.
  const double base = m_parent ? m_parent->GetFontSize() : 1.0;
  return ResolveLength(m_fontSize, base, &base, false, 96);
}

double CXHTMLStyle::Resolve(const CssLength& length, const double* reference) {
  return ResolveLength(length, GetFontSize(), reference, false, 96);
}

double CXHTMLStyle::Padding(Side side, const double* reference) {
  const double points = Resolve(m_padding[side], reference);
  // Negative padding counts as none, whereas margins may be negative.
  return points < 0 ? 0.0 : points;
}

double CXHTMLStyle::Limit(const CssLength& length, const double* reference) {
  if (length.unit == LengthAuto) return -1.0;
  // The absolute value keeps a limit that was set from being mistaken for the -1 that means none.
  return std::fabs(Resolve(length, reference));
}

double CXHTMLStyle::SizeOf(const CssLength& length, const double* reference, bool asFraction, bool highDpi) {
  const int32_t dpi = GetPixelDpi(highDpi);
  // A reference of 0 is treated like a missing one. With `asFraction`, 50% then comes back as 0.5,
  // a plain number as points and other units as 0; without it, percentages give 0 and the rest
  // resolve as usual.
  if (reference && *reference != 0) return ResolveLength(length, GetFontSize(), reference, false, dpi);
  if (asFraction) {
    if (length.unit == LengthFraction) return length.value;
    if (length.unit == LengthNumber) return PixelsToPoints(length.value, 96);
    return 0.0;
  }
  return ResolveLength(length, GetFontSize(), nullptr, false, dpi);
}

double CXHTMLStyle::GetWidth(const double* reference, bool asFraction, bool highDpi) {
  return SizeOf(m_width, reference, asFraction, highDpi);
}

double CXHTMLStyle::GetHeight(const double* reference, bool asFraction, bool highDpi) {
  return SizeOf(m_height, reference, asFraction, highDpi);
}

double CXHTMLStyle::GetContentWidth(const double* reference, bool fillAuto) {
  double width = GetWidth(reference, false, false);
  const double maxWidth = GetMaxWidth(reference);
  // A maximum of 0 does not cap, which covers both the -1 for none and a percentage without a
  // reference.
  if (maxWidth > 0 && width > maxWidth) {
    width = maxWidth;
  } else if (fillAuto && width <= 0 && reference) {
    // The width left inside the reference: 400 with margins of 10, padding of 5 and borders of 1
    // on both sides gives 368.
    width = *reference - GetMarginLeft(reference) - GetPaddingLeft(reference) - GetBorderLeftWidth() -
            GetBorderRightWidth() - GetPaddingRight(reference) - GetMarginRight(reference);
  }
  return width > 0 ? width : 0.0;
}

double CXHTMLStyle::GetPercentHeightBase(const double* fallback) {
  const double fallbackPoints = fallback ? *fallback : 0.0;
  CXHTMLStyle* parent = Parent();
  if (!parent) return fallbackPoints;
  const double zero = 0;
  // A zero reference makes percentages answer 0, so this finds only fixed heights. It must come
  // before the fraction query, which also answers plain numbers, in points, and those must not be
  // used as a factor.
  const double height = parent->GetHeight(&zero, false, false);
  if (height > 0) return height;
  const double fraction = parent->GetHeight(&zero, true, false);
  // A percentage needs the parent's own base: 50% inside a grandparent of 400 points gives 200. A
  // parent with automatic height ends the walk with the fallback.
  if (fraction > 0) return parent->GetPercentHeightBase(fallback) * fraction;
  return fallbackPoints;
}

double CXHTMLStyle::GetLetterSpacing() {
  const double fontSize = GetFontSize();
  return ResolveLength(m_letterSpacing, fontSize, &fontSize, false, 96);
}

double CXHTMLStyle::GetVerticalAlignOffset(double available, double used) {
  // 5 centres the content and 6 puts it at the end: with 100 available and 40 used the offsets are
  // 30 and 60. The result is negative when the content is larger than the space.
  if (m_verticalAlign == 5) return (available - used) * 0.5;
  if (m_verticalAlign == 6) return available - used;
  return 0.0;
}

double CXHTMLStyle::GetLineHeight() {
  const double fontSize = GetFontSize();
  // The one getter that reads a plain number as a multiple of the font size instead of pixels.
  return ResolveLength(m_lineHeight, fontSize, &fontSize, true, 96);
}

double CXHTMLStyle::GetBaselineShift() {
  const double fontSize = GetFontSize();
  // At 12 points, 8 lowers the text by 3 and 9 raises it by 6.
  if (m_verticalAlign == 8) return fontSize * 0.25;
  if (m_verticalAlign == 9) return fontSize * -0.5;
  const double lineHeight = GetLineHeight();
  // The stored offset counts upwards, hence the sign change. Percentages are of the line height:
  // 20% of 18 points raises the text by 3.6.
  return -ResolveLength(m_verticalOffset, fontSize, &lineHeight, false, 96);
}

int32_t CXHTMLStyle::BorderStyle(Side side) {
  const BorderSide& border = m_border[side];
  // A border with no width counts as style 0, except style 1, which is still reported although
  // BorderWidth gives it no width. The test reads the raw value, whatever its unit.
  if (std::fabs(border.width.value) < 0.001f && border.style != 1) return 0;
  return border.style;
}

double CXHTMLStyle::BorderWidth(Side side) {
  const BorderSide& border = m_border[side];
  if (border.style == 0 || border.style == 1) return 0.0;
  const double one = 1.0;
  return ResolveLength(border.width, GetFontSize(), &one, false, 96);
}

bool CXHTMLStyle::HasBorder() {
  return BorderStyle(kLeft) != 0 || BorderStyle(kRight) != 0 || BorderStyle(kTop) != 0 ||
         BorderStyle(kBottom) != 0;
}

bool CXHTMLStyle::HasUniformBorder() {
  // The left side is the model for the other three. Four sides without a border can also be
  // uniform, so HasBorder has to be asked as well.
  const int32_t style = BorderStyle(kLeft);
  const double width = BorderWidth(kLeft);
  for (Side side : {kRight, kTop, kBottom}) {
    if (BorderStyle(side) != style || std::fabs(BorderWidth(side) - width) > 0.001 ||
        !ColorsClose(m_border[side].color, m_border[kLeft].color)) {
      return false;
    }
  }
  return true;
}

double CXHTMLStyle::GetBorderSpacing(bool vertical) {
  // Percentages have no reference here and give 0.
  return ResolveLength(vertical ? m_borderSpacingV : m_borderSpacingH, GetFontSize(), nullptr, false, 96);
}

bool CXHTMLStyle::Offset(Side side, const double* reference, double* points) {
  if (m_offset[side].unit == LengthAuto) return false;
  // A null `points` lets a caller ask only whether the offset is set; for auto the target is left
  // untouched.
  if (points) *points = Resolve(m_offset[side], reference);
  return true;
}

double CXHTMLStyle::Extent(Side side, const double* reference) {
  // A negative margin can make the sum negative, as only padding is held at 0 or above.
  return Resolve(m_margin[side], reference) + Padding(side, reference) + BorderWidth(side);
}

}  // namespace XHTML
}  // namespace TQ
