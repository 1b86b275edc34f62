// Decodes arbitrary bytes as LZW data, with the early-change and predictor parameters taken
// from the first bytes. Any engine error is an acceptable answer; a crash, hang, sanitizer report
// or output beyond the decode limit is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/lzw_filter.h"
#include "engine/pdf/filters/flate/predictor_decoder.h"
#include "engine/pdf/filters/params/filter_params.h"

using namespace TQ;
using namespace TQ::Filters;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 3;
  constexpr uint64_t kOutputLimit = 16u << 20;
  if (size < kHeader || size > (1u << 20)) return 0;
  SetDecodeLimit(kOutputLimit);
  static const int32_t kPredictors[] = {1, 1, 1, 1, 2, 10, 12, 15};
  CFilterParams params;
  params.SetInt(AString("EarlyChange"), data[0] & 1);
  params.SetInt(AString("Predictor"), kPredictors[data[1] % 8]);
  params.SetInt(AString("Columns"), 1 + data[2]);
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  in->Write(data + kHeader, static_cast<uint32_t>(size - kHeader));
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  IFilter* filter = new CLZWFilter();
  filter->SetParams(&params);
  try {
    filter->Decode(in.Get(), out.Get());
  } catch (const IException&) {
  }
  filter->Destroy();
  if (out->GetSize() > kOutputLimit + PredictorDecoder::kMaxRowBytes) __builtin_trap();
  return 0;
}
