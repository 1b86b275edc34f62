#pragma once
// The links of documents made of rich-content pages: an external link (an address, a file name,
// "file#anchor" or "#anchor" as the importer found it) and a local link to a page and point of
// the same document, each with its rectangle on the page; and the outline items that lead to
// them.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/hot_spot.h"

namespace TQ {
namespace Content {

class CRCExtLink final : public CRefCounter<Viewer::IHotSpotExtLink> {
 public:
  CRCExtLink(const tq_rect& rect, const char16_t* target) : m_rect(rect), m_target(target ? target : u"") {}

  int32_t GetLinkKind() override { return Viewer::HotSpotExtLink; }
  IRefObject* GetArea() override { return nullptr; }
  const char16_t* GetURI() override { return m_target.c_str(); }

  const tq_rect& GetRect() const { return m_rect; }
  const WString& GetTargetText() const { return m_target; }
  // For owners that rewrite the targets of the pages they laid out before links are resolved.
  void SetTargetText(const WString& target) { m_target = target; }

 private:
  ~CRCExtLink() override = default;

  tq_rect m_rect;
  WString m_target;
};

class CRCLocalLink final : public CRefCounter<Viewer::IHotSpotLocalLink> {
 public:
  CRCLocalLink(const tq_rect& rect, const char16_t* name, int32_t page, const tq_point& point)
      : m_rect(rect), m_name(name ? name : u""), m_page(page), m_point(point) {}

  int32_t GetLinkKind() override { return Viewer::HotSpotLocalLink; }
  IRefObject* GetArea() override { return nullptr; }
  // The destination lies in the document that shows the link.
  IBaseDocument* GetTarget() override { return nullptr; }
  int32_t GetDestination(tq_point& point) override {
    point = m_point;
    return m_page;
  }

  const tq_rect& GetRect() const { return m_rect; }
  const WString& GetName() const { return m_name; }
  int32_t GetPage() const { return m_page; }
  const tq_point& GetPoint() const { return m_point; }

 private:
  ~CRCLocalLink() override = default;

  tq_rect m_rect;
  WString m_name;
  int32_t m_page;
  tq_point m_point;
};

// The rectangle of a link of either kind; null for other hot spots.
const tq_rect* GetRCLinkRect(Viewer::IHotSpot* link);

// An outline item: a title, a link (with an empty rectangle) or none, and the child items.
class CRCOutline final : public CRefCounter<IRefObject> {
 public:
  explicit CRCOutline(const char16_t* title) : m_title(title ? title : u"") {}

  bool IsLocalLink() const { return LocalLink() != nullptr; }
  // The local link's target; ErrorInvalidUse when the item has none.
  int32_t GetTargetPage() const;
  double GetTargetX() const;
  double GetTargetY() const;
  // The external link's target; ErrorInvalidUse when the item has none.
  const char16_t* GetURI() const;
  const char16_t* GetTitle() const { return m_title.c_str(); }
  ISmartPtr<CRCOutline> GetFirstChild() const { return GetChild(0); }
  // The child after `child` (the first for null); null after the last or for an item that is no
  // child of this one.
  ISmartPtr<CRCOutline> GetNextChild(CRCOutline* child) const;
  // The new last child; the tree keeps the reference.
  CRCOutline* AddChild(const char16_t* title);
  void SetLocalTarget(int32_t page, const tq_point& point, const char16_t* name);
  void SetURI(const char16_t* text);

  uint32_t GetChildCount() const { return static_cast<uint32_t>(m_children.size()); }
  // Null past the end.
  ISmartPtr<CRCOutline> GetChild(uint32_t index) const;
  Viewer::IHotSpot* GetLink() const { return m_link.Get(); }
  void SetLink(Viewer::IHotSpot* link) { m_link.Assign(link); }
  void RemoveChild(uint32_t index);

 private:
  ~CRCOutline() override = default;

  CRCLocalLink* LocalLink() const;

  WString m_title;
  ISmartPtr<Viewer::IHotSpot> m_link;
  tq_vector<ISmartPtr<CRCOutline>> m_children;
};

}  // namespace Content
}  // namespace TQ
