#pragma once
// The reader of Compact Font Format programs: bare CFF programs (name-keyed or CID-keyed) and
// the 'CFF ' table of OpenType fonts. Only the first font of the program is used. Glyphs are
// drawn by the charstring interpreters; every structure is read inside the program's bytes and
// a structure that does not fit leaves its part unset.

#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/fonts/programs/charstring_parser.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {

// An INDEX of a CFF program: count, offset size, the position of the offset array and the base
// the offsets count from.
struct CFFIndex {
  uint32_t count = 0;
  uint32_t offSize = 0;
  uint32_t offsets = 0;  // position of the first offset
  uint64_t base = 0;     // position before the first element (offsets start at 1)
  uint64_t end = 0;      // position after the INDEX
  bool valid = false;

  // Reads the INDEX at `pos`; valid stays false when its header or offsets pass the end. CFF2
  // programs count their elements in four bytes (`wideCount`), CFF ones in two.
  static CFFIndex Read(const uint8_t* data, uint32_t length, uint64_t pos, bool wideCount = false);
  // The byte range of element i, cut at the end of the data; false when it cannot be read.
  bool Element(const uint8_t* data, uint32_t length, uint32_t i, uint32_t& start, uint32_t& size) const;
};

// The subroutines of one glyph: the local and global Subrs INDEXes and the bias rule.
class CPSSubrs final : public IPSSubrs {
 public:
  CPSSubrs(const uint8_t* data, uint32_t length, const CFFIndex* local, const CFFIndex* global, bool type2)
      : m_data(data), m_length(length), m_local(local), m_global(global), m_type2(type2) {}

  bool GetSubr(int32_t index, bool global, const uint8_t*& data, uint32_t& length) override;

 private:
  const uint8_t* m_data;
  uint32_t m_length;
  const CFFIndex* m_local;
  const CFFIndex* m_global;
  bool m_type2;
};

class CCFFFont final : public CFontFile, private ICharstringFont {
 public:
  // The program is `length` bytes of `stream` from `offset` (0: to the end); `nameOverride`
  // (null-terminated, may be null) replaces the program's family and PostScript names.
  CCFFFont(IStream* stream, uint64_t offset, uint32_t length, const char16_t* nameOverride);
  ~CCFFFont() override;

  bool IsValid() override { return m_glyphCount != 0; }
  int32_t GetFormat() override { return FontFormatCFF; }
  void GetFamilyName(WString& name) override;
  void GetPostScriptName(WString& name) override;
  uint16_t GlyphIdFromName(uint32_t code, const char* name, const char16_t* unicode) override;
  uint16_t GlyphIdFromCode(uint32_t code, bool allowFullUnicode) override;
  uint16_t GetGlyphCount() override { return m_glyphCount; }
  bool BuildGlyph(uint32_t glyph, IGlyphBuilder* builder, double widthHint) override;
  bool GetGlyphNames(tq_set<AString>& names) override;
  bool GetBuiltinEncoding(AString (&names)[256]) override;
  double GetAdvanceWidth(uint32_t glyph) override;

  bool IsCIDKeyed() const { return m_cidKeyed; }
  // The glyph the charset gives a CID of a CID-keyed program; 0 for a CID it does not name.
  uint16_t GetCIDGlyph(uint32_t cid) const { return cid < m_cidToGlyph.size() ? m_cidToGlyph[cid] : 0; }
  // The glyph matrix of a glyph: its Font DICT's matrix, then the Top DICT's.
  void GetGlyphMatrix(uint32_t glyph, double (&matrix)[6]) const;

 protected:
  double GetMatrixScale() override;

 private:
  enum class DictKind { Top, Font, Private };
  // What a Font DICT (or, for name-keyed fonts, the Top DICT) gives its glyphs.
  struct FontDict {
    CFFIndex subrs;
    double matrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    bool hasMatrix = false;
    double defaultWidth = 0;
    double nominalWidth = 0;
  };

  void ParseDict(uint32_t start, uint32_t end, DictKind kind, FontDict& fd);
  bool StringOfSid(uint32_t sid, const char*& text, uint32_t& size) const;
  void ReadCharset(tq_vector<uint16_t>& sids);
  // The map from glyph name to glyph, built on first use.
  const tq_map<AString, uint16_t, std::less<>>& Names();
  void ReadEncoding(const tq_vector<uint16_t>& sids);
  void ReadCIDMap();
  // Maps `cid` to `glyph`, growing the map past CIDCount where the charset goes beyond it.
  void SetCIDGlyph(uint32_t cid, uint32_t glyph);
  void ReadFontDicts();
  const FontDict& FontDictOf(uint32_t glyph) const;
  bool Charstring(uint32_t glyph, uint32_t& start, uint32_t& size) const;
  bool BuildGlyphPart(uint32_t glyph, IGlyphBuilder* builder, bool own);

  uint32_t FindSeacGlyph(const char* name) override;
  bool BuildSeacPart(uint32_t glyph, IGlyphBuilder* builder, double widthHint) override;

  uint16_t m_glyphCount = 0;
  bool m_cidKeyed = false;
  uint32_t m_cidCount = 8720;
  int32_t m_charstringType = 2;
  bool m_topMatrix = false;
  uint32_t m_charsetOffset = 0;
  uint32_t m_encodingOffset = 0;
  uint32_t m_charStringsPos = 0;
  uint32_t m_fdArrayPos = 0;
  uint32_t m_fdSelectPos = 0;
  CFFIndex m_strings;
  CFFIndex m_globalSubrs;
  CFFIndex m_charStrings;
  CFFIndex m_fdArray;
  FontDict m_top;
  // Font DICTs of CID-keyed programs, by fd (a byte, so at most 256).
  tq_vector<FontDict> m_fontDicts;

  AString m_postScriptName;
  AString m_familyName;
  WString m_nameOverride;
  bool m_hasOverride = false;

  // Name-keyed fonts: the SID of each glyph (0xFFFF: none), and the name map made from it.
  tq_vector<uint16_t> m_sids;
  tq_map<AString, uint16_t, std::less<>> m_names;
  // Built on first use, once, whichever thread asks first.
  std::once_flag m_namesOnce;
  uint16_t m_encoding[256] = {};
  tq_vector<uint16_t> m_cidToGlyph;
};

}  // namespace TQ
