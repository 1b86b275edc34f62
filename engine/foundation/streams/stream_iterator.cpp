#include "engine/foundation/streams/stream_iterator.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

namespace {
// How far a backward reload reaches before the new position, so that a parser can give back
// a few more bytes without reading again.
constexpr uint64_t kLookBack = 32;
}  // namespace

CStreamIterator::CStreamIterator(IStream* stream) : m_stream(stream) {
  LoadWindow(stream ? stream->GetPosition() : 0);
}

CStreamIterator::CStreamIterator(IStream* stream, const uint64_t& position) : m_stream(stream) {
  LoadWindow(position);
}

CStreamIterator::~CStreamIterator() = default;

void CStreamIterator::LoadWindow(uint64_t position) {
  m_windowLength = 0;
  m_windowStart = position;
  if (!m_stream) return;
  uint64_t available = 0;
  if (uint8_t* bytes = m_stream->GetBuffer(available, position); bytes && available > 0) {
    m_window = bytes;
    m_windowLength = available > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(available);
    return;
  }
  if (m_buffer.Count() == 0) {
    uint64_t size = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 256;
    if (size < 32768) size = 32768;
    const uint32_t n = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    m_buffer.Resize(n, false);
    m_buffer.SetCount(n);
  }
  m_window = m_buffer.Data();
  m_stream->Seek(position, SeekFromStart);
  m_windowLength = m_stream->Read(m_buffer.Data(), m_buffer.Count());
}

uint8_t CStreamIterator::ReadByteAtWindowEnd() {
  // The byte to return becomes the first of the new window, so that giving it back needs no
  // second reload.
  LoadWindow(Tell());
  m_index = 0;
  if (m_windowLength == 0) ThrowEngineError(ErrorOutOfRange);
  m_index = 1;
  return m_window[0];
}

void CStreamIterator::Skip(uint32_t n) {
  if (uint64_t{m_index} + n < m_windowLength) {
    m_index += n;
    return;
  }
  const uint64_t target = Tell() + n;
  LoadWindow(Tell());
  m_index = n;
  if (m_windowLength >= n) return;
  // A move longer than one window: the stream may still hold the bytes beyond it.
  if (!m_stream || target > m_stream->GetSize()) ThrowEngineError(ErrorOutOfRange);
  LoadWindow(target);
  m_index = 0;
}

uint8_t CStreamIterator::PeekByte() {
  // A skip may leave the index at the end of a window that is not the end of the stream.
  if (m_index >= m_windowLength) {
    LoadWindow(Tell());
    m_index = 0;
  }
  return CurrentByte();
}

bool CStreamIterator::AtEnd() {
  PeekByte();
  return m_index >= m_windowLength;
}

uint8_t CStreamIterator::Advance(uint32_t n) {
  const uint8_t current = CurrentByte();
  Skip(n);
  return current;
}

uint8_t CStreamIterator::Back(uint32_t n) {
  const uint8_t current = CurrentByte();
  if (n <= m_index) {
    m_index -= n;
    return current;
  }
  const uint64_t target = Tell();
  if (target < n) ThrowEngineError(ErrorOutOfRange);
  const uint64_t position = target - n;
  const uint64_t start = position > kLookBack ? position - kLookBack : 0;
  LoadWindow(start);
  m_index = static_cast<uint32_t>(position - start);
  return current;
}

void CStreamIterator::Seek(const uint64_t& position) {
  const uint64_t current = Tell();
  if (position == current) return;
  const uint64_t distance = position > current ? position - current : current - position;
  if (distance < m_windowLength) {
    if (position > current) {
      Advance(static_cast<uint32_t>(distance));
    } else {
      Back(static_cast<uint32_t>(distance));
    }
    return;
  }
  LoadWindow(position);
  m_index = 0;
}

void CStreamIterator::Reset(IStream* stream, const uint64_t& position) {
  m_stream.Assign(stream);
  LoadWindow(position);
  m_index = 0;
}

}  // namespace TQ
