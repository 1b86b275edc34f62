#pragma once
// What pages and forms share when they render into a bitmap of their own: the render flags the
// document adds, the bitmap's size, the background and the hand-over of the pixels.

#include <cstdint>
#include <functional>

#include "engine/foundation/records/color_record.h"

struct ID2D1Factory;

namespace TQ {
struct tq_rect;
struct tq_matrix;
namespace Graphics {
class CD2DBitmapContext;
class IBitmapDataEx;
}  // namespace Graphics
namespace PDF {

class IPageEx;

enum DocumentRenderFlags : uint32_t {
  // The bitmap keeps its alpha and its own pixel format.
  RenderFlagAlphaBitmap = 0x2000000,
  // Added by DrawPageMarked.
  RenderFlagMarked = 0x4000000,
};

// The drawing factory of the pages and forms a thread draws into bitmaps of their own. The glyph
// outlines a page's renderer leaves with the document's font programs belong to the factory that
// made them, and the next renderer takes them back only on that factory: on a factory of its own,
// every page would build every glyph outline again. A page is drawn start to end by the calling
// thread, so the factory is never used by two threads.
ID2D1Factory* PageRenderFactory();

// Pixels of a device box: each side rounded, none for a side that is not positive. More pixels
// than the process-wide pixel budget raise ErrorOutOfMemory before anything is allocated.
void BitmapExtent(const tq_rect& box, uint32_t& width, uint32_t& height);

// The alpha byte of a background: the fourth byte of an RGBA record, opaque for any other.
uint8_t BackgroundAlpha(const ColorRecord& background);
// RGBA 255, 255, 255, 255.
ColorRecord OpaqueWhite();
// 0xAARRGGBB as an RGBA record.
ColorRecord ColorFromARGB(uint32_t argb);

// The context's pixels as an engine bitmap with one reference for the caller, or null when the
// context has none: 8-bit RGB after an opaque background, RGBA with RenderFlagAlphaBitmap or a
// background that is not opaque.
Graphics::IBitmapDataEx* TakeRenderedBitmap(Graphics::CD2DBitmapContext* context, uint8_t alpha,
                                            uint32_t flags);

// What a page's bitmap rendering shares, whatever kind of page draws: a new bitmap of the device
// box's rounded size at 96 dpi (past the pixel budget ErrorOutOfMemory before anything is made),
// cleared with the background, then `draw` starts the page on the context with `flags` less
// RenderFlagAlphaBitmap (true while steps are left) and every step runs. The pixels come back as
// TakeRenderedBitmap gives them (one reference, null without pixels). `status`, when given,
// receives the context's status after the clear, with that after the drawing added.
Graphics::IBitmapDataEx* RenderBoxToBitmap(
    const tq_rect& device, const ColorRecord& background, uint32_t flags,
    const std::function<bool(Graphics::CD2DBitmapContext*, uint32_t)>& draw, int32_t* status = nullptr);

// The page drawn from its rich content (made on the first request) by the rich content renderer,
// on opaque white, the page box through `matrix`: a new bitmap with one reference, as
// TakeRenderedBitmap gives it. `status`, when given, receives the drawing context's status.
// ErrorInvalidFormat when the page gives no rich content.
Graphics::IBitmapDataEx* RenderRichPage(IPageEx* page, const tq_matrix& matrix, uint32_t flags,
                                        uint32_t* status = nullptr);

}  // namespace PDF
}  // namespace TQ
