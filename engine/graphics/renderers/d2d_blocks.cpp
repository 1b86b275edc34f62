/*
 * Groups the Direct2D state changes that rendering needs: clips and opacity masks pushed as
 * layers, scopes that undo their change on destruction, and helpers for snapping, matrices,
 * rectangles and bitmaps. A ClipEntry records a clip with its transform and can be pushed later,
 * while the scope classes push at construction. They all share the target's single stack, so
 * pushes and pops must nest in strict reverse order. The snapping functions go to device space,
 * move edges there and come back through the inverse matrix.
 */
#include "engine/graphics/renderers/d2d_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/memory/allocator.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/pdf/soft_mask.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Graphics {

namespace {

// A null target is reported as a thrown platform error, so the callers can use the pointer
// unchecked afterwards.
void RequireDevice(ID2D1RenderTarget* deviceContext) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
}

TComPtr<ID2D1Factory> FactoryOf(ID2D1RenderTarget* deviceContext) {
  TComPtr<ID2D1Factory> factory;
  deviceContext->GetFactory(factory.ReleaseAndGetAddressOf());
  if (!factory) ThrowPlatformError(E_POINTER);
  return factory;
}

// The layer has infinite content bounds, so just the mask geometry and the opacity brush limit it;
// either may be null. The text antialias mode must be set before the push, since the layer is
// prepared for ClearType according to the mode in force now.
void PushLayer(ID2D1RenderTarget* deviceContext, ID2D1Geometry* mask, const D2D1_MATRIX_3X2_F& maskTransform,
               ID2D1Brush* opacityBrush) {
  TComPtr<ID2D1Layer> layer;
  deviceContext->CreateLayer(nullptr, layer.ReleaseAndGetAddressOf());
  const D2D1_LAYER_OPTIONS options = deviceContext->GetTextAntialiasMode() == D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE
                                         ? D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE
                                         : D2D1_LAYER_OPTIONS_NONE;
  deviceContext->PushLayer(D2D1::LayerParameters(D2D1::InfiniteRect(), mask, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                 maskTransform, 1, opacityBrush, options),
                           layer.Get());
}

// Coefficients this small are noise from float products and would tilt a right angle.
double Clean(double v) { return std::fabs(v) < 0.00001 ? 0 : v; }

// Calculates in doubles with the noise removed. A float quarter turn leaves about -4.4e-8 where
// zero belongs, which at x = 10000 would shift a point by 0.0004 and keep an edge off its pixel.
D2D1_POINT_2F Map(const D2D1_MATRIX_3X2_F& m, double x, double y) {
  return {static_cast<float>(x * Clean(m._11) + y * Clean(m._21) + Clean(m._31)),
          static_cast<float>(x * Clean(m._12) + y * Clean(m._22) + Clean(m._32))};
}

bool IsRightAngle(const D2D1_MATRIX_3X2_F& m) { return D2DMatrixToDoubles(m).IsRightAngleRotation(); }

bool IsFiniteRect(const D2D1_RECT_F& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

}  // namespace

// The factories below push nothing; they store the transform so that Push can place the clip the
// same way whatever the target's transform is by then.
ClipEntry ClipEntry::FromRect(const D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& transform,
                              D2D1_ANTIALIAS_MODE antialias) {
  ClipEntry entry;
  entry.rect = rect;
  entry.antialias = antialias;
  entry.transform = transform;
  entry.axisAligned = true;
  return entry;
}

ClipEntry ClipEntry::FromGeometry(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& transform) {
  ClipEntry entry;
  entry.geometry = geometry;
  entry.transform = transform;
  return entry;
}

ClipEntry ClipEntry::FromOpacityBrush(ID2D1Brush* brush, const D2D1_MATRIX_3X2_F& transform) {
  ClipEntry entry;
  entry.opacityBrush = brush;
  entry.transform = transform;
  return entry;
}

// Three matrices are kept: `transform` is in force when Push returns, `bitmapTransform` places the
// mask as a whole during the push, and `brushTransform` places the bitmap inside its brush.
ClipEntry ClipEntry::FromOpacityBitmap(ID2D1Bitmap* bitmap, const D2D1_MATRIX_3X2_F& transform,
                                       const D2D1_MATRIX_3X2_F& brushTransform,
                                       const D2D1_MATRIX_3X2_F& bitmapTransform) {
  ClipEntry entry;
  entry.opacityBitmap = bitmap;
  entry.transform = transform;
  entry.brushTransform = brushTransform;
  entry.bitmapTransform = bitmapTransform;
  return entry;
}

// Leaves the target's transform set to the entry's own, so a caller that needs the earlier one
// must save and restore it. Can change the entry itself, and Pop relies on that.
void ClipEntry::Push(ID2D1RenderTarget* deviceContext) {
  RequireDevice(deviceContext);
  deviceContext->SetTransform(transform);
  if (axisAligned) {
    // The image of the y axis lies on an axis exactly when the transform keeps rectangles upright.
    const float vx = transform._21;
    const float vy = transform._22;
    // A quarter turn sends the y axis to (-1, 0) and still allows the cheap clip; a turn by 45
    // degrees gives about 0.7 for both parts and needs a geometry.
    if (std::fabs(vx) < 0.001f || std::fabs(vy) < 0.001f) {
      deviceContext->PushAxisAlignedClip(rect, antialias);
      return;
    }
    TComPtr<ID2D1RectangleGeometry> shape;
    FactoryOf(deviceContext)->CreateRectangleGeometry(rect, shape.ReleaseAndGetAddressOf());
    // The entry becomes a geometry clip for good. Clearing axisAligned makes Pop remove a layer
    // instead of an axis-aligned clip; a mismatch there would break the target's stack.
    geometry = shape;
    axisAligned = false;
  }
  if (opacityBrush) {
    PushOpacityBrushLayer(deviceContext, opacityBrush.Get(), transform);
  } else if (opacityBitmap) {
    D2D1_MATRIX_3X2_F saved;
    deviceContext->GetTransform(&saved);
    // The mask is placed by the transform in force during the push, so this one is set for it and
    // the earlier one comes back afterwards.
    deviceContext->SetTransform(bitmapTransform);
    TComPtr<ID2D1BitmapBrush> brush;
    // A mask covers its group's box once: beyond it the edge pixels (the mask's value outside the
    // group) go on, the mask is not repeated across the page.
    const D2D1_BITMAP_BRUSH_PROPERTIES bitmapProperties = D2D1::BitmapBrushProperties(
        D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    const D2D1_BRUSH_PROPERTIES brushProperties = D2D1::BrushProperties(1, brushTransform);
    deviceContext->CreateBitmapBrush(opacityBitmap.Get(), &bitmapProperties, &brushProperties,
                                     brush.ReleaseAndGetAddressOf());
    PushOpacityBrushLayer(deviceContext, brush.Get(), bitmapTransform);
    deviceContext->SetTransform(saved);
  } else {
    PushGeometryLayer(deviceContext, geometry.Get());
  }
}

// Chooses the kind of pop from axisAligned as Push left it. Call it on the same entry that was
// pushed: a copy taken before a tilted rectangle was pushed would still ask for the wrong kind.
void ClipEntry::Pop(ID2D1RenderTarget* deviceContext) const {
  RequireDevice(deviceContext);
  if (axisAligned) {
    deviceContext->PopAxisAlignedClip();
  } else {
    deviceContext->PopLayer();
  }
}

// Without a rectangle there is no geometric mask and the brush alone decides what shows.
// `maskTransform` places the rectangle.
void PushOpacityBrushLayer(ID2D1RenderTarget* deviceContext, ID2D1Brush* brush, const D2D1_MATRIX_3X2_F& maskTransform,
                           const D2D1_RECT_F* rect) {
  RequireDevice(deviceContext);
  TComPtr<ID2D1RectangleGeometry> mask;
  if (rect) FactoryOf(deviceContext)->CreateRectangleGeometry(*rect, mask.ReleaseAndGetAddressOf());
  PushLayer(deviceContext, mask.Get(), maskTransform, brush);
}

// The identity mask transform leaves the geometry in the world space of the target at the moment
// of the push.
void PushGeometryLayer(ID2D1RenderTarget* deviceContext, ID2D1Geometry* geometry) {
  RequireDevice(deviceContext);
  PushLayer(deviceContext, geometry, D2D1::IdentityMatrix(), nullptr);
}

// Holds one layer for its whole lifetime: what is drawn before the destructor runs is masked by
// the brush.
LayerMask::LayerMask(ID2D1RenderTarget* deviceContext, ID2D1Brush* brush, const D2D1_MATRIX_3X2_F& transform)
    : m_deviceContext(deviceContext), m_brush(brush), m_transform(transform) {
  PushOpacityBrushLayer(m_deviceContext, m_brush.Get(), m_transform);
}

LayerMask::~LayerMask() {
  if (m_deviceContext) m_deviceContext->PopLayer();
}

// Without a soft mask or its bitmap nothing is pushed and End has nothing to undo. Bounds that are
// missing, not finite or reversed skip the clip alone; the mask is still applied.
LayerScope::LayerScope(ID2D1RenderTarget* deviceContext, const D2DSMask* softMask, const D2D1_RECT_F* deviceBounds)
    : m_deviceContext(deviceContext) {
  if (!softMask || !softMask->bitmap) return;
  RequireDevice(deviceContext);
  D2D1_MATRIX_3X2_F transform;
  deviceContext->GetTransform(&transform);
  if (deviceBounds && IsFiniteRect(*deviceBounds) && deviceBounds->left <= deviceBounds->right &&
      deviceBounds->top <= deviceBounds->bottom) {
    // Whole pixels around the bounds, with one pixel to spare for antialiased edges.
    float dpiX = 96, dpiY = 96;
    deviceContext->GetDpi(&dpiX, &dpiY);
    // Rounding is done in pixels and turned back into device-independent units. At 192 dpi the
    // factor is 2: a left side of 10.3 becomes (20 - 1) / 2 = 9.5 and a right side of 20.2 becomes
    // (41 + 1) / 2 = 21.
    const double sx = dpiX / 96.0, sy = dpiY / 96.0;
    const D2D1_RECT_F pixels = {static_cast<float>((std::floor(deviceBounds->left * sx) - 1) / sx),
                                static_cast<float>((std::floor(deviceBounds->top * sy) - 1) / sy),
                                static_cast<float>((std::ceil(deviceBounds->right * sx) + 1) / sx),
                                static_cast<float>((std::ceil(deviceBounds->bottom * sy) + 1) / sy)};
    if (IsFiniteRect(pixels)) {
      // The bounds are already in device space, so the clip is pushed under the identity and the
      // caller's transform returns at once.
      deviceContext->SetTransform(D2D1::IdentityMatrix());
      deviceContext->PushAxisAlignedClip(pixels, D2D1_ANTIALIAS_MODE_ALIASED);
      deviceContext->SetTransform(transform);
      m_clipped = true;
    }
  }
  // This local entry need not outlive the constructor: a bitmap mask is pushed as a layer, which
  // End removes directly with PopLayer.
  ClipEntry entry = ClipEntry::FromOpacityBitmap(softMask->bitmap.Get(), transform, softMask->placement,
                                                 softMask->maskMatrix);
  entry.Push(deviceContext);
  // Pushing placed the mask under its own transform: drawing goes on under the caller's.
  deviceContext->SetTransform(transform);
  m_pushed = true;
}

LayerScope::LayerScope(ID2D1RenderTarget* deviceContext, ID2D1Brush* opacityBrush,
                       const D2D1_MATRIX_3X2_F& maskTransform, const D2D1_RECT_F* rect)
    : m_deviceContext(deviceContext) {
  PushOpacityBrushLayer(deviceContext, opacityBrush, maskTransform, rect);
  m_pushed = true;
}

LayerScope::LayerScope(ID2D1RenderTarget* deviceContext, ID2D1Geometry* geometry) : m_deviceContext(deviceContext) {
  // The mask is placed by the device transform in force now.
  PushGeometryLayer(deviceContext, geometry);
  m_pushed = true;
}

// Takes over the duty to pop. Clearing the flags of `other` keeps its destructor or a later End
// from popping the same layer twice.
LayerScope::LayerScope(LayerScope&& other) noexcept
    : m_deviceContext(other.m_deviceContext),
      m_pushed(std::exchange(other.m_pushed, false)),
      m_clipped(std::exchange(other.m_clipped, false)) {}

LayerScope& LayerScope::operator=(LayerScope&& other) noexcept {
  if (this != &other) {
    // Whatever this scope holds is popped before the new state is taken in. It must be the newest
    // entry on its target at that point, since a pop removes the top of the stack.
    End();
    m_deviceContext = other.m_deviceContext;
    m_pushed = std::exchange(other.m_pushed, false);
    m_clipped = std::exchange(other.m_clipped, false);
  }
  return *this;
}

// The layer goes before the clip, the reverse of the order in which they were pushed. Clearing
// both flags makes a second call harmless.
void LayerScope::End() {
  if (m_pushed && m_deviceContext) m_deviceContext->PopLayer();
  if (m_clipped && m_deviceContext) m_deviceContext->PopAxisAlignedClip();
  m_pushed = false;
  m_clipped = false;
}

BlendLayerScope::BlendLayerScope(ID2D1DeviceContext* deviceContext, int32_t blendMode, float opacity,
                                 const D2D1_RECT_F* deviceBounds) {
  // A negative blend mode with full opacity and no bounds would change nothing, so no layer is
  // spent on it. Mode -1 with opacity 0.5 still pushes one, as does a given rectangle alone.
  if (!deviceContext || (blendMode < 0 && !(opacity < 1) && !deviceBounds)) return;
  D2D1_LAYER_PARAMETERS parameters = D2D1::LayerParameters();
  parameters.layerOptions = D2D1_LAYER_OPTIONS_GROUP;
  parameters.opacity = opacity;
  if (deviceBounds) {
    // The bounds are taken in the world space of the push: the device's, for that moment.
    D2D1_MATRIX_3X2_F saved;
    deviceContext->GetTransform(&saved);
    deviceContext->SetTransform(D2D1::IdentityMatrix());
    parameters.contentBounds = *deviceBounds;
    deviceContext->PushLayer(parameters, nullptr);
    deviceContext->SetTransform(saved);
  } else {
    deviceContext->PushLayer(parameters, nullptr);
  }
  // Recorded after the push: a null m_deviceContext tells End that there is no layer to pop.
  m_deviceContext = deviceContext;
  m_blendMode = blendMode;
}

// The blend with what lies below happens at the pop, so the group's content must be complete by
// now. A second call finds no context and does nothing.
void BlendLayerScope::End() {
  if (!m_deviceContext) return;
  if (m_blendMode >= 0) {
    m_deviceContext->PopLayerWithBlend(static_cast<D2D1_BLEND_MODE>(m_blendMode));
  } else {
    m_deviceContext->PopLayer();
  }
  m_deviceContext = nullptr;
}

// Just remembers the current transform; the target is unchanged until Set is called.
TransformScope::TransformScope(ID2D1RenderTarget* deviceContext) : m_deviceContext(deviceContext) {
  RequireDevice(deviceContext);
  deviceContext->GetTransform(&m_saved);
  m_transform = m_saved;
}

TransformScope::TransformScope(ID2D1RenderTarget* deviceContext, const D2D1_MATRIX_3X2_F& matrix)
    : TransformScope(deviceContext) {
  // `matrix` applies first and the saved transform after it. Doubling under a saved move of 10
  // takes x = 3 to 6 and then to 16.
  Set(D2D1::Multiply(matrix, m_saved));
}

// Replaces the whole transform and does not combine it with the saved one; repeated calls
// therefore do not pile up.
void TransformScope::Set(const D2D1_MATRIX_3X2_F& transform) {
  m_transform = transform;
  m_deviceContext->SetTransform(transform);
  m_applied = true;
}

TransformScope::~TransformScope() {
  // The saved transform returns only if Set was used. A transform set directly on the target
  // inside an unused scope stays in force.
  if (m_applied) m_deviceContext->SetTransform(m_saved);
}

// Touches the target only when enabled and when the mode really differs; the destructor then puts
// the old mode back.
AntialiasScope::AntialiasScope(ID2D1RenderTarget* deviceContext, D2D1_ANTIALIAS_MODE mode, bool enable)
    : m_deviceContext(deviceContext) {
  RequireDevice(deviceContext);
  m_saved = deviceContext->GetAntialiasMode();
  if (enable && mode != m_saved) {
    deviceContext->SetAntialiasMode(mode);
    m_changed = true;
  }
}

AntialiasScope::~AntialiasScope() {
  if (m_changed) m_deviceContext->SetAntialiasMode(m_saved);
}

namespace {

// The rectangle's device sides (low, high) moved by `snap`, mapped back to user space; false and
// unchanged when the transform is no right-angle one or cannot be undone.
template <typename Snap>
bool SnapDeviceSides(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& ctm, Snap snap) {
  // Under other angles the device rectangle would be just a bounding box, and mapping it back
  // would not give the same shape. `rect` is written at the very end, so each early return leaves
  // it as it was.
  if (!IsRightAngle(ctm)) return false;
  D2D1_MATRIX_3X2_F inverse = ctm;
  if (!D2D1::InvertMatrix(&inverse)) return false;
  D2D1_RECT_F device = TransformRectF(rect, ctm);
  // TransformRectF returns ordered sides, so `snap` gets low <= high even for a flipped rectangle.
  snap(device.left, device.right);
  snap(device.top, device.bottom);
  const D2D1_RECT_F back = TransformRectF(device, inverse);
  if (!std::isfinite(back.left) || !std::isfinite(back.top) || !std::isfinite(back.right) ||
      !std::isfinite(back.bottom))
    return false;
  // Keep the rectangle's own orientation: a flipped rectangle stays flipped.
  const bool flipX = rect.left > rect.right;
  const bool flipY = rect.top > rect.bottom;
  rect = {flipX ? back.right : back.left, flipY ? back.bottom : back.top, flipX ? back.left : back.right,
          flipY ? back.top : back.bottom};
  return true;
}

// Edges this close to a pixel edge are taken as lying on it.
constexpr float kPixelEdgeSlack = 0.05f;

}  // namespace

// Moves the sides to whole pixels, either to the nearest ones or outward. Returns false, with the
// rectangle unchanged, when SnapDeviceSides cannot work with the transform.
bool SnapRect(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& ctm, bool nearest) {
  return SnapDeviceSides(rect, ctm, [nearest](float& low, float& high) {
    // A side of no extent covers nothing and stays so: snapping never makes coverage from none.
    if (!(high > low)) return;
    if (nearest) {
      // An edge through pixel centres takes those pixels in, as the peers fill them.
      const float l = std::ceil(low - 0.5f), h = std::floor(high + 0.5f);
      // A side from 10.5 to 12.3 becomes 10 to 12. One from 10.6 to 10.9 rounds to 11 at both ends
      // and falls through to the outward snap, which gives 10 to 11, so thin shapes do not vanish.
      if (h > l) {
        low = l;
        high = h;
        return;
      }
    }
    // Rounding noise beside a pixel edge does not take in a whole pixel more.
    constexpr float kNoise = 1e-3f;
    // With the tolerance 10.9995 counts as 11 and 13.0004 as 13, where plain rounding outward
    // would give 10 and 14.
    const float l = std::floor(low + kNoise), h = std::ceil(high - kNoise);
    // A side thinner than the tolerance can collapse: 10.9995 to 11.0005 gives 11 twice. It is
    // then rounded outward without tolerance, to 10 and 12.
    low = h > l ? l : std::floor(low);
    high = h > l ? h : std::ceil(high);
  });
}

// Returns true when the sides with extent end on pixel edges, so the fill covers whole pixels. On
// false the rectangle may still have changed, as edges near a pixel edge have been moved and the
// others left alone.
bool SnapFillRect(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& ctm) {
  bool whole = true;
  const bool snapped = SnapDeviceSides(rect, ctm, [&whole](float& low, float& high) {
    if (!(high > low)) return;
    const float l = std::floor(low + 0.5f), h = std::floor(high + 0.5f);
    // A side that rounds to nothing is widened to the pixels it touches, 10.2 to 10.4 becoming 10
    // to 11, and counts as whole.
    if (!(h > l)) {
      low = std::floor(low);
      high = std::ceil(high);
      return;
    }
    const auto settle = [&whole](float& edge, float pixel) {
      if (std::fabs(edge - pixel) <= kPixelEdgeSlack) {
        edge = pixel;
      } else {
        whole = false;
      }
    };
    // For 10.03 to 20.4 the low edge moves to 10, while the high edge is 0.4 from its pixel edge,
    // stays there and makes the answer false.
    settle(low, l);
    settle(high, h);
  });
  return snapped && whole;
}

// Places a stroke's point so that its sides fall on pixel edges: an even device width is centred
// on an edge, other widths on a pixel centre. 10.3 becomes 10 for width 2 and 10.5 for width 1.
// The point stays as it was if the transform has no inverse or the result is not finite.
void SnapStrokePoint(D2D1_POINT_2F& point, const D2D1_MATRIX_3X2_F& ctm, float deviceWidth) {
  D2D1_MATRIX_3X2_F inverse = ctm;
  if (!D2D1::InvertMatrix(&inverse)) return;
  D2D1_POINT_2F p = D2D1::TransformPoint(ctm, point);
  const double r = std::fmod(static_cast<double>(deviceWidth), 2.0);
  auto snap = [r](float v) {
    return static_cast<float>(std::fabs(r) < 0.001 ? std::floor(v + 0.5) : std::floor(v) + 0.5);
  };
  p = {snap(p.x), snap(p.y)};
  const D2D1_POINT_2F back = D2D1::TransformPoint(inverse, p);
  if (std::isfinite(back.x) && std::isfinite(back.y)) point = back;
}

// The six values keep their order, with e and f as the translation; precision drops to float.
D2D1_MATRIX_3X2_F MatrixToD2D(const tq_matrix& m) {
  return {static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
          static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
}

tq_matrix D2DMatrixToDoubles(const D2D1_MATRIX_3X2_F& m) { return {m._11, m._12, m._21, m._22, m._31, m._32}; }

// Turns width and height into far sides. A negative width gives left > right, which TransformRectF
// puts in order.
D2D1_RECT_F RectToD2D(const tq_rect& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.width),
          static_cast<float>(r.y + r.height)};
}

// Gives the upright box around the four mapped corners. Under a turn by 45 degrees a unit square
// yields a box about 1.41 wide and high, larger than the shape itself.
D2D1_RECT_F TransformRectF(const D2D1_RECT_F& r, const D2D1_MATRIX_3X2_F& m) {
  const D2D1_POINT_2F p[4] = {Map(m, r.left, r.top), Map(m, r.right, r.top), Map(m, r.left, r.bottom),
                              Map(m, r.right, r.bottom)};
  D2D1_RECT_F out = {p[0].x, p[0].y, p[0].x, p[0].y};
  for (const D2D1_POINT_2F& q : p) {
    out.left = std::min(out.left, q.x);
    out.top = std::min(out.top, q.y);
    out.right = std::max(out.right, q.x);
    out.bottom = std::max(out.bottom, q.y);
  }
  return out;
}

// Does the same as TransformRectF but stays in doubles and returns a size instead of far sides.
// Rounding outward turns 0.2 to 9.1 into 0 to 10, a width of 10.
tq_rect TransformRectToBounds(const tq_rect& r, const D2D1_MATRIX_3X2_F& m, bool roundOutward) {
  double xs[4], ys[4];
  const double cx[4] = {r.x, r.x + r.width, r.x, r.x + r.width};
  const double cy[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
  for (int i = 0; i < 4; ++i) {
    xs[i] = cx[i] * Clean(m._11) + cy[i] * Clean(m._21) + Clean(m._31);
    ys[i] = cx[i] * Clean(m._12) + cy[i] * Clean(m._22) + Clean(m._32);
  }
  double left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
  double top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
  if (roundOutward) {
    left = std::floor(left);
    top = std::floor(top);
    right = std::ceil(right);
    bottom = std::ceil(bottom);
  }
  return {left, top, right - left, bottom - top};
}

// Widens to doubles before inverting, so the inversion itself does not add float rounding.
tq_matrix InvertD2DMatrix(const D2D1_MATRIX_3X2_F& matrix) {
  tq_matrix m = D2DMatrixToDoubles(matrix);
  m.Invert();
  return m;
}

// Copies the pixels into a new device bitmap. A null, empty, unreadable or differently formatted
// source gives a null result instead of an error, so callers must test for it; a null target
// throws.
TComPtr<ID2D1Bitmap> BitmapFromWicBitmap(ID2D1RenderTarget* deviceContext, IWICBitmap* bitmap, float scaleX,
                                         float scaleY) {
  RequireDevice(deviceContext);
  TComPtr<ID2D1Bitmap> result;
  if (!bitmap) return result;
  uint32_t width = 0, height = 0;
  if (FAILED(bitmap->GetSize(&width, &height)) || width == 0 || height == 0) return result;
  double dpiX = 96, dpiY = 96;
  // A missing or non-positive resolution on either axis resets both to 96.
  if (FAILED(bitmap->GetResolution(&dpiX, &dpiY)) || !(dpiX > 0) || !(dpiY > 0)) dpiX = dpiY = 96;
  TComPtr<IWICBitmapLock> lock;
  const WICRect all = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  if (FAILED(bitmap->Lock(&all, WICBitmapLockRead, lock.ReleaseAndGetAddressOf())) || !lock) return result;
  uint32_t stride = 0, size = 0;
  uint8_t* data = nullptr;
  WICPixelFormatGUID format{};
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  lock->GetPixelFormat(&format);
  // Only four bytes a pixel can be copied as they are, and only when the lock really holds them.
  const uint64_t row = uint64_t{4} * width;
  // The last row needs just its pixels, not a full stride: width 3, height 2 and stride 16 require
  // 16 + 12 = 28 bytes. The sums use 64 bits so that large sizes cannot wrap round and pass the
  // check.
  if (!data || !(format == GUID_WICPixelFormat32bppPBGRA) || stride < row ||
      uint64_t{stride} * (height - 1) + row > size)
    return result;
  tq_vector<uint8_t> pixels(row * height);
  // Packs the rows without the padding of the source, which is why the row length is passed as the
  // pitch below.
  for (uint32_t y = 0; y < height; ++y) std::memcpy(pixels.data() + row * y, data + uint64_t{stride} * y, row);
  // `data` is valid just while the lock is held; the copy is complete, so the lock can go before
  // the device bitmap is made.
  lock = nullptr;
  // The scale multiplies the resolution, so a larger scale draws the bitmap smaller: 400 pixels at
  // 96 dpi with scale 2 measure 200 units.
  const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
      static_cast<float>(scaleX * dpiX), static_cast<float>(scaleY * dpiY));
  deviceContext->CreateBitmap(D2D1::SizeU(width, height), pixels.data(), static_cast<uint32_t>(row), properties,
                              result.ReleaseAndGetAddressOf());
  return result;
}

// Setting 1 and unknown values leave the choice to Direct2D's default mode.
D2D1_TEXT_ANTIALIAS_MODE TextAntialiasModeOf(int32_t setting) {
  switch (setting) {
    case 0:
      return D2D1_TEXT_ANTIALIAS_MODE_ALIASED;
    case 2:
      return D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE;
    case 3:
      return D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE;
    default:
      return D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
  }
}

}  // namespace TQ::Graphics
