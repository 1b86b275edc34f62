/*
 * Passes calls on to m_source, except for a window, which keeps its own position and translates it
 * into the source's by adding the window offset. Before a write or size change, ApplyMemoryLimit
 * may replace a private memory stream with a temporary file; Detach goes the other way and also
 * turns a window into a plain stream. Both copy first and switch m_source afterwards, so a failed
 * copy leaves the stream on its old source.
 */
#include "engine/foundation/streams/smart_stream.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/os/file_system.h"

namespace TQ {

namespace {

// A new unnamed temporary file, or none when the file service cannot make one.
ISmartPtr<IStream> OpenTemporaryFile() {
  // Only engine exceptions become null, which lets callers fall back to memory; others pass
  // through.
  try {
    return OS::CFileSystem::Instance().Open(nullptr, OS::CreateTemporary, OS::AccessRead | OS::AccessWrite);
  } catch (const IException&) {
    return nullptr;
  }
}

}  // namespace

CSmartStream::CSmartStream(ISmartPtr<IStream> source, bool memoryBacked)
    : m_source(std::move(source)), m_memoryBacked(memoryBacked) {}

CSmartStream::~CSmartStream() = default;

ISmartPtr<CSmartStream> CSmartStream::Create() {
  return MakeRef<CSmartStream>(ISmartPtr<IStream>(CMemoryStream::Create()), true);
}

ISmartPtr<CSmartStream> CSmartStream::CreateScratch() {
  ISmartPtr<CSmartStream> stream = Create();
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8192;
  // A budget of 64 gives 512 KB, so the 1 MB minimum applies; a budget of 256 gives 2 MB. The
  // upper cut keeps the value within the 32-bit option.
  stream->SetOption(
      static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(uint64_t{1} << 20, budget), UINT32_MAX)));
  return stream;
}

ISmartPtr<CSmartStream> CSmartStream::CreateOver(IStream* source) {
  // Passing false exempts the caller's stream from the memory limit, even if it is a memory stream
  // itself.
  if (source) return MakeRef<CSmartStream>(ISmartPtr<IStream>(source), false);
  if (ISmartPtr<IStream> file = OpenTemporaryFile()) return MakeRef<CSmartStream>(std::move(file), false);
  return Create();
}

ISmartPtr<CSmartStream> CSmartStream::CreateView(IStream* source, const uint64_t& length,
                                                 const uint64_t& offset) {
  // Reads address the source at offset + position, which must stay representable.
  if (!source || length > UINT64_MAX - offset) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CSmartStream> view = MakeRef<CSmartStream>(ISmartPtr<IStream>(source), false);
  view->m_isWindow = true;
  view->m_windowLength = length;
  view->m_windowOffset = offset;
  return view;
}

uint64_t CSmartStream::GetSize() { return m_isWindow ? m_windowLength : m_source->GetSize(); }

void CSmartStream::Rewind() {
  if (m_isWindow) {
    m_windowPosition = 0;
  } else {
    m_source->Rewind();
  }
}

uint64_t CSmartStream::GetPosition() { return m_isWindow ? m_windowPosition : m_source->GetPosition(); }

void CSmartStream::Seek(const uint64_t& offset, int32_t mode) {
  if (m_isWindow) {
    m_windowPosition = SeekTargetPosition(m_windowPosition, m_windowLength, offset, mode);
  } else {
    m_source->Seek(offset, mode);
  }
}

void CSmartStream::SeekRelative(int32_t distance) {
  if (distance > 0) {
    Seek(static_cast<uint64_t>(distance), SeekForward);
  } else {
    // Widened before the sign changes, because the negative of the smallest 32-bit value does not
    // fit 32 bits. A distance of 0 also comes here and moves nothing.
    Seek(static_cast<uint64_t>(-static_cast<int64_t>(distance)), SeekBackward);
  }
}

uint32_t CSmartStream::Read(void* buffer, uint32_t count) {
  if (!m_isWindow) return m_source->Read(buffer, count);
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  const uint64_t remaining = m_windowLength - m_windowPosition;
  if (count > remaining) count = static_cast<uint32_t>(remaining);
  if (count == 0) return 0;
  const uint64_t at = m_windowOffset + m_windowPosition;
  // Others may use the source too, such as a second window over it, so its position is checked
  // before each read and not assumed to be where the last read ended.
  if (m_source->GetPosition() != at) m_source->Seek(at, SeekFromStart);
  const uint32_t read = m_source->Read(buffer, count);
  m_windowPosition += read;
  return read;
}

uint32_t CSmartStream::Write(const void* buffer, uint32_t count) {
  if (m_isWindow) ThrowEngineError(ErrorLibrary);
  // The limit is applied before the write, to the position the write would end at, so the bytes go
  // directly to whichever source is in place afterwards.
  ApplyMemoryLimit(CheckedAdd(m_source->GetPosition(), count));
  return m_source->Write(buffer, count);
}

void CSmartStream::SetSize(const uint64_t& size) {
  if (m_isWindow) ThrowEngineError(ErrorLibrary);
  ApplyMemoryLimit(size);
  m_source->SetSize(size);
}

uint64_t CSmartStream::CopyTo(IStream* target, uint64_t count) {
  if (m_isWindow) return CopyStreamRange(this, target, count);
  return m_source->CopyTo(target, count);
}

uint8_t* CSmartStream::GetBuffer(uint64_t& count, const uint64_t& position) {
  if (!m_isWindow) return m_source->GetBuffer(count, position);
  count = 0;
  if (position >= m_windowLength) return nullptr;
  uint64_t available = 0;
  uint8_t* bytes = m_source->GetBuffer(available, m_windowOffset + position);
  if (!bytes) return nullptr;
  const uint64_t rest = m_windowLength - position;
  // Both ends count: a window of 100 bytes at offset 50 over a source of 120, asked for position
  // 10, has 90 bytes left, but the source holds only 60 from there, so 60 is returned.
  count = available < rest ? available : rest;
  return bytes;
}

void CSmartStream::SetOption(uint32_t memoryLimit) {
  m_memoryLimit = memoryLimit;
  // For a stream that is not memory-backed this only stores the limit; it takes effect with the
  // first write or size change after Detach.
  ApplyMemoryLimit(m_source->GetSize());
}

void CSmartStream::ApplyMemoryLimit(uint64_t end) {
  if (!m_memoryBacked || end <= m_memoryLimit) return;
  ISmartPtr<IStream> file = OpenTemporaryFile();
  if (!file) {
    // Without a temporary folder the data has nowhere else to go; stop asking on every write.
    m_memoryLimit = kDefaultMemoryLimit;
    return;
  }
  // The copy also carries the position over, so a write that led here continues at the same place
  // in the file.
  CopyStreamContent(m_source.Get(), file.Get());
  m_source = std::move(file);
  m_memoryBacked = false;
}

void CSmartStream::Detach() {
  if (m_memoryBacked) return;
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  // A window is copied through this stream itself, so that only its own bytes are taken and not
  // the whole source.
  CopyStreamContent(m_isWindow ? static_cast<IStream*>(this) : m_source.Get(), memory.Get());
  // From here on the stream is a plain one over its own memory: offsets start at 0 and the
  // position carries over from the window.
  m_source = memory;
  m_memoryBacked = true;
  m_isWindow = false;
  m_windowPosition = m_windowLength = m_windowOffset = 0;
}

}  // namespace TQ
