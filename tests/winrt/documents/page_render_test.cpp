// One page drawn into an image under the application's drawing settings: the drawing modes A and
// B and the drawing colour that flag 0x1000 paints text with, on each of the three routes (no
// dispatcher, the dispatcher of another thread, the dispatcher's own thread), against the engine
// drawing the page at once on a context given the same settings by hand.

#include "engine/winrt/documents/page_render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/documents/fragment_document.h"
#include "engine/documents/image_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/media.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/app_settings.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP {
namespace {

using ::TQ::Testing::RunProgram;

constexpr int32_t kTextColourFlag = 0x1000;

// A page of blue text beside a 4 x 3 image scaled up 40 times, made by Ghostscript; and a small
// image of its own for the image document, drawn enlarged. Text shows the colour flag and the
// font mode, the enlarged pixels the resampling filter.
struct Fixture {
  ::TQ::Testing::CTempFolder folder{"winrt-page-render"};
  std::string pdf = folder.File("text-and-image.pdf");
  std::string png = folder.File("small.png");
  Fixture() {
    const std::string ps = folder.File("page.ps");
    if (FILE* f = std::fopen(ps.c_str(), "wb")) {
      std::fputs(
          "%!PS\n<< /PageSize [260 160] >> setpagedevice\n"
          "0 0 0.8 setrgbcolor /Helvetica-Bold findfont 36 scalefont setfont 10 100 moveto (Orvane) show\n"
          "gsave 10 10 translate 160 80 scale 4 3 8 [4 0 0 -3 0 3]\n"
          "<ff0000 00ff00 0000ff ffff00 00ffff ff00ff 000000 ffffff 808080 804020 2080c0 c0c020>\n"
          "false 3 colorimage grestore showpage\n",
          f);
      std::fclose(f);
    }
    EXPECT_EQ(RunProgram({"ps2pdf", ps, pdf}).status, 0);
    EXPECT_EQ(RunProgram({"convert", "-size", "5x4", "gradient:#e03010-#1050f0", "-fill", "#20c040", "-draw",
                          "point 2,1", "-density", "72", "-units", "PixelsPerInch", "PNG24:" + png})
                  .status,
              0);
  }
};

const Fixture& Files() {
  static const Fixture* fixture = new Fixture();
  return *fixture;
}

ISmartPtr<TQ::IBaseDocument> ImageDocument() {
  std::string bytes;
  if (FILE* f = std::fopen(Files().png.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IImageDocument> document = CApp::Instance()->GetFactory()->CreateImageDocument();
  document->SetImage(CApp::Instance()->GetFactory()->LoadImage(stream.Get()).Get(), 72);
  return ISmartPtr<TQ::IBaseDocument>(document.Get());
}

// The PDF's page through a fragment, the way a public document reaches a PDF's pages today.
ISmartPtr<TQ::IBaseDocument> PdfFragment(ISmartPtr<::TQ::PDF::CDoc>& pdf) {
  pdf = ::TQ::PDF::CDoc::CreateNew();
  const std::u16string wide(Files().pdf.begin(), Files().pdf.end());
  pdf->OpenFile(wide.c_str(), UINT64_MAX);
  ISmartPtr<IFragmentDocument> fragment = CApp::Instance()->GetFactory()->CreateFragmentDocument();
  fragment->Open(pdf.Get(), u"1");
  return ISmartPtr<TQ::IBaseDocument>(fragment.Get());
}

struct Settings {
  const char* name;
  int32_t modeA;
  int32_t modeB;
  Platform::Color colour;
  int32_t flags;
};

// The engine's drawing of the page at once, on a context given the settings by hand.
ISmartPtr<::TQ::Graphics::IBitmapDataEx> EngineDraw(TQ::IBaseDocument* document, uint32_t width,
                                                    uint32_t height, const ::TQ::tq_matrix& matrix,
                                                    const Settings& s, Platform::Color background) {
  auto view = ISmartPtr<::TQ::Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  ISmartPtr<::TQ::Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  context->SetFontMode(s.modeA);
  context->SetFilterKind(s.modeB);
  ColorRecord text{};
  text.tag = 2;
  text.data[0] = s.colour.R, text.data[1] = s.colour.G, text.data[2] = s.colour.B;
  context->SetTextColor(text);
  const ColorRecord back =
      ::TQ::PDF::ColorFromARGB(uint32_t{background.A} << 24 | uint32_t{background.R} << 16 |
                               uint32_t{background.G} << 8 | background.B);
  const uint8_t alpha = ::TQ::PDF::BackgroundAlpha(back);
  context->BeginDraw();
  context->Clear(back, true, alpha / 255.0);
  context->EndDraw();
  context->SetQualityLevel(0);
  for (bool more = view->DrawPage(0, context.Get(), matrix, static_cast<uint32_t>(s.flags), 0); more;)
    more = context->RenderStep(false);
  return ISmartPtr<::TQ::Graphics::IBitmapDataEx>::Adopt(
      ::TQ::PDF::TakeRenderedBitmap(context.Get(), alpha, 0));
}

// The pixels of a drawn image, read back through the public stream copy on a thread of its own
// (the test's thread is a dispatcher thread, which must not wait).
ISmartPtr<::TQ::Graphics::IBitmapDataEx> PixelsOf(Platform::Xaml::CBitmapImage* image) {
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> pixels;
  if (!image) return pixels;
  std::thread reader([&] {
    auto stream = PDFOrvaneSDK::GetApplication()->GetFactory()->CreateStream();
    auto copy = stream->LoadFromStreamAsync(image->GetSource());
    EXPECT_EQ(copy->Wait(std::chrono::seconds(60)), Platform::AsyncStatus::Completed);
    IStream* engine = stream->GetEngineStream();
    engine->Rewind();
    pixels = CApp::Instance()->GetFactory()->LoadImage(engine);
  });
  reader.join();
  return pixels;
}

// The RGB bytes of every row.
std::vector<uint8_t> Rgb(::TQ::Graphics::IBitmapDataEx* bitmap) {
  std::vector<uint8_t> bytes;
  if (!bitmap) return bytes;
  auto rgb = bitmap->ConvertTo(1080);
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    bytes.insert(bytes.end(), row, row + 3 * bitmap->GetWidth());
  }
  return bytes;
}

// Pixels near the colour.
size_t CountNear(const std::vector<uint8_t>& rgb, Platform::Color colour) {
  size_t count = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    count += std::abs(rgb[i] - colour.R) < 40 && std::abs(rgb[i + 1] - colour.G) < 40 &&
             std::abs(rgb[i + 2] - colour.B) < 40;
  return count;
}

TEST(PageRender, DrawingModesAndTheColourFlagGiveTheEnginesPixelsOnEveryRoute) {
  UWP::Testing::CUiHost host;
  auto dispatcher = Platform::CCoreDispatcher::GetForCurrentThread();
  ASSERT_TRUE(dispatcher);
  auto settings = PDFOrvaneSDK::GetApplication()->GetSettings();
  const int32_t oldA = settings->GetDrawingModeA(), oldB = settings->GetDrawingModeB();
  const Platform::Color oldColour = settings->GetDrawingColor();

  const Platform::Color black{255, 0, 0, 0}, red{255, 230, 0, 0}, green{255, 0, 160, 0};
  const Platform::Color background{255, 250, 240, 200};
  const std::vector<Settings> table = {
      {"defaults", 1, 4, black, 0},
      {"box filter", 1, 1, black, 0},
      {"font mode 0", 0, 4, black, 0},
      {"drawing colour without the flag", 1, 4, red, 0},
      {"drawing colour with the flag", 1, 4, red, kTextColourFlag},
      {"another drawing colour with the flag", 1, 1, green, kTextColourFlag},
  };
  ISmartPtr<::TQ::PDF::CDoc> pdf;
  struct Document {
    const char* name;
    ISmartPtr<TQ::IBaseDocument> engine;
    double resolution;
  };
  const std::vector<Document> documents = {{"image", ImageDocument(), 72 * 13.7},
                                           {"PDF page", PdfFragment(pdf), 72 * 1.3}};
  for (const Document& d : documents) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(d.engine);
    auto view = ISmartPtr<::TQ::Viewer::IViewableDocument>::Adopt(d.engine->CreateViewable());
    ::TQ::tq_matrix matrix;
    view->GetPageMatrix(0, matrix, 0, d.resolution, 1, 0, 0);
    double pageWidth = 0, pageHeight = 0;
    view->GetPageBox(0, pageWidth, pageHeight);
    const double width = pageWidth * d.resolution / 72 + 0.4, height = pageHeight * d.resolution / 72;
    const uint32_t pixelsWide = static_cast<uint32_t>(std::ceil(width));
    const uint32_t pixelsHigh = static_cast<uint32_t>(std::ceil(height));
    std::vector<std::vector<uint8_t>> drawn;
    for (const Settings& s : table) {
      SCOPED_TRACE(s.name);
      settings->PutDrawingModeA(s.modeA);
      settings->PutDrawingModeB(s.modeB);
      settings->PutDrawingColor(s.colour);
      const std::vector<uint8_t> expected =
          Rgb(EngineDraw(d.engine.Get(), pixelsWide, pixelsHigh, matrix, s, background).Get());
      ASSERT_EQ(expected.size(), size_t{3} * pixelsWide * pixelsHigh);
      const Graphics::tq_matrix publicMatrix = Graphics::FromEngine(matrix);
      const auto draw = [&](Platform::CCoreDispatcher* on) {
        return RenderDocumentPage(d.engine.Get(), 0, width, height, publicMatrix, s.flags, background, on);
      };
      EXPECT_EQ(Rgb(PixelsOf(draw(nullptr).Get()).Get()), expected) << "without a dispatcher";
      EXPECT_EQ(Rgb(PixelsOf(draw(dispatcher.Get()).Get()).Get()), expected) << "on the dispatcher's thread";
      Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> posted;
      std::atomic<bool> done{false};
      std::thread worker([&] {
        posted = draw(dispatcher.Get());
        done = true;
      });
      while (!done) {
        host.Pump();
        std::this_thread::yield();
      }
      worker.join();
      EXPECT_EQ(Rgb(PixelsOf(posted.Get()).Get()), expected) << "from a worker";
      drawn.push_back(expected);
    }
    // The settings are seen: the colour only with the flag, the filter on enlarged pixels.
    EXPECT_EQ(drawn[3], drawn[0]);
    if (std::string(d.name) == "image") {
      EXPECT_NE(drawn[1], drawn[0]);
    } else {
      // The blue text turns red or green; the image keeps its colours.
      const Platform::Color blue{255, 0, 0, 204};
      EXPECT_GT(CountNear(drawn[0], blue), 200u);
      EXPECT_GT(CountNear(drawn[4], red), CountNear(drawn[0], red) + 200);
      EXPECT_LT(CountNear(drawn[4], blue) + 200, CountNear(drawn[0], blue));
      EXPECT_GT(CountNear(drawn[5], green), CountNear(drawn[1], green) + 200);
      EXPECT_EQ(CountNear(drawn[4], green), CountNear(drawn[0], green));
    }
  }
  settings->PutDrawingModeA(oldA);
  settings->PutDrawingModeB(oldB);
  settings->PutDrawingColor(oldColour);
}

}  // namespace
}  // namespace TQ::UWP
