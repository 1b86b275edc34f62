#include "engine/layout/navigation_import.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/navigation.h"
#include "engine/layout/placeholder.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/document.h"

namespace TQ {
namespace Layout {

namespace {

// More outline items than this from one document are not a table of contents.
constexpr size_t kMaxImportedItems = 100000;

// A document that placeholders show, with the first layout page showing each of its pages and
// the matrices that carry its page positions onto the layout.
class CPageMap {
 public:
  CPageMap(CLayoutDocument& layout, Viewer::IViewableDocument* viewable, IBaseDocument* ref)
      : m_layout(layout), m_viewable(viewable), m_ref(ref) {
    m_map.assign(viewable->GetPageCount(), -1);
    ForEachShownPage([&](uint32_t n, uint32_t layoutPage, CPlaceholder*) {
      if (m_map[n] == -1) m_map[n] = static_cast<int32_t>(layoutPage);
    });
  }

  bool Shows(CPlaceholder* placeholder) const {
    return m_ref ? placeholder->GetRefDocument() == m_ref : !placeholder->GetRefDocument();
  }

 protected:
  // The layout page showing page `n` first, or -1.
  int32_t LayoutPageOf(int32_t n) const {
    return n >= 0 && static_cast<size_t>(n) < m_map.size() ? m_map[n] : -1;
  }

  // The matrix that carries page `n` into layout page `layoutPage` through the first of its
  // placeholders that shows it; false when none does.
  bool MatrixFor(uint32_t n, uint32_t layoutPage, tq_matrix& matrix) {
    const int32_t index = m_layout.FindPlaceholder(layoutPage, static_cast<int32_t>(n), m_ref);
    if (index < 0) return false;
    CPlaceholder* placeholder =
        m_layout.GetPageAt(layoutPage)->GetPlaceholderAt(static_cast<uint32_t>(index));
    if (!Shows(placeholder)) return false;
    Placed(n, placeholder, matrix);
    return true;
  }

  void Placed(uint32_t n, CPlaceholder* placeholder, tq_matrix& matrix) {
    m_viewable->GetPageMatrix(n, matrix, 0, 72, 1, 0, 0);
    matrix.Multiply(placeholder->GetMatrix(), true);
    const tq_rect r = placeholder->GetRect();
    matrix.Translate(r.x, r.y, true);
  }

  // A rectangle of a page carried onto the layout: the bounding box of its corners.
  static tq_rect MapRect(const tq_matrix& matrix, const tq_rect& rect) {
    tq_rect mapped = rect;
    matrix.TransformRect(mapped);
    return mapped;
  }

  // For every layout page and every placeholder of this document showing a page, `visit`(page
  // shown, layout page, placeholder).
  template <class Visit>
  void ForEachShownPage(Visit&& visit) {
    for (uint32_t i = 0; i < m_layout.GetPageCount(); ++i) {
      CPage* page = m_layout.GetPageAt(i);
      for (uint32_t j = 0; j < page->GetPlaceholderCount(); ++j) {
        CPlaceholder* placeholder = page->GetPlaceholderAt(j);
        if (!Shows(placeholder)) continue;
        const int32_t n = placeholder->GetPageIndex();
        if (n >= 0 && static_cast<uint32_t>(n) < m_map.size())
          visit(static_cast<uint32_t>(n), i, placeholder);
      }
    }
  }

  ISmartPtr<CLink> NamedLinkTo(const char16_t* name, const tq_rect& hotSpot) {
    auto& bookmarks = m_layout.GetBookmarks();
    auto found = bookmarks.find(WString(name));
    if (found == bookmarks.end()) return nullptr;
    return MakeRef<CLocalNamedLink>(hotSpot, found->first, found->second.Get());
  }

  CLayoutDocument& m_layout;
  Viewer::IViewableDocument* m_viewable;
  IBaseDocument* m_ref;
  tq_vector<int32_t> m_map;
};

// One PDF document that placeholders show.
class CImport : public CPageMap {
 public:
  CImport(CLayoutDocument& layout, PDF::IDocument* pdf, Viewer::IViewableDocument* viewable,
          IBaseDocument* ref)
      : CPageMap(layout, viewable, ref), m_pdf(pdf) {}

  void NamedDestinations() {
    PDF::CNamedDests* dests = m_pdf->GetNamedDests();
    if (!dests) return;
    for (ISmartPtr<IStr> name = dests->GetNextName(true); name; name = dests->GetNextName(false)) {
      ISmartPtr<PDF::CDest> dest = dests->GetDest(name->GetText());
      tq_rect rect;
      int32_t page = -1;
      if (dest && MapDest(dest.Get(), page, rect)) m_layout.AddBookmark(name->GetText(), rect, page);
    }
  }

  void Links() {
    ForEachShownPage([&](uint32_t n, uint32_t layoutPage, CPlaceholder* placeholder) {
      PageLinks(n, layoutPage, placeholder);
    });
  }

  void Outline() {
    PDF::COutlineItem* root = m_pdf->GetOutlines();
    if (!root) return;
    // Depth first without recursion; an item met again (an outline whose links loop) ends there.
    std::unordered_set<PDF::IOutlineItemEx*> seen;
    tq_vector<ISmartPtr<PDF::IOutlineItemEx>> held;
    struct Step {
      ISmartPtr<PDF::IOutlineItemEx> item;
      COutlineItem* parent;
      uint32_t depth;
    };
    tq_vector<Step> stack;
    auto pushChildren = [&](PDF::IOutlineItemEx* item, COutlineItem* parent, uint32_t depth) {
      if (depth >= kMaxTreeDepth) return;
      tq_vector<ISmartPtr<PDF::IOutlineItemEx>> children;
      for (ISmartPtr<PDF::IOutlineItemEx> child = item->GetFirstChild(); child;
           child = item->GetNextChild(child.Get())) {
        if (!seen.insert(child.Get()).second || seen.size() > kMaxImportedItems) break;
        held.push_back(child);
        children.push_back(child);
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({*it, parent, depth + 1});
    };
    pushChildren(root, m_layout.GetOutline().Get(), 0);
    while (!stack.empty()) {
      Step step = std::move(stack.back());
      stack.pop_back();
      ISmartPtr<IStr> title = step.item->GetTitle();
      if (!title || !*title->GetText()) {
        pushChildren(step.item.Get(), step.parent, step.depth);
        continue;
      }
      ISmartPtr<CLink> link = OutlineLink(step.item.Get());
      pushChildren(step.item.Get(), step.parent->AddChild(title->GetText(), link.Get()), step.depth);
    }
  }

 private:
  int32_t PageIndexOf(PDF::CDest* dest) {
    ISmartPtr<PDF::IPage> page = dest->GetPage();
    PDF::IPagesEx* pages = m_pdf->GetPages();
    return page && pages ? pages->IndexOf(page.Get()) : -1;
  }

  // The destination's view rectangle on the layout page that shows its page.
  bool MapDest(PDF::CDest* dest, int32_t& layoutPage, tq_rect& rect) {
    const int32_t n = PageIndexOf(dest);
    if (LayoutPageOf(n) < 0) return false;
    layoutPage = LayoutPageOf(n);
    tq_matrix matrix;
    if (!MatrixFor(static_cast<uint32_t>(n), static_cast<uint32_t>(layoutPage), matrix)) return false;
    double left = 0, top = 0, right = 0, bottom = 0;
    uint32_t absent = 0;
    dest->GetParams(left, top, right, bottom, absent);
    if (absent & PDF::DestNoLeft) left = 0;
    if (absent & PDF::DestNoTop) top = 0;
    if (absent & PDF::DestNoRight) right = 0;
    if (absent & PDF::DestNoBottom) bottom = 0;
    tq_point corners[2] = {{left, top}, {right, bottom}};
    matrix.TransformPoints(corners, 2);
    rect.SetCorners(corners[0], corners[1]);
    // The rectangle keeps the size of the view's bounding box, but starts at the view's
    // (left, top) corner: that is the point a viewer goes to, and a destination that gives only
    // a left and a top (XYZ) would otherwise lead to the page's edge.
    rect.x = corners[0].x;
    rect.y = corners[0].y;
    return true;
  }

  ISmartPtr<CLink> LocalLinkTo(PDF::CDest* dest, const tq_rect& hotSpot) {
    int32_t page = -1;
    tq_rect target;
    if (!dest || !MapDest(dest, page, target)) return nullptr;
    return MakeRef<CLocalLink>(hotSpot, page, target);
  }

  ISmartPtr<CLink> ActionLink(PDF::IPDFActions* actions, const tq_rect& hotSpot) {
    if (!actions || actions->GetCount() == 0) return nullptr;
    ISmartPtr<PDF::IPDFAction> action = actions->GetAt(0);
    if (!action) return nullptr;
    if (action->GetActionType() == PDF::ActionGoTo) {
      auto* goTo = dynamic_cast<PDF::IActionGoTo*>(action.Get());
      if (!goTo) return nullptr;
      if (ISmartPtr<IStr> name = goTo->GetNamedDest()) return NamedLinkTo(name->GetText(), hotSpot);
      ISmartPtr<PDF::CDest> dest = goTo->GetDest();
      return LocalLinkTo(dest.Get(), hotSpot);
    }
    if (action->GetActionType() == PDF::ActionURI) {
      auto* uri = dynamic_cast<PDF::IActionGoToURI*>(action.Get());
      ISmartPtr<IStr> address = uri ? uri->GetURI() : nullptr;
      if (address) return MakeRef<CExtLink>(hotSpot, address->GetText());
    }
    return nullptr;
  }

  ISmartPtr<CLink> OutlineLink(PDF::IOutlineItemEx* item) {
    const tq_rect none{0, 0, 0, 0};
    if (ISmartPtr<PDF::CDest> dest = item->GetDest()) return LocalLinkTo(dest.Get(), none);
    if (ISmartPtr<IStr> name = item->GetDestName()) return NamedLinkTo(name->GetText(), none);
    auto actions = ISmartPtr<PDF::CActions>::Adopt(item->GetActions());
    return actions ? ActionLink(actions.Get(), none) : nullptr;
  }

  void PageLinks(uint32_t n, uint32_t layoutPage, CPlaceholder* placeholder) {
    PDF::IPagesEx* pages = m_pdf->GetPages();
    ISmartPtr<PDF::IPageEx> page = pages ? pages->GetPage(n) : nullptr;
    // Both hand out a new reference.
    auto annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page ? page->GetAnnots() : nullptr);
    if (!annots) return;
    tq_matrix matrix;
    Placed(n, placeholder, matrix);
    for (uint32_t i = 0, count = annots->GetCount(); i < count; ++i) {
      ISmartPtr<PDF::IAnnot> annot = annots->GetAnnot(i);
      if (!annot || annot->GetSubtype() != PDF::AnnotKindLink) continue;
      auto* link = dynamic_cast<PDF::ILink*>(annot.Get());
      tq_rect rect;
      if (!link || !link->GetRect(rect)) continue;
      const tq_rect hotSpot = MapRect(matrix, rect);
      ISmartPtr<CLink> made;
      if (ISmartPtr<PDF::CDest> dest = link->GetDest()) {
        made = LocalLinkTo(dest.Get(), hotSpot);
      } else if (ISmartPtr<IStr> name = link->GetDestName()) {
        made = NamedLinkTo(name->GetText(), hotSpot);
      } else {
        ISmartPtr<PDF::IPDFActions> actions = annot->GetActions(PDF::TriggerMouseUp);
        made = ActionLink(actions.Get(), hotSpot);
      }
      if (made) m_layout.GetPageAt(layoutPage)->GetLinks().push_back(made);
    }
  }

  PDF::IDocument* m_pdf;
};

// A rich-text source: its named anchors, outline and page links, as its page store holds them.
class CRichImport : public CPageMap {
 public:
  CRichImport(CLayoutDocument& layout, Content::CRCDocProvider* store, Viewer::IViewableDocument* viewable)
      : CPageMap(layout, viewable, nullptr), m_store(store) {}

  void Anchors() {
    for (const auto& [name, anchor] : m_store->GetNamedDestinations()) {
      int32_t page = -1;
      tq_rect at;
      if (anchor && MapPoint(anchor->page, anchor->point, page, at))
        m_layout.AddBookmark(name.c_str(), at, page);
    }
  }

  void Outline() {
    ISmartPtr<Content::CRCOutline> root = m_store->GetOutlineRoot();
    if (!root) return;
    // Depth first without recursion, as deep as the layout's own trees go.
    struct Step {
      ISmartPtr<Content::CRCOutline> item;
      COutlineItem* parent;
      uint32_t depth;
    };
    tq_vector<Step> stack;
    size_t imported = 0;
    auto pushChildren = [&](Content::CRCOutline* item, COutlineItem* parent, uint32_t depth) {
      if (depth >= kMaxTreeDepth) return;
      for (uint32_t i = item->GetChildCount(); i-- > 0;)
        if (ISmartPtr<Content::CRCOutline> child = item->GetChild(i))
          stack.push_back({child, parent, depth + 1});
    };
    pushChildren(root.Get(), m_layout.GetOutline().Get(), 0);
    while (!stack.empty() && ++imported <= kMaxImportedItems) {
      Step step = std::move(stack.back());
      stack.pop_back();
      if (!*step.item->GetTitle()) {
        pushChildren(step.item.Get(), step.parent, step.depth);
        continue;
      }
      ISmartPtr<CLink> link = LinkFor(step.item->GetLink(), tq_rect{0, 0, 0, 0});
      pushChildren(step.item.Get(), step.parent->AddChild(step.item->GetTitle(), link.Get()), step.depth);
    }
  }

  void Links() {
    ForEachShownPage([&](uint32_t n, uint32_t layoutPage, CPlaceholder* placeholder) {
      tq_matrix matrix;
      Placed(n, placeholder, matrix);
      for (const ISmartPtr<Viewer::IHotSpot>& link : m_store->GetPageLinks(n)) {
        const tq_rect* rect = Content::CRCDocProvider::GetLinkRect(link.Get());
        if (!rect) continue;
        if (ISmartPtr<CLink> made = LinkFor(link.Get(), MapRect(matrix, *rect)))
          m_layout.GetPageAt(layoutPage)->GetLinks().push_back(made);
      }
    });
  }

 private:
  // A page point of the source on the layout page that shows that page first.
  bool MapPoint(int32_t n, const tq_point& point, int32_t& layoutPage, tq_rect& at) {
    layoutPage = LayoutPageOf(n);
    tq_matrix matrix;
    if (layoutPage < 0 || !MatrixFor(static_cast<uint32_t>(n), static_cast<uint32_t>(layoutPage), matrix))
      return false;
    tq_point mapped = point;
    matrix.TransformPoints(&mapped, 1);
    at = tq_rect{mapped.x, mapped.y, 0, 0};
    return true;
  }

  // A link of the store (or an outline entry's) as a layout link: an address stays external, a
  // local target becomes the bookmark of its name when there is one, else the mapped page and
  // point; null when its target is not shown.
  ISmartPtr<CLink> LinkFor(Viewer::IHotSpot* link, const tq_rect& hotSpot) {
    if (auto* ext = dynamic_cast<Content::CRCExtLink*>(link))
      return MakeRef<CExtLink>(hotSpot, ext->GetURI());
    auto* local = dynamic_cast<Content::CRCLocalLink*>(link);
    if (!local) return nullptr;
    if (!local->GetName().empty())
      if (ISmartPtr<CLink> named = NamedLinkTo(local->GetName().c_str(), hotSpot)) return named;
    int32_t page = -1;
    tq_rect target;
    if (!MapPoint(local->GetPage(), local->GetPoint(), page, target)) return nullptr;
    return MakeRef<CLocalLink>(hotSpot, page, target);
  }

  Content::CRCDocProvider* m_store;
};

}  // namespace

void ImportNavigation(CLayoutDocument& document, bool withOutline) {
  if (document.GetPageCount() == 0) return;
  ISmartPtr<IBaseDocument> source = document.GetSource();
  auto run = [&](IBaseDocument* pdfDocument, Viewer::IViewableDocument* viewable, IBaseDocument* ref) {
    auto* pdf = dynamic_cast<PDF::IDocument*>(pdfDocument);
    if (!pdf || pdfDocument->GetType() != DocumentKindPDF || !viewable) return;
    CImport import(document, pdf, viewable, ref);
    import.NamedDestinations();
    if (withOutline) import.Outline();
    import.Links();
  };
  if (source) run(source.Get(), document.GetSourceViewable(), nullptr);
  auto* rich = source && source->GetType() == DocumentKindRichText
                   ? dynamic_cast<Content::IRCDocExtension*>(source.Get())
                   : nullptr;
  if (rich && rich->GetPageProvider() && document.GetSourceViewable()) {
    CRichImport import(document, rich->GetPageProvider(), document.GetSourceViewable());
    import.Anchors();
    if (withOutline) import.Outline();
    import.Links();
  }
  tq_vector<IBaseDocument*> referenced;
  for (uint32_t i = 0; i < document.GetPageCount(); ++i) {
    CPage* page = document.GetPageAt(i);
    for (uint32_t j = 0; j < page->GetPlaceholderCount(); ++j) {
      IBaseDocument* ref = page->GetPlaceholderAt(j)->GetRefDocument();
      if (ref && std::find(referenced.begin(), referenced.end(), ref) == referenced.end())
        referenced.push_back(ref);
    }
  }
  for (IBaseDocument* ref : referenced) {
    ISmartPtr<Viewer::IViewableDocument> viewable = document.GetViewableFor(ref);
    run(ref, viewable.Get(), ref);
  }
}

}  // namespace Layout
}  // namespace TQ
