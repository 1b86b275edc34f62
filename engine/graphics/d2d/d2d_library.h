#pragma once
// The process-wide maker of Direct2D objects: factories, devices, device contexts over textures
// and surfaces, drawing contexts over them and bitmap contexts, and CPU copies of targets.

#include <cstdint>
#include <mutex>

#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/d2d/loader_base.h"
#include "platform/d2d/d2d1.h"

namespace TQ {

struct tq_matrix;

namespace Print {
class CD2DPrintControl;
}

namespace Graphics {
class CD2DBitmapContext;
class CD2DPathHelper;
template <class I>
class CD2DDrawingContextT;
class ID2DContext;
}  // namespace Graphics

namespace OS {

using CD2DContext = Graphics::CD2DDrawingContextT<Graphics::ID2DContext>;

// Platform objects come with one reference the caller owns; failures give null (and a log line)
// unless said otherwise.
class ID2DLibrary {
 public:
  virtual TComPtr<ID2D1Factory> CreateFactory() = 0;
  // A context without target over a new factory.
  virtual ISmartPtr<CD2DContext> CreateContext() = 0;
  virtual int32_t Reserved() = 0;
  // A context over a new memory bitmap, with the application's rendering settings; one that
  // cannot have a target raises ErrorInvalidParam.
  virtual ISmartPtr<Graphics::CD2DBitmapContext> CreateBitmapContext(uint32_t width, uint32_t height,
                                                                     const double& dpiX, const double& dpiY,
                                                                     bool alphaOnly) = 0;
  // A context over a new device context of the device (none: a new device).
  virtual ISmartPtr<CD2DContext> CreateContextOnDevice(ID2D1Device* device) = 0;
  // A print control (one reference) over a print-document package target printing at the raster
  // DPI, or null (logged) when the platform makes none; a null target raises ErrorInvalidParam.
  virtual Print::CD2DPrintControl* NewPrintControl(IUnknown* printTarget, float rasterDpi) = 0;
  virtual TComPtr<ID2D1Device> CreateD2DDevice() = 0;
  // A B8G8R8A8 texture on the Direct3D device (none: a fresh one) as a surface; `d2dDevice`
  // receives the Direct2D device made for it.
  virtual TComPtr<IDXGISurface> CreateTextureSurface(uint32_t width, uint32_t height, uint32_t unused,
                                                     TComPtr<ID2D1Device>& d2dDevice, ID3D11Device* device,
                                                     bool shared) = 0;
  // The viewer's surface drawn through a context at `dpi`.
  virtual ISmartPtr<CD2DContext> CreateSurfaceContext(IDXGISurface* surface, ID2D1Device* device,
                                                      uint32_t dpi) = 0;
  // A 96-dpi device context whose target is a new texture.
  virtual TComPtr<ID2D1DeviceContext> CreateTextureContext(uint32_t width, uint32_t height,
                                                           ID3D11Device* device, bool shared) = 0;
  // A CPU-readable copy of the device context's target.
  virtual TComPtr<ID2D1Bitmap1> CopyToCPUBitmap(ID2D1DeviceContext* context) = 0;
  // A new path helper (one reference) on the library's path factory; with a device matrix its
  // points snap to device pixel centres. ErrorLibrary when there is no factory.
  virtual Graphics::CD2DPathHelper* CreatePathHelper(const tq_matrix* matrix) = 0;

 protected:
  ~ID2DLibrary() = default;
};

}  // namespace OS

namespace Graphics {

using D2DCreateFactoryEntry = HRESULT (*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*, void**);

class CD2DLibrary final : public OS::ID2DLibrary, public OS::CLibT<D2DCreateFactoryEntry> {
 public:
  CD2DLibrary();
  ~CD2DLibrary();

  TComPtr<ID2D1Factory> CreateFactory() override;
  ISmartPtr<OS::CD2DContext> CreateContext() override;
  int32_t Reserved() override { return 0; }
  ISmartPtr<CD2DBitmapContext> CreateBitmapContext(uint32_t width, uint32_t height, const double& dpiX,
                                                   const double& dpiY, bool alphaOnly) override;
  // As CreateBitmapContext, over the caller's factory instead of a new one.
  ISmartPtr<CD2DBitmapContext> CreateBitmapContextOn(ID2D1Factory* factory, uint32_t width, uint32_t height,
                                                     const double& dpiX, const double& dpiY, bool alphaOnly);
  ISmartPtr<OS::CD2DContext> CreateContextOnDevice(ID2D1Device* device) override;
  Print::CD2DPrintControl* NewPrintControl(IUnknown* printTarget, float rasterDpi) override;
  TComPtr<ID2D1Device> CreateD2DDevice() override;
  TComPtr<IDXGISurface> CreateTextureSurface(uint32_t width, uint32_t height, uint32_t unused,
                                             TComPtr<ID2D1Device>& d2dDevice, ID3D11Device* device,
                                             bool shared) override;
  ISmartPtr<OS::CD2DContext> CreateSurfaceContext(IDXGISurface* surface, ID2D1Device* device,
                                                  uint32_t dpi) override;
  TComPtr<ID2D1DeviceContext> CreateTextureContext(uint32_t width, uint32_t height, ID3D11Device* device,
                                                   bool shared) override;
  TComPtr<ID2D1Bitmap1> CopyToCPUBitmap(ID2D1DeviceContext* context) override;
  CD2DPathHelper* CreatePathHelper(const tq_matrix* matrix) override;

 private:
  // Made on the first path helper and kept.
  std::mutex m_lock;
  TComPtr<ID2D1Factory> m_pathFactory;
};

}  // namespace Graphics
}  // namespace TQ
