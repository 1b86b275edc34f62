// Ink images and strokes: defaults, inserting and removing strokes and points, widths, boxes set
// and recomputed, strokes made like others, saving to plain and smart streams, the factory's
// image, and erasing through the declared image interface.

#include "engine/media/ink/ink_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "tests/common/engine_error.h"
#include "tests/media/ink/ink_test_bytes.h"

namespace TQ::ISF {
namespace {

using Test::Bytes;
using Test::BytesOf;
using Testing::ErrorOf;

TEST(InkImage, NewImagesAndStrokes) {
  ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
  EXPECT_EQ(image->GetResolution(), 2540u);
  EXPECT_EQ(image->GetSegmentCount(), 0u);
  EXPECT_FALSE(image->IsModified());
  // Starts non-zero to show that GetBoundingBox clears the rectangle even when it returns false.
  tq_rect box(1, 2, 3, 4);
  EXPECT_FALSE(image->GetBoundingBox(box));
  EXPECT_EQ(box, tq_rect(0, 0, 0, 0));
  EXPECT_FALSE(image->GetStrokeBounds(box));

  // An index may be at most the stroke count, and -1 appends. In an empty image 1 is already too
  // far.
  EXPECT_EQ(ErrorOf([&] { image->InsertSegment(1); }), ErrorOutOfRange);
  ISmartPtr<CInkSegment> first = image->InsertSegment(-1);
  EXPECT_TRUE(image->IsModified());
  ISmartPtr<CInkSegment> before = image->InsertSegment(0);
  // Index 2 equals the count here and so appends. The order is now before, first, last.
  ISmartPtr<CInkSegment> last = image->InsertSegment(2);
  EXPECT_EQ(image->GetSegment(0).Get(), before.Get());
  EXPECT_EQ(image->GetSegment(2).Get(), last.Get());
  EXPECT_EQ(ErrorOf([&] { image->GetSegment(3); }), ErrorOutOfRange);

  const ColorRecord* colour = first->GetColor();
  EXPECT_EQ(colour->tag, ColorTagRGBAFloat);
  EXPECT_EQ(colour->GetFloat(0), 0);
  EXPECT_EQ(colour->GetFloat(3), 1);
  EXPECT_EQ(first->GetWidth(), 8.0);
  EXPECT_EQ(first->GetFlags(), 0u);
  // Starts as something other than the identity, so the check fails if GetMatrix leaves it
  // untouched.
  tq_matrix m(2, 2, 2, 2, 2, 2);
  first->GetMatrix(m);
  EXPECT_TRUE(m.IsIdentity());
  EXPECT_EQ(first->GetPointCount(), 0u);

  // A refused width leaves the old one in place, and 1.0 below is accepted. NaN has its own check
  // because it compares false with everything, so a plain "less than 1" test would let it through.
  EXPECT_EQ(ErrorOf([&] { first->SetWidth(0.5); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { first->SetWidth(std::nan("")); }), ErrorInvalidParam);
  EXPECT_EQ(first->GetWidth(), 8.0);
  first->SetWidth(1.0);
  EXPECT_EQ(first->GetWidth(), 1.0);

  // A removed stroke lives on while it is held.
  image->RemoveSegment(1);
  // Index 1 was first, so before and last remain and index 2 is now out of range.
  EXPECT_EQ(image->GetSegmentCount(), 2u);
  EXPECT_EQ(first->GetWidth(), 1.0);
  EXPECT_EQ(ErrorOf([&] { image->RemoveSegment(2); }), ErrorOutOfRange);
}

TEST(InkImage, ColoursAndPoints) {
  ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
  ISmartPtr<CInkSegment> stroke = image->InsertSegment(-1);
  // Whatever the tag given, the colour reads back as four RGBA floats. RGB gets alpha 1 in place
  // of the 0 passed in, and grey 0.5 is spread over red, green and blue, also with alpha 1.
  struct Case {
    uint8_t tag;
    float in[4];
    float out[4];
  } cases[] = {
      {ColorTagRGBAFloat, {0.25f, 0.5f, 0.75f, 0.5f}, {0.25f, 0.5f, 0.75f, 0.5f}},
      {ColorTagRGBFloat, {1, 0, 0.5f, 0}, {1, 0, 0.5f, 1}},
      {ColorTagGrayFloat, {0.5f, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    ColorRecord colour{};
    colour.tag = c.tag;
    for (int k = 0; k < 4; ++k) colour.SetFloat(k, c.in[k]);
    stroke->SetColor(colour);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(stroke->GetColor()->GetFloat(k), c.out[k]) << int(c.tag) << k;
  }
  // Bytes are divided by 255, so 51 becomes 0.2. This tag carries its own alpha, so the 0 is kept
  // and not replaced by 1.
  ColorRecord bytes{};
  bytes.tag = ColorTagRGBA8;
  bytes.data[0] = 255;
  bytes.data[1] = 51;
  bytes.data[3] = 0;
  stroke->SetColor(bytes);
  EXPECT_FLOAT_EQ(stroke->GetColor()->GetFloat(0), 1);
  EXPECT_FLOAT_EQ(stroke->GetColor()->GetFloat(1), 0.2f);
  EXPECT_FLOAT_EQ(stroke->GetColor()->GetFloat(3), 0);

  // The stroke is itself the points array, so edits made here show in GetPoints. Inserting gives
  // 1, 2, 3; setting index 2 gives 1, 2, 4; removing index 0 leaves 2, 4.
  Graphics::IPointsArray* points = stroke.Get();
  points->InsertPoint(0, {1, 1});
  points->InsertPoint(1, {3, 3});
  points->InsertPoint(1, {2, 2});
  // Inserting allows an index equal to the count, 3 here, but not beyond it. Reading, setting and
  // removing below need an index less than the count.
  EXPECT_EQ(ErrorOf([&] { points->InsertPoint(4, {0, 0}); }), ErrorOutOfRange);
  points->SetPoint(2, {4, 4});
  points->RemovePoint(0);
  EXPECT_EQ(*stroke->GetPoints(), (tq_vector<tq_point>{{2, 2}, {4, 4}}));
  tq_point p;
  EXPECT_EQ(ErrorOf([&] { points->GetPoint(2, p); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { points->RemovePoint(2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { points->SetPoint(2, p); }), ErrorOutOfRange);
}

TEST(InkImage, Boxes) {
  ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
  // With no strokes there is nothing to compute a box from, which is an error and not an empty
  // box.
  EXPECT_EQ(ErrorOf([&] { image->RecalcBoundingBox(); }), ErrorInvalidUse);
  // A box without height counts as empty: the corner is kept, the width of 10 drops to 0, and
  // GetBoundingBox returns false while still filling in the rectangle.
  image->SetBoundingBox(tq_rect(5, 6, 10, 0));
  tq_rect box;
  EXPECT_FALSE(image->GetBoundingBox(box));
  EXPECT_EQ(box, tq_rect(5, 6, 0, 0));
  image->SetBounds(tq_rect(5, 6, 10, 20));
  EXPECT_TRUE(image->GetBoundingBox(box));
  EXPECT_EQ(box, tq_rect(5, 6, 10, 20));

  // GetPoints gives the stroke's own vector, so assigning through it changes the stroke.
  ISmartPtr<CInkSegment> stroke = image->InsertSegment(-1);
  *stroke->GetPoints() = {{0, 0}, {100, 50}};
  image->RecalcBoundingBox();
  image->GetBounds(box);
  // The default width of 8 adds 4 on each side of the points: from -4 to 104 is 108 across, and
  // from -4 to 54 is 58 down.
  EXPECT_EQ(box, tq_rect(-4, -4, 108, 58));

  // Both strokes lie wholly in negative coordinates, so a union that started from the origin would
  // come out too large.
  ISmartPtr<CInkImage> negative = CreateInkImage(nullptr);
  *negative->InsertSegment(-1)->GetPoints() = {{-100, -200}, {-50, -150}};
  ISmartPtr<CInkSegment> thin = negative->InsertSegment(-1);
  thin->SetWidth(2.0);
  *thin->GetPoints() = {{-300, -20}};
  negative->RecalcBoundingBox();
  negative->GetBounds(box);
  // The first stroke spans x -104 to -46 and y -204 to -146. The thin one, with 1 on each side,
  // spans x -301 to -299 and y -21 to -19. Together that is 255 by 185.
  EXPECT_EQ(box, tq_rect(-301, -204, 255, 185));
  tq_rect strokes;
  EXPECT_TRUE(negative->GetStrokeBounds(strokes));
  EXPECT_EQ(strokes, box);
}

TEST(InkImage, StrokesLikeOthers) {
  ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
  ISmartPtr<CInkSegment> source = image->InsertSegment(-1);
  source->SetWidth(12.0);
  source->SetFlags(kRectangularTip | 3);
  source->SetMatrix(tq_matrix(2, 0, 0, 2, 5, 5));
  ColorRecord red{};
  red.tag = ColorTagRGBA8;
  red.data[0] = 255;
  red.data[3] = 255;
  source->SetColor(red);
  *source->GetPoints() = {{1, 1}, {2, 2}};
  // Takes over width, flags, colour and matrix but no points. Inserting at 0 moves the source to
  // index 1.
  ISmartPtr<CInkSegment> copy = image->InsertSegmentLike(source.Get(), 0);
  EXPECT_EQ(image->GetSegment(0).Get(), copy.Get());
  EXPECT_EQ(copy->GetWidth(), 12.0);
  EXPECT_EQ(copy->GetFlags(), kRectangularTip | 3);
  EXPECT_EQ(std::memcmp(copy->GetColor(), source->GetColor(), sizeof(ColorRecord)), 0);
  tq_matrix m;
  copy->GetMatrix(m);
  EXPECT_EQ(m.e, 5);
  EXPECT_TRUE(copy->GetPoints()->empty());
  // Without a source the new stroke gets the defaults.
  EXPECT_EQ(image->InsertSegmentLike(nullptr, -1)->GetWidth(), 8.0);
}

TEST(InkImage, SavingAndTheFactory) {
  ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
  *image->InsertSegment(-1)->GetPoints() = {{10, 20}, {30, 40}, {50, 70}};
  image->SetBoundingBox(tq_rect(0, 0, 100, 100));
  ISmartPtr<CMemoryStream> plain = CMemoryStream::Create();
  image->Save(plain.Get());
  // Called with null, this hands back a stream of its own. Its bytes and those saved to the two
  // given streams must be identical.
  ISmartPtr<ISmartStream> smart = image->SaveToSmartStream(nullptr);
  const Bytes bytes = BytesOf(plain.Get());
  EXPECT_EQ(BytesOf(smart.Get()), bytes);
  ISmartPtr<CSmartStream> target = CSmartStream::Create();
  image->Save(target.Get());
  EXPECT_EQ(BytesOf(target.Get()), bytes);

  // The factory's image reads a stream from its start, whatever its position.
  plain->Seek(3, SeekFromStart);
  CAppFactory factory;
  ISmartPtr<Graphics::IInkImageEx> made = factory.CreateInkImage(plain.Get());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetStrokeCount(), 1u);
  EXPECT_EQ(made->GetStroke(0)->GetPointCount(), 3u);
  // Loading adds strokes, yet a freshly read image must not count as modified.
  EXPECT_FALSE(dynamic_cast<CInkImage*>(made.Get())->IsModified());
  // Bytes that do not parse must end in an error, not in an empty image.
  ISmartPtr<CMemoryStream> broken = ISF::Test::StreamOf({0x00, 0x05});
  EXPECT_EQ(ErrorOf([&] { factory.CreateInkImage(broken.Get()); }), ErrorInvalidFormat);
}

TEST(InkImage, ErasingCutsAndRemovesStrokes) {
  ISmartPtr<CInkImage> image = CreateInkImage(nullptr);
  Graphics::IInkImageEx* ink = image.Get();
  Graphics::IInkLineSegmentEx* line = ink->AppendStroke();
  line->SetWidth(20);
  for (double x : {0.0, 100.0, 200.0, 300.0, 400.0}) line->AddPoint({x, 0});
  // Clears the flag set by building the stroke, so that what follows shows the effect of Erase
  // alone.
  image->SetModified(0);
  // A miss returns false and leaves the modified flag alone.
  EXPECT_FALSE(ink->Erase({1000, 1000}, {1100, 1000}, 10));
  EXPECT_FALSE(image->IsModified());
  // A vertical cut through the middle leaves two strokes like the first.
  EXPECT_TRUE(ink->Erase({200, -50}, {200, 50}, 20));
  EXPECT_TRUE(image->IsModified());
  ASSERT_EQ(ink->GetStrokeCount(), 2u);
  // From here the pieces are looked up by index, not through the pointer to the stroke that was
  // cut.
  EXPECT_EQ(ink->GetStroke(1)->GetWidth(), 20);
  tq_point end;
  ink->GetStroke(0)->GetPoint(ink->GetStroke(0)->GetPointCount() - 1, end);
  // An eraser 20 wide removes 10 on each side of x = 200 and new end points are made at 190 and
  // 210. The stroke's own width of 20 does not widen the gap.
  EXPECT_NEAR(end.x, 190, 1e-6);
  ink->GetStroke(1)->GetPoint(0, end);
  EXPECT_NEAR(end.x, 210, 1e-6);
  // Erasing along a whole stroke removes it.
  EXPECT_TRUE(ink->Erase({-50, 0}, {180, 0}, 30));
  // The eraser, 30 wide, reaches 15 past its end at 180, to 195. That covers the left piece up to
  // 190 and stops short of the right one at 210.
  EXPECT_EQ(ink->GetStrokeCount(), 1u);
  ink->RemoveStroke(0);
  EXPECT_EQ(ink->GetStrokeCount(), 0u);
}

}  // namespace
}  // namespace TQ::ISF
