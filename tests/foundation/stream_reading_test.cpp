/*
 * Checks three helpers that sit on top of a stream: a byte-by-byte iterator, an accessor that
 * hands out a stream's memory or a copy of it, and a writer that collects small writes. Most
 * iterator tests run once over a stream that lends its memory and once over a plain one, and
 * expect the same results from both. Tests about cost use the plain stream, because its counters
 * show how often and how much a helper reads or writes. Those that depend on the 32 KB window or
 * buffer set the default cache budget before creating the helper.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/streams/buffered_writer.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_access.h"
#include "engine/foundation/streams/stream_iterator.h"
#include "tests/foundation/plain_stream.h"

namespace TQ {
namespace {

using Testing::CPlainStream;
using Testing::ErrorOf;
using Testing::Pattern;
using Testing::PatternRange;

// Writing leaves the position behind the last byte, so the stream is rewound before a test sees
// it. Empty input skips the write, since data() of an empty vector may be null.
ISmartPtr<CMemoryStream> MemoryWith(const std::vector<uint8_t>& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return s;
}

// The iterator must behave the same whether it reads a stream's own memory or through Read.
struct Source {
  const char* name;
  std::function<ISmartPtr<IStream>(const std::vector<uint8_t>&)> make;
};
const Source kSources[] = {
    {"memory", [](const std::vector<uint8_t>& b) { return ISmartPtr<IStream>(MemoryWith(b)); }},
    {"plain", [](const std::vector<uint8_t>& b) { return ISmartPtr<IStream>(CPlainStream::Create(b)); }},
};

// ---------------------------------------------------------------------------------------
// CStreamIterator

TEST(StreamIterator, ReadingPastTheEndIsAnError) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    ISmartPtr<IStream> s = source.make({'a', 'b', 'c'});
    CStreamIterator it(s.Get());
    EXPECT_EQ(it.ReadByte(), 'a');
    EXPECT_EQ(it.ReadByte(), 'b');
    EXPECT_EQ(it.ReadByte(), 'c');
    // Standing at position 3 of 3 is valid; only reading there fails.
    EXPECT_EQ(it.Tell(), 3u);
    EXPECT_EQ(ErrorOf([&] { it.ReadByte(); }), ErrorOutOfRange);

    // An iterator over an empty stream can be built; the error comes with the first read.
    CStreamIterator empty(source.make({}).Get());
    EXPECT_EQ(ErrorOf([&] { empty.ReadByte(); }), ErrorOutOfRange);
  }
}

TEST(StreamIterator, StartsAtTheStreamPositionOrTheOneGiven) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    ISmartPtr<IStream> s = source.make(Pattern(100));
    // The first iterator takes over position 40. The second gets 70 and ignores wherever the first
    // one left the shared stream. Pattern bytes equal their index below 251, so the values confirm
    // the positions.
    s->Seek(40, SeekFromStart);
    CStreamIterator here(s.Get());
    EXPECT_EQ(here.Tell(), 40u);
    EXPECT_EQ(here.ReadByte(), 40);
    CStreamIterator there(s.Get(), 70);
    EXPECT_EQ(there.Tell(), 70u);
    EXPECT_EQ(there.ReadByte(), 70);
  }
}

TEST(StreamIterator, GivesBackEveryByteAcrossWindowReloads) {
  Testing::DefaultCacheBudget budget;
  const size_t size = 100000;  // three windows of 32 KB and a bit
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    ISmartPtr<IStream> s = source.make(Pattern(size));
    CStreamIterator it(s.Get());
    for (size_t i = 0; i < size; ++i) {
      const uint8_t byte = it.ReadByte();
      ASSERT_EQ(byte, i % 251) << "at " << i;
      // Stepping back after every byte also covers the awkward places: around a window boundary,
      // and after byte 99,999, where the step starts at the end with no current byte. Windows are
      // 32,768 bytes apart, which is not a multiple of 251, so a byte taken from the wrong window
      // would differ.
      it.Back(1);
      ASSERT_EQ(it.ReadByte(), byte) << "again at " << i;
    }
    EXPECT_EQ(it.Tell(), size);
    EXPECT_EQ(ErrorOf([&] { it.ReadByte(); }), ErrorOutOfRange);
  }
}

TEST(StreamIterator, ReadsNoMoreThanOneWindowAtATime) {
  Testing::DefaultCacheBudget budget;
  ISmartPtr<CPlainStream> s = CPlainStream::Create(Pattern(100000));
  CStreamIterator it(s.Get());
  // The last byte read is 69,999, which lies in the third window, from 65,536 to 98,303.
  for (int i = 0; i < 70000; ++i) it.ReadByte();
  EXPECT_EQ(s->largestRead, 32768u);
  // Each reload starts at the byte being read, so three windows cover the 70,000 bytes.
  EXPECT_EQ(s->reads, 3u);
  EXPECT_LE(s->bytesRead, 3u * 32768u);
}

TEST(StreamIterator, MovesBackwardAcrossTheWindowStart) {
  Testing::DefaultCacheBudget budget;
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    ISmartPtr<IStream> s = source.make(Pattern(100000));
    CStreamIterator it(s.Get());
    it.Seek(60000);  // far: the window now starts at 60,000
    EXPECT_EQ(it.Tell(), 60000u);
    // 60,000 % 251 is 11, the byte before the move, while the byte at the new position 59,990 is
    // 1.
    EXPECT_EQ(it.Back(10), 60000 % 251);  // returns the byte it stood on
    EXPECT_EQ(it.Tell(), 59990u);
    EXPECT_EQ(it.ReadByte(), 59990 % 251);
    // The read above moved on to 59,991, so 1,000 back is 58,991.
    it.Back(1000);
    EXPECT_EQ(it.Tell(), 58991u);
    EXPECT_EQ(it.ReadByte(), 58991 % 251);

    CStreamIterator early(s.Get(), 3);
    // A refused step leaves the position at 3, otherwise the Back(3) that follows could not end at
    // 0.
    EXPECT_EQ(ErrorOf([&] { early.Back(5); }), ErrorOutOfRange);
    early.Back(3);
    EXPECT_EQ(early.Tell(), 0u);
    EXPECT_EQ(ErrorOf([&] { early.Back(1); }), ErrorOutOfRange);
  }
}

TEST(StreamIterator, SkipAndAdvanceMoveForwardAndStopAtTheEnd) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    ISmartPtr<IStream> s = source.make(Pattern(50000));
    CStreamIterator it(s.Get());
    it.Skip(10);
    // Advance returns the byte at the old position, 10, and only then moves to 15.
    EXPECT_EQ(it.Advance(5), 10);
    EXPECT_EQ(it.Tell(), 15u);
    it.Skip(40000);  // beyond a 32 KB window
    EXPECT_EQ(it.Tell(), 40015u);
    EXPECT_EQ(it.ReadByte(), 40015 % 251);
    // The read above ended at 40,016, and 40,016 + 9,984 = 50,000.
    it.Skip(9984);  // lands exactly on the end
    EXPECT_EQ(it.Tell(), 50000u);
    EXPECT_EQ(it.Advance(0), 0);  // no current byte at the end
    // Moving beyond the end is an error here, whereas Seek on a stream stops at the end.
    EXPECT_EQ(ErrorOf([&] { it.Skip(1); }), ErrorOutOfRange);
  }
}

TEST(StreamIterator, SeekInsideTheWindowReadsNothing) {
  Testing::DefaultCacheBudget budget;
  ISmartPtr<CPlainStream> s = CPlainStream::Create(Pattern(100000));
  CStreamIterator it(s.Get());
  // Counted after construction, so the equality below holds only if the constructor has already
  // loaded the first window.
  const uint32_t reads = s->reads;
  it.Seek(1000);
  EXPECT_EQ(it.ReadByte(), 1000 % 251);
  it.Seek(200);
  EXPECT_EQ(it.ReadByte(), 200 % 251);
  it.Seek(201);  // the current position
  EXPECT_EQ(s->reads, reads);

  it.Seek(90000);
  // Checked before the next ReadByte, so it is Seek itself that loads the window at 90,000, with a
  // single read.
  EXPECT_EQ(s->reads, reads + 1);
  EXPECT_EQ(it.Tell(), 90000u);
  EXPECT_EQ(it.ReadByte(), 90000 % 251);
  // Position 5 lies before the start of the window held now, so the iterator has to load again.
  it.Seek(5);
  EXPECT_EQ(it.Tell(), 5u);
  EXPECT_EQ(it.ReadByte(), 5);
}

TEST(StreamIterator, ResetContinuesOverAnotherStream) {
  ISmartPtr<CMemoryStream> first = MemoryWith({'x', 'y', 'z'});
  ISmartPtr<CPlainStream> second = CPlainStream::Create({'p', 'q'});
  CStreamIterator it(first.Get());
  it.ReadByte();
  it.ReadByte();
  // Switches from a stream that lends memory to one that does not. The two bytes already consumed
  // must not affect the new position.
  it.Reset(second.Get(), 0);
  EXPECT_EQ(it.Tell(), 0u);
  EXPECT_EQ(it.ReadByte(), 'p');
  it.Reset(first.Get(), 2);
  EXPECT_EQ(it.Tell(), 2u);
  EXPECT_EQ(it.ReadByte(), 'z');
}

// ---------------------------------------------------------------------------------------
// CStreamAccess

TEST(StreamAccess, HandsOutAStreamsOwnMemoryOnce) {
  ISmartPtr<CMemoryStream> s = MemoryWith(Pattern(500));
  // The position does not shorten the block: all 500 bytes are handed out, from the start.
  s->Seek(100, SeekFromStart);
  CStreamAccess access(s.Get(), 10);  // the maximum only limits copies
  uint64_t count = 0;
  uint64_t ownCount = 0;
  EXPECT_EQ(access.GetData(count), s->GetBuffer(ownCount, 0));
  EXPECT_EQ(count, 500u);
  // A second call returns null and a count of 0, so a loop over GetData ends after one block.
  EXPECT_EQ(access.GetData(count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST(StreamAccess, UsesTheCountTheStreamsMemoryReallyHas) {
  // A window that claims 100 bytes over a source that holds 50 from its offset.
  ISmartPtr<CMemoryStream> source = MemoryWith(Pattern(60));
  ISmartPtr<CSmartStream> window = CSmartStream::CreateView(source.Get(), 100, 10);
  CStreamAccess access(window.Get(), 1000);
  uint64_t count = 0;
  // The count has to come from the memory lent, 60 - 10 = 50, because trusting the window's size
  // of 100 would run past the source's data.
  const uint8_t* data = access.GetData(count);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(count, 50u);
  EXPECT_EQ(std::vector<uint8_t>(data, data + count), PatternRange(10, 60));
}

TEST(StreamAccess, CopiesAtMostTheMaximumAndWritesChangesBack) {
  ISmartPtr<CPlainStream> s = CPlainStream::Create(Pattern(100));
  s->Seek(50, SeekFromStart);
  CStreamAccess access(s.Get(), 40);
  uint64_t count = 0;
  uint8_t* data = access.GetData(count);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(count, 40u);
  EXPECT_EQ(std::vector<uint8_t>(data, data + count), PatternRange(0, 40));  // rewound first
  data[0] = 'A';
  data[39] = 'Z';
  // The 40 copied bytes go back to where they came from, so byte 40 and the size stay the same.
  // The stream then stands at 40, which is where the next GetData continues.
  access.WriteBack();
  EXPECT_EQ(s->bytes[0], 'A');
  EXPECT_EQ(s->bytes[39], 'Z');
  EXPECT_EQ(s->bytes[40], 40);
  EXPECT_EQ(s->bytes.size(), 100u);

  // Later calls read on from the stream's position.
  data = access.GetData(count);
  EXPECT_EQ(count, 40u);
  EXPECT_EQ(data[0], 40);

  ISmartPtr<CPlainStream> empty = CPlainStream::Create();
  CStreamAccess none(empty.Get(), 40);
  EXPECT_EQ(none.GetData(count), nullptr);
  EXPECT_EQ(count, 0u);
  // With nothing copied there is nothing to put back, so the stream must see no write at all.
  none.WriteBack();
  EXPECT_EQ(empty->writes, 0u);
}

// ---------------------------------------------------------------------------------------
// CBufferedWriter

TEST(BufferedWriter, KeepsTheOrderOfSmallAndLargeWrites) {
  Testing::DefaultCacheBudget budget;
  ISmartPtr<CPlainStream> s = CPlainStream::Create();
  const std::vector<uint8_t> large = Pattern(40000);  // larger than the 32 KB buffer
  {
    CBufferedWriter w(s.Get());
    w.PutByte('<');
    w.PutInt16(0x0201);
    w.PutInt32(0x06050403);
    // 1 + 2 + 4 = 7 bytes are waiting.
    EXPECT_EQ(s->writes, 0u);  // still waiting in the buffer
    w.Write(large.data(), static_cast<uint32_t>(large.size()));
    EXPECT_EQ(s->writes, 2u);  // the waiting bytes, then the block straight through
    // Each character becomes two bytes, low byte first, without a terminator. Null text adds
    // nothing.
    w.PutWideText(u"h\u00e9");
    w.PutWideText(nullptr);
    w.Write(nullptr, 0);
  }  // destruction flushes
  std::vector<uint8_t> expected{'<', 1, 2, 3, 4, 5, 6};
  expected.insert(expected.end(), large.begin(), large.end());
  expected.insert(expected.end(), {'h', 0, 0xE9, 0});
  EXPECT_EQ(s->bytes, expected);
}

TEST(BufferedWriter, FillsTheBufferToTheLastByteBeforeFlushing) {
  Testing::DefaultCacheBudget budget;
  ISmartPtr<CPlainStream> s = CPlainStream::Create();
  CBufferedWriter w(s.Get());
  std::vector<uint8_t> expected;
  // 8,195 rounds of 7 bytes make 57,365, more than one buffer. After 4,681 rounds 32,767 bytes are
  // held, so the next PutInt32 meets a buffer with one byte free.
  for (uint32_t i = 0; i < 32768 / 4 + 3; ++i) {
    w.PutInt32(i);
    w.PutByte(static_cast<uint8_t>(i));
    w.PutInt16(static_cast<uint16_t>(i));
    // For i = 300, which is 0x012C, a round gives 2C 01 00 00, then 2C, then 2C 01.
    for (int b = 0; b < 4; ++b) expected.push_back(static_cast<uint8_t>(i >> (8 * b)));
    expected.push_back(static_cast<uint8_t>(i));
    expected.push_back(static_cast<uint8_t>(i));
    expected.push_back(static_cast<uint8_t>(i >> 8));
  }
  // The tail is still in the buffer, so the comparison needs this flush first.
  EXPECT_EQ(w.Flush(), s.Get());
  EXPECT_EQ(s->bytes, expected);
}

TEST(BufferedWriter, TellCountsTheWaitingBytes) {
  ISmartPtr<CPlainStream> s = CPlainStream::Create(Pattern(100));
  s->Seek(0, SeekFromEnd);
  CBufferedWriter w(s.Get());
  w.Write(Pattern(10).data(), 10);
  // 100 from the stream's position plus 10 waiting. After the flush the stream itself stands at
  // 110 and nothing waits, so the sum is the same.
  EXPECT_EQ(w.Tell(), 110u);
  w.Flush();
  EXPECT_EQ(w.Tell(), 110u);
  EXPECT_EQ(s->GetSize(), 110u);
}

TEST(BufferedWriter, AFailingStreamIsReportedByFlushAndNeverThrownFromTheDestructor) {
  ISmartPtr<CPlainStream> s = CPlainStream::Create();
  {
    CBufferedWriter w(s.Get());
    w.Write("abc", 3);
    s->failWrites = true;
    EXPECT_EQ(ErrorOf([&] { w.Flush(); }), ErrorOutOfSpace);
    // Accepted although the stream fails, because it only reaches the buffer. An exception leaving
    // the destructor would end the program, as destructors are noexcept by default.
    w.Write("def", 3);
  }  // the destructor's flush fails as well: logged, not thrown
  EXPECT_TRUE(s->bytes.empty());
  EXPECT_EQ(ErrorOf([] { CBufferedWriter w(nullptr); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace TQ
