// Loading the XFA packets of a 5,000-field form into one tree and binding every field by its full
// name (target: at most 1.5x `xmllint --noout` on the same bytes; bench/xfa_compare.sh sets the
// two side by side). TQ_XFA_BENCH_FILE holds the packets, TQ_XFA_BENCH_NAMES the full names of
// the fields, one a line (both written by the compare script).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_field.h"

namespace {

using namespace TQ;

std::string ReadFile(const char* variable) {
  const char* path = std::getenv(variable);
  std::ifstream in(path ? path : "", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void LoadAndBind(benchmark::State& state) {
  const std::string packets = ReadFile("TQ_XFA_BENCH_FILE");
  std::vector<std::u16string> names;
  std::istringstream lines(ReadFile("TQ_XFA_BENCH_NAMES"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.emplace_back(line.begin(), line.end());
  if (packets.empty() || names.empty()) {
    state.SkipWithError("TQ_XFA_BENCH_FILE and TQ_XFA_BENCH_NAMES name no packets or no fields");
    return;
  }
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(packets.data(), static_cast<uint32_t>(packets.size()));
    ISmartPtr<PDFXFA::CDocument> document = PDFXFA::CDocument::Create();
    if (!document->LoadWhole(stream.Get())) {
      state.SkipWithError("the packets are not well-formed");
      return;
    }
    size_t bound = 0;
    for (const std::u16string& name : names)
      if (ISmartPtr<PDFXFA::IField> field = document->FindField(name.c_str())) bound += field->GetValue() ? 1 : 0;
    if (bound != names.size()) {
      state.SkipWithError("not every field bound to a value");
      return;
    }
    benchmark::DoNotOptimize(bound);
  }
  state.counters["fields"] = static_cast<double>(names.size());
}

BENCHMARK(LoadAndBind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
