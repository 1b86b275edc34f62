// Parsing a large stylesheet: every stylesheet Debian installs under /usr/share, concatenated and
// repeated to 20 MB, or the file named by TQ_BENCH_CSS (as css_parse_compare.sh does, timing
// tinycss2 on the same file).
//
// BM_CssParse       the parser alone: rules, selectors and declarations with their values;
// BM_CssStylesheet  the engine's stylesheet object over the same text, then every declaration's
//                   text, as the CSS manager reads it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/xhtml/css/stylesheet.h"
#include "platform/css/css_parser.h"

using namespace TQ;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string& Text() {
  static const std::string text = [] {
    if (const char* path = std::getenv("TQ_BENCH_CSS")) return ReadWhole(path);
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share", std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      if (it->path().extension() == ".css" && it->is_regular_file(error))
        files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const std::string& file : files) all += ReadWhole(file) + "\n";
    std::string out;
    while (!all.empty() && out.size() < (20u << 20)) out += all;
    return out;
  }();
  return text;
}

void BM_CssParse(benchmark::State& state) {
  const std::string& text = Text();
  size_t rules = 0;
  for (auto _ : state) {
    Platform::CssOutput* output = Platform::CssParse(text.data(), text.size(), Platform::CssModeStylesheet);
    rules = output->stylesheet->rules.count;
    Platform::CssRelease(output);
  }
  state.counters["rules"] = static_cast<double>(rules);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CssParse)->Unit(benchmark::kMillisecond);

void BM_CssStylesheet(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    ISmartPtr<CSS::CStylesheet> sheet =
        ISmartPtr<CSS::CStylesheet>::Adopt(CSS::CStylesheet::FromText(text.c_str()));
    size_t chars = 0;
    for (uint32_t i = 0; i < sheet->GetRuleCount(); ++i) {
      const Platform::CssArray<CSS::CssDeclaration>* declarations =
          CSS::GetRuleDeclarations(sheet->GetRule(i));
      for (uint32_t k = 0; declarations && k < declarations->count; ++k)
        chars += CSS::DeclarationText(declarations->items[k]).size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CssStylesheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
