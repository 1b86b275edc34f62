#pragma once
// Pages of public documents drawn off screen: one page into an image the user interface can show
// (RenderPage), a run of pages into one bitmap with a frame per page (RenderPages).

#include <cstdint>

#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ {
class IBaseDocument;
}

namespace TQ::Platform {
class CCoreDispatcher;
}

namespace TQ::Platform::Xaml {
class CBitmapImage;
}

namespace TQ::UWP {

namespace Graphics {
class BitmapData;
}

// The pages `firstPage` .. `lastPage` (lowered to the last page) of the document's viewable form
// at `dpi` on `background`. ErrorOutOfRange when firstPage is not below the page count or
// lastPage is below it; a run past the pixel budget raises ErrorOutOfMemory before drawing.
Platform::CRuntimePtr<Graphics::BitmapData> RenderDocumentPages(TQ::IBaseDocument* document,
                                                                Platform::Color background, uint32_t dpi,
                                                                uint32_t firstPage, uint32_t lastPage);

// Page `pageIndex` through `matrix` into a new image of ceil(width) x ceil(height) pixels
// cleared to `background`. Without a dispatcher, or on the dispatcher's own thread, the page is
// drawn at once and drawing errors go to the caller; with the dispatcher of another thread it is
// drawn there while the caller waits, and drawing errors leave the image as far as it got. Null
// when no image of that size can be made.
Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderDocumentPage(
    TQ::IBaseDocument* document, uint32_t pageIndex, double width, double height, Graphics::tq_matrix matrix,
    int32_t flags, Platform::Color background, Platform::CCoreDispatcher* dispatcher);

}  // namespace TQ::UWP
