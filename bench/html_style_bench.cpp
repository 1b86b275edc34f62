// Parsing and styling a large HTML page: the HTML5 parse, the walk of its entities and the
// cascade of its stylesheet onto every element, as an import does before layout. The page is the
// file named by TQ_BENCH_HTML (html_style_compare.sh makes a 10 MB page with 2,000 rules and times
// xmllint --html --noout and tinycss2 on the same file), else a page made here.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"

using namespace TQ;

namespace {

std::string MakePage(size_t bytes, int rules) {
  std::string page = "<!DOCTYPE html><html><head><style>\n";
  for (int i = 0; i < rules; ++i) {
    page += ".c" + std::to_string(i) + " p, div.c" + std::to_string(i) + " > span, #e" + std::to_string(i) +
            " {margin: 1em 2px; color: #" + std::to_string(100 + i % 900) +
            "; font: italic bold 12px/1.5 Georgia, serif}\n";
  }
  page += "</style></head><body>\n";
  for (size_t i = 0; page.size() < bytes; ++i) {
    page += "<div class=\"c" + std::to_string(i % rules) + " box\"><p id=\"e" + std::to_string(i % rules) +
            "\">Paragraph <b>number</b> " + std::to_string(i) +
            "</p><span style=\"padding: 2pt\">and a span</span></div>\n";
  }
  return page + "</body></html>\n";
}

const std::string& Page() {
  static const std::string page = [] {
    if (const char* path = std::getenv("TQ_BENCH_HTML")) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
    return MakePage(10u << 20, 2000);
  }();
  return page;
}

void ParsePage(CHtmlDocument& document, const std::string& page) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(page.data(), static_cast<uint32_t>(page.size()));
  stream->Rewind();
  document.Parse(stream.Get());
}

void BM_HtmlParseAndStyle(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    CHtmlDocument document;
    ParsePage(document, page);
    CSS::CManager userAgent;
    userAgent.AddStyleText(XHTML::kHtmlUserAgentSheet);
    XHTML::StyleRootSettings settings;
    settings.fontName = u"Arial";
    ISmartPtr<XHTML::IStyle> root = XHTML::CXHTMLStyle::CreateRootStyle(settings, 0);
    XHTML::CGumboProvider provider(document.GetRoot(), root.Get(), &userAgent);
    size_t entities = 0;
    double sum = 0;
    ISmartPtr<XHTML::CEntity> entity, body;
    WString title;
    provider.CollectStylesheets(entity, nullptr, body, title);
    for (; entity; provider.NextEntity(entity)) {
      if (XHTML::IStyle* style = entity->GetStyle()) sum += style->GetFontSize();
      ++entities;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["entities"] = static_cast<double>(entities);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HtmlParseAndStyle)->Unit(benchmark::kMillisecond)->Iterations(1);

// The HTML5 parse and release alone: what the walk and the cascade add is the difference.
void BM_HtmlParseOnly(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    CHtmlDocument document;
    ParsePage(document, page);
    benchmark::DoNotOptimize(document.GetRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HtmlParseOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
