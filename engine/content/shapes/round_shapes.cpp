/*
 * Builds, edits and hit-tests three figures cut from the ellipse of the local box: a pie or chord
 * segment, a ring segment and a drop with a movable tip. The first two share a base that keeps
 * start and sweep in range, places the common handles, turns handle drags into angles and draws
 * the guide ellipses. Outlines, handles and hit tests are each worked out from the parameters and
 * the box, so a change to a figure's geometry has to be made in all of them. Handle positions in
 * UpdateHandles and the indices in DragOwnHandle must agree.
 */
#include "engine/content/shapes/round_shapes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/content/model/rich_content.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/tools/tracker_style.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kMinSweep = 15, kMaxSweep = 345;
constexpr double kTriangleTolerance = 0.1;
constexpr double kDegree = M_PI / 180;
// The dashes of the guide ellipses.
constexpr int32_t kGuideDash = 2;

// Into [0, 360); a tiny negative angle gives 0, not 360.
double ReduceAngle(double degrees) {
  const double reduced = Graphics::NormalizeAngle360(degrees);
  return reduced >= 360 ? 0 : reduced;
}

// The angle is the ellipse's parameter, not the direction seen from the centre: with radii 100 and
// 50, 45 degrees gives (70.7, 35.4), which lies at about 26.6 degrees. AngleOnEllipse is the way
// back.
tq_point OnEllipse(const tq_point& radii, double degrees) {
  return {std::cos(degrees * kDegree) * radii.x, std::sin(degrees * kDegree) * radii.y};
}

}  // namespace

// Start and sweep

template <class I>
void CSweepShape<I>::SetStartAngle(double degrees) {
  if (std::isfinite(degrees)) this->ChangeNumber(m_start, ReduceAngle(degrees), kStartKind);
}

template <class I>
void CSweepShape<I>::SetSweepAngle(double degrees) {
  // The sweep is clamped without being reduced first, so 360 gives 345 and -90 gives 15.
  if (std::isfinite(degrees))
    this->ChangeNumber(m_sweep, std::clamp(degrees, kMinSweep, kMaxSweep), kSweepKind);
}

template <class I>
void CSweepShape<I>::LoadAngles(PDF::IRawProps* props, double start, double sweep) {
  m_start = ReduceAngle(ReadShapeNumber(props, u"P0", start));
  // Unlike the setter, loading reduces before it clamps, so a stored -90 becomes 270. The fields
  // are assigned directly, without ChangeNumber.
  m_sweep = std::clamp(ReduceAngle(ReadShapeNumber(props, u"P1", sweep)), kMinSweep, kMaxSweep);
}

template <class I>
void CSweepShape<I>::SaveAngles(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_start);
  WriteShapeNumber(props, u"P1", m_sweep);
}

template <class I>
void CSweepShape<I>::PlaceEdgeHandles(double d, uint32_t count) {
  const CShapeBox b(this->GetLocalRect());
  tq_vector<ShapeHandle>& handles = this->m_handles;
  // The count must be at least 6 for the fixed entries below. Those from 6 on start as adjust
  // handles at the centre, and the caller moves them into place.
  handles.assign(count, ShapeHandle{{0, 0}, ShapeHandleAdjust});
  handles[0] = {{0, 0}, ShapeHandleBody};
  handles[1] = {{0, b.T - d}, ShapeHandleRotation};
  handles[2] = {{b.L, 0}, ShapeHandleLeft};
  handles[3] = {{0, b.T}, ShapeHandleTop};
  handles[4] = {{b.R, 0}, ShapeHandleRight};
  handles[5] = {{0, b.B}, ShapeHandleBottom};
}

template <class I>
bool CSweepShape<I>::DragAngle(bool start, const tq_point& p, uint32_t flags) {
  // At the centre the pointer has no direction: the angle stays.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || (p.x == 0 && p.y == 0)) return false;
  const tq_size& size = this->m_keys.size;
  // Full width and height serve as radii here, because only their proportion affects the angle.
  double a = AngleOnEllipse(p, {size.width, size.height});
  // Snaps to the nearest multiple of 15: 52 gives 45 and 53 gives 60. 355 rounds up to 360, which
  // the reduction turns into 0.
  if (flags & DragConstrain) a = ReduceAngle(std::floor((a + 7.5) / 15) * 15);
  const typename CFigureShape<I>::CUndoGroup group(this);
  if (!start) {
    // The reduction carries the sweep across 0: start 300 and pointer angle 30 give -270, thus 90.
    SetSweepAngle(ReduceAngle(a - m_start));
    return true;
  }
  // The end point stays where it is.
  const double sweep = ReduceAngle(m_sweep - (a - m_start));
  // Out of range, both angles stay as they are, since a clamped sweep would move the end point.
  // The drag still counts as handled.
  if (sweep >= kMinSweep && sweep <= kMaxSweep) {
    SetSweepAngle(sweep);
    SetStartAngle(a);
  }
  return true;
}

template <class I>
void CSweepShape<I>::DrawGuides(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                                Viewer::CTrackerStyle* style, IRichContentEx*, const tq_point* innerRadii) {
  if (!context || !style) return;
  tq_point centre{0, 0};
  matrix.TransformPoint(centre);
  const double scale = matrix.ScaleLength(1);
  const tq_rect box = this->GetLocalRect();
  const tq_point outer{box.width / 2, box.height / 2};
  const ColorRecord colour = style->LineColor(Viewer::tracker_line_frame);
  const double width = style->LineWidth(Viewer::tracker_line_frame);
  const double alpha = style->LineOpacity(Viewer::tracker_line_frame);
  // The inner radii are null when there is no hole, which leaves only the outer guide.
  for (const tq_point* radii : {&outer, innerRadii}) {
    if (!radii) continue;
    const double rx = radii->x * scale, ry = radii->y * scale;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(rx) || !std::isfinite(ry))
      continue;
    // A radius y of 0 would draw a circle.
    context->DrawEllipse(centre, colour, true, rx, width, std::max(ry, 1e-6), alpha, kGuideDash);
  }
}

// Partial circle

ShapeUndoField CShapePartialCircle::FindUndoField(int32_t kind) {
  // Gives the field that belongs to each kind the setters pass on. A new parameter needs its own
  // case here, or its kind gets the empty result.
  switch (kind) {
    case kStartKind:
      return {.number = &m_start};
    case kSweepKind:
      return {.number = &m_sweep};
    case kChordKind:
      return {.flag = &m_chord};
    default:
      return {};
  }
}

void CShapePartialCircle::AddOutline(IPath* path) {
  // The chord flag is passed as arcOnly: the closing edge of the figure then is the chord, while
  // otherwise the outline goes back through the centre.
  AddEllipseArcFigure(path->InsertFigure(path->GetFigureCount()), GetLocalRect(), m_start, m_sweep, m_chord,
                      true, true);
}

void CShapePartialCircle::LoadOwn(PDF::IRawProps* props) {
  LoadAngles(props, 0, 270);
  m_chord = ReadShapeFlag(props, u"P2");
  EnsureOutlineChild();
}

void CShapePartialCircle::SaveParams(PDF::IRawProps* props) {
  SaveAngles(props);
  WriteShapeFlag(props, u"P2", m_chord);
}

void CShapePartialCircle::UpdateHandles(double d) {
  PlaceEdgeHandles(d, 8);
  const tq_rect box = GetLocalRect();
  const tq_point radii{box.width / 2, box.height / 2};
  // Entries 6 and 7 are the start and end handles that DragOwnHandle expects. The end angle may
  // pass 360, which cosine and sine accept.
  m_handles[6].point = OnEllipse(radii, m_start);
  m_handles[7].point = OnEllipse(radii, m_start + m_sweep);
}

bool CShapePartialCircle::DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) {
  if (index != 6 && index != 7) return false;
  return DragAngle(index == 6, point, flags);
}

void CShapePartialCircle::DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                                      Viewer::CTrackerStyle* style, IRichContentEx* content) {
  // The guides go first so that the outline is drawn over them.
  DrawGuides(context, matrix, style, content, nullptr);
  CSweepShape::DrawOutline(context, matrix, style, content);
}

bool CShapePartialCircle::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  // The box test spares the sector test for points that are clearly outside. m_sector keeps its
  // arc points between calls, so repeated tests of an unchanged figure do not rebuild them.
  return ShapeRectHolds(point, box) && m_sector.Contains(point, box, m_start, m_sweep, m_chord, 0);
}

bool CShapePartialCircle::HitTestQuadLocal(const tq_quad& quad) {
  return SectorIntersectsQuad(quad, GetLocalRect(), m_start, m_sweep, m_chord);
}

// Block arc

ShapeUndoField CShapeBlockArc::FindUndoField(int32_t kind) {
  switch (kind) {
    case kStartKind:
      return {.number = &m_start};
    case kSweepKind:
      return {.number = &m_sweep};
    case kHoleKind:
      return {.number = &m_hole};
    default:
      return {};
  }
}

void CShapeBlockArc::SetHoleSize(double size) {
  if (std::isfinite(size)) ChangeExact(m_hole, std::clamp(size, 0.0, 1.0), kHoleKind);
}

// Works out the ring's thickness k, which is the same on both axes, and takes it off the outer
// radii. A 200 by 100 box with hole size 0.75 has k = 25 and hole radii 75 and 25. At size 1 a
// ring one unit thick remains. On a false result the radii must not be used, as they may be unset
// or not positive.
bool CShapeBlockArc::GetHoleRadii(tq_point& radii) const {
  const CShapeBox b(GetLocalRect());
  // Up to this size the hole of a wide box would have no height.
  const double m = b.W > b.H ? 1 - b.H / b.W : 0;
  if (!(m_hole > m)) return false;
  const double k = IsNearShapeParam(m_hole, 1) ? 1 : (1 - m_hole) * b.W / 2;
  radii = {(b.W - 2 * k) / 2, (b.H - 2 * k) / 2};
  return radii.x > 0 && radii.y > 0;
}

void CShapeBlockArc::AddOutline(IPath* path) {
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  tq_point inner;
  if (!GetHoleRadii(inner)) {
    // Without a hole the figure is a plain pie.
    AddEllipseArcFigure(figure, GetLocalRect(), m_start, m_sweep, false, true, true);
    return;
  }
  const tq_rect box = GetLocalRect();
  const tq_point outer{box.width / 2, box.height / 2};
  figure->SetStartPoint(OnEllipse(outer, m_start));
  figure->SetClosed(true);
  figure->SetFilled(true);
  // The outline runs forward along the outer arc, across to the inner ellipse, and back along it
  // with negated sweep and opposite sweep flag. Closing the figure adds the last edge, from the
  // inner start to the outer start.
  AppendArcByQuarters(figure, outer, m_start, m_sweep, false, true);
  AppendLine(figure, OnEllipse(inner, m_start + m_sweep), true);
  AppendArcByQuarters(figure, inner, m_start + m_sweep, -m_sweep, false, false);
}

void CShapeBlockArc::LoadOwn(PDF::IRawProps* props) {
  LoadAngles(props, 270, 90);
  m_hole = std::clamp(ReadShapeNumber(props, u"P2", 0.5), 0.0, 1.0);
  EnsureOutlineChild();
}

void CShapeBlockArc::SaveParams(PDF::IRawProps* props) {
  SaveAngles(props);
  WriteShapeNumber(props, u"P2", m_hole);
}

void CShapeBlockArc::UpdateHandles(double d) {
  PlaceEdgeHandles(d, 9);
  const tq_rect box = GetLocalRect();
  const tq_point radii{box.width / 2, box.height / 2};
  tq_point inner;
  // The hole handle sits halfway along the inner arc, or at the centre when there is no hole, from
  // where it can be dragged outward.
  m_handles[6].point = GetHoleRadii(inner) ? OnEllipse(inner, m_start + m_sweep / 2) : tq_point{0, 0};
  m_handles[7].point = OnEllipse(radii, m_start);
  m_handles[8].point = OnEllipse(radii, m_start + m_sweep);
}

bool CShapeBlockArc::DragOwnHandle(int32_t index, const tq_point& p, uint32_t flags) {
  if (index == 7 || index == 8) return DragAngle(index == 7, p, flags);
  if (index != 6) return false;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  const CShapeBox b(GetLocalRect());
  const double a = AngleOnEllipse(p, {b.W, b.H});
  // Both forms give the distance from the centre as a share of the outer ellipse, 1 being its
  // edge. In a 200 by 100 box, (30, 20) has cos a = 0.6, so 30 / 0.6 / 100 = 0.5. Near the
  // vertical axis the cosine approaches 0, so y is used instead. SetHoleSize clamps results above
  // 1.
  SetHoleSize(std::fabs(p.x) < 0.001 ? std::fabs(p.y) / (b.H / 2)
                                     : (p.x / std::cos(a * kDegree)) / (b.W / 2));
  return true;
}

void CShapeBlockArc::DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                                 Viewer::CTrackerStyle* style, IRichContentEx* content) {
  tq_point inner;
  const bool hole = GetHoleRadii(inner);
  DrawGuides(context, matrix, style, content, hole ? &inner : nullptr);
  CSweepShape::DrawOutline(context, matrix, style, content);
}

bool CShapeBlockArc::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  if (!ShapeRectHolds(point, box) || !m_sector.Contains(point, box, m_start, m_sweep, false, 0)) return false;
  tq_point inner;
  return !GetHoleRadii(inner) || !Graphics::PointInEllipse(inner.x, inner.y, point);
}

bool CShapeBlockArc::HitTestQuadLocal(const tq_quad& quad) {
  if (!SectorIntersectsQuad(quad, GetLocalRect(), m_start, m_sweep, false)) return false;
  tq_point inner;
  if (!GetHoleRadii(inner)) return true;
  // An ellipse is convex, so a quadrilateral with all four corners in the hole lies wholly inside
  // it and misses the ring. One corner outside is enough for a hit.
  for (const tq_point& corner : quad.p)
    if (!Graphics::PointInEllipse(inner.x, inner.y, corner)) return true;
  return false;
}

// Tear drop

ShapeUndoField CShapeTearDrop::FindUndoField(int32_t kind) {
  switch (kind) {
    case kTipKind:
      return {.number = &m_tip};
    case kStraightKind:
      return {.flag = &m_straight};
    default:
      return {};
  }
}

void CShapeTearDrop::SetTipDistance(double distance) {
  if (std::isfinite(distance)) ChangeNumber(m_tip, std::clamp(distance, 0.0, 2.0), kTipKind);
}

tq_point CShapeTearDrop::GetTip() const {
  const tq_rect box = GetLocalRect();
  // The tip moves along the box's diagonal to the upper right: 0 is the centre, 1 the corner and 2
  // twice as far out.
  return {m_tip * box.width / 2, -m_tip * box.height / 2};
}

void CShapeTearDrop::AddOutline(IPath* path) {
  const CShapeBox b(GetLocalRect());
  const double q = m_tip;
  const tq_point tip = GetTip();
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  figure->SetStartPoint({b.R, 0});
  figure->SetClosed(true);
  figure->SetFilled(true);
  // Three quarters of the ellipse, from the right middle round by the bottom and left to the top
  // middle. The branches below fill the remaining quarter by way of the tip.
  AppendArcByQuarters(figure, {b.W / 2, b.H / 2}, 0, 270, false, true);
  // The three straight cases draw just one line; closing the figure supplies the side back to the
  // start point. The curved cases draw both sides themselves.
  if (IsNearShapeParam(q, 0)) {
    AppendLine(figure, {0, 0}, true);
  } else if (IsNearShapeParam(q, 1)) {
    AppendLine(figure, {b.R, b.T}, true);
  } else if (m_straight) {
    AppendLine(figure, tip, true);
  } else if (q < 1) {
    AppendArc(figure, tip, {b.W * q, b.H}, true, true);
    AppendArc(figure, {b.R, 0}, {b.W, b.H * q}, true, true);
  } else {
    // Beyond the corner the sweep flag is reversed, so the sides bend the other way. The radius
    // grows with the tip distance: a 60 by 80 box at 1.5 gives 150.
    const double r = std::hypot(b.W, b.H) * q;
    AppendArc(figure, tip, {r, r}, false, true);
    AppendArc(figure, {b.R, 0}, {r, r}, false, true);
  }
}

void CShapeTearDrop::LoadOwn(PDF::IRawProps* props) {
  m_tip = std::clamp(ReadShapeNumber(props, u"P0", 1), 0.0, 2.0);
  m_straight = ReadShapeFlag(props, u"P1");
  EnsureOutlineChild();
}

void CShapeTearDrop::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_tip);
  WriteShapeFlag(props, u"P1", m_straight);
}

void CShapeTearDrop::UpdateHandles(double d) {
  const CShapeBox b(GetLocalRect());
  const tq_point tip = GetTip();
  // The side handles run top, right, bottom, left here, a different order from PlaceEdgeHandles.
  // The tip is entry 6, the index DragOwnHandle checks.
  m_handles.assign({{{0, 0}, ShapeHandleBody},
                    {{0, b.T - d}, ShapeHandleRotation},
                    {{0, b.T}, ShapeHandleTop},
                    {{b.R, 0}, ShapeHandleRight},
                    {{0, b.B}, ShapeHandleBottom},
                    {{b.L, 0}, ShapeHandleLeft},
                    {tip, ShapeHandleAdjust}});
}

bool CShapeTearDrop::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  if (index != 6) return false;
  const CShapeBox b(GetLocalRect());
  // u and v are the pointer's shares of the half box to the right and upward; a pointer on the
  // other side of an axis counts as 0 there. Within the box the larger one sets the tip, otherwise
  // the smaller. In a 100 by 100 box, (20, -40) gives 0.8 and (80, -60) gives 1.2.
  const double u = p.x < 0 ? 0 : p.x / (b.W / 2), v = p.y > 0 ? 0 : p.y / (-b.H / 2);
  SetTipDistance(u <= 1 && v <= 1 ? std::max(u, v) : std::min(u, v));
  return true;
}

bool CShapeTearDrop::HitTestLocal(const tq_point& point, double) {
  const CShapeBox b(GetLocalRect());
  const tq_point tip = GetTip();
  // The triangle stands for the quarter at the tip, with straight sides even where the outline is
  // curved. At tip distance 0.5 it has no area: below that it is the notch missing from the
  // ellipse, above it the part added. The ellipse itself reaches about 0.707 along this diagonal,
  // so only past 0.7 can the tip add anything outside it.
  const bool inTriangle = Graphics::PointNearTriangle(point, {0, b.T}, {b.R, 0}, tip, kTriangleTolerance);
  if (Graphics::PointInEllipse(b.W / 2, b.H / 2, point)) return m_tip > 0.5 || !inTriangle;
  return m_tip > 0.7 && inTriangle;
}

bool CShapeTearDrop::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = GetLocalRect();
  if (Graphics::EllipseHitTest(box.width / 2, box.height / 2, quad))
    return m_tip > 0.5 || SectorIntersectsQuad(quad, box, 0, 270, false);
  return m_tip > 0.7 && Graphics::TriangleIntersectsQuad({0, box.y}, {box.x + box.width, 0}, GetTip(), quad);
}

// The base's members are defined in this file, so each interface it is used with is instantiated
// here.
template class CSweepShape<IShapePartialCircle>;
template class CSweepShape<IShapeBlockArc>;

}  // namespace Content
}  // namespace TQ
