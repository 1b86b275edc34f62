/*
 * Adapts the XPS page renderer to single annotations: Begin folds the caller's matrix into the
 * context's current transform for the base class, and DrawAnnotation forwards each object to it.
 */
#include "engine/graphics/renderers/xps/xps_annot_renderer.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"

namespace TQ::Graphics {

namespace {

// Runs within the base initialiser, so that a null context throws before the base constructor
// receives it.
ID2D1DeviceContext* Required(ID2D1DeviceContext* deviceContext) {
  if (!deviceContext) ThrowEngineError(ErrorInvalidUse);
  return deviceContext;
}

}  // namespace

CD2DXPSAnnotRenderer::CD2DXPSAnnotRenderer(ID2D1DeviceContext* deviceContext, const RenderSettings& settings)
    : CD2DRendererXPS(Required(deviceContext), nullptr, nullptr, settings, "", nullptr, false) {
  deviceContext->GetTransform(&m_initialTransform);
}

void CD2DXPSAnnotRenderer::Begin(const tq_matrix& matrix, const tq_rect* clip) {
  ID2D1DeviceContext* context = GetDeviceContext();
  D2D1_MATRIX_3X2_F device;
  context->GetTransform(&device);
  const tq_matrix combined = D2DMatrixToDoubles(D2D1::Multiply(MatrixToD2D(matrix), device));
  CD2DRendererXPS::Begin(0, &combined, clip, 0);
  // Puts back the transform found on entry, whatever the base call set.
  context->SetTransform(device);
}

void CD2DXPSAnnotRenderer::DrawAnnotation(IRefObject* annotation) {
  CD2DRendererXPS::DrawAnnotation(annotation);
}

}  // namespace TQ::Graphics
