#pragma once
// The base of every in-page control: the view geometry, the visible, hovered and active flags,
// and the conventions of hit testing and laying out that each control class completes.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/controls/control.h"

namespace TQ {
namespace PDF {
class IAnnot;
}
namespace Controls {

template <class I>
class CControlBase : public CRefCounter<I> {
 public:
  int32_t GetType() const override { return kControlObjectType; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override { return nullptr; }
  bool IsVisible() override { return m_visible; }
  bool KeepsAppearance() override { return true; }
  bool IsHovered() override { return m_hovered; }
  void SetVisible(bool visible) override { m_visible = visible; }
  void SetActive(bool active, Viewer::IViewerEvents*) override { m_active = active; }
  bool IsActive() override { return m_active; }
  int32_t OnPointer(int32_t, int32_t, uint32_t) override { return ControlResultNone; }
  int32_t OnKey(uint32_t, uint32_t) override { return ControlResultNone; }
  bool HitTest(double x, double y) override {
    if (!this->IsVisible()) return false;
    tq_rect bounds{0, 0, 0, 0};
    GetBounds(bounds);
    return x >= bounds.x && y >= bounds.y && x <= bounds.x + bounds.width && y <= bounds.y + bounds.height;
  }
  void SetView(const tq_matrix& view, const tq_rect& visibleArea, uint32_t dpi,
               IControlRenderer* renderer) override {
    m_view = view;
    if (!m_view.GetInverse(m_inverse)) m_inverse.SetIdentity();
    m_visibleArea = visibleArea;
    m_scale = dpi / 96.0;
    Layout(renderer);
  }
  void Commit(bool) override {}
  tq_rect Layout(const tq_matrix& matrix, const tq_rect& area, uint32_t dpi,
                 IControlRenderer* renderer) override {
    SetView(matrix, area, dpi, renderer);
    tq_rect bounds{0, 0, 0, 0};
    GetBounds(bounds);
    return bounds;
  }

  // The class's own layout at the stored view; `renderer` makes its text layouts.
  virtual void Layout(IControlRenderer* renderer) { (void)renderer; }
  // The rectangle in view space that HitTest asks about.
  virtual void GetBounds(tq_rect& rect) { rect = tq_rect{0, 0, 0, 0}; }

  const tq_matrix& GetViewMatrix() const { return m_view; }
  const tq_matrix& GetInverseViewMatrix() const { return m_inverse; }
  const tq_rect& GetVisibleArea() const { return m_visibleArea; }
  // The view resolution / 96.
  double GetViewScale() const { return m_scale; }
  void SetHovered(bool hovered) { m_hovered = hovered; }

 protected:
  CControlBase() = default;
  ~CControlBase() override = default;

  tq_matrix m_view;
  tq_matrix m_inverse;
  bool m_visible = false;
  bool m_hovered = false;
  bool m_active = false;
  double m_scale = 1;
  tq_rect m_visibleArea{0, 0, 0, 0};
};

}  // namespace Controls
}  // namespace TQ
