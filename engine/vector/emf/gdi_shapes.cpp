// Closed shapes of the EMF importer: polygons, rectangles, rounded rectangles, pies, painted
// paths and regions, and single pixels.

#include <algorithm>
#include <cmath>

#include "engine/fonts/programs/elliptical_arc.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

// The value goes to EndPath as the paint operation: 5 fills and strokes, 4 fills, 3 strokes and 0
// means nothing would show. A brush that paints with a pen that does not gives 4.
int32_t CGDIImporter::ClosedPaintMode() const {
  const bool fill = m_state.brush.Paints(), stroke = m_state.pen.Paints();
  return fill && stroke ? 5 : fill ? 4 : stroke ? 3 : 0;
}

// Tests for visible paint first, so that a shape with neither fill nor outline writes no state. On
// false the caller must not write its path.
bool CGDIImporter::ClosedPreamble() {
  if (ClosedPaintMode() == 0) return false;
  ApplyBrush();
  ApplyPen();
  if (!BeginDrawing()) return false;
  ApplyTransform();
  return true;
}

// Mode 3 prepares the pen alone and leaves the brush as it is. The other modes go through
// ClosedPreamble, which looks at brush and pen again.
void CGDIImporter::DrawFigure(const CPathData& figure, int32_t paintMode) {
  if (figure.Empty()) return;
  if (paintMode == 3) {
    if (!m_state.pen.Paints()) return;
    ApplyPen();
    if (!BeginDrawing()) return;
    ApplyTransform();
  } else if (paintMode == 0 || !ClosedPreamble()) {
    return;
  }
  WritePath(figure);
  // A polyFillMode of 1 is GDI's ALTERNATE, the even-odd rule. Any other value fills by winding.
  m_graphics->SetEvenOdd(m_state.polyFillMode == 1);
  m_graphics->EndPath(paintMode);
}

// Needs at least one point: points[0] is read at once, and count - 1 would wrap at zero.
void CGDIImporter::Polygon(const tq_point* points, uint32_t count) {
  CPathData& figure = Scratch();
  figure.MoveTo(points[0]);
  figure.LineTo(points + 1, count - 1);
  figure.CloseFigure();
  AddShape(figure, ClosedPaintMode());
}

void CGDIImporter::PolyPolygon(const tq_point* points, const uint32_t* counts, uint32_t count,
                               uint32_t polygons) {
  CPathData& figure = Scratch();
  // 64 bits wide, so the sum with a polygon's count cannot wrap before it is compared.
  uint64_t at = 0;
  for (uint32_t i = 0; i < polygons; ++i) {
    // A polygon that runs past the points ends the loop, and those before it are still drawn. With
    // 5 points and counts 3 and 4, the first takes points 0 to 2 and the second stops at 7 > 5.
    if (at + counts[i] > count) break;
    if (counts[i] >= 2) {
      figure.MoveTo(points[at]);
      figure.LineTo(points + at + 1, counts[i] - 1);
      figure.CloseFigure();
    }
    // Advances past a skipped polygon of one point too, or the next one would start on the wrong
    // point.
    at += counts[i];
  }
  if (!figure.Empty()) AddShape(figure, ClosedPaintMode());
}

void CGDIImporter::Rectangle(const GDI::EmfRect& box) {
  if (box.right == box.left || box.bottom == box.top) return;
  CPathData& figure = Scratch();
  figure.AddRect(box.left, box.top, double(box.right) - box.left, double(box.bottom) - box.top, nullptr);
  AddShape(figure, ClosedPaintMode());
}

void CGDIImporter::RoundRect(const GDI::EmfRect& box, const GDI::EmfPoint& corner) {
  const double width = double(box.right) - box.left, height = double(box.bottom) - box.top;
  if (corner.x == 0 || corner.y == 0) return Rectangle(box);
  if (corner.x >= width && corner.y >= height) return Ellipse(box);
  if (width == 0 || height == 0) return;
  // The corner gives the full size of its ellipse, so it is cut to the box and halved. A 100 by 40
  // box with corner 20 by 60 gets rx 10 and ry 20, which leaves no straight part on the left and
  // right sides.
  const double rx = std::min<double>(corner.x, width) / 2, ry = std::min<double>(corner.y, height) / 2;
  const double l = box.left, t = box.top, r = box.right, b = box.bottom;
  CPathData& figure = Scratch();
  // One cubic per corner. The curve starts at the path's last point, so a line to the same point
  // as from has to come first.
  auto quarter = [&](const tq_point& from, const tq_point& to, const tq_point& centre) {
    tq_point c1, c2;
    ArcAnglesFromPoints(from, to, centre, tq_point(rx, ry), c1, c2);
    const tq_point curve[3] = {c1, c2, to};
    figure.CurveTo(curve, 3);
  };
  const tq_point p0(l + rx, t), p1(r - rx, t), p2(r, t + ry), p3(r, b - ry), p4(r - rx, b), p5(l + rx, b),
      p6(l, b - ry), p7(l, t + ry);
  figure.MoveTo(p0);
  figure.LineTo(&p1, 1);
  quarter(p1, p2, tq_point(r - rx, t + ry));
  figure.LineTo(&p3, 1);
  quarter(p3, p4, tq_point(r - rx, b - ry));
  figure.LineTo(&p5, 1);
  quarter(p5, p6, tq_point(l + rx, b - ry));
  figure.LineTo(&p7, 1);
  quarter(p7, p0, tq_point(l + rx, t + ry));
  figure.CloseFigure();
  AddShape(figure, ClosedPaintMode());
}

// Equal start and end points mean the whole ellipse. Otherwise the outline runs from the centre to
// the start of the arc, along it, and back by closing the figure.
void CGDIImporter::Pie(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) {
  if (start.x == end.x && start.y == end.y) return Ellipse(box);
  tq_point centre, radii;
  double a0, a1;
  if (!ArcGeometry(box, start, end, centre, radii, a0, a1)) return;
  CPathData& figure = Scratch();
  figure.MoveTo(centre);
  const tq_point from = EllipsePointAtAngle(centre, radii, a0);
  figure.LineTo(&from, 1);
  AppendArc(figure, centre, radii, a0, a1, false);
  figure.CloseFigure();
  AddShape(figure, ClosedPaintMode());
}

void CGDIImporter::StrokePath() {
  if (m_path.Empty() || m_pathOpen || !m_state.pen.Paints()) return;
  ApplyPen();
  if (!BeginDrawing()) return;
  ApplyTransform();
  // The path's points are already in page space. They go back to logical units here, since the
  // transform just applied would otherwise count twice.
  tq_matrix back = GetWorldPage();
  if (!back.Invert()) return;
  CPathData copy = m_path;
  copy.Transform(back, 0);
  WritePath(copy);
  m_graphics->EndPath(3);
}

void CGDIImporter::StrokeAndFillPath() {
  if (m_path.Empty() || m_pathOpen) return;
  const int32_t mode = ClosedPaintMode();
  if (MaskActive()) {
    // Marks the end of the older mask points, so that only the new ones are transformed.
    const size_t first = m_maskPath.points.size();
    m_maskPath.points.insert(m_maskPath.points.end(), m_path.points.begin(), m_path.points.end());
    m_maskPath.types.insert(m_maskPath.types.end(), m_path.types.begin(), m_path.types.end());
    m_maskPath.Transform(m_deviceMatrix.Multiplied(m_layoutMatrix), first);
    return;
  }
  tq_matrix back = GetWorldPage();
  // The matrix is inverted before the preamble, so a singular one leaves no state behind.
  if (!back.Invert() || !ClosedPreamble()) return;
  CPathData copy = m_path;
  copy.Transform(back, 0);
  WritePath(copy);
  m_graphics->SetEvenOdd(m_state.polyFillMode == 1);
  m_graphics->EndPath(mode);
}

void CGDIImporter::PaintRgn(const GDI::EmfBytes& region) {
  const uint32_t count = GDI::ReadU32(region.data + 8);
  if (count == 0 || !m_state.brush.Paints()) return;
  if (MaskActive()) {
    const tq_matrix total = GetTotalTransform();
    m_maskPath.AddRegion(region, &total, false);
    return;
  }
  if (!BeginDrawing()) return;
  ApplyTransform();
  ApplyBrush();
  for (uint32_t i = 0; i < count; ++i) {
    // A 32-byte header comes before the rectangles, each four 32-bit values: left, top, right,
    // bottom. The data must hold 32 + 16 * count bytes.
    const uint8_t* p = region.data + 32 + 16 * size_t{i};
    const double l = GDI::ReadI32(p), t = GDI::ReadI32(p + 4), r = GDI::ReadI32(p + 8),
                 b = GDI::ReadI32(p + 12);
    m_graphics->AddRect(tq_rect(l, t, r - l, b - t));
  }
  m_graphics->SetEvenOdd(true);
  m_graphics->EndPath(4);
}

void CGDIImporter::SetPixel(const GDI::EmfPoint& point, const GDI::EmfColor& color) {
  if (!BeginDrawing()) return;
  SetTransform(m_deviceMatrix.Multiplied(m_layoutMatrix));
  m_graphics->SetColor(ColorRefToColor(color), true, nullptr, nullptr);
  m_graphics->SetLineWidth((m_flags & FlagCosmeticHairline) ? 0.0f : 1.0f);
  m_graphics->SetDash({}, 0);
  // Round caps make the line from the point to itself show as a dot as wide as the line.
  m_graphics->SetLineCap(1);
  m_graphics->SetLineJoin(1);
  const tq_point p(point.x, point.y);
  m_graphics->MoveTo(p);
  m_graphics->LineTo(&p, 1);
  m_graphics->EndPath(3);
  // The pen settings and the transform were set directly, so the next shape has to write its own
  // again.
  m_penDirty = m_transformDirty = true;
}

}  // namespace PDF
}  // namespace TQ
