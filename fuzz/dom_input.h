// The file a fuzzer builds, loaded into a document the way a reader opens it: from a memory
// stream read from its start.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ::Fuzz {

// Loads `bytes` into `dom` through `input`, which the caller keeps for as long as the document
// reads from it; false when the engine refuses the file.
inline bool LoadDom(PDF::CDom& dom, ISmartPtr<IStream>& input, const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  input = ISmartPtr<IStream>(stream.Get());
  try {
    dom.Load(input);
  } catch (const IException&) {
    return false;
  }
  return true;
}

}  // namespace TQ::Fuzz
