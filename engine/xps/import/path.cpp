/*
 * Builds path markup by appending command letters and numbers to one text buffer. Points go
 * through the current matrix as they are appended, so SetTransform must come before the points it
 * is meant for and does not move earlier ones. GetData puts the fill rule in front at the end,
 * which lets SetEvenOdd be called at any time before it.
 */
#include "engine/xps/import/path.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ::XPS::Import {

// The matrix and the fill rule survive, so a reused path keeps both.
void CPath::Clear() { m_text.SetCount(0); }

void CPath::SetTransform(const tq_matrix& matrix) {
  m_matrix = matrix;
  m_transformed = !matrix.IsIdentity();
}

void CPath::AppendPoints(const char16_t* command, const tq_point* points, uint32_t count) {
  m_text.Append(command, true);
  if (!m_transformed) {
    m_text.AppendNumberList(points, count, true);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    tq_point p = points[i];
    m_matrix.TransformPoint(p);
    m_text.AppendNumberList(&p, 1, true);
  }
}

void CPath::MoveTo(const tq_point& point) { AppendPoints(u"M", &point, 1); }

void CPath::ClosePath(bool close) {
  if (close) m_text.Append(u"Z", true);
}

void CPath::LineTo(const tq_point* points, uint32_t count) {
  if (count) AppendPoints(u"L", points, count);
}

void CPath::CubicTo(const tq_point* points, uint32_t count) {
  // The count is of points: 6 points give two curves after a single C, and 4 throw before anything
  // is written.
  if (count % 3) ThrowEngineError(ErrorInvalidParam);
  if (count) AppendPoints(u"C", points, count);
}

void CPath::QuadTo(const tq_point* points, uint32_t count) {
  if (count % 2) ThrowEngineError(ErrorInvalidParam);
  if (count) AppendPoints(u"Q", points, count);
}

void CPath::SmoothCurveTo(const tq_point* points, uint32_t count) {
  if (count) AppendPoints(u"S", points, count);
}

void CPath::ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc, bool sweep) {
  tq_point target = end;
  if (m_transformed) m_matrix.TransformPoint(target);
  m_text.Append(u"A", true);
  m_text.AppendNumberList(&radii, 1, true);
  m_text.AppendNumber(rotation, true);
  m_text.Append(largeArc ? u"1" : u"0", true);
  m_text.Append(sweep ? u"1" : u"0", true);
  m_text.AppendNumberList(&target, 1, true);
}

WString CPath::GetData() const {
  WString data;
  // An empty geometry stays an empty string, without a lone F1 prefix.
  if (m_text.Count() == 0) return data;
  if (!m_evenOdd) data = u"F1 ";
  uint32_t count = m_text.Count();
  const char16_t* text = m_text.Data();
  if (text[count - 1] == u' ') --count;
  data.append(text, count);
  return data;
}

// A rectangle at 10,20 of size 30 by 40 starts at 10,60 and runs through 40,60, 40,20 and 10,20
// before Z closes it.
void CPath::AddRectFigure(const tq_rect& rect) {
  const tq_point start{rect.x, rect.y + rect.height};
  const tq_point rest[3] = {
      {rect.x + rect.width, rect.y + rect.height}, {rect.x + rect.width, rect.y}, {rect.x, rect.y}};
  MoveTo(start);
  LineTo(rest, 3);
  ClosePath(true);
}

}  // namespace TQ::XPS::Import
