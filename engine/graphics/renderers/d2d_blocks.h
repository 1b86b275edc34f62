#pragma once
// Building blocks that every renderer draws with over Direct2D: clip entries (a clip pushed on
// the device that can be popped and pushed again around separate drawing passes), layers with
// their masks, scopes that undo a transform, antialias mode or layer when they end, snapping to
// device pixels, and the conversions between the engine's and Direct2D's matrices and
// rectangles.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

struct IWICBitmap;

namespace TQ::Graphics {

class D2DSMask;

// The device's text antialias mode for the drawing settings' value: 0 aliased, 2 greyscale,
// 3 ClearType, anything else the default.
D2D1_TEXT_ANTIALIAS_MODE TextAntialiasModeOf(int32_t setting);

// One clip pushed on the device: an axis-aligned rectangle, a geometry, an opacity brush or an
// opacity bitmap (a soft mask), with the device transform it is pushed under. Copies share the
// counted members.
struct ClipEntry {
  TComPtr<ID2D1Geometry> geometry;
  D2D1_MATRIX_3X2_F transform = D2D1::IdentityMatrix();
  // Transform of the bitmap brush made from an opacity bitmap.
  D2D1_MATRIX_3X2_F brushTransform = D2D1::IdentityMatrix();
  // Device transform while an opacity bitmap is pushed.
  D2D1_MATRIX_3X2_F bitmapTransform = D2D1::IdentityMatrix();
  TComPtr<ID2D1Bitmap> opacityBitmap;
  D2D1_RECT_F rect = {0, 0, 0, 0};
  bool axisAligned = false;
  TComPtr<ID2D1Brush> opacityBrush;
  // Edges of an axis-aligned clip: a clip first pushed aliased (the page clip) is pushed the same
  // way again after a pause, so blocks join without seams.
  D2D1_ANTIALIAS_MODE antialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;

  static ClipEntry FromRect(const D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& transform,
                            D2D1_ANTIALIAS_MODE antialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  static ClipEntry FromGeometry(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& transform);
  static ClipEntry FromOpacityBrush(ID2D1Brush* brush, const D2D1_MATRIX_3X2_F& transform);
  static ClipEntry FromOpacityBitmap(ID2D1Bitmap* bitmap, const D2D1_MATRIX_3X2_F& transform,
                                     const D2D1_MATRIX_3X2_F& brushTransform,
                                     const D2D1_MATRIX_3X2_F& bitmapTransform);

  // Sets the device transform to the entry's and pushes the clip. A rectangle that the transform
  // turns off the axes becomes a geometric entry here, for good.
  void Push(ID2D1RenderTarget* deviceContext);
  // Pops what Push pushed (an axis-aligned clip or a layer).
  void Pop(ID2D1RenderTarget* deviceContext) const;
};

// Layers bound nothing; a ClearType target gets ClearType-ready layers.
void PushOpacityBrushLayer(ID2D1RenderTarget* deviceContext, ID2D1Brush* brush,
                           const D2D1_MATRIX_3X2_F& maskTransform, const D2D1_RECT_F* rect = nullptr);
void PushGeometryLayer(ID2D1RenderTarget* deviceContext, ID2D1Geometry* geometry);

// An opacity-brush layer held as a counted object: pushed when made, popped when it goes.
class LayerMask : public CRefCounter<IRefObject> {
 public:
  LayerMask(ID2D1RenderTarget* deviceContext, ID2D1Brush* brush, const D2D1_MATRIX_3X2_F& transform);

 protected:
  ~LayerMask() override;

 private:
  ID2D1RenderTarget* m_deviceContext;
  TComPtr<ID2D1Brush> m_brush;
  D2D1_MATRIX_3X2_F m_transform;
};

// A layer around one painting operation; the layer is popped when the scope ends. Empty scopes
// push nothing, and a scope can be handed on (moved) to the caller that paints.
class LayerScope {
 public:
  LayerScope() = default;
  // The state's soft mask as an opacity-bitmap layer under the current device transform; nothing
  // without a mask. With `deviceBounds` (device DIPs: what the drawing inside can reach) the layer
  // covers that rectangle only, not the whole page.
  LayerScope(ID2D1RenderTarget* deviceContext, const D2DSMask* softMask, const D2D1_RECT_F* deviceBounds = nullptr);
  LayerScope(ID2D1RenderTarget* deviceContext, ID2D1Brush* opacityBrush, const D2D1_MATRIX_3X2_F& maskTransform,
             const D2D1_RECT_F* rect = nullptr);
  // A geometric mask in the current user space.
  LayerScope(ID2D1RenderTarget* deviceContext, ID2D1Geometry* geometry);
  LayerScope(LayerScope&& other) noexcept;
  LayerScope& operator=(LayerScope&& other) noexcept;
  LayerScope(const LayerScope&) = delete;
  LayerScope& operator=(const LayerScope&) = delete;
  ~LayerScope() { End(); }

  bool IsPushed() const { return m_pushed; }
  // Pops the layer now (once).
  void End();

 private:
  ID2D1RenderTarget* m_deviceContext = nullptr;
  bool m_pushed = false;
  // An axis-aligned clip pushed under the layer.
  bool m_clipped = false;
};

// A group layer composed under a blend mode when the scope ends, for a device context that blends
// layers itself (a target keeping vectors, whose pages hold the mode as it is): what is drawn
// inside blends as one object with what lies under it. Normal (−1) or no device context pushes
// nothing.
class BlendLayerScope {
 public:
  // `deviceBounds` (device DIPs) bounds the layer; null leaves it unbounded. `opacity` applies to
  // the layer as a whole.
  BlendLayerScope(ID2D1DeviceContext* deviceContext, int32_t blendMode, float opacity = 1,
                  const D2D1_RECT_F* deviceBounds = nullptr);
  BlendLayerScope(const BlendLayerScope&) = delete;
  BlendLayerScope& operator=(const BlendLayerScope&) = delete;
  ~BlendLayerScope() { End(); }

  // Pops the layer now (once).
  void End();

 private:
  ID2D1DeviceContext* m_deviceContext = nullptr;
  int32_t m_blendMode = -1;
};

// Keeps the device transform and sets it back at the end when it was changed through the scope.
class TransformScope {
 public:
  // Saves the transform only.
  explicit TransformScope(ID2D1RenderTarget* deviceContext);
  // Saves it and sets matrix × transform (matrix first).
  TransformScope(ID2D1RenderTarget* deviceContext, const D2D1_MATRIX_3X2_F& matrix);
  TransformScope(const TransformScope&) = delete;
  TransformScope& operator=(const TransformScope&) = delete;
  ~TransformScope();

  // Sets `transform` as the device transform (restored at the end).
  void Set(const D2D1_MATRIX_3X2_F& transform);
  const D2D1_MATRIX_3X2_F& Saved() const { return m_saved; }

 private:
  ID2D1RenderTarget* m_deviceContext;
  D2D1_MATRIX_3X2_F m_saved;
  D2D1_MATRIX_3X2_F m_transform;
  bool m_applied = false;
};

// Sets an antialias mode for a scope when `enable` is set, and restores the old one at the end.
class AntialiasScope {
 public:
  AntialiasScope(ID2D1RenderTarget* deviceContext, D2D1_ANTIALIAS_MODE mode, bool enable);
  AntialiasScope(const AntialiasScope&) = delete;
  AntialiasScope& operator=(const AntialiasScope&) = delete;
  ~AntialiasScope();

 private:
  ID2D1RenderTarget* m_deviceContext;
  D2D1_ANTIALIAS_MODE m_saved;
  bool m_changed = false;
};

// Snapping to device pixels. A rectangle (left, top, right, bottom in user space) under a
// right-angle rotation grows outward to whole device pixels; false and unchanged otherwise.
// With nearest, its edges go to the nearest pixel edges instead (as the peers' coverage of
// aliased fills comes out), an edge through pixel centres takes those pixels in, and only a side
// that would vanish grows outward. A side of no extent stays so (it covers nothing).
bool SnapRect(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& ctm, bool nearest = false);
// Partial snapping: edges within a twentieth of a pixel of a pixel edge go onto it and a side
// thinner than a pixel grows to cover one; the other edges stay where they are, to be covered in
// part. True when every edge lies on a pixel edge afterwards, so that a fill may be drawn aliased.
bool SnapFillRect(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& ctm);
// A stroke point goes to a pixel edge for an even device width and to a pixel centre for an
// odd one, so that thin lines cover whole pixels.
void SnapStrokePoint(D2D1_POINT_2F& point, const D2D1_MATRIX_3X2_F& ctm, float deviceWidth);

// Conversions.
D2D1_MATRIX_3X2_F MatrixToD2D(const tq_matrix& matrix);
tq_matrix D2DMatrixToDoubles(const D2D1_MATRIX_3X2_F& matrix);
// (x, y, width, height) → (left, top, right, bottom).
D2D1_RECT_F RectToD2D(const tq_rect& rect);
// The bounding rectangle of the four mapped corners (coefficients below 1e-5 taken as 0).
D2D1_RECT_F TransformRectF(const D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& matrix);
tq_rect TransformRectToBounds(const tq_rect& rect, const D2D1_MATRIX_3X2_F& matrix, bool roundOutward);
// The inverse in doubles; a singular matrix comes back unchanged.
tq_matrix InvertD2DMatrix(const D2D1_MATRIX_3X2_F& matrix);
// A premultiplied BGRA copy of a WIC bitmap at (scale × its resolution) DPI; null when the
// bitmap cannot be read.
TComPtr<ID2D1Bitmap> BitmapFromWicBitmap(ID2D1RenderTarget* deviceContext, IWICBitmap* bitmap, float scaleX,
                                         float scaleY);

}  // namespace TQ::Graphics
