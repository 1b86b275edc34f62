#pragma once
// The standard security handler (Filter "Standard"): tests the owner and user passwords of a file
// read with it and gives the file key to its crypt filters; writes O, U (and OE, UE, Perms) for
// the passwords, permissions, algorithm and key length chosen for a save.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/security/handlers/crypt_filter_dictionary.h"
#include "engine/security/handlers/password_security.h"
#include "engine/security/handlers/standard_password.h"
#include "engine/security/handlers/standard_security_t.h"

namespace TQ {
namespace PDF {

class IObjectFactory;

class CSecurityPassword final : public CStandardSecurityT<IPasswordSecurity> {
 public:
  // A new handler: AES-256, all permissions, empty passwords.
  static SecurityHandlerPtr<CSecurityPassword> Create();

  // Makes this a handler read from a file: `encrypt` is the Encrypt dictionary, `id` the first
  // element of the trailer's ID (null when there is none). Unsupported V and R pairs raise
  // ErrorDocSecurity.
  void Read(IDictionary* encrypt, const AString* id);

  // Tests of prepared password bytes (CStandardPassword::Prepare); a success gives the file key
  // to the filters, and the owner test grants full access too.
  bool TestOwnerPassword(const AString& password);
  bool TestUserPassword(const AString& password);

  // A new handler for saving with the same security: algorithm, key length, permissions, metadata
  // flag and the passwords it holds. While none of them is changed, its writes keep the file key
  // and the Encrypt dictionary of this handler, so that an incremental save leaves the older
  // revisions readable. A handler whose strings and streams both pass unencrypted raises
  // ErrorInvalidParam.
  SecurityHandlerPtr<CSecurityPassword> CopyForSaving() const;
  // Whether writes keep the file key and Encrypt dictionary of the handler this was copied from.
  bool KeepsEntries() const { return m_hasKept && m_unchanged; }
  // Whether the next Write is for a whole file (a full save) rather than an appended revision.
  void SetWholeFileSave(bool whole) { m_wholeFileSave = whole; }

  // IPasswordSecurity
  bool SetOwnerPassword(const char16_t* password) override;
  bool SetUserPassword(const char16_t* password) override;
  ISmartPtr<IPasswordVerifier> CreatePasswordVerifier() override;

  // IStandardSecurityHandler
  IDictionary* Write(IDictionary* trailer, AString& version, int32_t& extensionLevel, bool adjust) override;

 private:
  // Runs the password test, and once more with a 128-bit key where the file leaves the RC4 key
  // length to be guessed; the length that worked stays.
  template <class Test>
  bool WithGuessedKeyLength(Test&& test);
  // RC4 of V2 whose Encrypt dictionary has no Length: the key may have 40 or 128 bits.
  bool GuessesKeyLength() const;
  // The entries of an Encrypt dictionary together with its file key, written again as they are
  // while the security does not change.
  struct KeptEncryption {
    ByteBuffer fileKey;
    AString documentId;
    int32_t v = 0;
    int32_t r = 0;
    int32_t length = -1;
    uint32_t p = 0;
    AString o, u, oe, ue, perms;
    bool hasEncryptMetadata = false;
    bool encryptMetadata = true;
    tq_vector<CryptFilterEntry> filters;
    AString strF, stmF, eff;
  };

  CSecurityPassword() : CStandardSecurityT("StdCF") {}
  ~CSecurityPassword() override;

  StandardPasswordData Data() const;
  // Sets a password of a new handler.
  void StorePassword(WString& slot, int32_t flag, const char16_t* password);
  static KeptEncryption Snapshot(IDictionary* encrypt);
  static IDictionary* Emit(const KeptEncryption& kept, IObjectFactory* factory);
  // The kept entries of revisions 2 to 4 for another document ID: new file key and U.
  void RekeyKept(const AString& documentId);
  IDictionary* WriteKept(IDictionary* trailer, AString& version, int32_t& extensionLevel);
  IDictionary* WriteNew(IDictionary* trailer, AString& version, int32_t& extensionLevel);

  WString m_ownerPassword;
  WString m_userPassword;
  AString m_ownerHash, m_userHash, m_ownerKey, m_userKey;  // O, U, OE, UE
  AString m_documentId;
  int32_t m_passwordFlags = 0;  // 1 owner, 2 user
  bool m_hasKept = false;
  bool m_wholeFileSave = false;
  // A copy of a handler opened without the user password: it cannot write new entries until
  // one is set, because they would protect the file with an empty user password.
  bool m_userPasswordUnknown = false;
  // The user password's bytes as the file takes them (revisions 2 to 4): the bytes that passed
  // the user test, or the padded form recovered from O by an owner password.
  AString m_recoveredUser;
  KeptEncryption m_kept;
};

}  // namespace PDF
}  // namespace TQ
