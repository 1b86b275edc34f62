#pragma once
// The engine stream over a platform COM stream: platform streams enter the engine through it,
// and engine streams reach the platform's codecs through it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

namespace Platform {
class IComObjectStream;
}

class IComStream : public IStream {
 public:
  // The COM stream, without a new reference.
  virtual Platform::IComObjectStream* GetComStream() = 0;

 protected:
  ~IComStream() = default;
};

class CComStream final : public CRefCounter<IComStream> {
 public:
  // Takes one COM reference of `stream`; none raises ErrorInvalidUse.
  explicit CComStream(Platform::IComObjectStream* stream);

  // A stream over a new in-memory COM stream holding a copy of `source` (empty for none),
  // positioned at its beginning.
  static ISmartPtr<IComStream> CreateFromStream(IStream* source);

  uint64_t GetSize() override;
  void Rewind() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override;
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;
  Platform::IComObjectStream* GetComStream() override { return m_stream; }

 private:
  ~CComStream() override;
  Platform::IComObjectStream* Stream();

  Platform::IComObjectStream* m_stream;
};

}  // namespace TQ
