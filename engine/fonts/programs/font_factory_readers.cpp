/*
 * Constructs the concrete CFF and Type 1 readers and hands them back as plain IFontFile pointers,
 * so that callers can open either format without including its class.
 */
#include "engine/fonts/programs/font_factory_readers.h"

#include "engine/fonts/programs/cff_font.h"
#include "engine/fonts/programs/type1_font.h"

namespace TQ {

ISmartPtr<IFontFile> OpenCFFFont(IStream* stream, uint64_t offset, uint32_t length,
                                 const char16_t* nameOverride) {
  return ISmartPtr<IFontFile>::Adopt(new CCFFFont(stream, offset, length, nameOverride));
}

ISmartPtr<IFontFile> OpenType1Font(IStream* stream) {
  return ISmartPtr<IFontFile>::Adopt(new CType1Font(stream, nullptr, 0, 0));
}

}  // namespace TQ
