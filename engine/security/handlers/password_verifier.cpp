/*
 * Checks a password against a private copy of the document's password entries. Every prepared form
 * of the password is tried at the stated key length and, where that length was only guessed, once
 * more at 128 bits.
 */
#include "engine/security/handlers/password_verifier.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

bool CPasswordVerifier::Verify(const char16_t* password, int32_t which) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  if (which != 0 && which != 1) return false;
  const CPasswordForms forms(password, m_data.revision);
  // A working copy, because the second attempt changes the key length and m_data must stay the
  // same for the next call.
  StandardPasswordData data = m_data;
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      // With a guessed length of 40 the forms are tried at 40 and then at 128; a length the file
      // states gets one attempt.
      if (!data.keyLengthGuessed || data.keyLength == 128) break;
      data.keyLength = 128;
    }
    for (int32_t i = 0; i < forms.Count(); ++i) {
      const AString& prepared = forms[i];
      bool valid;
      if (data.revision >= 5) {
        valid = which == 0 ? CStandardPassword::CheckUserSalted(prepared, data, nullptr)
                           : CStandardPassword::CheckOwnerSalted(prepared, data, nullptr);
      } else {
        valid = which == 0 ? CStandardPassword::CheckUser(prepared, data, nullptr)
                           : CStandardPassword::CheckOwner(prepared, data, nullptr);
      }
      if (valid) return true;
    }
  }
  return false;
}

}  // namespace PDF
}  // namespace TQ
