/*
 * Turns the platform's stream calls into calls on an engine stream. Each call first checks that
 * the adapter is open; those that touch the stream then go through WithStream, which holds the
 * lock, checks the stream again and translates engine errors. ReadAsync and WriteAsync check their
 * arguments on the calling thread and leave the transfer to ReadWork and WriteWork in a started
 * operation. Closing and destruction both end in ReleaseStream, which takes the same lock and so
 * waits for a transfer in progress.
 */
#include "engine/os/random_access_stream_over_engine_stream.h"

#include "engine/foundation/streams/stream.h"
#include "engine/os/dispatcher.h"

namespace TQ {

using Platform::CRuntimePtr;
using Platform::HResult;
using Platform::IBuffer;
using Platform::ThrowRuntimeError;

// The default keeps the low 16 bits of the code: 0x12 becomes 0x80040012. Codes that differ only
// above those bits become the same result.
Platform::HResult ResultOfEngineError(EngineErrorCode code) {
  switch (code) {
    case ErrorOutOfMemory:
      return Platform::kOutOfMemory;
    case ErrorInvalidParam:
      return Platform::kInvalidArgument;
    case ErrorNotImplemented:
      return Platform::kNotImplemented;
    default:
      return static_cast<HResult>(0x80040000u | (static_cast<uint32_t>(code) & 0xFFFFu));
  }
}

namespace {

// The queued release of an engine stream, run or dropped with the queue.
void ReleasePostedStream(void* stream) { static_cast<IStream*>(stream)->Release(); }

}  // namespace

// NewRuntimeObject reports failure as null. The callers here are engine code, so that becomes an
// engine error and not a platform one.
RandomAccessStreamOverEngineStream* RandomAccessStreamOverEngineStream::Create(IStream* stream) {
  auto* adapter = Platform::NewRuntimeObject<RandomAccessStreamOverEngineStream>(stream);
  if (!adapter) ThrowEngineError(ErrorOutOfMemory);
  return adapter;
}

// The thread that runs this becomes the one the stream is later released on, so adapters are to be
// made on the thread that uses the stream. Without a dispatcher there, m_home is empty and the
// release happens wherever it is asked for.
RandomAccessStreamOverEngineStream::RandomAccessStreamOverEngineStream(IStream* stream)
    : m_home(OS::CDispatcher::GetForCurrentThread()), m_stream(stream) {}

// Covers an adapter that was never closed; after a Close the stream is already gone and this does
// nothing.
RandomAccessStreamOverEngineStream::~RandomAccessStreamOverEngineStream() { ReleaseStream(); }

void RandomAccessStreamOverEngineStream::OnClose() { ReleaseStream(); }

void RandomAccessStreamOverEngineStream::ReleaseStream() noexcept {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_stream) return;
  // Engine counts are not atomic: the stream goes on the thread that made the adapter when that
  // thread runs a dispatcher, whichever thread closes or releases the adapter. A call the
  // dispatcher drops unrun (it went first) lets go of the stream all the same.
  if (m_home && !m_home->HasThreadAccess()) {
    // Post may throw, and an exception leaving this noexcept function would end the program.
    try {
      // The same function serves as the call and as its drop handler, so the one reference is
      // released either way. Detach follows only a successful Post: detaching first would leak the
      // stream if Post threw.
      m_home->Post(OS::DispatchPriority::Normal, ReleasePostedStream, m_stream.Get(), ReleasePostedStream);
      // The queued call owns the reference now.
      m_stream.Detach();
    } catch (...) {
      // Not queued: the stream goes here, under the lock.
    }
  }
  // Does nothing after a successful Post, since Detach emptied the pointer. Otherwise this is the
  // release itself: on the home thread, without a dispatcher, or after a failed Post.
  m_stream.Reset();
}

void RandomAccessStreamOverEngineStream::ThrowIfClosed() const { CheckNotClosed(); }

// Runs `action` on the stream under the lock; engine errors leave as platform errors.
template <class F>
auto RandomAccessStreamOverEngineStream::WithStream(F&& action) {
  // The lock is held for the whole action and is not recursive: an action that called a locking
  // method of this adapter, or closed it, would deadlock.
  std::lock_guard<std::mutex> lock(m_lock);
  // A Close on another thread can come between the caller's ThrowIfClosed and the lock, so the
  // stream is checked again here.
  if (!m_stream) ThrowRuntimeError(Platform::kObjectClosed);
  try {
    return action(m_stream.Get());
  } catch (const IException& e) {
    // Only engine exceptions are translated; others pass through unchanged.
    ThrowRuntimeError(ResultOfEngineError(e.GetCode()));
  }
}

uint64_t RandomAccessStreamOverEngineStream::GetSize() {
  ThrowIfClosed();
  return WithStream([](IStream* s) { return s->GetSize(); });
}

void RandomAccessStreamOverEngineStream::SetSize(uint64_t size) {
  ThrowIfClosed();
  WithStream([size](IStream* s) { s->SetSize(size); });
}

// The closed check comes first, so a closed adapter answers kObjectClosed and not kNotImplemented.
Platform::IInputStream* RandomAccessStreamOverEngineStream::GetInputStreamAt(uint64_t) {
  ThrowIfClosed();
  ThrowRuntimeError(Platform::kNotImplemented);
}

Platform::IOutputStream* RandomAccessStreamOverEngineStream::GetOutputStreamAt(uint64_t) {
  ThrowIfClosed();
  ThrowRuntimeError(Platform::kNotImplemented);
}

uint64_t RandomAccessStreamOverEngineStream::GetPosition() {
  ThrowIfClosed();
  return WithStream([](IStream* s) { return s->GetPosition(); });
}

void RandomAccessStreamOverEngineStream::Seek(uint64_t position) {
  ThrowIfClosed();
  WithStream([position](IStream* s) { s->Seek(position, SeekFromStart); });
}

Platform::IRandomAccessStream* RandomAccessStreamOverEngineStream::CloneStream() {
  ThrowIfClosed();
  ThrowRuntimeError(Platform::kNotImplemented);
}

bool RandomAccessStreamOverEngineStream::CanRead() {
  ThrowIfClosed();
  return true;
}

// A fixed answer: the engine stream is not asked whether it takes writes.
bool RandomAccessStreamOverEngineStream::CanWrite() {
  ThrowIfClosed();
  return true;
}

// A null buffer raises here, on the calling thread. The capacity is checked in ReadWork, so a
// buffer that is too small shows up in the operation's result instead.
Platform::ReadOperation* RandomAccessStreamOverEngineStream::ReadAsync(IBuffer* buffer, uint32_t count,
                                                                       uint32_t) {
  ThrowIfClosed();
  if (!buffer) ThrowRuntimeError(Platform::kInvalidPointer);
  // The work keeps the adapter and the buffer alive for as long as the operation lives.
  CRuntimePtr<RandomAccessStreamOverEngineStream> self(this);
  CRuntimePtr<IBuffer> target(buffer);
  Platform::ReadOperation* operation =
      Platform::ReadOperation::Start([self, target, count] { return self->ReadWork(target.Get(), count); });
  if (!operation) ThrowRuntimeError(Platform::kOutOfMemory);
  return operation;
}

Platform::WriteOperation* RandomAccessStreamOverEngineStream::WriteAsync(IBuffer* buffer) {
  ThrowIfClosed();
  if (!buffer) ThrowRuntimeError(Platform::kInvalidPointer);
  // As in ReadAsync, these references go into the work, which may outlive the caller's own.
  CRuntimePtr<RandomAccessStreamOverEngineStream> self(this);
  CRuntimePtr<IBuffer> source(buffer);
  Platform::WriteOperation* operation =
      Platform::WriteOperation::Start([self, source] { return self->WriteWork(source.Get()); });
  if (!operation) ThrowRuntimeError(Platform::kOutOfMemory);
  return operation;
}

Platform::FlushOperation* RandomAccessStreamOverEngineStream::FlushAsync() {
  ThrowIfClosed();
  // The work touches neither the adapter nor the stream, so it holds no reference and still
  // completes after a Close.
  Platform::FlushOperation* operation = Platform::FlushOperation::Start([] { return true; });
  if (!operation) ThrowRuntimeError(Platform::kOutOfMemory);
  return operation;
}

CRuntimePtr<IBuffer> RandomAccessStreamOverEngineStream::ReadWork(IBuffer* buffer, uint32_t count) {
  uint32_t capacity = 0;
  Platform::ThrowIfFailed(buffer->GetCapacity(&capacity));
  // Checked before the stream is touched, so a refused read leaves the position where it was.
  if (capacity < count) ThrowRuntimeError(Platform::kBounds);
  uint8_t* bytes = nullptr;
  Platform::ThrowIfFailed(buffer->Buffer(&bytes));
  const uint32_t read = count ? WithStream([bytes, count](IStream* s) { return s->Read(bytes, count); }) : 0;
  // No bytes are copied: with a count of 4096 and 100 bytes read, the result is a buffer of length
  // 100 over the caller's memory.
  auto result = CRuntimePtr<IBuffer>::Adopt(Platform::NativeBuffer::Attach(bytes, read));
  // The bytes have been read all the same: the caller learns why it got none.
  if (!result) ThrowRuntimeError(Platform::kOutOfMemory);
  return result;
}

// The length counts, not the capacity: a 4096-byte buffer holding 10 bytes writes 10. An empty
// buffer leaves the stream alone.
uint32_t RandomAccessStreamOverEngineStream::WriteWork(IBuffer* buffer) {
  uint32_t length = 0;
  Platform::ThrowIfFailed(buffer->GetLength(&length));
  uint8_t* bytes = nullptr;
  Platform::ThrowIfFailed(buffer->Buffer(&bytes));
  return length ? WithStream([bytes, length](IStream* s) { return s->Write(bytes, length); }) : 0;
}

Platform::HResult RandomAccessStreamOverEngineStream::ReadAt(uint64_t position, uint8_t* bytes,
                                                             uint32_t count, uint32_t* read) {
  // Null bytes are accepted only with a count of 0.
  if (!read || (!bytes && count)) return Platform::kInvalidPointer;
  *read = 0;
  if (IsClosed()) return Platform::kObjectClosed;
  try {
    *read = WithStream([&](IStream* s) {
      // Seek and read share one hold of the lock, so no other call can move the position between
      // them. A count of 0 still moves it.
      s->Seek(position, SeekFromStart);
      return count ? s->Read(bytes, count) : 0u;
    });
  } catch (const Platform::CRuntimeException& e) {
    return e.GetResult();
  }
  return Platform::kOk;
}

void RandomAccessStreamOverEngineStream::Close() { CRtObjectBase::Close(); }

}  // namespace TQ
