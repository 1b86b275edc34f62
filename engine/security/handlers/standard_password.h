#pragma once
// The key and password computations of the standard (password) security: file keys, the O and U
// entries of revisions 2 to 4, and the salted hashes of revisions 5 and 6. Shared by the password
// handler, which acts on their results, and the password verifier, which only answers.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"

namespace TQ {
namespace PDF {

// What a password test needs of an Encrypt dictionary.
struct StandardPasswordData {
  AString ownerHash;     // O
  AString userHash;      // U
  AString ownerKey;      // OE
  AString userKey;       // UE
  AString documentId;    // the first element of the trailer's ID
  int32_t revision = 0;  // R
  bool encryptMetadata = true;
  int32_t keyLength = 0;     // bits
  uint32_t permissions = 0;  // P as a bit pattern
  // RC4 of V2 without Length: 40 bits by the rule, 128 bits when 40 fail.
  bool keyLengthGuessed = false;
};

class CStandardPassword {
 public:
  // The password as bytes to write for a revision: code page 1252 cut to 32 bytes for
  // revisions 2 to 4 (ErrorInvalidParam, and a log line, when that code page cannot carry the
  // password), UTF-8 cut to 127 bytes for 5 and 6. The caller wipes the result.
  static AString Prepare(const char16_t* password, int32_t revision);
  // The password followed by the standard padding, 32 bytes.
  static ByteBuffer Pad(const AString& password);

  // The file key length in bytes for revisions 2 to 4: 5 for revision 2, else the key length,
  // kept within 5 to 16.
  static uint32_t KeyBytes(int32_t revision, int32_t keyLengthBits);

  // Revisions 2 to 4: the file key of a user password (ErrorNotImplemented above revision 4).
  static ByteBuffer ComputeFileKey(const AString& password, const StandardPasswordData& data);
  // Revisions 2 to 4: the RC4 key made from an owner password.
  static ByteBuffer ComputeOwnerKey(const AString& ownerPassword, const StandardPasswordData& data);
  // Revisions 2 to 4: O from the owner password (the user password when the owner password is
  // empty) over the padded user password.
  static AString ComputeOwnerHash(const AString& ownerPassword, const AString& userPassword,
                                  const StandardPasswordData& data);
  // Revisions 2 to 4: U from the file key.
  static AString ComputeUserHash(const ByteBuffer& fileKey, const StandardPasswordData& data);
  // Revisions 2 to 4: the padded user password recovered from O with an owner password.
  static AString RecoverUserPassword(const AString& ownerPassword, const StandardPasswordData& data);

  // Revisions 2 to 4: true when `password` is the user password; the file key is delivered when
  // `fileKey` is given.
  static bool CheckUser(const AString& password, const StandardPasswordData& data, ByteBuffer* fileKey);
  static bool CheckOwner(const AString& password, const StandardPasswordData& data, ByteBuffer* fileKey);

  // Revisions 5 and 6: the 32-byte hash of a password, an 8-byte salt and the user data (the first
  // 48 bytes of U for owner hashes, empty for user hashes).
  static ByteBuffer Hash(const AString& password, const uint8_t* salt, const AString& userData,
                         int32_t revision);
  // Revisions 5 and 6: U at least 48 and UE exactly 32 bytes (O and OE for the owner test), else
  // ErrorDocSecurity. The file key is decrypted from UE (OE) when `fileKey` is given.
  static bool CheckUserSalted(const AString& password, const StandardPasswordData& data, ByteBuffer* fileKey);
  static bool CheckOwnerSalted(const AString& password, const StandardPasswordData& data,
                               ByteBuffer* fileKey);

  // Revisions 5 and 6: a hash entry (hash, validation salt, key salt; 48 bytes) and its wrapped
  // file key (32 bytes) for a password. `userData` is empty for U and the 48 bytes of U for O.
  static void MakeSaltedEntries(const AString& password, const AString& userData, const ByteBuffer& fileKey,
                                int32_t revision, AString& hash, AString& wrappedKey);
  // The 16 bytes of Perms: P, FF FF FF FF, "T" or "F", "adb" and four random bytes, encrypted
  // with the file key.
  static AString MakePerms(uint32_t permissions, bool encryptMetadata, const ByteBuffer& fileKey);
};

// The byte forms in which a password given to open a file is tried, wiped with this object:
// for revisions 2 to 4 its code page 1252 bytes when that code page carries it, then its UTF-8
// bytes when they differ (other writers use them); for 5 and 6 its UTF-8 bytes.
class CPasswordForms {
 public:
  CPasswordForms(const char16_t* password, int32_t revision);
  ~CPasswordForms();
  CPasswordForms(const CPasswordForms&) = delete;
  CPasswordForms& operator=(const CPasswordForms&) = delete;

  int32_t Count() const { return m_count; }
  const AString& operator[](int32_t i) const { return m_forms[i]; }

 private:
  AString m_forms[2];
  int32_t m_count = 0;
};

// Wipes a string when the scope ends, also while an exception unwinds.
class CWipeOnExit {
 public:
  explicit CWipeOnExit(AString& text) : m_text(text) {}
  ~CWipeOnExit() { SecureWipe(m_text); }
  CWipeOnExit(const CWipeOnExit&) = delete;
  CWipeOnExit& operator=(const CWipeOnExit&) = delete;

 private:
  AString& m_text;
};

}  // namespace PDF
}  // namespace TQ
