/*
 * Converts colour components from an embedded ICC profile to sRGB with Little CMS. Both
 * GetColorSpace and Transform run Prepare first, which reads the part, opens its profile and
 * builds the transform in that order, and does this work once. A step that fails returns early
 * with the later members still empty, so a profile can be on hand while Transform still answers
 * false.
 */
#include "engine/xps/color_transformer.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/color/color_profile.h"

namespace TQ::XPS {

namespace {

// Profiles are small; a part past this is no profile this reader takes.
constexpr uint64_t kMaxProfileSize = 64u << 20;

}  // namespace

CColorTansformer::CColorTansformer(OPC::Part* part, WString key) : m_part(part), m_key(std::move(key)) {}

CColorTansformer::~CColorTansformer() {
  if (m_transform) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
}

void CColorTansformer::Prepare() {
  if (m_tried) return;
  // Set before the work starts, so a part that cannot be read is tried once and not again for each
  // colour.
  m_tried = true;
  ISmartPtr<IStream> data;
  if (m_part) m_part->GetStream(data, false);
  const uint64_t size = data ? data->GetSize() : 0;
  if (size == 0 || size > kMaxProfileSize) return;
  tq_array<uint8_t> bytes;
  bytes.Resize(static_cast<uint32_t>(size), false);
  bytes.SetCount(static_cast<uint32_t>(size));
  data->Rewind();
  if (data->Read(bytes.Data(), static_cast<uint32_t>(size)) != size) return;
  auto profile = MakeRef<Encoders::CColorProfile>(bytes.Data(), static_cast<uint32_t>(size));
  if (!profile->GetHandle()) return;
  m_profile = profile;
  m_target = Encoders::CColorProfile::CColorProfileSRGB();
  if (!m_target || !m_target->GetHandle()) return;
  // Sixteen-bit samples: every colour space takes them from 0 to 65535, where floating-point
  // samples would need a range of their own per space.
  const uint32_t format = (m_profile->GetPixelFormat() & ~(FLOAT_SH(1) | BYTES_SH(7))) | BYTES_SH(2);
  m_inputChannels = static_cast<uint32_t>(m_profile->GetChannelCount());
  m_transform =
      cmsCreateTransform(static_cast<cmsHPROFILE>(m_profile->GetHandle()), format,
                         static_cast<cmsHPROFILE>(m_target->GetHandle()), TYPE_RGB_DBL, INTENT_PERCEPTUAL,
                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_HIGHRESPRECALC);
}

Encoders::CColorProfile* CColorTansformer::GetColorSpace() {
  Prepare();
  return m_profile.Get();
}

bool CColorTansformer::Transform(const float* components, uint32_t count, double (&rgb)[3]) {
  if (count > kMaxComponents) ThrowEngineError(ErrorInvalidFormat);
  Prepare();
  if (!m_transform || !components) return false;
  // Sixteen is the most channels Little CMS handles, and channels the caller gives no value for
  // stay 0.
  uint16_t samples[16] = {};
  for (uint32_t i = 0; i < count && i < m_inputChannels && i < 16; ++i) {
    // Clamp passes a NaN through and rounding one has no defined result, so NaN and both
    // infinities become 0 first; 0.5 then gives 32767.5, rounded to 32768.
    const float value = std::isfinite(components[i]) ? components[i] : 0.0f;
    samples[i] = static_cast<uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
  }
  cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), samples, rgb, 1);
  return true;
}

}  // namespace TQ::XPS
