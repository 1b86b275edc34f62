/*
 * Keeps a shape's text in a child group tagged "tb", apart from the outline at child 0, and
 * redraws both from the shape's box. The free functions find, make and remove that group in the
 * shape group they are given, and CShapeTextBlock uses them to serve its text block. Rebuild
 * applies one matrix to outline and text, so they move together. The text block is made on demand,
 * so m_text can still be null when saving, undoing or rebuilding.
 */
#include "engine/content/shapes/text_block_shape.h"

#include <string_view>
#include <vector>

#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/text/rich_text.h"

namespace TQ {
namespace Content {

// Of two tagged groups the later one wins. The count-down test ends the unsigned loop at 0, so an
// empty collection gives -1.
int32_t FindTextGroup(IRichGroupEx* group) {
  IRichCollectionEx* children = group->GetChildren();
  for (uint32_t i = children->GetCount(); i-- > 0;) {
    IRichObject* child = children->GetAt(i);
    if (!child || child->GetType() != RichObjectGroup) continue;
    IMarkInfoEx* info = child->GetMarkInfo();
    const char16_t* tag = info ? info->GetTagRaw() : nullptr;
    if (tag && std::u16string_view(tag) == u"tb") return static_cast<int32_t>(i);
  }
  return -1;
}

IRichTextEx* GetShapeTextObject(IRichGroupEx* group, bool create) {
  IRichCollectionEx* children = group->GetChildren();
  const int32_t found = FindTextGroup(group);
  IRichGroupEx* textGroup = nullptr;
  if (found >= 0) {
    textGroup = static_cast<IRichGroupEx*>(children->GetAt(static_cast<uint32_t>(found)));
    IRichCollectionEx* inner = textGroup->GetChildren();
    if (inner->GetCount() > 0) {
      IRichObject* first = inner->GetAt(0);
      if (first && first->GetType() == RichObjectText) return static_cast<IRichTextEx*>(first);
      while (inner->GetCount() > 0) inner->RemoveAt(0);
    }
  }
  // A tagged group without a leading text is already emptied here, whatever `create` says; with
  // `create` it is reused, so no second group appears.
  if (!create) return nullptr;
  if (!textGroup) {
    textGroup = static_cast<IRichGroupEx*>(children->CreateObjectAt(children->GetCount(), RichObjectGroup));
    textGroup->SetMarkTag(u"tb");
  }
  auto* text = static_cast<IRichTextEx*>(textGroup->GetChildren()->CreateObjectAt(0, RichObjectText));
  tq_matrix matrix;
  text->GetMatrix(matrix);
  matrix.e = 0;
  matrix.f = 0;
  text->SetMatrix(matrix);
  return text;
}

void RemoveGroupChild(IRichCollectionEx* children, uint32_t index) {
  if (index >= children->GetCount()) return;
  if (!children->IsLocked()) {
    children->RemoveAt(index);
    return;
  }
  // The pointers are gathered before Clear empties the collection. Removing index 1 of three
  // leaves the old 0 and 2 as 0 and 1.
  std::vector<IRichObject*> kept;
  for (uint32_t i = 0; i < children->GetCount(); ++i)
    if (i != index) kept.push_back(children->GetAt(i));
  children->Clear();
  for (IRichObject* child : kept) children->Attach(child);
}

double GetOutlineWidth(IRichGroupEx* group) {
  IRichCollectionEx* children = group->GetChildren();
  if (children->GetCount() == 0) return 0;
  IRichObject* first = children->GetAt(0);
  if (!first || first->GetType() != RichObjectVector) return 0;
  IPen* pen = static_cast<IRichVectorEx*>(first)->GetPen();
  return pen ? pen->GetWidth() : 0;
}

int32_t CShapeTextBlock::GetType() { return ShapeTextBlock; }

CTextBlock* CShapeTextBlock::GetTextBlock() {
  if (!m_text) m_text = CTextBlock::Create(m_group->GetChildren()->GetContent(), this);
  return m_text;
}

bool CShapeTextBlock::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  if (CShape2D::ApplyUndoItem(item, undo)) return true;
  // ApplyTextUndo assigns without recording, so the change is marked here.
  if (!m_text || !m_text->ApplyTextUndo(item, undo)) return false;
  MarkChanged();
  return true;
}

int32_t RemoveShapeTextGroup(IRichGroupEx* group) {
  const int32_t found = FindTextGroup(group);
  if (found < 0) return -1;
  RemoveGroupChild(group->GetChildren(), static_cast<uint32_t>(found));
  return found;
}

int32_t CShapeTextBlock::RemoveTextObject() { return RemoveShapeTextGroup(m_group); }

void CShapeTextBlock::LoadParams(PDF::IRawProps* props) {
  // Reading comes first because clearing the children below also drops the text group that this
  // test looks for.
  if (GetTextObject(false)) GetTextBlock()->ReadTextBlock(props);
  if (!GetVectorChild(0)) {
    m_group->GetChildren()->Clear();
    AppendVectorChild();
  }
}

void CShapeTextBlock::SaveParams(PDF::IRawProps* props) {
  if (m_text) m_text->WriteTextBlock(props);
}

void CShapeTextBlock::Rebuild() {
  tq_matrix matrix;
  GetMatrix(matrix, true);
  const tq_rect box = GetLocalRect();
  if (IRichObject* outline = GetVectorChild(0)) {
    IPath* path = m_group->GetChildren()->GetContent()->CreatePath();
    path->AddRect(box, true, true);
    path->Transform(matrix);
    static_cast<IRichVectorEx*>(outline)->AttachPath(path);
  }
  if (m_text) {
    // Half the outline's width is taken off each side: with a width of 4, a 100 by 50 box leaves
    // 96 by 46, starting 2 in from the left and top.
    const double o = GetOutlineWidth(m_group);
    const tq_rect inner(box.x + o / 2, box.y + o / 2, box.width - o, box.height - o);
    m_text->BuildTextObject(inner, matrix);
  }
}

}  // namespace Content
}  // namespace TQ
