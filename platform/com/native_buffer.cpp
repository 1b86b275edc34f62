#include "platform/com/native_buffer.h"

#include <atomic>
#include <cstdlib>

namespace TQ::Platform {

#ifdef TQ_TESTING_HOOKS
namespace {
std::atomic<uint32_t> g_failingAttaches{0};
}  // namespace

void FailNativeBufferAttachesForTesting(uint32_t count) { g_failingAttaches.store(count); }
#endif

NativeBuffer* NativeBuffer::Allocate(uint32_t count) noexcept {
  auto* bytes = static_cast<uint8_t*>(std::malloc(count ? count : 1));
  if (!bytes) return nullptr;
  NativeBuffer* buffer = NewRuntimeObject<NativeBuffer>(bytes, count, true);
  if (!buffer) std::free(bytes);
  return buffer;
}

NativeBuffer* NativeBuffer::Attach(uint8_t* bytes, uint32_t count) noexcept {
#ifdef TQ_TESTING_HOOKS
  for (uint32_t left = g_failingAttaches.load(); left != 0;) {
    if (g_failingAttaches.compare_exchange_weak(left, left - 1)) return nullptr;
  }
#endif
  return NewRuntimeObject<NativeBuffer>(bytes, count, false);
}

NativeBuffer::~NativeBuffer() {
  if (m_owned) std::free(m_data);
}

uint32_t NativeBuffer::AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t NativeBuffer::Release() {
  const uint32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) DeleteRuntimeObject(this);
  return n;
}

HResult NativeBuffer::GetRuntimeClassName(const char16_t**) { return kNotImplemented; }

HResult NativeBuffer::GetTrustLevel(TrustLevel*) { return kNotImplemented; }

HResult NativeBuffer::GetCapacity(uint32_t* capacity) {
  if (!capacity) return kInvalidPointer;
  *capacity = m_capacity;
  return kOk;
}

HResult NativeBuffer::GetLength(uint32_t* length) {
  if (!length) return kInvalidPointer;
  *length = m_length;
  return kOk;
}

HResult NativeBuffer::SetLength(uint32_t length) {
  if (length > m_capacity) return kInvalidArgument;
  m_length = length;
  return kOk;
}

HResult NativeBuffer::Buffer(uint8_t** bytes) {
  if (!bytes) return kInvalidPointer;
  *bytes = m_data;
  return kOk;
}

}  // namespace TQ::Platform
