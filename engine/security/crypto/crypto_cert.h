#pragma once
// The engine's certificate object. It is made empty by the application's factory and filled
// from the DER bytes of an X.509 certificate; the bytes are parsed when they are used.

#include <cstdint>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/security/crypto/crypto_backend.h"

namespace TQ {

class IStream;

class ICryptoCert : public IRefObject {
 public:
  // The subject's display name: the value of the first of CN, OU, O and emailAddress that is
  // present and not empty, else the empty text. ErrorInvalidUse when the object holds no
  // certificate or its bytes do not parse.
  virtual ISmartPtr<IStr> GetSubjectName() = 0;
  // The whole stream (read from its start) becomes the certificate's DER bytes, unparsed.
  // ErrorInvalidUse when the object is already filled; ErrorInvalidParam for no stream, an empty
  // stream or a short read.
  virtual void LoadEncoded(IStream* stream) = 0;

 protected:
  ~ICryptoCert() = default;
};

class CCryptoCert final : public CRefCounter<ICryptoCert> {
 public:
  // An empty certificate with one reference.
  static ISmartPtr<CCryptoCert> Create();

  int32_t GetType() const override { return 5; }
  ISmartPtr<IStr> GetSubjectName() override;
  void LoadEncoded(IStream* stream) override;

  CryptoBackend GetBackend() const { return m_backend; }
  // Whether now lies within the certificate's NotBefore and NotAfter. ErrorInvalidUse when the
  // object is empty or its bytes do not parse.
  bool IsValidNow();
  // The held DER bytes; ErrorInvalidUse unless the software back end holds them.
  const ByteBuffer& GetEncodedRef();
  // A copy of the DER bytes from any back end; ErrorInvalidUse when empty.
  void CopyEncoded(ByteBuffer& encoded);

 private:
  CCryptoCert() = default;
  ~CCryptoCert() override = default;

  CryptoBackend m_backend = CryptoBackendNone;
  ByteBuffer m_encoded;  // software back end: the certificate's DER bytes
};

}  // namespace TQ
