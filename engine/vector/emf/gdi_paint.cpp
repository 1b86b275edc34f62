// Paint state of the EMF importer: brushes as fills, pens as line state, the path writer and
// the open line records.

#include <cmath>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

// Serves fills and strokes alike: ApplyPen passes its pen here with stroke set. A style without a
// case leaves the current colour as it was.
void CGDIImporter::SetBrushPaint(const CBrush& brush, bool stroke) {
  switch (brush.style) {
    case 0:
      m_graphics->SetColor(ColorRefToColor(brush.color), stroke, nullptr, nullptr);
      break;
    case 2:
    case 6:
      if (IObject* pattern = GetBrushPattern(brush)) {
        m_graphics->SetPattern(pattern, stroke);
        break;
      }
      // Without a usable pattern a style 6 brush sets nothing, so the colour already in force
      // stays. A style 2 brush gets here when its hatch is above 5 and falls back to a solid
      // colour: hatch 7 takes the brush colour, 8 the text colour, 10 the background colour, and
      // 12 or more changes nothing.
      if (brush.style == 6) break;
      // The hatch values beyond the six patterns name the text or background colour as GDI
      // does.
      if (brush.hatch <= 7)
        m_graphics->SetColor(ColorRefToColor(brush.color), stroke, nullptr, nullptr);
      else if (brush.hatch <= 9)
        m_graphics->SetColor(ColorRefToColor(m_state.textColor), stroke, nullptr, nullptr);
      else if (brush.hatch <= 11)
        m_graphics->SetColor(ColorRefToColor(m_state.bkColor), stroke, nullptr, nullptr);
      break;
    default:
      break;
  }
}

// Sets the fill straight on the graphics without touching m_state.brush or m_brushDirty, so a
// caller has to wrap it in SaveState and RestoreState or later fills would keep this colour. The
// high bit marks a stock brush: 0x80000002 gives grey 128, and 0x80000005 returns false. False
// means nothing was set.
bool CGDIImporter::SelectBrushByIndex(uint32_t index) {
  if (index & 0x80000000u) {
    const uint32_t stock = index & 0x7FFFFFFF;
    if (stock > 4) return false;
    static const uint8_t kGreys[5] = {255, 192, 128, 64, 0};
    CBrush brush;
    brush.color = {kGreys[stock], kGreys[stock], kGreys[stock], 0};
    SetBrushPaint(brush, false);
    return true;
  }
  auto it = m_objects.find(index);
  // The type check has to come before the cast, as the table also holds objects that are not
  // brushes.
  if (it == m_objects.end() || it->second->GetType() != 1) return false;
  const auto& brush = static_cast<const CBrush&>(*it->second);
  if (!brush.Paints()) return false;
  SetBrushPaint(brush, false);
  return true;
}

void CGDIImporter::ApplyBrush() {
  if (!m_brushDirty) return;
  m_brushDirty = false;
  SetBrushPaint(m_state.brush, false);
}

// Sends the pen to the graphics only after a change. The flag is cleared even for a pen that does
// not paint, so such a pen sets nothing and callers test Paints() themselves.
void CGDIImporter::ApplyPen() {
  if (!m_penDirty) return;
  m_penDirty = false;
  const CPen& pen = m_state.pen;
  if (!pen.Paints()) return;
  SetBrushPaint(pen, true);
  const bool geometric = (pen.penStyle & 0xF0000) == 0x10000;
  // Only geometric pens use their own width. For the others 0 asks PDF for the thinnest line the
  // device can draw.
  const float width = geometric ? float(pen.width) : ((m_flags & FlagCosmeticHairline) ? 0.0f : 1.0f);
  m_graphics->SetLineWidth(std::isfinite(width) ? width : 1.0f);
  double u = 1;
  if (m_flags & FlagScaleDashes) {
    const tq_matrix t = GetTotalTransform();
    const double scale = std::hypot(t.a, t.b) + std::hypot(t.c, t.d);
    // The divisor is the mean length of the two transformed unit axes, so dashes keep their size
    // whatever the scale. With a scale of 2 on both axes the sum is 4 and u is 0.5; a 12 unit dash
    // is written as 6 and comes out as 12 again. A zero or non-finite scale leaves u at 1.
    if (scale > 0 && std::isfinite(scale)) u = 2 / scale;
  }
  std::vector<float> dash;
  switch (pen.penStyle & 0xF) {
    case 1:
      dash = {float(12 * u), float(4 * u)};
      break;
    case 2:
      dash = {float(2 * u), float(2 * u)};
      break;
    case 3:
      dash = {float(6 * u), float(4 * u), float(2 * u), float(4 * u)};
      break;
    case 4:
      dash = {float(6 * u), float(2 * u), float(2 * u), float(2 * u), float(2 * u), float(2 * u)};
      break;
    case 7: {
      bool any = false;
      for (uint32_t entry : pen.entries) {
        dash.push_back(float(entry * u));
        any = any || entry != 0;
      }
      // A pattern of zeros alone is no pattern: PDF refuses it.
      if (!any) dash.clear();
      break;
    }
    case 8:
      dash = {float(u), float(u)};
      break;
    default:
      break;
  }
  m_graphics->SetDash(dash, 0);
  const uint32_t cap = pen.penStyle & 0xF00;
  // PDF numbers caps 0 butt, 1 round, 2 square, and joins 0 miter, 1 round, 2 bevel. Style bits of
  // zero mean round for both, hence the final else values.
  m_graphics->SetLineCap(cap == 0x100 ? 2 : cap == 0x200 ? 0 : 1);
  const uint32_t join = pen.penStyle & 0xF000;
  if (join == 0x1000) {
    m_graphics->SetLineJoin(2);
  } else if (join == 0x2000) {
    m_graphics->SetLineJoin(0);
    m_graphics->SetMiterLimit(m_state.miterLimit);
  } else {
    m_graphics->SetLineJoin(1);
  }
}

// Replays a path record into the graphics without painting it; the caller ends the path. Type 6 is
// a move, 2 a line, 4 a curve point, and bit 0 closes the figure after that point.
void CGDIImporter::WritePath(const tq_point* points, const uint8_t* types, size_t count) {
  for (size_t i = 0; i < count;) {
    // The first entry is written as a move whatever its type, keeping its close bit, because a PDF
    // path has to begin with one. A leading 3 becomes 7.
    const uint8_t type = i == 0 ? uint8_t(6 | (types[0] & 1)) : types[i];
    switch (type & 0xFE) {
      case 2:
        m_graphics->LineTo(points + i, 1);
        if (type & 1) m_graphics->ClosePath(true);
        ++i;
        break;
      case 4:
        // Curve points come in threes and the close bit sits on the third. An incomplete group at
        // the end is dropped.
        if (i + 2 < count) {
          m_graphics->CurveTo(points + i, 3);
          if (types[i + 2] & 1) m_graphics->ClosePath(true);
        }
        i += 3;
        break;
      case 6: {
        // Recognises the four points CPathData::AddRect produces (types 6, 2, 2, 3) and writes
        // them as one rectangle. A rotated or skewed one fails the coordinate test and goes out as
        // separate lines.
        if (i + 3 < count && types[i + 1] == 2 && types[i + 2] == 2 && types[i + 3] == 3) {
          const tq_point* p = points + i;
          if (p[0].x == p[3].x && p[1].x == p[2].x && p[0].y == p[1].y && p[2].y == p[3].y) {
            m_graphics->AddRect(tq_rect(p[0].x, p[0].y, p[1].x - p[0].x, p[2].y - p[0].y));
            i += 4;
            break;
          }
        }
        m_graphics->MoveTo(points[i]);
        if (type & 1) m_graphics->ClosePath(true);
        ++i;
        break;
      }
      default:
        ++i;
        break;
    }
  }
}

// An open figure in logical units: into the open path, or stroked with the pen.
void CGDIImporter::StrokeOpen(const CPathData& figure) {
  tq_matrix matrix;
  if (CPathData* target = GetPathTarget(matrix)) {
    const size_t first = target->points.size();
    target->points.insert(target->points.end(), figure.points.begin(), figure.points.end());
    target->types.insert(target->types.end(), figure.types.begin(), figure.types.end());
    // Only the points just appended are transformed; those before first are already in the
    // target's space.
    target->Transform(matrix, first);
    return;
  }
  if (!m_state.pen.Paints() || figure.Empty()) return;
  // The pen is set before BeginDrawing, so when that call pushes the clip the pen lies outside the
  // saved state and survives its restore.
  ApplyPen();
  if (!BeginDrawing()) return;
  ApplyTransform();
  WritePath(figure);
  m_graphics->EndPath(3);
}

void CGDIImporter::MoveTo(const GDI::EmfPoint& p) {
  m_current = tq_point(p.x, p.y);
  tq_matrix matrix;
  if (CPathData* target = GetPathTarget(matrix)) {
    tq_point q = m_current;
    matrix.TransformPoint(q);
    target->MoveTo(q);
  }
}

void CGDIImporter::LineTo(const GDI::EmfPoint& p) {
  const tq_point to(p.x, p.y);
  CPathData& figure = Scratch();
  tq_matrix matrix;
  // With an open path or mask the line continues what is already there. Otherwise the figure is
  // drawn by itself and needs its own starting point.
  if (!GetPathTarget(matrix)) figure.MoveTo(m_current);
  figure.LineTo(&to, 1);
  m_current = to;
  StrokeOpen(figure);
}

// Needs at least one point. Unlike PolylineTo it neither uses nor moves m_current.
void CGDIImporter::Polyline(const tq_point* points, uint32_t count) {
  CPathData& figure = Scratch();
  figure.MoveTo(points[0]);
  figure.LineTo(points + 1, count - 1);
  StrokeOpen(figure);
}

void CGDIImporter::PolylineTo(const tq_point* points, uint32_t count) {
  CPathData& figure = Scratch();
  tq_matrix matrix;
  if (!GetPathTarget(matrix)) figure.MoveTo(m_current);
  figure.LineTo(points, count);
  m_current = points[count - 1];
  StrokeOpen(figure);
}

void CGDIImporter::PolyPolyline(const tq_point* points, const uint32_t* counts, uint32_t count,
                                uint32_t polygons) {
  CPathData& figure = Scratch();
  uint64_t at = 0;
  for (uint32_t i = 0; i < polygons; ++i) {
    // The running total is 64 bits wide so that large counts cannot wrap past this test. With 8
    // points and counts 3, 1, 5 the first polygon is drawn, the single point is skipped, and the
    // third stops the loop because 4 + 5 exceeds 8.
    if (at + counts[i] > count) break;
    if (counts[i] >= 2) {
      figure.MoveTo(points[at]);
      figure.LineTo(points + at + 1, counts[i] - 1);
    }
    at += counts[i];
  }
  if (!figure.Empty()) StrokeOpen(figure);
}

void CGDIImporter::PolyBezier(const tq_point* points, uint32_t count) {
  CPathData& figure = Scratch();
  figure.MoveTo(points[0]);
  // One start point and then whole groups of three: of 8 points 7 are used and the last is
  // ignored.
  figure.CurveTo(points + 1, (count - 1) / 3 * 3);
  StrokeOpen(figure);
}

void CGDIImporter::PolyBezierTo(const tq_point* points, uint32_t count) {
  // Every point is a curve point here, as the curve starts at m_current. The count has to be at
  // least 3, since m - 1 indexes the new current position.
  const uint32_t m = count / 3 * 3;
  CPathData& figure = Scratch();
  tq_matrix matrix;
  if (!GetPathTarget(matrix)) figure.MoveTo(m_current);
  figure.CurveTo(points, m);
  m_current = points[m - 1];
  StrokeOpen(figure);
}

void CGDIImporter::PolyDraw(const tq_point* points, const uint8_t* types, uint32_t count) {
  CPathData& figure = Scratch();
  tq_matrix matrix;
  const bool bracket = GetPathTarget(matrix) != nullptr;
  if (!bracket) figure.MoveTo(m_current);
  // Closing a figure returns the current position to its start, which is the old position until
  // the first move.
  tq_point start = m_current;
  for (uint32_t i = 0; i < count;) {
    const uint8_t type = types[i] & 0xFE;
    const bool close = (types[i] & 1) != 0;
    if (type == 6) {
      if (close) figure.CloseFigure();
      figure.MoveTo(points[i]);
      m_current = start = points[i];
      ++i;
    } else if (type == 2) {
      figure.LineTo(points + i, 1);
      if (close) figure.CloseFigure();
      m_current = close ? start : points[i];
      ++i;
    } else if (type == 4 && i + 2 < count) {
      figure.CurveTo(points + i, 3);
      const bool closeCurve = (types[i + 2] & 1) != 0;
      if (closeCurve) figure.CloseFigure();
      m_current = closeCurve ? start : points[i + 2];
      i += 3;
    } else {
      // An unknown type or a cut-off curve ends the loop, and what was gathered so far is still
      // drawn.
      break;
    }
  }
  StrokeOpen(figure);
}

}  // namespace PDF
}  // namespace TQ
