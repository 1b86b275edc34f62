#pragma once
// The text a shape or a table cell shows: plain text with character-style runs, inner margins,
// alignments, an angle and word wrap. It reads and writes its keys in its owner's data block and
// becomes, on every rebuild, one rich text object placed (and clipped when it overflows) inside
// the owner's text rectangle.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/model/rich_object.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class IRawProps;
}
namespace Content {

class CShapeUndoParam;
class CUndoShape;
class IRichTextEx;
class ITextStyle;

// What a text block asks of the shape or cell that owns it.
class IShapeTextHelper {
 public:
  // The operation that records the next change, or null when nothing records.
  virtual CUndoShape* BeginUndo() = 0;
  // The rich text object of the owner's text group; with `create`, made when missing.
  virtual IRichTextEx* GetTextObject(bool create) = 0;
  // Removes the text group; its index, or -1 when there was none.
  virtual int32_t RemoveTextObject() = 0;

 protected:
  ~IShapeTextHelper() = default;
};

// Side bits of margins.
enum MarginSide : uint32_t {
  MarginLeft = 1,
  MarginTop = 2,
  MarginRight = 4,
  MarginBottom = 8,
};

class IMargins : public IRefObject {
 public:
  // ErrorInvalidUse for anything but one of the four side bits.
  virtual double GetMargin(uint32_t side) = 0;
  // Sets every side whose bit is in `sides`; bits above 8 are ignored, and so is a value that is
  // not finite.
  virtual void SetMargin(double value, uint32_t sides) = 0;

 protected:
  ~IMargins() = default;
};

class CMargins final : public CRefCounter<IMargins> {
 public:
  static ISmartPtr<IMargins> Create(double left, double top, double right, double bottom);
  double GetMargin(uint32_t side) override;
  void SetMargin(double value, uint32_t sides) override;

 private:
  CMargins() = default;
  double m_values[4] = {3, 3, 3, 3};
};

// A character style: a text style of the content that holds the text, and a tag carried along.
class ICharStyle : public IRefObject {
 public:
  virtual ITextStyle* GetTextStyle() = 0;
  // ErrorInvalidParam for null.
  virtual void SetTextStyle(ITextStyle* style) = 0;
  virtual int32_t GetTag() = 0;
  virtual void SetTag(int32_t tag) = 0;
  // A new style over a copy of the text style, with the same tag.
  virtual ISmartPtr<ICharStyle> Clone() = 0;

 protected:
  ~ICharStyle() = default;
};

class CCharStyle final : public CRefCounter<ICharStyle> {
 public:
  // ErrorInvalidParam for null.
  static ISmartPtr<ICharStyle> Create(ITextStyle* style, int32_t tag);
  ITextStyle* GetTextStyle() override { return m_style; }
  void SetTextStyle(ITextStyle* style) override;
  int32_t GetTag() override { return m_tag; }
  void SetTag(int32_t tag) override { m_tag = tag; }
  ISmartPtr<ICharStyle> Clone() override;

 private:
  CCharStyle(ITextStyle* style, int32_t tag) : m_style(style), m_tag(tag) {}
  // Owned by its content's arena.
  ITextStyle* m_style;
  int32_t m_tag;
};

// Horizontal alignments.
enum TextBlockAlignment : int32_t {
  TextAlignLeft = 1,
  TextAlignCenter = 2,
  TextAlignRight = 3,
  TextAlignNone = 4,
};
// Vertical alignments.
enum TextBlockVerticalAlignment : int32_t {
  TextAlignTop = 1,
  TextAlignMiddle = 2,
  TextAlignBottom = 3,
};

// The undo kinds of a text block, within the kinds of the shape or table that owns it.
enum TextUndoKind : int32_t {
  TextUndoMargins = 12,
  TextUndoAlignment = 13,
  TextUndoVerticalAlignment = 14,
  TextUndoAngle = 15,
  TextUndoWrap = 16,
  TextUndoText = 17,
};

// The four margins an item of kind TextUndoMargins restores, in the side order of MarginSide.
struct CTextMarginValues {
  double left, top, right, bottom;
};

// The placement of a laid-out text of size tw by th with the first baseline `ascent` below its
// top, inside the rectangle, turned by the angle; exposed for the tests of the placement table.
tq_matrix ComputeTextMatrix(const tq_rect& rect, double tw, double th, double ascent, int32_t angle,
                            int32_t verticalAlignment);

// Carved from the arena of the owner's content: the content releases its counted parts and buffers
// when it goes (release list), so the owner never deletes it.
class CTextBlock final : public CBaseHeapObject, public IDataEx {
 public:
  struct Run {
    uint32_t start;
    ISmartPtr<ICharStyle> style;
  };

  // `content` is the content that holds the owner's group.
  static CTextBlock* Create(IRichContentEx* content, IShapeTextHelper* owner);

  int32_t GetAlignment() const { return m_alignment; }
  void SetAlignment(int32_t value);
  int32_t GetVerticalAlignment() const { return m_verticalAlignment; }
  void SetVerticalAlignment(int32_t value);
  int32_t GetTextAngle() const { return m_angle; }
  void SetTextAngle(int32_t degrees);
  bool GetWordWrap() const { return m_wrap; }
  void SetWordWrap(bool wrap);
  ISmartPtr<IMargins> GetMargins() const { return m_margins; }
  void SetMargins(double left, double top, double right, double bottom);
  // ErrorInvalidParam for null; the object is shared, not copied.
  void AttachMargins(IMargins* margins);
  const std::u16string& GetText() const { return m_text; }
  // Null gives an empty text; every run is dropped.
  void SetText(const char16_t* text);
  uint32_t GetTextLength() const { return static_cast<uint32_t>(m_text.size()); }
  // The style of the character; past the end, or without runs, the default style.
  ISmartPtr<ICharStyle> GetCharStyle(uint32_t index);
  // from = 0xFFFFFFFF makes the style the default. ErrorInvalidParam for a null style or to below
  // from, ErrorOutOfRange for from at or past the length.
  void SetCharStyle(ICharStyle* style, uint32_t from, uint32_t to);
  // The default style, made on first need with a line spacing of 1.2 times its size, in black.
  ISmartPtr<ICharStyle> GetDefaultCharStyle();
  const std::vector<Run>& GetRuns() const { return m_runs; }

  void ReadTextBlock(PDF::IRawProps* data);
  void WriteTextBlock(PDF::IRawProps* data);
  // Lays the text into the owner's text object inside textRect (the owner's local frame) and sets
  // the text group's matrix to the placement followed by shapeMatrix. Null without a text object.
  IRichTextEx* BuildTextObject(const tq_rect& textRect, const tq_matrix& shapeMatrix);
  // A block of the new owner with this block's wrap, alignments and angle, the same margins
  // object and a style over the same default text style; no text, no runs.
  CTextBlock* CopyTextFormat(IShapeTextHelper* owner);

  // Applies the old (undo) or new value of one of the block's items directly, recording nothing;
  // false for an item of another kind or value type.
  bool ApplyTextUndo(CShapeUndoParam* item, bool undo);

  // Everything a table's undo keeps of a cell's text: the text, runs and format.
  struct State {
    std::u16string text;
    std::vector<Run> runs;
    bool wrap = true;
    int32_t alignment = TextAlignLeft;
    int32_t verticalAlignment = TextAlignTop;
    int32_t angle = 0;
    ISmartPtr<IMargins> margins;
    double marginValues[4] = {3, 3, 3, 3};
    ISmartPtr<ICharStyle> defaultStyle;
    bool operator==(const State& other) const;
  };
  State CaptureState() const;
  // Assigns directly, recording nothing.
  void RestoreState(const State& state);

  // Character-style keys of table cells.
  static void WriteCharStyle(ICharStyle* style, PDF::IRawProps* data);
  static void ReadCharStyle(ICharStyle* style, PDF::IRawProps* data);

  // IDataEx: the counted parts and buffers go with the content.
  void Clear() override;
  IRefObject* GetData() override { return nullptr; }
  void SetData(IRefObject*) override {}

 private:
  CTextBlock(IRichContentEx* content, IShapeTextHelper* owner);
  template <class T>
  void Record(int32_t kind, const T& oldValue, const T& newValue);

  IRichContentEx* m_content;
  IShapeTextHelper* m_owner;
  std::u16string m_text;
  bool m_wrap = true;
  int32_t m_alignment = TextAlignLeft;
  int32_t m_verticalAlignment = TextAlignTop;
  int32_t m_angle = 0;
  ISmartPtr<IMargins> m_margins;
  ISmartPtr<ICharStyle> m_defaultStyle;
  std::vector<Run> m_runs;
};

}  // namespace Content
}  // namespace TQ
