// Document resources, raster options, the optimizer and its image settings over real files,
// checked against qpdf on what the engine saves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/image_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/resources_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/images.h"

namespace TQ::UWP::PDF::Test {
namespace {

using Platform::HString;
using Platform::Test::RaisedBy;
using Resources = PdfRuntimeTest;

constexpr Platform::HResult kInvalidParam = static_cast<Platform::HResult>(0x80074007u);
constexpr Platform::HResult kInvalidUse = static_cast<Platform::HResult>(0x80074008u);

Platform::CRuntimePtr<SequentialStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (!bytes.empty()) memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory->Rewind();
  return SequentialStream::Create(ISmartPtr<IStream>(memory.Get()));
}

// A picture of one rectangle: the header, the rectangle and the end record.
std::string SmallEmf() {
  std::string out;
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t total = 108 + 24 + 20;
  u32(1), u32(108);
  for (uint32_t v : {0u, 0u, 100u, 50u}) u32(v);      // bounds in device units
  for (uint32_t v : {0u, 0u, 3125u, 1563u}) u32(v);   // frame in 0.01 mm
  u32(0x464D4520), u32(0x10000), u32(total), u32(3);  // signature, version, bytes, records
  u16(1), u16(0), u32(0), u32(0), u32(0);             // handles, reserved, description, palette
  u32(1024), u32(768), u32(320), u32(240);            // device pixels and millimetres
  u32(0), u32(0), u32(0), u32(320000), u32(240000);   // pixel format, OpenGL, micrometres
  u32(43), u32(24);
  for (uint32_t v : {10u, 10u, 90u, 40u}) u32(v);
  u32(14), u32(20), u32(0), u32(16), u32(20);
  return out;
}

TEST_F(Resources, RasterOptionsKeepTheirRangesAndLiveWithTheDocument) {
  auto doc = ::TQ::PDF::CDoc::CreateNew();
  auto resources = MakeDocResources(doc.Get());
  auto raster = resources->GetRasterOptions();
  EXPECT_FALSE(resources->GetReuseImages());
  EXPECT_FALSE(raster->GetJpegForColor());
  EXPECT_FALSE(raster->GetJpegForCmyk());
  EXPECT_FALSE(raster->GetJpegForGray());
  EXPECT_EQ(raster->GetJpegMinSize(), 100u);
  EXPECT_EQ(raster->GetJpegQuality(), 75u);
  EXPECT_TRUE(raster->GetJpegCheckFlate());
  struct Case {
    uint32_t quality, storedQuality, minSize, storedMinSize;
  };
  for (const Case& c : {Case{0, 1, 0, 1}, Case{250, 100, 7, 7}, Case{100, 100, 0xFFFFFFFF, 0xFFFFFFFF}}) {
    SCOPED_TRACE(c.quality);
    raster->PutJpegQuality(c.quality);
    raster->PutJpegMinSize(c.minSize);
    EXPECT_EQ(raster->GetJpegQuality(), c.storedQuality);
    EXPECT_EQ(raster->GetJpegMinSize(), c.storedMinSize);
  }
  // The settings are the document's: a new wrapper sees them.
  raster->PutJpegForGray(true);
  resources->PutReuseImages(true);
  EXPECT_TRUE(MakeRasterOptions(doc.Get())->GetJpegForGray());
  EXPECT_TRUE(MakeDocResources(doc.Get())->GetReuseImages());
}

TEST_F(Resources, ImportersForwardToTheEngine) {
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto resources = MakeDocResources(doc.Get());
  auto* impl = resources->GetImplementation();
  // Streams are checked before the engine is asked.
  EXPECT_EQ(EngineErrorOf([&] { impl->ImportSvgForm(nullptr, 0, 0, 100, 100); }), ErrorInvalidParam);
  EXPECT_EQ(EngineErrorOf([&] { impl->ImportEmfForm(nullptr, 96, 0); }), ErrorInvalidParam);
  // Drawings, formulas and ink that hold nothing to draw are refused as malformed, real ones
  // become forms; an SVG document is a form of its own size.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";
  const std::string line = "0\nSECTION\n2\nENTITIES\n0\nLINE\n11\n10\n0\nENDSEC\n0\nEOF\n";
  const std::string formula = "<math><msup><mi>x</mi><mn>2</mn></msup></math>";
  EXPECT_TRUE(impl->ImportSvgForm(StreamOf(svg).Get(), 0, 0, 100, 100));
  EXPECT_EQ(EngineErrorOf([&] { impl->ImportSvgForm(StreamOf("<svg/>").Get(), 0, 0, 100, 100); }),
            ErrorInvalidFormat);
  EXPECT_EQ(EngineErrorOf([&] { impl->ImportDxfForm(StreamOf("0\nEOF\n").Get(), 0); }), ErrorInvalidFormat);
  EXPECT_EQ(EngineErrorOf([&] { impl->CompositeFromInkData(StreamOf("ink").Get()); }), ErrorInvalidFormat);
  EXPECT_TRUE(impl->ImportDxfForm(StreamOf(line).Get(), 0));
  EXPECT_TRUE(impl->ImportMathMLForm(StreamOf(formula).Get()));
  // The EMF importer works: a picture of 100 bytes or less beyond the position is refused, a
  // real one becomes a form.
  EXPECT_EQ(EngineErrorOf([&] { impl->ImportEmfForm(StreamOf(std::string(100, '\0')).Get(), 96, 0); }),
            ErrorInvalidUse);
  ISmartPtr<IRefObject> form = impl->ImportEmfForm(StreamOf(SmallEmf()).Get(), 96, 0);
  auto* composite = dynamic_cast<::TQ::PDF::ICompositeImage*>(form.Get());
  ASSERT_NE(composite, nullptr);
  tq_rect box;
  EXPECT_TRUE(composite->GetBBox(box));
  // The public members hand the forms out as composite images; the importers not built yet
  // raise ErrorNotImplemented through them too.
  auto emf = resources->ImportEmf(StreamOf(SmallEmf()).Get(), 96, 0);
  ASSERT_TRUE(emf);
  const Graphics::tq_rect emfBox = emf->GetBBox();
  EXPECT_EQ(emfBox.width, box.width);
  EXPECT_EQ(emfBox.height, box.height);
  auto drawing = resources->ImportSvg(StreamOf(svg).Get(), 96, 0, 100, 100);
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->GetBBox().width, 10);
  constexpr auto kInvalidFormat = static_cast<Platform::HResult>(0x80074005u);
  EXPECT_EQ(RaisedBy([&] { resources->ImportDxf(StreamOf("0\nEOF\n").Get(), 0); }), kInvalidFormat);
  EXPECT_EQ(RaisedBy([&] { resources->CreateCompositeFromInkData(StreamOf("ink").Get(), 0); }),
            kInvalidFormat);
  EXPECT_TRUE(resources->ImportDxf(StreamOf(line).Get(), 0));
  EXPECT_TRUE(resources->ImportMathML(StreamOf(formula).Get(), 0));
  EXPECT_EQ(RaisedBy([&] { resources->ImportEmf(nullptr, 96, 0); }), kInvalidParam);
}

// The rows of pdfimages -list (page num type width height color comp bpc enc ...).
std::vector<std::vector<std::string>> ImageRows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(RunPeer("pdfimages -list '" + path + "'"));
  std::string line;
  for (int i = 0; std::getline(lines, line); ++i) {
    if (i < 2) continue;
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

TEST_F(Resources, NewImagesFormsFontsAndFilesComeOutAsTheirClasses) {
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto resources = MakeDocResources(doc.Get());
  std::vector<uint8_t> pixels(40 * 30 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
  auto bitmap = Graphics::WrapBitmap(
      CApp::Instance()->GetFactory()->CreateBitmap(40, 30, ::TQ::Graphics::BitmapRGB, pixels.data()));
  EXPECT_EQ(RaisedBy([&] { resources->CreateImageFromBitmap(nullptr, 4, 0); }), kInvalidParam);
  auto image = resources->CreateImageFromBitmap(bitmap.Get(), 4, 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 40);
  EXPECT_EQ(image->GetHeight(), 30);
  EXPECT_EQ(image->GetFilter(), 4);

  // A form around the image is as large as its pixels; an empty one has the asked box.
  auto around = resources->CreateCompositeFromImage(image.Get());
  ASSERT_TRUE(around);
  EXPECT_EQ(around->GetBBox().width, 40);
  EXPECT_EQ(around->GetBBox().height, 30);
  EXPECT_EQ(RaisedBy([&] { resources->CreateCompositeFromImage(nullptr); }), kInvalidParam);
  auto other = OpenDoc(Fixture("props_plain.pdf"));
  auto foreign = MakeDocResources(other.Get())->CreateImageFromBitmap(bitmap.Get(), 4, 0);
  EXPECT_EQ(RaisedBy([&] { resources->CreateCompositeFromImage(foreign.Get()); }), kInvalidParam);
  auto empty = resources->CreateComposite(100, 50);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetBBox().width, 100);
  EXPECT_EQ(empty->GetBBox().height, 50);

  auto font = resources->CreateFont(HString(u"Helvetica"), 400, false, 5, false);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetName().ToUtf8(), "Helvetica");
  EXPECT_EQ(RaisedBy([&] { resources->CreateFont(HString(), 400, false, 5, false); }), kInvalidParam);
  EXPECT_FALSE(resources->CreateFontFromStream(StreamOf("no font program").Get(), 0));
  const std::string program = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (!program.empty()) {
    auto composite = resources->CreateFontFromStream(StreamOf(program).Get(), 0);
    ASSERT_TRUE(composite);
    EXPECT_NE(composite->GetName().ToUtf8().find("DejaVuSans"), std::string::npos);
  }

  auto file = resources->CreateFileRef();
  ASSERT_TRUE(file);
  file->PutFileName(HString(u"notes.txt"));
  EXPECT_EQ(file->GetFileName().ToUtf8(), "notes.txt");

  // Drawn on the first page, the new image is what pdfimages finds in the saved file.
  ISmartPtr<::TQ::PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  ASSERT_TRUE(page);
  page->PlaceXObject(EngineImageOf(image.Get()), tq_matrix(), false);
  auto listed = resources->GetImages(false);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->GetCount(), 1);
  EXPECT_TRUE(Images::IsSame(listed->Item(0).Get(), image.Get()));
  ASSERT_TRUE(resources->GetFonts(false));
  if (HasTool("pdfimages")) {
    const std::string saved = SaveDoc(doc.Get(), "new_image.pdf");
    const auto rows = ImageRows(saved);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "40");
    EXPECT_EQ(rows[0][4], "30");
    EXPECT_EQ(rows[0][5], "rgb");
    EXPECT_EQ(rows[0][8], "image");
  }

  // Every one of them belongs to the content it was made in.
  ::TQ::UWP::CAnchor::Bump(doc.Get());
  EXPECT_EQ(RaisedBy([&] { image->GetWidth(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { around->GetBBox(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { font->GetName(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { file->GetFileName(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { listed->GetCount(); }), kInvalidUse);
}

TEST_F(Resources, AFrameOfAnImageDocumentBecomesAFormXObject) {
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto resources = MakeDocResources(doc.Get());
  auto* impl = resources->GetImplementation();
  std::vector<uint8_t> pixels(40 * 30 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
  auto image = WrapImageDocument(CApp::Instance()->GetFactory()->CreateImageDocument());
  image->Load(Graphics::WrapBitmap(CApp::Instance()->GetFactory()->CreateBitmap(
                                       40, 30, ::TQ::Graphics::BitmapRGB, pixels.data()))
                  .Get());
  EXPECT_EQ(EngineErrorOf([&] { impl->CompositeFromFrame(image.Get(), 1, 4, 0); }), ErrorOutOfRange);
  EXPECT_EQ(EngineErrorOf([&] { impl->CompositeFromFrame(image.Get(), 0, 5, 0); }), ErrorInvalidParam);
  EXPECT_EQ(EngineErrorOf([&] { impl->CompositeFromFrame(nullptr, 0, 4, 0); }), ErrorInvalidParam);
  ISmartPtr<IRefObject> form = impl->CompositeFromFrame(image.Get(), 0, 4, 0);
  // The form draws the image once, at its size in pixels.
  auto* composite = dynamic_cast<::TQ::PDF::ICompositeImage*>(form.Get());
  ASSERT_NE(composite, nullptr);
  tq_rect box;
  ASSERT_TRUE(composite->GetBBox(box));
  EXPECT_EQ(box, tq_rect(0, 0, 40, 30));
  auto wrapped = resources->CreateCompositeFromFrame(image.Get(), 0, 4, 0);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->GetBBox().width, 40);
  EXPECT_EQ(wrapped->GetBBox().height, 30);
  EXPECT_EQ(RaisedBy([&] { resources->CreateCompositeFromFrame(image.Get(), 1, 4, 0); }),
            static_cast<Platform::HResult>(0x80074003u));
}

TEST_F(Resources, OptimizerPassesShowInTheSavedFile) {
  TQ_REQUIRE_TOOL("qpdf");
  auto doc = OpenDoc(Fixture("props_loose.pdf"));
  auto optimizer = MakeOptimizer(doc.Get());
  const std::string before = SaveDoc(doc.Get(), "loose.pdf");
  // No known bit: nothing happens.
  optimizer->CompressStreams(0x1000);
  const std::string same = SaveDoc(doc.Get(), "loose_again.pdf");
  EXPECT_EQ(ReadFile(same).size(), ReadFile(before).size());

  optimizer->CompressStreams(0x1);   // unfiltered streams
  optimizer->OptimizePageTree(0x2);  // thumbnails
  optimizer->RemovePrivateData(0x8);
  const std::string after = SaveDoc(doc.Get(), "tight.pdf");
  const size_t loose = ReadFile(before).size(), tight = ReadFile(after).size();
  EXPECT_LT(tight, loose - 1000) << loose << " -> " << tight;
  RecordProperty("bytes_before", std::to_string(loose));
  RecordProperty("bytes_after", std::to_string(tight));
  EXPECT_NE(RunPeer("qpdf --check '" + after + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  // Inspected without decoding, so that the filters show as written.
  const std::string text = RunPeer("qpdf --stream-data=preserve --object-streams=disable '" + after + "' -");
  EXPECT_EQ(text.find("/Thumb"), std::string::npos);
  EXPECT_EQ(text.find("/PieceInfo"), std::string::npos);
  EXPECT_NE(text.find("/FlateDecode"), std::string::npos);
  EXPECT_EQ(RunPeer("qpdf --show-npages '" + after + "'"), "3\n");
}

// The image pass with the settings of each image class: the colour image is halved once its
// pixel count is past its limit, the grey one keeps its size and is re-encoded with the filter of
// its class, as pdfimages lists the saved file.
TEST_F(Resources, TheImagePassResamplesAndRecompressesByTheSettingsOfEachClass) {
  TQ_REQUIRE_TOOL("pdfimages");
  auto doc = OpenDoc(Fixture("pages_img2pdf.pdf"));
  auto optimizer = MakeOptimizer(doc.Get());
  // The engine's classes: colour 1, grey 2, bitonal 4.
  auto colour = optimizer->GetImageOptimizer(1);
  colour->PutPixelLimit(255);
  colour->PutRatio(0.5);
  auto grey = optimizer->GetImageOptimizer(2);
  grey->PutCompression(8);
  grey->PutQuality(60);
  optimizer->OptimizeImages(0x1 | 0x2);
  const std::string saved = SaveDoc(doc.Get(), "optimized.pdf");
  const auto rows = ImageRows(saved);
  ASSERT_EQ(rows.size(), 2u);
  // page, width, height, colour, encoding
  const auto brief = [](const std::vector<std::string>& r) {
    return r[0] + " " + r[3] + "x" + r[4] + " " + r[5] + " " + r[8];
  };
  EXPECT_EQ(brief(rows[0]), "1 60x45 rgb image");
  EXPECT_EQ(brief(rows[1]), "2 120x90 gray jpeg");
}

// An image read from a PNG file, a page of another document as a form, and every font of the
// pages embedded: what pdfimages and pdffonts list of the saved file.
TEST_F(Resources, ImagesFromFilesPagesOfOtherDocumentsAndEmbeddedFontsShowInThePeers) {
  TQ_REQUIRE_TOOL("gs");
  TQ_REQUIRE_TOOL("pdfimages");
  TQ_REQUIRE_TOOL("pdffonts");
  auto doc = OpenDoc(Fixture("fonts_mixed.pdf"));
  auto resources = MakeDocResources(doc.Get());
  // A PNG of the second page of the gs fixture (400 x 300 points at 18 dpi: 100 x 75 pixels).
  const std::string png = ::testing::TempDir() + "props_page_" + std::to_string(getpid()) + ".png";
  RunPeer("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r18 -dFirstPage=2 -dLastPage=2 -o '" + png +
          "' '" + Fixture("pages_gs.pdf") + "'");
  auto image = resources->CreateImageFromStream(StreamOf(ReadFile(png)).Get());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 100);
  EXPECT_EQ(image->GetHeight(), 75);
  EXPECT_EQ(RaisedBy([&] { resources->CreateImageFromStream(nullptr); }), kInvalidParam);

  auto source = OpenDoc(Fixture("pages_gs.pdf"));
  Platform::CRuntimePtr<IBaseDocument> other = WrapDocument(ISmartPtr<::TQ::IBaseDocument>(source.Get()));
  auto* otherObject = Platform::RtCast<Platform::IRuntimeObject>(other.Get());
  auto form = resources->CreateCompositeFromPage(otherObject, 1);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->GetBBox().width, 400);
  EXPECT_EQ(form->GetBBox().height, 300);
  EXPECT_FALSE(resources->CreateCompositeFromPage(otherObject, 3));
  EXPECT_EQ(RaisedBy([&] { resources->CreateCompositeFromPage(nullptr, 0); }), kInvalidParam);

  EXPECT_TRUE(resources->EmbedAllFonts());
  ISmartPtr<::TQ::PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  page->PlaceXObject(EngineImageOf(image.Get()), tq_matrix(100, 0, 0, 75, 300, 20), false);
  const std::string saved = SaveDoc(doc.Get(), "from_files.pdf");
  const auto images = ImageRows(saved);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0][3] + "x" + images[0][4] + " " + images[0][5], "100x75 rgb");
  std::istringstream fonts(RunPeer("pdffonts '" + saved + "'"));
  std::string line;
  std::getline(fonts, line);
  std::getline(fonts, line);
  int listed = 0;
  while (std::getline(fonts, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (row.size() < 6) continue;
    ++listed;
    EXPECT_EQ(row[row.size() - 5], "yes") << line;
  }
  EXPECT_EQ(listed, 3);
}

TEST_F(Resources, ImageSettingsFollowTheirRules) {
  auto doc = ::TQ::PDF::CDoc::CreateNew();
  auto optimizer = MakeOptimizer(doc.Get());
  // Another class gives the first class's settings once they exist.
  EXPECT_EQ(optimizer->GetImageOptimizer(3).Get(), nullptr);
  auto bitonal = optimizer->GetImageOptimizer(4);
  ASSERT_NE(bitonal.Get(), nullptr);
  EXPECT_EQ(bitonal->GetPixelLimit(), 16777215);
  EXPECT_EQ(bitonal->GetScaleBase(), 0);
  EXPECT_EQ(bitonal->GetRatio(), 0.5);
  EXPECT_EQ(bitonal->GetResampleMode(), 4);
  EXPECT_EQ(bitonal->GetQuality(), 75);
  EXPECT_EQ(bitonal->GetCompression(), 255);
  EXPECT_EQ(bitonal->GetTargetClass(), 4);
  auto grey = optimizer->GetImageOptimizer(2);

  struct Case {
    const char* what;
    std::function<void()> set;
    Platform::HResult result;
  };
  const std::vector<Case> cases = {
      {"limit 254", [&] { bitonal->PutPixelLimit(254); }, kInvalidParam},
      {"limit -1", [&] { bitonal->PutPixelLimit(-1); }, kInvalidParam},
      {"limit 255", [&] { bitonal->PutPixelLimit(255); }, 0},
      {"ratio 0.01", [&] { bitonal->PutRatio(0.01); }, kInvalidParam},
      {"ratio 0.99", [&] { bitonal->PutRatio(0.99); }, kInvalidParam},
      {"ratio 0.5", [&] { bitonal->PutRatio(0.5); }, 0},
      {"fax on grey", [&] { grey->PutCompression(6); }, kInvalidParam},
      {"fax on 1-bit", [&] { bitonal->PutCompression(6); }, 0},
      {"code 5", [&] { bitonal->PutCompression(5); }, kInvalidParam},
      {"code 9", [&] { grey->PutCompression(9); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RaisedBy(c.set), c.result);
  }
  EXPECT_EQ(bitonal->GetPixelLimit(), 255);
  EXPECT_EQ(bitonal->GetCompression(), 6);
  EXPECT_EQ(grey->GetCompression(), 9);
  EXPECT_EQ(optimizer->GetImageOptimizer(3).Get(), nullptr);
  auto first = optimizer->GetImageOptimizer(1);
  first->PutQuality(42);
  EXPECT_EQ(optimizer->GetImageOptimizer(3)->GetQuality(), 42);
}

TEST_F(Resources, OwnerBoundWrappersRefuseAfterTheContentWentAndIgnoreClose) {
  auto doc = OpenDoc(Fixture("props_plain.pdf"));
  auto resources = MakeDocResources(doc.Get());
  auto raster = resources->GetRasterOptions();
  auto optimizer = MakeOptimizer(doc.Get());
  auto settings = optimizer->GetImageOptimizer(2);
  // No closed check: they stand for parts of the document, not objects of their own.
  resources->Close();
  optimizer->Close();
  EXPECT_NO_THROW(resources->PutReuseImages(true));
  EXPECT_NO_THROW(optimizer->CompressStreams(0));
  CAnchor::Bump(doc.Get());
  doc->OpenFile(Wide(Fixture("props_loose.pdf")).c_str(), 0);
  EXPECT_EQ(RaisedBy([&] { resources->GetReuseImages(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { resources->EmbedFonts(false); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { raster->GetJpegQuality(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { optimizer->CompressStreams(1); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { settings->GetQuality(); }), kInvalidUse);
  // Released last, after the document they kept alive.
  doc = nullptr;
  EXPECT_EQ(RaisedBy([&] { optimizer->OptimizePageTree(1); }), kInvalidUse);
}

}  // namespace
}  // namespace TQ::UWP::PDF::Test
