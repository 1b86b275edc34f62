#pragma once
// Settings of the drawing stand-in, and the fault hooks through which tests make its creating and
// ending calls fail as the platform's would (a device that cannot be made, a lost device, a
// target the imaging bitmaps cannot carry).

#include <cstdint>

#include "platform/com/com_base.h"

struct ID3D11Device;

namespace TQ::Platform {

// The largest bitmap edge in pixels that targets report and accept; 0 restores the default 16384.
void SetMaximumBitmapSize(uint32_t pixels);
uint32_t MaximumBitmapSize();

// The calls a test can make fail.
enum class StandInCall : uint32_t {
  CreateFactory,         // D2D1CreateFactory
  CreateImagingFactory,  // WICCreateImagingFactory_Proxy
  CreateD3DHardware,     // D3D11CreateDevice, per driver type
  CreateD3DWarp,
  CreateD3DSoftware,
  CreateD3DReference,
  CreateD2DDevice,              // ID2D1Factory1::CreateDevice, D2D1CreateDevice
  CreateDeviceContext,          // ID2D1Device::CreateDeviceContext
  CreateWicBitmapRenderTarget,  // ID2D1Factory::CreateWicBitmapRenderTarget
  CreateDxgiSurfaceRenderTarget,
  CreateCompatibleRenderTarget,
  CreateBitmap,     // every bitmap of a target or device context
  CreateWICBitmap,  // IWICImagingFactory::CreateBitmap and CreateBitmapFromMemory
  CreateTexture,    // ID3D11Device::CreateTexture2D
  CreateBrush,      // brushes and gradient stop collections
  CreateGeometry,   // every geometry of a factory
  CreateStrokeStyle,
  CreateLayer,
  CreateEffect,
  CreateGradientMesh,
  CreateDrawingStateBlock,
  MapBitmap,           // ID2D1Bitmap1::Map, IDXGISurface::Map, IWICBitmap::Lock
  EndDraw,             // ID2D1RenderTarget::EndDraw (the pass still ends)
  CloseSink,           // ID2D1SimplifiedGeometrySink::Close
  CreateCommandList,   // ID2D1DeviceContext::CreateCommandList
  CreatePrintControl,  // ID2D1Device::CreatePrintControl
  Count
};

#if defined(TQ_FAULT_HOOKS)
// Test-only: the next `count` calls of `call` fail with `result` (a count of 0 clears the fault).
void InjectStandInFault(StandInCall call, HRESULT result, uint32_t count = 1);
void ClearStandInFaults();
// Used by the stand-in: the failure this call must report, or S_OK; takes one injected failure.
HRESULT TakeStandInFault(StandInCall call);

// Test-only: the device is lost. Its GetDeviceRemovedReason answers DXGI_ERROR_DEVICE_REMOVED and
// the passes of targets over its textures end with D2DERR_RECREATE_TARGET.
void RemoveD3DDevice(ID3D11Device* device);
#else
// Builds without the hooks: no call is ever made to fail.
inline HRESULT TakeStandInFault(StandInCall) { return S_OK; }
#endif

}  // namespace TQ::Platform
