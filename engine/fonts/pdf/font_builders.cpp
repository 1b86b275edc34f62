/*
 * Turns text and glyphs into the character codes that PDF fonts show, and writes the matching font
 * data once the text is complete. Both builders gather what was shown while codes are handed out,
 * and their Finish methods then fetch the font through CFont::FromDictionary and have it embed a
 * subset of exactly those glyphs. The composite builder keeps a two-way record between codes and
 * glyphs, from which Finish derives the widths and the CID-to-glyph map, so Finish belongs after
 * the last added glyph. Two free functions read a program's character map for such code tables.
 */
#include "engine/fonts/pdf/font_builders.h"

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_embedding.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

// Appends to `pairs` without clearing it, as (code, glyph). Codes that lead to glyph 0 are left
// out, so a pair always names a real glyph; a null program adds nothing.
void GetProgramCodes(IFontFile* program, tq_vector<std::pair<uint16_t, uint16_t>>& pairs) {
  if (!program) return;
  if (auto* sfnt = dynamic_cast<CTrueTypeFont*>(program)) {
    // One walk over the cmap segments.
    tq_vector<std::pair<uint16_t, uint16_t>> all;
    sfnt->GetCodeGlyphs(all);
    for (const auto& pair : all) {
      if (pair.second != 0) pairs.push_back(pair);
    }
    return;
  }
  tq_vector<uint16_t> ranges;
  program->GetCodeRanges(ranges);
  // The ranges are inclusive first/last pairs; an unpaired last entry is ignored.
  for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
    // The counter is wider than 16 bits so that a range ending at 0xFFFF terminates instead of
    // wrapping to 0.
    for (uint32_t code = ranges[i]; code <= ranges[i + 1]; ++code) {
      if (const uint16_t glyph = program->GlyphIdFromCode(code, false))
        pairs.emplace_back(static_cast<uint16_t>(code), glyph);
    }
  }
}

// A single range maps every two-byte code to the equal UTF-16 value, so code 0041 reads back as
// U+0041. This suits only fonts whose codes are themselves characters.
const std::string_view kIdentityToUnicodeCMap =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n/Registry (Adobe)\n"
    "/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /Adobe-Identity-UCS2 def\n/CMapType 2 def\n"
    "1 begincodespacerange\n<0000> <ffff>\nendcodespacerange\n1 beginbfrange\n<0000> <ffff> <0000>\n"
    "endbfrange\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

// Fills `table` with one glyph per CID, 65536 entries, where 0 means no glyph. Glyphs that no
// character reaches get private-use codes in ascending glyph order, so the same program yields the
// same table again. With a null program all entries stay 0.
void GetProgramCIDTable(IFontFile* program, tq_vector<uint16_t>& table) {
  constexpr uint32_t kLastPrivateCodePoint = 0xF8FF;
  table.assign(0x10000, 0);
  if (!program) return;
  const uint32_t glyphCount = program->GetGlyphCount();
  tq_vector<std::pair<uint16_t, uint16_t>> pairs;
  GetProgramCodes(program, pairs);
  tq_vector<uint8_t> reached(glyphCount, 0);
  for (const auto& [code, glyph] : pairs) {
    table[code] = glyph;
    // The character map may name glyphs past the glyph count; the check keeps them from writing
    // outside `reached`.
    if (glyph < glyphCount) reached[glyph] = 1;
  }
  uint32_t next = 0xE000;
  // If glyph 7 is the first unreached one and the character map already uses 0xE000, glyph 7 gets
  // 0xE001. Once 0xF8FF is passed, the remaining glyphs stay without a CID.
  for (uint32_t g = 1; g < glyphCount && next <= kLastPrivateCodePoint; ++g) {
    if (reached[g]) continue;
    while (next <= kLastPrivateCodePoint && table[next] != 0) ++next;
    if (next > kLastPrivateCodePoint) break;
    table[next++] = static_cast<uint16_t>(g);
  }
}

// ---------------------------------------------------------------------------------------------
// Simple fonts

uint32_t CSimpleFontBuilder::AddChar(char16_t unicode) {
  // The character itself is kept, not the returned byte, because Finish looks glyphs up by
  // Unicode.
  m_chars.insert(unicode);
  if (unicode == u'\u2022') return 149;
  return CApp::Instance()->UnicodeToWinAnsi(unicode);
}

void CSimpleFontBuilder::Finish(bool embed) {
  if (!embed) return;
  CFont* font = CFont::FromDictionary(m_font);
  if (!font) return;
  ISmartPtr<IFontEx> hold(font);
  ISmartPtr<IFontFile> program;
  // No fallback is allowed here, so a substitute's glyphs are never embedded under this font's
  // name.
  font->GetFontFile(program, false, true);
  if (!program) return;
  FontGlyphMap used;
  for (char16_t c : m_chars) {
    const uint16_t glyph = program->GlyphIdFromCode(c, false);
    // The map is an identity over glyph ids; characters the program lacks all fall on glyph 0.
    used[glyph] = glyph;
  }
  font->Embed(&used, nullptr, true);
}

// ---------------------------------------------------------------------------------------------
// Composite fonts

void CCompositeFontBuilder::FillGlyphCodes() {
  CFont* font = CFont::FromDictionary(m_font);
  if (!font) return;
  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, false, true);
  tq_vector<std::pair<uint16_t, uint16_t>> pairs;
  GetProgramCodes(program.Get(), pairs);
  // A later code of the same glyph wins.
  for (const auto& [code, glyph] : pairs) m_glyphToCode[glyph] = code;
}

// Appends one two-byte code to `out` for each glyph. The program's own code for a glyph comes
// first, then the caller's character, then a private code.
void CCompositeFontBuilder::AddGlyphs(const char16_t* unicodes, uint32_t unicodeCount, const uint16_t* glyphs,
                                      uint32_t glyphCount, AString& out) {
  if (!glyphs || glyphCount == 0) return;
  if (m_glyphToCode.empty()) FillGlyphCodes();
  // The counter only moves forward and steps over codes already placed, so a private code is never
  // given to two glyphs.
  auto takePrivate = [this]() -> int32_t {
    while (m_nextPrivateCode <= kLastPrivateCode) {
      const uint16_t candidate = static_cast<uint16_t>(m_nextPrivateCode++);
      if (m_codeToGlyph.find(candidate) == m_codeToGlyph.end()) return candidate;
    }
    return -1;
  };
  for (uint32_t i = 0; i < glyphCount; ++i) {
    const uint16_t glyph = glyphs[i];
    int32_t code = -1;
    if (auto known = m_glyphToCode.find(glyph); known != m_glyphToCode.end()) {
      code = known->second;
    } else if (unicodes && i < unicodeCount) {
      code = unicodes[i];
    } else if (auto given = m_privateCodes.find(glyph); given != m_privateCodes.end()) {
      // A glyph shown again keeps its private code instead of using up another.
      code = given->second;
    } else {
      code = takePrivate();
    }
    if (code >= 0) {
      auto placed = m_codeToGlyph.find(static_cast<uint16_t>(code));
      if (placed == m_codeToGlyph.end()) {
        m_codeToGlyph[static_cast<uint16_t>(code)] = glyph;
      } else if (placed->second != glyph) {
        // Another glyph holds the code: a private code of its own, while any is left; else the
        // earlier glyph keeps the code and shows here.
        if (const int32_t other = takePrivate(); other >= 0) {
          code = other;
          m_codeToGlyph[static_cast<uint16_t>(code)] = glyph;
        }
      }
    } else {
      // No private code left: the text shows glyph 0's code.
      code = 0;
    }
    // Only a code that really shows this glyph is remembered, not one that fell back to an earlier
    // glyph's.
    if (code >= kFirstPrivateCode && code <= kLastPrivateCode &&
        m_codeToGlyph[static_cast<uint16_t>(code)] == glyph)
      m_privateCodes.emplace(glyph, static_cast<uint16_t>(code));
    // High byte first: code 0x20AC is written as 20 AC.
    out += static_cast<char>((code >> 8) & 0xFF);
    out += static_cast<char>(code & 0xFF);
    m_usedGlyphs[glyph] = glyph;
  }
}

void CCompositeFontBuilder::Finish(bool embed) {
  CFont* font = CFont::FromDictionary(m_font);
  if (!font) return;
  ISmartPtr<IFontEx> hold(font);
  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, false, true);
  IDictionary* descendant = font->GetDescendant();
  IDOMService* dom = m_font->GetDOM();
  if (!program || !descendant || !dom) return;
  IObjectFactory* factory = dom->GetObjectStorage();

  tq_vector<uint8_t> table(kCIDToGIDMapBytes, 0);
  for (const auto& [code, glyph] : m_codeToGlyph) {
    // Two bytes per CID, high byte first: glyph 0x0123 at code 0x0041 puts 01 at offset 130 and 23
    // at 131. Codes never placed keep glyph 0.
    table[2u * code] = static_cast<uint8_t>(glyph >> 8);
    table[2u * code + 1] = static_cast<uint8_t>(glyph);
  }
  CWidthRuns runs(factory);
  // Widths go in as thousandths, so an advance of 0.5 is passed as 500.
  for (const auto& [code, glyph] : m_codeToGlyph) runs.Add(code, program->GetAdvanceWidth(glyph) * 1000);
  descendant->Set("W", runs.Finish());

  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  bytes->Write(table.data(), static_cast<uint32_t>(table.size()));
  bytes->Rewind();
  IStreamObject* map = CreateFlateStream(dom, bytes.Get());
  descendant->Set("CIDToGIDMap", factory->CreateReference(map));
  // The font reads its widths and map again.
  font->ReloadDictionary(false);
  // Embedding follows the reload so that it works from the new widths and map; without `embed`
  // both entries are still written.
  if (embed) font->Embed(&m_usedGlyphs, nullptr, true);
}

}  // namespace PDF
}  // namespace TQ
