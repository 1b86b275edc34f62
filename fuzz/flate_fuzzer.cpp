// Inflates arbitrary bytes through the Flate filter with predictor parameters taken from the
// first bytes, and runs the predictor alone over the same bytes. Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or unbounded output is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/predictor_decoder.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/filters/params/filter_params.h"

using namespace TQ;
using namespace TQ::Filters;

namespace {

// Splits each input into five parameter bytes and a payload, then sends the payload to the whole
// filter, to the bare inflater and to the bare predictor. All three runs share one stream, and Try
// absorbs an IException from each so that a failure in one still lets the next run. The size
// checks trap rather than throw, so Try cannot hide them.
constexpr size_t kHeader = 5;
constexpr uint64_t kOutputLimit = 16u << 20;

void Try(void (*action)(IStream*, const uint8_t*), IStream* in, const uint8_t* header) {
  try {
    action(in, header);
  } catch (const IException&) {
  }
}

void FlateDecode(IStream* in, const uint8_t* h) {
  static const int32_t kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 5, 0};
  static const int32_t kBits[] = {1, 2, 4, 8, 16, 3, 0, 17};
  CFilterParams params;
  params.SetInt(AString("Predictor"), kPredictors[h[0] % 10]);
  params.SetInt(AString("BitsPerComponent"), kBits[h[1] % 8]);
  params.SetInt(AString("Colors"), static_cast<int32_t>(h[2] % 34));
  // The two bytes are read high first and shifted down by 16, so 0 and 0 give -16 and 0 and 20
  // give 4; zero and negative widths thus reach the filter.
  params.SetInt(AString("Columns"), static_cast<int32_t>((h[3] << 8 | h[4]) - 16));
  IFilter* flate = CreateFilter(AString("FlateDecode"));
  flate->SetParams(&params);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  try {
    flate->Decode(in, out.Get());
  } catch (...) {
    // The filter is a raw pointer, so it must be destroyed on this path too before the exception
    // goes on to Try.
    flate->Destroy();
    throw;
  }
  flate->Destroy();
  // The limit is given one row of slack here, while RawInflate, which has no predictor, is held to
  // the exact limit.
  if (out->GetSize() > kOutputLimit + PredictorDecoder::kMaxRowBytes) __builtin_trap();
}

void RawInflate(IStream* in, const uint8_t*) {
  in->Rewind();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ZStream zs(in, false, 0, true);
  zs.Inflate(out.Get());
  if (out->GetSize() > kOutputLimit) __builtin_trap();
}

void PredictOnly(IStream* in, const uint8_t* h) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  // Unlike FlateDecode, the modulo sums keep the last three arguments within 1 to 4096, 1 to 32
  // and 1 to 16. An odd h[0] picks predictor 2; an even one such as 8 gives 10 + 8 % 6 = 12.
  PredictorDecoder decoder(in, h[0] & 1 ? 2 : 10 + h[0] % 6, 1 + (h[3] << 8 | h[4]) % 4096, 1 + h[2] % 32,
                           1 + h[1] % 16);
  decoder.DecodeTo(out.Get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly five bytes are accepted and give an empty payload; the upper bound keeps the cast to
  // uint32_t below lossless.
  if (size < kHeader || size > (1u << 20)) return 0;
  SetDecodeLimit(kOutputLimit);
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  in->Write(data + kHeader, static_cast<uint32_t>(size - kHeader));
  Try(FlateDecode, in.Get(), data);
  Try(RawInflate, in.Get(), data);
  Try(PredictOnly, in.Get(), data);
  return 0;
}
