/*
 * Scales fixed design points to the box, caches them by size and builds the cloud's figures from
 * them. Rebuild writes the outline to child 0 and the scallops to child 1, then calls LayOutText.
 * GetBubbles and LayOutText are the hooks through which the balloon adds its trail and text to the
 * shared sequence. The trail is never stored: drawing and hit tests compute it afresh from the
 * tail point and the box, so they agree.
 */
#include "engine/content/shapes/cloud_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/balloon_shapes.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_outline.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/foundation/geometry/cloud_points.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
// The design square's side and centre.
constexpr double kDesignSide = 9.7;
// The design centre lands on the local origin. In a box 97 wide the scale is 10, so a design x of
// 5 maps to 0 and 9.85 to 48.5, the right edge.
constexpr double kDesignCentre = 5;

// The local frame has its origin at the box's centre, so half the sides are all the ellipse needs.
bool InEllipse(const tq_point& point, const tq_rect& box) {
  return EllipseContainsPoint(point, {0, 0}, {box.width / 2, box.height / 2});
}

}  // namespace

// Shared cloud behaviour

template <class I>
void CCloudShape<I>::FillPoints() {
  const tq_size& size = this->m_keys.size;
  // The comparison is with the size last mapped, not the previous one, so many tiny resizes add up
  // until they pass 0.001 and cause a refill. The empty test forces the first fill.
  if (!m_outline.empty() && std::fabs(size.width - m_pointsSize.width) < 0.001 &&
      std::fabs(size.height - m_pointsSize.height) < 0.001)
    return;
  const tq_rect box = this->GetLocalRect();
  const double sx = box.width / kDesignSide, sy = box.height / kDesignSide;
  auto map = [&](const tq_point& p) {
    return tq_point{(p.x - kDesignCentre) * sx, (p.y - kDesignCentre) * sy};
  };
  m_outline.clear();
  m_scallops.clear();
  for (const tq_point& p : CloudOutlinePoints) m_outline.push_back(map(p));
  for (const tq_point& p : CloudArcPoints) m_scallops.push_back(map(p));
  m_pointsSize = size;
}

// The reference is to the cache itself; a later call after a resize refills the same vector, so do
// not hold it across size changes.
template <class I>
const tq_vector<tq_point>& CCloudShape<I>::GetOutlinePoints() {
  FillPoints();
  return m_outline;
}

template <class I>
const tq_vector<tq_point>& CCloudShape<I>::GetScallopPoints() {
  FillPoints();
  return m_scallops;
}

template <class I>
void CCloudShape<I>::SetDefaults() {
  CFigureShape<I>::SetDefaults();
  // The second child receives the scallops; Rebuild looks for it at index 1.
  this->AppendVectorChild();
}

template <class I>
void CCloudShape<I>::AddOutline(IPath* path) {
  const tq_vector<tq_point>& p = GetOutlinePoints();
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  figure->SetStartPoint(p[0]);
  // Each cubic takes two control points and an end point, and starts where the last one ended.
  // With 67 points the last group starts at 64.
  for (size_t i = 1; i + 2 < p.size(); i += 3) {
    ISegment* segment = figure->InsertSegments(SegmentCubic, figure->GetSegmentCount(), 1);
    static_cast<IBezier*>(segment)->SetPoints(p[i], p[i + 1], p[i + 2]);
    segment->SetStroked(true);
  }
  figure->SetClosed(true);
  figure->SetFilled(true);
  CloudBubble bubbles[3];
  // The bubbles join the same path as the outline, so they get the same matrix and style.
  const uint32_t count = GetBubbles(bubbles);
  for (uint32_t i = 0; i < count; ++i) {
    const double r = bubbles[i].radius;
    path->AddEllipse(tq_rect(bubbles[i].centre.x - r, bubbles[i].centre.y - r, 2 * r, 2 * r), true, true);
  }
}

template <class I>
void CCloudShape<I>::Rebuild() {
  IPath* outline = BeginOutline(this->m_group, 0);
  // Without the outline child nothing is drawn and the text is not laid out either. A missing
  // scallop child only skips the strokes.
  if (!outline) return;
  const tq_matrix matrix = this->GetOutlineMatrix();
  AddOutline(outline);
  EndOutline(outline, matrix);
  if (IPath* scallops = BeginOutline(this->m_group, 1)) {
    const tq_vector<tq_point>& p = GetScallopPoints();
    // Each stroke is a figure of its own with four points, unlike the outline, where neighbouring
    // pieces share an end point.
    for (size_t i = 0; i + 3 < p.size(); i += 4)
      StartCurveFigure(scallops->InsertFigure(scallops->GetFigureCount()), p[i], p[i + 1], p[i + 2],
                       p[i + 3]);
    EndOutline(scallops, matrix);
    ShareOutlinePen(this->m_group, 1);
  }
  LayOutText();
}

template <class I>
void CCloudShape<I>::UpdateHandles(double rotationDistance) {
  PlaceEdgeHandles(this->m_handles, this->GetLocalRect(), rotationDistance);
}

template <class I>
bool CCloudShape<I>::HitTestLocal(const tq_point& point, double) {
  // The scallops beyond the inscribed ellipse do not count.
  return InEllipse(point, this->GetLocalRect());
}

template <class I>
bool CCloudShape<I>::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = this->GetLocalRect();
  return EllipseMeetsQuad(quad, {0, 0}, {box.width / 2, box.height / 2});
}

// The template bodies live in this file, so other sources link against these two instantiations. A
// cloud with another interface needs its own line here.
template class CCloudShape<IClosedShape>;
template class CCloudShape<ICloudBalloon>;

// Cloud

void CShapeCloud::LoadOwn(PDF::IRawProps*) {
  EnsureOutlineChild();
  IRichCollectionEx* children = m_group->GetChildren();
  // Runs after the outline child is ensured, so that the appended child does not take the
  // outline's place at index 0.
  if (children->GetCount() < 2) AppendVectorChild();
}

// Cloud balloon

CTextBlock* CShapeCloudBalloon::GetTextBlock() {
  // Other methods test m_text instead of calling this getter, so a balloon without text is not
  // given a block merely by saving or laying out.
  if (!m_text) m_text = CTextBlock::Create(m_group->GetChildren()->GetContent(), this);
  return m_text;
}

IRichTextEx* CShapeCloudBalloon::GetTextObject(bool create) { return GetShapeTextObject(m_group, create); }

int32_t CShapeCloudBalloon::RemoveTextObject() { return RemoveShapeTextGroup(m_group); }

// Non-finite points are ignored. The change goes through ChangePoint under kTailPointKind, the
// kind FindUndoField maps back to m_tail.
void CShapeCloudBalloon::SetTailPoint(const tq_point& point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
  ChangePoint(m_tail, LimitShapePoint(point), kTailPointKind);
}

bool CShapeCloudBalloon::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  if (CCloudShape::ApplyUndoItem(item, undo)) return true;
  if (!m_text || !m_text->ApplyTextUndo(item, undo)) return false;
  MarkChanged();
  return true;
}

// In a box 200 by 100 the tail goes to (-50, 100): half the shorter side left of the centre and as
// far below the bottom edge.
tq_point CShapeCloudBalloon::GetDefaultTail() const {
  const tq_rect box = GetLocalRect();
  const double m = std::min(box.width, box.height) / 2;
  return {-m, box.y + box.height + m};
}

void CShapeCloudBalloon::SetFromPoints(const tq_point& p1, const tq_point& p2, bool defaultOnClick) {
  const CUndoGroup group(this);
  // The box must be set first, because GetDefaultTail reads it. The undo group joins both changes.
  CCloudShape::SetFromPoints(p1, p2, defaultOnClick);
  SetTailPoint(GetDefaultTail());
}

// Places the bubbles from the tail P towards the edge point E, with radii u, 2u and 3u and equal
// gaps g, also between the last bubble and E. For a shorter side of 240 and D = 107, u is 7 and g
// is (107 - 77) / 3 = 10. The centres then lie 0, 31 and 76 along the way, and the last bubble
// ends at 97, 10 short of E. When D is below 11u the gap turns negative and the bubbles move
// closer.
uint32_t CShapeCloudBalloon::GetBubbles(CloudBubble bubbles[3]) const {
  const tq_point& P = m_tail;
  // A tail at the centre gives the trail no direction.
  if (std::hypot(P.x, P.y) < 0.001) return 0;
  const tq_rect box = GetLocalRect();
  const double rx = box.width / 2, ry = box.height / 2;
  const double theta = AngleOnEllipse(P, {rx, ry}) * kDegree;
  const tq_point E{rx * std::cos(theta), ry * std::sin(theta)};
  const double u = std::min(box.width, box.height) * 0.35 / 12;
  const double D = std::hypot(E.x - P.x, E.y - P.y);
  const double g = (D - 11 * u) / 3;
  // E lies on the ray from the centre through P: where the two meet, the trail heads inwards.
  const double length = std::hypot(P.x, P.y);
  // The guard avoids dividing by a zero D. The length cannot be zero here, since a tail at the
  // centre has already returned.
  const tq_point direction =
      D > 1e-9 ? tq_point{(E.x - P.x) / D, (E.y - P.y) / D} : tq_point{-P.x / length, -P.y / length};
  tq_point c = P;
  for (int i = 1; i <= 3; ++i) {
    bubbles[i - 1] = {c, i * u};
    // From centre to centre: this radius i * u, the next one (i + 1) * u, and the gap.
    const double step = 2 * i * u + u + g;
    c = {c.x + direction.x * step, c.y + direction.y * step};
  }
  return 3;
}

void CShapeCloudBalloon::LoadOwn(PDF::IRawProps* props) {
  // The default goes in first, so there is a valid tail before the stored point is read.
  m_tail = GetDefaultTail();
  ReadShapePoint(props, u"P0", m_tail);
  if (GetTextObject(false)) GetTextBlock()->ReadTextBlock(props);
  EnsureOutlineChild();
}

void CShapeCloudBalloon::SaveParams(PDF::IRawProps* props) {
  WriteShapePoint(props, u"P0", m_tail);
  if (m_text) m_text->WriteTextBlock(props);
}

void CShapeCloudBalloon::LayOutText() {
  if (!m_text) return;
  tq_matrix matrix;
  GetMatrix(matrix, true);
  const tq_rect box = GetLocalRect();
  const double pen = GetOutlineWidth(m_group);
  // Half sides divided by the root of 2 give a rectangle whose corners touch the ellipse. A width
  // of 200 with a pen of 2 leaves a half width of 99 / 1.414 = 70.
  const double hw = (box.width - pen) / 2 / std::sqrt(2.0), hh = (box.height - pen) / 2 / std::sqrt(2.0);
  m_text->BuildTextObject(tq_rect(-hw, -hh, 2 * hw, 2 * hh), matrix);
}

void CShapeCloudBalloon::UpdateHandles(double rotationDistance) {
  CCloudShape::UpdateHandles(rotationDistance);
  if (m_handles.size() < 7) m_handles.resize(7);
  // Index 6 follows the body, the rotation and the four edge handles.
  m_handles[6] = {m_tail, ShapeHandleAdjust};
}

bool CShapeCloudBalloon::DragHandle(int32_t index, const tq_point& point, uint32_t flags) {
  const int32_t kind = GetHandleKind(index);
  if (kind < ShapeHandleTopLeft || kind > ShapeHandleBottom)
    return CCloudShape::DragHandle(index, point, flags);
  const CUndoGroup group(this);
  // Position and size are copied before the base class changes them, because KeepTailAfterResize
  // needs the box from before and after. The undo group ties the tail's move to the resize.
  const tq_point position = m_keys.position;
  const tq_size size = m_keys.size;
  const bool changed = CCloudShape::DragHandle(index, point, flags);
  tq_point tail = m_tail;
  if (KeepTailAfterResize(tail, position, size, m_keys.position, m_keys.size)) SetTailPoint(tail);
  return changed;
}

bool CShapeCloudBalloon::DragOwnHandle(int32_t, const tq_point& point, uint32_t) {
  SetTailPoint(point);
  return true;
}

// The ellipse is tried first. Bubbles count by their exact radius, without the tolerance.
bool CShapeCloudBalloon::HitTestLocal(const tq_point& point, double tolerance) {
  if (CCloudShape::HitTestLocal(point, tolerance)) return true;
  CloudBubble bubbles[3];
  const uint32_t count = GetBubbles(bubbles);
  for (uint32_t i = 0; i < count; ++i)
    if (std::hypot(point.x - bubbles[i].centre.x, point.y - bubbles[i].centre.y) <= bubbles[i].radius)
      return true;
  return false;
}

bool CShapeCloudBalloon::HitTestQuadLocal(const tq_quad& quad) {
  if (CCloudShape::HitTestQuadLocal(quad)) return true;
  CloudBubble bubbles[3];
  const uint32_t count = GetBubbles(bubbles);
  for (uint32_t i = 0; i < count; ++i)
    if (EllipseMeetsQuad(quad, bubbles[i].centre, {bubbles[i].radius, bubbles[i].radius})) return true;
  return false;
}

}  // namespace Content
}  // namespace TQ
