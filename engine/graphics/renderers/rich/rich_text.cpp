/*
 * Draws a rich text object run by run, or in clip mode collects its glyph outlines as one
 * geometry. DrawText walks the chain of runs, SetRunStyle turns each style into brushes and text
 * state, and DrawRun chooses a drawing path by the kind of font. The paths share one pen matrix,
 * text.tm in m_state, so a run without a placement starts where earlier runs left it and order
 * matters. Outlines end in Paint, which fills and strokes them or keeps them for
 * CombineClipGeometry, while Type 3 glyphs go back into the renderer's DrawCollection as small
 * contents of their own. Fonts, drawers and converted glyphs are cached on the renderer and
 * outlive this object.
 */
#include "engine/graphics/renderers/rich/rich_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/content/text/xps_glyph_run.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/fonts/pdf/type3_glyphs.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/graphics/renderers/pdf/pdf_graphics_state.h"
#include "engine/graphics/renderers/rich/content_font_drawer.h"
#include "engine/graphics/renderers/rich/rich_content_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

namespace {

// Font outlines have y up.
constexpr D2D1_MATRIX_3X2_F kFlip = {1, 0, 0, -1, 0, 0};
// Glyph geometries gathered into one group before they are painted.
constexpr size_t kGlyphBatch = 256;

// True for a finite matrix that does not flatten a glyph to a line or point. The determinant is
// taken in double: a scale of 0.001 both ways gives 1e-6 and passes, a scale of 1e-7 gives 1e-14
// and is refused.
bool Usable(const D2D1_MATRIX_3X2_F& m) {
  return D2D1::IsFinite(m) && std::fabs(double(m._11) * m._22 - double(m._12) * m._21) > 1e-12;
}

// Keeps a NaN or infinity from a style out of the pen matrix, where it would spread to every later
// glyph of the line.
float Finite(double v, float fallback = 0) { return std::isfinite(v) ? static_cast<float>(v) : fallback; }

}  // namespace

CRCText::CRCText(ID2D1DeviceContext* deviceContext, CD2DRendererRichContent* renderer,
                 Content::IRichContent* content, bool clipMode)
    : m_deviceContext(deviceContext), m_renderer(renderer), m_content(content), m_clipMode(clipMode) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  // Geometries must come from the device context's own factory, since Direct2D does not mix
  // resources of different factories.
  deviceContext->GetFactory(m_factory.ReleaseAndGetAddressOf());
  // Serves here as the holder of the text state: pen matrix, font, size, spacing and scaling.
  m_state = MakeRef<PDFGraphicsState>(deviceContext, nullptr, nullptr);
}

CRCText::~CRCText() = default;

// Draws nothing for an object that is not text. With `defaultBrush`, a style that yields neither a
// fill nor a stroke brush is filled black.
void CRCText::DrawText(Content::IRichObject* object, bool defaultBrush) {
  Content::CRichText* text = Content::AsRichText(object);
  if (!text) return;
  m_defaultBrush = defaultBrush;
  // Has to come before any brush is made, because CreateRichBrush takes the renderer's opacity
  // into the brush. It is not undone here: the scope open around the object restores it.
  m_renderer->m_opacity *= object->GetOpacity();
  Content::IRichContentEx* content = text->GetContent();
  // Null unless the content asks for shaping, and DrawCharacters then skips the bidirectional
  // analysis altogether.
  m_shaping = content && (content->GetFormatFlags() & Content::RichFormatShapeText)
                  ? OS::CSystemTools::Instance()->GetDWriteLibrary()
                  : nullptr;
  // The first run alone decides the paragraph direction for the whole object.
  Content::ISubText* first = text->GetFirstRun();
  Content::CTextStyle* firstStyle = first ? first->GetTextStyle() : nullptr;
  m_rightToLeft = firstStyle && firstStyle->IsRightToLeft();
  m_lineMatrix = D2D1::IdentityMatrix();
  m_state->text.tm = D2D1::IdentityMatrix();
  uint32_t runs = 0;
  for (Content::ISubText* run = text->GetFirstRun(); run; run = run->GetNext()) {
    // Runs are drawn one by one; a chain longer than the content could hold is cut.
    if (++runs > (1u << 26)) break;
    tq_matrix placement;
    // A placement replaces both the line start and the pen. A run without one goes on from the
    // current pen.
    if (run->GetPlacement(placement)) {
      const D2D1_MATRIX_3X2_F m = ToD2DMatrix(placement);
      // The zero matrix has determinant 0, so Usable turns away the glyphs placed by it, while the
      // walk over the runs still goes on.
      m_lineMatrix = D2D1::IsFinite(m) ? m : D2D1_MATRIX_3X2_F{0, 0, 0, 0, 0, 0};
      m_state->text.tm = m_lineMatrix;
    }
    Content::CTextStyle* style = run->GetTextStyle();
    // The placement has been applied by now, so a run without a style still moves the pen for the
    // runs after it.
    if (!style) continue;
    SetRunStyle(style);
    DrawRun(run, style);
  }
}

// Brushes are remade only when the paint pointer differs from the previous run's, so a chain of
// runs in one colour shares one brush. The numbers are copied for each run.
void CRCText::SetRunStyle(Content::CTextStyle* style) {
  Content::IBrush* fill = style->GetFillBrush();
  Content::IBrush* stroke = style->GetStrokeBrush();
  // Text inside a glyph that takes the text's paint is painted with it too.
  if (Content::IBrush* glyphPaint = m_renderer->GetGlyphMode() ? m_renderer->GetGlyphPaint() : nullptr) {
    // Only paints the style already has are replaced: fill-only text stays fill-only and does not
    // gain an outline.
    if (fill) fill = glyphPaint;
    if (stroke) stroke = glyphPaint;
  }
  // m_haveStyle covers the first run, where a null paint would otherwise compare equal to the
  // initial state.
  if (fill != m_fillPaint || !m_haveStyle) {
    m_fillPaint = fill;
    m_fill = nullptr;
    if (fill) {
      m_fill = (m_renderer->GetFlags() & RenderFlagTextColor)
                   ? TComPtr<ID2D1Brush>(m_renderer->GetTextColorBrush())
                   : CreateRichBrush(m_renderer, fill, RichBrushFill);
    }
  }
  if (stroke != m_strokePaint || !m_haveStyle) {
    m_strokePaint = stroke;
    m_stroke = nullptr;
    if (stroke) {
      m_stroke = (m_renderer->GetFlags() & RenderFlagTextColor)
                     ? TComPtr<ID2D1Brush>(m_renderer->GetTextColorBrush())
                     : CreateRichBrush(m_renderer, stroke, RichBrushStroke);
    }
  }
  m_haveStyle = true;
  // Only remembered here; Paint makes the stroke style from it, as that depends on the device
  // transform at the time.
  m_stylePen = style->GetPen();
  if (!m_fill && !m_stroke && m_defaultBrush) {
    TComPtr<ID2D1SolidColorBrush> black;
    m_deviceContext->CreateSolidColorBrush({0, 0, 0, 1}, nullptr, black.ReleaseAndGetAddressOf());
    m_fill = black;
  }
  TextState& text = m_state->text;
  text.fontSize = Finite(style->GetFontSize());
  // The fallback is 100, the unscaled width, and not 0, which would squeeze the glyphs to nothing.
  text.SetHorizontalScaling(Finite(style->GetHorizontalScaling(), 100));
  text.rise = Finite(style->GetRise());
  text.charSpacing = Finite(style->GetCharSpacing());
  text.wordSpacing = Finite(style->GetWordSpacing());
  text.leading = Finite(style->GetLineHeight());
}

// The order of the tests matters: a font stream wins over an XPS style, that over a font by name,
// and a PDF font is looked for last.
void CRCText::DrawRun(Content::ISubText* run, Content::CTextStyle* style) {
  // A run of a single line feed moves to the next line.
  {
    const tq_array<char16_t>& characters = run->GetCharacters(false);
    // Only a run that is a single line feed is caught here; line feeds inside longer runs are
    // handled by DrawCharacters and ShowCharacters.
    if (characters.Count() == 1 && characters[0] == u'\n') {
      NewLine();
      return;
    }
  }
  // Font streams and fonts by name go through the text services' faces.
  if (auto* stream = dynamic_cast<Content::IRichFontStream*>(style->GetFontData())) {
    // The drawer is kept on the renderer under the font object, so other text objects with the
    // same font reuse it.
    ISmartPtr<CContentFontDrawer>& drawer = m_renderer->m_drawers[stream];
    if (!drawer) drawer = MakeRef<CContentFontDrawer>(stream, m_renderer);
    DrawCharacters(run, drawer.Get(), style->IsGlyphIndexed());
    return;
  }
  if (Content::IsXPSFontStyle(style)) {
    DrawXPSText(run, style);
    return;
  }
  Content::IFont* named = style->GetFont();
  // A style may itself be the IFont it returns; that is no font by name, and the run falls through
  // to the PDF font below.
  if (named && named != static_cast<Content::IFont*>(style)) {
    ISmartPtr<CContentFontDrawer>& drawer = m_renderer->m_drawers[named];
    if (!drawer) drawer = MakeRef<CContentFontDrawer>(named);
    DrawCharacters(run, drawer.Get(), false);
    return;
  }
  auto* font = dynamic_cast<PDF::CFont*>(style->GetFontData());
  // The style's font goes first and the run's own is the fallback. With neither, the run is left
  // out and the pen stays.
  if (!font) font = dynamic_cast<PDF::CFont*>(run->GetFontData());
  if (!font) return;
  TextState& text = m_state->text;
  // The cursors below get only the string and the state, so the font must be in the state before
  // they are made.
  text.font.Assign(font);
  // The run's adjustment moves the pen before it, in thousandths of the em.
  if (const float adjustment = run->GetAdjustment(); adjustment != 0 && std::isfinite(adjustment)) {
    PDF::IGlyphMetrics* metrics = font->GetGlyphMetrics();
    // A positive adjustment moves the pen back: 250 at size 12 gives -0.001 × 12 × 250 = -3 units.
    // In a horizontal font this is also multiplied by the horizontal scaling, in a vertical one it
    // goes along y unscaled.
    const double moved = -0.001 * text.fontSize * adjustment;
    const D2D1_MATRIX_3X2_F move =
        metrics && metrics->IsVertical()
            ? D2D1::Matrix3x2F(1, 0, 0, 1, 0, Finite(moved))
            : D2D1::Matrix3x2F(1, 0, 0, 1, Finite(moved * text.horizontalScaling), 0);
    // The move stands on the left of the product, so it is measured in text space and then turned
    // and scaled by the pen matrix.
    text.tm = D2D1::Multiply(move, text.tm);
  }
  DrawPDFText(run, font);
}

// Gets the whole run as one outline from DirectWrite and paints it in one go. The pen is only
// read, never advanced.
void CRCText::DrawXPSText(Content::ISubText* run, Content::CTextStyle* style) {
  if (!m_fill && !m_stroke && !m_clipMode) return;
  // Made on first use and kept for later runs, as its glyph buffers can be filled again.
  if (!m_xpsGlyphs) m_xpsGlyphs = MakeRef<XPSGlyphsMeasure>(nullptr, nullptr);
  Content::CXPSGlyphRun glyphs(static_cast<Content::CSubString*>(run), style);
  const uint32_t count = m_xpsGlyphs->BuildRichGlyphRun(&glyphs);
  if (count == 0) {
    m_renderer->AddStatus(DrawStatusFont);
    return;
  }
  TComPtr<ID2D1PathGeometry> outline;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(m_factory->CreatePathGeometry(outline.ReleaseAndGetAddressOf())) ||
      FAILED(outline->Open(sink.ReleaseAndGetAddressOf())))
    return;
  XPSGlyphsMeasure& measure = *m_xpsGlyphs;
  // The em size is already in these outlines, so no font size is multiplied in afterwards. An odd
  // bidi level means right to left.
  const HRESULT hr = measure.GetFace()->GetGlyphRunOutline(
      measure.GetEmSize(), measure.GetGlyphs().data(), measure.GetAdvances().data(),
      measure.GetOffsets().data(), count, measure.IsSideways(), (measure.GetBidiLevel() & 1) != 0,
      sink.Get());
  // Closed before the result is tested, because an open path geometry cannot be used.
  sink->Close();
  if (FAILED(hr)) return;
  // The outlines are in the run's own space (y down, as the markup it came from): only the
  // run's placement moves them.
  const D2D1_MATRIX_3X2_F& placement = m_state->text.tm;
  if (!D2D1::IsFinite(placement)) return;
  TComPtr<ID2D1TransformedGeometry> placed;
  if (FAILED(
          m_factory->CreateTransformedGeometry(outline.Get(), &placement, placed.ReleaseAndGetAddressOf())))
    return;
  Paint(placed.Get());
}

// Steps down from the start of the line and not from the pen, so x returns to the line's
// beginning. With leading 14 and an unscaled line matrix at (50, 700), y-up content goes to (50,
// 686) and y-down content to (50, 714).
void CRCText::NewLine() {
  const float leading = m_state->text.leading;
  const float dy = m_renderer->IsYUp() ? -leading : leading;
  m_lineMatrix = D2D1::Multiply(D2D1::Matrix3x2F(1, 0, 0, 1, 0, dy), m_lineMatrix);
  m_state->text.tm = m_lineMatrix;
}

// Places each code's outline by the cursor and paints them in batches. Type 3 fonts have no such
// outlines and branch off first.
void CRCText::DrawPDFText(Content::ISubText* run, PDF::CFont* font) {
  if (!m_fill && !m_stroke && !m_clipMode) return;
  const tq_array<uint8_t>& codes = run->GetCodes();
  if (codes.Count() == 0) return;
  const std::string_view string(reinterpret_cast<const char*>(codes.Data()), codes.Count());
  if (font->GetKind() == PDF::FontKindType3) {
    DrawType3Text(string, font);
    return;
  }
  ISmartPtr<IFontFile> program;
  PDF::IFontEncoding* encoding = nullptr;
  try {
    m_renderer->ChooseFace(font, true, nullptr, program);
    encoding = font->GetEncoding();
  } catch (const CException& e) {
    // ErrorNotImplemented is passed on to the caller; other errors only leave the font without a
    // program, so the codes are still walked and the pen moves.
    if (e.GetCode() == ErrorNotImplemented) throw;
    program = nullptr;
  }
  const bool drawable = program && encoding;
  if (!drawable) m_renderer->AddStatus(DrawStatusFont);
  // The scratch is borrowed: a run drawn while this one paints (a glyph's pattern) takes its own.
  tq_vector<TComPtr<ID2D1Geometry>> batch;
  batch.swap(m_glyphBatch);
  batch.clear();
  batch.reserve(std::min<size_t>(codes.Count(), kGlyphBatch));
  auto flush = [&] {
    if (batch.empty()) return;
    TComPtr<ID2D1GeometryGroup> group;
    // The cast reads the vector as an array of raw pointers, which works only while a TComPtr is
    // exactly one pointer in size. Winding fill keeps overlapping glyphs from cutting holes in
    // each other.
    const HRESULT made = m_factory->CreateGeometryGroup(
        D2D1_FILL_MODE_WINDING, reinterpret_cast<ID2D1Geometry**>(batch.data()),
        static_cast<uint32_t>(batch.size()), group.GetAddressOf());
    // The group holds its own references, so the batch can be emptied before painting.
    batch.clear();
    if (FAILED(made) || !group) return;
    Paint(group.Get());
  };
  TextRunCursor cursor(string, *m_state, true);
  while (cursor.Next()) {
    if (drawable) {
      // The flip is applied first, in glyph space, and only then the cursor's size, scaling and
      // pen.
      const D2D1_MATRIX_3X2_F glyphMatrix = D2D1::Multiply(kFlip, cursor.GlyphMatrix(*m_state));
      if (Usable(glyphMatrix)) {
        uint16_t glyph = encoding->GetGlyph(cursor.code);
        // Vertical writing may need another form of the glyph, so the index is exchanged before
        // the outline is fetched.
        if (cursor.IsVertical()) glyph = program->GetVerticalGlyph(glyph);
        ID2D1PathGeometry* outline = m_renderer->GetGlyphGeometry(program.Get(), glyph, cursor.advance).Get();
        TComPtr<ID2D1TransformedGeometry> placed;
        if (outline &&
            SUCCEEDED(m_factory->CreateTransformedGeometry(outline, &glyphMatrix, placed.GetAddressOf()))) {
          batch.push_back(TComPtr<ID2D1Geometry>(placed.Get()));
          // 600 glyphs with outlines are painted as groups of 256, 256 and 88, the last by the
          // flush after the loop.
          if (batch.size() >= kGlyphBatch) flush();
        }
      }
    }
    // Outside the tests above, so a code with no outline or an unusable matrix still takes up its
    // width.
    cursor.Advance(*m_state);
  }
  flush();
  batch.clear();
  // Hands the storage back for the next run, which then need not allocate it again.
  m_glyphBatch.swap(batch);
}

namespace {

// A missing, non-numeric or non-finite entry gives the fallback, and so does a null array.
float NumberAt(PDF::IArray* array, uint32_t i, float fallback) {
  PDF::INumeric* n = array && i < array->GetCount() ? array->GetNumericAt(i) : nullptr;
  const double v = n ? n->GetReal() : fallback;
  return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

}  // namespace

// Draws each glyph as a small rich content of its own, with the device transform and matrix stack
// set to the glyph's space for that time.
void CRCText::DrawType3Text(std::string_view string, PDF::CFont* font) {
  PDF::IDictionary* dictionary = font->GetDictionary();
  ISmartPtr<IFontFile> program;
  try {
    font->GetFontFile(program, false, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorNotImplemented) throw;
    program = nullptr;
  }
  // The cast relies on the format test before it; a program of another format counts as no glyphs.
  auto* glyphs = program && program->GetFormat() == FontFormatType3
                     ? static_cast<PDF::IType3Glyphs*>(program.Get())
                     : nullptr;
  if (!glyphs) m_renderer->AddStatus(DrawStatusFont);
  // Glyph space to text space: FontMatrix, with y turned down as the other glyphs are.
  PDF::IArray* m = dictionary ? dictionary->GetArray("FontMatrix") : nullptr;
  // Stays in force when the array is absent or has fewer than six entries: 500 glyph units at size
  // 12 are then 500 × 0.001 × 12 = 6 units.
  D2D1_MATRIX_3X2_F fontMatrix = {0.001f, 0, 0, 0.001f, 0, 0};
  if (m && m->GetCount() >= 6)
    fontMatrix = {NumberAt(m, 0, 0.001f), NumberAt(m, 1, 0), NumberAt(m, 2, 0),
                  NumberAt(m, 3, 0.001f), NumberAt(m, 4, 0), NumberAt(m, 5, 0)};
  // Flipped after the font matrix, so that its translation is turned along with its axes.
  fontMatrix = D2D1::Multiply(fontMatrix, kFlip);
  PDF::IResources* fontResources = nullptr;
  if (PDF::IDictionary* resources = dictionary ? dictionary->GetDictionary("Resources") : nullptr)
    fontResources = PDF::CContentResources::FromDictionary(resources, dictionary);
  // A glyph that shows its own font again is left out.
  CContentInUseScope inUse(m_renderer->GetContentInUse(), dictionary);
  // Clip mode paints nothing here, since a glyph drawn as content gives no single outline to
  // collect. The loop below still runs to advance the pen.
  const bool paints = glyphs && inUse.Entered() && !m_clipMode && (m_fill || m_stroke);
  D2D1_MATRIX_3X2_F base;
  // Read once: each glyph is placed from this transform and puts it back afterwards.
  m_deviceContext->GetTransform(&base);
  TextRunCursor cursor(string, *m_state, true);
  while (cursor.Next()) {
    if (paints) {
      const D2D1_MATRIX_3X2_F glyphMatrix = D2D1::Multiply(fontMatrix, cursor.GlyphMatrix(*m_state));
      PDF::IStreamObject* procedure = glyphs->GetCharProc(cursor.code);
      bool ownColours = false;
      Content::IRichContentEx* glyph =
          procedure && Usable(glyphMatrix)
              ? GlyphContent(dictionary, cursor.code, procedure, fontResources, ownColours)
              : nullptr;
      if (glyph) {
        const D2D1_MATRIX_3X2_F device = D2D1::Multiply(glyphMatrix, base);
        m_deviceContext->SetTransform(device);
        // The page matrix is the top of this stack, so what the glyph draws must find its own
        // space there and not the page's.
        m_renderer->m_matrixStack.push_back(device);
        Content::IBrush* savedPaint = m_renderer->m_glyphPaint;
        // One paint serves the whole glyph, the fill before the stroke. Both are null when the
        // text has only the default black brush, and glyph mode is then off.
        m_renderer->m_glyphPaint = m_fillPaint ? m_fillPaint : m_strokePaint;
        // A destructor does the undoing so that it also happens when DrawCollection throws;
        // otherwise the renderer would go on with the glyph's matrix and paint.
        struct Restore {
          CD2DRendererRichContent* renderer;
          Content::IBrush* paint;
          ID2D1RenderTarget* target;
          D2D1_MATRIX_3X2_F transform;
          ~Restore() {
            renderer->m_glyphPaint = paint;
            renderer->m_matrixStack.pop_back();
            target->SetTransform(transform);
          }
        } restore{m_renderer, savedPaint, m_deviceContext.Get(), base};
        // The procedure was read on its own, without the text's colour: what it paints takes the
        // text's paint, unless it is a coloured glyph that sets colours of its own.
        if (Content::IRichCollectionEx* root = glyph->GetRootCollection())
          m_renderer->DrawCollection(root, glyph, m_renderer->m_glyphPaint != nullptr && !ownColours);
      }
    }
    cursor.Advance(*m_state);
  }
}

// Converts a glyph procedure once for each font dictionary and code, then answers from the
// renderer's cache. The cache owns the result, so the caller must not release it; null means there
// is nothing to draw.
Content::IRichContentEx* CRCText::GlyphContent(PDF::IDictionary* font, uint32_t code,
                                               PDF::IStreamObject* procedure, PDF::IResources* fontResources,
                                               bool& ownColours) {
  // References into a std::map survive insertions, so this one holds even if other fonts or codes
  // are added meanwhile.
  auto& glyphs = m_renderer->m_type3[font];
  auto found = glyphs.find(code);
  if (found == glyphs.end()) {
    CD2DRendererRichContent::Type3Glyph made;
    try {
      if (PDF::Content::IContentStream* content = m_renderer->GetGlyphProcedure(procedure)) {
        // Names are looked up in the procedure's own resources, else in the font's, else in those
        // of the page or form the text was read from.
        PDF::IResources* resources = nullptr;
        if (PDF::IDictionary* own = procedure->GetDictionary("Resources"))
          resources = PDF::CContentResources::FromDictionary(own, procedure);
        if (!resources) resources = fontResources;
        if (!resources) resources = RichSourceResources(dynamic_cast<Content::IRichContentEx*>(m_content));
        auto* operators = content->GetOperators();
        // A coloured glyph (d0) that sets a colour paints in its own colours; an uncoloured one
        // (d1) ignores the colours it sets.
        const bool uncoloured =
            operators && operators->Count() > 0 && (*operators)[0]->GetType() == PDF::Content::OpId_d1;
        // Stops at the first operator that sets a colour, as one is enough. An uncoloured glyph is
        // not searched at all.
        for (uint32_t i = 0; operators && !uncoloured && i < operators->Count() && !made.ownColours; ++i) {
          switch ((*operators)[i]->GetType()) {
            case PDF::Content::OpId_CS:
            case PDF::Content::OpId_cs:
            case PDF::Content::OpId_G:
            case PDF::Content::OpId_g:
            case PDF::Content::OpId_K:
            case PDF::Content::OpId_k:
            case PDF::Content::OpId_RG:
            case PDF::Content::OpId_rg:
            case PDF::Content::OpId_SC:
            case PDF::Content::OpId_SCN:
            case PDF::Content::OpId_scn:
              made.ownColours = true;
              break;
            default:
              break;
          }
        }
        // Adopt takes over the reference that `new` starts with, so none is left over when the
        // cache lets go.
        made.content = ISmartPtr<Content::IRichContentEx>::Adopt(
            new Content::CRichContent(Content::RichFormatApplyTransform, nullptr));
        made.content->ClearDeferred();
        PDF::RichPDFStateData context;
        // The conversion state must be destroyed by hand on both ways out; the error then goes on
        // to the outer handler.
        try {
          PDF::InitRichPDFState(context, content, resources);
          PDF::CRichPDFState::Convert(context, made.content.Get());
        } catch (...) {
          PDF::DestroyRichPDFStateData(context);
          throw;
        }
        PDF::DestroyRichPDFStateData(context);
      }
    } catch (const CException& e) {
      if (e.GetCode() == ErrorNotImplemented) throw;
      // A glyph whose procedure cannot be read is remembered as none.
      made.content = nullptr;
      m_renderer->AddStatus(DrawStatusFont);
    }
    // Also stores a code without content, so a failing procedure is not read again for every
    // occurrence.
    found = glyphs.emplace(code, std::move(made)).first;
  }
  ownColours = found->second.ownColours;
  return found->second.content.Get();
}

// Draws one glyph or adds its outline to `batch`, then moves the pen. `spacing` is added to the
// character spacing and is how callers pass the word spacing.
void CRCText::ShowGlyph(CContentFontDrawer* drawer, uint32_t code, bool glyphIndex, double spacing,
                        std::vector<TComPtr<ID2D1Geometry>>& batch) {
  TextState& text = m_state->text;
  // Outlines have y down: on y-up content the glyph is turned up.
  const float size = text.fontSize;
  // Outlines and advances are measured in ems, so the font size is the scale; the rise shifts the
  // glyph off the baseline without moving the pen.
  const D2D1_MATRIX_3X2_F glyphMatrix = {size * text.horizontalScaling,      0, 0,
                                         m_renderer->IsYUp() ? -size : size, 0, text.rise};
  const D2D1_MATRIX_3X2_F placed = D2D1::Multiply(glyphMatrix, text.tm);
  double advance = 0;
  if (m_glyphRuns) {
    if (Usable(placed)) {
      D2D1_MATRIX_3X2_F device;
      m_deviceContext->GetTransform(&device);
      // DrawGlyph draws at the origin of the current transform, so the glyph's matrix goes in
      // front of it and is taken off right after.
      m_deviceContext->SetTransform(D2D1::Multiply(placed, device));
      advance = drawer->DrawGlyph(code, m_deviceContext.Get(), m_fill.Get(), glyphIndex);
      m_deviceContext->SetTransform(device);
    } else {
      // A glyph that cannot be drawn is still measured, or the text after it would slide over its
      // place.
      advance = drawer->GetAdvance(code, glyphIndex);
    }
  } else if (m_clipMode || m_fill || m_stroke) {
    TComPtr<ID2D1Geometry> outline;
    advance = drawer->GetGlyphOutline(code, m_factory.Get(), outline, glyphIndex);
    TComPtr<ID2D1TransformedGeometry> transformed;
    // A glyph without an outline, such as a space, adds nothing to the batch but has already given
    // its advance.
    if (outline && Usable(placed) &&
        SUCCEEDED(m_factory->CreateTransformedGeometry(outline.Get(), &placed, transformed.GetAddressOf()))) {
      batch.push_back(TComPtr<ID2D1Geometry>(transformed.Get()));
      if (batch.size() >= kGlyphBatch) FlushGlyphs(batch);
    }
  } else {
    advance = drawer->GetAdvance(code, glyphIndex);
  }
  // At size 12, advance 0.5, character spacing 0.2 and scaling 1 the pen moves 0.2 + 6 = 6.2
  // units; a word spacing of 2 makes it 8.2.
  const double moved = (double(text.charSpacing) + spacing + size * advance) * text.horizontalScaling;
  text.tm = D2D1::Multiply(D2D1::Matrix3x2F(1, 0, 0, 1, Finite(moved), 0), text.tm);
}

void CRCText::FlushGlyphs(std::vector<TComPtr<ID2D1Geometry>>& batch) {
  if (batch.empty()) return;
  TComPtr<ID2D1GeometryGroup> group;
  const HRESULT made =
      m_factory->CreateGeometryGroup(D2D1_FILL_MODE_WINDING, reinterpret_cast<ID2D1Geometry**>(batch.data()),
                                     static_cast<uint32_t>(batch.size()), group.GetAddressOf());
  // Emptied even when the group could not be made: those glyphs are dropped and not tried again
  // with the next ones.
  batch.clear();
  if (SUCCEEDED(made) && group) Paint(group.Get());
}

// Shows a run through a drawer, by glyph codes, by shaped lines or character by character.
void CRCText::DrawCharacters(Content::ISubText* run, CContentFontDrawer* drawer, bool glyphIndex) {
  TextState& text = m_state->text;
  // Only noted in the status; the run is still walked.
  if (!drawer->HasFace()) m_renderer->AddStatus(DrawStatusFont);
  if (const float adjustment = run->GetAdjustment(); adjustment != 0 && std::isfinite(adjustment)) {
    const double moved = -0.001 * text.fontSize * text.horizontalScaling * adjustment;
    text.tm = D2D1::Multiply(D2D1::Matrix3x2F(1, 0, 0, 1, Finite(moved), 0), text.tm);
  }
  // Fill-only text of a face goes as glyph runs unless every glyph is asked for as an outline.
  m_glyphRuns =
      !m_clipMode && !m_stroke && m_fill && m_renderer->GetFontMode() != 0 && drawer->DrawsGlyphRuns();
  if (glyphIndex) {
    // Glyph codes of two bytes each, high byte first.
    std::vector<TComPtr<ID2D1Geometry>> batch;
    const tq_array<uint8_t>& codes = run->GetCodes();
    // The test on i + 1 leaves out an odd byte at the end. The bytes 0x01 0x2C make glyph 300.
    for (uint32_t i = 0; i + 1 < codes.Count(); i += 2) {
      const uint32_t glyph = (uint32_t{codes[i]} << 8) | codes[i + 1];
      ShowGlyph(drawer, glyph, true, glyph == 32 ? text.wordSpacing : 0, batch);
    }
    FlushGlyphs(batch);
    return;
  }
  const tq_array<char16_t>& characters = run->GetCharacters(true);
  const uint32_t count = characters.Count();
  // Serves only to decide whether to go line by line; DrawShapedLine analyses each line again for
  // its own levels.
  tq_vector<uint8_t> levels;
  if (m_shaping && count > 0 &&
      m_shaping->AnalyzeBidi(characters.Data(), static_cast<int32_t>(count), m_rightToLeft, levels)) {
    // Right-to-left text goes line by line through shaping.
    for (uint32_t start = 0;;) {
      uint32_t end = start;
      while (end < count && characters[end] != u'\n') ++end;
      // A line that cannot be shaped is shown character by character, without affecting how the
      // other lines are drawn.
      if (end > start && !DrawShapedLine(characters.Data() + start, end - start, drawer))
        ShowCharacters(characters.Data() + start, end - start, drawer);
      if (end >= count) break;
      // Reached for empty lines too, so two line feeds in a row move down twice.
      NewLine();
      start = end + 1;
    }
    return;
  }
  ShowCharacters(characters.Data(), count, drawer);
}

void CRCText::ShowCharacters(const char16_t* characters, uint32_t count, CContentFontDrawer* drawer) {
  std::vector<TComPtr<ID2D1Geometry>> batch;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t c = characters[i];
    if (c == u'\n') {
      // The glyphs gathered so far already carry their placement, so this only ends their group at
      // the line's end.
      FlushGlyphs(batch);
      NewLine();
      continue;
    }
    // A surrogate pair is one code point.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && characters[i + 1] >= 0xDC00 &&
        characters[i + 1] < 0xE000) {
      // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
      // partner is passed on as it is.
      c = 0x10000 + ((c - 0xD800) << 10) + (characters[i + 1] - 0xDC00);
      ++i;
    }
    ShowGlyph(drawer, c, false, c == 0x20 ? m_state->text.wordSpacing : 0, batch);
  }
  FlushGlyphs(batch);
}

// Returns false before anything is drawn or the pen moved, so the caller can show the same line
// unshaped.
bool CRCText::DrawShapedLine(const char16_t* characters, uint32_t count, CContentFontDrawer* drawer) {
  tq_vector<uint8_t> levels;
  if (!m_shaping->AnalyzeBidi(characters, static_cast<int32_t>(count), m_rightToLeft, levels) ||
      levels.size() != count || !drawer->ShapesWithOwnGlyphs())
    return false;
  tq_vector<uint16_t> glyphs;
  tq_vector<uint32_t> logical;
  // Glyph 0 is the font's missing glyph: a single one rejects the whole line.
  if (!m_shaping->ShapeText(drawer->GetFamilyName(), drawer->GetStyle(), characters,
                            static_cast<int32_t>(count), levels.data(), glyphs, logical, nullptr) ||
      glyphs.empty() || std::find(glyphs.begin(), glyphs.end(), uint16_t{0}) != glyphs.end())
    return false;
  TextState& text = m_state->text;
  // Must add up the same steps ShowGlyph takes with zero spacing, or right-to-left lines would not
  // end at the pen.
  double width = 0;
  for (uint16_t glyph : glyphs)
    width +=
        (double(text.charSpacing) + text.fontSize * drawer->GetAdvance(glyph, true)) * text.horizontalScaling;
  // A right-to-left paragraph ends at the pen: its glyphs stand left of it, and the pen moves on
  // leftwards by their width.
  const D2D1_MATRIX_3X2_F back = D2D1::Matrix3x2F(1, 0, 0, 1, Finite(-width), 0);
  // With the pen at 200 and a width of 60 it goes back to 140, the glyphs advance it to 200 again,
  // and the second move leaves it at 140 for the next run.
  if (m_rightToLeft) text.tm = D2D1::Multiply(back, text.tm);
  std::vector<TComPtr<ID2D1Geometry>> batch;
  // These are glyph indexes and not characters, so no word spacing is added.
  for (uint16_t glyph : glyphs) ShowGlyph(drawer, glyph, true, 0, batch);
  FlushGlyphs(batch);
  if (m_rightToLeft) text.tm = D2D1::Multiply(back, text.tm);
  return true;
}

// The common end of the outline paths. In clip mode the geometry is kept, not painted; otherwise
// the stroke goes over the fill.
void CRCText::Paint(ID2D1Geometry* geometry) {
  if (m_clipMode) {
    m_clips.push_back(TComPtr<ID2D1Geometry>(geometry));
    return;
  }
  if (m_fill) m_deviceContext->FillGeometry(geometry, m_fill.Get(), nullptr);
  if (m_stroke) {
    Content::IPen* pen = m_stylePen;
    RichStrokeStyle style;
    // Made anew for each geometry because it follows the current device transform; without a style
    // object the stroke is left out.
    CreateRichStrokeStyle(style, m_deviceContext.Get(), pen, 1.0);
    if (style.style) m_deviceContext->DrawGeometry(geometry, m_stroke.Get(), style.width, style.style.Get());
  }
}

// Joins what clip mode collected into one geometry. Null when no outline was collected or the
// group could not be made; the collected outlines stay, so a further call builds the group again.
TComPtr<ID2D1Geometry> CRCText::CombineClipGeometry() {
  TComPtr<ID2D1Geometry> result;
  if (m_clips.empty() || !m_factory) return result;
  TComPtr<ID2D1GeometryGroup> group;
  if (SUCCEEDED(m_factory->CreateGeometryGroup(D2D1_FILL_MODE_WINDING,
                                               reinterpret_cast<ID2D1Geometry**>(m_clips.data()),
                                               static_cast<uint32_t>(m_clips.size()), group.GetAddressOf())))
    result = group;
  return result;
}

}  // namespace TQ::Graphics
