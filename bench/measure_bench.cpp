// Measurement in bulk: 100,000 geodesic distances, 100,000 forward projections (UTM zone 18),
// interpolating 100,000 points between 16 control points of a geospatial measure (target: under
// 50 ms), and FormatMeasurement through a feet-and-inches chain (target: 1 us a value or less).
// The pairs and points are read from TQ_MEASURE_FILES (bench/measure_compare.sh writes them and
// times GeodSolve and cs2cs on the same ones); without it they are made here.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/measure/geo_system_records.h"
#include "engine/pdf/document/measure/map_projections.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_providers.h"
#include "engine/pdf/document/measure/measure_rectilinear.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// Four bulk operations of the measure code are timed here, one benchmark function each, with all
// input prepared before the timed loop. The coordinate lists are function-local statics, built on
// first use and shared by later calls; numbers read from the files come first and a generator with
// a fixed seed fills the rest. The interpolation and formatting cases write a one-page PDF in
// memory, open it and go from page to viewport to measure, then cast to the concrete class they
// need. The raw pointers they take are used while the document and its measure are still in scope.
constexpr size_t kCount = 100000;
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;

std::string FilePath(const char* name) {
  const char* dir = std::getenv("TQ_MEASURE_FILES");
  // An unset or empty variable gives an empty path, which no ifstream can open; the callers' read
  // loops then end at once and every point is generated.
  return dir && *dir ? std::string(dir) + "/" + name : std::string();
}

// Pairs as (longitude, latitude) points; the files hold "lat1 lon1 lat2 lon2" lines.
const std::vector<std::pair<tq_point, tq_point>>& Pairs() {
  static const std::vector<std::pair<tq_point, tq_point>> pairs = [] {
    std::vector<std::pair<tq_point, tq_point>> out;
    std::ifstream in(FilePath("pairs.txt"));
    // The file has latitude first but a point takes longitude first, so the line "40 -75 41 -73"
    // becomes (-75, 40) and (-73, 41). Reading ends at the first text that is not a number.
    double lat1, lon1, lat2, lon2;
    while (in >> lat1 >> lon1 >> lat2 >> lon2) out.emplace_back(tq_point(lon1, lat1), tq_point(lon2, lat2));
    // Only the shortfall is drawn: a file of 30,000 pairs gets 70,000 more, while one with more
    // than kCount pairs is used whole. The seed is fixed, so repeated runs of one build time the
    // same pairs.
    std::mt19937_64 random(57);
    // Longitudes of drawn pairs differ by at most 120 degrees, so none are near opposite ends of
    // the globe, where geodesic solutions are hardest.
    std::uniform_real_distribution<double> lat(-60, 60), lon(-60, 60);
    while (out.size() < kCount)
      out.emplace_back(tq_point(lon(random), lat(random)), tq_point(lon(random), lat(random)));
    return out;
  }();
  return pairs;
}

// "lon lat" lines near the central meridian of zone 18.
const std::vector<tq_point>& Positions() {
  static const std::vector<tq_point> points = [] {
    std::vector<tq_point> out;
    std::ifstream in(FilePath("lonlat.txt"));
    double lon, lat;
    while (in >> lon >> lat) out.emplace_back(lon, lat);
    std::mt19937_64 random(58);
    // Zone 18 has its central meridian at 18 * 6 - 183 = -75 degrees, so the drawn longitudes
    // cover the zone's full width, 3 degrees to each side.
    std::uniform_real_distribution<double> dLon(-78, -72), dLat(-60, 75);
    while (out.size() < kCount) out.emplace_back(dLon(random), dLat(random));
    return out;
  }();
  return points;
}

void GeodesicDistances(benchmark::State& state) {
  const auto& pairs = Pairs();
  for (auto _ : state) {
    // One iteration covers the whole list, so 50 ms for 100,000 pairs means 0.5 us each. The sum
    // gives every result a use; without it and DoNotOptimize the compiler could drop the work.
    double sum = 0;
    // The second argument is the shorter semi-axis, about 6356752.314, derived from kA and kF so
    // that the three ellipsoid values agree.
    for (const auto& [a, b] : pairs) sum += GeodesicDistance(kA, kA * (1 - kF), kF, a, b);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(GeodesicDistances)->Unit(benchmark::kMillisecond);

void ForwardProjections(benchmark::State& state) {
  // Deriving the records and creating the projection stay outside the loop, so only the Forward
  // calls are timed.
  const GeoSystemRecords records = DeriveGeoSystemRecords(32618, {});
  std::unique_ptr<IMapProj> projection =
      CreateMapProjection(records.ellipsoid, records.projection, records.projectionKind);
  const auto& points = Positions();
  for (auto _ : state) {
    double sum = 0;
    tq_point out;
    for (const tq_point& p : points) {
      projection->Forward(p, out);
      sum += out.x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(ForwardProjections)->Unit(benchmark::kMillisecond);

// A page whose viewport measure has 16 control points on a 4 x 4 grid.
std::string GridFile() {
  // Both lists are filled in the same loop because the n-th local point belongs to the n-th
  // geographic one. LPTS has x first, GPTS latitude first: i = 3, j = 1 gives "1.000000 0.333333"
  // and "47.109000 8.300000". The 0.003 per column tilts the rows, so latitude depends on both
  // local coordinates.
  std::string lpts, gpts;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      lpts += std::to_string(i / 3.0) + " " + std::to_string(j / 3.0) + " ";
      gpts += std::to_string(47 + j * 0.1 + i * 0.003) + " " + std::to_string(8 + i * 0.1) + " ";
    }
  }
  return Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /VP [<< /BBox [0 0 612 792]"
                           " /Measure << /Subtype /GEO /GPTS [" +
                               gpts + "] /LPTS [" + lpts +
                               "] /GCS << /Type /GEOGCS /EPSG 4326 >> >> >>] >>"});
}

void Interpolate(benchmark::State& state) {
  const std::string bytes = GridFile();
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory->Rewind();
  std::unique_ptr<CDom> dom = Sample::OpenDocument(ISmartPtr<IStream>(memory.Get()));
  ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
  ISmartPtr<CMeasureViewport> viewport = dynamic_cast<CPage*>(page.Get())->GetNextViewport(nullptr);
  ISmartPtr<IMeasure> measure = viewport->GetMeasure(false, 0);
  // This cast matches the /GEO subtype written by GridFile; a measure of another class would give
  // a null pointer here.
  CGeoPoints* controls = dynamic_cast<CMeasureGeospatial*>(measure.Get())->GetPoints();
  std::vector<tq_point> local(kCount), geographic;
  std::mt19937_64 random(59);
  // The control points span the unit square, so these positions all lie within the grid and none
  // needs extrapolation.
  std::uniform_real_distribution<double> unit(0, 1);
  for (tq_point& p : local) p = tq_point(unit(random), unit(random));
  for (auto _ : state) {
    controls->SetChanged();  // the model is built in every run, as after an edit
    controls->Interpolate(local, geographic);
    benchmark::DoNotOptimize(geographic.data());
  }
  state.counters["points"] = static_cast<double>(kCount);
}
BENCHMARK(Interpolate)->Unit(benchmark::kMillisecond);

void FormatValues(benchmark::State& state) {
  // The /D array is the chain: whole feet, then the remainder times 12 in inches with a fraction
  // in sixteenths. For 1234.5678 that is 1234 ft, 0.5678 * 12 = 6.8136 in, and 0.8136 * 16 =
  // 13.02, so 6 13/16 in.
  const std::string bytes =
      Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /VP [<< /BBox [0 0 612 792] "
                        "/Measure << /Subtype /RL"
                        " /X [<< /C 0.5 /U (ft) >>] /D [<< /C 1 /U (ft) /RT (.) >> << /C 12 /U (in) /F /F /D "
                        "16 >>] >> >>] >>"});
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory->Rewind();
  std::unique_ptr<CDom> dom = Sample::OpenDocument(ISmartPtr<IStream>(memory.Get()));
  ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
  ISmartPtr<CMeasureViewport> viewport = dynamic_cast<CPage*>(page.Get())->GetNextViewport(nullptr);
  ISmartPtr<IMeasure> measure = viewport->GetMeasure(false, 0);
  CMeasureFormatter* formats = dynamic_cast<CMeasureRectilinear*>(measure.Get())->GetFormatsD(false);
  double value = 1234.5678;
  for (auto _ : state) {
    ISmartPtr<IStr> text = FormatMeasurement(formats, value);
    benchmark::DoNotOptimize(text.Get());
    // The value moves on so that successive calls format different numbers.
    value += 0.37;
  }
}
// With no unit set the time is reported in nanoseconds, so the target reads as 1000.
BENCHMARK(FormatValues);

}  // namespace

BENCHMARK_MAIN();
