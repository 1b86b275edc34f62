#pragma once
// The security state of a document: which kind of encryption its trailer announces, the
// handler that decrypts what is read and the handler that encrypts what is written. It does no
// cryptography itself; the handlers of the security library do, reached through the factory it
// installs (security_handler_factory.h).

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/security/handlers/standard_security_handler.h"

namespace TQ {

class IStr;

namespace PDF {

class CXRefTable;
class ICryptoFilter;
class IDictionary;
class IDOMService;
class IObject;
class IStandardSecurity;
class IXRefLoader;
class ISecurityHandlerFactory;

// 0 none, 1 custom security found in the file without an application handler yet, 2 password,
// 3 public key, 4 custom security with an application handler.
enum SecurityKind : int32_t {
  SecurityNone = 0,
  SecurityCustomPending = 1,
  SecurityPassword = 2,
  SecurityPublicKey = 3,
  SecurityCustom = 4,
};

// The application's side of custom security (engine/security/handlers/crypto_event.h).
class ICryptoHandler;

class IDocSecurity {
 public:
  virtual int32_t GetSecurityKind() = 0;
  // The password or public-key security in force; ErrorDocSecurity for the other kinds.
  virtual IStandardSecurity* GetStandardSecurity() = 0;
  // The Encrypt dictionary's Filter and SubFilter as new counted strings; null without them.
  virtual ISmartPtr<IStr> GetFilterName() = 0;
  virtual ISmartPtr<IStr> GetSubFilterName() = 0;
  // Chooses the security of the next save: 0 none, 2 password, 3 public key (else
  // ErrorInvalidUse).
  virtual void SetSecurity(int32_t kind) = 0;
  virtual void SetCustomSecurity(ICryptoHandler* callback) = 0;

 protected:
  ~IDocSecurity() = default;
};

class IDocSecurityEx : public IDocSecurity {
 public:
  virtual int32_t GetDetectedKind() = 0;
  virtual ~IDocSecurityEx() = default;
  virtual void Nothing() {}
};

// True only when both texts are given and equal code unit by code unit.
bool WStrEqual(const char16_t* a, const char16_t* b);

class CDocSecurity final : public IDocSecurityEx, private IStringDecryptor {
 public:
  // The older names of the kinds, kept for the document's callers.
  enum Kind : int32_t {
    KindNone = SecurityNone,
    KindCustomPending = SecurityCustomPending,
    KindPassword = SecurityPassword,
    KindPublicKey = SecurityPublicKey,
    KindCustom = SecurityCustom
  };
  // The kind a document keeps while the application has not chosen another.
  static constexpr int32_t kUnchanged = 1;

  using StreamKeyMap = tq_map<IObject*, std::pair<uint32_t, uint32_t>>;

  CDocSecurity();
  ~CDocSecurity() override;
  CDocSecurity(const CDocSecurity&) = delete;
  CDocSecurity& operator=(const CDocSecurity&) = delete;

  // Installed once by the security library, when the application object is made; null
  // uninstalls until the next install.
  static void SetHandlerFactory(ISecurityHandlerFactory* factory);
  static ISecurityHandlerFactory* GetHandlerFactory();

  // The owning document, set right after construction.
  void SetDocumentService(IDOMService* dom) { m_dom = dom; }

  // IDocSecurity
  int32_t GetSecurityKind() override;
  IStandardSecurity* GetStandardSecurity() override;
  ISmartPtr<IStr> GetFilterName() override;
  ISmartPtr<IStr> GetSubFilterName() override;
  void SetSecurity(int32_t kind) override;
  void SetCustomSecurity(ICryptoHandler* callback) override;
  // The same, for a callback whose lifetime `keeper` holds: the handlers built over the callback
  // keep a plain pointer to it, so the keeper is held as long as they may call it.
  void SetCustomSecurity(ICryptoHandler* callback, ISmartPtr<IRefObject> keeper);
  // IDocSecurityEx
  int32_t GetDetectedKind() override { return m_detected; }

  // Recognises the security of the file from the trailer's Encrypt dictionary.
  void Detect(IDictionary* trailer);
  // Drops both handlers before the document shows another revision.
  void Reset();
  // The handler for writing; with `create`, made from the read handler first while the
  // application has not chosen other security (ErrorDocSecurity when the passwords that
  // saving needs were not given).
  IStandardSecurityHandler* GetHandler(bool create);
  IStandardSecurityHandler* GetReadHandler() const { return m_read.get(); }
  // A number unique in the process for the handler now in the read (or the write) place, 0 when
  // the place is empty: whoever keeps a handler's address compares it before using the address
  // again, since a replaced handler is gone.
  uint64_t GetHandlerStamp(bool forWriting) const { return forWriting ? m_writeStamp : m_readStamp; }
  ICryptoFilter* GetPendingFilter() const { return m_pending.Get(); }
  bool HasStreamKeyMap() const { return m_keyMapActive; }
  StreamKeyMap& OpenStreamKeyMap(bool activate);
  bool GetStreamKey(IObject* stream, uint32_t& objectNumber, uint32_t& generation) const;

  // The kind in force (GetSecurityKind).
  int32_t GetKind() { return GetSecurityKind(); }
  // The decryptor the parser calls for every string it reads; null for an unencrypted file.
  IStringDecryptor* GetStringDecryptor();
  // Whether encrypted data can be read: no encryption, or a handler that has its key.
  bool CanDecrypt() const;
  // Whether the file was opened with its owner's access (the owner password), which removing
  // or changing its security needs.
  bool HasOwnerAccess() const;
  // The crypt filter that decrypts the data of `stream` as read: the filter its own Crypt
  // filter names, else the embedded-file, metadata or stream filter; null when the file keeps
  // such data in clear. False when there is no handler to decrypt with.
  bool GetStreamFilter(IDictionary* stream, ICryptoFilter*& filter);

  // Save preparation: the Encrypt entry of `trailer` from the handler for writing (created when
  // the security is unchanged), or no Encrypt entry without one. `version` and the ADBE
  // extension level of `catalog` (may be null) are raised when the security needs more. An
  // `incremental` save must encrypt exactly as the file does, since the revisions it appends
  // to stay as they are: other security raises ErrorInvalidUse (a full save can change it).
  // A file read with password security keeps it with either password; removing or changing it
  // needs the owner password (ErrorDocSecurity).
  void PrepareSave(IDictionary* trailer, IDictionary* catalog, AString& version, bool adjust,
                   bool incremental);
  // Once a full save has written the document's file: the revisions appended to it from now on
  // must keep the security that save wrote, no longer that of the file as read.
  void CommitFullSave();
  // Before a full save of a document read encrypted: records the numbers every stream had
  // when it was read, because their data stays encrypted with keys made from those numbers.
  void RecordStreamKeys(CXRefTable& xref, IXRefLoader& loader);

  // The ExtensionLevel of the catalog's ADBE developer extension (0 when absent), and writing it.
  static int32_t GetAdbeExtensionLevel(IDictionary* catalog);
  static void SetAdbeExtensionLevel(IDictionary* catalog, int32_t level);

 private:
  void DecryptString(AString& value, uint32_t objNum, uint32_t generation) override;
  ISmartPtr<IStr> EntryName(const char* key) const;
  void SetReadHandler(SecurityHandlerPtr<> handler);
  void SetWriteHandler(SecurityHandlerPtr<> handler);

  IDictionary* m_encrypt = nullptr;
  IDOMService* m_dom = nullptr;
  int32_t m_detected = SecurityNone;
  int32_t m_current = kUnchanged;
  SecurityHandlerPtr<> m_read;
  SecurityHandlerPtr<> m_write;
  ISmartPtr<ICryptoFilter> m_pending;
  // The application's handler of custom security read from the file: saving unchanged writes
  // with it again. Kept alive by the application.
  ICryptoHandler* m_callback = nullptr;
  // What keeps m_callback, and the callback of the custom handler for writing, alive.
  ISmartPtr<IRefObject> m_callbackKeeper;
  ISmartPtr<IRefObject> m_writeKeeper;
  uint64_t m_readStamp = 0;
  uint64_t m_writeStamp = 0;
  bool m_keyMapActive = false;
  // While the Encrypt dictionary itself is read, strings pass unchanged.
  bool m_detecting = false;
  StreamKeyMap m_keyMap;
  // Set by a full save: the file is then the one written, and its fingerprint (the handler
  // factory's DecryptionFingerprint; empty for a file in clear) is what incremental saves must
  // match. The pending one is taken by each full save's preparation.
  bool m_rewritten = false;
  AString m_rewrittenFingerprint;
  AString m_pendingFingerprint;
};

}  // namespace PDF
}  // namespace TQ
