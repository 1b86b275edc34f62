/*
 * Assembles little-endian U3D bytes in strings, from single integers up to padded blocks, and
 * turns them into streams positioned at their start.
 */
#pragma once
// Small U3D byte builders for hand-made blocks, and the files of tests/data/make_u3d_fixtures.py.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/streams/memory_stream.h"

namespace TQ::Testing {

using Bytes = std::string;

inline Bytes U32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
inline Bytes U16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline Bytes Name(const std::string& s) { return U16(static_cast<uint32_t>(s.size())) + s; }
inline Bytes Pad4(Bytes b) {
  // The outer remainder keeps a length that is already a multiple of 4 unchanged; five bytes get
  // three zeros.
  b.append((4 - b.size() % 4) % 4, '\0');
  return b;
}
inline Bytes Block(uint32_t type, const Bytes& data, const Bytes& meta = {}) {
  // The stored sizes are those before padding, so a reader has to round them up to find the next
  // part.
  return U32(type) + U32(static_cast<uint32_t>(data.size())) + U32(static_cast<uint32_t>(meta.size())) +
         Pad4(data) + Pad4(meta);
}
// A file header of 24 bytes, or 32 with defined units.
inline Bytes Header(uint32_t profile = 0, uint32_t encoding = 106) {
  Bytes data = U32(0) + U32(profile) + U32(0) + Bytes(8, '\0') + U32(encoding);
  if (profile & 0x8) data += Bytes(8, '\0');
  return Block(0x00443355, data);
}

inline ISmartPtr<CMemoryStream> StreamOf(const Bytes& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, so without this the first read would find nothing.
  stream->Rewind();
  return stream;
}

inline Bytes FixtureBytes(const std::string& name) {
  std::ifstream in(std::string(TQ_U3D_FIXTURE_DIR) + "/" + name + ".u3d", std::ios::binary);
  // A file that cannot be opened gives an empty string, not an error.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace TQ::Testing
