// Character codes, glyph names and Unicode values to glyph ids: the cmap subtables, the dttf
// remap and the glyph-name map of the post table.

#include <algorithm>
#include <cstring>

#include "engine/fonts/programs/post_glyph_names.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/text/glyph_name_tables.h"

namespace TQ {

namespace {

// The glyph of `code` in segment i of a format 4 subtable: the first segment whose end is not
// below the code.
uint16_t Format4Glyph(FontBytes sub, uint32_t segCount, uint32_t i, uint32_t code) {
  // The end codes start at byte 14 and two bytes of padding follow them, then come the start,
  // delta and range-offset arrays, two bytes per segment each. With two segments the starts are at
  // 20, the deltas at 24 and the range offsets at 28.
  const uint64_t starts = 16 + uint64_t{segCount} * 2;
  const uint64_t deltas = starts + uint64_t{segCount} * 2, ranges = deltas + uint64_t{segCount} * 2;
  const uint32_t start = sub.U16(starts + 2 * i);
  // The range offsets come last, so having this one means the start and the delta are there too. A
  // start above the code puts the code in a gap between segments.
  if (!sub.Has(ranges + 2 * i, 2) || start > code) return 0;
  const uint16_t delta = sub.U16(deltas + 2 * i);
  const uint16_t rangeOffset = sub.U16(ranges + 2 * i);
  // The sum wraps at 16 bits, which is how a delta lowers a code: 0x41 with delta 0xFFE0 gives
  // glyph 0x21.
  if (rangeOffset == 0) return static_cast<uint16_t>(code + delta);
  // The offset counts bytes from its own slot. With the slot at 30, an offset of 4 and a code 3
  // past the start, the glyph is read at 30 + 4 + 6 = 40.
  const uint64_t at = ranges + 2 * i + (rangeOffset / 2u) * 2u + 2 * uint64_t{code - start};
  if (!sub.Has(at, 2)) return 0;
  const uint16_t glyph = sub.U16(at);
  // A stored 0 means no glyph and must stay 0, so the delta is not added to it.
  return glyph != 0 ? static_cast<uint16_t>(glyph + delta) : 0;
}

}  // namespace

uint16_t CTrueTypeFont::LookupCmap(FontBytes sub, uint32_t code) const {
  if (!sub.Has(0, 2)) return 0;
  uint16_t glyph = 0;
  switch (sub.U16(0)) {
    case 0:
      if (code < 256 && sub.Has(6 + code, 1)) glyph = sub.U8(6 + code);
      break;
    case 4: {
      const uint32_t segCount = sub.U16(6) / 2;
      for (uint32_t i = 0; i < segCount; ++i) {
        if (!sub.Has(14 + 2 * i, 2)) break;
        // The first segment that ends at or after the code decides alone; if it starts above the
        // code, later segments are not tried.
        if (sub.U16(14 + 2 * i) < code) continue;
        glyph = Format4Glyph(sub, segCount, i, code);
        break;
      }
      break;
    }
    case 6: {
      const uint32_t first = sub.U16(6), count = sub.U16(8);
      // Testing against `first` before subtracting keeps the unsigned difference from wrapping.
      if (code >= first && code - first < count) glyph = sub.U16(10 + 2 * uint64_t{code - first});
      break;
    }
    case 12: {
      const uint32_t groups = sub.U32(12);
      for (uint32_t i = 0; i < groups; ++i) {
        const uint64_t group = 16 + uint64_t{i} * 12;
        // The group count is read from the data, so the walk also stops at the first group that
        // the bytes do not hold.
        if (!sub.Has(group, 12)) break;
        const uint32_t start = sub.U32(group), end = sub.U32(group + 4);
        if (code >= start && code <= end) {
          // Glyphs run in step with the codes: a group from 0x1F600 with first glyph 500 gives 502
          // for 0x1F602. The result is cut to 16 bits.
          glyph = static_cast<uint16_t>(sub.U32(group + 8) + (code - start));
          break;
        }
      }
      break;
    }
    default:
      break;
  }
  return Remap(glyph);
}

// ReadTables keys the map by the glyph id stored in each dttf entry and gives it the entry's
// position: if entry 2 holds 57, glyph 57 becomes 2. Ids without an entry stay as they are.
uint16_t CTrueTypeFont::Remap(uint16_t glyph) const {
  if (m_dttf.empty()) return glyph;
  auto it = m_dttf.find(glyph);
  return it == m_dttf.end() ? glyph : it->second;
}

// Callers use only the high byte, the page on which the subtable keeps its codes. For format 4
// this is the start of the first segment in table order.
uint16_t CTrueTypeFont::FirstCode(FontBytes sub) const {
  switch (sub.U16(0)) {
    case 4:
      return sub.U16(16 + uint64_t{sub.U16(6) / 2u} * 2);
    case 6:
      return sub.U16(6);
    default:
      return 0;
  }
}

uint16_t CTrueTypeFont::GlyphIdFromCode(uint32_t code, bool allowFullUnicode) {
  // A CFF program answers only for OpenType fonts without a cmap: with one, the cmap maps codes
  // as in any sfnt font.
  if (m_cff && m_cmap.Empty()) return m_cff->GlyphIdFromCode(code, allowFullUnicode);
  return SfntGlyphIdFromCode(code, allowFullUnicode);
}

// One subtable is chosen and its answer is final: a miss returns 0 without trying the next one,
// unlike the lookup by name.
uint16_t CTrueTypeFont::SfntGlyphIdFromCode(uint32_t code, bool allowFullUnicode) {
  if (allowFullUnicode && !m_cmap310.Empty()) return LookupCmap(m_cmap310, code);
  if (!m_cmap31.Empty()) return LookupCmap(m_cmap31, code);
  const FontBytes sub = !m_cmap30.Empty() ? m_cmap30 : m_cmap10;
  if (sub.Empty()) return 0;
  // The page replaces the code's high byte: with a first code of 0xF020, code 0x41 is looked up as
  // 0xF041.
  return LookupCmap(sub, (FirstCode(sub) & 0xFF00u) | (code & 0xFFu));
}

uint16_t CTrueTypeFont::GlyphIdFromName(uint32_t code, const char* name, const char16_t* unicode) {
  if (m_cff) {
    // The CFF program's own answer goes first. The Unicode subtables are tried only when it finds
    // nothing, and a miss in (3,10) does not go on to (3,1).
    const uint16_t glyph = m_cff->GlyphIdFromName(code, name, unicode);
    if (glyph != 0 || !unicode) return glyph;
    if (!m_cmap310.Empty()) return LookupCmap(m_cmap310, *unicode);
    return m_cmap31.Empty() ? 0 : LookupCmap(m_cmap31, *unicode);
  }
  return SfntGlyphIdFromName(code, name, unicode);
}

uint16_t CTrueTypeFont::SfntGlyphIdFromName(uint32_t code, const char* name, const char16_t* unicode) {
  if (!m_symbolic && !m_cmap31.Empty()) {
    if (unicode) {
      if (const uint16_t glyph = LookupCmap(m_cmap31, *unicode)) return glyph;
    }
    // A symbol font read as text: a (3,1) subtable without the character leaves the code to
    // the symbol subtable (at its 0xF000 page), then to the Macintosh one below.
    if (!m_cmap30.Empty()) {
      if (const uint16_t glyph = LookupCmap(m_cmap30, (FirstCode(m_cmap30) & 0xFF00u) + code)) return glyph;
    }
  } else {
    // This branch serves symbolic fonts and those without a (3,1) subtable. A (3,0) subtable
    // settles the result here, even when that is 0.
    if (!m_cmap30.Empty()) return LookupCmap(m_cmap30, (FirstCode(m_cmap30) & 0xFF00u) + code);
    if (!m_symbolic) {
      if (const uint16_t glyph = LookupPostName(name)) return glyph;
    }
    if (!m_cmap10.Empty()) return LookupCmap(m_cmap10, (FirstCode(m_cmap10) & 0xFF00u) + code);
    if (const uint16_t glyph = LookupPostName(name)) return glyph;
    // Only a symbolic font can get here with a (3,1) subtable, since the other fonts that have one
    // take the first branch.
    if (!m_cmap31.Empty() && unicode) {
      if (const uint16_t glyph = LookupCmap(m_cmap31, *unicode)) return glyph;
    }
  }
  // The position of a name in the Macintosh table is its code in the (1,0) subtable. The search
  // goes on after a code without a glyph, in case the name occurs again.
  if (!m_cmap10.Empty() && name) {
    for (uint32_t i = 0; i < 256; ++i) {
      if (std::strcmp(GlyphNameEncodingTables::MacOSRomanNames[i], name) != 0) continue;
      if (const uint16_t glyph = LookupCmap(m_cmap10, i)) return glyph;
    }
  }
  if (const uint16_t glyph = LookupPostName(name)) return glyph;
  return m_cmap10.Empty() ? 0 : LookupCmap(m_cmap10, code);
}

namespace {

// Lengths are passed because names from the post table have no terminating zero. A name that
// begins another sorts before it, "A" before "AE"; sorting and searching must share this order.
int CompareNames(const char* a, uint32_t aLength, const char* b, uint32_t bLength) {
  const int c = std::memcmp(a, b, aLength < bLength ? aLength : bLength);
  if (c != 0) return c;
  return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

}  // namespace

uint16_t CTrueTypeFont::LookupPostName(const char* name) {
  if (!name) return 0;
  // InstanceCFF2Outlines uses the same flag, so whichever comes first builds the list, and
  // `m_post` must be set by then.
  std::call_once(m_postNamesOnce, [this] { BuildPostNames(); });
  const uint32_t length = static_cast<uint32_t>(std::strlen(name));
  // The last entry of the name: a later glyph with the same name replaces an earlier one.
  auto it = std::upper_bound(m_postNames.begin(), m_postNames.end(), 0, [&](int, const PostName& entry) {
    return CompareNames(name, length, entry.text, entry.length) < 0;
  });
  // The search stops at the first entry above the name, so a match can only be the entry just
  // before it.
  if (it == m_postNames.begin()) return 0;
  --it;
  return CompareNames(name, length, it->text, it->length) == 0 ? it->glyph : 0;
}

// Entries point into the post table or the standard names without copying, so the table's bytes
// must outlive the list. Other versions leave it empty, and every lookup then gives 0.
void CTrueTypeFont::BuildPostNames() {
  const FontBytes& post = m_post;
  const uint32_t version = post.U32(0);
  auto standard = [&](uint32_t index, uint16_t glyph) {
    const char* text = PostStandardGlyphNames[index];
    if (*text) m_postNames.push_back({text, static_cast<uint32_t>(std::strlen(text)), glyph});
  };
  if (version == 0x00010000 && post.length >= 32) {
    for (uint16_t i = 0; i < 258; ++i) standard(i, i);
  } else if (version == 0x00020000 && post.length >= 34) {
    const uint32_t count = post.U16(32);
    const uint64_t stringsStart = 34 + uint64_t{count} * 2;
    if (stringsStart > post.length) return;
    // The Pascal strings are indexed in one walk; a string passing the table's end ends the list.
    tq_vector<uint32_t> strings;
    for (uint64_t at = stringsStart; at < post.length;) {
      // A length byte precedes the characters: a string at 40 with length 5 is followed by one at
      // 46.
      const uint32_t n = post.data[at];
      if (!post.Has(at + 1, n)) break;
      strings.push_back(static_cast<uint32_t>(at));
      at += 1 + n;
    }
    m_postNames.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint16_t index = post.U16(34 + uint64_t{i} * 2);
      // Indices below 258 are standard names and later ones count through the strings, so 260 is
      // the third. An index with no string leaves its glyph unnamed.
      if (index < 258) {
        standard(index, static_cast<uint16_t>(i));
      } else if (index < 32768 && index - 258u < strings.size()) {
        const uint32_t at = strings[index - 258];
        m_postNames.push_back(
            {reinterpret_cast<const char*>(post.data + at + 1), post.data[at], uint16_t(i)});
      }
    }
  }
  // Ordering equal names by glyph is what lets LookupPostName find the highest one, while
  // InstanceCFF2Outlines, walking forwards, gives a shared name to the lowest.
  std::sort(m_postNames.begin(), m_postNames.end(), [](const PostName& a, const PostName& b) {
    const int c = CompareNames(a.text, a.length, b.text, b.length);
    return c != 0 ? c < 0 : a.glyph < b.glyph;
  });
}

int32_t CTrueTypeFont::CountMappedCodes(const uint16_t* codes, uint32_t count) {
  int32_t mapped = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (GlyphIdFromCode(codes[i], false) != 0) ++mapped;
  }
  return mapped;
}

// Appends each code of the ranges once, in rising order, with the glyph GlyphIdFromCode gives
// without full Unicode; codes that map to 0 are included.
void CTrueTypeFont::GetCodeGlyphs(tq_vector<std::pair<uint16_t, uint16_t>>& codes) {
  tq_vector<uint16_t> ranges;
  GetCodeRanges(ranges);
  // One flag per code merges ranges that overlap or come out of order.
  tq_vector<uint8_t> wanted(0x10000, 0);
  for (size_t k = 0; k + 1 < ranges.size(); k += 2) {
    if (ranges[k] <= ranges[k + 1])
      std::memset(&wanted[ranges[k]], 1, size_t{ranges[k + 1]} - ranges[k] + 1u);
  }
  // This must match the routing of GlyphIdFromCode: the walk is valid only where that would look
  // the code up in a format 4 (3,1) subtable.
  const bool format4 = !(m_cff && m_cmap.Empty()) && !m_cmap31.Empty() && m_cmap31.U16(0) == 4;
  if (!format4) {
    for (uint32_t code = 0; code < 0x10000; ++code) {
      if (wanted[code]) codes.emplace_back(static_cast<uint16_t>(code), GlyphIdFromCode(code, false));
    }
    return;
  }
  // The segment a lookup takes, the first whose end is not below the code (or the first past the
  // table), only moves forwards as the code grows, whatever order the ends are in: one walk finds
  // every code's segment.
  const FontBytes sub = m_cmap31;
  const uint32_t segCount = sub.U16(6) / 2;
  uint32_t i = 0;
  for (uint32_t code = 0; code < 0x10000; ++code) {
    if (!wanted[code]) continue;
    while (i < segCount && sub.Has(14 + 2 * i, 2) && sub.U16(14 + 2 * i) < code) ++i;
    const bool found = i < segCount && sub.Has(14 + 2 * i, 2);
    // A miss passes through Remap as well, just as in LookupCmap.
    codes.emplace_back(static_cast<uint16_t>(code), Remap(found ? Format4Glyph(sub, segCount, i, code) : 0));
  }
}

// The result is pairs of first and last code, both inclusive, in table order. `ranges` should come
// in empty, as the fallback to all codes is added only when it is still empty at the end.
void CTrueTypeFont::GetCodeRanges(tq_vector<uint16_t>& ranges) {
  const FontBytes& sub = m_cmap31;
  if (sub.U16(0) == 4) {
    const uint32_t segCount = sub.U16(6) / 2;
    const uint64_t starts = 16 + uint64_t{segCount} * 2;
    // Four arrays of two bytes per segment plus the padding make 8 bytes per segment and 2 more;
    // if they are cut short, no segment is used.
    if (sub.Has(14, uint64_t{segCount} * 8 + 2)) {
      for (uint32_t i = 0; i < segCount; ++i) {
        ranges.push_back(sub.U16(starts + 2 * i));
        ranges.push_back(sub.U16(14 + 2 * i));
      }
    }
  }
  if (ranges.empty()) {
    ranges.push_back(0);
    ranges.push_back(0xFFFF);
  }
}

}  // namespace TQ
