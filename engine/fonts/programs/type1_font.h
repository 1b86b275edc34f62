#pragma once
// The reader of Type 1 font programs: the clear-text part (FontMatrix, FontBBox, FontName, a
// custom Encoding), then the eexec part, binary or hexadecimal, decrypted in the reader's
// private copy, with its Subrs and CharStrings (each decrypted when first used). Segmented (.pfb)
// files are joined first.

#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/fonts/programs/charstring_parser.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {

class CType1Font final : public CFontFile, private IPSSubrs, private ICharstringFont {
 public:
  // nameOverride (null-terminated, may be null) replaces the program's names; a multiple-master
  // weight above 0 draws the program as a multiple-master font at that weight; a slant angle
  // (degrees, 0: none) shears the glyphs.
  CType1Font(IStream* stream, const char16_t* nameOverride, double mmWeight, double slantAngle);
  ~CType1Font() override;

  bool IsValid() override { return !m_charStrings.empty(); }
  bool IsMultipleMaster() override { return m_mmWeight > 0; }
  int32_t GetFormat() override { return FontFormatType1; }
  void GetFamilyName(WString& name) override;
  void GetPostScriptName(WString& name) override;
  uint16_t GlyphIdFromName(uint32_t code, const char* name, const char16_t* unicode) override;
  uint16_t GlyphIdFromCode(uint32_t code, bool allowFullUnicode) override {
    return static_cast<uint16_t>(code);
  }
  uint16_t GetGlyphCount() override { return static_cast<uint16_t>(m_charStrings.size()); }
  bool BuildGlyph(uint32_t glyph, IGlyphBuilder* builder, double widthHint) override;
  bool GetGlyphNames(tq_set<AString>& names) override;
  bool GetBuiltinEncoding(AString (&names)[256]) override;
  double GetAdvanceWidth(uint32_t glyph) override;
  double GetAscent() override { return m_bbox.y + m_bbox.height; }
  double GetDescent() override { return m_bbox.y; }
  tq_rect GetBBox() override { return m_bbox; }

  // The FontMatrix (six coefficients).
  const double* GetFontMatrix() const { return m_matrix; }

 protected:
  double GetMatrixScale() override { return m_matrix[3] != 0 ? m_matrix[3] : m_matrix[0]; }

 private:
  struct Range {
    uint32_t start;
    uint32_t length;
  };
  // A charstring or subroutine as the file holds it (encrypted unless lenIV is negative) and, once
  // first asked for, in plain text; a program has hundreds, a page uses a few.
  struct Charstring {
    Range stored{};
    bool decrypted = false;
    tq_vector<uint8_t> plain;
  };

  void JoinSegments();
  void ReadClearText(uint32_t end);
  // The encrypted part's range after any hexadecimal form has been decoded in place.
  bool LocateEncrypted(uint32_t eexecEnd, uint32_t& start, uint32_t& end);
  void ReadPrivate(uint32_t start, uint32_t end);
  void StoreCharstring(uint32_t start, uint32_t length, uint32_t end, Charstring& charstring);
  // The plain text of a charstring, decrypted on first use.
  void PlainText(Charstring& charstring, const uint8_t*& data, uint32_t& length);
  bool BuildGlyphPart(uint32_t glyph, IGlyphBuilder* builder, double widthHint, bool own);

  bool GetSubr(int32_t index, bool global, const uint8_t*& data, uint32_t& length) override;
  uint32_t FindSeacGlyph(const char* name) override;
  bool BuildSeacPart(uint32_t glyph, IGlyphBuilder* builder, double widthHint) override;

  double m_matrix[6] = {0.001, 0, 0, 0.001, 0, 0};
  tq_rect m_bbox{0, 0, 0, 0};
  AString m_fontName;
  WString m_nameOverride;
  bool m_hasOverride = false;
  AString m_readString{"RD"};
  AString m_define{"ND"};
  AString m_store{"NP"};
  int32_t m_lenIV = 4;
  bool m_customEncoding = false;
  AString m_encoding[256];
  tq_map<int32_t, Charstring> m_subrs;
  tq_vector<Charstring> m_charStrings;
  // Decryption on first use is shared by the threads that draw with the program.
  std::mutex m_plainLock;
  tq_map<AString, uint32_t, std::less<>> m_names;
  double m_mmWeight = 0;
  double m_slantAngle = 0;
};

}  // namespace TQ
