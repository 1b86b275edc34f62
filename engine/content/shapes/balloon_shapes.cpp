#include "engine/content/shapes/balloon_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

struct CBox {
  double L, T, R, B, W, H;
  explicit CBox(const tq_rect& r)
      : L(r.x), T(r.y), R(r.x + r.width), B(r.y + r.height), W(r.width), H(r.height) {}
};

// The tail point on the box or within 0.001 of it draws no tail.
bool WithinBox(const tq_point& p, const CBox& b) {
  return p.x >= b.L - 0.001 && p.x <= b.R + 0.001 && p.y >= b.T - 0.001 && p.y <= b.B + 0.001;
}

double SignOf(double value) { return value < 0 ? -1 : 1; }

// The coordinate that runs along the side.
double AlongSide(const tq_point& p, TailSide side) {
  return side == TailSide::Top || side == TailSide::Bottom ? p.x : p.y;
}

// Names the two base points so that the figure keeps one winding whatever the side.
void OrderBase(CalloutTail& tail, const tq_point& a, const tq_point& b) {
  bool aFirst = true;
  switch (tail.side) {
    case TailSide::Left:
      aFirst = a.y > b.y;
      break;
    case TailSide::Right:
      aFirst = a.y < b.y;
      break;
    case TailSide::Top:
      aFirst = a.x < b.x;
      break;
    case TailSide::Bottom:
      aFirst = a.x > b.x;
      break;
  }
  tail.b1 = aFirst ? a : b;
  tail.b2 = aFirst ? b : a;
}

// The four box corners in winding order, starting after the tail's side.
void CornersAfter(TailSide side, const CBox& b, tq_point* corners) {
  const tq_point LT{b.L, b.T}, RT{b.R, b.T}, RB{b.R, b.B}, LB{b.L, b.B};
  const tq_point orders[4][4] = {{LT, RT, RB, LB}, {RT, RB, LB, LT}, {RB, LB, LT, RT}, {LB, LT, RT, RB}};
  std::copy(orders[static_cast<int>(side)], orders[static_cast<int>(side)] + 4, corners);
}

// The parametric angle of the point on the ellipse of the radii, in degrees within [0, 360).
double ParametricAngle(const tq_point& point, double rx, double ry) {
  return AngleOnEllipse(point, {rx, ry});
}

tq_point EllipseAt(double rx, double ry, double degrees) {
  return {rx * std::cos(degrees * kDegree), ry * std::sin(degrees * kDegree)};
}

}  // namespace

TailSide FindTailSide(const tq_point& p, double width, double height) {
  const double u = p.x / width, v = p.y / height, s = u + v;
  if (s < 0) return v < u || (v == u && u < -0.5) ? TailSide::Top : TailSide::Left;
  if (s > 0) return v < u || (v == u && u <= 0.5) ? TailSide::Right : TailSide::Bottom;
  if (v < u) return TailSide::Top;
  if (v > u) return TailSide::Bottom;
  return TailSide::Left;
}

bool KeepTailAfterResize(tq_point& tail, const tq_point& position, const tq_size& size,
                         const tq_point& newPosition, const tq_size& newSize) {
  const double dw = newSize.width - size.width, dh = newSize.height - size.height;
  if (std::fabs(dw) < 0.001 && std::fabs(dh) < 0.001) return false;
  tail = {tail.x - (newPosition.x - position.x + dw / 2), tail.y - (newPosition.y - position.y + dh / 2)};
  return true;
}

// Shared balloon behaviour

template <class I>
CTextBlock* CBalloonShape<I>::GetTextBlock() {
  if (!m_text) m_text = CTextBlock::Create(this->m_group->GetChildren()->GetContent(), this);
  return m_text;
}

template <class I>
IRichTextEx* CBalloonShape<I>::GetTextObject(bool create) {
  return GetShapeTextObject(this->m_group, create);
}

template <class I>
int32_t CBalloonShape<I>::RemoveTextObject() {
  return RemoveShapeTextGroup(this->m_group);
}

template <class I>
void CBalloonShape<I>::SetTailWidth(double width) {
  if (!std::isfinite(width)) return;
  this->ChangeNumber(m_tailWidth, std::clamp(width, 0.0, 0.5), kTailWidthKind);
}

template <class I>
void CBalloonShape<I>::SetTailPoint(const tq_point& point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
  this->ChangePoint(m_tail, LimitShapePoint(point), kTailPointKind);
}

template <class I>
ShapeUndoField CBalloonShape<I>::FindUndoField(int32_t kind) {
  switch (kind) {
    case kStraightKind:
      return {.flag = &m_straight};
    case kTailWidthKind:
      return {.number = &m_tailWidth};
    case kTailPointKind:
      return {.point = &m_tail};
    default:
      return {};
  }
}

template <class I>
bool CBalloonShape<I>::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  if (CFigureShape<I>::ApplyUndoItem(item, undo)) return true;
  if (!m_text || !m_text->ApplyTextUndo(item, undo)) return false;
  this->MarkChanged();
  return true;
}

template <class I>
void CBalloonShape<I>::SetFromPoints(const tq_point& p1, const tq_point& p2, bool defaultOnClick) {
  const typename CFigureShape<I>::CUndoGroup group(this);
  CFigureShape<I>::SetFromPoints(p1, p2, defaultOnClick);
  SetTailPoint(GetDefaultTail());
}

template <class I>
void CBalloonShape<I>::LoadOwn(PDF::IRawProps* props) {
  m_straight = ReadShapeFlag(props, u"P0");
  m_tailWidth = std::clamp(ReadShapeNumber(props, u"P1", 0.2), 0.0, 0.5);
  LoadBody(props);
  // The default comes from the values just read, not from whatever the shape held before.
  m_tail = GetDefaultTail();
  ReadShapePoint(props, u"P2", m_tail);
  if (GetTextObject(false)) GetTextBlock()->ReadTextBlock(props);
  this->EnsureOutlineChild();
}

template <class I>
void CBalloonShape<I>::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_straight);
  WriteShapeNumber(props, u"P1", m_tailWidth);
  WriteShapePoint(props, u"P2", m_tail);
  SaveBody(props);
  if (m_text) m_text->WriteTextBlock(props);
}

template <class I>
void CBalloonShape<I>::Rebuild() {
  CFigureShape<I>::Rebuild();
  if (!m_text) return;
  tq_matrix matrix;
  this->GetMatrix(matrix, true);
  m_text->BuildTextObject(GetTextRect(GetOutlineWidth(this->m_group)), matrix);
}

template <class I>
bool CBalloonShape<I>::DragHandle(int32_t index, const tq_point& point, uint32_t flags) {
  const int32_t kind = this->GetHandleKind(index);
  if (kind < ShapeHandleTopLeft || kind > ShapeHandleBottom)
    return CFigureShape<I>::DragHandle(index, point, flags);
  // The resize and the tail's correction are one step.
  const typename CFigureShape<I>::CUndoGroup group(this);
  const tq_point position = this->m_keys.position;
  const tq_size size = this->m_keys.size;
  const bool changed = CFigureShape<I>::DragHandle(index, point, flags);
  tq_point tail = m_tail;
  if (KeepTailAfterResize(tail, position, size, this->m_keys.position, this->m_keys.size)) SetTailPoint(tail);
  return changed;
}

template <class I>
void CBalloonShape<I>::AppendTail(IFigure* figure, const CalloutTail& tail) const {
  const tq_point& P = m_tail;
  if (m_straight) {
    AppendLine(figure, P, true);
    AppendLine(figure, tail.b2, true);
    return;
  }
  const double a1 = AlongSide(tail.b1, tail.side), a2 = AlongSide(tail.b2, tail.side),
               ap = AlongSide(P, tail.side);
  const double d1 = std::fabs(a1 - ap), d2 = std::fabs(a2 - ap), d = std::fabs(a1 - a2);
  // A zero radius makes the arc a line; radii too short for the chord are scaled up where the
  // arc is flattened.
  AppendArc(figure, P, {2 * std::fabs(P.x - tail.b1.x), 2 * std::fabs(P.y - tail.b1.y)},
            d1 > d2 && d1 > 1.5 * d, true);
  AppendArc(figure, tail.b2, {2 * std::fabs(P.x - tail.b2.x), 2 * std::fabs(P.y - tail.b2.y)},
            d2 > d1 && d2 > 1.5 * d, true);
}

template <class I>
bool CBalloonShape<I>::HitTestLocal(const tq_point& point, double tolerance) {
  if (BodyContains(point)) return true;
  // The tail's triangle lies within the box and the tail point: points beyond both miss at once.
  const tq_rect box = this->GetLocalRect();
  if (point.x < std::min(box.x, m_tail.x) - tolerance ||
      point.x > std::max(box.x + box.width, m_tail.x) + tolerance ||
      point.y < std::min(box.y, m_tail.y) - tolerance ||
      point.y > std::max(box.y + box.height, m_tail.y) + tolerance)
    return false;
  // The triangle stands for a curved tail too, and is tested while the tail point lies inside.
  const CalloutTail tail = GetTail();
  return Graphics::PointNearTriangle(point, tail.b1, m_tail, tail.b2, tolerance);
}

template <class I>
bool CBalloonShape<I>::HitTestQuadLocal(const tq_quad& quad) {
  if (BodyMeetsQuad(quad)) return true;
  const CalloutTail tail = GetTail();
  return Graphics::TriangleIntersectsQuad(tail.b1, m_tail, tail.b2, quad);
}

template class CBalloonShape<IRectBalloon>;
template class CBalloonShape<IBalloonCallout>;

// Rectangle callout

void CShapeRectCallout::SetCornerRatio(double ratio) {
  if (!std::isfinite(ratio)) return;
  ChangeNumber(m_cornerRatio, std::clamp(ratio, 0.0, 0.25), kCornerRatioKind);
}

ShapeUndoField CShapeRectCallout::FindUndoField(int32_t kind) {
  switch (kind) {
    case kRoundedKind:
      return {.flag = &m_rounded};
    case kCornerRatioKind:
      return {.number = &m_cornerRatio};
    default:
      return CBalloonShape::FindUndoField(kind);
  }
}

double CShapeRectCallout::CornerAllowance() const {
  const double c = m_keys.size.width / 2 * m_cornerRatio;
  return m_rounded && c > 1 ? c : 0;
}

tq_point CShapeRectCallout::GetDefaultTail() const {
  const CBox b(GetLocalRect());
  double s = b.W / 4;
  if (const double c = CornerAllowance(); c > 0) {
    const double h = b.W / 2 * m_tailWidth / 2;
    if (s - h < c + 1) s = c + 1 + h;
  }
  return {s - b.W / 2, b.B + 10};
}

CalloutTail CShapeRectCallout::GetTail() const {
  const CBox b(GetLocalRect());
  const tq_point& P = m_tail;
  CalloutTail tail{};
  tail.side = FindTailSide(P, b.W, b.H);
  const bool across = tail.side == TailSide::Top || tail.side == TailSide::Bottom;
  const double S = across ? b.W : b.H;
  const double base = S / 2 * m_tailWidth;
  double m = S / 4;
  // The allowance is taken from the width on every side.
  if (const double c = CornerAllowance(); c > 0 && m - base / 2 < c + 1) m = c + 1 + base / 2;
  const double inner = S / 2 - m - base / 2, outer = S / 2 - m + base / 2;
  tq_point a, o;
  if (across) {
    const double y = P.y >= 0 ? b.B : b.T, sign = SignOf(P.x);
    a = {sign * inner, y}, o = {sign * outer, y};
  } else {
    const double x = P.x >= 0 ? b.R : b.L, sign = SignOf(P.y);
    a = {x, sign * inner}, o = {x, sign * outer};
  }
  tail.inner = a;
  OrderBase(tail, a, o);
  return tail;
}

void CShapeRectCallout::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  const CBox b(box);
  const double r = std::min(b.W, b.H) / 2 * m_cornerRatio;
  const bool rounded = m_rounded && r > 1;
  const tq_point Q[8] = {{b.L, b.T + r}, {b.L + r, b.T}, {b.R - r, b.T}, {b.R, b.T + r},
                         {b.R, b.B - r}, {b.R - r, b.B}, {b.L + r, b.B}, {b.L, b.B - r}};
  const bool tailed = !WithinBox(m_tail, b);
  if (!tailed && !rounded) {
    path->AddRect(box, true, true);
    return;
  }
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  const CalloutTail tail = tailed ? GetTail() : CalloutTail{};
  if (!tailed) {
    figure->SetStartPoint(Q[0]);
    for (int i = 1; i < 8; ++i) {
      if (i % 2)
        AppendArc(figure, Q[i], {r, r}, true, true);
      else
        AppendLine(figure, Q[i], true);
    }
  } else if (!rounded && m_straight) {
    tq_point points[7] = {tail.b1, m_tail, tail.b2};
    CornersAfter(tail.side, b, points + 3);
    MakePolygonFigure(figure, points, 7, true, true);
    return;
  } else {
    figure->SetStartPoint(tail.b1);
    AppendTail(figure, tail);
    if (!rounded) {
      tq_point corners[4];
      CornersAfter(tail.side, b, corners);
      AppendLines(figure, corners, 4, true);
    } else {
      const int first = 2 * static_cast<int>(tail.side);
      for (int k = 0; k < 8; ++k) {
        const tq_point& q = Q[(first + k) % 8];
        if (k % 2)
          AppendArc(figure, q, {r, r}, true, true);
        else
          AppendLine(figure, q, true);
      }
    }
  }
  figure->SetClosed(true);
  figure->SetFilled(true);
}

void CShapeRectCallout::LoadBody(PDF::IRawProps* props) {
  m_rounded = ReadShapeFlag(props, u"P3");
  m_cornerRatio = std::clamp(ReadShapeNumber(props, u"P4", 0), 0.0, 0.25);
}

void CShapeRectCallout::SaveBody(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P3", m_rounded);
  if (m_cornerRatio > 0)
    WriteShapeNumber(props, u"P4", m_cornerRatio);
  else
    props->Remove(u"P4");
}

bool CShapeRectCallout::BodyContains(const tq_point& point) const {
  return WithinBox(point, CBox(GetLocalRect()));
}

bool CShapeRectCallout::BodyMeetsQuad(const tq_quad& quad) const {
  return Graphics::QuadIntersectsRect(quad, GetLocalRect());
}

tq_rect CShapeRectCallout::GetTextRect(double penWidth) const {
  tq_rect box = GetLocalRect();
  const double c = std::min(box.width, box.height) / 2 * m_cornerRatio;
  double inset = penWidth / 2;
  if (m_rounded && c > 1) inset += c / 2;
  return tq_rect(box.x + inset, box.y + inset, box.width - 2 * inset, box.height - 2 * inset);
}

void CShapeRectCallout::UpdateHandles(double rotationDistance) {
  CBalloonShape::UpdateHandles(rotationDistance);
  if (m_handles.size() < 9) m_handles.resize(9, {{0, 0}, ShapeHandleAdjust});
  const CBox b(GetLocalRect());
  m_handles[6] = {GetTail().inner, ShapeHandleAdjust};
  m_handles[7] = {m_tail, ShapeHandleAdjust};
  const double r = std::min(b.W, b.H) / 2 * m_cornerRatio;
  m_handles[8] = {{b.L + r, b.T}, m_rounded ? ShapeHandleAdjust : ShapeHandleInactive};
}

bool CShapeRectCallout::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const CBox b(GetLocalRect());
  switch (index) {
    case 6: {
      const CalloutTail tail = GetTail();
      const tq_point M{(tail.b1.x + tail.b2.x) / 2, (tail.b1.y + tail.b2.y) / 2};
      const bool across = tail.side == TailSide::Top || tail.side == TailSide::Bottom;
      // The base lies along one axis: the foot of the perpendicular keeps the other coordinate.
      const double along = across ? p.x - M.x : p.y - M.y;
      SetTailWidth(4 * std::fabs(along) / (across ? b.W : b.H));
      return true;
    }
    case 7:
      SetTailPoint(p);
      return true;
    case 8: {
      const double half = std::min(b.W, b.H) / 2;
      SetCornerRatio(std::clamp(p.x - b.L, 0.0, half) / half);
      return true;
    }
    default:
      return false;
  }
}

// Circle callout

tq_point CShapeCircleCallout::GetDefaultTail() const {
  const CBox b(GetLocalRect());
  const double a = (90 + m_tailWidth * 180 / 2) * kDegree;
  return {std::cos(a) * b.W / 2 + 15, std::sin(a) * b.H / 2 + 15};
}

CalloutTail CShapeCircleCallout::GetTail() const {
  const CBox b(GetLocalRect());
  const double rx = b.W / 2, ry = b.H / 2;
  const double theta = ParametricAngle(m_tail, rx, ry), span = m_tailWidth * 180;
  const double a1 = theta - span / 2;
  CalloutTail tail{};
  tail.side = FindTailSide(m_tail, b.W, b.H);
  tail.b1 = EllipseAt(rx, ry, a1);
  tail.b2 = EllipseAt(rx, ry, a1 + span);
  tail.inner = tail.b2;
  return tail;
}

void CShapeCircleCallout::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  const double rx = box.width / 2, ry = box.height / 2;
  if (EllipseContainsPoint(m_tail, {0, 0}, {rx, ry})) {
    path->AddEllipse(box, true, true);
    return;
  }
  const CalloutTail tail = GetTail();
  const double span = m_tailWidth * 180;
  const double a1 = ParametricAngle(m_tail, rx, ry) - span / 2;
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  figure->SetStartPoint(tail.b1);
  AppendTail(figure, tail);
  AppendArcByQuarters(figure, {rx, ry}, a1 + span, 360 - span, false, true);
  figure->SetClosed(true);
  figure->SetFilled(true);
}

bool CShapeCircleCallout::BodyContains(const tq_point& point) const {
  const tq_rect box = GetLocalRect();
  return EllipseContainsPoint(point, {0, 0}, {box.width / 2, box.height / 2});
}

bool CShapeCircleCallout::BodyMeetsQuad(const tq_quad& quad) const {
  const tq_rect box = GetLocalRect();
  return EllipseMeetsQuad(quad, {0, 0}, {box.width / 2, box.height / 2});
}

tq_rect CShapeCircleCallout::GetTextRect(double penWidth) const {
  const tq_rect box = GetLocalRect();
  const double hw = (box.width - penWidth) / 2 / std::sqrt(2.0),
               hh = (box.height - penWidth) / 2 / std::sqrt(2.0);
  return tq_rect(-hw, -hh, 2 * hw, 2 * hh);
}

void CShapeCircleCallout::UpdateHandles(double rotationDistance) {
  CBalloonShape::UpdateHandles(rotationDistance);
  if (m_handles.size() < 8) m_handles.resize(8, {{0, 0}, ShapeHandleAdjust});
  m_handles[6] = {GetTail().inner, ShapeHandleAdjust};
  m_handles[7] = {m_tail, ShapeHandleAdjust};
}

bool CShapeCircleCallout::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const tq_rect box = GetLocalRect();
  const double rx = box.width / 2, ry = box.height / 2;
  switch (index) {
    case 6: {
      const double turn =
          Graphics::NormalizeAngle360(ParametricAngle(p, rx, ry) - ParametricAngle(m_tail, rx, ry));
      SetTailWidth(std::max(2 * turn, 1.0) / 180);
      return true;
    }
    case 7:
      SetTailPoint(p);
      return true;
    default:
      return false;
  }
}

}  // namespace Content
}  // namespace TQ
