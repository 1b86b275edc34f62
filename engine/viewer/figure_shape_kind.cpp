#include "engine/viewer/figure_shape_kind.h"

#include <cmath>

#include "engine/content/paths/path.h"

namespace TQ {
namespace Viewer {
namespace {

constexpr double kTolerance = 0.001;
// The distance of a quarter circle's control points from its ends, per unit of radius.
constexpr double kCircleConstant = 0.5522848;

bool Near(const tq_point& a, const tq_point& b, double scale) {
  return std::fabs(a.x - b.x) <= kTolerance * scale && std::fabs(a.y - b.y) <= kTolerance * scale;
}

// Four corners with equal opposite sides and right angles.
bool IsRectangle(const tq_point (&p)[4]) {
  const tq_point s[4] = {p[1] - p[0], p[2] - p[1], p[3] - p[2], p[0] - p[3]};
  const double scale = 1 + s[0].Length() + s[1].Length();
  if (std::fabs(s[0].Length() - s[2].Length()) > kTolerance * scale) return false;
  if (std::fabs(s[1].Length() - s[3].Length()) > kTolerance * scale) return false;
  for (int i = 0; i < 4; ++i) {
    const tq_point& u = s[i];
    const tq_point& v = s[(i + 1) % 4];
    const double lengths = u.Length() * v.Length();
    if (lengths == 0 || std::fabs(u.x * v.x + u.y * v.y) / lengths > kTolerance) return false;
  }
  return true;
}

// Four cubics, each a quarter of one ellipse: from P0 to P3 about the centre O with the controls
// P0 + k·(P3 − O) and P3 + k·(P0 − O).
bool IsEllipse(const tq_vector<Content::FigurePiece>& pieces) {
  if (pieces.size() != 4) return false;
  tq_point centre{0, 0};
  for (const auto& piece : pieces) {
    if (!piece.cubic) return false;
    centre += piece.from * 0.25;
  }
  double scale = 1;
  for (const auto& piece : pieces) scale += (piece.from - centre).Length();
  for (const auto& piece : pieces) {
    const tq_point a = piece.from - centre;
    const tq_point b = piece.p[2] - centre;
    if (!Near(piece.p[0], piece.from + b * kCircleConstant, scale)) return false;
    if (!Near(piece.p[1], piece.p[2] + a * kCircleConstant, scale)) return false;
  }
  return Near(pieces[3].p[2], pieces[0].from, scale);
}

// One cubic from S to E that is a quarter of an axis-parallel ellipse: its centre is one of the
// two corners (E.x, S.y) and (S.x, E.y), and the controls lie at S + k·(E − O) and E + k·(S − O).
bool IsQuarterEllipse(const tq_point& start, Content::ISegment* segment) {
  Content::SegmentData data;
  segment->GetData(data);
  const tq_point& end = data.p[2];
  if (std::fabs(end.x - start.x) <= kTolerance || std::fabs(end.y - start.y) <= kTolerance) return false;
  for (const tq_point& centre : {tq_point(end.x, start.y), tq_point(start.x, end.y)}) {
    if (Near(data.p[0], start + (end - centre) * kCircleConstant, 1) &&
        Near(data.p[1], end + (start - centre) * kCircleConstant, 1))
      return true;
  }
  return false;
}

}  // namespace

int32_t FigureShapeKind(Content::IFigure* figure) {
  const uint32_t count = figure ? figure->GetSegmentCount() : 0;
  if (count == 0) return FigureShapeNone;
  if (count > 8) return FigureShapeOther;
  int32_t kinds[8] = {};
  tq_point ends[8] = {};
  uint32_t i = 0;
  for (Content::ISegment* segment = figure->GetSegment(0); segment && i < 8;
       segment = segment->GetNext(), ++i) {
    kinds[i] = segment->GetKind();
    Content::SegmentData data;
    segment->GetData(data);
    ends[i] = data.p[kinds[i] == Content::SegmentCubic                                     ? 2
                     : kinds[i] == Content::SegmentLine || kinds[i] == Content::SegmentArc ? 0
                                                                                           : 1];
  }
  bool lines = true, arcs = true;
  for (uint32_t k = 0; k < count; ++k) {
    lines = lines && kinds[k] == Content::SegmentLine;
    arcs = arcs && kinds[k] == Content::SegmentArc;
  }
  if (count == 1 && lines) return FigureShapeLine;
  if (arcs && count <= 2) return FigureShapeArc;
  tq_point start;
  figure->GetStartPoint(start);
  if (count == 1 && kinds[0] == Content::SegmentCubic && IsQuarterEllipse(start, figure->GetSegment(0)))
    return FigureShapeArc;
  const double scale = 1 + std::fabs(start.x) + std::fabs(start.y);
  if (lines && ((count == 3 && figure->IsClosed()) || (count == 4 && Near(ends[3], start, scale)))) {
    const tq_point corners[4] = {start, ends[0], ends[1], ends[2]};
    if (IsRectangle(corners)) return FigureShapeRectangle;
  }
  if (count == 4) {
    tq_vector<Content::FigurePiece> pieces;
    Content::GetFigurePieces(figure, pieces);
    bool curves = true;
    for (uint32_t k = 0; k < 4; ++k) curves = curves && kinds[k] == Content::SegmentCubic;
    if (curves && IsEllipse(pieces)) return FigureShapeEllipse;
  }
  if (lines) return figure->IsClosed() ? FigureShapePolygon : FigureShapePolyline;
  return FigureShapeOther;
}

}  // namespace Viewer
}  // namespace TQ
