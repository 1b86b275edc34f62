/*
 * Loads an index that spans consecutive records: a primary record that describes the tags, the
 * entry records, and a record of strings after them. MobiReadIndexTable drives the load, and
 * MobiReadIndex sends each record to ReadPrimary or ReadEntries. The primary has to come first,
 * because the ReadingState it fills tells how entries are decoded. Entries end up in the table as
 * labels with tag values for MobiFindTagValue, while MobiReadString fetches text by its offset in
 * the string record. Bad data raises ErrorInvalidFormat, which MobiReadIndexTable turns into false
 * and MobiReadString lets through.
 */
#include "engine/documents/ebooks/mobi_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PALM {

namespace {

// ReadPrimary's last fixed field ends at byte 187, so a record of this size covers all of its
// fixed offsets.
constexpr uint32_t kIndexHeaderSize = 188;
constexpr uint32_t kMaxLigatures = 5;
constexpr uint32_t kMaxCncxRecords = 15;
constexpr uint32_t kMaxOrdtEntries = 1024;
constexpr uint32_t kMaxNameLength = 254;
// Real tag tables describe a handful of tags; a longer one is no index this reader knows.
constexpr uint32_t kMaxTagEntries = 64;

// Four bytes of the tag table in file order. An entry with EndFlag 1 describes no tag; it moves
// ReadEntry on to the next control byte.
struct TagxEntry {
  uint8_t Tag;
  uint8_t ValuesPerEntry;
  uint8_t Mask;
  uint8_t EndFlag;
};

struct ReadingState {
  uint32_t ControlBytes = 0;
  tq_vector<TagxEntry> Tags;
  uint32_t OrdtType = 0;
  tq_vector<uint8_t> Ordt1;
  tq_vector<uint16_t> Ordt2;
};

[[noreturn]] void Fail() { ThrowEngineError(ErrorInvalidFormat); }

// Ligatures that one-byte labels write as a control code and a letter.
bool Ligature(char16_t last, uint8_t next, bool unicode, char16_t& result) {
  static constexpr struct {
    char16_t Code;
    uint8_t Letter;
    char16_t Ansi;
    char16_t Unicode;
  } kLigatures[] = {{1, 'E', 0x8C, 0x0152},
                    {2, 'e', 0x9C, 0x0153},
                    {3, 'E', 0xC6, 0x00C6},
                    {4, 'e', 0xE6, 0x00E6},
                    {5, 's', 0xDF, 0x00DF}};
  for (const auto& l : kLigatures) {
    if (last == l.Code && next == l.Letter) {
      // Code 5 followed by 's' gives 0xDF in both forms, while code 1 followed by 'E' gives 0x8C
      // or 0x0152.
      result = unicode ? l.Unicode : l.Ansi;
      return true;
    }
  }
  return false;
}

WString DecodeLabel(const MobiIndexTable& table, const ReadingState& state, const uint8_t* bytes,
                    uint32_t length) {
  WString label;
  if (state.Ordt2.empty()) {
    for (uint32_t i = 0; i < length; ++i) {
      char16_t joined;
      // The control code is already the label's last character, so joining overwrites it and two
      // bytes leave one character.
      if (table.LigtCount && !label.empty() && Ligature(label.back(), bytes[i], false, joined))
        label.back() = joined;
      else
        label.push_back(bytes[i]);
    }
    return label;
  }
  const uint32_t width = state.OrdtType == 1 ? 1 : 2;
  for (uint32_t i = 0; i < length;) {
    uint32_t code = bytes[i];
    // The high byte comes first, so 01 02 gives 0x0102. With an odd length the last byte is taken
    // as a high byte with 0 below it.
    if (width == 2) code = i + 1 < length ? (code << 8) | bytes[i + 1] : code << 8;
    i += width;
    // A code beyond the table stands for itself.
    char16_t unit = code < state.Ordt2.size() ? state.Ordt2[code] : static_cast<char16_t>(code);
    char16_t joined;
    // The range test keeps a unit such as 0x0145 from being cut to 0x45 and taken for 'E'.
    if (!label.empty() && unit < 0x100 && Ligature(label.back(), static_cast<uint8_t>(unit), true, joined))
      label.back() = joined;
    else
      label.push_back(unit);
  }
  return label;
}

void ReadEntry(MobiIndexTable& table, const ReadingState& state, const uint8_t* record, uint32_t start,
               uint32_t end, MobiIndexEntry& entry) {
  if (start >= end) Fail();
  const uint32_t labelLength = record[start];
  // start < end holds here, so the subtraction cannot wrap.
  if (labelLength > end - start - 1) Fail();
  entry.Label = DecodeLabel(table, state, record + start + 1, labelLength);
  uint32_t at = start + 1 + labelLength;
  if (state.ControlBytes > end - at) Fail();
  const uint8_t* control = record + at;
  at += state.ControlBytes;

  // The values of one entry stay inside its own bytes.
  int64_t cursor = at;
  struct Found {
    uint32_t Tag;
    uint32_t ValuesPerEntry;
    uint32_t Groups;
    uint32_t ByteCount;
    bool Counted;
  };
  // Two passes follow the order of the bytes: the byte counts of counted tags stand together ahead
  // of the values. The first pass reads those counts, the second reads the values in the same tag
  // order, and both move the one cursor.
  tq_vector<Found> found;
  uint32_t controlIndex = 0;
  for (const TagxEntry& t : state.Tags) {
    if (t.EndFlag == 1) {
      ++controlIndex;
      continue;
    }
    if (controlIndex >= state.ControlBytes) Fail();
    uint32_t value = control[controlIndex] & t.Mask;
    if (value == 0) continue;
    uint32_t mask = t.Mask;
    Found f{t.Tag, t.ValuesPerEntry, 0, 0, false};
    if (value == mask) {
      // A full mask of several bits is not a number of groups but says that a byte count follows.
      // A full mask of one bit means one group.
      if (std::popcount(mask) > 1) {
        uint32_t used = 0;
        f.ByteCount = MobiReadVarInt(record, end, cursor, used, VarIntForward);
        f.Counted = true;
      } else {
        f.Groups = 1;
      }
    } else {
      // Moves the field down to bit 0: mask 0x0C with control bits 0x08 gives 2 groups. The loop
      // ends because a mask of 0 would have made value 0 and been skipped above.
      while (!(mask & 1)) {
        mask >>= 1;
        value >>= 1;
      }
      f.Groups = value;
    }
    found.push_back(f);
  }
  entry.Tags.clear();
  entry.Tags.reserve(found.size());
  for (const Found& f : found) {
    MobiTagGroup group;
    group.Tag = f.Tag;
    if (f.Counted) {
      uint32_t used = 0;
      // ByteCount limits bytes, not values: 3 may cover a one-byte and a two-byte value.
      while (used < f.ByteCount)
        group.Values.push_back(MobiReadVarInt(record, end, cursor, used, VarIntForward));
    } else {
      // Groups are stored flat: 2 groups of 3 values give one list of 6.
      const uint32_t n = f.Groups * f.ValuesPerEntry;
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t used = 0;
        group.Values.push_back(MobiReadVarInt(record, end, cursor, used, VarIntForward));
      }
    }
    // A group without values answers no lookup; keeping it would only cost memory.
    if (!group.Values.empty()) entry.Tags.push_back(std::move(group));
  }
}

// Relies on MobiReadIndex having checked the minimum size and that the TAGX signature lies at
// headerLength inside the record.
void ReadPrimary(MobiIndexTable& table, ReadingState& state, const tq_vector<uint8_t>& bytes,
                 uint32_t headerLength) {
  const uint8_t* r = bytes.data();
  const uint64_t size = bytes.size();
  table.TextEncoding = ReadBE32(r + 28);
  if (size - headerLength < 12) Fail();
  const uint32_t sectionLength = ReadBE32(r + headerLength + 4);
  if (sectionLength < 12 || sectionLength > size - headerLength) Fail();
  state.ControlBytes = ReadBE32(r + headerLength + 8);
  // The section length includes its own 12-byte head, so 24 leaves three entries of 4 bytes.
  const uint32_t tagCount = (sectionLength - 12) / 4;
  if (tagCount > kMaxTagEntries) Fail();
  state.Tags.resize(tagCount);
  for (uint32_t i = 0; i < tagCount; ++i) {
    const uint8_t* t = r + headerLength + 12 + i * 4;
    state.Tags[i] = {t[0], t[1], t[2], t[3]};
  }
  if (state.ControlBytes > size) Fail();

  const uint32_t ordtCount = ReadBE32(r + 168);
  if (table.TextEncoding == 65002 || ordtCount != 0) {
    state.OrdtType = ReadBE32(r + 164);
    const uint32_t ordt1 = ReadBE32(r + 172);
    const uint32_t ordt2 = ReadBE32(r + 176);
    if (ordt1 <= size - 4 && std::memcmp(r + ordt1, "ORDT", 4) == 0) {
      if (ordtCount > size - ordt1 - 4) Fail();
      state.Ordt1.assign(r + ordt1 + 4, r + ordt1 + 4 + ordtCount);
    }
    // A missing signature is no error: the table stays empty, and DecodeLabel then takes labels
    // byte by byte.
    if (ordt2 <= size - 4 && std::memcmp(r + ordt2, "ORDT", 4) == 0) {
      if (uint64_t{ordtCount} * 2 > size - ordt2 - 4) Fail();
      state.Ordt2.resize(ordtCount);
      for (uint32_t i = 0; i < ordtCount; ++i) state.Ordt2[i] = ReadBE16(r + ordt2 + 4 + i * 2);
    }
  }

  const uint32_t nameOffset = ReadBE32(r + 180);
  const uint32_t nameLength = ReadBE32(r + 184);
  // A name that is too long or reaches outside the header is left out, and the load goes on
  // without it.
  if (nameOffset && nameLength && nameLength <= kMaxNameLength && nameOffset <= headerLength &&
      nameLength <= headerLength - nameOffset)
    table.Name.assign(reinterpret_cast<const char*>(r + nameOffset), nameLength);

  table.IndexType = ReadBE32(r + 12);
  // Here the field at 24 counts the entry records; in an entry record ReadEntries takes the same
  // field as its number of entries.
  table.EntryRecords = ReadBE32(r + 24);
  table.EntriesRead = table.EntryRecords;
  table.TotalEntries = ReadBE32(r + 36);
  table.LigtOffset = ReadBE32(r + 44);
  table.LigtCount = ReadBE32(r + 48);
  table.OrdtOffset = ReadBE32(r + 40);
  table.CncxRecordCount = ReadBE32(r + 52);
  // Entries are never sized up front, but an announced total that the entry records cannot hold
  // is no index.
  if (table.TotalEntries > uint64_t{kMaxIndexRecordEntries} * table.EntryRecords) Fail();
  if (table.LigtCount && (table.LigtOffset > size - 4 || std::memcmp(r + table.LigtOffset, "LIGT", 4) != 0))
    table.LigtCount = 0;
}

void ReadEntries(MobiIndexTable& table, const ReadingState& state, const tq_vector<uint8_t>& bytes) {
  const uint8_t* r = bytes.data();
  const uint64_t size = bytes.size();
  const uint32_t idxt = ReadBE32(r + 20);
  const uint32_t count = ReadBE32(r + 24);
  if (idxt == 0 || idxt > size - 4 || std::memcmp(r + idxt, "IDXT", 4) != 0) Fail();
  if (uint64_t{count} * 2 > size - idxt - 4) Fail();
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t index = table.EntriesRead + k;
    if (index >= table.TotalEntries) Fail();
    const uint32_t start = ReadBE16(r + idxt + 4 + k * 2);
    // An entry ends where the next one starts, and the last ends at the IDXT table. ReadEntry
    // refuses start >= end, so the starts have to rise.
    const uint32_t end = k + 1 < count ? ReadBE16(r + idxt + 4 + (k + 1) * 2) : idxt;
    if (end > idxt) Fail();
    // The entry is filled in place; ReadEntry does not touch table.Entries, so the reference stays
    // valid.
    table.Entries.emplace_back();
    ReadEntry(table, state, r, start, end, table.Entries.back());
  }
  table.EntriesRead += count;
}

void MobiReadIndex(MobiIndexTable& table, IStream* record, ReadingState& state) {
  tq_vector<uint8_t> bytes;
  ReadWhole(record, bytes, UINT32_MAX);
  if (bytes.size() < kIndexHeaderSize) Fail();
  const uint8_t* r = bytes.data();
  if (std::memcmp(r, "INDX", 4) != 0) Fail();
  const uint32_t headerLength = ReadBE32(r + 4);
  if (headerLength < kIndexHeaderSize) Fail();
  if (ReadBE32(r + 24) > kMaxIndexRecordEntries || ReadBE32(r + 36) > kMaxIndexTotalEntries ||
      ReadBE32(r + 48) > kMaxLigatures || ReadBE32(r + 52) > kMaxCncxRecords ||
      ReadBE32(r + 168) > kMaxOrdtEntries)
    Fail();
  const bool tagx = headerLength <= bytes.size() - 4 && std::memcmp(r + headerLength, "TAGX", 4) == 0;
  // TotalEntries tells the first record from the rest, so the table must be fresh: a leftover
  // total would send the primary record to ReadEntries.
  if (tagx && table.TotalEntries == 0)
    ReadPrimary(table, state, bytes, headerLength);
  else
    ReadEntries(table, state, bytes);
}

}  // namespace

// Each byte carries seven bits, the high bit marks the last one, and four bytes are the most.
// Forward, 01 82 gives 1 * 128 + 2 = 130; backward, 81 02 is read from the 02 and gives 130 too.
// The bytes read are added to count, which is not reset here.
uint32_t MobiReadVarInt(const uint8_t* data, uint64_t size, int64_t& at, uint32_t& count, int32_t direction) {
  uint32_t value = 0;
  uint32_t shift = 0;
  for (int i = 0; i < 4; ++i) {
    // A backward read of the first byte leaves the position at -1, hence the signed type and the
    // test before each access.
    if (at < 0 || static_cast<uint64_t>(at) >= size) Fail();
    const uint8_t b = data[at];
    at += direction;
    ++count;
    if (direction == VarIntForward) {
      value = (value << 7) | (b & 0x7F);
    } else {
      value |= uint32_t(b & 0x7F) << shift;
      shift += 7;
    }
    if (b & 0x80) break;
  }
  return value;
}

// Starts at the stream's current position. Reading moves the stream forward, so the backward
// direction seeks to the byte before the one just read.
uint32_t MobiReadVarInt(IStream* stream, uint32_t& count, int32_t direction) {
  uint32_t value = 0;
  uint32_t shift = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t position = stream->GetPosition();
    uint8_t b;
    if (position >= stream->GetSize() || stream->Read(&b, 1) != 1) Fail();
    ++count;
    if (direction == VarIntForward) {
      value = (value << 7) | (b & 0x7F);
    } else {
      value |= uint32_t(b & 0x7F) << shift;
      shift += 7;
      // Before the first byte there is nothing left to read: the next read fails.
      stream->Seek(position ? position - 1 : stream->GetSize(), SeekFromStart);
    }
    if (b & 0x80) break;
  }
  return value;
}

void MobiIndexTableInit(MobiIndexTable& table) { table = MobiIndexTable(); }

void MobiIndexTableDestroy(MobiIndexTable& table) { table = MobiIndexTable(); }

bool MobiReadIndexTable(CMobiReader& reader, MobiIndexTable& table, uint32_t record) {
  ReadingState state;
  try {
    MobiLog(6, "index!: ", record);
    MobiReadIndex(table, reader.GetRecord(record).Get(), state);
    const uint32_t n = table.EntryRecords;
    // ReadPrimary stored the record count here. From now on the field counts entries, and
    // ReadEntries uses it as the index of the next one.
    table.EntriesRead = 0;
    for (uint32_t i = 1; i <= n; ++i) {
      if (uint64_t{record} + i > UINT32_MAX) Fail();
      MobiLog(6, "index: ", record + i);
      MobiReadIndex(table, reader.GetRecord(record + i).Get(), state);
    }
    // ReadEntries has already refused surplus entries, so this catches missing ones.
    if (table.EntriesRead != table.TotalEntries) Fail();
    if (table.CncxRecordCount) {
      // With the primary record at 10 and three entry records at 11 to 13, the strings are at 14.
      const uint64_t cncx = uint64_t{record} + n + 1;
      if (cncx > UINT32_MAX) Fail();
      MobiLog(6, "cncx: ", static_cast<uint32_t>(cncx));
      table.Cncx = reader.GetRecord(static_cast<uint32_t>(cncx));
    }
    return true;
  } catch (const IException&) {
    // The table is not cleared here: it keeps what was read up to the failure.
    return false;
  }
}

AString MobiReadString(const MobiIndexTable& table, uint32_t offset) {
  // An index that announced no string records leaves Cncx null, and a lookup then raises
  // ErrorInvalidFormat.
  if (!table.Cncx) Fail();
  IStream* cncx = table.Cncx.Get();
  if (offset >= cncx->GetSize()) Fail();
  cncx->Seek(offset, SeekFromStart);
  uint32_t used = 0;
  const uint32_t length = MobiReadVarInt(cncx, used, VarIntForward);
  const uint64_t at = cncx->GetPosition();
  if (length > cncx->GetSize() - at) Fail();
  AString text(length, '\0');
  if (length && ReadUpTo(cncx, text.data(), length) != length) Fail();
  // The text ends at its first zero byte, so it may be shorter than the stored length.
  const size_t zero = text.find('\0');
  if (zero != AString::npos) text.resize(zero);
  return text;
}

uint32_t MobiFindTagValue(const MobiIndexEntry& entry, uint32_t tag, uint32_t k, uint32_t fallback) {
  for (const MobiTagGroup& group : entry.Tags) {
    // The first group with the tag decides, even when it has too few values. k runs through the
    // flat list: with 2 values per entry, k = 2 is the first value of the second group.
    if (group.Tag == tag) return k < group.Values.size() ? group.Values[k] : fallback;
  }
  return fallback;
}

}  // namespace PALM
}  // namespace TQ
