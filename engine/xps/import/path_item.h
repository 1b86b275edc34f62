#pragma once
// One Path element at a time under a parent element: geometry, brushes, stroke attributes,
// opacity, clip and transform. The element is made by the first SetData, brush getter,
// SetRenderTransform or GetElement; Reset lets the next one make a new element.

#include "engine/xps/import/brush.h"
#include "engine/xps/import/draw_items.h"

namespace TQ::XPS::Import {

class CPathItem final : public IPathItem {
 public:
  CPathItem(XML::Node* parent, IRels* rels, CPackageResources* resources);

  void Reset();

  void SetRenderTransform(const tq_matrix& matrix) override;
  void SetClip(const IPath* clip) override;
  IBrush* GetOpacityMaskBrush() override;
  // Nothing within 0.001 of 1.
  void SetOpacity(double value) override;
  void SetData(const IPath* path) override;
  IBrush* GetFillBrush() override;
  IBrush* GetStrokeBrush() override;
  // Nothing within 0.001 of 10.
  void SetMiterLimit(double value) override;
  void SetLineStyle(const char16_t* dashCap, const char16_t* startCap, const char16_t* endCap,
                    const char16_t* join) override;
  void SetDash(const double* lengths, uint32_t count, double offset, double factor) override;
  void SetStrokeThickness(double width) override;
  XML::Node* GetElement() override;
  bool HasElement() const { return m_element != nullptr; }

 private:
  XML::Node* m_element = nullptr;
  XML::Node* m_parent;
  CBrush m_stroke;
  CBrush m_fill;
  CBrush m_mask;
};

}  // namespace TQ::XPS::Import
