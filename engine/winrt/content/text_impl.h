/*
 * Declares the implementation objects behind the projected text classes, each holding the engine
 * object its methods work on. The Make functions are the way in for engine pointers, and Engine()
 * is the way back when another wrapper needs the raw object. A style reached through a text, or a
 * font reached through a style, is wrapped with the anchor of the object it came from. CFontStream
 * takes no anchor and keeps its engine stream by reference.
 */
#pragma once
// Text in rich content: text objects, their styles, fonts and font streams. Objects, styles and
// fonts live in their content (anchored wrappers); font streams are counted.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/content/auto_text_impl.h"
#include "engine/winrt/content/rich_object_impl.h"
#include "tq/uwp/content/auto_text_pattern.h"
#include "tq/uwp/content/font.h"
#include "tq/uwp/content/font_stream.h"
#include "tq/uwp/content/rich_text.h"
#include "tq/uwp/content/text_style.h"

namespace TQ::Content {
class IRichTextEx;
class ITextStyle;
class IFont;
// Only declared here, so CFontStream's destructor is defined in the source file, where releasing
// the stream can see the full type.
class IRichFontStream;
}  // namespace TQ::Content

namespace TQ::UWP {
class SequentialStream;
class TextRegion;
class tq_color;
}  // namespace TQ::UWP

namespace TQ::UWP::Content {

class IBrush;
class Pen;

// Each of these three gives null for a null engine object, so a null wrapper means the engine had
// nothing to hand out.
Platform::CRuntimePtr<TextStyle> MakeTextStyle(const CAnchor& anchor, ::TQ::Content::ITextStyle* style);
Platform::CRuntimePtr<Font> MakeFont(const CAnchor& anchor, ::TQ::Content::IFont* font);
Platform::CRuntimePtr<FontStream> MakeFontStream(ISmartPtr<::TQ::Content::IRichFontStream> stream);

namespace Impl {

// The typed pointer repeats the one given to CRichObject, so base and derived methods work on the
// same engine object for the wrapper's whole life.
class CRichText final : public CRichObject {
 public:
  CRichText(const CAnchor& anchor, ::TQ::Content::IRichTextEx* text);
  ~CRichText() override;
  ::TQ::Content::IRichTextEx* Typed() const { return m_text; }
  ::TQ::Content::IRichTextEx* Engine() const { return m_text; }
  void Attach(RichText* self);

  int32_t GetLength();
  Platform::HString GetText();
  Platform::CRuntimePtr<TextStyle> GetStyle();
  Platform::CRuntimePtr<TextStyle> GetStyleAt(int32_t index);
  // A negative `from` or `count` raises ErrorInvalidParam.
  void SetStyle(int32_t from, int32_t count, TextStyle* style);
  void InsertText(int32_t index, const Platform::HString& text, TextStyle* style);
  void InsertLineBreak(int32_t index);
  void RemoveText(int32_t index, int32_t count);
  Platform::CRuntimePtr<TextRegion> GetTextRegion();
  Platform::CRuntimePtr<TextRegion> GetTextRegionUnder(const Graphics::tq_matrix& matrix);
  Platform::CRuntimePtr<AutoTextPattern> GetAutoTextPattern();
  // False for an empty text, without a call to the engine; otherwise the engine's own answer.
  bool Format(int32_t flags, int32_t alignment, double width);
  bool UpdateAutoText(int32_t pageNumber);

  // Keep the returned token: RemoveAutoText finds the handler by it.
  Platform::EventRegistrationToken AddAutoText(std::function<bool(AutoTextMacro*)> handler) {
    return m_autoText.Add(std::move(handler));
  }
  void RemoveAutoText(Platform::EventRegistrationToken token) { m_autoText.Remove(token); }
  bool RaiseAutoText(AutoTextMacro* macro) { return m_autoText.Raise(macro); }

 private:
  ::TQ::Content::IRichTextEx* m_text;
  // Holds the handlers added through AddAutoText and supplies the bridge that UpdateAutoText
  // passes to the engine.
  TAutoTextEvent<RichText> m_autoText;
};

// Reads and writes go straight to the engine style and no value is cached here, so two wrappers of
// one engine style see each other's changes.
class CTextStyle final : public CContentPart {
 public:
  CTextStyle(const CAnchor& anchor, ::TQ::Content::ITextStyle* style);
  ::TQ::Content::ITextStyle* Engine() const { return m_style; }

  Platform::CRuntimePtr<Font> GetFont();
  void PutFont(Font* value);
  double GetFontSize();
  void PutFontSize(double value);
  double GetScaling();
  void PutScaling(double value);
  double GetRise();
  void PutRise(double value);
  double GetCharSpacing();
  void PutCharSpacing(double value);
  double GetWordSpacing();
  void PutWordSpacing(double value);
  double GetLineHeight();
  void PutLineHeight(double value);
  Platform::CRuntimePtr<tq_color> GetColor();
  void PutColor(tq_color* value);
  Platform::CRuntimePtr<IBrush> GetFillBrush();
  void PutFillBrush(IBrush* value);
  Platform::CRuntimePtr<IBrush> GetStrokeBrush();
  void PutStrokeBrush(IBrush* value);
  Platform::CRuntimePtr<Pen> GetPen();
  void PutPen(Pen* value);
  bool GetStyleFlag1();
  void PutStyleFlag1(bool value);
  bool GetStyleFlag2();
  void PutStyleFlag2(bool value);
  void SetFont(const Platform::HString& family, double size, int32_t weight, bool italic, int32_t stretch);
  void SetFontWithColor(tq_color* color, const Platform::HString& family, double size, int32_t weight,
                        bool italic, int32_t stretch);
  void LoadFontStream(SequentialStream* stream);
  void SetFontStream(FontStream* stream);
  Platform::CRuntimePtr<TextStyle> Clone();
  bool IsEqual(TextStyle* other);

 private:
  ::TQ::Content::ITextStyle* m_style;
};

// A read-only view: a style's look is changed by giving the style another font, not through this
// class.
class CFont final : public CContentPart {
 public:
  CFont(const CAnchor& anchor, ::TQ::Content::IFont* font);
  ::TQ::Content::IFont* Engine() const { return m_font; }

  Platform::HString GetFamilyName();
  bool GetIsItalic();
  int32_t GetWeight();
  int32_t GetStretch();
  // The engine's face name, or an empty string when the engine has none.
  Platform::HString GetAlternateName();

 private:
  ::TQ::Content::IFont* m_font;
};

class CFontStream final {
 public:
  // An empty pointer raises ErrorInvalidParam, so Engine() is not null on a constructed object.
  explicit CFontStream(ISmartPtr<::TQ::Content::IRichFontStream> stream);
  ~CFontStream();
  ::TQ::Content::IRichFontStream* Engine() const { return m_stream.Get(); }
  void Load(SequentialStream* stream);

 private:
  ISmartPtr<::TQ::Content::IRichFontStream> m_stream;
};

Platform::CRuntimePtr<RichText> SampleRichText();
Platform::CRuntimePtr<TextStyle> SampleTextStyle();
Platform::CRuntimePtr<Font> SampleFont();
Platform::CRuntimePtr<FontStream> SampleFontStream();

}  // namespace Impl
}  // namespace TQ::UWP::Content
