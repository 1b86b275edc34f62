// Text extraction of whole documents, counted per document. The files are those listed in
// TQ_BENCH_TEXT (colon-separated); each run opens the document from memory, as the peers open
// theirs from the file.
//
// BM_DocumentText/FLAGS: every page's text through the page's text query (0x500 and 0x3500).
// BM_AllGlyphQuads: every glyph's quad of every page, as the renderer collects them (flag 0x10,
//   one quad per glyph, no text assembly).
// BM_LongLine: one line of 200,000 glyphs in words of five, with 0x3500.
// bench/text_compare.sh sets them side by side with pdftotext -raw, mutool draw -F txt and
// mutool trace on the same files.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/make_pdf.h"
#include "bench/listed_files.h"

using namespace TQ;

namespace {

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return ISmartPtr<IStream>(s.Get());
}

std::vector<std::string> ListedFiles() { return Bench::ListedFiles("TQ_BENCH_TEXT"); }

// One page showing `glyphs` glyphs on one line, in words of five.
std::string LongLinePdf(uint32_t glyphs) {
  std::string content = "BT /F1 1 Tf 0 400 Td (";
  for (uint32_t k = 0; k < glyphs / 5; ++k) content += "abcd ";
  content += ") Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents "
      "4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  return Testing::MakePdf(objects);
}

size_t DocumentText(const std::string& file, uint32_t flags) {
  ISmartPtr<IStream> source = StreamOf(file);
  PDF::CDom dom;
  dom.Load(source);
  size_t characters = 0;
  for (PDF::IDictionary* dictionary : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
    PDF::CPage* page = PDF::CPage::FromDictionary(dictionary);
    ISmartPtr<IStr> text = page->ExtractText(PDF::TextOptions{flags});
    characters += GetRefStringText(text.Get()).size();
  }
  return characters;
}

void BM_DocumentText(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_TEXT");
    return;
  }
  size_t characters = 0;
  for (auto _ : state) {
    characters = 0;
    for (const std::string& file : files)
      characters += DocumentText(file, static_cast<uint32_t>(state.range(0)));
  }
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_DocumentText)->Arg(0x500)->Arg(0x3500)->Unit(benchmark::kMillisecond);

void BM_AllGlyphQuads(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_TEXT");
    return;
  }
  size_t quads = 0;
  for (auto _ : state) {
    quads = 0;
    for (const std::string& file : files) {
      ISmartPtr<IStream> source = StreamOf(file);
      PDF::CDom dom;
      dom.Load(source);
      for (PDF::IDictionary* dictionary : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
        PDF::CPage* page = PDF::CPage::FromDictionary(dictionary);
        ISmartPtr<Graphics::IRegionEx> sink = CApp::Instance()->GetFactory()->CreateRegion();
        PDF::Content::CTextGeometryExtractor extractor(0x10);
        tq_matrix identity;
        extractor.BeginPage(sink.Get(), page->GetContentStream()->GetOperators(),
                            page->GetResources(false, false), identity);
        quads += sink->GetCount();
      }
    }
  }
  state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_AllGlyphQuads)->Unit(benchmark::kMillisecond);

void BM_LongLine(benchmark::State& state) {
  const std::string file = LongLinePdf(200000);
  size_t characters = 0;
  for (auto _ : state) characters = DocumentText(file, 0x3500);
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_LongLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
