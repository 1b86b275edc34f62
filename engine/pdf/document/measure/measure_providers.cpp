/*
 * Turns lists of picked points into coordinates, lengths, areas, angles and directions. The
 * rectilinear provider keeps the points as given and scales them by the measure's number formats
 * each time a value is asked for. The geospatial provider stores them relative to the owner's
 * rectangle, has the measure's paired points map them to positions, and then measures either in a
 * projected plane or on the ellipsoid. In both, GetValue first checks the kind and the number of
 * points, and the calculations behind it rely on that. The free functions at the end hold the unit
 * factors and the calculations on the ellipsoid.
 */
#include "engine/pdf/document/measure/measure_providers.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/pdf/document/measure/map_projections.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_rectilinear.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180;
constexpr double kDegrees = 180 / kPi;

// Adds the cross products of neighbouring points, with the last point joined to the first, and
// halves the sum. For (0,0), (2,0), (2,3), (0,3) the products are 0, 6, 6, 0, so the area is 6.
// The absolute value makes the drawing direction irrelevant; loops of a self-crossing outline that
// run in opposite directions cancel each other.
double PolygonAreaClosed(const std::vector<tq_point>& points) {
  double sum = 0;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const tq_point& p = points[i];
    const tq_point& q = points[(i + 1) % n];
    sum += p.x * q.y - q.x * p.y;
  }
  return std::fabs(sum) / 2;
}

// The path stays open: the last point is not joined to the first. Fewer than two points give 0.
double PathLength(const std::vector<tq_point>& points) {
  double length = 0;
  for (size_t i = 1; i < points.size(); ++i) length += Graphics::PointDistance(points[i - 1], points[i]);
  return length;
}

// Unknown kinds also reach the default, so callers check that the kind is supported before relying
// on the number.
uint32_t PointsNeeded(int32_t kind) {
  switch (kind) {
    case MeasureValueX:
    case MeasureValueY:
    case MeasureValueLatitude:
    case MeasureValueLongitude:
      return 1;
    case MeasureValueDistance:
    case MeasureValuePath:
    case MeasureValueSlope:
      return 2;
    default:
      return 3;
  }
}

// An insertion may also name the place just behind the last point, which appends; other uses need
// an existing point.
template <class Points>
void CheckIndex(const Points& points, uint32_t index, bool inserting) {
  if (inserting ? index > points.size() : index >= points.size()) ThrowEngineError(ErrorOutOfRange);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rectilinear

CRectilinearProvider::CRectilinearProvider(CMeasureRectilinear* measure) : m_measure(measure) {
  if (!measure) ThrowEngineError(ErrorInvalidParam);
}

void CRectilinearProvider::GetPoint(uint32_t index, tq_point& point) {
  CheckIndex(m_points, index, false);
  point = m_points[index];
}

void CRectilinearProvider::SetPoint(uint32_t index, const tq_point& point) {
  CheckIndex(m_points, index, false);
  m_points[index] = point;
}

void CRectilinearProvider::InsertPoint(uint32_t index, const tq_point& point) {
  CheckIndex(m_points, index, true);
  m_points.insert(m_points.begin() + index, point);
}

void CRectilinearProvider::RemovePoint(uint32_t index) {
  CheckIndex(m_points, index, false);
  m_points.erase(m_points.begin() + index);
}

bool CRectilinearProvider::HasEnoughPoints(int32_t kind) {
  if (kind < MeasureValueX || kind > MeasureValueSlope) return false;
  return m_points.size() >= PointsNeeded(kind);
}

// Moves the points to the measure's origin and scales them. Without an origin of its own the
// measure uses the corner of the owner's rectangle, and without that (0, 0). Example: origin (10,
// 20), "X" factor 0.5, "Y" factor 2 and "CXY" 0.25 turn (110, 60) into (50, 20) with withCXY set,
// and into (50, 80) without it.
std::vector<tq_point> CRectilinearProvider::Transformed(bool withCXY) {
  tq_point origin(0, 0);
  if (!m_measure->GetOrigin(origin)) {
    tq_rect box{};
    IMeasureBBox* owner = m_measure->GetOwner();
    if (owner && owner->GetBBox(box)) origin = tq_point(box.x, box.y);
  }
  IDictionary* measure = m_measure->GetDictionary();
  // Reports whether the array has a first format and only then writes the factor, so a missing
  // array keeps the caller's preset. A first format without "C" sets the factor to 0.
  const auto firstFactor = [](IArray* formats, double& factor) {
    IDictionary* first = formats && formats->GetCount() ? formats->GetDictionaryAt(0) : nullptr;
    if (!first) return false;
    INumeric* c = first->GetNumeric("C");
    factor = c ? c->GetReal() : 0;
    return true;
  };
  double fx = 1;
  firstFactor(measure->GetArray("X"), fx);
  // Without a "Y" array the factor of "X" serves both axes, and "CXY" is then not applied, as both
  // are in the same unit already.
  double fy = fx;
  if (firstFactor(measure->GetArray("Y"), fy) && withCXY) {
    // Without "CXY" the y values stay as "Y" scales them.
    if (INumeric* cxy = measure->GetNumeric("CXY")) fy *= cxy->GetReal();
  }
  std::vector<tq_point> points(m_points.size());
  for (size_t i = 0; i < m_points.size(); ++i)
    points[i] = tq_point((m_points[i].x - origin.x) * fx, (m_points[i].y - origin.y) * fy);
  return points;
}

// X and Y report the last point. Distance is the straight line from the first to the last point,
// while path adds up each leg between them. Values that combine both axes as lengths use "CXY" to
// bring y into the unit of x.
double CRectilinearProvider::GetValue(int32_t kind) {
  if (!HasEnoughPoints(kind)) ThrowEngineError(ErrorInvalidUse);
  switch (kind) {
    case MeasureValueX:
      return Transformed(false).back().x;
    case MeasureValueY:
      return Transformed(false).back().y;
    case MeasureValueDistance: {
      const std::vector<tq_point> points = Transformed(true);
      return Graphics::PointDistance(points.front(), points.back());
    }
    case MeasureValuePath:
      return PathLength(Transformed(true));
    case MeasureValueArea:
      return PolygonAreaClosed(Transformed(true));
    case MeasureValueAngle: {
      // Measures the turn between the first leg and the second, not the inner angle at the corner:
      // going straight on is 0 and turning back is 180. Points after the third play no part.
      const std::vector<tq_point> points = Transformed(true);
      // Opposite directions come back as -180.
      return std::fabs(Graphics::VectorAngle(points[1] - points[0], points[2] - points[1]));
    }
    // Only the slope can arrive here, because HasEnoughPoints has turned away the kinds outside
    // the range.
    default: {
      const std::vector<tq_point> points = Transformed(false);
      return Graphics::LineSlope(points.front(), points.back());
    }
  }
}

IArray* CRectilinearProvider::GetFormatArrayForKind(int32_t kind) {
  IDictionary* measure = m_measure->GetDictionary();
  switch (kind) {
    case MeasureValueX:
      return measure->GetArray("X");
    case MeasureValueY:
      // The fallback matches Transformed, which scales y by the "X" factor when there is no "Y".
      return measure->GetArray("Y") ? measure->GetArray("Y") : measure->GetArray("X");
    case MeasureValueDistance:
    case MeasureValuePath:
      return measure->GetArray("D");
    case MeasureValueArea:
      return measure->GetArray("A");
    case MeasureValueAngle:
      return measure->GetArray("T");
    case MeasureValueSlope:
      return measure->GetArray("S");
    default:
      return nullptr;
  }
}

bool CRectilinearProvider::CanFormat(int32_t kind) {
  return HasEnoughPoints(kind) && GetFormatArrayForKind(kind) != nullptr;
}

// Formats the value the caller passes in and does not compute it, so points are neither needed nor
// checked here.
ISmartPtr<IStr> CRectilinearProvider::Format(int32_t kind, double& value) {
  IArray* formats = GetFormatArrayForKind(kind);
  if (!formats) ThrowEngineError(ErrorInvalidParam);
  // Coordinates come scaled by the first factor of their array already; distances, areas,
  // angles and slopes go on from those units through their own first factor.
  const bool coordinate = kind == MeasureValueX || kind == MeasureValueY;
  return FormatMeasurementIn(formats, value, coordinate);
}

// ---------------------------------------------------------------------------------------------
// Geospatial

CGeospatialProvider::CGeospatialProvider(CMeasureGeospatial* measure) : m_measure(measure) {
  if (!measure) ThrowEngineError(ErrorInvalidParam);
}

// Reverses Normalised with the owner's present rectangle, so stored points follow the owner when
// it is moved or resized. Without an owner the box stays empty and the result is (0, 0).
void CGeospatialProvider::GetPoint(uint32_t index, tq_point& point) {
  CheckIndex(m_points, index, false);
  tq_rect box{};
  IMeasureBBox* owner = m_measure->GetOwner();
  if (owner) owner->GetBBox(box);
  point = tq_point(box.x + m_points[index].x * box.width, box.y + m_points[index].y * box.height);
}

// Maps a page point to the unit square of the owner's rectangle. With a box at (100, 200), 400
// wide and 100 high, the point (200, 250) becomes (0.25, 0.5). Points outside the rectangle or
// outside the measure's region are refused, since the mapping is not defined there.
tq_point CGeospatialProvider::Normalised(const tq_point& point) {
  tq_rect box{};
  IMeasureBBox* owner = m_measure->GetOwner();
  // The negated comparisons also refuse a NaN size, which a test for <= 0 would let through, and
  // they keep the divisions below away from zero.
  if (!owner || !owner->GetBBox(box) || !(box.width > 0) || !(box.height > 0) || !std::isfinite(point.x) ||
      !std::isfinite(point.y) || !box.Contains(point))
    ThrowEngineError(ErrorInvalidUse);
  const tq_point local((point.x - box.x) / box.width, (point.y - box.y) / box.height);
  Graphics::IPointsArray* bounds = m_measure->GetBounds();
  // The region is given in the same unit square, so the test uses the converted point. An empty
  // region restricts nothing.
  if (bounds->GetCount() > 0 && !Graphics::PointInPointList(*bounds, local))
    ThrowEngineError(ErrorInvalidUse);
  return local;
}

void CGeospatialProvider::SetPoint(uint32_t index, const tq_point& point) {
  CheckIndex(m_points, index, false);
  m_points[index] = Normalised(point);
}

void CGeospatialProvider::InsertPoint(uint32_t index, const tq_point& point) {
  CheckIndex(m_points, index, true);
  // Converted before the list is touched, so a refused point leaves the list unchanged.
  const tq_point local = Normalised(point);
  m_points.insert(m_points.begin() + index, local);
}

void CGeospatialProvider::RemovePoint(uint32_t index) {
  CheckIndex(m_points, index, false);
  m_points.erase(m_points.begin() + index);
}

bool CGeospatialProvider::HasEnoughPoints(int32_t kind) {
  // Angle and slope, kinds 6 and 7, lie between the two ranges and are not offered for geospatial
  // measures.
  const bool supported = (kind >= MeasureValueX && kind <= MeasureValueArea) ||
                         (kind >= MeasureValueDirection && kind <= MeasureValueLongitude);
  return supported && m_points.size() >= PointsNeeded(kind);
}

// A geospatial measure has preferred units but no number formats, so there is nothing to write a
// value with.
ISmartPtr<IStr> CGeospatialProvider::Format(int32_t, double&) { ThrowEngineError(ErrorInvalidParam); }

// Needs a "GCS" and fails without one. Its type selects the branch: a projected system is measured
// in its plane, a geographic one on its ellipsoid. The smart pointer is held to the end because
// the records are a reference into that object.
double CGeospatialProvider::GetValue(int32_t kind) {
  if (!HasEnoughPoints(kind)) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<CGeoCoordSystem> system = m_measure->GetGCS(false, false);
  if (!system) ThrowEngineError(ErrorInvalidUse);
  const GeoSystemRecords& records = system->GetRecords();
  // Built on demand, because a geographic system needs a projection only for X and Y and can give
  // its other values without one.
  const auto projection = [&records]() {
    std::unique_ptr<IMapProj> made =
        CreateMapProjection(records.ellipsoid, records.projection, records.projectionKind);
    if (!made) ThrowEngineError(ErrorInvalidUse);
    return made;
  };
  const auto requireFinite = [](const std::vector<tq_point>& points) {
    for (const tq_point& p : points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) ThrowEngineError(ErrorInvalidFormat);
    }
  };
  if (system->IsProjected()) {
    // The control positions are latitudes and longitudes here too: the fit is made in the plane
    // they project to, and the values are measured there.
    const std::unique_ptr<IMapProj> plane = projection();
    std::vector<tq_point> planar;
    m_measure->GetPoints()->InterpolateProjected(records, m_points, planar);
    // Checked once here, so the kinds below can use the mapped points without testing each of
    // them.
    requireFinite(planar);
    const tq_point& first = planar.front();
    const tq_point& last = planar.back();
    // These values are in the units of the projected plane; the factors for display units belong
    // to the geographic branch.
    switch (kind) {
      case MeasureValueX:
        return last.x;
      case MeasureValueY:
        return last.y;
      case MeasureValueDistance:
        return Graphics::PointDistance(first, last);
      case MeasureValuePath:
        return PathLength(planar);
      case MeasureValueArea:
        return PolygonAreaClosed(planar);
      case MeasureValueDirection:
        return PlanarBearing(first, last);
      // Latitude and longitude are left: the last point is taken back from the plane to degrees.
      // The NaN start exposes an inverse that gives no result.
      default: {
        tq_point position(std::nan(""), std::nan(""));
        plane->Inverse(last, position);
        if (!std::isfinite(position.x) || !std::isfinite(position.y)) ThrowEngineError(ErrorInvalidUse);
        return kind == MeasureValueLongitude ? position.x : position.y;
      }
    }
  }
  std::vector<tq_point> geographic;
  m_measure->GetPoints()->Interpolate(m_points, geographic);
  requireFinite(geographic);
  const tq_point& first = geographic.front();
  const tq_point& last = geographic.back();
  const double a = records.ellipsoid[kEllipsoidSemiMajor];
  // A semi-major axis of 0 means that no ellipsoid is known, and every value of this branch is
  // then refused, even those that would not use it.
  if (a == 0) ThrowEngineError(ErrorInvalidUse);
  const double b = records.ellipsoid[kEllipsoidSemiMinor] != 0 ? records.ellipsoid[kEllipsoidSemiMinor] : a;
  const double inverseFlattening = records.ellipsoid[kEllipsoidInvFlattening];
  // The flattening comes from its stored inverse when there is one, otherwise from the axes: a =
  // 100 and b = 99 give 0.01, and equal axes give 0, a sphere.
  const double f = inverseFlattening != 0 ? 1 / inverseFlattening : (a - b) / a;
  switch (kind) {
    case MeasureValueX:
    case MeasureValueY: {
      tq_point projected(std::nan(""), std::nan(""));
      projection()->Forward(last, projected);
      if (!std::isfinite(projected.x) || !std::isfinite(projected.y)) ThrowEngineError(ErrorInvalidUse);
      return kind == MeasureValueX ? projected.x : projected.y;
    }
    case MeasureValueDistance:
      // The factors start from metres, so the ellipsoid's axes have to be in metres for the unit
      // to come out right.
      return GeodesicDistance(a, b, f, first, last) * LinearUnitFactor(m_measure->GetLinearUnit());
    case MeasureValuePath: {
      double length = 0;
      for (size_t i = 1; i < geographic.size(); ++i)
        length += GeodesicDistance(a, b, f, geographic[i - 1], geographic[i]);
      return length * LinearUnitFactor(m_measure->GetLinearUnit());
    }
    case MeasureValueArea:
      return EllipsoidPolygonArea(a, b, geographic) * AreaUnitFactor(m_measure->GetAreaUnit());
    case MeasureValueDirection: {
      double azimuth = 0;
      // Called for the azimuth only; the distance is dropped. A full circle is 400 in "GRD", so 90
      // degrees become 100.
      GeodesicDistance(a, b, f, first, last, &azimuth);
      return m_measure->GetAngleUnit() == DisplayUnitGRD ? azimuth * 400 / 360 : azimuth;
    }
    case MeasureValueLatitude:
      return last.y;
    default:
      return last.x;
  }
}

// ---------------------------------------------------------------------------------------------
// Units, geodesics and areas

double LinearUnitFactor(int32_t unit) {
  // Multiplies metres: 2500 m times 0.001 gives 2.5 km. Metres and a missing unit both take the
  // default of 1. The two kinds of feet differ by about two parts in a million, which shows only
  // over long distances.
  switch (unit) {
    case DisplayUnitKM:
      return 0.001;
    case DisplayUnitFT:
      return 3.2808398950131;
    case DisplayUnitUSFT:
      return 3.2808334366796;
    case DisplayUnitMI:
      return 0.00062137119223733;
    case DisplayUnitNM:
      return 0.00053995680345572;
    default:
      return 1;
  }
}

double AreaUnitFactor(int32_t unit) {
  // Multiplies square metres: 25000 times 0.0001 gives 2.5 hectares. The codes repeat those of the
  // linear units with another meaning, so a linear code passed here would pick a wrong factor
  // without any error.
  switch (unit) {
    case DisplayUnitHA:
      return 0.0001;
    case DisplayUnitSQKM:
      return 1e-06;
    case DisplayUnitSQFT:
      return 10.7638673611111;
    case DisplayUnitA:
      return 0.00024710538146717;
    case DisplayUnitSQMI:
      return 3.8610215854245e-07;
    default:
      return 1;
  }
}

// Vincenty's inverse formula: the shortest line between two positions given as x longitude, y
// latitude in degrees, in the unit of the axes. The optional azimuth is the direction at the first
// point in degrees clockwise from north, between -180 and 180; due east along the equator is 90.
// It is set to 0 at the start, so coincident points leave a defined value.
double GeodesicDistance(double a, double b, double f, const tq_point& first, const tq_point& second,
                        double* azimuth) {
  if (azimuth) *azimuth = 0;
  if (first == second) return 0;
  // Reduced latitudes carry the problem over to a sphere; the iteration then corrects the
  // longitude difference for the flattening.
  const double u1 = std::atan((1 - f) * std::tan(first.y * kRadians));
  const double u2 = std::atan((1 - f) * std::tan(second.y * kRadians));
  const double sinU1 = std::sin(u1), cosU1 = std::cos(u1);
  const double sinU2 = std::sin(u2), cosU2 = std::cos(u2);
  // The difference need not be brought within half a turn, because only the sine and cosine of
  // lambda are used: from 179 to -179 degrees the line spans 2 degrees.
  const double l = (second.x - first.x) * kRadians;
  double lambda = l;
  double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
  bool converged = false;
  // Most pairs settle in a few rounds. The tolerance is in radians and amounts to less than a
  // hundredth of a millimetre on an ellipsoid the size of the Earth.
  for (int i = 0; i < 20 && !converged; ++i) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double p = cosU2 * sinLambda;
    const double q = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(p * p + q * q);
    // Coincident points reached through the longitudes (a full turn apart).
    if (sinSigma == 0) return 0;
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cos2Alpha = 1 - sinAlpha * sinAlpha;
    // Along the equator cos2Alpha is 0 and the quotient is undefined; the term is then taken as 0.
    cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
    const double c = f / 16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
    const double next =
        l + (1 - c) * f * sinAlpha *
                (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    converged = std::fabs(next - lambda) <= 1e-12;
    lambda = next;
  }
  // Nearly antipodal points: the iteration has no answer to give.
  if (!converged || !std::isfinite(lambda)) ThrowEngineError(ErrorInvalidUse);
  // Uses the final lambda, so it has to follow the convergence check.
  if (azimuth) {
    *azimuth =
        std::atan2(cosU2 * std::sin(lambda), cosU1 * sinU2 - sinU1 * cosU2 * std::cos(lambda)) * kDegrees;
  }
  // Series in the difference of the axes. On a sphere it is 0, so bigA is 1, deltaSigma is 0 and
  // the result is radius times angle: a quarter turn on radius 1 gives about 1.5708.
  const double u2e = cos2Alpha * (a * a - b * b) / (b * b);
  const double bigA = 1 + u2e / 16384 * (4096 + u2e * (-768 + u2e * (320 - 175 * u2e)));
  const double bigB = u2e / 1024 * (256 + u2e * (-128 + u2e * (74 - 47 * u2e)));
  const double deltaSigma = bigB * sinSigma *
                            (cos2SigmaM + bigB / 4 *
                                              (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                                               bigB / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                                                   (-3 + 4 * cos2SigmaM * cos2SigmaM)));
  return b * bigA * (sigma - deltaSigma);
}

// Adds, for each edge, the signed area between it and the pole, then scales the sum by the
// ellipsoid. The outline is closed by starting from the last point. As an outline on a closed
// surface has two sides, the smaller one is returned. Example: points on the equator at 0, 120 and
// -120 degrees of a sphere of radius 1 give 2 pi, exactly half the surface.
double EllipsoidPolygonArea(double a, double b, const std::vector<tq_point>& points) {
  if (points.empty()) return 0;
  // The squared eccentricity; the coefficients below are series in it up to its third power, and
  // on a sphere they all vanish except the leading terms.
  const double e2 = 1 - (b * b) / (a * a);
  const double e4 = e2 * e2, e6 = e4 * e2;
  const double ae = a * a * (1 - e2);
  const double qa = 2.0 / 3 * e2, qb = 3.0 / 5 * e4, qc = 4.0 / 7 * e6;
  const double qbarA = -1 - 2.0 / 3 * e2 - 3.0 / 5 * e4 - 4.0 / 7 * e6;
  const double qbarB = 2.0 / 9 * e2 + 2.0 / 5 * e4 + 4.0 / 7 * e6;
  const double qbarC = -3.0 / 25 * e4 - 12.0 / 35 * e6;
  const double qbarD = 4.0 / 49 * e6;
  // Grows with the area between the equator and latitude phi; on a sphere it is simply the sine.
  const auto q = [&](double phi) {
    const double s = std::sin(phi), s2 = s * s;
    return s * (1 + s2 * (qa + s2 * (qb + s2 * qc)));
  };
  // The integral of q over the latitude, needed for edges along which the latitude changes.
  const auto qbar = [&](double phi) {
    const double c = std::cos(phi), c2 = c * c;
    return c * (qbarA + c2 * (qbarB + c2 * (qbarC + c2 * qbarD)));
  };
  // The value at the pole, from which the strips are measured and which also gives the whole
  // surface.
  const double qp = q(kPi / 2);
  const double whole = std::fabs(4 * kPi * qp * ae);
  // Longitudes enter reduced, so that the turns added below are at most one.
  const auto longitude = [](const tq_point& p) { return NormalizeLongitude(p.x * kRadians); };
  double x1 = longitude(points.back());
  double y1 = points.back().y * kRadians;
  double area = 0;
  for (const tq_point& p : points) {
    double x2 = longitude(p);
    const double y2 = p.y * kRadians;
    // Brings the ends of an edge within half a turn, so it runs the short way round: from 170 to
    // -170 degrees the second end becomes 190 and the edge spans 20 degrees, not 340.
    if (x1 > x2) {
      while (x1 - x2 > kPi) x2 += 2 * kPi;
    } else if (x2 > x1) {
      while (x2 - x1 > kPi) x1 += 2 * kPi;
    }
    const double dx = x2 - x1;
    // An edge along a meridian encloses no strip and adds nothing.
    if (dx != 0) {
      area += dx * (qp - q(y2));
      const double dy = y2 - y1;
      // Replaces q at the end latitude by its mean along the edge. With equal latitudes the first
      // term is already exact and the division by dy has to be skipped.
      if (dy != 0) area += dx * q(y2) - (dx / dy) * (qbar(y2) - qbar(y1));
    }
    x1 = x2;
    y1 = y2;
  }
  // The sign only tells the drawing direction. Rounding or an outline that winds more than once
  // can exceed the whole surface, so the sum is capped before the smaller side is chosen.
  area = std::fabs(area * ae);
  if (area > whole) area = whole;
  if (area > whole / 2) area = whole - area;
  return area;
}

double PlanarBearing(const tq_point& first, const tq_point& second) {
  // Taking x before y measures clockwise from the y axis: up is 0, right is 90, left is -90.
  // Coincident points give 0.
  return std::atan2(second.x - first.x, second.y - first.y) * kDegrees;
}

}  // namespace PDF
}  // namespace TQ
