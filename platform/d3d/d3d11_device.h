#pragma once
// The graphics-device stand-in: devices are CPU devices. A texture is a block of CPU pixels (the
// same pixel store the drawing stand-in draws into), seen as a DXGI surface too; a depth-stencil
// texture is a block of 32-bit words (depth in the low 24 bits, stencil in the top 8). The
// immediate context keeps its pipeline state and clears views on the CPU; nothing is rasterised.
// Each driver type can be made to fail by a test hook (platform/d2d/stand_in_hooks.h).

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
constexpr uint32_t D3D11_BIND_VERTEX_BUFFER = 0x1;
constexpr uint32_t D3D11_BIND_INDEX_BUFFER = 0x2;
constexpr uint32_t D3D11_BIND_CONSTANT_BUFFER = 0x4;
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

struct D3D11_BUFFER_DESC {
  uint32_t ByteWidth;
  D3D11_USAGE Usage;
  uint32_t BindFlags;
  uint32_t CPUAccessFlags;
  uint32_t MiscFlags;
  uint32_t StructureByteStride;
};

enum D3D11_RESOURCE_DIMENSION : uint32_t {
  D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
  D3D11_RESOURCE_DIMENSION_BUFFER = 1,
  D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
};

enum D3D11_RTV_DIMENSION : uint32_t {
  D3D11_RTV_DIMENSION_UNKNOWN = 0,
  D3D11_RTV_DIMENSION_TEXTURE2D = 4,
};
struct D3D11_TEX2D_RTV {
  uint32_t MipSlice;
};
struct D3D11_RENDER_TARGET_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_RTV_DIMENSION ViewDimension;
  D3D11_TEX2D_RTV Texture2D;
};

enum D3D11_DSV_DIMENSION : uint32_t {
  D3D11_DSV_DIMENSION_UNKNOWN = 0,
  D3D11_DSV_DIMENSION_TEXTURE2D = 3,
};
struct D3D11_TEX2D_DSV {
  uint32_t MipSlice;
};
struct D3D11_DEPTH_STENCIL_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_DSV_DIMENSION ViewDimension;
  uint32_t Flags;
  D3D11_TEX2D_DSV Texture2D;
};

constexpr uint32_t D3D11_CLEAR_DEPTH = 0x1;
constexpr uint32_t D3D11_CLEAR_STENCIL = 0x2;

struct D3D11_VIEWPORT {
  float TopLeftX;
  float TopLeftY;
  float Width;
  float Height;
  float MinDepth;
  float MaxDepth;
};

enum D3D11_PRIMITIVE_TOPOLOGY : uint32_t {
  D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
  D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
  D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

// Limits of the pipeline's binding points.
constexpr uint32_t D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
constexpr uint32_t D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
constexpr uint32_t D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;

struct IDXGIAdapter;

struct ID3D11Resource : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x308);
  virtual void GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;

 protected:
  ~ID3D11Resource() = default;
};

struct ID3D11Texture2D : ID3D11Resource {
  using Base = ID3D11Resource;
  static constexpr IID kIID = StandInGuid(0x301);
  virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;

 protected:
  ~ID3D11Texture2D() = default;
};

// A buffer keeps its bytes on the CPU; nothing reads them here but the caller.
struct ID3D11Buffer : ID3D11Resource {
  using Base = ID3D11Resource;
  static constexpr IID kIID = StandInGuid(0x309);
  virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;

 protected:
  ~ID3D11Buffer() = default;
};

struct ID3D11View : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x30A);
  // The resource viewed, with a reference.
  virtual void GetResource(ID3D11Resource** resource) = 0;

 protected:
  ~ID3D11View() = default;
};

struct ID3D11RenderTargetView : ID3D11View {
  using Base = ID3D11View;
  static constexpr IID kIID = StandInGuid(0x30B);
  virtual void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) = 0;

 protected:
  ~ID3D11RenderTargetView() = default;
};

struct ID3D11DepthStencilView : ID3D11View {
  using Base = ID3D11View;
  static constexpr IID kIID = StandInGuid(0x30C);
  virtual void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) = 0;

 protected:
  ~ID3D11DepthStencilView() = default;
};

// The immediate context: the pipeline state it is given, kept with a reference on every bound
// object, and the clears, done at once. Counts past a binding point's limit, and views of other
// kinds of resource, are ignored, as the platform's runtime drops such calls.
struct ID3D11DeviceContext : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x30D);
  virtual void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                                  ID3D11DepthStencilView* depthStencil) = 0;
  // Every out-parameter may be null; views past the bound ones come back null.
  virtual void OMGetRenderTargets(uint32_t count, ID3D11RenderTargetView** views,
                                  ID3D11DepthStencilView** depthStencil) = 0;
  virtual void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) = 0;
  // Without viewports, the count of bound ones; otherwise up to *count of them, and *count is
  // set to how many are bound.
  virtual void RSGetViewports(uint32_t* count, D3D11_VIEWPORT* viewports) = 0;
  virtual void IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers,
                                  const uint32_t* strides, const uint32_t* offsets) = 0;
  virtual void IAGetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer** buffers,
                                  uint32_t* strides, uint32_t* offsets) = 0;
  virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, uint32_t offset) = 0;
  virtual void IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, uint32_t* offset) = 0;
  virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
  virtual void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) = 0;
  // The colour's components stored as they are, each limited to 0 … 1 (blue, green, red, alpha
  // bytes for B8G8R8A8; alpha for A8).
  virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4]) = 0;
  // D3D11_CLEAR_DEPTH sets the low 24 bits to depth × 0xFFFFFF (depth limited to 0 … 1),
  // D3D11_CLEAR_STENCIL the top 8 to the stencil value.
  virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth,
                                     uint8_t stencil) = 0;
  // Every binding back to its default: no views, viewports or buffers, undefined topology.
  virtual void ClearState() = 0;
  virtual void Flush() = 0;

 protected:
  ~ID3D11DeviceContext() = default;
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
  // Only B8G8R8A8 and A8 textures, and D24S8 textures bound as depth-stencil only, of one level
  // and one sample; initial data is copied row by row.
  virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                  ID3D11Texture2D** texture) = 0;
  // S_OK while the device works; DXGI_ERROR_DEVICE_REMOVED after a test hook removed it.
  virtual HRESULT GetDeviceRemovedReason() = 0;
  virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
  // The one immediate context of the device, with a reference.
  virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
  // A buffer of ByteWidth bytes (at most 128 MiB), zeroed or copied from the initial data.
  virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                               ID3D11Buffer** buffer) = 0;
  // Over a texture of this device bound as render target; a description, when given, must name
  // the texture's format (or none) and mip slice 0.
  virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                         ID3D11RenderTargetView** view) = 0;
  // Over a D24S8 texture of this device bound as depth-stencil, likewise.
  virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                         ID3D11DepthStencilView** view) = 0;

 protected:
  ~ID3D11Device() = default;
};

// Makes a CPU device. The adapter and software module must be null; the first supported feature
// level of the list (11.1 and below) is reported. `context` receives null.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, uint32_t flags,
                          const D3D_FEATURE_LEVEL* featureLevels, uint32_t featureLevelCount,
                          uint32_t sdkVersion, ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** context);
