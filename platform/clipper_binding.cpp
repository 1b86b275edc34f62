#include "platform/clipper_binding.h"

#include "platform/library_loader.h"

namespace TQ::Platform {

const ClipperModule* GetClipperModule() {
  static const ClipperModule* module = []() -> const ClipperModule* {
    void* library = OpenLibrary(TQ_CLIPPER_MODULE_PATH);
    if (!library) library = OpenLibrary("libtq-clipper.so");
    if (!library) return nullptr;
    static ClipperModule bound{};
    const bool ok = BindSymbol(library, "tq_clipper_execute", bound.execute) &&
                    BindSymbol(library, "tq_clipper_release", bound.release);
    return ok ? &bound : nullptr;
  }();
  return module;
}

}  // namespace TQ::Platform
