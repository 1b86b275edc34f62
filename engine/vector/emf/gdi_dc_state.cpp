// Device-context state: mapping modes, window and viewport, world transforms, saved states, and
// the GDI objects a metafile creates, selects and deletes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

namespace {

// Keeps the device context that the drawing records rely on: the mapping from logical units to the
// page, the stack of saved states and the table of GDI objects. Mapping records just change
// m_state and set m_transformDirty; ApplyTransform later brings the PDF matrix into line when
// something is drawn. Created objects wait in m_objects under their index until SelectObject
// copies one into m_state, so that deleting or replacing an object leaves the selected copy alone.
// Changes to brush and pen are passed on in the same delayed way through their own dirty flags.
bool IsFiniteMatrix(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

// Casting a double outside the int32 range is undefined, so such values become 0, which
// GetPageTransform treats as a singular mapping. The test is written so that NaN fails it too. A
// value of 2099.03 becomes 2099.
int32_t TruncateExtent(double value) {
  if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

// ---- fonts ----

CGDIImporter::CFontObject::CFontObject() {
  // The defaults are written at the byte offsets of a LOGFONT: height at 0, weight at 16 and the
  // face name at 28. ExtCreateFontIndirect copies over them, so a short record keeps what it does
  // not reach.
  const int32_t height = 14, weight = 400;
  std::memcpy(logfont.data(), &height, 4);
  std::memcpy(logfont.data() + 16, &weight, 4);
  const char16_t face[] = u"Arial";
  // The terminator is left out, so FaceName depends on the bytes after the name being zero.
  std::memcpy(logfont.data() + 28, face, sizeof face - 2);
}

int32_t CGDIImporter::CFontObject::Height() const { return GDI::ReadI32(logfont.data()); }
int32_t CGDIImporter::CFontObject::Width() const { return GDI::ReadI32(logfont.data() + 4); }
int32_t CGDIImporter::CFontObject::Escapement() const { return GDI::ReadI32(logfont.data() + 8); }
int32_t CGDIImporter::CFontObject::Weight() const { return GDI::ReadI32(logfont.data() + 16); }

std::u16string CGDIImporter::CFontObject::FaceName() const {
  std::u16string face;
  // A name that fills all 32 units has no terminator, so the count ends the loop as well.
  for (int i = 0; i < 32; ++i) {
    const char16_t unit = GDI::ReadU16(logfont.data() + 28 + 2 * i);
    if (unit == 0) break;
    face.push_back(unit);
  }
  return face;
}

// ---- mapping ----

tq_matrix CGDIImporter::MatrixFromXForm(const GDI::EmfXForm& x) {
  return tq_matrix(x.m[0], x.m[1], x.m[2], x.m[3], x.m[4], x.m[5]);
}

tq_matrix CGDIImporter::GetPageTransform(const CDCState& s) const {
  // A window extent of 0 makes the mapping singular; the drawing waits until it is valid again.
  double kx = s.windowExtX != 0 ? double(s.viewportExtX) / s.windowExtX : 0.0;
  double ky = s.windowExtY != 0 ? double(s.viewportExtY) / s.windowExtY : 0.0;
  if (s.mapMode == 7) {
    // Isotropic mode uses the smaller scale on both axes and keeps the signs: scales of 2 and -1
    // become 1 and -1.
    const double m = std::min(std::fabs(kx), std::fabs(ky));
    kx = std::copysign(m, kx);
    ky = std::copysign(m, ky);
  }
  // Makes the window origin land on the viewport origin: with a scale of 2, window origin 10 and
  // viewport origin 50, tx is 30 and 10 * 2 + 30 is 50.
  const double tx = s.viewportOrgX - s.windowOrgX * kx;
  const double ty = s.viewportOrgY - s.windowOrgY * ky;
  return tq_matrix(kx, 0, 0, ky, tx, ty);
}

// Points go through the world transform first and the page mapping second; swapping the factors
// would scale world offsets wrongly.
tq_matrix CGDIImporter::GetWorldPage() const { return m_state.world.Multiplied(GetPageTransform(m_state)); }

tq_matrix CGDIImporter::GetTotalTransform() const {
  return GetWorldPage().Multiplied(m_deviceMatrix).Multiplied(m_layoutMatrix);
}

// A window extent of 0 gives a determinant of 0, so drawing is held back until a later record
// makes the mapping usable.
bool CGDIImporter::CanDraw() const {
  const tq_matrix total = GetTotalTransform();
  if (!IsFiniteMatrix(total)) return false;
  return std::fabs(total.a * total.d - total.b * total.c) > 1e-12;
}

// The PDF matrix can be multiplied but not replaced, so the difference to the current one is
// added. From a scale of 2 to one of 6 the delta is 3. False leaves the matrix as it was; a nearly
// singular delta is refused because later calls could not invert the result.
bool CGDIImporter::SetTransform(const tq_matrix& matrix) {
  if (!IsFiniteMatrix(matrix)) return false;
  tq_matrix inverse = m_graphics->GetCTM();
  if (!inverse.Invert()) return false;
  const tq_matrix delta = matrix.Multiplied(inverse);
  if (!IsFiniteMatrix(delta) || std::fabs(delta.a * delta.d - delta.b * delta.c) < 1e-6) return false;
  m_graphics->Concat(delta);
  return true;
}

void CGDIImporter::ApplyTransform() {
  if (!m_transformDirty) return;
  m_transformDirty = false;
  SetTransform(GetTotalTransform());
}

// Fixed modes express the device size twice, as logical units in the window extent and as pixels
// in the viewport extent. In mode 2 a device 72 points wide at 96 dpi gets the extents 254 and 96.
// Modes 7 and 8 keep the extents already set.
void CGDIImporter::SetMapMode(uint32_t mode) {
  m_state.mapMode = mode;
  const double w = m_deviceWidth, h = m_deviceHeight;
  double unitsPerPoint = 0;
  switch (mode) {
    case 1:
      m_state.windowExtX = m_state.windowExtY = 1;
      m_state.viewportExtX = m_state.viewportExtY = 1;
      break;
    case 2:
      unitsPerPoint = 254.0 / 72.0;
      break;
    case 3:
      unitsPerPoint = 2540.0 / 72.0;
      break;
    case 4:
      unitsPerPoint = 100.0 / 72.0;
      break;
    case 5:
      unitsPerPoint = 1000.0 / 72.0;
      break;
    case 6:
      unitsPerPoint = 20.0;
      break;
    default:
      break;
  }
  if (unitsPerPoint != 0) {
    m_state.windowExtX = TruncateExtent(w * unitsPerPoint);
    m_state.windowExtY = TruncateExtent(h * unitsPerPoint);
    m_state.viewportExtX = TruncateExtent(w * m_resolutionX / 72.0);
    // The negative height makes y grow upwards, as these metric, inch and twip modes require.
    m_state.viewportExtY = TruncateExtent(h * m_resolutionY / -72.0);
  }
  m_transformDirty = true;
}

void CGDIImporter::SetWindowOrg(const GDI::EmfPoint& p) {
  m_state.windowOrgX = p.x;
  m_state.windowOrgY = p.y;
  m_transformDirty = true;
}

void CGDIImporter::SetViewportOrg(const GDI::EmfPoint& p) {
  m_state.viewportOrgX = p.x;
  m_state.viewportOrgY = p.y;
  m_transformDirty = true;
}

// Modes 1 to 6 have fixed extents, so the record has no effect in them; the other three extent
// records follow the same rule.
void CGDIImporter::SetWindowExt(const GDI::EmfPoint& size) {
  if (m_state.mapMode >= 1 && m_state.mapMode <= 6) return;
  m_state.windowExtX = size.x;
  m_state.windowExtY = size.y;
  m_transformDirty = true;
}

void CGDIImporter::SetViewportExt(const GDI::EmfPoint& size) {
  if (m_state.mapMode >= 1 && m_state.mapMode <= 6) return;
  m_state.viewportExtX = size.x;
  m_state.viewportExtY = size.y;
  m_transformDirty = true;
}

namespace {
// Division drops the fraction, so 100 scaled by 3/7 is 42 and 1 scaled by 1/2 is 0. A zero
// denominator leaves the extent alone.
void ScaleExtent(int32_t& extent, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return;
  // The product in 64 bits; a quotient beyond 32 bits keeps the old extent.
  const int64_t scaled = int64_t{extent} * numerator / denominator;
  if (scaled >= INT32_MIN && scaled <= INT32_MAX) extent = static_cast<int32_t>(scaled);
}
}  // namespace

void CGDIImporter::ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
  if (m_state.mapMode >= 1 && m_state.mapMode <= 6) return;
  ScaleExtent(m_state.windowExtX, xNum, xDenom);
  ScaleExtent(m_state.windowExtY, yNum, yDenom);
  m_transformDirty = true;
}

void CGDIImporter::ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
  if (m_state.mapMode >= 1 && m_state.mapMode <= 6) return;
  ScaleExtent(m_state.viewportExtX, xNum, xDenom);
  ScaleExtent(m_state.viewportExtY, yNum, yDenom);
  m_transformDirty = true;
}

void CGDIImporter::SetWorldTransform(const GDI::EmfXForm& xform) {
  m_state.world = MatrixFromXForm(xform);
  m_transformDirty = true;
}

// Mode 2 applies the new matrix before the current one and mode 3 after it. With a world scale of
// 2 and a shift by 10, the point 0 goes to 20 in mode 2 and to 10 in mode 3. Mode 1 resets, mode 4
// replaces, and other values keep the matrix.
void CGDIImporter::ModifyWorldTransform(const GDI::EmfXForm& xform, uint32_t mode) {
  const tq_matrix x = MatrixFromXForm(xform);
  switch (mode) {
    case 1:
      m_state.world = tq_matrix();
      break;
    case 2:
      m_state.world = x.Multiplied(m_state.world);
      break;
    case 3:
      m_state.world = m_state.world.Multiplied(x);
      break;
    case 4:
      m_state.world = x;
      break;
    default:
      break;
  }
  m_transformDirty = true;
}

void CGDIImporter::SetLayout(uint32_t layout) {
  if (layout == m_layout) return;
  m_layout = layout;
  // Right-to-left layout mirrors x within the device width: at a width of 600, x = 100 moves to
  // 500.
  m_layoutMatrix = (layout & 1) ? tq_matrix(-1, 0, 0, 1, m_deviceWidth, 0) : tq_matrix();
  m_transformDirty = true;
}

void CGDIImporter::SetMiterLimit(float limit) {
  // PDF needs a miter limit of at least 1. NaN passes the comparison, so the finiteness test is
  // what catches it.
  m_state.miterLimit = limit < 1 || !std::isfinite(limit) ? 10.0f : limit;
  m_penDirty = true;
}

void CGDIImporter::SetBrushOrg(const GDI::EmfPoint& p) {
  m_state.brushOrgX = p.x;
  m_state.brushOrgY = p.y;
}

void CGDIImporter::SaveDC() {
  // Metafiles that save without restoring would grow the stack without end: the oldest states
  // go first, past a count and past a total of entries and of clip points not shared with the
  // state saved before.
  const CDCState* previous = m_saved.empty() ? nullptr : &m_saved.back().state;
  // Palette and pen entries count in full for a saved state, while clip points count when their
  // storage differs from that of the state before.
  size_t cost = m_state.palette.entries.size() + m_state.pen.entries.size();
  if (!previous || previous->clip.Identity() != m_state.clip.Identity())
    cost += m_state.clip.Get().points.size();
  if (!previous || previous->meta.Identity() != m_state.meta.Identity())
    cost += m_state.meta.Get().points.size();
  // The test for an empty stack lets a state larger than the whole budget still be saved. The loop
  // may remove the state `previous` points to, so that pointer must not be used from here on.
  while (!m_saved.empty() && (m_saved.size() >= kMaxSavedStates || m_savedCost + cost > kMaxSavedElements)) {
    m_savedCost -= m_saved.front().cost;
    m_saved.pop_front();
  }
  // The cost is kept beside the state so that removal subtracts exactly what was added.
  m_saved.push_back({m_state, cost});
  m_savedCost += cost;
}

// A negative index counts back from the newest state: with three saved, -1 gives 3 + -1 + 1 = 3,
// the last one. A positive index counts from 1 at the bottom of the stack. States above the target
// are discarded, the target itself is taken off, and an index outside the stack changes nothing.
void CGDIImporter::RestoreDC(int32_t index) {
  const int64_t count = static_cast<int64_t>(m_saved.size());
  int64_t target = index;
  if (target < 0) target = count + target + 1;
  if (target < 1 || target > count) return;
  while (m_saved.size() > static_cast<size_t>(target)) {
    m_savedCost -= m_saved.back().cost;
    m_saved.pop_back();
  }
  m_savedCost -= m_saved.back().cost;
  m_state = std::move(m_saved.back().state);
  m_saved.pop_back();
  // The restored state may differ in mapping, brush and pen from what the graphics now hold, so
  // all three are applied again.
  m_transformDirty = m_brushDirty = m_penDirty = true;
  PopClipState();
}

// ---- colours ----

ColorRecord CGDIImporter::ColorRefToColor(const GDI::EmfColor& color) const {
  GDI::EmfColor c = color;
  if (color.reserved == 1) {
    // A palette index in the low 24 bits; one beyond the palette keeps the bytes as they are.
    const uint32_t index = color.r | (uint32_t{color.g} << 8) | (uint32_t{color.b} << 16);
    if (index < m_state.palette.entries.size()) {
      const uint32_t entry = m_state.palette.entries[index];
      // Palette entries have red in the low byte: 0x00112233 gives red 0x33, green 0x22 and blue
      // 0x11.
      c = {uint8_t(entry), uint8_t(entry >> 8), uint8_t(entry >> 16), 0};
    }
  }
  ColorRecord record{};
  record.tag = ColorTagRGB8;
  record.data[0] = c.r;
  record.data[1] = c.g;
  record.data[2] = c.b;
  return record;
}

// ---- objects ----

void CGDIImporter::DeleteObject(uint32_t index) { m_objects.erase(index); }

// The high bit marks a stock object, which is built on the spot and needs no creation record.
// Stock numbers above 8 and indices without an object leave the state unchanged.
void CGDIImporter::SelectObject(uint32_t index) {
  if (index == 0) return;
  if (index & 0x80000000u) {
    const uint32_t stock = index & 0x7FFFFFFF;
    static const uint8_t kGreys[5] = {255, 192, 128, 64, 0};
    if (stock <= 4) {
      m_state.brush = CBrush();
      m_state.brush.color = {kGreys[stock], kGreys[stock], kGreys[stock], 0};
      m_brushDirty = true;
    } else if (stock == 5) {
      // A fresh brush is assigned first so that no bitmap or hatch of the previous one remains.
      m_state.brush = CBrush();
      m_state.brush.style = 1;
      m_brushDirty = true;
    } else if (stock == 6 || stock == 7) {
      m_state.pen = CPen();
      const uint8_t v = stock == 6 ? 255 : 0;
      m_state.pen.color = {v, v, v, 0};
      m_penDirty = true;
    } else if (stock == 8) {
      m_state.pen = CPen();
      m_state.pen.penStyle = 5;
      m_penDirty = true;
    }
    return;
  }
  auto it = m_objects.find(index);
  if (it == m_objects.end()) return;
  // The casts below depend on GetType matching the real class, so a new object class needs a
  // number of its own.
  switch (it->second->GetType()) {
    case 0:
      m_state.palette = static_cast<const CPalette&>(*it->second);
      break;
    case 1:
      m_state.brush = static_cast<const CBrush&>(*it->second);
      m_brushDirty = true;
      break;
    case 2:
      m_state.pen = static_cast<const CPen&>(*it->second);
      m_penDirty = true;
      break;
    case 3:
      m_state.font = static_cast<const CFontObject&>(*it->second);
      break;
    default:
      break;
  }
}

namespace {
// Index 0 and stock handles are refused, since SelectObject would not look them up in the table.
bool IsCreatable(uint32_t index) { return index != 0 && !(index & 0x80000000u); }
}  // namespace

void CGDIImporter::CreatePalette(uint32_t index, uint32_t, uint32_t count, const uint8_t* entries) {
  if (!IsCreatable(index)) return;
  DeleteObject(index);
  auto palette = std::make_unique<CPalette>();
  palette->entries.resize(count);
  // The caller must supply 4 * count bytes; the count is not checked here.
  for (uint32_t i = 0; i < count; ++i) palette->entries[i] = GDI::ReadU32(entries + 4 * i);
  m_objects[index] = std::move(palette);
}

void CGDIImporter::CreateBrushIndirect(uint32_t index, uint32_t style, const GDI::EmfColor& color,
                                       uint32_t hatch) {
  if (!IsCreatable(index)) return;
  DeleteObject(index);
  auto brush = std::make_unique<CBrush>();
  brush->style = style;
  brush->color = color;
  brush->hatch = hatch;
  m_objects[index] = std::move(brush);
}

void CGDIImporter::CreateDIBPatternBrush(uint32_t index, const GDI::EmfDib& dib) {
  if (!IsCreatable(index)) return;
  DeleteObject(index);
  auto brush = std::make_unique<CBrush>();
  brush->style = 6;
  brush->bitmap = DecodeDIB(dib, false);
  // The pattern's density is noted at creation and stays in m_coverage as the opacity for an
  // emulated fill. A DIB that fails to decode gives 1.0, and the brush is still stored, without a
  // bitmap.
  m_coverage = GetMaskCoverage(brush->bitmap.Get());
  m_objects[index] = std::move(brush);
}

void CGDIImporter::CreateMonoBrush(uint32_t index, const GDI::EmfDib& dib) {
  if (!IsCreatable(index)) return;
  DeleteObject(index);
  auto brush = std::make_unique<CBrush>();
  brush->style = 6;
  brush->monochrome = true;
  brush->bitmap = DecodeDIB(dib, true);
  m_objects[index] = std::move(brush);
}

void CGDIImporter::CreatePen(uint32_t index, uint32_t style, const GDI::EmfPoint& width,
                             const GDI::EmfColor& color) {
  if (!IsCreatable(index)) return;
  DeleteObject(index);
  auto pen = std::make_unique<CPen>();
  pen->style = 0;
  pen->color = color;
  pen->penStyle = style | 0x10000;
  // Taken in 64 bits because the absolute value of INT32_MIN does not fit an int32; 2147483648
  // does fit the unsigned width.
  pen->width = static_cast<uint32_t>(std::llabs(int64_t{width.x}));
  m_objects[index] = std::move(pen);
}

void CGDIImporter::ExtCreatePen(uint32_t index, const GDI::EmfDib& dib, uint32_t style, uint32_t width,
                                uint32_t brushStyle, const GDI::EmfColor& color, uint32_t hatch,
                                uint32_t entryCount, const uint8_t* entries) {
  if (!IsCreatable(index)) return;
  DeleteObject(index);
  auto pen = std::make_unique<CPen>();
  pen->penStyle = style;
  pen->width = width;
  pen->style = brushStyle;
  pen->color = color;
  pen->hatch = hatch;
  pen->entries.resize(entryCount);
  for (uint32_t i = 0; i < entryCount; ++i) pen->entries[i] = GDI::ReadU32(entries + 4 * i);
  if (dib.info.data) {
    GDI::EmfDib rgb = dib;
    // The colour table is read as direct colours whatever usage the record states, so the DC
    // palette plays no part in the pen's bitmap.
    rgb.usage = 0;
    pen->bitmap = DecodeDIB(rgb, false);
  }
  m_objects[index] = std::move(pen);
}

void CGDIImporter::ExtCreateFontIndirect(uint32_t index, const uint8_t* font, uint32_t size) {
  if (!IsCreatable(index)) return;
  DeleteObject(index);
  auto object = std::make_unique<CFontObject>();
  // The smaller size bounds the copy, so longer font records lose their tail and cannot overrun
  // the array.
  std::memcpy(object->logfont.data(), font, std::min<size_t>(size, object->logfont.size()));
  m_objects[index] = std::move(object);
}

}  // namespace PDF
}  // namespace TQ
