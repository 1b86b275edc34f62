#pragma once
// A memory stream that grows no further than a limit: a decoder writing into it (a compression
// bomb among them) is stopped there with an engine error, and nothing beyond the limit is ever
// held. It grows geometrically, so that filling it up to the limit costs a few copies.

#include <cstdint>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class CMemoryStream;

class CCappedStream final : public CRefCounter<IStream> {
 public:
  // `overflow` is the error a write or size past `limit` raises; such a write keeps the part
  // that fits.
  explicit CCappedStream(uint64_t limit, EngineErrorCode overflow = ErrorInvalidFormat)
      : m_limit(limit), m_overflowError(overflow) {}

  int32_t GetType() const override { return 3; }
  uint64_t GetSize() override { return m_bytes.size(); }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;

  // Whether a write or size went past the limit.
  bool Overflowed() const { return m_overflowed; }
  // The bytes written, taken out of the stream (which is left empty).
  std::string TakeText();
  ISmartPtr<CMemoryStream> TakeStream();

 private:
  ~CCappedStream() override = default;

  tq_vector<uint8_t> m_bytes;
  uint64_t m_position = 0;
  uint64_t m_limit;
  EngineErrorCode m_overflowError;
  bool m_overflowed = false;
};

}  // namespace TQ
