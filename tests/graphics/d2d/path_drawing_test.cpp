// Paths drawn by the bitmap context: outlines of path sources stroked through the path helper
// (pixel-snapped, as snapped rectangles are), engine paths filled and stroked through the glyph
// builder against exact coverage, and hostile paths that must cost nothing but their own ink.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/path_drawer.h"
#include "engine/graphics/engine_path.h"
#include "engine/os/system_tools.h"
#include "tests/platform/d2d/geometry_oracle.h"

namespace TQ::Graphics {
namespace {

using Testing::AlphaImage;
using Testing::CoverageOracle;
using Testing::Psnr;

// Draws paths into small bitmap contexts with DrawPath and StrokeOutline, then judges the pixels
// that were left behind. CEnginePath objects feed DrawPath, while CShapeSource feeds StrokeOutline
// by sending its shape to a drawer. Drawing has to be bracketed by BeginDraw and EndDraw before
// Pixels locks the bitmap and copies it; Alpha then keeps one byte in four. The expected result is
// a snapped rectangle, a shape given by a formula, a share of solid ink or a status bit, depending
// on the test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The components stay zero from the initialiser and only the tag is set. In premultiplied pixels
// black ink leaves the colour bytes at 0, so ink shows in the alpha byte alone.
ColorRecord Black() {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  return c;
}

// At 96 DPI one drawing unit is one pixel, which lets the tests use the same numbers for
// coordinates and for pixel positions.
ISmartPtr<CD2DBitmapContext> NewContext(uint32_t w, uint32_t h) {
  return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
}

template <class F>
void Draw(CD2DBitmapContext* context, F&& draw) {
  // A failed ASSERT_TRUE leaves this helper only, so the calling test goes on and reads an undrawn
  // picture.
  ASSERT_TRUE(context->BeginDraw());
  draw();
  context->EndDraw();
  EXPECT_EQ(context->GetStatus() & StatusDeviceLost, 0u);
}

// The context's premultiplied pixels, and their alpha as a picture.
std::vector<uint8_t> Pixels(CD2DBitmapContext* context) {
  TComPtr<IWICBitmapLock> lock;
  // A null rectangle locks the whole bitmap.
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetDataPointer(&size, &data);
  // The bytes are copied into the result before the local lock is released, so the caller never
  // holds a pointer into the bitmap.
  return {data, data + size};
}

AlphaImage Alpha(CD2DBitmapContext* context, int width, int height) {
  const std::vector<uint8_t> p = Pixels(context);
  AlphaImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
  // The row length is derived from the buffer size, so height must be the context's own height.
  // For 64 by 64 pixels, 16384 bytes over 64 rows give 256 bytes a row.
  const size_t stride = p.size() / size_t(height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.alpha[size_t(y) * size_t(width) + size_t(x)] = p[y * stride + x * 4 + 3];
  return image;
}

// A path source that draws one rectangle, or the points it was given as a closed polygon.
class CShapeSource final : public IPathSource {
 public:
  explicit CShapeSource(const tq_rect& rect) : m_rect(rect), m_isRect(true) {}
  explicit CShapeSource(std::vector<tq_point> points) : m_points(std::move(points)) {}
  // EndPath is sent in every case, so an empty point list still gives the drawer a finished, empty
  // path. A polygon is closed explicitly, which adds the edge from the last point back to the
  // first.
  void SendPath(IPathDrawer* drawer) override {
    if (m_isRect) {
      drawer->Rectangle(m_rect, false);
    } else if (!m_points.empty()) {
      drawer->MoveTo(m_points[0], false);
      for (size_t i = 1; i < m_points.size(); ++i) drawer->LineTo(m_points[i]);
      drawer->ClosePath(true);
    }
    drawer->EndPath(false);
  }

 private:
  tq_rect m_rect;
  bool m_isRect = false;
  std::vector<tq_point> m_points;
};

TEST(PathDrawingTest, StrokedOutlineOfARectangleEqualsTheSnappedRectangle) {
  const tq_rect rect(3.1, 2.2, 20.4, 10.7);
  struct Case {
    const char* name;
    tq_matrix matrix;
    double width;
  } cases[] = {
      {"scaled, width 1", tq_matrix(2, 0, 0, 3, 5.25, 4.6), 1},
      {"scaled, width 3", tq_matrix(2, 0, 0, 3, 5.25, 4.6), 3},
      {"y up, width 1", tq_matrix(2, 0, 0, -3, 5.25, 60.35), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TransformRect works in place, so a copy is mapped and rect stays in user space for the
    // source. The first matrix turns x 3.1 into 2 * 3.1 + 5.25 = 11.45 and the width 20.4 into
    // 40.8.
    tq_rect device = rect;
    c.matrix.TransformRect(device);
    ISmartPtr<CD2DBitmapContext> outline = NewContext(64, 64);
    ISmartPtr<CD2DBitmapContext> expected = NewContext(64, 64);
    ASSERT_TRUE(outline && expected);
    CShapeSource source(rect);
    const double alpha = 1.0;
    // This call gets the user-space shape and the matrix, the one below a rectangle already in
    // device space. Both get the same width, so the stroke width counts in device units and is not
    // scaled by the matrix.
    Draw(outline.Get(), [&] { outline->StrokeOutline(&source, c.matrix, Black(), c.width, alpha, 1); });
    Draw(expected.Get(),
         [&] { expected->DrawRectangle(device, Black(), true, c.width, 1.0, 1, nullptr, true); });
    const std::vector<uint8_t> got = Pixels(outline.Get());
    // Two blank pictures would be equal too, so this first asks for real ink. A one pixel outline
    // of about 41 by 32 covers some 146 pixels, and each solid one adds a single 255, its alpha.
    EXPECT_GT(std::count(got.begin(), got.end(), 255), 100);
    EXPECT_EQ(got, Pixels(expected.Get()));
  }
}

// Kappa of the four cubic quarters that approximate a circle.
constexpr double kKappa = 0.5522847498;

// The square spans 2 to 13 on both axes, so its centre is 7.5, the same as that of the circles in
// the coverage test. Closing it gives the stroke a joined corner at the start as well.
ISmartPtr<CEnginePath> Square() {
  ISmartPtr<CEnginePath> path = MakeRef<CEnginePath>();
  path->MoveTo(2, 2);
  path->LineTo(13, 2);
  path->LineTo(13, 13);
  path->LineTo(2, 13);
  path->ClosePath();
  return path;
}

// Four quarter curves run from the rightmost point round and back, each starting where the last
// one ended. For r = 5 the control points lie about 2.76 from the quarter ends along the tangents.
ISmartPtr<CEnginePath> Circle(double cx, double cy, double r) {
  ISmartPtr<CEnginePath> path = MakeRef<CEnginePath>();
  const double k = kKappa * r;
  path->MoveTo(cx + r, cy);
  path->CurveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  path->CurveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  path->CurveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  path->CurveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  path->ClosePath();
  return path;
}

TEST(PathDrawingTest, EnginePathsFillAndStrokeTheirExactShapes) {
  const double width = 2.5;
  for (const double s : {1.0, 3.7}) {
    // Device = user × s, then moved off the pixel grid.
    const tq_matrix matrix(s, 0, 0, s, 3.3, 2.1);
    // This repeats by hand what matrix does, with 3.3 for x and 2.1 for y, so the offsets here and
    // in the matrix must change together.
    auto device = [&](double u, double off) { return u * s + off; };
    // The picture must hold the far edge plus half the stroke. At scale 3.7 that is 13 * 3.7 + 3.3
    // + 1.25 = 52.65, within the 64 pixels computed here.
    const int size = int(std::ceil(15 * s + 8));
    // Every case, the stroked circle too, within 40 dB of the exact shape: a stroke's centre line is
    // flattened finely enough that its chords do not pull the ring inwards (the stand-in's own
    // ellipses come out the same).
    struct Case {
      const char* name;
      ISmartPtr<CEnginePath> path;
      bool stroke;
      std::function<bool(double, double)> inside;
      // By the usual definition for 8-bit values, 40 dB allows a root mean square error of about
      // 2.55 levels out of 255.
      double psnr = 40;
    };
    const double l = device(2, 3.3), r = device(13, 3.3), t = device(2, 2.1), b = device(13, 2.1);
    const double cx = device(7.5, 3.3), cy = device(7.5, 2.1), radius = 5 * s;
    // Half the width is not multiplied by s, because DrawPath takes the width in device units
    // whatever the matrix scales by.
    const double h = width / 2;
    const Case cases[] = {
        {"filled square", Square(), false,
         [=](double x, double y) { return x >= l && x <= r && y >= t && y <= b; }},
        {"stroked square", Square(), true,
         [=](double x, double y) {
           // The outer box keeps its sharp corners, so the test expects mitred joins; bevelled or
           // rounded ones would lose ink there.
           const bool outer = x >= l - h && x <= r + h && y >= t - h && y <= b + h;
           const bool inner = x > l + h && x < r - h && y > t + h && y < b - h;
           return outer && !inner;
         }},
        {"filled circle", Circle(7.5, 7.5, 5), false,
         [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }},
        {"stroked circle", Circle(7.5, 7.5, 5), true,
         [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - radius) <= h; }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(s));
      ISmartPtr<CD2DBitmapContext> context = NewContext(uint32_t(size), uint32_t(size));
      ASSERT_TRUE(context);
      Draw(context.Get(), [&] { context->DrawPath(c.path.Get(), Black(), matrix, width, 1.0, c.stroke, 1); });
      EXPECT_GE(Psnr(Alpha(context.Get(), size, size), CoverageOracle(size, size, c.inside)), c.psnr);
    }
  }
}

TEST(PathDrawingTest, DashedLineStylesLeaveGaps) {
  const tq_matrix matrix(3, 0, 0, 3, 0, 0);
  double solid = 0;
  // The order matters: style 1 is drawn first to measure the solid ink that style 3 is compared
  // with.
  for (const int32_t style : {1, 3}) {
    ISmartPtr<CD2DBitmapContext> context = NewContext(48, 48);
    ASSERT_TRUE(context);
    Draw(context.Get(), [&] { context->DrawPath(Square().Get(), Black(), matrix, 2, 1.0, true, style); });
    const double ink = Alpha(context.Get(), 48, 48).Coverage();
    if (style == 1) {
      solid = ink;
    } else {
      // The solid stroke covers 35 * 35 - 31 * 31 = 264 pixels. The limits ask for clear gaps and
      // clear dashes without fixing the dash pattern.
      EXPECT_GT(ink, solid * 0.2);
      EXPECT_LT(ink, solid * 0.8);
    }
  }
}

// Hostile shapes draw what they can and leave the context usable; the suite's time limit
// catches a drawing that runs away.
TEST(PathDrawingTest, HostileCoordinatesWidthsAndEdgeCountsAreContained) {
  const tq_matrix identity;
  const double huge = 1e30;
  // 10^5 edges: a finely flattened circle, as producers write curves.
  std::vector<tq_point> many;
  ISmartPtr<CEnginePath> manyEdges = MakeRef<CEnginePath>();
  for (int i = 0; i < 100000; ++i) {
    const double a = i * 2 * std::numbers::pi / 100000;
    const tq_point p(32 + 20 * std::cos(a), 32 + 20 * std::sin(a));
    many.push_back(p);
    if (i == 0)
      manyEdges->MoveTo(p.x, p.y);
    else
      manyEdges->LineTo(p.x, p.y);
  }
  // 10^5 edges that cross one another everywhere: each one from a point of the box to another
  // far off, as a damaged or malicious stream may draw (millions of crossings a sample line).
  std::vector<tq_point> scribble;
  ISmartPtr<CEnginePath> scribbled = MakeRef<CEnginePath>();
  // A fixed seed gives the same scribble on every run, and unsigned arithmetic wraps without
  // undefined behaviour.
  uint32_t seed = 12345;
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The low 8 bits are dropped because they repeat quickly in this kind of generator. The rest
    // gives 0 to 55.99, so the coordinate lies from 4 to 59.99, inside the 64 pixel picture.
    const double x = 4 + (seed >> 8) % 5600 / 100.0;
    seed = seed * 1664525u + 1013904223u;
    const tq_point p(x, 4 + (seed >> 8) % 5600 / 100.0);
    scribble.push_back(p);
    if (i == 0)
      scribbled->MoveTo(p.x, p.y);
    else
      scribbled->LineTo(p.x, p.y);
  }
  // Builds the engine path from the same points that the case lists for its path source, so both
  // drawing calls meet the same shape. Unlike the two long paths above, it is closed.
  auto pathOf = [](std::initializer_list<tq_point> points) {
    ISmartPtr<CEnginePath> path = MakeRef<CEnginePath>();
    bool first = true;
    for (const tq_point& p : points) {
      if (first)
        path->MoveTo(p.x, p.y);
      else
        path->LineTo(p.x, p.y);
      first = false;
    }
    path->ClosePath();
    return path;
  };
  struct Case {
    const char* name;
    std::vector<tq_point> points;
    ISmartPtr<CEnginePath> path;
    tq_matrix matrix;
    double width;
    // Too much work to draw: the pass reports it (the context then takes its target as lost).
    bool refused = false;
  };
  // NaN makes every ordered comparison false, so a plain range check can let it through, while
  // 1e30 is finite but far outside any integer pixel range. Each is tried as a point, a matrix and
  // a width.
  const Case cases[] = {
      {"NaN point", {{4, 4}, {kNaN, 30}, {30, 30}}, pathOf({{4, 4}, {kNaN, 30}, {30, 30}}), identity, 2},
      {"1e30 point",
       {{4, 4}, {huge, 30}, {30, -huge}},
       pathOf({{4, 4}, {huge, 30}, {30, -huge}}),
       identity,
       2},
      {"NaN matrix",
       {{4, 4}, {40, 4}, {40, 40}},
       pathOf({{4, 4}, {40, 4}, {40, 40}}),
       tq_matrix(kNaN, 0, 0, 1, 0, 0),
       2},
      {"1e30 matrix",
       {{4, 4}, {40, 4}, {40, 40}},
       pathOf({{4, 4}, {40, 4}, {40, 40}}),
       tq_matrix(huge, 0, 0, huge, 0, 0),
       2},
      {"NaN width", {{4, 4}, {40, 4}, {40, 40}}, pathOf({{4, 4}, {40, 4}, {40, 40}}), identity, kNaN},
      {"1e30 width", {{4, 4}, {40, 4}, {40, 40}}, pathOf({{4, 4}, {40, 4}, {40, 40}}), identity, huge},
      {"10^5 edges", many, manyEdges, identity, 1},
      {"10^5 crossing edges", scribble, scribbled, identity, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CD2DBitmapContext> context = NewContext(64, 64);
    ASSERT_TRUE(context);
    CShapeSource source(c.points);
    // The Draw helper is not used here because it expects the device-lost bit to be clear, and the
    // last case expects it to be set.
    ASSERT_TRUE(context->BeginDraw());
    for (const bool stroke : {false, true})
      context->DrawPath(c.path.Get(), Black(), c.matrix, c.width, 1.0, stroke, 1);
    const double alpha = 1.0;
    // Style 3 is the dashed one, where an enormous length could be cut into an endless number of
    // pieces.
    context->StrokeOutline(&source, c.matrix, Black(), c.width, alpha, 3);
    // The context still draws what follows.
    context->DrawRectangle(tq_rect(0, 0, 2, 2), Black(), false, 1, 1.0, 1, nullptr, true);
    context->EndDraw();
    EXPECT_EQ((context->GetStatus() & StatusDeviceLost) != 0, c.refused);
    // Byte 3 is the alpha of the top left pixel, which lies in the 2 by 2 rectangle drawn last. It
    // must be solid even in the refused case.
    EXPECT_EQ(Pixels(context.Get())[3], 255);
  }
}

TEST(PathDrawingTest, NoPathDrawsNothingAndNoTargetIsThePointerError) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(8, 8);
  ASSERT_TRUE(context);
  const tq_matrix identity;
  const double one = 1;
  Draw(context.Get(), [&] {
    context->DrawPath(nullptr, Black(), identity, 1, 1, true, 1);
    context->StrokeOutline(nullptr, identity, Black(), one, one, 1);
  });
  const std::vector<uint8_t> pixels = Pixels(context.Get());
  // A new context starts fully transparent, so every byte must still be 0 after both calls with a
  // null path.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), std::ptrdiff_t(pixels.size()));

  auto bare = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateContext();
  ASSERT_TRUE(bare);
  CShapeSource source(tq_rect(0, 0, 1, 1));
  // Each call gets its own try block, since the first exception would otherwise skip the second
  // call. A call that throws nothing leaves S_OK and fails the check.
  for (int which = 0; which < 2; ++which) {
    HRESULT code = S_OK;
    try {
      if (which == 0)
        bare->DrawPath(Square().Get(), Black(), identity, 1, 1, false, 1);
      else
        bare->StrokeOutline(&source, identity, Black(), one, one, 1);
    } catch (const CPlatformError& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, E_POINTER);
  }
}

}  // namespace
}  // namespace TQ::Graphics
