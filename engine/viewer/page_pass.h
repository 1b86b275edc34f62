#pragma once
// One progressive drawing of the visible pages: the background and page frames first, then each
// page rendered block by block, one block per step unless the target's step option is 0.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Graphics {
class IDrawingContext;
}
namespace Viewer {

class CCanvas;
class IPageCache;
class IViewableDocument;
class IViewerConfig;
class IViewerDocController;

class CPagePass {
 public:
  // Pages are placed as the canvas places them in the view, less `offset`: a pass into a bitmap
  // of one part of the view gives that part's pixels.
  CPagePass(CCanvas* canvas, IViewerConfig* settings, IViewerDocController* controller,
            IViewableDocument* document, const tq_rect& clip, const tq_point& offset = {0, 0});
  CPagePass(const CPagePass&) = delete;
  CPagePass& operator=(const CPagePass&) = delete;

  // Paints the background and frames and draws the first step; true while pages remain.
  bool StartPass(Graphics::IDrawingContext* target);
  // The next step.
  bool DrawPages(Graphics::IDrawingContext* target);

 private:
  bool DrawPageBlock(Graphics::IDrawingContext* target, int32_t page, const tq_point& position);
  // One step of the page through the cache: true while the page has more blocks.
  bool DrawCachedPage(Graphics::IDrawingContext* target, int32_t page, const tq_rect& view, bool isNew);
  tq_rect ViewRect(int32_t page);
  // In the thumbnail view, the page's label below or on the page as the label mode says.
  void DrawLabel(Graphics::IDrawingContext* target, int32_t page, const tq_rect& view);

  uint32_t m_next = 0;
  bool m_newPage = true;
  bool m_useCache = false;
  tq_rect m_clip;
  tq_point m_origin;
  CCanvas* m_canvas;
  IViewerConfig* m_settings;
  IViewableDocument* m_document;
  IPageCache* m_cache;
  ISmartPtr<IViewerDocController> m_controller;
  // The page being rendered for the cache.
  ISmartPtr<Graphics::IDrawingContext> m_pageBitmap;
};

}  // namespace Viewer
}  // namespace TQ
