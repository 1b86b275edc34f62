#pragma once
// Public-key (certificate) security as the application sees it.

#include <cstdint>

#include "engine/security/handlers/standard_security.h"

namespace TQ {

class ICryptoCert;
class ICryptoKey;

namespace PDF {

class IPKISecurity : public IStandardSecurity {
 public:
  // New handlers: the certificate receives the permissions (the bit PermissionFullAccess gives
  // it full access); certificates of equal permissions share one envelope. A handler read from
  // a file raises ErrorDocSecurity; a null certificate ErrorInvalidParam.
  virtual void AddRecipient(ICryptoCert* certificate, uint32_t permissions) = 0;
  // Handlers read from a file: opens the file for the certificate and its key (the certificate's
  // own key when `key` is null). False when no recipient of the file is the certificate, or its
  // key opens none of those that are. A new handler raises ErrorDocSecurity, a null certificate
  // ErrorInvalidParam.
  virtual bool OpenWithCertificate(ICryptoCert* certificate, ICryptoKey* key) = 0;

 protected:
  ~IPKISecurity() = default;
};

}  // namespace PDF
}  // namespace TQ
