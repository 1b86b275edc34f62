#pragma once
// The file service: every file the engine reads or writes is opened here.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/os/file.h"

namespace TQ::OS {

enum FileOpenMode : int32_t {
  OpenExisting = 1,
  CreateOrTruncate = 2,
  OpenAppend = 3,       // opens or creates, positioned at the end
  CreateTemporary = 4,  // a new unnamed file in the temporary folder; the path is ignored
  CreateLocal = 5,      // a bare file name in the application's local folder, created anew
  OpenLocal = 6,        // a bare file name in the application's local folder, must exist
};

enum FileAccess : int32_t {
  AccessRead = 1,
  AccessWrite = 2,
};

// Plain interface: the file service lives for the whole process.
class IFileSystem {
 public:
  virtual ISmartPtr<IFile> Open(const char16_t* path, int32_t mode, int32_t access) = 0;
  virtual void ReservedUnsupported1(const char16_t* path, void* value) = 0;
  virtual void ReservedUnsupported2(const char16_t* path, void* value) = 0;
  virtual void* GetOption() = 0;
  virtual void SetOption(void* value) = 0;
  virtual WString GetTemporaryFolder() = 0;

 protected:
  ~IFileSystem() = default;
};

class CFileSystem final : public IFileSystem {
 public:
  static CFileSystem& Instance();

  ISmartPtr<IFile> Open(const char16_t* path, int32_t mode, int32_t access) override;
  void ReservedUnsupported1(const char16_t* path, void* value) override;
  void ReservedUnsupported2(const char16_t* path, void* value) override;
  void* GetOption() override { return nullptr; }
  void SetOption(void*) override {}
  WString GetTemporaryFolder() override;

  // True for a plain file name: not empty, no "/" or "\\", not "." or "..".
  static bool IsBareFileName(const char16_t* name);

 private:
  CFileSystem() = default;
};

}  // namespace TQ::OS
