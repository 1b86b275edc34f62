#pragma once
// ColorRecord: the engine's one colour value, a packed 26-byte record: a tag naming the colour
// model and component encoding, the components from byte 1, and (N-component form only) the
// component count in byte 25. Float components are little-endian singles at unaligned offsets.

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace TQ {

static_assert(std::endian::native == std::endian::little, "colour records store floats little-endian");

enum : uint8_t {
  ColorTagNone = 0,
  ColorTagGray8 = 1,
  ColorTagRGB8 = 2,
  ColorTagRGBA8 = 3,
  ColorTagCMYK8 = 4,
  ColorTagGrayFloat = 0x21,
  ColorTagRGBFloat = 0x22,
  ColorTagRGBAFloat = 0x23,
  ColorTagCMYKFloat = 0x24,
  ColorTagN = 0xFF,
};

// Trivial like the geometry values: `ColorRecord c{}` is all zeros, which is "no colour".
struct ColorRecord {
  static constexpr int kMaxComponents = 6;

  uint8_t tag;
  // Byte components (gray; R, G, B[, A]; C, M, Y, K) or up to six floats.
  uint8_t data[24];
  // Used by the N-component form only.
  uint8_t count;

  float GetFloat(int i) const {
    float v;
    std::memcpy(&v, data + 4 * i, sizeof v);
    return v;
  }
  void SetFloat(int i, float v) { std::memcpy(data + 4 * i, &v, sizeof v); }
};

static_assert(sizeof(ColorRecord) == 26, "a colour record is 26 packed bytes");

struct ColorBytesFree {
  void operator()(uint8_t* block) const noexcept;
};
// A compact colour: the tag and exactly the component bytes of its model.
using ColorBytes = std::unique_ptr<uint8_t[], ColorBytesFree>;

// The compact block of an 8-bit or float gray, RGB, RGBA or CMYK record; nothing for the other
// tags or when no memory is left.
ColorBytes ColorToCompactBytes(const ColorRecord& color);
// Two N-component records: equal counts and every float component equal.
bool ColorComponentsEqual(const ColorRecord& c1, const ColorRecord& c2);
// out = float RGB with each of src's first three floats c as a + c × (b − a).
void ColorLerpRGBFloat(ColorRecord& out, const ColorRecord& src, float a, float b);
// To the N-component float form (tag 255); alpha is dropped; unknown colours give count 0.
void ColorToComponentsFloat(ColorRecord& out, const ColorRecord* src);
// To float RGBA (tag 35); no source gives opaque black, an unconvertible one transparent black.
void ColorToRGBAFloat(ColorRecord& out, const ColorRecord* src);
// To float RGB (tag 34); what cannot be converted gives black.
void ColorToRGB(ColorRecord& out, const ColorRecord* src);
// To 8-bit RGB (tag 2); what cannot be converted gives black.
void ColorToRGBBytes(ColorRecord& out, const ColorRecord* src);
// To float RGBA (tag 35), limiting 8-bit RGBA components to 1.
void ColorToRGBAFloatClamped(const ColorRecord& src, ColorRecord& out);
// To the float form of the same model. Raises ErrorInvalidParam for the RGBA forms and unknown
// tags, with out's tag already set to the source's.
void ColorToFloat(ColorRecord& out, const ColorRecord& src);

}  // namespace TQ
