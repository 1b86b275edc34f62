// Geospatial measures, coordinate systems and map frames through the public classes: values of
// the providers against the host command, PROJ and GeographicLib on the measure files, edits
// read back by gdalinfo and qpdf, the entry rules of the views, and hostile measures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tests/winrt/pdf/measure_support.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/graphics/i_points_array.h"
#include "tq/uwp/ogc/coord_ref_system.h"
#include "tq/uwp/ogc/ellipsoid.h"
#include "tq/uwp/ogc/geo_reg_points.h"
#include "tq/uwp/ogc/geodetic_datum.h"
#include "tq/uwp/ogc/map_frame.h"
#include "tq/uwp/ogc/map_frames.h"
#include "tq/uwp/ogc/wgs84_shift.h"
#include "tq/uwp/pdf/geo_coord_system.h"
#include "tq/uwp/pdf/geo_points.h"
#include "tq/uwp/pdf/geospatial_provider.h"
#include "tq/uwp/pdf/i_measure.h"
#include "tq/uwp/pdf/i_measure_provider.h"
#include "tq/uwp/pdf/measure_geospatial.h"
#include "tq/uwp/pdf/measure_rectilinear.h"
#include "tq/uwp/pdf/measure_viewport.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/rectilinear_provider.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using namespace AnnotTest;

std::string Fixture(const std::string& name) { return std::string(TQ_MEASURE_FIXTURE_DIR) + "/" + name; }

// A null argument asks the page for its first viewport, and later calls step on from the one
// before. Index 1 therefore takes one step after the first call. The loop stops at a null pointer,
// so a page with too few viewports yields null, and callers have to check the result.
CRuntimePtr<MeasureViewport> ViewportAt(Page* page, int index) {
  CRuntimePtr<MeasureViewport> at = page->GetNextViewport(nullptr);
  for (int i = 0; at && i < index; ++i) at = page->GetNextViewport(at.Get());
  return at;
}

// The cast yields null when the measure is of another kind or is itself null, so callers can both
// choose a branch and check for success with the returned pointer.
template <class T>
CRuntimePtr<T> As(const CRuntimePtr<IMeasure>& measure) {
  return CRuntimePtr<T>(dynamic_cast<T*>(measure.Get()));
}

// What the host prints for a value: all the digits a double needs.
std::string HostNumber(double v) {
  // JSON has no notation for infinity or NaN, so both become null here.
  if (!std::isfinite(v)) return "null";
  char text[40];
  // Negative zero equals zero, so the conditional prints it as 0 rather than -0. Otherwise two
  // equal values would fail the text comparison. The longest output of this format has 24
  // characters, well within the buffer.
  std::snprintf(text, sizeof text, "%.17g", v == 0 ? 0.0 : v);
  return text;
}

// The low sixteen bits of the raised result are taken as the engine's error code. The cast to
// unsigned comes first so that the mask works on the plain bit pattern.
std::string ErrorName(Platform::HResult raised) {
  return EngineErrorText(static_cast<EngineErrorCode>(static_cast<uint32_t>(raised) & 0xFFFF));
}

// One kind of a provider as the host writes it: {"value": v} or {"error": "..."}, with its text
// when the provider formats it.
std::string OurKind(IMeasureProvider* measurer, const std::function<HString(int, double)>& format, int kind) {
  // The result is compared with the host's output as text, so the spaces after the colons and
  // commas count. A raised error takes the place of the value, and an empty format function leaves
  // the text part out.
  double value = 0;
  const Platform::HResult raised = RaisedBy([&] { value = measurer->Measure(kind); });
  if (raised) return "{\"error\": \"" + ErrorName(raised) + "\"}";
  std::string out = "{\"value\": " + HostNumber(value);
  if (format) out += ", \"text\": \"" + Utf8(format(kind, value)) + "\"";
  return out + "}";
}

// Builds the command line form of the points, for example 150,200;400,250. Seventeen significant
// digits let the command parse back exactly the same doubles; with fewer, the exact comparison of
// results could fail.
std::string PointsArg(const std::vector<Graphics::tq_point>& points) {
  std::ostringstream out;
  out.precision(17);
  for (size_t i = 0; i < points.size(); ++i) out << (i ? ";" : "") << points[i].x << "," << points[i].y;
  return out.str();
}

// The geographic position (latitude, longitude) of one page point, as the public provider maps it.
Graphics::tq_point LatLonOf(MeasureGeospatial* measure, const Graphics::tq_point& page) {
  // A fresh provider holds just this one point, so the values measured belong to it and to no
  // other point.
  CRuntimePtr<GeospatialProvider> one = measure->CreateProvider();
  static_cast<Graphics::IPointsArray*>(one.Get())->InsertPoint(0, page);
  auto* measurer = static_cast<IMeasureProvider*>(one.Get());
  // Latitude goes into x and longitude into y. That is the order the geodesic tools read, but the
  // reverse of the ring that gdalinfo prints.
  return {measurer->Measure(9), measurer->Measure(10)};
}

// Reading stops at the first token that is no number. A tool that prints an error message
// therefore gives a short or empty list, which the size checks of the callers catch.
std::vector<double> NumbersOf(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (double v; in >> v;) out.push_back(v);
  return out;
}

// The x y values of the NEATLINE gdalinfo reports, in order; empty without one.
std::vector<double> NeatlineOf(const std::string& info) {
  const size_t at = info.find("NEATLINE=POLYGON ((");
  if (at == std::string::npos) return {};
  // The searched prefix is 19 characters long, so the ring starts right after the two brackets and
  // ends before the first closing one. With its commas turned into spaces, "1 2,3 4" reads as the
  // four numbers 1 2 3 4.
  std::string ring = info.substr(at + 19, info.find(')', at) - at - 19);
  for (char& ch : ring)
    if (ch == ',') ch = ' ';
  return NumbersOf(ring);
}

// Each case first compares the provider with the host command, kind by kind. Rectilinear cases end
// there. Geospatial cases go on to an independent check, through cs2cs when a projected system is
// named and through the GeographicLib tools otherwise.
TEST_F(AnnotTestBase, ProviderValuesEqualTheHostCommandsAndAgreeWithProjAndGeographicLib) {
  struct Case {
    const char* file;
    int viewport;
    std::vector<Graphics::tq_point> points;
    const char* epsg;     // projected system to check kinds 1 and 2 with cs2cs; null for none
    double linearFactor;  // metres per display unit, for GeodSolve; 0 to skip
    double areaFactor;    // square metres per display unit, for Planimeter
  };
  // The factors turn display units into metres: a result in kilometres needs 1000 for lengths and
  // 1e6 for areas, one in miles 1609.344 and its square. The cases with an EPSG code leave them at
  // 0, because they skip the geodesic part.
  const Case cases[] = {
      {"geo_four.pdf", 0, {{150, 200}, {400, 250}, {420, 600}, {120, 500}}, nullptr, 1000, 1e6},
      {"geo_nine_wkt.pdf", 0, {{100, 100}, {500, 120}, {300, 700}}, nullptr, 1609.344, 1609.344 * 1609.344},
      {"geo_utm.pdf", 0, {{150, 150}, {450, 180}, {300, 550}}, "EPSG:32618", 0, 0},
      {"geo_utm_wkt.pdf", 0, {{150, 150}, {450, 180}, {300, 550}}, "EPSG:32618", 0, 0},
      {"rl_viewports.pdf", 0, {{40, 40}, {200, 90}, {250, 290}}, nullptr, 0, 0},
      {"rl_viewports.pdf", 1, {{310, 310}, {590, 500}, {320, 770}}, nullptr, 0, 0},
  };
  Testing::CTempFolder folder("winrt-geo");
  ASSERT_TRUE(folder.Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " viewport " + std::to_string(c.viewport));
    Reloaded file(Fixture(c.file));
    CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
    CRuntimePtr<MeasureViewport> viewport = ViewportAt(page.Get(), c.viewport);
    ASSERT_TRUE(viewport);
    CRuntimePtr<IMeasure> measure = viewport->GetMeasure(false, 0);
    ASSERT_TRUE(measure);
    CRuntimePtr<MeasureGeospatial> geo = As<MeasureGeospatial>(measure);
    CRuntimePtr<MeasureRectilinear> rl = As<MeasureRectilinear>(measure);
    ASSERT_TRUE(geo || rl);

    CRuntimePtr<Platform::IRuntimeObject> held;
    IMeasureProvider* measurer = nullptr;
    Graphics::IPointsArray* points = nullptr;
    std::function<HString(int, double)> format;
    // These two pointers keep the provider alive, while measurer and points are raw views of the
    // same object through two interfaces. They are declared outside the branches so that the
    // object outlives the branch that creates it.
    CRuntimePtr<RectilinearProvider> rlProvider;
    CRuntimePtr<GeospatialProvider> geoProvider;
    if (geo) {
      geoProvider = geo->CreateProvider();
      measurer = geoProvider.Get();
      points = geoProvider.Get();
    } else {
      rlProvider = rl->CreateProvider();
      measurer = rlProvider.Get();
      points = rlProvider.Get();
    }
    // Inserting at the current count appends. The order has to match the list given to the host,
    // since lengths and areas depend on it.
    for (const Graphics::tq_point& p : c.points) points->InsertPoint(points->GetCount(), p);

    const Testing::ProgramResult host =
        Testing::RunProgram({TQ_ORVANE, "measure", Fixture(c.file), "1", "--points", PointsArg(c.points)});
    ASSERT_EQ(host.status, 0) << host.output;
    const std::string line = ViewportLine(host.output, c.viewport);
    ASSERT_FALSE(line.empty()) << host.output;
    // The loop also compares which kinds exist: where the provider cannot measure a kind, the
    // host's line must have no entry for it either.
    for (int kind = 1; kind <= 10; ++kind) {
      SCOPED_TRACE(kind);
      if (!measurer->CanMeasure(kind)) {
        EXPECT_EQ(KindAfter(line, kind), "");
        continue;
      }
      if (rl) {
        // Formatting is decided anew for every kind, so a formatter from the previous round must
        // not linger. For geospatial measures the function stays empty and no text is expected.
        const bool formats = rlProvider->CanFormat(kind);
        format = formats ? std::function<HString(int, double)>(
                               [&](int k, double v) { return rlProvider->FormatValue(k, v); })
                         : nullptr;
      }
      // This is an exact comparison of text, with no tolerance: value, formatted text and error
      // name must all agree to the last character.
      EXPECT_EQ(OurKind(measurer, format, kind), KindAfter(line, kind)) << line;
    }
    if (!geo) continue;
    // The provider converts no point.
    Graphics::tq_point converted{5, 5};
    // The point starts at 5, 5 so that the zeros checked below prove that the call resets its
    // output even when it returns false.
    EXPECT_FALSE(geoProvider->TryConvertPoint(c.points[0], converted));
    EXPECT_EQ(converted.x, 0);
    EXPECT_EQ(converted.y, 0);

    std::vector<Graphics::tq_point> latLon;
    for (const Graphics::tq_point& p : c.points) latLon.push_back(LatLonOf(geo.Get(), p));
    if (c.epsg) {
      // The projected position of each point, back to latitude and longitude by PROJ.
      std::vector<tq_point> projected;
      // One provider per point again, so that kinds 1 and 2 give the projected coordinates of
      // exactly this point.
      for (const Graphics::tq_point& p : c.points) {
        CRuntimePtr<GeospatialProvider> one = geo->CreateProvider();
        static_cast<Graphics::IPointsArray*>(one.Get())->InsertPoint(0, p);
        projected.emplace_back(static_cast<IMeasureProvider*>(one.Get())->Measure(1),
                               static_cast<IMeasureProvider*>(one.Get())->Measure(2));
      }
      std::ostringstream input;
      input.precision(17);
      for (const tq_point& p : projected) input << p.x << ' ' << p.y << '\n';
      const Testing::ProgramResult proj = Testing::RunProgram(
          {"cs2cs", "-f", "%.12f", c.epsg, "+to", "EPSG:4326", folder.Write("in.txt", input.str())}, false);
      const std::vector<double> back = NumbersOf(proj.output);
      // cs2cs prints three numbers a point, with the height last. EPSG:4326 puts latitude before
      // longitude, so latitude i is at 3 * i and longitude i at 3 * i + 1.
      ASSERT_EQ(back.size(), 3 * projected.size()) << proj.output;
      for (size_t i = 0; i < latLon.size(); ++i) {
        // A difference of 1e-9 degrees is about a tenth of a millimetre on the ground.
        EXPECT_NEAR(latLon[i].x, back[3 * i], 1e-9) << i;
        EXPECT_NEAR(latLon[i].y, back[3 * i + 1], 1e-9) << i;
      }
      continue;
    }
    // Geodesics on the ellipsoid: the first to the last point, and the polygon.
    const Graphics::tq_point& first = latLon.front();
    const Graphics::tq_point& last = latLon.back();
    std::ostringstream pair, polygon;
    pair.precision(17);
    polygon.precision(17);
    // GeodSolve takes latitude before longitude for both ends of the line, which is the order in
    // which LatLonOf fills its points.
    pair << first.x << ' ' << first.y << ' ' << last.x << ' ' << last.y << '\n';
    for (const Graphics::tq_point& p : latLon) polygon << p.x << ' ' << p.y << '\n';
    const std::vector<double> geodesic = NumbersOf(
        Testing::RunProgram(
            {"GeodSolve", "-i", "-p", "9", "--input-file", folder.Write("pair.txt", pair.str())}, false)
            .output);
    // The inverse solution consists of two azimuths and then the distance in metres, hence three
    // numbers and index 2. The provider's value is scaled to metres before the comparison, which
    // allows one millimetre.
    ASSERT_EQ(geodesic.size(), 3u);
    EXPECT_NEAR(measurer->Measure(3) * c.linearFactor, geodesic[2], 1e-3);
    const std::vector<double> area = NumbersOf(
        Testing::RunProgram(
            {"Planimeter", "-p", "6", "--input-file", folder.Write("poly.txt", polygon.str())}, false)
            .output);
    // Planimeter prints the number of points, the perimeter and the area. The sign of the area
    // tells the direction in which the polygon runs, so the absolute value is compared, to within
    // one part in a thousand.
    ASSERT_EQ(area.size(), 3u);
    EXPECT_NEAR(measurer->Measure(5) * c.areaFactor, std::fabs(area[2]), std::fabs(area[2]) * 1e-3);
  }
}

// The steps build on each other: the units, system, points and bounds written here all end up in
// the file that gdalinfo reads. Edits go through the public views, and the dictionary below shows
// what they stored.
TEST_F(AnnotTestBase, GeospatialMeasureEditsFollowTheEntryRulesAndGdalinfoReadsThem) {
  NewDoc file;
  CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
  CRuntimePtr<MeasureViewport> viewport = page->AddViewport();
  // The box is given as x, y, width and height, so it covers 72 to 472 across and 72 to 672
  // upwards. The fractions used further down are relative to it.
  viewport->PutBBox({72, 72, 400, 600});
  CRuntimePtr<MeasureGeospatial> geo = As<MeasureGeospatial>(viewport->GetMeasure(true, 2));
  ASSERT_TRUE(geo);
  ::TQ::PDF::IDictionary* dict =
      PageDict(file.page.Get())->GetArray("VP")->GetDictionaryAt(0)->GetDictionary("Measure");

  // Display units: the names of "PDU", which always holds all three; a code outside the table
  // changes nothing.
  EXPECT_EQ(geo->GetLinearUnit(), 0);
  geo->PutAngularUnit(2);
  ASSERT_TRUE(dict->GetArray("PDU"));
  EXPECT_EQ(dict->GetArray("PDU")->GetCount(), 3u);
  EXPECT_EQ(std::string(dict->GetArray("PDU")->GetNameAt(2)->GetValue().c_str()), "GRD");
  // Dropping the array shows that a setter for another unit also builds it from nothing, and not
  // just the angular one tried first.
  dict->Remove("PDU");
  geo->PutLinearUnit(3);
  EXPECT_EQ(std::string(dict->GetArray("PDU")->GetNameAt(0)->GetValue().c_str()), "FT");
  // Zero is what the getter reports when no unit is set, but it cannot be written: all three
  // setters raise an error for it. The larger unknown codes tried below are ignored without an
  // error.
  EXPECT_EQ(RaisedBy([&] { geo->PutLinearUnit(0); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { geo->PutAreaUnit(0); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { geo->PutAngularUnit(0); }), kInvalidParam);
  const int32_t angular = geo->GetAngularUnit();
  geo->PutLinearUnit(7);
  geo->PutAngularUnit(3);
  EXPECT_EQ(geo->GetLinearUnit(), 3);
  EXPECT_EQ(geo->GetAngularUnit(), angular);
  geo->PutLinearUnit(2);
  geo->PutAreaUnit(3);
  EXPECT_EQ(geo->GetAreaUnit(), 3);

  // Without "GCS" a provider measures nothing.
  CRuntimePtr<GeospatialProvider> early = geo->CreateProvider();
  EXPECT_FALSE(geo->GetGeographicSystem(false, false));
  EXPECT_FALSE(geo->GetDisplaySystem(false, true));

  // The systems: always made geographic; the code and text as written.
  CRuntimePtr<GeoCoordSystem> gcs = geo->GetGeographicSystem(true, true);
  ASSERT_TRUE(gcs);
  EXPECT_FALSE(gcs->GetIsProjected());
  EXPECT_EQ(std::string(dict->GetDictionary("GCS")->GetName("Type")->GetValue().c_str()), "GEOGCS");
  EXPECT_EQ(gcs->GetEPSG(), 0);
  EXPECT_TRUE(gcs->GetWKT().IsEmpty());
  EXPECT_EQ(RaisedBy([&] { gcs->PutEPSG(-4326); }), kInvalidParam);
  gcs->PutEPSG(4326);
  gcs->PutWKT(Text("GEOGCS[\"WGS 84\"]"));
  // A newly requested view returns the text, so it was stored in the document and not just in the
  // object that wrote it.
  EXPECT_EQ(Utf8(geo->GetGeographicSystem(false, false)->GetWKT()), "GEOGCS[\"WGS 84\"]");
  gcs->PutWKT(HString());
  EXPECT_FALSE(dict->GetDictionary("GCS")->Get("WKT"));
  gcs->PutIsProjected(true);
  EXPECT_EQ(std::string(dict->GetDictionary("GCS")->GetName("Type")->GetValue().c_str()), "PROJCS");
  // The type goes back to geographic because the saved file is expected to report EPSG 4326
  // further down.
  gcs->PutIsProjected(false);

  // Registration points: an affine set, so that any fit through them is exact.
  CRuntimePtr<GeoPoints> points = geo->GetPoints();
  auto* local = static_cast<Graphics::IPointsArray*>(points.Get());
  EXPECT_EQ(local->GetCount(), 0u);
  // The unit square is given in fractions of the viewport box. The same corners serve as local
  // registration points and as bounds.
  const Graphics::tq_point corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  CRuntimePtr<Graphics::IPointsArray> bounds = geo->GetBounds();
  EXPECT_EQ(bounds->GetCount(), 0u);
  for (uint32_t i = 0; i < 4; ++i) {
    // The local point has to come first, because the latitude and longitude setters refuse an
    // index at or beyond the count. Corner (1, 1) gets longitude 8.4 + 0.2 + 0.01 = 8.61 and
    // latitude 47.4.
    local->InsertPoint(i, corners[i]);
    points->SetLongitude(int32_t(i), 8.4 + 0.2 * corners[i].x + 0.01 * corners[i].y);
    points->SetLatitude(int32_t(i), 47.3 + 0.1 * corners[i].y);
    bounds->InsertPoint(i, corners[i]);
  }
  EXPECT_EQ(dict->GetArray("Bounds")->GetCount(), 8u);
  EXPECT_EQ(dict->GetArray("GPTS")->GetCount(), 8u);
  EXPECT_EQ(points->GetLongitude(2), 8.61);
  // With four points, 4 is the first index past the end. The signed parameter also admits -1,
  // which must be refused in the same way.
  for (int32_t bad : {4, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RaisedBy([&] { points->GetLatitude(bad); }), kOutOfRange);
    EXPECT_EQ(RaisedBy([&] { points->SetLongitude(bad, 1); }), kOutOfRange);
  }
  EXPECT_EQ(RaisedBy([&] { points->SetLatitude(0, std::nan("")); }), kInvalidParam);

  // The early provider sees the system now; a point outside the bounds is refused.
  auto* earlyPoints = static_cast<Graphics::IPointsArray*>(early.Get());
  earlyPoints->InsertPoint(0, {100, 100});
  // The point (100, 100) lies 28 units inside both edges of the box, at fractions 28/400 = 0.07
  // and 28/600. Its longitude is therefore 8.4 + 0.014 + 0.000467, about 8.414467.
  EXPECT_NEAR(static_cast<IMeasureProvider*>(early.Get())->Measure(10),
              8.4 + 0.2 * 28 / 400 + 0.01 * 28 / 600, 1e-12);
  EXPECT_EQ(RaisedBy([&] { earlyPoints->InsertPoint(1, {10, 10}); }), kInvalidUse);

  // Saved: gdalinfo reads the system and puts the neatline where the provider puts the bounds.
  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "geo_edits.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  const Testing::ProgramResult info = Testing::RunProgram({"gdalinfo", saved}, false);
  ASSERT_EQ(info.status, 0) << info.output;
  // The second bracket and the line break tie the match to the identifier that closes the whole
  // system, not to one nested within its text.
  EXPECT_NE(info.output.find("ID[\"EPSG\",4326]]\n"), std::string::npos) << info.output;
  const std::vector<double> seen = NeatlineOf(info.output);
  // Four corners need eight numbers. A polygon ring repeats its first point at the end, so more
  // may follow.
  ASSERT_GE(seen.size(), 8u) << info.output;
  for (uint32_t i = 0; i < 4; ++i) {
    // A hair inside the corner: a point on the bounds' edge is no point inside them.
    const Graphics::tq_point corner = bounds->GetPoint(i);
    const double x = 72 + corner.x * 400, y = 72 + corner.y * 600;
    // 272 and 372 are the middle of the box, so the corner always moves inwards: (472, 672)
    // becomes (471.9999999, 671.9999999). The shift changes the longitude by about 5e-11 degrees,
    // far below the tolerance of 1e-9.
    const Graphics::tq_point position =
        LatLonOf(geo.Get(), {x + (x < 272 ? 1e-7 : -1e-7), y + (y < 372 ? 1e-7 : -1e-7)});
    // The neatline lists longitude before latitude, while LatLonOf returns latitude first, so the
    // two are crossed here.
    EXPECT_NEAR(seen[2 * i], position.y, 1e-9) << i;
    EXPECT_NEAR(seen[2 * i + 1], position.x, 1e-9) << i;
  }

  // Removing every point takes "GPTS" and "LPTS" with the last.
  for (int i = 3; i >= 0; --i) local->RemovePoint(uint32_t(i));
  EXPECT_FALSE(dict->Get("GPTS"));
  EXPECT_FALSE(dict->Get("LPTS"));
  EXPECT_EQ(RaisedBy([&] { local->GetPoint(0); }), kOutOfRange);
}

// Transform, neatline and projection are written through the frame, and gdalinfo then has to
// derive the same map coordinates from the saved file. The numbers of the registration points fit
// the same transform.
TEST_F(AnnotTestBase, MapFramesWrittenThroughThePageAreReadByGdalinfoAsUtm) {
  NewDoc file;
  CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
  CRuntimePtr<OGC::MapFrames> frames = page->GetMapFrames();
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->GetCount(), 0);
  EXPECT_EQ(RaisedBy([&] { frames->GetAt(0); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { frames->RemoveAt(0); }), kOutOfRange);
  // In an empty list position 0 is the one place to insert, so 1 is already out of range.
  EXPECT_EQ(RaisedBy([&] { frames->Insert(1); }), kOutOfRange);
  CRuntimePtr<OGC::MapFrame> frame = frames->Add();
  ::TQ::PDF::IArray* lgi = PageDict(file.page.Get())->GetArray("LGIDict");
  ASSERT_TRUE(lgi);
  ::TQ::PDF::IDictionary* dict = lgi->GetDictionaryAt(0);
  EXPECT_EQ(std::string(dict->GetName("Type")->GetValue().c_str()), "LGIDict");
  EXPECT_EQ(RaisedBy([&] { frames->GetAt(-1); }), kOutOfRange);

  EXPECT_TRUE(frame->GetVersion().IsEmpty());
  EXPECT_EQ(RaisedBy([&] { frame->PutVersion(HString()); }), kInvalidParam);
  frame->PutVersion(Text("2.1"));
  frame->PutDescription(Text("Karte \xC3\xBC"));
  EXPECT_EQ(Utf8(frame->GetVersion()), "2.1");
  // The nines make it visible that a missing matrix sets all six outputs to zero as well as
  // returning false.
  double m[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(frame->GetCTM(m[0], m[1], m[2], m[3], m[4], m[5]));
  EXPECT_EQ(std::vector<double>(m, m + 6), std::vector<double>(6, 0));
  // As text, each value keeps twelve significant digits.
  frame->SetCTM(0.5, 1.0 / 3, 0, 0.5, 580000.123456789, 4400000, true);
  ASSERT_TRUE(frame->GetCTM(m[0], m[1], m[2], m[3], m[4], m[5]));
  // 1/3 is cut to twelve threes, and 580000.123456789 keeps six digits before the point and six
  // after it, giving 580000.123457.
  EXPECT_EQ(std::vector<double>(m, m + 6),
            (std::vector<double>{0.5, 0.333333333333, 0, 0.5, 580000.123457, 4400000}));
  EXPECT_TRUE(dict->GetArray("CTM")->GetStringAt(1));
  // The matrix is written again as numbers and without the skew. The neatline check after saving
  // relies on exactly these values: half scale plus an offset of 580000 and 4400000.
  frame->SetCTM(0.5, 0, 0, 0.5, 580000, 4400000, false);

  // Registration: a short entry reads zeros for its map point and is extended when written.
  EXPECT_FALSE(frame->GetRegistration(false, false));
  CRuntimePtr<OGC::GeoRegPoints> registration = frame->GetRegistration(true, false);
  auto* devices = static_cast<Graphics::IPointsArray*>(registration.Get());
  // Inserting through the points interface supplies the device half of the entry alone, so the map
  // half is read as zeros until it is set.
  devices->InsertPoint(0, {10, 20});
  Graphics::tq_point map = registration->GetGeoPoint(0);
  EXPECT_EQ(map.x, 0);
  EXPECT_EQ(map.y, 0);
  EXPECT_EQ(RaisedBy([&] { registration->GetGeoPoint(1); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { registration->SetGeoPoint(-1, {1, 1}); }), kOutOfRange);
  // The map point agrees with the matrix: 0.5 * 10 + 580000 = 580005 and 0.5 * 20 + 4400000 =
  // 4400010. The entry then holds four numbers, device x and y followed by map x and y.
  registration->SetGeoPoint(0, {580005, 4400010});
  EXPECT_EQ(dict->GetArray("Registration")->GetArrayAt(0)->GetCount(), 4u);
  devices->InsertPoint(1, {600, 780});
  registration->SetGeoPoint(1, {580300, 4400390});

  const Graphics::tq_point corners[] = {{10, 10}, {600, 10}, {600, 780}, {10, 780}};
  CRuntimePtr<Graphics::IPointsArray> neatline = frame->GetNeatline(true, false);
  for (uint32_t i = 0; i < 4; ++i) neatline->InsertPoint(i, corners[i]);
  // Asking again with creation allowed returns the existing neatline with its four points and does
  // not start a new one.
  EXPECT_EQ(frame->GetNeatline(true, true)->GetCount(), 4u);
  EXPECT_EQ(dict->GetArray("Neatline")->GetCount(), 8u);

  CRuntimePtr<OGC::CoordRefSystem> projection = frame->GetProjection(true);
  EXPECT_FALSE(frame->GetDisplay(false));
  // Together these four entries describe UTM zone 18 north on WGS 84. Its EPSG code is 32600 + 18
  // = 32618, which gdalinfo has to report below.
  projection->PutProjectionType(Text("UT"));
  projection->PutDatumCode(Text("WE"));
  projection->PutZone(18);
  projection->PutHemisphere(Text("N"));
  EXPECT_EQ(std::string(dict->GetDictionary("Projection")->GetName("Type")->GetValue().c_str()),
            "Projection");

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "frames.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  const Testing::ProgramResult info = Testing::RunProgram({"gdalinfo", saved}, false);
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("ID[\"EPSG\",32618]]\n"), std::string::npos) << info.output;
  const std::vector<double> seen = NeatlineOf(info.output);
  ASSERT_GE(seen.size(), 8u) << info.output;
  for (uint32_t i = 0; i < 4; ++i) {
    // Applying the matrix by hand gives the expected corner: (600, 780) on the page becomes
    // (580300, 4400390) on the map.
    EXPECT_NEAR(seen[2 * i], 0.5 * corners[i].x + 580000, 1e-6) << i;
    EXPECT_NEAR(seen[2 * i + 1], 0.5 * corners[i].y + 4400000, 1e-6) << i;
  }

  // The frame reads back from the saved page; removing the only frame removes "LGIDict".
  Reloaded again(saved);
  // The page object is a temporary that is released at the end of this statement, and the list of
  // frames is used on without it.
  CRuntimePtr<OGC::MapFrames> back = MakePage(again.doc.Get(), again.page, nullptr)->GetMapFrames();
  ASSERT_EQ(back->GetCount(), 1);
  EXPECT_EQ(Utf8(back->GetAt(0)->GetDescription()), "Karte \xC3\xBC");
  EXPECT_EQ(back->GetAt(0)->GetProjection(false)->GetZone(), 18);
  back->Insert(0)->PutDescription(Text("before"));
  EXPECT_EQ(Utf8(back->GetAt(0)->GetDescription()), "before");
  // The first removal takes the inserted frame and moves the saved one back to index 0, so the
  // second removal at the same index empties the list.
  back->RemoveAt(0);
  back->RemoveAt(0);
  EXPECT_EQ(back->GetCount(), 0);
  EXPECT_FALSE(PageDict(again.page.Get())->Get("LGIDict"));
}

TEST_F(AnnotTestBase, CoordinateSystemViewsReadDefaultsAndReplaceCodesByDictionaries) {
  NewDoc file;
  CRuntimePtr<OGC::MapFrame> frame = MakePage(file.doc.Get(), file.page, nullptr)->GetMapFrames()->Add();
  CRuntimePtr<OGC::CoordRefSystem> crs = frame->GetDisplay(true);
  using Crs = OGC::CoordRefSystem;
  // Getter and setter pairs are kept as member pointers, so that one loop applies the same rules
  // to every text property. The next table does this for the numeric ones.
  const std::vector<std::pair<HString (Crs::*)() const, void (Crs::*)(const HString&)>> texts = {
      {&Crs::GetUnits, &Crs::PutUnits},
      {&Crs::GetDatumCode, &Crs::PutDatumCode},
      {&Crs::GetProjectionType, &Crs::PutProjectionType},
      {&Crs::GetHemisphere, &Crs::PutHemisphere}};
  const std::vector<std::pair<double (Crs::*)() const, void (Crs::*)(double)>> numbers = {
      {&Crs::GetCentralMeridian, &Crs::PutCentralMeridian},
      {&Crs::GetFalseEasting, &Crs::PutFalseEasting},
      {&Crs::GetFalseNording, &Crs::PutFalseNording},
      {&Crs::GetHeight, &Crs::PutHeight},
      {&Crs::GetLatitudeOne, &Crs::PutLatitudeOne},
      {&Crs::GetLatitudeTwo, &Crs::PutLatitudeTwo},
      {&Crs::GetLatitudeOfTrueScale, &Crs::PutLatitudeOfTrueScale},
      {&Crs::GetLongitudeOne, &Crs::PutLongitudeOne},
      {&Crs::GetLongitudeTwo, &Crs::PutLongitudeTwo},
      {&Crs::GetLongitudeDownFromPole, &Crs::PutLongitudeDownFromPole},
      {&Crs::GetOrientation, &Crs::PutOrientation},
      {&Crs::GetOriginHeight, &Crs::PutOriginHeight},
      {&Crs::GetOriginLatitude, &Crs::PutOriginLatitude},
      {&Crs::GetOriginLongitude, &Crs::PutOriginLongitude},
      {&Crs::GetScaleFactor, &Crs::PutScaleFactor},
      {&Crs::GetStandardParallel, &Crs::PutStandardParallel},
      {&Crs::GetStandardParallelOne, &Crs::PutStandardParallelOne},
      {&Crs::GetStandardParallelTwo, &Crs::PutStandardParallelTwo}};
  ::TQ::PDF::IDictionary* dict =
      PageDict(file.page.Get())->GetArray("LGIDict")->GetDictionaryAt(0)->GetDictionary("Display");
  ASSERT_TRUE(dict);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(((crs.Get())->*texts[i].first)().IsEmpty());
    EXPECT_EQ(RaisedBy([&] { ((crs.Get())->*texts[i].second)(HString()); }), kInvalidParam);
  }
  for (size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(i);
    // An absent number reads as 0. The value written next depends on the index, so no two
    // properties receive the same number and a mix-up between their entries can be seen.
    EXPECT_EQ(((crs.Get())->*numbers[i].first)(), 0);
    ((crs.Get())->*numbers[i].second)(-9.5 - double(i));
    EXPECT_EQ(((crs.Get())->*numbers[i].first)(), -9.5 - double(i));
  }
  // This property has index 2 in the table, hence -9.5 - 2 = -11.5. It is read after the whole
  // loop, so it also shows that no later setter wrote to the same entry.
  EXPECT_EQ(dict->GetNumeric("FalseNording")->GetReal(), -11.5);
  EXPECT_EQ(crs->GetZone(), 0);
  crs->PutZone(33);
  EXPECT_EQ(dict->GetNumeric("Zone")->GetReal(), 33);
  EXPECT_EQ(crs->GetZone(), 33);
  EXPECT_EQ(RaisedBy([&] { crs->PutZone(-1); }), kInvalidParam);

  // A datum code is no dictionary; asking to create one replaces it.
  crs->PutDatumCode(Text("WE"));
  // The code and the dictionary share one entry. While it holds a code there is no dictionary to
  // return, and once a dictionary has replaced it the code reads as empty.
  EXPECT_FALSE(crs->GetDatum(false));
  CRuntimePtr<OGC::GeodeticDatum> datum = crs->GetDatum(true);
  ASSERT_TRUE(datum);
  EXPECT_TRUE(crs->GetDatumCode().IsEmpty());
  EXPECT_TRUE(crs->GetDatum(false));
  datum->PutDescription(Text("WGS 84"));
  datum->PutEllipsoidCode(Text("WE"));
  EXPECT_FALSE(datum->GetEllipsoid(false));
  CRuntimePtr<OGC::Ellipsoid> ellipsoid = datum->GetEllipsoid(true);
  ellipsoid->PutSemiMajorAxis(6378137);
  ellipsoid->PutInvFlattening(298.257223563);
  // A second request makes a new, empty one in its place.
  CRuntimePtr<OGC::Ellipsoid> second = datum->GetEllipsoid(true);
  // The axis of 6378137 written above is gone, and a plain request below finds the new, empty
  // ellipsoid too. Requesting creation therefore discards existing data, unlike the neatline of a
  // frame.
  EXPECT_EQ(second->GetSemiMajorAxis(), 0);
  EXPECT_EQ(datum->GetEllipsoid(false)->GetSemiMajorAxis(), 0);
  CRuntimePtr<OGC::WGS84Shift> shift = datum->GetToWGS84(true);
  shift->Putdx(-87);
  shift->Putsf(1.000001);
  shift->PutDescription(Text("ED50"));
  EXPECT_EQ(datum->GetToWGS84(false)->Getdx(), -87);
  EXPECT_TRUE(datum->GetToWGS84Code().IsEmpty());

  // A frame of a file: its display datum is a dictionary with an ellipsoid code and a shift.
  Reloaded frames(Fixture("lgi_frames.pdf"));
  CRuntimePtr<OGC::MapFrames> list = MakePage(frames.doc.Get(), frames.page, nullptr)->GetMapFrames();
  ASSERT_EQ(list->GetCount(), 2);
  CRuntimePtr<OGC::GeodeticDatum> read = list->GetAt(1)->GetDisplay(false)->GetDatum(false);
  ASSERT_TRUE(read);
  EXPECT_EQ(Utf8(read->GetEllipsoidCode()), "WE");
  EXPECT_EQ(read->GetToWGS84(false)->Getsf(), 1);
  EXPECT_EQ(Utf8(list->GetAt(0)->GetProjection(false)->GetProjectionType()), "UT");
  double m[6];
  ASSERT_TRUE(list->GetAt(1)->GetCTM(m[0], m[1], m[2], m[3], m[4], m[5]));
  EXPECT_EQ(m[4], 580000);
  EXPECT_EQ(list->GetAt(1)->GetRegistration(false, false)->GetGeoPoint(0).y, 4400005);
}

TEST_F(AnnotTestBase, GeoPartsAreStaleOnceTheirPageGoes) {
  // Two pages are made so that the document still has one after the first is deleted.
  NewDoc file(2);
  CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
  CRuntimePtr<OGC::MapFrames> frames = page->GetMapFrames();
  CRuntimePtr<OGC::MapFrame> frame = frames->Add();
  CRuntimePtr<OGC::CoordRefSystem> crs = frame->GetProjection(true);
  CRuntimePtr<MeasureGeospatial> geo = As<MeasureGeospatial>(page->AddViewport()->GetMeasure(true, 2));
  CRuntimePtr<GeoPoints> points = geo->GetPoints();
  CRuntimePtr<GeoCoordSystem> gcs = geo->GetGeographicSystem(true, false);
  // The views created above are still referenced when their page goes. Each of them must then
  // raise an invalid use error and not read from the removed page.
  MakePages(file.doc.Get())->DeletePage(0);
  EXPECT_EQ(RaisedBy([&] { frames->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { frame->GetVersion(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { crs->GetZone(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { points->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { gcs->GetEPSG(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { geo->GetLinearUnit(); }), kInvalidUse);
}

// Every getter of the public classes on a geospatial measure, each on its own; the errors seen.
std::vector<Platform::HResult> WalkGeospatial(MeasureGeospatial* geo) {
  std::vector<Platform::HResult> errors;
  // Every call is caught on its own, so one failure does not keep the later calls from running.
  // Only raised errors are collected; a call that succeeds leaves no trace in the list.
  const auto step = [&](auto&& call) {
    if (const Platform::HResult raised = RaisedBy(call)) errors.push_back(raised);
  };
  step([&] { geo->GetLinearUnit(); });
  step([&] { geo->GetAreaUnit(); });
  step([&] { geo->GetAngularUnit(); });
  // The returned system is used without a null check, so the caller has to create one on the
  // measure before the walk.
  step([&] { geo->GetGeographicSystem(false, false)->GetWKT(); });
  step([&] { geo->GetBounds()->GetCount(); });
  // This request and the creation of the provider below are not wrapped in a step: an error raised
  // by either would leave the function instead of joining the list.
  CRuntimePtr<GeoPoints> points = geo->GetPoints();
  step([&] {
    // The cap of 64 keeps the walk short when the measure lists hundreds of thousands of points.
    // The first error ends the loop, since the whole loop is a single step.
    for (uint32_t i = 0; i < points->GetCount() && i < 64; ++i) {
      points->GetPoint(i);
      points->GetLatitude(int32_t(i));
      points->GetLongitude(int32_t(i));
    }
  });
  CRuntimePtr<GeospatialProvider> provider = geo->CreateProvider();
  step([&] { static_cast<Graphics::IPointsArray*>(provider.Get())->InsertPoint(0, {100, 100}); });
  step([&] { static_cast<Graphics::IPointsArray*>(provider.Get())->InsertPoint(1, {300, 400}); });
  step([&] { static_cast<Graphics::IPointsArray*>(provider.Get())->InsertPoint(2, {500, 300}); });
  for (int kind = 1; kind <= 10; ++kind)
    step([&] {
      if (static_cast<IMeasureProvider*>(provider.Get())->CanMeasure(kind))
        static_cast<IMeasureProvider*>(provider.Get())->Measure(kind);
    });
  return errors;
}

TEST_F(AnnotTestBase, HostileGeospatialMeasuresFailCleanlyAndQuickly) {
  using Fill = std::function<void(::TQ::PDF::IDictionary*, ::TQ::PDF::IObjectFactory*)>;
  const auto numbers = [](::TQ::PDF::IObjectFactory* f, const std::vector<double>& values) {
    ::TQ::PDF::IArray* array = f->CreateArray(false);
    // The largest index appends each value at the end, which keeps the numbers in the order given.
    for (double v : values) array->Insert(f->CreateNumeric(v, true, false), 0xFFFFFFFFu);
    return array;
  };
  const std::vector<double> corners = {0, 0, 1, 0, 1, 1, 0, 1};
  struct Case {
    const char* what;
    Fill fill;
  };
  const Case cases[] = {
      {"GPTS of 7 numbers",
       [&](auto* d, auto* f) {
         // Latitude and longitude alternate, so seven numbers leave the fourth point with a
         // latitude and no longitude.
         d->Set("GPTS", numbers(f, {47.3, 8.4, 47.3, 8.6, 47.4, 8.6, 47.4}));
         d->Set("LPTS", numbers(f, corners));
       }},
      {"GPTS of a million numbers",
       [&](auto* d, auto* f) {
         std::vector<double> many(1000000);
         // The values run from 0.5 to 88.5 and so stay valid as latitude and as longitude. This
         // case is about the size of the array alone.
         for (size_t i = 0; i < many.size(); ++i) many[i] = double(i % 89) + 0.5;
         d->Set("GPTS", numbers(f, many));
         d->Set("LPTS", numbers(f, corners));
       }},
      {"values beyond 90 and 180",
       [&](auto* d, auto* f) {
         d->Set("GPTS", numbers(f, {91, 181, -95, 540, 1e300, -1e300, 90.0000001, -180.5}));
         d->Set("LPTS", numbers(f, corners));
       }},
      {"LPTS not matching GPTS",
       [&](auto* d, auto* f) {
         // Four geographic points face one and a half local ones, so the two arrays cannot be
         // paired up.
         d->Set("GPTS", numbers(f, {47.3, 8.4, 47.3, 8.6, 47.4, 8.6, 47.4, 8.4}));
         d->Set("LPTS", numbers(f, {0.5, 0.5, 0.5}));
       }},
      {"a WKT of 10 MB",
       [&](auto* d, auto* f) {
         d->Set("GPTS", numbers(f, {47.3, 8.4, 47.3, 8.6, 47.4, 8.6, 47.4, 8.4}));
         d->Set("LPTS", numbers(f, corners));
         // No bracket of a system is ever closed, so every repeat of the 28 characters nests one
         // level deeper. Ten megabytes give a depth of roughly 374,000, which would exhaust the
         // stack of a reader that recurses without a limit.
         std::string wkt = "PROJCS[\"x\",";
         while (wkt.size() < 10u << 20) wkt += "GEOGCS[\"y\",PARAMETER[\"z\",1],";
         d->GetDictionary("GCS")->Set("WKT", f->CreateString(wkt, false, false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewDoc file;
    CRuntimePtr<MeasureViewport> viewport = MakePage(file.doc.Get(), file.page, nullptr)->AddViewport();
    // The box covers the three points that the walk inserts, so they are not refused for lying
    // outside the viewport.
    viewport->PutBBox({0, 0, 612, 792});
    CRuntimePtr<MeasureGeospatial> geo = As<MeasureGeospatial>(viewport->GetMeasure(true, 2));
    // The system has to exist before the case is filled in, because one case writes its text
    // straight into that dictionary and the walk reads it unchecked.
    geo->GetGeographicSystem(true, false)->PutEPSG(4326);
    ::TQ::PDF::IDictionary* dict =
        PageDict(file.page.Get())->GetArray("VP")->GetDictionaryAt(0)->GetDictionary("Measure");
    c.fill(dict, dict->GetObjectFactory());
    std::vector<Platform::HResult> errors;
    int64_t peak = 0;
    // Filling the measure is finished by now, so just the walk counts towards time and memory.
    // Processor time is used, which does not grow while the machine is busy with other work.
    const double seconds = Testing::CpuSeconds(
        [&] { peak = Testing::HeapPeak::Of([&] { errors = WalkGeospatial(geo.Get()); }); });
    EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
    // The shift makes this 256 MiB, in 64-bit arithmetic like the measured peak.
    EXPECT_LT(peak, int64_t(256) << 20);
    for (Platform::HResult raised : errors) {
      const uint32_t code = static_cast<uint32_t>(raised);
      // The mask leaves the low twelve bits free, so codes from 0x80074000 to 0x80074FFF pass and
      // any other kind of error fails. An empty list is accepted as well: a damaged measure may
      // still be readable.
      EXPECT_EQ(code & 0xFFFFF000u, 0x80074000u) << std::hex << code;
    }
  }
}

}  // namespace
}  // namespace TQ::UWP::PDF
