#pragma once
// Inside the drawing stand-in: the classes behind bitmaps, brushes, stop collections, layers,
// drawing-state blocks, effects and gradient meshes, and the checks every value goes through
// before Cairo sees it.

#include <cairo.h>

#include <cmath>
#include <vector>

#include "platform/d2d/d2d_render_target.h"
#include "platform/d2d/pixel_store.h"

namespace TQ::Platform::D2D {

// Checks.
inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(const D2D1_POINT_2F& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool IsFinite(const D2D1_COLOR_F& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
using D2D1::IsFinite;  // matrices and rectangles
// Finite with a finite inverse.
bool IsInvertible(const D2D1_MATRIX_3X2_F& m);
inline bool IsOpacity(float v) { return std::isfinite(v) && v >= 0 && v <= 1; }

cairo_matrix_t ToCairo(const D2D1_MATRIX_3X2_F& m);
// Whether Cairo can sample an image through this device → image matrix: its image library keeps
// the scale in 16.16 fixed point. A bitmap shrunk past that covers less than a pixel and is not
// drawn.
inline bool ImageMatrixFits(const cairo_matrix_t& m) {
  constexpr double kScale = 16384, kOffset = 1 << 24;
  return std::fabs(m.xx) < kScale && std::fabs(m.yx) < kScale && std::fabs(m.xy) < kScale &&
         std::fabs(m.yy) < kScale && std::fabs(m.x0) < kOffset && std::fabs(m.y0) < kOffset;
}
// a applied first, then b, in double precision.
cairo_matrix_t Multiply(const cairo_matrix_t& a, const cairo_matrix_t& b);
// Colour components clamped to 0..1 (they are finite here).
D2D1_COLOR_F Clamped(const D2D1_COLOR_F& c);

// Base of every resource: keeps its factory.
template <class... I>
class TResource : public TComObject<I...> {
 public:
  void GetFactory(ID2D1Factory** factory) override { m_factory.CopyTo(factory); }
  ID2D1Factory* Factory() const { return m_factory.Get(); }

 protected:
  explicit TResource(ID2D1Factory* factory) : m_factory(factory) {}

 private:
  TComPtr<ID2D1Factory> m_factory;
};

class CBitmap final : public TResource<ID2D1Bitmap1>, public IPixelStoreOwner {
 public:
  CBitmap(ID2D1Factory* factory, CPixelStore* store, float dpiX, float dpiY, D2D1_ALPHA_MODE alphaMode,
          D2D1_BITMAP_OPTIONS options);

  D2D1_SIZE_F GetSize() override;
  D2D1_SIZE_U GetPixelSize() override { return {m_store->Width(), m_store->Height()}; }
  D2D1_PIXEL_FORMAT GetPixelFormat() override { return {m_store->Format(), m_alphaMode}; }
  void GetDpi(float* dpiX, float* dpiY) override;
  HRESULT CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap,
                         const D2D1_RECT_U* srcRect) override;
  HRESULT CopyFromRenderTarget(const D2D1_POINT_2U* destPoint, ID2D1RenderTarget* renderTarget,
                               const D2D1_RECT_U* srcRect) override;
  HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, uint32_t pitch) override;
  D2D1_BITMAP_OPTIONS GetOptions() override { return m_options; }
  HRESULT GetSurface(IDXGISurface** surface) override;
  HRESULT Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mappedRect) override;
  HRESULT Unmap() override;
  CPixelStore* PixelStore() override { return m_store.Get(); }

  float DpiX() const { return m_dpiX; }
  float DpiY() const { return m_dpiY; }

 protected:
  ~CBitmap() override;

 private:
  HRESULT CopyPixels(const D2D1_POINT_2U* destPoint, CPixelStore* source, const D2D1_RECT_U* srcRect);

  CPixelStoreRef m_store;
  float m_dpiX;
  float m_dpiY;
  D2D1_ALPHA_MODE m_alphaMode;
  D2D1_BITMAP_OPTIONS m_options;
  bool m_mapped = false;
};

class CGradientStops final : public TResource<ID2D1GradientStopCollection> {
 public:
  CGradientStops(ID2D1Factory* factory, std::vector<D2D1_GRADIENT_STOP> stops, D2D1_GAMMA gamma,
                 D2D1_EXTEND_MODE extend);
  uint32_t GetGradientStopCount() override { return static_cast<uint32_t>(m_stops.size()); }
  void GetGradientStops(D2D1_GRADIENT_STOP* stops, uint32_t count) override;
  D2D1_GAMMA GetColorInterpolationGamma() override { return m_gamma; }
  D2D1_EXTEND_MODE GetExtendMode() override { return m_extend; }

  // Adds the stops to a Cairo gradient with every alpha times `opacity`; in linear light, extra
  // stops follow the curve between the given ones.
  void AddTo(cairo_pattern_t* gradient, float opacity) const;
  cairo_extend_t CairoExtend() const;
  const std::vector<D2D1_GRADIENT_STOP>& Stops() const { return m_stops; }

 private:
  std::vector<D2D1_GRADIENT_STOP> m_stops;
  D2D1_GAMMA m_gamma;
  D2D1_EXTEND_MODE m_extend;
};

// What every brush class offers the targets.
class IBrushSource {
 public:
  // A new Cairo source for drawing in device space: `brushToDevice` is the brush transform ×
  // world × DPI scale, `deviceArea` the part of the target that can be touched. Null when the
  // brush draws nothing (bad values, a singular transform, zero opacity).
  virtual cairo_pattern_t* MakePattern(const cairo_matrix_t& brushToDevice,
                                       const cairo_rectangle_int_t& deviceArea) = 0;
  // A plain colour (premultiplication left to Cairo), so that the targets need no pattern; false
  // for every other brush, and for a colour that draws nothing.
  virtual bool SolidColour(D2D1_COLOR_F* colour) { return false; }
  // Whether MakePattern reads the device area (finding it costs a query of the clips).
  virtual bool NeedsDeviceArea() const { return false; }
  // A new brush (one reference) painting what this one paints now.
  virtual ID2D1Brush* Copy() = 0;

 protected:
  ~IBrushSource() = default;
};

IBrushSource* BrushSourceOf(ID2D1Brush* brush);

HRESULT CreateSolidBrush(ID2D1Factory* factory, const D2D1_COLOR_F& color,
                         const D2D1_BRUSH_PROPERTIES* properties, ID2D1SolidColorBrush** brush);
HRESULT CreateLinearBrush(ID2D1Factory* factory, const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& geometry,
                          const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                          ID2D1LinearGradientBrush** brush);
HRESULT CreateRadialBrush(ID2D1Factory* factory, const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& geometry,
                          const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                          ID2D1RadialGradientBrush** brush);
HRESULT CreateTwoCircleBrush(ID2D1Factory* factory, const D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES& geometry,
                             const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                             ID2D1RadialGradientBrush** brush);
HRESULT CreateBitmapBrush(ID2D1Factory* factory, ID2D1Bitmap* bitmap,
                          const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapProperties,
                          const D2D1_BRUSH_PROPERTIES* properties, ID2D1BitmapBrush** brush);

class CLayer final : public TResource<ID2D1Layer> {
 public:
  CLayer(ID2D1Factory* factory, D2D1_SIZE_F size) : TResource(factory), m_size(size) {}
  D2D1_SIZE_F GetSize() override { return m_size; }
  bool inUse = false;

 private:
  D2D1_SIZE_F m_size;
};

class CDrawingStateBlock final : public TResource<ID2D1DrawingStateBlock> {
 public:
  CDrawingStateBlock(ID2D1Factory* factory, const D2D1_DRAWING_STATE_DESCRIPTION& description)
      : TResource(factory), m_description(description) {}
  void GetDescription(D2D1_DRAWING_STATE_DESCRIPTION* description) override {
    if (description) *description = m_description;
  }
  void SetDescription(const D2D1_DRAWING_STATE_DESCRIPTION& description) override {
    m_description = description;
  }

 private:
  D2D1_DRAWING_STATE_DESCRIPTION m_description;
};

// The blend effect and its output image.
class CBlendEffect final : public TComObject<ID2D1Effect> {
 public:
  explicit CBlendEffect(ID2D1Factory* factory) : m_factory(factory) {}
  void SetInput(uint32_t index, ID2D1Image* input, bool invalidate) override;
  void GetInput(uint32_t index, ID2D1Image** input) override;
  uint32_t GetInputCount() override { return 2; }
  HRESULT SetValue(uint32_t index, uint32_t value) override;
  uint32_t GetValue(uint32_t index) override {
    return index == D2D1_BLEND_PROP_MODE ? static_cast<uint32_t>(m_mode) : 0u;
  }
  void GetOutput(ID2D1Image** outputImage) override;

  ID2D1Image* Input(uint32_t index) const { return index < 2 ? m_inputs[index].Get() : nullptr; }
  D2D1_BLEND_MODE Mode() const { return m_mode; }
  ID2D1Factory* Factory() const { return m_factory.Get(); }

 private:
  TComPtr<ID2D1Factory> m_factory;
  TComPtr<ID2D1Image> m_inputs[2];
  D2D1_BLEND_MODE m_mode = D2D1_BLEND_MODE_MULTIPLY;
};

// The image an effect gives: drawing it draws the effect as it is at that time.
class CEffectImage final : public TResource<ID2D1Image> {
 public:
  CEffectImage(ID2D1Factory* factory, CBlendEffect* effect) : TResource(factory), m_effect(effect) {}
  CBlendEffect* Effect() const { return static_cast<CBlendEffect*>(m_effect.Get()); }

 private:
  TComPtr<ID2D1Effect> m_effect;
};

// The Cairo operator of a blend mode the stand-in draws; false for the others.
bool BlendOperator(uint32_t mode, cairo_operator_t* op);

class CGradientMesh final : public TResource<ID2D1GradientMesh> {
 public:
  CGradientMesh(ID2D1Factory* factory, std::vector<D2D1_GRADIENT_MESH_PATCH> patches)
      : TResource(factory), m_patches(std::move(patches)) {}
  uint32_t GetPatchCount() override { return static_cast<uint32_t>(m_patches.size()); }
  HRESULT GetPatches(uint32_t startIndex, D2D1_GRADIENT_MESH_PATCH* patches, uint32_t count) override;
  const std::vector<D2D1_GRADIENT_MESH_PATCH>& Patches() const { return m_patches; }

 private:
  std::vector<D2D1_GRADIENT_MESH_PATCH> m_patches;
};

// Every point of the patch finite.
bool IsFinite(const D2D1_GRADIENT_MESH_PATCH& patch);

// A print control over a print-document package target (ID2D1Device::CreatePrintControl).
HRESULT CreatePrintControlObject(void* documentTarget, const void* properties, ID2D1PrintControl** control);

// A new target over a store (device may be null), at the given DPI.
HRESULT CreateTarget(ID2D1Factory* factory, ID2D1Device* device, CBitmap* target, float dpiX, float dpiY,
                     ID2D1DeviceContext** context);

}  // namespace TQ::Platform::D2D
