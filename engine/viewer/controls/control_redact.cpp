/*
 * Tracks whether the pointer is over a redaction mark and picks the mark's appearance from that.
 * HitTest works in the view on the bounding rectangle, while OnPointer maps the point back to the
 * page and tests the marked shape itself. The two are linked to drawing by the hover flag, which
 * OnPointer sets and GetAppearance reads.
 */
#include "engine/viewer/controls/control_redact.h"

#include <cmath>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/classes/redaction.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
namespace {

// Points this close to the bounds still count as inside them.
constexpr double kTolerance = 0.001;

}  // namespace

// Without a dictionary the control stays invisible and GetAppearance answers null.
CControlRedact::CControlRedact(PDF::IRedact* annotation) : m_annotation(annotation) {
  auto* object = dynamic_cast<PDF::IDocObject*>(annotation);
  PDF::AnnotInfoInit(m_info, object ? object->GetDictionary() : nullptr);
  m_visible = m_info.dictionary && PDF::AnnotInfoIsVisible(m_info, true);
}

CControlRedact::~CControlRedact() = default;

ISmartPtr<PDF::IAnnot> CControlRedact::GetAnnot() { return ISmartPtr<PDF::IAnnot>(m_annotation.Get()); }

void CControlRedact::GetRect(tq_rect& rect) {
  rect = tq_rect{0, 0, 0, 0};
  // Cleared again on failure, so a partly written rectangle does not reach the caller.
  if (!m_annotation || !m_annotation->GetRect(rect)) rect = tq_rect{0, 0, 0, 0};
}

void CControlRedact::GetBounds(tq_rect& rect) {
  GetRect(rect);
  m_view.TransformRect(rect);
  // One infinite or NaN value empties the whole rectangle.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height))
    rect = tq_rect{0, 0, 0, 0};
}

bool CControlRedact::HitTest(double x, double y) {
  if (!IsVisible()) return false;
  tq_rect bounds{};
  GetBounds(bounds);
  // Bounds from x 10 with width 20 accept x from 9.999 to 30.001.
  return x >= bounds.x - kTolerance && y >= bounds.y - kTolerance &&
         x <= bounds.x + bounds.width + kTolerance && y <= bounds.y + bounds.height + kTolerance;
}

bool CControlRedact::IsInside(double x, double y) {
  if (!m_annotation) return false;
  // When there are quadrilaterals they decide alone: a point between two marked lines is outside,
  // though the rectangle around both contains it.
  if (ISmartPtr<Graphics::IRegion> quads = m_annotation->GetQuadPoints(); quads && quads->GetCount() > 0)
    return quads->Contains(x, y);
  tq_rect rect{};
  GetRect(rect);
  return rect.width > 0 && rect.height > 0 && x >= rect.x && y >= rect.y && x <= rect.x + rect.width &&
         y <= rect.y + rect.height;
}

int32_t CControlRedact::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if ((flags & Viewer::PointerActionMask) != Viewer::PointerMove) return ControlResultHandled;
  tq_point point{static_cast<double>(x), static_cast<double>(y)};
  m_inverse.TransformPoint(point);
  const bool inside = IsInside(point.x, point.y);
  // A redraw is asked for only when the pointer crosses the edge of the mark, not on each move
  // within it.
  if (inside == m_hovered) return ControlResultHandled;
  m_hovered = inside;
  return ControlResultRedraw;
}

IRefObject* CControlRedact::GetAppearance(bool refreshText) {
  if (!m_info.dictionary) return nullptr;
  // State 2 asks for the rollover appearance and 0 for the normal one. Detach hands over the smart
  // pointer's reference, which would otherwise be released on return.
  ISmartPtr<PDF::IXOForm> form = PDF::AnnotInfoGetAppearance(m_info, false, m_hovered ? 2 : 0, refreshText);
  return form.Detach();
}

}  // namespace TQ::Controls
