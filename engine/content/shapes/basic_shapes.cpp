/*
 * Gives the box-placed figures (rectangle, circle, triangle and rhombus) their outline paths and
 * hit tests. Outlines and tests both start from GetLocalRect, a box centred on the origin, so
 * position and rotation stay out of this geometry. The rectangle adds corner styles with up to two
 * sizes and a text block made on demand; the triangle adds an apex that slides along the top edge.
 * Setters check and limit a value before handing it to the Change helpers, while LoadOwn and
 * SaveParams move the same values from and to the group's properties.
 */
#include "engine/content/shapes/basic_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

// Triangle-based figures forgive a tenth of a unit around their edges.
constexpr double kTriangleTolerance = 0.1;
constexpr uint32_t kMaxCornerStyle = 10;

// Edges count as inside. The extents must be non-negative, which GetLocalRect ensures.
bool PointInRect(const tq_point& p, const tq_rect& r) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

enum class CornerForm { Square, Arc, Cut };
struct Corner {
  CornerForm form;
  // 0 for the first corner size, 1 for the second.
  int size;
};

// C1 (R, B), C2 (L, B), C3 (L, T), C4 (R, T) of each style.
constexpr Corner kSquare{CornerForm::Square, 0};
constexpr Corner kArc0{CornerForm::Arc, 0}, kArc1{CornerForm::Arc, 1};
constexpr Corner kCut0{CornerForm::Cut, 0}, kCut1{CornerForm::Cut, 1};
// Indexed by style, then by corner in drawing order. Style 9, for example, keeps both bottom
// corners square, cuts the top left by the second size and rounds the top right by the first. Only
// styles 7 to 10 use the second size, and the range checks in LoadOwn and SaveCorners must agree
// with that.
constexpr Corner kCorners[kMaxCornerStyle + 1][4] = {
    {kSquare, kSquare, kSquare, kSquare}, {kArc0, kArc0, kArc0, kArc0},
    {kCut0, kCut0, kCut0, kCut0},         {kSquare, kSquare, kSquare, kArc0},
    {kSquare, kSquare, kSquare, kCut0},   {kSquare, kSquare, kArc0, kArc0},
    {kSquare, kSquare, kCut0, kCut0},     {kArc1, kArc0, kArc1, kArc0},
    {kCut1, kCut0, kCut1, kCut0},         {kSquare, kSquare, kCut1, kArc0},
    {kCut1, kArc0, kCut1, kArc0},
};

// Joins the figure's current point to `end`, where the next edge begins. With size 0 the two edges
// already meet in the corner, so nothing is added.
void AppendCorner(IFigure* figure, const Corner& corner, double size, const tq_point& end) {
  if (size <= 0) return;
  if (corner.form == CornerForm::Arc)
    AppendArc(figure, end, {size, size}, true, true);
  else
    AppendLine(figure, end, true);
}

}  // namespace

// Rectangle

void CShapeRect::SetCornerStyle(uint32_t style) {
  const CUndoGroup group(this);
  if (style > kMaxCornerStyle || style == m_cornerStyle) return;
  // Between two styles other than 0 the sizes carry over. Leaving style 0 starts them afresh: 0 to
  // 9 gives 10 and 10, 0 to 7 gives 10 and 0, so the corners using the second size stay square
  // until it is set.
  double size = m_cornerSize, size2 = m_cornerSize2;
  if (style == 0) {
    size = size2 = 0;
  } else if (m_cornerStyle == 0) {
    size = 10;
    size2 = style == 9 || style == 10 ? 10 : 0;
  }
  ChangeNumber(m_cornerSize, size, kCornerSizeKind);
  ChangeNumber(m_cornerSize2, size2, kCornerSize2Kind);
  ChangeExact(m_cornerStyle, style, kCornerStyleKind);
}

void CShapeRect::SetCornerSize(double size) {
  // Written as a negated comparison so that NaN is refused along with negative sizes; infinity
  // passes and is capped below.
  if (m_cornerStyle == 0 || !(size >= 0)) return;
  ChangeNumber(m_cornerSize, std::min(size, kMaxShapeCoordinate), kCornerSizeKind);
}

void CShapeRect::SetCornerSize2(double size) {
  if (m_cornerStyle == 0 || !(size >= 0)) return;
  ChangeNumber(m_cornerSize2, std::min(size, kMaxShapeCoordinate), kCornerSize2Kind);
}

void CShapeRect::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  if (m_cornerStyle == 0) {
    path->AddRect(box, true, true);
    return;
  }
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  // Two corners on one side must leave a piece of edge between them. A 100 by 40 box gives 19.5,
  // so a size of 30 draws as 19.5 while the stored size stays 30 and returns when the box grows.
  const double m = std::min(box.width, box.height) * 0.5 - 0.5;
  const double r[2] = {std::min(m_cornerSize, m), std::min(m_cornerSize2, m)};
  // A stored style beyond the table draws as the one cut corner.
  const Corner* corners = kCorners[m_cornerStyle <= kMaxCornerStyle ? m_cornerStyle : 4];
  double s[4];
  for (int i = 0; i < 4; ++i) {
    const double size = r[corners[i].size];
    // Sizes of 2 or less draw as a square corner. With the limit above, a box whose shorter side
    // is 5 or less therefore has square corners in every style.
    s[i] = corners[i].form != CornerForm::Square && size > 2 ? size : 0;
  }
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  // The path starts below the top right corner and runs down the right edge, left along the
  // bottom, up the left edge and back along the top. This is the order of the table's columns, so
  // `corners` and `s` must keep the same indices.
  figure->SetStartPoint({R, T + s[3]});
  AppendLine(figure, {R, B - s[0]}, true);
  AppendCorner(figure, corners[0], s[0], {R - s[0], B});
  AppendLine(figure, {L + s[1], B}, true);
  AppendCorner(figure, corners[1], s[1], {L, B - s[1]});
  AppendLine(figure, {L, T + s[2]}, true);
  AppendCorner(figure, corners[2], s[2], {L + s[2], T});
  AppendLine(figure, {R - s[3], T}, true);
  AppendCorner(figure, corners[3], s[3], {R, T + s[3]});
  figure->SetClosed(true);
  figure->SetFilled(true);
}

CTextBlock* CShapeRect::GetTextBlock() {
  // The first call creates the block, and from then on Rebuild and SaveParams include the text.
  if (!m_text) m_text = CTextBlock::Create(m_group->GetChildren()->GetContent(), this);
  return m_text;
}

bool CShapeRect::ApplyUndoItem(CShapeUndoParam* item, bool undo) {
  // Items the base class does not take go to the text block, if there is one. Its change is marked
  // here so that the shape counts as changed and its handles are placed again.
  if (CFigureShape::ApplyUndoItem(item, undo)) return true;
  if (!m_text || !m_text->ApplyTextUndo(item, undo)) return false;
  MarkChanged();
  return true;
}

IRichTextEx* CShapeRect::GetTextObject(bool create) { return GetShapeTextObject(m_group, create); }

int32_t CShapeRect::RemoveTextObject() { return RemoveShapeTextGroup(m_group); }

void CShapeRect::Rebuild() {
  CFigureShape::Rebuild();
  if (!m_text) return;
  // The text fills the rectangle inside the outline's pen.
  tq_matrix matrix;
  GetMatrix(matrix, true);
  const tq_rect box = GetLocalRect();
  // Half the pen width comes off each side: a 100 by 40 box with a pen of 4 leaves 96 by 36 for
  // the text, starting at (-48, -18).
  const double o = GetOutlineWidth(m_group);
  m_text->BuildTextObject(tq_rect(box.x + o / 2, box.y + o / 2, box.width - o, box.height - o), matrix);
}

void CShapeRect::LoadOwn(PDF::IRawProps* props) {
  // The block is made only for a group that already has a text object, so a plain rectangle loads
  // without one.
  if (GetTextObject(false)) GetTextBlock()->ReadTextBlock(props);
  // Styles above the table's last are kept as read and saved again unchanged; AddOutline picks a
  // substitute only for drawing.
  m_cornerStyle = static_cast<uint32_t>(ReadShapeInt(props, u"Cr", 0, INT32_MAX, 0));
  const double size = m_cornerStyle != 0 ? ReadShapeNumber(props, u"P0", 0) : 0;
  const bool second = m_cornerStyle >= 7 && m_cornerStyle <= 10;
  const double size2 = second ? ReadShapeNumber(props, u"P1", 0) : 0;
  m_cornerSize = LimitShapeCoordinate(size);
  m_cornerSize2 = LimitShapeCoordinate(size2);
  EnsureOutlineChild();
}

void CShapeRect::SaveParams(PDF::IRawProps* props) {
  SaveCorners(props);
  if (m_text) m_text->WriteTextBlock(props);
}

void CShapeRect::SaveCorners(PDF::IRawProps* props) {
  if (m_cornerStyle == 0) {
    props->Remove(u"Cr");
    props->Remove(u"P0");
    props->Remove(u"P1");
    return;
  }
  props->SetNumber(u"Cr", m_cornerStyle);
  // A size of 1 or less is dropped and loads as 0. The drawing does not change, since such corners
  // are square anyway.
  if (m_cornerSize > 1)
    WriteShapeNumber(props, u"P0", m_cornerSize);
  else
    props->Remove(u"P0");
  if (m_cornerStyle >= 7 && m_cornerStyle <= 10 && m_cornerSize2 > 1)
    WriteShapeNumber(props, u"P1", m_cornerSize2);
  else
    props->Remove(u"P1");
}

// Tests the full box whatever the corner style, so a point in the area a corner takes away still
// hits.
bool CShapeRect::HitTestLocal(const tq_point& point, double) { return PointInRect(point, GetLocalRect()); }
bool CShapeRect::HitTestQuadLocal(const tq_quad& quad) {
  return Graphics::QuadIntersectsRect(quad, GetLocalRect());
}

// Circle

void CShapeCircle::AddOutline(IPath* path) { path->AddEllipse(GetLocalRect(), true, true); }

bool CShapeCircle::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  // The box test is a cheap way to reject far points before the ellipse test, which takes the
  // centre and the half extents.
  return PointInRect(point, box) && EllipseContainsPoint(point, {0, 0}, {box.width / 2, box.height / 2});
}

bool CShapeCircle::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = GetLocalRect();
  return EllipseMeetsQuad(quad, {0, 0}, {box.width / 2, box.height / 2});
}

// Triangle

void CShapeTriangle::SetApex(double position) {
  // NaN would pass through std::clamp unchanged, so non-finite values leave the apex as it was.
  if (!std::isfinite(position)) return;
  ChangeNumber(m_apex, std::clamp(position, -1.0, 1.0), kApexKind);
}

void CShapeTriangle::GetPoints(tq_point points[3]) const {
  const tq_rect box = GetLocalRect();
  points[0] = {box.x, box.y + box.height};
  // The apex is a fraction of the half width: -1 is the top left corner, 0 the middle, 1 the top
  // right. At width 100, 0.5 puts it at x = 25, and it keeps its proportion when the box is
  // resized.
  points[1] = {m_apex * box.width / 2, box.y};
  points[2] = {box.x + box.width, box.y + box.height};
}

void CShapeTriangle::AddOutline(IPath* path) {
  tq_point points[3];
  GetPoints(points);
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, 3, true, true);
}

void CShapeTriangle::LoadOwn(PDF::IRawProps* props) {
  // The setter limits a stored value to -1 to 1; a missing one reads as 0, the centred apex.
  SetApex(ReadShapeNumber(props, u"P0", 0));
  EnsureOutlineChild();
}

void CShapeTriangle::SaveParams(PDF::IRawProps* props) { WriteShapeNumber(props, u"P0", m_apex); }

bool CShapeTriangle::HitTestLocal(const tq_point& point, double) {
  tq_point p[3];
  GetPoints(p);
  return Graphics::PointNearTriangle(point, p[0], p[1], p[2], kTriangleTolerance);
}

bool CShapeTriangle::HitTestQuadLocal(const tq_quad& quad) {
  tq_point p[3];
  GetPoints(p);
  return Graphics::TriangleIntersectsQuad(p[0], p[1], p[2], quad);
}

// Rhombus

void CShapeRhombus::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  // The corners are the middles of the box sides. Zero serves as the middle because the box is
  // centred on the origin: 100 by 40 gives (-50, 0), (0, -20), (50, 0) and (0, 20).
  const tq_point points[4] = {{box.x, 0}, {0, box.y}, {box.x + box.width, 0}, {0, box.y + box.height}};
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, 4, true, true);
}

bool CShapeRhombus::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  const tq_point l{box.x, 0}, t{0, box.y}, r{box.x + box.width, 0}, b{0, box.y + box.height};
  // The horizontal diagonal splits the figure into an upper and a lower triangle, and a hit in
  // either is a hit. These points must match those in AddOutline.
  return Graphics::PointNearTriangle(point, l, t, r, kTriangleTolerance) ||
         Graphics::PointNearTriangle(point, l, r, b, kTriangleTolerance);
}

bool CShapeRhombus::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = GetLocalRect();
  const tq_point l{box.x, 0}, t{0, box.y}, r{box.x + box.width, 0}, b{0, box.y + box.height};
  return Graphics::TriangleIntersectsQuad(l, t, r, quad) || Graphics::TriangleIntersectsQuad(l, r, b, quad);
}

}  // namespace Content
}  // namespace TQ
