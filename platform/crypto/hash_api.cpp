#include "platform/crypto/hash_api.h"

#include "platform/library_loader.h"

namespace TQ::Platform {

const HashApi* Hashes() {
  static const HashApi* api = []() -> const HashApi* {
    // The library stays loaded for the life of the process.
    // Library version 8 is the one the headers of this release describe.
    void* module = OpenLibrary("libnettle.so.8");
    if (!module) return nullptr;
    static HashApi loaded{};
    bool ok = true;
    // The names are the library's own after its macros (md5_init is nettle_md5_init).
#define TQ_HASH_BIND(name) ok = ok && BindSymbol(module, TQ_STRINGIZE(name), loaded.name);
    TQ_HASH_FUNCTIONS(TQ_HASH_BIND)
#undef TQ_HASH_BIND
    return ok ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace TQ::Platform
