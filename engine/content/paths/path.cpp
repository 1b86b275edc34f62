/*
 * Stores vector paths as nested singly linked lists, segments in figures and figures in a path,
 * and edits, transforms, measures and copies them. Edits report upward through Modified, from
 * segment or figure to path to content, while bulk operations write with Store and report once
 * they are done. Bounds do not read the segment kinds themselves: GetFigurePieces first turns a
 * figure into lines and cubics, carrying the pen position from piece to piece. Counts and tail
 * pointers are kept by hand, so code that relinks a chain must update m_first, m_last and m_count
 * together. CPathBuilder adds figures through the same interfaces and needs BeginFigure before any
 * drawing call and EndFigure before the next figure.
 */
#include "engine/content/paths/path.h"

#include <cmath>

#include "engine/content/paths/figure_hit_test.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_layout.h"
#include "engine/fonts/programs/elliptical_arc.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/curves.h"
#include "engine/graphics/matrix_impl.h"
#include "engine/viewer/figure_shape_kind.h"

namespace TQ {
namespace Content {

// The model's own view of a segment: the link, the flags and the stored values.
class CSegmentLink : public CBaseHeapObject {
 public:
  // The path is kept so that a changed segment can report to it; a segment does not know its
  // figure.
  explicit CSegmentLink(CPath* path) : m_path(path) {}
  virtual ISegment* AsSegment() = 0;
  // Transforms the stored points; arcs are handled by their figure.
  virtual void TransformPoints(const tq_matrix& matrix) = 0;

  // Null marks the end of the chain, and GetNext passes that null on to callers.
  CSegmentLink* m_next = nullptr;
  CPath* m_path;
  uint8_t m_flags = kStroked;

  static constexpr uint8_t kStroked = 0x01;
  // The two arc bits share the byte with the stroke bit, so writes to either must mask out only
  // their own bits.
  static constexpr uint8_t kLargeArc = 0x10;
  static constexpr uint8_t kSweep = 0x20;

 protected:
  // Protected and non-virtual, so code outside the hierarchy cannot delete a segment through its
  // link.
  ~CSegmentLink() = default;
};

namespace {

// Stored float values per kind: points as x, y pairs; an arc keeps end, radii and angle.
constexpr uint32_t ValueCount(int32_t kind) {
  // The final 4 covers the smooth cubic and the quadratic, which both keep two points.
  return kind == SegmentLine ? 2 : kind == SegmentCubic ? 6 : kind == SegmentArc ? 5 : 4;
}

template <class I, int32_t Kind>
class CSegment final : public I, public CSegmentLink {
 public:
  explicit CSegment(CPath* path) : CSegmentLink(path) {}

  int32_t GetKind() override { return Kind; }
  bool IsStroked() override { return m_flags & kStroked; }
  void SetStroked(bool stroked) override {
    m_flags = stroked ? (m_flags | kStroked) : (m_flags & ~kStroked);
    m_path->Modified();
  }
  ISegment* GetNext() override { return m_next ? m_next->AsSegment() : nullptr; }
  ISegment* AsSegment() override { return this; }

  void GetData(SegmentData& data) override {
    // An arc's five values would give 5 / 2 = 2 points and read the radii as a second point, hence
    // the fixed 1. Fields that the kind lacks are left as the caller had them.
    const uint32_t points = Kind == SegmentArc ? 1 : ValueCount(Kind) / 2;
    for (uint32_t i = 0; i < points; ++i) data.p[i].Set(m_values[2 * i], m_values[2 * i + 1]);
    if constexpr (Kind == SegmentArc) {
      data.radii.Set(m_values[2], m_values[3]);
      data.angle = m_values[4];
      data.largeArc = m_flags & kLargeArc;
      data.sweep = m_flags & kSweep;
    }
  }
  void SetData(const SegmentData& data) override {
    Store(data);
    m_path->Modified();
  }
  // Writes without notifying, for callers that touch many segments and call Modified themselves.
  // Doubles are narrowed to float here, so a value read back may differ slightly from the one
  // given.
  void Store(const SegmentData& data) {
    const uint32_t points = Kind == SegmentArc ? 1 : ValueCount(Kind) / 2;
    for (uint32_t i = 0; i < points; ++i) {
      m_values[2 * i] = static_cast<float>(data.p[i].x);
      m_values[2 * i + 1] = static_cast<float>(data.p[i].y);
    }
    if constexpr (Kind == SegmentArc) {
      m_values[2] = static_cast<float>(data.radii.x);
      m_values[3] = static_cast<float>(data.radii.y);
      m_values[4] = static_cast<float>(data.angle);
      // Both arc bits are cleared first, so a flag that is now false does not survive from the old
      // data; the stroke bit passes through unchanged.
      m_flags =
          (m_flags & ~(kLargeArc | kSweep)) | (data.largeArc ? kLargeArc : 0) | (data.sweep ? kSweep : 0);
    }
  }

  // For an arc this would move only the end and leave radii, angle and sweep as they were, so
  // CFigure::Transform sends arcs another way.
  void TransformPoints(const tq_matrix& matrix) override {
    SegmentData data;
    GetData(data);
    const uint32_t points = Kind == SegmentArc ? 1 : ValueCount(Kind) / 2;
    matrix.TransformPoints(data.p, points);
    Store(data);
  }

  // The typed forms of the kind interfaces.
  void GetPoints(tq_point& a) {
    SegmentData data;
    GetData(data);
    a = data.p[0];
  }
  void GetPoints(tq_point& a, tq_point& b) {
    SegmentData data;
    GetData(data);
    a = data.p[0], b = data.p[1];
  }
  void GetPoints(tq_point& a, tq_point& b, tq_point& c) {
    SegmentData data;
    GetData(data);
    a = data.p[0], b = data.p[1], c = data.p[2];
  }
  void GetPoints(tq_point& end, tq_point& radii, double& angle, bool& largeArc, bool& sweep) {
    SegmentData data;
    GetData(data);
    end = data.p[0], radii = data.radii, angle = data.angle, largeArc = data.largeArc, sweep = data.sweep;
  }
  // The setters fill a fresh SegmentData and go through SetData, so each call notifies the path
  // once.
  void SetPoints(const tq_point& a) {
    SegmentData data;
    data.p[0] = a;
    SetData(data);
  }
  void SetPoints(const tq_point& a, const tq_point& b) {
    SegmentData data;
    data.p[0] = a, data.p[1] = b;
    SetData(data);
  }
  void SetPoints(const tq_point& a, const tq_point& b, const tq_point& c) {
    SegmentData data;
    data.p[0] = a, data.p[1] = b, data.p[2] = c;
    SetData(data);
  }
  void SetPoints(const tq_point& end, const tq_point& radii, double angle, bool largeArc, bool sweep) {
    SegmentData data;
    data.p[0] = end, data.radii = radii, data.angle = angle, data.largeArc = largeArc, data.sweep = sweep;
    SetData(data);
  }

 private:
  // Zeroed, so a segment that was inserted but not yet given points ends at the origin.
  float m_values[ValueCount(Kind)] = {};
};

using CLine = CSegment<ILine, SegmentLine>;
using CSLine = CSegment<ISLine, SegmentSmoothCubic>;
using CBezier = CSegment<IBezier, SegmentCubic>;
using CQBezier = CSegment<IQBezier, SegmentQuadratic>;
using CArc = CSegment<IArc, SegmentArc>;

// The caller must link the result into a chain and count it. An unknown kind throws before
// anything is allocated.
CSegmentLink* NewSegment(OS::IClusterHeap* arena, CPath* path, int32_t kind) {
  switch (kind) {
    case SegmentLine:
      return new (arena) CLine(path);
    case SegmentSmoothCubic:
      return new (arena) CSLine(path);
    case SegmentCubic:
      return new (arena) CBezier(path);
    case SegmentQuadratic:
      return new (arena) CQBezier(path);
    case SegmentArc:
      return new (arena) CArc(path);
    default:
      ThrowEngineError(ErrorInvalidUse);
  }
}

// A cross-cast between sibling bases, which needs the run-time check. It gives null for a segment
// that is not built on CSegmentLink, and CopyFrom relies on that.
CSegmentLink* LinkOf(ISegment* segment) { return dynamic_cast<CSegmentLink*>(segment); }

// The cubic pieces of an arc from `from`: three points each; one point for a degenerate arc.
void ArcPoints(const tq_point& from, const SegmentData& arc, tq_array<tq_point>& points) {
  ArcToBeziers(from, arc.p[0], arc.largeArc, arc.sweep, arc.radii.x, arc.radii.y, arc.angle, points);
}

// The arc as cubic pieces of at most a sixteenth of a turn each (three points a piece), for arcs
// that become curves under a matrix: pieces that small stay within a millionth of the radius of
// the ellipse. The end point alone for a zero radius; nothing when the arc ends where it starts.
void FineArcPoints(const tq_point& from, const SegmentData& arc, tq_array<tq_point>& points) {
  // The caller passes the start in the same untransformed coordinates as the arc, since the centre
  // is worked out from both ends.
  const tq_point& to = arc.p[0];
  if (from == to) return;
  double rx = std::fabs(arc.radii.x), ry = std::fabs(arc.radii.y);
  if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) {
    points.Append(to);
    return;
  }
  const double phi = arc.angle * M_PI / 180;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  // Half the chord, turned into the ellipse's own axes, where the ellipse equation has no mixed
  // term.
  const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
  const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // Above 1 the radii are too short to span the two ends, so both grow by the same factor until
  // they just reach. From (0,0) to (4,0) with radii 1 and 1, lambda is 4 and both radii become 2.
  if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii were enlarged num is zero in theory and may round below it; the test keeps the
  // square root from giving NaN and puts the centre at the middle of the chord.
  double coef = den > 0 && num > 0 ? std::sqrt(num / den) : 0;
  // Two ellipses of this size pass through both ends, and the sign picks the one whose arc matches
  // the two flags.
  if (arc.largeArc == arc.sweep) coef = -coef;
  const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  const double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2;
  const double theta1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
  double delta = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx) - theta1;
  // The difference of two atan2 results can have either sign; a full turn is added or taken so
  // that the sign agrees with sweep.
  if (arc.sweep && delta < 0) delta += 2 * M_PI;
  if (!arc.sweep && delta > 0) delta -= 2 * M_PI;
  // The slack absorbs rounding: a quarter turn is 4 steps, and a quotient a hair above 4 would
  // otherwise be raised to 5.
  const uint32_t n = static_cast<uint32_t>(std::ceil(std::fabs(delta) / (M_PI / 8) - 1e-9));
  if (n == 0) {
    points.Append(to);
    return;
  }
  auto map = [&](double ux, double uy) {
    const double ex = rx * ux, ey = ry * uy;
    return tq_point{cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey};
  };
  const double step = delta / n;
  // The control distance for a unit circle, about 0.1313 for a step of a sixteenth of a turn. It
  // takes the sign of step, so the tangents point the right way in both directions.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (uint32_t i = 0; i < n; ++i) {
    const double a = theta1 + step * i, b = a + step;
    points.Append(map(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a)));
    points.Append(map(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b)));
    // The last piece ends on the stored end itself, not on a computed point, so the next segment
    // joins without a gap.
    points.Append(i + 1 == n ? to : map(std::cos(b), std::sin(b)));
  }
}

}  // namespace

// Walks the chain with the pen position in current and the last curve's second control in control.
// The output is cleared first, so one vector can be reused across figures.
void GetFigurePieces(IFigure* figure, tq_vector<FigurePiece>& pieces) {
  pieces.clear();
  tq_point current;
  figure->GetStartPoint(current);
  tq_point control = current;
  bool curve = false;
  tq_array<tq_point> arc;
  // GetSegment(0) throws on an empty figure, so the count is asked first; an empty figure gives no
  // pieces.
  for (ISegment* segment = figure->GetSegmentCount() ? figure->GetSegment(0) : nullptr; segment;
       segment = segment->GetNext()) {
    SegmentData data;
    segment->GetData(data);
    FigurePiece piece;
    piece.from = current;
    piece.segment = segment;
    switch (segment->GetKind()) {
      case SegmentLine:
        piece.p[0] = data.p[0];
        pieces.push_back(piece);
        current = data.p[0];
        curve = false;
        break;
      case SegmentSmoothCubic:
        piece.cubic = true;
        // Reflects the previous second control about the pen: at (10,0) after a control at (8,3)
        // it gives (12,-3). Without a curve just before, the first control falls on the pen
        // itself.
        piece.p[0] = curve ? current * 2 - control : current;
        piece.p[1] = data.p[0];
        piece.p[2] = data.p[1];
        pieces.push_back(piece);
        control = data.p[0];
        current = data.p[1];
        curve = true;
        break;
      case SegmentCubic:
        piece.cubic = true;
        piece.p[0] = data.p[0], piece.p[1] = data.p[1], piece.p[2] = data.p[2];
        pieces.push_back(piece);
        control = data.p[1];
        current = data.p[2];
        curve = true;
        break;
      case SegmentQuadratic: {
        piece.cubic = true;
        const tq_point& q = data.p[0];
        const tq_point& end = data.p[1];
        // Raises the quadratic to the same curve as a cubic. From (0,0) with control (3,3) and end
        // (6,0) the controls become (2,2) and (4,2).
        piece.p[0] = current + (q - current) * (2.0 / 3.0);
        piece.p[1] = q + (end - q) * (1.0 / 3.0);
        piece.p[2] = end;
        pieces.push_back(piece);
        // A following smooth cubic reflects this cubic control, not the stored quadratic one.
        control = piece.p[1];
        current = end;
        curve = true;
        break;
      }
      case SegmentArc: {
        arc.SetCount(0);
        // An arc that ends where it starts draws nothing.
        if (data.p[0] != current) ArcPoints(current, data, arc);
        // An arc that gave no points leaves control and curve alone, so a smooth cubic after it
        // still continues the curve before it.
        if (arc.Count() == 0) {
        } else if (arc.Count() == 1) {
          piece.p[0] = arc[0];
          pieces.push_back(piece);
          // The arc was reduced to a line, so it leaves no tangent for a smooth cubic to continue.
          curve = false;
        } else {
          for (uint32_t i = 0; i + 2 < arc.Count(); i += 3) {
            piece.cubic = true;
            piece.p[0] = arc[i], piece.p[1] = arc[i + 1], piece.p[2] = arc[i + 2];
            pieces.push_back(piece);
            // push_back has already copied the piece, so the same variable can be moved on to the
            // start of the next one.
            piece.from = arc[i + 2];
            control = arc[i + 1];
            curve = true;
          }
        }
        current = data.p[0];
        break;
      }
      default:
        break;
    }
  }
}

// ---- figures

void CFigure::Modified() { m_path->Modified(); }

void CFigure::SetClosed(bool closed) {
  m_flags = closed ? (m_flags | FigureClosed) : (m_flags & ~FigureClosed);
  Modified();
}

void CFigure::SetFilled(bool filled) {
  m_flags = filled ? (m_flags | FigureFilled) : (m_flags & ~FigureFilled);
  Modified();
}

// Stored as float: a coordinate of 0.1 reads back as about 0.1000000015.
void CFigure::SetStartPoint(const tq_point& point) {
  m_start[0] = static_cast<float>(point.x);
  m_start[1] = static_cast<float>(point.y);
  Modified();
}

// Walks from the head, so the cost grows with the index; loops over a whole figure should step
// with GetNext. The range check guarantees that the walk never meets a null link.
ISegment* CFigure::GetSegment(uint32_t index) {
  if (index >= m_count) ThrowEngineError(ErrorOutOfRange);
  CSegmentLink* link = m_first;
  for (uint32_t i = 0; i < index; ++i) link = link->m_next;
  return link->AsSegment();
}

// The arguments are checked before anything is allocated or linked, so a rejected call leaves the
// figure unchanged. The new run is chained on its own first and then spliced in with a few pointer
// writes.
ISegment* CFigure::InsertSegments(int32_t kind, uint32_t index, uint32_t count) {
  if (count == 0) ThrowEngineError(ErrorInvalidParam);
  if (index > m_count) ThrowEngineError(ErrorOutOfRange);
  if (kind < SegmentLine || kind > SegmentArc) ThrowEngineError(ErrorInvalidUse);
  // Written as a subtraction because m_count + count could wrap round. With 0xFFFFFE segments
  // present, one more is accepted and two are refused.
  if (count > 0xFFFFFFu - m_count) ThrowEngineError(ErrorOutOfRange);
  OS::IClusterHeap* arena = m_path->GetContentPtr()->GetArena();
  CSegmentLink* first = NewSegment(arena, m_path, kind);
  CSegmentLink* last = first;
  for (uint32_t i = 1; i < count; ++i) last = last->m_next = NewSegment(arena, m_path, kind);
  if (index == 0) {
    last->m_next = m_first;
    m_first = first;
    // The figure was empty, so the new run is also its tail.
    if (!m_last) m_last = last;
  } else if (index == m_count) {
    // Index 0 was handled above, so the figure has segments here and m_last is not null.
    m_last->m_next = first;
    m_last = last;
  } else {
    // Stops at the segment numbered index - 1, after which the run goes.
    CSegmentLink* before = m_first;
    for (uint32_t i = 1; i < index; ++i) before = before->m_next;
    last->m_next = before->m_next;
    before->m_next = first;
    if (before == m_last) m_last = last;
  }
  m_count += count;
  Modified();
  // Callers fill the run by following GetNext from here, as AddRect does for its four sides.
  return first->AsSegment();
}

void CFigure::RemoveSegments(uint32_t index, uint32_t count) {
  if (count == 0) ThrowEngineError(ErrorInvalidParam);
  // The first test makes the subtraction in the second valid. With 5 segments and index 3, a count
  // of 2 passes and 3 throws.
  if (index >= m_count || count > m_count - index) ThrowEngineError(ErrorOutOfRange);
  CSegmentLink* before = nullptr;
  CSegmentLink* first = m_first;
  // before ends on the segment ahead of the range, or stays null when the range starts at the
  // head.
  for (uint32_t i = 0; i < index; ++i) before = first, first = first->m_next;
  CSegmentLink* last = first;
  for (uint32_t i = 1; i < count; ++i) last = last->m_next;
  if (before)
    before->m_next = last->m_next;
  else
    m_first = last->m_next;
  // When the tail goes, its predecessor becomes the tail. Removing all segments leaves both ends
  // null, which InsertSegments takes as an empty figure.
  if (last == m_last) m_last = before;
  m_count -= count;
  Modified();
}

IFigure* CFigure::GetNext() { return m_next; }

int32_t CFigure::GetShapeKind() { return Viewer::FigureShapeKind(this); }

// Rewrites the stored values in place and may change the number of segments, so segment pointers
// and indexes held by a caller may no longer fit afterwards.
void CFigure::Transform(const tq_matrix& matrix) {
  // Stays in the old coordinates throughout the loop, because FineArcPoints needs the start that
  // belongs to the arc's untransformed data.
  tq_point current{m_start[0], m_start[1]};
  tq_point start = current;
  matrix.TransformPoint(start);
  m_start[0] = static_cast<float>(start.x);
  m_start[1] = static_cast<float>(start.y);
  // An arc stays an arc under a matrix that keeps circles circles; under any other it becomes
  // the cubic pieces of the transformed ellipse.
  tq_point u{matrix.a, matrix.b}, v{matrix.c, matrix.d};
  const double lu = u.Length(), lv = v.Length();
  const double tolerance = 1e-9 * (lu > lv ? lu : lv);
  // Circles stay circles when the images of the two unit axes are equally long and perpendicular.
  // The tolerance scales with the matrix, so tiny and huge scales are judged alike.
  const bool similar =
      std::fabs(lu - lv) <= tolerance && std::fabs(u.x * v.x + u.y * v.y) <= tolerance * (lu + lv);
  double d = Graphics::NormalizeAngle360(Graphics::LineAngle({0, 0}, v) - Graphics::LineAngle({0, 0}, u));
  // Under a mirroring matrix an arc runs the other way round, so its sweep flag is flipped below.
  const bool mirrors = d > 180 && d < 360;
  const double rotation = Graphics::MatrixRotationAngle(matrix);
  CSegmentLink* before = nullptr;
  tq_array<tq_point> points;
  for (CSegmentLink* link = m_first; link;) {
    ISegment* segment = link->AsSegment();
    SegmentData data;
    segment->GetData(data);
    // Taken before the link may be replaced, both to continue the walk and to join the new pieces
    // to the rest.
    CSegmentLink* next = link->m_next;
    // The end point must be read before the transform overwrites it. It is at index 0 for lines
    // and arcs, 2 for cubics and 1 for the two kinds with two points.
    tq_point end = data.p[segment->GetKind() == SegmentLine || segment->GetKind() == SegmentArc ? 0
                          : segment->GetKind() == SegmentCubic                                  ? 2
                                                                                                : 1];
    if (segment->GetKind() != SegmentArc) {
      // These kinds keep their kind: an affine map carries control points along with the curve and
      // preserves the reflection that a smooth cubic relies on.
      link->TransformPoints(matrix);
    } else if (similar) {
      matrix.TransformPoint(data.p[0]);
      if (mirrors) data.sweep = !data.sweep;
      // lu and lv agree within the tolerance here, so they are one scale: at a scale of 2, radii 3
      // and 5 become 6 and 10.
      data.radii.x *= lu;
      data.radii.y *= lv;
      data.angle += rotation;
      static_cast<CArc*>(static_cast<IArc*>(segment))->Store(data);
    } else {
      points.SetCount(0);
      FineArcPoints(current, data, points);
      // Fewer than three points means a zero or non-finite radius, or an end equal to the start.
      // Such an arc stays an arc and only its end is moved.
      if (points.Count() >= 3) {
        matrix.TransformPoints(points.Data(), points.Count());
        // The arc's place in the chain goes to its cubic pieces.
        CSegmentLink* first = nullptr;
        CSegmentLink* last = nullptr;
        OS::IClusterHeap* arena = m_path->GetContentPtr()->GetArena();
        for (uint32_t i = 0; i + 2 < points.Count(); i += 3) {
          auto* cubic = static_cast<CBezier*>(NewSegment(arena, m_path, SegmentCubic));
          SegmentData piece;
          piece.p[0] = points[i], piece.p[1] = points[i + 1], piece.p[2] = points[i + 2];
          cubic->Store(piece);
          // Only the stroke bit is inherited, since the arc bits mean nothing on a cubic.
          cubic->m_flags =
              (cubic->m_flags & ~CSegmentLink::kStroked) | (link->m_flags & CSegmentLink::kStroked);
          if (last)
            last->m_next = cubic;
          else
            first = cubic;
          last = cubic;
          ++m_count;
        }
        // The replaced arc leaves the count: a quarter turn becomes 4 cubics, so the figure gains
        // 3 segments.
        --m_count;
        last->m_next = next;
        if (before)
          before->m_next = first;
        else
          m_first = first;
        if (m_last == link) m_last = last;
        // The last piece stands in for the arc, so that before is a link still in the chain when
        // the next arc is spliced.
        link = last;
      } else {
        matrix.TransformPoint(data.p[0]);
        static_cast<CArc*>(static_cast<IArc*>(segment))->Store(data);
      }
    }
    current = end;
    before = link;
    link = next;
  }
  Modified();
}

bool CFigure::GetFigureBounds(tq_rect& bounds) {
  // bounds is not written in this case, so the caller must check the result.
  if (m_count == 0) return false;
  tq_point start{m_start[0], m_start[1]};
  // Starts as an empty box on the start point, so a horizontal line gives a height of 0 and a
  // figure of one spot gives 0 for both.
  bounds = tq_rect(start.x, start.y, 0, 0);
  tq_vector<FigurePiece> pieces;
  GetFigurePieces(this, pieces);
  CRootList roots;
  for (const FigurePiece& piece : pieces) {
    bounds.Extend(&piece.p[piece.cubic ? 2 : 0], 1);
    if (!piece.cubic) continue;
    // A curve reaches beyond its ends where its derivative in x or in y is zero: points
    // sampled along it would miss the extremes between them.
    const tq_point c[4] = {piece.from, piece.p[0], piece.p[1], piece.p[2]};
    for (int axis = 0; axis < 2; ++axis) {
      const auto v = [&](int i) { return axis ? c[i].y : c[i].x; };
      // The derivative divided by 3, with a zero leading term so that the cubic solver handles a
      // quadratic. For values 0, 4, 4, 0 the terms are 0, -8 and 4, the root is 0.5 and the curve
      // reaches 3, not the controls' 4.
      roots = CurveRoots(0, -v(0) + 3 * v(1) - 3 * v(2) + v(3), 2 * (v(0) - 2 * v(1) + v(2)), v(1) - v(0));
      for (double t : roots) {
        // Roots outside the open interval lie off the piece, and its ends are already covered. The
        // negated form drops NaN as well.
        if (!(t > 0 && t < 1)) continue;
        const double u = 1 - t;
        const tq_point at =
            c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
        bounds.Extend(&at, 1);
      }
    }
  }
  return true;
}

// Appends to what the figure already holds. Source segments are read through the interface, so the
// source may belong to another path or content, while the copies come from this path's arena.
void CFigure::CopyFrom(IFigure* source) {
  const uint32_t count = source->GetSegmentCount();
  ISegment* from = count ? source->GetSegment(0) : nullptr;
  OS::IClusterHeap* arena = m_path->GetContentPtr()->GetArena();
  for (; from; from = from->GetNext()) {
    CSegmentLink* link = NewSegment(arena, m_path, from->GetKind());
    SegmentData data;
    from->GetData(data);
    // The raw flags are set before Store, which then rewrites only the arc bits from the data; a
    // foreign segment thus ends up with the right arc flags too.
    if (CSegmentLink* sourceLink = LinkOf(from))
      link->m_flags = sourceLink->m_flags;
    else
      link->m_flags = from->IsStroked() ? CSegmentLink::kStroked : 0;
    // Store without the per-segment notice; the start point below notifies once.
    switch (from->GetKind()) {
      // Store is not virtual, so the exact class must be named; the cast holds because NewSegment
      // was given the same kind.
      case SegmentLine:
        static_cast<CLine*>(link)->Store(data);
        break;
      case SegmentSmoothCubic:
        static_cast<CSLine*>(link)->Store(data);
        break;
      case SegmentCubic:
        static_cast<CBezier*>(link)->Store(data);
        break;
      case SegmentQuadratic:
        static_cast<CQBezier*>(link)->Store(data);
        break;
      case SegmentArc:
        static_cast<CArc*>(link)->Store(data);
        break;
    }
    if (m_last)
      m_last->m_next = link;
    else
      m_first = link;
    m_last = link;
    ++m_count;
  }
  // Clearing the high byte first drops the filled flag that a new figure starts with, so an
  // unfilled source gives an unfilled copy.
  m_flags = (m_flags & 0xFFFFFFu) |
            ((source->IsClosed() ? FigureClosed : 0) | (source->IsFilled() ? FigureFilled : 0));
  tq_point start;
  source->GetStartPoint(start);
  SetStartPoint(start);
}

// ---- paths

ISmartPtr<IRichContentEx> CPath::GetContent() { return ISmartPtr<IRichContentEx>(m_content); }

// The end of the notice chain; without a content it does nothing.
void CPath::Modified() {
  if (m_content) m_content->SetModified();
}

void CPath::SetFlags(uint32_t flags) {
  // The low 24 bits are dropped: 0x01000001 is stored as 0x01000000.
  m_flags = flags & 0xFF000000u;
  Modified();
}

IFigure* CPath::GetFigure(uint32_t index) {
  if (index >= m_count) ThrowEngineError(ErrorOutOfRange);
  CFigure* figure = m_first;
  for (uint32_t i = 0; i < index; ++i) figure = figure->m_next;
  return figure;
}

// The new figure has no segments, starts at the origin, and is filled and open until its caller
// says otherwise.
IFigure* CPath::InsertFigure(uint32_t index) {
  if (index > m_count) ThrowEngineError(ErrorOutOfRange);
  // Keeps the figure count within 24 bits.
  if (m_count >= 0xFFFFFFu) ThrowEngineError(ErrorOutOfRange);
  auto* figure = new (m_content->GetArena()) CFigure(this);
  if (index == 0) {
    figure->m_next = m_first;
    m_first = figure;
    if (!m_last) m_last = figure;
  } else if (index == m_count) {
    // Appending, as readers build paths, goes straight to the end.
    m_last->m_next = figure;
    m_last = figure;
  } else {
    CFigure* before = m_first;
    for (uint32_t i = 1; i < index; ++i) before = before->m_next;
    figure->m_next = before->m_next;
    before->m_next = figure;
    if (before == m_last) m_last = figure;
  }
  ++m_count;
  Modified();
  return figure;
}

IFigure* CPath::InsertFigureCopy(uint32_t index, IFigure* source) {
  // Checked before the insert, so a null source does not leave an empty figure behind.
  if (!source) ThrowEngineError(ErrorInvalidParam);
  auto* figure = static_cast<CFigure*>(InsertFigure(index));
  figure->CopyFrom(source);
  return figure;
}

void CPath::RemoveFigure(uint32_t index) {
  if (index >= m_count) ThrowEngineError(ErrorOutOfRange);
  // Clear resets head, tail and count together, so the code below always has another figure left
  // in the list.
  if (m_count == 1) {
    Clear();
    return;
  }
  CFigure* before = nullptr;
  CFigure* figure = m_first;
  for (uint32_t i = 0; i < index; ++i) before = figure, figure = figure->m_next;
  if (before)
    before->m_next = figure->m_next;
  else
    m_first = figure->m_next;
  if (figure == m_last) m_last = before;
  --m_count;
  Modified();
}

// Figures are unlinked, not deleted, and the path keeps its flags.
void CPath::Clear() {
  m_first = m_last = nullptr;
  m_count = 0;
  Modified();
}

// The figure keeps the defaults of a new one: filled, open, with a stroked segment.
IFigure* CPath::AddLine(const tq_point& start, const tq_point& end) {
  IFigure* figure = InsertFigure(m_count);
  figure->SetStartPoint(start);
  static_cast<ILine*>(figure->InsertSegments(SegmentLine, 0, 1))->SetPoints(end);
  return figure;
}

IFigure* CPath::AddRect(const tq_rect& rect, bool stroked, bool filled) {
  IFigure* figure = InsertFigure(m_count);
  // For a rectangle at (0,0) of 10 by 5 the outline runs (0,5), (10,5), (10,0), (0,0) and back to
  // (0,5). The fourth side is a real segment, so it can carry its own stroke flag even though the
  // figure is closed.
  figure->SetStartPoint({rect.x, rect.y + rect.height});
  const tq_point corners[4] = {{rect.x + rect.width, rect.y + rect.height},
                               {rect.x + rect.width, rect.y},
                               {rect.x, rect.y},
                               {rect.x, rect.y + rect.height}};
  ISegment* segment = figure->InsertSegments(SegmentLine, 0, 4);
  for (const tq_point& corner : corners) {
    static_cast<ILine*>(segment)->SetPoints(corner);
    segment->SetStroked(stroked);
    segment = segment->GetNext();
  }
  figure->SetFilled(filled);
  figure->SetClosed(true);
  return figure;
}

IFigure* CPath::AddEllipse(const tq_rect& rect, bool stroked, bool filled) {
  IFigure* figure = InsertFigure(m_count);
  const double rx = rect.width / 2, ry = rect.height / 2;
  // For a rectangle at (0,0) of 10 by 6 the radii are 5 and 3, and the arcs run from (0,3) through
  // (5,6), (10,3) and (5,0) back to (0,3).
  figure->SetStartPoint({rect.x, rect.y + ry});
  const tq_point ends[4] = {{rect.x + rx, rect.y + rect.height},
                            {rect.x + rect.width, rect.y + ry},
                            {rect.x + rx, rect.y},
                            {rect.x, rect.y + ry}};
  // Each arc is one quarter of the ellipse: the small arc between two neighbouring ends, turning
  // the way the ends follow each other.
  ISegment* segment = figure->InsertSegments(SegmentArc, 0, 4);
  for (const tq_point& end : ends) {
    static_cast<IArc*>(segment)->SetPoints(end, {rx, ry}, 0, false, false);
    segment->SetStroked(stroked);
    segment = segment->GetNext();
  }
  figure->SetFilled(filled);
  figure->SetClosed(true);
  return figure;
}

bool CPath::AddTextUnderline(IRichObject* text, uint32_t first, uint32_t end) {
  CRichText* rich = AsRichText(text);
  if (!rich) ThrowEngineError(ErrorInvalidParam);
  RCTextLayoutContext context;
  context.Init(rich->GetContent(), nullptr, nullptr);
  // Differs from AddTextStrikeout only in the 1 passed here, where that method passes 0.
  return context.LayoutDecoration(rich, first, end, 1, this);
}

bool CPath::AddTextStrikeout(IRichObject* text, uint32_t first, uint32_t end) {
  CRichText* rich = AsRichText(text);
  if (!rich) ThrowEngineError(ErrorInvalidParam);
  RCTextLayoutContext context;
  context.Init(rich->GetContent(), nullptr, nullptr);
  return context.LayoutDecoration(rich, first, end, 0, this);
}

// Unites the boxes of the figures but lets no figure without extent take part once a real box
// exists, so an empty figure does not stretch the result to the origin.
void CPath::GetBounds(tq_rect& bounds) {
  tq_rect total{};
  bool first = true;
  for (CFigure* figure = m_first; figure; figure = figure->m_next) {
    tq_rect box{};
    if (!figure->GetFigureBounds(box)) box = tq_rect(0, 0, 0, 0);
    if (first) {
      total = box;
      first = false;
      continue;
    }
    // Both sides must be zero to be skipped; a vertical or horizontal line still counts.
    if (box.width == 0 && box.height == 0) continue;
    // Replaces a first box without extent instead of uniting with it. An empty figure followed by
    // a box at (10,10) of 5 by 5 gives that box, not one from (0,0) to (15,15).
    if (total.width == 0 && total.height == 0)
      total = box;
    else
      total.Union(box);
  }
  if (total.width == 0 && total.height == 0) return;
  bounds = total;
}

void CPath::Transform(const tq_matrix& matrix) {
  for (CFigure* figure = m_first; figure; figure = figure->m_next) figure->Transform(matrix);
  Modified();
}

IPath* CPath::Clone(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // A copy already recorded for this path is returned as it is, so paths shared in the source stay
  // shared in the target.
  if (auto* copy = static_cast<IPath*>(target->CopyMap(this, nullptr, false))) return copy;
  auto* copy = static_cast<CPath*>(target->CreatePath());
  copy->m_flags = m_flags;
  for (CFigure* figure = m_first; figure; figure = figure->m_next) {
    auto* made = static_cast<CFigure*>(copy->InsertFigure(copy->m_count));
    made->CopyFrom(figure);
  }
  // Recorded only once all figures are in, so an exception on the way does not leave a partial
  // copy in the map.
  target->CopyMap(this, copy, false);
  return copy;
}

ISmartPtr<IPathBuilder> CPath::CreateBuilder() {
  return ISmartPtr<IPathBuilder>::Adopt(new CPathBuilder(this));
}

IFigure* CPath::AddWave(const tq_point& start, double length, double period, double amplitude) {
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(period > 0) || !(length > 0)) return nullptr;
  const double waves = length / period;
  // Also catches an infinite quotient before the conversion to an integer, which would be
  // undefined for it.
  if (!(waves < 0xFFFFFF)) ThrowEngineError(ErrorOutOfRange);
  // Only whole periods are drawn: a length of 10 with a period of 4 gives 2 humps that end 8 from
  // the start.
  const uint32_t n = static_cast<uint32_t>(waves);
  if (n == 0) return nullptr;
  IFigure* figure = InsertFigure(m_count);
  figure->SetStartPoint(start);
  ISegment* segment = figure->InsertSegments(SegmentCubic, 0, n);
  double x = start.x;
  for (uint32_t i = 0; i < n; ++i) {
    // Each period is one hump, on alternating sides. A cubic with both controls at offset s peaks
    // at 0.75 s, so with amplitude 2 the controls lie 3 away and the hump reaches 2.25.
    const double s = (i % 2 == 0 ? 1.5 : -1.5) * amplitude;
    static_cast<IBezier*>(segment)->SetPoints({x + period / 4, start.y + s},
                                              {x + period - period / 4, start.y + s}, {x + period, start.y});
    x += period;
    segment = segment->GetNext();
  }
  figure->SetClosed(false);
  return nullptr;
}

// ---- builder

IFigure* CPathBuilder::Open() {
  // The guard behind each drawing call and EndFigure: they throw unless a figure is open.
  if (!m_figure) ThrowEngineError(ErrorInvalidUse);
  return m_figure;
}

void CPathBuilder::BeginFigure(const tq_point& point) {
  if (m_figure) ThrowEngineError(ErrorInvalidUse);
  // The figure joins the path at once, not at EndFigure, so one that is never ended still remains
  // in the path.
  m_figure = m_path->InsertFigure(m_path->GetFigureCount());
  m_figure->SetStartPoint(point);
  m_current = point;
}

void CPathBuilder::EndFigure(bool closed) {
  Open()->SetClosed(closed);
  // Forgetting the figure is what allows the next BeginFigure.
  m_figure = nullptr;
}

void CPathBuilder::LineTo(const tq_point& point) {
  IFigure* figure = Open();
  static_cast<ILine*>(figure->InsertSegments(SegmentLine, figure->GetSegmentCount(), 1))->SetPoints(point);
  m_current = point;
}

void CPathBuilder::ArcTo(const tq_point& point) {
  IFigure* figure = Open();
  // The radii are the distances from the pen, so each drawing call must leave m_current at its end
  // point. A move along one axis only makes one radius 0.
  const tq_point radii{std::fabs(point.x - m_current.x), std::fabs(point.y - m_current.y)};
  static_cast<IArc*>(figure->InsertSegments(SegmentArc, figure->GetSegmentCount(), 1))
      ->SetPoints(point, radii, 90, false, true);
  m_current = point;
}

void CPathBuilder::CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) {
  IFigure* figure = Open();
  static_cast<IBezier*>(figure->InsertSegments(SegmentCubic, figure->GetSegmentCount(), 1))
      ->SetPoints(control1, control2, end);
  // The pen moves to the end of the curve, not to a control, as a following ArcTo measures from
  // there.
  m_current = end;
}

}  // namespace Content
}  // namespace TQ
