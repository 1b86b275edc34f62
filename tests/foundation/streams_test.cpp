/*
 * Checks the streams themselves: positioning, growth of memory streams, read-only windows,
 * copying, the move between memory and temporary files, and block-wise buffered reading. Expected
 * bytes come from a pattern whose value depends on the index, so data from a wrong offset shows
 * up. The plain stream lends no memory and counts its reads, which forces the slower paths and
 * lets tests measure them. Tests that need a temporary file create a TemporaryFolder before the
 * stream, because it redirects the folder through an environment variable for as long as it lives.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/read_buffer_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "tests/foundation/plain_stream.h"

namespace TQ {
namespace {

using Testing::CPlainStream;
using Testing::ErrorOf;
using Testing::Pattern;
using Testing::PatternRange;

// The single write also fixes the capacity: under the default budget, 10 bytes and 256 bytes both
// end up with 256, which several tests below build on.
ISmartPtr<CMemoryStream> MemoryWith(const std::vector<uint8_t>& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return s;
}

// Reads from the start wherever the stream stands, and leaves it behind the last byte read. The
// result is cut to what Read delivered, so a short read gives a shorter vector instead of trailing
// zeros.
std::vector<uint8_t> ReadAll(IStream* s) {
  std::vector<uint8_t> out(s->GetSize());
  s->Rewind();
  if (!out.empty()) out.resize(s->Read(out.data(), static_cast<uint32_t>(out.size())));
  return out;
}

// Points the file service's temporary files at a fresh folder for one test.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // string literal.
    char name[] = "/tmp/tq-streams-XXXXXX";
    m_path = mkdtemp(name);
    SetFolder(m_path);
  }
  ~TemporaryFolder() {
    unsetenv("TQ_TEMP_FOLDER");
    // The overload with an error code does not throw when removal fails, which matters inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  // Makes the temporary folder a plain file, so that no temporary file can be made.
  void MakeUnusable() {
    // The file lies inside the folder, so the destructor removes it along with the rest.
    const std::string file = m_path + "/not-a-folder";
    // Only the directory entry is needed, so the descriptor is closed at once.
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    SetFolder(file);
  }
  // Counts what is left in the folder without the "." and ".." entries. A folder that cannot be
  // opened counts as 0.
  size_t EntryCount() const {
    size_t n = 0;
    if (DIR* d = opendir(m_path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
      closedir(d);
    }
    return n;
  }

 private:
  // The last argument allows overwriting, which MakeUnusable needs because the constructor has
  // already set the variable.
  static void SetFolder(const std::string& path) { setenv("TQ_TEMP_FOLDER", path.c_str(), 1); }
  // Stays the real folder even after MakeUnusable, so counting and clean-up still work on it.
  std::string m_path;
};

// ---------------------------------------------------------------------------------------
// Positioning

TEST(StreamSeek, EveryModeStopsInsideTheStream) {
  // Each case first seeks to start from the beginning, then applies offset and mode.
  struct Case {
    uint64_t start, offset;
    int32_t mode;
    uint64_t expected;
  };
  // Offsets that reach too far are clamped, not refused. SeekFromEnd counts backward: 4 from the
  // end of 10 bytes is 6, and 11 stops at 0.
  const Case cases[] = {
      {5, 3, SeekFromStart, 3}, {5, 99, SeekFromStart, 10}, {5, 3, SeekForward, 8},
      {5, 99, SeekForward, 10}, {5, 3, SeekBackward, 2},    {5, 99, SeekBackward, 0},
      {5, 4, SeekFromEnd, 6},   {5, 10, SeekFromEnd, 0},    {5, 11, SeekFromEnd, 0},
  };
  // The same rules hold for a memory stream, a window and a stream over another stream.
  const std::vector<std::pair<const char*, std::function<ISmartPtr<IStream>()>>> makers = {
      {"memory", [] { return ISmartPtr<IStream>(MemoryWith(Pattern(10))); }},
      {"window",
       [] { return ISmartPtr<IStream>(CSmartStream::CreateView(MemoryWith(Pattern(30)).Get(), 10, 7)); }},
      {"over", [] { return ISmartPtr<IStream>(CSmartStream::CreateOver(MemoryWith(Pattern(10)).Get())); }},
  };
  // The window shows 10 bytes of a source of 30, so clamping to the source instead of the window
  // would give a position beyond 10.
  for (const auto& [name, make] : makers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << name << " start " << c.start << " offset " << c.offset << " mode " << c.mode);
      // A new stream for each case keeps one seek from influencing the next.
      ISmartPtr<IStream> s = make();
      s->Seek(c.start, SeekFromStart);
      s->Seek(c.offset, c.mode);
      EXPECT_EQ(s->GetPosition(), c.expected);
    }
    SCOPED_TRACE(name);
    ISmartPtr<IStream> s = make();
    s->Seek(4, SeekFromStart);
    // Unlike an offset that is too large, an unknown mode is an error, and it must leave the
    // position at 4.
    EXPECT_EQ(ErrorOf([&] { s->Seek(1, 5); }), ErrorInvalidParam);
    EXPECT_EQ(ErrorOf([&] { s->Seek(1, 0); }), ErrorInvalidParam);
    EXPECT_EQ(s->GetPosition(), 4u);
  }
}

TEST(StreamSeek, SeekRelativeMovesBothWaysAndStopsAtTheEnds) {
  struct Case {
    uint64_t start;
    int32_t distance;
    uint64_t expected;
  };
  // INT32_MIN is included because its positive counterpart does not fit into 32 bits, so simply
  // negating the distance would overflow.
  const Case cases[] = {{3, -5, 0}, {3, 0, 3}, {3, 4, 7}, {3, 99, 10}, {3, INT32_MIN, 0}, {3, -3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " distance " << c.distance);
    ISmartPtr<CSmartStream> window = CSmartStream::CreateView(MemoryWith(Pattern(20)).Get(), 10, 5);
    ISmartPtr<CSmartStream> memory = CSmartStream::Create();
    memory->Write(Pattern(10).data(), 10);
    for (ISmartStream* s :
         {static_cast<ISmartStream*>(window.Get()), static_cast<ISmartStream*>(memory.Get())}) {
      s->Seek(c.start, SeekFromStart);
      s->SeekRelative(c.distance);
      EXPECT_EQ(s->GetPosition(), c.expected);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Memory streams

TEST(MemoryStream, GrowsInQuadruplingStepsFromTheCacheBudget) {
  Testing::DefaultCacheBudget budget;
  ASSERT_EQ(OS::CMemory::Instance().GetCacheBudget(), 32u);
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  EXPECT_EQ(s->GetGrowStep(), 256u);
  const std::vector<uint8_t> bytes = Pattern(310);
  EXPECT_EQ(s->Write(bytes.data(), 10), 10u);
  EXPECT_EQ(s->GetSize(), 10u);
  EXPECT_EQ(s->GetCapacity(), 256u);
  EXPECT_EQ(s->GetGrowStep(), 1024u);
  EXPECT_EQ(s->Write(bytes.data() + 10, 300), 300u);
  // The new capacity is the size before the write plus the step, 10 + 1,024 = 1,034, and not the
  // old capacity of 256 plus the step.
  EXPECT_EQ(s->GetCapacity(), 1034u);
  EXPECT_EQ(s->GetGrowStep(), 4096u);
  EXPECT_EQ(ReadAll(s.Get()), bytes);

  // Every growth quadruples the step until it reaches budget x 8192 bytes.
  for (uint32_t expected : {16384u, 65536u, 262144u, 262144u}) {
    s->SetSize(s->GetSize());  // no room left: the next write grows the buffer
    s->Seek(0, SeekFromEnd);
    s->Write(bytes.data(), 1);
    EXPECT_EQ(s->GetGrowStep(), expected);
  }
}

TEST(MemoryStream, ReadAndWriteCheckTheirArguments) {
  ISmartPtr<CMemoryStream> s = MemoryWith(Pattern(100));
  uint8_t buffer[100];
  s->Seek(95, SeekFromStart);
  // Only 5 bytes remain after position 95. A short read is a normal result, and so is 0 at the
  // end.
  EXPECT_EQ(s->Read(buffer, 100), 5u);
  EXPECT_EQ(s->GetPosition(), 100u);
  EXPECT_EQ(s->Read(buffer, 100), 0u);
  EXPECT_EQ(std::memcmp(buffer, Pattern(100).data() + 95, 5), 0);

  // Read refuses null even for zero bytes, while a zero-length write from a valid pointer simply
  // returns 0.
  EXPECT_EQ(ErrorOf([&] { s->Read(nullptr, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { s->Write(nullptr, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { s->CopyTo(nullptr, 1); }), ErrorInvalidParam);
  EXPECT_EQ(s->Write(buffer, 0), 0u);
  EXPECT_EQ(s->GetSize(), 100u);

  // Writing inside the stream overwrites without changing the size.
  s->Seek(10, SeekFromStart);
  s->Write("xyz", 3);
  EXPECT_EQ(s->GetSize(), 100u);
  EXPECT_EQ(s->GetPosition(), 13u);
}

TEST(MemoryStream, SetSizeKeepsFreesOrTrimsTheBuffer) {
  Testing::DefaultCacheBudget budget;
  ISmartPtr<CMemoryStream> s = MemoryWith(Pattern(10));
  uint64_t count = 0;
  // Kept to show that resizing within the capacity does not move the data.
  const uint8_t* before = s->GetBuffer(count, 0);
  s->SetSize(200);  // within the capacity of 256: the same buffer, only the size moves
  EXPECT_EQ(s->GetBuffer(count, 0), before);
  EXPECT_EQ(count, 200u);
  EXPECT_EQ(s->GetCapacity(), 256u);

  s->SetSize(200);  // the current size trims the capacity to it
  EXPECT_EQ(s->GetCapacity(), 200u);

  s->Seek(150, SeekFromStart);
  s->SetSize(20);  // the position follows a smaller size
  EXPECT_EQ(s->GetPosition(), 20u);
  // Bytes 10 to 19 came from enlarging the stream and were never written, so only the first 10 are
  // compared.
  std::vector<uint8_t> kept = ReadAll(s.Get());
  kept.resize(10);
  EXPECT_EQ(kept, Pattern(10));

  // Size 0 gives the buffer back entirely: no capacity and no memory to lend.
  s->SetSize(0);
  EXPECT_EQ(s->GetPosition(), 0u);
  EXPECT_EQ(s->GetCapacity(), 0u);
  EXPECT_EQ(s->GetBuffer(count, 0), nullptr);
  EXPECT_EQ(count, 0u);
  s->Write("ab", 2);  // usable again after the buffer went
  EXPECT_EQ(ReadAll(s.Get()), (std::vector<uint8_t>{'a', 'b'}));
}

TEST(MemoryStream, RefusesTwoGigabytesAndStaysAsItWas) {
  ISmartPtr<CMemoryStream> s = MemoryWith(Pattern(50));
  s->Seek(7, SeekFromStart);
  // The shift is done in 64 bits, since 2^31 does not fit into a 32-bit int.
  EXPECT_EQ(ErrorOf([&] { s->SetSize(uint64_t{1} << 31); }), ErrorOutOfMemory);
  EXPECT_EQ(ErrorOf([&] { s->SetSize(UINT64_MAX); }), ErrorOutOfMemory);
  EXPECT_EQ(s->GetSize(), 50u);
  EXPECT_EQ(s->GetPosition(), 7u);
  // Setting the current size trims the capacity to 50, which shows that the stream still works
  // after the refusals.
  s->SetSize(50);
  EXPECT_EQ(s->GetCapacity(), 50u);
  EXPECT_EQ(ReadAll(s.Get()), Pattern(50));
}

TEST(MemoryStream, GetBufferAndCopyToServeTheRestFromAPosition) {
  Testing::DefaultCacheBudget budget;
  ISmartPtr<CMemoryStream> s = MemoryWith(Pattern(100));
  // Starts at 1 so that the 0 below proves the call has set it.
  uint64_t count = 1;
  EXPECT_EQ(s->GetBuffer(count, 100), nullptr);
  EXPECT_EQ(count, 0u);
  uint8_t* at40 = s->GetBuffer(count, 40);
  ASSERT_NE(at40, nullptr);
  EXPECT_EQ(count, 60u);
  EXPECT_EQ(at40[0], 40);

  ISmartPtr<CPlainStream> target = CPlainStream::Create();
  s->Seek(90, SeekFromStart);
  // 50 bytes are asked for, but only 10 lie between position 90 and the end.
  EXPECT_EQ(s->CopyTo(target.Get(), 50), 10u);
  EXPECT_EQ(s->GetPosition(), 90u);  // the memory stream's own position stays
  EXPECT_EQ(target->bytes, PatternRange(90, 100));

  // Appending the stream's own bytes to it while the buffer has to move.
  ISmartPtr<CMemoryStream> self = MemoryWith(Pattern(256));
  // The buffer must be exactly full, otherwise the append would fit and nothing would move.
  ASSERT_EQ(self->GetCapacity(), 256u);
  const uint8_t* own = self->GetBuffer(count, 0);
  self->Seek(0, SeekFromEnd);
  // The source pointer lies in the very buffer being replaced, so its bytes must be taken over
  // before the old block goes. Afterwards own may dangle and is not used again.
  self->Write(own, 256);
  std::vector<uint8_t> twice = Pattern(256);
  const std::vector<uint8_t> once = twice;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(ReadAll(self.Get()), twice);
}

// ---------------------------------------------------------------------------------------
// Windows

TEST(SmartStreamWindow, ShowsItsRangeReadOnly) {
  ISmartPtr<CMemoryStream> source = MemoryWith(Pattern(2000));
  // The size comes before the offset: this window shows bytes 1,000 to 1,009 of the source.
  ISmartPtr<CSmartStream> w = CSmartStream::CreateView(source.Get(), 10, 1000);
  EXPECT_TRUE(w->IsWindow());
  EXPECT_EQ(w->GetSize(), 10u);
  EXPECT_EQ(w->GetPosition(), 0u);
  uint8_t buffer[20] = {};
  EXPECT_EQ(w->Read(buffer, 20), 10u);
  EXPECT_EQ(std::memcmp(buffer, Pattern(2000).data() + 1000, 10), 0);
  EXPECT_EQ(w->Read(buffer, 20), 0u);

  // The arguments are valid, so these two errors come from the window being read-only.
  EXPECT_EQ(ErrorOf([&] { w->Write(buffer, 1); }), ErrorLibrary);
  EXPECT_EQ(ErrorOf([&] { w->SetSize(5); }), ErrorLibrary);
  EXPECT_EQ(ErrorOf([&] { w->Read(nullptr, 1); }), ErrorInvalidParam);

  uint64_t count = 1;
  EXPECT_EQ(w->GetBuffer(count, 10), nullptr);
  EXPECT_EQ(count, 0u);
  uint8_t* at3 = w->GetBuffer(count, 3);
  uint64_t sourceCount = 0;
  // A window lends its source's memory without a copy: position 3 in the window is 1,003 in the
  // source.
  EXPECT_EQ(at3, source->GetBuffer(sourceCount, 1003));
  EXPECT_EQ(count, 7u);  // cut to the window, not the source

  // A window reads through its source's position: moving the source in between does not matter.
  w->Seek(2, SeekFromStart);
  source->Seek(0, SeekFromStart);
  EXPECT_EQ(w->Read(buffer, 3), 3u);
  EXPECT_EQ(std::memcmp(buffer, Pattern(2000).data() + 1002, 3), 0);
}

TEST(SmartStreamWindow, RejectsAMissingSourceAndAnUnaddressableRange) {
  EXPECT_EQ(ErrorOf([] { CSmartStream::CreateView(nullptr, 10, 0); }), ErrorInvalidParam);
  ISmartPtr<CMemoryStream> source = MemoryWith(Pattern(10));
  // 2 + (2^64 - 2) wraps around to 0 in 64 bits, so a check of the plain sum would accept this
  // range.
  EXPECT_EQ(ErrorOf([&] { CSmartStream::CreateView(source.Get(), 2, UINT64_MAX - 1); }), ErrorInvalidParam);
}

TEST(SmartStreamWindow, CopyToUsesTheWindowRangeOnEveryPath) {
  struct Case {
    const char* name;
    bool sourceHasMemory;
    bool targetHasMemory;
  };
  // Each case decides who can lend memory, the source, the target or neither, and so which way of
  // copying can be used.
  const Case cases[] = {
      {"source buffer", true, false}, {"target buffer", false, true}, {"transfer", false, false}};
  const std::vector<uint8_t> data = Pattern(300000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStream> source = c.sourceHasMemory ? ISmartPtr<IStream>(MemoryWith(data))
                                                  : ISmartPtr<IStream>(CPlainStream::Create(data));
    ISmartPtr<CSmartStream> w = CSmartStream::CreateView(source.Get(), 200000, 50000);
    ISmartPtr<IStream> target = c.targetHasMemory ? ISmartPtr<IStream>(MemoryWith({'a', 'b'}))
                                                  : ISmartPtr<IStream>(CPlainStream::Create({'a', 'b'}));
    // Position 1 makes the copy overwrite the 'b' and keep the 'a', so it also shows that writing
    // starts at the target's position.
    target->Seek(1, SeekFromStart);
    w->Seek(100, SeekFromStart);
    // The request is cut to the rest of the window, 200,000 - 100 = 199,900. With the byte kept in
    // front, the target ends at 199,901.
    EXPECT_EQ(w->CopyTo(target.Get(), 1000000), 199900u);
    EXPECT_EQ(target->GetSize(), 199901u);
    EXPECT_EQ(target->GetPosition(), 199901u);
    std::vector<uint8_t> expected{'a'};
    // Window position 100 is source offset 50,100, and the window ends at 250,000.
    expected.insert(expected.end(), data.begin() + 50100, data.begin() + 250000);
    EXPECT_EQ(ReadAll(target.Get()), expected);
  }
  ISmartPtr<CSmartStream> w = CSmartStream::CreateView(MemoryWith(data).Get(), 10, 0);
  EXPECT_EQ(ErrorOf([&] { w->CopyTo(nullptr, 1); }), ErrorInvalidParam);
}

TEST(StreamCopy, TransferBufferNeverExceedsTheCountOrItsSize) {
  Testing::DefaultCacheBudget budget;
  ISmartPtr<CPlainStream> source = CPlainStream::Create(Pattern(200000));
  ISmartPtr<CPlainStream> target = CPlainStream::Create();
  // 150,000 is two full pieces of 65,536 and a last one of 18,928. The source holds more, so the
  // exact target size shows that the copy stops at the count.
  EXPECT_EQ(CopyStreamRange(source.Get(), target.Get(), 150000), 150000u);
  EXPECT_EQ(source->largestRead, 65536u);
  EXPECT_EQ(target->bytes, PatternRange(0, 150000));

  // A new source starts with its counters at zero.
  ISmartPtr<CPlainStream> small = CPlainStream::Create(Pattern(100));
  EXPECT_EQ(CopyStreamRange(small.Get(), target.Get(), 0), 0u);
  EXPECT_EQ(small->reads, 0u);
  EXPECT_EQ(CopyStreamRange(small.Get(), target.Get(), 40), 40u);
  // Reading more than the 40 bytes asked for would move the source beyond the copied range.
  EXPECT_EQ(small->largestRead, 40u);
  EXPECT_EQ(ErrorOf([&] { CopyStreamRange(nullptr, target.Get(), 1); }), ErrorInvalidParam);
}

// ---------------------------------------------------------------------------------------
// Memory limit, temporary files and Detach

TEST(SmartStreamMemoryLimit, LoweringTheLimitMovesTheDataIntoAnUnnamedFile) {
  // Declared before the stream, so it is destroyed after it and the redirection outlasts the
  // stream.
  TemporaryFolder folder;
  ISmartPtr<CSmartStream> s = CSmartStream::Create();
  EXPECT_TRUE(s->IsMemoryBacked());
  EXPECT_EQ(s->GetOption(), 0x2FFFFFFFu);
  s->Write(Pattern(5000).data(), 5000);
  s->Seek(1234, SeekFromStart);
  uint64_t count = 0;
  EXPECT_NE(s->GetBuffer(count, 0), nullptr);

  // 5,000 bytes are already held, so lowering the limit moves them at once and does not wait for
  // the next write.
  s->SetOption(4096);
  EXPECT_FALSE(s->IsMemoryBacked());
  EXPECT_EQ(s->GetBuffer(count, 0), nullptr);  // no memory any more: the data is in the file
  EXPECT_EQ(s->GetPosition(), 1234u);
  EXPECT_EQ(s->GetSize(), 5000u);
  EXPECT_EQ(folder.EntryCount(), 0u);  // the file has no name to leave behind
  uint8_t byte = 0;
  s->Read(&byte, 1);
  // 1,234 % 251 = 230. Reading here shows that the position carried over to the file is the one
  // actually used.
  EXPECT_EQ(byte, Pattern(5000)[1234]);
  EXPECT_EQ(ReadAll(s.Get()), Pattern(5000));
  s = nullptr;
  EXPECT_EQ(folder.EntryCount(), 0u);
}

TEST(SmartStreamMemoryLimit, WritesAndResizesPastTheLimitMoveTheData) {
  TemporaryFolder folder;
  struct Case {
    const char* name;
    std::function<void(CSmartStream*)> grow;
    uint64_t size;
  };
  const Case cases[] = {
      {"write", [](CSmartStream* s) { s->Write(Pattern(200).data(), 200); }, 300},
      {"set size", [](CSmartStream* s) { s->SetSize(1000); }, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CSmartStream> s = CSmartStream::Create();
    s->SetOption(256);
    s->Write(Pattern(100).data(), 100);
    EXPECT_TRUE(s->IsMemoryBacked());  // 100 bytes are within the limit
    c.grow(s.Get());
    EXPECT_FALSE(s->IsMemoryBacked());
    EXPECT_EQ(s->GetSize(), c.size);
    std::vector<uint8_t> first = ReadAll(s.Get());
    // Only the first 100 bytes are the same in both cases, so the comparison is limited to them.
    first.resize(100);
    EXPECT_EQ(first, Pattern(100));
  }
}

TEST(SmartStreamMemoryLimit, WithoutATemporaryFileTheDataStaysInMemory) {
  TemporaryFolder folder;
  folder.MakeUnusable();
  ISmartPtr<CSmartStream> s = CSmartStream::Create();
  s->Write(Pattern(3000).data(), 3000);
  s->Seek(17, SeekFromStart);
  // 3,000 bytes exceed 1,024, so a move is tried and fails. The stream then returns to the default
  // limit, keeping its data and position.
  s->SetOption(1024);
  EXPECT_TRUE(s->IsMemoryBacked());
  EXPECT_EQ(s->GetOption(), CSmartStream::kDefaultMemoryLimit);
  EXPECT_EQ(s->GetPosition(), 17u);
  EXPECT_EQ(ReadAll(s.Get()), Pattern(3000));

  // CreateOver without a source falls back to memory of its own as well.
  ISmartPtr<CSmartStream> over = CSmartStream::CreateOver(nullptr);
  EXPECT_TRUE(over->IsMemoryBacked());
}

TEST(SmartStreamMemoryLimit, ScratchStreamsMoveIntoAFileBeyondAMegabyte) {
  TemporaryFolder folder;
  Testing::DefaultCacheBudget budget;  // 32 units: 8 KB per unit stays below the 1 MB floor
  ISmartPtr<CSmartStream> s = CSmartStream::CreateScratch();
  EXPECT_EQ(s->GetOption(), 1u << 20);
  const std::vector<uint8_t> bytes = Pattern(1 << 20);
  // Exactly 1,048,576 bytes still count as within the limit; the single byte written next crosses
  // it.
  s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_TRUE(s->IsMemoryBacked());
  s->Write(bytes.data(), 1);
  EXPECT_FALSE(s->IsMemoryBacked());
  EXPECT_EQ(s->GetSize(), bytes.size() + 1);
  EXPECT_EQ(folder.EntryCount(), 0u);
}

TEST(SmartStreamCreateOver, WithoutASourceUsesATemporaryFile) {
  TemporaryFolder folder;
  ISmartPtr<CSmartStream> s = CSmartStream::CreateOver(nullptr);
  // With no source given, the stream is backed by a file from the start and not only after passing
  // a limit.
  EXPECT_FALSE(s->IsMemoryBacked());
  EXPECT_FALSE(s->IsWindow());
  s->Write(Pattern(100).data(), 100);
  uint64_t count = 0;
  EXPECT_EQ(s->GetBuffer(count, 0), nullptr);
  EXPECT_EQ(ReadAll(s.Get()), Pattern(100));
  EXPECT_EQ(folder.EntryCount(), 0u);

  // The limit applies only to memory this stream made itself.
  ISmartPtr<CMemoryStream> given = MemoryWith(Pattern(100));
  ISmartPtr<CSmartStream> over = CSmartStream::CreateOver(given.Get());
  over->SetOption(10);
  EXPECT_NE(over->GetBuffer(count, 0), nullptr);
}

TEST(SmartStreamDetach, AWindowBecomesAPlainStreamOverItsOwnMemory) {
  ISmartPtr<CMemoryStream> source = MemoryWith(Pattern(2000));
  ISmartPtr<CSmartStream> w = CSmartStream::CreateView(source.Get(), 10, 1000);
  w->Seek(4, SeekFromStart);
  // Copies the window's 10 bytes into memory of its own and keeps position 4.
  w->Detach();
  EXPECT_FALSE(w->IsWindow());
  EXPECT_TRUE(w->IsMemoryBacked());
  EXPECT_EQ(w->GetSize(), 10u);
  EXPECT_EQ(w->GetPosition(), 4u);
  uint64_t count = 0;
  uint8_t* own = w->GetBuffer(count, 0);
  uint64_t sourceCount = 0;
  // A different address proves that the bytes were copied and are no longer borrowed from the
  // source.
  EXPECT_NE(own, source->GetBuffer(sourceCount, 1000));
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(ReadAll(w.Get()), PatternRange(1000, 1010));

  // Now writable, and the source is untouched.
  w->Seek(0, SeekFromEnd);
  // The same call on a window would fail with ErrorLibrary.
  w->Write("xy", 2);
  EXPECT_EQ(w->GetSize(), 12u);
  EXPECT_EQ(source->GetSize(), 2000u);
  EXPECT_EQ(ReadAll(source.Get()), Pattern(2000));

  // A second Detach leaves the memory in place.
  own = w->GetBuffer(count, 0);
  w->Detach();
  EXPECT_EQ(w->GetBuffer(count, 0), own);
}

TEST(SmartStreamDetach, KeepsOnlyTheBytesTheSourceReallyHas) {
  // A window that claims more than its source holds, read through a source without memory.
  ISmartPtr<CPlainStream> source = CPlainStream::Create(Pattern(50));
  ISmartPtr<CSmartStream> w = CSmartStream::CreateView(source.Get(), 100, 20);
  w->Detach();
  // The source ends 30 bytes after offset 20, so the size shrinks from the claimed 100 to what
  // could really be read.
  EXPECT_EQ(w->GetSize(), 30u);
  EXPECT_EQ(ReadAll(w.Get()), PatternRange(20, 50));
}

TEST(SmartStreamDetach, AFileBackedStreamMovesBackIntoMemory) {
  TemporaryFolder folder;
  ISmartPtr<CSmartStream> s = CSmartStream::CreateOver(nullptr);
  s->Write(Pattern(700).data(), 700);
  s->Seek(300, SeekFromStart);
  // The opposite of passing the limit: the data leaves the file, and memory can be lent again.
  s->Detach();
  EXPECT_TRUE(s->IsMemoryBacked());
  EXPECT_EQ(s->GetPosition(), 300u);
  uint64_t count = 0;
  EXPECT_NE(s->GetBuffer(count, 0), nullptr);
  EXPECT_EQ(ReadAll(s.Get()), Pattern(700));
}

TEST(ReadBufferStream, ReadsAsItsSourceDoesWithOneSourceReadForManyShortOnes) {
  const uint32_t block = CReadBufferStream::kBlockSize;
  // The extra 1,234 bytes leave a last block that is only partly filled.
  const size_t size = 3 * block + 1234;
  ISmartPtr<CPlainStream> source = CPlainStream::Create(Pattern(size));
  ISmartPtr<CReadBufferStream> buffered = CReadBufferStream::Create(source.Get());
  // Serves as the reference: every step is applied to both streams and must give the same result.
  ISmartPtr<CMemoryStream> plain = MemoryWith(Pattern(size));
  EXPECT_EQ(buffered->GetSize(), size);
  struct Step {
    uint64_t offset;
    int32_t mode;
    uint32_t count;
  };
  // The order matters, because relative steps start where the one before ended. The third step
  // ends at block + 15, so going back 5 reads from block + 10.
  const Step steps[] = {
      {0, SeekFromStart, 30},
      {0, SeekForward, 30},
      {block - 10, SeekFromStart, 25},  // across the end of the block held
      {5, SeekBackward, 3},             // back into it
      {100, SeekFromStart, block + 7},  // long reads go to the source
      {0, SeekForward, block},
      {10, SeekFromEnd, 64},  // short at the end
      {0, SeekFromEnd, 5},
      {size + 9, SeekFromStart, 1},
      {2 * block + 1, SeekFromStart, 0},
      {3, SeekFromStart, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.offset << " " << step.mode << " " << step.count);
    buffered->Seek(step.offset, step.mode);
    plain->Seek(step.offset, step.mode);
    ASSERT_EQ(buffered->GetPosition(), plain->GetPosition());
    // The one extra byte and the 0xEE filling reveal writes beyond the count, and also bytes
    // touched after a short read.
    std::vector<uint8_t> got(step.count + 1, 0xEE), want(step.count + 1, 0xEE);
    ASSERT_EQ(buffered->Read(got.data(), step.count), plain->Read(want.data(), step.count));
    EXPECT_EQ(got, want);
    EXPECT_EQ(buffered->GetPosition(), plain->GetPosition());
  }

  // Short reads one after another within a block cost one read of the source.
  ISmartPtr<CPlainStream> counted = CPlainStream::Create(Pattern(size));
  ISmartPtr<CReadBufferStream> headers = CReadBufferStream::Create(counted.Get());
  std::vector<uint8_t> all;
  // Only whole pieces that fit into the first block are read, so no piece needs a second block.
  for (uint32_t at = 0; at + 30 <= block; at += 30) {
    uint8_t piece[30];
    // This seeks to where the stream already stands. It must not drop the block held, or the
    // source would be read again for each piece.
    headers->Seek(at, SeekFromStart);
    ASSERT_EQ(headers->Read(piece, 30), 30u);
    all.insert(all.end(), piece, piece + 30);
  }
  EXPECT_EQ(all, PatternRange(0, all.size()));
  EXPECT_EQ(counted->reads, 1u);

  uint64_t lent = 1;
  EXPECT_EQ(buffered->GetBuffer(lent, 0), nullptr);
  EXPECT_EQ(lent, 0u);
  // Writing and resizing are refused with ErrorAccessDenied, while a window reports ErrorLibrary
  // for the same calls.
  EXPECT_EQ(ErrorOf([&] { buffered->Write("x", 1); }), ErrorAccessDenied);
  EXPECT_EQ(ErrorOf([&] { buffered->SetSize(1); }), ErrorAccessDenied);
  EXPECT_EQ(ErrorOf([&] { buffered->Read(nullptr, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([] { CReadBufferStream::Create(nullptr); }), ErrorInvalidParam);
  // The refused write and resize must not have reached the source.
  EXPECT_EQ(source->bytes, Pattern(size));
}

}  // namespace
}  // namespace TQ
