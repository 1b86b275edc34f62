// Decodes arbitrary bytes as run-length data.

#include "engine/pdf/filters/simple/run_length_filter.h"
#include "fuzz/filter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return TQ::Fuzz::DecodeWithFilter(new TQ::Filters::CRunLengthFilter(), data, size);
}
