#pragma once
// Collects small writes (bytes, 16- and 32-bit values, texts) and hands them to a stream in
// large blocks. Values are stored in the machine's byte order.

#include <cstdint>
#include <cstring>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

class CBufferedWriter {
 public:
  explicit CBufferedWriter(IStream* stream);
  // Flushes; a failure is logged, since nothing may be thrown from here.
  ~CBufferedWriter();
  CBufferedWriter(const CBufferedWriter&) = delete;
  CBufferedWriter& operator=(const CBufferedWriter&) = delete;

  void Write(const void* bytes, uint32_t count);
  void PutByte(uint8_t value) {
    if (m_fill < m_buffer.Count()) {
      m_buffer[m_fill++] = value;
    } else {
      Write(&value, 1);
    }
  }
  void PutInt16(uint16_t value) { PutValue(value); }
  void PutInt32(uint32_t value) { PutValue(value); }
  // The UTF-16 code units of a zero-terminated text, without the terminator; null writes nothing.
  void PutWideText(const char16_t* text);

  // Hands the waiting bytes to the stream and returns the stream.
  IStream* Flush();
  // The stream position the next byte will have.
  uint64_t Tell();

 private:
  template <class T>
  void PutValue(T value) {
    if (m_fill + sizeof(T) < m_buffer.Count()) {
      std::memcpy(m_buffer.Data() + m_fill, &value, sizeof(T));
      m_fill += sizeof(T);
    } else {
      Write(&value, sizeof(T));
    }
  }

  tq_array<uint8_t> m_buffer;
  uint32_t m_fill = 0;
  ISmartPtr<IStream> m_stream;
};

}  // namespace TQ
