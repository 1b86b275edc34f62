#include "engine/pdf/objects/save/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/foundation/errors.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

std::filesystem::path FsPath(const WString& path) { return std::filesystem::path(WideToUtf8(path).c_str()); }

// A new name in the target's folder, so that the rename never crosses file systems.
WString TemporaryPathBeside(const WString& target) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const AString random = OS::CSystemTools::Instance()->GetRandomBytes(8);
  WString suffix = u".";
  for (char byte : random) {
    suffix.push_back(static_cast<char16_t>(kDigits[static_cast<uint8_t>(byte) >> 4]));
    suffix.push_back(static_cast<char16_t>(kDigits[static_cast<uint8_t>(byte) & 15]));
  }
  const size_t slash = target.rfind(u'/');
  const WString folder = slash == WString::npos ? WString() : target.substr(0, slash + 1);
  const WString name = slash == WString::npos ? target : target.substr(slash + 1);
  return folder + u".~" + name + suffix + u".tmp";
}

// The file a save to `path` replaces: where a symbolic link leads, through a chain of links, so
// that the links stay in place. A link that leads nowhere names the file to create.
WString ResolveLinks(const WString& path) {
  std::filesystem::path current = FsPath(path);
  for (int hops = 0; hops < 40; ++hops) {  // the system's own bound on a chain
    std::error_code error;
    if (!std::filesystem::is_symlink(current, error)) return Utf8ToWide(AString(current.c_str()));
    const std::filesystem::path link = std::filesystem::read_symlink(current, error);
    if (error) ThrowEngineError(ErrorAccessDenied);
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  ThrowEngineError(ErrorSystem);  // a loop of links
}

// The new file gets the mode of the one it replaces, and its owner and group where the system
// lets us give them; before any data is in it, so that it is never more open than the old file.
// A file that did not exist keeps the default a new file gets. True when there was a file to take
// them from.
bool TakeOverAttributes(const WString& temporary, const WString& target) {
  struct stat old;
  if (::stat(WideToUtf8(target).c_str(), &old) != 0) return false;
  const AString path = WideToUtf8(temporary);
  // Giving the file away may be refused: it then stays ours, in the old group where we belong to it.
  static_cast<void>(::chown(path.c_str(), old.st_uid, old.st_gid) == 0 ||
                    ::chown(path.c_str(), static_cast<uid_t>(-1), old.st_gid) == 0);
  if (::chmod(path.c_str(), old.st_mode & 07777) != 0) ThrowEngineError(ErrorAccessDenied);
  return true;
}

// Forces the new file to the disk before it replaces anything, once. The file was created by this
// save, so fdatasync suffices for its bytes: it writes them with the size and block map that
// reading them back needs, and leaves out only the times. A mode and owner taken over from the
// file it replaces are metadata fdatasync may leave behind, and a crash after the rename would then
// show the replacement with the default mode, more open than the old file: those files get fsync.
void SyncNewFile(IStream* output, const WString& path, bool attributesTaken) {
  if (auto* file = dynamic_cast<OS::CFile*>(output)) {
    try {
      file->Sync(!attributesTaken);
    } catch (const CException&) {
      ThrowEngineError(ErrorSystem);
    }
    return;
  }
  const int handle = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) ThrowEngineError(ErrorSystem);
  const int result = attributesTaken ? ::fsync(handle) : ::fdatasync(handle);
  ::close(handle);
  if (result != 0) ThrowEngineError(ErrorSystem);
}

void RemoveQuietly(const WString& path) {
  std::error_code error;
  std::filesystem::remove(FsPath(path), error);
}

// Runs `save` into a new file beside the file `path` names and renames it over that file once it
// succeeded.
template <class Save>
void SaveBeside(const WString& path, Save&& save) {
  const WString target = ResolveLinks(path);
  const WString temporary = TemporaryPathBeside(target);
  ISmartPtr<IStream> output(OS::CFileSystem::Instance().Open(temporary.c_str(), OS::CreateOrTruncate,
                                                             OS::AccessRead | OS::AccessWrite));
  // The new file is synced before it takes the old one's place: its pages go out while it is written.
  if (auto* file = dynamic_cast<OS::CFile*>(output.Get())) file->WriteBackWhileWriting();
  try {
    const bool attributesTaken = TakeOverAttributes(temporary, target);
    save(output);
    SyncNewFile(output.Get(), temporary, attributesTaken);
    std::error_code error;
    std::filesystem::rename(FsPath(temporary), FsPath(target), error);
    if (error) ThrowEngineError(ErrorAccessDenied);
  } catch (...) {
    RemoveQuietly(temporary);
    throw;
  }
}

}  // namespace

void SaveDomFile(CDom& dom, const char16_t* path, bool keepSource) {
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  SaveBeside(WString(path), [&](ISmartPtr<IStream>& output) { dom.Save(output, keepSource); });
}

void SaveDomFileIncremental(CDom& dom, const char16_t* path) {
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  const WString target(path);
  std::error_code error;
  if (std::filesystem::exists(FsPath(target), error)) {
    ISmartPtr<IStream> existing(
        OS::CFileSystem::Instance().Open(target.c_str(), OS::OpenExisting, OS::AccessRead | OS::AccessWrite));
    if (dom.IsSourceStream(existing.Get())) {
      // Appending leaves every byte of the file in place; a failure takes the tail back.
      dom.SaveIncremental(existing);
      return;
    }
  }
  SaveBeside(target, [&](ISmartPtr<IStream>& output) { dom.SaveIncremental(output); });
}

}  // namespace PDF
}  // namespace TQ
