/*
 * Reads an OLE compound file by turning its chained sectors into whole in-memory streams. Open
 * checks the header, then loads the FAT, from which the mini FAT and the directory are reached.
 * FindEntry walks the directory's name trees from a path to an index, and OpenStream copies that
 * entry's content out by following its chain. Streams below the cutoff come from the mini stream,
 * itself a stream of the root entry that is read once and cached. The source stream and the file
 * size taken in Open serve the later reads, so Open must succeed before the rest is used.
 */
#include "engine/ooxml/cfb/compound_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace CFB {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kTransferSize = 0x100000;

// Fields are put together byte by byte, so the result depends neither on the host's byte order nor
// on the alignment of p.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint64_t U64(const uint8_t* p) { return uint64_t{U32(p)} | (uint64_t{U32(p + 4)} << 32); }

[[noreturn]] void Malformed() { ThrowEngineError(ErrorInvalidFormat); }

// Reads exactly `count` bytes at `offset`, else the file is malformed.
void ReadAt(IStream* stream, uint64_t offset, void* out, uint32_t count) {
  // A stream that cannot reach the offset shows it by its position, which is compared before any
  // byte is taken.
  stream->Seek(offset, SeekFromStart);
  if (stream->GetPosition() != offset) Malformed();
  auto* bytes = static_cast<uint8_t*>(out);
  uint32_t done = 0;
  while (done < count) {
    // Read may return less than asked, so the loop goes on until the count is full; zero means the
    // data ended too early.
    const uint32_t got = stream->Read(bytes + done, count - done);
    if (!got) Malformed();
    done += got;
  }
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Only code units below 0x80 are folded, so accented letters that differ in case stay different
// names.
char16_t FoldAscii(char16_t c) {
  return c < 0x80 ? static_cast<char16_t>(std::toupper(static_cast<unsigned char>(c))) : c;
}

}  // namespace

int32_t CompareEntryName(const DirectoryEntry& entry, const char16_t* name, size_t length) {
  // The stored length counts bytes with the terminator: 22 bytes are 11 units, so 10 characters
  // are compared. The cap of 32 keeps a wrong length inside the array, and a length of 0 gives an
  // empty name.
  size_t own = std::min<size_t>(entry.nameLength / 2, 32);
  if (own) --own;
  if (own != length) return own < length ? -1 : 1;
  for (size_t i = 0; i < own; ++i) {
    const char16_t a = FoldAscii(entry.name[i]);
    const char16_t b = FoldAscii(name[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

CCompoundFile::CCompoundFile() = default;

CCompoundFile::~CCompoundFile() {
  m_miniStream.Reset();
  m_source.Reset();
}

// Starts afresh on each call: tables and the cached mini stream of an earlier file are dropped
// before the new header is read.
void CCompoundFile::Open(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  m_source = ISmartPtr<IStream>(stream);
  m_miniStream.Reset();
  m_fat.clear();
  m_miniFat.clear();
  m_directory.clear();
  m_fileSize = stream->GetSize();
  if (m_fileSize < sizeof m_header) Malformed();
  ReadAt(stream, 0, m_header, sizeof m_header);

  if (std::memcmp(m_header, kSignature, sizeof kSignature) != 0) Malformed();
  for (int i = 8; i < 24; ++i)
    if (m_header[i]) Malformed();
  m_majorVersion = U16(m_header + 26);
  const uint16_t sectorShift = U16(m_header + 30);
  const uint32_t directorySectors = U32(m_header + 40);
  // Version 3 goes with 512-byte sectors and no directory sector count, version 4 with 4096-byte
  // sectors. Other pairs are refused, so the later arithmetic meets just these two sizes.
  if (!(m_majorVersion == 3 && sectorShift == 9 && directorySectors == 0) &&
      !(m_majorVersion == 4 && sectorShift == 12))
    Malformed();
  if (U16(m_header + 28) != 0xFFFE) Malformed();
  // The mini sector shift must be 6, which is the 64 bytes of kMiniSectorSize that the offsets in
  // ReadStream rely on.
  if (U16(m_header + 32) != 6) Malformed();
  for (int i = 34; i < 40; ++i)
    if (m_header[i]) Malformed();
  if (U32(m_header + 56) != kMiniStreamCutoff) Malformed();
  m_sectorSize = 1u << sectorShift;

  // The FAT comes first because the chains of both the mini FAT and the directory run through it.
  ReadFat();
  ReadMiniFat();
  ReadDirectory();
}

void CCompoundFile::ReadSector(uint32_t sector, uint8_t* out) {
  if (sector > kMaxRegularSector) Malformed();
  // The header takes up the first sector-sized slot, so sector 0 starts at 512 or 4096 and sector
  // 3 of a version 3 file at 2048.
  const uint64_t offset = uint64_t{m_sectorSize} * (uint64_t{sector} + 1);
  if (offset > m_fileSize || m_fileSize - offset < m_sectorSize) Malformed();
  ReadAt(m_source.Get(), offset, out, m_sectorSize);
}

// Gathers the FAT from the sectors listed in the header and then, if these are too few, from the
// linked DIFAT sectors. With a count of 200, 109 come from the header and 91 from the first DIFAT
// sector.
void CCompoundFile::ReadFat() {
  const uint32_t count = U32(m_header + 44);
  if (!count) return;
  // Every FAT sector is a sector of the file: a count the file cannot hold is refused before
  // the table is sized.
  if (uint64_t{count} * m_sectorSize > m_fileSize) Malformed();
  m_fat.resize(static_cast<size_t>(uint64_t{count} * m_sectorSize / 4));
  auto* fat = reinterpret_cast<uint8_t*>(m_fat.data());
  uint32_t read = 0;
  // Callers test read < count before each call, which keeps the write inside m_fat. A marker in
  // place of a sector number raises in ReadSector.
  auto readFatSector = [&](uint32_t sector) {
    ReadSector(sector, fat + uint64_t{read} * m_sectorSize);
    ++read;
  };
  for (uint32_t i = 0; i < kHeaderDifatEntries && read < count; ++i)
    readFatSector(U32(m_header + 76 + 4 * i));

  if (read < count) {
    // The last slot of a DIFAT sector links to the next one, leaving 127 FAT sector numbers in 512
    // bytes or 1023 in 4096.
    const uint32_t perSector = m_sectorSize / 4 - 1;
    std::vector<uint8_t, tq_allocator<uint8_t>> difat(m_sectorSize);
    std::vector<bool, tq_allocator<bool>> seen(static_cast<size_t>(m_fileSize / m_sectorSize));
    uint32_t next = U32(m_header + 68);
    while (read < count && next != kEndOfChain) {
      // A link outside the file or back to a DIFAT sector already read is refused, so the loop
      // ends even when the links form a circle.
      if (next >= seen.size() || seen[next]) Malformed();
      seen[next] = true;
      ReadSector(next, difat.data());
      for (uint32_t i = 0; i < perSector && read < count; ++i) readFatSector(U32(difat.data() + 4 * i));
      next = U32(difat.data() + 4 * perSector);
    }
  }
  if (read != count) Malformed();
  // The table was read as stored bytes; its entries are little-endian.
  for (uint32_t& entry : m_fat) entry = U32(reinterpret_cast<const uint8_t*>(&entry));
}

CCompoundFile::Table CCompoundFile::Chain(const Table& table, uint32_t start, uint64_t limit) const {
  Table chain;
  std::vector<bool, tq_allocator<bool>> seen(table.size());
  // Markers such as kEndOfChain are larger than any table index here, so the size test also ends
  // the walk. Reaching the limit ends it too, without looking at what follows; callers compare the
  // length to find a chain that is too short.
  for (uint32_t sector = start; chain.size() < limit && sector < table.size(); sector = table[sector]) {
    if (seen[sector]) Malformed();
    seen[sector] = true;
    chain.push_back(sector);
  }
  return chain;
}

void CCompoundFile::ReadMiniFat() {
  const uint32_t count = U32(m_header + 64);
  if (!count) return;
  if (uint64_t{count} * m_sectorSize > m_fileSize) Malformed();
  const Table sectors = Chain(m_fat, U32(m_header + 60), count);
  // A chain that ends before the declared count is refused, while sectors beyond the count are
  // left unread.
  if (sectors.size() != count) Malformed();
  m_miniFat.resize(static_cast<size_t>(uint64_t{count} * m_sectorSize / 4));
  auto* bytes = reinterpret_cast<uint8_t*>(m_miniFat.data());
  for (size_t i = 0; i < sectors.size(); ++i) ReadSector(sectors[i], bytes + i * m_sectorSize);
  for (uint32_t& entry : m_miniFat) entry = U32(reinterpret_cast<const uint8_t*>(&entry));
}

void CCompoundFile::ReadDirectory() {
  const uint32_t declared = U32(m_header + 40);
  const uint32_t start = U32(m_header + 48);
  Table sectors;
  if (m_majorVersion == 4 && declared) {
    if (uint64_t{declared} * m_sectorSize > m_fileSize) Malformed();
    sectors = Chain(m_fat, start, declared);
    if (sectors.size() != declared) Malformed();
  } else {
    // Bounded by the sectors the file holds; a loop is met as a repeated sector.
    const uint64_t limit = m_fileSize / m_sectorSize;
    sectors = Chain(m_fat, start, limit);
    // Stopping at the limit with a link that still points into the table means the chain is longer
    // than the file could hold.
    if (sectors.size() == limit && !sectors.empty() && m_fat[sectors.back()] < m_fat.size()) Malformed();
  }
  const uint32_t perSector = m_sectorSize / kEntrySize;
  // Entries keep their stored order, unused ones included, because sibling and child links are
  // indices into this array.
  m_directory.resize(sectors.size() * perSector);
  std::vector<uint8_t, tq_allocator<uint8_t>> buffer(m_sectorSize);
  size_t index = 0;
  for (uint32_t sector : sectors) {
    ReadSector(sector, buffer.data());
    for (uint32_t i = 0; i < perSector; ++i, ++index) {
      const uint8_t* raw = buffer.data() + i * kEntrySize;
      DirectoryEntry& entry = m_directory[index];
      for (int c = 0; c < 32; ++c) entry.name[c] = U16(raw + 2 * c);
      entry.nameLength = U16(raw + 64);
      entry.type = raw[66];
      entry.leftSibling = U32(raw + 68);
      entry.rightSibling = U32(raw + 72);
      entry.child = U32(raw + 76);
      entry.startSector = U32(raw + 116);
      entry.size = U64(raw + 120);
      // Version 3 sizes use only the low 32 bits, so the upper half is dropped.
      if (m_majorVersion == 3) entry.size &= 0xFFFFFFFF;
    }
  }
  // Entry 0 is the root, which path lookup and the mini stream both need. A file without a FAT
  // also ends here, since its directory chain is empty.
  if (m_directory.empty()) Malformed();
}

const DirectoryEntry& CCompoundFile::GetEntry(uint32_t index) const {
  if (index >= m_directory.size()) ThrowEngineError(ErrorOutOfRange);
  return m_directory[index];
}

ISmartPtr<IStream> CCompoundFile::OpenStream(uint32_t index) {
  const DirectoryEntry& entry = GetEntry(index);
  if (index == 0) {
    // Small streams share this one object and its position; that works because ReadAt seeks before
    // it reads.
    if (!m_miniStream) m_miniStream = ReadStream(entry, true);
    return m_miniStream;
  }
  if (entry.type != EntryStream) return nullptr;
  return ReadStream(entry, false);
}

ISmartPtr<IStream> CCompoundFile::ReadStream(const DirectoryEntry& entry, bool root) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 65536;
  // The option is the size up to which content is read straight into the stream's buffer: at least
  // 8 MB, more with a larger cache budget, and held to 32 bits.
  stream->SetOption(
      static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(0x800000, budget), UINT32_MAX)));
  const uint64_t size = entry.size;
  if (!size) return ISmartPtr<IStream>(stream.Get());

  // The root is read through the FAT whatever its size. Treating a small root as mini would make
  // OpenStream(0) call itself without end.
  const bool mini = !root && size < kMiniStreamCutoff;
  ISmartPtr<IStream> source = mini ? OpenStream(0) : m_source;
  const Table& table = mini ? m_miniFat : m_fat;
  const uint32_t sectorSize = mini ? kMiniSectorSize : m_sectorSize;
  const uint64_t sourceSize = source ? source->GetSize() : 0;
  // The size is checked against what the source and the chain can hold before any memory is
  // given to it.
  if (size > sourceSize) Malformed();
  // Rounds up to whole sectors: 100 bytes need two mini sectors, 4096 bytes need eight of 512.
  const uint64_t needed = (size + sectorSize - 1) / sectorSize;
  const Table chain = Chain(table, entry.startSector, needed);
  if (chain.size() != needed) Malformed();
  auto offsetOf = [&](uint32_t sector) {
    // Mini sectors count from the start of the mini stream, file sectors from behind the header.
    return mini ? uint64_t{sector} * kMiniSectorSize : uint64_t{sectorSize} * (uint64_t{sector} + 1);
  };

  uint8_t* target = nullptr;
  if (size <= stream->GetOption()) {
    stream->SetSize(size);
    uint64_t direct = 0;
    target = stream->GetBuffer(direct, 0);
    // When the buffer does not cover the whole size in one piece, the stream is emptied again and
    // filled by Write instead.
    if (direct < size) {
      target = nullptr;
      stream->SetSize(0);
    }
  }
  std::vector<uint8_t, tq_allocator<uint8_t>> transfer;
  // Without a direct target a run is held to 1 MB, 2048 sectors of 512 bytes, so it fits the
  // transfer buffer.
  const size_t maxRun = target ? chain.size() : kTransferSize / sectorSize;
  if (!target) transfer.resize(static_cast<size_t>(std::min<uint64_t>(kTransferSize, size)));
  uint64_t done = 0;
  for (size_t i = 0; i < chain.size();) {
    // Neighbouring sectors are joined into one read: the chain 5, 6, 7, 9 takes two reads, of
    // three sectors and of one.
    size_t run = 1;
    while (i + run < chain.size() && run < maxRun && chain[i + run] == chain[i + run - 1] + 1) ++run;
    const uint64_t offset = offsetOf(chain[i]);
    // The last run is trimmed to the bytes left, so 1300 bytes in three adjoining 512-byte sectors
    // read 1300, not 1536.
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(size - done, uint64_t{run} * sectorSize));
    // Only the bytes needed must exist, so a stream's final sector may be cut short by the end of
    // the file, unlike in ReadSector.
    if (offset > sourceSize || sourceSize - offset < count) Malformed();
    if (target) {
      ReadAt(source.Get(), offset, target + done, count);
    } else {
      ReadAt(source.Get(), offset, transfer.data(), count);
      if (stream->Write(transfer.data(), count) != count) ThrowEngineError(ErrorOutOfMemory);
    }
    done += count;
    i += run;
  }
  if (done != size) Malformed();
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// Descends the sibling tree as a binary search, going right when the entry sorts before the name.
// It therefore finds a name only where the tree follows the order of CompareEntryName. An entry
// met twice ends the search with -1 and does not raise.
int32_t CCompoundFile::FindChild(uint32_t storage, const char16_t* name, size_t length) const {
  std::vector<bool, tq_allocator<bool>> seen(m_directory.size());
  uint32_t at = m_directory[storage].child;
  while (at < m_directory.size()) {
    if (seen[at]) return -1;
    seen[at] = true;
    const DirectoryEntry& entry = m_directory[at];
    const int32_t order = CompareEntryName(entry, name, length);
    if (order == 0) return static_cast<int32_t>(at);
    at = order < 0 ? entry.rightSibling : entry.leftSibling;
  }
  return -1;
}

int32_t CCompoundFile::FindEntry(const char16_t* path) {
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  if (m_directory.empty()) return -1;
  const char16_t* p = path;
  uint32_t current = 0;
  // A path of a single separator leaves nothing to look up and gives the root, index 0.
  if (IsSeparator(*p)) {
    ++p;
  } else {
    const char16_t* end = p;
    while (*end && !IsSeparator(*end)) ++end;
    if (CompareEntryName(m_directory[0], p, static_cast<size_t>(end - p)) != 0) return -1;
    p = *end ? end + 1 : end;
  }
  int32_t found = 0;
  while (*p) {
    const char16_t* end = p;
    while (*end && !IsSeparator(*end)) ++end;
    if (end == p) ThrowEngineError(ErrorInvalidParam);
    found = FindChild(current, p, static_cast<size_t>(end - p));
    if (found < 0) return -1;
    current = static_cast<uint32_t>(found);
    // Steps over one separator, so a trailing one is accepted, while a second in a row gives an
    // empty name and raises above.
    p = *end ? end + 1 : end;
  }
  return found;
}

}  // namespace CFB
}  // namespace TQ
