/*
 * Draws a free-text control in one of two exclusive ways, chosen by the flag: the text layout
 * under the control's matrix, or the plain box without it. Both take their colours from the same
 * two brushes, which the viewer's override settings can replace.
 */
#include "engine/graphics/renderers/controls/free_text_renderer.h"

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Graphics {

CD2DFreeTextRenderer::CD2DFreeTextRenderer(ID2D1RenderTarget* deviceContext,
                                           Controls::IControlFreeText* control, Viewer::IViewerConfig* config,
                                           IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context), m_freeText(control) {}

void CD2DFreeTextRenderer::DrawControl(uint8_t flag, const tq_rect&) {
  if (!m_freeText) return;
  ID2D1RenderTarget* target = Target();
  const uint32_t flags = m_config ? m_config->GetFlags() : 0;
  // The two overrides are independent of each other. Without a config the flags are 0 and the
  // control's own colours are used.
  const ColorRecord fill = (flags & Viewer::ViewerBackgroundOverride) && m_config
                               ? m_config->GetBackgroundOverrideColor()
                               : m_freeText->GetFillColor();
  // This colour serves the text and also the box's outline, so a text override recolours the
  // border too.
  const ColorRecord line = (flags & Viewer::ViewerTextColorOverride) && m_config
                               ? m_config->GetTextOverrideColor()
                               : m_freeText->GetTextColor();
  TComPtr<ID2D1Brush> fillBrush = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(fill));
  TComPtr<ID2D1Brush> lineBrush = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(line));
  if (flag) {
    tq_matrix matrix;
    m_freeText->GetMatrix(matrix);
    tq_rect text{0, 0, 0, 0};
    m_freeText->GetPartRect(4, text);
    // The clip is the turned text area as the device sees it; the layout draws under the turn.
    tq_rect clip = text;
    matrix.TransformRect(clip);
    tq_matrix back;
    // A matrix that cannot be inverted is replaced by the identity, which leaves the clip as the
    // first transform made it.
    if (!matrix.GetInverse(back)) back = tq_matrix();
    back.TransformRect(clip);
    D2D1_MATRIX_3X2_F transform{};
    // Built on the saved transform, not on whatever is in force, and reset to it after the layout
    // is drawn.
    D2DMatrixMultiply(transform, ToD2DMatrix(matrix), m_savedTransform);
    target->SetTransform(transform);
    DrawLayout(clip, m_freeText->GetTextLayout(), lineBrush.Get(), 0, 0, m_freeText->GetEditor());
    target->SetTransform(m_savedTransform);
    return;
  }
  tq_rect border{0, 0, 0, 0};
  m_freeText->GetPartRect(5, border);
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  DrawRect(border, fillBrush.Get(), false, 0, 1);
  const double width = m_freeText->GetBorderWidth();
  // The outline goes over the fill; a width of 0 or less draws none.
  if (width > 0) DrawRect(border, lineBrush.Get(), true, width, 1);
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
}

}  // namespace TQ::Graphics
