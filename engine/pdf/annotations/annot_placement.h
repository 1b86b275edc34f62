#pragma once
// Where an annotation's appearance form lands on the page. The renderer and flattening both
// place appearances through this one rule, so that a flattened page shows what the annotated
// page showed.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ {
namespace PDF {

struct AnnotPlacementRequest {
  tq_rect rect;          // the annotation's rectangle
  tq_rect bbox;          // the form's BBox
  tq_matrix formMatrix;  // the form's Matrix
  // The form's box is already where it belongs on the page (an appearance built from the
  // annotation's geometry for this drawing only): it is not fitted onto the rectangle.
  bool inPageSpace = false;
  // Degrees the appearance turns about the rectangle's upper-left corner (NoRotate).
  double turn = 0;
  // Scale about the same corner (NoZoom); 1 keeps the size.
  double shrink = 1;
};

struct AnnotPlacement {
  // Applies after the form's own Matrix: what `cm` sets before the form's `Do`.
  tq_matrix matrix;
  // The form's Matrix followed by `matrix`: what the form's content is drawn under.
  tq_matrix full;
  // Page space: the area the appearance may paint.
  tq_rect clip;
};

// False when nothing can be placed: an empty or non-finite box or rectangle, or a placement that
// is not finite.
bool PlaceAnnotAppearance(const AnnotPlacementRequest& request, AnnotPlacement& placement);

// The turn that keeps a NoRotate annotation upright, from the image of the page's (0, 1) under
// the page-to-device matrix (y down): 0, 180, 90 or -90.
double AnnotUprightTurn(double upX, double upY);

// Kinds whose builders draw the annotation's own page coordinates (the BBox surrounds the
// geometry, wherever the rectangle lies); the others build onto their rectangle.
bool AnnotKindBuildsInPageSpace(uint32_t kind);

}  // namespace PDF
}  // namespace TQ
