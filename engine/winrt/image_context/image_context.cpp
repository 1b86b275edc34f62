/*
 * Lets a caller draw with Direct2D into a XAML image source of fixed size. Construction ties the
 * source and a Direct2D context to one Direct3D device; each drawing then runs from BeginDraw to
 * EndDraw, and the device lock is held all the way between them. Failures inside a drawing are
 * logged and not raised: BeginDraw answers null, and the owner is expected to rebuild the surface.
 * Closing and destruction share one teardown, and the application's suspension trims the device
 * through a weakly held handler.
 */
#include "engine/winrt/image_context/image_context.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "platform/d2d/d2d1.h"
#include "platform/thread_pool.h"
#include "platform/xaml/application.h"
#include "platform/xaml/surface_image_source.h"

namespace TQ::UWP::Graphics {

namespace {

constexpr const char* kSourcePath = "engine/winrt/image_context/image_context.cpp";

// The raised error does not carry the HRESULT, so the log entry is the one place that keeps the
// cause.
[[noreturn]] void ReportFailure(HRESULT result, const char* operation, int32_t line) {
  LogFailedResult(result, operation, kSourcePath, line);
  ThrowEngineError(ErrorInvalidFormat);
}

// A macro, so that __LINE__ names the failing call. It evaluates the call once and leaves the
// enclosing function by exception.
#define TQ_IMAGE_CONTEXT_CHECK(call, operation)                       \
  do {                                                                \
    const HRESULT result_ = (call);                                   \
    if (FAILED(result_)) ReportFailure(result_, operation, __LINE__); \
  } while (false)

constexpr const char* kCreateName = "TQ::UWP::Graphics::CImageContext::CreateDeviceResources";
constexpr const char* kBeginName = "TQ::UWP::Graphics::CImageContext::BeginDraw";
constexpr const char* kEndName = "TQ::UWP::Graphics::CImageContext::EndDraw";

bool ValidSide(int32_t side) { return side >= 1 && side <= kMaxSurfaceSide; }

}  // namespace

Platform::CRuntimePtr<CImageContext> CImageContext::Create(int32_t width, int32_t height,
                                                           ID3D11Device* device) {
  // Sides from 1 to kMaxSurfaceSide pass. A valid size in the log line below means that the device
  // was missing.
  if (!ValidSide(width) || !ValidSide(height) || !device) {
    ControlLog(6, "Surface refused: ", width, " x ", height);
    return nullptr;
  }
  return Platform::NewRtObject<CImageContext>(width, height, device);
}

CImageContext::CImageContext(int32_t width, int32_t height, ID3D11Device* device)
    : m_width(width), m_height(height), m_updateWidth(width), m_updateHeight(height), m_device(device) {
  // Outside the try on purpose of order: a failure to make the source leaves the constructor,
  // while a failure of the device resources does not.
  m_inner = Platform::Xaml::CSurfaceImageSource::Create(width, height);
  try {
    CreateDeviceResources();
  } catch (...) {
    // A surface without device resources opens as null; the viewport then rebuilds it.
  }
  // The application's suspension trims the driver's memory; the handler holds the surface weakly
  // so that the registration does not keep it alive.
  if (Platform::CRuntimePtr<Platform::Xaml::CApplication> application =
          Platform::Xaml::CApplication::Current()) {
    Platform::CWeakRef<CImageContext> weak(this);
    m_suspendingToken = application->Suspending().Add(
        [weak](Platform::IRuntimeObject*, Platform::Xaml::CSuspendingEventArgs* args) {
          Platform::CRuntimePtr<CImageContext> self = weak.Resolve();
          // With the surface gone there is nothing to trim, so the handler reports itself
          // disconnected before it takes a deferral.
          if (!self) Platform::ThrowRuntimeError(Platform::kDisconnected);
          Platform::CRuntimePtr<Platform::Xaml::CSuspendingDeferral> deferral =
              args->GetSuspendingOperation()->GetDeferral();
          // The surface is let go before the deferral completes: the suspension may go on at once.
          auto work = [self, deferral]() mutable {
            self->Trim();
            self.Reset();
            deferral->Complete();
          };
          // If the pool refuses the work it runs on this thread, so that the deferral is still
          // completed and the suspension is not held up.
          if (!Platform::SubmitThreadPoolWork(work)) work();
        });
    m_application = Platform::CWeakRef<Platform::Xaml::CApplication>(application.Get());
  }
}

CImageContext::~CImageContext() { Teardown(); }

void CImageContext::OnClose() { Teardown(); }

void CImageContext::Teardown() {
  // Closing and then destroying the object both arrive here; the second pass does nothing.
  if (m_tornDown) return;
  m_tornDown = true;
  // An open drawing is ended first, while the context, the source and the lock it needs still
  // exist; otherwise the lock would stay held.
  if (m_open) EndDraw(false);
  if (m_inner) m_inner->Native()->SetDevice(nullptr);
  if (Platform::CRuntimePtr<Platform::Xaml::CApplication> application = m_application.Resolve())
    application->Suspending().Remove(m_suspendingToken);
  m_context = nullptr;
  m_lock = nullptr;
  m_device = nullptr;
  if (m_inner) m_inner->Close();
}

void CImageContext::SetUpdateSize(int32_t width, int32_t height) {
  // On a 300 x 200 surface, a request for 500 x -5 becomes 300 x 0. The size applies from the next
  // BeginDraw.
  m_updateWidth = std::clamp(width, 0, m_width);
  m_updateHeight = std::clamp(height, 0, m_height);
}

void CImageContext::CreateDeviceResources() {
  if (!m_device || !m_inner) return;
  // Direct2D and the image source must share this one device, or the context could not draw on the
  // surfaces the source hands out.
  TComPtr<IDXGIDevice> dxgi;
  if (FAILED(m_device.As(&dxgi)) || !dxgi) return;
  TComPtr<ID2D1Device> d2dDevice;
  TQ_IMAGE_CONTEXT_CHECK(D2D1CreateDevice(dxgi.Get(), nullptr, d2dDevice.ReleaseAndGetAddressOf()),
                         kCreateName);
  m_context = nullptr;
  TQ_IMAGE_CONTEXT_CHECK(
      d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, m_context.ReleaseAndGetAddressOf()),
      kCreateName);
  // At 96 DPI a device-independent unit is one pixel: the viewer draws in pixels.
  m_context->SetDpi(96.0f, 96.0f);
  ISurfaceImageSourceNative* native = m_inner->Native();
  TQ_IMAGE_CONTEXT_CHECK(native->SetDevice(dxgi.Get()), kCreateName);
  m_lock = nullptr;
  // The lock is obtained last: if an earlier step raises during construction it is still null, and
  // BeginDraw refuses even if a context exists.
  TQ_IMAGE_CONTEXT_CHECK(m_device.As(&m_lock), kCreateName);
}

ID2D1DeviceContext* CImageContext::BeginDraw() {
  if (!m_context || !m_lock || m_tornDown) return nullptr;
  // Each Enter is matched by one Leave, in the catch below on failure or else in EndDraw, which
  // must run on the same thread.
  m_lock->Enter();
  ControlLog(6, "Native img: ", m_updateWidth, " x ", m_updateHeight);
  bool opened = false;
  try {
    ISurfaceImageSourceNative* native = m_inner->Native();
    const RECT update{0, 0, m_updateWidth, m_updateHeight};
    TComPtr<IDXGISurface> surface;
    POINT offset{0, 0};
    TQ_IMAGE_CONTEXT_CHECK(native->BeginDraw(update, surface.ReleaseAndGetAddressOf(), &offset), kBeginName);
    // Set only after the source has accepted, so a refused opening is not closed again.
    opened = true;
    TComPtr<ID2D1Bitmap1> bitmap;
    TQ_IMAGE_CONTEXT_CHECK(
        m_context->CreateBitmapFromDxgiSurface(surface.Get(), nullptr, bitmap.ReleaseAndGetAddressOf()),
        kBeginName);
    m_context->SetTarget(bitmap.Get());
    // The source may place the update area anywhere in a larger surface. With an offset of (8,
    // 16), the point (10, 10) lands on pixel (18, 26). A caller that sets its own transform must
    // include this shift.
    m_context->SetTransform(
        D2D1::Matrix3x2F(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(offset.x), static_cast<float>(offset.y)));
  } catch (...) {
    // An image source opened before the failure is closed again, so that nothing stays open.
    if (opened) {
      m_inner->Native()->EndDraw();
    }
    m_lock->Leave();
    return nullptr;
  }
  m_open = true;
  return m_context.Get();
}

void CImageContext::EndDraw(bool release) {
  if (!m_open) return;
  // Cleared before the work, so a repeated call cannot leave the lock twice.
  m_open = false;
  TComPtr<ID3D10Multithread> lock = m_lock;
  try {
    ISurfaceImageSourceNative* native = m_inner->Native();
    TQ_IMAGE_CONTEXT_CHECK(native->EndDraw(), kEndName);
    m_context->SetTarget(nullptr);
    // After a release BeginDraw answers null until the device resources are created again.
    if (release) m_context = nullptr;
  } catch (...) {
    // The device is gone or the source refused: the next opening fails and the surface is rebuilt.
    if (m_context) m_context->SetTarget(nullptr);
  }
  if (lock) lock->Leave();
}

void CImageContext::Trim() {
  TComPtr<ID3D11Device> device = m_device;
  TComPtr<IDXGIDevice3> trimmable;
  // A device without IDXGIDevice3 is simply left as it is.
  if (device && SUCCEEDED(device.As(&trimmable)) && trimmable) trimmable->Trim();
}

}  // namespace TQ::UWP::Graphics
