// An engine stream handed to the platform as a random-access stream: reads into the caller's
// buffer, writes from it, the closed state, and asynchronous operations that outlive their
// callers' references.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/os/dispatcher.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "platform/rt/agile_object.h"
#include "platform/rt/core_dispatcher.h"

namespace TQ {
namespace {

using namespace std::chrono_literals;
using Platform::AsyncStatus;
using Platform::CRuntimePtr;
using Platform::HResult;
using Platform::IBuffer;
using Platform::NativeBuffer;

ISmartPtr<CMemoryStream> StreamOf(size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  stream->Write(bytes.data(), static_cast<uint32_t>(size));
  return stream;
}

// Release returns the count that is left, so the pair gives the count as it was before the call.
// The object must not be null, and the number means something only while no other thread takes or
// drops references.
int32_t CountOf(IRefObject* object) {
  object->AddRef();
  return object->Release();
}

// The result code a call raises; 0 when it raises none.
HResult ResultOf(const std::function<void()>& call) {
  // Only the platform's exception is turned into a code; any other passes through and fails the
  // test that made the call.
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return e.GetResult();
  }
  return 0;
}

uint32_t Length(IBuffer* buffer) {
  uint32_t length = 0;
  EXPECT_EQ(buffer->GetLength(&length), Platform::kOk);
  return length;
}

// The pointer leads into the buffer's own memory, so it is valid only as long as the buffer lives.
uint8_t* Bytes(IBuffer* buffer) {
  uint8_t* bytes = nullptr;
  EXPECT_EQ(buffer->Buffer(&bytes), Platform::kOk);
  return bytes;
}

// Adopts the reference that a Create, Allocate or Async call returns instead of adding one; with
// an extra reference the object would never reach zero and the destruction counts below would not
// add up.
template <class T>
CRuntimePtr<T> Own(T* p) {
  return CRuntimePtr<T>::Adopt(p);
}

// Waits for the operation and gives its result.
template <class Op>
auto Finish(Op* operation) {
  // The limit of ten seconds turns an operation that never ends into a failure instead of a hang.
  // After a failed operation GetResults raises its error code, so the caller gets no made-up
  // result.
  EXPECT_EQ(operation->Wait(10s), AsyncStatus::Completed) << std::hex << operation->GetErrorCode();
  return operation->GetResults();
}

TEST(RandomAccessStream, ReadsIntoTheCallersBufferUpToTheEnd) {
  ISmartPtr<CMemoryStream> engine = StreamOf(100);
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine.Get()));
  auto buffer = Own(NativeBuffer::Allocate(100));
  // A mark on the caller's buffer: its length must still be 7 after the read, because the result
  // comes as a separate buffer over the same memory.
  ASSERT_EQ(buffer->SetLength(7), Platform::kOk);
  // Five of the 100 bytes are left from here, fewer than the 100 asked for. Byte 95 is 'a' + 95 %
  // 26, that is 'a' + 17, an 'r', so the read gives "rstuv".
  stream->Seek(95);
  CRuntimePtr<IBuffer> got = Finish(Own(stream->ReadAsync(buffer.Get(), 100, 0)).Get());
  ASSERT_TRUE(got);
  uint32_t capacity = 0;
  ASSERT_EQ(got->GetCapacity(&capacity), Platform::kOk);
  // The result is as large as what was read, not as what was asked for.
  EXPECT_EQ(capacity, 5u);
  EXPECT_EQ(Length(got.Get()), 5u);
  EXPECT_EQ(Bytes(got.Get()), Bytes(buffer.Get()));  // the caller's memory, not a copy
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(got.Get())), 5), "rstuv");
  EXPECT_EQ(Length(buffer.Get()), 7u);
  EXPECT_EQ(stream->GetPosition(), 100u);
  // The position is at the end now: the read completes with an empty buffer rather than an error.
  got = Finish(Own(stream->ReadAsync(buffer.Get(), 100, 0)).Get());
  ASSERT_TRUE(got);
  EXPECT_EQ(Length(got.Get()), 0u);
  // A count above the capacity reads nothing and leaves the position.
  stream->Seek(10);
  auto tooMuch = Own(stream->ReadAsync(buffer.Get(), 200, 0));
  EXPECT_EQ(tooMuch->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(tooMuch->GetErrorCode(), Platform::kBounds);
  EXPECT_EQ(ResultOf([&] { tooMuch->GetResults(); }), Platform::kBounds);
  EXPECT_EQ(stream->GetPosition(), 10u);
}

TEST(RandomAccessStream, SizePositionAndWrites) {
  ISmartPtr<CMemoryStream> engine = StreamOf(10);
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine.Get()));
  EXPECT_EQ(stream->GetSize(), 10u);
  stream->Seek(50);
  EXPECT_EQ(stream->GetPosition(), 10u);  // cut to the size
  // Goes through to the engine stream, which shrinks from 10 bytes to 4.
  stream->SetSize(4);
  EXPECT_EQ(engine->GetSize(), 4u);
  EXPECT_TRUE(stream->CanRead());
  EXPECT_TRUE(stream->CanWrite());
  const char16_t* name = nullptr;
  ASSERT_EQ(stream->GetRuntimeClassName(&name), Platform::kOk);
  EXPECT_EQ(std::u16string(name), u"TQ.RandomAccessStreamOverEngineStream");

  auto buffer = Own(NativeBuffer::Allocate(8));
  // All 8 bytes are filled but the length is set to 3, so the write must go by the length; going
  // by the capacity would put the exclamation marks into the stream.
  std::memcpy(Bytes(buffer.Get()), "XYZ!!!!!", 8);
  ASSERT_EQ(buffer->SetLength(3), Platform::kOk);
  stream->Seek(2);
  EXPECT_EQ(Finish(Own(stream->WriteAsync(buffer.Get())).Get()), 3u);
  // Three bytes from position 2 end at 5, one past the old size of 4, so the write also made the
  // stream longer.
  EXPECT_EQ(stream->GetPosition(), 5u);
  std::string bytes(5, '\0');
  engine->Rewind();
  engine->Read(bytes.data(), 5);
  EXPECT_EQ(bytes, "abXYZ");
  EXPECT_TRUE(Finish(Own(stream->FlushAsync()).Get()));

  // Cloning and opening a second stream at an offset are refused even while the adapter is open,
  // with a code of their own.
  for (auto call : std::initializer_list<std::function<void()>>{[&] { stream->CloneStream(); },
                                                                [&] { stream->GetInputStreamAt(0); },
                                                                [&] { stream->GetOutputStreamAt(0); }}) {
    EXPECT_EQ(ResultOf(call), Platform::kNotImplemented);
  }
}

TEST(RandomAccessStream, EngineErrorsEndTheOperationOrTheCall) {
  // A view of another stream is read-only: it can be read and sized, but a write fails.
  ISmartPtr<CMemoryStream> source = StreamOf(20);
  // The view is 10 bytes long and starts at byte 5 of the source, which is why the read at the end
  // gives "fghi".
  ISmartPtr<CSmartStream> view = CSmartStream::CreateView(source.Get(), 10, 5);
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(view.Get()));
  // The adapter says it can write without regard to the stream under it; a read-only stream shows
  // only when a write is tried.
  EXPECT_TRUE(stream->CanWrite());
  auto buffer = Own(NativeBuffer::Allocate(4));
  auto write = Own(stream->WriteAsync(buffer.Get()));
  EXPECT_EQ(write->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(write->GetErrorCode(), ResultOfEngineError(ErrorLibrary));
  // Pins the code to its number. Comparing only with ResultOfEngineError would not notice if the
  // mapping itself changed.
  EXPECT_EQ(ResultOfEngineError(ErrorLibrary), static_cast<HResult>(0x80044000u));
  EXPECT_EQ(ResultOf([&] { stream->SetSize(3); }), ResultOfEngineError(ErrorLibrary));
  // The failed write and the refused size change left the position at the start and the adapter
  // usable.
  CRuntimePtr<IBuffer> got = Finish(Own(stream->ReadAsync(buffer.Get(), 4, 0)).Get());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(got.Get())), Length(got.Get())), "fghi");
}

TEST(RandomAccessStream, ClosedAdapterRefusesEverythingButClose) {
  ISmartPtr<CMemoryStream> engine = StreamOf(10);
  // Counts are compared with this starting value, so the test does not depend on how many
  // references the engine stream has by itself.
  const int32_t before = CountOf(engine.Get());
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine.Get()));
  EXPECT_EQ(CountOf(engine.Get()), before + 1);
  auto buffer = Own(NativeBuffer::Allocate(4));
  stream->Close();
  EXPECT_EQ(CountOf(engine.Get()), before);
  // A second Close does nothing; the unchanged count shows that the reference is not given back
  // twice.
  stream->Close();
  EXPECT_EQ(CountOf(engine.Get()), before);
  // On a closed adapter the Async calls raise at once, unlike the failed reads and writes in other
  // tests, where the call succeeds and the operation ends with the error.
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { stream->GetSize(); }, [&] { stream->SetSize(1); }, [&] { stream->GetPosition(); },
           [&] { stream->Seek(1); }, [&] { stream->CanRead(); }, [&] { stream->CanWrite(); },
           [&] { stream->CloneStream(); }, [&] { stream->GetInputStreamAt(0); },
           [&] { stream->GetOutputStreamAt(0); }, [&] { Own(stream->ReadAsync(buffer.Get(), 4, 0)); },
           [&] { Own(stream->WriteAsync(buffer.Get())); }, [&] { Own(stream->FlushAsync()); }}) {
    EXPECT_EQ(ResultOf(call), static_cast<HResult>(0x80000013u));
  }
  // The last release of an open adapter closes it.
  RandomAccessStreamOverEngineStream::Create(engine.Get())->Release();
  EXPECT_EQ(CountOf(engine.Get()), before);
}

// A stream shared between threads whose reads wait until the test opens the gate, and which
// counts its own destruction.
class GatedStream final : public CSharedRefCounter<IStream> {
 public:
  explicit GatedStream(std::atomic<int>& destroyed) : m_inner(StreamOf(64)), m_destroyed(destroyed) {
    // Filling the inner stream leaves its position behind the last byte; from the start, the first
    // read gives "abcd" and on.
    m_inner->Rewind();
  }
  ~GatedStream() override { ++m_destroyed; }
  uint64_t GetSize() override { return m_inner->GetSize(); }
  void Rewind() override { m_inner->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override {
    std::unique_lock<std::mutex> lock(m_lock);
    m_reading = true;
    m_changed.notify_all();
    // Waiting gives up the lock, so Open can take it and set the flag from the test thread. The
    // gate stays open afterwards, so later reads pass straight through.
    m_changed.wait(lock, [this] { return m_open; });
    return m_inner->Read(buffer, count);
  }
  uint32_t Write(const void* buffer, uint32_t count) override { return m_inner->Write(buffer, count); }
  uint64_t GetPosition() override { return m_inner->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_inner->Seek(offset, mode); }
  void SetSize(const uint64_t& size) override { m_inner->SetSize(size); }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_inner->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    return m_inner->GetBuffer(count, position);
  }

  // Returns only once a read is inside the engine stream. Tests call it before Cancel or Close, so
  // that these surely meet a running read and not one that has yet to start.
  void WaitUntilReading() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_reading; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  ISmartPtr<CMemoryStream> m_inner;
  // Belongs to the test and must outlive the stream. Atomic, because the last release may come on
  // another thread.
  std::atomic<int>& m_destroyed;
  std::mutex m_lock;
  std::condition_variable m_changed;
  // Both flags are guarded by m_lock and only ever go from false to true.
  bool m_reading = false;
  bool m_open = false;
};

TEST(RandomAccessStream, ReadCancelledInFlightStillCompletesAndFreesOnce) {
  std::atomic<int> destroyed{0};
  auto* engine = new GatedStream(destroyed);
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine));
  engine->Release();  // the adapter holds the only reference now
  auto buffer = Own(NativeBuffer::Allocate(16));
  auto read = Own(stream->ReadAsync(buffer.Get(), 16, 0));
  std::atomic<int> handlerCalls{0};
  // Cancelling does not change how this read ends: the handler sees Completed, not a cancelled
  // status.
  read->SetCompleted([&](Platform::ReadOperation*, AsyncStatus status) {
    EXPECT_EQ(status, AsyncStatus::Completed);
    ++handlerCalls;
  });
  engine->WaitUntilReading();
  // Only records the request. The read is already in the engine stream, goes on, and gives all of
  // its 16 bytes.
  read->Cancel();
  EXPECT_TRUE(read->IsCancelRequested());
  // The caller lets go of the adapter and the buffer while the read runs: the operation keeps
  // them alive.
  stream.Reset();
  buffer.Reset();
  EXPECT_EQ(read->GetStatus(), AsyncStatus::Started);
  // The raw pointer is still good here only because the running operation keeps the adapter, and
  // through it the stream, alive.
  engine->Open();
  CRuntimePtr<IBuffer> got = Finish(read.Get());
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(got.Get())), Length(got.Get())), "abcdefghijklmnop");
  EXPECT_EQ(handlerCalls.load(), 1);
  // The finished operation still holds the adapter, so the engine stream is not gone yet.
  EXPECT_EQ(destroyed.load(), 0);
  got.Reset();
  read.Reset();  // the last reference: adapter, buffer and engine stream go, each once
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(RandomAccessStream, CloseDuringARunningReadWaitsForIt) {
  std::atomic<int> destroyed{0};
  auto* engine = new GatedStream(destroyed);
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine));
  auto buffer = Own(NativeBuffer::Allocate(8));
  auto read = Own(stream->ReadAsync(buffer.Get(), 4, 0));
  engine->WaitUntilReading();
  std::atomic<bool> closed{false};
  // Close needs a thread of its own: it waits for the read, and the read waits for Open, which
  // this thread calls further down. Called here directly, it would never return.
  std::thread closer([&] {
    stream->Close();
    closed = true;
  });
  // Gives the other thread time to enter Close; one that did not wait would have set the flag by
  // the time of the check.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(closed.load());  // the stream is not let go under the read
  engine->Open();
  closer.join();
  // The read that was running when Close came still delivers its four bytes.
  CRuntimePtr<IBuffer> got = Finish(read.Get());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(got.Get())), Length(got.Get())), "abcd");
  EXPECT_EQ(ResultOf([&] { Own(stream->ReadAsync(buffer.Get(), 4, 0)); }), Platform::kObjectClosed);
  // Close gave back the adapter's reference, so this one, kept by the test from the start, is the
  // last.
  engine->Release();
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(RandomAccessStream, WeakReferencesResolveWhileTheAdapterLivesAndItIsAgile) {
  ISmartPtr<CMemoryStream> engine = StreamOf(10);
  const int32_t before = CountOf(engine.Get());
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine.Get()));
  EXPECT_TRUE(Platform::IsAgileObject(stream.Get()));
  // Does not keep the adapter alive. Each Resolve gives a counted pointer as long as the adapter
  // exists, and an empty one afterwards.
  Platform::CWeakRef<RandomAccessStreamOverEngineStream> weak(stream.Get());
  ASSERT_TRUE(weak);
  EXPECT_EQ(weak.Resolve().Get(), stream.Get());
  // A closed adapter still lives: the reference resolves to it, and it refuses its members.
  stream->Close();
  CRuntimePtr<RandomAccessStreamOverEngineStream> again = weak.Resolve();
  ASSERT_EQ(again.Get(), stream.Get());
  EXPECT_EQ(ResultOf([&] { again->GetSize(); }), Platform::kObjectClosed);
  // The resolved pointer is a full reference and must go too, or the adapter would outlive
  // stream.Reset and the weak reference would still resolve.
  again.Reset();
  stream.Reset();
  EXPECT_FALSE(weak.Resolve());
  EXPECT_EQ(CountOf(engine.Get()), before);
}

// Every engine call fails with a C++ exception that is neither an engine nor a platform error.
class ThrowingStream final : public CRefCounter<IStream> {
 public:
  // A size of 8 with the position at 0 leaves room for the read of 4 bytes, so it gets as far as
  // Read and its exception.
  uint64_t GetSize() override { return 8; }
  void Rewind() override {}
  uint32_t Read(void*, uint32_t) override { throw std::runtime_error("device gone"); }
  uint32_t Write(const void*, uint32_t) override { throw std::runtime_error("device gone"); }
  uint64_t GetPosition() override { return 0; }
  void Seek(const uint64_t&, int32_t) override {}
  void SetSize(const uint64_t&) override {}
  uint64_t CopyTo(IStream*, uint64_t) override { return 0; }
  uint8_t* GetBuffer(uint64_t&, const uint64_t&) override { return nullptr; }
};

TEST(RandomAccessStream, FailuresThatAreNoEngineErrorEndTheOperationWithEFail) {
  auto engine = MakeRef<ThrowingStream>();
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine.Get()));
  auto buffer = Own(NativeBuffer::Allocate(4));
  // Both calls return an operation although the engine calls throw: the exception is caught and
  // becomes the operation's error code instead of reaching the caller.
  auto read = Own(stream->ReadAsync(buffer.Get(), 4, 0));
  auto write = Own(stream->WriteAsync(buffer.Get()));
  EXPECT_EQ(read->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(read->GetErrorCode(), Platform::kFail);
  EXPECT_EQ(write->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(write->GetErrorCode(), Platform::kFail);
}

#ifdef TQ_TESTING_HOOKS
TEST(RandomAccessStream, AReadWhoseResultBufferCannotBeMadeEndsWithOutOfMemory) {
  ISmartPtr<CMemoryStream> engine = StreamOf(20);
  engine->Rewind();
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine.Get()));
  auto buffer = Own(NativeBuffer::Allocate(8));
  // One failure only: it hits the read that follows, and the second read further down gets its
  // result buffer again.
  Platform::FailNativeBufferAttachesForTesting(1);
  auto read = Own(stream->ReadAsync(buffer.Get(), 8, 0));
  EXPECT_EQ(read->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(read->GetErrorCode(), static_cast<HResult>(0x8007000Eu));
  EXPECT_EQ(ResultOf([&] { read->GetResults(); }), static_cast<HResult>(0x8007000Eu));
  // The bytes were read: the position moved on, and the next read gives the ones after them.
  EXPECT_EQ(stream->GetPosition(), 8u);
  CRuntimePtr<IBuffer> got = Finish(Own(stream->ReadAsync(buffer.Get(), 4, 0)).Get());
  ASSERT_TRUE(got);
  // The failed read used up bytes 0 to 7, so this one starts at byte 8, an 'i'.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(got.Get())), Length(got.Get())), "ijkl");
}
#endif

// A buffer whose capacity is asked for only once the test lets it answer: the read body waits in
// it, before it reaches the engine stream.
class GatedBuffer final : public IBuffer {
 public:
  uint32_t AddRef() override { return ++m_count; }
  // The new count is kept in a local, since the object's members must not be touched once it has
  // deleted itself.
  uint32_t Release() override {
    const uint32_t n = --m_count;
    if (n == 0) delete this;
    return n;
  }
  HResult GetRuntimeClassName(const char16_t**) override { return Platform::kNotImplemented; }
  HResult GetTrustLevel(Platform::TrustLevel*) override { return Platform::kNotImplemented; }
  HResult GetCapacity(uint32_t* capacity) override {
    std::unique_lock<std::mutex> lock(m_lock);
    m_asked = true;
    m_changed.notify_all();
    // Holds the calling thread until Open. The lock is free during the wait, so WaitUntilAsked and
    // Open can both get in.
    m_changed.wait(lock, [this] { return m_open; });
    *capacity = sizeof m_bytes;
    return Platform::kOk;
  }
  HResult GetLength(uint32_t* length) override {
    *length = 0;
    return Platform::kOk;
  }
  HResult SetLength(uint32_t) override { return Platform::kOk; }
  HResult Buffer(uint8_t** bytes) override {
    *bytes = m_bytes;
    return Platform::kOk;
  }
  void WaitUntilAsked() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_asked; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  // Starts at one, the creator's reference, which the test gives back with Release at its end.
  std::atomic<uint32_t> m_count{1};
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_asked = false, m_open = false;
  uint8_t m_bytes[16] = {};
};

TEST(RandomAccessStream, AReadThatReachesTheStreamAfterCloseEndsClosed) {
  ISmartPtr<CMemoryStream> engine = StreamOf(16);
  const int32_t before = CountOf(engine.Get());
  auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine.Get()));
  auto* buffer = new GatedBuffer;
  auto read = Own(stream->ReadAsync(buffer, 8, 0));
  // The read is now held in GetCapacity and has not reached the engine stream. Close therefore has
  // nothing to wait for, unlike in the test where the read is already inside the stream.
  buffer->WaitUntilAsked();
  stream->Close();
  EXPECT_EQ(CountOf(engine.Get()), before) << "Close let go of the stream at once";
  // Lets the read go on to a stream that the adapter no longer has; it must notice this and end
  // with the closed code.
  buffer->Open();
  EXPECT_EQ(read->Wait(10s), AsyncStatus::Error);
  EXPECT_EQ(read->GetErrorCode(), Platform::kObjectClosed);
  buffer->Release();
}

// Counts its own destruction and remembers the thread it happened on.
class ThreadRecordingStream final : public CRefCounter<IStream> {
 public:
  ThreadRecordingStream(std::atomic<int>& destroyed, std::thread::id& where)
      : m_destroyed(destroyed), m_where(where) {}
  ~ThreadRecordingStream() override {
    // Set before the counter goes up, so whoever sees the count also sees the thread that belongs
    // to it.
    m_where = std::this_thread::get_id();
    ++m_destroyed;
  }
  uint64_t GetSize() override { return 0; }
  void Rewind() override {}
  uint32_t Read(void*, uint32_t) override { return 0; }
  uint32_t Write(const void*, uint32_t count) override { return count; }
  uint64_t GetPosition() override { return 0; }
  void Seek(const uint64_t&, int32_t) override {}
  void SetSize(const uint64_t&) override {}
  uint64_t CopyTo(IStream*, uint64_t) override { return 0; }
  uint8_t* GetBuffer(uint64_t&, const uint64_t&) override { return nullptr; }

 private:
  std::atomic<int>& m_destroyed;
  std::thread::id& m_where;
};

TEST(RandomAccessStream, TheStreamGoesOnTheDispatcherThreadThatMadeTheAdapter) {
  // The last kind makes an engine dispatcher but never pumps it, so what was posted is still
  // waiting when the dispatcher itself goes.
  enum class Home { None, Core, Engine, EngineGoneUnpumped };
  struct Case {
    const char* name;
    Home home;   // what the making thread runs
    bool close;  // Close on the other thread, else its last release there
  };
  for (const Case c :
       {Case{"closed elsewhere", Home::Core, true}, Case{"released elsewhere", Home::Core, false},
        Case{"engine dispatcher only", Home::Engine, true},
        Case{"dispatcher gone before its turn", Home::EngineGoneUnpumped, false},
        Case{"no dispatcher", Home::None, true}}) {
    SCOPED_TRACE(c.name);
    std::atomic<int> destroyed{0};
    std::thread::id where;
    std::thread::id maker, other;
    // Its own thread: a dispatcher makes a thread a user-interface thread for good.
    std::thread making([&] {
      maker = std::this_thread::get_id();
      CRuntimePtr<Platform::CCoreDispatcher> core;
      ISmartPtr<OS::CDispatcher> engineQueue;
      if (c.home == Home::Core) core = Platform::CCoreDispatcher::CreateForCurrentThread();
      if (c.home == Home::Engine || c.home == Home::EngineGoneUnpumped)
        engineQueue = OS::CDispatcher::Create();
      auto* engine = new ThreadRecordingStream(destroyed, where);
      auto stream = Own(RandomAccessStreamOverEngineStream::Create(engine));
      // Leaves the adapter as the only holder, so the destructor runs exactly when the adapter's
      // reference is let go.
      engine->Release();
      // The adapter is moved in, not copied, so the making thread keeps no reference and the other
      // thread's release is really the last. The lambda is mutable because Reset changes the
      // captured pointer.
      std::thread elsewhere([&, adapter = std::move(stream)]() mutable {
        other = std::this_thread::get_id();
        if (c.close) adapter->Close();
        adapter.Reset();
      });
      elsewhere.join();
      // With no dispatcher there is nowhere to post to: the stream is already gone, let go on the
      // other thread, so the check for zero below does not apply.
      if (c.home == Home::None) return;
      EXPECT_EQ(destroyed.load(), 0) << "posted, not let go on the other thread";
      if (core) core->RunUntilIdle();
      // For the unpumped case nothing runs here; the stream goes when engineQueue is destroyed at
      // the end of this function, still on the making thread.
      if (c.home == Home::Engine) engineQueue->PumpPending();
    });
    // After the join, all writes to the counter and the thread ids are finished and can be read
    // here without a lock.
    making.join();
    EXPECT_EQ(destroyed.load(), 1);
    // Wherever the adapter was closed or released, the stream goes on the thread that made it, as
    // long as that thread had a dispatcher.
    EXPECT_EQ(where, c.home == Home::None ? other : maker);
  }
}

}  // namespace
}  // namespace TQ
