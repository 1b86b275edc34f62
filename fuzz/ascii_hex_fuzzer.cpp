// Decodes arbitrary bytes as hexadecimal text.

#include "engine/pdf/filters/simple/ascii_hex_filter.h"
#include "fuzz/filter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return TQ::Fuzz::DecodeWithFilter(new TQ::Filters::CASCIIHexFilter(), data, size);
}
