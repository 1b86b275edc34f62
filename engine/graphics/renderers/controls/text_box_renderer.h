#pragma once
// Draws an active text-field control: its background, the edited text with its selection, and the
// scroll indicator, in the control's unrotated layout space.

#include <cstdint>

#include "engine/graphics/renderers/controls/control_renderer.h"

namespace TQ {
namespace Graphics {

class CD2DTextBoxRenderer final : public CD2DControlRenderer {
 public:
  using CD2DControlRenderer::CD2DControlRenderer;

  // `flag` is the control's active state: an inactive text box draws nothing, the widget's own
  // appearance stands for it.
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DTextBoxRenderer() override = default;
};

}  // namespace Graphics
}  // namespace TQ
