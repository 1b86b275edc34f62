/*
 * Reads and writes at one position inside a single buffer that Reallocate alone allocates, resizes
 * or empties. Write enlarges it by a step that itself grows, while SetSize asks for an exact
 * capacity. Read and CopyTo subtract the position from the size without a check, so Seek and
 * SetSize must keep the position within the size.
 */
#include "engine/foundation/streams/memory_stream.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"

namespace TQ {

namespace {
// A memory stream stays below 2 GB so that every count fits a 32-bit transfer.
constexpr uint64_t kMaxCapacity = uint64_t{1} << 31;
}  // namespace

ISmartPtr<CMemoryStream> CMemoryStream::Create() { return MakeRef<CMemoryStream>(); }

CMemoryStream::CMemoryStream() : m_growStep(OS::CMemory::Instance().GetCacheBudget() * 8) {
  // With a budget of 0 the limit in Write is 0 too, so the step then stays at 8.
  if (m_growStep == 0) m_growStep = 8;
}

CMemoryStream::~CMemoryStream() { OS::CMemory::Instance().Free(m_data); }

void CMemoryStream::Rewind() { Seek(0, SeekFromStart); }

void CMemoryStream::Seek(const uint64_t& offset, int32_t mode) {
  m_position = SeekTargetPosition(m_position, m_size, offset, mode);
}

// Gives the buffer exactly `capacity` bytes; on failure the old buffer and fields stay.
void CMemoryStream::Reallocate(uint64_t capacity) {
  // Checked before the buffer is touched; the largest capacity let through is 2^31 - 1.
  if (capacity >= kMaxCapacity) ThrowEngineError(ErrorOutOfMemory);
  OS::IMemory& memory = OS::CMemory::Instance();
  if (capacity == 0) {
    memory.Free(m_data);
    m_data = nullptr;
  } else if (!m_data) {
    m_data = static_cast<uint8_t*>(memory.Alloc(static_cast<size_t>(capacity), false));
  } else {
    m_data = static_cast<uint8_t*>(memory.Realloc(m_data, static_cast<size_t>(capacity)));
  }
  m_capacity = capacity;
}

uint32_t CMemoryStream::Read(void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  const uint64_t available = m_size - m_position;
  if (count > available) count = static_cast<uint32_t>(available);
  if (count == 0) return 0;
  OS::CMemory::Instance().Copy(buffer, m_data + m_position, count);
  m_position += count;
  return count;
}

uint32_t CMemoryStream::Write(const void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  if (count == 0) return 0;
  const uint64_t end = m_position + count;
  if (end > m_capacity) {
    // The bytes may come from this stream's own buffer (a copy onto itself); find them again
    // after the buffer moved.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const bool own = m_data && bytes >= m_data && bytes < m_data + m_capacity;
    // The offset is taken before Reallocate, since the old address may no longer be valid
    // afterwards.
    const uint64_t ownOffset = own ? static_cast<uint64_t>(bytes - m_data) : 0;
    Reallocate(m_position + (count > m_growStep ? count : m_growStep));
    if (own) buffer = m_data + ownOffset;
    const uint64_t limit = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8192;
    // The step starts at 8 times the cache budget and quadruples until it reaches 8192 times the
    // budget, which takes five growths (8, 32, 128, 512, 2048, 8192). Long runs of small writes
    // thus reallocate ever more rarely.
    if (m_growStep < limit) m_growStep *= 4;
  }
  // Source and target may overlap when the stream is copied onto itself, which memcpy does not
  // allow.
  std::memmove(m_data + m_position, buffer, count);
  m_position = end;
  if (m_size < m_position) m_size = m_position;
  return count;
}

void CMemoryStream::SetSize(const uint64_t& size) {
  // Growth within the capacity only moves the end; a smaller size goes on to Reallocate and trims
  // the buffer, and size 0 frees it.
  if (size > m_size && size <= m_capacity) {
    m_size = size;
    return;
  }
  Reallocate(size);
  m_size = size;
  if (m_position > size) m_position = size;
}

uint64_t CMemoryStream::CopyTo(IStream* target, uint64_t count) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  const uint64_t available = m_size - m_position;
  if (count > available) count = available;
  if (count == 0) return 0;
  return target->Write(m_data + m_position, static_cast<uint32_t>(count));
}

uint8_t* CMemoryStream::GetBuffer(uint64_t& count, const uint64_t& position) {
  if (position >= m_size) {
    count = 0;
    return nullptr;
  }
  count = m_size - position;
  return m_data + position;
}

}  // namespace TQ
