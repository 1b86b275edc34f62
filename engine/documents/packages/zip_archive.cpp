/*
 * Turns a ZIP stream into a table of named entries and writes that table back out as a new
 * archive. Load locates the end record, walks the central directory, checks each record against
 * its local header and fills the table only once no two data ranges overlap. Entries keep views of
 * the source stream, so nothing is inflated until ReadEntry or ReadEntryStart asks for it, and
 * ReadEntry charges sizes to a budget shared by the whole archive. WriteEntry swaps in new data
 * with fresh size, CRC and flags. Save writes headers and data first, then the directory from the
 * offsets it noted, and points the written entries at the target.
 */
#include "engine/documents/packages/zip_archive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/buffered_writer.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/flate/z_stream.h"

namespace TQ {
namespace ZIP {

namespace {

// Record signatures as little-endian values: 0x04034B50 lies in the file as the bytes 50 4B 03 04,
// so each begins with "PK".
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint16_t kVersion = 45;
// The high byte of the "made by" field names the host system, and 3 stands for Unix. It decides
// how readers take the external attributes written in Save.
constexpr uint16_t kMadeOnUnix = 3 << 8;
// What an entry needs to be extracted: deflate alone asks for 2.0, ZIP64 fields for 4.5. Readers
// that know only the former refuse an entry that claims to need more.
constexpr uint16_t kVersionDeflate = 20;
// From 2 GiB on, sizes and offsets go out in ZIP64 form, although an unsigned 32-bit field would
// hold nearly twice that. Save's tests against 0x7FFFFFFF draw the same line.
constexpr uint64_t kLargeSize = uint64_t{1} << 31;
constexpr uint32_t kEndSize = 22;
// The comment length is a 16-bit field, so the end record starts at most 22 + 65535 = 65557 bytes
// before the end of the file.
constexpr uint32_t kMaxComment = 0xFFFF;

// Values are put together byte by byte, so neither the alignment of the pointer nor the byte order
// of the machine matters. Callers check that the bytes exist.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

[[noreturn]] void BadFormat() { ThrowEngineError(ErrorInvalidFormat); }

// The general purpose flags of an entry: bit 3 for a data descriptor, and bit 11 for a name that
// is UTF-8 beyond ASCII, which readers would otherwise decode in their old code page.
uint16_t EntryFlags(const AString& name, bool large) {
  // Set once a multi-byte sequence is met. A pure ASCII name leaves bit 11 clear, while a name
  // holding the bytes C3 A9 gets 0x800.
  bool wide = false;
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<uint8_t>(name[i]);
    const size_t length = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
    // A stray continuation byte gives length 0, C0 and C1 could only begin overlong forms, and a
    // sequence may not run past the end of the name. Such a name is not UTF-8, so it must not be
    // flagged as such.
    if (!length || (length > 1 && c < 0xC2) || i + length > name.size()) return large ? 8 : 0;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<uint8_t>(name[i + k]) & 0xC0) != 0x80) return large ? 8 : 0;
    wide = wide || length > 1;
    i += length;
  }
  return static_cast<uint16_t>((large ? 8 : 0) | (wide ? 0x800 : 0));
}

// The log line is optional, the format error is not: with no log, or one below this level, the
// call still throws.
[[noreturn]] void SizePastLimit(const ArchiveEntry* entry, const char* limit, uint64_t bytes) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
    LogLine(log) << "TQ: ZIP entry " << (entry->Name ? entry->Name : "") << " inflates to "
                 << std::to_string(entry->Size).c_str() << " bytes, past " << limit << " limit of "
                 << std::to_string(bytes).c_str() << " bytes\n";
  }
  BadFormat();
}

// Exactly `count` bytes at `offset`, or a format error: every offset read here comes from the file.
void ReadAt(IStream* stream, uint64_t offset, void* buffer, uint32_t count) {
  // The count is compared with what remains after the offset, because offset + count could wrap
  // around for a huge offset.
  if (offset > stream->GetSize() || count > stream->GetSize() - offset) BadFormat();
  stream->Seek(offset, SeekFromStart);
  if (stream->GetPosition() != offset || stream->Read(buffer, count) != count) BadFormat();
}

// Little-endian values collected for the buffered writer.
class CRecord {
 public:
  // Only the low 16 bits are kept; wider values passed here lose their upper half.
  void Put16(uint32_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    Put16(v & 0xFFFF);
    Put16(v >> 16);
  }
  void Put64(uint64_t v) {
    Put32(static_cast<uint32_t>(v));
    Put32(static_cast<uint32_t>(v >> 32));
  }
  void PutBytes(const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), p, p + count);
  }
  // Empties the record after writing, so that one CRecord serves for header after header.
  void WriteTo(CBufferedWriter& writer) {
    if (!m_bytes.empty()) writer.Write(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
    m_bytes.clear();
  }

 private:
  tq_vector<uint8_t> m_bytes;
};

// A record of the directory walk, kept until every record has passed its checks.
struct CLoadedRecord {
  // The range from `start` to `end` is half open and covers the local header, its name and extra
  // field, and the data. Load compares these ranges for overlap.
  AString name;
  ArchiveEntry entry;
  uint64_t start;
  uint64_t end;
};

// The block grows with the cache budget but stays between 32 KiB and 16 MiB: a budget of 1000
// gives 256000 bytes, and from 65536 on the upper bound holds.
uint32_t CrcBlockSize() {
  const uint64_t byBudget = uint64_t{256} * OS::CMemory::Instance().GetCacheBudget();
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(32768, byBudget), uint64_t{16} << 20));
}

}  // namespace

// Equal words are skipped, and the byte loop starts again at the first word that differs, since a
// difference there may be one of case only. "Word/A.xml" and "word/a.xml" therefore count as one
// key. The result must remain a strict ordering, or lookups in the table break.
bool CArchiveNameLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  // Names in one package mostly share a folder written in one case: equal bytes need no folding,
  // and a long shared prefix is passed over a word at a time.
  for (uint64_t x, y; i + sizeof x <= n; i += sizeof x) {
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]);
    uint8_t y = static_cast<uint8_t>(b[i]);
    if (x == y) continue;
    // Folding goes to lower case, which settles where the characters between "Z" and "a" sort: "_"
    // (0x5F) comes before every letter.
    if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

Archive::Archive() = default;
Archive::~Archive() = default;

// Leaves the order empty, which Save takes as a request for table order. An override has to list
// every entry it wants written.
void Archive::GetWriteOrder(WriteOrder&) {}

// The pairs point into the table itself, so they hold only as long as their entries are not
// removed.
void Archive::GetEntries(WriteOrder& entries) {
  entries.clear();
  for (auto& [name, entry] : m_entries) entries.emplace_back(&name, &entry);
}

void Archive::Load(IStream* stream) {
  if (!m_entries.empty()) ThrowEngineError(ErrorInvalidUse);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const uint64_t size = stream->GetSize();
  // A file of exactly 22 bytes could hold nothing but an end record, and an archive without
  // entries is refused.
  if (size <= kEndSize) BadFormat();

  // The end record: the last 22 bytes, or further back when a comment follows it. Only a
  // record whose comment length reaches exactly to the end of the file counts.
  const uint32_t tailSize = static_cast<uint32_t>(std::min<uint64_t>(size, kEndSize + kMaxComment));
  tq_vector<uint8_t> tail(tailSize);
  ReadAt(stream, size - tailSize, tail.data(), tailSize);
  int64_t found = -1;
  // The search runs backwards, so the last record that fits wins. Without a comment the first try
  // matches at once: `at` is tailSize - 22 and the comment length is 0. Signature bytes that
  // happen to lie inside a comment are passed over unless their own length field also reaches the
  // end.
  for (int64_t at = tailSize - kEndSize; at >= 0; --at) {
    const uint8_t* p = tail.data() + at;
    if (Get32(p) == kEndSignature && at + kEndSize + Get16(p + 20) == tailSize) {
      found = at;
      break;
    }
  }
  if (found < 0) BadFormat();
  const uint8_t* end = tail.data() + found;
  const uint64_t endPosition = size - tailSize + static_cast<uint64_t>(found);
  uint64_t directorySize = Get32(end + 12);
  uint64_t directoryOffset = Get32(end + 16);
  uint64_t directoryLimit = endPosition;
  // A 32-bit field full of ones says that the real value is in the ZIP64 record.
  const bool zip64Marked = directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
  // The counts serve only as a hint, as the walk below goes by the directory's size. 65535 can
  // also be a genuine count, so a missing locator is accepted when nothing but a count is marked.
  const bool countMarked = Get16(end + 8) == 0xFFFF || Get16(end + 10) == 0xFFFF;
  if (zip64Marked || countMarked) {
    uint8_t locator[20];
    // The locator takes the 20 bytes right before the end record. The comma expression performs
    // the read and then yields true, so the signature is looked at only after the bytes are there.
    const bool hasLocator = endPosition >= 20 && (ReadAt(stream, endPosition - 20, locator, 20), true) &&
                            Get32(locator) == kZip64LocatorSignature;
    if (hasLocator) {
      const uint64_t recordOffset = Get64(locator + 8);
      // The 56 fixed bytes of the ZIP64 record must fit between its offset and the locator. The
      // subtraction cannot wrap, because the first test has already bounded the offset.
      if (recordOffset > endPosition - 20 || endPosition - 20 - recordOffset < 56) BadFormat();
      uint8_t record[56];
      ReadAt(stream, recordOffset, record, 56);
      if (Get32(record) != kZip64EndSignature) BadFormat();
      directorySize = Get64(record + 40);
      directoryOffset = Get64(record + 48);
      // The directory must now end before the ZIP64 record, which itself lies before the end
      // record.
      directoryLimit = recordOffset;
    } else if (zip64Marked) {
      BadFormat();
    }
  }
  if (directorySize == 0 || directoryOffset > directoryLimit ||
      directorySize > directoryLimit - directoryOffset)
    BadFormat();

  // The checks above keep this allocation below the size of the file, whatever the size field
  // claims.
  tq_vector<uint8_t> directory(directorySize);
  {
    uint64_t done = 0;
    stream->Seek(directoryOffset, SeekFromStart);
    while (done < directorySize) {
      // Read takes a 32-bit count, so a larger directory is fetched in steps of at most 1 GiB.
      const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(directorySize - done, 1u << 30));
      if (stream->Read(directory.data() + done, step) != step) BadFormat();
      done += step;
    }
  }

  tq_vector<CLoadedRecord> records;
  uint64_t at = 0;
  while (at < directorySize) {
    // 46 bytes is the fixed part of a central record; name, extra field and comment follow it in
    // that order.
    if (directorySize - at < 46) BadFormat();
    const uint8_t* p = directory.data() + at;
    if (Get32(p) != kCentralSignature) BadFormat();
    const uint32_t nameLength = Get16(p + 28);
    const uint32_t extraLength = Get16(p + 30);
    const uint32_t commentLength = Get16(p + 32);
    if (nameLength == 0) BadFormat();
    if (directorySize - at - 46 < uint64_t{nameLength} + extraLength + commentLength) BadFormat();
    CLoadedRecord record;
    record.name.assign(reinterpret_cast<const char*>(p + 46), nameLength);
    ArchiveEntry& entry = record.entry;
    if (Get16(p + 10) == 8) entry.Flags |= EntryDeflated;
    entry.Crc32 = Get32(p + 16);
    const uint32_t compressed32 = Get32(p + 20);
    const uint32_t size32 = Get32(p + 24);
    uint64_t compressed = compressed32;
    entry.Size = size32;
    uint64_t localOffset = Get32(p + 42);
    // Extra fields: (ID, size, data) triples that must stay inside their record.
    const uint8_t* extra = p + 46 + nameLength;
    bool zip64Seen = false;
    for (uint32_t e = 0; e < extraLength;) {
      if (extraLength - e < 4) BadFormat();
      const uint16_t id = Get16(extra + e);
      const uint32_t length = Get16(extra + e + 2);
      if (extraLength - e - 4 < length) BadFormat();
      // Only the first ZIP64 field of a record is used; a repeated one cannot overwrite the values
      // already taken.
      if (id == 0x0001 && !zip64Seen) {
        zip64Seen = true;
        const uint8_t* field = extra + e + 4;
        uint32_t used = 0;
        auto take = [&](uint64_t& value) {
          if (length - used < 8) BadFormat();
          value = Get64(field + used);
          used += 8;
        };
        // The field holds only the values whose 32-bit counterparts are full of ones, always in
        // the order size, compressed size, offset. If only the offset is marked, it is the first 8
        // bytes of the field, so these three lines must keep their order and conditions.
        if (size32 == 0xFFFFFFFF) take(entry.Size);
        if (compressed32 == 0xFFFFFFFF) take(compressed);
        if (Get32(p + 42) == 0xFFFFFFFF) take(localOffset);
      }
      e += 4 + length;
    }
    if (entry.Size >= kLargeSize || compressed >= kLargeSize) entry.Flags |= EntryLarge;

    uint8_t local[30];
    ReadAt(stream, localOffset, local, 30);
    if (Get32(local) != kLocalSignature) BadFormat();
    // The lengths come from the local header, since its extra field may differ from the central
    // one. A header at 100 with an 8-byte name and no extra field puts the data at 138. ReadAt has
    // already bounded localOffset, so the sum cannot wrap.
    const uint64_t dataOffset = localOffset + 30 + Get16(local + 26) + Get16(local + 28);
    if (dataOffset > size || compressed > size - dataOffset) BadFormat();
    // Advances before the folder case below, whose `continue` would otherwise meet the same record
    // forever.
    at += 46 + uint64_t{nameLength} + extraLength + commentLength;

    // Folder records carry no data and make no entry (ZIP64 ones give their zero sizes in the
    // extra field).
    if (record.name.back() == '/' && compressed == 0 && entry.Size == 0) {
      m_folderRecords.push_back(record.name);
      continue;
    }
    // An entry without compressed bytes keeps a null Data. It still counts as coming from the
    // archive, so ReadEntry refuses it if a size other than 0 is recorded.
    if (compressed)
      entry.Data = ISmartPtr<IStream>(CSmartStream::CreateView(stream, compressed, dataOffset).Get());
    entry.FromArchive = true;
    record.start = localOffset;
    record.end = dataOffset + compressed;
    records.push_back(std::move(record));
  }

  // Entries that share bytes would let a small file inflate many times over: no archive
  // writer makes them.
  {
    tq_vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(records.size());
    for (const CLoadedRecord& record : records) ranges.emplace_back(record.start, record.end);
    // Once sorted by start, comparing neighbours is enough. The ranges 0-50 and 40-90 are refused
    // because 40 < 50, while 0-50 and 50-90 only touch and pass.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
      if (ranges[i].first < ranges[i - 1].second) BadFormat();
  }
  // The budget is 64 times the file size but at least 1 GiB, so the factor matters only above 16
  // MiB: a 100 MiB file gets 6400 MiB. For enormous sizes the file size itself is used, which
  // keeps the product from overflowing.
  m_inflateBudget = std::max<uint64_t>(kMinInflateBudget, size > (uint64_t{1} << 50) ? size : size * 64);
  // The table is filled last, so a file refused by one of the checks above leaves it empty.
  for (CLoadedRecord& record : records) InsertLoaded(std::move(record.name), std::move(record.entry));
}

void Archive::InsertLoaded(AString name, ArchiveEntry entry) {
  // Of two names that differ only in ASCII case, the first record wins.
  auto [slot, inserted] = m_entries.try_emplace(std::move(name));
  if (!inserted) return;
  slot->second = std::move(entry);
  // Set after the move, which overwrites the whole entry, and taken from the key in the table
  // because the local name has been moved away.
  slot->second.Name = slot->first.c_str();
}

ArchiveEntry* Archive::LookupEntry(const char* name) {
  if (!name) return nullptr;
  auto it = m_entries.find(std::string_view(name));
  return it == m_entries.end() ? nullptr : &it->second;
}

// A created entry has no data and size 0 until WriteEntry fills it; ReadEntry gives an empty
// reference for it.
ArchiveEntry* Archive::FindEntry(const char* name, bool create) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  if (ArchiveEntry* entry = LookupEntry(name)) return entry;
  if (!create) ThrowEngineError(ErrorInvalidParam);
  auto [slot, inserted] = m_entries.try_emplace(AString(name));
  slot->second.Name = slot->first.c_str();
  return &slot->second;
}

// Destroys the entry, so pointers to it and its Name become invalid. The loaded stream itself is
// not touched; the entry's bytes are merely absent from the next Save.
void Archive::RemoveEntry(const char* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  auto it = m_entries.find(std::string_view(name));
  if (it == m_entries.end()) ThrowEngineError(ErrorInvalidParam);
  m_entries.erase(it);
}

void Archive::ReadEntry(ArchiveEntry* entry, ISmartPtr<IStream>& stream) {
  if (!entry) ThrowEngineError(ErrorInvalidParam);
  // Covers stored entries and those without data. The stream passed in is let go here, not filled:
  // the caller receives the entry's own Data, and so shares its position and contents with the
  // archive.
  if (!entry->Data || !(entry->Flags & EntryDeflated)) {
    if (entry->FromArchive) {
      // Stored data of an archive: its length and CRC must be those recorded.
      const uint64_t length = entry->Data ? entry->Data->GetSize() : 0;
      if (length != entry->Size || (entry->Data && ComputeCrc32(entry->Data.Get()) != entry->Crc32))
        BadFormat();
    }
    if (entry->Data) entry->Data->Rewind();
    stream = entry->Data;
    return;
  }
  if (entry->FromArchive) {
    // A size the archive records past a limit is no memory shortage: the file is refused.
    if (entry->Size > kMaxEntrySize) SizePastLimit(entry, "an entry", kMaxEntrySize);
    if (!entry->Budgeted) {
      // The size is charged before inflating and once per entry, so reading the same entry again
      // costs nothing. Many entries that each stay under the entry limit are still stopped here
      // once their sum passes the budget.
      if (entry->Size > m_inflateBudget) SizePastLimit(entry, "the archive's remaining", m_inflateBudget);
      m_inflateBudget -= entry->Size;
      entry->Budgeted = true;
    }
  }
  if (stream) {
    stream->SetSize(0);
    stream->Rewind();
  } else {
    stream = ISmartPtr<IStream>(CreateMemoryStream().Get());
  }
  entry->Data->Rewind();
  Filters::ZStream inflater(entry->Data.Get(), false, 0, true);
  if (entry->FromArchive) {
    // With a recorded size of 10, an eleventh byte stops the inflater and becomes a format error
    // below, while a stream that ends after 9 bytes is caught by the size comparison.
    inflater.SetOutputLimit(entry->Size);
    try {
      inflater.Inflate(stream.Get());
    } catch (const IException& e) {
      // More bytes than the archive recorded.
      if (e.GetCode() == ErrorOutOfMemory) BadFormat();
      throw;
    }
    inflater.End();
    if (stream->GetSize() != entry->Size || ComputeCrc32(stream.Get()) != entry->Crc32) BadFormat();
  } else {
    // This data was deflated by WriteEntry and not loaded, so it is not held to a limit or a
    // recorded CRC.
    inflater.Inflate(stream.Get());
    inflater.End();
  }
  // ComputeCrc32 puts the position back where inflating left it, so the stream has to be rewound
  // for the caller.
  stream->Rewind();
}

uint32_t Archive::ReadEntryStart(ArchiveEntry* entry, uint8_t* buffer, uint32_t count) {
  if (!entry || (!buffer && count)) ThrowEngineError(ErrorInvalidParam);
  if (!entry->Data || count == 0) return 0;
  // An entry read to its recorded size is expected to end there.
  const bool whole = entry->FromArchive && entry->Size <= count;
  // The size is no larger than `count` here, so the cast loses nothing. For an entry of 100 bytes
  // and a buffer of 4096, 100 bytes are asked for and `whole` tells the inflater to expect the end
  // there.
  if (whole) count = static_cast<uint32_t>(entry->Size);
  entry->Data->Rewind();
  if (!(entry->Flags & EntryDeflated)) {
    uint32_t done = 0;
    // Read may give fewer bytes than asked, so it is repeated until the buffer is full or nothing
    // more comes.
    while (done < count) {
      const uint32_t got = entry->Data->Read(buffer + done, count - done);
      if (!got) break;
      done += got;
    }
    return done;
  }
  // A listing reads the start of many entries: the inflater's state and window are made once.
  if (!m_startInflater) m_startInflater = std::make_unique<Filters::CStartInflater>(true);
  return m_startInflater->Inflate(entry->Data.Get(), buffer, count, whole);
}

void Archive::WriteEntry(ArchiveEntry* entry, IStream* stream, bool compress) {
  if (!entry) ThrowEngineError(ErrorInvalidParam);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // Size and CRC describe the uncompressed data, so both are taken before any deflating.
  entry->Size = stream->GetSize();
  entry->Crc32 = ComputeCrc32(stream);
  // Assigned, not added to: this drops the deflated flag of the former data, which would make
  // ReadEntry inflate stored bytes.
  entry->Flags = entry->Size > 0x7FFFFFFF ? EntryLarge : 0;
  entry->FromArchive = false;
  entry->Budgeted = false;
  if (!compress) {
    // The stream is shared with the caller, so later changes to it show in the entry. Save
    // therefore takes its size and CRC anew.
    entry->Data = ISmartPtr<IStream>(stream);
    return;
  }
  // No deflate data is no valid deflate stream: an empty entry is stored.
  if (entry->Size == 0) {
    entry->Data = nullptr;
    return;
  }
  entry->Flags |= EntryDeflated;
  ISmartPtr<IStream> data(CreateMemoryStream().Get());
  // ComputeCrc32 restores the caller's position, which need not be the start.
  stream->Rewind();
  {
    Filters::ZStream deflater(stream, true, m_compressionLevel, true);
    deflater.Deflate(data.Get());
    deflater.End();
  }
  stream->Rewind();
  data->Rewind();
  entry->Data = std::move(data);
}

// Affects later WriteEntry calls only. Save copies data that is already deflated as it stands.
void Archive::SetCompressionLevel(int32_t level) {
  if (level < 0 || level > 9) ThrowEngineError(ErrorInvalidParam);
  m_compressionLevel = level;
}

void Archive::EnumEntries(IEnumFiles* callback) {
  if (!callback) return;
  // The callback runs in the middle of the walk over the table, so it must not remove the entry it
  // is given.
  for (auto& [name, entry] : m_entries)
    if (!callback->OnFile(name.c_str())) return;
}

// The CRC covers the whole stream from its start, wherever the position is, and the position is
// restored afterwards. An empty stream gives 0.
uint32_t Archive::ComputeCrc32(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const uint64_t size = stream->GetSize();
  if (size == 0) return 0;
  const uint64_t position = stream->GetPosition();
  uint32_t crc = 0;
  uint64_t available = 0;
  // When the whole stream is available in one piece of memory it is summed in place; otherwise it
  // is read block by block.
  if (uint8_t* memory = stream->GetBuffer(available, 0); memory && available >= size) {
    crc = Filters::UpdateCrc32(0, memory, static_cast<size_t>(size));
  } else {
    const uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(size, CrcBlockSize()));
    tq_vector<uint8_t> buffer(block);
    stream->Rewind();
    for (;;) {
      const uint32_t read = stream->Read(buffer.data(), block);
      if (read == 0) break;
      crc = Filters::UpdateCrc32(crc, buffer.data(), read);
    }
  }
  stream->Seek(position, SeekFromStart);
  return crc;
}

ISmartPtr<ISmartStream> Archive::CreateMemoryStream() {
  return ISmartPtr<ISmartStream>(CSmartStream::CreateScratch().Get());
}

void Archive::Save(ISmartPtr<IStream>& target) {
  if (m_entries.empty()) ThrowEngineError(ErrorInvalidUse);
  if (!target) target = ISmartPtr<IStream>(CreateMemoryStream().Get());
  WriteOrder order;
  GetWriteOrder(order);
  if (order.empty()) GetEntries(order);

  const DateRecord now = GetCurrentDate();
  // DOS time packs hours, minutes and seconds into 5, 6 and 5 bits, with seconds halved: 13:45:30
  // gives 26624 + 1440 + 15 = 28079.
  const uint16_t dosTime = static_cast<uint16_t>(now.hour * 2048 + now.minute * 32 + now.second / 2);
  // DOS years count from 1980. An earlier clock is written as the first day of that year: month 1
  // times 32 plus day 1 is 33.
  const uint16_t dosDate =
      static_cast<uint16_t>(now.year < 1980 ? 33 : (now.year - 1980) * 512 + now.month * 32 + now.day);

  // What the directory pass needs from the first pass, at the same index as the entry in `order`.
  struct Written {
    uint64_t offset;
    uint64_t compressed;
  };
  tq_vector<Written> written;
  written.reserve(order.size());
  CBufferedWriter writer(target.Get());
  CRecord record;
  for (auto& [name, entry] : order) {
    // Stored data shared with the caller is read as it is now.
    if (entry->Data && !(entry->Flags & EntryDeflated) && !entry->FromArchive) {
      entry->Size = entry->Data->GetSize();
      entry->Crc32 = ComputeCrc32(entry->Data.Get());
    }
    const uint64_t compressed = entry->Data ? entry->Data->GetSize() : 0;
    // The flag is only ever added here, so an entry loaded as large keeps its ZIP64 form until
    // WriteEntry resets its flags.
    if (entry->Size > 0x7FFFFFFF || compressed > 0x7FFFFFFF) entry->Flags |= EntryLarge;
    const bool large = entry->Flags & EntryLarge;
    const bool deflated = entry->Flags & EntryDeflated;
    const uint64_t offset = writer.Tell();
    written.push_back({offset, compressed});
    record.Put32(kLocalSignature);
    record.Put16(large ? kVersion : kVersionDeflate);
    record.Put16(EntryFlags(*name, large));
    record.Put16(deflated ? 8 : 0);
    record.Put16(dosTime);
    record.Put16(dosDate);
    // For a large entry, CRC and sizes are zero here and follow the data in a descriptor, which
    // bit 3 of the flags announces.
    record.Put32(large ? 0 : entry->Crc32);
    record.Put32(large ? 0 : static_cast<uint32_t>(compressed));
    record.Put32(large ? 0 : static_cast<uint32_t>(entry->Size));
    record.Put16(static_cast<uint32_t>(name->size()));
    record.Put16(0);
    record.PutBytes(name->data(), name->size());
    record.WriteTo(writer);
    if (compressed) {
      // The data goes straight to the target, past the writer's buffer, so the header still in
      // that buffer must get there first.
      IStream* out = writer.Flush();
      entry->Data->Rewind();
      const uint64_t at = out->GetPosition();
      if (entry->Data->CopyTo(out, compressed) != compressed) ThrowEngineError(ErrorOutOfSpace);
      // From here on the entry reads from the target, which must stay unchanged as long as the
      // archive uses it. FromArchive makes later reads check the size and CRC just written.
      entry->Data = ISmartPtr<IStream>(CSmartStream::CreateView(out, compressed, at).Get());
      entry->FromArchive = true;
      entry->Budgeted = true;
    }
    if (large) {
      record.Put32(kDescriptorSignature);
      record.Put32(entry->Crc32);
      // The descriptor has the compressed size first, the reverse of the order in the directory's
      // extra field.
      record.Put64(compressed);
      record.Put64(entry->Size);
      record.WriteTo(writer);
    }
  }

  const uint64_t directoryStart = writer.Tell();
  for (size_t i = 0; i < order.size(); ++i) {
    const AString& name = *order[i].first;
    const ArchiveEntry& entry = *order[i].second;
    const bool large = entry.Flags & EntryLarge;
    const uint64_t offset = written[i].offset;
    const uint64_t compressed = written[i].compressed;
    // A large entry carries all three values; another one only an offset past 32 bits.
    const bool farOffset = offset >= 0xFFFFFFFF;
    // Both lengths include the 4 bytes of ID and size: 4 + 28 for a large entry, 4 + 8 for an
    // offset alone. They must match what is written after the name.
    const uint32_t extraLength = large ? 32 : farOffset ? 12 : 0;
    record.Put32(kCentralSignature);
    // Made on a Unix system: readers take the UTF-8 flag of such an entry's name as it is, where
    // for one made on FAT some turn the name through a DOS code page. The modes are those of an
    // ordinary file or folder.
    record.Put16(kMadeOnUnix | kVersion);
    record.Put16(large || farOffset ? kVersion : kVersionDeflate);
    record.Put16(EntryFlags(name, large));
    record.Put16(entry.Flags & EntryDeflated ? 8 : 0);
    record.Put16(dosTime);
    record.Put16(dosDate);
    record.Put32(entry.Crc32);
    record.Put32(large ? 0xFFFFFFFF : static_cast<uint32_t>(compressed));
    record.Put32(large ? 0xFFFFFFFF : static_cast<uint32_t>(entry.Size));
    record.Put16(static_cast<uint32_t>(name.size()));
    record.Put16(extraLength);
    // Three empty fields: comment length, disk number and internal attributes.
    record.Put16(0);
    record.Put16(0);
    record.Put16(0);
    const bool folder = !name.empty() && name.back() == '/';
    // The upper 16 bits hold the Unix mode, 040755 for a folder and 0100644 for a plain file; 0x10
    // is the DOS folder bit.
    record.Put32(folder ? (040755u << 16) | 0x10 : 0100644u << 16);
    record.Put32(large || farOffset ? 0xFFFFFFFF : static_cast<uint32_t>(offset));
    record.PutBytes(name.data(), name.size());
    if (large) {
      record.Put16(0x0001);
      record.Put16(28);
      // Size, compressed size and offset, the order in which Load takes them; all three 32-bit
      // fields above are full of ones. The last 4 bytes are the disk number.
      record.Put64(entry.Size);
      record.Put64(compressed);
      record.Put64(offset);
      record.Put32(0);
    } else if (farOffset) {
      record.Put16(0x0001);
      record.Put16(8);
      record.Put64(offset);
    }
    record.WriteTo(writer);
  }
  const uint64_t directoryEnd = writer.Tell();
  const uint64_t directorySize = directoryEnd - directoryStart;
  const uint64_t count = order.size();
  // A count of 65535 is the marker value, so it already needs the ZIP64 record. Large entries
  // alone do not, as they carry their own ZIP64 fields.
  const bool zip64 = count >= 0xFFFF || directorySize >= kLargeSize || directoryStart >= kLargeSize;
  if (zip64) {
    record.Put32(kZip64EndSignature);
    // The size leaves out the signature and this field itself: 56 - 12 = 44.
    record.Put64(44);
    record.Put16(kVersion);
    record.Put16(kVersion);
    record.Put32(0);
    record.Put32(0);
    record.Put64(count);
    record.Put64(count);
    record.Put64(directorySize);
    record.Put64(directoryStart);
    record.Put32(kZip64LocatorSignature);
    record.Put32(0);
    // The ZIP64 record begins where the directory ends; Load reads this offset at byte 8 of the
    // locator.
    record.Put64(directoryEnd);
    record.Put32(1);
  }
  record.Put32(kEndSignature);
  record.Put16(0);
  record.Put16(0);
  // The count appears twice, for this disk and for the whole archive. With ZIP64, counts, size and
  // offset are all full of ones, which sends readers to the ZIP64 record.
  record.Put16(zip64 ? 0xFFFF : static_cast<uint32_t>(count));
  record.Put16(zip64 ? 0xFFFF : static_cast<uint32_t>(count));
  record.Put32(zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(directorySize));
  record.Put32(zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(directoryStart));
  // No comment follows, so Load finds this record in the last 22 bytes on its first try.
  record.Put16(0);
  record.WriteTo(writer);
  writer.Flush();
}

}  // namespace ZIP
}  // namespace TQ
