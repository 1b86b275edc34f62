#pragma once
// Rich text at the public boundary: character styles (also a rich-text document's import
// settings), styled texts and the text boxes around them. Each wrapper holds one counted
// reference to its engine object and a new wrapper is made each time one is handed out.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/content/auto_text_impl.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/content/auto_text_macro.h"
#include "tq/uwp/content/auto_text_pattern.h"
#include "tq/uwp/xhtml/rich_text.h"
#include "tq/uwp/xhtml/rich_text_style.h"
#include "tq/uwp/xhtml/text_box.h"

namespace TQ::XHTML {
class IRichTextEx;
class IRichTextStyleEx;
class ITextBoxEx;
}  // namespace TQ::XHTML

namespace TQ::UWP {
class tq_color;
}

namespace TQ::UWP::XHTML {

// New wrappers that take over the reference; null gives null.
Platform::CRuntimePtr<RichTextStyle> WrapRichTextStyle(ISmartPtr<::TQ::XHTML::IRichTextStyleEx> style);
Platform::CRuntimePtr<RichText> WrapRichText(ISmartPtr<::TQ::XHTML::IRichTextEx> text);
Platform::CRuntimePtr<TextBox> WrapTextBox(ISmartPtr<::TQ::XHTML::ITextBoxEx> box);
// The engine objects the wrappers hold (not counted); null for null.
::TQ::XHTML::IRichTextStyleEx* UnwrapRichTextStyle(RichTextStyle* style);
::TQ::XHTML::IRichTextEx* UnwrapRichText(RichText* text);
::TQ::XHTML::ITextBoxEx* UnwrapTextBox(TextBox* box);

namespace Impl {

class CRichTextStyle {
 public:
  explicit CRichTextStyle(ISmartPtr<::TQ::XHTML::IRichTextStyleEx> style);
  ~CRichTextStyle();

  ::TQ::XHTML::IRichTextStyleEx* Engine() const { return m_style.Get(); }

  Platform::HString GetFontName();
  // Null stores the empty name.
  void PutFontName(const Platform::HString& value);
  double GetFontSize();
  void PutFontSize(double value);
  int32_t GetFontWeight();
  void PutFontWeight(int32_t value);
  int32_t GetFontStretch();
  void PutFontStretch(int32_t value);
  bool GetItalic();
  void PutItalic(bool value);
  bool GetUnderline();
  void PutUnderline(bool value);
  bool GetLineThrough();
  void PutLineThrough(bool value);
  // A tq_color_n when the style has no colour.
  Platform::CRuntimePtr<tq_color> GetColor();
  void PutColor(tq_color* value);
  int32_t GetTextAlign();
  void PutTextAlign(int32_t value);
  // A factor of the font size; a put also makes the unit em.
  double GetLineHeight();
  void PutLineHeight(double value);
  double GetLetterSpacing();
  void PutLetterSpacing(double value);
  double GetVerticalAlign();
  void PutVerticalAlign(double value);
  Platform::CRuntimePtr<RichTextStyle> Clone();

 private:
  ISmartPtr<::TQ::XHTML::IRichTextStyleEx> m_style;
};

class CRichText {
 public:
  explicit CRichText(ISmartPtr<::TQ::XHTML::IRichTextEx> text);
  ~CRichText();

  ::TQ::XHTML::IRichTextEx* Engine() const { return m_text.Get(); }

  int32_t GetLength();
  // Paragraph breaks are CR.
  Platform::HString GetText();
  Platform::CRuntimePtr<RichTextStyle> GetInsertStyle();
  // ErrorOutOfRange at or past Length.
  Platform::CRuntimePtr<RichTextStyle> GetCharStyle(int32_t index);
  // A null style raises ErrorInvalidParam.
  void SetStyle(int32_t index, int32_t count, RichTextStyle* style);
  // A null text raises ErrorInvalidParam; a null style takes the neighbour's.
  void InsertText(int32_t index, const Platform::HString& text, RichTextStyle* style);
  void InsertParagraph(int32_t index);
  void Delete(int32_t index, int32_t count);

 private:
  ISmartPtr<::TQ::XHTML::IRichTextEx> m_text;
};

class CTextBox {
 public:
  explicit CTextBox(ISmartPtr<::TQ::XHTML::ITextBoxEx> box);
  ~CTextBox();
  CTextBox(const CTextBox&) = delete;
  CTextBox& operator=(const CTextBox&) = delete;

  ::TQ::XHTML::ITextBoxEx* Engine() const { return m_box.Get(); }
  void Attach(TextBox* self) { m_self = Platform::CWeakRef<TextBox>(self); }

  Platform::CRuntimePtr<RichText> GetRichText();
  int32_t GetVerticalAlignment();
  void PutVerticalAlignment(int32_t value);
  Platform::CRuntimePtr<tq_color> GetFillColor();
  // No colour (null or tq_color_n) clears the fill.
  void PutFillColor(tq_color* value);
  Platform::CRuntimePtr<tq_color> GetBorderColor();
  // No colour also turns the border off.
  void PutBorderColor(tq_color* value);
  double GetBorderWidth();
  // Negative: ErrorInvalidUse; below 0.001 the border is turned off.
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  int32_t GetBoxFlags();
  // 0 stores 15.
  void PutBoxFlags(int32_t value);
  double GetScale();
  // A negative scale stores 0.
  void PutScale(double value);
  double GetPaddingLeft();
  double GetPaddingTop();
  double GetPaddingRight();
  double GetPaddingBottom();
  // Any negative value raises ErrorInvalidParam and changes nothing.
  void SetPadding(double left, double top, double right, double bottom);
  // True binds the box's rich text to this wrapper's AutoText event (emptying its pattern) and
  // gives its pattern; false unbinds it and gives null.
  Platform::CRuntimePtr<Content::AutoTextPattern> EnableAutoText(bool enable);

  Platform::EventRegistrationToken AddAutoText(std::function<bool(Content::AutoTextMacro*)> handler);
  void RemoveAutoText(Platform::EventRegistrationToken token) { m_autoText.Remove(token); }
  // The answer of the last handler; false without one.
  bool RaiseAutoText(Content::AutoTextMacro* macro);

 private:
  void Unbind();

  Platform::CWeakRef<TextBox> m_self;
  Platform::CEventSource<Content::AutoTextMacro*, bool*> m_autoText;
  ISmartPtr<::TQ::XHTML::ITextBoxEx> m_box;
  std::unique_ptr<Content::CAutoText> m_bridge;
};

// Objects over new engine objects of their own, for the boundary sweep.
Platform::CRuntimePtr<RichTextStyle> SampleRichTextStyle();
Platform::CRuntimePtr<RichText> SampleRichText();
Platform::CRuntimePtr<TextBox> SampleTextBox();

}  // namespace Impl
}  // namespace TQ::UWP::XHTML
