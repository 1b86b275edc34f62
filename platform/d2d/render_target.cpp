// The render target of the drawing stand-in: one Cairo context per drawing pass over the target's
// pixel store, the world transform kept here (Cairo's own matrix stays the identity; geometry
// reaches Cairo in device pixels), one stack of clips and layers, and the brushes, bitmaps,
// effects and meshes drawn through it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d2d/coverage_rasterizer.h"
#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/glyph_coverage.h"
#include "platform/d2d/mesh_rasterizer.h"
#include "platform/d2d/pixel_compose.h"
#include "platform/d2d/resources_impl.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Platform::D2D {
namespace {

constexpr size_t kMaskCacheSize = 8;
// Bytes of coverage the mask cache keeps at most.
constexpr uint64_t kMaskCacheBytes = uint64_t{64} << 20;

// Bounds larger than this are taken as "no bounds".
constexpr float kUnbounded = 1e37f;

struct DevicePoint {
  double x, y;
};

// The polygon clipped to the guard band (Sutherland-Hodgman against each side).
std::vector<DevicePoint> ClipToGuardBand(std::vector<DevicePoint> polygon) {
  const double limit = kDeviceGuardBand;
  for (int side = 0; side < 4 && !polygon.empty(); ++side) {
    auto inside = [&](const DevicePoint& p) {
      switch (side) {
        case 0:
          return p.x >= -limit;
        case 1:
          return p.x <= limit;
        case 2:
          return p.y >= -limit;
        default:
          return p.y <= limit;
      }
    };
    auto cross = [&](const DevicePoint& a, const DevicePoint& b) {
      double edge = (side == 0 || side == 2) ? -limit : limit;
      if (side < 2) {
        double t = (edge - a.x) / (b.x - a.x);
        return DevicePoint{edge, a.y + (b.y - a.y) * t};
      }
      double t = (edge - a.y) / (b.y - a.y);
      return DevicePoint{a.x + (b.x - a.x) * t, edge};
    };
    std::vector<DevicePoint> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const DevicePoint& current = polygon[i];
      const DevicePoint& previous = polygon[(i + polygon.size() - 1) % polygon.size()];
      if (inside(current)) {
        if (!inside(previous)) out.push_back(cross(previous, current));
        out.push_back(current);
      } else if (inside(previous)) {
        out.push_back(cross(previous, current));
      }
    }
    polygon = std::move(out);
  }
  return polygon;
}

cairo_antialias_t CairoAntialias(D2D1_ANTIALIAS_MODE mode) {
  return mode == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT;
}

bool CompositeOperator(D2D1_COMPOSITE_MODE mode, cairo_operator_t* op) {
  switch (mode) {
    case D2D1_COMPOSITE_MODE_SOURCE_OVER:
      *op = CAIRO_OPERATOR_OVER;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_OVER:
      *op = CAIRO_OPERATOR_DEST_OVER;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_IN:
      *op = CAIRO_OPERATOR_IN;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_IN:
      *op = CAIRO_OPERATOR_DEST_IN;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_OUT:
      *op = CAIRO_OPERATOR_OUT;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_OUT:
      *op = CAIRO_OPERATOR_DEST_OUT;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_ATOP:
      *op = CAIRO_OPERATOR_ATOP;
      return true;
    case D2D1_COMPOSITE_MODE_DESTINATION_ATOP:
      *op = CAIRO_OPERATOR_DEST_ATOP;
      return true;
    case D2D1_COMPOSITE_MODE_XOR:
      *op = CAIRO_OPERATOR_XOR;
      return true;
    case D2D1_COMPOSITE_MODE_PLUS:
      *op = CAIRO_OPERATOR_ADD;
      return true;
    case D2D1_COMPOSITE_MODE_SOURCE_COPY:
    case D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY:
      *op = CAIRO_OPERATOR_SOURCE;
      return true;
    default:
      return false;
  }
}

bool SameMatrix(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool ValidPixelFormat(DXGI_FORMAT format, D2D1_ALPHA_MODE alpha) {
  if (format == DXGI_FORMAT_B8G8R8A8_UNORM) {
    return alpha == D2D1_ALPHA_MODE_PREMULTIPLIED || alpha == D2D1_ALPHA_MODE_IGNORE;
  }
  if (format == DXGI_FORMAT_A8_UNORM) {
    return alpha == D2D1_ALPHA_MODE_PREMULTIPLIED || alpha == D2D1_ALPHA_MODE_STRAIGHT;
  }
  return false;
}

class CRenderTarget final : public TResource<ID2D1DeviceContext, ID2D1BitmapRenderTarget> {
 public:
  CRenderTarget(ID2D1Factory* factory, ID2D1Device* device, CBitmap* target, float dpiX, float dpiY)
      : TResource(factory), m_device(device), m_target(target), m_dpiX(dpiX), m_dpiY(dpiY) {}

  // Bitmaps.
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* srcData, uint32_t pitch,
                       const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap) override {
    D2D1_BITMAP_PROPERTIES1 p1 = {properties.pixelFormat, properties.dpiX, properties.dpiY,
                                  D2D1_BITMAP_OPTIONS_NONE, nullptr};
    return MakeBitmap(size, srcData, pitch, p1, reinterpret_cast<ID2D1Bitmap1**>(bitmap));
  }
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* sourceData, uint32_t pitch,
                       const D2D1_BITMAP_PROPERTIES1* properties, ID2D1Bitmap1** bitmap) override {
    D2D1_BITMAP_PROPERTIES1 p1 = properties ? *properties : D2D1::BitmapProperties1();
    return MakeBitmap(size, sourceData, pitch, p1, bitmap);
  }
  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES* properties,
                                    ID2D1Bitmap** bitmap) override;
  HRESULT CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                             ID2D1Bitmap** bitmap) override;
  HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                      ID2D1Bitmap1** bitmap) override;

  // Brushes.
  HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapBrushProperties,
                            const D2D1_BRUSH_PROPERTIES* brushProperties, ID2D1BitmapBrush** brush) override {
    return D2D::CreateBitmapBrush(Factory(), bitmap, bitmapBrushProperties, brushProperties, brush);
  }
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES* brushProperties,
                                ID2D1SolidColorBrush** brush) override {
    return CreateSolidBrush(Factory(), color, brushProperties, brush);
  }
  HRESULT CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, uint32_t count, D2D1_GAMMA gamma,
                                       D2D1_EXTEND_MODE extend,
                                       ID2D1GradientStopCollection** collection) override;
  HRESULT CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& properties,
                                    const D2D1_BRUSH_PROPERTIES* brushProperties,
                                    ID2D1GradientStopCollection* stops,
                                    ID2D1LinearGradientBrush** brush) override {
    return CreateLinearBrush(Factory(), properties, brushProperties, stops, brush);
  }
  HRESULT CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& properties,
                                    const D2D1_BRUSH_PROPERTIES* brushProperties,
                                    ID2D1GradientStopCollection* stops,
                                    ID2D1RadialGradientBrush** brush) override {
    return CreateRadialBrush(Factory(), properties, brushProperties, stops, brush);
  }
  HRESULT CreateTwoCircleGradientBrush(const D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES& properties,
                                       const D2D1_BRUSH_PROPERTIES* brushProperties,
                                       ID2D1GradientStopCollection* stops,
                                       ID2D1RadialGradientBrush** brush) override {
    return CreateTwoCircleBrush(Factory(), properties, brushProperties, stops, brush);
  }

  HRESULT CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize, const D2D1_SIZE_U* desiredPixelSize,
                                       const D2D1_PIXEL_FORMAT* desiredFormat,
                                       D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                       ID2D1BitmapRenderTarget** target) override;
  HRESULT CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) override;
  HRESULT CreateEffect(REFCLSID effectId, ID2D1Effect** effect) override;
  HRESULT CreateCommandList(ID2D1CommandList** commandList) override {
    if (commandList) *commandList = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CreateGradientMesh(const D2D1_GRADIENT_MESH_PATCH* patches, uint32_t count,
                             ID2D1GradientMesh** mesh) override;

  // Drawing.
  void DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush, float strokeWidth,
                ID2D1StrokeStyle* strokeStyle) override;
  void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, float strokeWidth,
                     ID2D1StrokeStyle* strokeStyle) override;
  void FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) override;
  void DrawRoundedRectangle(const D2D1_ROUNDED_RECT& roundedRect, ID2D1Brush* brush, float strokeWidth,
                            ID2D1StrokeStyle* strokeStyle) override;
  void FillRoundedRectangle(const D2D1_ROUNDED_RECT& roundedRect, ID2D1Brush* brush) override;
  void DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, float strokeWidth,
                   ID2D1StrokeStyle* strokeStyle) override;
  void FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush) override;
  void DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, float strokeWidth,
                    ID2D1StrokeStyle* strokeStyle) override;
  void FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) override;
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, float opacity,
                  D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source) override;
  void DrawText(const char16_t*, uint32_t, IDWriteTextFormat*, const D2D1_RECT_F&, ID2D1Brush*,
                D2D1_DRAW_TEXT_OPTIONS, DWRITE_MEASURING_MODE) override {
    Ready();
  }
  void DrawTextLayout(D2D1_POINT_2F, IDWriteTextLayout*, ID2D1Brush*, D2D1_DRAW_TEXT_OPTIONS) override {
    Ready();
  }
  void DrawGlyphRun(D2D1_POINT_2F, const DWRITE_GLYPH_RUN*, ID2D1Brush*, DWRITE_MEASURING_MODE) override {
    Ready();
  }
  void DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset, const D2D1_RECT_F* imageRectangle,
                 D2D1_INTERPOLATION_MODE interpolationMode, D2D1_COMPOSITE_MODE compositeMode) override;
  void DrawGradientMesh(ID2D1GradientMesh* mesh) override;

  // State.
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) override { m_world = transform; }
  void GetTransform(D2D1_MATRIX_3X2_F* transform) override {
    if (transform) *transform = m_world;
  }
  void SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) override {
    if (mode <= D2D1_ANTIALIAS_MODE_ALIASED) m_antialias = mode;
  }
  D2D1_ANTIALIAS_MODE GetAntialiasMode() override { return m_antialias; }
  void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) override {
    if (mode <= D2D1_TEXT_ANTIALIAS_MODE_ALIASED) m_textAntialias = mode;
  }
  D2D1_TEXT_ANTIALIAS_MODE GetTextAntialiasMode() override { return m_textAntialias; }
  void SetTags(D2D1_TAG tag1, D2D1_TAG tag2) override {
    m_tag1 = tag1;
    m_tag2 = tag2;
  }
  void GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) override {
    if (tag1) *tag1 = m_tag1;
    if (tag2) *tag2 = m_tag2;
  }
  void SaveDrawingState(ID2D1DrawingStateBlock* block) override {
    if (block) block->SetDescription({m_antialias, m_textAntialias, m_tag1, m_tag2, m_world});
  }
  void RestoreDrawingState(ID2D1DrawingStateBlock* block) override {
    if (!block) return;
    D2D1_DRAWING_STATE_DESCRIPTION d;
    block->GetDescription(&d);
    m_antialias = d.antialiasMode;
    m_textAntialias = d.textAntialiasMode;
    m_tag1 = d.tag1;
    m_tag2 = d.tag2;
    m_world = d.transform;
  }

  void PushLayer(const D2D1_LAYER_PARAMETERS& parameters, ID2D1Layer* layer) override;
  void PopLayer() override { Pop(true, -1); }
  void PopLayerWithBlend(D2D1_BLEND_MODE mode) override { Pop(true, static_cast<int>(mode)); }
  void PushAxisAlignedClip(const D2D1_RECT_F& clipRect, D2D1_ANTIALIAS_MODE antialiasMode) override;
  void PopAxisAlignedClip() override { Pop(false, -1); }
  void Clear(const D2D1_COLOR_F* color) override;

  void BeginDraw() override;
  HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  HRESULT Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) override {
    GetTags(tag1, tag2);
    if (m_cr) cairo_surface_flush(cairo_get_target(m_cr));
    return m_error;
  }

  D2D1_PIXEL_FORMAT GetPixelFormat() override {
    CPixelStore* store = Store();
    return {store ? store->Format() : DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  }
  void SetDpi(float dpiX, float dpiY) override {
    if (!std::isfinite(dpiX) || !std::isfinite(dpiY) || dpiX < 0 || dpiY < 0) return;
    m_dpiX = dpiX == 0 ? 96 : dpiX;
    m_dpiY = dpiY == 0 ? 96 : dpiY;
  }
  void GetDpi(float* dpiX, float* dpiY) override {
    if (dpiX) *dpiX = m_dpiX;
    if (dpiY) *dpiY = m_dpiY;
  }
  D2D1_SIZE_F GetSize() override {
    D2D1_SIZE_U pixels = GetPixelSize();
    return {static_cast<float>(pixels.width * 96.0 / m_dpiX),
            static_cast<float>(pixels.height * 96.0 / m_dpiY)};
  }
  D2D1_SIZE_U GetPixelSize() override {
    CPixelStore* store = Store();
    return store ? D2D1_SIZE_U{store->Width(), store->Height()} : D2D1_SIZE_U{0, 0};
  }
  uint32_t GetMaximumBitmapSize() override { return MaximumBitmapSize(); }
  bool IsSupported(const D2D1_RENDER_TARGET_PROPERTIES& properties) override {
    DXGI_FORMAT f = properties.pixelFormat.format;
    return f == DXGI_FORMAT_UNKNOWN || f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_A8_UNORM;
  }

  void GetDevice(ID2D1Device** device) override { m_device.CopyTo(device); }
  void SetTarget(ID2D1Image* image) override;
  void GetTarget(ID2D1Image** image) override { m_target.CopyTo(image); }

  HRESULT GetBitmap(ID2D1Bitmap** bitmap) override {
    if (!bitmap) return E_POINTER;
    *bitmap = dynamic_cast<CBitmap*>(m_target.Get());
    if (*bitmap) (*bitmap)->AddRef();
    return *bitmap ? S_OK : D2DERR_NOT_INITIALIZED;
  }

 protected:
  ~CRenderTarget() override;

 private:
  // One push of the clip and layer stack.
  struct Entry {
    bool layer = false;
    bool group = false;
    TComPtr<ID2D1Layer> layerObject;
    cairo_surface_t* mask = nullptr;         // geometric mask in device pixels, applied at the pop
    cairo_pattern_t* opacityMask = nullptr;  // opacity brush in device pixels
    double opacity = 1;
    // What was drawn into a group (device pixels), so that its pop composes that box only; any
    // drawing whose box is not worked out counts as the whole clip.
    bool drawnAll = false;
    double drawn[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  };
  struct CachedMask {
    TComPtr<ID2D1Geometry> geometry;
    D2D1_MATRIX_3X2_F toDevice;
    D2D1_ANTIALIAS_MODE antialias;
    cairo_surface_t* mask;
    uint64_t lastUse;
  };

  CPixelStore* Store() const {
    auto* bitmap = dynamic_cast<CBitmap*>(m_target.Get());
    return bitmap ? bitmap->PixelStore() : nullptr;
  }
  void Fail(HRESULT hr) {
    if (SUCCEEDED(m_error)) m_error = hr;
  }
  // A drawing call may go on: a pass is open over pixels.
  bool Ready() {
    if (!m_drawing) {
      Fail(D2DERR_WRONG_STATE);
      return false;
    }
    if (!m_cr) {
      Fail(D2DERR_NOT_INITIALIZED);
      return false;
    }
    if (m_storeOwesClear) {
      m_storeOwesClear = false;
      if (CPixelStore* store = Store()) store->Settle();
    }
    return true;
  }
  // The world transform can draw (a singular or non-finite one draws nothing).
  bool WorldOk() const { return IsInvertible(m_world); }
  D2D1_MATRIX_3X2_F WorldToDeviceF() const {
    return D2D1::Multiply(m_world, D2D1::ScaleMatrix(m_dpiX / 96.0f, m_dpiY / 96.0f));
  }
  cairo_matrix_t WorldToDevice() const {
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, m_dpiX / 96.0, m_dpiY / 96.0);
    return Multiply(ToCairo(m_world), scale);
  }
  // Cairo's errors are sticky; every call is checked in debug and test builds, where one is a
  // fault of the stand-in. Running out of memory (which Cairo also reports for images it cannot
  // sample under extreme transforms) is a failure of the drawing, not a fault.
  void CheckCairo() {
    if (!m_cr || cairo_status(m_cr) == CAIRO_STATUS_SUCCESS) return;
    if (cairo_status(m_cr) == CAIRO_STATUS_NO_MEMORY) {
      Fail(E_OUTOFMEMORY);
      return;
    }
#ifndef NDEBUG
    std::fprintf(stderr, "drawing stand-in: Cairo failed: %s\n", cairo_status_to_string(cairo_status(m_cr)));
    std::abort();
#else
    Fail(D2DERR_INTERNAL_ERROR);
#endif
  }
  // The part of the target the clips let through, in device pixels.
  cairo_rectangle_int_t DeviceArea() {
    double x0, y0, x1, y1;
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    CPixelStore* store = Store();
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, static_cast<double>(store->Width()));
    y1 = std::min(y1, static_cast<double>(store->Height()));
    cairo_rectangle_int_t area;
    area.x = static_cast<int>(std::floor(x0));
    area.y = static_cast<int>(std::floor(y0));
    area.width = std::max(0, static_cast<int>(std::ceil(x1)) - area.x);
    area.height = std::max(0, static_cast<int>(std::ceil(y1)) - area.y);
    return area;
  }
  // Prepares a plain drawing: antialiasing, source-over, the brush as source. False (nothing to
  // draw) when the brush draws nothing. `used` receives the brush's source; `drawn`, when known,
  // bounds what the drawing can touch (device pixels), so that a brush that reads the device area
  // reads no more.
  bool SetSource(ID2D1Brush* brush, IBrushSource** used = nullptr, const D2D1_RECT_F* drawn = nullptr) {
    IBrushSource* source = brush ? BrushSourceOf(brush) : nullptr;
    if (used) *used = source;
    if (!source) return false;
    D2D1_COLOR_F colour;
    if (source->SolidColour(&colour)) {
      cairo_set_source_rgba(m_cr, colour.r, colour.g, colour.b, colour.a);
    } else {
      cairo_rectangle_int_t area = {0, 0, 0, 0};
      if (source->NeedsDeviceArea()) {
        area = DeviceArea();
        if (drawn) LimitArea(area, *drawn);
      }
      cairo_pattern_t* pattern = source->MakePattern(WorldToDevice(), area);
      if (!pattern) return false;
      cairo_set_source(m_cr, pattern);
      cairo_pattern_destroy(pattern);
    }
    cairo_set_antialias(m_cr, CairoAntialias(m_antialias));
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
  }
  // `area` cut to the device box `drawn` grown by a pixel (antialiased edges); `drawn` that is not
  // finite leaves it.
  static void LimitArea(cairo_rectangle_int_t& area, const D2D1_RECT_F& drawn) {
    if (!(std::isfinite(drawn.left) && std::isfinite(drawn.top) && std::isfinite(drawn.right) &&
          std::isfinite(drawn.bottom)))
      return;
    const double x0 = std::max<double>(area.x, std::floor(drawn.left) - 1);
    const double y0 = std::max<double>(area.y, std::floor(drawn.top) - 1);
    const double x1 = std::min<double>(static_cast<double>(area.x) + area.width, std::ceil(drawn.right) + 1);
    const double y1 =
        std::min<double>(static_cast<double>(area.y) + area.height, std::ceil(drawn.bottom) + 1);
    if (!(x1 > x0 && y1 > y0)) {
      area.width = area.height = 0;
      return;
    }
    area = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  }
  // The device box of a world-space rectangle.
  D2D1_RECT_F DeviceBox(const D2D1_RECT_F& r) const {
    const cairo_matrix_t toDevice = WorldToDevice();
    DevicePoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (auto& p : corners) {
      cairo_matrix_transform_point(&toDevice, &p.x, &p.y);
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
  }
  // Adds a world-space quadrilateral (a rectangle under the world transform) to the path.
  void AddQuad(const D2D1_RECT_F& r, const cairo_matrix_t& toDevice) {
    DevicePoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    bool inside = true;
    for (auto& p : corners) {
      cairo_matrix_transform_point(&toDevice, &p.x, &p.y);
      inside = inside && std::fabs(p.x) <= kDeviceGuardBand && std::fabs(p.y) <= kDeviceGuardBand;
    }
    if (inside) {
      cairo_move_to(m_cr, corners[0].x, corners[0].y);
      for (int i = 1; i < 4; ++i) cairo_line_to(m_cr, corners[i].x, corners[i].y);
      cairo_close_path(m_cr);
      return;
    }
    std::vector<DevicePoint> points = ClipToGuardBand({corners, corners + 4});
    for (size_t i = 0; i < points.size(); ++i) {
      if (i == 0) {
        cairo_move_to(m_cr, points[i].x, points[i].y);
      } else {
        cairo_line_to(m_cr, points[i].x, points[i].y);
      }
    }
    cairo_close_path(m_cr);
  }
  // Fills the current path with the source, through an opacity brush when given.
  // Fills `outline` (device pixels, non-zero) in `colour` source-over straight into the pixels
  // being drawn: false when that cannot be done here (a clip that is not one whole-pixel
  // rectangle, a target that is not ARGB32 in memory, a large area) and Cairo must draw it.
  bool FillByCoverage(const PolygonSet& outline, const D2D1_COLOR_F& colour) {
    DirectPixels direct;
    if (!DirectTarget(direct)) return false;
    if (direct.clip.Empty()) return true;
    switch (m_coverage.Rasterize(outline, direct.clip, direct.dx, direct.dy)) {
      case CoverageRasterizer::kNothing:
        return true;
      case CoverageRasterizer::kTooLarge:
        return false;
      case CoverageRasterizer::kDone:
        break;
    }
    m_coverage.Compose(direct.pixels, direct.stride, colour.r, colour.g, colour.b, colour.a);
    MarkDrawn(direct, m_coverage.Window());
    return true;
  }
  // Whether fills may write straight into the pixels being drawn (see DirectPixels): false when
  // the clip is not one whole-pixel rectangle or the target no ARGB32 image in memory. The
  // target's pixels are flushed for writing when true.
  bool DirectTarget(DirectPixels& direct) {
    cairo_surface_t* target = cairo_get_group_target(m_cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
      return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(m_cr, &ctm);
    if (ctm.xx != 1 || ctm.yx != 0 || ctm.xy != 0 || ctm.yy != 1 || ctm.x0 != 0 || ctm.y0 != 0) return false;
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(m_cr);
    if (!clips) return false;
    const bool single = clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles <= 1;
    const cairo_rectangle_t clip = single && clips->num_rectangles == 1 ? clips->rectangles[0] : cairo_rectangle_t{};
    const bool none = single && clips->num_rectangles == 0;
    cairo_rectangle_list_destroy(clips);
    if (!single) return false;
    direct = DirectPixels{};
    if (none) return true;
    auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) < 1e9; };
    if (!whole(clip.x) || !whole(clip.y) || !whole(clip.width) || !whole(clip.height)) return false;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    if (!whole(ox) || !whole(oy)) return false;
    cairo_surface_flush(target);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    if (!pixels) return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    direct.pixels = pixels;
    direct.stride = cairo_image_surface_get_stride(target);
    direct.dx = ox;
    direct.dy = oy;
    direct.clip.x0 = static_cast<int>(std::max(0.0, clip.x + ox));
    direct.clip.y0 = static_cast<int>(std::max(0.0, clip.y + oy));
    direct.clip.x1 = static_cast<int>(std::min<double>(width, clip.x + clip.width + ox));
    direct.clip.y1 = static_cast<int>(std::min<double>(height, clip.y + clip.height + oy));
    return true;
  }
  // The innermost group being drawn into, or null.
  Entry* OpenGroup() {
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
      if (it->group) return &*it;
    return nullptr;
  }
  // Adds a box (device pixels) to what the innermost group holds.
  void NoteDrawn(double x0, double y0, double x1, double y1) {
    Entry* group = OpenGroup();
    if (!group) return;
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) {
      group->drawnAll = true;
      return;
    }
    group->drawn[0] = std::min(group->drawn[0], x0);
    group->drawn[1] = std::min(group->drawn[1], y0);
    group->drawn[2] = std::max(group->drawn[2], x1);
    group->drawn[3] = std::max(group->drawn[3], y1);
  }
  void NoteDrawnAll() {
    if (Entry* group = OpenGroup()) group->drawnAll = true;
  }
  // Adds the current path's box to what the innermost group holds.
  void NotePathDrawn() {
    if (!OpenGroup()) return;
    double x0, y0, x1, y1;
    cairo_path_extents(m_cr, &x0, &y0, &x1, &y1);
    NoteDrawn(x0, y0, x1, y1);
  }
  // Tells Cairo which of the target's pixels were written behind its back.
  void MarkDrawn(const DirectPixels& direct, const PixelWindow& drawn) {
    if (drawn.Empty()) return;
    NoteDrawn(drawn.x0 - direct.dx, drawn.y0 - direct.dy, drawn.x1 - direct.dx, drawn.y1 - direct.dy);
    cairo_surface_mark_dirty_rectangle(cairo_get_group_target(m_cr), static_cast<int>(drawn.x0 - direct.dx),
                                       static_cast<int>(drawn.y0 - direct.dy), drawn.x1 - drawn.x0,
                                       drawn.y1 - drawn.y0);
  }

  void FillPath(cairo_fill_rule_t rule, ID2D1Brush* opacityBrush) {
    NotePathDrawn();
    cairo_set_fill_rule(m_cr, rule);
    if (!opacityBrush) {
      cairo_fill(m_cr);
    } else {
      IBrushSource* source = BrushSourceOf(opacityBrush);
      cairo_pattern_t* mask = source ? source->MakePattern(WorldToDevice(), DeviceArea()) : nullptr;
      if (mask) {
        cairo_save(m_cr);
        cairo_clip(m_cr);
        cairo_mask(m_cr, mask);
        cairo_restore(m_cr);
        cairo_pattern_destroy(mask);
      }
      cairo_new_path(m_cr);
    }
    CheckCairo();
  }
  // Strokes a geometry made for one call; `made` is the creation's result.
  void StrokeMade(HRESULT made, ID2D1Geometry* geometry, ID2D1Brush* brush, float width,
                  ID2D1StrokeStyle* style) {
    if (SUCCEEDED(made) && geometry) DrawGeometry(geometry, brush, width, style);
  }
  void FillMade(HRESULT made, ID2D1Geometry* geometry, ID2D1Brush* brush) {
    if (SUCCEEDED(made) && geometry) FillGeometry(geometry, brush, nullptr);
  }
  cairo_surface_t* MaskFor(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                           D2D1_ANTIALIAS_MODE antialias);
  void ClipOutEverything() {
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, 0, 0, 0, 0);
    cairo_clip(m_cr);
  }
  void Pop(bool layer, int blendMode);
  void PopEntry(Entry& entry, int blendMode);
  HRESULT MakeBitmap(D2D1_SIZE_U size, const void* data, uint32_t pitch,
                     const D2D1_BITMAP_PROPERTIES1& properties, ID2D1Bitmap1** bitmap);
  // The bitmap as a source of device pixels from its DIP rectangle at `origin` in world space.
  cairo_pattern_t* BitmapPattern(CBitmap* bitmap, double originX, double originY, cairo_filter_t filter);

  TComPtr<ID2D1Device> m_device;
  TComPtr<ID2D1Image> m_target;
  float m_dpiX;
  float m_dpiY;
  D2D1_MATRIX_3X2_F m_world = D2D1::IdentityMatrix();
  D2D1_ANTIALIAS_MODE m_antialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_TEXT_ANTIALIAS_MODE m_textAntialias = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
  D2D1_TAG m_tag1 = 0;
  D2D1_TAG m_tag2 = 0;
  bool m_drawing = false;
  bool m_storeOwesClear = false;  // the target's store still owes its clearing (see BeginDraw)
  HRESULT m_error = S_OK;
  cairo_t* m_cr = nullptr;
  std::vector<Entry> m_stack;
  std::vector<CachedMask> m_masks;
  uint64_t m_maskClock = 0;
  CGlyphCoverage m_glyphs;
  // Small stroke outlines in a plain colour are filled here rather than through Cairo.
  CoverageRasterizer m_coverage;
  PolygonSet m_outline;
};

CRenderTarget::~CRenderTarget() {
  if (m_cr) {
    while (!m_stack.empty()) {
      PopEntry(m_stack.back(), -1);
      m_stack.pop_back();
    }
    cairo_destroy(m_cr);
  }
  for (auto& cached : m_masks) cairo_surface_destroy(cached.mask);
}

// Passes.

void CRenderTarget::BeginDraw() {
  if (m_drawing) {
    Fail(D2DERR_WRONG_STATE);
    return;
  }
  m_drawing = true;
  if (CPixelStore* store = Store()) {
    // A page that begins with a clear of the whole target never pays for clearing reused memory.
    m_storeOwesClear = store->OwesClear();
    m_cr = cairo_create(store->SurfaceOwingClear());
    CheckCairo();
  }
}

HRESULT CRenderTarget::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  GetTags(tag1, tag2);
  if (!m_drawing) {
    HRESULT pending = FAILED(m_error) ? m_error : D2DERR_WRONG_STATE;
    m_error = S_OK;
    return pending;
  }
  if (!m_stack.empty()) Fail(D2DERR_PUSH_POP_UNBALANCED);
  if (m_cr) {
    // What was drawn inside layers left open stays, composed as their pops would have done.
    while (!m_stack.empty()) {
      PopEntry(m_stack.back(), -1);
      m_stack.pop_back();
    }
    CheckCairo();
    cairo_surface_flush(cairo_get_target(m_cr));
    cairo_destroy(m_cr);
    m_cr = nullptr;
  }
  m_drawing = false;
  HRESULT result = m_error;
  m_error = S_OK;
  CPixelStore* store = Store();
  if ((store && store->DeviceRemoved())) result = D2DERR_RECREATE_TARGET;
  if (HRESULT fault = TakeStandInFault(StandInCall::EndDraw); FAILED(fault)) result = fault;
  return result;
}

void CRenderTarget::SetTarget(ID2D1Image* image) {
  if (m_drawing) {
    Fail(D2DERR_WRONG_STATE);
    return;
  }
  if (image && !dynamic_cast<CBitmap*>(image)) {
    Fail(E_INVALIDARG);
    return;
  }
  m_target = image;
}

// Clips and layers.

void CRenderTarget::PushAxisAlignedClip(const D2D1_RECT_F& r, D2D1_ANTIALIAS_MODE antialiasMode) {
  if (!Ready()) return;
  cairo_save(m_cr);
  m_stack.push_back(Entry{});
  if (!IsFinite(r) || !WorldOk()) {
    ClipOutEverything();
    CheckCairo();
    return;
  }
  // Under a rotation or skew the clip is the rectangle's device bounding box.
  cairo_matrix_t toDevice = WorldToDevice();
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (int corner = 0; corner < 4; ++corner) {
    double x = (corner & 1) ? r.right : r.left, y = (corner & 2) ? r.bottom : r.top;
    cairo_matrix_transform_point(&toDevice, &x, &y);
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  auto clamp = [](double v) { return std::clamp(v, -kDeviceGuardBand, kDeviceGuardBand); };
  cairo_set_antialias(m_cr, CairoAntialias(antialiasMode));
  cairo_new_path(m_cr);
  cairo_rectangle(m_cr, clamp(x0), clamp(y0), clamp(x1) - clamp(x0), clamp(y1) - clamp(y0));
  cairo_clip(m_cr);
  CheckCairo();
}

void CRenderTarget::PushLayer(const D2D1_LAYER_PARAMETERS& p, ID2D1Layer* layer) {
  if (!Ready()) return;
  auto* layerObject = layer ? dynamic_cast<CLayer*>(layer) : nullptr;
  cairo_save(m_cr);
  m_stack.push_back(Entry{});
  Entry& entry = m_stack.back();
  entry.layer = true;
  if (layer && !layerObject) {
    Fail(E_INVALIDARG);
    ClipOutEverything();
    return;
  }
  if (layerObject) {
    if (layerObject->inUse) {
      Fail(D2DERR_LAYER_ALREADY_IN_USE);
      ClipOutEverything();
      return;
    }
    layerObject->inUse = true;
    entry.layerObject = layer;
  }
  cairo_matrix_t toDevice = WorldToDevice();
  D2D1_MATRIX_3X2_F maskToDevice = D2D1::Multiply(p.maskTransform, WorldToDeviceF());
  if (!IsOpacity(p.opacity) || !IsFinite(p.contentBounds) || !WorldOk() ||
      (p.geometricMask && !IsInvertible(maskToDevice))) {
    ClipOutEverything();
    CheckCairo();
    return;
  }
  // Content bounds, in world space at the time of the push.
  const D2D1_RECT_F& b = p.contentBounds;
  if (b.left > -kUnbounded || b.top > -kUnbounded || b.right < kUnbounded || b.bottom < kUnbounded) {
    D2D1_RECT_F bounded = {std::max(b.left, -kUnbounded), std::max(b.top, -kUnbounded),
                           std::min(b.right, kUnbounded), std::min(b.bottom, kUnbounded)};
    cairo_new_path(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    AddQuad(bounded, toDevice);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
  }
  entry.opacity = p.opacity;
  entry.group = p.opacity < 1 || p.opacityBrush || (p.layerOptions & D2D1_LAYER_OPTIONS_GROUP);
  if (p.opacityBrush) {
    IBrushSource* source = BrushSourceOf(p.opacityBrush);
    entry.opacityMask = source ? source->MakePattern(toDevice, DeviceArea()) : nullptr;
    if (!entry.opacityMask) {
      // A brush that draws nothing lets nothing through.
      ClipOutEverything();
      entry.group = false;
      CheckCairo();
      return;
    }
  }
  if (p.geometricMask) {
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    cairo_new_path(m_cr);
    if (!AppendGeometryPath(m_cr, p.geometricMask, maskToDevice, &rule)) {
      ClipOutEverything();
      entry.group = false;
      CheckCairo();
      return;
    }
    cairo_set_fill_rule(m_cr, rule);
    if (!entry.group) {
      // A mask alone is a clip.
      cairo_set_antialias(m_cr, CairoAntialias(p.maskAntialiasMode));
      cairo_clip(m_cr);
      CheckCairo();
      return;
    }
    // The group covers the mask's extent only; the mask itself is applied at the pop.
    double x0, y0, x1, y1;
    cairo_fill_extents(m_cr, &x0, &y0, &x1, &y1);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                    std::ceil(y1) - std::floor(y0));
    cairo_clip(m_cr);
    entry.mask = MaskFor(p.geometricMask, maskToDevice, p.maskAntialiasMode);
    if (!entry.mask) {
      ClipOutEverything();
      entry.group = false;
      CheckCairo();
      return;
    }
  }
  if (entry.group) cairo_push_group(m_cr);
  CheckCairo();
}

// The geometric mask as 8-bit coverage over the part of the target it touches, kept for the next
// pushes of the same geometry under the same transform (the renderers pop and push their clips
// around every block).
cairo_surface_t* CRenderTarget::MaskFor(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                                        D2D1_ANTIALIAS_MODE antialias) {
  for (auto& cached : m_masks) {
    if (cached.geometry.Get() == geometry && cached.antialias == antialias &&
        SameMatrix(cached.toDevice, toDevice)) {
      cached.lastUse = ++m_maskClock;
      return cairo_surface_reference(cached.mask);
    }
  }
  CPixelStore* store = Store();
  cairo_t* cr = cairo_create(store->Surface());
  cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
  if (!AppendGeometryPath(cr, geometry, toDevice, &rule)) {
    cairo_destroy(cr);
    return nullptr;
  }
  double x0, y0, x1, y1;
  cairo_set_fill_rule(cr, rule);
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  int left = std::max(0, static_cast<int>(std::floor(x0)));
  int top = std::max(0, static_cast<int>(std::floor(y0)));
  int right = std::min(static_cast<int>(store->Width()), static_cast<int>(std::ceil(std::min(x1, 1e9))));
  int bottom = std::min(static_cast<int>(store->Height()), static_cast<int>(std::ceil(std::min(y1, 1e9))));
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, right - left), std::max(1, bottom - top));
  cairo_surface_set_device_offset(mask, -left, -top);
  cairo_t* maskCr = cairo_create(mask);
  cairo_set_antialias(maskCr, CairoAntialias(antialias));
  cairo_set_fill_rule(maskCr, rule);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_append_path(maskCr, path);
  cairo_path_destroy(path);
  cairo_fill(maskCr);
  bool ok = cairo_status(maskCr) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(maskCr);
  cairo_destroy(cr);
  if (!ok) {
    cairo_surface_destroy(mask);
    return nullptr;
  }
  // The oldest go while the cache is full in entries or in bytes; a mask larger than the byte
  // budget is not kept.
  auto bytesOf = [](cairo_surface_t* surface) {
    return uint64_t(cairo_image_surface_get_stride(surface)) *
           uint64_t(cairo_image_surface_get_height(surface));
  };
  const uint64_t bytes = bytesOf(mask);
  if (bytes > kMaskCacheBytes) return mask;
  uint64_t kept = bytes;
  for (const CachedMask& cached : m_masks) kept += bytesOf(cached.mask);
  while (!m_masks.empty() && (m_masks.size() >= kMaskCacheSize || kept > kMaskCacheBytes)) {
    auto oldest =
        std::min_element(m_masks.begin(), m_masks.end(),
                         [](const CachedMask& a, const CachedMask& b) { return a.lastUse < b.lastUse; });
    kept -= bytesOf(oldest->mask);
    cairo_surface_destroy(oldest->mask);
    m_masks.erase(oldest);
  }
  m_masks.push_back({TComPtr<ID2D1Geometry>(geometry), toDevice, antialias, mask, ++m_maskClock});
  return cairo_surface_reference(mask);
}

void CRenderTarget::Pop(bool layer, int blendMode) {
  if (!Ready()) return;
  if (m_stack.empty() || m_stack.back().layer != layer) {
    Fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
    return;
  }
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  if (blendMode >= 0 && (!BlendOperator(static_cast<uint32_t>(blendMode), &op) || !m_stack.back().group)) {
    // The content was drawn straight onto the target, or the mode is not drawn: plain pop.
    Fail(D2DERR_WRONG_STATE);
    blendMode = -1;
  }
  const bool group = m_stack.back().group, drawnAll = m_stack.back().drawnAll;
  double drawn[4];
  std::copy_n(m_stack.back().drawn, 4, drawn);
  PopEntry(m_stack.back(), blendMode);
  m_stack.pop_back();
  // What a group composed counts as drawn into the group around it.
  if (group && drawnAll) {
    NoteDrawnAll();
  } else if (group && drawn[0] <= drawn[2]) {
    NoteDrawn(drawn[0], drawn[1], drawn[2], drawn[3]);
  }
}

void CRenderTarget::PopEntry(Entry& entry, int blendMode) {
  // Outside the box of what was drawn the group is clear, which composes to nothing whatever the
  // mode: only the box is composed.
  const bool boxed = entry.group && !entry.drawnAll;
  if (boxed && !(entry.drawn[0] <= entry.drawn[2] && entry.drawn[1] <= entry.drawn[3])) {
    cairo_pattern_destroy(cairo_pop_group(m_cr));
  } else if (entry.group) {
    if (boxed) {
      cairo_new_path(m_cr);
      cairo_rectangle(m_cr, std::floor(entry.drawn[0]) - 1, std::floor(entry.drawn[1]) - 1,
                      std::ceil(entry.drawn[2]) - std::floor(entry.drawn[0]) + 2,
                      std::ceil(entry.drawn[3]) - std::floor(entry.drawn[1]) + 2);
      cairo_clip(m_cr);
    }
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    if (entry.mask) {
      cairo_set_operator(m_cr, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source_surface(m_cr, entry.mask, 0, 0);
      cairo_paint(m_cr);
    }
    if (entry.opacityMask) {
      cairo_set_operator(m_cr, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source(m_cr, entry.opacityMask);
      cairo_paint(m_cr);
    }
    cairo_pop_group_to_source(m_cr);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (blendMode >= 0) BlendOperator(static_cast<uint32_t>(blendMode), &op);
    cairo_set_operator(m_cr, op);
    if (boxed) {
      // The clip set inside the group went with it: the box again, on the target.
      cairo_new_path(m_cr);
      cairo_rectangle(m_cr, std::floor(entry.drawn[0]) - 1, std::floor(entry.drawn[1]) - 1,
                      std::ceil(entry.drawn[2]) - std::floor(entry.drawn[0]) + 2,
                      std::ceil(entry.drawn[3]) - std::floor(entry.drawn[1]) + 2);
      cairo_clip(m_cr);
    }
    cairo_paint_with_alpha(m_cr, entry.opacity);
  }
  cairo_restore(m_cr);
  if (entry.mask) cairo_surface_destroy(entry.mask);
  if (entry.opacityMask) cairo_pattern_destroy(entry.opacityMask);
  entry.mask = nullptr;
  entry.opacityMask = nullptr;
  if (auto* layerObject = dynamic_cast<CLayer*>(entry.layerObject.Get())) layerObject->inUse = false;
  CheckCairo();
}

void CRenderTarget::Clear(const D2D1_COLOR_F* color) {
  D2D1_COLOR_F c = color ? *color : D2D1_COLOR_F{0, 0, 0, 0};
  // Without a clip or layer, the clear writes every pixel of the store: what the reused memory
  // held does not matter.
  if (m_storeOwesClear && m_drawing && m_cr && m_stack.empty() && IsFinite(c)) {
    CPixelStore* store = Store();
    if (store && cairo_get_target(m_cr) == store->SurfaceOwingClear()) {
      store->Overwritten();
      m_storeOwesClear = false;
    }
  }
  if (!Ready()) return;
  if (!IsFinite(c)) return;
  c = Clamped(c);
  NoteDrawnAll();
  cairo_save(m_cr);
  cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(m_cr, c.r, c.g, c.b, c.a);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
  CheckCairo();
}

// Shapes.

void CRenderTarget::FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) {
  if (!Ready() || !IsFinite(rect) || !WorldOk()) return;
  const D2D1_RECT_F drawn = DeviceBox(rect);
  if (!SetSource(brush, nullptr, &drawn)) return;
  cairo_new_path(m_cr);
  AddQuad(rect, WorldToDevice());
  FillPath(CAIRO_FILL_RULE_WINDING, nullptr);
}

void CRenderTarget::DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, float width,
                                  ID2D1StrokeStyle* style) {
  if (!Ready()) return;
  TComPtr<ID2D1RectangleGeometry> geometry;
  HRESULT made = CreateRectangleGeometry(Factory(), rect, geometry.ReleaseAndGetAddressOf());
  StrokeMade(made, geometry.Get(), brush, width, style);
}

void CRenderTarget::DrawRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush, float width,
                                         ID2D1StrokeStyle* style) {
  if (!Ready()) return;
  TComPtr<ID2D1RoundedRectangleGeometry> geometry;
  HRESULT made = CreateRoundedRectangleGeometry(Factory(), rect, geometry.ReleaseAndGetAddressOf());
  StrokeMade(made, geometry.Get(), brush, width, style);
}

void CRenderTarget::FillRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush) {
  if (!Ready()) return;
  TComPtr<ID2D1RoundedRectangleGeometry> geometry;
  HRESULT made = CreateRoundedRectangleGeometry(Factory(), rect, geometry.ReleaseAndGetAddressOf());
  FillMade(made, geometry.Get(), brush);
}

void CRenderTarget::DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, float width,
                                ID2D1StrokeStyle* style) {
  if (!Ready()) return;
  TComPtr<ID2D1EllipseGeometry> geometry;
  HRESULT made = CreateEllipseGeometry(Factory(), ellipse, geometry.ReleaseAndGetAddressOf());
  StrokeMade(made, geometry.Get(), brush, width, style);
}

void CRenderTarget::FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush) {
  if (!Ready()) return;
  TComPtr<ID2D1EllipseGeometry> geometry;
  HRESULT made = CreateEllipseGeometry(Factory(), ellipse, geometry.ReleaseAndGetAddressOf());
  FillMade(made, geometry.Get(), brush);
}

void CRenderTarget::DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush, float width,
                             ID2D1StrokeStyle* style) {
  if (!Ready() || !IsFinite(point0) || !IsFinite(point1)) return;
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(CreatePathGeometry(Factory(), path.ReleaseAndGetAddressOf()))) return;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(sink.ReleaseAndGetAddressOf()))) return;
  sink->BeginFigure(point0, D2D1_FIGURE_BEGIN_HOLLOW);
  sink->AddLine(point1);
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  if (FAILED(sink->Close())) return;
  DrawGeometry(path.Get(), brush, width, style);
}

void CRenderTarget::DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, float width,
                                 ID2D1StrokeStyle* style) {
  if (!Ready() || !geometry || !std::isfinite(width) || width < 0 || !WorldOk()) return;
  IBrushSource* source = nullptr;
  if (!SetSource(brush, &source)) return;
  D2D1_COLOR_F colour;
  if (m_antialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE && source->SolidColour(&colour)) {
    m_outline.Clear();
    if (StrokeOutline(geometry, WorldToDeviceF(), width, style, m_outline) && FillByCoverage(m_outline, colour)) {
      CheckCairo();
      return;
    }
  }
  NoteDrawnAll();
  cairo_new_path(m_cr);
  StrokeGeometry(m_cr, geometry, WorldToDeviceF(), width, style);
  cairo_new_path(m_cr);
  CheckCairo();
}

void CRenderTarget::FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) {
  if (!Ready() || !geometry || !WorldOk()) return;
  // A brush that reads the device area reads only the geometry's box of it.
  D2D1_RECT_F bounds = {0, 0, 0, 0};
  IBrushSource* reader = brush ? BrushSourceOf(brush) : nullptr;
  const bool bounded = reader && reader->NeedsDeviceArea() &&
                       SUCCEEDED(geometry->GetBounds(nullptr, &bounds)) && bounds.left <= bounds.right &&
                       bounds.top <= bounds.bottom;
  if (bounded) bounds = DeviceBox(bounds);
  if (!SetSource(brush, nullptr, bounded ? &bounds : nullptr)) return;
  // Runs of glyphs in a plain colour come from their cached coverage.
  D2D1_COLOR_F colour;
  if (!opacityBrush && m_antialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE && BrushSourceOf(brush)->SolidColour(&colour)) {
    DirectPixels direct;
    const bool isDirect = DirectTarget(direct);
    PixelWindow drawn;
    if (m_glyphs.FillRun(m_cr, geometry, WorldToDeviceF(), isDirect ? &direct : nullptr, colour, drawn)) {
      if (isDirect) {
        MarkDrawn(direct, drawn);
      } else {
        NoteDrawnAll();
      }
      CheckCairo();
      return;
    }
  }
  cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
  cairo_new_path(m_cr);
  if (!AppendGeometryPath(m_cr, geometry, WorldToDeviceF(), &rule)) {
    cairo_new_path(m_cr);
    CheckCairo();
    return;
  }
  FillPath(rule, opacityBrush);
}

// Bitmaps, images and meshes.

cairo_pattern_t* CRenderTarget::BitmapPattern(CBitmap* bitmap, double originX, double originY,
                                              cairo_filter_t filter) {
  cairo_matrix_t pixelToWorld;
  cairo_matrix_init(&pixelToWorld, 96.0 / bitmap->DpiX(), 0, 0, 96.0 / bitmap->DpiY(), originX, originY);
  cairo_matrix_t deviceToPixel = Multiply(pixelToWorld, WorldToDevice());
  if (cairo_matrix_invert(&deviceToPixel) != CAIRO_STATUS_SUCCESS || !ImageMatrixFits(deviceToPixel))
    return nullptr;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap->PixelStore()->Surface());
  cairo_pattern_set_matrix(pattern, &deviceToPixel);
  cairo_pattern_set_filter(pattern, filter);
  return pattern;
}

void CRenderTarget::DrawBitmap(ID2D1Bitmap* bitmapInterface, const D2D1_RECT_F* destination, float opacity,
                               D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source) {
  if (!Ready() || !WorldOk() || !IsOpacity(opacity) || opacity == 0) return;
  auto* bitmap = dynamic_cast<CBitmap*>(bitmapInterface);
  if (!bitmap) return;
  CPixelStore* store = bitmap->PixelStore();
  D2D1_SIZE_F dipSize = bitmap->GetSize();
  D2D1_RECT_F dst = destination ? *destination : D2D1_RECT_F{0, 0, dipSize.width, dipSize.height};
  D2D1_RECT_F src =
      source ? *source
             : D2D1_RECT_F{0, 0, static_cast<float>(store->Width()), static_cast<float>(store->Height())};
  if (!IsFinite(dst) || !IsFinite(src)) return;
  // The source is kept inside the bitmap.
  src.left = std::max(src.left, 0.0f);
  src.top = std::max(src.top, 0.0f);
  src.right = std::min(src.right, static_cast<float>(store->Width()));
  src.bottom = std::min(src.bottom, static_cast<float>(store->Height()));
  if (src.right <= src.left || src.bottom <= src.top || dst.right == dst.left || dst.bottom == dst.top)
    return;
  // Source pixels → destination (world) → device. A whole-pixel source is cut out, so that the
  // padding repeats its own edge pixels and no seam shows between tiles.
  cairo_surface_t* surface = store->Surface();
  cairo_surface_t* cut = nullptr;
  double sx = src.left, sy = src.top;
  if (src.left == std::floor(src.left) && src.top == std::floor(src.top) &&
      src.right == std::floor(src.right) && src.bottom == std::floor(src.bottom)) {
    cut = cairo_surface_create_for_rectangle(surface, src.left, src.top, src.right - src.left,
                                             src.bottom - src.top);
    surface = cut;
    sx = sy = 0;
  }
  cairo_matrix_t pixelToWorld;
  cairo_matrix_init(&pixelToWorld, (dst.right - dst.left) / (src.right - src.left), 0, 0,
                    (dst.bottom - dst.top) / (src.bottom - src.top), 0, 0);
  cairo_matrix_t shift;
  cairo_matrix_init_translate(&shift, -sx, -sy);
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, dst.left, dst.top);
  cairo_matrix_t deviceToPixel = Multiply(Multiply(Multiply(shift, pixelToWorld), place), WorldToDevice());
  if (cairo_matrix_invert(&deviceToPixel) != CAIRO_STATUS_SUCCESS || !ImageMatrixFits(deviceToPixel)) {
    if (cut) cairo_surface_destroy(cut);
    return;
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  if (cut) cairo_surface_destroy(cut);
  cairo_pattern_set_matrix(pattern, &deviceToPixel);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, interpolation == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                        ? CAIRO_FILTER_NEAREST
                                        : CAIRO_FILTER_BILINEAR);
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CairoAntialias(m_antialias));
  cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
  cairo_set_source(m_cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_new_path(m_cr);
  AddQuad(dst, WorldToDevice());
  NotePathDrawn();
  if (opacity >= 1) {
    cairo_fill(m_cr);
  } else {
    cairo_clip(m_cr);
    cairo_paint_with_alpha(m_cr, opacity);
  }
  cairo_restore(m_cr);
  CheckCairo();
}

void CRenderTarget::DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset,
                              const D2D1_RECT_F* imageRectangle, D2D1_INTERPOLATION_MODE interpolationMode,
                              D2D1_COMPOSITE_MODE compositeMode) {
  if (!Ready() || !image || !WorldOk()) return;
  cairo_operator_t op;
  if (!CompositeOperator(compositeMode, &op)) return;
  D2D1_POINT_2F offset = targetOffset ? *targetOffset : D2D1_POINT_2F{0, 0};
  if (!IsFinite(offset) || (imageRectangle && !IsFinite(*imageRectangle))) return;
  cairo_filter_t filter = interpolationMode == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                              ? CAIRO_FILTER_NEAREST
                              : CAIRO_FILTER_BILINEAR;
  // The inputs, and the image's extent in its own DIPs.
  CBitmap* inputs[2] = {nullptr, nullptr};
  cairo_operator_t blend = CAIRO_OPERATOR_OVER;
  if (auto* bitmap = dynamic_cast<CBitmap*>(image)) {
    inputs[0] = bitmap;
  } else if (auto* output = dynamic_cast<CEffectImage*>(image)) {
    inputs[0] = dynamic_cast<CBitmap*>(output->Effect()->Input(0));
    inputs[1] = dynamic_cast<CBitmap*>(output->Effect()->Input(1));
    if (!inputs[0] || !inputs[1]) return;
    BlendOperator(output->Effect()->Mode(), &blend);
  } else {
    return;
  }
  D2D1_RECT_F extent = {0, 0, 0, 0};
  for (CBitmap* input : inputs) {
    if (!input) continue;
    D2D1_SIZE_F size = input->GetSize();
    extent.right = std::max(extent.right, size.width);
    extent.bottom = std::max(extent.bottom, size.height);
  }
  if (imageRectangle) {
    extent = {std::max(extent.left, imageRectangle->left), std::max(extent.top, imageRectangle->top),
              std::min(extent.right, imageRectangle->right), std::min(extent.bottom, imageRectangle->bottom)};
  }
  if (extent.right <= extent.left || extent.bottom <= extent.top) return;
  // Image point p is drawn at p − extent's corner + offset.
  double originX = offset.x - (imageRectangle ? extent.left : 0),
         originY = offset.y - (imageRectangle ? extent.top : 0);
  D2D1_RECT_F region = {static_cast<float>(extent.left + originX), static_cast<float>(extent.top + originY),
                        static_cast<float>(extent.right + originX),
                        static_cast<float>(extent.bottom + originY)};
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CairoAntialias(m_antialias));
  cairo_new_path(m_cr);
  AddQuad(region, WorldToDevice());
  NotePathDrawn();
  cairo_clip(m_cr);
  cairo_pattern_t* first = BitmapPattern(inputs[0], originX, originY, filter);
  cairo_pattern_t* second = inputs[1] ? BitmapPattern(inputs[1], originX, originY, filter) : nullptr;
  if (first && (second || !inputs[1])) {
    if (second) {
      // The blend of source over backdrop, then composed onto the target as one image.
      cairo_push_group(m_cr);
      cairo_set_source(m_cr, first);
      cairo_paint(m_cr);
      cairo_set_operator(m_cr, blend);
      cairo_set_source(m_cr, second);
      cairo_paint(m_cr);
      cairo_pop_group_to_source(m_cr);
    } else {
      cairo_set_source(m_cr, first);
    }
    cairo_set_operator(m_cr, op);
    cairo_paint(m_cr);
  }
  if (first) cairo_pattern_destroy(first);
  if (second) cairo_pattern_destroy(second);
  cairo_restore(m_cr);
  CheckCairo();
}

void CRenderTarget::DrawGradientMesh(ID2D1GradientMesh* meshInterface) {
  if (!Ready() || !WorldOk()) return;
  auto* mesh = dynamic_cast<CGradientMesh*>(meshInterface);
  if (!mesh || mesh->Patches().empty()) return;
  // The mesh is drawn into pixels of its own over the part of its bounds the clips let
  // through, and those are painted over the target.
  const D2D1_MATRIX_3X2_F toDevice = WorldToDeviceF();
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto& patch : mesh->Patches()) {
    const D2D1_POINT_2F* q = &patch.point00;
    for (int i = 0; i < 16; ++i) {
      const D2D1_POINT_2F p = D2D1::TransformPoint(toDevice, q[i]);
      left = std::min(left, static_cast<double>(p.x));
      right = std::max(right, static_cast<double>(p.x));
      top = std::min(top, static_cast<double>(p.y));
      bottom = std::max(bottom, static_cast<double>(p.y));
    }
  }
  if (!(left <= right) || !(top <= bottom)) return;
  const cairo_rectangle_int_t area = DeviceArea();
  const double x0 = std::max(static_cast<double>(area.x), std::floor(left) - 1);
  const double y0 = std::max(static_cast<double>(area.y), std::floor(top) - 1);
  const double x1 = std::min(static_cast<double>(area.x) + area.width, std::ceil(right) + 1);
  const double y1 = std::min(static_cast<double>(area.y) + area.height, std::ceil(bottom) + 1);
  if (!(x1 > x0) || !(y1 > y0)) return;
  MeshPixels pixels;
  pixels.x = static_cast<int>(x0);
  pixels.y = static_cast<int>(y0);
  pixels.width = static_cast<int>(x1 - x0);
  pixels.height = static_cast<int>(y1 - y0);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    Fail(E_OUTOFMEMORY);
    return;
  }
  cairo_surface_flush(image);
  pixels.data = cairo_image_surface_get_data(image);
  pixels.stride = cairo_image_surface_get_stride(image);
  RasterizeGradientMesh(mesh->Patches().data(), mesh->Patches().size(), toDevice, kDeviceGuardBand, pixels);
  cairo_surface_mark_dirty(image);
  NoteDrawn(pixels.x, pixels.y, static_cast<double>(pixels.x) + pixels.width,
            static_cast<double>(pixels.y) + pixels.height);
  cairo_save(m_cr);
  cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(m_cr, image, pixels.x, pixels.y);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
  cairo_surface_destroy(image);
  CheckCairo();
}

// Creating resources.

HRESULT CRenderTarget::MakeBitmap(D2D1_SIZE_U size, const void* data, uint32_t pitch,
                                  const D2D1_BITMAP_PROPERTIES1& properties, ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  D2D1_PIXEL_FORMAT format = properties.pixelFormat;
  if (format.format == DXGI_FORMAT_UNKNOWN) format.format = GetPixelFormat().format;
  if (format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (!ValidPixelFormat(format.format, format.alphaMode)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  float dpiX = properties.dpiX, dpiY = properties.dpiY;
  if (!std::isfinite(dpiX) || !std::isfinite(dpiY) || dpiX < 0 || dpiY < 0) return E_INVALIDARG;
  if (dpiX == 0 && dpiY == 0) {
    dpiX = m_dpiX;
    dpiY = m_dpiY;
  } else if (dpiX == 0 || dpiY == 0) {
    return E_INVALIDARG;
  }
  if (size.width > MaximumBitmapSize() || size.height > MaximumBitmapSize())
    return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBitmap); FAILED(fault)) return fault;
  CPixelStore* store = nullptr;
  if (HRESULT hr = CPixelStore::Create(size.width, size.height, format.format, &store); FAILED(hr)) return hr;
  CPixelStoreRef held(store, true);
  if (data) {
    size_t rowBytes = static_cast<size_t>(size.width) * store->BytesPerPixel();
    if (pitch < rowBytes) return E_INVALIDARG;
    uint8_t* to = store->Data();
    for (uint32_t y = 0; y < size.height; ++y) {
      std::memcpy(to + static_cast<size_t>(y) * store->Stride(),
                  static_cast<const uint8_t*>(data) + size_t{y} * pitch, rowBytes);
    }
    store->MarkDirty();
  }
  if (CPixelStore* own = Store()) store->SetDevice(own->Device());
  *bitmap = new CBitmap(Factory(), store, dpiX, dpiY, format.alphaMode, properties.bitmapOptions);
  return S_OK;
}

HRESULT CRenderTarget::CreateBitmapFromWicBitmap(IWICBitmapSource* source,
                                                 const D2D1_BITMAP_PROPERTIES* properties,
                                                 ID2D1Bitmap** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  CPixelStore* from = PixelStoreOf(source);
  if (!from) return E_INVALIDARG;
  D2D1_BITMAP_PROPERTIES1 p1 = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(from->Format(), D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (properties) {
    p1.pixelFormat = properties->pixelFormat;
    p1.dpiX = properties->dpiX;
    p1.dpiY = properties->dpiY;
    if (p1.pixelFormat.format == DXGI_FORMAT_UNKNOWN) p1.pixelFormat.format = from->Format();
  } else {
    double dpiX = 96, dpiY = 96;
    if (auto* wic = dynamic_cast<IWICBitmap*>(source)) wic->GetResolution(&dpiX, &dpiY);
    p1.dpiX = static_cast<float>(dpiX);
    p1.dpiY = static_cast<float>(dpiY);
  }
  if (p1.pixelFormat.format != from->Format()) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  return MakeBitmap({from->Width(), from->Height()}, from->Data(), from->Stride(), p1,
                    reinterpret_cast<ID2D1Bitmap1**>(bitmap));
}

HRESULT CRenderTarget::CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                                          ID2D1Bitmap** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  if (!data) return E_INVALIDARG;
  if (!(riid == ID2D1Bitmap::kIID || riid == ID2D1Bitmap1::kIID || riid == IDXGISurface::kIID ||
        riid == IWICBitmapLock::kIID)) {
    return E_NOINTERFACE;
  }
  CPixelStore* store = PixelStoreOf(static_cast<IUnknown*>(data));
  if (!store) return E_INVALIDARG;
  D2D1_PIXEL_FORMAT format = properties ? properties->pixelFormat : D2D1_PIXEL_FORMAT{};
  if (format.format != DXGI_FORMAT_UNKNOWN && format.format != store->Format())
    return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  float dpiX = properties && properties->dpiX > 0 ? properties->dpiX : 96;
  float dpiY = properties && properties->dpiY > 0 ? properties->dpiY : 96;
  if (!std::isfinite(dpiX) || !std::isfinite(dpiY)) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBitmap); FAILED(fault)) return fault;
  *bitmap =
      new CBitmap(Factory(), store, dpiX, dpiY, D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_NONE);
  return S_OK;
}

HRESULT CRenderTarget::CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                                   const D2D1_BITMAP_PROPERTIES1* properties,
                                                   ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  CPixelStore* store = PixelStoreOf(surface);
  if (!store) return E_INVALIDARG;
  D2D1_BITMAP_PROPERTIES1 p = properties ? *properties : D2D1::BitmapProperties1();
  if (p.pixelFormat.format != DXGI_FORMAT_UNKNOWN && p.pixelFormat.format != store->Format()) {
    return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  }
  float dpiX = p.dpiX > 0 ? p.dpiX : 96, dpiY = p.dpiY > 0 ? p.dpiY : 96;
  if (!std::isfinite(dpiX) || !std::isfinite(dpiY)) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBitmap); FAILED(fault)) return fault;
  *bitmap = new CBitmap(Factory(), store, dpiX, dpiY, D2D1_ALPHA_MODE_PREMULTIPLIED, p.bitmapOptions);
  return S_OK;
}

HRESULT CRenderTarget::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, uint32_t count,
                                                    D2D1_GAMMA gamma, D2D1_EXTEND_MODE extend,
                                                    ID2D1GradientStopCollection** collection) {
  if (!collection) return E_POINTER;
  *collection = nullptr;
  if (!stops || count == 0 || count > 4096 || gamma > D2D1_GAMMA_1_0 || extend > D2D1_EXTEND_MODE_MIRROR) {
    return E_INVALIDARG;
  }
  std::vector<D2D1_GRADIENT_STOP> list(stops, stops + count);
  for (const auto& stop : list) {
    if (!std::isfinite(stop.position) || !IsFinite(stop.color)) return E_INVALIDARG;
  }
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBrush); FAILED(fault)) return fault;
  *collection = new CGradientStops(Factory(), std::move(list), gamma, extend);
  return S_OK;
}

HRESULT CRenderTarget::CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize,
                                                    const D2D1_SIZE_U* desiredPixelSize,
                                                    const D2D1_PIXEL_FORMAT* desiredFormat,
                                                    D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS,
                                                    ID2D1BitmapRenderTarget** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  float dpiX = m_dpiX, dpiY = m_dpiY;
  double width, height;
  if (desiredSize && (!std::isfinite(desiredSize->width) || !std::isfinite(desiredSize->height) ||
                      desiredSize->width < 0 || desiredSize->height < 0)) {
    return E_INVALIDARG;
  }
  if (desiredPixelSize) {
    width = desiredPixelSize->width;
    height = desiredPixelSize->height;
    if (desiredSize && desiredSize->width > 0 && desiredSize->height > 0) {
      dpiX = static_cast<float>(width * 96.0 / desiredSize->width);
      dpiY = static_cast<float>(height * 96.0 / desiredSize->height);
    }
  } else if (desiredSize) {
    width = std::ceil(desiredSize->width * m_dpiX / 96.0);
    height = std::ceil(desiredSize->height * m_dpiY / 96.0);
  } else {
    D2D1_SIZE_U own = GetPixelSize();
    width = own.width;
    height = own.height;
  }
  if (!(dpiX > 0) || !(dpiY > 0) || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return E_INVALIDARG;
  width = std::max(width, 1.0);
  height = std::max(height, 1.0);
  if (width > MaximumBitmapSize() || height > MaximumBitmapSize()) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  D2D1_PIXEL_FORMAT format = desiredFormat ? *desiredFormat : D2D1_PIXEL_FORMAT{};
  if (format.format == DXGI_FORMAT_UNKNOWN) format.format = GetPixelFormat().format;
  if (format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (!ValidPixelFormat(format.format, format.alphaMode)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateCompatibleRenderTarget); FAILED(fault))
    return fault;
  CPixelStore* store = nullptr;
  if (HRESULT hr = CPixelStore::Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                       format.format, &store);
      FAILED(hr)) {
    return hr;
  }
  CPixelStoreRef held(store, true);
  if (CPixelStore* own = Store()) store->SetDevice(own->Device());
  TComPtr<CBitmap> bitmap = TComPtr<CBitmap>::Adopt(
      new CBitmap(Factory(), store, dpiX, dpiY, format.alphaMode, D2D1_BITMAP_OPTIONS_TARGET));
  auto* made = new CRenderTarget(Factory(), m_device.Get(), bitmap.Get(), dpiX, dpiY);
  made->m_textAntialias = m_textAntialias;
  *target = static_cast<ID2D1BitmapRenderTarget*>(made);
  return S_OK;
}

HRESULT CRenderTarget::CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) {
  if (!layer) return E_POINTER;
  *layer = nullptr;
  D2D1_SIZE_F s = size ? *size : D2D1_SIZE_F{0, 0};
  if (!std::isfinite(s.width) || !std::isfinite(s.height) || s.width < 0 || s.height < 0) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateLayer); FAILED(fault)) return fault;
  *layer = new CLayer(Factory(), s);
  return S_OK;
}

HRESULT CRenderTarget::CreateEffect(REFCLSID effectId, ID2D1Effect** effect) {
  if (!effect) return E_POINTER;
  *effect = nullptr;
  if (!(effectId == CLSID_D2D1Blend)) return E_NOINTERFACE;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateEffect); FAILED(fault)) return fault;
  *effect = new CBlendEffect(Factory());
  return S_OK;
}

HRESULT CRenderTarget::CreateGradientMesh(const D2D1_GRADIENT_MESH_PATCH* patches, uint32_t count,
                                          ID2D1GradientMesh** mesh) {
  if (!mesh) return E_POINTER;
  *mesh = nullptr;
  if (count > 0 && !patches) return E_INVALIDARG;
  if (count > (1u << 20)) return E_OUTOFMEMORY;
  std::vector<D2D1_GRADIENT_MESH_PATCH> list(patches, patches + count);
  for (const auto& patch : list) {
    if (!IsFinite(patch)) return E_INVALIDARG;
  }
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateGradientMesh); FAILED(fault)) return fault;
  *mesh = new CGradientMesh(Factory(), std::move(list));
  return S_OK;
}

}  // namespace

HRESULT CreateTarget(ID2D1Factory* factory, ID2D1Device* device, CBitmap* target, float dpiX, float dpiY,
                     ID2D1DeviceContext** context) {
  if (!context) return E_POINTER;
  *context = static_cast<ID2D1DeviceContext*>(new CRenderTarget(factory, device, target, dpiX, dpiY));
  return S_OK;
}

}  // namespace TQ::Platform::D2D
