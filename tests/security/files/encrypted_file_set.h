/*
 * Gives the encryption tests their expected results and the helpers to compare against them.
 * LoadEncryptedFiles turns manifest lines into EncryptedFile records; a test opens a record's Path
 * with OpenEncrypted, unlocks it through PasswordOf, then compares DecodedObject with the bytes
 * stored beside the fixture. The fixture folder is looked up anew at each use, so the environment
 * has to stay the same during a run. RunPeer and CScratchFolder serve tests that write files and
 * let other tools judge them.
 */
#pragma once
// The encrypted files made by tests/security/make_encrypted_files.py and what qpdf reported
// about them (manifest.txt, NAME.streams/N.bin, NAME.attachment), and opening them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/security/handlers/password_security.h"
#include "samples/document_walk.h"

namespace TQ {
namespace PDF {
namespace Test {

// An environment variable that is set but empty counts as unset, so the folder compiled in is
// used.
inline std::string EncryptedFixtureDir() {
  if (const char* dir = std::getenv("TQ_SECURITY_FIXTURES"); dir && *dir) return dir;
  return TQ_SECURITY_FIXTURE_DIR;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// "c3a9" gives the two bytes 0xC3 0xA9, UTF-8 for é. A last digit without a partner is dropped.
inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Lower-case digits, high half first: 0xAF gives "af". Case matters, since keys are compared as
// text with the manifest.
inline std::string ToHexText(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex.push_back(digits[data[i] >> 4]);
    hex.push_back(digits[data[i] & 15]);
  }
  return hex;
}

struct EncryptedFile {
  std::string name;
  std::string user;   // UTF-8
  std::string owner;  // UTF-8
  int32_t r = 0;
  int32_t p = 0;
  std::string key;  // hexadecimal
  bool printLow = false;
  bool modify = false;

  std::string Path() const { return EncryptedFixtureDir() + "/" + name + ".pdf"; }
};

inline std::vector<EncryptedFile> LoadEncryptedFiles() {
  std::vector<EncryptedFile> files;
  std::ifstream in(EncryptedFixtureDir() + "/manifest.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    EncryptedFile file;
    words >> file.name;
    std::string word;
    while (words >> word) {
      const size_t eq = word.find('=');
      // "user=75" splits into "user" and "75". Without '=', npos + 1 wraps to 0 and the whole word
      // is both key and value; keys with no branch below are ignored.
      const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
      if (key == "user") file.user = FromHex(value);
      if (key == "owner") file.owner = FromHex(value);
      if (key == "R") file.r = std::stoi(value);
      if (key == "P") file.p = std::stoi(value);
      if (key == "key") file.key = value;
      if (key == "printlow") file.printLow = value == "1";
      if (key == "modify") file.modify = value == "1";
    }
    files.push_back(file);
  }
  return files;
}

inline WString Utf16(const std::string& utf8) {
  return OS::CSystemTools::Instance()->MultiByteToWide(utf8.c_str(), -1, OS::CodePageUtf8);
}

inline std::unique_ptr<CDom> OpenEncrypted(const std::string& path) {
  return Sample::OpenDocumentFile(path.c_str());
}

inline IPasswordSecurity* PasswordOf(CDom& dom) {
  // The cast also gives null when there is no standard security, so callers get the engine's
  // error, never a null pointer.
  auto* security = dynamic_cast<IPasswordSecurity*>(dom.GetSecurity().GetStandardSecurity());
  if (!security) ThrowEngineError(ErrorDocSecurity);
  return security;
}

// Output and exit status of a command of a peer tool.
inline int RunPeer(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  // -1 stands for a command ended by a signal or, above, for a pipe that did not open; exit codes
  // are 0 or more.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh private folder for the files a test writes, removed with it.
class CScratchFolder {
 public:
  CScratchFolder() {
    char pattern[] = "/tmp/tq-security-files-XXXXXX";
    if (mkdtemp(pattern)) m_path = pattern;
  }
  ~CScratchFolder() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

inline std::string ReadAll(IStream* stream) {
  std::string bytes;
  stream->Rewind();
  char buffer[4096];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

// The decoded data of stream object `number`; the engine error code when it fails (as text).
inline std::string DecodedObject(CDom& dom, uint32_t number, int32_t* error = nullptr) {
  // Zero also stays for "<not a stream>": only an engine exception sets a code.
  if (error) *error = 0;
  try {
    IObject* object = Sample::ResolveObject(dom, {number, 0});
    if (!object || object->GetType() != ObjectStream) return "<not a stream>";
    ISmartPtr<IStream> data;
    static_cast<IStreamObject*>(object)->GetDecodedData(data, false);
    return data ? ReadAll(data.Get()) : std::string();
  } catch (const IException& e) {
    if (error) *error = e.GetCode();
    return "<error>";
  }
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
