#include "engine/graphics/renderers/pdf/pattern_brushes.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/pdf/pdf_graphics_state.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/graphics/renderers/pdf/shading_mesh.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/gradient_stops.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/object.h"
#include "platform/d2d/mesh_brush.h"

namespace TQ::Graphics {

using PDF::IArray;
using PDF::IDictionary;
using PDF::INumeric;
using PDF::IObject;

namespace {

using D2D1::IsFinite;

bool Invertible(const D2D1_MATRIX_3X2_F& m) {
  D2D1_MATRIX_3X2_F copy = m;
  return IsFinite(m) && D2D1::InvertMatrix(&copy);
}

IDictionary* AsDictionary(IObject* object) {
  if (!object) return nullptr;
  const int32_t type = object->GetType();
  return type == PDF::ObjectDictionary || type == PDF::ObjectStream ? static_cast<IDictionary*>(object) : nullptr;
}

int32_t IntegerEntry(IDictionary* dictionary, const char* key, int32_t fallback) {
  INumeric* n = dictionary->GetNumeric(key);
  return n ? n->GetInt() : fallback;
}

float Number(IArray* array, uint32_t i, float fallback) {
  INumeric* n = array && i < array->GetCount() ? array->GetNumericAt(i) : nullptr;
  if (!n) return fallback;
  const double v = n->GetReal();
  return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

bool BooleanAt(IArray* array, uint32_t i) {
  if (!array || i >= array->GetCount()) return false;
  PDF::IBoolean* b = array->GetBooleanAt(i);
  return b && b->GetValue();
}

// The device pixels of one DIP on each axis.
void PixelsPerDip(ID2D1RenderTarget* deviceContext, float& px, float& py) {
  float dpiX = 96, dpiY = 96;
  deviceContext->GetDpi(&dpiX, &dpiY);
  px = dpiX > 0 && std::isfinite(dpiX) ? dpiX / 96 : 1;
  py = dpiY > 0 && std::isfinite(dpiY) ? dpiY / 96 : 1;
}

uint32_t BitmapLimit(ID2D1RenderTarget* deviceContext, uint32_t wanted) {
  return std::max<uint32_t>(1, std::min(wanted, deviceContext->GetMaximumBitmapSize()));
}

bool Intersect(const D2D1_RECT_F& a, const D2D1_RECT_F& b, D2D1_RECT_F& out) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return out.right > out.left && out.bottom > out.top;
}

// A brush of premultiplied BGRA pixels at 96 dpi, clamped at its edges; `toShading` maps its
// pixels to shading space and becomes the paint's brush matrix.
void BitmapShadingBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, ID2D1RenderTarget* deviceContext,
                        ID2D1Bitmap* bitmap, const D2D1_MATRIX_3X2_F& toShading) {
  const D2D1_BITMAP_BRUSH_PROPERTIES properties = {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  TComPtr<ID2D1BitmapBrush> bitmapBrush;
  if (FAILED(deviceContext->CreateBitmapBrush(bitmap, &properties, nullptr, bitmapBrush.ReleaseAndGetAddressOf())))
    return;
  brush = bitmapBrush;
  paint.brushMatrix = toShading;
}

TComPtr<ID2D1Bitmap> BitmapFromPixels(ID2D1RenderTarget* deviceContext, uint32_t width, uint32_t height,
                                      const uint8_t* pixels) {
  const D2D1_BITMAP_PROPERTIES properties = {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
  TComPtr<ID2D1Bitmap> bitmap;
  deviceContext->CreateBitmap(D2D1::SizeU(width, height), pixels, width * 4, properties,
                              bitmap.ReleaseAndGetAddressOf());
  return bitmap;
}

// The part of the shading-space rectangle that shows on the device, as a pixel grid: `area`
// (shading space) is narrowed to what maps into `visible`, and the grid has the device
// resolution of that area, at most `limit` cells a side.
bool VisibleGrid(const D2D1_RECT_F& bounds, const D2D1_MATRIX_3X2_F& toDevice, const D2D1_RECT_F& visible,
                 float pxPerDip, float pyPerDip, uint32_t limit, D2D1_RECT_F& area, uint32_t& columns,
                 uint32_t& rows) {
  if (!Invertible(toDevice)) return false;
  D2D1_RECT_F device = TransformRectF(bounds, toDevice), seen;
  if (!Intersect(device, visible, seen)) return false;
  D2D1_MATRIX_3X2_F back = toDevice;
  D2D1::InvertMatrix(&back);
  // Back in shading space, the visible part is bounded by the shading's own box.
  if (!Intersect(TransformRectF(seen, back), bounds, area)) return false;
  // Device pixels along each edge of the area: the lengths of its sides under the mapping.
  const D2D1_POINT_2F o = D2D1::TransformPoint(toDevice, {area.left, area.top});
  const D2D1_POINT_2F x = D2D1::TransformPoint(toDevice, {area.right, area.top});
  const D2D1_POINT_2F y = D2D1::TransformPoint(toDevice, {area.left, area.bottom});
  const double w = std::hypot((x.x - o.x) * pxPerDip, (x.y - o.y) * pyPerDip);
  const double h = std::hypot((y.x - o.x) * pxPerDip, (y.y - o.y) * pyPerDip);
  if (!std::isfinite(w) || !std::isfinite(h)) return false;
  columns = static_cast<uint32_t>(std::clamp(std::ceil(w), 1.0, static_cast<double>(limit)));
  rows = static_cast<uint32_t>(std::clamp(std::ceil(h), 1.0, static_cast<double>(limit)));
  return true;
}

void FunctionShadingBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, IDictionary* shading,
                          ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                          const D2D1_MATRIX_3X2_F& toDevice, const D2D1_RECT_F& visible) {
  CShadingColours colours;
  if (!colours.Init(shading, resources, paint.colorSpace.Get(), paint.renderingIntent, true)) return;
  float domain[4];
  D2D1_MATRIX_3X2_F matrix;
  if (!FunctionShadingGeometry(shading, domain, matrix)) return;
  float px, py;
  PixelsPerDip(deviceContext, px, py);
  const D2D1_RECT_F bounds = {domain[0], domain[2], domain[1], domain[3]};
  D2D1_RECT_F area;
  uint32_t columns, rows;
  if (!VisibleGrid(bounds, D2D1::Multiply(matrix, toDevice), visible, px, py,
                   BitmapLimit(deviceContext, kMaxShadingSamples), area, columns, rows))
    return;
  const float part[4] = {area.left, area.right, area.top, area.bottom};
  SampledShading samples;
  SampleFunctionShading(shading, colours, part, columns, rows, samples);
  if (samples.pixels.empty()) return;
  TComPtr<ID2D1Bitmap> bitmap = BitmapFromPixels(deviceContext, samples.width, samples.height, samples.pixels.data());
  if (bitmap) BitmapShadingBrush(paint, brush, deviceContext, bitmap.Get(), samples.toShading);
}

// The mesh itself as the brush, in shading space. False (the mesh is drawn into a tile instead)
// for more patches than a page should carry as vectors, or a mesh reaching far beyond any page.
bool PatchMeshBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, ID2D1RenderTarget* deviceContext,
                    const tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches, const D2D1_RECT_F& bounds,
                    const D2D1_MATRIX_3X2_F& toDevice) {
  if (patches.size() > kMaxVectorMeshPatches) return false;
  const D2D1_RECT_F device = TransformRectF(bounds, toDevice);
  if (!IsFinite(device) || std::fabs(device.left) > kVectorMeshReach ||
      std::fabs(device.right) > kVectorMeshReach || std::fabs(device.top) > kVectorMeshReach ||
      std::fabs(device.bottom) > kVectorMeshReach)
    return false;
  TComPtr<ID2D1DeviceContext> context;
  TComPtr<ID2D1GradientMesh> mesh;
  TComPtr<ID2D1Brush> made;
  if (FAILED(deviceContext->QueryInterface(context.ReleaseAndGetAddressOf())) ||
      FAILED(context->CreateGradientMesh(patches.data(), static_cast<uint32_t>(patches.size()),
                                         mesh.ReleaseAndGetAddressOf())) ||
      FAILED(Platform::D2D::CreateGradientMeshBrush(mesh.Get(), nullptr, made.ReleaseAndGetAddressOf())))
    return false;
  brush = made;
  paint.brushMatrix = D2D1::IdentityMatrix();
  return true;
}

void MeshShadingBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, IDictionary* shading, int32_t type,
                      ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                      const D2D1_MATRIX_3X2_F& toDevice, const D2D1_RECT_F& visible) {
  CShadingColours colours;
  if (!colours.Init(shading, resources, paint.colorSpace.Get(), paint.renderingIntent, false)) return;
  tq_vector<D2D1_GRADIENT_MESH_PATCH> patches;
  ReadMeshShading(shading, type, colours, kMaxMeshPatches, patches);
  D2D1_RECT_F bounds;
  if (!MeshBounds(patches, bounds)) return;
  if (!Invertible(toDevice)) return;
  if (KeepsVectors(deviceContext) && PatchMeshBrush(paint, brush, deviceContext, patches, bounds, toDevice))
    return;
  float px, py;
  PixelsPerDip(deviceContext, px, py);
  // The mesh is drawn at device resolution over the visible part of its device box.
  D2D1_RECT_F device = TransformRectF(bounds, toDevice), seen;
  if (!Intersect(device, visible, seen)) return;
  // The tile lies on the device's pixel grid, one tile pixel to a device pixel, so that the brush
  // copies the mesh's pixels as they were drawn instead of resampling (and blurring) them. A
  // mesh larger than the tile limit is drawn smaller and stretched.
  const uint32_t limit = BitmapLimit(deviceContext, kMaxShadingBitmap);
  const double x0 = std::floor(seen.left * px), y0 = std::floor(seen.top * py);
  const double w = std::ceil(seen.right * px) - x0, h = std::ceil(seen.bottom * py) - y0;
  if (!std::isfinite(w) || !std::isfinite(h)) return;
  const uint32_t columns = static_cast<uint32_t>(std::clamp(w, 1.0, static_cast<double>(limit)));
  const uint32_t rows = static_cast<uint32_t>(std::clamp(h, 1.0, static_cast<double>(limit)));
  const double sx = px * columns / std::max(w, 1.0), sy = py * rows / std::max(h, 1.0);
  // Shading space to the tile's pixels, with a transparent border that the clamped brush
  // spreads outside the mesh; the mesh's edges may colour the first pixel beyond them.
  constexpr uint32_t kBorder = 2;
  const D2D1_MATRIX_3X2_F toTile =
      D2D1::Multiply(toDevice, D2D1::Matrix3x2F(static_cast<float>(sx), 0, 0, static_cast<float>(sy),
                                                static_cast<float>(kBorder - x0 * sx / px),
                                                static_cast<float>(kBorder - y0 * sy / py)));
  D2D1_MATRIX_3X2_F toShading = toTile;
  if (!D2D1::InvertMatrix(&toShading)) return;
  const D2D1_SIZE_U size = D2D1::SizeU(columns + 2 * kBorder, rows + 2 * kBorder);
  const D2D1_SIZE_F dips = D2D1::SizeF(static_cast<float>(size.width), static_cast<float>(size.height));
  const D2D1_PIXEL_FORMAT format = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  TComPtr<ID2D1BitmapRenderTarget> tile;
  if (FAILED(deviceContext->CreateCompatibleRenderTarget(&dips, &size, &format,
                                                         D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                         tile.ReleaseAndGetAddressOf())))
    return;
  TComPtr<ID2D1DeviceContext> tileContext;
  TComPtr<ID2D1GradientMesh> mesh;
  if (FAILED(tile->QueryInterface(tileContext.ReleaseAndGetAddressOf())) ||
      FAILED(tileContext->CreateGradientMesh(patches.data(), static_cast<uint32_t>(patches.size()),
                                             mesh.ReleaseAndGetAddressOf())))
    return;
  tile->BeginDraw();
  tile->Clear(nullptr);
  tile->SetTransform(toTile);
  tileContext->DrawGradientMesh(mesh.Get());
  tile->EndDraw();
  TComPtr<ID2D1Bitmap> bitmap;
  if (FAILED(tile->GetBitmap(bitmap.ReleaseAndGetAddressOf()))) return;
  BitmapShadingBrush(paint, brush, deviceContext, bitmap.Get(), toShading);
}

void GradientBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, IDictionary* shading, int32_t type,
                   ID2D1RenderTarget* deviceContext, PDF::IResources* resources) {
  ISmartPtr<PDF::ICSTransformer> space;
  if (IObject* name = shading->GetResolved("ColorSpace"); name && resources) space = resources->GetColorSpace(name);
  if (!space) space = paint.colorSpace;
  if (!space || space->GetOutputKind() != PDF::OutputRGB) return;
  PDF::ShadingStopList list;
  PDF::ReadShadingFunctions(list, shading, space.Get(), paint.renderingIntent, kGradientSamples);
  if (list.stops.empty()) return;
  IArray* extend = shading->GetArray("Extend");
  const bool extendStart = BooleanAt(extend, 0), extendEnd = BooleanAt(extend, 1);
  tq_vector<D2D1_GRADIENT_STOP> stops;
  stops.reserve(list.stops.size() + 2);
  if (!extendStart) stops.push_back({0, {0, 0, 0, 0}});
  for (const PDF::GradientStop& stop : list.stops) {
    ColorRecord rgb{};
    ColorToRGB(rgb, &stop.color);
    auto c = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    stops.push_back({std::clamp(stop.position, 0.0f, 1.0f), {c(rgb.GetFloat(0)), c(rgb.GetFloat(1)), c(rgb.GetFloat(2)), 1}});
  }
  if (!extendEnd) stops.push_back({1, {0, 0, 0, 0}});
  TComPtr<ID2D1GradientStopCollection> collection;
  if (FAILED(deviceContext->CreateGradientStopCollection(stops.data(), static_cast<uint32_t>(stops.size()),
                                                         D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                         collection.ReleaseAndGetAddressOf())))
    return;
  IArray* coords = shading->GetArray("Coords");
  if (type == 2) {
    if (!coords || coords->GetCount() < 4) return;
    const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line = {{Number(coords, 0, 0), Number(coords, 1, 0)},
                                                        {Number(coords, 2, 0), Number(coords, 3, 0)}};
    TComPtr<ID2D1LinearGradientBrush> linear;
    if (SUCCEEDED(deviceContext->CreateLinearGradientBrush(line, nullptr, collection.Get(),
                                                           linear.ReleaseAndGetAddressOf())))
      brush = linear;
  } else {
    if (!coords || coords->GetCount() < 6) return;
    const float r0 = Number(coords, 2, 0), r1 = Number(coords, 5, 0);
    if (r0 < 0 || r1 < 0) return;
    const D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES circles = {
        {Number(coords, 0, 0), Number(coords, 1, 0)}, r0, {Number(coords, 3, 0), Number(coords, 4, 0)}, r1};
    TComPtr<ID2D1DeviceContext> context;
    TComPtr<ID2D1RadialGradientBrush> radial;
    if (SUCCEEDED(deviceContext->QueryInterface(context.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(context->CreateTwoCircleGradientBrush(circles, nullptr, collection.Get(),
                                                        radial.ReleaseAndGetAddressOf())))
      brush = radial;
  }
  if (brush) paint.brushMatrix = D2D1::IdentityMatrix();
}

}  // namespace

bool KeepsVectors(ID2D1RenderTarget* deviceContext) {
  TComPtr<ID2D1DeviceContext> context;
  TComPtr<ID2D1Image> target;
  TComPtr<ID2D1CommandList> list;
  if (!deviceContext || FAILED(deviceContext->QueryInterface(context.ReleaseAndGetAddressOf()))) return false;
  context->GetTarget(target.ReleaseAndGetAddressOf());
  return target && SUCCEEDED(target->QueryInterface(list.ReleaseAndGetAddressOf()));
}

void MakeShadingBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, IDictionary* shading,
                      ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                      const D2D1_MATRIX_3X2_F& toDevice, const D2D1_RECT_F& visible) {
  brush.Reset();
  if (!shading || !deviceContext) return;
  INumeric* typeNumber = shading->GetNumeric("ShadingType");
  const int32_t type = typeNumber ? typeNumber->GetInt() : 0;
  switch (type) {
    case 1:
      FunctionShadingBrush(paint, brush, shading, deviceContext, resources, toDevice, visible);
      break;
    case 2:
    case 3:
      GradientBrush(paint, brush, shading, type, deviceContext, resources);
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      MeshShadingBrush(paint, brush, shading, type, deviceContext, resources, toDevice, visible);
      break;
    default:
      break;
  }
}

ISmartPtr<CD2DBitmapContext> CreateOffscreenContext(ID2D1RenderTarget* deviceContext, uint32_t width,
                                                    uint32_t height, float dpiX, float dpiY) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  TComPtr<ID2D1Factory> factory;
  deviceContext->GetFactory(factory.ReleaseAndGetAddressOf());
  ISmartPtr<CD2DBitmapContext> context = MakeRef<CD2DBitmapContext>(factory.Get(), width, height, dpiX, dpiY, false,
                                                                    nullptr);
  if (!context->GetD2DTarget()) ThrowEngineError(ErrorLibrary);
  return context;
}

void RenderNested(CD2DBitmapContext* offscreen, CD2DRendererPDF* parent, PDF::IXOForm* form,
                  PDF::IResources* fallbackResources, const tq_matrix* placements, uint32_t placementCount,
                  const tq_rect& clip, const D2D1_COLOR_F* background, bool group, const PaintParams* fill,
                  const PaintParams* stroke) {
  ID2D1RenderTarget* target = offscreen->GetD2DTarget();
  TComPtr<ID2D1DeviceContext> context;
  if (!target || FAILED(target->QueryInterface(context.ReleaseAndGetAddressOf()))) ThrowEngineError(ErrorLibrary);
  RenderSettings settings = parent ? parent->GetSettings() : RenderSettings{};
  if (settings.textAntialias == 1 || settings.textAntialias == 3) settings.textAntialias = 2;
  const uint32_t flags =
      parent ? parent->GetRenderFlags() & (RenderFlagBlend | RenderFlagSkipBlendModes | RenderFlagNoSnap) : 0;
  PDF::Content::IContentStream* content = form->GetContentStream();
  PDF::IResources* resources = form->GetResources(false);
  if (!resources) resources = fallbackResources;
  target->BeginDraw();
  try {
    target->Clear(background);
    for (uint32_t i = 0; i < placementCount && content; ++i) {
      CD2DRendererPDF nested(context.Get(), content, resources, settings, parent ? parent->GetDocument() : nullptr,
                             nullptr, 0, nullptr);
      if (parent) nested.SetContentInUse(parent->GetContentInUse());
      nested.SetPartialEdges(group);
      nested.Begin(0, &placements[i], &clip, flags);
      if (fill && stroke) nested.CopyPaints(*fill, *stroke);
      while (nested.Next()) {
      }
      if (parent) parent->AddStatus(nested.GetStatus());
    }
  } catch (...) {
    target->EndDraw();
    throw;
  }
  target->EndDraw();
}

void MakeTilingBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, PDF::IStreamObject* pattern,
                     ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                     const D2D1_MATRIX_3X2_F& patternBase, CD2DRendererPDF* renderer) {
  brush.Reset();
  PDF::CXOForm* form = PDF::CXOForm::FromStream(pattern);
  if (!form) ThrowEngineError(ErrorInvalidFormat);
  INumeric* xStep = pattern->GetNumeric("XStep");
  INumeric* yStep = pattern->GetNumeric("YStep");
  const double u = xStep ? std::fabs(xStep->GetReal()) : 0, v = yStep ? std::fabs(yStep->GetReal()) : 0;
  if (!(u > 0) || !(v > 0) || !std::isfinite(u) || !std::isfinite(v)) ThrowEngineError(ErrorInvalidFormat);
  tq_rect box{};
  if (!form->GetBBox(box) || !std::isfinite(box.x) || !std::isfinite(box.y)) return;
  const D2D1_MATRIX_3X2_F m = D2D1::Multiply(paint.patternMatrix, patternBase);
  if (!Invertible(m)) return;
  // Tile pixels along each step vector: the step's device length.
  float px, py;
  PixelsPerDip(deviceContext, px, py);
  const uint32_t limit = BitmapLimit(deviceContext, kMaxShadingBitmap);
  auto pixels = [&](double dx, double dy) {
    const double length = std::hypot((m._11 * dx + m._21 * dy) * px, (m._12 * dx + m._22 * dy) * py);
    return static_cast<uint32_t>(std::clamp(std::isfinite(length) ? std::round(length) : 1.0, 1.0,
                                            static_cast<double>(limit)));
  };
  const uint32_t tileW = pixels(u, 0), tileH = pixels(0, v);
  CContentInUse* inUse = renderer ? renderer->GetContentInUse() : nullptr;
  CContentInUseScope scope(inUse, pattern);
  if (inUse && !scope.Entered()) return;
  // The tile holds the cell whose corner is the BBox's origin; content reaching beyond one step
  // is drawn again one step back so that it wraps into the tile.
  const double sx = tileW / u, sy = tileH / v;
  const tq_matrix toTile(sx, 0, 0, sy, -box.x * sx, -box.y * sy);
  constexpr int kMaxRepeats = 4;
  const int backX = std::min(kMaxRepeats - 1, static_cast<int>(std::ceil(std::fabs(box.width) / u)) - 1);
  const int backY = std::min(kMaxRepeats - 1, static_cast<int>(std::ceil(std::fabs(box.height) / v)) - 1);
  tq_vector<tq_matrix> placements;
  for (int j = 0; j <= std::max(0, backY); ++j) {
    for (int i = 0; i <= std::max(0, backX); ++i) {
      placements.push_back(tq_matrix(toTile.a, 0, 0, toTile.d, toTile.e - i * u * sx, toTile.f - j * v * sy));
    }
  }
  ISmartPtr<CD2DBitmapContext> offscreen = CreateOffscreenContext(deviceContext, tileW, tileH, 96, 96);
  // An uncoloured cell fills and strokes in the colour the pattern is painted with.
  const bool uncoloured = IntegerEntry(pattern, "PaintType", 1) == 2;
  const PaintParams* cellPaint = uncoloured ? &paint : nullptr;
  RenderNested(offscreen.Get(), renderer, form, resources, placements.data(),
               static_cast<uint32_t>(placements.size()), box, nullptr, false, cellPaint, cellPaint);
  TComPtr<ID2D1Bitmap> bitmap = BitmapFromWicBitmap(deviceContext, offscreen->GetWICBitmap(), 1, 1);
  if (!bitmap) return;
  const D2D1_BITMAP_BRUSH_PROPERTIES properties = {D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  TComPtr<ID2D1BitmapBrush> bitmapBrush;
  if (FAILED(deviceContext->CreateBitmapBrush(bitmap.Get(), &properties, nullptr, bitmapBrush.ReleaseAndGetAddressOf())))
    return;
  brush = bitmapBrush;
  paint.brushMatrix = D2D1::Matrix3x2F(static_cast<float>(u / tileW), 0, 0, static_cast<float>(v / tileH),
                                       static_cast<float>(box.x), static_cast<float>(box.y));
  paint.tileOffsetX = 0;
  paint.tileOffsetY = 0;
}

PDF::IResources* GetFontResources(PDF::CFont* font) {
  IDictionary* dictionary = font ? font->GetDictionary() : nullptr;
  IDictionary* resources = dictionary ? dictionary->GetDictionary("Resources") : nullptr;
  return resources ? PDF::GetContentResources(resources, nullptr) : nullptr;
}

ID2D1Brush* PaintParams::GetBrush(ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                                  const D2D1_MATRIX_3X2_F& patternBase, CD2DRendererPDF* renderer,
                                  const RenderSettings&) {
  if (brush) return brush.Get();
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  if (pattern) {
    IDictionary* dictionary = AsDictionary(pattern);
    if (!dictionary || !colorSpace || colorSpace->GetFamily() != PDF::FamilyPattern) return nullptr;
    try {
      switch (IntegerEntry(dictionary, "PatternType", 0)) {
        case 1:
          if (dictionary->GetType() == PDF::ObjectStream)
            MakeTilingBrush(*this, brush, static_cast<PDF::IStreamObject*>(dictionary), deviceContext,
                            resources, patternBase, renderer);
          break;
        case 2: {
          const D2D1_SIZE_F size = deviceContext->GetSize();
          MakeShadingBrush(*this, brush, AsDictionary(dictionary->GetResolved("Shading")), deviceContext, resources,
                           D2D1::Multiply(patternMatrix, patternBase), D2D1::RectF(0, 0, size.width, size.height));
          break;
        }
        default:
          break;
      }
    } catch (const IException& e) {
      // A pattern that cannot be made paints nothing; the rest of the page goes on.
      if (e.GetCode() == ErrorBreakProcessing) throw;
      brush.Reset();
    }
    return brush.Get();
  }
  TComPtr<ID2D1SolidColorBrush> solid;
  if (SUCCEEDED(deviceContext->CreateSolidColorBrush(color, nullptr, solid.ReleaseAndGetAddressOf()))) brush = solid;
  return brush.Get();
}

PDF::IObject* PaintParams::TilingPattern() const {
  if (!pattern || !colorSpace || colorSpace->GetFamily() != PDF::FamilyPattern) return nullptr;
  if (pattern->GetType() != PDF::ObjectStream) return nullptr;
  return IntegerEntry(static_cast<IDictionary*>(pattern), "PatternType", 0) == 1 ? pattern : nullptr;
}

}  // namespace TQ::Graphics
