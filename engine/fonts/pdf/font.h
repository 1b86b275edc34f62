#pragma once
// The font object of one PDF font dictionary (CFont) and the collection of the font dictionaries
// a resource walk found (CFonts).
//
// A font object is attached to its dictionary as the dictionary's document object: it is made
// the first time somebody asks for the dictionary's font (CFont::FromDictionary) and found
// again afterwards, so each font program is read once per document. Its encoding, glyph
// metrics and program are made on first request and kept.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CFontProgramCache;
class IDictionary;
class IName;
class IStreamObject;
struct FontSubsetSource;

class CFont final : public CDocObjectT<IFontEx> {
 public:
  // Where the held program came from.
  enum ProgramSource : int32_t {
    SourceNone = 0,
    SourceEmbedded = 1,
    SourceStandard = 2,
    SourceSystem = 3,
    SourceMultipleMaster = 4,
  };

  // The document-object kind of font objects.
  static constexpr int32_t kKind = 15;
  // A font program larger than this (decoded) is not read: the font falls back as if it had
  // none.
  static constexpr uint64_t kMaxProgramSize = uint64_t{64} << 20;

  // The font of `dictionary`, made and attached on first request; null for null. No reference
  // is added: the dictionary owns the object. A dictionary holding another kind of document
  // object raises ErrorInvalidFormat.
  static CFont* FromDictionary(IDictionary* dictionary);
  // Attaches itself to `dictionary` (ErrorInvalidUse for null), which takes over the object's
  // reference. Callers go through FromDictionary, which also sends the CJK report.
  explicit CFont(IDictionary* dictionary);

  int32_t GetType() const override { return kKind; }

  // IFont
  int32_t GetKind() override { return m_kind; }
  int32_t GetProgramFormat() override { return m_format; }
  bool IsEmbedded() override;
  bool IsSubset() override;
  bool IsSymbolic() override;
  int32_t GetStyle() override { return m_style; }
  ISmartPtr<IStr> GetName() override;
  ISmartPtr<IStr> GetBaseEncodingName() override;
  bool HasDifferences() override;
  bool EmbedUsedGlyphs() override;
  bool EmbedProgram() override;
  ISmartPtr<IStr> GetProgramName() override;

  // IFontEx
  void GetFontFile(ISmartPtr<IFontFile>& result, bool allowFallback, bool strict) override;
  void SetFontFile(IFontFile* program) override;
  ISmartPtr<IStream> WriteAsTrueType() override;
  IFontEncoding* GetEncoding() override;
  IGlyphMetrics* GetGlyphMetrics() override;
  bool Embed(FontGlyphMap* usedGlyphs, const FontWidthMap* widths, bool subset) override;
  bool UpdateWidths(const FontGlyphMap* usedGlyphs) override;
  void RepairForPDFA(CConvert2PDFAContext* context, const FontGlyphMap* usedGlyphs) override;
  ISmartPtr<IFontBuilder> CreateFontBuilder() override;
  int32_t MatchSystemFont(WString& name) override;
  bool GetAscentDescent(double& ascent, double& descent) override;
  // The CIDSet of a subset composite font (a `baseFont` with a subset tag) for the conversion's
  // level: written at the PDF/A-1 levels (the CIDs this font's program holds), removed at the
  // PDF/A-2 and PDF/A-3 levels. True when it wrote or removed one; false for other levels, for a name
  // without subset tag and when the program cannot tell which CIDs it holds.
  bool WriteCIDSet(CConvert2PDFAContext* context, IName* baseFont, IDictionary* descriptor);
  bool IsComposite() override { return (m_kind & (FontKindCIDType0 | FontKindCIDType2)) != 0; }
  bool IsEmbeddingForced() override { return m_forceEmbedding; }
  void ForceEmbedding() override { m_forceEmbedding = true; }

  // What the encodings and metrics read.
  // The first dictionary of DescendantFonts for composite fonts, else null.
  IDictionary* GetDescendant();
  // The descendant's FontDescriptor for composite fonts, else the dictionary's own; may be null.
  IDictionary* GetDescriptor();
  // The embedded program's stream (FontFile, FontFile2 or FontFile3), or null.
  IStreamObject* GetProgramStream();
  // The name after clean-up (subset tags and style suffix removed).
  const WString& GetNameText() const { return m_name; }
  int32_t GetOrderingCode() const { return m_ordering; }
  // Registry "-" Ordering of the descendant's CIDSystemInfo (with `supplement`, "-" and the
  // Supplement number); empty for simple fonts and when a part is missing.
  AString GetOrderingName(bool supplement);
  // The Encoding is one of the text encodings (MacRoman, WinAnsi, PDFDoc) without Differences.
  bool HasStandardTextEncoding();
  // Whether the program held came from a fallback (system font or substitute), not from the
  // document or the package.
  bool IsSubstituted() const { return m_substituted; }
  // Where the program held now came from (SourceNone before a request and without a program).
  ProgramSource GetProgramSource() const { return m_program ? m_source : SourceNone; }

  // The document's cache of programs that outlast its pages; null for fonts of documents that keep
  // none.
  CFontProgramCache* GetProgramCache();

  // Drops the encoding and glyph metrics (and with `dropProgram` the program), so that they are
  // read again from the dictionary: run after the dictionary was rewritten.
  void ReloadDictionary(bool dropProgram);

  // Fonts made for typed text (font_subset_source.cpp): the font keeps the program it was made
  // from and every code shown with it, and its embedded program is a subset of that program,
  // written again from it, never from an earlier subset, whenever codes were added; the subset
  // tag, once given, stays. KeepSubsetSource is false (and the font is left as made) for a
  // program that cannot be subset: CFF outlines, Type 1 programs.
  bool KeepSubsetSource(IFontFile* program);
  // The same for a font an earlier write made and a document read back from its file: its
  // embedded program is a subset that is written again from `program` over the same streams.
  // Composite fonts over characters have the CIDs of GetProgramCIDTable; with `glyphIndexed` the
  // CIDs are the program's glyph ids. The caller adds the codes the document already shows.
  bool ResumeSubsetSource(IFontFile* program, bool glyphIndexed);
  // The program kept, or null for fonts that keep none.
  IFontFile* GetSubsetSource() const;
  // Records the codes of a string shown with the font (two bytes each for composite fonts).
  void AddSubsetCodes(std::string_view codes);
  // Writes the subset when codes were added since the last one; true when nothing needed it.
  // Raises the errors of the program writer and the object model.
  bool WriteSubset();

  // The FontStretch name of a width class (1 UltraCondensed .. 9 UltraExpanded; else Normal)
  // and the class of a FontStretch name (5 for anything unknown).
  static const char* FontStretchName(uint32_t widthClass);
  static uint32_t FontStretchClass(std::string_view name);

  // The decoded data of a font stream, or null when the stream cannot be decoded or decodes to
  // more than `limit` bytes; decoding stops at the limit (a compression bomb costs no more).
  // With `truncate`, data beyond the limit is cut off instead of refused.
  static ISmartPtr<IStream> DecodeFontStream(IStreamObject* stream, uint64_t limit, bool truncate);

 private:
  ~CFont() override;

  void ReadKind();
  void ReadName();
  // The CJK report to the document's observer (made by FromDictionary and CFonts::GetFont).
  void ReportCJK();
  // Symbolic for program loading: a standard text encoding counts as not symbolic.
  bool IsSymbolicForProgram();
  void LoadEmbeddedProgram(bool symbolic);
  void LoadSystemFont(bool symbolic);
  void LoadStandardFont();
  void LoadMultipleMasterFont(double stemV, double italicAngle);
  // The same with the stem and italic angle of the font's descriptor.
  void LoadMultipleMasterFont();
  // Whether a stand-in's advances differ from the font's widths for a code that has both.
  bool StandInContradictsWidths(IFontFile* standIn);
  // Holds `program` when it is valid (keeps what was held before otherwise).
  void KeepIfValid(ISmartPtr<IFontFile> program, ProgramSource source);
  // The glyph name of a code of the font of `dictionary` for the Type 3 glyphs (through the
  // simple encoding).
  static AString GlyphNameOf(void* dictionary, uint32_t code);
  // A CIDFontType2 font's CIDToGIDMap on the glyph ids of the program written: with
  // `usedGlyphs`, those of the subset, W (and DW) rebuilt for the CIDs still shown when W holds
  // more than 256 widths; a stand-in program's glyphs are found through the characters.
  void RebuildCIDToGIDMap(const FontGlyphMap* usedGlyphs, IFontFile* program);
  bool HasBaseEncodingOrDifferences(bool& hasBase, bool& hasDifferences, AString* baseName);
  // The PDF/A repair's pieces (pdfa_font_repair.cpp). `present` holds one flag per CID that the
  // final program draws (CID 0 included).
  bool WriteCIDSet(CConvert2PDFAContext* context, IName* baseFont, IDictionary* descriptor,
                   const tq_vector<uint8_t>* present);
  // The CIDs this composite font's program holds; empty when it cannot tell.
  tq_vector<uint8_t> FindPresentCIDs();
  void RepairCMapName(CConvert2PDFAContext* context);
  // A CIDFontType0 font over an identity encoding becomes a CIDFontType2 font; false when it
  // stays as it was. `remap` (the subset's old → new glyph ids) when a subset was written.
  bool ConvertToCIDFontType2(CConvert2PDFAContext* context, const FontGlyphMap* remap);
  // A simple TrueType font becomes a Type 0 font over an identity CMap. `glyphs` are the codes'
  // glyph ids in the program before this repair embedded it; `shown` (may be null) the glyphs
  // the document shows, by those ids.
  void ConvertToType0(CConvert2PDFAContext* context, const uint16_t (&glyphs)[256], const FontGlyphMap* remap,
                      const FontGlyphMap* shown);

  int32_t m_kind = FontKindUnknown;
  int32_t m_format = 0;
  int32_t m_style = FontStyleNone;
  int32_t m_ordering = OrderingNone;
  WString m_name;
  IFontEncoding* m_encoding = nullptr;
  IGlyphMetrics* m_metrics = nullptr;
  // The program state. `m_program` is null or a valid program (only SetFontFile may hand in
  // another): an unreadable embedded program is never held, so every request, in any order,
  // sees the same answer. `m_documentTried` is set once what the document itself supplies (the
  // embedded program, else the standard program of the package) was looked for;
  // `m_fallbackTried` once a request with fallbacks looked further (system font, CJK default
  // family, then the Sans or Serif stand-in: the multiple-master substitute for simple fonts, the
  // installed family for composite ones). Neither step runs twice; SetFontFile(null) clears both.
  // `m_substituted` says the program came from that second step: strict requests without
  // fallbacks then get none.
  ISmartPtr<IFontFile> m_program;
  ProgramSource m_source = SourceNone;
  bool m_documentTried = false;
  bool m_fallbackTried = false;
  bool m_substituted = false;
  bool m_forceEmbedding = false;
  // A program stream Embed has just written again whole, with the bytes it holds decoded: the
  // next load takes them rather than inflating what was deflated a moment before. Dropped once
  // read and whenever the program is dropped.
  IStreamObject* m_writtenStream = nullptr;
  ISmartPtr<IStream> m_writtenData;
  std::unique_ptr<FontSubsetSource> m_subsetSource;

  friend class CFonts;
};

// The font dictionaries a resource walk reported, in the order found; the dictionaries belong
// to the document. Filled by walking resources with the collection as callback.
class CFonts final : public CRefCounter<IFonts>, public IResourceCallback {
 public:
  CFonts() = default;

  uint32_t GetCount() override { return static_cast<uint32_t>(m_fonts.size()); }
  ISmartPtr<IFontEx> GetFont(uint32_t index) override;
  // The dictionary at `index`, or null past the end.
  IDictionary* GetDictionary(uint32_t index) const;

  bool OnFont(IDictionary* font) override;

 private:
  ~CFonts() override = default;

  tq_vector<IDictionary*> m_fonts;
};

}  // namespace PDF
}  // namespace TQ
