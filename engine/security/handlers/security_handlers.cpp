/*
 * Gives the document model one factory through which it creates, opens, copies and questions
 * security handlers without knowing their classes. Creators do the steps that can throw while the
 * concrete pointer still owns the handler, and release it into the general pointer only
 * afterwards, so a failure does not leak it. The questions about saving and keys use dynamic_cast
 * to find out whether they face a password handler.
 */
#include "engine/security/handlers/security_handlers.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/security_handler_factory.h"
#include "engine/security/crypto/encoder_sha.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/security_custom.h"
#include "engine/security/handlers/security_password.h"
#include "engine/security/handlers/security_pki.h"

namespace TQ {
namespace PDF {

namespace {

class CSecurityHandlerFactory final : public ISecurityHandlerFactory {
 public:
  SecurityHandlerPtr<> ReadPasswordSecurity(IDictionary* encrypt, const AString* id) override {
    SecurityHandlerPtr<CSecurityPassword> handler = CSecurityPassword::Create();
    handler->Read(encrypt, id);
    return SecurityHandlerPtr<>(handler.release());
  }

  SecurityHandlerPtr<> NewPasswordSecurity() override {
    return SecurityHandlerPtr<>(CSecurityPassword::Create().release());
  }

  SecurityHandlerPtr<> CopyPasswordSecurity(IStandardSecurityHandler* source, bool unchangedSave) override {
    // The cast gives null for another kind of handler as well as for a null source, so both end in
    // ErrorInvalidParam.
    auto* password = dynamic_cast<CSecurityPassword*>(source);
    if (!password) ThrowEngineError(ErrorInvalidParam);
    SecurityHandlerPtr<CSecurityPassword> copy = password->CopyForSaving();
    // Keeping the file's security needs the password that opened it, either one: the copy then
    // writes the entries and key it kept from the file.
    if (unchangedSave && !copy->KeepsEntries()) ThrowEngineError(ErrorDocSecurity);
    return SecurityHandlerPtr<>(copy.release());
  }

  bool KeepsSecurity(IStandardSecurityHandler* handler) override {
    auto* password = dynamic_cast<CSecurityPassword*>(handler);
    return password && password->KeepsEntries();
  }

  // The flag reaches CSecurityPassword::Write, which renews kept entries of revision 5 and above
  // only for a whole file; it therefore has to be set before Write. Other handlers ignore the
  // call.
  void BeginSave(IStandardSecurityHandler* handler, bool incremental) override {
    if (auto* password = dynamic_cast<CSecurityPassword*>(handler)) password->SetWholeFileSave(!incremental);
  }

  // SHA-256 over the file key followed by one method byte for each of the four data kinds, in a
  // fixed order. RC4 throughout adds 1, 1, 1, 1 and AES 2, 2, 2, 2, so the same key gives two
  // different fingerprints. An empty result means there is nothing to compare: no password
  // handler, or no file key yet.
  AString DecryptionFingerprint(IStandardSecurityHandler* handler) override {
    auto* password = dynamic_cast<CSecurityPassword*>(handler);
    if (!password || !password->HasFileKey()) return {};
    Encoders::CEncoderSHA sha(256);
    sha.UpdateBuffer(password->GetFileKey());
    // The same key under another method (RC4 and AES-128 derive it alike) decrypts nothing.
    for (int32_t kind : {CryptDataString, CryptDataStream, CryptDataMetadata, CryptDataEmbeddedFile}) {
      ICryptoFilter* filter = password->GetCryptFilter(kind);
      const auto* engine = dynamic_cast<CCryptoFilter*>(filter);
      // A missing filter counts like identity, 0; a filter that is not a CCryptoFilter has no
      // algorithm to ask for and is marked 0xFF.
      const uint8_t method = !filter || filter->IsIdentity()
                                 ? uint8_t{0}
                                 : static_cast<uint8_t>(engine ? engine->GetAlgorithm() : 0xFF);
      sha.Update(&method, 1);
    }
    ByteBuffer digest;
    sha.Final(digest);
    return digest.ToString();
  }

  // This filter has no file key, so processing anything with it raises ErrorDocSecurity until
  // SetKey is called; the RC4 choice has no effect before that.
  ISmartPtr<ICryptoFilter> CreatePendingFilter() override {
    return ISmartPtr<ICryptoFilter>(CCryptoFilter::Create(CryptRC4, false));
  }

  SecurityHandlerPtr<> ReadPublicKeySecurity(IDictionary* encrypt) override {
    SecurityHandlerPtr<CSecurityPKI> handler = CSecurityPKI::Create();
    handler->Read(encrypt);
    return SecurityHandlerPtr<>(handler.release());
  }

  SecurityHandlerPtr<> NewPublicKeySecurity() override {
    return SecurityHandlerPtr<>(CSecurityPKI::Create().release());
  }

  SecurityHandlerPtr<> OpenCustomSecurity(IDictionary* encrypt, ICryptoHandler* handler) override {
    SecurityHandlerPtr<CSecurityCustom> custom = CSecurityCustom::Create(encrypt, handler, false);
    // The application decides here whether the document opens; on refusal the handler is destroyed
    // as the exception leaves.
    if (!custom->Open()) ThrowEngineError(ErrorDocSecurity);
    return SecurityHandlerPtr<>(custom.release());
  }

  // No open event is raised: the application is first asked when the dictionary is written or data
  // is encrypted.
  SecurityHandlerPtr<> NewCustomSecurity(IDictionary* encrypt, ICryptoHandler* handler) override {
    return SecurityHandlerPtr<>(CSecurityCustom::Create(encrypt, handler, true).release());
  }
};

// The documents' side is given the address of this object, so it has static lifetime; it holds no
// state that documents could share by accident.
CSecurityHandlerFactory g_handlers;

}  // namespace

void InstallSecurityHandlers() { CDocSecurity::SetHandlerFactory(&g_handlers); }

}  // namespace PDF
}  // namespace TQ
