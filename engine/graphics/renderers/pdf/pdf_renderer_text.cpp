// Text of the PDF renderer: the strings of Tj, ', " and TJ drawn from glyph outlines (filled,
// stroked and collected for the text clip by the render mode) or, for Type 3 fonts, by running
// each glyph's procedure as a nested content level.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/type3_glyphs.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/pdf/pdf_fonts.h"
#include "engine/graphics/renderers/pdf/pdf_graphics_state.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/graphics/renderers/pdf/render_context.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/objects/model/object.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {

namespace {

// Glyph outlines are in em units with y up; the glyph matrix maps y down.
constexpr D2D1_MATRIX_3X2_F kFlip = {1, 0, 0, -1, 0, 0};

// Glyph geometries are grouped and painted in batches so that a very long string does not hold
// one geometry per glyph at a time.
constexpr size_t kGlyphBatch = 1024;

using D2D1::Multiply;

bool IsSingular(const D2D1_MATRIX_3X2_F& m) {
  const double determinant = double(m._11) * m._22 - double(m._12) * m._21;
  return !(std::fabs(determinant) > 1e-12) || !D2D1::IsFinite(m);
}

// The device bounds of a box (left, top, right, bottom) under a matrix, in doubles.
void MapBox(const double (&box)[4], const D2D1_MATRIX_3X2_F& m, double (&out)[4]) {
  out[0] = out[1] = INFINITY;
  out[2] = out[3] = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    const double x = box[i & 1 ? 2 : 0];
    const double y = box[i & 2 ? 3 : 1];
    const double dx = m._11 * x + m._21 * y + m._31;
    const double dy = m._12 * x + m._22 * y + m._32;
    out[0] = std::min(out[0], dx), out[1] = std::min(out[1], dy);
    out[2] = std::max(out[2], dx), out[3] = std::max(out[3], dy);
  }
}

// Whether the box under the matrix misses the page clip (false when there is no clip to test).
bool MissesClip(const PageClip* clip, const double (&box)[4], const D2D1_MATRIX_3X2_F& m) {
  if (!clip || !clip->hasRect || !clip->applied || clip->deviceRect.width <= 0 ||
      clip->deviceRect.height <= 0)
    return false;
  double device[4];
  MapBox(box, m, device);
  if (!(device[0] <= device[2]) || !(device[1] <= device[3])) return false;
  const tq_rect& r = clip->deviceRect;
  return device[2] < r.x || device[0] > r.x + r.width || device[3] < r.y || device[1] > r.y + r.height;
}

double Number(PDF::IArray* array, uint32_t index, double otherwise) {
  PDF::INumeric* n = array ? array->GetNumericAt(index) : nullptr;
  if (!n) return otherwise;
  const double v = n->GetReal();
  return std::isfinite(v) ? v : otherwise;
}

// The font's Type 3 FontMatrix followed by the turn of the y axis the glyph matrix expects, and
// its FontBBox in glyph space; a missing or damaged matrix is the usual thousandth of a unit.
void ReadType3Geometry(PDF::IDictionary* font, D2D1_MATRIX_3X2_F& matrix, double (&box)[4], bool& hasBox) {
  PDF::IArray* m = font ? font->GetArray("FontMatrix") : nullptr;
  D2D1_MATRIX_3X2_F fontMatrix = {0.001f, 0, 0, 0.001f, 0, 0};
  if (m && m->GetCount() >= 6) {
    fontMatrix = {float(Number(m, 0, 0.001)), float(Number(m, 1, 0)), float(Number(m, 2, 0)),
                  float(Number(m, 3, 0.001)), float(Number(m, 4, 0)), float(Number(m, 5, 0))};
  }
  matrix = Multiply(fontMatrix, kFlip);
  PDF::IArray* b = font ? font->GetArray("FontBBox") : nullptr;
  hasBox = false;
  if (b && b->GetCount() >= 4) {
    box[0] = std::min(Number(b, 0, 0), Number(b, 2, 0));
    box[1] = std::min(Number(b, 1, 0), Number(b, 3, 0));
    box[2] = std::max(Number(b, 0, 0), Number(b, 2, 0));
    box[3] = std::max(Number(b, 1, 0), Number(b, 3, 0));
    // An all-zero box says nothing about where the glyphs are.
    hasBox = box[2] > box[0] && box[3] > box[1];
  }
}

// The outline thickened for a synthetic bold: the union of the glyph and its outline widened by
// a fortieth of an em; the plain outline when the platform cannot make it.
TComPtr<ID2D1Geometry> Embolden(ID2D1Factory* factory, ID2D1PathGeometry* outline) {
  TComPtr<ID2D1PathGeometry> widened;
  TComPtr<ID2D1GeometrySink> sink;
  TComPtr<ID2D1PathGeometry> united;
  TComPtr<ID2D1GeometrySink> unitedSink;
  if (SUCCEEDED(factory->CreatePathGeometry(widened.GetAddressOf())) &&
      SUCCEEDED(widened->Open(sink.GetAddressOf())) &&
      SUCCEEDED(outline->Widen(0.025f, nullptr, nullptr, 0.001f, sink.Get())) && SUCCEEDED(sink->Close()) &&
      SUCCEEDED(factory->CreatePathGeometry(united.GetAddressOf())) &&
      SUCCEEDED(united->Open(unitedSink.GetAddressOf())) &&
      SUCCEEDED(outline->CombineWithGeometry(widened.Get(), D2D1_COMBINE_MODE_UNION, nullptr, 0.001f,
                                             unitedSink.Get())) &&
      SUCCEEDED(unitedSink->Close())) {
    return TComPtr<ID2D1Geometry>(united.Get());
  }
  return TComPtr<ID2D1Geometry>(outline);
}

}  // namespace

void CD2DRendererPDF::EndText() {
  if (m_states.current) m_states.current->text.EndText(m_deviceContext.Get(), *m_states.current);
}

void CD2DRendererPDF::ShowTextArray(const PDF::Content::Operator_TJ& op) {
  if (!op.array || !m_states.current) return;
  for (const PDF::COperandValue value : *op.array) {
    if (value.kind == PDF::OperandNumber) {
      if (!std::isfinite(value.number)) continue;
      TextRunCursor cursor(std::string_view(), *m_states.current, false);
      cursor.Adjust(*m_states.current, value.number);
    } else if (value.kind == PDF::OperandString) {
      ShowText(value.text);
    }
  }
}

void CD2DRendererPDF::ShowText(const PDF::COperandText& text) {
  if (!m_states.current || !text.bytes || text.length == 0) return;
  PDFGraphicsState& state = *m_states.current;
  const std::string_view string(text.bytes, text.length);
  PDF::CFont* font = state.text.font.Get();
  const int32_t mode = state.text.renderMode;
  // Hidden, suppressed and invisible text still moves the text position, so that what follows
  // in the same text object lands where it should.
  const bool paints = IsPainting() && font && mode != 3;

  if (!paints) {
    TextRunCursor cursor(string, state, false);
    while (cursor.Next()) cursor.Advance(state);
    return;
  }

  SyncBlendMode();
  if (GetFactory() != m_factory.Get()) SetFactory(m_factory.Get());
  LayerScope maskScope(m_deviceContext.Get(), state.softMask.Get());

  if (font->GetKind() == PDF::FontKindType3) {
    ShowType3Text(string);
  } else {
    ShowOutlineText(string);
  }
}

D2D1_MATRIX_3X2_F CD2DRendererPDF::SnapBaseline(const D2D1_MATRIX_3X2_F& glyphMatrix, bool vertical) const {
  if (!m_snapBaselines || vertical) return glyphMatrix;
  const D2D1_MATRIX_3X2_F& ctm = m_states.current->ctm;
  const D2D1_MATRIX_3X2_F device = Multiply(glyphMatrix, ctm);
  // Only glyphs whose baseline runs along a device row (mirrored ones too).
  const float scale = std::max(std::fabs(device._11), std::fabs(device._22));
  if (!(scale > 0) || std::fabs(device._12) > scale * 1e-4f || std::fabs(device._21) > scale * 1e-4f)
    return glyphMatrix;
  const double row = device._32;
  const double determinant = double(ctm._11) * ctm._22 - double(ctm._12) * ctm._21;
  if (!std::isfinite(row) || std::fabs(row) > 1e7 || !(std::fabs(determinant) > 1e-12)) return glyphMatrix;
  // A baseline between rows goes to the row above it (the smaller device y), as page rasterisers
  // commonly place text, so that text agrees with theirs to the pixel; the small tolerance keeps
  // a baseline that lands on a row there.
  const double shift = std::floor(row + 1e-3) - row;
  D2D1_MATRIX_3X2_F snapped = glyphMatrix;
  snapped._31 += static_cast<float>(shift * -ctm._21 / determinant);
  snapped._32 += static_cast<float>(shift * ctm._11 / determinant);
  return snapped;
}

void CD2DRendererPDF::ShowOutlineText(std::string_view string) {
  // Painting may save and restore the state (tiling cells): the current state is looked up
  // afresh after it, never held across it.
  PDF::CFont* font = m_states.current->text.font.Get();
  const int32_t mode = m_states.current->text.renderMode;
  const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  const bool clips = mode >= 4 && mode <= 7;

  ISmartPtr<IFontFile> program;
  PDF::IFontEncoding* encoding = nullptr;
  TComPtr<IDWriteFontFace> face;
  try {
    const bool outlineWanted = mode != 0 || m_states.current->fill.pattern != nullptr;
    ChooseFace(font, outlineWanted, face.ReleaseAndGetAddressOf(), program);
    encoding = font->GetEncoding();
  } catch (const CException& e) {
    if (e.GetCode() == ErrorNotImplemented) throw;
    program = nullptr;
    face = nullptr;
  }
  if (face && encoding) {
    ShowFaceText(string, face.Get());
    return;
  }
  // Neither outlines nor a face: the text is skipped, its place kept.
  const bool drawable = program && encoding;
  if (!drawable) AddStatus(DrawStatusFont);

  // A code has at least one byte: the string bounds the batch, which is sized once.
  tq_vector<TComPtr<ID2D1Geometry>> batch;
  if (drawable) batch.reserve(std::min<size_t>(string.size(), kGlyphBatch));
  auto flush = [&] {
    if (batch.empty()) return;
    TComPtr<ID2D1GeometryGroup> group;
    const HRESULT made = m_factory->CreateGeometryGroup(
        D2D1_FILL_MODE_WINDING, reinterpret_cast<ID2D1Geometry**>(batch.data()),
        static_cast<uint32_t>(batch.size()), group.GetAddressOf());
    batch.clear();
    if (FAILED(made) || !group) return;
    PaintTextGeometry(group.Get(), fills, strokes);
    if (m_textPainted && m_blender.IsActive() && (fills || strokes)) {
      D2D1_RECT_F box;
      if (PathDeviceBounds(group.Get(), strokes, box)) {
        D2D1_RECT_F& all = m_textPainted->box;
        if (m_textPainted->any) {
          box = {std::min(all.left, box.left), std::min(all.top, box.top), std::max(all.right, box.right),
                 std::max(all.bottom, box.bottom)};
        }
        all = box;
        m_textPainted->any = true;
      } else {
        m_textPainted->unknown = true;
      }
    }
    if (clips) m_states.current->text.textClip.push_back(TComPtr<ID2D1Geometry>(group.Get()));
  };

  const D2D1_MATRIX_3X2_F ctm = m_states.current->ctm;
  // Codes met within the page clip, and those of them that the font has a glyph for: a font
  // that has none for any code of a run draws nothing, which the status tells.
  uint32_t shown = 0;
  uint32_t found = 0;
  TextRunCursor cursor(string, *m_states.current, true);
  while (cursor.Next()) {
    if (drawable) {
      const D2D1_MATRIX_3X2_F glyphMatrix =
          SnapBaseline(Multiply(kFlip, cursor.GlyphMatrix(*m_states.current)), cursor.IsVertical());
      const double extent = 2 + 2 * std::fabs(cursor.advance);
      const double box[4] = {-2, -2, extent, 2};
      if (!IsSingular(glyphMatrix) && !MissesClip(&m_pageClip, box, Multiply(glyphMatrix, ctm))) {
        uint16_t glyph = encoding->GetGlyph(cursor.code);
        ++shown;
        found += glyph != 0 ? 1 : 0;
        if (cursor.IsVertical()) glyph = program->GetVerticalGlyph(glyph);
        ID2D1PathGeometry* outline = GetGlyphGeometry(program.Get(), glyph, cursor.advance).Get();
        ID2D1Geometry* source = outline;
        if (outline && (cursor.styleFlags & 1)) {
          // A bold face the substitute lacks is imitated by thickening the regular outline.
          TComPtr<ID2D1Geometry>& bold = FindGlyphCache(program.Get())->BoldSlot(glyph);
          if (!bold) bold = Embolden(m_factory.Get(), outline);
          source = bold.Get();
        }
        TComPtr<ID2D1TransformedGeometry> placed;
        if (source &&
            SUCCEEDED(m_factory->CreateTransformedGeometry(source, &glyphMatrix, placed.GetAddressOf()))) {
          batch.push_back(TComPtr<ID2D1Geometry>(placed.Get()));
          if (batch.size() >= kGlyphBatch) flush();
        }
      }
    }
    cursor.Advance(*m_states.current);
  }
  flush();
  if (shown > 0 && found == 0) AddStatus(DrawStatusFont);
}

void CD2DRendererPDF::ShowFaceText(std::string_view string, IDWriteFontFace* face) {
  PDF::CFont* font = m_states.current->text.font.Get();
  PDF::IFontEncoding* encoding = font->GetEncoding();
  const bool programGlyphs = FaceHasProgramGlyphs(font);
  CFaceGlyphs* faceGlyphs = GetFaceGlyphs(font);
  // Vertical writing takes the face's vertical forms, as the outlines take the program's.
  TComPtr<IDWriteFontFace1> vertical;
  if (programGlyphs &&
      (FAILED(TComPtr<IDWriteFontFace>(face).As(&vertical)) || !vertical->HasVerticalGlyphVariants()))
    vertical = nullptr;
  // What is drawn here is composed where it is drawn.
  if (m_textPainted) m_textPainted->unknown = true;

  LayerScope layer;
  TComPtr<ID2D1Brush> brush = (m_flags & RenderFlagTextColor) ? GetTextBrush() : GetPaintBrush(false, layer);
  // The font's text format: its Unicode text laid out in the face's family, from installed faces
  // that have the characters the face lacks.
  IDWriteTextFormat* format = nullptr;
  float formatSize = 0;
  bool formatTried = false;
  const auto textFace = [&]() -> IDWriteTextFormat* {
    if (formatTried) return format;
    formatTried = true;
    try {
      format = GetTextFace(font);
    } catch (const CException& e) {
      if (e.GetCode() == ErrorNotImplemented) throw;
      format = nullptr;
    }
    formatSize = format ? format->GetFontSize() : 0;
    if (!(formatSize > 0) || !std::isfinite(formatSize)) format = nullptr;
    return format;
  };
  IDWriteTextFormat* textFormat = (m_flags & RenderFlagUnicodeText) ? textFace() : nullptr;

  // Consecutive glyphs whose glyph matrices differ only by a translation go in one run, placed
  // by offsets in the first glyph's space (em units, y down).
  D2D1_MATRIX_3X2_F base{};
  D2D1_MATRIX_3X2_F baseInverse{};
  tq_vector<uint16_t> glyphs;
  tq_vector<float> advances;
  tq_vector<DWRITE_GLYPH_OFFSET> offsets;
  // A code has at least one byte: the string bounds the run.
  const size_t room = std::min<size_t>(string.size(), kGlyphBatch);
  glyphs.reserve(room);
  advances.reserve(room);
  offsets.reserve(room);
  auto flush = [&] {
    if (glyphs.empty()) return;
    if (brush) {
      TransformScope scope(m_deviceContext.Get(), base);
      DWRITE_GLYPH_RUN run{
          face,  1.0f, static_cast<uint32_t>(glyphs.size()), glyphs.data(), advances.data(), offsets.data(),
          false, 0};
      m_deviceContext->DrawGlyphRun(D2D1::Point2F(0, 0), &run, brush.Get(), DWRITE_MEASURING_MODE_NATURAL);
    }
    glyphs.clear();
    advances.clear();
    offsets.clear();
  };
  auto sameLinear = [](const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
    return a._11 == b._11 && a._12 == b._12 && a._21 == b._21 && a._22 == b._22;
  };

  const D2D1_MATRIX_3X2_F ctm = m_states.current->ctm;
  uint32_t shown = 0;
  uint32_t found = 0;
  WString text;
  TextRunCursor cursor(string, *m_states.current, true);
  while (cursor.Next()) {
    // The face has the font's style itself: the slant that imitates an italic is left out.
    const auto styleFlags = cursor.styleFlags;
    cursor.styleFlags = 0;
    const D2D1_MATRIX_3X2_F glyphMatrix = SnapBaseline(cursor.GlyphMatrix(*m_states.current), cursor.IsVertical());
    cursor.styleFlags = styleFlags;
    const double extent = 2 + 2 * std::fabs(cursor.advance);
    const double box[4] = {-2, -2, extent, 2};
    if (!IsSingular(glyphMatrix) && !MissesClip(&m_pageClip, box, Multiply(glyphMatrix, ctm))) {
      ++shown;
      bool hasText = false;
      if (textFormat) {
        text.clear();
        hasText = encoding->GetUnicode(cursor.code, text, false) && !text.empty();
      }
      // The glyph of a code is looked up once per font.
      uint16_t glyph = 0;
      if (!faceGlyphs || !faceGlyphs->Find(cursor.code, glyph)) {
        if (programGlyphs) {
          glyph = encoding->GetGlyph(cursor.code);
          if (cursor.IsVertical() && glyph != 0 && vertical) {
            uint16_t variant = glyph;
            if (SUCCEEDED(vertical->GetVerticalGlyphVariants(1, &glyph, &variant))) glyph = variant;
          }
        } else {
          text.clear();
          if (encoding->GetUnicode(cursor.code, text, false) && !text.empty()) {
            uint32_t point = text[0];
            if (point >= 0xD800 && point < 0xDC00 && text.size() > 1 && text[1] >= 0xDC00 && text[1] < 0xE000)
              point = 0x10000 + ((point - 0xD800) << 10) + (text[1] - 0xDC00);
            if (FAILED(face->GetGlyphIndices(&point, 1, &glyph))) glyph = 0;
          }
        }
        if (faceGlyphs) faceGlyphs->Set(cursor.code, glyph);
      }
      if (!hasText && glyph == 0 && !programGlyphs && textFace()) {
        // A character the face lacks is drawn from an installed face that has it.
        text.clear();
        hasText = encoding->GetUnicode(cursor.code, text, false) && !text.empty();
        if (hasText) ++found;
      }
      found += glyph != 0 ? 1 : 0;
      if (format && hasText) {
        flush();
        if (brush) {
          const float k = 1.0f / formatSize;
          TransformScope scope(m_deviceContext.Get(), Multiply({k, 0, 0, k, 0, 0}, glyphMatrix));
          // Uniform spacing with the baseline at 0 puts the baseline on the rectangle's top; the
          // text matrix places it, as it places glyph runs, so the layout does not move it again.
          m_deviceContext->DrawText(text.data(), static_cast<uint32_t>(text.size()), format,
                                    D2D1::RectF(0, 0, 1e6f, 1e6f), brush.Get(),
                                    D2D1_DRAW_TEXT_OPTIONS_NO_SNAP, DWRITE_MEASURING_MODE_NATURAL);
        }
      } else if (glyph != 0) {
        if (!glyphs.empty() && !sameLinear(glyphMatrix, base)) flush();
        if (glyphs.empty()) {
          base = glyphMatrix;
          const tq_matrix inverse = InvertD2DMatrix(base);
          baseInverse = {float(inverse.a), float(inverse.b), float(inverse.c),
                         float(inverse.d), float(inverse.e), float(inverse.f)};
        }
        // The glyph's origin in the first glyph's space.
        const float x =
            glyphMatrix._31 * baseInverse._11 + glyphMatrix._32 * baseInverse._21 + baseInverse._31;
        const float y =
            glyphMatrix._31 * baseInverse._12 + glyphMatrix._32 * baseInverse._22 + baseInverse._32;
        glyphs.push_back(glyph);
        advances.push_back(0);
        offsets.push_back({x, -y});
        if (glyphs.size() >= kGlyphBatch) flush();
      }
    }
    cursor.Advance(*m_states.current);
  }
  flush();
  if (shown > 0 && found == 0) AddStatus(DrawStatusFont);
}

void CD2DRendererPDF::PaintTextGeometry(ID2D1Geometry* geometry, bool fill, bool stroke) {
  const bool textColour = (m_flags & RenderFlagTextColor) != 0;
  if (fill) {
    PDF::IObject* tiling = textColour ? nullptr : m_states.current->fill.TilingPattern();
    if (!(tiling && FillTilingPattern(tiling, geometry))) {
      LayerScope layer;
      TComPtr<ID2D1Brush> brush;
      if (textColour) {
        brush = GetTextBrush();
      } else {
        brush = GetPaintBrush(false, layer);
      }
      if (brush) m_deviceContext->FillGeometry(geometry, brush.Get(), nullptr);
    }
  }
  if (stroke) {
    // Looked up after the fill: tiling cells save and restore states.
    PDFGraphicsState& state = *m_states.current;
    ID2D1StrokeStyle* style = state.stroke.GetStrokeStyle(m_factory.Get(), m_deviceContext.Get(),
                                                          static_cast<float>(m_hairlineWidth));
    if (!style) return;
    LayerScope layer;
    TComPtr<ID2D1Brush> brush;
    if (textColour) {
      brush = GetTextBrush();
    } else {
      brush = GetPaintBrush(true, layer);
    }
    if (brush) m_deviceContext->DrawGeometry(geometry, brush.Get(), state.stroke.effectiveWidth, style);
  }
}

void CD2DRendererPDF::ShowType3Text(std::string_view string) {
  // What the glyph procedures paint is composed where they paint it, and once more everywhere.
  if (m_textPainted) m_textPainted->unknown = true;
  PDF::CFont* font = m_states.current->text.font.Get();
  PDF::IDictionary* fontDictionary = font->GetDictionary();
  const int32_t mode = m_states.current->text.renderMode;
  // The clip-only mode paints nothing; glyph procedures have no outline to clip to.
  const bool paints = mode != 7;

  ISmartPtr<IFontFile> program;
  try {
    font->GetFontFile(program, false, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorNotImplemented) throw;
    program = nullptr;
  }
  PDF::IType3Glyphs* glyphs = program && program->GetFormat() == FontFormatType3
                                  ? static_cast<PDF::IType3Glyphs*>(program.Get())
                                  : nullptr;
  if (!glyphs) AddStatus(DrawStatusFont);

  D2D1_MATRIX_3X2_F fontMatrix;
  double box[4] = {0, 0, 0, 0};
  bool hasBox = false;
  ReadType3Geometry(fontDictionary, fontMatrix, box, hasBox);

  // The procedures' resources: their own, else the font's, else those of the content showing the
  // text.
  PDF::IResources* fontResources = nullptr;
  if (PDF::IDictionary* resources = fontDictionary ? fontDictionary->GetDictionary("Resources") : nullptr)
    fontResources = PDF::CContentResources::FromDictionary(resources, fontDictionary);

  ++m_glyphProcDepth;
  struct DepthGuard {
    int32_t& depth;
    ~DepthGuard() { --depth; }
  } guard{m_glyphProcDepth};

  TextRunCursor cursor(string, *m_states.current, true);
  while (cursor.Next()) {
    PDFGraphicsState& state = *m_states.current;
    if (glyphs && paints) {
      PDF::IStreamObject* procedure = glyphs->GetCharProc(cursor.code);
      D2D1_MATRIX_3X2_F glyphMatrix = Multiply(fontMatrix, cursor.GlyphMatrix(state));
      const D2D1_MATRIX_3X2_F toDevice = Multiply(glyphMatrix, state.ctm);
      if (procedure && !IsSingular(glyphMatrix) && !(hasBox && MissesClip(&m_pageClip, box, toDevice))) {
        PDF::Content::IContentStream* content = nullptr;
        try {
          content = GetGlyphProcedure(procedure);
        } catch (const CException& e) {
          if (e.GetCode() == ErrorNotImplemented) throw;
          AddStatus(DrawStatusFont);
        }
        if (content) {
          if (hasBox) {
            // The glyph's box starts on a device pixel, so that repeated glyphs look alike.
            double device[4];
            MapBox(box, toDevice, device);
            const double dx = std::floor(device[0] + 0.5) - device[0];
            const double dy = std::floor(device[1] + 0.5) - device[1];
            if (std::isfinite(dx) && std::isfinite(dy)) {
              const tq_matrix inverse = InvertD2DMatrix(state.ctm);
              glyphMatrix._31 += float(inverse.a * dx + inverse.c * dy);
              glyphMatrix._32 += float(inverse.b * dx + inverse.d * dy);
            }
          }
          PDF::IResources* resources = nullptr;
          if (PDF::IDictionary* own = procedure->GetDictionary("Resources"))
            resources = PDF::CContentResources::FromDictionary(own, procedure);
          if (!resources) resources = fontResources;
          if (!resources) resources = CurrentResources();
          Save();
          try {
            m_states.current->Concat(m_deviceContext.Get(), glyphMatrix);
            ISmartPtr<RenderContext> context = MakeRef<RenderContext>(
                content, resources, m_patternBase, static_cast<int32_t>(m_states.Depth()), nullptr);
            // A glyph that shows its own font again is left out: the font is in use.
            RunContentAtOnce(std::move(context), fontDictionary);
          } catch (...) {
            Restore();
            throw;
          }
          Restore();
        }
      }
    }
    cursor.Advance(*m_states.current);
  }
}

}  // namespace TQ::Graphics
