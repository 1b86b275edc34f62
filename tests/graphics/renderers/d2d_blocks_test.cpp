// Snapping to device pixels, the rectangle conversions and bitmaps copied from imaging bitmaps.

#include "engine/graphics/renderers/d2d_blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/graphics/renderers/paint_page.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Graphics {
namespace {

// Expected values are in user space. At a scale of 2, 0.3 to 2.2 is 0.6 to 4.4 in pixels, grows to
// 0 to 5 and comes back as 0 to 2.5. Under the page flip, y from 1.2 to 3.7 lands on 8.8 and 6.3,
// grows to 9 and 6, and returns as 1 to 4. A tilted or singular matrix leaves the rectangle as it
// was.
TEST(Snapping, RectanglesGrowToWholeDevicePixelsUnderRightAngles) {
  struct Case {
    const char* name;
    D2D1_MATRIX_3X2_F ctm;
    D2D1_RECT_F rect;
    // Tells whether the matrix allowed snapping, not whether an edge moved: the rectangle that is
    // already whole also answers true.
    bool snapped;
    D2D1_RECT_F expected;
  } cases[] = {
      {"scale", D2D1::ScaleMatrix(2, 2), {0.3f, 0.3f, 2.2f, 2.2f}, true, {0, 0, 2.5f, 2.5f}},
      {"page flip", D2D1::Matrix3x2F(1, 0, 0, -1, 0, 10), {1.2f, 1.2f, 3.7f, 3.7f}, true, {1, 1, 4, 4}},
      {"quarter turn", D2D1::Matrix3x2F(0, 1, -1, 0, 10, 0), {0.5f, 0.5f, 2.5f, 2.5f}, true, {0, 0, 3, 3}},
      {"already whole", D2D1::IdentityMatrix(), {1, 2, 3, 4}, true, {1, 2, 3, 4}},
      {"noise at whole edges",
       D2D1::IdentityMatrix(),
       {1.0001f, 1.9999f, 3.0001f, 3.9999f},
       true,
       {1, 2, 3, 4}},
      {"thinner than the noise", D2D1::IdentityMatrix(), {1.0001f, 2, 1.0002f, 4}, true, {1, 2, 2, 4}},
      {"no width at a fraction", D2D1::IdentityMatrix(), {1.3f, 2.2f, 1.3f, 3.7f}, true, {1.3f, 2, 1.3f, 4}},
      {"tilted", D2D1::RotationMatrix(30), {0.3f, 0.3f, 2.2f, 2.2f}, false, {0.3f, 0.3f, 2.2f, 2.2f}},
      {"singular", D2D1::ScaleMatrix(0, 0), {0.3f, 0.3f, 2.2f, 2.2f}, false, {0.3f, 0.3f, 2.2f, 2.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D2D1_RECT_F rect = c.rect;
    EXPECT_EQ(SnapRect(rect, c.ctm), c.snapped);
    EXPECT_NEAR(rect.left, c.expected.left, 1e-5);
    EXPECT_NEAR(rect.top, c.expected.top, 1e-5);
    EXPECT_NEAR(rect.right, c.expected.right, 1e-5);
    EXPECT_NEAR(rect.bottom, c.expected.bottom, 1e-5);
  }
}

// Fills and clips take the nearest pixel edges; a side thinner than a pixel still covers one.
TEST(Snapping, NearestEdgesKeepAtLeastOnePixel) {
  // At the scale of 2 used here a pixel is half a unit. The right edge 2.2 is 4.4 in pixels and
  // goes to 4, back to 2, where outward growth would give 2.5. Ties go outward: left 0.25 is 0.5
  // and drops to 0, right 1.25 is 2.5 and rises to 3, giving 1.5.
  struct Case {
    const char* name;
    D2D1_RECT_F rect;
    D2D1_RECT_F expected;
  } cases[] = {
      {"edges round", {0.3f, 0.2f, 2.2f, 2.3f}, {0.5f, 0, 2, 2.5f}},
      {"thin side grows", {0.1f, 0.3f, 0.2f, 2.2f}, {0, 0.5f, 0.5f, 2}},
      {"edges through pixel centres take those pixels in", {0.25f, 0.75f, 1.25f, 1.75f}, {0, 0.5f, 1.5f, 2}},
      {"no height stays none", {0.3f, 1.1f, 2.2f, 1.1f}, {0.5f, 1.1f, 2, 1.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D2D1_RECT_F rect = c.rect;
    EXPECT_TRUE(SnapRect(rect, D2D1::ScaleMatrix(2, 2), true));
    EXPECT_NEAR(rect.left, c.expected.left, 1e-5);
    EXPECT_NEAR(rect.top, c.expected.top, 1e-5);
    EXPECT_NEAR(rect.right, c.expected.right, 1e-5);
    EXPECT_NEAR(rect.bottom, c.expected.bottom, 1e-5);
  }
}

// On a page: a rectangle of no height at a fractional place paints nothing (snapping made it a
// solid pixel row), and an image mask thinner than a pixel paints the row it crosses.
TEST(Snapping, NothingStaysNothingAndSubPixelMasksPaintTheirPixels) {
  // Device y is 20 minus page y, so the mask from 10.1 to 10.4 lies between 9.6 and 9.9, inside
  // pixel row 9. The mask from 8.4 to 8.6 in x lies inside column 8, so both cross pixel (8, 9).
  struct Case {
    const char* name;
    // Zero bytes of mask data are appended as characters, because a string built from a plain
    // literal would end at the first one. A 0 bit paints under the default decoding.
    std::string content;
    int inked;
    std::string resources = "<<>>";
    std::vector<std::string> objects = {};  // the pixel (8, 9) painted black: 1; left white: 0
  } cases[] = {
      {"a fill of no height", "0 g 5 10.3 10 0 re f", 0},
      {"a fill of no width", "0 g 8.4 5 0 10 re f", 0},
      {"an image mask 0.3 high",
       std::string("0 g q 10 0 0 0.3 5 10.1 cm BI /W 4 /H 1 /IM true ID\n") + '\0' + "\nEI Q", 1},
      {"an image mask 0.2 wide",
       std::string("0 g q 0.2 0 0 10 8.4 5 cm BI /W 1 /H 4 /IM true ID\n") + std::string(4, '\0') + "\nEI Q",
       1},
      {"an image mask XObject 0.3 high",
       "0 g q 10 0 0 0.3 5 10.1 cm /M Do Q",
       1,
       "<</XObject<</M 5 0 R>>>>",
       {PDF::Content::Test::StreamObject(std::string(1, '\0'),
                                         "/Type/XObject/Subtype/Image/Width 4/Height 1/ImageMask true")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graphics::Test::CPaintPage page(20, 20, c.content, c.resources, c.objects);
    page.Render(1);
    // The pixel coordinates below hold only at one pixel to the page unit.
    ASSERT_EQ(page.PixelWidth(), 20u);
    const Graphics::Test::Rgba pixel = page.At(8, 9);
    // A black mask blended by its 0.3 coverage would leave about 178, well outside the tolerance
    // of 60, so only a fully painted pixel passes as black.
    EXPECT_TRUE(Graphics::Test::Near(
        pixel, c.inked ? Graphics::Test::Rgba{0, 0, 0, 255} : Graphics::Test::Rgba{255, 255, 255, 255}, 60));
    // Nothing else is painted.
    EXPECT_TRUE(Graphics::Test::Near(page.At(3, 3), {255, 255, 255, 255}, 0));
  }
}

// Partial snapping moves only edges that all but lie on a pixel edge; it answers whether every
// edge now does.
TEST(Snapping, PartialSnappingKeepsEdgesInsidePixels) {
  // The edge at 0.0125 is 0.025 pixels from 0 and moves; the edge at 0.25 is half a pixel in and
  // stays, which makes the answer false. A side thinner than a pixel is widened all the same: 0.1
  // to 0.2 is 0.2 to 0.4 in pixels and becomes 0 to 0.5.
  struct Case {
    const char* name;
    D2D1_RECT_F rect;  // user space, device = 2 × user
    D2D1_RECT_F expected;
    bool whole;
  } cases[] = {
      {"edges inside pixels stay", {0.25f, 1, 2.2f, 3}, {0.25f, 1, 2.2f, 3}, false},
      {"edges a fortieth of a pixel off snap", {0.0125f, 0.9875f, 2.0125f, 3}, {0, 1, 2, 3}, true},
      {"one edge snaps, the other stays", {0.01f, 0, 1.25f, 1}, {0, 0, 1.25f, 1}, false},
      {"thin side grows", {0.1f, 0, 0.2f, 1}, {0, 0, 0.5f, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D2D1_RECT_F rect = c.rect;
    EXPECT_EQ(SnapFillRect(rect, D2D1::ScaleMatrix(2, 2)), c.whole);
    EXPECT_NEAR(rect.left, c.expected.left, 1e-5);
    EXPECT_NEAR(rect.top, c.expected.top, 1e-5);
    EXPECT_NEAR(rect.right, c.expected.right, 1e-5);
    EXPECT_NEAR(rect.bottom, c.expected.bottom, 1e-5);
  }
}

// Odd widths go to pixel centres and even widths to pixel edges, so both sides of the line end on
// whole pixels. From 2.2, a width of 1 gives 2.5 and a width of 2 gives 2. A singular matrix
// leaves the point alone.
TEST(Snapping, StrokePointsGoToPixelEdgesOrCentres) {
  struct Case {
    D2D1_MATRIX_3X2_F ctm;
    // Counted in device pixels: at scale 2 a width of 1 is still odd, so 1.1 becomes 2.2, then
    // 2.5, and returns as 1.25.
    float width;
    D2D1_POINT_2F point;
    D2D1_POINT_2F expected;
  } cases[] = {
      {D2D1::IdentityMatrix(), 1, {2.2f, 3.7f}, {2.5f, 3.5f}},
      {D2D1::IdentityMatrix(), 2, {2.2f, 3.7f}, {2, 4}},
      {D2D1::IdentityMatrix(), 3, {2.2f, 3.7f}, {2.5f, 3.5f}},
      {D2D1::ScaleMatrix(2, 2), 1, {1.1f, 1.1f}, {1.25f, 1.25f}},
      {D2D1::ScaleMatrix(0, 0), 1, {1.1f, 1.1f}, {1.1f, 1.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width));
    D2D1_POINT_2F point = c.point;
    SnapStrokePoint(point, c.ctm, c.width);
    EXPECT_NEAR(point.x, c.expected.x, 1e-5);
    EXPECT_NEAR(point.y, c.expected.y, 1e-5);
  }
}

TEST(Conversions, RectanglesAndMatrices) {
  // The turn sends (x, y) to (-y, x), so x runs from -5 to 0, y from 0 to 10, and width and height
  // change places.
  const tq_rect bounds = TransformRectToBounds({0, 0, 10, 5}, D2D1::Matrix3x2F(0, 1, -1, 0, 0, 0), false);
  EXPECT_DOUBLE_EQ(bounds.x, -5);
  EXPECT_DOUBLE_EQ(bounds.y, 0);
  EXPECT_DOUBLE_EQ(bounds.width, 5);
  EXPECT_DOUBLE_EQ(bounds.height, 10);
  // The last argument asks for whole bounds: 0.2 to 10.2 scales to 0.3 to 15.3 and grows to 0 to
  // 16, and the height 7.5 becomes 8.
  const tq_rect rounded = TransformRectToBounds({0.2, 0, 10, 5}, D2D1::ScaleMatrix(1.5f, 1.5f), true);
  EXPECT_DOUBLE_EQ(rounded.x, 0);
  EXPECT_DOUBLE_EQ(rounded.width, 16);
  EXPECT_DOUBLE_EQ(rounded.height, 8);
  // Coefficients of float noise do not tilt a right angle.
  const D2D1_RECT_F upright = TransformRectF({0, 0, 10, 10}, D2D1::Matrix3x2F(1, 1e-7f, -1e-7f, 1, 0, 0));
  EXPECT_EQ(upright.right, 10);
  EXPECT_EQ(upright.top, 0);

  // The input holds width and height, the result right and bottom edges: 1 + 3 = 4 and 2 + 4 = 6.
  const D2D1_RECT_F r = RectToD2D({1, 2, 3, 4});
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 6);
  // Small whole numbers pass through float without loss, so the round trip is compared exactly.
  // The inverse offset is -8 / 4 = -2.
  const tq_matrix m(2, 0, 0, 4, 6, 8);
  const tq_matrix back = D2DMatrixToDoubles(MatrixToD2D(m));
  EXPECT_EQ(back.d, 4);
  EXPECT_EQ(back.f, 8);
  const tq_matrix inverse = InvertD2DMatrix(MatrixToD2D(m));
  EXPECT_DOUBLE_EQ(inverse.a, 0.5);
  EXPECT_DOUBLE_EQ(inverse.f, -2);
  const tq_matrix singular = InvertD2DMatrix(D2D1::ScaleMatrix(0, 1));
  EXPECT_EQ(singular.a, 0) << "a singular matrix comes back as it was";
}

TEST(BitmapFromWicBitmap, CopiesPremultipliedPixelsAtTheScaledResolution) {
  Platform::Test::Canvas canvas(4, 4);
  TComPtr<IWICBitmap> source;
  ASSERT_EQ(S_OK, canvas.wic->CreateBitmap(3, 2, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand,
                                           source.ReleaseAndGetAddressOf()));
  // The two scale factors multiply this resolution: 72 × 2 = 144 across and 72 × 0.5 = 36 down,
  // while the pixel count stays 3 by 2.
  source->SetResolution(72, 72);
  {
    // The inner block ends the write lock before the source is copied; a lock still held would
    // keep others from reading the pixels.
    TComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(S_OK, source->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()));
    uint32_t size = 0, stride = 0;
    uint8_t* data = nullptr;
    lock->GetDataPointer(&size, &data);
    lock->GetStride(&stride);
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 3; ++x) {
        uint8_t* p = data + y * stride + 4 * x;
        p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;  // opaque blue
      }
    }
  }
  TComPtr<ID2D1Bitmap> bitmap = BitmapFromWicBitmap(canvas.target.Get(), source.Get(), 2, 0.5f);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixelSize().width, 3u);
  EXPECT_EQ(bitmap->GetPixelSize().height, 2u);
  float dpiX = 0, dpiY = 0;
  bitmap->GetDpi(&dpiX, &dpiY);
  EXPECT_FLOAT_EQ(dpiX, 144);
  EXPECT_FLOAT_EQ(dpiY, 36);
  // Without a destination rectangle the bitmap is drawn from the origin at the size its resolution
  // gives, 3 × 96 / 144 = 2 units wide, so pixel (0, 0) is covered.
  canvas.target->BeginDraw();
  canvas.target->DrawBitmap(bitmap.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  const auto pixels = canvas.Pixels();
  EXPECT_EQ(canvas.At(pixels, 0, 0, 0), 255);
  EXPECT_EQ(canvas.At(pixels, 0, 0, 2), 0);
  EXPECT_EQ(canvas.At(pixels, 0, 0, 3), 255);

  // One byte a pixel cannot be read as four.
  TComPtr<IWICBitmap> alpha;
  ASSERT_EQ(S_OK, canvas.wic->CreateBitmap(3, 2, GUID_WICPixelFormat8bppAlpha, WICBitmapCacheOnDemand,
                                           alpha.ReleaseAndGetAddressOf()));
  EXPECT_FALSE(BitmapFromWicBitmap(canvas.target.Get(), alpha.Get(), 1, 1));
  EXPECT_FALSE(BitmapFromWicBitmap(canvas.target.Get(), nullptr, 1, 1));
}

}  // namespace
}  // namespace TQ::Graphics
