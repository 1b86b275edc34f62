#pragma once
// Ellipsoidal map projections between geographic positions (longitude x, latitude y, degrees)
// and projected coordinates: Mercator, Transverse Mercator, the two-point Hotine Oblique Mercator
// and the Albers equal-area conic, in their series and iteration forms.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
namespace PDF {

class IMapProj {
 public:
  virtual ~IMapProj() = default;
  // A point the projection cannot take is left as the caller passed it.
  virtual void Forward(const tq_point& geographic, tq_point& projected) = 0;
  virtual void Inverse(const tq_point& projected, tq_point& geographic) = 0;
  // Radians about the central meridian, with absolute latitudes, to the plane of a unit
  // semi-major axis and back; false when the point is not projected.
  virtual bool ForwardUnit(double lambda, double phi, double& x, double& y) = 0;
  virtual bool InverseUnit(double x, double y, double& lambda, double& phi) = 0;
};

// The base conversions: degrees to radians about the central meridian, the unit plane to the
// semi-major axis with false easting and northing, and the unit length of the system (r9).
class CBaseMapProj : public IMapProj {
 public:
  CBaseMapProj(const std::array<double, 12>& ellipsoid, const std::array<double, 10>& projection);

  void Forward(const tq_point& geographic, tq_point& projected) override;
  void Inverse(const tq_point& projected, tq_point& geographic) override;

  // False when the setup found the parameters unusable.
  bool IsUsable() const { return m_usable; }

 protected:
  // The eccentricity of the ellipsoid, from its axes or its inverse flattening.
  double m_a;
  double m_e;
  double m_es;
  // The scale factor (1 when the record has none).
  double m_k;
  std::array<double, 10> m_r;
  bool m_usable = true;
};

class CMapProjMercator final : public CBaseMapProj {
 public:
  using CBaseMapProj::CBaseMapProj;
  bool ForwardUnit(double lambda, double phi, double& x, double& y) override;
  bool InverseUnit(double x, double y, double& lambda, double& phi) override;
};

class CMapProjTransverseMercator final : public CBaseMapProj {
 public:
  CMapProjTransverseMercator(const std::array<double, 12>& ellipsoid,
                             const std::array<double, 10>& projection);
  bool ForwardUnit(double lambda, double phi, double& x, double& y) override;
  bool InverseUnit(double x, double y, double& lambda, double& phi) override;

 private:
  double m_coefficients[5];
  double m_m0;
  double m_eps2;
};

class CMapProjAlbersEqual final : public CBaseMapProj {
 public:
  CMapProjAlbersEqual(const std::array<double, 12>& ellipsoid, const std::array<double, 10>& projection);
  bool ForwardUnit(double lambda, double phi, double& x, double& y) override;
  bool InverseUnit(double x, double y, double& lambda, double& phi) override;

 private:
  void AlbersSetup();
  double m_n = 0;
  double m_c = 0;
  double m_rho0 = 0;
};

class CMapProjObliqueMercator final : public CBaseMapProj {
 public:
  CMapProjObliqueMercator(const std::array<double, 12>& ellipsoid, const std::array<double, 10>& projection);
  bool ForwardUnit(double lambda, double phi, double& x, double& y) override;
  bool InverseUnit(double x, double y, double& lambda, double& phi) override;

 private:
  void ObliqueMercatorSetup();
  double m_b = 0, m_bigA = 0, m_bigE = 0;
  double m_ab = 0, m_aOverB = 0, m_bOverA = 0, m_inverseB = 0;
  double m_sinGamma0 = 0, m_cosGamma0 = 0, m_sinGamma = 0, m_cosGamma = 0;
  double m_u0 = 0, m_vNorth = 0, m_vSouth = 0;
};

// The projection of a kind (3 Mercator, 4 and 5 Transverse Mercator, 8 Oblique Mercator, 9
// Albers); null for other kinds, a zero ellipsoid, and parameters a projection cannot be set
// up with.
std::unique_ptr<IMapProj> CreateMapProjection(const std::array<double, 12>& ellipsoid,
                                              const std::array<double, 10>& projection, int32_t kind);

// x reduced to -pi ... pi.
double NormalizeLongitude(double x);
// The latitude of an isometric value t (the inverse of tan((pi/2 - phi)/2) / ...).
double LatitudeFromIsometric(double t, double e);

}  // namespace PDF
}  // namespace TQ
