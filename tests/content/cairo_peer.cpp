/*
 * Feeds rich-content figures to a Cairo context and lets Cairo answer questions about the
 * resulting path. A Trace call has to come first: it starts a new path and leaves it in the
 * context, where the fill and stroke queries read it without using it up. The stroke queries set
 * width, caps and joins again on each call, so their order does not matter.
 */
#include "tests/content/cairo_peer.h"

#include <cairo/cairo.h>

namespace TQ::Testing {

// The surface can be tiny because Cairo's fill and stroke queries ignore surface size and
// clipping, and nothing is drawn on it.
CCairoPeer::CCairoPeer()
    : m_surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8)), m_cairo(cairo_create(m_surface)) {
  cairo_set_tolerance(m_cairo, 0.001);
}

CCairoPeer::~CCairoPeer() {
  cairo_destroy(m_cairo);
  // The context holds a reference of its own to the surface, so the one from the constructor has
  // to be released separately.
  cairo_surface_destroy(m_surface);
}

void CCairoPeer::Append(Content::IFigure* figure, const tq_matrix& matrix) {
  tq_point start;
  figure->GetStartPoint(start);
  // Points are mapped here and not by Cairo's own matrix, which would also scale and shear the pen
  // of a later stroke query.
  matrix.TransformPoint(start);
  cairo_move_to(m_cairo, start.x, start.y);
  tq_vector<Content::FigurePiece> pieces;
  Content::GetFigurePieces(figure, pieces);
  for (const Content::FigurePiece& piece : pieces) {
    tq_point p[3] = {piece.p[0], piece.p[1], piece.p[2]};
    matrix.TransformPoints(p, 3);
    if (piece.cubic)
      cairo_curve_to(m_cairo, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
    else
      cairo_line_to(m_cairo, p[0].x, p[0].y);
  }
  if (figure->IsClosed()) cairo_close_path(m_cairo);
}

void CCairoPeer::Trace(Content::IPath* path, const tq_matrix& matrix) {
  cairo_new_path(m_cairo);
  for (Content::IFigure* figure = path->GetFigureCount() ? path->GetFigure(0) : nullptr; figure;
       figure = figure->GetNext())
    Append(figure, matrix);
}

void CCairoPeer::Trace(Content::IFigure* figure, const tq_matrix& matrix) {
  cairo_new_path(m_cairo);
  Append(figure, matrix);
}

bool CCairoPeer::InStroke(const tq_point& point, double width) {
  cairo_set_line_width(m_cairo, width);
  cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_ROUND);
  return cairo_in_stroke(m_cairo, point.x, point.y);
}

bool CCairoPeer::InFill(const tq_point& point, bool nonZero) {
  cairo_set_fill_rule(m_cairo, nonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  return cairo_in_fill(m_cairo, point.x, point.y);
}

tq_rect CCairoPeer::FillExtents() {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_fill_extents(m_cairo, &x1, &y1, &x2, &y2);
  return tq_rect(x1, y1, x2 - x1, y2 - y1);
}

tq_rect CCairoPeer::StrokeExtents(double width) {
  cairo_set_line_width(m_cairo, width);
  cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_ROUND);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_stroke_extents(m_cairo, &x1, &y1, &x2, &y2);
  return tq_rect(x1, y1, x2 - x1, y2 - y1);
}

}  // namespace TQ::Testing
