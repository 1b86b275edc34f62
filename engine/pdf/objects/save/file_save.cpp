#include "engine/pdf/objects/save/file_save.h"

#include <fcntl.h>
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

// Forces the file's bytes to the disk before it replaces anything.
void SyncFile(const WString& path) {
  const int handle = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) ThrowEngineError(ErrorSystem);
  const int result = ::fsync(handle);
  ::close(handle);
  if (result != 0) ThrowEngineError(ErrorSystem);
}

void RemoveQuietly(const WString& path) {
  std::error_code error;
  std::filesystem::remove(FsPath(path), error);
}

// Runs `save` into a new file beside `target` and renames it over `target` once it succeeded.
template <class Save>
void SaveBeside(const WString& target, Save&& save) {
  const WString temporary = TemporaryPathBeside(target);
  ISmartPtr<IStream> output(OS::CFileSystem::Instance().Open(temporary.c_str(), OS::CreateOrTruncate,
                                                             OS::AccessRead | OS::AccessWrite));
  try {
    save(output);
    SyncFile(temporary);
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
