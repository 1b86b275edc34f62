/*
 * Turns the filter's parameters into decoder settings and connects the input stream, the fax
 * decoder and a sink that bounds the output. Decoding starts at the beginning of the input,
 * whereas encoding leaves the stream's position as the caller set it.
 */
#include "engine/pdf/filters/ccitt_fax_filter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/stream.h"
#include "engine/pdf/filters/decode_sink.h"
#include "engine/pdf/filters/fax_decoder.h"
#include "engine/pdf/filters/fax_encoder.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

void CCCITTFaxFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  FaxDecodeParams params;
  params.K = GetIntParam("K", 0);
  params.EndOfLine = GetBoolParam("EndOfLine", false);
  params.EncodedByteAlign = GetBoolParam("EncodedByteAlign", false);
  params.Columns = GetIntParam("Columns", 1728);
  params.Rows = GetIntParam("Rows", 0);
  params.EndOfBlock = GetBoolParam("EndOfBlock", true);
  params.BlackIs1 = GetBoolParam("BlackIs1", false);
  // Rows beyond the image's height are never shown; without it, the decode limit bounds the output.
  const int32_t height = GetIntParam("Height", 0);
  if (height > 0) params.MaxRows = height;
  in->Rewind();
  CDecodeSink sink(out, StandardChunkSize(), GetDecodeLimit());
  FaxDecoder decoder(in, params);
  decoder.DecodeTo(sink);
  // The sink holds back a partly filled chunk, so without this call the last bytes of the image
  // would not reach `out`. The call can itself raise the decode limit's error.
  sink.Flush();
}

void CCCITTFaxFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  FaxEncoder encoder(GetIntParam("Columns", 0), GetIntParam("Rows", 0));
  encoder.Encode(in, out);
}

}  // namespace Filters
}  // namespace TQ
