/*
 * Implements a layout page: its size, its ordered placeholders, and its drawing onto a context or
 * into a new bitmap. Changes are checked before they are stored, so a refused size or index leaves
 * the page as it was. Drawing hands a layout renderer to the context and may finish in several
 * steps; the bitmap path runs those steps to the end itself. The back and over layers are raw
 * pointers, which must be dropped through ForgetLayer before the layers are deleted.
 */
#include "engine/layout/layout_page.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/layout_renderer.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/navigation.h"
#include "engine/layout/providers/deco_viewable.h"
#include "engine/layout/placeholder.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Layout {

namespace {

// Moves one item to index `to` and shifts those between by one place. With A, B, C, D, moving 0 to
// 2 gives B, C, A, D, and moving 3 to 1 gives A, D, B, C. Equal indices return before the range
// check and change nothing.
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
  // The stored height already passed this check, so only the new width can fail it.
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
  // The cycle test comes first, so a document that leads back to this layout is refused before a
  // viewable is obtained for it.
  m_document->CheckNoCycle(document);
  ISmartPtr<Viewer::IViewableDocument> viewable = m_document->GetViewableFor(document);
  if (!dynamic_cast<Viewer::IDocumentProvider*>(viewable.Get())) ThrowEngineError(ErrorInvalidParam);
  // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
  if (pageIndex < 0 || static_cast<uint32_t>(pageIndex) >= viewable->GetPageCount())
    ThrowEngineError(ErrorOutOfRange);
  return AddPlaceholderFor(document, viewable.Get(), pageIndex);
}

IPlaceholderEx* CPage::AddPlaceholderFor(IBaseDocument* document, Viewer::IViewableDocument* viewable,
                                         int32_t pageIndex) {
  // Repeated here for callers that do not come through AddPlaceholderRef; without a document there
  // is nothing to trace.
  if (document && m_document) m_document->CheckNoCycle(document);
  m_placeholders.push_back(MakeRef<CPlaceholderRef>(this, document, viewable, pageIndex));
  return m_placeholders.back().Get();
}

void CPage::MovePlaceholder(uint32_t from, uint32_t to) { MoveItem(m_placeholders, from, to); }

void CPage::RemovePlaceholder(uint32_t index) {
  if (index >= m_placeholders.size()) ThrowEngineError(ErrorOutOfRange);
  m_placeholders.erase(m_placeholders.begin() + index);
}

// Turns the page about its centre, then shifts it so that the turned box starts at (x, y). A
// quarter turn swaps the sides used for that shift. For a 600 by 800 page at rotation 90,
// resolution 144, zoom 1 and x = y = 0, s is 2 and the centre lands on (800, 600), the middle of a
// 1600 by 1200 box.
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

bool CPage::Draw(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags,
                 uint32_t extra) {
  auto* extended = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!extended || !m_document) ThrowEngineError(ErrorInvalidParam);
  const tq_matrix identity;
  const tq_rect box{0, 0, m_width, m_height};
  return extended->StartRendering(new Graphics::CLayoutRenderer(this, context, extra, nullptr),
                                  matrix ? matrix : &identity, &box, flags);
}

bool CPage::DrawForPrint(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags,
                         uint32_t extra) {
  return Draw(context, matrix, flags | kDrawForPrint, extra);
}

ISmartPtr<Viewer::IViewableDocument> CPage::CreateDecoViewable(IDecoElement* decoration, int32_t placeholder) {
  return CreatePageDecoViewable(this, decoration, placeholder, nullptr);
}

ISmartPtr<Graphics::IBitmapDataEx> CPage::RenderToBitmap(const ColorRecord& background,
                                                         const tq_matrix* matrix, uint32_t flags,
                                                         uint32_t extra) {
  tq_rect area{0, 0, m_width, m_height};
  if (matrix) matrix->TransformRect(area);
  // The finite test also stops NaN, and the lower bound ensures that the truncated sizes below are
  // at least one pixel.
  if (!std::isfinite(area.width) || !std::isfinite(area.height) || !(area.width >= 1) || !(area.height >= 1))
    ThrowEngineError(ErrorInvalidParam);
  // The pixel budget is checked before anything is allocated.
  if (std::floor(area.width) * std::floor(area.height) > static_cast<double>(Filters::GetPixelLimit()))
    ThrowEngineError(ErrorOutOfMemory);
  // Fractions are dropped just as in the budget check, so 612.7 gives 612 pixels in both places.
  const auto width = static_cast<uint32_t>(area.width);
  const auto height = static_cast<uint32_t>(area.height);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  const uint8_t alpha = PDF::BackgroundAlpha(background);
  // The background is laid down in its own begin and end pair, before the page starts drawing over
  // it.
  context->BeginDraw();
  context->Clear(background, true, alpha / 255.0);
  context->EndDraw();
  context->SetQualityLevel(0);
  tq_matrix placed = matrix ? *matrix : tq_matrix();
  // The bitmap starts at the mapped page's corner.
  placed.Translate(-area.x, -area.y, true);
  // True means that work is left, so the loop steps until the page is complete and only then takes
  // the bitmap.
  for (bool more = Draw(context.Get(), &placed, flags, extra); more;) more = context->RenderStep(false);
  return ISmartPtr<Graphics::IBitmapDataEx>::Adopt(PDF::TakeRenderedBitmap(context.Get(), alpha, 0));
}

// Must run while the removed subtree still exists, because the test climbs parent pointers from
// the held layer. A held layer below the removed one is dropped too, since it is deleted along
// with it.
void CPage::ForgetLayer(const ILayer* layer) {
  if (Within(m_backLayer, layer)) m_backLayer = nullptr;
  if (Within(m_overLayer, layer)) m_overLayer = nullptr;
  for (auto& placeholder : m_placeholders) placeholder->ForgetLayer(layer);
}

}  // namespace Layout
}  // namespace TQ
