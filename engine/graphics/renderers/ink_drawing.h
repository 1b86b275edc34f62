#pragma once
// Ink drawing: every stroke of an ink image as a round-capped polyline in its own colour and
// width, mapped from the image's units to points.

#include "platform/d2d/d2d1.h"

namespace TQ {
struct tq_matrix;

namespace Graphics {

class IInkImageEx;

// Draws the image (nothing without one) under matrix × the target's transform; the transform is
// the same afterwards, also when a stroke raises. Strokes are clipped to the image's bounds when
// those are not empty.
void DrawInkImage(ID2D1RenderTarget* target, IInkImageEx* ink, const tq_matrix* matrix);

}  // namespace Graphics
}  // namespace TQ
