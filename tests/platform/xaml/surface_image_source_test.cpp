// The drawing face of the surface image source: what is drawn into the rectangle it hands out
// (at the offset it names) is the picture once it is closed; misuse and a lost device fail as the
// platform's would and never leave it open.

#include <gtest/gtest.h>

#include "platform/d2d/d2d1.h"
#include "platform/xaml/surface_image_source_native.h"

namespace TQ::Platform::Xaml {
namespace {

struct CDevices {
  TComPtr<ID3D11Device> d3d;
  TComPtr<IDXGIDevice> dxgi;
  TComPtr<ID2D1DeviceContext> context;

  CDevices() {
    D3D_FEATURE_LEVEL level;
    EXPECT_EQ(S_OK, D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                      D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION,
                                      d3d.ReleaseAndGetAddressOf(), &level, nullptr));
    EXPECT_EQ(S_OK, d3d.As(&dxgi));
    TComPtr<ID2D1Device> device;
    EXPECT_EQ(S_OK, D2D1CreateDevice(dxgi.Get(), nullptr, device.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE,
                                                context.ReleaseAndGetAddressOf()));
  }

  // Opens the source, fills (x0, y0)–(x1, y1) of the rectangle in green as the on-screen surface
  // does (a translation by the offset), and closes it.
  HRESULT Draw(ISurfaceImageSourceNative* source, const RECT& update, D2D1_RECT_F fill) {
    TComPtr<IDXGISurface> surface;
    POINT offset = {-1, -1};
    if (HRESULT hr = source->BeginDraw(update, surface.ReleaseAndGetAddressOf(), &offset); FAILED(hr))
      return hr;
    auto properties =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET,
                                D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    TComPtr<ID2D1Bitmap1> bitmap;
    EXPECT_EQ(S_OK, context->CreateBitmapFromDxgiSurface(surface.Get(), &properties,
                                                         bitmap.ReleaseAndGetAddressOf()));
    context->SetTarget(bitmap.Get());
    context->SetTransform({1, 0, 0, 1, static_cast<float>(offset.x), static_cast<float>(offset.y)});
    TComPtr<ID2D1SolidColorBrush> brush;
    EXPECT_EQ(S_OK,
              context->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0), nullptr, brush.ReleaseAndGetAddressOf()));
    context->BeginDraw();
    const D2D1_COLOR_F blue = D2D1::ColorF(0, 0, 1);
    context->Clear(&blue);
    context->FillRectangle(fill, brush.Get());
    EXPECT_EQ(S_OK, context->EndDraw());
    const HRESULT closed = source->EndDraw();
    context->SetTarget(nullptr);
    return closed;
  }
};

TComPtr<CSurfaceImageSourceNative> MakeSource(int32_t width, int32_t height) {
  CSurfaceImageSourceNative* made = nullptr;
  EXPECT_EQ(S_OK, CSurfaceImageSourceNative::Create(width, height, &made));
  return TComPtr<CSurfaceImageSourceNative>::Adopt(made);
}

TEST(SurfaceImageSource, WhatIsDrawnAtTheOffsetBecomesThePictureWhenClosed) {
  for (const POINT offset : {POINT{0, 0}, POINT{7, 3}}) {
    SCOPED_TRACE(offset.x);
    CDevices devices;
    TComPtr<CSurfaceImageSourceNative> source = MakeSource(20, 10);
    source->SetUpdateOffsetForTesting(offset.x, offset.y);
    ASSERT_EQ(S_OK, source->SetDevice(devices.dxgi.Get()));
    EXPECT_EQ(0u, source->Snapshot().PixelAt(0, 0));
    ASSERT_EQ(S_OK, devices.Draw(source.Get(), {0, 0, 20, 10}, {2, 1, 5, 4}));
    CSurfaceSnapshot picture = source->Snapshot();
    EXPECT_EQ(20, picture.width);
    EXPECT_EQ(0xff00ff00u, picture.PixelAt(2, 1));
    EXPECT_EQ(0xff00ff00u, picture.PixelAt(4, 3));
    EXPECT_EQ(0xff0000ffu, picture.PixelAt(5, 4));
    EXPECT_EQ(0xff0000ffu, picture.PixelAt(19, 9));
    // A smaller rectangle later replaces only its part of the picture.
    ASSERT_EQ(S_OK, devices.Draw(source.Get(), {10, 5, 20, 10}, {0, 0, 1, 1}));
    picture = source->Snapshot();
    EXPECT_EQ(0xff00ff00u, picture.PixelAt(2, 1));
    EXPECT_EQ(0xff00ff00u, picture.PixelAt(10, 5));
    EXPECT_EQ(0xff0000ffu, picture.PixelAt(11, 6));
    EXPECT_EQ(2u, source->PresentCount());
  }
}

TEST(SurfaceImageSource, MisuseAndLostDevicesFailWithoutLeavingItOpen) {
  CDevices devices;
  TComPtr<CSurfaceImageSourceNative> source = MakeSource(8, 8);
  TComPtr<IDXGISurface> surface;
  POINT offset;
  // No device yet, a rectangle outside, closing what is not open.
  EXPECT_TRUE(FAILED(source->BeginDraw({0, 0, 8, 8}, surface.ReleaseAndGetAddressOf(), &offset)));
  ASSERT_EQ(S_OK, source->SetDevice(devices.dxgi.Get()));
  for (const RECT bad : {RECT{0, 0, 9, 8}, RECT{-1, 0, 8, 8}, RECT{4, 4, 4, 8}}) {
    EXPECT_EQ(E_INVALIDARG, source->BeginDraw(bad, surface.ReleaseAndGetAddressOf(), &offset));
  }
  EXPECT_TRUE(FAILED(source->EndDraw()));
  // Opening twice fails; the first opening stays until it is closed.
  ASSERT_EQ(S_OK, source->BeginDraw({0, 0, 8, 8}, surface.ReleaseAndGetAddressOf(), &offset));
  TComPtr<IDXGISurface> second;
  EXPECT_TRUE(FAILED(source->BeginDraw({0, 0, 8, 8}, second.ReleaseAndGetAddressOf(), &offset)));
  EXPECT_FALSE(second);
  EXPECT_EQ(S_OK, source->EndDraw());
  EXPECT_FALSE(source->IsDrawing());
  // An injected failure of the closing still closes.
  source->FailNextEndDraw(DXGI_ERROR_DEVICE_REMOVED);
  ASSERT_EQ(S_OK, source->BeginDraw({0, 0, 8, 8}, surface.ReleaseAndGetAddressOf(), &offset));
  EXPECT_EQ(DXGI_ERROR_DEVICE_REMOVED, source->EndDraw());
  EXPECT_FALSE(source->IsDrawing());
  EXPECT_EQ(1u, source->PresentCount());
  // A device lost while open fails the closing; a lost device fails every opening after it.
  ASSERT_EQ(S_OK, source->BeginDraw({0, 0, 8, 8}, surface.ReleaseAndGetAddressOf(), &offset));
  RemoveD3DDevice(devices.d3d.Get());
  EXPECT_EQ(DXGI_ERROR_DEVICE_REMOVED, source->EndDraw());
  EXPECT_EQ(DXGI_ERROR_DEVICE_REMOVED,
            source->BeginDraw({0, 0, 8, 8}, surface.ReleaseAndGetAddressOf(), &offset));
  EXPECT_FALSE(source->IsDrawing());
  // A new device serves again.
  CDevices fresh;
  ASSERT_EQ(S_OK, source->SetDevice(fresh.dxgi.Get()));
  EXPECT_EQ(S_OK, fresh.Draw(source.Get(), {0, 0, 8, 8}, {0, 0, 8, 8}));
  EXPECT_EQ(0xff00ff00u, source->Snapshot().PixelAt(7, 7));
}

TEST(SurfaceImageSource, RefusesSizesOutsideOneTo16384) {
  for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{16385, 1}, std::pair{1, 1 << 30}}) {
    CSurfaceImageSourceNative* made = reinterpret_cast<CSurfaceImageSourceNative*>(1);
    EXPECT_EQ(E_INVALIDARG, CSurfaceImageSourceNative::Create(w, h, &made));
    EXPECT_EQ(nullptr, made);
  }
  TComPtr<CSurfaceImageSourceNative> largest = MakeSource(16384, 1);
  EXPECT_EQ(16384, largest->Snapshot().width);
}

}  // namespace
}  // namespace TQ::Platform::Xaml
