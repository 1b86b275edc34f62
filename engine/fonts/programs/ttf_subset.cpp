#include "engine/fonts/programs/ttf_subset.h"

#include <cstring>

#include "engine/fonts/programs/ttf_table_set.h"
#include "engine/fonts/programs/ttf_writer.h"
#include "engine/foundation/errors.h"

namespace TQ {

namespace {

constexpr uint32_t kNoGlyph = UINT32_MAX;
// Glyphs whose damaged offsets share bytes are each written whole; beyond this much more than the
// source glyf holds, the font is refused rather than blown up.
constexpr uint64_t kMaxGlyfGrowth = 16u << 20;

void PutU16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

void PutU32(uint8_t* p, uint32_t value) {
  PutU16(p, value >> 16);
  PutU16(p + 2, value);
}

// The loca entry size: 2 for short offsets (format 0), 4 for long ones.
uint32_t EntrySize(uint16_t indexToLocFormat) { return indexToLocFormat == 0 ? 2 : 4; }

// The bytes [start, end) of glyph g; false when loca cannot hold the entry g + 1.
bool GlyphOffsets(FontBytes loca, uint16_t indexToLocFormat, uint32_t glyph, uint64_t& start, uint64_t& end) {
  if (indexToLocFormat == 0) {
    if (!loca.Has(0, (uint64_t{glyph} + 2) * 2)) return false;
    start = uint64_t{loca.U16(uint64_t{glyph} * 2)} * 2;
    end = uint64_t{loca.U16(uint64_t{glyph} * 2 + 2)} * 2;
  } else {
    if (!loca.Has(0, (uint64_t{glyph} + 2) * 4)) return false;
    start = loca.U32(uint64_t{glyph} * 4);
    end = loca.U32(uint64_t{glyph} * 4 + 4);
  }
  return true;
}

// Calls visit(offset of the component's glyph index) for each component of the glyph record
// `g` (length bytes) when it is a composite.
template <class Visit>
void ForEachComponent(const uint8_t* g, uint64_t length, Visit&& visit) {
  if (length <= 10 || static_cast<int16_t>(g[0] << 8 | g[1]) >= 0) return;
  uint64_t pos = 10;
  while (pos + 4 <= length) {
    const uint16_t flags = static_cast<uint16_t>(g[pos] << 8 | g[pos + 1]);
    visit(pos + 2);
    if (!(flags & 0x0020)) break;
    pos += 6 + ((flags & 0x0001) ? 2 : 0) +
           ((flags & 0x0008)   ? 2
            : (flags & 0x0040) ? 4
            : (flags & 0x0080) ? 8
                               : 0);
  }
}

uint16_t ComponentAt(const uint8_t* g, uint64_t at) { return static_cast<uint16_t>(g[at] << 8 | g[at + 1]); }

// The record of glyph g when its bytes lie inside glyf with more than 10 of them.
bool GlyphRecord(FontBytes loca, uint16_t indexToLocFormat, const uint8_t* glyf, uint32_t glyfLength,
                 uint32_t glyph, const uint8_t*& record, uint64_t& length) {
  uint64_t start, end;
  if (!GlyphOffsets(loca, indexToLocFormat, glyph, start, end)) return false;
  if (start > end || end > glyfLength || end - start <= 10) return false;
  record = glyf + start;
  length = end - start;
  return true;
}

// Marks every glyph that `glyph` draws through its components, at any depth. A worklist rather
// than recursion: a chain of composites as deep as the glyph ids go costs no stack, and each glyph
// is looked at once, so a composite that names itself or a cycle ends at once.
void MarkComponents(uint16_t glyph, uint8_t* used, uint32_t numGlyphs, uint16_t indexToLocFormat,
                    FontBytes loca, const uint8_t* glyf, uint32_t glyfLength) {
  tq_vector<uint16_t> work;
  work.push_back(glyph);
  while (!work.empty()) {
    const uint16_t g = work.back();
    work.pop_back();
    const uint8_t* record;
    uint64_t length;
    if (!GlyphRecord(loca, indexToLocFormat, glyf, glyfLength, g, record, length)) continue;
    ForEachComponent(record, length, [&](uint64_t at) {
      const uint16_t component = ComponentAt(record, at);
      if (component < numGlyphs && !used[component]) {
        used[component] = 1;
        work.push_back(component);
      }
    });
  }
}

// Turns a borrowed table into an owned copy that can be patched.
uint8_t* Own(TTFTable& table) {
  if (table.borrowed) {
    table.owned.assign(table.borrowed, table.borrowed + table.borrowedLength);
    table.borrowed = nullptr;
    table.borrowedLength = 0;
  }
  return table.owned.data();
}

void Replace(TTFTable& table, tq_vector<uint8_t>&& bytes) {
  table.borrowed = nullptr;
  table.borrowedLength = 0;
  table.owned = std::move(bytes);
}

}  // namespace

void MarkGlyphComponents(uint16_t glyph, uint8_t* used, uint32_t numGlyphs, uint16_t indexToLocFormat,
                         FontBytes loca, uint8_t* glyf, uint32_t glyfLength, const FontGlyphMap* glyphMap) {
  if (used) MarkComponents(glyph, used, numGlyphs, indexToLocFormat, loca, glyf, glyfLength);
  if (!glyphMap) return;
  const uint8_t* record;
  uint64_t length;
  if (!GlyphRecord(loca, indexToLocFormat, glyf, glyfLength, glyph, record, length)) return;
  uint8_t* writable = glyf + (record - glyf);
  ForEachComponent(record, length, [&](uint64_t at) {
    const uint16_t component = ComponentAt(record, at);
    if (component >= numGlyphs) return;
    if (auto it = glyphMap->find(component); it != glyphMap->end()) PutU16(writable + at, it->second);
  });
}

namespace {

// The tables a subset works on and the values it reads first.
struct SubsetTables {
  TTFTable *loca, *glyf, *maxp, *head, *hhea, *hmtx;
  uint32_t numGlyphs;
  uint16_t format;
  uint32_t numberOfHMetrics;
  // Glyphs whose loca entries lie past the table's end do not exist for the subset: they are
  // neither kept nor marked, so every glyph kept can be renumbered.
  uint32_t glyphCount;

  // False when a table is missing or too short, or no glyph can be read.
  bool Find(TTFTableSet& set) {
    loca = set.FindTable(FontTag('l', 'o', 'c', 'a'));
    glyf = set.FindTable(FontTag('g', 'l', 'y', 'f'));
    maxp = set.FindTable(FontTag('m', 'a', 'x', 'p'));
    head = set.FindTable(FontTag('h', 'e', 'a', 'd'));
    hhea = set.FindTable(FontTag('h', 'h', 'e', 'a'));
    hmtx = set.FindTable(FontTag('h', 'm', 't', 'x'));
    if (!loca || !glyf || !maxp || !head || !hhea || !hmtx) return false;
    if (maxp->GetLength() < 6 || head->GetLength() < 54 || hhea->GetLength() < 36) return false;
    numGlyphs = FontBytes{maxp->GetData(), maxp->GetLength()}.U16(4);
    format = FontBytes{head->GetData(), head->GetLength()}.U16(50);
    numberOfHMetrics = FontBytes{hhea->GetData(), hhea->GetLength()}.U16(34);
    const uint32_t entries = loca->GetLength() / EntrySize(format);
    glyphCount = entries < 2 ? 0 : (numGlyphs < entries - 1 ? numGlyphs : entries - 1);
    return glyphCount != 0;
  }

  tq_vector<uint8_t> Mark(const FontGlyphMap& requested) const {
    const FontBytes locaBytes{loca->GetData(), loca->GetLength()};
    tq_vector<uint8_t> used(glyphCount, 0);
    used[0] = 1;
    MarkComponents(0, used.data(), glyphCount, format, locaBytes, glyf->GetData(), glyf->GetLength());
    for (const auto& request : requested) {
      const uint16_t g = request.first;
      if (g >= glyphCount || used[g]) continue;
      used[g] = 1;
      MarkComponents(g, used.data(), glyphCount, format, locaBytes, glyf->GetData(), glyf->GetLength());
    }
    return used;
  }
};

}  // namespace

tq_vector<uint8_t> MarkKeptGlyphs(TTFTableSet& set, const FontGlyphMap& requested) {
  SubsetTables t;
  return t.Find(set) ? t.Mark(requested) : tq_vector<uint8_t>();
}

void SubsetTrueTypeTables(TTFTableSet& set, FontGlyphMap& codeToGlyph, FontGlyphMap& glyphMap) {
  SubsetTables t;
  if (!t.Find(set)) return;
  TTFTable* const locaTable = t.loca;
  TTFTable* const glyfTable = t.glyf;
  TTFTable* const maxpTable = t.maxp;
  TTFTable* const headTable = t.head;
  TTFTable* const hheaTable = t.hhea;
  TTFTable* const hmtxTable = t.hmtx;
  const FontBytes loca{locaTable->GetData(), locaTable->GetLength()};
  const FontBytes hmtx{hmtxTable->GetData(), hmtxTable->GetLength()};
  const uint8_t* const glyf = glyfTable->GetData();
  const uint32_t glyfLength = glyfTable->GetLength();
  const uint16_t format = t.format;
  const uint32_t numberOfHMetrics = t.numberOfHMetrics;
  const uint32_t glyphCount = t.glyphCount;
  const tq_vector<uint8_t> used = t.Mark(glyphMap);

  // Where each kept glyph's bytes are. A glyph moves only when its offsets lie in order inside
  // glyf; any other is kept empty.
  struct Kept {
    uint32_t oldId;
    uint32_t start;
    uint32_t length;
  };
  tq_vector<Kept> kept;
  tq_vector<uint32_t> newIds(glyphCount, kNoGlyph);
  uint64_t total = 0, previousEnd = 0;
  bool ascending = true;
  for (uint32_t b = 0; b < glyphCount; ++b) {
    if (!used[b]) continue;
    uint64_t start = 0, end = 0;
    GlyphOffsets(loca, format, b, start, end);
    if (start > end || end > glyfLength) start = end = 0;
    if (end > start) {
      if (start < previousEnd) ascending = false;
      previousEnd = end;
    }
    newIds[b] = static_cast<uint32_t>(kept.size());
    kept.push_back({b, static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
    total += end - start;
  }
  if (total > uint64_t{glyfLength} + kMaxGlyfGrowth) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t count = static_cast<uint32_t>(kept.size());

  // Short offsets count words up to 0x1FFFE bytes; glyph data that outgrows them (only damaged
  // offsets can make it grow) is written with long offsets.
  const uint16_t newFormat = format == 0 && total <= 0x1FFFE ? 0 : (format == 0 ? 1 : format);
  const uint32_t entrySize = EntrySize(newFormat);
  tq_vector<uint8_t> newLoca(size_t{count + 1} * entrySize, 0);

  // Glyph data is compacted inside an owned glyf while the kept glyphs lie in order without
  // overlapping (every glyph then moves towards the start, never over bytes still to be read);
  // otherwise it goes into a new glyf.
  const bool inPlace = ascending && !glyfTable->borrowed;
  tq_vector<uint8_t> newGlyf;
  if (!inPlace) newGlyf.resize(static_cast<size_t>(total));
  uint8_t* const target = inPlace ? glyfTable->owned.data() : newGlyf.data();

  // hmtx: the long metrics of kept glyphs below numberOfHMetrics, then the bearings of the others.
  // The glyphs past numberOfHMetrics share the advance of old glyph numberOfHMetrics − 1: when that
  // glyph is not the last long metric kept, the first of them gets a long metric with its advance.
  const uint16_t sharedAdvance = numberOfHMetrics > 0 ? hmtx.U16(uint64_t{numberOfHMetrics - 1} * 4) : 0;
  tq_vector<uint8_t> newHmtx;
  newHmtx.reserve(size_t{count} * 4);
  tq_vector<uint8_t> bearings;
  uint32_t longMetrics = 0;
  uint32_t lastLong = kNoGlyph;
  bool pastLongMetrics = false;

  uint32_t offset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Kept& k = kept[i];
    if (newFormat == 0) {
      PutU16(&newLoca[size_t{i} * 2], offset / 2);
    } else {
      PutU32(&newLoca[size_t{i} * 4], offset);
    }
    if (k.length != 0) {
      std::memmove(target + offset, glyf + k.start, k.length);
      ForEachComponent(target + offset, k.length, [&](uint64_t at) {
        const uint16_t component = ComponentAt(target + offset, at);
        if (component < glyphCount && newIds[component] != kNoGlyph)
          PutU16(target + offset + at, newIds[component]);
      });
    }
    offset += k.length;

    uint8_t metric[4];
    if (k.oldId < numberOfHMetrics) {
      PutU16(metric, hmtx.U16(uint64_t{k.oldId} * 4));
      PutU16(metric + 2, hmtx.U16(uint64_t{k.oldId} * 4 + 2));
      newHmtx.insert(newHmtx.end(), metric, metric + 4);
      ++longMetrics;
      lastLong = k.oldId;
      continue;
    }
    const uint64_t at = uint64_t{numberOfHMetrics} * 4 + (uint64_t{k.oldId} - numberOfHMetrics) * 2;
    const uint16_t bearing = hmtx.U16(at);
    if (!pastLongMetrics) {
      pastLongMetrics = true;
      if (numberOfHMetrics == 0 || lastLong != numberOfHMetrics - 1) {
        PutU16(metric, sharedAdvance);
        PutU16(metric + 2, bearing);
        newHmtx.insert(newHmtx.end(), metric, metric + 4);
        ++longMetrics;
        continue;
      }
    }
    bearings.push_back(static_cast<uint8_t>(bearing >> 8));
    bearings.push_back(static_cast<uint8_t>(bearing));
  }
  if (newFormat == 0) {
    PutU16(&newLoca[size_t{count} * 2], offset / 2);
  } else {
    PutU32(&newLoca[size_t{count} * 4], offset);
  }
  newHmtx.insert(newHmtx.end(), bearings.begin(), bearings.end());

  Replace(*locaTable, std::move(newLoca));
  if (inPlace) {
    set.ShrinkTable(glyfTable, offset);
  } else {
    Replace(*glyfTable, std::move(newGlyf));
  }
  Replace(*hmtxTable, std::move(newHmtx));
  PutU16(Own(*maxpTable) + 4, count);
  PutU16(Own(*hheaTable) + 34, longMetrics);
  if (newFormat != format) PutU16(Own(*headTable) + 50, newFormat);

  glyphMap.clear();
  for (uint32_t i = 0; i < count; ++i) glyphMap.emplace_hint(glyphMap.end(), kept[i].oldId, i);
  for (auto it = codeToGlyph.begin(); it != codeToGlyph.end();) {
    const uint16_t g = it->second;
    if (g < glyphCount && newIds[g] != kNoGlyph) {
      it->second = static_cast<uint16_t>(newIds[g]);
      ++it;
    } else {
      it = codeToGlyph.erase(it);
    }
  }
  WriteCmapTable(set, count, &codeToGlyph);
}

}  // namespace TQ
