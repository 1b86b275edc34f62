#include "engine/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "engine/foundation/streams/stream_copy.h"

namespace TQ::OS {

namespace {

// Largest single transfer the kernel performs in one call; longer requests are split.
constexpr uint32_t kMaxTransfer = 0x7FFFF000u;
constexpr uint64_t kWritebackStep = 16u << 20;

uint64_t ClampedSeek(uint64_t position, uint64_t size, uint64_t offset, int32_t mode) {
  switch (mode) {
    case SeekFromStart:
      return offset < size ? offset : size;
    case SeekForward: {
      const uint64_t left = position < size ? size - position : 0;
      return position + (offset < left ? offset : left);
    }
    case SeekBackward:
      return position - (offset < position ? offset : position);
    case SeekFromEnd:
      return offset < size ? size - offset : 0;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

// Reserving blocks for a growth that would take much of the free space could fill the disk for
// others while the call runs: only growths within half the space left are reserved.
bool Reservable(int handle, uint64_t growth) {
  struct statvfs info;
  if (::fstatvfs(handle, &info) != 0) return false;
  const uint64_t free = uint64_t{info.f_bavail} * info.f_frsize;
  return growth <= free / 2;
}

}  // namespace

CFile::CFile(WString path) : m_path(std::move(path)) {}

CFile::~CFile() {
  if (m_handle >= 0) ::close(m_handle);
}

EngineErrorCode CFile::MapLastError(int systemError) {
  switch (systemError) {
    case 0:
      return 0;
    case ENOENT:
    case ENOTDIR:
      return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EBADF:  // a read on a file opened for writing only, or the reverse
      return ErrorAccessDenied;
    case ENOMEM:
      return ErrorOutOfMemory;
    case ENOSPC:
    case EDQUOT:
      return ErrorOutOfSpace;
    default:
      return ErrorSystem;
  }
}

void CFile::Fail(int systemError) {
  m_error = MapLastError(systemError);
  if (m_error == 0) m_error = ErrorSystem;
  ThrowEngineError(m_error);
}

void CFile::AttachHandle(int handle) {
  if (m_handle >= 0) ::close(m_handle);
  m_handle = handle;
  m_position = 0;
  m_error = 0;
}

uint64_t CFile::GetSize() {
  struct stat info;
  if (::fstat(m_handle, &info) != 0) Fail(errno);
  m_error = 0;
  return static_cast<uint64_t>(info.st_size);
}

void CFile::Rewind() { Seek(0, SeekFromStart); }

uint32_t CFile::Read(void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    if (m_position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
    const uint32_t piece = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    const ssize_t n = ::pread(m_handle, out + done, piece, static_cast<off_t>(m_position));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
    m_position += static_cast<uint64_t>(n);
  }
  m_error = 0;
  return done;
}

uint32_t CFile::Write(const void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    if (m_position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - count) Fail(EFBIG);
    const uint32_t piece = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    const ssize_t n = ::pwrite(m_handle, in + done, piece, static_cast<off_t>(m_position));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) Fail(ENOSPC);  // the device took nothing: treat it as full
    done += static_cast<uint32_t>(n);
    m_position += static_cast<uint64_t>(n);
    m_unflushed += static_cast<uint64_t>(n);
  }
  if (m_writeBack && m_unflushed >= kWritebackStep) {
    // A large file goes to the disk while it is written, not all at once when it is synced (a
    // save syncs its new file before it takes the old one's place). Only a hint: the pages stay
    // in the cache, and a failure changes nothing.
    m_unflushed = 0;
    static_cast<void>(::sync_file_range(m_handle, 0, 0, SYNC_FILE_RANGE_WRITE));
  }
  m_error = 0;
  return count;
}

uint64_t CFile::GetPosition() {
  m_error = 0;
  return m_position;
}

void CFile::Seek(const uint64_t& offset, int32_t mode) {
  if (mode < SeekFromStart || mode > SeekFromEnd) ThrowEngineError(ErrorInvalidParam);
  const uint64_t target = offset;  // the caller's variable may be one of our own fields
  m_position = ClampedSeek(m_position, GetSize(), target, mode);
  m_error = 0;
}

void CFile::SetSize(const uint64_t& size) {
  const uint64_t position = m_position;
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) Fail(EFBIG);
  int rc;
  if (m_reserveOnGrow) {
    const uint64_t current = GetSize();
    if (size > current && Reservable(m_handle, size - current)) {
      do {
        rc = ::fallocate(m_handle, 0, static_cast<off_t>(current), static_cast<off_t>(size - current));
      } while (rc != 0 && errno == EINTR);
      if (rc == 0) {
        Seek(position, SeekFromStart);
        return;
      }
      // Reads of the new bytes give zeros either way: where the blocks cannot be reserved the file
      // grows without them as before, and what a failed call reserved is given back first.
      while (::ftruncate(m_handle, static_cast<off_t>(current)) != 0 && errno == EINTR) {
      }
    }
  }
  do {
    rc = ::ftruncate(m_handle, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) Fail(errno);
  Seek(position, SeekFromStart);
}

void CFile::Sync(bool dataOnly) {
  int rc;
  do {
    rc = dataOnly ? ::fdatasync(m_handle) : ::fsync(m_handle);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) Fail(errno);
  m_error = 0;
}

uint64_t CFile::CopyTo(IStream* target, uint64_t count) { return CopyStreamRange(this, target, count); }

uint8_t* CFile::GetBuffer(uint64_t& count, const uint64_t&) {
  count = 0;
  return nullptr;
}

}  // namespace TQ::OS
