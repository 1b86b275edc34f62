/*
 * Converts device colours with plain arithmetic, without profiles; the rendering intent is
 * ignored. In both conversion methods the output kind fixed at construction picks the block, and
 * the colour-space family picks the formula inside it. ConvertColor works on float components and
 * checks tags and component counts, while ConvertBuffer applies the same formulas to bytes and
 * relies on the caller for buffers of the right size.
 */
#include "engine/pdf/content/colour/device_transformer.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

namespace {

bool IsCMYKTag(uint8_t tag) { return tag == ColorTagCMYK8 || tag == ColorTagCMYKFloat; }

// The tag must have passed IsCMYKTag: anything but ColorTagCMYKFloat is written as bytes here.
void WriteCMYK(ColorRecord& out, const float (&cmyk)[4]) {
  for (int i = 0; i < 4; ++i) {
    if (out.tag == ColorTagCMYKFloat) {
      out.SetFloat(i, cmyk[i]);
    } else {
      out.data[i] = UnitToByte(cmyk[i]);
    }
  }
}

}  // namespace

CDeviceTransformer::CDeviceTransformer(int32_t family, CDom* owner, int32_t outputKind)
    : CBaseTransformer(family, owner), m_outputKind(outputKind) {}

uint32_t CDeviceTransformer::GetComponentCount() const {
  switch (m_family) {
    case FamilyDeviceRGB:
      return 3;
    case FamilyDeviceGray:
      return 1;
    // DeviceCMYK and families without a case of their own count as four; the default branches of
    // ConvertBuffer step through `src` by the same four bytes.
    default:
      return 4;
  }
}

void CDeviceTransformer::ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t) {
  if (in.tag != ColorTagN) ThrowEngineError(ErrorInvalidUse);
  const uint32_t count = in.count;
  // Gives `missing` where the record is too short, so a short CMYK colour does not read a slot
  // beyond its count.
  auto component = [&](uint32_t i, float missing) {
    return i < count && i < ColorRecord::kMaxComponents ? in.GetFloat(static_cast<int>(i)) : missing;
  };
  if (m_outputKind == OutputRGB) {
    CheckRGBOutput(in, out);
    switch (m_family) {
      case FamilyDeviceRGB:
        if (count != 3) ThrowEngineError(ErrorInvalidUse);
        WriteRGB(out, in.GetFloat(0), in.GetFloat(1), in.GetFloat(2));
        return;
      case FamilyDeviceGray:
        if (count != 1) ThrowEngineError(ErrorInvalidUse);
        WriteRGB(out, in.GetFloat(0), in.GetFloat(0), in.GetFloat(0));
        return;
      case FamilyDeviceCMYK: {
        if (count > 4) ThrowEngineError(ErrorInvalidUse);
        // Fewer than four components leave no room for black: k is full.
        const float k = count < 4 ? 1.0f : in.GetFloat(3);
        // Black is taken off first: c 0.2 with k 0.3 gives red 0.5, while c 0.8 with k 0.3 would
        // give -0.1 and is raised to 0.
        WriteRGB(out, std::max(0.0f, 1 - k - component(0, 0)), std::max(0.0f, 1 - k - component(1, 0)),
                 std::max(0.0f, 1 - k - component(2, 0)));
        return;
      }
      default:
        ThrowEngineError(ErrorInvalidUse);
    }
  }
  if (m_outputKind == OutputCMYK) {
    if (!IsCMYKTag(out.tag)) ThrowEngineError(ErrorInvalidUse);
    float cmyk[4];
    switch (m_family) {
      case FamilyDeviceRGB: {
        if (count != 3) ThrowEngineError(ErrorInvalidUse);
        const float c = 1 - in.GetFloat(0), m = 1 - in.GetFloat(1), y = 1 - in.GetFloat(2);
        // The part common to the three inks moves into black: RGB 0.2, 0.5, 0.9 gives c 0.8, m
        // 0.5, y 0.1, so k is 0.1 and the result is 0.7, 0.4, 0, 0.1.
        const float k = std::min({c, m, y});
        cmyk[0] = std::max(0.0f, c - k);
        cmyk[1] = std::max(0.0f, m - k);
        cmyk[2] = std::max(0.0f, y - k);
        cmyk[3] = k;
        break;
      }
      case FamilyDeviceGray:
        if (count != 1) ThrowEngineError(ErrorInvalidUse);
        cmyk[0] = cmyk[1] = cmyk[2] = 0;
        cmyk[3] = 1 - in.GetFloat(0);
        break;
      case FamilyDeviceCMYK:
        if (count > 4) ThrowEngineError(ErrorInvalidUse);
        for (uint32_t i = 0; i < 3; ++i) cmyk[i] = component(i, 0);
        // Missing black counts as full, as it does on the way to RGB.
        cmyk[3] = component(3, 1);
        break;
      default:
        ThrowEngineError(ErrorInvalidUse);
    }
    WriteCMYK(out, cmyk);
    return;
  }
  ThrowEngineError(ErrorInvalidUse);
}

void CDeviceTransformer::ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t) {
  // Comes before the pointer test, so an empty buffer may be passed as null.
  if (count == 0) return;
  if (!src || !dst) ThrowEngineError(ErrorInvalidParam);
  if (m_outputKind == OutputRGB) {
    switch (m_family) {
      case FamilyDeviceRGB:
        std::memmove(dst, src, count * 3);
        return;
      case FamilyDeviceGray:
        // One byte grows to three, so `dst` must not start at `src`: the first pixel would
        // overwrite samples still to be read.
        for (size_t i = 0; i < count; ++i, dst += 3) dst[0] = dst[1] = dst[2] = src[i];
        return;
      default:
        for (size_t i = 0; i < count; ++i, src += 4, dst += 3) {
          // Kept as int so that the differences can fall below 0 before the clamp: black 100
          // leaves 155, and cyan 200 then gives -45, stored as 0.
          const int white = 255 - src[3];
          dst[0] = static_cast<uint8_t>(std::max(0, white - src[0]));
          dst[1] = static_cast<uint8_t>(std::max(0, white - src[1]));
          dst[2] = static_cast<uint8_t>(std::max(0, white - src[2]));
        }
        return;
    }
  }
  if (m_outputKind == OutputCMYK) {
    switch (m_family) {
      case FamilyDeviceRGB:
        for (size_t i = 0; i < count; ++i, src += 3, dst += 4) {
          // No clamp is needed, since k is the smallest of the three: 200, 100, 50 gives 55, 155,
          // 205, stored as 0, 100, 150 with black 55.
          const int c = 255 - src[0], m = 255 - src[1], y = 255 - src[2];
          const int k = std::min({c, m, y});
          dst[0] = static_cast<uint8_t>(c - k);
          dst[1] = static_cast<uint8_t>(m - k);
          dst[2] = static_cast<uint8_t>(y - k);
          dst[3] = static_cast<uint8_t>(k);
        }
        return;
      case FamilyDeviceGray:
        for (size_t i = 0; i < count; ++i, dst += 4) {
          dst[0] = dst[1] = dst[2] = 0;
          dst[3] = static_cast<uint8_t>(255 - src[i]);
        }
        return;
      default:
        std::memmove(dst, src, count * 4);
        return;
    }
  }
  ThrowEngineError(ErrorInvalidUse);
}

}  // namespace PDF
}  // namespace TQ
