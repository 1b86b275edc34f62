// A page of 2,000 shapes of every built figure and line, turned 37°: made, rebuilt, written into
// the page content and saved, then the saved file opened and its page drawn from its rich content
// at 150 dpi into a memory bitmap. bench/shape_page_compare.sh sets the whole beside
// `mutool draw -r 150` of the same saved page; with TQ_BENCH_SHAPES_OUT set, the saved file is
// also written there for it.
//
// BM_BuildSaveAndDrawShapePage: the whole round, per iteration.
// BM_BuildAndSaveShapePage: making, rebuilding and saving alone.
// BM_BuildSaveAndDrawFamilyPage: the same round for a page of the arrows, callouts, balloons and
// decorative figures, 20 of each built code (TQ_BENCH_FAMILIES_OUT receives its file).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/pen.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

namespace {

constexpr int kShapes = 2000;
constexpr uint32_t kRichFormat = 0x0C;

// The figures and lines the first page takes its shapes from in turn.
const std::vector<int32_t>& BasicCodes() {
  static const std::vector<int32_t> codes = {Content::ShapeRect,
                                             Content::ShapeCircle,
                                             Content::ShapeTriangle,
                                             Content::ShapeRhombus,
                                             Content::ShapeTrapezoid,
                                             Content::ShapeParallelogram,
                                             Content::ShapeRegularPentagon,
                                             Content::ShapeHexagon,
                                             Content::ShapeOctagon,
                                             Content::ShapeLine,
                                             Content::ShapeArc,
                                             Content::ShapeCurve,
                                             Content::ShapeElbow};
  return codes;
}

// Every other built box shape (arrows, callouts, balloons, decorative figures), 20 of each code
// one after another, up to 1,000 shapes.
const std::vector<int32_t>& FamilyCodes() {
  static const std::vector<int32_t> codes = [] {
    std::vector<int32_t> out;
    uint32_t count = 0;
    const Content::CShapeTypeInfo* rows = Content::ShapeTypes(count);
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t code = rows[i].code;
      if (!Content::IsShapeTypeBuilt(code) || code == Content::ShapeTextBlock ||
          code == Content::ShapeTable ||
          std::find(BasicCodes().begin(), BasicCodes().end(), code) != BasicCodes().end())
        continue;
      for (int k = 0; k < 20 && out.size() < 1000; ++k) out.push_back(code);
    }
    return out;
  }();
  return codes;
}

// The saved file of a page of `shapes` shapes, 40 to a row, taking the codes in turn.
std::string BuildAndSave(const std::vector<int32_t>& codes, int shapes) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage()->SetMediaBox(tq_rect(0, 0, 612, 792));
  ISmartPtr<PDF::CPage> page =
      PDF::CPage::GetOrCreatePage(doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
  {
    auto content = ISmartPtr<Content::IRichContentEx>::Adopt(
        dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(kRichFormat)));
    if (!content) ThrowEngineError(ErrorInvalidUse);
    Content::IRichCollectionEx* root = content->GetRootCollection();
    ColorRecord black{}, grey{};
    black.tag = grey.tag = ColorTagGrayFloat;
    grey.SetFloat(0, 0.6f);
    for (int i = 0; i < shapes; ++i) {
      const int32_t code = codes[static_cast<size_t>(i) % codes.size()];
      auto* group = static_cast<Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), code));
      Content::IShapeObject* shape = group ? group->GetShapeObject() : nullptr;
      if (!shape) ThrowEngineError(ErrorInvalidUse);
      // Stroked in black, the closed figures filled in grey.
      Content::IRichCollectionEx* children = group->GetChildren();
      if (auto* first = dynamic_cast<Content::IRichVectorEx*>(children->GetCount() ? children->GetAt(0) : nullptr)) {
        first->SetPen(content->CreatePen(0.5));
        first->SetStrokeBrush(content->CreateSolidBrush(black));
        if (code >= Content::ShapeCircle) first->SetFillBrush(content->CreateSolidBrush(grey));
      }
      shape->SetPosition({12.0 + (i % 40) * 14.8, 12.0 + (i / 40) * 15.4});
      shape->SetSize({11, 9});
      shape->SetAngle(37);
      shape->UpdateGroup();
    }
    content->SetModified();
    page->CommitRichContent();
  }
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  doc->Save(out.Get());
  std::string bytes(static_cast<size_t>(out->GetSize()), '\0');
  out->Rewind();
  out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The saved page opened again and drawn from its rich content at 150 dpi on white.
void Draw(const std::string& file) {
  ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
  source->Write(file.data(), static_cast<uint32_t>(file.size()));
  source->Rewind();
  ISmartPtr<IStream> stream(source.Get());
  PDF::CDom dom;
  dom.Load(stream);
  ISmartPtr<PDF::IPageEx> page = dom.GetDocProps()->GetPageTree()->GetPage(0);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 150, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
      PDF::RenderRichPage(page.Get(), matrix, Graphics::RenderFlagBlend));
  benchmark::DoNotOptimize(bitmap.Get());
}

void BM_BuildSaveAndDrawShapePage(benchmark::State& state) {
  static bool written = false;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = BuildAndSave(BasicCodes(), kShapes);
    Draw(file);
    bytes = file.size();
    if (!written) {
      written = true;
      if (const char* path = std::getenv("TQ_BENCH_SHAPES_OUT")) std::ofstream(path, std::ios::binary) << file;
    }
  }
  state.counters["file bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildSaveAndDrawShapePage)->Unit(benchmark::kMillisecond);

void BM_BuildAndSaveShapePage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BuildAndSave(BasicCodes(), kShapes));
}
BENCHMARK(BM_BuildAndSaveShapePage)->Unit(benchmark::kMillisecond);

// The page of the other families: 20 shapes of each of their built codes.
void BM_BuildSaveAndDrawFamilyPage(benchmark::State& state) {
  static bool written = false;
  const std::vector<int32_t>& codes = FamilyCodes();
  if (codes.empty()) {
    state.SkipWithError("no such shapes built");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = BuildAndSave(codes, static_cast<int>(codes.size()));
    Draw(file);
    bytes = file.size();
    if (!written) {
      written = true;
      if (const char* path = std::getenv("TQ_BENCH_FAMILIES_OUT"))
        std::ofstream(path, std::ios::binary) << file;
    }
  }
  state.counters["file bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildSaveAndDrawFamilyPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
