#pragma once
// Navigation of a layout document: named bookmarks on layout pages, links on layout pages (to a
// page, to a bookmark, to an outside address) and the outline, a tree of titled items each with
// an optional link.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Layout {

class CBookmark final : public CRefCounter<IRefObject> {
 public:
  CBookmark(int32_t page, const tq_rect& rect) : m_page(page), m_rect(rect) {}

  int32_t GetPage() const { return m_page; }
  const tq_rect& GetRect() const { return m_rect; }

 private:
  ~CBookmark() override = default;

  int32_t m_page;
  tq_rect m_rect;
};

enum LinkKind : int32_t { LinkKindLocal = 1, LinkKindExternal = 2 };

// A link hot spot of a layout page.
class CLink : public CRefCounter<IRefObject> {
 public:
  explicit CLink(const tq_rect& rect) : m_rect(rect) {}

  // 1 for links to a page or a bookmark, 2 for outside addresses.
  virtual int32_t GetKind() const = 0;
  // The target point and page of a local link; -1 when it has none.
  virtual int32_t GetTarget(tq_point& point) const { return (point = {0, 0}, -1); }
  // The address of an external link; empty otherwise.
  virtual const WString& GetURI() const;
  const tq_rect& GetRect() const { return m_rect; }

 protected:
  ~CLink() override = default;

  tq_rect m_rect;
};

class CLocalLink final : public CLink {
 public:
  CLocalLink(const tq_rect& rect, int32_t targetPage, const tq_rect& targetRect)
      : CLink(rect), m_page(targetPage), m_target(targetRect) {}

  int32_t GetKind() const override { return LinkKindLocal; }
  int32_t GetTarget(tq_point& point) const override;
  const tq_rect& GetTargetRect() const { return m_target; }

 private:
  int32_t m_page;
  tq_rect m_target;
};

class CLocalNamedLink final : public CLink {
 public:
  CLocalNamedLink(const tq_rect& rect, const WString& name, CBookmark* bookmark)
      : CLink(rect), m_name(name), m_bookmark(bookmark) {}

  int32_t GetKind() const override { return LinkKindLocal; }
  int32_t GetTarget(tq_point& point) const override;
  const WString& GetName() const { return m_name; }

 private:
  WString m_name;
  ISmartPtr<CBookmark> m_bookmark;
};

class CExtLink final : public CLink {
 public:
  CExtLink(const tq_rect& rect, const char16_t* uri) : CLink(rect), m_uri(uri ? uri : u"") {}

  int32_t GetKind() const override { return LinkKindExternal; }
  const WString& GetURI() const override { return m_uri; }

 private:
  WString m_uri;
};

class COutlineItem final : public CRefCounter<IRefObject> {
 public:
  COutlineItem(const char16_t* title, CLink* link) : m_title(title ? title : u""), m_link(link) {}

  bool HasLocalLink() const { return m_link && m_link->GetKind() == LinkKindLocal; }
  // ErrorInvalidUse unless the item has a local link.
  int32_t GetTargetPage() const;
  double GetTargetX() const;
  double GetTargetY() const;
  // ErrorInvalidUse unless the item has an external link.
  const WString& GetURI() const;
  const WString& GetTitle() const { return m_title; }
  CLink* GetLink() const { return m_link.Get(); }
  ISmartPtr<COutlineItem> GetFirstChild() const { return m_firstChild; }
  ISmartPtr<COutlineItem> GetNextChild(const COutlineItem* child) const;
  COutlineItem* GetNextSibling() const { return m_next.Get(); }
  // Appends a new item after the last child.
  COutlineItem* AddChild(const char16_t* title, CLink* link);
  // Moves every child of `other` behind the last child of this item.
  void TakeChildren(COutlineItem* other);

 private:
  // Siblings and children are let go one at a time, so a long or deep tree does not exhaust the
  // stack.
  ~COutlineItem() override;

  WString m_title;
  ISmartPtr<CLink> m_link;
  ISmartPtr<COutlineItem> m_next;
  ISmartPtr<COutlineItem> m_firstChild;
  COutlineItem* m_lastChild = nullptr;
};

}  // namespace Layout
}  // namespace TQ
