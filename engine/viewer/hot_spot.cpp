/*
 * Stores a local link's destination and hands out its document.
 */
#include "engine/viewer/hot_spot.h"

#include "engine/foundation/records/base_document.h"

namespace TQ {
namespace Viewer {

CHotSpotLocalLink::CHotSpotLocalLink(IRefObject* area, const tq_point& point)
    : m_point(point), m_area(area) {}

CHotSpotLocalLink::~CHotSpotLocalLink() = default;

// The temporary takes a reference of its own and Detach passes it to the caller, so m_target keeps
// its own.
IBaseDocument* CHotSpotLocalLink::GetTarget() { return ISmartPtr<IBaseDocument>(m_target).Detach(); }

void CHotSpotLocalLink::SetTarget(IBaseDocument* target, int32_t page) {
  m_target.Assign(target);
  m_page = page;
}

}  // namespace Viewer
}  // namespace TQ
