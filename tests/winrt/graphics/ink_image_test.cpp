// The public ink image and its strokes: a new stroke's defaults, insertion and removal by index,
// the bounding box, refused widths, and drawings written with Save and read back with
// LoadInkImage, stroke by stroke and byte for byte when nothing changed.

#include "engine/graphics/ink/ink_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/graphics/ink_image_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tests/common/cpu_time.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/ink_image.h"
#include "tq/uwp/graphics/ink_line_segment.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::Graphics {
namespace {

using Platform::CRuntimePtr;
using Testing::Boundary;
using Testing::ResultOf;

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// An empty drawing, as the viewer's ink notes and the stylus make them.
CRuntimePtr<InkImage> NewInk() {
  return WrapInkImage(CApp::Instance()->GetFactory()->CreateInkImage(nullptr));
}

// The size is taken from the engine stream after Save has written, and the seek to 0 makes the
// read begin at the first byte wherever Save left the position. Each call uses a stream of its
// own, so two results can be compared byte for byte.
std::vector<uint8_t> Saved(InkImage* ink) {
  auto stream = Factory()->CreateStream();
  ink->Save(stream.Get());
  IStream* engine = stream->GetEngineStream();
  std::vector<uint8_t> bytes(static_cast<size_t>(engine->GetSize()));
  engine->Seek(0, SeekFromStart);
  engine->Read(bytes.data(), bytes.size());
  return bytes;
}

// The counterpart of Saved: it wraps the bytes in a new stream and rewinds it before LoadInkImage
// reads, so loading starts at the first byte.
CRuntimePtr<InkImage> Loaded(const std::vector<uint8_t>& bytes) {
  auto stream = Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(bytes.data(), bytes.size()));
  stream->GetEngineStream()->Seek(0, SeekFromStart);
  return Factory()->LoadInkImage(stream.Get());
}

TEST(InkImage, NewStrokesTakeTheDefaultsAndGoWhereTheIndexSays) {
  auto ink = NewInk();
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->GetResolution(), 2540);
  EXPECT_EQ(ink->GetSegmentCount(), 0);
  EXPECT_FALSE(ink->GetModified());

  // Index -1 appends. It is the one negative index taken here; -2 is refused further down.
  auto first = ink->AddSegment(-1);
  ASSERT_TRUE(first);
  EXPECT_EQ(ink->GetSegmentCount(), 1);
  EXPECT_TRUE(ink->GetModified());
  EXPECT_EQ(first->GetCount(), 0u);
  EXPECT_EQ(first->GetWidth(), 8.0);
  EXPECT_EQ(first->GetFlags(), 0);
  EXPECT_EQ(first->GetMatrix(), (tq_matrix{1, 0, 0, 1, 0, 0}));
  // The getter hands back the general colour type, so the components need a cast to the RGBA
  // class. The ASSERT stops the test before a null result would be used.
  auto black = Platform::RtAs<tq_color_i_rgba>(first->GetColor());
  ASSERT_TRUE(black);
  EXPECT_EQ((std::vector<int>{black->GetR(), black->GetG(), black->GetB(), black->GetA()}),
            (std::vector<int>{0, 0, 0, 255}));

  // Index 0 inserts before the first stroke; a wrapper of a stroke sees changes made through another.
  first->PutFlags(7);
  auto front = ink->AddSegment(0);
  front->PutFlags(9);
  EXPECT_EQ(ink->GetSegment(0)->GetFlags(), 9);
  EXPECT_EQ(ink->GetSegment(1)->GetFlags(), 7);
  // With two strokes, AddSegment refuses 3, one past the append position, while GetSegment and
  // RemoveSegment refuse 2, the count itself. The count checked afterwards shows that the refused
  // calls added and removed nothing.
  EXPECT_EQ(ResultOf([&] { ink->AddSegment(3); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { ink->AddSegment(-2); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { ink->GetSegment(2); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { ink->RemoveSegment(2); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ink->GetSegmentCount(), 2);

  // A removed stroke stays usable through the wrapper that holds it.
  ink->RemoveSegment(1);
  EXPECT_EQ(ink->GetSegmentCount(), 1);
  // The stroke held by first left the drawing a moment ago, and still takes a point and gives it
  // back. The stroke that remains keeps its flags of 9 at index 0.
  first->InsertPoint(0, {3, 4});
  EXPECT_EQ(first->GetPoint(0), (tq_point{3, 4}));
  EXPECT_EQ(ink->GetSegment(0)->GetFlags(), 9);
}

TEST(InkImage, BoundingBoxAndRefusals) {
  auto ink = NewInk();
  // A drawing without strokes has nothing to measure, and that is reported as a wrong use, not as
  // an empty box.
  EXPECT_EQ(ResultOf([&] { ink->UpdateBoundingBox(); }), Boundary(ErrorInvalidUse));
  auto stroke = ink->AddSegment(-1);
  stroke->InsertPoint(0, {0, 0});
  stroke->InsertPoint(1, {100, 50});
  // The box allows for half the stroke's width on every side. With the default width 8, x runs
  // from 0 - 4 to 100 + 4, which gives left -4 and width 108; y runs from -4 to 54, which gives
  // height 58.
  EXPECT_EQ(ink->UpdateBoundingBox(), (tq_rect{-4, -4, 108, 58}));
  EXPECT_EQ(ink->GetBoundingBox(), (tq_rect{-4, -4, 108, 58}));
  // A box set by hand replaces the measured one as it is, even though it does not enclose the
  // stroke's points.
  ink->PutBoundingBox({10, 20, 30, 40});
  EXPECT_EQ(ink->GetBoundingBox(), (tq_rect{10, 20, 30, 40}));
  // A box without width or without height clears it, origin and all.
  ink->PutBoundingBox({10, 20, 0, 40});
  EXPECT_EQ(ink->GetBoundingBox(), (tq_rect{0, 0, 0, 0}));
  ink->PutBoundingBox({10, 20, 5, 0});
  EXPECT_EQ(ink->GetBoundingBox(), (tq_rect{0, 0, 0, 0}));

  // A refused width leaves the old one in force, here the default 8. Width 1 is accepted just
  // below, so the lower limit lies above 0.5 and no higher than 1.
  EXPECT_EQ(ResultOf([&] { stroke->PutWidth(0.5); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(stroke->GetWidth(), 8.0);
  stroke->PutWidth(1);
  EXPECT_EQ(stroke->GetWidth(), 1.0);
  struct PointCase {
    const char* name;
    uint32_t index;
  };
  // The stroke holds two points, so 2 is the first index that reading, setting and removing must
  // refuse.
  for (const PointCase& c : {PointCase{"get past the end", 2}, PointCase{"far past", 1000}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResultOf([&] { stroke->GetPoint(c.index); }), Boundary(ErrorOutOfRange));
    EXPECT_EQ(ResultOf([&] { stroke->SetPoint(c.index, {1, 1}); }), Boundary(ErrorOutOfRange));
    EXPECT_EQ(ResultOf([&] { stroke->RemovePoint(c.index); }), Boundary(ErrorOutOfRange));
  }
  // Inserting allows one index more than reading does: the count itself appends, as the calls with
  // 0 and 1 above did. Index 3 would leave a gap after two points.
  EXPECT_EQ(ResultOf([&] { stroke->InsertPoint(3, {1, 1}); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(stroke->GetCount(), 2u);
  EXPECT_EQ(ResultOf([&] { ink->Save(nullptr); }), Boundary(ErrorInvalidParam));
}

TEST(InkImage, StrokesRoundTripThroughSaveAndLoad) {
  struct Case {
    const char* name;
    uint8_t r, g, b, a;
    double width;
    int32_t flags;
    tq_matrix matrix;
    std::vector<tq_point> points;
  };
  // The strokes differ in colour, alpha, width, flags, matrix and number of points, so a field
  // lost in the file or swapped between strokes shows up under its case name.
  const std::vector<Case> cases = {
      {"opaque red, default width",
       255,
       0,
       0,
       255,
       8,
       0,
       {1, 0, 0, 1, 0, 0},
       {{0, 0}, {100, 50}, {250, -40}}},
      {"half-transparent teal, wide",
       0,
       128,
       128,
       128,
       120,
       0x10,
       {1, 0, 0, 1, 0, 0},
       {{-500, 300}, {-499, 301}}},
      {"thin rectangular tip", 12, 34, 56, 255, 1, 0x10000000, {1, 0, 0, 1, 0, 0}, {{7, 7}}},
      {"scaled and moved",
       200,
       150,
       100,
       255,
       53,
       0x10000012,
       {2, 0, 0, 0.5, 300, -20},
       {{10, 20}, {30, 40}, {50, 60}, {70, 80}}},
  };
  auto ink = NewInk();
  for (const Case& c : cases) {
    auto stroke = ink->AddSegment(-1);
    stroke->PutColor(tq_color_i_rgba::Create(c.r, c.g, c.b, c.a).Get());
    stroke->PutWidth(c.width);
    stroke->PutFlags(c.flags);
    stroke->PutMatrix(c.matrix);
    // Point i goes in when exactly i points are present, so each insertion is an append and the
    // order of the table is kept.
    for (uint32_t i = 0; i < c.points.size(); ++i) stroke->InsertPoint(i, c.points[i]);
  }
  const std::vector<uint8_t> bytes = Saved(ink.Get());
  auto back = Loaded(bytes);
  ASSERT_TRUE(back);
  // This must be an ASSERT: with fewer strokes than cases, GetSegment in the loop would raise an
  // error instead of giving a readable failure.
  ASSERT_EQ(back->GetSegmentCount(), static_cast<int32_t>(cases.size()));
  for (uint32_t s = 0; s < cases.size(); ++s) {
    const Case& c = cases[s];
    SCOPED_TRACE(c.name);
    auto stroke = back->GetSegment(s);
    auto colour = Platform::RtAs<tq_color_i_rgba>(stroke->GetColor());
    ASSERT_TRUE(colour);
    EXPECT_EQ((std::vector<int>{colour->GetR(), colour->GetG(), colour->GetB(), colour->GetA()}),
              (std::vector<int>{c.r, c.g, c.b, c.a}));
    EXPECT_EQ(stroke->GetWidth(), c.width);
    EXPECT_EQ(stroke->GetFlags(), c.flags);
    EXPECT_EQ(stroke->GetMatrix(), c.matrix);
    ASSERT_EQ(stroke->GetCount(), c.points.size());
    for (uint32_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(stroke->GetPoint(i), c.points[i]) << i;
  }
  // Unchanged, the drawing writes the same bytes again; one moved point changes them.
  EXPECT_EQ(Saved(back.Get()), bytes);
  // Only x of the second point in the first stroke moves, from 100 to 101. That the bytes then
  // differ shows that the equality above did not come from output that ignores the points.
  back->GetSegment(0)->SetPoint(1, {101, 50});
  EXPECT_NE(Saved(back.Get()), bytes);
}

TEST(InkImage, AMillionPointStrokeRoundTripsQuickly) {
  // Declared first, so that building the stroke, saving and loading all happen before the bound is
  // checked at the end.
  const ::TQ::Testing::TimeBound bound;
  auto ink = NewInk();
  auto stroke = ink->AddSegment(-1);
  constexpr uint32_t kPoints = 1000000;
  // The largest product, 999999 * 7 = 6999993, fits in 32 bits. The casts are needed because
  // braces refuse a narrowing conversion from a run-time integer to double; the constant
  // expressions in the check below need none.
  for (uint32_t i = 0; i < kPoints; ++i)
    stroke->InsertPoint(i, {static_cast<double>(i % 5000), static_cast<double>((i * 7) % 3000)});
  const std::vector<uint8_t> bytes = Saved(ink.Get());
  auto back = Loaded(bytes);
  ASSERT_EQ(back->GetSegmentCount(), 1);
  auto read = back->GetSegment(0);
  ASSERT_EQ(read->GetCount(), kPoints);
  // The last point is the one most likely to show a cut-off or shifted list: 999999 % 5000 = 4999
  // and 6999993 % 3000 = 993.
  EXPECT_EQ(read->GetPoint(kPoints - 1), (tq_point{(kPoints - 1) % 5000, ((kPoints - 1) * 7) % 3000}));
  EXPECT_TRUE(bound.Within(5, 3)) << bound.WallSeconds() << " s";
}

}  // namespace
}  // namespace TQ::UWP::Graphics
