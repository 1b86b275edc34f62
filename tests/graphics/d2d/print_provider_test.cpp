// The print provider over real PDF documents: sheet lists of every selection and range text,
// page placement and paper sizes, the job's events, cancelling, failures and hostile sizes, and
// the print control's pages. Printed files are read back by poppler's pdfinfo and pdfimages.

#include "engine/graphics/d2d/print_provider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/capped_stream.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/d2d_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/print_control.h"
#include "engine/graphics/d2d/print_target.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/doc.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/print/print_target.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace {

using Testing::ErrorOf;

constexpr double kA4Width = 210 * 96 / 25.4, kA4Height = 297 * 96 / 25.4;

// Pages of the given sizes (points), each with a filled square.
ISmartPtr<PDF::CDoc> Document(const std::vector<std::pair<double, double>>& sizes) {
  // An object's number is its index plus one. The second entry stays empty until the loop has
  // collected the page numbers, because the pages node must sit at number 2, where the catalog and
  // each page's /Parent point.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const auto& [w, h] : sizes) {
    // Each page pushes two objects, itself and then its content. The first page is object 3 with
    // content 4, the second is 5 with content 6, and the kids text becomes "3 0 R 5 0 R ".
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    char box[128];
    // Seventeen significant digits bring a double back unchanged, so the parsed box can be
    // compared closely with the size given. Two such numbers take at most 24 characters each, well
    // inside the buffer.
    std::snprintf(box, sizeof box, "[0 0 %.17g %.17g]", w, h);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Contents " +
                      std::to_string(page + 1) + " 0 R >>");
    const std::string content = "0 0 1 rg 10 10 40 40 re f";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sizes.size()) + " >>";
  const std::string bytes = Testing::MakePdf(objects);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end of the bytes; the document has to be opened from the
  // first one.
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

ISmartPtr<PDF::CDoc> Pages(uint32_t count) {
  // 595.2756 by 841.8898 points is 210 by 297 mm, so these pages match the paper that Prepare uses
  // below.
  return Document(std::vector<std::pair<double, double>>(count, {595.2756, 841.8898}));
}

ISmartPtr<CPrintProvider> ProviderOf(PDF::CDoc* doc) {
  return ISmartPtr<CPrintProvider>::Adopt(doc->CreatePrintProvider());
}

// A4 without margins at 96 dpi into `stream`.
TComPtr<IUnknown> Prepare(CPrintProvider* provider, IStream* stream, uint32_t dpi = 96) {
  TComPtr<IUnknown> target = Print::CreateStreamPrintTarget(stream);
  // The printable area equals the whole paper. The target is returned so that a caller can ask it
  // for its page count after the job, when the provider no longer has it.
  provider->Prepare(target.Get(), {kA4Width, kA4Height}, tq_rect(0, 0, kA4Width, kA4Height), dpi);
  return target;
}

uint32_t PagesOf(IUnknown* target) {
  TComPtr<Platform::Print::IPrintDocumentPackageTarget> pdf;
  EXPECT_EQ(S_OK, target->QueryInterface(Platform::Print::IPrintDocumentPackageTarget::kIID,
                                         reinterpret_cast<void**>(pdf.ReleaseAndGetAddressOf())));
  // A failed query is recorded by the expectation above and then counts as zero pages, so the
  // caller's own check still runs without touching a null pointer.
  return pdf ? pdf->GetPageCount() : 0;
}

std::string BytesOf(CMemoryStream* stream) {
  std::string bytes(stream->GetSize(), '\0');
  // Reading must start at the first byte, while a finished job leaves the position wherever its
  // last write ended.
  stream->Rewind();
  stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::vector<uint32_t> SheetsOf(CPrintProvider* provider) {
  const tq_vector<uint32_t>& sheets = provider->Sheets();
  return std::vector<uint32_t>(sheets.begin(), sheets.end());
}

// Sheets hold page indices from zero, while odd and even count from one: odd pages of five are the
// indices 0, 2 and 4. Backs run from the end of the document. With five pages there are three
// fronts, so the backs also need three entries and a blank one leads; with four pages two fronts
// meet two backs and no blank is added.
TEST(PrintProviderTest, SelectionsGiveTheirSheets) {
  struct Case {
    uint32_t pages;
    Print::PrintPageSelection selection;
    bool reverse;
    std::vector<uint32_t> sheets;
  };
  const Case cases[] = {
      {5, Print::PageSelectionAll, false, {0, 1, 2, 3, 4}},
      {5, Print::PageSelectionAll, true, {4, 3, 2, 1, 0}},
      {5, Print::PageSelectionOdd, false, {0, 2, 4}},
      {5, Print::PageSelectionOdd, true, {4, 2, 0}},
      {5, Print::PageSelectionEven, false, {1, 3}},
      {5, Print::PageSelectionEven, true, {3, 1}},
      {5, Print::PageSelectionFronts, true, {0, 2, 4}},  // no reverse for duplex halves
      {5, Print::PageSelectionBacks, false, {4, 3, 1}},  // the first back is blank (its page is 4)
      {4, Print::PageSelectionBacks, false, {3, 1}},
      {1, Print::PageSelectionEven, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, selection " << c.selection << " reverse "
                                    << c.reverse);
    ISmartPtr<PDF::CDoc> doc = Pages(c.pages);
    ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
    provider->SetPageSelection(c.selection);
    provider->SetReverseOrder(c.reverse);
    EXPECT_EQ(c.sheets, SheetsOf(provider.Get()));
    EXPECT_EQ(c.sheets.size(), provider->GetSheetCount());
  }
}

// Numbers in the text count from one, the sheets from zero, so "1-3,5" gives 0, 1, 2, 4. A missing
// start means the first page and a missing end the last. A falling range runs backwards, repeated
// pages are printed again, and both comma and semicolon separate parts. An empty part, a second
// dash or two numbers without a separator makes the whole list empty, even where other parts could
// be read.
TEST(PrintProviderTest, RangeTextsGiveTheirSheetsAndBadOnesNone) {
  struct Case {
    const char16_t* text;
    std::vector<uint32_t> sheets;
  };
  const Case cases[] = {
      {u"1-3,5", {0, 1, 2, 4}},
      {u"7-5", {6, 5, 4}},
      {u"12", {}},
      {u"-", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {u"5-", {4, 5, 6, 7, 8, 9}},
      {u"0-0", {}},
      {u"-3", {0, 1, 2}},
      {u" 2 ; 2 ", {1, 1}},
      {u"1,,3", {}},
      {u"1-2-3", {}},
      {u"a", {}},
      {u"1 2", {}},
      {u"3,", {}},
  };
  ISmartPtr<PDF::CDoc> doc = Pages(10);
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  // The text is accepted only while the range selection is set, which is why SetPageSelection has
  // to come before every later SetPageRangeText here.
  EXPECT_EQ(ErrorInvalidUse, ErrorOf([&] { provider->SetPageRangeText(u"1"); })) << "not a range selection";
  EXPECT_EQ(nullptr, provider->GetPageRangeText());
  provider->SetPageSelection(Print::PageSelectionRange);
  EXPECT_EQ(ErrorInvalidParam, ErrorOf([&] { provider->SetPageRangeText(u""); }));
  EXPECT_EQ(ErrorInvalidParam, ErrorOf([&] { provider->SetPageRangeText(nullptr); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // A malformed text is not refused at this point. It is kept and can be read back as written;
    // only its sheet list is empty.
    provider->SetPageRangeText(c.text);
    EXPECT_EQ(c.sheets, SheetsOf(provider.Get()));
    ISmartPtr<IStr> text = ISmartPtr<IStr>::Adopt(provider->GetPageRangeText());
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string_view(c.text), text->GetView());
    if (c.sheets.empty()) {
      ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
      // Without a target Start would raise ErrorInvalidUse. Preparing first makes sure that the
      // ErrorInvalidParam below comes from the empty sheet list.
      Prepare(provider.Get(), out.Get());
      EXPECT_EQ(ErrorInvalidParam, ErrorOf([&] { provider->Start(nullptr); }));
    }
  }
  provider->SetReverseOrder(true);
  provider->SetPageRangeText(u"1-3,5");
  // The reversal works on the expanded list as a whole: 0, 1, 2, 4 becomes 4, 2, 1, 0.
  EXPECT_EQ((std::vector<uint32_t>{4, 2, 1, 0}), SheetsOf(provider.Get()));
}

TEST(PrintProviderTest, HostileRangeTextsEndQuickly) {
  ISmartPtr<PDF::CDoc> doc = Pages(10);
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  provider->SetPageSelection(Print::PageSelectionRange);
  // About a million digits make a number far beyond any integer type. It must neither wrap round
  // to an existing page nor take long to read.
  const std::u16string digits(1 << 20, u'7');
  provider->SetPageRangeText(digits.c_str());
  EXPECT_EQ((std::vector<uint32_t>{}), SheetsOf(provider.Get())) << "a number past every page";
  provider->SetPageRangeText(u"99999999999999999999-1");
  // The start is larger than 64 bits can hold and is cut back to the last page, so the range falls
  // from index 9 to 0. A lone number past the end, as above, gives nothing instead.
  EXPECT_EQ((std::vector<uint32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), SheetsOf(provider.Get()));
  std::u16string dashes = u"-";
  for (int i = 1; i < 100000; ++i) dashes += u",-";
  provider->SetPageRangeText(dashes.c_str());
  // Each dash stands for all ten pages, so 100000 of them give 1000000 sheets, just under the
  // limit of 1048576.
  EXPECT_EQ(1000000u, provider->GetSheetCount());
  // Past 2^20 sheets the list is refused before it is built.
  dashes += u",-,-,-,-,-,-,-,-,-,-";
  // With the ten dashes added above there are now 105010, or 1050100 sheets, which is over the
  // limit. Setting the text still succeeds; the error comes when the list is asked for.
  for (int i = 0; i < 5000; ++i) dashes += u",-";
  provider->SetPageRangeText(dashes.c_str());
  EXPECT_EQ(ErrorInvalidParam, ErrorOf([&] { provider->GetSheetCount(); }));
}

TEST(PrintProviderTest, AnnotationKindsDropPopupsAndReplies) {
  ISmartPtr<PDF::CDoc> doc = Pages(1);
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  EXPECT_EQ(0x100000u, provider->GetAnnotationKinds());
  provider->SetAnnotationKinds(0xFFFFFFFFu);
  // The setter clears the bits 0x10008000 without raising, so the value read back can differ from
  // the value set.
  EXPECT_EQ(0xEFFF7FFFu, provider->GetAnnotationKinds());
}

TEST(PrintProviderTest, PagesArePlacedOnThePaper) {
  // 1/96 inch: a landscape A4 page, a small page.
  struct Case {
    double pageWidth, pageHeight;  // points
    Print::PrintScaling scaling;
    bool autoRotate, center;
    double margin;  // 1/96 inch on every side
    tq_rect placed;
  };
  const double w = kA4Width, h = kA4Height;
  // In 1/96 inch the landscape page is about 1122.52 by 793.70, exactly the paper with its sides
  // swapped. Turned, it fills the sheet at full size.
  const double landW = 841.8898 * 96.0 / 72, landH = 595.2756 * 96.0 / 72;
  const double small = 200 * 96.0 / 72;
  // With this margin the printable width is 697.70. The unturned landscape page is scaled by
  // 697.70 / 1122.52, about 0.6215, to a height of 493.3, and its top lies at 48 + (1026.52 -
  // 493.3) / 2, about 314.6.
  const double m = 48;
  // The printable scalings measure from the margin, the paper scalings from the paper's edge,
  // hence the origins 48 and 0 when nothing is centred. Shrink never enlarges, so the small page
  // stays at 266.67, while fit enlarges it to the full width.
  const Case cases[] = {
      // Turned to the paper: the page's sides swap and it fits.
      {841.8898,
       595.2756,
       Print::ScalingShrinkPrintable,
       true,
       true,
       0,
       {(w - landH) / 2, (h - landW) / 2, landH, landW}},
      // Not turned: made smaller until its width fits the printable width, centred.
      {841.8898,
       595.2756,
       Print::ScalingShrinkPrintable,
       false,
       true,
       m,
       {m, m + (h - 2 * m - landH * (w - 2 * m) / landW) / 2, w - 2 * m, landH * (w - 2 * m) / landW}},
      // A page smaller than the printable area keeps its size, centred in the printable area.
      {200,
       200,
       Print::ScalingShrinkPrintable,
       true,
       true,
       m,
       {(w - small) / 2, (h - small) / 2, small, small}},
      {200, 200, Print::ScalingShrinkPrintable, true, false, m, {m, m, small, small}},
      {200, 200, Print::ScalingFitPrintable, true, false, m, {m, m, w - 2 * m, w - 2 * m}},
      {200, 200, Print::ScalingFitPaper, true, false, m, {0, 0, w, w}},
      {200, 200, Print::ScalingShrinkPaper, true, false, m, {0, 0, small, small}},
      {200, 200, Print::ScalingNone, true, true, m, {(w - small) / 2, (h - small) / 2, small, small}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pageWidth << "x" << c.pageHeight << " scaling " << c.scaling
                                    << " rotate " << c.autoRotate << " centre " << c.center);
    ISmartPtr<PDF::CDoc> doc = Document({{c.pageWidth, c.pageHeight}});
    ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
    // Placement needs only the paper and its printable area, so a null target is accepted here;
    // only Start needs a real one.
    provider->Prepare(nullptr, {w, h}, tq_rect(c.margin, c.margin, w - 2 * c.margin, h - 2 * c.margin), 96);
    provider->SetScaling(c.scaling);
    provider->SetAutoRotate(c.autoRotate);
    provider->SetCenter(c.center);
    tq_matrix matrix;
    tq_rect placed;
    ASSERT_TRUE(provider->PlacePage(0, matrix, placed));
    EXPECT_NEAR(c.placed.x, placed.x, 0.01);
    EXPECT_NEAR(c.placed.y, placed.y, 0.01);
    EXPECT_NEAR(c.placed.width, placed.width, 0.01);
    EXPECT_NEAR(c.placed.height, placed.height, 0.01);
    // The matrix takes the page's corners onto the placement rectangle.
    tq_rect box(0, 0, c.pageWidth, c.pageHeight);
    // The box is changed in place from points to paper units. Comparing it with the returned
    // rectangle shows that both results of PlacePage describe the same placement, also when the
    // page is turned.
    matrix.TransformRect(box);
    EXPECT_NEAR(placed.x, box.x, 0.01);
    EXPECT_NEAR(placed.y, box.y, 0.01);
    EXPECT_NEAR(placed.width, box.width, 0.01);
    EXPECT_NEAR(placed.height, box.height, 0.01);
  }
}

TEST(PrintProviderTest, PagesSnapToStandardPaper) {
  const auto mm = [](double v) { return v * 96 / 25.4; };
  struct Case {
    double width, height;  // millimetres
    bool autoRotate;
    double paperWidth, paperHeight;  // millimetres
    bool landscape;
  };
  const Case cases[] = {
      {210, 297, true, 210, 297, false},     {297, 210, true, 210, 297, false},  // turned on the paper
      {297, 210, false, 297, 210, true},                                         // printed landscape
      {215.9, 279.4, true, 216, 279, false},  // US Letter is within a millimetre of its table size
      {200, 290, true, 210, 297, false},      // the size that wastes least holds it
      {3000, 4000, true, 3000, 4000, false},  // no size holds it: its own
  };
  ISmartPtr<PDF::CDoc> doc = Pages(1);
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " rotate " << c.autoRotate);
    provider->SetAutoRotate(c.autoRotate);
    // The flag starts as the opposite of the expected value, so a call that leaves it unwritten
    // fails the check.
    bool landscape = !c.landscape;
    // A landscape page gets upright paper when it may be turned; otherwise the paper's sides are
    // swapped and the flag is set. Letter gives 216 by 279 because the result is the table's
    // whole-millimetre size, not the page's 215.9 by 279.4.
    const Print::PaperSize paper = provider->SnapToPaperSize(mm(c.width), mm(c.height), landscape);
    EXPECT_NEAR(mm(c.paperWidth), paper.width, 0.01);
    EXPECT_NEAR(mm(c.paperHeight), paper.height, 0.01);
    EXPECT_EQ(c.landscape, landscape);
  }
}

// Hears the document events of a print job.
class CEvents final : public IBaseDocEvents {
 public:
  bool FireEvent(int32_t code, int32_t) override {
    codes.push_back(code);
    return true;
  }
  std::vector<int32_t> codes;
};

class CCancelAt final : public Print::IPrintCallback {
 public:
  explicit CCancelAt(uint32_t sheet) : m_sheet(sheet) {}
  // The call is recorded before the answer is given, so the sheet that cancels the job is in the
  // list too. The comparison is with the position in the job, not with the page index.
  bool OnSheet(uint32_t page, uint32_t sheet, uint32_t count) override {
    seen.push_back({page, sheet, count});
    return sheet != m_sheet;
  }
  std::vector<std::vector<uint32_t>> seen;

 private:
  uint32_t m_sheet;
};

TEST(PrintProviderTest, AJobFiresItsEventsAndStopsWhenCancelled) {
  ISmartPtr<PDF::CDoc> doc = Pages(5);
  // The provider gets a plain pointer to this object. Declared before the provider, it is
  // destroyed after it.
  CEvents events;
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  ISmartPtr<CPrintProvider> provider = MakeRef<CPrintProvider>(viewable.Get(), &events);
  EXPECT_EQ(ErrorInvalidUse, ErrorOf([&] { provider->Start(nullptr); })) << "not prepared";
  // The unprepared Start is refused before any event fires.
  EXPECT_TRUE(events.codes.empty());
  provider->SetReverseOrder(true);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  TComPtr<IUnknown> target = Prepare(provider.Get(), out.Get());
  CCancelAt cancel(2);
  EXPECT_EQ(0, ErrorOf([&] { provider->Start(&cancel); }));
  // In reverse order the job starts with page index 4 as sheet 0. The callback refuses sheet 2, so
  // only sheets 0 and 1 reach the target, and cancelling is not reported as an error.
  EXPECT_EQ((std::vector<std::vector<uint32_t>>{{4, 0, 5}, {3, 1, 5}, {2, 2, 5}}), cancel.seen);
  EXPECT_EQ(2u, PagesOf(target.Get()));
  // The closing event follows the opening one even though the job was cancelled.
  EXPECT_EQ((std::vector<int32_t>{8, 9}), events.codes);
  EXPECT_EQ(0u, BytesOf(out.Get()).rfind("%PDF-", 0)) << "the file is finished";
  EXPECT_EQ(ErrorInvalidUse, ErrorOf([&] { provider->Start(nullptr); })) << "the target went with the job";
}

TEST(PrintProviderTest, PrinterServicesAreNotThere) {
  ISmartPtr<PDF::CDoc> doc = Pages(1);
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  EXPECT_EQ(ErrorInvalidParam, ErrorOf([&] { provider->PrepareStream(u"", u"printer", true); }));
  EXPECT_EQ(ErrorInvalidParam, ErrorOf([&] { provider->PrepareStream(u"job", nullptr, false); }));
  // The arguments are checked first: only a call with both names present gets as far as the
  // missing printer.
  EXPECT_EQ(ErrorPathNotFound, ErrorOf([&] { provider->PrepareStream(u"job", u"printer", true); }));
  // Documents without pages make no provider.
  ISmartPtr<PDF::CDoc> empty = PDF::CDoc::CreateNew();
  EXPECT_EQ(ErrorInvalidUse, ErrorOf([&] { ProviderOf(empty.Get()); }));
  ISmartPtr<CPrintProvider> none;
  CApp::Instance()->CreatePrintProvider(none, nullptr, nullptr);
  // A null document leaves the result empty instead of raising.
  EXPECT_FALSE(none);
  CApp::Instance()->CreatePrintProvider(none, doc.Get(), nullptr);
  ASSERT_TRUE(none);
  EXPECT_EQ(1u, none->GetSheetCount());
}

TEST(PrintProviderTest, AFailedWriteFailsTheJob) {
  ISmartPtr<PDF::CDoc> doc = Pages(3);
  CEvents events;
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  ISmartPtr<CPrintProvider> provider = MakeRef<CPrintProvider>(viewable.Get(), &events);
  ISmartPtr<CCappedStream> out = MakeRef<CCappedStream>(200, ErrorOutOfSpace);
  Prepare(provider.Get(), out.Get());
  // The stream is set up with ErrorOutOfSpace, but the job raises its own ErrorBreakProcessing;
  // callers don't see the stream's code.
  EXPECT_EQ(ErrorBreakProcessing, ErrorOf([&] { provider->Start(nullptr); }));
  EXPECT_EQ(ErrorInvalidUse, ErrorOf([&] { provider->Start(nullptr); })) << "the target went with the job";
}

// The file's page sizes and images as poppler reads them.
std::string Peer(const std::vector<std::string>& args) {
  const Testing::ProgramResult run = Testing::RunProgram(args, false);
  // A program that is missing or fails makes the test fail rather than skip.
  EXPECT_EQ(0, run.status) << args[0] << " is a declared test dependency";
  return run.output;
}

TEST(PrintProviderTest, PerPagePaperPicksAStandardSizeForEachPage) {
  // A4, Letter and a page that no size holds.
  ISmartPtr<PDF::CDoc> doc =
      Document({{595.2756, 841.8898}, {612, 792}, {3000 * 72 / 25.4, 4000 * 72 / 25.4}});
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  provider->SetPerPagePaper(1);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  // The A4 size given here does not decide the paper: with per-page paper on, each page brings its
  // own.
  Prepare(provider.Get(), out.Get());
  provider->Start(nullptr);
  Testing::CTempFolder folder("print-provider");
  const std::string path = folder.Write("paper.pdf", BytesOf(out.Get()));
  const std::string info = Peer({"pdfinfo", "-f", "1", "-l", "3", path});
  EXPECT_NE(std::string::npos, info.find("Page    1 size:  595.276 x 841.89 pts")) << info;
  // Letter prints on the table's 216 by 279 mm, which is 612.283 by 790.866 points, not the page's
  // own 612 by 792.
  EXPECT_NE(std::string::npos, info.find("Page    2 size:  612.283 x 790.866 pts")) << info;
  EXPECT_NE(std::string::npos, info.find("Page    3 size:  8503.94 x 11338.6 pts")) << info;
}

TEST(PrintProviderTest, BitmapPrintsKeepToThePixelBudget) {
  // A0 at 2400 dpi would be 9 GB; with a budget of 2^24 pixels it is printed at the highest
  // resolution that fits.
  ISmartPtr<PDF::CDoc> doc = Document({{2383.94, 3370.39}});
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  provider->SetPrintMode(2);
  // The budget is static and shared by all providers, so it is put back once the job is done.
  const uint64_t saved = CPrintProvider::GetPrintPixelBudget();
  CPrintProvider::SetPrintPixelBudget(uint64_t{1} << 24);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  TComPtr<IUnknown> target = Print::CreateStreamPrintTarget(out.Get());
  const double a0w = 841 * 96 / 25.4, a0h = 1189 * 96 / 25.4;
  provider->Prepare(target.Get(), {a0w, a0h}, tq_rect(0, 0, a0w, a0h), 2400);
  // A0 covers about 1550 square inches, so 2^24 pixels allow roughly 104 dpi in place of 2400.
  provider->Start(nullptr);
  CPrintProvider::SetPrintPixelBudget(saved);
  Testing::CTempFolder folder("print-provider");
  const std::string path = folder.Write("budget.pdf", BytesOf(out.Get()));
  const std::string list = Peer({"pdfimages", "-list", path});
  unsigned width = 0, height = 0, images = 0;
  // The listing opens with two heading lines. This finds the end of the second, and each round of
  // the loop reads the row after the line break it holds.
  size_t line = list.find('\n', list.find('\n') + 1);
  while (line != std::string::npos && line + 1 < list.size()) {
    unsigned page = 0, number = 0;
    char type[16];
    if (std::sscanf(list.c_str() + line + 1, "%u %u %15s %u %u", &page, &number, type, &width, &height) ==
        5) {
      ++images;
      EXPECT_LE(uint64_t{width} * height, uint64_t{1} << 24);
      EXPECT_GT(uint64_t{width} * height, uint64_t{1} << 23) << "the highest resolution that fits";
    }
    line = list.find('\n', line + 1);
  }
  // One row means that the page went out as a single bitmap, not as tiles that would each keep to
  // the budget.
  EXPECT_EQ(1u, images) << list;
}

TEST(PrintProviderTest, PagesWithoutADrawableSizeLeaveTheirSheetsBlank) {
  for (const std::pair<double, double>& size : std::vector<std::pair<double, double>>{{0, 0}, {1e30, 1e30}}) {
    SCOPED_TRACE(size.first);
    // An ordinary page follows the odd one, to show that the job carries on past it.
    ISmartPtr<PDF::CDoc> doc = Document({size, {595.2756, 841.8898}});
    ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
    for (int32_t mode : {0, 2}) {
      provider->SetPrintMode(mode);
      ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
      // Start uses up its target, so each mode is prepared afresh.
      TComPtr<IUnknown> target = Prepare(provider.Get(), out.Get(), 150);
      EXPECT_EQ(0, ErrorOf([&] { provider->Start(nullptr); }));
      EXPECT_EQ(2u, PagesOf(target.Get()));
    }
    provider->Prepare(nullptr, {kA4Width, kA4Height}, tq_rect(0, 0, kA4Width, kA4Height), 96);
    ISmartPtr<Graphics::IBitmapData> preview =
        ISmartPtr<Graphics::IBitmapData>::Adopt(provider->RenderPreviewBitmap(0, 100, 100));
    EXPECT_TRUE(preview);
    // Preview sizes that are not sizes give none.
    for (double bad : {0.0, -1.0, double(NAN), 1e10})
      EXPECT_FALSE(ISmartPtr<Graphics::IBitmapData>::Adopt(provider->RenderPreviewBitmap(1, bad, bad)));
    // The document has sheets 0 and 1; an index past them gives null, not an error.
    EXPECT_FALSE(ISmartPtr<Graphics::IBitmapData>::Adopt(provider->RenderPreviewBitmap(2, 100, 100)));
  }
}

TEST(PrintProviderTest, PreviewSheetsAsBitmapsAndSurfaces) {
  // A small page centred on A4 with a 96-unit margin: grey paper, white printable part of the
  // page, the page's blue square.
  ISmartPtr<PDF::CDoc> doc = Document({{200, 200}});
  ISmartPtr<CPrintProvider> provider = ProviderOf(doc.Get());
  // A square page is not as tall as the paper: unturned, its bottom stays at the bottom.
  provider->SetAutoRotate(false);
  provider->Prepare(nullptr, {kA4Width, kA4Height}, tq_rect(96, 96, kA4Width - 192, kA4Height - 192), 96);
  ISmartPtr<Graphics::IBitmapData> bitmap =
      ISmartPtr<Graphics::IBitmapData>::Adopt(provider->RenderPreviewBitmap(0, 397, 1000));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(397u, bitmap->GetWidth());
  // The width decides the scale: 397 / 793.70 is about 0.5002, and 1122.52 times that is 561.5,
  // rounded up to 562. The 1000 allowed for the height is not used up.
  EXPECT_EQ(562u, bitmap->GetHeight());
  TComPtr<IDXGISurface> surface = TComPtr<IDXGISurface>::Adopt(provider->RenderPreviewSurface(0, 397, 1000));
  ASSERT_TRUE(surface);
  DXGI_MAPPED_RECT mapped{};
  ASSERT_EQ(S_OK, surface->Map(&mapped, 1));
  const auto pixel = [&](uint32_t x, uint32_t y) {
    // Rows are stepped by the mapped pitch, which may be larger than four bytes times the width.
    const uint8_t* p = mapped.pBits + size_t{y} * mapped.Pitch + size_t{x} * 4;
    // Bytes lie as blue, green, red, so they are read backwards to give red, green, blue.
    return std::vector<int>{p[2], p[1], p[0]};
  };
  EXPECT_EQ((std::vector<int>{192, 192, 192}), pixel(2, 2));
  // The page (200 points = 266.7 units, half the preview's scale) sits in the middle.
  const double s = 397 / kA4Width;
  const uint32_t left = static_cast<uint32_t>((kA4Width - 266.67) / 2 * s);
  const uint32_t bottom = static_cast<uint32_t>((kA4Height + 266.67) / 2 * s);
  // Sixty pixels up is about 90 points, above the square that ends at 50, so this is bare page.
  EXPECT_EQ((std::vector<int>{255, 255, 255}), pixel(left + 3, bottom - 60));
  // Thirty points is 40 units or 20 pixels, which hits the middle of the square that runs from 10
  // to 50 points. It is counted up from the bottom because PDF coordinates start there.
  EXPECT_EQ((std::vector<int>{0, 0, 255}), pixel(left + static_cast<uint32_t>(30 * 96 / 72.0 * s),
                                                 bottom - static_cast<uint32_t>(30 * 96 / 72.0 * s)));
  surface->Unmap();
}

TEST(PrintControlTest, PagesOfTheControl) {
  OS::ID2DLibrary* library = OS::CSystemTools::Instance()->GetD2DLibrary();
  EXPECT_EQ(ErrorInvalidParam, ErrorOf([&] { library->NewPrintControl(nullptr, 96); }));
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  TComPtr<IUnknown> target = Print::CreateStreamPrintTarget(out.Get());
  ISmartPtr<Print::CD2DPrintControl> control =
      ISmartPtr<Print::CD2DPrintControl>::Adopt(library->NewPrintControl(target.Get(), 300));
  ASSERT_TRUE(control);
  EXPECT_EQ(300, control->GetDpi());
  EXPECT_EQ(ErrorInvalidUse, ErrorOf([&] { control->EndPage(); })) << "no page started";
  control->SetPageSize(96, 192, false, nullptr, nullptr);
  {
    // A second StartPage drops the first page: only one is added.
    ISmartPtr<Graphics::ID2DContext> first = ISmartPtr<Graphics::ID2DContext>::Adopt(control->StartPage());
    ISmartPtr<Graphics::ID2DContext> second = ISmartPtr<Graphics::ID2DContext>::Adopt(control->StartPage());
    ASSERT_TRUE(first && second);
    float dpiX = 0, dpiY = 0;
    second->GetD2DTarget()->GetDpi(&dpiX, &dpiY);
    EXPECT_EQ(300, dpiX);
    EXPECT_EQ(300, dpiY);
    control->EndPage();
  }
  EXPECT_EQ(1u, PagesOf(target.Get()));
  // The size changed between pages holds for the following ones.
  control->SetPageSize(192, 96, true, nullptr, nullptr);
  // The returned context is released at once, yet EndPage still completes the page: the control
  // does not depend on the caller keeping it.
  ISmartPtr<Graphics::ID2DContext>::Adopt(control->StartPage());
  control->EndPage();
  {
    // Without a command list the page draws into a context without a target and cannot end.
    Platform::InjectStandInFault(Platform::StandInCall::CreateCommandList, E_OUTOFMEMORY);
    ISmartPtr<Graphics::ID2DContext> page = ISmartPtr<Graphics::ID2DContext>::Adopt(control->StartPage());
    // The fault is lifted before the checks so that it cannot reach later calls.
    Platform::ClearStandInFaults();
    ASSERT_TRUE(page);
    EXPECT_EQ(ErrorInvalidUse, ErrorOf([&] { control->EndPage(); }));
  }
  EXPECT_EQ(S_OK, control->Close());
  // The page that could not end is not counted, and it does not keep Close from succeeding.
  EXPECT_EQ(2u, PagesOf(target.Get()));
  const std::string bytes = BytesOf(out.Get());
  // Sizes are set in 1/96 inch and written in points: 96 by 192 becomes 72 by 144.
  EXPECT_NE(std::string::npos, bytes.find("/MediaBox [ 0 0 72 144 ]"));
  EXPECT_NE(std::string::npos, bytes.find("/MediaBox [ 0 0 144 72 ]"));
}

}  // namespace
}  // namespace TQ
