// Text layouts from fuzzed text, box sizes, paragraph settings and range properties: every query
// of the layout and drawing through a renderer that only counts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"

namespace {

// Lives on the stack of the entry point for a single Draw call, so the reference counts below are
// constants and Release never deletes it.
class CCountingRenderer final : public IDWriteTextRenderer {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Snapping off, an identity transform and one pixel per DIP leave layout coordinates unscaled.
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
  HRESULT DrawGlyphRun(void*, float, float, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN* run,
                       const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown*) override {
    glyphs += run->glyphCount;
    // Every glyph and cluster entry the run names must be readable.
    for (uint32_t i = 0; i < run->glyphCount; ++i)
      sum += run->glyphIndices[i] + static_cast<int>(run->glyphAdvances[i]);
    // The description is optional, and its arrays are indexed by text position, so they run to
    // stringLength and not to glyphCount.
    if (description)
      for (uint32_t i = 0; i < description->stringLength; ++i)
        sum += description->string[i] + description->clusterMap[i];
    return S_OK;
  }
  HRESULT DrawUnderline(void*, float, float, const DWRITE_UNDERLINE*, IUnknown*) override { return S_OK; }
  HRESULT DrawStrikethrough(void*, float, float, const DWRITE_STRIKETHROUGH*, IUnknown*) override {
    return S_OK;
  }
  HRESULT DrawInlineObject(void*, float, float, IDWriteInlineObject*, bool, bool, IUnknown*) override {
    return S_OK;
  }
  uint64_t glyphs = 0;
  uint64_t sum = 0;
};

// Borrows the input and consumes it from the front. Once it runs out, Byte returns 0, so callers
// need no length check except where they loop until the end.
struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  float Float() {
    uint32_t bits = 0;
    // The first byte is the most significant: 41 20 00 00 gives 0x41200000, which is 10.0. Every
    // bit pattern is let through, so negative, infinite and NaN values reach the layout too.
    for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

// Both places that index this table take a byte modulo 5, so a change in its length must be made
// there as well.
const char16_t* const kFamilies[] = {u"Liberation Sans", u"DejaVu Sans", u"Noto Sans CJK JP", u"Amiri",
                                     u"No Such Family"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  TComPtr<IDWriteFactory> factory;
  DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                      reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()));
  if (!factory) return 0;
  // The order of reads is the input format: four bytes of width, four of height, settings, range
  // count, four bytes per range, then text. With three ranges the text starts at byte 22.
  const float width = in.Float();
  const float height = in.Float();
  // One byte drives several choices whose bits overlap. For 0x58 (88), the family is 88 % 5 = 3,
  // wrapping is off, text alignment is 1, direction is right to left, paragraph alignment is 44 %
  // 3 = 2, and trimming and uniform spacing are off.
  const uint8_t settings = in.Byte();
  const uint8_t ranges = in.Byte() % 8;
  struct Range {
    uint8_t kind;
    uint32_t start, length;
    uint8_t value;
  };
  std::vector<Range> ops;
  for (uint8_t i = 0; i < ranges; ++i) {
    // Braced initializers are evaluated left to right, which fixes the byte order. Start reaches
    // 255 and length 1020, so a range may be empty or run past the text.
    Range r{in.Byte(), in.Byte(), static_cast<uint32_t>(in.Byte()) * 4u, in.Byte()};
    ops.push_back(r);
  }
  std::u16string text;
  while (in.size >= 2 && text.size() < 4096) {
    // The high byte needs its own statement because the operands of | have no set evaluation
    // order. Surrogates may come out unpaired.
    const uint8_t hi = in.Byte();
    text += static_cast<char16_t>(hi << 8 | in.Byte());
  }
  TComPtr<IDWriteTextFormat> format;
  if (FAILED(factory->CreateTextFormat(kFamilies[settings % 5], nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 12, u"",
                                       format.ReleaseAndGetAddressOf())))
    return 0;
  format->SetWordWrapping(settings & 0x08 ? DWRITE_WORD_WRAPPING_NO_WRAP : DWRITE_WORD_WRAPPING_WRAP);
  format->SetTextAlignment(static_cast<DWRITE_TEXT_ALIGNMENT>((settings >> 4) & 3));
  format->SetReadingDirection(settings & 0x40 ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT
                                              : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT);
  format->SetParagraphAlignment(static_cast<DWRITE_PARAGRAPH_ALIGNMENT>((settings >> 1) % 3));
  if (settings & 0x80) {
    TComPtr<IDWriteInlineObject> sign;
    factory->CreateEllipsisTrimmingSign(format.Get(), sign.ReleaseAndGetAddressOf());
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    format->SetTrimming(&trimming, sign.Get());
  }
  if (settings & 0x01) format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, height / 7, height / 9);
  TComPtr<IDWriteTextLayout> layout;
  // The layout takes its paragraph settings from the format at creation, so the format setters
  // above must run first.
  if (FAILED(factory->CreateTextLayout(text.data(), static_cast<uint32_t>(text.size()), format.Get(), width,
                                       height, layout.ReleaseAndGetAddressOf())) ||
      !layout)
    return 0;
  for (const Range& r : ops) {
    const DWRITE_TEXT_RANGE range{r.start, r.length};
    switch (r.kind % 8) {
      case 0:
        // Sizes run from 1 to 64.75, never zero.
        layout->SetFontSize(1 + r.value / 4.0f, range);
        break;
      case 1:
        layout->SetFontWeight(static_cast<DWRITE_FONT_WEIGHT>(100 + (r.value % 9) * 100), range);
        break;
      case 2:
        layout->SetFontStyle(static_cast<DWRITE_FONT_STYLE>(r.value % 3), range);
        break;
      case 3:
        layout->SetFontStretch(static_cast<DWRITE_FONT_STRETCH>(1 + r.value % 9), range);
        break;
      case 4:
        layout->SetUnderline(r.value & 1, range);
        break;
      case 5:
        layout->SetStrikethrough(r.value & 1, range);
        break;
      case 6:
        layout->SetFontFamilyName(kFamilies[r.value % 5], range);
        break;
      default:
        // Ignores the range and replaces the fuzzed width with 0 to 765.
        layout->SetMaxWidth(r.value * 3.0f);
        break;
    }
  }
  DWRITE_TEXT_METRICS metrics{};
  layout->GetMetrics(&metrics);
  uint32_t count = 0;
  // The first call only asks for the count; the second fills a buffer of that size.
  layout->GetLineMetrics(nullptr, 0, &count);
  std::vector<DWRITE_LINE_METRICS> lines(count);
  if (count) layout->GetLineMetrics(lines.data(), count, &count);
  layout->GetClusterMetrics(nullptr, 0, &count);
  std::vector<DWRITE_CLUSTER_METRICS> clusters(count);
  if (count) layout->GetClusterMetrics(clusters.data(), count, &count);
  float minWidth = 0;
  layout->DetermineMinWidth(&minWidth);
  // Walks a diagonal from one seventh before the text box to one seventh past it. The product is a
  // float, so i / 7 does not truncate.
  for (int i = -1; i <= 8; ++i) {
    bool trailing = false, inside = false;
    DWRITE_HIT_TEST_METRICS hit{};
    layout->HitTestPoint(metrics.left + metrics.width * i / 7, metrics.top + metrics.height * i / 7,
                         &trailing, &inside, &hit);
  }
  // Keeps long texts cheap: 4096 units give a step of 65 and 64 queries. Short texts are probed at
  // each position and just past the end.
  const uint32_t step = static_cast<uint32_t>(text.size() / 64 + 1);
  for (uint32_t p = 0; p <= text.size() + 1; p += step) {
    float x = 0, y = 0;
    DWRITE_HIT_TEST_METRICS hit{};
    layout->HitTestTextPosition(p, p & 1, &x, &y, &hit);
  }
  uint32_t actual = 0;
  layout->HitTestTextRange(0, static_cast<uint32_t>(text.size()), 0, 0, nullptr, 0, &actual);
  std::vector<DWRITE_HIT_TEST_METRICS> range(actual);
  if (actual)
    layout->HitTestTextRange(0, static_cast<uint32_t>(text.size()), 0, 0, range.data(), actual, &actual);
  CCountingRenderer renderer;
  layout->Draw(nullptr, &renderer, 0, 0);
  return 0;
}
