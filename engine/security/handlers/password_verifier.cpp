#include "engine/security/handlers/password_verifier.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

bool CPasswordVerifier::Verify(const char16_t* password, int32_t which) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  if (which != 0 && which != 1) return false;
  const CPasswordForms forms(password, m_data.revision);
  for (int32_t i = 0; i < forms.Count(); ++i) {
    const AString& prepared = forms[i];
    bool valid;
    if (m_data.revision >= 5) {
      valid = which == 0 ? CStandardPassword::CheckUserSalted(prepared, m_data, nullptr)
                         : CStandardPassword::CheckOwnerSalted(prepared, m_data, nullptr);
    } else {
      valid = which == 0 ? CStandardPassword::CheckUser(prepared, m_data, nullptr)
                         : CStandardPassword::CheckOwner(prepared, m_data, nullptr);
    }
    if (valid) return true;
  }
  return false;
}

}  // namespace PDF
}  // namespace TQ
