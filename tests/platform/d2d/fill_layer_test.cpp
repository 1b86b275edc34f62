// Fills, hostile values, clips and layers of the drawing stand-in, against coverage computed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

// Draws on small canvases and compares the pixels with values worked out on the CPU or with a
// second drawing made by another route. For fills, DeviceQuad carries a rectangle to its device
// corners, and Coverage samples that quad through InConvex to get the reference alpha. Clip and
// layer tests derive the expected box or opacity directly. The transform and the stack of clips
// and layers are state of the target, so the order of set, push and pop calls decides what each
// test sees.
struct Pt {
  double x, y;
};

// Whether p lies inside the convex polygon (either winding).
bool InConvex(const std::vector<Pt>& polygon, Pt p) {
  // Holds the side found for the first edge whose line does not pass through p; later edges must
  // agree with it. That is why the corners may run either way round, but they must be listed in
  // order around the polygon.
  int sign = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    Pt a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    // The sign tells on which side of the edge p lies. For the edge (0,0) to (10,0), p = (5,2)
    // gives 10 * 2 = 20 and p = (5,-2) gives -20.
    double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    // A point on the line of an edge gives 0 and is not rejected by it, so points on the border
    // count as inside.
    if (s != 0) {
      if (sign != 0 && s != sign) return false;
      sign = s;
    }
  }
  return true;
}

// 16 × 16 supersampled coverage of a convex polygon, as alpha 0..255 per pixel.
std::vector<double> Coverage(const std::vector<Pt>& polygon, uint32_t width, uint32_t height) {
  // Rows follow each other from the top, the same layout as the canvas's alpha, so the two compare
  // index by index. The cast keeps the product out of 32-bit arithmetic.
  std::vector<double> alpha(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      int inside = 0;
      for (int j = 0; j < 16; ++j) {
        // Samples sit at the centres of the 256 cells of a pixel, from 0.03125 to 0.96875 along
        // each axis, so none lies on the pixel's own edge.
        for (int i = 0; i < 16; ++i) inside += InConvex(polygon, {x + (i + 0.5) / 16, y + (j + 0.5) / 16});
      }
      // All 256 samples inside give 255 and half of them give 127.5; the fraction is kept, not
      // rounded.
      alpha[size_t{y} * width + x] = inside * 255.0 / 256.0;
    }
  }
  return alpha;
}

// Lists the corners in order around the rectangle, as InConvex needs; an affine transform keeps
// that order and the convex shape.
std::vector<Pt> DeviceQuad(const D2D1_RECT_F& r, const D2D1_MATRIX_3X2_F& m) {
  std::vector<Pt> quad;
  for (D2D1_POINT_2F p : {D2D1_POINT_2F{r.left, r.top}, D2D1_POINT_2F{r.right, r.top},
                          D2D1_POINT_2F{r.right, r.bottom}, D2D1_POINT_2F{r.left, r.bottom}}) {
    // Points are row vectors, so _31 and _32 are the translation: under kRotated30 the point (0,0)
    // lands on (30,4). The products are taken in double because a corner at 1e9 would lose whole
    // pixels to float rounding.
    quad.push_back({p.x * double{m._11} + p.y * double{m._21} + m._31,
                    p.x * double{m._12} + p.y * double{m._22} + m._32});
  }
  return quad;
}

// The left matrix applies first: rotate, then shift. Without the shift, the corner (3.3, 30.6)
// used below would land near x = -12.4, left of the target; with it, x is about 17.6.
const D2D1_MATRIX_3X2_F kRotated30 = D2D1::Multiply(D2D1::RotationMatrix(30), D2D1::TranslationMatrix(30, 4));

TEST(DrawingFill, RectanglesMatchTheCoverageOracleAtScalesAndUnderRotation) {
  struct Case {
    const char* name;
    D2D1_RECT_F rect;
    D2D1_MATRIX_3X2_F world;
    float dpi;
  };
  const Case cases[] = {
      {"scale 1", {3.3f, 5.1f, 41.7f, 30.6f}, D2D1::IdentityMatrix(), 96},
      {"scale 3.7", {1.3f, 2.1f, 14.2f, 12.6f}, D2D1::ScaleMatrix(3.7f, 3.7f), 96},
      {"30 degrees", {3.3f, 5.1f, 41.7f, 30.6f}, kRotated30, 96},
      {"dpi 144", {3.3f, 5.1f, 31.7f, 20.6f}, D2D1::IdentityMatrix(), 144},
      // A vertex far outside reaches the target through the guard band unbent.
      {"vertex at 1e9", {2, 3, 1e9f, 22}, kRotated30, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(64, 64, c.dpi);
    auto brush = canvas.Brush(1, 0, 0);
    canvas.target->BeginDraw();
    canvas.target->SetTransform(c.world);
    canvas.target->FillRectangle(c.rect, brush.Get());
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    // The dpi scale comes after the world transform, as it does in the target. At 144 dpi the
    // factor is 1.5, so the right edge at 31.7 lands at 47.55 pixels.
    D2D1_MATRIX_3X2_F toDevice = D2D1::Multiply(c.world, D2D1::ScaleMatrix(c.dpi / 96, c.dpi / 96));
    EXPECT_GE(Psnr(canvas.Alpha(), Coverage(DeviceQuad(c.rect, toDevice), 64, 64)), 40.0);
  }
}

TEST(DrawingFill, AliasedFillsGiveOnlyOpaqueAndEmptyPixels) {
  Canvas canvas(48, 48);
  auto brush = canvas.Brush(0, 0, 1);
  canvas.target->BeginDraw();
  canvas.target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  canvas.target->SetTransform(kRotated30);
  canvas.target->FillRectangle({2.2f, 3.7f, 30.1f, 21.9f}, brush.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  int opaque = 0;
  for (uint8_t a : canvas.Alpha()) {
    ASSERT_TRUE(a == 0 || a == 255) << int{a};
    opaque += a == 255;
  }
  // The rectangle covers about 508 pixels, less the corner that the target's right edge cuts off.
  // The bound rules out an empty picture, which the loop above would accept.
  EXPECT_GT(opaque, 300);
}

// Every call with a bad value draws nothing, and the next good fill still draws.
TEST(DrawingFill, BadValuesDrawNothingAndLeaveTheTargetWorking) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and must make any extra value they
    // need themselves.
    void (*draw)(Canvas&, ID2D1Brush*);
  };
  const Case cases[] = {
      {"singular transform",
       [](Canvas& c, ID2D1Brush* b) {
         // A scale of 0 flattens the plane to a line and has no inverse. The identity is set again
         // afterwards because the loop's final fill uses whatever transform is left.
         c.target->SetTransform(D2D1::ScaleMatrix(0, 3));
         c.target->FillRectangle({0, 0, 10, 10}, b);
         c.target->SetTransform(D2D1::IdentityMatrix());
       }},
      {"NaN transform",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->SetTransform(D2D1::Matrix3x2F(1, 0, 0, 1, std::nanf(""), 0));
         c.target->FillRectangle({0, 0, 10, 10}, b);
         c.target->SetTransform(D2D1::IdentityMatrix());
       }},
      {"NaN coordinates",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->FillRectangle({std::nanf(""), 0, 10, 10}, b);
       }},
      {"infinite coordinates",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->FillRectangle({0, 0, std::numeric_limits<float>::infinity(), 10}, b);
       }},
      {"width NaN",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->DrawRectangle({2, 2, 10, 10}, b, std::nanf(""));
       }},
      {"width -1",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->DrawLine({2, 2}, {10, 10}, b, -1);
       }},
      {"radius -1",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->FillEllipse({{10, 10}, -1, 4}, b);
       }},
      {"rounded radius NaN",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->FillRoundedRectangle({{2, 2, 20, 20}, std::nanf(""), 2}, b);
       }},
      {"opacity NaN",
       [](Canvas& c, ID2D1Brush*) {
         // The bad opacity goes on a brush of its own, since the shared one must stay good for the
         // final fill.
         auto brush = c.Brush(1, 1, 1);
         brush->SetOpacity(std::nanf(""));
         c.target->FillRectangle({0, 0, 10, 10}, brush.Get());
       }},
      {"colour NaN",
       [](Canvas& c, ID2D1Brush*) {
         auto brush = c.Brush(std::nanf(""), 1, 1);
         c.target->FillRectangle({0, 0, 10, 10}, brush.Get());
       }},
      {"bitmap opacity NaN",
       [](Canvas& c, ID2D1Brush*) {
         TComPtr<ID2D1Bitmap> bitmap;
         uint32_t white = 0xffffffff;
         c.target->CreateBitmap({1, 1}, &white, 4, D2D1::BitmapProperties(), bitmap.ReleaseAndGetAddressOf());
         c.target->DrawBitmap(bitmap.Get(), nullptr, std::nanf(""));
       }},
      {"layer opacity NaN",
       [](Canvas& c, ID2D1Brush* b) {
         auto params = D2D1::LayerParameters();
         params.opacity = std::nanf("");
         c.target->PushLayer(params, nullptr);
         c.target->FillRectangle({0, 0, 10, 10}, b);
         // The pop is still due: a push with bad parameters counts as a push, and EndDraw must
         // return S_OK for this case. The clip of NaN below works the same way.
         c.target->PopLayer();
       }},
      {"clip of NaN",
       [](Canvas& c, ID2D1Brush* b) {
         c.target->PushAxisAlignedClip({0, std::nanf(""), 10, 10}, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
         c.target->FillRectangle({0, 0, 10, 10}, b);
         c.target->PopAxisAlignedClip();
       }},
      {"clear NaN",
       [](Canvas& c, ID2D1Brush*) {
         D2D1_COLOR_F colour = {std::nanf(""), 0, 0, 1};
         c.target->Clear(&colour);
       }},
      {"mesh of NaN",
       [](Canvas& c, ID2D1Brush*) {
         D2D1_GRADIENT_MESH_PATCH patch = {};
         patch.point12.x = std::nanf("");
         TComPtr<ID2D1GradientMesh> mesh;
         // The patch is refused at creation, so the draw call that follows has no mesh to draw and
         // must leave the pass unharmed.
         EXPECT_EQ(E_INVALIDARG, c.context->CreateGradientMesh(&patch, 1, mesh.ReleaseAndGetAddressOf()));
         c.context->DrawGradientMesh(mesh.Get());
       }},
  };
  (void)nan;
  (void)inf;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(24, 24);
    auto brush = canvas.Brush(1, 1, 1);
    canvas.target->BeginDraw();
    c.draw(canvas, brush.Get());
    // Read before EndDraw and before the good fill, so that only the bad call's effect is seen.
    std::vector<uint8_t> after = canvas.Alpha();
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t a) { return a == 0; }));
    canvas.target->FillRectangle({0, 0, 24, 24}, brush.Get());
    // A bad value is no error of the pass, unlike the misuse of push and pop tested further down.
    EXPECT_EQ(S_OK, canvas.target->EndDraw());
    after = canvas.Alpha();
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t a) { return a == 255; }));
  }
}

TEST(DrawingFill, AHugeRectangleFillsTheWholeTarget) {
  Canvas canvas(40, 30);
  auto brush = canvas.Brush(0, 1, 0);
  for (D2D1_MATRIX_3X2_F world : {D2D1::IdentityMatrix(), kRotated30}) {
    canvas.target->BeginDraw();
    // Both passes share one canvas, so the pixels of the first must go, or the second would pass
    // without drawing anything.
    canvas.target->Clear();
    canvas.target->SetTransform(world);
    canvas.target->FillRectangle({-1e7f, -1e7f, 1e7f, 1e7f}, brush.Get());
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    std::vector<uint8_t> alpha = canvas.Alpha();
    EXPECT_TRUE(std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; }));
  }
}

TEST(DrawingClip, AnAxisAlignedClipUnderRotationIsTheDeviceBoundingBox) {
  Canvas canvas(64, 64);
  auto brush = canvas.Brush(1, 1, 1);
  D2D1_RECT_F clip = {4, 6, 30, 20};
  canvas.target->BeginDraw();
  canvas.target->SetTransform(kRotated30);
  canvas.target->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_ALIASED);
  // The clip was placed when it was pushed. Going back to the identity lets the fill cover the
  // whole target, so only the clip limits what appears.
  canvas.target->SetTransform(D2D1::IdentityMatrix());
  canvas.target->FillRectangle({0, 0, 64, 64}, brush.Get());
  canvas.target->PopAxisAlignedClip();
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<Pt> quad = DeviceQuad(clip, kRotated30);
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (Pt p : quad) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  std::vector<uint8_t> alpha = canvas.Alpha();
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      // An aliased clip keeps a pixel when its centre lies inside. The box here runs from about
      // (23.46, 11.20) to (52.98, 36.32), so columns 23 to 52 and rows 11 to 35 are filled.
      bool inside = x + 0.5 > x0 && x + 0.5 < x1 && y + 0.5 > y0 && y + 0.5 < y1;
      ASSERT_EQ(inside ? 255 : 0, alpha[y * 64 + x]) << x << "," << y;
    }
  }
}

// The geometric mask is placed by the transform of the push, whatever is drawn afterwards; the
// same for a mask drawn as a clip and one applied to a layer's content at its pop.
TEST(DrawingLayer, AMaskKeepsTheTransformOfItsPush) {
  for (float opacity : {1.0f, 0.5f}) {
    SCOPED_TRACE(opacity);
    Canvas canvas(64, 32);
    auto brush = canvas.Brush(1, 1, 1);
    TComPtr<ID2D1RectangleGeometry> mask;
    ASSERT_EQ(S_OK, canvas.factory->CreateRectangleGeometry({0, 0, 10, 10}, mask.ReleaseAndGetAddressOf()));
    TComPtr<ID2D1Layer> layer;
    ASSERT_EQ(S_OK, canvas.target->CreateLayer(nullptr, layer.ReleaseAndGetAddressOf()));
    canvas.target->BeginDraw();
    canvas.target->SetTransform(D2D1::TranslationMatrix(30, 4));
    // The mask's own transform applies first, then the world transform of the push: 0..10 is
    // scaled to 0..20 and shifted to 30..50 across, and lands at 4..14 down. The other order would
    // start it at x = 60.
    canvas.target->PushLayer(
        D2D1::LayerParameters(D2D1::InfiniteRect(), mask.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                              D2D1::ScaleMatrix(2, 1), opacity),
        layer.Get());
    // A mask that followed later transforms would now appear at the top left corner instead.
    canvas.target->SetTransform(D2D1::IdentityMatrix());
    canvas.target->FillRectangle({0, 0, 64, 32}, brush.Get());
    canvas.target->PopLayer();
    ASSERT_EQ(S_OK, canvas.target->EndDraw());
    std::vector<uint8_t> alpha = canvas.Alpha();
    // Half opacity gives 127.5, which rounds to 128; the comparison allows one level either way.
    uint8_t in = static_cast<uint8_t>(std::lround(255 * opacity));
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        bool inside = x >= 30 && x < 50 && y >= 4 && y < 14;
        ASSERT_NEAR(inside ? in : 0, alpha[y * 64 + x], 1) << x << "," << y;
      }
    }
  }
}

TEST(DrawingLayer, LayerOpacityScalesItsContentInElevenSteps) {
  Canvas canvas(11, 4);
  auto brush = canvas.Brush(1, 1, 1);
  canvas.target->BeginDraw();
  for (int step = 0; step <= 10; ++step) {
    auto params = D2D1::LayerParameters();
    params.opacity = step / 10.0f;
    // Each step has its own layer and fills one column: step 3 puts opacity 0.3 in column 3, for
    // an alpha of about 76.5.
    canvas.target->PushLayer(params, nullptr);
    canvas.target->FillRectangle({static_cast<float>(step), 0, step + 1.0f, 4}, brush.Get());
    canvas.target->PopLayer();
  }
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<uint8_t> alpha = canvas.Alpha();
  // The canvas is 11 pixels wide, so step + 11 is the pixel of that column in the second row.
  for (int step = 0; step <= 10; ++step) EXPECT_NEAR(255.0 * step / 10, alpha[step + 11], 2) << step;
}

TEST(DrawingLayer, AGradientOpacityBrushFadesTheContent) {
  Canvas canvas(100, 4);
  auto brush = canvas.Brush(1, 0, 0);
  // Both stops are black and differ only in alpha, as an opacity brush takes nothing but alpha
  // from its colours.
  D2D1_GRADIENT_STOP stops[] = {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 1}}};
  TComPtr<ID2D1GradientStopCollection> collection;
  ASSERT_EQ(S_OK, canvas.target->CreateGradientStopCollection(
                      stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, collection.ReleaseAndGetAddressOf()));
  TComPtr<ID2D1LinearGradientBrush> ramp;
  ASSERT_EQ(S_OK, canvas.target->CreateLinearGradientBrush({{0, 0}, {100, 0}}, nullptr, collection.Get(),
                                                           ramp.ReleaseAndGetAddressOf()));
  canvas.target->BeginDraw();
  canvas.target->PushLayer(
      D2D1::LayerParameters(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                            D2D1::IdentityMatrix(), 1, ramp.Get()),
      nullptr);
  canvas.target->FillRectangle({0, 0, 100, 4}, brush.Get());
  canvas.target->PopLayer();
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<uint8_t> pixels = canvas.Pixels();
  for (uint32_t x = 0; x < 100; x += 7) {
    // The ramp spans the width of 100, so the value is taken at the pixel's centre: x = 49 gives
    // 0.495 * 255, about 126.
    EXPECT_NEAR(255.0 * (x + 0.5) / 100, canvas.At(pixels, x, 2), 2) << x;
    EXPECT_EQ(canvas.At(pixels, x, 2), canvas.At(pixels, x, 2, 2)) << x;  // red premultiplied = alpha
  }
}

// A group layer composes only the box of what was drawn into it; the pixels are those of
// composing the whole layer, which a clear inside it (whose box is not worked out) forces.
TEST(DrawingLayer, ALayerComposesWhatWasDrawnAsTheWholeLayerWould) {
  // Draws one scene by either route: with whole set, a clear inside the layer makes the whole of
  // it compose. Variant picks the outer layer: a round mask at half opacity, a gradient opacity
  // brush, or plain opacity 0.7.
  auto draw = [](bool whole, int variant) {
    Canvas canvas(120, 90);
    auto dark = canvas.Brush(0.1f, 0.2f, 0.7f), light = canvas.Brush(0.9f, 0.6f, 0.1f, 0.8f);
    TComPtr<ID2D1EllipseGeometry> round;
    EXPECT_EQ(S_OK,
              canvas.factory->CreateEllipseGeometry({{60, 45}, 50, 35}, round.ReleaseAndGetAddressOf()));
    D2D1_GRADIENT_STOP stops[] = {{0, {0, 0, 0, 0.2f}}, {1, {0, 0, 0, 1}}};
    TComPtr<ID2D1GradientStopCollection> collection;
    canvas.target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                collection.ReleaseAndGetAddressOf());
    TComPtr<ID2D1LinearGradientBrush> ramp;
    canvas.target->CreateLinearGradientBrush({{0, 0}, {120, 0}}, nullptr, collection.Get(),
                                             ramp.ReleaseAndGetAddressOf());
    canvas.target->BeginDraw();
    // Stripes with gaps lie under the layer, so a wrong effect outside the drawn box would change
    // visible pixels as well as empty ones.
    for (int i = 0; i < 12; ++i) canvas.target->FillRectangle({i * 10.0f, 0, i * 10.0f + 7, 90}, dark.Get());
    const D2D1_LAYER_PARAMETERS layers[] = {
        D2D1::LayerParameters(D2D1::InfiniteRect(), round.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                              D2D1::IdentityMatrix(), 0.5f),
        D2D1::LayerParameters(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                              D2D1::IdentityMatrix(), 1, ramp.Get()),
        D2D1::LayerParameters(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                              D2D1::IdentityMatrix(), 0.7f)};
    canvas.target->PushLayer(layers[variant], nullptr);
    // The layer's box must be that of the rotated shape on the device, not that of the rectangle's
    // own coordinates.
    canvas.target->SetTransform(kRotated30);
    canvas.target->FillRectangle({10.3f, 5.6f, 40.2f, 21.7f}, light.Get());
    canvas.target->SetTransform(D2D1::IdentityMatrix());
    // A nested layer whose content lies elsewhere: its box joins the outer one.
    canvas.target->PushLayer(layers[2], nullptr);
    canvas.target->FillEllipse({{95, 70}, 9.5f, 6.2f}, light.Get());
    canvas.target->PopLayer();
    if (whole) {
      // The clear is held to pixel (0,0), where this layer has no content, and its colour is
      // transparent. It changes the route, not the picture.
      canvas.target->PushAxisAlignedClip({0, 0, 1, 1}, D2D1_ANTIALIAS_MODE_ALIASED);
      canvas.target->Clear(D2D1::ColorF(0, 0, 0, 0));
      canvas.target->PopAxisAlignedClip();
    }
    canvas.target->PopLayer();
    // A layer with nothing drawn in it changes nothing.
    canvas.target->PushLayer(layers[0], nullptr);
    canvas.target->PopLayer();
    EXPECT_EQ(S_OK, canvas.target->EndDraw());
    return canvas.Pixels();
  };
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    // Compared byte for byte, with no tolerance: limiting the box may save work but must not
    // change even the rounding.
    EXPECT_EQ(draw(false, variant), draw(true, variant));
  }
}

// Misuse is reported by EndDraw; what was drawn stays.
TEST(DrawingLayer, MisuseFailsEndDrawAndKeepsThePixels) {
  struct Case {
    const char* name;
    void (*misuse)(ID2D1RenderTarget*);
    HRESULT expected;
  };
  const Case cases[] = {
      {"layer left open", [](ID2D1RenderTarget* t) { t->PushLayer(D2D1::LayerParameters(), nullptr); },
       D2DERR_PUSH_POP_UNBALANCED},
      {"clip left open",
       [](ID2D1RenderTarget* t) {
         t->PushAxisAlignedClip({0, 0, 5, 5}, D2D1_ANTIALIAS_MODE_ALIASED);
       },
       D2DERR_PUSH_POP_UNBALANCED},
      {"layer popped as a clip",
       [](ID2D1RenderTarget* t) {
         t->PushLayer(D2D1::LayerParameters(), nullptr);
         // The mismatch is what EndDraw must report, although a proper PopLayer follows: a correct
         // call later does not clear the error.
         t->PopAxisAlignedClip();
         t->PopLayer();
       },
       D2DERR_POP_CALL_DID_NOT_MATCH_PUSH},
      {"pop of nothing", [](ID2D1RenderTarget* t) { t->PopLayer(); }, D2DERR_POP_CALL_DID_NOT_MATCH_PUSH},
      {"second BeginDraw", [](ID2D1RenderTarget* t) { t->BeginDraw(); }, D2DERR_WRONG_STATE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(8, 8);
    auto brush = canvas.Brush(0, 0, 1);
    canvas.target->BeginDraw();
    // Drawn before the misuse, so these pixels must survive a pass that ends in failure.
    canvas.target->FillRectangle({0, 0, 8, 8}, brush.Get());
    c.misuse(canvas.target.Get());
    EXPECT_EQ(c.expected, canvas.target->EndDraw());
    std::vector<uint8_t> pixels = canvas.Pixels();
    // Channel 0 is blue and 3 is alpha, so the opaque blue fill gives 255 in both.
    EXPECT_EQ(255, canvas.At(pixels, 3, 3, 0));
    EXPECT_EQ(255, canvas.At(pixels, 3, 3, 3));
    // The next pass is clean.
    canvas.target->BeginDraw();
    // An empty pass succeeds only if the failed EndDraw dropped both the error and any clip or
    // layer left open.
    EXPECT_EQ(S_OK, canvas.target->EndDraw());
  }
  // Drawing outside a pass is reported by the next EndDraw; EndDraw without a pass fails.
  Canvas canvas(8, 8);
  auto brush = canvas.Brush(0, 0, 1);
  canvas.target->FillRectangle({0, 0, 8, 8}, brush.Get());
  EXPECT_EQ(D2DERR_WRONG_STATE, canvas.target->EndDraw());
  EXPECT_EQ(D2DERR_WRONG_STATE, canvas.target->EndDraw());
  std::vector<uint8_t> alpha = canvas.Alpha();
  // The stray fill must not only be reported but also have drawn nothing.
  EXPECT_TRUE(std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 0; }));
}

TEST(DrawingClip, ClearReplacesThePixelsInsideTheClipsOnly) {
  Canvas canvas(16, 16);
  auto brush = canvas.Brush(1, 0, 0);
  canvas.target->BeginDraw();
  canvas.target->FillRectangle({0, 0, 16, 16}, brush.Get());
  canvas.target->PushAxisAlignedClip({4, 4, 12, 12}, D2D1_ANTIALIAS_MODE_ALIASED);
  // The colour is given with straight alpha and stored premultiplied: blue 1 * 0.5 and alpha 0.5
  // both become about 128. Blending over the opaque red would have kept alpha at 255 and left
  // about half the red.
  canvas.target->Clear(D2D1::ColorF(0, 0, 1, 0.5f));
  canvas.target->PopAxisAlignedClip();
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  std::vector<uint8_t> pixels = canvas.Pixels();
  EXPECT_NEAR(128, canvas.At(pixels, 8, 8, 3), 1);  // replaced, not blended
  EXPECT_NEAR(128, canvas.At(pixels, 8, 8, 0), 1);
  EXPECT_EQ(0, canvas.At(pixels, 8, 8, 2));
  // Pixel (1,1) lies outside the clip of 4..12, so its red must be untouched.
  EXPECT_EQ(255, canvas.At(pixels, 1, 1, 2));
}

}  // namespace
}  // namespace TQ::Platform::Test
