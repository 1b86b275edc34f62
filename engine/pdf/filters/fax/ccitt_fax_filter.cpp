#include "engine/pdf/filters/fax/ccitt_fax_filter.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/decode_sink.h"
#include "engine/pdf/filters/fax/fax_decoder.h"
#include "engine/pdf/filters/fax/fax_encoder.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/image_output.h"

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
  const int32_t width = GetIntParam("Width", 0);
  const int32_t height = GetIntParam("Height", 0);
  CheckBitsPerComponent(GetIntParam("BitsPerComponent", 0), {1});
  in->Rewind();
  if (in->GetSize() == 0) return;

  // Rows beyond the image's height are never shown. The rows' count shows only while decoding:
  // the pixel limit caps the output at as many whole rows as it allows, the decode limit too.
  if (height > 0) params.MaxRows = height;
  const uint64_t columns = static_cast<uint64_t>(std::clamp<int64_t>(params.Columns, 1, kMaxFaxColumns));
  CheckImageSize(columns, 1, 0, width, height);
  const uint64_t rowBytes = (columns + 7) / 8;
  const uint64_t limit = std::min(GetDecodeLimit(), GetPixelLimit() / columns * rowBytes);
  CDecodeSink sink(out, StandardChunkSize(), limit);
  FaxDecoder decoder(in, params);
  decoder.DecodeTo(sink);
  sink.Flush();
}

void CCCITTFaxFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  FaxEncoder encoder(GetIntParam("Columns", 0), GetIntParam("Rows", 0));
  encoder.Encode(in, out);
}

}  // namespace Filters
}  // namespace TQ
