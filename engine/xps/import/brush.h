#pragma once
// The brush of one property of one element: a colour attribute, a StaticResource reference to a
// keyed brush of the shared dictionary, or a property element holding a brush element.

#include "engine/foundation/memory/allocator.h"
#include "engine/xps/import/draw_items.h"

namespace TQ::XPS::Import {

class CBrush final : public IBrush {
 public:
  CBrush(IRels* rels, CPackageResources* resources, const char16_t* property)
      : m_rels(rels), m_resources(resources), m_property(property) {}

  // ErrorInvalidParam when the package has no such image part.
  void SetImageBrush(const char* imagePart, const tq_rect& viewbox, const tq_rect& viewport,
                     const char* profilePart) override;
  void SetImageBrushFromPart(const char* imagePart, const tq_rect* viewport) override;
  void SetTileMode(int32_t mode) override;
  void SetSpreadMethod(int32_t mode) override;
  void SetLinearGradient(const tq_point& start, const tq_point& end) override;
  void SetRadialGradient(const tq_point& center, const tq_point& origin, double radius) override;
  void SetGradientStops(const GradientStopRecord* stops, uint32_t count) override;
  void SetTransform(const tq_matrix& matrix) override;
  void SetColor(const ColorRecord& color, const char16_t* profilePart, double opacity) override;
  void SetOpacity(double opacity) override;
  XML::Node* SetVisualBrushResource(const char16_t* key, bool create, const tq_rect& box) override;
  XML::Node* SetVisualBrush(const tq_rect& box) override;
  void SetStaticResource(const char16_t* key, bool create, bool radial) override;

  // Binds the writer to an element and forgets the brush element.
  void SetElement(XML::Node* element) {
    m_element = element;
    m_brush = nullptr;
  }
  XML::Node* CreatePropertyElement();
  XML::Node* GetBrushElement() const { return m_brush; }

 private:
  XML::Node* BrushChild(const char16_t* name);
  void SetImageSource(const char* imagePart, const tq_rect& viewbox, const tq_rect& viewport,
                      const char* profilePart);
  void SetReference(const char16_t* key);

  IRels* m_rels;
  CPackageResources* m_resources;
  XML::Node* m_element = nullptr;
  XML::Node* m_brush = nullptr;
  const char16_t* m_property;
};

}  // namespace TQ::XPS::Import
