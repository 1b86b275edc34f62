#include "engine/graphics/renderers/pdf/pdf_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_program_cache.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/font_maps.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "platform/fonts/font_service.h"

namespace TQ::Graphics {

namespace {

// Outlines far outside any sensible em (damaged programs) are pinned so that the geometry stays
// finite in 32-bit floats.
float ToFloat(double v) {
  constexpr double kLimit = 1e6;
  if (!(v == v)) return 0;
  return static_cast<float>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

D2D1_POINT_2F Point(double x, double y) { return D2D1::Point2F(ToFloat(x), ToFloat(y)); }

// The installed face of a family (or of the family that serves it here) nearest to a style,
// made straight from its file with the simulations the face lacks: one font file is opened, where
// the system collection reads every installed one.
bool MakeInstalledFace(OS::CDWriteLibrary* library, const WString& family, uint32_t style,
                       IDWriteFontFace** face) {
  IDWriteFactory* factory = library->GetFactory();
  const WString resolved = library->ResolveFamily(family.c_str());
  if (!factory || resolved.empty()) return false;
  std::vector<Platform::InstalledFace> faces =
      Platform::FacesOfFamily(std::u16string(resolved.data(), resolved.size()));
  if (faces.empty()) return false;
  std::sort(faces.begin(), faces.end(),
            [](const Platform::InstalledFace& a, const Platform::InstalledFace& b) {
              return a.file != b.file ? a.file < b.file : a.index < b.index;
            });
  const uint32_t wanted = style & FontStyleMask;
  auto distance = [](uint32_t a, uint32_t b) {
    auto diff = [](uint32_t x, uint32_t y) { return x > y ? x - y : y - x; };
    return diff((a >> 8) & 15, (b >> 8) & 15) * 10000 + diff(a & 0xFF, b & 0xFF) * 100 +
           diff((a >> 12) & 3, (b >> 12) & 3);
  };
  const Platform::InstalledFace* best = &faces.front();
  uint32_t bestDistance = UINT32_MAX;
  for (const Platform::InstalledFace& candidate : faces) {
    const uint32_t d = candidate.style == wanted ? 0
                       : candidate.variable      ? 1
                                                 : distance(candidate.style, wanted) + 2;
    if (d < bestDistance) {
      best = &candidate;
      bestDistance = d;
    }
  }
  const WString path = OS::CSystemTools::Instance()->MultiByteToWide(
      best->file.data(), static_cast<int32_t>(best->file.size()), OS::CodePageUtf8);
  TComPtr<IDWriteFontFile> file;
  bool supported = false;
  DWRITE_FONT_FILE_TYPE fileType{};
  DWRITE_FONT_FACE_TYPE faceType{};
  uint32_t count = 0;
  if (FAILED(factory->CreateFontFileReference(path.c_str(), nullptr, file.ReleaseAndGetAddressOf())) ||
      !file || FAILED(file->Analyze(&supported, &fileType, &faceType, &count)) || !supported ||
      best->index >= count)
    return false;
  // Bold from a weight of 600 up, a slant where the face stands upright.
  uint32_t simulations = 0;
  if ((wanted & 0xFF) >= 12 && (best->style & 0xFF) < 12 && !best->variable)
    simulations |= DWRITE_FONT_SIMULATIONS_BOLD;
  if ((wanted & 0x3000) && !(best->style & 0x3000)) simulations |= DWRITE_FONT_SIMULATIONS_OBLIQUE;
  IDWriteFontFile* files[] = {file.Get()};
  return SUCCEEDED(factory->CreateFontFace(faceType, 1, files, best->index,
                                           static_cast<DWRITE_FONT_SIMULATIONS>(simulations), face)) &&
         *face;
}

// The installed face of a family and style, made once per thread: the renderer of every page
// asks for the same few again, and each would query the font configuration and open the file
// anew. A face is used by one thread at a time, so each thread keeps its own. A face holds its
// whole file in memory: the thread keeps few.
bool InstalledFace(OS::CDWriteLibrary* library, const WString& family, uint32_t style,
                   IDWriteFontFace** face) {
  constexpr size_t kMaxKept = 32;
  thread_local std::map<std::pair<WString, uint32_t>, TComPtr<IDWriteFontFace>> kept;
  const std::pair<WString, uint32_t> key{family, style};
  auto found = kept.find(key);
  if (found == kept.end()) {
    if (kept.size() >= kMaxKept) kept.clear();
    TComPtr<IDWriteFontFace> made;
    if (!MakeInstalledFace(library, family, style, made.ReleaseAndGetAddressOf())) made = nullptr;
    found = kept.emplace(key, std::move(made)).first;
  }
  if (!found->second) return false;
  found->second.CopyTo(face);
  return true;
}

// Embedded programs larger than this are not handed to the text layer.
constexpr uint64_t kMaxFontProgram = uint64_t{64} << 20;

// The simulations that give a face the bold and italic of a font's name.
uint32_t SimulationsOf(int32_t style) {
  return ((style & PDF::FontStyleBold) ? DWRITE_FONT_SIMULATIONS_BOLD : 0) |
         ((style & PDF::FontStyleItalic) ? DWRITE_FONT_SIMULATIONS_OBLIQUE : 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// D2DGlyphCache

D2DGlyphCache::D2DGlyphCache(ID2D1Factory* factory) : m_factory(factory) {
  if (!factory) ThrowEngineError(ErrorInvalidParam);
}

D2DGlyphCache::~D2DGlyphCache() { Abandon(); }

void D2DGlyphCache::Abandon() {
  if (m_sink) {
    m_sink->Close();
    m_sink = nullptr;
  }
  m_path = nullptr;
  m_figureOpen = false;
}

void D2DGlyphCache::BeginGlyph(uint32_t glyph) {
  Abandon();
  m_glyph = static_cast<uint16_t>(glyph);
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(m_factory->CreatePathGeometry(path.GetAddressOf())) || !path) ThrowEngineError(ErrorLibrary);
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(sink.GetAddressOf())) || !sink) ThrowEngineError(ErrorLibrary);
  m_path = std::move(path);
  m_sink = std::move(sink);
}

void D2DGlyphCache::EndFigure() {
  if (m_figureOpen && m_sink) m_sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  m_figureOpen = false;
}

void D2DGlyphCache::MoveTo(double x, double y) {
  if (!m_sink) return;
  m_bytes += 48;
  EndFigure();
  m_sink->BeginFigure(Point(x, y), D2D1_FIGURE_BEGIN_FILLED);
  m_figureOpen = true;
}

void D2DGlyphCache::LineTo(double x, double y) {
  if (!m_figureOpen) return;
  m_bytes += 12;
  m_sink->AddLine(Point(x, y));
}

void D2DGlyphCache::QuadTo(double cx, double cy, double x, double y) {
  if (!m_figureOpen) return;
  m_bytes += 24;
  m_sink->AddQuadraticBezier({Point(cx, cy), Point(x, y)});
}

void D2DGlyphCache::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!m_figureOpen) return;
  m_bytes += 36;
  m_sink->AddBezier({Point(x1, y1), Point(x2, y2), Point(x3, y3)});
}

void D2DGlyphCache::ClosePath() { EndFigure(); }

void D2DGlyphCache::EndGlyph() {
  if (!m_sink) return;
  EndFigure();
  // Overlapping contours (accents laid over a base, variable-font outlines) must not cancel
  // each other out: glyphs fill with the non-zero rule, as every font format intends.
  m_sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  const HRESULT closed = m_sink->Close();
  m_sink = nullptr;
  TComPtr<ID2D1PathGeometry> path = std::move(m_path);
  // A sink that reports misuse leaves an unusable path: the glyph stays empty.
  Slot(m_glyph) = SUCCEEDED(closed) ? std::move(path) : nullptr;
}

TComPtr<ID2D1PathGeometry>& D2DGlyphCache::Slot(uint16_t glyph) {
  std::unique_ptr<Block>& block = m_blocks[glyph >> kBlockBits];
  if (!block) block = std::make_unique<Block>();
  if (!block->present[glyph & kBlockMask]) {
    block->present.set(glyph & kBlockMask);
    ++m_count;
    m_bytes += 160;
  }
  return block->slots[glyph & kBlockMask];
}

// ---------------------------------------------------------------------------------------------
// CPDFFonts

CPDFFonts::CPDFFonts(int32_t fontMode) : m_fontMode(fontMode) {}

CPDFFonts::~CPDFFonts() { ReturnGlyphCaches(); }

void CPDFFonts::ReturnGlyphCaches() {
  m_lastProgram = nullptr;
  m_lastCache = nullptr;
  for (auto& [program, entry] : m_glyphCaches) {
    if (!entry.owner || !entry.cache || entry.cache->GetCount() == 0) continue;
    const size_t bytes = entry.cache->GetBytes();
    // Handed over with this renderer's reference, its only one: the cache counts on one thread.
    entry.owner->KeepAttachment(
        program, ISmartPtr<IRefObject>::Adopt(static_cast<IGlyphBuilder*>(entry.cache.Detach())), bytes);
  }
  m_glyphCaches.clear();
}

void CPDFFonts::SetFactory(ID2D1Factory* factory) {
  if (factory == m_factory.Get()) return;
  // Geometries belong to their factory: a new one starts new caches (the next renderer on the
  // old factory may still use those it gives back).
  ReturnGlyphCaches();
  m_factory = factory;
}

int32_t CPDFFonts::ChooseFace(PDF::CFont* font, bool outlineWanted, IDWriteFontFace** face,
                              ISmartPtr<IFontFile>& program) {
  const int32_t chosen = ChooseFaceOf(font, outlineWanted, face, program);
  // The outlines of a multiple-master program follow the widths of the font drawing them, and
  // fonts of other widths may share the program: those stay with this renderer.
  if (chosen == 1 && program && !program->IsMultipleMaster()) {
    GlyphCacheEntry& entry = m_glyphCaches[program.Get()];
    if (!entry.program) entry.program = program;
    if (!entry.owner && !entry.cache) entry.owner.Assign(font->GetProgramCache());
  }
  return chosen;
}

int32_t CPDFFonts::ChooseFaceOf(PDF::CFont* font, bool outlineWanted, IDWriteFontFace** face,
                                ISmartPtr<IFontFile>& program) {
  if (face) *face = nullptr;
  program = nullptr;
  if (!font) return 1;

  ISmartPtr<IFontFile> embedded;
  font->GetFontFile(embedded, false, true);
  if (embedded && !embedded->IsValid()) embedded = nullptr;
  bool outlines = false;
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

  PDF::IDictionary* key = font->GetDictionary();
  if (auto found = m_faces.find(key); found != m_faces.end()) {
    if (face) found->second.face.CopyTo(face);
    return 0;
  }
  if (auto known = m_outlineFonts.find(key); known != m_outlineFonts.end()) {
    program = known->second;
    return 1;
  }

  FaceEntry entry;
  bool custom = false;
  TComPtr<IDWriteFontFace> made;
  if (FindSystemFace(font, static_cast<uint32_t>(font->GetStyle()), made.ReleaseAndGetAddressOf(), custom)) {
    entry.fromCollection = custom ? 1 : 0;
  } else {
    made = nullptr;
    font->GetFontFile(substitute, true, false);
    if (substitute && !substitute->IsValid()) substitute = nullptr;
    if (!substitute) {
      // No program at all: a system font of the font's own name may still draw it.
      WString name;
      if (font->MatchSystemFont(name) > 0 && !name.empty()) {
        uint32_t style = static_cast<uint32_t>(font->GetStyle());
        if (OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary())
          library->FindFontFace(name, style, made.ReleaseAndGetAddressOf(), nullptr);
      }
    } else {
      OS::ICustomFontCollection* collection = nullptr;
      GetCollection(collection, DocumentOf(font));
      if (collection) {
        const uint32_t simulations = font->IsEmbedded() ? 0 : SimulationsOf(font->GetStyle());
        made = TComPtr<IDWriteFontFace>::Adopt(CollectionFace(collection, font, simulations));
        if (!made && RegisterEmbeddedFont(collection, font))
          made = TComPtr<IDWriteFontFace>::Adopt(CollectionFace(collection, font, simulations));
        entry.fromCollection = made ? 1 : 0;
        entry.programGlyphs = made != nullptr;
      }
    }
  }
  if (!made) {
    m_outlineFonts[key] = substitute;
    program = std::move(substitute);
    return 1;
  }
  entry.face = made;
  if (face) made.CopyTo(face);
  m_faces[key] = std::move(entry);
  return 0;
}

TComPtr<ID2D1PathGeometry>& CPDFFonts::GetGlyphGeometry(IFontFile* program, uint16_t glyph, double advance) {
  if (!m_factory || !program) ThrowEngineError(ErrorInvalidUse);
  if (program != m_lastProgram) {
    GlyphCacheEntry& entry = m_glyphCaches[program];
    if (!entry.cache || entry.cache->GetType() != D2DGlyphCache::kKind) {
      entry.program.Assign(program);
      if (entry.owner) {
        // The outlines an earlier renderer of the document built from this program.
        if (IRefObject* left = entry.owner->TakeAttachment(program).Detach()) {
          auto* cache = dynamic_cast<D2DGlyphCache*>(left);
          if (cache && cache->GetFactory() == m_factory.Get()) {
            entry.cache = ISmartPtr<D2DGlyphCache>::Adopt(cache);
          } else {
            left->Release();
          }
        }
      }
      if (!entry.cache) entry.cache = MakeRef<D2DGlyphCache>(m_factory.Get());
    }
    m_lastProgram = program;
    m_lastCache = entry.cache.Get();
  }
  D2DGlyphCache* cache = m_lastCache;
  if (TComPtr<ID2D1PathGeometry>* hit = cache->Find(glyph)) return *hit;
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
  auto found = m_glyphProcedures.find(procedure);
  if (found != m_glyphProcedures.end()) return found->second.Get();
  // Entered empty first: a procedure whose data raises is not read again.
  ISmartPtr<PDF::Content::CContentStream>& slot = m_glyphProcedures[procedure];
  ISmartPtr<PDF::Content::CContentStream> content = MakeRef<PDF::Content::CContentStream>(2u);
  if (procedure->GetData()) content->Parse(procedure, procedure->GetDictionary("Resources"));
  slot = std::move(content);
  return slot.Get();
}

PDF::IDOMService* CPDFFonts::DocumentOf(PDF::CFont* font) const {
  PDF::IDictionary* dictionary = font ? font->GetDictionary() : nullptr;
  PDF::IDOMService* document = dictionary ? dictionary->GetDOM() : nullptr;
  return document ? document : m_fontDocument;
}

std::string CPDFFonts::FontKey(PDF::CFont* font) {
  // The whole address: a key of fewer bytes than a pointer could name two fonts at once.
  return OS::CFontCollection::NameOfObject(font->GetDictionary());
}

IDWriteFontFace* CPDFFonts::CollectionFace(OS::ICustomFontCollection* collection, PDF::CFont* font,
                                           uint32_t simulations) {
  const std::string key = FontKey(font);
  return collection->CreateFontFace(key.data(), static_cast<uint32_t>(key.size()), simulations, 0, true);
}

bool CPDFFonts::FindSystemFace(PDF::CFont* font, uint32_t styleFlags, IDWriteFontFace** face, bool& custom) {
  if (face) *face = nullptr;
  custom = false;
  if (!font || !face) return false;
  const WString& name = font->GetNameText();
  if (name.empty()) return false;
  CApp* app = CApp::Instance();
  WString family;
  uint32_t style = styleFlags;
  bool usedCustom = false;
  // An installed font never stands in for a Type 1 program: its glyph set and metrics differ
  // from what such documents were made with. The codes of a composite font that embeds its
  // program name that program's glyphs, which an installed font of the same name need not have,
  // and often carry no text to map by. Such fonts ask the application's fonts alone, which also
  // spares reading the names of every installed font.
  const int32_t kind = font->GetKind();
  const bool installedServes = kind != PDF::FontKindType1 && kind != PDF::FontKindCIDType0 &&
                               !(font->IsComposite() && font->IsEmbedded());
  if (installedServes) {
    if (!app->ResolvePostScriptName(name.c_str(), family, style, false, usedCustom)) return false;
  } else {
    if (!app->FindFontByPostScriptName(name.c_str(), family, style, true, false)) return false;
    usedCustom = true;
  }
  if (!usedCustom) {
    if (app->RequestFont(family, style, 1 | 4) <= 0 || family.empty()) return false;
    OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
    return library && InstalledFace(library, family, style, face);
  }
  OS::ICustomFontCollection* collection = nullptr;
  GetCollection(collection, DocumentOf(font));
  if (!collection) return false;
  TComPtr<IDWriteFontFace> made = TComPtr<IDWriteFontFace>::Adopt(CollectionFace(collection, font, 0));
  if (!made && RegisterCustomFont(collection, family.c_str(), style, font))
    made = TComPtr<IDWriteFontFace>::Adopt(CollectionFace(collection, font, 0));
  if (!made) return false;
  *face = made.Detach();
  custom = true;
  return true;
}

void CPDFFonts::GetCollection(OS::ICustomFontCollection*& collection, PDF::IDOMService* document) {
  if (!m_collection && document) {
    if (IRefObject* shared = document->GetFontCollection())
      m_collection.Assign(static_cast<OS::ICustomFontCollection*>(shared));
  }
  if (!m_collection) {
    OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
    try {
      if (library)
        m_collection = ISmartPtr<OS::ICustomFontCollection>::Adopt(library->CreateFontCollection());
    } catch (const CException& e) {
      // A text layer without collections draws every font from outlines.
      if (e.GetCode() != ErrorNotImplemented) throw;
    }
    if (m_collection && document) document->SetFontCollection(m_collection.Get());
  }
  collection = m_collection.Get();
}

bool CPDFFonts::RegisterEmbeddedFont(OS::ICustomFontCollection* collection, PDF::CFont* font) {
  if (!collection || !font) return false;
  PDF::IStreamObject* stream = font->GetProgramStream();
  if (!stream) return false;
  ISmartPtr<IStream> data = PDF::CFont::DecodeFontStream(stream, kMaxFontProgram, false);
  if (!data || data->GetSize() == 0) return false;
  const std::string key = FontKey(font);
  collection->AddFont(key.data(), static_cast<uint32_t>(key.size()), data.Get());
  return true;
}

bool CPDFFonts::RegisterCustomFont(OS::ICustomFontCollection* collection, const char16_t* name,
                                   uint32_t style, PDF::CFont* font) {
  if (!collection || !name || !font) return false;
  // The application hands out a copy of the whole program on every request: the document keeps
  // the one it gave for this font object.
  PDF::IDOMService* document = DocumentOf(font);
  tq_map<PDF::IDictionary*, ISmartPtr<IStream>>* streams = document ? document->GetFontStreamMap() : nullptr;
  ISmartPtr<IStream> data;
  if (streams) {
    if (auto known = streams->find(font->GetDictionary()); known != streams->end()) data = known->second;
  }
  if (!data) {
    CApp::Instance()->GetCustomFontStream(data, name, style);
    if (!data || data->GetSize() == 0) return false;
    if (streams) (*streams)[font->GetDictionary()] = data;
  }
  const std::string key = FontKey(font);
  collection->AddFont(key.data(), static_cast<uint32_t>(key.size()), data.Get());
  return true;
}

bool CPDFFonts::FaceHasProgramGlyphs(PDF::CFont* font) const {
  if (!font) return false;
  auto found = m_faces.find(font->GetDictionary());
  return found != m_faces.end() && found->second.programGlyphs;
}

CFaceGlyphs* CPDFFonts::GetFaceGlyphs(PDF::CFont* font) {
  auto found = font ? m_faces.find(font->GetDictionary()) : m_faces.end();
  return found == m_faces.end() ? nullptr : &found->second.glyphs;
}

IDWriteTextFormat* CPDFFonts::GetTextFace(PDF::CFont* font) {
  if (!font) ThrowEngineError(ErrorInvalidFormat);
  PDF::IDictionary* dictionary = font->GetDictionary();
  if (auto cached = m_textFaces.find(dictionary); cached != m_textFaces.end()) return cached->second.Get();
  auto found = m_faces.find(dictionary);
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (found == m_faces.end() || !found->second.face || !library || !library->GetFactory())
    ThrowEngineError(ErrorInvalidFormat);
  TComPtr<IDWriteTextFormat> format;
  bool made = false;
  if (found->second.fromCollection) {
    const std::string key = FontKey(font);
    made = library->CreateTextFormatInCollection(
        static_cast<OS::CFontCollection*>(m_collection.Get()), found->second.face.Get(), key.data(),
        static_cast<uint32_t>(key.size()), format.ReleaseAndGetAddressOf());
  } else {
    made = library->CreateTextFormatForFontFace(found->second.face.Get(), format.ReleaseAndGetAddressOf(),
                                                nullptr);
  }
  if (made && format) format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 0, 0);
  // Entered also when nothing was made, so that a font is not tried again.
  TComPtr<IDWriteTextFormat>& slot = m_textFaces[dictionary];
  slot = made ? format : nullptr;
  return slot.Get();
}

}  // namespace TQ::Graphics
