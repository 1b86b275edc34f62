/*
 * Backs the WinRT text, style, font and font stream classes with engine objects. Arguments are
 * converted to engine types on the way in, and results go out through the Make functions, which
 * turn a null engine pointer into a null wrapper. Texts, styles and fonts carry the content's
 * anchor and pass it on to the styles, fonts, pens and brushes they hand out; a font stream holds
 * a counted reference instead. Text edits check their positions before the engine call, so a call
 * refused here leaves the text unchanged.
 */
#include "engine/winrt/content/text_impl.h"

#include <string>

#include "engine/content/model/auto_text.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_region.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/resource_impl.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "tq/uwp/text_region.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Helpers::EngineIndex;
using Impl::ObjectPtr;
using Platform::CRuntimePtr;

// The wrapper stores the bare pointer beside the anchor, so the anchor must be that of the content
// the style came from. A null style gives a null wrapper, which lets callers pass an engine result
// straight in.
CRuntimePtr<TextStyle> MakeTextStyle(const CAnchor& anchor, E::ITextStyle* style) {
  if (!style) return nullptr;
  return TextStyle::FromImpl(std::make_unique<Impl::CTextStyle>(anchor, style));
}

CRuntimePtr<Font> MakeFont(const CAnchor& anchor, E::IFont* font) {
  if (!font) return nullptr;
  return Font::FromImpl(std::make_unique<Impl::CFont>(anchor, font));
}

// Takes over the caller's counted reference, so no anchor is needed. The null test comes first
// because the CFontStream constructor raises on an empty pointer.
CRuntimePtr<FontStream> MakeFontStream(ISmartPtr<E::IRichFontStream> stream) {
  if (!stream) return nullptr;
  return FontStream::FromImpl(std::make_unique<Impl::CFontStream>(std::move(stream)));
}

ObjectPtr Impl::WrapTextStyle(const CAnchor& anchor, E::ITextStyle* style) {
  return ObjectPtr(MakeTextStyle(anchor, style).Get());
}

// Null passes through as null, so a caller that needs a style must test for it. An object of
// another runtime class raises ErrorInvalidParam instead of being read as a style.
E::ITextStyle* Impl::UnwrapTextStyle(Platform::IRuntimeObject* object) {
  if (!object) return nullptr;
  auto* style = Platform::RtCast<TextStyle>(object);
  if (!style) ThrowEngineError(ErrorInvalidParam);
  return Impl::EnginePartOf(style);
}

namespace {

CRuntimePtr<TextRegion> WrapRegion(ISmartPtr<E::ITextRegionEx> region) {
  if (!region) return nullptr;
  return TextRegion::FromImpl(std::make_unique<::TQ::UWP::Impl::CTextRegion>(std::move(region)));
}

}  // namespace

namespace Impl {

// Text objects

CRichText::CRichText(const CAnchor& anchor, E::IRichTextEx* text) : CRichObject(anchor, text), m_text(text) {}

CRichText::~CRichText() = default;

// The wrapper is built around this finished object by FromImpl, so its pointer cannot come through
// the constructor and is handed to the event member here.
void CRichText::Attach(RichText* self) { m_autoText.Attach(self); }

int32_t CRichText::GetLength() { return static_cast<int32_t>(m_text->GetLength()); }

Platform::HString CRichText::GetText() {
  ISmartPtr<IStr> text = m_text->GetText();
  return text ? Helpers::PlatformStringFromStr(std::move(text)) : Platform::HString();
}

CRuntimePtr<TextStyle> CRichText::GetStyle() { return MakeTextStyle(m_anchor, m_text->GetLastStyle()); }

CRuntimePtr<TextStyle> CRichText::GetStyleAt(int32_t index) {
  // The last valid index is length - 1: with 5 characters, 4 is accepted and 5 raises
  // ErrorOutOfRange. An empty text has no valid index.
  if (EngineIndex(index) >= m_text->GetLength()) ThrowEngineError(ErrorOutOfRange);
  return MakeTextStyle(m_anchor, m_text->GetStyleAt(EngineIndex(index)));
}

void CRichText::SetStyle(int32_t from, int32_t count, TextStyle* style) {
  // Tested before the casts below, since -1 would turn into 4294967295. The end of the range is
  // not compared with the length here; it goes to the engine as given.
  if (from < 0 || count < 0) ThrowEngineError(ErrorInvalidParam);
  m_text->SetStyle(static_cast<uint32_t>(from), static_cast<uint32_t>(count), EnginePartOf(style));
}

void CRichText::InsertText(int32_t index, const Platform::HString& text, TextStyle* style) {
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // Equality is allowed, unlike in GetStyleAt: with 5 characters, index 5 appends and 6 raises.
  if (EngineIndex(index) > m_text->GetLength()) ThrowEngineError(ErrorOutOfRange);
  // The engine call takes a bare pointer without a length; the copy supplies the terminating null
  // and lives until the call returns.
  const std::u16string copy(text.View());
  m_text->InsertText(EngineIndex(index), copy.c_str(), EnginePartOf(style));
}

void CRichText::InsertLineBreak(int32_t index) {
  if (EngineIndex(index) > m_text->GetLength()) ThrowEngineError(ErrorOutOfRange);
  m_text->InsertLineBreak(EngineIndex(index));
}

void CRichText::RemoveText(int32_t index, int32_t count) {
  // Removing nothing succeeds before the index is looked at, so RemoveText(0, 0) works on an empty
  // text, where RemoveText(0, 1) raises ErrorOutOfRange.
  if (count == 0) return;
  if (count < 0 || EngineIndex(index) >= m_text->GetLength()) ThrowEngineError(ErrorOutOfRange);
  m_text->DeleteText(EngineIndex(index), static_cast<uint32_t>(count));
}

CRuntimePtr<TextRegion> CRichText::GetTextRegion() { return WrapRegion(m_text->CreateTextRegionLocal()); }

CRuntimePtr<TextRegion> CRichText::GetTextRegionUnder(const Graphics::tq_matrix& matrix) {
  return WrapRegion(m_text->CreateTextRegion(Graphics::ToEngine(matrix)));
}

CRuntimePtr<AutoTextPattern> CRichText::GetAutoTextPattern() {
  return MakeAutoTextPattern(m_anchor, m_text->GetAutoTextPattern());
}

bool CRichText::Format(int32_t flags, int32_t alignment, double width) {
  // Bits 0x10 and 0x20 are refused first, even for an empty text: 0x11 & 0x30 is 0x10 and raises,
  // while 0x0F passes.
  if (flags & 0x30) ThrowEngineError(ErrorNotImplemented);
  if (m_text->GetLength() == 0) return false;
  // The engine takes the width before the alignment, the reverse of this method's own order.
  return m_text->Format(static_cast<uint32_t>(flags), width, alignment);
}

bool CRichText::UpdateAutoText(int32_t pageNumber) {
  return m_text->UpdateAutoText(m_autoText.Bridge(), pageNumber);
}

// Text styles

CTextStyle::CTextStyle(const CAnchor& anchor, E::ITextStyle* style) : CContentPart(anchor), m_style(style) {}

CRuntimePtr<Font> CTextStyle::GetFont() { return MakeFont(m_anchor, m_style->GetFont()); }
void CTextStyle::PutFont(Font* value) { m_style->SetFont(EnginePartOf(value)); }
double CTextStyle::GetFontSize() { return m_style->GetFontSize(); }
void CTextStyle::PutFontSize(double value) { m_style->SetFontSize(value); }
double CTextStyle::GetScaling() { return m_style->GetHorizontalScaling(); }
void CTextStyle::PutScaling(double value) { m_style->SetHorizontalScaling(value); }
double CTextStyle::GetRise() { return m_style->GetRise(); }
void CTextStyle::PutRise(double value) { m_style->SetRise(value); }
double CTextStyle::GetCharSpacing() { return m_style->GetCharSpacing(); }
void CTextStyle::PutCharSpacing(double value) { m_style->SetCharSpacing(value); }
double CTextStyle::GetWordSpacing() { return m_style->GetWordSpacing(); }
void CTextStyle::PutWordSpacing(double value) { m_style->SetWordSpacing(value); }
double CTextStyle::GetLineHeight() { return m_style->GetLineHeight(); }
void CTextStyle::PutLineHeight(double value) { m_style->SetLineHeight(value); }
CRuntimePtr<tq_color> CTextStyle::GetColor() { return Helpers::ColorToWinRT(m_style->GetFillColor()); }
void CTextStyle::PutColor(tq_color* value) { m_style->SetFillColor(Helpers::ColorRecordFromWinRT(value)); }
CRuntimePtr<IBrush> CTextStyle::GetFillBrush() {
  return AsBrush(WrapBrush(m_anchor, m_style->GetFillBrush()));
}
void CTextStyle::PutFillBrush(IBrush* value) { m_style->SetFillBrush(EngineBrushOf(value)); }
CRuntimePtr<IBrush> CTextStyle::GetStrokeBrush() {
  return AsBrush(WrapBrush(m_anchor, m_style->GetStrokeBrush()));
}
void CTextStyle::PutStrokeBrush(IBrush* value) { m_style->SetStrokeBrush(EngineBrushOf(value)); }
CRuntimePtr<Pen> CTextStyle::GetPen() { return MakePen(m_anchor, m_style->GetPen()); }
void CTextStyle::PutPen(Pen* value) { m_style->SetPen(EnginePartOf(value)); }
// Only the lowest bit of the bidi level counts: odd levels, which are right-to-left in the Unicode
// bidirectional algorithm, read as true. Level 3 gives true, level 2 gives false.
bool CTextStyle::GetStyleFlag1() { return (m_style->GetBidiLevel() & 1) != 0; }
// Stores just level 1 or 0, so writing the flag back to a style at level 3 lowers it to 1, and a
// style at level 2 drops to 0.
void CTextStyle::PutStyleFlag1(bool value) { m_style->SetBidiLevel(value ? 1 : 0); }
bool CTextStyle::GetStyleFlag2() { return m_style->IsSideways(); }
void CTextStyle::PutStyleFlag2(bool value) { m_style->SetSideways(value); }

void CTextStyle::SetFont(const Platform::HString& family, double size, int32_t weight, bool italic,
                         int32_t stretch) {
  m_style->SetFontByName(Helpers::TextOrNull(family), size, weight, italic, stretch);
}

void CTextStyle::SetFontWithColor(tq_color* color, const Platform::HString& family, double size,
                                  int32_t weight, bool italic, int32_t stretch) {
  m_style->SetFontAndFill(Helpers::ColorRecordFromWinRT(color), Helpers::TextOrNull(family), size, weight,
                          italic, stretch);
}

void CTextStyle::LoadFontStream(SequentialStream* stream) { m_style->SetFontFile(UsableStream(stream)); }

void CTextStyle::SetFontStream(FontStream* stream) {
  // The wrapper is dereferenced on the next line, so null has to be turned away here.
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  m_style->SetFontData(stream->GetImplementation()->Engine());
}

// The copy is wrapped under this style's anchor, so it counts as a part of the same content.
CRuntimePtr<TextStyle> CTextStyle::Clone() { return MakeTextStyle(m_anchor, m_style->Clone()); }

bool CTextStyle::IsEqual(TextStyle* other) {
  E::ITextStyle* engine = EnginePartOf(other);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return m_style->Equals(engine);
}

// Fonts

CFont::CFont(const CAnchor& anchor, E::IFont* font) : CContentPart(anchor), m_font(font) {}

Platform::HString CFont::GetFamilyName() {
  ISmartPtr<IStr> name = m_font->GetFamilyName();
  return name ? Helpers::PlatformStringFromStr(std::move(name)) : Platform::HString();
}

// Every non-zero engine style reads as italic; the difference between non-zero values is not
// passed on.
bool CFont::GetIsItalic() { return m_font->GetStyle() != 0; }
int32_t CFont::GetWeight() { return m_font->GetWeight(); }
int32_t CFont::GetStretch() { return m_font->GetStretch(); }

Platform::HString CFont::GetAlternateName() {
  ISmartPtr<IStr> name = m_font->GetFaceName();
  return name ? Helpers::PlatformStringFromStr(std::move(name)) : Platform::HString();
}

CFontStream::CFontStream(ISmartPtr<E::IRichFontStream> stream) : m_stream(std::move(stream)) {
  // Tests the member, because the parameter has been moved from.
  if (!m_stream) ThrowEngineError(ErrorInvalidParam);
}

CFontStream::~CFontStream() = default;

void CFontStream::Load(SequentialStream* stream) { m_stream->Load(UsableStream(stream)); }

// Samples

CRuntimePtr<RichText> SampleRichText() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // CreateObject returns the general object type. The static_cast is right only because
  // RichObjectText is asked for, so the two must change together.
  auto* text = static_cast<E::IRichTextEx*>(content->GetRootCollection()->CreateObject(0, E::RichObjectText));
  return RichText::FromImpl(std::make_unique<CRichText>(CAnchor(content.Get()), text));
}

CRuntimePtr<TextStyle> SampleTextStyle() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  return MakeTextStyle(CAnchor(content.Get()), content->CreateTextStyle(nullptr));
}

CRuntimePtr<Font> SampleFont() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  return MakeFont(CAnchor(content.Get()), content->InternFont(u"Arial", nullptr, 400, false, 5));
}

CRuntimePtr<FontStream> SampleFontStream() {
  // The temporary content reference ends with this statement; the stream is counted by itself and
  // takes no anchor.
  return MakeFontStream(SampleContent()->CreateEmptyFontStream());
}

}  // namespace Impl
}  // namespace TQ::UWP::Content
