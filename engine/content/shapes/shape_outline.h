#pragma once
// What the figure classes share when they regenerate their group's children: the outline path
// of a vector child, emptied for a rebuild and carried into the group's coordinates afterwards,
// and the repair of a stored group whose children are not what the shape draws into.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"

namespace TQ {
namespace Content {

class IPath;
class IRichGroupEx;
class IRichVectorEx;

// The vector child at index, or null when the group has none there.
IRichVectorEx* GetShapeVectorChild(IRichGroupEx* group, uint32_t index);
// The emptied path of the vector child at index (made when the child has none), or null.
IPath* BeginOutline(IRichGroupEx* group, uint32_t index);
// Brings an outline built in the shape's frame into the group's coordinates.
void EndOutline(IPath* path, const tq_matrix& matrix);
// The pen width of the group's first child, 0 without pen; non-finite or negative widths give 0.
double GetShapeOutlineWidth(IRichGroupEx* group);
// Makes the group hold `count` vector children from index 0: when one of the first `count` is of
// another kind, or (with `trim`) the children are more, they are all replaced by new vector
// objects, the first taking the old first child's pen and brushes when it was a vector object.
// Missing children are appended.
void EnsureVectorChildren(IRichGroupEx* group, uint32_t count, bool trim);
// A later part of a figure drawn as several children outlines like the first: it takes the first
// child's pen and stroke brush and keeps its own fill.
void SharePenAndStroke(IRichGroupEx* group, uint32_t from, uint32_t to);
// The second child of a line-like shape fills the arrow heads in the line's colour.
void ShareStrokeAsFill(IRichGroupEx* group, uint32_t from, uint32_t to);
// The vector children after the first, up to index count - 1, take over the first child's pen and
// stroke brush (their fill brushes stay), so a shape in several parts is outlined through its
// first child.
void ShareOutlineStyle(IRichGroupEx* group, uint32_t count);

// The child at `to` draws in the first child's line: it takes that child's pen and stroke brush,
// its own fill kept.
void ShareOutlinePen(IRichGroupEx* group, uint32_t to);

}  // namespace Content
}  // namespace TQ
