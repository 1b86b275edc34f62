#pragma once
// The renderer of the popup-note control: the note window with its title lines, close button,
// contents, scroll bar and grips, and the tail that joins an active or hovered popup to the
// rectangle it belongs to.

#include <cstdint>

#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/viewer/controls/control_kinds.h"

namespace TQ::Graphics {

class CD2DPopupRenderer final : public CD2DControlRenderer {
 public:
  CD2DPopupRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlPopup* control,
                    Viewer::IViewerConfig* config, IDrawingContextEx* context);
  // `flag` tells that the popup is being edited: it is then drawn opaque, with its caret and
  // selection.
  void DrawControl(uint8_t flag, const tq_rect& area) override;
  // Nothing without the rectangle the popup belongs to, or when the popup's centre lies in it.
  void DrawConnector();

 private:
  ~CD2DPopupRenderer() override = default;
  Controls::IControlPopup* m_popup;
};

// Where the segment from `from` to `to` leaves the rectangle that holds `from`, as a parameter
// of the segment in (0, 1]; false when it does not leave it.
bool SegmentExit(const tq_rect& rect, const tq_point& from, const tq_point& to, double& t);

}  // namespace TQ::Graphics
