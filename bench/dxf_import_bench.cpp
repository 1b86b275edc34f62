// DXF import: one drawing file imported into a new document and saved, as one run.
// usage: dxf_import_bench FILE [benchmark options]   (bench/dxf_compare.sh makes a 50 MB drawing)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

namespace {

// Holds the whole drawing, read once by main, so that the disk is not part of the timing. Each run
// copies it into a memory stream, imports it into a new document, places the resulting form on a
// new page and saves the document to memory.
std::string g_bytes;

void BM_ImportAndSave(benchmark::State& state) {
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    // The length is passed as 32 bits, so the drawing has to be smaller than 4 GiB.
    stream->Write(g_bytes.data(), static_cast<uint32_t>(g_bytes.size()));
    // Writing leaves the position at the end; the import has to read from the start.
    stream->Rewind();
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    ISmartPtr<IRefObject> form = doc->GetDom().GetDocProps()->ImportDXF(stream.Get(), 0);
    ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
    page->PlaceXObjectCore(form.Get(), tq_matrix(), false, 0);
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    doc->Save(out.Get());
    benchmark::DoNotOptimize(out->GetSize());
  }
  // The rate counts bytes of DXF read, not of the document written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes.size()));
}
BENCHMARK(BM_ImportAndSave)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dxf_import_bench FILE [benchmark options]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  g_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that cannot be opened and an empty one both end here.
  if (g_bytes.empty()) {
    std::fprintf(stderr, "dxf_import_bench: cannot read %s\n", argv[1]);
    return 2;
  }
  // Drops the file name before the library parses its options: with "bench a.dxf --x" the
  // arguments become "bench --x" and argc goes from 3 to 2.
  argv[1] = argv[0];
  benchmark::Initialize(&--argc, ++argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
