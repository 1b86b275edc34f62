/*
 * Draws a text box with a leader line and handles the edits, drags and hit tests made on it. The
 * setters record a change under a kind number, and FindUndoField maps that number back to the
 * member so that undo can restore it. Rebuild turns the box, the anchor and the points into two
 * vector children, 0 for the box and 1 for the leader, then lays out the text inside the pen.
 * GetLeaderLine feeds both drawing and hit testing, so the two agree on where the line runs.
 * Coordinates are local, with the box centred on the origin, and the outline matrix is applied
 * when the paths are finished.
 */
#include "engine/content/shapes/legend_shape.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_outline.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

// Tied to the three slots of m_points and to the line[4] buffers, which hold these points plus the
// attachment point. A larger value needs both grown, and more keys below.
constexpr uint32_t kMaxLeaderPoints = 3;
constexpr double kLeaderStep = 10;
const char16_t* const kPointKeys[kMaxLeaderPoints] = {u"P4", u"P5", u"P6"};

// A stored count: NaN counts as missing, anything else saturates into 1 to 3.
uint32_t ReadPointCount(PDF::IRawProps* props) {
  // The clamp works on the double, because casting a negative or huge double to uint32_t is
  // undefined. So 2.9 becomes 2, -5 becomes 1 and 1e300 becomes 3.
  const double value = ReadShapeNumber(props, u"P3", 1);
  return static_cast<uint32_t>(std::clamp(std::trunc(value), 1.0, static_cast<double>(kMaxLeaderPoints)));
}

// A stored anchor value: taken as stored, unless it is out of all proportion to a box.
bool UsableAnchor(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxShapeCoordinate; }

}  // namespace

// Undo, drawing and saving test m_text itself instead of calling this, so they don't create a
// block for a legend whose text nobody asked for.
CTextBlock* CShapeBalloonLegend::GetTextBlock() {
  if (!m_text) m_text = CTextBlock::Create(m_group->GetChildren()->GetContent(), this);
  return m_text;
}

IRichTextEx* CShapeBalloonLegend::GetTextObject(bool create) { return GetShapeTextObject(m_group, create); }

int32_t CShapeBalloonLegend::RemoveTextObject() { return RemoveShapeTextGroup(m_group); }

bool CShapeBalloonLegend::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  if (CFigureShape::ApplyUndoItem(item, undo)) return true;
  if (!m_text || !m_text->ApplyTextUndo(item, undo)) return false;
  MarkChanged();
  return true;
}

ShapeUndoField CShapeBalloonLegend::FindUndoField(int32_t kind) {
  switch (kind) {
    case kCountKind:
      return {.count = &m_count};
    case kAnchorXKind:
      return {.number = &m_anchorX};
    case kAnchorYKind:
      return {.number = &m_anchorY};
    case kRoundedKind:
      return {.flag = &m_rounded};
    case kCornerRatioKind:
      return {.number = &m_cornerRatio};
    default:
      // Kinds 24 to 26 reach all three slots, not just those below m_count, because SetPointCount
      // records new points while the count is still the old one.
      if (kind >= kFirstPointKind && kind < kFirstPointKind + static_cast<int32_t>(kMaxLeaderPoints))
        return {.point = &m_points[kind - kFirstPointKind]};
      return {};
  }
}

void CShapeBalloonLegend::SetPointCount(uint32_t count) {
  const CUndoGroup group(this);
  const uint32_t n = std::clamp(count, 1u, kMaxLeaderPoints);
  // Shrinking only lowers the count; the points left over stay in m_points and are overwritten
  // when the count grows again. With anchor (0, 1) and a single point at (0, 60), a count of 3
  // adds (-10, 60) and (-20, 60).
  if (n > m_count) {
    // The direction is fixed before the first new point: along the last piece of the line, or
    // away from the anchor's side.
    tq_point direction;
    bool found = false;
    if (m_count >= 2) {
      const tq_point& a = m_points[m_count - 2];
      const tq_point& b = m_points[m_count - 1];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      // Two coincident points give no direction, and dividing by their zero distance would spoil
      // the new points, so the anchor decides instead.
      if (length > 0 && std::isfinite(length)) {
        direction = {(b.x - a.x) / length, (b.y - a.y) / length};
        found = true;
      }
    }
    if (!found) {
      if (std::fabs(m_anchorX) != 1)
        direction = {m_anchorX >= 0 ? -1.0 : 1.0, 0};
      else
        direction = {0, m_anchorY >= 0 ? -1.0 : 1.0};
    }
    for (uint32_t i = m_count; i < n; ++i) {
      const tq_point& previous = m_points[i - 1];
      ChangePoint(
          m_points[i],
          LimitShapePoint({previous.x + kLeaderStep * direction.x, previous.y + kLeaderStep * direction.y}),
          kFirstPointKind + static_cast<int32_t>(i));
    }
  }
  ChangeExact(m_count, n, kCountKind);
}

// Anchors are fractions of half the box: -1 is the left edge, 0 the middle, 1 the right edge.
// Non-finite input leaves the anchor as it was, since std::clamp would pass NaN on.
void CShapeBalloonLegend::SetAnchorX(double x) {
  if (!std::isfinite(x)) return;
  ChangeExact(m_anchorX, std::clamp(x, -1.0, 1.0), kAnchorXKind);
}

void CShapeBalloonLegend::SetAnchorY(double y) {
  if (!std::isfinite(y)) return;
  ChangeExact(m_anchorY, std::clamp(y, -1.0, 1.0), kAnchorYKind);
}

tq_point CShapeBalloonLegend::GetLeaderPoint(uint32_t index) {
  // The limit is the points in use, not the three slots, so a point left behind by a smaller count
  // can't be read.
  if (index >= m_count) ThrowEngineError(ErrorOutOfRange);
  return m_points[index];
}

void CShapeBalloonLegend::SetLeaderPoint(uint32_t index, const tq_point& point) {
  if (index >= m_count) ThrowEngineError(ErrorOutOfRange);
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
  ChangePoint(m_points[index], LimitShapePoint(point), kFirstPointKind + static_cast<int32_t>(index));
}

void CShapeBalloonLegend::SetCornerRatio(double ratio) {
  if (!std::isfinite(ratio)) return;
  ChangeNumber(m_cornerRatio, std::clamp(ratio, 0.0, 0.25), kCornerRatioKind);
}

// The ratio applies to half the shorter side: a 100 by 60 box at the largest ratio, 0.25, gets a
// radius of 7.5. Neighbouring corners therefore never meet.
double CShapeBalloonLegend::CornerRadius() const {
  const tq_size& size = m_keys.size;
  return std::min(std::fabs(size.width), std::fabs(size.height)) / 2 * m_cornerRatio;
}

tq_point CShapeBalloonLegend::GetAttachmentPoint() const {
  const tq_rect box = GetLocalRect();
  const double W = box.width, H = box.height, r = CornerRadius();
  tq_point A{m_anchorX * W / 2, m_anchorY * H / 2};
  // The r > 1 test has to match the one in AddOutline, or the leader would start on an arc that
  // isn't drawn. C is the centre of the corner's arc nearest the anchor.
  if (m_rounded && r > 1 && std::fabs(A.x) > W / 2 - r && std::fabs(A.y) > H / 2 - r) {
    const tq_point C{(m_anchorX < 0 ? -1 : 1) * (W / 2 - r), (m_anchorY < 0 ? -1 : 1) * (H / 2 - r)};
    // An anchor on the left or right side keeps its y and moves in x; one on the top or bottom
    // keeps its x and moves in y. For a 200 by 80 box with radius 10, anchor (1, 0.9) starts at
    // (100, 36); f is 0.6, the cosine 0.8, and the result is (98, 36).
    if (std::fabs(m_anchorX) == 1) {
      const double f = std::clamp((A.y - C.y) / r, -1.0, 1.0);
      A.x = C.x + (m_anchorX >= 0 ? 1 : -1) * std::cos(std::asin(f)) * r;
    } else if (std::fabs(m_anchorY) == 1) {
      const double f = std::clamp((A.x - C.x) / r, -1.0, 1.0);
      A.y = C.y + (m_anchorY >= 0 ? 1 : -1) * std::sin(std::acos(f)) * r;
    }
  }
  return LimitShapePoint(A);
}

uint32_t CShapeBalloonLegend::GetLeaderLine(tq_point line[4]) const {
  line[0] = GetAttachmentPoint();
  for (uint32_t i = 0; i < m_count; ++i) line[i + 1] = m_points[i];
  return m_count + 1;
}

void CShapeBalloonLegend::SetDefaults() {
  CFigureShape::SetDefaults();
  // This child is the leader's. The first point then goes 10 units below the attachment point, so
  // that a new legend has a visible line.
  AppendVectorChild();
  const tq_point A = GetAttachmentPoint();
  m_points[0] = {A.x, A.y + kLeaderStep};
}

void CShapeBalloonLegend::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height, r = CornerRadius();
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  if (!(m_rounded && r > 1)) {
    const tq_point corners[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
    MakePolygonFigure(figure, corners, 4, true, true);
    return;
  }
  figure->SetStartPoint({L, T + r});
  AppendArc(figure, {L + r, T}, {r, r}, true, true);
  AppendLine(figure, {R - r, T}, true);
  AppendArc(figure, {R, T + r}, {r, r}, true, true);
  AppendLine(figure, {R, B - r}, true);
  AppendArc(figure, {R - r, B}, {r, r}, true, true);
  AppendLine(figure, {L + r, B}, true);
  AppendArc(figure, {L, B - r}, {r, r}, true, true);
  // Closing the figure draws the left side, from (L, B - r) back to the start at (L, T + r).
  figure->SetClosed(true);
  figure->SetFilled(true);
}

void CShapeBalloonLegend::Rebuild() {
  if (!GetShapeVectorChild(m_group, 0)) return;
  CFigureShape::Rebuild();
  const tq_matrix matrix = GetOutlineMatrix();
  if (IPath* leader = BeginOutline(m_group, 1)) {
    tq_point line[4];
    const uint32_t n = GetLeaderLine(line);
    MakePolylineFigure(leader->InsertFigure(leader->GetFigureCount()), line, n);
    EndOutline(leader, matrix);
    ShareOutlinePen(m_group, 1);
  }
  if (!m_text) return;
  const tq_rect box = GetLocalRect();
  const double o = GetOutlineWidth(m_group);
  // The outline's pen straddles the border, so the text loses half its width on each side: a pen
  // of 4 leaves a 100 by 60 box a text area of 96 by 56.
  m_text->BuildTextObject(tq_rect(box.x + o / 2, box.y + o / 2, box.width - o, box.height - o), matrix);
}

void CShapeBalloonLegend::LoadOwn(PDF::IRawProps* props) {
  m_rounded = ReadShapeFlag(props, u"P0");
  m_cornerRatio = std::clamp(ReadShapeNumber(props, u"P1", 0), 0.0, 0.25);
  if (props->GetKind(u"P2") == PDF::RawPropDictionary) {
    ISmartPtr<PDF::IRawProps> anchor = props->GetChild(u"P2");
    if (anchor && anchor->GetKind(u"x") == PDF::RawPropNumber &&
        anchor->GetKind(u"y") == PDF::RawPropNumber) {
      const double x = anchor->GetNumber(u"x"), y = anchor->GetNumber(u"y");
      // The pair is taken whole or not at all. Unlike the setters, loading doesn't clamp to -1 to
      // 1, so GetAttachmentPoint can meet an anchor beyond the border and limits its result.
      if (UsableAnchor(x) && UsableAnchor(y)) m_anchorX = x, m_anchorY = y;
    }
  }
  m_count = ReadPointCount(props);
  // Needs the rounding, the ratio and the anchor, so it comes after they are read. It gives the
  // first point a place near the box before P4 is looked up.
  const tq_point A = GetAttachmentPoint();
  m_points[0] = LimitShapePoint({A.x, A.y + kLeaderStep});
  for (uint32_t i = 0; i < m_count; ++i) ReadShapePoint(props, kPointKeys[i], m_points[i]);
  if (GetTextObject(false)) GetTextBlock()->ReadTextBlock(props);
  EnsureOutlineChild();
}

void CShapeBalloonLegend::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_rounded);
  // A zero ratio is stored as no key at all, which LoadOwn reads back as 0.
  if (m_cornerRatio > 0)
    WriteShapeNumber(props, u"P1", m_cornerRatio);
  else
    props->Remove(u"P1");
  WriteShapePoint(props, u"P2", {m_anchorX, m_anchorY});
  WriteShapeNumber(props, u"P3", m_count);
  for (uint32_t i = 0; i < m_count; ++i) WriteShapePoint(props, kPointKeys[i], m_points[i]);
  if (m_text) m_text->WriteTextBlock(props);
}

void CShapeBalloonLegend::UpdateHandles(double rotationDistance) {
  CFigureShape::UpdateHandles(rotationDistance);
  // Slots 6 to 10 are the legend's own: corner radius, anchor, then three leader points.
  // DragOwnHandle relies on the same numbers, so unused points keep an inactive slot instead of
  // shifting the rest.
  if (m_handles.size() < 11) m_handles.resize(11);
  const tq_rect box = GetLocalRect();
  m_handles[6] = {{box.x + CornerRadius(), box.y}, m_rounded ? ShapeHandleAdjust : ShapeHandleInactive};
  // The handle sits at the anchor's place on the plain rectangle, not on the rounded arc, which
  // matches how a drag maps the pointer to the border.
  m_handles[7] = {LimitShapePoint({m_anchorX * box.width / 2, m_anchorY * box.height / 2}),
                  ShapeHandleAdjust};
  for (uint32_t i = 0; i < kMaxLeaderPoints; ++i)
    m_handles[8 + i] = {m_points[i], i < m_count ? ShapeHandleAdjust : ShapeHandleInactive};
}

bool CShapeBalloonLegend::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const tq_rect box = GetLocalRect();
  if (index == 6) {
    // The same measure as CornerRadius: in a 100 by 60 box a pointer 6 units from the left gives 6
    // / 30 = 0.2. SetCornerRatio caps the result, so the handle stops at 7.5.
    const double half = std::min(box.width, box.height) / 2;
    SetCornerRatio(std::clamp(p.x - box.x, 0.0, half) / half);
    return true;
  }
  if (index == 7) {
    // The anchor follows the pointer along the side it faces.
    const CUndoGroup group(this);
    // Undoes the scaling of the anchor: border point (100, 20) of a 200 by 80 box gives anchor (1,
    // 0.5).
    const tq_point q = Graphics::NearestPointOnRectBorder(box, p);
    SetAnchorX(2 * q.x / box.width);
    SetAnchorY(2 * q.y / box.height);
    return true;
  }
  // For an index below 8 this wraps to a huge value; the next line rejects such an index before
  // the value is used.
  const uint32_t point = static_cast<uint32_t>(index - 8);
  if (index < 8 || point >= m_count) return false;
  SetLeaderPoint(point, p);
  return true;
}

bool CShapeBalloonLegend::HitTestLocal(const tq_point& point, double tolerance) {
  const tq_rect box = GetLocalRect();
  // The whole rectangle counts as hit, rounded corners included, with a slack of just 0.001. The
  // tolerance widens the leader alone.
  if (point.x >= box.x - 0.001 && point.x <= box.x + box.width + 0.001 && point.y >= box.y - 0.001 &&
      point.y <= box.y + box.height + 0.001)
    return true;
  tq_point line[4];
  const uint32_t n = GetLeaderLine(line);
  // The leader lies within the box and its points: points beyond them all miss at once.
  double x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;
  for (uint32_t i = 1; i < n; ++i) {
    x0 = std::min(x0, line[i].x), x1 = std::max(x1, line[i].x);
    y0 = std::min(y0, line[i].y), y1 = std::max(y1, line[i].y);
  }
  if (point.x < x0 - tolerance || point.x > x1 + tolerance || point.y < y0 - tolerance ||
      point.y > y1 + tolerance)
    return false;
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (Graphics::PointNearSegment(point, line[i], line[i + 1], tolerance)) return true;
  return false;
}

bool CShapeBalloonLegend::HitTestQuadLocal(const tq_quad& quad) {
  if (Graphics::QuadIntersectsRect(quad, GetLocalRect())) return true;
  tq_point line[4];
  const uint32_t n = GetLeaderLine(line);
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (Graphics::SegmentIntersectsQuad(line[i], line[i + 1], quad)) return true;
  return false;
}

}  // namespace Content
}  // namespace TQ
