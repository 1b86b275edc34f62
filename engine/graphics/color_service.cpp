/*
 * Converts one colour record into the model and component type named by the target's tag, with no
 * state kept between calls. Convert checks the target tag, copies the source, and branches on the
 * source's tag. Same-model and grey-to-CMYK cases are written directly; the rest are first
 * expressed as RGB and handed to the byte or the float helper, whichever matches the source's
 * components. Those helpers write grey and RGB targets themselves and derive CMYK by complementing
 * RGB and moving the shared ink into K. Component type changes on the way out, so a float source
 * keeps its precision until the final write.
 */
#include "engine/graphics/color_service.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"

namespace TQ::Graphics {

namespace {

[[noreturn]] void Unsupported() { ThrowEngineError(ErrorInvalidParam); }

// A float component as a byte: scaled, limited, then truncated, so that out-of-range and NaN
// values never reach an undefined conversion.
uint8_t ToByte(double v) {
  const double scaled = v * 255;
  // Written as a negation because comparisons with NaN are false: a plain `scaled <= 0` would let
  // NaN through to the cast.
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return static_cast<uint8_t>(scaled);
}

// Luminance weights 0.3, 0.59, 0.11, in integers so that white stays white.
uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b) {
  // The weights sum to 100, so equal components come back exactly, while other mixes truncate:
  // (200, 100, 50) gives 12450 / 100 = 124. The sum is at most 25500 and is computed as int, so it
  // cannot overflow.
  return static_cast<uint8_t>((30 * r + 59 * g + 11 * b) / 100);
}
double GreyOf(double r, double g, double b) { return (30 * r + 59 * g + 11 * b) / 100; }

// Both tag tests are by range, so they depend on the numeric order of the tag constants.
bool IsByteTag(uint8_t tag) { return tag >= ColorTagGray8 && tag <= ColorTagCMYK8; }
bool IsFloatTag(uint8_t tag) { return tag >= ColorTagGrayFloat && tag <= ColorTagCMYKFloat; }

// Only the components of the target's model are written.
void SetBytes(ColorRecord& out, uint8_t c0, uint8_t c1, uint8_t c2) {
  out.data[0] = c0;
  out.data[1] = c1;
  out.data[2] = c2;
}

void SetBytes(ColorRecord& out, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
  SetBytes(out, c0, c1, c2);
  out.data[3] = c3;
}

void SetFloats(ColorRecord& out, float c0, float c1, float c2) {
  out.SetFloat(0, c0);
  out.SetFloat(1, c1);
  out.SetFloat(2, c2);
}

void SetFloats(ColorRecord& out, float c0, float c1, float c2, float c3) {
  SetFloats(out, c0, c1, c2);
  out.SetFloat(3, c3);
}

// The black generation of the service: K takes what the three inks share.
template <class T>
void CmykFrom(T c, T m, T y, T& C, T& M, T& Y, T& K) {
  // Inks 200, 150, 100 give K = 100 and leave C = 100, M = 50, Y = 0, so at least one of the three
  // ends at zero.
  K = std::min({c, m, y});
  C = c > K ? c - K : T{0};
  M = m > K ? m - K : T{0};
  Y = y > K ? y - K : T{0};
}

void ByteCmykFrom(ColorRecord& out, uint8_t c, uint8_t m, uint8_t y) {
  uint8_t C, M, Y, K;
  CmykFrom(c, m, y, C, M, Y, K);
  SetBytes(out, C, M, Y, K);
}

void FloatCmykFrom(ColorRecord& out, float c, float m, float y) {
  float C, M, Y, K;
  CmykFrom(c, m, y, C, M, Y, K);
  SetFloats(out, C, M, Y, K);
}

// Byte RGB(A) to any target but the CMYK forms of an RGBA source.
void FromByteRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool alpha, ColorRecord& out) {
  // Alpha is dropped, not blended, when the target is grey or RGB. The CMYK tags have no case and
  // fall out of the switch.
  switch (out.tag) {
    case ColorTagGray8:
      out.data[0] = GreyOf(r, g, b);
      return;
    case ColorTagRGB8:
      SetBytes(out, r, g, b);
      return;
    case ColorTagRGBA8:
      SetBytes(out, r, g, b, alpha ? a : 255);
      return;
    case ColorTagGrayFloat:
      // The casts select the double overload, which keeps the fraction: pure red gives 76.5 / 255
      // = 0.3, where the byte overload would truncate to 76 first.
      out.SetFloat(0,
                   static_cast<float>(
                       GreyOf(static_cast<double>(r), static_cast<double>(g), static_cast<double>(b)) / 255));
      return;
    case ColorTagRGBFloat:
      SetFloats(out, r / 255.0f, g / 255.0f, b / 255.0f);
      return;
    case ColorTagRGBAFloat:
      SetFloats(out, r / 255.0f, g / 255.0f, b / 255.0f, alpha ? a / 255.0f : 1.0f);
      return;
  }
  // Convert has already rejected unknown target tags, so only the two CMYK tags arrive here and
  // the else branch below can assume float CMYK.
  if (alpha) Unsupported();
  if (out.tag == ColorTagCMYK8) {
    ByteCmykFrom(out, 255 - r, 255 - g, 255 - b);
  } else {
    FloatCmykFrom(out, 1 - r / 255.0f, 1 - g / 255.0f, 1 - b / 255.0f);
  }
}

// Float RGB(A) likewise.
void FromFloatRGB(float r, float g, float b, float a, bool alpha, ColorRecord& out) {
  switch (out.tag) {
    case ColorTagGray8:
      out.data[0] = ToByte(GreyOf(double{r}, double{g}, double{b}));
      return;
    case ColorTagRGB8:
      SetBytes(out, ToByte(r), ToByte(g), ToByte(b));
      return;
    case ColorTagRGBA8:
      SetBytes(out, ToByte(r), ToByte(g), ToByte(b), alpha ? ToByte(a) : 255);
      return;
    case ColorTagGrayFloat:
      out.SetFloat(0, static_cast<float>(GreyOf(double{r}, double{g}, double{b})));
      return;
    case ColorTagRGBFloat:
      SetFloats(out, r, g, b);
      return;
    case ColorTagRGBAFloat:
      SetFloats(out, r, g, b, alpha ? a : 1.0f);
      return;
  }
  if (alpha) Unsupported();
  if (out.tag == ColorTagCMYK8) {
    // Each ink is truncated to a byte before black is taken out, so the subtraction in CmykFrom is
    // exact on bytes; a red of 0.5 becomes ink 127.
    ByteCmykFrom(out, ToByte(1 - r), ToByte(1 - g), ToByte(1 - b));
  } else {
    FloatCmykFrom(out, 1 - r, 1 - g, 1 - b);
  }
}

}  // namespace

void CColor::Convert(const ColorRecord& source, ColorRecord& target) {
  const uint8_t to = target.tag;
  // Must come before the dispatch: the RGB helpers treat any tag their switch does not list as
  // CMYK.
  if (!IsByteTag(to) && !IsFloatTag(to)) Unsupported();
  // The source is read whole first: source and target may be one record.
  const ColorRecord in = source;
  switch (in.tag) {
    case ColorTagGray8: {
      const uint8_t g = in.data[0];
      if (to == ColorTagCMYK8) {
        // Neutral grey needs black alone: g = 55 gives K = 200, the same result as separating the
        // equal inks 200, 200, 200.
        SetBytes(target, 0, 0, 0, 255 - g);
      } else if (to == ColorTagCMYKFloat) {
        SetFloats(target, 0, 0, 0, (255 - g) / 255.0f);
      } else if (to == ColorTagGray8) {
        target.data[0] = g;
      } else if (to == ColorTagGrayFloat) {
        target.SetFloat(0, g / 255.0f);
      } else {
        // With the alpha flag false the 255 is ignored, and an RGBA target becomes opaque.
        FromByteRGB(g, g, g, 255, false, target);
      }
      return;
    }
    case ColorTagRGB8:
      FromByteRGB(in.data[0], in.data[1], in.data[2], 255, false, target);
      return;
    case ColorTagRGBA8:
      FromByteRGB(in.data[0], in.data[1], in.data[2], in.data[3], true, target);
      return;
    case ColorTagCMYK8: {
      if (to == ColorTagCMYK8) {
        SetBytes(target, in.data[0], in.data[1], in.data[2], in.data[3]);
      } else if (to == ColorTagCMYKFloat) {
        SetFloats(target, in.data[0] / 255.0f, in.data[1] / 255.0f, in.data[2] / 255.0f, in.data[3] / 255.0f);
      } else {
        const int k = in.data[3];
        // Worked in int so that heavy ink can go below zero and be limited: k = 200 with c = 100
        // gives -45, hence 0. For light ink it undoes the separation: C = 100, K = 100 gives red
        // 55.
        const auto channel = [k](int c) { return static_cast<uint8_t>(std::max(0, 255 - k - c)); };
        FromByteRGB(channel(in.data[0]), channel(in.data[1]), channel(in.data[2]), 255, false, target);
      }
      return;
    }
    case ColorTagGrayFloat: {
      const float g = in.GetFloat(0);
      if (to == ColorTagCMYK8) {
        SetBytes(target, 0, 0, 0, ToByte(1 - g));
      } else if (to == ColorTagCMYKFloat) {
        SetFloats(target, 0, 0, 0, 1 - g);
      } else if (to == ColorTagGray8) {
        target.data[0] = ToByte(g);
      } else if (to == ColorTagGrayFloat) {
        target.SetFloat(0, g);
      } else {
        FromFloatRGB(g, g, g, 1, false, target);
      }
      return;
    }
    case ColorTagRGBFloat:
      FromFloatRGB(in.GetFloat(0), in.GetFloat(1), in.GetFloat(2), 1, false, target);
      return;
    case ColorTagRGBAFloat:
      FromFloatRGB(in.GetFloat(0), in.GetFloat(1), in.GetFloat(2), in.GetFloat(3), true, target);
      return;
    case ColorTagCMYKFloat: {
      const float c = in.GetFloat(0), m = in.GetFloat(1), y = in.GetFloat(2), k = in.GetFloat(3);
      if (to == ColorTagCMYK8) {
        SetBytes(target, ToByte(c), ToByte(m), ToByte(y), ToByte(k));
      } else if (to == ColorTagCMYKFloat) {
        SetFloats(target, c, m, y, k);
      } else {
        // Only the lower end is limited, so a negative ink can yield a component above 1; ToByte
        // limits that for byte targets, while float targets keep it.
        const auto channel = [k](float v) { return std::max(0.0f, 1 - k - v); };
        FromFloatRGB(channel(c), channel(m), channel(y), 1, false, target);
      }
      return;
    }
    default:
      // Reached for an unknown source tag, before anything has been written to the target.
      Unsupported();
  }
}

}  // namespace TQ::Graphics
