#include "engine/os/file_system.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/system_tools.h"

namespace TQ::OS {

namespace {

// UTF-16 to UTF-8 for the system call; an unpaired surrogate becomes U+FFFD.
AString ToSystemPath(const WString& path) { return Utf16ToUtf8<AString>(path); }

WString Widen(const char* text) {
  WString out;
  for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

// A fresh braced upper-case GUID text, 38 characters; empty when no random bytes are available.
WString NewGuidName() {
  uint8_t b[16];
  if (::getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return WString();
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return Widen(text);
}

// The application folders come from the system services; an unknown folder cannot hold files.
WString LocalFolderPath() {
  WString folder = CSystemTools::Instance()->GetLocalFolder();
  if (folder.empty()) ThrowEngineError(ErrorPathNotFound);
  return folder;
}
WString TemporaryFolderPath() {
  WString folder = CSystemTools::Instance()->GetTemporaryFolder();
  if (folder.empty()) ThrowEngineError(ErrorPathNotFound);
  return folder;
}

int OpenFlags(int32_t mode, int32_t access) {
  int flags = O_CLOEXEC;
  if ((access & AccessWrite) != 0)
    flags |= (access & AccessRead) != 0 ? O_RDWR : O_WRONLY;
  else
    flags |= O_RDONLY;
  switch (mode) {
    case CreateOrTruncate:
    case CreateLocal:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OpenAppend:
      flags |= O_CREAT;
      break;
    default:
      break;
  }
  return flags;
}

void Advise(int handle, int32_t access) {
  if ((access & AccessRead) != 0)
    ::posix_fadvise(handle, 0, 0, POSIX_FADV_RANDOM);
  else if ((access & AccessWrite) != 0)
    ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// An unnamed file in `folder`, readable and writable by the owner only: its data vanishes with the
// last descriptor, also after a crash. Returns the descriptor or -1 with errno set.
int OpenUnnamed(const AString& folder, const WString& label) {
  int handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return handle;
  // File systems without unnamed files: create a private name and remove it at once.
  const WString name = label.empty() ? NewGuidName() : label;
  if (name.empty()) {
    errno = EIO;
    return -1;
  }
  const AString path = folder + "/" + ToSystemPath(name);
  handle = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (handle >= 0) ::unlink(path.c_str());
  return handle;
}

void LogOpen(const WString& path, bool opened) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(opened ? 5 : 2)) return;
  LogLine(log) << u"TQ: " << u"File (" << path.c_str() << (opened ? u") opened.\n" : u") can't be opened.\n");
}

}  // namespace

CFileSystem& CFileSystem::Instance() {
  static CFileSystem instance;  // thread-safe one-time construction
  return instance;
}

bool CFileSystem::IsBareFileName(const char16_t* name) {
  if (!name || !*name) return false;
  for (const char16_t* p = name; *p; ++p) {
    if (*p == u'/' || *p == u'\\') return false;
    if (p[0] == u'.' && p[1] == u'.') return false;
  }
  return !(name[0] == u'.' && name[1] == 0);
}

ISmartPtr<IFile> CFileSystem::Open(const char16_t* path, int32_t mode, int32_t access) {
  const bool hasPath = path && *path;
  switch (mode) {
    case OpenExisting:
    case CreateOrTruncate:
    case OpenAppend:
      if (!hasPath) ThrowEngineError(ErrorInvalidParam);
      break;
    case CreateTemporary:
      break;  // any path is ignored: the file gets no name of the caller's
    case CreateLocal:
    case OpenLocal:
      // Only a file name: the local folder must not be left through the name.
      if (!IsBareFileName(path)) ThrowEngineError(ErrorInvalidParam);
      break;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }

  WString fullPath;
  WString guid;
  WString folder;
  if (mode == CreateTemporary) {
    guid = NewGuidName();
    folder = TemporaryFolderPath();
    fullPath = folder + u"/" + guid;
  } else if (mode == CreateLocal || mode == OpenLocal) {
    fullPath = LocalFolderPath() + u"/" + path;
  } else {
    fullPath = path;
  }

  ISmartPtr<CFile> file = MakeRef<CFile>(fullPath);
  int handle;
  do {
    if (mode == CreateTemporary)
      handle = OpenUnnamed(ToSystemPath(folder), guid);
    else
      handle = ::open(ToSystemPath(fullPath).c_str(), OpenFlags(mode, access), 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    const int error = errno;
    LogOpen(fullPath, false);
    EngineErrorCode code = CFile::MapLastError(error);
    ThrowEngineError(code != 0 ? code : ErrorSystem);
  }
  file->AttachHandle(handle);
  if (mode == CreateTemporary) file->ReserveOnGrow();
  Advise(handle, access);
  LogOpen(fullPath, true);
  if (mode == OpenAppend) file->Seek(0, SeekFromEnd);
  return ISmartPtr<IFile>(file);
}

void CFileSystem::ReservedUnsupported1(const char16_t*, void*) { ThrowEngineError(ErrorNotImplemented); }
void CFileSystem::ReservedUnsupported2(const char16_t*, void*) { ThrowEngineError(ErrorNotImplemented); }

WString CFileSystem::GetTemporaryFolder() { return CSystemTools::Instance()->GetTemporaryFolder(); }

}  // namespace TQ::OS
