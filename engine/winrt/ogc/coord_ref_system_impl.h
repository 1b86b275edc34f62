#pragma once
// The coordinate reference systems of map frames as public classes: the projection or display
// system, its geodetic datum, the datum's ellipsoid and its shift to WGS 84. Plain views of the
// frame's dictionaries; text setters refuse null (ErrorInvalidParam), getters never fail.
//
// Each object holds its engine view and is bound to the page the frame belongs to: once the
// document replaced its content or the page was removed, every member raises ErrorInvalidUse.

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/measures_impl.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::OGC {
class CCoordRefSystem;
class CEllipsoid;
class CGeodeticDatum;
class CWGS84Shift;
}  // namespace TQ::OGC

namespace TQ::UWP::OGC {

class CoordRefSystem;
class Ellipsoid;
class GeodeticDatum;
class WGS84Shift;

namespace Impl {

using PDF::Impl::CMeasureAnchor;

// One engine view with its counted reference, and the anchor it is checked against.
template <class E>
class CGeoView {
 public:
  CGeoView(ISmartPtr<E> engine, const CMeasureAnchor& anchor)
      : m_anchor(anchor), m_engine(std::move(engine)) {}

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }
  E* GetEngine() const noexcept { return m_engine.Get(); }
  const CMeasureAnchor& Anchor() const { return m_anchor; }

 protected:
  CMeasureAnchor m_anchor;
  ISmartPtr<E> m_engine;
};

// Null gives null; the object over a view of the same dictionaries as `anchor`.
Platform::CRuntimePtr<CoordRefSystem> MakeCoordRefSystem(ISmartPtr<::TQ::OGC::CCoordRefSystem> system,
                                                         const CMeasureAnchor& anchor);

class CCoordRefSystemObject : public CGeoView<::TQ::OGC::CCoordRefSystem> {
 public:
  using CGeoView::CGeoView;
  ~CCoordRefSystemObject();

  Platform::HString GetUnits();
  void PutUnits(const Platform::HString& value);
  Platform::HString GetDatumCode();
  void PutDatumCode(const Platform::HString& value);
  Platform::HString GetProjectionType();
  void PutProjectionType(const Platform::HString& value);
  Platform::HString GetHemisphere();
  void PutHemisphere(const Platform::HString& value);
  double GetCentralMeridian();
  void PutCentralMeridian(double value);
  double GetFalseNording();
  void PutFalseNording(double value);
  double GetHeight();
  void PutHeight(double value);
  double GetLatitudeOne();
  void PutLatitudeOne(double value);
  double GetLatitudeTwo();
  void PutLatitudeTwo(double value);
  double GetLatitudeOfTrueScale();
  void PutLatitudeOfTrueScale(double value);
  double GetLongitudeOne();
  void PutLongitudeOne(double value);
  double GetLongitudeTwo();
  void PutLongitudeTwo(double value);
  double GetLongitudeDownFromPole();
  void PutLongitudeDownFromPole(double value);
  double GetOrientation();
  void PutOrientation(double value);
  double GetOriginHeight();
  void PutOriginHeight(double value);
  double GetOriginLatitude();
  void PutOriginLatitude(double value);
  double GetOriginLongitude();
  void PutOriginLongitude(double value);
  double GetScaleFactor();
  void PutScaleFactor(double value);
  double GetStandardParallel();
  void PutStandardParallel(double value);
  double GetStandardParallelOne();
  void PutStandardParallelOne(double value);
  double GetStandardParallelTwo();
  void PutStandardParallelTwo(double value);
  double GetFalseEasting();
  void PutFalseEasting(double value);
  // 0 without "Zone"; a negative zone raises ErrorInvalidParam.
  int32_t GetZone();
  void PutZone(int32_t value);
  // The datum as a dictionary: null for a code or nothing; with `create` a new, empty one
  // replaces whatever the key held.
  Platform::CRuntimePtr<GeodeticDatum> GetDatum(bool create);
};

class CGeodeticDatumObject : public CGeoView<::TQ::OGC::CGeodeticDatum> {
 public:
  using CGeoView::CGeoView;
  ~CGeodeticDatumObject();

  Platform::HString GetDescription();
  void PutDescription(const Platform::HString& value);
  Platform::HString GetEllipsoidCode();
  void PutEllipsoidCode(const Platform::HString& value);
  Platform::HString GetToWGS84Code();
  void PutToWGS84Code(const Platform::HString& value);
  // The dictionary forms of "Ellipsoid" and "ToWGS84", as GetDatum.
  Platform::CRuntimePtr<Ellipsoid> GetEllipsoid(bool create);
  Platform::CRuntimePtr<WGS84Shift> GetToWGS84(bool create);
};

class CEllipsoidObject : public CGeoView<::TQ::OGC::CEllipsoid> {
 public:
  using CGeoView::CGeoView;
  ~CEllipsoidObject();

  Platform::HString GetDescription();
  void PutDescription(const Platform::HString& value);
  double GetSemiMajorAxis();
  void PutSemiMajorAxis(double value);
  double GetSemiMinorAxis();
  void PutSemiMinorAxis(double value);
  double GetInvFlattening();
  void PutInvFlattening(double value);
};

class CWGS84ShiftObject : public CGeoView<::TQ::OGC::CWGS84Shift> {
 public:
  using CGeoView::CGeoView;
  ~CWGS84ShiftObject();

  Platform::HString GetDescription();
  void PutDescription(const Platform::HString& value);
  double Getdx();
  void Putdx(double value);
  double Getdy();
  void Putdy(double value);
  double Getdz();
  void Putdz(double value);
  double Getrx();
  void Putrx(double value);
  double Getry();
  void Putry(double value);
  double Getrz();
  void Putrz(double value);
  double Getsf();
  void Putsf(double value);
};

// Objects over a map frame of a new document of their own, for the boundary sweep.
Platform::CRuntimePtr<CoordRefSystem> SampleCoordRefSystem();
Platform::CRuntimePtr<GeodeticDatum> SampleGeodeticDatum();
Platform::CRuntimePtr<Ellipsoid> SampleEllipsoid();
Platform::CRuntimePtr<WGS84Shift> SampleWGS84Shift();

}  // namespace Impl
}  // namespace TQ::UWP::OGC
