/*
 * Converts between rectangles and four-corner quadrilaterals, in one direction as a bounding box
 * and in the other as a one-element region list.
 */
#include "engine/foundation/geometry/tq_quad.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/regions/region.h"

namespace TQ {

tq_rect tq_quad::GetBounds() const {
  tq_rect r;
  r.SetBounds(p, 4);
  return r;
}

ISmartPtr<Graphics::IRegion> RectToQuadList(const tq_rect& rect, Graphics::IRegion* list) {
  // Without a list, a new one comes from the application's object factory.
  ISmartPtr<Graphics::IRegion> result =
      list ? ISmartPtr<Graphics::IRegion>(list)
           : ISmartPtr<Graphics::IRegion>::Adopt(CApp::Instance()->GetFactory()->CreateRegion().Detach());
  tq_quad quad;
  // With false the y row comes first: the rectangle (1, 2, 3, 4) gives (1, 2), (4, 2), (1, 6), (4,
  // 6).
  rect.ToQuadPoints(quad, false);
  tq_array<tq_quad>& quads = result->GetQuads();
  quads.SetCount(0);
  quads.Append(quad);
  return result;
}

}  // namespace TQ
