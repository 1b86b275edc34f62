#include "engine/pdf/objects/model/text_string.h"

#include <gtest/gtest.h>

#include <string>

namespace TQ::PDF {
namespace {

AString Bytes(std::initializer_list<int> bytes) {
  AString s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(PdfTextToWide, DecodesEachEncodingToTheExpectedText) {
  struct Case {
    const char* name;
    AString bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"UTF-16BE with mark", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}), u"AB"},
      {"UTF-16LE with mark", Bytes({0xFF, 0xFE, 0x41, 0x00}), u"A"},
      {"UTF-16BE odd trailing byte ignored", Bytes({0xFE, 0xFF, 0x00}), u""},
      {"UTF-16BE surrogate pair kept", Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), u"\U0001F600"},
      {"PDFDoc bullet", Bytes({0x80}), u"\u2022"},
      {"PDFDoc euro", Bytes({0xA0}), u"\u20AC"},
      {"PDFDoc breve", Bytes({0x18}), u"\u02D8"},
      {"PDFDoc undefined codes", Bytes({0x7F, 0x9F, 0xAD}), std::u16string(3, u'\0')},
      {"PDFDoc Latin-1 and ASCII", Bytes({'S', 't', 'r', 0xE9}), u"Str\u00E9"},
      {"lone FE is PDFDoc", Bytes({0xFE}), u"\u00FE"},
      {"lone FF is PDFDoc", Bytes({0xFF}), u"\u00FF"},
      {"UTF-8 with mark", Bytes({0xEF, 0xBB, 0xBF, 'A', 0xE2, 0x82, 0xAC, 0xC3, 0x9F}), u"A\u20AC\u00DF"},
      {"UTF-8 mark alone", Bytes({0xEF, 0xBB, 0xBF}), u""},
      {"empty", AString(), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WString text = PdfTextToWide(c.bytes);
    EXPECT_EQ(std::u16string(text.begin(), text.end()), c.text);
  }
}

TEST(WideToPdfText, EncodesAsPdfDocWhenPossibleElseUtf16) {
  struct Case {
    const char* name;
    std::u16string text;
    bool force;
    AString bytes;
  };
  const Case cases[] = {
      {"German word with sharp s", u"Stra\u00DFe", false, Bytes({'S', 't', 'r', 'a', 0xDF, 'e'})},
      {"euro moves to A0", u"A\u20AC", false, Bytes({'A', 0xA0})},
      {"CJK needs UTF-16", u"\u4E2D", false, Bytes({0xFE, 0xFF, 0x4E, 0x2D})},
      {"forced Unicode", u"A", true, Bytes({0xFE, 0xFF, 0x00, 'A'})},
      {"empty", u"", false, AString()},
      {"empty forced", u"", true, Bytes({0xFE, 0xFF})},
      {"NUL is byte 0", std::u16string(1, u'\0'), false, Bytes({0x00})},
      // Text whose PDFDoc bytes would start with a byte-order mark must not be read back as
      // Unicode, so it goes out as UTF-16.
      {"starts with thorn y-diaeresis", u"\u00FE\u00FFx", false,
       Bytes({0xFE, 0xFF, 0x00, 0xFE, 0x00, 0xFF, 0x00, 'x'})},
      {"starts with y-diaeresis thorn", u"\u00FF\u00FE", false, Bytes({0xFE, 0xFF, 0x00, 0xFF, 0x00, 0xFE})},
      {"starts like the UTF-8 mark", u"\u00EF\u00BB\u00BF", false,
       Bytes({0xFE, 0xFF, 0x00, 0xEF, 0x00, 0xBB, 0x00, 0xBF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToPdfText(WString(c.text.begin(), c.text.end()), c.force), c.bytes);
  }
}

TEST(WideToPdfText, EveryTextRoundTrips) {
  const std::u16string texts[] = {
      u"Plain title",
      u"\u00FE\u00FF",
      u"\u00FF\u00FE after",
      u"\u00EF\u00BB\u00BF\u00EF",
      u"\u2022 \u20AC \uFB01 \u0141",
      u"\u4E2D\u6587 and \U0001F600",
      u"\u00FE",
  };
  for (const auto& t : texts) {
    const WString text(t.begin(), t.end());
    for (bool force : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "text #" << (&t - texts) << " force " << force);
      EXPECT_EQ(PdfTextToWide(WideToPdfText(text, force)), text);
    }
  }
}

TEST(WideToPdfText, EveryDefinedPdfDocCodeRoundTripsThroughItsCharacter) {
  for (int b = 1; b < 256; ++b) {
    const char16_t unit = PdfDocEncodingToUnicode(static_cast<uint8_t>(b));
    if (unit == 0) continue;  // undefined codes
    SCOPED_TRACE(b);
    const AString bytes = WideToPdfText(WString(1, unit), false);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), b);
  }
}

}  // namespace
}  // namespace TQ::PDF
