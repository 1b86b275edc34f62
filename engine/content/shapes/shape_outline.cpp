/*
 * Prepares the vector children of a shape's group for redrawing and passes line styles between
 * them. EnsureVectorChildren first gives the group the children the shape draws into; BeginOutline
 * then hands out an emptied path, the caller fills it, and EndOutline carries it into group
 * coordinates. The other functions find children through GetShapeVectorChild and do nothing, or
 * return null or 0, when a needed one is missing.
 */
#include "engine/content/shapes/shape_outline.h"

#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"

namespace TQ {
namespace Content {

IRichVectorEx* GetShapeVectorChild(IRichGroupEx* group, uint32_t index) {
  IRichCollectionEx* children = group ? group->GetChildren() : nullptr;
  if (!children || index >= children->GetCount()) return nullptr;
  IRichObject* child = children->GetAt(index);
  // The type check has to come before the static_cast, which verifies nothing itself; a nested
  // group at this index gives null.
  return child && child->GetType() == RichObjectVector ? static_cast<IRichVectorEx*>(child) : nullptr;
}

IPath* BeginOutline(IRichGroupEx* group, uint32_t index) {
  IRichVectorEx* vector = GetShapeVectorChild(group, index);
  if (!vector) return nullptr;
  IPath* path = vector->GetPath();
  // A path is created and attached only the first time. Later rebuilds reuse the same object, so
  // Clear must drop the old outline or the new one would be added to it.
  if (!path) {
    IRichContentEx* content = group->GetChildren()->GetContent();
    if (!content) return nullptr;
    path = content->CreatePath();
    if (!path) return nullptr;
    vector->AttachPath(path);
  }
  path->Clear();
  return path;
}

// Transforms the path in place, so call it once per outline: a second call would apply the matrix
// twice.
void EndOutline(IPath* path, const tq_matrix& matrix) {
  if (path && !matrix.IsIdentity()) path->Transform(matrix);
}

double GetShapeOutlineWidth(IRichGroupEx* group) {
  IRichVectorEx* first = GetShapeVectorChild(group, 0);
  IPen* pen = first ? first->GetPen() : nullptr;
  if (!pen) return 0;
  const double width = pen->GetWidth();
  // Hit tests add this width to their tolerance, where a NaN or infinity would spoil the
  // comparisons.
  return std::isfinite(width) && width > 0 ? width : 0;
}

// The group and its child collection must exist, as neither is checked. For example, with count 2
// and three vector children, trim replaces them all, while without trim all three stay.
void EnsureVectorChildren(IRichGroupEx* group, uint32_t count, bool trim) {
  IRichCollectionEx* children = group->GetChildren();
  bool rebuild = trim && children->GetCount() > count;
  for (uint32_t i = 0; i < count && i < children->GetCount() && !rebuild; ++i)
    rebuild = children->GetAt(i)->GetType() != RichObjectVector;
  // Only a wrong first child costs the closed figures their other children (a text group).
  if (!trim && count == 1 && children->GetCount() > 0)
    rebuild = children->GetAt(0)->GetType() != RichObjectVector;
  if (rebuild) {
    // Pen and brushes are read before Clear, since afterwards the old child can no longer be
    // looked up.
    IRichVectorEx* old = GetShapeVectorChild(group, 0);
    IPen* pen = old ? old->GetPen() : nullptr;
    IBrush* stroke = old ? old->GetStrokeBrush() : nullptr;
    IBrush* fill = old ? old->GetFillBrush() : nullptr;
    // A shape group's children take no edits but the shape's own; emptying it is one of them.
    children->Clear();
    // Only child 0 is made here, because it takes over the old style; the loop at the end appends
    // the rest, so a count of 3 adds indices 1 and 2.
    auto* first = static_cast<IRichVectorEx*>(children->CreateObjectAt(0, RichObjectVector));
    if (pen) first->SetPen(pen);
    if (stroke) first->SetStrokeBrush(stroke);
    if (fill) first->SetFillBrush(fill);
  }
  while (children->GetCount() < count) children->CreateObjectAt(children->GetCount(), RichObjectVector);
}

void SharePenAndStroke(IRichGroupEx* group, uint32_t from, uint32_t to) {
  IRichVectorEx* source = GetShapeVectorChild(group, from);
  IRichVectorEx* target = GetShapeVectorChild(group, to);
  if (!source || !target || source == target) return;
  // Compares pointers, so a child that already has this pen gets no needless setter call.
  if (target->GetPen() != source->GetPen()) target->SetPen(source->GetPen());
  if (target->GetStrokeBrush() != source->GetStrokeBrush()) target->SetStrokeBrush(source->GetStrokeBrush());
}

void ShareStrokeAsFill(IRichGroupEx* group, uint32_t from, uint32_t to) {
  IRichVectorEx* source = GetShapeVectorChild(group, from);
  IRichVectorEx* target = GetShapeVectorChild(group, to);
  if (!source || !target) return;
  IBrush* stroke = source->GetStrokeBrush();
  if (target->GetFillBrush() != stroke) target->SetFillBrush(stroke);
}

void ShareOutlineStyle(IRichGroupEx* group, uint32_t count) {
  // Starts at 1 because child 0 is the source; a count of 0 or 1 changes nothing.
  for (uint32_t i = 1; i < count; ++i) SharePenAndStroke(group, 0, i);
}

void ShareOutlinePen(IRichGroupEx* group, uint32_t to) {
  SharePenAndStroke(group, 0, to);
}

}  // namespace Content
}  // namespace TQ
