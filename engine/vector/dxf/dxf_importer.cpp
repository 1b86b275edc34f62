/*
 * Draws entities into a content stream as they are read and wraps the result in a form. Import
 * sets up the form and graphics, then runs Read, the reader having been given this object as its
 * callback; OnEntity turns each supported entity into moves, lines, curves and closes. These
 * gather in m_segments and m_points until Flush writes or drops the whole outline. LWPOLYLINE does
 * this within one call, while POLYLINE keeps state in m_polyline, m_vertices and m_previousBulge
 * across its VERTEX records up to SEQEND. Once reading is over, the box is measured and the
 * content compressed.
 */
#include "engine/vector/dxf/dxf_importer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/fonts/programs/elliptical_arc.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/content/graphics/content_analyzer.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Content numbers are single precision: larger values cannot be written.
constexpr double kLargestCoordinate = 3.0e38;
// From this size on the form's content is compressed at the fastest level: text of coordinates
// comes out about a tenth larger in a quarter of the time, where the default level would take
// most of a large import.
constexpr uint64_t kFastFlateSize = uint64_t{1} << 20;

// Outlives the importer, which RunDXFImport destroys, so that LastDXFImportCounts can still
// answer; each thread sees its own imports.
thread_local DXFImportCounts t_counts;

// A NaN fails these comparisons too, so it counts as unusable along with infinities and oversized
// values.
bool Usable(const tq_point& p) {
  return std::fabs(p.x) <= kLargestCoordinate && std::fabs(p.y) <= kLargestCoordinate;
}

// An extrusion of 0, 0, -1 (what CAD programs write for mirrored arcs, circles and polylines)
// turns the entity's plane over: its x axis points the other way.
double MirrorOf(const DXF::CEntityBase& entity) {
  const DXF::Point3& n = entity.extrusion;
  return n.z < 0 && std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 ? -1.0 : 1.0;
}

}  // namespace

CDXFImporter::CDXFImporter(IObjectFactory* factory, IDOMService* dom, IStream* stream)
    : DXF::CDXFReader(stream, this), m_factory(factory), m_dom(dom), m_first(0, 0), m_previous(0, 0) {}

CDXFImporter::~CDXFImporter() = default;

// The angle in radians from the x axis, between -pi and pi: acos gives 0 to pi, and the sign of dy
// picks the half. From (0, 0) to (0, -2) it is -pi / 2. Points that coincide give 0, and the clamp
// keeps rounding from pushing the cosine out of acos's domain.
double CDXFImporter::VectorAngle(const tq_point& from, const tq_point& to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return 0;
  const double angle = std::acos(std::clamp(dx / length, -1.0, 1.0));
  return dy < 0 ? -angle : angle;
}

int32_t CDXFImporter::Import() {
  IStreamObject* stream =
      m_factory->CreateStream(m_factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  stream->Set("Type", m_factory->CreateName("XObject", true, false));
  stream->Set("Subtype", m_factory->CreateName("Form", true, false));
  m_form = stream;
  IDictionary* resources = GetOrCreateSubDictionary(stream, "Resources", false, {});
  CContentResources* resourceSet = CContentResources::FromDictionary(resources, stream);
  m_graphics = MakeRef<Content::CPDFGraphics>(resourceSet, nullptr);
  m_counts = {};
  t_counts = {};
  try {
    Read();
  } catch (...) {
    t_counts = m_counts;
    throw;
  }
  // A polyline that the drawing leaves without its SEQEND is not drawn.
  m_polyline = nullptr;
  t_counts = m_counts;

  auto analyser = MakeRef<CAnalizeState>(resourceSet, AnalyzeFormContent);
  analyser->Analyze(m_graphics->GetContentStream(), tq_rect(0, 0, 0, 0));
  tq_rect box(0, 0, 595.2755905511812, 841.8897637795276);
  tq_rect painted;
  if (analyser->GetBBox(painted)) box = painted;
  stream->Set("BBox", RectToArray(m_factory, box));
  ISmartPtr<IStream> bytes = m_graphics->WriteTo();
  CreateFlateStream(m_dom, bytes.Get(), m_form,
                    bytes->GetSize() >= kFastFlateSize ? FlateEffort::Fast : FlateEffort::Default);
  return m_result;
}

// Mirroring happens as points are stored here, in Line and in Curves. Callers pass the entity's
// own coordinates, and m_first and m_previous stay unmirrored; mirroring them earlier as well
// would cancel out.
void CDXFImporter::Move(const tq_point& p) {
  m_segments.Append({0, m_points.Count()});
  m_points.Append(tq_point(p.x * m_mirror, p.y));
}

void CDXFImporter::Line(const tq_point& p) {
  m_segments.Append({1, m_points.Count()});
  m_points.Append(tq_point(p.x * m_mirror, p.y));
}

void CDXFImporter::Curves(const tq_array<tq_point>& points) {
  // A lone end point stands for a line; otherwise three points a piece.
  if (points.Count() == 1) {
    Line(points[0]);
    return;
  }
  for (uint32_t i = 0; i + 3 <= points.Count(); i += 3) {
    m_segments.Append({2, m_points.Count()});
    for (uint32_t k = 0; k < 3; ++k) m_points.Append(tq_point(points[i + k].x * m_mirror, points[i + k].y));
  }
}

void CDXFImporter::Close() { m_segments.Append({3, 0}); }

// A move alone paints nothing, so at least two segments are needed. Both lists are emptied whether
// or not the outline was written, which gives the next entity a fresh start.
bool CDXFImporter::Flush() {
  bool usable = m_segments.Count() > 1;
  for (const tq_point& p : m_points) usable = usable && Usable(p);
  if (usable) {
    for (const Segment& s : m_segments) {
      switch (s.kind) {
        case 0:
          m_graphics->MoveTo(m_points[s.first]);
          break;
        case 1:
          m_graphics->LineTo(&m_points[s.first], 1);
          break;
        case 2:
          m_graphics->CurveTo(&m_points[s.first], 3);
          break;
        default:
          m_graphics->ClosePath(true);
          break;
      }
    }
    m_graphics->EndPath(3);
    ++m_counts.drawn;
  }
  m_segments.SetCount(0);
  m_points.SetCount(0);
  return usable;
}

// Bulge is the tangent of a quarter of the included angle, its sign the direction of turn. From
// (0, 0) to (2, 0) with bulge 1, half is pi / 2, the radius 1 and t 0, which puts the centre at
// (1, 0); start is pi, end 0, and the sweep of -pi becomes pi, a counterclockwise half circle.
void CDXFImporter::DrawBulgeArc(const tq_point& from, const tq_point& to, double bulge) {
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  const double half = 2 * std::atan(bulge);  // half the included angle
  const double sine = std::sin(half);
  // Equal ends, or a bulge that is no number, leave nothing to divide by: the segment is straight.
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(bulge) || std::fabs(sine) < 1e-12) {
    Line(to);
    return;
  }
  // The radius keeps the sign of the sine here, so that a negative bulge puts the centre in the
  // right place; only the arc itself needs the absolute value.
  double radius = length / (2 * sine);
  const double t = VectorAngle(from, to) + kPi / 2 - half;
  const tq_point centre(from.x + radius * std::cos(t), from.y + radius * std::sin(t));
  radius = std::fabs(radius);
  double start = VectorAngle(centre, from), end = VectorAngle(centre, to);
  if (start < 0) start += 2 * kPi;
  if (end < 0) end += 2 * kPi;
  double sweep = bulge >= 0 ? end - start : start - end;
  if (sweep < 0) sweep += 2 * kPi;
  tq_array<tq_point> arc;
  AppendEllipseArc(centre, tq_point(radius, radius), bulge >= 0, arc, start, sweep);
  // An arc too flat for a curve piece still reaches its vertex.
  if (arc.Count() < 3) {
    Line(to);
    return;
  }
  // Rounding may leave the computed end slightly off, so the vertex itself replaces it and the
  // next segment joins exactly.
  arc[arc.Count() - 1] = to;
  Curves(arc);
}

void CDXFImporter::Vertex(const tq_point& p, double bulge) {
  if (m_vertices == 0) {
    Move(p);
    m_first = p;
  } else if (m_previousBulge == 0) {
    Line(p);
  } else {
    DrawBulgeArc(m_previous, p, m_previousBulge);
  }
  // A bulge describes the segment that leaves its vertex, so it is stored and used when the next
  // vertex or the closing arrives.
  m_previous = p;
  m_previousBulge = bulge;
  ++m_vertices;
}

void CDXFImporter::EndPolyline(bool closed) {
  if (closed) {
    // A straight closing edge needs no line, since closing the path draws it; an arc back to the
    // first vertex must be written out.
    if (m_previousBulge != 0) DrawBulgeArc(m_previous, m_first, m_previousBulge);
    Close();
  }
  Flush();
  m_vertices = 0;
  m_previousBulge = 0;
}

void CDXFImporter::OnEntity(DXF::IEntity* entity) {
  const int32_t kind = entity->GetKind();
  ++m_counts.read;
  if (kind >= 0 && kind < DXF::KindCount) ++m_counts.byKind[kind];
  // This cast relies on the reader passing records derived from CEntityBase, and those below on
  // GetKind naming the real type.
  auto& base = static_cast<DXF::CEntityBase&>(*entity);
  switch (kind) {
    case DXF::KindLine: {
      const auto& line = static_cast<DXF::LineEntity&>(base);
      // Line ends are world coordinates: the extrusion does not move them.
      m_mirror = 1;
      Move(tq_point(line.point.x, line.point.y));
      Line(tq_point(line.end.x, line.end.y));
      Flush();
      break;
    }
    case DXF::KindCircle: {
      const auto& circle = static_cast<DXF::CircleEntity&>(base);
      m_mirror = MirrorOf(base);
      const tq_point centre(circle.point.x, circle.point.y);
      const double r = circle.radius;
      Move(tq_point(centre.x + r, centre.y));
      tq_array<tq_point> arc;
      AppendEllipseArc(centre, tq_point(r, r), true, arc, 0, 2 * kPi);
      Curves(arc);
      Close();
      Flush();
      break;
    }
    case DXF::KindArc: {
      const auto& a = static_cast<DXF::ArcEntity&>(base);
      m_mirror = MirrorOf(base);
      const tq_point centre(a.point.x, a.point.y);
      double sweep = a.endAngle - a.startAngle;
      // A range across 0 gives a negative difference: 350 to 10 is -340, then 20.
      if (sweep < 0) sweep += 360;
      // Angles beyond one turn are reduced: 400 to 10 gives -390, then -30 and finally 330.
      // Exactly 360 is kept as a full circle.
      if (sweep < 0 || sweep > 360) sweep = std::fmod(sweep, 360.0) + (std::fmod(sweep, 360.0) < 0 ? 360 : 0);
      const double start = a.startAngle * kPi / 180;
      Move(tq_point(centre.x + a.radius * std::cos(start), centre.y + a.radius * std::sin(start)));
      tq_array<tq_point> arc;
      AppendEllipseArc(centre, tq_point(a.radius, a.radius), true, arc, start, sweep * kPi / 180);
      Curves(arc);
      Flush();
      break;
    }
    case DXF::KindLWPolyline: {
      const auto& poly = static_cast<DXF::LWPolylineEntity&>(base);
      const size_t n = std::min(poly.x.size(), poly.y.size());
      if (n == 0) break;
      m_mirror = MirrorOf(base);
      m_vertices = 0;
      m_previousBulge = 0;
      for (size_t i = 0; i < n; ++i)
        Vertex(tq_point(poly.x[i], poly.y[i]), i < poly.bulge.size() ? poly.bulge[i] : 0);
      EndPolyline((poly.flags & 1) != 0);
      break;
    }
    case DXF::KindPolyline:
      // Vertices follow as records of their own, so the header is held until SEQEND for its
      // closing flag, and its mirroring is set for them now. An earlier polyline still open is
      // dropped.
      m_polyline = ISmartPtr<DXF::IEntity>(entity);
      m_mirror = MirrorOf(base);
      m_vertices = 0;
      m_previousBulge = 0;
      m_segments.SetCount(0);
      m_points.SetCount(0);
      break;
    case DXF::KindVertex:
      if (m_polyline) {
        const auto& v = static_cast<DXF::VertexEntity&>(base);
        Vertex(tq_point(v.point.x, v.point.y), v.bulge);
      }
      break;
    case DXF::KindSeqEnd:
      if (m_polyline && m_vertices > 0)
        EndPolyline((static_cast<DXF::PolylineEntity&>(*m_polyline).flags & 1) != 0);
      m_polyline = nullptr;
      m_segments.SetCount(0);
      m_points.SetCount(0);
      m_vertices = 0;
      break;
    default:
      break;
  }
}

IStreamObject* RunDXFImport(IObjectFactory* factory, IDOMService* dom, IStream* stream, uint32_t resolution) {
  auto importer = std::make_unique<CDXFImporter>(factory, dom, stream);
  importer->Import();
  IStreamObject* form = importer->GetForm();
  if (importer->Counts().drawn == 0) ThrowEngineError(ErrorInvalidFormat);
  if (resolution != 0 && resolution != 72) {
    // At 144 units per inch the scale is 0.5, so 288 drawing units become 144 form units, or two
    // inches.
    const double scale = 72.0 / resolution;
    IArray* matrix = factory->CreateArray(false);
    for (double value : {scale, 0.0, 0.0, scale, 0.0, 0.0})
      matrix->Add(factory->CreateNumeric(value, true, false));
    form->Set("Matrix", matrix);
  }
  return form;
}

const DXFImportCounts& LastDXFImportCounts() { return t_counts; }

}  // namespace PDF
}  // namespace TQ
