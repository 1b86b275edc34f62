#include "platform/d2d/glyph_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/geometry_impl.h"

namespace TQ::Platform::D2D {

namespace {

// Scales are kept in steps of 1/1024 of a binary order of magnitude (0.07 %), positions in
// quarters of a pixel.
constexpr double kScaleSteps = 1024;
constexpr int32_t kPhases = 4;
// Past this many bytes of masks the cache starts again, before the next run.
constexpr size_t kMaxBytes = size_t{32} << 20;
// A run whose box is much larger than its glyphs (a few glyphs far apart) is composited glyph by
// glyph instead of through one mask over the whole box.
constexpr int64_t kSparseRatio = 16;

// Steps of the scale's magnitude, doubled, with the sign in the low bit: mirrored glyphs differ.
int32_t QuantisedScale(double scale) {
  const double steps = std::clamp(std::round(std::log2(std::fabs(scale)) * kScaleSteps), -1e6, 1e6);
  return static_cast<int32_t>(steps) * 2 + (scale < 0 ? 1 : 0);
}

double ScaleOf(int32_t quantised) {
  const int32_t sign = quantised & 1;
  const double scale = std::exp2(((quantised - sign) / 2) / kScaleSteps);
  return sign ? -scale : scale;
}

bool IsUpright(const D2D1_MATRIX_3X2_F& m) {
  return m._12 == 0 && m._21 == 0 && m._11 != 0 && m._22 != 0 && std::isfinite(m._11) && std::isfinite(m._22) &&
         std::isfinite(m._31) && std::isfinite(m._32) && std::fabs(m._31) < 1e7 && std::fabs(m._32) < 1e7;
}

// Adds `mask` at (x, y) to a run of `width` × `height` bytes, rows `stride` apart, whose origin
// is (runX, runY), saturating.
void AddMask(uint8_t* run, int32_t runX, int32_t runY, int32_t width, int32_t height, int32_t runStride,
             cairo_surface_t* mask, int32_t x, int32_t y) {
  const int32_t maskWidth = cairo_image_surface_get_width(mask);
  const int32_t maskHeight = cairo_image_surface_get_height(mask);
  const int32_t stride = cairo_image_surface_get_stride(mask);
  const uint8_t* source = cairo_image_surface_get_data(mask);
  const int32_t left = std::max(x, runX), right = std::min(x + maskWidth, runX + width);
  const int32_t top = std::max(y, runY), bottom = std::min(y + maskHeight, runY + height);
  for (int32_t row = top; row < bottom; ++row) {
    const uint8_t* from = source + int64_t{row - y} * stride + (left - x);
    uint8_t* to = run + int64_t{row - runY} * runStride + (left - runX);
    for (int32_t i = 0; i < right - left; ++i) {
      const int sum = to[i] + from[i];
      to[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
  }
}

}  // namespace

CGlyphCoverage::~CGlyphCoverage() { Clear(); }

void CGlyphCoverage::Clear() {
  for (auto& entry : m_masks)
    if (entry.second.surface) cairo_surface_destroy(entry.second.surface);
  m_masks.clear();
  m_bytes = 0;
}

const CGlyphCoverage::Mask* CGlyphCoverage::Find(ID2D1Geometry* path, double scaleX, double scaleY,
                                                 int32_t phaseX, int32_t phaseY) {
  const Key key = {path, QuantisedScale(scaleX), QuantisedScale(scaleY), phaseX * kPhases + phaseY};
  if (auto found = m_masks.find(key); found != m_masks.end()) return &found->second;

  const PathData* data = GeometryData(path);
  if (!data) return nullptr;
  // The outline as it is drawn: the quantised scale, moved by the phase within the pixel of the
  // glyph's origin.
  const D2D1_MATRIX_3X2_F placed = {static_cast<float>(ScaleOf(key.scaleX)),
                                    0,
                                    0,
                                    static_cast<float>(ScaleOf(key.scaleY)),
                                    static_cast<float>(phaseX) / kPhases,
                                    static_cast<float>(phaseY) / kPhases};
  Mask mask;
  mask.path = path;
  const GeoBounds bounds = PathBounds(*data, ToGeoMatrix(placed));
  if (!bounds.IsEmpty()) {
    if (!(bounds.right - bounds.left < kMaxGlyphSide && bounds.bottom - bounds.top < kMaxGlyphSide))
      return nullptr;
    // A pixel of room on every side for the antialiasing.
    mask.left = static_cast<int32_t>(std::floor(bounds.left)) - 1;
    mask.top = static_cast<int32_t>(std::floor(bounds.top)) - 1;
    mask.width = static_cast<int32_t>(std::ceil(bounds.right)) + 1 - mask.left;
    mask.height = static_cast<int32_t>(std::ceil(bounds.bottom)) + 1 - mask.top;
    mask.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height);
    cairo_t* cr = cairo_create(mask.surface);
    D2D1_MATRIX_3X2_F toMask = placed;
    toMask._31 -= static_cast<float>(mask.left);
    toMask._32 -= static_cast<float>(mask.top);
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    if (AppendGeometryPath(cr, path, toMask, &rule)) {
      cairo_set_fill_rule(cr, rule);
      cairo_fill(cr);
    }
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(mask.surface);
    if (!ok || cairo_surface_status(mask.surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(mask.surface);
      return nullptr;
    }
  }
  const size_t bytes = sizeof(Mask) + (mask.surface ? size_t(cairo_image_surface_get_stride(mask.surface)) *
                                                          size_t(mask.height)
                                                    : 0);
  m_bytes += bytes;
  return &m_masks.emplace(key, std::move(mask)).first->second;
}

bool CGlyphCoverage::FillRun(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice) {
  auto* group = dynamic_cast<ID2D1GeometryGroup*>(geometry);
  if (!group || group->GetFillMode() != D2D1_FILL_MODE_WINDING) return false;
  // Placed masks are held by address through the run: the cache is only emptied between runs.
  if (m_bytes > kMaxBytes) Clear();
  const uint32_t count = group->GetSourceGeometryCount();
  std::vector<ID2D1Geometry*> sources(count, nullptr);
  group->GetSourceGeometries(sources.data(), count);
  struct ReleaseAll {
    std::vector<ID2D1Geometry*>& list;
    ~ReleaseAll() {
      for (ID2D1Geometry* g : list)
        if (g) g->Release();
    }
  } release{sources};

  // Where every glyph goes, before anything is drawn: a run that cannot be drawn whole from
  // masks is left to the path fill.
  m_placed.clear();
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  int64_t glyphArea = 0;
  for (ID2D1Geometry* source : sources) {
    auto* transformed = dynamic_cast<ID2D1TransformedGeometry*>(source);
    if (!transformed) return false;
    TComPtr<ID2D1Geometry> path;
    transformed->GetSourceGeometry(path.GetAddressOf());
    if (!path || !dynamic_cast<ID2D1PathGeometry*>(path.Get())) return false;
    D2D1_MATRIX_3X2_F glyph;
    transformed->GetTransform(&glyph);
    const D2D1_MATRIX_3X2_F m = D2D1::Multiply(glyph, toDevice);
    if (!IsUpright(m)) return false;
    // The glyph's origin: a device pixel and a quarter-pixel phase inside it.
    const double x = std::floor(double(m._31) * kPhases + 0.5), y = std::floor(double(m._32) * kPhases + 0.5);
    const auto pixelX = static_cast<int32_t>(std::floor(x / kPhases));
    const auto pixelY = static_cast<int32_t>(std::floor(y / kPhases));
    const auto phaseX = static_cast<int32_t>(x - double(pixelX) * kPhases);
    const auto phaseY = static_cast<int32_t>(y - double(pixelY) * kPhases);
    const Mask* mask = Find(path.Get(), m._11, m._22, phaseX, phaseY);
    if (!mask) return false;
    if (!mask->surface) continue;
    const int32_t gx = pixelX + mask->left, gy = pixelY + mask->top;
    m_placed.push_back({mask, gx, gy});
    left = std::min(left, gx);
    top = std::min(top, gy);
    right = std::max(right, gx + mask->width);
    bottom = std::max(bottom, gy + mask->height);
    glyphArea += int64_t{mask->width} * mask->height;
  }
  if (m_placed.empty()) return true;

  // Only what the clip lets through is composed.
  double x0, y0, x1, y1;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  left = std::max(left, static_cast<int32_t>(std::max(std::floor(x0), -1e9)));
  top = std::max(top, static_cast<int32_t>(std::max(std::floor(y0), -1e9)));
  right = std::min(right, static_cast<int32_t>(std::min(std::ceil(x1), 1e9)));
  bottom = std::min(bottom, static_cast<int32_t>(std::min(std::ceil(y1), 1e9)));
  if (right <= left || bottom <= top) return true;
  const int64_t area = int64_t{right - left} * (bottom - top);

  if (area > kSparseRatio * std::max<int64_t>(glyphArea, 1)) {
    for (const Placed& p : m_placed) cairo_mask_surface(cr, p.mask->surface, p.x, p.y);
    return true;
  }
  const int32_t width = right - left, height = bottom - top;
  const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  m_run.assign(size_t(stride) * size_t(height), 0);
  for (const Placed& p : m_placed) AddMask(m_run.data(), left, top, width, height, stride, p.mask->surface, p.x, p.y);
  cairo_surface_t* run =
      cairo_image_surface_create_for_data(m_run.data(), CAIRO_FORMAT_A8, width, height, stride);
  cairo_mask_surface(cr, run, left, top);
  cairo_surface_destroy(run);
  return true;
}

}  // namespace TQ::Platform::D2D
