// Plain text measuring and font metrics over the installed fonts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/graphics/d2d/text_drawer.h"
#include "engine/graphics/text_style.h"
#include "engine/os/system_tools.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {
namespace {

// Collects the texts of the glyph runs a layout draws.
class CRunTexts final : public IDWriteTextRenderer {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so AddRef and Release keep no count and must not delete
  // it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Disabled snapping, the identity transform and one pixel per unit keep the layout from
  // adjusting the positions it draws at.
  HRESULT IsPixelSnappingDisabled(void*, bool* disabled) override {
    *disabled = true;
    return S_OK;
  }
  HRESULT GetCurrentTransform(void*, D2D1_MATRIX_3X2_F* m) override {
    *m = D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0};
    return S_OK;
  }
  HRESULT GetPixelsPerDip(void*, float* p) override {
    *p = 1;
    return S_OK;
  }
  HRESULT DrawGlyphRun(void*, float, float, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN*,
                       const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown*) override {
    // The text comes with a length and need not end in a null, so it is copied by that length; the
    // copy outlives the callback.
    texts.emplace_back(description->string, description->stringLength);
    return S_OK;
  }
  HRESULT DrawUnderline(void*, float, float, const DWRITE_UNDERLINE*, IUnknown*) override { return S_OK; }
  HRESULT DrawStrikethrough(void*, float, float, const DWRITE_STRIKETHROUGH*, IUnknown*) override {
    return S_OK;
  }
  HRESULT DrawInlineObject(void*, float, float, IDWriteInlineObject*, bool, bool, IUnknown*) override {
    return S_OK;
  }
  // In drawing order, so back() is the run drawn last, where an ellipsis would show up.
  std::vector<std::u16string> texts;
};

// Without a buffer GetLineMetrics fails for want of room but still reports the number of lines, so
// its result is ignored on purpose.
uint32_t LineCount(IDWriteTextLayout* layout) {
  uint32_t count = 0;
  layout->GetLineMetrics(nullptr, 0, &count);
  return count;
}

TEST(TextMeasuring, MeasuresBoxesAsTheStyleAsks) {
  const char16_t* text = u"Measured text wraps into several lines";
  struct Case {
    const char* name;
    uint32_t flags;
    double width, height;
    uint32_t lines;  // 0: more than one
    bool ellipsis;
  };
  // At size 12 a line is about 13.8 high (12 * 2355 / 2048), so the box 16 high has room for one
  // line while the layout still counts the others. The last case is tall enough, and there the
  // width alone calls for the ellipsis.
  const Case cases[] = {
      {"no wrapping keeps one line", TextStyleNoWrap, 10, 100, 1, false},
      {"wrapping makes lines", 0, 60, 100, 0, false},
      {"an ellipsis ends a narrow box", TextStyleEllipsis, 60, 16, 0, true},
      {"an ellipsis ends a line without wrapping", TextStyleEllipsis | TextStyleNoWrap, 60, 100, 1, true},
  };
  ISmartPtr<CD2DTextDrawer> drawer;
  CApp::Instance()->CreateTextMeasurer(drawer);
  ASSERT_TRUE(drawer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style;
    style.family = u"Arial";
    style.size = 12;
    style.flags = c.flags;
    // Measure leaves x as it was given; the 7 makes a reset to zero visible.
    tq_rect rect{7, 0, 0, 0};
    ASSERT_TRUE(drawer->Measure(text, c.width, c.height, style, rect));
    EXPECT_EQ(rect.x, 7);
    // Asked for again after each Measure, since the layout belongs to the text and box measured
    // last.
    IDWriteTextLayout* layout = drawer->GetLayout();
    ASSERT_TRUE(layout);
    if (c.lines)
      EXPECT_EQ(LineCount(layout), c.lines);
    else
      EXPECT_GT(LineCount(layout), 1u);
    CRunTexts runs;
    // Draw calls the renderer back before it returns, so the texts are complete on the next line.
    layout->Draw(nullptr, &runs, 0, 0);
    ASSERT_FALSE(runs.texts.empty());
    // The ellipsis is drawn as a run of its own after the text, so comparing the last run with a
    // lone ellipsis tells whether the text was cut.
    EXPECT_EQ(runs.texts.back() == u"\u2026", c.ellipsis);
  }
}

TEST(TextMeasuring, WidthLimitAndDepthBelowTheBaseline) {
  ISmartPtr<CD2DTextDrawer> drawer = CreateTextMeasurer();
  TextStyle style;
  style.family = u"Liberation Sans";
  style.size = 20;
  tq_rect rect{0, 0, 0, 0};
  ASSERT_TRUE(drawer->Measure(u"Single line", 99.6, 100, style, rect));
  IDWriteTextLayout* layout = drawer->GetLayout();
  // The layout is half a unit wider than asked: 99.6 + 0.5 = 100.1.
  EXPECT_FLOAT_EQ(layout->GetMaxWidth(), 100.1f);
  DWRITE_LINE_METRICS line{};
  uint32_t count = 0;
  // Room for one line is enough exactly when the text did not wrap; with more lines the call would
  // fail.
  ASSERT_EQ(layout->GetLineMetrics(&line, 1, &count), S_OK);
  // The rectangle's y is minus the depth below the baseline: -20 * 501 / 2048, about -4.89.
  EXPECT_DOUBLE_EQ(rect.y, line.baseline - line.height);
  // Liberation Sans: descent 434 and line gap 67 of 2048 below the baseline.
  EXPECT_NEAR(rect.y, -20.0 * (434 + 67) / 2048, 0.01);
  // The full line adds the ascent of 1854 units: 20 * 2355 / 2048, about 23.0.
  EXPECT_NEAR(rect.height, 20.0 * (1854 + 434 + 67) / 2048, 0.01);
  // A family nobody has still measures, in a substitute.
  style.family = u"No Such Family";
  EXPECT_TRUE(drawer->Measure(u"x", 50, 50, style, rect));
}

TEST(FontMetrics, LiberationSansAndItsAliasInUnitsOfTheEm) {
  // Both names lead to the same numbers, but GetName answers with the name that was asked for, not
  // with that of the font found.
  for (const char16_t* family : {u"Liberation Sans", u"Arial"}) {
    ISmartPtr<IFontMetrics> metrics = CreateFontMetrics(family, 0x508);
    ASSERT_TRUE(metrics->IsValid());
    // In units of 2048 to the em: 1854 / 2048 = 0.905 and 434 / 2048 = 0.212. The descent share
    // matches 434 / (1854 + 434) = 0.190, and the extra height is what ascent and descent together
    // exceed one em by, 0.117.
    EXPECT_NEAR(metrics->GetAscent(), 0.905, 0.0005);
    EXPECT_NEAR(metrics->GetDescent(), 0.212, 0.0005);
    EXPECT_NEAR(metrics->GetDescentShare(), 0.190, 0.0005);
    EXPECT_NEAR(metrics->GetExtraHeight(), 0.117, 0.0005);
    EXPECT_NEAR(metrics->GetLineGap(), 67.0 / 2048, 1e-9);
    // Positions count upwards from the baseline, hence a negative underline and a positive
    // strikethrough.
    EXPECT_LT(metrics->GetUnderlinePosition(), 0);
    EXPECT_GT(metrics->GetStrikethroughPosition(), 0);
    EXPECT_GT(metrics->GetUnderlineThickness(), 0);
    EXPECT_EQ(std::u16string(metrics->GetName()), family);
    EXPECT_EQ(metrics->GetStyle(), 0x508u);
    // 'A' is 1366 units wide; a character the font lacks takes glyph 0's advance.
    EXPECT_NEAR(metrics->GetAdvance(u'A', false), 1366.0 / 2048, 1e-9);
    // With true the first argument is a glyph index and not a character, so 0 asks for glyph 0
    // itself.
    EXPECT_EQ(metrics->GetAdvance(0x4E00, false), metrics->GetAdvance(0, true));
    EXPECT_GT(metrics->GetAdvance(0x4E00, false), 0);
    EXPECT_TRUE(metrics->HasCharacter(u'A'));
    EXPECT_FALSE(metrics->HasCharacter(0x4E00));
    EXPECT_EQ(metrics->GetInkHeight(nullptr, 0), 0);
    const uint32_t x[] = {u'x'};
    const uint32_t xg[] = {u'X', u'g'};
    // The 'X' rises above an 'x' and the 'g' drops below the baseline, so the pair takes more
    // height than 'x' alone.
    EXPECT_GT(metrics->GetInkHeight(xg, 2), metrics->GetInkHeight(x, 1));
    EXPECT_NEAR(metrics->GetInkHeight(x, 1), 1082.0 / 2048, 0.02);
  }
}

// Answers for Latin-1 are kept after the first question; asked again, and beside characters past
// Latin-1 that are asked afresh every time, they stay those of the font.
TEST(FontMetrics, KeptAnswersForLatin1StayThoseOfTheFont) {
  ISmartPtr<IFontMetrics> metrics = CreateFontMetrics(u"Liberation Sans", 0x508);
  ASSERT_TRUE(metrics->IsValid());
  // Taken by glyph index, so the expected value does not depend on the character lookup being
  // tested.
  const double missing = metrics->GetAdvance(0, true);
  struct Case {
    uint32_t code;
    double advance;  // in design units; < 0: glyph 0's advance
    bool present;
  };
  // 0xFF and 0x100 lie on the two sides of the Latin-1 edge. 0x01 lies inside it but has no glyph,
  // so a kept answer must also remember that a character is missing.
  const Case cases[] = {
      {u'A', 1366, true}, {u' ', 569, true},   {0xE9, 1139, true},  {0xFF, 1024, true},
      {0x01, -1, false},  {0x100, 1366, true}, {0x4E00, -1, false},
  };
  // The first pass asks for the first time; the second gets the kept answers for Latin-1 and must
  // match the same table.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "pass " << pass << " U+" << std::hex << c.code);
      const double expected = c.advance < 0 ? missing : c.advance / 2048;
      EXPECT_NEAR(metrics->GetAdvance(c.code, false), expected, 1e-12);
      EXPECT_EQ(metrics->HasCharacter(c.code), c.present);
    }
  }
}

TEST(FontMetrics, NoFontGivesZerosAndByNameAnswersInstalledFamilies) {
  ISmartPtr<IFontMetrics> metrics =
      ISmartPtr<IFontMetrics>::Adopt(new CFontMetrics(nullptr, nullptr, u"x", 0x508));
  EXPECT_FALSE(metrics->IsValid());
  EXPECT_EQ(metrics->GetAscent(), 0);
  EXPECT_EQ(metrics->GetDescentShare(), 0);
  EXPECT_EQ(metrics->GetAdvance(u'A', false), 0);
  EXPECT_FALSE(metrics->HasCharacter(u'A'));
  // By name: an installed family in the same style answers by its name.
  ISmartPtr<IFontMetrics> byName = CreateFontMetricsByName(nullptr, u"Liberation Serif", 0x508);
  EXPECT_TRUE(byName->IsValid());
  EXPECT_NEAR(byName->GetAscent(), 0.891, 0.0005);
  // Neither a known family nor a font program: nothing.
  EXPECT_FALSE(CreateFontMetricsByName(nullptr, u"No Such Family At All", 0x508)->IsValid());
}

// The tag tells how data is to be read; here its first three bytes are red, green and blue, and
// the rest stay zero.
ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = r, c.data[1] = g, c.data[2] = b;
  return c;
}

// The drawing context places the measured box in its rectangle, fills it with the background and
// draws the text inside it.
TEST(ContextDrawText, PlacesTheTextBoxInTheRectangle) {
  struct Case {
    int32_t placement, verticalPlacement;
    bool right, bottom;
  };
  // The rectangle spans 10 to 190 across and 10 to 90 down. The pairs put the box at the left top,
  // the right bottom and the middle, so the second case must reach close to 190 and 90, and the
  // third must centre on (100, 50).
  const Case cases[] = {{0, 0, false, false}, {3, 6, true, true}, {1, 5, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    // At 96 dots per inch one drawing unit is one pixel, so rectangle coordinates compare directly
    // with pixel indices.
    ISmartPtr<CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(200, 100, 96, 96, false);
    TextStyle style;
    style.family = u"Liberation Sans";
    style.size = 16;
    style.placement = c.placement;
    style.verticalPlacement = c.verticalPlacement;
    const double margin = 4;
    const int32_t background = 1;
    ASSERT_TRUE(context->BeginDraw());
    context->Clear(Rgb(255, 255, 255), true, 1);
    context->DrawText(style, tq_rect{10, 10, 180, 80}, u"Box", Rgb(0, 0, 0), Rgb(255, 255, 0), margin,
                      background);
    context->EndDraw();
    TComPtr<IWICBitmapLock> lock;
    // The lock comes after EndDraw, which finishes pending drawing. The data pointer is valid
    // while the lock is held, here to the end of the case.
    ASSERT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    lock->GetStride(&stride);
    lock->GetDataPointer(&size, &data);
    // The edges start outside the 200 by 100 bitmap, so the first drawn pixel replaces them.
    int left = 1000, right = -1, top = 1000, bottom = -1, ink = 0;
    for (uint32_t y = 0; y < 100; ++y) {
      for (uint32_t x = 0; x < 200; ++x) {
        // Rows are stride bytes apart, which may be more than 200 * 4. Blue comes first in a pixel
        // and red third.
        const uint8_t* p = data + y * stride + x * 4;
        if (p[0] > 200) continue;  // white; the yellow box and the text have no blue
        // The yellow background has full red, so low red marks the black text.
        if (p[2] < 100) ++ink;
        left = std::min<int>(left, x), right = std::max<int>(right, x);
        top = std::min<int>(top, y), bottom = std::max<int>(bottom, y);
      }
    }
    // The yellow box holds the text.
    EXPECT_GT(ink, 20);
    EXPECT_EQ(right >= 185, c.right);
    EXPECT_EQ(bottom >= 85, c.bottom);
    // A box filling the rectangle would be about 180 wide; staying under 60 shows that it was
    // fitted to the text.
    EXPECT_LT(right - left, 60);
    if (c.placement == 1) EXPECT_NEAR((left + right) / 2.0, 100, 2);
    if (c.verticalPlacement == 5) EXPECT_NEAR((top + bottom) / 2.0, 50, 2);
  }
}

}  // namespace
}  // namespace TQ::Graphics
