/*
 * Draws two connectors, a straight line and an elbow that is either angular or curved, with
 * optional arrow heads at both ends. Each Rebuild shortens the path by the heads' insets, has
 * CConnectorHeads::Draw put stroked heads into the line's own path and filled ones into a second
 * child, and ends with FinishConnector, which places both. The line is built along the x axis and
 * turned by its matrix, while the elbow runs from the origin to its signed width and height. Head
 * changes pass through SetRecorded, whose undo items ApplyUndo reads back.
 */
#include "engine/content/shapes/line_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kDegree = M_PI / 180;
// Heads scale with the pen; a pen this wide already covers any page.
constexpr double kMaxHeadLineWidth = 1000;

double HeadLineWidth(IRichGroupEx* group) { return std::min(GetShapeOutlineWidth(group), kMaxHeadLineWidth); }

// Moves `from` toward `to` by `distance`; a leg without length keeps its point.
tq_point MoveToward(const tq_point& from, const tq_point& to, double distance) {
  const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
  // The length test also guards the division below. From (0, 0) toward (10, 0) by 3 the result is
  // (3, 0).
  if (distance <= 0 || length < 1e-9) return from;
  return {from.x + dx / length * distance, from.y + dy / length * distance};
}

tq_matrix FrameMatrix(const tq_point& origin, double angle) {
  tq_matrix matrix = tq_matrix::MakeTranslate(origin.x, origin.y);
  if (angle != 0) matrix.Rotate(angle, false);
  return matrix;
}

// One quarter of an elbow's curved form: from `start` to `end`, the opposite corners of the
// rectangle they span, turning with increasing angle.
struct CQuarter {
  tq_point start, end;
};

// The order of p and q doesn't matter, only the rectangle they span. With (0, 0) and (100, 50),
// diagonal picks the corners (0, 0) and (100, 50), otherwise (100, 0) and (0, 50). Every quarter
// turns the same way, so startUpper, by swapping the ends, decides to which side the curve bulges.
CQuarter MakeQuarter(const tq_point& p, const tq_point& q, bool diagonal, bool startUpper) {
  const double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x);
  const double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
  tq_point upper, lower;
  if (diagonal)
    upper = {x0, y0}, lower = {x1, y1};
  else
    upper = {x1, y0}, lower = {x0, y1};
  return startUpper ? CQuarter{upper, lower} : CQuarter{lower, upper};
}

// The centre and start angle of the quarter: of the two candidate centres, the one around which
// start to end turns by +90 degrees.
void QuarterArc(const CQuarter& quarter, tq_point& centre, double& rx, double& ry, double& start) {
  rx = std::fabs(quarter.end.x - quarter.start.x);
  ry = std::fabs(quarter.end.y - quarter.start.y);
  const tq_point candidates[2] = {{quarter.start.x, quarter.end.y}, {quarter.end.x, quarter.start.y}};
  for (const tq_point& c : candidates) {
    // Scaling by the other radius turns the ellipse into a circle without a division, so a zero
    // radius does no harm. From (0, 0) to (100, 50) around (0, 50) the angles are -90 and 0, a
    // turn of 90, and that centre is taken.
    const double a0 = std::atan2((quarter.start.y - c.y) * rx, (quarter.start.x - c.x) * ry) / kDegree;
    const double a1 = std::atan2((quarter.end.y - c.y) * rx, (quarter.end.x - c.x) * ry) / kDegree;
    // The difference may be negative, and fmod keeps the sign, so whole turns are added first. The
    // wrong centre comes out as 270, far outside the one degree of slack.
    double turn = std::fmod(a1 - a0 + 720, 360);
    if (std::fabs(turn - 90) < 1) {
      centre = c;
      start = a0;
      return;
    }
  }
  // A quarter without width or height matches neither centre; the outputs still get defined
  // values.
  centre = candidates[0];
  start = 0;
}

// The sign tells on which side of the line from a to b the point p lies, and 0 means on it. With a
// = (0, 0) and b = (1, 0), p = (0, 1) gives 1 and p = (0, -1) gives -1.
double Side(const tq_point& p, const tq_point& a, const tq_point& b) {
  return (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
}

// The quarters of a curved elbow through its leg points.
uint32_t ElbowQuarters(const tq_point* p, uint32_t n, double W, double H, double b, CQuarter out[2]) {
  if (n == 4) {
    // The curve splits halfway along the crossing leg, and each half bulges toward its own corner.
    // For W = H = 100 and b = 0.5 the first quarter runs from (0, 0) to (50, 50), but the second
    // from (100, 100) back to (50, 50), since both must turn the same way.
    const tq_point middle{b * W, H / 2};
    const bool first = Side(p[0], p[1], p[2]) > 0, second = Side(p[3], p[1], p[2]) < 0;
    out[0] = MakeQuarter(p[0], middle, first, (H < 0) != first);
    out[1] = MakeQuarter(middle, p[3], second, (H < 0) == second);
    return 2;
  }
  // Bend 0 and bend 1 share the same two end points, and swapping start and end tells them apart:
  // for W = H = 100, bend 1 runs from (0, 0) to (100, 100) and bend 0 from (100, 100) to (0, 0).
  out[0] = MakeQuarter(p[0], p[n - 1], (W < 0) == (H < 0), (b == 1) != (W < 0));
  return 1;
}

// Both paths of a connector into the group's coordinates; the heads' child fills in the line's
// colour, and is empty when no head is filled.
void FinishConnector(IRichGroupEx* group, IPath* path, IPath* heads, bool filled, const tq_matrix& matrix) {
  EndOutline(path, matrix);
  if (!heads) return;
  if (!filled) heads->Clear();
  EndOutline(heads, matrix);
  ShareStrokeAsFill(group, 0, 1);
}

}  // namespace

// Heads

void CConnectorHeads::Reset(CArrowHead& head) {
  head.AssignKind(ArrowHeadTriangle);
  head.AssignWidth(3);
  head.AssignLength(3);
}

// Returns whether anything changed, so that the caller can mark the shape. An undo item is begun
// only after that check, and a missing head is recorded as kind -1. Without an owner the change is
// made but not recorded.
bool CConnectorHeads::SetRecorded(IUndoShapeHelper* owner, bool hasStart, bool hasEnd) {
  if (hasStart == m_hasStart && hasEnd == m_hasEnd) return false;
  CUndoShape* undo = owner ? owner->BeginUndo() : nullptr;
  const uint32_t none = static_cast<uint32_t>(-1);
  for (int i = 0; i < 2; ++i) {
    const bool start = i == 0;
    const bool want = start ? hasStart : hasEnd;
    bool& has = start ? m_hasStart : m_hasEnd;
    CArrowHead& head = start ? m_start : m_end;
    if (want == has) continue;
    if (want) {
      Reset(head);
      has = true;
      // The kind is enough for a new head, because ApplyUndo resets width and length itself when a
      // head appears.
      if (undo) undo->AddItem(CArrowHead::UndoKind(start, 0), none, static_cast<uint32_t>(head.Kind()));
    } else {
      if (undo) {
        // ApplyUndo ignores a width or length while the head is absent. On undo the kind, added
        // last, therefore has to be applied before these two.
        undo->AddItem(CArrowHead::UndoKind(start, 1), head.GetWidth(), 0.0);
        undo->AddItem(CArrowHead::UndoKind(start, 2), head.GetLength(), 0.0);
        undo->AddItem(CArrowHead::UndoKind(start, 0), static_cast<uint32_t>(head.Kind()), none);
      }
      has = false;
    }
  }
  return true;
}

bool CConnectorHeads::ApplyUndo(CShapeUndoParam* item, bool undo) {
  const int32_t kind = item ? item->GetKind() : 0;
  // Relies on the start head's three kinds lying directly before the end head's, each in the order
  // kind, width, length.
  if (kind < CArrowHead::UndoKind(true, 0) || kind > CArrowHead::UndoKind(false, 2)) return false;
  const bool start = kind < CArrowHead::UndoKind(false, 0);
  bool& has = start ? m_hasStart : m_hasEnd;
  CArrowHead& head = start ? m_start : m_end;
  switch (kind - CArrowHead::UndoKind(start, 0)) {
    case 0: {
      uint32_t value = 0;
      if (!GetShapeUndoValue(item, undo, value)) return false;
      const int32_t headKind = static_cast<int32_t>(value);
      if (headKind == -1) {
        has = false;
      } else {
        // A head that comes back starts from the default triangle, and any recorded width and
        // length then overwrite it. A head that is already there keeps its size and changes only
        // its kind.
        if (!has) Reset(head);
        has = true;
        head.AssignKind(headKind);
      }
      return true;
    }
    case 1: {
      double width = 0;
      if (!GetShapeUndoValue(item, undo, width)) return false;
      if (has) head.AssignWidth(width);
      return true;
    }
    default: {
      double length = 0;
      if (!GetShapeUndoValue(item, undo, length)) return false;
      if (has) head.AssignLength(length);
      return true;
    }
  }
}

// Does what SetRecorded does but adds no undo items, as loading needs. A head that was already
// present keeps its values.
bool CConnectorHeads::Set(bool hasStart, bool hasEnd) {
  bool changed = false;
  if (hasStart != m_hasStart) {
    if (hasStart) m_start.AssignKind(ArrowHeadTriangle), m_start.AssignWidth(3), m_start.AssignLength(3);
    m_hasStart = hasStart;
    changed = true;
  }
  if (hasEnd != m_hasEnd) {
    if (hasEnd) m_end.AssignKind(ArrowHeadTriangle), m_end.AssignWidth(3), m_end.AssignLength(3);
    m_hasEnd = hasEnd;
    changed = true;
  }
  return changed;
}

void CConnectorHeads::Load(PDF::IRawProps* props) {
  // The kind key alone decides whether a head exists; a stored length or width without it is
  // ignored.
  Set(props->GetKind(u"SH") == PDF::RawPropNumber, props->GetKind(u"EH") == PDF::RawPropNumber);
  if (m_hasStart) m_start.ReadArrowHead(props, u"SH", u"SL", u"SW");
  if (m_hasEnd) m_end.ReadArrowHead(props, u"EH", u"EL", u"EW");
}

void CConnectorHeads::Save(PDF::IRawProps* props) const {
  // The keys of an absent head are removed, or the next Load would bring the head back.
  if (m_hasStart)
    m_start.WriteArrowHead(props, u"SH", u"SL", u"SW");
  else
    CArrowHead::RemoveArrowHead(props, u"SH", u"SL", u"SW");
  if (m_hasEnd)
    m_end.WriteArrowHead(props, u"EH", u"EL", u"EW");
  else
    CArrowHead::RemoveArrowHead(props, u"EH", u"EL", u"EW");
}

bool CConnectorHeads::Draw(IPath* linePath, IPath* fillPath, double lineWidth, const tq_point& start,
                           bool startA, bool startB, const tq_point& end, bool endA, bool endB) const {
  bool filled = false;
  // Stroked heads join the line's path and so take its pen; the others need the fill path and are
  // skipped if there is none. The result tells whether the fill path received a head, which
  // FinishConnector uses to decide on clearing it.
  const CArrowHead* heads[2] = {m_hasStart ? &m_start : nullptr, m_hasEnd ? &m_end : nullptr};
  for (int i = 0; i < 2; ++i) {
    const CArrowHead* head = heads[i];
    if (!head) continue;
    const bool stroked = CArrowHead::IsStrokedHeadKind(head->Kind());
    IPath* target = stroked ? linePath : fillPath;
    if (!target) continue;
    head->DrawArrowHead(target, lineWidth, i == 0 ? start : end, i == 0 ? startA : endA,
                        i == 0 ? startB : endB);
    filled |= !stroked;
  }
  return filled;
}

// Line

void CShapeLine::SetDefaults() {
  m_keys.size = {100, 0};
  // The first child holds the line, the second the filled heads, in the order Rebuild asks for
  // them.
  AppendVectorChild();
  AppendVectorChild();
}

void CShapeLine::AssignLineSize(tq_size size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
  size = {LimitShapeCoordinate(size.width), LimitShapeCoordinate(size.height)};
  // A line may not shrink to a point. If both sides are below 3, the width is pushed out to 3 in
  // its own direction, with 0 counting as negative: (1, 2) becomes (3, 2) and (0, 0) becomes (-3,
  // 0).
  if (std::fabs(size.width) < 3 && std::fabs(size.height) < 3) size.width = size.width <= 0 ? -3 : 3;
  if (std::fabs(size.width - m_keys.size.width) < 0.001 &&
      std::fabs(size.height - m_keys.size.height) < 0.001)
    return;
  ChangeSize(size);
}

void CShapeLine::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  AssignLineSize(size);
  // Read back after the assignment, which may have limited or rejected the size, so the angle
  // follows the vector really kept. The base setter is called directly, because the line's own
  // SetAngle would assign the size again.
  const tq_size& v = m_keys.size;
  const double direction =
      std::hypot(v.width, v.height) < 0.001 ? 0 : std::atan2(v.height, v.width) / kDegree;
  CBaseShape::SetAngle(direction);
}

void CShapeLine::SetAngle(double angle) {
  const CUndoGroup group(this);
  if (!std::isfinite(angle)) return;
  // Brings the angle into 0 up to but not including 360, so -90 becomes 270. A tiny negative angle
  // rounds to exactly 360 after the addition, and the last test turns that into 0.
  double normal = std::fmod(angle, 360.0);
  if (normal < 0) normal += 360.0;
  if (normal >= 360.0) normal = 0;
  if (std::fabs(normal - m_keys.angle) < 0.001) return;
  // Turning keeps the length, so it is taken before the vector is replaced: a line of 100 turned
  // to 90 degrees gets a size of about (0, 100).
  const double length = GetLength();
  AssignLineSize({std::cos(normal * kDegree) * length, std::sin(normal * kDegree) * length});
  CBaseShape::SetAngle(normal);
}

double CShapeLine::GetLength() { return std::hypot(m_keys.size.width, m_keys.size.height); }

void CShapeLine::SetLength(double length) {
  if (!std::isfinite(length)) return;
  // At the minimum of 6 the larger side is still above 4.2, so the 3 unit floor in AssignLineSize
  // doesn't bend the direction.
  length = std::min(std::max(length, 6.0), kMaxShapeCoordinate);
  const double a = m_keys.angle * kDegree;
  AssignLineSize({std::cos(a) * length, std::sin(a) * length});
}

void CShapeLine::SetArrowHeads(bool hasStart, bool hasEnd) {
  if (m_heads.SetRecorded(this, hasStart, hasEnd)) MarkChanged();
}

bool CShapeLine::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  if (CShapeParams::ApplyUndoItem(item, undo)) return true;
  if (!m_heads.ApplyUndo(item, undo)) return false;
  // CConnectorHeads has no access to the shape, so the change has to be marked here.
  MarkChanged();
  return true;
}

tq_matrix CShapeLine::GetOutlineMatrix() const {
  // The vector gives the direction: it and the angle agree after every setter, and a stored
  // line whose angle was too small to keep draws where its end point is.
  const tq_size& v = m_keys.size;
  const double direction =
      std::hypot(v.width, v.height) < 0.001 ? 0 : std::atan2(v.height, v.width) / kDegree;
  return FrameMatrix(m_keys.position, direction);
}

void CShapeLine::Rebuild() {
  IPath* path = BeginOutline(m_group, 0);
  if (!path) return;
  IPath* heads = BeginOutline(m_group, 1);
  const double width = HeadLineWidth(m_group);
  const double length = std::hypot(m_keys.size.width, m_keys.size.height);
  // Only the line is shortened by the insets; the heads below are drawn at the full ends, 0 and
  // length.
  IFigure* figure =
      AddLineFigure(path, {m_heads.StartInset(width), 0}, {length - m_heads.EndInset(width), 0}, true);
  figure->SetFilled(false);
  figure->SetClosed(false);
  const bool filled = m_heads.Draw(path, heads, width, {0, 0}, false, false, {length, 0}, true, false);
  FinishConnector(m_group, path, heads, filled, GetOutlineMatrix());
}

void CShapeLine::LoadOwn(PDF::IRawProps* props) {
  m_heads.Load(props);
  EnsureVectorChildren(m_group, 2, true);
}

void CShapeLine::SaveParams(PDF::IRawProps* props) { m_heads.Save(props); }

bool CShapeLine::HitTestLocal(const tq_point& point, double tolerance) {
  // Hit points are in the line's own frame, where it lies along the x axis from the origin, as in
  // Rebuild.
  return Graphics::PointNearSegment(point, {0, 0}, {GetLength(), 0}, tolerance);
}

bool CShapeLine::HitTestQuadLocal(const tq_quad& quad) {
  const tq_point a{0, 0}, b{GetLength(), 0};
  return Graphics::SegmentIntersectsQuad(a, b, quad) || Graphics::PointInQuad(quad, b);
}

// Elbow

tq_size CShapeElbow::ClampSize(const tq_size& size) {
  // Signs carry the direction and are kept, with 0 counting as negative: (4, 50) becomes (6, 50)
  // and (0, 0) becomes (-6, -3).
  tq_size out = size;
  if (std::fabs(out.height) <= 3) out.height = out.height <= 0 ? -3 : 3;
  if (std::fabs(out.width) <= 6) out.width = out.width <= 0 ? -6 : 6;
  return out;
}

void CShapeElbow::SetDefaults() {
  m_keys.size = {100, 100};
  AppendVectorChild();
  AppendVectorChild();
}

void CShapeElbow::SetAngle(double angle) {
  if (!std::isfinite(angle)) return;
  // Angles are held within 0 to 90: 120 becomes 90, while -10 and 270 become 0. An aligned elbow
  // then snaps to an end of that range, 45 to 0 and 46 to 90.
  if (angle < 0 || angle > 180) angle = 0;
  if (angle > 90) angle = 90;
  if (m_axisAligned) angle = angle > 45 ? 90 : 0;
  if (std::fabs(angle - m_keys.angle) < 0.001) return;
  CShapeParams::SetAngle(angle);
}

void CShapeElbow::SetAxisAligned(bool aligned) {
  const CUndoGroup group(this);
  if (aligned == m_axisAligned) return;
  ChangeExact(m_axisAligned, aligned, kAxisAlignedKind);
  // An angle already at 0 or 90 stays. The group opened above joins the flag and the snapped angle
  // in one undo step.
  if (aligned && m_keys.angle > 0 && m_keys.angle < 90) CShapeParams::SetAngle(m_keys.angle > 45 ? 90 : 0);
}

void CShapeElbow::SetBend(double bend) {
  if (!std::isfinite(bend)) return;
  // The bend is the place of the crossing leg as a fraction of the width: 0.5 puts it at x = 50
  // for a width of 100. Values below 0 or above 1 put it outside the box.
  ChangeNumber(m_bend, std::clamp(bend, -2.0, 3.0), kBendKind);
}

void CShapeElbow::SetArrowHeads(bool hasStart, bool hasEnd) {
  if (m_heads.SetRecorded(this, hasStart, hasEnd)) MarkChanged();
}

bool CShapeElbow::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  if (CShapeParams::ApplyUndoItem(item, undo)) return true;
  if (!m_heads.ApplyUndo(item, undo)) return false;
  MarkChanged();
  return true;
}

tq_rect CShapeElbow::GetElbowRect() const {
  tq_rect rect(0, 0, m_keys.size.width, m_keys.size.height);
  rect.Normalize();
  return rect;
}

tq_matrix CShapeElbow::GetOutlineMatrix() const { return FrameMatrix(m_keys.position, m_keys.angle); }

// Within 0.05 of either end the crossing leg merges with that end, which leaves a three-point
// elbow. Callers compare the result with == 0 and == 1, so the exact values matter; m_bend itself
// keeps what was set.
double CShapeElbow::DrawnBend() const {
  if (std::fabs(m_bend) < 0.05) return 0;
  if (std::fabs(m_bend - 1) < 0.05) return 1;
  return m_bend;
}

uint32_t CShapeElbow::GetLegPoints(tq_point p[4], double lineWidth) const {
  const double W = m_keys.size.width, H = m_keys.size.height, b = DrawnBend();
  uint32_t n;
  if (b == 0)
    p[0] = {0, 0}, p[1] = {0, H}, p[2] = {W, H}, n = 3;
  else if (b == 1)
    p[0] = {0, 0}, p[1] = {W, 0}, p[2] = {W, H}, n = 3;
  else
    p[0] = {0, 0}, p[1] = {b * W, 0}, p[2] = {b * W, H}, p[3] = {W, H}, n = 4;
  // Each end moves along its own leg, so this must follow the choice of points. Before it, W =
  // 100, H = 60 and bend 0.5 give (0, 0), (50, 0), (50, 60) and (100, 60).
  p[0] = MoveToward(p[0], p[1], m_heads.StartInset(lineWidth));
  p[n - 1] = MoveToward(p[n - 1], p[n - 2], m_heads.EndInset(lineWidth));
  return n;
}

void CShapeElbow::Rebuild() {
  IPath* path = BeginOutline(m_group, 0);
  if (!path) return;
  IPath* heads = BeginOutline(m_group, 1);
  const double width = HeadLineWidth(m_group);
  const double W = m_keys.size.width, H = m_keys.size.height, b = DrawnBend();
  tq_point p[4];
  const uint32_t n = GetLegPoints(p, width);
  if (!m_curved) {
    MakePolylineFigure(path->InsertFigure(path->GetFigureCount()), p, n);
  } else {
    CQuarter quarters[2];
    const uint32_t count = ElbowQuarters(p, n, W, H, b, quarters);
    for (uint32_t i = 0; i < count; ++i) {
      // Each quarter gets a figure of its own, because the two may run in opposite directions and
      // so can't be chained.
      IFigure* figure = path->InsertFigure(path->GetFigureCount());
      figure->SetStartPoint(quarters[i].start);
      const tq_point radii{std::fabs(quarters[i].end.x - quarters[i].start.x),
                           std::fabs(quarters[i].end.y - quarters[i].start.y)};
      AppendArc(figure, quarters[i].end, radii, true, true);
      figure->SetFilled(false);
      figure->SetClosed(false);
    }
  }
  // These flags say whether a head points toward growing coordinates, and the b == 0 and b == 1
  // arguments below whether its leg is vertical. A start head points away from its leg, an end
  // head along it: with W = 100 and bend 0.5 the start head faces -x and the end head +x.
  const bool startA = (b == 0 && H < 0) || (b != 0 && b * W < 0);
  const bool endA = (b == 1 && H >= 0) || (b != 1 && W > b * W);
  const bool filled = m_heads.Draw(path, heads, width, {0, 0}, startA, b == 0, {W, H}, endA, b == 1);
  FinishConnector(m_group, path, heads, filled, GetOutlineMatrix());
}

void CShapeElbow::LoadOwn(PDF::IRawProps* props) {
  m_curved = ReadShapeFlag(props, u"P2");
  m_axisAligned = ReadShapeFlag(props, u"P1");
  m_bend = std::clamp(ReadShapeNumber(props, u"P0", 0.5), -2.0, 3.0);
  m_heads.Load(props);
  EnsureVectorChildren(m_group, 2, true);
}

void CShapeElbow::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_bend);
  WriteShapeFlag(props, u"P1", m_axisAligned);
  WriteShapeFlag(props, u"P2", m_curved);
  m_heads.Save(props);
}

bool CShapeElbow::HitTestLocal(const tq_point& point, double tolerance) {
  tq_point p[4];
  const uint32_t n = GetLegPoints(p, 0);
  if (!m_curved) {
    for (uint32_t i = 0; i + 1 < n; ++i)
      if (Graphics::PointNearSegment(point, p[i], p[i + 1], tolerance)) return true;
    return false;
  }
  const double W = m_keys.size.width, H = m_keys.size.height, b = DrawnBend();
  CQuarter quarters[2];
  // Built from the same quarters as the drawing, so the curve is hit where it is seen; each one is
  // a sweep of 90 degrees from its start angle.
  const uint32_t count = ElbowQuarters(p, n, W, H, b, quarters);
  for (uint32_t i = 0; i < count; ++i) {
    tq_point centre;
    double rx, ry, start;
    QuarterArc(quarters[i], centre, rx, ry, start);
    if (Graphics::PointNearArc(point, centre, rx, ry, start, 90, tolerance)) return true;
  }
  return false;
}

bool CShapeElbow::HitTestQuadLocal(const tq_quad& quad) {
  tq_point p[4];
  const uint32_t n = GetLegPoints(p, 0);
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (Graphics::SegmentIntersectsQuad(p[i], p[i + 1], quad)) return true;
  // Testing the end point by itself makes a path that lies wholly inside the quad count as hit,
  // whatever the segment tests say.
  return Graphics::PointInQuad(quad, p[n - 1]);
}

}  // namespace Content
}  // namespace TQ
