/*
 * Presents a single page on which one decoration is being edited, either a layout page or a
 * provider's sample page. The constructor used decides which: it records the page size and the
 * decoration's rectangle, and DrawPage later goes to the provider if there is one and to the
 * layout page otherwise. Both routes hand the edited decoration on so that it can be left out of
 * the drawing. The page index must be 0.
 */
#include "engine/layout/providers/deco_viewable.h"

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/layout_renderer.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"

namespace TQ {
namespace Layout {

ISmartPtr<Viewer::IViewableDocument> MakeProviderDecoViewable(IRefObject* provider, IProviderEx* face,
                                                              IDecoElement* edited, int32_t index) {
  return ISmartPtr<Viewer::IViewableDocument>::Adopt(new CDecoViewable(edited, provider, face, index));
}

ISmartPtr<Viewer::IViewableDocument> CreatePageDecoViewable(CPage* page, IDecoElement* decoration,
                                                            int32_t placeholder, const tq_matrix* matrix) {
  // The constructor uses the page and the placeholder index unchecked, so both are tested here
  // first.
  if (!page || !decoration || placeholder < -1 ||
      (placeholder >= 0 && static_cast<uint32_t>(placeholder) >= page->GetPlaceholderCount()))
    ThrowEngineError(ErrorInvalidParam);
  return ISmartPtr<Viewer::IViewableDocument>::Adopt(
      new CDecoViewable(decoration, page, placeholder, matrix));
}

CDecoViewable::CDecoViewable(IDecoElement* decoration, CPage* page, int32_t placeholder,
                             const tq_matrix* matrix)
    : m_document(MakeRef<CDecoDocument>()), m_decoration(decoration), m_page(page) {
  if (matrix) m_matrix = *matrix;
  // Size and rectangle are read once. If the page or the placeholder changes size later, a new
  // view is needed to report it.
  m_width = page->GetWidth();
  m_height = page->GetHeight();
  m_decoRect = placeholder < 0 ? tq_rect{0, 0, m_width, m_height}
                               : page->GetPlaceholder(static_cast<uint32_t>(placeholder))->GetRect();
}

CDecoViewable::CDecoViewable(IDecoElement* decoration, IRefObject* owner, IProviderEx* provider,
                             int32_t index)
    : m_document(MakeRef<CDecoDocument>()),
      m_decoration(decoration),
      m_providerOwner(owner),
      m_provider(provider),
      m_providerPage(index) {
  const tq_size size = provider->GetPageSize(index);
  m_width = size.width;
  m_height = size.height;
  // The rectangle can be smaller than the page: for a booklet, index 1 or 2 gives one half, while
  // the page size stays that of the whole sheet.
  m_decoRect = provider->GetPageBox(index);
}

void CDecoViewable::GetPageBox(uint32_t index, double& width, double& height) {
  if (index != 0) ThrowEngineError(ErrorOutOfRange);
  width = m_width;
  height = m_height;
}

// The added reference belongs to the caller, who has to release it.
IBaseDocument* CDecoViewable::GetDocument() {
  m_document->AddRef();
  return m_document.Get();
}

// The page is centred on the origin, scaled, turned, and moved so that the turned page starts at
// the offset. A 600 by 800 page at resolution 144, zoom 1 and rotation 90 has s = 2 and swapped
// sides, so its centre lands at the offset plus (800, 600). The view's own matrix comes before all
// of this.
void CDecoViewable::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                  double zoom, double offsetX, double offsetY) {
  if (index != 0) ThrowEngineError(ErrorOutOfRange);
  const double s = resolution / 72 * zoom;
  const int32_t turn = rotation % 360;
  const bool upright = turn % 180 == 0;
  const double W = upright ? m_width : m_height, H = upright ? m_height : m_width;
  matrix = m_matrix;
  matrix.Translate(-m_width / 2, -m_height / 2, true);
  matrix.Scale(s, s, true);
  if (turn != 0) matrix.Rotate(turn, true);
  matrix.Translate(offsetX + s * W / 2, offsetY + s * H / 2, true);
}

bool CDecoViewable::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                             uint32_t flags, uint32_t extra) {
  if (index != 0) ThrowEngineError(ErrorOutOfRange);
  if (m_provider) {
    // Drawing is ended only if this call began it, also when the provider throws, so that a
    // caller's open drawing is left open.
    const bool opened = context->BeginDraw();
    bool drawn = false;
    try {
      drawn = m_provider->DrawPage(context, m_providerPage, &matrix, m_decoration.Get());
    } catch (...) {
      if (opened) context->EndDraw();
      throw;
    }
    if (opened) context->EndDraw();
    return drawn;
  }
  if (!m_page) return false;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing || !m_page->GetDocument()) ThrowEngineError(ErrorInvalidParam);
  const tq_rect box{0, 0, m_page->GetWidth(), m_page->GetHeight()};
  return drawing->StartRendering(new Graphics::CLayoutRenderer(m_page, context, extra, m_decoration.Get()),
                                 &matrix, &box, flags);
}

ISmartPtr<Content::IRichContentEx> CDecoViewable::GetDecoContent(tq_rect& rect) {
  // The rectangle is written before the test, so the caller gets it even when null is returned.
  rect = m_decoRect;
  if (!m_decoration) return nullptr;
  return ISmartPtr<Content::IRichContentEx>(m_decoration->GetContent());
}

}  // namespace Layout
}  // namespace TQ
