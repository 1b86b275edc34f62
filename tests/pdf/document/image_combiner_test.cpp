// The image combiner driven through a PDF document's combine: page sizes from the frames'
// resolutions, the insertion index checks, the progress callback and frames past the pixel
// budget.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/documents/image_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"

namespace TQ {
namespace PDF {
namespace {

using Graphics::IBitmapDataEx;
using Testing::ErrorOf;

IAppFactory* Factory() { return CApp::Instance()->GetFactory(); }

ISmartPtr<IBitmapDataEx> Frame(uint32_t w, uint32_t h) {
  const std::vector<uint8_t> pixels(size_t{w} * h, 0x80);
  return Factory()->CreateBitmap(w, h, Graphics::BitmapGray8, pixels.data());
}

// An image document of the frames, each at its own resolution (set after the document took
// them: the document gives every frame one resolution and refuses the odd ones).
ISmartPtr<IImageDocument> Document(const std::vector<ISmartPtr<IBitmapDataEx>>& frames,
                                   const std::vector<double>& dpi) {
  for (size_t i = 1; i < frames.size(); ++i) frames[i - 1]->SetNextFrame(frames[i].Get());
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  document->SetImage(frames.front().Get(), 72);
  for (size_t i = 0; i < frames.size(); ++i) frames[i]->SetResolutionExact(dpi[i]);
  return document;
}

CPages* Pages(CDoc& doc) { return doc.GetDom().GetDocProps()->GetPageTree(); }

tq_rect PageBox(CDoc& doc, uint32_t index) {
  tq_rect box;
  Pages(doc)->GetPage(index)->GetPageBox(box);
  return box;
}

class CStopAt final : public ICombineStatus {
 public:
  explicit CStopAt(uint32_t stop) : m_stop(stop) {}
  bool OnProgress(uint32_t done, uint32_t total) override {
    calls.push_back({done, total});
    return done < m_stop;
  }
  std::vector<std::pair<uint32_t, uint32_t>> calls;

 private:
  uint32_t m_stop;
};

TEST(ImageCombiner, PagesTakeTheSizeOfTheFrameAtItsOwnResolution) {
  CApp::Instance();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    uint32_t w, h;
    double dpi;
    double width, height;
  };
  // Resolutions that are no usable number count as 72 dots per inch; one stored as whole dots
  // per metre (2834 for 72, 5905 for 150) is the whole figure it stands for, another stays.
  const Case cases[] = {
      {2480, 3508, 300, 595.2, 841.92}, {100, 50, 72, 100, 50},     {300, 150, 150, 144, 72}, {64, 32, 0, 64, 32},
      {64, 32, -300, 64, 32},           {64, 32, nan, 64, 32},      {64, 32, inf, 64, 32},
      {120, 80, 2834 * 0.0254, 120, 80}, {300, 150, 5905 * 0.0254, 144, 72},
      {100, 50, 96.5, 100 * 72 / 96.5, 50 * 72 / 96.5},
  };
  std::vector<ISmartPtr<IBitmapDataEx>> frames;
  std::vector<double> dpi;
  for (const Case& c : cases) {
    frames.push_back(Frame(c.w, c.h));
    dpi.push_back(c.dpi);
  }
  ISmartPtr<IImageDocument> source = Document(frames, dpi);
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  target->BeginCombine(source.Get(), 0x3F);
  target->CombineAllPages(0, 0, nullptr);
  target->EndCombine();
  ASSERT_EQ(Pages(*target)->GetCount(), std::size(cases));
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const tq_rect box = PageBox(*target, i);
    EXPECT_NEAR(box.x, 0, 1e-9);
    EXPECT_NEAR(box.y, 0, 1e-9);
    EXPECT_NEAR(box.width, cases[i].width, 0.005);
    EXPECT_NEAR(box.height, cases[i].height, 0.005);
  }
}

TEST(ImageCombiner, PagesGoWhereTheTargetIndexSaysAndNoFurther) {
  CApp::Instance();
  ISmartPtr<IImageDocument> source = Document({Frame(10, 20), Frame(30, 40)}, {72, 72});
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  Pages(*target)->AddNewPage();
  target->BeginCombine(source.Get(), 0);
  // One above the page count is past the end; the page count itself appends.
  EXPECT_EQ(ErrorOf([&] { target->CombinePage(0, 2, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { target->CombinePage(2, 0, 0); }), ErrorOutOfRange);
  EXPECT_EQ(Pages(*target)->GetCount(), 1u);
  target->CombinePage(1, 1, 0);
  target->CombinePage(0, 0, 0);
  target->EndCombine();
  ASSERT_EQ(Pages(*target)->GetCount(), 3u);
  EXPECT_NEAR(PageBox(*target, 0).width, 10, 1e-9);
  EXPECT_NEAR(PageBox(*target, 2).height, 40, 1e-9);
}

TEST(ImageCombiner, ProgressCallbackStopsTheLoopAndTheCombineStillEnds) {
  CApp::Instance();
  ISmartPtr<IImageDocument> source = Document({Frame(10, 10), Frame(20, 20), Frame(30, 30)}, {72, 72, 72});
  for (uint32_t stop : {0u, 2u}) {
    SCOPED_TRACE(stop);
    ISmartPtr<CDoc> target = CDoc::CreateNew();
    CStopAt status(stop);
    target->BeginCombine(source.Get(), 0);
    target->CombineAllPages(0, 0, &status);
    EXPECT_NO_THROW(target->EndCombine());
    EXPECT_EQ(Pages(*target)->GetCount(), stop);
    ASSERT_EQ(status.calls.size(), stop + 1);
    EXPECT_EQ(status.calls.back(), std::make_pair(stop, 3u));
  }
}

TEST(ImageCombiner, FramePastThePixelBudgetIsRefusedBeforeItsPixelsAreRead) {
  CApp::Instance();
  // Rows that were never stored: nothing may try to read them.
  ISmartPtr<IBitmapDataEx> huge =
      MakeRef<Graphics::CStreamBitmap>(CMemoryStream::Create().Get(), 65535, 65535, Graphics::BitmapRGB);
  ISmartPtr<IImageDocument> source = Document({huge, Frame(8, 8)}, {300, 72});
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  int64_t peak = 0;
  const double seconds = Testing::CpuSeconds([&] {
    peak = Testing::HeapPeak::Of([&] {
      target->BeginCombine(source.Get(), 0);
      EXPECT_EQ(ErrorOf([&] { target->CombineAllPages(0, 0, nullptr); }), ErrorOutOfMemory);
      target->EndCombine();
    });
  });
  EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
  EXPECT_LT(peak, int64_t{64} << 20);
  EXPECT_EQ(Pages(*target)->GetCount(), 0u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
