#include "engine/pdf/filters/jpeg/dct_filter.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/image_output.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"

namespace TQ {
namespace Filters {

void CDCTFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  // JPEG samples have 8 bits. Absent sizes mean not known: the header alone then bounds the
  // image, within the decode and pixel limits.
  CheckBitsPerComponent(GetIntParam("BitsPerComponent", 0), {8});
  JpegCodec::Decode(in, out, GetIntParam("Width", 0), GetIntParam("Height", 0));
}

void CDCTFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  JpegCodec::Encode(in, out, GetIntParam("Quality", 75), GetIntParam("Components", 3),
                    GetIntParam("Width", 1), GetIntParam("Height", 1));
}

}  // namespace Filters
}  // namespace TQ
