/*
 * Hands out the platform's cryptography table by reference, raising an error when there is none.
 */
#include "engine/foundation/hashing/crypto_library.h"

#include "engine/foundation/errors.h"

namespace TQ {

const Platform::CryptoApi& CryptoLibrary() {
  const Platform::CryptoApi* api = Platform::Crypto();
  if (!api) ThrowEngineError(ErrorNotImplemented);
  return *api;
}

}  // namespace TQ
