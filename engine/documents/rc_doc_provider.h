#pragma once
// The page store of documents whose pages are laid out into rich content (rich-text imports,
// word-processing and invoice documents): the pages in order with their links and names, the
// named places that links lead to, the anchors and document names the importers report, the
// outline, the document information and the resources the importers share. After the import
// ResolveLinks turns links between the imported files into links to pages. The store belongs to
// its owner document and shows its pages through CRCDocViewable.

#include <cstdint>
#include <map>
#include <utility>

#include "engine/content/model/auto_text.h"
#include "engine/content/model/rc_holder.h"
#include "engine/documents/rc_links.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
struct tq_matrix;
namespace Graphics {
class IBitmapDataEx;
}
namespace PDF {
class CDoc;
}
namespace Content {

class CRCDocProvider;
class IRichContent;
class IRichContentEx;

// What the owning document offers its page store and the store's viewables.
class IRCDocExtension {
 public:
  // The owning document, no reference added.
  virtual IBaseDocument* GetDocument() = 0;
  // The page store, no reference added.
  virtual CRCDocProvider* GetPageProvider() = 0;

 protected:
  ~IRCDocExtension() = default;
};

class ISimpleDocument : public IBaseDocument {
 public:
  virtual uint32_t GetPageCount() = 0;
  virtual ISmartPtr<CRCOutline> GetOutlineRoot() = 0;
  // The outline item that leads to `page`, or else to the nearest page before it; null when
  // none does. ErrorInvalidParam for a page past the last.
  virtual ISmartPtr<CRCOutline> FindOutlineItem(uint32_t page) = 0;
  virtual void ResolveLinks() = 0;
  // The pages `first` .. `last` (clamped to the last page) at `resolution` dpi on `background`,
  // each bitmap leading to the next. ErrorOutOfRange unless first < count and last >= first;
  // ErrorOutOfMemory for a page past the pixel budget, before its pixels are allocated.
  virtual ISmartPtr<Graphics::IBitmapDataEx> RenderPages(const ColorRecord& background, double resolution,
                                                         uint32_t first, uint32_t last) = 0;
  // The texts of the pages `first` .. `last`, checked and clamped as RenderPages does.
  virtual ISmartPtr<IStr> GetText(uint32_t first, uint32_t last) = 0;
  // Named places on the page go, those on later pages move one page down; links, outline
  // targets and the contents stay as they are.
  virtual void DeletePage(uint32_t page) = 0;

 protected:
  ~ISimpleDocument() = default;
};

class CRCPage final : public CRefCounter<IRefObject> {
 public:
  explicit CRCPage(IRichContentEx* content);

  ISmartPtr<IRichContentEx> content;
  // In the order added.
  tq_vector<ISmartPtr<Viewer::IHotSpot>> links;
  WString name;

 private:
  ~CRCPage() override;
};

class CRCBookmark final : public CRefCounter<IRefObject> {
 public:
  CRCBookmark(int32_t targetPage, const tq_point& targetPoint) : page(targetPage), point(targetPoint) {}

  int32_t page;
  tq_point point;

 private:
  ~CRCBookmark() override = default;
};

class CRCDocProvider final : public CRefCounter<ISimpleDocument>, public IAutoText {
 public:
  using BookmarkMap = std::map<WString, ISmartPtr<CRCBookmark>>;
  using AnchorList = tq_vector<std::pair<uint32_t, WString>>;
  using ResourceCache = std::map<WString, ISmartPtr<IRefObject>>;

  explicit CRCDocProvider(IRCDocExtension* owner);

  int32_t GetType() const override { return DocumentKindObject; }

  // IBaseDocument. The owner answers the observer and Close: here they raise ErrorInvalidUse.
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  IDocEvents* GetObserver() override;
  void SetObserver(IDocEvents* observer) override;
  void Close() override;

  // ISimpleDocument
  uint32_t GetPageCount() override { return static_cast<uint32_t>(m_pages.size()); }
  ISmartPtr<CRCOutline> GetOutlineRoot() override { return m_outline; }
  ISmartPtr<CRCOutline> FindOutlineItem(uint32_t page) override;
  void ResolveLinks() override;
  ISmartPtr<Graphics::IBitmapDataEx> RenderPages(const ColorRecord& background, double resolution,
                                                 uint32_t first, uint32_t last) override;
  ISmartPtr<IStr> GetText(uint32_t first, uint32_t last) override;
  void DeletePage(uint32_t page) override;

  // IAutoText: U+E001 is the page number, U+E003 the page count; any other character of
  // U+E001 .. U+EFFF is unknown and becomes "?".
  bool ExpandAutoText(IAutoTextMacro* macro) override;

  // Building the store (the importers) and reading it (the viewables, the combiners).
  // A new page of that size in points, appended.
  ISmartPtr<IRichContentEx> NewPage(double width, double height, bool rightToLeft);
  // A new content bound to this store that takes over `content`; no page is added.
  ISmartPtr<IRichContentEx> AddPageContent(IRefObject* content, uint32_t formatFlags);
  // The PDF document behind the holder's contents, made on first use; no reference added.
  PDF::CDoc* GetHolderDocument() { return m_holder.GetDocument(); }
  // The page functions raise ErrorOutOfRange past the last page.
  ISmartPtr<IRichContentEx> GetPageContent(uint32_t page);
  const WString& GetPageName(uint32_t page);
  void SetPageName(uint32_t page, const char16_t* name);
  const tq_vector<ISmartPtr<Viewer::IHotSpot>>& GetPageLinks(uint32_t page);
  // Null for a hot spot that is no link of this store.
  static const tq_rect* GetLinkRect(Viewer::IHotSpot* link) { return GetRCLinkRect(link); }
  // The first registration of a name wins.
  void AddBookmark(const char16_t* name, uint32_t page, const tq_point& point);
  // Appends to the last page's links; ErrorInvalidUse while there is no page.
  void AddExtLink(const tq_rect& rect, const char16_t* target);
  // Appends to that page's links (content laid out after later pages were made); ErrorOutOfRange
  // past the last page.
  void AddExtLink(uint32_t page, const tq_rect& rect, const char16_t* target);
  // Takes `link` out of the page's links; nothing when the page does not hold it.
  void RemovePageLink(uint32_t page, Viewer::IHotSpot* link);
  void AddAnchorReference(const char16_t* documentName, uint32_t offset, const char16_t* anchor);
  // The document name of the source file at `path`, replacing an earlier one.
  void RegisterDocumentName(const char16_t* name, const char16_t* path);
  void SetDocumentInfo(const char16_t* key, const char16_t* value);
  const std::map<WString, WString>& GetDocumentInfo() const { return m_info; }
  const BookmarkMap& GetNamedDestinations() const { return m_bookmarks; }
  ResourceCache& GetResourceCache() { return m_resources; }
  // The page drawn with `matrix` on a bitmap at 96 dpi cleared with `background` (RGBA: the
  // fourth byte is the opacity); ErrorOutOfMemory past the pixel budget.
  ISmartPtr<Graphics::IBitmapDataEx> RenderPage(uint32_t page, const ColorRecord& background,
                                                const tq_matrix& matrix);
  // The page's text in reading order, through its content's own matrix.
  WString GetPageText(uint32_t page);
  // The owner's extension (not counted).
  IRCDocExtension* GetOwner() const { return m_owner; }

 private:
  ~CRCDocProvider() override;

  CRCPage& Page(uint32_t page);
  // The page and point of `link`'s destination; true when the link is local or now leads to a
  // named place of the store (page -1 for a link that was local already).
  bool ResolveLink(Viewer::IHotSpot* link, int32_t& page, WString& name, tq_point& point);
  // The anchor name registered for a numeric anchor of `documentName`.
  WString TranslateAnchor(const WString& documentName, const WString& anchor);
  // Resolves the item's link and its children's; false when the item is to go.
  bool ResolveOutline(CRCOutline& item);
  uint32_t CheckedLast(uint32_t first, uint32_t last);

  IRCDocExtension* m_owner;
  tq_vector<ISmartPtr<CRCPage>> m_pages;
  CRCHolder m_holder;
  BookmarkMap m_bookmarks;
  std::map<WString, AnchorList> m_anchors;
  std::map<WString, WString> m_documentNames;
  std::map<WString, WString> m_info;
  ResourceCache m_resources;
  ISmartPtr<CRCOutline> m_outline;
};

}  // namespace Content
}  // namespace TQ
