#include "engine/pdf/annotations/appearance/ink_forms.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kInkUnitsToPoints = 72.0 / 2540.0;

}  // namespace

void DrawInkStrokes(const tq_vector<InkStroke>& strokes, AppearanceBuilder& builder) {
  for (const InkStroke& stroke : strokes) {
    if (stroke.points.size() < 2) continue;
    AppearanceSetLineWidth(builder, stroke.penWidth * kInkUnitsToPoints);
    tq_matrix matrix = stroke.matrix;
    matrix.Scale(kInkUnitsToPoints, kInkUnitsToPoints, true);
    ColorRecord rgba{};
    if (stroke.colour.tag == ColorTagNone) {
      rgba.tag = ColorTagRGBAFloat;
      rgba.SetFloat(3, 1);
    } else {
      ColorToRGBAFloat(rgba, &stroke.colour);
    }
    AppearanceSetOpacity(builder, rgba.GetFloat(3), 2);
    ColorRecord rgb{};
    rgb.tag = ColorTagN;
    rgb.count = 3;
    for (int i = 0; i < 3; ++i) rgb.SetFloat(i, rgba.GetFloat(i));
    AppearanceSetStrokeColor(builder, rgb);
    AppearanceSetLineCap(builder, 1);
    AppearanceSetLineJoin(builder, 1);
    for (size_t i = 0; i < stroke.points.size(); ++i) {
      tq_point p = stroke.points[i];
      matrix.TransformPoint(p);
      if (i == 0) {
        AppearanceMoveTo(builder, p.x, p.y);
      } else {
        AppearanceLineTo(builder, p.x, p.y);
      }
    }
    AppearancePaint(builder, PaintStroke);
  }
}

IRefObject* TextBoxToFormXObject(IRefObject*, IDOMService*, double, double) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
