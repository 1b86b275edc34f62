// The EMF+ drawing records: lines, curves, shapes, rectangles, paths, fills, regions and images
// as PDF path construction and painting.

#include <cmath>
#include <numbers>

#include "engine/fonts/programs/elliptical_arc.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/emfplus/gdiplus_host.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_importer.h"
#include "engine/vector/emfplus/gdiplus_pen.h"

namespace TQ::PDF {

namespace {

// Paint codes handed to EndPath once a path has been built.
constexpr int32_t kStroke = 3;
constexpr int32_t kFill = 4;

// Stops at the first NaN or infinite coordinate. An empty array counts as finite, so callers that
// read p[0] rely on a count of at least one.
bool Finite(const tq_point* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
  return true;
}

bool Finite(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Degrees to radians with the sign turned, in single precision as the metafile's player does.
double Radians(float degrees) { return double(degrees * -0.017453292f); }

// The arc from the current point on, as cubic curves.
void AppendArcCurves(Content::CPDFGraphics& g, const tq_point& c, const tq_point& r, double start,
                     double sweep) {
  // The arc routine takes the direction as a flag and the sweep as a magnitude. The count is
  // rounded down to whole triples because CurveTo needs three points a curve, and an arc that
  // yields none adds nothing.
  tq_array<tq_point> curves;
  AppendEllipseArc(c, r, sweep >= 0, curves, start, std::fabs(sweep));
  if (const uint32_t n = curves.Count() / 3 * 3) g.CurveTo(curves.Data(), n);
}

// Needs at least one point; a single point leaves just a MoveTo.
void Polyline(Content::CPDFGraphics& g, const tq_point* p, uint32_t n) {
  g.MoveTo(p[0]);
  if (n > 1) g.LineTo(p + 1, n - 1);
}

}  // namespace

// Paints with the brush or colour already selected and ends the path, so the paint must be chosen
// and the path complete before the call.
void CGDIPlusImporter::FillCurrentPath(bool evenOdd) {
  Content::CPDFGraphics& g = m_host.GetGraphics();
  g.SetEvenOdd(evenOdd);
  g.EndPath(kFill);
}

// The path starts at the rightmost point because the arc begins at angle 0. For x 10, y 20, width
// 100, height 50 the radii are 50 and 25, the centre is (60, 45) and the start is (110, 45).
void CGDIPlusImporter::AppendEllipse(const tq_rect& rect) {
  const tq_point r{rect.width / 2, rect.height / 2};
  const tq_point c{rect.x + r.x, rect.y + r.y};
  Content::CPDFGraphics& g = m_host.GetGraphics();
  g.MoveTo({rect.x + rect.width, c.y});
  AppendArcCurves(g, c, r, 0, 2 * std::numbers::pi);
  g.ClosePath(true);
}

// Runs from the centre to the arc's start and along the arc; closing the path draws the second
// radius back to the centre. Both angles go through Radians, so start and sweep change sign
// together and the direction stays consistent.
void CGDIPlusImporter::AppendPie(const tq_rect& rect, float start, float sweep) {
  const tq_point r{rect.width / 2, rect.height / 2};
  const tq_point c{rect.x + r.x, rect.y + r.y};
  const double a0 = Radians(start);
  Content::CPDFGraphics& g = m_host.GetGraphics();
  g.MoveTo(c);
  const tq_point first = EllipsePointAtAngle(c, r, a0);
  g.LineTo(&first, 1);
  AppendArcCurves(g, c, r, a0, Radians(sweep));
  g.ClosePath(true);
}

// Turns each span between neighbouring points into one cubic whose control points lie along the
// tangents, scaled by a third of the tension. A tension of 0 puts the control points on the end
// points, which gives straight lines. Fewer than two points add nothing to the path.
void CGDIPlusImporter::CardinalToBeziers(const tq_point* p, uint32_t n, bool closed, float tension) {
  if (n < 2) return;
  const double k = double(tension / 3.0f);
  Content::CPDFGraphics& g = m_host.GetGraphics();
  g.MoveTo(p[0]);
  const uint32_t steps = closed ? n : n - 1;
  // Wraps an index into 0..n-1; adding n before the second remainder brings -1 to n-1, the
  // neighbour before the first point of a closed curve.
  auto at = [&](int64_t i) { return p[((i % int64_t(n)) + n) % n]; };
  for (uint32_t i = 0; i < steps; ++i) {
    const tq_point& pi = p[i];
    const tq_point next = at(i + 1);
    tq_point d1, d2;
    if (closed) {
      d1 = (at(i + 1) - at(int64_t(i) - 1)) * k;
      d2 = (at(i + 2) - at(i)) * -k;
    } else {
      // An inner point's tangent follows the chord between its two neighbours, an end point's the
      // chord of its own span. For (0,0), (6,0), (12,6) with tension 0.5, k is 1/6; the first span
      // gets d1 = (1,0) and d2 = (-2,-1), so its control points are (1,0) and (4,-1).
      d1 = (i == 0 ? p[1] - p[0] : p[i + 1] - p[i - 1]) * k;
      d2 = (i + 2 >= n ? p[i + 1] - p[i] : p[i + 2] - p[i]) * -k;
    }
    const tq_point segment[3] = {pi + d1, next + d2, next};
    g.CurveTo(segment, 3);
  }
}

// Fills the device bounds within the current clip. The bounds are in device units, so the device
// matrix replaces the world transform for this fill, and the dirty mark makes the next drawing set
// its own transform again.
void CGDIPlusImporter::Clear(uint32_t argb) {
  ApplyClip();
  Content::CPDFGraphics& g = m_host.GetGraphics();
  m_host.SetTransform(m_host.GetDeviceMatrix());
  SelectArgbColor(g, argb, false);
  g.AddRect(m_host.GetDeviceBounds());
  FillCurrentPath(true);
  m_transformDirty = true;
}

void CGDIPlusImporter::DrawLines(uint32_t penId, const tq_point* points, uint32_t count) {
  // The coordinates are tested before BeginDrawing, so a rejected record selects no pen and leaves
  // no partial path behind.
  if (!Finite(points, count) || !BeginDrawing()) return;
  SelectPen(penId, true);
  Polyline(m_host.GetGraphics(), points, count);
  m_host.GetGraphics().EndPath(kStroke);
  // The caps are drawn after EndPath, since they must not become part of the line's own path.
  DrawLineCaps(penId, points, count);
}

void CGDIPlusImporter::DrawPolygon(uint32_t penId, const tq_point* points, uint32_t count) {
  if (!Finite(points, count) || !BeginDrawing()) return;
  SelectPen(penId, false);
  Polyline(m_host.GetGraphics(), points, count);
  m_host.GetGraphics().ClosePath(true);
  m_host.GetGraphics().EndPath(kStroke);
}

void CGDIPlusImporter::DrawBeziers(uint32_t penId, const tq_point* points, uint32_t count) {
  if (!Finite(points, count) || !BeginDrawing()) return;
  SelectPen(penId, false);
  Content::CPDFGraphics& g = m_host.GetGraphics();
  g.MoveTo(points[0]);
  // After the start point each curve takes three points, and a remainder is ignored: 8 points give
  // (8 - 1) / 3 = 2 curves from points 1 to 6. At least one point is needed, as count - 1 is
  // unsigned.
  const uint32_t curves = (count - 1) / 3;
  if (curves) g.CurveTo(points + 1, 3 * curves);
  g.EndPath(kStroke);
}

void CGDIPlusImporter::DrawClosedCurve(uint32_t penId, const tq_point* points, uint32_t count,
                                       float tension) {
  if (!Finite(points, count) || !std::isfinite(tension) || !BeginDrawing()) return;
  SelectPen(penId, false);
  CardinalToBeziers(points, count, true, tension);
  m_host.GetGraphics().EndPath(kStroke);
}

// Draws a run of spans out of a longer point list. The range test adds in 64 bits, so a huge
// offset cannot wrap round and pass. With 5 points, offset 1 and 2 segments the sum is 4, and
// points 1 to 3 are used.
void CGDIPlusImporter::DrawCurve(uint32_t penId, const tq_point* points, uint32_t count, float tension,
                                 uint32_t offset, uint32_t segments) {
  // The segments must lie among the points the record holds.
  if (segments == 0 || uint64_t(offset) + segments + 1 > count) return;
  if (!Finite(points, count) || !std::isfinite(tension) || !BeginDrawing()) return;
  SelectPen(penId, false);
  CardinalToBeziers(points + offset, segments + 1, false, tension);
  m_host.GetGraphics().EndPath(kStroke);
}

void CGDIPlusImporter::DrawArc(uint32_t penId, float start, float sweep, const tq_rect& rect) {
  if (!Finite(rect) || !std::isfinite(start) || !std::isfinite(sweep) || !BeginDrawing()) return;
  SelectPen(penId, false);
  const tq_point r{rect.width / 2, rect.height / 2};
  const tq_point c{rect.x + r.x, rect.y + r.y};
  const double a0 = Radians(start);
  // Unlike a pie, the path starts on the arc itself and stays open.
  m_host.GetGraphics().MoveTo(EllipsePointAtAngle(c, r, a0));
  AppendArcCurves(m_host.GetGraphics(), c, r, a0, Radians(sweep));
  m_host.GetGraphics().EndPath(kStroke);
}

void CGDIPlusImporter::DrawEllipse(uint32_t penId, const tq_rect& rect) {
  if (!Finite(rect) || !BeginDrawing()) return;
  SelectPen(penId, false);
  AppendEllipse(rect);
  m_host.GetGraphics().EndPath(kStroke);
}

void CGDIPlusImporter::DrawPie(uint32_t penId, float start, float sweep, const tq_rect& rect) {
  if (!Finite(rect) || !std::isfinite(start) || !std::isfinite(sweep) || !BeginDrawing()) return;
  SelectPen(penId, false);
  AppendPie(rect, start, sweep);
  m_host.GetGraphics().EndPath(kStroke);
}

// One rectangle with a non-finite value drops the whole record, before anything is drawn.
void CGDIPlusImporter::DrawRects(uint32_t penId, const tq_rect* rects, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!Finite(rects[i])) return;
  if (!BeginDrawing()) return;
  // SelectPen returns how far the outline moves inwards, which is taken off on every side: with an
  // inset of 2, (10, 10, 100, 50) becomes (12, 12, 96, 46).
  const double inset = SelectPen(penId, false);
  Content::CPDFGraphics& g = m_host.GetGraphics();
  for (uint32_t i = 0; i < count; ++i) {
    const tq_rect& r = rects[i];
    g.AddRect(tq_rect(r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset));
  }
  g.EndPath(kStroke);
}

void CGDIPlusImporter::DrawPath(uint32_t penId, uint32_t pathId) {
  ISmartPtr<CGDIPlusPath> path = GetObject<CGDIPlusPath>(pathId, kGDIPlusPath);
  // The empty test also guards the calls below that take the path's points.
  if (!path || !path->Count() || !Finite(path->Points(), path->Count()) || !BeginDrawing()) return;
  SelectPen(penId, false);
  DrawPathData(m_host.GetGraphics(), *path);
  m_host.GetGraphics().EndPath(kStroke);
  DrawLineCaps(penId, path->Points(), path->Count());
}

void CGDIPlusImporter::FillPolygon(uint32_t brush, const tq_point* points, uint32_t count, uint32_t kind) {
  if (!Finite(points, count) || !BeginDrawing()) return;
  SelectBrush(brush, kind, false);
  Polyline(m_host.GetGraphics(), points, count);
  m_host.GetGraphics().ClosePath(true);
  FillCurrentPath(true);
}

void CGDIPlusImporter::FillClosedCurve(uint32_t brush, const tq_point* points, uint32_t count, float tension,
                                       bool winding, uint32_t kind) {
  if (!Finite(points, count) || !std::isfinite(tension) || !BeginDrawing()) return;
  SelectBrush(brush, kind, false);
  CardinalToBeziers(points, count, true, tension);
  m_host.GetGraphics().ClosePath(true);
  // The path's fill rule comes from the record: winding turns even-odd off.
  FillCurrentPath(!winding);
}

void CGDIPlusImporter::FillEllipse(uint32_t brush, const tq_rect& rect, uint32_t kind) {
  if (!Finite(rect) || !BeginDrawing()) return;
  SelectBrush(brush, kind, false);
  AppendEllipse(rect);
  FillCurrentPath(true);
}

void CGDIPlusImporter::FillPie(uint32_t brush, const tq_rect& rect, uint32_t kind, float start, float sweep) {
  if (!Finite(rect) || !std::isfinite(start) || !std::isfinite(sweep) || !BeginDrawing()) return;
  SelectBrush(brush, kind, false);
  AppendPie(rect, start, sweep);
  FillCurrentPath(true);
}

void CGDIPlusImporter::FillRects(uint32_t brush, const tq_rect* rects, uint32_t count, uint32_t kind) {
  for (uint32_t i = 0; i < count; ++i)
    if (!Finite(rects[i])) return;
  if (!BeginDrawing()) return;
  SelectBrush(brush, kind, false);
  for (uint32_t i = 0; i < count; ++i) m_host.GetGraphics().AddRect(rects[i]);
  FillCurrentPath(true);
}

void CGDIPlusImporter::FillPath(uint32_t brush, uint32_t pathId, uint32_t kind) {
  ISmartPtr<CGDIPlusPath> path = GetObject<CGDIPlusPath>(pathId, kGDIPlusPath);
  if (!path || !Finite(path->Points(), path->Count()) || !BeginDrawing()) return;
  SelectBrush(brush, kind, false);
  DrawPathData(m_host.GetGraphics(), *path);
  FillCurrentPath(!path->IsWinding());
}

// The region's outline is computed with the world transform already applied, then drawn under the
// device matrix. Setting the world transform as well would apply it twice, so this calls ApplyClip
// itself instead of BeginDrawing and marks the transform dirty afterwards.
void CGDIPlusImporter::FillRegion(uint32_t brush, uint32_t regionId, uint32_t kind) {
  ISmartPtr<CGDIPlusRegion> region = GetObject<CGDIPlusRegion>(regionId, kGDIPlusRegion);
  if (!region || region->IsEmpty()) return;
  const tq_matrix transform = GetTransform(true);
  CPathDataT outline;
  region->GetPath(outline, m_host.GetDeviceBounds(), &transform);
  if (!outline.Count() || !Finite(outline.Points(), outline.Count())) return;
  ApplyClip();
  m_host.SetTransform(m_host.GetDeviceMatrix());
  m_transformDirty = true;
  SelectBrush(brush, kind, false);
  DrawPathData(m_host.GetGraphics(), outline);
  FillCurrentPath(true);
}

void CGDIPlusImporter::DrawImage(uint32_t imageId, const tq_rect& dest, const tq_rect& src, uint32_t,
                                 uint32_t attributesId) {
  // Maps the unit square to the destination: for (10, 20, 100, 50), corner (0,0) goes to (10, 20)
  // and (1,1) to (110, 70).
  DrawImageObject(imageId, tq_matrix(dest.width, 0, 0, dest.height, dest.x, dest.y), src, attributesId);
}

// Needs three points: the origin, the end of the x side and the end of the y side. The fourth
// corner follows from them; (0,0), (100,0) and (20,50) put it at (120, 50), so the image may be
// rotated or skewed.
void CGDIPlusImporter::DrawImagePoints(uint32_t imageId, const tq_point* p, uint32_t, const tq_rect& src,
                                       uint32_t, uint32_t attributesId) {
  DrawImageObject(
      imageId, tq_matrix(p[1].x - p[0].x, p[1].y - p[0].y, p[2].x - p[0].x, p[2].y - p[0].y, p[0].x, p[0].y),
      src, attributesId);
}

// Places the part of the image given by src, in pixels, into the unit square that dest maps to
// world coordinates. Without attributes the image is drawn directly; with them it may be tiled or
// have its surroundings coloured first.
void CGDIPlusImporter::DrawImageObject(uint32_t imageId, const tq_matrix& dest, const tq_rect& src,
                                       uint32_t attributesId) {
  ISmartPtr<CGDIPlusImage> image = GetObject<CGDIPlusImage>(imageId, kGDIPlusImage);
  if (!image) return;
  if (!image->XObject()) {
    if (m_host.GetImportOptions() & 8) m_host.AddResultFlags(8);
    return;
  }
  // An id above 255 means that the record names no attributes.
  ISmartPtr<CGDIPlusImageAttributes> attributes;
  if (attributesId <= 255)
    attributes = GetObject<CGDIPlusImageAttributes>(attributesId, kGDIPlusImageAttributes);
  if (attributes && (m_host.GetImportOptions() & 0x10)) m_host.AddResultFlags(0x10);
  if (!IsFinite(dest) || !Finite(src) || image->srcWidth <= 0 || image->srcHeight <= 0) return;
  const tq_rect& b = image->bounds;
  // Scales source pixels to XObject units; the size test above keeps the divisors from being zero.
  // Source rows count downwards and XObject space upwards, so Y is measured from the top. For a
  // 200 × 100 image in the unit square and src (50, 0, 100, 50), W and H are 0.5, X is 0.25 and Y
  // is 0.5.
  const float fx = float(b.width) / float(image->srcWidth), fy = float(b.height) / float(image->srcHeight);
  const double W = float(src.width) * fx, H = float(src.height) * fy;
  const double X = b.x + double(float(src.x - image->srcX) * fx);
  const double Y = b.y + b.height - double(float(src.y - image->srcY) * fy) - H;
  tq_matrix q;
  // q takes the source rectangle to the unit square. A source without width or height has no
  // inverse and draws nothing.
  if (!tq_matrix(W, 0, 0, H, X, Y).GetInverse(q)) return;
  // Turns the unit square upside down, as the destination has its top at y = 0 and the XObject at
  // y = 1.
  const tq_matrix flip(1, 0, 0, -1, 0, 1);
  const tq_matrix placed = dest.Multiplied(GetTransform(false));
  if (!IsFinite(placed)) return;
  Content::CPDFGraphics& g = m_host.GetGraphics();
  // The clip is applied outside the saved state, so it outlasts the RestoreState that drops this
  // image's transform and own clip.
  ApplyClip();
  g.SaveState();
  const tq_rect visible(X, Y, W, H);
  if (!attributes) {
    m_host.SetTransform(q.Multiplied(flip).Multiplied(placed));
  } else {
    m_host.SetTransform(placed);
    const uint32_t wrap = attributes->WrapMode();
    if (wrap <= 3) {
      tq_matrix pixels;
      // Takes pixels, counted downwards, to the unit square with y upwards: in a 200 × 100 image,
      // pixel (0,0) goes to (0,1) and (200,100) to (1,0).
      if (tq_matrix(image->srcWidth, 0, 0, -image->srcHeight, 0, image->srcHeight).GetInverse(pixels)) {
        // The tiles are laid in the destination's unit square, pixels mapped as the source says.
        const tq_matrix cell = pixels.Multiplied(q).Multiplied(flip);
        // The brush is needed just for this fill; the pattern it makes belongs to the document and
        // stays after the brush is released.
        auto tiled = MakeRef<CTextureBrush>(0, image.Get(), wrap, &cell);
        tiled->Select(g, placed, false, m_host.GetImportOptions());
        g.AddRect(tq_rect(0, 0, 1, 1));
        FillCurrentPath(true);
      }
      // This branch returns early, so it must balance SaveState and mark the transform itself.
      g.RestoreState();
      m_transformDirty = true;
      return;
    }
    if (wrap == 4 &&
        !(src.x == 0 && src.y == 0 && src.width == image->srcWidth && src.height == image->srcHeight)) {
      g.SaveState();
      SelectArgbColor(g, attributes->ClampColor(), false);
      g.AddRect(tq_rect(0, 0, 1, 1));
      g.AddRect(visible);
      FillCurrentPath(true);
      g.RestoreState();
    }
    // Completes the same matrix product as the branch without attributes, so the clip and the
    // drawing below work in XObject space either way.
    g.Concat(q.Multiplied(flip));
  }
  // DrawXObject paints the whole XObject, so the clip cuts it to the source rectangle. It must
  // follow the transform because the rectangle is in XObject units.
  g.Clip(visible);
  g.DrawXObject(image->XObject(), nullptr, nullptr, false);
  g.RestoreState();
  m_transformDirty = true;
}

}  // namespace TQ::PDF
