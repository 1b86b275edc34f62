// Build tool of the resource packages. It writes the packages through the engine's own storage,
// so that what the build writes is exactly what the engine reads, and it makes the sRGB profiles
// the default package carries.
//
//   package_tool package OUTPUT PASSWORD [ENTRY FILE]...
//       writes a storage holding each FILE, byte for byte, under the entry name ENTRY
//       ("icm/cmyk.icm"; folders are made on the way), encrypted with PASSWORD; no pair gives
//       an empty storage
//   package_tool srgb VERSION OUTPUT
//       writes an sRGB profile of ICC version 2 or 4
//
// Outputs are written to a temporary file beside them and renamed when complete, so a failed
// run never leaves a file the build would take as up to date.

#include <lcms2.h>
#include <stdio.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/storage/storage.h"
#include "engine/security/handlers/security_handlers.h"

namespace {

using namespace TQ;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
  fprintf(stderr,
          "usage: package_tool package OUTPUT PASSWORD_FILE [ENTRY FILE]...\n"
          "       package_tool srgb 2|4 OUTPUT\n");
  return kUsage;
}

bool ReadFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes `bytes` to `path` through a temporary file renamed into place.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

WString Wide(const char* utf8) {
  if (!*utf8) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(utf8, static_cast<int32_t>(strlen(utf8)),
                                                       OS::CodePageUtf8);
}

// The password comes from a file (its first line), so that it never shows on a command line.
bool ReadPassword(const char* path, std::string& password) {
  if (!ReadFile(path, password)) return false;
  const size_t end = password.find_first_of("\r\n");
  if (end != std::string::npos) password.resize(end);
  return true;
}

int WritePackage(const char* output, const char* passwordFile, int pairs, char** args) {
  PDF::InstallSecurityHandlers();
  std::string password;
  if (!ReadPassword(passwordFile, password)) {
    fprintf(stderr, "package_tool: cannot read the password file\n");
    return kFailed;
  }
  WString secret = Wide(password.c_str());
  SecureWipe(password.data(), password.size());
  ISmartPtr<PDF::IStorage> storage = PDF::CStorage::Create(nullptr, secret.c_str());
  SecureWipe(secret);
  if (!storage) {
    fprintf(stderr, "package_tool: cannot make a storage\n");
    return kFailed;
  }
  for (int i = 0; i < pairs; ++i) {
    const char* entry = args[2 * i];
    const char* file = args[2 * i + 1];
    std::string bytes;
    if (!ReadFile(file, bytes)) {
      fprintf(stderr, "package_tool: cannot read %s\n", file);
      return kFailed;
    }
    if (bytes.size() > UINT32_MAX) {
      fprintf(stderr, "package_tool: %s is too large for an entry\n", file);
      return kFailed;
    }
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    data->Rewind();
    const WString name = Wide(entry);
    if (name.empty() || name.back() == u'/') {
      fprintf(stderr, "package_tool: \"%s\" names no entry\n", entry);
      return kFailed;
    }
    storage->WriteStream(name.c_str(), data.Get());
  }
  ISmartPtr<CMemoryStream> file = CMemoryStream::Create();
  storage->Save(file.Get());
  uint64_t size = file->GetSize();
  const uint8_t* bytes = file->GetBuffer(size, 0);
  if (!bytes || size != file->GetSize()) {
    fprintf(stderr, "package_tool: the saved storage is not in one buffer\n");
    return kFailed;
  }
  if (!WriteFileAtomically(output, bytes, static_cast<size_t>(size))) {
    fprintf(stderr, "package_tool: cannot write %s\n", output);
    return kFailed;
  }
  return 0;
}

int WriteSrgbProfile(const char* version, const char* output) {
  double number = 0;
  if (strcmp(version, "2") == 0) {
    number = 2.1;
  } else if (strcmp(version, "4") == 0) {
    number = 4.3;
  } else {
    return Usage();
  }
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) {
    fprintf(stderr, "package_tool: cannot build the sRGB profile\n");
    return kFailed;
  }
  cmsSetProfileVersion(profile, number);
  cmsUInt32Number size = 0;
  std::vector<unsigned char> bytes;
  bool saved = cmsSaveProfileToMem(profile, nullptr, &size) && size > 0;
  if (saved) {
    bytes.resize(size);
    saved = cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  cmsCloseProfile(profile);
  if (!saved || !WriteFileAtomically(output, bytes.data(), size)) {
    fprintf(stderr, "package_tool: cannot write %s\n", output);
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  try {
    if (strcmp(argv[1], "package") == 0) {
      if (argc < 4 || (argc - 4) % 2 != 0) return Usage();
      return WritePackage(argv[2], argv[3], (argc - 4) / 2, argv + 4);
    }
    if (strcmp(argv[1], "srgb") == 0) {
      if (argc != 4) return Usage();
      return WriteSrgbProfile(argv[2], argv[3]);
    }
  } catch (const IException& e) {
    fprintf(stderr, "package_tool: %s\n", EngineErrorText(e.GetCode()));
    return kFailed;
  }
  return Usage();
}
