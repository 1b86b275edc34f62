// The 3D device over the stand-in's CPU device and swap chain: targets sized from a rectangle
// (and refused for sizes that are not sizes), clears of the colour and depth buffers, frames
// presented, meshes bound, the context's state reset, and the swap chain's own limits.

#include "engine/graphics/d2d/d3d_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "platform/d2d/stand_in_hooks.h"

namespace TQ::OS {
namespace {

using Graphics::CD3DLibrary;
using Graphics::CPlatformError;

// The platform code an action raises, or S_OK.
template <class F>
HRESULT PlatformErrorOf(F&& f) {
  try {
    // The action's return value is dropped, so a failing HRESULT that is returned rather than
    // thrown still reads as S_OK here. Exceptions of other types pass through to the test.
    f();
  } catch (const CPlatformError& e) {
    return e.GetCode();
  }
  return S_OK;
}

// Callers must expect a null chain when creation fails: an ASSERT cannot be used in a function
// that returns a value, so the EXPECT below records the failure and carries on.
TComPtr<IDXGISwapChain> NewSwapChain(ID3D11Device* device, uint32_t width, uint32_t height,
                                     uint32_t count = 2) {
  DXGI_SWAP_CHAIN_DESC desc{};
  desc.BufferDesc = {width, height, {60, 1}, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 0};
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = count;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  TComPtr<IDXGISwapChain> chain;
  EXPECT_EQ(CreateCPUSwapChain(device, &desc, chain.GetAddressOf()), S_OK);
  return chain;
}

// The 32-bit words of a mapped surface (pixels or depth words), row by row.
std::vector<uint32_t> Words(ID3D11Texture2D* texture) {
  // As() is a member of the smart pointer, so the raw texture is wrapped first. The caller keeps
  // its own reference.
  TComPtr<ID3D11Texture2D> held(texture);
  TComPtr<IDXGISurface> surface;
  EXPECT_EQ(held.As(&surface), S_OK);
  DXGI_SURFACE_DESC desc{};
  surface->GetDesc(&desc);
  DXGI_MAPPED_RECT mapped{};
  EXPECT_EQ(surface->Map(&mapped, DXGI_MAP_READ), S_OK);
  std::vector<uint32_t> words(size_t{desc.Width} * desc.Height);
  // Rows are copied one at a time because the mapped pitch may be larger than the row itself. A
  // surface 5 wide has 20 bytes of words per row, whatever the pitch, and the result holds no
  // padding. Both formats read here, B8G8R8A8 and D24S8, take 4 bytes per texel.
  for (uint32_t y = 0; y < desc.Height; ++y)
    std::memcpy(words.data() + size_t{y} * desc.Width, mapped.pBits + size_t{y} * uint32_t(mapped.Pitch),
                desc.Width * 4);
  surface->Unmap();
  return words;
}

TComPtr<ID3D11Texture2D> BackBuffer(IDXGISwapChain* chain) {
  // The reference GetBuffer hands out goes to the returned pointer. Where a test uses
  // BackBuffer(...).Get() inside a larger expression, the texture is held only until that
  // expression ends.
  TComPtr<ID3D11Texture2D> back;
  EXPECT_EQ(chain->GetBuffer(0, ID3D11Texture2D::kIID, reinterpret_cast<void**>(back.GetAddressOf())), S_OK);
  return back;
}

TComPtr<ID3D11Texture2D> FrontBuffer(IDXGISwapChain* chain) {
  // The front buffer is not reachable through IDXGISwapChain, so the chain is asked for the CPU
  // chain's interface. This works for a chain made by CreateCPUSwapChain, not for one that merely
  // wraps it without answering for that interface.
  TComPtr<ICPUSwapChain> cpu;
  EXPECT_EQ(TComPtr<IDXGISwapChain>(chain).As(&cpu), S_OK);
  TComPtr<ID3D11Texture2D> front;
  EXPECT_EQ(cpu->GetFrontBuffer(front.GetAddressOf()), S_OK);
  return front;
}

// A snapshot of what the context has bound. It owns references to the views, so they stay alive
// and their addresses stay comparable after the device has replaced them.
struct Bound {
  TComPtr<ID3D11RenderTargetView> target;
  TComPtr<ID3D11DepthStencilView> depth;
  uint32_t viewportCount = 0;
  D3D11_VIEWPORT viewport{};
};

Bound BoundState(ID3D11DeviceContext* context) {
  Bound b;
  context->OMGetRenderTargets(1, b.target.GetAddressOf(), b.depth.GetAddressOf());
  // The count goes in as the room available, one viewport, and comes back as the number bound.
  // That is how tests can expect 0 when no viewport was ever set.
  b.viewportCount = 1;
  context->RSGetViewports(&b.viewportCount, &b.viewport);
  return b;
}

// Gives each test its own loader and 3D device. The loader is declared first, so it is destroyed
// after the device it made.
class D3DDeviceTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the bodies can use the device and
  // its context without checking them again.
  void SetUp() override {
    device = loader.CreateD3DDevice();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->GetContext());
  }
  // Injected faults live outside the fixture. Clearing them here, which happens even when an
  // ASSERT ends a test early, keeps them from reaching the next test.
  void TearDown() override { Platform::ClearStandInFaults(); }
  ID3D11DeviceContext* context() { return device->GetContext(); }

  CD3DLibrary loader;
  ISmartPtr<CD3DDevice> device;
};

TEST_F(D3DDeviceTest, LoaderMakesEachDeviceOverAFreshDirect3DDevice) {
  // Both devices are held while they are compared, so different addresses do mean different
  // objects and not one address used twice.
  ISmartPtr<CD3DDevice> other = loader.CreateD3DDevice();
  ASSERT_TRUE(other);
  EXPECT_NE(other->GetDevice(), device->GetDevice());
  EXPECT_NE(device->GetDevice(), loader.GetDevice(false).Get());
  EXPECT_EQ(device->Reserved1(), 0);
  EXPECT_EQ(device->Reserved2(), 0);
  // No driver type gives a device: no 3D device either.
  for (auto call : {Platform::StandInCall::CreateD3DHardware, Platform::StandInCall::CreateD3DWarp,
                    Platform::StandInCall::CreateD3DSoftware})
    Platform::InjectStandInFault(call, E_FAIL);
  // The loader reports the failure as an empty pointer and does not throw. All three driver types
  // have to fail for that, which is why each call gets a fault.
  EXPECT_FALSE(loader.CreateD3DDevice());
}

// Tells two kinds of absence apart. Sizing and presenting need a swap chain and throw without one,
// while resetting and clearing only need a context and do nothing harmful when no targets exist.
TEST_F(D3DDeviceTest, WithoutASwapChainSizingAndPresentingRaiseThePointerError) {
  EXPECT_EQ(PlatformErrorOf([&] { device->ResizeTargets(tq_rect(0, 600, 800, 600)); }), E_POINTER);
  EXPECT_EQ(PlatformErrorOf([&] { device->Present(); }), E_POINTER);
  // Nothing to release, nothing to clear into.
  EXPECT_EQ(PlatformErrorOf([&] { device->Reset(); }), S_OK);
  EXPECT_EQ(PlatformErrorOf([&] { device->Clear(nullptr); }), S_OK);
  // A device object without a Direct3D device has no context.
  ISmartPtr<CD3DDevice> empty = MakeRef<CD3DDevice>(nullptr);
  // The same Clear(nullptr) that succeeded above throws here, because the missing piece is now the
  // context and not just the targets.
  EXPECT_EQ(PlatformErrorOf([&] { empty->Clear(nullptr); }), E_POINTER);
  EXPECT_EQ(PlatformErrorOf([&] { empty->SetMesh(nullptr); }), E_POINTER);
}

// The rectangle is given as left, top, width and height, with y growing upwards. The viewport's
// top is therefore top minus height: 600 - 600 = 0 for the first rectangle and 300.9 - 200.2 =
// 100.7 for the second.
TEST_F(D3DDeviceTest, ResizeTargetsSizesBuffersViewsAndAViewportBelowTheRectanglesTop) {
  // Starts with a size and a buffer count that differ from the usual ones, so the checks show that
  // resizing replaces the 64 by 32 size but keeps the three buffers.
  TComPtr<IDXGISwapChain> chain = NewSwapChain(device->GetDevice(), 64, 32, 3);
  device->SetSwapChain(chain.Get());
  ASSERT_EQ(device->ResizeTargets(tq_rect(0, 600, 800, 600)), S_OK);

  DXGI_SWAP_CHAIN_DESC desc{};
  chain->GetDesc(&desc);
  EXPECT_EQ(desc.BufferDesc.Width, 800u);
  EXPECT_EQ(desc.BufferDesc.Height, 600u);
  EXPECT_EQ(desc.BufferCount, 3u);
  // The view is on buffer 0; the depth buffer is D24S8 of the same size.
  TComPtr<ID3D11Resource> viewed;
  device->GetRenderTargetView()->GetResource(viewed.GetAddressOf());
  // The cast brings both sides to the same interface type, so that the pointers can be compared.
  EXPECT_EQ(static_cast<ID3D11Resource*>(BackBuffer(chain.Get()).Get()), viewed.Get());
  D3D11_TEXTURE2D_DESC depth{};
  ASSERT_TRUE(device->GetDepthBuffer());
  device->GetDepthBuffer()->GetDesc(&depth);
  EXPECT_EQ(depth.Width, 800u);
  EXPECT_EQ(depth.Height, 600u);
  EXPECT_EQ(depth.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
  EXPECT_EQ(depth.BindFlags, D3D11_BIND_DEPTH_STENCIL);

  Bound b = BoundState(context());
  EXPECT_EQ(b.target.Get(), device->GetRenderTargetView());
  EXPECT_EQ(b.depth.Get(), device->GetDepthStencilView());
  ASSERT_EQ(b.viewportCount, 1u);
  EXPECT_EQ(b.viewport.TopLeftX, 0.0f);
  EXPECT_EQ(b.viewport.TopLeftY, 0.0f);
  EXPECT_EQ(b.viewport.Width, 800.0f);
  EXPECT_EQ(b.viewport.Height, 600.0f);
  EXPECT_EQ(b.viewport.MinDepth, 0.0f);
  EXPECT_EQ(b.viewport.MaxDepth, 1.0f);

  // Again, smaller and elsewhere: new views, the old ones let go.
  ID3D11RenderTargetView* before = device->GetRenderTargetView();
  ASSERT_EQ(device->ResizeTargets(tq_rect(10.5, 300.9, 320.7, 200.2)), S_OK);
  // The snapshot b still holds the old view at this point, so the new view cannot have been given
  // the same address. Refreshing b before this check would take that guarantee away.
  EXPECT_NE(device->GetRenderTargetView(), before);
  chain->GetDesc(&desc);
  // Buffer sizes drop the fraction, 320.7 to 320 and 200.2 to 200, while the viewport below keeps
  // it.
  EXPECT_EQ(desc.BufferDesc.Width, 320u);
  EXPECT_EQ(desc.BufferDesc.Height, 200u);
  b = BoundState(context());
  EXPECT_EQ(b.target.Get(), device->GetRenderTargetView());
  EXPECT_FLOAT_EQ(b.viewport.TopLeftX, 10.5f);
  EXPECT_FLOAT_EQ(b.viewport.TopLeftY, 100.7f);
  EXPECT_FLOAT_EQ(b.viewport.Width, 320.7f);
}

TEST_F(D3DDeviceTest, SizesThatAreNotSizesAreRefusedAndChangeNothing) {
  TComPtr<IDXGISwapChain> chain = NewSwapChain(device->GetDevice(), 8, 8);
  device->SetSwapChain(chain.Get());
  // A valid size is set first, so that there are views, a depth buffer and a viewport whose
  // survival can be checked after each refusal.
  ASSERT_EQ(device->ResizeTargets(tq_rect(0, 48, 64, 48)), S_OK);
  ID3D11RenderTargetView* view = device->GetRenderTargetView();
  ID3D11Texture2D* depth = device->GetDepthBuffer();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each row breaks one rule. A NaN makes every ordered comparison false, so a plain "too small or
  // too large" check would let it through. 0.5 would truncate to 0 pixels, 1e10 does not fit in 32
  // bits, and 16385 is one past Direct3D 11's texture limit. The last two rows have good sizes but
  // an origin that would spoil the viewport.
  struct Case {
    const char* name;
    tq_rect rect;
  } cases[] = {
      {"NaN width", tq_rect(0, 10, nan, 10)},     {"NaN height", tq_rect(0, 10, 10, nan)},
      {"negative width", tq_rect(0, 10, -1, 10)}, {"negative height", tq_rect(0, 10, 10, -1)},
      {"zero width", tq_rect(0, 10, 0, 10)},      {"under a pixel", tq_rect(0, 10, 0.5, 10)},
      {"1e10 wide", tq_rect(0, 10, 1e10, 10)},    {"1e10 high", tq_rect(0, 1e10, 10, 1e10)},
      {"16385 wide", tq_rect(0, 10, 16385, 10)},  {"infinite", tq_rect(0, 10, inf, 10)},
      {"NaN origin", tq_rect(nan, 10, 10, 10)},   {"infinite top", tq_rect(0, inf, 10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device->ResizeTargets(c.rect), E_INVALIDARG);
    // The same pointers as before show that the rectangle is checked before any view or buffer is
    // let go. A check made after the release would still return E_INVALIDARG but fail here.
    EXPECT_EQ(device->GetRenderTargetView(), view);
    EXPECT_EQ(device->GetDepthBuffer(), depth);
    DXGI_SWAP_CHAIN_DESC desc{};
    chain->GetDesc(&desc);
    EXPECT_EQ(desc.BufferDesc.Width, 64u);
    EXPECT_EQ(desc.BufferDesc.Height, 48u);
    Bound b = BoundState(context());
    EXPECT_EQ(b.target.Get(), view);
    EXPECT_EQ(b.viewport.Width, 64.0f);
  }
  // The largest edge is a size.
  EXPECT_EQ(device->ResizeTargets(tq_rect(0, 1, 16384, 1)), S_OK);
}

// A swap chain of the tests' own over the stand-in's, that fails the step it is told to.
class CFailingSwapChain final : public Platform::TComObject<IDXGISwapChain> {
 public:
  // DepthTexture and Resize take effect in ResizeBuffers, Buffer and BufferWithoutTarget in
  // GetBuffer. Everything else is passed to the inner chain.
  enum Fault { None, DepthTexture, Resize, Buffer, BufferWithoutTarget };
  CFailingSwapChain(IDXGISwapChain* inner, ID3D11Device* device, Fault fault)
      : m_inner(inner), m_device(device), m_fault(fault) {}

  HRESULT Present(uint32_t sync, uint32_t flags) override { return m_inner->Present(sync, flags); }
  HRESULT GetBuffer(uint32_t index, REFIID iid, void** surface) override {
    if (m_fault == Buffer) return DXGI_ERROR_INVALID_CALL;
    if (m_fault == BufferWithoutTarget) {
      // A texture that cannot be a render target.
      const D3D11_TEXTURE2D_DESC desc = {
          4, 4, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE,
          0, 0};
      TComPtr<ID3D11Texture2D> texture;
      if (HRESULT hr = m_device->CreateTexture2D(&desc, nullptr, texture.GetAddressOf()); FAILED(hr))
        return hr;
      // QueryInterface takes a reference for the caller, so the texture outlives the local pointer
      // that is released on return.
      return texture->QueryInterface(iid, surface);
    }
    return m_inner->GetBuffer(index, iid, surface);
  }
  HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override { return m_inner->GetDesc(desc); }
  HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format,
                        uint32_t flags) override {
    // Returns before the inner chain is touched, so its buffers keep their old size.
    if (m_fault == Resize) return DXGI_ERROR_DEVICE_REMOVED;
    // The inner resize runs before the fault is injected, so that the fault cannot fall on
    // anything the resize allocates. The successful result is still returned, and the device goes
    // on to make its depth buffer.
    HRESULT hr = m_inner->ResizeBuffers(count, width, height, format, flags);
    // The next texture is the depth buffer.
    if (m_fault == DepthTexture)
      Platform::InjectStandInFault(Platform::StandInCall::CreateTexture, E_OUTOFMEMORY);
    return hr;
  }
  HRESULT GetLastPresentCount(uint32_t* count) override { return m_inner->GetLastPresentCount(count); }

 private:
  TComPtr<IDXGISwapChain> m_inner;
  TComPtr<ID3D11Device> m_device;
  Fault m_fault;
};

TEST_F(D3DDeviceTest, FailuresOfTheSwapChainEndResizingWhereTheyHappen) {
  // The rows reveal the order of work: buffers resized, depth buffer made, back buffer fetched,
  // view made, targets bound. A failed resize therefore leaves no depth buffer, while the two back
  // buffer failures leave one behind. A missing depth buffer alone is not an error: the result is
  // S_OK and the target is bound without it.
  struct Case {
    const char* name;
    CFailingSwapChain::Fault fault;
    HRESULT result;
    bool targetBound;
    bool depthMade;
  } cases[] = {
      {"no depth buffer", CFailingSwapChain::DepthTexture, S_OK, true, false},
      {"buffers not resized", CFailingSwapChain::Resize, DXGI_ERROR_DEVICE_REMOVED, false, false},
      {"no back buffer", CFailingSwapChain::Buffer, DXGI_ERROR_INVALID_CALL, false, true},
      {"no view on the back buffer", CFailingSwapChain::BufferWithoutTarget, E_INVALIDARG, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new device, so nothing bound or made by the previous case can satisfy its
    // checks.
    ISmartPtr<CD3DDevice> d = loader.CreateD3DDevice();
    ASSERT_TRUE(d);
    TComPtr<IDXGISwapChain> inner = NewSwapChain(d->GetDevice(), 16, 16);
    // Adopt takes over the reference the new object starts with. The wrapper in turn holds the
    // inner chain.
    TComPtr<IDXGISwapChain> chain =
        TComPtr<IDXGISwapChain>::Adopt(new CFailingSwapChain(inner.Get(), d->GetDevice(), c.fault));
    d->SetSwapChain(chain.Get());
    EXPECT_EQ(d->ResizeTargets(tq_rect(0, 32, 32, 32)), c.result);
    EXPECT_EQ(d->GetRenderTargetView() != nullptr, c.targetBound);
    EXPECT_EQ(d->GetDepthBuffer() != nullptr, c.depthMade);
    EXPECT_EQ(d->GetDepthStencilView() != nullptr, c.depthMade);
    Bound b = BoundState(d->GetContext());
    EXPECT_EQ(b.target != nullptr, c.targetBound);
    // Holds for every row: either no depth buffer was made, or resizing ended before the binding
    // step, even where the device already has a depth view.
    EXPECT_FALSE(b.depth);
    // The viewport is set only when the targets are bound.
    EXPECT_EQ(b.viewportCount, c.targetBound ? 1u : 0u);
    // A fault left over from this case must not strike while the next one creates its device and
    // chain.
    Platform::ClearStandInFaults();
  }
}

TEST_F(D3DDeviceTest, ClearFillsTheTargetWithTheColourAndTheDepthBufferWithOne) {
  TComPtr<IDXGISwapChain> chain = NewSwapChain(device->GetDevice(), 4, 4);
  device->SetSwapChain(chain.Get());
  // 5 by 3 differs from the chain's first size and gives 15 texels, the count checked for the
  // depth words below.
  ASSERT_EQ(device->ResizeTargets(tq_rect(0, 3, 5, 3)), S_OK);

  ColorRecord rgbaFloat{};
  rgbaFloat.tag = ColorTagRGBAFloat;
  rgbaFloat.SetFloat(0, 0.25f);
  rgbaFloat.SetFloat(1, 0.5f);
  rgbaFloat.SetFloat(2, 1.0f);
  rgbaFloat.SetFloat(3, 0.75f);
  ColorRecord rgb8{};
  rgb8.tag = ColorTagRGB8;
  rgb8.data[0] = 255, rgb8.data[1] = 0, rgb8.data[2] = 51;
  // Expected pixels are worked out per channel. For the float colour, 0.25 * 255 = 63.75 rounds to
  // 0x40, 0.5 gives 0x80, 1.0 gives 0xFF and alpha 0.75 gives 0xBF, hence 0xBF4080FF. Red is not
  // multiplied by alpha, which would have made it 0x30. The 8-bit colour has no alpha of its own
  // and comes out with 0xFF.
  struct Case {
    const char* name;
    const ColorRecord* colour;
    uint32_t pixel;  // B, G, R, A from the low byte
  } cases[] = {
      {"no colour: opaque black", nullptr, 0xFF000000u},
      {"float RGBA, stored as given", &rgbaFloat, 0xBF4080FFu},
      {"8-bit RGB, opaque", &rgb8, 0xFFFF0033u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->Clear(c.colour);
    // ASSERT stops at the first differing pixel instead of reporting one failure for each.
    for (uint32_t word : Words(BackBuffer(chain.Get()).Get())) ASSERT_EQ(word, c.pixel);
    const std::vector<uint32_t> depth = Words(device->GetDepthBuffer());
    ASSERT_EQ(depth.size(), 15u);
    // Depth is in the low 24 bits and stencil in the high 8, so this word is depth 1.0 with
    // stencil 0.
    for (uint32_t word : depth) ASSERT_EQ(word, 0x00FFFFFFu);
  }
}

TEST_F(D3DDeviceTest, PresentShowsTheBackBufferAndCountsFrames) {
  TComPtr<IDXGISwapChain> chain = NewSwapChain(device->GetDevice(), 4, 4);
  device->SetSwapChain(chain.Get());
  ASSERT_EQ(device->ResizeTargets(tq_rect(0, 2, 2, 2)), S_OK);
  // Starts at a value the chain would not report, so that reading 0 proves the call wrote it.
  uint32_t frames = 99;
  chain->GetLastPresentCount(&frames);
  EXPECT_EQ(frames, 0u);
  // Nothing has been presented yet, so the front buffer is still all zero. The opaque black found
  // after Present can then only have come from the cleared back buffer.
  for (uint32_t word : Words(FrontBuffer(chain.Get()).Get())) ASSERT_EQ(word, 0u);

  device->Clear(nullptr);
  EXPECT_EQ(device->Present(), S_OK);
  EXPECT_EQ(Words(FrontBuffer(chain.Get()).Get()), std::vector<uint32_t>(4, 0xFF000000u));
  EXPECT_EQ(device->Present(), S_OK);
  chain->GetLastPresentCount(&frames);
  EXPECT_EQ(frames, 2u);
  // A lost device presents nothing.
  Platform::RemoveD3DDevice(device->GetDevice());
  // A lost device is reported through the return value, unlike a missing swap chain, which throws.
  // The frame count must stay at 2.
  EXPECT_EQ(device->Present(), DXGI_ERROR_DEVICE_REMOVED);
  chain->GetLastPresentCount(&frames);
  EXPECT_EQ(frames, 2u);
}

TEST_F(D3DDeviceTest, ResetClearsTheContextAndLetsGoOfTheViewAndSwapChain) {
  TComPtr<IDXGISwapChain> chain = NewSwapChain(device->GetDevice(), 4, 4);
  device->SetSwapChain(chain.Get());
  ASSERT_EQ(device->ResizeTargets(tq_rect(0, 4, 4, 4)), S_OK);
  // Moves the topology off its default, so that finding it undefined afterwards shows the whole
  // context state was cleared and not just the targets.
  context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  device->Reset();
  EXPECT_FALSE(device->GetRenderTargetView());
  EXPECT_FALSE(device->GetSwapChain());
  Bound b = BoundState(context());
  EXPECT_FALSE(b.target);
  EXPECT_FALSE(b.depth);
  EXPECT_EQ(b.viewportCount, 0u);
  D3D11_PRIMITIVE_TOPOLOGY topology{};
  context()->IAGetPrimitiveTopology(&topology);
  EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED);
  // After a reset the device is back to having no swap chain. SetSwapChain and ResizeTargets are
  // needed before it can present again.
  EXPECT_EQ(PlatformErrorOf([&] { device->Present(); }), E_POINTER);
}

// Meshes of the tests' own.
class CPlainSubset final : public CRefCounter<I3DMeshSubset> {};

// A subset that offers buffers, as opposed to the plain one above. It holds its own references and
// the getters lend out raw pointers, which may be null, as the test of a subset without vertices
// requires.
class CBufferSubset final : public CRefCounter<I3DMeshSubsetEx> {
 public:
  CBufferSubset(ID3D11Buffer* vertices, uint32_t stride, ID3D11Buffer* indices)
      : m_vertices(vertices), m_stride(stride), m_indices(indices) {}
  ID3D11Buffer* GetVertexBuffer() override { return m_vertices.Get(); }
  uint32_t GetVertexStride() override { return m_stride; }
  ID3D11Buffer* GetIndexBuffer() override { return m_indices.Get(); }

 private:
  TComPtr<ID3D11Buffer> m_vertices;
  uint32_t m_stride;
  TComPtr<ID3D11Buffer> m_indices;
};

class CTestMesh final : public CRefCounter<I3DMesh> {
 public:
  explicit CTestMesh(int32_t kind) : m_kind(kind) {}
  int32_t GetPrimitiveKind() override { return m_kind; }
  uint32_t GetSubsetCount() override { return uint32_t(m_subsets.size()); }
  I3DMeshSubset* GetSubset(uint32_t i) override {
    return i < m_subsets.size() ? m_subsets[i].Get() : nullptr;
  }
  // Takes over the caller's reference without adding one, so it is meant for a freshly made object
  // that the caller does not release.
  void Add(I3DMeshSubset* subset) { m_subsets.push_back(ISmartPtr<I3DMeshSubset>::Adopt(subset)); }

 private:
  int32_t m_kind;
  std::vector<ISmartPtr<I3DMeshSubset>> m_subsets;
};

TComPtr<ID3D11Buffer> NewBuffer(ID3D11Device* device, uint32_t bytes, uint32_t bind) {
  const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DEFAULT, bind, 0, 0, 0};
  // The contents are filler, since the tests only compare which buffers are bound. CreateBuffer
  // copies them, so the vector can go when this function returns.
  std::vector<uint8_t> data(bytes, 7);
  const D3D11_SUBRESOURCE_DATA initial = {data.data(), 0, 0};
  TComPtr<ID3D11Buffer> buffer;
  EXPECT_EQ(device->CreateBuffer(&desc, &initial, buffer.GetAddressOf()), S_OK);
  return buffer;
}

TEST_F(D3DDeviceTest, SetMeshBindsTheBuffersOfSubsetsWithVerticesAndTheKindsTopology) {
  ID3D11Device* d3d = device->GetDevice();
  TComPtr<ID3D11Buffer> vertices = NewBuffer(d3d, 96, D3D11_BIND_VERTEX_BUFFER);
  TComPtr<ID3D11Buffer> indices = NewBuffer(d3d, 12, D3D11_BIND_INDEX_BUFFER);
  TComPtr<ID3D11Buffer> strayIndices = NewBuffer(d3d, 6, D3D11_BIND_INDEX_BUFFER);
  // The last kind is none of the named ones and maps to an undefined topology instead of raising
  // an error.
  struct Case {
    int32_t kind;
    D3D11_PRIMITIVE_TOPOLOGY topology;
  } cases[] = {
      {MeshTriangles, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
      {MeshLines, D3D11_PRIMITIVE_TOPOLOGY_LINELIST},
      {MeshPoints, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST},
      {3, D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    context()->ClearState();
    // No case expects a triangle strip, so the topology read back must have been set by SetMesh,
    // for the unknown kind too.
    context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    ISmartPtr<CTestMesh> mesh = MakeRef<CTestMesh>(c.kind);
    mesh->Add(new CBufferSubset(vertices.Get(), 24, indices.Get()));
    // Skipped: no buffers at all, and no vertex buffer (its index buffer is not bound).
    mesh->Add(new CPlainSubset());
    // Comes last on purpose: if its indices were bound, they would replace the good ones and the
    // check below would see them.
    mesh->Add(new CBufferSubset(nullptr, 12, strayIndices.Get()));
    device->SetMesh(mesh.Get());

    TComPtr<ID3D11Buffer> bound;
    uint32_t stride = 0, offset = 99;
    context()->IAGetVertexBuffers(0, 1, bound.GetAddressOf(), &stride, &offset);
    EXPECT_EQ(bound.Get(), vertices.Get());
    EXPECT_EQ(stride, 24u);
    EXPECT_EQ(offset, 0u);
    TComPtr<ID3D11Buffer> boundIndices;
    DXGI_FORMAT format{};
    context()->IAGetIndexBuffer(boundIndices.GetAddressOf(), &format, &offset);
    EXPECT_EQ(boundIndices.Get(), indices.Get());
    // Indices are taken as 16-bit, so the 12-byte buffer holds six of them.
    EXPECT_EQ(format, DXGI_FORMAT_R16_UINT);
    D3D11_PRIMITIVE_TOPOLOGY topology{};
    context()->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, c.topology);
  }
  // A mesh with no bindable subset leaves the assembler as it was.
  context()->ClearState();
  ISmartPtr<CTestMesh> bare = MakeRef<CTestMesh>(MeshLines);
  bare->Add(new CBufferSubset(nullptr, 12, strayIndices.Get()));
  // The mesh's kind is lines, yet the topology must stay undefined: it is set only along with a
  // subset that has vertices.
  device->SetMesh(bare.Get());
  TComPtr<ID3D11Buffer> none;
  context()->IAGetIndexBuffer(none.GetAddressOf(), nullptr, nullptr);
  EXPECT_FALSE(none);
  D3D11_PRIMITIVE_TOPOLOGY topology{};
  context()->IAGetPrimitiveTopology(&topology);
  EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED);
}

TEST(CPUSwapChainTest, RefusesWhatItCannotHold) {
  CD3DLibrary loader;
  TComPtr<ID3D11Device> device = loader.GetDevice(true);
  ASSERT_TRUE(device);
  TComPtr<IDXGISwapChain> chain = NewSwapChain(device.Get(), 8, 8);
  ASSERT_TRUE(chain);
  // The rows run in order on one chain. Only the last succeeds, so the description read afterwards
  // shows its 9 by 7. A count of 0 and an unknown format mean "keep the present one", and a width
  // of 0 asks for the window's size, which this chain has no window to take from.
  struct Case {
    const char* name;
    uint32_t count, width, height;
    DXGI_FORMAT format;
    HRESULT result;
  } resizes[] = {
      {"no window to size from", 0, 0, 8, DXGI_FORMAT_UNKNOWN, DXGI_ERROR_INVALID_CALL},
      {"past 16384", 0, 16385, 8, DXGI_FORMAT_UNKNOWN, E_INVALIDARG},
      {"17 buffers", 17, 8, 8, DXGI_FORMAT_UNKNOWN, E_INVALIDARG},
      {"another format", 0, 8, 8, DXGI_FORMAT_A8_UNORM, E_INVALIDARG},
      {"kept count and format", 0, 9, 7, DXGI_FORMAT_UNKNOWN, S_OK},
  };
  for (const Case& c : resizes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chain->ResizeBuffers(c.count, c.width, c.height, c.format, 0), c.result);
  }
  DXGI_SWAP_CHAIN_DESC desc{};
  chain->GetDesc(&desc);
  EXPECT_EQ(desc.BufferDesc.Width, 9u);
  EXPECT_EQ(desc.BufferDesc.Height, 7u);
  // Two is the count NewSwapChain uses by default, so neither the refused 17 nor the 0 of the last
  // resize replaced it.
  EXPECT_EQ(desc.BufferCount, 2u);
  // Only buffer 0 is handed out; a test present counts no frame; sync intervals stop at 4.
  void* buffer = nullptr;
  EXPECT_EQ(chain->GetBuffer(1, ID3D11Texture2D::kIID, &buffer), DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(chain->Present(0, DXGI_PRESENT_TEST), S_OK);
  EXPECT_EQ(chain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
  uint32_t frames = 99;
  chain->GetLastPresentCount(&frames);
  EXPECT_EQ(frames, 0u);

  DXGI_SWAP_CHAIN_DESC bad{};
  bad.BufferDesc = {8, 8, {0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 0};
  bad.SampleDesc = {1, 0};
  bad.BufferCount = 0;
  TComPtr<IDXGISwapChain> none;
  EXPECT_EQ(CreateCPUSwapChain(device.Get(), &bad, none.GetAddressOf()), E_INVALIDARG);
  // The count is made valid before the height is broken, so the second refusal cannot be put down
  // to the count.
  bad.BufferCount = 1;
  bad.BufferDesc.Height = 0;
  EXPECT_EQ(CreateCPUSwapChain(device.Get(), &bad, none.GetAddressOf()), E_INVALIDARG);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace TQ::OS
