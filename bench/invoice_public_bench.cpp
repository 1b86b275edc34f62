// Validating ZUGFeRD 1.0 invoices through the public classes: every invoice of a folder
// (TQ_BENCH_INVOICES, as invoice_public_compare.sh passes it, timing xmllint --noout --schema with
// our schema files on the same files), each copied into a SequentialStream, loaded into a new
// InvoiceStream from the factory and validated by its Invoice with a handler that takes every
// finding. Beside it the same work on the engine's invoice stream, for the cost of the layer.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/invoice_validation.h"
#include "bench/listed_files.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/zugferd/invoice.h"
#include "tq/uwp/zugferd/invoice_stream.h"
#include "tq/uwp/zugferd/validation_message.h"

using namespace TQ;

namespace {

std::vector<std::string> Invoices() { return Bench::FolderFiles("TQ_BENCH_INVOICES", ".xml"); }

void BM_InvoicePublicValidate(benchmark::State& state) {
  const std::vector<std::string> texts = Invoices();
  if (texts.empty()) {
    state.SkipWithError("TQ_BENCH_INVOICES names no folder of invoices");
    return;
  }
  Platform::CRuntimePtr<UWP::AppFactory> factory = UWP::PDFOrvaneSDK::GetApplication()->GetFactory();
  std::vector<Platform::CRuntimePtr<UWP::SequentialStream>> streams;
  for (const std::string& text : texts)
    streams.push_back(factory->CreateStreamFromBytes(Platform::PassArray<uint8_t>(
        reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()))));
  const int32_t flags = static_cast<int32_t>(state.range(0));
  int64_t valid = 0, findings = 0;
  for (auto _ : state) {
    valid = findings = 0;
    for (auto& stream : streams) {
      Platform::CRuntimePtr<UWP::ZUGFeRD::InvoiceStream> invoice = factory->CreateInvoiceStream();
      invoice->Load(stream.Get());
      Platform::CRuntimePtr<UWP::ZUGFeRD::Invoice> root = invoice->GetInvoice();
      root->AddValidationStatus([&](UWP::ZUGFeRD::ValidationMessage*) {
        ++findings;
        return true;
      });
      valid += root->Validate(flags);
    }
  }
  state.counters["invoices"] = static_cast<double>(streams.size());
  state.counters["valid"] = static_cast<double>(valid);
  state.counters["findings"] = static_cast<double>(findings);
}
// 1: the schema check alone, as xmllint makes it; 3: schema and content checks.
BENCHMARK(BM_InvoicePublicValidate)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InvoiceEngineValidate(benchmark::State& state) {
  const std::vector<std::string> texts = Invoices();
  if (texts.empty()) {
    state.SkipWithError("TQ_BENCH_INVOICES names no folder of invoices");
    return;
  }
  const std::vector<ISmartPtr<CMemoryStream>> streams = Bench::InvoiceStreams(texts);
  const uint32_t flags = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Bench::ValidateInvoices(streams, flags));
}
BENCHMARK(BM_InvoiceEngineValidate)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
