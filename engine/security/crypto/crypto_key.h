#pragma once
// The engine's private-key object. Keys are made empty by the application's factory; the
// operations that fill and use them come with the signing code.

#include <cstdint>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/crypto/crypto_backend.h"

namespace TQ {

class ICryptoKey : public IRefObject {
 protected:
  ~ICryptoKey() = default;
};

class CCryptoKey final : public CRefCounter<ICryptoKey> {
 public:
  // An empty key with one reference.
  static ISmartPtr<CCryptoKey> Create();

  int32_t GetType() const override { return 4; }
  CryptoBackend GetBackend() const { return m_backend; }

 private:
  CCryptoKey() = default;
  ~CCryptoKey() override = default;

  CryptoBackend m_backend = CryptoBackendNone;
  ByteBuffer m_encoded;  // software back end: the key's DER bytes
};

}  // namespace TQ
