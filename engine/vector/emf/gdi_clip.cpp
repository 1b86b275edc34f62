// Clip records of the EMF importer and the combination of clip regions.

#include <vector>

#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/common/clipper.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

namespace {

// Feeds each figure of a path to the clipper as one contour of `kind`.
void FeedClipper(Clipper::CClipper& clipper, const CGDIImporter::CPathData& path, int32_t kind) {
  const size_t count = path.points.size();
  for (size_t i = 0; i < count;) {
    const uint8_t type = path.types[i] & 0xFE;
    if (type == 6 || i == 0) {
      clipper.MoveTo(path.points[i], kind);
      ++i;
    } else if (type == 4 && i + 2 < count) {
      clipper.CurveTo(&path.points[i]);
      i += 3;
    } else {
      clipper.LineTo(path.points[i]);
      ++i;
    }
  }
}

}  // namespace

void CGDIImporter::CombineClip(CPathData& clip, const CPathData* with, uint32_t mode) {
  static const CPathData kNone;
  const CPathData& other = with ? *with : kNone;
  if (mode < 1 || mode > 5) return;
  if (mode == 5) {
    clip = other;
    return;
  }
  if (mode == 1 && clip.Empty()) {
    clip = other;
    return;
  }
  if (mode == 1 && other.Empty()) return;
  if (mode == 2 && clip.Empty()) return;
  if (mode == 2 && other.Empty()) {
    clip.Clear();
    return;
  }
  // An empty operand stands for the whole picture: the metafile's bounds, in device pixels as
  // the clip's page space is.
  CPathData bounds;
  bounds.AddRect(m_bounds.left, m_bounds.top, double(m_bounds.right) - m_bounds.left + 1,
                 double(m_bounds.bottom) - m_bounds.top + 1, nullptr);
  Clipper::CClipper clipper(1000000, 0.01);
  FeedClipper(clipper, clip.Empty() ? bounds : clip, 0);
  FeedClipper(clipper, other.Empty() ? bounds : other, 1);
  static const int32_t kOperation[5] = {0, 1, 3, 2, 0};
  CPathData result;
  if (clipper.Execute(kOperation[mode - 1], 0, 0)) {
    std::vector<tq_point> polygon;
    for (uint32_t i = 0; i < clipper.GetPathCount(); ++i) {
      const uint32_t n = clipper.GetPointCount(i);
      if (n == 0) continue;
      polygon.resize(n);
      clipper.GetPath(i, polygon.data());
      result.MoveTo(polygon[0]);
      result.LineTo(polygon.data() + 1, n - 1);
      result.CloseFigure();
    }
  } else {
    // The clipper could not combine them (too many points, coordinates off its grid): keep the
    // clip as it was rather than clipping everything away.
    return;
  }
  if (result.Empty()) {
    result.MoveTo(tq_point(0, 0));
    result.CloseFigure();
  }
  clip = std::move(result);
}

void CGDIImporter::IntersectClipRect(const GDI::EmfRect& rect) {
  PopClipState();
  const CPathData path = CPathData::FromRect(rect, GetWorldPage());
  CombineClip(m_state.clip.Edit(), &path, 1);
}

void CGDIImporter::ExcludeClipRect(const GDI::EmfRect& rect) {
  PopClipState();
  const CPathData path = CPathData::FromRect(rect, GetWorldPage());
  CombineClip(m_state.clip.Edit(), &path, 4);
}

void CGDIImporter::ExtSelectClipRgn(uint32_t mode, const GDI::EmfBytes& region) {
  PopClipState();
  if (!region.data) {
    m_state.clip.Reset();
    return;
  }
  CPathData path;
  path.AddRegion(region, nullptr, (m_flags & 0x10000) != 0);
  CombineClip(m_state.clip.Edit(), &path, mode);
}

void CGDIImporter::OffsetClipRgn(const GDI::EmfPoint& offset) {
  PopClipState();
  if (m_state.clip.IsEmpty()) return;
  for (tq_point& p : m_state.clip.Edit().points) {
    p.x += offset.x;
    p.y += offset.y;
  }
}

void CGDIImporter::SelectClipPath(uint32_t mode) {
  PopClipState();
  CombineClip(m_state.clip.Edit(), &m_path, mode);
}

void CGDIImporter::SetMetaRgn() {
  PopClipState();
  if (!m_state.clip.IsEmpty()) {
    const CPathData clip = m_state.clip.Get();
    CombineClip(m_state.meta.Edit(), &clip, 1);
  }
  m_state.clip.Reset();
}

}  // namespace PDF
}  // namespace TQ
