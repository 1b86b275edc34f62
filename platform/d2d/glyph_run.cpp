// Glyph runs of font faces: each glyph's outline at an em of 1 is made once per target from the
// face's unhinted outline (never an embedded bitmap), placed by the run's advances and offsets,
// and the run is filled as one group, so that it gets the coverage that glyph geometries get.

#include <cmath>
#include <memory>
#include <vector>

#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/render_target.h"

namespace TQ::Platform::D2D {

namespace {

bool Finite(float v) { return std::isfinite(v); }

// Runs longer than this are drawn in pieces, so that no group holds more glyphs at a time.
constexpr uint32_t kGlyphsPerGroup = 4096;

}  // namespace

CRenderTarget::FaceOutlines& CRenderTarget::OutlinesOf(IDWriteFontFace* face, bool sideways) {
  auto [it, added] = m_faceOutlines.try_emplace({face, sideways});
  if (added) it->second.face = face;
  return it->second;
}

ID2D1PathGeometry* CRenderTarget::GlyphOutline(FaceOutlines& outlines, uint16_t glyph, bool sideways) {
  if (glyph < outlines.made.size() && outlines.made[glyph]) return outlines.paths[glyph].Get();
  if (glyph >= outlines.made.size()) {
    outlines.made.resize(size_t{glyph} + 1);
    outlines.paths.resize(size_t{glyph} + 1);
  }
  outlines.made[glyph] = true;
  TComPtr<ID2D1PathGeometry> path;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(CreatePathGeometry(Factory(), path.ReleaseAndGetAddressOf())) || !path ||
      FAILED(path->Open(sink.ReleaseAndGetAddressOf())) || !sink)
    return nullptr;
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  const HRESULT drawn =
      outlines.face->GetGlyphRunOutline(1.0f, &glyph, nullptr, nullptr, 1, sideways, false, sink.Get());
  if (FAILED(sink->Close()) || FAILED(drawn)) return nullptr;
  // A glyph without contours (a space) is not placed at all.
  uint32_t figures = 0;
  if (FAILED(path->GetFigureCount(&figures)) || figures == 0) return nullptr;
  outlines.paths[glyph] = std::move(path);
  return outlines.paths[glyph].Get();
}

void CRenderTarget::DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                                 DWRITE_MEASURING_MODE mode) {
  if (m_record) {
    // The run's arrays belong to the caller: the list keeps copies.
    if (!run || !run->fontFace || !run->glyphIndices || run->glyphCount == 0) {
      Drawing();
      return;
    }
    struct KeptRun {
      TComPtr<IDWriteFontFace> face;
      DWRITE_GLYPH_RUN run;
      std::vector<uint16_t> indices;
      std::vector<float> advances;
      std::vector<DWRITE_GLYPH_OFFSET> offsets;
    };
    auto kept = std::make_shared<KeptRun>();
    kept->face = run->fontFace;
    kept->run = *run;
    const uint32_t n = run->glyphCount;
    kept->indices.assign(run->glyphIndices, run->glyphIndices + n);
    if (run->glyphAdvances) kept->advances.assign(run->glyphAdvances, run->glyphAdvances + n);
    if (run->glyphOffsets) kept->offsets.assign(run->glyphOffsets, run->glyphOffsets + n);
    kept->run.glyphIndices = kept->indices.data();
    kept->run.glyphAdvances = run->glyphAdvances ? kept->advances.data() : nullptr;
    kept->run.glyphOffsets = run->glyphOffsets ? kept->offsets.data() : nullptr;
    TComPtr<ID2D1Brush> keptBrush = CopyBrush(brush);
    Record([origin, kept, keptBrush, mode](ID2D1DeviceContext* target) {
      target->DrawGlyphRun(origin, &kept->run, keptBrush.Get(), mode);
    });
    return;
  }
  if (!Ready() || !run || !run->fontFace || !brush || !run->glyphIndices || run->glyphCount == 0) return;
  const float em = run->fontEmSize;
  if (!Finite(em) || !(em > 0) || !Finite(origin.x) || !Finite(origin.y)) return;
  if (ShowGlyphRunAsText(origin, run, brush)) return;
  IDWriteFontFace* face = run->fontFace;
  const bool rightToLeft = (run->bidiLevel & 1) != 0;
  const bool sideways = run->isSideways;

  // Design advances are read only for runs that bring none.
  double designScale = 0;
  if (!run->glyphAdvances) {
    DWRITE_FONT_METRICS metrics{};
    face->GetMetrics(&metrics);
    designScale = metrics.designUnitsPerEm ? double(em) / metrics.designUnitsPerEm : 0;
  }
  FaceOutlines& outlines = OutlinesOf(face, sideways);

  std::vector<TComPtr<ID2D1Geometry>>& placed = m_runGlyphs;
  std::vector<ID2D1Geometry*>& pointers = m_runPointers;
  placed.clear();
  auto fill = [&] {
    if (placed.empty()) return;
    pointers.clear();
    for (const TComPtr<ID2D1Geometry>& geometry : placed) pointers.push_back(geometry.Get());
    TComPtr<ID2D1GeometryGroup> group;
    if (SUCCEEDED(CreateGeometryGroup(Factory(), D2D1_FILL_MODE_WINDING, pointers.data(),
                                      static_cast<uint32_t>(pointers.size()),
                                      group.ReleaseAndGetAddressOf())) &&
        group)
      FillGeometry(group.Get(), brush, nullptr);
    placed.clear();
  };

  double pen = 0;
  for (uint32_t i = 0; i < run->glyphCount; ++i) {
    const uint16_t glyph = run->glyphIndices[i];
    double advance = 0;
    if (run->glyphAdvances) {
      advance = Finite(run->glyphAdvances[i]) ? run->glyphAdvances[i] : 0;
    } else {
      DWRITE_GLYPH_METRICS design{};
      if (SUCCEEDED(face->GetDesignGlyphMetrics(&glyph, 1, &design, sideways)))
        advance = (sideways ? design.advanceHeight : design.advanceWidth) * designScale;
    }
    double along = 0, up = 0;
    if (run->glyphOffsets) {
      along = Finite(run->glyphOffsets[i].advanceOffset) ? run->glyphOffsets[i].advanceOffset : 0;
      up = Finite(run->glyphOffsets[i].ascenderOffset) ? run->glyphOffsets[i].ascenderOffset : 0;
    }
    // Right to left, the pen and the offsets along the run go leftwards, and each glyph ends
    // where the pen stood.
    const double x = origin.x + (rightToLeft ? -(pen + advance + along) : pen + along);
    const double y = origin.y - up;
    pen += advance;
    ID2D1PathGeometry* outline = glyph < outlines.made.size() && outlines.made[glyph]
                                     ? outlines.paths[glyph].Get()
                                     : GlyphOutline(outlines, glyph, sideways);
    if (!outline || !std::isfinite(x) || !std::isfinite(y)) continue;
    const D2D1_MATRIX_3X2_F place = {em, 0, 0, em, static_cast<float>(x), static_cast<float>(y)};
    TComPtr<ID2D1TransformedGeometry> moved;
    if (SUCCEEDED(CreateTransformedGeometry(Factory(), outline, place, moved.ReleaseAndGetAddressOf())) &&
        moved)
      placed.push_back(TComPtr<ID2D1Geometry>(moved.Get()));
    if (placed.size() >= kGlyphsPerGroup) fill();
  }
  fill();
}

}  // namespace TQ::Platform::D2D
