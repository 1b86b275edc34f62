#include "engine/layout/layout_page.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/navigation.h"
#include "engine/layout/placeholder.h"

namespace TQ {
namespace Layout {

namespace {

template <class Vector>
void MoveItem(Vector& items, uint32_t from, uint32_t to) {
  if (from == to) return;
  if (from >= items.size() || to >= items.size()) ThrowEngineError(ErrorOutOfRange);
  if (from < to)
    std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
  else
    std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
}

bool Within(ILayer* layer, const ILayer* removed) {
  auto* own = dynamic_cast<CLayoutLayer*>(layer);
  return own && own->IsWithin(removed);
}

}  // namespace

CPage::CPage(CLayoutDocument* document, double width, double height)
    : m_width(width), m_height(height), m_document(document) {
  CheckPageSize(width, height);
}

CPage::~CPage() = default;

void CPage::SetWidth(double width) {
  CheckPageSize(width, m_height);
  m_width = width;
}

void CPage::SetHeight(double height) {
  CheckPageSize(m_width, height);
  m_height = height;
}

IPlaceholderEx* CPage::GetPlaceholder(uint32_t index) {
  if (index >= m_placeholders.size()) ThrowEngineError(ErrorOutOfRange);
  return m_placeholders[index].Get();
}

IPlaceholderEx* CPage::AddPlaceholder() {
  m_placeholders.push_back(MakeRef<CPlaceholder>(this));
  return m_placeholders.back().Get();
}

IPlaceholderEx* CPage::AddPlaceholderRef(IBaseDocument* document, int32_t pageIndex) {
  if (!document || !m_document) ThrowEngineError(ErrorInvalidParam);
  m_document->CheckNoCycle(document);
  ISmartPtr<Viewer::IViewableDocument> viewable = m_document->GetViewableFor(document);
  if (!dynamic_cast<Viewer::IDocumentProvider*>(viewable.Get())) ThrowEngineError(ErrorInvalidParam);
  if (pageIndex < 0 || static_cast<uint32_t>(pageIndex) >= viewable->GetPageCount())
    ThrowEngineError(ErrorOutOfRange);
  return AddPlaceholderFor(document, viewable.Get(), pageIndex);
}

IPlaceholderEx* CPage::AddPlaceholderFor(IBaseDocument* document, Viewer::IViewableDocument* viewable,
                                         int32_t pageIndex) {
  if (document && m_document) m_document->CheckNoCycle(document);
  m_placeholders.push_back(MakeRef<CPlaceholderRef>(this, document, viewable, pageIndex));
  return m_placeholders.back().Get();
}

void CPage::MovePlaceholder(uint32_t from, uint32_t to) { MoveItem(m_placeholders, from, to); }

void CPage::RemovePlaceholder(uint32_t index) {
  if (index >= m_placeholders.size()) ThrowEngineError(ErrorOutOfRange);
  m_placeholders.erase(m_placeholders.begin() + index);
}

void CPage::GetPageMatrix(tq_matrix& matrix, int32_t rotation, uint32_t resolution, double zoom, double x,
                          double y) {
  const double s = resolution / 72.0 * zoom;
  const bool quarter = (rotation % 180) != 0;
  const double w = quarter ? m_height : m_width;
  const double h = quarter ? m_width : m_height;
  matrix = tq_matrix();
  matrix.Translate(-m_width / 2, -m_height / 2, true);
  matrix.Scale(s, s, true);
  matrix.Rotate(rotation, true);
  matrix.Translate(x + s * w / 2, y + s * h / 2, true);
}

bool CPage::Draw(Graphics::IDrawingContext*, const tq_matrix*, uint32_t, uint32_t) {
  ThrowEngineError(ErrorNotImplemented);
}

bool CPage::DrawForPrint(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags,
                         uint32_t extra) {
  return Draw(context, matrix, flags | kDrawForPrint, extra);
}

ISmartPtr<Graphics::IBitmapData> CPage::RenderToBitmap(const ColorRecord&, const tq_matrix*, uint32_t, uint32_t) {
  ThrowEngineError(ErrorNotImplemented);
}

void CPage::ForgetLayer(const ILayer* layer) {
  if (Within(m_backLayer, layer)) m_backLayer = nullptr;
  if (Within(m_overLayer, layer)) m_overLayer = nullptr;
  for (auto& placeholder : m_placeholders) placeholder->ForgetLayer(layer);
}

}  // namespace Layout
}  // namespace TQ
