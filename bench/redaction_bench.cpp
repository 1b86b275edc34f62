// Redaction of one area over a text page: the processor alone (the page's content parsed once per
// iteration from the same bytes), for a page of 60 lines of Helvetica text with a fill and a
// stroke crossing the area.
//
//   redaction_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// The text lines have their baselines 12 points apart, from y = 760 down to 760 - 59 * 12 = 52.
// The fill covers x 100 to 400 and y 300 to 340, and the stroke runs along y = 250, so both cross
// the area that BM_RedactTextPage removes.
std::string PageContent() {
  std::string content = "BT 12 TL 40 760 Td /F1 10 Tf ";
  for (int i = 0; i < 60; ++i) content += "(The quick brown fox jumps over the lazy dog 0123456789) Tj T* ";
  return content + "ET 100 300 300 40 re f 2 w 80 250 m 450 250 l S";
}

std::unique_ptr<CDom> OnePageDocument(const std::string& content) {
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  auto add = [&](const std::string& body) {
    // The offset is taken before the body is appended, so it points at the "N 0 obj" header. The
    // new length of offsets is the object number, so the add calls must stay in the order that the
    // references 2 0 R, 3 0 R and 4 0 R expect.
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> >>");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const size_t xref = pdf.size();
  // The count includes the free entry 0: four objects give "0 5", and /Size below is the same 5.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, which the padding to ten digits and the
    // space before the newline ensure.
    snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(pdf.data(), static_cast<uint32_t>(pdf.size()));
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  auto dom = std::make_unique<CDom>();
  dom->Load(source);
  return dom;
}

void BM_RedactTextPage(benchmark::State& state) {
  const std::string content = PageContent();
  std::unique_ptr<CDom> dom = OnePageDocument(content);
  IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  IResources* resources = GetContentResources(page->GetDictionary("Resources"), page);
  ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  // Corners run upper left, upper right, lower left, lower right. The area takes in the baselines
  // from 700 to 232, 40 of the 60 lines.
  region->Add(tq_quad{{{150, 700}, {220, 700}, {150, 230}, {220, 230}}});
  for (auto _ : state) {
    // A new stream is parsed in each iteration, so no run starts from operators that an earlier
    // run has processed.
    ISmartPtr<PDF::Content::CContentStream> stream = MakeRef<PDF::Content::CContentStream>(4u);
    ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
    bytes->Write(content.data(), static_cast<uint32_t>(content.size()));
    bytes->Rewind();
    stream->ParseData(bytes.Get(), nullptr);
    PDF::Content::CContentProcessState processState;
    PDF::Content::InitContentRemovalState(processState, region.Get());
    benchmark::DoNotOptimize(PDF::Content::ProcessContentOperators(processState, *stream, resources, true));
    PDF::Content::DestroyContentProcessState(processState);
  }
}
BENCHMARK(BM_RedactTextPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
