#pragma once
// The document controller of every kind other than PDF and XPS: it draws, reads text and content
// and finds links through the document's viewable form, and reports links to the app as link
// items. Declared here for the viewer and its tools; until it is built such documents attach with
// no controller.

#include <cstdint>
#include <string>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/doc_controller.h"

namespace TQ {
class IBaseDocument;
namespace Viewer {

class IViewableDocument;
class IViewerCanvasEx;
class IViewerConfig;

// A link of a page as the app sees it in a link event: a local link gives its page and position,
// an external one its address; asking the other kind's question raises ErrorInvalidUse.
class ILinkItem : public IRefObject {
 public:
  virtual bool IsLocal() = 0;
  virtual int32_t GetPage() = 0;
  virtual double GetX() = 0;
  virtual double GetY() = 0;
  // Valid while the item lives.
  virtual const wchar_t* GetURI() = 0;

 protected:
  ~ILinkItem() = default;
};

class CLinkItem;
class CViewerCustomDocController;

}  // namespace Viewer
}  // namespace TQ
