#pragma once
// The cryptography library's entry points for the engine's hashes, ciphers and certificates. The
// library is loaded on the first call; when it cannot be, the call fails with ErrorNotImplemented.

#include "platform/crypto/crypto_api.h"

namespace TQ {

const Platform::CryptoApi& CryptoLibrary();

}  // namespace TQ
