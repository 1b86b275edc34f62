#include "engine/pdf/filters/jpx/jpx_filter.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"

namespace TQ {
namespace Filters {

void CJPXFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  // The codestream states its own precision: the image dictionary's BitsPerComponent does not
  // apply. Under an indexed colour space the samples are the palette indices.
  Jpeg2000Codec::Decode(in, out, GetIntParam("Width", 0), GetIntParam("Height", 0),
                        GetIntParam("Indexed", 0) != 0);
}

void CJPXFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  Jpeg2000EncodeParams params;
  params.Quality = GetIntParam("Quality", 0);
  params.Gray = GetBoolParam("Gray", false);
  params.Cmyk = GetBoolParam("CMYK", false);
  params.Components = GetIntParam("Components", 0);
  params.Height = GetIntParam("Height", 0);
  params.Width = GetIntParam("Width", 0);
  Jpeg2000Codec::Encode(in, out, params);
}

}  // namespace Filters
}  // namespace TQ
