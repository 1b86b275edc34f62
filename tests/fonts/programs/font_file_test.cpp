// The program bytes a font holds: a view of the stream's buffer or a private copy, the range
// clamped to the stream, and the bytes written back as read.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/fonts/programs/font_test_support.h"
#include "tests/foundation/plain_stream.h"

namespace TQ::FontTests {
namespace {

// A program that only holds bytes.
class CBytesProgram final : public CFontFile {
 public:
  CBytesProgram(IStream* stream, bool privateCopy, uint64_t offset, uint32_t length)
      : CFontFile(stream, privateCopy, offset, length) {}
  bool IsValid() override { return m_length != 0; }
  int32_t GetFormat() override { return FontFormatCFF; }
  void GetFamilyName(WString&) override {}
  void GetPostScriptName(WString&) override {}
  uint16_t GlyphIdFromName(uint32_t, const char*, const char16_t*) override { return 0; }
  uint16_t GlyphIdFromCode(uint32_t, bool) override { return 0; }
  uint16_t GetGlyphCount() override { return 0; }
  bool BuildGlyph(uint32_t, IGlyphBuilder*, double) override { return false; }
  double GetAdvanceWidth(uint32_t) override { return 0; }

  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_data, m_data + m_length); }
  const uint8_t* Data() const { return m_data; }
};

std::vector<uint8_t> Written(IFontFile* font, bool embed) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ISmartPtr<IStream> holder = out;
  if (embed)
    font->WriteFontProgram(holder, nullptr, nullptr);
  else
    font->CopyFontProgram(holder);
  EXPECT_FALSE(holder);
  std::vector<uint8_t> bytes(out->GetSize());
  out->Rewind();
  if (!bytes.empty()) out->Read(bytes.data(), uint32_t(bytes.size()));
  return bytes;
}

TEST(FontFile, ProgramRangesAreClampedToTheStream) {
  const std::vector<uint8_t> source = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    const char* what;
    uint64_t offset;
    uint32_t length;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"whole stream", 0, 0, source},
      {"a window", 2, 3, {2, 3, 4}},
      {"length 0: to the end", 7, 0, {7, 8, 9}},
      {"length past the end: to the end", 8, 100, {8, 9}},
      {"offset past the end: nothing", 50, 4, {}},
  };
  for (const Case& c : cases) {
    for (bool privateCopy : {false, true}) {
      for (bool buffered : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (privateCopy ? ", private copy" : "") +
                     (buffered ? "" : ", no buffer"));
        ISmartPtr<IStream> stream =
            buffered ? StreamOf(source) : ISmartPtr<IStream>(Testing::CPlainStream::Create(source));
        ISmartPtr<CBytesProgram> font = MakeRef<CBytesProgram>(stream.Get(), privateCopy, c.offset, c.length);
        EXPECT_EQ(font->Bytes(), c.bytes);
        // A view uses the stream's own memory; a copy lives in a stream of the font's own.
        if (!c.bytes.empty()) {
          EXPECT_EQ(font->GetStream() == stream.Get(), buffered && !privateCopy);
        }
        EXPECT_EQ(Written(font.Get(), false), c.bytes);
        EXPECT_EQ(Written(font.Get(), true), c.bytes);
      }
    }
  }
}

TEST(FontFile, CopiesWriteTheBytesAsRead) {
  // A reader that changes its private copy (as Type 1 decryption does) still writes the source.
  ISmartPtr<IStream> stream = StreamOf({10, 11, 12, 13});
  ISmartPtr<CBytesProgram> font = MakeRef<CBytesProgram>(stream.Get(), true, 1, 2);
  const_cast<uint8_t*>(font->Data())[0] = 99;
  EXPECT_EQ(font->Bytes(), (std::vector<uint8_t>{99, 12}));
  EXPECT_EQ(Written(font.Get(), false), (std::vector<uint8_t>{11, 12}));
  EXPECT_EQ(font->GetLineHeight(10), 10);  // no ascent or descent: never below the size
  EXPECT_EQ(font->GetVerticalGlyph(7), 7);
  EXPECT_TRUE(font->IsEmbedded());
}

TEST(FontProgram, OneProgramAnswersAlikeOnManyThreadsAtOnce) {
  // The first name lookups build each reader's name map: threads that arrive together must all
  // see it whole (the post names of a TrueType font, the charset names of a CFF font).
  const char* const names[] = {"A", "Euro", "zero", "Aacute", "uni0400", "space", "ampersand", "notthere"};
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"}) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::vector<uint16_t> expected;
    {
      ISmartPtr<IFontFile> alone = OpenFont(bytes);
      ASSERT_TRUE(alone);
      for (const char* name : names) expected.push_back(alone->GlyphIdFromName(0, name, nullptr));
    }
    for (int round = 0; round < 5; ++round) {
      ISmartPtr<IFontFile> shared = OpenFont(bytes);
      std::vector<std::vector<uint16_t>> found(8);
      std::vector<std::thread> threads;
      for (auto& result : found) {
        threads.emplace_back([&shared, &result, &names] {
          for (const char* name : names) result.push_back(shared->GlyphIdFromName(0, name, nullptr));
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (const auto& result : found) EXPECT_EQ(result, expected);
    }
  }
}

}  // namespace
}  // namespace TQ::FontTests
