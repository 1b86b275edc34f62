#pragma once
// Password (standard) security as the application sees it.

#include "engine/foundation/memory/ref_object.h"
#include "engine/security/handlers/standard_security.h"

namespace TQ {

class IPasswordVerifier;

namespace PDF {

class IPasswordSecurity : public IStandardSecurity {
 public:
  // Null asks whether an owner password has been accepted or set. A handler read from a file
  // tests the password (once: after a success it answers false); a new handler takes it.
  virtual bool SetOwnerPassword(const char16_t* password) = 0;
  virtual bool SetUserPassword(const char16_t* password) = 0;
  // A verifier over what the handler read from the file; null for a new handler.
  virtual ISmartPtr<IPasswordVerifier> CreatePasswordVerifier() = 0;

 protected:
  ~IPasswordSecurity() = default;
};

}  // namespace PDF
}  // namespace TQ
