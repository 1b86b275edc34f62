/*
 * Connects the document model to password security through one factory object for the whole
 * process. Handlers leave the factory as owning pointers to the interface type, and handlers
 * passed back in are cast down to the concrete password class before their keys or passwords are
 * used. InstallSecurityHandlers registers the factory with CDocSecurity, which has to happen
 * before a document asks it for a handler.
 */
#include "engine/security/security_handlers.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/doc_security.h"
#include "engine/pdf/objects/security_handler_factory.h"
#include "engine/security/crypto_filter.h"
#include "engine/security/security_password.h"

namespace TQ {
namespace PDF {

namespace {

class CSecurityHandlerFactory final : public ISecurityHandlerFactory {
 public:
  SecurityHandlerPtr<> ReadPasswordSecurity(IDictionary* encrypt, const AString* id) override {
    SecurityHandlerPtr<CSecurityPassword> handler = CSecurityPassword::Create();
    // If Read throws, the owning pointer still destroys the half-read handler; ownership moves to
    // the interface pointer only afterwards.
    handler->Read(encrypt, id);
    return SecurityHandlerPtr<>(handler.release());
  }

  SecurityHandlerPtr<> NewPasswordSecurity() override {
    return SecurityHandlerPtr<>(CSecurityPassword::Create().release());
  }

  SecurityHandlerPtr<> CopyPasswordSecurity(IStandardSecurityHandler* source, bool unchangedSave) override {
    // A null source and a handler of another class both end as ErrorInvalidParam.
    auto* password = dynamic_cast<CSecurityPassword*>(source);
    if (!password) ThrowEngineError(ErrorInvalidParam);
    SecurityHandlerPtr<CSecurityPassword> copy = password->CopyForSaving();
    if (unchangedSave) {
      // Writing the file's security again needs the owner's access, and new entries need both
      // passwords; entries kept from the file need neither password again.
      if (!copy->SetOwnerPassword(nullptr)) ThrowEngineError(ErrorDocSecurity);
      if (!copy->KnowsUserPassword() && !copy->KeepsEntries()) ThrowEngineError(ErrorDocSecurity);
    }
    return SecurityHandlerPtr<>(copy.release());
  }

  bool SharesFileKey(IStandardSecurityHandler* written, IStandardSecurityHandler* read) override {
    auto* a = dynamic_cast<CSecurityPassword*>(written);
    auto* b = dynamic_cast<CSecurityPassword*>(read);
    // Without two file keys there is nothing to compare, so the answer is false, never an
    // exception.
    if (!a || !b || !a->HasFileKey() || !b->HasFileKey()) return false;
    const ByteBuffer& x = a->GetFileKey();
    const ByteBuffer& y = b->GetFileKey();
    // The sizes are compared first because std::equal reads as many bytes from y as x holds.
    return x.Size() == y.Size() && std::equal(x.Data(), x.Data() + x.Size(), y.Data());
  }

  ISmartPtr<ICryptoFilter> CreatePendingFilter() override {
    return ISmartPtr<ICryptoFilter>(CCryptoFilter::Create(CryptRC4, false));
  }
};

CSecurityHandlerFactory g_handlers;

}  // namespace

void InstallSecurityHandlers() { CDocSecurity::SetHandlerFactory(&g_handlers); }

}  // namespace PDF
}  // namespace TQ
