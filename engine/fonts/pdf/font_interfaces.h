#pragma once
// The interfaces of PDF font objects: the font of one font dictionary (IFont, IFontEx), the
// objects it owns that turn character codes into glyphs and text (IFontEncoding) and into
// advances (IGlyphMetrics), and a collection of font dictionaries (IFonts).
//
// Character codes travel as unsigned integers with the code's first byte in the lowest eight
// bits: the two bytes 0x12 0x34 are the value 0x3412; a simple font's code is the byte itself.

#include <cstdint>
#include <string_view>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {

class IStream;

namespace PDF {

class IGlyphMetrics;
class CConvert2PDFAContext;

// Font kinds: one bit each, so that callers test sets of kinds.
enum FontKind : int32_t {
  FontKindUnknown = 0,
  FontKindType1 = 1,
  FontKindTrueType = 2,
  FontKindType3 = 4,
  FontKindCIDType0 = 8,
  FontKindCIDType2 = 16,
};

// Styles found in a font name's suffix.
enum FontNameStyle : int32_t {
  FontStyleNone = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
};

// Character collections that a composite font's name and substitutes depend on.
enum FontOrderingCode : int32_t {
  OrderingNone = 0,
  OrderingJapan1 = 1,
  OrderingJapan2 = 2,
  OrderingKorea1 = 3,
  OrderingGB1 = 4,
  OrderingCNS1 = 5,
};

// Chooses the codes that text added to a page is written with, and finishes the font dictionary
// afterwards; made by IFontEx::CreateFontBuilder (font_builders.h).
class IFontBuilder : public IRefObject {
 public:
  // A simple font's one-byte code for a UTF-16 value, remembered for Finish; 0 when the
  // encoding has none. Composite fonts answer 0.
  virtual uint32_t AddChar(char16_t unicode) = 0;
  // A composite font's codes for `glyphCount` glyph ids: two bytes each, high byte first,
  // appended to `out`. `unicodes` (may be shorter, or null) gives each glyph's character where
  // known. Simple fonts do nothing.
  virtual void AddGlyphs(const char16_t* unicodes, uint32_t unicodeCount, const uint16_t* glyphs,
                         uint32_t glyphCount, AString& out) = 0;
  // Writes the widths and maps of what was added; with `embed` also the subset of the program.
  virtual void Finish(bool embed) = 0;

 protected:
  ~IFontBuilder() = default;
};

// Turns character codes into glyphs and Unicode text and back. Owned by its font object, which
// destroys it with Destroy; nothing here raises for damaged font data.
class IFontEncoding {
 public:
  // Reads the code at `cursor`; returns the position after it, or null at the end (or when the
  // bytes form no code).
  virtual const uint8_t* NextCode(const uint8_t* cursor, const uint8_t* end, uint32_t& code) = 0;
  // Appends the code's text; false when the code has none. `raw` skips the clean-up of text
  // from a ToUnicode map.
  virtual bool GetUnicode(uint32_t code, WString& text, bool raw) = 0;
  // The glyph id in the font program, 0 when none.
  virtual uint16_t GetGlyph(uint32_t code) = 0;
  // A code for a UTF-16 unit (or, for composite fonts with `byGlyph`, for a glyph id); the byte
  // count is 0 when there is none.
  virtual uint32_t FindCode(uint32_t value, int32_t& byteCount, bool byGlyph) = 0;
  // The bytes that show `text`; false when some character has no code.
  virtual bool EncodeText(std::u16string_view text, AString& bytes, bool byGlyph) = 0;
  virtual bool CanShowText(std::u16string_view text, IGlyphMetrics* metrics, bool byGlyph) = 0;
  // True when every code of `bytes` has a glyph and, with metrics, a width other than 0.
  virtual bool CanShowCodes(std::string_view bytes, IGlyphMetrics* metrics) = 0;
  virtual bool CanShowCode(uint32_t code, IGlyphMetrics* metrics) = 0;
  // Adds the width of each code's glyph, the lowest code winning.
  virtual void CollectGlyphWidths(FontWidthMap& widths, IGlyphMetrics* metrics) = 0;
  // UTF-16 value → glyph id for a new character map of the program.
  virtual void BuildUnicodeGlyphMap(FontGlyphMap& map) = 0;
  // Glyph ids are looked up again (the font's program was replaced).
  virtual void ResetGlyphCache() = 0;
  virtual void Destroy() = 0;

 protected:
  ~IFontEncoding() = default;
};

// Advances and vertical origins of codes, in units of the font size (1.0 = one unit). Owned by
// its font object, which destroys it with Destroy.
class IGlyphMetrics {
 public:
  virtual bool IsVertical() = 0;
  // The advance of the code; for vertical writing the vertical advance, normally negative.
  virtual double GetWidth(uint32_t code) = 0;
  virtual double GetAverageWidth() = 0;
  // The glyph origin for vertical writing (0, 0 for simple fonts).
  virtual void GetPositionVector(uint32_t code, double& vx, double& vy) = 0;
  virtual double GetDescentRatio() = 0;
  virtual void Destroy() = 0;

 protected:
  ~IGlyphMetrics() = default;
};

// The font of one font dictionary as text code and the public wrappers see it.
class IFont : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  // The format of the loaded program (FontFormatCode), or before loading the one the
  // dictionary suggests.
  virtual int32_t GetProgramFormat() = 0;
  virtual bool IsEmbedded() = 0;
  virtual bool IsSubset() = 0;
  virtual bool IsSymbolic() = 0;
  virtual int32_t GetStyle() = 0;
  virtual ISmartPtr<IStr> GetName() = 0;
  // The Encoding name or the BaseEncoding of the Encoding dictionary; none otherwise.
  virtual ISmartPtr<IStr> GetBaseEncodingName() = 0;
  virtual bool HasDifferences() = 0;
  // Embeds the glyphs the document's pages show with this font; true when every step succeeded.
  virtual bool EmbedUsedGlyphs() = 0;
  // Embeds the whole program of a font that is not embedded; false for an embedded font.
  virtual bool EmbedProgram() = 0;
  // The family and PostScript name of the program that draws the font, or none.
  virtual ISmartPtr<IStr> GetProgramName() = 0;

 protected:
  ~IFont() = default;
};

class IFontEx : public IFont {
 public:
  // The font program, or none. Without `allowFallback` only what the document (and the standard
  // fonts) supply is loaded; with `strict` as well, a program found by an earlier request with
  // fallbacks is not handed out.
  virtual void GetFontFile(ISmartPtr<IFontFile>& result, bool allowFallback, bool strict) = 0;
  // Replaces the cached program; none makes the next request load it again.
  virtual void SetFontFile(IFontFile* program) = 0;
  // A new memory stream with the program written as TrueType, or none.
  virtual ISmartPtr<IStream> WriteAsTrueType() = 0;
  // Created on first request and owned by the font.
  virtual IFontEncoding* GetEncoding() = 0;
  virtual IGlyphMetrics* GetGlyphMetrics() = 0;
  virtual bool Embed(FontGlyphMap* usedGlyphs, const FontWidthMap* widths, bool subset) = 0;
  virtual bool UpdateWidths(const FontGlyphMap* usedGlyphs) = 0;
  virtual void RepairForPDFA(CConvert2PDFAContext* context, const FontGlyphMap* usedGlyphs) = 0;
  virtual ISmartPtr<IFontBuilder> CreateFontBuilder() = 0;
  // A platform family that can stand in for the font, with a score of how well it matches
  // (0: none; the name is then left as it was).
  virtual int32_t MatchSystemFont(WString& name) = 0;
  // The descriptor's Ascent and Descent / 1000; false when either is missing.
  virtual bool GetAscentDescent(double& ascent, double& descent) = 0;
  virtual bool IsComposite() = 0;
  virtual bool IsEmbeddingForced() = 0;
  virtual void ForceEmbedding() = 0;

 protected:
  ~IFontEx() = default;
};

// The font dictionaries a resource walk found.
class IFonts : public IRefObject {
 public:
  virtual uint32_t GetCount() = 0;
  // The font of the dictionary at `index`, with a reference for the caller; ErrorInvalidParam
  // past the end.
  virtual ISmartPtr<IFontEx> GetFont(uint32_t index) = 0;

 protected:
  ~IFonts() = default;
};

}  // namespace PDF
}  // namespace TQ
