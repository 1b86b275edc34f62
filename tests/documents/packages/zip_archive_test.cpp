// The ZIP archive against the zip, unzip and Python zipfile programs: archives those write read
// as unzip reads them, archives written here pass their tests, and damaged or hostile archives
// end quickly with an engine error.

#include "engine/documents/packages/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::ZIP {
namespace {

using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::RunProgram;

// The fixtures of make_zip_fixtures.py, made once for the whole binary.
const std::string& Fixtures() {
  static Testing::CTempFolder folder("zip-fixtures");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"python3", TQ_ZIP_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

std::string Bytes(IStream* stream) { return Testing::StreamBytes(stream); }

std::string ReadAll(Archive& archive, const char* name) {
  ISmartPtr<IStream> data;
  archive.ReadEntry(archive.FindEntry(name, false), data);
  return Bytes(data.Get());
}

std::vector<std::string> Names(Archive& archive) {
  Archive::WriteOrder entries;
  archive.GetEntries(entries);
  std::vector<std::string> names;
  for (auto& [name, entry] : entries) names.emplace_back(name->c_str());
  return names;
}

// An archive over a file's bytes; the stream stays with the archive's entries.
void LoadFile(Archive& archive, const std::string& path) {
  ISmartPtr<CMemoryStream> stream = Testing::StreamOf(ReadFileBytes(path));
  archive.Load(stream.Get());
}

std::string SavedBytes(Archive& archive) {
  ISmartPtr<IStream> out;
  archive.Save(out);
  return Bytes(out.Get());
}

TEST(ZipArchive, ArchivesOfTheZipProgramReadAsUnzipReadsThem) {
  for (const char* name : {"zip0.zip", "zip9.zip", "zip64.zip", "comment.zip", "piped.zip"}) {
    SCOPED_TRACE(name);
    Archive archive;
    LoadFile(archive, Fixture(name));
    const auto listed = RunProgram({"zipinfo", "-1", Fixture(name)}, false);
    ASSERT_EQ(listed.status, 0);
    size_t files = 0;
    size_t start = 0;
    for (size_t end; (end = listed.output.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string entry = listed.output.substr(start, end - start);
      if (entry.empty() || entry.back() == '/') continue;
      ++files;
      const auto expected = RunProgram({"unzip", "-p", Fixture(name), entry}, false);
      EXPECT_EQ(ReadAll(archive, entry.c_str()), expected.output) << entry;
    }
    EXPECT_EQ(archive.GetCount(), files);
    EXPECT_GE(files, 4u);
  }
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(ZipArchive, SavedArchivesPassUnzipAndPythonTests) {
  Testing::CTempFolder folder("zip-save");
  std::string noise(200000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 11);
  struct Case {
    const char* name;
    std::string bytes;
    bool compress;
  } cases[] = {{"b/text.txt", std::string(5000, 'a') + "end", true},
               {"a/noise.bin", noise, false},
               {"empty", "", true},
               {"Stored Name.txt", "stored", false},
               {"deflated-noise", noise, true}};
  Archive archive;
  std::vector<ISmartPtr<CMemoryStream>> sources;
  for (const Case& c : cases) {
    sources.push_back(Testing::StreamOf(c.bytes));
    archive.WriteEntry(archive.FindEntry(c.name, true), sources.back().Get(), c.compress);
  }
  const std::string first = SavedBytes(archive);
  // Every entry now reads from the stream just written; saving again copies from there.
  const std::string second = SavedBytes(archive);
  for (const std::string* bytes : {&first, &second}) {
    const std::string path = folder.Write("saved.zip", *bytes);
    const auto tested = RunProgram({"unzip", "-t", path});
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_EQ(tested.output.find("warning"), std::string::npos) << tested.output;
    const auto python = RunProgram({"python3", "-m", "zipfile", "-t", path});
    EXPECT_EQ(python.status, 0) << python.output;
    for (const Case& c : cases)
      EXPECT_EQ(RunProgram({"unzip", "-p", path, c.name}, false).output, c.bytes) << c.name;
  }
  // Table order: names compare with ASCII case folded.
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"a/noise.bin", "b/text.txt", "deflated-noise", "empty",
                                                      "Stored Name.txt"}));
  Archive reread;
  ISmartPtr<CMemoryStream> stream = Testing::StreamOf(second);
  reread.Load(stream.Get());
  for (const Case& c : cases) EXPECT_EQ(ReadAll(reread, c.name), c.bytes) << c.name;
}

TEST(ZipArchive, UnzipExtractsUtf8NamesAsTheyAreWithOrdinaryModes) {
  // unzip turns the names of entries made on FAT through a DOS code page even with the UTF-8
  // flag; ours say they were made on Unix, so "Grüße" comes out as "Grüße", readable by all.
  Testing::CTempFolder folder("zip-names");
  Archive archive;
  ISmartPtr<CMemoryStream> source = Testing::StreamOf("grüße");
  archive.WriteEntry(archive.FindEntry("Gr\xC3\xBC\xC3\x9F" "e/\xE6\x96\x87.txt", true), source.Get(), true);
  const std::string path = folder.Write("names.zip", SavedBytes(archive));
  EXPECT_EQ(RunProgram({"unzip", "-Z1", path}).output, "Gr\xC3\xBC\xC3\x9F" "e/\xE6\x96\x87.txt\n");
  const std::string out = folder.Path() + "/out";
  ASSERT_EQ(RunProgram({"unzip", "-q", path, "-d", out}).status, 0);
  const std::string file = out + "/Gr\xC3\xBC\xC3\x9F" "e/\xE6\x96\x87.txt";
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0) << "extracted under another name";
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~CurrentUmask());
}

TEST(ZipArchive, EntriesAreDeflatedAtTheLevelOfTheSettingSixUnlessSet) {
  Testing::CTempFolder folder("zip-level");
  // Text whose matches lie far apart, so that the levels give different bytes.
  std::string text;
  for (uint32_t i = 0; i < 60000; ++i) text += std::to_string((i * 2654435761u) % 997) + (i % 7 ? " " : "\n");
  const std::string source = folder.Write("source.txt", text);
  ISmartPtr<CMemoryStream> data = Testing::StreamOf(text);
  Archive archive;
  EXPECT_EQ(archive.GetCompressionLevel(), 6);
  for (int32_t level : {6, 9, 1}) {
    SCOPED_TRACE(level);
    if (level != 6) archive.SetCompressionLevel(level);
    ArchiveEntry* entry = archive.FindEntry("t.txt", true);
    archive.WriteEntry(entry, data.Get(), true);
    uint64_t size = 0;
    ISmartPtr<IStream> raw = entry->Data;
    std::string ours(raw->GetSize(), '\0');
    raw->Rewind();
    size = raw->Read(ours.data(), static_cast<uint32_t>(ours.size()));
    ours.resize(size);
    // Python's zlib as the peer: raw deflate at the same level.
    const auto peer = RunProgram({"python3", "-c",
                                  "import sys,zlib;c=zlib.compressobj(" + std::to_string(level) +
                                      ",zlib.DEFLATED,-15);d=open(sys.argv[1],'rb').read();"
                                      "sys.stdout.buffer.write(c.compress(d)+c.flush())",
                                  source},
                                 false);
    ASSERT_EQ(peer.status, 0);
    EXPECT_EQ(ours, peer.output);
  }
  EXPECT_EQ(ErrorOf([&] { archive.SetCompressionLevel(10); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { archive.SetCompressionLevel(-1); }), ErrorInvalidParam);
}

TEST(ZipArchive, TheStartOfAnEntryIsItsDataCutAtTheCountAsked) {
  std::string text;
  for (uint32_t i = 0; i < 20000; ++i)
    text += std::to_string((i * 2654435761u) % 9973) + (i % 9 ? " " : "\n");
  ISmartPtr<CMemoryStream> data = Testing::StreamOf(text);
  Archive written;
  written.WriteEntry(written.FindEntry("deflated.txt", true), data.Get(), true);
  written.WriteEntry(written.FindEntry("stored.txt", true), data.Get(), false);
  ISmartPtr<IStream> saved;
  written.Save(saved);
  saved->Rewind();
  Archive archive;
  archive.Load(saved.Get());
  for (const char* name : {"deflated.txt", "stored.txt"}) {
    ArchiveEntry* entry = archive.LookupEntry(name);
    ASSERT_NE(entry, nullptr);
    for (const uint32_t count : {0u, 1u, 100u, 257u, 40000u, static_cast<uint32_t>(text.size()),
                                 static_cast<uint32_t>(text.size()) + 10}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(count));
      std::string start(count, '\0');
      const uint32_t got = archive.ReadEntryStart(entry, reinterpret_cast<uint8_t*>(start.data()), count);
      start.resize(got);
      EXPECT_EQ(start, text.substr(0, count));
    }
    // The start is not the whole entry: nothing is counted against the archive's budget.
    EXPECT_FALSE(entry->Budgeted);
    EXPECT_EQ(ReadAll(archive, name), text);
  }
  // Deflate data cut short gives what it inflates to, and no error.
  ArchiveEntry* cut = written.FindEntry("deflated.txt", false);
  std::string raw = Bytes(cut->Data.Get());
  raw.resize(raw.size() / 2);
  ArchiveEntry damaged;
  damaged.Data = ISmartPtr<IStream>(Testing::StreamOf(raw).Get());
  damaged.Size = text.size();
  damaged.Flags = EntryDeflated;
  std::string start(text.size(), '\0');
  const uint32_t got = archive.ReadEntryStart(&damaged, reinterpret_cast<uint8_t*>(start.data()),
                                              static_cast<uint32_t>(start.size()));
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, text.size());
  EXPECT_EQ(start.substr(0, got), text.substr(0, got));
  EXPECT_EQ(ErrorOf([&] { archive.ReadEntryStart(nullptr, nullptr, 0); }), ErrorInvalidParam);
}

TEST(ZipArchive, StartsOfEntriesReadOneAfterAnotherAreEachEntrysOwn) {
  // The archive keeps one inflater for the starts it reads; each entry must inflate as it would
  // alone, whatever came before it.
  const std::string text(2000, 'z');
  Archive written;
  ISmartPtr<CMemoryStream> data = Testing::StreamOf(text);
  written.WriteEntry(written.FindEntry("good", true), data.Get(), true);
  const std::string good = Bytes(written.FindEntry("good", false)->Data.Get());
  auto entryOf = [](const std::string& raw) {
    ArchiveEntry entry;
    entry.Data = ISmartPtr<IStream>(Testing::StreamOf(raw).Get());
    entry.Size = 4096;
    entry.Flags = EntryDeflated;
    return entry;
  };
  // A fixed-code block whose first symbol copies three bytes from one back: nothing to copy from
  // in a fresh stream, the "zzz" the entry before ended with in a stale one.
  const std::string reachesBack("\x03\x02\x00", 3);
  std::string cut = good;
  cut.resize(cut.size() / 2);
  const struct {
    const char* what;
    std::string raw;
  } cases[] = {
      {"good", good},
      {"reaches back", reachesBack},
      {"good again", good},
      {"cut short", cut},
      {"not deflate", std::string("\xFF\xFF\xFF\xFF", 4)},
      {"good after damage", good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole-stream inflater, which stops where damage begins, is the reference.
    ISmartPtr<CMemoryStream> source = Testing::StreamOf(c.raw);
    ISmartPtr<IStream> whole(CMemoryStream::Create().Get());
    {
      Filters::ZStream inflater(source.Get(), false, 0, true);
      inflater.Inflate(whole.Get());
    }
    const std::string all = Bytes(whole.Get());
    // Each count read from an entry of no recorded size, and from one whose recorded size is the
    // count: read whole, where the data may end there, before or after it.
    for (const uint32_t count : {1u, 100u, 257u, 258u, 1999u, 2000u, 3000u}) {
      for (const bool recorded : {false, true}) {
        SCOPED_TRACE(testing::Message() << count << (recorded ? " recorded" : ""));
        ArchiveEntry entry = entryOf(c.raw);
        entry.FromArchive = recorded;
        if (recorded) entry.Size = count;
        std::string start(count, '\0');
        start.resize(written.ReadEntryStart(&entry, reinterpret_cast<uint8_t*>(start.data()), count));
        EXPECT_EQ(start, all.substr(0, count));
      }
    }
  }
  ArchiveEntry back = entryOf(reachesBack);
  uint8_t byte = 0;
  EXPECT_EQ(written.ReadEntryStart(&back, &byte, 1), 0u);
}

TEST(ZipArchive, NamesCompareAndFindWithAsciiLettersFolded) {
  // Names that share long prefixes (where the comparison skips ahead) and differ before, at and
  // after a word's width, in case, beyond ASCII and by length.
  auto reference = [](const std::string& a, const std::string& b) {
    auto fold = [](std::string s) {
      for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      return s;
    };
    const std::string x = fold(a), y = fold(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
      return static_cast<uint8_t>(l) < static_cast<uint8_t>(r);
    });
  };
  std::vector<std::string> names;
  for (const char* folder : {"", "Documents/1/Pages/"})
    for (const size_t prefix : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u})
      for (const char* tail : {"", "a", "A", "b", "B", "[", "_", "\xC3\xA9", "ab", "aB", "Ab9", "z"})
        if (const std::string name = folder + std::string(prefix, 'p') + tail; !name.empty())
          names.push_back(name);
  for (const size_t prefix : {7u, 8u, 16u}) {
    names.push_back("Documents/1/Pages/" + std::to_string(prefix));
    names.push_back("DOCUMENTS/1/pages/" + std::to_string(prefix) + ".FPAGE");
  }
  CArchiveNameLess less;
  for (const std::string& a : names)
    for (const std::string& b : names)
      ASSERT_EQ(less(a, b), reference(a, b)) << "'" << a << "' < '" << b << "'";

  // Every name is found in any case; a name equal but for case is the same entry.
  Archive archive;
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (archive.LookupEntry(name.c_str())) continue;
    kept.push_back(name);
    archive.FindEntry(name.c_str(), true);
  }
  EXPECT_EQ(archive.GetCount(), kept.size());
  for (const std::string& name : names) {
    std::string upper = name;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    ArchiveEntry* entry = archive.LookupEntry(upper.c_str());
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry, archive.FindEntry(name.c_str(), true));
    EXPECT_TRUE(reference(entry->Name, name) == false && reference(name, entry->Name) == false);
  }
  // A removed entry is gone in every case, and a new one of its name is found again.
  archive.RemoveEntry("DOCUMENTS/1/PAGES/PPPPPPPPA");
  EXPECT_EQ(archive.LookupEntry("Documents/1/Pages/ppppppppa"), nullptr);
  EXPECT_EQ(archive.LookupEntry("documents/1/pages/ppppppppA"), nullptr);
  EXPECT_NE(archive.LookupEntry("Documents/1/Pages/pppppppppa"), nullptr);
  EXPECT_EQ(archive.GetCount(), kept.size() - 1);
  ArchiveEntry* again = archive.FindEntry("Documents/1/Pages/ppppppppa", true);
  EXPECT_EQ(archive.LookupEntry("documents/1/pages/PPPPPPPPa"), again);
  EXPECT_EQ(std::string(again->Name), "Documents/1/Pages/ppppppppa");
}

TEST(ZipArchive, MoreThan65535EntriesGetTheZip64EndRecord) {
  Testing::CTempFolder folder("zip-many");
  Archive archive;
  ISmartPtr<CMemoryStream> one = Testing::StreamOf("1");
  constexpr uint32_t kCount = 66000;
  for (uint32_t i = 0; i < kCount; ++i)
    archive.WriteEntry(archive.FindEntry(("f" + std::to_string(i)).c_str(), true), one.Get(), false);
  const std::string path = folder.Write("many.zip", SavedBytes(archive));
  const auto python = RunProgram({"python3", "-c",
                                  "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                  "print(len(z.namelist()), z.testzip())",
                                  path});
  EXPECT_EQ(python.output, std::to_string(kCount) + " None\n");
  Archive reread;
  LoadFile(reread, path);
  EXPECT_EQ(reread.GetCount(), kCount);
  EXPECT_EQ(ReadAll(reread, "f65999"), "1");
}

TEST(ZipArchive, EntryRulesOfTheTable) {
  Archive archive;
  LoadFile(archive, Fixture("edge.zip"));
  // The folder record makes no entry; of two names that differ in case the first stays.
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"bz.bin", "folder/File.txt", "nothing"}));
  EXPECT_EQ(ReadAll(archive, "FOLDER/FILE.TXT"), "first");
  // A method other than 8 is handed out as its raw bytes.
  EXPECT_EQ(ReadAll(archive, "bz.bin"), "BZh9raw");
  ISmartPtr<IStream> data(CMemoryStream::Create().Get());
  archive.ReadEntry(archive.FindEntry("nothing", false), data);
  EXPECT_FALSE(data);
  EXPECT_EQ(ErrorOf([&] { archive.FindEntry("missing", false); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { archive.RemoveEntry("missing"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { LoadFile(archive, Fixture("edge.zip")); }), ErrorInvalidUse);

  // A stored entry shares the caller's stream: what it holds at save is what is saved.
  Archive written;
  ISmartPtr<CMemoryStream> shared = Testing::StreamOf("before");
  written.WriteEntry(written.FindEntry("s", true), shared.Get(), false);
  shared->Seek(0, SeekFromEnd);
  shared->Write("+after", 6);
  ISmartPtr<CMemoryStream> text = Testing::StreamOf(std::string(3000, 'z'));
  written.WriteEntry(written.FindEntry("d", true), text.Get(), true);
  Archive reread;
  ISmartPtr<CMemoryStream> saved = Testing::StreamOf(SavedBytes(written));
  reread.Load(saved.Get());
  EXPECT_EQ(ReadAll(reread, "s"), "before+after");
  // A held stream is emptied and refilled for a deflated entry.
  ISmartPtr<IStream> held(Testing::StreamOf("old contents that are longer").Get());
  IStream* same = held.Get();
  reread.ReadEntry(reread.FindEntry("d", false), held);
  EXPECT_EQ(held.Get(), same);
  EXPECT_EQ(Bytes(held.Get()), std::string(3000, 'z'));
  EXPECT_EQ(ErrorOf([] {
              Archive empty;
              ISmartPtr<IStream> out;
              empty.Save(out);
            }),
            ErrorInvalidUse);
}

TEST(ZipArchive, NamesStayNamesNeverPaths) {
  Archive archive;
  LoadFile(archive, Fixture("names.zip"));
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"../x", "/x", "a\\b"}));
  for (const char* name : {"../x", "/x", "a\\b"}) EXPECT_EQ(ReadAll(archive, name), "x");
}

TEST(ZipArchive, HostileArchivesEndQuicklyWithAnError) {
  struct Case {
    const char* file;
    EngineErrorCode load;  // 0: loads
    const char* entry;     // read after a load
    EngineErrorCode read;
    int64_t heapLimit;
  } cases[] = {
      {"truncated.zip", ErrorInvalidFormat, nullptr, 0, 64 << 20},
      {"truncated_tail.zip", ErrorInvalidFormat, nullptr, 0, 64 << 20},
      {"dir_past_end.zip", ErrorInvalidFormat, nullptr, 0, 64 << 20},
      {"overlap.zip", ErrorInvalidFormat, nullptr, 0, 64 << 20},
      {"bad_crc.zip", 0, "one.txt", ErrorInvalidFormat, 64 << 20},
      {"damaged_deflate.zip", 0, "d.txt", ErrorInvalidFormat, 64 << 20},
      // A gigabyte recorded: more than one entry may inflate to, refused as a bad file.
      {"bomb_honest.zip", 0, "zeros", ErrorInvalidFormat, 256 << 20},
      // A gigabyte behind a recorded thousand bytes: inflating stops at the thousand.
      {"bomb_lying.zip", 0, "zeros", ErrorInvalidFormat, 256 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadFileBytes(Fixture(c.file));
    ASSERT_FALSE(bytes.empty());
    EngineErrorCode load = 0;
    EngineErrorCode read = 0;
    const double seconds = Testing::CpuSeconds([&] {
      const int64_t peak = Testing::HeapPeak::Of([&] {
        Archive archive;
        ISmartPtr<CMemoryStream> stream = Testing::StreamOf(bytes);
        load = ErrorOf([&] { archive.Load(stream.Get()); });
        if (!load && c.entry) read = ErrorOf([&] { ReadAll(archive, c.entry); });
      });
      EXPECT_LT(peak, c.heapLimit);
    });
    EXPECT_EQ(load, c.load);
    EXPECT_EQ(read, c.read);
    EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
  }
}

}  // namespace
}  // namespace TQ::ZIP
