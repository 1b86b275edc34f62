#pragma once
// The first page of a book drawn small: what the e-book packages answer for a rendered cover.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IDocLoader;
class IStream;
namespace Graphics {
class IBitmapDataEx;
}

// A new rich-text document on an A4 page with 15-point margins and one column, laid out from
// `source` (null: nothing) as `sourceKind` through a loader that grants one page and takes its
// resources from `inner` (none without one); its first page as a thumbnail of `size` pixels, or
// null when no page was made.
ISmartPtr<Graphics::IBitmapDataEx> RenderFirstPageThumbnail(IDocLoader* inner, IStream* source,
                                                            uint32_t sourceKind, uint32_t size);

}  // namespace TQ
