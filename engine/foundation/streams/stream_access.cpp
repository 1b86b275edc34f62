/*
 * Chooses in the constructor between lending the stream's memory and reading pieces into a buffer,
 * and GetData follows that choice. `maximum` limits only the buffer, not lent memory. WriteBack
 * relies on the stream still standing where GetData left it, so it must come before the next
 * GetData or any seek.
 */
#include "engine/foundation/streams/stream_access.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

CStreamAccess::CStreamAccess(IStream* stream, uint32_t maximum) : m_stream(stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  stream->Rewind();
  uint64_t available = 0;
  uint8_t* bytes = stream->GetBuffer(available, 0);
  if (bytes && available > 0) {
    // The count the stream gives with its memory is what may be touched; its size may say more
    // (a window whose source ends early).
    m_direct = bytes;
    m_directCount = available;
    return;
  }
  const uint64_t size = stream->GetSize();
  const uint32_t copy = size < maximum ? static_cast<uint32_t>(size) : maximum;
  if (copy) {
    m_buffer.Resize(copy, true);
    m_buffer.SetCount(copy);
  }
}

CStreamAccess::~CStreamAccess() = default;

uint8_t* CStreamAccess::GetData(uint64_t& count) {
  count = 0;
  if (m_buffer.Count()) {
    // Each call overwrites the last piece: 250 bytes with a maximum of 100 arrive as 100, 100 and
    // 50, then null.
    m_bytesRead = m_stream->Read(m_buffer.Data(), m_buffer.Count());
    count = m_bytesRead;
    return m_bytesRead ? m_buffer.Data() : nullptr;
  }
  if (m_direct) {
    uint8_t* bytes = m_direct;
    count = m_directCount;
    m_direct = nullptr;
    m_directCount = 0;
    return bytes;
  }
  return nullptr;
}

void CStreamAccess::WriteBack() {
  if (!m_buffer.Count() || m_bytesRead == 0) return;
  const uint64_t position = m_stream->GetPosition();
  // After the second of those pieces the stream stands at 200, so writing starts at 100 and, when
  // complete, ends at 200 again, ready for the next GetData.
  const uint64_t start = position > m_bytesRead ? position - m_bytesRead : 0;
  m_stream->Seek(start, SeekFromStart);
  m_stream->Write(m_buffer.Data(), m_bytesRead);
}

}  // namespace TQ
