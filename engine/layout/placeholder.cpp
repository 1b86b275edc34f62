/*
 * Checks the values given to a placeholder and resolves its page index. A plain placeholder looks
 * up the source through its page and layout document on each call, so a stored index can be valid
 * now and read as -1 once the source changes. A reference placeholder fixes its document, viewable
 * and index at construction.
 */
#include "engine/layout/placeholder.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/layout_page.h"

namespace TQ {
namespace Layout {

namespace {

bool Within(ILayer* layer, const ILayer* removed) {
  // A null layer, or one that is not a CLayoutLayer, makes the cast null and counts as outside the
  // subtree.
  auto* own = dynamic_cast<CLayoutLayer*>(layer);
  return own && own->IsWithin(removed);
}

}  // namespace

CPlaceholder::~CPlaceholder() = default;

int32_t CPlaceholder::GetPageIndex() {
  CLayoutDocument* document = m_page ? m_page->GetDocument() : nullptr;
  Viewer::IViewableDocument* source = document ? document->GetSourceViewable() : nullptr;
  if (!source || m_pageIndex < 0 || static_cast<uint32_t>(m_pageIndex) >= source->GetPageCount()) return -1;
  return m_pageIndex;
}

void CPlaceholder::SetPageIndex(int32_t index) {
  CLayoutDocument* document = m_page ? m_page->GetDocument() : nullptr;
  Viewer::IViewableDocument* source = document ? document->GetSourceViewable() : nullptr;
  if (!source || index < 0 || static_cast<uint32_t>(index) >= source->GetPageCount())
    ThrowEngineError(ErrorOutOfRange);
  m_pageIndex = index;
}

void CPlaceholder::SetRect(const tq_rect& rect) {
  // Checked before the assignment, so a refused rectangle leaves the old one in place: a width of
  // 0.5 is refused, 1 is accepted.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height) || !(rect.width >= 1) || !(rect.height >= 1))
    ThrowEngineError(ErrorInvalidParam);
  m_rect = rect;
}

void CPlaceholder::ForgetLayer(const ILayer* layer) {
  // The layer members are uncounted pointers, and Within reads through them, so this has to run
  // while the layers still exist.
  if (Within(m_layer, layer)) m_layer = nullptr;
  if (Within(m_backLayer, layer)) m_backLayer = nullptr;
  if (Within(m_overLayer, layer)) m_overLayer = nullptr;
}

CPlaceholderRef::CPlaceholderRef(CPage* page, IBaseDocument* document, Viewer::IViewableDocument* viewable,
                                 int32_t index)
    : CPlaceholder(page) {
  // A bad index leaves both pointers null and the index at -1, so IsReference answers false
  // instead of the constructor failing.
  if (viewable && index >= 0 && static_cast<uint32_t>(index) < viewable->GetPageCount()) {
    m_document = ISmartPtr<IBaseDocument>(document);
    m_viewable = ISmartPtr<Viewer::IViewableDocument>(viewable);
    m_pageIndex = index;
  }
}

CPlaceholderRef::~CPlaceholderRef() = default;

void CPlaceholderRef::SetPageIndex(int32_t) { ThrowEngineError(ErrorInvalidUse); }

}  // namespace Layout
}  // namespace TQ
