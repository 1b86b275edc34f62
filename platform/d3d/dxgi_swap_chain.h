#pragma once
// The swap chain of the graphics-device stand-in: a CPU swap chain whose buffers are pixel
// stores. Buffer 0 is the back buffer that views are made on; Present copies it to the front
// buffer (what a window would show) and counts the frame. There is no window: a swap chain is
// made for a device with CreateCPUSwapChain, the way a composition panel would be given one.

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/d3d/d3d11_device.h"

struct DXGI_RATIONAL {
  uint32_t Numerator;
  uint32_t Denominator;
};
struct DXGI_MODE_DESC {
  uint32_t Width;
  uint32_t Height;
  DXGI_RATIONAL RefreshRate;
  DXGI_FORMAT Format;
  uint32_t ScanlineOrdering;
  uint32_t Scaling;
};
enum DXGI_SWAP_EFFECT : uint32_t {
  DXGI_SWAP_EFFECT_DISCARD = 0,
  DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
  DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
  DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};
constexpr uint32_t DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr uint32_t DXGI_MAX_SWAP_CHAIN_BUFFERS = 16;
// Present: check that presenting would work, without presenting.
constexpr uint32_t DXGI_PRESENT_TEST = 0x1;
// The largest edge of a swap chain's buffers.
constexpr uint32_t DXGI_MAX_SWAP_CHAIN_EDGE = 16384;

struct DXGI_SWAP_CHAIN_DESC {
  DXGI_MODE_DESC BufferDesc;
  DXGI_SAMPLE_DESC SampleDesc;
  uint32_t BufferUsage;
  uint32_t BufferCount;
  void* OutputWindow;
  int32_t Windowed;
  DXGI_SWAP_EFFECT SwapEffect;
  uint32_t Flags;
};

struct IDXGISwapChain : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x310);
  // Sync intervals above 4 are refused (DXGI_ERROR_INVALID_CALL).
  virtual HRESULT Present(uint32_t syncInterval, uint32_t flags) = 0;
  // Buffer 0 only, as ID3D11Texture2D, ID3D11Resource or IDXGISurface.
  virtual HRESULT GetBuffer(uint32_t index, REFIID iid, void** surface) = 0;
  virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
  // New buffers of that size (the old ones stay with whoever still holds them). A count of 0
  // and the format DXGI_FORMAT_UNKNOWN keep the current ones; a width or height of 0 has no
  // window to take its size from (DXGI_ERROR_INVALID_CALL); edges past 16384 and formats other
  // than B8G8R8A8 are refused (E_INVALIDARG). The frame count goes on.
  virtual HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format,
                                uint32_t flags) = 0;
  // How many frames were presented.
  virtual HRESULT GetLastPresentCount(uint32_t* count) = 0;

 protected:
  ~IDXGISwapChain() = default;
};

// The stand-in's own view of its swap chain: the picture last presented.
struct ICPUSwapChain : IDXGISwapChain {
  using Base = IDXGISwapChain;
  static constexpr IID kIID = StandInGuid(0x311);
  // Cleared (transparent black) until the first Present after a resize.
  virtual HRESULT GetFrontBuffer(ID3D11Texture2D** texture) = 0;

 protected:
  ~ICPUSwapChain() = default;
};

// A CPU swap chain for a stand-in device: B8G8R8A8 buffers of 1 … 16384 pixels a side, 1 … 16
// of them, one sample.
HRESULT CreateCPUSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc,
                           IDXGISwapChain** swapChain);
