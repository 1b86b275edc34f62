/*
 * Serves a file's bytes straight from a private, read-only memory mapping through the engine's
 * stream interface. Open creates the stream that owns the mapping; Share creates further streams
 * that hold a counted reference to that owner. Each stream moves its own position, while the
 * mapped bytes are common to them and are unmapped when the owner is destroyed.
 */
#include "engine/os/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/foundation/errors.h"

namespace TQ::OS {

ISmartPtr<CMappedFile> CMappedFile::Open(const char* path) {
  if (!path || !*path) return {};
  int handle;
  // A signal can interrupt open before it finishes; only that error is retried.
  do {
    handle = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return {};
  struct stat info;
  void* base = MAP_FAILED;
  // mmap rejects a length of zero, and only regular files have a size that can be relied on here.
  // When fstat fails, `base` stays MAP_FAILED and `info` is not read again.
  if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    base = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, handle, 0);
  // The mapping keeps the file's pages; the descriptor is not needed past this point.
  ::close(handle);
  if (base == MAP_FAILED) return {};
  return MakeRef<CMappedFile>(static_cast<uint8_t*>(base), static_cast<uint64_t>(info.st_size));
}

ISmartPtr<CMappedFile> CMappedFile::Share() {
  ISmartPtr<CMappedFile> view = MakeRef<CMappedFile>(m_data, m_size);
  // A share of a share refers to the first owner directly, so views never form a chain. The new
  // view starts at position 0.
  view->m_owner.Assign(m_owner ? m_owner.Get() : this);
  return view;
}

CMappedFile::~CMappedFile() {
  // Only the owner unmaps. A view merely drops its reference when m_owner is destroyed after this
  // body.
  if (!m_owner) ::munmap(m_data, static_cast<size_t>(m_size));
}

uint32_t CMappedFile::Read(void* buffer, uint32_t count) {
  if (!buffer || m_position >= m_size) return 0;
  const uint64_t left = m_size - m_position;
  const uint32_t n = count < left ? count : static_cast<uint32_t>(left);
  std::memcpy(buffer, m_data + m_position, n);
  m_position += n;
  return n;
}

uint32_t CMappedFile::Write(const void*, uint32_t) { ThrowEngineError(ErrorAccessDenied); }

void CMappedFile::Seek(const uint64_t& offset, int32_t mode) {
  m_position = SeekTargetPosition(m_position, m_size, offset, mode);
}

void CMappedFile::SetSize(const uint64_t&) { ThrowEngineError(ErrorAccessDenied); }

uint64_t CMappedFile::CopyTo(IStream* target, uint64_t count) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  uint64_t done = 0;
  while (done < count && m_position < m_size) {
    const uint64_t left = m_size - m_position;
    uint64_t step = count - done < left ? count - done : left;
    // Write takes a 32-bit count, so large copies go in pieces of at most 1 GiB: 2.5 GiB takes
    // three writes.
    if (step > 0x40000000u) step = 0x40000000u;
    const uint32_t written = target->Write(m_data + m_position, static_cast<uint32_t>(step));
    m_position += written;
    done += written;
    // A short write ends the copy, with the position just after the last byte the target accepted.
    if (written < step) break;
  }
  return done;
}

// Leaves the stream position alone. The pointer is valid only while the mapping lives, and the
// pages are mapped without write access despite the non-const type.
uint8_t* CMappedFile::GetBuffer(uint64_t& count, const uint64_t& position) {
  if (position >= m_size) {
    count = 0;
    return nullptr;
  }
  count = m_size - position;
  return m_data + position;
}

}  // namespace TQ::OS
