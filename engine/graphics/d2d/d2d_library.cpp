/*
 * Builds the Direct2D objects the engine draws with: factories, devices, drawing contexts, bitmap
 * contexts, texture surfaces and print controls. Device-backed drawing starts from a D3D11 device,
 * reaches Direct2D through its DXGI interface, and ends with a bitmap over a DXGI surface set as
 * the target of a device context. CopyToCPUBitmap then brings such pixels into a bitmap the
 * processor can map. Most failures come back as null, some with a log entry, while a few entry
 * points throw engine errors instead. The state kept between calls here is the path factory,
 * created on first use under a lock.
 */
#include "engine/graphics/d2d/d2d_library.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/d2d/print_control.h"
#include "engine/os/system_tools.h"

namespace TQ::Graphics {

namespace {

TComPtr<ID3D11Device> FreshD3DDevice() {
  return OS::CSystemTools::Instance()->GetD3DLibrary()->GetDevice(true);
}

}  // namespace

// The cast picks one overload of D2D1CreateFactory, whose address would otherwise be ambiguous.
CD2DLibrary::CD2DLibrary()
    : CLibT(u"d2d1.dll", "D2D1CreateFactory",
            static_cast<HRESULT (*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*, void**)>(
                &D2D1CreateFactory)) {}

CD2DLibrary::~CD2DLibrary() = default;

// Makes a new factory on each call. Direct2D resources from different factories can't be mixed, so
// code that draws together has to pass one factory along instead of calling this again. Null when
// the entry point is missing or fails.
TComPtr<ID2D1Factory> CD2DLibrary::CreateFactory() {
  TComPtr<ID2D1Factory> factory;
  if (!m_entry || FAILED(m_entry(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory::kIID, nullptr,
                                 reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()))))
    return nullptr;
  return factory;
}

// The context has no target yet, so BeginDraw reports an error until SetD2DTarget is called.
ISmartPtr<OS::CD2DContext> CD2DLibrary::CreateContext() {
  return MakeRef<CD2DDrawingContext>(CreateFactory().Get());
}

ISmartPtr<CD2DBitmapContext> CD2DLibrary::CreateBitmapContext(uint32_t width, uint32_t height,
                                                              const double& dpiX, const double& dpiY,
                                                              bool alphaOnly) {
  return CreateBitmapContextOn(CreateFactory().Get(), width, height, dpiX, dpiY, alphaOnly);
}

// Takes the caller's factory so the bitmap can share geometries and stroke styles with other
// objects of that factory. Unlike the device-based creators, it throws when no target could be
// made, so a returned context has one.
ISmartPtr<CD2DBitmapContext> CD2DLibrary::CreateBitmapContextOn(ID2D1Factory* factory, uint32_t width,
                                                                uint32_t height, const double& dpiX,
                                                                const double& dpiY, bool alphaOnly) {
  auto context = MakeRef<CD2DBitmapContext>(factory, width, height, static_cast<float>(dpiX),
                                            static_cast<float>(dpiY), alphaOnly, nullptr);
  if (!context->GetD2DTarget()) ThrowEngineError(ErrorInvalidParam);
  // Bitmaps are read back, not shown: grey text antialiasing, and the renderer finishes in one
  // block.
  context->SetTextAntialias(2);
  context->SetQualityLevel(0);
  IAppSettings* settings = CApp::Instance()->GetSettings();
  context->SetFilterKind(settings->GetRenderOption2());
  context->SetFontMode(settings->GetRenderOption1());
  // Four bytes: the first is the record's tag and the next three its colour components, so {t, 10,
  // 20, 30} gives tag t and data 10, 20, 30.
  const uint8_t* colour = settings->GetRenderColor();
  ColorRecord textColour{};
  textColour.tag = colour[0];
  textColour.data[0] = colour[1];
  textColour.data[1] = colour[2];
  textColour.data[2] = colour[3];
  context->SetTextColor(textColour);
  return context;
}

// A null `device` means a new one is created. The result has a device context but no bitmap to
// draw into; CreateSurfaceContext adds that step.
ISmartPtr<OS::CD2DContext> CD2DLibrary::CreateContextOnDevice(ID2D1Device* device) {
  TComPtr<ID2D1Device> own(device);
  if (!own) own = CreateD2DDevice();
  if (!own) return nullptr;
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (FAILED(own->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE,
                                      deviceContext.ReleaseAndGetAddressOf())) ||
      !deviceContext)
    return nullptr;
  // Brushes, geometries and stroke styles must come from the factory behind the device, so it is
  // asked for here rather than created; a separate factory's resources would be rejected when
  // drawn.
  TComPtr<ID2D1Factory> factory;
  own->GetFactory(factory.ReleaseAndGetAddressOf());
  auto context = MakeRef<CD2DDrawingContext>(factory.Get());
  context->SetD2DTarget(deviceContext.Get());
  return context;
}

// Detach hands the reference to the caller, who must release it. If creation fails, the smart
// pointer frees the control and null is returned.
Print::CD2DPrintControl* CD2DLibrary::NewPrintControl(IUnknown* printTarget, float rasterDpi) {
  if (!printTarget) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Print::CD2DPrintControl> control = MakeRef<Print::CD2DPrintControl>();
  if (!control->CreatePrintControl(printTarget, rasterDpi)) return nullptr;
  return control.Detach();
}

// Creating a device from a factory needs the ID2D1Factory1 interface, so null is also the answer
// where the system offers only the first Direct2D version.
TComPtr<ID2D1Device> CD2DLibrary::CreateD2DDevice() {
  TComPtr<ID3D11Device> d3d = FreshD3DDevice();
  TComPtr<IDXGIDevice> dxgi;
  if (!d3d || FAILED(d3d.As(&dxgi)) || !dxgi) return nullptr;
  TComPtr<ID2D1Factory> factory = CreateFactory();
  TComPtr<ID2D1Factory1> factory1;
  if (!factory || FAILED(factory.As(&factory1)) || !factory1) return nullptr;
  TComPtr<ID2D1Device> device;
  if (FAILED(factory1->CreateDevice(dxgi.Get(), device.ReleaseAndGetAddressOf()))) return nullptr;
  return device;
}

// Returns the surface and, through `d2dDevice`, a Direct2D device over the same D3D device, which
// is what lets a bitmap be wrapped around the surface later. The unnamed third argument has no
// effect.
TComPtr<IDXGISurface> CD2DLibrary::CreateTextureSurface(uint32_t width, uint32_t height, uint32_t,
                                                        TComPtr<ID2D1Device>& d2dDevice, ID3D11Device* device,
                                                        bool shared) {
  TComPtr<ID3D11Device> d3d(device);
  if (!d3d) d3d = FreshD3DDevice();
  if (!d3d) {
    LogD2D(3, "D3D device is null");
    return nullptr;
  }
  TComPtr<IDXGIDevice> dxgi;
  // Failing to get a Direct2D device doesn't stop the texture from being made; the caller sees a
  // null `d2dDevice` and decides. The Reset also clears a device passed in earlier, which the
  // short-circuited test would leave in place.
  if (FAILED(d3d.As(&dxgi)) || !dxgi ||
      FAILED(D2D1CreateDevice(dxgi.Get(), nullptr, d2dDevice.ReleaseAndGetAddressOf())))
    d2dDevice.Reset();
  // One mip level and one array slice are required for the texture to be queried as an
  // IDXGISurface. The render target binding lets Direct2D draw into it, and the shader resource
  // binding lets it be sampled. The NT handle flag isn't valid alone, so it is paired with the
  // keyed mutex.
  const D3D11_TEXTURE2D_DESC description = {
      width,
      height,
      1,
      1,
      DXGI_FORMAT_B8G8R8A8_UNORM,
      {1, 0},
      D3D11_USAGE_DEFAULT,
      D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
      0,
      shared ? D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX | D3D11_RESOURCE_MISC_SHARED_NTHANDLE : 0u};
  TComPtr<ID3D11Texture2D> texture;
  const HRESULT hr = d3d->CreateTexture2D(&description, nullptr, texture.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !texture) {
    // A success code with no texture is logged as E_FAIL, so the log doesn't show a success value
    // for a failure.
    LogD2DCode(3, "D2D texture is null: ", FAILED(hr) ? hr : E_FAIL);
    return nullptr;
  }
  TComPtr<IDXGISurface> surface;
  if (FAILED(texture.As(&surface))) return nullptr;
  return surface;
}

// `surface` has to belong to the D3D device beneath `device`, or wrapping it as a bitmap fails and
// null is returned.
ISmartPtr<OS::CD2DContext> CD2DLibrary::CreateSurfaceContext(IDXGISurface* surface, ID2D1Device* device,
                                                             uint32_t dpi) {
  ISmartPtr<OS::CD2DContext> context = CreateContextOnDevice(device);
  if (!context || !surface) return nullptr;
  TComPtr<ID2D1DeviceContext> deviceContext;
  AsD2DDeviceContext(deviceContext, context->GetD2DTarget());
  if (!deviceContext) return nullptr;
  const auto d = static_cast<float>(dpi);
  // The context and the bitmap get the same DPI so that units agree: at 192, a length of 100 units
  // covers 200 pixels.
  deviceContext->SetDpi(d, d);
  const D2D1_BITMAP_PROPERTIES1 properties = {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                              d,
                                              d,
                                              D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                              nullptr};
  TComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(deviceContext->CreateBitmapFromDxgiSurface(surface, &properties,
                                                        bitmap.ReleaseAndGetAddressOf())) ||
      !bitmap)
    return nullptr;
  // The device context keeps its own reference to the target bitmap, so the local one may go.
  deviceContext->SetTarget(bitmap.Get());
  return context;
}

// At 96 DPI one drawing unit is one pixel. The bitmap leaves out the CANNOT_DRAW option used in
// CreateSurfaceContext, so it can also serve as a source for drawing.
TComPtr<ID2D1DeviceContext> CD2DLibrary::CreateTextureContext(uint32_t width, uint32_t height,
                                                              ID3D11Device* device, bool shared) {
  TComPtr<ID2D1Device> d2dDevice;
  TComPtr<IDXGISurface> surface = CreateTextureSurface(width, height, 96, d2dDevice, device, shared);
  if (!surface || !d2dDevice) {
    LogD2D(3, "DXGI surface is null");
    return nullptr;
  }
  TComPtr<ID2D1DeviceContext> context;
  HRESULT hr =
      d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !context) {
    LogD2DCode(3, "D2D texture context is null: ", FAILED(hr) ? hr : E_FAIL);
    return nullptr;
  }
  context->SetDpi(96, 96);
  const D2D1_BITMAP_PROPERTIES1 properties = {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                              96,
                                              96,
                                              D2D1_BITMAP_OPTIONS_TARGET,
                                              nullptr};
  TComPtr<ID2D1Bitmap1> bitmap;
  hr = context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, bitmap.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !bitmap) {
    LogD2DCode(3, "D2D texture bitmap is null: ", FAILED(hr) ? hr : E_FAIL);
    return nullptr;
  }
  context->SetTarget(bitmap.Get());
  return context;
}

// Copies the whole current target, measured in pixels so its DPI doesn't matter. The copy converts
// no formats, so the target has to be in the same BGRA format as the new bitmap.
TComPtr<ID2D1Bitmap1> CD2DLibrary::CopyToCPUBitmap(ID2D1DeviceContext* context) {
  if (!context) return nullptr;
  const D2D1_SIZE_U size = context->GetPixelSize();
  // Direct2D accepts CPU_READ only together with CANNOT_DRAW; the result can be mapped for reading
  // but not drawn.
  const D2D1_BITMAP_PROPERTIES1 properties = {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                              96,
                                              96,
                                              D2D1_BITMAP_OPTIONS_CANNOT_DRAW | D2D1_BITMAP_OPTIONS_CPU_READ,
                                              nullptr};
  TComPtr<ID2D1Bitmap1> bitmap;
  HRESULT hr = context->CreateBitmap(size, nullptr, 0, &properties, bitmap.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !bitmap) {
    LogD2DCode(3, "D2D CPU bitmap is null: ", FAILED(hr) ? hr : E_FAIL);
    return nullptr;
  }
  const D2D1_POINT_2U origin = {0, 0};
  const D2D1_RECT_U area = {0, 0, size.width, size.height};
  hr = bitmap->CopyFromRenderTarget(&origin, context, &area);
  if (FAILED(hr)) {
    LogD2DCode(3, "Can't copy CPU bitmap: ", hr);
    return nullptr;
  }
  return bitmap;
}

// Path helpers share one factory, so their geometries can be combined. The caller owns the
// returned object.
CD2DPathHelper* CD2DLibrary::CreatePathHelper(const tq_matrix* matrix) {
  TComPtr<ID2D1Factory> factory;
  {
    // The lock keeps two first calls from each creating a factory. A failed creation leaves the
    // member null, so the next call tries again, and the local reference lets the helper be built
    // outside the lock.
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_pathFactory) m_pathFactory = CreateFactory();
    factory = m_pathFactory;
  }
  if (!factory) ThrowEngineError(ErrorLibrary);
  return new CD2DPathHelper(factory.Get(), matrix);
}

}  // namespace TQ::Graphics
