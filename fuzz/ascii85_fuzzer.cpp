// Decodes arbitrary bytes as base-85 text.

#include "engine/pdf/filters/simple/ascii85_filter.h"
#include "fuzz/filter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return TQ::Fuzz::DecodeWithFilter(new TQ::Filters::CASCII85Filter(), data, size);
}
