// The blender over the drawing stand-in: content under a blend mode composed onto what lies under
// it, read back from the device's pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/graphics/renderers/blender.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Graphics {
namespace {

// A grey page, then two overlapping rectangles under Multiply, each composed after it is painted
// (as the renderer does after every painting operator): where they overlap the backdrop is
// multiplied twice.
TEST(Blender, OverlappingMultiplyObjectsEachBlendWithTheirBackdrop) {
  for (bool withRect : {true, false}) {
    SCOPED_TRACE(withRect ? "flushed over the object's rectangle" : "flushed everywhere");
    Platform::Test::Canvas canvas(100, 20);
    canvas.target->BeginDraw();
    canvas.target->Clear(D2D1::ColorF(1, 1, 1));
    Blender blender;
    ID2D1RenderTarget* target = blender.Setup(canvas.target.Get(), {100, 20}, {100, 20});
    ASSERT_TRUE(blender.IsActive());
    ASSERT_NE(target, canvas.target.Get());

    target->FillRectangle({0, 0, 100, 20}, canvas.Brush(0.5f, 0.5f, 0.5f).Get());
    blender.FlushAfterPaint(nullptr);  // Normal: nothing to compose yet
    ASSERT_TRUE(blender.ModeDiffers(D2D1_BLEND_MODE_MULTIPLY));
    blender.FlushCurrent();
    blender.blendMode = D2D1_BLEND_MODE_MULTIPLY;
    for (const D2D1_RECT_F& rect : {D2D1_RECT_F{10, 0, 60, 20}, D2D1_RECT_F{40, 0, 90, 20}}) {
      target->FillRectangle(rect, canvas.Brush(0.5f, 1, 1).Get());
      blender.FlushAfterPaint(withRect ? &rect : nullptr);
    }
    blender.FlushCurrent();
    blender.Finish();
    EXPECT_FALSE(blender.IsActive());
    ASSERT_EQ(S_OK, canvas.target->EndDraw());

    const auto pixels = canvas.Pixels();
    struct Probe {
      uint32_t x;
      int red;
    } probes[] = {{5, 128}, {20, 64}, {50, 32}, {75, 64}, {95, 128}};
    for (const Probe& p : probes) {
      SCOPED_TRACE(p.x);
      EXPECT_NEAR(canvas.At(pixels, p.x, 10, 2), p.red, 2);
      EXPECT_NEAR(canvas.At(pixels, p.x, 10, 1), 128, 2);
      EXPECT_EQ(canvas.At(pixels, p.x, 10, 3), 255);
    }
  }
}

// The first blend sees the paper the device was cleared to, and content under Normal after a
// blend mode is painted over the result as it was drawn.
// The paper is not a backdrop: where nothing was painted an object under any mode shows its own
// colour; over painted content it blends; the result then goes over the paper.
TEST(Blender, BlendsStartFromATransparentBackdropAndEndOverThePaper) {
  Platform::Test::Canvas canvas(40, 10);
  canvas.target->BeginDraw();
  canvas.target->Clear(D2D1::ColorF(1, 1, 1));
  Blender blender;
  ID2D1RenderTarget* target = blender.Setup(canvas.target.Get(), {40, 10}, {40, 10});
  const D2D1_RECT_F grey = {0, 0, 10, 10};
  target->FillRectangle(grey, canvas.Brush(0.5f, 0.5f, 0.5f).Get());
  blender.FlushAfterPaint(&grey);  // Normal: kept for the flush, composed there only
  blender.FlushCurrent();
  blender.FlushCurrent();  // nothing painted since: nothing changes
  blender.blendMode = D2D1_BLEND_MODE_SCREEN;
  target->FillRectangle({0, 0, 40, 10}, canvas.Brush(0, 0, 1).Get());
  blender.FlushAfterPaint(nullptr);
  blender.FlushCurrent();
  blender.blendMode = Blender::kNormal;
  target->FillRectangle({20, 0, 40, 10}, canvas.Brush(1, 0, 0, 0.5f).Get());
  blender.FlushAfterPaint(nullptr);
  blender.FlushCurrent();
  blender.Finish();
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  const auto pixels = canvas.Pixels();
  // Screen of blue over grey lightens the grey; over nothing it is blue; half red over blue.
  EXPECT_NEAR(canvas.At(pixels, 5, 5, 2), 128, 2);
  EXPECT_NEAR(canvas.At(pixels, 5, 5, 1), 128, 2);
  EXPECT_NEAR(canvas.At(pixels, 5, 5, 0), 255, 2);
  EXPECT_NEAR(canvas.At(pixels, 15, 5, 2), 0, 2);
  EXPECT_NEAR(canvas.At(pixels, 15, 5, 1), 0, 2);
  EXPECT_NEAR(canvas.At(pixels, 15, 5, 0), 255, 2);
  EXPECT_NEAR(canvas.At(pixels, 30, 5, 2), 128, 2);
  EXPECT_NEAR(canvas.At(pixels, 30, 5, 1), 0, 2);
  EXPECT_NEAR(canvas.At(pixels, 30, 5, 0), 128, 2);
}

}  // namespace
}  // namespace TQ::Graphics
