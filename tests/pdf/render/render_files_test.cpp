// The rendering test files (tests/data/make_render_fixtures.py) drawn through the engine: the
// quality levels agree pixel for pixel, tiling cells repeat at their step, and hostile files
// end quickly in bounded memory with the page drawn or a clean engine error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"

namespace TQ {
namespace PDF {
namespace {

const std::string kFolder = TQ_RENDER_FIXTURE_DIR;

struct Fixture {
  std::string file;
  std::string kind;
  std::string traits;
  bool Has(const std::string& trait) const {
    return ("," + traits + ",").find("," + trait) != std::string::npos;
  }
};

std::vector<Fixture> Manifest() {
  std::vector<Fixture> fixtures;
  std::ifstream in(kFolder + "/manifest.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Fixture f;
    if (fields >> f.file >> f.kind >> f.traits) fixtures.push_back(f);
  }
  return fixtures;
}

// RGB rows of a page drawn on white at `dpi`, at quality level 0 (one block) or higher.
struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t status = 0;
};

Pixels Read(Graphics::IBitmapDataEx* bitmap) {
  Pixels out;
  ISmartPtr<Graphics::IBitmapDataEx> rgb(bitmap);
  if (bitmap->GetFormat() != Graphics::BitmapRGB) rgb = bitmap->ConvertTo(Graphics::BitmapRGB);
  out.width = rgb->GetWidth();
  out.height = rgb->GetHeight();
  out.rgb.resize(size_t{out.width} * out.height * 3);
  for (uint32_t y = 0; y < out.height; ++y) {
    const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    std::copy(row, row + size_t{out.width} * 3, out.rgb.begin() + size_t{y} * out.width * 3);
  }
  rgb->GetRow(-1);
  return out;
}

Pixels Render(IPageEx* page, double dpi, int32_t level) {
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, dpi, 1, 0, 0);
  if (level == 0) {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
        page->RenderToBitmapWhite(&matrix, Graphics::RenderFlagBlend, 0));
    Pixels out = Read(bitmap.Get());
    out.status = static_cast<uint32_t>(page->GetLastRenderStatus());
    return out;
  }
  tq_rect box;
  page->GetPageBox(box);
  matrix.TransformRect(box);
  uint32_t width = 0, height = 0;
  BitmapExtent(box, width, height);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96, 96, false);
  context->SetQualityLevel(level);
  context->BeginDraw();
  context->Clear(OpaqueWhite(), true, 1.0);
  context->EndDraw();
  if (page->Draw(context.Get(), matrix, Graphics::RenderFlagBlend, 0)) {
    while (context->RenderStep(false)) {
    }
  }
  ISmartPtr<Graphics::IBitmapDataEx> bitmap(context->CreateStreamBitmap(false));
  Pixels out = Read(bitmap.Get());
  out.status = context->GetStatus();
  return out;
}

size_t DarkPixels(const Pixels& p) {
  size_t n = 0;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    n += (p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2]) < 600 ? 1 : 0;
  return n;
}

TEST(RenderFiles, QualityLevelsDrawTheSamePixels) {
  for (const Fixture& f : Manifest()) {
    if (f.kind == "hostile" || f.Has("blend")) continue;
    SCOPED_TRACE(f.file);
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile((kFolder + "/" + f.file).c_str());
    ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
    const Pixels whole = Render(page.Get(), 72, 0);
    const Pixels blocks = Render(page.Get(), 72, 12);
    ASSERT_EQ(whole.width, blocks.width);
    ASSERT_EQ(whole.height, blocks.height);
    size_t differing = 0;
    for (size_t i = 0; i < whole.rgb.size(); ++i) differing += whole.rgb[i] != blocks.rgb[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
  }
}

// A 10-unit uncoloured cell holding one bar of 2 units: the bars' left edges step by 10·R/72.
TEST(RenderFiles, TilingCellsRepeatAtTheirStep) {
  for (double dpi : {72.0, 150.0}) {
    SCOPED_TRACE(dpi);
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile((kFolder + "/tiling_period.pdf").c_str());
    ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
    const Pixels p = Render(page.Get(), dpi, 0);
    const uint32_t y = p.height / 2;
    std::vector<double> edges;
    bool dark = false;
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t* px = &p.rgb[(size_t{y} * p.width + x) * 3];
      const bool now = px[0] < 128;
      if (now && !dark) edges.push_back(x);
      dark = now;
    }
    ASSERT_GE(edges.size(), 5u) << "no bars drawn";
    const double step = 10 * dpi / 72;
    for (size_t i = 1; i < edges.size(); ++i) {
      // Pixel edges of a step that is not whole fall on either side: half a pixel each way,
      // rounded out to whole pixels.
      EXPECT_NEAR(edges[i] - edges[i - 1], step, 1.0) << "bar " << i;
    }
    EXPECT_NEAR((edges.back() - edges.front()) / static_cast<double>(edges.size() - 1), step, 0.5);
  }
}

// Every hostile file: each page drawn within two seconds and 1 GB, without an engine error, and
// what the page draws after the hostile part is there (a pixel of it, counted from the top left).
TEST(RenderFiles, HostileFilesEndQuicklyInBoundedMemory) {
  struct After {
    const char* file;
    uint32_t x, y;
  };
  const After drawnAfter[] = {
      {"hostile_form_cycles.pdf", 125, 75}, {"hostile_inline_huge.pdf", 10, 190},
      {"hostile_nested_q.pdf", 35, 165},    {"hostile_deep_ve.pdf", 125, 75},
      {"hostile_cm_huge.pdf", 20, 180},     {"hostile_tj_operator.pdf", 40, 160},
      {"hostile_deep_array.pdf", 170, 30},  {"hostile_shading_outputs.pdf", 40, 160},
  };
  for (const Fixture& f : Manifest()) {
    if (f.kind != "hostile") continue;
    SCOPED_TRACE(f.file);
    double slowest = 0;
    std::vector<Pixels> first;
    auto timed = [&](IPageEx* page, int32_t level) {
      Pixels drawn;
      slowest = std::max(slowest, Testing::CpuSeconds([&] { drawn = Render(page, 72, level); }));
      if (level == 0) first.push_back(std::move(drawn));
    };
    int32_t error = 0;
    const int64_t peak = Testing::HeapPeak::Of([&] {
      try {
        std::unique_ptr<CDom> dom = Sample::OpenDocumentFile((kFolder + "/" + f.file).c_str());
        CPages* pages = dom->GetDocProps()->GetPageTree();
        for (uint32_t i = 0; i < pages->GetCount(); ++i) {
          ISmartPtr<IPageEx> page = pages->GetPage(i);
          timed(page.Get(), 0);
          timed(page.Get(), 12);
        }
      } catch (const IException& e) {
        error = e.GetCode();
      }
    });
    // The fan-out file draws until the page's work budget is spent: the budget bounds it, and
    // how long the budget takes is the benchmarks' business.
    const double limit = f.file == "hostile_form_fanout.pdf" ? 10.0 : 2.0;
    EXPECT_LT(slowest, limit * Testing::kSanitizerSlowdown);
    EXPECT_LT(peak, int64_t{1} << 30);
    EXPECT_EQ(error, 0);
    for (const After& after : drawnAfter) {
      if (f.file != after.file) continue;
      ASSERT_FALSE(first.empty());
      const Pixels& p = first[0];
      ASSERT_LT(after.x, p.width);
      ASSERT_LT(after.y, p.height);
      const uint8_t* px = &p.rgb[(size_t{after.y} * p.width + after.x) * 3];
      EXPECT_LT(px[0] + px[1] + px[2], 600) << "the rest of the page is not drawn";
    }
  }
}

// One form on two pages, both pages drawn block by block and interleaved: each is drawn.
TEST(RenderFiles, OneFormOnTwoPagesDrawsOnBothWhenInterleaved) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile((kFolder + "/hostile_shared_form.pdf").c_str());
  CPages* pages = dom->GetDocProps()->GetPageTree();
  ASSERT_EQ(pages->GetCount(), 2u);
  ISmartPtr<Graphics::CD2DBitmapContext> contexts[2];
  ISmartPtr<IPageEx> both[2] = {pages->GetPage(0), pages->GetPage(1)};
  bool running[2];
  for (int i = 0; i < 2; ++i) {
    contexts[i] = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(200, 200, 96, 96, false);
    contexts[i]->SetQualityLevel(12);
    contexts[i]->BeginDraw();
    contexts[i]->Clear(OpaqueWhite(), true, 1.0);
    contexts[i]->EndDraw();
    tq_matrix matrix;
    both[i]->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    running[i] = both[i]->Draw(contexts[i].Get(), matrix, Graphics::RenderFlagBlend, 0);
  }
  while (running[0] || running[1]) {
    for (int i = 0; i < 2; ++i) {
      if (running[i]) running[i] = contexts[i]->RenderStep(false);
    }
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap(contexts[i]->CreateStreamBitmap(false));
    EXPECT_GT(DarkPixels(Read(bitmap.Get())), 200 * 200 / 8u);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
