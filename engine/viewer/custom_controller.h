#pragma once
// The document controller of every kind other than PDF and XPS: it draws, reads text and content
// and finds links through the document's viewable form alone, reports links to the app as link
// items in link events and follows local links itself.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/doc_controller.h"

namespace TQ {
class IBaseDocument;
namespace Graphics {
class IDrawingContext;
}
namespace Viewer {

class IHotSpot;
class IViewableDocument;
class IViewerCanvasEx;
class IViewerConfig;

// Link activity of the link events.
enum LinkActivity : uint32_t {
  LinkReleased = 1,
  LinkPressed = 2,
  LinkEntered = 4,
  LinkLeft = 8,
};

// A link of a page as the app sees it in a link event: a local link gives its page and position,
// an external one its address; asking the other kind's question raises ErrorInvalidUse.
class ILinkItem : public IRefObject {
 public:
  virtual bool IsLocal() = 0;
  virtual int32_t GetPage() = 0;
  virtual double GetX() = 0;
  virtual double GetY() = 0;
  // Valid while the item lives.
  virtual const char16_t* GetURI() = 0;

 protected:
  ~ILinkItem() = default;
};

class CLinkItem final : public CRefCounter<ILinkItem> {
 public:
  // Takes the destination of a local hot spot, the address of any other.
  explicit CLinkItem(IHotSpot* hotSpot);

  bool IsLocal() override { return m_local != 0; }
  int32_t GetPage() override;
  double GetX() override;
  double GetY() override;
  const char16_t* GetURI() override;

  IHotSpot* GetHotSpot() const { return m_hotSpot.Get(); }

 private:
  ~CLinkItem() override;

  ISmartPtr<IHotSpot> m_hotSpot;
  WString m_address;
  int32_t m_page = -1;
  double m_x = 0, m_y = 0;
  uint8_t m_local = 0;
};

// Whether two hot spots stand for the same link. Documents make a new hot spot for every query,
// so the same link under the pointer comes back as another object: it is the same link when it
// has the same area object or, without one, the same kind and destination or address.
bool IsSameHotSpot(IHotSpot* a, IHotSpot* b);

// The live-note overlay's drawing over the pages, for the controllers whose pages have no live
// layer of their own; false when there is nothing to draw.
bool DrawLiveNoteLayer(IViewerCanvasEx* canvas, Graphics::IDrawingContext* context);

class CViewerCustomDocController final : public CRefCounter<IViewerDocController> {
 public:
  // Keeps a reference on the document (which may be null) and on the viewable document.
  CViewerCustomDocController(IViewerCanvasEx* canvas, IViewerConfig* settings, IBaseDocument* document,
                             IViewableDocument* viewable);

  bool BeginPageDrawing(Graphics::IDrawingContext* context, uint32_t page, double x, double y) override;
  bool DrawLiveLayer(Graphics::IDrawingContext* context) override;
  bool IsEditing() override { return false; }
  // Presses, releases and moves over the page's hot spots: link events, and local links followed
  // on release when the app leaves the event unhandled and the settings allow it.
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool OnKey(uint32_t key, uint32_t flags) override;
  void DrawPage(Graphics::IDrawingContext* context, uint32_t page, const tq_matrix& matrix,
                bool withControls) override;
  // A null target raises ErrorInvalidParam; every other one is accepted and leads nowhere.
  void Navigate(IRefObject* target) override;
  void SetViewFocus(bool focused) override;
  bool OpenPopup(uint32_t page, IRefObject* annotation, bool show) override;
  ISmartPtr<IRefObject> GetTextRegions(uint32_t page, tq_matrix& matrix, uint32_t options) override;
  void SetToolMode(bool toolActive, ITool* tool) override;
  void Refresh(bool toolActive, ITool* tool) override { SetToolMode(toolActive, tool); }
  uint32_t GetKind() override { return 2; }
  void OnFocusChange(IRefObject*, int32_t, bool) override {}
  void ActivateTarget(IRefObject*, int32_t) override {}
  ISmartPtr<IRefObject> GetTargetRegion(IRefObject*, int32_t) override { return nullptr; }
  double GetResolution() override;
  IDocumentProvider* GetDocumentProvider() override;
  // The page's editable content, fitted to the page box where the document's content box lies
  // elsewhere; the content box output becomes the page box.
  ISmartPtr<Content::IRichContent> GetPageContent(uint32_t page, uint32_t flags, tq_matrix& matrix,
                                                  tq_rect& pageBox, tq_rect& contentBox) override;
  bool OnPageEvent(IViewerEvent*) override { return false; }

  // The link under the pointer; null when none.
  CLinkItem* GetHoverLink() const { return m_hoverLink.Get(); }

 private:
  ~CViewerCustomDocController() override;
  uint32_t PageDrawFlags();
  void HoverAt(int32_t x, int32_t y);
  // True when the app handled the event.
  bool RaiseLinkEvent(CLinkItem* link, uint32_t activity);
  void FollowLocalLink(CLinkItem* link);

  IViewerCanvasEx* m_canvas;
  IViewerConfig* m_settings;
  ISmartPtr<IBaseDocument> m_document;
  ISmartPtr<IViewableDocument> m_viewable;
  ISmartPtr<CLinkItem> m_hoverLink;
  ISmartPtr<CLinkItem> m_pressedLink;
  bool m_toolActive = false;
};

}  // namespace Viewer
}  // namespace TQ
