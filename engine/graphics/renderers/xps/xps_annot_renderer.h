#pragma once
// Annotations of XPS documents drawn one at a time over a drawn page, through the XPS renderer:
// highlights as their quadrilaterals filled in their colour, notes as the note icon.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/graphics/renderers/xps/xps_renderer.h"

namespace TQ::Graphics {

class CD2DXPSAnnotRenderer final : public CD2DRendererXPS, public CRefCounter<IXPSAnnotRenderer> {
 public:
  // ErrorInvalidUse without a device context.
  CD2DXPSAnnotRenderer(ID2D1DeviceContext* deviceContext, const RenderSettings& settings);

  int32_t GetType() const override { return 0; }
  using CD2DRendererXPS::Begin;
  // The matrix maps page units onto the device, before the device transform the renderer was
  // made under; the clip is in page units.
  void Begin(const tq_matrix& matrix, const tq_rect* clip) override;
  // An XPS annotation (XPS::IAnnot); other objects and kinds draw nothing.
  void DrawAnnotation(IRefObject* annotation) override;

  using CBaseMemObject::operator new;
  using CBaseMemObject::operator delete;

 private:
  ~CD2DXPSAnnotRenderer() override = default;

  D2D1_MATRIX_3X2_F m_initialTransform = {1, 0, 0, 1, 0, 0};
};

}  // namespace TQ::Graphics
