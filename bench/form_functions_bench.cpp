// The built-in form functions as a form runs them on every display and keystroke: one field
// event, the call recognised, its arguments split and the function run. "NumberFormat" and
// "DateFormatEx" each make 1,000,000 calls; the target is under 1 s for each, 1,000 ns a call.

#include <benchmark/benchmark.h>

#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/forms/form_script.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

void RunCalls(benchmark::State& state, const char16_t* script, const char16_t* const* values, int count) {
  int i = 0;
  for (auto _ : state) {
    CDocFieldEvent event(nullptr, CDocFieldEvent::EventFormat, values[i++ % count], -1, -1);
    AFScriptCall call;
    AFScriptCallInit(call, &event, script, FieldTriggerFormat);
    benchmark::DoNotOptimize(AFScriptRun(call));
  }
}

void NumberFormat(benchmark::State& state) {
  static const char16_t* const kValues[] = {u"1234567.891", u"-0.5", u"42", u"-98765.4321"};
  RunCalls(state, u"AFNumber_Format(2, 0, 0, 0, \"\\u20ac\", true);", kValues, 4);
}

void DateFormatEx(benchmark::State& state) {
  static const char16_t* const kValues[] = {u"1/5/2024", u"February 29, 2024", u"12/31/1999", u"7/4/76"};
  RunCalls(state, u"AFDate_FormatEx(\"mmmm d, yyyy\");", kValues, 4);
}

}  // namespace

BENCHMARK(NumberFormat)->Iterations(1000000)->Unit(benchmark::kNanosecond);
BENCHMARK(DateFormatEx)->Iterations(1000000)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
