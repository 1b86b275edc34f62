#include "engine/security/handlers/password_verifier.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

bool CPasswordVerifier::Verify(const char16_t* password, int32_t which) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  if (which != 0 && which != 1) return false;
  AString prepared = CStandardPassword::Prepare(password, m_data.revision);
  CWipeOnExit wipe(prepared);
  if (m_data.revision >= 5) {
    return which == 0 ? CStandardPassword::CheckUserSalted(prepared, m_data, nullptr)
                      : CStandardPassword::CheckOwnerSalted(prepared, m_data, nullptr);
  }
  return which == 0 ? CStandardPassword::CheckUser(prepared, m_data, nullptr)
                    : CStandardPassword::CheckOwner(prepared, m_data, nullptr);
}

}  // namespace PDF
}  // namespace TQ
