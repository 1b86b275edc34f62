#pragma once
// Shared body of the fuzzers of filters without parameters: decodes arbitrary bytes with one
// filter. Any engine error is an acceptable answer; a crash, hang, sanitizer report or output
// beyond the decode limit is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ::Fuzz {

inline int DecodeWithFilter(Filters::IFilter* filter, const uint8_t* data, size_t size) {
  constexpr uint64_t kOutputLimit = 16u << 20;
  if (size > (1u << 20)) {
    filter->Destroy();
    return 0;
  }
  Filters::SetDecodeLimit(kOutputLimit);
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  if (size) in->Write(data, static_cast<uint32_t>(size));
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  try {
    filter->Decode(in.Get(), out.Get());
  } catch (const IException&) {
  }
  filter->Destroy();
  if (out->GetSize() > kOutputLimit) __builtin_trap();
  return 0;
}

}  // namespace TQ::Fuzz
