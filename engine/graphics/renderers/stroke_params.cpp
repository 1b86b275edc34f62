/*
 * Turns content's line parameters into a Direct2D stroke style on demand. The setters that affect
 * the style drop the cached one, and GetStrokeStyle builds the next. Direct2D measures dashes in
 * pen widths, so the effective width is settled first and the dash lengths and offset are divided
 * by it.
 */
#include "engine/graphics/renderers/stroke_params.h"

#include <cmath>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/renderers/d2d_blocks.h"

namespace TQ::Graphics {

void StrokeParams::SetLineCap(int32_t cap) {
  D2D1_CAP_STYLE style;
  switch (cap) {
    case 0:
      style = D2D1_CAP_STYLE_FLAT;
      break;
    case 1:
      style = D2D1_CAP_STYLE_ROUND;
      break;
    case 2:
      style = D2D1_CAP_STYLE_SQUARE;
      break;
    default:
      return;
  }
  if (startCap == style && endCap == style && dashCap == style) return;
  startCap = endCap = dashCap = style;
  ReleaseStyle();
}

void StrokeParams::SetLineJoin(int32_t join) {
  D2D1_LINE_JOIN style;
  switch (join) {
    case 0:
      // Past the limit content bevels the corner; plain miter would cut it off square.
      style = D2D1_LINE_JOIN_MITER_OR_BEVEL;
      break;
    case 1:
      style = D2D1_LINE_JOIN_ROUND;
      break;
    case 2:
      style = D2D1_LINE_JOIN_BEVEL;
      break;
    default:
      return;
  }
  if (lineJoin == style) return;
  lineJoin = style;
  ReleaseStyle();
}

void StrokeParams::SetLineWidth(float width) {
  // GetStrokeStyle may have widened effectiveWidth, so both must match: setting 0 again after a
  // hairline was widened still resets the width and drops the style.
  if (lineWidth == width && effectiveWidth == width) return;
  lineWidth = width;
  effectiveWidth = width;
  ReleaseStyle();
}

void StrokeParams::SetMiterLimit(float limit) {
  if (miterLimit == limit) return;
  miterLimit = limit;
  ReleaseStyle();
}

void StrokeParams::SetDashPhase(float phase) {
  dashOffset = phase;
  ReleaseStyle();
}

void StrokeParams::SetFlatness(float value) { flatness = value; }

void StrokeParams::SetDashes(const float* lengths, uint32_t count) {
  // A null pointer counts as no dashes whatever the count says.
  dashes.assign(lengths, lengths + (lengths ? count : 0));
  dashStyle = dashes.empty() ? D2D1_DASH_STYLE_SOLID : D2D1_DASH_STYLE_CUSTOM;
  ReleaseStyle();
}

float StrokeParams::EffectiveWidth(ID2D1RenderTarget* deviceContext, float hairlineWidth, bool snap) const {
  D2D1_MATRIX_3X2_F transform = D2D1::IdentityMatrix();
  if (deviceContext) deviceContext->GetTransform(&transform);
  const tq_matrix m = D2DMatrixToDoubles(transform);
  const double scale = m.GetMaxScale();
  double w = std::fabs(static_cast<double>(lineWidth));
  if (!std::isfinite(w)) return lineWidth;
  // Written as a negation so that NaN is caught too; a zero scale would divide by zero below.
  if (!(scale > 0) || !std::isfinite(scale)) return static_cast<float>(w);
  const bool hairline = w < 0.01;
  if (hairline) w = hairlineWidth / scale;
  // At a uniform scale of 2 a width of 0.1 is 0.2 on the device. Unsnapped it becomes 0.5, which
  // is 0.25 in user units; snapped it rounds to 0, becomes 1, and gives 0.5.
  double device = m.ScaleLength(w);
  if (snap) {
    device = std::floor(device + 0.5);
    if (device == 0) device = 1;
  } else if (device > 0.01 && device < 0.5) {
    device = 0.5;
  }
  // The pen is the width in user units, drawn under the transform: a width measured along the
  // transform's longest axis goes back through the same scale. A hairline keeps at least its
  // device width across the shortest axis too.
  if (!hairline) return static_cast<float>(device / scale);
  tq_matrix inverse;
  if (!m.GetInverse(inverse)) return static_cast<float>(w);
  return static_cast<float>(inverse.ScaleLength(device));
}

tq_vector<float> StrokeParams::PlatformDashes(const tq_vector<float>& lengths, float width) {
  tq_vector<float> out;
  if (lengths.empty() || !(width > 0) || !std::isfinite(width)) return out;
  double total = 0;
  for (float d : lengths) {
    if (!(d >= 0) || !std::isfinite(d)) return out;
    total += d;
  }
  if (!(total > 0)) return out;
  // An odd array repeats whole: [2 1 3] dashes as [2 1 3 2 1 3].
  const size_t count = lengths.size() % 2 ? 2 * lengths.size() : lengths.size();
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Lengths [3] under a width of 2 give [1.5 1.5]. A tiny width can overflow the quotient, and
    // then the line is solid.
    const float v = lengths[i % lengths.size()] / width;
    if (!std::isfinite(v)) return {};
    out.push_back(v);
  }
  return out;
}

float StrokeParams::PlatformMiterLimit(float limit) { return limit; }

ID2D1StrokeStyle* StrokeParams::GetStrokeStyle(ID2D1Factory* factory, ID2D1RenderTarget* deviceContext,
                                               float hairlineWidth) {
  // The cached style is returned without a look at the arguments, so after a change of transform
  // only ReleaseStyle or a setter gets width and dashes computed anew.
  if (strokeStyle) return strokeStyle.Get();
  if (!factory) return nullptr;
  const float width = EffectiveWidth(deviceContext, hairlineWidth, false);
  effectiveWidth = width;
  const tq_vector<float> platformDashes = PlatformDashes(dashes, width);
  const bool dashed = !platformDashes.empty();
  // A non-empty result implies a width above 0, so this division is defined.
  float offset = dashed ? dashOffset / width : 0;
  if (!std::isfinite(offset)) offset = 0;
  float limit = PlatformMiterLimit(miterLimit);
  if (lineWidth == 0 || !std::isfinite(limit)) limit = 0;
  // The dash style follows the converted array, not dashStyle: lengths that PlatformDashes refuses
  // draw solid.
  const D2D1_STROKE_STYLE_PROPERTIES properties = {
      startCap, endCap, dashCap, lineJoin, limit, dashed ? D2D1_DASH_STYLE_CUSTOM : D2D1_DASH_STYLE_SOLID, offset};
  factory->CreateStrokeStyle(properties, dashed ? platformDashes.data() : nullptr,
                             static_cast<uint32_t>(platformDashes.size()), strokeStyle.ReleaseAndGetAddressOf());
  return strokeStyle.Get();
}

}  // namespace TQ::Graphics
