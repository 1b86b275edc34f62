#pragma once
// The document controllers of XPS content: a whole package (its fixed documents' pages in
// sequence) or one fixed document. They share page drawing, XPS annotations in the live layer and
// link hover and activation; the derived classes only map viewer page indices to XPS pages.
// Declared here for the viewer and its tools; until they are built an XPS document attaches with
// no controller.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/doc_controller.h"

namespace TQ {
class IBaseDocument;
namespace Viewer {

class IViewableDocument;
class IViewerCanvasEx;
class IViewerConfig;

class CViewerXPSController : public CRefCounter<IViewerDocController> {
 protected:
  // The XPS page of a viewer page index (counted).
  virtual ISmartPtr<IRefObject> GetXpsPage(uint32_t page) = 0;
  // Turns a page index of one fixed document into the viewer's; false when the document is not
  // shown here.
  virtual bool ToViewerPage(IRefObject* fixedDocument, uint32_t& page) = 0;
  // Not counted.
  virtual IRefObject* GetPackage() = 0;

  IViewerConfig* m_settings = nullptr;
  IViewerCanvasEx* m_canvas = nullptr;
  ISmartPtr<IRefObject> m_hoverLink;
  ISmartPtr<IRefObject> m_pressedLink;
  uint8_t m_toolActive = 0;
  // Neither is counted.
  IViewableDocument* m_viewable = nullptr;
  IBaseDocument* m_document = nullptr;
};

class CXPSPackageController;
class CXPSDocumentController;

}  // namespace Viewer
}  // namespace TQ
