// An engine stream as a component-object stream: seeking (growing the stream from its end),
// copying from the stream's own memory and through a buffer, cloning, the interface queries,
// and engine errors answered as success with the counts telling what happened.

#include "engine/graphics/d2d/stream_wrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/streams/smart_stream.h"
#include "tests/foundation/plain_stream.h"

namespace TQ::Graphics {
namespace {

using Testing::CPlainStream;
using Testing::Pattern;

// A wrapper holding the test's one reference.
TComPtr<::IStream> Wrap(TQ::IStream* stream) { return TComPtr<::IStream>(new CStreamWrapper(stream)); }

// Fills an in-memory stream with the first size bytes of the test pattern, so that the bytes
// expected later follow from their offsets alone. The seek, copy and clone tests set the position
// themselves, after wrapping the stream.
ISmartPtr<CSmartStream> MemoryStream(size_t size) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  const std::vector<uint8_t> bytes = Pattern(size);
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return stream;
}

TEST(StreamWrapperTest, SeeksFromEachOriginAndGrowsFromTheEnd) {
  struct Case {
    const char* name;
    uint64_t start;
    int64_t move;
    uint32_t origin;
    uint64_t position;
    uint64_t size;
  };
  // The expected positions follow from the origin: 50 - 20 = 30 from the current position, 100 -
  // 10 = 90 from the end. A target before byte 0 stops at 0, and INT64_MIN checks this with a move
  // whose negation would overflow. Moving 10 past the end takes the size from 100 to 110. The
  // unknown origin 7 still answers success, but neither position nor size changes.
  const Case cases[] = {
      {"set", 50, 20, STREAM_SEEK_SET, 20, 100},
      {"set before the start", 50, -5, STREAM_SEEK_SET, 0, 100},
      {"forward", 50, 20, STREAM_SEEK_CUR, 70, 100},
      {"backward", 50, -20, STREAM_SEEK_CUR, 30, 100},
      {"backward past the start", 50, INT64_MIN, STREAM_SEEK_CUR, 0, 100},
      {"end, back 10", 0, -10, STREAM_SEEK_END, 90, 100},
      {"end, 10 further: the stream grows", 0, 10, STREAM_SEEK_END, 110, 110},
      {"end, none", 0, 0, STREAM_SEEK_END, 100, 100},
      {"another origin changes nothing", 50, 20, 7, 50, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh stream for each case, because one of them grows it.
    ISmartPtr<CSmartStream> stream = MemoryStream(100);
    TComPtr<::IStream> wrapper = Wrap(stream.Get());
    // The start is set on the engine stream directly, so the wrapper's seek is the one thing under
    // test.
    stream->Seek(c.start, SeekFromStart);
    // No case ends at 12345, so an out value left unwritten fails the comparison.
    uint64_t position = 12345;
    EXPECT_EQ(wrapper->Seek(c.move, c.origin, &position), S_OK);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(stream->GetPosition(), c.position);
    EXPECT_EQ(stream->GetSize(), c.size);
  }
}

TEST(StreamWrapperTest, CopiesFromItsOwnMemoryOrThroughABuffer) {
  ISmartPtr<CSmartStream> memory = MemoryStream(1000);
  ISmartPtr<CPlainStream> plain = CPlainStream::Create(Pattern(1000));
  for (TQ::IStream* source :
       {static_cast<TQ::IStream*>(memory.Get()), static_cast<TQ::IStream*>(plain.Get())}) {
    SCOPED_TRACE(source == memory.Get() ? "memory" : "no memory of its own");
    TComPtr<::IStream> wrapper = Wrap(source);
    ISmartPtr<CPlainStream> sink = CPlainStream::Create();
    TComPtr<::IStream> target = Wrap(sink.Get());
    // The first copy takes bytes 5 to 14. The second goes on from 15, so of the 5000 asked for
    // 1000 - 15 = 985 are left. The sink then holds the 995 bytes from 5 on, which also shows that
    // the second copy was appended to the first.
    source->Seek(5, SeekFromStart);
    uint64_t read = 0, written = 0;
    EXPECT_EQ(wrapper->CopyTo(target.Get(), 10, &read, &written), S_OK);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(source->GetPosition(), 15u);
    EXPECT_EQ(sink->bytes, Testing::PatternRange(5, 15));
    // More than is left: what there is.
    EXPECT_EQ(wrapper->CopyTo(target.Get(), 5000, &read, &written), S_OK);
    EXPECT_EQ(read, 985u);
    EXPECT_EQ(written, 985u);
    EXPECT_EQ(sink->bytes, Testing::PatternRange(5, 1000));
  }
}

TEST(StreamWrapperTest, CloneCopiesTheWholeStreamAtTheSamePosition) {
  ISmartPtr<CSmartStream> stream = MemoryStream(100);
  TComPtr<::IStream> wrapper = Wrap(stream.Get());
  stream->Seek(40, SeekFromStart);
  TComPtr<::IStream> clone;
  ASSERT_EQ(wrapper->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_TRUE(clone);
  // Cloning must leave the source where it stood, although the whole content was copied and not
  // just the part after byte 40.
  EXPECT_EQ(stream->GetPosition(), 40u);
  STATSTG statistics{};
  // STATFLAG_NONAME asks for no name, which the caller would otherwise have to free.
  EXPECT_EQ(clone->Stat(&statistics, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(statistics.cbSize, 100u);
  EXPECT_EQ(statistics.type, uint32_t{STGTY_STREAM});
  EXPECT_EQ(statistics.grfMode, STGM_READWRITE);
  uint64_t position = 0;
  EXPECT_EQ(clone->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position, 40u);
  // From position 40 of 100 exactly 60 bytes are left, so this read checks the copied content and
  // the copied position together.
  uint8_t bytes[60] = {};
  uint32_t read = 0;
  EXPECT_EQ(clone->Read(bytes, 60, &read), S_OK);
  EXPECT_EQ(read, 60u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 60), Testing::PatternRange(40, 100));
  // The copy is a copy: writing it leaves the source alone.
  EXPECT_EQ(clone->SetSize(10), S_OK);
  EXPECT_EQ(stream->GetSize(), 100u);
}

TEST(StreamWrapperTest, AnswersItsInterfacesAndCountsFromZero) {
  ISmartPtr<CSmartStream> stream = MemoryStream(4);
  // A raw pointer keeps the count visible: the object starts at zero, so the first AddRef answers
  // 1.
  auto* wrapper = new CStreamWrapper(stream.Get());
  EXPECT_EQ(wrapper->AddRef(), 1u);
  for (const IID& iid : {IUnknown::kIID, ::ISequentialStream::kIID, ::IStream::kIID}) {
    void* object = nullptr;
    EXPECT_EQ(wrapper->QueryInterface(iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<::IStream*>(wrapper));
    // The successful query added a reference. Giving it back must lead to 1 again, or the last
    // Release of the test would not reach 0.
    EXPECT_EQ(wrapper->Release(), 1u);
  }
  // Starts non-null, so that the check below sees the failed query clear it.
  void* object = &object;
  EXPECT_EQ(wrapper->QueryInterface(StandInGuid(0x124), &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(wrapper->QueryInterface(::IStream::kIID, nullptr), E_INVALIDARG);
  EXPECT_EQ(wrapper->Commit(0), S_OK);
  EXPECT_EQ(wrapper->Revert(), E_NOTIMPL);
  EXPECT_EQ(wrapper->LockRegion(0, 1, 0), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(wrapper->UnlockRegion(0, 1, 0), STG_E_INVALIDFUNCTION);
  // The wrapper keeps its stream alive until the last reference goes.
  stream = nullptr;
  uint8_t bytes[4] = {};
  uint32_t read = 0;
  EXPECT_EQ(wrapper->Read(bytes, 4, &read), S_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(wrapper->Release(), 0u);
}

TEST(StreamWrapperTest, EngineErrorsAreAnsweredAsSuccessWithTheCounts) {
  ISmartPtr<CPlainStream> stream = CPlainStream::Create(Pattern(16));
  stream->failWrites = true;
  TComPtr<::IStream> wrapper = Wrap(stream.Get());
  // Starts nonzero, so the 0 expected below proves that the count was written.
  uint32_t written = 7;
  EXPECT_EQ(wrapper->Write("abcd", 4, &written), S_OK);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(stream->bytes, Pattern(16));
  // Reading into no buffer fails inside the engine stream: nothing read, success reported.
  uint32_t read = 7;
  EXPECT_EQ(wrapper->Read(nullptr, 4, &read), S_OK);
  EXPECT_EQ(read, 0u);
  // Copying into a stream that refuses writes: read, but nothing written.
  ISmartPtr<CPlainStream> source = CPlainStream::Create(Pattern(16));
  TComPtr<::IStream> from = Wrap(source.Get());
  uint64_t copiedIn = 0, copiedOut = 0;
  EXPECT_EQ(from->CopyTo(wrapper.Get(), 8, &copiedIn, &copiedOut), S_OK);
  EXPECT_EQ(copiedIn, 8u);
  EXPECT_EQ(copiedOut, 0u);
  // A missing target is a wrong argument and not an engine error, so here the caller does get a
  // failure code.
  EXPECT_EQ(from->CopyTo(nullptr, 8, &copiedIn, &copiedOut), E_POINTER);
}

}  // namespace
}  // namespace TQ::Graphics
