#pragma once
// A read-only engine stream over a file mapped into memory. Only the pages that are read come
// into memory, and GetBuffer hands them out in place: a reader that looks at a few tables of a
// large file (a font collection of tens of megabytes) holds those tables and nothing more.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ::OS {

class CMappedFile final : public CRefCounter<IStream> {
 public:
  // The file at `path` (UTF-8) mapped whole, or null when it cannot be opened or mapped (an
  // empty file included).
  static ISmartPtr<CMappedFile> Open(const char* path);
  // Another stream over the same mapping, with a position of its own, which keeps the mapping.
  ISmartPtr<CMappedFile> Share();

  uint64_t GetSize() override { return m_size; }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override;
  // The mapping is read-only: writes and size changes raise ErrorAccessDenied.
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;

 private:
  CMappedFile(uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}
  ~CMappedFile() override;
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);

  uint8_t* m_data;
  uint64_t m_size;
  uint64_t m_position = 0;
  // The stream that owns the mapping, for a shared one; null for the owner.
  ISmartPtr<CMappedFile> m_owner;
};

}  // namespace TQ::OS
