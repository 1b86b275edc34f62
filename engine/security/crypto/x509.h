#pragma once
// An X.509 certificate parsed from its DER bytes, for comparing certificates and checking that
// one chains up to a set of trusted ones.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Encoders {

class CX509 {
 public:
  CX509() = default;
  ~CX509();
  CX509(const CX509&) = delete;
  CX509& operator=(const CX509&) = delete;

  // Parses one DER certificate, replacing what was held; false (and nothing held) when the
  // bytes are not exactly one certificate.
  bool LoadDer(const void* data, size_t size);
  bool IsEmpty() const { return m_cert == nullptr; }
  // The same certificate (equal DER encodings); false when either holds none.
  bool Equals(const CX509& other) const;
  // Whether the held certificate verifies, at the current time, through a chain whose anchor is
  // one of `trusted` (any of them may be an intermediate). Only `trusted` supply the chain.
  bool VerifyChain(const tq_vector<const CX509*>& trusted) const;

  // The X509 object of the crypto library (kept out of this header).
  void* GetHandle() const { return m_cert; }

 private:
  void* m_cert = nullptr;
};

}  // namespace Encoders
}  // namespace TQ
