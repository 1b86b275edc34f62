#pragma once
// The renderers of the viewer's live notes: each draws one note kind with the page matrix.

#include "engine/graphics/renderers/controls/control_renderer.h"

namespace TQ::Graphics {

class CD2DDynStickyNoteRenderer final : public CD2DControlRenderer {
 public:
  using CD2DControlRenderer::CD2DControlRenderer;
  void DrawNote(const tq_matrix& matrix, uint8_t flag) override;
};

class CD2DNoteTextMurkupRenderer final : public CD2DControlRenderer {
 public:
  using CD2DControlRenderer::CD2DControlRenderer;
  void DrawNote(const tq_matrix& matrix, uint8_t flag) override;
};

// Lines, rectangles, ellipses and polylines.
class CD2DNoteGeometryRenderer final : public CD2DControlRenderer {
 public:
  using CD2DControlRenderer::CD2DControlRenderer;
  void DrawNote(const tq_matrix& matrix, uint8_t flag) override;
};

class CD2DNoteInkRenderer final : public CD2DControlRenderer {
 public:
  using CD2DControlRenderer::CD2DControlRenderer;
  void DrawNote(const tq_matrix& matrix, uint8_t flag) override;
};

class CD2DDynStampNoteRenderer final : public CD2DControlRenderer {
 public:
  using CD2DControlRenderer::CD2DControlRenderer;
  void DrawNote(const tq_matrix& matrix, uint8_t flag) override;
};

// The control renderer's line style for a geometry note's dash code: codes 2 to 4 are dot,
// dash-dot and dash-dot-dot; every other code is solid.
int32_t NoteDashLineStyle(int32_t dashCode);

}  // namespace TQ::Graphics
