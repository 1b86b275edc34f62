#pragma once
// Documents that show the pages of others hand on their sources' hot spots. A local link still
// names a page of the source; it is put into the showing document's numbering, so that following
// it stays inside what the user sees.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/hot_spot.h"

namespace TQ {

class IBaseDocument;

// Takes over `hotSpot` (one reference, may be null). A local link gets `target` and the page
// `mapPage` gives for its source page; when the link has no page, or `mapPage` raises (the page
// is not shown), the hot spot is released and null answered, never left pointing into the source.
template <class MapPage>
IRefObject* RetargetLocalLink(IRefObject* hotSpot, IBaseDocument* target, MapPage&& mapPage) {
  auto spot = ISmartPtr<IRefObject>::Adopt(hotSpot);
  auto* link = dynamic_cast<Viewer::IHotSpot*>(hotSpot);
  if (!link || link->GetLinkKind() != Viewer::HotSpotLocalLink) return spot.Detach();
  auto* local = dynamic_cast<Viewer::CHotSpotLocalLink*>(hotSpot);
  if (!local) return nullptr;
  tq_point point;
  const int32_t page = local->GetDestination(point);
  if (page < 0) return nullptr;
  try {
    local->SetTarget(target, static_cast<int32_t>(mapPage(static_cast<uint32_t>(page))));
  } catch (const IException&) {
    return nullptr;
  }
  return spot.Detach();
}

}  // namespace TQ
