/*
 * Works out the matrix and clip that carry a form's box onto an annotation's rectangle, then turns
 * or shrinks the result about that rectangle's upper-left corner. Boxes and matrices are checked
 * before and after the arithmetic, and the output is filled in only on success. Two small helpers
 * pick the upright turn and tell which kinds skip the fitting.
 */
#include "engine/pdf/annotations/annot_placement.h"

#include <cmath>

#include "engine/pdf/annotations/annot_kinds.h"

namespace TQ {
namespace PDF {

namespace {

bool IsUsableBox(const tq_rect& r) {
  return r.width > 0 && r.height > 0 && std::isfinite(r.width) && std::isfinite(r.height) &&
         std::isfinite(r.x) && std::isfinite(r.y);
}

bool IsFiniteMatrix(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

tq_rect BoundsUnder(tq_rect r, const tq_matrix& m) {
  m.TransformRect(r);
  return r;
}

}  // namespace

bool PlaceAnnotAppearance(const AnnotPlacementRequest& request, AnnotPlacement& placement) {
  const tq_rect& rect = request.rect;
  if (!IsUsableBox(rect) || !IsUsableBox(request.bbox) || !IsFiniteMatrix(request.formMatrix)) return false;
  const tq_rect mapped = BoundsUnder(request.bbox, request.formMatrix);
  if (!IsUsableBox(mapped)) return false;
  tq_matrix after;
  tq_rect clip = mapped;
  if (!request.inPageSpace) {
    // The form's transformed box is stretched onto the rectangle.
    after.Translate(-mapped.x, -mapped.y, true);
    // A mapped box of 10 by 10 and a rectangle of 50 by 20 give scales 5 and 2. The box has to sit
    // at the origin by now, or its offset would be scaled too.
    after.Scale(rect.width / mapped.width, rect.height / mapped.height, true);
    after.Translate(rect.x, rect.y, true);
    clip = rect;
  }
  const bool turned = request.turn != 0;
  const bool shrunk = request.shrink != 1;
  if (turned || shrunk) {
    const double px = rect.x, py = rect.y + rect.height;
    after.Translate(-px, -py, true);
    if (turned) after.Rotate(request.turn, true);
    if (shrunk) after.Scale(request.shrink, request.shrink, true);
    after.Translate(px, py, true);
  }
  const tq_matrix full = request.formMatrix.Multiplied(after);
  // The clip is an upright rectangle, so after a turn or shrink it is taken again from the form's
  // own box under the whole matrix.
  if (turned || shrunk) clip = BoundsUnder(request.bbox, full);
  if (!IsFiniteMatrix(after) || !IsFiniteMatrix(full) || !IsUsableBox(clip)) return false;
  placement.matrix = after;
  placement.full = full;
  placement.clip = clip;
  return true;
}

double AnnotUprightTurn(double upX, double upY) {
  // With y down, (0, -1) is already upright and gives 0, while (1, 0) gives 90.
  if (std::fabs(upX) < 0.0001) return upY < 0 ? 0 : 180;
  return upX > 0 ? 90 : -90;
}

bool AnnotKindBuildsInPageSpace(uint32_t kind) {
  constexpr uint32_t kinds = AnnotKindFreeText | AnnotKindLine | AnnotKindSquare | AnnotKindCircle |
                             AnnotKindPolygon | AnnotKindPolyLine | AnnotKindHighlight | AnnotKindUnderline |
                             AnnotKindSquiggly | AnnotKindStrikeOut | AnnotKindInk;
  return kind != 0 && (kind & ~kinds) == 0;
}

}  // namespace PDF
}  // namespace TQ
