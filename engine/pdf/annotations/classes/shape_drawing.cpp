/*
 * Stateless helpers for drawing annotations: they turn colours into components the appearance
 * builder takes, move points between PDF arrays and vectors, and work out directions, bounds and
 * strokes. Unusable input is reported by a false result or skipped, not thrown, so callers have to
 * test the result before using an output.
 */
#include "engine/pdf/annotations/classes/shape_drawing.h"

#include <algorithm>
#include <cmath>

#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace ShapeDrawing {

namespace {
constexpr double kPi = 3.14159265358979323846;
// The largest finite single precision value.
constexpr double kFloatMax = 3.4028234663852886e38;
}  // namespace

// Accepts 1, 3 or 4 components: grey, RGB or CMYK. `out` may already be written when the result is
// false.
bool BuilderColour(const ColorRecord* colour, ColorRecord& out) {
  if (!colour || colour->tag == ColorTagNone) return false;
  ColorToComponentsFloat(out, colour);
  return out.count == 1 || out.count == 3 || out.count == 4;
}

// Leaves `value` alone on failure; ReadPoints relies on this for its zeros.
bool NumberAt(IArray* array, uint32_t index, double& value) {
  INumeric* number = array && index < array->GetCount() ? array->GetNumericAt(index) : nullptr;
  if (!number) return false;
  value = number->GetReal();
  return true;
}

// Appends to `points`, and an odd last number is ignored. [1 2 null 4 5] gives (1, 2) and (0, 4)
// with zeroMissing, and only (1, 2) without.
void ReadPoints(IArray* array, tq_vector<tq_point>& points, bool zeroMissing) {
  if (!array) return;
  const uint32_t pairs = array->GetCount() / 2;
  points.reserve(points.size() + pairs);
  for (uint32_t i = 0; i < pairs; ++i) {
    double x = 0, y = 0;
    const bool hasX = NumberAt(array, 2 * i, x);
    const bool hasY = NumberAt(array, 2 * i + 1, y);
    if (!zeroMissing && !(hasX && hasY)) continue;
    points.push_back({x, y});
  }
}

void WritePoints(IObjectFactory* factory, IArray* array, const tq_point* points, size_t count) {
  array->Clear();
  for (size_t i = 0; i < count; ++i) {
    array->Add(factory->CreateNumeric(points[i].x, true, false));
    array->Add(factory->CreateNumeric(points[i].y, true, false));
  }
}

// Degrees counted from the positive x axis, with negative angles brought round: (0, -1) gives 270.
// No usable direction gives 0.
double Direction(double dx, double dy) {
  if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return 0;
  double degrees = std::atan2(dy, dx) * 180 / kPi;
  if (degrees < 0) degrees += 360;
  return degrees;
}

bool Bounds(const tq_vector<tq_point>& points, double margin, tq_rect& bounds) {
  if (points.empty()) return false;
  double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const tq_point& p : points) {
    // Tested for each point, as std::min and std::max can let a NaN pass unnoticed.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  bounds = tq_rect(x0 - margin, y0 - margin, x1 - x0 + 2 * margin, y1 - y0 + 2 * margin);
  return std::isfinite(bounds.width) && std::isfinite(bounds.height);
}

// Clamps the edges and works the size out again from them. Infinite and NaN edges pass through
// unchanged.
tq_rect ClampToFloat(const tq_rect& rect) {
  const auto clamp = [](double v) { return std::isfinite(v) ? std::clamp(v, -kFloatMax, kFloatMax) : v; };
  const double x0 = clamp(rect.x), y0 = clamp(rect.y);
  const double x1 = clamp(rect.x + rect.width), y1 = clamp(rect.y + rect.height);
  return tq_rect(x0, y0, x1 - x0, y1 - y0);
}

bool SetUpStroke(AppearanceBuilder& builder, IDictionary* annot, const ColorRecord* colour, double width) {
  ColorRecord stroke{};
  // Returns before the builder is touched, so false means no stroke was set up. A NaN width fails
  // here too.
  if (!(width > 0) || !BuilderColour(colour, stroke)) return false;
  AppearanceSetStrokeColor(builder, stroke);
  AppearanceSetLineWidth(builder, width);
  CAnnotDesign design(annot);
  if (design.GetBorderStyle() == BorderDashed) AppearanceSetDash(builder, design.GetDashPattern(), 0);
  return true;
}

}  // namespace ShapeDrawing
}  // namespace PDF
}  // namespace TQ
