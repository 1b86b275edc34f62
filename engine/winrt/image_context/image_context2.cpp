/*
 * Turns a drawing made in a Direct2D device context into a XAML image source, in two separate
 * steps. PrepareTarget builds a new context over m_dxgi and leaves a bitmap set as its target;
 * EndDraw finds that bitmap again through the context, so m_context is what links the two. Each
 * step holds the application lock for its own length, but nothing here holds it while the caller
 * draws. Failures that reach ReportFailure are logged and raised as ErrorInvalidFormat; a refused
 * target bitmap instead makes PrepareTarget return null.
 */
#include "engine/winrt/image_context/image_context2.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/winrt/image_context/image_context.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "platform/d2d/d2d1.h"
#include "platform/xaml/surface_image_source.h"

namespace TQ::UWP::Graphics {

namespace {

constexpr const char* kSourcePath = "engine/winrt/image_context/image_context2.cpp";
constexpr const char* kCreateName = "TQ::UWP::Graphics::CImageContext2::CreateDeviceResources";
constexpr const char* kEndName = "TQ::UWP::Graphics::CImageContext2::EndDraw";

[[noreturn]] void ReportFailure(HRESULT result, const char* operation, int32_t line) {
  LogFailedResult(result, operation, kSourcePath, line);
  ThrowEngineError(ErrorInvalidFormat);
}

// Evaluates the call once and logs the line where the macro is used, which __LINE__ inside a plain
// function could not give.
#define TQ_IMAGE_CONTEXT2_CHECK(call, operation)                      \
  do {                                                                \
    const HRESULT result_ = (call);                                   \
    if (FAILED(result_)) ReportFailure(result_, operation, __LINE__); \
  } while (false)

// The application lock, left on every path.
class CAppLock {
 public:
  CAppLock() : m_lock(CApp::Instance()->GetLock()) {
    if (m_lock) m_lock->Enter();
  }
  ~CAppLock() {
    if (m_lock) m_lock->Leave();
  }
  CAppLock(const CAppLock&) = delete;
  CAppLock& operator=(const CAppLock&) = delete;

 private:
  OS::ICriticalSection* m_lock;
};

}  // namespace

Platform::CRuntimePtr<CImageContext2> CImageContext2::Create(uint32_t width, uint32_t height,
                                                             IDXGIDevice* device) {
  // The target bitmap and the surface each hold width x height pixels: a size past the budget
  // fails before either exists rather than as a blank image.
  if (uint64_t{width} * height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  // A zero side gives the product 0, which passes the budget test, and is caught here. That test
  // multiplies in 64 bits, since 65536 x 65536 would wrap to 0 in 32. The upper limit also keeps
  // both sides within int32_t for the casts in EndDraw.
  if (width < 1 || height < 1 || width > static_cast<uint32_t>(kMaxSurfaceSide) ||
      height > static_cast<uint32_t>(kMaxSurfaceSide))
    ThrowEngineError(ErrorInvalidParam);
  return Platform::NewRtObject<CImageContext2>(width, height, device);
}

CImageContext2::CImageContext2(uint32_t width, uint32_t height, IDXGIDevice* device)
    : m_width(width), m_height(height), m_dxgi(device) {}

CImageContext2::~CImageContext2() = default;

void CImageContext2::CreateDeviceResources() {
  // A device made here stays in m_dxgi, so later calls reuse it until EndDraw(true) lets it go.
  if (!m_dxgi) {
    TComPtr<ID3D11Device> device = OS::CSystemTools::Instance()->GetD3DLibrary()->GetDevice(true);
    if (device) device.As(&m_dxgi);
    if (!m_dxgi) return;
  }
  TComPtr<ID2D1Device> d2dDevice;
  TQ_IMAGE_CONTEXT2_CHECK(D2D1CreateDevice(m_dxgi.Get(), nullptr, d2dDevice.ReleaseAndGetAddressOf()),
                          kCreateName);
  m_context = nullptr;
  TQ_IMAGE_CONTEXT2_CHECK(
      d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, m_context.ReleaseAndGetAddressOf()),
      kCreateName);
  // At 96 DPI a device-independent unit is one pixel: pages are drawn in pixels.
  m_context->SetDpi(96.0f, 96.0f);
}

ID2D1DeviceContext* CImageContext2::PrepareTarget() {
  CAppLock lock;
  CreateDeviceResources();
  if (!m_context) return nullptr;
  // CopyFromBitmap converts nothing, so this format has to agree with that of the surface in
  // EndDraw. CANNOT_DRAW bars the bitmap as a drawing source, but not as the source of that copy.
  const D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
      static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
  TComPtr<ID2D1Bitmap1> bitmap;
  const HRESULT result = m_context->CreateBitmap(D2D1::SizeU(m_width, m_height), nullptr, 0, &properties,
                                                 bitmap.ReleaseAndGetAddressOf());
  if (FAILED(result) || !bitmap) {
    // A context without target would draw into nothing and hand out a blank image as a success.
    ControlLog(2, "Image target refused: ", m_width, " x ", m_height);
    m_context = nullptr;
    return nullptr;
  }
  m_context->SetTarget(bitmap.Get());
  return m_context.Get();
}

void CImageContext2::EndDraw(bool release) {
  CAppLock lock;
  if (!m_context) ThrowEngineError(ErrorInvalidUse);
  m_source = Platform::Xaml::CSurfaceImageSource::Create(static_cast<int32_t>(m_width),
                                                         static_cast<int32_t>(m_height));
  ISurfaceImageSourceNative* native = m_source->Native();
  // The surface must belong to the device that m_context was made over, or the context could not
  // wrap it as a bitmap below.
  TQ_IMAGE_CONTEXT2_CHECK(native->SetDevice(m_dxgi.Get()), kEndName);
  const RECT update{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
  TComPtr<IDXGISurface> surface;
  POINT offset{0, 0};
  TQ_IMAGE_CONTEXT2_CHECK(native->BeginDraw(update, surface.ReleaseAndGetAddressOf(), &offset), kEndName);
  TComPtr<ID2D1Bitmap1> copy;
  HRESULT result =
      m_context->CreateBitmapFromDxgiSurface(surface.Get(), nullptr, copy.ReleaseAndGetAddressOf());
  if (SUCCEEDED(result)) {
    TComPtr<ID2D1Image> target;
    m_context->GetTarget(target.ReleaseAndGetAddressOf());
    TComPtr<ID2D1Bitmap1> drawn;
    if (target) target.As(&drawn);
    if (drawn) {
      // BeginDraw may place the update area anywhere inside a larger surface. With offset (8, 16),
      // pixel (0, 0) of the drawing lands at (8, 16); the null rectangle copies the whole bitmap.
      const D2D1_POINT_2U at{static_cast<uint32_t>(offset.x), static_cast<uint32_t>(offset.y)};
      result = copy->CopyFromBitmap(&at, drawn.Get(), nullptr);
    }
  }
  // The source is closed whatever the copy did, so that it never stays open.
  const HRESULT closed = native->EndDraw();
  // The copy's failure is the one reported when both failed. Either one leaves before the release
  // below, so the context and the device stay.
  if (FAILED(result)) ReportFailure(result, kEndName, __LINE__);
  TQ_IMAGE_CONTEXT2_CHECK(closed, kEndName);
  if (release) {
    m_context = nullptr;
    m_dxgi = nullptr;
  }
}

}  // namespace TQ::UWP::Graphics
