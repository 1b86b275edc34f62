#pragma once
// What the four transformer classes share: the family and the owner document.

#include "engine/pdf/content/colour/cs_transformer.h"

namespace TQ {
namespace PDF {

class CBaseTransformer : public CRefCounter<ICSTransformer> {
 public:
  int32_t GetFamily() const override { return m_family; }

  // ConvertBuffer for `count` pixels of an image of `imagePixels` pixels in all. Converting a
  // small image may take a path that is slower per pixel but much cheaper to set up.
  virtual void ConvertImagePixels(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent,
                                  uint64_t imagePixels) {
    (void)imagePixels;
    ConvertBuffer(src, dst, count, intent);
  }

 protected:
  CBaseTransformer(int32_t family, CDom* owner) : m_family(family), m_owner(owner) {}
  ~CBaseTransformer() override = default;

  // Without a profile transform or a base: a three-component colour is copied, anything else
  // leaves `out` as it is.
  static void ConvertColorFallback(const ColorRecord& in, ColorRecord& out);
  // `in` must be an N-component record and `out` one of the RGB forms (ErrorInvalidUse).
  static void CheckRGBOutput(const ColorRecord& in, const ColorRecord& out);
  // Writes the colour channels of an RGB or RGBA record (floats as they are, bytes from 0..1).
  static void WriteRGB(ColorRecord& out, float r, float g, float b);

  const int32_t m_family;
  // Used only while the transformer is built; the document may be gone later.
  CDom* const m_owner;
};

// ConvertImagePixels when `transformer` is one of ours, else ConvertBuffer.
void ConvertImagePixels(ICSTransformer* transformer, const uint8_t* src, uint8_t* dst, size_t count,
                        int32_t intent, uint64_t imagePixels);

// The transformer of a base or alternate space (a name, or an array that starts with one) from
// the owner's cache, into `slot`. True when the slot holds a transformer afterwards.
bool CreateBaseTransformer(CBaseTransformer& transformer, CDom* owner, ISmartPtr<ICSTransformer>& slot,
                           IObject* object);

// A 0..1 value as a byte: clamped, NaN as 0, then truncated.
inline uint8_t UnitToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(v * 255.0f);
}

}  // namespace PDF
}  // namespace TQ
