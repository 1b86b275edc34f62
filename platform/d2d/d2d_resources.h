#pragma once
// Resources of the drawing stand-in that are not geometries: images and bitmaps, brushes and
// gradient stops, layers, drawing-state blocks, effects, gradient meshes and command lists. Every
// resource knows the factory it came from; device resources (bitmaps, brushes, layers, meshes,
// effects) belong to the target that made them and to targets sharing its device.

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/d2d/d2d_types.h"

struct ID2D1Factory;
struct ID2D1RenderTarget;
struct IDXGISurface;

struct ID2D1Resource : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x101);
  // Hands out the factory with a new reference.
  virtual void GetFactory(ID2D1Factory** factory) = 0;

 protected:
  ~ID2D1Resource() = default;
};

// Something that can be drawn with DrawImage: a bitmap, an effect's output, a command list.
struct ID2D1Image : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x102);

 protected:
  ~ID2D1Image() = default;
};

// Pixels in B8G8R8A8 premultiplied or A8. Its size in DIPs is pixels × 96 / dpi.
struct ID2D1Bitmap : ID2D1Image {
  using Base = ID2D1Image;
  static constexpr IID kIID = StandInGuid(0x103);
  virtual D2D1_SIZE_F GetSize() = 0;
  virtual D2D1_SIZE_U GetPixelSize() = 0;
  virtual D2D1_PIXEL_FORMAT GetPixelFormat() = 0;
  virtual void GetDpi(float* dpiX, float* dpiY) = 0;
  // Copies pixels into this bitmap at destPoint (null: the origin) from the source's srcRect (null:
  // all). Formats must agree; rectangles are clipped to both bitmaps.
  virtual HRESULT CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap,
                                 const D2D1_RECT_U* srcRect) = 0;
  virtual HRESULT CopyFromRenderTarget(const D2D1_POINT_2U* destPoint, ID2D1RenderTarget* renderTarget,
                                       const D2D1_RECT_U* srcRect) = 0;
  virtual HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, uint32_t pitch) = 0;

 protected:
  ~ID2D1Bitmap() = default;
};

struct ID2D1Bitmap1 : ID2D1Bitmap {
  using Base = ID2D1Bitmap;
  static constexpr IID kIID = StandInGuid(0x104);
  virtual D2D1_BITMAP_OPTIONS GetOptions() = 0;
  // The surface under the bitmap (the same pixels); D2DERR_INVALID_CALL when it has none.
  virtual HRESULT GetSurface(IDXGISurface** surface) = 0;
  // Only bitmaps made with D2D1_BITMAP_OPTIONS_CPU_READ map, and only for reading.
  virtual HRESULT Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mappedRect) = 0;
  virtual HRESULT Unmap() = 0;

 protected:
  ~ID2D1Bitmap1() = default;
};

struct ID2D1Brush : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x105);
  virtual void SetOpacity(float opacity) = 0;
  virtual void SetTransform(const D2D1_MATRIX_3X2_F& transform) = 0;
  virtual float GetOpacity() = 0;
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;

 protected:
  ~ID2D1Brush() = default;
};

struct ID2D1SolidColorBrush : ID2D1Brush {
  using Base = ID2D1Brush;
  static constexpr IID kIID = StandInGuid(0x106);
  virtual void SetColor(const D2D1_COLOR_F& color) = 0;
  virtual D2D1_COLOR_F GetColor() = 0;

 protected:
  ~ID2D1SolidColorBrush() = default;
};

struct ID2D1GradientStopCollection : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x107);
  virtual uint32_t GetGradientStopCount() = 0;
  virtual void GetGradientStops(D2D1_GRADIENT_STOP* stops, uint32_t count) = 0;
  virtual D2D1_GAMMA GetColorInterpolationGamma() = 0;
  virtual D2D1_EXTEND_MODE GetExtendMode() = 0;

 protected:
  ~ID2D1GradientStopCollection() = default;
};

struct ID2D1LinearGradientBrush : ID2D1Brush {
  using Base = ID2D1Brush;
  static constexpr IID kIID = StandInGuid(0x108);
  virtual void SetStartPoint(D2D1_POINT_2F startPoint) = 0;
  virtual void SetEndPoint(D2D1_POINT_2F endPoint) = 0;
  virtual D2D1_POINT_2F GetStartPoint() = 0;
  virtual D2D1_POINT_2F GetEndPoint() = 0;
  virtual void GetGradientStopCollection(ID2D1GradientStopCollection** collection) = 0;

 protected:
  ~ID2D1LinearGradientBrush() = default;
};

// A brush made as two circles (CreateTwoCircleGradientBrush) reports its end circle as centre
// and radii and the start centre's offset as origin offset.
struct ID2D1RadialGradientBrush : ID2D1Brush {
  using Base = ID2D1Brush;
  static constexpr IID kIID = StandInGuid(0x109);
  virtual void SetCenter(D2D1_POINT_2F center) = 0;
  virtual void SetGradientOriginOffset(D2D1_POINT_2F gradientOriginOffset) = 0;
  virtual void SetRadiusX(float radiusX) = 0;
  virtual void SetRadiusY(float radiusY) = 0;
  virtual D2D1_POINT_2F GetCenter() = 0;
  virtual D2D1_POINT_2F GetGradientOriginOffset() = 0;
  virtual float GetRadiusX() = 0;
  virtual float GetRadiusY() = 0;
  virtual void GetGradientStopCollection(ID2D1GradientStopCollection** collection) = 0;

 protected:
  ~ID2D1RadialGradientBrush() = default;
};

struct ID2D1BitmapBrush : ID2D1Brush {
  using Base = ID2D1Brush;
  static constexpr IID kIID = StandInGuid(0x10a);
  virtual void SetExtendModeX(D2D1_EXTEND_MODE extendModeX) = 0;
  virtual void SetExtendModeY(D2D1_EXTEND_MODE extendModeY) = 0;
  virtual void SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE interpolationMode) = 0;
  virtual void SetBitmap(ID2D1Bitmap* bitmap) = 0;
  virtual D2D1_EXTEND_MODE GetExtendModeX() = 0;
  virtual D2D1_EXTEND_MODE GetExtendModeY() = 0;
  virtual D2D1_BITMAP_INTERPOLATION_MODE GetInterpolationMode() = 0;
  virtual void GetBitmap(ID2D1Bitmap** bitmap) = 0;

 protected:
  ~ID2D1BitmapBrush() = default;
};

// A layer object may be pushed again once it has been popped (D2DERR_LAYER_ALREADY_IN_USE while
// it is pushed).
struct ID2D1Layer : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x10b);
  virtual D2D1_SIZE_F GetSize() = 0;

 protected:
  ~ID2D1Layer() = default;
};

// Transform, antialias modes and tags of a target, saved and restored as a whole.
struct ID2D1DrawingStateBlock : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x10c);
  virtual void GetDescription(D2D1_DRAWING_STATE_DESCRIPTION* stateDescription) = 0;
  virtual void SetDescription(const D2D1_DRAWING_STATE_DESCRIPTION& stateDescription) = 0;

 protected:
  ~ID2D1DrawingStateBlock() = default;
};

// The blend effect: input 0 the backdrop (destination), input 1 the source; the mode property
// (D2D1_BLEND_PROP_MODE) picks the blend mode (multiply by default). Its output is an image of
// the size of the inputs' union, drawn with DrawImage.
struct ID2D1Effect : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x10d);
  virtual void SetInput(uint32_t index, ID2D1Image* input, bool invalidate = true) = 0;
  virtual void GetInput(uint32_t index, ID2D1Image** input) = 0;
  virtual uint32_t GetInputCount() = 0;
  // E_INVALIDARG for an unknown property or a mode the stand-in does not draw.
  virtual HRESULT SetValue(uint32_t index, uint32_t value) = 0;
  virtual uint32_t GetValue(uint32_t index) = 0;
  virtual void GetOutput(ID2D1Image** outputImage) = 0;

 protected:
  ~ID2D1Effect() = default;
};

// Tensor patches drawn as one mesh.
struct ID2D1GradientMesh : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x10e);
  virtual uint32_t GetPatchCount() = 0;
  virtual HRESULT GetPatches(uint32_t startIndex, D2D1_GRADIENT_MESH_PATCH* patches, uint32_t count) = 0;

 protected:
  ~ID2D1GradientMesh() = default;
};

// Recorded drawing: a device context whose target is the list records its calls; once closed, the
// list is drawn with ID2D1DeviceContext::DrawImage.
struct ID2D1CommandList : ID2D1Image {
  using Base = ID2D1Image;
  static constexpr IID kIID = StandInGuid(0x10f);
  virtual HRESULT Close() = 0;
  // The stand-in's own: the size (DIPs) that a context recording into the list answers as its
  // target's, for callers that bound their drawing by it (a printed page's size). 0 × 0 until set.
  virtual void SetExtent(D2D1_SIZE_F extent) = 0;
  virtual D2D1_SIZE_F GetExtent() = 0;

 protected:
  ~ID2D1CommandList() = default;
};

// The class identifier of the blend effect (ID2D1DeviceContext::CreateEffect).
constexpr CLSID CLSID_D2D1Blend = StandInGuid(0x1000);
