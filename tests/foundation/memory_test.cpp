/*
 * Exercises the process-wide memory service, the cluster heap built on it and the growing array.
 * The service is a single shared instance, so the test that changes its cache fraction reads the
 * old value first and puts it back last. Heaps are made with new or by the service and ended with
 * Destroy, after which their clusters can turn up in later heaps. One test needs a child process,
 * because the log settings it depends on are read once per process.
 */
#include "engine/foundation/memory/memory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

namespace fs = std::filesystem;

using ::TQ::Testing::ErrorOf;

// The level has two values with the switch at 1536 MB: 1535 gives 1024 and 1536 gives 2048. A
// limit of 0 also falls to the lower level.
TEST(EngineMemory, MemoryLevelFromTheApplicationLimit) {
  struct Case {
    uint64_t limitMb;
    uint32_t level;
  } cases[] = {{0, 1024},    {512, 1024},  {513, 1024},  {1535, 1024}, {1536, 2048},
               {1600, 2048}, {2560, 2048}, {4096, 2048}, {1u << 20, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limitMb);
    // The limit is passed in bytes. The megabyte field has 64 bits so that the largest case, 1 <<
    // 20 MB, becomes 2^40 without losing bits.
    EXPECT_EQ(OS::CMemory::MemoryLevelFromLimit(c.limitMb << 20), c.level);
  }
}

TEST(EngineMemory, CacheFractionAndBudget) {
  OS::CMemory& mem = OS::CMemory::Instance();
  const uint32_t level = mem.GetMemoryLevel();
  const uint32_t saved = mem.GetCacheFraction();
  mem.SetCacheFraction(32);
  // The fraction counts in 1024ths of the level: 32 gives a budget of 32 at level 1024 and 64 at
  // level 2048.
  EXPECT_EQ(mem.GetCacheBudget(), level * 32 / 1024);
  mem.SetCacheFraction(0);  // ignored
  EXPECT_EQ(mem.GetCacheFraction(), 32u);
  // A fraction above 1024 is cut to 1024, which makes the budget the whole level.
  mem.SetCacheFraction(5000);
  EXPECT_EQ(mem.GetCacheFraction(), 1024u);
  EXPECT_EQ(mem.GetCacheBudget(), level);
  // The checks above don't end the test when they fail, so this restore still runs and later tests
  // see the old fraction.
  mem.SetCacheFraction(saved);
}

TEST(EngineMemory, NullBlocksAndEmptySizes) {
  OS::CMemory& mem = OS::CMemory::Instance();
  mem.Free(nullptr);
  EXPECT_EQ(ErrorOf([] { OS::CMemory::Instance().Realloc(nullptr, 16); }), ErrorOutOfMemory);
  EXPECT_EQ(ErrorOf([] { OS::CMemory::Instance().Fill(nullptr, 0, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([] { char b; OS::CMemory::Instance().Copy(nullptr, &b, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([] { char b; OS::CMemory::Instance().Copy(&b, nullptr, 1); }), ErrorInvalidParam);
  char block[4] = {1, 2, 3, 4};
  // The second argument is the byte count and the third the value: a count of 0 must leave the 1
  // in place, while 4 below overwrites the block to its last byte.
  mem.Fill(block, 0, 9);
  EXPECT_EQ(block[0], 1);
  mem.Fill(block, 4, 9);
  EXPECT_EQ(block[3], 9);
  // A size calculation that would exceed SIZE_MAX has to raise an error; a wrapped result would be
  // a small number and lead to a block that is too short.
  EXPECT_EQ(ErrorOf([] { CheckedMul(SIZE_MAX / 2, 3); }), ErrorOutOfMemory);
  EXPECT_EQ(ErrorOf([] { CheckedAdd(SIZE_MAX, 1); }), ErrorOutOfMemory);
}

TEST(ClusterHeap, ClustersDoubleEveryEighthAndBlocksAreContiguousAndAligned) {
  OS::CClusterHeap* heap = new OS::CClusterHeap(8 * 1024);
  EXPECT_EQ(heap->Alloc(0), nullptr);  // nothing obtained for an empty request
  EXPECT_EQ(heap->GetClusterCount(), 0u);

  uint8_t* a = static_cast<uint8_t*>(heap->Alloc(16));
  uint8_t* b = static_cast<uint8_t*>(heap->Alloc(16));
  EXPECT_EQ(b - a, 16);
  // The 3-byte block ends off the alignment boundary, so the check on the block after it shows
  // that the heap rounds up between blocks.
  uint8_t* c = static_cast<uint8_t*>(heap->Alloc(3));
  uint8_t* d = static_cast<uint8_t*>(heap->Alloc(8));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % alignof(std::max_align_t), 0u);

  // Whole clusters: 8 of the first size, then the size doubles.
  for (int i = 1; i < 8; ++i) heap->Alloc(8 * 1024);
  // The four small blocks share the first cluster. None of the seven 8 KB requests fits in what is
  // left of a cluster already in use, so each adds one: 1 + 7 = 8.
  EXPECT_EQ(heap->GetClusterCount(), 8u);
  EXPECT_EQ(heap->GetClusterSize(), 8u * 1024);
  heap->Alloc(8 * 1024);
  EXPECT_EQ(heap->GetClusterCount(), 9u);
  EXPECT_EQ(heap->GetClusterSize(), 16u * 1024);
  heap->Destroy();
}

TEST(ClusterHeap, MemoryLevelUnitsSizeTheClusters) {
  OS::IClusterHeap* heap = OS::CMemory::Instance().CreateClusterHeap(8);
  auto* concrete = static_cast<OS::CClusterHeap*>(heap);
  // The argument is multiplied by the memory level: 8 gives 8192 bytes at level 1024 and 16384 at
  // level 2048.
  EXPECT_EQ(concrete->GetClusterSize(), 8u * OS::CMemory::Instance().GetMemoryLevel());
  heap->Destroy();
}

// Clusters of destroyed heaps are handed to new heaps: they must come back cleared, with the
// heap's own sizing, and never to two live heaps at once.
TEST(ClusterHeap, ReusedClustersAreClearedAndNeverShared) {
  // Block size and cluster size are equal, so each block fills one cluster and no byte of a reused
  // cluster escapes the check.
  constexpr size_t kSize = 8192;
  OS::CClusterHeap* first = new OS::CClusterHeap(kSize);
  for (int i = 0; i < 3; ++i) std::memset(first->Alloc(kSize), 0xAB, kSize);
  first->Destroy();
  OS::CClusterHeap* second = new OS::CClusterHeap(kSize);
  for (int i = 0; i < 3; ++i) {
    const uint8_t* block = static_cast<const uint8_t*>(second->Alloc(kSize));
    size_t dirty = 0;
    for (size_t k = 0; k < kSize; ++k) dirty += block[k] != 0;
    EXPECT_EQ(dirty, 0u) << "cluster " << i;
  }
  EXPECT_EQ(second->GetClusterCount(), 3u);
  EXPECT_EQ(second->GetReservedBytes(), 3 * kSize);
  second->Destroy();

  // Threads make, fill, check and drop heaps side by side; a cluster handed out twice shows up
  // as another thread's bytes.
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed; the totals are read after the
  // joins.
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &faults] {
      for (int round = 0; round < 200; ++round) {
        OS::CClusterHeap* heap = new OS::CClusterHeap(kSize);
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < 1 + round % 5; ++i) {
          blocks.push_back(static_cast<uint8_t*>(heap->Alloc(kSize)));
          // The fill values 1 to 4 differ per thread and are not 0, so neither another thread's
          // fill nor a fresh clearing can pass for this thread's own bytes.
          std::memset(blocks.back(), t + 1, kSize);
        }
        // Yielding between fill and check gives the other threads a chance to write into a cluster
        // that was handed out twice.
        std::this_thread::yield();
        for (uint8_t* block : blocks)
          if (block[0] != t + 1 || block[kSize - 1] != t + 1) ++faults[t];
        heap->Destroy();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(4, 0));
}

// The expand line goes to the process logger, which reads its configuration once: run it in a
// child process whose local folder holds a configuration at level 2.
TEST(ClusterHeap, ARequestAboveTheClusterSizeGetsALargerClusterAndALogLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child re-runs this test from the start: it finds the parent's folder in the environment.
  std::string dir;
  if (const char* shared = std::getenv("TQ_HEAP_TEST_FOLDER")) {
    dir = shared;
  } else {
    dir = (fs::temp_directory_path() / "tq-heap-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, hence the writable data() pointer.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    ::setenv("TQ_HEAP_TEST_FOLDER", dir.c_str(), 1);
  }
  // The temporary stream closes at the end of this statement, so the configuration is on disk
  // before the child starts.
  std::ofstream(fs::path(dir) / "PDFOrvaneSDK13.LogConfig") << "loglevel:2;logfile:heap.log;";
  ::setenv("TQ_LOCAL_FOLDER", dir.c_str(), 1);
  EXPECT_EXIT(
      {
        // The folder may have been fixed already in this process: set it again in the child.
        const std::u16string folder(dir.begin(), dir.end());
        OS::CSystemTools::Instance()->SetLocalFolder(WString(folder.c_str()));
        OS::CClusterHeap* heap = new OS::CClusterHeap(8192);
        void* big = heap->Alloc(2 * 8192);  // exactly two clusters: gets three
        const bool ok = big && heap->GetClusterSize() == 8192 && heap->GetClusterCount() == 1;
        heap->Destroy();
        std::exit(ok ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  ::unsetenv("TQ_LOCAL_FOLDER");
  ::unsetenv("TQ_HEAP_TEST_FOLDER");
  std::ifstream in(fs::path(dir) / "heap.log", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  // The log is read as two-byte characters: the first pair is skipped and the low byte of each
  // later pair kept, which is enough for ASCII text. The bound i + 1 leaves out an incomplete last
  // pair.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  fs::remove_all(dir);
  EXPECT_NE(text.find("TQ: Expand cluster size in heap to 24576 \n"), std::string::npos) << text;
}

// The default growth equals the count, held between 100 and 524288: 50 + 100 = 150, 1000 + 1000 =
// 2000, 600000 + 524288 = 1124288.
TEST(TqArray, GrowthStepsAndResize) {
  struct Case {
    uint32_t count;
    uint32_t expected;
  } cases[] = {{50, 150}, {1000, 2000}, {600000, 1124288}, {0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    tq_array<uint8_t> a;
    if (c.count) {
      a.Resize(c.count, true);
      // Setting the count to the full capacity forces the next Append to grow the array.
      a.SetCount(c.count);
    }
    a.Append(7);
    EXPECT_EQ(a.Capacity(), c.expected);
    EXPECT_EQ(a.Count(), c.count + 1);
    EXPECT_EQ(a[c.count], 7);
  }

  tq_array<uint32_t> b(3);
  for (uint32_t i = 0; i < 4; ++i) b.Append(i);
  EXPECT_EQ(b.Capacity(), 6u);  // the fixed step
  // The true argument asks for cleared memory, so the slots gained beyond the four appended values
  // read as 0.
  b.Resize(10, true);
  EXPECT_EQ(b[4], 0u);
  EXPECT_EQ(b[9], 0u);
  b.Resize(2, false);
  EXPECT_EQ(b.Count(), 2u);
  // Resizing to 0 gives up the storage but keeps the fixed step of 3 for later growth.
  b.Resize(0, false);
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(b.GrowStep(), 3u);
}

}  // namespace
}  // namespace TQ
