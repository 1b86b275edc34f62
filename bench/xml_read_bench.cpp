// Reading a large XML document into the tree. The document is the file named by TQ_BENCH_XML
// when set (as xml_read_compare.sh does, timing xmllint --stream --noout on the same file), else
// a 50 MB document made here.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"

using namespace TQ;

namespace {

std::string MakeDocument(size_t bytes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog xmlns:x=\"urn:x\">\n";
  for (size_t i = 0; text.size() < bytes; ++i)
    text += "  <item id=\"" + std::to_string(i) + "\" x:kind=\"book &amp; more\"><title>Title number " +
            std::to_string(i) + "</title><!-- note --><price>12.50</price></item>\n";
  return text + "</catalog>\n";
}

const std::string& Document() {
  static const std::string text = [] {
    if (const char* path = std::getenv("TQ_BENCH_XML")) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    }
    return MakeDocument(50u << 20);
  }();
  return text;
}

void BM_XmlLoad(benchmark::State& state) {
  const std::string& text = Document();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  for (auto _ : state) {
    XML::Document doc;
    doc.Load(stream.Get(), false);
    benchmark::DoNotOptimize(doc.GetRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
