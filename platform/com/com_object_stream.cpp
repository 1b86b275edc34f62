#include "platform/com/com_object_stream.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace TQ::Platform {

namespace {

constexpr uint64_t kMaxSize = uint64_t{1} << 31;

class CMemoryComStream final : public IComObjectStream {
 public:
  uint32_t AddRef() override { return ++m_count; }
  uint32_t Release() override {
    const uint32_t n = --m_count;
    if (n == 0) {
      this->~CMemoryComStream();
      std::free(this);
    }
    return n;
  }

  HResult Read(void* buffer, uint32_t count, uint32_t* read) override {
    if (read) *read = 0;
    if (!buffer && count != 0) return kInvalidPointer;
    uint64_t n = m_position < m_size ? m_size - m_position : 0;
    if (n > count) n = count;
    if (n != 0) std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    if (read) *read = static_cast<uint32_t>(n);
    return n == count ? kOk : kFalse;
  }

  HResult Write(const void* buffer, uint32_t count, uint32_t* written) override {
    if (written) *written = 0;
    if (!buffer && count != 0) return kInvalidPointer;
    if (count == 0) return kOk;
    if (m_position > kMaxSize || count > kMaxSize - m_position) return kMediumFull;
    const uint64_t end = m_position + count;
    if (end > m_size) {
      const HResult grown = Resize(end);
      if (Failed(grown)) return grown;
    }
    std::memcpy(m_data + m_position, buffer, count);
    m_position = end;
    if (written) *written = count;
    return kOk;
  }

  HResult Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    int64_t base;
    switch (origin) {
      case ComSeekSet:
        base = 0;
        break;
      case ComSeekCurrent:
        base = static_cast<int64_t>(m_position);
        break;
      case ComSeekEnd:
        base = static_cast<int64_t>(m_size);
        break;
      default:
        return kInvalidFunction;
    }
    int64_t target;
    if (__builtin_add_overflow(base, move, &target) || target < 0) return kInvalidFunction;
    m_position = static_cast<uint64_t>(target);
    if (newPosition) *newPosition = m_position;
    return kOk;
  }

  HResult SetSize(uint64_t size) override { return Resize(size); }

  HResult Stat(uint64_t* size) override {
    if (!size) return kInvalidPointer;
    *size = m_size;
    return kOk;
  }

 private:
  ~CMemoryComStream() { std::free(m_data); }

  HResult Resize(uint64_t size) {
    if (size > kMaxSize) return kMediumFull;
    if (size > m_capacity) {
      // Grow geometrically so that many small writes do not reallocate each time.
      uint64_t capacity = m_capacity < 4096 ? 4096 : m_capacity;
      while (capacity < size) capacity *= 2;
      if (capacity > kMaxSize) capacity = kMaxSize;
      auto* data = static_cast<uint8_t*>(std::realloc(m_data, static_cast<size_t>(capacity)));
      if (!data) return kOutOfMemory;
      m_data = data;
      m_capacity = capacity;
    }
    if (size > m_size) std::memset(m_data + m_size, 0, static_cast<size_t>(size - m_size));
    m_size = size;
    return kOk;
  }

  std::atomic<uint32_t> m_count{1};
  uint8_t* m_data = nullptr;
  uint64_t m_size = 0;
  uint64_t m_capacity = 0;
  uint64_t m_position = 0;
};

}  // namespace

HResult CreateMemoryComStream(IComObjectStream** stream) {
  if (!stream) return kInvalidPointer;
  *stream = nullptr;
  void* block = std::malloc(sizeof(CMemoryComStream));
  if (!block) return kOutOfMemory;
  *stream = new (block) CMemoryComStream();
  return kOk;
}

}  // namespace TQ::Platform
