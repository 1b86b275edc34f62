#pragma once
// An engine stream seen as a component-object stream, so that platform components (the imaging
// codecs, stream conversions) read and write it in place. Its operations never fail on account of
// the engine stream: errors are logged and the counts tell what was done.

#include <atomic>
#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "platform/com/com_stream_interface.h"

namespace TQ::Graphics {

class CStreamWrapper final : public ::IStream, public CBaseMemObject {
 public:
  // Keeps the stream and rewinds it. The count starts at 0: the creator adds the first reference.
  explicit CStreamWrapper(TQ::IStream* stream);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override;
  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override;
  // From the end, a positive move first enlarges the stream by that much.
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT CopyTo(::IStream* target, uint64_t count, uint64_t* read, uint64_t* written) override;
  HRESULT Commit(uint32_t) override { return S_OK; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* statistics, uint32_t flags) override;
  // A wrapper (one reference) over a memory copy of the whole stream, at the same position.
  HRESULT Clone(::IStream** stream) override;

 private:
  ~CStreamWrapper() override = default;

  ISmartPtr<TQ::IStream> m_stream;
  std::atomic<uint32_t> m_count{0};
};

}  // namespace TQ::Graphics
