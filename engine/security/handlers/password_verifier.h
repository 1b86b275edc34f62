#pragma once
// Answers whether a password is the user or the owner password of a password-protected document
// without touching the document: no key is computed for use, no filter changes, no access is
// granted. It holds its own copies and may outlive the document.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/security/handlers/standard_password.h"

namespace TQ {

class IPasswordVerifier : public IRefObject {
 public:
  // `which` 0 tests the user password, 1 the owner password; other values answer false. A null
  // password raises ErrorInvalidParam.
  virtual bool Verify(const char16_t* password, int32_t which) = 0;

 protected:
  ~IPasswordVerifier() = default;
};

namespace PDF {

class CPasswordVerifier final : public CRefCounter<IPasswordVerifier> {
 public:
  static ISmartPtr<CPasswordVerifier> Create(const StandardPasswordData& data) {
    return MakeRef<CPasswordVerifier>(data);
  }
  bool Verify(const char16_t* password, int32_t which) override;

 private:
  explicit CPasswordVerifier(const StandardPasswordData& data) : m_data(data) {}
  ~CPasswordVerifier() override = default;
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);

  const StandardPasswordData m_data;
};

}  // namespace PDF
}  // namespace TQ
