// The stand-in's objects: one pixel store behind WIC bitmaps, textures, surfaces and bitmaps; sizes
// and resolutions; drawing-state blocks; the counted-object core; the fault hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

// These tests drive the Direct2D, WIC, DXGI and Direct3D entry points as a client would and check
// what comes back: pixels, sizes, result codes and reference counts. Drawing goes through a Canvas
// or a hand-built chain of devices, always between BeginDraw and EndDraw, and is read back through
// a mapping, a lock or the canvas's pixel arrays. Two settings outlive the objects of a test, the
// maximum bitmap size and the injected faults, so the tests that change them reset them for
// whatever runs next.
TEST(StandInCom, QueryInterfaceWalksTheInterfaceChainAndCountsReferences) {
  Canvas canvas(4, 4);
  TComPtr<IUnknown> unknown;
  TComPtr<ID2D1Resource> resource;
  TComPtr<ID2D1BitmapRenderTarget> bitmapTarget;
  // A render target is a resource but not a factory, so this request must fail and leave its
  // pointer empty.
  TComPtr<ID2D1Factory> notThere;
  EXPECT_EQ(S_OK, canvas.target.As(&unknown));
  EXPECT_EQ(S_OK, canvas.target.As(&resource));
  EXPECT_EQ(S_OK, canvas.target.As(&bitmapTarget));
  EXPECT_EQ(E_NOINTERFACE, canvas.target.As(&notThere));
  EXPECT_FALSE(notThere);
  // Seeded with a non-null value, so the null check below proves that a failed query writes the
  // pointer rather than leaving it alone.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, canvas.target->QueryInterface(ID2D1Brush::kIID, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_POINTER, canvas.target->QueryInterface(IUnknown::kIID, nullptr));
  // Resources keep their factory.
  TComPtr<ID2D1Factory> factory;
  canvas.target->GetFactory(factory.ReleaseAndGetAddressOf());
  EXPECT_EQ(static_cast<ID2D1Factory*>(canvas.factory.Get()), factory.Get());
  // AddRef returns the count after adding and Release the count after dropping, so the pair must
  // differ by exactly one and leave the target as it was.
  uint32_t count = canvas.target->AddRef();
  EXPECT_EQ(count - 1, canvas.target->Release());
}

// Pixels drawn through a device context over a texture are the pixels of the texture's surface,
// of a bitmap made over that surface, and of a CPU copy.
TEST(StandInObjects, OnePixelStoreIsSharedByTextureSurfaceBitmapAndTarget) {
  TComPtr<ID3D11Device> d3d;
  D3D_FEATURE_LEVEL level;
  // Direct2D can only share a Direct3D 11 device created with BGRA support.
  ASSERT_EQ(S_OK,
            D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                              nullptr, 0, D3D11_SDK_VERSION, d3d.ReleaseAndGetAddressOf(), &level, nullptr));
  // The fields go by position: 7 × 5 pixels, one mip level, one array slice, BGRA, one sample,
  // default usage, bindable as render target and shader resource, then no CPU access and no misc
  // flags.
  D3D11_TEXTURE2D_DESC desc = {7,
                               5,
                               1,
                               1,
                               DXGI_FORMAT_B8G8R8A8_UNORM,
                               {1, 0},
                               D3D11_USAGE_DEFAULT,
                               D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                               0,
                               0};
  TComPtr<ID3D11Texture2D> texture;
  ASSERT_EQ(S_OK, d3d->CreateTexture2D(&desc, nullptr, texture.ReleaseAndGetAddressOf()));
  TComPtr<IDXGISurface> surface;
  ASSERT_EQ(S_OK, texture.As(&surface));
  // The Direct2D device is built on the DXGI face of the same Direct3D device that owns the
  // texture; that is what lets the context draw into the texture's surface.
  TComPtr<IDXGIDevice> dxgi;
  ASSERT_EQ(S_OK, d3d.As(&dxgi));
  TComPtr<ID2D1Device> device;
  ASSERT_EQ(S_OK, D2D1CreateDevice(dxgi.Get(), nullptr, device.ReleaseAndGetAddressOf()));
  TComPtr<ID2D1DeviceContext> context;
  ASSERT_EQ(S_OK,
            device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.ReleaseAndGetAddressOf()));
  // The pixel format has to agree with the texture's, and the target option is what allows the
  // bitmap to be passed to SetTarget.
  auto properties =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET,
                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  TComPtr<ID2D1Bitmap1> targetBitmap;
  ASSERT_EQ(S_OK, context->CreateBitmapFromDxgiSurface(surface.Get(), &properties,
                                                       targetBitmap.ReleaseAndGetAddressOf()));
  // A new device context has no target, so this must come before BeginDraw.
  context->SetTarget(targetBitmap.Get());
  TComPtr<ID2D1SolidColorBrush> brush;
  ASSERT_EQ(S_OK,
            context->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0), nullptr, brush.ReleaseAndGetAddressOf()));
  context->BeginDraw();
  // Left, top, right, bottom: columns 2 and 3 of rows 1 and 2. The edges lie on pixel boundaries,
  // so covered pixels get the full colour with no antialiased blend.
  context->FillRectangle({2, 1, 4, 3}, brush.Get());
  ASSERT_EQ(S_OK, context->EndDraw());

  DXGI_MAPPED_RECT mapped;
  ASSERT_EQ(S_OK, surface->Map(&mapped, DXGI_MAP_READ));
  // Row 2, column 3 is the last pixel inside the rectangle. Rows are stepped by the mapped pitch,
  // which may exceed 7 × 4 bytes. BGRA bytes read as a little-endian word give 0xAARRGGBB, so
  // opaque green is 0xff00ff00.
  EXPECT_EQ(0xff00ff00u, *reinterpret_cast<uint32_t*>(mapped.pBits + 2 * mapped.Pitch + 3 * 4));
  // Nothing drew on the corner and nothing cleared it, so a texture created without initial data
  // has to start as zeros.
  EXPECT_EQ(0u, *reinterpret_cast<uint32_t*>(mapped.pBits));
  EXPECT_EQ(S_OK, surface->Unmap());

  // A bitmap's surface is the same store again.
  TComPtr<IDXGISurface> again;
  ASSERT_EQ(S_OK, targetBitmap->GetSurface(again.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, again->Map(&mapped, DXGI_MAP_READ));
  EXPECT_EQ(0xff00ff00u, *reinterpret_cast<uint32_t*>(mapped.pBits + 2 * mapped.Pitch + 3 * 4));
  again->Unmap();

  // A CPU-read copy maps; a plain bitmap does not.
  auto cpu = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  TComPtr<ID2D1Bitmap1> copy;
  ASSERT_EQ(S_OK, context->CreateBitmap({7, 5}, nullptr, 0, &cpu, copy.ReleaseAndGetAddressOf()));
  // The null point and null rectangle copy the whole 7 × 5 target to the origin. The context is
  // the source, so this reads whatever it currently has as its target.
  ASSERT_EQ(S_OK, copy->CopyFromRenderTarget(nullptr, context.Get(), nullptr));
  D2D1_MAPPED_RECT cpuMapped;
  ASSERT_EQ(S_OK, copy->Map(D2D1_MAP_OPTIONS_READ, &cpuMapped));
  EXPECT_EQ(0xff00ff00u, *reinterpret_cast<uint32_t*>(cpuMapped.bits + 2 * cpuMapped.pitch + 3 * 4));
  EXPECT_EQ(S_OK, copy->Unmap());
  EXPECT_EQ(E_INVALIDARG, targetBitmap->Map(D2D1_MAP_OPTIONS_READ, &cpuMapped));

  // A lost device fails the next pass.
  RemoveD3DDevice(d3d.Get());
  EXPECT_EQ(DXGI_ERROR_DEVICE_REMOVED, d3d->GetDeviceRemovedReason());
  // BeginDraw returns no result, so the loss can only be reported by EndDraw, even though nothing
  // was drawn in between.
  context->BeginDraw();
  EXPECT_EQ(D2DERR_RECREATE_TARGET, context->EndDraw());
}

// A DIP is 1/96 inch, so the size in DIPs is pixels × 96 / dpi: 200 pixels give 100 at 192 dpi and
// 266.67 at 72 dpi. The pixel size stays 200 throughout.
TEST(StandInObjects, SizesInDipsFollowTheResolution) {
  struct Case {
    float dpi;
    float dipWidth;
  };
  for (Case c : {Case{96, 200}, Case{192, 100}, Case{72, 266.6667f}}) {
    SCOPED_TRACE(c.dpi);
    Canvas canvas(200, 50, c.dpi);
    EXPECT_NEAR(c.dipWidth, canvas.target->GetSize().width, 0.001);
    EXPECT_EQ(200u, canvas.target->GetPixelSize().width);
    float x, y;
    canvas.target->GetDpi(&x, &y);
    EXPECT_EQ(c.dpi, x);
    // A 192-dpi bitmap is half its pixel size in DIPs, and draws so.
    uint32_t white[16];
    std::fill(std::begin(white), std::end(white), 0xffffffffu);
    TComPtr<ID2D1Bitmap> bitmap;
    // The 16 is the pitch in bytes, 4 pixels × 4 bytes. At 192 dpi the width is 4 × 96 / 192 = 2
    // DIPs.
    ASSERT_EQ(S_OK, canvas.target->CreateBitmap({4, 4}, white, 16,
                                                D2D1::BitmapProperties(D2D1::PixelFormat(), 192, 192),
                                                bitmap.ReleaseAndGetAddressOf()));
    EXPECT_EQ(2.0f, bitmap->GetSize().width);
  }
  Canvas canvas(16, 16);
  uint32_t white[16];
  std::fill(std::begin(white), std::end(white), 0xffffffffu);
  TComPtr<ID2D1Bitmap> bitmap;
  ASSERT_EQ(S_OK, canvas.target->CreateBitmap({4, 4}, white, 16,
                                              D2D1::BitmapProperties(D2D1::PixelFormat(), 192, 192),
                                              bitmap.ReleaseAndGetAddressOf()));
  canvas.target->BeginDraw();
  // With no destination rectangle the bitmap is drawn at the origin in its DIP size, 2 × 2.
  canvas.target->DrawBitmap(bitmap.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<uint8_t> alpha = canvas.Alpha();
  // One alpha byte a pixel, 16 to a row. Pixel (1, 1) is the last one under the 2 × 2 image and
  // (2, 2) lies just past its corner; were the resolution ignored, the image would be 4 × 4 and
  // cover both.
  EXPECT_EQ(255, alpha[1 * 16 + 1]);
  EXPECT_EQ(0, alpha[2 * 16 + 2]);
}

// An alpha target's rows are padded; its WIC bitmap reports the stride, so rows read back straight.
TEST(StandInObjects, AnAlphaTargetFivePixelsWideReadsBackUnshifted) {
  Canvas canvas(5, 4, 96, true);
  auto brush = canvas.Brush(0, 0, 0);
  canvas.target->BeginDraw();
  // Fills column 3 over the full height, so a wrong row step shows up as a misplaced column. With
  // a stride of 8, for example, row 1 keeps that column at byte 8 + 3 = 11, while stepping by the
  // width would look at byte 5 + 3 = 8.
  canvas.target->FillRectangle({3, 0, 4, 4}, brush.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  TComPtr<IWICBitmapLock> lock;
  ASSERT_EQ(S_OK, canvas.bitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()));
  uint32_t stride = 0, size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  EXPECT_GE(stride, 5u);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(x == 3 ? 255 : 0, data[y * stride + x]) << x << "," << y;
  }
  // A write lock waits for the readers.
  TComPtr<IWICBitmapLock> writer;
  EXPECT_EQ(WINCODEC_ERR_ALREADYLOCKED,
            canvas.bitmap->Lock(nullptr, WICBitmapLockWrite, writer.ReleaseAndGetAddressOf()));
  // A WIC lock has no unlock call: releasing the lock object ends it. The data pointer obtained
  // from it must not be used after this.
  lock = nullptr;
  EXPECT_EQ(S_OK, canvas.bitmap->Lock(nullptr, WICBitmapLockWrite, writer.ReleaseAndGetAddressOf()));
}

// All three settings are given one value, saved, then changed to another, so the final checks can
// pass only if RestoreDrawingState brings the saved values back. It also shows that the block
// holds a copy: the later setters do not alter it.
TEST(StandInObjects, DrawingStateBlocksRestoreTransformAndAntialiasing) {
  Canvas canvas(4, 4);
  TComPtr<ID2D1DrawingStateBlock> block;
  ASSERT_EQ(S_OK, canvas.factory->CreateDrawingStateBlock(block.ReleaseAndGetAddressOf()));
  canvas.target->SetTransform(D2D1::TranslationMatrix(3, 4));
  canvas.target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  canvas.target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
  canvas.target->SaveDrawingState(block.Get());
  canvas.target->SetTransform(D2D1::IdentityMatrix());
  canvas.target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  canvas.target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  canvas.target->RestoreDrawingState(block.Get());
  D2D1_MATRIX_3X2_F m;
  canvas.target->GetTransform(&m);
  EXPECT_EQ(3.0f, m._31);
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_ALIASED, canvas.target->GetAntialiasMode());
  EXPECT_EQ(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE, canvas.target->GetTextAntialiasMode());
}

// The compatible target is asked for in DIPs with no pixel size, so its pixels come from the
// parent's resolution: 10 × 20 DIPs at 192 dpi are 20 × 40 pixels.
TEST(StandInObjects, CompatibleTargetsTakeTheResolutionAndTheMaximumSizeIsASetting) {
  Canvas canvas(100, 100, 192);
  TComPtr<ID2D1BitmapRenderTarget> compatible;
  D2D1_SIZE_F size = {10, 20};
  ASSERT_EQ(S_OK, canvas.target->CreateCompatibleRenderTarget(&size, nullptr, nullptr,
                                                              D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                              compatible.ReleaseAndGetAddressOf()));
  EXPECT_EQ(20u, compatible->GetPixelSize().width);
  EXPECT_EQ(40u, compatible->GetPixelSize().height);
  EXPECT_EQ(16384u, canvas.target->GetMaximumBitmapSize());
  // The setting belongs to no particular target, and it takes effect on one that already exists.
  SetMaximumBitmapSize(64);
  EXPECT_EQ(64u, canvas.target->GetMaximumBitmapSize());
  TComPtr<ID2D1Bitmap> bitmap;
  // One pixel over the limit of 64 in a single dimension is enough to be refused.
  EXPECT_EQ(D2DERR_MAX_TEXTURE_SIZE_EXCEEDED,
            canvas.target->CreateBitmap({65, 1}, nullptr, 0, D2D1::BitmapProperties(),
                                        bitmap.ReleaseAndGetAddressOf()));
  // Zero brings the default back. Left at 64, the limit would carry over into later tests.
  SetMaximumBitmapSize(0);
  EXPECT_EQ(16384u, canvas.target->GetMaximumBitmapSize());
  // Pixel stores beyond what one image can hold are refused, not attempted.
  TComPtr<IWICBitmap> huge;
  // 40000 × 40000 × 4 is 6.4 billion bytes, more than a 32-bit size can express. Any failure code
  // is accepted here.
  EXPECT_TRUE(FAILED(canvas.wic->CreateBitmap(40000, 40000, GUID_WICPixelFormat32bppPBGRA,
                                              WICBitmapCacheOnDemand, huge.ReleaseAndGetAddressOf())));
  // Formats the codecs know are memory bitmaps; others are refused.
  EXPECT_EQ(S_OK, canvas.wic->CreateBitmap(4, 4, GUID_WICPixelFormat24bppRGB, WICBitmapCacheOnDemand,
                                           huge.ReleaseAndGetAddressOf()));
  EXPECT_EQ(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT,
            canvas.wic->CreateBitmap(4, 4, WicPixelFormatGuid(0x19), WICBitmapCacheOnDemand,
                                     huge.ReleaseAndGetAddressOf()));
}

// Page-sized bitmaps reuse the memory of the one released before them: it must come back cleared
// like fresh memory, whatever was drawn in it, and a bitmap of another size must not get it.
TEST(StandInObjects, APageSizedBitmapAfterAnotherStartsCleared) {
  TComPtr<IWICImagingFactory> wic;
  ASSERT_EQ(S_OK, WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, wic.ReleaseAndGetAddressOf()));
  // Creates one bitmap, checks that it is all zeros, then dirties every byte. The lock and the
  // bitmap are released on return, lock first, so the next call can be handed the same memory with
  // this call's value still in it.
  auto fill = [&](uint32_t width, uint32_t height, uint8_t value, bool expectCleared) {
    TComPtr<IWICBitmap> bitmap;
    ASSERT_EQ(S_OK, wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand,
                                      bitmap.ReleaseAndGetAddressOf()));
    TComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(S_OK, bitmap->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()));
    uint32_t size = 0;
    uint8_t* data = nullptr;
    ASSERT_EQ(S_OK, lock->GetDataPointer(&size, &data));
    // Checked before the memory is touched: a block recycled from a smaller bitmap would be too
    // short. A failed ASSERT leaves only this lambda, and the remaining calls still run.
    ASSERT_GE(size, width * height * 4);
    if (expectCleared) {
      EXPECT_EQ(std::count(data, data + size, uint8_t{0}), static_cast<std::ptrdiff_t>(size)) << width << "x" << height;
    }
    // Overwrites the whole reported size, any row padding included, so leftovers anywhere in the
    // block would be caught by the next count.
    std::memset(data, value, size);
  };
  // 1200 × 1000 × 4 bytes: past the size taken straight from the system.
  fill(1200, 1000, 0xA5, true);
  // Same size as the bitmap just released, so this is the call that would see leftover 0xA5 bytes.
  fill(1200, 1000, 0x5A, true);
  // Same number of pixels in another shape, 1000 × 1200. The next call needs one row of 1200 × 4 =
  // 4800 bytes more than the first two did, and the last repeats that larger size.
  fill(1000, 1200, 0x77, true);
  fill(1200, 1001, 0x11, true);
  fill(1200, 1001, 0x22, true);
}

// A page-sized target over memory another page drew in shows none of it, whatever its first
// drawing call is: only a clear without a clip may leave the old pixels for itself to overwrite.
TEST(StandInObjects, APageSizedTargetAfterAnotherShowsNothingOfIt) {
  constexpr uint32_t kWidth = 1200, kHeight = 1000;  // past the size taken straight from the system
  // The different ways a pass can begin. Only ClearWhole and ClearTransparent overwrite every
  // pixel; after the other three, old contents would remain visible unless something else cleared
  // them.
  enum class First { ClearWhole, ClearTransparent, ClearInsideClip, Fill, Nothing };
  auto draw = [](Canvas& canvas, First first) {
    canvas.target->BeginDraw();
    switch (first) {
      case First::ClearWhole:
        canvas.target->Clear(D2D1::ColorF(0, 0, 1, 1));
        break;
      case First::ClearTransparent:
        canvas.target->Clear(D2D1::ColorF(0, 0, 0, 0));
        break;
      case First::ClearInsideClip:
        // Limits the following Clear to a 10 × 10 square. The aliased mode keeps its edge hard,
        // and the pop has to come before EndDraw.
        canvas.target->PushAxisAlignedClip(D2D1::RectF(0, 0, 10, 10), D2D1_ANTIALIAS_MODE_ALIASED);
        canvas.target->Clear(D2D1::ColorF(0, 0, 1, 1));
        canvas.target->PopAxisAlignedClip();
        break;
      case First::Fill:
        canvas.target->FillRectangle(D2D1::RectF(0, 0, 10, 10), canvas.Brush(0, 0, 1).Get());
        break;
      // A pass with no drawing at all must still end up showing an empty page.
      case First::Nothing:
        break;
    }
    EXPECT_EQ(S_OK, canvas.target->EndDraw());
  };
  for (First first : {First::ClearWhole, First::ClearTransparent, First::ClearInsideClip, First::Fill,
                      First::Nothing}) {
    SCOPED_TRACE(static_cast<int>(first));
    {
      // The page before: every pixel opaque red.
      Canvas before(kWidth, kHeight);
      before.target->BeginDraw();
      before.target->Clear(D2D1::ColorF(1, 0, 0, 1));
      EXPECT_EQ(S_OK, before.target->EndDraw());
    }
    // The page before has gone out of scope by now, so its memory is free to be handed to this
    // canvas of the same size.
    Canvas canvas(kWidth, kHeight);
    draw(canvas, first);
    const std::vector<uint8_t> pixels = canvas.Pixels();
    size_t red = 0;
    // Pixels are four bytes in BGRA order, so offset 2 is red. The calls under test draw only in
    // blue or transparent, so any red left must come from the page before.
    for (size_t i = 0; i < pixels.size(); i += 4) red += pixels[i + 2] != 0;
    EXPECT_EQ(red, 0u);
    // Outside the first call's square, a whole clear shows its colour and the rest nothing.
    const uint8_t alpha = first == First::ClearWhole ? 255 : 0;
    // The last pixel of the page, and then (500, 20): both are outside the 10 × 10 square.
    EXPECT_EQ(canvas.At(pixels, kWidth - 1, kHeight - 1), alpha);
    EXPECT_EQ(canvas.At(pixels, 500, 20), alpha);
    // Inside the square the whole clear, the clipped clear and the fill each leave opaque blue;
    // the transparent clear and the empty pass leave 0.
    EXPECT_EQ(canvas.At(pixels, 5, 5), first == First::ClearTransparent || first == First::Nothing ? 0 : 255);
  }
}

// Each creating and ending call can be made to fail as the platform would.
TEST(StandInHooks, InjectedFaultsFailTheirCallOnce) {
  // Pairs a hook with a function that makes the matching call and returns its result. The
  // functions are plain pointers, so the lambdas capture nothing and each builds and releases its
  // own objects.
  struct Case {
    StandInCall call;
    HRESULT (*make)();
  };
  const Case cases[] = {
      {StandInCall::CreateFactory,
       [] {
         TComPtr<ID2D1Factory> f;
         return D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, f.ReleaseAndGetAddressOf());
       }},
      {StandInCall::CreateImagingFactory,
       [] {
         TComPtr<IWICImagingFactory> f;
         return WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, f.ReleaseAndGetAddressOf());
       }},
      {StandInCall::CreateD3DHardware,
       [] {
         TComPtr<ID3D11Device> d;
         return D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                  D3D11_SDK_VERSION, d.ReleaseAndGetAddressOf(), nullptr, nullptr);
       }},
      {StandInCall::CreateD3DWarp,
       [] {
         TComPtr<ID3D11Device> d;
         return D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                  d.ReleaseAndGetAddressOf(), nullptr, nullptr);
       }},
      {StandInCall::CreateD3DSoftware,
       [] {
         TComPtr<ID3D11Device> d;
         return D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_SOFTWARE, nullptr, 0, nullptr, 0,
                                  D3D11_SDK_VERSION, d.ReleaseAndGetAddressOf(), nullptr, nullptr);
       }},
      {StandInCall::CreateWicBitmapRenderTarget,
       [] {
         Canvas canvas(4, 4);
         // A Canvas gives no result code, so the presence of its target stands for one. The loop
         // relies on this only for the call that should succeed.
         return canvas.target ? S_OK : E_FAIL;
       }},
      {StandInCall::EndDraw,
       [] {
         Canvas canvas(4, 4);
         canvas.target->BeginDraw();
         return canvas.target->EndDraw();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    // The high bit marks it as a failure code. The same value must come back unchanged from the
    // faulted call, which tells the injected failure from a real one.
    constexpr HRESULT kFault = static_cast<HRESULT>(0x8899000Bu);
    InjectStandInFault(c.call, kFault);
    if (c.call == StandInCall::CreateWicBitmapRenderTarget) {
      // The canvas reports the failure through its own expectations; check the call alone.
      TComPtr<ID2D1Factory> factory;
      // The factories and the bitmap are created while the fault is pending and must succeed: a
      // fault belongs to one kind of call and is not used up by others.
      ASSERT_EQ(S_OK, D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.ReleaseAndGetAddressOf()));
      TComPtr<IWICImagingFactory> wic;
      ASSERT_EQ(S_OK, WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, wic.ReleaseAndGetAddressOf()));
      TComPtr<IWICBitmap> bitmap;
      ASSERT_EQ(S_OK, wic->CreateBitmap(4, 4, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand,
                                        bitmap.ReleaseAndGetAddressOf()));
      TComPtr<ID2D1RenderTarget> target;
      EXPECT_EQ(kFault, factory->CreateWicBitmapRenderTarget(bitmap.Get(), D2D1::RenderTargetProperties(),
                                                             target.ReleaseAndGetAddressOf()));
      // A failed creation must leave the caller's pointer empty.
      EXPECT_FALSE(target);
    } else {
      EXPECT_EQ(kFault, c.make());
    }
    // The same call again, with nothing reset in between: the first failure has to have used the
    // fault up.
    EXPECT_EQ(S_OK, c.make());
  }
  // Drops any fault that was never consumed, so that it cannot surface in a later test.
  ClearStandInFaults();
}

}  // namespace
}  // namespace TQ::Platform::Test
