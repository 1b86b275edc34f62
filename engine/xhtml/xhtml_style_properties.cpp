// CXHTMLStyle::SetProperty: one CSS declaration applied to a computed style. Later declarations
// overwrite earlier ones field by field; values a property does not accept change nothing.

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/css/declaration.h"
#include "engine/xhtml/css/value.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ {
namespace XHTML {

namespace {

using CSS::CValue;

// Keyword groups of the value reader.
enum KeywordGroup : int32_t {
  // These numbers are compared directly with CValue::m_group, so they must agree with what the
  // value reader assigns. Ids are counted per group: id 1 appears below with both
  // GroupHorizontalAlign and GroupFontWeight and means different things there.
  GroupGeneral = 0,
  GroupBorderWidth = 2,
  GroupBorderStyle = 3,
  GroupGenericFamily = 4,
  GroupFontSize = 5,
  GroupFontStyle = 6,
  GroupFontWeight = 7,
  GroupFontStretch = 8,
  GroupListStyleType = 9,
  GroupTextDecoration = 10,
  GroupPageBreak = 11,
  GroupSystemFont = 12,
  GroupListPosition = 13,
  GroupDisplay = 14,
  GroupBorderCollapse = 15,
  GroupPosition = 16,
  GroupWhiteSpace = 17,
  GroupTextTransform = 18,
  GroupBackgroundRepeat = 19,
  GroupHorizontalAlign = 20,
  GroupVerticalAlign = 21,
};

// The units ReadLength treats itself. For any other unit it takes the point value the reader
// computes, because such a length depends neither on the font size nor on the pixel density.
enum UnitId : int32_t { UnitPx = 13, UnitEm = 16, UnitEx = 17 };

// Checks the kind and the group together. Testing m_id alone would confuse keywords, since
// different groups use the same ids.
bool IsKeywordOf(const CValue& value, int32_t group) {
  return value.m_kind == CSS::ValueKeyword && value.m_group == group;
}

bool IsKeyword(const CValue& value, int32_t group, int32_t id) {
  return IsKeywordOf(value, group) && value.m_id == id;
}

void StoreColor(ColorRecord& out, const CValue& value) { ColorToRGBAFloat(out, &value.m_color); }

// A dimension, percentage or plain number as a stored length.
bool ReadLength(const CValue& value, CssLength& out) {
  const float number = static_cast<float>(value.m_number);
  switch (value.m_kind) {
    case CSS::ValueDimension:
      // Pixels and em keep their unit, because the dpi and the font size that turn them into
      // points are known only at the time of a query.
      if (value.m_id == UnitPx) {
        out = {number, LengthPixels};
      } else if (value.m_id == UnitEm) {
        out = {number, LengthEm};
      } else if (value.m_id == UnitEx) {
        // One ex counts as half an em, so 3ex is stored as 1.5 em and needs no unit of its own.
        out = {number * 0.5f, LengthEm};
      } else {
        out = {static_cast<float>(value.GetPoints()), LengthPoints};
      }
      return true;
    case CSS::ValuePercentage:
      // The reader delivers percentages as fractions, so 50% arrives and is stored as 0.5.
      out = {number, LengthFraction};
      return true;
    case CSS::ValueNumber:
      // A bare zero becomes zero points, which is the same length under any interpretation. Other
      // bare numbers keep LengthNumber, and the query decides what they multiply: 1.5 stays the
      // number 1.5.
      out = number == 0 ? CssLength{0, LengthPoints} : CssLength{number, LengthNumber};
      return true;
    default:
      // `out` has not been touched here. Callers rely on that by passing a live field and ignoring
      // the result, so a rejected value leaves the earlier one in place.
      return false;
  }
}

// For fields in which auto must remain distinguishable from a length of zero. Plain ReadLength
// rejects auto.
bool ReadLengthOrAuto(const CValue& value, CssLength& out) {
  if (value.IsAuto()) {
    out = {0, LengthAuto};
    return true;
  }
  return ReadLength(value, out);
}

// Accepts medium, the border width keywords, numbers and dimensions. Percentages fail here
// although ReadLength would take them, because the kind is tested before it is called.
bool ReadBorderWidth(const CValue& value, CssLength& out) {
  if (value.IsMedium()) {
    // 3 pixels at 96 dpi: 3 × 72 / 96 = 2.25 points.
    out = {2.25f, LengthPoints};
    return true;
  }
  if (IsKeywordOf(value, GroupBorderWidth)) {
    // The id of such a keyword is its width in pixels, so an id of 4 gives 4 × 72 / 96 = 3 points.
    // It is converted now, at a fixed 96 dpi, and does not follow the high-dpi option.
    out = {static_cast<float>(PixelsToPoints(value.m_id, 96)), LengthPoints};
    return true;
  }
  if (value.m_kind == CSS::ValueNumber || value.m_kind == CSS::ValueDimension) return ReadLength(value, out);
  return false;
}

// None is tested separately because it is not looked for in the border style group; it yields
// style 0.
bool ReadBorderStyle(const CValue& value, int32_t& out) {
  if (value.IsNone()) {
    out = 0;
    return true;
  }
  if (!IsKeywordOf(value, GroupBorderStyle)) return false;
  out = value.m_id;
  return true;
}

// Auto gives 0 and the keywords of the page break group give their own id. On failure `out` keeps
// its value.
bool ReadPageBreak(const CValue& value, int32_t& out) {
  if (value.IsAuto()) {
    out = 0;
  } else if (IsKeywordOf(value, GroupPageBreak)) {
    out = value.m_id;
  } else if (IsKeyword(value, GroupHorizontalAlign, 1) || IsKeyword(value, GroupHorizontalAlign, 3)) {
    // The two side keywords come from the horizontal alignment group, where the reader files them.
    // Both collapse to 1, so the side asked for is not kept.
    out = 1;
  } else {
    return false;
  }
  return true;
}

// Turns one component into whole percent. Percentages and alignment keywords are accepted; a
// dimension or a number returns false and leaves `out` alone.
bool ReadPositionComponent(const CValue& value, uint8_t& out) {
  if (value.m_kind == CSS::ValuePercentage) {
    // Clamping first keeps the cast to one byte in range: 150% arrives as 1.5, is limited to 1.0
    // and stored as 100. The cast drops the remainder, so 0.375 becomes 37.
    out = static_cast<uint8_t>(std::clamp(value.m_number, 0.0, 1.0) * 100);
  } else if (IsKeyword(value, GroupHorizontalAlign, 1) || IsKeyword(value, GroupVerticalAlign, 4)) {
    out = 0;
  } else if (IsKeyword(value, GroupHorizontalAlign, 2)) {
    out = 50;
  } else if (IsKeyword(value, GroupHorizontalAlign, 3) || IsKeyword(value, GroupVerticalAlign, 6)) {
    out = 100;
  } else {
    return false;
  }
  return true;
}

// A keyword id of one group, or none (0) when `noneIsZero`.
bool ReadKeywordId(const CValue& value, int32_t group, bool noneIsZero, int32_t& out) {
  // None belongs to many properties and is recognised by its own test, so only properties that
  // allow it pass `noneIsZero`.
  if (noneIsZero && value.IsNone()) {
    out = 0;
    return true;
  }
  if (!IsKeywordOf(value, group)) return false;
  out = value.m_id;
  return true;
}

// Property names in the order of the dispatch switch.
enum PropertyId {
  // Each value is the index of its name in kPropertyNames, and FindProperty returns that index as
  // the property id. A new property therefore goes into both lists at the same sorted position; an
  // entry in only one of them shifts all the ids after it.
  PropBackground,
  PropBackgroundColor,
  PropBackgroundImage,
  PropBackgroundPosition,
  PropBackgroundPositionX,
  PropBackgroundPositionY,
  PropBackgroundRepeat,
  PropBorder,
  PropBorderBottom,
  PropBorderBottomColor,
  PropBorderBottomStyle,
  PropBorderBottomWidth,
  PropBorderCollapse,
  PropBorderColor,
  PropBorderLeft,
  PropBorderLeftColor,
  PropBorderLeftStyle,
  PropBorderLeftWidth,
  PropBorderRight,
  PropBorderRightColor,
  PropBorderRightStyle,
  PropBorderRightWidth,
  PropBorderSpacing,
  PropBorderStyle,
  PropBorderTop,
  PropBorderTopColor,
  PropBorderTopStyle,
  PropBorderTopWidth,
  PropBorderWidth,
  PropBottom,
  PropColor,
  PropDisplay,
  PropFloat,
  PropFont,
  PropFontFamily,
  PropFontSize,
  PropFontStretch,
  PropFontStyle,
  PropFontWeight,
  PropHeight,
  PropLeft,
  PropLetterSpacing,
  PropLineHeight,
  PropListStyle,
  PropListStylePosition,
  PropListStyleType,
  PropMargin,
  PropMarginBottom,
  PropMarginLeft,
  PropMarginRight,
  PropMarginTop,
  PropMaxHeight,
  PropMaxWidth,
  PropMinHeight,
  PropMinWidth,
  PropPadding,
  PropPaddingBottom,
  PropPaddingLeft,
  PropPaddingRight,
  PropPaddingTop,
  PropPageBreakAfter,
  PropPageBreakBefore,
  PropPageBreakInside,
  PropPosition,
  PropRight,
  PropTableLayout,
  PropTextAlign,
  PropTextDecoration,
  PropTextIndent,
  PropTextTransform,
  PropTop,
  PropVerticalAlign,
  PropWhiteSpace,
  PropWidth,
  // Gives the size of the name table and must stay last. If a name were missing, the table would
  // end in an empty entry and no longer be sorted for the binary search.
  PropCount,
};

// Sorted, so that a name is found by binary search.
constexpr std::array<std::string_view, PropCount> kPropertyNames = {
    "background",
    "background-color",
    "background-image",
    "background-position",
    "background-position-x",
    "background-position-y",
    "background-repeat",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-bottom-style",
    "border-bottom-width",
    "border-collapse",
    "border-color",
    "border-left",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-right",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-spacing",
    "border-style",
    "border-top",
    "border-top-color",
    "border-top-style",
    "border-top-width",
    "border-width",
    "bottom",
    "color",
    "display",
    "float",
    "font",
    "font-family",
    "font-size",
    "font-stretch",
    "font-style",
    "font-weight",
    "height",
    "left",
    "letter-spacing",
    "line-height",
    "list-style",
    "list-style-position",
    "list-style-type",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "max-height",
    "max-width",
    "min-height",
    "min-width",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "page-break-after",
    "page-break-before",
    "page-break-inside",
    "position",
    "right",
    "table-layout",
    "text-align",
    "text-decoration",
    "text-indent",
    "text-transform",
    "top",
    "vertical-align",
    "white-space",
    "width",
};

// Returns the PropertyId of a name regardless of ASCII case, or -1. COLOR is lowered to color,
// found in the table, and its index equals PropColor.
int FindProperty(std::string_view name) {
  char lower[32];
  // Longer names cannot match, since every name in the table is shorter than the buffer. The check
  // also protects the loop below from writing past the end; no terminator is needed, so exactly 32
  // characters still fit.
  if (name.size() > sizeof lower) return -1;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Only A to Z are changed, which keeps the result independent of the locale.
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(lower, name.size());
  const auto it = std::lower_bound(kPropertyNames.begin(), kPropertyNames.end(), key);
  // lower_bound yields the first entry not less than the key, so equality has to be checked as
  // well. An empty name lands on the first entry and fails there.
  return it != kPropertyNames.end() && *it == key ? static_cast<int>(it - kPropertyNames.begin()) : -1;
}

// Sides of the four-side fields: left, right, top, bottom.
constexpr int kLeftSide = 0, kRightSide = 1, kTopSide = 2, kBottomSide = 3;

// One to four values: all; top-bottom and left-right; top, left-right, bottom; top, right, bottom, left.
template <class T, class Store>
void SpreadFour(const T* values, int count, Store store) {
  // With no accepted value nothing is stored, so a declaration made up entirely of unsuitable
  // parts leaves all four sides as they were.
  if (count <= 0) return;
  const T& top = values[0];
  const T& right = count >= 2 ? values[1] : values[0];
  const T& bottom = count >= 3 ? values[2] : values[0];
  // A missing left follows right, not top. The values 1 2 3 give top 1, right 2, bottom 3 and left
  // 2; the values 1 2 give top and bottom 1, right and left 2.
  const T& left = count == 4 ? values[3] : right;
  store(kTopSide, top);
  store(kRightSide, right);
  store(kBottomSide, bottom);
  store(kLeftSide, left);
}

// The side a property of a four-side family names.
int SideOf(int id, int left, int right, int top, int bottom) {
  // The arguments come in the order left, right, top, bottom. The callers in ApplyValue pass only
  // ids from their own case labels, so one of these tests matches and the result can index a side
  // array without a check for -1.
  if (id == left) return kLeftSide;
  if (id == right) return kRightSide;
  if (id == top) return kTopSide;
  if (id == bottom) return kBottomSide;
  return -1;
}

}  // namespace

// Looks the name up on every call; unknown names are dropped before the value text is parsed.
// ApplyDeclaration does the same work but remembers the lookup.
void CXHTMLStyle::SetProperty(std::string_view name, std::string_view text) {
  const int id = FindProperty(name);
  if (id < 0) return;
  CValue value(text);
  ApplyValue(id, value);
}

// Meant for declarations that are applied to many styles: the property index is stored in the
// declaration itself, although it is passed as const. Only the first application searches the name
// table, while the value text is read anew each time.
void CXHTMLStyle::ApplyDeclaration(const CSS::ParsedDeclaration& declaration) {
  if (declaration.receiverProperty == CSS::ParsedDeclaration::kPropertyNotLooked)
    declaration.receiverProperty = FindProperty(declaration.property);
  // A failed lookup is remembered too, as -1, so an unknown property costs one search and is
  // skipped here from then on.
  if (declaration.receiverProperty < 0) return;
  CValue value(declaration.value);
  ApplyValue(declaration.receiverProperty, value);
}

// Central dispatch for both entry points. The value arrives positioned on its first part; handlers
// for properties with several parts move it on with Next. A value that a reader function rejects
// leaves the field unchanged.
void CXHTMLStyle::ApplyValue(int32_t id, CValue& value) {
  // An empty value has no first part to look at. The handlers depend on this, for instance the
  // loop in SetBackground that examines a part before asking for the next.
  if (value.m_kind == CSS::ValueEnd) return;
  CXHTMLStyle* parent = Parent();
  const bool inherit = value.IsInherit();
  // Inherit without a parent changes nothing. Past this line the inherit branches of the switch,
  // and SetBorderSides, use `parent` without a null test. Background and font are let through
  // because their handlers make that test themselves; a new handler exempted here would have to do
  // so too.
  if (inherit && !parent && id != PropBackground && id != PropFont) return;

  switch (id) {
    case PropColor:
      // With this option the color set at creation stays, whatever the declarations say, inherit
      // included.
      if (m_options & StyleIgnoreColor) return;
      if (inherit) {
        m_color = parent->m_color;
      } else if (value.m_kind == CSS::ValueColor) {
        StoreColor(m_color, value);
      } else if (value.IsInitial()) {
        // Initial carries no color of its own, so the conversion gets null in place of a source
        // color.
        ColorToRGBAFloat(m_color, nullptr);
      }
      return;
    case PropBackgroundColor:
      if (inherit) {
        m_backgroundColor = parent->m_backgroundColor;
      } else if (value.m_kind == CSS::ValueColor) {
        StoreColor(m_backgroundColor, value);
      }
      return;
    case PropBackground:
      SetBackground(value);
      return;
    case PropBackgroundImage:
      if (inherit) {
        m_backgroundImage = parent->m_backgroundImage;
      } else if (value.IsNone()) {
        m_backgroundImage.clear();
      } else if (value.m_kind == CSS::ValueUrl) {
        m_backgroundImage = value.GetTextUtf8();
      }
      return;
    case PropBackgroundRepeat:
      ReadKeywordId(value, GroupBackgroundRepeat, false, m_backgroundRepeat);
      return;
    case PropBackgroundPosition:
      if (inherit) {
        m_backgroundX = parent->m_backgroundX;
        m_backgroundY = parent->m_backgroundY;
      } else if (ReadPositionComponent(value, m_backgroundX) && value.Next()) {
        // The vertical part is read only when the horizontal one was accepted and a second part
        // follows, so a rejected first part leaves both fields alone.
        ReadPositionComponent(value, m_backgroundY);
      }
      return;
    case PropBackgroundPositionX:
    case PropBackgroundPositionY: {
      uint8_t& field = id == PropBackgroundPositionX ? m_backgroundX : m_backgroundY;
      if (inherit) {
        field = id == PropBackgroundPositionX ? parent->m_backgroundX : parent->m_backgroundY;
      } else {
        ReadPositionComponent(value, field);
      }
      return;
    }
    case PropBorder:
      // -1 selects all four sides.
      SetBorderSide(value, -1);
      return;
    case PropBorderLeft:
    case PropBorderRight:
    case PropBorderTop:
    case PropBorderBottom:
      // The same handler as for the plain border property, limited to the side named by the
      // property.
      SetBorderSide(value, SideOf(id, PropBorderLeft, PropBorderRight, PropBorderTop, PropBorderBottom));
      return;
    case PropBorderColor:
    case PropBorderStyle:
    case PropBorderWidth:
      SetBorderSides(value, id);
      return;
    case PropBorderLeftColor:
    case PropBorderRightColor:
    case PropBorderTopColor:
    case PropBorderBottomColor: {
      if (m_options & StyleIgnoreBorderColor) return;
      const int side =
          SideOf(id, PropBorderLeftColor, PropBorderRightColor, PropBorderTopColor, PropBorderBottomColor);
      if (inherit) {
        m_border[side].color = parent->m_border[side].color;
      } else if (value.m_kind == CSS::ValueColor) {
        StoreColor(m_border[side].color, value);
      }
      return;
    }
    case PropBorderLeftStyle:
    case PropBorderRightStyle:
    case PropBorderTopStyle:
    case PropBorderBottomStyle: {
      const int side =
          SideOf(id, PropBorderLeftStyle, PropBorderRightStyle, PropBorderTopStyle, PropBorderBottomStyle);
      if (inherit) {
        m_border[side].style = parent->m_border[side].style;
      } else {
        ReadBorderStyle(value, m_border[side].style);
      }
      return;
    }
    case PropBorderLeftWidth:
    case PropBorderRightWidth:
    case PropBorderTopWidth:
    case PropBorderBottomWidth: {
      const int side =
          SideOf(id, PropBorderLeftWidth, PropBorderRightWidth, PropBorderTopWidth, PropBorderBottomWidth);
      if (inherit) {
        m_border[side].width = parent->m_border[side].width;
      } else {
        ReadBorderWidth(value, m_border[side].width);
      }
      return;
    }
    case PropBorderCollapse:
      if (inherit) {
        // Replaces just this one bit with the parent's; the decoration and table layout bits share
        // the word and must survive.
        m_flags = (m_flags & ~kBorderCollapse) | (parent->m_flags & kBorderCollapse);
      } else if (IsKeyword(value, GroupBorderCollapse, 0)) {
        m_flags |= kBorderCollapse;
      } else if (IsKeyword(value, GroupBorderCollapse, 1)) {
        m_flags &= ~kBorderCollapse;
      }
      return;
    case PropBorderSpacing:
      SetBorderSpacing(value);
      return;
    case PropLeft:
    case PropRight:
    case PropTop:
    case PropBottom: {
      const int side = SideOf(id, PropLeft, PropRight, PropTop, PropBottom);
      if (inherit) {
        m_offset[side] = parent->m_offset[side];
      } else {
        // Auto is kept as LengthAuto, so an unset offset remains different from an offset of zero.
        ReadLengthOrAuto(value, m_offset[side]);
      }
      return;
    }
    case PropDisplay:
      if (inherit) {
        m_display = parent->m_display;
      } else {
        ReadKeywordId(value, GroupDisplay, true, m_display);
      }
      return;
    case PropFloat:
      if (inherit) {
        m_float = parent->m_float;
      } else if (value.IsNone()) {
        m_float = 0;
      } else if (IsKeyword(value, GroupHorizontalAlign, 1)) {
        // Float codes differ from alignment ids: the keyword with id 1 is stored as 3 and the one
        // with id 3 as 4. The ids cannot simply be copied as text-align does.
        m_float = 3;
      } else if (IsKeyword(value, GroupHorizontalAlign, 3)) {
        m_float = 4;
      }
      return;
    case PropFont:
      SetFontShorthand(value);
      return;
    case PropFontFamily:
      SetFontFamily(value);
      return;
    case PropFontSize:
      SetFontSize(value);
      return;
    case PropFontStretch:
      if (inherit) {
        m_fontStretch = parent->m_fontStretch;
      } else if (value.IsNormal()) {
        // Normal is not part of the stretch group, so it is mapped by hand to 5, the value a new
        // style starts with.
        m_fontStretch = 5;
      } else {
        ReadKeywordId(value, GroupFontStretch, false, m_fontStretch);
      }
      return;
    case PropFontStyle:
      if (inherit) {
        m_fontStyle = parent->m_fontStyle;
      } else if (value.IsNormal()) {
        m_fontStyle = 0;
      } else {
        ReadKeywordId(value, GroupFontStyle, false, m_fontStyle);
      }
      return;
    case PropFontWeight:
      SetFontWeight(value);
      return;
    case PropWidth:
    case PropHeight: {
      CssLength& field = id == PropWidth ? m_width : m_height;
      if (inherit) {
        field = id == PropWidth ? parent->m_width : parent->m_height;
      } else if (value.IsAuto()) {
        // Here auto becomes a zero length in points, unlike the four offsets, which store
        // LengthAuto.
        field = {0, LengthPoints};
      } else {
        ReadLength(value, field);
      }
      return;
    }
    case PropLetterSpacing:
      if (inherit) {
        m_letterSpacing = parent->m_letterSpacing;
      } else if (value.IsNormal()) {
        m_letterSpacing = {0, LengthPoints};
      } else {
        ReadLength(value, m_letterSpacing);
      }
      return;
    case PropLineHeight:
      SetLineHeight(value);
      return;
    case PropListStyle:
      SetListStyle(value);
      return;
    case PropListStyleType:
      if (inherit) {
        m_listStyleType = parent->m_listStyleType;
      } else {
        ReadKeywordId(value, GroupListStyleType, true, m_listStyleType);
      }
      return;
    case PropListStylePosition:
      ReadKeywordId(value, GroupListPosition, false, m_listStylePosition);
      return;
    case PropMargin:
      // Without a parent a null array is passed, which SetFourLengths accepts. ApplyValue has
      // already returned for inherit in that case.
      SetFourLengths(value, m_margin, parent ? parent->m_margin : nullptr);
      return;
    case PropPadding:
      SetFourLengths(value, m_padding, parent ? parent->m_padding : nullptr);
      return;
    case PropMarginLeft:
    case PropMarginRight:
    case PropMarginTop:
    case PropMarginBottom: {
      const int side = SideOf(id, PropMarginLeft, PropMarginRight, PropMarginTop, PropMarginBottom);
      if (inherit) {
        m_margin[side] = parent->m_margin[side];
      } else {
        // Only lengths, percentages and numbers get through; a keyword is rejected by ReadLength
        // and the side keeps its margin.
        ReadLength(value, m_margin[side]);
      }
      return;
    }
    case PropPaddingLeft:
    case PropPaddingRight:
    case PropPaddingTop:
    case PropPaddingBottom: {
      const int side = SideOf(id, PropPaddingLeft, PropPaddingRight, PropPaddingTop, PropPaddingBottom);
      if (inherit) {
        m_padding[side] = parent->m_padding[side];
      } else {
        ReadLength(value, m_padding[side]);
      }
      return;
    }
    case PropMaxWidth:
    case PropMaxHeight:
    case PropMinWidth:
    case PropMinHeight: {
      // A pointer to member picks the field once, and the code below applies it both to this style
      // and to the parent. That rules out reading one property from the parent and writing another
      // here.
      CssLength CXHTMLStyle::*field = id == PropMaxWidth    ? &CXHTMLStyle::m_maxWidth
                                      : id == PropMaxHeight ? &CXHTMLStyle::m_maxHeight
                                      : id == PropMinWidth  ? &CXHTMLStyle::m_minWidth
                                                            : &CXHTMLStyle::m_minHeight;
      if (inherit) {
        this->*field = parent->*field;
      } else if (value.IsNone()) {
        // None means that no limit applies. It is stored as LengthAuto so that it cannot be
        // mistaken for a limit of zero.
        this->*field = {0, LengthAuto};
      } else {
        ReadLength(value, this->*field);
      }
      return;
    }
    case PropPageBreakAfter:
    case PropPageBreakBefore:
    case PropPageBreakInside: {
      int32_t CXHTMLStyle::*field = id == PropPageBreakAfter    ? &CXHTMLStyle::m_pageBreakAfter
                                    : id == PropPageBreakBefore ? &CXHTMLStyle::m_pageBreakBefore
                                                                : &CXHTMLStyle::m_pageBreakInside;
      if (inherit) {
        this->*field = parent->*field;
      } else {
        ReadPageBreak(value, this->*field);
      }
      return;
    }
    case PropPosition:
      if (inherit) {
        m_position = parent->m_position;
      } else {
        ReadKeywordId(value, GroupPosition, false, m_position);
      }
      return;
    case PropTableLayout:
      if (inherit) {
        m_flags = (m_flags & ~kTableLayoutAuto) | (parent->m_flags & kTableLayoutAuto);
      } else if (value.IsAuto()) {
        m_flags |= kTableLayoutAuto;
      } else {
        m_flags &= ~kTableLayoutAuto;
      }
      return;
    case PropTextAlign:
      if (inherit) {
        m_textAlign = parent->m_textAlign;
      } else {
        // The keyword id is stored unchanged. IsJustified and GetTextAlign test for 4, so the ids
        // of this group and those getters have to agree.
        ReadKeywordId(value, GroupHorizontalAlign, false, m_textAlign);
      }
      return;
    case PropTextDecoration:
      SetTextDecoration(value);
      return;
    case PropTextIndent:
      if (value.IsInitial()) {
        // Initial is handled first because ReadLength accepts no keywords.
        m_textIndent = {0, LengthPoints};
      } else {
        ReadLength(value, m_textIndent);
      }
      return;
    case PropTextTransform:
      if (inherit) {
        m_textTransform = parent->m_textTransform;
      } else {
        ReadKeywordId(value, GroupTextTransform, true, m_textTransform);
      }
      return;
    case PropVerticalAlign:
      SetVerticalAlign(value);
      return;
    case PropWhiteSpace:
      if (inherit) {
        m_whiteSpace = parent->m_whiteSpace;
      } else if (value.IsNormal()) {
        m_whiteSpace = 0;
      } else {
        ReadKeywordId(value, GroupWhiteSpace, false, m_whiteSpace);
      }
      return;
    default:
      return;
  }
}

// Takes the parts of the shorthand in any order and sorts them by kind. Each accepted part is
// written straight to its field, so there is nothing to undo or commit at the end.
void CXHTMLStyle::SetBackground(CValue& value) {
  if (m_options & StyleIgnoreBackground) return;
  if (value.IsInherit()) {
    // The null test is needed here, since ApplyValue lets this property through without a parent.
    if (CXHTMLStyle* parent = Parent()) {
      m_backgroundColor = parent->m_backgroundColor;
      m_backgroundImage = parent->m_backgroundImage;
      m_backgroundRepeat = parent->m_backgroundRepeat;
      m_backgroundX = parent->m_backgroundX;
      m_backgroundY = parent->m_backgroundY;
    }
    return;
  }
  bool hasColor = false, hasRepeat = false, hasImage = false;
  int positions = 0;
  do {
    if (value.m_kind == CSS::ValueColor) {
      // A second color ends the reading, as does a second repeat keyword or a second url. What was
      // stored up to that point stays.
      if (hasColor) return;
      StoreColor(m_backgroundColor, value);
      hasColor = true;
    } else if (IsKeywordOf(value, GroupBackgroundRepeat)) {
      if (hasRepeat) return;
      m_backgroundRepeat = value.m_id;
      hasRepeat = true;
    } else if (value.m_kind == CSS::ValueUrl) {
      if (hasImage) return;
      m_backgroundImage = value.GetTextUtf8();
      hasImage = true;
    } else if (positions < 2 &&
               ReadPositionComponent(value, positions == 0 ? m_backgroundX : m_backgroundY)) {
      // Counts accepted components only. The first goes to the horizontal field and the second to
      // the vertical one; a part of an unknown kind is passed over without using up a place.
      ++positions;
    }
  } while (value.Next());
}

// Builds a complete side first and then copies it to the chosen side or to all four. Style, color
// and width are therefore replaced together, and parts the value does not mention get the defaults
// set below.
void CXHTMLStyle::SetBorderSide(CValue& value, int side) {
  CXHTMLStyle* parent = Parent();
  if (value.IsInherit()) {
    if (!parent) return;
    for (int i = 0; i < 4; ++i) {
      if (side < 0 || side == i) m_border[i] = parent->m_border[i];
    }
    return;
  }
  BorderSide prepared;
  prepared.style = 0;
  // The text color of this moment is copied. A color declaration applied afterwards does not
  // change the border, so the order of the two matters.
  prepared.color = m_color;
  prepared.width = {2.25f, LengthPoints};
  bool used = false;
  if (value.IsNone()) {
    used = true;
  } else {
    // At most three parts are examined, one for each field, in any order. For 1px red the width
    // becomes 1 pixel and the color red, while the style stays at the default 0.
    for (int examined = 0; examined < 3 && value.IsValue(); ++examined) {
      CssLength width;
      int32_t style;
      if (value.m_kind == CSS::ValueColor) {
        // When border colors are ignored, the side keeps the text color, but the part still counts
        // as recognised, so the rest of the declaration takes effect.
        if (!(m_options & StyleIgnoreBorderColor)) StoreColor(prepared.color, value);
        used = true;
      } else if (ReadBorderWidth(value, width)) {
        prepared.width = width;
        used = true;
      } else if (ReadBorderStyle(value, style)) {
        prepared.style = style;
        used = true;
      }
      if (!value.Next()) break;
    }
  }
  // Nothing was recognised, so the existing borders stay instead of being overwritten by the
  // defaults.
  if (!used) return;
  for (int i = 0; i < 4; ++i) {
    if (side < 0 || side == i) m_border[i] = prepared;
  }
}

// Collects up to four values of one kind and lets SpreadFour assign them to the sides. The other
// two fields of each side are not touched.
void CXHTMLStyle::SetBorderSides(CValue& value, int what) {
  CXHTMLStyle* parent = Parent();
  if (what == PropBorderColor && (m_options & StyleIgnoreBorderColor)) return;
  if (value.IsInherit()) {
    for (int i = 0; i < 4; ++i) {
      // `parent` is not null here: ApplyValue has already returned for inherit without a parent.
      if (what == PropBorderColor) m_border[i].color = parent->m_border[i].color;
      if (what == PropBorderStyle) m_border[i].style = parent->m_border[i].style;
      if (what == PropBorderWidth) m_border[i].width = parent->m_border[i].width;
    }
    return;
  }
  if (what == PropBorderColor) {
    ColorRecord colors[4];
    int count = 0;
    // Colors are read up to the first part that is not a color, while the style and width loops
    // below pass over parts they do not know.
    while (count < 4 && value.m_kind == CSS::ValueColor) {
      ColorToRGBAFloat(colors[count++], &value.m_color);
      if (!value.Next()) break;
    }
    SpreadFour(colors, count, [this](int side, const ColorRecord& c) { m_border[side].color = c; });
    return;
  }
  if (what == PropBorderStyle) {
    int32_t styles[4];
    int count = 0;
    for (int examined = 0; examined < 4 && value.IsValue(); ++examined) {
      // `count` grows only on success and so never exceeds `examined`, which keeps the index below
      // 4. A rejected part leaves its slot free for the next one.
      if (ReadBorderStyle(value, styles[count])) ++count;
      if (!value.Next()) break;
    }
    SpreadFour(styles, count, [this](int side, const int32_t& s) { m_border[side].style = s; });
    return;
  }
  CssLength widths[4];
  int count = 0;
  for (int examined = 0; examined < 4 && value.IsValue(); ++examined) {
    if (ReadBorderWidth(value, widths[count])) ++count;
    if (!value.Next()) break;
  }
  SpreadFour(widths, count, [this](int side, const CssLength& w) { m_border[side].width = w; });
}

// Shared by margin and padding: `sides` is the array of this style and is written in place. The
// lengths are gathered in a local array first, because their number decides which side each of
// them belongs to.
void CXHTMLStyle::SetFourLengths(CValue& value, CssLength* sides, const CssLength* parentSides) {
  if (value.IsInherit()) {
    // Both arrays use the same side order, so they are copied as they are, without SpreadFour.
    if (parentSides) std::copy(parentSides, parentSides + 4, sides);
    return;
  }
  CssLength lengths[4];
  int count = 0;
  for (int examined = 0; examined < 4 && value.IsValue(); ++examined) {
    if (ReadLength(value, lengths[count])) ++count;
    if (!value.Next()) break;
  }
  SpreadFour(lengths, count, [sides](int side, const CssLength& l) { sides[side] = l; });
}

void CXHTMLStyle::SetBorderSpacing(CValue& value) {
  if (value.IsInherit()) {
    if (CXHTMLStyle* parent = Parent()) {
      m_borderSpacingH = parent->m_borderSpacingH;
      m_borderSpacingV = parent->m_borderSpacingV;
    }
    return;
  }
  auto read = [&value](CssLength& out) {
    if (value.m_kind == CSS::ValueDimension) {
      ReadLength(value, out);
    } else if (value.m_kind == CSS::ValueNumber) {
      // A bare number counts as pixels and is converted right away at 96 dpi: 2 becomes 2 × 72 /
      // 96 = 1.5 points. ReadLength would have stored it as a unitless number.
      out = {static_cast<float>(PixelsToPoints(value.m_number, 96)), LengthPoints};
    }
  };
  read(m_borderSpacingH);
  if (value.Next() && value.IsValue()) {
    read(m_borderSpacingV);
  } else {
    // A single value serves both directions, so 3pt sets the horizontal and the vertical spacing
    // to 3 points.
    m_borderSpacingV = m_borderSpacingH;
  }
}

// Keywords are turned into points at once, while dimensions and percentages keep their unit.
// Returns false for values that are no font size, plain numbers among them.
bool CXHTMLStyle::SetFontSize(CValue& value) {
  CXHTMLStyle* parent = Parent();
  if (value.IsInherit()) {
    if (!parent) return false;
    m_fontSize = parent->m_fontSize;
    return true;
  }
  if (IsKeywordOf(value, GroupFontSize)) {
    const int32_t id = value.m_id;
    if (id == 0 || id == 1) {
      if (!parent) return true;
      const double size = parent->GetFontSize();
      // Based on the parent's size in points at this moment, so later changes to the parent are
      // not followed. With a parent of 12 points, id 0 gives 14.4 and id 1 gives 10.
      m_fontSize = {static_cast<float>(id == 0 ? size * 1.2 : size / 1.2), LengthPoints};
    } else {
      // The other ids of this group are sizes in pixels: an id of 16 gives 16 × 72 / 96 = 12
      // points.
      m_fontSize = {static_cast<float>(PixelsToPoints(id, 96)), LengthPoints};
    }
    return true;
  }
  if (value.IsMedium()) {
    // The same 12 points that a new style starts with. Medium is also a border width, so it has
    // its own test and is not searched for in the font size group.
    m_fontSize = {12, LengthPoints};
    return true;
  }
  if (value.m_kind == CSS::ValueDimension || value.m_kind == CSS::ValuePercentage)
    return ReadLength(value, m_fontSize);
  return false;
}

// Also called by the font shorthand, which uses the result to decide whether the weight has been
// given.
bool CXHTMLStyle::SetFontWeight(CValue& value) {
  CXHTMLStyle* parent = Parent();
  bool accepted = true;
  if (value.IsNormal()) {
    m_fontWeight = 400;
  } else if (value.IsInherit()) {
    if (parent) m_fontWeight = parent->m_fontWeight;
  } else if (IsKeyword(value, GroupFontWeight, 0)) {
    m_fontWeight = 700;
  } else if (IsKeyword(value, GroupFontWeight, 1)) {
    // Relative weights step by 100 from the parent's weight, not from this style's own: a parent
    // of 400 gives 500 here and 300 in the next branch. Without a parent the weight stays as it
    // is.
    if (parent) m_fontWeight = parent->m_fontWeight + 100;
  } else if (IsKeyword(value, GroupFontWeight, 2)) {
    if (parent) m_fontWeight = parent->m_fontWeight - 100;
  } else if (value.m_kind == CSS::ValueNumber) {
    // Limited before the cast, because converting a double outside the range of int32_t is
    // undefined. The proper range follows below.
    m_fontWeight = static_cast<int32_t>(std::clamp(value.m_number, -1e6, 1e6));
  } else {
    // Any other keyword is reported as accepted although it sets nothing; only values that are
    // neither keyword nor number return false.
    accepted = value.m_kind == CSS::ValueKeyword;
  }
  // Applies to all branches, so a parent of 900 plus 100 stays at 900 and a number such as 50
  // becomes 100.
  m_fontWeight = std::clamp(m_fontWeight, 100, 900);
  return accepted;
}

void CXHTMLStyle::SetFontFamily(CValue& value) {
  if (m_options & StyleIgnoreFontFamily) return;
  WString family;
  CSS::FontFamilyListToText(value, family);
  // The list is collected in a local string so that a value yielding no text keeps the previous
  // family.
  if (!family.empty()) m_fontFamily = std::move(family);
}

// Number and percentage stay distinct in storage: 1.5 is kept as a plain factor and 150% as the
// fraction 1.5. Normal is the factor 1.2, as in a new style.
bool CXHTMLStyle::SetLineHeight(CValue& value) {
  if (value.IsInherit()) {
    if (CXHTMLStyle* parent = Parent()) m_lineHeight = parent->m_lineHeight;
    return true;
  }
  if (value.IsNormal()) {
    m_lineHeight = {1.2f, LengthNumber};
    return true;
  }
  return ReadLength(value, m_lineHeight);
}

// Reads style and weight in any order, then the size with an optional line height, then the
// family. In italic 700 12pt/1.5 the first two are taken by the loop and the rest by the code
// after it.
void CXHTMLStyle::SetFontShorthand(CValue& value) {
  CXHTMLStyle* parent = Parent();
  if (value.IsInherit()) {
    if (!parent) return;
    m_fontStyle = parent->m_fontStyle;
    m_fontWeight = parent->m_fontWeight;
    m_fontSize = parent->m_fontSize;
    m_fontFamily = parent->m_fontFamily;
    m_lineHeight = parent->m_lineHeight;
    return;
  }
  // A system font keyword leaves every font field unchanged, which is why this test comes before
  // the resets below.
  if (IsKeywordOf(value, GroupSystemFont)) return;
  // Style, weight and line height fall back to normal unless the value sets them. Size and family
  // are not reset and keep their values when the shorthand ends early.
  m_fontStyle = 0;
  m_fontWeight = 400;
  m_lineHeight = {1.2f, LengthNumber};
  bool styleTaken = false, weightTaken = false;
  for (;;) {
    const int32_t kind = value.m_kind;
    // Anything that is not a keyword, text or a number starts the size, and so does a font size
    // keyword. The loop stops without moving on, so the size is still the current part below.
    if (kind != CSS::ValueKeyword && kind != CSS::ValueText && kind != CSS::ValueNumber) break;
    if (IsKeywordOf(value, GroupFontSize)) break;
    // The first normal is booked as the style. Further ones need no handling, because the weight
    // and line height already hold their normal values.
    if (!styleTaken && (value.IsInherit() || value.IsNormal() || IsKeywordOf(value, GroupFontStyle))) {
      if (value.IsInherit()) {
        if (parent) m_fontStyle = parent->m_fontStyle;
      } else {
        m_fontStyle = value.IsNormal() ? 0 : value.m_id;
      }
      styleTaken = true;
    } else if (!weightTaken && (IsKeywordOf(value, GroupFontWeight) || kind == CSS::ValueNumber)) {
      // A bare number in front of the size is a weight, so 700 does not end the loop. Once a
      // weight is taken, further candidates are passed over.
      weightTaken = SetFontWeight(value);
    }
    if (!value.Next()) return;
  }
  // Size and line height joined together arrive as a list: start, size, line height, end. A size
  // on its own is an ordinary part and takes the other branch.
  if (value.m_kind == CSS::ValueListStart) {
    if (value.Next()) SetFontSize(value);
    if (value.Next() && value.m_kind != CSS::ValueListEnd) SetLineHeight(value);
    // Moves on to the end marker whatever the list still contains, so that the Next below reaches
    // the family and not a leftover of the list. It also stops when the value runs out.
    while (value.m_kind != CSS::ValueListEnd && value.Next()) {
    }
  } else {
    SetFontSize(value);
  }
  if (value.Next()) SetFontFamily(value);
}

// Expects the type before the position. Both are reset first, so a part that is left out does not
// keep its earlier setting.
void CXHTMLStyle::SetListStyle(CValue& value) {
  if (value.IsInherit()) {
    if (CXHTMLStyle* parent = Parent()) {
      m_listStyleType = parent->m_listStyleType;
      m_listStylePosition = parent->m_listStylePosition;
    }
    return;
  }
  m_listStyleType = 2;
  m_listStylePosition = 1;
  // Moves on only if the first part was a type. Otherwise the same part is offered to the position
  // reader, so a value consisting of just a position works as well.
  if (ReadKeywordId(value, GroupListStyleType, true, m_listStyleType)) value.Next();
  ReadKeywordId(value, GroupListPosition, false, m_listStylePosition);
}

// Walks through the keywords and stops at the first part of another kind. Only the three
// decoration bits of m_flags are changed.
void CXHTMLStyle::SetTextDecoration(CValue& value) {
  CXHTMLStyle* parent = Parent();
  while (value.m_kind == CSS::ValueKeyword) {
    if (value.IsInherit()) {
      // Clears this style's decoration bits before taking the parent's, so that a line the parent
      // lacks does not remain.
      if (parent) m_flags = (m_flags & ~kDecorations) | (parent->m_flags & kDecorations);
    } else if (value.IsNone()) {
      m_flags &= ~kDecorations;
      // None ends the reading, so keywords after it have no effect.
      return;
    } else if (IsKeywordOf(value, GroupTextDecoration)) {
      // Indexed by the keyword id: 0 is underline, 1 overline, 2 line-through. Id 3 is known but
      // has no line to set, hence the zero; the range test below guards the access.
      static constexpr uint32_t kBits[] = {kUnderline, kOverline, kLineThrough, 0};
      const int32_t id = value.m_id;
      if (id >= 0 && id < 4) m_flags |= kBits[id];
    }
    if (!value.Next()) return;
  }
}

// Keeps alignment and offset consistent: either a keyword with a zero offset, or a length together
// with alignment 7. A value that is neither leaves both as they were.
void CXHTMLStyle::SetVerticalAlign(CValue& value) {
  if (value.IsInherit()) {
    if (CXHTMLStyle* parent = Parent()) {
      m_verticalAlign = parent->m_verticalAlign;
      m_verticalOffset = parent->m_verticalOffset;
    }
    return;
  }
  if (IsKeywordOf(value, GroupVerticalAlign)) {
    m_verticalAlign = value.m_id;
    // Removes the offset of an earlier length, which would otherwise still be stored next to the
    // new keyword.
    m_verticalOffset = {0, LengthPoints};
  } else if (ReadLength(value, m_verticalOffset)) {
    // Reached only after ReadLength has stored the offset, so a rejected value does not reset the
    // alignment.
    m_verticalAlign = 7;
  }
}

}  // namespace XHTML
}  // namespace TQ
