/*
 * Lets the ink tests state input as plain byte vectors and compare what was saved with ==.
 */
#pragma once
// Byte strings in and out of memory streams for the ink tests.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ::ISF::Test {

using Bytes = std::vector<uint8_t>;

// The stream is handed over at its start, ready for reading; an empty vector gives an empty
// stream.
inline ISmartPtr<CMemoryStream> StreamOf(const Bytes& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// Reads the whole stream whatever its position, and leaves it moved.
inline Bytes BytesOf(IStream* stream) {
  Bytes bytes(static_cast<size_t>(stream->GetSize()));
  stream->Rewind();
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

inline Bytes BytesOf(const tq_array<uint8_t>& array) { return Bytes(array.begin(), array.end()); }

}  // namespace TQ::ISF::Test
