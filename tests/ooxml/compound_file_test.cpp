// The compound-file reader over files of both versions written by the fixture script (and read
// the same by olefile), its lookups, its header checks and files whose chains, counts and sizes
// are hostile.

#include "engine/ooxml/cfb/compound_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/ooxml/office_fixtures.h"

namespace TQ::CFB {
namespace {

using Testing::ErrorOf;
using Testing::OfficeFixture;
using Testing::ReadFileBytes;
using Testing::StreamBytes;
using Testing::StreamOf;

struct Opened {
  CCompoundFile file;
  explicit Opened(const std::string& bytes) { file.Open(StreamOf(bytes).Get()); }
};

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(CompoundFile, ReadsEveryStreamOfBothVersionsAsTheWriterStoredIt) {
  // The first two names sit on either side of the format's 4096-byte cut-off: smaller streams live
  // in 64-byte mini sectors and the others in ordinary sectors, so both ways of reading are tried.
  const std::vector<std::string> streams = {
      "mini4095",        "fat4096",         "empty",          "Storage/inner", "Storage/Deeper/leaf",
      "Filler/stream00", "Filler/stream17", "Filler/stream39"};
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const std::string name = "plain-v" + std::to_string(version) + ".cfb";
    Opened opened(ReadFileBytes(OfficeFixture(name)));
    CCompoundFile& file = opened.file;
    EXPECT_EQ(file.GetMajorVersion(), version);
    // A directory entry takes 128 bytes, so a 512-byte sector holds 4 and a 4096-byte one holds
    // 32. The count check below therefore needs more than four directory sectors in version 3 and
    // more than one in version 4, which makes the reader follow the directory's chain.
    EXPECT_EQ(file.GetSectorSize(), version == 3 ? 512u : 4096u);
    // 40 fillers and the rest: several directory sectors with 512-byte sectors.
    EXPECT_GT(file.GetEntryCount(), version == 3 ? 4u * 4 : 32u);
    for (const std::string& path : streams) {
      SCOPED_TRACE(path);
      const int32_t index = file.FindEntry(Wide("/" + path).c_str());
      // 0 is the root and -1 means not found, so only a positive index will do here; the casts to
      // unsigned below rely on it.
      ASSERT_GT(index, 0);
      std::string flat = path;
      for (char& c : flat)
        if (c == '/') c = '_';
      EXPECT_EQ(StreamBytes(file.OpenStream(static_cast<uint32_t>(index)).Get()),
                ReadFileBytes(OfficeFixture(name + "." + flat + ".bin")));
    }
    // Storages are no streams.
    EXPECT_EQ(file.OpenStream(static_cast<uint32_t>(file.FindEntry(u"/Storage"))).Get(), nullptr);
    EXPECT_EQ(ErrorOf([&] { file.GetEntry(file.GetEntryCount()); }), ErrorOutOfRange);
  }
}

TEST(CompoundFile, FindsEntriesByPathsOfEitherSeparatorAndFoldsOnlyAsciiCase) {
  Opened opened(ReadFileBytes(OfficeFixture("plain-v3.cfb")));
  CCompoundFile& file = opened.file;
  const int32_t inner = file.FindEntry(u"\\Storage\\inner");
  ASSERT_GT(inner, 0);
  const int32_t accented = file.FindEntry(u"/\u00c9t\u00e9");
  ASSERT_GT(accented, 0);
  // A leading separator stands for the root, whose name may also be spelled out but then has to
  // match. A trailing separator is allowed, a mere prefix of a name is no match, and a lone /
  // gives the root at 0.
  struct Case {
    const char16_t* path;
    int32_t expected;
  } cases[] = {
      {u"/Storage/inner", inner},
      {u"\\STORAGE/INNER", inner},
      {u"/storage\\inner/", inner},
      {u"Root Entry/Storage/inner", inner},
      {u"root entry\\Storage\\inner", inner},
      {u"Another Root/Storage/inner", -1},
      {u"/Storage/missing", -1},
      {u"/Storage/inne", -1},
      {u"/\u00c9T\u00c9", -1},  // only a to z fold
      {u"/\u00c9T\u00e9", accented},
      {u"/\u00e9t\u00e9", -1},
      {u"/", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(std::u16string_view(c.path)));
    EXPECT_EQ(file.FindEntry(c.path), c.expected);
  }
  // Null, an empty path and an empty step between two separators are caller errors, kept apart
  // from the -1 of a well-formed path that leads nowhere.
  for (const char16_t* bad : {static_cast<const char16_t*>(nullptr), u"", u"//Storage", u"/Storage//inner"})
    EXPECT_EQ(ErrorOf([&] { file.FindEntry(bad); }), ErrorInvalidParam);
}

TEST(CompoundFile, NameOrderPutsShorterNamesFirstAndComparesUpperCase) {
  DirectoryEntry entry;
  const std::u16string name = u"Abc";
  std::memcpy(entry.name, name.data(), name.size() * 2);
  // The length is in bytes and counts the terminator: (3 + 1) * 2 = 8.
  entry.nameLength = 8;
  EXPECT_EQ(CompareEntryName(entry, u"ABC", 3), 0);
  EXPECT_LT(CompareEntryName(entry, u"ABCD", 4), 0);
  EXPECT_GT(CompareEntryName(entry, u"ZZ", 2), 0);
  EXPECT_LT(CompareEntryName(entry, u"ABD", 3), 0);
  // A stored length past 64 bytes counts as 32 characters with the terminator.
  entry.nameLength = 200;
  EXPECT_GT(CompareEntryName(entry, u"ABC", 3), 0);
  // Zero has no room even for the terminator; it has to count as no characters, not as minus one.
  entry.nameLength = 0;
  EXPECT_EQ(CompareEntryName(entry, u"", 0), 0);
}

// The header of plain-v3.cfb with one field changed.
std::string Patched(const std::string& file, size_t offset, std::initializer_list<uint8_t> bytes) {
  std::string out = file;
  size_t at = offset;
  // Overwrites in place, so the length stays the same; the offset plus the new bytes must lie
  // inside the file, as operator[] checks nothing.
  for (uint8_t b : bytes) out[at++] = static_cast<char>(b);
  return out;
}

TEST(CompoundFile, RefusesHeadersThatBreakAnyRule) {
  const std::string v3 = ReadFileBytes(OfficeFixture("plain-v3.cfb"));
  const std::string v4 = ReadFileBytes(OfficeFixture("plain-v4.cfb"));
  // Multi-byte fields are little-endian: {0, 0x20} at 56 makes the cut-off 0x2000 = 8192 instead
  // of 4096, and {0x00, 0x10} at 76 turns the low half of the first FAT sector number into 4096.
  // Apart from the short file, a row breaks a single field, so an accepted file points to one
  // check.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"signature", Patched(v3, 0, {0xD1})},
      {"class id", Patched(v3, 8, {1})},
      {"version 3 with directory sectors", Patched(v3, 40, {1})},
      {"version 4 with 512-byte sectors", Patched(v4, 30, {9})},
      {"version 5", Patched(v3, 26, {5})},
      {"byte order", Patched(v3, 28, {0xFF, 0xFF})},
      {"mini sector shift", Patched(v3, 32, {7})},
      {"reserved", Patched(v3, 36, {1})},
      {"cut-off", Patched(v3, 56, {0, 0x20})},
      {"short file", v3.substr(0, 300)},
      {"FAT sector number past the file", Patched(v3, 76, {0x00, 0x10})},
      {"special FAT sector number", Patched(v3, 76, {0xFB, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCompoundFile file;
    EXPECT_EQ(ErrorOf([&] { file.Open(StreamOf(c.bytes).Get()); }), ErrorInvalidFormat);
  }
}

TEST(CompoundFile, VersionThreeIgnoresTheHighHalfOfStreamSizes) {
  std::string bytes = ReadFileBytes(OfficeFixture("plain-v3.cfb"));
  Opened probe(bytes);
  const int32_t index = probe.file.FindEntry(u"/fat4096");
  ASSERT_GT(index, 0);
  // The directory's first sector follows the header's number; entry `index` lies in it or after.
  const uint32_t first = static_cast<uint8_t>(bytes[48]) | (static_cast<uint8_t>(bytes[49]) << 8);
  // Sector n starts at 512 * (n + 1), since the header fills the first 512 bytes. The 8-byte size
  // stands at offset 120 of the 128-byte entry, so 124 is the lowest byte of its high half. The
  // sum holds only while the directory's sectors up to this entry lie one after another in the
  // file.
  const size_t at = 512 * (first + 1) + 128 * static_cast<size_t>(index) + 124;
  ASSERT_LT(at, bytes.size());
  // The full 64-bit size would now read 0x7F00001000; only the low half, 0x1000 = 4096, may count.
  bytes[at] = 0x7F;
  Opened opened(bytes);
  EXPECT_EQ(opened.file.GetEntry(static_cast<uint32_t>(index)).size, 4096u);
  EXPECT_EQ(StreamBytes(opened.file.OpenStream(static_cast<uint32_t>(index)).Get()).size(), 4096u);
}

TEST(CompoundFile, HostileStructuresEndInAQuickCleanRefusal) {
  struct Case {
    const char* name;
    bool opens;  // the structure loads and reading the stream "Big" fails
  } cases[] = {
      {"fat-chain-loop.cfb", true},      {"minifat-chain-loop.cfb", false},
      {"minifat-table-loop.cfb", false}, {"directory-chain-loop.cfb", false},
      {"fat-count-2-30.cfb", false},     {"difat-loop.cfb", false},
      {"difat-short.cfb", false},        {"stream-4gib.cfb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ReadFileBytes(OfficeFixture(c.name));
    ASSERT_FALSE(bytes.empty());
    int32_t error = 0;
    const int64_t peak = Testing::HeapPeak::Of([&] {
      // Measures processor time, not elapsed time, so that a busy machine does not break the
      // limit.
      const double seconds = Testing::CpuSeconds([&] {
        error = ErrorOf([&] {
          CCompoundFile file;
          file.Open(StreamOf(bytes).Get());
          // Every entry's stream, as a reader walking the directory would take them.
          const int32_t big = file.FindEntry(u"/Big");
          // Cases marked false may fail at any step in here, so Big is demanded only where the
          // structure has to load.
          if (c.opens) ASSERT_GT(big, 0);
          for (uint32_t i = 0; i < file.GetEntryCount(); ++i) file.OpenStream(i);
        });
      });
      EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    });
    EXPECT_EQ(error, ErrorInvalidFormat);
    // 64 MiB in all: counts and sizes claimed by a file must not turn into allocations of that
    // size.
    EXPECT_LT(peak, int64_t{64} << 20);
  }
}

TEST(CompoundFile, DirectoryLinkLoopsEndTheLookup) {
  const std::string bytes = ReadFileBytes(OfficeFixture("directory-link-loop.cfb"));
  CCompoundFile file;
  file.Open(StreamOf(bytes).Get());
  EXPECT_EQ(file.FindEntry(u"/EncryptionInfo"), -1);
  EXPECT_EQ(file.FindEntry(u"/ZZ"), -1);
  // The storage whose child is itself: each step finds it again, and the path ends.
  const int32_t deep = file.FindEntry(u"/Deep");
  ASSERT_GT(deep, 0);
  // A path takes one step down per name, so its length bounds the walk even where a storage
  // contains itself.
  EXPECT_EQ(file.FindEntry(u"/Deep/Deep/Deep/Deep"), deep);
  EXPECT_EQ(file.FindEntry(u"/Deep/Deep/x"), -1);
}

}  // namespace
}  // namespace TQ::CFB
