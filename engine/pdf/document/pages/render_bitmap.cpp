/*
 * Draws a page box into a new Direct2D bitmap and hands the pixels over as an engine bitmap. Both
 * render functions take the same path: they size the box against the pixel budget, create a
 * context on the thread's factory, clear it within a BeginDraw and EndDraw pair of its own, start
 * a renderer and run its steps until none are left. RenderBoxToBitmap leaves the start of the
 * drawing to a callback, while RenderRichPage starts the rich content renderer itself.
 * TakeRenderedBitmap then settles the pixel format from the flags and the background's alpha.
 */
#include "engine/pdf/document/pages/render_bitmap.h"

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace PDF {

namespace {

uint32_t RoundedSide(double extent) {
  // Written as a negated test so that NaN gives 0 as well and never reaches the cast. Halves round
  // up: 612.5 gives 613, while 0.4 gives 0.
  if (!(extent > 0)) return 0;
  const double rounded = std::floor(extent + 0.5);
  // Beyond any budget: the pixel check below refuses it.
  return rounded >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(rounded);
}

}  // namespace

ID2D1Factory* PageRenderFactory() {
  // The thread keeps the reference until it ends; callers get a borrowed pointer and must not
  // release it.
  thread_local TComPtr<ID2D1Factory> factory;
  if (!factory) factory = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateFactory();
  return factory.Get();
}

void BitmapExtent(const tq_rect& box, uint32_t& width, uint32_t& height) {
  width = RoundedSide(box.width);
  height = RoundedSide(box.height);
  // Multiplied in 64 bits: two sides of 65536 would wrap to 0 in 32 bits and pass the check.
  if (uint64_t{width} * height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
}

uint8_t BackgroundAlpha(const ColorRecord& background) {
  return background.tag == ColorTagRGBA8 ? background.data[3] : 255;
}

ColorRecord OpaqueWhite() { return ColorFromARGB(0xFFFFFFFFu); }

ColorRecord ColorFromARGB(uint32_t argb) {
  ColorRecord colour{};
  colour.tag = ColorTagRGBA8;
  // The record stores red first and alpha last, while the argument has alpha on top: 0x80FF0000
  // becomes 255, 0, 0, 128.
  colour.data[0] = static_cast<uint8_t>(argb >> 16);
  colour.data[1] = static_cast<uint8_t>(argb >> 8);
  colour.data[2] = static_cast<uint8_t>(argb);
  colour.data[3] = static_cast<uint8_t>(argb >> 24);
  return colour;
}

Graphics::IBitmapDataEx* TakeRenderedBitmap(Graphics::CD2DBitmapContext* context, uint8_t alpha,
                                            uint32_t flags) {
  ISmartPtr<Graphics::IBitmapDataEx> bitmap(context->TakeStreamBitmap(false));
  if (!bitmap) return nullptr;
  // The flag wins over the background's alpha. Without the flag and with a background that is not
  // opaque, the bitmap keeps the format the context gave it.
  if (flags & RenderFlagAlphaBitmap) {
    // An opaque clear leaves the alpha out of the copy: the caller asked for it all the same.
    if (bitmap->GetFormat() == Graphics::BitmapRGB) bitmap = bitmap->ConvertTo(Graphics::BitmapRGBA);
  } else if (alpha == 255 && bitmap->GetFormat() != Graphics::BitmapRGB) {
    bitmap = bitmap->ConvertTo(Graphics::BitmapRGB);
  }
  return bitmap.Detach();
}

Graphics::IBitmapDataEx* RenderBoxToBitmap(
    const tq_rect& device, const ColorRecord& background, uint32_t flags,
    const std::function<bool(Graphics::CD2DBitmapContext*, uint32_t)>& draw, int32_t* status) {
  uint32_t width = 0, height = 0;
  BitmapExtent(device, width, height);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContextOn(PageRenderFactory(), width, height,
                                                                           96.0, 96.0, false);
  const uint8_t alpha = BackgroundAlpha(background);
  context->BeginDraw();
  context->Clear(background, true, alpha / 255.0);
  context->EndDraw();
  // The clear's status stays in what is reported: the draw only adds to it.
  if (status) *status = static_cast<int32_t>(context->GetStatus());
  if (draw(context.Get(), flags & ~RenderFlagAlphaBitmap)) {
    while (context->RenderStep(false)) {
    }
  }
  if (status) *status |= static_cast<int32_t>(context->GetStatus());
  return TakeRenderedBitmap(context.Get(), alpha, flags);
}

Graphics::IBitmapDataEx* RenderRichPage(IPageEx* page, const tq_matrix& matrix, uint32_t flags,
                                        uint32_t* status) {
  ISmartPtr<::TQ::Content::IRichContent> content =
      ISmartPtr<::TQ::Content::IRichContent>::Adopt(page->GetRichContent());
  if (!content) ThrowEngineError(ErrorInvalidFormat);
  tq_rect box;
  page->GetPageBox(box);
  // TransformRect overwrites its argument, so a copy gives the bitmap's size; StartRendering still
  // needs the untransformed box.
  tq_rect device = box;
  matrix.TransformRect(device);
  uint32_t width = 0, height = 0;
  BitmapExtent(device, width, height);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContextOn(PageRenderFactory(), width, height,
                                                                           96.0, 96.0, false);
  context->BeginDraw();
  // The opaque clear matches the alpha of 255 passed to TakeRenderedBitmap below.
  context->Clear(OpaqueWhite(), true, 1);
  context->EndDraw();
  context->SetQualityLevel(0);
  bool more =
      context->StartRendering(context->CreateRichContentRenderer(content.Get()), &matrix, &box, flags);
  while (more) more = context->RenderStep(false);
  if (status) *status = context->GetStatus();
  return TakeRenderedBitmap(context.Get(), 255, flags);
}

}  // namespace PDF
}  // namespace TQ
