// Redaction, text replacement, image removal and outline conversion of pages written here,
// checked on the saved files with pdftotext, pdftoppm, pdfimages and qpdf; hostile content ends
// promptly and within bounded memory.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::OpenPdf;
using Content::Test::PageDictionary;
using Content::Test::StreamBytes;
using Content::Test::StreamObject;
using Testing::ErrorOf;
using Testing::MakePdf;
using Testing::RunProgram;

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The words the tests count cannot overlap themselves, so for them the result is
// the plain number of occurrences.
size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Writes the document in full into memory and returns the bytes. The DOM stays usable, so a test
// may change it and call this again; each call gives the state at that moment, which the undo test
// relies on.
std::string Saved(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  return StreamBytes(saved.Get());
}

// Text as an independent reader extracts it. `page` counts from 1, as pdftotext does, and 0 means
// the whole file; PageDictionary counts from 0, so the page at index 0 there is page 1 here.
std::string PageText(const std::string& path, int page = 0) {
  std::vector<std::string> args = {"pdftotext", "-q"};
  if (page > 0) {
    args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  }
  // The final "-" sends the text to standard output, where RunProgram collects it.
  args.insert(args.end(), {path, "-"});
  return RunProgram(args, false).output;
}

// Rewrites the file with its streams decoded and its objects outside object streams, so a plain
// string search reaches page contents, annotation strings and image samples alike. The result is
// empty if qpdf wrote nothing, and a search for a forbidden word would then pass for no reason;
// callers therefore assert that it is not empty first.
std::string Qdf(const Testing::CTempFolder& folder, const std::string& path) {
  const std::string out = folder.File("qdf.pdf");
  RunProgram({"qpdf", "--qdf", "--object-streams=disable", path, out}, false);
  std::ifstream in(out, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A grey picture, one byte per pixel, row after row from the top: 0 is black and 255 white.
struct Gray {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // There is no bounds check, and a failed rendering has no pixels, so a test must assert the
  // expected width before it probes a point.
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Page `page` of the file as pdftoppm paints it in grey at 72 dpi.
Gray Render(const Testing::CTempFolder& folder, const std::string& path, int page, const char* name) {
  const std::string base = folder.File(name);
  // At 72 dpi one pixel is one point, so a 612 by 792 page gives a picture of that size and PDF
  // coordinates serve as pixel positions once y is flipped. With -singlefile the output is named
  // base.pgm, without a page number.
  RunProgram({"pdftoppm", "-r", "72", "-gray", "-singlefile", "-f", std::to_string(page), "-l",
              std::to_string(page), path, base},
             false);
  std::ifstream in(base + ".pgm", std::ios::binary);
  Gray image;
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  // Exactly one whitespace byte separates the header from the samples. If it were left in the
  // stream, it would be read as the first pixel and shift the whole picture by one.
  in.get();
  // A file that is absent or has a broken header ends here as a 0 by 0 picture, which the width
  // assertions and Psnr both turn into a test failure.
  if (magic != "P5" || image.width <= 0 || image.height <= 0) return Gray{};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

// Peak signal-to-noise ratio in decibels; higher means more alike. A mean squared difference of
// 65.025 gives 10 * log10(65025 / 65.025) = 30. Pictures of different size, or empty ones, score
// 0, so a failed rendering cannot pass as a match.
double Psnr(const Gray& a, const Gray& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  // Identical pictures would divide by zero below; 99 stands for a perfect match and clears the
  // threshold the tests use.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / a.pixels.size()));
}

// Both indices count from 0, and `index` is the position in /Annots at the time of the call.
// Applying a redaction takes entries out of that array, so positions must be looked up again
// afterwards.
IAnnot* AnnotOf(CDom& dom, uint32_t page, uint32_t index) {
  return CreateAnnotObject(PageDictionary(dom, page)->GetArray("Annots")->GetDictionaryAt(index), 0);
}

// Two pages of "SECRET-1234" with "KEEP" beside it: on page 1 in a Tj, in a kerned TJ, in a form
// that page 2 draws too, under an ActualText span and as the samples of an image (its data
// spells the word); between the two quadrilaterals of one redaction a KEEP that only its
// rectangle covers. The first redaction has a popup and a reply that hold the word too.
// Annotations of page 1: 0 the Tj redaction, 1 its popup, 2 the reply, 3 the quadrilaterals
// over TJ and form, 4 ActualText, 5 image; page 2: 0 over the form.
std::string RedactionFile() {
  // Each KEEP on a line with the word starts right of x = 156, the edge of the redactions. In the
  // Tj the word ends near 151 and five blanks of 12 pt Helvetica add about 17, which puts KEEP
  // near 168. In the TJ the -3000 adds 3000 / 1000 * 12 = 36 points, which puts it near 187. The
  // KEEP at y = 641 stands between the quadrilaterals, which cover 655 to 672 and 615 to 632.
  const std::string page1 =
      "BT /F1 12 Tf 72 700 Td (SECRET-1234     KEEP) Tj ET\n"
      "BT /F1 12 Tf 72 660 Td [(SEC) 120 (RET-) -50 (1234) -3000 (KEEP)] TJ ET\n"
      "BT /F1 12 Tf 72 641 Td (KEEP) Tj ET\n"
      "q 1 0 0 1 72 620 cm /Fm Do Q\n"
      "/Span << /ActualText (SECRET-1234) >> BDC BT /F1 12 Tf 72 580 Td (XXXXXXXXXX) Tj ET EMC\n"
      "BT /F1 12 Tf 200 580 Td (KEEP) Tj ET\n"
      "q 60 0 0 20 80 530 cm /Im Do Q BT /F1 12 Tf 200 535 Td (KEEP) Tj ET\n";
  const std::string page2 = "q 1 0 0 1 72 620 cm /Fm Do Q BT /F1 12 Tf 72 500 Td (KEEP page two) Tj ET\n";
  // Both pages place this form at (72, 620). Its KEEP, 100 points in, lands at x = 172, outside
  // the redactions, so a correct cut has to split the form's text and not drop the form.
  const std::string form = "BT /F1 12 Tf 0 0 Td (SECRET-1234) Tj 100 0 Td (KEEP) Tj ET";
  // The strings become objects 1, 2, 3 and so on in their order here, and the references rely on
  // it. An object inserted in the middle shifts the number of each one after it.
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 6 0 R "
      "/Annots [9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> "
      "/XObject << /Fm 8 0 R >> >> /Contents 15 0 R /Annots [16 0 R] >>",
      "<< /Font << /F1 7 0 R >> /XObject << /Fm 8 0 R /Im 17 0 R >> >>",
      StreamObject(page1),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      StreamObject(
          form, "/Type /XObject /Subtype /Form /BBox [0 -5 300 20] /Resources << /Font << /F1 7 0 R >> >>"),
      "<< /Type /Annot /Subtype /Redact /Rect [68 695 156 712] /IC [0 0 0] /Contents (SECRET-1234 note) "
      "/Popup 10 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [300 600 400 700] /Parent 9 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [300 500 320 520] /IRT 9 0 R /Contents (SECRET reply) >>",
      "<< /Type /Annot /Subtype /Redact /Rect [68 615 156 672] /IC [0 0 0] "
      "/QuadPoints [68 672 156 672 68 655 156 655 68 632 156 632 68 615 156 615] >>",
      "<< /Type /Annot /Subtype /Redact /Rect [68 575 156 595] /IC [0 0 0] >>",
      "<< /Type /Annot /Subtype /Redact /Rect [68 525 156 555] /IC [0 0 0] >>",
      StreamObject(page2),
      "<< /Type /Annot /Subtype /Redact /Rect [68 615 156 632] /IC [0 0 0] >>",
      StreamObject(
          "SECRET123456",
          "/Type /XObject /Subtype /Image /Width 12 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"),
  });
}

TEST(PageRedaction, EveryRedactionOfThePagesLeavesNoTraceOfTheWordAndKeepsTheRest) {
  Testing::CTempFolder folder("page-redact");
  ASSERT_TRUE(folder.Ok());
  const std::string original = folder.Write("original.pdf", RedactionFile());
  // Four on page 1 (Tj, TJ, form and ActualText) and one on page 2 from the form. The image's
  // samples are not text, so pdftotext does not count them.
  ASSERT_EQ(Count(PageText(original), "SECRET"), 5u) << PageText(original);
  const size_t keeps = Count(PageText(original), "KEEP");
  // Six on page 1 and two on page 2. Checking the counts before the redaction proves that the zero
  // and the unchanged number expected later come from the redaction and not from a page that never
  // showed the words.
  ASSERT_EQ(keeps, 8u);

  auto dom = OpenPdf(RedactionFile());
  // Both pages have to be redacted before the whole file can be free of the word, because the form
  // that holds it is drawn by each of them.
  for (uint32_t i = 0; i < 2; ++i) {
    ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*dom, i));
    // A null annotation stands for all redactions of the page. The result tells whether something
    // was applied, and the second call finds none because the first also removed the annotations.
    EXPECT_TRUE(page->ApplyRedaction(nullptr));
    // Nothing left to apply.
    EXPECT_FALSE(page->ApplyRedaction(nullptr));
  }
  const std::string path = folder.Write("redacted.pdf", Saved(*dom));
  const std::string text = PageText(path);
  EXPECT_EQ(Count(text, "SECRET"), 0u) << text;
  EXPECT_EQ(Count(text, "KEEP"), keeps) << text;
  EXPECT_NE(text.find("KEEP page two"), std::string::npos);
  // pdftotext shows page text alone; the word also stood in the /Contents of the redaction and of
  // its reply and in the image's samples, which this search covers.
  const std::string qdf = Qdf(folder, path);
  ASSERT_FALSE(qdf.empty());
  EXPECT_EQ(qdf.find("SECRET"), std::string::npos);
  EXPECT_EQ(qdf.find("/Redact"), std::string::npos);
  EXPECT_EQ(qdf.find("/Popup"), std::string::npos);
  // The reply to the redaction went with it; nothing else was annotated.
  EXPECT_EQ(qdf.find("/Type /Annot"), std::string::npos);
  // The overlays are drawn where the word was: black in the middle of each area.
  for (int page : {1, 2}) {
    const Gray image = Render(folder, path, page, page == 1 ? "one" : "two");
    ASSERT_EQ(image.width, 612);
    const std::vector<std::pair<int, int>> probes =
        page == 1
            ? std::vector<std::pair<int, int>>{{110, 703}, {110, 663}, {110, 623}, {110, 585}, {110, 540}}
            : std::vector<std::pair<int, int>>{{110, 623}};
    // PDF measures y from the bottom and the picture from the top, hence 792 - y: the probe (110,
    // 703) inside the area from 695 to 712 reads row 89. The limit of 40 leaves some room around
    // pure black.
    for (auto [x, y] : probes) EXPECT_LT(image.At(x, 792 - y), 40) << page << " " << x << "," << y;
    // Outside the overlays the page stays white.
    EXPECT_GT(image.At(400, 792 - 300), 250);
  }
}

// Annotations over a redacted area keep what they show in their appearances, /Contents, /RC and
// field values: each one whose Rect meets the area goes, with its popup and replies; a widget
// also leaves its field, and a field with a widget elsewhere keeps that one. Annotations of the
// page outside the area stay.
TEST(PageRedaction, AnnotationsOverTheAreaGoWithTheirPopupsRepliesAndWidgets) {
  // The digit after SECRET tells the sources apart when a check fails: 8 is the free text
  // annotation with its reply, 9 the merged field, 7 the link.
  const std::string appearance = "BT /F1 10 Tf 2 5 Td (SECRET8 in annot) Tj ET";
  // The redaction covers x 90 to 290 and y 340 to 740. The popup (object 9) and the reply (object
  // 10) lie outside it, so they can go just through their tie to the free text annotation, object
  // 6. Object 11 is the same kind of note without such a tie and has to stay. Field 14 has one
  // widget inside, object 15, and one outside, object 16.
  const std::string file = MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [13 0 R 14 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
      "/Contents 4 0 R /Annots [5 0 R 6 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 15 0 R 16 0 R] >>",
      StreamObject("BT /F1 12 Tf 400 700 Td (KEEP1) Tj ET"),
      "<< /Type /Annot /Subtype /Redact /Rect [90 340 290 740] /IC [0 0 0] >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 400 250 420] /Contents (SECRET8 contents) "
      "/RC (<body>SECRET8 rich</body>) /DA (/Helv 10 Tf 0 g) /AP << /N 8 0 R >> /Popup 9 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      StreamObject(appearance,
                   "/Type /XObject /Subtype /Form /BBox [0 0 150 20] /Resources << /Font << /F1 7 0 R "
                   ">> >>"),
      "<< /Type /Annot /Subtype /Popup /Rect [400 100 500 200] /Parent 6 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [450 450 470 470] /IRT 6 0 R /Contents (SECRET8 reply) >>",
      "<< /Type /Annot /Subtype /Text /Rect [450 300 470 320] /Contents (KEEP note) >>",
      "<< /Type /Annot /Subtype /Link /Rect [120 600 200 620] /A << /S /URI /URI "
      "(http://example.com/SECRET7) >> >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (merged) /V (SECRET9 value) /Rect [100 500 250 520] "
      "/AP << /N 17 0 R >> >>",
      "<< /FT /Tx /T (twice) /V (shown outside too) /Kids [15 0 R 16 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 14 0 R /Rect [100 550 250 570] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 14 0 R /Rect [350 550 500 570] >>",
      StreamObject("BT /F1 10 Tf 2 5 Td (SECRET9 value) Tj ET",
                   "/Type /XObject /Subtype /Form /BBox [0 0 150 20] /Resources << /Font << /F1 7 0 R >> >>"),
  });
  Testing::CTempFolder folder("page-redact-annots");
  ASSERT_TRUE(folder.Ok());
  auto dom = OpenPdf(file);
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*dom, 0));
  EXPECT_TRUE(page->ApplyRedaction(nullptr));
  const std::string path = folder.Write("redacted.pdf", Saved(*dom));
  // pdftotext of the area (its top 792 - 740 = 52 below the top of the page) finds nothing.
  const std::string area =
      RunProgram({"pdftotext", "-q", "-x", "90", "-y", "52", "-W", "200", "-H", "400", path, "-"}, false)
          .output;
  // Blanks, line ends and the form feed that pdftotext puts after a page are allowed; any other
  // character means that text is still shown in the area.
  EXPECT_EQ(area.find_first_not_of(" \n\f"), std::string::npos) << area;
  const std::string qdf = Qdf(folder, path);
  ASSERT_FALSE(qdf.empty());
  EXPECT_EQ(qdf.find("SECRET"), std::string::npos) << "no decoded stream and no string holds the words";
  EXPECT_NE(qdf.find("KEEP note"), std::string::npos) << "an annotation outside the area stays";
  EXPECT_EQ(Count(qdf, "/Subtype /Widget"), 1u) << "the widget outside the area stays";
  EXPECT_NE(qdf.find("(twice)"), std::string::npos) << "its field keeps it";
  EXPECT_EQ(qdf.find("(merged)"), std::string::npos) << "a field whose only widget went goes with it";
  EXPECT_EQ(qdf.find("/Popup"), std::string::npos);
  // Taking annotations and fields out changes several arrays and dictionaries that refer to each
  // other, so an independent parser confirms that the saved file is still well formed.
  const std::string check = RunProgram({"qpdf", "--check", path}, false).output;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
}

// A tiling pattern painted over the area repeats its cell there: the painting gets a copy of the
// pattern whose cell loses what the tiles show under the area, and keeps the rest of the cell.
// P1 is placed by its matrix and also painted by page 2, which keeps the original; P2 is chosen
// inside a form drawn shifted, so the area reaches its cell only through the form's placement.
TEST(PageRedaction, APatternPaintedOverTheAreaIsCutInACopyOfItsOwn) {
  // Shared start of both pattern dictionaries. The /BBox and the steps follow per pattern, and the
  // steps equal the size of the cell, so the tiles neither overlap nor leave gaps.
  const std::string pattern =
      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /Resources << /Font << /F1 6 0 R >> >> ";
  // P1's matrix moves its cell by (50, 480): SECRET5 at (60, 25) shows at (110, 505), inside the
  // redaction, and KEEP5 at x = 242 shows at 292, just past the edge at 290. SECRET6 lies at (410,
  // 605) in the form. The form's matrix takes 300 from x and the page's cm takes 200 from y, so it
  // shows at (110, 405); without both shifts it would seem to lie outside.
  auto dom = OpenPdf(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
      "/Pattern << /P1 7 0 R >> /XObject << /Fm 8 0 R >> >> /Contents 5 0 R "
      "/Annots [<< /Type /Annot /Subtype /Redact /Rect [90 340 290 740] >>] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Pattern << /P1 7 0 R >> >> "
      "/Contents 10 0 R >>",
      StreamObject("q /Pattern cs /P1 scn 100 500 200 30 re f Q q 1 0 0 1 0 -200 cm /Fm Do Q\n"
                   "BT /F1 12 Tf 400 700 Td (KEEP1) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      StreamObject("BT /F1 10 Tf 60 25 Td (SECRET5) Tj ET BT /F1 10 Tf 242 25 Td (KEEP5) Tj ET",
                   pattern + "/BBox [0 0 400 400] /XStep 400 /YStep 400 /Matrix [1 0 0 1 50 480]"),
      StreamObject("/Pattern cs /P2 scn 400 600 150 20 re f",
                   "/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Matrix [1 0 0 1 -300 0] "
                   "/Resources << /Pattern << /P2 9 0 R >> >>"),
      StreamObject("BT /F1 10 Tf 410 605 Td (SECRET6) Tj ET",
                   pattern + "/BBox [0 0 1000 1000] /XStep 1000 /YStep 1000"),
      StreamObject("q /Pattern cs /P1 scn 0 0 612 792 re f Q"),
  }));
  Testing::CTempFolder folder("page-redact-pattern");
  ASSERT_TRUE(folder.Ok());
  // Only the page at index 0 has a redaction and is processed; the other page is there to show
  // that the P1 it paints is left as it was.
  ASSERT_TRUE(CPage::GetOrCreatePage(PageDictionary(*dom, 0))->ApplyRedaction(nullptr));
  const std::string path = folder.Write("pattern.pdf", Saved(*dom));
  const std::string qdf = Qdf(folder, path);
  ASSERT_FALSE(qdf.empty());
  EXPECT_EQ(qdf.find("SECRET6"), std::string::npos)
      << "the form's pattern reaches the area only where it is drawn";
  // SECRET5 stays once, in the original page 2 paints; the copy keeps what lies outside the area.
  EXPECT_EQ(Count(qdf, "SECRET5"), 1u);
  // One KEEP5 is in the original pattern and one in the cut copy. A count of 1 would mean that the
  // shared pattern was changed in place or that the copy lost more than the area covers.
  EXPECT_EQ(Count(qdf, "KEEP5"), 2u);
  const std::string check = RunProgram({"qpdf", "--check", path}, false).output;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  // The page and the pattern painting outside the area draw as before.
  EXPECT_NE(PageText(path, 1).find("KEEP1"), std::string::npos);
}

// The shared form is the risk here: page 2 draws the same object, so cutting it in place would
// also take the word from a page that nobody redacted.
TEST(PageRedaction, OneRedactionTouchesItsOwnAreaAndTheOtherPageKeepsTheSharedForm) {
  Testing::CTempFolder folder("page-redact-one");
  ASSERT_TRUE(folder.Ok());
  auto dom = OpenPdf(RedactionFile());
  ISmartPtr<CPage> first = CPage::GetOrCreatePage(PageDictionary(*dom, 0));
  // A redaction of another page does nothing here; an annotation of another kind is refused.
  EXPECT_FALSE(first->ApplyRedaction(AnnotOf(*dom, 1, 0)));
  // Index 2 is the reply, a /Text annotation. It gives an error and not a plain false, and neither
  // refused call may change the page, since the next line still counts on index 3.
  EXPECT_EQ(ErrorOf([&] { first->ApplyRedaction(AnnotOf(*dom, 0, 2)); }), ErrorInvalidParam);
  EXPECT_TRUE(first->ApplyRedaction(AnnotOf(*dom, 0, 3)));
  // Six entries less the one applied. The popup and the reply belong to the redaction at index 0,
  // which is still pending, so they stay with it.
  EXPECT_EQ(PageDictionary(*dom, 0)->GetArray("Annots")->GetCount(), 5u);
  const std::string path = folder.Write("one.pdf", Saved(*dom));
  // The Tj and the other areas keep their word; the TJ, the form's placement and nothing
  // between the quadrilaterals lose theirs.
  const std::string one = PageText(path, 1);
  // Page 1 started with four: the TJ and the form lose theirs, the Tj and the ActualText span keep
  // theirs. All six KEEPs remain, the one between the quadrilaterals included, so the area is
  // taken from /QuadPoints and not from /Rect.
  EXPECT_EQ(Count(one, "SECRET"), 2u) << one;
  EXPECT_EQ(Count(one, "KEEP"), 6u) << one;
  const std::string two = PageText(path, 2);
  // Page 2 still shows the form's word and both of its KEEPs, so page 1 must have been given a
  // form of its own.
  EXPECT_NE(two.find("SECRET-1234"), std::string::npos) << two;
  EXPECT_EQ(Count(two, "KEEP"), 2u) << two;
}

TEST(PageRedaction, ResourcesSharedOrInheritedKeepWhatTheOtherPagesDraw) {
  // Page 1 names the Resources page 2 names too, page 3 inherits them from the tree; each draws
  // the image, and only page 1 redacts it.
  Testing::CTempFolder folder("page-redact-shared");
  ASSERT_TRUE(folder.Ok());
  // The three pages share this content stream as well as the Resources, so a change to either
  // object in place would show up on pages 2 and 3.
  const std::string draw = StreamObject("q 60 0 0 20 80 530 cm /Im Do Q");
  auto dom = OpenPdf(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 6 0 R /Contents 7 0 R "
      "/Annots [<< /Type /Annot /Subtype /Redact /Rect [68 525 156 555] >>] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 6 0 R /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>",
      "<< /XObject << /Im 8 0 R >> >>",
      draw,
      StreamObject("SECRET123456",
                   "/Type /XObject /Subtype /Image /Width 12 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"),
  }));
  // The image covers x 80 to 140 and y 530 to 550, wholly inside the redaction (68 to 156, 525 to
  // 555), so nothing of it remains to be drawn on page 1.
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*dom, 0));
  ASSERT_TRUE(page->ApplyRedaction(nullptr));
  const std::string list =
      RunProgram({"pdfimages", "-list", folder.Write("shared.pdf", Saved(*dom))}, false).output;
  std::istringstream lines(list);
  std::string line;
  std::vector<int> pages;
  while (std::getline(lines, line)) {
    int number = 0;
    // Each row of the list starts with the page number. The heading and the line of dashes do not
    // parse as a number and are skipped.
    if (std::sscanf(line.c_str(), "%d", &number) == 1) pages.push_back(number);
  }
  EXPECT_EQ(pages, (std::vector<int>{2, 3})) << list;
}

TEST(PageRedaction, RedactionsWithOnlyTheirMarkDrawnShowTheirOverlay) {
  // Both come with a normal appearance (a red outline) and no down appearance; the second has an
  // overlay form of its own that paints grey.
  Testing::CTempFolder folder("page-redact-overlay");
  ASSERT_TRUE(folder.Ok());
  // The outline in /N runs close to the edge of its box, so the probes in the middle would stay
  // white if that appearance were painted instead of the overlay.
  auto dom = OpenPdf(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R /Annots [6 0 R 7 0 R] >>",
      StreamObject("BT /F1 12 Tf 72 700 Td (SECRET-1234) Tj 0 -100 Td (SECRET-5678) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Redact /Rect [68 695 156 712] /IC [0 0 0] /AP << /N 8 0 R >> >>",
      "<< /Type /Annot /Subtype /Redact /Rect [68 595 156 612] /IC [0 0 0] /AP << /N 8 0 R >> /RO 9 0 R >>",
      StreamObject("1 0 0 RG 1 1 86 15 re S", "/Type /XObject /Subtype /Form /BBox [0 0 88 17]"),
      StreamObject("0.5 g 0 0 88 17 re f", "/Type /XObject /Subtype /Form /BBox [0 0 88 17]"),
  }));
  ASSERT_TRUE(CPage::GetOrCreatePage(PageDictionary(*dom, 0))->ApplyRedaction(nullptr));
  const std::string path = folder.Write("overlay.pdf", Saved(*dom));
  EXPECT_EQ(PageText(path).find("SECRET"), std::string::npos);
  const Gray image = Render(folder, path, 1, "overlay");
  ASSERT_EQ(image.width, 612);
  EXPECT_LT(image.At(110, 792 - 703), 40);
  // A grey of 0.5 is about 128 of 255. This redaction has a black /IC too, so the value also shows
  // that /RO wins over the fill colour.
  EXPECT_NEAR(image.At(110, 792 - 603), 128, 10);
}

TEST(PageRedaction, AnIncrementalSaveKeepsTheOldRevisionAndAFullSaveDoesNot) {
  auto dom = OpenPdf(RedactionFile());
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*dom, 0));
  ASSERT_TRUE(page->ApplyRedaction(nullptr));
  ISmartPtr<CMemoryStream> appended = CMemoryStream::Create();
  ISmartPtr<IStream> output(appended.Get());
  dom->SaveIncremental(output);
  // SaveIncremental writes the part to be appended, so the original bytes go in front to form the
  // complete file. The old content stream is still in them, which is why a redacted document has
  // to be saved in full to lose the word.
  const std::string incremental = RedactionFile() + StreamBytes(appended.Get());
  EXPECT_NE(incremental.find("SECRET-1234     KEEP"), std::string::npos);
  EXPECT_EQ(Saved(*dom).find("SECRET-1234     KEEP"), std::string::npos);
}

TEST(PageRedaction, HostileContentEndsPromptlyWithinBoundedMemory) {
  // 10^5 strings under and beside the area.
  std::string many;
  // The strings form a grid of 500 columns, 1 point apart, and 200 rows, 3 points apart. For
  // example i = 1234 gives x = 20 + 234 = 254 and y = 20 + 2 * 3 = 26. The grid runs from 20 to
  // 519 across and 20 to 617 up, so the redaction from 100 to 300 has strings inside it, on its
  // edges and outside.
  for (int i = 0; i < 100000; ++i)
    many += "BT /F1 2 Tf " + std::to_string(20 + (i % 500)) + " " + std::to_string(20 + (i / 500) * 3) +
            " Td (SECRET) Tj ET\n";
  // 64 MB of blanks as the content, from 64 KB. (A gigabyte takes the content reader past these
  // bounds: it holds the whole decoded content.)
  std::string bomb;
  {
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<unsigned char> in(1 << 20, ' ');
    std::vector<unsigned char> out(1 << 16);
    // One megabyte buffer of blanks is fed 64 times, so the test never holds the unpacked data
    // itself. Z_FINISH goes with the last chunk alone, since it ends the stream.
    for (int chunk = 0; chunk < 64; ++chunk) {
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(in.size());
      const int flush = chunk == 63 ? Z_FINISH : Z_NO_FLUSH;
      // A completely filled output buffer means deflate may have more to deliver, so it is called
      // again with an emptied one. Stopping early would lose compressed data.
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        bomb.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  const struct {
    const char* name;
    std::string contents;
  } cases[] = {{"10^5 operators", StreamObject(many)},
               {"Flate bomb", StreamObject(bomb, "/Filter /FlateDecode")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = OpenPdf(MakePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R /Annots [6 0 R] >>",
        c.contents,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Redact /Rect [100 100 300 300] >>",
    }));
    ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*dom, 0));
    int64_t peak = 0;
    const double seconds = Testing::CpuSeconds([&] {
      // The heap measurement runs inside the time measurement, so one run yields both figures. The
      // document is opened before, outside both, and so the limits apply to the redaction alone.
      peak = Testing::HeapPeak::Of([&] {
        try {
          // The result is not checked: either outcome is accepted as long as it comes in time. An
          // exception of another type is not caught here and fails the test.
          page->ApplyRedaction(nullptr);
        } catch (const CException&) {
          // An engine error is a clear end as well.
        }
      });
    });
    // Two seconds of processor time, not wall time, so a busy machine does not fail the test; the
    // factor allows for builds with sanitizers.
    EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
    // 256 MB, four times the unpacked size of the Flate case. The shift is done in 64 bits to
    // match `peak`.
    EXPECT_LT(peak, int64_t{256} << 20);
  }
}

// A redaction that handled just the readable part would drop its mark while the word stays in the
// file. The call must fail as a whole instead, leaving both the annotation and the content as they
// were.
TEST(PageRedaction, ContentReadOnlyInPartIsRefusedAndKeepsItsRedaction) {
  // Nesting past the reader's limit ends the reading before the word.
  const std::string content = "BT /F1 12 Tf 72 700 Td (KEEP) Tj ET " + std::string(70, '[') +
                              " BT /F1 12 Tf 72 700 Td (SECRET) Tj ET";
  auto dom = OpenPdf(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R /Annots [6 0 R] >>",
      StreamObject(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Redact /Rect [68 695 156 712] >>",
  }));
  IDictionary* dictionary = PageDictionary(*dom, 0);
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(dictionary);
  // The 70 open brackets come after a complete KEEP at the same position, so the reader has
  // already met text in the area when it stops; even then nothing may be applied.
  EXPECT_EQ(ErrorOf([&] { page->ApplyRedaction(nullptr); }), ErrorInvalidFormat);
  EXPECT_EQ(dictionary->GetArray("Annots")->GetCount(), 1u);
  EXPECT_NE(Saved(*dom).find("(SECRET) Tj"), std::string::npos);
}

// One page of Helvetica text and an image, for the other rewrites.
std::string TextFile() {
  // The page uses the font F1 and the annotation's appearance has its own font, Helv, in its own
  // Resources. This lets a test tell whether a rewrite reached the page, the appearance or both.
  // The image is 2 by 2 samples of 8 bits, hence the four bytes of data.
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Im 6 0 R >> >> /Contents 4 0 R /Annots [7 0 R] >>",
      StreamObject("BT /F1 24 Tf 20 120 Td (SECRET-1234 here) Tj ET q 40 0 0 40 20 20 cm /Im Do Q"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      StreamObject(
          std::string(4, '\0'),
          "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8"),
      "<< /Type /Annot /Subtype /FreeText /Rect [150 20 290 60] /DA (/Helv 12 Tf 0 g) /Contents (Note) "
      "/AP << /N 8 0 R >> >>",
      StreamObject(
          "BT /Helv 12 Tf 5 10 Td (Note text) Tj ET",
          "/Type /XObject /Subtype /Form /BBox [0 0 140 40] /Resources << /Font << /Helv 9 0 R >> >>"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

TEST(PageRewrites, ReplacedTextIsWhatTheTextExtractorAndPdftotextFind) {
  Testing::CTempFolder folder("page-replace");
  ASSERT_TRUE(folder.Ok());
  auto dom = OpenPdf(TextFile());
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*dom, 0));
  // A null replacement is refused before anything changes, so the next call still finds the
  // original text at the same positions.
  EXPECT_EQ(ErrorOf([&] { page->ReplaceText(0, 6, nullptr, 0x1000500, 0); }), ErrorInvalidParam);
  // Positions 0 to 6 cover "SECRET", the first six characters of the page. The extraction below
  // uses the same flags, so that it counts characters in the same way.
  ASSERT_TRUE(page->ReplaceText(0, 6, u"PUBLIC", 0x1000500, 0));
  TextOptions options;
  options.flags = 0x1000500;
  ISmartPtr<::TQ::Content::ITextRegion> region = ISmartPtr<::TQ::Content::ITextRegion>::Adopt(
      dynamic_cast<::TQ::Content::ITextRegion*>(page->ExtractTextObject(options)));
  // The cast gives null if the extracted object is of another type, and the test stops here before
  // using it.
  ASSERT_TRUE(region);
  ISmartPtr<IStr> start = region->GetText(0, 11);
  EXPECT_EQ(std::u16string(start->GetText()), u"PUBLIC-1234");
  const std::string text = PageText(folder.Write("replaced.pdf", Saved(*dom)));
  EXPECT_NE(text.find("PUBLIC-1234 here"), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
}

TEST(PageRewrites, RemovingAnImageTakesItsUseOutAndUndoBringsItBack) {
  Testing::CTempFolder folder("page-remove-image");
  ASSERT_TRUE(folder.Ok());
  auto dom = OpenPdf(TextFile());
  IDictionary* dictionary = PageDictionary(*dom, 0);
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(dictionary);
  EXPECT_EQ(ErrorOf([&] { page->RemoveImage(nullptr); }), ErrorInvalidParam);
  // Not an image, not a resource.
  EXPECT_FALSE(page->RemoveImage(u"F1"));
  EXPECT_FALSE(page->RemoveImage(u"Nothing"));
  auto list = MakeRef<Viewer::CUndoList>();
  auto transaction = MakeRef<CUndoPDFTransaction>(nullptr, list.Get());
  // Changes to the document are recorded while the transaction is set as its undo manager. It is
  // detached before it is released, so the document is not left pointing at it, and both happen
  // before the list is asked to undo.
  dom->SetUndoManager(transaction.Get());
  ASSERT_TRUE(page->RemoveImage(u"Im"));
  dom->SetUndoManager(nullptr);
  transaction.Reset();
  // Saves the document as it is at the time of the call, so the three calls below see the removed,
  // the restored and the again removed state.
  auto images = [&](const char* name) {
    return RunProgram({"pdfimages", "-list", folder.Write(name, Saved(*dom))}, false).output;
  };
  const std::string removed = images("removed.pdf");
  // The colour column of pdfimages reads "gray" for this image, so the count of that word is the
  // number of images drawn.
  EXPECT_EQ(Count(removed, "gray"), 0u) << removed;
  list->Undo();
  const std::string undone = images("undone.pdf");
  EXPECT_EQ(Count(undone, "gray"), 1u) << undone;
  list->Redo();
  EXPECT_EQ(Count(images("redone.pdf"), "gray"), 0u);
}

TEST(PageRewrites, TextBecomesOutlinesThatLookTheSameAndTheFontsGo) {
  Testing::CTempFolder folder("page-outlines");
  ASSERT_TRUE(folder.Ok());
  const std::string original = folder.Write("original.pdf", TextFile());
  // The first run leaves annotation appearances alone and the second converts them as well. Each
  // opens a fresh document, because a conversion cannot be taken back here.
  for (bool annots : {false, true}) {
    SCOPED_TRACE(annots);
    auto dom = OpenPdf(TextFile());
    IDictionary* dictionary = PageDictionary(*dom, 0);
    ISmartPtr<CPage> page = CPage::GetOrCreatePage(dictionary);
    ASSERT_TRUE(page->ConvertTextToOutlines(0x701F, annots));
    const std::string path = folder.Write("outlines.pdf", Saved(*dom));
    const std::string text = PageText(path);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    // With no text left on the page its font dictionary has to go too, so that the saved file does
    // not carry fonts that nothing uses.
    EXPECT_EQ(dictionary->GetDictionary("Resources")->GetDictionary("Font"), nullptr);
    // The lambda decodes the annotation's normal appearance. The smart pointer it returns lives to
    // the end of the full statement, long enough for StreamBytes to copy the data out.
    const std::string appearance = StreamBytes([&] {
      ISmartPtr<IStream> data;
      auto* stream = dynamic_cast<IStreamObject*>(
          dictionary->GetArray("Annots")->GetDictionaryAt(0)->GetDictionary("AP")->GetResolved("N"));
      dom->DecodeStream(stream, data, false);
      return data;
    }()
                                                   .Get());
    // Two checks in one: Tj must be gone if annotations were included and must still be there if
    // they were not.
    EXPECT_EQ(appearance.find("Tj") == std::string::npos, annots) << appearance;
    // Outlines are smoothed a little differently from glyphs, so the pictures need not be equal.
    // 25 dB allows a mean squared difference of about 206, or some 14 grey levels; the annotation
    // is part of both pictures.
    EXPECT_GT(Psnr(Render(folder, original, 1, "before"), Render(folder, path, 1, "after")), 25.0);
  }
}

TEST(PageRewrites, OneFontBecomesOutlinesAndTheOtherFontsTextStaysText) {
  Testing::CTempFolder folder("page-outlines-one-font");
  ASSERT_TRUE(folder.Ok());
  // Both fonts share the content and one text object; the chosen one is also drawn by a form.
  const std::string file = MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> "
      "/XObject << /Fm 7 0 R >> >> /Contents 4 0 R >>",
      StreamObject("BT /F1 18 Tf 20 150 Td (KEPTWORD) Tj /F2 18 Tf 0 -40 Td (GONEWORD) Tj ET /Fm Do"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
      StreamObject(
          "BT /F2 12 Tf 20 40 Td (FORMWORD) Tj ET",
          "/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /Font << /F2 6 0 R >> >>"),
  });
  const std::string original = folder.Write("original.pdf", file);
  auto dom = OpenPdf(file);
  IDictionary* dictionary = PageDictionary(*dom, 0);
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(dictionary);
  IDictionary* fonts = dictionary->GetDictionary("Resources")->GetDictionary("Font");
  // Looked up before the conversion, while the page's Resources still name F2. The same pointer
  // then selects the font for both calls below.
  CFont* courier = CFont::FromDictionary(fonts->GetDictionary("F2"));
  ASSERT_NE(courier, nullptr);
  // The font argument limits the conversion to text set in it. FORMWORD is drawn inside a form, so
  // its disappearance shows that the nested content was converted too.
  ASSERT_TRUE(page->ConvertTextToOutlines(Content::kOutlineNested, false, courier));
  const std::string path = folder.Write("outlines.pdf", Saved(*dom));
  const std::string text = PageText(path);
  EXPECT_NE(text.find("KEPTWORD"), std::string::npos) << text;
  EXPECT_EQ(text.find("GONEWORD"), std::string::npos) << text;
  EXPECT_EQ(text.find("FORMWORD"), std::string::npos) << text;
  const std::string listed = RunProgram({"pdffonts", path}, false).output;
  EXPECT_NE(listed.find("Helvetica"), std::string::npos) << listed;
  // pdffonts lists the fonts that the Resources refer to, so Courier has to be gone from those of
  // the page and of the form, while Helvetica must stay for KEPTWORD.
  EXPECT_EQ(listed.find("Courier"), std::string::npos) << listed;
  EXPECT_GT(Psnr(Render(folder, original, 1, "before"), Render(folder, path, 1, "after")), 25.0);
  // A second run finds nothing of that font left to convert.
  EXPECT_FALSE(page->ConvertTextToOutlines(Content::kOutlineNested, false, courier));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
