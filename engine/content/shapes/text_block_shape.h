#pragma once
// The text-block shape: a rectangle whose purpose is its text, laid inside the box less half the
// outline's width.

#include <cstdint>

#include "engine/content/shapes/base_shape.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/text_block.h"

namespace TQ {
namespace Content {

class IRichTextEx;

// The child group of a shape group that holds the shape's text (searched from the last child),
// or -1.
int32_t FindTextGroup(IRichGroupEx* group);
// The rich text object of the shape group's text group; with `create`, the group and the object
// are made when missing (a group whose first child is no text is emptied first).
IRichTextEx* GetShapeTextObject(IRichGroupEx* group, bool create);
// Removes one child even from a shape group's collection, which callers outside the shape may not
// change: the others are put back in their order.
void RemoveGroupChild(IRichCollectionEx* children, uint32_t index);
// Removes the shape group's text group; its index, or -1 when there was none.
int32_t RemoveShapeTextGroup(IRichGroupEx* group);
// The pen width of the group's first child when it is a vector object with a pen, else 0.
double GetOutlineWidth(IRichGroupEx* group);

class CShapeTextBlock final : public CShape2D<IClosedShape>, public IShapeTextHelper {
 public:
  using CShape2D::CShape2D;

  int32_t GetType() override;
  // Made on first call.
  CTextBlock* GetTextBlock() override;
  // The common kinds, then the text block's.
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;

  // IShapeTextHelper
  CUndoShape* BeginUndo() override { return CShape2D::BeginUndo(); }
  IRichTextEx* GetTextObject(bool create) override { return GetShapeTextObject(m_group, create); }
  int32_t RemoveTextObject() override;

 protected:
  void LoadParams(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;

 private:
  CTextBlock* m_text = nullptr;
};

}  // namespace Content
}  // namespace TQ
