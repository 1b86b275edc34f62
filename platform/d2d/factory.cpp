// The factory and devices of the drawing stand-in.

#include <cmath>

#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/resources_impl.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Platform::D2D {
namespace {

// Hands out device contexts for one DXGI device. Its contexts go through the same CreateTarget as
// the factory's render targets, but with no bitmap.
class CDevice final : public TResource<ID2D1Device> {
 public:
  CDevice(ID2D1Factory* factory, IDXGIDevice* dxgiDevice) : TResource(factory), m_dxgiDevice(dxgiDevice) {}

  HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS, ID2D1DeviceContext** context) override {
    if (!context) return E_POINTER;
    *context = nullptr;
    // The hook can make this call fail on demand. It is asked only after the out pointer has been
    // checked and cleared, so a caller that gets the failure also finds null there.
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateDeviceContext); FAILED(fault)) return fault;
    // The null bitmap means that the context starts without a target, at 96 dpi on both axes.
    // MakeTarget below passes a bitmap here instead.
    return CreateTarget(Factory(), this, nullptr, 96, 96, context);
  }
  HRESULT CreatePrintControl(void*, void* documentTarget, const void* properties,
                             ID2D1PrintControl** printControl) override {
    return CreatePrintControlObject(documentTarget, properties, printControl);
  }
  void ClearResources(uint32_t) override {}

 private:
  TComPtr<IDXGIDevice> m_dxgiDevice;
};

// Zero passes because MakeTarget reads it as the default of 96. The finite test is needed for
// infinity, which would satisfy the comparison alone.
bool ValidDpi(float dpi) { return std::isfinite(dpi) && dpi >= 0; }

// The geometry and stroke style methods only forward to free functions in the namespace, which
// check the out pointer themselves. Render targets of both kinds meet in MakeTarget: the WIC
// bitmap or DXGI surface is first reduced to its pixel store, and from there on the two are
// treated alike.
class CFactory final : public TComObject<ID2D1Factory1> {
 public:
  HRESULT ReloadSystemMetrics() override { return S_OK; }
  void GetDesktopDpi(float* dpiX, float* dpiY) override {
    if (dpiX) *dpiX = 96;
    if (dpiY) *dpiY = 96;
  }
  HRESULT CreateRectangleGeometry(const D2D1_RECT_F& rectangle, ID2D1RectangleGeometry** geometry) override {
    // The D2D:: prefix is required: without it the name would find this member, which hides the
    // free function of the same name. The same holds for the forwarding methods that follow.
    return D2D::CreateRectangleGeometry(this, rectangle, geometry);
  }
  HRESULT CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& rectangle,
                                         ID2D1RoundedRectangleGeometry** geometry) override {
    return D2D::CreateRoundedRectangleGeometry(this, rectangle, geometry);
  }
  HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE& ellipse, ID2D1EllipseGeometry** geometry) override {
    return D2D::CreateEllipseGeometry(this, ellipse, geometry);
  }
  HRESULT CreateGeometryGroup(D2D1_FILL_MODE fillMode, ID2D1Geometry** geometries, uint32_t count,
                              ID2D1GeometryGroup** group) override {
    return D2D::CreateGeometryGroup(this, fillMode, geometries, count, group);
  }
  HRESULT CreateTransformedGeometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* transform,
                                    ID2D1TransformedGeometry** geometry) override {
    // A missing matrix stands for the identity, so the free function can take a reference.
    return D2D::CreateTransformedGeometry(this, source, transform ? *transform : D2D1::IdentityMatrix(),
                                          geometry);
  }
  HRESULT CreatePathGeometry(ID2D1PathGeometry** geometry) override {
    return D2D::CreatePathGeometry(this, geometry);
  }
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& properties, const float* dashes,
                            uint32_t count, ID2D1StrokeStyle** style) override {
    return D2D::CreateStrokeStyle(this, properties, dashes, count, style);
  }
  HRESULT CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION* description, IDWriteRenderingParams*,
                                  ID2D1DrawingStateBlock** block) override {
    if (!block) return E_POINTER;
    *block = nullptr;
    // The out pointer is already null here. A missing description is replaced below by the default
    // drawing state.
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateDrawingStateBlock); FAILED(fault)) return fault;
    *block = new CDrawingStateBlock(this, description ? *description : D2D1::DrawingStateDescription());
    return S_OK;
  }
  HRESULT CreateWicBitmapRenderTarget(IWICBitmap* target, const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                      ID2D1RenderTarget** renderTarget) override {
    if (!renderTarget) return E_POINTER;
    *renderTarget = nullptr;
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateWicBitmapRenderTarget); FAILED(fault))
      return fault;
    // A bitmap without a pixel store is refused inside MakeTarget, so the fault hook is asked
    // before the target itself is judged.
    return MakeTarget(PixelStoreOf(target), properties, nullptr, renderTarget);
  }
  HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* surface,
                                        const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                        ID2D1RenderTarget** renderTarget) override {
    if (!renderTarget) return E_POINTER;
    *renderTarget = nullptr;
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateDxgiSurfaceRenderTarget); FAILED(fault))
      return fault;
    return MakeTarget(PixelStoreOf(surface), properties, nullptr, renderTarget);
  }
  HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** device) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    // Here the argument is judged before the hook, unlike in the render target calls: a device
    // that is not recognised gives E_INVALIDARG and the hook is not asked.
    if (!DeviceStateOf(dxgiDevice)) return E_INVALIDARG;
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateD2DDevice); FAILED(fault)) return fault;
    *device = new CDevice(this, dxgiDevice);
    return S_OK;
  }

 private:
  // Wraps the store in a target bitmap and creates a context that draws to it. The caller must
  // already have checked and cleared renderTarget.
  HRESULT MakeTarget(CPixelStore* store, const D2D1_RENDER_TARGET_PROPERTIES& properties, ID2D1Device* device,
                     ID2D1RenderTarget** renderTarget) {
    if (!store) return E_INVALIDARG;
    DXGI_FORMAT format = properties.pixelFormat.format;
    // DXGI_FORMAT_UNKNOWN accepts whatever format the store has. Any other format must equal the
    // store's, since nothing here converts pixels.
    if (format != DXGI_FORMAT_UNKNOWN && format != store->Format()) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    if (!ValidDpi(properties.dpiX) || !ValidDpi(properties.dpiY)) return E_INVALIDARG;
    // Each axis falls back on its own: a request of 0 by 144 becomes 96 by 144.
    float dpiX = properties.dpiX == 0 ? 96 : properties.dpiX;
    float dpiY = properties.dpiY == 0 ? 96 : properties.dpiY;
    // Adopt takes over the reference that new created, so this function's hold on the bitmap ends
    // when it returns, whether or not CreateTarget succeeded.
    TComPtr<CBitmap> bitmap = TComPtr<CBitmap>::Adopt(
        new CBitmap(this, store, dpiX, dpiY, D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_TARGET));
    // CreateTarget wants a pointer to a device context pointer, which the caller's render target
    // pointer cannot stand in for. The local bridges the two, and starting at null it gives the
    // caller null if a failure leaves it untouched.
    ID2D1DeviceContext* context = nullptr;
    HRESULT hr = CreateTarget(this, device, bitmap.Get(), dpiX, dpiY, &context);
    *renderTarget = context;
    return hr;
  }
};

}  // namespace
}  // namespace TQ::Platform::D2D

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid, const D2D1_FACTORY_OPTIONS*,
                          void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  // Both threading types are accepted and lead to the same kind of object; the value is used for
  // nothing but this check.
  if (factoryType > D2D1_FACTORY_TYPE_MULTI_THREADED) return E_INVALIDARG;
  if (HRESULT fault = TQ::Platform::TakeStandInFault(TQ::Platform::StandInCall::CreateFactory);
      FAILED(fault)) {
    return fault;
  }
  // The object starts with one reference, held here. A successful QueryInterface adds the
  // caller's, and the Release then drops ours. If the interface is not supported, that Release
  // destroys the factory and the caller keeps null.
  auto* made = new TQ::Platform::D2D::CFactory();
  HRESULT hr = made->QueryInterface(riid, factory);
  made->Release();
  return hr;
}

HRESULT D2D1CreateDevice(IDXGIDevice* dxgiDevice, const D2D1_CREATION_PROPERTIES*, ID2D1Device** d2dDevice) {
  if (!d2dDevice) return E_POINTER;
  *d2dDevice = nullptr;
  // Every call makes a factory of its own, so devices from separate calls do not share one. The
  // fault hooks for the factory and for the device can both fail this call.
  TComPtr<ID2D1Factory1> factory;
  if (HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.ReleaseAndGetAddressOf());
      FAILED(hr)) {
    return hr;
  }
  return factory->CreateDevice(dxgiDevice, d2dDevice);
}
