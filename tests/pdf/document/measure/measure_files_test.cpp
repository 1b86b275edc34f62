// Measurement data of real files (tests/data/make_measure_fixtures.py): viewports and map frames
// read as written, files the engine writes read back by gdalinfo and checked by qpdf, and hostile
// files that end quickly and within bounded memory.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/measure/map_frames.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_providers.h"
#include "engine/pdf/document/measure/measure_rectilinear.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"
#include "tests/pdf/document/measure/cs2cs.h"

namespace TQ {
namespace PDF {
namespace {

using ::TQ::Testing::ErrorOf;

std::string Fixture(const std::string& name) { return std::string(TQ_MEASURE_FIXTURE_DIR) + "/" + name; }

// A manifest line is a file name, its group and free text. The rest of the line is read away so
// that the next name starts on a fresh line. A manifest that cannot be opened gives an empty list,
// which callers have to rule out.
std::vector<std::string> ManifestOf(const std::string& group) {
  std::ifstream in(Fixture("manifest.txt"));
  std::vector<std::string> names;
  for (std::string name, kind, rest; in >> name >> kind;) {
    std::getline(in, rest);
    if (kind == group) names.push_back(name);
  }
  return names;
}

// The returned pointer does not own the page: it is good only while `hold` keeps its reference, so
// `hold` must outlive its use. It is null when the page is not a CPage.
CPage* FirstPage(CDom& dom, ISmartPtr<IPageEx>& hold) {
  hold = dom.GetDocProps()->GetPageTree()->GetPage(0);
  return dynamic_cast<CPage*>(hold.Get());
}

std::u16string Text(IStr* text) { return text ? std::u16string(text->GetText()) : std::u16string(u"<null>"); }

// Null asks for the first viewport, and passing the current one asks for its successor until null
// comes back. The vector holds references, so the viewports remain usable after the walk.
std::vector<ISmartPtr<CMeasureViewport>> Viewports(CPage* page) {
  std::vector<ISmartPtr<CMeasureViewport>> all;
  for (ISmartPtr<CMeasureViewport> vp = page->GetNextViewport(nullptr); vp;
       vp = page->GetNextViewport(vp.Get()))
    all.push_back(vp);
  return all;
}

TEST(MeasureFiles, RectilinearViewportsReadAsWritten) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(Fixture("rl_viewports.pdf").c_str());
  ISmartPtr<IPageEx> hold;
  CPage* page = FirstPage(*dom, hold);
  const std::vector<ISmartPtr<CMeasureViewport>> viewports = Viewports(page);
  ASSERT_EQ(viewports.size(), 3u);
  EXPECT_EQ(Text(viewports[1]->GetName().Get()), u"Schnitt");
  // In viewport 0 a point is half a foot: 3 points give 1.5 ft, shown as 1 ft 6 in. 0.7 points
  // give 0.35 ft or 4.2 in, whose 1.6 eighths show as 1/8. A square of 12 points a side gives 6 x
  // 6 = 36 sq ft. The y of 50 gives 7, which is (50 - 36) / 2.
  struct Case {
    size_t viewport;
    std::vector<tq_point> points;
    // The kind given to GetValue: 1 and 2 are x and y, 3 a distance, 5 an area, 6 an angle and 7 a
    // slope. The slope row gives 0.25, as CXY does not enter into it, although the vertical
    // distance above it does use CXY.
    int32_t kind;
    double value;
    // An empty text leaves the formatting of that row unchecked.
    std::u16string text;
  } cases[] = {
      // Half a foot a point; feet, then inches in eighths.
      {0, {{36, 36}, {39, 36}}, 3, 1.5, u"1 ft 6 in "},
      {0, {{36, 36}, {36.7, 36}}, 3, 0.35, u"0 ft 4 1/8 in "},
      {0, {{36, 36}, {48, 36}, {48, 48}, {36, 48}}, 5, 36, u"36 sq ft "},
      {0, {{40, 50}}, 2, 7, u""},
      // X 0.0352778 m a point, Y 0.0176389 times CXY 2; origin at the box corner.
      {1, {{310, 320}}, 1, 10 * 0.0352778, u",353 m "},
      {1, {{300, 300}, {400, 300}}, 3, 3.52778, u"3,53 m "},
      {1, {{300, 300}, {300, 400}}, 3, 100 * 0.0176389 * 2, u"3,53 m "},
      {1, {{300, 300}, {400, 300}, {400, 400}}, 6, 90, u"90 \u00b0 "},
      {1, {{300, 300}, {400, 350}}, 7, 50 * 0.0176389 / (100 * 0.0352778), u"0  "},
      // Without CXY the "Y" factor alone scales y.
      {2, {{36, 400}, {36, 410}}, 3, 30, u"30 w "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.viewport) + " kind " + std::to_string(c.kind));
    ISmartPtr<IMeasure> measure = viewports[c.viewport]->GetMeasure(false, 0);
    ASSERT_NE(measure, nullptr);
    // Type 1 is the rectilinear measure; the geospatial files below report 2.
    ASSERT_EQ(measure->GetMeasureType(), 1);
    std::unique_ptr<IMeasureProvider> provider = measure->CreateProvider();
    // Inserting at the current count appends, which keeps the points in the order of the table.
    for (const tq_point& p : c.points) provider->InsertPoint(provider->GetCount(), p);
    double value = provider->GetValue(c.kind);
    // The tolerance is relative for values above 1 and a flat 1e-6 below that, so small results
    // are not held to an impossibly tight bound.
    EXPECT_NEAR(value, c.value, 1e-6 * std::fmax(1, std::fabs(c.value)));
    if (!c.text.empty()) EXPECT_EQ(Text(provider->Format(c.kind, value).Get()), c.text);
  }
}

TEST(MeasureFiles, GeospatialViewportsAndFramesReadAsWritten) {
  struct Case {
    const char* file;
    tq_point page;  // a page point inside the viewport
    int32_t kind;
    // Kinds 9 and 10 are latitude and longitude in degrees; 1 and 2 are the plane coordinates of a
    // projected system.
    double value;
    // In the unit of the value: degrees for kinds 9 and 10, metres for 1 and 2. The projected rows
    // allow a millimetre because their control points pass through a map projection first.
    double tolerance;
  } cases[] = {
      // The middle of the four corners, inside the bounds.
      {"geo_four.pdf", {300, 375}, 10, 8.5, 1e-9},
      {"geo_four.pdf", {300, 375}, 9, 47.35, 1e-9},
      {"geo_nine_wkt.pdf", {306, 396}, 10, 18.45, 1e-12},
      {"geo_nine_wkt.pdf", {306, 396}, 9, -33.848, 1e-12},
      // Latitudes and longitudes projected: the middle of the 5 km square in metres.
      {"geo_utm.pdf", {300, 350}, 1, 582500, 1e-3},
      {"geo_utm.pdf", {300, 350}, 2, 4402500, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(Fixture(c.file).c_str());
    ISmartPtr<IPageEx> hold;
    // `hold` is declared before the viewports, so the page is released after them.
    std::vector<ISmartPtr<CMeasureViewport>> viewports = Viewports(FirstPage(*dom, hold));
    ASSERT_EQ(viewports.size(), 1u);
    ISmartPtr<IMeasure> measure = viewports[0]->GetMeasure(false, 0);
    ASSERT_EQ(measure->GetMeasureType(), 2);
    std::unique_ptr<IMeasureProvider> provider = measure->CreateProvider();
    provider->InsertPoint(0, c.page);
    EXPECT_NEAR(provider->GetValue(c.kind), c.value, c.tolerance);
  }
  // Distances of the nine-point file in miles: the local x axis spans 0.1 degrees of longitude.
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(Fixture("geo_nine_wkt.pdf").c_str());
  ISmartPtr<IPageEx> hold;
  ISmartPtr<IMeasure> measure = Viewports(FirstPage(*dom, hold))[0]->GetMeasure(false, 0);
  auto* geo = dynamic_cast<CMeasureGeospatial*>(measure.Get());
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->GetLinearUnit(), DisplayUnitMI);
  EXPECT_EQ(geo->GetPoints()->GetCount(), 9u);
  std::unique_ptr<IMeasureProvider> provider = measure->CreateProvider();
  // The two points are the ends of the page's bottom edge, 612 points wide. The expected value is
  // the geodesic on the WGS 84 ellipsoid between (18.4, -33.9) and (18.5, -33.896), longitude
  // first, turned from metres into miles. The edge climbs by 0.004 degrees, so it does not follow
  // a parallel.
  provider->InsertPoint(0, tq_point(0, 0));
  provider->InsertPoint(1, tq_point(612, 0));
  const double miles = provider->GetValue(3);
  EXPECT_NEAR(miles,
              GeodesicDistance(6378137, 6378137 * (1 - 1 / 298.257223563), 1 / 298.257223563,
                               tq_point(18.4, -33.9), tq_point(18.5, -33.896)) *
                  0.00062137119223733,
              1e-9);

  std::unique_ptr<CDom> frames = Sample::OpenDocumentFile(Fixture("lgi_frames.pdf").c_str());
  ISmartPtr<IPageEx> framesPage;
  OGC::CMapFrames* list = FirstPage(*frames, framesPage)->GetMapFrames();
  ASSERT_EQ(list->GetCount(), 2u);
  // The two frames describe the same map, one in numbers and the other in number strings, so the
  // values read from them must be exactly equal and not merely close.
  tq_matrix numbers, strings;
  ASSERT_TRUE(list->GetAt(0)->GetCTM(numbers));
  ASSERT_TRUE(list->GetAt(1)->GetCTM(strings));
  EXPECT_EQ(numbers.e, 580000);
  EXPECT_EQ(strings.e, numbers.e);
  EXPECT_EQ(strings.a, 0.5);
  tq_point a, b;
  list->GetAt(0)->GetRegistration(false, false)->GetGeoPoint(0, a);
  list->GetAt(1)->GetRegistration(false, false)->GetGeoPoint(0, b);
  EXPECT_EQ(a, tq_point(580005, 4400005));
  EXPECT_EQ(b, a);
  EXPECT_EQ(list->GetAt(1)->GetNeatline(false, false)->GetCount(), 4u);
  ISmartPtr<OGC::CCoordRefSystem> projection = list->GetAt(0)->GetProjection(false);
  EXPECT_EQ(Text(projection->GetProjectionType().Get()), u"UT");
  EXPECT_EQ(projection->GetZone(), 18u);
  // This datum is a dictionary that gives its ellipsoid by name, so the name is read here and not
  // an ellipsoid object.
  ISmartPtr<OGC::CGeodeticDatum> datum = list->GetAt(1)->GetDisplay(false)->GetDatum(false);
  ASSERT_NE(datum, nullptr);
  EXPECT_EQ(Text(datum->GetEllipsoidName().Get()), u"WE");
  EXPECT_EQ(datum->GetToWGS84(false)->GetSF(), 1);
}

// ---------------------------------------------------------------------------------------------
// GeoPDFs written by gdal_translate, measured beside gdalinfo, cs2cs, GeodSolve and Planimeter

// The numbers of a JSON array member of gdalinfo -json.
std::vector<double> JsonNumbers(const std::string& json, const std::string& key) {
  std::smatch match;
  std::vector<double> numbers;
  // The first member with this key is taken, up to the first closing bracket, so a nested array
  // would be cut short. An absent key gives an empty vector, which the size checks of the caller
  // catch.
  if (!std::regex_search(json, match, std::regex("\"" + key + "\":\\s*\\[([^\\]]*)\\]"))) return numbers;
  std::istringstream in(match[1].str());
  // std::stod skips the blanks and line breaks that come before a number in the indented JSON.
  for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::stod(item));
  return numbers;
}

// The numbers a GeographicLib tool prints for `input`; empty when it fails.
std::vector<double> GeographicLib(const Testing::CTempFolder& folder, std::vector<std::string> args,
                                  const std::string& input) {
  // The input goes through a file that each call writes anew under the same name, so two calls
  // must not overlap in one folder.
  args.insert(args.end(), {"--input-file", folder.Write("input.txt", input)});
  const Testing::ProgramResult result = Testing::RunProgram(args, false);
  std::vector<double> numbers;
  if (result.status != 0) return numbers;
  std::istringstream in(result.output);
  // Reading stops at the first word that is no number, so unexpected output leaves too few numbers
  // and fails the caller's count check.
  for (double v = 0; in >> v;) numbers.push_back(v);
  return numbers;
}

// Metres along the ground between two latitude, longitude pairs a few metres apart.
double GroundMetres(const tq_point& a, const tq_point& b) {
  // A mean length is enough because the points compared lie close together. x is the latitude; a
  // degree of longitude shrinks with its cosine, to about 77.3 km at 46 degrees. Swapping the two
  // coordinates would scale the wrong one.
  const double metresPerDegree = 111320;
  return std::hypot((a.x - b.x) * metresPerDegree,
                    (a.y - b.y) * metresPerDegree * std::cos(a.x * 3.14159265358979323846 / 180));
}

TEST(MeasureFiles, GdalGeoPdfsMeasureAsProjAndGeographicLibWithinAMetre) {
  Testing::CTempFolder folder("measure-gdal-geopdf");
  ASSERT_TRUE(folder.Ok());
  // A binary PGM of 120 by 80 grey pixels: the header promises 9600 bytes and the loop supplies
  // exactly that many. The pixel values do not matter to the measurements.
  std::string image = "P5 120 80 255\n";
  for (int i = 0; i < 120 * 80; ++i) image += static_cast<char>(i % 251);
  const std::string raster = folder.Write("raster.pgm", image);
  struct Case {
    const char* epsg;
    // Upper left x and y, then lower right x and y, as gdal_translate expects them. For the first
    // sheet that is west 14, north 47, east 16 and south 46.
    std::vector<std::string> corners;  // -a_ullr
    // Selects the reference: plane coordinates and cs2cs for a projected system, or degrees and
    // the GeographicLib tools for a geographic one.
    bool projected;
  } cases[] = {
      {"4326", {"14", "47", "16", "46"}, false},  // a 2 x 1 degree sheet
      {"32633", {"500000", "5100000", "510000", "5090000"}, true},
      {"3857", {"1600000", "5800000", "1620000", "5780000"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epsg);
    const std::string pdf = folder.Path() + "/geo" + c.epsg + ".pdf";
    std::vector<std::string> translate = {
        "gdal_translate", "-q", "-of", "PDF", "-a_srs", std::string("EPSG:") + c.epsg, "-a_ullr"};
    // The corner values must follow -a_ullr directly, and the input and output names come after
    // the options.
    translate.insert(translate.end(), c.corners.begin(), c.corners.end());
    translate.insert(translate.end(), {raster, pdf});
    const Testing::ProgramResult made = Testing::RunProgram(translate);
    ASSERT_EQ(made.status, 0) << made.output;
    const Testing::ProgramResult info = Testing::RunProgram({"gdalinfo", "-json", pdf}, false);
    ASSERT_EQ(info.status, 0);
    // The geotransform has six coefficients and the size is width and height in pixels. Both are
    // checked before they are indexed.
    const std::vector<double> gt = JsonNumbers(info.output, "geoTransform");
    const std::vector<double> size = JsonNumbers(info.output, "size");
    ASSERT_EQ(gt.size(), 6u);
    ASSERT_EQ(size.size(), 2u);

    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(pdf.c_str());
    ISmartPtr<IPageEx> hold;
    std::vector<ISmartPtr<CMeasureViewport>> viewports = Viewports(FirstPage(*dom, hold));
    ASSERT_EQ(viewports.size(), 1u);
    tq_rect box;
    ASSERT_TRUE(viewports[0]->GetBBox(box));
    ISmartPtr<IMeasure> measure = viewports[0]->GetMeasure(false, 0);
    ASSERT_NE(measure, nullptr);
    std::unique_ptr<IMeasureProvider> provider = measure->CreateProvider();

    // A grid of page points and where gdalinfo's geotransform puts them.
    std::vector<tq_point> page, world;
    // Five by five points at 2, 26, 50, 74 and 98 percent of the box, which keeps them off its
    // edges. The outer loop moves in x and the inner one in y, so a point has index 5 * i + j, and
    // the corner indices further down depend on this order.
    for (int i = 0; i <= 4; ++i) {
      for (int j = 0; j <= 4; ++j) {
        const tq_point p(box.x + box.width * (0.02 + 0.96 * i / 4),
                         box.y + box.height * (0.02 + 0.96 * j / 4));
        const double pixel = (p.x - box.x) / box.width * size[0];
        // Raster lines count down from the top while page y grows upwards, so y is measured from
        // the top edge of the box.
        const double line = (box.y + box.height - p.y) / box.height * size[1];
        page.push_back(p);
        // A geotransform maps pixel and line by x = g0 + g1 * pixel + g2 * line and y = g3 + g4 *
        // pixel + g5 * line.
        world.emplace_back(gt[0] + gt[1] * pixel + gt[2] * line, gt[3] + gt[4] * pixel + gt[5] * line);
      }
    }
    // Latitude first, as cs2cs writes EPSG 4326; its geotransform has longitude first.
    std::vector<tq_point> latLon;
    if (c.projected) {
      // cs2cs turns the plane coordinates into latitude and longitude, so the expected degrees do
      // not come from the engine's own projection code.
      latLon = PDF::Test::RunCs2cs(folder, std::string("EPSG:") + c.epsg, "EPSG:4326", world);
    } else {
      for (const tq_point& w : world) latLon.emplace_back(w.y, w.x);
    }
    // Both lists are indexed side by side below. This also stops the test when cs2cs returned
    // fewer points than it was given.
    ASSERT_EQ(latLon.size(), page.size());
    double worstPlane = 0, worstGround = 0;
    for (size_t i = 0; i < page.size(); ++i) {
      // The provider is reused, so it is emptied to make every reading depend on one point alone.
      provider->Clear();
      provider->InsertPoint(0, page[i]);
      // The largest error over the grid is kept and checked once after the loop, which avoids a
      // failure message for each of 25 points.
      if (c.projected) {
        worstPlane = std::fmax(
            worstPlane, std::hypot(provider->GetValue(1) - world[i].x, provider->GetValue(2) - world[i].y));
      }
      worstGround = std::fmax(
          worstGround, GroundMetres(tq_point(provider->GetValue(9), provider->GetValue(10)), latLon[i]));
    }
    EXPECT_LT(worstPlane, 1);
    EXPECT_LT(worstGround, 1);

    // A distance corner to corner and the area of the quadrilateral of the grid's corners, whose
    // edges run along parallels and meridians (rhumb lines for Planimeter).
    const size_t quad[] = {0, 20, 24, 4};
    provider->Clear();
    for (size_t k : quad) provider->InsertPoint(provider->GetCount(), page[k]);
    std::ostringstream lines;
    // 17 significant digits carry a double through text without loss, so the outside tools measure
    // the same points as the engine.
    lines.precision(17);
    double perimeter = 0, planeArea = 0;
    for (size_t k = 0; k < 4; ++k) {
      const tq_point& a = world[quad[k]];
      const tq_point& b = world[quad[(k + 1) % 4]];
      perimeter += std::hypot(b.x - a.x, b.y - a.y);
      // The shoelace sum of the plane polygon. It is twice the signed area, so it is halved and
      // stripped of its sign where it is compared.
      planeArea += a.x * b.y - b.x * a.y;
      lines << latLon[quad[k]].x << ' ' << latLon[quad[k]].y << '\n';
    }
    // With four points the distance runs straight from the first to the last, not along the path,
    // so the expected value uses corners 0 and 3 of the quadrilateral.
    const double distance = provider->GetValue(3);
    const double area = provider->GetValue(5);
    if (c.projected) {
      EXPECT_NEAR(distance, std::hypot(world[quad[3]].x - world[0].x, world[quad[3]].y - world[0].y), 1);
      // The perimeter serves as the area tolerance: moving the whole outline by one metre changes
      // the area by roughly one metre times its length. It is the same one-metre bound as for the
      // points.
      EXPECT_NEAR(area, std::fabs(planeArea) / 2, perimeter);
    } else {
      const tq_point& a = latLon[0];
      const tq_point& b = latLon[quad[3]];
      std::ostringstream pair;
      pair.precision(17);
      pair << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n';
      // GeodSolve: azimuths and the distance; Planimeter: count, perimeter and area.
      const std::vector<double> geodesic = GeographicLib(folder, {"GeodSolve", "-i", "-p", "6"}, pair.str());
      const std::vector<double> polygon = GeographicLib(folder, {"Planimeter", "-R", "-p", "3"}, lines.str());
      ASSERT_EQ(geodesic.size(), 3u);
      ASSERT_EQ(polygon.size(), 3u);
      // The inverse solution prints two azimuths before the length, so the distance in metres is
      // the third number.
      EXPECT_NEAR(distance, geodesic[2], 1);
      // The sign of Planimeter's area depends on the direction round the polygon, hence the
      // absolute value. Its perimeter is again the tolerance for a shift of one metre.
      EXPECT_NEAR(area, std::fabs(polygon[2]), polygon[1]);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Read by gdalinfo, checked by qpdf

std::string OnePage() {
  // Objects are numbered by their place in the list, from 1, so the references 2 0 R and 3 0 R
  // hold only while the order stays catalog, page tree, page.
  return Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

// The vertices of the NEATLINE gdalinfo reports, without the closing one.
std::vector<tq_point> Neatline(const std::string& info) {
  std::smatch match;
  std::vector<tq_point> points;
  // Captures what stands between the double parentheses, which is one ring of vertices. Without a
  // NEATLINE the result is empty, and the size checks of the callers fail.
  if (!std::regex_search(info, match, std::regex("NEATLINE=POLYGON \\(\\(([^)]*)\\)\\)"))) return points;
  std::istringstream in(match[1].str());
  for (std::string pair; std::getline(in, pair, ',');) {
    // A vertex with no readable start leaves y as NaN, and NaN fails the near comparisons instead
    // of passing as a plausible coordinate.
    double x = NAN, y = NAN;
    std::istringstream(pair) >> x >> y;
    points.emplace_back(x, y);
  }
  // WKT closes a ring by repeating its first vertex. The size check keeps a ring of a single
  // vertex from being emptied.
  if (points.size() > 1 && points.front() == points.back()) points.pop_back();
  return points;
}

// The last EPSG code of the coordinate system, the system's own.
std::string Epsg(const std::string& info) {
  std::string code;
  // Two closing brackets before the line break mark an ID that ends its enclosing element too. The
  // regex is a named variable because the iterator keeps a pointer to it for the whole loop.
  const std::regex id("ID\\[\"EPSG\",(\\d+)\\]\\]\n");
  // Later matches overwrite earlier ones, so codes of inner elements give way to the one that
  // closes the coordinate system. No match gives an empty string.
  for (auto it = std::sregex_iterator(info.begin(), info.end(), id); it != std::sregex_iterator(); ++it)
    code = (*it)[1].str();
  return code;
}

TEST(MeasureFiles, GeoViewportWrittenByTheEngineIsReadByGdalinfo) {
  Testing::CTempFolder folder("measure-gdal");
  ASSERT_TRUE(folder.Ok());
  std::unique_ptr<CDom> dom = PDF::Test::Open(OnePage());
  ISmartPtr<IPageEx> hold;
  CPage* page = FirstPage(*dom, hold);
  ISmartPtr<CMeasureViewport> viewport = page->AddViewport();
  viewport->SetBBox(tq_rect(72, 72, 400, 600));
  viewport->SetName(u"Zürich");
  // True creates the measure and 2 makes it geospatial, which the cast confirms.
  ISmartPtr<IMeasure> measure = viewport->GetMeasure(true, 2);
  auto* geo = dynamic_cast<CMeasureGeospatial*>(measure.Get());
  ASSERT_NE(geo, nullptr);
  // An affine set of control points, so that any fit through them is exact.
  const tq_point local[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  CGeoPoints* points = geo->GetPoints();
  for (uint32_t i = 0; i < 4; ++i) {
    // The point has to be inserted before its longitude and latitude can be set at the same index.
    points->InsertPoint(i, local[i]);
    points->SetLongitude(i, 8.4 + 0.2 * local[i].x + 0.01 * local[i].y);
    points->SetLatitude(i, 47.3 + 0.1 * local[i].y);
    // The bounds are the same unit square as the control points, so the neatline in the file is
    // expected to have four vertices.
    geo->GetBounds()->InsertPoint(i, local[i]);
  }
  geo->GetGCS(true, false)->SetEPSG(4326);
  geo->SetLinearUnit(DisplayUnitKM);
  std::vector<tq_point> bounds(4), expected;
  for (uint32_t i = 0; i < 4; ++i) geo->GetBounds()->GetPoint(i, bounds[i]);
  // The engine's own fit supplies the expected neatline, in the order of the bounds. gdalinfo has
  // to report the same vertices in that order, not just the same shape.
  points->Interpolate(bounds, expected);

  const std::string path = folder.Write("geo.pdf", PDF::Test::Saved(*dom));
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  // An EXPECT and not an ASSERT: a complaint from qpdf is reported, and the test still goes on to
  // gdalinfo.
  EXPECT_EQ(check.status, 0) << check.output;
  const Testing::ProgramResult info = Testing::RunProgram({"gdalinfo", path}, false);
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(Epsg(info.output), "4326");
  const std::vector<tq_point> neatline = Neatline(info.output);
  ASSERT_EQ(neatline.size(), expected.size()) << info.output;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(neatline[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(neatline[i].y, expected[i].y, 1e-9) << i;
  }

  // The edits come back from the saved file.
  std::unique_ptr<CDom> reread = Sample::OpenDocumentFile(path.c_str());
  ISmartPtr<IPageEx> rereadPage;
  ISmartPtr<CMeasureViewport> back = FirstPage(*reread, rereadPage)->GetNextViewport(nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back->GetName().Get()), u"Zürich");
  tq_rect box;
  ASSERT_TRUE(back->GetBBox(box));
  EXPECT_EQ(box, tq_rect(72, 72, 400, 600));
  auto* again = dynamic_cast<CMeasureGeospatial*>(back->GetMeasure(false, 0).Get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetLinearUnit(), DisplayUnitKM);
  // Control point 2 is local (1, 1), so its longitude is 8.4 + 0.2 + 0.01 = 8.61.
  EXPECT_EQ(again->GetPoints()->GetLongitude(2), 8.61);
}

TEST(MeasureFiles, MapFrameWrittenByTheEngineIsReadByGdalinfoAsUtm) {
  Testing::CTempFolder folder("measure-frames");
  ASSERT_TRUE(folder.Ok());
  // The same frame is written in both notations, and gdalinfo must see the same system and
  // neatline either way.
  for (bool asStrings : {false, true}) {
    SCOPED_TRACE(asStrings ? "number strings" : "numbers");
    std::unique_ptr<CDom> dom = PDF::Test::Open(OnePage());
    ISmartPtr<IPageEx> hold;
    CPage* page = FirstPage(*dom, hold);
    ISmartPtr<OGC::CMapFrame> frame = page->GetMapFrames()->Add();
    frame->SetVersion(u"2.1");
    // A pure scale and shift: half a metre per page unit from an origin at 580000, 4400000. b and
    // c are 0, which is why the formulas below leave them out.
    const tq_matrix ctm(0.5, 0, 0, 0.5, 580000, 4400000);
    frame->SetCTM(ctm, asStrings);
    OGC::CGeoRegPoints* registration = frame->GetRegistration(true, asStrings);
    const tq_point device[] = {{10, 10}, {600, 780}};
    for (uint32_t i = 0; i < 2; ++i) {
      registration->InsertPoint(i, device[i]);
      // The ground points follow from the matrix, so matrix and registration agree: (10, 10) goes
      // to (580005, 4400005) and (600, 780) to (580300, 4400390).
      registration->SetGeoPoint(i, tq_point(ctm.a * device[i].x + ctm.e, ctm.d * device[i].y + ctm.f));
    }
    OGC::CPointsArray* neatline = frame->GetNeatline(true, asStrings);
    const tq_point corners[] = {{10, 10}, {600, 10}, {600, 780}, {10, 780}};
    for (uint32_t i = 0; i < 4; ++i) neatline->InsertPoint(i, corners[i]);
    ISmartPtr<OGC::CCoordRefSystem> projection = frame->GetProjection(true);
    // UT with datum WE, zone 18 and hemisphere N is what gdalinfo has to recognise as EPSG 32618.
    // The code itself is not written to the file, so these entries are its only source.
    projection->SetProjectionType(u"UT");
    projection->SetDatumName(u"WE");
    projection->SetZone(18);
    projection->SetHemisphere(u"N");

    const std::string path = folder.Write(asStrings ? "strings.pdf" : "numbers.pdf", PDF::Test::Saved(*dom));
    const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
    EXPECT_EQ(check.status, 0) << check.output;
    const Testing::ProgramResult info = Testing::RunProgram({"gdalinfo", path}, false);
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(Epsg(info.output), "32618");
    const std::vector<tq_point> seen = Neatline(info.output);
    ASSERT_EQ(seen.size(), 4u) << info.output;
    for (uint32_t i = 0; i < 4; ++i) {
      tq_point ours;
      neatline->GetPoint(i, ours);
      // The neatline is stored in page units and reported in metres of the projection, so the
      // stored points go through the matrix before they are compared. They are read back from the
      // frame, which covers the string notation too.
      EXPECT_NEAR(seen[i].x, ctm.a * ours.x + ctm.e, 1e-6) << i;
      EXPECT_NEAR(seen[i].y, ctm.d * ours.y + ctm.f, 1e-6) << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hostile files

// Everything the measurement code offers, on every viewport and frame of the first page; each
// step on its own, so that an error in one leaves the others to run.
void WalkMeasurement(CDom& dom) {
  // ErrorOf turns an engine error into a return value, which is dropped here: damaged data may
  // fail, and what counts is that the walk goes on and ends.
  const auto step = [](auto&& action) { ErrorOf(action); };
  ISmartPtr<IPageEx> hold;
  CPage* page = nullptr;
  step([&] { page = FirstPage(dom, hold); });
  if (!page) return;
  std::vector<ISmartPtr<CMeasureViewport>> viewports;
  step([&] { viewports = Viewports(page); });
  for (const ISmartPtr<CMeasureViewport>& vp : viewports) {
    tq_rect box;
    step([&] { vp->GetName(); });
    step([&] { vp->GetBBox(box); });
    ISmartPtr<IMeasure> measure;
    step([&] { measure = vp->GetMeasure(false, 0); });
    // A viewport without a usable measure is passed over and the walk carries on with the next
    // one.
    if (!measure) continue;
    if (auto* geo = dynamic_cast<CMeasureGeospatial*>(measure.Get())) {
      step([&] { return geo->GetLinearUnit() + geo->GetAreaUnit() + geo->GetAngleUnit(); });
      step([&] { geo->GetGCS(false, false)->GetRecords(); });
      step([&] { geo->GetPoints()->GetLatitude(0); });
      step([&] { geo->GetBounds()->GetCount(); });
    }
    if (auto* rl = dynamic_cast<CMeasureRectilinear*>(measure.Get())) {
      // The formatters are fetched without creating them, so absent ones are null and skipped.
      for (CMeasureFormatter* f : {rl->GetFormatsX(false), rl->GetFormatsD(false)}) {
        if (!f) continue;
        step([&] { f->GetAt(0)->GetPrecision(); });
        step([&] { FormatMeasurement(f, -1234.5678); });
        // 1e30 is beyond any 64-bit integer, so it reaches the limits of whatever splits a value
        // into digits and units; the call before it covers a negative value with a fraction.
        step([&] { FormatMeasurement(f, 1e30); });
      }
    }
    std::unique_ptr<IMeasureProvider> provider;
    step([&] { provider = measure->CreateProvider(); });
    if (!provider) continue;
    // Three points not in one line, for a box with an extent, give the distance, area and angle
    // kinds something to work on. Each insertion is its own step, so a refused point does not hold
    // back the others.
    for (const tq_point& p : {tq_point(box.x + 1, box.y + 1), tq_point(box.x + box.width / 2, box.y + 1),
                              tq_point(box.x + box.width / 2, box.y + box.height / 2)})
      step([&] { provider->InsertPoint(provider->GetCount(), p); });
    for (int32_t kind = 1; kind <= 10; ++kind) {
      // Value and format share one step because the format needs the value: when GetValue fails,
      // Format is not tried.
      step([&] {
        double value = provider->GetValue(kind);
        if (provider->CanFormat(kind)) provider->Format(kind, value);
      });
    }
  }
  OGC::CMapFrames* frames = page->GetMapFrames();
  // Stays 0 when the count cannot be read, so the loop over the frames does not run.
  uint32_t count = 0;
  step([&] { count = frames->GetCount(); });
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<OGC::CMapFrame> frame;
    step([&] { frame = frames->GetAt(i); });
    if (!frame) continue;
    tq_matrix m;
    step([&] { frame->GetCTM(m); });
    step([&] {
      OGC::CGeoRegPoints* r = frame->GetRegistration(false, false);
      tq_point p;
      // The null check sits in the loop condition because a frame may have no registration. An
      // error at one point ends this step, but the neatline and projection of the frame are still
      // visited.
      for (uint32_t j = 0; r && j < r->GetCount(); ++j) {
        r->GetDevicePoint(j, p);
        r->GetGeoPoint(j, p);
      }
      // Writing to the first point also sends a damaged element through the code that repairs or
      // extends it.
      if (r && r->GetCount()) r->SetGeoPoint(0, tq_point(1, 2));
    });
    step([&] {
      OGC::CPointsArray* n = frame->GetNeatline(false, true);
      tq_point p;
      for (uint32_t j = 0; n && j < n->GetCount(); ++j) n->GetPoint(j, p);
    });
    step([&] { frame->GetProjection(false); });
  }
  // Comes last because it changes the frame list that the loop above reads as it stands in the
  // file.
  step([&] { frames->Add(); });
}

TEST(MeasureFiles, HostileFilesEndQuicklyWithinBoundedMemory) {
  const std::vector<std::string> names = ManifestOf("hostile");
  // Guards against a missing or emptied manifest, with which the loop would run zero times and the
  // test would pass without checking a file.
  ASSERT_GE(names.size(), 10u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::unique_ptr<CDom> dom;
    ErrorOf([&] { dom = Sample::OpenDocumentFile(Fixture(name).c_str()); });
    // However damaged their measurement data is, these files must still open; a failure here stops
    // the test instead of skipping the file.
    ASSERT_NE(dom, nullptr);
    // The page is loaded first: reading the file is not what is measured here.
    ISmartPtr<IPageEx> hold;
    // `hold` keeps the loaded page alive through the measured walk, which looks the page up again
    // for itself.
    ErrorOf([&] { FirstPage(*dom, hold); });
    int64_t peak = 0;
    // CPU time is used, not elapsed time, so a busy machine does not fail the test. The heap peak
    // is taken inside the timed call, which lets a single walk yield both figures.
    const double seconds =
        Testing::CpuSeconds([&] { peak = Testing::HeapPeak::Of([&] { WalkMeasurement(*dom); }); });
    // One second of CPU time, stretched by a factor for builds that run under a sanitizer.
    EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    // The limit is 64 MiB, 67,108,864 bytes, for the walk alone.
    EXPECT_LT(peak, 64 << 20);
  }
  // A single frame dictionary is kept when a frame is added.
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(Fixture("lgi_single_dict.pdf").c_str());
  ISmartPtr<IPageEx> hold;
  OGC::CMapFrames* frames = FirstPage(*dom, hold)->GetMapFrames();
  EXPECT_EQ(frames->GetCount(), 0u);
  frames->Add();
  ASSERT_EQ(frames->GetCount(), 2u);
  // The description shows that the file's own frame sits at index 0 and the added one behind it.
  EXPECT_EQ(Text(frames->GetAt(0)->GetDescription().Get()), u"only");
  // 100,000 control points are refused, not solved.
  std::unique_ptr<CDom> many = Sample::OpenDocumentFile(Fixture("geo_many_points.pdf").c_str());
  ISmartPtr<IPageEx> manyPage;
  ISmartPtr<IMeasure> measure = FirstPage(*many, manyPage)->GetNextViewport(nullptr)->GetMeasure(false, 0);
  std::unique_ptr<IMeasureProvider> provider = measure->CreateProvider();
  // Creating the provider and adding a point succeed; the refusal comes with the first value that
  // needs the control points.
  provider->InsertPoint(0, tq_point(1, 1));
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(9); }), ErrorInvalidFormat);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
