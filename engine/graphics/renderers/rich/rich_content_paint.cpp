// Brushes, stroke styles, path geometries and images of rich content, and the soft masks of
// composite masks, made on the rich content renderer's device context.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/content/model/rich_raster.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/renderers/d2d_path.h"
#include "engine/graphics/renderers/pdf/pattern_brushes.h"
#include "engine/graphics/renderers/pdf/pdf_graphics_state.h"
#include "engine/graphics/renderers/resampled_bitmap_drawer.h"
#include "engine/graphics/renderers/rich/rich_content_renderer.h"
#include "engine/graphics/renderers/pdf/soft_mask.h"
#include "engine/graphics/renderers/stroke_params.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/pdf_function.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/model/object.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Graphics {

namespace {

// Pattern tiles and soft masks are drawn into bitmaps of at most this many pixels a side.
constexpr uint32_t kMaxNestedBitmap = 2000;

// Inverts in place and is false for a matrix that is singular or not finite, before or after the
// inversion. After false, `m` is not to be used.
bool Invert(D2D1_MATRIX_3X2_F& m) { return D2D1::IsFinite(m) && D2D1::InvertMatrix(&m) && D2D1::IsFinite(m); }

D2D1_MATRIX_3X2_F CurrentTransform(ID2D1RenderTarget* target) {
  D2D1_MATRIX_3X2_F m;
  target->GetTransform(&m);
  return m;
}

// The finite test comes first because std::clamp would let NaN through: its comparisons with NaN
// are false.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The colour's channels are clamped here but alpha is passed on as given, so a caller with an
// untested alpha clamps it first, as the gradient stops do.
D2D1_COLOR_F ToRGB(const ColorRecord* colour, float alpha) {
  ColorRecord rgb{};
  ColorToRGB(rgb, colour);
  return {Clamp01(rgb.GetFloat(0)), Clamp01(rgb.GetFloat(1)), Clamp01(rgb.GetFloat(2)), alpha};
}

// A matrix with a non-finite element counts as the identity, so the brush still paints, in its
// untransformed space.
D2D1_MATRIX_3X2_F BrushMatrix(Content::IBrush* brush) {
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  const D2D1_MATRIX_3X2_F m = ToD2DMatrix(matrix);
  return D2D1::IsFinite(m) ? m : D2DIdentity();
}

// Gives null for fewer than two stops or when the device refuses the collection; the gradient
// brushes test for that and then give no brush.
TComPtr<ID2D1GradientStopCollection> CreateRichGradientStops(ID2D1RenderTarget* target,
                                                             Content::IColorStops* stops, int32_t spread) {
  TComPtr<ID2D1GradientStopCollection> collection;
  const uint32_t count = stops ? stops->GetCount() : 0;
  if (count < 2) return collection;
  tq_vector<D2D1_GRADIENT_STOP> list;
  list.reserve(count + 2);
  const float last = static_cast<float>(stops->GetStopOffset(count - 1));
  // Without spreading, the gradient must end at its outer stops. Clamping extends the first and
  // last entries, so a transparent one is put at each end: stops at 0 and 1 become clear 0, 0, 1,
  // clear 1. Sharing the offset with the coloured stop makes the edge hard.
  if (spread == 0) list.push_back({0, {0, 0, 0, 0}});
  for (uint32_t i = 0; i < count; ++i) {
    const float position = static_cast<float>(stops->GetStopOffset(i));
    list.push_back({std::isfinite(position) ? position : 0,
                    ToRGB(stops->GetStopColor(i), Clamp01(static_cast<float>(stops->GetStopValue(i))))});
  }
  if (spread == 0) list.push_back({std::isfinite(last) ? last : 1, {0, 0, 0, 0}});
  D2D1_EXTEND_MODE extend = D2D1_EXTEND_MODE_CLAMP;
  if (spread == Content::SpreadRepeat) extend = D2D1_EXTEND_MODE_WRAP;
  if (spread == Content::SpreadReflect) extend = D2D1_EXTEND_MODE_MIRROR;
  target->CreateGradientStopCollection(list.data(), static_cast<uint32_t>(list.size()), D2D1_GAMMA_2_2,
                                       extend, collection.ReleaseAndGetAddressOf());
  return collection;
}

// The points stay in the brush's own space and the brush gets no transform here; CreateRichBrush
// sets it afterwards.
TComPtr<ID2D1Brush> LinearBrush(ID2D1RenderTarget* target, Content::ILinearGradientBrushEx* brush) {
  TComPtr<ID2D1Brush> result;
  TComPtr<ID2D1GradientStopCollection> stops =
      CreateRichGradientStops(target, brush->GetColorStops(), brush->GetSpreadMode());
  if (!stops) return result;
  tq_point start, end;
  brush->GetStartPoint(start);
  brush->GetEndPoint(end);
  const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line = {
      {static_cast<float>(start.x), static_cast<float>(start.y)},
      {static_cast<float>(end.x), static_cast<float>(end.y)}};
  TComPtr<ID2D1LinearGradientBrush> linear;
  if (SUCCEEDED(
          target->CreateLinearGradientBrush(line, nullptr, stops.Get(), linear.ReleaseAndGetAddressOf())))
    result = linear;
  return result;
}

// Both circles count: the gradient runs from the start circle to the end circle, whichever is
// larger, as the two-circle gradients of the page renderer do.
TComPtr<ID2D1Brush> RadialBrush(ID2D1RenderTarget* target, Content::IRadialGradientBrushEx* brush) {
  TComPtr<ID2D1Brush> result;
  TComPtr<ID2D1GradientStopCollection> stops =
      CreateRichGradientStops(target, brush->GetColorStops(), brush->GetSpreadMode());
  if (!stops) return result;
  tq_point c0, c1;
  double r0 = 0, r1 = 0;
  brush->GetStartCircle(c0, r0);
  brush->GetEndCircle(c1, r1);
  // Written as negated comparisons so that NaN radii are refused along with negative ones. A
  // radius of 0 is allowed.
  if (!(r0 >= 0) || !(r1 >= 0)) return result;
  const D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES circles = {
      {static_cast<float>(c0.x), static_cast<float>(c0.y)},
      static_cast<float>(r0),
      {static_cast<float>(c1.x), static_cast<float>(c1.y)},
      static_cast<float>(r1)};
  TComPtr<ID2D1DeviceContext> context;
  TComPtr<ID2D1RadialGradientBrush> radial;
  // The two-circle brush is made by the device context interface, so a target that doesn't offer
  // it gives no brush.
  if (SUCCEEDED(target->QueryInterface(context.ReleaseAndGetAddressOf())) &&
      SUCCEEDED(context->CreateTwoCircleGradientBrush(circles, nullptr, stops.Get(),
                                                      radial.ReleaseAndGetAddressOf())))
    result = radial;
  return result;
}

TComPtr<ID2D1Brush> ImageBrush(CD2DRendererRichContent* renderer, Content::IImageBrushEx* brush) {
  TComPtr<ID2D1Brush> result;
  ID2D1DeviceContext* target = renderer->GetDeviceContext();
  ISmartPtr<IRefObject> image = brush->GetImage();
  auto* bitmap = dynamic_cast<IBitmapData*>(image.Get());
  if (!bitmap) return result;
  const uint32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  // The image goes into one device bitmap rather than tiles, so an empty image or one past the
  // device's limit gives no brush.
  if (w == 0 || h == 0 || w > target->GetMaximumBitmapSize() || h > target->GetMaximumBitmapSize())
    return result;
  // The pixels go through the renderer's shared tile buffer. CreateBitmap copies them, so the next
  // image may overwrite the buffer while this brush is still in use. The size is worked out in 64
  // bits so that the product can't wrap before GrowPixelBuffer checks it.
  uint8_t* pixels = GrowPixelBuffer(renderer->TileBuffer(), uint64_t{w} * h * 4);
  bitmap->ReadBGRA(0, 0, w, h, pixels, nullptr);
  const D2D1_BITMAP_PROPERTIES properties = {
      {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
  TComPtr<ID2D1Bitmap> d2dBitmap;
  if (FAILED(target->CreateBitmap(D2D1::SizeU(w, h), pixels, w * 4, properties,
                                  d2dBitmap.ReleaseAndGetAddressOf())))
    return result;
  D2D1_EXTEND_MODE x = D2D1_EXTEND_MODE_CLAMP, y = D2D1_EXTEND_MODE_CLAMP;
  switch (brush->GetTileMode()) {
    case 1:
      x = y = D2D1_EXTEND_MODE_WRAP;
      break;
    case 2:
      x = D2D1_EXTEND_MODE_MIRROR;
      break;
    case 3:
      y = D2D1_EXTEND_MODE_MIRROR;
      break;
    case 4:
      x = y = D2D1_EXTEND_MODE_MIRROR;
      break;
    default:
      break;
  }
  tq_rect source, destination;
  brush->GetViewbox(source);
  brush->GetViewport(destination);
  double resolution = bitmap->GetResolution();
  if (!(resolution > 0) || !std::isfinite(resolution)) resolution = 96;
  // Turns a viewbox side in 1/96 inch into whole image pixels, rounded to nearest and kept from 1
  // to the image's own size. A side of 48 at 192 dpi gives 48 × 192 / 96 + 0.5 = 96.5, cut to 96.
  // The lower bound of 1 also keeps the divisions by sw and sh below from dividing by zero.
  auto pixelSide = [&](double side, uint32_t limit) {
    double v = side * resolution / 96 + 0.5;
    if (!std::isfinite(v)) v = limit;
    return std::clamp<double>(std::trunc(v), 1, limit);
  };
  const double sw = pixelSide(source.width, w), sh = pixelSide(source.height, h);
  const double sx = source.x * resolution / 96, sy = source.y * resolution / 96;
  // Moves the viewbox corner to the origin, scales the box to the viewport's size, then moves it
  // to the viewport. With sw = 100, a viewport 50 wide and x = 10, pixel column sx lands on 10 and
  // column sx + 100 on 60.
  const D2D1_MATRIX_3X2_F place =
      D2D1::Multiply(D2D1::Multiply(D2D1::TranslationMatrix(static_cast<float>(-sx), static_cast<float>(-sy)),
                        D2D1::ScaleMatrix(static_cast<float>(destination.width / sw),
                                          static_cast<float>(destination.height / sh))),
               D2D1::TranslationMatrix(static_cast<float>(destination.x), static_cast<float>(destination.y)));
  if (!D2D1::IsFinite(place)) return result;
  const D2D1_BITMAP_BRUSH_PROPERTIES brushProperties = {x, y, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  TComPtr<ID2D1BitmapBrush> bitmapBrush;
  if (FAILED(target->CreateBitmapBrush(d2dBitmap.Get(), &brushProperties, nullptr,
                                       bitmapBrush.ReleaseAndGetAddressOf())))
    return result;
  // This is only the placement within brush space. CreateRichBrush reads it back and multiplies
  // the brush matrix and the device part onto it.
  bitmapBrush->SetTransform(place);
  result = bitmapBrush;
  return result;
}

// The tile of a pattern brush: its cell drawn once at device resolution by a nested renderer and
// wrapped so that it repeats at exactly the pattern's step. `toDevice` maps pattern space to the
// device; the brush's transform is set relative to the current device transform.
TComPtr<ID2D1Brush> PatternBrush(CD2DRendererRichContent* renderer, Content::IPatternBrushEx* brush,
                                 const D2D1_MATRIX_3X2_F& toDevice) {
  TComPtr<ID2D1Brush> result;
  ID2D1DeviceContext* target = renderer->GetDeviceContext();
  ISmartPtr<Content::IRichContentEx> content = brush->GetPatternContent();
  if (!content) return result;
  tq_point step;
  brush->GetStep(step);
  // A step may be negative; only its length matters, since the tile repeats in both directions
  // anyway.
  const double u = std::fabs(step.x), v = std::fabs(step.y);
  if (!(u > 0) || !(v > 0) || !std::isfinite(u) || !std::isfinite(v)) return result;
  D2D1_MATRIX_3X2_F back = toDevice;
  // The inverse itself isn't used further on. The call tests that pattern space maps to the device
  // without collapsing, as no tile could be sized otherwise.
  if (!Invert(back)) return result;
  tq_rect box;
  if (!content->GetPageBox(box) || !std::isfinite(box.x) || !std::isfinite(box.y) ||
      !std::isfinite(box.width) || !std::isfinite(box.height))
    box = tq_rect(0, 0, u, v);
  CContentInUse* inUse = renderer->GetContentInUse();
  // A cell that shows its own pattern (at any depth) is drawn once.
  CContentInUseScope scope(inUse, brush);
  // A brush already being drawn further out gives null here, which ends the recursion. The scope
  // lasts to the end of the function and so covers the nested drawing below.
  if (!scope.Entered()) return result;

  float dpiX = 96, dpiY = 96;
  target->GetDpi(&dpiX, &dpiY);
  const double px = dpiX / 96.0, py = dpiY / 96.0;
  const uint32_t limit = std::max<uint32_t>(1, std::min(kMaxNestedBitmap, target->GetMaximumBitmapSize()));
  // Length in device pixels of a step vector, rounded and kept from 1 to `limit`. A step of 10
  // under a scale of 2 at 192 dpi gives 10 × 2 × 2 = 40. Taking the vector's length keeps the
  // tile's size the same under rotation.
  auto pixels = [&](double dx, double dy) {
    const double length = std::hypot((toDevice._11 * dx + toDevice._21 * dy) * px,
                                     (toDevice._12 * dx + toDevice._22 * dy) * py);
    return static_cast<uint32_t>(
        std::clamp(std::isfinite(length) ? std::round(length) : 1.0, 1.0, static_cast<double>(limit)));
  };
  const uint32_t tileW = pixels(u, 0), tileH = pixels(0, v);
  // The scales come from the rounded tile size, not from toDevice, so one step fills the tile
  // exactly. A step of 10.3 on a 10-pixel tile gives about 0.971; the brush transform below
  // multiplies by 10.3 / 10, and the repeats stay 10.3 apart without drift.
  const double sx = tileW / u, sy = tileH / v;
  // The tile holds the cell whose corner is the box's origin; content reaching beyond one step is
  // drawn again one step back so that it wraps into the tile.
  constexpr int kMaxRepeats = 4;
  // Counts the extra steps that the box reaches over: a box 25 wide with a step of 10 gives
  // ceil(2.5) − 1 = 2, so the cell is drawn three times across. The cap keeps a huge box with a
  // tiny step to four drawings each way.
  const int backX = std::clamp(static_cast<int>(std::ceil(std::fabs(box.width) / u)) - 1, 0, kMaxRepeats - 1);
  const int backY =
      std::clamp(static_cast<int>(std::ceil(std::fabs(box.height) / v)) - 1, 0, kMaxRepeats - 1);
  // At 96 dpi one unit of the tile's context is one pixel, so the placements below can be written
  // in pixels.
  ISmartPtr<CD2DBitmapContext> offscreen = CreateOffscreenContext(target, tileW, tileH, 96, 96);
  ID2D1RenderTarget* tileTarget = offscreen->GetD2DTarget();
  TComPtr<ID2D1DeviceContext> tileContext;
  AsD2DDeviceContext(tileContext, tileTarget);
  if (!tileContext) return result;
  const RenderSettings settings = renderer->NestedSettings();
  tileContext->BeginDraw();
  try {
    tileContext->Clear(nullptr);
    for (int j = 0; j <= backY; ++j) {
      for (int i = 0; i <= backX; ++i) {
        // Puts the box's corner on the tile's corner, then moves back by i and j steps. As u × sx
        // equals tileW, each step back is exactly one tile, and what ran over the right or bottom
        // edge falls where the wrapped copy needs it.
        const tq_matrix placement(sx, 0, 0, sy, -box.x * sx - i * u * sx, -box.y * sy - j * v * sy);
        CD2DRendererRichContent nested(tileContext.Get(), content.Get(), settings);
        nested.SetContentInUse(inUse);
        // Gives the nested renderer the brush's paint for cells that carry no colour of their own.
        nested.SetUncolouredPaint(brush->GetPaintBrush());
        nested.Begin(0, &placement, &box, 0);
        nested.Next();
        renderer->AddStatus(nested.GetStatus());
      }
    }
  } catch (...) {
    // BeginDraw is matched by EndDraw on the failing path too, before the exception goes on to the
    // caller.
    tileContext->EndDraw();
    throw;
  }
  tileContext->EndDraw();
  TComPtr<ID2D1Bitmap> bitmap = BitmapFromWicBitmap(target, offscreen->GetWICBitmap(), 1, 1);
  if (!bitmap) return result;
  const D2D1_BITMAP_BRUSH_PROPERTIES properties = {D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  TComPtr<ID2D1BitmapBrush> bitmapBrush;
  if (FAILED(target->CreateBitmapBrush(bitmap.Get(), &properties, nullptr,
                                       bitmapBrush.ReleaseAndGetAddressOf())))
    return result;
  D2D1_MATRIX_3X2_F current = CurrentTransform(target);
  if (!Invert(current)) return result;
  // Maps tile pixels back to pattern space: undoes the scale of the placement and puts the tile's
  // corner on the box's origin.
  const D2D1_MATRIX_3X2_F tileToPattern =
      D2D1::Matrix3x2F(static_cast<float>(u / tileW), 0, 0, static_cast<float>(v / tileH),
                       static_cast<float>(box.x), static_cast<float>(box.y));
  // Reads left to right: tile to pattern, pattern to device, then the inverse of the current
  // transform. Direct2D applies the target's transform to brushes as well, and the last factor
  // cancels it. The transform must therefore not change between this call and the painting.
  bitmapBrush->SetTransform(D2D1::Multiply(D2D1::Multiply(tileToPattern, toDevice), current));
  result = bitmapBrush;
  return result;
}

// Rounds up, so 2.2 becomes 3. Zero, negative and NaN lengths give 1, and the cap is applied
// before the cast so that the value fits 32 bits.
uint32_t DevicePixels(double v) {
  if (!(v > 0)) return 1;
  if (v >= 1e9) return 1000000000u;
  return std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(v)));
}

// Finds the resources of the PDF page or form that the content was read from. Null for content
// with another source or none, so callers must allow for null.
PDF::IResources* SourceResourcesOf(Content::IRichContentEx* content) {
  Content::IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
  IRefObject* backing = provider ? provider->GetBackingObject() : nullptr;
  if (!backing) return nullptr;
  if (auto* page = dynamic_cast<PDF::IPageEx*>(backing)) return page->GetResources(false, false);
  if (auto* form = dynamic_cast<PDF::IXOForm*>(backing)) return form->GetResources(false);
  return nullptr;
}

// A brush read from a PDF shading or shading pattern, painted as the page renderer paints that
// shading (all seven types); `toDevice` maps shading space to the device.
TComPtr<ID2D1Brush> PDFShadingBrush(CD2DRendererRichContent* renderer, Content::IBrush* brush,
                                    PDF::IDictionary* shading, const D2D1_MATRIX_3X2_F& toDevice) {
  TComPtr<ID2D1Brush> result;
  ID2D1DeviceContext* target = renderer->GetDeviceContext();
  Content::IBrushEx* ex = Content::GetBrushEx(brush);
  PDF::IResources* resources = SourceResourcesOf(ex ? ex->GetContentPtr() : nullptr);
  PaintParams paint;
  if (resources) {
    // The shading's own colour space comes first, with the default for DeviceRGB where it has none
    // or it can't be made. Without resources the colour space stays empty.
    if (PDF::IObject* space = shading->GetResolved("ColorSpace"))
      paint.colorSpace = resources->GetColorSpace(space);
    if (!paint.colorSpace) paint.colorSpace = resources->GetDefaultColorSpace(PDF::FamilyDeviceRGB);
  }
  const D2D1_SIZE_F size = target->GetSize();
  // The last argument is the whole target in its own units, the area to be covered. The call also
  // fills paint.brushMatrix, which is read below.
  MakeShadingBrush(paint, result, shading, target, resources, toDevice,
                   D2D1::RectF(0, 0, size.width, size.height));
  if (!result) return result;
  D2D1_MATRIX_3X2_F current = CurrentTransform(target);
  if (!Invert(current)) return nullptr;
  // The same chain as for patterns: brush to shading space, to the device, then back through the
  // current transform that Direct2D will apply again.
  result->SetTransform(D2D1::Multiply(paint.brushMatrix, D2D1::Multiply(toDevice, current)));
  return result;
}

}  // namespace

PDF::IResources* RichSourceResources(Content::IRichContentEx* content) { return SourceResourcesOf(content); }

// Gives 0 × 0 for an object that isn't a raster or has neither a bitmap nor a PDF image. A PDF
// image is asked for its stated size, with no request for its pixels here.
void RasterSize(Content::IRichObject* object, uint32_t& width, uint32_t& height) {
  width = height = 0;
  if (!object || object->GetType() != Content::RichObjectRaster) return;
  auto* raster = static_cast<Content::IRichRasterEx*>(object);
  if (IBitmapData* bitmap = raster->GetBitmap()) {
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    return;
  }
  auto* data = dynamic_cast<Content::IDataEx*>(raster);
  if (auto* image = data ? dynamic_cast<PDF::IRasterImage*>(data->GetData()) : nullptr) {
    width = image->GetWidth();
    height = image->GetHeight();
  }
}

// `device` maps the raster's pixel grid to the device. The result keeps the raster's full size in
// width and height even when its bitmap was decoded smaller, so the two sizes must not be mixed
// up. An empty bitmap pointer means there is nothing to draw.
RasterPixels GetRasterPixels(Content::IRichObject* object, const D2D1_MATRIX_3X2_F& device, float dpiX,
                             float dpiY, int32_t filterKind) {
  RasterPixels pixels;
  if (!object || object->GetType() != Content::RichObjectRaster) return pixels;
  auto* raster = static_cast<Content::IRichRasterEx*>(object);
  if (IBitmapData* bitmap = raster->GetBitmap()) {
    pixels.bitmap.Assign(bitmap);
    pixels.width = bitmap->GetWidth();
    pixels.height = bitmap->GetHeight();
    return pixels;
  }
  // An image of the document is decoded by its own object, smaller by powers of two as far as it
  // keeps a sample per device pixel each way.
  auto* data = dynamic_cast<Content::IDataEx*>(raster);
  auto* image = data ? dynamic_cast<PDF::IRasterImage*>(data->GetData()) : nullptr;
  if (!image) return pixels;
  const uint32_t w = image->GetWidth(), h = image->GetHeight();
  if (w == 0 || h == 0) return pixels;
  // Picks the largest power of two that leaves a sample for each device pixel. An image 4000 wide
  // drawn over 900 pixels has a ratio of 4.44, so the factor is 4 and 1000 samples remain. Drawn
  // sizes below one pixel count as 1, which avoids dividing by zero, and filter kind 1 reads at
  // full size.
  auto factor = [&](double drawn, uint32_t own) {
    if (!std::isfinite(drawn) || filterKind == 1) return 1u;
    const double ratio = own / std::max(drawn, 1.0);
    uint32_t f = 1;
    while (f < (1u << 16) && 2.0 * f <= ratio) f *= 2;
    return f;
  };
  const uint32_t fx = factor(std::hypot(device._11, device._12) * w * dpiX / 96, w);
  const uint32_t fy = factor(std::hypot(device._21, device._22) * h * dpiY / 96, h);
  ISmartPtr<IBitmapDataEx> decoded = image->GetReducedRaster(fx, fy);
  if (!decoded || decoded->GetWidth() == 0 || decoded->GetHeight() == 0) return pixels;
  pixels.bitmap.Assign(static_cast<IBitmapData*>(decoded.Get()));
  // The unreduced size is reported on purpose: RichRasterPlacement divides it by the bitmap's size
  // to stretch the smaller bitmap over the same area.
  pixels.width = w;
  pixels.height = h;
  return pixels;
}

// Makes the brush for the target's present transform, so set the transform first and paint before
// changing it. Solid brushes come from a cache, PDF shadings go before the brush's kind, and the
// rest are built by kind. Null means nothing can be painted with this brush.
TComPtr<ID2D1Brush> CreateRichBrush(CD2DRendererRichContent* renderer, Content::IBrush* brush,
                                    RichBrushUse use) {
  TComPtr<ID2D1Brush> result;
  if (!renderer || !brush) return result;
  ID2D1DeviceContext* target = renderer->GetDeviceContext();
  const int32_t kind = brush->GetKind();
  double brushOpacity = brush->GetOpacity();
  if (!std::isfinite(brushOpacity)) brushOpacity = 1;
  const float opacity = Clamp01(static_cast<float>(renderer->GetOpacity() * brushOpacity));
  if (kind == Content::BrushSolid) {
    CD2DRendererRichContent::SolidCacheEntry& entry = renderer->SolidCache(use);
    // One entry is kept per use and matched by the brush object, so painting many objects in turn
    // with one brush makes the device brush once.
    if (entry.key == brush && entry.brush) {
      result = entry.brush;
    } else {
      auto* solid = static_cast<Content::ISolidBrush*>(brush);
      TComPtr<ID2D1SolidColorBrush> made;
      target->CreateSolidColorBrush(ToRGB(&solid->GetColor(), 1), nullptr, made.ReleaseAndGetAddressOf());
      if (!made) return result;
      entry.key = brush;
      entry.brush = made;
      result = made;
    }
    // The cached brush is shared, so its opacity is set on each call, not just when it is made. A
    // brush handed out earlier from the same entry changes with it.
    result->SetOpacity(opacity);
    return result;
  }
  // Pattern space to the device: brushes of y-up (page) content live in the page's space, others
  // in the space of the object they paint.
  const D2D1_MATRIX_3X2_F current = CurrentTransform(target);
  const D2D1_MATRIX_3X2_F toDevice =
      D2D1::Multiply(BrushMatrix(brush), renderer->IsYUp() ? renderer->GetPageMatrix() : current);
  // A brush that carries a PDF shading is painted from that shading whatever its kind says. The
  // shading may be a plain dictionary or a stream, since PDF mesh shadings hold their data in a
  // stream; both take the same route.
  if (Content::IBrushEx* ex = Content::GetBrushEx(brush); ex && ex->GetState().shading) {
    if (PDF::IDictionary* shading = PDF::AsDictionary(ex->GetState().shading)) {
      result = PDFShadingBrush(renderer, brush, shading, toDevice);
      if (result) result->SetOpacity(opacity);
      return result;
    }
    if (PDF::IDictionary* shading = PDF::AsStream(ex->GetState().shading)) {
      result = PDFShadingBrush(renderer, brush, shading, toDevice);
      if (result) result->SetOpacity(opacity);
      return result;
    }
  }
  switch (kind) {
    case Content::BrushLinear:
      result = LinearBrush(target, static_cast<Content::ILinearGradientBrushEx*>(brush));
      break;
    case Content::BrushRadial:
      result = RadialBrush(target, static_cast<Content::IRadialGradientBrushEx*>(brush));
      break;
    case Content::BrushImage:
      result = ImageBrush(renderer, static_cast<Content::IImageBrushEx*>(brush));
      break;
    case Content::BrushPattern:
      result = PatternBrush(renderer, static_cast<Content::IPatternBrushEx*>(brush), toDevice);
      // Returns early because PatternBrush has already set the full transform; going on to the
      // code below would apply toDevice a second time.
      if (result) result->SetOpacity(opacity);
      return result;
    default:
      return result;
  }
  if (!result) return result;
  result->SetOpacity(opacity);
  D2D1_MATRIX_3X2_F inverse = current;
  if (!Invert(inverse)) return nullptr;
  D2D1_MATRIX_3X2_F own;
  result->GetTransform(&own);
  // An image brush brings its own placement; gradients bring the identity. For content that isn't
  // y-up, toDevice ends in `current`, which the inverse cancels, leaving just the brush's matrix.
  // For y-up content the page matrix stays in, so the brush holds still on the page while objects
  // move.
  result->SetTransform(D2D1::Multiply(own, D2D1::Multiply(toDevice, inverse)));
  return result;
}

void CreateRichStrokeStyle(RichStrokeStyle& stroke, ID2D1DeviceContext* deviceContext, Content::IPen* pen,
                           double hairlineFactor) {
  StrokeParams params;
  if (pen) {
    // The sign of the width is dropped, so a pen of −2 strokes like one of 2.
    params.SetLineWidth(static_cast<float>(std::fabs(pen->GetWidth())));
    params.SetLineCap(pen->GetLineCap());
    params.SetLineJoin(pen->GetLineJoin());
    params.SetMiterLimit(static_cast<float>(pen->GetMiterLimit()));
    if (Content::IDashStyle* dashes = pen->GetDashStyle(); dashes && dashes->GetCount() > 0) {
      tq_vector<float> lengths;
      // Longer dash lists are cut to their first 1024 lengths.
      const uint32_t count = std::min<uint32_t>(dashes->GetCount(), 1024);
      for (uint32_t i = 0; i < count; ++i) lengths.push_back(static_cast<float>(dashes->GetDash(i)));
      params.SetDashes(lengths.data(), count);
      params.SetDashPhase(static_cast<float>(dashes->GetPhase()));
    }
  } else {
    // Without a pen the stroke falls back to fixed values rather than failing.
    params.SetLineWidth(1);
    params.SetLineCap(1);
    params.SetLineJoin(1);
    params.SetMiterLimit(10);
  }
  // A factor that is zero, negative or not finite counts as 1.
  const float factor =
      std::isfinite(hairlineFactor) && hairlineFactor > 0 ? static_cast<float>(hairlineFactor) : 1;
  TComPtr<ID2D1Factory> factory;
  deviceContext->GetFactory(factory.ReleaseAndGetAddressOf());
  // The width is read from effectiveWidth after this call, which receives the hairline factor.
  // Keep the two in this order.
  stroke.style = params.GetStrokeStyle(factory.Get(), deviceContext, factor);
  stroke.width = params.effectiveWidth;
}

// Gives null for a path without figures. `shape` and `rect` are optional, but the shape is
// reported only when both are given.
TComPtr<ID2D1Geometry> CreateRichPathGeometry(Content::IPath* path, ID2D1Factory* factory, int32_t* shape,
                                              D2D1_RECT_F* rect) {
  if (shape) *shape = D2DPath::ShapeOther;
  TComPtr<ID2D1Geometry> result;
  if (!path || !factory || path->GetFigureCount() == 0) return result;
  D2DPath builder;
  builder.Init(false);
  builder.NewGeometry(factory);
  tq_vector<Content::FigurePiece> pieces;
  // Coordinates that aren't finite become 0, so one bad point doesn't reach the geometry sink as
  // NaN.
  auto f = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
  for (Content::IFigure* figure = path->GetFigure(0); figure; figure = figure->GetNext()) {
    tq_point start;
    figure->GetStartPoint(start);
    builder.MoveTo(f(start.x), f(start.y), figure->IsFilled());
    pieces.clear();
    Content::GetFigurePieces(figure, pieces);
    for (const Content::FigurePiece& piece : pieces) {
      // A cubic piece uses three points, two controls and the end; a line uses only the first
      // entry. Both start where the piece before them ended.
      if (piece.cubic) {
        builder.CurveTo(f(piece.p[0].x), f(piece.p[0].y), f(piece.p[1].x), f(piece.p[1].y), f(piece.p[2].x),
                        f(piece.p[2].y));
      } else {
        builder.LineTo(f(piece.p[0].x), f(piece.p[0].y));
      }
    }
    if (figure->IsClosed()) builder.Close(true);
  }
  builder.End(!(path->GetFlags() & Content::PathFillNonZero), true);
  // Lets the caller treat a plain rectangle or segment specially. If the bounds can't be read,
  // `shape` keeps ShapeOther and `rect` is left alone, while the geometry is still returned.
  if (shape && rect && (builder.IsRectangle() || builder.IsSegment())) {
    D2D1_RECT_F bounds;
    if (SUCCEEDED(builder.geometry->GetBounds(nullptr, &bounds))) {
      *shape = builder.shape;
      *rect = bounds;
    }
  }
  result = builder.geometry;
  return result;
}

// sx and sy are the size of one bitmap pixel in the space of the current transform, which must be
// set before the call. The brush covers w × sx by h × sy of that space. Null for an empty bitmap,
// or for a scale that is zero, negative or not finite.
TComPtr<ID2D1Brush> CD2DRendererRichContent::MakeMaskBrushFor(IBitmapData* bitmap, double sx, double sy) {
  TComPtr<ID2D1Brush> result;
  const uint32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (w == 0 || h == 0 || !std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0)) return result;
  const D2D1_MATRIX_3X2_F scale = D2D1::ScaleMatrix(static_cast<float>(sx), static_cast<float>(sy));
  tq_matrix device;
  // Mask pixels to the device: a mask 1000 wide with sx = 1 under a transform of 0.25 covers 250
  // pixels at 96 dpi, so at most 250 columns are kept.
  FromD2DMatrix(D2D1::Multiply(scale, CurrentTransform(m_deviceContext.Get())), device);
  float dpiX = 96, dpiY = 96;
  m_deviceContext->GetDpi(&dpiX, &dpiY);
  double lx = 0, ly = 0;
  DeviceExtent(device, w, h, dpiX, lx, ly);
  // The mask is read in strips and kept no finer than the device pixels it covers.
  ResampledBitmapDrawer drawer(m_deviceContext.Get(), m_settings.filterKind, false);
  TComPtr<ID2D1BitmapBrush> brush;
  MakeMaskBrush(drawer, brush, bitmap, DevicePixels(lx), DevicePixels(ly));
  if (!brush) return result;
  TComPtr<ID2D1Bitmap> maskBitmap;
  brush->GetBitmap(maskBitmap.ReleaseAndGetAddressOf());
  const D2D1_SIZE_U size = maskBitmap->GetPixelSize();
  // A mask kept at its own size keeps its hard sample edges under any matrix; one resampled to its
  // device size is drawn pixel for pixel where the matrix keeps right angles, as the page renderer
  // draws masks.
  if ((size.width == w && size.height == h) || device.IsRightAngleRotation())
    brush->SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  // Makes up for the resampling first, then applies the caller's scale. In the example of 1000
  // columns kept as 250, each brush pixel is stretched by 4 and the mask covers its full extent
  // again.
  brush->SetTransform(D2D1::Multiply(D2D1::ScaleMatrix(static_cast<float>(double(w) / size.width),
                                                 static_cast<float>(double(h) / size.height)),
                               scale));
  result = brush;
  return result;
}

tq_matrix RichRasterPlacement(CD2DRendererRichContent* renderer, uint32_t bitmapWidth, uint32_t bitmapHeight,
                              uint32_t width, uint32_t height, const D2D1_MATRIX_3X2_F& device) {
  // The bitmap's pixels on the raster's pixel grid; row 0 of an image on y-up content at its top.
  tq_matrix placement = tq_matrix::MakeScale(double(width) / bitmapWidth, double(height) / bitmapHeight);
  // Turns y into height − y: with a height of 100, row 0 lands on 100, the top in y-up space.
  if (renderer->IsYUp()) placement.Multiply(tq_matrix(1, 0, 0, -1, 0, height), true);
  if (!(renderer->GetFlags() & RenderFlagNoSnap)) {
    // Under a right-angle transform the image covers whole device pixels; one thinner than a
    // pixel paints the pixels it crosses.
    const D2D1_MATRIX_3X2_F full = D2D1::Multiply(ToD2DMatrix(placement), device);
    const float bw = static_cast<float>(bitmapWidth), bh = static_cast<float>(bitmapHeight);
    D2D1_RECT_F snapped = {0, 0, bw, bh};
    // The snapped edges come back in bitmap pixels, so the correction is applied before the
    // placement. A bitmap 100 wide snapped to −0.5 and 100.5 is scaled by 1.01 and moved by −0.5.
    // When SnapRect refuses, the placement stays as it was.
    if (SnapRect(snapped, full)) {
      const tq_matrix adjust((snapped.right - snapped.left) / bw, 0, 0, (snapped.bottom - snapped.top) / bh,
                             snapped.left, snapped.top);
      placement = adjust.Multiplied(placement);
    }
  }
  return placement;
}

void DrawRaster(CD2DRendererRichContent* renderer, Content::IRichRasterEx* raster) {
  ID2D1DeviceContext* target = renderer->GetDeviceContext();
  const D2D1_MATRIX_3X2_F saved = CurrentTransform(target);
  float dpiX = 96, dpiY = 96;
  target->GetDpi(&dpiX, &dpiY);
  RasterPixels pixels;
  try {
    pixels = GetRasterPixels(raster, saved, dpiX, dpiY, renderer->GetSettings().filterKind);
  } catch (const IException& e) {
    // A request to stop has to reach the caller. Other engine errors cost only this image: the
    // status records it and drawing goes on.
    if (e.GetCode() == ErrorBreakProcessing) throw;
    renderer->AddStatus(DrawStatusImage);
    return;
  }
  IBitmapData* bitmap = pixels.bitmap.Get();
  if (!bitmap) return;
  const uint32_t w = pixels.width, h = pixels.height;
  double& opacity = renderer->OpacityRef();
  // The renderer's own opacity is changed, not a copy, so that CreateRichBrush takes the raster's
  // opacity in for stencils too. It is still changed on return, so a caller that paints on must
  // keep the earlier value itself.
  opacity *= raster->GetOpacity();
  tq_matrix placement = RichRasterPlacement(renderer, bitmap->GetWidth(), bitmap->GetHeight(), w, h, saved);
  // Puts the transform back on each way out, the early returns and exceptions of the stencil
  // branch included.
  struct RestoreTransform {
    ID2D1RenderTarget* target;
    D2D1_MATRIX_3X2_F saved;
    ~RestoreTransform() { target->SetTransform(saved); }
  } restore{target, saved};
  Content::IBrush* paint = raster->GetMaskBrush();
  // Inside a glyph the stencil takes the colour of the text being drawn, when there is one, in
  // place of its own brush.
  if (paint && renderer->GetGlyphMode() && renderer->GetGlyphPaint()) paint = renderer->GetGlyphPaint();
  // The transform is set before the two brushes are made because both read it. Under it one unit
  // is one bitmap pixel, which is why the stencil is asked for with scales of 1.
  if (paint) {
    // An image mask: the image is the stencil through which its paint fills the image's box.
    target->SetTransform(D2D1::Multiply(ToD2DMatrix(placement), saved));
    TComPtr<ID2D1Brush> stencil = renderer->MakeMaskBrushFor(bitmap, 1, 1);
    TComPtr<ID2D1Brush> fill = CreateRichBrush(renderer, paint, RichBrushFill);
    if (!stencil || !fill) return;
    // The layer must be popped before the function ends, so both brushes are tested before it is
    // pushed.
    PushOpacityBrushLayer(target, stencil.Get(), D2DIdentity());
    target->FillRectangle(
        D2D1::RectF(0, 0, static_cast<float>(bitmap->GetWidth()), static_cast<float>(bitmap->GetHeight())),
        fill.Get());
    target->PopLayer();
    return;
  }
  LogD2DNumber(5, "DrawRaster w=", w);
  LogD2DNumber(5, "DrawRaster h=", h);
  ResampledBitmapDrawer drawer(target, renderer->GetSettings().filterKind, false);
  // Lends the renderer's buffers to the drawer, so their memory is reused from image to image.
  // Until they are given back, the renderer holds the drawer's empty ones.
  drawer.source.swap(renderer->TileBuffer());
  drawer.destination.swap(renderer->ResampleBuffer());
  // Declared after `drawer`, so its destructor runs first and the buffers, perhaps grown, go back
  // while the drawer still exists, also when drawing throws.
  struct GiveBack {
    ResampledBitmapDrawer& drawer;
    CD2DRendererRichContent* renderer;
    ~GiveBack() {
      drawer.source.swap(renderer->TileBuffer());
      drawer.destination.swap(renderer->ResampleBuffer());
    }
  } giveBack{drawer, renderer};
  if (renderer->IsYUp()) {
    // Images read from PDF are smoothed as the page renderer smooths them: enlarged only with
    // Interpolate, colour images enlarged less than four times drawn smooth, the others keeping
    // their hard sample edges under right-angle transforms.
    auto* data = dynamic_cast<Content::IDataEx*>(raster);
    auto* image = data ? dynamic_cast<PDF::IRasterImage*>(data->GetData()) : nullptr;
    const bool interpolate = image && image->GetInterpolate();
    // Set before NeedsResample is called, since the drawer it receives carries this choice.
    drawer.noEnlarge = !interpolate;
    tq_matrix device;
    FromD2DMatrix(D2D1::Multiply(ToD2DMatrix(placement), saved), device);
    const uint32_t bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
    double kx = 1, ky = 1;
    const bool resample = NeedsResample(drawer, bw, bh, kx, ky, device, renderer->GetSettings().filterKind);
    tq_point x{1, 0}, y{0, 1};
    device.TransformVector(x);
    device.TransformVector(y);
    // Device pixels per bitmap pixel each way. A 200-pixel image drawn over 500 pixels gives 2.5
    // and is smoothed; over 1000 it gives 5 and, without Interpolate and under a right-angle
    // transform, shows hard edges.
    const double sx = std::hypot(x.x, x.y) * dpiX / 96, sy = std::hypot(y.x, y.y) * dpiY / 96;
    const bool smoothed = !resample && sx > 1 && sy > 1 && sx < 4 && sy < 4;
    // A resampled image already has the device's resolution, so under right angles nearest
    // neighbour copies it pixel for pixel, where linear could blur it. Under other angles linear
    // is used in each case.
    const bool nearest =
        (resample || (!interpolate && !smoothed) || renderer->GetSettings().filterKind == 1) &&
        device.IsRightAngleRotation();
    drawer.interpolation =
        nearest ? D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR : D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  }
  DrawBitmapResampled(drawer, bitmap, &placement, nullptr, std::clamp(opacity, 0.0, 1.0));
}

// Draws the mask's group into an offscreen bitmap, turns that into an alpha bitmap and gives it
// back as a clip entry with an opacity brush. A null result means no mask is applied. A group
// lying wholly off the target still gives an entry, filled with the value that holds outside the
// group.
std::unique_ptr<ClipEntry> CD2DRendererRichContent::ApplySoftMask(Content::IRichCompositeEx* mask) {
  std::unique_ptr<ClipEntry> entry;
  if (!IsYUp() || !mask) return entry;
  // A mask whose group draws with this mask again is made once: inside, the object is drawn
  // without it, and the group is not read again inside itself.
  auto* data = dynamic_cast<Content::IDataEx*>(mask);
  IRefObject* source = data ? data->GetData() : nullptr;
  if (!source || m_inUse->Contains(source)) return entry;
  // A form is entered while it is read and drawn; a rich content is entered by the nested
  // renderer that draws it.
  const bool form = !dynamic_cast<Content::IRichContentEx*>(source);
  CContentInUseScope sourceInUse(m_inUse.Get(), form ? source : nullptr);
  // Failing to enter means this form is already being read further out. The test must come before
  // GetPlacedContent, so that the group isn't read again.
  if (form && !sourceInUse.Entered()) return entry;
  ISmartPtr<Content::IRichContentEx> content = mask->GetPlacedContent();
  PDF::IDictionary* dictionary = PDF::AsDictionary(mask->GetSoftMaskDictionary());
  if (!content || !dictionary) return entry;
  PDF::IDictionary* group = PDF::AsStream(dictionary->GetResolved("G"));
  if (!group) return entry;
  if (m_inUse->Contains(content.Get())) return entry;
  PDF::IName* s = dictionary->GetName("S");
  // Any other name, or none, makes the mask from the group's alpha.
  const bool luminosity = s && s->GetValue() == "Luminosity";
  tq_rect box(0, 0, 0, 0);
  if (PDF::IArray* bbox = group->GetArray("BBox"); bbox && bbox->GetCount() >= 4) {
    double v[4];
    for (uint32_t i = 0; i < 4; ++i) {
      PDF::INumeric* n = bbox->GetNumericAt(i);
      v[i] = n ? n->GetReal() : 0;
    }
    // The box's corners may come in either order: [100 200 0 0] becomes x 0, y 0, width 100,
    // height 200. Entries that aren't numbers count as 0.
    box = tq_rect(std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1]));
  }
  D2D1_MATRIX_3X2_F groupMatrix = D2DIdentity();
  if (PDF::IArray* array = group->GetArray("Matrix"); array && array->GetCount() >= 6) {
    double v[6];
    for (uint32_t i = 0; i < 6; ++i) {
      PDF::INumeric* n = array->GetNumericAt(i);
      // An entry that isn't a number takes its value from the identity matrix, so one bad entry
      // doesn't collapse the group.
      v[i] = n ? n->GetReal() : (i == 0 || i == 3 ? 1 : 0);
    }
    const D2D1_MATRIX_3X2_F m = ToD2DMatrix(tq_matrix(v));
    if (D2D1::IsFinite(m)) groupMatrix = m;
  }
  const D2D1_MATRIX_3X2_F toDevice = D2D1::Multiply(groupMatrix, CurrentTransform(m_deviceContext.Get()));
  // The group's device box, limited to the target.
  D2D1_RECT_F bounds = TransformRectF(RectToD2D(box), toDevice);
  {
    // Whole device pixels: the mask's pixels lie on the device's.
    float dx = 96, dy = 96;
    m_deviceContext->GetDpi(&dx, &dy);
    const float px = dx / 96, py = dy / 96;
    // Rounds outward in pixels and converts back. At 144 dpi a left edge of 10.5 is pixel 15.75,
    // goes down to 15 and becomes 10; a right edge of 20.5 is 30.75, goes up to 31 and becomes
    // about 20.67.
    bounds = {std::floor(bounds.left * px) / px, std::floor(bounds.top * py) / py,
              std::ceil(bounds.right * px) / px, std::ceil(bounds.bottom * py) / py};
  }
  const D2D1_SIZE_F size = m_deviceContext->GetSize();
  D2D1_RECT_F area = {std::max(bounds.left, 0.0f), std::max(bounds.top, 0.0f),
                      std::min(bounds.right, size.width), std::min(bounds.bottom, size.height)};
  // The negated tests catch NaN as well as an empty overlap. The area becomes zero but the mask is
  // still made, one pixel plus its border, because the value outside the group must still apply to
  // the object.
  if (!(area.right > area.left) || !(area.bottom > area.top) || !D2D1::IsFinite(area)) area = {0, 0, 0, 0};
  float dpiX = 96, dpiY = 96;
  m_deviceContext->GetDpi(&dpiX, &dpiY);
  const double w = area.right - area.left, h = area.bottom - area.top;
  const uint32_t limit =
      std::max<uint32_t>(1, std::min(kMaxNestedBitmap, m_deviceContext->GetMaximumBitmapSize()));
  // At least one pixel, so that an empty area still gets a bitmap, and at most `limit` a side.
  auto pixels = [&](double dips, float dpi) {
    return static_cast<uint32_t>(std::clamp(std::ceil(dips * dpi / 96), 1.0, static_cast<double>(limit)));
  };
  const uint32_t width = pixels(w, dpiX), height = pixels(h, dpiY);
  // The resolution is worked back from the pixels granted. An area 3000 units wide at 96 dpi is
  // cut to 2000 pixels, so the mask gets 64 dpi: coarser, yet still covering all 3000 units.
  const float maskDpiX = w > 0 ? static_cast<float>(width / w * 96) : dpiX;
  const float maskDpiY = h > 0 ? static_cast<float>(height / h * 96) : dpiY;
  // A border pixel on every side holds the value outside the group.
  const double borderX = 96.0 / maskDpiX, borderY = 96.0 / maskDpiY;
  ISmartPtr<CD2DBitmapContext> offscreen;
  try {
    // The two extra pixels each way are the border. In the 64 dpi example one of them is 96 / 64 =
    // 1.5 units wide, the amount by which the content and later the brush are shifted.
    offscreen = CreateOffscreenContext(m_deviceContext.Get(), width + 2, height + 2, maskDpiX, maskDpiY);
  } catch (const IException&) {
    LogD2D(1, "Error create bmp target for SMask");
    return entry;
  }
  TComPtr<ID2D1DeviceContext> maskContext;
  AsD2DDeviceContext(maskContext, offscreen->GetD2DTarget());
  if (!maskContext) {
    LogD2D(1, "Error create bmp target for SMask");
    return entry;
  }
  // Moves the area's corner to one border pixel inside the bitmap. The brush transform at the end
  // undoes the same shift, so change both together.
  const tq_matrix placement =
      D2DMatrixToDoubles(D2D1::Multiply(toDevice, D2D1::TranslationMatrix(static_cast<float>(borderX - area.left),
                                                                    static_cast<float>(borderY - area.top))));
  const D2D1_COLOR_F backdrop = SoftMaskBackdrop(dictionary, group, SourceResourcesOf(content.Get()));
  maskContext->BeginDraw();
  try {
    // Sets the value where the group paints nothing: its backdrop colour for a luminosity mask,
    // transparent for an alpha mask. This also fills the border, whose pixels the brush's clamp
    // mode spreads over the area outside.
    maskContext->Clear(luminosity ? &backdrop : nullptr);
    if (w > 0 && h > 0) {
      CD2DRendererRichContent nested(maskContext.Get(), content.Get(), NestedSettings());
      nested.SetContentInUse(m_inUse.Get());
      nested.SetPartialEdges(true);
      // Only the two blend flags are handed on to the nested renderer; the others stay with this
      // one.
      nested.Begin(0, &placement, &box, m_flags & (RenderFlagBlend | RenderFlagSkipBlendModes));
      nested.Next();
      m_status |= nested.GetStatus();
    }
  } catch (...) {
    // EndDraw runs on the failing path too, so the offscreen context isn't left in the middle of
    // drawing when the exception leaves.
    maskContext->EndDraw();
    throw;
  }
  maskContext->EndDraw();
  PDF::CPDFFunction::Ptr transfer;
  if (PDF::IObject* tr = dictionary->GetResolved("TR")) {
    transfer.reset(PDF::CPDFFunction::Create(tr));
    // A transfer function of type 1 is dropped, and the mask is then made as if the dictionary had
    // no TR entry.
    if (transfer && transfer->GetType() == 1) transfer.reset();
  }
  TComPtr<ID2D1Bitmap> bitmap = MakeMaskBitmap(offscreen->GetWICBitmap(), transfer.get(), luminosity,
                                               maskDpiX, maskDpiY, m_deviceContext.Get());
  if (!bitmap) return entry;
  const D2D1_BITMAP_BRUSH_PROPERTIES properties = {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  TComPtr<ID2D1BitmapBrush> brush;
  if (FAILED(m_deviceContext->CreateBitmapBrush(bitmap.Get(), &properties, nullptr,
                                                brush.ReleaseAndGetAddressOf())))
    return entry;
  D2D1_MATRIX_3X2_F current = CurrentTransform(m_deviceContext.Get());
  if (!Invert(current)) return entry;
  // Places the bitmap on the area, with the border outside it, and cancels the current transform.
  // The mask was drawn in device space, so that transform must not act on it again.
  brush->SetTransform(D2D1::Multiply(D2D1::TranslationMatrix(static_cast<float>(area.left - borderX),
                                                       static_cast<float>(area.top - borderY)),
                               current));
  // The entry also gets the transform that the brush was made for, since the brush fits the device
  // only together with it.
  entry = std::make_unique<ClipEntry>(
      ClipEntry::FromOpacityBrush(brush.Get(), CurrentTransform(m_deviceContext.Get())));
  return entry;
}

}  // namespace TQ::Graphics
