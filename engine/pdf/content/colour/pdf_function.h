#pragma once
// PDF functions: m input numbers to n output numbers, as tint transforms and shading colours
// use them. The base class is the identity function; the four function types derive from it.
// Evaluation is in 32-bit floats.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/content/colour/ps_calculator.h"
#include "engine/pdf/content/model/content_limits.h"

namespace TQ {
namespace PDF {

class IObject;
class IArray;
class IDictionary;
class IStreamObject;

class CPDFFunction : public CBaseMemObject {
 public:
  // Function trees (stitching functions of stitching functions) deeper than this, or holding
  // more functions than kMaxFunctions, are refused.
  static constexpr uint32_t kMaxNesting = Content::kMaxContentNesting;
  static constexpr uint32_t kMaxFunctions = 4096;
  // A sampled function whose table (Size, outputs and bits) needs more bytes is refused.
  static constexpr uint64_t kMaxSampleBytes = uint64_t{64} << 20;
  // Sampled functions take at most this many inputs.
  static constexpr uint32_t kMaxInputs = 8;

  // The function of a name ("Identity"), dictionary (types 2 and 3) or stream (types 0 and 4);
  // null for anything else, and for a function that cannot be built. The caller owns the
  // result and destroys it with Release.
  static CPDFFunction* Create(IObject* object);

  // 0 sampled, 1 identity, 2 exponential, 3 stitching, 4 calculator.
  virtual int32_t GetType() const { return 1; }
  // Computes the outputs (the array is resized here). False, outputs untouched, when the
  // function cannot be evaluated for these inputs: a calculator program that fails, a
  // stitching segment without a usable subfunction.
  virtual bool Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs);
  bool Evaluate(const tq_array<float>& inputs, tq_array<float>& outputs) {
    return Evaluate(inputs.Data(), inputs.Count(), outputs);
  }
  virtual void Release() { delete this; }

  // Functions that could not be built from a dictionary or stream, and evaluations that failed,
  // on this thread so far. Drawing code compares the count before and after its work to report
  // that some colour fell back.
  static uint64_t FailureCount();

  // Whether the function gives the `components` values of a colour: false, counted as a
  // failure, when it is known to give fewer.
  bool GivesComponents(uint32_t components) const;
  uint32_t GetInputCount() const { return m_inputCount; }
  uint32_t GetOutputCount() const { return m_outputCount; }
  const tq_array<float>& GetDomain() const { return m_domain; }

  // Holder that releases the function.
  struct Releaser {
    void operator()(CPDFFunction* function) const {
      if (function) function->Release();
    }
  };
  using Ptr = std::unique_ptr<CPDFFunction, Releaser>;

 protected:
  // Counts a failure and answers false, for the returns of Evaluate that give no value.
  static bool Failed();

  // What one Create call has built so far, to bound the tree.
  struct BuildState {
    tq_vector<IObject*> path;  // the stitching functions being built, outermost first
    uint32_t functions = 0;
    bool refused = false;
  };

  CPDFFunction() = default;
  ~CPDFFunction() override = default;
  CPDFFunction(const CPDFFunction&) = delete;
  CPDFFunction& operator=(const CPDFFunction&) = delete;

  static CPDFFunction* Create(IObject* object, BuildState& state);
  // Domain and Range; m and n from them.
  void ReadCommon(IDictionary* dictionary);
  // Every element of the array as a float (non-numbers 0), at most `limit` of them.
  static void ReadFloats(IArray* array, tq_array<float>& values, uint32_t limit = UINT32_MAX);
  // Clamps to the Domain pair of input j; NaN stays.
  float ClampInput(float x, uint32_t j) const {
    if (x < m_domain[2 * j]) return m_domain[2 * j];
    if (x > m_domain[2 * j + 1]) return m_domain[2 * j + 1];
    return x;
  }
  void ClampToRange(tq_array<float>& outputs) const;
  static void SetOutputCount(tq_array<float>& outputs, uint32_t n) {
    if (outputs.Capacity() < n) outputs.Resize(n, false);
    outputs.SetCount(n);
  }

  uint32_t m_inputCount = 0;
  uint32_t m_outputCount = 0;
  tq_array<float> m_domain;
  tq_array<float> m_range;
};

// Type 0: a table of samples, interpolated multilinearly.
class CPDFFunctionSampled final : public CPDFFunction {
 public:
  // False when the table is too large (the function is not made).
  bool Init(IStreamObject* stream);
  int32_t GetType() const override { return 0; }
  using CPDFFunction::Evaluate;
  bool Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) override;
  // Evaluate of a two-input function at the points (first[i], second), i < count, writing
  // GetOutputCount() values a point to `outputs`; false, nothing written, where Evaluate fails.
  bool EvaluateRow(const float* first, uint32_t count, float second, float* outputs);
  // Rows of functions with up to this many outputs take the quick path over the decoded table.
  static constexpr uint32_t kRowOutputs = 32;

 private:
  // Sample p of the table, in 0..1.
  float Sample(uint64_t p) const;
  // The cell of the table that input j's value falls in, and the fraction across it; false for
  // an input without samples.
  bool Locate(float input, uint32_t j, uint32_t& lo, uint32_t& hi, float& f) const;
  // The outputs, clamped to the Range, from the cell whose 2^m corners (of output 0) start at
  // cornerAt.
  void Interpolate(const uint64_t* cornerAt, const uint32_t* lo, const uint32_t* hi, const float* f,
                   float* outputs) const;
  // EvaluateRow over the decoded table, for at most kRowOutputs outputs: row0 and row1 are the
  // table rows below and above the second input, fy the fraction between them.
  void EvaluateDecodedRow(const float* first, uint32_t count, const float* row0, const float* row1, float fy,
                          float* outputs) const;
  template <uint32_t N>
  void EvaluateDecodedRowOf(const float* first, uint32_t count, const float* row0, const float* row1, float fy,
                            float* outputs) const;

  uint32_t m_bitsPerSample = 0;
  float m_maxValue = 0;
  bool m_hasStream = false;  // BitsPerSample was one of the supported widths
  tq_array<uint32_t> m_size;
  tq_array<float> m_encode;
  tq_array<float> m_decode;
  tq_array<uint8_t> m_sampleData;
  uint64_t m_sampleDataLength = 0;
  // Every sample of the table in 0..1, when the table has at most kMaxDecodedSamples of them.
  static constexpr uint64_t kMaxDecodedSamples = uint64_t{1} << 18;
  tq_array<float> m_decoded;
};

// Type 2: c0 + (c1 - c0) x^N.
class CPDFFunctionExponential final : public CPDFFunction {
 public:
  // False when C0 or C1 is no array, or the two differ in size (the function is not made).
  bool Init(IDictionary* dictionary);
  int32_t GetType() const override { return 2; }
  using CPDFFunction::Evaluate;
  bool Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) override;
  float GetExponent() const { return m_N; }

 private:
  float m_N = 1.0f;
  tq_array<float> m_c0;
  tq_array<float> m_c1;  // C1 - C0
};

// Type 3: one input split into segments, each mapped to a subfunction.
class CPDFFunctionStitching final : public CPDFFunction {
 public:
  ~CPDFFunctionStitching() override;
  // False when a subfunction was refused for the whole tree (cycle, depth, count).
  bool Init(IDictionary* dictionary, BuildState& state);
  int32_t GetType() const override { return 3; }
  using CPDFFunction::Evaluate;
  bool Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) override;
  uint32_t GetFunctionCount() const { return static_cast<uint32_t>(m_functions.size()); }
  // Subfunction i; null where the file's function could not be made.
  CPDFFunction* GetFunction(uint32_t i) const { return m_functions[i]; }
  const tq_array<float>& GetBounds() const { return m_bounds; }
  const tq_array<float>& GetEncode() const { return m_encode; }

 private:
  tq_vector<CPDFFunction*> m_functions;  // owned; an entry may be null
  tq_array<float> m_bounds;
  tq_array<float> m_encode;
};

// Type 4: a calculator program.
class CPDFFunctionPostScript final : public CPDFFunction {
 public:
  void Init(IStreamObject* stream);
  int32_t GetType() const override { return 4; }
  using CPDFFunction::Evaluate;
  bool Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) override;

 private:
  CPSCalculator m_calculator;
  tq_array<float> m_values;  // the outputs of the last run, handed over when it succeeds
};

}  // namespace PDF
}  // namespace TQ
