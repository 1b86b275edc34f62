// The map projections against cs2cs on grids of points, forward and inverse, on the WGS 84 and
// GRS 80 ellipsoids, and the round trip of each projection.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/document/measure/geo_system_records.h"
#include "engine/pdf/document/measure/map_projections.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/measure/cs2cs.h"

namespace TQ {
namespace PDF {
namespace {

using Test::RunCs2cs;

constexpr double kPi = 3.14159265358979323846;

// Derives the semi-minor axis as a(1 - 1/f): 6378137 with 298.257223563 gives about 6356752.314.
// Entries not set here stay zero. The inverse flattening must not be zero, so the edge-case test
// fills in its sphere by hand.
std::array<double, 12> Ellipsoid(double a, double inverseFlattening) {
  std::array<double, 12> e{};
  e[kEllipsoidSemiMajor] = a;
  e[kEllipsoidSemiMinor] = a * (1 - 1 / inverseFlattening);
  e[kEllipsoidInvFlattening] = inverseFlattening;
  return e;
}

// Holds one ellipsoid twice, as the record the engine takes and as the argument cs2cs takes. Both
// must describe the same figure, or the comparison measures the difference between the two
// ellipsoids.
struct Datum {
  const char* name;
  std::array<double, 12> ellipsoid;
  const char* proj;
};

// The order matters: the edge-case test takes entry 0 as its WGS 84 ellipsoid.
const Datum kDatums[] = {
    {"WGS 84", Ellipsoid(6378137.0, 298.257223563), "+ellps=WGS84"},
    {"GRS 80", Ellipsoid(6378137.0, 298.257222101), "+ellps=GRS80"},
};

struct Projection {
  const char* name;
  int32_t kind;
  // Slots, as the pairs below show: 0 and 1 origin latitude and longitude, 2 and 3 false easting
  // and northing, 4 to 7 two latitude and longitude pairs, 8 scale, 9 metres per unit. A change
  // here needs the same change in proj.
  std::array<double, 10> record;
  std::string proj;  // without the ellipsoid
  // The grid: longitudes and latitudes covered, in degrees.
  double lon0, lon1, lat0, lat1;
};

std::vector<Projection> Projections() {
  std::vector<Projection> p;
  // The grid stops short of both poles, where the Mercator northing grows without limit.
  p.push_back({"Mercator",
               MapProjectionMercator,
               {0, 10, 100000, 200000, 0, 0, 0, 0, 0.9995, 1},
               "+proj=merc +lon_0=10 +k_0=0.9995 +x_0=100000 +y_0=200000",
               -20,
               40,
               -70,
               75});
  // For cs2cs the zone number implies the rest: 18 * 6 - 183 = -75 as central meridian, easting
  // 500000 and scale 0.9996. The record has to spell these out. The grid covers the zone's six
  // degrees.
  p.push_back({"UTM zone 18",
               MapProjectionTransverseMercator,
               {0, -75, 500000, 0, 0, 0, 0, 0, 0.9996, 1},
               "+proj=utm +zone=18",
               -78,
               -72,
               -60,
               75});
  // Covers what the UTM entry leaves at zero: an origin latitude and a false northing, here a
  // negative one.
  p.push_back({"Transverse Mercator",
               MapProjectionTransverseMercator,
               {30, 12, 1000, -2000, 0, 0, 0, 0, 1, 1},
               "+proj=tmerc +lat_0=30 +lon_0=12 +k_0=1 +x_0=1000 +y_0=-2000",
               9,
               15,
               10,
               70});
  // Only the latitudes of slots 4 and 6 count for the two standard parallels, so slots 5 and 7
  // stay zero.
  p.push_back({"Albers",
               MapProjectionAlbers,
               {23, -96, 0, 0, 29.5, 0, 45.5, 0, 1, 1},
               "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5",
               -125,
               -65,
               20,
               55});
  // The centre line runs through two points, (40, -100) and (50, -80), so all four middle slots
  // are filled.
  p.push_back({"Oblique Mercator",
               MapProjectionObliqueMercator,
               {45, 0, 0, 0, 40, -100, 50, -80, 0.9999, 1},
               "+proj=omerc +lat_0=45 +lat_1=40 +lon_1=-100 +lat_2=50 +lon_2=-80 +k_0=0.9999",
               -105,
               -75,
               35,
               55});
  return p;
}

// Gives 13 by 13 = 169 points with both edges included, x as longitude and y as latitude. For UTM
// zone 18, i = 6 gives -78 + 6 * 6 / 12 = -75, the central meridian itself.
std::vector<tq_point> Grid(const Projection& p) {
  std::vector<tq_point> points;
  for (int i = 0; i <= 12; ++i) {
    for (int j = 0; j <= 12; ++j)
      points.emplace_back(p.lon0 + (p.lon1 - p.lon0) * i / 12, p.lat0 + (p.lat1 - p.lat0) * j / 12);
  }
  return points;
}

TEST(MapProjections, AgreeWithCs2csWithinAMillimetreBothWays) {
  Testing::CTempFolder folder("projections");
  ASSERT_TRUE(folder.Ok());
  for (const Datum& datum : kDatums) {
    for (const Projection& p : Projections()) {
      SCOPED_TRACE(std::string(datum.name) + ", " + p.name);
      std::unique_ptr<IMapProj> projection = CreateMapProjection(datum.ellipsoid, p.record, p.kind);
      ASSERT_NE(projection, nullptr);
      const std::vector<tq_point> geographic = Grid(p);
      const std::string geo = std::string("+proj=longlat ") + datum.proj;
      const std::string projected = p.proj + " " + datum.proj;
      const std::vector<tq_point> expected = RunCs2cs(folder, geo, projected, geographic);
      // The loops below pair the points by index, so a short answer from cs2cs has to stop the
      // test here.
      ASSERT_EQ(expected.size(), geographic.size());
      double worstForward = 0, worstInverse = 0, worstRoundTrip = 0;
      for (size_t i = 0; i < geographic.size(); ++i) {
        // Starting from NaN makes a Forward that leaves its output unwritten show up as a miss.
        tq_point ours(NAN, NAN);
        projection->Forward(geographic[i], ours);
        const double miss = std::hypot(ours.x - expected[i].x, ours.y - expected[i].y);
        // A miss that is not finite sets the worst value to infinity, and fmax keeps it there
        // whatever later points give.
        worstForward = std::isfinite(miss) ? std::fmax(worstForward, miss) : INFINITY;
        tq_point back(NAN, NAN);
        // Takes the engine's own output, so the round trip does not depend on cs2cs.
        projection->Inverse(ours, back);
        worstRoundTrip = std::fmax(worstRoundTrip, std::fmax(std::fabs(back.x - geographic[i].x),
                                                             std::fabs(back.y - geographic[i].y)));
      }
      // The inverse of cs2cs's own projected points, compared in metres along the ground.
      std::vector<tq_point> inverse(expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        inverse[i] = tq_point(NAN, NAN);
        projection->Inverse(expected[i], inverse[i]);
        const double dLat = (inverse[i].y - geographic[i].y) * kPi / 180 * 6378137.0;
        // Meridians draw together towards the poles, so a longitude difference shrinks with the
        // cosine of the latitude: at 60 degrees it counts half. No wrap by 360 is needed, as the
        // grids stay clear of the 180 degree meridian.
        const double dLon =
            (inverse[i].x - geographic[i].x) * kPi / 180 * 6378137.0 * std::cos(geographic[i].y * kPi / 180);
        worstInverse = std::fmax(worstInverse, std::hypot(dLat, dLon));
      }
      // fmax passes NaN over: every value must have come out finite.
      size_t finite = 0;
      for (size_t i = 0; i < geographic.size(); ++i)
        finite += std::isfinite(inverse[i].x) && std::isfinite(inverse[i].y);
      EXPECT_EQ(finite, geographic.size());
      RecordProperty(p.name, std::to_string(worstForward) + " " + std::to_string(worstInverse) + " " +
                                 std::to_string(worstRoundTrip));
      // The first two limits are in metres, the third in degrees, where 1e-9 is about a tenth of a
      // millimetre on the ground.
      EXPECT_LT(worstForward, 1e-3);
      EXPECT_LT(worstInverse, 1e-3);
      EXPECT_LT(worstRoundTrip, 1e-9);
    }
  }
}

TEST(MapProjections, EdgeCasesOfTheSetupsAndTheUnitSteps) {
  const std::array<double, 12> wgs84 = kDatums[0].ellipsoid;
  // Equal axes make the sphere, and the slot for the inverse flattening stays zero.
  std::array<double, 12> sphere{};
  sphere[kEllipsoidSemiMajor] = 6371000;
  sphere[kEllipsoidSemiMinor] = 6371000;
  // A sphere: latitude 45 maps to a ln(tan 67.5).
  std::unique_ptr<IMapProj> mercator = CreateMapProjection(sphere, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 3);
  ASSERT_NE(mercator, nullptr);
  tq_point p;
  mercator->Forward(tq_point(0, 0), p);
  EXPECT_NEAR(p.y, 0, 1e-6);
  mercator->Forward(tq_point(0, 45), p);
  // The logarithm is about 0.88137, which puts the expected northing near 5,615,231 m.
  EXPECT_NEAR(p.y, 6371000 * std::log(std::tan(67.5 * kPi / 180)), 1e-6);

  // Angles are in radians: 4 lies past pi and comes back as about -2.283, while 3 is in range and
  // must return unchanged to the last bit.
  EXPECT_DOUBLE_EQ(NormalizeLongitude(4), 4 - 2 * kPi);
  EXPECT_DOUBLE_EQ(NormalizeLongitude(-4), 2 * kPi - 4);
  EXPECT_EQ(NormalizeLongitude(3), 3);
  // Subtracting 2 pi from 1e300 leaves the double as it was, so repeated subtraction would never
  // end. Only the range of the result is checked.
  EXPECT_LE(std::fabs(NormalizeLongitude(1e300)), kPi);

  // The footpoint latitude past the pole.
  std::unique_ptr<IMapProj> tm = CreateMapProjection(wgs84, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 4);
  double lambda = 1, phi = 0;
  // A northing of 2.0 exceeds pi / 2, so the latitude is held at the pole. Longitude has no
  // meaning there and becomes 0; lambda starts at 1 to prove that it is written.
  ASSERT_TRUE(tm->InverseUnit(0.1, 2.0, lambda, phi));
  EXPECT_EQ(lambda, 0);
  EXPECT_EQ(phi, kPi / 2);
  ASSERT_TRUE(tm->InverseUnit(0.1, -2.0, lambda, phi));
  EXPECT_EQ(phi, -kPi / 2);
  // The unit length of the system applies both ways.
  std::unique_ptr<IMapProj> feet =
      CreateMapProjection(wgs84, {0, -75, 500000, 0, 0, 0, 0, 0, 0.9996, 0.3048}, 4);
  tq_point metres, inFeet, back;
  // This record differs from the one in feet only in the last slot. The false easting is in metres
  // in both: the whole easting, about 585,000 m here, is divided by 0.3048.
  tm = CreateMapProjection(wgs84, {0, -75, 500000, 0, 0, 0, 0, 0, 0.9996, 1}, 4);
  tm->Forward(tq_point(-74, 40), metres);
  feet->Forward(tq_point(-74, 40), inFeet);
  EXPECT_NEAR(inFeet.x * 0.3048, metres.x, 1e-6);
  feet->Inverse(inFeet, back);
  EXPECT_NEAR(back.x, -74, 1e-9);
  EXPECT_NEAR(back.y, 40, 1e-9);

  // Setups that give no projection.
  EXPECT_EQ(CreateMapProjection(wgs84, {0, 0, 0, 0, 30, 0, -30, 0, 1, 1}, 9), nullptr);
  // Two points on the same latitude are refused for the oblique Mercator, and the next line
  // refuses a first point on the equator.
  EXPECT_EQ(CreateMapProjection(wgs84, {45, 0, 0, 0, 40, -100, 40, -80, 1, 1}, 8), nullptr);
  EXPECT_EQ(CreateMapProjection(wgs84, {45, 0, 0, 0, 0, -100, 50, -80, 1, 1}, 8), nullptr);
  // An ellipsoid whose axes are all zero is refused too.
  EXPECT_EQ(CreateMapProjection({}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 4), nullptr);
  for (int32_t kind : {0, 1, 2, 6, 7, 10}) EXPECT_EQ(CreateMapProjection(wgs84, {}, kind), nullptr) << kind;
  // The same zero record is accepted for kind 5, so the refusals above come from the kind and not
  // from the record.
  EXPECT_NE(CreateMapProjection(wgs84, {}, 5), nullptr);
  // Albers on a sphere, there and back.
  std::unique_ptr<IMapProj> albers = CreateMapProjection(sphere, {23, -96, 0, 0, 29.5, 0, 45.5, 0, 1, 1}, 9);
  ASSERT_NE(albers, nullptr);
  albers->Forward(tq_point(-100, 40), p);
  // The ellipsoidal Albers formula divides by the eccentricity, which is zero on a sphere, so this
  // case needs its own path.
  albers->Inverse(p, back);
  EXPECT_NEAR(back.x, -100, 1e-9);
  EXPECT_NEAR(back.y, 40, 1e-9);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
