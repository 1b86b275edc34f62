// The 'MATH' table of OpenType math fonts: layout constants, per-glyph corrections, accent
// attachments and kerning, and the size variants and assemblies of stretchy glyphs. Every read
// stays inside the table; a subtable, record or array that does not fit reads as missing.

#include <algorithm>
#include <cmath>

#include "engine/fonts/programs/truetype_font.h"

namespace TQ {

namespace {

constexpr uint32_t kConstantsSize = 214;
// An assembly never lays out more parts than this by repeating its extenders.
constexpr int64_t kMaxAssemblyParts = 1024;
// Sizes beyond this many font units all ask for the same (unreachable) length.
constexpr int64_t kLargestTarget = int64_t{1} << 62;

inline uint16_t Raw16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The subtable at a 16-bit offset of `base` (0 is none), cut to the table.
FontBytes At(FontBytes base, uint64_t offsetField) {
  const uint16_t offset = base.U16(offsetField);
  if (offset == 0 || !base.Has(offsetField, 2)) return {};
  return base.Sub(offset);
}

// The coverage index of `glyph`, or -1. Both formats are searched by halves, as their glyphs
// and ranges are sorted; a range whose start lies above its end covers nothing. The count is cut
// to the entries that fit, so the search reads inside the table.
int32_t CoverageIndex(FontBytes coverage, uint16_t glyph) {
  if (coverage.length < 4) return -1;
  const uint8_t* p = coverage.data;
  const uint16_t format = Raw16(p);
  uint32_t count = Raw16(p + 2);
  if (format == 1) {
    count = std::min<uint32_t>(count, (coverage.length - 4) / 2);
    const uint8_t* glyphs = p + 4;
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      const uint16_t g = Raw16(glyphs + 2 * mid);
      if (g == glyph) return static_cast<int32_t>(mid);
      if (g < glyph)
        lo = mid + 1;
      else
        hi = mid;
    }
  } else if (format == 2) {
    count = std::min<uint32_t>(count, (coverage.length - 4) / 6);
    const uint8_t* ranges = p + 4;
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      const uint8_t* r = ranges + 6 * mid;
      const uint16_t start = Raw16(r), end = Raw16(r + 2);
      if (glyph < start) {
        hi = mid;
      } else if (glyph > end) {
        lo = mid + 1;
      } else {
        return static_cast<int32_t>(uint32_t{Raw16(r + 4)} + (glyph - start));
      }
    }
  }
  return -1;
}

// The value of a glyph's MathValueRecord in a subtable of coverage offset, count and records
// (italic corrections, accent attachments); false when the glyph has none.
bool GlyphValue(FontBytes table, FontBytes coverage, uint16_t glyph, int16_t& value) {
  if (table.length < 4) return false;
  const int32_t index = CoverageIndex(coverage, glyph);
  if (index < 0 || static_cast<uint32_t>(index) >= Raw16(table.data + 2)) return false;
  const uint64_t record = 4 + uint64_t(index) * 4;
  if (!table.Has(record, 2)) return false;
  value = static_cast<int16_t>(Raw16(table.data + record));
  return true;
}

// The kern value of one corner at `h` font units: the value after the last correction height
// below h. A height given in em that stands for a correction height exactly is taken as it.
double KernValue(FontBytes kern, double h, double upem) {
  if (!kern.Has(0, 2)) return 0;
  const uint32_t heights = kern.U16(0);
  if (!kern.Has(2, (uint64_t{heights} * 2 + 1) * 4)) return 0;
  const double height = h - 1.0 / 65536;
  uint32_t i = 0;
  while (i < heights && !(height <= kern.S16(2 + uint64_t{i} * 4))) ++i;
  return kern.S16(2 + (uint64_t{heights} + i) * 4) / upem;
}

// A size in em as font units, rounded up: nothing and anything not above 0 (NaN included) ask
// for 0, sizes past the 64-bit range for the largest length.
int64_t TargetUnits(double size, double upem) {
  const double t = size * upem;
  if (!(t > 0)) return 0;
  if (t >= static_cast<double>(kLargestTarget)) return kLargestTarget;
  return static_cast<int64_t>(std::ceil(t));
}

// What the layouts of an assembly depend on, read in one pass over its parts. With each extender
// repeated r times (an extender with r = 0 left out) the assembly has others + extenders × r
// parts of otherAdvance + extenderAdvance × r units, and its smallest connector between
// neighbours is connector[0] for r = 0, connector[1] for r = 1 and connector[2] from r = 2 on,
// where repeated extenders also meet themselves.
struct AssemblySummary {
  int64_t others = 0, extenders = 0, otherAdvance = 0, extenderAdvance = 0;
  int64_t connector[3] = {INT64_MAX, INT64_MAX, INT64_MAX};

  AssemblySummary(const uint8_t* parts, uint32_t count) {
    int64_t previousOther = -1, previous = -1, self = INT64_MAX;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* part = parts + 10 * uint64_t{i};
      const int64_t start = Raw16(part + 2), end = Raw16(part + 4), full = Raw16(part + 6);
      if (previous >= 0) connector[1] = std::min(connector[1], std::min(previous, start));
      previous = end;
      if (Raw16(part + 8) & 1) {
        ++extenders;
        extenderAdvance += full;
        self = std::min(self, std::min(start, end));
      } else {
        if (previousOther >= 0) connector[0] = std::min(connector[0], std::min(previousOther, start));
        previousOther = end;
        ++others;
        otherAdvance += full;
      }
    }
    connector[2] = std::min(connector[1], self);
  }
};

// One layout of an assembly.
struct AssemblyShape {
  int64_t count = 0;       // parts laid out
  int64_t total = 0;       // their full advances
  int64_t maxOverlap = 0;  // the smallest connector between neighbours (0 below two parts)
  int64_t length = 0;      // the longest assembly the overlaps allow

  AssemblyShape(const AssemblySummary& a, int64_t r, int64_t minOverlap)
      : count(a.others + a.extenders * r), total(a.otherAdvance + a.extenderAdvance * r) {
    if (count < 2) {
      length = total;
      return;
    }
    maxOverlap = a.connector[r < 2 ? r : 2];
    length = total - (count - 1) * std::min(minOverlap, maxOverlap);
  }
};

// Gathers the tight bounds of an outline, curves included.
class CBoundsBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override {
    Add(x, y);
    m_x = x, m_y = y;
  }
  void LineTo(double x, double y) override { MoveTo(x, y); }
  void QuadTo(double cx, double cy, double x, double y) override {
    AddQuadExtremum(m_x, cx, x, true);
    AddQuadExtremum(m_y, cy, y, false);
    MoveTo(x, y);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    AddCubicExtrema(m_x, x1, x2, x3, true);
    AddCubicExtrema(m_y, y1, y2, y3, false);
    MoveTo(x3, y3);
  }
  void ClosePath() override {}
  void EndGlyph() override {}

  bool Empty() const { return !m_any; }
  double MinX() const { return m_minX; }
  double MinY() const { return m_minY; }
  double MaxX() const { return m_maxX; }
  double MaxY() const { return m_maxY; }

 private:
  void Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!m_any) {
      m_minX = m_maxX = x, m_minY = m_maxY = y;
      m_any = true;
      return;
    }
    m_minX = std::min(m_minX, x), m_maxX = std::max(m_maxX, x);
    m_minY = std::min(m_minY, y), m_maxY = std::max(m_maxY, y);
  }
  void AddCoordinate(double v, bool horizontal) {
    if (!std::isfinite(v) || !m_any) return;
    if (horizontal)
      m_minX = std::min(m_minX, v), m_maxX = std::max(m_maxX, v);
    else
      m_minY = std::min(m_minY, v), m_maxY = std::max(m_maxY, v);
  }
  void AddQuadExtremum(double p0, double p1, double p2, bool horizontal) {
    const double d = p0 - 2 * p1 + p2;
    if (d == 0) return;
    const double t = (p0 - p1) / d;
    if (t > 0 && t < 1) AddCoordinate((1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * p1 + t * t * p2, horizontal);
  }
  void AddCubicExtrema(double p0, double p1, double p2, double p3, bool horizontal) {
    // The derivative's roots: a t² + b t + c = 0.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    double roots[2];
    int n = 0;
    if (std::fabs(a) < 1e-12) {
      if (b != 0) roots[n++] = -c / b;
    } else {
      const double disc = b * b - 4 * a * c;
      if (disc >= 0) {
        const double s = std::sqrt(disc);
        roots[n++] = (-b + s) / (2 * a);
        roots[n++] = (-b - s) / (2 * a);
      }
    }
    for (int i = 0; i < n; ++i) {
      const double t = roots[i];
      if (!(t > 0 && t < 1)) continue;
      const double u = 1 - t;
      AddCoordinate(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3, horizontal);
    }
  }

  bool m_any = false;
  double m_x = 0, m_y = 0;
  double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
};

}  // namespace

IMathFont* CTrueTypeFont::GetMathFont() {
  if (m_math.Empty()) return nullptr;
  PrepareOutlineBoxes();
  return this;
}

void CTrueTypeFont::PrepareOutlineBoxes() {
  if (!m_glyf.Empty() || m_math.Empty()) return;
  std::call_once(m_outlineBoxesOnce, [this] {
    tq_vector<OutlineBox> boxes(m_numGlyphs);
    m_outlineBoxes.swap(boxes);
  });
}

void CTrueTypeFont::ReadMathTables() {
  m_mathTables = {};
  if (m_math.length < 10 || m_unitsPerEm == 0) return;
  if (const FontBytes constants = At(m_math, 4); constants.Has(0, kConstantsSize))
    m_mathTables.constants = constants;
  if (const uint16_t offset = m_math.U16(6); offset != 0 && m_math.Has(offset, 8)) {
    const FontBytes info = m_math.Sub(offset);
    m_mathTables.italics = At(info, 0);
    m_mathTables.italicsCoverage = At(m_mathTables.italics, 0);
    m_mathTables.accents = At(info, 2);
    m_mathTables.accentsCoverage = At(m_mathTables.accents, 0);
    m_mathTables.extended = At(info, 4);
    m_mathTables.kerns = At(info, 6);
    m_mathTables.kernsCoverage = At(m_mathTables.kerns, 0);
  }
  if (const FontBytes variants = At(m_math, 8); variants.Has(0, 10)) {
    m_mathTables.variants = variants;
    m_mathTables.variantsCoverage[0] = At(variants, 4);
    m_mathTables.variantsCoverage[1] = At(variants, 2);
  }
}

double CTrueTypeFont::MathConstant(uint32_t offset, bool percent) const {
  const FontBytes& constants = m_mathTables.constants;
  if (constants.Empty()) return 0;
  const int16_t value = static_cast<int16_t>(Raw16(constants.data + offset));
  return percent ? value * 0.01 : value / double(m_unitsPerEm);
}

// The two minimum heights are plain unsigned lengths, not value records.
double CTrueTypeFont::MathUnsignedConstant(uint32_t offset) const {
  const FontBytes& constants = m_mathTables.constants;
  if (constants.Empty()) return 0;
  return Raw16(constants.data + offset) / double(m_unitsPerEm);
}

#define TQ_MATH_CONSTANT(name, offset) \
  double CTrueTypeFont::name() { return MathConstant(offset); }
#define TQ_MATH_DISPLAY_CONSTANT(name, offset, displayOffset) \
  double CTrueTypeFont::name(bool display) { return MathConstant(display ? displayOffset : offset); }
double CTrueTypeFont::GetScriptPercentScaleDown() { return MathConstant(0, true); }
double CTrueTypeFont::GetScriptScriptPercentScaleDown() { return MathConstant(2, true); }
double CTrueTypeFont::GetDelimitedSubFormulaMinHeight() { return MathUnsignedConstant(4); }
double CTrueTypeFont::GetDisplayOperatorMinHeight() { return MathUnsignedConstant(6); }
TQ_MATH_CONSTANT(GetMathLeading, 8)
TQ_MATH_CONSTANT(GetAxisHeight, 12)
TQ_MATH_CONSTANT(GetAccentBaseHeight, 16)
TQ_MATH_CONSTANT(GetFlattenedAccentBaseHeight, 20)
TQ_MATH_CONSTANT(GetSubscriptShiftDown, 24)
TQ_MATH_CONSTANT(GetSubscriptTopMax, 28)
TQ_MATH_CONSTANT(GetSubscriptBaselineDropMin, 32)
TQ_MATH_CONSTANT(GetSuperscriptShiftUp, 36)
TQ_MATH_CONSTANT(GetSuperscriptShiftUpCramped, 40)
TQ_MATH_CONSTANT(GetSuperscriptBottomMin, 44)
TQ_MATH_CONSTANT(GetSuperscriptBaselineDropMax, 48)
TQ_MATH_CONSTANT(GetSubSuperscriptGapMin, 52)
TQ_MATH_CONSTANT(GetSuperscriptBottomMaxWithSubscript, 56)
TQ_MATH_CONSTANT(GetSpaceAfterScript, 60)
TQ_MATH_CONSTANT(GetUpperLimitGapMin, 64)
TQ_MATH_CONSTANT(GetUpperLimitBaselineRiseMin, 68)
TQ_MATH_CONSTANT(GetLowerLimitGapMin, 72)
TQ_MATH_CONSTANT(GetLowerLimitBaselineDropMin, 76)
TQ_MATH_DISPLAY_CONSTANT(GetStackTopShiftUp, 80, 84)
TQ_MATH_DISPLAY_CONSTANT(GetStackBottomShiftDown, 88, 92)
TQ_MATH_DISPLAY_CONSTANT(GetStackGapMin, 96, 100)
TQ_MATH_CONSTANT(GetStretchStackTopShiftUp, 104)
TQ_MATH_CONSTANT(GetStretchStackBottomShiftDown, 108)
TQ_MATH_CONSTANT(GetStretchStackGapAboveMin, 112)
TQ_MATH_CONSTANT(GetStretchStackGapBelowMin, 116)
TQ_MATH_DISPLAY_CONSTANT(GetFractionNumeratorShiftUp, 120, 124)
TQ_MATH_DISPLAY_CONSTANT(GetFractionDenominatorShiftDown, 128, 132)
TQ_MATH_DISPLAY_CONSTANT(GetFractionNumeratorGapMin, 136, 140)
TQ_MATH_CONSTANT(GetFractionRuleThickness, 144)
TQ_MATH_DISPLAY_CONSTANT(GetFractionDenominatorGapMin, 148, 152)
TQ_MATH_CONSTANT(GetSkewedFractionHorizontalGap, 156)
TQ_MATH_CONSTANT(GetSkewedFractionVerticalGap, 160)
TQ_MATH_CONSTANT(GetOverbarVerticalGap, 164)
TQ_MATH_CONSTANT(GetOverbarRuleThickness, 168)
TQ_MATH_CONSTANT(GetOverbarExtraAscender, 172)
TQ_MATH_CONSTANT(GetUnderbarVerticalGap, 176)
TQ_MATH_CONSTANT(GetUnderbarRuleThickness, 180)
TQ_MATH_CONSTANT(GetUnderbarExtraDescender, 184)
TQ_MATH_DISPLAY_CONSTANT(GetRadicalVerticalGap, 188, 192)
TQ_MATH_CONSTANT(GetRadicalRuleThickness, 196)
TQ_MATH_CONSTANT(GetRadicalExtraAscender, 200)
TQ_MATH_CONSTANT(GetRadicalKernBeforeDegree, 204)
TQ_MATH_CONSTANT(GetRadicalKernAfterDegree, 208)
double CTrueTypeFont::GetRadicalDegreeBottomRaisePercent() { return MathConstant(212, true); }
#undef TQ_MATH_CONSTANT
#undef TQ_MATH_DISPLAY_CONSTANT

double CTrueTypeFont::GetItalicsCorrection(uint16_t glyph) {
  int16_t value = 0;
  if (!GlyphValue(m_mathTables.italics, m_mathTables.italicsCoverage, glyph, value)) return 0;
  return value / double(m_unitsPerEm);
}

double CTrueTypeFont::GetTopAccentAttachment(uint16_t glyph) {
  int16_t value = 0;
  if (GlyphValue(m_mathTables.accents, m_mathTables.accentsCoverage, glyph, value)) {
    return value / double(m_unitsPerEm);
  }
  return CTrueTypeFont::GetAdvanceWidth(glyph) * 0.5;
}

bool CTrueTypeFont::IsExtendedShape(uint16_t glyph) {
  return CoverageIndex(m_mathTables.extended, glyph) >= 0;
}

void CTrueTypeFont::GetMathKern(uint16_t glyph, double height, double& topRight, double& topLeft,
                                double& bottomRight, double& bottomLeft) {
  topRight = topLeft = bottomRight = bottomLeft = 0;
  const FontBytes& info = m_mathTables.kerns;
  if (info.length < 4) return;
  const int32_t index = CoverageIndex(m_mathTables.kernsCoverage, glyph);
  if (index < 0 || static_cast<uint32_t>(index) >= Raw16(info.data + 2)) return;
  const uint64_t record = 4 + uint64_t(index) * 8;
  if (!info.Has(record, 8)) return;
  const double upem = m_unitsPerEm;
  const double h = height * upem;
  double* const corners[] = {&topRight, &topLeft, &bottomRight, &bottomLeft};
  for (uint32_t c = 0; c < 4; ++c) *corners[c] = KernValue(At(info, record + c * 2), h, upem);
}

void CTrueTypeFont::VariantBox(uint16_t glyph, double (&box)[4]) {
  const double upem = m_unitsPerEm;
  if (!m_glyf.Empty()) {
    FontBytes g;
    if (!LocateGlyph(glyph, g)) return;
    const int32_t xMin = g.S16(2), yMin = g.S16(4), xMax = g.S16(6), yMax = g.S16(8);
    box[0] = xMin / upem, box[1] = yMin / upem, box[2] = (xMax - xMin) / upem, box[3] = (yMax - yMin) / upem;
    return;
  }
  PrepareOutlineBoxes();
  OutlineBox* entry = glyph < m_outlineBoxes.size() ? &m_outlineBoxes[glyph] : nullptr;
  if (entry && entry->state.load(std::memory_order_acquire) == 2) {
    box[0] = entry->x, box[1] = entry->y, box[2] = entry->width, box[3] = entry->height;
    return;
  }
  CBoundsBuilder bounds;
  BuildGlyph(glyph, &bounds, 0);
  if (!bounds.Empty()) {
    box[0] = bounds.MinX(), box[1] = bounds.MinY();
    box[2] = bounds.MaxX() - bounds.MinX(), box[3] = bounds.MaxY() - bounds.MinY();
  }
  // The thread that claims the entry fills it; others measure for themselves meanwhile.
  uint8_t expected = 0;
  if (entry && entry->state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    entry->x = static_cast<float>(box[0]), entry->y = static_cast<float>(box[1]);
    entry->width = static_cast<float>(box[2]), entry->height = static_cast<float>(box[3]);
    entry->state.store(2, std::memory_order_release);
  }
}

uint32_t CTrueTypeFont::GetGlyphConstruction(uint16_t glyph, bool vertical, double size, uint32_t maxParts,
                                             uint16_t* glyphs, double* offsets, double (&box)[4],
                                             double& italicsCorrection) {
  box[0] = box[1] = box[2] = box[3] = 0;
  italicsCorrection = 0;
  const FontBytes& variants = m_mathTables.variants;
  if (variants.Empty()) return 0;
  const int32_t index = CoverageIndex(m_mathTables.variantsCoverage[vertical], glyph);
  const uint32_t verticalCount = Raw16(variants.data + 6);
  if (index < 0 || static_cast<uint32_t>(index) >= (vertical ? verticalCount : Raw16(variants.data + 8)))
    return 0;
  const uint64_t entry = 10 + (uint64_t(vertical ? 0 : verticalCount) + uint64_t(index)) * 2;
  const FontBytes construction = At(variants, entry);
  if (construction.length < 4) return 0;

  const double upem = m_unitsPerEm;
  const int64_t target = TargetUnits(size, upem);
  const uint32_t variantCount =
      std::min<uint32_t>(Raw16(construction.data + 2), (construction.length - 4) / 4);
  FontBytes assembly = At(construction, 0);
  if (assembly.length < 6) assembly = {};
  const uint8_t* records = construction.data + 4;
  for (uint32_t v = 0; v < variantCount; ++v) {
    const uint8_t* record = records + 4 * uint64_t{v};
    if (Raw16(record + 2) < target && !(v + 1 == variantCount && assembly.Empty())) continue;
    const uint16_t variant = Raw16(record);
    VariantBox(variant, box);
    if (maxParts > 0) {
      glyphs[0] = variant;
      offsets[0] = 0;
    }
    return 1;
  }
  if (assembly.Empty()) return 0;

  // The italics correction is a value record (value and device offset); the parts follow the count.
  italicsCorrection = static_cast<int16_t>(Raw16(assembly.data)) / upem;
  const uint32_t partCount = std::min<uint32_t>(Raw16(assembly.data + 4), (assembly.length - 6) / 10);
  const uint8_t* parts = assembly.data + 6;
  const int64_t minOverlap = Raw16(variants.data);
  const AssemblySummary summary(parts, partCount);

  // The extenders are repeated until the assembly, overlapping its neighbours as far as allowed,
  // reaches the size; they stop where one more repetition would not lengthen it or would lay out
  // more than kMaxAssemblyParts parts. From two repetitions on every one adds the same length,
  // so the count is found in one step.
  int64_t r = 0;
  AssemblyShape shape(summary, 0, minOverlap);
  if (summary.extenders > 0) {
    bool settled = false;
    while (!settled && r < 2) {
      const AssemblyShape next(summary, r + 1, minOverlap);
      settled = shape.length >= target || next.length <= shape.length || next.count > kMaxAssemblyParts;
      if (!settled) {
        ++r;
        shape = next;
      }
    }
    if (!settled && shape.length < target) {
      const int64_t step =
          summary.extenderAdvance - summary.extenders * std::min(minOverlap, shape.maxOverlap);
      if (step > 0) {
        const int64_t more = (target - shape.length + step - 1) / step;
        const int64_t most = (kMaxAssemblyParts - summary.others) / summary.extenders;
        r = std::min(r + more, std::max<int64_t>(most, r));
        shape = AssemblyShape(summary, r, minOverlap);
      }
    }
  }

  const int64_t n = shape.count;
  int64_t overlap = 0;
  if (n >= 2) {
    overlap = (shape.total - target) / (n - 1);
    overlap = std::min(std::max(overlap, minOverlap), shape.maxOverlap);
  }
  int64_t position = 0, written = 0;
  double widest = 0;
  for (uint32_t i = 0; i < partCount; ++i) {
    const uint8_t* part = parts + 10 * uint64_t{i};
    const bool extender = (Raw16(part + 8) & 1) != 0;
    if (extender && r == 0) continue;
    const uint16_t id = Raw16(part);
    widest = std::max(widest, CTrueTypeFont::GetAdvanceWidth(id));
    const int64_t step = int64_t{Raw16(part + 6)} - overlap;
    const int64_t repeats = extender ? r : 1;
    for (int64_t k = 0; k < repeats && written < int64_t{maxParts}; ++k) {
      glyphs[written] = id;
      offsets[written] = (position + k * step) / upem;
      ++written;
    }
    position += repeats * step;
  }
  box[2] = widest;
  box[3] = n == 0 ? 0 : (shape.total - (n - 1) * overlap) / upem;
  return static_cast<uint32_t>(n);
}

}  // namespace TQ
