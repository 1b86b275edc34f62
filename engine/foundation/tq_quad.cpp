#include "engine/foundation/tq_quad.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/tq_rect.h"
#include "engine/graphics/region.h"

namespace TQ {

namespace {
// New quadrilateral lists come from the application's object factory, which is not part of the
// engine yet; until it is, asking for one is reported instead of handing out nothing.
Graphics::IRegion* CreateQuadList() { ThrowEngineError(ErrorNotImplemented); }
}  // namespace

tq_rect tq_quad::GetBounds() const {
  tq_rect r;
  r.SetBounds(p, 4);
  return r;
}

ISmartPtr<Graphics::IRegion> RectToQuadList(const tq_rect& rect, Graphics::IRegion* list) {
  ISmartPtr<Graphics::IRegion> result =
      list ? ISmartPtr<Graphics::IRegion>(list) : ISmartPtr<Graphics::IRegion>::Adopt(CreateQuadList());
  tq_quad quad;
  rect.ToQuadPoints(quad, false);
  tq_array<tq_quad>& quads = result->GetQuads();
  quads.SetCount(0);
  quads.Append(quad);
  return result;
}

}  // namespace TQ
