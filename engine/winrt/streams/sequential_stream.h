#pragma once
// The runtime class through which applications hand byte streams to the library and get them
// back: one engine stream, read and written in place, or copied whole from and to the platform's
// streams and files on the thread pool. While a copy runs the object is busy: its members and
// every other runtime class it is handed refuse it (IsUsable is false) until the copy has ended,
// however it ended.

#include <atomic>
#include <cstdint>

#include "platform/async_operation.h"
#include "platform/rt/platform_streams.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"

namespace TQ {
class IStream;
template <class I>
class ISmartPtr;
}

namespace TQ::UWP {

class SequentialStream final : public Platform::CRtObject {
 public:
  // Takes over the caller's one reference to a non-null engine stream.
  static Platform::CRuntimePtr<SequentialStream> Create(ISmartPtr<IStream> stream);

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.SequentialStream"; }

  // Busy: each of these raises 0x80074008 without touching the engine stream.
  uint64_t GetSize();
  void Reset();
  // Never fails.
  bool IsUsable() const noexcept { return m_ready.load(); }
  // Up to the array's length from the position; the rest of the array stays zero.
  void Read(Platform::FillArray<uint8_t> bytes);
  void Write(Platform::PassArray<uint8_t> bytes);

  // Each rewinds the engine stream and starts a copy on the thread pool; a busy object raises
  // 0x80074008 and starts nothing. A cancel request that comes before the copy has started ends
  // the action cancelled without copying.
  // Platform into engine: a null stream copies nothing.
  Platform::CRuntimePtr<Platform::CAsyncAction> LoadFromStreamAsync(Platform::IInputStream* input);
  // Engine into platform; the output stream is not flushed. A null stream raises kInvalidArgument.
  Platform::CRuntimePtr<Platform::CAsyncAction> SaveToStreamAsync(Platform::IOutputStream* output);
  Platform::CRuntimePtr<Platform::CAsyncAction> LoadFromFileAsync(Platform::CStorageFile* file);
  // The content goes to a new file beside the file, which replaces it once complete (keeping its
  // mode); a failed copy leaves the file as it was. An empty stream empties the file.
  Platform::CRuntimePtr<Platform::CAsyncAction> SaveToFileAsync(Platform::CStorageFile* file);

  // For the library's other runtime classes, once IsUsable has said yes.
  IStream* GetEngineStream() const noexcept { return m_stream; }

  // The largest size a copy presets the engine stream to from a platform stream's word: the
  // system's physical memory.
  static uint64_t GetMemoryLimit() noexcept;

 private:
  template <class T, class... Args>
  friend T* Platform::NewRuntimeObject(Args&&... args) noexcept;
  // Takes over one reference to the engine stream.
  explicit SequentialStream(IStream* adopted) noexcept : m_stream(adopted) {}
  ~SequentialStream() override;

  void CheckReady() const;
  // Claims the object for a copy (one compare-exchange) and rewinds; the copy gives it back.
  void BeginCopy();
  template <class Body>
  Platform::CRuntimePtr<Platform::CAsyncAction> StartCopy(Body body);

  void CopyFromInputStream(Platform::IInputStream* input);
  void CopyToOutputStream(Platform::IOutputStream* output);

  // One counted reference (the header stays free of engine headers: applications include it).
  IStream* m_stream;
  std::atomic<bool> m_ready{true};
};

}  // namespace TQ::UWP
