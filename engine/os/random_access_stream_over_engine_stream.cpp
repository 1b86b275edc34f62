#include "engine/os/random_access_stream_over_engine_stream.h"

#include "engine/foundation/streams/stream.h"

namespace TQ {

using Platform::CRuntimePtr;
using Platform::HResult;
using Platform::IBuffer;
using Platform::ThrowRuntimeError;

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

RandomAccessStreamOverEngineStream* RandomAccessStreamOverEngineStream::Create(IStream* stream) {
  return new RandomAccessStreamOverEngineStream(stream);
}

RandomAccessStreamOverEngineStream::RandomAccessStreamOverEngineStream(IStream* stream) : m_stream(stream) {}

uint32_t RandomAccessStreamOverEngineStream::AddRef() {
  return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t RandomAccessStreamOverEngineStream::Release() {
  const uint32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) {
    Close();
    delete this;
  }
  return n;
}

HResult RandomAccessStreamOverEngineStream::GetRuntimeClassName(const char16_t** name) {
  if (!name) return Platform::kInvalidPointer;
  *name = u"TQ.RandomAccessStreamOverEngineStream";
  return Platform::kOk;
}

HResult RandomAccessStreamOverEngineStream::GetTrustLevel(Platform::TrustLevel* level) {
  if (!level) return Platform::kInvalidPointer;
  *level = Platform::BaseTrust;
  return Platform::kOk;
}

void RandomAccessStreamOverEngineStream::ThrowIfClosed() const {
  if (m_closed.load(std::memory_order_acquire)) ThrowRuntimeError(Platform::kObjectClosed);
}

// Runs `action` on the stream under the lock; engine errors leave as platform errors.
template <class F>
auto RandomAccessStreamOverEngineStream::WithStream(F&& action) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_stream) ThrowRuntimeError(Platform::kObjectClosed);
  try {
    return action(m_stream.Get());
  } catch (const IException& e) {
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

bool RandomAccessStreamOverEngineStream::CanWrite() {
  ThrowIfClosed();
  return true;
}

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
  CRuntimePtr<RandomAccessStreamOverEngineStream> self(this);
  CRuntimePtr<IBuffer> source(buffer);
  Platform::WriteOperation* operation =
      Platform::WriteOperation::Start([self, source] { return self->WriteWork(source.Get()); });
  if (!operation) ThrowRuntimeError(Platform::kOutOfMemory);
  return operation;
}

Platform::FlushOperation* RandomAccessStreamOverEngineStream::FlushAsync() {
  ThrowIfClosed();
  Platform::FlushOperation* operation = Platform::FlushOperation::Start([] { return true; });
  if (!operation) ThrowRuntimeError(Platform::kOutOfMemory);
  return operation;
}

CRuntimePtr<IBuffer> RandomAccessStreamOverEngineStream::ReadWork(IBuffer* buffer, uint32_t count) {
  uint32_t capacity = 0;
  Platform::ThrowIfFailed(buffer->GetCapacity(&capacity));
  if (capacity < count) ThrowRuntimeError(Platform::kBounds);
  uint8_t* bytes = nullptr;
  Platform::ThrowIfFailed(buffer->Buffer(&bytes));
  const uint32_t read = count ? WithStream([bytes, count](IStream* s) { return s->Read(bytes, count); }) : 0;
  // No result buffer when none can be made: the bytes have been read all the same.
  return CRuntimePtr<IBuffer>::Adopt(Platform::NativeBuffer::Attach(bytes, read));
}

uint32_t RandomAccessStreamOverEngineStream::WriteWork(IBuffer* buffer) {
  uint32_t length = 0;
  Platform::ThrowIfFailed(buffer->GetLength(&length));
  uint8_t* bytes = nullptr;
  Platform::ThrowIfFailed(buffer->Buffer(&bytes));
  return length ? WithStream([bytes, length](IStream* s) { return s->Write(bytes, length); }) : 0;
}

Platform::HResult RandomAccessStreamOverEngineStream::ReadAt(uint64_t position, uint8_t* bytes,
                                                             uint32_t count, uint32_t* read) {
  if (!read || (!bytes && count)) return Platform::kInvalidPointer;
  *read = 0;
  if (m_closed.load(std::memory_order_acquire)) return Platform::kObjectClosed;
  try {
    *read = WithStream([&](IStream* s) {
      s->Seek(position, SeekFromStart);
      return count ? s->Read(bytes, count) : 0u;
    });
  } catch (const Platform::CRuntimeException& e) {
    return e.GetResult();
  }
  return Platform::kOk;
}

void RandomAccessStreamOverEngineStream::Close() {
  if (m_closed.exchange(true, std::memory_order_acq_rel)) return;
  ISmartPtr<IStream> stream;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    stream = std::move(m_stream);
  }
}

}  // namespace TQ
