#include "engine/pdf/filters/flate/flate_filter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/predictor_decoder.h"
#include "engine/pdf/filters/flate/z_stream.h"

namespace TQ {
namespace Filters {

void CFlateFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  if (in->GetSize() == 0) return;
  const int32_t predictor = GetIntParam("Predictor", 1);
  in->Rewind();
  if (predictor == 1) {
    ZStream zs(in, false, 0, false);
    zs.Inflate(out);
    zs.End();
    return;
  }

  // Parameters from the file are checked before anything is inflated.
  const int32_t bitsPerComponent = GetIntParam("BitsPerComponent", 8);
  const int32_t colors = GetIntParam("Colors", 1);
  const int32_t columns = GetIntParam("Columns", 1);
  PredictorDecoder::RowBytes(columns, colors, bitsPerComponent);

  // Most predicted streams (cross-reference streams above all) are small: they stay in
  // memory, and only large images spill into a temporary file.
  ISmartPtr<CSmartStream> inflated = CSmartStream::CreateScratch();
  {
    ZStream zs(in, false, 0, false);
    zs.Inflate(inflated.Get());
    zs.End();
  }
  PredictorDecoder decoder(inflated.Get(), predictor, columns, colors, bitsPerComponent);
  decoder.DecodeTo(out);
}

void CFlateFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  ZStream zs(in, true, GetIntParam("Level", -1), false);
  zs.Deflate(out);
  zs.End();
}

}  // namespace Filters
}  // namespace TQ
