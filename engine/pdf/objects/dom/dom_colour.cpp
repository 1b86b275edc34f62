// The document's colour services: its colour-space transformers, default profiles and RGB/CMYK
// converters, each made once and kept for the document.

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/rgb_helper.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace PDF {

class CColourCache : public CBaseMemObject {
 public:
  tq_map<IArray*, ISmartPtr<ICSTransformer>> byArray;
  // By family, for the families served without an array; entry 0 is unused.
  ISmartPtr<ICSTransformer> byFamily[13];
  ISmartPtr<ICSTransformer> rgbToCmyk;
  ISmartPtr<Encoders::CColorProfile> profiles[3];
  bool profileAsked[3] = {};
  ISmartPtr<Graphics::CRGBHelper> converters[2];
  // The colour-space arrays being built right now: a base or alternate chain that comes back to
  // one of them, or grows deeper than content may nest, gets no transformer.
  tq_vector<IArray*> building;
};

void CDom::ColourCacheDeleter::operator()(CColourCache* cache) const { delete cache; }

CColourCache& CDom::Colour() {
  if (!m_colour) m_colour.reset(new CColourCache);
  return *m_colour;
}

ISmartPtr<ICSTransformer> CDom::GetColorSpaceTransformer(int32_t family, IArray* array) {
  CColourCache& cache = Colour();
  if (!array) {
    const bool served = (family >= FamilyDeviceRGB && family <= FamilyLab) || family == FamilyPattern;
    if (!served) return nullptr;
    ISmartPtr<ICSTransformer>& slot = cache.byFamily[family];
    if (!slot) slot = CreateColorSpaceTransformer(family, this, nullptr);
    return slot;
  }
  if (auto found = cache.byArray.find(array); found != cache.byArray.end()) return found->second;
  if (std::find(cache.building.begin(), cache.building.end(), array) != cache.building.end() ||
      cache.building.size() >= Content::kMaxContentNesting)
    return nullptr;
  cache.building.push_back(array);
  ISmartPtr<ICSTransformer> made;
  try {
    made = CreateColorSpaceTransformer(family, this, array);
  } catch (...) {
    cache.building.pop_back();
    throw;
  }
  cache.building.pop_back();
  cache.byArray.emplace(array, made);
  return made;
}

ISmartPtr<ICSTransformer> CDom::GetColorTransformer(int32_t family, IArray* array) {
  return GetColorSpaceTransformer(family, array);
}

ISmartPtr<Encoders::CColorProfile> CDom::GetColorProfile(int32_t kind) {
  if (kind < 1 || kind > 3) return nullptr;
  CColourCache& cache = Colour();
  if (!cache.profileAsked[kind - 1]) {
    CApp::Instance()->GetDefaultProfile(cache.profiles[kind - 1], kind);
    cache.profileAsked[kind - 1] = true;
  }
  return cache.profiles[kind - 1];
}

ISmartPtr<Encoders::CColorProfile> CDom::GetDefaultProfile(int32_t kind) { return GetColorProfile(kind); }

ISmartPtr<ICSTransformer> CDom::GetRGBToCMYKTransformer() {
  CColourCache& cache = Colour();
  if (!cache.rgbToCmyk) cache.rgbToCmyk = CreateDeviceTransformer(this);
  return cache.rgbToCmyk;
}

ISmartPtr<ICSTransformer> CDom::GetDeviceTransformer() { return GetRGBToCMYKTransformer(); }

ISmartPtr<Graphics::CRGBHelper> CDom::GetOutputTransform(bool toCmyk) {
  CColourCache& cache = Colour();
  ISmartPtr<Graphics::CRGBHelper>& slot = cache.converters[toCmyk ? 1 : 0];
  if (!slot) {
    ISmartPtr<Encoders::CColorProfile> rgb = GetColorProfile(2), cmyk = GetColorProfile(3);
    CApp::Instance()->CreateRGBHelper(slot, toCmyk, rgb.Get(), cmyk.Get());
  }
  return slot;
}

ISmartPtr<Graphics::CRGBHelper> CDom::GetRGBHelper() { return GetOutputTransform(true); }

}  // namespace PDF
}  // namespace TQ
