// Parsing an HTML page and walking it as styled entities, on hostile nesting and on a plain
// large page. Each benchmark reports the peak resident memory of the process after its runs.
//
// BM_NestedSpans  a million nested span elements: parse, walk every entity, release;
// BM_LargePage    about 10 MB of paragraphs, tables and lists with a page stylesheet.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"

using namespace TQ;
using namespace TQ::XHTML;

namespace {

ISmartPtr<CMemoryStream> StreamOf(const std::string& text) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  stream->Rewind();
  return stream;
}

size_t WalkPage(IStream* stream, CSS::CManager& agent) {
  CHtmlDocument document;
  document.Parse(stream);
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  CGumboProvider provider(document.GetRoot(), root.Get(), &agent);
  ISmartPtr<CEntity> first, body;
  WString title;
  provider.CollectStylesheets(first, nullptr, body, title);
  size_t count = 0;
  for (ISmartPtr<CEntity> entity = first; entity; provider.NextEntity(entity)) ++count;
  return count;
}

void ReportPeak(benchmark::State& state) {
  struct rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Parses and walks the page once per iteration, with the user-agent sheet as default styles. The
// page's text goes once the stream holds it, so the peak counts what the engine holds.
void RunWalks(benchmark::State& state, std::string page) {
  ISmartPtr<CMemoryStream> stream = StreamOf(page);
  const size_t pageBytes = page.size();
  std::string().swap(page);
  CSS::CManager agent;
  agent.AddStyleText(kHtmlUserAgentSheet);
  for (auto _ : state) {
    stream->Rewind();
    benchmark::DoNotOptimize(WalkPage(stream.Get(), agent));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pageBytes));
  ReportPeak(state);
}

void BM_NestedSpans(benchmark::State& state) {
  std::string page = "<html><body>";
  for (int i = 0; i < 1000000; ++i) page += "<span>";
  page += "leaf";
  RunWalks(state, std::move(page));
}
BENCHMARK(BM_NestedSpans)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LargePage(benchmark::State& state) {
  std::string page =
      "<html><head><style>p { margin: 1em 0 } .note { color: #336 } td { padding: 2px }"
      " ul li { list-style-type: square } h2 + p { text-indent: 2em }</style></head><body>";
  for (int i = 0; page.size() < (10u << 20); ++i)
    page += "<h2>Part " + std::to_string(i) +
            "</h2><p class=note>Some <b>bold</b> and <i>italic</i> words &amp; more text in a paragraph.</p>"
            "<table border=1><tr><td>cell</td><td align=right>" +
            std::to_string(i) + "</td></tr></table><ul><li>one<li>two</ul>";
  RunWalks(state, std::move(page));
}
BENCHMARK(BM_LargePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
