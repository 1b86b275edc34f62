#include "samples/office_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/ooxml/cfb/protected_file.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "samples/json_text.h"
#include "samples/office_properties.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr int kRefused = 1;

ISmartPtr<OS::IFile> OpenInput(const char* path) {
  ISmartPtr<OS::IFile> file =
      OS::CFileSystem::Instance().Open(OPC::OpcWide(path).c_str(), OS::OpenExisting, OS::AccessRead);
  if (!file) ThrowEngineError(ErrorPathNotFound);
  return file;
}

std::string Json(const AString& text) { return JsonString(std::string_view(text.data(), text.size())); }

// The protected file over FILE, or null when FILE is none.
ISmartPtr<CFB::COOXMLProtectedFile> OpenProtected(const char* path) {
  ISmartPtr<OS::IFile> input = OpenInput(path);
  auto file = MakeRef<CFB::COOXMLProtectedFile>();
  try {
    file->Open(input.Get());
  } catch (const IException& e) {
    if (e.GetCode() != ErrorInvalidFormat) throw;
    return nullptr;
  }
  return file;
}

int Info(const char* path, const char* password) {
  ISmartPtr<OS::IFile> input = OpenInput(path);
  auto package = MakeRef<OOXML::CPackage>();
  try {
    package->Open(input.Get());
  } catch (const IException& e) {
    if (e.GetCode() != ErrorInvalidFormat) throw;
    std::printf("{\"kind\":\"other\"}\n");
    return 0;
  }
  if (package->GetKind() != OOXML::PackageProtected) {
    std::printf("{\"kind\":\"zip\"}\n");
    input->Rewind();
    PrintOfficePropertyLines(input.Get(), stdout);
    return 0;
  }
  ISmartPtr<CFB::COOXMLProtectedFile> file = OpenProtected(path);
  if (!file) ThrowEngineError(ErrorInvalidFormat);
  const CFB::EncryptionSummary summary = file->Describe();
  std::string line =
      std::string("{\"kind\":") +
      (summary.kind == CFB::EncryptionAgile ? "\"protected-agile\"" : "\"protected-standard\"") +
      ",\"cipher\":" + Json(summary.cipher) + ",\"hash\":" + Json(summary.hash) +
      ",\"keyBits\":" + std::to_string(summary.keyBits) +
      ",\"spinCount\":" + std::to_string(summary.spinCount);
  ISmartPtr<CMemoryStream> decrypted;
  if (password) {
    decrypted = CMemoryStream::Create();
    const bool right = file->Decrypt(OPC::OpcWide(password).c_str(), decrypted.Get());
    line += right ? ",\"password\":\"ok\"" : ",\"password\":\"wrong\"";
    if (!right) decrypted.Reset();
  }
  std::printf("%s}\n", line.c_str());
  if (decrypted) {
    decrypted->Rewind();
    PrintOfficePropertyLines(decrypted.Get(), stdout);
  }
  return 0;
}

int Decrypt(const char* path, const char* password, const char* output) {
  ISmartPtr<CFB::COOXMLProtectedFile> file = OpenProtected(path);
  if (!file) {
    std::fprintf(stderr, "orvane office: %s is no protected Office file\n", path);
    return kRefused;
  }
  ISmartPtr<CMemoryStream> decrypted = CMemoryStream::Create();
  if (!file->Decrypt(OPC::OpcWide(password).c_str(), decrypted.Get())) {
    std::fprintf(stderr, "orvane office: wrong password\n");
    return kRefused;
  }
  ISmartPtr<OS::IFile> out =
      OS::CFileSystem::Instance().Open(OPC::OpcWide(output).c_str(), OS::CreateOrTruncate, OS::AccessWrite);
  if (!out) ThrowEngineError(ErrorPathNotFound);
  decrypted->Rewind();
  if (decrypted->CopyTo(out.Get(), decrypted->GetSize()) != decrypted->GetSize())
    ThrowEngineError(ErrorOutOfSpace);
  return 0;
}

}  // namespace

int RunOffice(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* verb = argv[2];
  const char* path = argv[3];
  const char* password = nullptr;
  const char* output = nullptr;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc && !password) {
      password = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  if (std::strcmp(verb, "info") == 0 && !output) return Info(path, password);
  if (std::strcmp(verb, "decrypt") == 0 && password && output) {
    try {
      return Decrypt(path, password, output);
    } catch (const IException& e) {
      // A damaged protected file is refused like a wrong password.
      if (e.GetCode() != ErrorInvalidFormat) throw;
      std::fprintf(stderr, "%s\n", EngineErrorText(e.GetCode()));
      return kRefused;
    }
  }
  return kUsageError;
}

}  // namespace Sample
}  // namespace TQ
