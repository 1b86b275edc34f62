// The public print provider driven by the print stand-in's task as the print system drives it:
// which pages land on which sheets (read back by pdftotext), the paper of each sheet (pdfinfo),
// the preview images at two screen resolutions, the source's refusals, and options changed while
// the print thread paginates.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/print/print_provider_impl.h"
#include "platform/devices/print/print_task.h"
#include "platform/devices/print/spooler.h"
#include "platform/rt/ui_services.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::UWP {
namespace {

using namespace Platform::Print;
using ::TQ::Testing::RunProgram;

// Points per millimetre: 210 * kMm is about 595.28, the width of A4 in points.
constexpr double kMm = 72 / 25.4;

// Pages of the given sizes (points), each saying "Page <n>".
ISmartPtr<::TQ::PDF::CDoc> Document(const std::vector<std::pair<double, double>>& sizes) {
  // Object numbers are vector positions plus one, so the references written out below hold only
  // while the catalog, page tree and font stay in the first three slots. The empty second slot is
  // the page tree, filled in after the loop.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (size_t i = 0; i < sizes.size(); ++i) {
    // Each page takes two consecutive objects, itself and then its content stream: the first page
    // is 4 with content 5, the second 6 with content 7.
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    char box[160];
    std::snprintf(box, sizeof box, "[0 0 %.6f %.6f]", sizes[i].first, sizes[i].second);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(page + 1) +
                      " 0 R >>");
    // The baseline starts 300 points above the bottom edge, so on a 200-point page the text falls
    // outside the MediaBox and the page shows blank.
    const std::string content = "BT /F1 40 Tf 60 300 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  // The page tree can only be written now, since Kids needs the object number of every page.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sizes.size()) + " >>";
  const std::string bytes = ::TQ::Testing::MakePdf(objects);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, so the stream goes back to its start before the
  // document is opened from it.
  stream->Rewind();
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

// The printing tests' fixtures: pages showing their number in an embedded font, so that a
// printed sheet's text reads back.
struct Fixtures {
  ::TQ::Testing::CTempFolder folder{"winrt-print-fixtures"};
  Fixtures() {
    const auto made = RunProgram({"python3", TQ_PRINT_FIXTURES_SCRIPT, folder.Path()});
    // A constructor cannot use the fatal ASSERT macros, which return from the function, so a
    // failing script is recorded here with its output and the run goes on.
    EXPECT_EQ(made.status, 0) << made.output;
  }
};

ISmartPtr<::TQ::PDF::CDoc> Fixture(const char* name) {
  // The script runs once per process, on the first call; later calls reuse the same folder and
  // open a fresh document on the file.
  static const Fixtures* fixtures = new Fixtures();
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  const std::string path = fixtures->folder.File(name);
  // Each byte of the path becomes one UTF-16 unit, which is right for ASCII paths.
  doc->OpenFile(std::u16string(path.begin(), path.end()).c_str(), UINT64_MAX);
  return doc;
}

// The parentheses select the vector constructor that repeats one size count times; A4Pages(3)
// gives three equal pages that differ only in their number.
ISmartPtr<::TQ::PDF::CDoc> A4Pages(uint32_t count) {
  return Document(std::vector<std::pair<double, double>>(count, {210 * kMm, 297 * kMm}));
}

// What a test holds of one print setup. PrintJob and the tasks read only the source, so a Printing
// with the other two members null can still be printed.
struct Printing {
  Platform::CRuntimePtr<BaseDocument> document;
  Platform::CRuntimePtr<PrintProvider> provider;
  Platform::CRuntimePtr<Platform::IRuntimeObject> source;
};

// The source stays null when the document gives no provider, which is why tests assert on the
// provider or the source before relying on it.
Printing Print(::TQ::PDF::CDoc* doc) {
  Printing p;
  p.document = WrapBaseDocument(doc);
  p.provider = p.document->GetPrintProvider();
  if (p.provider) p.source = p.provider->GetDocumentSource();
  return p;
}

// The job's PDF through the task's final document, or empty when it failed.
std::string PrintJob(const Printing& p, const PrintTaskOptions& options = {}) {
  std::string pdf;
  CPrintTask task(p.source, options);
  auto spooler = CreateWriterSpooler([&pdf](const uint8_t* data, size_t size) {
    pdf.append(reinterpret_cast<const char*>(data), size);
    return true;
  });
  if (FAILED(task.Print(*spooler))) return {};
  return pdf;
}

// Each sheet's text, trimmed.
std::vector<std::string> SheetTexts(const std::string& pdf) {
  ::TQ::Testing::CTempFolder folder("winrt-print");
  // The tool reads from a file, so the job goes through a temporary folder that lasts for this
  // call.
  const std::string path = folder.Write("job.pdf", pdf);
  const auto text = RunProgram({"pdftotext", "-q", path, "-"}, false);
  std::vector<std::string> sheets;
  std::string sheet;
  std::istringstream in(text.output);
  for (char c; in.get(c);) {
    // pdftotext ends each page with a form feed, so a sheet is stored at that point and not at the
    // end of the text. A sheet without text still yields an empty string, which is how the blank
    // back sheet shows up in the expected lists.
    if (c == '\f') {
      sheets.push_back(sheet);
      sheet.clear();
    } else if (c != '\n' && c != ' ') {
      sheet += c;
    }
  }
  return sheets;
}

TEST(PublicPrintProviderTest, SheetsOfEverySelectionThroughTheTask) {
  struct Case {
    const char* file;
    int32_t mode;
    bool reverse;
    const char16_t* ranges;
    std::vector<std::string> sheets;
  };
  // Read from the expected sheets: 0 is all pages, 1 odd, 2 even, 3 the given ranges, 4 fronts and
  // 5 backs, while the unlisted value 9 prints everything. With five pages the third sheet has no
  // back, so the backs come out as blank, 4, 2; with ten pages they run from 10 down to 2.
  const Case cases[] = {
      {"pages5.pdf", 0, false, nullptr, {"1", "2", "3", "4", "5"}},
      {"pages5.pdf", 1, false, nullptr, {"1", "3", "5"}},
      {"pages5.pdf", 1, true, nullptr, {"5", "3", "1"}},
      {"pages5.pdf", 2, false, nullptr, {"2", "4"}},
      {"pages.pdf", 3, true, u"2-3,9", {"9", "3", "2"}},
      // Fronts and backs are never reversed; backs of an odd count start with an empty sheet.
      {"pages5.pdf", 4, true, nullptr, {"1", "3", "5"}},
      {"pages5.pdf", 5, true, nullptr, {"", "4", "2"}},
      {"pages.pdf", 5, false, nullptr, {"10", "8", "6", "4", "2"}},
      {"pages5.pdf", 9, false, nullptr, {"1", "2", "3", "4", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode) + " reverse " +
                 std::to_string(c.reverse));
    ISmartPtr<::TQ::PDF::CDoc> doc = Fixture(c.file);
    Printing p = Print(doc.Get());
    ASSERT_TRUE(p.source);
    // Mode 3 embeds the fonts, so the sheets keep their text.
    p.provider->PutPrintMode(3);
    // The selection has to be set before the ranges, because range text is kept only while
    // selection 3 is in force.
    p.provider->PutPageSelection(c.mode);
    p.provider->PutReverseOrder(c.reverse);
    if (c.ranges) p.provider->PutPageRanges(Platform::HString(c.ranges));
    // The value reads back unchanged even for 9, which prints like 0.
    EXPECT_EQ(p.provider->GetPageSelection(), c.mode);
    EXPECT_EQ(SheetTexts(PrintJob(p)), c.sheets);
  }
}

TEST(PublicPrintProviderTest, OptionsReadBackAsStored) {
  ISmartPtr<::TQ::PDF::CDoc> doc = A4Pages(2);
  Printing p = Print(doc.Get());
  ASSERT_TRUE(p.provider);
  // These four reads come before any setter and so pin the defaults.
  EXPECT_EQ(p.provider->GetPageScaling(), 2);
  EXPECT_EQ(p.provider->GetPrintFlags(), 0x100000);
  EXPECT_TRUE(p.provider->GetAutoRotate());
  EXPECT_TRUE(p.provider->GetCenterPage());
  // All 32 bits go in and two do not come back: 0xFFFFFFFF without 0x10000000 and 0x00008000 is
  // 0xEFFF7FFF. The comparison is unsigned because the property itself is a signed integer.
  p.provider->PutPrintFlags(static_cast<int32_t>(0xFFFFFFFFu));
  EXPECT_EQ(static_cast<uint32_t>(p.provider->GetPrintFlags()), 0xEFFF7FFFu);
  // The range text is kept only under the range selection and reads null under the others.
  p.provider->PutPageRanges(Platform::HString(u"1"));
  EXPECT_TRUE(p.provider->GetPageRanges().IsEmpty());
  p.provider->PutPageSelection(3);
  p.provider->PutPageRanges(Platform::HString(u"2"));
  EXPECT_EQ(std::u16string(p.provider->GetPageRanges().Data()), u"2");
  // Leaving the range selection is enough to make the stored "2" read as empty.
  p.provider->PutPageSelection(0);
  EXPECT_TRUE(p.provider->GetPageRanges().IsEmpty());
  // One source while it is held.
  EXPECT_EQ(p.provider->GetDocumentSource().Get(), p.source.Get());
  EXPECT_TRUE(Platform::RtCast<IPrintPreviewPageCollection>(p.source.Get()));
}

// pdfinfo's sheet sizes in points.
std::vector<std::pair<double, double>> SheetSizes(const std::string& pdf) {
  ::TQ::Testing::CTempFolder folder("winrt-print");
  const std::string path = folder.Write("job.pdf", pdf);
  const auto info = RunProgram({"pdfinfo", "-f", "1", "-l", "99", path}, false);
  std::vector<std::pair<double, double>> sizes;
  // The pattern wants a number between "Page" and "size", as pdfinfo prints when given a page
  // range, so each match is one sheet and the matches come in sheet order.
  const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
  for (std::sregex_iterator it(info.output.begin(), info.output.end(), line), end; it != end; ++it)
    sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return sizes;
}

TEST(PublicPrintProviderTest, PaperPerPageTakesTheStandardSizeOrThePagesOwn) {
  // A4 upright and turned, Letter (within a millimetre of the table's 216 x 279), and a page
  // no entry holds.
  ISmartPtr<::TQ::PDF::CDoc> doc =
      Document({{210 * kMm, 297 * kMm}, {297 * kMm, 210 * kMm}, {612, 792}, {2100 * kMm, 2900 * kMm}});
  struct Case {
    bool autoRotate;
    std::vector<std::pair<double, double>> sheets;
  };
  // Auto-rotate changes only the second sheet: the turned A4 page gets upright paper when it is on
  // and 297 x 210 when it is off. The last page keeps its own size either way.
  const Case cases[] = {
      {true,
       {{210 * kMm, 297 * kMm}, {210 * kMm, 297 * kMm}, {216 * kMm, 279 * kMm}, {2100 * kMm, 2900 * kMm}}},
      {false,
       {{210 * kMm, 297 * kMm}, {297 * kMm, 210 * kMm}, {216 * kMm, 279 * kMm}, {2100 * kMm, 2900 * kMm}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoRotate ? "auto-rotate" : "no auto-rotate");
    Printing p = Print(doc.Get());
    p.provider->PutPaperPerPage(1);
    p.provider->PutAutoRotate(c.autoRotate);
    const std::string job = PrintJob(p);
    ASSERT_FALSE(job.empty());
    const auto sizes = SheetSizes(job);
    // Fatal, because the loop below indexes both lists by the same position.
    ASSERT_EQ(sizes.size(), c.sheets.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_NEAR(sizes[i].first, c.sheets[i].first, 1) << "sheet " << i + 1;
      // One point is tight enough to tell the table's Letter from the page's own size: 279 mm is
      // 790.87 points, 1.13 less than the page's 792.
      EXPECT_NEAR(sizes[i].second, c.sheets[i].second, 1) << "sheet " << i + 1;
    }
  }
}

// Copies the pixels out and releases the caller's reference to the image, so a GetPageImage result
// can be passed in directly. A null image gives an empty vector. Whole rows are copied, stride
// padding included.
std::vector<uint8_t> Pixels(cairo_surface_t* image) {
  if (!image) return {};
  cairo_surface_flush(image);
  const uint8_t* data = cairo_image_surface_get_data(image);
  const size_t bytes =
      static_cast<size_t>(cairo_image_surface_get_stride(image)) * cairo_image_surface_get_height(image);
  std::vector<uint8_t> pixels(data, data + bytes);
  cairo_surface_destroy(image);
  return pixels;
}

TEST(PublicPrintProviderTest, PreviewPagesAtTheScreensResolution) {
  ISmartPtr<::TQ::PDF::CDoc> doc = A4Pages(3);
  Printing p = Print(doc.Get());
  auto* collection = Platform::RtCast<IPrintPreviewPageCollection>(p.source.Get());
  ASSERT_TRUE(collection);
  // Nothing to draw before a preview target and a pagination.
  EXPECT_EQ(collection->MakePage(1, 100, 100), E_INVALIDARG);
  CPrintTask task(p.source, PrintTaskOptions{});
  ASSERT_EQ(task.StartPreview(), S_OK);
  EXPECT_EQ(task.MakePage(1), E_INVALIDARG) << "before Paginate";
  // A null preview target is refused by the source itself, so this call bypasses the task.
  EXPECT_EQ(collection->Paginate(1, nullptr), E_INVALIDARG);
  ASSERT_EQ(task.Paginate(), S_OK);
  EXPECT_EQ(task.GetPreviewTarget()->GetJobPageCount(), 3u);
  EXPECT_TRUE(task.GetPreviewTarget()->IsCountFinal());
  // A zero width is refused even though the page exists and has been paginated.
  EXPECT_EQ(task.MakePage(1, 0, 100), E_INVALIDARG);
  struct Case {
    float dpi;
    int width, height;
  };
  // A 397 x 562 DIP box holds A4 (793.7 x 1122.5 DIPs) at 0.5002.
  for (const Case& c : {Case{96, 397, 562}, Case{144, 596, 843}}) {
    SCOPED_TRACE(c.dpi);
    // The resolution is published before the pages are made, and each drawn page must report it
    // back. At 144 each DIP is 1.5 pixels: 397 x 562 becomes 595.5 x 843, and the width comes out
    // as 596.
    Platform::PublishLogicalDpi(c.dpi);
    // The app-defined page resolves to page 1 here, as the image read for page 1 below shows.
    ASSERT_EQ(task.MakePage(kJobPageAppDefined), S_OK);
    ASSERT_EQ(task.MakePage(3), S_OK);
    for (uint32_t page : {1u, 3u}) {
      cairo_surface_t* image = task.GetPreviewTarget()->GetPageImage(page);
      ASSERT_TRUE(image);
      EXPECT_EQ(cairo_image_surface_get_width(image), c.width);
      EXPECT_EQ(cairo_image_surface_get_height(image), c.height);
      EXPECT_EQ(task.GetPreviewTarget()->GetPageDpi(page), c.dpi);
      cairo_surface_destroy(image);
    }
    // Pages 1 and 3 differ only in the printed number, so unequal pixels show that each image
    // holds its own page.
    EXPECT_NE(Pixels(task.GetPreviewTarget()->GetPageImage(1)),
              Pixels(task.GetPreviewTarget()->GetPageImage(3)));
  }
  // The published resolution outlasts this test, and the pixel sizes expected by the scaling test
  // assume 96.
  Platform::PublishLogicalDpi(96);
  EXPECT_FALSE(task.GetPreviewTarget()->GetPageImage(2)) << "never drawn";
  EXPECT_EQ(task.MakePage(4), E_INVALIDARG) << "past the job";
  // Compared with an earlier reading, so that invalidations already counted do not matter.
  const uint32_t before = task.GetPreviewTarget()->GetInvalidations();
  p.provider->InvalidatePreview();
  EXPECT_EQ(task.GetPreviewTarget()->GetInvalidations(), before + 1);
}

// The white part of a preview sheet (the placed page, within the imageable area), in pixels.
std::pair<int, int> WhiteBox(cairo_surface_t* image) {
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const uint8_t* data = cairo_image_surface_get_data(image);
  // The bounds start inverted, so the first white pixel sets all four. If there is none, right
  // stays -1 and the result is 0 x 0. Both edges are inclusive, hence the + 1: columns 24 to 372
  // make 349.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Assumes four bytes per pixel and tests the first three. Dark text inside the page does not
      // shrink the box, since only the outermost white pixels count.
      const uint8_t* p = data + y * stride + x * 4;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  cairo_surface_destroy(image);
  return right < 0 ? std::pair{0, 0} : std::pair{right - left + 1, bottom - top + 1};
}

TEST(PublicPrintProviderTest, ScalingsPlaceThePageOnThePreviewSheet) {
  // A4 with a 48-DIP margin, previewed at half size (0.5002): the imageable area is 349 x 513
  // pixels, the paper 397 x 562. A page of 200 points (133 pixels) and one of 1000 (667).
  ISmartPtr<::TQ::PDF::CDoc> doc = Document({{200, 200}, {1000, 1000}});
  Printing p = Print(doc.Get());
  PrintTaskOptions options;
  // The last two values are the right and bottom edges, not a width and height: 745.7 - 48 leaves
  // 697.7 DIPs, which at 0.5002 is 349 pixels.
  options.imageableRect = {48, 48, 793.7008f - 48, 1122.5197f - 48};
  CPrintTask task(p.source, options);
  ASSERT_EQ(task.StartPreview(), S_OK);
  struct Case {
    int32_t scaling;
    uint32_t page;
    int width, height;
  };
  // Scaling 0 keeps the actual size, 1 fits the imageable area and 3 fits the paper; 2 and 4 do
  // the same but only shrink. Under 3 the small page grows to the paper's width, 397 square, of
  // which the 349 imageable columns show, giving 349 x 397. Under 0 the large page's 667 square is
  // cut to 349 x 513.
  const Case cases[] = {
      {0, 1, 133, 133},
      {1, 1, 349, 349},
      {2, 1, 133, 133},
      {3, 1, 349, 397},
      {4, 1, 133, 133},
      // Past the imageable area the preview shows only what prints.
      {0, 2, 349, 513},
      {1, 2, 349, 349},
      {2, 2, 349, 349},
      {3, 2, 349, 397},
      {4, 2, 349, 397},
      // Any other value is actual size.
      {7, 1, 133, 133},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scaling " + std::to_string(c.scaling) + " page " + std::to_string(c.page));
    p.provider->PutPageScaling(c.scaling);
    // One task serves all the cases, so each new scaling is paginated before its page is made.
    ASSERT_EQ(task.Paginate(), S_OK);
    ASSERT_EQ(task.MakePage(c.page), S_OK);
    const auto [width, height] = WhiteBox(task.GetPreviewTarget()->GetPageImage(c.page));
    // Two pixels absorb rounding at the edges and stay far below the gaps between the outcomes,
    // the closest being 349 and 397.
    EXPECT_NEAR(width, c.width, 2);
    EXPECT_NEAR(height, c.height, 2);
  }
}

TEST(PublicPrintProviderTest, ASetterWhilePaginatingNeverTearsASheet) {
  ISmartPtr<::TQ::PDF::CDoc> doc = A4Pages(4);
  Printing p = Print(doc.Get());
  CPrintTask task(p.source, PrintTaskOptions{});
  ASSERT_EQ(task.StartPreview(), S_OK);
  // The first sheet in order and reversed.
  std::vector<uint8_t> references[2];
  for (bool reverse : {false, true}) {
    p.provider->PutReverseOrder(reverse);
    ASSERT_EQ(task.Paginate(), S_OK);
    ASSERT_EQ(task.MakePage(1), S_OK);
    // Indexed by the flag: 0 holds page 1, the first sheet in order, and 1 holds page 4, the first
    // sheet reversed.
    references[reverse] = Pixels(task.GetPreviewTarget()->GetPageImage(1));
  }
  // If the two references were equal, the check in the loop could not tell one order from the
  // other.
  ASSERT_NE(references[0], references[1]);
  std::atomic<bool> done{false};
  std::thread options([&] {
    // Flips the order without pause until told to stop, so that setter calls can fall before,
    // during or after each pagination below.
    for (int i = 0; !done.load(); ++i) p.provider->PutReverseOrder(i % 2 == 0);
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(task.Paginate(), S_OK);
    ASSERT_EQ(task.MakePage(1), S_OK);
    const std::vector<uint8_t> sheet = Pixels(task.GetPreviewTarget()->GetPageImage(1));
    // Timing decides which order a round gets, so either reference is accepted; a sheet mixing the
    // two matches neither.
    EXPECT_TRUE(sheet == references[0] || sheet == references[1]) << "round " << i;
  }
  // Must come before the join, since the thread's loop ends only on this flag.
  done = true;
  options.join();
}

TEST(PublicPrintProviderTest, TheSourceKeepsItsProviderAlive) {
  ISmartPtr<::TQ::PDF::CDoc> doc = Fixture("pages5.pdf");
  Printing p = Print(doc.Get());
  p.provider->PutPrintMode(3);
  p.provider->PutPageSelection(2);
  Platform::CRuntimePtr<Platform::IRuntimeObject> source = p.source;
  // Drops the provider, the wrapped document and the struct's own source reference, leaving the
  // local source as the only one held here. The local doc still holds the PDF itself. Getting only
  // the even pages shows that the options set earlier survive along with the source.
  p = Printing{};
  // The app's provider and document are gone; the print thread still prints the job.
  EXPECT_EQ(SheetTexts(PrintJob(Printing{nullptr, nullptr, source})), (std::vector<std::string>{"2", "4"}));
}

}  // namespace
}  // namespace TQ::UWP
