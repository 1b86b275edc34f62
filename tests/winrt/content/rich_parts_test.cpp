// The parts objects are painted and written with: brushes, colour stops, pens and dash styles,
// text with its styles, raster objects with shared bitmaps, trunks and the object finder, the
// clipboard, and auto text raised through the public event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/content/path_impl.h"
#include "engine/winrt/content/raster_impl.h"
#include "engine/winrt/content/resource_impl.h"
#include "engine/winrt/content/rich_collection_impl.h"
#include "engine/winrt/content/text_impl.h"
#include "engine/winrt/content/trunk_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "tests/winrt/content/rich_content_support.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/tq_color_i_rgb.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::Content::Testing {
namespace {

namespace E = ::TQ::Content;

// The buffer holds one byte per pixel with no row padding, so 7 × 3 gives 21 bytes of 128. The
// cast to size_t comes before the multiplication, which keeps the product from being worked out in
// 32 bits.
CRuntimePtr<Graphics::BitmapData> GreyImage(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 128);
  return Graphics::WrapBitmap(
      CApp::Instance()->GetFactory()->CreateBitmap(width, height, 0x118, pixels.data()));
}

// Reaches T by way of IRuntimeObject, because S and T may be unrelated C++ types. An empty
// `object` passes a null pointer on to RtCast, and the result can itself be empty, so tests check
// it before they rely on it.
template <class T, class S>
CRuntimePtr<T> As(const CRuntimePtr<S>& object) {
  return CRuntimePtr<T>(Platform::RtCast<T>(dynamic_cast<Platform::IRuntimeObject*>(object.Get())));
}

using RichParts = RichPage;

TEST_F(RichParts, ColourStopsStayAscendingAndRefuseOffsetsPastTheEnd) {
  CRuntimePtr<ColorStops> stops = content->CreateColorStops();
  // Of the four offsets 1.5 is dropped without an error and the rest are sorted as 0.2, 0.5, 0.5.
  // Equal offsets are both kept, which is how a gradient gets a hard edge.
  for (double offset : {0.5, 0.2, 0.5, 1.5}) stops->Add(tq_color_i_rgb::Create(255, 0, 0).Get(), offset);
  ASSERT_EQ(stops->GetCount(), 3);
  // Offsets are held in single precision, so 0.2 comes back as the double nearest to 0.2f and not
  // as 0.2. 0.5 is exact in both and needs no cast.
  EXPECT_EQ(stops->GetOffset(0), static_cast<double>(0.2f));
  EXPECT_EQ(stops->GetOffset(1), 0.5);
  EXPECT_EQ(stops->GetOffset(2), 0.5);
  EXPECT_EQ(ResultOf([&] { stops->GetOffset(3); }), kOutOfRange);
  EXPECT_EQ(ResultOf([&] { stops->GetColor(-1); }), kOutOfRange);
  stops->Clear();
  EXPECT_EQ(stops->GetCount(), 0);

  auto linear = As<LinearGradientBrush>(content->CreateBrush(2));
  EXPECT_EQ(linear->GetExtendMode(), 1);
  EXPECT_EQ(As<RadialGradientBrush>(content->CreateBrush(3))->GetExtendMode(), 1);
  EXPECT_EQ(As<PatternBrush>(content->CreateBrush(5))->GetRepeatMode(), 0);
  linear->PutStops(stops.Get());
  // The engine objects are compared, not the wrappers around them: the brush refers to the very
  // list it was given, not to a copy.
  EXPECT_EQ(linear->GetStops()->GetImplementation()->Engine(), stops->GetImplementation()->Engine());
  linear->PutStartPoint({0.1, 2});
  EXPECT_EQ(linear->GetStartPoint().x, static_cast<double>(0.1f));
  // Brush opacity has no range of its own.
  linear->PutOpacity(2.5);
  EXPECT_EQ(linear->GetOpacity(), 2.5);

  // A list of another content is refused.
  ISmartPtr<E::IRichContentEx> other = holder.AddPage(100, 100, 0);
  CRuntimePtr<ColorStops> foreign = MakeRichContent(other)->CreateColorStops();
  EXPECT_EQ(ResultOf([&] { linear->PutStops(foreign.Get()); }), kInvalidUse);

  auto solid = As<SolidBrush>(content->CreateBrush(1));
  auto black = As<tq_color_i_rgb>(solid->GetColor());
  // A new brush may report no RGB colour at all, and the test accepts that; if it reports one, it
  // has to be black.
  if (black) {
    EXPECT_EQ(black->GetR() + black->GetG() + black->GetB(), 0);
  }
  solid->PutColor(tq_color_i_rgb::Create(10, 20, 30).Get());
  auto read = As<tq_color_i_rgb>(solid->GetColor());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetG(), 20);

  auto image = As<ImageBrush>(content->CreateBrush(4));
  // Both rectangles can be set and read back while the brush still has no bitmap.
  image->PutSourceRect({0, 0, 100, 50});
  image->PutTileRect({10, 10, 20, 10});
  EXPECT_EQ(image->GetSourceRect(), (Graphics::tq_rect{0, 0, 100, 50}));
  EXPECT_EQ(image->GetTileRect(), (Graphics::tq_rect{10, 10, 20, 10}));
  EXPECT_FALSE(image->GetBitmapData());
}

TEST_F(RichParts, PensCarryDashesUntilTheyAreSolid) {
  CRuntimePtr<Pen> pen = content->CreatePen(2.5);
  EXPECT_EQ(pen->GetWidth(), 2.5);
  EXPECT_FALSE(pen->GetDashStyle());
  CRuntimePtr<DashStyle> dashes = content->CreateDashStyle();
  dashes->Add(3);
  dashes->Add(0.1);
  dashes->PutPhase(1.5);
  // The dash style is filled before it is handed over and then read back through the pen, so the
  // checks below cover what the pen kept.
  pen->PutDashStyle(dashes.Get());
  CRuntimePtr<DashStyle> kept = pen->GetDashStyle();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetCount(), 2);
  EXPECT_EQ(kept->GetAt(1), static_cast<double>(0.1f));
  EXPECT_EQ(kept->GetPhase(), 1.5);
  EXPECT_EQ(ResultOf([&] { kept->GetAt(2); }), kOutOfRange);
  // Null is a meaningful value here: it takes the dashes away and makes the pen solid again, where
  // other setters answer null with kInvalidParam.
  pen->PutDashStyle(nullptr);
  EXPECT_FALSE(pen->GetDashStyle());
  pen->PutLineCap(1);
  pen->PutLineJoin(2);
  EXPECT_EQ(pen->GetLineCap(), 1);
  EXPECT_EQ(pen->GetLineJoin(), 2);
  EXPECT_TRUE(IsSameEngineObject(pen->GetContent().Get(), content.Get(), EngineFamily::RichContent));
}

TEST_F(RichParts, TextsTakeRunsAndStylesAsTheirRulesSay) {
  auto text = Add<RichText>(8);
  EXPECT_EQ(text->GetLength(), 0);
  EXPECT_TRUE(text->GetText().IsEmpty());
  EXPECT_EQ(ResultOf([&] { text->InsertText(0, HString(u""), nullptr); }), kInvalidParam);
  CRuntimePtr<TextStyle> style = content->CreateTextStyle();
  text->InsertText(0, HString(u"Grüße"), style.Get());
  // Inserting at the current length appends: five characters and one more give the length of 6
  // checked below.
  text->InsertText(text->GetLength(), HString(u"!"), style.Get());
  EXPECT_EQ(text->GetText(), HString(u"Grüße!"));
  EXPECT_EQ(ResultOf([&] { text->InsertText(99, HString(u"x"), style.Get()); }), kOutOfRange);
  // The length is a valid place to insert at but not a character to ask about, so with six
  // characters the last index with a style is 5.
  EXPECT_EQ(ResultOf([&] { text->GetStyleAt(text->GetLength()); }), kOutOfRange);
  // A removal of nothing is accepted and leaves all six characters.
  text->RemoveText(0, 0);
  EXPECT_EQ(text->GetLength(), 6);
  EXPECT_EQ(ResultOf([&] { text->Format(0x10, 0, 100); }), kNotImplemented);

  EXPECT_EQ(ResultOf([&] { style->PutScaling(0.05); }), kInvalidParam);
  // ResultOf gives 0 when the call raises nothing, so -1 is an accepted scaling although the small
  // positive 0.05 is refused.
  EXPECT_EQ(ResultOf([&] { style->PutScaling(-1); }), 0);
  style->PutFontSize(10);
  EXPECT_GE(style->GetLineHeight(), 5);
  // Once a line height is set it no longer follows the font size: it stays 12 when the size goes
  // from 10 to 30.
  style->PutLineHeight(12);
  style->PutFontSize(30);
  EXPECT_DOUBLE_EQ(style->GetLineHeight(), 12);
  style->PutStyleFlag2(true);
  EXPECT_TRUE(style->GetStyleFlag2());
  // Equality goes by the values of the styles, not by identity: the clone is equal at first and
  // stops being so when its size becomes 8 while the original keeps 30.
  CRuntimePtr<TextStyle> clone = style->Clone();
  EXPECT_TRUE(style->IsEqual(clone.Get()));
  clone->PutFontSize(8);
  EXPECT_FALSE(style->IsEqual(clone.Get()));
  EXPECT_EQ(ResultOf([&] { style->IsEqual(nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { style->SetFontStream(nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { style->LoadFontStream(nullptr); }), kInvalidParam);
}

TEST_F(RichParts, RasterImagesKeepTheirFirstSize) {
  auto raster = Add<RichRaster>(4);
  EXPECT_FALSE(raster->GetBitmapData());
  EXPECT_EQ(ResultOf([&] { raster->PutBitmapData(nullptr); }), kInvalidParam);
  raster->PutBitmapData(GreyImage(100, 60).Get());
  // The first image fixes the size at 100 × 60. A later one of 100 × 50 is refused, and the
  // refusal leaves the first image in place, as the height of 60 read next shows.
  EXPECT_EQ(ResultOf([&] { raster->PutBitmapData(GreyImage(100, 50).Get()); }), kInvalidUse);
  EXPECT_EQ(raster->GetBitmapData()->GetHeight(), 60u);

  CRuntimePtr<Bitmap> shared = content->CreateBitmap();
  shared->SetImage(GreyImage(7, 3).Get());
  // 7 × 3 and 3 × 7 have the same number of pixels, so this shows that width and height are
  // compared and not just the amount of data.
  EXPECT_EQ(ResultOf([&] { shared->SetImage(GreyImage(3, 7).Get()); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { shared->SetImage(nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { shared->LoadJpeg(nullptr); }), kInvalidParam);
  // By now the raster holds 100 × 60 pixels and the shared bitmap 7 × 3. That is a misuse of valid
  // objects, kInvalidUse, while a null bitmap is a bad argument, kInvalidParam.
  EXPECT_EQ(ResultOf([&] { raster->PutBitmap(shared.Get()); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { raster->PutBitmap(nullptr); }), kInvalidParam);
}

TEST_F(RichParts, TrunksAndTheFinderLeadToObjects) {
  auto vector = Add<RichVector>(2);
  CRuntimePtr<ObjectTrunk> trunk = vector->CreateTrunk();
  ASSERT_TRUE(trunk);
  EXPECT_TRUE(trunk->GetIsValid());
  EXPECT_TRUE(RichCollection::IsSameObject(trunk->GetObject().Get(), vector.Get()));
  // The vector lies directly in the page's content, so no composite is on the trunk's path and
  // even index 0 gives an empty result, not an error.
  EXPECT_FALSE(trunk->GetComposite(0));
  EXPECT_TRUE(trunk->IsSameObject(vector->CreateTrunk().Get()));
  // Two trunks made separately for one object count as the same, yet neither contains the other:
  // containing means leading further in, not being equal.
  EXPECT_FALSE(trunk->Contains(vector->CreateTrunk().Get()));
  EXPECT_EQ(ResultOf([&] { trunk->IsSameObject(nullptr); }), kInvalidParam);

  CRuntimePtr<ObjectFinder> finder = content->CreateObjectFinder();
  EXPECT_FALSE(finder->FindNext());
  EXPECT_EQ(ResultOf([&] { finder->FindText(HString(u"x"), 0); }), kNotImplemented);
  EXPECT_EQ(ResultOf([&] { finder->FindByMarkId(-1, 0); }), kInvalidParam);
  // FindObject only sets up the search; the match is handed out by FindNext, which gave nothing
  // before any search was set.
  finder->FindObject(vector.Get(), 0);
  CRuntimePtr<ObjectTrunk> found = finder->FindNext();
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->IsSameObject(trunk.Get()));

  // The trunk outlives its object. Afterwards GetIsValid and GetObject answer quietly with false
  // and empty, but GetContent raises kInvalidUse, so callers should ask GetIsValid first.
  objects->RemoveAt(0);
  EXPECT_FALSE(trunk->GetIsValid());
  EXPECT_FALSE(trunk->GetObject());
  EXPECT_EQ(ResultOf([&] { trunk->GetContent(); }), kInvalidUse);
}

// A trunk into a nested content: the composite that places the content joins its path, counted
// from the innermost outwards by non-negative indices and from the outermost by negative ones, and
// the total matrix takes the composite's matrix in.
TEST_F(RichParts, TrunksFollowObjectsIntoCompositesAndIndexTheirPath) {
  auto composite = Add<RichComposite>(16);
  CRuntimePtr<RichContent> nested = content->CreateContent(200, 100);
  ASSERT_TRUE(nested);
  // Both trunks are taken while the composite has no content, which is why entering it is refused
  // below. `outer` stays usable once the content is put and the matrix set.
  CRuntimePtr<ObjectTrunk> outer = composite->CreateTrunk();
  CRuntimePtr<ObjectTrunk> empty = composite->CreateTrunk();
  EXPECT_EQ(ResultOf([&] { composite->EnterTrunk(empty.Get()); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { composite->EnterTrunk(nullptr); }), kInvalidParam);
  composite->PutContent(nested.Get());
  composite->PutMatrix({2, 0, 0, 2, 100, 50});
  auto inner = CRuntimePtr<RichVector>(Platform::RtCast<RichVector>(
      dynamic_cast<Platform::IRuntimeObject*>(nested->GetObjects()->CreateObject(0, 2).Get())));
  ASSERT_TRUE(inner);
  inner->PutMatrix({1, 0, 0, 1, 5, 7});

  CRuntimePtr<ObjectTrunk> trunk = inner->CreateTrunk();
  EXPECT_FALSE(trunk->GetComposite(0));
  // Extend changes its argument, not `outer`: the composite is added to the path of `trunk`, which
  // had none a line earlier.
  outer->Extend(trunk.Get());
  ASSERT_TRUE(trunk->GetComposite(0));
  // With one composite on the path, 0 and -1 name the same entry, while 1 and -2 run off either
  // end and give empty results.
  EXPECT_TRUE(RichCollection::IsSameObject(trunk->GetComposite(0).Get(), composite.Get()));
  EXPECT_TRUE(RichCollection::IsSameObject(trunk->GetComposite(-1).Get(), composite.Get()));
  EXPECT_FALSE(trunk->GetComposite(1));
  EXPECT_FALSE(trunk->GetComposite(-2));
  EXPECT_TRUE(outer->Contains(trunk.Get()));
  EXPECT_FALSE(trunk->Contains(outer.Get()));
  EXPECT_TRUE(IsSameEngineObject(trunk->GetContent().Get(), nested.Get(), EngineFamily::RichContent));
  // The inner object's shift, then the composite's placement of its content.
  const Graphics::tq_matrix total = trunk->GetTotalMatrix();
  // The placement is read back from the composite and not assumed equal to the matrix put above.
  // The inner shift goes through it first: at scale 2 without skew, 5 becomes 10 before placed.e
  // is added. The other order would add only 5.
  const Graphics::tq_matrix placed = composite->GetContentMatrix();
  EXPECT_DOUBLE_EQ(placed.a, 2);
  EXPECT_DOUBLE_EQ(total.a, placed.a);
  EXPECT_DOUBLE_EQ(total.e, placed.a * 5 + placed.c * 7 + placed.e);
  EXPECT_DOUBLE_EQ(total.f, placed.b * 5 + placed.d * 7 + placed.f);
  // A second step into the same composite would lead back into a content already on the path.
  EXPECT_EQ(ResultOf([&] { composite->EnterTrunk(trunk.Get()); }), kInvalidUse);
}

// A solid brush of a colour with alpha, made so or given one later, paints the colour's RGB at
// the alpha's opacity, as apps pass colours from their own colour pickers.
TEST_F(RichParts, ASolidBrushOfAColourWithAlphaTakesTheAlphaAsItsOpacity) {
  CRuntimePtr<SolidBrush> brush = content->CreateSolidBrush(tq_color_i_rgba::Create(200, 10, 10, 128).Get());
  ASSERT_TRUE(brush);
  auto colour = As<tq_color_i_rgb>(brush->GetColor());
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->GetR(), 200);
  EXPECT_EQ(colour->GetB(), 10);
  EXPECT_NEAR(brush->GetOpacity(), 128 / 255.0, 1e-6);
  // A tolerance of 0 asks for exactly 1: a colour without alpha leaves the brush fully opaque.
  EXPECT_NEAR(content->CreateSolidBrush(tq_color_i_rgb::Create(1, 2, 3).Get())->GetOpacity(), 1, 0);
  // A colour put later goes the same way.
  brush->PutColor(tq_color_i_rgba::Create(10, 20, 30, 51).Get());
  auto put = As<tq_color_i_rgb>(brush->GetColor());
  ASSERT_TRUE(put);
  EXPECT_EQ(put->GetG(), 20);
  // 51 / 255 is 0.2. The new alpha replaces the earlier opacity of about 0.502; multiplying the
  // two would give about 0.1.
  EXPECT_NEAR(brush->GetOpacity(), 51 / 255.0, 1e-6);
}

// What goes to the clipboard and comes back keeps its path, pen and paint; the clipboard's own
// wrappers go stale when it is emptied.
TEST_F(RichParts, CopyAndPasteThroughTheClipboardKeepObjectsAndResources) {
  auto vector = Add<RichVector>(2);
  CRuntimePtr<Path> path = content->CreatePath();
  path->AddRect({10, 20, 30, 40}, true, true);
  vector->PutPath(path.Get());
  vector->PutPen(content->CreatePen(3).Get());
  CRuntimePtr<SolidBrush> fill = content->CreateSolidBrush(tq_color_i_rgb::Create(200, 10, 10).Get());
  vector->PutFillBrush(fill.Get());

  CRuntimePtr<RichClipboard> clipboard = content->GetClipboard();
  ASSERT_TRUE(clipboard);
  // Emptied first so that the count of 1 below speaks only of this test's object, whatever the
  // clipboard held before.
  clipboard->Clear();
  clipboard->InsertCopy(0, vector.Get());
  ASSERT_EQ(clipboard->GetCount(), 1);

  CRuntimePtr<RichContent> second = MakeRichContent(holder.AddPage(300, 300, 0));
  CRuntimePtr<RichCollection> target = second->GetObjects();
  // This wrapper is kept on purpose beyond the paste, to show further down what becomes of it when
  // the clipboard is emptied.
  CRuntimePtr<IRichObject> held = clipboard->GetAt(0);
  auto pasted = As<RichVector>(target->InsertCopy(0, held.Get()));
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->GetPath()->GetFigureCount(), 1);
  EXPECT_EQ(pasted->GetPath()->GetBounds(), (Graphics::tq_rect{10, 20, 30, 40}));
  ASSERT_TRUE(pasted->GetPen());
  EXPECT_EQ(pasted->GetPen()->GetWidth(), 3);
  auto paint = As<SolidBrush>(pasted->GetFillBrush());
  ASSERT_TRUE(paint);
  auto colour = As<tq_color_i_rgb>(paint->GetColor());
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->GetR(), 200);
  // The pasted brush belongs to the second content, not to the clipboard or the source page. That
  // matters because resources are tied to their content, as the refused foreign colour stops show.
  EXPECT_TRUE(IsSameEngineObject(paint->GetContent().Get(), second.Get(), EngineFamily::RichContent));

  clipboard->Clear();
  EXPECT_EQ(clipboard->GetCount(), 0);
  // The wrapper is still there but its object is gone, hence kInvalidUse; asking the emptied
  // clipboard for index 0 is a plain kOutOfRange.
  EXPECT_EQ(ResultOf([&] { held->GetOpacity(); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { clipboard->GetAt(0); }), kOutOfRange);
}

// The AutoText event of a content, for {no handler, one, two, a failing one, an owner gone}.
TEST_F(RichParts, AutoTextIsRaisedThroughTheContentsEvent) {
  auto text = Add<RichText>(8);
  // A null style is accepted when text is inserted.
  text->InsertText(0, HString(u"old"), nullptr);
  CRuntimePtr<AutoTextPattern> pattern = text->GetAutoTextPattern();
  ASSERT_TRUE(pattern);
  EXPECT_TRUE(pattern->GetPattern().IsEmpty());
  pattern->PutPattern(HString(u"Page #"));
  EXPECT_EQ(pattern->GetAlign(), 1);
  EXPECT_EQ(pattern->GetPattern(), HString(u"Page #"));

  // Without a handler nothing expands the macro: the update reports no change.
  EXPECT_FALSE(content->UpdateAutoText(3));

  // The handlers write to these locals by reference, so the locals have to outlive every update
  // made while the handlers are registered.
  int32_t seenPage = 0;
  HString seenPattern;
  auto first = content->AddAutoText([&](AutoTextMacro* macro) {
    seenPage = macro->GetPageNumber();
    seenPattern = macro->GetPattern();
    macro->PutResult(HString(u"first"));
    return false;
  });
  // The handler does run, as the page and pattern it saw prove; the update reports no change only
  // because it answered false.
  EXPECT_FALSE(content->UpdateAutoText(3));
  EXPECT_EQ(seenPage, 3);
  EXPECT_EQ(seenPattern, HString(u"Page #"));
  // A handler answering false has its result left unused.
  EXPECT_NE(text->GetText(), HString(u"first"));

  // The last handler's answer counts, and the result set last.
  auto second = content->AddAutoText([&](AutoTextMacro* macro) {
    // Both handlers run, in the order they were added, and this one overwrites "first". The
    // carriage return and the line feed each become a space in the text, hence the two spaces in
    // "3  of 9".
    macro->PutResult(HString(u"3\r\nof 9"));
    return true;
  });
  EXPECT_TRUE(content->UpdateAutoText(3));
  EXPECT_EQ(text->GetText(), HString(u"3  of 9"));
  // Both are removed so that the failing handler added next is the only one left to decide the
  // outcome.
  content->RemoveAutoText(first);
  content->RemoveAutoText(second);

  // The lambda only throws, so its bool return type has to be spelled out. It is never removed,
  // and any later UpdateAutoText on this content would raise again.
  content->AddAutoText(
      [](AutoTextMacro*) -> bool { Platform::ThrowRuntimeError(Platform::kInvalidArgument); });
  // The handler's error code comes out of UpdateAutoText unaltered, and the text keeps the result
  // of the last successful update.
  EXPECT_EQ(ResultOf([&] { content->UpdateAutoText(3); }), Platform::kInvalidArgument);
  EXPECT_EQ(text->GetText(), HString(u"3  of 9"));

  // A macro that reaches the bridge once its owner has gone answers false.
  CRuntimePtr<RichContent> gone = MakeRichContent(page);
  // The bridge is built on a wrapper that is released at once, and the macro is then passed to it
  // directly, without going through the content's event.
  TAutoText<RichContent> bridge(gone.Get());
  gone = nullptr;
  E::CAutoMacro macro(u"Page #", 1);
  EXPECT_FALSE(bridge.ExpandAutoText(&macro));

  pattern->PutPattern(HString(u""));
  EXPECT_TRUE(pattern->GetPattern().IsEmpty());
  EXPECT_EQ(ResultOf([&] { pattern->PutAlign(2); }), kInvalidUse);
}

}  // namespace
}  // namespace TQ::UWP::Content::Testing
