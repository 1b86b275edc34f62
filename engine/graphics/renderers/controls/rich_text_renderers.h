#pragma once
// Draw the two rich-text controls: the rich-text box (its fill, the laid-out rich text with the
// selection and its border sides) and the rich-content text edited in place (the frame around the
// text object, the selection, the object itself through the rich-content text drawer and the
// tracker's grip).

#include <cstdint>

#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/viewer/controls/control_kinds.h"

namespace TQ::Graphics {

class CD2DRichTextBoxRenderer final : public CD2DControlRenderer {
 public:
  CD2DRichTextBoxRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlRichTextBox* control,
                          Viewer::IViewerConfig* config, IDrawingContextEx* context);
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DRichTextBoxRenderer() override = default;
  Controls::IControlRichTextBox* m_box;
};

class CD2DRCTextRenderer final : public CD2DControlRenderer {
 public:
  // The settings are copied; the drawing context draws the frame, the selection and the grip.
  CD2DRCTextRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlRCText* control,
                     Viewer::IViewerConfig* config, const RenderSettings* settings,
                     IDrawingContextEx* context);
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DRCTextRenderer() override = default;
  void DrawFrame(const tq_rect& bounds, const tq_matrix& matrix, tq_point& corner);
  void DrawText(const tq_matrix& matrix);

  Controls::IControlRCText* m_text;
  RenderSettings m_settings;
  IDrawingContextEx* m_drawing;
};

}  // namespace TQ::Graphics
