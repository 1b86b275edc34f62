// Ink drawn through the bitmap context: strokes as round-capped polylines in points, widths and
// segment matrices applied, clipped to the image's bounds only when it has some, the device
// transform kept, and hostile strokes contained.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/platform/d2d/geometry_oracle.h"

namespace TQ::Graphics {
namespace {

using Testing::AlphaImage;
using Testing::GeoPoint;

// A stroke of the tests' own, in the image's units.
class CTestSegment final : public CRefCounter<IInkLineSegmentEx> {
 public:
  uint32_t GetPointCount() override { return uint32_t(points.size()); }
  void GetPoint(uint32_t index, tq_point& point) override {
    // The check comes first because operator[] on a vector is undefined past the end; a bad index
    // has to surface as an engine error that a test can catch.
    if (index >= points.size()) ThrowEngineError(ErrorOutOfRange);
    point = points[index];
  }
  void AddPoint(const tq_point& point) override { points.push_back(point); }
  double GetWidth() override { return width; }
  void SetWidth(double w) override { width = w; }
  void GetMatrix(tq_matrix& m) override { m = matrix; }
  void GetColor(ColorRecord& c) override { c = colour; }

  std::vector<tq_point> points;
  // At 2540 units an inch this is a tenth of an inch, so 254 * 72 / 2540 = 7.2 points.
  double width = 254;
  tq_matrix matrix;
  ColorRecord colour{ColorTagRGB8, {}, 0};
};

// An ink image of the tests' own at 2540 units per inch. `extraStrokes` claims strokes it does
// not have, as a damaged image would.
class CTestInk final : public CRefCounter<IInkImageEx> {
 public:
  uint32_t GetResolution() override { return resolution; }
  void GetBounds(tq_rect& b) override { b = bounds; }
  void SetBounds(const tq_rect& b) override { bounds = b; }
  // Reports no stroke bounds and leaves the caller's rectangle untouched.
  bool GetStrokeBounds(tq_rect&) override { return false; }
  // With extraStrokes above zero, a loop up to this count asks GetStroke for an index past the
  // vector, and GetStroke throws ErrorOutOfRange partway through the drawing.
  uint32_t GetStrokeCount() override { return uint32_t(strokes.size()) + extraStrokes; }
  // The pointer is borrowed: the reference stays in strokes, so it is valid while this image holds
  // the stroke.
  IInkLineSegmentEx* GetStroke(uint32_t index) override {
    if (index >= strokes.size()) ThrowEngineError(ErrorOutOfRange);
    return strokes[index].Get();
  }
  IInkLineSegmentEx* AppendStroke() override {
    strokes.push_back(MakeRef<CTestSegment>());
    // Later appends may reallocate the vector, but that moves the smart pointers and not the
    // segments, so pointers handed out earlier stay good.
    return strokes.back().Get();
  }
  void RemoveStroke(uint32_t) override { ThrowEngineError(ErrorOutOfRange); }
  bool Erase(const tq_point&, const tq_point&, double) override { return false; }

  CTestSegment* Add(std::vector<tq_point> points, double width) {
    // The cast holds because AppendStroke creates nothing but CTestSegment. Returning the segment
    // lets a caller go on to set its matrix or colour.
    auto* s = static_cast<CTestSegment*>(AppendStroke());
    s->points = std::move(points);
    s->width = width;
    return s;
  }

  uint32_t resolution = 2540;
  // Zero width and height count as no bounds, so a test that leaves this alone gets unclipped ink.
  tq_rect bounds{0, 0, 0, 0};
  std::vector<ISmartPtr<CTestSegment>> strokes;
  uint32_t extraStrokes = 0;
};

ISmartPtr<CD2DBitmapContext> NewContext(uint32_t w, uint32_t h) {
  return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
}

// Copies the alpha channel into a tightly packed w * h array. The lock ends with this function and
// the data pointer with it, so the pixels can't be returned in place. Call it after EndDraw.
AlphaImage Alpha(CD2DBitmapContext* context) {
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t w = 0, h = 0, stride = 0, size = 0;
  lock->GetSize(&w, &h);
  lock->GetStride(&stride);
  uint8_t* data = nullptr;
  lock->GetDataPointer(&size, &data);
  AlphaImage image{int(w), int(h), std::vector<uint8_t>(size_t(w) * h)};
  // Rows are stride bytes apart, which may be more than w * 4; alpha is the last of a pixel's four
  // bytes.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) image.alpha[size_t(y) * w + x] = data[y * stride + x * 4 + 3];
  return image;
}

AlphaImage DrawnInk(CTestInk* ink, const tq_matrix& matrix, uint32_t w, uint32_t h) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(w, h);
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so need a void
  // function.
  EXPECT_TRUE(context);
  EXPECT_TRUE(context->BeginDraw());
  context->DrawInk(ink, matrix);
  context->EndDraw();
  return Alpha(context.Get());
}

// Adds up one column's alpha as fractions of a pixel. For a horizontal stroke this is its
// thickness: 71 full pixels and two half-covered edges give 72.
double ColumnCoverage(const AlphaImage& image, int x) {
  double sum = 0;
  for (int y = 0; y < image.height; ++y) sum += image.At(x, y) / 255.0;
  return sum;
}

TEST(InkDrawingTest, StrokesAreRoundCappedPolylinesInPoints) {
  struct Case {
    const char* name;
    tq_matrix segment;  // in ink units
    tq_matrix drawing;  // applied to the whole drawing
  } cases[] = {
      {"as they are", tq_matrix(), tq_matrix()},
      {"segment scaled and moved", tq_matrix(1.25, 0, 0, 0.8, 300, 150), tq_matrix()},
      {"drawing scaled", tq_matrix(), tq_matrix(1.5, 0, 0, 1.5, 4, 3)},
  };
  const std::vector<tq_point> points = {{254, 254}, {2540, 508}, {1270, 2032}, {2032, 2794}};
  const double width = 254;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CTestInk> ink = MakeRef<CTestInk>();
    // The segment's matrix is set through the pointer Add returns, before anything is drawn.
    ink->Add(points, width)->matrix = c.segment;
    const AlphaImage drawn = DrawnInk(ink.Get(), c.drawing, 140, 140);
    // Segment matrix, then ink units to points, then the drawing's matrix.
    std::vector<GeoPoint> exact;
    // The point is taken by value because TransformPoint changes it in place, and the same points
    // serve the next case.
    for (tq_point p : points) {
      c.segment.TransformPoint(p);
      p.x *= 72.0 / 2540, p.y *= 72.0 / 2540;
      c.drawing.TransformPoint(p);
      exact.push_back({p.x, p.y});
    }
    // The drawing's scale widens the pen but the segment's matrix does not: the width is 7.2 in
    // the first two cases and 7.2 * 1.5 = 10.8 in the third.
    const double w = width * 72 / 2540 * c.drawing.GetMaxScale();
    EXPECT_GE(Testing::Psnr(drawn, Testing::StrokeOracle(140, 140, exact, w)), 35.0);
  }
}

TEST(InkDrawingTest, PenWidthOfAnInchIsSeventyTwoUnits) {
  ISmartPtr<CTestInk> ink = MakeRef<CTestInk>();
  // In points the stroke runs from x = 72 to 216 at y = 144 and is 72 wide, so column 144 is far
  // from both caps and is covered from y = 108 to 180.
  ink->Add({{2540, 5080}, {7620, 5080}}, 2540);
  const AlphaImage drawn = DrawnInk(ink.Get(), tq_matrix(), 300, 250);
  EXPECT_NEAR(ColumnCoverage(drawn, 144), 72.0, 0.5);
  // Round caps reach half the width past the ends.
  EXPECT_GT(ColumnCoverage(drawn, 72 - 30), 20.0);
  // The cap's radius is 36, so it ends at x = 36 and column 35 lies just outside.
  EXPECT_EQ(ColumnCoverage(drawn, 72 - 37), 0.0);
}

TEST(InkDrawingTest, SegmentsOfFewerThanTwoPointsDrawNothing) {
  ISmartPtr<CTestInk> ink = MakeRef<CTestInk>();
  // The point falls near (28, 28) in a 60 pixel image, so a dot drawn for it would show up in the
  // coverage.
  ink->Add({{1000, 1000}}, 500);
  ink->Add({}, 500);
  EXPECT_EQ(DrawnInk(ink.Get(), tq_matrix(), 60, 60).Coverage(), 0.0);
}

TEST(InkDrawingTest, StrokesTakeTheirColoursClampedAndOpaqueByDefault) {
  ISmartPtr<CTestInk> ink = MakeRef<CTestInk>();
  CTestSegment* s = ink->Add({{254, 508}, {2286, 508}}, 508);
  s->colour.data[0] = 200, s->colour.data[1] = 40, s->colour.data[2] = 10;
  ISmartPtr<CD2DBitmapContext> context = NewContext(80, 40);
  ASSERT_TRUE(context->BeginDraw());
  context->DrawInk(ink.Get(), tq_matrix());
  context->EndDraw();
  TComPtr<IWICBitmapLock> lock;
  ASSERT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t stride = 0, size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  // The stroke is centred on y = 14.4 and 14.4 wide, covering y = 7.2 to 21.6 and x from 7.2 to
  // 64.8. Pixel (30, 14) is clear of the antialiased edges, so exact values can be compared.
  const uint8_t* px = data + 14 * stride + 30 * 4;  // inside the stroke
  // Bytes are in the order blue, green, red, alpha, the reverse of the colour's data for the first
  // three.
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[1], 40);
  EXPECT_EQ(px[2], 200);
  EXPECT_EQ(px[3], 255);
}

TEST(InkDrawingTest, BoundsClipOnlyWhenNotEmpty) {
  // A stroke that runs from inside the bounds (one inch square) to well outside them.
  auto ink = [](const tq_rect& bounds) {
    ISmartPtr<CTestInk> i = MakeRef<CTestInk>();
    i->bounds = bounds;
    // In points this runs from x = 36 to 144 at y = 36, while the one inch bounds end at x = 72.
    // Column 60 is therefore inside them, 80 and 140 outside.
    i->Add({{1270, 1270}, {5080, 1270}}, 508);
    return i;
  };
  const AlphaImage clipped = DrawnInk(ink(tq_rect(0, 0, 2540, 2540)).Get(), tq_matrix(), 160, 80);
  // Zero width is enough to make the bounds empty, even with a height of 2540.
  const AlphaImage open = DrawnInk(ink(tq_rect(0, 0, 0, 2540)).Get(), tq_matrix(), 160, 80);
  EXPECT_GT(ColumnCoverage(clipped, 60), 5.0);
  EXPECT_EQ(ColumnCoverage(clipped, 80), 0.0);
  EXPECT_GT(ColumnCoverage(open, 80), 5.0);
  EXPECT_GT(ColumnCoverage(open, 140), 5.0);
}

TEST(InkDrawingTest, TheDeviceTransformIsTheSameAfterwardsEvenWhenAStrokeRaises) {
  ISmartPtr<CTestInk> ink = MakeRef<CTestInk>();
  ink->bounds = tq_rect(0, 0, 1270, 1270);
  ink->Add({{254, 254}, {1016, 1016}}, 254);
  ISmartPtr<CD2DBitmapContext> context = NewContext(100, 100);
  ASSERT_TRUE(context->BeginDraw());
  tq_matrix device(2, 0, 0, -2, 10, 90);
  // Mode 1 sets the context's transform; mode 0, used below, reads it back.
  context->Transform(device, 1);
  const tq_matrix scale(3, 0, 0, 3, 0, 0);
  context->DrawInk(ink.Get(), scale);
  tq_matrix after;
  context->Transform(after, 0);
  // Had the drawing's scale of 3 stayed behind, this would be 6.
  EXPECT_EQ(after.a, 2);
  EXPECT_EQ(after.d, -2);
  EXPECT_EQ(after.f, 90);

  // A damaged image: the error comes out, the transform and the clip do not stay behind.
  ink->extraStrokes = 1;
  // The count is now 2: stroke 0 is found, then index 1 throws out of DrawInk while its transform
  // and clip are in force.
  EXPECT_EQ(Testing::ErrorOf([&] { context->DrawInk(ink.Get(), scale); }), ErrorOutOfRange);
  context->Transform(after, 0);
  EXPECT_EQ(after.a, 2);
  EXPECT_EQ(after.e, 10);
  tq_matrix identity;
  context->Transform(identity, 1);
  // Under the device transform the ink's bounds reach down to y = 90, so a clip left behind would
  // cut off this rectangle, which starts there. The ink itself ends higher up and can't colour the
  // pixel tested.
  context->DrawRectangle(tq_rect(90, 90, 10, 10), ColorRecord{ColorTagRGB8, {}, 0}, false, 1, 1.0, 1, nullptr,
                         true);
  context->EndDraw();
  EXPECT_EQ(Alpha(context.Get()).At(95, 95), 255);
}

TEST(InkDrawingTest, HostileStrokesAreContained) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(CTestInk*)> make;
  } cases[] = {
      {"10^6 points",
       [](CTestInk* ink) {
         // The points stay between 270 and 2270 units, within the bitmap, so it is their number
         // that strains the drawing and not their position.
         std::vector<tq_point> points(1000000);
         for (size_t i = 0; i < points.size(); ++i)
           points[i] = {1270 + 1000 * std::cos(i * 0.001), 1270 + 1000 * std::sin(i * 0.0013)};
         ink->Add(std::move(points), 50);
       }},
      {"width NaN",
       [&](CTestInk* ink) {
         ink->Add({{254, 254}, {2286, 2286}}, nan);
       }},
      {"width 1e30",
       [](CTestInk* ink) {
         ink->Add({{254, 254}, {2286, 2286}}, 1e30);
       }},
      {"point NaN",
       [&](CTestInk* ink) {
         ink->Add({{254, 254}, {nan, 2286}, {2286, 254}}, 100);
       }},
      {"point 1e30",
       [](CTestInk* ink) {
         // Unlike NaN these are finite and even fit in a float, so a check for finite values alone
         // lets them through.
         ink->Add({{254, 254}, {1e30, 2286}, {2286, -1e30}}, 100);
       }},
      {"segment matrix NaN",
       [&](CTestInk* ink) {
         ink->Add({{254, 254}, {2286, 2286}}, 100)->matrix.a = nan;
       }},
      {"no resolution",
       [](CTestInk* ink) {
         // Points per unit is 72 / resolution, which has no finite value here.
         ink->resolution = 0;
         ink->Add({{254, 254}, {2286, 2286}}, 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CTestInk> ink = MakeRef<CTestInk>();
    c.make(ink.Get());
    ISmartPtr<CD2DBitmapContext> context = NewContext(80, 80);
    ASSERT_TRUE(context->BeginDraw());
    // Not wrapped in ErrorOf: an exception from any of these strokes fails the test.
    context->DrawInk(ink.Get(), tq_matrix());
    // Drawn in the same BeginDraw and EndDraw pair as the bad stroke, to show that the context
    // still draws afterwards.
    context->DrawRectangle(tq_rect(0, 0, 2, 2), ColorRecord{ColorTagRGB8, {}, 0}, false, 1, 1.0, 1, nullptr,
                           true);
    context->EndDraw();
    EXPECT_EQ(Alpha(context.Get()).At(0, 0), 255);
  }
}

}  // namespace
}  // namespace TQ::Graphics
