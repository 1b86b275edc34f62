// Annotations drawn on the page and flattened into it: the flattened page draws what the page
// drew with its annotations, for appearances under a form Matrix, for annotations drawn from
// their geometry (no appearance stored) and for NoRotate appearances on a turned page; and a page
// of many annotations without appearance is drawn in bounded memory. orvane_flatten_vs_qpdf.py
// holds the flattening against qpdf's under pdftoppm; bench/annots_bench.cpp times both.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/annot_fixtures.h"
#include "tests/pdf/document/dom_bytes.h"
#include "tests/pdf/document/page_pixels.h"

namespace TQ {
namespace PDF {
namespace {

std::string Form(const std::string& dictionary, const std::string& operators) {
  return "<< /Type /XObject /Subtype /Form " + dictionary + " /Length " + std::to_string(operators.size()) +
         " >>\nstream\n" + operators + "\nendstream";
}

// Pixels clearly darker than white inside the page-space box (x0, y0)-(x1, y1) at 72 dpi.
int Inked(const Testing::Pixels& p, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = static_cast<int>(p.height) - y1; y < static_cast<int>(p.height) - y0; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      if (px[0] + px[1] + px[2] < 600) ++count;
    }
  }
  return count;
}

Testing::Pixels Render(CDom& dom, uint32_t index, uint32_t annotations) {
  ISmartPtr<IPageEx> page = dom.GetDocProps()->GetPageTree()->GetPage(index);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmapWhite(&matrix, 0, annotations));
  return bitmap ? Testing::PixelsOf(bitmap.Get()) : Testing::Pixels();
}

// Page 1: a square whose form Matrix moves its BBox back to the origin, a stamp whose Matrix
// turns and squeezes a wide box, and a line, an ink and a polygon without appearance whose
// rectangles are far larger than their geometry. Page 2, turned a quarter: a NoRotate note.
std::string Fixture() {
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate 90 /Annots [10 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /F 4 /AP << /N 11 0 R >> >>",
      "<< /Type /Annot /Subtype /Stamp /Rect [200 40 260 160] /F 4 /AP << /N 12 0 R >> >>",
      "<< /Type /Annot /Subtype /Line /Rect [10 170 290 200] /L [60 185 140 185] /C [0 0 1] /BS << /W 2 >>"
      " /F 4 >>",
      "<< /Type /Annot /Subtype /Ink /Rect [160 160 290 290] /InkList [[180 180 220 270 260 180]] /C [1 0 0]"
      " /BS << /W 2 >> /F 4 >>",
      "<< /Type /Annot /Subtype /Polygon /Rect [10 205 150 295] /Vertices [40 220 120 220 80 280]"
      " /C [0 0.6 0] /BS << /W 2 >> /F 4 >>",
      "<< /Type /Annot /Subtype /Text /Rect [40 200 80 260] /F 28 /AP << /N 13 0 R >> >>",
      Form("/BBox [50 50 150 150] /Matrix [1 0 0 1 -50 -50]", "0 0 1 rg 60 60 80 80 re f"),
      Form("/BBox [0 0 120 60] /Matrix [0 0.5 -2 0 0 0]",
           "1 0 0 rg 10 10 100 20 re f 0 0 1 rg 10 35 40 20 re f"),
      Form("/BBox [0 0 40 60]", "0 0.5 0 rg 0 0 40 20 re f 1 0.5 0 rg 0 40 20 20 re f"),
  });
}

TEST(PageAnnotDrawing, FlattenedPagesDrawWhatTheAnnotatedPagesDrew) {
  std::unique_ptr<CDom> dom = PDF::Test::Open(Fixture());
  const Testing::Pixels before[2] = {Render(*dom, 0, 0xFFFFFFFFu), Render(*dom, 1, 0xFFFFFFFFu)};
  // The appearances land where their Matrix and Rect place them.
  EXPECT_GE(Inked(before[0], 60, 60, 140, 140), 6000);
  EXPECT_GE(Inked(before[0], 200, 40, 260, 160), 2000);
  // Drawn from its geometry, the line is a stroke, not a bar filling its rectangle.
  EXPECT_LT(Inked(before[0], 10, 170, 290, 200), 500);
  EXPECT_GT(Inked(before[0], 10, 170, 290, 200), 100);

  for (uint32_t i = 0; i < 2; ++i) {
    ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(i);
    EXPECT_TRUE(page->FlattenAnnotations(0xFFFFFFFFu, 0, nullptr));
  }
  std::unique_ptr<CDom> flat = PDF::Test::Open(PDF::Test::Saved(*dom));
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(testing::Message() << "page " << i + 1);
    IArray* annots = flat->GetDocProps()->GetPageTree()->GetPageDictionaries()[i]->GetArray("Annots");
    EXPECT_TRUE(!annots || annots->GetCount() == 0);
    const Testing::Pixels after = Render(*flat, i, 0);
    ASSERT_EQ(after.rgb.size(), before[i].rgb.size());
    EXPECT_GE(Testing::Psnr(before[i], after), 40.0);
  }
}

// A page of squares without appearance: each is built for the drawing, drawn and let go of as
// parsed content, so that the page holds the built streams only (a few hundred bytes each), not
// every appearance parsed at once (kilobytes each).
TEST(PageAnnotDrawing, ManyBuiltAppearancesAreNotAllHeldParsed) {
  if (!Testing::HeapPeak::Available())
    GTEST_SKIP() << "heap peaks are counted by the AddressSanitizer allocator";
  auto peak = [&](int count) {
    std::unique_ptr<CDom> doc = PDF::Test::Open(Testing::SquaresWithoutAppearance(count));
    Testing::Pixels drawn;
    const int64_t bytes = Testing::HeapPeak::Of([&] { drawn = Render(*doc, 0, 0xFFFFFFFFu); });
    EXPECT_GT(Inked(drawn, 0, 0, 600, 600), count * 20);
    return bytes;
  };
  const int64_t few = peak(500), many = peak(4500);
  // The bitmap and the renderer are the same for both: the difference is what 4,000 more
  // squares keep.
  EXPECT_LT((many - few) / 4000, 3000) << few << " bytes for 500 squares, " << many << " for 4,500";
}

// The text a page shows with its annotations: a free text without appearance, a filled text
// field and a stamp whose stored appearance holds words, read after the page's own text in
// reading order as pdftotext reads them; a hidden annotation shows nothing, and a kind mask
// chooses what is read.
TEST(PageAnnotDrawing, AnnotationTextIsReadWhereTheAppearancesShowIt) {
  const std::string words = "BT /F1 12 Tf 2 5 Td (Stored appearance words) Tj ET";
  const std::string body = "BT /F1 12 Tf 20 370 Td (Page body text) Tj ET";
  const std::string file = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] /DR << /Font << /Helv 6 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R /Resources << /Font << /F1 6 0 R "
      ">> >>"
      " /Annots [10 0 R 8 0 R 7 0 R 5 0 R] >>",
      "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream",
      "<< /Type /Annot /Subtype /FreeText /Rect [20 300 300 330] /Contents (Free text note here)"
      " /DA (/Helv 12 Tf 0 g) /F 4 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice Filled) /Rect [20 200 200 230]"
      " /DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Stamp /Rect [20 100 220 130] /F 4 /AP << /N 9 0 R >> >>",
      Form("/BBox [0 0 200 30] /Resources << /Font << /F1 6 0 R >> >>", words),
      "<< /Type /Annot /Subtype /Stamp /Rect [20 50 220 80] /F 6 /AP << /N 9 0 R >> >>",
  });
  std::unique_ptr<CDom> dom = PDF::Test::Open(file);
  ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
  auto read = [&](uint32_t kinds) {
    ISmartPtr<IStr> text = page->ExtractText(TextOptions{0x1003500, kinds});
    std::string out;
    for (char16_t c : std::u16string(GetRefStringText(text.Get())))
      out += c < 0x80 ? static_cast<char>(c) : '?';
    std::istringstream split(out);
    std::vector<std::string> list;
    for (std::string word; split >> word;) list.push_back(word);
    return list;
  };
  using Words = std::vector<std::string>;
  EXPECT_EQ(read(0), (Words{"Page", "body", "text"}));
  EXPECT_EQ(read(AnnotKindStamp), (Words{"Page", "body", "text", "Stored", "appearance", "words"}));
  const Words all = read(0xFFFFFFFFu);
  EXPECT_EQ(all, (Words{"Page", "body", "text", "Free", "text", "note", "here", "Alice", "Filled", "Stored",
                        "appearance", "words"}));

  Testing::CTempFolder folder("annot_text");
  ASSERT_TRUE(folder.Ok());
  const Testing::ProgramResult peer =
      Testing::RunProgram({"pdftotext", folder.Write("page.pdf", file), "-"}, false);
  ASSERT_EQ(peer.status, 0);
  std::istringstream split(peer.output);
  Words theirs;
  for (std::string word; split >> word;) theirs.push_back(word);
  EXPECT_EQ(all, theirs);
  // Reading the text stores nothing: the free text and the field keep no appearance.
  EXPECT_FALSE(dom->GetDocProps()
                   ->GetPageTree()
                   ->GetPageDictionaries()[0]
                   ->GetArray("Annots")
                   ->GetDictionaryAt(3)
                   ->GetDictionary("AP"));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
