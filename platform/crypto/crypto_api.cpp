#include "platform/crypto/crypto_api.h"

#include <openssl/opensslv.h>

#include "platform/library_loader.h"

namespace TQ::Platform {

const CryptoApi* Crypto() {
  static const CryptoApi* api = []() -> const CryptoApi* {
    // The library stays loaded for the life of the process.
    void* module = OpenLibrary("libcrypto.so." TQ_STRINGIZE(OPENSSL_VERSION_MAJOR));
    if (!module) return nullptr;
    static CryptoApi loaded{};
    bool ok = true;
#define TQ_CRYPTO_BIND(name) ok = ok && BindSymbol(module, TQ_STRINGIZE(name), loaded.name);
    TQ_CRYPTO_FUNCTIONS(TQ_CRYPTO_BIND)
#undef TQ_CRYPTO_BIND
    return ok ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace TQ::Platform
