// Brush patterns and gradient fills of the EMF importer: hatch and DIB pattern brushes as cached
// tiling patterns, rectangle gradients as axial shadings and triangle gradients as mesh shadings.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/vector/emf/gdi_importer.h"
#include "engine/vector/emfplus/gdiplus_brush.h"

namespace TQ {
namespace PDF {

namespace {

IArray* Numbers(IObjectFactory* factory, std::initializer_list<double> values) {
  IArray* array = factory->CreateArray(false);
  // Infinities and NaN cannot be written as PDF numbers, so they become 0.
  for (double v : values) array->Add(factory->CreateNumeric(std::isfinite(v) ? v : 0, true, false));
  return array;
}

auto ColorKey(const GDI::EmfColor& c) { return std::make_tuple(c.r, c.g, c.b); }

}  // namespace

// Strict ordering for the pattern cache. It has to cover every value CreateBrushPattern draws
// with, or two different brushes would share one pattern. The origin counts because it goes into
// the pattern's matrix.
bool CGDIImporter::PatternKey::operator<(const PatternKey& o) const {
  const auto head = std::make_tuple(bitmap, hatchOrMonochrome, ColorKey(foreground), bkMode);
  const auto other = std::make_tuple(o.bitmap, o.hatchOrMonochrome, ColorKey(o.foreground), o.bkMode);
  if (head != other) return head < other;
  // The background counts only where it is painted.
  if (bkMode == 2 && ColorKey(background) != ColorKey(o.background))
    return ColorKey(background) < ColorKey(o.background);
  return std::make_tuple(originX, originY) < std::make_tuple(o.originX, o.originY);
}

// Finds or builds the tiling pattern for a brush under the current colours, background mode and
// origin. Returns nullptr for a hatch above 5 or a missing bitmap, and SetBrushPaint then falls
// back.
IObject* CGDIImporter::GetBrushPattern(const CBrush& brush) {
  PatternKey key;
  if (brush.style == 2) {
    if (brush.hatch > 5) return nullptr;
    key.hatchOrMonochrome = brush.hatch;
    key.foreground = brush.color;
  } else {
    if (!brush.bitmap) return nullptr;
    key.bitmap = brush.bitmap.Get();
    // The ordering compares the bitmap's address. If a bitmap were freed while its pattern is
    // cached, a new one at the same address would find the old pattern, so the key takes the
    // reference as well.
    key.held = brush.bitmap;
    key.hatchOrMonochrome = brush.monochrome ? 1 : 0;
    // The text colour is part of the key even for colour bitmaps, so changing it makes a new entry
    // for them too.
    key.foreground = m_state.textColor;
  }
  key.background = m_state.bkColor;
  key.bkMode = m_state.bkMode;
  key.originX = m_state.brushOrgX;
  key.originY = m_state.brushOrgY;
  auto found = m_patterns.find(key);
  if (found != m_patterns.end()) return found->second;
  IObject* pattern = CreateBrushPattern(key);
  // A failed build is stored as nullptr and not tried again. The pattern is created first because
  // the key is moved away here.
  m_patterns.emplace(std::move(key), pattern);
  return pattern;
}

IObject* CGDIImporter::CreateBrushPattern(const PatternKey& key) {
  IObjectFactory* factory = m_graphics->GetObjectFactory();
  // Hatches use a cell of 48 units. It is a multiple of the line distance of 6, so the lines run
  // on across the edges of neighbouring tiles.
  double w = 48, h = 48;
  if (key.bitmap) {
    w = key.bitmap->GetWidth();
    h = key.bitmap->GetHeight();
    if (!(w > 0) || !(h > 0)) return nullptr;
  }
  IStreamObject* stream = factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  stream->Set("Type", factory->CreateName("Pattern", true, false));
  stream->Set("PatternType", factory->CreateInteger(1));
  stream->Set("PaintType", factory->CreateInteger(1));
  stream->Set("TilingType", factory->CreateInteger(2));
  stream->Set("BBox", Numbers(factory, {0, 0, w, h}));
  stream->Set("XStep", factory->CreateNumeric(w, true, false));
  stream->Set("YStep", factory->CreateNumeric(h, true, false));
  // The cell is laid out with y running down as in the metafile. The matrix moves it to the brush
  // origin and flips y over the device height.
  const tq_matrix matrix = tq_matrix::MakeTranslate(key.originX, key.originY)
                               .Multiplied(tq_matrix(1, 0, 0, -1, 0, m_deviceHeight));
  stream->Set("Matrix", Numbers(factory, {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}));
  IDictionary* resources = factory->CreateDictionary(nullptr, false);
  stream->Set("Resources", resources);
  // The cell writes to a graphics of its own, using the dictionary already set as the pattern's
  // Resources, so that names in its content resolve there.
  ISmartPtr<Content::CPDFGraphics> cell =
      MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);
  auto fillBox = [&](const GDI::EmfColor& color) {
    cell->SetColor(ColorRefToColor(color), false, nullptr, nullptr);
    cell->AddRect(tq_rect(0, 0, w, h));
    cell->SetEvenOdd(true);
    cell->EndPath(4);
  };
  if (!key.bitmap) {
    cell->SetColor(ColorRefToColor(key.foreground), true, nullptr, nullptr);
    // The background has to be filled before the hatch lines, or it would cover them. In other
    // modes the gaps stay transparent.
    if (key.bkMode == 2) fillBox(key.background);
    cell->SetLineCap(2);
    cell->SetLineWidth(1.0f);
    auto line = [&](double x0, double y0, double x1, double y1) {
      cell->MoveTo({x0, y0});
      const tq_point end{x1, y1};
      cell->LineTo(&end, 1);
    };
    const uint32_t style = key.hatchOrMonochrome;
    if (style == 0 || style == 4)
      for (int y = 0; y <= 48; y += 6) line(0, y, 48, y);
    if (style == 1 || style == 4)
      for (int x = 0; x <= 48; x += 6) line(x, 0, x, 48);
    // Diagonals start well outside the cell so that its corners are covered too: the line from t =
    // -6 enters the left edge at y = 6. The BBox cuts off the rest.
    for (int t = -48; t < 96; t += 6) {
      if (style == 2 || style == 5) line(t, 0, t + 48, 48);
      if (style == 3 || style == 5) line(t, 48, t + 48, 0);
    }
    cell->EndPath(3);
  } else {
    // PDF draws an image into the unit square, so this scale stretches it over the whole cell.
    cell->Concat(tq_matrix(w, 0, 0, h, 0, 0));
    const bool stencil = key.hatchOrMonochrome && key.bitmap->GetFormat() == 0x111;
    if (stencil) {
      cell->SaveState();
      // Undoes the image scale, because fillBox works in cell units. The saved state brings the
      // scale back for the image.
      cell->Concat(tq_matrix(1 / w, 0, 0, 1 / h, 0, 0));
      if (key.bkMode == 2) fillBox(key.background);
      cell->RestoreState();
      // A stencil image has no colours of its own. It is painted with the current fill colour,
      // here the text colour taken into the key.
      cell->SetColor(ColorRefToColor(key.foreground), false, nullptr, nullptr);
    }
    ISmartPtr<IRefObject> drawn =
        ISmartPtr<IRefObject>::Adopt(cell->DrawImage(key.bitmap, nullptr, stencil, 1024));
  }
  ISmartPtr<IStream> bytes = cell->WriteTo();
  // Comes last, when the cell's drawing is complete, and puts its content into the pattern stream.
  CreateFlateStream(m_dom, bytes.Get(), stream);
  return stream;
}

// Each pair of indices names two opposite corners of a rectangle, so indices has to hold 2 *
// rectCount entries. A pair that points past the vertices is skipped and the others are still
// drawn.
void CGDIImporter::GradientFillRect(const GDI::EmfVertex* vertices, uint32_t vertexCount,
                                    const uint32_t* indices, uint32_t rectCount, uint32_t mode) {
  if (!rectCount || !BeginDrawing()) return;
  const tq_matrix total = GetTotalTransform();
  if (!SetTransform(total)) return;
  m_transformDirty = false;
  // The loop replaces the fill with shading patterns, so the next ordinary fill has to send its
  // brush again.
  m_brushDirty = true;
  IObjectFactory* factory = m_graphics->GetObjectFactory();
  for (uint32_t i = 0; i < rectCount; ++i) {
    const uint32_t a = indices[2 * size_t(i)], b = indices[2 * size_t(i) + 1];
    if (a >= vertexCount || b >= vertexCount) continue;
    const GDI::EmfVertex& v0 = vertices[a];
    const GDI::EmfVertex& v1 = vertices[b];
    const double c0[3] = {v0.red / 65535.0, v0.green / 65535.0, v0.blue / 65535.0};
    const double c1[3] = {v1.red / 65535.0, v1.green / 65535.0, v1.blue / 65535.0};
    // Horizontal gradients run along x, vertical ones along y, each across the whole rectangle.
    tq_point p0(v0.x, v0.y), p1 = mode == 1 ? tq_point(v0.x, v1.y) : tq_point(v1.x, v0.y);
    // A shading pattern does not follow the current transform but the space of the form, so the
    // axis is converted here. The rectangle below stays in logical units because the transform
    // does apply to paths.
    total.TransformPoint(p0);
    total.TransformPoint(p1);
    // No extent along the gradient leaves no axis to shade along.
    if (p0 == p1) continue;
    IDictionary* shading = factory->CreateDictionary(nullptr, false);
    shading->Set("ShadingType", factory->CreateInteger(2));
    shading->Set("ColorSpace", factory->CreateName("DeviceRGB", true, false));
    shading->Set("AntiAlias", factory->CreateBoolean(true, true, false));
    shading->Set("Function", MakeExponentialFunction(*factory, c0, c1, 3, 1));
    shading->Set("Coords", Numbers(factory, {p0.x, p0.y, p1.x, p1.y}));
    IArray* extend = factory->CreateArray(false);
    extend->Add(factory->CreateBoolean(true, true, false));
    // Extending both ends keeps the edges of the rectangle painted where rounding puts them just
    // outside the axis.
    extend->Add(factory->CreateBoolean(true, true, false));
    shading->Set("Extend", extend);
    IDictionary* pattern = factory->CreateDictionary(nullptr, false);
    pattern->Set("Type", factory->CreateName("Pattern", true, false));
    pattern->Set("PatternType", factory->CreateInteger(2));
    pattern->Set("Shading", shading);
    m_graphics->SetPattern(pattern, false);
    m_graphics->AddRect(tq_rect(v0.x, v0.y, double(v1.x) - v0.x, double(v1.y) - v0.y));
    m_graphics->SetEvenOdd(true);
    m_graphics->EndPath(4);
  }
}

void CGDIImporter::GradientFillTriangle(const GDI::EmfVertex* vertices, uint32_t vertexCount,
                                        const uint32_t* indices, uint32_t triangleCount) {
  if (!triangleCount || !BeginDrawing()) return;
  const tq_matrix total = GetTotalTransform();
  if (!SetTransform(total)) return;
  m_transformDirty = false;
  m_brushDirty = true;
  // One free-form mesh of all triangles, in form coordinates: flag, x, y (32-bit each, over the
  // decode range of the form's box) and three 16-bit components per vertex.
  std::vector<tq_point> points;
  // Runs parallel to points and keeps the vertex each point came from, for its colour.
  std::vector<const GDI::EmfVertex*> used;
  for (uint32_t i = 0; i < triangleCount; ++i) {
    const uint32_t* t = indices + 3 * size_t(i);
    if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount) continue;
    for (int k = 0; k < 3; ++k) {
      tq_point p(vertices[t[k]].x, vertices[t[k]].y);
      total.TransformPoint(p);
      // A single non-finite point drops the whole mesh, as it would ruin the coordinate range
      // shared by all triangles.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      points.push_back(p);
      used.push_back(&vertices[t[k]]);
    }
  }
  if (points.empty()) return;
  double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const tq_point& p : points) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // The coordinates are divided by these extents below, so a mesh without width or height ends
  // here.
  if (x1 - x0 < 1e-9 || y1 - y0 < 1e-9) return;
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  for (size_t i = 0; i < points.size(); ++i) {
    uint8_t v[1 + 4 + 4 + 6];
    // Flag 0 starts a new triangle, so every three records stand alone and vertices are repeated,
    // not shared.
    v[0] = 0;
    const auto put32 = [&](uint8_t* at, double f) {
      // Scales 0..1 to the full 32-bit range, high byte first. 0.5 becomes 0x7FFFFFFF, and the
      // clamp keeps rounding from leaving the range.
      const uint32_t q = uint32_t(std::clamp(f, 0.0, 1.0) * 4294967295.0);
      at[0] = uint8_t(q >> 24), at[1] = uint8_t(q >> 16), at[2] = uint8_t(q >> 8), at[3] = uint8_t(q);
    };
    put32(v + 1, (points[i].x - x0) / (x1 - x0));
    put32(v + 5, (points[i].y - y0) / (y1 - y0));
    const uint16_t c[3] = {used[i]->red, used[i]->green, used[i]->blue};
    // The 16-bit colours are stored unchanged, high byte first, in bytes 9 to 14.
    for (int k = 0; k < 3; ++k) v[9 + 2 * k] = uint8_t(c[k] >> 8), v[10 + 2 * k] = uint8_t(c[k]);
    data->Write(v, sizeof v);
  }
  data->Rewind();
  IObjectFactory* factory = m_graphics->GetObjectFactory();
  IStreamObject* shading = factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  shading->Set("ShadingType", factory->CreateInteger(4));
  shading->Set("ColorSpace", factory->CreateName("DeviceRGB", true, false));
  shading->Set("BitsPerCoordinate", factory->CreateInteger(32));
  shading->Set("BitsPerComponent", factory->CreateInteger(16));
  shading->Set("BitsPerFlag", factory->CreateInteger(8));
  // Maps the stored integers back: the smallest to x0 or y0, the largest to x1 or y1, and the
  // colour components to 0..1.
  shading->Set("Decode", Numbers(factory, {x0, x1, y0, y1, 0, 1, 0, 1, 0, 1}));
  CreateFlateStream(m_dom, data.Get(), shading);
  IDictionary* pattern = factory->CreateDictionary(nullptr, false);
  pattern->Set("Type", factory->CreateName("Pattern", true, false));
  pattern->Set("PatternType", factory->CreateInteger(2));
  // PDF streams have to be indirect objects, so the mesh is referenced, while the axial shading
  // above is a plain dictionary set in place.
  pattern->Set("Shading", factory->CreateReference(shading));
  m_graphics->SetPattern(pattern, false);
  for (uint32_t i = 0; i < triangleCount; ++i) {
    const uint32_t* t = indices + 3 * size_t(i);
    // The same test as in the first loop, so that the painted outline has exactly the triangles of
    // the mesh.
    if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount) continue;
    m_graphics->MoveTo({double(vertices[t[0]].x), double(vertices[t[0]].y)});
    const tq_point rest[2] = {{double(vertices[t[1]].x), double(vertices[t[1]].y)},
                              {double(vertices[t[2]].x), double(vertices[t[2]].y)}};
    m_graphics->LineTo(rest, 2);
    m_graphics->ClosePath(true);
  }
  // Under the even-odd rule the area shared by two overlapping triangles would stay empty. The
  // nonzero rule fills it when both turn the same way.
  m_graphics->SetEvenOdd(false);
  m_graphics->EndPath(4);
}

}  // namespace PDF
}  // namespace TQ
