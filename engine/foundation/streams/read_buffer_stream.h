#pragma once
// A read-only engine stream over another whose bytes do not change while it is read (the file
// an archive keeps its entries in): the source's size is asked for once, and short reads are
// served from one block of the source held in memory, so that many small reads close to each
// other (the local headers of an archive, the starts of its entries) cost one read of the source
// rather than a seek and a read each. Reads of a block or more go to the source directly.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class CReadBufferStream final : public CRefCounter<IStream> {
 public:
  static constexpr uint32_t kBlockSize = 64 * 1024;

  // Over `source` from its start; null raises ErrorInvalidParam.
  static ISmartPtr<CReadBufferStream> Create(IStream* source);

  uint64_t GetSize() override { return m_size; }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override;
  // The stream is read-only: writes and size changes raise ErrorAccessDenied.
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  // The block is replaced by later reads, so none of it is handed out: always null.
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;

 private:
  explicit CReadBufferStream(IStream* source);
  ~CReadBufferStream() override = default;
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);
  // Reads from the source at `at`, which the source may have moved away from.
  uint32_t ReadSource(uint64_t at, uint8_t* out, uint32_t count);

  ISmartPtr<IStream> m_source;
  uint64_t m_size;
  uint64_t m_position = 0;
  // The bytes m_block holds start at m_blockStart; m_blockLength of them are valid.
  tq_array<uint8_t> m_block;
  uint64_t m_blockStart = 0;
  uint32_t m_blockLength = 0;
};

}  // namespace TQ
