/*
 * Keeps the kind, width and length of one line end within their ranges, stores them under keys the
 * caller names, and adds the matching figure to a path. The Set methods check a value, record the
 * old and new one for undo and then store it; the Assign methods apply the same ranges without
 * recording. Reading goes through the setters, so stored data meets the same limits. Drawing lays
 * a head out in a unit space whose origin is the line's end, and a single placement scales, turns
 * and moves it.
 */
#include "engine/content/shapes/arrow_head.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_undo.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kMinHead = 1, kMaxHead = 32;

double ClampHead(double value) { return std::clamp(value, kMinHead, kMaxHead); }

// Scales, then turns by a multiple of 90 degrees, then moves to the end point.
struct CHeadPlacement {
  double sx, sy, cosine, sine;
  tq_point end;
  tq_point Place(double x, double y) const {
    x *= sx;
    y *= sy;
    return {end.x + x * cosine - y * sine, end.y + x * sine + y * cosine};
  }
  // Places two opposite corners and rebuilds the rectangle from them, which works only because
  // quarter turns keep the sides parallel to the axes. A turn can swap the order of the corners,
  // hence the minimum and the absolute difference.
  tq_rect PlaceRect(double x, double y, double w, double h) const {
    const tq_point a = Place(x, y), b = Place(x + w, y + h);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }
};

}  // namespace

// Null without an owner or when the owner returns no undo record; the setters then store the value
// unrecorded.
CUndoShape* CArrowHead::BeginUndo() { return m_owner ? m_owner->BeginUndo() : nullptr; }

void CArrowHead::SetKind(int32_t kind) {
  if (kind < ArrowHeadTriangle || kind > ArrowHeadBar || kind == m_kind) return;
  if (CUndoShape* undo = BeginUndo())
    undo->AddItem(UndoKind(m_start, 0), static_cast<uint32_t>(m_kind), static_cast<uint32_t>(kind));
  m_kind = kind;
}

void CArrowHead::SetWidth(double width) {
  if (!std::isfinite(width)) return;
  // Clamping comes before the comparison, so asking for 40 on a head already at 32 counts as no
  // change and records nothing.
  width = ClampHead(width);
  if (std::fabs(width - m_width) < 0.001) return;
  // The old value has to be recorded before the assignment below overwrites it.
  if (CUndoShape* undo = BeginUndo()) undo->AddItem(UndoKind(m_start, 1), m_width, width);
  m_width = width;
}

void CArrowHead::SetLength(double length) {
  if (!std::isfinite(length)) return;
  length = ClampHead(length);
  if (std::fabs(length - m_length) < 0.001) return;
  if (CUndoShape* undo = BeginUndo()) undo->AddItem(UndoKind(m_start, 2), m_length, length);
  m_length = length;
}

void CArrowHead::AssignKind(int32_t kind) {
  if (kind >= ArrowHeadTriangle && kind <= ArrowHeadBar) m_kind = kind;
}
void CArrowHead::AssignWidth(double width) {
  if (std::isfinite(width)) m_width = ClampHead(width);
}
void CArrowHead::AssignLength(double length) {
  if (std::isfinite(length)) m_length = ClampHead(length);
}

void CArrowHead::ReadArrowHead(PDF::IRawProps* data, const char16_t* kindKey, const char16_t* lengthKey,
                               const char16_t* widthKey) {
  // A kind that names no head keeps the current one, as SetKind would.
  SetKind(ReadShapeInt(data, kindKey, ArrowHeadTriangle, ArrowHeadBar, m_kind));
  // A missing or non-numeric entry leaves the current length in place.
  if (data->GetKind(lengthKey) == PDF::RawPropNumber) SetLength(data->GetNumber(lengthKey));
  if (data->GetKind(widthKey) == PDF::RawPropNumber) SetWidth(data->GetNumber(widthKey));
}

void CArrowHead::WriteArrowHead(PDF::IRawProps* data, const char16_t* kindKey, const char16_t* lengthKey,
                                const char16_t* widthKey) const {
  data->SetNumber(kindKey, m_kind);
  data->SetNumber(lengthKey, m_length);
  data->SetNumber(widthKey, m_width);
}

void CArrowHead::RemoveArrowHead(PDF::IRawProps* data, const char16_t* kindKey, const char16_t* lengthKey,
                                 const char16_t* widthKey) {
  data->Remove(kindKey);
  data->Remove(lengthKey);
  data->Remove(widthKey);
}

double CArrowHead::GetInset(double lineWidth) const {
  if (m_kind == ArrowHeadTriangle) return m_length * lineWidth;
  // The notch lies two thirds of the length behind the tip, so the line runs on into it: the same
  // head stops it 4 units short.
  if (m_kind == ArrowHeadNotched) return m_length * lineWidth * 2 / 3;
  return 0;
}

void CArrowHead::DrawArrowHead(IPath* path, double lineWidth, const tq_point& endPoint, bool flagA,
                               bool flagB) const {
  // This has to precede the maximum below, because std::max would pass a NaN first argument
  // through into every point.
  if (!std::isfinite(lineWidth)) lineWidth = 0;
  // The floor gives a line of zero width a head too: with a width factor of 3 it is 1 + 0.1 * 3 =
  // 1.3 units across.
  const double m = std::max(lineWidth, 0.1);
  const double e = lineWidth < 2 ? 1 : 0;
  // Exact quarter turns: no rounding noise in the head's points.
  double cosine = 0, sine = -1;               // 270
  // With sine 1 the body, which lies toward +y before the turn, goes to -x, so the tip points to
  // +x; without flags the head is mirrored and points to -x.
  if (flagA && !flagB) cosine = 0, sine = 1;  // 90
  if (!flagA && flagB) cosine = 1, sine = 0;  // 0
  if (flagA && flagB) cosine = -1, sine = 0;  // 180
  const CHeadPlacement place{e + m * m_width, e + m * m_length, cosine, sine, endPoint};
  switch (m_kind) {
    case ArrowHeadTriangle:
    case ArrowHeadNotched:
    case ArrowHeadDiamond: {
      tq_point points[4];
      uint32_t n = 0;
      if (m_kind == ArrowHeadTriangle) {
        points[n++] = place.Place(0, 0), points[n++] = place.Place(0.5, 1),
        points[n++] = place.Place(-0.5, 1);
      } else if (m_kind == ArrowHeadNotched) {
        points[n++] = place.Place(0, 0), points[n++] = place.Place(0.5, 1);
        points[n++] = place.Place(0, 2.0 / 3), points[n++] = place.Place(-0.5, 1);
      } else {
        // Centred on the end point, so half of the diamond reaches past the line's end.
        points[n++] = place.Place(0, -0.5), points[n++] = place.Place(0.5, 0);
        points[n++] = place.Place(0, 0.5), points[n++] = place.Place(-0.5, 0);
      }
      MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, n, m_kind == ArrowHeadNotched,
                        true);
      break;
    }
    case ArrowHeadOpen: {
      // The tip is the middle point, so a single open stroke runs along both arms.
      const tq_point points[3] = {place.Place(-0.5, 1), place.Place(0, 0), place.Place(0.5, 1)};
      MakePolylineFigure(path->InsertFigure(path->GetFigureCount()), points, 3);
      break;
    }
    case ArrowHeadSquare:
      path->AddRect(place.PlaceRect(-0.5, -0.5, 1, 1), false, true);
      break;
    case ArrowHeadRound:
      path->AddEllipse(place.PlaceRect(-0.5, -0.5, 1, 1), false, true);
      break;
    case ArrowHeadBar: {
      // Both ends have y = 0, so the bar crosses the line right at its end point and the length
      // setting does not affect it.
      IFigure* figure = AddLineFigure(path, place.Place(-0.5, 0), place.Place(0.5, 0), true);
      figure->SetFilled(false);
      figure->SetClosed(false);
      break;
    }
    default:
      break;
  }
}

}  // namespace Content
}  // namespace TQ
