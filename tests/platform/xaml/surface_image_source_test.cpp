// The drawing face of the surface image source: what is drawn into the rectangle it hands out
// (at the offset it names) is the picture once it is closed; misuse and a lost device fail as the
// platform's would and never leave it open.

#include <gtest/gtest.h>

#include <vector>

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

// Opens `update`, lets `paint` draw into the surface handed out (without clearing it first) and
// closes it.
template <class Paint>
HRESULT PaintInto(CDevices& devices, ISurfaceImageSourceNative* source, const RECT& update, Paint paint) {
  TComPtr<IDXGISurface> surface;
  POINT offset = {};
  if (HRESULT hr = source->BeginDraw(update, surface.ReleaseAndGetAddressOf(), &offset); FAILED(hr))
    return hr;
  auto properties =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET,
                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  TComPtr<ID2D1Bitmap1> bitmap;
  EXPECT_EQ(S_OK, devices.context->CreateBitmapFromDxgiSurface(surface.Get(), &properties,
                                                               bitmap.ReleaseAndGetAddressOf()));
  devices.context->SetTarget(bitmap.Get());
  devices.context->SetTransform({1, 0, 0, 1, static_cast<float>(offset.x), static_cast<float>(offset.y)});
  devices.context->BeginDraw();
  paint(devices.context.Get());
  EXPECT_EQ(S_OK, devices.context->EndDraw());
  const HRESULT closed = source->EndDraw();
  devices.context->SetTarget(nullptr);
  return closed;
}

void Fill(ID2D1DeviceContext* context, D2D1_RECT_F rect, D2D1_COLOR_F colour) {
  TComPtr<ID2D1SolidColorBrush> brush;
  EXPECT_EQ(S_OK, context->CreateSolidColorBrush(colour, nullptr, brush.ReleaseAndGetAddressOf()));
  context->FillRectangle(rect, brush.Get());
}

// A 16 x 12 bitmap of `colour` with, unless `hole` is empty, a transparent hole.
TComPtr<ID2D1Bitmap> Sheet(ID2D1DeviceContext* context, uint32_t colour, RECT hole) {
  std::vector<uint32_t> pixels(16 * 12, colour);
  for (int32_t y = hole.top; y < hole.bottom; ++y)
    for (int32_t x = hole.left; x < hole.right; ++x) pixels[static_cast<size_t>(y) * 16 + x] = 0;
  TComPtr<ID2D1Bitmap> bitmap;
  EXPECT_EQ(S_OK, context->CreateBitmap(D2D1::SizeU(16, 12), pixels.data(), 16 * 4,
                                        D2D1::BitmapProperties(D2D1::PixelFormat(
                                            DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
                                        bitmap.ReleaseAndGetAddressOf()));
  return bitmap;
}

TEST(SurfaceImageSource, ThePictureIsExactlyWhatWasDrawnOverWholeAndPartialRectangles) {
  constexpr uint32_t kBlue = 0xff0000ff, kGreen = 0xff00ff00, kRed = 0xffff0000, kGrey = 0xff808080,
                     kWhite = 0xffffffff;
  const D2D1_COLOR_F blue = D2D1::ColorF(0, 0, 1), green = D2D1::ColorF(0, 1, 0), red = D2D1::ColorF(1, 0, 0),
                     white = D2D1::ColorF(1, 1, 1);
  CDevices devices;
  TComPtr<CSurfaceImageSourceNative> source = MakeSource(16, 12);
  ASSERT_EQ(S_OK, source->SetDevice(devices.dxgi.Get()));
  const RECT whole{0, 0, 16, 12};
  // Every pixel of the picture against the expected one.
  auto expect = [&](const char* step, auto expected) {
    SCOPED_TRACE(step);
    const CSurfaceSnapshot picture = source->Snapshot();
    int wrong = 0;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 16; ++x)
        if (picture.PixelAt(x, y) != expected(x, y) && ++wrong <= 3)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << picture.PixelAt(x, y) << " not "
                        << expected(x, y);
    EXPECT_EQ(0, wrong);
  };
  auto in = [](int32_t x, int32_t y, RECT r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  auto firstFrame = [&](int32_t x, int32_t y) { return in(x, y, {2, 2, 6, 6}) ? kGreen : kBlue; };

  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), whole, [&](ID2D1DeviceContext* c) {
              c->Clear(&blue);
              Fill(c, {2, 2, 6, 6}, green);
            }));
  expect("whole", firstFrame);
  // The surface handed out again holds the last frame: a drawing of part of it keeps the rest.
  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), whole, [&](ID2D1DeviceContext* c) {
              Fill(c, {8, 0, 16, 4}, red);
            }));
  auto secondFrame = [&](int32_t x, int32_t y) { return in(x, y, {8, 0, 16, 4}) ? kRed : firstFrame(x, y); };
  expect("whole, drawn in part", secondFrame);
  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), whole, [](ID2D1DeviceContext*) {}));
  expect("whole, nothing drawn", secondFrame);
  // Closings that fail show nothing; the surface still holds what was drawn into it.
  source->FailNextEndDraw(E_FAIL);
  EXPECT_EQ(E_FAIL, PaintInto(devices, source.Get(), whole, [&](ID2D1DeviceContext* c) {
              Fill(c, {0, 8, 4, 12}, white);
            }));
  expect("failed closing", secondFrame);
  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), whole, [](ID2D1DeviceContext*) {}));
  auto thirdFrame = [&](int32_t x, int32_t y) {
    return in(x, y, {0, 8, 4, 12}) ? kWhite : secondFrame(x, y);
  };
  expect("after the failed closing", thirdFrame);
  // A rectangle of part of the source replaces that part only.
  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), {4, 4, 12, 12}, [&](ID2D1DeviceContext* c) {
              Fill(c, {0, 0, 4, 8}, red);
            }));
  auto partial = [&](int32_t x, int32_t y) {
    if (!in(x, y, {4, 4, 12, 12})) return thirdFrame(x, y);
    return in(x, y, {4, 4, 8, 12}) ? kRed : 0u;
  };
  expect("partial", partial);
  // A whole sheet over the surface, opaque and then with a hole that shows the frame under it.
  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), whole, [&](ID2D1DeviceContext* c) {
              c->Clear(&green);
              c->DrawBitmap(Sheet(c, kGrey, {}).Get());
            }));
  expect("opaque sheet", [&](int32_t, int32_t) { return kGrey; });
  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), whole,
                            [&](ID2D1DeviceContext* c) { c->DrawBitmap(Sheet(c, kBlue, {}).Get()); }));
  expect("opaque sheet over the last", [&](int32_t, int32_t) { return kBlue; });
  ASSERT_EQ(S_OK, PaintInto(devices, source.Get(), whole, [&](ID2D1DeviceContext* c) {
              c->DrawBitmap(Sheet(c, kRed, {3, 3, 9, 7}).Get());
            }));
  expect("sheet with a hole", [&](int32_t x, int32_t y) { return in(x, y, {3, 3, 9, 7}) ? kBlue : kRed; });
  EXPECT_EQ(8u, source->PresentCount());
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
