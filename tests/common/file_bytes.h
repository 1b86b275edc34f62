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

// The whole content of an engine stream, read from its start; empty for none.
inline std::string StreamBytes(IStream* stream) {
  if (!stream) return {};
  std::string bytes(stream->GetSize(), '\0');
  stream->Rewind();
  uint64_t done = 0;
  while (done < bytes.size()) {
    const uint32_t read = stream->Read(bytes.data() + done, static_cast<uint32_t>(bytes.size() - done));
    if (!read) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace TQ::Testing
