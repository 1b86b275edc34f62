// The document's colour services: its colour-space transformers, default profiles and RGB/CMYK
// converters, each made once and kept for the document.

#include "engine/foundation/errors.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/graphics/rgb_helper.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace PDF {

class CColourCache : public CBaseMemObject {};

void CDom::ColourCacheDeleter::operator()(CColourCache* cache) const { delete cache; }

ISmartPtr<ICSTransformer> CDom::GetColorSpaceTransformer(int32_t, IArray*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<Encoders::CColorProfile> CDom::GetColorProfile(int32_t) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<ICSTransformer> CDom::GetRGBToCMYKTransformer() { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<Graphics::CRGBHelper> CDom::GetOutputTransform(bool) { ThrowEngineError(ErrorNotImplemented); }

ISmartPtr<ICSTransformer> CDom::GetColorTransformer(int32_t family, IArray* array) {
  return GetColorSpaceTransformer(family, array);
}
ISmartPtr<Encoders::CColorProfile> CDom::GetDefaultProfile(int32_t kind) { return GetColorProfile(kind); }
ISmartPtr<ICSTransformer> CDom::GetDeviceTransformer() { return GetRGBToCMYKTransformer(); }
ISmartPtr<Graphics::CRGBHelper> CDom::GetRGBHelper() { return GetOutputTransform(true); }

}  // namespace PDF
}  // namespace TQ
