/*
 * Paints an active text box from back to front: background, optional border, text with its editor
 * state, then the scroll track and thumb. The box's matrix is combined with the saved transform
 * for the drawing, and the saved one is put back at the end.
 */
#include "engine/graphics/renderers/controls/text_box_renderer.h"

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Graphics {
namespace {

ColorRecord Grey() {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = c.data[1] = c.data[2] = 128;
  return c;
}

}  // namespace

// A control of another type, or a zero flag, leaves the target untouched.
void CD2DTextBoxRenderer::DrawControl(uint8_t flag, const tq_rect&) {
  auto* box = dynamic_cast<Controls::IControlTextBox*>(m_control.Get());
  if (!box || !flag) return;
  ID2D1RenderTarget* target = Target();
  const uint32_t flags = m_config ? m_config->GetFlags() : 0;

  tq_matrix matrix;
  box->GetMatrix(matrix);
  D2D1_MATRIX_3X2_F transform{};
  // The box's matrix applies first and the saved transform after it, so part rectangles can be
  // used in the box's own coordinates.
  D2DMatrixMultiply(transform, ToD2DMatrix(matrix), m_savedTransform);
  target->SetTransform(transform);

  ColorRecord background{};
  if ((flags & Viewer::ViewerBackgroundOverride) && m_config)
    background = m_config->GetBackgroundOverrideColor();
  else
    box->GetBackgroundColor(background);
  const ColorRecord text = (flags & Viewer::ViewerTextColorOverride) && m_config
                               ? m_config->GetTextOverrideColor()
                               : box->GetTextColor();
  TComPtr<ID2D1Brush> backgroundBrush = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(background));
  TComPtr<ID2D1Brush> textBrush = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(text));
  TComPtr<ID2D1Brush> greyBrush = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(Grey()));

  tq_rect inner{0, 0, 0, 0}, editor{0, 0, 0, 0}, thumb{0, 0, 0, 0}, track{0, 0, 0, 0};
  box->GetPartRect(3, inner);
  box->GetPartRect(0, editor);
  box->GetPartRect(6, thumb);
  box->GetPartRect(7, track);
  DrawRect(inner, backgroundBrush.Get(), false, 0, 1);
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  if (flags & Viewer::ViewerTextFieldBorder) DrawRect(inner, textBrush.Get(), true, 1, 1);
  DrawLayout(editor, box->GetTextLayout(), textBrush.Get(), 0, 0, box->GetEditor());
  // Set again because the text drawing between may have changed the mode, and the scroll lines
  // should stay crisp.
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  // An empty track means nothing to scroll, and the thumb is then left out as well.
  if (!track.IsEmpty()) {
    DrawRect(track, greyBrush.Get(), true, 1, 1);
    DrawRect(thumb, greyBrush.Get(), false, 0, 1);
  }
  target->SetTransform(m_savedTransform);
}

}  // namespace TQ::Graphics
