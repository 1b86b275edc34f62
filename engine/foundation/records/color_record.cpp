/*
 * Converts colour records between byte and float components and between colour models, and packs
 * or compares them. Each conversion switches on the source's tag, gathers the components and
 * writes the result with its new tag. The conversions copy the source before they write, so the
 * source and the output may be the same record. They set only the fields their result uses, so
 * other bytes of the output can keep earlier content.
 */
#include "engine/foundation/records/color_record.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"

namespace TQ {

namespace {

float ByteToFloat(uint8_t v) { return static_cast<float>(v) / 255.0f; }

// Truncates a value already scaled to 0..255. Components belong in 0 to 1; anything beyond (or
// NaN) is pinned to the byte range rather than left to an out-of-range conversion.
uint8_t TruncToByte(float scaled) {
  // Written as a negated test so that NaN, for which every comparison is false, also ends here.
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return static_cast<uint8_t>(scaled);
}

// Rounds down, not to nearest: 0.5 becomes 127.5 and then 127.
uint8_t FloatToByte(float v) { return TruncToByte(v * 255.0f); }

void SetRGBFloat(ColorRecord& out, float r, float g, float b) {
  out.tag = ColorTagRGBFloat;
  out.SetFloat(0, r);
  out.SetFloat(1, g);
  out.SetFloat(2, b);
}

void SetRGBAFloat(ColorRecord& out, float r, float g, float b, float a) {
  SetRGBFloat(out, r, g, b);
  // SetRGBFloat has just stored the tag for three components, so the tag with alpha must be set
  // after it.
  out.tag = ColorTagRGBAFloat;
  out.SetFloat(3, a);
}

// The CMYK floats of a tag-36 record as RGB floats.
void CMYKFloatToRGB(const ColorRecord& src, float& r, float& g, float& b) {
  // Black scales what each ink leaves over: C 0.5, M 0, Y 0, K 0.5 gives R 0.25, G 0.5, B 0.5.
  const float k = 1 - src.GetFloat(3);
  r = (1 - src.GetFloat(0)) * k;
  g = (1 - src.GetFloat(1)) * k;
  b = (1 - src.GetFloat(2)) * k;
}

// One byte for the tag plus the components, so float RGB takes 1 + 3 × 4 = 13. A size of 0 marks a
// tag that has no compact form.
size_t CompactSize(uint8_t tag) {
  switch (tag) {
    case ColorTagGray8:
      return 2;
    case ColorTagRGB8:
      return 4;
    case ColorTagRGBA8:
    case ColorTagCMYK8:
    case ColorTagGrayFloat:
      return 5;
    case ColorTagRGBFloat:
      return 13;
    case ColorTagRGBAFloat:
    case ColorTagCMYKFloat:
      return 17;
    default:
      return 0;
  }
}

int ComponentCount(const ColorRecord& c) {
  // The count byte can hold up to 255, but the data has room for six floats; the limit keeps loops
  // inside the record.
  return c.count < ColorRecord::kMaxComponents ? c.count : ColorRecord::kMaxComponents;
}

}  // namespace

// Must stay the counterpart of the MemAlloc in ColorToCompactBytes, whose blocks this deleter
// releases.
void ColorBytesFree::operator()(uint8_t* block) const noexcept { MemFree(block); }

ColorBytes ColorToCompactBytes(const ColorRecord& color) {
  const size_t size = CompactSize(color.tag);
  if (size == 0) return nullptr;
  void* block = nullptr;
  try {
    block = MemAlloc(size);
  } catch (const IException&) {
    return nullptr;
  }
  if (!block) return nullptr;
  // Works because the tag is the first byte and the components follow it without padding, so the
  // compact form is simply the start of the record.
  std::memcpy(block, &color, size);
  return ColorBytes(static_cast<uint8_t*>(block));
}

bool ColorComponentsEqual(const ColorRecord& c1, const ColorRecord& c2) {
  // Compares the stored counts, not the limited ones, so 6 and 7 differ although six floats would
  // be read for both. The tags are not looked at.
  if (c1.count != c2.count) return false;
  for (int i = 0; i < ComponentCount(c1); ++i) {
    if (c1.GetFloat(i) != c2.GetFloat(i)) return false;
  }
  return true;
}

void ColorLerpRGBFloat(ColorRecord& out, const ColorRecord& src, float a, float b) {
  // The source's tag is not checked: its first three floats are used whatever the model. With a =
  // 1 and b = 0 each component is inverted, so 0.25 becomes 0.75.
  const ColorRecord s = src;
  SetRGBFloat(out, a + s.GetFloat(0) * (b - a), a + s.GetFloat(1) * (b - a), a + s.GetFloat(2) * (b - a));
}

void ColorToComponentsFloat(ColorRecord& out, const ColorRecord* src) {
  // A null source becomes an all-zero record, whose tag reaches the default case and leaves the
  // count at 0.
  const ColorRecord s = src ? *src : ColorRecord{};
  out.tag = ColorTagN;
  out.count = 0;
  out.SetFloat(0, 0);
  switch (s.tag) {
    case ColorTagGray8:
      out.count = 1;
      out.SetFloat(0, ByteToFloat(s.data[0]));
      break;
    case ColorTagRGB8:
    case ColorTagRGBA8:
      out.count = 3;
      for (int i = 0; i < 3; ++i) out.SetFloat(i, ByteToFloat(s.data[i]));
      break;
    case ColorTagCMYK8:
      out.count = 4;
      for (int i = 0; i < 4; ++i) out.SetFloat(i, ByteToFloat(s.data[i]));
      break;
    case ColorTagGrayFloat:
      out.count = 1;
      out.SetFloat(0, s.GetFloat(0));
      break;
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      out.count = 3;
      for (int i = 0; i < 3; ++i) out.SetFloat(i, s.GetFloat(i));
      break;
    case ColorTagCMYKFloat:
      out.count = 4;
      for (int i = 0; i < 4; ++i) out.SetFloat(i, s.GetFloat(i));
      break;
    default:
      break;
  }
}

// Gray8, CMYK8 and N-component records take the default case here and come out black; ColorToFloat
// is the conversion that reads them.
void ColorToRGB(ColorRecord& out, const ColorRecord* src) {
  const ColorRecord s = src ? *src : ColorRecord{};
  float r = 0, g = 0, b = 0;
  switch (s.tag) {
    case ColorTagRGB8:
    case ColorTagRGBA8:
      r = ByteToFloat(s.data[0]), g = ByteToFloat(s.data[1]), b = ByteToFloat(s.data[2]);
      break;
    case ColorTagGrayFloat:
      r = g = b = s.GetFloat(0);
      break;
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      r = s.GetFloat(0), g = s.GetFloat(1), b = s.GetFloat(2);
      break;
    case ColorTagCMYKFloat:
      CMYKFloatToRGB(s, r, g, b);
      break;
    default:
      break;
  }
  SetRGBFloat(out, r, g, b);
}

void ColorToRGBAFloat(ColorRecord& out, const ColorRecord* src) {
  if (!src) {
    SetRGBAFloat(out, 0, 0, 0, 1);
    return;
  }
  const ColorRecord s = *src;
  // Alpha starts at 1, so models without alpha come out opaque; only the default case drops it to
  // 0.
  float r = 0, g = 0, b = 0, a = 1;
  switch (s.tag) {
    case ColorTagRGB8:
      r = ByteToFloat(s.data[0]), g = ByteToFloat(s.data[1]), b = ByteToFloat(s.data[2]);
      break;
    case ColorTagRGBA8:
      r = ByteToFloat(s.data[0]), g = ByteToFloat(s.data[1]), b = ByteToFloat(s.data[2]);
      a = ByteToFloat(s.data[3]);
      break;
    case ColorTagGrayFloat:
      r = g = b = s.GetFloat(0);
      break;
    case ColorTagRGBFloat:
      r = s.GetFloat(0), g = s.GetFloat(1), b = s.GetFloat(2);
      break;
    case ColorTagRGBAFloat:
      r = s.GetFloat(0), g = s.GetFloat(1), b = s.GetFloat(2), a = s.GetFloat(3);
      break;
    case ColorTagCMYKFloat:
      CMYKFloatToRGB(s, r, g, b);
      break;
    default:
      a = 0;
      break;
  }
  SetRGBAFloat(out, r, g, b, a);
}

// Takes the source first and the output second, unlike the other conversions. Float RGBA passes
// through with its values unchanged.
void ColorToRGBAFloatClamped(const ColorRecord& src, ColorRecord& out) {
  const ColorRecord s = src;
  if (s.tag == ColorTagRGBA8) {
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = std::fmin(1.0f, ByteToFloat(s.data[i]));
    SetRGBAFloat(out, v[0], v[1], v[2], v[3]);
  } else if (s.tag == ColorTagRGBAFloat) {
    SetRGBAFloat(out, s.GetFloat(0), s.GetFloat(1), s.GetFloat(2), s.GetFloat(3));
  } else {
    ColorRecord rgb;
    ColorToRGB(rgb, &s);
    // Alpha is fixed at 1, so a colour ColorToRGB cannot convert gives opaque black, where
    // ColorToRGBAFloat gives transparent black.
    SetRGBAFloat(out, rgb.GetFloat(0), rgb.GetFloat(1), rgb.GetFloat(2), 1);
  }
}

void ColorToRGBBytes(ColorRecord& out, const ColorRecord* src) {
  const ColorRecord s = src ? *src : ColorRecord{};
  uint8_t rgb[3] = {0, 0, 0};
  switch (s.tag) {
    case ColorTagRGB8:
    case ColorTagRGBA8:
      for (int i = 0; i < 3; ++i) rgb[i] = s.data[i];
      break;
    case ColorTagGrayFloat:
      rgb[0] = rgb[1] = rgb[2] = FloatToByte(s.GetFloat(0));
      break;
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      for (int i = 0; i < 3; ++i) rgb[i] = FloatToByte(s.GetFloat(i));
      break;
    case ColorTagCMYKFloat: {
      // The scale to 255 is folded into the black factor, so each component is truncated once, at
      // the end: K 0.5 gives 127.5, and with C 0 the red byte is 127.
      const float k = (1 - s.GetFloat(3)) * 255.0f;
      for (int i = 0; i < 3; ++i) rgb[i] = TruncToByte((1 - s.GetFloat(i)) * k);
      break;
    }
    default:
      break;
  }
  out.tag = ColorTagRGB8;
  for (int i = 0; i < 3; ++i) out.data[i] = rgb[i];
}

void ColorToFloat(ColorRecord& out, const ColorRecord& src) {
  const ColorRecord s = src;
  out.tag = s.tag;
  // Clears the first four floats before the switch, so they are already lost when an unsupported
  // tag raises the error.
  for (int i = 0; i < 4; ++i) out.SetFloat(i, 0);
  switch (s.tag) {
    case ColorTagNone:
      break;
    case ColorTagGray8:
      out.tag = ColorTagGrayFloat;
      out.SetFloat(0, ByteToFloat(s.data[0]));
      break;
    case ColorTagRGB8:
      out.tag = ColorTagRGBFloat;
      for (int i = 0; i < 3; ++i) out.SetFloat(i, ByteToFloat(s.data[i]));
      break;
    case ColorTagCMYK8:
      out.tag = ColorTagCMYKFloat;
      for (int i = 0; i < 4; ++i) out.SetFloat(i, ByteToFloat(s.data[i]));
      break;
    case ColorTagGrayFloat:
      out.SetFloat(0, s.GetFloat(0));
      break;
    case ColorTagRGBFloat:
      for (int i = 0; i < 3; ++i) out.SetFloat(i, s.GetFloat(i));
      break;
    case ColorTagCMYKFloat:
      for (int i = 0; i < 4; ++i) out.SetFloat(i, s.GetFloat(i));
      break;
    case ColorTagN: {
      const int n = s.count;
      // The count picks the model: 3 is RGB, 4 is CMYK and everything else is gray. Only 1, 3 and
      // 4 copy components, so a count of 2 gives gray 0.
      out.tag = n == 3 ? ColorTagRGBFloat : n == 4 ? ColorTagCMYKFloat : ColorTagGrayFloat;
      if (n == 1 || n == 3 || n == 4) {
        for (int i = 0; i < n; ++i) out.SetFloat(i, s.GetFloat(i));
      }
      break;
    }
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

}  // namespace TQ
