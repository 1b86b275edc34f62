#include "engine/fonts/programs/font_factory_readers.h"

namespace TQ {

// Stand-ins until the CFF and Type 1 readers land; this file then makes their objects.
__attribute__((weak)) ISmartPtr<IFontFile> OpenCFFFont(IStream*, uint64_t, uint32_t, const char16_t*) {
  return nullptr;
}

__attribute__((weak)) ISmartPtr<IFontFile> OpenType1Font(IStream*) { return nullptr; }

}  // namespace TQ
