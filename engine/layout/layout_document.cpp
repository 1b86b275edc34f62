#include "engine/layout/layout_document.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/content/model/rich_content.h"
#include "engine/documents/composite_document.h"
#include "engine/documents/document_nesting.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/navigation.h"
#include "engine/layout/navigation_import.h"
#include "engine/layout/package.h"
#include "engine/layout/placeholder.h"
#include "engine/layout/providers/provider_factory.h"
#include "engine/layout/viewable_document.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/xps/core_props.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"

namespace TQ {
namespace Layout {

CLayoutDocument::CLayoutDocument() : m_outline(MakeRef<COutlineItem>(u"", nullptr)) {}

CLayoutDocument::~CLayoutDocument() {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4)) {
    log->StartLine();
    log->WriteNarrow("Release layout doc");
    log->EndLine();
  }
  Close();
  m_decoStore.Clear();
}

Viewer::IViewableDocument* CLayoutDocument::CreateViewable() {
  if (!m_sourceViewable) ThrowEngineError(ErrorInvalidUse);
  return new CViewableDocument(this);
}

CSearchProvider* CLayoutDocument::CreateSearchProvider() {
  if (!m_sourceViewable) ThrowEngineError(ErrorInvalidUse);
  return CSearchProvider::CreateFor(this);
}

CPrintProvider* CLayoutDocument::CreatePrintProvider() {
  if (!m_sourceViewable) ThrowEngineError(ErrorInvalidUse);
  return CPrintProvider::CreateFor(this, nullptr);
}

void CLayoutDocument::Close() {
  for (auto& page : m_pages) page->Detach();
  m_pages.clear();
  SetSource(nullptr);
  m_rootLayer.reset();
  m_bookmarks.clear();
  m_outline = MakeRef<COutlineItem>(u"", nullptr);
  m_viewables.clear();
  m_viewableDocuments.clear();
}

bool CLayoutDocument::LeadsTo(const CLayoutDocument* layout) {
  // Breadth over the documents this one shows: its source, the documents of its reference
  // placeholders and of its viewable cache, and the parts of composites and fragments.
  std::unordered_set<IBaseDocument*> seen;
  tq_vector<IBaseDocument*> pending{static_cast<IDocument*>(this)};
  while (!pending.empty()) {
    IBaseDocument* current = pending.back();
    pending.pop_back();
    if (!current || !seen.insert(current).second) continue;
    if (current != static_cast<IDocument*>(this) && current == static_cast<const IDocument*>(layout))
      return true;
    if (auto* other = dynamic_cast<CLayoutDocument*>(current)) {
      pending.push_back(other->m_source.Get());
      for (auto& document : other->m_viewableDocuments) pending.push_back(document.Get());
      for (auto& page : other->m_pages)
        for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i)
          pending.push_back(page->GetPlaceholderAt(i)->GetRefDocument());
    } else if (auto* composite = dynamic_cast<ICompositeDocument*>(current)) {
      for (uint32_t i = 0, n = composite->GetCount(); i < n; ++i)
        pending.push_back(composite->GetAt(i).Get());
    } else if (auto* fragment = dynamic_cast<IFragmentDocument*>(current)) {
      pending.push_back(fragment->GetSource().Get());
    }
  }
  return false;
}

void CLayoutDocument::CheckNoCycle(IBaseDocument* document) {
  if (!document) return;
  if (document == static_cast<IDocument*>(this)) ThrowEngineError(ErrorInvalidParam);
  if (auto* layout = dynamic_cast<CLayoutDocument*>(document); layout && layout->LeadsTo(this))
    ThrowEngineError(ErrorInvalidParam);
  // Composites and fragments may hold this document further down.
  if (!dynamic_cast<CLayoutDocument*>(document)) {
    auto probe = MakeRef<CLayoutDocument>();
    probe->m_source = ISmartPtr<IBaseDocument>(document);
    const bool loops = probe->LeadsTo(this);
    probe->m_source.Reset();
    if (loops) ThrowEngineError(ErrorInvalidParam);
  }
}

void CLayoutDocument::SetSource(IBaseDocument* document) {
  if (!document) {
    m_sourceViewable.Reset();
    m_source.Reset();
    return;
  }
  CheckNoCycle(document);
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  if (!dynamic_cast<Viewer::IDocumentProvider*>(viewable.Get())) ThrowEngineError(ErrorInvalidParam);
  m_source = ISmartPtr<IBaseDocument>(document);
  m_sourceViewable = std::move(viewable);
}

IPageEx* CLayoutDocument::GetPage(uint32_t index) {
  if (index >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  return m_pages[index].Get();
}

IPageEx* CLayoutDocument::AddPage(double width, double height) {
  return InsertPage(static_cast<uint32_t>(m_pages.size()), width, height);
}

IPageEx* CLayoutDocument::InsertPage(uint32_t index, double width, double height) {
  if (index > m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  auto page = MakeRef<CPage>(this, width, height);
  CPage* raw = page.Get();
  m_pages.insert(m_pages.begin() + index, std::move(page));
  return raw;
}

void CLayoutDocument::AppendPage(ISmartPtr<CPage> page) {
  if (!page || page->GetDocument() != this) ThrowEngineError(ErrorInvalidParam);
  m_pages.push_back(std::move(page));
}

void CLayoutDocument::MovePage(uint32_t from, uint32_t to) {
  if (from == to) return;
  if (from >= m_pages.size() || to >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  if (from < to)
    std::rotate(m_pages.begin() + from, m_pages.begin() + from + 1, m_pages.begin() + to + 1);
  else
    std::rotate(m_pages.begin() + to, m_pages.begin() + from, m_pages.begin() + from + 1);
}

void CLayoutDocument::RemovePage(uint32_t index) {
  if (index >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  m_pages[index]->Detach();
  m_pages.erase(m_pages.begin() + index);
}

int32_t CLayoutDocument::IndexOfPage(IPage* page) {
  if (!page) return -1;
  for (size_t i = m_pages.size(); i-- > 0;)
    if (static_cast<IPage*>(m_pages[i].Get()) == page) return static_cast<int32_t>(i);
  return -1;
}

IDecoElementEx* CLayoutDocument::CreateDecoElement() {
  ISmartPtr<Content::IRichContentEx> content = m_decoStore.AddPage(0, 0, 0);
  return new CDecoElement(content.Get(), &m_decoStore);
}

IProvider* CLayoutDocument::CreateProvider(int32_t type) { return CreateLayoutProvider(this, type); }

IPackage* CLayoutDocument::CreatePackage() { return new CPackage(this); }

ILayer* CLayoutDocument::GetLayers(uint32_t flags) {
  if (!m_rootLayer) m_rootLayer = std::make_unique<CLayoutLayer>(this, nullptr, nullptr);
  auto* pdf = dynamic_cast<PDF::IDocument*>(m_source.Get());
  if ((flags & kLayersFromSource) && pdf && m_source->GetType() == DocumentKindPDF) {
    PDF::CLayers* groups = pdf->GetLayers();
    PDF::ILayersOrderEx* order = groups ? static_cast<PDF::ILayersEx*>(groups)->GetOrder() : nullptr;
    if (order) {
      // Depth-first over the order tree with an explicit stack; a group met twice (an order that
      // names it under two parents, or loops) is bound once. A broken order costs the rest of
      // the import, not the layers.
      std::unordered_set<PDF::INamedLayer*> bound;
      tq_vector<ISmartPtr<PDF::INamedLayer>> held;
      struct Step {
        PDF::INamedLayer* parent;
        PDF::INamedLayer* previous;
        CLayoutLayer* layer;
        uint32_t depth;
      };
      tq_vector<Step> stack{{nullptr, nullptr, m_rootLayer.get(), 0}};
      try {
        while (!stack.empty()) {
          Step& step = stack.back();
          auto group = ISmartPtr<PDF::INamedLayer>::Adopt(order->GetNextChild(step.previous, step.parent));
          if (!group) {
            stack.pop_back();
            continue;
          }
          held.push_back(group);
          step.previous = group.Get();
          if (!bound.insert(group.Get()).second || step.depth >= kMaxTreeDepth) continue;
          CLayoutLayer* parentLayer = step.layer;
          if (step.depth == 0) {
            ISmartPtr<IStr> name = group->GetName();
            if (name && parentLayer->FindChild(name->GetText())) continue;
          }
          CLayoutLayer* child = parentLayer->AddBoundChild(group.Get());
          const uint32_t depth = step.depth + 1;
          stack.push_back({group.Get(), nullptr, child, depth});
        }
      } catch (const CException& e) {
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
    }
  }
  return m_rootLayer.get();
}

void CLayoutDocument::OnLayerRemoved(ILayer* layer) {
  for (auto& page : m_pages) page->ForgetLayer(layer);
}

void CLayoutDocument::ResetNavigation(uint32_t flags) {
  m_bookmarks.clear();
  m_outline = MakeRef<COutlineItem>(u"", nullptr);
  for (auto& page : m_pages) page->GetLinks().clear();
  if (!(flags & kNavigationNoImport)) ImportNavigation(*this, (flags & kNavigationWithOutline) != 0);
}

void CLayoutDocument::AddBookmark(const char16_t* name, const tq_rect& rect, int32_t page) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  m_bookmarks[WString(name)] = MakeRef<CBookmark>(page, rect);
}

ISmartPtr<CBookmark> CLayoutDocument::FindBookmark(const char16_t* name) {
  auto found = name ? m_bookmarks.find(WString(name)) : m_bookmarks.end();
  return found == m_bookmarks.end() ? nullptr : found->second;
}

void CLayoutDocument::AddLocalLink(const tq_rect& rect, uint32_t page, int32_t targetPage,
                                   const tq_rect& targetRect) {
  if (page >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  m_pages[page]->GetLinks().push_back(MakeRef<CLocalLink>(rect, targetPage, targetRect));
}

void CLayoutDocument::AddNamedLink(const tq_rect& rect, uint32_t page, const char16_t* name) {
  if (page >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<CBookmark> bookmark = FindBookmark(name);
  if (bookmark)
    m_pages[page]->GetLinks().push_back(MakeRef<CLocalNamedLink>(rect, WString(name), bookmark.Get()));
}

void CLayoutDocument::AddExtLink(const tq_rect& rect, uint32_t page, const char16_t* uri) {
  if (page >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  m_pages[page]->GetLinks().push_back(MakeRef<CExtLink>(rect, uri));
}

void CLayoutDocument::PreparePage(uint32_t index) {
  if (!m_sourceViewable || index >= m_pages.size()) return;
  CPage* page = m_pages[index].Get();
  for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i) {
    CPlaceholder* placeholder = page->GetPlaceholderAt(i);
    const int32_t shown = placeholder->GetPageIndex();
    if (shown < 0) continue;
    // A reference placeholder's index is a page of its own document.
    Viewer::IViewableDocument* viewable = placeholder->GetRefViewable();
    if (!viewable) viewable = m_sourceViewable.Get();
    if (static_cast<uint32_t>(shown) < viewable->GetPageCount())
      viewable->PreparePage(static_cast<uint32_t>(shown));
  }
}

ISmartPtr<COutlineItem> CLayoutDocument::GetOutline() { return m_outline; }

void CLayoutDocument::SetOutlineRoot(ISmartPtr<COutlineItem> root) {
  m_outline = root ? std::move(root) : MakeRef<COutlineItem>(u"", nullptr);
}

ISmartPtr<Viewer::IViewableDocument> CLayoutDocument::GetViewableFor(IBaseDocument* document) {
  if (!document) return nullptr;
  if (document == m_source.Get()) return m_sourceViewable;
  auto found = m_viewables.find(document);
  if (found != m_viewables.end()) return found->second;
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  m_viewableDocuments.push_back(ISmartPtr<IBaseDocument>(document));
  m_viewables.emplace(document, viewable);
  return viewable;
}

int32_t CLayoutDocument::FindPlaceholder(uint32_t pageIndex, int32_t sourcePageIndex,
                                         IBaseDocument* refDocument) {
  if (pageIndex >= m_pages.size()) return -1;
  CPage* page = m_pages[pageIndex].Get();
  for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i) {
    CPlaceholder* placeholder = page->GetPlaceholderAt(i);
    if (placeholder->GetPageIndex() != sourcePageIndex) continue;
    if (refDocument && placeholder->GetRefDocument() != refDocument) continue;
    return static_cast<int32_t>(i);
  }
  return -1;
}

bool CLayoutDocument::ExpandDecoAutoText(IDecoElement* element, int32_t pageIndex, int32_t placeholderIndex) {
  Content::IRichContentEx* content = element ? element->GetContent() : nullptr;
  if (!content) return false;
  SetCurrent(pageIndex, placeholderIndex);
  bool expanded = false;
  try {
    expanded = content->UpdateAutoText(this, pageIndex);
  } catch (...) {
    SetCurrent(-1, -1);
    throw;
  }
  SetCurrent(-1, -1);
  return expanded;
}

ISmartPtr<Graphics::ID2DContext> CLayoutDocument::RenderSourcePage(uint32_t index, const tq_size& size,
                                                                   Graphics::IDrawingContext* context,
                                                                   uint32_t flags, uint32_t extra) {
  if (!m_sourceViewable || index >= m_sourceViewable->GetPageCount()) return nullptr;
  auto* extended = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!extended) ThrowEngineError(ErrorInvalidParam);
  double w = 0, h = 0;
  m_sourceViewable->GetPageBox(index, w, h);
  if (!(w >= 1.0) || !(h >= 1.0)) return nullptr;
  const double s = std::min(size.width / w, size.height / h);
  if (!std::isfinite(s) || !(s > 0)) return nullptr;
  // The page at zoom s, in pixels at 96 per inch of its size in points.
  const double unitsToPoints = 72.0 / m_sourceViewable->GetResolution();
  auto toPixels = [](double points) { return std::floor(std::max(0.0, points * 96.0 / 72.0 + 0.5)); };
  const double pw = toPixels(w * s * unitsToPoints), ph = toPixels(h * s * unitsToPoints);
  if (pw < 1 || ph < 1 || pw * ph > static_cast<double>(Filters::GetPixelLimit())) return nullptr;
  ISmartPtr<Graphics::ID2DContext> target =
      extended->CreateCompatibleContext(static_cast<uint32_t>(pw), static_cast<uint32_t>(ph), nullptr);
  if (!target) return nullptr;
  // The kept page is drawn for the provider, not for whoever drives `context`.
  if (auto* targetEx = dynamic_cast<Graphics::IDrawingContextEx*>(target.Get())) targetEx->SetCallerValue(0);
  tq_matrix matrix;
  m_sourceViewable->GetPageMatrix(index, matrix, 0, m_sourceViewable->GetResolution(), s, 0, 0);
  // The context draws at 96 per inch: scale the points the matrix gives into its pixels.
  matrix.Scale(96.0 / 72.0, 96.0 / 72.0, true);
  target->SetQualityLevel(0);
  for (bool more = m_sourceViewable->DrawPage(index, target.Get(), matrix, flags, extra); more;)
    more = target->RenderStep(false);
  return target;
}

WString CLayoutDocument::GetAutoTextValue(char16_t code, int32_t sourcePageIndex) {
  if (!m_source || !m_sourceViewable) return {};
  if (m_source->GetType() == DocumentKindPDF) {
    auto* pdf = dynamic_cast<PDF::IDocument*>(m_source.Get());
    if (!pdf) return {};
    if (code == 0xE002) {
      WString label;
      if (sourcePageIndex >= 0 && static_cast<uint32_t>(sourcePageIndex) < m_sourceViewable->GetPageCount())
        m_sourceViewable->GetPageLabel(label, static_cast<uint32_t>(sourcePageIndex));
      return label;
    }
    const char16_t* key = code == 0xE004   ? u"Title"
                          : code == 0xE005 ? u"Subject"
                          : code == 0xE006 ? u"Author"
                                           : nullptr;
    if (!key) return {};
    PDF::IDocProperties* properties = pdf->GetDocProperties();
    ISmartPtr<IStr> text = properties ? properties->GetInfoText(key) : nullptr;
    return text ? WString(text->GetText()) : WString();
  }
  if (m_source->GetType() == DocumentKindXpsDocument || m_source->GetType() == DocumentKindXpsPackage) {
    XPS::CPackage* package = nullptr;
    if (auto* xps = dynamic_cast<XPS::IDocument*>(m_source.Get()))
      package = xps->GetPackage();
    else
      package = dynamic_cast<XPS::CPackage*>(m_source.Get());
    // A damaged core-properties part costs the value, never the drawing.
    XPS::ICoreProperties* properties = nullptr;
    try {
      properties = package ? package->GetCoreProps() : nullptr;
    } catch (const CException& e) {
      if (e.GetCode() == ErrorOutOfMemory) throw;
    }
    if (!properties) return {};
    const char16_t* text = code == 0xE004   ? properties->GetTitle()
                           : code == 0xE005 ? properties->GetSubject()
                           : code == 0xE006 ? properties->GetCreator()
                                            : nullptr;
    return text ? WString(text) : WString();
  }
  return {};
}

bool CLayoutDocument::ExpandAutoText(Content::IAutoTextMacro* macro) {
  if (!macro) return false;
  const char16_t* pattern = macro->GetPattern();
  WString result;
  bool seen = false;
  bool known = true;
  auto number = [&](bool has, uint64_t value) {
    if (!has || value == 0) {
      result += u'?';
      return;
    }
    const std::string digits = std::to_string(value);
    result.append(digits.begin(), digits.end());
  };
  auto text = [&](const WString& value) { result += value.empty() ? WString(u" ") : value; };
  const bool hasPage = m_currentPage >= 0 && static_cast<size_t>(m_currentPage) < m_pages.size();
  CPage* page = hasPage ? m_pages[m_currentPage].Get() : nullptr;
  CPlaceholder* placeholder =
      page && m_currentPlaceholder >= 0 &&
              static_cast<uint32_t>(m_currentPlaceholder) < page->GetPlaceholderCount()
          ? page->GetPlaceholderAt(m_currentPlaceholder)
          : nullptr;
  const int32_t shown = placeholder ? placeholder->GetPageIndex() : -1;
  for (const char16_t* c = pattern; c && *c; ++c) {
    if (*c < 0xE001 || *c > 0xEFFF) {
      result += *c;
      continue;
    }
    seen = true;
    switch (*c) {
      case 0xE001:
        number(page != nullptr, static_cast<uint64_t>(m_currentPage) + 1);
        break;
      case 0xE002:
        text(GetAutoTextValue(0xE002, shown));
        break;
      case 0xE003:
        number(true, m_pages.size());
        break;
      case 0xE004:
      case 0xE005:
      case 0xE006:
        text(GetAutoTextValue(*c, -1));
        break;
      case 0xE00A:
        number(placeholder != nullptr, static_cast<uint64_t>(m_currentPlaceholder) + 1);
        break;
      case 0xE00B:
        number(page != nullptr, page ? page->GetPlaceholderCount() : 0);
        break;
      case 0xE00C:
        number(shown >= 0, static_cast<uint64_t>(shown) + 1);
        break;
      case 0xE00D:
        number(true, m_sourceViewable ? m_sourceViewable->GetPageCount() : 0);
        break;
      default:
        result += u'?';
        known = false;
        break;
    }
  }
  if (seen) macro->SetResult(result.c_str());
  return seen && known;
}

}  // namespace Layout
}  // namespace TQ
