#include "engine/graphics/renderers/pdf/annot_renderer.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

using D2D1::Multiply;

namespace {

bool IsNearlyEmpty(const tq_rect& r) {
  return !(std::fabs(r.width) > 0.001) || !(std::fabs(r.height) > 0.001) || !std::isfinite(r.width) ||
         !std::isfinite(r.height) || !std::isfinite(r.x) || !std::isfinite(r.y);
}

}  // namespace

CD2DAnnotRenderer::CD2DAnnotRenderer(ID2D1DeviceContext* deviceContext, const RenderSettings& settings)
    : CD2DRendererPDF(deviceContext, nullptr, nullptr, settings, nullptr, nullptr, 0, nullptr) {
  deviceContext->GetTransform(&m_initialTransform);
}

void CD2DAnnotRenderer::Begin(const tq_matrix& matrix, const tq_rect* clip, uint32_t flags) {
  const D2D1_MATRIX_3X2_F device = Multiply(MatrixToD2D(matrix), m_initialTransform);
  const tq_matrix doubles = D2DMatrixToDoubles(device);
  CD2DRendererPDF::Begin(0, &doubles, clip, flags);
  m_baseMatrix = device;
  ApplyPageClip(m_pageClip, m_deviceContext.Get(), *m_states.current, true);
  SetActive(false);
  m_deviceContext->SetTransform(m_initialTransform);
}

void CD2DAnnotRenderer::Prepare() {
  m_deviceContext->SetTransform(m_baseMatrix);
  m_deviceContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  m_states.current->ctm = m_baseMatrix;
  m_patternBase = m_baseMatrix;
  SetActive(true);
}

void CD2DAnnotRenderer::Finish() {
  // Level 0 has no block limit: one Next runs everything that was pushed.
  while (!m_contexts.empty() && Next()) {
  }
  SetActive(false);
  m_deviceContext->SetTransform(m_initialTransform);
}

void CD2DAnnotRenderer::DrawAnnotation(PDF::IDictionary* annotation, bool suppressBackground) {
  if (!annotation || !m_states.current) return;
  m_suppressBackground = suppressBackground;
  if (!m_document) {
    m_document = annotation->GetDOM();
    SetDocument(m_document);
  }
  Prepare();
  StartAnnotation(annotation);
  Finish();
}

void CD2DAnnotRenderer::DrawAppearance(PDF::IXOForm* form, const tq_rect& target, bool suppressBackground,
                                       double angle) {
  if (!form || !m_states.current) return;
  m_suppressBackground = suppressBackground;
  tq_rect box;
  if (!form->GetBBox(box) || IsNearlyEmpty(box) || IsNearlyEmpty(target)) return;
  tq_matrix formMatrix;
  form->GetMatrix(formMatrix);
  const tq_rect mapped = TransformRectToBounds(box, MatrixToD2D(formMatrix), false);
  if (IsNearlyEmpty(mapped)) return;
  // Moved by the box's origin, turned, scaled onto the target and moved to its origin.
  tq_matrix placement;
  placement.Translate(target.x, target.y, false);
  placement.Scale(target.width / mapped.width, target.height / mapped.height, false);
  placement.Rotate(angle, false);
  placement.Translate(-mapped.x, -mapped.y, false);
  const D2D1_MATRIX_3X2_F c = MatrixToD2D(placement);
  if (!D2D1::IsFinite(c)) return;

  // A form without resources of its own has an empty set: there are no page resources here.
  form->GetResources(true);
  Prepare();
  if (GetRenderFlags() & (RenderFlagHideTextBackground | RenderFlagOutlineTextBackground)) {
    m_textRects.assign(1, target);
  }
  m_annotBox = box;
  m_states.current->Concat(m_deviceContext.Get(), c);
  m_annotCtm = Multiply(MatrixToD2D(formMatrix), m_states.current->ctm);
  try {
    PushForm(m_deviceContext.Get(), form);
    Finish();
  } catch (...) {
    SetActive(false);
    m_deviceContext->SetTransform(m_initialTransform);
    throw;
  }
}

}  // namespace TQ::Graphics
