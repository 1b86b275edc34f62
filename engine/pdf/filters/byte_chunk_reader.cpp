/*
 * Hands out a stream's bytes in chunks, straight from the stream's own memory where it offers any
 * and through m_buffer otherwise.
 */
#include "engine/pdf/filters/byte_chunk_reader.h"

#include <algorithm>

#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace Filters {

CByteChunkReader::CByteChunkReader(IStream* in, uint32_t chunkSize)
    : m_in(in), m_chunkSize(chunkSize ? chunkSize : 1) {}

bool CByteChunkReader::Next(const uint8_t*& data, uint32_t& count) {
  const uint64_t position = m_in->GetPosition();
  uint64_t available = 0;
  if (uint8_t* own = m_in->GetBuffer(available, position); own && available > 0) {
    count = static_cast<uint32_t>(std::min<uint64_t>(available, m_chunkSize));
    data = own;
    // GetBuffer is given a position, so the stream is moved past the chunk by hand.
    m_in->Seek(count, SeekForward);
    return true;
  }
  // Sized once, to the smaller of the remaining bytes and the chunk size; later calls overwrite
  // it, ending the previous chunk's data.
  if (m_buffer.Count() == 0) {
    const uint64_t size = m_in->GetSize();
    const uint64_t rest = size > position ? size - position : 0;
    if (rest == 0) return false;
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(rest, m_chunkSize));
    m_buffer.Resize(n, false);
    m_buffer.SetCount(n);
  }
  count = m_in->Read(m_buffer.Data(), m_buffer.Count());
  data = m_buffer.Data();
  return count > 0;
}

}  // namespace Filters
}  // namespace TQ
