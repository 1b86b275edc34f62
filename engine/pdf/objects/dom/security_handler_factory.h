#pragma once
// How the document's security state gets its handlers. The handlers live in the security
// library, which builds on the object model; the object model reaches them only through this
// interface, which the security library installs (PDF::InstallSecurityHandlers). Without it an
// encrypted file is refused as undecryptable.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/handlers/standard_security_handler.h"

namespace TQ {
namespace PDF {

class ICryptoFilter;
class ICryptoHandler;
class IDictionary;

class ISecurityHandlerFactory {
 public:
  // A password (Filter "Standard") handler that has read `encrypt`; `id` is the first element
  // of the trailer's ID, or null. Unsupported revisions raise ErrorDocSecurity.
  virtual SecurityHandlerPtr<> ReadPasswordSecurity(IDictionary* encrypt, const AString* id) = 0;
  // A new password handler with the defaults.
  virtual SecurityHandlerPtr<> NewPasswordSecurity() = 0;
  // The handler for saving a document with the security of `source`, a password handler made
  // here (ErrorInvalidParam for anything else). With `unchangedSave` (the application chose no
  // security) it must be able to write that security again: ErrorDocSecurity unless a password
  // opened the file.
  virtual SecurityHandlerPtr<> CopyPasswordSecurity(IStandardSecurityHandler* source, bool unchangedSave) = 0;
  // Whether `handler` writes the security of the file it was copied from unchanged: the same
  // passwords, permissions and methods.
  virtual bool KeepsSecurity(IStandardSecurityHandler* handler) = 0;
  // Tells `handler` what the coming save writes: a whole file may renew what an appended
  // revision must keep as it is (the salts of AES-256 security).
  virtual void BeginSave(IStandardSecurityHandler* handler, bool incremental) = 0;
  // A digest of what decrypting the data of `handler` takes: its file key and the method of its
  // filter for each kind of data. Data of two handlers with equal fingerprints can stand in one
  // file under either Encrypt dictionary. Empty while the handler has no key.
  virtual AString DecryptionFingerprint(IStandardSecurityHandler* handler) = 0;
  // The filter of custom security that has no handler yet: it refuses every string and stream.
  virtual ISmartPtr<ICryptoFilter> CreatePendingFilter() = 0;
  // A public-key handler that has read `encrypt` (ErrorDocSecurity for one without recipients),
  // and a new one without recipients.
  virtual SecurityHandlerPtr<> ReadPublicKeySecurity(IDictionary* encrypt) = 0;
  virtual SecurityHandlerPtr<> NewPublicKeySecurity() = 0;
  // A custom-security handler over `encrypt` and the application's handler: for reading, once
  // the application has accepted the open event (ErrorDocSecurity when it refuses), or for
  // writing, the application filling `encrypt` at each save.
  virtual SecurityHandlerPtr<> OpenCustomSecurity(IDictionary* encrypt, ICryptoHandler* handler) = 0;
  virtual SecurityHandlerPtr<> NewCustomSecurity(IDictionary* encrypt, ICryptoHandler* handler) = 0;

 protected:
  ~ISecurityHandlerFactory() = default;
};

}  // namespace PDF
}  // namespace TQ
