#include "engine/winrt/image_context/page_image_source.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/os/system_tools.h"
#include "engine/winrt/image_context/image_context2.h"
#include "platform/d2d/d2d1.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/surface_image_source.h"

namespace TQ::UWP::Graphics {

namespace {

// The side of an image source: the size rounded up; 0 for what no image can have.
uint32_t ImageSide(double side) {
  if (!(side > 0) || side > 4294967295.0) return 0;
  return static_cast<uint32_t>(std::ceil(side));
}

// What the caller waits for while the dispatcher's thread copies the drawing into the image
// source: the end of the queued call, whether it ran, failed or was dropped.
struct CFinishing {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  bool ran = false;
  std::exception_ptr failure;
};

}  // namespace

CSharedDevice::~CSharedDevice() = default;

IDXGIDevice* CSharedDevice::Get() {
  if (!m_dxgi || !m_device || m_device->GetDeviceRemovedReason() != S_OK) {
    m_dxgi = nullptr;
    m_device = ::TQ::OS::CSystemTools::Instance()->GetD3DLibrary()->GetDevice(true);
    if (m_device) m_device.As(&m_dxgi);
  }
  return m_dxgi.Get();
}

Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> RenderPageImageSource(
    double width, double height, IDXGIDevice* device, const Platform::Color& background,
    Platform::CCoreDispatcher* dispatcher, const std::function<bool(::TQ::Graphics::ID2DContext*)>& draw) {
  const uint32_t pixelsWide = ImageSide(width);
  const uint32_t pixelsHigh = ImageSide(height);
  if (!pixelsWide || !pixelsHigh) ThrowEngineError(ErrorInvalidParam);
  Platform::CRuntimePtr<CImageContext2> image = CImageContext2::Create(pixelsWide, pixelsHigh, device);
  ID2D1DeviceContext* target = image->PrepareTarget();
  if (!target) return nullptr;

  // The drawing context takes the application's drawing modes and colour when it is made.
  ISmartPtr<::TQ::Graphics::ID2DContext> context =
      ::TQ::CApp::Instance()->GetFactory()->CreateDrawingContext(1);
  auto* drawing = dynamic_cast<::TQ::Graphics::IDrawingContextEx*>(context.Get());
  if (!drawing) ThrowEngineError(ErrorInvalidUse);
  context->SetD2DTarget(target);
  try {
    ColorRecord colour{};
    colour.tag = ColorTagRGB8;
    colour.data[0] = background.R, colour.data[1] = background.G, colour.data[2] = background.B;
    context->BeginDraw();
    drawing->Clear(colour, true, background.A / 255.0);
    context->EndDraw();
    if (draw(context.Get())) {
      while (context->RenderStep(false)) {
      }
    }
  } catch (...) {
    context->SetD2DTarget(nullptr);
    throw;
  }
  context->SetD2DTarget(nullptr);

  // On its own thread the dispatcher would wait for itself for ever: the copy runs here then.
  if (!dispatcher || dispatcher->HasThreadAccess()) {
    image->EndDraw(true);
    return Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource>(image->GetImageSource());
  }
  auto finishing = std::make_shared<CFinishing>();
  Platform::CRuntimePtr<CImageContext2> held = image;
  // Held only while queueing: a dispatcher that goes later drops the call and ends the wait.
  Platform::CRuntimePtr<Platform::CCoreDispatcher> queue(dispatcher);
  Platform::CRuntimePtr<Platform::CAsyncAction> action =
      queue->RunAsync(Platform::CoreDispatcherPriority::Normal, [held, finishing] {
        try {
          held->EndDraw(true);
          finishing->ran = true;
        } catch (...) {
          finishing->failure = std::current_exception();
        }
      });
  queue.Reset();
  // The action ends when the call ran, and also when the dispatcher dropped it at its shutdown:
  // the wait never outlives the dispatcher.
  action->SetCompleted([finishing](Platform::CAsyncAction*, Platform::AsyncStatus) {
    std::lock_guard<std::mutex> lock(finishing->lock);
    finishing->done = true;
    finishing->ended.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(finishing->lock);
    finishing->ended.wait(lock, [&] { return finishing->done; });
  }
  if (finishing->failure) std::rethrow_exception(finishing->failure);
  if (!finishing->ran) return nullptr;
  return Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource>(image->GetImageSource());
}

}  // namespace TQ::UWP::Graphics
