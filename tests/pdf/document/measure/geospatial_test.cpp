// Geospatial measures: display units, coordinate systems, paired points and bounds; the
// interpolation between control points; and the geospatial provider's values, with geodesics
// against GeodSolve and areas against Planimeter.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/measure/geo_interpolation.h"
#include "engine/pdf/document/measure/map_projections.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_providers.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/measure/cs2cs.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using Test::RunCs2cs;
using ::TQ::Testing::ErrorOf;

// The ellipsoid of WGS 84, in metres. kB follows from the other two as a * (1 - f), about
// 6356752.314, so the three values passed to the geodesic and area functions always agree with
// each other.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr double kB = kA * (1 - kF);

// Stands in for the object that owns the measure. With a box from 0 to 100 on both axes, a page
// point divided by 100 is its local point in the unit square: (50, 25) becomes (0.5, 0.25).
struct FixedBox final : IMeasureBBox {
  tq_rect box{0, 0, 100, 100};
  bool GetBBox(tq_rect& rect) override {
    rect = box;
    return true;
  }
};

// The order of the members matters, since they are initialised in the order they are declared:
// dict is made by dom, and measure takes dict and the address of owner. The dynamic_cast gives
// null if the factory returns another kind of measure, and the tests use the pointer without
// checking it.
struct GeoDoc {
  CDocTestDom dom;
  FixedBox owner;
  IDictionary* dict = dom.Dict({{"Subtype", dom.Name("GEO")}});
  CMeasureGeospatial* measure = dynamic_cast<CMeasureGeospatial*>(CreateMeasureObject(dict, &owner, 0));
};

IArray* Numbers(CDocTestDom& dom, const std::vector<double>& values) {
  IArray* array = dom.Array();
  for (double v : values) array->Add(dom.Num(v));
  return array;
}

// The placeholder keeps an entry that is no name apart from a name that is empty. The array under
// the key must exist, because its pointer is used unchecked.
std::string NameAt(IDictionary* dict, const char* key, uint32_t i) {
  IName* name = dict->GetArray(key)->GetNameAt(i);
  return name ? std::string(name->GetValue()) : "<not a name>";
}

TEST(GeospatialMeasures, DisplayUnitsReadByTheirLettersAndAlwaysWrittenInFull) {
  GeoDoc doc;
  // The numbers are the expected unit codes, with 0 for a name that is unknown, empty or absent.
  // {"MI"} fills just the first slot, so the area and the angle read as 0. Short and long
  // spellings share a code: "DEG" and "D" both give 1, "GRD" and "G" both give 2.
  struct Case {
    std::vector<const char*> names;
    int32_t linear, area, angle;
  } cases[] = {
      {{"KM", "SQKM", "DEG"}, 2, 3, 1}, {{"MI"}, 5, 0, 0},
      {{"FT", "SQFT", "GRD"}, 3, 4, 2}, {{"USFT", "A", "X"}, 4, 5, 0},
      {{"NM", "SQMI", "D"}, 6, 6, 1},   {{"M", "SQM", "G"}, 1, 1, 2},
      {{"MX", "HA", ""}, 0, 2, 0},
  };
  for (const Case& c : cases) {
    IArray* pdu = doc.dom.Array();
    for (const char* name : c.names) pdu->Add(doc.dom.Name(name));
    // The entry is replaced behind the back of a measure that already exists, so the getters must
    // read the dictionary at each call and not keep what they read in the round before.
    doc.dict->GetEntries()->Set("PDU", pdu);
    EXPECT_EQ(doc.measure->GetLinearUnit(), c.linear) << c.names[0];
    EXPECT_EQ(doc.measure->GetAreaUnit(), c.area) << c.names[0];
    EXPECT_EQ(doc.measure->GetAngleUnit(), c.angle) << c.names[0];
  }
  doc.dict->Remove("PDU");
  // Setting one unit while "PDU" is absent has to write all three names, because a name's place in
  // the array tells which unit it is. The other two slots are filled with metres and square
  // metres.
  doc.measure->SetAngleUnit(DisplayUnitGRD);
  IArray* pdu = doc.dict->GetArray("PDU");
  ASSERT_EQ(pdu->GetCount(), 3u);
  EXPECT_EQ(NameAt(doc.dict, "PDU", 0), "M");
  EXPECT_EQ(NameAt(doc.dict, "PDU", 1), "SQM");
  EXPECT_EQ(NameAt(doc.dict, "PDU", 2), "GRD");
  doc.measure->SetAreaUnit(DisplayUnitA);
  EXPECT_EQ(doc.measure->GetAreaUnit(), DisplayUnitA);
  EXPECT_EQ(ErrorOf([&] { doc.measure->SetLinearUnit(0); }), ErrorInvalidParam);
  // Out of range codes are not all treated alike: 0 raises an error, while 9 is accepted and reads
  // back as metres.
  doc.measure->SetLinearUnit(9);
  EXPECT_EQ(doc.measure->GetLinearUnit(), DisplayUnitM);
}

TEST(GeospatialMeasures, CoordinateSystemsAreCreatedOnceAndDeriveTheirNumbers) {
  GeoDoc doc;
  // The first argument asks for creation, the second for a projected system. Without the first, a
  // missing entry gives null and nothing is added to the dictionary.
  EXPECT_EQ(doc.measure->GetGCS(false, false), nullptr);
  ISmartPtr<CGeoCoordSystem> gcs = doc.measure->GetGCS(true, true);
  ASSERT_NE(gcs, nullptr);
  EXPECT_EQ(doc.dict->Get("GCS")->GetType(), ObjectIndirect);
  EXPECT_TRUE(gcs->IsProjected());
  // The second argument counts only when the system is created: asking with false returns the same
  // object, which stays projected.
  EXPECT_EQ(doc.measure->GetGCS(false, false).Get(), gcs.Get());
  // With neither an EPSG code nor WKT there is nothing to derive numbers from, so the records stay
  // at none and 0.
  EXPECT_EQ(gcs->GetRecords().projectionKind, MapProjectionNone);
  EXPECT_EQ(gcs->GetRecords().ellipsoid[kEllipsoidSemiMajor], 0);
  gcs->SetEPSG(32618);
  EXPECT_EQ(gcs->GetEPSG(), 32618u);
  EXPECT_EQ(gcs->GetRecords().projectionKind, MapProjectionTransverseMercator);
  // Slot 1 is the central meridian. For a UTM zone it is 6 * zone - 183, so zone 18 gives 108 -
  // 183 = -75.
  EXPECT_EQ(gcs->GetRecords().projection[1], -75);
  gcs->SetEPSG(32733);
  // Zone 33 south: 6 * 33 - 183 = 15. Slot 3 is the false northing, 10000000 m in the southern
  // zones so that northings stay positive.
  EXPECT_EQ(gcs->GetRecords().projection[1], 15);
  EXPECT_EQ(gcs->GetRecords().projection[3], 10000000);
  // The code is reset first, so the numbers checked below have to come from the text alone.
  gcs->SetEPSG(0);
  gcs->SetWKT(
      u"PROJCS[\"NAD83 / Conus Albers\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS "
      u"1980\",6378137,298.257222101]]],PROJECTION[\"Albers_Conic_Equal_Area\"],PARAMETER[\"standard_"
      u"parallel_1\","
      u"29.5],PARAMETER[\"standard_parallel_2\",45.5],PARAMETER[\"latitude_of_center\",23],PARAMETER["
      u"\"longitude_"
      u"of_center\",-96],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"US survey "
      u"foot\",0.3048006096012192]]");
  // The slots read here are 0 and 1 for the latitude and longitude of the centre, 4 and 6 for the
  // two standard parallels, and 9 for the length of the plane's unit in metres. The parser has to
  // match parameters by name, as the text gives the parallels before the centre.
  const GeoSystemRecords& records = gcs->GetRecords();
  EXPECT_EQ(records.projectionKind, MapProjectionAlbers);
  EXPECT_EQ(records.ellipsoid[kEllipsoidInvFlattening], 298.257222101);
  EXPECT_EQ(records.projection[4], 29.5);
  EXPECT_EQ(records.projection[6], 45.5);
  EXPECT_EQ(records.projection[0], 23);
  EXPECT_EQ(records.projection[1], -96);
  EXPECT_EQ(records.projection[9], 0.3048006096012192);
  gcs->SetWKT(nullptr);
  EXPECT_EQ(gcs->GetDictionary()->Get("WKT"), nullptr);
  gcs->SetProjected(false);
  EXPECT_TRUE(HasName(gcs->GetDictionary(), "Type", "GEOGCS"));

  // Damaged or deep text gives no numbers and no crash.
  for (const std::string& text :
       {std::string("PROJCS[\"x\",SPHEROID[\"y\",nan,inf]"), std::string(5000, '['),
        std::string("GEOGCS[SPHEROID[\"a\",-6378137,298]]"), std::string("]]]],,,\"")}) {
    // The four texts are non-finite axis values, brackets nested 5000 deep, a negative semi-major
    // axis, and closing brackets with an unterminated quote. In each case the semi-major axis has
    // to stay 0, the value that marks a missing ellipsoid.
    const GeoSystemRecords r = DeriveGeoSystemRecords(0, text);
    EXPECT_EQ(r.ellipsoid[kEllipsoidSemiMajor], 0);
    EXPECT_EQ(r.projectionKind, MapProjectionNone);
  }
}

TEST(GeospatialMeasures, PairedPointsAndBoundsEditBothArrays) {
  GeoDoc doc;
  CGeoPoints* points = doc.measure->GetPoints();
  EXPECT_EQ(points->GetCount(), 0u);
  // An index equal to the count appends; anything above it is out of range. The list is empty
  // here, so 0 is the only index allowed.
  EXPECT_EQ(ErrorOf([&] { points->InsertPoint(1, tq_point(0, 0)); }), ErrorOutOfRange);
  points->InsertPoint(0, tq_point(0.25, 0.5));
  // There is no earlier pair to copy for the first point, so its position starts at 0.
  EXPECT_EQ(points->GetLatitude(0), 0);
  points->SetLatitude(0, 47.5);
  points->SetLongitude(0, 8.25);
  points->InsertPoint(1, tq_point(0.75, 0.5));
  // Inserting at the end copies the last pair.
  EXPECT_EQ(points->GetLatitude(1), 47.5);
  EXPECT_EQ(points->GetLongitude(1), 8.25);
  // Makes the two pairs differ, so the next insertion shows which one is copied: 9 comes from the
  // last pair, 8.25 would come from the first.
  points->SetLongitude(1, 9);
  points->InsertPoint(2, tq_point(1, 1));
  EXPECT_EQ(points->GetLongitude(2), 9);
  tq_point p;
  points->GetPoint(1, p);
  EXPECT_EQ(p, tq_point(0.75, 0.5));
  // Each point takes two numbers in each array, so three points make six. An insertion that
  // changed one array alone would shift every later pairing of local point and position.
  EXPECT_EQ(doc.dict->GetArray("GPTS")->GetCount(), 6u);
  EXPECT_EQ(doc.dict->GetArray("LPTS")->GetCount(), 6u);
  points->RemovePoint(0);
  points->GetPoint(0, p);
  EXPECT_EQ(p, tq_point(0.75, 0.5));
  // Two points are left, so 2 is now one past the end. Reading does not accept the index that
  // insertion does.
  EXPECT_EQ(ErrorOf([&] { points->GetLatitude(2); }), ErrorOutOfRange);
  points->RemovePoint(1);
  points->RemovePoint(0);
  // Removing the last remaining point deletes both entries instead of leaving empty arrays behind.
  EXPECT_EQ(doc.dict->Get("GPTS"), nullptr);
  EXPECT_EQ(doc.dict->Get("LPTS"), nullptr);

  // "LPTS" shorter than "GPTS": the missing local points read as 0 and are padded when set.
  doc.dict->GetEntries()->Set(
      "GPTS", doc.dom.Array({doc.dom.Num(1), doc.dom.Num(2), doc.dom.Num(3), doc.dom.Num(4)}));
  // "GPTS" alone decides the count: four numbers make two points, though "LPTS" holds one number.
  // Point 1 needs local numbers 2 and 3, which do not exist yet.
  doc.dict->GetEntries()->Set("LPTS", doc.dom.Array({doc.dom.Num(0.5)}));
  points->GetPoint(1, p);
  EXPECT_EQ(p, tq_point(0, 0));
  points->SetPoint(1, tq_point(0.1, 0.2));
  // Setting point 1 writes indexes 2 and 3, so index 1 has to be padded first: 0.5, 0, 0.1, 0.2.
  EXPECT_EQ(doc.dict->GetArray("LPTS")->GetCount(), 4u);
  points->GetPoint(1, p);
  EXPECT_EQ(p, tq_point(0.1, 0.2));

  Graphics::IPointsArray* bounds = doc.measure->GetBounds();
  EXPECT_EQ(bounds->GetCount(), 0u);
  bounds->InsertPoint(0, tq_point(0, 0));
  bounds->InsertPoint(1, tq_point(1, 1));
  // Inserting in the middle moves (1, 1) from index 1 to index 2, which is the point that
  // SetPoint(2) replaces below.
  bounds->InsertPoint(1, tq_point(1, 0));
  bounds->GetPoint(1, p);
  EXPECT_EQ(p, tq_point(1, 0));
  bounds->SetPoint(2, tq_point(0.5, 1));
  bounds->RemovePoint(0);
  EXPECT_EQ(doc.dict->GetArray("Bounds")->GetCount(), 4u);
  EXPECT_EQ(ErrorOf([&] { bounds->RemovePoint(2); }), ErrorOutOfRange);
}

TEST(GeospatialMeasures, CopyToCopiesEveryEntryAndRefusesRectilinear) {
  GeoDoc doc;
  doc.dict->GetEntries()->Set("GPTS", doc.dom.Array({doc.dom.Num(1), doc.dom.Num(2)}));
  doc.dict->GetEntries()->Set("LPTS", doc.dom.Array({doc.dom.Num(0.5), doc.dom.Num(0.5)}));
  doc.dict->GetEntries()->Set("PDU",
                              doc.dom.Array({doc.dom.Name("KM"), doc.dom.Num(3), doc.dom.Name("DEG")}));
  doc.measure->GetGCS(true, false)->SetEPSG(4326);
  doc.measure->GetDCS(true, true)->SetWKT(u"PROJCS[\"x\"]");
  // The target has its own dom, so the copy runs between two separate object trees.
  GeoDoc target;
  doc.measure->CopyTo(target.measure);
  EXPECT_EQ(target.measure->GetPoints()->GetLongitude(0), 2);
  // The number 3 between the two names arrives as an empty name, not as a number. The slot is
  // kept, so "DEG" does not slide into the place of the area unit.
  EXPECT_EQ(NameAt(target.dict, "PDU", 1), "");
  EXPECT_EQ(target.measure->GetLinearUnit(), DisplayUnitKM);
  EXPECT_EQ(target.measure->GetGCS(false, false)->GetEPSG(), 4326u);
  EXPECT_TRUE(target.measure->GetDCS(false, false)->IsProjected());
  // A dictionary without the GEO subtype gives a measure of the other kind, and CopyTo refuses it
  // with an error.
  IMeasure* rectilinear = CreateMeasureObject(doc.dom.Dict(), nullptr, 1);
  EXPECT_EQ(ErrorOf([&] { doc.measure->CopyTo(rectilinear); }), ErrorInvalidParam);
}

// ---------------------------------------------------------------------------------------------
// Interpolation

TEST(GeoInterpolation, ReproducesControlPointsAndFallsBackOnCoincidentOnes) {
  KrigingModel model;
  InitKrigingModel(model);
  EXPECT_EQ(VariogramValue(model, 0), 0);
  // The value fits 1 - exp(-3 * h * h): for h = 0.5 the exponent is -3 * 0.25 = -0.75, and the
  // result is about 0.5276.
  EXPECT_NEAR(VariogramValue(model, 0.5), 1 - std::exp(-0.75), 1e-15);

  // Three corners with (lat 10, lon 20), (10, 21), (11, 20).
  const std::vector<tq_point> corners = {{0, 0}, {1, 0}, {0, 1}};
  // Positions hold longitude in x and latitude in y, the reverse of the order in the "GPTS" array.
  const std::vector<tq_point> positions = {{20, 10}, {21, 10}, {20, 11}};
  BuildKrigingSystem(model, corners, positions);
  EXPECT_FALSE(model.fallback);
  for (size_t i = 0; i < corners.size(); ++i)
    EXPECT_EQ(InterpolatePoint(model, corners, positions, corners[i]), positions[i]);
  // The folded form gives what the weights give.
  std::vector<double> weights;
  // One point well inside the triangle, one close to a corner and one outside it, so extrapolation
  // is compared too.
  for (const tq_point& p : {tq_point(0.3, 0.3), tq_point(0.9, 0.05), tq_point(-0.5, 2)}) {
    KrigingWeights(model, weights, corners, p);
    // Three control points give four entries. As in ordinary kriging, the last belongs to the
    // condition that the weights add up to 1, so the sums below leave it out.
    ASSERT_EQ(weights.size(), 4u);
    double lon = 0, lat = 0, sum = 0;
    for (size_t i = 0; i < 3; ++i) {
      lon += weights[i] * positions[i].x;
      lat += weights[i] * positions[i].y;
      sum += weights[i];
    }
    EXPECT_NEAR(sum, 1, 1e-12);
    const tq_point folded = InterpolatePoint(model, corners, positions, p);
    EXPECT_NEAR(folded.x, lon, 1e-12);
    EXPECT_NEAR(folded.y, lat, 1e-12);
  }

  // 16 control points on a grid: each maps to itself, and points between stay between.
  std::vector<tq_point> grid, gridPositions;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      grid.emplace_back(i / 3.0, j / 3.0);
      gridPositions.emplace_back(8 + i * 0.1 + j * 0.01, 47 + j * 0.1);
    }
  }
  BuildKrigingSystem(model, grid, gridPositions);
  EXPECT_FALSE(model.fallback);
  for (size_t i = 0; i < grid.size(); ++i) {
    std::vector<double> w;
    KrigingWeights(model, w, grid, grid[i]);
    // At a control point its own weight has to be 1, which is what makes the interpolation pass
    // through it.
    EXPECT_NEAR(w[i], 1, 1e-9);
  }

  // Coincident control points: an affine fit through the distinct ones, or the nearest point.
  const std::vector<tq_point> doubled = {{0, 0}, {0, 0}, {1, 0}, {0, 1}};
  const std::vector<tq_point> doubledPositions = {{20, 10}, {20, 10}, {21, 10}, {20, 11}};
  BuildKrigingSystem(model, doubled, doubledPositions);
  // Two control points at one place give the kriging system two equal rows, so it has no unique
  // solution and the model has to switch to its fallback.
  EXPECT_TRUE(model.fallback);
  const tq_point middle = InterpolatePoint(model, doubled, doubledPositions, tq_point(0.5, 0.5));
  // The three distinct points give longitude 20 + x and latitude 10 + y, hence 20.5 and 10.5 in
  // the middle.
  EXPECT_NEAR(middle.x, 20.5, 1e-12);
  EXPECT_NEAR(middle.y, 10.5, 1e-12);
  // Points 1e-10 apart count as coincident. That leaves two distinct points, too few for an affine
  // fit, so the nearest one answers: (0.25, 0.25) is about 0.07 from (0.2, 0.2) and 0.35 from
  // (0.5, 0.5).
  const std::vector<tq_point> near = {{0.5, 0.5}, {0.5, 0.5 + 1e-10}, {0.2, 0.2}};
  const std::vector<tq_point> nearPositions = {{1, 1}, {1, 1}, {2, 2}};
  BuildKrigingSystem(model, near, nearPositions);
  EXPECT_TRUE(model.fallback);
  EXPECT_EQ(InterpolatePoint(model, near, nearPositions, tq_point(0.25, 0.25)), tq_point(2, 2));

  // One point more than the limit. The points all coincide as well, so this also shows that the
  // limit raises an error before the fallback can take over.
  std::vector<tq_point> tooMany(kMaxControlPoints + 1, tq_point(0, 0));
  EXPECT_EQ(ErrorOf([&] { BuildKrigingSystem(model, tooMany, tooMany); }), ErrorInvalidFormat);
  const std::vector<tq_point> nan = {{NAN, 0}};
  EXPECT_EQ(ErrorOf([&] { BuildKrigingSystem(model, nan, nan); }), ErrorInvalidFormat);
}

TEST(GeoInterpolation, PointListsInterpolateWithTheirOwnPoints) {
  GeoDoc doc;
  // Starts with a stale entry, to show that Interpolate replaces the content of the output vector
  // and does not append to it.
  std::vector<tq_point> out = {{5, 5}};
  doc.measure->GetPoints()->Interpolate({}, out);
  EXPECT_TRUE(out.empty());
  doc.measure->GetPoints()->Interpolate({tq_point(0.5, 0.5)}, out);
  ASSERT_EQ(out.size(), 1u);
  // Without control points there is nothing to fit, and the result is (0, 0) rather than an error.
  EXPECT_EQ(out[0], tq_point(0, 0));
  // One control point: every point is there.
  doc.dict->GetEntries()->Set("GPTS", doc.dom.Array({doc.dom.Num(47), doc.dom.Num(8)}));
  doc.dict->GetEntries()->Set("LPTS", doc.dom.Array({doc.dom.Num(0.5), doc.dom.Num(0.5)}));
  // The arrays were replaced directly in the dictionary after an interpolation had already run, so
  // the list has to be told. The setters used below need no such call.
  doc.measure->GetPoints()->SetChanged();
  doc.measure->GetPoints()->Interpolate({tq_point(0.1, 0.9)}, out);
  EXPECT_EQ(out[0], tq_point(8, 47));
  // An edit of a position alone rebuilds the model.
  doc.measure->GetPoints()->SetLongitude(0, 9);
  doc.measure->GetPoints()->Interpolate({tq_point(0.1, 0.9)}, out);
  EXPECT_EQ(out[0], tq_point(9, 47));
}

TEST(GeoInterpolation, FitsAnAffineMapThroughThreeOrMorePointsAndKrigesOnRequest) {
  GeoDoc doc;
  CDocTestDom& dom = doc.dom;
  // A sheared 2 x 1 degree sheet: its corners follow an affine map of the unit square.
  const auto sheet = [](const tq_point& p) {
    // Longitude grows by 2 along x and 0.1 along y, latitude by 1 along y and -0.05 along x: the
    // corner (1, 1) lands at (16.1, 46.95).
    return tq_point(14 + 2 * p.x + 0.1 * p.y, 46 + p.y - 0.05 * p.x);
  };
  const auto setControls = [&](const std::vector<tq_point>& local, const std::vector<tq_point>& positions) {
    std::vector<double> l, g;
    for (size_t i = 0; i < local.size(); ++i) {
      l.insert(l.end(), {local[i].x, local[i].y});
      // y goes first because "GPTS" stores latitude before longitude, while the points carry
      // longitude in x.
      g.insert(g.end(), {positions[i].y, positions[i].x});
    }
    doc.dict->GetEntries()->Set("LPTS", Numbers(dom, l));
    doc.dict->GetEntries()->Set("GPTS", Numbers(dom, g));
    doc.measure->GetPoints()->SetChanged();
  };
  const std::vector<tq_point> corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<tq_point> positions;
  for (const tq_point& c : corners) positions.push_back(sheet(c));
  setControls(corners, positions);
  CGeoPoints* points = doc.measure->GetPoints();
  // Affine is the fit a list has before anyone chooses one.
  EXPECT_EQ(points->GetFit(), GeoFitAffine);
  std::vector<tq_point> grid, out;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) grid.emplace_back(i / 10.0, j / 10.0);
  points->Interpolate(grid, out);
  double worst = 0;
  for (size_t i = 0; i < grid.size(); ++i)
    worst = std::fmax(worst, Graphics::PointDistance(out[i], sheet(grid[i])));
  EXPECT_LT(worst, 1e-12);

  // Kriging on request: exact at the control points, elsewhere another surface.
  points->SetFit(GeoFitKriging);
  points->Interpolate(corners, out);
  for (size_t i = 0; i < corners.size(); ++i) EXPECT_EQ(out[i], positions[i]);
  points->Interpolate({tq_point(0.2, 0.7)}, out);
  // Shows that SetFit really changes the method: both fits agree at the corners, so only a point
  // away from them can tell them apart.
  EXPECT_GT(Graphics::PointDistance(out[0], sheet(tq_point(0.2, 0.7))), 0.01);
  EXPECT_EQ(ErrorOf([&] { points->SetFit(static_cast<GeoFitKind>(7)); }), ErrorInvalidParam);
  // The choice stays with the list, so it has to be set back before the least squares checks.
  points->SetFit(GeoFitAffine);

  // More points than the map needs: least squares. A centre 0.1 degree north of the sheet lifts
  // the whole fit by a fifth of that.
  std::vector<tq_point> five = corners, fivePositions = positions;
  five.emplace_back(0.5, 0.5);
  fivePositions.push_back(sheet(tq_point(0.5, 0.5)) + tq_point(0, 0.1));
  setControls(five, fivePositions);
  points->Interpolate({tq_point(0.5, 0.5), tq_point(0, 0)}, out);
  // The centre lies at the mean of the five points, so its offset cannot tilt the fit and only
  // raises the constant term, by 0.1 / 5 = 0.02 everywhere. Longitude had no offset and does not
  // move.
  EXPECT_NEAR(out[0].y, sheet(tq_point(0.5, 0.5)).y + 0.02, 1e-12);
  EXPECT_NEAR(out[1].y, sheet(tq_point(0, 0)).y + 0.02, 1e-12);
  EXPECT_NEAR(out[1].x, sheet(tq_point(0, 0)).x, 1e-12);

  // Points on one line allow no affine map: kriging through them.
  const std::vector<tq_point> line = {{0, 0}, {0.5, 0.5}, {1, 1}};
  // The latitudes are not linear along the line: a straight fit would give about 46.57 in the
  // middle instead of 46.7. An exact match therefore proves that another method took over,
  // although the chosen fit is still affine.
  const std::vector<tq_point> linePositions = {{14, 46}, {15, 46.7}, {16, 47}};
  setControls(line, linePositions);
  points->Interpolate(line, out);
  for (size_t i = 0; i < line.size(); ++i) EXPECT_EQ(out[i], linePositions[i]);
}

// ---------------------------------------------------------------------------------------------
// Provider values

// A GEO measure over the owner's unit square whose four corners map to the given box of
// longitudes and latitudes, in the system of `epsg`.
void FourCorners(GeoDoc& doc, double lon0, double lat0, double lon1, double lat1, uint32_t epsg) {
  CDocTestDom& dom = doc.dom;
  // The corners run (0, 0), (1, 0), (1, 1), (0, 1), and the positions below must keep that order.
  // Local x then follows longitude and local y latitude.
  doc.dict->GetEntries()->Set("LPTS", dom.Array({dom.Num(0), dom.Num(0), dom.Num(1), dom.Num(0), dom.Num(1),
                                                 dom.Num(1), dom.Num(0), dom.Num(1)}));
  doc.dict->GetEntries()->Set(
      "GPTS", dom.Array({dom.Num(lat0), dom.Num(lon0), dom.Num(lat0), dom.Num(lon1), dom.Num(lat1),
                         dom.Num(lon1), dom.Num(lat1), dom.Num(lon0)}));
  // Needed because a test may call this again on a measure that has already interpolated.
  doc.measure->GetPoints()->SetChanged();
  // The threshold merely separates the codes used in these tests: 4326 and 4000 make a geographic
  // system, a UTM code such as 32618 a projected one.
  doc.measure->GetGCS(true, epsg > 30000)->SetEPSG(epsg);
}

TEST(GeospatialProvider, AcceptsPointsInsideTheBoxAndTheBounds) {
  GeoDoc doc;
  FourCorners(doc, 8, 47, 9, 48, 4326);
  std::unique_ptr<IMeasureProvider> provider = doc.measure->CreateProvider();
  provider->InsertPoint(0, tq_point(50, 50));
  tq_point p;
  provider->GetPoint(0, p);
  EXPECT_EQ(p, tq_point(50, 50));
  EXPECT_EQ(ErrorOf([&] { provider->InsertPoint(1, tq_point(150, 50)); }), ErrorInvalidUse);
  // NaN has to be refused explicitly in effect: every ordered comparison with it is false, so a
  // test of the form "less than left or greater than right" would let it through.
  EXPECT_EQ(ErrorOf([&] { provider->SetPoint(0, tq_point(NAN, 50)); }), ErrorInvalidUse);
  // A triangle of bounds over the lower-left half.
  doc.dict->GetEntries()->Set("Bounds", doc.dom.Array({doc.dom.Num(0), doc.dom.Num(0), doc.dom.Num(1),
                                                       doc.dom.Num(0), doc.dom.Num(0), doc.dom.Num(1)}));
  // The bounds were added after the provider was created, yet they apply at once. The local point
  // (0.2, 0.2) has x + y = 0.4, below the 1 of the slanted edge; (0.9, 0.9) has 1.8 and lies
  // outside.
  provider->InsertPoint(1, tq_point(20, 20));
  EXPECT_EQ(ErrorOf([&] { provider->InsertPoint(2, tq_point(90, 90)); }), ErrorInvalidUse);
  // A refused insertion leaves the list as it was.
  EXPECT_EQ(provider->GetCount(), 2u);
  EXPECT_FALSE(provider->CanFormat(3));
  EXPECT_FALSE(provider->HasEnoughPoints(6));
}

TEST(GeospatialProvider, GeographicValuesOnTheEllipsoid) {
  GeoDoc doc;
  FourCorners(doc, 8, 0, 9, 1, 4326);
  std::unique_ptr<IMeasureProvider> provider = doc.measure->CreateProvider();
  provider->InsertPoint(0, tq_point(0, 0));
  provider->InsertPoint(1, tq_point(0, 100));
  // Kinds 10 and 9 are the longitude and latitude of the last point. (0, 100) is the upper left
  // corner, so they are 8 and 1.
  EXPECT_NEAR(provider->GetValue(10), 8, 1e-12);
  EXPECT_NEAR(provider->GetValue(9), 1, 1e-12);
  // One degree of latitude at the equator.
  const double metres = provider->GetValue(3);
  EXPECT_NEAR(metres, 110574.389, 0.01);
  EXPECT_FALSE(provider->HasEnoughPoints(8));  // a direction takes three points
  // The new point goes between the two ends, so the direction still runs from the first point to
  // the last.
  provider->InsertPoint(1, tq_point(0, 50));
  EXPECT_NEAR(provider->GetValue(8), 0, 1e-9);  // due north
  provider->RemovePoint(1);
  struct Unit {
    int32_t code;
    double factor;
  } units[] = {{2, 0.001}, {3, 1 / 0.3048}, {4, 3.2808334366796}, {5, 1 / 1609.344}, {6, 1 / 1852.0}};
  for (const Unit& u : units) {
    // The provider exists already, so the unit has to be looked up when a value is asked for.
    // Dividing by the metre value makes the tolerance relative, the same for every unit.
    doc.measure->SetLinearUnit(u.code);
    EXPECT_NEAR(provider->GetValue(3) / (metres * u.factor), 1, 1e-9) << u.code;
  }
  doc.measure->SetAngleUnit(DisplayUnitGRD);
  provider->SetPoint(1, tq_point(100, 0));
  provider->InsertPoint(1, tq_point(50, 0));
  // Directions run clockwise from north, and a right angle of 90 degrees is 100 grads.
  EXPECT_NEAR(provider->GetValue(8), 100, 1e-6);  // due east, in grads
  provider->RemovePoint(1);
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(1); }), ErrorInvalidUse);  // no projection

  // The third point closes a triangle over half of the one degree box, which gives the area a
  // value other than 0.
  provider->InsertPoint(2, tq_point(100, 100));
  const double squareMetres = provider->GetValue(5);
  struct AreaUnit {
    int32_t code;
    double factor;
  } areas[] = {{2, 1e-4}, {3, 1e-6}, {4, 10.7638673611111}, {5, 1 / 4046.8564224}, {6, 1 / 2589988.110336}};
  for (const AreaUnit& u : areas) {
    doc.measure->SetAreaUnit(u.code);
    EXPECT_NEAR(provider->GetValue(5) / (squareMetres * u.factor), 1, 1e-6) << u.code;
  }
}

TEST(GeospatialProvider, RefusesWhatItCannotMeasure) {
  GeoDoc doc;
  std::unique_ptr<IMeasureProvider> provider = doc.measure->CreateProvider();
  provider->InsertPoint(0, tq_point(0, 0));
  // Inserting the point worked without any coordinate system; the error comes only when a value is
  // asked for.
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(9); }), ErrorInvalidUse);  // no GCS
  FourCorners(doc, 8, 0, 9, 1, 4000);
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(9); }), ErrorInvalidUse);  // no ellipsoid
  // Positions no computation can use are refused; huge ones end with an error or a finite value.
  FourCorners(doc, NAN, 0, 9, 1, 4326);
  provider->InsertPoint(1, tq_point(100, 0));
  provider->InsertPoint(2, tq_point(50, 50));
  // The NaN longitude is stored without complaint and found when the value is computed. The error
  // differs from the two above: the data is bad, not the use.
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(10); }), ErrorInvalidFormat);
  // With 1e308 the span between the two longitudes, 2e308, exceeds the largest double and becomes
  // infinite; 1e300 keeps it finite but far beyond any real angle.
  for (double bad : {1e308, -1e308, 1e300}) {
    FourCorners(doc, bad, 0, -bad, 1, 4326);
    for (int32_t kind : {3, 4, 5, 8, 9, 10}) {
      double value = 0;
      const EngineErrorCode error = ErrorOf([&] { value = provider->GetValue(kind); });
      // If the call throws, value keeps its 0 and the error code is what counts. An infinite or
      // NaN result without an error is the one outcome that fails.
      EXPECT_TRUE(error != 0 || std::isfinite(value)) << bad << " " << kind;
    }
  }
}

TEST(GeospatialProvider, ProjectedSystemsMeasureInThePlane) {
  Testing::CTempFolder folder("projected");
  ASSERT_TRUE(folder.Ok());
  // UTM zone 18 north: a 5 km square, its corners as latitudes and longitudes (cs2cs).
  const std::vector<tq_point> plane = {
      {580000, 4400000}, {585000, 4400000}, {585000, 4405000}, {580000, 4405000}};
  const std::vector<tq_point> latLon = RunCs2cs(folder, "EPSG:32618", "EPSG:4326", plane);
  ASSERT_EQ(latLon.size(), 4u);
  GeoDoc doc;
  CDocTestDom& dom = doc.dom;
  std::vector<double> gpts;
  // cs2cs writes latitude first for EPSG:4326, so x is the latitude here and the pair goes into
  // "GPTS" without a swap.
  for (const tq_point& p : latLon) gpts.insert(gpts.end(), {p.x, p.y});
  doc.dict->GetEntries()->Set("GPTS", Numbers(dom, gpts));
  doc.dict->GetEntries()->Set("LPTS", dom.Array({dom.Num(0), dom.Num(0), dom.Num(1), dom.Num(0), dom.Num(1),
                                                 dom.Num(1), dom.Num(0), dom.Num(1)}));
  doc.measure->GetGCS(true, true)->SetEPSG(32618);
  std::unique_ptr<IMeasureProvider> provider = doc.measure->CreateProvider();
  provider->InsertPoint(0, tq_point(0, 0));
  provider->InsertPoint(1, tq_point(0, 100));
  provider->InsertPoint(2, tq_point(100, 100));
  // Kinds 1 and 2 are the easting and northing of the last point, which sits on the corner
  // (585000, 4405000).
  EXPECT_NEAR(provider->GetValue(1), 585000, 0.01);
  EXPECT_NEAR(provider->GetValue(2), 4405000, 0.01);
  // Kind 3 is the straight line from the first point to the last, about 7071.07 m; kind 4 follows
  // the path through the middle point, 5000 + 5000.
  EXPECT_NEAR(provider->GetValue(3), std::hypot(5000, 5000), 0.01);
  EXPECT_NEAR(provider->GetValue(4), 10000, 0.01);
  EXPECT_NEAR(provider->GetValue(5), 5000 * 5000 / 2.0, 1);
  // The last point lies 5000 m east and 5000 m north of the first, so the direction measured in
  // the plane is 45 degrees.
  EXPECT_NEAR(provider->GetValue(8), 45, 1e-6);
  // A point inside, back to latitude and longitude, against cs2cs's inverse.
  provider->Clear();
  // Half the width and a quarter of the height: 580000 + 2500 and 4400000 + 1250, the plane point
  // handed to cs2cs below.
  provider->InsertPoint(0, tq_point(50, 25));
  const std::vector<tq_point> inside =
      RunCs2cs(folder, "EPSG:32618", "EPSG:4326", {tq_point(582500, 4401250)});
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_NEAR(provider->GetValue(9), inside[0].x, 1e-8);
  EXPECT_NEAR(provider->GetValue(10), inside[0].y, 1e-8);
  // A projected system whose projection is not known cannot place its points.
  doc.measure->GetGCS(false, false)->SetEPSG(2056);
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(1); }), ErrorInvalidUse);
}

// ---------------------------------------------------------------------------------------------
// Against GeodSolve and Planimeter

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(Geodesics, DistancesAgreeWithGeodSolveWithinAMillimetre) {
  Testing::CTempFolder folder("geodesics");
  ASSERT_TRUE(folder.Ok());
  // The fixed seed repeats the same engine sequence in every run, so a failing pair can be found
  // again.
  std::mt19937_64 random(57);
  std::uniform_real_distribution<double> lat(-85, 85), lon(-180, 180);
  std::vector<std::pair<tq_point, tq_point>> pairs;
  while (pairs.size() < 200) {
    const tq_point a(lon(random), lat(random)), b(lon(random), lat(random));
    // Not near-antipodal: the two ends more than 10 degrees away from opposite.
    const double dLon = std::fabs(std::remainder(a.x - b.x, 360.0));
    // The antipode of a point has the opposite latitude and a longitude 180 degrees away, so a
    // latitude sum near 0 together with a longitude difference near 180 marks a pair to skip. The
    // remainder makes 179 and -179 differ by 2, not 358.
    if (std::fabs(a.y + b.y) < 10 && dLon > 170) continue;
    pairs.emplace_back(a, b);
  }
  std::ostringstream input;
  // 17 significant digits bring a double back unchanged from text, so both sides measure the same
  // points.
  input.precision(17);
  for (const auto& [a, b] : pairs) input << a.y << ' ' << a.x << ' ' << b.y << ' ' << b.x << '\n';
  const std::string file = folder.Write("pairs.txt", input.str());
  // The inverse problem: each line of two positions, latitude first, gives the azimuths at both
  // ends and the distance in metres.
  const Testing::ProgramResult peer =
      Testing::RunProgram({"GeodSolve", "-i", "-p", "9", "--input-file", file}, false);
  ASSERT_EQ(peer.status, 0);
  const std::vector<std::string> lines = Lines(peer.output);
  ASSERT_EQ(lines.size(), pairs.size());
  double worst = 0, worstAzimuth = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    double azi1 = 0, azi2 = 0, s12 = 0;
    std::istringstream(lines[i]) >> azi1 >> azi2 >> s12;
    double azimuth = 0;
    const double ours = GeodesicDistance(kA, kB, kF, pairs[i].first, pairs[i].second, &azimuth);
    // fmax ignores a NaN argument, so a NaN distance would vanish from the maximum. Turning it
    // into infinity makes the check below fail.
    worst = std::fmax(worst, std::isfinite(ours) ? std::fabs(ours - s12) : INFINITY);
    // Azimuths that differ by a full turn are equal: -0.5 and 359.5 give a remainder of 0.
    worstAzimuth = std::fmax(worstAzimuth, std::fabs(std::remainder(azimuth - azi1, 360.0)));
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_LT(worstAzimuth, 1e-6);
  // Nearly antipodal points do not converge: refused, not reported as 0.
  EXPECT_EQ(ErrorOf([&] { GeodesicDistance(kA, kB, kF, tq_point(0, 0.5), tq_point(179.7, -0.5)); }),
            ErrorInvalidUse);
  // Equal points are a case of their own: the distance is exactly 0, not an error.
  EXPECT_EQ(GeodesicDistance(kA, kB, kF, tq_point(10, 20), tq_point(10, 20)), 0);
}

TEST(Geodesics, QuadrilateralAreasAgreeWithPlanimeter) {
  Testing::CTempFolder folder("areas");
  ASSERT_TRUE(folder.Ok());
  std::mt19937_64 random(5757);
  std::uniform_real_distribution<double> lat(-60, 60), lon(-180, 180), size(0.1, 0.8), jitter(-0.1, 0.1);
  for (int q = 0; q < 20; ++q) {
    const double cx = lon(random), cy = lat(random), w = size(random), h = size(random);
    // Corners counter-clockwise around the centre; some cross the antimeridian.
    const double x0 = q % 5 == 0 ? 179.6 : cx;
    // No corner is repeated at the end, so both sides close the ring from the last corner back to
    // the first.
    std::vector<tq_point> quad = {{x0 - w + jitter(random), cy - h + jitter(random)},
                                  {x0 + w + jitter(random), cy - h + jitter(random)},
                                  {x0 + w + jitter(random), cy + h + jitter(random)},
                                  {x0 - w + jitter(random), cy + h + jitter(random)}};
    // A corner at 180.2 becomes -179.8. Its neighbour at 179.4 is then 359.2 away by plain
    // subtraction, and the area code has to take the short way of 0.8 degrees.
    for (tq_point& p : quad)
      if (p.x > 180) p.x -= 360;
    std::ostringstream input;
    input.precision(17);
    for (const tq_point& p : quad) input << p.y << ' ' << p.x << '\n';
    const std::string file = folder.Write("quad.txt", input.str());
    const Testing::ProgramResult peer =
        Testing::RunProgram({"Planimeter", "-p", "6", "--input-file", file}, false);
    ASSERT_EQ(peer.status, 0);
    double count = 0, perimeter = 0, area = 0;
    std::istringstream(peer.output) >> count >> perimeter >> area;
    const double ours = EllipsoidPolygonArea(kA, kB, quad);
    // Planimeter's area carries a sign that depends on the direction of the ring, hence the fabs.
    // The ratio makes the tolerance one part in a thousand for small and large quadrilaterals
    // alike.
    EXPECT_NEAR(ours / std::fabs(area), 1, 1e-3) << q;
  }
  // Longitudes far out of range are reduced first and end.
  EXPECT_TRUE(std::isfinite(EllipsoidPolygonArea(kA, kB, {{1e300, 0}, {-1e300, 1}, {1e300, 1}})));
  EXPECT_EQ(EllipsoidPolygonArea(kA, kB, {}), 0);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
