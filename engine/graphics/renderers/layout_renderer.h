#pragma once
// The renderer of one layout page: the page's back decoration, then each placeholder (its back
// decoration, the page it shows clipped to its rectangle, its over decoration), then the page's
// over decoration. Shown pages are drawn by their own documents' viewables, decorations by the
// rich-content renderer. With a progressive limit, each step draws one placeholder.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/drawing_context.h"

namespace TQ {
namespace Layout {
class CLayoutDocument;
class CPage;
class IDecoElement;
}  // namespace Layout
namespace Viewer {
class IViewableDocument;
}
namespace Graphics {

class CLayoutRenderer final : public IRenderer {
 public:
  // `skip`, when given, is a decoration that is not drawn wherever it is used.
  CLayoutRenderer(Layout::CPage* page, IDrawingContext* context, uint32_t extra, Layout::IDecoElement* skip);
  ~CLayoutRenderer() override;

  void Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) override;
  bool Next() override;
  void SetActive(bool active) override;
  uint32_t GetStatus() override { return 0; }

 private:
  void DrawPlaceholder(uint32_t index);
  // Clips to a placeholder's rectangle (page points under the current transform).
  void PushSnappedClip(const tq_rect& rect);
  void DrawDecoration(Layout::IDecoElement* element, double x, double y, int32_t placeholderIndex);
  // Runs `renderer` to its end on the context under `matrix`, this renderer set aside meanwhile.
  void RunNested(IRenderer* renderer, const tq_matrix& matrix, const tq_rect* clip, uint32_t flags);
  void DrawNestedPage(Viewer::IViewableDocument* viewable, uint32_t index, const tq_matrix& matrix);
  // What a nested drawing changes on the context: this renderer is set aside, the base transform
  // and the lowest quality put in place; leaving gives back all three and the page transform.
  struct NestedState {
    IRenderer* own = nullptr;
    bool stepPass = false;
    int32_t quality = 0;
  };
  NestedState EnterNested();
  void LeaveNested(const NestedState& saved);

  Layout::CLayoutDocument* m_document;
  Layout::CPage* m_page;
  Layout::IDecoElement* m_skip;
  int32_t m_pageIndex;
  uint32_t m_nextPlaceholder = 0;
  IDrawingContext* m_context;
  IDrawingContextEx* m_contextEx;
  bool m_oneGo = true;
  bool m_active = false;
  uint32_t m_flags = 0;
  uint32_t m_extra;
  // The context's caller value when this renderer was made, given back when it goes inactive.
  uint64_t m_savedCallerValue = 0;
  tq_matrix m_pageMatrix;
  tq_matrix m_baseTransform;
  tq_rect m_clip{0, 0, 0, 0};
  bool m_hasClip = false;
};

}  // namespace Graphics
}  // namespace TQ
