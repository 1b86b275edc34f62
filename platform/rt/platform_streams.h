#pragma once
// The platform's byte streams of the stand-in: a random-access stream over memory or over a POSIX
// file, the input-only and output-only faces of a stream (which offer no random access), and the
// storage file that opens file streams, directly or as a transaction that replaces the file only
// when committed. Every stream takes fault settings, through which tests make reads fail, come
// short or claim a size the stream does not have.

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/random_access_stream.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::Platform {

struct StreamFaults {
  // Each read gives at most this many bytes (0: as many as asked).
  uint32_t readLimit = 0;
  // Reads fail with `readError` once this many bytes have been read in all.
  uint64_t failReadAfter = std::numeric_limits<uint64_t>::max();
  HResult readError = static_cast<HResult>(0x8007001Fu);  // a device error
  // Writes fail with `writeError` once this many bytes have been written in all.
  uint64_t failWriteAfter = std::numeric_limits<uint64_t>::max();
  HResult writeError = static_cast<HResult>(0x80070070u);  // disk full
  // A size to report in place of the real one (0: the real one).
  uint64_t claimedSize = 0;
};

// A random-access stream over bytes of its own or a file, positioned at 0. Reads, writes and
// flushes run on the thread pool; calls on one stream must not overlap.
class CByteStream : public TRtObject<IRandomAccessStream> {
 public:
  // An empty stream in memory (at most 2 GiB).
  static CRuntimePtr<CByteStream> CreateInMemory(const StreamFaults& faults = {});
  // A stream over the file at `path` (UTF-8), opened for reading or for reading and writing (made
  // when missing, mode 0666 less the umask). A file that cannot be opened raises its error as
  // 0x8007xxxx (kAccessDenied, 0x80070002 for a missing file, ...).
  static CRuntimePtr<CByteStream> OpenFile(const std::string& path, bool write,
                                           const StreamFaults& faults = {});

  const char16_t* GetClassName() const noexcept override;

  uint64_t GetSize() override;
  void SetSize(uint64_t size) override;
  IInputStream* GetInputStreamAt(uint64_t position) override;
  IOutputStream* GetOutputStreamAt(uint64_t position) override;
  uint64_t GetPosition() override;
  // Any position; reads past the end give 0 bytes, writes past it extend the stream.
  void Seek(uint64_t position) override;
  IRandomAccessStream* CloneStream() override;
  bool CanRead() override;
  bool CanWrite() override;

  // Fills the buffer's storage with up to `count` bytes (count above the capacity: kBounds) and
  // sets its length to the bytes read; the result is that buffer.
  ReadOperation* ReadAsync(IBuffer* buffer, uint32_t count, uint32_t options) override;
  // Writes the buffer's length in bytes; the result is the count written.
  WriteOperation* WriteAsync(IBuffer* buffer) override;
  FlushOperation* FlushAsync() override;
  void Close() override { CRtObjectBase::Close(); }

  // The file descriptor of a file stream, -1 otherwise (for the storage transaction).
  int GetFileDescriptor() const noexcept { return m_fd; }

 protected:
  CByteStream(int fd, bool writable, const StreamFaults& faults);
  ~CByteStream() override;
  void OnClose() override;

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;

  CRuntimePtr<IBuffer> ReadWork(IBuffer* buffer, uint32_t count);
  uint32_t WriteWork(IBuffer* buffer);
  uint64_t RealSize();
  void Resize(uint64_t size);

  std::mutex m_lock;
  int m_fd;  // -1 for memory
  bool m_writable;
  StreamFaults m_faults;
  std::vector<uint8_t> m_memory;
  uint64_t m_position = 0;
  uint64_t m_read = 0;
  uint64_t m_written = 0;
};

// One face of a stream with no random access: the input or the output alone.
class CInputStreamOnly final : public TRtObject<IRuntimeObject, IInputStream> {
 public:
  explicit CInputStreamOnly(IRandomAccessStream* stream) : m_stream(stream) {}
  const char16_t* GetClassName() const noexcept override { return u"Windows.Storage.Streams.IInputStream"; }
  ReadOperation* ReadAsync(IBuffer* buffer, uint32_t count, uint32_t options) override {
    CheckNotClosed();
    return m_stream->ReadAsync(buffer, count, options);
  }

 private:
  CRuntimePtr<IRandomAccessStream> m_stream;
};

class COutputStreamOnly final : public TRtObject<IRuntimeObject, IOutputStream> {
 public:
  explicit COutputStreamOnly(IRandomAccessStream* stream) : m_stream(stream) {}
  const char16_t* GetClassName() const noexcept override { return u"Windows.Storage.Streams.IOutputStream"; }
  WriteOperation* WriteAsync(IBuffer* buffer) override {
    CheckNotClosed();
    return m_stream->WriteAsync(buffer);
  }
  FlushOperation* FlushAsync() override {
    CheckNotClosed();
    return m_stream->FlushAsync();
  }

 private:
  CRuntimePtr<IRandomAccessStream> m_stream;
};

enum class FileAccessMode : int32_t { Read = 0, ReadWrite = 1 };

class CStorageFile;

// A write that replaces its file only when committed: the stream is a new file beside the
// target (mode 0600 while it is written); CommitAsync gives it the target's mode (0666 less the
// umask for a new target), makes it durable and renames it over the target. Closing or dropping
// an uncommitted transaction removes the new file; the target keeps its content.
class CStorageStreamTransaction final : public CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.Storage.StorageStreamTransaction";
  }
  CRuntimePtr<CByteStream> GetStream() const { return m_stream; }
  CRuntimePtr<CAsyncAction> CommitAsync();

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  friend class CStorageFile;
  CStorageStreamTransaction(std::string target, std::string temporary, CRuntimePtr<CByteStream> stream);
  ~CStorageStreamTransaction() override;
  void OnClose() override;
  void Commit();

  std::mutex m_lock;
  std::string m_target;
  std::string m_temporary;  // empty once committed or removed
  CRuntimePtr<CByteStream> m_stream;
};

// A file by path. Opening happens on the thread pool, as the platform's does.
class CStorageFile final : public CRtObject {
 public:
  // The file need not exist until it is opened.
  static CRuntimePtr<CStorageFile> FromPath(const HString& path);
  const char16_t* GetClassName() const noexcept override { return u"Windows.Storage.StorageFile"; }

  HString GetPath() const { return m_path; }
  CRuntimePtr<CAsyncOperation<CRuntimePtr<IRandomAccessStream>>> OpenAsync(FileAccessMode mode);
  CRuntimePtr<CAsyncOperation<CRuntimePtr<CStorageStreamTransaction>>> OpenTransactedWriteAsync();

  // Fault settings for the streams this file opens from now on; `openError` (when not 0) fails
  // every open with it.
  void SetFaults(const StreamFaults& faults, HResult openError = 0);

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  explicit CStorageFile(HString path) : m_path(std::move(path)) {}

  HString m_path;
  std::mutex m_lock;
  StreamFaults m_faults;
  HResult m_openError = 0;
};

// Memory about to be filled by a large read, usually fresh: backing it with huge pages where the
// system offers them spares most of the page faults of its first touch. Only advice: nothing
// happens where it is not taken.
void AdviseLargeTarget(void* bytes, uint64_t count) noexcept;

// The result code of a failed system call's errno: 0x80070000 | the matching system error.
HResult ResultOfErrno(int error) noexcept;

}  // namespace TQ::Platform
