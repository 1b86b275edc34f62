// Invoice recognition in process: the CII invoice XML files of TQ_BENCH_EINVOICE_XML read as the
// invoice data tree, and the invoice PDFs of TQ_BENCH_EINVOICE_PDF opened and checked with their
// embedded XML (bench/einvoice_compare.sh writes both sets and times the peers beside them).
// One iteration is one pass over the files, read from disk as the peers read them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/einvoice/einvoice_document.h"
#include "engine/metadata/einvoice/invoice_data.h"

using namespace TQ;

namespace {

std::vector<std::string> FilesOf(const char* variable, const char* extension) {
  std::vector<std::string> files;
  const char* folder = std::getenv(variable);
  if (!folder) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  return files;
}

ISmartPtr<CMemoryStream> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

void BM_InvoiceDataTrees(benchmark::State& state) {
  const std::vector<std::string> files = FilesOf("TQ_BENCH_EINVOICE_XML", ".xml");
  if (files.empty()) {
    state.SkipWithError("TQ_BENCH_EINVOICE_XML names no folder of invoice XML");
    return;
  }
  int64_t valid = 0;
  for (auto _ : state) {
    for (const std::string& file : files) {
      ISmartPtr<CMemoryStream> xml = Read(file);
      auto data = MakeRef<EInvoice::CInvoice>();
      valid +=
          EInvoice::CInvRoot::Read(data.Get(), xml.Get(), EInvoice::VersionFacturX) == EInvoice::ReadDone;
    }
  }
  state.counters["valid"] = static_cast<double>(valid) / static_cast<double>(state.iterations());
}

void BM_InvoiceOpen(benchmark::State& state) {
  const std::vector<std::string> files = FilesOf("TQ_BENCH_EINVOICE_PDF", ".pdf");
  if (files.empty()) {
    state.SkipWithError("TQ_BENCH_EINVOICE_PDF names no folder of invoice PDFs");
    return;
  }
  int64_t valid = 0;
  for (auto _ : state) {
    for (const std::string& file : files) {
      ISmartPtr<CMemoryStream> pdf = Read(file);
      ISmartPtr<EInvoice::IInvoiceDocument> document = EInvoice::CreateInvoiceDocument();
      try {
        valid += document->Open(pdf.Get(), EInvoice::OptionCheckXml) == EInvoice::CheckValid;
      } catch (const IException&) {
      }
    }
  }
  state.counters["valid"] = static_cast<double>(valid) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_InvoiceDataTrees)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InvoiceOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
