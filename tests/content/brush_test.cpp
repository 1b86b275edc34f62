/*
 * Checks the solid, gradient, image and pattern brushes that a rich content makes. The tests take
 * their brushes from the fixture's page, whose edits go to one undo stack, and read the results
 * back through the getters. Refused calls run inside ErrorOf and are compared by error code.
 * Further pages of the same holder show what a brush accepts from another content and what a copy
 * made there shares with its source.
 */
#include "engine/content/paths/brush.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

// Channels count from 0, so GetFloat(1) in the tests reads green and GetFloat(2) blue.
ColorRecord Rgb(float r, float g, float b) {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  c.SetFloat(0, r), c.SetFloat(1, g), c.SetFloat(2, b);
  return c;
}

class Brushes : public ::testing::Test {
 protected:
  void SetUp() override {
    stack.SetLimit(100);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    // Called before the stack is attached, so whatever it sets up on the page cannot become a step
    // that a test would undo by mistake.
    page->GetRootCollection();
    page->SetUndoStack(&stack);
  }

  // Declared first and so destroyed last: the page is given the address of this stack, which has
  // to outlive both the page and the holder.
  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
};

TEST_F(Brushes, SolidBrushesStartBlackAndRecordTheirEdits) {
  EXPECT_EQ(ErrorOf([&] { page->CreateBrush(0); }), ErrorInvalidParam);
  auto* brush = static_cast<ISolidBrush*>(page->CreateBrush(BrushSolid));
  EXPECT_EQ(brush->GetKind(), BrushSolid);
  EXPECT_EQ(brush->GetColor().tag, ColorTagGrayFloat);
  EXPECT_EQ(brush->GetColor().GetFloat(0), 0.0f);
  // Opacity is not limited to the range 0 to 1: 2.5 has to come back unchanged.
  brush->SetOpacity(2.5);
  EXPECT_EQ(brush->GetOpacity(), 2.5);
  COriginalColor* original = page->CreateOriginalColor(Rgb(1, 0, 0), 7, 9);
  brush->SetOriginalColor(original);
  brush->SetColorSource(5);
  // A refused colour must record nothing, because the second undo below has to land on the
  // opacity.
  EXPECT_EQ(ErrorOf([&] { brush->SetColor(ColorRecord{}); }), ErrorInvalidParam);
  // Setting a colour also clears the original colour and moves the source from 5 to 2. One undo
  // has to bring the original colour back together with the old colour.
  brush->SetColor(Rgb(0, 0.5f, 1));
  EXPECT_EQ(brush->GetOriginalColor(), nullptr);
  EXPECT_EQ(brush->GetColorSource(), 2);
  EXPECT_EQ(brush->GetDisplayColor().tag, ColorTagRGBFloat);
  EXPECT_EQ(brush->GetDisplayColor().GetFloat(1), 0.5f);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(brush->GetColor().tag, ColorTagGrayFloat);
  EXPECT_EQ(brush->GetOriginalColor(), original);
  // This undo reaches SetOpacity directly: SetOriginalColor and SetColorSource, called in between,
  // are expected to add no steps of their own.
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(brush->GetOpacity(), 1.0);
  ASSERT_TRUE(stack.Redo());
  ASSERT_TRUE(stack.Redo());
  // The first redo restores the opacity, so blue is 1 only if the second one brought the colour
  // back.
  EXPECT_EQ(brush->GetColor().GetFloat(2), 1.0f);
}

TEST_F(Brushes, StopsKeepOffsetOrderAndCopiesKeepTheirNumbers) {
  IColorStops* stops = page->CreateColorStops();
  stops->AddStop(0.5, Rgb(1, 0, 0));
  stops->AddStopFull(0.5, Rgb(0, 0, 1), 0.25);
  // Added third but sorted to index 0: the offsets end up as -0.5, 0.5, 0.5, 1.0. A negative
  // offset is accepted, while 1.000001 is refused below.
  stops->AddStop(-0.5, Rgb(0, 1, 0));
  stops->AddStop(1.0, Rgb(1, 1, 1));
  EXPECT_EQ(ErrorOf([&] { stops->AddStop(1.000001, Rgb(1, 1, 1)); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { stops->GetStopOffset(4); }), ErrorOutOfRange);
  ASSERT_EQ(stops->GetCount(), 4u);
  EXPECT_EQ(stops->GetStopOffset(0), -0.5);
  // The stop added later at the same offset comes after the earlier one.
  EXPECT_EQ(stops->GetStopColor(1)->GetFloat(0), 1.0f);
  EXPECT_EQ(stops->GetStopColor(2)->GetFloat(2), 1.0f);
  // The extra number has to travel with its stop, which moved from index 1 to 2 when the stop at
  // -0.5 went in before it.
  EXPECT_EQ(stops->GetStopValue(2), 0.25);

  auto* linear = static_cast<ILinearGradientBrushEx*>(page->CreateBrush(BrushLinear));
  EXPECT_EQ(ErrorOf([&] { linear->SetColorStops(nullptr); }), ErrorInvalidParam);
  ISmartPtr<IRichContentEx> other = holder.AddPage(100, 100, 0);
  // Stops are tied to the content that made them. Those of another content fail with
  // ErrorInvalidUse, a null with ErrorInvalidParam.
  EXPECT_EQ(ErrorOf([&] { linear->SetColorStops(other->CreateColorStops()); }), ErrorInvalidUse);
  linear->SetColorStops(stops);
  linear->SetStartPoint({1, 2});
  linear->SetEndPoint({30, 40});
  linear->SetSpreadMode(SpreadReflect);
  // The cache word must leave no undo step, since the single undo that follows has to take back
  // the spread mode set before it.
  linear->SetCacheWord(77);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(linear->GetSpreadMode(), SpreadPad);

  auto* copy = static_cast<ILinearGradientBrushEx*>(GetBrushEx(linear)->Clone(other.Get()));
  // A second clone into the same content returns the copy already made there, not another brush.
  EXPECT_EQ(GetBrushEx(linear)->Clone(other.Get()), copy);
  EXPECT_EQ(copy->GetContent().Get(), other.Get());
  tq_point end;
  copy->GetEndPoint(end);
  EXPECT_EQ(end, tq_point(30, 40));
  IColorStops* copied = copy->GetColorStops();
  ASSERT_NE(copied, nullptr);
  // The copy needs stops of its own, as a brush refuses stops that come from another content.
  EXPECT_NE(copied, stops);
  ASSERT_EQ(copied->GetCount(), 4u);
  EXPECT_EQ(copied->GetStopValue(2), 0.25);

  auto* radial = static_cast<IRadialGradientBrushEx*>(page->CreateBrush(BrushRadial));
  radial->SetEndCircle({5, 6}, 7.5);
  tq_point centre;
  double radius = 0;
  radial->GetEndCircle(centre, radius);
  EXPECT_EQ(centre, tq_point(5, 6));
  EXPECT_EQ(radius, 7.5);
}

TEST_F(Brushes, ImageBrushesSizeTheirTileFromTheResolution) {
  auto* brush = static_cast<IImageBrushEx*>(page->CreateBrush(BrushImage));
  struct Case {
    double resolution;
    double viewportWidth;
  };
  // The viewport counts in units of 1/96 inch: 192 pixels at 192 per inch give 192 * 96 / 192 =
  // 96, and at 72 they give 256. A resolution of 0 is treated like 96, so the width equals the
  // pixel count. The viewbox stays in pixels in all three cases.
  for (const Case& c : {Case{192, 96}, Case{0, 192}, Case{72, 256}}) {
    SCOPED_TRACE(c.resolution);
    ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
    // Rows are packed without padding: 192 pixels of 3 bytes in 10 rows make 5760 bytes.
    const std::string pixels(192 * 3 * 10, '\x40');
    rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
    ISmartPtr<Graphics::CStreamBitmap> bitmap =
        MakeRef<Graphics::CStreamBitmap>(rows.Get(), 192, 10, Graphics::BitmapRGB);
    bitmap->SetResolutionExact(c.resolution);
    brush->SetImageSource(bitmap.Get());
    tq_rect viewport{}, viewbox{};
    brush->GetViewport(viewport);
    brush->GetViewbox(viewbox);
    EXPECT_EQ(viewbox, tq_rect(0, 0, 192, 10));
    EXPECT_NEAR(viewport.width, c.viewportWidth, 1e-9);
    EXPECT_EQ(brush->GetImage().Get(), bitmap.Get());
  }
  EXPECT_EQ(ErrorOf([&] { brush->SetImageSource(nullptr); }), ErrorInvalidParam);
}

TEST_F(Brushes, PatternsRefuseCellsThatShowTheirOwnContent) {
  auto* pattern = static_cast<IPatternBrushEx*>(page->CreateBrush(BrushPattern));
  EXPECT_EQ(ErrorOf([&] { pattern->SetPatternContent(nullptr); }), ErrorInvalidParam);
  // A pattern used in a page cannot have that page as its cell, as painting the page would then
  // need the page itself again without end.
  EXPECT_EQ(ErrorOf([&] { pattern->SetPatternContent(page.Get()); }), ErrorInvalidParam);
  ISmartPtr<IRichContentEx> cell = holder.AddPage(20, 30, 0);
  pattern->SetPatternContent(cell.Get());
  tq_point step;
  pattern->GetStep(step);
  // No step was set by hand: it comes from the page size of the cell, 20 by 30.
  EXPECT_EQ(step, tq_point(20, 30));
  EXPECT_EQ(pattern->GetPatternContent().Get(), cell.Get());
  // A cell placing the painted content through a composite is refused as well.
  ISmartPtr<IRichContentEx> loop = holder.AddPage(20, 30, 0);
  auto* composite =
      static_cast<IRichCompositeEx*>(loop->GetRootCollection()->CreateObject(0, RichObjectComposite));
  composite->SetContent(page.Get());
  EXPECT_EQ(ErrorOf([&] { pattern->SetPatternContent(loop.Get()); }), ErrorInvalidParam);
  // The refused call has to leave the earlier cell in place.
  EXPECT_EQ(pattern->GetPatternContent().Get(), cell.Get());
  // Nor may a copy of the brush land in the content its cell shows.
  auto* other = static_cast<IPatternBrushEx*>(loop->CreateBrush(BrushPattern));
  // Allowed, since this brush lives in loop and cell does not show loop. Cloning the brush into
  // cell would make cell show itself.
  other->SetPatternContent(cell.Get());
  EXPECT_EQ(ErrorOf([&] { GetBrushEx(other)->Clone(cell.Get()); }), ErrorInvalidParam);

  ISmartPtr<IRichContentEx> stranger = holder.AddPage(10, 10, 0);
  // The paint brush has to come from the same content as the pattern.
  EXPECT_EQ(ErrorOf([&] { pattern->SetPaintBrush(stranger->CreateBrush(BrushSolid)); }), ErrorInvalidParam);
  IBrush* paint = page->CreateBrush(BrushSolid);
  pattern->SetPaintBrush(paint);
  // A copy into another content takes a copy of the paint brush from that content.
  auto* copy = static_cast<IPatternBrushEx*>(GetBrushEx(pattern)->Clone(stranger.Get()));
  ASSERT_NE(copy->GetPaintBrush(), nullptr);
  EXPECT_NE(copy->GetPaintBrush(), paint);
  EXPECT_EQ(copy->GetPaintBrush()->GetContent().Get(), stranger.Get());
  // Unlike the paint brush, the cell is not copied: both patterns show the same content.
  EXPECT_EQ(copy->GetPatternContent().Get(), cell.Get());
}

}  // namespace
}  // namespace TQ::Content
