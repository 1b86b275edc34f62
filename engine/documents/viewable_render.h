#pragma once
// Pages of any viewable document drawn into engine bitmaps: one page through a caller's matrix,
// or a run of pages at a resolution, each page a frame of its own.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
struct tq_matrix;
namespace Graphics {
class IBitmapDataEx;
}
namespace Viewer {
class IViewableDocument;
}

// Page `index` through `matrix` (page units to pixels) into a new `width` x `height` bitmap
// cleared to `background`; `flags` go to the page's drawing. More pixels than the pixel budget
// raise ErrorOutOfMemory before any is allocated.
ISmartPtr<Graphics::IBitmapDataEx> RenderViewablePage(Viewer::IViewableDocument* view, uint32_t index,
                                                      uint32_t width, uint32_t height,
                                                      const tq_matrix& matrix, uint32_t flags,
                                                      const ColorRecord& background);

// The pages `first` .. `last` (lowered to the last page) at `resolution` dots per inch on
// `background`, each bitmap leading to the next. ErrorOutOfRange unless first is below the page
// count and last not below first. The pages together must fit the pixel budget: more raise
// ErrorOutOfMemory before any page is drawn.
ISmartPtr<Graphics::IBitmapDataEx> RenderViewablePages(Viewer::IViewableDocument* view,
                                                       const ColorRecord& background, double resolution,
                                                       uint32_t first, uint32_t last);

}  // namespace TQ
