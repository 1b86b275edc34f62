// Search over a 1,000-page text PDF at the size of bench/search_compare.sh, which times the peers
// on the same file: a word searched on every page (against `pdftotext FILE - | grep -c WORD`) and
// a regular expression (against `pdftotext FILE - | grep -P -c`). The file comes from
// tests/documents/search/make_search_fixtures.py as TQ_SEARCH_FILE.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/documents/search/search_provider.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/text_string.h"

namespace {

using namespace TQ;

std::string File() {
  const char* file = std::getenv("TQ_SEARCH_FILE");
  return file && *file ? file : "build-rel/search-files/text1000.pdf";
}

// Opens the file and counts every match of the pattern from the first page to the last.
void CountMatches(benchmark::State& state, const char16_t* pattern, uint32_t options) {
  const WString path = PDF::Utf8ToWide(AString(File().c_str()));
  uint64_t matches = 0;
  for (auto _ : state) {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->OpenFile(path.c_str(), 0);
    ISmartPtr<CSearchProvider> search = ISmartPtr<CSearchProvider>::Adopt(doc->CreateSearchProvider());
    search->Start(pattern, 0, options);
    matches = 0;
    while (search->FindNext(nullptr)) ++matches;
  }
  state.counters["matches"] = static_cast<double>(matches);
}

void BM_PlainWord(benchmark::State& state) { CountMatches(state, u"catalog", SearchMatchCase); }
void BM_RegularExpression(benchmark::State& state) {
  CountMatches(state, u"[0-9]{4}-[0-9]{2}", SearchRegex | SearchMatchCase);
}

BENCHMARK(BM_PlainWord)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RegularExpression)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
