// Line layout of rich texts against HarfBuzz shaping the same paragraphs: 200 KB of Latin prose
// (one rich text of 1,000-character paragraphs, laid out into editing lines) and 20 KB of Arabic
// (shaped through the text service). HarfBuzz is linked here only, as the peer: hb_shape on each
// paragraph with the same font, the same size and no other work. The ratio to read is
// BM_RichTextLayout / BM_HarfBuzzShape for the same script.

#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_layout.h"
#include "engine/content/text/text_style.h"

namespace {

using namespace TQ;
using namespace TQ::Content;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Paragraphs of about 1,000 units each, `bytes` UTF-8 bytes in all, of words of the script.
std::vector<std::u16string> Paragraphs(bool arabic, size_t bytes) {
  static const char16_t* const kLatin[] = {u"the",   u"quick", u"brown",  u"fox",  u"jumps",  u"over",
                                           u"lazy",  u"dog,",  u"while",  u"text", u"layout", u"breaks",
                                           u"lines", u"of",    u"words.", u"and",  u"runs"};
  static const char16_t* const kArabic[] = {u"مرحبا", u"بالعالم", u"هذا", u"نص", u"عربي",
                                            u"طويل",  u"للقياس",  u"في",  u"سطر"};
  std::vector<std::u16string> paragraphs(1);
  size_t total = 0;
  uint32_t seed = 7;
  while (total < bytes) {
    seed = seed * 1103515245u + 12345u;
    const char16_t* word = arabic ? kArabic[(seed >> 16) % 9] : kLatin[(seed >> 16) % 17];
    std::u16string& paragraph = paragraphs.back();
    paragraph += word;
    paragraph += u' ';
    total += std::char_traits<char16_t>::length(word) * (arabic ? 2 : 1) + 1;
    if (paragraph.size() >= 1000) paragraphs.emplace_back();
  }
  return paragraphs;
}

void RichTextLayout(benchmark::State& state, bool arabic, size_t bytes) {
  const std::vector<std::u16string> paragraphs = Paragraphs(arabic, bytes);
  std::u16string all;
  for (const std::u16string& paragraph : paragraphs) all += paragraph + u"\n";
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, arabic ? RichFormatShapeText : 0);
  IRichCollectionEx* root = page->GetRootCollection();
  auto* style = AsTextStyle(page->CreateTextStyle(nullptr));
  style->SetFontByName(u"DejaVu Sans", 12, 400, false, 5);
  CRichText* text = AsRichText(root->CreateObject(0, RichObjectText));
  text->InsertText(0, all.c_str(), style);
  size_t items = 0;
  for (auto _ : state) {
    RCLineList lines;
    RCTextLayoutContext layout;
    layout.Init(page.Get(), nullptr, &lines);
    layout.LayoutText(text, true);
    items = 0;
    for (const auto& line : lines) items += line->GetItems().size();
    benchmark::DoNotOptimize(items);
  }
  state.counters["units"] = static_cast<double>(all.size());
  state.counters["items"] = static_cast<double>(items);
}

void HarfBuzzShape(benchmark::State& state, bool arabic, size_t bytes) {
  const std::vector<std::u16string> paragraphs = Paragraphs(arabic, bytes);
  hb_blob_t* blob = hb_blob_create_from_file(kFontFile);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_font_set_scale(font, 12 * 64, 12 * 64);
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) {
    for (const std::u16string& paragraph : paragraphs) {
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(paragraph.data()),
                          static_cast<int>(paragraph.size()), 0, -1);
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font, buffer, nullptr, 0);
      benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

void BM_RichTextLayout_Latin200K(benchmark::State& state) { RichTextLayout(state, false, 200000); }
void BM_HarfBuzzShape_Latin200K(benchmark::State& state) { HarfBuzzShape(state, false, 200000); }
void BM_RichTextLayout_Arabic20K(benchmark::State& state) { RichTextLayout(state, true, 20000); }
void BM_HarfBuzzShape_Arabic20K(benchmark::State& state) { HarfBuzzShape(state, true, 20000); }

BENCHMARK(BM_RichTextLayout_Latin200K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzShape_Latin200K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextLayout_Arabic20K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzShape_Arabic20K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
