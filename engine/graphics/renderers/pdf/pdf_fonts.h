#pragma once
// How the PDF renderers draw text: from the outlines of the font program, kept as one path
// geometry per glyph (D2DGlyphCache), or through a font face of the text layer (an installed or
// application font of the font's name, or the font's own program in the document's collection).
// CPDFFonts makes that choice per font and keeps the caches for the renderer's lifetime.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

struct IDWriteFontFace;
struct IDWriteTextFormat;

namespace TQ {

namespace OS {
class ICustomFontCollection;
}

namespace PDF {
class CFont;
class CFontProgramCache;
class IDictionary;
class IDOMService;
class IStreamObject;
namespace Content {
class CContentStream;
class IContentStream;
}  // namespace Content
}  // namespace PDF

namespace Graphics {

// The outlines of one font program as path geometries, one per glyph id, built once each. The
// program sends a glyph through the builder operations; coordinates are in em units.
class D2DGlyphCache final : public CRefCounter<IGlyphBuilder> {
 public:
  static constexpr int32_t kKind = 0x500;

  // `factory` makes the path geometries (ErrorInvalidParam for null).
  explicit D2DGlyphCache(ID2D1Factory* factory);

  int32_t GetType() const override { return kKind; }

  // IGlyphBuilder. BeginGlyph raises ErrorLibrary when no path geometry can be made.
  void BeginGlyph(uint32_t glyph) override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void QuadTo(double cx, double cy, double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void ClosePath() override;
  void EndGlyph() override;

  // The slot of a glyph that was built (possibly empty), or null when it never was.
  TComPtr<ID2D1PathGeometry>* Find(uint16_t glyph) {
    const Block* block = m_blocks[glyph >> kBlockBits].get();
    if (!block || !block->present[glyph & kBlockMask]) return nullptr;
    return const_cast<TComPtr<ID2D1PathGeometry>*>(&block->slots[glyph & kBlockMask]);
  }
  // The slot of a glyph, made empty when missing.
  TComPtr<ID2D1PathGeometry>& Slot(uint16_t glyph);
  // The slot of a glyph's outline thickened for a synthetic bold (filled by the caller).
  TComPtr<ID2D1Geometry>& BoldSlot(uint16_t glyph) { return m_bold[glyph]; }
  size_t GetCount() const { return m_count; }
  // About the memory the outlines take (geometry objects, their figures and the slack of their
  // arrays included).
  size_t GetBytes() const { return 2 * m_bytes + m_bold.size() * 1024; }
  ID2D1Factory* GetFactory() const { return m_factory.Get(); }

 private:
  ~D2DGlyphCache() override;

  // Ends the open figure (closed) before a new one or the end of the glyph.
  void EndFigure();
  // Drops a half-built glyph.
  void Abandon();

  TComPtr<ID2D1Factory> m_factory;
  TComPtr<ID2D1PathGeometry> m_path;
  TComPtr<ID2D1GeometrySink> m_sink;
  bool m_figureOpen = false;
  uint16_t m_glyph = 0;
  // The glyphs by id, in blocks made as ids of their range are first built: text asks for a
  // glyph by the thousand a page, and a tree's search is most of what such a lookup costs.
  static constexpr uint32_t kBlockBits = 8;
  static constexpr uint32_t kBlockMask = (1u << kBlockBits) - 1;
  static constexpr uint32_t kBlocks = (1u << 16) >> kBlockBits;
  struct Block {
    std::array<TComPtr<ID2D1PathGeometry>, kBlockMask + 1> slots;
    std::bitset<kBlockMask + 1> present;
  };
  std::array<std::unique_ptr<Block>, kBlocks> m_blocks;
  size_t m_count = 0;
  size_t m_bytes = 0;
  tq_map<uint16_t, TComPtr<ID2D1Geometry>> m_bold;
};

// The glyphs of a face for a font's codes, filled by the text drawing as it meets them: one-byte
// codes (every code of a simple font) in a table, longer ones in a map.
class CFaceGlyphs {
 public:
  // False when the code was not looked up yet.
  bool Find(uint32_t code, uint16_t& glyph) const {
    if (code < kTable) {
      if (!m_known[code]) return false;
      glyph = m_table[code];
      return true;
    }
    auto found = m_map.find(code);
    if (found == m_map.end()) return false;
    glyph = found->second;
    return true;
  }
  void Set(uint32_t code, uint16_t glyph) {
    if (code < kTable) {
      m_table[code] = glyph;
      m_known[code] = true;
    } else {
      m_map[code] = glyph;
    }
  }

 private:
  static constexpr uint32_t kTable = 256;
  std::array<uint16_t, kTable> m_table{};
  std::bitset<kTable> m_known;
  tq_map<uint32_t, uint16_t> m_map;
};

// The font part of the PDF renderer: chooses between outlines and font faces, and caches the
// faces, the text formats and the glyph geometries. Not copyable; one thread at a time.
class CPDFFonts {
 public:
  // `fontMode` 0: always outlines; 2: outlines only for stroked, clipped or pattern-filled
  // text; anything else: outlines for embedded fonts and for such text.
  explicit CPDFFonts(int32_t fontMode);
  ~CPDFFonts();
  CPDFFonts(const CPDFFonts&) = delete;
  CPDFFonts& operator=(const CPDFFonts&) = delete;

  // The factory of the device context, for the glyph geometries.
  void SetFactory(ID2D1Factory* factory);
  ID2D1Factory* GetFactory() const { return m_factory.Get(); }
  int32_t GetFontMode() const { return m_fontMode; }

  // 1 when the font is drawn from outlines, with the program (possibly none) in `program`; 0
  // when a face is given in `face` (or nothing at all could be found).
  int32_t ChooseFace(PDF::CFont* font, bool outlineWanted, IDWriteFontFace** face,
                     ISmartPtr<IFontFile>& program);
  // The cached geometry slot of a glyph of `program`, built on first request; an empty slot when
  // the program has no outline for it. `advance` is passed to programs whose glyphs depend on
  // the width. Raises ErrorInvalidUse without a factory.
  TComPtr<ID2D1PathGeometry>& GetGlyphGeometry(IFontFile* program, uint16_t glyph, double advance);
  // The face of an installed or application-supplied font with the font's name (one reference
  // for the caller); false when there is none. Installed fonts never stand in for Type 1 fonts.
  bool FindSystemFace(PDF::CFont* font, uint32_t styleFlags, IDWriteFontFace** face, bool& custom);
  // The custom font collection shared by the document's renderers (made and handed to the
  // document on first request); null when the text layer makes none.
  void GetCollection(OS::ICustomFontCollection*& collection, PDF::IDOMService* document);
  // Add the font's embedded program, or the application's font `name` in `style` (which picks
  // the face of the family), to the collection under the font object's key; true when a stream
  // was added. The application's program is fetched once per font object and document (the
  // document's font stream map).
  bool RegisterEmbeddedFont(OS::ICustomFontCollection* collection, PDF::CFont* font);
  bool RegisterCustomFont(OS::ICustomFontCollection* collection, const char16_t* name, uint32_t style,
                          PDF::CFont* font);
  // The text format of a font that has a face (ErrorInvalidFormat when it has none), owned by
  // the cache.
  IDWriteTextFormat* GetTextFace(PDF::CFont* font);
  // Whether the font's face is its own program, whose glyph ids the codes map to; the faces of
  // installed and application fonts are reached through the codes' Unicode text.
  bool FaceHasProgramGlyphs(PDF::CFont* font) const;
  // The face's glyphs of the font's codes, filled by the text drawing as it meets them.
  CFaceGlyphs* GetFaceGlyphs(PDF::CFont* font);
  // The document whose collection holds the embedded programs drawn through faces.
  void SetDocument(PDF::IDOMService* document) { m_fontDocument = document; }

  // The glyph cache of a program, or null when none was made yet.
  D2DGlyphCache* FindGlyphCache(IFontFile* program) const;

  // The operators of a Type 3 glyph procedure, read once per renderer. Errors of the data pass
  // on from the first request; later requests for that procedure answer null.
  PDF::Content::IContentStream* GetGlyphProcedure(PDF::IStreamObject* procedure);

 private:
  struct FaceEntry {
    TComPtr<IDWriteFontFace> face;
    // The face came from the document's collection.
    uint8_t fromCollection = 0;
    // Its glyph ids are the program's (the font's embedded program).
    bool programGlyphs = false;
    CFaceGlyphs glyphs;
  };
  int32_t ChooseFaceOf(PDF::CFont* font, bool outlineWanted, IDWriteFontFace** face,
                       ISmartPtr<IFontFile>& program);
  // Hands the glyph caches of the document's programs back to their documents, for the next
  // renderer, and forgets them all.
  void ReturnGlyphCaches();
  // The name of a font object in the collection: the whole address of its dictionary.
  static std::string FontKey(PDF::CFont* font);
  // The document the font belongs to; the renderer's document for a font without one.
  PDF::IDOMService* DocumentOf(PDF::CFont* font) const;
  // The face of the font object's key in the collection, or null.
  IDWriteFontFace* CollectionFace(OS::ICustomFontCollection* collection, PDF::CFont* font,
                                  uint32_t simulations);

  int32_t m_fontMode;
  // Faces and text formats keyed by the font's dictionary.
  tq_map<PDF::IDictionary*, FaceEntry> m_faces;
  // Fonts found to draw from outlines where a face was looked for, with the program (or none):
  // the search is not made again for every string.
  tq_map<PDF::IDictionary*, ISmartPtr<IFontFile>> m_outlineFonts;
  tq_map<PDF::IDictionary*, TComPtr<IDWriteTextFormat>> m_textFaces;
  ISmartPtr<OS::ICustomFontCollection> m_collection;
  PDF::IDOMService* m_fontDocument = nullptr;
  // Keyed by the program's address; the entry holds the program so that the address cannot be
  // reused by another program while the renderer lives.
  struct GlyphCacheEntry {
    ISmartPtr<IFontFile> program;
    ISmartPtr<D2DGlyphCache> cache;
    // The document cache of a program that a font of that document gave: the outlines are taken
    // from there on first use and given back when the renderer ends.
    ISmartPtr<PDF::CFontProgramCache> owner;
  };
  tq_map<IFontFile*, GlyphCacheEntry> m_glyphCaches;
  // The entry of the program asked for last: a run's glyphs come from one program.
  IFontFile* m_lastProgram = nullptr;
  D2DGlyphCache* m_lastCache = nullptr;
  // Null for a procedure whose data could not be read.
  tq_map<PDF::IStreamObject*, ISmartPtr<PDF::Content::CContentStream>> m_glyphProcedures;
  TComPtr<ID2D1Factory> m_factory;
};

}  // namespace Graphics
}  // namespace TQ
