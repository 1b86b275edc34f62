/*
 * Checks how the PDF stream writer turns tokens and numbers into bytes, when buffered bytes reach
 * the stream, which generation and encryption key an object gets, and how a finished save is
 * patched with its signature. Small writes stay in the writer's buffer, so the tests read the
 * stream only after a flush, Finish or the writer's destruction. The signature tests follow a
 * fixed order: construct the writer with the signature dictionary, set the placeholder offsets,
 * then call Finish, which fills the ByteRange and Contents in place.
 */
#include "engine/pdf/objects/save/pdf_stream_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/objects/save_test_util.h"
#include "tests/pdf/objects/test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CFixedSigner;
using Test::CLimitedStream;
using Test::CMarkingFilter;
using Test::CMarkingSecurity;
using Test::CTestDom;
using Test::MakeData;
using Test::StreamText;

ISmartPtr<IStream> NewMemory() { return ISmartPtr<IStream>(CMemoryStream::Create()); }

TEST(PDFStreamWriter, TokensNumbersAndSeparators) {
  struct Case {
    const char* name;
    std::function<void(CPDFStreamWriter&)> write;
    std::string expected;
  };
  // SetSeparator(false) drops the blank before the next token only; writing a number brings it
  // back. That is why "12 0 obj" has no leading blank but keeps the inner ones, and why a fresh
  // writer gives " 7".
  const Case cases[] = {
      {"object header",
       [](CPDFStreamWriter& w) {
         w.SetSeparator(false);
         w.BeginObject(12, 0);
         w.WriteToken("obj", false);
       },
       "12 0 obj"},
      {"token with the mark set",
       [](CPDFStreamWriter& w) {
         w.SetSeparator(false);
         w.BeginObject(12, 0);
         // Clearing the separator again after the two numbers glues the keyword to the generation,
         // giving "12 0obj".
         w.SetSeparator(false);
         w.WriteToken("obj", false);
       },
       "12 0obj"},
      {"zero", [](CPDFStreamWriter& w) { w.SetSeparator(false), w.WriteUInt(0); }, "0"},
      {"2^32", [](CPDFStreamWriter& w) { w.SetSeparator(false), w.WriteUInt64(uint64_t{1} << 32); },
       "4294967296"},
      {"largest 64-bit", [](CPDFStreamWriter& w) { w.SetSeparator(false), w.WriteUInt64(UINT64_MAX); },
       "18446744073709551615"},
      {"number without mark", [](CPDFStreamWriter& w) { w.WriteUInt(7); }, " 7"},
      {"separator clears the mark",
       [](CPDFStreamWriter& w) {
         w.SetSeparator(false);
         w.SetSeparator(true);
         w.WriteUInt(5);
       },
       " 5"},
      {"no-space token, then chars and bytes",
       [](CPDFStreamWriter& w) {
         // Passing true suppresses the blank that a fresh writer would put first. The closing
         // token passes false and gets its blank even though raw characters and bytes were written
         // in between.
         w.WriteToken("<<", true);
         w.WriteChar('\n');
         w.WriteBytes("ab", 2);
         w.WriteToken(">>", false);
       },
       "<<\nab >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStream> out = NewMemory();
    {
      CPDFStreamWriter writer(out, nullptr, false, nullptr);
      c.write(writer);
      writer.Flush();
    }
    EXPECT_EQ(StreamText(out.Get()), c.expected);
  }
}

TEST(PDFStreamWriter, PositionCountsBufferedBytesAndLargeWritesStayInOrder) {
  ISmartPtr<IStream> out = NewMemory();
  const uint32_t bufferSize = CPDFStreamWriter::BufferSize();
  ASSERT_GE(bufferSize, CPDFStreamWriter::kMinBufferSize);
  // With 100 bytes more than the buffer holds, a single WriteBytes call cannot fit. The repeating
  // alphabet makes a lost or reordered piece show up in the comparison.
  std::string big(bufferSize + 100, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  std::string expected = "abc";
  {
    CPDFStreamWriter writer(out, nullptr, false, nullptr);
    writer.WriteToken("abc", true);
    // The position counts bytes handed to the writer, not bytes in the stream: it is 3 while the
    // stream is still empty. An offset taken in the middle of a save is therefore right without a
    // flush.
    EXPECT_EQ(writer.GetPosition(), 3u);
    EXPECT_EQ(out->GetSize(), 0u) << "small writes are buffered";
    writer.WriteBytes(big.data(), static_cast<uint32_t>(big.size()));
    expected += big;
    EXPECT_EQ(writer.GetPosition(), expected.size());
    // Single characters across the buffer's end.
    for (uint32_t i = 0; i < bufferSize + 5; ++i) writer.WriteChar(static_cast<uint8_t>('0' + i % 10));
    // The same digits are added to the expected text. A run of bufferSize + 5 characters crosses a
    // buffer end wherever the large write left off.
    for (uint32_t i = 0; i < bufferSize + 5; ++i) expected += static_cast<char>('0' + i % 10);
    EXPECT_EQ(writer.GetPosition(), expected.size());
    EXPECT_EQ(writer.GetOutputStream()->GetSize(), expected.size()) << "the output stream is flushed first";
    // No flush follows this character, so only the destructor can deliver it.
    writer.WriteChar('z');
    expected += 'z';
  }
  EXPECT_EQ(StreamText(out.Get()), expected) << "the destructor flushes";
}

TEST(PDFStreamWriter, ShortWriteOfTheStreamFailsTheSave) {
  ISmartPtr<CLimitedStream> limited = MakeRef<CLimitedStream>(4);
  CPDFStreamWriter writer(ISmartPtr<IStream>(limited), nullptr, false, nullptr);
  // Six bytes go to a stream limited to 4. The token is written outside the try block because it
  // only fills the buffer; the refusal must surface in Flush.
  writer.WriteToken("abcdef", true);
  try {
    writer.Flush();
    FAIL() << "a write the stream refused was reported as done";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorOutOfSpace);
  }
}

TEST(PDFStreamWriter, GenerationsComeFromTheTableOfAnIncrementalSave) {
  // The table answers 7 for any object, null included, so a 7 proves that the writer asked it. A
  // writer without a table reports generation 0.
  struct Table : IXrefHelper {
    uint32_t GetGeneration(IObject*) override { return 7; }
  } table;
  ISmartPtr<IStream> out = NewMemory();
  CPDFStreamWriter full(out, nullptr, false, nullptr);
  CPDFStreamWriter incremental(out, nullptr, false, &table);
  EXPECT_FALSE(full.KeepsGenerations());
  EXPECT_EQ(full.GetGeneration(nullptr), 0u);
  EXPECT_TRUE(incremental.KeepsGenerations());
  EXPECT_EQ(incremental.GetGeneration(nullptr), 7u);
}

TEST(PDFStreamWriter, EncryptionUsesTheKeyOfTheObjectBeingWritten) {
  CMarkingSecurity security;
  ISmartPtr<IStream> out = NewMemory();
  CPDFStreamWriter writer(out, nullptr, false, nullptr);
  // EncryptString returns a reference, so comparing addresses tells whether the input itself came
  // back or a different string.
  const AString text("abc");
  AString scratch;
  ISmartPtr<IStream> data = MakeData("\x01\x02");
  ISmartPtr<IStream> result;

  // Without a handler nothing is copied.
  EXPECT_EQ(&writer.EncryptString(text, scratch), &text);
  writer.EncryptStream(result, data, false);
  EXPECT_EQ(result.Get(), data.Get());

  writer.SetSecurity(&security);
  EXPECT_EQ(writer.GetSecurity(), &security);
  // BeginObject sets the key for the encryption calls that follow, so it must come first: the
  // string and the stream below are both encrypted for object 7, generation 2.
  writer.BeginObject(7, 2);
  EXPECT_EQ(writer.EncryptString(text, scratch), "[abc|7,2]");
  writer.EncryptStream(result, data, false);
  EXPECT_NE(result.Get(), data.Get());
  // The marking filter complements each byte: 01 becomes FE and 02 becomes FD.
  EXPECT_EQ(StreamText(result.Get()), "\xFE\xFD");
  EXPECT_EQ(security.streams->lastKey, (std::pair<uint32_t, uint32_t>{7, 2}));

  writer.BeginObject(9, 0);
  writer.EncryptStream(result, data, true);
  EXPECT_EQ(security.embedded->lastKey, (std::pair<uint32_t, uint32_t>{9, 0}))
      << "embedded files use their filter";

  // An identity filter shares the very data.
  security.streams = MakeRef<CMarkingFilter>(true);
  // The handler is set again after its stream filter was swapped, so the check does not depend on
  // whether the writer kept the earlier filter.
  writer.SetSecurity(&security);
  writer.EncryptStream(result, data, false);
  EXPECT_EQ(result.Get(), data.Get());

  writer.SetSecurity(nullptr);
  EXPECT_EQ(&writer.EncryptString(text, scratch), &text);
}

// An output of 20000 bytes whose signature Contents runs from 1000 to 9194 and whose
// ByteRange room of `room` blanks starts at 500.
ISmartPtr<IStream> SignedFileImage(uint32_t room) {
  std::string bytes(20000, 'x');
  bytes.replace(500, room, std::string(room, ' '));
  // The bracket right after the blanks acts as a guard: a ByteRange that overran its room would
  // overwrite it.
  bytes[500 + room] = ']';
  bytes[1000] = '<';
  // Contents holds 8192 zeros, two hex digits for each of 4096 reserved bytes. They fill 1001 to
  // 9192, the closing bracket sits at 9193, and the end offset 9194 is one past it.
  bytes.replace(1001, 9194 - 1002, std::string(9194 - 1002, '0'));
  bytes[9193] = '>';
  ISmartPtr<IStream> out = MakeData(bytes);
  out->Seek(0, SeekFromEnd);
  return out;
}

IDictionary* SignatureDictionary(CTestDom& dom, CFixedSigner** signer, uint32_t reserved, std::string block) {
  IDictionary* sig = dom.Factory()->CreateDictionary(nullptr, false);
  ISmartPtr<CFixedSigner> made = MakeRef<CFixedSigner>(reserved, std::move(block));
  *signer = made.Get();
  // Detach hands the reference over to the dictionary, so the caller's raw signer pointer is only
  // usable while the dictionary keeps the signer. It has to be read before Detach empties the
  // smart pointer.
  sig->SetDocObject(made.Detach());
  sig->SetFlags(FlagIndirect);
  return sig;
}

TEST(PDFStreamWriter, FinishWritesByteRangeAndSignature) {
  CTestDom dom;
  CFixedSigner* signer = nullptr;
  IDictionary* sig = SignatureDictionary(dom, &signer, 4096, std::string("\x01\xAB\xFF", 3));
  ISmartPtr<IStream> out = SignedFileImage(40);
  {
    CPDFStreamWriter writer(out, sig, true, nullptr);
    // Constructing the writer already prepares the signer once and marks the dictionary as
    // modified, before anything is written.
    EXPECT_EQ(signer->prepared, 1);
    EXPECT_TRUE(sig->GetFlags() & FlagModified);
    EXPECT_EQ(writer.GetSignatureDictionary(), sig);
    writer.SetSignaturePlaceholders(1000, 9194, 500);
    writer.Finish();
    EXPECT_EQ(out->GetPosition(), 20000u) << "left at the end of the file";
  }
  const std::string text = StreamText(out.Get());
  // The two ranges cover everything around Contents: 1000 bytes from 0, and 20000 - 9194 = 10806
  // bytes from 9194. The text takes 17 characters and 23 blanks fill the rest of the 40, so the
  // file length does not change.
  EXPECT_EQ(text.substr(500, 41), "0 1000 9194 10806" + std::string(23, ' ') + "]");
  // The signature 01 AB FF becomes six uppercase hex digits, and the zeros after it stay as
  // padding.
  EXPECT_EQ(text.substr(1000, 10), "<01ABFF000");
  EXPECT_EQ(text[9193], '>');
  EXPECT_EQ(text.size(), 20000u);
  EXPECT_EQ(signer->signedRange, (std::pair<uint64_t, uint64_t>{1000, 9194}));
  EXPECT_EQ(sig->GetFlags() & (FlagModified | FlagCreated), 0) << "a finished signature is settled";
}

TEST(PDFStreamWriter, SignatureThatCannotBeStoredFailsTheSave) {
  struct Case {
    const char* name;
    std::string block;
    uint32_t room;
    int32_t error;
  };
  // Each case breaks one limit: an empty signature, 4097 bytes that need 8194 digits where 8192
  // fit, and a ByteRange text of 17 characters in a room of 10.
  const Case cases[] = {
      {"no signature bytes", "", 40, ErrorCryptoEngine},
      {"larger than Contents", std::string(4097, '\x5A'), 40, ErrorOutOfRange},
      {"byte range larger than its room", "\x01", 10, ErrorOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDom dom;
    CFixedSigner* signer = nullptr;
    IDictionary* sig = SignatureDictionary(dom, &signer, 4096, c.block);
    ISmartPtr<IStream> out = SignedFileImage(c.room);
    const std::string before = StreamText(out.Get());
    // The writer must start at the end of the image, whatever position reading the text left
    // behind.
    out->Seek(0, SeekFromEnd);
    {
      CPDFStreamWriter writer(out, sig, true, nullptr);
      writer.SetSignaturePlaceholders(1000, 9194, 500);
      try {
        writer.Finish();
        ADD_FAILURE() << "the save reported success";
      } catch (const IException& e) {
        EXPECT_EQ(e.GetCode(), c.error);
      }
    }
    const std::string after = StreamText(out.Get());
    // Only bytes from 1000 on are compared, so this makes no statement about the ByteRange room at
    // 500, which comes earlier in the file.
    EXPECT_EQ(after.substr(1000), before.substr(1000)) << "Contents and what follows stay untouched";
    EXPECT_TRUE(sig->GetFlags() & FlagModified) << "an unsigned signature is written again by the next save";
  }
}

TEST(PDFStreamWriter, FinishWithoutSignatureOnlyFlushes) {
  ISmartPtr<IStream> out = NewMemory();
  CPDFStreamWriter writer(out, nullptr, true, nullptr);
  writer.WriteToken("%%EOF", true);
  writer.Finish();
  // The writer is still alive here, so the text can only have arrived through Finish and not
  // through the destructor.
  EXPECT_EQ(StreamText(out.Get()), "%%EOF");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
