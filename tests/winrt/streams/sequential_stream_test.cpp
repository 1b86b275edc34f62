/*
 * Checks the public sequential stream over engine streams: plain reads and writes, and
 * asynchronous copies to and from platform streams and files. Helpers put a stream over engine
 * memory, build platform sources with chosen faults, and read the engine's bytes back for
 * comparison. A running copy owns the stream, and other calls are refused as busy until it ends,
 * whether it completes, fails or is cancelled. Tests that depend on that moment hold the source's
 * gate first, start the copy, and open the gate before they wait. The engine's bytes are read
 * directly, past the busy check, so a copy must be finished before they are compared.
 */
#include "engine/winrt/streams/sequential_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/file.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "platform/com/native_buffer.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/platform_streams.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::Test {
namespace {

using namespace std::chrono_literals;
using namespace Platform;
using Platform::Test::RaisedBy;

// Raised by a call on a stream that a copy still owns.
constexpr HResult kBusy = static_cast<HResult>(0x80074008u);
constexpr uint32_t kMiB = 1024 * 1024;

// The same limit serves copies of three bytes and of 300 MiB.
AsyncStatus Finish(const CRuntimePtr<CAsyncAction>& action) { return action->Wait(120s); }

// The generator is fixed by the C++ standard, so equal sizes and seeds give equal bytes. A test
// can therefore build the expected content again instead of keeping it, and different seeds tell
// streams apart.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> bytes(n);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// The content is written through the engine stream, which leaves its position at the end. A test
// that wants to read it from the start calls Reset first.
CRuntimePtr<SequentialStream> OverMemory(const std::vector<uint8_t>& content = {}) {
  ISmartPtr<IStream> engine(CMemoryStream::Create().Get());
  if (!content.empty()) engine->Write(content.data(), static_cast<uint32_t>(content.size()));
  return SequentialStream::Create(engine);
}

// Puts the position back afterwards, so a test may compare the content first and check the
// position later. It uses the engine stream directly, and would disturb a copy that is still
// running.
std::vector<uint8_t> EngineContent(const CRuntimePtr<SequentialStream>& stream) {
  IStream* engine = stream->GetEngineStream();
  const uint64_t position = engine->GetPosition();
  std::vector<uint8_t> bytes(engine->GetSize());
  engine->Rewind();
  if (!bytes.empty()) engine->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  engine->Seek(position, SeekFromStart);
  return bytes;
}

// Returns a stream that stands at its start and holds the content, with read faults if any are
// set.
CRuntimePtr<CByteStream> PlatformStream(const std::vector<uint8_t>& content,
                                        const StreamFaults& faults = {}) {
  auto stream = CByteStream::CreateInMemory();
  if (!content.empty()) {
    auto buffer = CRuntimePtr<NativeBuffer>::Adopt(
        NativeBuffer::Attach(const_cast<uint8_t*>(content.data()), static_cast<uint32_t>(content.size())));
    auto write = CRuntimePtr<WriteOperation>::Adopt(stream->WriteAsync(buffer.Get()));
    EXPECT_EQ(write->Wait(10s), AsyncStatus::Completed);
    // The write left the position at the end, where a reader would find nothing.
    stream->Seek(0);
  }
  // The faults apply from here on: a second stream over the same bytes.
  if (faults.readLimit || faults.claimedSize || faults.failReadAfter != UINT64_MAX) {
    auto faulty = CByteStream::CreateInMemory(faults);
    if (!content.empty()) {
      auto buffer = CRuntimePtr<NativeBuffer>::Adopt(
          NativeBuffer::Attach(const_cast<uint8_t*>(content.data()), static_cast<uint32_t>(content.size())));
      // Writes are not limited by read faults.
      auto write = CRuntimePtr<WriteOperation>::Adopt(faulty->WriteAsync(buffer.Get()));
      EXPECT_EQ(write->Wait(10s), AsyncStatus::Completed);
      faulty->Seek(0);
    }
    return faulty;
  }
  return stream;
}

// An input stream that records the counts asked for and answers from a byte vector, optionally
// holding each read until released.
class CRecordingInput final : public TRtObject<IRuntimeObject, IInputStream> {
 public:
  // A limit of 0 means that reads are not shortened.
  explicit CRecordingInput(std::vector<uint8_t> content, uint32_t limit = 0)
      : m_content(std::move(content)), m_limit(limit) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.RecordingInput"; }

  // The body runs as an asynchronous operation, after this call may have returned, so it holds its
  // own references to the source and the buffer.
  ReadOperation* ReadAsync(IBuffer* buffer, uint32_t count, uint32_t) override {
    CRuntimePtr<CRecordingInput> self(this);
    CRuntimePtr<IBuffer> target(buffer);
    return ReadOperation::Start([self, target, count] {
      // Waiting comes before anything is touched, so a held read has moved no bytes and recorded
      // nothing.
      self->WaitForGate();
      uint8_t* bytes = nullptr;
      target->Buffer(&bytes);
      // Gives what is left when that is less than the count. With 5 MiB of content and 4 MiB read,
      // a request for 2 MiB gets 1 MiB, and the one after it gets 0, which marks the end.
      size_t n = std::min<size_t>(count, self->m_content.size() - self->m_offset);
      if (self->m_limit) n = std::min<size_t>(n, self->m_limit);
      std::memcpy(bytes, self->m_content.data() + self->m_offset, n);
      // The offset moves outside the lock, so reads of one source must follow each other and not
      // overlap.
      self->m_offset += n;
      target->SetLength(static_cast<uint32_t>(n));
      // The test reads both lists from its own thread, so they are changed under the lock.
      std::lock_guard<std::mutex> lock(self->m_lock);
      self->m_asked.push_back(count);
      self->m_got.push_back(static_cast<uint32_t>(n));
      return target;
    });
  }

  // To be called before the copy is started: the flag is set without the lock, and a read that is
  // already past the gate is not stopped.
  void Hold() { m_held = true; }
  // The flag changes under the lock, so a reader that has just seen it set cannot miss the wake-up
  // and sleep on. The notification wakes every read that waits.
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_held = false;
    }
    m_gate.notify_all();
  }
  std::vector<uint32_t> Asked() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_asked;
  }
  std::vector<uint32_t> Got() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_got;
  }

 private:
  // Returns at once if the source is not held. The condition is tested again after each wake-up,
  // so a spurious one does not let a read through.
  void WaitForGate() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_gate.wait(lock, [this] { return !m_held; });
  }
  std::vector<uint8_t> m_content;
  size_t m_offset = 0;
  uint32_t m_limit;
  std::mutex m_lock;
  std::condition_variable m_gate;
  bool m_held = false;
  // Entries with the same index belong to the same read: the count asked for and the bytes given.
  std::vector<uint32_t> m_asked, m_got;
};

class SequentialStreamTest : public Platform::Test::RtTest {
 protected:
  void SetUp() override {
    RtTest::SetUp();
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    m_folder = std::filesystem::temp_directory_path() /
               ("tq-seqstream-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, since some tests count
    // the files here.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(m_folder);
    RtTest::TearDown();
  }
  std::string PathOf(const char* name) const { return (m_folder / name).string(); }
  // The temporary stream closes at the end of its statement, so the bytes are in the file before
  // its mode changes. chmod sets the mode exactly, whatever the umask is.
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    chmod(path.c_str(), mode);
  }
  // A missing file gives an empty vector, the same as an empty file.
  static std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Keeps the permission bits and drops the file type. If stat fails the result is 0.
  static mode_t ModeOf(const std::string& path) {
    struct stat info = {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
  CRuntimePtr<CStorageFile> File(const std::string& path) {
    return CStorageFile::FromPath(HString::FromUtf8(path));
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_folder), {}));
  }

  std::filesystem::path m_folder;
};

TEST_F(SequentialStreamTest, ReadFillsWhatRemainsAndLeavesTheRestZero) {
  auto stream = OverMemory({1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(stream->IsUsable());
  EXPECT_EQ(stream->GetSize(), 6u);
  // Creating the stream over its content left the position at 6, so it has to go back before the
  // first read.
  stream->Reset();
  uint8_t two[2];
  stream->Read(FillArray<uint8_t>(two, 2));
  uint8_t ten[10];
  // Filled with a value other than 0, so the zeros found later must have been written by Read.
  std::memset(ten, 0xEE, sizeof ten);
  stream->Read(FillArray<uint8_t>(ten, 10));
  // Two of the six bytes were read before, so four remain, and the other six places are set to
  // zero.
  EXPECT_EQ(std::vector<uint8_t>(ten, ten + 10), (std::vector<uint8_t>{3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stream->GetEngineStream()->GetPosition(), 6u);
  std::memset(ten, 0xEE, sizeof ten);
  stream->Read(FillArray<uint8_t>(ten, 10));
  // A read at the end is no error: it moves nothing and clears the whole array.
  EXPECT_EQ(std::vector<uint8_t>(ten, ten + 10), std::vector<uint8_t>(10, 0));
  const uint8_t more[] = {7, 8};
  stream->Write(PassArray<uint8_t>(more, 2));
  // The position stayed at 6 through the read past the end, so the write appends.
  EXPECT_EQ(EngineContent(stream), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Runs both ways of loading. A source with random access replaces the old content and leaves the
// position at 0, though an empty one keeps what was there. A source without it is read in 2 MiB
// requests until a read gives nothing, writes over the old bytes from the start, and leaves the
// position after the last byte written.
TEST_F(SequentialStreamTest, LoadsFromPlatformStreams) {
  struct Case {
    const char* name;
    std::vector<uint8_t> before;  // the engine stream's content first
    std::vector<uint8_t> source;
    bool randomAccess;
    uint32_t readLimit;          // short reads of the source
    std::vector<uint8_t> after;  // empty: the source
    uint64_t position;
    std::vector<uint32_t> asked;  // counts asked of a recording (not random-access) source
  };
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> big = Pattern(5 * kMiB);
  const Case cases[] = {
      {"random access, 0 bytes keep the content", {9, 9}, {}, true, 0, {9, 9}, 0, {}},
      {"random access, 5 bytes in one read", {}, five, true, 0, five, 0, {}},
      {"random access, short reads still fill", {}, Pattern(70000), true, 4096, {}, 0, {}},
      {"random access smaller than the old content", Pattern(100), five, true, 0, five, 0, {}},
      {"5 MiB without random access in 2 MiB reads",
       {},
       big,
       false,
       0,
       {},
       big.size(),
       {2 * kMiB, 2 * kMiB, 2 * kMiB, 2 * kMiB}},
      {"short reads ask for the whole buffer again",
       {},
       Pattern(3 * kMiB),
       false,
       1000000,
       {},
       3 * kMiB,
       {2 * kMiB, 2 * kMiB, 2 * kMiB, 2 * kMiB}},
      {"without random access old bytes beyond the reads stay",
       {1, 2, 3, 4, 5, 6},
       {7, 7, 7},
       false,
       0,
       {7, 7, 7, 4, 5, 6},
       3,
       {2 * kMiB, 2 * kMiB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = OverMemory(c.before);
    CRuntimePtr<IRuntimeObject> source;
    CRuntimePtr<CRecordingInput> recording;
    CRuntimePtr<CAsyncAction> action;
    if (c.randomAccess) {
      StreamFaults faults;
      // With 4096 bytes a read, the 70000 bytes of that case take at least 18 reads, and the load
      // still has to gather them all.
      faults.readLimit = c.readLimit;
      auto platform = PlatformStream(c.source, faults);
      source = CRuntimePtr<IRuntimeObject>(platform.Get());
      action = stream->LoadFromStreamAsync(platform.Get());
    } else {
      recording = NewRtObject<CRecordingInput>(c.source, c.readLimit);
      action = stream->LoadFromStreamAsync(recording.Get());
    }
    ASSERT_EQ(Finish(action), AsyncStatus::Completed) << std::hex << action->GetErrorCode();
    EXPECT_TRUE(stream->IsUsable());
    // An empty expectation stands for the source itself, which saves repeating the large patterns
    // in the table.
    EXPECT_EQ(EngineContent(stream), c.after.empty() ? c.source : c.after);
    EXPECT_EQ(stream->GetEngineStream()->GetPosition(), c.position);
    // The exact list of requests is compared only for a recording source without a read limit;
    // sources with random access record nothing.
    if (recording && c.readLimit == 0) {
      EXPECT_EQ(recording->Asked(), c.asked);
      if (c.source.size() == big.size()) {
        // A read that gives less than was asked does not end the copy: 1 MiB comes back for the
        // third request, and a fourth follows to find the end.
        EXPECT_EQ(recording->Got(), (std::vector<uint32_t>{2 * kMiB, 2 * kMiB, kMiB, 0}));
      }
    } else if (recording) {
      // With a read limit only the size of each request is checked, not how many there were.
      for (uint32_t asked : recording->Asked()) EXPECT_EQ(asked, 2 * kMiB);
    }
  }
}

TEST_F(SequentialStreamTest, LoadsIntoAnEngineStreamThatMovesOutOfMemoryOnTheWay) {
  // The factory's memory stream moves into a temporary file past 8 MB: the in-place reads
  // give way to writes from the buffer half way through.
  const std::vector<uint8_t> content = Pattern(19 * kMiB + 17);
  auto stream = PDFOrvaneSDK::GetApplication()->GetFactory()->CreateStream();
  auto input = NewRtObject<CRecordingInput>(content);
  ASSERT_EQ(Finish(stream->LoadFromStreamAsync(input.Get())), AsyncStatus::Completed);
  uint64_t available = 0;
  // No buffer means the stream has left memory. Without this check the test could pass without the
  // move it is about.
  EXPECT_EQ(stream->GetEngineStream()->GetBuffer(available, 0), nullptr);
  EXPECT_EQ(stream->GetEngineStream()->GetPosition(), content.size());
  EXPECT_EQ(EngineContent(stream), content);
}

TEST_F(SequentialStreamTest, NullInputCopiesNothingAndRewinds) {
  auto stream = OverMemory({1, 2, 3});
  // The load completes and keeps the three bytes, but the position goes from 3 to 0.
  EXPECT_EQ(Finish(stream->LoadFromStreamAsync(nullptr)), AsyncStatus::Completed);
  EXPECT_EQ(stream->GetEngineStream()->GetPosition(), 0u);
  EXPECT_EQ(EngineContent(stream), (std::vector<uint8_t>{1, 2, 3}));
  // A null target is refused by the call itself, so no action is started and the stream does not
  // become busy.
  EXPECT_EQ(RaisedBy([&] { stream->SaveToStreamAsync(nullptr); }), kInvalidArgument);
  EXPECT_EQ(RaisedBy([&] { stream->SaveToFileAsync(nullptr); }), kInvalidArgument);
  EXPECT_TRUE(stream->IsUsable());
}

TEST_F(SequentialStreamTest, BusyWhileACopyRunsAndGivenBackWhenItEnds) {
  auto stream = OverMemory();
  auto input = NewRtObject<CRecordingInput>(std::vector<uint8_t>{1, 2, 3});
  // Held before the load starts; otherwise three bytes could be copied before the checks below are
  // made.
  input->Hold();
  auto action = stream->LoadFromStreamAsync(input.Get());
  // The stream is taken as soon as the call returns, without waiting for the copy to get a thread.
  EXPECT_FALSE(stream->IsUsable());
  uint8_t byte[1];
  auto other = PlatformStream({});
  const std::function<void()> refused[] = {
      [&] { stream->GetSize(); },
      [&] { stream->Reset(); },
      [&] { stream->Read(FillArray<uint8_t>(byte, 1)); },
      [&] { stream->Write(PassArray<uint8_t>(byte, 1)); },
      [&] { stream->LoadFromStreamAsync(input.Get()); },
      [&] { stream->SaveToStreamAsync(other.Get()); },
      [&] { stream->LoadFromFileAsync(File(PathOf("a")).Get()); },
      [&] { stream->SaveToFileAsync(File(PathOf("a")).Get()); },
  };
  // The file "a" is never created: the busy check refuses both file calls.
  for (const auto& call : refused) EXPECT_EQ(RaisedBy(call), kBusy);
  // The copy cannot end until the gate opens, so this has to come before the wait.
  input->Open();
  EXPECT_EQ(Finish(action), AsyncStatus::Completed);
  EXPECT_TRUE(stream->IsUsable());
  EXPECT_EQ(stream->GetSize(), 3u);
}

TEST_F(SequentialStreamTest, FailedOrCancelledCopiesGiveTheObjectBack) {
  struct Case {
    const char* name;
    StreamFaults faults;
    bool cancelFirst;
    AsyncStatus status;
    HResult error;
  };
  StreamFaults failing;
  // With 0 the very first read fails, and the action must report exactly the error set on the next
  // line.
  failing.failReadAfter = 0;
  failing.readError = static_cast<HResult>(0x8007001Fu);
  StreamFaults hostile;
  // The stream claims 2^63 bytes but holds 1000, so the refusal has to come from the claimed size.
  hostile.claimedSize = uint64_t{1} << 63;
  const Case cases[] = {
      {"failing read ends with the stream's error", failing, false, AsyncStatus::Error, failing.readError},
      {"a size of 2^63 is refused before anything grows", hostile, false, AsyncStatus::Error, kOutOfMemory},
      {"cancel before the copy started", {}, true, AsyncStatus::Canceled, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = OverMemory({4, 4});
    auto platform = PlatformStream(Pattern(1000), c.faults);
    // Shared, because pool work may still look at the flag after this round is over. It starts
    // open unless the case cancels.
    auto gate = std::make_shared<std::atomic<bool>>(!c.cancelFirst);
    // Holds every pool thread until the cancel has been asked for.
    if (c.cancelFirst) {
      // The 16 items have to cover at least as many threads as the pool has; a free thread could
      // begin the copy before the cancel.
      for (int i = 0; i < 16; ++i)
        SubmitThreadPoolWork([gate] {
          while (!gate->load()) std::this_thread::yield();
        });
    }
    auto action = stream->LoadFromStreamAsync(platform.Get());
    if (c.cancelFirst) {
      // The order matters: cancel first and then free the threads, so the copy finds the request
      // when it gets to run.
      action->Cancel();
      gate->store(true);
    }
    EXPECT_EQ(Finish(action), c.status);
    EXPECT_EQ(action->GetErrorCode(), c.error);
    EXPECT_TRUE(stream->IsUsable());
    // Only a copy that never started must leave the old bytes; after a failed one the content is
    // left open.
    if (c.cancelFirst) {
      EXPECT_EQ(EngineContent(stream), (std::vector<uint8_t>{4, 4}));
    }
  }
}

TEST_F(SequentialStreamTest, SavesToFilesThroughAReplacement) {
  struct Case {
    const char* name;
    std::vector<uint8_t> content;
    bool targetExists;
    uint64_t failWriteAfter;  // UINT64_MAX: no failure
    std::vector<uint8_t> expected;
  };
  const std::vector<uint8_t> old = Pattern(100, 7);
  const std::vector<uint8_t> large = Pattern(5 * kMiB, 8);
  const Case cases[] = {
      {"3 bytes over 100 leave exactly 3", {1, 2, 3}, true, UINT64_MAX, {1, 2, 3}},
      {"an empty stream empties the file", {}, true, UINT64_MAX, {}},
      {"a new file", {5, 6}, false, UINT64_MAX, {5, 6}},
      {"failing half way keeps the old content", large, true, 3 * kMiB, old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("target.bin");
    // All cases use the same name, so the result of the previous one must go first.
    std::filesystem::remove(path);
    // The mode 0640 differs from the helper's default, so the check below shows that the old
    // file's mode was carried over.
    if (c.targetExists) WriteFile(path, old, 0640);
    auto stream = OverMemory(c.content);
    auto file = File(path);
    StreamFaults faults;
    // In the failing case the fault comes after 3 of 5 MiB, when part of the new content has
    // already been written.
    faults.failWriteAfter = c.failWriteAfter;
    file->SetFaults(faults);
    auto action = stream->SaveToFileAsync(file.Get());
    const AsyncStatus status = Finish(action);
    EXPECT_EQ(status, c.failWriteAfter == UINT64_MAX ? AsyncStatus::Completed : AsyncStatus::Error);
    EXPECT_TRUE(stream->IsUsable());
    EXPECT_EQ(ReadFile(path), c.expected);
    if (c.targetExists) {
      EXPECT_EQ(ModeOf(path), 0640u);
    }
    // Only the target remains, after a failed save as well as after a good one.
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left behind";
  }
}

TEST_F(SequentialStreamTest, SaveToStreamOfAnEmptyStreamWritesNothingAndLoadFromFileReads) {
  auto empty = OverMemory();
  auto target = PlatformStream({});
  EXPECT_EQ(Finish(empty->SaveToStreamAsync(target.Get())), AsyncStatus::Completed);
  EXPECT_EQ(target->GetSize(), 0u);

  // The 3 extra bytes keep the size off a multiple of 2 MiB.
  const std::vector<uint8_t> bytes = Pattern(4 * kMiB + 3);
  WriteFile(PathOf("in.bin"), bytes);
  auto stream = OverMemory();
  EXPECT_EQ(Finish(stream->LoadFromFileAsync(File(PathOf("in.bin")).Get())), AsyncStatus::Completed);
  EXPECT_EQ(EngineContent(stream), bytes);
  // A missing file does not make the call raise: the action ends in an error and carries the code,
  // and the stream is given back.
  auto missing = stream->LoadFromFileAsync(File(PathOf("missing.bin")).Get());
  EXPECT_EQ(Finish(missing), AsyncStatus::Error);
  EXPECT_EQ(missing->GetErrorCode(), static_cast<HResult>(0x80070002u));
  EXPECT_TRUE(stream->IsUsable());
}

TEST_F(SequentialStreamTest, TwoCopiesStartedAtOnceFromTwoThreads) {
  // Which thread wins depends on timing, so the race is run 50 times.
  for (int round = 0; round < 50; ++round) {
    auto stream = OverMemory({1});
    // Sources whose reads wait until both starts are over, so neither copy can end early.
    CRuntimePtr<CRecordingInput> sources[2] = {NewRtObject<CRecordingInput>(std::vector<uint8_t>{1, 2}),
                                               NewRtObject<CRecordingInput>(std::vector<uint8_t>{3, 4})};
    for (auto& source : sources) source->Hold();
    std::atomic<int> ready{0};
    HResult results[2] = {};
    CRuntimePtr<CAsyncAction> actions[2];
    auto start = [&](int i) {
      ++ready;
      // Each thread spins until the other has arrived, so the two loads are asked for at nearly
      // the same moment.
      while (ready.load() < 2) {
      }
      // Each thread writes only its own entry, so the arrays need no lock. The refused one leaves
      // its action null, which is how the loop below finds the winner.
      results[i] = RaisedBy([&] { actions[i] = stream->LoadFromStreamAsync(sources[i].Get()); });
    };
    std::thread first(start, 0);
    std::thread second(start, 1);
    first.join();
    second.join();
    EXPECT_EQ((results[0] == kOk) + (results[1] == kOk), 1);
    EXPECT_EQ((results[0] == kBusy) + (results[1] == kBusy), 1);
    // Both gates open, although only the winner's source has a read waiting.
    for (auto& source : sources) source->Open();
    for (int i = 0; i < 2; ++i) {
      if (actions[i]) {
        EXPECT_EQ(Finish(actions[i]), AsyncStatus::Completed);
        // The content must come from the winner alone, so the refused load wrote nothing.
        EXPECT_EQ(EngineContent(stream),
                  i == 0 ? (std::vector<uint8_t>{1, 2}) : (std::vector<uint8_t>{3, 4}));
      }
    }
    EXPECT_TRUE(stream->IsUsable());
  }
}

// A pool that gave every thread to a waiting copy and kept none for the reads would never finish
// this.
TEST_F(SequentialStreamTest, MoreCopiesThanPoolThreadsAllFinish) {
  // Each copy waits on a pool thread for reads that run on the pool too.
  std::vector<CRuntimePtr<SequentialStream>> streams;
  std::vector<CRuntimePtr<CRecordingInput>> inputs;
  std::vector<CRuntimePtr<CAsyncAction>> actions;
  for (int i = 0; i < 12; ++i) {
    streams.push_back(OverMemory());
    // The seed is the index, so content that ended up in the wrong stream would show.
    inputs.push_back(NewRtObject<CRecordingInput>(Pattern(3 * kMiB, i)));
    inputs.back()->Hold();
    actions.push_back(streams.back()->LoadFromStreamAsync(inputs.back().Get()));
  }
  // Opened only after all twelve loads have been started, so the copies are under way together.
  for (auto& input : inputs) input->Open();
  for (size_t i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(Finish(actions[i]), AsyncStatus::Completed);
    EXPECT_EQ(EngineContent(streams[i]), Pattern(3 * kMiB, static_cast<uint32_t>(i)));
  }
}

TEST_F(SequentialStreamTest, ThreeHundredMegabytesRoundTripDirectAndChunked) {
  // This is 314,572,800 bytes, which still fits the 32-bit arithmetic of kMiB.
  constexpr size_t kSize = 300 * kMiB;
  const std::string in = PathOf("in.bin");
  {
    // The inner scope closes the file, so all of it is written before the first load opens it.
    std::ofstream out(in, std::ios::binary);
    std::mt19937_64 random(73);
    // 131,072 words of 8 bytes make 1 MiB, and the loop writes 300 such blocks without holding the
    // whole file in memory.
    std::vector<uint64_t> block(kMiB / 8);
    for (size_t done = 0; done < kSize; done += kMiB) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), kMiB);
    }
  }
  // Direct: a memory engine stream takes the file in one read and gives it back in one write.
  {
    auto stream = OverMemory();
    ASSERT_EQ(Finish(stream->LoadFromFileAsync(File(in).Get())), AsyncStatus::Completed);
    EXPECT_EQ(stream->GetEngineStream()->GetSize(), kSize);
    ASSERT_EQ(Finish(stream->SaveToFileAsync(File(PathOf("direct.bin")).Get())), AsyncStatus::Completed);
  }
  // cmp gives 0 only when both files are equal byte for byte. The paths go to the shell without
  // quotes, so they must hold no blanks or special characters.
  EXPECT_EQ(std::system(("cmp -s " + in + " " + PathOf("direct.bin")).c_str()), 0);
  std::filesystem::remove(PathOf("direct.bin"));
  // Chunked: a source without random access, and an engine file stream that keeps no memory.
  {
    auto stream = OverMemory();
    auto file = CByteStream::OpenFile(in, false);
    // The wrapper presents the file as an input stream only, so the load has to take the chunked
    // way.
    auto input = NewRtObject<CInputStreamOnly>(file.Get());
    ASSERT_EQ(Finish(stream->LoadFromStreamAsync(input.Get())), AsyncStatus::Completed);
    EXPECT_EQ(stream->GetEngineStream()->GetSize(), kSize);
    ISmartPtr<OS::IFile> engineFile =
        CApp::Instance()->GetFactory()->OpenFileForRead(HString::FromUtf8(in).Data());
    auto overFile = SequentialStream::Create(ISmartPtr<IStream>(engineFile.Get()));
    uint64_t available = 0;
    // The engine's file stream offers no buffer, so the save cannot write straight from memory and
    // must read piece by piece.
    EXPECT_EQ(overFile->GetEngineStream()->GetBuffer(available, 0), nullptr);
    ASSERT_EQ(Finish(overFile->SaveToFileAsync(File(PathOf("chunked.bin")).Get())), AsyncStatus::Completed);
  }
  EXPECT_EQ(std::system(("cmp -s " + in + " " + PathOf("chunked.bin")).c_str()), 0);
}

TEST_F(SequentialStreamTest, FactoryCreatorsMakeUsableStreams) {
  auto publicFactory = PDFOrvaneSDK::GetApplication()->GetFactory();
  // The creators from bytes, a path and a platform stream are called on the implementation object,
  // not through the public class.
  auto* factory = publicFactory->GetImplementation();
  const uint8_t bytes[] = {10, 20, 30};
  auto fromBytes = factory->CreateStreamFromBytes(PassArray<uint8_t>(bytes, 3));
  EXPECT_EQ(EngineContent(fromBytes), (std::vector<uint8_t>{10, 20, 30}));
  // The new stream stands after its bytes, so reading them needs a Reset first.
  EXPECT_EQ(fromBytes->GetEngineStream()->GetPosition(), 3u);
  EXPECT_EQ(publicFactory->CreateStream()->GetSize(), 0u);

  WriteFile(PathOf("p.bin"), {1, 2, 3, 4});
  auto fromPath = factory->CreateStreamFromPath(HString::FromUtf8(PathOf("p.bin")), false);
  EXPECT_EQ(fromPath->GetSize(), 4u);
  // Only the upper half of the code is compared: 0x80070002 and the mask give 0x80070000, so the
  // exact reason for the failure is left open.
  EXPECT_EQ(RaisedBy([&] {
              Guarded(nullptr,
                      [&] { factory->CreateStreamFromPath(HString::FromUtf8(PathOf("none.bin")), false); });
            }) & 0xFFFF0000u,
            0x80070000u);

  auto platform = PlatformStream({7, 8, 9});
  auto over = factory->CreateStreamFromPlatformStream(platform.Get());
  EXPECT_EQ(over->GetSize(), 3u);
  uint8_t got[3];
  over->Reset();
  over->Read(FillArray<uint8_t>(got, 3));
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{7, 8, 9}));
  const uint8_t extra[] = {1};
  over->Write(PassArray<uint8_t>(extra, 1));
  // The write reached the platform stream itself, which grew from 3 to 4 bytes, so the new stream
  // works on it and not on a copy.
  EXPECT_EQ(platform->GetSize(), 4u);
  EXPECT_EQ(RaisedBy([&] { Guarded(nullptr, [&] { factory->CreateStreamFromPlatformStream(nullptr); }); }),
            static_cast<HResult>(0x80074007u));
  // Both calls must give the same application object.
  EXPECT_EQ(PDFOrvaneSDK::GetApplication().Get(), PDFOrvaneSDK::GetApplication().Get());
}

}  // namespace
}  // namespace TQ::UWP::Test
