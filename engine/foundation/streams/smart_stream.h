#pragma once
// A stream that keeps scratch data in memory until it grows past a limit and then moves it
// into a temporary file, or that shows a read-only window of another stream.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class CSmartStream final : public CRefCounter<ISmartStream> {
 public:
  static constexpr uint32_t kDefaultMemoryLimit = 0x2FFFFFFF;

  // A stream over a new, empty memory stream of its own.
  static ISmartPtr<CSmartStream> Create();
  // A stream for scratch data: in memory up to the larger of 1 MB and 8 KB per unit of the
  // allocator's cache budget, in a temporary file beyond, so that large data neither grows in
  // small steps nor fills the memory.
  static ISmartPtr<CSmartStream> CreateScratch();
  // A stream over `source`; without one, over a new temporary file, or over memory of its own
  // when no temporary file can be made.
  static ISmartPtr<CSmartStream> CreateOver(IStream* source);
  // The bytes offset .. offset + length of `source`, read-only, positioned at 0.
  static ISmartPtr<CSmartStream> CreateView(IStream* source, const uint64_t& length, const uint64_t& offset);

  int32_t GetType() const override { return 3; }

  uint64_t GetSize() override;
  void Rewind() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override;
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;

  // The memory limit in bytes; setting it applies it at once.
  uint32_t GetOption() override { return m_memoryLimit; }
  void SetOption(uint32_t memoryLimit) override;
  // Moves the data into memory of this stream's own; the position stays.
  void Detach() override;
  void SeekRelative(int32_t distance) override;

  // True while the data lives in a memory stream that this stream made for itself.
  bool IsMemoryBacked() const { return m_memoryBacked; }
  bool IsWindow() const { return m_isWindow; }

 private:
  CSmartStream(ISmartPtr<IStream> source, bool memoryBacked);
  ~CSmartStream() override;
  template <class T, class... Args>
  friend ISmartPtr<T> MakeRef(Args&&... args);

  // Moves memory-backed data into a temporary file when `end` would pass the memory limit.
  void ApplyMemoryLimit(uint64_t end);

  ISmartPtr<IStream> m_source;
  bool m_memoryBacked;
  uint32_t m_memoryLimit = kDefaultMemoryLimit;
  bool m_isWindow = false;
  uint64_t m_windowPosition = 0;
  uint64_t m_windowLength = 0;
  uint64_t m_windowOffset = 0;
};

}  // namespace TQ
