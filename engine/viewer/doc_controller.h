#pragma once
// What the viewer delegates to the controller of the attached document's kind: drawing a page
// into the cache or a bitmap, the live layer over the pages, input on links, annotations and
// widgets, navigation to targets, and the text and content of pages for the tools.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct tq_matrix;
struct tq_rect;
namespace Graphics {
class IDrawingContext;
}
namespace Content {
class IRichContent;
}
namespace Viewer {

class IDocumentProvider;
class ITool;
class IViewerEvent;

class IViewerDocController : public IRefObject {
 public:
  // Starts the progressive drawing of a page whose origin lies at (x, y) in the context; true
  // while blocks remain.
  virtual bool BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x, double y) = 0;
  virtual bool DrawLiveLayer(Graphics::IDrawingContext* target) = 0;
  virtual bool IsEditing() = 0;
  virtual bool OnPointer(int32_t x, int32_t y, uint32_t flags) = 0;
  virtual bool OnKey(uint32_t key, uint32_t flags) = 0;
  // Draws the page whole, in one call.
  virtual void DrawPage(Graphics::IDrawingContext* context, uint32_t page, const tq_matrix& matrix,
                        bool withControls) = 0;
  virtual void Navigate(IRefObject* target) = 0;
  virtual void SetViewFocus(bool active) = 0;
  virtual bool OpenPopup(uint32_t page, IRefObject* annotation, bool show) = 0;
  // New objects with a reference; the matrix becomes the page's matrix at the text's scale.
  virtual ISmartPtr<IRefObject> GetTextRegions(uint32_t page, tq_matrix& matrix, uint32_t options) = 0;
  virtual void SetToolMode(bool toolActive, ITool* tool) = 0;
  virtual void Refresh(bool toolActive, ITool* tool) = 0;
  // 0 PDF, 1 XPS, 2 any other kind.
  virtual uint32_t GetKind() = 0;
  virtual void OnFocusChange(IRefObject* object, int32_t page, bool before) = 0;
  virtual void ActivateTarget(IRefObject* target, int32_t page) = 0;
  virtual ISmartPtr<IRefObject> GetTargetRegion(IRefObject* query, int32_t page) = 0;
  virtual double GetResolution() = 0;
  // Not counted.
  virtual IDocumentProvider* GetDocumentProvider() = 0;
  virtual ISmartPtr<Content::IRichContent> GetPageContent(uint32_t page, uint32_t flags, tq_matrix& matrix,
                                                          tq_rect& pageBox, tq_rect& contentBox) = 0;
  virtual bool OnPageEvent(IViewerEvent* event) = 0;

 protected:
  ~IViewerDocController() = default;
};

}  // namespace Viewer
}  // namespace TQ
