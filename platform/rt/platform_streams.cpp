/*
 * Implements random-access streams over memory or a POSIX file, and the storage file that opens
 * them directly or through a transaction. The async methods check their arguments, then start work
 * that holds references to the stream and buffer; ReadWork and WriteWork do the transfer under the
 * stream's lock and move its position. A descriptor of -1 selects the memory path throughout. A
 * transaction writes to a temporary file beside the target, which Commit renames into place and
 * OnClose deletes if it was not committed.
 */
#include "platform/rt/platform_streams.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/com/native_buffer.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::Platform {

namespace {

constexpr uint64_t kMaxMemoryStream = uint64_t{1} << 31;

[[noreturn]] void ThrowErrno(int error) { ThrowRuntimeError(ResultOfErrno(error)); }

uint8_t* BytesOf(IBuffer* buffer) {
  uint8_t* bytes = nullptr;
  ThrowIfFailed(buffer->Buffer(&bytes));
  return bytes;
}

// A null operation becomes an out-of-memory error, so the async methods return a usable pointer or
// raise.
template <class T>
T* Started(T* operation) {
  if (!operation) ThrowRuntimeError(kOutOfMemory);
  return operation;
}

mode_t CurrentUmask() {
  // There is no way to read the mask without setting it; set it back at once.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void AdviseLargeTarget(void* bytes, uint64_t count) noexcept {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (!bytes || count < 2 * kHuge) return;
  // The start is rounded up and the end down to 2 MiB, so the advice never reaches memory outside
  // the buffer. For 8 MiB at address 5 MiB, the range is 6 to 12 MiB.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + count) & ~(kHuge - 1);
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

HResult ResultOfErrno(int error) noexcept {
  uint32_t code;
  switch (error) {
    case ENOENT:
      code = 2;
      break;
    case ENOTDIR:
      code = 3;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      code = 5;
      break;
    case ENOMEM:
      code = 14;
      break;
    case EIO:
      code = 31;
      break;
    case EEXIST:
      code = 80;
      break;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      code = 112;
      break;
    case EINVAL:
      code = 87;
      break;
    default:
      return kFail;
  }
  // ENOSPC gives 112, or 0x70, and so 0x80070070, the same value as the default writeError; EIO
  // gives 0x8007001F, the default readError.
  return static_cast<HResult>(0x80070000u | code);
}

CByteStream::CByteStream(int fd, bool writable, const StreamFaults& faults)
    : m_fd(fd), m_writable(writable), m_faults(faults) {}

CByteStream::~CByteStream() {
  // OnClose sets the descriptor to -1, so a stream that was closed earlier does not close it twice
  // here.
  if (m_fd >= 0) ::close(m_fd);
}

CRuntimePtr<CByteStream> CByteStream::CreateInMemory(const StreamFaults& faults) {
  return NewRtObject<CByteStream>(-1, true, faults);
}

CRuntimePtr<CByteStream> CByteStream::OpenFile(const std::string& path, bool write,
                                               const StreamFaults& faults) {
  const int fd = ::open(path.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
  if (fd < 0) ThrowErrno(errno);
  struct stat info = {};
  // Opening a directory for reading succeeds, so the type has to be checked afterwards. Pipes and
  // the like are refused too, since pread and pwrite need a file with offsets.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno ? errno : EINVAL;
    ::close(fd);
    ThrowErrno(error);
  }
  // Nothing owns the descriptor until the stream exists, so a failure to make it must close the
  // descriptor here.
  try {
    return NewRtObject<CByteStream>(fd, write, faults);
  } catch (...) {
    ::close(fd);
    throw;
  }
}

const char16_t* CByteStream::GetClassName() const noexcept {
  return m_fd >= 0 ? u"Windows.Storage.Streams.FileRandomAccessStream"
                   : u"Windows.Storage.Streams.InMemoryRandomAccessStream";
}

void CByteStream::OnClose() {
  // Taking the lock makes closing wait for a transfer in progress, so the descriptor and the
  // memory do not vanish under it.
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_memory = {};
}

// Called with m_lock held. A file is asked for its size each time, so changes made through other
// descriptors are seen.
uint64_t CByteStream::RealSize() {
  if (m_fd < 0) return m_memory.size();
  struct stat info = {};
  if (fstat(m_fd, &info) != 0) ThrowErrno(errno);
  return static_cast<uint64_t>(info.st_size);
}

uint64_t CByteStream::GetSize() {
  CheckNotClosed();
  std::lock_guard<std::mutex> lock(m_lock);
  // The claimed size changes only this answer; reads still stop at the real end.
  return m_faults.claimedSize ? m_faults.claimedSize : RealSize();
}

// Called with m_lock held. Growth fills the new part with zeros, in memory and in a file alike.
void CByteStream::Resize(uint64_t size) {
  if (!m_writable) ThrowRuntimeError(kAccessDenied);
  if (m_fd < 0) {
    if (size > kMaxMemoryStream) ThrowRuntimeError(kOutOfMemory);
    try {
      m_memory.resize(size);
    } catch (const std::bad_alloc&) {
      ThrowRuntimeError(kOutOfMemory);
    }
  } else if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
             ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
    // When the size does not fit off_t, ftruncate was not called and errno says nothing about this
    // failure, so EFBIG is given explicitly.
    ThrowErrno(size > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ? EFBIG : errno);
  }
}

void CByteStream::SetSize(uint64_t size) {
  CheckNotClosed();
  std::lock_guard<std::mutex> lock(m_lock);
  Resize(size);
  // Shrinking pulls the position back to the new end, and growing leaves it alone: from position
  // 100, size 40 gives 40 and size 200 keeps 100.
  m_position = std::min(m_position, size);
}

IInputStream* CByteStream::GetInputStreamAt(uint64_t) { ThrowRuntimeError(kNotImplemented); }
IOutputStream* CByteStream::GetOutputStreamAt(uint64_t) { ThrowRuntimeError(kNotImplemented); }
IRandomAccessStream* CByteStream::CloneStream() { ThrowRuntimeError(kNotImplemented); }

uint64_t CByteStream::GetPosition() {
  CheckNotClosed();
  std::lock_guard<std::mutex> lock(m_lock);
  return m_position;
}

void CByteStream::Seek(uint64_t position) {
  CheckNotClosed();
  std::lock_guard<std::mutex> lock(m_lock);
  m_position = position;
}

bool CByteStream::CanRead() { return !IsClosed(); }
bool CByteStream::CanWrite() { return !IsClosed() && m_writable; }

ReadOperation* CByteStream::ReadAsync(IBuffer* buffer, uint32_t count, uint32_t) {
  CheckNotClosed();
  if (!buffer) ThrowRuntimeError(kInvalidPointer);
  // The captured references keep the stream and the buffer alive until the work is done, even if
  // the caller drops its own at once.
  CRuntimePtr<CByteStream> self(this);
  CRuntimePtr<IBuffer> target(buffer);
  return Started(ReadOperation::Start([self, target, count] { return self->ReadWork(target.Get(), count); }));
}

WriteOperation* CByteStream::WriteAsync(IBuffer* buffer) {
  CheckNotClosed();
  if (!buffer) ThrowRuntimeError(kInvalidPointer);
  CRuntimePtr<CByteStream> self(this);
  CRuntimePtr<IBuffer> source(buffer);
  return Started(WriteOperation::Start([self, source] { return self->WriteWork(source.Get()); }));
}

FlushOperation* CByteStream::FlushAsync() {
  CheckNotClosed();
  CRuntimePtr<CByteStream> self(this);
  return Started(FlushOperation::Start([self] {
    // The stream may have been closed between the call and the start of this work, so it is
    // checked again. A memory stream has nothing to sync and simply succeeds.
    self->CheckNotClosed();
    std::lock_guard<std::mutex> lock(self->m_lock);
    if (self->m_fd >= 0 && fdatasync(self->m_fd) != 0) ThrowErrno(errno);
    return true;
  }));
}

// Does the work of ReadAsync. Position, running total and buffer length change only after the
// transfer succeeds, so an error midway leaves all three as they were, though some bytes may
// already be in the buffer.
CRuntimePtr<IBuffer> CByteStream::ReadWork(IBuffer* buffer, uint32_t count) {
  CheckNotClosed();
  uint32_t capacity = 0;
  ThrowIfFailed(buffer->GetCapacity(&capacity));
  if (count > capacity) ThrowRuntimeError(kBounds);
  uint8_t* bytes = BytesOf(buffer);
  std::lock_guard<std::mutex> lock(m_lock);
  // This check also keeps the subtraction below from wrapping. With failReadAfter at 100, reads of
  // 64 bytes give 64, then 36, and the third raises readError.
  if (m_read >= m_faults.failReadAfter) ThrowRuntimeError(m_faults.readError);
  uint64_t want = count;
  if (m_faults.readLimit) want = std::min<uint64_t>(want, m_faults.readLimit);
  want = std::min(want, m_faults.failReadAfter - m_read);
  uint64_t got = 0;
  if (m_fd < 0) {
    // A position at or past the end leaves got at 0, which is a successful empty read.
    if (m_position < m_memory.size()) {
      got = std::min<uint64_t>(want, m_memory.size() - m_position);
      std::memcpy(bytes, m_memory.data() + m_position, got);
    }
  } else {
    // The advice has to come before pread first touches the pages.
    if (want >= 8u << 20) AdviseLargeTarget(bytes, want);
    // One pread may return less than asked, so the loop runs on until the request is filled or 0
    // marks the end of the file. The offset comes from m_position; the descriptor's own offset is
    // not used.
    while (got < want) {
      const ssize_t n = pread(m_fd, bytes + got, want - got, static_cast<off_t>(m_position + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowErrno(errno);
      if (n == 0) break;
      got += static_cast<uint64_t>(n);
    }
  }
  m_position += got;
  m_read += got;
  ThrowIfFailed(buffer->SetLength(static_cast<uint32_t>(got)));
  return CRuntimePtr<IBuffer>(buffer);
}

// Does the work of WriteAsync. A real write error midway leaves m_position where it was, so a
// repeated write starts again at the same offset.
uint32_t CByteStream::WriteWork(IBuffer* buffer) {
  CheckNotClosed();
  uint32_t length = 0;
  ThrowIfFailed(buffer->GetLength(&length));
  const uint8_t* bytes = BytesOf(buffer);
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_writable) ThrowRuntimeError(kAccessDenied);
  // With failWriteAfter at 100 and 90 bytes written, a 20-byte write has room for 10; the total
  // becomes 100 and writeError is raised whatever pwrite returned.
  if (m_written + length > m_faults.failWriteAfter) {
    // What fits before the failure is written, as a disk that fills up would.
    const uint64_t room = m_faults.failWriteAfter > m_written ? m_faults.failWriteAfter - m_written : 0;
    if (m_fd >= 0 && room) (void)!pwrite(m_fd, bytes, room, static_cast<off_t>(m_position));
    m_written += room;
    ThrowRuntimeError(m_faults.writeError);
  }
  if (m_fd < 0) {
    const uint64_t end = m_position + length;
    // Writing past the end grows the memory first and leaves zeros in the gap: 5 bytes at position
    // 20 of a 10-byte stream make it 25 long, with bytes 10 to 19 zero. Resize also applies the
    // size limit.
    if (end > m_memory.size()) Resize(end);
    std::memcpy(m_memory.data() + m_position, bytes, length);
  } else {
    uint64_t done = 0;
    while (done < length) {
      const ssize_t n = pwrite(m_fd, bytes + done, length - done, static_cast<off_t>(m_position + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowErrno(errno);
      done += static_cast<uint64_t>(n);
    }
  }
  m_position += length;
  m_written += length;
  return length;
}

// Storage files.

CRuntimePtr<CStorageFile> CStorageFile::FromPath(const HString& path) {
  if (path.IsEmpty()) ThrowRuntimeError(kInvalidArgument);
  return NewRtObject<CStorageFile>(path);
}

void CStorageFile::SetFaults(const StreamFaults& faults, HResult openError) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_faults = faults;
  m_openError = openError;
}

CRuntimePtr<CAsyncOperation<CRuntimePtr<IRandomAccessStream>>> CStorageFile::OpenAsync(FileAccessMode mode) {
  return Guarded(this, [&] {
    // An enum class can carry any value of its underlying type, so other modes are refused here.
    if (mode != FileAccessMode::Read && mode != FileAccessMode::ReadWrite)
      ThrowRuntimeError(kInvalidArgument);
    StreamFaults faults;
    HResult openError;
    {
      // The settings are copied under the lock, and the path below, so the work needs nothing from
      // this object and a later SetFaults does not affect it.
      std::lock_guard<std::mutex> lock(m_lock);
      faults = m_faults;
      openError = m_openError;
    }
    const std::string path = m_path.ToUtf8();
    const bool write = mode == FileAccessMode::ReadWrite;
    using Operation = CAsyncOperation<CRuntimePtr<IRandomAccessStream>>;
    return CRuntimePtr<Operation>::Adopt(Started(Operation::Start([path, write, faults, openError] {
      // Raised inside the work, where a real failure to open the file would be raised too.
      if (openError) ThrowRuntimeError(openError);
      CRuntimePtr<CByteStream> stream = CByteStream::OpenFile(path, write, faults);
      return CRuntimePtr<IRandomAccessStream>(stream.Get());
    })));
  });
}

CRuntimePtr<CAsyncOperation<CRuntimePtr<CStorageStreamTransaction>>>
CStorageFile::OpenTransactedWriteAsync() {
  return Guarded(this, [&] {
    StreamFaults faults;
    HResult openError;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      faults = m_faults;
      openError = m_openError;
    }
    const std::string path = m_path.ToUtf8();
    using Operation = CAsyncOperation<CRuntimePtr<CStorageStreamTransaction>>;
    return CRuntimePtr<Operation>::Adopt(Started(Operation::Start([path, faults, openError] {
      if (openError) ThrowRuntimeError(openError);
      // A link is followed: the new file replaces what it points to and the link stays.
      std::string target = path;
      // realpath gives null for a file that does not exist yet, and the path is then used as
      // given. Its result is malloc memory, hence the free.
      if (char* real = realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
      // A target that is a directory or cannot be reached fails here, before any file is made.
      struct stat info = {};
      if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) ThrowErrno(EISDIR);
      std::random_device random;
      for (int attempt = 0;; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const std::string temporary = target + suffix;
        // O_EXCL makes taking the name atomic: a file that already has it is never opened. A clash
        // draws a new suffix up to 16 times, so the 17th clash is reported as an error. Staying in
        // the target's folder lets the later rename replace the target in one step.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST && attempt < 16) continue;
        if (fd < 0) ThrowErrno(errno);
        CRuntimePtr<CByteStream> stream;
        try {
          stream = NewRtObject<CByteStream>(fd, true, faults);
        } catch (...) {
          ::close(fd);
          ::unlink(temporary.c_str());
          throw;
        }
        return NewRtObject<CStorageStreamTransaction>(target, temporary, std::move(stream));
      }
    })));
  });
}

CStorageStreamTransaction::CStorageStreamTransaction(std::string target, std::string temporary,
                                                     CRuntimePtr<CByteStream> stream)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_stream(std::move(stream)) {}

// Also runs after an explicit Close; m_temporary is empty by then, so nothing is unlinked a second
// time.
CStorageStreamTransaction::~CStorageStreamTransaction() { OnClose(); }

void CStorageStreamTransaction::OnClose() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_stream) m_stream->Close();
  // After a commit the name is empty, so only an uncommitted file is deleted.
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
}

// Mode and content are put on disk before the rename, so a crash cannot leave the target's name on
// a half-written file. The lock keeps OnClose from deleting the new file meanwhile. An error up to
// and including the rename leaves m_temporary set, so the commit can be tried again or closing
// removes the file.
void CStorageStreamTransaction::Commit() {
  CheckNotClosed();
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_temporary.empty()) ThrowRuntimeError(kIllegalMethodCall);
  const int fd = m_stream->GetFileDescriptor();
  // The caller can close the stream on its own, and then there is no descriptor left to sync.
  if (fd < 0) ThrowRuntimeError(kObjectClosed);
  struct stat info = {};
  // An existing target passes on its permission bits; a new one under umask 022 gets 0644.
  const mode_t mode = stat(m_target.c_str(), &info) == 0 ? (info.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) ThrowErrno(errno);
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) ThrowErrno(errno);
  m_temporary.clear();
  // The rename itself lasts once the folder is on disk.
  const size_t slash = m_target.rfind('/');
  // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced here, so failing to open or sync the folder is not reported as
  // a failed commit.
  if (dir >= 0) {
    (void)fsync(dir);
    ::close(dir);
  }
}

CRuntimePtr<CAsyncAction> CStorageStreamTransaction::CommitAsync() {
  return Guarded(this, [&] {
    // Without this reference, dropping the transaction while the commit is waiting would run
    // OnClose and delete the new file.
    CRuntimePtr<CStorageStreamTransaction> self(this);
    return CRuntimePtr<CAsyncAction>::Adopt(Started(CAsyncAction::Start([self] {
      self->Commit();
      return NoResult{};
    })));
  });
}

}  // namespace TQ::Platform
