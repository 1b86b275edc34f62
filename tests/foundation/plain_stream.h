#pragma once
// A test stream that keeps no memory of its own to hand out, so that readers must go through
// Read; it counts the reads and can be told to refuse writes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "tests/common/engine_error.h"

namespace TQ::Testing {

class CPlainStream final : public CRefCounter<IStream> {
 public:
  static ISmartPtr<CPlainStream> Create(std::vector<uint8_t> bytes = {}) {
    ISmartPtr<CPlainStream> s = MakeRef<CPlainStream>();
    s->bytes = std::move(bytes);
    return s;
  }

  uint64_t GetSize() override { return bytes.size(); }
  void Rewind() override { position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (!buffer) ThrowEngineError(ErrorInvalidParam);
    ++reads;
    largestRead = std::max(largestRead, count);
    const uint64_t n = std::min<uint64_t>(count, bytes.size() - position);
    if (n) std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    bytesRead += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void* buffer, uint32_t count) override {
    if (!buffer) ThrowEngineError(ErrorInvalidParam);
    if (failWrites) ThrowEngineError(ErrorOutOfSpace);
    ++writes;
    if (position + count > bytes.size()) bytes.resize(position + count);
    if (count) std::memcpy(bytes.data() + position, buffer, count);
    position += count;
    return count;
  }
  uint64_t GetPosition() override { return position; }
  void Seek(const uint64_t& offset, int32_t mode) override {
    position = SeekTargetPosition(position, bytes.size(), offset, mode);
  }
  void SetSize(const uint64_t& size) override {
    bytes.resize(size);
    position = std::min<uint64_t>(position, size);
  }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return CopyStreamRange(this, target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t&) override {
    count = 0;
    return nullptr;
  }

  std::vector<uint8_t> bytes;
  uint64_t position = 0;
  uint32_t reads = 0;
  uint32_t writes = 0;
  uint32_t largestRead = 0;
  uint64_t bytesRead = 0;
  bool failWrites = false;
};

// 0, 1, 2 ... 250, 0, 1 ...: a pattern in which a byte read from the wrong place shows.
inline std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i % 251);
  return v;
}

// The pattern's bytes from position `from` up to `to`.
inline std::vector<uint8_t> PatternRange(size_t from, size_t to) {
  std::vector<uint8_t> v;
  for (size_t i = from; i < to; ++i) v.push_back(static_cast<uint8_t>(i % 251));
  return v;
}

// Gives the allocator its default cache budget (32) for one test, whatever memory the machine
// reports, and restores the old values afterwards.
class DefaultCacheBudget {
 public:
  DefaultCacheBudget()
      : m_level(OS::CMemory::Instance().GetMemoryLevel()),
        m_fraction(OS::CMemory::Instance().GetCacheFraction()) {
    OS::CMemory::Instance().SetMemoryLevelForLimit(uint64_t{512} << 20);
    OS::CMemory::Instance().SetCacheFraction(32);
  }
  ~DefaultCacheBudget() {
    OS::CMemory::Instance().SetMemoryLevelForLimit(uint64_t{m_level} << 20);
    OS::CMemory::Instance().SetCacheFraction(m_fraction);
  }
  DefaultCacheBudget(const DefaultCacheBudget&) = delete;
  DefaultCacheBudget& operator=(const DefaultCacheBudget&) = delete;

 private:
  uint32_t m_level;
  uint32_t m_fraction;
};


}  // namespace TQ::Testing
