#pragma once
// The control of a redaction mark while the viewer shows it: it follows whether the pointer is
// over the marked area and answers the rollover appearance then, the normal one otherwise.

#include <cstdint>

#include "engine/pdf/annotations/annot_info.h"
#include "engine/viewer/controls/control_base.h"
#include "engine/viewer/controls/control_kinds.h"

namespace TQ {
namespace PDF {
class IRedact;
}
namespace Controls {

class CControlRedact final : public CControlBase<IControlRedact> {
 public:
  // Visible unless the annotation's flags hide it.
  explicit CControlRedact(PDF::IRedact* annotation);

  int32_t GetKind() override { return ControlRedact; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override;
  bool KeepsAppearance() override { return false; }
  void SetActive(bool, Viewer::IViewerEvents*) override {}
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t, uint32_t) override { return ControlResultHandled; }
  bool HitTest(double x, double y) override;

  // The annotation's rectangle in page space.
  void GetRect(tq_rect& rect) override;
  // The rollover appearance while hovered, else the normal one; one reference for the caller.
  IRefObject* GetAppearance(bool refreshText) override;
  // The annotation's rectangle in the view.
  void GetBounds(tq_rect& rect) override;

 private:
  ~CControlRedact() override;
  // Whether the page point lies in one of the quadrilaterals, or in the rectangle without them.
  bool IsInside(double x, double y);

  ISmartPtr<PDF::IRedact> m_annotation;
  PDF::AnnotInfo m_info;
};

}  // namespace Controls
}  // namespace TQ
