// U3D reading throughput (no peer reads the format): a scene of 20,000 nodes, each under the one
// before it and under a shared root, with model resources; and a plain line set of 50,000 lines
// over 50,000 positions. In bytes per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/u3d/file_reader.h"

namespace {

using namespace TQ;
using Bytes = std::string;

// Builds two U3D files in memory and times loading each into a new reader. The small helpers
// return byte strings that are joined into blocks: numbers go in low byte first, whatever the
// host's order, and Block wraps the finished data. Load then reads the same stream again in every
// iteration, so building the file is not timed.
Bytes U32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
// A 16-bit length, low byte first, then the characters with no terminator: "root" becomes 4, 0, r,
// o, o, t. Names must stay under 65,536 bytes.
Bytes Name(const std::string& s) {
  return Bytes{static_cast<char>(s.size()), static_cast<char>(s.size() >> 8)} + s;
}
Bytes Block(uint32_t type, Bytes data) {
  // The size is taken before padding, so it counts only real data. Six bytes get two zeros but are
  // recorded as 6; the outer modulo keeps a multiple of four from gaining four more.
  const uint32_t size = static_cast<uint32_t>(data.size());
  data.append((4 - size % 4) % 4, '\0');
  return U32(type) + U32(size) + U32(0) + data;
}
Bytes Header(uint32_t profile) {
  return Block(0x00443355, U32(0) + U32(profile) + U32(0) + Bytes(8, '\0') + U32(106));
}
Bytes Identity() {
  Bytes m;
  // Indices 0, 5, 10 and 15 are the diagonal, and 0x3F800000 is 1.0 as a 32-bit float.
  for (int i = 0; i < 16; ++i) m += U32(i % 5 == 0 ? 0x3F800000 : 0);
  return m;
}

Bytes NodesFile() {
  Bytes file = Header(0) + Block(0xFFFFFF21, Name("root") + U32(0));
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "node" + std::to_string(i);
    // The parent count must match the name and matrix pairs that follow: node 0 has only the root,
    // later nodes also their predecessor, which makes a chain 20,000 deep.
    Bytes data = Name(name) + U32(i ? 2 : 1) + Name("root") + Identity();
    if (i) data += Name("node" + std::to_string(i - 1)) + Identity();
    file += Block(0xFFFFFF22, data + Name("mesh" + std::to_string(i % 100)) + U32(3));
  }
  return file;
}

Bytes LineSetFile() {
  constexpr uint32_t kCount = 50000;
  Bytes declaration =
      Name("L") + U32(0) + U32(0) + U32(kCount) + U32(kCount) + Bytes(5 * 4, '\0') + Bytes(12, '\0');
  for (int i = 0; i < 5; ++i) declaration += U32(0x3F800000);
  declaration += Bytes(12, '\0');
  Bytes continuation = Name("L") + U32(0) + U32(0) + U32(kCount);
  for (uint32_t p = 0; p < kCount; ++p) {
    const uint32_t split = p ? p - 1 : 0;
    // The last word here says how many line records follow, so it must agree with the condition
    // below: position 0 writes 0 and no record, while position 3 writes 1 and a record naming
    // position 2.
    continuation += U32(split) + Bytes(1, '\0') + U32(1) + U32(p % 7) + U32(0) + U32(0) + U32(p ? 1 : 0);
    if (p) continuation += U32(0) + U32(split) + U32(0) + U32(0);
  }
  return Header(0x4) + Block(0xFFFFFF37, declaration) + Block(0xFFFFFF3F, continuation);
}

void Load(benchmark::State& state, const Bytes& file) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(file.data(), static_cast<uint32_t>(file.size()));
  for (auto _ : state) {
    // The previous load moved the position, so each one starts by going back to the beginning.
    stream->Rewind();
    U3D::CFileReader reader;
    reader.LoadScene(stream.Get());
    benchmark::DoNotOptimize(reader.GetSceneGraph());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void Nodes(benchmark::State& state) { Load(state, NodesFile()); }
void PlainLineSet(benchmark::State& state) { Load(state, LineSetFile()); }

}  // namespace

BENCHMARK(Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLineSet)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
