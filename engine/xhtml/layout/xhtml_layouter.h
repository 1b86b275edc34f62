#pragma once
// Turns one source document into pages of rich content in a target document: markup and
// FictionBook books through the source providers, the walk, pagination and the box painters;
// whole raster and SVG files as pages of their own.

#include <cstdint>
#include <set>
#include <utility>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/hot_spot.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/layout/css_font_finder.h"
#include "engine/xhtml/layout/layout_objects.h"
#include "engine/xhtml/url_parts.h"

namespace TQ {
class IDocLoader;
class ILoadProvider;
class IStream;
namespace Content {
class CRCDocProvider;
class IRichCollectionEx;
class IRichContentEx;
class IRichTextEx;
}  // namespace Content
namespace Graphics {
class IFontMetrics;
}
namespace XML {
class Node;
}
namespace XHTML {

class CBaseHTMLProvider;
class CImportProps;
class CPlainTextFonts;
class CTCell;
class CTable;
class CXHTMLPlaceContext;

// Layout flags: the import settings' flag word.
enum LayoutFlags : uint32_t {
  LayoutWrap = 0x1,
  LayoutJustify = 0x2,
  LayoutRightToLeft = 0x4,
  LayoutPagePerImage = 0x10,
  LayoutShrinkToFit = 0x20,
  LayoutScaleToFit = 0x40,
  LayoutNoLinks = 0x10000,
  LayoutIdAnchors = 0x20000,
  LayoutTitleOutline = 0x40000,
  LayoutProviderOptionsE = 0x100000,
  LayoutProviderOption1 = 0x200000,
  LayoutFixedBoxes = 0x400000,
};

// Creation flags of a layouter.
enum LayouterCreation : uint32_t {
  CreateParseXml = 0x1,
  CreateFictionBook = 0x4,
  CreateSourceOffsets = 0x8,
};

// What every layout needs: the locale (line-break classes), the page background, the target and
// the document loader; page creation and the column clip.
class CTextLayouter {
 public:
  CTextLayouter(const ColorRecord& background, Content::CRCDocProvider* target);
  ~CTextLayouter();

  CTextLayouter(const CTextLayouter&) = delete;
  CTextLayouter& operator=(const CTextLayouter&) = delete;

  // Opens the next column (a new page when the first column is next): the member list of its
  // "page" group, or null when the loader stopped the load.
  Content::IRichCollectionEx* StartPage(CImportProps& props);
  // Clips the column groups of the pages from `firstPage` − 1 on that spill out of their column.
  void ClipPageGroups(CImportProps& props, uint32_t firstPage);

  OS::CSysLocale* GetLocale() const { return m_locale.Get(); }
  Content::CRCDocProvider* GetTarget() const { return m_target; }
  // The loader asked before each further page; null asks nobody.
  void SetDocLoader(IDocLoader* loader) { m_docLoader = loader; }

  // Plain text (text_layout.cpp): the page loop over text whose line ends are CR, with settings
  // whose font is resolved; and one column of it from `position`, which moves to where the next
  // column goes on. True when text is left for another column.
  void LayoutPlainTextPages(const WString& text, CImportProps& settings);
  bool FillTextObject(const WString& text, size_t& position, CPlainTextFonts& fonts,
                      Content::IRichTextEx* object, CImportProps& settings);

 protected:
  // Component `index` of the page background (float RGBA).
  float BackgroundComponent(int index) const;

  ISmartPtr<OS::CSysLocale> m_locale;
  int32_t m_previousBreakClass = 1;
  ColorRecord m_background;
  Content::CRCDocProvider* m_target;
  IDocLoader* m_docLoader = nullptr;
};

class CXHTMLLayouter final : public ILayouter, public ICssFontFinder, public CTextLayouter {
 public:
  CXHTMLLayouter(const ColorRecord& background, Content::CRCDocProvider* target, uint32_t creationFlags);
  ~CXHTMLLayouter();

  // Entry operations: exactly one runs per layouter.
  void LayoutMarkup(IStream* source, CImportProps& props, ILoadProvider* loader);
  void LayoutFB2(IStream* source, CImportProps& props, ILoadProvider* loader);
  // One page of unlimited height from an XHTML body already parsed; with a reference.
  ISmartPtr<Content::IRichContentEx> LayoutXmlFragment(XML::Node* body, CImportProps& props,
                                                       ILoadProvider* loader);
  void LayoutImage(IStream* source, CImportProps& props, ILoadProvider* loader);
  void LayoutSvg(IStream* source, CImportProps& props, ILoadProvider* loader);
  void SetCallback(CImportProps& props, ILoadProvider* loader);

  // ILayouter
  void AddLink(const tq_rect& rect, const WString& target) override;
  void AddAnchor(const tq_point& point, const WString& name) override;
  void MarkPageUsed() override { m_pageUsed = 1; }
  bool IsPageUsed() override { return m_pageUsed != 0; }
  ISmartPtr<Content::ISharedBitmap> GetBackgroundImage(const WString& reference) override;

  // ICssFontFinder
  ISmartPtr<Content::IRichFontStream> FindFontFile(const WString& url) override;
  ISmartPtr<Content::IRichFontStream> AddFontStream(const WString& name, IStream* stream) override;

  // Fonts for layout: kept in the target's resource cache, failures included.
  ISmartPtr<Graphics::IFontMetrics> GetStyleFont(IStyle* style);
  // Metrics of a font that has `c`, or null; a packed style of 0 is the regular style.
  ISmartPtr<Graphics::IFontMetrics> FindFallbackFont(char32_t c, uint32_t packedStyle);

  // Images in layout.
  void ResolveImageSource(CEntity* image, CXHTMLPlaceContext* context);
  ISmartPtr<IXHTMLImage> LoadImage(const WString& source, const WString& url, double sizeLimit,
                                   uint32_t resolution);
  ISmartPtr<IXHTMLImage> ImageFromStream(IStream* stream, double sizeLimit, uint32_t resolution);
  ISmartPtr<IXHTMLImage> ImageFromSvgNode(XML::Node* svg, double widthLimit);
  void AddImageItem(IXHTMLImage* image, IStyle* style, CXHTMLPlaceContext* context);
  void FillPageBackground(Content::IRichContentEx* page);

  // The walk.
  void LayoutTable(CTable* table, double width);
  void LayoutFlow(CTCell* container, double width);

  uint32_t GetLayoutFlags() const { return m_flags; }
  uint32_t GetCreationFlags() const { return m_creationFlags; }
  const tq_size& GetContentSize() const { return m_contentSize; }
  CSS::CManager& GetCssManager() { return m_css; }
  CTable* GetRoot() const { return m_root.Get(); }

 private:
  class CFontRun;

  // Breaks the pending fragments of `context` into lines; true when it placed anything.
  bool FlushLine(CXHTMLPlaceContext* context);
  // Pops the top context at its owner's end: a positioned box of the root, or an object of the
  // context below.
  void ClosePlaceContext(tq_vector<ISmartPtr<CXHTMLPlaceContext>>& contexts);
  ISmartPtr<CXHTMLPlaceContext> HandleEntity(CEntity* node, CXHTMLPlaceContext* context);
  bool HandleBlock(CEntity* node, CXHTMLPlaceContext* context);
  void HandleInlineBox(CEntity* node, CXHTMLPlaceContext* context);
  void HandleLink(CEntity* node, CXHTMLPlaceContext* context);
  void HandleListItem(CEntity* node, CXHTMLPlaceContext* context);
  void AddTextEntity(CEntity* node, const WString& text, CXHTMLPlaceContext* context);
  void ShapeText(const WString& text, bool outside, CXHTMLPlaceContext* context, IStyle* style,
                 double endGap);
  ISmartPtr<CXHTMLPlaceContext> HandleFormControl(CEntity* node, CXHTMLPlaceContext* context);
  CAnchor* GetInnermostAnchor() const { return m_anchors.empty() ? nullptr : m_anchors.back().Get(); }

  void ApplyDocumentProperties(CBaseHTMLProvider& provider, CImportProps& props);
  void Paginate(CImportProps& props);
  void StoreLoader(ILoadProvider* loader);
  // Takes the document name and path (and the base) from the document loader, when there is one.
  void ReadDocumentNames(IDocLoader* loader);
  // The walk, the finish and the pages of a markup source whose provider exists; on the large
  // stack when the source nests deeply.
  void LayoutDocument(CBaseHTMLProvider& provider, CImportProps& props, bool deep);
  // Enters the document's waiting destination and outline entry, now that their page exists.
  void EnterDestination();
  // Takes back the links to fragments of this document that name no element of it.
  void DropLinksToMissingFragments();

  tq_vector<int32_t> m_listCounters{1};
  tq_vector<ISmartPtr<CAnchor>> m_anchors;
  tq_vector<ISmartPtr<IRefObject>> m_spare;
  WString m_documentName;
  WString m_documentPath;
  CUrlParts m_base;
  uint32_t m_flags = 0;
  CSS::CManager m_css;
  ISmartPtr<CTable> m_root;
  uint32_t m_creationFlags;
  uint8_t m_pageUsed = 0;
  WString m_linkAttribute = u"href";
  ILoadProvider* m_resources = nullptr;
  tq_size m_contentSize{0, 0};
  // The settings of the running entry operation.
  CImportProps* m_props = nullptr;
  // The source nests deeper than the caller's stack is trusted with.
  bool m_deep = false;
  // The document's destination (and outline entry, with a title) waiting for its page.
  struct Destination {
    bool pending = false;
    uint32_t page = 0;
    tq_point point{0, 0};
    WString title;
  };
  Destination m_destination;
  // The ids and names of the document's elements, and the links to its own fragments with the
  // page that holds each: a fragment no element names has no place to lead to (the page store
  // would send it to the document's start).
  bool m_trackFragments = false;
  // Links to the document's fragments name them alone ("#id"), the document having no address.
  bool m_bareFragments = false;
  std::set<WString> m_elementNames;
  tq_vector<std::pair<uint32_t, ISmartPtr<Viewer::IHotSpot>>> m_fragmentLinks;
};

}  // namespace XHTML
}  // namespace TQ
