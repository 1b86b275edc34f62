#include "platform/d2d/glyph_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/d2d/coverage_rasterizer.h"
#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/geometry_impl.h"

namespace TQ::Platform::D2D {

// A glyph's coverage, placed relative to the device pixel that holds its origin: A8 rows of
// `paddedWidth` bytes, `stride` apart, kept in the store's blocks. A glyph without outline has no
// data.
struct GlyphMask {
  uint8_t* data = nullptr;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  int32_t paddedWidth = 0;
};

namespace {

// Scales are kept in steps of 1/1024 of a binary order of magnitude (0.07 %). Positions along a
// line are kept in eighths of a pixel: at quarters, a glyph stood up to an eighth of a pixel off
// its place, which shows along every vertical edge of text; sixteenths would cost another third
// of the time of a text-heavy page in masks. Baselines stay at quarters: a line's glyphs share
// one, so each line meets a single phase of it.
constexpr double kScaleSteps = 1024;
constexpr int32_t kPhasesX = 8;
constexpr int32_t kPhasesY = 4;
// Past this many bytes of masks and outlines the store starts again, before the next run: a
// long document's glyphs at all their phases would hold memory far beyond what one page draws.
constexpr size_t kMaxBytes = size_t{4} << 20;
// Masks are cut from zeroed blocks of this size: one allocation serves hundreds of glyphs, and a
// mask costs its rows alone, where an image surface of its own cost more to make than most glyphs
// take to draw.
constexpr size_t kBlockBytes = size_t{256} << 10;
// The largest mask: a glyph under kMaxGlyphSide pixels a side, a pixel of room around it, rows
// padded to whole chunks.
static_assert(size_t{CGlyphCoverage::kMaxGlyphSide + 3 + 15} * (CGlyphCoverage::kMaxGlyphSide + 3) <=
              kBlockBytes);
// A target forgets the geometries it has seen past this many (they are held while known).
constexpr size_t kMaxKnown = size_t{1} << 16;
// A run whose box is much larger than its glyphs (a few glyphs far apart) is composited glyph by
// glyph instead of through one mask over the whole box.
constexpr int64_t kSparseRatio = 16;
constexpr uint32_t kNoOutline = UINT32_MAX;
// Curves are flattened to chords this close to them, in device pixels.
constexpr double kFlatness = 0.1;
// Masks are added to runs this many bytes at a time.
constexpr int32_t kChunk = 16;
using Chunk = uint8_t __attribute__((vector_size(kChunk)));

int32_t RoundUp(int32_t value, int32_t step) { return (value + step - 1) / step * step; }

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

uint64_t Mix(uint64_t hash, uint64_t value) {
  hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

// What an outline holds, bit for bit, so that outlines that hash alike are told apart exactly.
uint64_t HashOf(const PathData& data) {
  uint64_t hash = Mix(data.figures.size(), data.evenOdd);
  for (const PathFigure& f : data.figures) {
    hash = Mix(hash, (f.points.size() << 2) | (f.filled ? 2 : 0) | (f.closed ? 1 : 0));
    for (const GeoPoint& p : f.points) {
      uint64_t x, y;
      std::memcpy(&x, &p.x, sizeof x);
      std::memcpy(&y, &p.y, sizeof y);
      hash = Mix(Mix(hash, x), y);
    }
    for (uint8_t segment : f.segments) hash = Mix(hash, segment);
  }
  return hash;
}

bool SameOutline(const PathData& a, const PathData& b) {
  if (a.evenOdd != b.evenOdd || a.figures.size() != b.figures.size()) return false;
  for (size_t i = 0; i < a.figures.size(); ++i) {
    const PathFigure& f = a.figures[i];
    const PathFigure& g = b.figures[i];
    if (f.filled != g.filled || f.closed != g.closed || f.segments != g.segments ||
        f.points.size() != g.points.size() ||
        (!f.points.empty() &&
         std::memcmp(f.points.data(), g.points.data(), f.points.size() * sizeof(GeoPoint))))
      return false;
  }
  return true;
}

size_t BytesOf(const PathData& data) {
  size_t bytes = sizeof(PathData);
  for (const PathFigure& f : data.figures)
    bytes += sizeof f + f.points.size() * sizeof(GeoPoint) + f.segments.size();
  return bytes;
}

// The masks of one thread, shared by every target drawn on it: outlines numbered by content, and
// their masks per quantised scale and phase.
class CMaskStore {
 public:
  static CMaskStore& ForThread() {
    thread_local CMaskStore store;
    return store;
  }

  ~CMaskStore() { Clear(); }

  uint64_t Generation() const { return m_generation; }

  // Starts again, as a new generation, once the store holds more than its limit. Placed masks are
  // held by address through a run: this is only called between runs.
  void Trim() {
    if (m_bytes > kMaxBytes) Clear();
  }

  // The number of the outline holding what `data` holds, entered on first sight.
  uint32_t OutlineOf(const PathData& data) {
    const uint64_t hash = HashOf(data);
    auto [from, to] = m_byHash.equal_range(hash);
    for (auto it = from; it != to; ++it)
      if (SameOutline(m_outlines[it->second], data)) return it->second;
    const auto number = static_cast<uint32_t>(m_outlines.size());
    m_outlines.push_back(data);
    m_lastScale.push_back(nullptr);
    m_byHash.emplace(hash, number);
    m_bytes += BytesOf(data) + 32;
    return number;
  }

  // The mask of an outline at a quantised scale and phase, drawn from `path` (which holds that
  // outline) on first use; null when the outline cannot be drawn this way (too large, not finite).
  const GlyphMask* Find(uint32_t outline, ID2D1Geometry* path, int32_t scaleX, int32_t scaleY, int32_t phaseX,
                        int32_t phaseY);

 private:
  struct Entry {
    GlyphMask mask;
    bool drawable = false;
  };
  // An outline's masks at one scale, by phase (null until first drawn).
  struct Scale {
    int32_t scaleX;
    int32_t scaleY;
    std::array<const Entry*, kPhasesX * kPhasesY> phases{};
  };
  struct ScaleKey {
    uint32_t outline;
    int32_t scaleX;
    int32_t scaleY;
    bool operator==(const ScaleKey& other) const {
      return outline == other.outline && scaleX == other.scaleX && scaleY == other.scaleY;
    }
  };
  struct ScaleKeyHash {
    size_t operator()(const ScaleKey& k) const {
      return Mix(Mix(k.outline, static_cast<uint32_t>(k.scaleX)), static_cast<uint32_t>(k.scaleY));
    }
  };

  // Draws a non-zero outline into a fresh mask through the exact-area rasterizer: Cairo's
  // set-up for each small fill costs more than the glyph. False, with nothing drawn, when Cairo
  // must fill it (an even-odd outline, points that are not finite).
  bool DrawCoverage(const PathData& outline, const D2D1_MATRIX_3X2_F& toMask, const GlyphMask& mask) {
    if (outline.evenOdd) return false;
    // The polylines of the last mask are refilled, not made again.
    FlattenPath(outline, ToGeoMatrix(toMask), kFlatness, m_lines);
    m_polygons.Clear();
    PolylinesToPolygons(m_lines, m_polygons);
    switch (m_rasterizer.Rasterize(m_polygons, PixelWindow{0, 0, mask.width, mask.height})) {
      case CoverageRasterizer::kNothing:
        return true;  // the mask stays empty
      case CoverageRasterizer::kTooLarge:
        return false;
      case CoverageRasterizer::kTooMuchWork:
        return true;  // a glyph Cairo would take as long over: left empty, the run goes on
      case CoverageRasterizer::kDone:
        break;
    }
    m_rasterizer.WriteCoverage(mask.data, mask.stride);
    return true;
  }

  void Clear() {
    m_entries.clear();
    m_blocks.clear();
    m_blockUsed = kBlockBytes;
    m_scales.clear();
    m_lastScale.clear();
    m_outlines.clear();
    m_byHash.clear();
    m_bytes = 0;
    ++m_generation;
  }

  // `bytes` zeroed bytes, 16-byte aligned, that stay in place until the store starts again.
  uint8_t* Allocate(size_t bytes) {
    bytes = (bytes + 15) & ~size_t{15};
    if (m_blockUsed + bytes > kBlockBytes) {
      m_blocks.push_back(std::make_unique<uint8_t[]>(kBlockBytes));
      m_blockUsed = 0;
    }
    uint8_t* at = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += bytes;
    return at;
  }

  std::vector<Polyline> m_lines;
  PolygonSet m_polygons;
  CoverageRasterizer m_rasterizer;
  std::unordered_multimap<uint64_t, uint32_t> m_byHash;
  std::vector<PathData> m_outlines;
  // The masks (kept in place: runs hold them by address), found through the scales of each outline.
  std::deque<Entry> m_entries;
  std::vector<std::unique_ptr<uint8_t[]>> m_blocks;
  size_t m_blockUsed = kBlockBytes;
  std::unordered_map<ScaleKey, Scale, ScaleKeyHash> m_scales;
  // Per outline the scale it was last drawn at: text keeps to a few sizes, mostly one at a time,
  // and this finds the masks of the next glyph without hashing.
  std::vector<Scale*> m_lastScale;
  size_t m_bytes = 0;
  uint64_t m_generation = 1;
};

const GlyphMask* CMaskStore::Find(uint32_t outline, ID2D1Geometry* path, int32_t scaleX, int32_t scaleY,
                                  int32_t phaseX, int32_t phaseY) {
  Scale* scale = m_lastScale[outline];
  if (!scale || scale->scaleX != scaleX || scale->scaleY != scaleY) {
    const auto [at, added] = m_scales.try_emplace(ScaleKey{outline, scaleX, scaleY}, Scale{scaleX, scaleY});
    if (added) m_bytes += sizeof(Scale) + 32;
    scale = m_lastScale[outline] = &at->second;
  }
  const Entry*& known = scale->phases[static_cast<size_t>(phaseX * kPhasesY + phaseY)];
  if (known) return known->drawable ? &known->mask : nullptr;

  // The outline as it is drawn: the quantised scale, moved by the phase within the pixel of the
  // glyph's origin.
  const D2D1_MATRIX_3X2_F placed = {static_cast<float>(ScaleOf(scaleX)),
                                    0,
                                    0,
                                    static_cast<float>(ScaleOf(scaleY)),
                                    static_cast<float>(phaseX) / kPhasesX,
                                    static_cast<float>(phaseY) / kPhasesY};
  Entry entry;
  GlyphMask& mask = entry.mask;
  const GeoBounds bounds = PathBounds(m_outlines[outline], ToGeoMatrix(placed));
  bool drawable = true;
  if (!bounds.IsEmpty()) {
    if (!(bounds.right - bounds.left < CGlyphCoverage::kMaxGlyphSide &&
          bounds.bottom - bounds.top < CGlyphCoverage::kMaxGlyphSide)) {
      drawable = false;
    } else {
      // A pixel of room on every side for the antialiasing.
      mask.left = static_cast<int32_t>(std::floor(bounds.left)) - 1;
      mask.top = static_cast<int32_t>(std::floor(bounds.top)) - 1;
      mask.width = static_cast<int32_t>(std::ceil(bounds.right)) + 1 - mask.left;
      mask.height = static_cast<int32_t>(std::ceil(bounds.bottom)) + 1 - mask.top;
      // Rows are padded with zeros to whole chunks, which runs add without a tail; a whole
      // number of chunks is also a row length Cairo takes for A8.
      mask.paddedWidth = mask.stride = RoundUp(mask.width, kChunk);
      mask.data = Allocate(size_t(mask.stride) * size_t(mask.height));
      D2D1_MATRIX_3X2_F toMask = placed;
      toMask._31 -= static_cast<float>(mask.left);
      toMask._32 -= static_cast<float>(mask.top);
      if (!DrawCoverage(m_outlines[outline], toMask, mask)) {
        // Even-odd outlines are Cairo's to fill.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            mask.data, CAIRO_FORMAT_A8, mask.paddedWidth, mask.height, mask.stride);
        cairo_t* cr = cairo_create(surface);
        cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
        if (AppendGeometryPath(cr, path, toMask, &rule)) {
          cairo_set_fill_rule(cr, rule);
          cairo_fill(cr);
        }
        const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        if (!ok) {
          mask.data = nullptr;
          drawable = false;
        }
      }
    }
  }
  // An outline that cannot be drawn from masks is remembered as such: the next run asks again
  // only after the store starts over.
  entry.drawable = drawable;
  m_bytes += sizeof(Entry) + 32 + (mask.data ? size_t(mask.stride) * size_t(mask.height) : 0);
  known = &m_entries.emplace_back(entry);
  return drawable ? &known->mask : nullptr;
}

// Adds `mask` at (x, y) to a run of `width` × `height` bytes, rows `runStride` apart, whose
// origin is (runX, runY), saturating. A mask that starts inside the run and whose padded rows end
// within the run's stride is added chunk by chunk: its padding is zero, and what lands between the
// run's width and its stride is never shown.
void AddMask(uint8_t* run, int32_t runX, int32_t runY, int32_t width, int32_t height, int32_t runStride,
             const GlyphMask& mask, int32_t x, int32_t y) {
  const int32_t maskWidth = mask.paddedWidth;
  const int32_t maskHeight = mask.height;
  const int32_t stride = mask.stride;
  const uint8_t* source = mask.data;
  const int32_t top = std::max(y, runY), bottom = std::min(y + maskHeight, runY + height);
  if (x >= runX && maskWidth % kChunk == 0 && stride >= maskWidth && x - runX + maskWidth <= runStride) {
    for (int32_t row = top; row < bottom; ++row) {
      const uint8_t* from = source + int64_t{row - y} * stride;
      uint8_t* to = run + int64_t{row - runY} * runStride + (x - runX);
      for (int32_t i = 0; i < maskWidth; i += kChunk) {
        Chunk a, b;
        std::memcpy(&a, to + i, kChunk);
        std::memcpy(&b, from + i, kChunk);
        Chunk sum = a + b;
        // Lanes that wrapped around are full.
        sum |= reinterpret_cast<Chunk>(sum < a);
        std::memcpy(to + i, &sum, kChunk);
      }
    }
    return;
  }
  const int32_t left = std::max(x, runX), right = std::min(x + maskWidth, runX + width);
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

bool CGlyphCoverage::OutlineOf(ID2D1Geometry* path, uint32_t& outline) {
  if (auto found = m_known.find(path); found != m_known.end()) {
    outline = found->second.outline;
    return outline != kNoOutline;
  }
  const PathData* data = IsStandInPathGeometry(path) ? GeometryData(path) : nullptr;
  // A path whose sink is still open may yet be closed: it is not remembered.
  if (!data) return false;
  outline = CMaskStore::ForThread().OutlineOf(*data);
  m_known.emplace(path, Known{TComPtr<ID2D1Geometry>(path), outline});
  return true;
}

bool CGlyphCoverage::FillRun(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                             const DirectPixels* direct, const D2D1_COLOR_F& colour, PixelWindow& drawn) {
  drawn = PixelWindow{};
  D2D1_FILL_MODE fillMode = D2D1_FILL_MODE_ALTERNATE;
  const std::vector<TComPtr<ID2D1Geometry>>* sources = GeometryGroupSources(geometry, fillMode);
  if (!sources || fillMode != D2D1_FILL_MODE_WINDING) return false;
  CMaskStore& store = CMaskStore::ForThread();
  store.Trim();
  if (m_generation != store.Generation() || m_known.size() > kMaxKnown) {
    m_known.clear();
    m_generation = store.Generation();
  }

  // Where every glyph goes, before anything is drawn: a run that cannot be drawn whole from
  // masks is left to the path fill.
  m_placed.clear();
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  int64_t glyphArea = 0;
  // Glyphs of a run mostly share their scale: its steps are worked out once.
  float lastX = NAN, lastY = NAN;
  int32_t scaleX = 0, scaleY = 0;
  for (const TComPtr<ID2D1Geometry>& source : *sources) {
    ID2D1Geometry* path = nullptr;
    D2D1_MATRIX_3X2_F glyph;
    uint32_t outline = kNoOutline;
    if (!TransformedGeometryParts(source.Get(), path, glyph) || !OutlineOf(path, outline)) return false;
    const D2D1_MATRIX_3X2_F m = D2D1::Multiply(glyph, toDevice);
    if (!IsUpright(m)) return false;
    if (m._11 != lastX) scaleX = QuantisedScale(lastX = m._11);
    if (m._22 != lastY) scaleY = QuantisedScale(lastY = m._22);
    // The glyph's origin: a device pixel and a phase inside it.
    const double x = std::floor(double(m._31) * kPhasesX + 0.5),
                 y = std::floor(double(m._32) * kPhasesY + 0.5);
    const auto pixelX = static_cast<int32_t>(std::floor(x / kPhasesX));
    const auto pixelY = static_cast<int32_t>(std::floor(y / kPhasesY));
    const auto phaseX = static_cast<int32_t>(x - double(pixelX) * kPhasesX);
    const auto phaseY = static_cast<int32_t>(y - double(pixelY) * kPhasesY);
    const GlyphMask* mask = store.Find(outline, path, scaleX, scaleY, phaseX, phaseY);
    if (!mask) return false;
    if (!mask->data) continue;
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
  if (direct) {
    // In the image's pixels from here on.
    const auto dx = static_cast<int32_t>(direct->dx), dy = static_cast<int32_t>(direct->dy);
    for (Placed& p : m_placed) p.x += dx, p.y += dy;
    left = std::max<int64_t>(int64_t{left} + dx, direct->clip.x0);
    top = std::max<int64_t>(int64_t{top} + dy, direct->clip.y0);
    right = std::min<int64_t>(int64_t{right} + dx, direct->clip.x1);
    bottom = std::min<int64_t>(int64_t{bottom} + dy, direct->clip.y1);
  } else {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    left = std::max(left, static_cast<int32_t>(std::max(std::floor(x0), -1e9)));
    top = std::max(top, static_cast<int32_t>(std::max(std::floor(y0), -1e9)));
    right = std::min(right, static_cast<int32_t>(std::min(std::ceil(x1), 1e9)));
    bottom = std::min(bottom, static_cast<int32_t>(std::min(std::ceil(y1), 1e9)));
  }
  if (right <= left || bottom <= top) return true;
  const int64_t area = int64_t{right - left} * (bottom - top);

  // A mask of `width` × `height` bytes, rows `stride` apart, at (x, y).
  auto compose = [&](uint8_t* data, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y) {
    if (!direct) {
      cairo_surface_t* mask =
          cairo_image_surface_create_for_data(data, CAIRO_FORMAT_A8, width, height, stride);
      cairo_mask_surface(cr, mask, x, y);
      cairo_surface_destroy(mask);
      return;
    }
    const PixelWindow piece =
        ComposeMask(*direct, data, stride, width, height, x, y, colour.r, colour.g, colour.b, colour.a);
    if (piece.Empty()) return;
    if (drawn.Empty()) {
      drawn = piece;
    } else {
      drawn.x0 = std::min(drawn.x0, piece.x0), drawn.y0 = std::min(drawn.y0, piece.y0);
      drawn.x1 = std::max(drawn.x1, piece.x1), drawn.y1 = std::max(drawn.y1, piece.y1);
    }
  };
  if (area > kSparseRatio * std::max<int64_t>(glyphArea, 1)) {
    for (const Placed& p : m_placed)
      compose(p.mask->data, p.mask->stride, p.mask->paddedWidth, p.mask->height, p.x, p.y);
    return true;
  }
  const int32_t width = right - left, height = bottom - top;
  // Room after each row for the padding of the masks that end there.
  const int32_t stride = RoundUp(width, kChunk) + kChunk;
  m_run.assign(size_t(stride) * size_t(height), 0);
  for (const Placed& p : m_placed) AddMask(m_run.data(), left, top, width, height, stride, *p.mask, p.x, p.y);
  compose(m_run.data(), stride, width, height, left, top);
  return true;
}

}  // namespace TQ::Platform::D2D
