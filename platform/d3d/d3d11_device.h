#pragma once
// The graphics-device stand-in: devices are CPU devices. A texture is a block of CPU pixels (the
// same pixel store the drawing stand-in draws into), seen as a DXGI surface too. Each driver type
// can be made to fail by a test hook (platform/d2d/stand_in_hooks.h).

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/d3d/dxgi_format.h"

enum D3D_DRIVER_TYPE : uint32_t {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5,
};
enum D3D_FEATURE_LEVEL : uint32_t {
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_9_2 = 0x9200,
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_10_0 = 0xa000,
  D3D_FEATURE_LEVEL_10_1 = 0xa100,
  D3D_FEATURE_LEVEL_11_0 = 0xb000,
  D3D_FEATURE_LEVEL_11_1 = 0xb100,
  D3D_FEATURE_LEVEL_12_0 = 0xc000,
  D3D_FEATURE_LEVEL_12_1 = 0xc100,
};
constexpr uint32_t D3D11_SDK_VERSION = 7;
constexpr uint32_t D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;

enum D3D11_USAGE : uint32_t {
  D3D11_USAGE_DEFAULT = 0,
  D3D11_USAGE_IMMUTABLE = 1,
  D3D11_USAGE_DYNAMIC = 2,
  D3D11_USAGE_STAGING = 3,
};
constexpr uint32_t D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr uint32_t D3D11_BIND_RENDER_TARGET = 0x20;
constexpr uint32_t D3D11_BIND_DEPTH_STENCIL = 0x40;
constexpr uint32_t D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX = 0x100;
constexpr uint32_t D3D11_RESOURCE_MISC_SHARED_NTHANDLE = 0x800;

struct DXGI_SAMPLE_DESC {
  uint32_t Count;
  uint32_t Quality;
};
struct D3D11_TEXTURE2D_DESC {
  uint32_t Width;
  uint32_t Height;
  uint32_t MipLevels;
  uint32_t ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  D3D11_USAGE Usage;
  uint32_t BindFlags;
  uint32_t CPUAccessFlags;
  uint32_t MiscFlags;
};
struct D3D11_SUBRESOURCE_DATA {
  const void* pSysMem;
  uint32_t SysMemPitch;
  uint32_t SysMemSlicePitch;
};
struct DXGI_SURFACE_DESC {
  uint32_t Width;
  uint32_t Height;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
};
struct DXGI_MAPPED_RECT {
  int32_t Pitch;
  uint8_t* pBits;
};
constexpr uint32_t DXGI_MAP_READ = 1;
constexpr uint32_t DXGI_MAP_WRITE = 2;

struct IDXGIAdapter;
struct ID3D11DeviceContext;

struct ID3D11Texture2D : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x301);
  virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;

 protected:
  ~ID3D11Texture2D() = default;
};

// A texture seen as a surface: its pixels can be mapped on the CPU.
struct IDXGISurface : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x302);
  virtual HRESULT GetDesc(DXGI_SURFACE_DESC* desc) = 0;
  virtual HRESULT Map(DXGI_MAPPED_RECT* mapped, uint32_t flags) = 0;
  virtual HRESULT Unmap() = 0;

 protected:
  ~IDXGISurface() = default;
};

struct IDXGIDevice : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x303);
  virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;  // E_NOTIMPL: no adapters here

 protected:
  ~IDXGIDevice() = default;
};
struct IDXGIDevice3 : IDXGIDevice {
  using Base = IDXGIDevice;
  static constexpr IID kIID = StandInGuid(0x304);
  virtual void Trim() = 0;

 protected:
  ~IDXGIDevice3() = default;
};

struct ID3D10Multithread : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x305);
  virtual void Enter() = 0;
  virtual void Leave() = 0;
  // Returns the previous setting.
  virtual bool SetMultithreadProtected(bool protect) = 0;
  virtual bool GetMultithreadProtected() = 0;

 protected:
  ~ID3D10Multithread() = default;
};

// A device also answers IDXGIDevice, IDXGIDevice3 and ID3D10Multithread.
struct ID3D11Device : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x306);
  // Only B8G8R8A8 and A8 textures of one level and one sample; initial data is copied row by row.
  virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                  ID3D11Texture2D** texture) = 0;
  // S_OK while the device works; DXGI_ERROR_DEVICE_REMOVED after a test hook removed it.
  virtual HRESULT GetDeviceRemovedReason() = 0;
  virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
  // No immediate context on a CPU device: null.
  virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;

 protected:
  ~ID3D11Device() = default;
};

// Makes a CPU device. The adapter and software module must be null; the first supported feature
// level of the list (11.1 and below) is reported. `context` receives null.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, uint32_t flags,
                          const D3D_FEATURE_LEVEL* featureLevels, uint32_t featureLevelCount,
                          uint32_t sdkVersion, ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** context);
