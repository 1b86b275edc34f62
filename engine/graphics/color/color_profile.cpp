#include "engine/graphics/color/color_profile.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cmath>
#include <cstring>

#include "engine/foundation/log.h"
#include "engine/graphics/color/tone_curve_inverse.h"

namespace TQ::Encoders {

namespace {

// Little CMS is C: nothing may be thrown through it, so its error callback only logs and
// swallows whatever the logger raises.
void OnLcmsError(cmsContext, cmsUInt32Number code, const char* text) noexcept {
  try {
    Log::ILog* log = Log::CLog::Instance();
    if (!log || !log->IsLevel(5)) return;
    LogLine(log) << "TQ: "
                 << "Colour profile error " << static_cast<uint32_t>(code) << ": " << (text ? text : "")
                 << "\n";
  } catch (...) {
  }
}

// One context for every profile of the process, so that transforms made from profiles of
// different owners share it and none outlives it. Its allocator is the library's own, which
// answers a failed allocation with null (and caps single blocks) instead of raising.
cmsContext ProfileContext() {
  static const cmsContext context = [] {
    cmsContext created = cmsCreateContext(nullptr, nullptr);
    // Without a context of our own (no memory) the library's global one still works.
    if (created) cmsSetLogErrorHandlerTHR(created, OnLcmsError);
    return created;
  }();
  return context;
}

bool AllFinite(const float* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

cmsCIExyY ToxyY(const float* xyz) {
  const cmsCIEXYZ source{xyz[0], xyz[1], xyz[2]};
  cmsCIExyY result;
  cmsXYZ2xyY(&result, &source);
  return result;
}

cmsHPROFILE BuildGrey(cmsContext context, const float* p) {
  const cmsCIExyY white = ToxyY(p);
  cmsToneCurve* curve = cmsBuildGamma(context, p[3]);
  if (!curve) return nullptr;
  cmsHPROFILE profile = cmsCreateGrayProfileTHR(context, &white, curve);
  cmsFreeToneCurve(curve);
  return profile;
}

cmsHPROFILE BuildRGB(cmsContext context, const float* p) {
  const cmsCIExyY white = ToxyY(p);
  const cmsCIExyYTRIPLE primaries{ToxyY(p + 3), ToxyY(p + 6), ToxyY(p + 9)};
  cmsToneCurve* curves[3] = {};
  cmsHPROFILE profile = nullptr;
  for (int i = 0; i < 3; ++i) curves[i] = cmsBuildGamma(context, p[12 + i]);
  if (curves[0] && curves[1] && curves[2])
    profile = cmsCreateRGBProfileTHR(context, &white, &primaries, curves);
  for (cmsToneCurve* curve : curves)
    if (curve) cmsFreeToneCurve(curve);
  return profile;
}

}  // namespace

CColorProfile::CColorProfile(const uint8_t* bytes, uint32_t count) {
  if (!bytes || count == 0) return;
  m_bytes.Resize(count, false);
  std::memcpy(m_bytes.Data(), bytes, count);
  m_bytes.SetCount(count);
  Attach(cmsOpenProfileFromMemTHR(ProfileContext(), m_bytes.Data(), count));
}

CColorProfile::~CColorProfile() {
  if (m_outputProfile) cmsCloseProfile(static_cast<cmsHPROFILE>(m_outputProfile));
  if (m_profile) cmsCloseProfile(static_cast<cmsHPROFILE>(m_profile));
}

void* CColorProfile::GetOutputHandle(int32_t intent) const {
  if (!m_profile || intent < INTENT_RELATIVE_COLORIMETRIC || intent > INTENT_ABSOLUTE_COLORIMETRIC)
    return m_profile;
  std::call_once(m_outputBuilt, [this] { m_outputProfile = BuildOutputProfile(); });
  return m_outputProfile ? m_outputProfile : m_profile;
}

// The library builds the output side of a matrix-shaper profile as two stages, the inverse of
// the colorant matrix (scaled from its PCS encoding) and the inverted tone curves, and inverts
// the curves anew for every transform. The second handle holds exactly those stages as its
// perceptual PCS-to-device table, made once with the curves inverted in one pass. The library
// takes that table for the other intents too, which have no table of their own, while its black
// point detection, which asks for the intent's own table, still sees a matrix shaper. The
// perceptual intent is left out: there the table would count as the intent's own.
void* CColorProfile::BuildOutputProfile() const {
  cmsHPROFILE profile = static_cast<cmsHPROFILE>(m_profile);
  if (m_bytes.Count() == 0 || cmsGetColorSpace(profile) != cmsSigRgbData ||
      cmsGetPCS(profile) != cmsSigXYZData || !cmsIsMatrixShaper(profile))
    return nullptr;
  const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
  if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass) return nullptr;
  // A profile with tables of its own is read through them.
  for (cmsTagSignature table : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag, cmsSigBToD0Tag,
                                cmsSigBToD1Tag, cmsSigBToD2Tag, cmsSigBToD3Tag})
    if (cmsIsTag(profile, table)) return nullptr;
  const cmsToneCurve* curves[3] = {static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigRedTRCTag)),
                                   static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigGreenTRCTag)),
                                   static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigBlueTRCTag))};
  const cmsCIEXYZ* colorants[3] = {static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigRedColorantTag)),
                                   static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigGreenColorantTag)),
                                   static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigBlueColorantTag))};
  bool sampled = false;
  for (int i = 0; i < 3; ++i) {
    if (!curves[i] || !colorants[i]) return nullptr;
    sampled = sampled || cmsGetToneCurveParametricType(curves[i]) == 0;
  }
  // Parametric curves are inverted by formula: nothing to gain.
  if (!sampled) return nullptr;
  cmsMAT3 matrix;
  for (int i = 0; i < 3; ++i) {
    matrix.v[0].n[i] = colorants[i]->X;
    matrix.v[1].n[i] = colorants[i]->Y;
    matrix.v[2].n[i] = colorants[i]->Z;
  }
  cmsMAT3 inverse;
  if (!_cmsMAT3inverse(&matrix, &inverse)) return nullptr;
  // PCS XYZ comes encoded in 1.15 fixed point.
  const double encoding = 1.0 + 32767.0 / 32768.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inverse.v[i].n[j] *= encoding;

  cmsContext context = ProfileContext();
  cmsToneCurve* inverted[3] = {};
  for (int i = 0; i < 3; ++i) inverted[i] = InvertToneCurve(context, curves[i]);
  cmsStage* matrixStage =
      cmsStageAllocMatrix(context, 3, 3, reinterpret_cast<const cmsFloat64Number*>(&inverse), nullptr);
  cmsStage* curveStage =
      inverted[0] && inverted[1] && inverted[2] ? cmsStageAllocToneCurves(context, 3, inverted) : nullptr;
  for (cmsToneCurve* curve : inverted)
    if (curve) cmsFreeToneCurve(curve);
  cmsPipeline* stages = matrixStage && curveStage ? cmsPipelineAlloc(context, 3, 3) : nullptr;
  if (!stages) {
    if (matrixStage) cmsStageFree(matrixStage);
    if (curveStage) cmsStageFree(curveStage);
    return nullptr;
  }
  bool built = cmsPipelineInsertStage(stages, cmsAT_END, matrixStage);
  if (!built) cmsStageFree(matrixStage);
  built = built && cmsPipelineInsertStage(stages, cmsAT_END, curveStage);
  if (!built) cmsStageFree(curveStage);
  cmsHPROFILE output = built ? cmsOpenProfileFromMemTHR(context, m_bytes.Data(), m_bytes.Count()) : nullptr;
  if (output && !cmsWriteTag(output, cmsSigBToA0Tag, stages)) {
    cmsCloseProfile(output);
    output = nullptr;
  }
  cmsPipelineFree(stages);
  return output;
}

ISmartPtr<CColorProfile> CColorProfile::CColorProfileFromCIE(const CIEColorSpaceRecord& description) {
  ISmartPtr<CColorProfile> result = ISmartPtr<CColorProfile>::Adopt(new CColorProfile());
  const int32_t kind = description.kind;
  const float* p = description.params;
  if ((kind != 4 && kind != 7 && kind != 15) || !p || !AllFinite(p, kind)) return result;
  cmsContext context = ProfileContext();
  switch (kind) {
    case 4:
      result->Attach(BuildGrey(context, p));
      break;
    case 7: {
      const float range[6] = {0, 100, p[3], p[4], p[5], p[6]};
      result->m_labRange.Append(range, 6);
      const cmsCIExyY white = ToxyY(p);
      result->Attach(cmsCreateLab4ProfileTHR(context, &white));
      break;
    }
    case 15:
      result->Attach(BuildRGB(context, p));
      break;
  }
  return result;
}

ISmartPtr<CColorProfile> CColorProfile::CColorProfileSRGB() {
  ISmartPtr<CColorProfile> result = ISmartPtr<CColorProfile>::Adopt(new CColorProfile());
  result->Attach(cmsCreate_sRGBProfileTHR(ProfileContext()));
  return result;
}

void CColorProfile::Attach(void* handle) {
  cmsHPROFILE profile = static_cast<cmsHPROFILE>(handle);
  if (!profile) return;
  // A colour space the library does not know has no channel count and no pixel format: no
  // transform could be made on it, so the profile counts as one that did not open.
  // Known signatures are four ASCII letters; a larger value from a file lies outside the range of
  // the library's enumeration and must not be held in it.
  const uint32_t signature = cmsGetColorSpace(profile);
  const cmsInt32Number channels =
      signature <= 0x7FFFFFFF ? cmsChannelsOfColorSpace(static_cast<cmsColorSpaceSignature>(signature)) : 0;
  if (channels <= 0 || _cmsLCMScolorSpace(static_cast<cmsColorSpaceSignature>(signature)) <= 0) {
    cmsCloseProfile(profile);
    return;
  }
  m_profile = profile;
  m_pixelFormat = cmsFormatterForColorspaceOfProfile(profile, 0, TRUE);
  m_channels = channels;
  const uint32_t model = T_COLORSPACE(m_pixelFormat);
  m_subtractive = model == PT_CMY || model == PT_CMYK || (model >= PT_MCH5 && model <= PT_MCH15);
}

}  // namespace TQ::Encoders
