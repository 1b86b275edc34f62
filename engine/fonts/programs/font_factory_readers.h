#pragma once
// The CFF and Type 1 readers as the factory and the TrueType reader reach them. Each returns the
// reader's object over the stream whether it is valid or not (the caller tests IsValid), or none
// when that reader is not part of the build.

#include <cstdint>

#include "engine/fonts/programs/font_file.h"

namespace TQ {

// A CFF program over `length` bytes of `stream` from `offset` (a length of 0: to the end), named
// `nameOverride` when that is given (null-terminated; null: the program's own names).
ISmartPtr<IFontFile> OpenCFFFont(IStream* stream, uint64_t offset, uint32_t length,
                                 const char16_t* nameOverride);
// A Type 1 program over the whole stream, without name override or multiple-master values.
ISmartPtr<IFontFile> OpenType1Font(IStream* stream);

}  // namespace TQ
