// Font programs side by side with FreeType (linked into this program only): opening a font, and
// every glyph unscaled and unhinted into a builder that discards it. The engine's runs report
// the heap allocations they make per glyph (the plain TrueType path should make none). Fonts
// are the Debian ones the tests read; TQ_BENCH_FONT adds a file of your choice.

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/streams/memory_stream.h"

#include "bench/allocation_counter.h"

using namespace TQ;

namespace {

// Runs the same font bytes through the engine and through FreeType and reports comparable rates
// for opening a font and for walking all its outlines. Files are read into memory before timing,
// so disk access is not measured. Outline callbacks on both sides only add up coordinates, and the
// sums are handed to DoNotOptimize so that the work cannot be dropped. Register pairs each font
// with the benchmark functions at run time, and main must call it before the benchmarks are run.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds up end points only; control points are ignored. The sum exists to give the calls a visible
// effect, and its value has no meaning.
class CDiscardingBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override { m_sum += x + y; }
  void LineTo(double x, double y) override { m_sum += x + y; }
  void QuadTo(double, double, double x, double y) override { m_sum += x + y; }
  void CurveTo(double, double, double, double, double x, double y) override { m_sum += x + y; }
  void ClosePath() override {}
  void EndGlyph() override {}
  double m_sum = 0;
};

// The comma operator does the addition and then returns 0, which FT_Outline_Decompose takes as
// permission to go on; any other value would stop the walk through the outline.
int FtMove(const FT_Vector* to, void* sum) { return *static_cast<double*>(sum) += double(to->x), 0; }
int FtLine(const FT_Vector* to, void* sum) { return *static_cast<double*>(sum) += double(to->x), 0; }
int FtConic(const FT_Vector*, const FT_Vector* to, void* sum) {
  return *static_cast<double*>(sum) += double(to->x), 0;
}
int FtCubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* sum) {
  return *static_cast<double*>(sum) += double(to->x), 0;
}

ISmartPtr<IFontFile> OpenEngine(const std::vector<uint8_t>& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> holder = stream;
  return CreateFontFile(holder, 0, nullptr, 1);
}

void EngineGlyphs(benchmark::State& state, const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  ISmartPtr<IFontFile> font = OpenEngine(bytes);
  if (!font) return state.SkipWithError("cannot open the font");
  const uint32_t count = font->GetGlyphCount();
  CDiscardingBuilder builder;
  uint64_t allocations = 0;
  for (auto _ : state) {
    // The counter is read right before and after the glyph loop, so allocations made while opening
    // the font or by the benchmark loop itself are left out.
    const uint64_t before = g_allocations.load();
    for (uint32_t g = 0; g < count; ++g) font->BuildGlyph(g, &builder, 0);
    allocations += g_allocations.load() - before;
  }
  benchmark::DoNotOptimize(builder.m_sum);
  state.counters["glyphs/s"] =
      benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
  // A plain quotient, not a rate. With 1,000 glyphs and 50 iterations, 500 allocations give 0.01.
  // Allocations made just in the first pass therefore weigh less as the iteration count grows.
  state.counters["allocs/glyph"] = double(allocations) / (double(count) * state.iterations());
}

void FreeTypeGlyphs(benchmark::State& state, const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  // FreeType does not copy the buffer, so `bytes` has to stay alive and unchanged until
  // FT_Done_Face.
  if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return state.SkipWithError("FreeType cannot open the font");
  }
  // The two trailing zeros are shift and delta, so the callbacks receive the coordinates as they
  // are. Together with FT_LOAD_NO_SCALE these are font units.
  const FT_Outline_Funcs funcs = {FtMove, FtLine, FtConic, FtCubic, 0, 0};
  double sum = 0;
  for (auto _ : state) {
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
      if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &sum);
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["glyphs/s"] =
      benchmark::Counter(double(face->num_glyphs) * state.iterations(), benchmark::Counter::kIsRate);
  // The face belongs to the library and must be closed first; after FT_Done_FreeType its handle
  // would be dangling.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

void EngineOpen(benchmark::State& state, const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (auto _ : state) {
    // The stream is filled once and shared by all iterations; only the smart pointer is copied
    // here. The font is released at the end of the loop body, so closing it is timed too, as
    // FT_Done_Face is in FreeTypeOpen.
    ISmartPtr<IStream> holder = stream;
    ISmartPtr<IFontFile> font = CreateFontFile(holder, 0, nullptr, 1);
    benchmark::DoNotOptimize(font.Get());
  }
}

void FreeTypeOpen(benchmark::State& state, const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  FT_Library library;
  FT_Init_FreeType(&library);
  for (auto _ : state) {
    // Reset for each iteration, so that after a failed open the test below sees null and closes
    // nothing.
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face);
    benchmark::DoNotOptimize(face);
    if (face) FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

// Opening DejaVuSans and the first name lookup, which builds its post name map.
void EnginePostNames(benchmark::State& state, const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  for (auto _ : state) {
    // The font has to be new each time, since a second lookup on the same one would find the map
    // already built. Copying the bytes into a stream is part of this time, unlike in EngineOpen.
    ISmartPtr<IFontFile> font = OpenEngine(bytes);
    benchmark::DoNotOptimize(font->GlyphIdFromName(0, "uni0400", nullptr));
  }
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char* const kNimbusOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kNimbusT1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
// Face 0 of a collection: CID-keyed CFF outlines.
const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

void Register() {
  std::vector<std::pair<std::string, std::string>> fonts = {{"DejaVuSans", kDejaVu},
                                                            {"DroidSansFallbackFull", kDroid},
                                                            {"NimbusSans.otf", kNimbusOtf},
                                                            {"NimbusSans.t1", kNimbusT1},
                                                            {"NotoSansCJK-Regular.ttc", kNotoCjk}};
  // The variable's name, not the file's, labels the results, as in Glyphs/engine/TQ_BENCH_FONT.
  if (const char* extra = std::getenv("TQ_BENCH_FONT")) fonts.emplace_back("TQ_BENCH_FONT", extra);
  for (const auto& [name, path] : fonts) {
    // The library keeps its own copies of the name and the path, which it needs because `fonts` is
    // gone by the time the benchmarks run.
    benchmark::RegisterBenchmark(("Glyphs/engine/" + name).c_str(), EngineGlyphs, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Glyphs/freetype/" + name).c_str(), FreeTypeGlyphs, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Open/engine/" + name).c_str(), EngineOpen, path)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Open/freetype/" + name).c_str(), FreeTypeOpen, path)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("PostNames/engine/DejaVuSans", EnginePostNames, std::string(kDejaVu))
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Registration depends on the environment, so it happens here at run time and not through the
  // static BENCHMARK macros.
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
