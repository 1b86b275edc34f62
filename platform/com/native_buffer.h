#pragma once
// The platform byte buffer, and the buffer of the runtime layer over native memory that either
// owns its storage or is attached to memory someone else keeps alive.

#include <atomic>
#include <cstdint>

#include "platform/runtime_object.h"

namespace TQ::Platform {

// A platform buffer: `Length` bytes of content in `Capacity` bytes of storage. Every buffer
// offers access to its bytes.
class IBuffer : public IRuntimeObject {
 public:
  virtual HResult GetCapacity(uint32_t* capacity) = 0;
  virtual HResult GetLength(uint32_t* length) = 0;
  // A length above the capacity is refused with kInvalidArgument.
  virtual HResult SetLength(uint32_t length) = 0;
  // The address of the storage.
  virtual HResult Buffer(uint8_t** bytes) = 0;

 protected:
  ~IBuffer() = default;
};

class NativeBuffer final : public IBuffer {
 public:
  // A buffer of `count` bytes of its own storage (not cleared), capacity and length `count`;
  // null when it cannot be made.
  static NativeBuffer* Allocate(uint32_t count) noexcept;
  // A buffer over the caller's `count` bytes at `bytes`, capacity and length `count`, that does
  // not free them; null when it cannot be made.
  static NativeBuffer* Attach(uint8_t* bytes, uint32_t count) noexcept;

  uint32_t AddRef() override;
  uint32_t Release() override;
  // A native buffer has no runtime class name: both answer kNotImplemented.
  HResult GetRuntimeClassName(const char16_t** name) override;
  HResult GetTrustLevel(TrustLevel* level) override;
  HResult GetCapacity(uint32_t* capacity) override;
  HResult GetLength(uint32_t* length) override;
  HResult SetLength(uint32_t length) override;
  HResult Buffer(uint8_t** bytes) override;

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  template <class T>
  friend void DeleteRuntimeObject(T* object) noexcept;
  NativeBuffer(uint8_t* bytes, uint32_t count, bool owned)
      : m_length(count), m_capacity(count), m_data(bytes), m_owned(owned) {}
  ~NativeBuffer();

  std::atomic<uint32_t> m_count{1};
  uint32_t m_length;
  uint32_t m_capacity;
  uint8_t* m_data;
  bool m_owned;
};

#ifdef TQ_TESTING_HOOKS
// Tests only, and absent from release builds: the next `count` calls of NativeBuffer::Attach make
// no buffer, as when memory is exhausted.
void FailNativeBufferAttachesForTesting(uint32_t count);
#endif

}  // namespace TQ::Platform
