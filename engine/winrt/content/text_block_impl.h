#pragma once
// Text blocks of shapes and table cells, with their counted margins and character styles. A
// block belongs to its shape or cell (anchored on the content); margins and styles are counted
// and live as long as their wrappers. A style's text style belongs to its content, which the
// style's wrapper keeps alive, and a style is handed only to blocks of that same content.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/content/shape_impl.h"

namespace TQ::Content {
class ICharStyle;
class IMargins;
}  // namespace TQ::Content

namespace TQ::UWP::Content {
class CharStyle;
class Margins;
class TextBlock;
}  // namespace TQ::UWP::Content

namespace TQ::UWP::Content::Impl {

class CTextBlockObject {
 public:
  // The block names the shape it belongs to (a cell's block its table, and the cell): the
  // engine's undo may take the shape's group out of the content, or the cell out of its table.
  CTextBlockObject(const CAnchor& anchor, ::TQ::Content::CTextBlock* block,
                   ::TQ::Content::IShapeObject* shape, ::TQ::Content::IShapeTable* table = nullptr,
                   ::TQ::Content::CTableCell* cell = nullptr)
      : m_anchor(anchor), m_block(block), m_shape(shape), m_table(table), m_cell(cell) {}
  CTextBlockObject(const CTextBlockObject&) = delete;
  CTextBlockObject& operator=(const CTextBlockObject&) = delete;

  // The anchor, once it is current, the shape's group is in the content and a cell's table still
  // holds the cell: ErrorInvalidUse else.
  const CAnchor& GetAnchor() const;

  int32_t GetHorizontalAlignment();
  void PutHorizontalAlignment(int32_t value);
  int32_t GetVerticalAlignment();
  void PutVerticalAlignment(int32_t value);
  int32_t GetTextAngle();
  void PutTextAngle(int32_t value);
  bool GetWordWrap();
  void PutWordWrap(bool value);
  // The block's own margins: a change through the wrapper changes the block.
  Platform::CRuntimePtr<Margins> GetMargins();
  // Shares the given object; null raises ErrorInvalidParam.
  void PutMargins(Margins* value);
  Platform::HString GetText();
  // Null and empty give an empty text.
  void PutText(const Platform::HString& value);
  int32_t GetTextLength();
  // The default style past the text or where no run covers the character.
  Platform::CRuntimePtr<CharStyle> GetCharStyle(int32_t index);
  // first -1 sets the default style; otherwise characters first to min(last, length - 1) when
  // first <= last and first < length. Other ranges and a null style change nothing.
  void SetCharStyle(CharStyle* style, int32_t first, int32_t last);
  void SetMargins(double left, double top, double right, double bottom);

 private:
  CAnchor m_anchor;
  ::TQ::Content::CTextBlock* m_block;
  ::TQ::Content::IShapeObject* m_shape;
  ::TQ::Content::IShapeTable* m_table;
  ::TQ::Content::CTableCell* m_cell;
};

class CMarginsObject {
 public:
  explicit CMarginsObject(ISmartPtr<::TQ::Content::IMargins> margins);
  ~CMarginsObject();
  CMarginsObject(const CMarginsObject&) = delete;
  CMarginsObject& operator=(const CMarginsObject&) = delete;

  ::TQ::Content::IMargins* GetMarginsObject() const noexcept { return m_margins.Get(); }

  // Side 1, 2, 4 or 8; other codes raise ErrorInvalidUse.
  double GetMargin(int32_t side);
  // Every side whose bit is set in `sides`.
  void SetMargin(int32_t sides, double value);

 private:
  ISmartPtr<::TQ::Content::IMargins> m_margins;
};

class CCharStyleObject {
 public:
  CCharStyleObject(const CAnchor& anchor, ISmartPtr<::TQ::Content::ICharStyle> style);
  ~CCharStyleObject();
  CCharStyleObject(const CCharStyleObject&) = delete;
  CCharStyleObject& operator=(const CCharStyleObject&) = delete;

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::Content::ICharStyle* GetStyle() const noexcept { return m_style.Get(); }

  ObjectPtr GetTextStyle();
  // Null raises ErrorInvalidParam.
  void PutTextStyle(Platform::IRuntimeObject* value);
  int32_t GetTag();
  void PutTag(int32_t value);
  Platform::CRuntimePtr<CharStyle> Clone();

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::Content::ICharStyle> m_style;
};

Platform::CRuntimePtr<Margins> WrapMargins(ISmartPtr<::TQ::Content::IMargins> margins);
// Null for null.
::TQ::Content::IMargins* UnwrapMargins(Margins* margins);
Platform::CRuntimePtr<CharStyle> WrapCharStyle(const CAnchor& anchor,
                                               ISmartPtr<::TQ::Content::ICharStyle> style);
// Null for null; a style of another content than `owner` raises ErrorInvalidParam (its text
// style would outlive that content in the block).
::TQ::Content::ICharStyle* UnwrapCharStyle(CharStyle* style, const IRefObject* owner);

Platform::CRuntimePtr<TextBlock> SampleTextBlock();
Platform::CRuntimePtr<Margins> SampleMargins();
Platform::CRuntimePtr<CharStyle> SampleCharStyle();

}  // namespace TQ::UWP::Content::Impl
