// TrueType output: CFF and Type 1 programs converted to TrueType, and a TrueType font written
// whole under fresh names. The fonts are the Debian ones the tests read. The peer comparison
// (fontforge through hyperfine, on the sample host) is font_write_compare.sh.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The bare 'CFF ' table of face 0 (of a collection too), or nothing.
std::vector<uint8_t> BareCff(const std::vector<uint8_t>& file) {
  if (file.size() < 16) return {};
  const size_t base = std::memcmp(file.data(), "ttcf", 4) == 0 ? Get32(&file[12]) : 0;
  const uint32_t count = uint32_t{file[base + 4]} << 8 | file[base + 5];
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = &file[base + 12 + 16 * i];
    if (std::memcmp(r, "CFF ", 4) == 0 && uint64_t{Get32(r + 8)} + Get32(r + 12) <= file.size())
      return std::vector<uint8_t>(file.begin() + Get32(r + 8), file.begin() + Get32(r + 8) + Get32(r + 12));
  }
  return {};
}

ISmartPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return s;
}

// Opens the program and writes it as TrueType once per iteration.
void RunWrite(benchmark::State& state, const std::vector<uint8_t>& bytes, bool bareCff, bool embedded) {
  if (bytes.empty()) {
    state.SkipWithError("font not installed");
    return;
  }
  uint64_t written = 0;
  for (auto _ : state) {
    ISmartPtr<IStream> holder = StreamOf(bytes);
    ISmartPtr<IFontFile> font =
        bareCff ? OpenCFFFont(holder.Get(), 0, 0, nullptr) : CreateFontFile(holder, 0, nullptr, 1);
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    ISmartPtr<IStream> target = out;
    FontGlyphMap map;
    if (embedded) map[0x41] = 1;  // a map makes a TrueType font write itself anew
    font->WriteTrueType(target, nullptr, embedded ? &map : nullptr);
    written = out->GetSize();
    benchmark::DoNotOptimize(written);
  }
  state.counters["bytes"] = static_cast<double>(written);
}

const std::vector<uint8_t>& Nimbus() {
  static const std::vector<uint8_t> b = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  return b;
}
const std::vector<uint8_t>& TermesMath() {
  static const std::vector<uint8_t> b =
      BareCff(ReadFile("/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf"));
  return b;
}
const std::vector<uint8_t>& NotoCjk() {
  static const std::vector<uint8_t> b =
      BareCff(ReadFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
  return b;
}
const std::vector<uint8_t>& DejaVu() {
  static const std::vector<uint8_t> b = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return b;
}

void BM_ConvertType1NimbusSans(benchmark::State& state) { RunWrite(state, Nimbus(), false, false); }
void BM_ConvertCffTermesMath(benchmark::State& state) { RunWrite(state, TermesMath(), true, false); }
// The CID-keyed face 0 of Noto Sans CJK: 65,535 glyphs (target: 2 s, 400 MB).
void BM_ConvertCidCffNotoCjk(benchmark::State& state) { RunWrite(state, NotoCjk(), true, false); }
void BM_WriteTrueTypeDejaVuSans(benchmark::State& state) { RunWrite(state, DejaVu(), false, true); }

BENCHMARK(BM_ConvertType1NimbusSans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCffTermesMath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCidCffNotoCjk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteTrueTypeDejaVuSans)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
