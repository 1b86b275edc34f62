// XPS pages converted into PDF pages: the page box and base matrix, the opacity arithmetic of
// nested canvases, gradient spreads (periods bounded, degenerate gradients padded), dashes,
// glyph runs without paint, visual brushes that use themselves, and the page tree's XPS page
// import. Each case writes one page with the fixture script and reads the converted document
// back as qpdf expands it.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/xps/convert/image_to_xps_combiner.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XPS {
namespace {

using Testing::RunProgram;

// The folder is a function-local static: it is made on the first call and shared by the cases
// here, so files in it are told apart by name alone. A name used twice, as "gradient" is in a loop
// below, writes over the earlier files.
Testing::CTempFolder& Temp() {
  static Testing::CTempFolder folder("xps-to-pdf");
  return folder;
}

// A Letter page of `body`; with `profile`, the package also holds the colour profile
// /Resources/profile.icc.
std::string WritePage(const std::string& name, const std::string& body, bool profile = false) {
  const std::string path = Temp().File(name);
  // With -c, sys.argv[0] is "-c" itself, so argv[1] is the fixture script, argv[2] the package to
  // write and argv[3] the markup. The script's folder goes on sys.path first, or the import of
  // make_xps_fixtures would fail.
  std::string script =
      "import sys, os, zipfile\n"
      "sys.path.insert(0, os.path.dirname(sys.argv[1]))\n"
      "import make_xps_fixtures as f\n"
      "f.render_package(sys.argv[2], f.XPS, sys.argv[3])\n";
  // The finished archive is read whole and written anew with one more entry. The icc content type
  // goes in ahead of the xml one; the replacement runs over every entry but changes only those
  // that hold that exact Default text.
  if (profile)
    script +=
        "z = zipfile.ZipFile(sys.argv[2])\n"
        "entries = [(n, z.read(n)) for n in z.namelist()]\n"
        "z.close()\n"
        "types = [(n, d.replace(b'<Default Extension=\"xml\"', b'<Default Extension=\"icc\" "
        "ContentType=\"application/vnd.ms-color.iccprofile\"/><Default Extension=\"xml\"')) for n, d in "
        "entries]\n"
        "f.write(sys.argv[2], types + [('Resources/profile.icc', open(f.ICC, 'rb').read())])\n";
  const auto made = RunProgram({"/usr/bin/python3", "-c", script, TQ_XPS_FIXTURES_SCRIPT, path, body});
  EXPECT_EQ(made.status, 0) << made.output;
  return path;
}

ISmartPtr<CPackage> Open(const std::string& path) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide(path.c_str()).c_str());
  return package;
}

// The package converted (with `flags`) as qpdf writes it expanded; empty when qpdf finds it
// unsound.
std::string ConvertedPackage(const std::string& xps, const std::string& name, uint32_t flags) {
  ISmartPtr<CPackage> package = Open(xps);
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  target->BeginCombine(package.Get(), flags);
  target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
  target->EndCombine();
  const std::string pdf = Temp().File(name + ".pdf");
  const WString wide = OPC::OpcWide(pdf.c_str());
  target->SaveFile(std::u16string(wide.begin(), wide.end()).c_str());
  const auto check = RunProgram({"qpdf", "--check", pdf});
  EXPECT_EQ(check.status, 0) << check.output;
  if (check.status != 0) return "";
  const std::string out = Temp().File(name + ".qdf");
  // The QDF form has its streams uncompressed, and without object streams each dictionary stands
  // in the file as plain text. Both are needed for the cases to search operators and keys as
  // strings.
  RunProgram({"qpdf", "--qdf", "--object-streams=disable", pdf, out});
  return RunProgram({"cat", out}).output;
}

std::string Converted(const std::string& body, const std::string& name = "page") {
  return ConvertedPackage(WritePage(name + ".xps", body), name, 0x13);
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count. In "\nS\nS\n"
  // the piece "\nS\n" is found at 0 and again at 2, though both share the middle newline.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The numbers of every "/Key [ ... ]" array of the text.
std::vector<std::vector<double>> Arrays(const std::string& text, const std::string& key) {
  std::vector<std::vector<double>> arrays;
  // The key is put into the pattern as it stands, so it must hold no regex characters. The match
  // ends at the first closing bracket, so arrays inside arrays are not covered.
  const std::regex pattern("/" + key + " \\[([^\\]]*)\\]");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    std::vector<double> values;
    // A named copy, because the iterator below keeps positions within the string and a pointer to
    // the regex; temporaries would be gone after the first step.
    const std::string inner = (*it)[1];
    const std::regex number("-?[0-9]*\\.?[0-9]+");
    for (std::sregex_iterator n(inner.begin(), inner.end(), number), e; n != e; ++n)
      values.push_back(std::stod(n->str()));
    arrays.push_back(values);
  }
  return arrays;
}

TEST(XpsToPdf, LetterPageBecomesLetterWithFlippedBaseMatrix) {
  const std::string text = Converted("<Path Data=\"M 0,0 L 96,0 96,96 Z\" Fill=\"#FF0000FF\"/>", "letter");
  const auto boxes = Arrays(text, "MediaBox");
  ASSERT_EQ(boxes.size(), 1u);
  // XPS counts 96 units to the inch and PDF 72, a factor of 0.75: 816 × 1056 becomes 612 × 792.
  // The y axis turns over, so the bottom edge lands at 1056 × -0.75 + 792 = 0.
  EXPECT_EQ(boxes[0], (std::vector<double>{0, 0, 612, 792}));
  // XPS (0, 0) lands on the top left corner of the PDF page.
  EXPECT_NE(text.find(".75 0 0 -.75 0 792 cm"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("0 0 1 rg"), std::string::npos);
}

TEST(XpsToPdf, NestedCanvasOpacitiesMultiplyAndSiblingsGetTheOuterOne) {
  const std::string text = Converted(
      "<Canvas Opacity=\"0.5\"><Canvas Opacity=\"0.5\"><Path Data=\"M 0,0 h 10 v 10 z\" Fill=\"#FF00FF00\"/>"
      "</Canvas><Path Data=\"M 20,0 h 10 v 10 z\" Fill=\"#FF00FF00\"/></Canvas>",
      "opacity");
  // The inner path gets 0.5 × 0.5 = 0.25. Its sibling stands outside the inner canvas and must
  // come out with the outer 0.5, which shows that the product is undone when a canvas ends.
  EXPECT_NE(text.find("/ca .25"), std::string::npos) << text.substr(0, 3000);
  EXPECT_NE(text.find("/ca .5"), std::string::npos);
}

// Despite its name, `box` is the whole path data. The two stops, red at 0 and blue at 1, make one
// interval, hence one interpolation function per period.
std::string LinearPath(const std::string& box, const std::string& start, const std::string& end,
                       const std::string& spread) {
  return "<Path Data=\"" + box + "\"><Path.Fill><LinearGradientBrush MappingMode=\"Absolute\" StartPoint=\"" +
         start + "\" EndPoint=\"" + end + "\" SpreadMethod=\"" + spread +
         "\"><LinearGradientBrush.GradientStops><GradientStop Offset=\"0\" Color=\"#FFFF0000\"/>"
         "<GradientStop Offset=\"1\" Color=\"#FF0000FF\"/></LinearGradientBrush.GradientStops>"
         "</LinearGradientBrush></Path.Fill></Path>";
}

TEST(XpsToPdf, GradientSpreadsCoverTheBoxWithinBoundedPeriods) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<double> coords;
    // Upper bound of the stitched pieces (2 stops give 1 function per period).
    size_t maxFunctions;
  };
  // In the first case the period is 10 and the box reaches 35, so four periods are needed and the
  // end point moves to 40. In the last one 100000 / 0.01 would give ten million periods, while the
  // case allows 3 × 256 pieces at most.
  const std::vector<Case> cases = {
      {"repeat extends the end over the box",
       LinearPath("M 0,0 h 35 v 10 h -35 z", "0,0", "10,0", "Repeat"),
       {0, 0, 40, 0},
       20},
      {"pad leaves the points",
       LinearPath("M 0,0 h 35 v 10 h -35 z", "0,0", "10,0", "Pad"),
       {0, 0, 10, 0},
       1},
      {"a gradient of no length pads",
       LinearPath("M 0,0 h 35 v 10 h -35 z", "5,5", "5,5", "Repeat"),
       {5, 5, 5, 5},
       1},
      {"a huge box keeps at most 256 periods",
       LinearPath("M 0,0 h 100000 v 10 h -100000 z", "0,0", "0.01,0", "Reflect"),
       {},
       3 * 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Converted(c.body, "gradient");
    const auto coords = Arrays(text, "Coords");
    ASSERT_EQ(coords.size(), 1u) << text.substr(0, 3000);
    if (!c.coords.empty()) EXPECT_EQ(coords[0], c.coords);
    EXPECT_LE(Count(text, "/FunctionType 2"), c.maxFunctions);
  }
}

TEST(XpsToPdf, RadialRepeatWithZeroRadiusPadsInsteadOfMultiplying) {
  const std::string text = Converted(
      "<Path Data=\"M 0,0 h 800 v 800 h -800 z\"><Path.Fill><RadialGradientBrush MappingMode=\"Absolute\" "
      "Center=\"400,400\" GradientOrigin=\"400,400\" RadiusX=\"0\" RadiusY=\"40\" SpreadMethod=\"Repeat\">"
      "<RadialGradientBrush.GradientStops><GradientStop Offset=\"0\" Color=\"#FF00FF00\"/>"
      "<GradientStop Offset=\"1\" Color=\"#FF000080\"/></RadialGradientBrush.GradientStops>"
      "</RadialGradientBrush></Path.Fill></Path>",
      "radial");
  // Along x the box reaches 400 units from the centre while the radius is 0, so no finite number
  // of repeats could cover it. One radial shading with at most one interpolation function shows
  // that no periods were added.
  EXPECT_EQ(Count(text, "/ShadingType 3"), 1u);
  EXPECT_LE(Count(text, "/FunctionType 2"), 1u);
}

TEST(XpsToPdf, DashZerosJoinTheNextLengthAndThinStrokesAreNotStroked) {
  const std::string text = Converted(
      "<Path Data=\"M 0,0 L 100,0\" Stroke=\"#FF000000\" StrokeThickness=\"2\" StrokeDashArray=\"2 0 3\"/>"
      "<Path Data=\"M 0,50 L 100,50\" Stroke=\"#FF000000\" StrokeThickness=\"0\"/>",
      "dash");
  // Dash lengths are multiples of the thickness: 2 0 3 at thickness 2 is 4 on, 0 off, 6 on. The
  // gap of 0 joins the dashes into 10, and as the odd list repeats with on and off swapped, 10 off
  // follows; [10] says the same.
  EXPECT_NE(text.find("[10] 0 d"), std::string::npos) << text.substr(0, 3000);
  EXPECT_EQ(Count(text, "\nS\n"), 1u);
}

TEST(XpsToPdf, GlyphsWithoutFillWriteNoTextObject) {
  const std::string text = Converted(
      "<Glyphs FontUri=\"/nowhere.ttf\" FontRenderingEmSize=\"12\" OriginX=\"10\" OriginY=\"10\" "
      "UnicodeString=\"x\"/>",
      "nofill");
  // BT opens a PDF text object. A failed conversion gives an empty text without BT too, and is
  // reported by the exit status checked in ConvertedPackage.
  EXPECT_EQ(text.find("BT"), std::string::npos);
}

TEST(XpsToPdf, VisualBrushThatPaintsWithItselfIsDrawnOnce) {
  // The brush's visual fills itself with the brush again, through the page's resources.
  const std::string body =
      "<FixedPage.Resources><ResourceDictionary><VisualBrush x:Key=\"self\" Viewbox=\"0,0,10,10\" "
      "ViewboxUnits=\"Absolute\" Viewport=\"0,0,20,20\" ViewportUnits=\"Absolute\" TileMode=\"Tile\">"
      "<VisualBrush.Visual><Path Data=\"M 0,0 h 10 v 10 h -10 z\" Fill=\"{StaticResource self}\"/>"
      "</VisualBrush.Visual></VisualBrush></ResourceDictionary></FixedPage.Resources>"
      "<Path Data=\"M 0,0 h 200 v 200 h -200 z\" Fill=\"{StaticResource self}\"/>";
  const std::string text = Converted(body, "self");
  EXPECT_EQ(Count(text, "/PatternType 1"), 1u);
}

TEST(XpsToPdf, PageTreeInsertsAnXpsPageAtTheIndex) {
  ISmartPtr<CPackage> package =
      Open(WritePage("insert.xps", "<Path Data=\"M 0,0 h 9 v 9 z\" Fill=\"#FFFF0000\"/>"));
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  PDF::IPagesEx* pages = target->GetDom().GetDocProps()->GetPageTree();
  // A blank page goes in first, so that inserting at index 0 has to move it to 1; the lack of
  // /Contents then tells it from the XPS page.
  pages->AddNewPage();
  ISmartPtr<PDF::IPageEx> inserted = pages->InsertXPSPage(page.Get(), 0);
  ASSERT_EQ(pages->GetCount(), 2u);
  PDF::IDictionary* first = pages->GetPageDictionaries()[0];
  EXPECT_NE(first->GetResolved("Contents"), nullptr);
  EXPECT_EQ(pages->GetPageDictionaries()[1]->GetResolved("Contents"), nullptr);
}

TEST(XpsToPdf, ContextColoursPaintInTheirProfilesSpace) {
  const std::string text = ConvertedPackage(
      WritePage(
          "context.xps",
          "<Path Data=\"M 0,0 h 50 v 50 z\" Fill=\"ContextColor /Resources/profile.icc 1,0.2,0.4,0.6\"/>"
          "<Path Data=\"M 60,0 h 50 v 50 z\" Fill=\"ContextColor /Resources/profile.icc 1,0.6,0.4,0.2\"/>",
          true),
      "context", 0);
  // One profile stream for both colours, three channels, and the components as written.
  EXPECT_EQ(Count(text, "/ICCBased"), 1u);
  EXPECT_NE(text.find("/N 3"), std::string::npos);
  EXPECT_NE(text.find(".2 .4 .6 sc"), std::string::npos) << text.substr(0, 3000);
  EXPECT_NE(text.find(".6 .4 .2 sc"), std::string::npos);
}

// Images become pages of their physical size; a frame without a resolution is taken at 96 dpi.
TEST(XpsFromImages, PagesTakeTheFramesPhysicalSize) {
  struct Case {
    const char* name;
    uint32_t width, height;
    double dpi;
    double pageWidth, pageHeight;
  };
  // Pixels / dpi × 96 gives the page size: 2550 / 300 × 96 = 816 and 144 / 72 × 96 = 192. A dpi of
  // 0 stands for no resolution, so 40 pixels stay 40 units.
  const Case cases[] = {
      {"300 dpi Letter", 2550, 3300, 300, 816, 1056},
      {"72 dpi", 144, 72, 72, 192, 96},
      {"no resolution", 40, 30, 0, 40, 30},
  };
  auto package = MakeRef<CPackage>();
  CDocuments* documents = package->OpenDocumentSequence();
  ISmartPtr<CDocument> document(documents->GetCount() ? documents->GetAt(0).Get() : documents->AddDocument());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels(size_t{c.width} * c.height * 3, 0x80);
    ISmartPtr<Graphics::IBitmapDataEx> frame =
        CApp::Instance()->GetFactory()->CreateBitmap(c.width, c.height, Graphics::BitmapRGB, pixels.data());
    ASSERT_TRUE(frame);
    frame->SetResolutionExact(c.dpi);
    // Read before the page is added: the three cases append to one document, at 0, 1 and 2.
    const uint32_t at = document->GetPageCount();
    auto combiner = MakeRef<CImageToXPSCombiner>(frame.Get(), document.Get());
    combiner->CombineAllPages(at, 0, nullptr);
    combiner->Finish();
    ASSERT_EQ(document->GetPageCount(), at + 1);
    ISmartPtr<CPage> page = document->GetPage(at);
    EXPECT_NEAR(page->GetWidth(), c.pageWidth, 0.01);
    EXPECT_NEAR(page->GetHeight(), c.pageHeight, 0.01);
    EXPECT_NE(page->GetMarkup()->GetFirstChild(), nullptr);
  }
  // Only source page 0 exists, and a target index past the end is refused; nothing is added.
  std::vector<uint8_t> pixel(3, 0);
  auto frame = CApp::Instance()->GetFactory()->CreateBitmap(1, 1, Graphics::BitmapRGB, pixel.data());
  auto combiner = MakeRef<CImageToXPSCombiner>(frame.Get(), document.Get());
  const uint32_t count = document->GetPageCount();
  // CombinePage takes the source page first and the target index second. The document holds 3
  // pages by now, so index 3 would append and 4 is the first one refused.
  EXPECT_THROW(combiner->CombinePage(1, 0, 0), CException);
  EXPECT_THROW(combiner->CombinePage(0, count + 1, 0), CException);
  // Returning false from OnProgress stops the run before its one page is added, so the count
  // checked last covers this run and the two refusals.
  struct Stop final : PDF::ICombineStatus {
    bool OnProgress(uint32_t, uint32_t) override { return false; }
  } stop;
  combiner->CombineAllPages(0, 0, &stop);
  EXPECT_EQ(document->GetPageCount(), count);
}

}  // namespace
}  // namespace TQ::XPS
