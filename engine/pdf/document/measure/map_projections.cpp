/*
 * Converts points between longitude and latitude and four ellipsoidal projections, splitting the
 * work between a shared base and one class per formula. The base constructor derives eccentricity,
 * scale and unit from two numeric records, and the subclass constructors that need more precompute
 * their constants from those. A conversion then enters through the base, which shifts, wraps and
 * scales, and passes to the subclass's unit-axis formula. Trouble found during setup only clears a
 * flag, which the factory at the end reads before handing the object out, so a projection should
 * be obtained through that factory.
 */
#include "engine/pdf/document/measure/map_projections.h"

#include <cmath>
#include <limits>

#include "engine/pdf/document/measure/geo_system_records.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
constexpr double kDegrees = 180 / kPi;
constexpr double kRadians = kPi / 180;

// Equals 1 at the equator, falls to 0 at the north pole and grows without bound towards the south
// pole. Mercator takes its logarithm directly; the oblique form raises it to a power. Latitude is
// recovered by LatitudeFromIsometric.
double Isometric(double phi, double e) {
  const double s = e * std::sin(phi);
  return std::tan((kHalfPi - phi) / 2) / std::pow((1 - s) / (1 + s), e / 2);
}

// Series coefficients in the squared eccentricity for MeridianArc. With es = 0 they are 1, 0, 0,
// 0, 0, so the arc reduces to the latitude itself.
void MeridianArcCoefficients(double es, double (&c)[5]) {
  c[0] = 1 - es * (0.25 + es * (3.0 / 64 + es * (5.0 / 256 + es * 175.0 / 16384)));
  c[1] = es * (0.75 - es * (3.0 / 64 + es * (5.0 / 256 + es * 175.0 / 16384)));
  const double es2 = es * es;
  c[2] = es2 * (0.46875 - es * (0.01302083333333333 + es * 0.00712076822916666));
  c[3] = es2 * es * (0.36458333333333333 - es * 0.00569661458333333);
  c[4] = es2 * es2 * 0.3076171875;
}

// Distance along a meridian from the equator to phi, in units of the semi-major axis; negative in
// the south.
double MeridianArc(double phi, const double (&c)[5]) {
  const double s = std::sin(phi);
  const double s2 = s * s;
  return c[0] * phi - s * std::cos(phi) * (c[1] + s2 * (c[2] + s2 * (c[3] + s2 * c[4])));
}

// A measure of the ellipsoid's area between the equator and a latitude. Below an eccentricity of
// 1e-7 it takes the spherical value, because the general form divides by e. The inverse Albers
// iteration uses the same threshold, so the two must change together.
double AuthalicQ(double sinPhi, double e, double oneMinusEs) {
  if (e < 1e-7) return 2 * sinPhi;
  const double s = e * sinPhi;
  return oneMinusEs * (sinPhi / (1 - s * s) - std::log((1 - s) / (1 + s)) / (2 * e));
}

}  // namespace

double NormalizeLongitude(double x) {
  // Values already in range return untouched, so both -pi and pi keep their sign. An input of 270
  // degrees comes back as -90.
  if (std::fabs(x) <= kPi) return x;
  // The remainder is exact, so even huge values land in range.
  return std::remainder(x, 2 * kPi);
}

// The latitude appears on both sides of the equation, so it is solved by repeated substitution
// from the spherical answer. On a sphere the first pass already agrees and ends the loop. After 15
// passes the last estimate is returned without any sign that it had not settled.
double LatitudeFromIsometric(double t, double e) {
  double phi = kHalfPi - 2 * std::atan(t);
  for (int i = 0; i < 15; ++i) {
    const double s = e * std::sin(phi);
    const double next = kHalfPi - 2 * std::atan(t * std::pow((1 - s) / (1 + s), e / 2));
    const bool done = std::fabs(next - phi) <= 1e-10;
    phi = next;
    if (done) break;
  }
  return phi;
}

// ---------------------------------------------------------------------------------------------
// Base conversions

CBaseMapProj::CBaseMapProj(const std::array<double, 12>& ellipsoid, const std::array<double, 10>& projection)
    : m_r(projection) {
  m_a = ellipsoid[kEllipsoidSemiMajor];
  const double b = ellipsoid[kEllipsoidSemiMinor];
  const double inverseFlattening = ellipsoid[kEllipsoidInvFlattening];
  // A positive inverse flattening wins over the minor axis. For example 298.257 gives f =
  // 0.0033528 and es = 0.0066944. With neither value usable, the figure is treated as a sphere.
  if (inverseFlattening > 0) {
    const double f = 1 / inverseFlattening;
    m_es = f * (2 - f);
  } else if (b > 0 && b <= m_a) {
    m_es = 1 - (b * b) / (m_a * m_a);
  } else {
    m_es = 0;
  }
  m_e = std::sqrt(m_es);
  m_k = m_r[8] != 0 ? m_r[8] : 1;
  // Zero means no unit was given; 1 keeps the division in Forward and the multiplication in
  // Inverse neutral.
  if (m_r[9] == 0) m_r[9] = 1;
  m_usable = m_a > 0 && std::isfinite(m_a) && m_es < 1 && std::isfinite(m_k);
}

void CBaseMapProj::Forward(const tq_point& geographic, tq_point& projected) {
  double x = 0, y = 0;
  // Wrapping the difference keeps points across the date line close: longitude 179 with central
  // meridian -177 gives 356, which becomes -4 degrees.
  const double lambda = NormalizeLongitude((geographic.x - m_r[1]) * kRadians);
  if (!ForwardUnit(lambda, geographic.y * kRadians, x, y)) return;
  projected = tq_point((m_r[2] + m_a * x) / m_r[9], (m_r[3] + m_a * y) / m_r[9]);
}

void CBaseMapProj::Inverse(const tq_point& projected, tq_point& geographic) {
  double lambda = 0, phi = 0;
  // Undoes Forward in reverse order: unit, then false offset, then semi-major axis.
  if (!InverseUnit((projected.x * m_r[9] - m_r[2]) / m_a, (projected.y * m_r[9] - m_r[3]) / m_a, lambda, phi))
    return;
  double longitude = lambda * kDegrees + m_r[1];
  // Adding the central meridian back can leave the range: 5 degrees east of 177 is 182, returned
  // as -178.
  if (std::fabs(longitude) > 180) longitude = NormalizeLongitude(longitude * kRadians) * kDegrees;
  geographic = tq_point(longitude, phi * kDegrees);
}

// ---------------------------------------------------------------------------------------------
// Mercator

bool CMapProjMercator::ForwardUnit(double lambda, double phi, double& x, double& y) {
  // The logarithm is infinite at the poles, so they are refused.
  if (std::fabs(std::fabs(phi) - kHalfPi) <= 1e-10) return false;
  x = m_k * lambda;
  y = -m_k * std::log(Isometric(phi, m_e));
  return true;
}

bool CMapProjMercator::InverseUnit(double x, double y, double& lambda, double& phi) {
  phi = LatitudeFromIsometric(std::exp(-y / m_k), m_e);
  lambda = x / m_k;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Transverse Mercator

CMapProjTransverseMercator::CMapProjTransverseMercator(const std::array<double, 12>& ellipsoid,
                                                       const std::array<double, 10>& projection)
    : CBaseMapProj(ellipsoid, projection) {
  MeridianArcCoefficients(m_es, m_coefficients);
  // Northings count from the origin latitude, so its arc is subtracted in the forward direction
  // and added back in the inverse.
  m_m0 = MeridianArc(m_r[0] * kRadians, m_coefficients);
  m_eps2 = m_es / (1 - m_es);
}

bool CMapProjTransverseMercator::ForwardUnit(double lambda, double phi, double& x, double& y) {
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  // Near a pole the tangent would overflow the series. Zero is harmless there, because the terms
  // it feeds are multiplied by powers of a vanishing cosine.
  const double bigT = std::fabs(cosPhi) > 1e-10 ? sinPhi / cosPhi : 0;
  const double t = bigT * bigT;
  double al = cosPhi * lambda;
  const double als = al * al;
  // The order matters: als must hold the square from before this division. From here al also
  // carries the radius of curvature, while the series runs in powers of the plain cosPhi * lambda.
  al /= std::sqrt(1 - m_es * sinPhi * sinPhi);
  const double n = m_eps2 * cosPhi * cosPhi;
  x = m_k * al *
      (1 +
       als / 6 *
           (1 - t + n +
            als / 20 * (5 + t * (t - 18) + n * (14 - 58 * t) + als / 42 * (61 + t * (t * (179 - t) - 479)))));
  y = m_k * (MeridianArc(phi, m_coefficients) - m_m0 +
             sinPhi * al * lambda / 2 *
                 (1 + als / 12 *
                          (5 - t + n * (9 + 4 * n) +
                           als / 30 *
                               (61 + t * (t - 58) + n * (270 - 330 * t) +
                                als / 56 * (1385 + t * (t * (543 - t) - 3111))))));
  return true;
}

bool CMapProjTransverseMercator::InverseUnit(double x, double y, double& lambda, double& phi) {
  // Finds the footpoint latitude, the one on the central meridian whose arc matches this northing.
  // The series further down then correct it for the distance from that meridian.
  const double arg = m_m0 + y / m_k;
  double phi1 = arg;
  for (int i = 0; i < 10; ++i) {
    const double s = std::sin(phi1);
    const double w = 1 - m_es * s * s;
    // A Newton step: the arc's slope is (1 - es) / w^1.5, so the error is divided by that.
    const double delta = (MeridianArc(phi1, m_coefficients) - arg) * w * std::sqrt(w) / (1 - m_es);
    phi1 -= delta;
    if (std::fabs(delta) < 1e-11) break;
  }
  // A footpoint at or past a pole is pinned to the pole. Longitude has no meaning there, so 0 is
  // reported, and the division by cosPhi below is avoided.
  if (std::fabs(phi1) >= kHalfPi) {
    lambda = 0;
    phi = y >= 0 ? kHalfPi : -kHalfPi;
    return true;
  }
  const double sinPhi = std::sin(phi1);
  const double cosPhi = std::cos(phi1);
  const double bigT = std::fabs(cosPhi) > 1e-10 ? sinPhi / cosPhi : 0;
  const double t = bigT * bigT;
  const double n = m_eps2 * cosPhi * cosPhi;
  const double w = 1 - m_es * sinPhi * sinPhi;
  const double d = x * std::sqrt(w) / m_k;
  const double ds = d * d;
  phi = phi1 - (w * bigT * ds / (1 - m_es)) / 2 *
                   (1 - ds / 12 *
                            (5 + t * (3 - 9 * n) + n * (1 - 4 * n) -
                             ds / 30 *
                                 (61 + t * (90 - 252 * n + 45 * t) + 46 * n -
                                  ds / 56 * (1385 + t * (3633 + t * (4095 + 1575 * t))))));
  lambda = d *
           (1 - ds / 6 *
                    (1 + 2 * t + n -
                     ds / 20 *
                         (5 + t * (28 + 24 * t + 8 * n) + 6 * n -
                          ds / 42 * (61 + t * (662 + t * (1320 + 720 * t)))))) /
           cosPhi;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Albers equal-area conic

CMapProjAlbersEqual::CMapProjAlbersEqual(const std::array<double, 12>& ellipsoid,
                                         const std::array<double, 10>& projection)
    : CBaseMapProj(ellipsoid, projection) {
  AlbersSetup();
}

// Derives the cone constant m_n, the constant m_c and the radius m_rho0 of the origin latitude. On
// a sphere with both parallels at 30 and the origin at 0, m_n = 0.5, m_c = 0.75 + 0.5 = 1.25 and
// m_rho0 = sqrt(1.25) / 0.5 = 2.236.
void CMapProjAlbersEqual::AlbersSetup() {
  const double phi1 = m_r[4] * kRadians;
  const double phi2 = m_r[6] * kRadians;
  const double phi0 = m_r[0] * kRadians;
  // Parallels symmetric about the equator give no cone.
  if (std::fabs(phi1 + phi2) < 1e-10) {
    m_usable = false;
    return;
  }
  // With two distinct parallels the cone constant comes from both; with one, the sine of that
  // parallel already set in m_n stands.
  const bool secant = std::fabs(phi1 - phi2) >= 1e-10;
  double sinPhi = std::sin(phi1);
  double cosPhi = std::cos(phi1);
  m_n = sinPhi;
  if (m_es > 0) {
    const double m1 = cosPhi / std::sqrt(1 - m_es * sinPhi * sinPhi);
    const double q1 = AuthalicQ(sinPhi, m_e, 1 - m_es);
    if (secant) {
      const double s2 = std::sin(phi2);
      const double m2 = std::cos(phi2) / std::sqrt(1 - m_es * s2 * s2);
      const double q2 = AuthalicQ(s2, m_e, 1 - m_es);
      m_n = (m1 * m1 - m2 * m2) / (q2 - q1);
    }
    m_c = m1 * m1 + m_n * q1;
    m_rho0 = std::sqrt(m_c - m_n * AuthalicQ(std::sin(phi0), m_e, 1 - m_es)) / m_n;
  } else {
    if (secant) m_n = (sinPhi + std::sin(phi2)) / 2;
    m_c = cosPhi * cosPhi + 2 * m_n * sinPhi;
    m_rho0 = std::sqrt(m_c - 2 * m_n * std::sin(phi0)) / m_n;
  }
  // Also catches an origin latitude whose square root was taken of a negative number, since the
  // NaN reaches m_rho0.
  if (!std::isfinite(m_n) || m_n == 0 || !std::isfinite(m_c) || !std::isfinite(m_rho0)) m_usable = false;
}

bool CMapProjAlbersEqual::ForwardUnit(double lambda, double phi, double& x, double& y) {
  const double term =
      m_es > 0 ? m_c - m_n * AuthalicQ(std::sin(phi), m_e, 1 - m_es) : m_c - 2 * m_n * std::sin(phi);
  if (term < 0) return false;
  // The radius takes the sign of m_n, so a cone opening southwards has negative radii. InverseUnit
  // relies on this when it flips signs.
  const double rho = std::sqrt(term) / m_n;
  x = rho * std::sin(m_n * lambda);
  y = m_rho0 - rho * std::cos(m_n * lambda);
  return true;
}

bool CMapProjAlbersEqual::InverseUnit(double x, double y, double& lambda, double& phi) {
  double dy = m_rho0 - y;
  double rho = std::hypot(x, dy);
  // The apex of the cone is a pole, where the angle is undefined.
  if (rho == 0) {
    lambda = 0;
    phi = m_n > 0 ? kHalfPi : -kHalfPi;
    return true;
  }
  // Negating both arguments puts atan2 back in the right quadrant for a southern cone.
  if (m_n < 0) {
    rho = -rho;
    x = -x;
    dy = -dy;
  }
  if (m_es > 0) {
    const double q = (m_c - (rho * m_n) * (rho * m_n)) / m_n;
    // The authalic value at the pole. Points within 1e-7 of it are settled here, because the
    // iteration below divides by the cosine of the latitude.
    const double qp = 1 - (1 - m_es) / (2 * m_e) * std::log((1 - m_e) / (1 + m_e));
    if (std::fabs(qp - std::fabs(q)) <= 1e-7) {
      phi = q < 0 ? -kHalfPi : kHalfPi;
    } else {
      if (std::fabs(q) > 2) {
        phi = std::numeric_limits<double>::max();
        return false;
      }
      // The spherical latitude serves as the first guess, and is already the answer when the
      // eccentricity is below the threshold in AuthalicQ. The check before it keeps the argument
      // within asin's domain.
      phi = std::asin(q / 2);
      if (m_e >= 1e-7) {
        bool converged = false;
        for (int i = 0; i < 15 && !converged; ++i) {
          const double s = std::sin(phi);
          const double w = 1 - m_es * s * s;
          const double es = m_e * s;
          const double delta = w * w / (2 * std::cos(phi)) *
                               (q / (1 - m_es) - s / w + std::log((1 - es) / (1 + es)) / (2 * m_e));
          phi += delta;
          converged = std::fabs(delta) <= 1e-10;
        }
        if (!converged) {
          phi = std::numeric_limits<double>::max();
          return false;
        }
      }
    }
  } else {
    const double s = (m_c - (rho * m_n) * (rho * m_n)) / (2 * m_n);
    // Out-of-range values clamp to a pole here: a sine of 1.02 gives 90 degrees, whereas the
    // ellipsoidal branch can refuse a point.
    phi = std::fabs(s) <= 1 ? std::asin(s) : (s < 0 ? -kHalfPi : kHalfPi);
  }
  lambda = std::atan2(x, dy) / m_n;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Hotine Oblique Mercator, two-point form

CMapProjObliqueMercator::CMapProjObliqueMercator(const std::array<double, 12>& ellipsoid,
                                                 const std::array<double, 10>& projection)
    : CBaseMapProj(ellipsoid, projection) {
  // Setup divides by the square root of 1 - es and by the scaled axis, so it runs only on an
  // ellipsoid the base accepted.
  if (m_usable) ObliqueMercatorSetup();
}

void CMapProjObliqueMercator::ObliqueMercatorSetup() {
  const double phi0 = m_r[0] * kRadians;
  const double phi1 = m_r[4] * kRadians;
  double lambda1 = m_r[5] * kRadians;
  const double phi2 = m_r[6] * kRadians;
  double lambda2 = m_r[7] * kRadians;
  const double com = std::sqrt(1 - m_es);
  // Equal latitudes would make p zero, and an origin at a pole would make cosPhi0 zero, both of
  // them divisors below. A first point on the equator together with an equatorial origin would
  // make g - 1 / g zero.
  if (std::fabs(phi1 - phi2) <= 1e-7 || std::fabs(phi1) <= 1e-7 ||
      std::fabs(std::fabs(phi1) - kHalfPi) <= 1e-7 || std::fabs(std::fabs(phi0) - kHalfPi) <= 1e-7 ||
      std::fabs(std::fabs(phi2) - kHalfPi) <= 1e-7) {
    m_usable = false;
    return;
  }
  double d = 1;
  if (std::fabs(phi0) > 1e-10) {
    const double sinPhi0 = std::sin(phi0);
    const double cosPhi0 = std::cos(phi0);
    const double cos2 = cosPhi0 * cosPhi0;
    m_b = std::sqrt(1 + m_es * cos2 * cos2 / (1 - m_es));
    const double w = 1 - m_es * sinPhi0 * sinPhi0;
    m_bigA = m_b * m_k * com / w;
    d = m_b * com / (std::sqrt(w) * cosPhi0);
    // Rounding can push d * d slightly below 1 near the equator, hence the floor at zero. On a
    // sphere with the origin at 60 degrees, d = 2, f = 1.732 and m_bigE = 3.732 * 0.268 = 1.
    double f = d * d - 1 > 0 ? std::sqrt(d * d - 1) : 0;
    if (phi0 < 0) f = -f;
    m_bigE = (d + f) * std::pow(Isometric(phi0, m_e), m_b);
  } else {
    // The values the general branch reaches at latitude 0, written out directly.
    m_b = 1 / com;
    m_bigA = m_k;
    d = 1;
    m_bigE = 1;
  }
  const double h = std::pow(Isometric(phi1, m_e), m_b);
  const double l = std::pow(Isometric(phi2, m_e), m_b);
  const double g = m_bigE / h;
  const double p = (l - h) / (l + h);
  const double j = (m_bigE * m_bigE - l * h) / (m_bigE * m_bigE + l * h);
  // Brings the two longitudes within half a turn so that their mean lies between them. For -170
  // and 170 the second becomes -190, giving a mean of -180 instead of 0.
  if (lambda1 - lambda2 < -kPi) {
    lambda2 -= 2 * kPi;
  } else if (lambda1 - lambda2 > kPi) {
    lambda2 += 2 * kPi;
  }
  const double lambda0 = NormalizeLongitude((lambda1 + lambda2) / 2 -
                                            std::atan(j * std::tan(m_b * (lambda1 - lambda2) / 2) / p) / m_b);
  const double gamma0 = std::atan(2 * std::sin(m_b * NormalizeLongitude(lambda1 - lambda0)) / (g - 1 / g));
  // Yields NaN when the sine exceeds 1; that carries into m_sinGamma and is caught by the check at
  // the end.
  const double gamma = std::asin(d * std::sin(gamma0));
  m_sinGamma0 = std::sin(gamma0);
  m_cosGamma0 = std::cos(gamma0);
  m_sinGamma = std::sin(gamma);
  m_cosGamma = std::cos(gamma);
  m_aOverB = m_bigA / m_b;
  m_bOverA = m_b / m_bigA;
  m_inverseB = 1 / m_b;
  m_ab = m_bigA * m_b;
  // Distance along the centre line to the projection centre, signed by hemisphere. ForwardUnit
  // subtracts it so that the centre becomes the origin.
  m_u0 = std::fabs(m_aOverB * std::atan2(std::sqrt(std::fmax(d * d - 1, 0)), std::cos(gamma)));
  if (phi0 < 0) m_u0 = -m_u0;
  m_vNorth = m_aOverB * std::log(std::tan(kPi / 4 - gamma0 / 2));
  m_vSouth = m_aOverB * std::log(std::tan(kPi / 4 + gamma0 / 2));
  // Replaces the central meridian from the record with the computed one. The base Forward and
  // Inverse read this entry, so both measure longitude from the meridian these constants assume.
  m_r[1] = lambda0 * kDegrees;
  const double values[] = {m_b, m_bigA, m_bigE, m_sinGamma, m_cosGamma, m_u0};
  for (double v : values) {
    if (!std::isfinite(v)) m_usable = false;
  }
}

bool CMapProjObliqueMercator::ForwardUnit(double lambda, double phi, double& x, double& y) {
  double u = 0, v = 0;
  if (std::fabs(std::fabs(phi) - kHalfPi) > 1e-10) {
    const double q = m_bigE / std::pow(Isometric(phi, m_e), m_b);
    const double s = (q - 1 / q) / 2;
    const double t = (q + 1 / q) / 2;
    const double vv = std::sin(m_b * lambda);
    const double uu = (s * m_sinGamma0 - vv * m_cosGamma0) / t;
    // At an absolute value of 1 the logarithm for v is infinite, so the point has no image.
    if (std::fabs(std::fabs(uu) - 1) < 1e-10) return false;
    v = m_aOverB * std::log((1 - uu) / (1 + uu)) / 2;
    const double c = std::cos(m_b * lambda);
    u = std::fabs(c) < 1e-7 ? m_ab * lambda : m_aOverB * std::atan2(s * m_cosGamma0 + vv * m_sinGamma0, c);
  } else {
    // The isometric value is 0 or unbounded at a pole, so the limits worked out during setup are
    // used.
    v = phi > 0 ? m_vNorth : m_vSouth;
    u = m_aOverB * phi;
  }
  u -= m_u0;
  // Turns the axes from along and across the centre line to east and north.
  x = v * m_cosGamma + u * m_sinGamma;
  y = u * m_cosGamma - v * m_sinGamma;
  return true;
}

bool CMapProjObliqueMercator::InverseUnit(double x, double y, double& lambda, double& phi) {
  // Reverses the rotation and restores the offset before anything else, the mirror of the last
  // steps of ForwardUnit.
  const double v = x * m_cosGamma - y * m_sinGamma;
  const double u = y * m_cosGamma + x * m_sinGamma + m_u0;
  const double q = std::exp(-m_bOverA * v);
  const double s = (q - 1 / q) / 2;
  const double t = (q + 1 / q) / 2;
  const double vv = std::sin(m_bOverA * u);
  const double uu = (vv * m_cosGamma0 + s * m_sinGamma0) / t;
  if (std::fabs(std::fabs(uu) - 1) < 1e-10) {
    lambda = 0;
    phi = uu >= 0 ? kHalfPi : -kHalfPi;
    return true;
  }
  phi = LatitudeFromIsometric(std::pow(m_bigE / std::sqrt((1 + uu) / (1 - uu)), m_inverseB), m_e);
  lambda = -m_inverseB * std::atan2(s * m_cosGamma0 - vv * m_sinGamma0, std::cos(m_bOverA * u));
  return true;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<IMapProj> CreateMapProjection(const std::array<double, 12>& ellipsoid,
                                              const std::array<double, 10>& projection, int32_t kind) {
  // Held as the base type because IsUsable is not part of IMapProj. Constructors report bad
  // parameters only through that flag, so a new kind must go through the same check before being
  // returned.
  std::unique_ptr<CBaseMapProj> made;
  switch (kind) {
    case MapProjectionMercator:
      made = std::make_unique<CMapProjMercator>(ellipsoid, projection);
      break;
    case MapProjectionTransverseMercator:
    case MapProjectionTransverseMercatorAlt:
      made = std::make_unique<CMapProjTransverseMercator>(ellipsoid, projection);
      break;
    case MapProjectionObliqueMercator:
      made = std::make_unique<CMapProjObliqueMercator>(ellipsoid, projection);
      break;
    case MapProjectionAlbers:
      made = std::make_unique<CMapProjAlbersEqual>(ellipsoid, projection);
      break;
    default:
      return nullptr;
  }
  if (!made->IsUsable()) return nullptr;
  return made;
}

}  // namespace PDF
}  // namespace TQ
