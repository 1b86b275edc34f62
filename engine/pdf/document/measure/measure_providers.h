#pragma once
// Measurement providers: a list of picked page points and the values a measure gives them. The
// rectilinear provider scales page distances by the measure's factors and writes values through
// its number formats; the geospatial provider maps its points to geographic positions and
// measures on the ellipsoid, or in the plane of a projected system.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/measure/measure.h"

namespace TQ {
namespace PDF {

class IArray;
class CMeasureRectilinear;
class CMeasureGeospatial;

class IRectilinearProvider : public IMeasureProvider {
 protected:
  ~IRectilinearProvider() override = default;
};

class IGeospatialProvider : public IMeasureProvider {
 protected:
  ~IGeospatialProvider() override = default;
};

// Points in page space.
class CRectilinearProvider final : public IRectilinearProvider {
 public:
  explicit CRectilinearProvider(CMeasureRectilinear* measure);
  ~CRectilinearProvider() override = default;

  uint32_t GetCount() override { return static_cast<uint32_t>(m_points.size()); }
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;
  bool HasEnoughPoints(int32_t kind) override;
  double GetValue(int32_t kind) override;
  void Clear() override { m_points.clear(); }
  bool CanFormat(int32_t kind) override;
  // ErrorInvalidParam when the measure has no number formats for the kind.
  ISmartPtr<IStr> Format(int32_t kind, double& value) override;

 private:
  // The point in the measure's coordinates, with or without the y-to-x factor.
  std::vector<tq_point> Transformed(bool withCXY);
  IArray* GetFormatArrayForKind(int32_t kind);

  ISmartPtr<CMeasureRectilinear> m_measure;
  std::vector<tq_point> m_points;
};

// Points normalised to the owner's rectangle (the space of "LPTS" and "Bounds").
class CGeospatialProvider final : public IGeospatialProvider {
 public:
  explicit CGeospatialProvider(CMeasureGeospatial* measure);
  ~CGeospatialProvider() override = default;

  uint32_t GetCount() override { return static_cast<uint32_t>(m_points.size()); }
  // In page space, through the owner's current rectangle.
  void GetPoint(uint32_t index, tq_point& point) override;
  // ErrorInvalidUse for a point outside the owner's rectangle or the measure's bounds.
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;
  bool HasEnoughPoints(int32_t kind) override;
  double GetValue(int32_t kind) override;
  void Clear() override { m_points.clear(); }
  bool CanFormat(int32_t) override { return false; }
  ISmartPtr<IStr> Format(int32_t, double&) override;

 private:
  tq_point Normalised(const tq_point& point);

  ISmartPtr<CMeasureGeospatial> m_measure;
  std::vector<tq_point> m_points;
};

// Metres and square metres in a display unit.
double LinearUnitFactor(int32_t unit);
double AreaUnitFactor(int32_t unit);

// The length of the geodesic between two points (x longitude, y latitude, degrees) on the
// ellipsoid a, b, f, and the forward azimuth at the first point (degrees, -180 ... 180) when
// asked. ErrorInvalidUse when the iteration does not converge (nearly antipodal points).
double GeodesicDistance(double a, double b, double f, const tq_point& first, const tq_point& second,
                        double* azimuth = nullptr);
// The area of the polygon on the ellipsoid a, b; longitudes are reduced to -180 ... 180 first.
double EllipsoidPolygonArea(double a, double b, const std::vector<tq_point>& points);
// Degrees from the y axis towards the x axis, -180 ... 180.
double PlanarBearing(const tq_point& first, const tq_point& second);

}  // namespace PDF
}  // namespace TQ
