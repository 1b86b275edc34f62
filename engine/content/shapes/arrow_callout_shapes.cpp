#include "engine/content/shapes/arrow_callout_shapes.h"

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

// Below `low` gives `low`, above `high` gives `high`; a limit below the floor wins.
double Bounded(double value, double low, double high) {
  if (value < low) value = low;
  return value > high ? high : value;
}

}  // namespace

template <class I>
void CCalloutArrowShape<I>::LoadOwn(PDF::IRawProps* props) {
  double creation[4];
  GetCreationValues(creation);
  this->SetHeadWidth(ReadShapeNumber(props, u"SW", creation[0]));
  this->SetHeadLength(ReadShapeNumber(props, u"SL", creation[1]));
  this->SetShaftWidth(ReadShapeNumber(props, u"P0", creation[2]));
  this->SetBoxWidth(ReadShapeNumber(props, u"P1", creation[3]));
  this->EnsureOutlineChild();
}

template <class I>
void CCalloutArrowShape<I>::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"SW", m_headWidth);
  WriteShapeNumber(props, u"SL", m_headLength);
  WriteShapeNumber(props, u"P0", m_shaftWidth);
  WriteShapeNumber(props, u"P1", m_boxWidth);
}

template <class I>
void CCalloutArrowShape<I>::AddOutline(IPath* path) {
  tq_point points[32];
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, GetPoints(points), true, true);
}

template <class I>
void CCalloutArrowShape<I>::PlaceHandles(double rotationDistance, const tq_point adjust[4]) {
  const CShapeBox b(this->GetLocalRect());
  this->m_handles = {{{0, 0}, ShapeHandleBody},     {{0, b.T - rotationDistance}, ShapeHandleRotation},
                     {{0, b.T}, ShapeHandleTop},    {{b.R, 0}, ShapeHandleRight},
                     {{0, b.B}, ShapeHandleBottom}, {{b.L, 0}, ShapeHandleLeft}};
  for (int i = 0; i < 4; ++i) this->m_handles.push_back({adjust[i], ShapeHandleAdjust});
}

template <class I>
bool CCalloutArrowShape<I>::HitTestLocal(const tq_point& point, double) {
  if (!ShapeBoxContains(this->GetLocalRect(), point)) return false;
  tq_point p[32];
  return Graphics::PointInPolygon(p, GetPoints(p), point);
}

template <class I>
bool CCalloutArrowShape<I>::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, this->GetLocalRect())) return false;
  tq_point p[32];
  return Graphics::PolygonIntersectsQuad(p, GetPoints(p), quad);
}

// Arrow callout and left-right arrow callout: the correction runs before the setter stores its
// own value.

template <class I>
void CSideArrowCallout<I>::SetHeadWidth(double value) {
  if (!std::isfinite(value)) return;
  const typename CSideArrowCallout::CUndoGroup group(this);
  const typename CSideArrowCallout::CCorrecting correcting(this);
  const double v = Bounded(value, 0.05, 1);
  if (IsSameShapeValue(v, this->m_headWidth)) return;
  if (this->MayCorrect() && this->m_shaftWidth > v - 0.05) SetShaftWidth(v - 0.05);
  this->Store(this->m_headWidth, v, this->kHeadWidthKind);
}

template <class I>
void CSideArrowCallout<I>::SetHeadLength(double value) {
  if (!std::isfinite(value)) return;
  const typename CSideArrowCallout::CUndoGroup group(this);
  const typename CSideArrowCallout::CCorrecting correcting(this);
  const double v = Bounded(value, 0.05, MaximumLength());
  if (IsSameShapeValue(v, this->m_headLength)) return;
  if (this->MayCorrect() && this->m_boxWidth > SharedLength() - v) SetBoxWidth(SharedLength() - v);
  this->Store(this->m_headLength, v, this->kHeadLengthKind);
}

template <class I>
void CSideArrowCallout<I>::SetShaftWidth(double value) {
  if (!std::isfinite(value)) return;
  const typename CSideArrowCallout::CUndoGroup group(this);
  const typename CSideArrowCallout::CCorrecting correcting(this);
  const double v = Bounded(value, 0, 0.95);
  if (IsSameShapeValue(v, this->m_shaftWidth)) return;
  if (this->MayCorrect() && this->m_headWidth < v + 0.05) SetHeadWidth(v + 0.05);
  this->Store(this->m_shaftWidth, v, this->kShaftWidthKind);
}

template <class I>
void CSideArrowCallout<I>::SetBoxWidth(double value) {
  if (!std::isfinite(value)) return;
  const typename CSideArrowCallout::CUndoGroup group(this);
  const typename CSideArrowCallout::CCorrecting correcting(this);
  const double v = Bounded(value, 0.05, MaximumLength());
  if (IsSameShapeValue(v, this->m_boxWidth)) return;
  if (this->MayCorrect() && this->m_headLength > SharedLength() - v) SetHeadLength(SharedLength() - v);
  this->Store(this->m_boxWidth, v, this->kBoxWidthKind);
}

template <class I>
bool CSideArrowCallout<I>::DragOwnHandle(int32_t index, const tq_point& point, uint32_t) {
  const CShapeBox k(this->GetLocalRect());
  switch (index) {
    case 6:
      SetHeadWidth(2 * point.y / k.H);
      break;
    case 7:
      SetShaftWidth(2 * point.y / k.H);
      break;
    case 8:
      SetHeadLength((k.R - point.x) * 2 / k.W);
      break;
    case 9:
      SetBoxWidth(BoxWidthAt(point.x));
      break;
    default:
      break;
  }
  return true;
}

// Arrow callout: the box on the left.

void CShapeArrowCallout::GetCreationValues(double v[4]) const {
  v[0] = 0.8, v[1] = 0.5, v[2] = 0.5, v[3] = 0.5;
}

uint32_t CShapeArrowCallout::GetPoints(tq_point p[32]) const {
  const CShapeBox k(GetLocalRect());
  const double b = std::max(k.H * m_headWidth / 2, 3.0), c = std::max(k.H * m_shaftWidth / 2, 1.0);
  const double f = k.W * m_headLength / 2, e = k.W * m_boxWidth / 2;
  const tq_point points[11] = {{k.R - f, -c}, {k.R - f, -b},  {k.R, 0},       {k.R - f, b},
                               {k.R - f, c},  {k.L + e, c},   {k.L + e, k.B}, {k.L, k.B},
                               {k.L, k.T},    {k.L + e, k.T}, {k.L + e, -c}};
  std::copy(points, points + 11, p);
  return 11;
}

void CShapeArrowCallout::UpdateHandles(double rotationDistance) {
  const CShapeBox k(GetLocalRect());
  const double f = k.W * m_headLength / 2, e = k.W * m_boxWidth / 2;
  const tq_point adjust[4] = {{k.R, k.H * m_headWidth / 2},
                              {k.L + e + (k.W - e - f) / 2, k.H * m_shaftWidth / 2},
                              {k.R - f, k.T},
                              {k.L + e, k.T}};
  PlaceHandles(rotationDistance, adjust);
}

double CShapeArrowCallout::BoxWidthAt(double x) const {
  const tq_rect box = GetLocalRect();
  return (x - box.x) * 2 / box.width;
}

// Left-right arrow callout: as the arrow callout, with the box centred between two heads.

CShapeLeftRightArrowCallout::CShapeLeftRightArrowCallout(IRichGroupEx* group) : CSideArrowCallout(group) {
  m_headLength = 0.3;
  m_boxWidth = 0.3;
}

void CShapeLeftRightArrowCallout::GetCreationValues(double v[4]) const {
  v[0] = 0.8, v[1] = 0.3, v[2] = 0.5, v[3] = 0.3;
}

uint32_t CShapeLeftRightArrowCallout::GetPoints(tq_point p[32]) const {
  const CShapeBox k(GetLocalRect());
  const double b = std::max(k.H * m_headWidth / 2, 3.0), c = std::max(k.H * m_shaftWidth / 2, 1.0);
  const double f = k.W * m_headLength / 2, e = k.W * m_boxWidth / 2;
  const tq_point points[18] = {{k.R - f, -c}, {k.R - f, -b}, {k.R, 0}, {k.R - f, b}, {k.R - f, c}, {e, c},
                               {e, k.B},      {-e, k.B},     {-e, c},  {k.L + f, c}, {k.L + f, b}, {k.L, 0},
                               {k.L + f, -b}, {k.L + f, -c}, {-e, -c}, {-e, k.T},    {e, k.T},     {e, -c}};
  std::copy(points, points + 18, p);
  return 18;
}

void CShapeLeftRightArrowCallout::UpdateHandles(double rotationDistance) {
  const CShapeBox k(GetLocalRect());
  const double f = k.W * m_headLength / 2, e = k.W * m_boxWidth / 2;
  const tq_point adjust[4] = {{k.R, k.H * m_headWidth / 2},
                              {e + ((k.W / 2 - e) - f) / 2, k.H * m_shaftWidth / 2},
                              {k.R - f, k.T},
                              {e, k.T}};
  PlaceHandles(rotationDistance, adjust);
}

double CShapeLeftRightArrowCallout::BoxWidthAt(double x) const { return 2 * x / GetLocalRect().width; }

// Quad arrow callout: every dimension is measured against the width; the corrections run after
// the setter stored its own value.

CShapeQuadArrowCallout::CShapeQuadArrowCallout(IRichGroupEx* group) : CCalloutArrowShape(group) {
  m_headWidth = 0.4;
  m_headLength = 0.4;
  m_shaftWidth = 0.2;
  m_boxWidth = 0.4;
}

void CShapeQuadArrowCallout::GetCreationValues(double v[4]) const {
  v[0] = 0.4, v[1] = 0.4, v[2] = 0.2, v[3] = 0.4;
}

double CShapeQuadArrowCallout::Limit() const {
  const tq_rect box = GetLocalRect();
  if (box.width <= box.height) return 1;
  return std::max(box.height / box.width, 0.1 + 0.05);
}

void CShapeQuadArrowCallout::SetHeadWidth(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  const CCorrecting correcting(this);
  const double k = Limit();
  const double v = Bounded(value, 0.1, k - 0.05);
  if (!Store(m_headWidth, v, kHeadWidthKind) || !MayCorrect()) return;
  if (m_shaftWidth > v - 0.05) SetShaftWidth(v - 0.05);
  if (m_headLength > k - v) SetHeadLength(k - v);
}

void CShapeQuadArrowCallout::SetHeadLength(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  const CCorrecting correcting(this);
  const double k = Limit();
  const double v = Bounded(value, 0.05, k - 0.05 - 0.05);
  if (!Store(m_headLength, v, kHeadLengthKind) || !MayCorrect()) return;
  if (m_headWidth > k - v) SetHeadWidth(k - v);
  if (m_boxWidth > k - 0.05 - v) SetBoxWidth(k - 0.05 - v);
}

void CShapeQuadArrowCallout::SetShaftWidth(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  const CCorrecting correcting(this);
  const double k = Limit();
  const double v = Bounded(value, 0, k - 0.05 - 0.05 - 0.05);
  if (!Store(m_shaftWidth, v, kShaftWidthKind) || !MayCorrect()) return;
  if (m_headWidth < v + 0.05) SetHeadWidth(v + 0.05);
  if (m_boxWidth < v + 0.05) SetBoxWidth(v + 0.05);
}

void CShapeQuadArrowCallout::SetBoxWidth(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  const CCorrecting correcting(this);
  const double k = Limit();
  const double v = Bounded(value, 0.05, k - 0.05 - 0.05);
  if (!Store(m_boxWidth, v, kBoxWidthKind) || !MayCorrect()) return;
  if (m_shaftWidth > v - 0.05) SetShaftWidth(v - 0.05);
  if (m_headLength > k - 0.05 - v) SetHeadLength(k - 0.05 - v);
}

void CShapeQuadArrowCallout::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  CCalloutArrowShape::SetSize(size);
  const double k = Limit();
  if (m_headWidth > k - 0.05) SetHeadWidth(k - 0.05);
  if (m_boxWidth > k - 0.05 - 0.05) SetBoxWidth(k - 0.05 - 0.05);
  const double head = k - std::max(m_headWidth, 0.1);
  if (m_headLength > head) SetHeadLength(head);
}

uint32_t CShapeQuadArrowCallout::GetPoints(tq_point p[32]) const {
  const CShapeBox k(GetLocalRect());
  const double S = k.W * m_headWidth / 2, q = k.W * m_shaftWidth / 2;
  const double g = k.W * m_headLength / 2, m = k.W * m_boxWidth / 2;
  const tq_point points[32] = {// up
                               {-q, k.T + g},
                               {-S, k.T + g},
                               {0, k.T},
                               {S, k.T + g},
                               {q, k.T + g},
                               {q, -m},
                               {m, -m},
                               // right
                               {m, -q},
                               {k.R - g, -q},
                               {k.R - g, -S},
                               {k.R, 0},
                               {k.R - g, S},
                               {k.R - g, q},
                               {m, q},
                               {m, m},
                               // down
                               {q, m},
                               {q, k.B - g},
                               {S, k.B - g},
                               {0, k.B},
                               {-S, k.B - g},
                               {-q, k.B - g},
                               {-q, m},
                               {-m, m},
                               // left
                               {-m, q},
                               {k.L + g, q},
                               {k.L + g, S},
                               {k.L, 0},
                               {k.L + g, -S},
                               {k.L + g, -q},
                               {-m, -q},
                               {-m, -m},
                               {-q, -m}};
  std::copy(points, points + 32, p);
  return 32;
}

void CShapeQuadArrowCallout::UpdateHandles(double rotationDistance) {
  const CShapeBox k(GetLocalRect());
  const double S = k.W * m_headWidth / 2, q = k.W * m_shaftWidth / 2;
  const double g = k.W * m_headLength / 2, m = k.W * m_boxWidth / 2;
  const tq_point adjust[4] = {{k.R, S}, {k.R - g, k.T}, {m + ((k.R - g) - m) / 2, q}, {0.75 * m, m}};
  PlaceHandles(rotationDistance, adjust);
}

bool CShapeQuadArrowCallout::DragOwnHandle(int32_t index, const tq_point& point, uint32_t) {
  const CShapeBox k(GetLocalRect());
  switch (index) {
    case 6:
      SetHeadWidth(2 * point.y / k.W);
      return true;
    case 7:
      SetHeadLength((k.R - point.x) * 2 / k.W);
      return true;
    case 8:
      SetShaftWidth(2 * point.y / k.W);
      return true;
    case 9:
      SetBoxWidth(2 * point.y / k.W);
      return true;
    default:
      return false;
  }
}

template class CCalloutArrowShape<IShapeCalloutArrow>;
template class CCalloutArrowShape<IShapeCalloutLRArrow>;
template class CCalloutArrowShape<IShapeCalloutQuadArrow>;
template class CSideArrowCallout<IShapeCalloutArrow>;
template class CSideArrowCallout<IShapeCalloutLRArrow>;

}  // namespace Content
}  // namespace TQ
