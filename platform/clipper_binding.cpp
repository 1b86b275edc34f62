#include "platform/clipper_binding.h"

#include "platform/library_loader.h"

namespace TQ::Platform {

const ClipperModule* GetClipperModule() {
  static const ClipperModule* module = OpenLibraryTable<ClipperModule>(
      TQ_CLIPPER_MODULE_PATH, "libtq-clipper.so", [](void* library, ClipperModule& bound) {
        return BindSymbol(library, "tq_clipper_execute", bound.execute) &&
               BindSymbol(library, "tq_clipper_release", bound.release);
      });
  return module;
}

}  // namespace TQ::Platform
