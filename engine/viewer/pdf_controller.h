#pragma once
// The document controller of PDF documents: draws the pages progressively into the page cache
// and completely into single bitmaps, leaves the live annotation kinds to the live layer, fires
// the page open and close triggers and passes the document's events to the host. Its live layer
// and its own input handling come later: it draws no live kinds and leaves input unhandled.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/viewer_event.h"

namespace TQ {
namespace PDF {
class IDest;
class IDocumentEx;
}  // namespace PDF
namespace Viewer {

class IViewerCanvasEx;
class IViewerConfig;

// The kinds the live layer draws over the cached pages: Text, FreeText, Line, Square, Circle,
// Polygon, PolyLine, Ink, Widget and Redact never go into the page cache.
constexpr uint32_t kCachedAnnotKinds = 0xFDEFBF02;
// Passed to the page drawing with the settings' drawing flags.
constexpr uint32_t kViewerDrawFlag = 0x2000000;

// Raises the PDF events of the controller through the canvas, each with the document.
class CPDFEventTranslator final : public IViewerEventsEx {
 public:
  CPDFEventTranslator(IViewerCanvasEx* canvas, IBaseDocument* document)
      : m_canvas(canvas), m_document(document) {}
  bool OnEvent(IViewerEvent* event) override;
  bool FirePageEvent(int32_t trigger, int32_t page);
  // A null annotation counts as handled and sends nothing.
  bool FireAnnotEvent(int32_t trigger, IRefObject* annotation);

 private:
  IViewerCanvasEx* m_canvas;
  IBaseDocument* m_document;
};

class CViewerPDFController final : public CRefCounter<IViewerDocController>, public IDocEvents {
 public:
  // The document is kept alive by the viewer.
  CViewerPDFController(IViewerCanvasEx* canvas, IViewerConfig* settings, PDF::IDocumentEx* document,
                       IViewableDocument* viewable);

  bool BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x, double y) override;
  bool DrawLiveLayer(Graphics::IDrawingContext*) override { return false; }
  bool IsEditing() override { return false; }
  // Links only, until the live layer takes the rest of the input: a press on a link raises its
  // mouse-down event, a release on the same link its mouse-up event, and an unhandled release
  // follows a link into the document when the settings allow it.
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool OnKey(uint32_t, uint32_t) override { return false; }
  void DrawPage(Graphics::IDrawingContext* context, uint32_t page, const tq_matrix& matrix,
                bool withControls) override;
  void Navigate(IRefObject* target) override;
  void SetViewFocus(bool) override {}
  bool OpenPopup(uint32_t, IRefObject*, bool) override { ThrowEngineError(ErrorNotImplemented); }
  ISmartPtr<IRefObject> GetTextRegions(uint32_t page, tq_matrix& matrix, uint32_t options) override;
  void SetToolMode(bool toolActive, ITool* tool) override;
  void Refresh(bool toolActive, ITool* tool) override { SetToolMode(toolActive, tool); }
  uint32_t GetKind() override { return 0; }
  void OnFocusChange(IRefObject*, int32_t, bool) override {}
  void ActivateTarget(IRefObject*, int32_t) override {}
  // The rectangle of a form field's or an annotation's dictionary on the page; null for others.
  ISmartPtr<IRefObject> GetTargetRegion(IRefObject* query, int32_t page) override;
  double GetResolution() override { return 72.0; }
  IDocumentProvider* GetDocumentProvider() override;
  ISmartPtr<Content::IRichContent> GetPageContent(uint32_t page, uint32_t flags, tq_matrix& matrix,
                                                  tq_rect& pageBox, tq_rect& contentBox) override;
  bool OnPageEvent(IViewerEvent* event) override;

  bool OnDocEvent(IDocEvent* event) override;

 private:
  uint32_t PageDrawFlags();
  ~CViewerPDFController() override;
  // Raises ErrorInvalidFormat for a destination without a page of this document.
  void GoToDest(PDF::IDest* dest);

  IViewerCanvasEx* m_canvas;
  IViewerConfig* m_settings;
  PDF::IDocumentEx* m_document;
  IViewableDocument* m_viewable;
  CPDFEventTranslator m_translator;
  bool m_toolActive = false;
  ITool* m_tool = nullptr;
  bool m_observing = false;
  // The link annotation a press landed on.
  ISmartPtr<IRefObject> m_pressedLink;
};

}  // namespace Viewer
}  // namespace TQ
