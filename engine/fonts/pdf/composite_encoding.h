#pragma once
// The encoding of composite (Type 0) fonts: codes of one to four bytes through the encoding
// CMap, CIDs to glyphs through the CIDToGIDMap or the program, text from the ToUnicode map or
// the UCS-2 map of the character collection, and codes for text through identity CMaps.

#include <cstdint>
#include <string_view>

#include "engine/fonts/pdf/font_encoding.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {

class ICMap;

namespace PDF {

class CCompositeFontEncoding final : public CFontEncoding {
 public:
  // A CIDToGIDMap stream is read for at most this many bytes: two per CID of the 65,536.
  static constexpr uint32_t kMaxCIDToGIDMapBytes = 131072;

  explicit CCompositeFontEncoding(IDictionary* fontDictionary);

  const uint8_t* NextCode(const uint8_t* cursor, const uint8_t* end, uint32_t& code) override;
  bool GetUnicode(uint32_t code, WString& text, bool raw) override;
  uint16_t GetGlyph(uint32_t code) override;
  uint32_t FindCode(uint32_t value, int32_t& byteCount, bool byGlyph) override;
  bool EncodeText(std::u16string_view text, AString& bytes, bool byGlyph) override;
  void CollectGlyphWidths(FontWidthMap&, IGlyphMetrics*) override {}
  void BuildUnicodeGlyphMap(FontGlyphMap& map) override;
  void ResetGlyphCache() override;

  // The CID of a code; 0 without an encoding CMap.
  virtual uint32_t GetCID(uint32_t code);

  ICMap* GetCMap() const { return m_cmap.Get(); }
  IUMap* GetUCS2Map() const { return m_ucs2.Get(); }
  uint32_t GetCIDToGIDCount() const { return static_cast<uint32_t>(m_cidToGlyph.size()); }

 private:
  ~CCompositeFontEncoding() override;

  // The UCS-2 text of a CID, appended; false when the map has none.
  bool AppendCIDText(uint32_t cid, WString& text, bool raw) const;
  // The CID of a UTF-16 unit for identity CMaps, or -1.
  int32_t FindCIDOfUnit(char16_t unit);
  void BuildReverseMap();

  ISmartPtr<ICMap> m_cmap;
  ISmartPtr<IUMap> m_ucs2;
  tq_vector<uint16_t> m_cidToGlyph;
  // The descendant's collection is Adobe-Identity.
  bool m_identityCollection = false;

  ISmartPtr<IFontFile> m_lookupProgram;
  bool m_lookupPending = true;
  // Whether m_lookupProgram is the document's own, and the CFF program inside it (owned by it).
  bool m_lookupEmbedded = false;
  IFontFile* m_lookupCFF = nullptr;

  // Glyph → first CID, built on the first search by glyph.
  tq_map<uint16_t, uint16_t> m_glyphToCID;
  bool m_glyphToCIDBuilt = false;
  // Unit → CID of the reverse search, built once for all units from the ToUnicode or the
  // UCS-2 map (the lowest CID of each unit wins); units absent have none.
  tq_map<char16_t, uint16_t> m_unitToCID;
  bool m_reverseBuilt = false;
};

}  // namespace PDF
}  // namespace TQ
