// The PDF graphics state over the drawing stand-in and over the engine's PDF objects: paints
// through the colour spaces of a document, save and restore with the clips each level pushed,
// the page clip, the text clip of ET, and the text-run cursor over real font dictionaries.

#include "engine/graphics/renderers/pdf/pdf_graphics_state.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/pdf/content/resources/resources.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Graphics {
namespace {

using PDF::Test::CFontFile;

// A document whose resources (object 10) name the fonts of objects 3 to 6.
class GraphicsStateTest : public testing::Test {
 protected:
  // The vertical font /V sets DW2 [900 -800]: its origin lies 0.9 em above the baseline and each
  // glyph moves the pen 0.8 em down. The cursor tests take their numbers from these entries, so a
  // change here changes their expected positions.
  GraphicsStateTest() {
    m_file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        .Object(4, Type0("/Identity-V", "/DW2 [900 -800]"))
        .Object(5, Type0("/Identity-H", ""))
        .Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFamily,Italic >>")
        .Object(7, "<< /PatternType 1 /Matrix [2 0 0 3 4 5] >>")
        .Object(10, "<< /Font << /H 3 0 R /V 4 0 R /C 5 0 R /I 6 0 R >> >>");
    // The resources are taken once object 10 and the fonts it refers to have been added. The
    // result is held as a plain pointer that the fixture does not release.
    m_resources = PDF::GetContentResources(m_file.Dictionary(10), nullptr);
  }

  // Builds a composite font whose codes are two bytes long. The encoding picks the writing
  // direction, Identity-H across and Identity-V down, and the descendant text lands inside the
  // CIDFont dictionary, where width entries belong. With no width entries a glyph takes the
  // format's default of 1000 units, so one glyph of /C advances 10 at size 10.
  static std::string Type0(const char* encoding, const char* descendant) {
    return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding ") + encoding +
           " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo "
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> " +
           descendant + " >>] >>";
  }

  // Adopt takes over the reference that new created, so the state is released with the returned
  // pointer.
  ISmartPtr<PDFGraphicsState> NewState(ID2D1RenderTarget* target) {
    return ISmartPtr<PDFGraphicsState>::Adopt(new PDFGraphicsState(target, m_resources, nullptr));
  }

  CFontFile m_file;
  PDF::IResources* m_resources = nullptr;
};

// Fills the whole canvas red under the clips in force and reads back which probes were painted.
void ExpectPainted(Platform::Test::Canvas& canvas, std::initializer_list<std::pair<D2D1_POINT_2U, bool>> probes) {
  // The fill must cover the canvas in device pixels whatever matrix the test has set, so the
  // transform is swapped for the identity and put back for the drawing that follows.
  D2D1_MATRIX_3X2_F saved;
  canvas.target->GetTransform(&saved);
  canvas.target->SetTransform(D2D1::IdentityMatrix());
  canvas.target->FillRectangle({0, 0, float(canvas.width), float(canvas.height)}, canvas.Brush(1, 0, 0).Get());
  canvas.target->SetTransform(saved);
  // The pixels are read between BeginDraw and EndDraw, so the pending fill has to be flushed
  // first.
  ASSERT_EQ(S_OK, canvas.target->Flush());
  const auto pixels = canvas.Pixels();
  for (const auto& [p, painted] : probes) {
    // Channel 3 is alpha. A partly covered edge pixel counts as painted only above 128, so a
    // coverage of 0.3 (about 77) reads as unpainted. The canvas is not cleared here: a second call
    // on the same canvas still sees the first call's red unless the test clears it.
    EXPECT_EQ(canvas.At(pixels, p.x, p.y, 3) > 128, painted) << p.x << "," << p.y;
  }
}

TEST_F(GraphicsStateTest, PaintsConvertThroughTheirColourSpaces) {
  Platform::Test::Canvas canvas(4, 4);
  ISmartPtr<PDFGraphicsState> state = NewState(canvas.target.Get());
  ASSERT_TRUE(state->fill.colorSpace);
  EXPECT_EQ(state->fill.colorSpace->GetFamily(), PDF::FamilyDeviceGray);
  // Fill and stroke start with the very same DeviceGray object, not two equal ones.
  EXPECT_EQ(state->strokePaint.colorSpace.Get(), state->fill.colorSpace.Get());
  EXPECT_EQ(state->blendMode, -1);
  EXPECT_EQ(state->stroke.lineJoin, D2D1_LINE_JOIN_MITER_OR_BEVEL);

  // The last case is out of range on purpose: 2 and -1 must be clamped to 1 and 0.
  struct Case {
    const char* space;
    std::vector<float> components;
    D2D1_COLOR_F expected;
  } cases[] = {
      {"DeviceGray", {0.5f}, {0.5f, 0.5f, 0.5f, 1}},
      {"DeviceRGB", {1, 0, 0.25f}, {1, 0, 0.25f, 1}},
      {"DeviceRGB", {2, -1, 0.5f}, {1, 0, 0.5f, 1}},
  };
  PaintParams& paint = state->fill;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    // The space comes first because the components are read in it. The pattern is set before the
    // colour so that the last check of the loop can see the colour remove it.
    paint.SetColorSpace(m_resources->GetColorSpaceByName(c.space));
    paint.SetPattern(m_file.Dictionary(7));
    paint.SetColor(c.components.data(), static_cast<uint32_t>(c.components.size()));
    EXPECT_NEAR(paint.color.r, c.expected.r, 0.01);
    EXPECT_NEAR(paint.color.g, c.expected.g, 0.01);
    EXPECT_NEAR(paint.color.b, c.expected.b, 0.01);
    EXPECT_EQ(paint.color.a, 1);
    EXPECT_EQ(paint.pattern, nullptr) << "a colour drops the pattern";
  }
  // CMYK goes through the document's conversion: cyan stays bluish green.
  paint.SetColorSpace(m_resources->GetColorSpaceByName("DeviceCMYK"));
  const float cyan[] = {1, 0, 0, 0};
  // The limits are loose because the exact red and blue depend on the conversion; only the hue is
  // fixed.
  paint.SetColor(cyan, 4);
  EXPECT_LT(paint.color.r, 0.3f);
  EXPECT_GT(paint.color.b, 0.7f);

  paint.SetPattern(m_file.Dictionary(7));
  EXPECT_EQ(paint.pattern, m_file.Dictionary(7));
  // Object 7 has /Matrix [2 0 0 3 4 5], so _11 is 2, _22 is 3 and _32, the vertical shift, is 5.
  // Setting a null pattern must also bring the matrix back to the identity.
  EXPECT_EQ(paint.patternMatrix._11, 2);
  EXPECT_EQ(paint.patternMatrix._22, 3);
  EXPECT_EQ(paint.patternMatrix._32, 5);
  paint.SetPattern(nullptr);
  EXPECT_EQ(paint.pattern, nullptr);
  EXPECT_EQ(paint.patternMatrix._11, 1);
}

// Normally the two factors multiply, 0.5 × 0.5 = 0.25. With halfOpacity set, 0.2 and 0.8 must give
// 0.4 and not their product, 0.16.
TEST(PaintParams, EffectiveOpacity) {
  struct Case {
    float alpha, group;
    bool half;
    float expected;
  } cases[] = {{1, 1, false, 1}, {0.5f, 1, false, 0.5f}, {0.5f, 0.5f, false, 0.25f}, {0.2f, 0.8f, true, 0.4f}};
  for (const Case& c : cases) {
    PaintParams paint;
    paint.SetAlpha(c.alpha);
    paint.groupOpacity = c.group;
    paint.halfOpacity = c.half;
    EXPECT_FLOAT_EQ(paint.EffectiveOpacity(), c.expected);
  }
}

// An unknown or empty name falls back to 2, the value of RelativeColorimetric. Each case gets a
// fresh state, so an intent left by the previous name cannot pass for the fallback.
TEST(PDFGraphicsState, RenderingIntentByItsFirstLetter) {
  struct Case {
    const char* name;
    int32_t intent;
  } cases[] = {{"AbsoluteColorimetric", 4}, {"Perceptual", 1},           {"Saturation", 3},
               {"RelativeColorimetric", 2}, {"Unknown", 2},              {"", 2}};
  Platform::Test::Canvas canvas(2, 2);
  for (const Case& c : cases) {
    ISmartPtr<PDFGraphicsState> state =
        ISmartPtr<PDFGraphicsState>::Adopt(new PDFGraphicsState(canvas.target.Get(), nullptr, nullptr));
    state->SetRenderingIntent(c.name);
    EXPECT_EQ(state->fill.renderingIntent, c.intent) << c.name;
    EXPECT_EQ(state->strokePaint.renderingIntent, c.intent) << c.name;
  }
}

// The constructor itself throws, so no object exists to release; Release and FAIL are reached only
// when the exception does not come.
TEST(PDFGraphicsState, NoDeviceContextIsAPointerError) {
  try {
    PDFGraphicsState* state = new PDFGraphicsState(nullptr, nullptr, nullptr);
    state->Release();
    FAIL() << "made without a device context";
  } catch (const CPlatformError& e) {
    EXPECT_EQ(e.GetCode(), E_POINTER);
  }
}

TEST_F(GraphicsStateTest, SavedStatesAreIndependentCopies) {
  Platform::Test::Canvas canvas(40, 40);
  canvas.target->BeginDraw();
  PDFStateStack stack;
  stack.current = NewState(canvas.target.Get());
  // This reference stays on the live state across Save: the changes made after it must reach the
  // current level and leave stack.saved[0] alone. After Restore the test goes through
  // stack.current instead.
  PDFGraphicsState& state = *stack.current;
  state.Concat(canvas.target.Get(), D2D1::ScaleMatrix(2, 2));
  const float red[] = {1, 0, 0};
  state.fill.SetColorSpace(m_resources->GetColorSpaceByName("DeviceRGB"));
  state.fill.SetColor(red, 3);
  const float dashes[] = {3, 1};
  state.stroke.SetDashes(dashes, 2);
  state.text.SetFont(m_resources->GetFont("H"), 12);
  // The clip is recorded with the CTM of this moment, after the scale by 2, so 10 × 20 units
  // become 20 × 40 device pixels.
  state.AddClip(canvas.target.Get(), ClipEntry::FromRect({0, 0, 10, 20}, state.ctm));

  stack.Save(canvas.target.Get());
  ASSERT_EQ(stack.Depth(), 1u);
  EXPECT_TRUE(state.clips.empty()) << "the new level starts without clips of its own";
  // The shift is applied before the scale already in force, so 5 units move the origin by 10
  // device pixels. That is why the next clip starts at x = 10.
  state.Concat(canvas.target.Get(), D2D1::TranslationMatrix(5, 0));
  state.stroke.SetLineWidth(7);
  // Writing into the dash array shows that Save copied its contents: the saved level must still
  // hold 3.
  state.stroke.dashes[0] = 9;
  const float green[] = {0, 1, 0};
  state.fill.SetColor(green, 3);
  state.text.SetFont(m_resources->GetFont("C"), 3);
  state.text.MoveLine(4, 4);
  state.AddClip(canvas.target.Get(), ClipEntry::FromRect({0, 0, 20, 5}, state.ctm));
  // Both clips in force: (0..20) × (0..40) and (10..50) × (0..10) in device pixels.
  ExpectPainted(canvas, {{{15, 5}, true}, {{5, 5}, false}, {{15, 15}, false}});

  const PDFGraphicsState& saved = *stack.saved[0];
  EXPECT_EQ(saved.stroke.lineWidth, 1);
  EXPECT_EQ(saved.stroke.dashes[0], 3);
  EXPECT_EQ(saved.fill.color.r, 1);
  EXPECT_EQ(saved.text.fontSize, 12);
  EXPECT_EQ(saved.text.font.Get(), m_resources->GetFont("H"));
  EXPECT_EQ(saved.text.tm._31, 0);
  ASSERT_EQ(saved.clips.size(), 1u);

  // The second argument is the depth below which Restore may not go. At depth 1 a floor of 0 lets
  // one level be taken off, while a floor of 1, tried further down, refuses and leaves the depth
  // at 1.
  EXPECT_TRUE(stack.Restore(canvas.target.Get(), 0));
  EXPECT_EQ(stack.Depth(), 0u);
  EXPECT_EQ(stack.current->stroke.lineWidth, 1);
  EXPECT_EQ(stack.current->fill.color.g, 0);
  D2D1_MATRIX_3X2_F transform;
  canvas.target->GetTransform(&transform);
  EXPECT_EQ(transform._11, 2);
  EXPECT_EQ(transform._31, 0) << "the device transform returns to the saved CTM";
  // Wipes the red of the first probe, which would otherwise make (15, 5) look painted without a
  // new fill.
  canvas.target->Clear(D2D1::ColorF(0, 0, 0, 0));
  ExpectPainted(canvas, {{{15, 5}, true}, {{5, 5}, true}, {{15, 15}, true}, {{25, 5}, false}});

  // Q with nothing saved, or below the level the running content began at, is ignored.
  EXPECT_FALSE(stack.Restore(canvas.target.Get(), 0));
  stack.Save(canvas.target.Get());
  EXPECT_FALSE(stack.Restore(canvas.target.Get(), 1));
  EXPECT_EQ(stack.Depth(), 1u);
  stack.RestoreTo(canvas.target.Get(), 0);
  EXPECT_EQ(stack.Depth(), 0u);
  // The clip of the first level is still pushed on the target. Direct2D reports an error from
  // EndDraw when pushes and pops do not balance, so it has to come off first.
  stack.Suspend(canvas.target.Get());
  EXPECT_EQ(S_OK, canvas.target->EndDraw()) << "every clip was popped";
}

TEST_F(GraphicsStateTest, ClipsOfThreeLevelsSurviveSuspendAndResume) {
  Platform::Test::Canvas canvas(40, 10);
  canvas.target->BeginDraw();
  PDFStateStack stack;
  stack.current = NewState(canvas.target.Get());
  const D2D1_RECT_F rects[] = {{0, 0, 30, 10}, {10, 0, 40, 10}, {0, 0, 25, 10}};
  for (int level = 0; level < 3; ++level) {
    if (level) stack.Save(canvas.target.Get());
    // The last level clips through a rotation, as a geometric clip.
    const D2D1_MATRIX_3X2_F ctm = level == 2 ? D2D1::Matrix3x2F(0, 1, -1, 0, 40, 0) : D2D1::IdentityMatrix();
    // The matrix is set on the state alone and the device transform stays as it is; the clip entry
    // gets its matrix through FromRect.
    stack.current->ctm = ctm;
    // The matrix maps (x, y) to (40 - y, x), so this rectangle covers 0..25 × 0..10 on the device.
    // Together the three levels leave x from 10 to 25.
    const D2D1_RECT_F r = level == 2 ? D2D1_RECT_F{0, 15, 10, 40} : rects[level];
    stack.current->AddClip(canvas.target.Get(), ClipEntry::FromRect(r, ctm));
  }
  stack.Suspend(canvas.target.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  canvas.target->BeginDraw();
  canvas.target->SetTransform(D2D1::IdentityMatrix());
  // Resume has to push the clips of the saved levels too, not just the current one. Of the probes,
  // (5, 5) is kept out by the second level alone and (27, 5) by the third alone.
  stack.Resume(canvas.target.Get());
  ExpectPainted(canvas, {{{5, 5}, false}, {{12, 5}, true}, {{24, 5}, true}, {{27, 5}, false}, {{35, 5}, false}});
  stack.Suspend(canvas.target.Get());
  EXPECT_EQ(S_OK, canvas.target->EndDraw());
}

// A soft mask placed on the device covers its own box once; beyond it the mask's edge values go
// on.
TEST(LayerScope, SoftMaskIsPlacedOnceAndClampedAtItsEdges) {
  Platform::Test::Canvas canvas(40, 4);
  ISmartPtr<D2DSMask> mask = ISmartPtr<D2DSMask>::Adopt(new D2DSMask());
  // Two transparent pixels, then two opaque ones. Placed at x = 20, columns 20 and 21 are masked
  // out and 22 and 23 show; to the left the first value, 0, goes on, and to the right the last,
  // 255. The single row is likewise stretched over the canvas height.
  const uint8_t alpha[4] = {0, 0, 255, 255};
  ASSERT_EQ(S_OK, canvas.target->CreateBitmap(
                      {4, 1}, alpha, 4,
                      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
                      mask->bitmap.ReleaseAndGetAddressOf()));
  // The placement is in device pixels. If the caller's scale of 2 applied to it as well, the mask
  // would start at 40, beyond the canvas.
  mask->placement = D2D1::TranslationMatrix(20, 0);
  canvas.target->BeginDraw();
  canvas.target->SetTransform(D2D1::ScaleMatrix(2, 2));
  {
    // The inner block ends the scope, and with it the layer, before EndDraw, which needs the
    // layers balanced.
    LayerScope scope(canvas.target.Get(), mask.Get());
    EXPECT_TRUE(scope.IsPushed());
    D2D1_MATRIX_3X2_F transform;
    canvas.target->GetTransform(&transform);
    EXPECT_EQ(transform._11, 2) << "drawing goes on under the caller's transform";
    // Under the scale of 2 this covers the whole 40 × 4 canvas, so whatever stays unpainted is the
    // mask's doing.
    canvas.target->FillRectangle({0, 0, 20, 2}, canvas.Brush(1, 0, 0).Get());
  }
  // This scope is still alive at EndDraw; that works because a null mask pushes no layer.
  LayerScope none(canvas.target.Get(), static_cast<const D2DSMask*>(nullptr));
  EXPECT_FALSE(none.IsPushed());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  const auto pixels = canvas.Pixels();
  struct Probe {
    uint32_t x;
    bool painted;
  } probes[] = {{2, false}, {10, false}, {20, false}, {21, false}, {23, true}, {30, true}, {38, true}};
  for (const Probe& p : probes) {
    EXPECT_EQ(canvas.At(pixels, p.x, 1) > 128, p.painted) << p.x;
  }
}

// A rectangle under a rotation that is not a right angle is clipped as a geometry, for good.
TEST(ClipEntry, TiltedRectangleBecomesAGeometricClip) {
  Platform::Test::Canvas canvas(40, 40);
  canvas.target->BeginDraw();
  ClipEntry entry = ClipEntry::FromRect({-10, -10, 10, 10}, D2D1::RotationMatrix(45, {0, 0}));
  // The rotation is about the origin, and the centre is moved to (20, 20) afterwards. Push must
  // therefore use the matrix the entry holds when it is called.
  entry.transform._31 = entry.transform._32 = 20;
  entry.Push(canvas.target.Get());
  EXPECT_FALSE(entry.axisAligned);
  ASSERT_TRUE(entry.geometry);
  // A diamond around (20, 20): its tips reach 14 units out, its sides' corners do not.
  canvas.target->SetTransform(D2D1::IdentityMatrix());
  canvas.target->FillRectangle({0, 0, 40, 40}, canvas.Brush(1, 0, 0).Get());
  entry.Pop(canvas.target.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  const auto pixels = canvas.Pixels();
  // (20, 8) lies above the unrotated square but inside the diamond's upper tip. (9, 9) lies within
  // the diamond's bounding box but outside the diamond, so clipping to the box would fail here.
  EXPECT_GT(canvas.At(pixels, 20, 8), 128);
  EXPECT_EQ(canvas.At(pixels, 9, 9), 0);
  EXPECT_EQ(canvas.At(pixels, 30, 30), 0);
}

TEST_F(GraphicsStateTest, PageClipIsRecordedAsAClipOfTheState) {
  Platform::Test::Canvas canvas(40, 40);
  canvas.target->BeginDraw();
  canvas.target->SetTransform(D2D1::Matrix3x2F(2, 0, 0, 2, 4, 0));
  ISmartPtr<PDFGraphicsState> state = NewState(canvas.target.Get());
  PageClip clip;
  ApplyPageClip(clip, canvas.target.Get(), *state, true);
  EXPECT_TRUE(state->clips.empty()) << "no rectangle, no clip";
  clip.hasRect = true;
  // The members are x, y, width and height. Scaled by 2 and shifted by 4, x runs from 1 × 2 + 4 =
  // 6 to 31 × 2 + 4 = 66, and y from 2 to 12.
  clip.rect = {1, 1, 30, 5};
  ApplyPageClip(clip, canvas.target.Get(), *state, true);
  // The first call set the applied mark, so this one must add nothing.
  ApplyPageClip(clip, canvas.target.Get(), *state, true);
  ASSERT_EQ(state->clips.size(), 1u);
  EXPECT_TRUE(clip.applied);
  EXPECT_EQ(clip.matrix._11, 2);
  // (6, 2) to (66, 12), cut at the target's 40 units.
  EXPECT_DOUBLE_EQ(clip.deviceRect.x, 6);
  EXPECT_DOUBLE_EQ(clip.deviceRect.y, 2);
  EXPECT_DOUBLE_EQ(clip.deviceRect.width, 34);
  EXPECT_DOUBLE_EQ(clip.deviceRect.height, 10);
  ExpectPainted(canvas, {{{10, 5}, true}, {{3, 5}, false}, {{10, 20}, false}});
  // Takes the state's clips off the target, which EndDraw needs.
  WalkClips(*state, canvas.target.Get(), true);
  EXPECT_EQ(S_OK, canvas.target->EndDraw());

  // A page clip with an edge inside a pixel cuts the same pixels after a pause between passes.
  {
    Platform::Test::Canvas strip(20, 4);
    PDFStateStack stack;
    strip.target->BeginDraw();
    stack.current = NewState(strip.target.Get());
    PageClip page;
    page.hasRect = true;
    page.rect = {0, 0, 10.3, 4};
    ApplyPageClip(page, strip.target.Get(), *stack.current, true);
    ExpectPainted(strip, {{{9, 1}, true}, {{10, 1}, false}});
    // The edge at 10.3 covers 0.3 of pixel 10, too little for the threshold of ExpectPainted to
    // notice, so the exact alpha is read. An aliased clip goes by the pixel centre, 10.5, which is
    // outside, and leaves 0.
    const uint8_t edge = strip.At(strip.Pixels(), 10, 1);
    EXPECT_EQ(edge, 0) << "the page clip is aliased";
    stack.Suspend(strip.target.Get());
    ASSERT_EQ(S_OK, strip.target->EndDraw());
    strip.target->BeginDraw();
    // Cleared before Resume, while no clip limits the clear, so that the second reading shows the
    // second pass alone.
    strip.target->Clear(D2D1::ColorF(0, 0, 0, 0));
    stack.Resume(strip.target.Get());
    ExpectPainted(strip, {{{9, 1}, true}, {{10, 1}, false}});
    EXPECT_EQ(strip.At(strip.Pixels(), 10, 1), edge);
    stack.Suspend(strip.target.Get());
    EXPECT_EQ(S_OK, strip.target->EndDraw());
  }

  // Without the mark the clip is pushed again next time.
  PageClip again;
  again.hasRect = true;
  again.rect = {0, 0, 1, 1};
  ISmartPtr<PDFGraphicsState> other = NewState(canvas.target.Get());
  canvas.target->BeginDraw();
  // With false as the last argument the mark is not set, so each call adds a clip of its own.
  ApplyPageClip(again, canvas.target.Get(), *other, false);
  ApplyPageClip(again, canvas.target.Get(), *other, false);
  EXPECT_EQ(other->clips.size(), 2u);
  EXPECT_FALSE(again.applied);
  WalkClips(*other, canvas.target.Get(), true);
  EXPECT_EQ(S_OK, canvas.target->EndDraw());
}

// Glyph outlines collected under a clipping mode become one clip at ET in which overlapping
// outlines are all inside.
TEST_F(GraphicsStateTest, TextClipAtEndTextFillsOverlapsByWinding) {
  Platform::Test::Canvas canvas(40, 10);
  canvas.target->BeginDraw();
  ISmartPtr<PDFGraphicsState> state = NewState(canvas.target.Get());
  state->text.EndText(canvas.target.Get(), *state);
  EXPECT_TRUE(state->clips.empty()) << "ET without glyphs clips nothing";
  // The outlines share 10..20. An even-odd fill would leave a hole there and an intersection would
  // keep nothing else; the probes at 5, 15 and 25 rule out both.
  for (const D2D1_RECT_F& r : {D2D1_RECT_F{0, 0, 20, 10}, D2D1_RECT_F{10, 0, 30, 10}}) {
    TComPtr<ID2D1RectangleGeometry> glyph;
    ASSERT_EQ(S_OK, canvas.factory->CreateRectangleGeometry(r, glyph.ReleaseAndGetAddressOf()));
    state->text.textClip.push_back(TComPtr<ID2D1Geometry>(glyph.Get()));
  }
  // The collected outlines are used up here: the list is emptied, so a later text object does not
  // clip with them again.
  state->text.EndText(canvas.target.Get(), *state);
  EXPECT_TRUE(state->text.textClip.empty());
  ASSERT_EQ(state->clips.size(), 1u);
  ExpectPainted(canvas, {{{5, 5}, true}, {{15, 5}, true}, {{25, 5}, true}, {{35, 5}, false}});
  WalkClips(*state, canvas.target.Get(), true);
  EXPECT_EQ(S_OK, canvas.target->EndDraw());
}

// The text matrix after showing a string, and the glyph matrices on the way.
TEST_F(GraphicsStateTest, TextRunCursorAdvancesWithSpacingScalingAndWritingMode) {
  // Across the page a glyph moves the pen by (width × size + tc, + tw for a one-byte space) × tz /
  // 100. For "A A" that is (7.67 + 5.78 + 7.67) × 0.5 = 10.56. Down the page tz has no part: two
  // glyphs give 2 × (-8 + 1) = -14. The rise lifts the glyph but leaves the text matrix alone.
  struct Case {
    const char* font;
    std::string string;
    float tc, tw, tz, ts;
    double tx, ty;  // Tm's translation afterwards, with Tfs 10
  } cases[] = {
      // Helvetica: A is 0.667 wide, the space 0.278.
      {"H", "AA", 0, 0, 100, 0, 13.34, 0},
      {"H", "A A", 1, 2, 50, 0, (6.67 + 1) * 0.5 + (2.78 + 1 + 2) * 0.5 + (6.67 + 1) * 0.5, 0},
      {"H", " ", 0, 2, 100, 3, 2.78 + 2, 0},
      // A two-byte code 32 is not a word space.
      {"C", std::string("\0 ", 2), 0, 5, 100, 0, 10, 0},
      // Vertical writing: DW2's advance −0.8 goes down the page; spacing too, unscaled.
      {"V", std::string("\0\5\0\6", 4), 1, 0, 50, 0, 0, 2 * (-8 + 1)},
  };
  Platform::Test::Canvas canvas(4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " tc " + std::to_string(c.tc) + " tz " + std::to_string(c.tz));
    ISmartPtr<PDFGraphicsState> state = NewState(canvas.target.Get());
    state->text.SetFont(m_resources->GetFont(c.font), 10);
    state->text.charSpacing = c.tc;
    state->text.wordSpacing = c.tw;
    state->text.SetHorizontalScaling(c.tz);
    state->text.rise = c.ts;
    // Puts the text matrices back to their start, so the final translation is the string's advance
    // alone. The font, spacing and scaling set above must survive it.
    state->text.BeginText();
    TextRunCursor cursor(c.string, *state, true);
    int glyphs = 0;
    // Next selects a glyph, GlyphMatrix places it at the current pen, and Advance then moves the
    // text matrix. The matrix has to be read before Advance, or it would belong to the next pen
    // position.
    while (cursor.Next()) {
      const D2D1_MATRIX_3X2_F m = cursor.GlyphMatrix(*state);
      // The horizontal scaling acts on the x axis only: at 50 the glyph is 5 across but still 10
      // high, with the y axis flipped.
      EXPECT_FLOAT_EQ(m._11, c.tz / 100 * 10);
      EXPECT_FLOAT_EQ(m._22, -10);
      if (cursor.IsVertical()) {
        // The glyph's vertical origin (half the width across, 0.9 up) sits on the pen.
        EXPECT_NEAR(m._31 - state->text.tm._31, -0.5 * 10 * c.tz / 100, 1e-4);
        EXPECT_NEAR(m._32 - state->text.tm._32, -0.9 * 10, 1e-4);
      } else {
        EXPECT_NEAR(m._32, c.ts, 1e-6);
      }
      const tq_rect box = cursor.GlyphBox();
      EXPECT_LE(box.x, -1);
      // The absolute value is needed because the advance of vertical writing is negative.
      EXPECT_GE(box.x + box.width, std::fabs(cursor.advance));
      cursor.Advance(*state);
      ++glyphs;
    }
    // A cursor that yields nothing would skip the checks inside the loop without failing.
    EXPECT_GT(glyphs, 0);
    EXPECT_NEAR(state->text.tm._31, c.tx, 1e-3);
    EXPECT_NEAR(state->text.tm._32, c.ty, 1e-3);
    EXPECT_EQ(state->text.tlm._31, 0) << "the line matrix stays at the line start";
  }
}

TEST_F(GraphicsStateTest, TextRunCursorAdjustmentsAndSubstituteSlant) {
  Platform::Test::Canvas canvas(4, 4);
  ISmartPtr<PDFGraphicsState> state = NewState(canvas.target.Get());
  state->text.SetHorizontalScaling(50);
  state->text.SetFont(m_resources->GetFont("H"), 10);
  TextRunCursor horizontal("A", *state, true);
  // Adjustments are in thousandths of the font size and are subtracted: -500 / 1000 × 10 × 0.5 =
  // -2.5, the last factor being the horizontal scaling.
  horizontal.Adjust(*state, 500);
  EXPECT_FLOAT_EQ(state->text.tm._31, -2.5f);
  EXPECT_EQ(horizontal.styleFlags, 0) << "a standard font is drawn by its own program";

  // Drops the -2.5 left by the first run, so that the vertical case starts from zero.
  state->text.BeginText();
  state->text.SetFont(m_resources->GetFont("V"), 10);
  TextRunCursor vertical(std::string("\0\5", 2), *state, true);
  // In vertical writing the adjustment acts on y and ignores the scaling of 50: 100 / 1000 × 10 =
  // 1.
  vertical.Adjust(*state, -100);
  EXPECT_FLOAT_EQ(state->text.tm._31, 0);
  EXPECT_FLOAT_EQ(state->text.tm._32, 1);

  // A non-embedded italic without an italic face of its own is slanted, only when drawn.
  state->text.SetHorizontalScaling(100);
  state->text.SetFont(m_resources->GetFont("I"), 10);
  for (bool drawing : {true, false}) {
    TextRunCursor slanted("A", *state, drawing);
    ASSERT_TRUE(slanted.Next());
    // The slant is 0.3 of the font size, 0.3 × 10 = 3, negative because the y axis is flipped.
    EXPECT_FLOAT_EQ(slanted.GlyphMatrix(*state)._21, drawing ? -3.0f : 0.0f) << drawing;
  }

  // Without a font there is nothing to walk.
  state->text.SetFont(nullptr, 10);
  // A null font ends the walk at the first Next, even though the string has two bytes.
  TextRunCursor none("AB", *state, true);
  EXPECT_FALSE(none.Next());
}

}  // namespace
}  // namespace TQ::Graphics
