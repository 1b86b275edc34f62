#pragma once
// An X.509 certificate parsed from its DER bytes, for comparing certificates and checking that
// one chains up to a set of trusted ones.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/date_record.h"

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
  // The check of a signer's certificate: a chain of at most ten certificates through `untrusted`
  // (the ones a signature carries) to one of `trusted` (which stay anchors, intermediate or not),
  // every certificate valid at `checkTime` (UTC; the current time when null), and a key usage, when
  // the certificate has one, that allows digitalSignature or nonRepudiation.
  bool VerifyChain(const tq_vector<const CX509*>& trusted, const tq_vector<const CX509*>& untrusted,
                   const DateRecord* checkTime) const;
  // notBefore (`notBefore` set) or notAfter as a UTC date; false when nothing is held.
  bool GetValidity(DateRecord& date, bool notBefore) const;
  // The names in one line ("/CN=Jane/O=Example"); empty when nothing is held.
  AString GetIssuerLine() const;
  AString GetSubjectLine() const;

  // The X509 object of the crypto library (kept out of this header).
  void* GetHandle() const { return m_cert; }

 private:
  void* m_cert = nullptr;
};

// What the trust check of one signature decided.
struct SignerTrust {
  bool trusted = false;
  // The time stamp's authority chains to a trusted identity, so the check ran at its time.
  bool timestampTrusted = false;
  // Why the signer is not trusted: "expired", "issuer unknown" or "key usage"; null when trusted.
  const char* reason = nullptr;
};

// The trust check of a signer's certificate (`VerifyChain` through `untrusted` to `trusted`).
// A time stamp moves the check time to `timestampTime` only when its authority's certificate
// chains to `trusted` at that time; an authority that is the signer itself, or that chains to
// nothing trusted, leaves the check at the current time.
SignerTrust CheckSignerTrust(const CX509& signer, const tq_vector<const CX509*>& trusted,
                             const tq_vector<const CX509*>& untrusted, const CX509* timestampAuthority,
                             const DateRecord* timestampTime);

}  // namespace Encoders
}  // namespace TQ
