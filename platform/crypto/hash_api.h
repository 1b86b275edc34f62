#pragma once
// The small hashing library behind MD5, loaded on first use. MD5 is what the resource packages'
// encryption and the older PDF security handlers need on every run that reads them; the full
// cryptography library (platform/crypto/crypto_api) costs far more to load and start, and is left to
// the work that needs it (other hashes, ciphers, certificates).

#include <nettle/md5.h>

namespace TQ::Platform {

// Every entry point the engine calls.
#define TQ_HASH_FUNCTIONS(X) \
  X(md5_init)                \
  X(md5_update)              \
  X(md5_digest)

struct HashApi {
#define TQ_HASH_POINTER(name) decltype(&::name) name;
  TQ_HASH_FUNCTIONS(TQ_HASH_POINTER)
#undef TQ_HASH_POINTER
};

// The library's entry points, loaded once (thread-safe); null when the library or one of its
// entry points cannot be found.
const HashApi* Hashes();

}  // namespace TQ::Platform
