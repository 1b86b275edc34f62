#pragma once
// A reader of OLE compound files (versions 3 and 4): the header, the sector allocation tables,
// the directory and whole streams copied into memory. It never writes or repairs a file: every
// structural fault, a chain that loops or a size that the file cannot hold included, raises
// ErrorInvalidFormat before anything is allocated for it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;

namespace CFB {

enum EntryType : uint8_t { EntryEmpty = 0, EntryStorage = 1, EntryStream = 2, EntryRoot = 5 };

inline constexpr uint32_t kNoStream = 0xFFFFFFFF;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr uint32_t kDifatSector = 0xFFFFFFFC;
// Sector numbers above this one are markers, never sectors.
inline constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr uint32_t kMiniStreamCutoff = 4096;

// One 128-byte directory entry as stored.
struct DirectoryEntry {
  char16_t name[32] = {};
  uint16_t nameLength = 0;  // in bytes, terminator included
  uint8_t type = EntryEmpty;
  uint32_t leftSibling = kNoStream;
  uint32_t rightSibling = kNoStream;
  uint32_t child = kNoStream;
  uint32_t startSector = kEndOfChain;
  uint64_t size = 0;
};

// Orders an entry's name against `length` code units of `name` as directories sort them:
// shorter names first, then code unit by code unit with only ASCII a to z folded to upper case.
// Negative, zero or positive as the entry's name is less, equal or greater.
int32_t CompareEntryName(const DirectoryEntry& entry, const char16_t* name, size_t length);

class CCompoundFile {
 public:
  CCompoundFile();
  virtual ~CCompoundFile();
  CCompoundFile(const CCompoundFile&) = delete;
  CCompoundFile& operator=(const CCompoundFile&) = delete;

  // Reads the header, the FAT, the mini FAT and the directory.
  virtual void Open(IStream* stream);
  // ErrorOutOfRange past the last entry.
  virtual const DirectoryEntry& GetEntry(uint32_t index) const;
  // A new memory stream with the entry's whole content, or null for an entry that is no stream.
  // Index 0 gives the mini stream, read once and kept.
  virtual ISmartPtr<IStream> OpenStream(uint32_t index);
  // The index of the entry that a path of names separated by "/" or "\" names, -1 when there is
  // none. A leading separator starts below the root; otherwise the first name is the root's.
  // A null or empty path, or two separators in a row, raise ErrorInvalidParam.
  virtual int32_t FindEntry(const char16_t* path);

  uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_directory.size()); }
  uint16_t GetMajorVersion() const { return m_majorVersion; }
  uint32_t GetSectorSize() const { return m_sectorSize; }

 private:
  using Table = std::vector<uint32_t, tq_allocator<uint32_t>>;

  void ReadFat();
  void ReadMiniFat();
  void ReadDirectory();
  // Reads sector `sector` of the file whole into `out` (S bytes).
  void ReadSector(uint32_t sector, uint8_t* out);
  // The sectors of the chain from `start` through `table`, at most `limit` of them: the walk
  // ends at a marker or a number past the table, and a sector met twice raises.
  Table Chain(const Table& table, uint32_t start, uint64_t limit) const;
  // The content of `entry` read from the mini stream or the file.
  ISmartPtr<IStream> ReadStream(const DirectoryEntry& entry, bool root);
  // The child of a storage whose name matches, by the directory's sibling tree; -1 when none.
  int32_t FindChild(uint32_t storage, const char16_t* name, size_t length) const;

  uint8_t m_header[512] = {};
  uint16_t m_majorVersion = 0;
  uint32_t m_sectorSize = 512;
  uint64_t m_fileSize = 0;
  Table m_fat;
  Table m_miniFat;
  std::vector<DirectoryEntry, tq_allocator<DirectoryEntry>> m_directory;
  ISmartPtr<IStream> m_source;
  ISmartPtr<IStream> m_miniStream;
};

}  // namespace CFB
}  // namespace TQ
