#pragma once
// A Type 3 font seen as a font program: its glyphs are the content streams of the font's
// CharProcs, which the code that draws or rewrites content runs itself. As a program it is
// always valid and embedded, has 256 glyphs, no outlines and no metrics of its own.

#include <cstdint>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IStreamObject;

class IType3Glyphs : public IFontFile {
 public:
  // The glyph procedure of a code (through the encoding's glyph name), or null.
  virtual IStreamObject* GetCharProc(uint32_t code) = 0;

 protected:
  ~IType3Glyphs() = default;
};

// Answers the font's glyph names through `encoding`, a function from code to glyph name that
// the font object keeps alive as long as this program.
class CType3Glyphs final : public CRefCounter<IType3Glyphs> {
 public:
  using GlyphNameSource = AString (*)(void* context, uint32_t code);

  // `font` is the Type 3 font dictionary; `names` gives the glyph name of a code; `name` is the
  // font object's name.
  CType3Glyphs(IDictionary* font, GlyphNameSource names, void* context, const WString& name);

  IStreamObject* GetCharProc(uint32_t code) override;

  bool IsValid() override { return true; }
  bool IsMultipleMaster() override { return false; }
  bool IsEmbedded() override { return true; }
  int32_t GetFormat() override { return FontFormatType3; }
  void GetFamilyName(WString& name) override { name = m_name; }
  void GetPostScriptName(WString& name) override { name = m_name; }
  void GetFullName(WString& name) override { name = m_name; }
  uint16_t GlyphIdFromName(uint32_t, const char*, const char16_t*) override { return 0; }
  uint16_t GlyphIdFromCode(uint32_t, bool) override { return 0; }
  uint16_t GetVerticalGlyph(uint16_t) override { return 0; }
  uint16_t GetGlyphCount() override { return 256; }
  bool BuildGlyph(uint32_t, IGlyphBuilder*, double) override { return false; }
  bool GetGlyphNames(tq_set<AString>&) override { return false; }
  bool GetBuiltinEncoding(AString (&)[256]) override { return false; }
  double GetAdvanceWidth(uint32_t) override { return 0; }
  double GetAscent() override { return 0; }
  double GetDescent() override { return 0; }
  double GetLineGap() override { return 0.1; }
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
  int32_t CountMappedCodes(const uint16_t*, uint32_t) override { return 0; }
  void GetCodeRanges(tq_vector<uint16_t>&) override {}
  // There are no program bytes: each writer only releases and clears the holder.
  void WriteTrueType(ISmartPtr<IStream>& holder, const FontWidthMap*, const FontGlyphMap*) override {
    holder = nullptr;
  }
  void WriteFontProgram(ISmartPtr<IStream>& holder, const FontGlyphMap*, const FontWidthMap*) override {
    holder = nullptr;
  }
  void CopyFontProgram(ISmartPtr<IStream>& holder) override { holder = nullptr; }
  IStream* GetStream() override { return nullptr; }

 private:
  ~CType3Glyphs() override = default;

  IDictionary* m_charProcs;
  GlyphNameSource m_names;
  void* m_context;
  WString m_name;
};

}  // namespace PDF
}  // namespace TQ
