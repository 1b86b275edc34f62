#pragma once
// The document controllers of XPS content: a whole package (its fixed documents' pages in
// sequence) or one fixed document. They share page drawing, the live-note layer, link hover and
// activation with XPS link events and navigation to link targets; the derived classes only map
// viewer page indices to XPS pages.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/doc_controller.h"

namespace TQ {
class IBaseDocument;
namespace XPS {
class CDocument;
class CLink;
class CPackage;
class CPage;
}  // namespace XPS
namespace Viewer {

class IViewableDocument;
class IViewerCanvasEx;
class IViewerConfig;

class CViewerXPSController : public CRefCounter<IViewerDocController> {
 public:
  bool BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x, double y) override;
  bool DrawLiveLayer(Graphics::IDrawingContext* context) override;
  bool IsEditing() override { return false; }
  // Presses, releases and moves over the page's hyperlinks: XPS link events, and links inside the
  // package followed on release when the settings allow it.
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool OnKey(uint32_t key, uint32_t flags) override;
  void DrawPage(Graphics::IDrawingContext* context, uint32_t page, const tq_matrix& matrix,
                bool withControls) override;
  // Only XPS links lead anywhere: a target inside the package is shown, any other one is handed
  // to the app as a released link.
  void Navigate(IRefObject* target) override;
  void SetViewFocus(bool focused) override;
  bool OpenPopup(uint32_t page, IRefObject* annotation, bool show) override;
  ISmartPtr<IRefObject> GetTextRegions(uint32_t page, tq_matrix& matrix, uint32_t options) override;
  void SetToolMode(bool toolActive, ITool* tool) override;
  void Refresh(bool toolActive, ITool* tool) override { SetToolMode(toolActive, tool); }
  uint32_t GetKind() override { return 1; }
  void OnFocusChange(IRefObject*, int32_t, bool) override {}
  void ActivateTarget(IRefObject*, int32_t) override {}
  ISmartPtr<IRefObject> GetTargetRegion(IRefObject*, int32_t) override { return nullptr; }
  double GetResolution() override { return 96.0; }
  IDocumentProvider* GetDocumentProvider() override;
  ISmartPtr<Content::IRichContent> GetPageContent(uint32_t page, uint32_t flags, tq_matrix& matrix,
                                                  tq_rect& pageBox, tq_rect& contentBox) override;
  bool OnPageEvent(IViewerEvent*) override { return false; }

  // The link under the pointer; null when none.
  XPS::CLink* GetHoverLink() const { return m_hoverLink.Get(); }

 protected:
  // Neither the document nor the viewable is counted: the viewer keeps them.
  CViewerXPSController(IViewerCanvasEx* canvas, IViewerConfig* settings, IBaseDocument* document,
                       IViewableDocument* viewable);
  ~CViewerXPSController() override;

  // The XPS page of a viewer page index; ErrorOutOfRange past the last.
  virtual ISmartPtr<XPS::CPage> GetXpsPage(uint32_t page) = 0;
  // Turns a page index of one fixed document into the viewer's; false when the document is not
  // shown here or has no such page.
  virtual bool ToViewerPage(XPS::CDocument* fixedDocument, uint32_t& page) = 0;
  // Not counted.
  virtual XPS::CPackage* GetPackage() = 0;

 private:
  void HoverAt(int32_t x, int32_t y);
  void RaiseLinkEvent(XPS::CLink* link, uint32_t activity);
  // Shows the link's target: the named element's page and place, or the page it names.
  void GoToLinkTarget(XPS::CLink* link);

  IViewerConfig* m_settings;
  IViewerCanvasEx* m_canvas;
  ISmartPtr<XPS::CLink> m_hoverLink;
  ISmartPtr<XPS::CLink> m_pressedLink;
  bool m_toolActive = false;
  IViewableDocument* m_viewable;
  IBaseDocument* m_document;
};

// The pages of all the package's fixed documents, one after the other.
class CXPSPackageController final : public CViewerXPSController {
 public:
  CXPSPackageController(IViewerCanvasEx* canvas, IViewerConfig* settings, XPS::CPackage* package,
                        IViewableDocument* viewable);

 protected:
  ISmartPtr<XPS::CPage> GetXpsPage(uint32_t page) override;
  bool ToViewerPage(XPS::CDocument* fixedDocument, uint32_t& page) override;
  XPS::CPackage* GetPackage() override { return m_package; }

 private:
  ~CXPSPackageController() override = default;

  XPS::CPackage* m_package;
};

// The pages of one fixed document.
class CXPSDocumentController final : public CViewerXPSController {
 public:
  CXPSDocumentController(IViewerCanvasEx* canvas, IViewerConfig* settings, XPS::CDocument* document,
                         IViewableDocument* viewable);

 protected:
  ISmartPtr<XPS::CPage> GetXpsPage(uint32_t page) override;
  bool ToViewerPage(XPS::CDocument* fixedDocument, uint32_t& page) override;
  XPS::CPackage* GetPackage() override;

 private:
  ~CXPSDocumentController() override = default;

  XPS::CDocument* m_fixedDocument;
};

}  // namespace Viewer
}  // namespace TQ
