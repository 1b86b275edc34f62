#pragma once
// The computed style of one entity: CSS property values as the cascade and the presentational
// attributes set them, answered as lengths in points, keyword ids, colours and flags.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct ColorRecord;

namespace CSS {
struct ParsedDeclaration;
}

namespace XHTML {

// How a stored length is resolved.
enum LengthUnit : int32_t {
  LengthAuto = 0,      // none or auto: 0
  LengthPoints = 1,    // the value
  LengthEm = 2,        // value × the font size (ex is stored as half an em)
  LengthPixels = 3,    // whole pixels × 72 / dpi
  LengthFraction = 4,  // value × the reference (percentages divided by 100)
  LengthNumber = 5,    // line height: value × the font size; elsewhere pixels at 96 dpi
};

struct CssLength {
  float value;
  int32_t unit;
};

// The options word of a root style, copied to every child.
enum StyleOption : uint32_t {
  StyleIgnoreFontFamily = 0x01,
  StyleIgnoreBackground = 0x02,
  StyleIgnoreColor = 0x04,
  StyleIgnoreBorderColor = 0x08,
  StyleHighDpiPixels = 0x10,
};

class IStyle : public IRefObject {
 public:
  // Stores the family and the font resolved for it (referenced; the old one is released).
  virtual void SetFont(std::u16string_view family, IRefObject* font) = 0;
  // Stores the family and the packed font style of a registered font face; drops the font object.
  virtual void SetFontFace(std::u16string_view family, uint32_t descriptor) = 0;
  virtual const ColorRecord& GetColor() = 0;
  virtual const ColorRecord& GetBackgroundColor() = 0;
  // Null when no image is set.
  virtual const char16_t* GetBackgroundImage() = 0;
  virtual int32_t GetBackgroundRepeat() = 0;
  virtual tq_point GetBackgroundOffset(const tq_size& size) = 0;
  virtual int32_t GetDisplay() = 0;
  virtual int32_t GetPositioning() = 0;
  virtual IRefObject* GetFont() = 0;
  virtual std::u16string_view GetFontFamily() = 0;
  virtual double GetFontSize() = 0;
  virtual int32_t GetFontStretch() = 0;
  virtual int32_t GetFontStyle() = 0;
  virtual int32_t GetFontWeight() = 0;
  virtual bool IsLineThrough() = 0;
  virtual bool IsUnderline() = 0;
  virtual bool IsOverline() = 0;
  // Percentages are of *reference; a null reference resolves them to 0.
  virtual double GetMarginBottom(const double* reference) = 0;
  virtual double GetMarginLeft(const double* reference) = 0;
  virtual double GetMarginRight(const double* reference) = 0;
  virtual double GetMarginTop(const double* reference) = 0;
  // Never negative.
  virtual double GetPaddingBottom(const double* reference) = 0;
  virtual double GetPaddingLeft(const double* reference) = 0;
  virtual double GetPaddingRight(const double* reference) = 0;
  virtual double GetPaddingTop(const double* reference) = 0;
  virtual double GetContentWidth(const double* reference, bool fillAuto) = 0;
  virtual double GetWidth(const double* reference, bool asFraction, bool highDpi) = 0;
  virtual double GetHeight(const double* reference, bool asFraction, bool highDpi) = 0;
  virtual double GetPercentHeightBase(const double* fallback) = 0;
  // -1 when none is set.
  virtual double GetMaxWidth(const double* reference) = 0;
  virtual double GetMaxHeight(const double* reference) = 0;
  virtual double GetMinWidth(const double* reference) = 0;
  virtual double GetMinHeight(const double* reference) = 0;
  virtual double GetLetterSpacing() = 0;
  virtual bool IsJustified() = 0;
  // Justify is answered as left (1).
  virtual int32_t GetTextAlign() = 0;
  virtual int32_t GetVerticalAlign() = 0;
  virtual double GetVerticalAlignOffset(double available, double used) = 0;
  virtual int32_t GetFloat() = 0;
  virtual double GetLineHeight() = 0;
  // Positive lowers the text.
  virtual double GetBaselineShift() = 0;
  virtual bool HasBorder() = 0;
  virtual bool HasUniformBorder() = 0;
  virtual double GetBorderLeftWidth() = 0;
  virtual double GetBorderRightWidth() = 0;
  virtual double GetBorderTopWidth() = 0;
  virtual double GetBorderBottomWidth() = 0;
  virtual int32_t GetBorderLeftStyle() = 0;
  virtual int32_t GetBorderRightStyle() = 0;
  virtual int32_t GetBorderTopStyle() = 0;
  virtual int32_t GetBorderBottomStyle() = 0;
  virtual const ColorRecord& GetBorderLeftColor() = 0;
  virtual const ColorRecord& GetBorderRightColor() = 0;
  virtual const ColorRecord& GetBorderTopColor() = 0;
  virtual const ColorRecord& GetBorderBottomColor() = 0;
  virtual double GetBorderSpacing(bool vertical) = 0;
  // False for auto; otherwise true and the length in *points.
  virtual bool GetLeft(const double* reference, double* points) = 0;
  virtual bool GetTop(const double* reference, double* points) = 0;
  virtual bool GetRight(const double* reference, double* points) = 0;
  virtual bool GetBottom(const double* reference, double* points) = 0;
  virtual int32_t GetPageBreakAfter() = 0;
  virtual int32_t GetPageBreakBefore() = 0;
  virtual int32_t GetPageBreakInside() = 0;
  virtual double GetTextIndent(const double* reference) = 0;
  // Margin, padding and border width of one side.
  virtual double GetLeftExtent(const double* reference) = 0;
  virtual double GetRightExtent(const double* reference) = 0;
  virtual double GetTopExtent(const double* reference) = 0;
  virtual double GetBottomExtent(const double* reference) = 0;
  virtual bool IsBorderCollapse() = 0;
  virtual bool IsTableLayoutAuto() = 0;
  virtual int32_t GetWhiteSpace() = 0;
  virtual int32_t GetListStyleType() = 0;
  virtual int32_t GetListStylePosition() = 0;
  virtual int32_t GetTextTransform() = 0;
  // Applies one declaration; names and values it does not know change nothing.
  virtual void SetProperty(std::string_view name, std::string_view value) = 0;
  // The same for a declaration of the cascade, from the tokens it holds.
  virtual void ApplyDeclaration(const CSS::ParsedDeclaration& declaration) = 0;
  virtual ISmartPtr<IStyle> CreateChildStyle() = 0;
  virtual uint32_t GetOptions() = 0;
  virtual int32_t GetPixelDpi(bool highDpi) = 0;
  // Not counted for the caller.
  virtual IStyle* GetParentStyle() = 0;

 protected:
  ~IStyle() = default;
};

}  // namespace XHTML
}  // namespace TQ
