#pragma once
// The one interface of every font program the engine reads (IFontFile), the interface that
// receives glyph outlines (IGlyphBuilder), the base class holding a program's bytes (CFontFile)
// and the factory for programs of unknown format.
//
// Units: every metric and every outline coordinate that crosses these interfaces is in em units
// (1.0 = the em); a caller scales by the font size itself.

#include <atomic>
#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

// Program formats answered by IFontFile::GetFormat.
enum FontFormatCode : int32_t {
  FontFormatType1 = 1,
  FontFormatCFF = 2,  // a bare CFF program, CID-keyed ones included
  FontFormatType3 = 3,
  FontFormatTrueType = 4,
  FontFormatOpenTypeCFF = 5,  // an sfnt file whose outlines are in a 'CFF ' table
};

// Advance widths in em units by glyph id.
using FontWidthMap = tq_map<uint16_t, double>;
// 16-bit code → glyph id (a new cmap), or old glyph id → new glyph id (a subset).
using FontGlyphMap = tq_map<uint16_t, uint16_t>;

// Receives the outline of one glyph. Every MoveTo starts a new closed contour; EndGlyph closes
// the last one. TrueType outlines use MoveTo, LineTo and QuadTo and return to each contour's
// start with a segment; CFF outlines use MoveTo, LineTo and CurveTo; Type 1 outlines also send
// ClosePath for each closepath of the charstring.
class IGlyphBuilder : public IRefObject {
 public:
  virtual void BeginGlyph(uint32_t glyph) = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void QuadTo(double cx, double cy, double x, double y) = 0;
  virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual void ClosePath() = 0;
  virtual void EndGlyph() = 0;

 protected:
  ~IGlyphBuilder() = default;
};

// A font program. Programs never raise errors for malformed data: a reader that cannot use its
// program answers IsValid false, and lookups into missing or truncated tables answer 0, false or
// an empty name.
class IFontFile : public IRefObject {
 public:
  // Read, and holds at least one glyph.
  virtual bool IsValid() = 0;
  virtual bool IsMultipleMaster() = 0;
  virtual bool IsEmbedded() = 0;
  virtual int32_t GetFormat() = 0;
  virtual void GetFamilyName(WString& name) = 0;
  virtual void GetPostScriptName(WString& name) = 0;
  // The full face name ("Liberation Sans Bold Italic"); programs without one answer their
  // PostScript name.
  virtual void GetFullName(WString& name) = 0;
  // The glyph of a simple font's code given with its glyph name (may be null) and, where known,
  // its Unicode value (null otherwise); 0 = none.
  virtual uint16_t GlyphIdFromName(uint32_t code, const char* name, const char16_t* unicode) = 0;
  virtual uint16_t GlyphIdFromCode(uint32_t code, bool allowFullUnicode) = 0;
  virtual uint16_t GetVerticalGlyph(uint16_t glyph) = 0;
  virtual uint16_t GetGlyphCount() = 0;
  // Sends the glyph's outline: BeginGlyph once, the contours, EndGlyph once. False, with nothing
  // sent, when the glyph does not exist or cannot be read. The width hint serves multiple-master
  // programs only.
  virtual bool BuildGlyph(uint32_t glyph, IGlyphBuilder* builder, double widthHint) = 0;
  // Adds every glyph name; false for programs without names.
  virtual bool GetGlyphNames(tq_set<AString>& names) = 0;
  // The glyph name of each code of the program's own encoding; false when it has none (or uses
  // a standard one).
  virtual bool GetBuiltinEncoding(AString (&names)[256]) = 0;
  virtual double GetAdvanceWidth(uint32_t glyph) = 0;
  virtual double GetAscent() = 0;
  // Below the baseline: negative (or 0) for every kind of program.
  virtual double GetDescent() = 0;
  virtual double GetLineGap() = 0;
  virtual double GetLineHeight(double size) = 0;
  virtual tq_rect GetBBox() = 0;
  virtual uint16_t GetWeight() = 0;
  virtual uint16_t GetWidthClass() = 0;
  virtual bool IsItalic() = 0;
  virtual double GetItalicAngle() = 0;
  virtual double GetAvgCharWidth() = 0;
  virtual double GetStrikeoutPosition() = 0;
  virtual double GetStrikeoutSize() = 0;
  virtual bool HasUnicodeCmap() = 0;
  virtual int32_t CountMappedCodes(const uint16_t* codes, uint32_t count) = 0;
  // Appends (first, last) code pairs.
  virtual void GetCodeRanges(tq_vector<uint16_t>& ranges) = 0;
  // The writers take over the holder's stream: they write to it, then release it and clear the
  // holder.
  virtual void WriteTrueType(ISmartPtr<IStream>& holder, const FontWidthMap* widths,
                             const FontGlyphMap* codeToGlyph) = 0;
  virtual void WriteFontProgram(ISmartPtr<IStream>& holder, const FontGlyphMap* usedGlyphs,
                                const FontWidthMap* widths) = 0;
  // The program's bytes as they were read (before any decryption).
  virtual void CopyFontProgram(ISmartPtr<IStream>& holder) = 0;
  // The held stream; no reference is added.
  virtual IStream* GetStream() = 0;

 protected:
  ~IFontFile() = default;
};

// Holds the bytes of one program: a view of the stream's own buffer, or, when the stream keeps
// none or the reader needs to change the bytes (Type 1 decrypts in place), a private copy in a
// memory stream of its own. The defaults of the operations are those of CFF and Type 1 programs.
// A program may be drawn by several renderers on their own threads (the fonts of one document
// share the standard programs), so its count is atomic, and every reader guards the state it
// builds on first use (Type 1 decryption, the CFF name map, the post-table names): a reader's
// queries may run on several threads at once. Set-up calls that change what a program answers
// (SelectVariation) are made before the program is handed to anybody else.
class CFontFile : public CSharedRefCounter<IFontFile> {
 public:
  bool IsMultipleMaster() override { return false; }
  bool IsEmbedded() override { return true; }
  void GetFullName(WString& name) override { GetPostScriptName(name); }
  uint16_t GetVerticalGlyph(uint16_t glyph) override { return glyph; }
  bool GetGlyphNames(tq_set<AString>& names) override { return false; }
  bool GetBuiltinEncoding(AString (&names)[256]) override { return false; }
  double GetAscent() override { return 0; }
  double GetDescent() override { return 0; }
  double GetLineGap() override { return 0.1; }
  // size × (|ascent| + |descent| + |line gap|), never less than size × 1.
  double GetLineHeight(double size) override;
  tq_rect GetBBox() override { return tq_rect(0, 0, 0, 0); }
  uint16_t GetWeight() override { return 400; }
  uint16_t GetWidthClass() override { return 5; }
  bool IsItalic() override { return false; }
  double GetItalicAngle() override { return 0; }
  double GetAvgCharWidth() override { return 0; }
  double GetStrikeoutPosition() override { return 0; }
  double GetStrikeoutSize() override { return 0; }
  bool HasUnicodeCmap() override { return false; }
  int32_t CountMappedCodes(const uint16_t* codes, uint32_t count) override { return 0; }
  void GetCodeRanges(tq_vector<uint16_t>& ranges) override {}
  // Converts the outlines to TrueType glyphs at the program's own units per em (fewer when a
  // glyph would not fit the glyph records' coordinates), under fresh names. The width map serves
  // multiple-master programs only: their glyphs are drawn and advanced at its widths.
  void WriteTrueType(ISmartPtr<IStream>& holder, const FontWidthMap* widths,
                     const FontGlyphMap* codeToGlyph) override;
  // Embeds the program as read (CopyFontProgram).
  void WriteFontProgram(ISmartPtr<IStream>& holder, const FontGlyphMap* usedGlyphs,
                        const FontWidthMap* widths) override;
  void CopyFontProgram(ISmartPtr<IStream>& holder) override;
  IStream* GetStream() override { return m_stream.Get(); }

 protected:
  // The program is `length` bytes of `stream` from `offset`: an offset past the end is clamped
  // to the end; a length of 0, or one reaching past the end, means to the end of the stream.
  CFontFile(IStream* stream, bool privateCopy, uint64_t offset, uint32_t length);
  ~CFontFile() override;

  // The scale of the program's FontMatrix: em units per unit of its charstrings.
  virtual double GetMatrixScale() { return 0.001; }

  // The program's bytes (writable only in a private copy).
  uint8_t* m_data = nullptr;
  uint32_t m_length = 0;

 private:
  ISmartPtr<IStream> m_stream;
  // Kept only when a private copy was made: where the program lies in its source.
  ISmartPtr<IStream> m_source;
  uint64_t m_sourceOffset = 0;
  uint64_t m_sourceLength = 0;
  // Set on the first conversion: the number that tags the converted font's names.
  std::atomic<uint32_t> m_nameTag{0};
};

// The reader for a program of unknown format: TrueType/OpenType (with collections), then Type 1,
// then CFF; none when no reader accepts it. The face index, face name (null: none) and name id
// select a face of a collection; callers pass 0, null and 1. The holder's stream is taken over.
ISmartPtr<IFontFile> CreateFontFile(ISmartPtr<IStream>& holder, uint32_t faceIndex, const char16_t* faceName,
                                    uint16_t nameId);

}  // namespace TQ
