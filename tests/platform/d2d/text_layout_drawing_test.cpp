// Text and text layouts drawn by the drawing stand-in through the layout engine.

#include <gtest/gtest.h>

#include <string>

#include "platform/dwrite/dwrite.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

// Draws text onto a small canvas and judges the result by where its ink lands and how much of it
// is red or black, not by glyph shapes. Each test gets its text format from the shared factory,
// draws between BeginDraw and EndDraw, then scans the pixels once the pass has ended. The bounds
// found are compared with the layout box or rectangle, with a little slack for glyph edges.
TComPtr<IDWriteFactory> Factory() {
  TComPtr<IDWriteFactory> factory;
  DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                      reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()));
  return factory;
}

TComPtr<IDWriteTextFormat> Format() {
  TComPtr<IDWriteTextFormat> format;
  Factory()->CreateTextFormat(u"Liberation Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                              DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 20, u"en-us",
                              format.ReleaseAndGetAddressOf());
  return format;
}

struct Ink {
  // Inverted bounds let the first inked pixel set all four. A blank canvas keeps left at 1048576,
  // which passes a lower limit, so the tests also need a black count or an upper limit on left.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, red = 0, black = 0;
};

Ink InkOf(Canvas& canvas) {
  const std::vector<uint8_t> pixels = canvas.Pixels();
  Ink ink;
  for (uint32_t y = 0; y < canvas.height; ++y) {
    for (uint32_t x = 0; x < canvas.width; ++x) {
      // Faint edge pixels are ignored. Fully transparent ones must go too, since a zero colour
      // would count as black below.
      if (canvas.At(pixels, x, y, 3) < 64) continue;
      ink.left = std::min<int>(ink.left, x);
      ink.right = std::max<int>(ink.right, x);
      ink.top = std::min<int>(ink.top, y);
      ink.bottom = std::max<int>(ink.bottom, y);
      if (canvas.At(pixels, x, y, 2) > 160 && canvas.At(pixels, x, y, 1) < 60) ++ink.red;
      if (canvas.At(pixels, x, y, 2) < 60) ++ink.black;
    }
  }
  return ink;
}

TEST(TextLayoutDrawing, LayoutsDrawInTheirBoxWithBrushesAsEffects) {
  struct Case {
    const char* name;
    D2D1_DRAW_TEXT_OPTIONS options;
    float maxWidth;
    bool redRange;
  };
  const Case cases[] = {
      {"plain", D2D1_DRAW_TEXT_OPTIONS_NONE, 300, false},
      {"a red range", D2D1_DRAW_TEXT_OPTIONS_NONE, 300, true},
      {"clipped to a narrow box", D2D1_DRAW_TEXT_OPTIONS_CLIP, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(320, 60);
    const std::u16string text = u"Hello red world";
    TComPtr<IDWriteTextLayout> layout;
    ASSERT_EQ(Factory()->CreateTextLayout(text.data(), static_cast<uint32_t>(text.size()), Format().Get(),
                                          c.maxWidth, 40, layout.ReleaseAndGetAddressOf()),
              S_OK);
    // Keeps the text on one line, so in the 30 wide box it overruns and only the clip option can
    // hold it back.
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    TComPtr<ID2D1SolidColorBrush> red = canvas.Brush(1, 0, 0);
    // Start 6, length 3 covers "red"; the other letters fall back to the black default brush.
    if (c.redRange) layout->SetDrawingEffect(red.Get(), DWRITE_TEXT_RANGE{6, 3});
    TComPtr<ID2D1SolidColorBrush> black = canvas.Brush(0, 0, 0);
    canvas.target->BeginDraw();
    canvas.target->DrawTextLayout(D2D1_POINT_2F{10, 10}, layout.Get(), black.Get(), c.options);
    EXPECT_EQ(canvas.target->EndDraw(), S_OK);
    DWRITE_TEXT_METRICS metrics{};
    layout->GetMetrics(&metrics);
    const Ink ink = InkOf(canvas);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + metrics.height);
    if (c.options == D2D1_DRAW_TEXT_OPTIONS_CLIP) {
      EXPECT_LE(ink.right, 10 + 30);
    } else {
      // The last glyph may end slightly short of its advance width, hence 4 pixels of slack.
      EXPECT_GT(ink.right, 10 + metrics.width - 4);
      EXPECT_LE(ink.right, 10 + metrics.width + 1);
    }
    // Checks both ways: red ink must appear with the range and stay absent without it.
    EXPECT_EQ(ink.red > 20, c.redRange);
    EXPECT_GT(ink.black, 20);
  }
}

TEST(TextLayoutDrawing, DrawTextLaysOutInTheRectangle) {
  Canvas canvas(200, 80);
  TComPtr<IDWriteTextFormat> format = Format();
  format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
  TComPtr<ID2D1SolidColorBrush> black = canvas.Brush(0, 0, 0);
  const std::u16string text = u"Right";
  canvas.target->BeginDraw();
  canvas.target->DrawText(text.data(), static_cast<uint32_t>(text.size()), format.Get(),
                          D2D1_RECT_F{20, 20, 180, 70}, black.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE,
                          DWRITE_MEASURING_MODE_NATURAL);
  EXPECT_EQ(canvas.target->EndDraw(), S_OK);
  const Ink ink = InkOf(canvas);
  // Trailing alignment pushes the short word against 180; leading alignment would start it near
  // 20.
  EXPECT_GT(ink.left, 100);
  EXPECT_LE(ink.right, 180);
  EXPECT_GE(ink.top, 20);
  // Without a format nothing is drawn and the pass reports the fault.
  canvas.target->BeginDraw();
  canvas.target->DrawText(text.data(), 5, nullptr, D2D1_RECT_F{0, 0, 10, 10}, black.Get(),
                          D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
  // DrawText returns no status, so the error surfaces here.
  EXPECT_NE(canvas.target->EndDraw(), S_OK);
}

}  // namespace
}  // namespace TQ::Platform::Test
