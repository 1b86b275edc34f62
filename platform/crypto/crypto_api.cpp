#include "platform/crypto/crypto_api.h"

#include <malloc.h>
#include <openssl/opensslv.h>
#include <string.h>

#include <cstdlib>

#include "platform/library_loader.h"

namespace TQ::Platform {
namespace {

// The library's own buffers hold what it decodes (private keys, passwords, key schedules): each is
// wiped before it goes back to the heap, so that no freed block keeps a secret.
void* WipingMalloc(size_t size, const char*, int) { return malloc(size); }

void WipingFree(void* block, const char*, int) {
  if (!block) return;
  explicit_bzero(block, malloc_usable_size(block));
  free(block);
}

void* WipingRealloc(void* block, size_t size, const char*, int) {
  if (!block) return malloc(size);
  if (size == 0) {
    WipingFree(block, nullptr, 0);
    return nullptr;
  }
  const size_t held = malloc_usable_size(block);
  void* moved = malloc(size);
  if (!moved) return nullptr;
  memcpy(moved, block, held < size ? held : size);
  WipingFree(block, nullptr, 0);
  return moved;
}

using SetMemFunctions = int (*)(void* (*)(size_t, const char*, int), void* (*)(void*, size_t, const char*, int),
                                void (*)(void*, const char*, int));

}  // namespace

const CryptoApi* Crypto() {
  static const CryptoApi* api = []() -> const CryptoApi* {
    // The library stays loaded for the life of the process.
    void* module = OpenLibrary("libcrypto.so." TQ_STRINGIZE(OPENSSL_VERSION_MAJOR));
    if (!module) return nullptr;
    // The allocator can be chosen only before the library's first allocation, so this comes first
    // (the HTTP client loads this library before its own, which brings the library too).
    SetMemFunctions setMemFunctions = nullptr;
    if (BindSymbol(module, "CRYPTO_set_mem_functions", setMemFunctions))
      setMemFunctions(WipingMalloc, WipingRealloc, WipingFree);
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
