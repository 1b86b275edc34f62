#include "engine/viewer/page_pass.h"

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Viewer {

namespace {

void LogPage(int32_t level, const char* text, int32_t page) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: " << text << page;
}

}  // namespace

CPagePass::CPagePass(CCanvas* canvas, IViewerConfig* settings, IViewerDocController* controller,
                     IViewableDocument* document, const tq_rect& clip)
    : m_clip(clip),
      m_origin(canvas->GetViewOrigin()),
      m_canvas(canvas),
      m_settings(settings),
      m_document(document),
      m_controller(controller) {}

tq_rect CPagePass::ViewRect(int32_t page) {
  tq_rect r;
  m_canvas->GetPageRect(page, r);
  r.x += m_origin.x;
  r.y += m_origin.y;
  return r;
}

bool CPagePass::StartPass(Graphics::IDrawingContext* target) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  target->BeginDraw();
  if (drawing) drawing->Clear(m_settings->GetBackgroundColor(), true, 1);
  const double border = m_settings->GetBorderWidth();
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  for (int32_t page : visible) {
    const tq_rect r = ViewRect(page);
    if (!drawing) continue;
    drawing->DrawRectangle(r, m_settings->GetPageColor(), false, 0, 1, 1, nullptr, false);
    if (border != 0) {
      const tq_rect frame{r.x - border / 2, r.y - border / 2, r.width + border, r.height + border};
      drawing->DrawRectangle(frame, m_settings->GetFrameColor(), true, border, 1, 1, nullptr, false);
    }
  }
  if (visible.empty()) {
    target->EndDraw();
    return false;
  }
  return DrawPages(target);
}

bool CPagePass::DrawPages(Graphics::IDrawingContext* target) {
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  bool result = false;
  while (m_next < visible.size()) {
    const int32_t page = visible[m_next];
    const tq_rect r = ViewRect(page);
    const bool overlaps = r.x < m_clip.x + m_clip.width && m_clip.x < r.x + r.width &&
                          r.y < m_clip.y + m_clip.height && m_clip.y < r.y + r.height;
    if (!overlaps) {
      ++m_next;
      continue;
    }
    const bool wasNew = m_newPage;
    if (wasNew) LogPage(5, "Page w/o cache: ", page);
    const bool more = DrawPageBlock(target, page, {r.x, r.y});
    if (!more) {
      ++m_next;
      m_newPage = m_next < visible.size();
      result = m_newPage;
      if (wasNew) continue;
    } else {
      result = true;
    }
    if (m_settings->GetRenderOptionA() != 0) return result;
  }
  return false;
}

bool CPagePass::DrawPageBlock(Graphics::IDrawingContext* target, int32_t page, const tq_point& position) {
  if (!m_newPage) return target->RenderStep(false);
  LogPage(6, "Page block ", page);
  m_newPage = false;
  if (m_controller)
    return m_controller->BeginPageDrawing(target, static_cast<uint32_t>(page), position.x, position.y);
  if (!m_document) return false;
  tq_matrix matrix;
  m_canvas->GetPageMatrix(page, matrix);
  matrix.Translate(m_origin.x, m_origin.y, true);
  tq_matrix own;
  m_document->GetPageMatrix(static_cast<uint32_t>(page), own, 0, m_document->GetResolution(), 1, 0, 0);
  own.Multiply(matrix, true);
  return m_document->DrawPageDefault(static_cast<uint32_t>(page), target, own, 0);
}

}  // namespace TQ::Viewer
