/*
 * Paints an ink image on a Direct2D target, each stroke as an open polyline in its own colour and
 * width. DrawInkImage places the image, works out the scale from its resolution, clips to its
 * bounds and hands the strokes one by one to DrawSegment, which builds a D2DPath for each. The
 * clip and the transform are held by scope objects, so both are undone on every way out, the clip
 * first.
 */
#include "engine/graphics/renderers/ink_drawing.h"

#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/d2d_path.h"

namespace TQ::Graphics {
namespace {

// Pops the clip pushed for the image's bounds, also when a stroke raises.
class CInkClip {
 public:
  // Without bounds m_target stays null, which tells the destructor that there is nothing to pop.
  CInkClip(ID2D1RenderTarget* target, const tq_rect* bounds) : m_target(bounds ? target : nullptr) {
    if (!bounds) return;
    const D2D1_RECT_F rect = {static_cast<float>(bounds->x), static_cast<float>(bounds->y),
                              static_cast<float>(bounds->x + bounds->width),
                              static_cast<float>(bounds->y + bounds->height)};
    target->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  }
  ~CInkClip() {
    if (m_target) m_target->PopAxisAlignedClip();
  }
  // A copy would pop the same clip a second time.
  CInkClip(const CInkClip&) = delete;
  CInkClip& operator=(const CInkClip&) = delete;

 private:
  ID2D1RenderTarget* m_target;
};

// Points and width are scaled here rather than through the device transform, which stays the same
// for all strokes.
void DrawSegment(ID2D1RenderTarget* target, ID2D1Factory* factory, ID2D1StrokeStyle* style,
                 IInkLineSegmentEx* segment, double scale) {
  const uint32_t count = segment->GetPointCount();
  // A single point makes no line, so such a stroke leaves no mark.
  if (count < 2) return;
  std::vector<tq_point> points(count);
  for (uint32_t i = 0; i < count; ++i) segment->GetPoint(i, points[i]);
  tq_matrix place;
  segment->GetMatrix(place);
  place.Scale(scale, scale, true);
  place.TransformPoints(points.data(), count);

  ColorRecord colour{};
  segment->GetColor(colour);
  ColorRecord rgba{};
  rgba.tag = ColorTagRGBAFloat;
  rgba.SetFloat(3, 1.0f);
  ColorToRGBAFloatClamped(colour, rgba);
  TComPtr<ID2D1SolidColorBrush> brush;
  target->CreateSolidColorBrush({rgba.GetFloat(0), rgba.GetFloat(1), rgba.GetFloat(2), rgba.GetFloat(3)},
                                nullptr, brush.ReleaseAndGetAddressOf());
  // The result of the call above is not looked at; a brush that could not be made shows as null,
  // and this stroke alone is skipped.
  if (!brush) return;

  D2DPath path;
  path.Init(false);
  path.NewGeometry(factory);
  // Hollow, because the path is only stroked.
  path.MoveTo(static_cast<float>(points[0].x), static_cast<float>(points[0].y), false);
  for (uint32_t i = 1; i < count; ++i)
    path.LineTo(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
  // Ends the figure open, so no line joins the last point to the first.
  path.Close(false);
  // The geometry can be drawn only after its sink is closed.
  path.End(false, false);
  if (!path.geometry) return;
  // The width takes the scale but not the stroke's own matrix: at scale 0.5 a width of 6 is drawn
  // as 3 units.
  target->DrawGeometry(path.geometry.Get(), brush.Get(), static_cast<float>(segment->GetWidth() * scale),
                       style);
}

}  // namespace

// A null target raises, while a null image draws nothing.
void DrawInkImage(ID2D1RenderTarget* target, IInkImageEx* ink, const tq_matrix* matrix) {
  if (!target) ThrowPlatformError(E_POINTER);
  if (!ink) return;
  TComPtr<ID2D1Factory> factory;
  target->GetFactory(factory.ReleaseAndGetAddressOf());
  if (!factory) ThrowPlatformError(E_POINTER);
  TransformScope transform(target);
  if (matrix) {
    D2D1_MATRIX_3X2_F placed;
    // Combined with the transform already on the target, so the image lands in the caller's space.
    D2DMatrixMultiply(placed, ToD2DMatrix(*matrix), transform.Saved());
    transform.Set(placed);
  }
  // An image without a resolution has no size to draw at.
  const uint32_t resolution = ink->GetResolution();
  if (resolution == 0) return;
  // Ink units become units of 1/72 inch: at resolution 300 the scale is 0.24, and 600 units come
  // to 144.
  const double scale = 72.0 / resolution;

  tq_rect bounds;
  ink->GetBounds(bounds);
  // Empty bounds mean no clip; pushing them would hide every stroke.
  const bool clipped = bounds.width > 0 && bounds.height > 0;
  if (clipped) bounds.Scale(scale);
  // Pushed after the transform is set, as the bounds are in image space. Under a rotation Direct2D
  // clips to the box around the turned rectangle.
  CInkClip clip(target, clipped ? &bounds : nullptr);

  const D2D1_STROKE_STYLE_PROPERTIES round = {D2D1_CAP_STYLE_ROUND,
                                              D2D1_CAP_STYLE_ROUND,
                                              D2D1_CAP_STYLE_ROUND,
                                              D2D1_LINE_JOIN_ROUND,
                                              10.0f,
                                              D2D1_DASH_STYLE_SOLID,
                                              0.0f};
  // One style serves all strokes. If it cannot be made it stays null, and Direct2D draws plain
  // solid lines.
  TComPtr<ID2D1StrokeStyle> style;
  factory->CreateStrokeStyle(round, nullptr, 0, style.ReleaseAndGetAddressOf());

  const uint32_t count = ink->GetStrokeCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (IInkLineSegmentEx* segment = ink->GetStroke(i))
      DrawSegment(target, factory.Get(), style.Get(), segment, scale);
  }
}

}  // namespace TQ::Graphics
