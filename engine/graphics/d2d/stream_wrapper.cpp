/*
 * Adapts an engine stream to the platform's component stream interface by passing reads, writes,
 * seeks and copies on to it. Operations that touch the stream run inside Guarded, so apart from
 * refused arguments a caller sees S_OK and has to judge the outcome by the counts or the returned
 * pointer. A wrapper made over a null stream answers the same way and does nothing. The wrapper
 * keeps no position of its own: it moves the wrapped stream's, which other users of that stream
 * share.
 */
#include "engine/graphics/d2d/stream_wrapper.h"

#include <algorithm>

#include "engine/foundation/log.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/d2d/d2d_log.h"

namespace TQ::Graphics {

namespace {

// Runs an engine operation for a platform caller: whatever it raises is logged and answered as
// success, the counts telling how far it came.
template <class F>
HRESULT Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    LogD2D(5, "CStreamWrapper failed");
  }
  return S_OK;
}

void LogCount(const void* wrapper, const char* change, uint32_t count) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(5)) return;
  LogLine line(log);
  line << "TQ: IStream ";
  log->WritePointer(wrapper);
  line << change << count << "\n";
}

// 64 KB, or 512 bytes per 64 KB unit of the cache budget when that is more.
uint64_t CopyBufferSize() {
  // The two are equal at a budget of 128 units; a budget of 1024 gives 512 KB.
  return std::max<uint64_t>(65536, uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 512);
}

}  // namespace

CStreamWrapper::CStreamWrapper(TQ::IStream* stream) : m_stream(stream) {
  Guarded([&] {
    if (m_stream) m_stream->Rewind();
  });
}

HRESULT CStreamWrapper::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (iid != IUnknown::kIID && iid != ::ISequentialStream::kIID && iid != ::IStream::kIID)
    return E_NOINTERFACE;
  *object = static_cast<::IStream*>(this);
  AddRef();
  return S_OK;
}

uint32_t CStreamWrapper::AddRef() {
  const uint32_t count = m_count.fetch_add(1, std::memory_order_relaxed) + 1;
  LogCount(this, " += ", count);
  return count;
}

uint32_t CStreamWrapper::Release() {
  // The new count comes from the atomic's own result and is kept in a local, because once this
  // reference is gone another thread may delete the object. The acquire-release order makes the
  // other owners' writes visible before the delete.
  const uint32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  LogCount(this, " -= ", count);
  if (count == 0) delete this;
  return count;
}

HRESULT CStreamWrapper::Read(void* buffer, uint32_t count, uint32_t* read) {
  // Cleared before the engine call, so that a read that raises, or a wrapper without a stream,
  // reports 0 bytes instead of an unset value.
  if (read) *read = 0;
  return Guarded([&] {
    if (!m_stream) return;
    const uint32_t n = m_stream->Read(buffer, count);
    if (read) *read = n;
  });
}

HRESULT CStreamWrapper::Write(const void* buffer, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  return Guarded([&] {
    if (!m_stream) return;
    const uint32_t n = m_stream->Write(buffer, count);
    if (written) *written = n;
  });
}

HRESULT CStreamWrapper::Seek(int64_t move, uint32_t origin, uint64_t* newPosition) {
  return Guarded([&] {
    if (!m_stream) return;
    // The magnitude of a negative move, without overflow at the most negative value.
    const uint64_t magnitude = move < 0 ? 0 - static_cast<uint64_t>(move) : static_cast<uint64_t>(move);
    // The engine stream takes an unsigned distance and a direction, so the sign picks the
    // direction: -10 from the current position becomes 10 backward. A negative move from the start
    // is held at 0, and an unknown origin moves nothing but still reports the position.
    switch (origin) {
      case STREAM_SEEK_SET:
        m_stream->Seek(move < 0 ? 0 : magnitude, SeekFromStart);
        break;
      case STREAM_SEEK_CUR:
        m_stream->Seek(magnitude, move < 0 ? SeekBackward : SeekForward);
        break;
      case STREAM_SEEK_END:
        if (move > 0) {
          const uint64_t size = m_stream->GetSize();
          // Tested before adding, since a wrapped sum would shrink the stream. With 100 bytes and
          // a move of 50 the size becomes 150 and the position its new end.
          if (size > UINT64_MAX - magnitude) ThrowEngineError(ErrorInvalidParam);
          m_stream->SetSize(size + magnitude);
          m_stream->Seek(0, SeekFromEnd);
        } else {
          m_stream->Seek(magnitude, SeekFromEnd);
        }
        break;
      default:
        break;
    }
    if (newPosition) *newPosition = m_stream->GetPosition();
  });
}

HRESULT CStreamWrapper::SetSize(uint64_t size) {
  return Guarded([&] {
    if (m_stream) m_stream->SetSize(size);
  });
}

HRESULT CStreamWrapper::CopyTo(::IStream* target, uint64_t count, uint64_t* read, uint64_t* written) {
  if (!target) return E_POINTER;
  return Guarded([&] {
    if (!m_stream) return;
    const uint64_t position = m_stream->GetPosition();
    uint64_t available = 0;
    const uint8_t* direct = m_stream->GetBuffer(available, position);
    // The direct path needs the whole count in memory from the current position and within the
    // 32-bit length that Write takes; otherwise the copy goes piece by piece.
    if (direct && available >= count && count <= UINT32_MAX) {
      // Straight from the stream's own memory, in one write.
      uint32_t done = 0;
      target->Write(direct, static_cast<uint32_t>(count), &done);
      if (read) *read = done;
      if (written) *written = done;
      // Moves on only by what the target took: if it accepts 60 of 100 bytes, the stream stands 60
      // further.
      m_stream->Seek(done, SeekForward);
      return;
    }
    if (read) *read = 0;
    if (written) *written = 0;
    // Never larger than the count, so a short copy allocates little and a count of 0 skips the
    // loop.
    tq_vector<uint8_t> buffer(static_cast<size_t>(std::min(count, CopyBufferSize())));
    uint64_t totalRead = 0, totalWritten = 0;
    while (totalRead < count) {
      const auto piece = static_cast<uint32_t>(std::min<uint64_t>(buffer.size(), count - totalRead));
      const uint32_t n = m_stream->Read(buffer.data(), piece);
      // The stream ended before the count was reached, so a caller may pass a huge count to copy
      // all the rest. The totals are stored after each piece, which keeps them right if a later
      // one raises.
      if (n == 0) break;
      totalRead += n;
      if (read) *read = totalRead;
      uint32_t done = 0;
      target->Write(buffer.data(), n, &done);
      totalWritten += done;
      if (written) *written = totalWritten;
    }
  });
}

HRESULT CStreamWrapper::Stat(STATSTG* statistics, uint32_t) {
  if (!statistics) return E_POINTER;
  *statistics = STATSTG{};
  statistics->type = STGTY_STREAM;
  statistics->grfMode = STGM_READWRITE;
  return Guarded([&] {
    if (m_stream) statistics->cbSize = m_stream->GetSize();
  });
}

HRESULT CStreamWrapper::Clone(::IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  return Guarded([&] {
    if (!m_stream) return;
    const uint64_t position = m_stream->GetPosition();
    ISmartPtr<CSmartStream> copy = CSmartStream::Create();
    m_stream->Seek(0, SeekFromStart);
    // The source goes back to its position whether the copy succeeds or not; the rethrown error
    // ends in Guarded, leaving the caller's pointer null.
    try {
      m_stream->CopyTo(copy.Get(), m_stream->GetSize());
    } catch (...) {
      m_stream->Seek(position, SeekFromStart);
      throw;
    }
    m_stream->Seek(position, SeekFromStart);
    // The new wrapper rewinds its stream; the copy then goes where the source is.
    auto* wrapper = new CStreamWrapper(copy.Get());
    copy->Seek(position, SeekFromStart);
    wrapper->AddRef();
    *stream = wrapper;
  });
}

}  // namespace TQ::Graphics
