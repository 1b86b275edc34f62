#pragma once
// The document controller of PDF documents: draws the pages progressively into the page cache
// and completely into single bitmaps, leaves the live annotation kinds to the live layer, which
// it draws over the cached pages, fires the page open and close triggers and the annotations'
// pointer and focus triggers, follows links, moves between form fields with Tab and passes the
// document's events to the host.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/viewer_event.h"

namespace TQ {
namespace Controls {
class IControl;
}
namespace PDF {
class IAnnot;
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
  bool DrawLiveLayer(Graphics::IDrawingContext* context) override;
  // A popup note shown over an active tool takes the input the tool would have had.
  bool IsEditing() override;
  // Presses, releases, holds and moves over the annotations of the interactive kinds: their
  // triggers, the current object, and links followed on release when the settings allow it.
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  // Tab and Shift+Tab move between the fillable widgets.
  bool OnKey(uint32_t key, uint32_t flags) override;
  void DrawPage(Graphics::IDrawingContext* context, uint32_t page, const tq_matrix& matrix,
                bool withControls) override;
  void Navigate(IRefObject* target) override;
  void SetViewFocus(bool focused) override;
  bool OpenPopup(uint32_t page, IRefObject* annotation, bool show) override;
  ISmartPtr<IRefObject> GetTextRegions(uint32_t page, tq_matrix& matrix, uint32_t options) override;
  void SetToolMode(bool toolActive, ITool* tool) override;
  void Refresh(bool toolActive, ITool* tool) override;
  uint32_t GetKind() override { return 0; }
  void OnFocusChange(IRefObject* object, int32_t page, bool before) override;
  void ActivateTarget(IRefObject* target, int32_t page) override;
  // The rectangle of a form field's or an annotation's dictionary on the page; null for others.
  ISmartPtr<IRefObject> GetTargetRegion(IRefObject* query, int32_t page) override;
  double GetResolution() override { return 72.0; }
  IDocumentProvider* GetDocumentProvider() override;
  ISmartPtr<Content::IRichContent> GetPageContent(uint32_t page, uint32_t flags, tq_matrix& matrix,
                                                  tq_rect& pageBox, tq_rect& contentBox) override;
  bool OnPageEvent(IViewerEvent* event) override;

  bool OnDocEvent(IDocEvent* event) override;

  // The annotation of the interactive kinds under a view point, Links first; null when none.
  ISmartPtr<PDF::IAnnot> HitTest(int32_t x, int32_t y, uint32_t kinds, int32_t& page);
  // Moves to the next (or previous) fillable widget in page order; false at either end.
  bool TabToWidget(bool backwards);
  // Makes the annotation (or its control) the current object, with blur and focus triggers.
  void SetCurrentObject(PDF::IAnnot* annotation, int32_t page);
  CPDFLiveLayer& GetLiveLayer() { return m_live; }

 private:
  uint32_t PageDrawFlags();
  ~CViewerPDFController() override;
  bool AnnotPointer(int32_t x, int32_t y, uint32_t action);
  // Input for the in-page controls of the live list; true when a control took it.
  bool ControlPointer(int32_t x, int32_t y, uint32_t flags);
  // Ends a control's editing: what it holds is written to the field as one undo step.
  void CommitControl(Controls::IControl* control);
  // Runs an input of a control inside a PDF transaction, so that what it writes is one step.
  template <class Input>
  int32_t ControlInput(Input input);
  void Redraw();
  // The annotation of the canvas's current object (itself, or a control's); null for others.
  PDF::IAnnot* CurrentAnnotation();
  void SetCurrentControl(IRefObject* control, int32_t page);
  // Shows the control, and with `focus` starts its editing; an active tool waits meanwhile.
  void ActivateControl(Controls::IControl* control, bool focus);
  // Ends the control's editing (written in edit mode 3, and always with `endEdit`) and hides
  // it; an active tool takes the input again.
  void DeactivateControl(Controls::IControl* control, bool endEdit);
  // Starts or stops the control's editing, written in edit mode 3 when it stops; it stays shown.
  void SetControlActive(Controls::IControl* control, bool active);
  // With a tool active only an open, edited popup note takes the input.
  bool ToolPointer(int32_t x, int32_t y, uint32_t flags);
  int32_t EditMode();
  // Raises ErrorInvalidFormat for a destination without a page of this document.
  void GoToDest(PDF::IDest* dest);

  IViewerCanvasEx* m_canvas;
  IViewerConfig* m_settings;
  PDF::IDocumentEx* m_document;
  IViewableDocument* m_viewable;
  CPDFEventTranslator m_translator;
  bool m_toolActive = false;
  // Counted: a tool switch ignored during a press leaves the previous tool here after the viewer
  // has let it go.
  ISmartPtr<ITool> m_tool;
  bool m_observing = false;
  CPDFLiveLayer m_live;
  ISmartPtr<PDF::IAnnot> m_hover;
  int32_t m_hoverPage = -1;
  // The annotation a press landed on, until the release.
  ISmartPtr<PDF::IAnnot> m_pressedAnnot;
  bool m_pressed = false;
  // A popup note became current with this press: its release leaves it open.
  bool m_focusPending = false;
  // Pointer handling is running: tool-mode changes that reach the controller meanwhile wait.
  uint32_t m_busy = 0;
};

}  // namespace Viewer
}  // namespace TQ
