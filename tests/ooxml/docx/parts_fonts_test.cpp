// The font table over packages written here: style keys, the obfuscation key read from its
// GUID text, embedded fonts de-obfuscated (checked by fontTools), and the order in which a
// request is met (embedded, installed, alternative names, the last resort).

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/ooxml/docx/docx_fonts.h"
#include "engine/ooxml/package_entries.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/ooxml/docx/model_fixture.h"
#include "tests/ooxml/office_package_maker.h"

namespace TQ::OOXML::DOCX {
namespace {

using ::TQ::Testing::COfficePackageMaker;
using ::TQ::Testing::ErrorOf;

// The digits spell the bytes 0 to 15 in order, so key byte i has the value i and an expected XOR
// result follows from the index alone.
constexpr char kKey[] = "{00010203-0405-0607-0809-0A0B0C0D0E0F}";
// The round-trip test reads this file directly and also looks the face up by name, so the font
// must be installed where the tests run.
constexpr char kInstalled[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Rewinds before and after reading, because a caller may read one stream twice, as the round-trip
// test does for its comparison and its temporary file.
std::string Bytes(IStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return bytes;
}

// XOR undoes itself, so hiding and restoring are the same step. Byte 0 pairs with key[15], byte 15
// with key[0], and byte 16 with key[15] again.
std::string Obfuscated(std::string font, const uint8_t key[16]) {
  for (int i = 0; i < 32 && i < static_cast<int>(font.size()); ++i)
    font[i] = static_cast<char>(font[i] ^ key[15 - i % 16]);
  return font;
}

// A package whose font table describes `fonts` and holds the parts `files` under word/fonts/.
struct CFontPackage {
  // A key of `files` becomes both the part name and the relationship id, so it must equal the id
  // given to Embed. An id used in `fonts` without an entry here refers to no relationship.
  CFontPackage(const std::string& fonts, const std::map<std::string, std::string>& files) {
    const std::string ns = OOXML::Testing::kW;
    COfficePackageMaker maker;
    maker.Main("word/document.xml", "<w:document " + ns + "/>", ::TQ::Testing::kWordMainType)
        .Part("word/fontTable.xml", "<w:fonts " + ns + " xmlns:r=\"urn:r\">" + fonts + "</w:fonts>")
        .Rel("word/document.xml", "rFonts", "fontTable", "fontTable.xml");
    for (const auto& [id, bytes] : files)
      maker.Part("word/fonts/" + id + ".odttf", bytes)
          .Rel("word/fontTable.xml", id, "font", "fonts/" + id + ".odttf");
    package = maker.Open();
    table = std::make_unique<CFontTable>(dynamic_cast<CPackageContent*>(package->GetPackageInfo().Get()));
    // ASSERT_TRUE returns from its function and cannot stand in a constructor, so a failed load is
    // recorded and the test goes on.
    EXPECT_TRUE(table->Load());
  }
  // Declared before the table, so it is destroyed after it; the table is built on content obtained
  // from this package.
  ISmartPtr<IPackage> package;
  std::unique_ptr<CFontTable> table;
};

std::string Embed(const char* kind, const char* id, const char* key = kKey) {
  return std::string("<w:") + kind + " r:id=\"" + id + "\"" +
         (key ? std::string(" w:fontKey=\"") + key + "\"" : "") + "/>";
}

TEST(DocxFonts, StyleKeysAndObfuscationKeys) {
  // The values fit weight / 50 in the low byte, the second argument from bit 8 and the third from
  // bit 12: 700, 5, 2 gives 0x0E + 0x500 + 0x2000 = 0x250E.
  EXPECT_EQ(FontStyleKey(400, 5, 0), 0x508u);
  EXPECT_EQ(FontStyleKey(700, 5, 2), 0x250Eu);
  EXPECT_EQ(FontStyleKey(550, 3, 0), 0x30Bu);
  const struct {
    const char16_t* text;
    bool read;
    uint8_t first, last;
  } cases[] = {
      {u"{00010203-0405-0607-0809-0A0B0C0D0E0F}", true, 0x00, 0x0F},
      {u"{a0b1c2d3-E4F5-0617-2839-4A5B6C7D8E9F}", true, 0xA0, 0x9F},
      // A digit before a non-digit goes with it: "1x" and "2-" are skipped whole.
      {u"{1x00010203-0405-0607-0809-0A0B0C0D0E2-0F}", true, 0x00, 0x0F},
      {u"{0001}", false, 0, 0},
      {u"", false, 0, 0},
  };
  for (const auto& c : cases) {
    uint8_t key[16] = {};
    EXPECT_EQ(ReadFontKey(c.text, key), c.read);
    if (!c.read) continue;
    // The group "a0b1c2d3" must give 0xA0 first, so digits are taken in reading order, without the
    // byte swap of a binary GUID.
    EXPECT_EQ(key[0], c.first);
    EXPECT_EQ(key[15], c.last);
  }
}

TEST(DocxFonts, EmbeddedFontDataIsDeobfuscatedInItsFirst32Bytes) {
  // Forty zero bytes turn into the key itself when XORed, which makes the pairing visible. The
  // other relations cover a font of just 32 bytes, one without a key, and an id with no
  // relationship.
  CFontPackage p(
      std::string("<w:font w:name=\"A\">") + Embed("embedRegular", "rZero") + Embed("embedBold", "rShort") +
          Embed("embedItalic", "rPlain", nullptr) + Embed("embedBoldItalic", "rMissing") + "</w:font>",
      {{"rZero", std::string(40, '\0')}, {"rShort", std::string(32, '\0')}, {"rPlain", "plain bytes"}});
  CFontDescription* a = p.table->FindDescription(u"A");
  ASSERT_TRUE(a);
  ISmartPtr<IStream> zero = p.table->LoadEmbeddedFont(a->GetEmbedRegular());
  ASSERT_TRUE(zero);
  const std::string bytes = Bytes(zero.Get());
  ASSERT_EQ(bytes.size(), 40u);
  // Data byte i takes key byte 15 - (i mod 16): 15 at 0 and 16, 0 at 31; the rest is unchanged.
  EXPECT_EQ(bytes[0], 15);
  EXPECT_EQ(bytes[16], 15);
  EXPECT_EQ(bytes[31], 0);
  EXPECT_EQ(bytes[1], 14);
  EXPECT_EQ(bytes.substr(32), std::string(8, '\0'));
  // With a key, 32 bytes are refused as damaged while the 40 above are accepted. The eleven bytes
  // below need no key and pass through unchanged.
  EXPECT_EQ(ErrorOf([&] { p.table->LoadEmbeddedFont(a->GetEmbedBold()); }), ErrorInvalidFormat);
  EXPECT_EQ(Bytes(p.table->LoadEmbeddedFont(a->GetEmbedItalic()).Get()), "plain bytes");
  // A missing relationship gives null without an exception; a null relation is the caller's error
  // and throws.
  EXPECT_FALSE(p.table->LoadEmbeddedFont(a->GetEmbedBoldItalic()));
  EXPECT_EQ(ErrorOf([&] { p.table->LoadEmbeddedFont(nullptr); }), ErrorInvalidParam);
  // A damaged embedded font costs only itself: the request goes on to the installed fonts.
  ISmartPtr<CFont> bold = p.table->GetFont(u"A", 700, 0, 5);
  ASSERT_TRUE(bold);
  EXPECT_FALSE(bold->GetName() && std::u16string(bold->GetName()) == u"A");
}

TEST(DocxFonts, AnEmbeddedFontPastTheSizeLimitIsNotCopied) {
  // One byte over 64 MiB: 67108864 + 1. The answer is null, as for a missing part, not an
  // exception.
  CFontPackage p(std::string("<w:font w:name=\"A\">") + Embed("embedRegular", "rHuge") + "</w:font>",
                 {{"rHuge", std::string((size_t{64} << 20) + 1, '\0')}});
  EXPECT_FALSE(p.table->LoadEmbeddedFont(p.table->FindDescription(u"A")->GetEmbedRegular()));
}

TEST(DocxFonts, AnEmbeddedFontMeasuresAsTheFontItHolds) {
  const std::string original = ::TQ::Testing::ReadFileBytes(kInstalled);
  ASSERT_GT(original.size(), 1000u);
  uint8_t key[16];
  // Must spell the same key as kKey, which Embed writes into the font table; otherwise the
  // restored bytes differ from the file.
  ASSERT_TRUE(ReadFontKey(u"{00010203-0405-0607-0809-0A0B0C0D0E0F}", key));
  CFontPackage p(std::string("<w:font w:name=\"Embedded Sans\"><w:family w:val=\"swiss\"/>") +
                     Embed("embedRegular", "rReg") + "</w:font>",
                 {{"rReg", Obfuscated(original, key)}});
  ISmartPtr<IStream> data =
      p.table->LoadEmbeddedFont(p.table->FindDescription(u"Embedded Sans")->GetEmbedRegular());
  ASSERT_TRUE(data);
  EXPECT_EQ(Bytes(data.Get()), original);
  // An independent reader takes the de-obfuscated bytes for the font they are.
  ::TQ::Testing::CTempFolder temp("docx-fonts");
  const std::string path = temp.Write("embedded.ttf", Bytes(data.Get()));
  // Prints the family name (name ID 1) and the magic number of the head table, so the file must
  // parse as a TrueType font. Needs python3 with fontTools.
  const auto checked =
      ::TQ::Testing::RunProgram({"/usr/bin/python3", "-c",
                                 "import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                                 "print(f['name'].getDebugName(1), hex(f['head'].magicNumber))",
                                 path});
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_NE(checked.output.find("Liberation Sans 0x5f0f3cf5"), std::string::npos) << checked.output;

  ISmartPtr<CFont> font = p.table->GetFont(u"Embedded Sans", 400, 0, 5);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->HasFontFile());
  // Repeating a request returns the same object, not a second font loaded from the part.
  EXPECT_EQ(font, p.table->GetFont(u"Embedded Sans", 400, 0, 5));
  // FontStyleKey takes weight, width, style, whereas GetFont takes weight, style, width; swapping
  // the last two asks for another face.
  ISmartPtr<CFont> installed = p.table->FindInstalledFont(u"Liberation Sans", FontStyleKey(400, 5, 0));
  ASSERT_TRUE(installed);
  for (char16_t c : std::u16string(u"Wil.")) {
    // Without this check two fonts that both measure zero would pass the comparison below.
    EXPECT_GT(font->GetCharWidth(c), 0.0f);
    EXPECT_FLOAT_EQ(font->GetCharWidth(c), installed->GetCharWidth(c));
  }
  EXPECT_NEAR(font->GetAscent(), installed->GetAscent(), 1e-9);
  // Weight 500 is no regular request: it asks for the bold relation, which this font lacks.
  ISmartPtr<CFont> medium = p.table->GetFont(u"Embedded Sans", 500, 0, 5);
  ASSERT_TRUE(medium);
  EXPECT_NE(medium, font);
}

TEST(DocxFonts, RequestsFallBackToAlternativeNamesThenTheLastResort) {
  CFontPackage p(
      "<w:font w:name=\"No Such Face\"><w:altName w:val=\"Nor This One,Liberation Serif\"/>"
      "<w:panose1 w:val=\"02020603050405020304\"/><w:sig w:usb0=\"1A\" w:csb0=\"F\"/><w:pitch "
      "w:val=\"variable\"/>"
      "<w:family w:val=\"script\"/><w:notTrueType/></w:font>"
      "<w:font w:name=\"Nameless Too\"/>",
      {});
  CFontDescription* d = p.table->FindDescription(u"No Such Face");
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->GetPanose());
  // Each pair of hex digits is one of ten bytes: "02" comes first and "04" last.
  EXPECT_EQ(d->GetPanose()[0], 2);
  EXPECT_EQ(d->GetPanose()[9], 4);
  uint32_t usb0, usb1, usb2, usb3, csb0, csb1;
  d->GetSignature(usb0, usb1, usb2, usb3, csb0, csb1);
  // The first hex digit counts lowest here: "1A" is 1 + 10 * 16 = 0xA1. An attribute that is not
  // written, such as usb1, reads as 0.
  EXPECT_EQ(usb0, 0xA1u);
  EXPECT_EQ(csb0, 15u);
  EXPECT_EQ(usb1, 0u);
  EXPECT_EQ(d->GetPitch(), PitchVariable);
  EXPECT_EQ(d->GetFamily(), FamilyScript);
  EXPECT_TRUE(d->IsNotTrueType());
  ISmartPtr<CFont> serif = p.table->GetFont(u"No Such Face", 700, 2, 5);
  ASSERT_TRUE(serif);
  ASSERT_TRUE(serif->GetName());
  // The alternative names are tried in their order within the comma-separated list. Only the
  // family is replaced: the weight of 700 and the italic style still hold.
  EXPECT_EQ(std::u16string(serif->GetName()), u"Liberation Serif");
  EXPECT_EQ(serif->GetWeight(), 700);
  EXPECT_TRUE(serif->IsItalic());
  EXPECT_EQ(serif, p.table->GetFont(u"No Such Face", 700, 2, 5));
  EXPECT_NE(serif, p.table->GetFont(u"No Such Face", 400, 0, 5));
  // Without alternative names the request ends with the last resort, which is installed here.
  ISmartPtr<CFont> last = p.table->GetFont(u"Nameless Too", 400, 0, 5);
  ASSERT_TRUE(last);
  EXPECT_GT(last->GetCharWidth(u'x'), 0.0f);
}

TEST(DocxFonts, ADocumentWithoutFontTableHasAnEmptyOne) {
  COfficePackageMaker maker;
  maker.Main("word/document.xml", "<w:document/>", ::TQ::Testing::kWordMainType);
  ISmartPtr<IPackage> package = maker.Open();
  CFontTable table(dynamic_cast<CPackageContent*>(package->GetPackageInfo().Get()));
  EXPECT_FALSE(table.Load());
  // Even the empty name matches nothing, yet the request below is still met from the installed
  // fonts.
  EXPECT_FALSE(table.FindDescription(u""));
  EXPECT_TRUE(table.GetFont(u"Liberation Sans", 400, 0, 5));
}

}  // namespace
}  // namespace TQ::OOXML::DOCX
