// Decodes arbitrary bytes as run-length data. Any engine error is an acceptable answer; a crash, hang,
// sanitizer report or output beyond the decode limit is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory_stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/run_length_filter.h"

using namespace TQ;
using namespace TQ::Filters;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kOutputLimit = 16u << 20;
  if (size > (1u << 20)) return 0;
  SetDecodeLimit(kOutputLimit);
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  if (size) in->Write(data, static_cast<uint32_t>(size));
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  IFilter* filter = new CRunLengthFilter();
  try {
    filter->Decode(in.Get(), out.Get());
  } catch (const IException&) {
  }
  filter->Destroy();
  if (out->GetSize() > kOutputLimit) __builtin_trap();
  return 0;
}
