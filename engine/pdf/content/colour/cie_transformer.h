#pragma once
// Colours managed through two ICC profiles: CIE-based spaces, ICCBased spaces, and device
// colours when colour management is on. The colour library's transforms are made on first use,
// one per rendering intent and sample form.

#include "engine/foundation/ref_object.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/pdf/content/colour/base_transformer.h"

namespace TQ {
namespace PDF {

class CCIETransformer final : public CBaseTransformer {
 public:
  CCIETransformer(int32_t family, CDom* owner, ISmartPtr<Encoders::CColorProfile> source,
                  ISmartPtr<Encoders::CColorProfile> destination, int32_t outputKind);

  int32_t GetOutputKind() const override { return m_outputKind; }
  // The source profile's channels; 0 without a usable source profile.
  uint32_t GetComponentCount() const override;
  void ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) override;
  void ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) override;

  // Makes (once) the transform of intent index 0..3 for float or 8-bit samples; false when it
  // cannot be made.
  bool EnsureTransform(int32_t index, bool eightBit);

  Encoders::CColorProfile* GetSourceProfile() const { return m_source.Get(); }
  Encoders::CColorProfile* GetDestinationProfile() const { return m_destination.Get(); }

 private:
  ~CCIETransformer() override;

  ISmartPtr<Encoders::CColorProfile> m_source;
  ISmartPtr<Encoders::CColorProfile> m_destination;
  const int32_t m_outputKind;
  // Colour-library transform handles by intent index: float samples, then 8-bit samples.
  void* m_floatTransforms[4] = {};
  void* m_byteTransforms[4] = {};
  // A creation that failed is not tried again.
  bool m_floatFailed[4] = {};
  bool m_byteFailed[4] = {};
};

}  // namespace PDF
}  // namespace TQ
