/*
 * Backs the public text block, margins and character style classes with their engine objects. A
 * text block wrapper also remembers the shape that holds it and, for table text, the table and
 * cell, so that GetAnchor can tell when the block has left the content. Character styles carry an
 * anchor and are accepted only within the same content, while margins carry none. The wrap
 * functions turn a missing engine object into null, so callers can pass engine results straight
 * through.
 */
#include "engine/winrt/content/text_block_impl.h"

#include <algorithm>
#include <memory>

#include "engine/content/shapes/text_block.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/table_impl.h"
#include "tq/uwp/content/char_style.h"
#include "tq/uwp/content/margins.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/text_block.h"

namespace TQ::UWP::Content::Impl {

using namespace ::TQ::Content;

Platform::CRuntimePtr<TextBlock> WrapTextBlock(const CAnchor& anchor, CTextBlock* block,
                                               ::TQ::Content::IShapeObject* shape, IShapeTable* table,
                                               CTableCell* cell) {
  // A cell covered by a span has no block, so null here is an ordinary result.
  if (!block) return nullptr;
  return TextBlock::FromImpl(std::make_unique<CTextBlockObject>(anchor, block, shape, table, cell));
}

const CAnchor& CTextBlockObject::GetAnchor() const {
  // The anchor is confirmed before the table or shape is looked at. A block with a cell needs its
  // table too, because TableHolds reads the table; the cell is only compared by address.
  m_anchor.Check();
  if (m_cell && !TableHolds(m_table, m_cell)) ThrowEngineError(ErrorInvalidUse);
  if (m_shape && !ShapeInContent(m_shape)) ThrowEngineError(ErrorInvalidUse);
  return m_anchor;
}

Platform::CRuntimePtr<Margins> WrapMargins(ISmartPtr<IMargins> margins) {
  if (!margins) return nullptr;
  return Margins::FromImpl(std::make_unique<CMarginsObject>(std::move(margins)));
}

// Margins have no owner to compare, so one object may be used with blocks of different contents.
IMargins* UnwrapMargins(Margins* margins) {
  return margins ? margins->GetImplementation()->GetMarginsObject() : nullptr;
}

Platform::CRuntimePtr<CharStyle> WrapCharStyle(const CAnchor& anchor, ISmartPtr<ICharStyle> style) {
  if (!style) return nullptr;
  return CharStyle::FromImpl(std::make_unique<CCharStyleObject>(anchor, std::move(style)));
}

ICharStyle* UnwrapCharStyle(CharStyle* style, const IRefObject* owner) {
  // Null means no style, which callers treat as nothing to do. The returned pointer is borrowed
  // from the wrapper.
  if (!style) return nullptr;
  CCharStyleObject* impl = style->GetImplementation();
  if (impl->GetAnchor().GetOwner() != owner) ThrowEngineError(ErrorInvalidParam);
  return impl->GetStyle();
}

int32_t CTextBlockObject::GetHorizontalAlignment() { return m_block->GetAlignment(); }
void CTextBlockObject::PutHorizontalAlignment(int32_t value) { m_block->SetAlignment(value); }
int32_t CTextBlockObject::GetVerticalAlignment() { return m_block->GetVerticalAlignment(); }
void CTextBlockObject::PutVerticalAlignment(int32_t value) { m_block->SetVerticalAlignment(value); }
int32_t CTextBlockObject::GetTextAngle() { return m_block->GetTextAngle(); }
void CTextBlockObject::PutTextAngle(int32_t value) { m_block->SetTextAngle(value); }
bool CTextBlockObject::GetWordWrap() { return m_block->GetWordWrap(); }
void CTextBlockObject::PutWordWrap(bool value) { m_block->SetWordWrap(value); }

Platform::CRuntimePtr<Margins> CTextBlockObject::GetMargins() { return WrapMargins(m_block->GetMargins()); }

void CTextBlockObject::PutMargins(Margins* value) { m_block->AttachMargins(UnwrapMargins(value)); }

Platform::HString CTextBlockObject::GetText() {
  return Platform::HString(std::u16string_view(m_block->GetText()));
}

void CTextBlockObject::PutText(const Platform::HString& value) {
  // Empty text is handed down as null, so the engine sees a single form of it.
  m_block->SetText(value.Length() ? value.Data() : nullptr);
}

int32_t CTextBlockObject::GetTextLength() { return static_cast<int32_t>(m_block->GetTextLength()); }

Platform::CRuntimePtr<CharStyle> CTextBlockObject::GetCharStyle(int32_t index) {
  // A negative index lies outside the text like one past its end.
  const uint32_t at = index < 0 ? m_block->GetTextLength() : static_cast<uint32_t>(index);
  // For a text of 5 characters, index -1 asks for position 5. If the engine returns no style, the
  // result is null.
  return WrapCharStyle(m_anchor, m_block->GetCharStyle(at));
}

void CTextBlockObject::SetCharStyle(CharStyle* style, int32_t first, int32_t last) {
  ICharStyle* engine = UnwrapCharStyle(style, m_anchor.GetOwner());
  if (!engine) return;
  // -1 selects the same arguments that the table uses for whole columns and rows. `last` is
  // ignored, and the length test is skipped, so this form also reaches an empty block.
  if (first == -1) {
    m_block->SetCharStyle(engine, UINT32_MAX, 0);
    return;
  }
  // Signed 64-bit arithmetic lets the signed arguments be compared with the unsigned length. With
  // 10 characters, 3 to 50 becomes 3 to 9, while 10 to 12 and 5 to 4 do nothing. Empty text always
  // returns before `length - 1` is used.
  const int64_t length = m_block->GetTextLength();
  if (first < 0 || first > last || first >= length) return;
  const int64_t to = std::min<int64_t>(last, length - 1);
  m_block->SetCharStyle(engine, static_cast<uint32_t>(first), static_cast<uint32_t>(to));
}

void CTextBlockObject::SetMargins(double left, double top, double right, double bottom) {
  m_block->SetMargins(left, top, right, bottom);
}

CMarginsObject::CMarginsObject(ISmartPtr<IMargins> margins) : m_margins(std::move(margins)) {}
CMarginsObject::~CMarginsObject() = default;

double CMarginsObject::GetMargin(int32_t side) { return m_margins->GetMargin(static_cast<uint32_t>(side)); }

void CMarginsObject::SetMargin(int32_t sides, double value) {
  // Only the four low bits get through: 31 acts as 15, and 16 selects no side.
  m_margins->SetMargin(value, static_cast<uint32_t>(sides) & 15u);
}

CCharStyleObject::CCharStyleObject(const CAnchor& anchor, ISmartPtr<ICharStyle> style)
    : m_anchor(anchor), m_style(std::move(style)) {}
CCharStyleObject::~CCharStyleObject() = default;

// The text style wrapper shares this style's anchor and so the same content.
ObjectPtr CCharStyleObject::GetTextStyle() { return WrapTextStyle(m_anchor, m_style->GetTextStyle()); }

void CCharStyleObject::PutTextStyle(Platform::IRuntimeObject* value) {
  m_style->SetTextStyle(UnwrapTextStyle(value));
}

int32_t CCharStyleObject::GetTag() { return m_style->GetTag(); }
void CCharStyleObject::PutTag(int32_t value) { m_style->SetTag(value); }

Platform::CRuntimePtr<CharStyle> CCharStyleObject::Clone() {
  // The copy keeps the anchor, so it can be applied wherever the original was accepted.
  return WrapCharStyle(m_anchor, m_style->Clone());
}

Platform::CRuntimePtr<TextBlock> SampleTextBlock() { return SampleAs<ShapeRect>(52)->GetTextBlock(); }
Platform::CRuntimePtr<Margins> SampleMargins() { return SampleTextBlock()->GetMargins(); }
// Taken from the sample block's first position; the block's wrapper is only a temporary.
Platform::CRuntimePtr<CharStyle> SampleCharStyle() { return SampleTextBlock()->GetCharStyle(0); }

}  // namespace TQ::UWP::Content::Impl
