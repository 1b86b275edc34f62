#pragma once
// A file's bytes, and an engine memory stream over bytes, for tests that hand files to the engine.

#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/streams/memory_stream.h"

namespace TQ::Testing {

// The whole file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A memory stream holding `bytes`, positioned at its start.
inline ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

}  // namespace TQ::Testing
