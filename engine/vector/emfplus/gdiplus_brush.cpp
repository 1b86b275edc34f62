/*
 * Turns brushes into PDF fill or stroke state: a plain colour with transparency, or a tiling
 * pattern. CPatternBrush::Select asks CreatePattern for a pattern and paints a flat fallback
 * colour when it gets null. The hatch, texture and gradient code builds its cell with
 * STilingPattern: the constructor sets up the pattern's dictionary, the cell takes the drawing,
 * and Finish must come last because it writes the cell's content into the stream. A hatch brush
 * keeps its finished pattern and a gradient brush its shading form, so later calls reuse them.
 */
#include "engine/vector/emfplus/gdiplus_brush.h"

#include <cmath>
#include <numbers>

#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/vector/emfplus/gdiplus_image.h"

namespace TQ::PDF {

namespace {

uint8_t Alpha(uint32_t argb) { return uint8_t(argb >> 24); }

// Inserting at 0xFFFFFFFF adds each value at the end, which keeps the order that boxes, matrices
// and colours depend on.
IArray* Numbers(IObjectFactory& factory, const double* values, uint32_t count) {
  IArray* array = factory.CreateArray(false);
  for (uint32_t i = 0; i < count; ++i)
    array->Insert(factory.CreateNumeric(values[i], true, false), 0xFFFFFFFF);
  return array;
}

// PDF has no way to write NaN or infinity as a number, so values from a file are tested before
// they reach a dictionary.
bool Finite(const double* v, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

IArray* MatrixArray(IObjectFactory& factory, const tq_matrix& m) {
  double v[6];
  m.GetValues(v);
  return Numbers(factory, v, 6);
}

// A coloured tiling pattern and the drawing of its cell; Finish writes the cell into it.
struct STilingPattern {
  IStreamObject* stream = nullptr;
  ISmartPtr<Content::CPDFGraphics> cell;

  // Null stream when a value is not finite or a step is not positive.
  STilingPattern(Content::CPDFGraphics& graphics, double xStep, double yStep, const tq_matrix& matrix) {
    const double steps[2] = {xStep, yStep};
    double m[6];
    matrix.GetValues(m);
    // Returning here leaves both stream and cell null. Code whose sizes come from a file must test
    // stream before it touches cell.
    if (!Finite(steps, 2) || !(xStep > 0) || !(yStep > 0) || !Finite(m, 6)) return;
    IObjectFactory& factory = *graphics.GetObjectFactory();
    stream = factory.CreateStream(factory.CreateDictEntries(), ISmartPtr<IStream>(), false);
    stream->Set("Type", factory.CreateName("Pattern", true, false));
    // Pattern type 1 is a tiling pattern, and paint type 1 means the cell sets its own colours, as
    // the drawing code here does.
    stream->Set("PatternType", factory.CreateInteger(1));
    stream->Set("PaintType", factory.CreateInteger(1));
    stream->Set("TilingType", factory.CreateInteger(1));
    // The box is exactly one step in each direction, so neighbouring cells meet without a gap or
    // an overlap.
    const double box[4] = {0, 0, xStep, yStep};
    stream->Set("BBox", Numbers(factory, box, 4));
    stream->Set("XStep", factory.CreateNumeric(xStep, true, false));
    stream->Set("YStep", factory.CreateNumeric(yStep, true, false));
    stream->Set("Matrix", Numbers(factory, m, 6));
    // The cell is built on the same dictionary that the stream holds, so resources its drawing
    // needs belong to the pattern itself and not to the page.
    IDictionary* resources = factory.CreateDictionary(nullptr, false);
    stream->Set("Resources", resources);
    cell = MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);
  }
  IObject* Finish(Content::CPDFGraphics& graphics) {
    if (!stream) return nullptr;
    ISmartPtr<IStream> bytes = cell->WriteTo();
    CreateFlateStream(graphics.GetDOM(), bytes.Get(), stream);
    return stream;
  }
};

void FillRect(Content::CPDFGraphics& g, double x, double y, double w, double h) {
  g.AddRect(tq_rect(x, y, w, h));
  g.SetEvenOdd(true);
  g.EndPath(4);
}

// Hatch styles drawn as lines: horizontal, vertical, cell size, line width, rotation.
struct SHatchLines {
  uint32_t style;
  bool horizontal, vertical;
  double size, width, rotation;
};
// The cosine of 45 degrees. A rotated cell of side 8 * kC = 5.657 repeats every 5.657 / 0.7071 = 8
// units along the horizontal, so diagonal hatches keep the same 8-unit rhythm as upright ones.
// Line widths are scaled in the same way.
constexpr double kC = 0.70710678;
constexpr SHatchLines kHatchLines[] = {
    {0, true, false, 8, 1, 0},
    {1, false, true, 8, 1, 0},
    {2, false, true, 8 * kC, kC, 45},
    {3, false, true, 8 * kC, kC, -45},
    {4, true, true, 8, 1, 0},
    {5, true, true, 8 * kC, kC, -45},
    {18, false, true, 4 * kC, kC, 45},
    {19, false, true, 4 * kC, kC, -45},
    {20, false, true, 4 * kC, 2 * kC, 45},
    {21, false, true, 4 * kC, 2 * kC, -45},
    {22, false, true, 8 * kC, 3 * kC, 45},
    {23, false, true, 8 * kC, 3 * kC, -45},
    {24, false, true, 4, 1, 0},
    {25, true, false, 4, 1, 0},
    {26, false, true, 2, 1, 0},
    {27, true, false, 2, 1, 0},
    {28, false, true, 4, 2, 0},
    {29, true, false, 4, 2, 0},
    {48, true, true, 4, 1, 0},
};

// 8 × 8 tiles, rows top to bottom, the most significant bit leftmost.
struct SHatchTile {
  uint32_t style;
  uint8_t rows[8];
};
constexpr SHatchTile kHatchTiles[] = {
    {6, {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}},
    {7, {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}},
    {8, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
    {9, {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
    {10, {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}},
    {11, {0xAA, 0x55, 0xAA, 0x51, 0xAA, 0x55, 0xAA, 0x15}},
    {12, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {13, {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55}},
    {14, {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
    {15, {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}},
    {16, {0xEF, 0xFF, 0xFE, 0xFF, 0xEF, 0xFF, 0xFE, 0xFF}},
    {17, {0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x7F}},
    {30, {0x00, 0x00, 0x88, 0x44, 0x22, 0x11, 0x00, 0x00}},
    {31, {0x00, 0x00, 0x11, 0x22, 0x44, 0x88, 0x00, 0x00}},
    {32, {0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00}},
    {33, {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08}},
    {34, {0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04}},
    {35, {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D}},
    {36, {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18}},
    {37, {0x00, 0x18, 0x25, 0xC0, 0x00, 0x18, 0x25, 0xC0}},
    {38, {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81}},
    {39, {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}},
    {40, {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51}},
    {41, {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0}},
    {42, {0x00, 0x10, 0x08, 0x10, 0x00, 0x80, 0x01, 0x80}},
    {43, {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}},
    {44, {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00}},
    {45, {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01}},
    {46, {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99}},
    {47, {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8}},
    {49, {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99}},
    {50, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}},
    {51, {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}},
    {52, {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00}},
};

// Draws one square cell with the lines along its lower and left edges; the tiling repeats them
// into a continuous hatch.
void DrawHatchLines(const CHatchBrush& brush, Content::CPDFGraphics& g, bool horizontal, bool vertical,
                    double size, double w) {
  SelectArgbColor(g, brush.Background(), false);
  SelectArgbColor(g, brush.Foreground(), true);
  // The background leaves out the strips the lines will cover, so translucent colours do not mix
  // there. With size 8, width 1 and both directions it fills from (1, 1) to (8, 8).
  const double x0 = vertical ? w : 0, y0 = horizontal ? w : 0;
  FillRect(g, x0, y0, size - x0, size - y0);
  g.SetLineWidth(float(w));
  if (horizontal) {
    // A stroke spreads half its width to each side, so a centre line at w / 2 covers exactly 0 to
    // w. When there is a vertical line too, this one starts at w, because the vertical one already
    // covers the corner.
    g.MoveTo({vertical ? w : 0, w / 2});
    const tq_point end{size, w / 2};
    g.LineTo(&end, 1);
  }
  if (vertical) {
    g.MoveTo({w / 2, 0});
    const tq_point end{w / 2, size};
    g.LineTo(&end, 1);
  }
  g.ClosePath(true);
  g.EndPath(3);
}

void DrawHatchBitmap(const CHatchBrush& brush, Content::CPDFGraphics& g, const uint8_t (&tile)[8]) {
  // The first pass collects the clear bits in the background colour, the second the set bits in
  // the foreground. Each pixel is painted once, so translucent colours do not stack.
  for (int pass = 0; pass < 2; ++pass) {
    SelectArgbColor(g, pass ? brush.Foreground() : brush.Background(), false);
    bool any = false;
    for (int r = 0; r < 8; ++r)
      for (int j = 0; j < 8; ++j)
        if (bool(tile[r] & (0x80 >> j)) == bool(pass)) {
          // Rows are stored from the top while y grows upwards, hence 7 - r: the leftmost pixel of
          // row 0 is the unit square at (0, 7), and that of row 7 is at (0, 0).
          g.AddRect(tq_rect(j, 7 - r, 1, 1));
          any = true;
        }
    // A pass that matched no pixel has no path to paint.
    if (any) {
      g.SetEvenOdd(true);
      g.EndPath(4);
    }
  }
}

}  // namespace

// Sets colour and transparency together for either filling or stroking. The bytes run alpha, red,
// green, blue from the top: 0x80FF0000 is full red with an alpha of 128 / 255 = 0.502.
void SelectArgbColor(Content::CPDFGraphics& graphics, uint32_t argb, bool stroke) {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  color.SetFloat(0, float((argb >> 16) & 0xFF) / 255.0f);
  color.SetFloat(1, float((argb >> 8) & 0xFF) / 255.0f);
  color.SetFloat(2, float(argb & 0xFF) / 255.0f);
  graphics.SetColor(color, stroke, nullptr, nullptr);
  const float alpha = float(Alpha(argb)) / 255.0f;
  // The -1 goes to the side that is not being set, so choosing a fill does not give the stroke
  // this alpha, or the other way round.
  graphics.SetTransparency(stroke ? -1.0f : alpha, stroke ? alpha : -1.0f, nullptr);
}

// A type 2 function gives C0 + x^N * (C1 - C0) for x from 0 to 1; with an exponent of 1 this is a
// straight blend. Both colour arrays must hold n values.
IDictionary* MakeExponentialFunction(IObjectFactory& factory, const double* c0, const double* c1, uint32_t n,
                                     double exponent) {
  IDictionary* function = factory.CreateDictionary(nullptr, false);
  const double domain[2] = {0, 1};
  function->Set("FunctionType", factory.CreateInteger(2));
  function->Set("Domain", Numbers(factory, domain, 2));
  function->Set("C0", Numbers(factory, c0, n));
  function->Set("C1", Numbers(factory, c1, n));
  function->Set("N", factory.CreateNumeric(exponent, true, false));
  return function;
}

void CSolidBrush::Select(Content::CPDFGraphics& graphics, const tq_matrix&, bool stroke, uint32_t) {
  SelectArgbColor(graphics, m_argb, stroke);
}

void CPatternBrush::Select(Content::CPDFGraphics& graphics, const tq_matrix& matrix, bool stroke,
                           uint32_t importOptions) {
  if (IObject* pattern = CreatePattern(graphics, matrix, importOptions)) {
    // The pattern carries colour but not the brush's alpha, which is therefore set on the graphics
    // state for the whole painted area.
    graphics.SetPattern(pattern, stroke);
    bool uniform = true;
    const float alpha = float(GetAlpha(uniform));
    graphics.SetTransparency(stroke ? -1.0f : alpha, stroke ? alpha : -1.0f, nullptr);
    return;
  }
  SelectArgbColor(graphics, GetFallbackColor(), stroke);
}

CTextureBrush::CTextureBrush(uint32_t flags, CGDIPlusImage* image, uint32_t wrapMode, const tq_matrix* matrix)
    : m_flags(flags), m_image(image), m_wrapMode(wrapMode) {
  // The brush holds its own reference to the image, given back in the destructor; the image may be
  // null, and CreatePattern then returns null.
  SafeAddRef(m_image);
  if (matrix) m_matrix = *matrix;
}

CTextureBrush::~CTextureBrush() { SafeRelease(m_image); }

IObject* CHatchBrush::CreatePattern(Content::CPDFGraphics& graphics, const tq_matrix&, uint32_t) {
  // The hatch ignores the matrix passed in, so the pattern does not depend on the call and can be
  // kept.
  if (m_pattern) return m_pattern;
  const SHatchLines* lines = nullptr;
  for (const SHatchLines& l : kHatchLines)
    if (l.style == m_style) lines = &l;
  // Styles outside the line table are drawn from 8 by 8 tiles. The size is therefore positive in
  // both cases, and the cell can be used below without a test.
  const double size = lines ? lines->size : 8;
  tq_matrix rotation;
  if (lines && lines->rotation != 0) rotation.Rotate(lines->rotation, false);
  STilingPattern pattern(graphics, size, size, rotation);
  if (lines) {
    DrawHatchLines(*this, *pattern.cell, lines->horizontal, lines->vertical, size, lines->width);
  } else {
    for (const SHatchTile& t : kHatchTiles)
      if (t.style == m_style) DrawHatchBitmap(*this, *pattern.cell, t.rows);
  }
  m_pattern = pattern.Finish(graphics);
  return m_pattern;
}

// Builds a cell from w by h image copies. Wrap 1 mirrors across, 2 mirrors down and 3 does both,
// doubling the cell in each mirrored direction so that the copies and their reflections repeat as
// one unit.
IObject* MakeImagePattern(Content::CPDFGraphics& graphics, IRefObject* xobject, uint32_t wrap,
                          const tq_matrix& m, double w, double h) {
  const bool flipX = wrap == 1 || wrap == 3, flipY = wrap == 2 || wrap == 3;
  STilingPattern pattern(graphics, flipX ? 2 * w : w, flipY ? 2 * h : h, m);
  if (!pattern.stream) return nullptr;
  Content::CPDFGraphics& cell = *pattern.cell;
  auto draw = [&](const tq_matrix& step) {
    cell.Concat(step);
    cell.DrawXObject(xobject, nullptr, nullptr, false);
  };
  // The image fills a unit square; this scales it to w by h and turns it over, taking (0, 0) to
  // (0, h) and (1, 1) to (w, 0).
  draw(tq_matrix(w, 0, 0, -h, 0, h));
  // These work in the unit space set by the first draw: mirrorX takes x to 2 - x, so 0..1 lands on
  // 1..2, the next column, and mirrorY takes y to -y, the next row.
  const tq_matrix mirrorX(-1, 0, 0, 1, 2, 0), mirrorY(1, 0, 0, -1, 0, 0);
  if (wrap == 1) draw(mirrorX);
  if (wrap == 2) draw(mirrorY);
  // Each step adds to the matrices before it, so the order matters: the second copy goes beside
  // the first, the third diagonally from it, and the last mirrorX cancels the earlier one to reach
  // the remaining quarter.
  if (wrap == 3) {
    draw(mirrorX);
    draw(mirrorY);
    draw(mirrorX);
  }
  return pattern.Finish(graphics);
}

IObject* CTextureBrush::CreatePattern(Content::CPDFGraphics& graphics, const tq_matrix& matrix, uint32_t) {
  if (!m_image || !m_image->XObject()) return nullptr;
  // The brush's own matrix is applied before the one passed in. An image with a zero width or
  // height yields no pattern.
  return MakeImagePattern(graphics, m_image->XObject(), m_wrapMode, m_matrix.Multiplied(matrix),
                          m_image->srcWidth, m_image->srcHeight);
}

IDictionary* CLinearGradientBrush::MakeGradientFunction(IObjectFactory& factory) const {
  auto rgb = [](uint32_t argb, double(&c)[3]) {
    c[0] = ((argb >> 16) & 0xFF) / 255.0;
    c[1] = ((argb >> 8) & 0xFF) / 255.0;
    c[2] = (argb & 0xFF) / 255.0;
  };
  double start[3], end[3];
  rgb(m_start, start);
  rgb(m_end, end);
  // Preset colours win over blend factors when both flags are set. Each needs at least two
  // entries; otherwise n stays 0 and the plain gradient results.
  const bool preset = (m_flags & 0x04) && m_blend.colors.Count() > 1;
  const bool factors = !preset && (m_flags & 0x08) && m_blend.factors.Count() > 1;
  const uint32_t n = preset ? m_blend.colors.Count() : factors ? m_blend.factors.Count() : 0;
  // Bounds must rise strictly inside the domain; a blend whose positions do not is painted as
  // the plain gradient from start to end.
  bool valid = n > 1 && m_blend.positions.Count() == n;
  // Checks the inner positions alone; the ends are taken as 0 and 1. With 0, 0.5, 0.5, 1 the
  // second 0.5 does not rise above the first, so the blend is rejected.
  for (uint32_t i = 1; valid && i + 1 < n; ++i) {
    const double p = m_blend.positions[i], before = i > 1 ? m_blend.positions[i - 1] : 0.0;
    valid = std::isfinite(p) && p > before && p < 1;
  }
  if (!valid) return MakeExponentialFunction(factory, start, end, 3, 1);
  auto colorAt = [&](uint32_t i, double(&c)[3]) {
    if (preset) return rgb(m_blend.colors[i], c);
    double f = m_blend.factors[i];
    if (!std::isfinite(f)) f = 0;
    // A factor is the share of the end colour: 0.25 between 0 and 1 gives 0.25. A factor that is
    // not finite counts as 0, the start colour.
    for (int k = 0; k < 3; ++k) c[k] = f * end[k] + (1 - f) * start[k];
  };
  // A type 3 function joins one straight blend per pair of neighbouring stops. Stops at 0, 0.3 and
  // 1 give two functions, the single bound 0.3 and the encode array 0 1 0 1.
  IDictionary* stitching = factory.CreateDictionary(nullptr, false);
  stitching->Set("FunctionType", factory.CreateInteger(3));
  const double domain[2] = {0, 1};
  stitching->Set("Domain", Numbers(factory, domain, 2));
  IArray* functions = factory.CreateArray(false);
  IArray* bounds = factory.CreateArray(false);
  IArray* encode = factory.CreateArray(false);
  for (uint32_t i = 0; i + 1 < n; ++i) {
    double c0[3], c1[3];
    colorAt(i, c0);
    colorAt(i + 1, c1);
    functions->Insert(MakeExponentialFunction(factory, c0, c1, 3, 1), 0xFFFFFFFF);
    // There is one bound fewer than functions, so the last segment adds none; its end is the end
    // of the domain.
    if (i + 2 < n) bounds->Insert(factory.CreateNumeric(m_blend.positions[i + 1], true, false), 0xFFFFFFFF);
    // Each segment's stretch of the domain is mapped back to 0..1, the range its own blend
    // expects.
    encode->Insert(factory.CreateInteger(0), 0xFFFFFFFF);
    encode->Insert(factory.CreateInteger(1), 0xFFFFFFFF);
  }
  stitching->Set("Functions", functions);
  stitching->Set("Bounds", bounds);
  stitching->Set("Encode", encode);
  return stitching;
}

IObject* CLinearGradientBrush::CreatePattern(Content::CPDFGraphics& graphics, const tq_matrix& matrix,
                                             uint32_t) {
  const double width = m_rect.width, height = m_rect.height;
  const double size[4] = {m_rect.x, m_rect.y, width, height};
  if (!Finite(size, 4) || !(width > 0) || !(height > 0)) return nullptr;
  IObjectFactory& factory = *graphics.GetObjectFactory();
  // The form depends on the brush alone, since it is drawn from (0, 0) in the brush's own units.
  // It can be shared between calls, while the matrix enters through the placement further down.
  if (!m_shadingForm) {
    IDictionary* shading = factory.CreateDictionary(nullptr, false);
    shading->Set("ShadingType", factory.CreateInteger(2));
    shading->Set("ColorSpace", factory.CreateName("DeviceRGB", true, false));
    shading->Set("Function", MakeGradientFunction(factory));
    // The axis runs along x, so the colour changes across the width and stays the same down the
    // height.
    const double coords[4] = {0, 0, width, 0};
    shading->Set("Coords", Numbers(factory, coords, 4));
    IArray* extend = factory.CreateArray(false);
    extend->Insert(factory.CreateBoolean(true, true, false), 0xFFFFFFFF);
    extend->Insert(factory.CreateBoolean(true, true, false), 0xFFFFFFFF);
    shading->Set("Extend", extend);
    const double box[4] = {0, 0, width, height};
    shading->Set("BBox", Numbers(factory, box, 4));
    shading->Set("AntiAlias", factory.CreateBoolean(true, true, false));
    // The cell paints the shading from a form of its own, with "sh": a shading pattern inside
    // the tiling cell would be placed differently by different viewers.
    IStreamObject* form = factory.CreateStream(factory.CreateDictEntries(), ISmartPtr<IStream>(), false);
    form->Set("Type", factory.CreateName("XObject", true, false));
    form->Set("Subtype", factory.CreateName("Form", true, false));
    form->Set("BBox", Numbers(factory, box, 4));
    IDictionary* resources = factory.CreateDictionary(nullptr, false);
    IDictionary* shadings = factory.CreateDictionary(nullptr, false);
    shadings->Set("Sh0", factory.CreateReference(shading));
    resources->Set("Shading", shadings);
    form->Set("Resources", resources);
    ISmartPtr<CMemoryStream> content = CMemoryStream::Create();
    static const char kPaint[] = "/Sh0 sh\n";
    // The size less one leaves out the terminating zero, which must not enter the content stream.
    // The rewind that follows lets the stream be read from its start.
    content->Write(kPaint, sizeof kPaint - 1);
    content->Rewind();
    CreateFlateStream(graphics.GetDOM(), content.Get(), form);
    m_shadingForm = form;
  }
  const bool mirrored = m_wrapMode == 1 || m_wrapMode == 3;
  // Moves the cell to the rectangle's corner first, then applies the brush's matrix, then the one
  // passed in. Another order would scale or turn the offset differently.
  const tq_matrix placement =
      tq_matrix::MakeTranslate(m_rect.x, m_rect.y).Multiplied(m_matrix).Multiplied(matrix);
  STilingPattern pattern(graphics, mirrored ? 2 * width : width, height, placement);
  if (!pattern.stream) return nullptr;
  IRefObject* form = GetXObject(static_cast<IStreamObject*>(m_shadingForm));
  pattern.cell->DrawXObject(form, nullptr, nullptr, false);
  if (mirrored) {
    // Takes x to 2 * width - x: with a width of 100, 30 lands on 170. Both copies show the end
    // colour at 100, and the start colour meets itself at the cell's outer edges.
    const tq_matrix mirror(-1, 0, 0, 1, 2 * width, 0);
    pattern.cell->DrawXObject(form, &mirror, nullptr, true);
  }
  return pattern.Finish(graphics);
}

// One alpha can stand for the gradient when its stops agree on it; `uniform` reports that. If they
// differ, the result is 1.0 with `uniform` false.
double CLinearGradientBrush::GetAlpha(bool& uniform) const {
  uniform = false;
  // The same test as for preset colours in MakeGradientFunction: those stops then decide the
  // alpha, not the start and end colours.
  if ((m_flags & 0x04) && m_blend.colors.Count() > 1) {
    const uint8_t a = Alpha(m_blend.colors[0]);
    for (uint32_t c : m_blend.colors)
      if (Alpha(c) != a) return 1.0;
    uniform = true;
    return a / 255.0;
  }
  if (Alpha(m_start) != Alpha(m_end)) return 1.0;
  uniform = true;
  return Alpha(m_start) / 255.0;
}

}  // namespace TQ::PDF
