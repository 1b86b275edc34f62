/*
 * Loads the two ICU libraries on first request and fills one table of entry points for each.
 * Function-local statics run each loader once, so a failed load is remembered and later calls
 * return null without trying again.
 */
#include "platform/text/icu_api.h"

#include <unicode/uvernum.h>

#include "platform/library_loader.h"

namespace TQ::Platform {
namespace {

// With ICU major version 74, "uc" gives "libicuuc.so.74".
#define TQ_ICU_SONAME(library) "libicu" library ".so." TQ_STRINGIZE(U_ICU_VERSION_MAJOR_NUM)

}  // namespace

const IcuUcApi* IcuUc() {
  static const IcuUcApi* api = []() -> const IcuUcApi* {
    // The libraries stay loaded for the life of the process.
    void* module = OpenLibrary(TQ_ICU_SONAME("uc"));
    if (!module) return nullptr;
    static IcuUcApi loaded{};
    bool ok = true;
// After the first symbol that fails to bind, `ok` skips the remaining lookups and the whole table
// is withheld.
#define TQ_ICU_BIND(name) ok = ok && BindSymbol(module, TQ_STRINGIZE(name), loaded.name);
    TQ_ICU_UC_FUNCTIONS(TQ_ICU_BIND)
    return ok ? &loaded : nullptr;
  }();
  return api;
}

const IcuI18nApi* IcuI18n() {
  static const IcuI18nApi* api = []() -> const IcuI18nApi* {
    void* module = OpenLibrary(TQ_ICU_SONAME("i18n"));
    if (!module) return nullptr;
    static IcuI18nApi loaded{};
    bool ok = true;
    TQ_ICU_I18N_FUNCTIONS(TQ_ICU_BIND)
#undef TQ_ICU_BIND
    return ok ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace TQ::Platform
