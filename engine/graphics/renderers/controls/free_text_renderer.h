#pragma once
// Draws a free-text control: while it is edited the text with its selection, turned by the
// control's matrix; otherwise the filled and outlined box the text sits in.

#include <cstdint>

#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/viewer/controls/control_kinds.h"

namespace TQ::Graphics {

class CD2DFreeTextRenderer final : public CD2DControlRenderer {
 public:
  CD2DFreeTextRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlFreeText* control,
                       Viewer::IViewerConfig* config, IDrawingContextEx* context);
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DFreeTextRenderer() override = default;
  Controls::IControlFreeText* m_freeText;
};

}  // namespace TQ::Graphics
