#include "engine/fonts/programs/ttf_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/fonts/programs/font_bytes.h"
#include "engine/fonts/programs/ttf_table_set.h"
#include "engine/foundation/errors.h"

namespace TQ {

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// floor(log2(n)) for n ≥ 1.
uint32_t Log2(uint32_t n) {
  uint32_t log = 0;
  while (n >>= 1) ++log;
  return log;
}

// ---- cmap ----

struct CodeGlyph {
  uint16_t code;
  uint16_t glyph;
};

// A format 4 segment: its glyphs either follow the codes by idDelta or stand in the glyph array.
struct CmapSegment {
  uint16_t start;
  uint16_t end;
  bool delta;
  uint16_t idDelta;
  // Index into the entries of the segment's first code; kNoEntry for the closing 0xFFFF
  // segment when the map has no glyph for that code.
  size_t firstEntry;
};

constexpr size_t kNoEntry = SIZE_MAX;

// Adds one segment to a running format 4 size; false when the subtable's 16-bit length or one
// of its idRangeOffsets (2 × (segCount − k + glyph array entries before k)) would no longer
// hold it. `count` is the number of segments the subtable will have in the end.
struct Format4Budget {
  uint64_t arrayLength = 0;
  // The largest (entries before k − k) over the array segments k.
  int64_t worst = INT64_MIN;
  size_t segments = 0;

  bool Fits(uint64_t count) const {
    if (16 + 8 * count + 2 * arrayLength > 0xFFFF) return false;
    return worst == INT64_MIN || 2 * (static_cast<int64_t>(count) + worst) <= 0xFFFF;
  }
  void Add(const CmapSegment& s) {
    if (!s.delta) {
      worst = std::max(worst, static_cast<int64_t>(arrayLength) - static_cast<int64_t>(segments));
      arrayLength += uint32_t{s.end} - s.start + 1;
    }
    ++segments;
  }
};

// Size of a format 4 subtable holding `segments`, or 0 when it cannot hold them.
uint32_t Format4Size(const tq_vector<CmapSegment>& segments) {
  Format4Budget budget;
  for (const CmapSegment& s : segments) budget.Add(s);
  if (!budget.Fits(segments.size())) return 0;
  return static_cast<uint32_t>(16 + 8 * segments.size() + 2 * budget.arrayLength);
}

void WriteFormat4(uint8_t* out, const tq_vector<CmapSegment>& segments, const tq_vector<CodeGlyph>& entries,
                  uint32_t size) {
  const uint32_t count = static_cast<uint32_t>(segments.size());
  const uint32_t log = Log2(count);
  const uint32_t searchRange = 2u << log;
  Put16(out, 4);
  Put16(out + 2, size);
  Put16(out + 4, 0);
  Put16(out + 6, 2 * count);
  Put16(out + 8, searchRange);
  Put16(out + 10, log);
  Put16(out + 12, 2 * count - searchRange);
  uint8_t* ends = out + 14;
  uint8_t* starts = ends + 2 * count + 2;  // after reservedPad
  uint8_t* deltas = starts + 2 * count;
  uint8_t* rangeOffsets = deltas + 2 * count;
  uint8_t* glyphArray = rangeOffsets + 2 * count;
  uint32_t before = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const CmapSegment& s = segments[k];
    Put16(ends + 2 * k, s.end);
    Put16(starts + 2 * k, s.start);
    if (s.delta) {
      Put16(deltas + 2 * k, s.idDelta);
      continue;
    }
    Put16(rangeOffsets + 2 * k, 2 * (count - k + before));
    for (uint32_t code = s.start, i = 0; code <= s.end; ++code, ++i) {
      const uint16_t glyph = s.firstEntry == kNoEntry ? 0 : entries[s.firstEntry + i].glyph;
      Put16(glyphArray + 2 * (before + i), glyph);
    }
    before += uint32_t{s.end} - s.start + 1;
  }
}

// Adds the closing 0xFFFF segment when the segments do not end there.
void CloseSegments(tq_vector<CmapSegment>& segments, bool delta) {
  if (!segments.empty() && segments.back().end == 0xFFFF) return;
  // As a delta segment it maps 0xFFFF to glyph 0 through idDelta 1.
  segments.push_back({0xFFFF, 0xFFFF, delta, static_cast<uint16_t>(delta ? 1 : 0), kNoEntry});
}

// Runs of consecutive codes, each segment's glyphs in the glyph array.
tq_vector<CmapSegment> ArraySegments(const tq_vector<CodeGlyph>& entries) {
  tq_vector<CmapSegment> segments;
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].code == entries[j - 1].code + 1) ++j;
    segments.push_back({entries[i].code, entries[j - 1].code, false, 0, i});
    i = j;
  }
  return segments;
}

// The end (exclusive) of the run from entry i of consecutive codes on consecutive glyphs.
size_t GlyphRunEnd(const tq_vector<CodeGlyph>& entries, size_t i) {
  size_t j = i + 1;
  while (j < entries.size() && entries[j].code == entries[j - 1].code + 1 &&
         entries[j].glyph == entries[j - 1].glyph + 1)
    ++j;
  return j;
}

// Runs of consecutive codes on consecutive glyphs become idDelta segments; what lies between
// them stays in glyph-array segments. A run shorter than kMinDeltaRun costs less in the array
// than as a segment of its own.
tq_vector<CmapSegment> CompactSegments(const tq_vector<CodeGlyph>& entries) {
  constexpr size_t kMinDeltaRun = 5;
  tq_vector<CmapSegment> segments;
  size_t arrayStart = kNoEntry;  // first entry of the open array segment
  auto closeArray = [&](size_t endEntry) {
    if (arrayStart == kNoEntry) return;
    segments.push_back({entries[arrayStart].code, entries[endEntry - 1].code, false, 0, arrayStart});
    arrayStart = kNoEntry;
  };
  for (size_t i = 0; i < entries.size();) {
    const size_t j = GlyphRunEnd(entries, i);
    // A gap in the codes ends the open array segment.
    if (arrayStart != kNoEntry && entries[i].code != entries[i - 1].code + 1) closeArray(i);
    if (j - i >= kMinDeltaRun) {
      closeArray(i);
      segments.push_back({entries[i].code, entries[j - 1].code, true,
                          static_cast<uint16_t>(entries[i].glyph - entries[i].code), i});
    } else if (arrayStart == kNoEntry) {
      arrayStart = i;
    }
    i = j;
  }
  closeArray(entries.size());
  return segments;
}

}  // namespace

void WriteCmapTable(TTFTableSet& set, uint32_t glyphCount, const FontGlyphMap* codeToGlyph) {
  tq_vector<CodeGlyph> entries;
  if (codeToGlyph) {
    entries.reserve(codeToGlyph->size());
    for (const auto& [code, glyph] : *codeToGlyph) {
      if (glyph != 0 && glyph < glyphCount) entries.push_back({code, glyph});
    }
  }

  // The plain form: every run of codes with its glyphs in the array. Past about 32,000 codes
  // its 16-bit fields cannot hold it: runs on consecutive glyphs then go through idDelta.
  tq_vector<CmapSegment> segments = ArraySegments(entries);
  CloseSegments(segments, false);
  uint32_t size4 = Format4Size(segments);
  if (size4 == 0) {
    segments = CompactSegments(entries);
    CloseSegments(segments, true);
    size4 = Format4Size(segments);
  }
  bool withFormat12 = false;
  if (size4 == 0) {
    // Still too large: format 4 keeps the segments that fit, a format 12 subtable holds all.
    withFormat12 = true;
    tq_vector<CmapSegment> all = std::move(segments);
    if (all.back().firstEntry == kNoEntry) all.pop_back();
    segments.clear();
    Format4Budget budget;
    for (const CmapSegment& s : all) {
      Format4Budget next = budget;
      next.Add(s);
      // Room is kept for the closing segment (a delta segment, outside the glyph array).
      if (!next.Fits(next.segments + 1)) break;
      segments.push_back(s);
      budget = next;
    }
    CloseSegments(segments, true);
    size4 = Format4Size(segments);
  }

  uint32_t groupCount = 0;
  if (withFormat12) {
    for (size_t i = 0; i < entries.size(); i = GlyphRunEnd(entries, i)) ++groupCount;
  }
  const uint32_t headerSize = withFormat12 ? 20 : 12;
  const uint32_t size12 = withFormat12 ? 16 + 12 * groupCount : 0;
  uint8_t* out = set.AddTable(FontTag('c', 'm', 'a', 'p'), headerSize + size4 + size12, nullptr, false);
  Put16(out, 0);
  Put16(out + 2, withFormat12 ? 2 : 1);
  Put16(out + 4, 3);
  Put16(out + 6, 1);
  Put32(out + 8, headerSize);
  WriteFormat4(out + headerSize, segments, entries, size4);
  if (!withFormat12) return;

  const uint32_t offset12 = headerSize + size4;
  Put16(out + 12, 3);
  Put16(out + 14, 10);
  Put32(out + 16, offset12);
  uint8_t* sub = out + offset12;
  Put16(sub, 12);
  Put32(sub + 4, size12);
  Put32(sub + 12, groupCount);
  uint8_t* group = sub + 16;
  for (size_t i = 0; i < entries.size();) {
    const size_t j = GlyphRunEnd(entries, i);
    Put32(group, entries[i].code);
    Put32(group + 4, entries[j - 1].code);
    Put32(group + 8, entries[i].glyph);
    group += 12;
    i = j;
  }
}

// ---- the sfnt file ----

namespace {

uint32_t Checksum(const uint8_t* data, uint32_t length) {
  uint32_t sum = 0;
  uint32_t i = 0;
  for (; i + 4 <= length; i += 4) sum += Get32(data + i);
  if (i < length) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + i, length - i);
    sum += Get32(last);
  }
  return sum;
}

void WriteAll(IStream* stream, const uint8_t* data, uint64_t length) {
  while (length != 0) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(length, 1u << 30));
    stream->Write(data, chunk);
    data += chunk;
    length -= chunk;
  }
}

}  // namespace

void WriteTrueTypeFile(TTFTableSet& set, ISmartPtr<IStream>& holder) {
  ISmartPtr<IStream> stream = std::move(holder);
  const uint32_t headTag = FontTag('h', 'e', 'a', 'd');
  const TTFTableSet::Tables& tables = set.GetTables();
  const uint32_t count = static_cast<uint32_t>(tables.size());
  if (count > 0xFFFF) ThrowEngineError(ErrorInvalidFormat);

  // The head is written from a copy whose checkSumAdjustment is first 0, then the file's.
  tq_vector<uint8_t> head;
  if (const TTFTable* table = set.FindTable(headTag)) {
    head.assign(table->GetData(), table->GetData() + table->GetLength());
    if (head.size() >= 12) Put32(head.data() + 8, 0);
  }

  const uint32_t log = Log2(count ? count : 1);
  const uint32_t searchRange = count ? 16u << log : 0;
  tq_vector<uint8_t> directory(12 + 16 * size_t{count});
  Put32(directory.data(),
        set.FindTable(FontTag('C', 'F', 'F', ' ')) ? FontTag('O', 'T', 'T', 'O') : 0x00010000);
  Put16(directory.data() + 4, count);
  Put16(directory.data() + 6, searchRange);
  Put16(directory.data() + 8, count ? log : 0);
  Put16(directory.data() + 10, 16 * count - searchRange);

  uint64_t offset = directory.size();
  uint32_t sum = 0;
  size_t index = 0;
  for (const auto& [tag, table] : tables) {
    const uint8_t* data = tag == headTag ? head.data() : table.GetData();
    const uint32_t length = table.GetLength();
    const uint32_t checksum = Checksum(data, length);
    uint8_t* record = directory.data() + 12 + 16 * index++;
    Put32(record, tag);
    Put32(record + 4, checksum);
    Put32(record + 8, static_cast<uint32_t>(offset));
    Put32(record + 12, length);
    sum += checksum;
    offset += (uint64_t{length} + 3) & ~uint64_t{3};
    if (offset > UINT32_MAX) ThrowEngineError(ErrorInvalidFormat);
  }
  sum += Checksum(directory.data(), static_cast<uint32_t>(directory.size()));
  if (head.size() >= 12) Put32(head.data() + 8, 0xB1B0AFBAu - sum);

  if (!stream) return;
  WriteAll(stream.Get(), directory.data(), directory.size());
  static const uint8_t kZeros[3] = {0, 0, 0};
  for (const auto& [tag, table] : tables) {
    const uint8_t* data = tag == headTag ? head.data() : table.GetData();
    const uint32_t length = table.GetLength();
    WriteAll(stream.Get(), data, length);
    if (length % 4) WriteAll(stream.Get(), kZeros, 4 - length % 4);
  }
  // An owned head keeps the adjustment, as the file has it.
  if (TTFTable* table = set.FindTable(headTag); table && !table->borrowed && head.size() >= 12) {
    std::memcpy(table->owned.data() + 8, head.data() + 8, 4);
  }
}

}  // namespace TQ
