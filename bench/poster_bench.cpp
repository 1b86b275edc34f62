// Posters of the 20 pages of a file, each page on 2 x 2 A4 tiles, built through the public
// layout classes (a multi provider of 20 poster providers) and written as one PDF of 80 tiles;
// poster_compare.sh sets `mutool poster -x 2 -y 2` of the same pages beside it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/layout/layout_document.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/layout/layout_impl.h"
#include "engine/winrt/layout/provider_impl.h"
#include "tests/common/make_pdf.h"
#include "tq/uwp/layout/document.h"
#include "tq/uwp/layout/multi_provider.h"
#include "tq/uwp/layout/poster_provider.h"

namespace TQ {
namespace {

constexpr int kPages = 20;

std::string SourcePdf() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    // Objects 1 to 3 are the catalog, the page tree and the font, so page p takes number 4 + 2p
    // and its content the next one: p = 0 gives 4 and 5, p = 19 gives 42 and 43. The two push_back
    // calls below must keep that order, or the references point at the wrong objects.
    const int page = 4 + 2 * p;
    kids += std::to_string(page) + " 0 R ";
    const std::string text = "BT /F1 96 Tf 72 400 Td (Page " + std::to_string(p + 1) +
                             ") Tj ET 0 0 1 rg 72 72 200 200 re f 0 g 300 600 m 500 800 l S";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  // Fills the slot left empty above, since the kids are known only after the loop. The MediaBox
  // stands here once and each page inherits it.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
               " /MediaBox [0 0 595.3 841.9] >>";
  return Testing::MakePdf(objects);
}

ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, so a reader would otherwise find nothing.
  stream->Rewind();
  return stream;
}

void BM_PosterOf20Pages(benchmark::State& state) {
  const std::string bytes = SourcePdf();
  for (auto _ : state) {
    // Opening the source is part of the measured time; only building its bytes stays outside the
    // loop.
    ISmartPtr<PDF::CDoc> source = PDF::CDoc::CreateNew();
    source->Open(StreamOf(bytes).Get());
    auto layout = UWP::Layout::WrapLayoutDocument(MakeRef<Layout::CLayoutDocument>());
    layout->PutSource(UWP::WrapDocument(ISmartPtr<IBaseDocument>(source.Get())).Get());
    auto multi = Platform::RtAs<UWP::Layout::MultiProvider>(layout->CreateProvider(Layout::LayoutProviderMulti));
    for (int p = 0; p < kPages; ++p) {
      auto poster = Platform::RtAs<UWP::Layout::PosterProvider>(multi->AddProvider(Layout::LayoutProviderPoster));
      // The page index p differs for each provider, so the 20 posters cover the 20 pages once
      // each.
      poster->SetPageSet(9, Platform::HString(), p, false);
      poster->SetSheet(595.3, 841.9, 0, 0, 0, 0);
      poster->SetGlueZone(0, nullptr, false);
      poster->SetCutLine(0, nullptr, 1);
      // The poster is twice the sheet each way, 2 x 595.3 = 1190.6 and 2 x 841.9 = 1683.8, which
      // with zero sheet margins gives 2 x 2 tiles.
      poster->SetPoster(false, 1190.6, 1683.8, 0, 0, 0, 0);
    }
    const uint32_t made = multi->ProducePages(0);
    // Four tiles for each of 20 pages make 80; another number means the run measures different
    // work from the peer's, so it is reported as an error instead of a time.
    if (made != 4 * kPages) {
      state.SkipWithError("the posters gave another number of tiles");
      return;
    }
    // The layout document serves as the source of the combine, so its tiles become pages of a new
    // PDF, which is saved after EndCombine.
    ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
    target->BeginCombine(UWP::UnwrapDocument(layout.Get()), 0x3F);
    target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
    target->EndCombine();
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    target->Save(out.Get());
    benchmark::DoNotOptimize(out->GetSize());
  }
}
BENCHMARK(BM_PosterOf20Pages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace TQ

BENCHMARK_MAIN();
