// Image documents over frames made in memory and over a three-page TIFF that ImageMagick and
// tiffcp write: pages, resolutions and page matrices against tiffinfo and tiff2pdf's page boxes
// (pdfinfo), drawn pages against the source pixels (compare), and the limits and errors of the
// document and its viewable form.

#include "engine/documents/image_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/os/system_tools.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace {

using Graphics::IBitmapDataEx;
using Testing::ErrorOf;

// Asks the application singleton anew at each call, so helpers and tests hold no factory of their
// own and the application exists by the time the first object is made.
IAppFactory* Factory() { return CApp::Instance()->GetFactory(); }

// What a viewer is to a provider: an object it holds.
class CViewerStandIn final : public CRefCounter<IRefObject> {};

// A frame of w × h grey pixels at `dpi` (set exactly: the frames' own setter skips low values).
ISmartPtr<IBitmapDataEx> Frame(uint32_t w, uint32_t h, double dpi) {
  // The buffer holds one byte per pixel with no padding between rows. Widening w first keeps the
  // product out of 32-bit arithmetic.
  const std::vector<uint8_t> pixels(size_t{w} * h, 0x80);
  ISmartPtr<IBitmapDataEx> frame = Factory()->CreateBitmap(w, h, Graphics::BitmapGray8, pixels.data());
  frame->SetResolutionExact(dpi);
  return frame;
}

// Frames linked one after another; the first holds the rest.
ISmartPtr<IBitmapDataEx> Chain(const std::vector<ISmartPtr<IBitmapDataEx>>& frames) {
  // Links each frame to the one after it. A single frame passes through unlinked, but an empty
  // list must not be passed, since front() needs an element.
  for (size_t i = 1; i < frames.size(); ++i) frames[i - 1]->SetNextFrame(frames[i].Get());
  return frames.front();
}

// Adopts the reference that CreateViewable hands out, so callers must not release it again. An
// error raised by an empty document passes straight through, which the error tests rely on.
ISmartPtr<Viewer::IViewableDocument> ViewableOf(IImageDocument* document) {
  return ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
}

// The rectangle the page's corners map to.
tq_rect MappedPage(Viewer::IViewableDocument* view, uint32_t page, int32_t rotation, double resolution,
                   double zoom, double x, double y) {
  tq_matrix matrix;
  view->GetPageMatrix(page, matrix, rotation, resolution, zoom, x, y);
  double w = 0, h = 0;
  view->GetPageBox(page, w, h);
  // All four corners are mapped because a rotation changes which of them ends up at the top left.
  // A 200 × 100 page turned by 90 degrees still comes out as an upright rectangle, 100 wide and
  // 200 high.
  tq_point corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  matrix.TransformPoints(corners, 4);
  // The bounds start from a mapped corner and not from zero. Otherwise a page placed at (10, 20)
  // would wrongly stretch back to the origin.
  double left = corners[0].x, top = corners[0].y, right = left, bottom = top;
  for (const tq_point& p : corners) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  return {left, top, right - left, bottom - top};
}

// Builds a chain for each case with frames of different sizes (20 × 7, 30 × 8, 40 × 9), so a page
// that shows the wrong frame fails on its box as well as on the frame pointer.
TEST(ImageDocument, ViewableLaysTheFramesOutAsPages) {
  CApp::Instance();
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  EXPECT_EQ(document->GetType(), 41);
  struct Case {
    const char* name;
    std::vector<double> resolutions;
    uint32_t resolution;
  };
  // The document's resolution is the highest of its frames', cut to a whole number: 72, 300 and 96
  // give 300, and 150.9 gives 150. A result below one falls back to 96, and one too large for 32
  // bits stops at UINT32_MAX. The finest frame stands in the middle of the first case, so taking
  // just the first or last frame would fail.
  const Case cases[] = {
      {"the finest frame gives the units", {72, 300, 96}, 300}, {"fractions are cut off", {150.9, 72.5}, 150},
      {"frames below one dot per inch", {0.5, 0.25}, 96},       {"frames without a resolution", {0, 0}, 96},
      {"a resolution past 32 bits", {1e300}, UINT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ISmartPtr<IBitmapDataEx>> frames;
    for (size_t i = 0; i < c.resolutions.size(); ++i)
      frames.push_back(Frame(static_cast<uint32_t>(20 + 10 * i), static_cast<uint32_t>(7 + i), 72));
    // This must come before the loop below, because SetImage writes its own resolution, here 72,
    // into every frame of the chain.
    document->SetImage(Chain(frames).Get(), 72);
    // The frames' own resolutions after SetImage, as a caller that keeps each page's density sets them.
    for (size_t i = 0; i < frames.size(); ++i) frames[i]->SetResolutionExact(c.resolutions[i]);
    ISmartPtr<Viewer::IViewableDocument> view = ViewableOf(document.Get());
    EXPECT_EQ(view->GetType(), 1);
    EXPECT_EQ(view->GetResolution(), c.resolution);
    ASSERT_EQ(view->GetPageCount(), frames.size());
    for (uint32_t page = 0; page < frames.size(); ++page) {
      double w = 0, h = 0;
      view->GetPageBox(page, w, h);
      // Page boxes are in the frame's pixels, so the resolutions set above must not change them.
      EXPECT_EQ(w, 20 + 10 * page);
      EXPECT_EQ(h, 7 + page);
      WString label;
      view->GetPageLabel(label, page);
      // Labels count from 1. Building the expected text from a single character works for up to
      // nine pages; the cases here have at most three.
      EXPECT_TRUE(label == WString(1, static_cast<char16_t>(u'1' + page)));
      EXPECT_EQ(static_cast<CViewableImage*>(view.Get())->GetFrame(page), frames[page].Get());
    }
  }
}

// Maps whole pages through GetPageMatrix and compares the rectangles they cover. The scale is
// device resolution divided by the frame's own resolution, times the zoom.
TEST(ImageDocument, PageMatrixTakesEachFrameAtItsOwnResolution) {
  CApp::Instance();
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  ISmartPtr<IBitmapDataEx> first = Frame(200, 100, 72), second = Frame(30, 60, 72), third = Frame(10, 20, 72);
  document->SetImage(Chain({first, second, third}).Get(), 72);
  // Set after SetImage, which gave all three frames 72. The first frame keeps that value, so the
  // chain now holds 72, 300 and 0.
  second->SetResolutionExact(300);
  third->SetResolutionExact(0);
  ISmartPtr<Viewer::IViewableDocument> view = ViewableOf(document.Get());
  struct Case {
    const char* name;
    uint32_t page;
    int32_t rotation;
    double resolution, zoom, x, y;
    tq_rect expected;
  };
  // The offset is added after scaling: zoom 0.5 turns 200 × 100 into 100 × 50, still placed at (7,
  // -3). A turned page also has its top left corner at the offset, whichever way it turns. For
  // page 1, 300/300 times zoom 2 makes 30 × 60 into 60 × 120; using the first frame's 72 would
  // give 250 × 500.
  const Case cases[] = {
      {"scale 1", 0, 0, 72, 1, 0, 0, {0, 0, 200, 100}},
      {"300 device dpi scales by 300/72", 0, 0, 300, 1, 0, 0, {0, 0, 200 * 300 / 72.0, 100 * 300 / 72.0}},
      {"zoom and offset", 0, 0, 72, 0.5, 7, -3, {7, -3, 100, 50}},
      {"a quarter turn swaps the sides", 0, 90, 72, 1, 0, 0, {0, 0, 100, 200}},
      {"a quarter turn the other way", 0, -90, 72, 1, 10, 20, {10, 20, 100, 200}},
      {"a half turn keeps them", 0, 180, 72, 1, 0, 0, {0, 0, 200, 100}},
      {"the frame's resolution, not the document's", 1, 0, 300, 2, 0, 0, {0, 0, 60, 120}},
      {"a frame without a resolution is taken at 96 dpi", 2, 0, 96, 1, 0, 0, {0, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tq_rect r = MappedPage(view.Get(), c.page, c.rotation, c.resolution, c.zoom, c.x, c.y);
    // Compared with a tolerance because factors such as 300/72 have no exact binary value.
    EXPECT_NEAR(r.x, c.expected.x, 1e-9);
    EXPECT_NEAR(r.y, c.expected.y, 1e-9);
    EXPECT_NEAR(r.width, c.expected.width, 1e-9);
    EXPECT_NEAR(r.height, c.expected.height, 1e-9);
  }
}

// Tries both sides of each limit, and zero. An error code of 0 in a case means the call must
// succeed.
TEST(ImageDocument, SetImageTakesResolutionsFrom16To65536) {
  CApp::Instance();
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  // Known content for the document, so a refused call can be shown to leave the earlier image in
  // place.
  ISmartPtr<IBitmapDataEx> kept = Frame(5, 5, 72);
  document->SetImage(kept.Get(), 100);
  struct Case {
    uint32_t resolution;
    EngineErrorCode error;
  };
  for (const Case& c : {Case{15, ErrorInvalidParam}, Case{16, 0}, Case{65536, 0},
                        Case{65537, ErrorInvalidParam}, Case{0, ErrorInvalidParam}}) {
    SCOPED_TRACE(c.resolution);
    // The second frame starts at 200, a value none of the cases uses. Reading 200 after a refusal
    // shows that the resolution is checked before anything is written to the chain.
    ISmartPtr<IBitmapDataEx> first = Frame(3, 3, 72), second = Frame(4, 4, 200);
    Chain({first, second});
    EXPECT_EQ(ErrorOf([&] { document->SetImage(first.Get(), c.resolution); }), c.error);
    if (c.error) {
      EXPECT_EQ(document->GetImage().Get(), kept.Get()) << "the old image stays";
      EXPECT_EQ(second->GetResolution(), 200);
      continue;
    }
    EXPECT_EQ(document->GetImage().Get(), first.Get());
    EXPECT_EQ(first->GetResolution(), c.resolution);
    EXPECT_EQ(second->GetResolution(), c.resolution) << "every frame of the chain";
    // Puts the known image back, since the next case may be a refused one that expects to find it.
    document->SetImage(kept.Get(), 100);
  }
  // The resolution is valid here, so the null image alone must cause the error.
  EXPECT_EQ(ErrorOf([&] { document->SetImage(nullptr, 72); }), ErrorInvalidParam);
  EXPECT_EQ(document->GetImage().Get(), kept.Get());
}

// Follows one document from empty through loaded to closed. The steps depend on each other: the
// view made while it is loaded is used again after Close.
TEST(ImageDocument, EmptyDocumentAndPagesPastTheEndRaise) {
  CApp::Instance();
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  using Action = std::function<void()>;
  struct Case {
    const char* name;
    Action action;
    EngineErrorCode error;
  };
  // The actions capture by reference and run only in the loop below, while the document still has
  // no image.
  const Case empty[] = {
      {"viewable", [&] { ViewableOf(document.Get()); }, ErrorInvalidUse},
      {"search provider", [&] { document->CreateSearchProvider(); }, ErrorInvalidUse},
      {"print provider", [&] { document->CreatePrintProvider(); }, ErrorInvalidUse},
  };
  for (const Case& c : empty) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.action), c.error);
  }
  EXPECT_EQ(document->GetImage(), nullptr);

  // The frames are temporaries. The first holds the second, and this pointer holds the first, so
  // it keeps the chain alive for the test until it is reset near the end.
  ISmartPtr<IBitmapDataEx> image = Chain({Frame(8, 6, 72), Frame(9, 5, 72)});
  document->SetImage(image.Get(), 72);
  ISmartPtr<Viewer::IViewableDocument> view = ViewableOf(document.Get());
  auto context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(8, 6, 96, 96, false);
  tq_matrix matrix;
  double w, h;
  WString text;
  // Two frames make pages 0 and 1, so index 2 is the first one past the end. The combiner cases
  // use a valid first page and fail on the null target instead.
  const Case loaded[] = {
      {"page size", [&] { view->GetPageBox(2, w, h); }, ErrorOutOfRange},
      {"page label", [&] { view->GetPageLabel(text, 2); }, ErrorOutOfRange},
      {"page matrix", [&] { view->GetPageMatrix(2, matrix, 0, 72, 1, 0, 0); }, ErrorOutOfRange},
      {"drawing", [&] { view->DrawPage(2, context.Get(), matrix, 0, 0); }, ErrorOutOfRange},
      {"page text", [&] { view->GetPageText(text, 2, 0); }, ErrorOutOfRange},
      {"frame", [&] { static_cast<CViewableImage*>(view.Get())->GetFrame(2); }, ErrorOutOfRange},
      {"PDF combiner without target", [&] { view->CreatePDFCombiner(nullptr, 0); }, ErrorInvalidParam},
      {"XPS combiner without target", [&] { view->CreateXpsConverter(nullptr, 0); }, ErrorInvalidParam},
  };
  for (const Case& c : loaded) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.action), c.error);
  }
  // Every frame prints on a sheet of its own.
  EXPECT_EQ(ISmartPtr<CPrintProvider>::Adopt(document->CreatePrintProvider())->GetSheetCount(), 2u);
  // An image has no text, no links and nothing to compact.
  text = u"x";
  // The text is filled beforehand, so finding it empty shows that the call clears it and does not
  // merely leave it alone.
  view->GetPageText(text, 1, 0);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(view->GetTextRegions(1, 0), nullptr);
  EXPECT_FALSE(view->ExtractText(1, 0, 3, text));
  EXPECT_EQ(view->HitTestLink(1, 1, 1, nullptr), nullptr);
  EXPECT_FALSE(view->ReplaceText(1, 0, 1, u"y", 0, 0));
  EXPECT_FALSE(view->CompactPage(1));
  // Page 1 exists, so the check that follows shows that the view accepts the call without an error
  // and still remembers nothing.
  view->SetRememberedPage(1);
  EXPECT_FALSE(view->IsRememberedPage(1));

  // Its search runs over every page, forwards and backwards, and finds nothing.
  auto search = ISmartPtr<CSearchProvider>::Adopt(document->CreateSearchProvider());
  EXPECT_EQ(search->GetType(), 32);
  // As a regular expression the dot matches any ordinary character, so finding nothing with it
  // shows that the pages offer no text at all. The backward search starts from 1, the last page,
  // so that it has both pages to go through.
  for (const char16_t* pattern : {u"a", u"."}) {
    search->Start(pattern, 0, pattern[0] == u'.' ? SearchRegex : 0);
    EXPECT_FALSE(search->FindNext(nullptr));
    search->Start(pattern, 1, 0);
    EXPECT_FALSE(search->FindPrev(nullptr));
  }

  // One viewer at a time; the viewer gets the document.
  auto viewer = MakeRef<CViewerStandIn>();
  ISmartPtr<IBaseDocument> shown = ISmartPtr<IBaseDocument>::Adopt(view->AttachObserver(viewer.Get()));
  EXPECT_EQ(shown.Get(), static_cast<IBaseDocument*>(document.Get()));
  EXPECT_EQ(ErrorOf([&] { view->AttachObserver(viewer.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(view->AttachObserver(nullptr), nullptr);
  // Repeats the null call when no viewer is left, which must again return null without raising.
  EXPECT_EQ(view->AttachObserver(nullptr), nullptr);

  // Closing empties the document; the viewable made before keeps its frames.
  document->Close();
  EXPECT_EQ(document->GetImage(), nullptr);
  // Drops the test's own hold on the chain. With the document closed too, the frames read below
  // can be alive only through the view.
  image.Reset();
  EXPECT_EQ(ErrorOf([&] { ViewableOf(document.Get()); }), ErrorInvalidUse);
  ASSERT_EQ(view->GetPageCount(), 2u);
  view->GetPageBox(1, w, h);
  EXPECT_EQ(w, 9);
  EXPECT_FALSE(view->DrawPage(0, context.Get(), matrix, 0, 0));
}

// A little-endian TIFF of `frames` one-bit frames of w × h pixels, each with the same few bytes
// of uncompressed strip data.
std::string HugeTiff(uint32_t frames, uint32_t w, uint32_t h) {
  // The zero byte of the TIFF signature is added on its own line, because a string built from a
  // literal ends at the first zero.
  std::string out = "II*";
  out += '\0';
  // Writes the low byte first, as the II byte order demands: put(8, 4) gives 08 00 00 00, the
  // offset of the first directory right behind the 8-byte header.
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(8, 4);
  // A directory is a 2-byte entry count, 12 bytes per entry and a 4-byte link to the next one: 2 +
  // 96 + 4 = 102 bytes. With two frames the pixel data therefore starts at 8 + 204 = 212, and the
  // whole file is 228 bytes.
  constexpr uint32_t kEntries = 8, kIfdSize = 2 + kEntries * 12 + 4;
  const uint32_t data = 8 + frames * kIfdSize;
  // The two arrays go together by index. TIFF wants the entries in ascending tag order, so a new
  // tag must be inserted in its place in both, and kEntries raised.
  const uint16_t tags[kEntries] = {256, 257, 258, 259, 262, 273, 278, 279};
  const uint32_t values[kEntries] = {w, h, 1, 1, 1, data, h, 16};
  for (uint32_t f = 0; f < frames; ++f) {
    put(kEntries, 2);
    for (uint32_t i = 0; i < kEntries; ++i) {
      // Tags 258 to 262 are declared as 16-bit values (type 3), the rest as 32-bit ones (type 4).
      // Both are written as four bytes: in little-endian order a short value sits in the first two
      // and the others are padding.
      const bool shortValue = tags[i] >= 258 && tags[i] <= 262;
      put(tags[i], 2);
      put(shortValue ? 3 : 4, 2);
      put(1, 4);
      put(values[i], 4);
    }
    // Links to the next directory, for example 8 + 102 = 110 after the first. The last frame
    // writes 0, which ends the chain.
    put(f + 1 < frames ? 8 + (f + 1) * kIfdSize : 0, 4);
  }
  // One strip of 16 bytes serves all the frames. A single one-bit row of 65535 pixels would
  // already need 8192 bytes, so the declared size is far beyond what is stored.
  out.append(16, '\x55');
  return out;
}

// Checks the cost of a refusal as well as its error code, since an error raised only after
// allocating or reading a frame would come too late.
TEST(ImageDocument, FramesPastThePixelBudgetAreRefusedBeforeTheyAreRead) {
  CApp::Instance();
  // Three frames of 65535 × 65535 pixels whose rows were never stored.
  std::vector<ISmartPtr<IBitmapDataEx>> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(
        MakeRef<Graphics::CStreamBitmap>(CMemoryStream::Create().Get(), 65535, 65535, Graphics::BitmapRGB));
  }
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  document->SetImage(Chain(frames).Get(), 300);
  auto context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(64, 64, 96, 96, false);
  int64_t peak = 0;
  // One run measures both processor time and peak heap use, with the heap measurement nested
  // inside the timed call.
  const double seconds = Testing::CpuSeconds([&] {
    peak = Testing::HeapPeak::Of([&] {
      ISmartPtr<Viewer::IViewableDocument> view = ViewableOf(document.Get());
      // A failed ASSERT returns only from the inner lambda. The time and heap checks after it
      // still run.
      ASSERT_EQ(view->GetPageCount(), 3u);
      for (uint32_t page = 0; page < 3; ++page) {
        tq_matrix matrix;
        // At a device resolution of 1 the frames, set to 300, shrink to about 218 pixels a side.
        // The refusal must follow the size of the source frame, not the small area it would cover.
        view->GetPageMatrix(page, matrix, 0, 1, 1, 0, 0);
        EXPECT_EQ(ErrorOf([&] { view->DrawPage(page, context.Get(), matrix, 0, 0); }), ErrorOutOfMemory);
        EXPECT_EQ(ErrorOf([&] { view->DrawPageDefault(page, context.Get(), matrix, 0); }), ErrorOutOfMemory);
      }
    });
  });
  EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
  // The limit is 64 MiB, while one frame at three bytes per pixel would take nearly 13 GB, so even
  // a partial decode of any size shows up.
  EXPECT_LT(peak, int64_t{64} << 20);
  EXPECT_FALSE(context->IsDrawing()) << "no pass left open";

  // A file of such frames does not get as far as a document: decoding refuses it.
  const std::string file = HugeTiff(2, 65535, 65535);
  // Here each one-bit frame would take about 512 MiB decoded, still well over the heap limit,
  // while the file itself adds next to nothing to the measurement.
  const double decoding = Testing::CpuSeconds([&] {
    peak = Testing::HeapPeak::Of([&] {
      EXPECT_EQ(ErrorOf([&] { Factory()->LoadImage(Testing::StreamOf(file).Get()); }), ErrorOutOfMemory);
    });
  });
  EXPECT_LT(decoding, 1.0 * Testing::kSanitizerSlowdown);
  EXPECT_LT(peak, int64_t{64} << 20);
}

// --- A TIFF of three pages at 72, 150 and 300 dpi ---

struct TiffPage {
  uint32_t width = 0, height = 0;
  // Stays 0 until the second pass over tiffinfo's output fills it in.
  double resolution = 0;
};

// Builds the file anew for each test with the command-line tools and keeps tiffinfo's reading of
// it as the expected values. The tools must be installed: an ASSERT that fails in SetUp keeps the
// test body from running.
class ImageDocumentTiff : public ::testing::Test {
 protected:
  void SetUp() override {
    CApp::Instance();
    ASSERT_TRUE(m_folder.Ok());
    const struct {
      const char* size;
      const char* source;
      const char* density;
    } pages[] = {{"37x23", "gradient:red-blue", "72"},
                 {"50x41", "pattern:checkerboard", "150"},
                 {"64x48", "plasma:fractal", "300"}};
    std::vector<std::string> tiffcp = {"tiffcp"};
    for (size_t i = 0; i < std::size(pages); ++i) {
      const std::string name = m_folder.File("page" + std::to_string(i) + ".tif");
      // The plasma image is random, and the fixed seed makes it the same on each run.
      std::vector<std::string> convert = {"convert", "-seed", "7", "-size", pages[i].size, pages[i].source};
      // Draws a coloured circle on the second page only, as the checkerboard alone would be plain
      // grey.
      if (i == 1) convert.insert(convert.end(), {"-fill", "#2a8f3c", "-draw", "circle 20,20 31,24"});
      convert.insert(convert.end(), {"-type", "TrueColor", "-depth", "8", "-units", "PixelsPerInch",
                                     "-density", pages[i].density, name});
      const Testing::ProgramResult made = Testing::RunProgram(convert);
      ASSERT_EQ(made.status, 0) << made.output;
      // The source pixels, for comparing drawn pages with.
      ASSERT_EQ(
          Testing::RunProgram({"convert", name, m_folder.File("page" + std::to_string(i) + ".png")}).status,
          0);
      // Names are added in page order, which becomes the order of the frames in the joined file.
      tiffcp.push_back(name);
    }
    m_tiff = m_folder.File("three.tif");
    // tiffcp takes its last argument as the output, so this must come after all the page names.
    tiffcp.push_back(m_tiff);
    const Testing::ProgramResult joined = Testing::RunProgram(tiffcp);
    ASSERT_EQ(joined.status, 0) << joined.output;

    // tiffinfo's sizes and resolutions, page by page.
    const Testing::ProgramResult info = Testing::RunProgram({"tiffinfo", m_tiff});
    ASSERT_EQ(info.status, 0) << info.output;
    // The size pattern captures width and length, and the other captures only the first,
    // horizontal resolution. Sizes and resolutions are gathered in separate passes and paired by
    // their order in the output.
    const std::regex size(R"(Image Width: (\d+) Image Length: (\d+))"), dpi(R"(Resolution: ([0-9.]+), )");
    for (auto it = std::sregex_iterator(info.output.begin(), info.output.end(), size);
         it != std::sregex_iterator(); ++it)
      m_pages.push_back(
          {static_cast<uint32_t>(std::stoul((*it)[1])), static_cast<uint32_t>(std::stoul((*it)[2])), 0});
    size_t i = 0;
    for (auto it = std::sregex_iterator(info.output.begin(), info.output.end(), dpi);
         it != std::sregex_iterator() && i < m_pages.size(); ++it)
      m_pages[i++].resolution = std::stod((*it)[1]);
    // The tests index pages 0 to 2 directly, so any other count has to stop here.
    ASSERT_EQ(m_pages.size(), 3u) << info.output;
  }

  // The file as the engine decodes it, in a new image document.
  ISmartPtr<IImageDocument> Open() {
    ISmartPtr<CMemoryStream> bytes = Testing::StreamOf(Testing::ReadFileBytes(m_tiff));
    ISmartPtr<IBitmapDataEx> image = Factory()->LoadImage(bytes.Get());
    EXPECT_TRUE(image);
    // ASSERT cannot be used in a function that returns a value, so a failed load is reported above
    // and returned as null. Callers must check the result before using it.
    if (!image) return nullptr;
    ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
    // Overwrites the densities read from the file with 72 on every frame. A test that needs the
    // original ones has to set them again.
    document->SetImage(image.Get(), 72);
    return document;
  }

  Testing::CTempFolder m_folder{"image-document"};
  std::string m_tiff;
  std::vector<TiffPage> m_pages;
};

TEST_F(ImageDocumentTiff, PagesAndMatricesFollowTheFramesOfTheFile) {
  ISmartPtr<IImageDocument> document = Open();
  ASSERT_TRUE(document);
  // Each page at its own density again: SetImage gave the chain one.
  size_t index = 0;
  for (ISmartPtr<IBitmapDataEx> frame = document->GetImage(); frame && index < m_pages.size();
       frame = frame->GetNextFrame())
    frame->SetResolutionExact(m_pages[index++].resolution);
  ISmartPtr<Viewer::IViewableDocument> view = ViewableOf(document.Get());
  ASSERT_EQ(view->GetPageCount(), 3u);
  EXPECT_EQ(view->GetResolution(), 300);

  const std::string pdf = m_folder.File("three.pdf");
  const Testing::ProgramResult converted = Testing::RunProgram({"tiff2pdf", "-o", pdf, m_tiff});
  ASSERT_EQ(converted.status, 0) << converted.output;
  const Testing::ProgramResult boxes = Testing::RunProgram({"pdfinfo", "-box", "-f", "1", "-l", "3", pdf});
  ASSERT_EQ(boxes.status, 0) << boxes.output;
  // Group 1 is the page number and groups 2 to 5 are the box's left, bottom, right and top, so
  // width is group 4 minus group 2 and height is group 5 minus group 3.
  const std::regex media(R"(Page +(\d+) MediaBox: +([0-9.]+) +([0-9.]+) +([0-9.]+) +([0-9.]+))");
  std::vector<std::pair<double, double>> points;
  for (auto it = std::sregex_iterator(boxes.output.begin(), boxes.output.end(), media);
       it != std::sregex_iterator(); ++it)
    points.emplace_back(std::stod((*it)[4]) - std::stod((*it)[2]), std::stod((*it)[5]) - std::stod((*it)[3]));
  ASSERT_EQ(points.size(), 3u) << boxes.output;

  for (uint32_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    double w = 0, h = 0;
    view->GetPageBox(page, w, h);
    EXPECT_EQ(w, m_pages[page].width);
    EXPECT_EQ(h, m_pages[page].height);
    // At 72 units per inch the mapped rectangle is in points, the unit of a PDF page box. The
    // second page, 50 pixels at 150 dpi, comes to 24 points wide.
    const tq_rect r = MappedPage(view.Get(), page, 0, 72, 1, 0, 0);
    // The tolerance allows for the rounded decimals that pdfinfo prints.
    EXPECT_NEAR(r.width, points[page].first, 0.01);
    EXPECT_NEAR(r.height, points[page].second, 0.01);
  }
}

TEST_F(ImageDocumentTiff, PagesDrawnAtTheirOwnResolutionAreTheSourcePixels) {
  ISmartPtr<IImageDocument> document = Open();
  ASSERT_TRUE(document);
  ISmartPtr<Viewer::IViewableDocument> view = ViewableOf(document.Get());
  ASSERT_EQ(view->GetPageCount(), 3u);
  for (uint32_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    IBitmapDataEx* frame = static_cast<CViewableImage*>(view.Get())->GetFrame(page);
    const uint32_t w = m_pages[page].width, h = m_pages[page].height;
    // The target has exactly the page's pixel size, so nothing is cut off and there is no border
    // to account for in the comparison.
    auto context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
    ASSERT_TRUE(context->GetD2DTarget());
    tq_matrix matrix;
    // Passing the frame's own resolution as the device's gives a scale of 1, so each source pixel
    // lands on one target pixel. Any other scale would resample and the exact comparison below
    // would fail.
    view->GetPageMatrix(page, matrix, 0, frame->GetResolution(), 1, 0, 0);
    EXPECT_FALSE(view->DrawPage(page, context.Get(), matrix, 0, 0)) << "one call draws the page";
    EXPECT_FALSE(context->IsDrawing());
    ISmartPtr<Graphics::CStreamBitmap> drawn = context->TakeStreamBitmap(false);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->GetWidth(), w);
    // The binary PPM written below needs three bytes per pixel, whatever format the context draws
    // in.
    ISmartPtr<IBitmapDataEx> rgb = drawn->ConvertTo(Graphics::BitmapRGB);
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
      // Only the first w × 3 bytes of a row are taken, 111 for the first page, so padding at the
      // row's end stays out of the file. The explicit length matters because pixels may contain
      // zero bytes.
      ppm.append(reinterpret_cast<const char*>(row), size_t{w} * 3);
    }
    rgb->GetRow(-1);
    const std::string out = m_folder.Write("drawn" + std::to_string(page) + ".ppm", ppm);
    // The AE metric counts the pixels that differ, and null: discards the difference image. The
    // whole output must be the text 0, so a warning from the tool fails the check too.
    const Testing::ProgramResult diff = Testing::RunProgram(
        {"compare", "-metric", "AE", out, m_folder.File("page" + std::to_string(page) + ".png"), "null:"});
    EXPECT_EQ(diff.output, "0") << diff.output;
  }
}

}  // namespace
}  // namespace TQ
