// Rendering a range of pages into one chain of bitmap frames, checked against pdftoppm's
// renders of the same pages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"
#include "tests/pdf/document/page_pixels.h"

namespace TQ {
namespace PDF {
namespace {

using Test::OpenDoc;
using Testing::ErrorOf;
using Testing::Pixels;
using Testing::PixelsOf;
using Testing::Psnr;
using Testing::ReadPpm;

// Renders page ranges of one small four-page document through CPages::RenderPages and checks the
// chain of frames that comes back. FourPages builds the PDF with Content wrapping the drawing
// operators, and Frames turns the linked chain into a vector that can be counted and indexed. The
// tests compare the pixels with pdftoppm, look at background and bitmap format, and try ranges at
// and beyond the ends of the document. Page indexes passed to RenderPages start at 0, while
// pdftoppm counts from 1.
CPages* Pages(CDoc& doc) { return doc.GetDom().GetDocProps()->GetPageTree(); }

// /Length counts the operators alone; the line break before "endstream" is not part of the data.
std::string Content(const std::string& operators) {
  return "<< /Length " + std::to_string(operators.size()) + " >>\nstream\n" + operators + "\nendstream";
}

// Four pages of vector shapes: a wide page, a page turned a quarter turn that inherits its box,
// a page too small for a single pixel, and a page cut by its crop box.
std::string FourPages() {
  // Objects are numbered by their place in this list, starting at 1: pages are 3 to 6 and contents
  // 7 to 9. An object inserted in between would shift the references after it.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 120 160] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Rotate 90 /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0.2 0.2] /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /CropBox [20 30 170 130] /Contents 9 0 R >>",
      Content("1 0 0 rg 10 10 80 50 re f 0 0 1 rg 120 40 60 50 re f"),
      Content("0 0.6 0 rg 10 10 m 110 20 l 60 150 l h f 0.2 0.2 0.2 RG 4 w 5 80 m 115 80 l S"),
      Content("1 0.5 0 rg 0 0 100 100 re f 0.5 0 0.5 rg 100 100 100 100 re f 0 0 0 rg 60 60 80 80 re f"),
  });
}

// A null first frame gives an empty vector, so a range that renders nothing counts as 0 frames.
std::vector<ISmartPtr<Graphics::IBitmapDataEx>> Frames(ISmartPtr<Graphics::IBitmapDataEx> first) {
  std::vector<ISmartPtr<Graphics::IBitmapDataEx>> frames;
  for (ISmartPtr<Graphics::IBitmapDataEx> frame = first; frame; frame = frame->GetNextFrame())
    frames.push_back(frame);
  return frames;
}

TEST(RenderPages, FramesMatchPdftoppmPageByPage) {
  Testing::CTempFolder folder("render_pages");
  ASSERT_TRUE(folder.Ok());
  const std::string file = folder.Write("pages.pdf", FourPages());
  ISmartPtr<CDoc> doc = OpenDoc(FourPages());
  // A last page of -1 means the final page, so this renders the whole document.
  ISmartPtr<Graphics::IBitmapDataEx> first = Pages(*doc)->RenderPages(OpaqueWhite(), 144, 0, 0, 0, -1);
  const std::vector<ISmartPtr<Graphics::IBitmapDataEx>> frames = Frames(first);
  // The page without a pixel gives no frame; the chain goes on with the page after it.
  ASSERT_EQ(frames.size(), 3u);
  const int pages[] = {1, 2, 4};
  // At 144 dpi a point is 2 pixels: 200 x 100 gives 400 x 200, the inherited 120 x 160 turned
  // sideways gives 320 x 240, and the 150 x 100 crop box gives 300 x 200. The third page would be
  // 0.4 pixels wide.
  const uint32_t sizes[][2] = {{400, 200}, {320, 240}, {300, 200}};
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "page " << pages[i]);
    const std::string out = folder.File("peer" + std::to_string(pages[i]));
    const std::string page = std::to_string(pages[i]);
    // The -cropbox option is needed for the last page to come out at the same size, and
    // -singlefile keeps the page number out of the output name, so that ".ppm" can simply be
    // appended.
    ASSERT_EQ(Testing::RunProgram(
                  {"pdftoppm", "-cropbox", "-r", "144", "-f", page, "-l", page, "-singlefile", file, out})
                  .status,
              0);
    const Pixels peer = ReadPpm(out + ".ppm");
    const Pixels ours = PixelsOf(frames[i].Get());
    EXPECT_EQ(ours.width, sizes[i][0]);
    EXPECT_EQ(ours.height, sizes[i][1]);
    ASSERT_EQ(ours.width, peer.width);
    ASSERT_EQ(ours.height, peer.height);
    // Two renderers smooth edges differently, so the images have to be close, not identical.
    EXPECT_GE(Psnr(ours, peer), 30.0);
  }
}

TEST(RenderPages, BackgroundAndFlagsReachEveryFrame) {
  ISmartPtr<CDoc> doc = OpenDoc(FourPages());
  ColorRecord grey = ColorFromARGB(0xFF406080u);
  const std::vector<ISmartPtr<Graphics::IBitmapDataEx>> frames =
      Frames(Pages(*doc)->RenderPages(grey, 72, 0, 0, 0, 1));
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& frame : frames) {
    // The top right pixel, at 3 bytes a pixel with red first. No shape reaches this corner on
    // either page, even after the quarter turn, so it shows the bare background 40 60 80.
    const uint8_t* corner = frame->GetRow(0) + (frame->GetWidth() - 1) * 3;
    EXPECT_EQ(corner[0], 0x40);
    EXPECT_EQ(corner[1], 0x60);
    EXPECT_EQ(corner[2], 0x80);
    frame->GetRow(-1);
  }
  const std::vector<ISmartPtr<Graphics::IBitmapDataEx>> alpha =
      Frames(Pages(*doc)->RenderPages(OpaqueWhite(), 72, RenderFlagAlphaBitmap, 0, 3, -1));
  ASSERT_EQ(alpha.size(), 1u);
  EXPECT_EQ(alpha[0]->GetFormat(), Graphics::BitmapRGBA);
}

TEST(RenderPages, RangesOutsideTheTreeAreRefusedAndEmptyRangesGiveNull) {
  ISmartPtr<CDoc> doc = OpenDoc(FourPages());
  // The expected counts leave out index 2, the page without a pixel: 1 to 3 gives 2 frames, and 2
  // to 2 gives none but is no error.
  struct Case {
    uint32_t first;
    int32_t last;
    int frames;  // -1: ErrorInvalidParam
  };
  // The refused ranges start or end past index 3, run backwards, or use a negative end other than
  // -1. The largest unsigned start must not wrap round to a valid index.
  const Case cases[] = {
      {0, -1, 3},  {1, 1, 1},  {3, -1, 1}, {1, 3, 2},   {2, 2, 0},
      {4, -1, -1}, {0, 4, -1}, {2, 1, -1}, {0, -2, -1}, {0xFFFFFFFFu, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    if (c.frames < 0) {
      EXPECT_EQ(ErrorOf([&] { Pages(*doc)->RenderPages(OpaqueWhite(), 36, 0, 0, c.first, c.last); }),
                ErrorInvalidParam);
      continue;
    }
    EXPECT_EQ(Frames(Pages(*doc)->RenderPages(OpaqueWhite(), 36, 0, 0, c.first, c.last)).size(),
              static_cast<size_t>(c.frames));
  }
  // Without pages even the range from 0 to -1 is refused, as there is no first page to start from.
  ISmartPtr<CDoc> empty = CDoc::CreateNew();
  ASSERT_EQ(Pages(*empty)->GetCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { Pages(*empty)->RenderPages(OpaqueWhite(), 72, 0, 0, 0, -1); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
