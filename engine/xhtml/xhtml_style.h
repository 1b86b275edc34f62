/*
 * Holds one set of style values together with a link to the parent style. Values enter through
 * SetProperty or ApplyDeclaration, which look up the property and pass its value to ApplyValue;
 * that either writes the field itself or calls one of the private Set handlers. The getters read
 * the same fields back, some directly and the length ones through helpers such as Resolve and
 * Limit. An inherit value copies the parent's field at the moment the declaration is applied, so a
 * parent needs its own declarations before its children receive theirs.
 */
#pragma once
// CXHTMLStyle: the computed style. Lengths stay unresolved (value and unit) and are converted on
// every query, so that em and percentage values follow the current font size and the reference
// the caller hands in.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"
#include "engine/xhtml/style.h"

namespace TQ {
namespace CSS {
class CValue;
}

namespace XHTML {

class IRichTextStyleEx;

// Line spacing modes of the import settings.
enum LineSpacingMode : int32_t {
  LineSpacingNormal = 0,
  LineSpacingEm = 1,
  LineSpacingPercent = 2,
  LineSpacingPoints = 3,
  LineSpacingPicas = 4,
};

// What a root style takes from the import settings.
struct StyleRootSettings {
  // The struct owns neither this color nor the text behind fontName, so the caller keeps both
  // alive for as long as the settings are in use.
  const ColorRecord* color = nullptr;  // null: opaque black
  std::u16string_view fontName;
  double fontSize = 12.0;
  bool italic = false;
  int32_t weight = 400;
  int32_t stretch = 5;
  double letterSpacing = 0;
  double verticalOffset = 0;
  int32_t textAlign = 1;
  int32_t lineSpacingMode = LineSpacingNormal;
  // The same 1.2 that m_lineHeight starts with and that SetLineHeight stores for normal.
  double lineSpacing = 1.2;
  bool lineThrough = false;
  bool underline = false;
};

// One edge of the box. The style has no initial value here, so code that builds a side fills it in
// before copying it, as SetBorderSide does.
struct BorderSide {
  int32_t style;
  ColorRecord color;
  CssLength width;
};

// Whole pixels (negative counts as 0) × 72 / dpi, as every pixel length resolves.
double PixelsToPoints(double pixels, int32_t dpi);
// A stored length in points. `reference` null: fractions give 0.
double ResolveLength(const CssLength& length, double emBase, const double* reference, bool numberAsEm,
                     int32_t dpi);

// Reference counted, with constructor and destructor both private: outside code can neither put
// one on the stack nor delete it, and gets new styles from CreateRootStyle or CreateChildStyle.
class CXHTMLStyle final : public CRefCounter<IStyle> {
 public:
  static ISmartPtr<IStyle> CreateRootStyle(const StyleRootSettings& settings, uint32_t options);
  // From the import settings (or any full text style).
  static ISmartPtr<IStyle> CreateRootStyle(IRichTextStyleEx* settings, uint32_t options);

  void SetFont(std::u16string_view family, IRefObject* font) override;
  void SetFontFace(std::u16string_view family, uint32_t descriptor) override;
  // The color getters return references into the style, so the result lives only as long as the
  // style does and shows any declaration applied later.
  const ColorRecord& GetColor() override { return m_color; }
  const ColorRecord& GetBackgroundColor() override { return m_backgroundColor; }
  const char16_t* GetBackgroundImage() override;
  int32_t GetBackgroundRepeat() override { return m_backgroundRepeat; }
  tq_point GetBackgroundOffset(const tq_size& size) override;
  int32_t GetDisplay() override { return m_display; }
  int32_t GetPositioning() override { return m_position; }
  IRefObject* GetFont() override { return m_font.Get(); }
  // A view into the style's own string: a later change of the family invalidates it, so copy the
  // text if it must outlast that.
  std::u16string_view GetFontFamily() override { return m_fontFamily; }
  double GetFontSize() override;
  int32_t GetFontStretch() override { return m_fontStretch; }
  int32_t GetFontStyle() override { return m_fontStyle; }
  int32_t GetFontWeight() override { return m_fontWeight; }
  bool IsLineThrough() override { return (m_flags & kLineThrough) != 0; }
  bool IsUnderline() override { return (m_flags & kUnderline) != 0; }
  bool IsOverline() override { return (m_flags & kOverline) != 0; }
  double GetMarginBottom(const double* reference) override { return Resolve(m_margin[kBottom], reference); }
  double GetMarginLeft(const double* reference) override { return Resolve(m_margin[kLeft], reference); }
  double GetMarginRight(const double* reference) override { return Resolve(m_margin[kRight], reference); }
  double GetMarginTop(const double* reference) override { return Resolve(m_margin[kTop], reference); }
  double GetPaddingBottom(const double* reference) override { return Padding(kBottom, reference); }
  double GetPaddingLeft(const double* reference) override { return Padding(kLeft, reference); }
  double GetPaddingRight(const double* reference) override { return Padding(kRight, reference); }
  double GetPaddingTop(const double* reference) override { return Padding(kTop, reference); }
  double GetContentWidth(const double* reference, bool fillAuto) override;
  double GetWidth(const double* reference, bool asFraction, bool highDpi) override;
  double GetHeight(const double* reference, bool asFraction, bool highDpi) override;
  double GetPercentHeightBase(const double* fallback) override;
  double GetMaxWidth(const double* reference) override { return Limit(m_maxWidth, reference); }
  double GetMaxHeight(const double* reference) override { return Limit(m_maxHeight, reference); }
  double GetMinWidth(const double* reference) override { return Limit(m_minWidth, reference); }
  double GetMinHeight(const double* reference) override { return Limit(m_minHeight, reference); }
  double GetLetterSpacing() override;
  // Justified text has no alignment number of its own for callers: m_textAlign 4 is reported here,
  // while GetTextAlign turns the same 4 into 1. A caller that needs to tell the two apart has to
  // ask both.
  bool IsJustified() override { return m_textAlign == 4; }
  int32_t GetTextAlign() override { return m_textAlign == 4 ? 1 : m_textAlign; }
  int32_t GetVerticalAlign() override { return m_verticalAlign; }
  double GetVerticalAlignOffset(double available, double used) override;
  int32_t GetFloat() override { return m_float; }
  double GetLineHeight() override;
  double GetBaselineShift() override;
  bool HasBorder() override;
  bool HasUniformBorder() override;
  double GetBorderLeftWidth() override { return BorderWidth(kLeft); }
  double GetBorderRightWidth() override { return BorderWidth(kRight); }
  double GetBorderTopWidth() override { return BorderWidth(kTop); }
  double GetBorderBottomWidth() override { return BorderWidth(kBottom); }
  int32_t GetBorderLeftStyle() override { return BorderStyle(kLeft); }
  int32_t GetBorderRightStyle() override { return BorderStyle(kRight); }
  int32_t GetBorderTopStyle() override { return BorderStyle(kTop); }
  int32_t GetBorderBottomStyle() override { return BorderStyle(kBottom); }
  const ColorRecord& GetBorderLeftColor() override { return m_border[kLeft].color; }
  const ColorRecord& GetBorderRightColor() override { return m_border[kRight].color; }
  const ColorRecord& GetBorderTopColor() override { return m_border[kTop].color; }
  const ColorRecord& GetBorderBottomColor() override { return m_border[kBottom].color; }
  double GetBorderSpacing(bool vertical) override;
  bool GetLeft(const double* reference, double* points) override { return Offset(kLeft, reference, points); }
  bool GetTop(const double* reference, double* points) override { return Offset(kTop, reference, points); }
  bool GetRight(const double* reference, double* points) override {
    return Offset(kRight, reference, points);
  }
  bool GetBottom(const double* reference, double* points) override {
    return Offset(kBottom, reference, points);
  }
  int32_t GetPageBreakAfter() override { return m_pageBreakAfter; }
  int32_t GetPageBreakBefore() override { return m_pageBreakBefore; }
  int32_t GetPageBreakInside() override { return m_pageBreakInside; }
  double GetTextIndent(const double* reference) override { return Resolve(m_textIndent, reference); }
  double GetLeftExtent(const double* reference) override { return Extent(kLeft, reference); }
  double GetRightExtent(const double* reference) override { return Extent(kRight, reference); }
  double GetTopExtent(const double* reference) override { return Extent(kTop, reference); }
  double GetBottomExtent(const double* reference) override { return Extent(kBottom, reference); }
  bool IsBorderCollapse() override { return (m_flags & kBorderCollapse) != 0; }
  bool IsTableLayoutAuto() override { return (m_flags & kTableLayoutAuto) != 0; }
  int32_t GetWhiteSpace() override { return m_whiteSpace; }
  int32_t GetListStyleType() override { return m_listStyleType; }
  int32_t GetListStylePosition() override { return m_listStylePosition; }
  int32_t GetTextTransform() override { return m_textTransform; }
  void SetProperty(std::string_view name, std::string_view value) override;
  void ApplyDeclaration(const CSS::ParsedDeclaration& declaration) override;
  ISmartPtr<IStyle> CreateChildStyle() override;
  uint32_t GetOptions() override { return m_options; }
  // Both the caller and the style option must ask for 144. A length of 96 pixels is then 96 × 72 /
  // 144 = 48 points instead of 72.
  int32_t GetPixelDpi(bool highDpi) override {
    return highDpi && (m_options & StyleHighDpiPixels) ? 144 : 96;
  }
  IStyle* GetParentStyle() override { return m_parent.Get(); }

 private:
  // Sides in the order of the four-side fields.
  enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };
  enum Flag : uint32_t {
    kLineThrough = 0x01,
    kUnderline = 0x02,
    kOverline = 0x04,
    // Mask over the three decoration bits (0x01 + 0x02 + 0x04), used to clear or inherit them
    // together without touching the table flags in the same word.
    kDecorations = 0x07,
    kBorderCollapse = 0x08,
    kTableLayoutAuto = 0x10,
  };
  CXHTMLStyle();
  ~CXHTMLStyle() override = default;

  double Resolve(const CssLength& length, const double* reference);
  double Padding(Side side, const double* reference);
  double Limit(const CssLength& length, const double* reference);
  double BorderWidth(Side side);
  int32_t BorderStyle(Side side);
  bool Offset(Side side, const double* reference, double* points);
  double Extent(Side side, const double* reference);
  double SizeOf(const CssLength& length, const double* reference, bool asFraction, bool highDpi);
  // Null for a style without a parent, so handlers test it before use unless ApplyValue has
  // already ruled that case out.
  CXHTMLStyle* Parent() const { return m_parent.Get(); }

  // The declaration handlers (xhtml_style_properties.cpp); `property` is the handlers' own number.
  void ApplyValue(int32_t property, CSS::CValue& value);
  void SetBackground(CSS::CValue& value);
  // A negative side means all four; 0 to 3 picks one in the order of the Side enum.
  void SetBorderSide(CSS::CValue& value, int side);
  // `what` is the property number of border-color, border-style or border-width and selects the
  // one field of each side that is written.
  void SetBorderSides(CSS::CValue& value, int what);
  // `parentSides` may be null, in which case inherit changes nothing. Both arrays hold four
  // entries in the same side order.
  void SetFourLengths(CSS::CValue& value, CssLength* sides, const CssLength* parentSides);
  void SetBorderSpacing(CSS::CValue& value);
  void SetFontShorthand(CSS::CValue& value);
  // The result tells whether the value was acceptable, not whether the field changed: a relative
  // size without a parent is accepted and leaves the size as it was.
  bool SetFontSize(CSS::CValue& value);
  bool SetFontWeight(CSS::CValue& value);
  void SetFontFamily(CSS::CValue& value);
  bool SetLineHeight(CSS::CValue& value);
  void SetListStyle(CSS::CValue& value);
  void SetTextDecoration(CSS::CValue& value);
  void SetVerticalAlign(CSS::CValue& value);

  ColorRecord m_color{};
  ColorRecord m_backgroundColor{};
  WString m_fontFamily;
  // Kept with its unit like the other lengths. A child that asks for a relative size keyword goes
  // through GetFontSize and not through this field.
  CssLength m_fontSize{12, 1};
  int32_t m_fontStretch = 5;
  int32_t m_fontStyle = 0;
  // SetFontWeight clamps what it stores to 100 through 900, so stepping up or down from the
  // parent's weight cannot leave that range.
  int32_t m_fontWeight = 400;
  // Left, right, top, bottom.
  CssLength m_margin[4] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
  CssLength m_padding[4] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
  CssLength m_borderSpacingH{0, 1};
  CssLength m_borderSpacingV{0, 1};
  // Indexed by Side, as are the margins, the paddings and m_border. Unlike those lengths, the
  // offsets can also hold LengthAuto.
  CssLength m_offset[4] = {};
  CssLength m_width{};
  CssLength m_height{};
  CssLength m_maxWidth{};
  CssLength m_maxHeight{};
  CssLength m_minWidth{};
  CssLength m_minHeight{};
  CssLength m_letterSpacing{0, 1};
  // A plain factor and not a length, so it stays a multiple when a child inherits it.
  CssLength m_lineHeight{1.2f, LengthNumber};
  // Belongs to m_verticalAlign: SetVerticalAlign writes the two together, so that a keyword leaves
  // no offset behind from an earlier length.
  CssLength m_verticalOffset{0, 1};
  CssLength m_textIndent{0, 1};
  int32_t m_whiteSpace = 0;
  int32_t m_pageBreakAfter = 0;
  int32_t m_pageBreakBefore = 0;
  int32_t m_pageBreakInside = 0;
  int32_t m_textAlign = 1;
  // 7 is also what SetVerticalAlign stores when the value is a length instead of a keyword.
  int32_t m_verticalAlign = 7;
  int32_t m_float = 0;
  // One entry per Side value. The side and four-value handlers index it directly, so its order
  // must stay that of the Side enum.
  BorderSide m_border[4];
  int32_t m_listStyleType = 0;
  int32_t m_listStylePosition = 1;
  int32_t m_display = 1;
  int32_t m_position = 3;
  int32_t m_textTransform = 0;
  // A smart pointer, so a child holds on to its parent and the inherit branches can read it
  // whenever a declaration arrives.
  ISmartPtr<CXHTMLStyle> m_parent;
  ISmartPtr<IRefObject> m_font;
  uint32_t m_options = 0;
  // Automatic table layout is the one flag set from the start; decorations and border collapsing
  // begin switched off.
  uint32_t m_flags = kTableLayoutAuto;
  WString m_backgroundImage;
  int32_t m_backgroundRepeat = 1;
  // Position in whole percent. ReadPositionComponent clamps to 0 through 100 before storing, which
  // is why one byte is enough.
  uint8_t m_backgroundX = 0;
  uint8_t m_backgroundY = 0;
};

}  // namespace XHTML
}  // namespace TQ
