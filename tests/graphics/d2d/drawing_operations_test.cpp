// The drawing operations of the bitmap context through the stand-in's geometries: hairlines of
// one device pixel, snapped rectangles, circles, polygons, elliptic arcs and quadrilaterals
// filled, faded, outlined and inflated.

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/os/system_tools.h"

namespace TQ::Graphics {
namespace {

ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = r, c.data[1] = g, c.data[2] = b;
  return c;
}

ISmartPtr<CD2DBitmapContext> NewContext(uint32_t w, uint32_t h) {
  return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
}

// The premultiplied B, G, R, A pixels of a context, row by row.
struct Pixels {
  uint32_t stride = 0;
  std::vector<uint8_t> data;
  const uint8_t* At(uint32_t x, uint32_t y) const { return data.data() + y * stride + x * 4; }
};

Pixels Read(CD2DBitmapContext* context) {
  Pixels p;
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&p.stride);
  lock->GetDataPointer(&size, &data);
  p.data.assign(data, data + size);
  return p;
}

template <class F>
void Draw(CD2DBitmapContext* context, F&& draw) {
  ASSERT_TRUE(context->BeginDraw());
  draw();
  context->EndDraw();
  EXPECT_EQ(context->GetStatus() & StatusDeviceLost, 0u);
}

// The total coverage (in pixels) of row y from x0 to x1.
double RowCoverage(const Pixels& p, uint32_t y, uint32_t x0, uint32_t x1) {
  double sum = 0;
  for (uint32_t x = x0; x < x1; ++x) sum += p.At(x, y)[3] / 255.0;
  return sum;
}

TEST(DrawingOperationsTest, HairlinesAreOneDevicePixelWide) {
  const ColorRecord black = Rgb(0, 0, 0);
  struct Case {
    const char* name;
    void (*draw)(CD2DBitmapContext*, const ColorRecord&);
  };
  const Case cases[] = {
      {"rectangle, width -1",
       [](CD2DBitmapContext* c, const ColorRecord& k) {
         c->DrawRectangle(tq_rect(2, 2, 6, 6), k, true, -1, 1.0, 1, nullptr, false);
       }},
      {"rounded rectangle, width 0",
       [](CD2DBitmapContext* c, const ColorRecord& k) {
         c->DrawRoundedRectangle(tq_rect(2, 2, 6, 6), k, true, 0, 1.0, 0.1, 1, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CD2DBitmapContext> context = NewContext(40, 40);
    ASSERT_TRUE(context);
    Draw(context.Get(), [&] {
      tq_matrix scale(4, 0, 0, 4, 0, 0);
      context->Transform(scale, 1);
      c.draw(context.Get(), black);
    });
    const Pixels p = Read(context.Get());
    // The left edge at x = 8 device pixels, crossed in the middle of its height.
    EXPECT_NEAR(RowCoverage(p, 20, 0, 16), 1.0, 0.1);
  }
  // Width 0 strokes no plain rectangle at all.
  ISmartPtr<CD2DBitmapContext> context = NewContext(20, 20);
  Draw(context.Get(),
       [&] { context->DrawRectangle(tq_rect(2, 2, 6, 6), black, true, 0, 1.0, 1, nullptr, false); });
  EXPECT_EQ(RowCoverage(Read(context.Get()), 5, 0, 20), 0.0);
}

TEST(DrawingOperationsTest, SnappedRectanglesSitOnPixelCentresUnderRightAngles) {
  const ColorRecord black = Rgb(0, 0, 0);
  for (const double angle : {0.0, 90.0, 30.0}) {
    SCOPED_TRACE(angle);
    tq_matrix m;
    m.Rotate(angle, true);
    m.Translate(20, 20, true);
    ISmartPtr<CD2DBitmapContext> snapped = NewContext(40, 40);
    ISmartPtr<CD2DBitmapContext> expected = NewContext(40, 40);
    ASSERT_TRUE(snapped && expected);
    Draw(snapped.Get(), [&] {
      snapped->Transform(m, 1);
      snapped->DrawRectangle(tq_rect(-2.7, -12.3, 13.0, 8.4), black, false, 1, 1.0, 1, nullptr, true);
    });
    Draw(expected.Get(), [&] {
      ID2D1RenderTarget* target = expected->GetD2DTarget();
      expected->Transform(m, 1);
      TComPtr<ID2D1SolidColorBrush> brush;
      target->CreateSolidColorBrush({0, 0, 0, 1}, nullptr, brush.ReleaseAndGetAddressOf());
      if (angle == 30.0) {
        // Not a right angle: as given, antialiased.
        target->FillRectangle({-2.7f, -12.3f, 10.3f, -3.9f}, brush.Get());
      } else {
        // Edges −2.7, −12.3, 10.3, −3.9 truncated and moved half a pixel away from zero.
        target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
        target->FillRectangle({-2.5f, -12.5f, 10.5f, -3.5f}, brush.Get());
      }
    });
    EXPECT_EQ(Read(snapped.Get()).data, Read(expected.Get()).data);
  }
}

TEST(DrawingOperationsTest, EllipsesArcsPolygonsAndQuads) {
  const ColorRecord black = Rgb(0, 0, 0);
  auto draw = [](auto&& f) {
    ISmartPtr<CD2DBitmapContext> context = NewContext(40, 40);
    EXPECT_TRUE(context);
    Draw(context.Get(), [&] { f(context.Get()); });
    return Read(context.Get());
  };
  // Radius y 0 is a circle.
  EXPECT_EQ(draw([&](CD2DBitmapContext* c) {
              c->DrawEllipse({20, 20}, black, false, 9, 1, 0, 1.0, 1);
            }).data,
            draw([&](CD2DBitmapContext* c) {
              c->DrawEllipse({20, 20}, black, false, 9, 1, 9, 1.0, 1);
            }).data);
  // A filled polygon through transformed points.
  const tq_point triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
  const Pixels polygon = draw([&](CD2DBitmapContext* c) {
    c->DrawPolygon(triangle, 3, 1.0, tq_matrix(2, 0, 0, 2, 5, 5), black, true, false, 1, 1.0);
  });
  EXPECT_EQ(polygon.At(7, 7)[3], 255);
  EXPECT_EQ(polygon.At(20, 20)[3], 0);
  double area = 0;
  for (uint32_t y = 0; y < 40; ++y) area += RowCoverage(polygon, y, 0, 40);
  EXPECT_NEAR(area, 200, 2);
  // Nothing for no points.
  EXPECT_EQ(draw([&](CD2DBitmapContext* c) {
              c->DrawPolygon(triangle, 0, 1.0, tq_matrix(), black, true, false, 1, 1.0);
            }).data,
            draw([](CD2DBitmapContext*) {}).data);
  // An elliptic arc filled as a pie-less segment: more than half a disc for a sweep above 180.
  const Pixels arc = draw([&](CD2DBitmapContext* c) {
    const double start = 0, sweep = 270;
    c->DrawEllipticArc(tq_rect(10, 10, 20, 20), start, sweep, 0, true, black, black);
  });
  EXPECT_EQ(arc.At(20, 12)[3], 255);  // the top, reached counter-clockwise from the right
  EXPECT_EQ(arc.At(28, 28)[3], 0);    // the lower right quarter is left out
}

TEST(DrawingOperationsTest, QuadsAreFilledFadedOrOutlinedAndGrowByHalfTheInflation) {
  auto area = [](int32_t mode, double inflation, uint8_t* corner) {
    ISmartPtr<CD2DBitmapContext> context = NewContext(40, 40);
    EXPECT_TRUE(context);
    auto region = MakeRef<CRegion>();
    tq_quad quad;
    // Quad-point order: the top edge left to right, then the bottom edge.
    quad.p[0] = {10, 10}, quad.p[1] = {30, 10}, quad.p[2] = {10, 30}, quad.p[3] = {30, 30};
    region->Add(quad);
    Draw(context.Get(),
         [&] { context->DrawQuads(region.Get(), Rgb(0, 0, 0), tq_matrix(), 1.0, mode, inflation); });
    const Pixels p = Read(context.Get());
    if (corner) *corner = p.At(9, 9)[3];
    double sum = 0;
    for (uint32_t y = 0; y < 40; ++y) sum += RowCoverage(p, y, 0, 40);
    return sum;
  };
  uint8_t corner = 0;
  EXPECT_NEAR(area(0, 0, &corner), 400, 2);
  EXPECT_EQ(corner, 0);
  EXPECT_NEAR(area(1, 0, nullptr), 400 * 0.4, 3);
  EXPECT_NEAR(area(0, 2, &corner), 22 * 22, 4);
  EXPECT_EQ(corner, 255);
  EXPECT_EQ(area(7, 0, nullptr), 0.0);
  // Dashed outline, aliased: some of the border, nothing inside.
  const double outline = area(2, 0, nullptr);
  EXPECT_GT(outline, 20);
  EXPECT_LT(outline, 80);
}

}  // namespace
}  // namespace TQ::Graphics
