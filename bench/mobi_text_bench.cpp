// ReadText of a HUFF/CDIC book (bench/mobi_text_compare.sh writes it and times mobitool -d on the
// same file): the file read into memory, the book opened and every text record decoded. Beside
// it, a search of the same book followed by the parts an import reads, as a host that finds a
// phrase and then opens the book asks for them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/documents/ebooks/palm_package.h"
#include "engine/foundation/streams/memory_stream.h"

namespace {

using namespace TQ;

std::string FileBytes() {
  const char* file = std::getenv("TQ_MOBI_FILE");
  std::ifstream in(file ? file : "", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void BM_ReadTextHuffCdic(benchmark::State& state) {
  const std::string bytes = FileBytes();
  if (bytes.empty()) {
    state.SkipWithError("TQ_MOBI_FILE names no book");
    return;
  }
  uint64_t size = 0;
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    PALM::CMobiReader reader;
    reader.Open(stream.Get());
    size = reader.ReadText(false)->GetSize();
    benchmark::DoNotOptimize(size);
  }
  state.counters["text_bytes"] = static_cast<double>(size);
}

BENCHMARK(BM_ReadTextHuffCdic)->Unit(benchmark::kMillisecond);

void BM_FindTextThenBookParts(benchmark::State& state) {
  const std::string bytes = FileBytes();
  if (bytes.empty()) {
    state.SkipWithError("TQ_MOBI_FILE names no book");
    return;
  }
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    ISmartPtr<PALM::CPackage> package = PALM::CPackage::Create();
    package->Open(stream.Get());
    benchmark::DoNotOptimize(package->FindText(u"no such phrase in the book", 0));
    package->LoadBookParts(package->GetKind() == PALM::BookKF8);
    benchmark::DoNotOptimize(package->Load(u"f?0", u"*/*"));
  }
}

BENCHMARK(BM_FindTextThenBookParts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
