// A TrueType font written whole: as it is, or under fresh names with a new cmap and, for a
// variation instance, the instance's outlines and metrics.

#include <cstring>

#include "engine/fonts/programs/truetype_font.h"
#include "engine/fonts/programs/ttf_writer.h"

namespace TQ {

namespace {

// Tables whose variation data no longer fits an instance's points.
constexpr uint32_t kVariationTables[] = {
    FontTag('f', 'v', 'a', 'r'), FontTag('g', 'v', 'a', 'r'), FontTag('a', 'v', 'a', 'r'),
    FontTag('H', 'V', 'A', 'R'), FontTag('M', 'V', 'A', 'R'), FontTag('S', 'T', 'A', 'T'),
    FontTag('c', 'v', 'a', 'r'), FontTag('V', 'V', 'A', 'R'),
};

// Six capital letters from the font's name and its code map: the same font and map give the
// same tag in every process, another map another tag.
WString NameTag(const WString& name, const FontGlyphMap* codeToGlyph) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (value >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  for (char16_t c : name) mix(c);
  mix(0xFFFFFFFF);
  if (codeToGlyph) {
    for (const auto& [code, glyph] : *codeToGlyph) mix(uint32_t{code} << 16 | glyph);
  }
  WString tag;
  for (int i = 0; i < 6; ++i) {
    tag.push_back(static_cast<char16_t>(u'A' + hash % 26));
    hash /= 26;
  }
  return tag;
}

}  // namespace

void CTrueTypeFont::WriteTrueType(ISmartPtr<IStream>& holder, const FontWidthMap*,
                                  const FontGlyphMap* codeToGlyph) {
  ISmartPtr<IStream> stream = std::move(holder);
  const uint32_t postTag = FontTag('p', 'o', 's', 't');
  TTFTableSet set;
  uint32_t face = m_faceIndex;
  // An obfuscated program's bytes are not a font as they are held.
  if (m_coords.empty() && !m_embedded && !codeToGlyph && m_faceCount == 1 && !m_hasKey) {
    if (m_tables.FindTable(postTag)) {
      if (stream && m_length) stream->Write(m_data, m_length);
      return;
    }
    // Written as it is, with the post table every written font has.
    ReadFontTables(set, m_data, m_length, face, false, nullptr, nullptr, nullptr, 1);
    WritePostTable(set, m_italicAngle);
    WriteTrueTypeFile(set, stream);
    return;
  }

  ReadFontTables(set, m_data, m_length, face, false, m_hasKey ? m_key : nullptr, nullptr, nullptr, 1);
  WString family, fullName;
  GetFamilyName(family);
  GetPostScriptName(fullName);
  const WString tag = NameTag(fullName.empty() ? family : fullName, codeToGlyph);
  family = family.empty() ? WString(u"TQ TTF ") : family + u" ";
  fullName = fullName.empty() ? WString(u"TQ-TTF-") : fullName + u"-";
  WriteNameTable(set, family + tag, WString(), fullName + tag);

  const uint32_t os2Tag = FontTag('O', 'S', '/', '2');
  if (const TTFTable* os2 = set.FindTable(os2Tag); os2 && os2->GetLength() > 77) {
    uint8_t* copy = set.AddTable(os2Tag, os2->GetLength(), os2->GetData(), true);
    copy[8] = 0x00;
    copy[9] = 0x0C;
  } else {
    WriteOS2Table(set);
  }
  if (codeToGlyph) {
    WriteCmapTable(set, m_numGlyphs, codeToGlyph);
  } else {
    WriteCmapTable(set, 0, nullptr);
  }

  if (!m_coords.empty() && !m_cff) {
    // The instance: its outlines and advances are drawn from the variation data, which then goes.
    tq_vector<uint8_t> head;
    if (const TTFTable* source = set.FindTable(FontTag('h', 'e', 'a', 'd'));
        source && source->GetLength() >= 54) {
      head.assign(source->GetData(), source->GetData() + 54);
    }
    WriteGlyphTables(set, this, m_numGlyphs, m_unitsPerEm, nullptr);
    if (!head.empty()) {
      // The source's revision, flags, dates and style stay.
      TTFTable* written = set.FindTable(FontTag('h', 'e', 'a', 'd'));
      std::memcpy(written->owned.data() + 4, head.data() + 4, 4);
      std::memcpy(written->owned.data() + 16, head.data() + 16, 2);
      std::memcpy(written->owned.data() + 20, head.data() + 20, 16);
      std::memcpy(written->owned.data() + 44, head.data() + 44, 6);
    }
    tq_vector<uint32_t> drop;
    for (uint32_t t : kVariationTables) {
      if (set.FindTable(t)) drop.push_back(t);
    }
    for (uint32_t t : drop) set.RemoveTable(t);
    // Layout tables keep their data but no longer point at variation data: GDEF 1.3 becomes 1.2
    // (without its item variation store), GSUB and GPOS 1.1 become 1.0 (without feature
    // variations).
    const std::pair<uint32_t, uint32_t> versions[] = {
        {FontTag('G', 'D', 'E', 'F'), 3}, {FontTag('G', 'S', 'U', 'B'), 1}, {FontTag('G', 'P', 'O', 'S'), 1}};
    for (const auto& [layoutTag, minor] : versions) {
      const TTFTable* table = set.FindTable(layoutTag);
      if (!table || table->GetLength() < 4) continue;
      const uint8_t* data = table->GetData();
      if (data[0] != 0 || data[1] != 1 || data[2] != 0 || data[3] != minor) continue;
      uint8_t* copy = set.AddTable(layoutTag, table->GetLength(), data, true);
      copy[3] = static_cast<uint8_t>(minor - 1);
    }
  }
  if (!set.FindTable(postTag)) WritePostTable(set, m_italicAngle);
  WriteTrueTypeFile(set, stream);
}

}  // namespace TQ
