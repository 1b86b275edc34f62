// The page family of the PDF runtime classes on real files: pages drawn against pdftoppm, page
// text against pdftotext, page-list edits saved and read back by qpdf, label ranges and
// transitions against qpdf's view of the file, image sources drawn from a worker and from the
// dispatcher's own thread, and hostile trees.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/image_context/image_context2.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/surface_image_source.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf/associated_files.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/fonts.h"
#include "tq/uwp/pdf/i_file_ref.h"
#include "tq/uwp/pdf/raster_image.h"
#include "tq/uwp/pdf/redact.h"
#include "tq/uwp/text_region.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::PDF {
namespace {

using Testing::Boundary;
using Testing::ResultOf;
using TQ::Testing::RunProgram;

// The macro becomes a std::string first, because two string literals cannot be joined with +.
std::string Fixture(const std::string& name) { return std::string(TQ_RUNTIME_FIXTURE_DIR) + "/" + name; }

// Asks the shell to look the program up; status 0 means it is on the path. The name goes into the
// command line unquoted, so callers pass a bare program name.
bool Have(const std::string& tool) { return RunProgram({"sh", "-c", "command -v " + tool}).status == 0; }

// Gives the file's bytes unchanged, with no line-end translation. A file that cannot be opened
// gives an empty string, in which every search for a forbidden text would succeed, so the
// flattening test asserts that qpdf succeeded before it reads qpdf's output here.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Reads the whole file into memory and opens the document over that copy, so one fixture can be
// opened twice as two independent documents. The tests that hand an object of one document to
// another rely on this.
ISmartPtr<::TQ::PDF::CDoc> OpenPdf(const std::string& path) {
  const std::string bytes = ReadAll(path);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the stream's position behind the last byte; Open has to start at the first.
  stream->Rewind();
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

// Widens the path one byte to one UTF-16 unit, which is right for ASCII paths only: a character of
// several UTF-8 bytes would come out as several wrong ones.
void SaveTo(::TQ::PDF::CDoc* doc, const std::string& path) {
  std::u16string wide(path.begin(), path.end());
  doc->SaveFile(wide.c_str());
}

// Every test leaves no runtime object behind.
class PdfPages : public ::testing::Test {
 protected:
  // The count is a baseline, not zero, so an object left over from an earlier test is not charged
  // to this one.
  void SetUp() override { m_live = Platform::GetLiveObjectCount(); }
  // Runs after the locals of the test body are destroyed, so a test need not reset its smart
  // pointers. Whatever still counts here was leaked by the code under test or kept by something
  // that outlives the body.
  void TearDown() override {
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live);
    EXPECT_TRUE(DllCanUnloadNow());
  }

 private:
  uint64_t m_live = 0;
};

// An image as packed RGB: three bytes a pixel, top row first, no padding between rows, so pixel
// (x, row) starts at (row * width + x) * 3. The empty value stands for an image that could not be
// read.
struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Reads a binary PPM with 8-bit samples, the form pdftoppm writes. A missing file or another
// format gives an empty Pixels, which then fails the callers' size checks, and which Psnr scores
// 0.
Pixels ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Pixels pixels;
  in >> magic >> pixels.width >> pixels.height >> maximum;
  // One whitespace byte separates the header from the samples and the extraction above stops in
  // front of it. Left unread, it would shift every sample by one byte.
  in.get();
  if (magic != "P6" || maximum != 255) return {};
  // Widening the first factor keeps the product out of 32-bit arithmetic.
  pixels.rgb.resize(size_t{pixels.width} * pixels.height * 3);
  in.read(reinterpret_cast<char*>(pixels.rgb.data()), static_cast<std::streamsize>(pixels.rgb.size()));
  return pixels;
}

// Brings a rendered bitmap into the layout ReadPpm gives, so that the two can be compared byte by
// byte. A bitmap already in format 1080 is read as it is; any other is converted first.
Pixels PixelsOf(Graphics::BitmapData* bitmap) {
  Pixels pixels;
  Platform::CRuntimePtr<Graphics::BitmapData> rgb = bitmap->GetPixelFormat() == 1080
                                                        ? Platform::CRuntimePtr<Graphics::BitmapData>(bitmap)
                                                        : bitmap->ConvertFormat(1080);
  pixels.width = rgb->GetWidth();
  pixels.height = rgb->GetHeight();
  for (uint32_t y = 0; y < pixels.height; ++y) {
    Platform::ReceiveArray<uint8_t> row = rgb->GetRow(y);
    // Takes at most width * 3 bytes of the row, so padding at its end is left out. A row shorter
    // than that would leave the whole image short, and Psnr answers 0 for images of unequal size.
    pixels.rgb.insert(pixels.rgb.end(), row.Data(),
                      row.Data() + std::min<uint32_t>(row.Size(), pixels.width * 3));
  }
  return pixels;
}

// Peak signal-to-noise ratio in decibels over all samples, higher meaning closer. The limit of 30
// used in the tests is a mean squared error of 65025 / 1000 = 65.025, about 8 levels of 255 a
// sample. Identical images would divide by zero and score 99; empty or unequal ones score 0, so a
// failed rendering cannot pass.
double Psnr(const Pixels& a, const Pixels& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.rgb.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Drops all whitespace, so texts are compared by their characters and order while spacing and line
// breaks may differ: "Shown words" becomes "Shownwords". The cast is needed because isspace is
// undefined for the negative values that UTF-8 bytes can have as plain char.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

TEST_F(PdfPages, PagesDrawAsPdftoppmDrawsThem) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  TQ::Testing::CTempFolder folder("rt-pages-render");
  ASSERT_TRUE(folder.Ok());
  for (const char* name : {"pages_gs.pdf", "pages_img2pdf.pdf", "pages_rotate.pdf"}) {
    ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture(name));
    Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
    // The rotate file's last page has a Rotate no peer agrees on; its first three are drawn.
    const int32_t count = std::min(pages->GetCount(), 3);
    for (int32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(std::string(name) + " page " + std::to_string(i));
      Platform::CRuntimePtr<Page> page = pages->GetPage(i);
      // At 72 dots an inch and scale 1 a point is one pixel, so the size and the sample positions
      // match pdftoppm's output at -r 72.
      Platform::CRuntimePtr<Graphics::BitmapData> bitmap =
          page->RenderToBitmap(page->GetMatrix(0, 72, 1, 0, 0), 0, 0);
      ASSERT_TRUE(bitmap);
      const std::string stem = folder.File("p" + std::to_string(i));
      // pdftoppm counts pages from 1, the page list from 0. With -singlefile no page number is
      // added to the name, so the output is exactly the stem with ".ppm".
      ASSERT_EQ(RunProgram({"pdftoppm", "-r", "72", "-f", std::to_string(i + 1), "-l", std::to_string(i + 1),
                            "-singlefile", Fixture(name), stem})
                    .status,
                0);
      const Pixels peer = ReadPpm(stem + ".ppm");
      const Pixels ours = PixelsOf(bitmap.Get());
      // The sides are compared before the pixels because Psnr looks only at the number of bytes:
      // 400 x 300 and 300 x 400 would look alike to it.
      ASSERT_EQ(ours.width, peer.width);
      ASSERT_EQ(ours.height, peer.height);
      EXPECT_GE(Psnr(ours, peer), 30.0);
    }
  }
}

// A watermark shows on the screen at its rectangle, as the peers draw it; its fixed-print
// placement (here the middle of the page) is for printing only and stays empty on the screen.
TEST_F(PdfPages, WatermarksShowAtTheirRectangleAndNotWhereFixedPrintPlacesThem) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  TQ::Testing::CTempFolder folder("rt-pages-watermark");
  ASSERT_TRUE(folder.Ok());
  // The appearance fills its whole 100 x 50 box with red, so any point inside the placed watermark
  // tells where it went.
  const std::string red = "1 0 0 rg 0 0 100 50 re f";
  // Entry i becomes object i + 1, and the references inside the strings count on that order: the
  // page is object 3, its annotation 4 and the appearance 5.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R] >>",
      "<< /Type /Annot /Subtype /Watermark /Rect [20 20 120 70] /F 4 /AP << /N 5 0 R >> "
      "/FixedPrint << /Type /FixedPrint /Matrix [1 0 0 1 0 0] /H 0.5 /V 0.5 >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Length " + std::to_string(red.size()) +
          " >>\nstream\n" + red + "\nendstream"};
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so the offset points at its "N 0 obj" line, as the
    // cross-reference table requires.
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // The table's own position, which startxref repeats at the end of the file; it has to be taken
  // before the table is appended.
  const size_t xref = file.size();
  // The section starts with object 0, the head of the free list, so five objects make six entries,
  // and /Size says six as well.
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // A cross-reference entry is exactly 20 bytes: ten digits, a space, five digits, a space, the
    // letter, and a two-byte line end, here space and newline. Readers find entries by
    // multiplying, so the space before the newline matters.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  const std::string path = folder.File("watermark.pdf");
  // The temporary stream is closed at the end of the statement, so the file is complete when
  // OpenPdf reads it.
  std::ofstream(path, std::ios::binary) << file;

  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(path);
  Platform::CRuntimePtr<Page> page = MakePages(doc.Get())->GetPage(0);
  // The last argument selects the annotation kinds to draw; the other renderings in these tests
  // pass 0 there and compare page content.
  Platform::CRuntimePtr<Graphics::BitmapData> bitmap =
      page->RenderToBitmap(page->GetMatrix(0, 72, 1, 0, 0), 0, AnnotTypeWatermark);
  ASSERT_TRUE(bitmap);
  const Pixels ours = PixelsOf(bitmap.Get());
  const std::string stem = folder.File("peer");
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "72", "-singlefile", path, stem}).status, 0);
  const Pixels peer = ReadPpm(stem + ".ppm");
  ASSERT_EQ(ours.width, peer.width);
  ASSERT_EQ(ours.height, peer.height);
  // Device rows run down from the top of the 400-point page.
  const auto isRed = [](const Pixels& p, int x, int yUp) {
    // A height of 45 above the bottom is row 400 - 1 - 45 = 354 from the top.
    const size_t at = (size_t(400 - 1 - yUp) * p.width + size_t(x)) * 3;
    return p.rgb[at] > 200 && p.rgb[at + 1] < 80 && p.rgb[at + 2] < 80;
  };
  // (70, 45) is the centre of /Rect [20 20 120 70]. (250, 225) is the centre of the 100 x 50 box
  // that starts at half the page width and height, (200, 200). Checking the peer as well shows
  // that the two points are well chosen.
  for (const Pixels* pixels : {&peer, &ours}) {
    SCOPED_TRACE(pixels == &peer ? "pdftoppm" : "ours");
    EXPECT_TRUE(isRed(*pixels, 70, 45));
    EXPECT_FALSE(isRed(*pixels, 250, 225));
  }
  EXPECT_GE(Psnr(ours, peer), 30.0);
  // Printed, it goes where "FixedPrint" places it: the page's middle.
  const Pixels printed =
      PixelsOf(page->RenderToBitmap(page->GetMatrix(0, 72, 1, 0, 0), 0x4000000, AnnotTypeWatermark).Get());
  // Only the 0x4000000 flag differs from the first rendering, and the two expectations swap: the
  // middle is now red and the rectangle is empty.
  EXPECT_TRUE(isRed(printed, 250, 225));
  EXPECT_FALSE(isRed(printed, 70, 45));
}

TEST_F(PdfPages, PageTextIsPdftotextLayoutTextModuloWhitespace) {
  if (!Have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  for (int32_t i = 0; i < pages->GetCount(); ++i) {
    // The "-" sends the text to standard output, and -f and -l, counted from 1, limit it to the
    // one page.
    const std::string peer = RunProgram({"pdftotext", "-layout", "-f", std::to_string(i + 1), "-l",
                                         std::to_string(i + 1), Fixture("pages_gs.pdf"), "-"},
                                        false)
                                 .output;
    // Plain extraction, and the route through the page's geometry (word spaces, line breaks).
    for (int32_t flags : {0, 0x500}) {
      SCOPED_TRACE(std::to_string(i) + " flags " + std::to_string(flags));
      const std::string ours = pages->GetPage(i)->GetText(flags).ToUtf8();
      // Without this check a page with no text on our side and a failed pdftotext would compare
      // equal.
      EXPECT_FALSE(Squeezed(ours).empty());
      EXPECT_EQ(Squeezed(ours), Squeezed(peer));
    }
  }
}

// The page dictionaries of the file as qpdf shows them, in qpdf's page order.
std::vector<std::string> QpdfPages(const std::string& path) {
  // One call lists the page objects, then one call for each shows its dictionary. The pattern
  // takes every "object" key in that JSON with generation 0, so callers check the number of
  // results before they index into them.
  const std::string json = RunProgram({"qpdf", "--json", "--json-key=pages", path}, false).output;
  std::vector<std::string> pages;
  const std::regex object("\"object\": \"(\\d+) 0 R\"");
  for (std::sregex_iterator it(json.begin(), json.end(), object), end; it != end; ++it)
    pages.push_back(RunProgram({"qpdf", "--show-object=" + (*it)[1].str(), path}, false).output);
  return pages;
}

// Each page's /Rotate and media box width, in qpdf's page order.
std::vector<std::string> QpdfPageOrder(const std::string& path) {
  std::vector<std::string> pages;
  for (const std::string& shown : QpdfPages(path)) {
    std::smatch rotate, width;
    // A page that shows no /Rotate of its own counts as "0", and one without an integer media box
    // at the origin gets no width part. A page turned by 90 and 612 points wide reads "90@612".
    std::string entry =
        std::regex_search(shown, rotate, std::regex("/Rotate (-?\\d+)")) ? rotate[1].str() : "0";
    entry +=
        std::regex_search(shown, width, std::regex("/MediaBox \\[ 0 0 (\\d+)")) ? "@" + width[1].str() : "";
    pages.push_back(entry);
  }
  return pages;
}

TEST_F(PdfPages, RemovedTextLeavesThePageForPdftotextAndTheDrawingStays) {
  if (!Have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  TQ::Testing::CTempFolder folder("rt-pages-remove");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> first = pages->GetPage(0);
  // An empty mask is refused as invalid use; it is not taken as "nothing to remove".
  EXPECT_EQ(ResultOf([&] { first->RemoveContent(0); }), Boundary(ErrorInvalidUse));
  // 0x80 text, 0x200 the fonts no longer used.
  EXPECT_TRUE(first->RemoveContent(0x280));
  // The result says whether anything was removed. The text went with the call above, so asking for
  // it again gives false.
  EXPECT_FALSE(first->RemoveContent(0x80));
  const std::string saved = folder.File("no-text.pdf");
  SaveTo(doc.Get(), saved);
  const auto text = [&](int page) {
    return Squeezed(
        RunProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), saved, "-"}, false)
            .output);
  };
  // The third page still has its text, so removing the text and the unused fonts of the first page
  // left the rest of the document alone.
  EXPECT_EQ(text(1), "");
  EXPECT_NE(text(3), "");
  if (Have("pdffonts")) {
    const std::string fonts = RunProgram({"pdffonts", "-f", "1", "-l", "1", saved}, false).output;
    EXPECT_EQ(fonts.find("Helvetica"), std::string::npos) << fonts;
  }
  // The red rectangle is still drawn at (72 .. 322, 300 .. 500), y up.
  Platform::CRuntimePtr<Graphics::BitmapData> bitmap =
      first->RenderToBitmap(first->GetMatrix(0, 72, 1, 0, 0), 0, 0);
  const Pixels pixels = PixelsOf(bitmap.Get());
  // (200, 400) lies near the middle of the rectangle. Rows run down from the top, so height 400 is
  // row 792 - 400 = 392.
  const size_t at = (size_t{792 - 400} * pixels.width + 200) * 3;
  EXPECT_GT(pixels.rgb[at], 150);
  EXPECT_LT(pixels.rgb[at + 1], 80);
}

// Flattening draws annotations into the content and takes them off the page, a redaction takes
// the text under it along, and the hidden layers leave the content: all of it as pdftotext,
// pdftoppm and qpdf read the saved file.
TEST_F(PdfPages, FlattenedAnnotationsRedactionsAndLayersShowInThePeers) {
  if (!Have("pdftotext") || !Have("pdftoppm") || !Have("qpdf")) GTEST_SKIP() << "poppler or qpdf missing";
  TQ::Testing::CTempFolder folder("rt-pages-flatten");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_flatten.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> first = pages->GetPage(0);
  // The list holds the square, the circle and two redactions. The steps below take them off in
  // that order and assert the count each time (4, 3, 2, 1, 0), because each GetAt(0) relies on the
  // item before it being gone.
  ASSERT_EQ(first->GetAnnots()->GetCount(), 4);
  // No kind, a kind the page has not, and the redactions, which are applied and never flattened.
  EXPECT_FALSE(first->FlattenAnnots(0, 0, nullptr));
  EXPECT_FALSE(first->FlattenAnnots(AnnotTypeInk, 0, nullptr));
  EXPECT_FALSE(first->FlattenAnnots(AnnotTypeRedact, 0, nullptr));
  EXPECT_EQ(first->GetAnnots()->GetCount(), 4);
  // The square by the mask, then the circle by itself whatever the mask says.
  EXPECT_TRUE(first->FlattenAnnots(AnnotTypeSquare, 0, nullptr));
  ASSERT_EQ(first->GetAnnots()->GetCount(), 3);
  // With the square gone the circle has moved up to index 0. The class name is checked so that a
  // change in the fixture's order fails here and not in a later, less clear place.
  Platform::CRuntimePtr<IAnnot> circle = first->GetAnnots()->GetAt(0);
  ASSERT_EQ(std::u16string_view(dynamic_cast<Platform::CRtObjectBase*>(circle.Get())->GetClassName()),
            u"TQ.UWP.PDF.Circle");
  EXPECT_TRUE(first->FlattenAnnots(AnnotTypeInk, 0, circle.Get()));
  ASSERT_EQ(first->GetAnnots()->GetCount(), 2);
  // One redaction by itself, then all that are left.
  Platform::CRuntimePtr<IAnnot> alpha = first->GetAnnots()->GetAt(0);
  // ApplyRedactions takes the concrete class, so the interface is cast down. The raw pointer is
  // borrowed: "alpha" keeps the object alive while it is used.
  auto* redact = dynamic_cast<Redact*>(alpha.Get());
  ASSERT_NE(redact, nullptr);
  EXPECT_TRUE(first->ApplyRedactions(0, redact));
  EXPECT_EQ(first->GetAnnots()->GetCount(), 1);
  // Saved between the two redactions, so that the effect of the first can be read on its own.
  const std::string once = folder.File("redacted-once.pdf");
  SaveTo(doc.Get(), once);
  const auto text = [&](const std::string& file, int page) {
    return Squeezed(
        RunProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), file, "-"}, false)
            .output);
  };
  // The line under the second redaction is still there: applying a single one does not touch the
  // text of its neighbours.
  EXPECT_EQ(text(once, 1), "TitlestayshereDeltalinegoes");
  EXPECT_TRUE(first->ApplyRedactions(0, nullptr));
  // With no redaction left the call reports that nothing changed, which is not an error.
  EXPECT_FALSE(first->ApplyRedactions(0, nullptr));
  EXPECT_EQ(first->GetAnnots()->GetCount(), 0);
  // Every layer of the second page: the hidden one goes with its text, the shown one stays.
  Platform::CRuntimePtr<Page> second = pages->GetPage(1);
  // True when a layer was flattened; the repeated call finds none on the page and gives false.
  EXPECT_TRUE(second->FlattenLayers(0, 0, nullptr));
  EXPECT_FALSE(second->FlattenLayers(0, 0, nullptr));
  const std::string saved = folder.File("flattened.pdf");
  SaveTo(doc.Get(), saved);
  EXPECT_EQ(text(saved, 1), "Titlestayshere");
  EXPECT_EQ(text(saved, 2), "Shownwords");
  // The QDF form leaves streams uncompressed, and with object streams disabled every dictionary
  // stands in plain text. Otherwise the searches below could miss something that is still in the
  // file.
  const std::string qdf = folder.File("flattened.qdf");
  ASSERT_EQ(RunProgram({"qpdf", "--qdf", "--object-streams=disable", saved, qdf}).status, 0);
  const std::string objects = ReadAll(qdf);
  for (const char* gone :
       {"/Subtype /Square", "/Subtype /Circle", "/Subtype /Redact", "Hidden words", "/OC /L"}) {
    SCOPED_TRACE(gone);
    EXPECT_EQ(objects.find(gone), std::string::npos);
  }
  // The counterpart to the searches above: text that stays is found in this file, so "not found"
  // there means gone and not unreadable.
  EXPECT_NE(objects.find("Shown words"), std::string::npos);
  // The square's red border and the circle's blue one are drawn by the page content now.
  ASSERT_EQ(
      RunProgram({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", saved, folder.File("p1")})
          .status,
      0);
  const Pixels pixels = ReadPpm(folder.File("p1.ppm"));
  ASSERT_EQ(pixels.width, 612u);
  // yUp is the height above the bottom edge and has to be 1 to 792: 1 gives the last row, 791,
  // while 0 would point past the image.
  const auto at = [&](uint32_t x, uint32_t yUp) {
    return &pixels.rgb[(size_t{792 - yUp} * pixels.width + x) * 3];
  };
  // (303, 350) lies on the square's border and (103, 150) on the circle's. The limits are loose
  // because pdftoppm smooths edges.
  EXPECT_GT(at(303, 350)[0], 180);
  EXPECT_LT(at(303, 350)[2], 80);
  EXPECT_GT(at(103, 150)[2], 180);
  EXPECT_LT(at(103, 150)[0], 80);
  // Inside the square nothing is drawn.
  EXPECT_GT(at(350, 350)[1], 200);
}

// The members that measure, draw on a colour, hand out the text with its geometry, crop and turn
// the content of a Ghostscript page, each against what gs, pdfinfo or pdftoppm make of it.
TEST_F(PdfPages, ContentBoxTextRegionBackgroundCropAndTurnAgreeWithThePeers) {
  if (!Have("gs") || !Have("pdfinfo") || !Have("pdftoppm")) GTEST_SKIP() << "gs or poppler missing";
  TQ::Testing::CTempFolder folder("rt-pages-measure");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> first = pages->GetPage(0);

  // The content's box against the box gs's bbox device finds; glyph boxes reach above the ink.
  Graphics::tq_rect box;
  ASSERT_TRUE(first->GetContentBBox(box, 0));
  // The bbox device draws nothing and reports the extent of the marks as text on the error stream.
  // The HiRes line gives fractions of a point: left, bottom, right, top.
  const std::string bbox = RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox",
                                       "-dFirstPage=1", "-dLastPage=1", Fixture("pages_gs.pdf")})
                               .output;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(bbox, m, std::regex(R"(%%HiResBoundingBox: ([\d.]+) ([\d.]+) ([\d.]+) ([\d.]+))")))
      << bbox;
  // gs gives two opposite corners and our rectangle an origin with a size, so the right and top
  // edges are compared as sums.
  EXPECT_NEAR(box.x, std::stod(m[1]), 2);
  EXPECT_NEAR(box.y, std::stod(m[2]), 2);
  EXPECT_NEAR(box.x + box.width, std::stod(m[3]), 2);
  EXPECT_NEAR(box.y + box.height, std::stod(m[4]), 8);

  // The text with its geometry: the first glyph stands at the start of the page's first line.
  Platform::CRuntimePtr<TextRegion> region = first->GetTextRegion(0);
  ASSERT_TRUE(region);
  // The range given to GetText names its first and last character, both included. The length is
  // unsigned, so on an empty region length - 1 would wrap round to a huge index; this assertion
  // has to come first.
  ASSERT_GT(region->GetLength(), 0u);
  EXPECT_EQ(Squeezed(region->GetText(0, region->GetLength() - 1).ToUtf8()),
            Squeezed(first->GetText(0).ToUtf8()));
  EXPECT_EQ(region->GetChar(0), u'F');
  const Graphics::tq_quad glyph = region->GetCharQuad(0);
  // The smallest x of the four corners is the left edge, whichever corner the quad begins with.
  EXPECT_NEAR(std::min({glyph.p1.x, glyph.p2.x, glyph.p3.x, glyph.p4.x}), 72, 1.5);

  // Drawn on a colour: the empty paper takes it, the red rectangle stays red.
  Platform::CRuntimePtr<tq_color_i_rgba> green = tq_color_i_rgba::Create(0, 200, 0, 255);
  const Pixels onGreen = PixelsOf(
      first->RenderToBitmapWithBackground(green.Get(), first->GetMatrix(0, 72, 1, 0, 0), 0, 0).Get());
  // For pages 792 points high drawn at 72 dots an inch only; yUp counts from the bottom and has to
  // be at least 1.
  const auto pixel = [](const Pixels& p, uint32_t x, uint32_t yUp) {
    return &p.rgb[(size_t{792 - yUp} * p.width + x) * 3];
  };
  // (20, 20) is bare paper, so it has to be the background's green exactly, with nothing blended
  // in. (150, 400) is inside the red rectangle.
  EXPECT_EQ(pixel(onGreen, 20, 20)[1], 200);
  EXPECT_LT(pixel(onGreen, 20, 20)[0], 20);
  EXPECT_GT(pixel(onGreen, 150, 400)[0], 150);

  // Turned half round about the centre, the rectangle (72..322, 300..500) comes to
  // (290..540, 292..492); cropped, the page is as wide as the crop box.
  first->RotateContent(180, 0);
  Platform::CRuntimePtr<Page> second = pages->GetPage(1);
  // The box is given as origin and size, and the page's width and height follow it at once, before
  // anything is saved.
  second->PutCropBox({50, 40, 300, 200});
  EXPECT_DOUBLE_EQ(second->GetWidth(), 300);
  EXPECT_DOUBLE_EQ(second->GetHeight(), 200);
  const Graphics::tq_rect crop = second->GetCropBox();
  EXPECT_EQ(crop.width, 300);
  const std::string saved = folder.File("measured.pdf");
  SaveTo(doc.Get(), saved);
  const std::string info = RunProgram({"pdfinfo", "-box", "-f", "2", "-l", "2", saved}, false).output;
  // pdfinfo prints corners, not sizes: 50 + 300 = 350 and 40 + 200 = 240.
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page +2 CropBox: +50\.00 +40\.00 +350\.00 +240\.00)")))
      << info;
  ASSERT_EQ(
      RunProgram({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", saved, folder.File("turned")})
          .status,
      0);
  const Pixels turned = ReadPpm(folder.File("turned.ppm"));
  ASSERT_EQ(turned.width, 612u);
  // (415, 392) is the centre of the turned rectangle: (290 + 540) / 2 and (292 + 492) / 2.
  EXPECT_GT(pixel(turned, 415, 392)[0], 150);
  EXPECT_LT(pixel(turned, 415, 392)[1], 80);
  // (80, 490) was inside the rectangle before the turn and is outside it now, so white here shows
  // that it was moved and not drawn twice.
  EXPECT_GT(pixel(turned, 80, 490)[1], 200) << "the rectangle left its place";
}

TEST_F(PdfPages, ThumbnailsAreStoredAndASmallSizeRemovesThem) {
  if (!Have("qpdf")) GTEST_SKIP() << "qpdf missing";
  TQ::Testing::CTempFolder folder("rt-pages-thumb");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> first = pages->GetPage(0), second = pages->GetPage(1);
  EXPECT_EQ(first->GetLastRenderFlags(), 0);
  first->CreateThumbnail(60, 60);
  second->CreateThumbnail(60, 60);
  // One small side is enough: a width of 9 removes the thumbnail stored by the call above,
  // although the height is 500.
  second->CreateThumbnail(9, 500);
  SaveTo(doc.Get(), folder.File("thumbs.pdf"));
  const std::vector<std::string> shown = QpdfPages(folder.File("thumbs.pdf"));
  ASSERT_EQ(shown.size(), 3u);
  std::smatch thumb;
  ASSERT_TRUE(std::regex_search(shown[0], thumb, std::regex("/Thumb (\\d+) 0 R"))) << shown[0];
  EXPECT_EQ(shown[1].find("/Thumb"), std::string::npos) << shown[1];
  // 612 x 792 into 60 x 60: the height decides, 60 / 792 of each side.
  const std::string image =
      RunProgram({"qpdf", "--show-object=" + thumb[1].str(), folder.File("thumbs.pdf")}, false).output;
  // 612 * 60 / 792 is 46.4, stored as 46 whole pixels.
  EXPECT_NE(image.find("/Height 60"), std::string::npos) << image;
  EXPECT_NE(image.find("/Width 46"), std::string::npos) << image;
}

// The numbers of the objects an array entry of a page names, as qpdf shows the page.
std::vector<std::string> QpdfArrayRefs(const std::string& shown, const std::string& key) {
  std::smatch found;
  std::vector<std::string> numbers;
  // Only an array written inside the page dictionary is recognised, and only when it holds nothing
  // but references. A page without the key gives an empty list. The key is put into the pattern as
  // it is, so it must not hold characters special to a regex.
  if (!std::regex_search(shown, found, std::regex("/" + key + " \\[ ((?:\\d+ \\d+ R )*)\\]"))) return numbers;
  const std::string refs = found[1].str();
  const std::regex ref("(\\d+) \\d+ R");
  for (std::sregex_iterator it(refs.begin(), refs.end(), ref), end; it != end; ++it)
    numbers.push_back((*it)[1].str());
  return numbers;
}

TEST_F(PdfPages, AssociatedFilesAreThoseOfThePagesAFAsQpdfShowsThem) {
  if (!Have("qpdf")) GTEST_SKIP() << "qpdf missing";
  TQ::Testing::CTempFolder folder("rt-pages-af");
  ASSERT_TRUE(folder.Ok());
  const std::string source = Fixture("pages_af.pdf");
  // "file name relationship" of each file specification an /AF names.
  const auto peer = [](const std::string& path, const std::vector<std::string>& numbers) {
    std::vector<std::string> files;
    for (const std::string& number : numbers) {
      const std::string spec = RunProgram({"qpdf", "--show-object=" + number, path}, false).output;
      std::smatch name, relationship;
      // A failed search leaves the match without groups, and their text then reads as empty. A
      // missing entry therefore shows as a gap in "name relationship" and fails the comparison
      // instead of stopping the test.
      std::regex_search(spec, name, std::regex("/F \\((.*?)\\)"));
      std::regex_search(spec, relationship, std::regex("/AFRelationship /(\\w+)"));
      files.push_back(name[1].str() + " " + relationship[1].str());
    }
    return files;
  };
  const std::vector<std::string> before = QpdfPages(source);
  ASSERT_EQ(before.size(), 2u);
  // Read from the untouched fixture, so the expectation comes from qpdf and not from a list kept
  // in the test.
  const std::vector<std::string> peerFiles = peer(source, QpdfArrayRefs(before[0], "AF"));
  ASSERT_EQ(peerFiles.size(), 2u);

  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(source);
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<AssociatedFiles> files = pages->GetPage(0)->GetAssociatedFiles();
  ASSERT_TRUE(files);
  std::vector<std::string> ours;
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    Platform::CRuntimePtr<IFileRef> file = files->Item(i);
    // The same "name relationship" form the peer lambda builds, so the two lists compare directly,
    // order included.
    ours.push_back(file->GetFileName().ToUtf8() + " " + file->GetRelationship().ToUtf8());
  }
  EXPECT_EQ(ours, peerFiles);
  EXPECT_EQ(ResultOf([&] { files->Item(2); }), Boundary(ErrorOutOfRange));

  // The second page has no /AF: its list makes one for the first file it takes.
  Platform::CRuntimePtr<AssociatedFiles> second = pages->GetPage(1)->GetAssociatedFiles();
  EXPECT_EQ(second->GetCount(), 0);
  // Adds a file that the first page already lists, under another relationship. Both pages then
  // share one file specification, as the saved file shows below.
  second->Add(files->Item(0).Get(), Platform::HString(u"Supplement"));
  files->Remove(1);
  EXPECT_EQ(files->GetCount(), 1);
  const std::string saved = folder.File("af.pdf");
  SaveTo(doc.Get(), saved);
  const std::vector<std::string> after = QpdfPages(saved);
  ASSERT_EQ(after.size(), 2u);
  const std::vector<std::string> firstRefs = QpdfArrayRefs(after[0], "AF");
  const std::vector<std::string> secondRefs = QpdfArrayRefs(after[1], "AF");
  // The same object number on both pages: Add referred to the existing specification and made no
  // copy. Its relationship was rewritten in place, so the first page's file now reads "Supplement"
  // too.
  EXPECT_EQ(firstRefs, secondRefs) << after[0] << after[1];
  EXPECT_EQ(peer(saved, secondRefs), std::vector<std::string>{"data.csv Supplement"});

  // Marks the document's content as replaced. Wrappers made earlier refuse every use from here on,
  // so this comes after the last use of the page lists.
  CAnchor::Bump(static_cast<IRefObject*>(doc.Get()));
  EXPECT_EQ(ResultOf([&] { files->GetCount(); }), Boundary(ErrorInvalidUse));
}

TEST_F(PdfPages, PlacedImagesFillTheirRectangleAsPdfimagesAndTheContentShow) {
  if (!Have("pdfimages") || !Have("qpdf")) GTEST_SKIP() << "pdfimages or qpdf missing";
  TQ::Testing::CTempFolder folder("rt-pages-place");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("images_pages.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> second = pages->GetPage(1);
  // The first page draws one 40 by 30 JPEG, which the second page now draws 20 by 10 points:
  // 144 pixels an inch across and 216 down, the aspect given up for the rectangle.
  Platform::CRuntimePtr<RasterImage> jpeg = pages->GetPage(0)->GetSingleImage();
  ASSERT_TRUE(jpeg);
  second->PlaceImage(jpeg.Get(), {2, 3, 20, 10}, true);
  // Refused: no image, a rectangle without area, an image of another document, and one whose
  // document replaced its content.
  ISmartPtr<::TQ::PDF::CDoc> other = OpenPdf(Fixture("images_pages.pdf"));
  Platform::CRuntimePtr<RasterImage> foreign = MakePages(other.Get())->GetPage(0)->GetSingleImage();
  // Gives the result code of one placement, so that each refusal can be compared with the code it
  // should cross the boundary as.
  const auto place = [&](RasterImage* image, const Graphics::tq_rect& rect) {
    return ResultOf([&] { second->PlaceImage(image, rect, true); });
  };
  EXPECT_EQ(place(nullptr, {0, 0, 10, 10}), Boundary(ErrorInvalidParam));
  EXPECT_EQ(place(jpeg.Get(), {0, 0, 0, 10}), Boundary(ErrorInvalidParam));
  EXPECT_EQ(place(foreign.Get(), {0, 0, 10, 10}), Boundary(ErrorInvalidParam));
  // Before this the foreign image was refused as a wrong argument; now the same call reports
  // invalid use. A stale image is thus noticed before it is asked which document it belongs to.
  CAnchor::Bump(static_cast<IRefObject*>(other.Get()));
  EXPECT_EQ(place(foreign.Get(), {0, 0, 10, 10}), Boundary(ErrorInvalidUse));
  const std::string saved = folder.File("placed.pdf");
  SaveTo(doc.Get(), saved);

  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
  std::vector<std::vector<std::string>> rows;
  // The listing is a table for people, so it is split at whitespace. "object ID" fills two fields,
  // which puts the object number at index 10 and the two resolutions at 12 and 13.
  std::istringstream listed(RunProgram({"pdfimages", "-list", saved}, false).output);
  for (std::string line; std::getline(listed, line);) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    // The heading and the rule under it do not start with a digit and drop out here. The size test
    // comes first: it protects row[0], and it covers index 13, the highest one read below.
    if (row.size() >= 14 && std::isdigit(static_cast<unsigned char>(row[0][0]))) rows.push_back(row);
  }
  std::vector<std::vector<std::string>> placed;
  std::string original;
  for (const auto& row : rows) {
    if (row[0] == "1") original = row[10];
    if (row[0] == "2" && row[8] == "jpeg") placed.push_back(row);
  }
  ASSERT_EQ(placed.size(), 1u);
  // The same object number as on the first page: the JPEG was referred to again, neither copied
  // nor encoded anew.
  EXPECT_EQ(placed[0][10], original);
  EXPECT_EQ(placed[0][3] + "x" + placed[0][4], "40x30");
  // 40 pixels over 20 points is 40 * 72 / 20 = 144 an inch, and 30 pixels over 10 points is 30 *
  // 72 / 10 = 216.
  EXPECT_EQ(placed[0][12] + " " + placed[0][13], "144 216");

  const std::string qdf = folder.File("placed.qdf.pdf");
  ASSERT_EQ(RunProgram({"qpdf", "--qdf", "--object-streams=disable", saved, qdf}).status, 0);
  // An image fills the unit square in PDF, so this matrix stretches it to 20 by 10 and moves its
  // lower left corner to (2, 3): exactly the rectangle passed in.
  EXPECT_NE(ReadAll(qdf).find("20 0 0 10 2 3 cm"), std::string::npos);
}

TEST_F(PdfPages, VectorizingOneFontLeavesTheTextOfTheOthersForPdftotext) {
  if (!Have("pdftotext") || !Have("pdffonts")) GTEST_SKIP() << "pdftotext or pdffonts missing";
  TQ::Testing::CTempFolder folder("rt-pages-vectorize");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("fonts_mixed.pdf"));
  Platform::CRuntimePtr<Page> page = MakePages(doc.Get())->GetPage(0);
  // Finds the first font of the page whose name contains the given part, so a subset prefix before
  // the name does no harm. Gives an empty pointer when there is none.
  const auto named = [](Page* of, const std::string& part) {
    Platform::CRuntimePtr<Fonts> fonts = of->GetFonts(0);
    for (int32_t i = 0; i < fonts->GetCount(); ++i)
      if (Platform::CRuntimePtr<Font> font = fonts->Item(i);
          font->GetName().ToUtf8().find(part) != std::string::npos)
        return font;
    return Platform::CRuntimePtr<Font>();
  };
  // Saves the document as it is at that moment under a new name, then gives pdftotext's squeezed
  // text and pdffonts' listing of that file. Each call needs its own name so that the states do
  // not overwrite each other.
  const auto peers = [&](const char* name) {
    const std::string saved = folder.File(name);
    SaveTo(doc.Get(), saved);
    return std::make_pair(Squeezed(RunProgram({"pdftotext", saved, "-"}, false).output),
                          RunProgram({"pdffonts", saved}, false).output);
  };
  Platform::CRuntimePtr<Font> bold = named(page.Get(), "NimbusRoman-Bold");
  ASSERT_TRUE(bold);

  // A font of another document names nothing on this page.
  ISmartPtr<::TQ::PDF::CDoc> other = OpenPdf(Fixture("fonts_mixed.pdf"));
  Platform::CRuntimePtr<Page> otherPage = MakePages(other.Get())->GetPage(0);
  Platform::CRuntimePtr<Font> foreign = named(otherPage.Get(), "NimbusRoman-Bold");
  // The foreign document has a font of the same name, so the match has to go by the font object
  // and not by its name.
  EXPECT_EQ(ResultOf([&] { page->VectorizeText(0, foreign.Get(), 0, false); }), Boundary(ErrorInvalidParam));
  // Nor one whose document replaced its content, which is never reached.
  CAnchor::Bump(static_cast<IRefObject*>(other.Get()));
  EXPECT_EQ(ResultOf([&] { page->VectorizeText(0, foreign.Get(), 0, false); }), Boundary(ErrorInvalidUse));

  page->VectorizeText(0, bold.Get(), 0, false);
  const auto [text, fonts] = peers("one-font.pdf");
  // The text of the other two fonts is still extractable, while the bold words are gone as text
  // and their font is gone from the listing.
  EXPECT_NE(text.find("plainHelvetica"), std::string::npos) << text;
  EXPECT_NE(text.find("embeddedmono"), std::string::npos) << text;
  EXPECT_EQ(text.find("embeddedbold"), std::string::npos) << text;
  EXPECT_EQ(fonts.find("NimbusRoman-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("NimbusMonoPS-Italic"), std::string::npos) << fonts;

  // Without a font, every font.
  page->VectorizeText(0, nullptr, 0, false);
  const auto [none, noFonts] = peers("no-font.pdf");
  EXPECT_EQ(none, "");
  EXPECT_EQ(noFonts.find("Helvetica"), std::string::npos) << noFonts;
}

TEST_F(PdfPages, InsertMoveRemoveAndRotateShowInQpdfAfterSaving) {
  if (!Have("qpdf")) GTEST_SKIP() << "qpdf missing";
  TQ::Testing::CTempFolder folder("rt-pages-edit");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  ASSERT_EQ(pages->GetCount(), 3);
  // Pages A (612), B (400), C (612): tell them apart by width and by the Rotate set on each.
  pages->GetPage(0)->PutRotation(90);
  pages->GetPage(2)->PutRotation(180);
  // Move A before C: B, A, C.
  pages->MovePage(0, 2);
  // A went in front of C and so stands at index 1, not 2: taking it out of the list moved the
  // pages behind it down by one.
  EXPECT_EQ(pages->GetPage(1)->GetRotation(), 90);
  // A new page of 200 points at the front, then a copy of C at the end, then B removed.
  Platform::CRuntimePtr<Page> fresh = pages->InsertPage(0);
  fresh->PutMediaBox({0, 0, 200, 200});
  // The list is now new, B, A, C, so index 3 is C, and inserting at the count, 4, appends the
  // copy. It brings C's rotation of 180 along.
  Platform::CRuntimePtr<Page> copy = pages->InsertPageCopy(pages->GetPage(3).Get(), pages->GetCount());
  EXPECT_EQ(copy->GetRotation(), 180);
  EXPECT_EQ(pages->IndexOf(copy.Get()), 4);
  // Removes B, which the new front page had moved to index 1. New, A, C and the copy of C are
  // left, the order qpdf is asked to confirm below.
  pages->DeletePage(1);
  ASSERT_EQ(pages->GetCount(), 4);
  const std::string saved = folder.File("edited.pdf");
  SaveTo(doc.Get(), saved);
  EXPECT_EQ(RunProgram({"qpdf", "--check", saved}).status, 0);
  EXPECT_EQ(QpdfPageOrder(saved), (std::vector<std::string>{"0@200", "90@612", "180@612", "180@612"}));

  // One refused call: a label for the trace, the call itself, and the engine error it has to end
  // in. For positions, the count itself is a valid place to insert at or move to, while reading,
  // deleting and moving from stop at count - 1.
  struct Case {
    const char* what;
    std::function<void()> call;
    EngineErrorCode code;
  };
  const Case cases[] = {
      {"GetPage(Count)", [&] { pages->GetPage(pages->GetCount()); }, ErrorOutOfRange},
      {"GetPage(-1)", [&] { pages->GetPage(-1); }, ErrorOutOfRange},
      {"InsertPage(Count + 1)", [&] { pages->InsertPage(pages->GetCount() + 1); }, ErrorOutOfRange},
      {"MovePage(Count, 0)", [&] { pages->MovePage(pages->GetCount(), 0); }, ErrorOutOfRange},
      {"MovePage(0, Count + 1)", [&] { pages->MovePage(0, pages->GetCount() + 1); }, ErrorOutOfRange},
      {"DeletePage(Count)", [&] { pages->DeletePage(pages->GetCount()); }, ErrorOutOfRange},
      {"IndexOf(null)", [&] { pages->IndexOf(nullptr); }, ErrorInvalidParam},
      {"InsertPageCopy(null)", [&] { pages->InsertPageCopy(nullptr, 0); }, ErrorInvalidParam},
      {"SetPageCacheLimit(0, 5)", [&] { pages->SetPageCacheLimit(0, 5); }, ErrorInvalidParam},
      {"UserUnit 0.5", [&] { pages->GetPage(0)->PutUserUnit(0.5); }, ErrorInvalidParam},
      {"ScaleContent 0.0005", [&] { pages->GetPage(0)->ScaleContent(0.0005, 1); }, ErrorInvalidParam},
      {"InsertXPSPage(null)", [&] { pages->InsertXPSPage(nullptr, 0); }, ErrorInvalidParam},
      {"AddRecognizedText", [&] { pages->GetPage(0)->AddRecognizedText(nullptr); }, ErrorNotImplemented},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResultOf(c.call), Boundary(c.code));
  }
  // A refused call changes nothing: the count is what it was before the table, and the page kept
  // its user unit of 1.
  EXPECT_EQ(pages->GetCount(), 4);
  EXPECT_DOUBLE_EQ(pages->GetPage(0)->GetUserUnit(), 1.0);
  // Both limits may be 0, although 0 together with 5 was refused above.
  pages->SetPageCacheLimit(0, 0);
}

TEST_F(PdfPages, MovesFollowTheBeforeIndexRule) {
  struct Case {
    int32_t from, to;
    const char* order;
  };
  // "to" counts positions in the list as it was before the move, and the page goes in front of the
  // one that stood there. So 0 to 2 puts A before C, giving BAC; 3, the count, means the end,
  // giving BCA; and 1 to 1 changes nothing.
  const Case cases[] = {{0, 2, "BAC"}, {0, 3, "BCA"}, {1, 1, "ABC"}, {2, 0, "CAB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
    Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
    // The width marks the page: 100, 101 and 102 points stand for A, B and C, and the loop below
    // turns them back into letters.
    for (int i = 0; i < 3; ++i) pages->AddPage()->PutMediaBox({0, 0, 100.0 + i, 100});
    pages->MovePage(c.from, c.to);
    std::string order;
    for (int32_t i = 0; i < 3; ++i) order += char('A' + int(pages->GetPage(i)->GetMediaBox().width - 100));
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(PdfPages, LabelsReadAsQpdfListsThemAndFormatAsRangesSay) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_labels.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  std::vector<std::string> labels;
  for (int32_t i = 0; i < pages->GetCount(); ++i) labels.push_back(pages->GetPage(i)->GetLabel().ToUtf8());
  EXPECT_EQ(labels, (std::vector<std::string>{"i", "ii", "iii", "A-AA", "A-BB"}));

  // The ranges as qpdf reports them: index, style, start, prefix.
  std::vector<std::string> ours;
  // Walks the ranges in page order; an empty pointer after the last one ends the loop.
  for (Platform::CRuntimePtr<PageLabels> range = pages->FirstLabelRange(); range;
       range = pages->NextLabelRange(range.Get())) {
    ours.push_back(std::to_string(range->GetStyle()) + "/" + std::to_string(range->GetStartNumber()) + "/" +
                   range->GetPrefix().ToUtf8());
  }
  // Style 3 from 1 gives i, ii, iii. Style 4 is letters: 27 is one past Z and doubles to AA, 28
  // gives BB, and the prefix makes them "A-AA" and "A-BB".
  EXPECT_EQ(ours, (std::vector<std::string>{"3/1/", "4/27/A-"}));
  if (Have("qpdf")) {
    const std::string json =
        RunProgram({"qpdf", "--json", "--json-key=pagelabels", Fixture("pages_labels.pdf")}, false).output;
    EXPECT_NE(json.find("\"index\": 3"), std::string::npos);
    EXPECT_NE(json.find("\"/St\": 27"), std::string::npos);
    EXPECT_NE(json.find("\"/P\": \"u:A-\""), std::string::npos);
  }

  Platform::CRuntimePtr<Page> fourth = pages->GetPage(3);
  // The second range starts at index 3. The page at index 4 is only covered by it, so it is no
  // start, yet GetLabelRange finds the same range for both.
  EXPECT_TRUE(pages->IsLabelRangeStart(fourth.Get()));
  EXPECT_FALSE(pages->IsLabelRangeStart(pages->GetPage(4).Get()));
  Platform::CRuntimePtr<PageLabels> covering = pages->GetLabelRange(pages->GetPage(4).Get());
  // Compares the ranges behind the wrappers, which here come from two separate lookups. Two nulls
  // are not the same label, as the last of these checks shows.
  EXPECT_TRUE(PageLabels::IsSameLabel(covering.Get(), pages->GetLabelRange(fourth.Get()).Get()));
  EXPECT_FALSE(PageLabels::IsSameLabel(covering.Get(), pages->FirstLabelRange().Get()));
  EXPECT_FALSE(PageLabels::IsSameLabel(nullptr, nullptr));

  // Edits: style 9 stores "-" and reads 0; a range with a prefix and no style labels with the
  // prefix alone; letters past 100 are cut with three dots.
  covering->PutStyle(9);
  EXPECT_EQ(covering->GetStyle(), 0);
  covering->PutPrefix(Platform::HString(u"Anh\u00e4ng-"));
  // The edit was made through the range found for the fifth page and shows on the fourth, since
  // both belong to it.
  EXPECT_EQ(fourth->GetLabel().ToUtf8(), "Anh\xc3\xa4ng-");
  covering->PutStyle(4);
  // 2600 is 26 * 100, so the number lands on Z repeated 100 times. At that length the label
  // already ends in the dots.
  covering->PutStartNumber(2600);
  covering->PutPrefix({});
  EXPECT_EQ(fourth->GetLabel().ToUtf8(), std::string(100, 'Z') + "...");
  // Splits the first range at index 1. That page gets number 7 and the next one 8, up to the start
  // of the following range at index 3.
  Platform::CRuntimePtr<PageLabels> added = pages->AddLabelRange(pages->GetPage(1).Get());
  added->PutStyle(1);
  added->PutStartNumber(7);
  EXPECT_EQ(pages->GetPage(2)->GetLabel().ToUtf8(), "8");
  pages->RemoveLabelRange(added.Get());
  // With the added range gone the page falls back to the range before it and counts from that
  // range's start, so it is "iii" again.
  EXPECT_EQ(pages->GetPage(2)->GetLabel().ToUtf8(), "iii");

  if (Have("qpdf")) {
    TQ::Testing::CTempFolder folder("rt-pages-labels");
    ASSERT_TRUE(folder.Ok());
    SaveTo(doc.Get(), folder.File("labels.pdf"));
    const std::string json =
        RunProgram({"qpdf", "--json", "--json-key=pagelabels", folder.File("labels.pdf")}, false).output;
    EXPECT_NE(json.find("\"/St\": 2600"), std::string::npos) << json;
    // The removed range must not come back in the saved number tree.
    EXPECT_EQ(json.find("\"index\": 1"), std::string::npos) << json;
  }
  EXPECT_EQ(ResultOf([&] { pages->NextLabelRange(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { pages->RemoveLabelRange(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { pages->GetLabelRange(nullptr); }), Boundary(ErrorInvalidParam));
}

TEST_F(PdfPages, TransitionsReadAndWriteTheTransDictionary) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_labels.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  struct Read {
    int32_t style, options, duration, display;
  };
  // One row for each page of the fixture, in page order: what the getters give before anything is
  // written.
  const Read expected[] = {{4, 0x30, 2, 5}, {8, 8, 1, 0}, {2, 2, 1, 0}, {7, 0, 1, 0}, {5, 0, 1, 0}};
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Platform::CRuntimePtr<PageTransition> t = pages->GetPage(i)->GetTransition();
    EXPECT_EQ(t->GetStyle(), expected[i].style);
    EXPECT_EQ(t->GetOptions(), expected[i].options);
    EXPECT_EQ(t->GetDuration(), expected[i].duration);
    EXPECT_EQ(t->GetDisplayDuration(), expected[i].display);
  }
  // Writes: 0x28 on Fly gives Di 45 and M /O; 1 on Blinds gives Dm /H; 0 on Box and 0x30 on
  // Dissolve are refused; 13 stores R; 7 removes Trans.
  Platform::CRuntimePtr<PageTransition> fly = pages->GetPage(1)->GetTransition();
  fly->PutOptions(0x28);
  Platform::CRuntimePtr<PageTransition> blinds = pages->GetPage(2)->GetTransition();
  blinds->PutOptions(1);
  blinds->PutDuration(3);
  Platform::CRuntimePtr<PageTransition> dissolve = pages->GetPage(4)->GetTransition();
  EXPECT_EQ(ResultOf([&] { dissolve->PutOptions(0x30); }), Boundary(ErrorInvalidParam));
  // From here on this page's transition is a Box, which is why the next call tests a Box option
  // and the saved page is expected to show /S /Box. The name "dissolve" only tells what it was
  // when read.
  dissolve->PutStyle(3);
  EXPECT_EQ(ResultOf([&] { dissolve->PutOptions(0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { dissolve->PutStyle(0); }), Boundary(ErrorInvalidParam));
  Platform::CRuntimePtr<PageTransition> wipe = pages->GetPage(0)->GetTransition();
  wipe->PutStyle(13);
  Platform::CRuntimePtr<PageTransition> none = pages->GetPage(3)->GetTransition();
  // The display time belongs to the page dictionary, as /Dur, and not to the transition
  // dictionary.
  none->PutDisplayDuration(9);
  EXPECT_EQ(fly->GetOptions(), 0x28);
  EXPECT_EQ(blinds->GetOptions(), 1);

  // Returns instead of skipping, because the checks on the document in memory have already run and
  // should count.
  if (!Have("qpdf")) return;
  TQ::Testing::CTempFolder folder("rt-pages-trans");
  ASSERT_TRUE(folder.Ok());
  const std::string saved = folder.File("trans.pdf");
  SaveTo(doc.Get(), saved);
  const std::vector<std::string> dictionaries = QpdfPages(saved);
  ASSERT_EQ(dictionaries.size(), 5u);
  // Trans is written inline or as its own object; either way its keys follow the page's.
  auto shown = [&](int page) {
    // Adds the transition's dictionary to the page's when it is a separate object, so the searches
    // below need not know which way it was written.
    std::string text = dictionaries[page];
    std::smatch trans;
    if (std::regex_search(text, trans, std::regex("/Trans (\\d+) 0 R")))
      text += RunProgram({"qpdf", "--show-object=" + trans[1].str(), saved}, false).output;
    return text;
  };
  const std::string flyText = shown(1);
  EXPECT_NE(flyText.find("/Di 45"), std::string::npos) << flyText;
  EXPECT_NE(flyText.find("/M /O"), std::string::npos) << flyText;
  const std::string blindsText = shown(2);
  EXPECT_NE(blindsText.find("/Dm /H"), std::string::npos) << blindsText;
  EXPECT_NE(blindsText.find("/D 3"), std::string::npos) << blindsText;
  EXPECT_NE(shown(4).find("/S /Box"), std::string::npos);
  EXPECT_NE(shown(0).find("/S /R"), std::string::npos);
  EXPECT_NE(shown(3).find("/Dur 9"), std::string::npos);
}

TEST_F(PdfPages, HostileRotateAndLabelCycleFailCleanlyAndLeaveTheDocumentUsable) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_rotate.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  EXPECT_EQ(pages->GetPage(1)->GetRotation(), 90);
  EXPECT_EQ(pages->GetPage(2)->GetRotation(), 270);
  Platform::CRuntimePtr<Page> huge = pages->GetPage(3);
  const int32_t rotation = huge->GetRotation();
  // Only the form of the answer is fixed, one of the four quarter turns, since readers disagree on
  // this value.
  EXPECT_TRUE(rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270) << rotation;
  // It still draws, at the size of its box turned by that rotation.
  Platform::CRuntimePtr<Graphics::BitmapData> drawn =
      huge->RenderToBitmap(huge->GetMatrix(0, 72, 1, 0, 0), 0, 0);
  ASSERT_TRUE(drawn);
  // Width plus height is the same for an upright and a turned page, so the check holds whichever
  // rotation was chosen.
  EXPECT_EQ(drawn->GetWidth() + drawn->GetHeight(), 700u);

  ISmartPtr<::TQ::PDF::CDoc> cyclic = OpenPdf(Fixture("pages_label_cycle.pdf"));
  Platform::CRuntimePtr<Pages> cyclicPages = MakePages(cyclic.Get());
  for (int32_t i = 0; i < 2; ++i) {
    Platform::HString label;
    const Platform::HResult result = ResultOf([&] { label = cyclicPages->GetPage(i)->GetLabel(); });
    // Either outcome is fine, a label or an error of the 0x8007xxxx family. 0x80070057, the code
    // for an invalid argument, would pass; 0x80004005, a plain failure, would not.
    EXPECT_TRUE(result == 0 || (result & 0xFFFF0000u) == 0x80070000u) << std::hex << result;
  }
  // The loop has no limit of its own: if the engine followed the cycle for ever, the test would
  // hang here. Ending, by an empty pointer or by an error, is what is being tested.
  const Platform::HResult walk = ResultOf([&] {
    for (auto range = cyclicPages->FirstLabelRange(); range;
         range = cyclicPages->NextLabelRange(range.Get())) {
    }
  });
  EXPECT_TRUE(walk == 0 || (walk & 0xFFFF0000u) == 0x80070000u) << std::hex << walk;
  EXPECT_EQ(cyclicPages->GetCount(), 2);
  EXPECT_TRUE(
      cyclicPages->GetPage(1)->RenderToBitmap(cyclicPages->GetPage(1)->GetMatrix(0, 72, 1, 0, 0), 0, 0));
}

TEST_F(PdfPages, RenderPagesGivesAFramePerPageAndRefusesBadRanges) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<tq_color_i_rgba> white = tq_color_i_rgba::Create(255, 255, 255, 255);
  // The last two arguments are the first and last page; -1 as the last page is accepted and does
  // not count as a range that runs backwards.
  Platform::CRuntimePtr<Graphics::BitmapData> frames = pages->RenderPages(white.Get(), 36, 0, 0, 0, -1);
  ASSERT_TRUE(frames);
  // 612 points at 36 dots an inch are 306 pixels.
  EXPECT_EQ(frames->GetWidth(), 306u);
  // A range that ends before it starts is refused. So is the next one, whose end, 3, is one past
  // the last index of a three-page file.
  EXPECT_EQ(ResultOf([&] { pages->RenderPages(white.Get(), 36, 0, 0, 2, 1); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { pages->RenderPages(white.Get(), 36, 0, 0, 0, 3); }), Boundary(ErrorInvalidParam));
}

// Two 0xAARRGGBB pixels within 3 levels a channel.
bool Near(uint32_t a, uint32_t b) {
  // Compares byte by byte, as a difference of the whole numbers would weigh the channels
  // differently. 0xFF1A4DCC and 0xFF1D4DCC differ by 3 in one channel and are near; by 4 they
  // would not be.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
  return true;
}

// The page drawn into an image source: red on the left half of a 100 x 50 page.
ISmartPtr<::TQ::PDF::CDoc> HalfRedPage() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> page = pages->AddPage();
  // The page gets a box and no content, so a drawing of it shows the bare background; the
  // lost-device test counts on white at its centre.
  page->PutMediaBox({0, 0, 100, 50});
  return doc;
}

TEST_F(PdfPages, ImageSourcesAreDrawnFromAWorkerAndOnTheDispatchersOwnThread) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> page = pages->GetPage(1);  // 400 x 300, a blue disc at (150, 150)
  const Graphics::tq_matrix matrix = page->GetMatrix(0, 72, 1, 0, 0);
  const Platform::Color background{255, 255, 255, 255};
  // Bound to the thread that creates it. That makes this thread the one that can draw inline, and
  // the one that has to pump for the worker.
  Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher =
      Platform::CCoreDispatcher::CreateForCurrentThread();

  // On the dispatcher's own thread the copy runs inline instead of waiting for itself.
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> inline_ =
      page->RenderToImageSource(400, 300, matrix, 0, 0, background, dispatcher.Get());
  ASSERT_TRUE(inline_);
  EXPECT_EQ(inline_->GetPixelWidth(), 400);
  // Image y grows down: the disc's centre is at (150, 300 - 150).
  EXPECT_TRUE(Near(inline_->Snapshot().PixelAt(150, 150), 0xFF1A4DCCu))
      << std::hex << inline_->Snapshot().PixelAt(150, 150);
  // Nothing is drawn in that corner, so the background has to come through exactly, without the
  // tolerance given to the disc.
  EXPECT_EQ(inline_->Snapshot().PixelAt(350, 20), 0xFFFFFFFFu);

  // From a worker the copy is queued on the dispatcher, which this thread pumps.
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> queued;
  // Atomic because this thread polls it while the worker runs. "workerResult" and "queued" are
  // plain, as they are read only after join.
  std::atomic<bool> finished{false};
  Platform::HResult workerResult = 0;
  std::thread worker([&] {
    // Turns a failure into a result code on the worker itself; an exception that left the thread
    // function would end the process.
    workerResult = ResultOf([&] {
      queued = page->RenderToImageSource(399.5, 299.2, matrix, 0, 0, background, dispatcher.Get());
    });
    finished = true;
  });
  // Joining at once would deadlock: the worker waits for its copy, and only this thread can run
  // it. RunOne gives false when nothing is queued, and the loop then yields.
  while (!finished) {
    if (!dispatcher->RunOne()) std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(workerResult, 0);
  ASSERT_TRUE(queued);
  // A fractional size is rounded up: 399.5 becomes 400, and 299.2 becomes 300, not 299.
  EXPECT_EQ(queued->GetPixelWidth(), 400);
  EXPECT_EQ(queued->GetPixelHeight(), 300);
  EXPECT_EQ(queued->Snapshot().pixels, inline_->Snapshot().pixels);
  queued.Reset();
  inline_.Reset();
  // Sizes no image can have, and one past the pixel budget, fail before anything is made.
  EXPECT_EQ(ResultOf([&] { page->RenderToImageSource(0, 10, matrix, 0, 0, background, nullptr); }),
            Boundary(ErrorInvalidParam));
  // 10^12 pixels are past the budget, which reads as out of memory. The next case has only 200,000
  // pixels, so it is refused for the length of its side, as an invalid argument.
  EXPECT_EQ(ResultOf([&] { page->RenderToImageSource(1e6, 1e6, matrix, 0, 0, background, nullptr); }),
            Boundary(ErrorOutOfMemory));
  EXPECT_EQ(ResultOf([&] { page->RenderToImageSource(20000, 10, matrix, 0, 0, background, nullptr); }),
            Boundary(ErrorInvalidParam));
}

#if defined(TQ_FAULT_HOOKS)
TEST_F(PdfPages, PagesOfOneListShareADeviceUntilItIsLost) {
  ISmartPtr<::TQ::PDF::CDoc> doc = HalfRedPage();
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> page = pages->GetPage(0);
  const Graphics::tq_matrix matrix = page->GetMatrix(0, 72, 1, 0, 0);
  auto draw = [&] { return page->RenderToImageSource(100, 50, matrix, 0, 0, {255, 255, 255, 255}, nullptr); };
  ASSERT_TRUE(draw());
  // Keeps the first device alive to the end of the test, so its replacement cannot get the same
  // address and the comparison of pointers below stays meaningful.
  const TComPtr<IDXGIDevice> first(pages->GetImplementation()->SharedDevice());
  ASSERT_TRUE(first);
  // A fresh wrapper of the page draws on the same device, so the device is shared through the page
  // list and not kept by each page wrapper.
  ASSERT_TRUE(pages->GetPage(0)->RenderToImageSource(100, 50, matrix, 0, 0, {255, 255, 255, 255}, nullptr));
  EXPECT_EQ(pages->GetImplementation()->SharedDevice(), first.Get());
  // A lost device is replaced on the next drawing, which then succeeds.
  TComPtr<ID3D11Device> lost;
  ASSERT_TRUE(SUCCEEDED(TComPtr<IDXGIDevice>(first).As(&lost)) && lost);
  Platform::RemoveD3DDevice(lost.Get());
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> redrawn = draw();
  ASSERT_TRUE(redrawn);
  EXPECT_NE(pages->GetImplementation()->SharedDevice(), first.Get());
  EXPECT_EQ(redrawn->Snapshot().PixelAt(50, 25), 0xFFFFFFFFu);
}
#endif

TEST_F(PdfPages, TheWaitForTheDispatcherEndsWhenItShutsDown) {
  ISmartPtr<::TQ::PDF::CDoc> doc = HalfRedPage();
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> page = pages->GetPage(0);
  // Set by the "ui" thread before "made" and read here only after it, so the atomic flag orders
  // the two and the pointer itself needs no lock.
  Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher;
  std::atomic<bool> made{false}, release{false};
  std::thread ui([&] {
    dispatcher = Platform::CCoreDispatcher::CreateForCurrentThread();
    made = true;
    while (!release) std::this_thread::yield();
    // The thread ends without pumping: its dispatcher goes, and what was queued is dropped.
    dispatcher.Reset();
  });
  while (!made) std::this_thread::yield();
  // A second reference for this side, because the "ui" thread resets its own once "release" is
  // set.
  Platform::CRuntimePtr<Platform::CCoreDispatcher> held = dispatcher;
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> source;
  std::thread caller([&] {
    source = page->RenderToImageSource(100, 50, page->GetMatrix(0, 72, 1, 0, 0), 0, 0, {255, 255, 255, 255},
                                       held.Get());
  });
  while (held->GetPendingCount() == 0) std::this_thread::yield();
  // Given up only after the copy is queued, since the caller reads "held", and before "release",
  // so that the reset on the "ui" thread is the test's last reference.
  held.Reset();
  release = true;
  ui.join();
  // The real check: without an end to the wait, this join would never return. The caller then
  // comes back with no image.
  caller.join();
  EXPECT_FALSE(source);
}

TEST_F(PdfPages, AFailedTargetBitmapGivesNoImageAndTheBudgetIsCheckedFirst) {
  // Past the pixel budget: ErrorOutOfMemory before any device or bitmap exists.
  const uint64_t limit = Filters::GetPixelLimit();
  Filters::SetPixelLimit(1000);
  // 100 x 11 is 1100 pixels, just past the limit of 1000.
  EXPECT_EQ(ResultOf([&] {
              Platform::Guarded(nullptr, [&] { Graphics::CImageContext2::Create(100, 11, nullptr); });
            }),
            Boundary(ErrorOutOfMemory));
  Filters::SetPixelLimit(limit);

#if defined(TQ_FAULT_HOOKS)
  // Created before the fault is set, so that PrepareTarget is the call that meets it.
  Platform::CRuntimePtr<Graphics::CImageContext2> image = Graphics::CImageContext2::Create(20, 10, nullptr);
  Platform::InjectStandInFault(Platform::StandInCall::CreateBitmap, E_OUTOFMEMORY);
  EXPECT_EQ(image->PrepareTarget(), nullptr);
  // A fault stays a risk for later calls until it is cleared, so each one is cleared right after
  // the call it was meant for.
  Platform::ClearStandInFaults();
  // The page then hands out no image rather than a blank one.
  ISmartPtr<::TQ::PDF::CDoc> doc = HalfRedPage();
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> page = pages->GetPage(0);
  Platform::InjectStandInFault(Platform::StandInCall::CreateBitmap, E_OUTOFMEMORY);
  EXPECT_FALSE(page->RenderToImageSource(100, 50, page->GetMatrix(0, 72, 1, 0, 0), 0, 0, {255, 255, 255, 255},
                                         nullptr));
  Platform::ClearStandInFaults();
  // With the fault gone the same call draws.
  ASSERT_TRUE(image->PrepareTarget());
  // Closes the drawing opened by PrepareTarget on the very object whose first attempt failed: a
  // failed target leaves the image context usable.
  image->EndDraw(true);
  ASSERT_TRUE(image->GetImageSource());
  EXPECT_EQ(image->GetImageSource()->GetPixelWidth(), 20);
#endif
}

TEST_F(PdfPages, GeometryFollowsTheBoxesAndTheMatrixMapsTheBoxCorners) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> page = pages->AddPage();
  page->PutMediaBox({0, 0, 612, 792});
  EXPECT_DOUBLE_EQ(page->GetWidth(), 612);
  EXPECT_DOUBLE_EQ(page->GetHeight(), 792);
  // Applies a matrix the PDF way, with the point as a row vector: x' = a x + c y + e and y' = b x
  // + d y + f.
  auto map = [](const Graphics::tq_matrix& m, double x, double y) {
    return std::make_pair(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
  };
  const Graphics::tq_matrix upright = page->GetMatrix(0, 72, 1, 0, 0);
  // The page's top left corner, (0, 792), becomes the image's origin, and the bottom right corner
  // becomes (612, 792): the matrix turns y round so that it grows downwards.
  EXPECT_EQ(map(upright, 0, 792), std::make_pair(0.0, 0.0));
  EXPECT_EQ(map(upright, 612, 0), std::make_pair(612.0, 792.0));
  const Graphics::tq_matrix turned = page->GetMatrix(90, 72, 1, 0, 0);
  // Turned clockwise by a quarter, the top left corner lands at the top right of an image 792
  // wide. A small tolerance is given because the turn goes through floating-point arithmetic.
  EXPECT_NEAR(map(turned, 0, 792).first, 792, 1e-9);
  EXPECT_NEAR(map(turned, 0, 792).second, 0, 1e-9);
  const Graphics::tq_matrix back = page->GetMatrix(-90, 72, 1, 0, 0);
  const Graphics::tq_matrix threeQuarters = page->GetMatrix(270, 72, 1, 0, 0);
  // A negative angle is brought into the same round: -90 gives the matrix of 270, just as a stored
  // rotation of -90 reads back as 270 below.
  EXPECT_NEAR(back.a, threeQuarters.a, 1e-12);
  EXPECT_NEAR(back.e, threeQuarters.e, 1e-9);
  page->PutRotation(-90);
  EXPECT_EQ(page->GetRotation(), 270);
  page->PutStructParents(4);
  EXPECT_EQ(page->GetStructParents(), 4);
  page->PutStructParents(-1);
  EXPECT_EQ(page->GetStructParents(), -1);
  page->PutMetadata(Platform::HString(u"<x:xmpmeta>\u00fc</x:xmpmeta>"));
  EXPECT_EQ(page->GetMetadata().ToUtf8(), "<x:xmpmeta>\xc3\xbc</x:xmpmeta>");
  page->PutMetadata({});
  EXPECT_TRUE(page->GetMetadata().IsEmpty());
  // Two wrappers of one page are two objects over one engine page.
  Platform::CRuntimePtr<Page> again = pages->GetPage(0);
  EXPECT_NE(again.Get(), page.Get());
  EXPECT_EQ(pages->IndexOf(again.Get()), pages->IndexOf(page.Get()));
  // A page of another document is not in this list.
  ISmartPtr<::TQ::PDF::CDoc> other = HalfRedPage();
  // A page that belongs elsewhere is no error here: the answer is -1, while IndexOf(null) is
  // refused.
  EXPECT_EQ(pages->IndexOf(MakePages(other.Get())->GetPage(0).Get()), -1);
}

TEST_F(PdfPages, WrappersGoStaleWhenTheDocumentReplacesItsContent) {
  ISmartPtr<::TQ::PDF::CDoc> doc = OpenPdf(Fixture("pages_labels.pdf"));
  Platform::CRuntimePtr<Pages> pages = MakePages(doc.Get());
  Platform::CRuntimePtr<Page> page = pages->GetPage(0);
  Platform::CRuntimePtr<PageLabels> range = pages->FirstLabelRange();
  Platform::CRuntimePtr<PageTransition> transition = page->GetTransition();
  ASSERT_TRUE(range && transition);
  // Every wrapper above was made before this and goes stale together: the list, the page, the
  // label range and the transition. The document itself stays usable.
  CAnchor::Bump(static_cast<IRefObject*>(doc.Get()));
  const Platform::HResult stale = Boundary(ErrorInvalidUse);
  EXPECT_EQ(ResultOf([&] { pages->GetCount(); }), stale);
  EXPECT_EQ(ResultOf([&] { page->GetLabel(); }), stale);
  // The empty matrix does not matter, because the stale page is refused first.
  EXPECT_EQ(ResultOf([&] { page->RenderToBitmap({}, 0, 0); }), stale);
  EXPECT_EQ(ResultOf([&] { range->GetStyle(); }), stale);
  EXPECT_EQ(ResultOf([&] { transition->PutStyle(1); }), stale);
  // A page list made after the replacement works.
  EXPECT_EQ(MakePages(doc.Get())->GetCount(), 5);
}

}  // namespace
}  // namespace TQ::UWP::PDF
