#pragma once
// The part of password and public-key security that both share: the crypt filters by name, key
// length, algorithm, permissions and the metadata flag; the common entries of the Encrypt
// dictionary, read and written; the file key handed to the filters.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/standard_security.h"
#include "engine/security/handlers/standard_security_handler.h"

namespace TQ {
namespace PDF {

class IDictionary;

// Compares PDF version texts: the first three characters, then the length.
int CompareVersion(const AString& a, const char* b);

class CStandardSecurityBase : public CBaseMemObject {
 public:
  // The file key handed to the filters; empty until a password or certificate was accepted or
  // the handler was written.
  const ByteBuffer& GetFileKey() const { return m_fileKey; }
  // The key length in bits that the file's entries give (read handlers), or that is written.
  int32_t GetFileKeyLength() const { return m_keyLength; }
  // V and R as read or last written.
  int32_t GetVersionNumber() const { return m_version; }
  int32_t GetRevision() const { return m_revision; }
  // The Encrypt dictionary of a handler read from a file; null for a new handler.
  IDictionary* GetEncryptDictionary() const { return m_encrypt; }

 protected:
  explicit CStandardSecurityBase(const char* filterName) : m_filterName(filterName) {}
  ~CStandardSecurityBase() override = default;

  bool IsReadHandler() const { return m_encrypt != nullptr; }
  CCryptoFilter* FindFilter(std::string_view name) const;
  CCryptoFilter* SelectFilter(int32_t kind) const;

  int32_t AlgorithmValue() const;
  void ChangeAlgorithm(int32_t algorithm);
  int32_t KeyLengthValue() const;
  void ChangeKeyLength(int32_t bits);
  uint32_t PermissionsValue() const { return m_permissions & PermissionAll; }
  void ChangePermissions(uint32_t permissions);
  void ChangeEncryptMetadata(bool encrypt);

  // Reads the common entries; `lengthInBits` is false for password security, whose crypt filters
  // may give their Length in bytes.
  void ReadEncryptDictionary(IDictionary* encrypt, bool lengthInBits);
  // Registers the crypt filters a dictionary names (V 1 and 2: the default filter), in the
  // direction given; filters keep no key.
  void ReadCryptFilters(IDictionary* dictionary, bool lengthInBits, bool encrypt);
  // The common entries of a new Encrypt dictionary, or null when the algorithm is 0. Chooses V
  // and R, raises `version` and `extensionLevel` to what they need and creates the default
  // filter for writing.
  IDictionary* WriteEncryptDictionary(IDictionary* trailer, AString& version, int32_t& extensionLevel,
                                      bool publicKey);
  // Raises a version and extension level to what V and R need.
  static void RaiseVersion(int32_t v, int32_t r, bool aes, AString& version, int32_t& extensionLevel);

  void SetFileKey(const ByteBuffer& key);
  void GrantFullAccess() { m_permissions |= PermissionFullAccess; }

  tq_map<AString, ISmartPtr<CCryptoFilter>> m_filters;
  ISmartPtr<CCryptoFilter> m_defaultFilter;
  // The dictionary whose StrF, StmF and EFF choose the filters: the Encrypt dictionary of a read
  // handler, or the one last written from a kept state.
  IDictionary* m_filterDictionary = nullptr;
  IDictionary* m_encrypt = nullptr;
  bool m_encryptMetadata = true;
  bool m_hasFileKey = false;
  // New handlers encrypt with AES-256.
  int32_t m_keyLength = 256;
  int32_t m_algorithm = CryptAES;
  uint32_t m_permissions = 0xF3E;
  // P as read or written, a 32-bit pattern.
  uint32_t m_pValue = 0;
  int32_t m_version = 0;
  int32_t m_revision = 0;
  AString m_filterName;
  ByteBuffer m_fileKey;
  // Cleared by every change of algorithm, key length, permissions or metadata flag: the concrete
  // handler then no longer writes what it kept from an earlier state.
  bool m_unchanged = true;
};

template <class I>
class CStandardSecurityT : public IStandardSecurityHandler, public I, public CStandardSecurityBase {
 public:
  // IStandardSecurityHandler
  ICryptoFilter* GetCryptFilterByName(std::string_view name) override { return FindFilter(name); }
  ICryptoFilter* GetCryptFilter(int32_t kind) override { return SelectFilter(kind); }
  bool HasFileKey() const override { return m_hasFileKey; }
  void Destroy() override { delete this; }

  // IStandardSecurity
  bool HasFullAccess() const override { return (m_permissions & PermissionFullAccess) != 0; }
  int32_t GetAlgorithm() const override { return AlgorithmValue(); }
  void SetAlgorithm(int32_t algorithm) override { ChangeAlgorithm(algorithm); }
  int32_t GetKeyLength() const override { return KeyLengthValue(); }
  void SetKeyLength(int32_t bits) override { ChangeKeyLength(bits); }
  uint32_t GetPermissions() const override { return PermissionsValue(); }
  void SetPermissions(uint32_t permissions) override { ChangePermissions(permissions); }
  bool GetEncryptMetadata() const override { return m_encryptMetadata; }
  void SetEncryptMetadata(bool encrypt) override { ChangeEncryptMetadata(encrypt); }

 protected:
  explicit CStandardSecurityT(const char* filterName) : CStandardSecurityBase(filterName) {}
  ~CStandardSecurityT() override = default;
};

}  // namespace PDF
}  // namespace TQ
