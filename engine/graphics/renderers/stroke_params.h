#pragma once
// StrokeParams: the line parameters of a graphics state (width, caps, join, miter limit, dashes,
// flatness) and the stroke style made from them. The style is cached until a parameter changes.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "platform/d2d/d2d1.h"

namespace TQ::Graphics {

struct StrokeParams {
  D2D1_CAP_STYLE startCap = D2D1_CAP_STYLE_FLAT;
  D2D1_CAP_STYLE endCap = D2D1_CAP_STYLE_FLAT;
  D2D1_CAP_STYLE dashCap = D2D1_CAP_STYLE_FLAT;
  D2D1_LINE_JOIN lineJoin = D2D1_LINE_JOIN_MITER_OR_BEVEL;
  // As content gives it (the ratio of the miter length to the line width).
  float miterLimit = 10;
  D2D1_DASH_STYLE dashStyle = D2D1_DASH_STYLE_SOLID;
  // In user units, as content gives it.
  float dashOffset = 0;
  TComPtr<ID2D1StrokeStyle> strokeStyle;
  // In user units, as content gives them (an odd count is completed when the style is made).
  tq_vector<float> dashes;
  float lineWidth = 1;
  float flatness = 0;
  // The width strokes are drawn with: the line width, widened to the hairline or the smallest
  // visible width under the device transform when the style was last made.
  float effectiveWidth = 1;

  // Content's codes: caps 0 butt, 1 round, 2 square; joins 0 miter, 1 round, 2 bevel. Other
  // values are ignored.
  void SetLineCap(int32_t cap);
  void SetLineJoin(int32_t join);
  void SetLineWidth(float width);
  void SetMiterLimit(float limit);
  void SetDashPhase(float phase);
  void SetFlatness(float value);
  // Replaces the dash lengths (none: solid).
  void SetDashes(const float* lengths, uint32_t count);
  void ReleaseStyle() { strokeStyle = nullptr; }

  // The width in user units under the device transform of `deviceContext`, measured along the
  // transform's longest axis: a hairline (below 0.01) becomes `hairlineWidth` device units (across
  // every axis); without snapping a device width between 0.01 and 0.5 becomes 0.5, with snapping
  // it is rounded to whole pixels, at least 1. Otherwise it is the line width as it stands.
  float EffectiveWidth(ID2D1RenderTarget* deviceContext, float hairlineWidth, bool snap) const;
  // The cached style, made first when missing (and the effective width computed with it); null
  // when the factory makes none.
  ID2D1StrokeStyle* GetStrokeStyle(ID2D1Factory* factory, ID2D1RenderTarget* deviceContext, float hairlineWidth);

  // The dash lengths as the platform takes them, in units of `width`: an odd array repeated
  // whole; empty (solid) when there are none, any is negative or not finite, they add up to
  // nothing, or the width is 0.
  static tq_vector<float> PlatformDashes(const tq_vector<float>& dashes, float width);
  // The platform measures the miter from the vertex to its tip in half widths, content the whole
  // miter (inner corner to tip) in widths: both are 1 / sin(half the angle between the lines),
  // so the limit passes as it is (twice it would mitre corners that content bevels).
  static float PlatformMiterLimit(float miterLimit);
};

}  // namespace TQ::Graphics
