#pragma once
// The byte cursor of the parsers: holds a window of a stream in memory (the stream's own
// memory when it has some, otherwise a block read into a buffer) and moves over it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

class CStreamIterator : public CBaseMemObject {
 public:
  // Starts at the stream's current position.
  explicit CStreamIterator(IStream* stream);
  CStreamIterator(IStream* stream, const uint64_t& position);
  ~CStreamIterator() override;
  CStreamIterator(const CStreamIterator&) = delete;
  CStreamIterator& operator=(const CStreamIterator&) = delete;

  // The current byte, then one byte on. Reading past the end of the stream raises
  // ErrorOutOfRange: it is an error, not an end marker.
  uint8_t ReadByte() {
    if (m_index + 1 < m_windowLength) return m_window[m_index++];
    return ReadByteAtWindowEnd();
  }
  // Moves n bytes on; ErrorOutOfRange when that passes the end of the stream.
  void Skip(uint32_t n);
  // The current byte (0 when there is none), then n bytes on.
  uint8_t Advance(uint32_t n);
  // The current byte (0 when there is none), then n bytes back; ErrorOutOfRange before position 0.
  uint8_t Back(uint32_t n = 1);
  uint64_t Tell() const { return m_windowStart + m_index; }
  // The current byte without moving; 0 at the end of the stream.
  uint8_t PeekByte();
  bool AtEnd();
  void Seek(const uint64_t& position);
  // Continues over another stream at `position`.
  void Reset(IStream* stream, const uint64_t& position);

 private:
  void LoadWindow(uint64_t position);
  uint8_t ReadByteAtWindowEnd();
  uint8_t CurrentByte() const { return m_index < m_windowLength ? m_window[m_index] : 0; }

  ISmartPtr<IStream> m_stream;
  tq_array<uint8_t> m_buffer;
  const uint8_t* m_window = nullptr;
  uint32_t m_index = 0;
  uint32_t m_windowLength = 0;
  uint64_t m_windowStart = 0;
};

}  // namespace TQ
