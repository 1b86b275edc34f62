/*
 * Gives each of a simple font's 256 one-byte codes a glyph name and a Unicode text, and uses them
 * to go between codes, text and glyph ids. The constructor picks one base for all codes (a
 * built-in table, the codes themselves or the font program's encoding) and then lays the
 * Differences array over it. Names and texts are only pointers and views, so whoever changes an
 * own entry must set its pointer or view again. Glyph ids are looked up on demand and cached until
 * ResetGlyphCache.
 */
#include "engine/fonts/pdf/simple_encoding.h"

#include <cstring>

#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/glyph_lists.h"
#include "engine/foundation/text/glyph_name_tables.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF {

namespace {

namespace Names = GlyphNameEncodingTables;

struct EncodingTables {
  const char* const* names;
  const char16_t* const* texts;
};

const EncodingTables kStandard = {Names::StandardEncodingNames, StandardEncodingUnicode};
const EncodingTables kMacRoman = {Names::MacRomanEncodingNames, MacRomanEncodingUnicode};
const EncodingTables kWinAnsi = {Names::WinAnsiEncodingNames, WinAnsiEncodingUnicode};
const EncodingTables kMacExpert = {Names::MacExpertEncodingNames, MacExpertEncodingUnicode};
const EncodingTables kSymbol = {Names::SymbolEncodingNames, SymbolEncodingUnicode};
const EncodingTables kZapfDingbats = {Names::ZapfDingbatsEncodingNames, ZapfDingbatsEncodingUnicode};

}  // namespace

// The block is made once and stays at one address while the encoding lives, which lets m_names and
// m_texts point into it. Writing an entry may move its characters, so the pointer or view is taken
// after the write.
CSimpleFontEncoding::OwnEntries& CSimpleFontEncoding::Own() {
  if (!m_own) m_own = std::make_unique<OwnEntries>();
  return *m_own;
}

CSimpleFontEncoding::CSimpleFontEncoding(IDictionary* fontDictionary) : CFontEncoding(fontDictionary) {
  // Names start as an empty string, not null: GetGlyphName makes a string_view of the pointer and
  // GetGlyph reads its first character, neither with a null check.
  for (uint32_t code = 0; code < 256; ++code) {
    m_names[code] = "";
    m_tableText[code] = false;
  }
  CFont* font = GetFont();
  const WString& name = font->GetNameText();
  const bool zapfDingbats = name == u"ZapfDingbats";
  const int32_t kind = font->GetKind();

  // The program's own encoding serves embedded fonts other than TrueType and Type 3.
  const EncodingTables* defaults = nullptr;
  // Null defaults send the constructor to the program's encoding unless a known base is named
  // below. An embedded Type 1 font called Symbol therefore takes its names from its program, not
  // from kSymbol.
  if (kind == FontKindType3 || kind == FontKindTrueType || !font->IsEmbedded()) {
    defaults = &kStandard;
    if (kind == FontKindType1 && name == u"Symbol") defaults = &kSymbol;
    if (kind == FontKindType1 && zapfDingbats) defaults = &kZapfDingbats;
  }

  const AString* baseName = nullptr;
  IArray* differences = nullptr;
  IObject* encoding = fontDictionary ? fontDictionary->GetResolved("Encoding") : nullptr;
  if (encoding && encoding->GetType() == ObjectName) {
    baseName = &static_cast<IName*>(encoding)->GetValue();
  } else if (encoding && encoding->GetType() == ObjectDictionary) {
    IDictionary* dictionary = static_cast<IDictionary*>(encoding);
    if (IName* base = dictionary->GetName("BaseEncoding")) baseName = &base->GetValue();
    differences = dictionary->GetArray("Differences");
  }

  const EncodingTables* tables = defaults;
  if (baseName) {
    if (*baseName == "MacRomanEncoding") tables = &kMacRoman;
    if (*baseName == "MacExpertEncoding") tables = &kMacExpert;
    if (*baseName == "WinAnsiEncoding") tables = &kWinAnsi;
  }

  // Tested before the tables, since a TrueType font has non-null defaults and would otherwise get
  // the standard table. Names stay empty and m_tableText stays false here.
  if (!baseName && kind == FontKindTrueType && font->IsEmbedded() && font->IsSymbolic()) {
    // A symbolic TrueType program is addressed by the codes themselves; their text is the
    // character of the same value.
    for (uint32_t code = 0; code < 256; ++code) {
      Own().texts[code].assign(1, static_cast<char16_t>(code));
      m_texts[code] = Own().texts[code];
    }
  } else if (tables) {
    UseTables(tables->names, tables->texts);
  } else {
    UseProgramEncoding(zapfDingbats);
  }
  if (differences) ApplyDifferences(differences, zapfDingbats);

  std::memset(m_glyphs, 0, sizeof m_glyphs);
  std::memset(m_glyphCached, 0, sizeof m_glyphCached);
}

CSimpleFontEncoding::~CSimpleFontEncoding() = default;

void CSimpleFontEncoding::UseTables(const char* const* names, const char16_t* const* texts) {
  for (uint32_t code = 0; code < 256; ++code) {
    m_names[code] = names[code] == Names::NotdefGlyphName ? "" : names[code];
    m_texts[code] = texts[code];
    m_tableText[code] = true;
  }
}

void CSimpleFontEncoding::UseProgramEncoding(bool zapfDingbats) {
  CFont* font = GetFont();
  // The names are copied: the program is not held for them.
  ISmartPtr<IFontFile> program;
  if (font->GetKind() != FontKindType3)
    IgnoreFontDataErrors([&] { font->GetFontFile(program, false, true); });
  AString names[256];
  // Without a readable program the glyphs come from a stand-in, which knows the standard names.
  if (!program || !program->GetBuiltinEncoding(names)) {
    // Also reached when the program opens but has no encoding by name, as with a CID-keyed CFF
    // program, whose GetBuiltinEncoding returns false.
    UseTables(kStandard.names, kStandard.texts);
    return;
  }
  for (uint32_t code = 0; code < 256; ++code) {
    Own().names[code] = names[code];
    m_names[code] = Own().names[code].c_str();
    AppendGlyphNameComponentsText(Own().names[code], zapfDingbats, Own().texts[code]);
    m_texts[code] = Own().texts[code];
  }
}

namespace {

// Names a Type 3 producer numbers its glyphs with: "a" or "g" or "cid" and decimal digits.
bool IsNumberedGlyphName(std::string_view name) {
  // Index of the first character that must be a digit, 0 for no known prefix. "g12" gives 1 and
  // "cid07" gives 3, and both pass; "alpha" gives 1 and fails at its "l".
  size_t digits = 0;
  if (name.size() > 1 && (name[0] == 'a' || name[0] == 'g')) digits = 1;
  if (name.size() > 3 && name.substr(0, 3) == "cid") digits = 3;
  if (digits == 0) return false;
  for (char c : name.substr(digits)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// A number sets the current code and the names after it take consecutive codes: [65 /B /C 200
// /a12] names 65, 66 and 200. The array is ignored unless it opens with a number, and an entry
// that is neither number nor name ends the walk with the earlier changes kept.
void CSimpleFontEncoding::ApplyDifferences(IArray* differences, bool zapfDingbats) {
  const uint32_t count = differences->GetCount();
  const bool type3 = GetFont()->GetKind() == FontKindType3;
  if (count == 0) return;
  IObject* first = differences->GetResolvedAt(0);
  if (!first || first->GetType() != ObjectNumeric) return;
  // Only 0 to 255 name a code; a number outside (negative or huge) leaves the names after it
  // unused until the next number.
  int64_t code = -1;
  for (uint32_t i = 0; i < count; ++i) {
    IObject* item = differences->GetResolvedAt(i);
    if (item && item->GetType() == ObjectNumeric) {
      const double value = static_cast<INumeric*>(item)->GetReal();
      code = value >= 0 && value <= 255 ? static_cast<int64_t>(value) : -1;
      continue;
    }
    if (!item || item->GetType() != ObjectName) break;
    // The upper bound matters when a run passes 255: code stays at 256 and further names are
    // dropped until the next number.
    if (code >= 0 && code < 256) {
      const AString& glyph = static_cast<IName*>(item)->GetValue();
      Own().names[code] = glyph;
      m_names[code] = Own().names[code].c_str();
      WString text;
      if (AppendGlyphNameText(glyph, zapfDingbats, text)) {
        Own().texts[code] = text;
        m_texts[code] = Own().texts[code];
        m_tableText[code] = false;
      } else if (type3 && IsNumberedGlyphName(glyph)) {
        // Numbered glyphs carry no character: their code reads as the Latin-1 character of its
        // value, as other readers take it, whatever the base encoding puts there.
        Own().texts[code].assign(1, static_cast<char16_t>(code));
        m_texts[code] = Own().texts[code];
        m_tableText[code] = false;
      } else if (!m_tableText[code]) {
        // The old text belonged to the glyph just replaced, so it goes; only a text from a
        // built-in table outlives a name that yields none.
        Own().texts[code].clear();
        m_texts[code] = Own().texts[code];
      }
      ++code;
    }
  }
}

std::string_view CSimpleFontEncoding::GetGlyphName(uint32_t code) { return code < 256 ? m_names[code] : ""; }

const uint8_t* CSimpleFontEncoding::NextCode(const uint8_t* cursor, const uint8_t* end, uint32_t& code) {
  if (cursor >= end) return nullptr;
  code = *cursor;
  return cursor + 1;
}

// The encoding's own text is appended only when AppendToUnicode returns false. The result is true
// for codes up to 255 even if nothing was appended.
bool CSimpleFontEncoding::GetUnicode(uint32_t code, WString& text, bool raw) {
  if (code > 255) return false;
  if (AppendToUnicode(code, text, raw)) return true;
  text += m_texts[code];
  return true;
}

uint16_t CSimpleFontEncoding::GetGlyph(uint32_t code) {
  if (code > 255) return 0;
  const uint64_t bit = uint64_t{1} << (code & 63);
  // One bit per code in four 64-bit words: code 130 is bit 2 of word 2. Separate bits allow a
  // glyph id of 0 to be cached too.
  if (m_glyphCached[code >> 6] & bit) return m_glyphs[code];
  // Asked for once: if no program arrives, later lookups cache glyph 0 without asking again until
  // ResetGlyphCache sets the flag.
  if (!m_lookupProgram && m_lookupPending) {
    ISmartPtr<IFontFile> program;
    IgnoreFontDataErrors([&] { GetFont()->GetFontFile(program, true, false); });
    m_lookupProgram = program;
    m_lookupPending = false;
  }
  uint16_t glyph = 0;
  if (m_lookupProgram) {
    const char* name = m_names[code][0] ? m_names[code] : nullptr;
    // The table texts end with a zero unit; the own ones are strings. A lone U+0000 is no text.
    const char16_t* unicode = !m_texts[code].empty() && m_texts[code][0] ? m_texts[code].data() : nullptr;
    glyph = m_lookupProgram->GlyphIdFromName(code, name, unicode);
  }
  m_glyphs[code] = glyph;
  m_glyphCached[code >> 6] |= bit;
  return glyph;
}

// The lowest code whose text starts with the value wins. Code 0 is a possible match, so a
// byteCount of 0 is what tells a failure.
uint32_t CSimpleFontEncoding::FindCode(uint32_t value, int32_t& byteCount, bool) {
  for (uint32_t code = 0; code < 256; ++code) {
    if (!m_texts[code].empty() && m_texts[code][0] == value) {
      byteCount = 1;
      return code;
    }
  }
  byteCount = 0;
  return 0;
}

bool CSimpleFontEncoding::EncodeText(std::u16string_view text, AString& bytes, bool) {
  size_t position = 0;
  while (position < text.size()) {
    const std::u16string_view rest = text.substr(position);
    uint32_t code = 0;
    // Takes the lowest code whose whole text is a prefix of the rest, not the longest match. Empty
    // texts must be skipped: they would match anywhere and never advance position. On failure,
    // bytes keeps what was appended before.
    while (code < 256 && (m_texts[code].empty() || rest.substr(0, m_texts[code].size()) != m_texts[code]))
      ++code;
    if (code == 256) return false;
    bytes.push_back(static_cast<char>(code));
    position += m_texts[code].size();
  }
  return true;
}

void CSimpleFontEncoding::CollectGlyphWidths(FontWidthMap& widths, IGlyphMetrics* metrics) {
  if (!metrics) return;
  for (uint32_t code = 0; code < 256; ++code) {
    const uint16_t glyph = GetGlyph(code);
    // Widths are asked for by code but stored by glyph. When several codes share a glyph, the
    // lowest code's width stays.
    if (widths.count(glyph) == 0) widths.emplace(glyph, metrics->GetWidth(code));
  }
}

void CSimpleFontEncoding::BuildUnicodeGlyphMap(FontGlyphMap& map) {
  uint32_t privateUse = 0xE000;
  for (uint32_t code = 0; code < 256; ++code) AddToUnicodeGlyphMap(code, map, privateUse);
}

void CSimpleFontEncoding::ResetGlyphCache() {
  // Clearing the bits is enough, because the ids left in m_glyphs are not read without them.
  std::memset(m_glyphCached, 0, sizeof m_glyphCached);
  // The font's program was replaced: ids come from the new one.
  m_lookupProgram = nullptr;
  m_lookupPending = true;
}

}  // namespace TQ::PDF
