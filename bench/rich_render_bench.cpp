// Every page of whole documents drawn from its rich content by the rich content renderer at
// 150 dpi into a memory bitmap, as `mutool draw -r 150` draws the files. The files are those
// listed in TQ_BENCH_RICH (colon-separated); each run opens the documents from memory.
//
// BM_DrawEveryPageFromRichContent: conversion and drawing of every page.
// BM_DrawEveryPage: the page renderer on the same pages, for the share the rich route adds.
// bench/rich_render_compare.sh sets the rich route beside `mutool draw` (time and peak memory).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/listed_files.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

namespace {

std::vector<std::string> ListedFiles() { return Bench::ListedFiles("TQ_BENCH_RICH"); }

// Pages drawn at 150 dpi on white, from their rich content or by the page renderer.
void DrawEveryPage(benchmark::State& state, bool rich) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_RICH");
    return;
  }
  size_t pages = 0, failed = 0;
  for (auto _ : state) {
    pages = failed = 0;
    for (const std::string& file : files) {
      ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
      source->Write(file.data(), static_cast<uint32_t>(file.size()));
      source->Rewind();
      ISmartPtr<IStream> stream(source.Get());
      PDF::CDom dom;
      try {
        dom.Load(stream);
      } catch (const CException&) {
        ++failed;
        continue;
      }
      PDF::CPages* tree = dom.GetDocProps()->GetPageTree();
      for (uint32_t i = 0; i < tree->GetCount(); ++i) {
        try {
          ISmartPtr<PDF::IPageEx> page = tree->GetPage(i);
          tq_matrix matrix;
          page->GetPageMatrix(matrix, 0, 150, 1, 0, 0);
          if (!rich) {
            ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
                page->RenderToBitmapWhite(&matrix, Graphics::RenderFlagBlend, 0));
            benchmark::DoNotOptimize(bitmap.Get());
          } else {
            ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
                PDF::RenderRichPage(page.Get(), matrix, Graphics::RenderFlagBlend));
            benchmark::DoNotOptimize(bitmap.Get());
          }
          page->Compact(PDF::CPages::kDefaultCompactFlags);
          ++pages;
        } catch (const CException&) {
          ++failed;
        }
      }
    }
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["failed pages"] = static_cast<double>(failed);
}

void BM_DrawEveryPageFromRichContent(benchmark::State& state) { DrawEveryPage(state, true); }
BENCHMARK(BM_DrawEveryPageFromRichContent)->Unit(benchmark::kMillisecond);

void BM_DrawEveryPage(benchmark::State& state) { DrawEveryPage(state, false); }
BENCHMARK(BM_DrawEveryPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
