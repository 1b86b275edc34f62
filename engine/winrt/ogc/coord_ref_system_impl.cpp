#include "engine/winrt/ogc/coord_ref_system_impl.h"

#include <limits>
#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/measure/coord_ref_system.h"
#include "engine/pdf/document/measure/map_frames.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/ogc/map_frames_impl.h"
#include "tq/uwp/ogc/coord_ref_system.h"
#include "tq/uwp/ogc/ellipsoid.h"
#include "tq/uwp/ogc/geodetic_datum.h"
#include "tq/uwp/ogc/wgs84_shift.h"

namespace TQ::UWP::OGC::Impl {

namespace Engine = ::TQ::OGC;

namespace {

template <class Public, class Object, class E>
Platform::CRuntimePtr<Public> Wrap(ISmartPtr<E> engine, const CMeasureAnchor& anchor) {
  if (!engine) return nullptr;
  return Public::FromImpl(std::make_unique<Object>(std::move(engine), anchor));
}

}  // namespace

CCoordRefSystemObject::~CCoordRefSystemObject() = default;
CGeodeticDatumObject::~CGeodeticDatumObject() = default;
CEllipsoidObject::~CEllipsoidObject() = default;
CWGS84ShiftObject::~CWGS84ShiftObject() = default;

Platform::CRuntimePtr<CoordRefSystem> MakeCoordRefSystem(ISmartPtr<Engine::CCoordRefSystem> system,
                                                         const CMeasureAnchor& anchor) {
  return Wrap<CoordRefSystem, CCoordRefSystemObject>(std::move(system), anchor);
}

Platform::HString CCoordRefSystemObject::GetUnits() {
  return Helpers::PlatformStringFromStr(m_engine->GetUnits());
}
void CCoordRefSystemObject::PutUnits(const Platform::HString& value) {
  m_engine->SetUnits(Helpers::TextOrNull(value));
}
Platform::HString CCoordRefSystemObject::GetDatumCode() {
  return Helpers::PlatformStringFromStr(m_engine->GetDatumName());
}
void CCoordRefSystemObject::PutDatumCode(const Platform::HString& value) {
  m_engine->SetDatumName(Helpers::TextOrNull(value));
}
Platform::HString CCoordRefSystemObject::GetProjectionType() {
  return Helpers::PlatformStringFromStr(m_engine->GetProjectionType());
}
void CCoordRefSystemObject::PutProjectionType(const Platform::HString& value) {
  m_engine->SetProjectionType(Helpers::TextOrNull(value));
}
Platform::HString CCoordRefSystemObject::GetHemisphere() {
  return Helpers::PlatformStringFromStr(m_engine->GetHemisphere());
}
void CCoordRefSystemObject::PutHemisphere(const Platform::HString& value) {
  m_engine->SetHemisphere(Helpers::TextOrNull(value));
}
double CCoordRefSystemObject::GetCentralMeridian() { return m_engine->GetCentralMeridian(); }
void CCoordRefSystemObject::PutCentralMeridian(double value) { m_engine->SetCentralMeridian(value); }
double CCoordRefSystemObject::GetFalseNording() { return m_engine->GetFalseNorthing(); }
void CCoordRefSystemObject::PutFalseNording(double value) { m_engine->SetFalseNorthing(value); }
double CCoordRefSystemObject::GetHeight() { return m_engine->GetHeight(); }
void CCoordRefSystemObject::PutHeight(double value) { m_engine->SetHeight(value); }
double CCoordRefSystemObject::GetLatitudeOne() { return m_engine->GetLatitudeOne(); }
void CCoordRefSystemObject::PutLatitudeOne(double value) { m_engine->SetLatitudeOne(value); }
double CCoordRefSystemObject::GetLatitudeTwo() { return m_engine->GetLatitudeTwo(); }
void CCoordRefSystemObject::PutLatitudeTwo(double value) { m_engine->SetLatitudeTwo(value); }
double CCoordRefSystemObject::GetLatitudeOfTrueScale() { return m_engine->GetLatitudeOfTrueScale(); }
void CCoordRefSystemObject::PutLatitudeOfTrueScale(double value) { m_engine->SetLatitudeOfTrueScale(value); }
double CCoordRefSystemObject::GetLongitudeOne() { return m_engine->GetLongitudeOne(); }
void CCoordRefSystemObject::PutLongitudeOne(double value) { m_engine->SetLongitudeOne(value); }
double CCoordRefSystemObject::GetLongitudeTwo() { return m_engine->GetLongitudeTwo(); }
void CCoordRefSystemObject::PutLongitudeTwo(double value) { m_engine->SetLongitudeTwo(value); }
double CCoordRefSystemObject::GetLongitudeDownFromPole() { return m_engine->GetLongitudeDownFromPole(); }
void CCoordRefSystemObject::PutLongitudeDownFromPole(double value) {
  m_engine->SetLongitudeDownFromPole(value);
}
double CCoordRefSystemObject::GetOrientation() { return m_engine->GetOrientation(); }
void CCoordRefSystemObject::PutOrientation(double value) { m_engine->SetOrientation(value); }
double CCoordRefSystemObject::GetOriginHeight() { return m_engine->GetOriginHeight(); }
void CCoordRefSystemObject::PutOriginHeight(double value) { m_engine->SetOriginHeight(value); }
double CCoordRefSystemObject::GetOriginLatitude() { return m_engine->GetOriginLatitude(); }
void CCoordRefSystemObject::PutOriginLatitude(double value) { m_engine->SetOriginLatitude(value); }
double CCoordRefSystemObject::GetOriginLongitude() { return m_engine->GetOriginLongitude(); }
void CCoordRefSystemObject::PutOriginLongitude(double value) { m_engine->SetOriginLongitude(value); }
double CCoordRefSystemObject::GetScaleFactor() { return m_engine->GetScaleFactor(); }
void CCoordRefSystemObject::PutScaleFactor(double value) { m_engine->SetScaleFactor(value); }
double CCoordRefSystemObject::GetStandardParallel() { return m_engine->GetStandardParallel(); }
void CCoordRefSystemObject::PutStandardParallel(double value) { m_engine->SetStandardParallel(value); }
double CCoordRefSystemObject::GetStandardParallelOne() { return m_engine->GetStandardParallelOne(); }
void CCoordRefSystemObject::PutStandardParallelOne(double value) { m_engine->SetStandardParallelOne(value); }
double CCoordRefSystemObject::GetStandardParallelTwo() { return m_engine->GetStandardParallelTwo(); }
void CCoordRefSystemObject::PutStandardParallelTwo(double value) { m_engine->SetStandardParallelTwo(value); }
double CCoordRefSystemObject::GetFalseEasting() { return m_engine->GetFalseEasting(); }
void CCoordRefSystemObject::PutFalseEasting(double value) { m_engine->SetFalseEasting(value); }
int32_t CCoordRefSystemObject::GetZone() {
  const uint32_t zone = m_engine->GetZone();
  return zone > uint32_t(std::numeric_limits<int32_t>::max()) ? 0 : int32_t(zone);
}
void CCoordRefSystemObject::PutZone(int32_t value) {
  // The engine writes an unsigned zone: a negative one must not wrap into a huge one.
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  m_engine->SetZone(uint32_t(value));
}
Platform::CRuntimePtr<GeodeticDatum> CCoordRefSystemObject::GetDatum(bool create) {
  return Wrap<GeodeticDatum, CGeodeticDatumObject>(m_engine->GetDatum(create), m_anchor);
}

Platform::HString CGeodeticDatumObject::GetDescription() {
  return Helpers::PlatformStringFromStr(m_engine->GetDescription());
}
void CGeodeticDatumObject::PutDescription(const Platform::HString& value) {
  m_engine->SetDescription(Helpers::TextOrNull(value));
}
Platform::HString CGeodeticDatumObject::GetEllipsoidCode() {
  return Helpers::PlatformStringFromStr(m_engine->GetEllipsoidName());
}
void CGeodeticDatumObject::PutEllipsoidCode(const Platform::HString& value) {
  m_engine->SetEllipsoidName(Helpers::TextOrNull(value));
}
Platform::HString CGeodeticDatumObject::GetToWGS84Code() {
  return Helpers::PlatformStringFromStr(m_engine->GetToWGS84Name());
}
void CGeodeticDatumObject::PutToWGS84Code(const Platform::HString& value) {
  m_engine->SetToWGS84Name(Helpers::TextOrNull(value));
}
Platform::CRuntimePtr<Ellipsoid> CGeodeticDatumObject::GetEllipsoid(bool create) {
  return Wrap<Ellipsoid, CEllipsoidObject>(m_engine->GetEllipsoid(create), m_anchor);
}
Platform::CRuntimePtr<WGS84Shift> CGeodeticDatumObject::GetToWGS84(bool create) {
  return Wrap<WGS84Shift, CWGS84ShiftObject>(m_engine->GetToWGS84(create), m_anchor);
}

Platform::HString CEllipsoidObject::GetDescription() {
  return Helpers::PlatformStringFromStr(m_engine->GetDescription());
}
void CEllipsoidObject::PutDescription(const Platform::HString& value) {
  m_engine->SetDescription(Helpers::TextOrNull(value));
}
double CEllipsoidObject::GetSemiMajorAxis() { return m_engine->GetSemiMajorAxis(); }
void CEllipsoidObject::PutSemiMajorAxis(double value) { m_engine->SetSemiMajorAxis(value); }
double CEllipsoidObject::GetSemiMinorAxis() { return m_engine->GetSemiMinorAxis(); }
void CEllipsoidObject::PutSemiMinorAxis(double value) { m_engine->SetSemiMinorAxis(value); }
double CEllipsoidObject::GetInvFlattening() { return m_engine->GetInvFlattening(); }
void CEllipsoidObject::PutInvFlattening(double value) { m_engine->SetInvFlattening(value); }

Platform::HString CWGS84ShiftObject::GetDescription() {
  return Helpers::PlatformStringFromStr(m_engine->GetDescription());
}
void CWGS84ShiftObject::PutDescription(const Platform::HString& value) {
  m_engine->SetDescription(Helpers::TextOrNull(value));
}
double CWGS84ShiftObject::Getdx() { return m_engine->GetDX(); }
void CWGS84ShiftObject::Putdx(double value) { m_engine->SetDX(value); }
double CWGS84ShiftObject::Getdy() { return m_engine->GetDY(); }
void CWGS84ShiftObject::Putdy(double value) { m_engine->SetDY(value); }
double CWGS84ShiftObject::Getdz() { return m_engine->GetDZ(); }
void CWGS84ShiftObject::Putdz(double value) { m_engine->SetDZ(value); }
double CWGS84ShiftObject::Getrx() { return m_engine->GetRX(); }
void CWGS84ShiftObject::Putrx(double value) { m_engine->SetRX(value); }
double CWGS84ShiftObject::Getry() { return m_engine->GetRY(); }
void CWGS84ShiftObject::Putry(double value) { m_engine->SetRY(value); }
double CWGS84ShiftObject::Getrz() { return m_engine->GetRZ(); }
void CWGS84ShiftObject::Putrz(double value) { m_engine->SetRZ(value); }
double CWGS84ShiftObject::Getsf() { return m_engine->GetSF(); }
void CWGS84ShiftObject::Putsf(double value) { m_engine->SetSF(value); }

Platform::CRuntimePtr<CoordRefSystem> SampleCoordRefSystem() {
  SampleFrame sample = NewSampleFrame();
  return MakeCoordRefSystem(sample.frame->GetProjection(true), sample.anchor);
}

Platform::CRuntimePtr<GeodeticDatum> SampleGeodeticDatum() {
  SampleFrame sample = NewSampleFrame();
  return Wrap<GeodeticDatum, CGeodeticDatumObject>(sample.frame->GetProjection(true)->GetDatum(true),
                                                   sample.anchor);
}

Platform::CRuntimePtr<Ellipsoid> SampleEllipsoid() {
  SampleFrame sample = NewSampleFrame();
  return Wrap<Ellipsoid, CEllipsoidObject>(
      sample.frame->GetProjection(true)->GetDatum(true)->GetEllipsoid(true), sample.anchor);
}

Platform::CRuntimePtr<WGS84Shift> SampleWGS84Shift() {
  SampleFrame sample = NewSampleFrame();
  return Wrap<WGS84Shift, CWGS84ShiftObject>(
      sample.frame->GetProjection(true)->GetDatum(true)->GetToWGS84(true), sample.anchor);
}

}  // namespace TQ::UWP::OGC::Impl
