#pragma once
// Gradients in both forms: a PDF shading's function read as a list of colour stops, and a list
// of colour stops written as a PDF stitching function, shading and shading pattern. The
// gradient's geometry (Coords) is its callers' business.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/content/colour/cs_transformer.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IObjectFactory;

struct GradientStop {
  // Float RGB black for a new stop.
  ColorRecord color = NewStopColor();
  // Along the gradient, normally 0 to 1.
  float position = 0;

  static ColorRecord NewStopColor() {
    ColorRecord black{};
    black.tag = ColorTagRGBFloat;
    return black;
  }
};

using GradientStops = tq_vector<GradientStop>;

struct ShadingStopList {
  IDictionary* shading = nullptr;
  ISmartPtr<ICSTransformer> transformer;
  int32_t intent = IntentRelativeColorimetric;
  GradientStops stops;
};

// Fills `list.stops` from the shading's Function: a few stops where the function's shape is
// known (exponential, stitched exponentials), else `sampleCount` evenly spaced ones, each
// coloured through the transformer. No stops when the function is missing or cannot be made.
void ReadShadingFunctions(ShadingStopList& list, IDictionary* shading, ICSTransformer* transformer,
                          int32_t intent, uint32_t sampleCount);

// The stops (in order of position) as an exponential function (two stops) or a stitching
// function of one exponential function per pair; none for fewer than two stops.
IDictionary* CreateStitchingFunction(const GradientStops& stops, IObjectFactory* factory);
// An axial (2) or radial (3) DeviceRGB shading over the function, in a shading pattern (which
// is returned), with an ExtGState of the opacity when it is below 1. The caller adds Coords.
IDictionary* CreateGradientShading(int32_t shadingType, IDictionary* function, float opacity, bool extend);

// Reflect spread: the period mirrored `copiesBefore` times before and `copiesAfter` times
// after, all within 0..1.
void ResampleGradientStops(GradientStops& stops, uint32_t copiesBefore, uint32_t copiesAfter);
// Repeat spread: the period repeated `extraCopies` more times, with hard edges.
void ResampleGradientStopsUniform(GradientStops& stops, uint32_t extraCopies);

}  // namespace PDF
}  // namespace TQ
