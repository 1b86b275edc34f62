// Ink imported into a PDF document as a form XObject: placed on a page and drawn by pdftoppm, the
// strokes of our writer's drawing pass within a pixel of every decoded point, in their colours,
// and leave the rest of the page blank.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/ink/ink_image.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/media/ink/ink_test_bytes.h"

namespace TQ::ISF {
namespace {

// An RGB picture, three bytes a pixel, rows from the top down with no padding between them.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rgb;
  // In a picture 10 wide, (2, 1) is at byte 3 * (1 * 10 + 2) = 36. Nothing is checked here, so the
  // caller must keep x and y inside the picture.
  const uint8_t* At(int x, int y) const {
    return reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * (static_cast<size_t>(y) * width + x);
  }
};

// Accepts binary PPM with 8 bits a channel only. A file that cannot be opened leaves the magic
// empty and gives false.
bool ReadPPM(const std::string& path, Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int depth = 0;
  in >> magic >> picture.width >> picture.height >> depth;
  // One whitespace byte separates the header from the pixels and the extraction above stops in
  // front of it. Left in, it would shift the colour channels by one byte.
  in.get();
  if (magic != "P6" || depth != 255) return false;
  picture.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Exactly three bytes a pixel must remain, so a truncated file is refused before At can read
  // past its end.
  return picture.rgb.size() == 3u * picture.width * picture.height;
}

TEST(ImportInk, DrawnStrokesPassThroughTheDecodedPoints) {
  std::ifstream file(std::string(TQ_ISF_FIXTURE_DIR) + "/drawing.isf", std::ios::binary);
  const ISF::Test::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  // Decoded separately from the import, to supply the points and colours that the drawn page is
  // held against.
  ISmartPtr<CInkImage> ink = CreateInkImage(ISF::Test::StreamOf(bytes).Get());

  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  EXPECT_EQ(Testing::ErrorOf([&] { props->ImportInk(nullptr, 0); }), ErrorInvalidParam);
  ISmartPtr<IRefObject> form = props->ImportInk(ISF::Test::StreamOf(bytes).Get(), 0);
  ASSERT_TRUE(form);
  auto* object = dynamic_cast<PDF::IDocObject*>(form.Get());
  ASSERT_TRUE(object && object->GetDictionary());
  PDF::IArray* bbox = object->GetDictionary()->GetArray("BBox");
  ASSERT_TRUE(bbox && bbox->GetCount() == 4);
  double box[4];
  for (uint32_t i = 0; i < 4; ++i) box[i] = bbox->GetNumericAt(i)->GetReal();
  // Points per ink unit, at 2540 units and 72 points to the inch: 4000 units are about 113.39
  // points and 3000 about 85.04.
  const double scale = 72.0 / 2540;
  EXPECT_NEAR(box[2], 4000 * scale, 1e-3);
  EXPECT_NEAR(box[3], 3000 * scale, 1e-3);

  ISmartPtr<PDF::IPageEx> page = props->GetPageTree()->AddNewPage();
  // The page is exactly the form's box and the form is placed with the identity matrix. The pixel
  // checks below only scale and add no offset, so they rely on the drawing's box beginning at the
  // ink origin.
  page->SetMediaBox(tq_rect(box[0], box[1], box[2] - box[0], box[3] - box[1]));
  page->PlaceXObjectCore(form.Get(), tq_matrix(), false, 0);
  const std::string base = "/tmp/tq-ink-" + std::to_string(getpid());
  const std::string pdf = base + ".pdf";
  // Widening char by char is a correct conversion to UTF-16 only because the path is plain ASCII.
  doc->SaveFile(std::u16string(pdf.begin(), pdf.end()).c_str());
  const int dpi = 144;
  const Testing::ProgramResult run =
      Testing::RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf, base});
  ASSERT_EQ(run.status, 0) << run.output;
  Picture picture;
  ASSERT_TRUE(ReadPPM(base + ".ppm", picture));
  // The picture is in memory by now, so both files can go before the pixel checks.
  std::remove(pdf.c_str());
  std::remove((base + ".ppm").c_str());
  // 72 / 2540 * 144 / 72 is about 0.0567, so the page should be about 226.8 by 170.1 pixels. The
  // tolerance of 1 covers rounding to whole pixels.
  const double pixels = scale * dpi / 72;  // pixels per ink unit
  EXPECT_NEAR(picture.width, 4000 * pixels, 1);
  EXPECT_NEAR(picture.height, 3000 * pixels, 1);

  // Ink runs down the page as pixel rows do.
  for (uint32_t s = 0; s < ink->GetSegmentCount(); ++s) {
    ISmartPtr<CInkSegment> stroke = ink->GetSegment(s);
    // Strokes that are not red are expected to be black.
    const bool red = stroke->GetColor()->GetFloat(0) > 0.5f;
    for (const tq_point& p : *stroke->GetPoints()) {
      const int cx = static_cast<int>(std::lround(p.x * pixels));
      const int cy = static_cast<int>(std::lround(p.y * pixels));
      bool inked = false;
      // Looks at the 3 x 3 pixels around the rounded point; both loops stop at the first one in
      // the stroke's colour.
      for (int dy = -1; dy <= 1 && !inked; ++dy)
        for (int dx = -1; dx <= 1 && !inked; ++dx) {
          const int x = cx + dx;
          const int y = cy + dy;
          // A point at the page's edge has neighbours outside the picture, which At would turn
          // into a wrong address.
          if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
          const uint8_t* c = picture.At(x, y);
          // The limits leave some room for antialiasing, yet a mostly white edge pixel does not
          // count as ink.
          inked = red ? (c[0] > 200 && c[1] < 60 && c[2] < 60) : (c[0] < 60 && c[1] < 60 && c[2] < 60);
        }
      EXPECT_TRUE(inked) << "stroke " << s << " at " << p.x << ", " << p.y;
    }
  }
  // Far from every stroke the page stays white: the top right and bottom left corners.
  for (const auto& [x, y] : {std::pair{picture.width - 3, 2}, std::pair{2, picture.height - 3}}) {
    const uint8_t* c = picture.At(x, y);
    // The sum reaches 765 only when all three channels are 255, so one comparison is enough for
    // pure white.
    EXPECT_EQ(c[0] + c[1] + c[2], 3 * 255) << x << ", " << y;
  }
}

}  // namespace
}  // namespace TQ::ISF
