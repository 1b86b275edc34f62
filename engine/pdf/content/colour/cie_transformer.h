#pragma once
// Colours managed through two ICC profiles: CIE-based spaces, ICCBased spaces, and device
// colours when colour management is on. The colour library's transforms are made on first use,
// one per rendering intent and sample form.

#include "engine/foundation/memory/ref_object.h"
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
  // Small images go through the profiles' own stages pixel by pixel: building the precomputed
  // table of the 8-bit transform costs more than they do (tens of milliseconds for CMYK).
  void ConvertImagePixels(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent,
                          uint64_t imagePixels) override;

  // Images of at most this many pixels are converted without the precomputed table. Only four
  // and more channels pay for it: the tables of fewer cost little next to reading the profiles.
  static uint64_t ExactImagePixels(uint32_t channels) { return channels >= 4 ? 65536 : 0; }

  // Whether the profiles make a transform at all. Makes the transform that images of the
  // default intent go through, so that checking costs nothing more.
  bool CanConvert();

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
  // The 8-bit transform of intent index 0..3 that evaluates every pixel through the profiles'
  // stages; null when it cannot be made.
  void* EnsureExactTransform(int32_t index);
  void Transform(void* transform, const uint8_t* src, uint8_t* dst, size_t count) const;

  // Colour-library transform handles by intent index: float samples, 8-bit samples, and 8-bit
  // samples without the precomputed table.
  void* m_floatTransforms[4] = {};
  void* m_byteTransforms[4] = {};
  void* m_exactTransforms[4] = {};
  // A creation that failed is not tried again.
  bool m_floatFailed[4] = {};
  bool m_byteFailed[4] = {};
  bool m_exactFailed[4] = {};
};

}  // namespace PDF
}  // namespace TQ
