/*
 * Stores one character style as plain fields with ready defaults, so a new style is usable before
 * anything is parsed or set. The setters store numbers without checking their range, while
 * ParseCss limits some of what it reads and ToCss fits stretch and colour to what CSS can express.
 * Some fields have two getters of different names that answer the same value.
 */
#pragma once
// The character style of rich text: font, size, weight, stretch, decorations, colour, alignment,
// vertical offset, line height and letter spacing, read from and written as the short CSS
// declarations of rich-text values and default style strings.

#include <cstdint>

#include "engine/foundation/records/color_record.h"
#include "engine/xhtml/rich_text.h"

namespace TQ::XHTML {

class CXHTMLTextStyle : public CRefCounter<IRichTextStyleEx> {
 public:
  static ISmartPtr<CXHTMLTextStyle> Create();

  ISmartPtr<IStr> GetFontName() override;
  // A null name is stored as an empty one.
  void SetFontName(const char16_t* name) override { m_fontName = name ? name : u""; }
  double GetFontSize() override { return m_fontSize; }
  void SetFontSize(double size) override { m_fontSize = size; }
  bool IsItalic() override { return m_italic; }
  void SetItalic(bool italic) override { m_italic = italic; }
  int32_t GetWeight() override { return m_weight; }
  void SetWeight(int32_t weight) override { m_weight = weight; }
  int32_t GetStretch() override { return m_stretch; }
  void SetStretch(int32_t stretch) override { m_stretch = stretch; }
  bool IsUnderline() override { return m_underline; }
  void SetUnderline(bool underline) override { m_underline = underline; }
  bool IsLineThrough() override { return m_lineThrough; }
  // The getter Compare calls on the other style; it answers the same flag as IsLineThrough.
  bool IsStrikethrough() override { return m_lineThrough; }
  void SetLineThrough(bool lineThrough) override { m_lineThrough = lineThrough; }
  const ColorRecord* GetColor() override { return &m_color; }
  void SetColor(const ColorRecord& color) override;
  int32_t GetTextAlign() override { return m_textAlign; }
  int32_t GetAlignment() override { return m_textAlign; }
  void SetTextAlign(int32_t align) override { m_textAlign = align; }
  double GetLineHeightValue() override { return m_lineHeight; }
  void SetLineHeight(double lineHeight) override {
    m_lineHeight = lineHeight;
    // A height set by number is always in em, replacing any unit that a parsed string left behind.
    m_lineHeightUnit = 1;
  }
  double GetLetterSpacing() override { return m_letterSpacing; }
  void SetLetterSpacing(double spacing) override { m_letterSpacing = spacing; }
  double GetVerticalAlign() override { return m_verticalOffset; }
  double GetBaselineShift() override { return m_verticalOffset; }
  void SetVerticalAlign(double offset) override { m_verticalOffset = offset; }
  // Answers the unit and gives the height out through `value`; the number means nothing without
  // its unit.
  int32_t GetLineHeight(double& value) override {
    value = m_lineHeight;
    return m_lineHeightUnit;
  }

  ISmartPtr<IRichTextStyleEx> Clone() override;
  void ParseCss(std::u16string_view css) override;
  void ToCss(WString& text, uint32_t mask) override;
  // RichStyleDifference bits; all bits for no style, none for this style itself.
  uint32_t Compare(IRichTextStyle* other) override;

 protected:
  CXHTMLTextStyle();
  ~CXHTMLTextStyle() override = default;
  // Needed because the constructor is protected: Create goes through MakeRef.
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);

 private:
  // Called by ParseCss with a non-empty name and value.
  void ApplyDeclaration(std::u16string_view name, std::u16string_view value);
  void ApplyFontShorthand(std::u16string_view value);

  WString m_fontName = u"Helvetica";
  double m_fontSize = 12.0;
  double m_verticalOffset = 0;
  double m_lineHeight = 1.2;
  // 1 is em, so the default height is 1.2 times the font size.
  int32_t m_lineHeightUnit = 1;
  double m_letterSpacing = 0;
  // The constructor sets the RGB float tag, and SetColor converts to RGB.
  ColorRecord m_color{};
  // 1 left, 2 centre, 3 right, 4 justify.
  int32_t m_textAlign = 1;
  int32_t m_weight = 400;
  // 1 to 9 in keyword order; 5 is normal.
  int32_t m_stretch = 5;
  bool m_underline = false;
  bool m_lineThrough = false;
  bool m_italic = false;
};

}  // namespace TQ::XHTML
