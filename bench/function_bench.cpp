// One evaluation of a function of one input and three outputs, of each type: a sampled table
// (256 samples a component, 8 and 16 bits), an exponential, a stitching function of three
// exponentials, and a calculator program of 30 operators.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/pdf/content/colour/pdf_function.h"
#include "tests/pdf/content/function_test_util.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

std::string SampledText(int bits) {
  std::string data;
  for (int i = 0; i < 256 * 3; ++i) {
    data.push_back(static_cast<char>(i * 37));
    if (bits == 16) data.push_back(static_cast<char>(i * 11));
  }
  return "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [256] /BitsPerSample " +
         std::to_string(bits) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

const char* const kExponential =
    "<< /FunctionType 2 /Domain [0 1] /C0 [0.1 0.9 0.2] /C1 [0.8 0.1 1] /N 2.2 >>";
const char* const kStitching =
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.7] /Encode [0 1 1 0 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] /N 1 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [1 1 0] /N 2 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>] >>";
// 30 operators, two more run in the chosen branch; three outputs.
const char* const kCalculator =
    "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] >>\nstream\n"
    "{ dup dup 0.3 mul exch 0.6 mul add exch dup mul dup 0.5 gt { 0.5 sub } { 0.5 add } ifelse "
    "2 copy add 2 div 3 1 roll abs exch 1 exch sub 0.25 mul }\nendstream";

void Run(benchmark::State& state, const std::string& text) {
  Test::CFunctionObjects objects;
  CPDFFunction::Ptr function = objects.Function(text);
  if (!function) {
    state.SkipWithError("no function");
    return;
  }
  tq_array<float> outputs;
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.0009765625f;
    if (x > 1.0f) x = 0.0f;
    function->Evaluate(&x, 1, outputs);
    benchmark::DoNotOptimize(outputs.Data());
  }
  if (outputs.Count() != 3) state.SkipWithError("not three outputs");
}

void BM_Sampled8(benchmark::State& state) { Run(state, SampledText(8)); }
void BM_Sampled16(benchmark::State& state) { Run(state, SampledText(16)); }
void BM_Exponential(benchmark::State& state) { Run(state, kExponential); }
void BM_Stitching(benchmark::State& state) { Run(state, kStitching); }
void BM_Calculator30(benchmark::State& state) { Run(state, kCalculator); }

}  // namespace

BENCHMARK(BM_Sampled8);
BENCHMARK(BM_Sampled16);
BENCHMARK(BM_Exponential);
BENCHMARK(BM_Stitching);
BENCHMARK(BM_Calculator30);

BENCHMARK_MAIN();
