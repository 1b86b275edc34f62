// Opens colour profiles from arbitrary bytes, from valid profiles with bytes changed, and from
// arbitrary CIE descriptions, then makes and runs the transforms the engine's colour code makes on
// them. Any profile or none is an acceptable answer; a crash, hang, sanitizer report or runaway
// allocation is not.
//   byte 0 % 3 == 0: the rest is the profile
//   byte 0 % 3 == 1: byte 1 picks a built profile, byte 2 cuts it short when odd, the rest are
//                    (offset high, offset low, value) edits
//   byte 0 % 3 == 2: byte 1 picks the description kind, the rest are its floats

#include <lcms2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/color/color_profile.h"

using namespace TQ;
using namespace TQ::Encoders;

namespace {

std::vector<uint8_t> Save(cmsHPROFILE profile) {
  std::vector<uint8_t> bytes;
  cmsUInt32Number size = 0;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  if (profile) cmsCloseProfile(profile);
  return bytes;
}

// Profiles of every structure the library writes: matrix and curves, grey curve, Lab identity,
// and LUT-based ones.
const std::vector<std::vector<uint8_t>>& Seeds() {
  static const std::vector<std::vector<uint8_t>> seeds = [] {
    std::vector<std::vector<uint8_t>> made;
    cmsHPROFILE v2 = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(v2, 2.1);
    made.push_back(Save(v2));
    made.push_back(Save(cmsCreate_sRGBProfile()));
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    made.push_back(Save(cmsCreateGrayProfile(cmsD50_xyY(), gamma)));
    cmsFreeToneCurve(gamma);
    made.push_back(Save(cmsCreateLab2Profile(nullptr)));
    made.push_back(Save(cmsCreateBCHSWabstractProfile(9, 10, 1.2, 5, 3, 5000, 6500)));
    cmsHPROFILE abstractV2 = cmsCreateBCHSWabstractProfile(9, 0, 1, 0, 0, 0, 0);
    cmsSetProfileVersion(abstractV2, 2.1);
    made.push_back(Save(abstractV2));
    made.push_back(Save(cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 250)));
    return made;
  }();
  return seeds;
}

// The engine's colour code transforms 32-bit floats and bytes of the profile's colour space.
void Transform(cmsHPROFILE source, uint32_t format, cmsHPROFILE target, uint32_t bytesPerSample) {
  const uint32_t shape = format & (COLORSPACE_SH(31) | CHANNELS_SH(15));
  const uint32_t in = shape | BYTES_SH(bytesPerSample) | (bytesPerSample == 4 ? FLOAT_SH(1) : 0);
  const uint32_t out = bytesPerSample == 4 ? TYPE_RGB_FLT : TYPE_RGB_8;
  cmsHTRANSFORM transform =
      cmsCreateTransform(source, in, target, out, INTENT_PERCEPTUAL,
                         bytesPerSample == 4 ? cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_HIGHRESPRECALC
                                             : cmsFLAGS_BLACKPOINTCOMPENSATION);
  if (!transform) return;
  float floats[16 * 3];
  uint8_t bytes[16 * 3];
  for (int i = 0; i < 16 * 3; ++i) {
    floats[i] = static_cast<float>(i % 5) * 25.0f;
    bytes[i] = static_cast<uint8_t>(i * 37);
  }
  float outFloats[3 * 3];
  uint8_t outBytes[3 * 3];
  if (bytesPerSample == 4)
    cmsDoTransform(transform, floats, outFloats, 3);
  else
    cmsDoTransform(transform, bytes, outBytes, 3);
  cmsDeleteTransform(transform);
}

void Use(const CColorProfile& profile) {
  if (!profile.GetHandle()) return;
  static const ISmartPtr<CColorProfile> srgb = CColorProfile::CColorProfileSRGB();
  Transform(profile.GetHandle(), profile.GetPixelFormat(), srgb->GetHandle(), 4);
  Transform(profile.GetHandle(), profile.GetPixelFormat(), srgb->GetHandle(), 1);
}

void Run(const uint8_t* data, size_t size) {
  switch (data[0] % 3) {
    case 0: {
      Use(*MakeRef<CColorProfile>(data + 1, static_cast<uint32_t>(size - 1)));
      break;
    }
    case 1: {
      if (size < 3) return;
      std::vector<uint8_t> bytes = Seeds()[data[1] % Seeds().size()];
      if (bytes.empty()) return;
      if (data[2] & 1) bytes.resize(bytes.size() * data[2] / 256);
      for (size_t i = 3; i + 3 <= size && !bytes.empty(); i += 3)
        bytes[(size_t{data[i]} << 8 | data[i + 1]) % bytes.size()] = data[i + 2];
      Use(*MakeRef<CColorProfile>(bytes.data(), static_cast<uint32_t>(bytes.size())));
      break;
    }
    case 2: {
      static const int32_t kKinds[] = {4, 7, 15, 0, 5};
      float params[15] = {};
      std::memcpy(params, data + 2, std::min(sizeof params, size - 2));
      CIEColorSpaceRecord description;
      description.kind = kKinds[size > 1 ? data[1] % 5 : 0];
      description.params = params;
      Use(*CColorProfile::CColorProfileFromCIE(description));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  try {
    Run(data, size);
  } catch (const IException&) {
  }
  return 0;
}
