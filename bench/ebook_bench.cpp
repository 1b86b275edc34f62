// Opening an EPUB book and finding a phrase in its text, as a reader's search box does: the book
// named by TQ_BENCH_EPUB (ebook_compare.sh makes one of 200 chapters with pandoc and times
// `pandoc -t plain BOOK | grep` on it), the phrase TQ_BENCH_PHRASE.
//
// BM_EpubOpenFind  a new package opened from the book in memory, then FindText of the phrase.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/documents/ebooks/epub_package.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_EpubOpenFind(benchmark::State& state) {
  const char* path = std::getenv("TQ_BENCH_EPUB");
  const char* phrase = std::getenv("TQ_BENCH_PHRASE");
  if (!path || !phrase) {
    state.SkipWithError("TQ_BENCH_EPUB and TQ_BENCH_PHRASE name the book and the phrase");
    return;
  }
  const std::string bytes = ReadWhole(path);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::u16string pattern;
  for (const char* c = phrase; *c; ++c) pattern += static_cast<char16_t>(static_cast<unsigned char>(*c));
  bool found = false;
  for (auto _ : state) {
    stream->Rewind();
    ISmartPtr<OCF::COCFPackage> book = MakeRef<OCF::COCFPackage>();
    book->Open(stream.Get());
    found = book->GetState() != 0 && book->FindText(pattern.c_str(), 0);
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("the phrase was not found");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_EpubOpenFind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
