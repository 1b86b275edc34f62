// Markers of the SVG importer: the marker elements a path, line, polyline or polygon names are
// drawn at the ends of its segments (the first vertex takes marker-start, the last marker-end,
// every other marker-mid), turned along the path under orient auto, scaled by the stroke width
// under markerUnits strokeWidth, and clipped to their viewport unless their overflow is visible.

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/vector/svg/svg_importer.h"
#include "engine/vector/svg/svg_style.h"
#include "engine/vector/svg/svg_values.h"

namespace TQ::PDF {

namespace {

using SVG::Begins;
using SVG::Equal;

// The direction of a segment where it starts and where it ends; a segment whose points all
// coincide has none.
struct Segment {
  tq_point end;
  tq_point out;  // direction leaving the segment's start
  tq_point in;   // direction arriving at its end
  bool directed = false;
};

struct Figure {
  tq_point start;
  std::vector<Segment> segments;
  bool closed = false;
};

bool NonZero(const tq_point& v) { return v.x != 0 || v.y != 0; }

tq_point Minus(const tq_point& a, const tq_point& b) { return tq_point(a.x - b.x, a.y - b.y); }

// Collects the figures of a shape's geometry with one segment per drawing call: an arc, which
// arrives as one run of curves, stays one segment, so that its inner joins carry no marker.
class CSegmentSink final : public CRefCounter<Graphics::IPathSaver> {
 public:
  std::vector<Figure>& Figures() { return m_figures; }

  void SetTransform(const tq_matrix&) override {}
  void SetEvenOdd(bool) override {}
  void EndPath(int32_t) override {}
  void MoveTo(const tq_point& point) override {
    m_figures.push_back(Figure{point, {}, false});
    m_current = m_lastControl = point;
  }
  void ClosePath(bool close) override {
    if (!close || m_figures.empty() || m_figures.back().closed) return;
    const tq_point start = m_figures.back().start;
    Add(start, {start});
    m_figures.back().closed = true;
    m_current = m_lastControl = start;
  }
  void AddRect(const tq_rect& rect) override {
    MoveTo(tq_point(rect.x, rect.y));
    const tq_point corners[3] = {{rect.x + rect.width, rect.y},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x, rect.y + rect.height}};
    LineTo(corners, 3);
    ClosePath(true);
  }
  void LineTo(const tq_point* points, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) Add(points[i], {points[i]});
  }
  void CurveTo(const tq_point* points, uint32_t count) override {
    if (count < 3) return;
    const uint32_t whole = count / 3 * 3;
    std::vector<tq_point> controls(points, points + whole);
    m_lastControl = points[whole - 2];
    Add(points[whole - 1], controls);
  }
  void QuadTo(const tq_point* points, uint32_t count) override {
    for (uint32_t i = 0; i + 2 <= count; i += 2) {
      m_lastControl = points[i];
      Add(points[i + 1], {points[i], points[i + 1]});
    }
  }
  void SmoothCurveTo(const tq_point* points, uint32_t count) override {
    for (uint32_t i = 0; i + 2 <= count; i += 2) {
      const tq_point first(2 * m_current.x - m_lastControl.x, 2 * m_current.y - m_lastControl.y);
      m_lastControl = points[i];
      Add(points[i + 1], {first, points[i], points[i + 1]});
    }
  }
  void ArcTo(const tq_point&, double, const tq_point& end, bool, bool) override { Add(end, {end}); }

 private:
  // A segment from the current point through `points` (its control points and end, in order).
  void Add(const tq_point& end, const std::vector<tq_point>& points) {
    // A segment after a close starts a new figure where the closed one began.
    if (m_figures.empty() || m_figures.back().closed) MoveTo(m_current);
    Segment segment;
    segment.end = end;
    // The first point away from the start gives the leaving direction, the last one before the
    // end the arriving one.
    for (const tq_point& p : points) {
      const tq_point v = Minus(p, m_current);
      if (NonZero(v)) {
        segment.out = v;
        segment.directed = true;
        break;
      }
    }
    for (size_t i = points.size(); segment.directed && i-- > 0;) {
      const tq_point& before = i == 0 ? m_current : points[i - 1];
      const tq_point v = Minus(end, before);
      if (NonZero(v)) {
        segment.in = v;
        break;
      }
      if (i == 0) segment.in = segment.out;
    }
    if (segment.directed && !NonZero(segment.in)) segment.in = segment.out;
    m_figures.back().segments.push_back(segment);
    m_current = end;
  }

  std::vector<Figure> m_figures;
  tq_point m_current{0, 0};
  tq_point m_lastControl{0, 0};
};

double Angle(const tq_point& v) { return std::atan2(v.y, v.x) * 180 / std::numbers::pi; }

// The direction halfway between arriving and leaving, turning the shorter way.
double Bisect(double in, double out) {
  double half = (out - in) / 2;
  while (half > 180) half -= 360;
  while (half <= -180) half += 360;
  if (std::fabs(half) > 90) half -= 180;
  return in + half;
}

struct Vertex {
  tq_point point;
  double angle;
};

// Every segment end of every figure with the path's direction there; a figure's start is a
// vertex too.
std::vector<Vertex> Vertices(const std::vector<Figure>& figures) {
  std::vector<Vertex> vertices;
  for (const Figure& figure : figures) {
    const std::vector<Segment>& s = figure.segments;
    const size_t n = s.size();
    // The first directed segment from `from` on (wrapping round a closed figure), or n.
    auto forward = [&](size_t from) {
      for (size_t k = from; k < n; ++k)
        if (s[k].directed) return k;
      if (figure.closed)
        for (size_t k = 0; k < from && k < n; ++k)
          if (s[k].directed) return k;
      return n;
    };
    auto backward = [&](size_t from) {
      for (size_t k = from + 1; k-- > 0;)
        if (s[k].directed) return k;
      if (figure.closed)
        for (size_t k = n; k-- > from + 1;)
          if (s[k].directed) return k;
      return n;
    };
    const size_t first = n ? forward(0) : n;
    vertices.push_back({figure.start, first < n ? Angle(s[first].out) : 0});
    for (size_t k = 0; k < n; ++k) {
      const size_t in = backward(k);
      const bool last = k + 1 == n;
      const size_t out = last ? (figure.closed ? forward(0) : n) : forward(k + 1);
      double angle = 0;
      if (in < n && out < n) {
        angle = Bisect(Angle(s[in].in), Angle(s[out].out));
      } else if (in < n) {
        angle = Angle(s[in].in);
      } else if (out < n) {
        angle = Angle(s[out].out);
      }
      vertices.push_back({s[k].end, angle});
    }
  }
  return vertices;
}

}  // namespace

const CSVGImporter::Entry* CSVGImporter::ResolveMarker(const char16_t* reference) const {
  if (!reference || Equal(reference, u"none")) return nullptr;
  const Entry* entry = ResolveUrlReference(reference);
  if (!entry || !IsSvgElement(entry->element) || !Equal(entry->element->GetLocalName(), u"marker"))
    return nullptr;
  return entry;
}

void CSVGImporter::DrawMarkers(XML::Node* element, const tq_rect& viewport, double opacity,
                               SVG::IStyle* style) {
  const Entry* shorthand = ResolveMarker(style->GetMarker());
  const Entry* start = ResolveMarker(style->GetMarkerStart());
  const Entry* mid = ResolveMarker(style->GetMarkerMid());
  const Entry* end = ResolveMarker(style->GetMarkerEnd());
  if (!start) start = shorthand;
  if (!mid) mid = shorthand;
  if (!end) end = shorthand;
  if (!start && !mid && !end) return;

  // The segments again, as the shape's drawing calls give them.
  auto sink = MakeRef<CSegmentSink>();
  const char16_t* name = element->GetLocalName();
  if (Equal(name, u"line")) {
    AddLine(*sink, element, viewport, style);
  } else if (Equal(name, u"polyline") || Equal(name, u"polygon")) {
    AddPolyline(*sink, element, Equal(name, u"polygon"));
  } else {
    bool error = false;
    ParsePathData(sink.Get(), Attr(element, u"d"), nullptr, &error);
  }
  const std::vector<Vertex> vertices = Vertices(sink->Figures());
  if (vertices.empty()) return;
  const double strokeWidth = LengthDiagonal(style->GetStrokeWidth(), viewport, style);
  const double factor = opacity * style->GetOpacity();
  for (size_t i = 0; i < vertices.size() && !m_budgetNoted; ++i) {
    const Vertex& v = vertices[i];
    if (i == 0 && start) DrawMarker(*start, v.point, v.angle, strokeWidth, viewport, factor);
    if (i > 0 && i + 1 < vertices.size() && mid)
      DrawMarker(*mid, v.point, v.angle, strokeWidth, viewport, factor);
    if (i + 1 == vertices.size() && end) DrawMarker(*end, v.point, v.angle, strokeWidth, viewport, factor);
  }
}

void CSVGImporter::DrawMarker(const Entry& marker, const tq_point& at, double pathAngle, double strokeWidth,
                              const tq_rect& viewport, double opacity) {
  XML::Node* element = marker.element;
  SVG::IStyle* style = marker.style.Get();
  // A marker drawn again from its own content would never end.
  if (m_active.count(element) != 0) {
    Skip("reference cycle");
    return;
  }
  const double em = style->GetFontSizeValue();
  auto length = [&](const char16_t* attribute, const char16_t* fallback, bool vertical) {
    const char16_t* text = Attr(element, attribute);
    return SVG::ParseLengthText(text ? text : fallback, vertical ? m_resolutionY : m_resolutionX,
                                vertical ? viewport.height : viewport.width, em, em / 2);
  };
  const double width = length(u"markerWidth", u"3", false), height = length(u"markerHeight", u"3", true);
  if (!(width > 0) || !(height > 0) || !(width <= SVG::kLargestWritable) ||
      !(height <= SVG::kLargestWritable))
    return;
  const tq_point reference(length(u"refX", u"0", false), length(u"refY", u"0", true));

  const char16_t* orient = Attr(element, u"orient");
  double angle = 0;
  if (orient) {
    const char16_t* p = orient;
    while (SVG::IsSpace(*p)) ++p;
    if (Begins(p, "auto")) {
      angle = pathAngle;
    } else {
      angle = SVG::ParseNumber(p);
    }
  }

  // The content's space inside the marker's viewport, and that viewport's space on the path.
  tq_matrix content;
  tq_rect inner(0, 0, width, height);
  if (const char16_t* v = Attr(element, u"viewBox")) {
    const tq_rect viewBox = SVG::ParseViewBox(v);
    if (!(viewBox.width > 0) || !(viewBox.height > 0)) return;
    bool aligned = true, defer = false, meet = true;
    int32_t alignX = 0, alignY = 0;
    if (const char16_t* ratio = Attr(element, u"preserveAspectRatio"))
      aligned = SVG::ParsePreserveAspectRatio(ratio, defer, alignX, alignY, meet);
    SVG::AspectRatioMatrix(content, inner, viewBox, aligned, alignX, alignY, meet);
    inner = viewBox;
  }
  // The reference point, placed by the viewBox, lands on the vertex.
  tq_point placed = reference;
  content.TransformPoint(placed);
  tq_matrix onPath = tq_matrix::MakeTranslate(-placed.x, -placed.y);
  if (!Equal(Attr(element, u"markerUnits"), u"userSpaceOnUse"))
    onPath = SVG::Then(onPath, tq_matrix::MakeScale(strokeWidth, strokeWidth));
  const double radians = angle * std::numbers::pi / 180;
  const double c = std::cos(radians), s = std::sin(radians);
  onPath = SVG::Then(onPath, tq_matrix(c, s, -s, c, at.x, at.y));

  if (!Enter(element)) return;
  ++m_depth;
  m_active.insert(element);
  auto restore = [&] {
    m_active.erase(element);
    --m_depth;
  };
  m_current->SaveState();
  try {
    if (ConcatChecked(onPath)) {
      if (!style->GetOverflow()) m_current->Clip(tq_rect(0, 0, width, height));
      if (ConcatChecked(content)) {
        DrawWithOpacity(style->GetOpacity(), [&] {
          for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling())
            if (IsSvgElement(child)) DispatchElement(child, inner, opacity, style);
        });
      }
    }
  } catch (...) {
    m_current->RestoreState();
    restore();
    throw;
  }
  m_current->RestoreState();
  restore();
}

}  // namespace TQ::PDF
