/*
 * Turns font programs into Direct2D glyph geometries, decides whether a PDF font is drawn from
 * outlines or from a system face, and keeps parsed glyph procedures. CPDFFonts holds one
 * D2DGlyphCache for each font program. When a glyph is missing, the program's BuildGlyph is given
 * the cache as its outline receiver: BeginGlyph opens a path, the drawing calls fill it and
 * EndGlyph stores it. Geometries depend on the factory, so SetFactory has to come before the first
 * GetGlyphGeometry.
 */
#include "engine/graphics/renderers/pdf_fonts.h"

#include <cmath>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

namespace {

// Outlines far outside any sensible em (damaged programs) are pinned so that the geometry stays
// finite in 32-bit floats.
float ToFloat(double v) {
  constexpr double kLimit = 1e6;
  // NaN is the one value unequal to itself. It has to be caught here because both range
  // comparisons below are false for it.
  if (!(v == v)) return 0;
  return static_cast<float>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

D2D1_POINT_2F Point(double x, double y) { return D2D1::Point2F(ToFloat(x), ToFloat(y)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// D2DGlyphCache

D2DGlyphCache::D2DGlyphCache(ID2D1Factory* factory) : m_factory(factory) {
  if (!factory) ThrowEngineError(ErrorInvalidParam);
}

D2DGlyphCache::~D2DGlyphCache() { Abandon(); }

// Drops a glyph that was begun but not finished. The sink is closed before the path is released,
// and nothing is stored in m_geometries. Calling it with no glyph open does no harm.
void D2DGlyphCache::Abandon() {
  if (m_sink) {
    m_sink->Close();
    m_sink = nullptr;
  }
  m_path = nullptr;
  m_figureOpen = false;
}

void D2DGlyphCache::BeginGlyph(uint32_t glyph) {
  // A previous glyph may have been cut short, for instance by an exception in its font program, so
  // its leftovers are cleared first.
  Abandon();
  m_glyph = static_cast<uint16_t>(glyph);
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(m_factory->CreatePathGeometry(path.GetAddressOf())) || !path) ThrowEngineError(ErrorLibrary);
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(sink.GetAddressOf())) || !sink) ThrowEngineError(ErrorLibrary);
  // The members are set only after both calls have succeeded, so a failure above leaves no
  // half-open glyph behind.
  m_path = std::move(path);
  m_sink = std::move(sink);
}

// Can be called at any time: without an open figure it does nothing. MoveTo, ClosePath and
// EndGlyph all rely on this, so a contour the font leaves open is still closed.
void D2DGlyphCache::EndFigure() {
  if (m_figureOpen && m_sink) m_sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  m_figureOpen = false;
}

void D2DGlyphCache::MoveTo(double x, double y) {
  if (!m_sink) return;
  EndFigure();
  m_sink->BeginFigure(Point(x, y), D2D1_FIGURE_BEGIN_FILLED);
  m_figureOpen = true;
}

void D2DGlyphCache::LineTo(double x, double y) {
  // Segments that arrive before a MoveTo or after a ClosePath are dropped. Passing them on would
  // put the sink in an error state and cost the whole glyph when it is closed.
  if (m_figureOpen) m_sink->AddLine(Point(x, y));
}

void D2DGlyphCache::QuadTo(double cx, double cy, double x, double y) {
  if (m_figureOpen) m_sink->AddQuadraticBezier({Point(cx, cy), Point(x, y)});
}

void D2DGlyphCache::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (m_figureOpen) m_sink->AddBezier({Point(x1, y1), Point(x2, y2), Point(x3, y3)});
}

void D2DGlyphCache::ClosePath() { EndFigure(); }

void D2DGlyphCache::EndGlyph() {
  if (!m_sink) return;
  // Direct2D refuses to close a sink that still has an open figure, so the last contour ends here.
  EndFigure();
  // Overlapping contours (accents laid over a base, variable-font outlines) must not cancel
  // each other out: glyphs fill with the non-zero rule, as every font format intends.
  m_sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  const HRESULT closed = m_sink->Close();
  m_sink = nullptr;
  TComPtr<ID2D1PathGeometry> path = std::move(m_path);
  // A sink that reports misuse leaves an unusable path: the glyph stays empty.
  m_geometries[m_glyph] = SUCCEEDED(closed) ? std::move(path) : nullptr;
}

// A null return means the glyph was not built yet. A pointer to a null geometry means it was built
// and is empty, so callers must test both levels.
TComPtr<ID2D1PathGeometry>* D2DGlyphCache::Find(uint16_t glyph) {
  auto it = m_geometries.find(glyph);
  return it == m_geometries.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// CPDFFonts

CPDFFonts::CPDFFonts(int32_t fontMode) : m_fontMode(fontMode) {}

CPDFFonts::~CPDFFonts() = default;

// Setting the same factory again keeps the caches. A null factory is accepted, but
// GetGlyphGeometry then raises ErrorInvalidUse.
void CPDFFonts::SetFactory(ID2D1Factory* factory) {
  if (factory == m_factory.Get()) return;
  // Geometries belong to their factory: a new one starts new caches.
  m_glyphCaches.clear();
  m_factory = factory;
}

// Returns 1 when the text is to be drawn from `program` and 0 when a face serves. Both outputs are
// cleared first, and `program` can still be null with a result of 1, when neither the embedded nor
// the substitute file is usable or there is no font.
int32_t CPDFFonts::ChooseFace(PDF::CFont* font, bool outlineWanted, IDWriteFontFace** face,
                              ISmartPtr<IFontFile>& program) {
  if (face) *face = nullptr;
  program = nullptr;
  if (!font) return 1;

  ISmartPtr<IFontFile> embedded;
  font->GetFontFile(embedded, false, true);
  if (embedded && !embedded->IsValid()) embedded = nullptr;
  bool outlines = false;
  // Mode 0 asks for outlines in every case and mode 2 only when the caller wants them. Other modes
  // also ask for them when the font embeds a valid program. In mode 2 an embedded program is
  // therefore passed over unless outlines are wanted.
  if (m_fontMode == 0) {
    outlines = true;
  } else if (m_fontMode == 2) {
    outlines = outlineWanted;
  } else {
    outlines = embedded || outlineWanted;
  }

  ISmartPtr<IFontFile> substitute;
  if (outlines) {
    if (embedded) {
      program = std::move(embedded);
      return 1;
    }
    font->GetFontFile(substitute, true, false);
    if (substitute && substitute->IsValid()) {
      program = std::move(substitute);
      return 1;
    }
    substitute = nullptr;
  }

  if (m_faces.count(font->GetDictionary())) return 0;

  bool custom = false;
  if (FindSystemFace(font, static_cast<uint32_t>(font->GetStyle()), face, custom)) {
    m_faces[font->GetDictionary()] = custom ? 1 : 0;
    return 0;
  }
  if (!substitute) font->GetFontFile(substitute, true, false);
  if (substitute && substitute->IsValid()) {
    OS::CFontCollection* collection = nullptr;
    GetCollection(collection, nullptr);
    if (collection) RegisterEmbeddedFont(collection, font);
    // The collection gave no face: the program's outlines draw the text.
    program = std::move(substitute);
  }
  return 1;
}

TComPtr<ID2D1PathGeometry>& CPDFFonts::GetGlyphGeometry(IFontFile* program, uint16_t glyph, double advance) {
  // A null program, which ChooseFace can produce, has to be filtered out before this call.
  if (!m_factory || !program) ThrowEngineError(ErrorInvalidUse);
  GlyphCacheEntry& entry = m_glyphCaches[program];
  if (!entry.cache || entry.cache->GetType() != D2DGlyphCache::kKind) {
    entry.program.Assign(program);
    entry.cache = MakeRef<D2DGlyphCache>(m_factory.Get());
  }
  D2DGlyphCache* cache = entry.cache.Get();
  // Empty glyphs hit as well, because EndGlyph stores a null geometry for them, so an outline that
  // failed is not built again on each use.
  if (TComPtr<ID2D1PathGeometry>* hit = cache->Find(glyph)) return *hit;
  // The advance is passed on for multiple master programs alone; for others, and for an advance
  // that is not finite, the hint is 0.
  const double hint = program->IsMultipleMaster() && std::isfinite(advance) ? advance : 0;
  program->BuildGlyph(glyph, cache, hint);
  return cache->Slot(glyph);
}

D2DGlyphCache* CPDFFonts::FindGlyphCache(IFontFile* program) const {
  auto it = m_glyphCaches.find(program);
  return it == m_glyphCaches.end() ? nullptr : it->second.cache.Get();
}

PDF::Content::IContentStream* CPDFFonts::GetGlyphProcedure(PDF::IStreamObject* procedure) {
  if (!procedure) return nullptr;
  // A null entry is a valid answer too: it marks a procedure whose parsing raised, and callers get
  // null for it from then on.
  auto found = m_glyphProcedures.find(procedure);
  if (found != m_glyphProcedures.end()) return found->second.Get();
  // Entered empty first: a procedure whose data raises is not read again.
  ISmartPtr<PDF::Content::CContentStream>& slot = m_glyphProcedures[procedure];
  ISmartPtr<PDF::Content::CContentStream> content = MakeRef<PDF::Content::CContentStream>(2u);
  // A procedure without data is not an error: it is stored as a content stream with nothing parsed
  // into it.
  if (procedure->GetData()) content->Parse(procedure, procedure->GetDictionary("Resources"));
  slot = std::move(content);
  return slot.Get();
}

// Faces and collections are made by the text layer's factory; where it has none, no installed
// or application font gives a face and there is no collection to add streams to.
bool CPDFFonts::FindSystemFace(PDF::CFont*, uint32_t, IDWriteFontFace** face, bool& custom) {
  if (face) *face = nullptr;
  custom = false;
  return false;
}

void CPDFFonts::GetCollection(OS::CFontCollection*& collection, PDF::IDocument*) {
  collection = m_collection;
}

bool CPDFFonts::RegisterEmbeddedFont(OS::CFontCollection*, PDF::CFont*) { return false; }

bool CPDFFonts::RegisterCustomFont(OS::CFontCollection*, const char16_t*, uint32_t, PDF::CFont*) {
  return false;
}

IDWriteTextFormat* CPDFFonts::GetTextFace(PDF::CFont*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace TQ::Graphics
