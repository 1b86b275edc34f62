// Drawing and flattening pages of annotations that store no appearance, so that each is built
// from its geometry: squares by the thousand and one highlight of many quadrilaterals, at two
// sizes each so that the growth shows (both must stay linear). The page is opened from the same
// bytes for every iteration; opening is timed too, as a viewer or `orvane flatten` pays it.
//
//   annots_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/annot_fixtures.h"
#include "tests/pdf/document/dom_bytes.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

std::string Highlight(int quads) {
  std::string points;
  for (int i = 0; i < quads; ++i) {
    const std::string x = std::to_string(i % 500 * 1.2), x1 = std::to_string(i % 500 * 1.2 + 1);
    const std::string y = std::to_string(i / 500 % 600), y1 = std::to_string(i / 500 % 600 + 1);
    points += x + " " + y1 + " " + x1 + " " + y1 + " " + x + " " + y + " " + x1 + " " + y + " ";
  }
  return Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Annots [4 0 R] >>",
       "<< /Type /Annot /Subtype /Highlight /Rect [0 0 600 600] /C [1 1 0] /F 4 /QuadPoints [" + points +
           "] >>"});
}

void Draw(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = PDF::Test::Open(bytes);
    ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap =
        ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmapWhite(&matrix, 0, 0xFFFFFFFFu));
    benchmark::DoNotOptimize(bitmap.Get());
  }
}

void Flatten(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = PDF::Test::Open(bytes);
    ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
    benchmark::DoNotOptimize(page->FlattenAnnotations(0xFFFFFFFFu, 0, nullptr));
  }
}

void BM_DrawSquaresWithoutAppearance(benchmark::State& state) {
  Draw(state, Testing::SquaresWithoutAppearance(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DrawSquaresWithoutAppearance)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FlattenSquaresWithoutAppearance(benchmark::State& state) {
  Flatten(state, Testing::SquaresWithoutAppearance(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FlattenSquaresWithoutAppearance)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DrawHighlightWithoutAppearance(benchmark::State& state) {
  Draw(state, Highlight(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DrawHighlightWithoutAppearance)->Arg(40000)->Arg(250000)->Unit(benchmark::kMillisecond);

void BM_FlattenHighlightWithoutAppearance(benchmark::State& state) {
  Flatten(state, Highlight(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FlattenHighlightWithoutAppearance)->Arg(40000)->Arg(250000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
