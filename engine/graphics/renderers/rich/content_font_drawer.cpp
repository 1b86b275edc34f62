/*
 * Resolves a font of rich content to a DirectWrite face, a font program or both in the
 * constructors, then answers requests per character from what was stored. A request for an
 * advance, a glyph run or an outline first turns its code into a glyph id through Lookup, and
 * glyph 0 ends it with an advance of 0. Where a program and a face are both held, the program
 * gives ids, advances and outlines, while the face draws the glyph runs.
 */
#include "engine/graphics/renderers/rich/content_font_drawer.h"

#include <cmath>

#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/renderers/pdf/pdf_fonts.h"
#include "engine/os/system_tools.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {

namespace {

// Gives the divisor that turns design units into ems. It is read once, right after a face is
// stored, so a drawer without a face keeps 0 and AdvanceOf can test for that.
void ReadUnitsPerEm(IDWriteFontFace* face, double& unitsPerEm) {
  DWRITE_FONT_METRICS metrics{};
  face->GetMetrics(&metrics);
  unitsPerEm = metrics.designUnitsPerEm;
}

}  // namespace

CContentFontDrawer::CContentFontDrawer(Content::IFont* font) {
  if (!font) return;
  if (ISmartPtr<IStr> name = font->GetFamilyName(); name && name->GetText()) m_family = name->GetText();
  // Weight 400 with stretch 5 gives 8 | 0x500 = 0x508, the value m_style starts with; style 2 adds
  // 0x2000 and makes it 0x2508.
  const int32_t weight = font->GetWeight();
  const int32_t stretch = font->GetStretch();
  // The style word of the request: weight / 50, the stretch class and italic.
  m_style = (static_cast<uint32_t>(stretch & 0xF) << 8) | (static_cast<uint32_t>(weight / 50) & 0xFF) |
            (font->GetStyle() == 2 ? 0x2000u : 0u);
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  // The lookup gets copies, so GetFamilyName and GetStyle go on reporting what was asked for,
  // whatever the call does with its arguments.
  WString family = m_family;
  uint32_t style = m_style;
  TComPtr<IDWriteFontFace> face;
  try {
    if (library && library->FindFontFace(family, style, face.ReleaseAndGetAddressOf(), nullptr) && face) {
      m_face = face;
      ReadUnitsPerEm(m_face.Get(), m_unitsPerEm);
    }
  } catch (const IException& e) {
    // A family that cannot be resolved draws nothing; its text keeps its place.
    if (e.GetCode() == ErrorNotImplemented) throw;
    m_face = nullptr;
  }
}

// A program is kept only together with a glyph cache, so m_fonts is set wherever m_program is,
// which GetGlyphOutline relies on. The cache is held by a plain pointer and has to outlive the
// drawer.
CContentFontDrawer::CContentFontDrawer(Content::IRichFontStream* stream, CPDFFonts* fonts)
    : m_fonts(fonts), m_fromStream(true) {
  if (!stream) return;
  if (Content::IFont* view = stream->GetFontView())
    if (ISmartPtr<IStr> name = view->GetFamilyName(); name && name->GetText()) m_family = name->GetText();
  // The program gives outlines and advances; the face of the same data draws glyph runs.
  if (IFontFile* program = stream->GetFontFile(); program && fonts) m_program.Assign(program);
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  IStream* data = stream->GetStream();
  TComPtr<IDWriteFontFace> face;
  try {
    if (library && data &&
        library->FindFontFaceInStream(data, face.ReleaseAndGetAddressOf(), nullptr, m_family.c_str(),
                                      m_style) &&
        face) {
      m_face = face;
      ReadUnitsPerEm(m_face.Get(), m_unitsPerEm);
    }
  } catch (const IException& e) {
    if (e.GetCode() == ErrorNotImplemented) throw;
    // Losing the face still leaves a program in use: advances and outlines work, but DrawGlyph
    // draws nothing.
    m_face = nullptr;
  }
}

CContentFontDrawer::~CContentFontDrawer() = default;

// The answer may need a font lookup, so it is found once and kept in m_shapes. An empty family or
// no library counts as no.
bool CContentFontDrawer::ShapesWithOwnGlyphs() {
  if (m_shapes == 0) {
    bool same = false;
    OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
    if (m_family.empty() || !library) {
      same = false;
    } else if (!m_fromStream) {
      same = m_face != nullptr;
    } else if (m_program || m_face) {
      // A stream's font is shaped by its family only when that family is this font.
      const uint32_t glyphs = m_program ? m_program->GetGlyphCount() : m_face->GetGlyphCount();
      WString family = m_family;
      uint32_t style = m_style;
      TComPtr<IDWriteFontFace> face;
      try {
        // Equal glyph counts stand for the same font: a program of 250 glyphs against a family
        // face of 3000 gives no.
        same = library->FindFontFace(family, style, face.ReleaseAndGetAddressOf(), nullptr) && face &&
               face->GetGlyphCount() == glyphs;
      } catch (const IException& e) {
        if (e.GetCode() == ErrorNotImplemented) throw;
        same = false;
      }
    }
    m_shapes = same ? 1 : 2;
  }
  return m_shapes == 1;
}

// The program's mapping comes before the face's. DrawGlyph may still hand such an id to the face,
// because both were read from the same stream.
uint16_t CContentFontDrawer::Lookup(uint32_t code, bool glyphIndex) {
  if (glyphIndex) return HasFace() ? static_cast<uint16_t>(code) : 0;
  if (m_program) return m_program->GlyphIdFromCode(code, true);
  if (!m_face) return 0;
  uint16_t glyph = 0;
  if (FAILED(m_face->GetGlyphIndices(&code, 1, &glyph))) return 0;
  return glyph;
}

double CContentFontDrawer::AdvanceOf(uint16_t glyph) {
  if (m_program) {
    const double advance = m_program->GetAdvanceWidth(glyph);
    return std::isfinite(advance) ? advance : 0;
  }
  // m_unitsPerEm is above 0 only once a face was stored, so this test also keeps a null m_face
  // from being used.
  if (!(m_unitsPerEm > 0)) return 0;
  DWRITE_GLYPH_METRICS metrics{};
  if (FAILED(m_face->GetDesignGlyphMetrics(&glyph, 1, &metrics, false))) return 0;
  // An advance of 1024 units in a face of 2048 per em gives 0.5.
  return metrics.advanceWidth / m_unitsPerEm;
}

double CContentFontDrawer::GetAdvance(uint32_t code, bool glyphIndex) {
  const uint16_t glyph = Lookup(code, glyphIndex);
  return glyph ? AdvanceOf(glyph) : 0;
}

double CContentFontDrawer::DrawGlyph(uint32_t code, ID2D1RenderTarget* target, ID2D1Brush* brush,
                                     bool glyphIndex) {
  const uint16_t glyph = Lookup(code, glyphIndex);
  if (!glyph) return 0;
  if (DrawsGlyphRuns() && target && brush) {
    // The run holds one glyph at the origin, so its advance within the run is 0; the caller moves
    // on by the returned value.
    const float advance = 0;
    const DWRITE_GLYPH_OFFSET offset{0, 0};
    const DWRITE_GLYPH_RUN run{m_face.Get(), 1.0f, 1, &glyph, &advance, &offset, false, 0};
    target->DrawGlyphRun(D2D1_POINT_2F{0, 0}, &run, brush, DWRITE_MEASURING_MODE_NATURAL);
  }
  return AdvanceOf(glyph);
}

double CContentFontDrawer::GetGlyphOutline(uint32_t code, ID2D1Factory* factory,
                                           TComPtr<ID2D1Geometry>& geometry, bool glyphIndex) {
  const uint16_t glyph = Lookup(code, glyphIndex);
  if (!glyph || !factory) return 0;
  if (m_program) {
    // Program outlines are in ems with y up: turned down as the faces' are.
    ID2D1PathGeometry* outline = m_fonts->GetGlyphGeometry(m_program.Get(), glyph, 0).Get();
    const D2D1_MATRIX_3X2_F flip = {1, 0, 0, -1, 0, 0};
    TComPtr<ID2D1TransformedGeometry> turned;
    if (outline && SUCCEEDED(factory->CreateTransformedGeometry(outline, &flip, turned.GetAddressOf())) &&
        turned)
      geometry = turned;
    // A glyph without an outline, such as a space, still returns its advance and leaves `geometry`
    // untouched, so a caller reusing the variable must clear it first.
    return AdvanceOf(glyph);
  }
  TComPtr<ID2D1PathGeometry> path;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) || !path ||
      FAILED(path->Open(sink.ReleaseAndGetAddressOf())) || !sink)
    return AdvanceOf(glyph);
  const HRESULT outlined =
      m_face->GetGlyphRunOutline(1.0f, &glyph, nullptr, nullptr, 1, false, false, sink.Get());
  // The sink is closed before the result is tested, so the path is not left open when the error is
  // raised.
  sink->Close();
  if (FAILED(outlined)) ThrowPlatformError(outlined);
  geometry = path;
  return AdvanceOf(glyph);
}

}  // namespace TQ::Graphics
