/*
 * Checks the conversion between the bytes of PDF text strings and UTF-16 in both directions.
 * Tables of cases pin the expected result of each direction alone, a round trip then joins the
 * two, and a last test walks the one-byte codes against a table written out here. Decoding and
 * encoding are checked apart because a mistake made alike in both would survive a round trip.
 */
#include "engine/pdf/objects/model/text_string.h"

#include <gtest/gtest.h>

#include <string>

namespace TQ::PDF {
namespace {

// Takes ints so that bytes above 0x7F need no cast where they are listed, and so that zero bytes
// are kept, which a plain string literal would end at.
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
  // The leading bytes choose the decoding: FE FF, FF FE or EF BB BF select a Unicode form and are
  // dropped from the text. Without a complete mark each byte is one PDFDoc code, so a lone FE is a
  // character. Undefined codes become U+0000 and keep their place: three bytes give three units.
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
  // One character without a PDFDoc byte moves the whole text to UTF-16: U+4E2D becomes FE FF 4E
  // 2D, while the euro has the byte A0 and stays short. Empty text gives no bytes unless Unicode
  // is forced, and then the mark alone.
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
  // The texts mix both encodings with starts that resemble a byte-order mark. U+00FE alone fits in
  // the single byte FE, which is no complete mark and so reads back as the same character.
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
      // The index comes from the element's address, so t has to stay a reference into texts; a
      // copy would make the subtraction meaningless.
      SCOPED_TRACE(::testing::Message() << "text #" << (&t - texts) << " force " << force);
      EXPECT_EQ(PdfTextToWide(WideToPdfText(text, force)), text);
    }
  }
}

// The PDFDocEncoding table, written out: bytes 0x18-0x1F and 0x80-0xAD carry characters of
// their own; the other codes are their Latin-1 characters, 0x7F, 0x9F and 0xAD are undefined.
TEST(WideToPdfText, EveryPdfDocCodeDecodesAndEncodesAsTheStandardTableSays) {
  constexpr char16_t kAccents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  // Indexed by code minus 0x80, with 46 entries up to 0xAD. A zero marks an undefined code.
  constexpr char16_t kHigh[0xAE - 0x80] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 0x80
      0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 0x88
      0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 0x90
      0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000,  // 0x98
      0x20AC, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // 0xA0
      0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x0000,                  // 0xA8
  };
  // Starts at 1 because a unit of 0 means "undefined" in this loop, while byte 0 is the real
  // encoding of NUL.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    char16_t unit = static_cast<char16_t>(b);
    // Example: 0x93 takes kHigh[0x13], which is U+FB01. 0xAE lies past the table and keeps its own
    // value, U+00AE.
    if (b >= 0x18 && b <= 0x1F) unit = kAccents[b - 0x18];
    if (b >= 0x80 && b <= 0xAD) unit = kHigh[b - 0x80];
    if (b == 0x7F) unit = 0;
    EXPECT_EQ(PdfDocEncodingToUnicode(static_cast<uint8_t>(b)), unit);
    EXPECT_EQ(PdfTextToWide(Bytes({b})), WString(1, unit));
    // Undefined codes decode only: they all give U+0000, which encodes as byte 0 and not as b.
    if (unit == 0) continue;
    const AString bytes = WideToPdfText(WString(1, unit), false);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), b);
  }
}

}  // namespace
}  // namespace TQ::PDF
