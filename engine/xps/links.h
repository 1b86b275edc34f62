#pragma once
// The links and named targets of a fixed page. CPageNav walks the page markup for elements that
// carry a FixedPage.NavigateUri or a Name, with their areas on the page, and removes one again;
// CLinks is the page's link list built from one such walk, answering hit tests and adding and
// removing links and targets by editing the markup.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xps/content_walker.h"

namespace TQ {
struct tq_matrix;
namespace Graphics {
class IGlyphsMeasure;
}
namespace XML {
class Node;
}
namespace XPS {

class CDocument;
class CLink;
class CPage;

class IElementProcessor {
 public:
  virtual bool Accepts(XML::Node* element) = 0;
  // `area` in the element's own coordinates; false stops the walk.
  virtual bool Process(XML::Node* element, const tq_rect& area, const tq_matrix& matrix) = 0;

 protected:
  ~IElementProcessor() = default;
};

class CPageNav final : public CContentWalker {
 public:
  CPageNav(CPage* page, IElementProcessor* processor);
  ~CPageNav() override;

  void CollectElements();
  // Removes the first link of that target and page area (compared exactly): a visible element
  // keeps its paint and loses the link, an invisible one goes.
  void RemoveLinkElement(const char16_t* uri, const tq_rect& area);
  void RemoveNamedTarget(const char16_t* name);
  // A new invisible Path over `rect` (page units) at the end of the page, with the name and the
  // target when given.
  XML::Node* AddTargetPath(const tq_rect& rect, const char16_t* name, const char16_t* uri);
  // A Path that paints nothing: no visible stroke and a fill of opacity 0.
  bool IsTransparent(XML::Node* element);

  bool OnGlyphs(XML::Node* glyphs) override;
  bool OnPath(XML::Node* path) override;

 private:
  // The element's area in its own coordinates; false when it has none. A damaged element is
  // logged and has none.
  bool ElementArea(XML::Node* element, bool glyphs, tq_rect& area);
  tq_rect PageArea(const tq_rect& area) const;
  bool MatchesLink(XML::Node* element, bool glyphs);
  void RemoveElement(XML::Node* element);
  void FinishRemoval();

  CPage* m_page;
  IElementProcessor* m_processor;
  const char16_t* m_removeName = nullptr;
  const char16_t* m_removeUri = nullptr;
  tq_rect m_removeArea{};
  XML::Node* m_pendingRemoval = nullptr;
  ISmartPtr<Graphics::IGlyphsMeasure> m_measure;
};

class CLinks final : public IElementProcessor {
 public:
  // Walks the page once for its links, and records the positions of its named targets with the
  // document's named destinations.
  explicit CLinks(CPage* page);
  ~CLinks();
  CLinks(const CLinks&) = delete;
  CLinks& operator=(const CLinks&) = delete;

  uint32_t GetCount() const { return static_cast<uint32_t>(m_links.size()); }
  // With a reference; ErrorOutOfRange past the end.
  ISmartPtr<CLink> GetAt(uint32_t index) const;
  // The link drawn last that contains the point (edges included, within tq_rect's tolerance);
  // with `after`, the next one below it. Null when none (also when `after` is not listed).
  ISmartPtr<CLink> FindAt(const tq_point& point, CLink* after) const;
  CLink* AddLinkToPageIndex(uint32_t pageIndex, CDocument* document, const tq_rect& rect);
  // A link to the named target of `document` (the page's own when null).
  CLink* AddLinkToPage(const char16_t* name, const tq_rect& rect, CDocument* document);
  CLink* AddLink(const char16_t* uri, const tq_rect& rect);
  void RemoveAt(uint32_t index);
  void AddNamedTarget(const char16_t* name, const tq_rect& rect);
  void RemoveNamedTarget(const char16_t* name);

  bool Accepts(XML::Node* element) override;
  bool Process(XML::Node* element, const tq_rect& area, const tq_matrix& matrix) override;

 private:
  tq_vector<ISmartPtr<CLink>> m_links;
  CPage* m_page;
};

}  // namespace XPS
}  // namespace TQ
