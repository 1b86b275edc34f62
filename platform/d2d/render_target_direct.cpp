// Fast paths of the render target: plain-colour strokes and glyph runs drawn straight into the
// target's pixels from exact coverage, where the clip is one whole-pixel rectangle and the target
// an ARGB32 image in memory. Each gives the pixels of the general route through Cairo.

#include <algorithm>
#include <cmath>

#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/render_target.h"

namespace TQ::Platform::D2D {

bool CRenderTarget::FillByCoverage(const PolygonSet& outline, const D2D1_COLOR_F& colour) {
  DirectPixels direct;
  if (!DirectTarget(direct)) return false;
  if (direct.clip.Empty()) return true;
  switch (m_coverage.Rasterize(outline, direct.clip, direct.dx, direct.dy)) {
    case CoverageRasterizer::kNothing:
      return true;
    case CoverageRasterizer::kTooLarge:
      return false;
    case CoverageRasterizer::kTooMuchWork:
      // The general route would take as long. The pass goes on but reports it, as it does an
      // outline too large to be made.
      Fail(E_OUTOFMEMORY);
      return true;
    case CoverageRasterizer::kDone:
      break;
  }
  m_coverage.Compose(direct.pixels, direct.stride, colour.r, colour.g, colour.b, colour.a);
  MarkDrawn(direct, m_coverage.Window());
  return true;
}

bool CRenderTarget::DirectTarget(DirectPixels& direct) {
  cairo_surface_t* target = cairo_get_group_target(m_cr);
  if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(m_cr, &ctm);
  if (ctm.xx != 1 || ctm.yx != 0 || ctm.xy != 0 || ctm.yy != 1 || ctm.x0 != 0 || ctm.y0 != 0) return false;
  // The clip in device space (the matrix is the identity), read again only once it has changed;
  // a context in error has none to read.
  if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) return false;
  if (m_clipRead.epoch != m_clipEpoch || m_clipRead.cr != m_cr || m_clipRead.target != target) {
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(m_cr);
    if (!clips) return false;
    ClipRead read;
    read.epoch = m_clipEpoch;
    read.cr = m_cr;
    read.target = target;
    read.single = clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles <= 1;
    read.rectangle = read.single && clips->num_rectangles == 1 ? clips->rectangles[0] : cairo_rectangle_t{};
    read.none = read.single && clips->num_rectangles == 0;
    cairo_rectangle_list_destroy(clips);
    m_clipRead = read;
  }
  const bool single = m_clipRead.single, none = m_clipRead.none;
  const cairo_rectangle_t clip = m_clipRead.rectangle;
  if (!single) return false;
  direct = DirectPixels{};
  if (none) return true;
  auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) < 1e9; };
  if (!whole(clip.x) || !whole(clip.y) || !whole(clip.width) || !whole(clip.height)) return false;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  if (!whole(ox) || !whole(oy)) return false;
  cairo_surface_flush(target);
  unsigned char* pixels = cairo_image_surface_get_data(target);
  if (!pixels) return false;
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  direct.pixels = pixels;
  direct.stride = cairo_image_surface_get_stride(target);
  direct.dx = ox;
  direct.dy = oy;
  direct.clip.x0 = static_cast<int>(std::max(0.0, clip.x + ox));
  direct.clip.y0 = static_cast<int>(std::max(0.0, clip.y + oy));
  direct.clip.x1 = static_cast<int>(std::min<double>(width, clip.x + clip.width + ox));
  direct.clip.y1 = static_cast<int>(std::min<double>(height, clip.y + clip.height + oy));
  return true;
}

void CRenderTarget::MarkDrawn(const DirectPixels& direct, const PixelWindow& drawn) {
  if (drawn.Empty()) return;
  NoteDrawn(drawn.x0 - direct.dx, drawn.y0 - direct.dy, drawn.x1 - direct.dx, drawn.y1 - direct.dy);
  cairo_surface_mark_dirty_rectangle(cairo_get_group_target(m_cr), static_cast<int>(drawn.x0 - direct.dx),
                                     static_cast<int>(drawn.y0 - direct.dy), drawn.x1 - drawn.x0,
                                     drawn.y1 - drawn.y0);
}

bool CRenderTarget::StrokeByCoverage(ID2D1Geometry* geometry, float width, ID2D1StrokeStyle* style,
                                     const D2D1_COLOR_F& colour, bool& tooLarge) {
  m_outline.Clear();
  return StrokeOutline(geometry, WorldToDeviceF(), width, style, m_outline, &tooLarge) &&
         FillByCoverage(m_outline, colour);
}

bool CRenderTarget::FillGlyphRun(ID2D1Geometry* geometry, const D2D1_COLOR_F& colour) {
  // A surface that keeps vectors takes the glyphs as the paths they are.
  if (!Store()) return false;
  DirectPixels direct;
  const bool isDirect = DirectTarget(direct);
  PixelWindow drawn;
  if (!m_glyphs.FillRun(m_cr, geometry, WorldToDeviceF(), isDirect ? &direct : nullptr, colour, drawn))
    return false;
  if (isDirect) {
    MarkDrawn(direct, drawn);
  } else {
    NoteDrawnAll();
  }
  return true;
}

}  // namespace TQ::Platform::D2D
