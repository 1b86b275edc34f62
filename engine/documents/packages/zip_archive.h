#pragma once
// The ZIP format of the whole system: an archive read from an engine stream into a table of
// named entries, whose data can be read, replaced and removed one entry at a time, and written
// back as a whole. Packages (navigator, OPC, e-book) are built on it.
//
// Archives come from outside, so reading is bounded: every offset of the directory lies inside
// the stream, entry data ranges may not overlap, an entry inflates to at most its recorded size
// (and never past kMaxEntrySize), the whole archive inflates to at most its budget (a size past
// either limit is a format error, logged with the limit), and the CRC
// of every entry read from an archive is checked. Names are table keys and nothing else: no
// path is ever made from them here.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
class ISmartStream;

namespace Filters {
class CStartInflater;
}

namespace ZIP {

enum ArchiveEntryFlags : uint8_t {
  // Data holds raw deflate data (method 8).
  EntryDeflated = 1,
  // Written in ZIP64 form with a data descriptor.
  EntryLarge = 2,
};

struct ArchiveEntry {
  // The characters of the table key; valid while the entry is in the table.
  const char* Name = nullptr;
  // The stored bytes exactly as they lie in the archive (deflate data for a deflated entry), or
  // null for an entry without data.
  ISmartPtr<IStream> Data;
  uint64_t Size = 0;
  uint32_t Crc32 = 0;
  uint8_t Flags = 0;
  // Data is a window of an archive whose CRC and size were recorded there: reading checks them.
  bool FromArchive = false;
  // Counted against the archive's inflate budget already.
  bool Budgeted = false;
};

class IEnumFiles {
 public:
  // False stops the enumeration.
  virtual bool OnFile(const char* name) = 0;

 protected:
  ~IEnumFiles() = default;
};

// Names compare with ASCII letters folded to lower case; every other byte by value. Tables find
// a name given as any text, without first copying it into a key.
struct CArchiveNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

class Archive {
 public:
  // The most bytes one entry inflates to.
  static constexpr uint64_t kMaxEntrySize = uint64_t{256} << 20;
  // The least the whole archive may inflate to; larger archives get a budget in proportion.
  static constexpr uint64_t kMinInflateBudget = uint64_t{1} << 30;
  // The deflate level of written entries unless set otherwise: the zip program's default.
  static constexpr int32_t kDefaultCompressionLevel = 6;

  using WriteOrder = std::vector<std::pair<const AString*, ArchiveEntry*>>;

  Archive();
  virtual ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Reads the archive's directory; the entries' data stay in `stream`, which must not change
  // while the archive uses it. A filled table raises ErrorInvalidUse, null ErrorInvalidParam,
  // every fault of the file ErrorInvalidFormat.
  virtual void Load(IStream* stream);
  // Writes every entry from the stream's current position; a null reference gets a new memory
  // stream. An empty table raises ErrorInvalidUse. Afterwards every entry reads from `stream`.
  virtual void Save(ISmartPtr<IStream>& stream);
  // The order of writing: one (name, entry) pair per entry; left empty, table order.
  virtual void GetWriteOrder(WriteOrder& order);

  // The entry of that name; a missing one is inserted empty with `create`, else raises
  // ErrorInvalidParam.
  ArchiveEntry* FindEntry(const char* name, bool create);
  // Null when there is none.
  ArchiveEntry* LookupEntry(const char* name);
  void RemoveEntry(const char* name);
  // The uncompressed data of `entry`: a deflated one is inflated into the stream the reference
  // holds (emptied first) or into a new memory stream; a stored one is handed out as its own
  // data. Data that does not match the recorded size or CRC raises ErrorInvalidFormat.
  void ReadEntry(ArchiveEntry* entry, ISmartPtr<IStream>& stream);
  // The first bytes of the uncompressed data of `entry`, at most `count` (and at most its recorded
  // size), copied into `buffer`; gives the number copied. Only what is needed is inflated, and none
  // of it counts against the inflate budget. The size and CRC checks need the whole data and are
  // left to ReadEntry: a reader that decides from the start alone must read the entry whole before
  // it trusts the rest.
  uint32_t ReadEntryStart(ArchiveEntry* entry, uint8_t* buffer, uint32_t count);
  // Replaces the data: shared without compression, raw-deflated into new memory with it.
  void WriteEntry(ArchiveEntry* entry, IStream* stream, bool compress);
  // The deflate level WriteEntry uses, 0 (fastest) to 9 (smallest); others raise
  // ErrorInvalidParam.
  int32_t GetCompressionLevel() const { return m_compressionLevel; }
  void SetCompressionLevel(int32_t level);
  void EnumEntries(IEnumFiles* callback);

  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  // The entries in table order.
  void GetEntries(WriteOrder& entries);

  static uint32_t ComputeCrc32(IStream* stream);
  static ISmartPtr<ISmartStream> CreateMemoryStream();

 protected:
  tq_map<AString, ArchiveEntry, CArchiveNameLess> m_entries;
  // The names of the folder records Load met (they make no entry), in archive order.
  tq_vector<AString> m_folderRecords;

 private:
  void InsertLoaded(AString name, ArchiveEntry entry);

  uint64_t m_inflateBudget = kMinInflateBudget;
  int32_t m_compressionLevel = kDefaultCompressionLevel;
  // ReadEntryStart's inflater, made on first use and kept for the next entries.
  std::unique_ptr<Filters::CStartInflater> m_startInflater;
};

}  // namespace ZIP
}  // namespace TQ
