/*
 * Draws the visible pages in steps that the caller repeats while true is returned. StartPass
 * paints backgrounds and frames, decides once whether the cache can serve this pass, and goes on
 * to DrawPages. DrawPages walks the pages with m_next and sends each one through the cache or
 * straight to the target, both ending in DrawPageBlock. m_newPage links the steps: while it is
 * true the next block begins a page, otherwise it continues the one already begun, so StartPass
 * must come first and the same target must follow.
 */
#include "engine/viewer/page_pass.h"

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/text_style.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/doc_controller.h"
#include "engine/viewer/page_cache.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_thumbs.h"

namespace TQ::Viewer {

namespace {

void LogPage(int32_t level, const char* text, int32_t page) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: " << text << page;
}

}  // namespace

// The origin is taken once, so the whole pass uses one placement. With a view origin of -300 and
// an offset of 100, a page at surface x 500 lands at 100.
CPagePass::CPagePass(CCanvas* canvas, IViewerConfig* settings, IViewerDocController* controller,
                     IViewableDocument* document, const tq_rect& clip, const tq_point& offset)
    : m_clip(clip),
      m_origin(canvas->GetViewOrigin().x - offset.x, canvas->GetViewOrigin().y - offset.y),
      m_canvas(canvas),
      m_settings(settings),
      m_document(document),
      m_cache(canvas->GetPageCache()),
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
  // The visible list is walked here for frames and byte counts, and again by DrawPages, which
  // relies on m_next being an index into it.
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  uint64_t needed = 0;
  CViewerThumbs* thumbs = m_canvas->GetThumbs();
  const bool selection = thumbs && thumbs->GetSelectedCount() > 0;
  // With no cache delay or with a thumbnail selection every visible page counts towards the need,
  // whether it is cached or not. Otherwise only pages that Find misses count, and each hit also
  // becomes the newest entry, which keeps it from early eviction.
  const bool countAll = m_settings->GetCacheDelay() == 0 || selection;
  for (int32_t page : visible) {
    const tq_rect r = ViewRect(page);
    double zoom = 0;
    int32_t rotation = 0;
    if (m_cache && (countAll || !m_cache->Find(page, zoom, rotation)))
      needed += uint64_t(r.width) * uint64_t(r.height) * 4;
    if (!drawing) continue;
    drawing->DrawRectangle(r, m_settings->GetPageColor(), false, 0, 1, 1, nullptr, false);
    const bool selected = selection && thumbs->IsPageSelected(static_cast<uint32_t>(page));
    const double border = selected ? thumbs->GetFrameWidth() : m_settings->GetBorderWidth();
    if (border != 0) {
      // The frame grows by half the border on each side: a page at x 100, 200 wide, with border 2
      // gets a frame at 99, 202 wide.
      const tq_rect frame{r.x - border / 2, r.y - border / 2, r.width + border, r.height + border};
      drawing->DrawRectangle(frame, selected ? thumbs->GetFrameColor() : m_settings->GetFrameColor(), true,
                             border, 1, 1, nullptr, false);
    }
  }
  // The cache serves the pass only when every page still to render fits into it at once.
  m_useCache = m_cache && m_cache->GetLimit() >= needed;
  if (visible.empty()) {
    // Drawing is ended here only when there is nothing to show; otherwise the target stays in
    // drawing for the steps that follow.
    target->EndDraw();
    return false;
  }
  return DrawPages(target);
}

// A page finished in its first step lets the loop run on to the next page. A page that needed
// several steps ends the call when the step option is not 0. With option 0 the loop continues
// until all pages are done.
bool CPagePass::DrawPages(Graphics::IDrawingContext* target) {
  const std::vector<int32_t>& visible = m_canvas->GetVisiblePages();
  bool result = false;
  while (m_next < visible.size()) {
    const int32_t page = visible[m_next];
    const tq_rect r = ViewRect(page);
    // Strict comparisons, so a page that only touches the clip's edge is skipped: one ending at x
    // 100 does not overlap a clip starting at 100.
    const bool overlaps = r.x < m_clip.x + m_clip.width && m_clip.x < r.x + r.width &&
                          r.y < m_clip.y + m_clip.height && m_clip.y < r.y + r.height;
    if (!overlaps) {
      ++m_next;
      continue;
    }
    // Saved because drawing the block clears m_newPage, and the decision after the block needs the
    // earlier value.
    const bool wasNew = m_newPage;
    bool more;
    // A page too large for the cache is drawn straight into the view, which clips it.
    if (m_useCache && m_cache->CanHold(uint32_t(r.width), uint32_t(r.height))) {
      more = DrawCachedPage(target, page, r, wasNew);
    } else {
      if (wasNew) LogPage(5, "Page w/o cache: ", page);
      more = DrawPageBlock(target, page, {r.x, r.y});
    }
    if (!more) {
      // Drawn only once the page has no more blocks, so that no later block covers the label.
      DrawLabel(target, page, r);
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

void CPagePass::DrawLabel(Graphics::IDrawingContext* target, int32_t page, const tq_rect& view) {
  CViewerThumbs* thumbs = m_canvas->GetThumbs();
  const int32_t mode = thumbs ? thumbs->GetLabelMode() : 0;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
  // Mode 0 also stands for a missing thumbs object, so thumbs can be used below without another
  // test.
  if (mode == 0 || !drawing || !m_document) return;
  WString label;
  m_document->GetPageLabel(label, static_cast<uint32_t>(page));
  Graphics::TextStyle style;
  // Scaled from 96 per inch to the settings' resolution: size 9 at 192 becomes 18.
  style.size = thumbs->GetLabelFontSize() * m_settings->GetResolution() / 96.0;
  style.flags = 16;
  style.family = u"Calibri";
  style.alignment = mode == 1 ? 1 : 3;
  style.placement = mode == 1 ? 4 : 6;
  style.verticalPlacement = 0;
  const bool selected = thumbs->IsPageSelected(static_cast<uint32_t>(page));
  const ColorRecord& marking = selected ? thumbs->GetFrameColor() : m_settings->GetFrameColor();
  const double gap = m_settings->GetPageGap(), border = m_settings->GetBorderWidth();
  const double margin = 4.0;
  const int32_t backgroundSwitch = 1;
  if (mode == 1) {
    // Below the page, in the gap.
    const tq_rect box{view.x - gap / 2, view.y + view.height + border, view.width + gap, gap - 2 * border};
    drawing->DrawText(style, box, label.c_str(), marking, m_settings->GetBackgroundColor(), margin,
                      backgroundSwitch);
  } else {
    const tq_rect box{view.x, view.y + border, view.width + border, view.height};
    drawing->DrawText(style, box, label.c_str(), m_settings->GetPageColor(), marking, margin,
                      backgroundSwitch);
  }
}

bool CPagePass::DrawCachedPage(Graphics::IDrawingContext* target, int32_t page, const tq_rect& view,
                               bool isNew) {
  double cachedZoom = 0;
  int32_t cachedRotation = 0;
  // A hit in either cache finishes the page in this step, as `more` stays false. A hit in the
  // secondary may have another zoom or rotation, which the values written here reveal.
  Graphics::IDrawingContext* bitmap = m_cache->Find(page, cachedZoom, cachedRotation);
  bool more = false;
  double ratio = 1;
  int32_t turn = 0;
  bool transform = false;
  if (bitmap) {
    LogPage(5, "Page from cache: ", page);
    m_newPage = false;
    ratio = m_canvas->GetZoom() / cachedZoom;
    const int32_t rotation = static_cast<int32_t>(m_canvas->GetRotation());
    // The ratio is cut to thousandths: 1.0005 counts as equal and is copied unscaled, while 0.999
    // is transformed.
    transform = static_cast<int64_t>(ratio * 1000) != 1000 || cachedRotation != rotation;
    // Adding 360 keeps the turn from going negative: from 270 to 0 gives 90.
    turn = (rotation - cachedRotation + 360) % 360;
  } else {
    auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target);
    if (isNew) {
      m_pageBitmap.Reset();
      if (drawing) {
        ISmartPtr<Graphics::ID2DContext> made =
            drawing->CreateCompatibleContext(uint32_t(view.width), uint32_t(view.height), nullptr);
        m_pageBitmap = ISmartPtr<Graphics::IDrawingContext>(made.Get());
      }
      if (!m_pageBitmap) {
        // No bitmap to render into: the page goes straight into the view.
        return DrawPageBlock(target, page, {view.x, view.y});
      }
      auto* pageDrawing = dynamic_cast<Graphics::IDrawingContextEx*>(m_pageBitmap.Get());
      m_pageBitmap->SetQualityLevel(target->GetQualityLevel());
      // The new bitmap is filled with the page colour before the first block, because it is shown
      // after each step, while parts of the page are still undrawn.
      m_pageBitmap->BeginDraw();
      if (pageDrawing) pageDrawing->Clear(m_settings->GetPageColor(), true, 1);
      m_pageBitmap->EndDraw();
      LogPage(5, "Page to cache: ", page);
    }
    more = DrawPageBlock(m_pageBitmap.Get(), page, {0, 0});
    // Added only when complete, so Find does not return a half-drawn page. m_pageBitmap still
    // holds a reference, which keeps the bitmap valid for the copy below even if the cache refuses
    // it.
    if (!more) m_cache->Add(page, m_pageBitmap.Get(), uint64_t(view.width) * uint64_t(view.height) * 4);
    bitmap = m_pageBitmap.Get();
  }
  auto* source = dynamic_cast<Graphics::IDrawingContextEx*>(bitmap);
  if (!source) return more;
  if (!target->IsDrawing()) target->BeginDraw();
  if (!transform) {
    source->DrawToContext(target, nullptr, false, view.x, view.y);
    return more;
  }
  // A bitmap of another zoom or rotation, scaled and turned about the page's centre.
  double w = view.width / ratio, h = view.height / ratio;
  // The view size has the new orientation, the bitmap the old one, so a quarter turn swaps the
  // sides. A 1200 by 900 view at ratio 1.5 gives 800 by 600, swapped to 600 by 800.
  if (turn % 180 != 0) std::swap(w, h);
  tq_matrix m;
  // Centre to the origin, turn, scale, then centre to the middle of the view. For a 600 by 800
  // bitmap at ratio 1.5 without a turn, corner (0, 0) goes to (-300, -400), (-450, -600) and back
  // to (0, 0) of a 900 by 1200 view.
  m.Translate(-w / 2, -h / 2, true);
  m.Rotate(turn, true);
  m.Scale(ratio, ratio, true);
  m.Translate(view.width / 2, view.height / 2, true);
  source->DrawToContext(target, &m, false, view.x, view.y);
  return more;
}

bool CPagePass::DrawPageBlock(Graphics::IDrawingContext* target, int32_t page, const tq_point& position) {
  // A page already begun is continued by the target's own renderer, so page and position matter
  // only for the first block.
  if (!m_newPage) return target->RenderStep(false);
  LogPage(6, "Page block ", page);
  m_newPage = false;
  if (m_controller)
    return m_controller->BeginPageDrawing(target, static_cast<uint32_t>(page), position.x, position.y);
  if (!m_document) return false;
  tq_matrix matrix;
  m_canvas->GetPageMatrix(page, matrix);
  tq_rect surface;
  m_canvas->GetPageRect(page, surface);
  // Takes the page's place on the surface out and puts the wanted position in: a page at surface x
  // 500 drawn at 0 moves by -500.
  matrix.Translate(position.x - surface.x, position.y - surface.y, true);
  tq_matrix own;
  m_document->GetPageMatrix(static_cast<uint32_t>(page), own, 0, m_document->GetResolution(), 1, 0, 0);
  own.Multiply(matrix, true);
  return m_document->DrawPageDefault(static_cast<uint32_t>(page), target, own, 0);
}

}  // namespace TQ::Viewer
