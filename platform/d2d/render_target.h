#pragma once
// Inside the drawing stand-in: the render target, whose drawing is shared between
// render_target.cpp (passes, clips, layers, shapes, bitmaps and meshes through Cairo),
// render_target_direct.cpp (fast paths straight into the target's pixels) and
// render_target_resources.cpp (what a target creates).

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/d2d/command_list.h"
#include "platform/d2d/coverage_rasterizer.h"
#include "platform/d2d/geometry_data.h"
#include "platform/d2d/glyph_coverage.h"
#include "platform/d2d/pixel_compose.h"
#include "platform/d2d/resources_impl.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/d2d/surface_target.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Platform::D2D {

inline cairo_antialias_t CairoAntialias(D2D1_ANTIALIAS_MODE mode) {
  return mode == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT;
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
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateCommandList); FAILED(fault)) {
      if (commandList) *commandList = nullptr;
      return fault;
    }
    return CreateCommandListObject(Factory(), commandList);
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
  // Text is laid out by the text stand-in and drawn as its glyph runs and decorations.
  void DrawText(const char16_t* string, uint32_t length, IDWriteTextFormat* format, const D2D1_RECT_F& layoutRect,
                ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE measuringMode) override;
  void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                      D2D1_DRAW_TEXT_OPTIONS options) override;
  // The glyphs' unhinted outlines filled like any other run of glyph geometries.
  void DrawGlyphRun(D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun, ID2D1Brush* brush,
                    DWRITE_MEASURING_MODE measuringMode) override;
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
    // A list has no pixels: its extent stands for the target's size.
    if (m_record) return m_record->GetExtent();
    D2D1_SIZE_U pixels = GetPixelSize();
    return {static_cast<float>(pixels.width * 96.0 / m_dpiX),
            static_cast<float>(pixels.height * 96.0 / m_dpiY)};
  }
  D2D1_SIZE_U GetPixelSize() override {
    if (CPixelStore* store = Store()) return {store->Width(), store->Height()};
    if (CSurfaceImage* surface = SurfaceImage()) return {surface->Width(), surface->Height()};
    return {0, 0};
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

  // On a surface that keeps vectors, before an object is composed under a blend mode.
  void RestateOperator();
  CPixelStore* Store() const {
    auto* bitmap = dynamic_cast<CBitmap*>(m_target.Get());
    return bitmap ? bitmap->PixelStore() : nullptr;
  }
  CSurfaceImage* SurfaceImage() const { return dynamic_cast<CSurfaceImage*>(m_target.Get()); }
  // The surface drawn into and its size in device pixels (none: null and 0).
  cairo_surface_t* TargetSurface() const {
    if (CPixelStore* store = Store()) return store->Surface();
    CSurfaceImage* surface = SurfaceImage();
    return surface ? surface->Surface() : nullptr;
  }
  D2D1_SIZE_U TargetSize() { return GetPixelSize(); }
  // Recording into a command list: `call` is kept with the current transform and antialias modes
  // (true), or, outside a pass, the pass fails (true as well); false when the target draws.
  template <class Call>
  bool Record(Call&& call) {
    if (!m_record) return false;
    if (m_drawing) {
      m_record->Add(m_world, m_antialias, m_textAntialias, std::forward<Call>(call));
    } else {
      Fail(D2DERR_WRONG_STATE);
    }
    return true;
  }
  // A call that only builds shapes and hands them on may go on: a pass is open, over pixels or a
  // command list.
  bool Drawing() {
    if (!m_record) return Ready();
    if (!m_drawing) Fail(D2DERR_WRONG_STATE);
    return m_drawing;
  }
  void RecordPush(bool layer) { m_recordStack.push_back(layer); }
  bool RecordPop(bool layer) {
    if (m_recordStack.empty() || m_recordStack.back() != layer) {
      Fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
      return false;
    }
    m_recordStack.pop_back();
    return true;
  }
  // Glyph runs as text of the run's font on a surface that keeps text (false: draw outlines).
  bool ShowGlyphRunAsText(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush);
  void Fail(HRESULT hr) {
    if (SUCCEEDED(m_error)) m_error = hr;
  }
  // A first drawing of an opaque bitmap over the whole target, unscaled: the store's owed pixels
  // would all be hidden, so they are no longer owed. True when it was so.
  bool CoverOwedStore(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, float opacity,
                      const D2D1_RECT_F* source);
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
    const D2D1_SIZE_U size = TargetSize();
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, static_cast<double>(size.width));
    y1 = std::min(y1, static_cast<double>(size.height));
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
  D2D1_RECT_F DeviceBox(const D2D1_RECT_F& r) const;
  // Adds a world-space quadrilateral (a rectangle under the world transform) to the path.
  void AddQuad(const D2D1_RECT_F& r, const cairo_matrix_t& toDevice);
  // Fast paths (render_target_direct.cpp): drawing straight into the target's pixels where the
  // clip and target allow, each giving the pixels the general route through Cairo gives.
  //
  // Fills `outline` (device pixels, non-zero) in `colour` source-over straight into the pixels
  // being drawn: false when that cannot be done here (a clip that is not one whole-pixel
  // rectangle, a target that is not ARGB32 in memory, a large area) and Cairo must draw it.
  bool FillByCoverage(const PolygonSet& outline, const D2D1_COLOR_F& colour);
  // Whether fills may write straight into the pixels being drawn (see DirectPixels): false when
  // the clip is not one whole-pixel rectangle or the target no ARGB32 image in memory. The
  // target's pixels are flushed for writing when true.
  bool DirectTarget(DirectPixels& direct);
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
  void MarkDrawn(const DirectPixels& direct, const PixelWindow& drawn);
  // A stroke in a plain colour from its outline's exact coverage; false when the general route
  // must draw it, or (`tooLarge`) when its outline passes the stroker's limit.
  bool StrokeByCoverage(ID2D1Geometry* geometry, float width, ID2D1StrokeStyle* style,
                        const D2D1_COLOR_F& colour, bool& tooLarge);
  // A run of glyphs in a plain colour from their cached coverage; false when the general route
  // must draw it.
  bool FillGlyphRun(ID2D1Geometry* geometry, const D2D1_COLOR_F& colour);
  // Fills the current path with the source, through an opacity brush when given.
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
        ClipChanged();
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
    ClipChanged();
  }
  void Pop(bool layer, int blendMode);
  void PopEntry(Entry& entry, int blendMode);
  HRESULT MakeBitmap(D2D1_SIZE_U size, const void* data, uint32_t pitch,
                     const D2D1_BITMAP_PROPERTIES1& properties, ID2D1Bitmap1** bitmap);
  cairo_surface_t* SampleImage(CPixelStore* store, const cairo_matrix_t& deviceToStore,
                               const D2D1_RECT_F& src, int x, int y, int width, int height);
  // The bitmap as a source of device pixels from its DIP rectangle at `origin` in world space.
  cairo_pattern_t* BitmapPattern(CBitmap* bitmap, double originX, double originY, cairo_filter_t filter);

  TComPtr<ID2D1Device> m_device;
  TComPtr<ID2D1Image> m_target;
  CCommandList* m_record = nullptr;  // the target, when it is a command list
  std::vector<bool> m_recordStack;   // what is pushed in the list being recorded (true: a layer)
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
  // The outlines of a face's glyphs at an em of 1, made once per target and glyph (a null slot
  // for a glyph without one). The entry holds the face so that its address names no other face
  // while the target lives.
  struct FaceOutlines {
    TComPtr<IDWriteFontFace> face;
    std::vector<TComPtr<ID2D1PathGeometry>> paths;  // by glyph id
    std::vector<bool> made;
  };
  FaceOutlines& OutlinesOf(IDWriteFontFace* face, bool sideways);
  ID2D1PathGeometry* GlyphOutline(FaceOutlines& outlines, uint16_t glyph, bool sideways);
  std::map<std::pair<const void*, bool>, FaceOutlines> m_faceOutlines;
  // What one glyph run places, kept for the next run.
  std::vector<TComPtr<ID2D1Geometry>> m_runGlyphs;
  std::vector<ID2D1Geometry*> m_runPointers;
  // Small stroke outlines in a plain colour are filled here rather than through Cairo.
  CoverageRasterizer m_coverage;
  PolygonSet m_outline;
  // The clip as DirectTarget last read it (one whole rectangle, none at all, or anything else),
  // good while m_clipEpoch stays what it was then: every change of the context's clip or group
  // target moves the epoch on, so that each fill need not copy Cairo's clip rectangles.
  struct ClipRead {
    uint64_t epoch = 0;
    cairo_t* cr = nullptr;
    cairo_surface_t* target = nullptr;
    bool single = false, none = false;
    cairo_rectangle_t rectangle{};
  };
  void ClipChanged() { ++m_clipEpoch; }
  uint64_t m_clipEpoch = 1;
  ClipRead m_clipRead;
};

}  // namespace TQ::Platform::D2D
