/*
 * Converts single colours and pixel buffers from a source ICC profile to an RGB or CMYK
 * destination through lcms2 transforms. A call's intent less one picks a slot in one of three
 * arrays of four handles; the Ensure functions fill a slot on first use and the destructor frees
 * it. ConvertColor works on float samples and ConvertBuffer on 8-bit ones, while
 * ConvertImagePixels picks between the two 8-bit kinds by the size of the whole image. Without a
 * transform, ConvertColor copies a three-component colour to an RGB record or leaves the output
 * alone, and the buffer calls write zeros.
 */
#include "engine/pdf/content/colour/cie_transformer.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

namespace {

// The colour-space and channel fields of a profile's format word with the sample form.
cmsUInt32Number SampleFormat(const Encoders::CColorProfile& profile, bool eightBit) {
  // Only the colour space and channel count are taken over, so samples are interleaved with no
  // extra channels: a four-channel pixel takes 4 bytes in 8-bit form and 16 as floats. Transform
  // relies on this when it steps through the buffers.
  const cmsUInt32Number format = profile.GetPixelFormat();
  const cmsUInt32Number base = COLORSPACE_SH(T_COLORSPACE(format)) | CHANNELS_SH(T_CHANNELS(format));
  return eightBit ? base | BYTES_SH(1) : base | FLOAT_SH(1) | BYTES_SH(4);
}

// The colour library takes at most this many pixels a call.
constexpr size_t kMaxPixelsPerCall = size_t{1} << 30;

}  // namespace

CCIETransformer::CCIETransformer(int32_t family, CDom* owner, ISmartPtr<Encoders::CColorProfile> source,
                                 ISmartPtr<Encoders::CColorProfile> destination, int32_t outputKind)
    : CBaseTransformer(family, owner),
      m_source(std::move(source)),
      m_destination(std::move(destination)),
      m_outputKind(outputKind) {}

CCIETransformer::~CCIETransformer() {
  for (void* transform : m_floatTransforms)
    if (transform) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
  for (void* transform : m_byteTransforms)
    if (transform) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
  for (void* transform : m_exactTransforms)
    if (transform) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
}

uint32_t CCIETransformer::GetComponentCount() const {
  return m_source && m_source->GetHandle() ? static_cast<uint32_t>(m_source->GetChannelCount()) : 0;
}

bool CCIETransformer::EnsureTransform(int32_t index, bool eightBit) {
  // Callers pass intent - 1, so an intent outside 1..4 ends here and is treated like a transform
  // that could not be made.
  if (index < 0 || index > 3) return false;
  if (!m_source || !m_destination || !m_source->GetHandle() || !m_destination->GetHandle() ||
      m_source->GetChannelCount() <= 0)
    return false;
  void*& slot = eightBit ? m_byteTransforms[index] : m_floatTransforms[index];
  // A null slot alone cannot tell "not tried yet" from "failed"; the flag does. Missing profiles
  // return before this point and set no flag.
  bool& failed = eightBit ? m_byteFailed[index] : m_floatFailed[index];
  if (slot) return true;
  if (failed) return false;
  const cmsUInt32Number flags =
      eightBit ? cmsFLAGS_BLACKPOINTCOMPENSATION : cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_HIGHRESPRECALC;
  slot =
      cmsCreateTransform(static_cast<cmsHPROFILE>(m_source->GetHandle()), SampleFormat(*m_source, eightBit),
                         static_cast<cmsHPROFILE>(m_destination->GetOutputHandle(index)),
                         SampleFormat(*m_destination, eightBit), static_cast<cmsUInt32Number>(index), flags);
  failed = slot == nullptr;
  return slot != nullptr;
}

bool CCIETransformer::CanConvert() {
  const int32_t index = IntentRelativeColorimetric - 1;
  if (ExactImagePixels(GetComponentCount()) > 0) return EnsureExactTransform(index) != nullptr;
  return EnsureTransform(index, true);
}

void CCIETransformer::ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) {
  if (in.tag != ColorTagN) ThrowEngineError(ErrorInvalidUse);
  const bool cmykOut = m_outputKind == OutputCMYK;
  if (cmykOut) {
    // The RGB-to-CMYK transformers give CMYK records.
    if (out.tag != ColorTagCMYK8 && out.tag != ColorTagCMYKFloat) ThrowEngineError(ErrorInvalidUse);
  } else {
    CheckRGBOutput(in, out);
  }
  const int32_t channels = m_source ? m_source->GetChannelCount() : 0;
  // The library reads as many floats as the source profile has channels, so a record of another
  // count must not reach it. EnsureTransform also turns away a bad intent, which keeps the index
  // below within 0..3.
  if (channels <= 0 || in.count != channels || channels > ColorRecord::kMaxComponents ||
      !EnsureTransform(intent - 1, false)) {
    if (!cmykOut) ConvertColorFallback(in, out);
    return;
  }
  float source[ColorRecord::kMaxComponents];
  // The library's float form of ink runs from 0 to 100 while records hold 0..1: an ink of 0.5 goes
  // in as 50, and CMYK results are divided by 100 on the way out.
  const float scale = m_source->IsSubtractive() ? 100.0f : 1.0f;
  for (int32_t i = 0; i < channels; ++i) {
    const float v = in.GetFloat(i);
    source[i] = std::isnan(v) ? 0.0f : v * scale;
  }
  // Room for any destination the library could write.
  float result[cmsMAXCHANNELS] = {};
  cmsDoTransform(static_cast<cmsHTRANSFORM>(m_floatTransforms[intent - 1]), source, result, 1);
  if (cmykOut) {
    for (int i = 0; i < 4; ++i) {
      // NaN is replaced before the clamp because std::clamp would hand it through. A result of 150
      // becomes 1.5 and is clamped to 1; 50 becomes 0.5, stored as byte 127.
      const float v = std::clamp(std::isnan(result[i]) ? 0.0f : result[i] / 100.0f, 0.0f, 1.0f);
      if (out.tag == ColorTagCMYKFloat) {
        out.SetFloat(i, v);
      } else {
        out.data[i] = UnitToByte(v);
      }
    }
    return;
  }
  // Colours beyond the destination's gamut come back outside 0..1: records hold 0..1.
  float rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = std::isnan(result[i]) ? 0.0f : std::clamp(result[i], 0.0f, 1.0f);
  WriteRGB(out, rgb[0], rgb[1], rgb[2]);
}

void CCIETransformer::ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) {
  if (count == 0) return;
  if (!src || !dst) ThrowEngineError(ErrorInvalidParam);
  const size_t outSize = m_outputKind == OutputCMYK ? 4 : 3;
  if (!EnsureTransform(intent - 1, true)) {
    // Nothing to convert with: the pixels are black rather than whatever the buffer held.
    std::fill(dst, dst + count * outSize, uint8_t{0});
    return;
  }
  Transform(m_byteTransforms[intent - 1], src, dst, count);
}

void CCIETransformer::ConvertImagePixels(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent,
                                         uint64_t imagePixels) {
  if (count == 0) return;
  if (!src || !dst) ThrowEngineError(ErrorInvalidParam);
  // The test uses the whole image's size, not `count`, so all strips of one image take the same
  // path. With four channels, 256 x 256 = 65536 pixels still go the exact way and 65537 do not.
  if (imagePixels > ExactImagePixels(GetComponentCount())) {
    ConvertBuffer(src, dst, count, intent);
    return;
  }
  void* exact = EnsureExactTransform(intent - 1);
  if (!exact) {
    ConvertBuffer(src, dst, count, intent);
    return;
  }
  Transform(exact, src, dst, count);
}

void* CCIETransformer::EnsureExactTransform(int32_t index) {
  if (index < 0 || index > 3) return nullptr;
  if (m_exactTransforms[index] || m_exactFailed[index]) return m_exactTransforms[index];
  if (!m_source || !m_destination || !m_source->GetHandle() || !m_destination->GetHandle() ||
      m_source->GetChannelCount() <= 0)
    return nullptr;
  // cmsFLAGS_NOOPTIMIZE keeps the library from folding the profile stages into a table; the other
  // arguments match the 8-bit call in EnsureTransform.
  m_exactTransforms[index] = cmsCreateTransform(
      static_cast<cmsHPROFILE>(m_source->GetHandle()), SampleFormat(*m_source, true),
      static_cast<cmsHPROFILE>(m_destination->GetOutputHandle(index)), SampleFormat(*m_destination, true),
      static_cast<cmsUInt32Number>(index), cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
  m_exactFailed[index] = m_exactTransforms[index] == nullptr;
  return m_exactTransforms[index];
}

void CCIETransformer::Transform(void* transform, const uint8_t* src, uint8_t* dst, size_t count) const {
  const size_t inSize = GetComponentCount();
  const size_t outSize = m_outputKind == OutputCMYK ? 4 : 3;
  while (count > 0) {
    // The library's pixel count is 32 bits wide, hence the split: 2^30 + 5 pixels take two calls,
    // of 2^30 and of 5, with both pointers moved on by whole pixels in between.
    const size_t n = std::min(count, kMaxPixelsPerCall);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), src, dst, static_cast<cmsUInt32Number>(n));
    src += n * inSize;
    dst += n * outSize;
    count -= n;
  }
}

}  // namespace PDF
}  // namespace TQ
