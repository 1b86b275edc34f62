#pragma once
// What the application keeps of its resource packages: the bytes of an entry, read once and
// shared by every caller through streams of their own, and the shared handle of an opened
// package. Both are handed to many threads, so their counts are atomic.

#include <atomic>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/storage/storage.h"

namespace TQ {

namespace OS {
class ICriticalSection;
}

// The whole content of one entry; never changes after it is made.
class CResourceData final : public CSharedRefCounter<> {
 public:
  // Reads `source` from its start to its end. A size beyond 32 bits raises ErrorOutOfMemory.
  static ISmartPtr<CResourceData> ReadAll(IStream* source);

  const uint8_t* GetBytes() const { return m_bytes.data(); }
  uint64_t GetSize() const { return m_bytes.size(); }

 private:
  CResourceData() = default;
  ~CResourceData() override = default;

  tq_vector<uint8_t> m_bytes;
};

// A read-only stream of one caller over shared entry data, with its own position.
class CResourceStream final : public CRefCounter<IStream> {
 public:
  static ISmartPtr<IStream> Create(CResourceData* data);

  int32_t GetType() const override { return 3; }
  uint64_t GetSize() override { return m_data->GetSize(); }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override;
  // The data is shared: writing raises ErrorAccessDenied.
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  // The shared bytes themselves: callers read them and never write through the pointer.
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;

 private:
  explicit CResourceStream(CResourceData* data) : m_data(data) {}
  ~CResourceStream() override = default;
  template <class T, class... Args>
  friend ISmartPtr<T> MakeRef(Args&&... args);

  ISmartPtr<CResourceData> m_data;
  uint64_t m_position = 0;
};

// An opened package as the application hands it out: every operation runs under the system
// lock, since the package's document is not made for use from several threads at once.
class CSharedStorage final : public CSharedRefCounter<PDF::IStorage> {
 public:
  CSharedStorage(ISmartPtr<PDF::IStorage> storage, OS::ICriticalSection* lock);

  ISmartPtr<IStream> OpenStream(const char16_t* path) override;
  void WriteStream(const char16_t* path, IStream* source) override;
  void CreateFolder(const char16_t* path) override;
  void Remove(const char16_t* path) override;
  void Save(IStream* target) override;
  void List(const char16_t* path, tq_vector<WString>& names) override;
  bool IsFolder(const char16_t* path) override;

 private:
  ~CSharedStorage() override = default;

  ISmartPtr<PDF::IStorage> m_storage;
  OS::ICriticalSection* m_lock;
};

}  // namespace TQ
