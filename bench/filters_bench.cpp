// Throughput of the ASCII, run-length, LZW and fax filters, counted in bytes of decoded output
// (of input for the encoders). The fax decoder reads the Group 4 strip named by TQ_BENCH_G4 (with
// TQ_BENCH_G4_COLUMNS) when set, as ccitt_peer_compare.sh does; otherwise a page it encodes itself.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/fax/ccitt_fax_filter.h"
#include "engine/pdf/filters/flate/lzw_filter.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "engine/pdf/filters/simple/ascii85_filter.h"
#include "engine/pdf/filters/simple/ascii_hex_filter.h"
#include "engine/pdf/filters/simple/run_length_filter.h"

using namespace TQ;
using namespace TQ::Filters;

namespace {

// Times whole passes through the engine's filters over inputs that are prepared before the clock
// starts. Every pass goes through Run, which wraps the bytes in a memory stream, drives one new
// filter and copies out its result, so stream setup and copying are part of the measured time. The
// decode benchmarks share DecodeBench, which decodes once untimed to check the data and learn its
// size. Prepared inputs sit in function-local statics, since the library may call a benchmark
// function several times while it settles on an iteration count.
ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return s;
}

std::string Contents(IStream* s) {
  std::string bytes(s->GetSize(), '\0');
  s->Rewind();
  s->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Data shaped like image and text content: runs, repeated phrases and noise.
std::string SampleData(size_t size) {
  // The fixed seed repeats the same sequence in each run, so timings of separate runs work on
  // equal data.
  std::mt19937 random(1);
  std::string data;
  while (data.size() < size) {
    switch (random() % 3) {
      case 0:
        data.append(random() % 100 + 1, static_cast<char>(random() % 8));
        break;
      case 1:
        for (int i = random() % 40; i > 0; --i) data.push_back(static_cast<char>(random()));
        break;
      default:
        data += "BT /F1 12 Tf 72 712 Td (Quarterly figures) Tj ET ";
    }
  }
  // The last chunk can overshoot, a run by up to 99 bytes, so the excess is cut off.
  data.resize(size);
  return data;
}

// Uses up the filter: Destroy ends it after one pass, so callers hand in a new one each time. The
// params stay with the caller, who may pass the same object again or null.
std::string Run(IFilter* filter, IFilterParams* params, const std::string& input, bool encode) {
  ISmartPtr<CMemoryStream> in = StreamOf(input);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  filter->SetParams(params);
  if (encode) {
    filter->Encode(in.Get(), out.Get());
  } else {
    filter->Decode(in.Get(), out.Get());
  }
  filter->Destroy();
  return Contents(out.Get());
}

// A plain LZW coder (clear code when the table is full, early change) for the input data.
std::string LzwEncode(const std::string& plain) {
  std::string out;
  uint64_t bits = 0;
  int count = 0;
  // Packs codes high bit first. At most 7 bits wait from the call before, so a 12-bit code brings
  // count to 19 at most. Bits already written stay in the upper part of `bits`, where the cast to
  // char ignores them.
  auto put = [&](uint32_t code, int width) {
    bits = bits << width | code;
    count += width;
    while (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>(bits >> count));
    }
  };
  // With next at 511 a code takes 9 bits and entry 511 is added; the following code already takes
  // 10, although no code above 511 can occur yet. That is the early change, and a decoder that
  // switches later would lose its place.
  auto width = [](int next) { return next < 512 ? 9 : next < 1024 ? 10 : next < 2048 ? 11 : 12; };
  // One slot for each pair of prefix code and following byte, -1 while the pair has no code. Codes
  // 0 to 255 are the single bytes, 256 clears and 257 ends, hence the first free code 258.
  std::vector<int32_t> table(4096 * 256, -1);
  int next = 258;
  put(256, 9);
  int w = -1;
  for (unsigned char c : plain) {
    if (w < 0) {
      w = c;
      continue;
    }
    int32_t& slot = table[static_cast<size_t>(w) * 256 + c];
    if (slot >= 0) {
      w = slot;
      continue;
    }
    put(static_cast<uint32_t>(w), width(next));
    slot = next++;
    w = c;
    // Entry 4093 has just been added. The clear code must go out at the old 12-bit width, before
    // next is reset. w keeps the current byte, which becomes the first 9-bit code of the new
    // table.
    if (next == 4094) {
      put(256, width(next));
      std::fill(table.begin(), table.end(), -1);
      next = 258;
    }
  }
  put(static_cast<uint32_t>(w), width(next));
  // The decoder adds an entry for the last data code too, so the end code is sized for next + 1:
  // with next at 511 the data code takes 9 bits and the end code 10.
  put(257, width(next + 1));
  if (count) out.push_back(static_cast<char>(bits << (8 - count)));
  return out;
}

template <class Filter>
void DecodeBench(benchmark::State& state, const std::string& encoded, const std::string* expected,
                 IFilterParams* params = nullptr) {
  // This pass is outside the timed loop; its length is also the byte count credited to each
  // iteration.
  const std::string plain = Run(new Filter(), params, encoded, false);
  if (expected && plain != *expected) {
    state.SkipWithError("the data does not decode to what was encoded");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Run(new Filter(), params, encoded, false));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

// A multiple of 4, so Ascii85Decode forms whole groups only and needs no code for a partial last
// one.
constexpr size_t kPlainSize = 8 << 20;

const std::string& Plain() {
  static const std::string plain = SampleData(kPlainSize);
  return plain;
}

void AsciiHexDecode(benchmark::State& state) {
  static const std::string hex = [] {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : Plain()) {
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
      // The period of 65 counts the newline itself: 64 digits, or 32 bytes, then one line break.
      if (text.size() % 65 == 64) text += '\n';
    }
    return text + ">";
  }();
  DecodeBench<CASCIIHexFilter>(state, hex, &Plain());
}

void Ascii85Decode(benchmark::State& state) {
  static const std::string text = [] {
    const std::string& plain = Plain();
    std::string a85;
    for (size_t i = 0; i + 4 <= plain.size(); i += 4) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(plain[i + k]);
      if (v == 0) {
        a85 += 'z';
        continue;
      }
      char group[5];
      // Fills the group from its last digit, as v % 85 yields the lowest one first. Bytes 00 00 00
      // 01 give v = 1 and the text !!!!".
      for (int k = 4; k >= 0; --k) {
        group[k] = static_cast<char>('!' + v % 85);
        v /= 85;
      }
      a85.append(group, 5);
    }
    return a85 + "~>";
  }();
  DecodeBench<CASCII85Filter>(state, text, &Plain());
}

void RunLengthDecode(benchmark::State& state) {
  static const std::string encoded = Run(new CRunLengthFilter(), nullptr, Plain(), true);
  DecodeBench<CRunLengthFilter>(state, encoded, &Plain());
}

void RunLengthEncode(benchmark::State& state) {
  const std::string& plain = Plain();
  for (auto _ : state) benchmark::DoNotOptimize(Run(new CRunLengthFilter(), nullptr, plain, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

void LzwDecode(benchmark::State& state) {
  static const std::string encoded = LzwEncode(Plain());
  DecodeBench<CLZWFilter>(state, encoded, &Plain());
}

// Text-like rows: short black runs in lines of "glyphs", white margins and line gaps.
std::string SynthesisedPage(int columns, int rows) {
  std::mt19937 random(2);
  const size_t rowBytes = (columns + 7) / 8;
  std::string image(rowBytes * rows, '\0');
  for (int line = 150; line + 40 < rows - 150; line += 50) {
    for (int x = 150; x < columns - 200;) {
      const int glyph = 10 + random() % 20;
      const uint32_t shape = random();
      for (int y = 0; y < 30; ++y) {
        for (int i = 0; i < glyph; ++i) {
          // Each bit of shape paints a cell 3 pixels wide and 4 rows high. With y up to 29 and i
          // up to 28 the index reaches 7 + 9 = 16.
          if ((shape >> ((y / 4 + i / 3) % 32)) & 1) {
            const size_t bit = static_cast<size_t>(line + y) * rowBytes * 8 + x + i;
            image[bit / 8] = static_cast<char>(image[bit / 8] | (0x80 >> (bit % 8)));
          }
        }
      }
      x += glyph + 4 + (random() % 6 == 0 ? 20 : 0);
    }
  }
  return image;
}

void CcittG4Decode(benchmark::State& state) {
  // Static because the initialiser below may replace it only once, while later calls of this
  // function still need the width that belongs to the encoded data.
  static int32_t columns = 2480;
  static const std::string encoded = [] {
    if (const char* path = std::getenv("TQ_BENCH_G4")) {
      std::ifstream file(path, std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      if (const char* c = std::getenv("TQ_BENCH_G4_COLUMNS")) columns = std::atoi(c);
      return bytes.str();
    }
    CFilterParams params;
    params.SetInt(AString("Columns"), columns);
    params.SetInt(AString("Rows"), 3508);
    return Run(new CCCITTFaxFilter(), &params, SynthesisedPage(columns, 3508), true);
  }();
  CFilterParams params;
  params.SetInt(AString("Columns"), columns);
  params.SetInt(AString("K"), -1);
  // The null disables the comparison with expected output, as a strip read from a file has no
  // known plain form here.
  DecodeBench<CCCITTFaxFilter>(state, encoded, nullptr, &params);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void CcittG4Encode(benchmark::State& state) {
  static const std::string page = SynthesisedPage(2480, 3508);
  CFilterParams params;
  params.SetInt(AString("Columns"), 2480);
  params.SetInt(AString("Rows"), 3508);
  for (auto _ : state) benchmark::DoNotOptimize(Run(new CCCITTFaxFilter(), &params, page, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

}  // namespace

BENCHMARK(AsciiHexDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(Ascii85Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(RunLengthDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(RunLengthEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(LzwDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(CcittG4Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(CcittG4Encode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
