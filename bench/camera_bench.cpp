// Camera photos made pages: a testsrc2 generator of the media library registered as a camera at
// 640 x 480 and 1280 x 720, each iteration one acquisition of a photo into a document (the page
// removed again). The camera is opened once, before the timing; camera_compare.sh sets the whole
// `orvane capture` beside `ffmpeg -f lavfi -frames:v 1` of the same picture.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/winrt/acquisition/acquisition_devices_impl.h"
#include "engine/winrt/acquisition/acquisition_document_impl.h"
#include "engine/winrt/acquisition/camera_device_impl.h"
#include "platform/async_operation.h"
#include "platform/media/capture_devices.h"

namespace {

using namespace TQ;

uint32_t Acquire(UWP::AcquisitionDocument* document, UWP::IAcquisitionDevice* device) {
  auto operation = Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(device, 0));
  if (!operation || operation->Wait(std::chrono::minutes(1)) != Platform::AsyncStatus::Completed) return 0;
  return operation->GetResults();
}

void BM_CameraPhotoPage(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  const std::u16string id = u"bench-camera";
  Platform::RegisterCaptureSource({id, id, true}, {"lavfi", "testsrc2=size=" + size, true});
  auto document = UWP::WrapAcquisitionDocument(CApp::Instance()->GetFactory()->CreateAcquisitionDocument());
  auto devices = document->GetDevices();
  Platform::CRuntimePtr<UWP::IAcquisitionDevice> camera = devices->FindByName(Platform::HString(id.c_str()));
  if (!camera || Acquire(document.Get(), camera.Get()) != 1) {
    state.SkipWithError("the generator gave no photo");
    Platform::UnregisterCaptureSource(id);
    return;
  }
  document->RemovePage(0);
  for (auto _ : state) {
    if (Acquire(document.Get(), camera.Get()) != 1) {
      state.SkipWithError("a photo failed");
      break;
    }
    document->RemovePage(0);
  }
  Platform::UnregisterCaptureSource(id);
}
BENCHMARK(BM_CameraPhotoPage)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
