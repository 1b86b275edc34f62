/*
 * Draws pages of a viewable document into bitmaps. A single page is drawn to completion through
 * the matrix and size the caller gives. For a run, each page is measured first to get that matrix
 * and size, and the pixel total is checked before any drawing starts. The finished bitmaps are
 * then linked as frames in page order, and the first one is returned.
 */
#include "engine/documents/viewable_render.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {

ISmartPtr<Graphics::IBitmapDataEx> RenderViewablePage(Viewer::IViewableDocument* view, uint32_t index,
                                                      uint32_t width, uint32_t height,
                                                      const tq_matrix& matrix, uint32_t flags,
                                                      const ColorRecord& background) {
  if (!view) ThrowEngineError(ErrorInvalidParam);
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidParam);
  // The product is taken in 64 bits, because 65536 x 65536 would be 0 in 32 bits and pass the
  // test.
  if (uint64_t{width} * height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContextOn(PDF::PageRenderFactory(), width,
                                                                           height, 96.0, 96.0, false);
  const uint8_t alpha = PDF::BackgroundAlpha(background);
  context->BeginDraw();
  context->Clear(background, true, alpha / 255.0);
  context->EndDraw();
  // The whole page in this call, as the viewer draws a page for an image of its own.
  context->SetQualityLevel(0);
  // A true result means drawing steps remain, so the loop runs them until RenderStep returns
  // false. Only then is the bitmap taken from the context.
  for (bool more = view->DrawPage(index, context.Get(), matrix, flags, 0); more;)
    more = context->RenderStep(false);
  return ISmartPtr<Graphics::IBitmapDataEx>::Adopt(PDF::TakeRenderedBitmap(context.Get(), alpha, 0));
}

namespace {

struct PageExtent {
  tq_matrix matrix;
  uint32_t width;
  uint32_t height;
};

PageExtent MeasurePage(Viewer::IViewableDocument* view, uint32_t index, double resolution) {
  PageExtent extent{};
  double width = 0, height = 0;
  view->GetPageBox(index, width, height);
  view->GetPageMatrix(index, extent.matrix, 0, resolution, 1, 0, 0);
  // The box in the units the page's matrix starts from.
  double units = 1;
  if (auto* pageUnits = dynamic_cast<Viewer::IPageUnits*>(view)) units = pageUnits->GetPageUnitScale(index);
  // A scale that is zero, negative or NaN falls back to 1, which also keeps the divisions below
  // valid.
  if (!(units > 0)) units = 1;
  tq_rect box{};
  // With a scale of 4/3, a box 816 wide becomes 612 before the matrix is applied.
  box.x = 0, box.y = 0, box.width = width / units, box.height = height / units;
  extent.matrix.TransformRect(box);
  PDF::BitmapExtent(box, extent.width, extent.height);
  return extent;
}

}  // namespace

ISmartPtr<Graphics::IBitmapDataEx> RenderViewablePages(Viewer::IViewableDocument* view,
                                                       const ColorRecord& background, double resolution,
                                                       uint32_t first, uint32_t last) {
  if (!view) ThrowEngineError(ErrorInvalidParam);
  if (!(resolution > 0)) ThrowEngineError(ErrorInvalidParam);
  const uint32_t count = view->GetPageCount();
  // A document without pages ends here for every `first`, so `count - 1` below cannot wrap.
  if (first >= count || last < first) ThrowEngineError(ErrorOutOfRange);
  // A caller may pass 0xFFFFFFFF for "to the end". The lowered value is at most 0xFFFFFFFE, so the
  // `page <= last` loops always finish.
  last = std::min(last, count - 1);
  // Every page is measured before the first is drawn: a run that cannot fit is refused whole.
  const uint64_t budget = Filters::GetPixelLimit();
  uint64_t total = 0;
  for (uint32_t page = first; page <= last; ++page) {
    const PageExtent extent = MeasurePage(view, page, resolution);
    total += uint64_t{extent.width} * extent.height;
    if (total > budget) ThrowEngineError(ErrorOutOfMemory);
  }
  ISmartPtr<Graphics::IBitmapDataEx> head;
  Graphics::IBitmapDataEx* previous = nullptr;
  for (uint32_t page = first; page <= last; ++page) {
    const PageExtent extent = MeasurePage(view, page, resolution);
    // RenderViewablePage would raise ErrorInvalidParam for an empty extent. Such pages are left
    // out, so a frame's position in the chain need not match its page's position in the run.
    if (extent.width == 0 || extent.height == 0) continue;
    ISmartPtr<Graphics::IBitmapDataEx> bitmap =
        RenderViewablePage(view, page, extent.width, extent.height, extent.matrix, 0, background);
    if (!bitmap) continue;
    bitmap->SetResolutionExact(resolution);
    if (previous) {
      // `previous` is a plain pointer and `bitmap` lets go of its reference after each turn, so
      // this link has to keep the next frame alive.
      previous->SetNextFrame(bitmap.Get());
    } else {
      head = bitmap;
    }
    previous = bitmap.Get();
  }
  // Null when no page in the run gave a bitmap.
  return head;
}

}  // namespace TQ
