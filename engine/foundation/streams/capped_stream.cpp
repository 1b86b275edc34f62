/*
 * Keeps the bytes in one vector and leaves the check against the limit to SetSize: Write goes
 * through it whenever the end of the data must move, so both raise the same error and set the same
 * flag. Read, Write and CopyTo share m_position, which Seek and SetSize keep within the data. The
 * two Take methods give up the content and reset the position to 0.
 */
#include "engine/foundation/streams/capped_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/streams/memory_stream.h"

namespace TQ {

uint32_t CCappedStream::Read(void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  const uint64_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
  if (count > available) count = static_cast<uint32_t>(available);
  if (count) std::memcpy(buffer, m_bytes.data() + m_position, count);
  m_position += count;
  return count;
}

uint32_t CCappedStream::Write(const void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  if (m_position + count > m_limit && m_position < m_limit) {
    // What fits is kept before the write fails: a reader of the stream finds every byte up to
    // the limit.
    const uint64_t fits = m_limit - m_position;
    if (m_position + fits > m_bytes.size()) SetSize(m_position + fits);
    std::memcpy(m_bytes.data() + m_position, buffer, static_cast<size_t>(fits));
    m_position += fits;
    // This call is there to raise the error: with limit 100, position 90 and count 25, ten bytes
    // are stored, the position becomes 100 and the size asked for is 115.
    SetSize(m_position + count - fits);
  }
  if (m_position + count > m_bytes.size()) SetSize(m_position + count);
  if (count) std::memcpy(m_bytes.data() + m_position, buffer, count);
  m_position += count;
  return count;
}

void CCappedStream::Seek(const uint64_t& offset, int32_t mode) {
  m_position = SeekTargetPosition(m_position, m_bytes.size(), offset, mode);
}

void CCappedStream::SetSize(const uint64_t& size) {
  if (size > m_limit) {
    m_overflowed = true;
    ThrowEngineError(m_overflowError);
  }
  // The reservation doubles but is cut at the limit: with limit 300 and capacity 100, size 101
  // asks for 200; from capacity 200, size 201 asks for 300, not 400.
  if (size > m_bytes.capacity())
    m_bytes.reserve(static_cast<size_t>(std::min(std::max<uint64_t>(size, 2 * m_bytes.capacity()), m_limit)));
  m_bytes.resize(static_cast<size_t>(size));
  if (m_position > size) m_position = size;
}

uint64_t CCappedStream::CopyTo(IStream* target, uint64_t count) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  const uint64_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
  count = std::min(count, available);
  uint64_t copied = 0;
  while (copied < count) {
    // Write counts in 32 bits, so a large range goes out in pieces of up to 1 GB.
    const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(count - copied, 1u << 30));
    const uint32_t written = target->Write(m_bytes.data() + m_position + copied, piece);
    if (written == 0) break;
    copied += written;
  }
  m_position += copied;
  return copied;
}

uint8_t* CCappedStream::GetBuffer(uint64_t& count, const uint64_t& position) {
  if (position >= m_bytes.size()) {
    count = 0;
    return nullptr;
  }
  count = m_bytes.size() - position;
  return m_bytes.data() + position;
}

std::string CCappedStream::TakeText() {
  std::string text(m_bytes.begin(), m_bytes.end());
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  tq_vector<uint8_t>().swap(m_bytes);
  m_position = 0;
  return text;
}

ISmartPtr<CMemoryStream> CCappedStream::TakeStream() {
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  if (!m_bytes.empty()) data->Write(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
  data->Rewind();
  tq_vector<uint8_t>().swap(m_bytes);
  m_position = 0;
  return data;
}

}  // namespace TQ
