#pragma once
// Render targets, device contexts, devices and the factory of the drawing stand-in.
//
// A target draws into one CPU pixel store (a WIC bitmap, a texture, a bitmap of its own) through
// Cairo. Drawing calls are valid between BeginDraw and EndDraw only; a call made outside a pass, a
// pop that does not match the last push or a layer or clip left open is misuse, reported by the
// next EndDraw. A call with a bad value (non-finite numbers, singular matrices, bad dashes,
// negative radii or widths, opacities outside 0..1 or NaN) draws nothing and leaves the target as
// it was. The world transform is in DIPs; device pixels are DIPs × dpi / 96.

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/d2d/d2d_geometry.h"
#include "platform/d2d/d2d_resources.h"
#include "platform/d2d/d2d_types.h"

struct IWICBitmap;
struct IWICBitmapSource;
struct IDXGIDevice;
struct IDXGISurface;
struct IDWriteTextFormat;
struct IDWriteTextLayout;
struct IDWriteRenderingParams;
struct DWRITE_GLYPH_RUN;
struct ID2D1BitmapRenderTarget;
struct ID2D1Device;
struct ID2D1PrintControl;

struct ID2D1RenderTarget : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x141);

  // Bitmaps: `pitch` is the source row length in bytes; a null source leaves the pixels cleared.
  // An unknown pixel format (DXGI_FORMAT_UNKNOWN) takes the target's.
  virtual HRESULT CreateBitmap(D2D1_SIZE_U size, const void* srcData, uint32_t pitch,
                               const D2D1_BITMAP_PROPERTIES& bitmapProperties, ID2D1Bitmap** bitmap) = 0;
  // A copy of a premultiplied BGRA or 8-bit alpha WIC bitmap; its resolution becomes the DPI
  // unless properties are given.
  virtual HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                            const D2D1_BITMAP_PROPERTIES* bitmapProperties,
                                            ID2D1Bitmap** bitmap) = 0;
  // A bitmap sharing pixels with `data`: an ID2D1Bitmap (riid ID2D1Bitmap), an IDXGISurface or an
  // IWICBitmapLock.
  virtual HRESULT CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* bitmapProperties,
                                     ID2D1Bitmap** bitmap) = 0;

  // Brushes; brush properties may be null (opacity 1, identity transform).
  virtual HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap,
                                    const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapBrushProperties,
                                    const D2D1_BRUSH_PROPERTIES* brushProperties,
                                    ID2D1BitmapBrush** bitmapBrush) = 0;
  virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color,
                                        const D2D1_BRUSH_PROPERTIES* brushProperties,
                                        ID2D1SolidColorBrush** solidColorBrush) = 0;
  // Stops are sorted by position; with D2D1_GAMMA_1_0 the colours are interpolated in linear light.
  virtual HRESULT CreateGradientStopCollection(const D2D1_GRADIENT_STOP* gradientStops,
                                               uint32_t gradientStopsCount,
                                               D2D1_GAMMA colorInterpolationGamma,
                                               D2D1_EXTEND_MODE extendMode,
                                               ID2D1GradientStopCollection** gradientStopCollection) = 0;
  virtual HRESULT CreateLinearGradientBrush(
      const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& linearGradientBrushProperties,
      const D2D1_BRUSH_PROPERTIES* brushProperties, ID2D1GradientStopCollection* gradientStopCollection,
      ID2D1LinearGradientBrush** linearGradientBrush) = 0;
  virtual HRESULT CreateRadialGradientBrush(
      const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& radialGradientBrushProperties,
      const D2D1_BRUSH_PROPERTIES* brushProperties, ID2D1GradientStopCollection* gradientStopCollection,
      ID2D1RadialGradientBrush** radialGradientBrush) = 0;

  // A target with its own bitmap, of the same kind and DPI. Sizes may be null: the DIP size
  // gives the pixel size at this target's DPI, the pixel size alone keeps the DPI, both set the
  // DPI from their ratio; none takes this target's size.
  virtual HRESULT CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize,
                                               const D2D1_SIZE_U* desiredPixelSize,
                                               const D2D1_PIXEL_FORMAT* desiredFormat,
                                               D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                               ID2D1BitmapRenderTarget** bitmapRenderTarget) = 0;
  virtual HRESULT CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) = 0;

  // Drawing. A null stroke style is solid with flat caps and miter joins (limit 10).
  virtual void DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush,
                        float strokeWidth = 1.0f, ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  virtual void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, float strokeWidth = 1.0f,
                             ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  virtual void FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) = 0;
  virtual void DrawRoundedRectangle(const D2D1_ROUNDED_RECT& roundedRect, ID2D1Brush* brush,
                                    float strokeWidth = 1.0f, ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  virtual void FillRoundedRectangle(const D2D1_ROUNDED_RECT& roundedRect, ID2D1Brush* brush) = 0;
  virtual void DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, float strokeWidth = 1.0f,
                           ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  virtual void FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush) = 0;
  virtual void DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, float strokeWidth = 1.0f,
                            ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  virtual void FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush,
                            ID2D1Brush* opacityBrush = nullptr) = 0;
  // Destination in DIPs (null: the bitmap's DIP size at the origin), source in pixels (null: all).
  // The edges are padded, not blended with transparent black, and nothing is drawn outside the
  // destination.
  virtual void DrawBitmap(
      ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle = nullptr, float opacity = 1.0f,
      D2D1_BITMAP_INTERPOLATION_MODE interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
      const D2D1_RECT_F* sourceRectangle = nullptr) = 0;
  // Text and glyph runs come with the text services; until then they draw nothing.
  virtual void DrawText(const char16_t* string, uint32_t stringLength, IDWriteTextFormat* textFormat,
                        const D2D1_RECT_F& layoutRect, ID2D1Brush* defaultFillBrush,
                        D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE,
                        DWRITE_MEASURING_MODE measuringMode = DWRITE_MEASURING_MODE_NATURAL) = 0;
  virtual void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* textLayout,
                              ID2D1Brush* defaultFillBrush,
                              D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE) = 0;
  virtual void DrawGlyphRun(D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                            ID2D1Brush* foregroundBrush,
                            DWRITE_MEASURING_MODE measuringMode = DWRITE_MEASURING_MODE_NATURAL) = 0;

  // State.
  virtual void SetTransform(const D2D1_MATRIX_3X2_F& transform) = 0;
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void SetAntialiasMode(D2D1_ANTIALIAS_MODE antialiasMode) = 0;
  virtual D2D1_ANTIALIAS_MODE GetAntialiasMode() = 0;
  virtual void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE textAntialiasMode) = 0;
  virtual D2D1_TEXT_ANTIALIAS_MODE GetTextAntialiasMode() = 0;
  virtual void SetTags(D2D1_TAG tag1, D2D1_TAG tag2) = 0;
  virtual void GetTags(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;

  // Layers and clips share one stack: each pop must match the last push.
  virtual void PushLayer(const D2D1_LAYER_PARAMETERS& layerParameters, ID2D1Layer* layer) = 0;
  virtual void PopLayer() = 0;
  // Reports the first failure so far (as EndDraw would) without ending the pass.
  virtual HRESULT Flush(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;
  virtual void SaveDrawingState(ID2D1DrawingStateBlock* drawingStateBlock) = 0;
  virtual void RestoreDrawingState(ID2D1DrawingStateBlock* drawingStateBlock) = 0;
  // The rectangle under the current transform; when that is not axis-aligned the clip is the
  // rectangle's device bounding box.
  virtual void PushAxisAlignedClip(const D2D1_RECT_F& clipRect, D2D1_ANTIALIAS_MODE antialiasMode) = 0;
  virtual void PopAxisAlignedClip() = 0;
  // Replaces every pixel inside the current clips by the colour (null: transparent black).
  virtual void Clear(const D2D1_COLOR_F* clearColor = nullptr) = 0;
  void Clear(const D2D1_COLOR_F& clearColor) { Clear(&clearColor); }

  virtual void BeginDraw() = 0;
  // S_OK, or the first failure of the pass (D2DERR_WRONG_STATE without a pass,
  // D2DERR_PUSH_POP_UNBALANCED with layers or clips left open, D2DERR_RECREATE_TARGET when the
  // device was lost). Open layers and clips are closed; the pixels drawn stay.
  virtual HRESULT EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;

  virtual D2D1_PIXEL_FORMAT GetPixelFormat() = 0;
  // Values of 0 reset to 96; non-finite or negative values are ignored.
  virtual void SetDpi(float dpiX, float dpiY) = 0;
  virtual void GetDpi(float* dpiX, float* dpiY) = 0;
  virtual D2D1_SIZE_F GetSize() = 0;
  virtual D2D1_SIZE_U GetPixelSize() = 0;
  // The largest bitmap edge in pixels (a setting, 16384 by default).
  virtual uint32_t GetMaximumBitmapSize() = 0;
  virtual bool IsSupported(const D2D1_RENDER_TARGET_PROPERTIES& renderTargetProperties) = 0;

 protected:
  ~ID2D1RenderTarget() = default;
};

struct ID2D1BitmapRenderTarget : ID2D1RenderTarget {
  using Base = ID2D1RenderTarget;
  static constexpr IID kIID = StandInGuid(0x142);
  // The target's own pixels (shared, not copied).
  virtual HRESULT GetBitmap(ID2D1Bitmap** bitmap) = 0;

 protected:
  ~ID2D1BitmapRenderTarget() = default;
};

// A target whose pixels are the bitmap set with SetTarget (a bitmap made with
// D2D1_BITMAP_OPTIONS_TARGET). Every target of the stand-in answers this interface.
struct ID2D1DeviceContext : ID2D1RenderTarget {
  using Base = ID2D1RenderTarget;
  static constexpr IID kIID = StandInGuid(0x143);
  using ID2D1RenderTarget::CreateBitmap;
  using ID2D1RenderTarget::DrawBitmap;

  virtual HRESULT CreateBitmap(D2D1_SIZE_U size, const void* sourceData, uint32_t pitch,
                               const D2D1_BITMAP_PROPERTIES1* bitmapProperties, ID2D1Bitmap1** bitmap) = 0;
  // A bitmap over the surface's pixels (shared).
  virtual HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                              const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                              ID2D1Bitmap1** bitmap) = 0;
  // Only CLSID_D2D1Blend is known.
  virtual HRESULT CreateEffect(REFCLSID effectId, ID2D1Effect** effect) = 0;
  // E_NOTIMPL until recorded drawing comes.
  virtual HRESULT CreateCommandList(ID2D1CommandList** commandList) = 0;
  virtual HRESULT CreateGradientMesh(const D2D1_GRADIENT_MESH_PATCH* patches, uint32_t patchesCount,
                                     ID2D1GradientMesh** gradientMesh) = 0;
  // A radial gradient between two circles (position 0 on the start circle). The extend mode of
  // the stops applies beyond either end.
  virtual HRESULT CreateTwoCircleGradientBrush(const D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES& properties,
                                               const D2D1_BRUSH_PROPERTIES* brushProperties,
                                               ID2D1GradientStopCollection* gradientStopCollection,
                                               ID2D1RadialGradientBrush** brush) = 0;

  virtual void GetDevice(ID2D1Device** device) = 0;
  // Null leaves the context without pixels: drawing then fails the pass.
  virtual void SetTarget(ID2D1Image* image) = 0;
  virtual void GetTarget(ID2D1Image** image) = 0;

  // Draws a bitmap or an effect's output at targetOffset (DIPs, under the world transform);
  // imageRectangle (DIPs of the image, null: all) picks a part.
  virtual void DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset = nullptr,
                         const D2D1_RECT_F* imageRectangle = nullptr,
                         D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR,
                         D2D1_COMPOSITE_MODE compositeMode = D2D1_COMPOSITE_MODE_SOURCE_OVER) = 0;
  void DrawImage(ID2D1Effect* effect, const D2D1_POINT_2F* targetOffset = nullptr,
                 const D2D1_RECT_F* imageRectangle = nullptr,
                 D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR,
                 D2D1_COMPOSITE_MODE compositeMode = D2D1_COMPOSITE_MODE_SOURCE_OVER) {
    ID2D1Image* output = nullptr;
    if (effect) effect->GetOutput(&output);
    DrawImage(output, targetOffset, imageRectangle, interpolationMode, compositeMode);
    if (output) output->Release();
  }
  virtual void DrawGradientMesh(ID2D1GradientMesh* gradientMesh) = 0;
  // Pops the last layer, composing its content onto what lies under it with a blend mode (one of
  // the fifteen of D2D1_BLEND_MODE that the stand-in draws) instead of plain source-over. The
  // layer must have been pushed with D2D1_LAYER_OPTIONS_GROUP (else D2DERR_WRONG_STATE).
  virtual void PopLayerWithBlend(D2D1_BLEND_MODE blendMode) = 0;

 protected:
  ~ID2D1DeviceContext() = default;
};

struct ID2D1Device : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x144);
  virtual HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options,
                                      ID2D1DeviceContext** deviceContext) = 0;
  // A print control over a print-document package target (an IUnknown answering the print
  // stand-in's target interface, else E_INVALIDARG); the properties (D2D1_PRINT_CONTROL_PROPERTIES,
  // null: the defaults) give the raster DPI, which must be finite and positive.
  virtual HRESULT CreatePrintControl(void* wicFactory, void* documentTarget,
                                     const void* printControlProperties,
                                     ID2D1PrintControl** printControl) = 0;
  virtual void ClearResources(uint32_t millisecondsSinceUse = 0) = 0;

 protected:
  ~ID2D1Device() = default;
};

enum D2D1_PRINT_FONT_SUBSET_MODE : uint32_t {
  D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT = 0,
  D2D1_PRINT_FONT_SUBSET_MODE_EACHPAGE = 1,
  D2D1_PRINT_FONT_SUBSET_MODE_NONE = 2
};
enum D2D1_COLOR_SPACE : uint32_t {
  D2D1_COLOR_SPACE_CUSTOM = 0,
  D2D1_COLOR_SPACE_SRGB = 1,
  D2D1_COLOR_SPACE_SCRGB = 2
};
struct D2D1_PRINT_CONTROL_PROPERTIES {
  D2D1_PRINT_FONT_SUBSET_MODE fontSubset;
  float rasterDPI;
  D2D1_COLOR_SPACE colorSpace;
};

// Printing: each page is a closed command list of a size in DIPs, handed to the print target;
// what Direct2D cannot keep as vectors would be rasterised at the raster DPI (the stand-in keeps
// everything it draws).
struct ID2D1PrintControl : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x145);
  // E_INVALIDARG for a list that is not a closed command list of the stand-in, a size that is not
  // finite and positive; D2DERR_WRONG_STATE after Close; else the target's answer. The ticket
  // stream is not read.
  virtual HRESULT AddPage(ID2D1CommandList* commandList, D2D1_SIZE_F pageSize, void* pagePrintTicketStream,
                          D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;
  // Finishes the job: the target's answer (a write failure among them); D2DERR_WRONG_STATE the
  // second time.
  virtual HRESULT Close() = 0;

 protected:
  ~ID2D1PrintControl() = default;
};

struct ID2D1Factory : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x146);
  virtual HRESULT ReloadSystemMetrics() = 0;
  virtual void GetDesktopDpi(float* dpiX, float* dpiY) = 0;
  virtual HRESULT CreateRectangleGeometry(const D2D1_RECT_F& rectangle,
                                          ID2D1RectangleGeometry** rectangleGeometry) = 0;
  virtual HRESULT CreateRoundedRectangleGeometry(
      const D2D1_ROUNDED_RECT& roundedRectangle,
      ID2D1RoundedRectangleGeometry** roundedRectangleGeometry) = 0;
  virtual HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE& ellipse,
                                        ID2D1EllipseGeometry** ellipseGeometry) = 0;
  virtual HRESULT CreateGeometryGroup(D2D1_FILL_MODE fillMode, ID2D1Geometry** geometries,
                                      uint32_t geometriesCount, ID2D1GeometryGroup** geometryGroup) = 0;
  virtual HRESULT CreateTransformedGeometry(ID2D1Geometry* sourceGeometry, const D2D1_MATRIX_3X2_F* transform,
                                            ID2D1TransformedGeometry** transformedGeometry) = 0;
  virtual HRESULT CreatePathGeometry(ID2D1PathGeometry** pathGeometry) = 0;
  // Dashes (in stroke widths) are read with D2D1_DASH_STYLE_CUSTOM only.
  virtual HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& strokeStyleProperties,
                                    const float* dashes, uint32_t dashesCount,
                                    ID2D1StrokeStyle** strokeStyle) = 0;
  virtual HRESULT CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION* drawingStateDescription,
                                          IDWriteRenderingParams* textRenderingParams,
                                          ID2D1DrawingStateBlock** drawingStateBlock) = 0;
  // A target drawing straight into the WIC bitmap's pixels (B8G8R8A8 premultiplied, or A8 for an
  // alpha bitmap). A DPI of 0 takes 96.
  virtual HRESULT CreateWicBitmapRenderTarget(IWICBitmap* target,
                                              const D2D1_RENDER_TARGET_PROPERTIES& renderTargetProperties,
                                              ID2D1RenderTarget** renderTarget) = 0;
  virtual HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* dxgiSurface,
                                                const D2D1_RENDER_TARGET_PROPERTIES& renderTargetProperties,
                                                ID2D1RenderTarget** renderTarget) = 0;

  HRESULT CreateDrawingStateBlock(ID2D1DrawingStateBlock** drawingStateBlock) {
    return CreateDrawingStateBlock(nullptr, nullptr, drawingStateBlock);
  }

 protected:
  ~ID2D1Factory() = default;
};

struct ID2D1Factory1 : ID2D1Factory {
  using Base = ID2D1Factory;
  static constexpr IID kIID = StandInGuid(0x147);
  virtual HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** d2dDevice) = 0;

 protected:
  ~ID2D1Factory1() = default;
};

struct D2D1_CREATION_PROPERTIES {
  uint32_t threadingMode;
  uint32_t debugLevel;
  uint32_t options;
};

// A new factory (it answers ID2D1Factory and ID2D1Factory1). The factory test hook makes it fail.
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid,
                          const D2D1_FACTORY_OPTIONS* factoryOptions, void** factory);
template <class Factory>
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, Factory** factory) {
  return D2D1CreateFactory(factoryType, Factory::kIID, nullptr, reinterpret_cast<void**>(factory));
}
// A device on a Direct3D device (given as IDXGIDevice) with a factory of its own.
HRESULT D2D1CreateDevice(IDXGIDevice* dxgiDevice, const D2D1_CREATION_PROPERTIES* creationProperties,
                         ID2D1Device** d2dDevice);
