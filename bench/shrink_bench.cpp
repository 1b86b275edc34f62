// Re-encoding the streams of a document with Flate, in process: 200 content streams of text
// stored with the fastest deflate level, each re-encoded where that is shorter.
// bench/shrink_compare.sh times `orvane shrink --streams 0x10` on a 100 MB file beside
// `qpdf --recompress-flate --compression-level=6` (target: at most 1.0x).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// Builds a PDF in memory with its page contents packed at deflate level 1, then times one
// recompression pass over it. Source writes the pages and packs their text through Deflated.
// BM_RecompressStreams calls Source once, then loads a new document from those bytes in every
// iteration while the clock is stopped.
constexpr int kStreams = 200;

std::string Deflated(const std::string& data, int32_t level) {
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  in->Write(data.data(), static_cast<uint32_t>(data.size()));
  // Writing has moved the position past the last byte, and the deflater is to read from the first.
  in->Rewind();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  Filters::ZStream deflater(in.Get(), true, level, false);
  deflater.Deflate(out.Get());
  deflater.End();
  std::string bytes(out->GetSize(), '\0');
  out->Rewind();
  out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::string Source() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int p = 0; p < kStreams; ++p) {
    // Objects 1 and 2 are the catalog and the page tree, so p = 0 takes 3 for the page and 4 for
    // its contents, and p = 199 takes 401 and 402. The two push_back calls below must keep this
    // order.
    const int page = 3 + 2 * p;
    kids += std::to_string(page) + " 0 R ";
    std::string text;
    // The line that reaches 64 KiB is kept whole, so a text can run slightly over. 10007 is prime,
    // so the numbers (0, 7919, 5831, ...) do not repeat within a page.
    for (int line = 0; text.size() < 64 * 1024; ++line)
      text += "BT /F1 10 Tf 40 " + std::to_string(700 - line % 60) + " Td (Page " + std::to_string(p) +
              " line " + std::to_string(line * 7919 % 10007) + ") Tj ET\n";
    const std::string data = Deflated(text, 1);
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                      data + "\nendstream");
  }
  // Object 2 had only an empty slot until now, because its Kids array is complete only after the
  // loop.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kStreams) +
               " /MediaBox [0 0 612 792] >>";
  return Testing::MakePdf(objects);
}

void BM_RecompressStreams(benchmark::State& state) {
  const std::string bytes = Source();
  for (auto _ : state) {
    state.PauseTiming();
    // Recompression changes the document, so a second pass over the same one would meet streams
    // already re-encoded.
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    ISmartPtr<IStream> input(stream.Get());
    CDom dom;
    dom.Load(input);
    state.ResumeTiming();
    dom.GetDocProps()->GetOptimizer()->RecompressStreams(0x10);
    benchmark::ClobberMemory();
  }
  // Throughput counts the size of the packed file, not of the inflated text.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_RecompressStreams)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
