// Whole-document work of the optimizer and the PDF/A conversion, in process: rebuilding the page
// tree and cleaning a 2,000-page file, and converting a 200-page file to PDF/A 2b, each saved to
// memory. bench/pdfa_compare.sh times the host commands beside qpdf and Ghostscript on the same
// kind of files (targets: at most 1.0x). The files here carry their own PDF/A output intent, so
// no profile is read.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// `pages` pages in inner nodes of 50 that hold MediaBox and Resources; each page draws a CMYK
// square, a transparent one and carries a script trigger and a thumbnail.
std::string ManyPages(int pages) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1"
      " /DestOutputProfile 3 0 R >>] /OpenAction << /S /JavaScript /JS (x) >> >>",
      "", "<< /N 3 /Length 4 >>\nstream\nicc!\nendstream", "<< /Type /ExtGState /ca 0.5 /BM /Multiply >>",
      "<< /Length 49 >>\nstream\n0 0 1 0 k 10 10 50 50 re f /G gs 1 g 0 0 5 5 re f\nendstream"};
  const int nodes = (pages + 49) / 50;
  std::string rootKids;
  for (int n = 0; n < nodes; ++n) {
    const int node = static_cast<int>(objects.size()) + 1;
    rootKids += std::to_string(node) + " 0 R ";
    const int count = std::min(50, pages - n * 50);
    std::string kids;
    for (int i = 0; i < count; ++i) kids += std::to_string(node + 1 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(count) + " /Kids [" + kids +
                      "] /MediaBox [0 0 612 792] /Resources << /ExtGState << /G 4 0 R >> >> >>");
    for (int i = 0; i < count; ++i)
      objects.push_back("<< /Type /Page /Parent " + std::to_string(node) +
                        " 0 R /Contents 5 0 R /Thumb 3 0 R /AA << /O << /S /JavaScript /JS (y) >> >> >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + rootKids + "] /Count " + std::to_string(pages) + " >>";
  return Testing::MakePdf(objects);
}

std::unique_ptr<CDom> OpenBytes(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> input(stream.Get());
  auto dom = std::make_unique<CDom>();
  dom->Load(input);
  return dom;
}

void Save(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  benchmark::DoNotOptimize(saved->GetSize());
}

void BM_OptimizeTreeAndClean2000Pages(benchmark::State& state) {
  const std::string file = ManyPages(2000);
  for (auto _ : state) {
    auto dom = OpenBytes(file);
    COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
    optimizer->CleanDocument(0x0F);
    optimizer->OptimizePageTree(0x03);
    optimizer->CleanLinks(0x01);
    optimizer->CleanStructure(0x02);
    Save(*dom);
  }
}
BENCHMARK(BM_OptimizeTreeAndClean2000Pages)->Unit(benchmark::kMillisecond);

void BM_ConvertPDFA2b200Pages(benchmark::State& state) {
  const std::string file = ManyPages(200);
  for (auto _ : state) {
    auto dom = OpenBytes(file);
    dom->GetDocProps()->ConvertToPDFA(0x2B, 0, nullptr);
    Save(*dom);
  }
}
BENCHMARK(BM_ConvertPDFA2b200Pages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
