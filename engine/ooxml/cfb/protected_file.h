#pragma once
// A password-protected OOXML file: an OLE compound file whose "EncryptionInfo" stream describes
// the encryption and whose "EncryptedPackage" stream holds the encrypted package.

#include <cstdint>
#include <memory>

#include "engine/ooxml/cfb/compound_file.h"
#include "engine/ooxml/cfb/password_verifier.h"

namespace TQ {
class IStream;

namespace CFB {

class COOXMLProtectedFile final : public COOXMLPasswordVerifier {
 public:
  COOXMLProtectedFile();

  // Reads the compound file and its encryption description. A second call raises
  // ErrorInvalidUse; a file without a readable description raises ErrorInvalidFormat.
  bool Open(IStream* stream);
  // Open under the name the package uses.
  void Read(IStream* source) { Open(source); }
  // Writes the plaintext package to `output`. A wrong password raises ErrorInvalidParam.
  void DecryptPackage(const char16_t* password, IStream* output);
  // The same with one password check: a wrong password answers false and writes nothing.
  bool Decrypt(const char16_t* password, IStream* target);

  // The loaded description shown as one would list it.
  EncryptionSummary Describe() const;

 private:
  ~COOXMLProtectedFile() override;

  // Decrypts the package under a checked key.
  void DecryptWithKey(const ByteBuffer& key, IStream* output);

  std::unique_ptr<CCompoundFile> m_file;
};

}  // namespace CFB
}  // namespace TQ
