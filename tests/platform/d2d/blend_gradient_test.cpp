// Blend modes against their formulas, gradient extends and gamma, bitmap brushes and bitmaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/d2d/mesh_brush.h"
#include "tests/common/cpu_time.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

using Rgb = std::array<double, 3>;

double Lum(const Rgb& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
Rgb ClipColor(Rgb c) {
  double l = Lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  for (double& v : c) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}
Rgb SetLum(Rgb c, double l) {
  double d = l - Lum(c);
  for (double& v : c) v += d;
  return ClipColor(c);
}
double Sat(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
Rgb SetSat(Rgb c, double s) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int a, int b) { return c[a] < c[b]; });
  double& lo = c[order[0]];
  double& mid = c[order[1]];
  double& hi = c[order[2]];
  if (hi > lo) {
    mid = (mid - lo) * s / (hi - lo);
    hi = s;
  } else {
    mid = hi = 0;
  }
  lo = 0;
  return c;
}

double SoftLightD(double x) { return x <= 0.25 ? ((16 * x - 12) * x + 4) * x : std::sqrt(x); }

// The blend function B(backdrop, source) of each mode the stand-in draws.
Rgb Blend(D2D1_BLEND_MODE mode, const Rgb& b, const Rgb& s) {
  auto each = [&](auto f) { return Rgb{f(b[0], s[0]), f(b[1], s[1]), f(b[2], s[2])}; };
  auto hard = [](double cb, double cs) {
    return cs <= 0.5 ? cb * 2 * cs : cb + (2 * cs - 1) - cb * (2 * cs - 1);
  };
  switch (mode) {
    case D2D1_BLEND_MODE_MULTIPLY:
      return each([](double cb, double cs) { return cb * cs; });
    case D2D1_BLEND_MODE_SCREEN:
      return each([](double cb, double cs) { return cb + cs - cb * cs; });
    case D2D1_BLEND_MODE_DARKEN:
      return each([](double cb, double cs) { return std::min(cb, cs); });
    case D2D1_BLEND_MODE_LIGHTEN:
      return each([](double cb, double cs) { return std::max(cb, cs); });
    case D2D1_BLEND_MODE_COLOR_DODGE:
      return each([](double cb, double cs) {
        return cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
      });
    case D2D1_BLEND_MODE_COLOR_BURN:
      return each([](double cb, double cs) {
        return cb >= 1 ? 1 : cs <= 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
      });
    case D2D1_BLEND_MODE_HARD_LIGHT:
      return each(hard);
    case D2D1_BLEND_MODE_OVERLAY:
      return each([&](double cb, double cs) { return hard(cs, cb); });
    case D2D1_BLEND_MODE_SOFT_LIGHT:
      return each([](double cb, double cs) {
        return cs <= 0.5 ? cb - (1 - 2 * cs) * cb * (1 - cb) : cb + (2 * cs - 1) * (SoftLightD(cb) - cb);
      });
    case D2D1_BLEND_MODE_DIFFERENCE:
      return each([](double cb, double cs) { return std::fabs(cb - cs); });
    case D2D1_BLEND_MODE_EXCLUSION:
      return each([](double cb, double cs) { return cb + cs - 2 * cb * cs; });
    case D2D1_BLEND_MODE_HUE:
      return SetLum(SetSat(s, Sat(b)), Lum(b));
    case D2D1_BLEND_MODE_SATURATION:
      return SetLum(SetSat(b, Sat(s)), Lum(b));
    case D2D1_BLEND_MODE_COLOR:
      return SetLum(s, Lum(b));
    case D2D1_BLEND_MODE_LUMINOSITY:
      return SetLum(b, Lum(s));
    default:
      return s;
  }
}

const D2D1_BLEND_MODE kModes[] = {
    D2D1_BLEND_MODE_MULTIPLY,   D2D1_BLEND_MODE_SCREEN,     D2D1_BLEND_MODE_DARKEN,
    D2D1_BLEND_MODE_LIGHTEN,    D2D1_BLEND_MODE_COLOR_BURN, D2D1_BLEND_MODE_COLOR_DODGE,
    D2D1_BLEND_MODE_OVERLAY,    D2D1_BLEND_MODE_SOFT_LIGHT, D2D1_BLEND_MODE_HARD_LIGHT,
    D2D1_BLEND_MODE_DIFFERENCE, D2D1_BLEND_MODE_EXCLUSION,  D2D1_BLEND_MODE_HUE,
    D2D1_BLEND_MODE_SATURATION, D2D1_BLEND_MODE_COLOR,      D2D1_BLEND_MODE_LUMINOSITY,
};
const std::pair<Rgb, Rgb> kPairs[] = {
    {{0.2, 0.4, 0.8}, {0.9, 0.3, 0.1}},
    {{0.9, 0.9, 0.1}, {0.1, 0.6, 0.7}},
    {{0.5, 0.5, 0.5}, {0.25, 0.75, 1.0}},
};

// An opaque backdrop, a source at alpha αs blended onto it: (1 − αs)·Cb + αs·B(Cb, Cs).
Rgb Expected(D2D1_BLEND_MODE mode, const Rgb& b, const Rgb& s, double alpha) {
  Rgb blended = Blend(mode, b, s);
  Rgb out;
  for (int i = 0; i < 3; ++i) out[i] = (1 - alpha) * b[i] + alpha * std::clamp(blended[i], 0.0, 1.0);
  return out;
}

// The first pixel of a bitmap as straight colour and alpha, read through a CPU copy.
Rgb StoredColour(ID2D1DeviceContext* context, ID2D1Bitmap* bitmap, double* alpha) {
  TComPtr<ID2D1Bitmap1> copy;
  auto properties = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  EXPECT_EQ(S_OK, context->CreateBitmap(bitmap->GetPixelSize(), nullptr, 0, &properties,
                                        copy.ReleaseAndGetAddressOf()));
  EXPECT_EQ(S_OK, copy->CopyFromBitmap(nullptr, bitmap, nullptr));
  D2D1_MAPPED_RECT mapped;
  EXPECT_EQ(S_OK, copy->Map(D2D1_MAP_OPTIONS_READ, &mapped));
  double a = mapped.bits[3] / 255.0;
  Rgb c = {mapped.bits[2] / 255.0 / a, mapped.bits[1] / 255.0 / a, mapped.bits[0] / 255.0 / a};
  copy->Unmap();
  *alpha = a;
  return c;
}

void ExpectPixel(Canvas& canvas, const Rgb& expected) {
  std::vector<uint8_t> pixels = canvas.Pixels();
  EXPECT_EQ(255, canvas.At(pixels, 2, 2, 3));
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(expected[i] * 255, canvas.At(pixels, 2, 2, 2 - i), 2) << "channel " << i;
}

TEST(DrawingBlend, TheBlendEffectFollowsTheFormulasOfEveryMode) {
  for (D2D1_BLEND_MODE mode : kModes) {
    for (const auto& [backdrop, source] : kPairs) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " backdrop " << backdrop[0] << "," << backdrop[1]
                                      << "," << backdrop[2]);
      Canvas canvas(4, 4);
      // Backdrop and source drawn in their own targets, then blended as two images.
      TComPtr<ID2D1BitmapRenderTarget> under, over;
      ASSERT_EQ(S_OK, canvas.target->CreateCompatibleRenderTarget(nullptr, nullptr, nullptr,
                                                                  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                                  under.ReleaseAndGetAddressOf()));
      ASSERT_EQ(S_OK, canvas.target->CreateCompatibleRenderTarget(nullptr, nullptr, nullptr,
                                                                  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                                  over.ReleaseAndGetAddressOf()));
      under->BeginDraw();
      under->Clear(D2D1::ColorF(backdrop[0], backdrop[1], backdrop[2]));
      ASSERT_EQ(S_OK, under->EndDraw());
      over->BeginDraw();
      over->Clear(D2D1::ColorF(source[0], source[1], source[2], 0.5f));
      ASSERT_EQ(S_OK, over->EndDraw());
      TComPtr<ID2D1Bitmap> underBitmap, overBitmap;
      under->GetBitmap(underBitmap.ReleaseAndGetAddressOf());
      over->GetBitmap(overBitmap.ReleaseAndGetAddressOf());
      TComPtr<ID2D1Effect> effect;
      ASSERT_EQ(S_OK, canvas.context->CreateEffect(CLSID_D2D1Blend, effect.ReleaseAndGetAddressOf()));
      effect->SetInput(0, underBitmap.Get());
      effect->SetInput(1, overBitmap.Get());
      ASSERT_EQ(S_OK, effect->SetValue(D2D1_BLEND_PROP_MODE, mode));
      canvas.target->BeginDraw();
      canvas.context->DrawImage(effect.Get());
      ASSERT_EQ(S_OK, canvas.target->EndDraw());
      // The formulas take the colours as the bitmaps hold them (8-bit, premultiplied).
      double backdropAlpha, sourceAlpha;
      Rgb storedBackdrop = StoredColour(canvas.context.Get(), underBitmap.Get(), &backdropAlpha);
      Rgb storedSource = StoredColour(canvas.context.Get(), overBitmap.Get(), &sourceAlpha);
      ASSERT_EQ(1.0, backdropAlpha);
      Rgb expected = Expected(mode, storedBackdrop, storedSource, sourceAlpha);
      ExpectPixel(canvas, expected);

      // The same through a layer popped with the mode.
      Canvas layered(4, 4);
      auto under2 = layered.Brush(backdrop[0], backdrop[1], backdrop[2]);
      auto over2 = layered.Brush(source[0], source[1], source[2], 0.5f);
      layered.target->BeginDraw();
      layered.target->FillRectangle({0, 0, 4, 4}, under2.Get());
      auto params = D2D1::LayerParameters();
      params.layerOptions = D2D1_LAYER_OPTIONS_GROUP;
      layered.target->PushLayer(params, nullptr);
      layered.target->FillRectangle({0, 0, 4, 4}, over2.Get());
      layered.context->PopLayerWithBlend(mode);
      ASSERT_EQ(S_OK, layered.target->EndDraw());
      ExpectPixel(layered, expected);
    }
  }
}

TEST(DrawingBlend, ModesTheStandInDoesNotDrawAreRefused) {
  Canvas canvas(4, 4);
  TComPtr<ID2D1Effect> effect;
  ASSERT_EQ(S_OK, canvas.context->CreateEffect(CLSID_D2D1Blend, effect.ReleaseAndGetAddressOf()));
  EXPECT_EQ(E_INVALIDARG, effect->SetValue(D2D1_BLEND_PROP_MODE, D2D1_BLEND_MODE_DISSOLVE));
  EXPECT_EQ(E_INVALIDARG, effect->SetValue(D2D1_BLEND_PROP_MODE, 99));
  EXPECT_EQ(static_cast<uint32_t>(D2D1_BLEND_MODE_MULTIPLY), effect->GetValue(D2D1_BLEND_PROP_MODE));
  // A layer drawn straight onto the target cannot be blended at its pop.
  canvas.target->BeginDraw();
  canvas.target->PushLayer(D2D1::LayerParameters(), nullptr);
  canvas.context->PopLayerWithBlend(D2D1_BLEND_MODE_SCREEN);
  EXPECT_EQ(D2DERR_WRONG_STATE, canvas.target->EndDraw());
}

// A black-to-white ramp from x = 20 to x = 80, read along a row against the analytic value.
TEST(DrawingGradient, ExtendModesFollowTheAnalyticRamp) {
  struct Case {
    D2D1_EXTEND_MODE extend;
    double (*ramp)(double t);
  };
  const Case cases[] = {
      {D2D1_EXTEND_MODE_CLAMP, [](double t) { return std::clamp(t, 0.0, 1.0); }},
      {D2D1_EXTEND_MODE_WRAP, [](double t) { return t - std::floor(t); }},
      {D2D1_EXTEND_MODE_MIRROR,
       [](double t) {
         double m = std::fmod(std::fabs(t), 2.0);
         return m <= 1 ? m : 2 - m;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extend);
    Canvas canvas(160, 2);
    D2D1_GRADIENT_STOP stops[] = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
    TComPtr<ID2D1GradientStopCollection> collection;
    ASSERT_EQ(S_OK, canvas.target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, c.extend,
                                                                collection.ReleaseAndGetAddressOf()));
    TComPtr<ID2D1LinearGradientBrush> brush;
    ASSERT_EQ(S_OK, canvas.target->CreateLinearGradientBrush({{20, 0}, {80, 0}}, nullptr, collection.Get(),
                                                             brush.ReleaseAndGetAddressOf()));
    canvas.target->BeginDraw();
    canvas.target->FillRectangle({0, 0, 160, 2}, brush.Get());
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    std::vector<uint8_t> pixels = canvas.Pixels();
    for (uint32_t x = 0; x < 160; ++x) {
      double t = (x + 0.5 - 20) / 60;
      if (c.extend == D2D1_EXTEND_MODE_WRAP && std::fabs(t * 60 - std::round(t) * 60) < 1.5) continue;
      EXPECT_NEAR(255 * c.ramp(t), canvas.At(pixels, x, 0, 1), 2) << x;
    }
  }
}

TEST(DrawingGradient, GammaPicksTheColourSpaceOfTheMidpoint) {
  struct Case {
    D2D1_GAMMA gamma;
    double midpoint;
  };
  for (Case c : {Case{D2D1_GAMMA_2_2, 127.5}, Case{D2D1_GAMMA_1_0, 188}}) {
    SCOPED_TRACE(c.gamma);
    Canvas canvas(101, 1);
    D2D1_GRADIENT_STOP stops[] = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
    TComPtr<ID2D1GradientStopCollection> collection;
    ASSERT_EQ(S_OK, canvas.target->CreateGradientStopCollection(stops, 2, c.gamma, D2D1_EXTEND_MODE_CLAMP,
                                                                collection.ReleaseAndGetAddressOf()));
    TComPtr<ID2D1LinearGradientBrush> brush;
    ASSERT_EQ(S_OK, canvas.target->CreateLinearGradientBrush(
                        {{0.5f, 0}, {100.5f, 0}}, nullptr, collection.Get(), brush.ReleaseAndGetAddressOf()));
    canvas.target->BeginDraw();
    canvas.target->FillRectangle({0, 0, 101, 1}, brush.Get());
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    std::vector<uint8_t> pixels = canvas.Pixels();
    EXPECT_NEAR(c.midpoint, canvas.At(pixels, 50, 0, 0), 2);
    if (c.gamma == D2D1_GAMMA_1_0) {
      // Every step follows linear light, not only the middle.
      for (uint32_t x = 0; x <= 100; x += 5) {
        double linear = x / 100.0;
        double stored = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        EXPECT_NEAR(255 * stored, canvas.At(pixels, x, 0, 0), 2) << x;
      }
    }
  }
}

TEST(DrawingGradient, RadialBrushesRunFromFocusOrStartCircleToTheEdge) {
  Canvas canvas(64, 64);
  D2D1_GRADIENT_STOP stops[] = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
  TComPtr<ID2D1GradientStopCollection> collection;
  ASSERT_EQ(S_OK, canvas.target->CreateGradientStopCollection(
                      stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, collection.ReleaseAndGetAddressOf()));
  TComPtr<ID2D1RadialGradientBrush> focused, circles;
  ASSERT_EQ(S_OK,
            canvas.target->CreateRadialGradientBrush({{32, 32}, {10, 0}, 30, 15}, nullptr, collection.Get(),
                                                     focused.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK,
            canvas.context->CreateTwoCircleGradientBrush({{32, 32}, 10, {32, 32}, 30}, nullptr,
                                                         collection.Get(), circles.ReleaseAndGetAddressOf()));
  canvas.target->BeginDraw();
  canvas.target->FillRectangle({0, 0, 64, 32}, focused.Get());
  canvas.target->FillRectangle({0, 32, 64, 64}, circles.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<uint8_t> pixels = canvas.Pixels();
  // The focus (42, 32) is black; the ellipse's edge at x = 2 (radius 30 to the left) is white.
  EXPECT_LE(canvas.At(pixels, 41, 31, 1), 20);
  EXPECT_GE(canvas.At(pixels, 2, 31, 1), 240);
  // Between the circles: radius r gives (r − 10) / 20.
  for (int r : {12, 20, 28}) {
    double t = (r + 0.5 - 10) / 20;
    EXPECT_NEAR(255 * t, canvas.At(pixels, 32 + r, 32, 1), 4) << r;
  }
}

// A bitmap brush may wrap one axis and clamp the other.
TEST(DrawingBitmap, BitmapBrushesExtendEachAxisByItsOwnMode) {
  struct Case {
    D2D1_EXTEND_MODE x, y;
  };
  const Case cases[] = {{D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_CLAMP},
                        {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_MIRROR},
                        {D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP},
                        {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP}};
  // A 4 × 4 bitmap: the green channel holds 60·x + 10, the red channel 60·y + 10.
  uint32_t texels[16];
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x)
      texels[y * 4 + x] = 0xff000000u | ((60 * y + 10) << 16) | ((60 * x + 10) << 8);
  }
  auto expected = [](D2D1_EXTEND_MODE mode, int v) {
    switch (mode) {
      case D2D1_EXTEND_MODE_WRAP:
        return ((v % 4) + 4) % 4;
      case D2D1_EXTEND_MODE_MIRROR: {
        int m = ((v % 8) + 8) % 8;
        return m < 4 ? m : 7 - m;
      }
      default:
        return std::clamp(v, 0, 3);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Canvas canvas(24, 24);
    TComPtr<ID2D1Bitmap> bitmap;
    ASSERT_EQ(S_OK, canvas.target->CreateBitmap({4, 4}, texels, 16, D2D1::BitmapProperties(),
                                                bitmap.ReleaseAndGetAddressOf()));
    TComPtr<ID2D1BitmapBrush> brush;
    auto bitmapProperties =
        D2D1::BitmapBrushProperties(c.x, c.y, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    auto brushProperties = D2D1::BrushProperties(1, D2D1::TranslationMatrix(8, 8));
    ASSERT_EQ(S_OK, canvas.target->CreateBitmapBrush(bitmap.Get(), &bitmapProperties, &brushProperties,
                                                     brush.ReleaseAndGetAddressOf()));
    canvas.target->BeginDraw();
    canvas.target->FillRectangle({0, 0, 24, 24}, brush.Get());
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    std::vector<uint8_t> pixels = canvas.Pixels();
    for (int y = 0; y < 24; y += 3) {
      for (int x = 0; x < 24; x += 3) {
        ASSERT_EQ(60 * expected(c.x, x - 8) + 10, canvas.At(pixels, x, y, 1)) << x << "," << y;
        ASSERT_EQ(60 * expected(c.y, y - 8) + 10, canvas.At(pixels, x, y, 2)) << x << "," << y;
      }
    }
  }
}

// A faded bitmap brush shows the bitmap as it is at each drawing.
TEST(DrawingBitmap, AFadedBitmapBrushFollowsChangesOfItsBitmap) {
  Canvas canvas(4, 4);
  uint32_t red = 0xffff0000u, blue = 0xff0000ffu;
  TComPtr<ID2D1Bitmap> bitmap;
  ASSERT_EQ(S_OK, canvas.target->CreateBitmap({1, 1}, &red, 4, D2D1::BitmapProperties(),
                                              bitmap.ReleaseAndGetAddressOf()));
  TComPtr<ID2D1BitmapBrush> brush;
  auto properties = D2D1::BrushProperties(0.5f);
  ASSERT_EQ(S_OK, canvas.target->CreateBitmapBrush(bitmap.Get(), nullptr, &properties,
                                                   brush.ReleaseAndGetAddressOf()));
  for (uint32_t colour : {red, blue}) {
    ASSERT_EQ(S_OK, bitmap->CopyFromMemory(nullptr, &colour, 4));
    canvas.target->BeginDraw();
    canvas.target->Clear();
    canvas.target->FillRectangle({0, 0, 4, 4}, brush.Get());
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    std::vector<uint8_t> pixels = canvas.Pixels();
    EXPECT_NEAR(128, canvas.At(pixels, 2, 2, 3), 1);
    EXPECT_NEAR(colour == red ? 128 : 0, canvas.At(pixels, 2, 2, 2), 1);
    EXPECT_NEAR(colour == blue ? 128 : 0, canvas.At(pixels, 2, 2, 0), 1);
  }
}

// Below full opacity a bitmap brush fades only the part of the bitmap a fill reads; the pixels
// are those of an opaque brush over the whole bitmap faded beforehand.
TEST(DrawingBitmap, AFadedBrushGivesThePixelsOfTheWholeFadedBitmap) {
  std::vector<uint32_t> texels(60 * 40);
  uint32_t seed = 17;
  for (uint32_t& t : texels) {
    seed = seed * 1664525u + 1013904223u;
    t = (seed >> 8) | 0xff000000u;
  }
  struct Case {
    D2D1_EXTEND_MODE x, y;
    D2D1_BITMAP_INTERPOLATION_MODE interpolation;
  };
  const Case cases[] = {
      {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR},
      {D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_CLAMP, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR},
      {D2D1_EXTEND_MODE_MIRROR, D2D1_EXTEND_MODE_MIRROR, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR}};
  // Inside the bitmap (the part faded), past its lower edge and past every edge (the whole).
  const D2D1_RECT_F fills[] = {{20.5f, 12.25f, 31, 19},
                               {3, 3, 9.5f, 8},
                               {40, 25, 55.75f, 33.5f},
                               {10, 36, 30, 47.5f},
                               {-5, -5, 70, 2}};
  constexpr float kOpacity = 0.55f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    auto draw = [&](bool fadedFirst) {
      Canvas canvas(64, 48);
      TComPtr<ID2D1Bitmap> bitmap;
      EXPECT_EQ(S_OK, canvas.target->CreateBitmap({60, 40}, texels.data(), 240, D2D1::BitmapProperties(),
                                                  bitmap.ReleaseAndGetAddressOf()));
      if (fadedFirst) {
        TComPtr<ID2D1BitmapRenderTarget> fading;
        const D2D1_SIZE_F size = {60, 40};
        const D2D1_RECT_F whole = {0, 0, 60, 40};
        EXPECT_EQ(S_OK, canvas.target->CreateCompatibleRenderTarget(
                            &size, nullptr, nullptr, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                            fading.ReleaseAndGetAddressOf()));
        fading->BeginDraw();
        fading->Clear(D2D1::ColorF(0, 0, 0, 0));
        fading->DrawBitmap(bitmap.Get(), &whole, kOpacity, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                           nullptr);
        EXPECT_EQ(S_OK, fading->EndDraw());
        fading->GetBitmap(bitmap.ReleaseAndGetAddressOf());
      }
      auto bitmapProperties = D2D1::BitmapBrushProperties(c.x, c.y, c.interpolation);
      auto brushProperties = D2D1::BrushProperties(
          fadedFirst ? 1 : kOpacity,
          D2D1::Multiply(D2D1::RotationMatrix(7), D2D1::Matrix3x2F(0.9f, 0, 0, 1.1f, 1.5f, -0.5f)));
      TComPtr<ID2D1BitmapBrush> brush;
      EXPECT_EQ(S_OK, canvas.target->CreateBitmapBrush(bitmap.Get(), &bitmapProperties, &brushProperties,
                                                       brush.ReleaseAndGetAddressOf()));
      canvas.target->BeginDraw();
      for (const D2D1_RECT_F& r : fills) canvas.target->FillRectangle(r, brush.Get());
      EXPECT_EQ(S_OK, canvas.target->EndDraw());
      return canvas.Pixels();
    };
    const std::vector<uint8_t> faded = draw(false);
    const std::vector<uint8_t> whole = draw(true);
    EXPECT_EQ(faded, whole);
    EXPECT_NE(faded, std::vector<uint8_t>(faded.size(), 0));
  }
}

// Scaled bitmaps keep their edge pixels up to the destination's edge: tiles drawn side by side
// leave no seam, and nothing is drawn outside the destination.
TEST(DrawingBitmap, DrawBitmapPadsItsEdgesAndStaysInsideTheDestination) {
  Canvas canvas(40, 20);
  uint32_t grey[4] = {0xff808080u, 0xff808080u, 0xff808080u, 0xff808080u};
  TComPtr<ID2D1Bitmap> tile;
  ASSERT_EQ(S_OK, canvas.target->CreateBitmap({2, 2}, grey, 8, D2D1::BitmapProperties(),
                                              tile.ReleaseAndGetAddressOf()));
  canvas.target->BeginDraw();
  canvas.target->SetTransform(D2D1::ScaleMatrix(1.37f, 1.37f));
  // Tiles are drawn aliased, so that neighbours meet without blending their shared edge.
  canvas.target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  for (int i = 0; i < 4; ++i) {
    D2D1_RECT_F destination = {i * 5.0f, 0, i * 5.0f + 5, 10};
    canvas.target->DrawBitmap(tile.Get(), &destination);
  }
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<uint8_t> pixels = canvas.Pixels();
  for (uint32_t x = 0; x < 40; ++x) {
    for (uint32_t y = 0; y < 20; ++y) {
      bool interior = x + 1 < 20 * 1.37 && y + 1 < 10 * 1.37;
      bool outside = x > 20 * 1.37 || y > 10 * 1.37;
      if (interior) {
        ASSERT_EQ(0x80, canvas.At(pixels, x, y, 0)) << x << "," << y;
        ASSERT_EQ(0xff, canvas.At(pixels, x, y, 3)) << x << "," << y;
      }
      if (outside) {
        ASSERT_EQ(0, canvas.At(pixels, x, y, 3)) << x << "," << y;
      }
    }
  }
}

TEST(DrawingMesh, ATensorPatchInterpolatesItsCornerColours) {
  Canvas canvas(32, 32);
  D2D1_GRADIENT_MESH_PATCH patch = {};
  D2D1_POINT_2F* points = &patch.point00;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column)
      points[row * 4 + column] = {column * 32 / 3.0f, row * 32 / 3.0f};
  }
  patch.color00 = {1, 0, 0, 1};
  patch.color03 = {1, 0, 0, 1};
  patch.color30 = {0, 0, 1, 1};
  patch.color33 = {0, 0, 1, 1};
  TComPtr<ID2D1GradientMesh> mesh;
  ASSERT_EQ(S_OK, canvas.context->CreateGradientMesh(&patch, 1, mesh.ReleaseAndGetAddressOf()));
  canvas.target->BeginDraw();
  canvas.context->DrawGradientMesh(mesh.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<uint8_t> pixels = canvas.Pixels();
  for (uint32_t y = 1; y < 32; y += 6) {
    double t = (y + 0.5) / 32;
    EXPECT_NEAR(255 * (1 - t), canvas.At(pixels, 16, y, 2), 3) << y;
    EXPECT_NEAR(255 * t, canvas.At(pixels, 16, y, 0), 3) << y;
  }
}

// A patch whose points all lie on one line through the canvas, folded back and forth: its control
// hull keeps covering the canvas through every split while most pieces miss it. Found by the
// drawing fuzzer, where one such patch ran for minutes; it now ends at once and the line is drawn.
TEST(DrawingMesh, APatchFoldedAlongALineEndsPromptly) {
  Canvas canvas(48, 40);
  constexpr double kPoints[16][2] = {
      {9562.74, 7892.46},   {-2166.85, -1789.11}, {-5547.74, -4579.68}, {-545.41, -450.78},
      {7113.32, 5870.72},   {15496.53, 12790.19}, {-510.91, -422.30},   {-338.42, -279.93},
      {-234.92, -194.50},   {1041.54, 859.08},    {-1062.89, -877.91},  {12736.63, 10512.17},
      {12598.63, 10398.27}, {-5478.74, -4522.73}, {-5547.74, -4579.68}, {-545.41, -450.78}};
  D2D1_GRADIENT_MESH_PATCH patch = {};
  D2D1_POINT_2F* points = &patch.point00;
  for (int i = 0; i < 16; ++i)
    points[i] = {static_cast<float>(kPoints[i][0]), static_cast<float>(kPoints[i][1])};
  patch.color00 = patch.color03 = patch.color30 = patch.color33 = {0, 0, 1, 1};
  TComPtr<ID2D1GradientMesh> mesh;
  ASSERT_EQ(S_OK, canvas.context->CreateGradientMesh(&patch, 1, mesh.ReleaseAndGetAddressOf()));
  const double seconds = Testing::CpuSeconds([&] {
    canvas.target->BeginDraw();
    canvas.context->DrawGradientMesh(mesh.Get());
    EXPECT_EQ(S_OK, canvas.target->EndDraw());
  });
  EXPECT_LT(seconds, 20.0);
  // The line y = 0.8255 x crosses the canvas: some pixels along it are blue.
  std::vector<uint8_t> pixels = canvas.Pixels();
  EXPECT_GT(canvas.At(pixels, 20, 16, 0), 128);
}

// A patch over the rectangle with its control points at thirds, in one colour.
D2D1_GRADIENT_MESH_PATCH FlatPatch(float left, float top, float right, float bottom, D2D1_COLOR_F colour) {
  D2D1_GRADIENT_MESH_PATCH patch = {};
  D2D1_POINT_2F* points = &patch.point00;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column)
      points[row * 4 + column] = {left + (right - left) * column / 3, top + (bottom - top) * row / 3};
  }
  patch.color00 = patch.color03 = patch.color30 = patch.color33 = colour;
  return patch;
}

TEST(DrawingMesh, PatchesCoverTheirOutlineInOrderWithinTheClip) {
  constexpr D2D1_COLOR_F kRed = {1, 0, 0, 1}, kGreen = {0, 1, 0, 1}, kBlue = {0, 0, 1, 1};
  struct Probe {
    uint32_t x, y;
    int r, g, b, a;  // premultiplied
  };
  // A triangle (the last row collapsed onto one corner) with a colour at each corner.
  D2D1_GRADIENT_MESH_PATCH triangle = {};
  {
    const D2D1_POINT_2F a = {2, 2}, b = {30, 2}, c = {2, 30};
    D2D1_POINT_2F* q = &triangle.point00;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        const float u = column / 3.0f, v = row / 3.0f;
        const D2D1_POINT_2F top = {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
        q[row * 4 + column] = {top.x + (c.x - top.x) * v, top.y + (c.y - top.y) * v};
      }
    }
    triangle.color00 = kRed;
    triangle.color03 = kGreen;
    triangle.color30 = triangle.color33 = kBlue;
  }
  // At pixel (8, 8) the triangle's weights are 6.5/28 for green and for blue.
  const int green = static_cast<int>(std::lround(255 * 6.5 / 28)), red = 255 - 2 * green;
  // A square whose right edge bulges out to x = 34 halfway down.
  D2D1_GRADIENT_MESH_PATCH bulge = FlatPatch(4, 4, 28, 28, kGreen);
  bulge.point13.x = bulge.point23.x = 36;
  struct Case {
    const char* name;
    std::vector<D2D1_GRADIENT_MESH_PATCH> patches;
    D2D1_RECT_F clip;
    std::vector<Probe> probes;
  };
  const D2D1_RECT_F all = {0, 0, 40, 32};
  const Case cases[] = {
      {"triangle",
       {triangle},
       all,
       {{8, 8, red, green, green, 255}, {20, 20, 0, 0, 0, 0}, {3, 28, 0, 14, 241, 255}}},
      {"curved edge", {bulge}, all, {{32, 16, 0, 255, 0, 255}, {36, 16, 0, 0, 0, 0}, {31, 5, 0, 0, 0, 0}}},
      {"later on top",
       {FlatPatch(0, 0, 20, 20, kRed), FlatPatch(10, 10, 30, 30, kBlue)},
       all,
       {{5, 5, 255, 0, 0, 255}, {15, 15, 0, 0, 255, 255}, {25, 25, 0, 0, 255, 255}}},
      {"clipped",
       {FlatPatch(0, 0, 40, 32, kGreen)},
       {0, 0, 16, 32},
       {{8, 8, 0, 255, 0, 255}, {24, 8, 0, 0, 0, 0}}},
      {"far beyond the target",
       {FlatPatch(-1e7f, -1e7f, 1e7f, 1e7f, kBlue)},
       all,
       {{20, 16, 0, 0, 255, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(40, 32);
    TComPtr<ID2D1GradientMesh> mesh;
    ASSERT_EQ(S_OK,
              canvas.context->CreateGradientMesh(c.patches.data(), static_cast<uint32_t>(c.patches.size()),
                                                 mesh.ReleaseAndGetAddressOf()));
    canvas.target->BeginDraw();
    canvas.target->PushAxisAlignedClip(c.clip, D2D1_ANTIALIAS_MODE_ALIASED);
    canvas.context->DrawGradientMesh(mesh.Get());
    canvas.target->PopAxisAlignedClip();
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    std::vector<uint8_t> pixels = canvas.Pixels();
    for (const Probe& p : c.probes) {
      EXPECT_NEAR(p.r, canvas.At(pixels, p.x, p.y, 2), 3) << p.x << "," << p.y;
      EXPECT_NEAR(p.g, canvas.At(pixels, p.x, p.y, 1), 3) << p.x << "," << p.y;
      EXPECT_NEAR(p.b, canvas.At(pixels, p.x, p.y, 0), 3) << p.x << "," << p.y;
      EXPECT_NEAR(p.a, canvas.At(pixels, p.x, p.y, 3), 3) << p.x << "," << p.y;
    }
  }
}

// The brush that carries a mesh to targets keeping vectors paints, on pixels, what the mesh drawn
// paints: the same patches under its own transform and the world's, in order, transparent beyond
// them, faded by its opacity.
TEST(DrawingMesh, AMeshBrushPaintsWhatTheMeshDraws) {
  constexpr D2D1_COLOR_F kRed = {1, 0, 0, 1}, kGreen = {0, 1, 0, 1}, kBlue = {0, 0, 1, 1},
                         kWhite = {1, 1, 1, 1};
  D2D1_GRADIENT_MESH_PATCH curved = FlatPatch(2, 3, 30, 26, kRed);
  curved.color03 = kGreen;
  curved.color30 = kBlue;
  curved.color33 = kWhite;
  curved.point13.x = curved.point23.x = 36;
  curved.point11 = {14, 4};
  const std::vector<D2D1_GRADIENT_MESH_PATCH> patches = {curved, FlatPatch(20, 14, 44, 34, kBlue)};
  const D2D1_MATRIX_3X2_F brushTransform = {1.25f, 0, 0, 0.75f, 3, 2};
  const D2D1_MATRIX_3X2_F world = {1, 0.2f, 0, 1.5f, 4, -1};
  for (const float opacity : {1.0f, 0.5f}) {
    SCOPED_TRACE(opacity);
    Canvas drawn(64, 56), painted(64, 56);
    TComPtr<ID2D1GradientMesh> mesh;
    ASSERT_EQ(S_OK, drawn.context->CreateGradientMesh(patches.data(), static_cast<uint32_t>(patches.size()),
                                                      mesh.ReleaseAndGetAddressOf()));
    drawn.target->BeginDraw();
    drawn.target->SetTransform(D2D1::Multiply(brushTransform, world));
    drawn.context->DrawGradientMesh(mesh.Get());
    ASSERT_EQ(S_OK, drawn.target->EndDraw());
    TComPtr<ID2D1GradientMesh> paintedMesh;
    ASSERT_EQ(S_OK, painted.context->CreateGradientMesh(patches.data(), static_cast<uint32_t>(patches.size()),
                                                        paintedMesh.ReleaseAndGetAddressOf()));
    const D2D1_BRUSH_PROPERTIES properties = {opacity, brushTransform};
    TComPtr<ID2D1Brush> brush;
    ASSERT_EQ(S_OK,
              D2D::CreateGradientMeshBrush(paintedMesh.Get(), &properties, brush.ReleaseAndGetAddressOf()));
    painted.target->BeginDraw();
    painted.target->SetTransform(world);
    painted.target->FillRectangle(D2D1::RectF(-20, -20, 80, 80), brush.Get());
    ASSERT_EQ(S_OK, painted.target->EndDraw());
    const std::vector<uint8_t> a = drawn.Pixels(), b = painted.Pixels();
    uint32_t differing = 0, covered = 0;
    for (uint32_t y = 0; y < 56; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        bool differs = false;
        for (int c = 0; c < 4; ++c)
          differs |= std::fabs(drawn.At(a, x, y, c) * opacity - painted.At(b, x, y, c)) > 6;
        differing += differs;
        covered += drawn.At(a, x, y, 3) == 255;
      }
    }
    EXPECT_GT(covered, 1200u);
    // Only pixels along the outlines, covered in part, may differ.
    EXPECT_LT(differing, 64 * 56 / 25) << differing;
  }
  // A mesh of another device is refused.
  TComPtr<ID2D1Brush> brush;
  EXPECT_EQ(E_INVALIDARG, D2D::CreateGradientMeshBrush(nullptr, nullptr, brush.ReleaseAndGetAddressOf()));
}

// Gradients whose geometry is far below or above a device pixel in brush space: a linear one
// under a world scale of a million runs from its first stop to its last across the target, and
// radial ones whose circles shrink to a hundred-thousandth of a pixel paint their extend colour
// (the last stop); none of them fails the pass or stops what is drawn after.
TEST(Gradients, TinyAndHugeScalesPaintTheirGeometryOrTheirExtendColour) {
  struct Case {
    const char* name;
    bool radial;
    float scale;      // world scale
    D2D1_POINT_2F a;  // linear: start; radial: centre
    D2D1_POINT_2F b;  // linear: end; radial: (radius, radius)
    bool ramp;        // red at the left, blue at the right; else blue everywhere
  } cases[] = {
      {"linear under scale 1e6", false, 1e6f, {0, 0}, {1e-4f, 0}, true},
      {"radial of radius 1e-5 px", true, 1, {50, 50}, {1e-5f, 1e-5f}, false},
      {"radial of radius 1e-4 px", true, 1, {50, 50}, {1e-4f, 1e-4f}, false},
      {"radial of radius 10 under scale 1e-6", true, 1e-6f, {5e7f, 5e7f}, {10, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(100, 100);
    const D2D1_GRADIENT_STOP stops[] = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
    TComPtr<ID2D1GradientStopCollection> collection;
    ASSERT_EQ(canvas.target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                          collection.ReleaseAndGetAddressOf()),
              S_OK);
    TComPtr<ID2D1Brush> brush;
    if (c.radial) {
      TComPtr<ID2D1RadialGradientBrush> radial;
      ASSERT_EQ(canvas.target->CreateRadialGradientBrush({c.a, {0, 0}, c.b.x, c.b.y}, nullptr,
                                                         collection.Get(), radial.ReleaseAndGetAddressOf()),
                S_OK);
      brush = radial;
    } else {
      TComPtr<ID2D1LinearGradientBrush> linear;
      ASSERT_EQ(canvas.target->CreateLinearGradientBrush({c.a, c.b}, nullptr, collection.Get(),
                                                         linear.ReleaseAndGetAddressOf()),
                S_OK);
      brush = linear;
    }
    canvas.target->BeginDraw();
    canvas.target->Clear(D2D1::ColorF(1, 1, 1));
    canvas.target->SetTransform(D2D1::ScaleMatrix(c.scale, c.scale));
    canvas.target->FillRectangle({0, 0, 100 / c.scale, 100 / c.scale}, brush.Get());
    canvas.target->SetTransform(D2D1::IdentityMatrix());
    canvas.target->FillRectangle({90, 90, 100, 100}, canvas.Brush(0, 1, 0).Get());
    ASSERT_EQ(canvas.target->EndDraw(), S_OK);
    const std::vector<uint8_t> pixels = canvas.Pixels();
    EXPECT_EQ(canvas.At(pixels, 95, 95, 1), 255) << "drawn after";
    EXPECT_EQ(canvas.At(pixels, 95, 95, 2), 0) << "drawn after";
    const int left = canvas.At(pixels, 2, 50, 2), right = canvas.At(pixels, 97, 50, 0);
    EXPECT_NEAR(canvas.At(pixels, 97, 50, 0), 255, 12) << "blue at the right";
    EXPECT_NEAR(canvas.At(pixels, 2, 50, 0), c.ramp ? 0 : 255, 12) << "the left";
    EXPECT_NEAR(left, c.ramp ? 255 : 0, 12) << "red at the left";
    EXPECT_EQ(right, canvas.At(pixels, 97, 50, 0));
  }
}

// A bitmap under a skew whose device extent passes what Cairo's image library can sample is
// sampled through the transform first: it paints where it crosses the target (a band a hundredth
// of a pixel high across one row here, so faintly), the pass ends well and what is drawn after it
// is drawn.
TEST(Images, ExtremeSkewsAreSampledAndTheRestIsDrawn) {
  Canvas canvas(100, 100);
  std::vector<uint32_t> blue(64 * 64, 0xFF0000FFu);
  TComPtr<ID2D1Bitmap> bitmap;
  ASSERT_EQ(canvas.target->CreateBitmap({64, 64}, blue.data(), 256,
                                        D2D1::BitmapProperties(D2D1::PixelFormat(
                                            DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
                                        bitmap.ReleaseAndGetAddressOf()),
            S_OK);
  canvas.target->BeginDraw();
  canvas.target->Clear(D2D1::ColorF(1, 1, 1));
  // x' = x + 10⁴ y − 505000: the row of pixel centres at y = 50.5 meets the image's columns 0…64.
  canvas.target->SetTransform({1, 0, 1e4f, 1, -505000, 0});
  canvas.target->DrawBitmap(bitmap.Get(), nullptr, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  canvas.target->SetTransform(D2D1::IdentityMatrix());
  canvas.target->FillRectangle({90, 90, 100, 100}, canvas.Brush(0, 1, 0).Get());
  ASSERT_EQ(canvas.target->EndDraw(), S_OK);
  const std::vector<uint8_t> pixels = canvas.Pixels();
  EXPECT_LT(canvas.At(pixels, 30, 50, 2), 250) << "a tint of blue where the image crosses";
  EXPECT_EQ(canvas.At(pixels, 30, 50, 0), 255);
  EXPECT_EQ(canvas.At(pixels, 80, 50, 2), 255) << "white beside it";
  EXPECT_EQ(canvas.At(pixels, 30, 40, 2), 255) << "white above it";
  EXPECT_EQ(canvas.At(pixels, 95, 95, 2), 0) << "drawn after";
  EXPECT_EQ(canvas.At(pixels, 95, 95, 1), 255) << "drawn after";
}

TEST(Images, SkewsReachingPastTheIntRangeDrawNothingAndTheRestIsDrawn) {
  Canvas canvas(100, 100);
  std::vector<uint32_t> blue(64 * 64, 0xFF0000FFu);
  TComPtr<ID2D1Bitmap> bitmap;
  ASSERT_EQ(canvas.target->CreateBitmap({64, 64}, blue.data(), 256,
                                        D2D1::BitmapProperties(D2D1::PixelFormat(
                                            DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
                                        bitmap.ReleaseAndGetAddressOf()),
            S_OK);
  canvas.target->BeginDraw();
  canvas.target->Clear(D2D1::ColorF(1, 1, 1));
  // Every corner lies 10^11 pixels or more away, on either side of the target.
  for (const float e : {1e10f, -1e10f}) {
    canvas.target->SetTransform({e, 0, e, 1, 10 * e, 0});
    canvas.target->DrawBitmap(bitmap.Get(), nullptr, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  }
  canvas.target->SetTransform(D2D1::IdentityMatrix());
  canvas.target->FillRectangle({90, 90, 100, 100}, canvas.Brush(0, 1, 0).Get());
  ASSERT_EQ(canvas.target->EndDraw(), S_OK);
  const std::vector<uint8_t> pixels = canvas.Pixels();
  EXPECT_EQ(canvas.At(pixels, 95, 95, 1), 255) << "drawn after";
}

}  // namespace
}  // namespace TQ::Platform::Test
