/*
 * Checks the system tools' text conversion between code page bytes and UTF-16, and their guess at
 * the code page of unlabelled bytes. The tests go through the shared system tools instance by way
 * of Decode and Encode, which pass explicit lengths. Tables of cases cover decoding alone, round
 * trips, and exact results for ill-formed UTF-8 and for controls. The last test encodes known
 * texts first and then asks the detector to name the code page they were written in.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/os/multi_language.h"
#include "engine/os/system_tools.h"

namespace TQ::OS {
namespace {

ISystemTools& Tools() { return *CSystemTools::Instance(); }

WString Wide(const char16_t* text) { return WString(text); }

// The length is a count of bytes, so zeros inside the input are text and do not end it; the UTF-16
// rows need this.
WString Decode(const std::string& bytes, uint32_t codePage) {
  return Tools().MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()), codePage);
}

// The length counts UTF-16 units, not characters: U+1F600 is a surrogate pair and adds two.
AString Encode(const WString& text, uint32_t codePage) {
  return Tools().WideToMultiByte(text.data(), static_cast<int32_t>(text.size()), codePage);
}

// These rows are checked in one direction only, because some cannot be turned back: a substitute
// no longer tells which byte it replaced.
TEST(CodePageTest, BytesDecodeToTheCharactersOfEachCodePage) {
  struct Case {
    uint32_t codePage;
    std::string bytes;
    WString text;
  };
  // Code page 0 is expected to read 0x80 as 1252 does, as the euro sign. In the first 65001 row C3
  // opens a two-byte sequence that 28 cannot continue, so C3 alone becomes U+FFFD and 28 stays a
  // parenthesis. The UTF-16 rows give std::string a length, since a plain literal would end at its
  // first zero and the 1201 row would be empty.
  const Case cases[] = {
      {932, "\x82\xA0", Wide(u"\u3042")},
      {936, "\xC4\xE3", Wide(u"\u4F60")},
      {949, "\xB0\xA1", Wide(u"\uAC00")},
      {950, "\xA4\x40", Wide(u"\u4E00")},
      {1251, "\xC0", Wide(u"\u0410")},
      {0, "\x80", Wide(u"\u20AC")},
      {1252, "\x80", Wide(u"\u20AC")},
      {1252, "\x81", Wide(u"\u0081")},  // unassigned in 1252: kept as the C1 control
      {10000, "\x8A", Wide(u"\u00E4")},
      {20866, "\xC1", Wide(u"\u0430")},
      {65001, "\xC3\x28", Wide(u"\uFFFD(")},
      {65001, "\xEF\xBB\xBF\x41", Wide(u"\uFEFFA")},   // the byte-order mark is kept
      {1200, std::string("A\0B\0C", 5), Wide(u"AB")},  // odd last byte ignored
      {1201, std::string("\0A\0B", 4), Wide(u"AB")},
      {4711, "abc", WString()},  // unknown code page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
    EXPECT_EQ(Decode(c.bytes, c.codePage), c.text);
  }
}

TEST(CodePageTest, EveryCodePageTheEngineUsesRoundTrips) {
  struct Case {
    uint32_t codePage;
    const char16_t* text;
  };
  // Each text must lie wholly within its code page and hold no question mark, or the substitute
  // check in the loop would fail on a correct conversion.
  const Case cases[] = {
      {0, u"Gr\u00FC\u00DFe \u20AC"},
      {65001, u"\u00E4\u4E00\U0001F600"},
      {1250, u"\u0141\u00F3d\u017A"},
      {1251, u"\u041F\u0440\u0438"},
      {1252, u"caf\u00E9"},
      {1253, u"\u0391\u03B2"},
      {1254, u"\u011F\u0130"},
      {1255, u"\u05D0\u05D1"},
      {1256, u"\u0639\u0631"},
      {1257, u"\u0101\u0113"},
      {1258, u"\u0111\u20AB"},
      {874, u"\u0E01\u0E02"},
      {932, u"\u3042\u30A2\u6F22"},
      {936, u"\u4F60\u597D"},
      {949, u"\uAC00\uD55C"},
      {950, u"\u4E00\u4E2D"},
      {866, u"\u0416\u2591"},
      {10000, u"\u00E4\u00F1"},
      {20866, u"\u0430\u0416"},
      {21866, u"\u0456\u0491"},
      {28591, u"\u00E9"},
      {28592, u"\u0141"},
      {28595, u"\u0416"},
      {28597, u"\u03B1"},
      {28598, u"\u05D0"},
      {38598, u"\u05D0"},
      {28599, u"\u011F"},
      {50220, u"\u3042"},
      {50225, u"\uAC00"},
      {51932, u"\u3042"},
      {51949, u"\uAC00"},
      {54936, u"\u4F60\U00020000"},
      {12000, u"x\U0001F600"},
      {12001, u"x"},
      {20420, u"\u0639"},
      {20424, u"\u05D0"},
      {50227, u"\u4F60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
    const WString text(c.text);
    const AString bytes = Encode(text, c.codePage);
    // An empty result would pass the search for a question mark below, so it is ruled out first;
    // the assertion also ends the test, leaving the later code pages untried.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find('?'), AString::npos);
    EXPECT_EQ(Tools().MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()), c.codePage), text);
  }
}

TEST(CodePageTest, EncodingReplacesWhatTheCodePageLacksAndRefusesUtf16Targets) {
  // One missing character costs one question mark and its neighbours stay in place.
  EXPECT_EQ(Encode(Wide(u"a\u3042b"), 1252), AString("a?b"));
  EXPECT_EQ(Encode(Wide(u"\u4E00x"), 1251), AString("?x"));
  // A null text with a positive length, and a real text of length zero, both give an empty result.
  EXPECT_EQ(Tools().WideToMultiByte(nullptr, 3, 1252), AString());
  EXPECT_EQ(Tools().WideToMultiByte(u"abc", 0, 1252), AString());
  // 1200 and 1201 are accepted as sources when decoding, but as targets they yield nothing.
  EXPECT_EQ(Tools().WideToMultiByte(u"abc", 3, 1200), AString());
  EXPECT_EQ(Tools().WideToMultiByte(u"abc", 3, 1201), AString());
  // A length of -1 has the text measured up to its terminator, which does not appear in the
  // result.
  EXPECT_EQ(Tools().WideToMultiByte(u"abc", -1, 65001), AString("abc"));
}

// UTF-8 and plain ASCII convert without the converter where the result is certain; malformed
// input still gets the converter's substitutes, one per maximal ill-formed part. The East Asian
// code pages keep printable ASCII, while 932's converter swaps three controls.
TEST(CodePageTest, Utf8AndAsciiConvertAsTheConverterDoes) {
  struct Case {
    uint32_t codePage;
    std::string bytes;
    WString text;
  };
  // The count of substitutes depends on how far a sequence was still valid. After E0 the second
  // byte must be A0 to BF, so E0 80 80 breaks at once and each byte gets its own U+FFFD. E4 B8 is
  // a proper beginning, so in E4 B8 41 the two bytes share one and 41 is read again as A.
  const Case decoded[] = {
      {65001, "plain \x01\x1A\x7F", Wide(u"plain \u0001\u001A\u007F")},
      {1252, "plain \x1A", Wide(u"plain \u001A")},
      {65001, "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", Wide(u"\u0080\u07FF\u0800\uFFFF")},
      {65001, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", Wide(u"\U00010000\U0010FFFF")},
      {65001, std::string("a\0b", 3), WString(u"a\0b", 3)},
      {65001, "\xC0\x80", Wide(u"\uFFFD\uFFFD")},                      // overlong
      {65001, "\xE0\x80\x80", Wide(u"\uFFFD\uFFFD\uFFFD")},            // overlong
      {65001, "\xED\xA0\x80", Wide(u"\uFFFD\uFFFD\uFFFD")},            // a surrogate
      {65001, "\xF4\x90\x80\x80", Wide(u"\uFFFD\uFFFD\uFFFD\uFFFD")},  // past U+10FFFF
      {65001, "\xF5\x80", Wide(u"\uFFFD\uFFFD")},
      {65001, "\x80", Wide(u"\uFFFD")},
      {65001, "\xE4\xB8\x41", Wide(u"\uFFFDA")},   // cut short by a new character
      {65001, "a\xF0\x9F\x98", Wide(u"a\uFFFD")},  // cut short by the end
      {932, "MS-Mincho ~\\", Wide(u"MS-Mincho ~\\")},
      {936, "SimSun,Bold", Wide(u"SimSun,Bold")},
      {949, "Gulim", Wide(u"Gulim")},
      {950, "MingLiU", Wide(u"MingLiU")},
      {932, "a\x1A\x1C\x7F", Wide(u"a\u001C\u007F\u001A")},
      {932, "a\x7F", Wide(u"a\uFFFD")},  // the converter's substitute control, which the input lacks
      {950, "a\x1A\x7F", Wide(u"a\u001A\u007F")},
  };
  for (const Case& c : decoded) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", " << c.bytes.size() << " bytes");
    EXPECT_EQ(Decode(c.bytes, c.codePage), c.text);
  }
  // Here the bytes are the expected result and the text is the input. The 932 control row is the
  // inverse of the decoding one: U+001A, U+001C and U+007F become 7F, 1A and 1C. Literals are
  // split before a b because a hex escape would otherwise take it as another digit.
  const Case encoded[] = {
      {1252, "plain \x1A", Wide(u"plain \u001A")},
      {65001, "\xC2\x80\xEF\xBF\xBF\xF0\x9F\x98\x80", Wide(u"\u0080\uFFFF\U0001F600")},
      {65001,
       "a\xEF\xBF\xBD"
       "b",
       Wide(u"a\xD800"
            u"b")},  // a lone surrogate
      {65001, "a\xEF\xBF\xBD", Wide(u"a\xDE00")},
      {932, "MS-Gothic ~\\", Wide(u"MS-Gothic ~\\")},
      {949, "Gulim", Wide(u"Gulim")},
      {932, "a\x7F\x1A\x1C", Wide(u"a\u001A\u001C\u007F")},
  };
  for (const Case& c : encoded) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", " << c.bytes.size() << " bytes");
    EXPECT_EQ(Encode(c.text, c.codePage), AString(c.bytes.data(), c.bytes.size()));
  }
}

// Appends whole copies only, so no multibyte character is cut and the result may run past the
// minimum: the 146 bytes of the Japanese text in 932 become 438 for a minimum of 300. The text
// must not be empty when the minimum is above zero, or the loop would not end.
std::string Repeat(const std::string& text, size_t minimum) {
  std::string result;
  while (result.size() < minimum) result += text;
  return result;
}

TEST(CodePageTest, UnlabelledTextsAreDetected) {
  const WString russian(
      u"\u0412 \u043D\u0430\u0447\u0430\u043B\u0435 \u0431\u044B\u043B\u043E \u0441\u043B\u043E\u0432\u043E, "
      u"\u0438 \u0441\u043B\u043E\u0432\u043E \u0431\u044B\u043B\u043E \u0443 \u0411\u043E\u0433\u0430. "
      u"\u041C\u044B \u0447\u0438\u0442\u0430\u0435\u043C \u044D\u0442\u043E\u0442 \u0434\u043E\u043A\u0443"
      u"\u043C\u0435\u043D\u0442 \u0438 \u043F\u0438\u0448\u0435\u043C \u043E\u0442\u0432\u0435\u0442 "
      u"\u0434\u0440\u0443\u0433\u0443 \u043F\u043E \u0440\u0430\u0431\u043E\u0442\u0435 \u0441\u0435\u0433"
      u"\u043E\u0434\u043D\u044F \u0432\u0435\u0447\u0435\u0440\u043E\u043C. ");
  const WString japanese(
      u"\u3053\u308C\u306F\u65E5\u672C\u8A9E\u306E\u6587\u66F8\u3067\u3059\u3002\u79C1\u305F\u3061\u306F"
      u"\u6BCE\u65E5\u65B0\u3057\u3044\u3053\u3068\u3092\u5B66\u3073\u307E\u3059\u3002\u4ECA\u65E5\u306F"
      u"\u5929\u6C17\u304C\u3068\u3066\u3082\u826F\u3044\u306E\u3067\u3001\u516C\u5712\u3078\u6563\u6B69"
      u"\u306B\u884C\u304D\u307E\u3057\u305F\u3002\u305D\u3057\u3066\u53CB\u9054\u3068\u4E00\u7DD2\u306B"
      u"\u304A\u8336\u3092\u98F2\u307F\u307E\u3057\u305F\u3002");
  // The text is held by reference, so the strings above must outlive the table.
  struct Case {
    const WString& text;
    uint32_t encoding;
    uint32_t detected;
  };
  // The Russian text comes twice because the two code pages give the same letters different bytes:
  // C1 is U+0430 in 20866 but U+0411 in 1251.
  const Case cases[] = {{japanese, 932, 932}, {russian, 20866, 20866}, {russian, 1251, 1251}};
  IMultiLanguage* detector = Tools().GetMultiLanguage();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.encoding);
    const AString bytes = Encode(c.text, c.encoding);
    const std::string sample = Repeat(std::string(bytes.data(), bytes.size()), 300);
    EXPECT_EQ(detector->DetectCodePage(reinterpret_cast<const uint8_t*>(sample.data()),
                                       static_cast<int32_t>(sample.size())),
              c.detected);
    // A short text is repeated before detection and still found.
    EXPECT_EQ(detector->DetectCodePage(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       static_cast<int32_t>(bytes.size())),
              c.detected);
  }
  // With no input there is nothing to judge, and the answer is 0 instead of a default code page.
  EXPECT_EQ(detector->DetectCodePage(nullptr, 0), 0u);
  const uint8_t one = 'a';
  // A single byte is repeated like any short text; plain ASCII is taken as UTF-8.
  EXPECT_EQ(detector->DetectCodePage(&one, 1), 65001u);
}

}  // namespace
}  // namespace TQ::OS
