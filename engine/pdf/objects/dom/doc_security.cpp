#include "engine/pdf/objects/dom/doc_security.h"

#include <algorithm>
#include <atomic>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/security_handler_factory.h"
#include "engine/pdf/objects/dom/stream_encryption.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/xref/cross_reference.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/password_security.h"

namespace TQ {
namespace PDF {

namespace {

std::atomic<ISecurityHandlerFactory*> g_factory{nullptr};
std::atomic<uint64_t> g_handlerStamps{0};

uint64_t NextHandlerStamp() { return ++g_handlerStamps; }

void LogText(int32_t level, const char* text, const AString& a = {}, const AString& b = {}) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: " << text;
  if (!a.empty() || !b.empty()) line << a << " Subfilter=" << b;
  line << "\n";
}

AString NameOf(IDictionary* dictionary, const char* key) {
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  return name ? name->GetValue() : AString();
}

bool IsPublicKeySubFilter(const AString& name) {
  return name == "adbe.pkcs7.s3" || name == "adbe.pkcs7.s4" || name == "adbe.pkcs7.s5";
}

}  // namespace

bool WStrEqual(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

CDocSecurity::CDocSecurity() = default;

CDocSecurity::~CDocSecurity() {
  // The handlers go before what keeps their callbacks alive.
  m_read.reset();
  m_write.reset();
}

void CDocSecurity::SetReadHandler(SecurityHandlerPtr<> handler) {
  m_read = std::move(handler);
  m_readStamp = m_read ? NextHandlerStamp() : 0;
}

void CDocSecurity::SetWriteHandler(SecurityHandlerPtr<> handler) {
  m_write = std::move(handler);
  m_writeStamp = m_write ? NextHandlerStamp() : 0;
}

void CDocSecurity::SetHandlerFactory(ISecurityHandlerFactory* factory) { g_factory.store(factory); }

ISecurityHandlerFactory* CDocSecurity::GetHandlerFactory() {
  if (ISecurityHandlerFactory* factory = g_factory.load()) return factory;
  // The application object installs the handlers when it is made.
  CApp::Instance();
  return g_factory.load();
}

int32_t CDocSecurity::GetSecurityKind() { return m_current == kUnchanged ? m_detected : m_current; }

IStandardSecurity* CDocSecurity::GetStandardSecurity() {
  const int32_t kind = GetSecurityKind();
  if (kind != SecurityPassword && kind != SecurityPublicKey) ThrowEngineError(ErrorDocSecurity);
  IStandardSecurityHandler* handler = m_current == kUnchanged ? m_read.get() : m_write.get();
  auto* security = dynamic_cast<IStandardSecurity*>(handler);
  if (!security) ThrowEngineError(ErrorDocSecurity);
  return security;
}

ISmartPtr<IStr> CDocSecurity::EntryName(const char* key) const {
  IName* name = m_encrypt ? m_encrypt->GetName(key) : nullptr;
  if (!name) return nullptr;
  // Names are bytes; each byte becomes one code unit.
  WString text;
  for (char c : name->GetValue()) text.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  return CRefString::CreateFromWide(text);
}

ISmartPtr<IStr> CDocSecurity::GetFilterName() { return EntryName("Filter"); }

ISmartPtr<IStr> CDocSecurity::GetSubFilterName() { return EntryName("SubFilter"); }

void CDocSecurity::SetSecurity(int32_t kind) {
  // The new handler is complete before the old one goes: a refused change leaves the security
  // chosen before it in force, handler and kind together.
  SecurityHandlerPtr<> handler;
  if (kind == SecurityPassword) {
    ISecurityHandlerFactory* factory = GetHandlerFactory();
    if (!factory) ThrowEngineError(ErrorDocSecurity);
    if (m_detected == SecurityPassword && m_read) {
      handler = factory->CopyPasswordSecurity(m_read.get(), false);
    } else {
      handler = factory->NewPasswordSecurity();
    }
  } else if (kind == SecurityPublicKey) {
    ISecurityHandlerFactory* factory = GetHandlerFactory();
    if (!factory) ThrowEngineError(ErrorDocSecurity);
    handler = factory->NewPublicKeySecurity();
  } else if (kind != SecurityNone) {
    ThrowEngineError(ErrorInvalidUse);
  }
  SetWriteHandler(std::move(handler));
  m_writeKeeper = nullptr;
  if (m_dom) m_dom->SetModified(ModifyReasonEdit);
  m_current = kind;
}

void CDocSecurity::SetCustomSecurity(ICryptoHandler* callback) { SetCustomSecurity(callback, nullptr); }

void CDocSecurity::SetCustomSecurity(ICryptoHandler* callback, ISmartPtr<IRefObject> keeper) {
  if (!callback) return;
  ISecurityHandlerFactory* factory = GetHandlerFactory();
  if (!factory) ThrowEngineError(ErrorDocSecurity);
  if (m_detected == SecurityCustomPending) {
    if (!m_encrypt) ThrowEngineError(ErrorDocSecurity);
    // Refused by the application: ErrorDocSecurity, and the document stays as it was.
    SetReadHandler(factory->OpenCustomSecurity(m_encrypt, callback));
    m_pending = nullptr;
    m_callback = callback;
    m_callbackKeeper = std::move(keeper);
    m_detected = SecurityCustom;
    return;
  }
  IObjectFactory* objects = m_dom ? m_dom->GetObjectStorage() : nullptr;
  if (!objects) ThrowEngineError(ErrorInvalidUse);
  SecurityHandlerPtr<> handler =
      factory->NewCustomSecurity(objects->CreateDictionary(nullptr, false), callback);
  SetWriteHandler(std::move(handler));
  m_writeKeeper = std::move(keeper);
  if (m_dom) m_dom->SetModified(ModifyReasonEdit);
  m_current = SecurityCustom;
}

void CDocSecurity::Detect(IDictionary* trailer) {
  SetReadHandler(nullptr);
  m_pending = nullptr;
  m_callback = nullptr;
  m_callbackKeeper = nullptr;
  m_detected = SecurityNone;
  m_encrypt = nullptr;
  // The file being read is the one whose security later revisions must keep.
  m_rewritten = false;
  m_rewrittenFingerprint.clear();
  if (!trailer) return;
  IDictionary* encrypt = nullptr;
  {
    // The Encrypt dictionary is never encrypted itself.
    m_detecting = true;
    try {
      encrypt = trailer->GetDictionary("Encrypt");
    } catch (...) {
      m_detecting = false;
      throw;
    }
    m_detecting = false;
  }
  if (!encrypt) {
    // An Encrypt entry that leads nowhere still says that the data is encrypted.
    if (trailer->Get("Encrypt")) ThrowEngineError(ErrorDocSecurity);
    return;
  }
  m_encrypt = encrypt;
  const AString filter = NameOf(encrypt, "Filter");
  if (filter.empty()) ThrowEngineError(ErrorDocSecurity);
  const AString subFilter = NameOf(encrypt, "SubFilter");

  if (filter == "Standard") {
    LogText(3, "Document has password security.");
    ISecurityHandlerFactory* factory = GetHandlerFactory();
    if (!factory) ThrowEngineError(ErrorDocSecurity);
    AString id;
    const AString* idPointer = nullptr;
    if (IArray* ids = trailer->GetArray("ID"); ids && ids->GetCount() > 0) {
      if (IString* first = ids->GetStringAt(0)) {
        id = first->GetValue();
        idPointer = &id;
      }
    }
    SetReadHandler(factory->ReadPasswordSecurity(encrypt, idPointer));
    m_detected = SecurityPassword;
    return;
  }
  ISecurityHandlerFactory* factory = GetHandlerFactory();
  if (!factory) ThrowEngineError(ErrorDocSecurity);
  if (IsPublicKeySubFilter(subFilter)) {
    LogText(3, "Document has Public Key security.");
    SetReadHandler(factory->ReadPublicKeySecurity(encrypt));
    m_detected = SecurityPublicKey;
    return;
  }
  LogText(2, "Document has custom security: Filter=", filter, subFilter);
  // Nothing can be read until the application supplies its handler (SetCustomSecurity).
  m_pending = factory->CreatePendingFilter();
  m_detected = SecurityCustomPending;
}

void CDocSecurity::Reset() {
  SetReadHandler(nullptr);
  SetWriteHandler(nullptr);
  m_pending = nullptr;
  m_callback = nullptr;
  m_callbackKeeper = nullptr;
  m_writeKeeper = nullptr;
  m_detected = SecurityNone;
  m_current = kUnchanged;
}

IStandardSecurityHandler* CDocSecurity::GetHandler(bool create) {
  if (create && m_current == kUnchanged) {
    switch (m_detected) {
      case SecurityPassword: {
        ISecurityHandlerFactory* factory = GetHandlerFactory();
        if (!factory || !m_read) ThrowEngineError(ErrorDocSecurity);
        // Refuses unless the owner password was given: the same security is written again
        // only by someone allowed to change it.
        SetWriteHandler(factory->CopyPasswordSecurity(m_read.get(), true));
        m_writeKeeper = nullptr;
        m_current = SecurityPassword;
        break;
      }
      case SecurityCustom: {
        ISecurityHandlerFactory* factory = GetHandlerFactory();
        if (!factory || !m_encrypt || !m_callback) ThrowEngineError(ErrorDocSecurity);
        // The application's handler writes the file's Encrypt dictionary again.
        SetWriteHandler(factory->NewCustomSecurity(m_encrypt, m_callback));
        m_writeKeeper = m_callbackKeeper;
        m_current = SecurityCustom;
        break;
      }
      // Read with a certificate, or with custom security no handler was given for: saved only
      // after the application has chosen the security anew.
      case SecurityCustomPending:
      case SecurityPublicKey:
        ThrowEngineError(ErrorDocSecurity);
      default:
        break;
    }
  }
  return m_write.get();
}

CDocSecurity::StreamKeyMap& CDocSecurity::OpenStreamKeyMap(bool activate) {
  if (activate) m_keyMapActive = true;
  return m_keyMap;
}

bool CDocSecurity::GetStreamKey(IObject* stream, uint32_t& objectNumber, uint32_t& generation) const {
  if (!m_keyMapActive) return false;
  auto it = m_keyMap.find(stream);
  if (it == m_keyMap.end()) return false;
  objectNumber = it->second.first;
  generation = it->second.second;
  return true;
}

IStringDecryptor* CDocSecurity::GetStringDecryptor() {
  return m_detected == SecurityNone ? nullptr : static_cast<IStringDecryptor*>(this);
}

void CDocSecurity::DecryptString(AString& value, uint32_t objNum, uint32_t generation) {
  if (m_detecting || m_detected == SecurityNone) return;
  ICryptoFilter* filter = m_read ? m_read->GetCryptFilter(CryptDataString) : m_pending.Get();
  if (filter) filter->ProcessString(value, objNum, generation);
}

bool CDocSecurity::HasOwnerAccess() const {
  auto* security = dynamic_cast<IStandardSecurity*>(m_read.get());
  return security && security->HasFullAccess();
}

bool CDocSecurity::CanDecrypt() const {
  if (m_detected == SecurityNone) return true;
  return m_read && m_read->HasFileKey();
}

bool CDocSecurity::GetStreamFilter(IDictionary* stream, ICryptoFilter*& filter) {
  filter = nullptr;
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // Cross-reference streams are never encrypted.
  if (NameOf(stream, "Type") == "XRef") return true;
  if (!m_read) {
    filter = m_pending.Get();
    return filter != nullptr;
  }
  AString own;
  if (GetOwnCryptFilterName(stream, own)) {
    filter = m_read->GetCryptFilterByName(own);
    return true;
  }
  const AString type = NameOf(stream, "Type");
  int32_t kind = CryptDataStream;
  if ((stream->GetFlags() & FlagEmbeddedFile) || type == "EmbeddedFile") {
    kind = CryptDataEmbeddedFile;
  } else if (type == "Metadata") {
    kind = CryptDataMetadata;
  }
  filter = m_read->GetCryptFilter(kind);
  return true;
}

void CDocSecurity::PrepareSave(IDictionary* trailer, IDictionary* catalog, AString& version, bool adjust,
                               bool incremental) {
  if (!trailer) ThrowEngineError(ErrorInvalidParam);
  IStandardSecurityHandler* handler = GetHandler(true);
  IDictionary* encrypt = nullptr;
  ISecurityHandlerFactory* factory = GetHandlerFactory();
  // Keeping the file's password security needs only the password that opened it; removing or
  // changing it needs the owner's access. A certificate recipient has the owner's access only
  // when its envelope grants full access, so a restricted recipient cannot write the document
  // out decrypted or under security of its own choosing.
  if ((m_detected == SecurityPassword || m_detected == SecurityPublicKey) && !HasOwnerAccess() &&
      !(handler && factory && factory->KeepsSecurity(handler)))
    ThrowEngineError(ErrorDocSecurity);
  if (handler) {
    if (factory) factory->BeginSave(handler, incremental);
    const int32_t before = GetAdbeExtensionLevel(catalog);
    int32_t level = before;
    encrypt = handler->Write(trailer, version, level, adjust);
    if (incremental) {
      // The appended revision must decrypt as the revisions before it: the file's key and
      // methods, from the file as read or as the last full save wrote it.
      const AString written = encrypt && factory ? factory->DecryptionFingerprint(handler) : AString();
      const AString file =
          m_rewritten ? m_rewrittenFingerprint
                      : (m_read && factory ? factory->DecryptionFingerprint(m_read.get()) : AString());
      if (written.empty() || written != file) ThrowEngineError(ErrorInvalidUse);
    }
    if (encrypt && level != before) {
      // Without the catalog to carry it, the file would not say what its security needs.
      if (!catalog) ThrowEngineError(ErrorDocSecurity);
      SetAdbeExtensionLevel(catalog, level);
    }
  }
  if (!encrypt) {
    // Revisions in clear cannot follow encrypted ones.
    const bool fileEncrypted = m_rewritten ? !m_rewrittenFingerprint.empty() : m_read != nullptr;
    if (incremental && fileEncrypted) ThrowEngineError(ErrorInvalidUse);
    m_pendingFingerprint.clear();
    trailer->Remove("Encrypt");
    return;
  }
  if (!incremental) m_pendingFingerprint = factory ? factory->DecryptionFingerprint(handler) : AString();
  trailer->Set("Encrypt", trailer->GetObjectFactory()->CreateReference(encrypt));
}

void CDocSecurity::CommitFullSave() {
  m_rewritten = true;
  m_rewrittenFingerprint = m_pendingFingerprint;
}

void CDocSecurity::RecordStreamKeys(CXRefTable& xref, IXRefLoader& loader) {
  if (!m_read || m_keyMapActive) return;
  xref.CollectEncryptedStreams(OpenStreamKeyMap(true), loader);
}

int32_t CDocSecurity::GetAdbeExtensionLevel(IDictionary* catalog) {
  IDictionary* extensions = catalog ? catalog->GetDictionary("Extensions") : nullptr;
  if (!extensions) return 0;
  IObject* adbe = extensions->GetResolved("ADBE");
  auto levelOf = [](IObject* entry) -> int32_t {
    if (!entry || entry->GetType() != ObjectDictionary) return 0;
    INumeric* level = static_cast<IDictionary*>(entry)->GetNumeric("ExtensionLevel");
    return level ? level->GetInt() : 0;
  };
  if (adbe && adbe->GetType() == ObjectArray) {
    // Several extensions of one developer: the highest level counts.
    auto* list = static_cast<IArray*>(adbe);
    int32_t highest = 0;
    for (uint32_t i = 0; i < list->GetCount(); ++i)
      highest = std::max(highest, levelOf(list->GetResolvedAt(i)));
    return highest;
  }
  return levelOf(adbe);
}

void CDocSecurity::SetAdbeExtensionLevel(IDictionary* catalog, int32_t level) {
  if (!catalog) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = catalog->GetObjectFactory();
  IDictionary* extensions = catalog->GetDictionary("Extensions");
  if (!extensions) {
    extensions = factory->CreateDictionary(nullptr, false);
    catalog->Set("Extensions", extensions);
  }
  IDictionary* adbe = factory->CreateDictionary(nullptr, false);
  adbe->Set("BaseVersion", factory->CreateName("1.7", true, false));
  adbe->Set("ExtensionLevel", factory->CreateInteger(static_cast<uint32_t>(level < 0 ? 0 : level)));
  extensions->Set("ADBE", adbe);
}

}  // namespace PDF
}  // namespace TQ
