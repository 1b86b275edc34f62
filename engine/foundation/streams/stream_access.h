#pragma once
// The whole content of a stream as one block of bytes: the stream's own memory when it has
// some, a copy otherwise.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

class CStreamAccess : public CBaseMemObject {
 public:
  // Rewinds the stream. A copy, when one is needed, holds at most `maximum` bytes.
  CStreamAccess(IStream* stream, uint32_t maximum);
  ~CStreamAccess() override;
  CStreamAccess(const CStreamAccess&) = delete;
  CStreamAccess& operator=(const CStreamAccess&) = delete;

  // The stream's own memory (once; afterwards null), or the next bytes read into the copy.
  // Null and a count of 0 when nothing is left.
  uint8_t* GetData(uint64_t& count);
  // Writes the bytes of the last GetData copy back where they were read, so that changes
  // made in the copy reach the stream. Changes made in the stream's own memory are there already.
  void WriteBack();

 private:
  ISmartPtr<IStream> m_stream;
  tq_array<uint8_t> m_buffer;
  uint8_t* m_direct = nullptr;
  uint64_t m_directCount = 0;
  uint32_t m_bytesRead = 0;
};

}  // namespace TQ
