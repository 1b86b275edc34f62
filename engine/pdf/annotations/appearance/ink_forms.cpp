#include "engine/pdf/annotations/appearance/ink_forms.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kInkUnitsToPoints = 72.0 / 2540.0;
constexpr double kFloatMax = 3.4028234663852886e38;
// The drawing interface's path end that strokes.
constexpr int32_t kPathStroke = 3;

}  // namespace

void DrawInkStrokes(const tq_vector<InkStroke>& strokes, Content::IPDFGraphics* graphics) {
  if (!graphics) ThrowEngineError(ErrorInvalidParam);
  tq_vector<tq_point> points;
  for (const InkStroke& stroke : strokes) {
    if (stroke.points.size() < 2) continue;
    const double width = stroke.penWidth * kInkUnitsToPoints;
    tq_matrix matrix = stroke.matrix;
    matrix.Scale(kInkUnitsToPoints, kInkUnitsToPoints, true);
    points.assign(stroke.points.begin(), stroke.points.end());
    matrix.TransformPoints(points.data(), static_cast<uint32_t>(points.size()));
    bool finite = std::isfinite(width);
    for (const tq_point& p : points) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    if (!finite) continue;
    ColorRecord rgba{};
    if (stroke.colour.tag == ColorTagNone) {
      rgba.tag = ColorTagRGBAFloat;
      rgba.SetFloat(3, 1);
    } else {
      ColorToRGBAFloat(rgba, &stroke.colour);
    }
    ColorRecord rgb{};
    rgb.tag = ColorTagRGBFloat;
    for (int i = 0; i < 3; ++i) rgb.SetFloat(i, std::clamp(rgba.GetFloat(i), 0.0f, 1.0f));
    graphics->SetLineWidth(static_cast<float>(std::clamp(width, 0.0, kFloatMax)));
    graphics->SetTransparency(-1, std::clamp(rgba.GetFloat(3), 0.0f, 1.0f), nullptr);
    graphics->SetColor(rgb, true, nullptr, nullptr);
    graphics->SetLineCap(1);
    graphics->SetLineJoin(1);
    graphics->MoveTo(points[0]);
    graphics->LineTo(points.data() + 1, static_cast<uint32_t>(points.size() - 1));
    graphics->EndPath(kPathStroke);
  }
}

IRefObject* TextBoxToFormXObject(IRefObject*, IDOMService*, double, double) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
