#include "platform/dwrite/harfbuzz_api.h"

#include "platform/library_loader.h"

namespace TQ::Platform {

const HarfBuzzApi* HarfBuzz() {
  static const HarfBuzzApi* api = []() -> const HarfBuzzApi* {
    // The library stays loaded for the life of the process.
    void* module = OpenLibrary("libharfbuzz.so.0");
    if (!module) return nullptr;
    static HarfBuzzApi loaded{};
    bool ok = true;
#define TQ_HARFBUZZ_BIND(name) ok = ok && BindSymbol(module, #name, loaded.name);
    TQ_HARFBUZZ_FUNCTIONS(TQ_HARFBUZZ_BIND)
#undef TQ_HARFBUZZ_BIND
    return ok ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace TQ::Platform
