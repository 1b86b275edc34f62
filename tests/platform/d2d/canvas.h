/*
 * Pairs an in-memory WIC bitmap with a Direct2D render target that draws into it, so a test can
 * draw and then read the result back as bytes. The constructor builds factory, bitmap, target and
 * device context in that order, since each needs the one before. Drawing goes through the target
 * or the context, and pixels are read from the bitmap once EndDraw has finished the pass. A
 * separate helper scores bytes against reference values.
 */
#pragma once
// A WIC bitmap with a render target over it, for the drawing stand-in's tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/d2d/d2d1.h"

namespace TQ::Platform::Test {

struct Canvas {
  TComPtr<ID2D1Factory1> factory;
  TComPtr<IWICImagingFactory> wic;
  TComPtr<IWICBitmap> bitmap;
  TComPtr<ID2D1RenderTarget> target;
  TComPtr<ID2D1DeviceContext> context;
  uint32_t width = 0;
  uint32_t height = 0;
  bool alphaOnly = false;

  Canvas(uint32_t w, uint32_t h, float dpi = 96, bool alpha = false) : width(w), height(h), alphaOnly(alpha) {
    EXPECT_EQ(S_OK, D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, wic.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK,
              wic->CreateBitmap(w, h, alpha ? GUID_WICPixelFormat8bppAlpha : GUID_WICPixelFormat32bppPBGRA,
                                WICBitmapCacheOnDemand, bitmap.ReleaseAndGetAddressOf()));
    auto props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(alpha ? DXGI_FORMAT_A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM,
                          D2D1_ALPHA_MODE_PREMULTIPLIED),
        dpi, dpi);
    EXPECT_EQ(S_OK,
              factory->CreateWicBitmapRenderTarget(bitmap.Get(), props, target.ReleaseAndGetAddressOf()));
    // The context is another interface on the same target, so a pass begun on one can be drawn
    // into through the other.
    EXPECT_EQ(S_OK, target.As(&context));
  }

  TComPtr<ID2D1SolidColorBrush> Brush(float r, float g, float b, float a = 1) {
    TComPtr<ID2D1SolidColorBrush> brush;
    EXPECT_EQ(S_OK, target->CreateSolidColorBrush(D2D1::ColorF(r, g, b, a), nullptr,
                                                  brush.ReleaseAndGetAddressOf()));
    return brush;
  }

  // The pixels, rows without gaps: BGRA premultiplied, or one alpha byte.
  std::vector<uint8_t> Pixels() {
    uint32_t bpp = alphaOnly ? 1 : 4;
    std::vector<uint8_t> pixels(size_t{width} * height * bpp);
    EXPECT_EQ(S_OK,
              bitmap->CopyPixels(nullptr, width * bpp, static_cast<uint32_t>(pixels.size()), pixels.data()));
    return pixels;
  }
  // Channel c (0 blue, 1 green, 2 red, 3 alpha) of pixel (x, y).
  uint8_t At(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y, int c = 3) const {
    // An alpha-only canvas ignores c. Otherwise, on a 64 wide canvas, the alpha of (2, 1) is byte
    // (64 + 2) * 4 + 3 = 267.
    return alphaOnly ? pixels[size_t{y} * width + x] : pixels[(size_t{y} * width + x) * 4 + c];
  }
  std::vector<uint8_t> Alpha() {
    std::vector<uint8_t> pixels = Pixels();
    std::vector<uint8_t> alpha(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) alpha[size_t{y} * width + x] = At(pixels, x, y);
    }
    return alpha;
  }
};

// Peak signal-to-noise ratio in decibels, higher being closer: a mean squared error of 1 gives
// about 48.1. Equal inputs would divide by zero, hence the fixed 99. The first input must not be
// empty, and b needs at least as many entries.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<double>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  double mse = sum / static_cast<double>(a.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace TQ::Platform::Test
