// The render pages tour: an image document and a composite document drawn through RenderPages,
// each page's pixels equal to the image it shows, and the composite's refusals; and a page drawn
// into an image through RenderPage on the dispatcher's own thread and from a worker.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/platform_streams.h"
#include "platform/xaml/media.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/composite_document.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/image_document.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

constexpr uint32_t kRgb24 = 1080;
constexpr uint32_t kErrorOutOfRange = 0x80074003u;
constexpr uint32_t kErrorInvalidParam = 0x80074007u;
const Platform::Color kWhite{255, 255, 255, 255};

Platform::CRuntimePtr<UWP::Graphics::BitmapData> LoadImage(AppFactory* factory, const std::string& path) {
  auto file = Platform::CByteStream::OpenFile(path, false);
  if (!file) return nullptr;
  Platform::CRuntimePtr<SequentialStream> stream = factory->CopyStream(file.Get());
  return stream ? factory->LoadBitmap(stream.Get()) : nullptr;
}

// The pixels of an image RenderPage made, read back through the factory.
Platform::CRuntimePtr<UWP::Graphics::BitmapData> PixelsOf(AppFactory* factory,
                                                          Platform::Xaml::CBitmapImage* image) {
  if (!image || !image->GetSource()) return nullptr;
  Platform::CRuntimePtr<SequentialStream> stream = factory->CopyStream(image->GetSource());
  return stream ? factory->LoadBitmap(stream.Get()) : nullptr;
}

// The same size and the same colour in every pixel.
bool SamePixels(UWP::Graphics::BitmapData* drawn, UWP::Graphics::BitmapData* image) {
  if (!drawn || !image || drawn->GetWidth() != image->GetWidth() || drawn->GetHeight() != image->GetHeight())
    return false;
  auto a = drawn->ConvertFormat(kRgb24), b = image->ConvertFormat(kRgb24);
  for (uint32_t y = 0; y < image->GetHeight(); ++y) {
    Platform::ReceiveArray<uint8_t> ra = a->GetRow(y), rb = b->GetRow(y);
    if (ra.Size() < 3 * image->GetWidth() || rb.Size() < 3 * image->GetWidth()) return false;
    for (uint32_t i = 0; i < 3 * image->GetWidth(); ++i)
      if (ra[i] != rb[i]) return false;
  }
  return true;
}

uint32_t ResultOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return static_cast<uint32_t>(e.GetResult());
  }
  return 0;
}

}  // namespace

int RunRenderPages() {
  const char* tour = "render pages";
  // A 150 dpi PNG whose colour changes along both axes, and three TIFF frames of sizes and
  // colours of their own at 72 dpi, each frame also as a PNG of its own to compare with.
  const std::string png = TourFile("gradient.png");
  const std::string tiff = TourFile("frames.tiff");
  if (!RunTool({"convert", "-size", "37x23", "gradient:#d02010-#1040f0", "-fill", "#20c040", "-draw",
                "rectangle 3,2 9,20", "-density", "150", "-units", "PixelsPerInch", "PNG24:" + png}) ||
      !RunTool({"convert", "-size", "20x16", "xc:#c03020", "-size", "21x17", "xc:#20a0c0", "-size", "22x18",
                "plasma:fractal", "-density", "72", "-units", "PixelsPerInch", "-depth", "8", "-type",
                "TrueColor", tiff}) ||
      !RunTool({"convert", tiff, "-depth", "8", "-type", "TrueColor", "PNG24:" + TourFile("frame%d.png")}))
    return Fail(tour, "ImageMagick could not make the images");
  int failures = 0;
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    Platform::CRuntimePtr<UWP::Graphics::BitmapData> gradient = LoadImage(factory.Get(), png);
    Platform::CRuntimePtr<UWP::Graphics::BitmapData> frames = LoadImage(factory.Get(), tiff);
    if (!gradient || !frames) return Fail(tour, "the images do not load");

    // An image document shows the image as its page at the image's resolution.
    Platform::CRuntimePtr<ImageDocument> image = factory->CreateImageDocument();
    image->Load(gradient.Get());
    if (image->GetPageCount() != 1) failures += Fail(tour, "the image document's pages");
    Platform::CRuntimePtr<UWP::Graphics::BitmapData> page = image->RenderPages(kWhite, 150, 0, 0, 0, 0);
    if (!SamePixels(page.Get(), gradient.Get())) failures += Fail(tour, "the image document's page");

    // RenderPage given this thread's dispatcher draws at once (it cannot wait for itself); from
    // a worker the page is drawn here while the tour pumps; both equal the draw without one.
    {
      Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher =
          Platform::CCoreDispatcher::GetForCurrentThread();
      const UWP::Graphics::tq_matrix identity{};
      const Platform::Color grey{255, 128, 128, 128};
      auto plain = PixelsOf(factory.Get(), image->RenderPage(0, 60.4, 30, identity, 0, grey, nullptr).Get());
      auto here =
          PixelsOf(factory.Get(), image->RenderPage(0, 60.4, 30, identity, 0, grey, dispatcher.Get()).Get());
      Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> posted;
      std::atomic<bool> done{false};
      std::thread worker([&] {
        try {
          posted = image->RenderPage(0, 60.4, 30, identity, 0, grey, dispatcher.Get());
        } catch (const Platform::CRuntimeException&) {
        }
        done = true;
      });
      while (!done) {
        dispatcher->RunUntilIdle();
        std::this_thread::yield();
      }
      worker.join();
      auto there = PixelsOf(factory.Get(), posted.Get());
      if (!plain || plain->GetWidth() != 61 || plain->GetHeight() != 30)
        failures += Fail(tour, "RenderPage's image");
      if (!SamePixels(here.Get(), plain.Get()))
        failures += Fail(tour, "RenderPage on the dispatcher's thread");
      if (!SamePixels(there.Get(), plain.Get())) failures += Fail(tour, "RenderPage from a worker");
    }

    // A composite of the frames and the image: four pages, each the image it shows at its own
    // resolution, though the composite measures them all in the units of the finest.
    Platform::CRuntimePtr<ImageDocument> framed = factory->CreateImageDocument();
    framed->Load(frames.Get());
    Platform::CRuntimePtr<CompositeDocument> composite = factory->CreateCompositeDocument();
    composite->Insert(framed.Get(), 0);
    composite->Insert(image.Get(), 1);
    if (composite->GetCount() != 2 || composite->GetPageCount() != 4)
      failures += Fail(tour, "composite pages");
    for (uint32_t p = 0; p < 3; ++p) {
      Platform::CRuntimePtr<UWP::Graphics::BitmapData> frame =
          LoadImage(factory.Get(), TourFile("frame" + std::to_string(p) + ".png"));
      if (!SamePixels(composite->RenderPages(kWhite, 72, 0, 0, p, p).Get(), frame.Get()))
        failures += Fail(tour, ("composite page " + std::to_string(p + 1)).c_str());
    }
    if (!SamePixels(composite->RenderPages(kWhite, 150, 0, 0, 3, 3).Get(), gradient.Get()))
      failures += Fail(tour, "composite page 4");

    // No page past the last; a composite never holds itself.
    if (ResultOf([&] { composite->RenderPages(kWhite, 72, 0, 0, 4, 4); }) != kErrorOutOfRange)
      failures += Fail(tour, "a page past the last");
    if (ResultOf([&] { composite->Insert(composite.Get(), 0); }) != kErrorInvalidParam)
      failures += Fail(tour, "a composite inserted into itself");
  }
  return failures;
}

}  // namespace AppTour
