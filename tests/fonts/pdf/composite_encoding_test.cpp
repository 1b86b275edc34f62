// The encodings of composite fonts: codes through the encoding CMap, glyphs through the
// CIDToGIDMap and the program, text from ToUnicode or the UCS-2 map, and codes for text.

#include "engine/fonts/pdf/composite_encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/streams/memory_stream.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/common/cpu_time.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;
using Test::TwoByteCode;

// Writes the UTF-16 units as four hex digits each, with a space before every unit but the first,
// so U+0043 U+0044 reads "0043 0044". The longest piece is a space, four digits and the
// terminator, six bytes, which fits the buffer of eight.
std::string Units(const WString& text) {
  std::string out;
  char buffer[8];
  for (char16_t unit : text) {
    snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(unit));
    out += buffer;
  }
  return out;
}

// Gives two hex digits per byte without separators. The loop variable is unsigned because a
// negative char would be widened to an int and print as FFFFFFxx, which the four-byte buffer would
// cut to the wrong digits.
std::string Hex(const AString& bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char b : bytes) {
    snprintf(buffer, sizeof buffer, "%02X", b);
    out += buffer;
  }
  return out;
}

// A Type 0 font (object 3) with its descendant's extra entries and the Encoding given.
std::string Type0(const std::string& descendant, const std::string& encoding = "/Identity-H",
                  const std::string& extra = "", const char* subtype = "CIDFontType2",
                  const char* ordering = "/Registry (Adobe) /Ordering (Identity) /Supplement 0") {
  // The descendant is written as a direct dictionary inside the array, so a test needs object
  // numbers of its own only for descriptors, maps and programs. The extra entries go on the Type 0
  // dictionary and the descendant entries on the CID font.
  return "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding " + encoding + " " + extra +
         " /DescendantFonts [<< /Type /Font /Subtype /" + subtype + " /BaseFont /Foo /CIDSystemInfo << " +
         ordering + " >> " + descendant + " >>] >>";
}

// The cast is unchecked: object 3 must be a Type 0 font, as Type0() writes it. The encoding
// belongs to the font of the file, so the pointer must not be used after the file is gone.
CCompositeFontEncoding* EncodingOf(CFontFile& file) {
  return static_cast<CCompositeFontEncoding*>(file.Font(3)->GetEncoding());
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(CompositeEncoding, ShortCIDToGIDMapThenTheEmbeddedTrueTypeProgram) {
  CFontFile file;
  file.Object(3, Type0("/FontDescriptor 4 0 R /CIDToGIDMap 6 0 R"));
  file.Object(4, "<< /Type /FontDescriptor /FontName /Foo /Flags 4 /FontFile2 5 0 R >>");
  file.Stream(5, "", CFontFile::ReadFile(kDejaVu));
  // Five entries of two bytes, high byte first: 7, 8, 256, 0xFFFF and 0. The length 10 is passed
  // because the data holds zero bytes, at which a plain C string would end.
  file.Stream(6, "", std::string("\x00\x07\x00\x08\x01\x00\xFF\xFF\x00\x00", 10));
  CCompositeFontEncoding* encoding = EncodingOf(file);
  EXPECT_EQ(encoding->GetCIDToGIDCount(), 5u);
  struct Case {
    uint32_t cid;
    uint16_t glyph;
  };
  // CIDs 0 to 4 use the table; from 5 on the embedded TrueType program takes the CID itself.
  for (const Case& c :
       {Case{0, 7}, Case{1, 8}, Case{2, 256}, Case{3, 0xFFFF}, Case{4, 0}, Case{5, 5}, Case{300, 300}}) {
    SCOPED_TRACE(c.cid);
    // The CID is the code itself under Identity-H; the table comes into play only for the glyph.
    // CID 2, for example, stays 2 here and becomes glyph 256 on the next line.
    EXPECT_EQ(encoding->GetCID(TwoByteCode(c.cid)), c.cid);
    EXPECT_EQ(encoding->GetGlyph(TwoByteCode(c.cid)), c.glyph);
  }
  // By glyph: the first CID of each glyph; unknown glyphs give code 0, still two bytes.
  int32_t byteCount = 0;
  // With true as the last argument the first one is a glyph id, with false a character. Glyph 8
  // stands in the second table entry, so its code is that of CID 1.
  EXPECT_EQ(encoding->FindCode(8, byteCount, true), TwoByteCode(1));
  EXPECT_EQ(byteCount, 2);
  // The reverse search covers the table alone. CIDs past its end draw the glyph of their own
  // number, yet glyph 9 is not found as CID 9.
  EXPECT_EQ(encoding->FindCode(9, byteCount, true), 0u);
  EXPECT_EQ(byteCount, 2);
  AString bytes;
  // The units are glyph ids here: glyph 7 is CID 0 and glyph 0x0100 is CID 2, which gives the
  // bytes 00 00 00 02.
  EXPECT_TRUE(encoding->EncodeText(u"\x0007\x0100", bytes, true));
  EXPECT_EQ(Hex(bytes), "00000002");
}

TEST(CompositeEncoding, CodesWithoutEncodingOrThroughIdentity) {
  CFontFile file;
  file.Object(3, Type0("/CIDToGIDMap /Identity"));
  file.Object(
      4, "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>");
  CCompositeFontEncoding* identity = EncodingOf(file);
  const uint8_t bytes[] = {0x12, 0x34, 0x56};
  uint32_t code = 0;
  // A code keeps its first byte in the low half, so the bytes 12 34 become 0x3412, and GetCID
  // swaps them back to 0x1234. TwoByteCode builds codes in this same order.
  EXPECT_EQ(identity->NextCode(bytes, bytes + 3, code), bytes + 2);
  EXPECT_EQ(code, 0x3412u);
  EXPECT_EQ(identity->GetCID(code), 0x1234u);
  // One byte is left, too few for a two-byte code: the walk ends with null and does not make a
  // code from half the bytes.
  EXPECT_EQ(identity->NextCode(bytes + 2, bytes + 3, code), nullptr);
  // No ToUnicode and no UCS-2 map: the unit is the CID.
  AString encoded;
  EXPECT_TRUE(identity->EncodeText(u"A", encoded, false));
  EXPECT_EQ(Hex(encoded), "0041");
  // Emptied first, so that the check below shows that empty text succeeds and adds no bytes.
  encoded.clear();
  EXPECT_TRUE(identity->EncodeText(u"", encoded, false));
  EXPECT_TRUE(encoded.empty());
  int32_t byteCount = 0;
  EXPECT_EQ(identity->FindCode(5, byteCount, true), 0u);  // Identity map: no table, every glyph code 0
  EXPECT_EQ(byteCount, 2);
  // A font without a program of its own: a stand-in draws the identity CIDs as characters and
  // they read as those.
  WString text;
  EXPECT_TRUE(identity->GetUnicode(0x4100, text, false));
  EXPECT_EQ(text, WString(u"A"));

  IFontEncoding* none = file.Font(4)->GetEncoding();
  // Font 4 has no Encoding entry: no code can be read from its strings, any code tried here has
  // CID 0, and text cannot be encoded.
  EXPECT_EQ(none->NextCode(bytes, bytes + 3, code), nullptr);
  EXPECT_EQ(static_cast<CCompositeFontEncoding*>(none)->GetCID(0x3412), 0u);
  EXPECT_FALSE(none->EncodeText(u"A", encoded, false));
}

TEST(CompositeEncoding, NonIdentityCMapsFindNoCodes) {
  CFontFile file;
  file.Object(3, Type0("", "4 0 R"));
  file.Stream(4, "/Type /CMap /CMapName /Test /WMode 0",
              "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
              "1 begincidrange <0041> <005A> 100 endcidrange\n");
  CCompositeFontEncoding* encoding = EncodingOf(file);
  // The range starts at code 0x41 with CID 100, so code 0x42 is CID 101.
  EXPECT_EQ(encoding->GetCID(TwoByteCode(0x42)), 101u);
  // Starts at 9 so that the zero checked below must have been written by FindCode. A count of 0
  // tells "not found" from code 0 with its two bytes.
  int32_t byteCount = 9;
  EXPECT_EQ(encoding->FindCode(u'A', byteCount, false), 0u);
  EXPECT_EQ(byteCount, 0);
  AString bytes;
  EXPECT_FALSE(encoding->EncodeText(u"A", bytes, false));
  FontGlyphMap map;
  // Every mapped code, ascending; the stand-in draws the identity CIDs as characters (100 is 'd').
  encoding->BuildUnicodeGlyphMap(map);
  // The range 0x41 to 0x5A holds 26 codes, whose CIDs 100 to 125 are distinct characters, so no
  // two codes fall together in the map.
  EXPECT_EQ(map.size(), 26u);
  EXPECT_EQ(map.begin()->first, u'd');
}

// The slow search that the reverse map stands for: the first two-byte code, high byte first,
// whose text is exactly the unit.
uint32_t SlowReverseSearch(IUMap* map, char16_t unit, bool& found) {
  // Goes up through the values, so the lowest code wins when several give the same unit. The text
  // must be one unit long: a code that stands for "CD" is no match for C or D.
  for (uint32_t value = 0; value <= 0xFFFF; ++value) {
    WString text;
    if (map->CodeToUnicode(TwoByteCode(value), text) && text.size() == 1 && text[0] == unit) {
      found = true;
      return TwoByteCode(value);
    }
  }
  // Code 0 is also a real result, that of the value 0, so the flag and not the return value says
  // whether something was found.
  found = false;
  return 0;
}

TEST(CompositeEncoding, ReverseSearchThroughToUnicodeEqualsTheSlowSearch) {
  CFontFile file;
  file.Object(3, Type0("", "/Identity-H", "/ToUnicode 4 0 R"));
  file.Stream(4, "",
              "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
              "6 beginbfchar\n<0005> <0041>\n<0003> <0041>\n<41> <0042>\n<0100> <0042>\n<0200> <00430044>\n"
              "<0300> <FB01>\nendbfchar\n"
              "1 beginbfrange <1000> <10FF> <3000> endbfrange\n");
  // A has the codes 0005 and 0003, listed in that order, so a search in file order would differ
  // from one in code order. U+30FF is the last character of the range and U+3100 the first one
  // past it.
  CCompositeFontEncoding* encoding = EncodingOf(file);
  IUMap* toUnicode = encoding->GetToUnicode();
  ASSERT_NE(toUnicode, nullptr);
  for (char16_t unit :
       {u'A', u'B', u'C', u'D', u'\xFB01', u'\x3000', u'\x3042', u'\x30FF', u'\x3100', u'Z'}) {
    SCOPED_TRACE(static_cast<int>(unit));
    bool found = false;
    const uint32_t expected = SlowReverseSearch(toUnicode, unit, found);
    int32_t byteCount = 0;
    EXPECT_EQ(encoding->FindCode(unit, byteCount, false), expected);
    // A found code has two bytes, although the map also declares a one-byte code space. A
    // character that is not found has a count of 0.
    EXPECT_EQ(byteCount, found ? 2 : 0);
  }
  AString bytes;
  EXPECT_TRUE(encoding->EncodeText(u"AB\x3042", bytes, false));
  // A takes 0003, the lower of its two codes, B takes 0100, and U+3042 lies 0x42 into the range
  // that starts at 1000, hence 1042.
  EXPECT_EQ(Hex(bytes), "000301001042");
  // C appears only within the two-unit text of code 0200, so it has no code, and one such
  // character fails the whole text.
  EXPECT_FALSE(encoding->EncodeText(u"AC", bytes, false));
  // Text of codes: ToUnicode first, filtered unless raw.
  WString text;
  EXPECT_TRUE(encoding->GetUnicode(TwoByteCode(0x300), text, false));
  EXPECT_EQ(Units(text), "FB01");
  text.clear();
  EXPECT_TRUE(encoding->GetUnicode(TwoByteCode(0x200), text, true));
  EXPECT_EQ(Units(text), "0043 0044");
}

TEST(CompositeEncoding, HostileCIDToGIDMapIsReadForAtMost65536CIDs) {
  // A gibibyte of zeros in compressed form. Unpacked in full it would hold 2^29 entries, far more
  // than two-byte CIDs can address.
  const std::string bomb = Testing::DeflateZeros(uint64_t{1} << 30);
  CFontFile file;
  file.Object(3, Type0("/CIDToGIDMap 4 0 R"));
  file.Stream(4, "/Filter /FlateDecode", bomb);
  file.Open();
  const TQ::Testing::TimeBound start;
  uint32_t count = 0;
  // The encoding is first asked for inside the measured call, so reading the map counts towards
  // the peak. 65536 entries of two bytes take 128 KiB, well below the 16 MiB allowed.
  const int64_t peak = Testing::HeapPeak::Of([&] { count = EncodingOf(file)->GetCIDToGIDCount(); });
  EXPECT_EQ(count, 65536u);
  EXPECT_TRUE(start.Within(10)) << start.Describe();
  if (Testing::HeapPeak::Available()) {
    EXPECT_LT(peak, int64_t{16} << 20);
  }
  // The last CID that can exist still lies within the table and reads the zero stored for it.
  EXPECT_EQ(EncodingOf(file)->GetGlyph(TwoByteCode(0xFFFF)), 0);
}

TEST(CompositeEncoding, EmbeddedOpenTypeCFFMapsCIDsThroughItsCharset) {
  Testing::CTempFolder folder("tq-enc-otf");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("cjk.otf");
  // A CID-keyed subset keeps the CIDs of its glyphs in its charset (glyph names cidNNNNN).
  const Testing::ProgramResult made = Testing::RunProgram(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "from fontTools import subset\n"
       "from fontTools.ttLib import TTFont\n"
       "f = TTFont('/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', fontNumber=0)\n"
       "o = subset.Options(); o.glyph_names = True; o.notdef_outline = True; o.layout_features = []\n"
       "s = subset.Subsetter(o); s.populate(unicodes=[0x41, 0x3042, 0x3044, 0x6F22]); s.subset(f)\n"
       "f.save(sys.argv[1])\n"
       "print(' '.join(f.getGlyphOrder()))\n",
       path},
      false);
  ASSERT_EQ(made.status, 0) << made.output;
  CFontFile file;
  file.Object(3, Type0("/FontDescriptor 4 0 R", "/Identity-H", "", "CIDFontType0"));
  file.Object(4, "<< /Type /FontDescriptor /FontName /Foo /Flags 4 /FontFile3 5 0 R >>");
  file.Stream(5, "/Subtype /OpenType", CFontFile::ReadFile(path.c_str()));
  CCompositeFontEncoding* encoding = EncodingOf(file);
  uint16_t glyph = 0;
  int checked = 0;
  char name[32];
  // The position of a name in the printed glyph order is its glyph id, so the counter goes up for
  // every word, also for those without a CID such as .notdef.
  for (size_t at = 0; at < made.output.size(); ++glyph) {
    size_t end = made.output.find_first_of(" \n", at);
    if (end == std::string::npos) end = made.output.size();
    const std::string word = made.output.substr(at, end - at);
    at = end + 1;
    unsigned cid = 0;
    if (std::sscanf(word.c_str(), "cid%5u", &cid) == 1) {
      snprintf(name, sizeof name, "cid%05u", cid);
      // Printing the number back and comparing rejects a name with something after its digits,
      // which sscanf alone would accept.
      ASSERT_EQ(word, name);
      EXPECT_EQ(encoding->GetGlyph(TwoByteCode(cid)), glyph) << word;
      ++checked;
    }
  }
  // The subset was asked for four characters. Without this check the test would pass if no name
  // had the expected form.
  EXPECT_GE(checked, 4);
}

}  // namespace
}  // namespace TQ::PDF

namespace TQ::PDF {
namespace {

// Reads the whole file into memory and opens the given face of it; the face number matters for
// collections such as the .ttc file used below.
ISmartPtr<IFontFile> ProgramFromFile(const char* path, uint32_t face) {
  const std::string data = CFontFile::ReadFile(path);
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(data.data(), static_cast<uint32_t>(data.size()));
  memory->Rewind();
  ISmartPtr<IStream> holder(memory.Get());
  return CreateFontFile(holder, face, nullptr, 1);
}

TEST(CompositeEncoding, Japan1TextThroughTheUCS2MapAndSystemSubstitutes) {
  CFontFile file;
  file.Object(3, Type0("/FontDescriptor << /FontName /Mincho /Flags 4 >>", "/Identity-H", "", "CIDFontType2",
                       "/Registry (Adobe) /Ordering (Japan1) /Supplement 6"));
  CFont* font = file.Font(3);
  CCompositeFontEncoding* encoding = static_cast<CCompositeFontEncoding*>(font->GetEncoding());
  // The collection Adobe-Japan1 brings in a UCS-2 map. The descriptor names no program, so the
  // test can set its own substitutes further down.
  ASSERT_NE(encoding->GetUCS2Map(), nullptr);
  WString text;
  EXPECT_TRUE(encoding->GetUnicode(TwoByteCode(843), text, false));
  EXPECT_EQ(Units(text), "3042");

  // Without ToUnicode the code of a character comes from the UCS-2 map: the same as trying
  // every CID in order.
  for (char16_t unit : {u'\x3042', u'\x65E5', u'A', u'\xFFFF'}) {
    SCOPED_TRACE(static_cast<int>(unit));
    // Both stay 0 when no CID has the text, which is what FindCode must report for U+FFFF.
    int32_t expectedCount = 0;
    uint32_t expected = 0;
    for (uint32_t cid = 0; cid <= 0xFFFF; ++cid) {
      WString found;
      if (encoding->GetUCS2Map()->CodeToUnicode(TwoByteCode(cid), found) && found.size() == 1 &&
          found[0] == unit) {
        expected = TwoByteCode(cid);
        expectedCount = 2;
        break;
      }
    }
    int32_t byteCount = -1;
    EXPECT_EQ(encoding->FindCode(unit, byteCount, false), expected);
    EXPECT_EQ(byteCount, expectedCount);
  }
  AString bytes;
  EXPECT_TRUE(encoding->EncodeText(u"\x3042", bytes, false));
  EXPECT_EQ(Hex(bytes), "020E");  // CID 526, the first of U+3042 in the map (843 comes later)

  // A system substitute knows characters: the glyph of CID 843 is the substitute's glyph for
  // U+3042, whether its outlines are TrueType or CFF.
  struct Substitute {
    const char* path;
    uint32_t face;
    int32_t format;
  };
  for (const Substitute& s :
       {Substitute{"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0, FontFormatTrueType},
        Substitute{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, FontFormatOpenTypeCFF}}) {
    SCOPED_TRACE(s.path);
    ISmartPtr<IFontFile> program = ProgramFromFile(s.path, s.face);
    ASSERT_TRUE(program);
    ASSERT_EQ(program->GetFormat(), s.format);
    font->SetFontFile(program.Get());
    // Glyphs are cached by code. Without the reset the second substitute could be asked with glyph
    // ids found for the one before it.
    encoding->ResetGlyphCache();
    // The CID goes through the UCS-2 map to U+3042 and from there through the character map of the
    // substitute; CID 843 itself is not taken as a glyph id of that program.
    const uint16_t glyph = program->GlyphIdFromCode(0x3042, false);
    EXPECT_NE(glyph, 0);
    EXPECT_EQ(encoding->GetGlyph(TwoByteCode(843)), glyph);
  }
}

}  // namespace
}  // namespace TQ::PDF
