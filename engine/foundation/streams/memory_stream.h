/*
 * Holds the state of the memory stream, in which m_position <= m_size <= m_capacity holds between
 * calls and the capacity stays below 2 GB. Methods that change one of the three must keep this
 * order, because reads rely on it for their bounds.
 */
#pragma once
// A stream over one growable block of engine memory.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class CMemoryStream final : public CRefCounter<IStream> {
 public:
  static ISmartPtr<CMemoryStream> Create();

  int32_t GetType() const override { return 3; }

  uint64_t GetSize() override { return m_size; }
  void Rewind() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;

  // The bytes the buffer holds, and the least the next growth adds.
  uint64_t GetCapacity() const { return m_capacity; }
  uint32_t GetGrowStep() const { return m_growStep; }

 private:
  // Private, with MakeRef as a friend, so that outside code gets its instances from Create,
  // already held by a smart pointer.
  CMemoryStream();
  ~CMemoryStream() override;
  template <class T, class... Args>
  friend ISmartPtr<T> MakeRef(Args&&... args);

  void Reallocate(uint64_t capacity);

  uint8_t* m_data = nullptr;
  uint64_t m_position = 0;
  uint64_t m_size = 0;
  uint64_t m_capacity = 0;
  // Has no initializer here because the constructor derives it from the allocator's cache budget.
  uint32_t m_growStep;
};

}  // namespace TQ
