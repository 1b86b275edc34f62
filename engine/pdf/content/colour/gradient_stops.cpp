#include "engine/pdf/content/colour/gradient_stops.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/colour/pdf_function.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// The hard edge between two copies of a period.
constexpr float kEdge = 0.000001f;

void EvenlySpaced(GradientStops& stops, uint32_t sampleCount) {
  stops.assign(sampleCount, GradientStop{});
  for (uint32_t i = 0; i < sampleCount; ++i)
    stops[i].position = sampleCount > 1 ? static_cast<float>(i) / static_cast<float>(sampleCount - 1) : 0.0f;
}

void AddStops(GradientStops& stops, std::initializer_list<float> positions) {
  stops.clear();
  for (float p : positions) {
    GradientStop stop;
    stop.position = p;
    stops.push_back(stop);
  }
}

// Where an exponential function of exponent N has covered 12 % of its way; none (NaN) when the
// exponent puts it outside 0..1.
float TwelvePercent(float n) {
  const float m = std::pow(0.12f, 1.0f / n);
  return m >= 0 && m <= 1 ? m : NAN;
}

// The first `c` values of `outputs` (missing ones 0) as an N-component record.
ColorRecord Components(const tq_array<float>& outputs, uint32_t c) {
  ColorRecord record{};
  record.tag = ColorTagN;
  record.count = static_cast<uint8_t>(std::min<uint32_t>(c, ColorRecord::kMaxComponents));
  for (uint32_t i = 0; i < record.count; ++i) {
    const float v = i < outputs.Count() ? outputs[i] : 0.0f;
    record.SetFloat(static_cast<int>(i), std::isnan(v) ? 0.0f : v);
  }
  return record;
}

void FillColours(ShadingStopList& list, CPDFFunction& function, float t0, float dt) {
  const uint32_t c = list.transformer ? list.transformer->GetComponentCount() : 0;
  tq_array<float> outputs;
  for (GradientStop& stop : list.stops) {
    const float t = t0 + stop.position * dt;
    outputs.Clear();
    function.Evaluate(&t, 1, outputs);
    if (list.transformer) list.transformer->ConvertColor(Components(outputs, c), stop.color, list.intent);
  }
}

// Stops of a stitching function: known positions when it stitches exponential functions.
void StitchingStops(GradientStops& stops, const CPDFFunctionStitching& function, uint32_t sampleCount) {
  const uint32_t k = function.GetFunctionCount();
  auto exponential = [&](uint32_t i) {
    CPDFFunction* sub = function.GetFunction(i);
    return sub && sub->GetType() == 2 ? static_cast<CPDFFunctionExponential*>(sub) : nullptr;
  };
  if (k == 1) {
    if (!function.GetFunction(0)) return;
    if (CPDFFunctionExponential* sub = exponential(0)) {
      const float n = sub->GetExponent();
      const float m = n >= 1 ? 1 - 0.5f / n : 0.5f * n;
      if (m >= 0 && m <= 1) {
        AddStops(stops, {0.0f, m, 1.0f});
        return;
      }
    }
    EvenlySpaced(stops, sampleCount);
    return;
  }
  for (uint32_t i = 0; i < k; ++i) {
    if (!exponential(i)) {
      EvenlySpaced(stops, sampleCount);
      return;
    }
  }
  if (k == 0) {
    EvenlySpaced(stops, sampleCount);
    return;
  }
  const tq_array<float>& bounds = function.GetBounds();
  AddStops(stops, {0.0f});
  float start = 0;
  for (uint32_t i = 0; i < k; ++i) {
    const float end = i + 1 < k && i < bounds.Count() ? bounds[i] : 1.0f;
    const float n = exponential(i)->GetExponent();
    if (n < 0.99f || n > 1.01f) {
      const float m = TwelvePercent(n);
      if (!std::isnan(m)) {
        GradientStop extra;
        extra.position = start + m * (end - start);
        stops.push_back(extra);
      }
    }
    GradientStop stop;
    stop.position = end;
    stops.push_back(stop);
    start = end;
  }
}

void FunctionArrayStops(ShadingStopList& list, IArray* functions, float t0, float dt, uint32_t sampleCount) {
  const uint32_t c = list.transformer ? list.transformer->GetComponentCount() : 0;
  if (functions->GetCount() != c || c == 0) return;
  EvenlySpaced(list.stops, sampleCount);
  tq_vector<ColorRecord> records(list.stops.size(), ColorRecord{});
  for (ColorRecord& record : records) {
    record.tag = ColorTagN;
    record.count = static_cast<uint8_t>(std::min<uint32_t>(c, ColorRecord::kMaxComponents));
  }
  tq_array<float> outputs;
  for (uint32_t i = 0; i < c && i < ColorRecord::kMaxComponents; ++i) {
    CPDFFunction::Ptr function(CPDFFunction::Create(functions->GetResolvedAt(i)));
    if (!function) continue;  // the component stays 0
    for (size_t s = 0; s < list.stops.size(); ++s) {
      const float t = t0 + list.stops[s].position * dt;
      outputs.Clear();
      function->Evaluate(&t, 1, outputs);
      const float v = outputs.Count() > 0 ? outputs[0] : 0.0f;
      records[s].SetFloat(static_cast<int>(i), std::isnan(v) ? 0.0f : v);
    }
  }
  for (size_t s = 0; s < list.stops.size(); ++s)
    list.transformer->ConvertColor(records[s], list.stops[s].color, list.intent);
}

INumeric* Real(IObjectFactory* factory, double value) { return factory->CreateNumeric(value, true, false); }

IArray* ColourArray(IObjectFactory* factory, const ColorRecord& colour) {
  ColorRecord components{};
  ColorToComponentsFloat(components, &colour);
  IArray* array = factory->CreateArray(false);
  for (int i = 0; i < components.count && i < ColorRecord::kMaxComponents; ++i)
    array->Add(Real(factory, components.GetFloat(i)));
  return array;
}

IArray* PairArray(IObjectFactory* factory, IObject* first, IObject* second) {
  IArray* array = factory->CreateArray(false);
  array->Add(first);
  array->Add(second);
  return array;
}

IDictionary* ExponentialFunction(IObjectFactory* factory, const GradientStop& from, const GradientStop& to) {
  IDictionary* function = factory->CreateDictionary(nullptr, false);
  function->Set("FunctionType", factory->CreateInteger(2));
  function->Set("C0", ColourArray(factory, from.color));
  function->Set("C1", ColourArray(factory, to.color));
  function->Set("N", Real(factory, 1.0));
  function->Set("Domain", PairArray(factory, factory->CreateInteger(0), factory->CreateInteger(1)));
  return function;
}

}  // namespace

void ReadShadingFunctions(ShadingStopList& list, IDictionary* shading, ICSTransformer* transformer,
                          int32_t intent, uint32_t sampleCount) {
  list.shading = shading;
  list.transformer.Assign(transformer);
  list.intent = intent;
  list.stops.clear();
  IObject* object = shading ? shading->GetResolved("Function") : nullptr;
  if (!object) return;
  float t0 = 0, t1 = 1;
  if (IArray* domain = shading->GetArray("Domain")) {
    if (INumeric* n = domain->GetCount() > 0 ? domain->GetNumericAt(0) : nullptr)
      t0 = static_cast<float>(n->GetReal());
    if (INumeric* n = domain->GetCount() > 1 ? domain->GetNumericAt(1) : nullptr)
      t1 = static_cast<float>(n->GetReal());
  }
  const float dt = t1 - t0;
  if (object->GetType() == ObjectArray) {
    FunctionArrayStops(list, static_cast<IArray*>(object), t0, dt, sampleCount);
    return;
  }
  CPDFFunction::Ptr function(CPDFFunction::Create(object));
  if (!function) return;
  switch (function->GetType()) {
    case 2: {
      const float m = TwelvePercent(static_cast<CPDFFunctionExponential*>(function.get())->GetExponent());
      if (std::isnan(m)) {
        EvenlySpaced(list.stops, sampleCount);
      } else {
        AddStops(list.stops, {0.0f, m, 1.0f});
      }
      break;
    }
    case 3:
      StitchingStops(list.stops, *static_cast<CPDFFunctionStitching*>(function.get()), sampleCount);
      break;
    default:
      EvenlySpaced(list.stops, sampleCount);
      break;
  }
  FillColours(list, *function, t0, dt);
}

IDictionary* CreateStitchingFunction(const GradientStops& stops, IObjectFactory* factory) {
  if (stops.size() < 2 || !factory) return nullptr;
  if (stops.size() == 2) return ExponentialFunction(factory, stops[0], stops[1]);
  IDictionary* function = factory->CreateDictionary(nullptr, false);
  function->Set("FunctionType", factory->CreateInteger(3));
  function->Set("Domain", PairArray(factory, Real(factory, stops.front().position),
                                    Real(factory, stops.back().position)));
  IArray* bounds = factory->CreateArray(false);
  IArray* encode = factory->CreateArray(false);
  IArray* functions = factory->CreateArray(false);
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    functions->Add(factory->CreateReference(ExponentialFunction(factory, stops[i], stops[i + 1])));
    if (i > 0) bounds->Add(Real(factory, stops[i].position));
    encode->Add(factory->CreateInteger(0));
    encode->Add(factory->CreateInteger(1));
  }
  function->Set("Bounds", bounds);
  function->Set("Encode", encode);
  function->Set("Functions", factory->CreateReference(functions));
  return function;
}

IDictionary* CreateGradientShading(int32_t shadingType, IDictionary* function, float opacity, bool extend) {
  if (!function) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = function->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidParam);
  IDictionary* shading = factory->CreateDictionary(nullptr, false);
  shading->Set("ShadingType", factory->CreateInteger(static_cast<uint32_t>(shadingType)));
  shading->Set("ColorSpace", factory->CreateName("DeviceRGB", true, false));
  shading->Set("Function", factory->CreateReference(function));
  if (extend)
    shading->Set("Extend", PairArray(factory, factory->CreateBoolean(true, true, false),
                                     factory->CreateBoolean(true, true, false)));
  IDictionary* pattern = factory->CreateDictionary(nullptr, false);
  pattern->Set("Type", factory->CreateName("Pattern", true, false));
  pattern->Set("PatternType", factory->CreateInteger(2));
  pattern->Set("Shading", factory->CreateReference(shading));
  if (opacity < 1.0f) {
    IDictionary* state = factory->CreateDictionary(nullptr, false);
    state->Set("Type", factory->CreateName("ExtGState", true, false));
    state->Set("CA", Real(factory, opacity));
    state->Set("ca", Real(factory, opacity));
    pattern->Set("ExtGState", state);
  }
  return pattern;
}

void ResampleGradientStops(GradientStops& stops, uint32_t copiesBefore, uint32_t copiesAfter) {
  const size_t n = stops.size();
  if (n == 0) return;
  const size_t periods = size_t{copiesBefore} + copiesAfter + 1;
  const float scale = 1.0f / static_cast<float>(periods);
  for (GradientStop& stop : stops) stop.position *= scale;
  if (copiesBefore % 2 == 1)
    for (size_t i = 0; i < n / 2; ++i) std::swap(stops[i].color, stops[n - 1 - i].color);
  stops.reserve(n * periods);
  while (stops.size() < n * periods) {
    const size_t previous = stops.size() - n;  // the first stop of the previous copy
    const float offset = stops.back().position;
    GradientStop edge = stops.back();
    edge.position = offset + kEdge;
    stops.push_back(edge);
    for (size_t i = 1; i < n; ++i) {
      GradientStop stop;
      stop.color = stops[previous + n - 1 - i].color;
      stop.position = stops[i].position + offset;
      stops.push_back(stop);
    }
  }
}

void ResampleGradientStopsUniform(GradientStops& stops, uint32_t extraCopies) {
  const size_t n = stops.size();
  if (n == 0) return;
  const size_t periods = size_t{extraCopies} + 1;
  const float scale = 1.0f / static_cast<float>(periods);
  for (GradientStop& stop : stops) stop.position *= scale;
  stops.reserve(n * periods);
  while (stops.size() < n * periods) {
    const float offset = stops.back().position;
    GradientStop edge = stops[0];
    edge.position = offset + kEdge;
    stops.push_back(edge);
    for (size_t i = 1; i < n; ++i) {
      GradientStop stop = stops[i];
      stop.position += offset;
      stops.push_back(stop);
    }
  }
}

}  // namespace PDF
}  // namespace TQ
