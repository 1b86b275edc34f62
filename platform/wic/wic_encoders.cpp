// The encoders of the imaging stand-in.

#include "platform/wic/wic_codec.h"

namespace TQ::Platform::Wic {

HRESULT CreateEncoder(const GUID&, IWICBitmapEncoder** encoder) {
  if (!encoder) return E_INVALIDARG;
  *encoder = nullptr;
  return WINCODEC_ERR_COMPONENTNOTFOUND;
}

}  // namespace TQ::Platform::Wic
