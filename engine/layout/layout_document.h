#pragma once
// A layout document composes its pages from the pages of other documents: one source document
// (reached through its viewable form), an ordered list of layout pages with placeholders, a
// layer tree, an outline, named bookmarks and the decoration elements that are drawn behind and
// over pages and placeholders. Page providers fill it; it is viewed through CViewableDocument,
// drawn by Graphics::CLayoutRenderer and stored as a layout package.

#include <cstdint>
#include <memory>

#include "engine/content/model/auto_text.h"
#include "engine/content/model/rc_holder.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/layout/layout_layer.h"

namespace TQ {
struct tq_size;
struct tq_matrix;
struct tq_rect;
namespace Graphics {
class IDrawingContext;
class ID2DContext;
}  // namespace Graphics
namespace Layout {

class CBookmark;
class CLayoutLayer;
class COutlineItem;
class CPage;
class IDecoElement;
class IDecoElementEx;
class IPackage;
class IPage;
class IPageEx;
class IProvider;

// The page providers a layout document makes.
enum LayoutProviderType : int32_t {
  LayoutProviderBasic = 1,
  LayoutProviderOffice = 2,
  LayoutProviderTransform = 3,
  LayoutProviderPoster = 10,
  LayoutProviderBooklet = 11,
  LayoutProviderTable = 12,
  LayoutProviderMulti = 50,
  LayoutProviderRef = 51,
};

// Flag bits of GetLayers and ResetNavigation.
inline constexpr uint32_t kLayersFromSource = 1;
inline constexpr uint32_t kNavigationNoImport = 1;
inline constexpr uint32_t kNavigationWithOutline = 2;

class IDocument : public IBaseDocument {
 public:
  // The source with a reference, or null.
  virtual ISmartPtr<IBaseDocument> GetSource() = 0;
  // Null clears it. ErrorInvalidParam when the document has no viewable of a page kind, or when
  // it is this layout document or leads back to it through its sources and references.
  virtual void SetSource(IBaseDocument* document) = 0;
  virtual uint32_t GetPageCount() = 0;
  // Pages are handed out without a reference; the document keeps them.
  virtual IPageEx* GetPage(uint32_t index) = 0;
  virtual IPageEx* AddPage(double width, double height) = 0;
  virtual IPageEx* InsertPage(uint32_t index, double width, double height) = 0;
  virtual void MovePage(uint32_t from, uint32_t to) = 0;
  virtual void RemovePage(uint32_t index) = 0;
  // Searched from the last page; -1 for null or a page of another document.
  virtual int32_t IndexOfPage(IPage* page) = 0;
  // New objects with one reference for the caller.
  virtual IDecoElementEx* CreateDecoElement() = 0;
  // ErrorNotImplemented for a type that is not made here.
  virtual IProvider* CreateProvider(int32_t type) = 0;
  virtual IPackage* CreatePackage() = 0;
  // The root layer, owned by the document; with kLayersFromSource the optional-content groups of
  // a PDF source are added first.
  virtual ILayer* GetLayers(uint32_t flags) = 0;
  // Drops bookmarks, outline and links, and imports them again from the source unless
  // kNavigationNoImport is given.
  virtual void ResetNavigation(uint32_t flags) = 0;
  virtual void PreparePage(uint32_t index) = 0;
  // The outline root with a reference.
  virtual ISmartPtr<COutlineItem> GetOutline() = 0;

 protected:
  ~IDocument() = default;
};

class CLayoutDocument final : public CRefCounter<CBaseEventDocument<IDocument>>,
                              public Content::IAutoText,
                              public ILayerHost {
 public:
  CLayoutDocument();

  int32_t GetType() const override { return DocumentKindLayout; }
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override;

  ISmartPtr<IBaseDocument> GetSource() override { return m_source; }
  void SetSource(IBaseDocument* document) override;
  uint32_t GetPageCount() override { return static_cast<uint32_t>(m_pages.size()); }
  IPageEx* GetPage(uint32_t index) override;
  IPageEx* AddPage(double width, double height) override;
  IPageEx* InsertPage(uint32_t index, double width, double height) override;
  void MovePage(uint32_t from, uint32_t to) override;
  void RemovePage(uint32_t index) override;
  int32_t IndexOfPage(IPage* page) override;
  IDecoElementEx* CreateDecoElement() override;
  IProvider* CreateProvider(int32_t type) override;
  IPackage* CreatePackage() override;
  ILayer* GetLayers(uint32_t flags) override;
  void ResetNavigation(uint32_t flags) override;
  void PreparePage(uint32_t index) override;
  ISmartPtr<COutlineItem> GetOutline() override;

  bool ExpandAutoText(Content::IAutoTextMacro* macro) override;
  void OnLayerRemoved(ILayer* layer) override;

  // The viewable form of the source, or null (not counted).
  Viewer::IViewableDocument* GetSourceViewable() const { return m_sourceViewable.Get(); }
  // The source's viewable for the source, else the cached viewable of `document` (counted).
  ISmartPtr<Viewer::IViewableDocument> GetViewableFor(IBaseDocument* document);
  // Index of the first placeholder of page `pageIndex` showing `sourcePageIndex` (of exactly
  // `refDocument` when given); -1 when none.
  int32_t FindPlaceholder(uint32_t pageIndex, int32_t sourcePageIndex, IBaseDocument* refDocument);
  // Expands the auto text of `element` as seen on that page and placeholder. True when the
  // element holds auto text: one without draws alike on every page, so it is shared by all.
  bool ExpandDecoAutoText(IDecoElement* element, int32_t pageIndex, int32_t placeholderIndex);
  // Source page `index` drawn to fit `size` (points) into a new context compatible with
  // `context`; null without a source, past its last page or for a page under one point.
  ISmartPtr<Graphics::ID2DContext> RenderSourcePage(uint32_t index, const tq_size& size,
                                                    Graphics::IDrawingContext* context, uint32_t flags,
                                                    uint32_t extra);
  // The text of a text-valued auto-text code for a source page.
  WString GetAutoTextValue(char16_t code, int32_t sourcePageIndex);
  // ErrorInvalidParam when `document` is this document or reaches it through the sources and
  // references of layout documents (and of the documents that show other documents).
  void CheckNoCycle(IBaseDocument* document);
  // True when this document's sources and references lead to `layout`.
  bool LeadsTo(const CLayoutDocument* layout);

  // A bookmark under `name`, replacing one of that name.
  void AddBookmark(const char16_t* name, const tq_rect& rect, int32_t page);
  ISmartPtr<CBookmark> FindBookmark(const char16_t* name);
  // Links appended to layout page `page` (ErrorOutOfRange for a bad index); a named link only
  // when the bookmark exists.
  void AddLocalLink(const tq_rect& rect, uint32_t page, int32_t targetPage, const tq_rect& targetRect);
  void AddNamedLink(const tq_rect& rect, uint32_t page, const char16_t* name);
  void AddExtLink(const tq_rect& rect, uint32_t page, const char16_t* uri);
  // Appends a page made for this document (package loading reads pages aside first).
  void AppendPage(ISmartPtr<CPage> page);
  Content::CRCHolder& GetDecoStore() { return m_decoStore; }
  CPage* GetPageAt(uint32_t index) const { return m_pages[index].Get(); }
  CLayoutLayer* GetRootLayer() const { return m_rootLayer.get(); }
  tq_map<WString, ISmartPtr<CBookmark>>& GetBookmarks() { return m_bookmarks; }
  // Replaces the outline root (package loading builds the tree aside first).
  void SetOutlineRoot(ISmartPtr<COutlineItem> root);
  int32_t GetCurrentPage() const { return m_currentPage; }
  int32_t GetCurrentPlaceholder() const { return m_currentPlaceholder; }
  void SetCurrent(int32_t page, int32_t placeholder) {
    m_currentPage = page;
    m_currentPlaceholder = placeholder;
  }

 private:
  ~CLayoutDocument() override;

  ISmartPtr<IBaseDocument> m_source;
  ISmartPtr<Viewer::IViewableDocument> m_sourceViewable;
  tq_vector<ISmartPtr<CPage>> m_pages;
  Content::CRCHolder m_decoStore;
  tq_map<IBaseDocument*, ISmartPtr<Viewer::IViewableDocument>> m_viewables;
  // The keys of m_viewables are held here so that a cached document outlives its entry.
  tq_vector<ISmartPtr<IBaseDocument>> m_viewableDocuments;
  std::unique_ptr<CLayoutLayer> m_rootLayer;
  tq_map<WString, ISmartPtr<CBookmark>> m_bookmarks;
  ISmartPtr<COutlineItem> m_outline;
  int32_t m_currentPage = -1;
  int32_t m_currentPlaceholder = -1;
};

}  // namespace Layout
}  // namespace TQ
