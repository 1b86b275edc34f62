// The application tour: the SDK, the application, its settings and factory, and colours.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/app_settings.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

int RunApplication() {
  const char* tour = "application";
  int failures = 0;
  {
    // The host runs the tours on its user-interface thread, as an application's code runs.
    Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher =
        Platform::CCoreDispatcher::GetForCurrentThread();
    if (!dispatcher || !dispatcher->HasThreadAccess() || !Platform::IsDispatcherThread())
      return Fail(tour, "not on the dispatcher's thread");
    Platform::CRuntimePtr<Application> app = PDFOrvaneSDK::GetApplication();
    if (!app || app.Get() != PDFOrvaneSDK::GetApplication().Get()) return Fail(tour, "no single application");
    if (app->GetVersion().View().empty()) failures += Fail(tour, "no version");
    Platform::CRuntimePtr<AppSettings> settings = app->GetSettings();
    Platform::CRuntimePtr<AppFactory> factory = app->GetFactory();
    if (!settings || !factory || settings.Get() != app->GetSettings().Get())
      failures += Fail(tour, "settings or factory missing");
    Platform::ReceiveArray<uint32_t> pages = AppSettings::ParsePageRanges(Platform::HString(u"2-4,7"), 10);
    if (pages.Size() != 4 || pages[0] != 1 || pages[3] != 6) failures += Fail(tour, "page ranges");
    // A platform stream copied into the library, as an application hands its files over.
    const std::string path = "/tmp/app-tour-" + std::to_string(::getpid()) + ".bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fputs("tour bytes", f);
      std::fclose(f);
    }
    {
      auto platform = Platform::CByteStream::OpenFile(path, false);
      Platform::CRuntimePtr<SequentialStream> stream = factory->CopyStream(platform.Get());
      if (!stream || stream->GetSize() != 10) failures += Fail(tour, "CopyStream");
    }
    std::remove(path.c_str());
    auto colour = tq_color_i_rgb::Create(1, 2, 3);
    if (colour->GetKind() != 2 || colour->GetG() != 2) failures += Fail(tour, "colour");
    if (!Application::IsSameDocument(nullptr, nullptr) ||
        Application::IsSameDocument(colour.Get(), colour.Get()))
      failures += Fail(tour, "document identity");
    try {
      factory->CreateBarcode(0);
      failures += Fail(tour, "a barcode of kind 0");
    } catch (const Platform::CRuntimeException& e) {
      if (static_cast<uint32_t>(e.GetResult()) != 0x80074007u) failures += Fail(tour, "barcode error code");
    }
  }
  return failures;
}

}  // namespace AppTour
