#include "engine/pdf/content/colour/cs_transformer.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/content/colour/cie_transformer.h"
#include "engine/pdf/content/colour/device_transformer.h"
#include "engine/pdf/content/colour/indexed_transformer.h"
#include "engine/pdf/content/colour/special_transformer.h"

namespace TQ {
namespace PDF {

void GetColorSpaceFamily(IObject*, int32_t&, IArray*&) { ThrowEngineError(ErrorNotImplemented); }
int32_t ColorSpaceFamilyFromName(std::string_view) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<ICSTransformer> CreateColorSpaceTransformer(int32_t, CDom*, IArray*) {
  ThrowEngineError(ErrorNotImplemented);
}
ISmartPtr<ICSTransformer> CreateDeviceTransformer(CDom*) { ThrowEngineError(ErrorNotImplemented); }
bool IsColorManagementOn() { ThrowEngineError(ErrorNotImplemented); }

void CBaseTransformer::ConvertColorFallback(const ColorRecord&, ColorRecord&) {
  ThrowEngineError(ErrorNotImplemented);
}
void CBaseTransformer::CheckRGBOutput(const ColorRecord&, const ColorRecord&) {
  ThrowEngineError(ErrorNotImplemented);
}
bool CreateBaseTransformer(CBaseTransformer&, CDom*, ISmartPtr<ICSTransformer>&, IObject*) {
  ThrowEngineError(ErrorNotImplemented);
}

CDeviceTransformer::CDeviceTransformer(int32_t family, CDom* owner, int32_t outputKind)
    : CBaseTransformer(family, owner), m_outputKind(outputKind) {}
uint32_t CDeviceTransformer::GetComponentCount() const { ThrowEngineError(ErrorNotImplemented); }
void CDeviceTransformer::ConvertColor(const ColorRecord&, ColorRecord&, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}
void CDeviceTransformer::ConvertBuffer(const uint8_t*, uint8_t*, size_t, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}

CCIETransformer::CCIETransformer(int32_t family, CDom* owner, ISmartPtr<Encoders::CColorProfile> source,
                                 ISmartPtr<Encoders::CColorProfile> destination, int32_t outputKind)
    : CBaseTransformer(family, owner),
      m_source(std::move(source)),
      m_destination(std::move(destination)),
      m_outputKind(outputKind) {}
CCIETransformer::~CCIETransformer() = default;
uint32_t CCIETransformer::GetComponentCount() const { ThrowEngineError(ErrorNotImplemented); }
void CCIETransformer::ConvertColor(const ColorRecord&, ColorRecord&, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}
void CCIETransformer::ConvertBuffer(const uint8_t*, uint8_t*, size_t, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}
bool CCIETransformer::EnsureTransform(int32_t, bool) { ThrowEngineError(ErrorNotImplemented); }

CIndexedTransformer::CIndexedTransformer(CDom* owner, IArray*) : CBaseTransformer(FamilyIndexed, owner) {}
int32_t CIndexedTransformer::GetOutputKind() const { ThrowEngineError(ErrorNotImplemented); }
void CIndexedTransformer::ConvertColor(const ColorRecord&, ColorRecord&, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}
void CIndexedTransformer::ConvertBuffer(const uint8_t*, uint8_t*, size_t, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}
void CIndexedTransformer::GetPalette(tq_array<uint32_t>&, int32_t) { ThrowEngineError(ErrorNotImplemented); }
void CIndexedTransformer::GetLookup(tq_array<uint8_t>&) const { ThrowEngineError(ErrorNotImplemented); }
bool CIndexedTransformer::IsBaseCMYK() const { ThrowEngineError(ErrorNotImplemented); }

CSpecialTransformer::CSpecialTransformer(int32_t family, CDom* owner, IArray*) : CBaseTransformer(family, owner) {}
int32_t CSpecialTransformer::GetOutputKind() const { ThrowEngineError(ErrorNotImplemented); }
void CSpecialTransformer::ConvertColor(const ColorRecord&, ColorRecord&, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}
void CSpecialTransformer::ConvertBuffer(const uint8_t*, uint8_t*, size_t, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
