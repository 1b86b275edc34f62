// The program a TrueType font embeds for the glyphs a document uses (WriteFontProgram) side by
// side with HarfBuzz's subsetter (linked into this program only) on the same glyphs, with every
// table our subset leaves out (the layout tables among them) dropped there too: 200 glyphs of
// DejaVuSans and 3,000 of DroidSansFallbackFull. Each run includes writing the file into memory.

#include <benchmark/benchmark.h>
#include <hb-subset.h>
#include <hb.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDroid[] = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The glyphs of a document: the glyphs of `count` consecutive characters from `first`.
std::vector<uint16_t> DocumentGlyphs(IFontFile* font, uint32_t first, size_t count) {
  std::set<uint16_t> glyphs;
  for (uint32_t code = first; glyphs.size() < count && code < 0x10000; ++code)
    if (uint16_t g = font->GlyphIdFromCode(code, false)) glyphs.insert(g);
  return std::vector<uint16_t>(glyphs.begin(), glyphs.end());
}

struct Subject {
  std::vector<uint8_t> bytes;
  ISmartPtr<IFontFile> font;
  std::vector<uint16_t> glyphs;
};

const Subject& Get(const char* path) {
  static Subject dejaVu, droid;
  Subject& s = path == kDejaVu ? dejaVu : droid;
  if (!s.font) {
    s.bytes = ReadFile(path);
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
    ISmartPtr<IStream> holder = stream;
    s.font = CreateFontFile(holder, 0, nullptr, 1);
    // Latin text with accents for DejaVuSans; CJK ideographs for Droid.
    s.glyphs = path == kDejaVu ? DocumentGlyphs(s.font.Get(), 0x20, 200)
                               : DocumentGlyphs(s.font.Get(), 0x4E00, 3000);
  }
  return s;
}

void Ours(benchmark::State& state, const char* path) {
  const Subject& s = Get(path);
  FontGlyphMap used;
  for (uint16_t g : s.glyphs) used[g] = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    ISmartPtr<IStream> holder = out;
    s.font->WriteFontProgram(holder, &used, nullptr);
    bytes = out->GetSize();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["glyphs"] = double(s.glyphs.size());
  state.counters["bytes"] = double(bytes);
}

void HarfBuzz(benchmark::State& state, const char* path) {
  const Subject& s = Get(path);
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(s.bytes.data()), unsigned(s.bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  // Every table of the font that our subset does not keep is dropped.
  static const char* const kKept[] = {"head", "hhea", "loca", "maxp", "cvt ", "prep",
                                      "glyf", "CFF ", "hmtx", "fpgm", "cmap"};
  std::vector<hb_tag_t> drop;
  hb_tag_t tags[256];
  unsigned count = 256;
  hb_face_get_table_tags(face, 0, &count, tags);
  for (unsigned i = 0; i < count; ++i) {
    bool kept = false;
    for (const char* k : kKept) kept |= tags[i] == hb_tag_from_string(k, 4);
    if (!kept) drop.push_back(tags[i]);
  }
  unsigned bytes = 0;
  for (auto _ : state) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (uint16_t g : s.glyphs) hb_set_add(glyphs, g);
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : drop) hb_set_add(dropped, t);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    hb_blob_t* result = hb_face_reference_blob(subset);
    bytes = hb_blob_get_length(result);
    benchmark::DoNotOptimize(bytes);
    hb_blob_destroy(result);
    hb_face_destroy(subset);
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  state.counters["glyphs"] = double(s.glyphs.size());
  state.counters["bytes"] = double(bytes);
}

BENCHMARK_CAPTURE(Ours, DejaVuSans_200, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HarfBuzz, DejaVuSans_200, kDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, DroidSansFallbackFull_3000, kDroid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HarfBuzz, DroidSansFallbackFull_3000, kDroid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
