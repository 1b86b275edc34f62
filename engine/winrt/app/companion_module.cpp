/*
 * Loads a shared library from the install folder in a fixed order: the name is checked, folder and
 * file are resolved to real paths and compared, and only then is the library opened and its ABI
 * version asked for. A failed check logs its reason and gives null. A library that passes is
 * handed to a CCompanionModule, which owns the handle and closes it in its destructor.
 */
#include "engine/winrt/app/companion_module.h"

#include <climits>
#include <cstdlib>

#include "engine/foundation/log.h"
#include "engine/foundation/text/utf8.h"
#include "platform/library_loader.h"

namespace TQ::UWP {

namespace {

// Empty when the path does not exist or cannot be resolved, so callers test for empty instead of
// an error code.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

void LogRefusal(const std::string& fileName, const char* why) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  LogLine(log) << "TQ: UWP# companion module " << fileName.c_str() << ": " << why << "\n";
}

}  // namespace

ISmartPtr<CCompanionModule> CCompanionModule::Load(const std::u16string& folder,
                                                   const std::string& fileName) {
  if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..") {
    LogRefusal(fileName, "not a plain file name");
    return nullptr;
  }
  const std::string root = RealPath(Utf16ToUtf8<std::string>(folder));
  // A relative folder would be resolved against the current directory and could succeed, so the
  // leading slash is tested on the folder as given, not on root.
  if (folder.empty() || folder[0] != u'/' || root.empty()) {
    LogRefusal(fileName, "no absolute install folder");
    return nullptr;
  }
  // The file itself must lie in the folder, also after its links are followed.
  const std::string path = RealPath(root + "/" + fileName);
  // The slash belongs to the prefix: with root /app/lib, the path /app/lib2/x.so matches eight
  // characters and fails on the ninth.
  if (path.empty() || path.compare(0, root.size() + 1, root + "/") != 0) {
    LogRefusal(fileName, "not in the install folder");
    return nullptr;
  }
  void* module = Platform::OpenLibraryAt(path.c_str());
  if (!module) {
    LogRefusal(fileName, "does not load");
    return nullptr;
  }
  uint32_t (*abi)() = nullptr;
  // A failed bind ends the test before abi is called. From here on each failing exit has to close
  // the handle.
  if (!Platform::BindSymbol(module, "TQCompanionAbiVersion", abi) || abi() != kCompanionAbiVersion) {
    LogRefusal(fileName, "another ABI version");
    Platform::CloseLibrary(module);
    return nullptr;
  }
  // Nothing owns the handle until the object exists, so a failed allocation closes it here.
  try {
    return ISmartPtr<CCompanionModule>::Adopt(new CCompanionModule(module));
  } catch (...) {
    Platform::CloseLibrary(module);
    return nullptr;
  }
}

// The pointer leads into the mapped library, so use it only while a reference to this module is
// held.
void* CCompanionModule::FindEntry(const char* name) const noexcept {
  void* entry = nullptr;
  Platform::BindSymbol(m_module, name, entry);
  return entry;
}

CCompanionModule::~CCompanionModule() { Platform::CloseLibrary(m_module); }

}  // namespace TQ::UWP
