#include "engine/pdf/content/colour/pdf_function.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// Numbers beyond the float range become infinities (a plain narrowing of them is undefined).
float ToFloat(double value) {
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

// Decoding errors of a function's data leave the function without it; other errors reach the
// caller.
bool IsDataError(const IException& e) { return IsDamageError(e) || e.GetCode() == ErrorNotImplemented; }

thread_local uint64_t t_failures = 0;

}  // namespace

uint64_t CPDFFunction::FailureCount() { return t_failures; }

bool CPDFFunction::Failed() {
  ++t_failures;
  return false;
}

CPDFFunction* CPDFFunction::Create(IObject* object) {
  BuildState state;
  CPDFFunction* function = Create(object, state);
  if (state.refused && function) {
    function->Release();
    function = nullptr;
  }
  // A name other than Identity is no function rather than a broken one.
  if (!function && object && (object->GetType() == ObjectDictionary || object->GetType() == ObjectStream))
    Failed();
  return function;
}

CPDFFunction* CPDFFunction::Create(IObject* object, BuildState& state) {
  if (!object || state.refused) return nullptr;
  if (++state.functions > kMaxFunctions) {
    state.refused = true;
    return nullptr;
  }
  const int32_t type = object->GetType();
  if (type == ObjectName) {
    if (static_cast<IName*>(object)->GetValue() != "Identity") return nullptr;
    return new CPDFFunction;
  }
  if (type != ObjectDictionary && type != ObjectStream) return nullptr;
  auto* dictionary = static_cast<IDictionary*>(object);
  INumeric* functionType = dictionary->GetNumeric("FunctionType");
  if (!functionType) return nullptr;
  const int32_t kind = functionType->GetInt();
  if (type == ObjectDictionary) {
    if (kind == 2) {
      Ptr function(new CPDFFunctionExponential);
      if (!static_cast<CPDFFunctionExponential*>(function.get())->Init(dictionary)) return nullptr;
      return function.release();
    }
    if (kind == 3) {
      // A function that contains itself, or a tree too deep, is refused as a whole.
      if (std::find(state.path.begin(), state.path.end(), object) != state.path.end() ||
          state.path.size() >= kMaxNesting) {
        state.refused = true;
        return nullptr;
      }
      Ptr function(new CPDFFunctionStitching);
      state.path.push_back(object);
      const bool built = static_cast<CPDFFunctionStitching*>(function.get())->Init(dictionary, state);
      state.path.pop_back();
      return built ? function.release() : nullptr;
    }
    return nullptr;
  }
  auto* stream = static_cast<IStreamObject*>(object);
  if (kind == 0) {
    Ptr function(new CPDFFunctionSampled);
    if (!static_cast<CPDFFunctionSampled*>(function.get())->Init(stream)) return nullptr;
    return function.release();
  }
  if (kind == 4) {
    Ptr function(new CPDFFunctionPostScript);
    static_cast<CPDFFunctionPostScript*>(function.get())->Init(stream);
    return function.release();
  }
  return nullptr;
}

bool CPDFFunction::GivesComponents(uint32_t components) const {
  // Without a Range a calculator's outputs are known only once it runs.
  if (m_outputCount == 0 || m_outputCount >= components) return true;
  return Failed();
}

void CPDFFunction::ReadFloats(IArray* array, tq_array<float>& values, uint32_t limit) {
  values.Clear();
  if (!array) return;
  const uint32_t count = std::min(array->GetCount(), limit);
  if (count == 0) return;
  values.Resize(count, false);
  for (uint32_t i = 0; i < count; ++i) {
    INumeric* number = array->GetNumericAt(i);
    values.Append(number ? ToFloat(number->GetReal()) : 0.0f);
  }
}

void CPDFFunction::ReadCommon(IDictionary* dictionary) {
  ReadFloats(dictionary->GetArray("Domain"), m_domain);
  ReadFloats(dictionary->GetArray("Range"), m_range);
  m_inputCount = m_domain.Count() / 2;
  m_outputCount = m_range.Count() / 2;
}

void CPDFFunction::ClampToRange(tq_array<float>& outputs) const {
  const uint32_t n = std::min({m_outputCount, outputs.Count(), m_range.Count() / 2});
  for (uint32_t i = 0; i < n; ++i) {
    if (outputs[i] < m_range[2 * i]) {
      outputs[i] = m_range[2 * i];
    } else if (outputs[i] > m_range[2 * i + 1]) {
      outputs[i] = m_range[2 * i + 1];
    }
  }
}

bool CPDFFunction::Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) {
  if (inputCount == 0) return Failed();
  SetOutputCount(outputs, inputCount);
  std::copy(inputs, inputs + inputCount, outputs.Data());
  return true;
}

// Exponential.

bool CPDFFunctionExponential::Init(IDictionary* dictionary) {
  ReadCommon(dictionary);
  if (INumeric* n = dictionary->GetNumeric("N")) m_N = ToFloat(n->GetReal());
  // C0 and C1 that are not arrays, or arrays of different sizes, give no colour that could be
  // told: the function is refused rather than cut to its shorter end.
  IObject* c0Object = dictionary->GetResolved("C0");
  IObject* c1Object = dictionary->GetResolved("C1");
  if ((c0Object && c0Object->GetType() != ObjectArray) || (c1Object && c1Object->GetType() != ObjectArray))
    return false;
  tq_array<float> c1;
  if (c0Object) {
    ReadFloats(static_cast<IArray*>(c0Object), m_c0);
  } else {
    m_c0.Append(0.0f);
  }
  if (c1Object) {
    ReadFloats(static_cast<IArray*>(c1Object), c1);
  } else {
    c1.Append(1.0f);
  }
  if (c0Object && c1Object && m_c0.Count() != c1.Count()) return false;
  m_inputCount = 1;
  const uint32_t k = (m_outputCount != 0 && c1.Count() >= m_outputCount) ? m_outputCount : c1.Count();
  m_outputCount = std::min(m_c0.Count(), k);
  for (uint32_t i = 0; i < m_outputCount; ++i) m_c1.Append(c1[i] - m_c0[i]);
  return true;
}

bool CPDFFunctionExponential::Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) {
  if (inputCount != 1 || m_domain.Count() < 2) return Failed();
  const float x = ClampInput(inputs[0], 0);
  float t = std::pow(x, m_N);
  // A negative x to a fractional power has no value; it counts as 0.
  if (std::isnan(t)) t = 0.0f;
  SetOutputCount(outputs, m_outputCount);
  for (uint32_t i = 0; i < m_outputCount; ++i) outputs[i] = m_c0[i] + m_c1[i] * t;
  ClampToRange(outputs);
  return true;
}

// Stitching.

CPDFFunctionStitching::~CPDFFunctionStitching() {
  for (CPDFFunction* function : m_functions) {
    if (function) function->Release();
  }
}

bool CPDFFunctionStitching::Init(IDictionary* dictionary, BuildState& state) {
  ReadCommon(dictionary);
  uint32_t k = 0;
  if (IArray* functions = dictionary->GetArray("Functions")) {
    k = functions->GetCount();
    // Without a Range the first subfunction that could be made gives the output count: one that
    // could not does not take its siblings with it.
    bool outputsKnown = m_range.Count() >= 2;
    for (uint32_t i = 0; i < k; ++i) {
      CPDFFunction* function = Create(functions->GetResolvedAt(i), state);
      if (state.refused) {
        if (function) function->Release();
        return false;
      }
      if (!outputsKnown && function) {
        m_outputCount = function->GetOutputCount();
        outputsKnown = true;
      }
      if (function && function->GetOutputCount() != m_outputCount) {
        function->Release();
        function = nullptr;
      }
      m_functions.push_back(function);
    }
  }
  ReadFloats(dictionary->GetArray("Bounds"), m_bounds, k ? k - 1 : 0);
  ReadFloats(dictionary->GetArray("Encode"), m_encode, 2 * k);
  m_inputCount = 1;
  return true;
}

bool CPDFFunctionStitching::Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) {
  const uint32_t k = static_cast<uint32_t>(m_functions.size());
  if (inputCount != 1 || k == 0 || m_domain.Count() < 2 || m_bounds.Count() < k - 1 ||
      m_encode.Count() < 2 * k) {
    return Failed();
  }
  const float x = ClampInput(inputs[0], 0);
  // A value equal to a bound belongs to the segment above it.
  uint32_t c = 0;
  for (uint32_t i = k - 1; i > 0; --i) {
    if (m_bounds[i - 1] <= x) {
      c = i;
      break;
    }
  }
  float lo;
  float hi;
  if (k == 1) {
    lo = m_domain[0];
    hi = m_domain[1];
  } else if (c == 0) {
    lo = m_domain[0];
    hi = m_bounds[0];
  } else if (c == k - 1) {
    lo = m_bounds[k - 2];
    hi = m_domain[1];
  } else {
    lo = m_bounds[c - 1];
    hi = m_bounds[c];
  }
  const float e0 = m_encode[2 * c];
  const float e1 = m_encode[2 * c + 1];
  const float t = hi - lo == 0.0f ? e0 : e0 + (x - lo) * (e1 - e0) / (hi - lo);
  // A segment whose subfunction is missing or cannot be evaluated has no value; the other
  // segments keep theirs.
  CPDFFunction* function = m_functions[c];
  if (!function) return Failed();
  // A subfunction that fails has counted itself.
  if (!function->Evaluate(&t, 1, outputs)) return false;
  ClampToRange(outputs);
  return true;
}

// Calculator.

void CPDFFunctionPostScript::Init(IStreamObject* stream) {
  ReadCommon(stream);
  try {
    ISmartPtr<IStream> data;
    stream->GetDecodedData(data, false);
    m_calculator.Read(data.Get());
  } catch (const IException& e) {
    if (!IsDataError(e)) throw;
  }
}

bool CPDFFunctionPostScript::Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) {
  if (!m_calculator.HasProcedure() || inputCount == 0) return Failed();
  // Without a Range the outputs are the whole stack; with one, exactly its n values. A program
  // that fails (too few operands, a bad count) has no value for these inputs: the caller falls
  // back as for any function that cannot be evaluated.
  try {
    m_calculator.Evaluate(inputs, inputCount, m_outputCount, m_values);
  } catch (const IException& e) {
    if (e.GetCode() != ErrorInvalidParam && e.GetCode() != ErrorInvalidFormat) throw;
    return Failed();
  }
  SetOutputCount(outputs, m_values.Count());
  std::copy(m_values.begin(), m_values.end(), outputs.Data());
  ClampToRange(outputs);
  return true;
}

}  // namespace PDF
}  // namespace TQ
