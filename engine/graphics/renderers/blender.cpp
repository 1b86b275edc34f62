/*
 * Lets a caller paint on a transparent layer and blends what was painted into an accumulator
 * bitmap, which finally goes onto the destination. Setup makes both surfaces and opens the layer
 * for drawing; after a paint, FlushAfterPaint either adds the touched pixels to `pending` (normal
 * mode) or blends them at once. Flush composes the pending pixels, and Finish draws the
 * accumulator and lets go of the surfaces. Pending content needs a Flush before the blend mode
 * changes, or it would be blended under the new mode, and before Finish, which composes nothing
 * from the layer.
 */
#include "engine/graphics/renderers/blender.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/graphics/d2d/d2d_helpers.h"

namespace TQ::Graphics {

namespace {

constexpr D2D1_COLOR_F kTransparent = {0, 0, 0, 0};

// Answers a null context when the target cannot be used as a device context. The bitmap handed out
// is the one the target draws into, so later painting shows in it without a copy.
TComPtr<ID2D1DeviceContext> MakeLayerTarget(ID2D1RenderTarget* source, D2D1_SIZE_U pixelSize, D2D1_SIZE_F size,
                                            TComPtr<ID2D1Bitmap>* bitmap) {
  TComPtr<ID2D1BitmapRenderTarget> target;
  const D2D1_PIXEL_FORMAT format = D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
  source->CreateCompatibleRenderTarget(&size, &pixelSize, &format, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                       target.ReleaseAndGetAddressOf());
  TComPtr<ID2D1DeviceContext> context;
  AsD2DDeviceContext(context, target.Get());
  if (!context) return context;
  context->BeginDraw();
  context->Clear(kTransparent);
  context->EndDraw();
  if (bitmap) target->GetBitmap(bitmap->ReleaseAndGetAddressOf());
  return context;
}

}  // namespace

// Where the layer cannot be made, the caller gets its own target back and paints straight on it.
// On success the returned target is already between BeginDraw and EndDraw.
ID2D1RenderTarget* Blender::Setup(ID2D1RenderTarget* deviceContext, D2D1_SIZE_U pixelSize, D2D1_SIZE_F size) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  AsD2DDeviceContext(destination, deviceContext);
  if (!destination) return deviceContext;
  destination->GetFactory(factory.ReleaseAndGetAddressOf());
  TComPtr<ID2D1DrawingStateBlock> state;
  if (factory) factory->CreateDrawingStateBlock(state.ReleaseAndGetAddressOf());
  // The destination's transform and antialiasing settings are carried to the drawing target, so
  // content lands where it would have on the destination.
  if (state) destination->SaveDrawingState(state.Get());

  // Blends are composed in place on the one accumulator: the second stays unmade.
  firstAccumulator = MakeLayerTarget(destination.Get(), pixelSize, size, &firstAccumulatorBitmap);
  drawingTarget = MakeLayerTarget(destination.Get(), pixelSize, size, &drawingBitmap);
  if (!firstAccumulator || !drawingTarget || !firstAccumulatorBitmap || !drawingBitmap) {
    firstAccumulatorBitmap = nullptr;
    return deviceContext;
  }
  // The content starts on a transparent backdrop, not on the paper: where nothing was painted
  // yet, an object under any mode shows its own colour, and the result goes over the paper at
  // the end.
  if (state) drawingTarget->RestoreDrawingState(state.Get());
  const D2D1_TEXT_ANTIALIAS_MODE text = drawingTarget->GetTextAntialiasMode();
  // ClearType needs an opaque background, and this layer is transparent.
  if (text == D2D1_TEXT_ANTIALIAS_MODE_DEFAULT || text == D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE)
    drawingTarget->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  blendMode = kNormal;
  pending = {0, 0, 0, 0};
  drawingTarget->BeginDraw();
  return drawingTarget.Get();
}

// Expects the painted content to be in the drawing bitmap already. The rectangle is in
// device-independent units; null takes in the whole surface. A mode other than kNormal is cast
// unchanged, so it has to be a D2D1_BLEND_MODE value.
void Blender::Compose(int32_t mode, const D2D1_RECT_F* deviceRect) {
  ID2D1DeviceContext* result = firstAccumulator.Get();
  result->BeginDraw();
  result->SetTransform(D2D1::IdentityMatrix());
  if (deviceRect) result->PushAxisAlignedClip(*deviceRect, D2D1_ANTIALIAS_MODE_ALIASED);
  if (mode == kNormal) {
    result->DrawImage(drawingBitmap.Get(), nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR,
                      D2D1_COMPOSITE_MODE_SOURCE_OVER);
  } else {
    // The drawing goes into a layer over the clip's extent that is blended onto the accumulator
    // when it is popped.
    D2D1_LAYER_PARAMETERS parameters = D2D1::LayerParameters();
    parameters.layerOptions = D2D1_LAYER_OPTIONS_GROUP;
    result->PushLayer(parameters, nullptr);
    result->DrawImage(drawingBitmap.Get(), nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR,
                      D2D1_COMPOSITE_MODE_SOURCE_OVER);
    result->PopLayerWithBlend(static_cast<D2D1_BLEND_MODE>(mode));
  }
  if (deviceRect) result->PopAxisAlignedClip();
  // A mode the platform cannot draw is composed normally rather than losing the content; the
  // failure it reports here changes nothing else.
  result->EndDraw();
}

bool Blender::IsWhole(const D2D1_RECT_U& area) const {
  const D2D1_SIZE_U pixels = drawingBitmap->GetPixelSize();
  return area.left == 0 && area.top == 0 && area.right >= pixels.width && area.bottom >= pixels.height;
}

void Blender::Flush(int32_t mode) {
  if (!IsActive()) return;
  const D2D1_RECT_U area = std::exchange(pending, D2D1_RECT_U{0, 0, 0, 0});
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (!IsWhole(area)) {
    ComposeArea(mode, area);
    return;
  }
  // EndDraw completes the painting before the bitmap is read. It fails on unbalanced clips or
  // layers, so the painter must have popped its own by now.
  drawingTarget->EndDraw();
  Compose(mode, nullptr);
  D2D1_MATRIX_3X2_F transform;
  drawingTarget->GetTransform(&transform);
  drawingTarget->BeginDraw();
  drawingTarget->SetTransform(D2D1::IdentityMatrix());
  drawingTarget->Clear(kTransparent);
  drawingTarget->SetTransform(transform);
}

void Blender::ComposeArea(int32_t mode, const D2D1_RECT_U& area) {
  float dpiX = 96, dpiY = 96;
  drawingTarget->GetDpi(&dpiX, &dpiY);
  // At 192 DPI, pixel 100 lies at 50 units.
  const D2D1_RECT_F dips = {float(area.left * 96.0 / dpiX), float(area.top * 96.0 / dpiY),
                            float(area.right * 96.0 / dpiX), float(area.bottom * 96.0 / dpiY)};
  // What was painted must be in the drawing bitmap before it is read.
  drawingTarget->Flush();
  Compose(mode, &dips);
  // The painted content is composed: the drawing target starts empty again there.
  D2D1_MATRIX_3X2_F transform;
  drawingTarget->GetTransform(&transform);
  // A clip rectangle is mapped by the current transform; under the painter's, the wrong pixels
  // would be cleared.
  drawingTarget->SetTransform(D2D1::IdentityMatrix());
  drawingTarget->PushAxisAlignedClip(dips, D2D1_ANTIALIAS_MODE_ALIASED);
  drawingTarget->Clear(kTransparent);
  drawingTarget->PopAxisAlignedClip();
  drawingTarget->SetTransform(transform);
}

void Blender::FlushAfterPaint(const D2D1_RECT_F* deviceRect) {
  if (!IsActive()) return;
  // Whole pixels of the drawing target, in its device-independent units.
  float dpiX = 96, dpiY = 96;
  drawingTarget->GetDpi(&dpiX, &dpiY);
  const D2D1_SIZE_U pixels = drawingBitmap->GetPixelSize();
  D2D1_RECT_U area = {0, 0, pixels.width, pixels.height};
  if (deviceRect) {
    // Clamped while still a double: converting a negative or too large value to an unsigned
    // integer is undefined.
    auto clampX = [&](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, double(pixels.width))); };
    auto clampY = [&](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, double(pixels.height))); };
    const double sx = dpiX / 96.0, sy = dpiY / 96.0;
    // Negated comparisons turn away NaN edges as well as reversed ones.
    if (!(deviceRect->left <= deviceRect->right) || !(deviceRect->top <= deviceRect->bottom)) return;
    // Rounded outwards to take in partly covered pixels: at 96 DPI, 10.3 to 20.2 becomes 10 to 21.
    area = {clampX(std::floor(deviceRect->left * sx)), clampY(std::floor(deviceRect->top * sy)),
            clampX(std::ceil(deviceRect->right * sx)), clampY(std::ceil(deviceRect->bottom * sy))};
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (blendMode == kNormal) {
    if (pending.right <= pending.left || pending.bottom <= pending.top) {
      pending = area;
    } else {
      // The union may span unpainted pixels, as 10-20 and 30-40 give 10-40; those are transparent
      // and change nothing when drawn source-over.
      pending = {std::min(pending.left, area.left), std::min(pending.top, area.top),
                 std::max(pending.right, area.right), std::max(pending.bottom, area.bottom)};
    }
    return;
  }
  ComposeArea(blendMode, area);
}

void Blender::Finish() {
  if (!IsActive()) return;
  drawingTarget->EndDraw();
  destination->SetTransform(D2D1::IdentityMatrix());
  // The destination has to be between its own BeginDraw and EndDraw here.
  destination->DrawImage(firstAccumulatorBitmap.Get(), nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  firstAccumulatorBitmap = nullptr;
  drawingBitmap = nullptr;
  firstAccumulator = nullptr;
  drawingTarget = nullptr;
  blendMode = kNormal;
  pending = {0, 0, 0, 0};
}

}  // namespace TQ::Graphics
