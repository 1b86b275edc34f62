// The PDF/A repair of single fonts over small documents: the reports and entries each kind of font
// gets at each level, the generated map texts, the width check's tolerance, the CIDSet bits, and
// damaged fonts that must cost nothing but themselves.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/common/cpu_time.h"

namespace TQ::PDF {
namespace {

using Test::Decoded;
using Test::NameOf;

using Test::CFontFile;

// Runs the PDF/A repair on one font at a time and checks the codes it reports, the entries it
// leaves in the dictionaries and the bytes of the streams it writes. Most tests go through Repair,
// which opens the document, collects the codes in order and turns an error that ends the repair
// into a flag. The level is a hex number read like its name, 0x2B for 2b, with 0x2C for 2u.
// Objects have to be added before the first call of Font or Dictionary, since the document is
// written and loaded just once.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// ReadFile gives no bytes for a file that cannot be opened, so a font that is not installed goes
// unnoticed at the read itself and shows up further on.
const char* const kNimbusSans = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kNimbusSansOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Collects the codes the repair reports.
class CCodes final : public IStatusPDFA {
 public:
  bool OnMessage(IMessagePDFA* message) override {
    codes.push_back(message->GetCode());
    return true;
  }
  std::vector<int32_t> codes;
};

// Repairs the font of object `number` at `level`; the codes reported, with "raised" set when the
// repair ended with an error report.
std::vector<int32_t> Repair(CFontFile& file, uint32_t number, int32_t level,
                            const FontGlyphMap* used = nullptr, bool* raised = nullptr) {
  // Declared before the context, which gets its address, so that it is destroyed after it.
  CCodes codes;
  CConvert2PDFAContext context(level, 0, &codes);
  CFont* font = file.Font(number);
  EXPECT_TRUE(font);
  // Keeps the font object alive through the repair, which may put another object in its place, as
  // the conversion to a composite font does.
  ISmartPtr<IFontEx> hold(font);
  try {
    font->RepairForPDFA(&context, used);
    if (raised) *raised = false;
  } catch (const CException& e) {
    // The one error a repair may end with: another code fails the test here, and an exception of
    // another type passes on to the caller.
    EXPECT_EQ(e.GetCode(), ErrorNonConform);
    if (raised) *raised = true;
  }
  // Includes what was reported before an exception, so a run that raised still returns the codes
  // leading up to it.
  return codes.codes;
}

// The Widths of DejaVuSans for codes `first` to `last`, `extra` wider; codes A and B swapped
// with `swapAB`.
std::string DejaVuWidths(double extra, uint32_t first, uint32_t last, bool swapAB) {
  const std::string bytes = CFontFile::ReadFile(kDejaVu);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> holder = stream;
  ISmartPtr<IFontFile> program = CreateFontFile(holder, 0, nullptr, 1);
  std::string widths;
  char buffer[32];
  for (uint32_t code = first; code <= last; ++code) {
    // 'A' + 'B' - code exchanges the two: for 'A' it is 131 - 65 = 66, which is 'B'.
    const uint32_t shown = swapAB && (code == 'A' || code == 'B') ? ('A' + 'B' - code) : code;
    const uint16_t glyph = program->GlyphIdFromCode(shown, false);
    // Advances are in ems and Widths in thousandths, hence the factor 1000. A code without a glyph
    // gets 0 and no `extra`. Four decimals keep the rounding far below the tolerance of one
    // thousandth that the width check has.
    std::snprintf(buffer, sizeof buffer, "%.4f ", glyph ? program->GetAdvanceWidth(glyph) * 1000 + extra : 0);
    widths += buffer;
  }
  return widths;
}

// An embedded DejaVuSans as a simple TrueType font: font 10, descriptor 11, program 12.
void AddDejaVu(CFontFile& file, const std::string& encoding, double extra) {
  const std::string program = CFontFile::ReadFile(kDejaVu);
  // The swap is recognized by the text /B /A in `encoding`. Differences that exchange other
  // letters, or are spaced differently, would get widths that no longer belong to their glyphs,
  // and the repair could then rewrite the program.
  file.Object(
      10, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 /Widths [" +
              DejaVuWidths(extra, 32, 126, encoding.find("/B /A") != std::string::npos) + "] /Encoding " +
              encoding + " /FontDescriptor 11 0 R >>");
  // Filled in with the metrics the repair would otherwise have to add, so that tests can expect an
  // empty list of reports.
  file.Object(11,
              "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 1000 1000] "
              "/Ascent 760 /Descent -240 /ItalicAngle 0 /CapHeight 729 /StemV 80 /FontFile2 12 0 R >>");
  file.FlateStream(12, "/Length1 " + std::to_string(program.size()), program);
}

// The ToUnicode text the repair writes for a simple font, from the 256 entry texts.
std::string ExpectedToUnicode(const std::vector<std::string>& entries) {
  // Compared byte for byte with the stream, so blanks, line ends and the case of the hex digits
  // matter.
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo 3 dict dup begin\n"
      "/Registry (PDFOrvane) def\n/Ordering (Identity) def\n/Supplement 0 def\nend def\n/CMapName /Generic "
      "def\n"
      "/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  // Has no step of its own, since the inner loop moves `code` on. The blocks hold 100, 100 and 56
  // entries, because a CMap block may hold 100 at most.
  for (uint32_t code = 0; code < 256;) {
    const uint32_t count = code < 200 ? 100 : 56;
    out += std::to_string(count) + " beginbfchar\n";
    for (uint32_t end = code + count; code < end; ++code) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "<%02X> <", code);
      out += buffer + entries[code] + ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n%%EndResource\n%%EOF\n";
}

// The one-byte CMap a converted simple font gets: codes 00 to FF go to CIDs 0 to 255 unchanged, so
// the CIDToGIDMap does the real mapping. The text must match to the byte, down to the lower-case
// ff beside the upper-case FF.
const char* const kIdentityCMap =
    "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n"
    "%%IncludeResource: ProcSet (CIDInit)\n%%BeginResource: CMap (Identity)\n"
    "%%Title: (Identity-H PDFOrvane Identity 0)\n%%Version: 1.0\n%%EndComments\n"
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo 3 dict dup begin\n"
    "/Registry (PDFOrvane) def\n/Ordering (Identity) def\n/Supplement 0 def\nend def\n/CMapName /Identity "
    "def\n"
    "/CMapVersion 1.0 def\n/CMapType 1 def\n/XUID [1 10 25404 9999] def\n/WMode 0 def\n1 "
    "begincodespacerange\n"
    "<00> <FF>\nendcodespacerange\n1 begincidrange\n<00> <ff> 0\nendcidrange\nendcmap\n"
    "CMapName currentdict /CMap defineresource pop\nend\nend\n%%EndResource\n%%EOF\n";

// The edge cases of the repair, one font each: what is reported and what the dictionaries hold.
TEST(RepairForPDFA, ReportsAndEntriesByFontAndLevel) {
  using Codes = std::vector<int32_t>;
  {
    SCOPED_TRACE("non-embedded Helvetica, WinAnsi, 2b");
    CFontFile file;
    file.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    FontGlyphMap used{{36, 36}};
    EXPECT_EQ(Repair(file, 10, 0x2B, &used), (Codes{0x201D, 0x2035}));
    IDictionary* dict = file.Dictionary(10);
    EXPECT_FALSE(dict->Get("ToUnicode"));
    IDictionary* descriptor = dict->GetDictionary("FontDescriptor");
    ASSERT_TRUE(descriptor);
    EXPECT_TRUE(descriptor->GetStream("FontFile"));
    for (const char* key : {"Ascent", "Descent", "ItalicAngle", "CapHeight", "StemV"})
      EXPECT_TRUE(descriptor->Get(key)) << key;
    // Get returns the entry itself while GetDictionary follows a reference, so this sees that the
    // new descriptor became an object of its own.
    EXPECT_EQ(dict->Get("FontDescriptor")->GetType(), ObjectIndirect);
    EXPECT_FALSE(descriptor->Get("CharSet"));
  }
  {
    SCOPED_TRACE("embedded subset Type 1 with Differences, 2u and 1b");
    for (int32_t level : {0x2C, 0x1B}) {
      // A new document for each level, because the repair changes the one it is given.
      CFontFile file;
      const std::string program = CFontFile::ReadFile(kNimbusSans);
      // Codes 1 to 5 try the text of a name: two letters, a character beyond 16 bits, a plain
      // letter, a letter with a combining mark, and a name without text.
      file.Object(
          10,
          "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /Encoding << /Differences "
          "[1 /uni00660069 /u1F600 /A /uni00410301 /g123] >> /FontDescriptor 11 0 R >>");
      file.Object(
          11,
          "<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 4 /FontBBox [0 0 1000 1000] "
          "/Ascent 700 /Descent -200 /ItalicAngle 0 /CapHeight 700 /StemV 80 /CharSet (/A/B) "
          "/FontFile 12 0 R >>");
      file.FlateStream(12, "/Length1 " + std::to_string(program.size()) + " /Length2 0 /Length3 0", program);
      const Codes codes = Repair(file, 10, level);
      IDictionary* dict = file.Dictionary(10);
      IDictionary* descriptor = dict->GetDictionary("FontDescriptor");
      // At 2u the map is written and CharSet removed; at 1b CharSet is replaced by a list made
      // from the program's glyph names and no map is added.
      if (level == 0x2C) {
        EXPECT_EQ(codes, (Codes{0x202B, 0x203B, 0x2029}));
        EXPECT_FALSE(descriptor->Get("CharSet"));
        // The whole text of each code: two letters, a pair of surrogates, a letter with its mark.
        std::vector<std::string> entries(256, "FFFD");
        // The vector starts out with FFFD, which stays for a code without text, such as 5 with its
        // name g123.
        entries[1] = "00660069";
        entries[2] = "D83DDE00";
        entries[3] = "0041";
        entries[4] = "00410301";
        // Codes the Differences leave take the program's own encoding (StandardEncoding).
        for (uint32_t code = 6; code < 256; ++code) {
          WString text;
          // The expected texts come from the font's own encoding, so the comparison shows that map
          // and encoding agree, not that the encoding is right; the check of 'B' below pins one
          // value independently.
          if (CFont::FromDictionary(dict)->GetEncoding()->GetUnicode(code, text, true) && !text.empty() &&
              text[0]) {
            entries[code].clear();
            for (char16_t unit : text) {
              char buffer[8];
              std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(unit));
              entries[code] += buffer;
            }
          }
        }
        EXPECT_EQ(entries['B'], "0042");
        EXPECT_EQ(Decoded(dict->GetStream("ToUnicode")), ExpectedToUnicode(entries));
      } else {
        EXPECT_EQ(codes, (Codes{0x203B, 0x2029}));
        IString* charSet = descriptor->GetString("CharSet");
        ASSERT_TRUE(charSet);
        const std::string names(charSet->GetValue().data(), charSet->GetValue().size());
        // rfind from position 0 can only match at the start, so this tests the first names of the
        // list and their order.
        EXPECT_EQ(names.rfind("/A/AE/AEacute/", 0), 0u) << names.substr(0, 40);
        EXPECT_EQ(names.find("notdef"), std::string::npos);
        EXPECT_FALSE(dict->Get("ToUnicode"));
      }
      IArray* widths = dict->GetArray("Widths");
      ASSERT_TRUE(widths);
      EXPECT_EQ(widths->GetCount(), 256u);
      // The font had no Widths. The new array starts at code 0, so entry 3 belongs to code 3,
      // which is named A and is 667 wide.
      EXPECT_EQ(widths->GetNumericAt(3)->GetReal(), 667);
    }
  }
  {
    SCOPED_TRACE("embedded TrueType with Differences, 2b");
    CFontFile file;
    AddDejaVu(file, "<< /BaseEncoding /WinAnsiEncoding /Differences [65 /B /A] >>", 0);
    // Held, so that the object the repair replaces cannot be freed and its address reused.
    ISmartPtr<CFont> before(file.Font(10));
    const uint16_t glyphA = before->GetEncoding()->GetGlyph('A');
    const double widthA = before->GetGlyphMetrics()->GetWidth('A') * 1000;
    EXPECT_EQ(Repair(file, 10, 0x2B), Codes{});
    IDictionary* dict = file.Dictionary(10);
    // Object 10 itself turns into the composite font, so references to it from elsewhere still
    // lead to the font.
    EXPECT_EQ(NameOf(dict, "Subtype"), "Type0");
    EXPECT_EQ(NameOf(dict, "BaseFont"), "DejaVuSans");
    IStreamObject* cmap = dict->GetStream("Encoding");
    ASSERT_TRUE(cmap);
    EXPECT_EQ(Decoded(cmap), kIdentityCMap);
    EXPECT_EQ(NameOf(cmap, "CMapName"), "Identity");
    IDictionary* descendant = dict->GetArray("DescendantFonts")->GetDictionaryAt(0);
    ASSERT_TRUE(descendant);
    EXPECT_EQ(NameOf(descendant, "Subtype"), "CIDFontType2");
    EXPECT_EQ(descendant->GetDictionary("CIDSystemInfo")->GetString("Registry")->GetValue(), "PDFOrvane");
    const std::string map = Decoded(descendant->GetStream("CIDToGIDMap"));
    // Two bytes for each of the 256 CIDs, high byte first; the entry of 'A', 65, lies at bytes 130
    // and 131.
    ASSERT_EQ(map.size(), 512u);
    EXPECT_EQ(uint8_t(map[2 * 'A']) << 8 | uint8_t(map[2 * 'A' + 1]), glyphA);
    IArray* w = descendant->GetArray("W");
    // W is 0 followed by one array of 256 widths, so the index in the inner array is the code.
    ASSERT_TRUE(w && w->GetCount() == 2);
    EXPECT_EQ(w->GetNumericAt(0)->GetUInt(), 0u);
    ASSERT_EQ(w->GetArrayAt(1)->GetCount(), 256u);
    EXPECT_NEAR(w->GetArrayAt(1)->GetNumericAt('A')->GetReal(), widthA, 1e-3);
    EXPECT_EQ(w->GetArrayAt(1)->GetNumericAt(200)->GetReal(), 0);  // outside Widths, not shown
    const std::string toUnicode = Decoded(dict->GetStream("ToUnicode"));
    // Code 41 maps to B and 42 to A: the text follows the Differences, not the codes.
    EXPECT_NE(toUnicode.find("<41> <0042>\n<42> <0041>\n<43> <0043>\n"), std::string::npos);
    CFont* after = CFont::FromDictionary(dict);
    EXPECT_NE(after, before.Get());
    EXPECT_EQ(after->GetKind(), FontKindCIDType2);
    WString text;
    EXPECT_TRUE(after->GetEncoding()->GetUnicode('A', text, false));
    EXPECT_EQ(text, u"B");
    EXPECT_EQ(after->GetEncoding()->GetGlyph('A'), glyphA);
  }
  {
    SCOPED_TRACE("embedded CMap named otherwise in its data");
    CFontFile file;
    file.Object(10,
                "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 13 0 R /DescendantFonts [11 0 R] >>");
    file.Object(11,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Japan1) /Supplement 0 >> /FontDescriptor 12 0 R >>");
    file.Object(12,
                "<< /Type /FontDescriptor /FontName /X /Ascent 1 /Descent 1 /ItalicAngle 0 /CapHeight 1 "
                "/StemV 1 /FontFile2 14 0 R >>");
    file.Stream(14, "", "no program");
    // The dictionary says Custom while the data defines UniJIS-UCS2-H, with a tab after the key.
    // The repair takes the name in the data and puts it into the dictionary.
    file.Stream(
        13, "/Type /CMap /CMapName /Custom",
        "%!PS\n/CMapName\t/UniJIS-UCS2-H def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n");
    EXPECT_EQ(Repair(file, 10, 0x2B), (Codes{0x2044}));
    EXPECT_EQ(NameOf(file.Dictionary(13), "CMapName"), "UniJIS-UCS2-H");
    // A level that wants Unicode finds a composite font without a map: the problem ends the run.
    bool raised = false;
    // The same document again: the first run already changed the name, so 0x2044 does not come
    // back.
    EXPECT_EQ(Repair(file, 10, 0x2A, nullptr, &raised), (Codes{0x402B}));
    EXPECT_TRUE(raised);
  }
  {
    SCOPED_TRACE("Identity-H without ToUnicode at 1a, direct descriptor");
    CFontFile file;
    file.Object(
        10, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [11 0 R] >>");
    file.Object(11,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /FontDescriptor << /Type /FontDescriptor "
                "/Ascent 1 /Descent 1 /ItalicAngle 0 /CapHeight 1 /StemV 1 /FontFile2 13 0 R >> >>");
    file.Stream(13, "", "no program");
    EXPECT_EQ(Repair(file, 10, 0x1A), (Codes{0x2035}));
    // The descriptor was written inside object 11; the repair has to give it an object of its own
    // and leave a reference.
    EXPECT_EQ(file.Dictionary(11)->Get("FontDescriptor")->GetType(), ObjectIndirect);
  }
}

// CIDSet of a subset CIDFontType2 font made by the engine: the CIDs its text uses and CID 0 at
// PDF/A-1, most significant bit first and no byte past the highest; PDF/A-2 and -3 remove it.
TEST(WriteCIDSet, MarksExactlyTheCIDsOfTheProgramAndGoesAtPDFA2And3) {
  for (int32_t level : {0x1B, 0x3B}) {
    SCOPED_TRACE(level);
    CFontFile file;
    file.Object(3, "<< /Padding (" + std::string(300, '.') + ") >>");
    CDom& dom = file.Open();
    const std::string bytes = CFontFile::ReadFile(kDroid);
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ISmartPtr<IStream> holder = stream;
    ISmartPtr<IFontFile> program = CreateFontFile(holder, 0, nullptr, 1);
    CFont* font = dom.CreateCIDFont(program.Get(), true, 0, nullptr, false, false, false);
    ASSERT_TRUE(font);
    ISmartPtr<IFontEx> hold(font);
    ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
    const char16_t text[] = u"Az字体";
    std::vector<uint16_t> glyphs;
    // The view leaves out the closing zero of `text`; looping over the array itself would give a
    // fifth glyph.
    for (char16_t c : std::u16string_view(text)) glyphs.push_back(program->GlyphIdFromCode(c, true));
    AString codes;
    builder->AddGlyphs(text, 4, glyphs.data(), 4, codes);
    builder->Finish(true);
    // The font has no Latin letters: their CIDs lead to glyph 0 and are not marked.
    ASSERT_EQ(glyphs[0], 0);
    std::set<uint32_t> cids{0};
    // The codes have two bytes per character, high byte first, so byte i belongs to glyph i / 2.
    for (size_t i = 0; i + 1 < codes.size(); i += 2) {
      if (glyphs[i / 2] != 0) cids.insert(uint8_t(codes[i]) << 8 | uint8_t(codes[i + 1]));
    }
    // CID 0 and the two Chinese characters; fewer would mean that a glyph was missing or that two
    // shared a CID.
    ASSERT_EQ(cids.size(), 3u);
    IDictionary* descriptor = font->GetDescriptor();
    ASSERT_TRUE(descriptor);
    IName* baseFont = font->GetDictionary()->GetName("BaseFont");
    ASSERT_TRUE(font->IsSubset());

    CCodes reports;
    CConvert2PDFAContext context(level, 0, &reports);
    // The integer is no real CIDSet; it just gives the repair an entry to remove.
    if (level == 0x3B) descriptor->Set("CIDSet", dom.GetObjectStorage()->CreateInteger(1));
    EXPECT_TRUE(font->WriteCIDSet(&context, baseFont, descriptor));
    if (level == 0x3B) {
      EXPECT_FALSE(descriptor->Get("CIDSet"));
      // The result tells whether the descriptor was changed, so a second call with nothing left to
      // remove returns false.
      EXPECT_FALSE(font->WriteCIDSet(&context, baseFont, descriptor));
      continue;
    }
    const std::string bits = Decoded(descriptor->GetStream("CIDSet"));
    std::set<uint32_t> marked;
    for (size_t i = 0; i < bits.size(); ++i) {
      // Bit b from the top of byte i stands for CID 8 * i + b: CID 10 is bit 2 of byte 1, mask
      // 0x20.
      for (int b = 0; b < 8; ++b)
        if (uint8_t(bits[i]) & (0x80 >> b)) marked.insert(static_cast<uint32_t>(i * 8 + b));
    }
    EXPECT_EQ(marked, cids);
    // The highest CID sets the length: a highest CID of 10 would need 10 / 8 + 1 = 2 bytes. `cids`
    // holds at least 0, so rbegin can be read.
    EXPECT_EQ(bits.size(), *cids.rbegin() / 8 + 1);
    // Without a subset tag, or at a level that is none of the known ones, nothing is written.
    IName* plain = dom.GetObjectStorage()->CreateName("DroidSans", true, false);
    EXPECT_FALSE(font->WriteCIDSet(&context, plain, descriptor));
    CConvert2PDFAContext unknown(0x99, 0, nullptr);
    EXPECT_FALSE(font->WriteCIDSet(&unknown, baseFont, descriptor));
  }
}

// The width check: within 1/1000 em the program stays as it is; beyond, it is rewritten with the
// PDF widths and its bearings.
TEST(RepairForPDFA, WidthsWithinAThousandthLeaveTheProgramAndBeyondRewriteIt) {
  const struct Case {
    // In thousandths of an em, added to the widths in the dictionary while the program keeps its
    // own advances.
    double extra;
    bool rewritten;
  } cases[] = {{0, false}, {0.4, false}, {-0.9, false}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    CFontFile file;
    AddDejaVu(file, "/WinAnsiEncoding", c.extra);
    IStreamObject* before = file.Dictionary(11)->GetStream("FontFile2");
    // The bytes are copied now, since the repair could change the stream behind the same pointer.
    const std::string original = Decoded(before);
    const std::vector<int32_t> codes = Repair(file, 10, 0x2B);
    IStreamObject* after = file.Dictionary(10)->GetDictionary("FontDescriptor")->GetStream("FontFile2");
    if (!c.rewritten) {
      EXPECT_TRUE(codes.empty());
      EXPECT_EQ(after, before);
      EXPECT_EQ(Decoded(after), original);
      continue;
    }
    EXPECT_EQ(codes, std::vector<int32_t>{0x2036});
    ASSERT_NE(after, before);
    CFont* font = file.Font(10);
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, false, true);
    ASSERT_TRUE(program);
    for (uint32_t code = 32; code < 127; ++code) {
      const uint16_t glyph = font->GetEncoding()->GetGlyph(code);
      if (!glyph) continue;
      // The advances were off by 5 before, so a tolerance of 1 passes only if the program took on
      // the widths of the dictionary.
      EXPECT_NEAR(program->GetAdvanceWidth(glyph) * 1000, font->GetGlyphMetrics()->GetWidth(code) * 1000, 1.0)
          << code;
    }
  }
}

// Damaged fonts: each repair ends at once with nothing raised but the problems it reports.
TEST(RepairForPDFA, DamagedFontsCostOnlyThemselves) {
  const std::string bomb = Testing::DeflateZeros(uint64_t{1} << 30);
  const std::string otf = CFontFile::ReadFile(kNimbusSansOtf);
  std::string bigCMap(10u << 20, ' ');
  // Both texts are 20 characters long, so the size stays 10,485,760 bytes. The key lacks its last
  // letter, so a search for /CMapName has to run through the blanks to the end.
  bigCMap.replace(0, 20, "%!PS /CMapNam /X def");
  struct Case {
    const char* name;
    // Numbers and bodies of the objects special to the case. They can refer to streams 13, 14, 17,
    // 18, 19 and 23, which the loop adds to each document; object 10 is the font to repair.
    std::vector<std::pair<uint32_t, std::string>> objects;
    int32_t level;
  };
  const Case cases[] = {
      {"descriptor is a number",
       {{10,
         "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor 5 /Encoding "
         "/WinAnsiEncoding >>"}},
       0x2B},
      {"descriptor shared by two fonts",
       {{10,
         "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+X /Encoding /Identity-H /DescendantFonts [11 0 R] "
         "/ToUnicode 14 0 R >>"},
        {11, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+X /FontDescriptor 12 0 R >>"},
        {15,
         "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+X /Encoding /Identity-H /DescendantFonts [16 0 R] "
         ">>"},
        {16, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+X /FontDescriptor 12 0 R >>"},
        {12, "<< /Type /FontDescriptor /FontName /X /FontFile3 23 0 R >>"}},
       0x1B},
      {"DescendantFonts names the font itself",
       {{10,
         "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+X /Encoding /Identity-H /DescendantFonts [10 0 R] "
         "/ToUnicode 14 0 R >>"}},
       0x1B},
      {"W with a range to 4294967295",
       {{10,
         "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+X /Encoding /Identity-H /DescendantFonts [11 0 R] "
         "/ToUnicode 14 0 R >>"},
        {11,
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+X /W [0 4294967295 1000] /FontDescriptor "
         "12 0 R "
         "/CIDToGIDMap 17 0 R >>"},
        {12, "<< /Type /FontDescriptor /FontName /X /FontFile2 13 0 R >>"}},
       0x1B},
      {"1 GB bombs as CIDToGIDMap and FontFile2",
       {{10,
         "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+X /Encoding /Identity-H /DescendantFonts [11 0 R] "
         "/ToUnicode 14 0 R >>"},
        {11,
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+X /FontDescriptor 12 0 R /CIDToGIDMap 18 0 "
         "R >>"},
        {12, "<< /Type /FontDescriptor /FontName /X /FontFile2 18 0 R >>"}},
       0x1B},
      {"10 MB CMap without /CMapName",
       {{10,
         "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 19 0 R /DescendantFonts [11 0 R] "
         "/ToUnicode 14 0 R >>"},
        {11, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /FontDescriptor 12 0 R >>"},
        {12, "<< /Type /FontDescriptor /FontName /X /FontFile2 13 0 R >>"}},
       0x2B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFontFile file;
    for (const auto& [number, body] : c.objects) file.Object(number, body);
    file.Stream(13, "", "not a font program");
    file.Stream(14, "", "");
    file.Stream(17, "", std::string(1000, '\xFF'));
    // Already compressed, so it goes in through Stream with the filter named by hand; FlateStream
    // would compress it a second time.
    file.Stream(18, "/Filter /FlateDecode", bomb);
    file.Stream(19, "/Type /CMap", bigCMap);
    file.FlateStream(23, "/Subtype /OpenType", otf);
    // Set before the first Repair, which also opens the document, so the limit covers loading too.
    const TQ::Testing::TimeBound start;
    FontGlyphMap used{{65535, 65535}, {0, 0}};
    std::vector<int32_t> codes;
    EXPECT_NO_THROW(codes = Repair(file, 10, c.level, &used));
    // 0x401D is the one code with bit 0x4000 that may occur; for the others the masked value must
    // be 0, as it is for 0x2035.
    for (int32_t code : codes) EXPECT_EQ(code & 0x4000, code == 0x401D ? 0x4000 : 0) << std::hex << code;
    // Just the shared descriptor case has more than three objects, and there font 15 is repaired
    // after font 10. A new case of that size would need an object 15 as well.
    if (c.objects.size() > 3) Repair(file, 15, c.level, &used);
    EXPECT_TRUE(start.Within(20)) << start.Describe();
    // The font converted took a descriptor of its own: the other keeps its program.
    if (IDictionary* other = file.Dictionary(16);
        other && std::string(c.name) == "descriptor shared by two fonts") {
      EXPECT_EQ(NameOf(file.Dictionary(11), "Subtype"), "CIDFontType2");
      EXPECT_TRUE(file.Dictionary(11)->GetDictionary("FontDescriptor")->GetStream("FontFile2"));
      // Font 16 still points to object 12, so a new program written there for font 11 would have
      // changed the other font too.
      EXPECT_TRUE(file.Dictionary(12)->GetStream("FontFile3"));
    }
  }
}

// An unknown level adds no Unicode map, CIDSet or CharSet and converts nothing.
TEST(RepairForPDFA, AnUnknownLevelChangesNoLevelEntries) {
  CFontFile file;
  // The same font becomes Type0 at 0x2B, so if it stays TrueType here, that is due to the level.
  AddDejaVu(file, "<< /BaseEncoding /WinAnsiEncoding /Differences [65 /B /A] >>", 0);
  const std::string program = CFontFile::ReadFile(kNimbusSans);
  // Has to be added before the first Repair opens the document. CharSet and CIDSet are given so
  // that a removal would show.
  file.Object(20,
              "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica /Encoding /WinAnsiEncoding "
              "/FontDescriptor 21 0 R >>");
  file.Object(21,
              "<< /Type /FontDescriptor /FontName /ABCDEF+Helvetica /CharSet (/A) /CIDSet 22 0 R "
              "/FontFile 23 0 R >>");
  file.Stream(22, "", "\x80");
  file.FlateStream(23, "/Length1 " + std::to_string(program.size()) + " /Length2 0 /Length3 0", program);
  Repair(file, 10, 0x99);
  IDictionary* dict = file.Dictionary(10);
  EXPECT_EQ(NameOf(dict, "Subtype"), "TrueType");
  EXPECT_FALSE(dict->Get("ToUnicode"));
  Repair(file, 20, 0x99);
  EXPECT_TRUE(file.Dictionary(21)->GetString("CharSet"));
  EXPECT_TRUE(file.Dictionary(21)->GetStream("CIDSet"));
  EXPECT_FALSE(file.Dictionary(20)->Get("ToUnicode"));
}

}  // namespace
}  // namespace TQ::PDF
