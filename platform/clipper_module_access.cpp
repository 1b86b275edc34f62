#include "platform/clipper_module_access.h"

#include "platform/library_loader.h"

namespace TQ::Platform {

const ClipperModuleFunctions* ClipperModule() {
  static const ClipperModuleFunctions* module = []() -> const ClipperModuleFunctions* {
    void* library = OpenLibrary(TQ_CLIPPER_MODULE_PATH);
    if (!library) library = OpenLibrary("libtq-clipper.so");
    if (!library) return nullptr;
    static ClipperModuleFunctions bound{};
    const bool ok = BindSymbol(library, "tq_clipper_execute", bound.execute) &&
                    BindSymbol(library, "tq_clipper_release", bound.release);
    return ok ? &bound : nullptr;
  }();
  return module;
}

}  // namespace TQ::Platform
