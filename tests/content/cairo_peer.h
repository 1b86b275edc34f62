#pragma once
// Cairo as an independent peer for the geometry of rich-content paths: the same figures traced
// into a Cairo context, asked for extents and for points inside the fill or the stroke.

#include <cstdint>

#include "engine/content/paths/path.h"

struct _cairo;
struct _cairo_surface;

namespace TQ::Testing {

class CCairoPeer {
 public:
  CCairoPeer();
  ~CCairoPeer();
  CCairoPeer(const CCairoPeer&) = delete;
  CCairoPeer& operator=(const CCairoPeer&) = delete;

  // Replaces the traced path by the figures of `path` mapped by `matrix`.
  void Trace(Content::IPath* path, const tq_matrix& matrix);
  void Trace(Content::IFigure* figure, const tq_matrix& matrix);
  // Round caps and joins: the points within width / 2 of the outline.
  bool InStroke(const tq_point& point, double width);
  bool InFill(const tq_point& point, bool nonZero);
  tq_rect FillExtents();
  // Round caps and joins of `width`.
  tq_rect StrokeExtents(double width);

 private:
  void Append(Content::IFigure* figure, const tq_matrix& matrix);
  ::_cairo_surface* m_surface;
  ::_cairo* m_cairo;
};

}  // namespace TQ::Testing
