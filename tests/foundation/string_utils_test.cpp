/*
 * Exercises text, stream and digest helpers by running tables of inputs through them and comparing
 * the results with fixed values. Stream functions get their input from two sources: a memory
 * stream, and a double that returns short reads and can overstate its size, so the same bytes must
 * give the same result by either path. Break classification is checked against a fake locale with
 * fixed answers. Narrow and Hex turn wide text and raw bytes into plain strings that a failure
 * message can print. The tests share no state, but inside a test the order of calls often matters,
 * because counters, stream positions and digest objects carry over from one check to the next.
 */
#include "engine/foundation/text/string_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/foundation/text/unique_name.h"
#include "engine/os/locale.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

// Keeps one output character per UTF-16 unit, with a question mark for units from 0x80 up. That
// loses information, so checks on non-ASCII text compare WString values directly instead of going
// through here.
std::string Narrow(const WString& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return std::string(out);
}

// Writes two lowercase digits per byte, high half first, so 0xD4 becomes d4. The loop variable is
// unsigned because a negative char would index before the digit table.
std::string Hex(const AString& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

using ::TQ::Testing::ErrorOf;

// A stream without memory of its own that hands out at most `step` bytes per read and may
// claim more bytes than it has, as pipes and damaged files do.
class CTrickleStream final : public CRefCounter<IStream> {
 public:
  // The claimed size is independent of the data length; GetSize and Seek go by the claim, while
  // Read goes by the data.
  CTrickleStream(std::string data, uint32_t step, uint64_t claimedSize)
      : m_data(std::move(data)), m_step(step), m_size(claimedSize) {}

  uint64_t GetSize() override { return m_size; }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override {
    // The inner min keeps the subtraction from wrapping when the position lies beyond the real
    // data, which Seek permits up to the claimed size. With the data abc and a step of 2,
    // successive reads return 2, 1 and then 0 bytes.
    const size_t n = std::min<size_t>({count, m_step, m_data.size() - std::min(m_position, m_data.size())});
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  uint64_t GetPosition() override { return m_position; }
  // Only seeks from the start move the position; other modes are ignored. The limit is the claimed
  // size, not the length of the data.
  void Seek(const uint64_t& offset, int32_t mode) override {
    if (mode == SeekFromStart) m_position = std::min<uint64_t>(offset, m_size);
  }
  void SetSize(const uint64_t&) override {}
  uint64_t CopyTo(IStream*, uint64_t) override { return 0; }
  // Offers no direct memory, so a consumer has to obtain the bytes through Read.
  uint8_t* GetBuffer(uint64_t& count, const uint64_t&) override {
    count = 0;
    return nullptr;
  }

 private:
  std::string m_data;
  uint32_t m_step;
  uint64_t m_size;
  size_t m_position = 0;
};

ISmartPtr<IStream> Trickle(std::string data, uint32_t step, uint64_t claimedSize) {
  return ISmartPtr<IStream>(MakeRef<CTrickleStream>(std::move(data), step, claimedSize).Get());
}

// The rewind puts the position back at the first byte after writing. Readers that start from the
// current position would otherwise find nothing left.
ISmartPtr<IStream> Memory(const std::string& data) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data.data(), static_cast<uint32_t>(data.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// A locale that classifies only what the test tells it; everything else is unanswered.
class CFakeLocale final : public CRefCounter<OS::ILocale> {
 public:
  // With answers set to false, GetCharTypes reports failure and leaves the caller's array alone,
  // which drives callers into their fallback.
  explicit CFakeLocale(bool answers) : m_answers(answers) {}
  bool SelectLocale(const char16_t*) override { return false; }
  ISmartPtr<IStr> GetName() override { return {}; }
  void SetLcid(uint32_t) override {}
  ISmartPtr<IStr> GetCurrencySymbol(uint32_t) override { return {}; }
  ISmartPtr<IStr> GetNumberSymbol(uint32_t) override { return {}; }
  ISmartPtr<IStr> GetMonthName(uint32_t, bool) override { return {}; }
  ISmartPtr<IStr> GetDayName(uint32_t, bool) override { return {}; }
  ISmartPtr<IStr> GetMeridiemName(uint32_t) override { return {}; }
  ISmartPtr<IStr> GetEraName(int32_t) override { return {}; }
  ISmartPtr<IStr> GetNumberPattern(uint32_t) override { return {}; }
  ISmartPtr<IStr> GetDatePattern(uint32_t) override { return {}; }
  ISmartPtr<IStr> GetTimePattern(uint32_t) override { return {}; }
  void FormatDate(WString&, const OS::SystemTime&, const char16_t*) override {}
  int32_t GetDaysInMonth(const OS::SystemTime&) override { return 0; }
  int32_t GetFirstDayOfWeek() override { return 0; }
  int32_t GetWeekdayOfMonthStart(const OS::SystemTime&) override { return 0; }
  int32_t GetDayOfWeek(const OS::SystemTime&) override { return 0; }
  int32_t GetWeekOfMonth(const OS::SystemTime&) override { return 0; }
  uint32_t GetDayOfYear(const OS::SystemTime&) override { return 0; }
  ISmartPtr<IStr> GetTimeZoneName() override { return {}; }
  // Grows the array only when it holds fewer than count entries. A longer array keeps its length
  // and has just its first count entries overwritten.
  bool GetCharTypes(const char16_t* text, uint32_t count, tq_array<uint16_t>& types) override {
    if (!m_answers) return false;
    if (types.Count() < count) {
      types.Resize(count, true);
      types.SetCount(count);
    }
    for (uint32_t i = 0; i < count; ++i) types[i] = Classify(text[i]);
    return true;
  }
  int32_t GetLcidForLanguage(uint16_t) override { return 0; }

 private:
  // Characters not listed count as left-to-right letters, including line feed and the closing
  // brackets. The break class test relies on this to tell the locale's answer from the built-in
  // rules.
  static uint16_t Classify(char16_t c) {
    switch (c) {
      case u'+':
        return OS::CharLayoutEuropeanSeparator;
      case u',':
        return OS::CharLayoutCommonSeparator;
      case u'\t':
        return OS::CharLayoutSegmentSeparator;
      case u' ':
        return OS::CharLayoutWhiteSpace;
      case u'5':
        return OS::CharLayoutEuropeanNumber;
      default:
        return OS::CharLayoutLeftToRight;
    }
  }
  bool m_answers;
};

TEST(TextBuffer, GetTextDropsOneTrailingBlankAndTerminates) {
  CTextBuffer empty;
  EXPECT_STREQ(reinterpret_cast<const char*>(empty.GetText()), "");
  EXPECT_EQ(empty.Data(), nullptr);  // nothing allocated for the empty text

  // The flag asks Append to add a blank after the piece. GetText removes a single blank at the end
  // whether it came from the flag or from the text, so "a" with two blanks keeps one of them.
  struct Case {
    const char16_t* pieces;
    bool blank;
    const char* text;
  } cases[] = {{u"a b", true, "a b"}, {u"", true, ""}, {u"a  ", false, "a "}, {u"abc", false, "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CTextBuffer b;
    b.Append(c.pieces, c.blank);
    const char16_t* text = b.GetText();
    EXPECT_EQ(Narrow(WString(text)), c.text);
    // Count is read after GetText because that call adds the terminator: "a " gives 2 + 1 = 3. The
    // large buffer below is counted before GetText and so shows exactly 1000 * 3 = 3000.
    EXPECT_EQ(b.Count(), std::strlen(c.text) + 1);  // the terminator is counted
  }

  // Growth follows the array's rule; a long text survives several reallocations.
  CTextBuffer big;
  for (int i = 0; i < 1000; ++i) big.Append(u"xyz", false);
  EXPECT_EQ(big.Count(), 3000u);
  WString expected;
  for (int i = 0; i < 1000; ++i) expected += u"xyz";
  EXPECT_EQ(WString(big.GetText()), expected);
}

// Each name is the base followed by the counter's value, and the counter then moves on for both
// generators. Four names drawn from 1 use up 1 to 4 and leave 5.
TEST(UniqueNames, GeneratorsSharingACounterNeverRepeat) {
  const WString base = u"Im";
  int32_t counter = 1;
  CUniqueName first(&base, &counter);
  CUniqueName second(&base, &counter);
  EXPECT_EQ(Narrow(first.GetName()), "Im1");
  EXPECT_EQ(Narrow(second.GetName()), "Im2");
  EXPECT_EQ(Narrow(first.Next()), "Im3");
  EXPECT_EQ(Narrow(second.Next()), "Im4");
  EXPECT_EQ(counter, 5);

  const AString narrowBase = "F";
  // Negative numbers keep their sign in the name, and zero is not skipped, so the sequence runs
  // F-1, F0, F1.
  int32_t narrowCounter = -1;
  CUniqueNameA a(&narrowBase, &narrowCounter);
  CUniqueNameA b(&narrowBase, &narrowCounter);
  EXPECT_EQ(a.GetName(), AString("F-1"));
  EXPECT_EQ(b.GetName(), AString("F0"));
  EXPECT_EQ(a.Next(), AString("F1"));

  int32_t top = INT32_MAX;
  CUniqueNameA last(&narrowBase, &top);
  EXPECT_EQ(last.GetName(), AString("F2147483647"));
  EXPECT_EQ(last.Next(), AString("F-2147483648"));  // wraps, no overflow

  // Both pointers are required: a null base and a null counter each raise ErrorInvalidParam from
  // the constructor.
  EXPECT_EQ(ErrorOf([&] { CUniqueName bad(nullptr, &counter); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { CUniqueNameA bad(&narrowBase, nullptr); }), ErrorInvalidParam);
}

TEST(StringOps, TrimTakesExtraCharactersLiterally) {
  // Whitespace is trimmed along with the extra characters, and each function touches one end only.
  // In the first row TrimLeft removes the blank, tab and dot before a, while TrimRight removes
  // everything after b. In the row with [:alph] the extras are seven single characters; q is not
  // among them, so TrimRight changes nothing there, whereas a letter class would have removed q
  // too.
  struct Case {
    const char16_t* text;
    const char16_t* extra;
    const char* left;
    const char* right;
  } cases[] = {
      {u" \t.a.b. .\r\n", u".", "a.b. .\r\n", " \t.a.b"},
      {u"..x", u"", "..x", "..x"},
      // Characters that mean something in a bracket expression are just characters.
      {u"]]x]", u"]", "x]", "]]x"},
      {u"^\\x\\^", u"\\^", "x\\^", "^\\x"},
      {u"a-zMa-z", u"a-z", "Ma-z", "a-zM"},
      {u"[:alpha:]q", u"[:alph]", "q", "[:alpha:]q"},
      {u"", u".", "", ""},
      {u"   ", u"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text) + " / " + Narrow(c.extra));
    EXPECT_EQ(Narrow(TrimLeft(c.text, c.extra)), c.left);
    EXPECT_EQ(Narrow(TrimRight(c.text, c.extra)), c.right);
  }
}

TEST(StringOps, WideningNarrowingAndCase) {
  // Widening sign-extends each byte, so 0x80 becomes 0xFF80 and 0xFF becomes 0xFFFF. Narrowing
  // keeps the low byte, which restores the original bytes and also turns 0x4E41 and 0x0142 into A
  // and B.
  const AString bytes("A\x80\xff", 3);
  const WString wide = StringToWString(bytes);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[0], u'A');
  EXPECT_EQ(wide[1], u'\xFF80');
  EXPECT_EQ(wide[2], u'\xFFFF');
  EXPECT_EQ(WStringToNarrowTruncate(wide), bytes);
  EXPECT_EQ(WStringToNarrowTruncate(u"\x4E41\x0142"), AString("AB"));

  EXPECT_EQ(Narrow(WStringToLower(u"MiXeD 1-Z")), "mixed 1-z");
  EXPECT_EQ(Narrow(WStringToUpper(u"MiXeD 1-z")), "MIXED 1-Z");
  EXPECT_EQ(WStringToUpper(u"\xD83D\xDE00"), WString(u"\xD83D\xDE00"));  // surrogates untouched

  EXPECT_TRUE(WStringEquals(u"a\0b", u"a\0b"));
  // The explicit length of 3 keeps the embedded zero in both strings. They differ only after it,
  // so a comparison that stopped at the zero would call them equal.
  EXPECT_FALSE(WStringEquals(WString(u"a\0b", 3), WString(u"a\0c", 3)));
  EXPECT_FALSE(WStringEquals(u"ab", u"abc"));
  EXPECT_EQ(Narrow(WStringConcatCStr(u"pre", u"fix")), "prefix");
  // A null first piece counts as empty text.
  EXPECT_EQ(Narrow(WStringConcatCStr(nullptr, u"fix")), "fix");
}

TEST(StringOps, CharacterClasses) {
  const std::string delimiters = "()*+,-./:;<=>?[\\]^{|}~";
  for (char16_t c = 0; c < 0x180; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    // Everything up to 0x21, the exclamation mark, is a delimiter. Above that only the listed
    // ASCII punctuation is, which leaves out quotes, #, $, %, &, @, the underscore and the
    // backquote. The 0x80 test must precede the cast, since 0x128 cut to one byte would be 0x28
    // and be found as an opening parenthesis.
    const bool expected =
        c <= 0x21 || (c < 0x80 && delimiters.find(static_cast<char>(c)) != std::string::npos);
    EXPECT_EQ(IsTokenDelimiter(c), expected);
  }
  // A sign-extended 0xA0 arrives as 0xFFA0, far above the range of the loop, and is no delimiter
  // either.
  EXPECT_EQ(IsTokenDelimiter(static_cast<char16_t>(static_cast<signed char>('\xA0'))), false);

  for (char16_t c : {u'!', u'.', u'?'}) EXPECT_TRUE(IsSentenceEnd(c));
  for (char16_t c : {u',', u';', u'a', u'\x3002'}) EXPECT_FALSE(IsSentenceEnd(c));

  ISmartPtr<CFakeLocale> locale = MakeRef<CFakeLocale>(true);
  ISmartPtr<CFakeLocale> mute = MakeRef<CFakeLocale>(false);
  // Closing brackets give 2 whatever the locale says. For the rest a successful answer decides:
  // separators give 2, a blank 1, anything else 0. When the locale fails or is null, whitespace
  // gives 1 and the others 0, so line feed changes from 0 to 1 and tab from 2 to 1.
  struct Case {
    char16_t c;
    int32_t withLocale;
    int32_t withoutAnswer;
  } cases[] = {
      {u')', 2, 2},  {u']', 2, 2}, {u'}', 2, 2}, {u'>', 2, 2}, {u'+', 2, 0},  {u',', 2, 0},
      {u'\t', 2, 1}, {u' ', 1, 1}, {u'5', 0, 0}, {u'a', 0, 0}, {u'\n', 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(CharBreakClass(locale.Get(), c.c), c.withLocale);
    EXPECT_EQ(CharBreakClass(mute.Get(), c.c), c.withoutAnswer);
    EXPECT_EQ(CharBreakClass(nullptr, c.c), c.withoutAnswer);
  }
}

TEST(StringOps, ByteOrderMarksAndByteSearch) {
  // A code page of 0 means that no complete mark was found. Truncated marks fall under this, as
  // does empty input, where data() may be null and the length has to decide.
  struct Bom {
    std::vector<uint8_t> bytes;
    uint32_t codePage;
  } boms[] = {
      {{0xFE, 0xFF, 0x00}, 1201}, {{0xFF, 0xFE}, 1200}, {{0xEF, 0xBB, 0xBF}, 65001},
      {{0xEF, 0xBB}, 0},          {{0xFE}, 0},          {{}, 0},
      {{0x41, 0x42, 0x43}, 0},
  };
  for (const Bom& c : boms) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(DetectBOMCodePage(c.bytes.data(), c.bytes.size()), c.codePage);
  }

  // In these nine bytes eexec occupies indexes 1 to 5. A match begun at index 0 fails on its third
  // byte, and the search must resume at index 1 to find the real one. The last argument selects
  // the position after the match instead of its start, hence 1 or 6; for xy at the end that is one
  // past the range, 9.
  const uint8_t* text = reinterpret_cast<const uint8_t*>("eeexec xy");
  EXPECT_EQ(FindBytes(text, 9, "eexec", false), text + 1);  // a partial match hides nothing
  EXPECT_EQ(FindBytes(text, 9, "eexec", true), text + 6);
  EXPECT_EQ(FindBytes(text, 9, "xy", true), text + 9);
  EXPECT_EQ(FindBytes(text, 8, "xy", false), nullptr);  // must lie wholly inside the range
  EXPECT_EQ(FindBytes(text, 9, "exe", false), text + 2);
  // An empty pattern matches nowhere, rather than at the start of the range.
  EXPECT_EQ(FindBytes(text, 9, "", false), nullptr);
  EXPECT_EQ(FindBytes(text, 0, "e", false), nullptr);
  // Bytes above 0x7F must compare equal even where char is signed.
  const uint8_t high[] = {0x10, 0xFF, 0xFE};
  EXPECT_EQ(FindBytes(high, 3, "\xff\xfe", false), high + 1);
}

TEST(StringOps, MediaTypeLists) {
  struct Case {
    const char16_t* list;
    const char16_t* type;
    bool found;
  } cases[] = {
      {u"image/*, text/html", u"Text/HTML; charset=utf-8", true},
      {u"image/*, text/html", u"image/png", true},
      {u"image/* ,\ttext/html", u" text/html ", true},
      {u"text/plain", u"text/html", false},
      {u"*/*", u"application/x-anything", true},
      {u"*/*", u"noslash", false},
      {u"text", u"text/plain", false},
      {u"text/plain,", u"text/plain", true},
      {u",,*/html", u"text/html", true},
      {u"", u"text/plain", false},
      {u"text/plain", u"", false},
      {u"text/plain", u";text/plain", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.list) + " | " + Narrow(c.type));
    EXPECT_EQ(MediaTypeInList(c.list, c.type), c.found);
  }
}

TEST(StreamText, ReadsWholeStreamsThroughShortReads) {
  const std::string data = "%PDF-1.7 some bytes\x00\xff!";
  EXPECT_EQ(ReadStreamAsString(Trickle(data, 3, data.size()).Get()), AString(data.data(), data.size()));
  // A stream that claims more than it has gives what it has, nothing made up.
  EXPECT_EQ(ReadStreamAsString(Trickle("abc", 2, 1000).Get()), AString("abc"));
  ISmartPtr<IStream> memory = Memory("hello");
  // Moving to offset 3 first would leave only "lo" for a reader that did not rewind.
  memory->Seek(3, SeekFromStart);
  EXPECT_EQ(ReadStreamAsString(memory.Get()), AString("hello"));  // rewound first
  // An empty stream is a valid input here and gives an empty string, while ReadStreamAsWString
  // raises ErrorInvalidUse for it.
  EXPECT_EQ(ReadStreamAsString(Memory("").Get()), AString());
  EXPECT_EQ(ErrorOf([] { ReadStreamAsString(nullptr); }), ErrorInvalidParam);
}

TEST(StreamText, WideTextFromStreamsWithAndWithoutMarks) {
  // The UTF-16 rows need an explicit length of 6 because their text contains zero bytes. A mark is
  // consumed and never becomes part of the text, so a stream with nothing but a mark yields empty
  // text and no error.
  struct Case {
    std::string bytes;
    uint32_t codePage;
    const char* text;
  } cases[] = {
      {"\xEF\xBB\xBFQ=1", 65001, "Q=1"},
      {std::string("\xFF\xFEh\0i\0", 6), 1200, "hi"},
      {std::string("\xFE\xFF\0h\0i", 6), 1201, "hi"},
      {"plain", 65001, "plain"},
      {"\xEF\xBB\xBF", 65001, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Narrow(ReadStreamAsWString(Memory(c.bytes).Get(), c.codePage)), c.text);
    // Reads of 2 bytes split the three-byte UTF-8 mark, so it can only be recognised once the
    // pieces are joined.
    EXPECT_EQ(Narrow(ReadStreamAsWString(Trickle(c.bytes, 2, c.bytes.size()).Get(), c.codePage)), c.text);
  }
  // Without a code page the system detects one; a UTF-8 mark settles it.
  const std::string marked = "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" + std::string("e");
  // In marked, the last e is a separate literal because the escape \x9F would otherwise take it in
  // as another hex digit.
  EXPECT_EQ(ReadStreamAsWString(Memory(marked).Get()), WString(u"Gr\u00FC\u00DFe"));
  // A short stream reads what it has.
  EXPECT_EQ(Narrow(ReadStreamAsWString(Trickle("abc", 1, 10).Get(), 65001)), "abc");

  // Having no bytes to read is an error, whatever the reason: an empty stream, a position already
  // at the end, or a claimed size with nothing behind it. The second case also shows that reading
  // starts at the current position, unlike ReadStreamAsString, which rewinds.
  EXPECT_EQ(ErrorOf([] { ReadStreamAsWString(Memory("").Get(), 65001); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([] {
              ISmartPtr<IStream> s = Memory("abc");
              s->Seek(3, SeekFromStart);
              ReadStreamAsWString(s.Get(), 65001);
            }),
            ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([] { ReadStreamAsWString(Trickle("", 1, 10).Get(), 65001); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([] { ReadStreamAsWString(nullptr); }), ErrorInvalidParam);
}

TEST(Digests, MD5OfBytesAndStreams) {
  // The inputs run from nothing to 80 bytes, which is more than one 64-byte MD5 block. All four
  // routes, over an array, raw memory and both kinds of stream, must agree on the digest.
  struct Case {
    std::string input;
    const char* md5;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    tq_array<uint8_t> bytes;
    bytes.Append(reinterpret_cast<const uint8_t*>(c.input.data()), static_cast<uint32_t>(c.input.size()));
    EXPECT_EQ(Hex(BytesMD5(bytes)), c.md5);
    EXPECT_EQ(Hex(Encoders::CEncoderMD5::Digest(c.input.data(), c.input.size())), c.md5);
    EXPECT_EQ(Hex(StreamMD5(Memory(c.input).Get())), c.md5);
    EXPECT_EQ(Hex(StreamMD5(Trickle(c.input, 7, c.input.size()).Get())), c.md5);
  }
  // A null stream gives an empty string, not an error and not the digest of empty input.
  EXPECT_EQ(StreamMD5(nullptr), AString());

  // Larger than one transfer chunk, read from its start wherever the stream stands.
  std::string big(200000, '\0');
  // The shifted term makes neighbouring 512-byte blocks differ: byte 0 is 0 and byte 512 is 3584 +
  // 1, which is 1 modulo 256. Chunks hashed twice or in the wrong order therefore change the
  // digest.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 9));
  const AString expected = Encoders::CEncoderMD5::Digest(big.data(), big.size());
  ISmartPtr<IStream> trickle = Trickle(big, 5000, big.size());
  trickle->Seek(12345, SeekFromStart);
  EXPECT_EQ(StreamMD5(trickle.Get()), expected);
  EXPECT_EQ(StreamMD5(Memory(big).Get()), expected);

  // The digest object starts over after Finish.
  Encoders::CEncoderMD5 md5;
  // Two updates must equal one pass over abc, the third row of the table above.
  md5.Update("ab", 2);
  md5.Update("c", 1);
  AString digest;
  md5.Finish(digest);
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
  // No Update comes between the two Finish calls, so this is the digest of empty input.
  md5.Finish(digest);
  EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace TQ
