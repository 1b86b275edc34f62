#include "platform/rt/com_stream_over_random_access.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/com/native_buffer.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::Platform {

namespace {

constexpr std::chrono::milliseconds kNoLimit = std::chrono::hours(24);

template <class T>
T Await(CAsyncOperation<T>* started) {
  if (!started) ThrowRuntimeError(kOutOfMemory);
  auto operation = CRuntimePtr<CAsyncOperation<T>>::Adopt(started);
  if (operation->Wait(kNoLimit) != AsyncStatus::Completed) {
    ThrowRuntimeError(operation->GetStatus() == AsyncStatus::Error ? operation->GetErrorCode() : kCanceled);
  }
  return operation->GetResults();
}

class CComStreamOverRandomAccess final : public IComObjectStream {
 public:
  explicit CComStreamOverRandomAccess(IRandomAccessStream* stream) : m_stream(stream) {}

  uint32_t AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    const uint32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) DeleteRuntimeObject(this);
    return n;
  }

  HResult Read(void* buffer, uint32_t count, uint32_t* read) override {
    if (read) *read = 0;
    if (!buffer && count) return kInvalidPointer;
    uint32_t done = 0;
    const HResult result = GuardedResult(nullptr, [&] {
      // Refused before any read starts: a read left running on the pool after the caller gave up
      // waiting would fill the caller's buffer after the call returned and move the position.
      if (count && IsDispatcherThread()) ThrowRuntimeError(kWrongThread);
      auto* bytes = static_cast<uint8_t*>(buffer);
      while (done < count) {
        auto window = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Attach(bytes + done, count - done));
        if (!window) ThrowRuntimeError(kOutOfMemory);
        CRuntimePtr<IBuffer> got = Await(m_stream->ReadAsync(window.Get(), count - done, 0));
        uint32_t length = 0;
        if (got) ThrowIfFailed(got->GetLength(&length));
        if (length == 0) break;
        uint8_t* from = nullptr;
        ThrowIfFailed(got->Buffer(&from));
        if (from != bytes + done) std::memmove(bytes + done, from, length);
        done += length;
      }
    });
    if (read) *read = done;
    if (Failed(result)) return result;
    return done == count ? kOk : kFalse;
  }

  HResult Write(const void* buffer, uint32_t count, uint32_t* written) override {
    if (written) *written = 0;
    if (!buffer && count) return kInvalidPointer;
    uint32_t done = 0;
    const HResult result = GuardedResult(nullptr, [&] {
      if (count && IsDispatcherThread()) ThrowRuntimeError(kWrongThread);
      auto* bytes = static_cast<uint8_t*>(const_cast<void*>(buffer));
      while (done < count) {
        auto window = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Attach(bytes + done, count - done));
        if (!window) ThrowRuntimeError(kOutOfMemory);
        const uint32_t n = Await(m_stream->WriteAsync(window.Get()));
        if (n == 0) ThrowRuntimeError(kMediumFull);
        done += n;
      }
    });
    if (written) *written = done;
    return result;
  }

  HResult Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    return GuardedResult(nullptr, [&] {
      int64_t base = 0;
      if (origin == ComSeekCurrent)
        base = static_cast<int64_t>(m_stream->GetPosition());
      else if (origin == ComSeekEnd)
        base = static_cast<int64_t>(m_stream->GetSize());
      else if (origin != ComSeekSet)
        ThrowRuntimeError(kInvalidFunction);
      if ((move < 0 && base + move < 0) || (move > 0 && base > std::numeric_limits<int64_t>::max() - move)) {
        ThrowRuntimeError(kInvalidFunction);
      }
      const auto position = static_cast<uint64_t>(base + move);
      m_stream->Seek(position);
      if (newPosition) *newPosition = position;
    });
  }

  HResult SetSize(uint64_t size) override {
    return GuardedResult(nullptr, [&] { m_stream->SetSize(size); });
  }

  HResult Stat(uint64_t* size) override {
    if (!size) return kInvalidPointer;
    return GuardedResult(nullptr, [&] { *size = m_stream->GetSize(); });
  }

 private:
  std::atomic<uint32_t> m_count{1};
  CRuntimePtr<IRandomAccessStream> m_stream;
};

}  // namespace

HResult CreateComStreamOverRandomAccessStream(IRandomAccessStream* stream, IComObjectStream** result) {
  if (!result) return kInvalidPointer;
  *result = nullptr;
  if (!stream) return kInvalidPointer;
  *result = NewRuntimeObject<CComStreamOverRandomAccess>(stream);
  return *result ? kOk : kOutOfMemory;
}

}  // namespace TQ::Platform
