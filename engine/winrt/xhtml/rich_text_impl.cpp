/*
 * Public styles, styled texts and text boxes are joined here to the engine objects that do the
 * work. The Wrap functions put a counted engine reference into a new implementation object, the
 * Unwrap functions lend the engine pointer back, and the implementation methods mostly forward a
 * single call, converting strings and colours on the way. Only the text box keeps further state:
 * an event source, a weak link to its public wrapper and an optional bridge that serves as the
 * engine's source of automatic text. The engine must let go of that bridge before it is freed,
 * which Unbind sees to.
 */
#include "engine/winrt/xhtml/rich_text_impl.h"

#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/xhtml/rich_text.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "engine/xhtml/richtext/xhtml_text_style.h"
#include "tq/uwp/tq_color.h"
#include "tq/uwp/tq_color_n.h"

namespace TQ::UWP::XHTML {

namespace Engine = ::TQ::XHTML;

// Null is sorted out before the implementation is built, because the CRichTextStyle constructor
// raises ErrorInvalidParam for an empty reference. The two functions below follow the same
// pattern.
Platform::CRuntimePtr<RichTextStyle> WrapRichTextStyle(ISmartPtr<Engine::IRichTextStyleEx> style) {
  if (!style) return nullptr;
  return RichTextStyle::FromImpl(std::make_unique<Impl::CRichTextStyle>(std::move(style)));
}

Platform::CRuntimePtr<RichText> WrapRichText(ISmartPtr<Engine::IRichTextEx> text) {
  if (!text) return nullptr;
  return RichText::FromImpl(std::make_unique<Impl::CRichText>(std::move(text)));
}

Platform::CRuntimePtr<TextBox> WrapTextBox(ISmartPtr<Engine::ITextBoxEx> box) {
  if (!box) return nullptr;
  return TextBox::FromImpl(std::make_unique<Impl::CTextBox>(std::move(box)));
}

// The pointer is only borrowed from the wrapper, so a caller that wants to keep it beyond the
// wrapper's life has to take a reference of its own.
Engine::IRichTextStyleEx* UnwrapRichTextStyle(RichTextStyle* style) {
  return style ? style->GetImplementation()->Engine() : nullptr;
}

Engine::IRichTextEx* UnwrapRichText(RichText* text) { return text ? text->GetImplementation()->Engine() : nullptr; }

Engine::ITextBoxEx* UnwrapTextBox(TextBox* box) { return box ? box->GetImplementation()->Engine() : nullptr; }

namespace Impl {

namespace {

// The public colour of an engine record; a tq_color_n for none and for models without a class.
Platform::CRuntimePtr<tq_color> ColorOrNone(const ColorRecord* colour) {
  // Null can arise in two ways, from a missing or none-tagged record and from a conversion that
  // gives nothing. Both end in the fallback below, so the colour getters always have an object to
  // return.
  Platform::CRuntimePtr<tq_color> result =
      colour && colour->tag != ColorTagNone ? Helpers::ColorToWinRT(*colour) : nullptr;
  return result ? result : Platform::CRuntimePtr<tq_color>(tq_color_n::Create());
}

}  // namespace

// --- RichTextStyle ---

CRichTextStyle::CRichTextStyle(ISmartPtr<Engine::IRichTextStyleEx> style) : m_style(std::move(style)) {
  // The member is tested, not the parameter, which is already empty after the move.
  if (!m_style) ThrowEngineError(ErrorInvalidParam);
}

CRichTextStyle::~CRichTextStyle() = default;

Platform::HString CRichTextStyle::GetFontName() { return Helpers::PlatformStringFromStr(m_style->GetFontName()); }
void CRichTextStyle::PutFontName(const Platform::HString& value) { m_style->SetFontName(Helpers::TextOrNull(value)); }
double CRichTextStyle::GetFontSize() { return m_style->GetFontSize(); }
void CRichTextStyle::PutFontSize(double value) { m_style->SetFontSize(value); }
int32_t CRichTextStyle::GetFontWeight() { return m_style->GetWeight(); }
void CRichTextStyle::PutFontWeight(int32_t value) { m_style->SetWeight(value); }
int32_t CRichTextStyle::GetFontStretch() { return m_style->GetStretch(); }
void CRichTextStyle::PutFontStretch(int32_t value) { m_style->SetStretch(value); }
bool CRichTextStyle::GetItalic() { return m_style->IsItalic(); }
void CRichTextStyle::PutItalic(bool value) { m_style->SetItalic(value); }
bool CRichTextStyle::GetUnderline() { return m_style->IsUnderline(); }
void CRichTextStyle::PutUnderline(bool value) { m_style->SetUnderline(value); }
bool CRichTextStyle::GetLineThrough() { return m_style->IsLineThrough(); }
void CRichTextStyle::PutLineThrough(bool value) { m_style->SetLineThrough(value); }
Platform::CRuntimePtr<tq_color> CRichTextStyle::GetColor() { return ColorOrNone(m_style->GetColor()); }
void CRichTextStyle::PutColor(tq_color* value) { m_style->SetColor(Helpers::ColorRecordFromWinRT(value)); }
int32_t CRichTextStyle::GetTextAlign() { return m_style->GetTextAlign(); }
void CRichTextStyle::PutTextAlign(int32_t value) { m_style->SetTextAlign(value); }
double CRichTextStyle::GetLineHeight() { return m_style->GetLineHeightValue(); }
void CRichTextStyle::PutLineHeight(double value) { m_style->SetLineHeight(value); }
double CRichTextStyle::GetLetterSpacing() { return m_style->GetLetterSpacing(); }
void CRichTextStyle::PutLetterSpacing(double value) { m_style->SetLetterSpacing(value); }
double CRichTextStyle::GetVerticalAlign() { return m_style->GetVerticalAlign(); }
void CRichTextStyle::PutVerticalAlign(double value) { m_style->SetVerticalAlign(value); }
// The copy is made by the engine and gets a wrapper of its own; should the engine return null, the
// caller receives null too.
Platform::CRuntimePtr<RichTextStyle> CRichTextStyle::Clone() { return WrapRichTextStyle(m_style->Clone()); }

// --- RichText ---

CRichText::CRichText(ISmartPtr<Engine::IRichTextEx> text) : m_text(std::move(text)) {
  if (!m_text) ThrowEngineError(ErrorInvalidParam);
}

CRichText::~CRichText() = default;

int32_t CRichText::GetLength() { return m_text->GetLength(); }

Platform::HString CRichText::GetText() { return Helpers::PlatformStringFromStr(m_text->GetText()); }

Platform::CRuntimePtr<RichTextStyle> CRichText::GetInsertStyle() { return WrapRichTextStyle(m_text->GetCurrentStyle()); }

Platform::CRuntimePtr<RichTextStyle> CRichText::GetCharStyle(int32_t index) {
  // The engine hands the shared style out uncounted; the wrapper adds its own reference.
  Engine::IRichTextStyle* style = m_text->GetStyleAt(index);
  // The cast goes from the plain style interface to the extended one that wrappers hold. A null
  // style, or one without the extended interface, comes out as null and makes the method return
  // null.
  return WrapRichTextStyle(ISmartPtr<Engine::IRichTextStyleEx>(dynamic_cast<Engine::IRichTextStyleEx*>(style)));
}

void CRichText::SetStyle(int32_t index, int32_t count, RichTextStyle* style) {
  // Null has to be stopped here, because UnwrapRichTextStyle would pass it on silently as a null
  // engine style. InsertText does let that through, since there it has a meaning.
  if (!style) ThrowEngineError(ErrorInvalidParam);
  m_text->SetStyle(index, count, UnwrapRichTextStyle(style));
}

void CRichText::InsertText(int32_t index, const Platform::HString& text, RichTextStyle* style) {
  // The Windows Runtime makes no difference between a null string and an empty one, so this single
  // test refuses both.
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_text->InsertText(index, text.View(), UnwrapRichTextStyle(style));
}

void CRichText::InsertParagraph(int32_t index) { m_text->InsertLineBreak(index); }

void CRichText::Delete(int32_t index, int32_t count) { m_text->Delete(index, count); }

// --- TextBox ---

CTextBox::CTextBox(ISmartPtr<Engine::ITextBoxEx> box) : m_box(std::move(box)) {
  if (!m_box) ThrowEngineError(ErrorInvalidParam);
}

CTextBox::~CTextBox() {
  // The engine box may outlive this wrapper (a viewer tool holds it too): it must not keep
  // calling a bridge that goes with the wrapper.
  try {
    // A destructor is noexcept by default, so an exception leaving it would end the process.
    // Unbind calls into the engine and therefore runs inside the try.
    Unbind();
  } catch (...) {
  }
}

// Detaches the bridge from the engine first and frees it last. Without a bridge it does nothing,
// so it can be called repeatedly.
void CTextBox::Unbind() {
  if (!m_bridge) return;
  ISmartPtr<Engine::CXHTMLText> text = m_box->GetRichText();
  // Two wrappers can hold the same box. If A enabled automatic text and B did so later, the source
  // is now B's bridge, and unbinding A must leave it in place and free only A's own.
  if (text && text->GetAutoTextSource() == m_bridge.get()) m_box->SetAutoTextSource(nullptr);
  m_bridge.reset();
}

Platform::CRuntimePtr<RichText> CTextBox::GetRichText() {
  ISmartPtr<Engine::CXHTMLText> text = m_box->GetRichText();
  // The local counted pointer keeps the text alive until the interface reference for the wrapper
  // has been taken.
  return WrapRichText(ISmartPtr<Engine::IRichTextEx>(text.Get()));
}

int32_t CTextBox::GetVerticalAlignment() { return m_box->GetVerticalAlignment(); }
void CTextBox::PutVerticalAlignment(int32_t value) { m_box->SetVerticalAlignment(value); }
Platform::CRuntimePtr<tq_color> CTextBox::GetFillColor() { return ColorOrNone(m_box->GetFillColor()); }
void CTextBox::PutFillColor(tq_color* value) { m_box->SetFillColor(Helpers::ColorRecordFromWinRT(value)); }
Platform::CRuntimePtr<tq_color> CTextBox::GetBorderColor() { return ColorOrNone(m_box->GetBorderColor()); }
void CTextBox::PutBorderColor(tq_color* value) { m_box->SetBorderColor(Helpers::ColorRecordFromWinRT(value)); }
double CTextBox::GetBorderWidth() { return m_box->GetBorderWidth(); }
void CTextBox::PutBorderWidth(double value) { m_box->SetBorderWidth(value); }
int32_t CTextBox::GetBorderStyle() { return m_box->GetBorderStyle(); }
void CTextBox::PutBorderStyle(int32_t value) { m_box->SetBorderStyle(value); }
// Some public names differ from the engine's in this group: box flags are its edge value, scale is
// its factor and padding is its insets.
int32_t CTextBox::GetBoxFlags() { return m_box->GetEdgeValue(); }
void CTextBox::PutBoxFlags(int32_t value) { m_box->SetEdgeValue(value); }
double CTextBox::GetScale() { return m_box->GetFactor(); }
void CTextBox::PutScale(double value) { m_box->SetFactor(value); }
double CTextBox::GetPaddingLeft() { return m_box->GetLeftInset(); }
double CTextBox::GetPaddingTop() { return m_box->GetTopInset(); }
double CTextBox::GetPaddingRight() { return m_box->GetRightInset(); }
double CTextBox::GetPaddingBottom() { return m_box->GetBottomInset(); }

// The four sides travel in one call so that the engine can accept or refuse them together.
void CTextBox::SetPadding(double left, double top, double right, double bottom) {
  m_box->SetInsets(left, top, right, bottom);
}

Platform::CRuntimePtr<Content::AutoTextPattern> CTextBox::EnableAutoText(bool enable) {
  if (!enable) {
    Unbind();
    return nullptr;
  }
  // An existing bridge is used again, so a second call with true sets the same object as the
  // source instead of making another.
  if (!m_bridge) {
    // The link to the public wrapper is weak because a strong one would form a cycle, with wrapper
    // and implementation keeping each other alive. It resolves to null before Attach has been
    // called or once the wrapper is gone, and then no bridge can be made.
    Platform::CRuntimePtr<TextBox> self = m_self.Resolve();
    if (!self) ThrowEngineError(ErrorInvalidUse);
    m_bridge = std::make_unique<Content::TAutoText<TextBox>>(self.Get());
  }
  ::TQ::Content::IAutoTextPattern* pattern = m_box->SetAutoTextSource(m_bridge.get());
  // Without a pattern the result is null, but the bridge stays until the next Unbind.
  if (!pattern) return nullptr;
  pattern->SetPattern(u"");
  // The pattern is handed out as a plain pointer, so an anchor on the box goes with it.
  return Content::MakeAutoTextPattern(CAnchor(m_box.Get()), pattern);
}

Platform::EventRegistrationToken CTextBox::AddAutoText(std::function<bool(Content::AutoTextMacro*)> handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  // Event source handlers return nothing, so the boolean result is written through the pointer
  // that RaiseAutoText supplies. A later handler overwrites an earlier one: answers of true and
  // then false give false.
  return m_autoText.Add([h = std::move(handler)](Content::AutoTextMacro* macro, bool* answer) { *answer = h(macro); });
}

bool CTextBox::RaiseAutoText(Content::AutoTextMacro* macro) {
  bool answer = false;
  m_autoText.Raise(macro, &answer);
  return answer;
}

// --- samples for the boundary sweep ---

Platform::CRuntimePtr<RichTextStyle> SampleRichTextStyle() {
  // The temporary returned by Create lives to the end of the whole expression, so the object is
  // still held while the second reference is taken from its raw pointer.
  return WrapRichTextStyle(ISmartPtr<Engine::IRichTextStyleEx>(Engine::CXHTMLTextStyle::Create().Get()));
}

Platform::CRuntimePtr<RichText> SampleRichText() {
  return WrapRichText(ISmartPtr<Engine::IRichTextEx>(Engine::CXHTMLText::Create().Get()));
}

Platform::CRuntimePtr<TextBox> SampleTextBox() {
  return WrapTextBox(ISmartPtr<Engine::ITextBoxEx>(Engine::CXHTMLTextBox::Create().Get()));
}

}  // namespace Impl
}  // namespace TQ::UWP::XHTML
