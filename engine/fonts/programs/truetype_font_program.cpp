// The program a TrueType font embeds: its outline tables, subset to the glyphs a document uses,
// with the advances the document gives them.

#include <algorithm>
#include <cmath>

#include "engine/fonts/programs/cff_subset.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/fonts/programs/ttf_subset.h"
#include "engine/fonts/programs/ttf_writer.h"

namespace TQ {

namespace {

void PutU16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

// Gives every glyph a long metric: its own advance and left side bearing, with the advance the
// width map gives (em units, by source glyph id) where it has one. `glyphMap` (source id → id in
// the set) is the subset's, or null when the set holds the source's glyphs.
void SetAdvances(TTFTableSet& set, const FontWidthMap& widths, const FontGlyphMap* glyphMap) {
  TTFTable* headTable = set.FindTable(FontTag('h', 'e', 'a', 'd'));
  TTFTable* maxpTable = set.FindTable(FontTag('m', 'a', 'x', 'p'));
  TTFTable* hheaTable = set.FindTable(FontTag('h', 'h', 'e', 'a'));
  TTFTable* hmtxTable = set.FindTable(FontTag('h', 'm', 't', 'x'));
  if (!headTable || !maxpTable || !hheaTable || !hmtxTable) return;
  if (headTable->GetLength() < 54 || maxpTable->GetLength() < 6 || hheaTable->GetLength() < 36) return;
  const FontBytes head{headTable->GetData(), headTable->GetLength()};
  const FontBytes hhea{hheaTable->GetData(), hheaTable->GetLength()};
  const FontBytes hmtx{hmtxTable->GetData(), hmtxTable->GetLength()};
  const uint32_t count = FontBytes{maxpTable->GetData(), maxpTable->GetLength()}.U16(4);
  const uint32_t numberOfHMetrics = hhea.U16(34);
  const double unitsPerEm = head.U16(18);

  // The source metrics, read inside the table: the glyphs past the long metrics share the last
  // advance and keep their bearings.
  tq_vector<uint8_t> metrics(size_t{count} * 4, 0);
  const uint16_t sharedAdvance = numberOfHMetrics ? hmtx.U16(uint64_t{numberOfHMetrics - 1} * 4) : 0;
  for (uint32_t g = 0; g < count; ++g) {
    const bool isLong = g < numberOfHMetrics;
    PutU16(&metrics[size_t{g} * 4], isLong ? hmtx.U16(uint64_t{g} * 4) : sharedAdvance);
    PutU16(&metrics[size_t{g} * 4 + 2],
           hmtx.U16(isLong ? uint64_t{g} * 4 + 2
                           : uint64_t{numberOfHMetrics} * 4 + (uint64_t{g} - numberOfHMetrics) * 2));
  }
  const auto setAdvance = [&](uint32_t g, double width) {
    if (g >= count || std::isnan(width)) return;
    const double units = std::round(unitsPerEm * width);
    PutU16(&metrics[size_t{g} * 4], static_cast<uint32_t>(units < 0 ? 0 : units > 65535 ? 65535 : units));
  };
  if (glyphMap) {
    for (const auto& [source, target] : *glyphMap) {
      if (auto width = widths.find(source); width != widths.end()) setAdvance(target, width->second);
    }
  } else {
    for (const auto& [glyph, width] : widths) setAdvance(glyph, width);
  }

  uint32_t widest = 0;
  for (uint32_t g = 0; g < count; ++g) {
    const uint32_t advance = uint32_t{metrics[size_t{g} * 4]} << 8 | metrics[size_t{g} * 4 + 1];
    if (advance > widest) widest = advance;
  }
  hmtxTable->borrowed = nullptr;
  hmtxTable->borrowedLength = 0;
  hmtxTable->owned = std::move(metrics);
  if (hheaTable->borrowed) {
    hheaTable->owned.assign(hheaTable->borrowed, hheaTable->borrowed + hheaTable->borrowedLength);
    hheaTable->borrowed = nullptr;
    hheaTable->borrowedLength = 0;
  }
  PutU16(hheaTable->owned.data() + 10, widest);
  PutU16(hheaTable->owned.data() + 34, count);
}

// Subsets the 'CFF ' table of `set` to the used glyphs (and glyph 0), renumbered in the order of
// their old ids, with hmtx, hhea, maxp, cmap and post to match; `glyphMap` gets old id → new id.
// False, with the set unchanged, when the program cannot be subset.
bool SubsetCFFTables(TTFTableSet& set, const FontGlyphMap& usedGlyphs, uint32_t glyphCount,
                     const tq_vector<std::pair<uint16_t, uint16_t>>& codes, FontGlyphMap& glyphMap) {
  TTFTable* cffTable = set.FindTable(FontTag('C', 'F', 'F', ' '));
  TTFTable* hheaTable = set.FindTable(FontTag('h', 'h', 'e', 'a'));
  TTFTable* hmtxTable = set.FindTable(FontTag('h', 'm', 't', 'x'));
  if (!cffTable || !hheaTable || !hmtxTable || hheaTable->GetLength() < 36) return false;
  tq_vector<uint16_t> kept = {0};
  for (const auto& used : usedGlyphs) {
    if (used.first != 0 && used.first < glyphCount) kept.push_back(used.first);
  }
  tq_vector<uint8_t> cff = SubsetCFF(cffTable->GetData(), cffTable->GetLength(), kept);
  if (cff.empty()) return false;
  glyphMap.clear();
  for (size_t k = 0; k < kept.size(); ++k) glyphMap.emplace(kept[k], static_cast<uint16_t>(k));

  const FontBytes hhea{hheaTable->GetData(), hheaTable->GetLength()};
  const FontBytes hmtx{hmtxTable->GetData(), hmtxTable->GetLength()};
  const uint32_t numberOfHMetrics = hhea.U16(34);
  tq_vector<uint8_t> metrics(kept.size() * 4, 0);
  uint32_t widest = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    const uint32_t g = kept[k];
    const bool isLong = g < numberOfHMetrics;
    const uint16_t advance = numberOfHMetrics ? hmtx.U16(uint64_t{isLong ? g : numberOfHMetrics - 1} * 4) : 0;
    const uint16_t bearing =
        hmtx.U16(isLong ? uint64_t{g} * 4 + 2 : uint64_t{numberOfHMetrics} * 4 + (uint64_t{g} - numberOfHMetrics) * 2);
    PutU16(&metrics[k * 4], advance);
    PutU16(&metrics[k * 4 + 2], bearing);
    widest = std::max<uint32_t>(widest, advance);
  }
  tq_vector<uint8_t> newHhea(hheaTable->GetData(), hheaTable->GetData() + 36);
  PutU16(newHhea.data() + 10, widest);
  PutU16(newHhea.data() + 34, static_cast<uint32_t>(kept.size()));
  set.AddTable(FontTag('h', 'h', 'e', 'a'), 0, nullptr, false);
  set.FindTable(FontTag('h', 'h', 'e', 'a'))->owned = std::move(newHhea);
  set.AddTable(FontTag('h', 'm', 't', 'x'), 0, nullptr, false);
  set.FindTable(FontTag('h', 'm', 't', 'x'))->owned = std::move(metrics);
  set.AddTable(FontTag('C', 'F', 'F', ' '), 0, nullptr, false);
  set.FindTable(FontTag('C', 'F', 'F', ' '))->owned = std::move(cff);
  // CFF outlines take the short maxp.
  uint8_t* maxp = set.AddTable(FontTag('m', 'a', 'x', 'p'), 6, nullptr, false);
  PutU16(maxp, 0);
  PutU16(maxp + 2, 0x5000);
  PutU16(maxp + 4, static_cast<uint32_t>(kept.size()));
  // Glyph names are the CFF program's own: post keeps its header only.
  if (TTFTable* post = set.FindTable(FontTag('p', 'o', 's', 't')); post && post->GetLength() >= 32) {
    tq_vector<uint8_t> header(post->GetData(), post->GetData() + 32);
    PutU16(header.data(), 3);
    PutU16(header.data() + 2, 0);
    post->borrowed = nullptr;
    post->borrowedLength = 0;
    post->owned = std::move(header);
  }
  FontGlyphMap codeToGlyph;
  for (const auto& [code, glyph] : codes) {
    if (auto found = glyphMap.find(glyph); found != glyphMap.end() && found->second != 0)
      codeToGlyph.emplace(code, found->second);
  }
  WriteCmapTable(set, static_cast<uint32_t>(kept.size()), &codeToGlyph);
  return true;
}

}  // namespace

void CTrueTypeFont::WriteFontProgram(ISmartPtr<IStream>& holder, const FontGlyphMap* usedGlyphs,
                                     const FontWidthMap* widths) {
  static const uint32_t kWanted[] = {
      FontTag('h', 'e', 'a', 'd'), FontTag('h', 'h', 'e', 'a'), FontTag('l', 'o', 'c', 'a'),
      FontTag('m', 'a', 'x', 'p'), FontTag('c', 'v', 't', ' '), FontTag('p', 'r', 'e', 'p'),
      FontTag('g', 'l', 'y', 'f'), FontTag('C', 'F', 'F', ' '), FontTag('h', 'm', 't', 'x'),
      FontTag('f', 'p', 'g', 'm'), FontTag('c', 'm', 'a', 'p')};
  tq_set<uint32_t> wanted(std::begin(kWanted), std::end(kWanted));
  // A 'CFF ' table the font cannot read is not its outlines: written, it would make the file
  // read as a CFF font whose glyf is ignored.
  if (!m_cff) wanted.erase(FontTag('C', 'F', 'F', ' '));
  // An OpenType font with CFF outlines is read only with its names, OS/2 and post.
  if (m_cff) {
    for (uint32_t tag : {FontTag('O', 'S', '/', '2'), FontTag('n', 'a', 'm', 'e'), FontTag('p', 'o', 's', 't')})
      wanted.insert(tag);
  }
  // The tables borrow the program's bytes, which live as long as the font; every table the
  // subset or the advances change becomes a table of the set's own.
  TTFTableSet set;
  uint32_t face = m_faceIndex;
  ReadFontTables(set, m_data, m_length, face, false, m_hasKey ? m_key : nullptr, &wanted, nullptr, 1);
  // CFF2 outlines are written as the CFF program of the instance drawn: readers of embedded
  // OpenType programs take CFF outlines only.
  if (m_cff2 && m_cff)
    set.AddTable(FontTag('C', 'F', 'F', ' '), static_cast<uint32_t>(m_cff2Instance.size()),
                 m_cff2Instance.data(), false);

  FontGlyphMap glyphMap;
  bool cffSubset = false;
  if (usedGlyphs && m_cff && (!HasVariationInstance() || m_cff2)) {
    tq_vector<std::pair<uint16_t, uint16_t>> codes;
    GetCodeGlyphs(codes);
    cffSubset = SubsetCFFTables(set, *usedGlyphs, m_numGlyphs, codes, glyphMap);
  }
  const bool subset = usedGlyphs && !m_cff;
  if (subset) {
    // An instance of a variable font is written as the instance's outlines and advances.
    if (HasVariationInstance()) WriteGlyphTables(set, this, m_numGlyphs, m_unitsPerEm, nullptr);
    // The codes of the glyphs that stay: the subset drops every other code from the map.
    const tq_vector<uint8_t> kept = MarkKeptGlyphs(set, *usedGlyphs);
    tq_vector<std::pair<uint16_t, uint16_t>> codes;
    GetCodeGlyphs(codes);
    FontGlyphMap codeToGlyph;
    for (const auto& [code, glyph] : codes) {
      if (glyph < kept.size() && kept[glyph]) codeToGlyph.emplace_hint(codeToGlyph.end(), code, glyph);
    }
    glyphMap = *usedGlyphs;
    SubsetTrueTypeTables(set, codeToGlyph, glyphMap);
  }
  // The CFF outlines of a CFF2 instance take the instance's advances, where the width map gives
  // none.
  FontWidthMap instanceWidths;
  if (m_cff2 && m_cff && HasVariationInstance()) {
    for (uint32_t g = 0; g < m_numGlyphs; ++g) {
      if (g == 0 || !usedGlyphs || usedGlyphs->count(static_cast<uint16_t>(g)))
        instanceWidths.emplace(static_cast<uint16_t>(g), GetAdvanceWidth(g));
    }
    if (widths) {
      for (const auto& [glyph, width] : *widths) instanceWidths[glyph] = width;
    }
    widths = &instanceWidths;
  }
  // A program that is not subset keeps its glyph ids, whatever the used-glyph map holds.
  if (widths) SetAdvances(set, *widths, subset || cffSubset ? &glyphMap : nullptr);
  WriteTrueTypeFile(set, holder);
}

}  // namespace TQ
