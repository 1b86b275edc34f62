/*
 * Parses the command line, opens the document and writes one JSON line per measurement viewport of
 * the page, then one per map frame. PrintViewport and PrintFrame each build their whole line as a
 * string before writing it, using the small helpers that turn numbers, points, boxes and engine
 * strings into JSON. The points from the command line are parsed once and given unchanged to the
 * measure of each viewport, so the printed values can be compared between viewports. Apart from
 * those raised inside Values, engine exceptions pass through RunMeasure to its caller.
 */
#include "samples/measure_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// Full precision, so that a peer's numbers can be compared; null for what JSON cannot hold.
std::string Number(double v) {
  if (!std::isfinite(v)) return "null";
  char text[40];
  // Seventeen significant digits are enough to read any double back exactly. Negative zero
  // compares equal to 0, so it takes the first branch and prints as 0, not -0.
  std::snprintf(text, sizeof text, "%.17g", v == 0 ? 0.0 : v);
  return text;
}

std::string Text(IStr* text) { return text ? JsonText(std::u16string_view(text->GetText())) : "null"; }

std::string Point(const tq_point& p) { return "[" + Number(p.x) + ", " + Number(p.y) + "]"; }

// Prints two corners rather than a corner and a size: x 10, y 20, width 30 and height 40 give [10,
// 20, 40, 60].
std::string Box(const tq_rect& box) {
  return "[" + Number(box.x) + ", " + Number(box.y) + ", " + Number(box.x + box.width) + ", " +
         Number(box.y + box.height) + "]";
}

// "x,y;x,y" into points; false for anything else.
bool ParsePoints(const char* text, std::vector<tq_point>& points) {
  const char* at = text;
  while (*at) {
    char* end = nullptr;
    const double x = std::strtod(at, &end);
    // strtod leaves end at its start when it reads no number, so this refuses a missing x as well
    // as a missing comma.
    if (end == at || *end != ',') return false;
    at = end + 1;
    const double y = std::strtod(at, &end);
    // The finite test is needed because strtod also accepts words such as "inf" and "nan".
    if (end == at || !std::isfinite(x) || !std::isfinite(y)) return false;
    points.emplace_back(x, y);
    at = end;
    if (*at == ';') {
      // Stepping over the separator lets "1,2;" pass with one point, since the loop then meets the
      // end of the text.
      ++at;
    } else if (*at) {
      return false;
    }
  }
  // An empty text never enters the loop and is refused here. On any false result the vector may
  // already hold the points read so far, so the caller must not use them.
  return !points.empty();
}

std::string Units(PDF::CMeasureRectilinear* rl) {
  std::string out = "{";
  // This array and formats are read with the same index, so their order must stay the same.
  const char* keys[] = {"X", "Y", "D", "A", "T", "S"};
  PDF::CMeasureFormatter* formats[] = {rl->GetFormatsX(false), rl->GetFormatsY(false),
                                       rl->GetFormatsD(false), rl->GetFormatsA(false),
                                       rl->GetFormatsT(false), rl->GetFormatsS(false)};
  // Tracks whether an entry was printed, which the index can't tell because null formats are
  // skipped: with only Y and D present, the comma must come before D and not before Y.
  bool first = true;
  for (int i = 0; i < 6; ++i) {
    if (!formats[i]) continue;
    out += std::string(first ? "" : ", ") + "\"" + keys[i] + "\": [";
    first = false;
    for (uint32_t j = 0; j < formats[i]->GetCount(); ++j) {
      // A null unit is written as null instead of being dropped, so the others keep their
      // positions in the array.
      ISmartPtr<PDF::CMeasureUnit> unit = formats[i]->GetAt(j);
      if (j) out += ", ";
      out += unit ? "{\"label\": " + Text(unit->GetLabel().Get()) +
                        ", \"factor\": " + Number(unit->GetFactor()) +
                        ", \"form\": " + std::to_string(unit->GetFormat()) + "}"
                  : "null";
    }
    out += "]";
  }
  return out + "}";
}

std::string CoordSystem(PDF::CGeoCoordSystem* system) {
  if (!system) return "null";
  const PDF::GeoSystemRecords& records = system->GetRecords();
  const double a = records.ellipsoid[PDF::kEllipsoidSemiMajor];
  const double inverseFlattening = records.ellipsoid[PDF::kEllipsoidInvFlattening];
  return "{\"epsg\": " + std::to_string(system->GetEPSG()) +
         ", \"projected\": " + (system->IsProjected() ? "true" : "false") + ", \"a\": " + Number(a) +
         ", \"inverse_flattening\": " + Number(inverseFlattening) +
         ", \"projection\": " + std::to_string(records.projectionKind) + "}";
}

// Every value kind the measure supports for the points, with its text where it has one.
std::string Values(PDF::IMeasure* measure, const std::vector<tq_point>& points) {
  // A new provider for each call keeps the points of one viewport out of the values of the next.
  std::unique_ptr<PDF::IMeasureProvider> provider = measure->CreateProvider();
  for (const tq_point& p : points) {
    try {
      // Inserting at the current count appends, so the points keep their command-line order. One
      // refused point ends the whole result with a single error object.
      provider->InsertPoint(provider->GetCount(), p);
    } catch (const IException& e) {
      return "{\"error\": " + JsonString(EngineErrorText(e.GetCode())) + "}";
    }
  }
  std::string out = "{";
  bool first = true;
  // The kind number itself becomes the JSON key. A kind that needs more points than were given is
  // left out, so the set of keys depends on the length of the list.
  for (int32_t kind = 1; kind <= 10; ++kind) {
    if (!provider->HasEnoughPoints(kind)) continue;
    out += std::string(first ? "" : ", ") + "\"" + std::to_string(kind) + "\": ";
    first = false;
    try {
      double value = provider->GetValue(kind);
      out += "{\"value\": " + Number(value);
      if (provider->CanFormat(kind)) out += ", \"text\": " + Text(provider->Format(kind, value).Get());
      out += "}";
    } catch (const IException& e) {
      out += "{\"error\": " + JsonString(EngineErrorText(e.GetCode())) + "}";
    }
  }
  return out + "}";
}

void PrintViewport(PDF::CMeasureViewport* viewport, const std::vector<tq_point>& points) {
  tq_rect box{};
  const bool hasBox = viewport->GetBBox(box);
  std::string line = "{\"viewport\": {\"box\": " + (hasBox ? Box(box) : std::string("null")) +
                     ", \"name\": " + Text(viewport->GetName().Get());
  ISmartPtr<PDF::IMeasure> measure = viewport->GetMeasure(false, 0);
  // The class of the measure decides which fields follow. A viewport without a measure gets a null
  // kind and, further down, no values.
  if (!measure) {
    line += ", \"kind\": null";
  } else if (auto* rl = dynamic_cast<PDF::CMeasureRectilinear*>(measure.Get())) {
    tq_point origin;
    line += ", \"kind\": \"RL\", \"ratio\": " + Text(rl->GetRatio().Get()) + ", \"units\": " + Units(rl) +
            ", \"origin\": " + (rl->GetOrigin(origin) ? Point(origin) : std::string("null"));
  } else if (auto* geo = dynamic_cast<PDF::CMeasureGeospatial*>(measure.Get())) {
    line += ", \"kind\": \"GEO\", \"units\": [" + std::to_string(geo->GetLinearUnit()) + ", " +
            std::to_string(geo->GetAreaUnit()) + ", " + std::to_string(geo->GetAngleUnit()) +
            "], \"gcs\": " + CoordSystem(geo->GetGCS(false, false).Get()) +
            ", \"dcs\": " + CoordSystem(geo->GetDCS(false, false).Get()) + ", \"control_points\": [";
    PDF::CGeoPoints* controls = geo->GetPoints();
    for (uint32_t i = 0; i < controls->GetCount(); ++i) {
      tq_point local;
      controls->GetPoint(i, local);
      // Both notations of a control point are read with the same index: its local position and its
      // latitude and longitude.
      line += std::string(i ? ", " : "") + "{\"local\": " + Point(local) +
              ", \"lat\": " + Number(controls->GetLatitude(i)) +
              ", \"lon\": " + Number(controls->GetLongitude(i)) + "}";
    }
    line += "]";
  }
  if (measure && !points.empty()) line += ", \"values\": " + Values(measure.Get(), points);
  line += "}}\n";
  // Writing once at the end means that an exception while the line is being built leaves no
  // partial line on stdout.
  std::fputs(line.c_str(), stdout);
}

std::string CrsText(OGC::CCoordRefSystem* system) {
  if (!system) return "null";
  return "{\"type\": " + Text(system->GetProjectionType().Get()) +
         ", \"datum\": " + Text(system->GetDatumName().Get()) +
         ", \"zone\": " + std::to_string(system->GetZone()) +
         ", \"hemisphere\": " + Text(system->GetHemisphere().Get()) +
         ", \"units\": " + Text(system->GetUnits().Get()) + "}";
}

void PrintFrame(OGC::CMapFrame* frame) {
  tq_matrix ctm;
  const bool hasCtm = frame->GetCTM(ctm);
  std::string line = "{\"frame\": {\"version\": " + Text(frame->GetVersion().Get()) +
                     ", \"description\": " + Text(frame->GetDescription().Get()) + ", \"ctm\": ";
  // The matrix is read only if GetCTM reported success; otherwise ctm holds nothing usable and
  // null is printed.
  line += hasCtm ? "[" + Number(ctm.a) + ", " + Number(ctm.b) + ", " + Number(ctm.c) + ", " + Number(ctm.d) +
                       ", " + Number(ctm.e) + ", " + Number(ctm.f) + "]"
                 : std::string("null");
  line += ", \"control_points\": [";
  // Without a registration the array stays empty but is still present, and the neatline below is
  // treated alike.
  if (OGC::CGeoRegPoints* registration = frame->GetRegistration(false, false)) {
    for (uint32_t i = 0; i < registration->GetCount(); ++i) {
      tq_point device, world;
      registration->GetDevicePoint(i, device);
      registration->GetGeoPoint(i, world);
      line +=
          std::string(i ? ", " : "") + "{\"page\": " + Point(device) + ", \"world\": " + Point(world) + "}";
    }
  }
  line += "], \"neatline\": [";
  if (OGC::CPointsArray* neatline = frame->GetNeatline(false, false)) {
    for (uint32_t i = 0; i < neatline->GetCount(); ++i) {
      tq_point p;
      neatline->GetPoint(i, p);
      line += std::string(i ? ", " : "") + Point(p);
    }
  }
  // The temporaries returned here live until the end of the full expression, so the raw pointers
  // stay valid while CrsText reads them.
  line += "], \"projection\": " + CrsText(frame->GetProjection(false).Get()) +
          ", \"display\": " + CrsText(frame->GetDisplay(false).Get()) + "}}\n";
  std::fputs(line.c_str(), stdout);
}

}  // namespace

int RunMeasure(int argc, char** argv) {
  // Four arguments are the program, the command, the file and the page; "--points" and its list
  // make six.
  if (argc != 4 && argc != 6) return kUsageError;
  const std::optional<uint32_t> page = ParseNumber(argv[3]);
  // Page 0 must be refused here, because the index below is the page less one and would wrap
  // around.
  if (!page || *page == 0) return kUsageError;
  std::vector<tq_point> points;
  if (argc == 6 && (std::strcmp(argv[4], "--points") != 0 || !ParsePoints(argv[5], points)))
    return kUsageError;

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CPages* pages = doc->GetDom().GetDocProps()->GetPageTree();
  if (*page > pages->GetCount()) {
    std::fprintf(stderr, "orvane: the file has %u pages\n", pages->GetCount());
    return 1;
  }
  // Holds the page for the rest of the function, since pageObject is only a raw pointer into it.
  // Page 3 on the command line is index 2 here.
  ISmartPtr<PDF::IPageEx> held = pages->GetPage(*page - 1);
  auto* pageObject = dynamic_cast<PDF::CPage*>(held.Get());
  if (!pageObject) ThrowEngineError(ErrorInvalidFormat);
  // Null asks for the first viewport and a null result ends the walk. The old viewport is still
  // held while it is passed in to find its successor.
  for (ISmartPtr<PDF::CMeasureViewport> viewport = pageObject->GetNextViewport(nullptr); viewport;
       viewport = pageObject->GetNextViewport(viewport.Get())) {
    PrintViewport(viewport.Get(), points);
  }
  OGC::CMapFrames* frames = pageObject->GetMapFrames();
  for (uint32_t i = 0; i < frames->GetCount(); ++i) PrintFrame(frames->GetAt(i).Get());
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
