/*
 * Translates gradients between PDF functions and lists of coloured stops. For reading,
 * ReadShadingFunctions looks at the kind of function: arrays and stitched exponentials have
 * helpers that place and colour their stops, and the other kinds get positions first and colours
 * from FillColours afterwards. A stop's position runs from 0 to 1 and becomes a function input
 * through the shading's Domain, as t0 + position * dt. For writing, the dictionary from
 * CreateStitchingFunction can be handed to CreateGradientShading, and the two resampling functions
 * rewrite a stop list in place to hold several periods.
 */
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

// Dividing by the count less one puts the last stop exactly at 1: five samples lie at 0, 0.25,
// 0.5, 0.75 and 1. One sample lies at 0, and a count of 0 leaves the list empty.
void EvenlySpaced(GradientStops& stops, uint32_t sampleCount) {
  stops.assign(sampleCount, GradientStop{});
  for (uint32_t i = 0; i < sampleCount; ++i)
    stops[i].position = sampleCount > 1 ? static_cast<float>(i) / static_cast<float>(sampleCount - 1) : 0.0f;
}

// Replaces the list; the new stops stay black until FillColours gives them their colours.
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
  // Solves m^N = 0.12: N 1 gives 0.12 and N 2 about 0.346. N -1 gives about 8.3, which lies
  // outside the gradient and becomes NaN.
  const float m = std::pow(0.12f, 1.0f / n);
  return m >= 0 && m <= 1 ? m : NAN;
}

// The first `c` values of `outputs` (missing ones 0) as an N-component record.
ColorRecord Components(const tq_array<float>& outputs, uint32_t c) {
  ColorRecord record{};
  record.tag = ColorTagN;
  // Capped before the cast, so the loop below stays within the record's slots.
  record.count = static_cast<uint8_t>(std::min<uint32_t>(c, ColorRecord::kMaxComponents));
  for (uint32_t i = 0; i < record.count; ++i) {
    const float v = i < outputs.Count() ? outputs[i] : 0.0f;
    record.SetFloat(static_cast<int>(i), std::isnan(v) ? 0.0f : v);
  }
  return record;
}

// Needs the positions to be set already. Without a transformer the stops keep their initial black.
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

// Where a stitching function of exponential functions changes its course, as inputs of the
// function within [tmin, tmax]: the ends, the function's Domain, the bounds, the inputs where a
// subfunction reaches an end of its own Domain (Encode maps each segment onto its subfunction's
// input), and one input between these where an exponent other than 1 bends the colour. A
// bound comes twice, once for the segment below it, so that a colour that jumps there keeps its
// edge. False when the function stitches anything else: its stops are then evenly spaced.
struct StitchPoint {
  // An input of the function, in the units of its Domain, not yet a position from 0 to 1.
  double t;
  bool below;  // the value just below t, of the segment that ends there
};

// A false return can come after some points were added, so the caller must then disregard
// `points`.
bool StitchingPoints(const CPDFFunctionStitching& function, double tmin, double tmax,
                     tq_vector<StitchPoint>& points) {
  const uint32_t k = function.GetFunctionCount();
  // The type test is what makes the cast valid. Once the loop below has passed for each index,
  // later calls cannot give null.
  auto exponential = [&](uint32_t i) {
    CPDFFunction* sub = function.GetFunction(i);
    return sub && sub->GetType() == 2 ? static_cast<CPDFFunctionExponential*>(sub) : nullptr;
  };
  // Has to come before the size checks, because k - 1 is unsigned and would wrap for k 0.
  if (k == 0) return false;
  for (uint32_t i = 0; i < k; ++i)
    if (!exponential(i)) return false;
  const tq_array<float>& domain = function.GetDomain();
  const tq_array<float>& bounds = function.GetBounds();
  const tq_array<float>& encode = function.GetEncode();
  // These minimum sizes cover the indexing in the loop below: k - 1 bounds separate k segments,
  // and each segment has two Encode values.
  if (domain.Count() < 2 || bounds.Count() < k - 1 || encode.Count() < 2 * k) return false;
  const double d0 = domain[0], d1 = domain[1];
  // Drops inputs outside the gradient as well as infinite ones, so callers may pass whatever they
  // computed.
  auto add = [&](double t, bool below = false) {
    if (t >= tmin && t <= tmax && std::isfinite(t)) points.push_back({t, below});
  };
  add(tmin);
  add(tmax);
  add(d0);
  add(d1);
  for (uint32_t c = 0; c < k; ++c) {
    // Segment c lies between two neighbouring bounds, with the Domain standing in at the outer
    // ends: Domain 0 1 and bounds 0.3, 0.6 give 0 to 0.3, 0.3 to 0.6 and 0.6 to 1.
    const double lo = k == 1 ? d0 : c == 0 ? d0 : bounds[c - 1];
    const double hi = k == 1 ? d1 : c == k - 1 ? d1 : bounds[c];
    // The part of the segment that the gradient shows. An empty part is skipped, and from < to
    // also means lo < hi, so the division by hi - lo in toSub is not by 0.
    const double from = std::max({lo, tmin, d0}), to = std::min({hi, tmax, d1});
    if (!(from < to)) continue;
    // Inside the gradient and the Domain only: at their ends the value is that of the end.
    if (c > 0 && lo > tmin && lo < tmax && lo > d0 && lo < d1) points.push_back({lo, true});
    const double e0 = encode[2 * c], e1 = encode[2 * c + 1];
    const CPDFFunctionExponential* sub = exponential(c);
    const tq_array<float>& subDomain = sub->GetDomain();
    // With equal Encode values the segment has a single colour, and toInput would divide by 0.
    if (subDomain.Count() < 2 || e0 == e1) continue;
    const double s0 = subDomain[0], s1 = subDomain[1];
    // Undoes Encode: for a segment from 0.5 to 1 with Encode 0 1, subfunction input 0.25 lies at
    // 0.625. toSub goes the other way and also clamps to the subfunction's Domain.
    auto toInput = [&](double u) { return lo + (u - e0) * (hi - lo) / (e1 - e0); };
    auto toSub = [&](double t) {
      return std::clamp(e0 + (t - lo) * (e1 - e0) / (hi - lo), std::min(s0, s1), std::max(s0, s1));
    };
    // The visible ends plus the inputs where the subfunction reaches its own Domain's ends, kept
    // only when strictly between. With segment 0 to 1, Encode 0 2 and subfunction Domain 0 1, the
    // pieces are 0, 0.5 and 1, and the colour stands still after 0.5.
    double pieces[4] = {from, to, toInput(s0), toInput(s1)};
    uint32_t count = 2;
    for (uint32_t i = 2; i < 4; ++i)
      if (pieces[i] > from && pieces[i] < to) pieces[count++] = pieces[i];
    // A falling Encode yields the inner points in descending order, while the loops below take
    // neighbours as the ends of a piece.
    std::sort(pieces, pieces + count);
    for (uint32_t i = 0; i < count; ++i) add(pieces[i]);
    const double n = sub->GetExponent();
    // Close to exponent 1 the colour runs straight between the piece ends, so no middle point is
    // needed. A single segment still goes on and gets one.
    if (k != 1 && n >= 0.99 && n <= 1.01) continue;
    for (uint32_t i = 0; i + 1 < count; ++i) {
      const double ua = toSub(pieces[i]), ub = toSub(pieces[i + 1]);
      // Both ends clamp to the same subfunction input, so the colour is constant here and has no
      // bend.
      if (ua == ub) continue;
      double u;
      if (k == 1) {
        // One segment: where the function covers half its way when it runs from 0 to 1.
        const double m = n >= 1 ? 1 - 0.5 / n : 0.5 * n;
        // N 2 gives m 0.75 and N 0.5 gives 0.25. A negative N gives a negative m, which abandons
        // the points altogether in favour of even spacing.
        if (!(m >= 0 && m <= 1)) return false;
        u = ua + m * (ub - ua);
      } else {
        // Where the colour has covered 12 % of its way across the piece.
        const double va = std::pow(ua, n), vb = std::pow(ub, n);
        // For a piece from 0 to 1 with N 2 this is the square root of 0.12, about 0.346. A
        // negative N with ua 0 makes va infinite and u NaN; then only this piece goes without its
        // middle point.
        u = std::pow(va + 0.12 * (vb - va), 1 / n);
        if (!std::isfinite(u)) continue;
      }
      const double t = toInput(u);
      if (t > pieces[i] && t < pieces[i + 1]) add(t);
    }
  }
  return true;
}

// Stops of a stitching function at its points, coloured by evaluating it there; the shading's
// Domain [t0, t1] maps the positions 0..1 onto the function's input.
void StitchingStops(ShadingStopList& list, CPDFFunction& function, tq_vector<StitchPoint>& points, double t0,
                    double t1) {
  // At equal inputs the value below the bound sorts first, so the old colour precedes the new one
  // at a hard edge.
  std::sort(points.begin(), points.end(), [](const StitchPoint& a, const StitchPoint& b) {
    return a.t < b.t || (a.t == b.t && a.below && !b.below);
  });
  // The same input is often added more than once, as tmin and again as the start of a piece. The
  // two sides of a bound differ in `below`, so both survive.
  points.erase(std::unique(points.begin(), points.end(),
                           [](const StitchPoint& a, const StitchPoint& b) {
                             return a.t == b.t && a.below == b.below;
                           }),
               points.end());
  const uint32_t c = list.transformer ? list.transformer->GetComponentCount() : 0;
  // Evaluated in a pass of its own, because the loop that makes the stops compares a point with
  // the one after it.
  tq_vector<tq_array<float>> values(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // The step is taken after the conversion to float: a step in double would round back to the
    // bound itself and give the colour of the next segment.
    const float at = points[i].below ? std::nextafter(static_cast<float>(points[i].t), -INFINITY)
                                     : static_cast<float>(points[i].t);
    function.Evaluate(&at, 1, values[i]);
  }
  const double dt = t1 - t0;
  for (size_t i = 0; i < points.size(); ++i) {
    // The value below a bound matters only where the colour jumps there.
    if (points[i].below && i + 1 < points.size()) {
      const tq_array<float>& a = values[i];
      const tq_array<float>& b = values[i + 1];
      // Values that differ by at most 1e-6 count as one colour and the extra stop is dropped; a
      // different number of values counts as a jump.
      bool same = a.Count() == b.Count();
      for (uint32_t j = 0; same && j < a.Count(); ++j) same = std::fabs(a[j] - b[j]) <= 1e-6f;
      if (same) continue;
    }
    GradientStop stop;
    // The caller ensures that dt is finite and not 0. For a Domain 1 0, input 0.25 becomes (0.25 -
    // 1) / -1 = 0.75, so ascending inputs give descending positions.
    stop.position = static_cast<float>(std::clamp((points[i].t - t0) / dt, 0.0, 1.0));
    if (list.transformer) list.transformer->ConvertColor(Components(values[i], c), stop.color, list.intent);
    list.stops.push_back(stop);
  }
  // A Domain that runs backwards puts the last input first.
  if (dt < 0) std::reverse(list.stops.begin(), list.stops.end());
}

// Each function of the array supplies one component. The components are gathered in one record per
// stop and converted last, since the transformer needs the complete colour.
void FunctionArrayStops(ShadingStopList& list, IArray* functions, float t0, float dt, uint32_t sampleCount) {
  const uint32_t c = list.transformer ? list.transformer->GetComponentCount() : 0;
  // A missing transformer makes c 0 and ends here, which is why the conversion at the end can use
  // it without a test.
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
      // Only the first output counts; an absent or NaN value becomes 0.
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

// Exponent 1 makes the colour run linearly from C0 to C1. The Domain 0 1 matches the Encode pairs
// that CreateStitchingFunction writes.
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

// The list is reset before the first early return, so a call that finds no usable function leaves
// no stops of an earlier one.
void ReadShadingFunctions(ShadingStopList& list, IDictionary* shading, ICSTransformer* transformer,
                          int32_t intent, uint32_t sampleCount) {
  list.shading = shading;
  list.transformer.Assign(transformer);
  list.intent = intent;
  list.stops.clear();
  IObject* object = shading ? shading->GetResolved("Function") : nullptr;
  if (!object) return;
  // Each end falls back by itself: a Domain holding only 0.2 gives 0.2 to 1, and an entry that is
  // not a number leaves its default.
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
  // Tested before any stop is made, so a function that fails it leaves the list empty.
  if (list.transformer && !function->GivesComponents(list.transformer->GetComponentCount())) return;
  switch (function->GetType()) {
    case 2: {
      const float m = TwelvePercent(static_cast<CPDFFunctionExponential*>(function.get())->GetExponent());
      if (std::isnan(m)) {
        EvenlySpaced(list.stops, sampleCount);
      } else {
        // The middle stop follows the bend: N 2 gives stops at 0, about 0.346 and 1.
        AddStops(list.stops, {0.0f, m, 1.0f});
      }
      break;
    }
    case 3: {
      auto& stitching = *static_cast<CPDFFunctionStitching*>(function.get());
      // One segment without its function has nothing to show.
      if (stitching.GetFunctionCount() == 1 && !stitching.GetFunction(0)) return;
      tq_vector<StitchPoint> points;
      // StitchingStops divides by dt, hence the test for 0. The points are sought in an ascending
      // range, but t0 and t1 are then passed in their own order so that a backward Domain can be
      // recognised.
      if (std::isfinite(dt) && dt != 0 &&
          StitchingPoints(stitching, std::min(t0, t1), std::max(t0, t1), points)) {
        StitchingStops(list, stitching, points, t0, t1);
        return;
      }
      // The stop list is still empty here, and points gathered before a refusal are simply not
      // used.
      EvenlySpaced(list.stops, sampleCount);
      break;
    }
    default:
      EvenlySpaced(list.stops, sampleCount);
      break;
  }
  // Reached only by the branches that set positions alone; stitched stops have returned with their
  // colours.
  FillColours(list, *function, t0, dt);
}

// Stops at 0, 0.3 and 1 give Domain 0 1, Bounds 0.3, Encode 0 1 0 1 and two functions. Two stops
// give a lone exponential function over 0 to 1, without their positions, so they should be the
// ends of the gradient.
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
    // The first stop is already the start of the Domain; leaving it out gives one bound fewer than
    // there are functions.
    if (i > 0) bounds->Add(Real(factory, stops[i].position));
    encode->Add(factory->CreateInteger(0));
    encode->Add(factory->CreateInteger(1));
  }
  function->Set("Bounds", bounds);
  function->Set("Encode", encode);
  function->Set("Functions", factory->CreateReference(functions));
  return function;
}

// The new objects come from the function's own factory. The function is put in by reference, and
// the pattern, not the shading inside it, is what the caller receives.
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
  // Full opacity needs no graphics state. Below 1, CA sets the opacity of strokes and ca that of
  // fills.
  if (opacity < 1.0f) {
    IDictionary* state = factory->CreateDictionary(nullptr, false);
    state->Set("Type", factory->CreateName("ExtGState", true, false));
    state->Set("CA", Real(factory, opacity));
    state->Set("ca", Real(factory, opacity));
    pattern->Set("ExtGState", state);
  }
  return pattern;
}

// Stops A, B with one copy before and one after become B A, A B, B A over three thirds, so the
// original order stands in the middle.
void ResampleGradientStops(GradientStops& stops, uint32_t copiesBefore, uint32_t copiesAfter) {
  const size_t n = stops.size();
  if (n == 0) return;
  const size_t periods = size_t{copiesBefore} + copiesAfter + 1;
  const float scale = 1.0f / static_cast<float>(periods);
  for (GradientStop& stop : stops) stop.position *= scale;
  // Each period reverses the one before it, so an odd number of leading copies has to start
  // reversed for the original to come out the right way round.
  if (copiesBefore % 2 == 1)
    for (size_t i = 0; i < n / 2; ++i) std::swap(stops[i].color, stops[n - 1 - i].color);
  stops.reserve(n * periods);
  while (stops.size() < n * periods) {
    // Taken before the edge stop is added, since that changes the size. At the top of the loop the
    // list holds whole periods of n stops.
    const size_t previous = stops.size() - n;  // the first stop of the previous copy
    const float offset = stops.back().position;
    // A mirrored period begins with the colour the last one ended with. The small shift keeps the
    // positions, and so the Bounds written from them, increasing.
    GradientStop edge = stops.back();
    edge.position = offset + kEdge;
    stops.push_back(edge);
    for (size_t i = 1; i < n; ++i) {
      GradientStop stop;
      // Walks the previous copy backwards from its second-last stop, the last being repeated by
      // the edge; i = n - 1 reaches its first stop.
      stop.color = stops[previous + n - 1 - i].color;
      stop.position = stops[i].position + offset;
      stops.push_back(stop);
    }
  }
}

// Stops A, B with one extra copy become A at 0, B at 0.5, A at 0.500001 and B at 1.
void ResampleGradientStopsUniform(GradientStops& stops, uint32_t extraCopies) {
  const size_t n = stops.size();
  if (n == 0) return;
  const size_t periods = size_t{extraCopies} + 1;
  const float scale = 1.0f / static_cast<float>(periods);
  for (GradientStop& stop : stops) stop.position *= scale;
  stops.reserve(n * periods);
  while (stops.size() < n * periods) {
    const float offset = stops.back().position;
    // Takes the first colour again, so the jump from the period's last colour happens within
    // kEdge.
    GradientStop edge = stops[0];
    edge.position = offset + kEdge;
    stops.push_back(edge);
    // Starts at 1 because the edge stop stands in for the period's first stop. Indexes below n
    // still refer to the first, already scaled period.
    for (size_t i = 1; i < n; ++i) {
      GradientStop stop = stops[i];
      stop.position += offset;
      stops.push_back(stop);
    }
  }
}

}  // namespace PDF
}  // namespace TQ
