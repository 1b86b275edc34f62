#pragma once
// The engine stream over a file of the file system.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ::OS {

class IFile : public IStream {
 public:
  // The engine error of the last failed file call; 0 after a call that succeeded.
  virtual EngineErrorCode GetErrorCode() const = 0;

 protected:
  ~IFile() = default;
};

class CFile final : public CRefCounter<IFile> {
 public:
  // An object with no file open yet; CFileSystem::Open opens it.
  explicit CFile(WString path);

  uint64_t GetSize() override;
  void Rewind() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint64_t GetPosition() override;
  void Seek(const uint64_t& offset, int32_t mode) override;
  void SetSize(const uint64_t& size) override;
  uint64_t CopyTo(IStream* target, uint64_t count) override;
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override;
  EngineErrorCode GetErrorCode() const override { return m_error; }

  // Takes ownership of an open descriptor (the file service opens it).
  void AttachHandle(int handle);
  // Growing the file through SetSize reserves its blocks at once. Meant for temporary files, which
  // are filled right after they are sized: the file system then finds the blocks in place instead
  // of reserving them write by write, which costs more than copying the bytes.
  void ReserveOnGrow() { m_reserveOnGrow = true; }
  // The system is asked to start writing the file's pages out every 16 MiB written. Meant for a
  // file that is synced when complete (a save's new file), so that the sync waits only for the
  // tail; scratch files stay in the cache.
  void WriteBackWhileWriting() { m_writeBack = true; }
  // Returns once the file's bytes are on the disk. With `dataOnly` the system writes only the
  // metadata that reading the bytes back needs (the size and where the blocks are), not the
  // file's times, mode or owner.
  void Sync(bool dataOnly);
  const WString& GetPath() const { return m_path; }

  // The engine error for a system errno value (0 for 0).
  static EngineErrorCode MapLastError(int systemError);

 private:
  ~CFile() override;
  // Stores the mapped error and raises it.
  [[noreturn]] void Fail(int systemError);

  int m_handle = -1;
  EngineErrorCode m_error = 0;
  uint64_t m_position = 0;
  // Bytes written since the system was last asked to start writing the file's pages out.
  uint64_t m_unflushed = 0;
  bool m_reserveOnGrow = false;
  bool m_writeBack = false;
  WString m_path;
};

}  // namespace TQ::OS
