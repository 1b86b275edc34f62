#pragma once
// The numbers behind a coordinate system of a geospatial measure: its ellipsoid and, for a
// projected system, its projection, derived from the EPSG code or the well-known text.

#include <array>
#include <cstdint>
#include <string_view>

namespace TQ {
namespace PDF {

// Ellipsoid record: the semi-major axis, semi-minor axis and inverse flattening at these places.
constexpr int kEllipsoidSemiMajor = 8;
constexpr int kEllipsoidSemiMinor = 9;
constexpr int kEllipsoidInvFlattening = 10;

// Projection record: r0 latitude of origin, r1 central meridian (degrees), r2 false easting, r3
// false northing, r4 to r7 angles of the projection (degrees), r8 scale factor, r9 the length of
// the system's unit in metres.
enum MapProjectionKind : int32_t {
  MapProjectionNone = 1,
  MapProjectionMercator = 3,
  MapProjectionTransverseMercator = 4,
  MapProjectionTransverseMercatorAlt = 5,
  MapProjectionObliqueMercator = 8,
  MapProjectionAlbers = 9,
};

struct GeoSystemRecords {
  std::array<double, 12> ellipsoid{};
  std::array<double, 10> projection{};
  int32_t projectionKind = MapProjectionNone;

  bool operator==(const GeoSystemRecords&) const = default;
};

// Fills the records from EPSG 4326, 4269, 4267, 3857, 326xx and 327xx, or else from well-known
// text (SPHEROID, PROJECTION Transverse_Mercator, Mercator_1SP, Mercator_Auxiliary_Sphere,
// Albers_Conic_Equal_Area and the two-point Hotine_Oblique_Mercator, with their PARAMETERs and
// UNIT). Other systems leave zeros
// and no projection. Text beyond a bounded depth or size is not read.
GeoSystemRecords DeriveGeoSystemRecords(uint32_t epsg, std::string_view wkt);

}  // namespace PDF
}  // namespace TQ
