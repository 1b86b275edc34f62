#include "engine/graphics/renderers/layout_renderer.h"

#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"

namespace TQ {
namespace Graphics {

namespace {

bool Hidden(Layout::ILayer* layer) { return layer && !layer->IsVisible(); }

// How deep layouts are drawn inside layouts on this thread; a layout that shows itself through
// another document stops here instead of recursing without end.
class CDrawNesting {
 public:
  CDrawNesting() : m_ok(++Depth() <= Layout::kMaxDrawNesting) {}
  ~CDrawNesting() { --Depth(); }
  CDrawNesting(const CDrawNesting&) = delete;
  CDrawNesting& operator=(const CDrawNesting&) = delete;
  bool Ok() const { return m_ok; }

 private:
  static uint32_t& Depth() {
    thread_local uint32_t depth = 0;
    return depth;
  }
  bool m_ok;
};

}  // namespace

CLayoutRenderer::CLayoutRenderer(Layout::CPage* page, IDrawingContext* context, uint32_t extra,
                                 Layout::IDecoElement* skip)
    : m_document(page->GetDocument()),
      m_page(page),
      m_skip(skip),
      m_pageIndex(m_document ? m_document->IndexOfPage(page) : -1),
      m_context(context),
      m_contextEx(dynamic_cast<IDrawingContextEx*>(context)),
      m_extra(extra) {
  if (!m_contextEx) ThrowEngineError(ErrorInvalidParam);
  m_savedCallerValue = m_contextEx->GetCallerValue();
  m_contextEx->Transform(m_baseTransform, 0);
}

CLayoutRenderer::~CLayoutRenderer() = default;

void CLayoutRenderer::Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip,
                            uint32_t flags) {
  m_oneGo = qualityLevel == 0 || m_page->GetPlaceholderCount() < 2;
  m_hasClip = clip != nullptr;
  if (clip) m_clip = *clip;
  m_pageMatrix = matrix ? *matrix : tq_matrix();
  m_flags = flags;
  if (m_context->IsDrawing()) SetActive(true);
}

void CLayoutRenderer::SetActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  if (active) {
    // The shown pages are drawn for this layout page, not for whoever drives the context.
    m_contextEx->SetCallerValue(0);
    tq_matrix transform = m_pageMatrix;
    m_contextEx->Transform(transform, 2);
    if (m_hasClip) m_contextEx->PushClip(&m_clip);
  } else {
    if (m_hasClip) m_contextEx->PushClip(nullptr);
    tq_matrix base = m_baseTransform;
    m_contextEx->Transform(base, 1);
    m_contextEx->SetCallerValue(m_savedCallerValue);
  }
}

bool CLayoutRenderer::Next() {
  CDrawNesting nesting;
  const uint32_t count = m_page->GetPlaceholderCount();
  if (!nesting.Ok()) {
    m_nextPlaceholder = count;
    return false;
  }
  if (m_nextPlaceholder == 0 && !Hidden(m_page->GetDecoLayer(false)))
    DrawDecoration(m_page->GetBack().Get(), 0, 0, -1);
  do {
    DrawPlaceholder(m_nextPlaceholder);
    ++m_nextPlaceholder;
  } while (m_oneGo && m_nextPlaceholder < count);
  if (m_nextPlaceholder < count) return true;
  if (!Hidden(m_page->GetDecoLayer(true))) DrawDecoration(m_page->GetOver().Get(), 0, 0, -1);
  return false;
}

void CLayoutRenderer::DrawPlaceholder(uint32_t index) {
  if (index >= m_page->GetPlaceholderCount()) return;
  Layout::CPlaceholder* placeholder = m_page->GetPlaceholderAt(index);
  const int32_t shown = placeholder->GetPageIndex();
  if (shown < 0) return;
  Viewer::IViewableDocument* viewable = placeholder->GetRefViewable();
  if (!viewable && m_document) viewable = m_document->GetSourceViewable();
  if (!viewable || static_cast<uint32_t>(shown) >= viewable->GetPageCount()) return;
  if (Hidden(placeholder->GetLayer())) return;
  const tq_rect rect = placeholder->GetRect();
  if (!Hidden(placeholder->GetDecoLayer(false)))
    DrawDecoration(placeholder->GetBack().Get(), rect.x, rect.y, static_cast<int32_t>(index));

  tq_matrix matrix;
  viewable->GetPageMatrix(static_cast<uint32_t>(shown), matrix, 0, viewable->GetResolution(), 1.0, 0, 0);
  matrix.Multiply(placeholder->GetMatrix(), true);
  matrix.Translate(rect.x, rect.y, true);
  matrix.Multiply(m_pageMatrix, true);
  PushSnappedClip(rect);
  try {
    DrawNestedPage(viewable, static_cast<uint32_t>(shown), matrix);
  } catch (...) {
    m_contextEx->PushClip(nullptr);
    throw;
  }
  m_contextEx->PushClip(nullptr);

  if (!Hidden(placeholder->GetDecoLayer(true)))
    DrawDecoration(placeholder->GetOver().Get(), rect.x, rect.y, static_cast<int32_t>(index));
}

void CLayoutRenderer::PushSnappedClip(const tq_rect& rect) {
  // A placeholder clips as a clip on a page does: every pixel its rectangle touches, whole.
  tq_matrix current;
  m_contextEx->Transform(current, 0);
  if (!current.IsRightAngleRotation()) {
    m_contextEx->PushClip(&rect);
    return;
  }
  tq_rect device = rect;
  current.TransformRect(device);
  const double left = std::floor(device.x + 1e-3), top = std::floor(device.y + 1e-3);
  const double right = std::ceil(device.x + device.width - 1e-3),
               bottom = std::ceil(device.y + device.height - 1e-3);
  const tq_rect snapped{left, top, right - left, bottom - top};
  tq_matrix identity;
  m_contextEx->Transform(identity, 1);
  m_contextEx->PushClip(&snapped);
  m_contextEx->Transform(current, 1);
}

void CLayoutRenderer::DrawDecoration(Layout::IDecoElement* element, double x, double y,
                                     int32_t placeholderIndex) {
  if (!element || element == m_skip) return;
  Content::IRichCollectionEx* root = element->GetRootCollection();
  if (!root || root->GetCount() == 0) return;
  if (m_document) m_document->ExpandDecoAutoText(element, m_pageIndex, placeholderIndex);
  auto* extended = dynamic_cast<Layout::IDecoElementEx*>(element);
  tq_rect box{0, 0, 0, 0};
  tq_matrix matrix;
  if (extended) {
    extended->GetFitMatrix(box, matrix);
  } else {
    element->GetContentBox(box);
  }
  matrix.Translate(x, y, true);
  matrix.Multiply(m_pageMatrix, true);
  IRenderer* renderer = m_contextEx->CreateRichContentRenderer(element->GetContent());
  if (!renderer) return;
  RunNested(renderer, matrix, &box, 0);
}

CLayoutRenderer::NestedState CLayoutRenderer::EnterNested() {
  NestedState saved;
  saved.own = m_contextEx->DetachRenderer(saved.stepPass);
  saved.quality = m_context->GetQualityLevel();
  tq_matrix base = m_baseTransform;
  m_contextEx->Transform(base, 1);
  m_context->SetQualityLevel(0);
  return saved;
}

void CLayoutRenderer::LeaveNested(const NestedState& saved) {
  m_context->SetQualityLevel(saved.quality);
  tq_matrix transform = m_pageMatrix;
  m_contextEx->Transform(transform, 2);
  m_contextEx->AttachRenderer(saved.own, saved.stepPass);
}

void CLayoutRenderer::RunNested(IRenderer* renderer, const tq_matrix& matrix, const tq_rect* clip,
                                uint32_t flags) {
  const NestedState saved = EnterNested();
  try {
    if (renderer) {
      for (bool more = m_contextEx->StartRendering(renderer, &matrix, clip, flags); more;)
        more = m_context->RenderStep(false);
    }
  } catch (...) {
    LeaveNested(saved);
    throw;
  }
  LeaveNested(saved);
}

void CLayoutRenderer::DrawNestedPage(Viewer::IViewableDocument* viewable, uint32_t index,
                                     const tq_matrix& matrix) {
  const NestedState saved = EnterNested();
  try {
    for (bool more = viewable->DrawPage(index, m_context, matrix, m_flags | RenderFlagPartialEdges, m_extra);
         more;)
      more = m_context->RenderStep(false);
  } catch (...) {
    LeaveNested(saved);
    throw;
  }
  LeaveNested(saved);
}

}  // namespace Graphics
}  // namespace TQ
