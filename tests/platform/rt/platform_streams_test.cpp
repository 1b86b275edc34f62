/*
 * Runs the byte streams, storage files, write transactions and the COM stream adapter against real
 * files and memory. Asynchronous calls go through Await, which takes over the operation, waits up
 * to ten seconds and returns its result; WriteText and ReadText build on it and move the stream's
 * position, so tests seek back before reading what they wrote. Where an operation is meant to
 * fail, the tests wait on it directly, because Await expects completion. File tests share a
 * fixture that starts each one with an empty folder.
 */
#include "platform/rt/platform_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/com/native_buffer.h"
#include "platform/rt/com_stream_over_random_access.h"
#include "platform/rt/core_dispatcher.h"
#include "tests/platform/rt/rt_test_support.h"

namespace TQ::Platform::Test {
namespace {

using namespace std::chrono_literals;

// The process id in the folder name keeps test processes running at the same time apart.
class PlatformStreams : public RtTest {
 protected:
  void SetUp() override {
    RtTest::SetUp();
    m_folder = std::filesystem::temp_directory_path() / ("tq-rt-streams-" + std::to_string(getpid()));
    // Leftovers from an earlier process with the same id would upset FileCount.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(m_folder);
    // The base check comes last, after the test body's locals are gone and the folder is removed.
    RtTest::TearDown();
  }
  std::string PathOf(const char* name) const { return (m_folder / name).string(); }
  size_t FileCount() const {
    // The braces make a default directory_iterator, which is the end marker; entries of subfolders
    // are not counted.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_folder), {}));
  }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat info = {};
    stat(path.c_str(), &info);
    // The mask drops the file type bits. When stat fails the zeroed struct makes this 0.
    return info.st_mode & 07777;
  }
  std::filesystem::path m_folder;
};

template <class T>
T Await(CAsyncOperation<T>* started) {
  // Adopt takes over the caller's reference without adding one, so callers holding a smart pointer
  // pass Detach().
  auto operation = CRuntimePtr<CAsyncOperation<T>>::Adopt(started);
  EXPECT_EQ(operation->Wait(10s), AsyncStatus::Completed) << std::hex << operation->GetErrorCode();
  return operation->GetResults();
}

// The text is taken by value: its bytes must be writable and stay put until Await has seen the
// write finish.
uint32_t WriteText(IRandomAccessStream* stream, std::string text) {
  auto buffer = CRuntimePtr<NativeBuffer>::Adopt(
      NativeBuffer::Attach(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
  return Await(stream->WriteAsync(buffer.Get()));
}

std::string ReadText(IRandomAccessStream* stream, uint32_t count) {
  auto buffer = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Allocate(count));
  // The result is read from the returned buffer with its own length, since a read may deliver less
  // than count.
  CRuntimePtr<IBuffer> got = Await(stream->ReadAsync(buffer.Get(), count, 0));
  uint32_t length = 0;
  uint8_t* bytes = nullptr;
  got->GetLength(&length);
  got->Buffer(&bytes);
  return std::string(reinterpret_cast<char*>(bytes), length);
}

TEST_F(PlatformStreams, ReadsHonourFaultsAndTheEnd) {
  struct Case {
    const char* name;
    StreamFaults faults;
    std::string first, second;  // two reads of 4 after "abcdefg"
    HResult error;              // of the second read
  };
  StreamFaults shortReads;
  shortReads.readLimit = 3;
  StreamFaults failing;
  failing.failReadAfter = 4;
  // With a limit of 3, two reads of 4 give "abc" and "def": the position moves by what was
  // delivered, not by what was asked. With a failure after 4 bytes, the first read still succeeds
  // in full.
  const Case cases[] = {
      {"plain", {}, "abcd", "efg", kOk},
      {"short reads", shortReads, "abc", "def", kOk},
      {"failing after 4 bytes", failing, "abcd", "", failing.readError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = CByteStream::CreateInMemory(c.faults);
    EXPECT_EQ(WriteText(stream.Get(), "abcdefg"), 7u);
    stream->Seek(0);
    EXPECT_EQ(ReadText(stream.Get(), 4), c.first);
    if (c.error == kOk) {
      EXPECT_EQ(ReadText(stream.Get(), 4), c.second);
    } else {
      auto buffer = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Allocate(4));
      auto read = CRuntimePtr<ReadOperation>::Adopt(stream->ReadAsync(buffer.Get(), 4, 0));
      EXPECT_EQ(read->Wait(10s), AsyncStatus::Error);
      EXPECT_EQ(read->GetErrorCode(), c.error);
    }
  }
  // The claimed size replaces the real one in GetSize, so a huge stream needs no storage.
  StreamFaults claim;
  claim.claimedSize = uint64_t{1} << 63;
  EXPECT_EQ(CByteStream::CreateInMemory(claim)->GetSize(), uint64_t{1} << 63);
  // Asking for 3 bytes with room for 2 is reported through the operation, not thrown by the call.
  auto buffer = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Allocate(2));
  auto tooMuch =
      CRuntimePtr<ReadOperation>::Adopt(CByteStream::CreateInMemory()->ReadAsync(buffer.Get(), 3, 0));
  EXPECT_EQ(tooMuch->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(tooMuch->GetErrorCode(), kBounds);
}

TEST_F(PlatformStreams, FilesOpenReadOnlyOrReadWrite) {
  { std::ofstream(PathOf("a.txt")) << "hello"; }
  auto reader = CByteStream::OpenFile(PathOf("a.txt"), false);
  EXPECT_FALSE(reader->CanWrite());
  EXPECT_EQ(reader->GetSize(), 5u);
  EXPECT_EQ(ReadText(reader.Get(), 10), "hello");
  // The null buffer is reported ahead of the missing write access. WriteAsync has to raise this
  // itself, as Await would record a failure for an operation that ended in error.
  EXPECT_EQ(RaisedBy([&] { Await(reader->WriteAsync(nullptr)); }), kInvalidPointer);
  EXPECT_EQ(RaisedBy([&] { reader->SetSize(1); }), kAccessDenied);
  EXPECT_EQ(RaisedBy([&] { CByteStream::OpenFile(PathOf("missing"), false); }),
            static_cast<HResult>(0x80070002u));
  EXPECT_EQ(RaisedBy([&] { CByteStream::OpenFile(m_folder.string(), false); }), kAccessDenied);
  reader->Close();
  EXPECT_EQ(RaisedBy([&] { reader->GetSize(); }), kObjectClosed);
}

TEST_F(PlatformStreams, TransactionsReplaceOnlyWhenCommitted) {
  const std::string target = PathOf("t.bin");
  { std::ofstream(target) << "old"; }
  // An unusual mode, different from the 0600 of the temporary file, shows that the commit carries
  // the target's mode over.
  chmod(target.c_str(), 0604);
  auto file = CStorageFile::FromPath(HString::FromUtf8(target));
  {
    CRuntimePtr<CStorageStreamTransaction> dropped = Await(file->OpenTransactedWriteAsync().Detach());
    WriteText(dropped->GetStream().Get(), "never");
    // The uncommitted text sits in a second file in the same folder, which goes away with the
    // transaction at the end of this scope.
    EXPECT_EQ(FileCount(), 2u);
  }
  EXPECT_EQ(FileCount(), 1u);
  EXPECT_EQ(Content(target), "old");

  CRuntimePtr<CStorageStreamTransaction> kept = Await(file->OpenTransactedWriteAsync().Detach());
  // Looks at the temporary file while the transaction is open; whatever is not the target must be
  // private to its owner.
  for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
    if (entry.path() != target) {
      EXPECT_EQ(ModeOf(entry.path().string()), 0600u);
    }
  }
  WriteText(kept->GetStream().Get(), "new");
  auto commit = kept->CommitAsync();
  EXPECT_EQ(commit->Wait(10s), AsyncStatus::Completed);
  EXPECT_EQ(Content(target), "new");
  EXPECT_EQ(ModeOf(target), 0604u);
  // The count is taken after the transaction is gone, so a leftover temporary file would show.
  kept.Reset();
  EXPECT_EQ(FileCount(), 1u);

  // Through a link: the file it points to is replaced, the link stays a link.
  const std::string link = PathOf("link.bin");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  auto viaLink = CStorageFile::FromPath(HString::FromUtf8(link));
  CRuntimePtr<CStorageStreamTransaction> linked = Await(viaLink->OpenTransactedWriteAsync().Detach());
  WriteText(linked->GetStream().Get(), "linked");
  EXPECT_EQ(CRuntimePtr<CAsyncAction>(linked->CommitAsync())->Wait(10s), AsyncStatus::Completed);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Content(target), "linked");
  linked.Reset();
  std::filesystem::remove(link);

  // The second argument makes later opens end with that error, delivered through the operation.
  file->SetFaults({}, kAccessDenied);
  auto refused = file->OpenAsync(FileAccessMode::Read);
  EXPECT_EQ(refused->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(refused->GetErrorCode(), kAccessDenied);
}

TEST_F(PlatformStreams, ComStreamOverARandomAccessStream) {
  auto stream = CByteStream::CreateInMemory();
  IComObjectStream* com = nullptr;
  ASSERT_EQ(CreateComStreamOverRandomAccessStream(stream.Get(), &com), kOk);
  uint32_t done = 0;
  EXPECT_EQ(com->Write("abcdef", 6, &done), kOk);
  EXPECT_EQ(done, 6u);
  uint64_t position = 0, size = 0;
  // Four back from the end of six bytes is position 2.
  EXPECT_EQ(com->Seek(-4, ComSeekEnd, &position), kOk);
  EXPECT_EQ(position, 2u);
  char got[8] = {};
  // Only four of the eight bytes exist, so the read returns kFalse and done holds 4.
  EXPECT_EQ(com->Read(got, 8, &done), kFalse);
  EXPECT_EQ(std::string(got, done), "cdef");
  EXPECT_EQ(com->Stat(&size), kOk);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(com->Seek(-1, ComSeekSet, &position), kInvalidFunction);
  // A dispatcher thread may not wait for the platform stream.
  std::thread([&] {
    // The dispatcher makes this a dispatcher thread for as long as it lives, so it must span the
    // calls below.
    auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
    // Seeking is still allowed here, and it sets the position 0 that is checked after the join.
    com->Seek(0, ComSeekSet, nullptr);
    EXPECT_EQ(com->Read(got, 1, &done), kWrongThread);
    EXPECT_EQ(com->Write("x", 1, &done), kWrongThread);
  }).join();
  // Nothing was started behind the refusals: the position and the bytes are as they were.
  EXPECT_EQ(com->Seek(0, ComSeekCurrent, &position), kOk);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(com->Read(got, 8, &done), kFalse);
  EXPECT_EQ(std::string(got, done), "abcdef");
  // The reference came through a raw out parameter, so it is given back by hand.
  com->Release();
}

}  // namespace
}  // namespace TQ::Platform::Test
