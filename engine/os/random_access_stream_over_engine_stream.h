#pragma once
// An engine stream handed to the platform as a random-access stream, in place: reads land in the
// caller's buffer memory and writes are taken from it; position, size and data are the engine
// stream's. Reads, writes and flushes run on the platform's thread pool. Calls on one adapter
// must not overlap (engine streams are single-threaded): an operation has ended before the next
// call starts. The adapter itself may be called and released on any thread; the engine stream's
// count is not atomic, so the adapter lets go of the stream on the dispatcher thread it was made
// on when there is one.

#include <cstdint>
#include <mutex>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/com/random_access_stream.h"
#include "platform/rt/agile_object.h"
#include "platform/rt/rt_object.h"

namespace TQ {
class IStream;
namespace OS {
class CDispatcher;
}

// The result code an engine error becomes at the platform boundary: the platform's own codes
// for exhausted memory, bad arguments and missing implementations, the engine code in the
// interface facility (0x8004xxxx) for the others.
Platform::HResult ResultOfEngineError(EngineErrorCode code);

// A runtime object of the platform layer: weak references to it resolve while it lives (to null
// once its last reference went), and it is agile.
class RandomAccessStreamOverEngineStream final
    : public Platform::TRtObject<Platform::IRandomAccessStream, Platform::IImmediateRead,
                                 Platform::IAgileObject> {
 public:
  // A new adapter holding one more reference to `stream`, with one reference for the caller;
  // ErrorOutOfMemory when it cannot be made.
  static RandomAccessStreamOverEngineStream* Create(IStream* stream);

  // "TQ.RandomAccessStreamOverEngineStream", base trust.
  const char16_t* GetClassName() const noexcept override { return u"TQ.RandomAccessStreamOverEngineStream"; }

  // Once closed, every call but Close raises kObjectClosed first. Engine errors of the stream
  // raise the result code of ResultOfEngineError.
  uint64_t GetSize() override;
  void SetSize(uint64_t size) override;
  // Not available: kNotImplemented.
  Platform::IInputStream* GetInputStreamAt(uint64_t position) override;
  Platform::IOutputStream* GetOutputStreamAt(uint64_t position) override;
  uint64_t GetPosition() override;
  // Moves to `position` from the start, stopping at the end.
  void Seek(uint64_t position) override;
  Platform::IRandomAccessStream* CloneStream() override;
  bool CanRead() override;
  bool CanWrite() override;

  // Reads at the stream's position into the buffer's memory; the result is a new buffer attached
  // to that memory with the bytes read (valid while the caller's buffer lives), whose length is
  // the count read; a result buffer that cannot be made ends the operation with kOutOfMemory,
  // the bytes having been read. The caller's buffer keeps its length. A count above the buffer's
  // capacity ends the operation with kBounds, nothing read. The read options are not used.
  // Cancellation requests are not looked at. A read that starts after Close ends with
  // kObjectClosed.
  Platform::ReadOperation* ReadAsync(Platform::IBuffer* buffer, uint32_t count, uint32_t options) override;
  // Writes the buffer's content at the stream's position; the result is the count written.
  Platform::WriteOperation* WriteAsync(Platform::IBuffer* buffer) override;
  // Engine streams have nothing to flush: completes with true.
  Platform::FlushOperation* FlushAsync() override;
  // Lets go of the engine stream (on the maker's dispatcher thread when it has one and this is
  // another thread, else here under the adapter's lock); a second Close does nothing. The last
  // release does the same.
  void Close() override;
  // On the calling thread; leaves the stream's position after the bytes read. Engine errors give
  // their result codes.
  Platform::HResult ReadAt(uint64_t position, uint8_t* bytes, uint32_t count, uint32_t* read) override;

 private:
  template <class T, class... Args>
  friend T* Platform::NewRuntimeObject(Args&&... args) noexcept;
  explicit RandomAccessStreamOverEngineStream(IStream* stream);
  ~RandomAccessStreamOverEngineStream() override;
  void OnClose() override;
  void ReleaseStream() noexcept;
  void ThrowIfClosed() const;
  template <class F>
  auto WithStream(F&& action);
  Platform::CRuntimePtr<Platform::IBuffer> ReadWork(Platform::IBuffer* buffer, uint32_t count);
  uint32_t WriteWork(Platform::IBuffer* buffer);

  // The dispatcher of the thread that made the adapter, if it had one (its count is atomic).
  ISmartPtr<OS::CDispatcher> m_home;
  // Held while the stream is used or let go, so that a Close made while queued work is about to
  // start cannot free the stream under it.
  std::mutex m_lock;
  ISmartPtr<IStream> m_stream;
};

}  // namespace TQ
