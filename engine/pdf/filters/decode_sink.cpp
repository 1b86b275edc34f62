/*
 * Collects decoded bytes in a fixed buffer that is emptied to the output stream whenever it is
 * full. Every write goes through Flush, which is therefore the one place where the limit is
 * enforced.
 */
#include "engine/pdf/filters/decode_sink.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace Filters {

CDecodeSink::CDecodeSink(IStream* out, uint32_t chunkSize, uint64_t limit) : m_out(out), m_limit(limit) {
  // Even a chunk size of 0 gets a usable buffer; with no room at all, the loops in Put and Fill
  // would never advance.
  m_size = chunkSize < 64 ? 64 : chunkSize;
  m_buffer.Resize(m_size, false);
  m_buffer.SetCount(m_size);
  m_data = m_buffer.Data();
}

void CDecodeSink::Put(const uint8_t* bytes, uint32_t count) {
  while (count) {
    if (m_fill == m_size) Flush();
    const uint32_t n = std::min(count, m_size - m_fill);
    std::memcpy(m_data + m_fill, bytes, n);
    m_fill += n;
    bytes += n;
    count -= n;
  }
}

void CDecodeSink::Fill(uint8_t value, uint64_t count) {
  while (count) {
    if (m_fill == m_size) Flush();
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, m_size - m_fill));
    std::memset(m_data + m_fill, value, n);
    m_fill += n;
    count -= n;
  }
}

void CDecodeSink::Flush() {
  if (m_fill == 0) return;
  uint32_t fill = m_fill;
  m_fill = 0;
  // With a limit of 100, 96 bytes written and 10 gathered, 4 more are written and then the error
  // is raised.
  const bool over = m_written + fill > m_limit;
  if (over) fill = static_cast<uint32_t>(m_limit - m_written);
  if (fill) m_out->Write(m_data, fill);
  m_written += fill;
  if (over) ThrowEngineError(ErrorOutOfMemory);
}

void CDecodeSink::Fail(int32_t code) {
  Flush();
  ThrowEngineError(code);
}

}  // namespace Filters
}  // namespace TQ
