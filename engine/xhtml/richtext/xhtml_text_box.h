#pragma once
// A box of rich text placed on a page: its rich text, fill and border, the insets between the
// border and the text, the vertical alignment of the text and its auto-text binding. The in-page
// rich-text box control is made from it and edits its rich text.

#include <cstdint>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/records/color_record.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ {
namespace Controls {
class IControl;
}

namespace XHTML {

class ITextBox : public IRefObject {
 public:
  // Created empty on the first call; counted for the caller.
  virtual ISmartPtr<CXHTMLText> GetRichText() = 0;

 protected:
  ~ITextBox() = default;
};

class ITextBoxEx : public ITextBox {
 public:
  // 1 top, 2 middle, 3 bottom.
  virtual int32_t GetVerticalAlignment() = 0;
  virtual void SetVerticalAlignment(int32_t alignment) = 0;
  // A record of tag 0 when the box has no fill.
  virtual const ColorRecord* GetFillColor() = 0;
  virtual void SetFillColor(const ColorRecord& color) = 0;
  virtual const ColorRecord* GetBorderColor() = 0;
  // No colour also turns the border off.
  virtual void SetBorderColor(const ColorRecord& color) = 0;
  virtual double GetBorderWidth() = 0;
  // ErrorInvalidUse for a negative width; below 0.001 the border is turned off.
  virtual void SetBorderWidth(const double& width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;
  virtual int32_t GetEdgeValue() = 0;
  // 0 stores 15.
  virtual void SetEdgeValue(int32_t value) = 0;
  virtual double GetFactor() = 0;
  // A negative factor stores 0.
  virtual void SetFactor(double factor) = 0;
  virtual double GetLeftInset() = 0;
  virtual double GetTopInset() = 0;
  virtual double GetRightInset() = 0;
  virtual double GetBottomInset() = 0;
  // ErrorInvalidParam, with nothing changed, when any inset is negative.
  virtual void SetInsets(const double& left, const double& top, const double& right,
                         const double& bottom) = 0;
  // Binds the rich text to the source (emptying it); its pattern interface when a source is given.
  virtual Content::IAutoTextPattern* SetAutoTextSource(Content::IAutoText* source) = 0;
  virtual ISmartPtr<Controls::IControl> CreateControl() = 0;
  // True, with the source and the pattern interface given out, when the rich text is auto text.
  virtual bool GetAutoText(Content::IAutoText*& source, Content::IAutoTextPattern*& pattern) = 0;

 protected:
  ~ITextBoxEx() = default;
};

class CXHTMLTextBox final : public CRefCounter<ITextBoxEx> {
 public:
  static ISmartPtr<CXHTMLTextBox> Create();

  ISmartPtr<CXHTMLText> GetRichText() override;
  int32_t GetVerticalAlignment() override { return m_verticalAlignment; }
  void SetVerticalAlignment(int32_t alignment) override { m_verticalAlignment = alignment; }
  const ColorRecord* GetFillColor() override { return &m_fill; }
  void SetFillColor(const ColorRecord& color) override;
  const ColorRecord* GetBorderColor() override { return &m_border; }
  void SetBorderColor(const ColorRecord& color) override;
  double GetBorderWidth() override { return m_borderWidth; }
  void SetBorderWidth(const double& width) override;
  int32_t GetBorderStyle() override { return m_borderStyle; }
  void SetBorderStyle(int32_t style) override { m_borderStyle = style; }
  int32_t GetEdgeValue() override { return m_edgeValue; }
  void SetEdgeValue(int32_t value) override { m_edgeValue = value == 0 ? 15 : value; }
  double GetFactor() override { return m_factor; }
  void SetFactor(double factor) override { m_factor = factor < 0 ? 0 : factor; }
  double GetLeftInset() override { return m_left; }
  double GetTopInset() override { return m_top; }
  double GetRightInset() override { return m_right; }
  double GetBottomInset() override { return m_bottom; }
  void SetInsets(const double& left, const double& top, const double& right, const double& bottom) override;
  Content::IAutoTextPattern* SetAutoTextSource(Content::IAutoText* source) override;
  // A new rich-text box control over this box (one reference for the caller).
  ISmartPtr<Controls::IControl> CreateControl() override;
  bool GetAutoText(Content::IAutoText*& source, Content::IAutoTextPattern*& pattern) override;

 private:
  CXHTMLTextBox() = default;
  ~CXHTMLTextBox() override = default;
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);

  // Colours are kept in the form they were given; tag 0 is no colour.
  ColorRecord m_fill{};
  ColorRecord m_border{};
  int32_t m_verticalAlignment = 1;
  int32_t m_borderStyle = 0;
  int32_t m_edgeValue = 15;
  double m_borderWidth = 0;
  double m_left = 0;
  double m_top = 0;
  double m_right = 0;
  double m_bottom = 0;
  double m_factor = 1.0;
  ISmartPtr<CXHTMLText> m_richText;
};

}  // namespace XHTML
}  // namespace TQ
