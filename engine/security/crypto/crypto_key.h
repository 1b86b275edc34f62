#pragma once
// The engine's private-key object. Keys are made empty by the application's factory and filled
// from a PEM or PVK file, or by a certificate that makes or reads its key. The software back end
// keeps the key's DER bytes (PKCS#1 for RSA), wiped when they are released.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/crypto/crypto_backend.h"

namespace TQ {

class IStream;
namespace Encoders {
class CPrivateKey;
}

class ICryptoKey : public IRefObject {
 public:
  // An unencrypted PEM private key of any algorithm (an encrypted one fails at once: nobody is
  // asked for its password). ErrorInvalidUse on a filled object, ErrorInvalidParam for no stream
  // or an empty one, ErrorCryptoEngine for a key that cannot be read.
  virtual void LoadPem(IStream* stream) = 0;
  // A PVK private-key file, opened with the UTF-8 of the password (null: the empty one). A wrong
  // password raises ErrorCryptoEngine.
  virtual void LoadPvk(IStream* stream, const char16_t* password) = 0;

 protected:
  ~ICryptoKey() = default;
};

class CCryptoKey final : public CRefCounter<ICryptoKey> {
 public:
  // An empty key with one reference.
  static ISmartPtr<CCryptoKey> Create();
  // A software key holding the DER bytes.
  static ISmartPtr<CCryptoKey> CreateFromDer(ByteBuffer der);

  int32_t GetType() const override { return 4; }
  void LoadPem(IStream* stream) override;
  void LoadPvk(IStream* stream, const char16_t* password) override;
  // A PEM private key encrypted with the UTF-8 of the password (null: the empty one); an
  // unencrypted key loads as with LoadPem. A wrong password raises ErrorCryptoEngine.
  void LoadPemWithPassword(IStream* stream, const char16_t* password);

  CryptoBackend GetBackend() const { return m_backend; }
  // The key's DER bytes; ErrorInvalidUse unless the software back end holds them.
  const ByteBuffer& GetEncodedRef() const;
  // The key parsed once for signing (ErrorCryptoEngine when its bytes do not parse).
  const Encoders::CPrivateKey& GetParsed() const;

 private:
  CCryptoKey();
  ~CCryptoKey() override;
  void Fill(int mode, IStream* stream, const char16_t* password);

  CryptoBackend m_backend = CryptoBackendNone;
  ByteBuffer m_encoded;  // software back end: the key's DER bytes
  mutable std::unique_ptr<Encoders::CPrivateKey> m_parsed;
};

// The whole content of a stream read from its start. ErrorInvalidParam for no stream, an empty
// one or a short read.
ByteBuffer ReadWholeStream(IStream* stream);
// The UTF-8 of a zero-terminated UTF-16 text; empty for null.
AString Utf8Of(const char16_t* text);

}  // namespace TQ
