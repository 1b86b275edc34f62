// Laying plain text out into pages through the rich-text document, as a text file is loaded: the
// file TQ_PLAIN_TEXT names (plain_text_layout_compare.sh writes it and times weasyprint on the
// same lines), else 58,000 generated lines of prose, which fill 1,000 A4 pages at 10 points with
// one-inch margins. Each run decodes, lays out and paginates into a new document and releases
// it; the counters give the pages made and the pages laid out per second (target: 200 or more).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/documents/rich_text_document.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/import_props.h"

using namespace TQ;

namespace {

std::string GeneratedLines() {
  static const char* const kWords[] = {"the",  "quick",   "brown", "fox",   "jumps", "over",  "lazy",
                                       "dog",  "while",   "pages", "of",    "plain", "text",  "flow",
                                       "into", "columns", "and",   "lines", "break", "where", "words",
                                       "end,", "quietly", "as",    "ever."};
  std::string text;
  uint32_t seed = 7;
  for (int line = 0; line < 58000; ++line) {
    std::string row;
    while (row.size() < 60) {
      seed = seed * 1103515245u + 12345u;
      row += kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
      row += ' ';
    }
    row.pop_back();
    text += row + '\n';
  }
  return text;
}

std::string SourceText() {
  if (const char* path = std::getenv("TQ_PLAIN_TEXT")) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return GeneratedLines();
}

void BM_PlainTextPages(benchmark::State& state) {
  const std::string text = SourceText();
  if (text.empty()) {
    state.SkipWithError("the text is missing or empty");
    return;
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  uint32_t pages = 0;
  uint64_t total = 0;
  for (auto _ : state) {
    ISmartPtr<XHTML::CRichTextDocument> document = MakeRef<XHTML::CRichTextDocument>();
    document->SetPageLayout(XHTML::PageLayout{72, 72, 72, 72, 595.28, 841.89}, -1.0);
    XHTML::CImportProps& settings = document->GetSettings();
    settings.SetFontName(u"DejaVu Sans Mono");
    settings.SetFontSize(10);
    settings.SetMaxPages(100000);
    stream->Rewind();
    document->LoadText(stream.Get(), 65001, XHTML::ImportWrap);
    pages = document->GetPageCount();
    total += pages;
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainTextPages)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
