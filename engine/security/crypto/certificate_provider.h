#pragma once
// The operating system's certificate store as a back end of certificate and key objects. The
// system services of this platform offer none (CertificateProvider() is null), so platform
// certificates never come into being and every path that would need one raises ErrorInvalidUse.
// The operations are the ones the certificate, envelope and signing code call.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {

class ICertificateProvider {
 public:
  virtual uintptr_t DuplicateCertificate(uintptr_t handle) = 0;
  virtual void ReleaseCertificate(uintptr_t handle) = 0;
  virtual uintptr_t AcquirePrivateKey(uintptr_t handle, uint32_t& keySpec) = 0;
  virtual void ReleasePrivateKey(uintptr_t handle) = 0;
  virtual uintptr_t CreateEnvelope(const tq_vector<uintptr_t>& certificates, const ByteBuffer& data) = 0;
  virtual uintptr_t OpenEnvelope(const ByteBuffer& bytes) = 0;
  virtual bool GetEnvelopeBytes(uintptr_t message, ByteBuffer& out) = 0;
  virtual bool DecryptEnvelope(uintptr_t message, uintptr_t key, uint32_t keySpec, ByteBuffer& out) = 0;
  virtual void CloseEnvelope(uintptr_t message) = 0;
  // which: 2 notBefore, 3 notAfter.
  virtual void GetDate(uintptr_t handle, int32_t which, DateRecord& date) = 0;
  // which: 0 issuer, 1 subject.
  virtual bool GetName(uintptr_t handle, int32_t which, WString& name) = 0;
  virtual void ExportEncoded(uintptr_t handle, ByteBuffer& out) = 0;
  virtual uintptr_t GetIssuer(uintptr_t handle) = 0;
  virtual void Sign(const ByteBuffer& data, int32_t digest, int32_t subFilter, uintptr_t handle,
                    ByteBuffer& out) = 0;
  virtual uint32_t GetSignatureSize(int32_t digest, int32_t subFilter, uintptr_t handle) = 0;

 protected:
  ~ICertificateProvider() = default;
};

// The system services' certificate provider: none on this platform.
inline ICertificateProvider* CertificateProvider() { return nullptr; }

}  // namespace TQ
