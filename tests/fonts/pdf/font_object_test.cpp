/*
 * Builds small PDF documents out of dictionary text, asks for the CFont behind an object number,
 * and checks its name, kind, flags, descriptor and the program that draws it. The order of
 * requests matters in many tests, because a font keeps the program it found and a later request
 * may get it, replace it or be refused it. Two observer classes record the CJK reports a font
 * sends when it is made, one attached to the opened file, the other to a whole document. Program
 * tests read installed font files; the last group feeds damaged or oversized dictionaries and
 * checks limits and defaults.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/fonts/pdf/composite_encoding.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/type1_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/fonts/pdf/outline_text.h"
#include "tests/common/cpu_time.h"

namespace TQ::PDF {
namespace {

using Test::CFontFile;
using Test::Outline;
using Testing::ErrorOf;

// Takes the pointer by value, so the string returned by a getter stays alive while its text is
// copied. A null string gives "", the same as an empty one; tests that must tell these apart check
// the pointer itself.
std::string Text(ISmartPtr<IStr> text) {
  const WString wide = text ? GetRefStringText(text.Get()) : WString();
  return std::string(wide.begin(), wide.end());
}

std::string Narrow(const WString& wide) { return std::string(wide.begin(), wide.end()); }

// Names the application's font lists do not hold, so that only the name's own parts count.
TEST(FontObject, NameCleanUpTakesSpacesTagsAndStyleSuffixes) {
  // A subset tag is six capital letters and a plus, and two in a row are both taken off; five
  // letters or small letters leave the name whole and the subset flag unset. A comma cuts the
  // name, and the word after it gives the style if it is a known one, so "Black" is cut but gives
  // FontStyleNone.
  struct Case {
    const char* baseFont;
    const char* name;
    int32_t style;
    bool subset;
  } cases[] = {
      {"/ABCDEF+Orvanesque,Bold", "Orvanesque", FontStyleBold, true},
      {"/Orvanesque,Italic", "Orvanesque", FontStyleItalic, false},
      {"/Orvanesque,BoldItalic", "Orvanesque", FontStyleBoldItalic, false},
      // The name is cut at the comma whatever follows it.
      {"/Orvanesque,Black", "Orvanesque", FontStyleNone, false},
      // Spaces go before anything else (#20 is a space in a name).
      {"/ABCDEF+Orvane#20Sans#20Text", "OrvaneSansText", FontStyleNone, true},
      {"/ABCDEF+GHIJKL+Orvanesque", "Orvanesque", FontStyleNone, true},
      {"/abcdef+Orvanesque", "abcdef+Orvanesque", FontStyleNone, false},
      {"/ABCDE+Orvanesque", "ABCDE+Orvanesque", FontStyleNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseFont);
    CFontFile file;
    // The name is spliced in as raw PDF syntax, slash included, so that escapes such as #20 pass
    // through the parser before the clean-up sees them.
    file.Object(3, std::string("<< /Type /Font /Subtype /TrueType /BaseFont ") + c.baseFont + " >>");
    CFont* font = file.Font(3);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Text(font->GetName()), c.name);
    EXPECT_EQ(font->GetStyle(), c.style);
    EXPECT_EQ(font->IsSubset(), c.subset);
  }
}

TEST(FontObject, MissingNamesGivePdfForType3AndNonameFontWrittenIntoTheDictionary) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type3 /CharProcs << >> >>")
      .Object(4, "<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding >>")
      .Object(5, "<< /Type /Font /Subtype /Type3 /Name /Shapes /BaseFont /Ignored >>");
  EXPECT_EQ(Text(file.Font(3)->GetName()), "PDF");
  // The default name of a Type 3 font lives in the font alone, while a Type 1 font without a name,
  // below, has its dictionary changed. The dictionary is looked at after GetName because the name
  // has been settled by then.
  EXPECT_EQ(file.Dictionary(3)->Get("BaseFont"), nullptr);
  EXPECT_EQ(Text(file.Font(4)->GetName()), "NonameFont");
  IName* written = file.Dictionary(4)->GetName("BaseFont");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->GetValue(), "NonameFont");
  EXPECT_EQ(Text(file.Font(5)->GetName()), "Shapes");
}

// The kind comes from the Subtype entries and the format from the kind. A FontFile3 stream of
// Subtype OpenType changes the format to FontFormatOpenTypeCFF; Type1C leaves it at
// FontFormatType1. No program is opened before these questions, and the stream's bytes are no
// font, so the dictionaries alone must give the answer.
TEST(FontObject, KindAndPreliminaryFormatFollowTheSubtypes) {
  struct Case {
    const char* subtype;
    const char* descendant;  // for Type0, else null
    const char* fontFile3;   // Subtype of a FontFile3 stream, or null
    int32_t kind;
    int32_t format;
  } cases[] = {
      {"Type1", nullptr, nullptr, FontKindType1, FontFormatType1},
      {"MMType1", nullptr, nullptr, FontKindType1, FontFormatType1},
      {"TrueType", nullptr, nullptr, FontKindTrueType, FontFormatTrueType},
      {"Type3", nullptr, nullptr, FontKindType3, FontFormatType3},
      {"Type0", "CIDFontType0", nullptr, FontKindCIDType0, FontFormatCFF},
      {"Type0", "CIDFontType2", nullptr, FontKindCIDType2, FontFormatTrueType},
      {"Type0", "CIDFontType0", "OpenType", FontKindCIDType0, FontFormatOpenTypeCFF},
      {"TrueType", nullptr, "OpenType", FontKindTrueType, FontFormatOpenTypeCFF},
      {"Type1", nullptr, "Type1C", FontKindType1, FontFormatType1},
      {"Type0", "Type1", nullptr, FontKindUnknown, 0},
      {"Type42", nullptr, nullptr, FontKindUnknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subtype) + " " + (c.descendant ? c.descendant : "") + " " +
                 (c.fontFile3 ? c.fontFile3 : ""));
    CFontFile file;
    // Object 9 is written in every case, with Subtype None as filler, but the descriptor refers to
    // it only when the case names a Subtype. Its mere presence in the document must not make a
    // font embedded.
    file.Stream(9, std::string("/Subtype /") + (c.fontFile3 ? c.fontFile3 : "None"), "data");
    const std::string descriptor =
        std::string("<< /Type /FontDescriptor /FontName /X /Flags 32") + (c.fontFile3 ? " /FontFile3 9 0 R" : "") +
        " >>";
    file.Object(8, descriptor);
    if (c.descendant) {
      file.Object(7, std::string("<< /Type /Font /Subtype /") + c.descendant +
                         " /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >>"
                         " /FontDescriptor 8 0 R >>");
      file.Object(3, std::string("<< /Type /Font /Subtype /") + c.subtype +
                         " /BaseFont /X /Encoding /Identity-H /DescendantFonts [7 0 R] >>");
    } else {
      file.Object(3, std::string("<< /Type /Font /Subtype /") + c.subtype + " /BaseFont /X /FontDescriptor 8 0 R >>");
    }
    CFont* font = file.Font(3);
    EXPECT_EQ(font->GetKind(), c.kind);
    EXPECT_EQ(font->GetProgramFormat(), c.format);
    EXPECT_EQ(font->IsComposite(), c.kind == FontKindCIDType0 || c.kind == FontKindCIDType2);
    // A Type 3 font counts as embedded without any font stream, since its glyphs are drawn by
    // procedures in the document. The others need the FontFile3 reference here.
    EXPECT_EQ(font->IsEmbedded(), c.kind == FontKindType3 || (c.fontFile3 != nullptr && c.kind != FontKindUnknown));
  }
}

// The program name is the face that draws, not the family the font's name was mapped to
// (SimHei is drawn by an installed CJK face, Helvetica by its standard stand-in).
TEST(FontObject, TheProgramNameIsTheFaceThatDraws) {
  const char* const fonts[] = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /SimHei /Encoding /UniGB-UCS2-H /DescendantFonts [<< /Type /Font "
      "/Subtype /CIDFontType2 /BaseFont /SimHei /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 "
      ">> /FontDescriptor << /Type /FontDescriptor /FontName /SimHei /Flags 4 >> >>] >>",
  };
  for (const char* body : fonts) {
    SCOPED_TRACE(body);
    CFontFile file;
    file.Object(3, body);
    CFont* font = file.Font(3);
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, true, false);
    ASSERT_TRUE(program);
    WString family, postScript;
    program->GetFamilyName(family);
    program->GetPostScriptName(postScript);
    const std::string name = Text(font->GetProgramName());
    // rfind from position 0 can match at the very front alone, so this asks that the name begins
    // with the family. The PostScript name may stand anywhere in it. For SimHei, a name built from
    // BaseFont would fail both checks.
    EXPECT_EQ(name.rfind(Narrow(family), 0), 0u) << name;
    EXPECT_NE(name.find(Narrow(postScript)), std::string::npos) << name;
  }
}

// In Flags the value 4 means symbolic and 32 nonsymbolic; with both set, 36 = 32 + 4, nonsymbolic
// wins, and a descriptor without Flags is not symbolic. Without a descriptor the name counts:
// ZapfDingbats is symbolic, Symbol is not.
TEST(FontObject, SymbolicFlagsAndEncodingQueries) {
  struct Case {
    const char* font;
    bool symbolic;
    const char* baseEncoding;  // null: none
    bool differences;
  } cases[] = {
      {"/Subtype /TrueType /BaseFont /X /FontDescriptor << /Flags 4 >>", true, nullptr, false},
      {"/Subtype /TrueType /BaseFont /X /FontDescriptor << /Flags 36 >>", false, nullptr, false},
      {"/Subtype /TrueType /BaseFont /X /FontDescriptor << /FontName /X >>", false, nullptr, false},
      {"/Subtype /Type1 /BaseFont /ZapfDingbats", true, nullptr, false},
      {"/Subtype /Type1 /BaseFont /Symbol", false, nullptr, false},
      {"/Subtype /Type1 /BaseFont /X /Encoding /WinAnsiEncoding", false, "WinAnsiEncoding", false},
      {"/Subtype /Type1 /BaseFont /X /Encoding << /BaseEncoding /MacRomanEncoding /Differences [32 /a] >>", false,
       "MacRomanEncoding", true},
      // An empty Differences array still counts as present.
      {"/Subtype /Type1 /BaseFont /X /Encoding << /Differences [] >>", false, nullptr, true},
      {"/Subtype /Type1 /BaseFont /X /Encoding 12", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    CFontFile file;
    file.Object(3, std::string("<< /Type /Font ") + c.font + " >>");
    CFont* font = file.Font(3);
    EXPECT_EQ(font->IsSymbolic(), c.symbolic);
    ISmartPtr<IStr> base = font->GetBaseEncodingName();
    // A missing base encoding is a null pointer, not an empty name. Differences without
    // BaseEncoding and an Encoding of the wrong type, the number 12, both end here.
    EXPECT_EQ(static_cast<bool>(base), c.baseEncoding != nullptr);
    if (c.baseEncoding) {
      EXPECT_EQ(Text(base), c.baseEncoding);
    }
    EXPECT_EQ(font->HasDifferences(), c.differences);
  }
}

// The font hangs on its dictionary as the document object, so repeated lookups give one and the
// same font. Setting that object to null is how a font is dropped after its dictionary changed;
// the next lookup then builds a new one.
TEST(FontObject, IsFoundAgainThroughItsDictionaryUntilTheDictionaryDropsIt) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  IDictionary* dictionary = file.Dictionary(3);
  CFont* font = CFont::FromDictionary(dictionary);
  EXPECT_EQ(CFont::FromDictionary(dictionary), font);
  EXPECT_EQ(dictionary->GetDocObject(), static_cast<IRefObject*>(static_cast<IFontEx*>(font)));
  EXPECT_EQ(font->GetType(), CFont::kKind);

  // A caller's own reference keeps the old object alive across the reset.
  ISmartPtr<IFontEx> held(font);
  dictionary->Set("Subtype", dictionary->GetObjectFactory()->CreateName("TrueType", true, false));
  dictionary->SetDocObject(nullptr);
  CFont* rebuilt = CFont::FromDictionary(dictionary);
  // As the old font is still held, its memory cannot be reused, so a different address does mean a
  // new object.
  EXPECT_NE(static_cast<IFontEx*>(rebuilt), held.Get());
  EXPECT_EQ(rebuilt->GetKind(), FontKindTrueType);
  // The old font was not asked for its kind before Subtype changed, so it must have read the kind
  // when it was made.
  EXPECT_EQ(held->GetKind(), FontKindType1);

  // A null dictionary is an ordinary case for the lookup and gives null, but the constructor
  // refuses it with an exception.
  EXPECT_EQ(CFont::FromDictionary(nullptr), nullptr);
  EXPECT_EQ(ErrorOf([] { new CFont(nullptr); }), ErrorInvalidUse);
}

TEST(FontObject, DescriptorDescendantOrderingAndAscent) {
  CFontFile file;
  file.Object(8, "<< /Type /FontDescriptor /FontName /X /Flags 32 /Ascent 880 /Descent -120 >>")
      .Object(7, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X "
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> /FontDescriptor 8 0 R >>")
      .Object(3, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /UniKS-UCS2-H /DescendantFonts [7 0 R] >>")
      .Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor << /Ascent 700 >> >>");
  CFont* font = file.Font(3);
  EXPECT_EQ(font->GetDescendant(), file.Dictionary(7));
  EXPECT_EQ(font->GetDescriptor(), file.Dictionary(8));
  EXPECT_EQ(font->GetOrderingName(false), "Adobe-Korea1");
  EXPECT_EQ(font->GetOrderingName(true), "Adobe-Korea1-2");
  EXPECT_EQ(font->GetOrderingCode(), OrderingKorea1);
  double ascent = 0;
  double descent = 0;
  EXPECT_TRUE(font->GetAscentDescent(ascent, descent));
  // Descriptor values are thousandths of the em: 880 / 1000 = 0.88 and -120 / 1000 = -0.12. The
  // descent keeps its negative sign.
  EXPECT_DOUBLE_EQ(ascent, 0.88);
  EXPECT_DOUBLE_EQ(descent, -0.12);
  // A simple font has no ordering; a descriptor without Descent gives no pair.
  CFont* simple = file.Font(4);
  EXPECT_EQ(simple->GetOrderingName(true), "");
  EXPECT_EQ(simple->GetDescendant(), nullptr);
  EXPECT_FALSE(simple->GetAscentDescent(ascent, descent));
}

TEST(FontObject, CompositeNamesDecodeWithTheCodePageOfTheirOrdering) {
  CFontFile file;
  // "MS Mincho" in Shift-JIS: the bytes 82 6C 82 72 are the full-width letters M and S. Embedded,
  // so that no other name is looked for.
  file.Stream(9, "", "junk")
      .Object(7, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X "
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >> "
                 "/FontDescriptor << /Flags 4 /FontFile2 9 0 R >> >>")
      .Object(3, "<< /Type /Font /Subtype /Type0 /BaseFont /#82l#82r#96#BE#92#A9 /Encoding /90ms-RKSJ-H "
                 "/DescendantFonts [7 0 R] >>");
  CFont* font = file.Font(3);
  // The name comes from the Type 0 font, not from the descendant's X. Its eight bytes are four
  // two-byte characters: 82 6C, 82 72, 96 BE and 92 A9, where the l and r of the PDF text are the
  // second bytes 6C and 72. Read one byte at a time they would give eight characters and no
  // Japanese.
  const WString& name = font->GetNameText();
  ASSERT_GE(name.size(), 4u);
  EXPECT_EQ(name.substr(0, 4), WString(u"\uFF2D\uFF33\u660E\u671D"));
}

// A name the font lists lack is tried again with a hyphen before Bold or Italic, and a CJK font
// under its ordering's usual face; names the lists hold, or with nothing else to try, stay.
TEST(FontObject, UnknownNamesFallBackToTheSpellingsTheFontListsHold) {
  // What the lists hold decides. ArialBoldMT is unknown but Arial-BoldMT is listed, so the hyphen
  // goes in; for OrvanesqueBold the hyphenated form is unknown too, and the name stays. The last
  // font has no style word to split off, so its Japan1 ordering supplies the name.
  struct Case {
    const char* dictionary;
    const char* name;
  } cases[] = {
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ArialBoldMT >>", "Arial-BoldMT"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ArialItalicMT >>", "Arial-ItalicMT"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT >>", "ArialMT"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /OrvanesqueBold >>", "OrvanesqueBold"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", "Times-Roman"},
      {"<< /Type /Font /Subtype /Type0 /BaseFont /Orvanesque /Encoding /Identity-H /DescendantFonts "
       "[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Orvanesque "
       "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >> >>] >>",
       "MS-Mincho"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    CFontFile file;
    file.Object(3, c.dictionary);
    CFont* font = file.Font(3);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Narrow(font->GetNameText()), c.name);
  }
}

TEST(FontObject, FontStretchNamesAndClassesAreInverse) {
  // Going there and back proves the nine names are distinct: two classes sharing one name could
  // not both return.
  for (uint32_t widthClass = 1; widthClass <= 9; ++widthClass) {
    SCOPED_TRACE(widthClass);
    EXPECT_EQ(CFont::FontStretchClass(CFont::FontStretchName(widthClass)), widthClass);
  }
  // Classes outside 1 to 9 and unknown names do not fail but fall to the middle: the name Normal
  // one way, class 5 the other.
  EXPECT_STREQ(CFont::FontStretchName(0), "Normal");
  EXPECT_STREQ(CFont::FontStretchName(10), "Normal");
  EXPECT_STREQ(CFont::FontStretchName(1), "UltraCondensed");
  EXPECT_STREQ(CFont::FontStretchName(9), "UltraExpanded");
  EXPECT_EQ(CFont::FontStretchClass("Wide"), 5u);
}

TEST(FontObject, SymbolicDescriptorMatchesNoSystemFont) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneSymbols "
                 "/FontDescriptor << /Flags 4 /ItalicAngle 0 >> >>")
      .Object(4, "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneSymbols >>");
  // The seed text shows whether a failed match writes to its argument. It is reused for the second
  // font, which has no descriptor at all, so both calls must leave it alone.
  WString name = u"untouched";
  EXPECT_EQ(file.Font(3)->MatchSystemFont(name), 0);
  EXPECT_EQ(Narrow(name), "untouched");
  EXPECT_EQ(file.Font(4)->MatchSystemFont(name), 0);
  EXPECT_EQ(Narrow(name), "untouched");
}

TEST(FontObject, PDFARepairWithoutAConversionChangesNothingAndEmbeddingCanBeForced) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  CFont* font = file.Font(3);
  FontGlyphMap glyphs;
  // ErrorOf gives 0 when nothing is thrown. With null in place of a conversion the call must do
  // nothing: Helvetica has no descriptor here, and it still has none afterwards.
  EXPECT_EQ(ErrorOf([&] { font->RepairForPDFA(nullptr, &glyphs); }), 0);
  EXPECT_FALSE(file.Dictionary(3)->Get("FontDescriptor"));
  EXPECT_FALSE(font->IsEmbeddingForced());
  font->ForceEmbedding();
  EXPECT_TRUE(font->IsEmbeddingForced());
}

// ---------------------------------------------------------------------------------------------
// The collection

TEST(FontCollection, CollectsTheFontsAWalkReachesOnceEach) {
  CFontFile file;
  // Font 10 is reachable twice, from the outer resources and through the form 12, and font 11
  // through the form alone. A count of 2 therefore shows both that the walk enters forms and that
  // a second meeting adds nothing.
  file.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Object(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
      .Stream(12, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F 10 0 R /G 11 0 R >> >>",
              "")
      .Object(13, "<< /Font << /F 10 0 R >> /XObject << /X 12 0 R >> >>");
  ISmartPtr<CFonts> fonts = MakeRef<CFonts>();
  {
    CResourceWalker walker(fonts.Get(), 0x3F);
    EXPECT_TRUE(walker.WalkResources(file.Dictionary(13)));
  }
  ASSERT_EQ(fonts->GetCount(), 2u);
  ISmartPtr<IFontEx> first = fonts->GetFont(0);
  EXPECT_EQ(Text(first->GetName()), "Helvetica");
  EXPECT_EQ(first.Get(), static_cast<IFontEx*>(CFont::FromDictionary(file.Dictionary(10))));
  EXPECT_EQ(Text(fonts->GetFont(1)->GetName()), "Times-Roman");
  EXPECT_EQ(ErrorOf([&] { fonts->GetFont(2); }), ErrorInvalidParam);
}

// ---------------------------------------------------------------------------------------------
// The CJK report

class CCJKLog final : public IBaseDocEvents {
 public:
  // One call of OnCJKFont, kept for comparison afterwards. The font is a bare pointer without a
  // reference, good for comparing its address; the ordering is a copy of the caller's text.
  struct Report {
    bool hasPackage;
    bool available;
    std::string ordering;
    IRefObject* font;
  };
  bool FireEvent(int32_t, int32_t) override { return false; }
  void OnCJKFont(bool hasPackage, bool available, const char16_t* ordering, IRefObject* font) override {
    const std::u16string text(ordering);
    reports.push_back({hasPackage, available, std::string(text.begin(), text.end()), font});
  }
  std::vector<Report> reports;
};

TEST(FontObject, CJKFontsAreReportedToTheObserverOnceWhenMade) {
  CFontFile file;
  file.Object(7, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /OrvaneMincho "
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
                 "/FontDescriptor << /Type /FontDescriptor /FontName /OrvaneMincho /Flags 4 >> >>")
      .Object(3, "<< /Type /Font /Subtype /Type0 /BaseFont /OrvaneMincho /Encoding /UniJIS-UCS2-H "
                 "/DescendantFonts [7 0 R] >>")
      .Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Object(5, "<< /Type /Font /Subtype /Type0 /BaseFont /OrvaneIdentity /Encoding /Identity-H "
                 "/DescendantFonts [<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (Identity) >> >>] >>");
  CCJKLog log;
  // The report is sent while the font is being made, so the sink must be in place before the first
  // call of Font(3); set later, it would hear nothing.
  file.Open().SetEventSink(&log);
  CFont* font = file.Font(3);
  // The second request finds the font already on its dictionary and sends no second report.
  // Helvetica has no ordering and Identity is no CJK ordering, so neither adds one: four requests,
  // one report.
  file.Font(3);
  file.Font(4);
  file.Font(5);
  ASSERT_EQ(log.reports.size(), 1u);
  const CCJKLog::Report& report = log.reports[0];
  EXPECT_EQ(report.ordering, "Adobe-Japan1");
  EXPECT_EQ(report.font, static_cast<IRefObject*>(static_cast<IFontEx*>(font)));
  // Not embedded: available only when the application has a font of that name.
  WString family;
  uint32_t style = 0;
  bool custom = false;
  bool found = false;
  try {
    // The expected value depends on the fonts of the machine, so it is worked out by a lookup with
    // the font's final name. A lookup that throws counts as not found, hence the default of false.
    found = CApp::Instance()->ResolvePostScriptName(font->GetNameText().c_str(), family, style, false, custom);
  } catch (const CException&) {
  }
  EXPECT_EQ(report.available, found);
  bool package = false;
  try {
    package = CApp::Instance()->HasCJKResources();
  } catch (const CException&) {
  }
  EXPECT_EQ(report.hasPackage, package);
  // The log is declared after the file and so destroyed before it; the file must not keep a
  // pointer to it.
  file.Open().SetEventSink(nullptr);
}

// Through the document object, the report reaches its user as event 53.
class CDocumentUser final : public IDocEvents {
 public:
  // The two options carry the flags that CCJKLog gets as bools: the package and the availability.
  // Other kinds of event fail the dynamic_cast and are passed over, so the number of entries
  // counts CJK reports alone.
  bool OnDocEvent(IDocEvent* event) override {
    if (auto* cjk = dynamic_cast<IDocCJKFontEvent*>(event)) {
      const std::u16string ordering(cjk->GetFontName());
      seen.push_back({event->GetKind(), cjk->GetOption1(), cjk->GetOption2(),
                      std::string(ordering.begin(), ordering.end()), cjk->GetExtra().Get()});
    }
    return false;
  }
  struct Seen {
    int32_t kind;
    uint8_t hasPackage;
    uint8_t available;
    std::string ordering;
    IRefObject* font;
  };
  std::vector<Seen> seen;
};

TEST(FontObject, CJKFontsReachTheDocumentUserAsEvent53) {
  ::TQ::PDF::Test::CPdfFile file;
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Object(3, "<< /Type /Font /Subtype /Type0 /BaseFont /OrvaneGothic /Encoding /UniKS-UCS2-H "
                 "/DescendantFonts [<< /Subtype /CIDFontType0 /BaseFont /OrvaneGothic "
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> "
                 "/FontDescriptor << /Type /FontDescriptor /FontName /OrvaneGothic /Flags 4 >> >>] >>")
      .Classic("/Root 1 0 R");
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  CDocumentUser user;
  // The observer is set before Open, so that it is there whenever the font gets made. Like the log
  // above, it is destroyed before the document, and the last line of the test takes it off.
  doc->SetObserver(&user);
  doc->Open(file.Stream().Get());
  IObject* object = doc->GetDom().LoadObject(3, 0);
  ASSERT_TRUE(object && object->GetType() == ObjectDictionary);
  CFont* font = CFont::FromDictionary(static_cast<IDictionary*>(object));
  ASSERT_TRUE(font);
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].kind, 53);
  EXPECT_EQ(user.seen[0].ordering, "Adobe-Korea1");
  EXPECT_EQ(user.seen[0].font, static_cast<IRefObject*>(static_cast<IFontEx*>(font)));
  bool package = false;
  try {
    package = CApp::Instance()->HasCJKResources();
  } catch (const CException&) {
  }
  EXPECT_EQ(user.seen[0].hasPackage, package ? 1 : 0);
  // Not embedded: the name falls back to Gulim, which the application serves when a Korean
  // family is installed.
  WString family;
  uint32_t style = 0;
  bool custom = false;
  bool found = false;
  try {
    found = CApp::Instance()->ResolvePostScriptName(font->GetNameText().c_str(), family, style, false, custom);
  } catch (const CException&) {
  }
  EXPECT_EQ(user.seen[0].available, found ? 1 : 0);
  doc->SetObserver(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Programs

TEST(FontProgram, EmbeddedProgramsOpenWithTheirReaders) {
  const std::string ttf = CFontFile::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const std::string otf = CFontFile::ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  const std::string t1 = CFontFile::ReadFile("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1");
  ASSERT_FALSE(ttf.empty());
  ASSERT_FALSE(otf.empty());
  ASSERT_FALSE(t1.empty());
  CFontFile file;
  file.FlateStream(20, "", ttf)
      .FlateStream(21, "/Subtype /OpenType", otf)
      .FlateStream(22, "", t1)
      .FlateStream(23, "/Subtype /Type1C", otf)
      .Object(30, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor << /Flags 32 "
                  "/FontFile2 20 0 R >> >>")
      .Object(31, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor << /Flags 32 "
                  "/FontFile3 21 0 R >> >>")
      .Object(32, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusRoman-Regular /FontDescriptor << /Flags 32 "
                  "/FontFile 22 0 R >> >>")
      // Type1C data that is an OpenType file ("OTTO") goes to the OpenType reader.
      .Object(33, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor << /Flags 32 "
                  "/FontFile3 23 0 R >> >>")
      .Object(34, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts "
                  "[<< /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering "
                  "(Identity) >> /FontDescriptor << /Flags 32 /FontFile2 20 0 R >> >>] >>");
  struct Case {
    uint32_t object;
    int32_t format;
    const char* postScript;
  } cases[] = {
      {30, FontFormatTrueType, "DejaVuSans"},
      {31, FontFormatOpenTypeCFF, "NimbusSans-Regular"},
      {32, FontFormatType1, "NimbusRoman-Regular"},
      {33, FontFormatOpenTypeCFF, "NimbusSans-Regular"},
      {34, FontFormatTrueType, "DejaVuSans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    CFont* font = file.Font(c.object);
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, false, true);
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->IsValid());
    EXPECT_EQ(program->GetFormat(), c.format);
    // Once the program is open, its real format replaces the first answer. Object 33 shows the
    // difference: from the dictionary a Type 1 font with a Type1C stream is FontFormatType1, and
    // after reading it is FontFormatOpenTypeCFF.
    EXPECT_EQ(font->GetProgramFormat(), c.format);
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceEmbedded);
    WString name;
    program->GetPostScriptName(name);
    EXPECT_EQ(Narrow(name), c.postScript);
    // The same program every time.
    ISmartPtr<IFontFile> again;
    font->GetFontFile(again, true, false);
    EXPECT_EQ(again, program);
  }
}

TEST(FontProgram, SetFontFileReplacesAndDropsTheCachedProgram) {
  CFontFile file;
  file.FlateStream(20, "", CFontFile::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
      .Object(30, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor << /Flags 32 "
                  "/FontFile2 20 0 R >> >>")
      .Object(31, "<< /Type /Font /Subtype /Type3 /CharProcs << >> >>");
  CFont* font = file.Font(30);
  ISmartPtr<IFontFile> first;
  font->GetFontFile(first, false, true);
  ASSERT_TRUE(first);
  ISmartPtr<IFontFile> other;
  // A Type 3 font delivers a program of its own, used here as something that is certainly not the
  // DejaVu program.
  file.Font(31)->GetFontFile(other, false, true);
  font->SetFontFile(other.Get());
  ISmartPtr<IFontFile> now;
  font->GetFontFile(now, false, false);
  EXPECT_EQ(now, other);
  // Null empties the cache and does not mean a font without a program: the next request searches
  // again as if for the first time.
  font->SetFontFile(nullptr);
  font->GetFontFile(now, false, false);
  ASSERT_TRUE(now);
  // Read from the document again: the program the document kept from the first reading of its
  // unchanged stream.
  EXPECT_NE(now, other);
  EXPECT_EQ(now, first);
  EXPECT_EQ(now->GetFormat(), FontFormatTrueType);
}

TEST(FontProgram, ADroppedProgramIsHeldByNeitherFontNorEncodingAndGlyphsComeFromTheNextOne) {
  CFontFile file;
  file.FlateStream(20, "", CFontFile::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
      .Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Object(4,
              "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor << /Flags 32 "
              "/FontFile2 20 0 R >> >>");
  CFont* font = file.Font(3);
  // Without an Encoding the program's own encoding is read; the glyph lookup asks it too.
  const uint16_t glyph = font->GetEncoding()->GetGlyph('g');
  ASSERT_NE(glyph, 0);
  ISmartPtr<IFontFile> first;
  font->GetFontFile(first, true, false);
  ASSERT_TRUE(first);
  ISmartPtr<IFontFile> other;
  file.Font(4)->GetFontFile(other, false, true);
  ASSERT_TRUE(other);
  // Preconditions for the id checks below. The glyph ids of "g" must exist and differ in the two
  // programs, or an encoding that kept ids of the old program would go unnoticed.
  const uint16_t otherGlyph = other->GlyphIdFromName('g', "g", u"g");
  ASSERT_NE(otherGlyph, 0);
  ASSERT_NE(otherGlyph, glyph);

  font->SetFontFile(other.Get());
  EXPECT_EQ(font->GetEncoding()->GetGlyph('g'), otherGlyph) << "ids of the program now held";
  font->SetFontFile(nullptr);
  // Neither the font nor its encoding keeps the program: ours and the document's two (the
  // standard programs its fonts share, and the programs it keeps with their outlines for the
  // next page) are the only references left.
  EXPECT_EQ(first->AddRef(), 4);
  first->Release();
  // Checked before any new request, because asking for a glyph is enough to open the program
  // again, as the next two lines show.
  EXPECT_EQ(font->GetProgramSource(), CFont::SourceNone);
  EXPECT_EQ(font->GetEncoding()->GetGlyph('g'), glyph) << "the program is asked for again";
  EXPECT_EQ(font->GetProgramSource(), CFont::SourceStandard);
}

TEST(FontProgram, StandardFontsComeFromThePackageEvenWithoutFallbacks) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
      .Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                 "/Encoding << /Differences [65 /B] >> >>")
      .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  CFont* helvetica = file.Font(3);
  ISmartPtr<IFontFile> program;
  helvetica->GetFontFile(program, false, true);
  ASSERT_TRUE(program);
  WString name;
  program->GetPostScriptName(name);
  EXPECT_EQ(Narrow(name), "NimbusSans-Regular");
  EXPECT_EQ(helvetica->GetProgramSource(), CFont::SourceStandard);
  EXPECT_EQ(helvetica->GetProgramFormat(), FontFormatType1);
  // The package's NimbusSans stands for Helvetica, yet this is no substitution: a standard font
  // drawn by its own package program counts as the real one.
  EXPECT_FALSE(helvetica->IsSubstituted());

  // With Differences and no base encoding only a request with fallbacks finds a program, and a
  // strict request without fallbacks does not hand it out afterwards.
  CFont* differences = file.Font(4);
  differences->GetFontFile(program, false, true);
  EXPECT_FALSE(program);
  differences->GetFontFile(program, true, false);
  EXPECT_TRUE(program);
  EXPECT_TRUE(differences->IsSubstituted());
  differences->GetFontFile(program, false, true);
  EXPECT_FALSE(program);
  differences->GetFontFile(program, false, false);
  EXPECT_TRUE(program);

  file.Font(5)->GetFontFile(program, false, true);
  ASSERT_TRUE(program);
  program->GetPostScriptName(name);
  EXPECT_EQ(Narrow(name), "D050000L");
}

TEST(FontProgram, UnknownTrueTypeFontsGetAMultipleMasterSubstitute) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneUnknownSans /Encoding /WinAnsiEncoding "
                 "/FontDescriptor << /Flags 32 /StemV 80 /ItalicAngle 0 >> >>")
      .Object(4, "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneUnknownSerif /Encoding /WinAnsiEncoding "
                 "/FontDescriptor << /Flags 34 /StemV 80 /ItalicAngle 0 >> >>")
      .Object(5, "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneUnknownSymbols "
                 "/FontDescriptor << /Flags 4 /StemV 80 >> >>");
  struct Case {
    uint32_t object;
    const char16_t* package;  // the package's multiple-master program
    // The expected weight is StemV times 5 for the sans program and times 2 for the serif one:
    // with StemV 80, 400 and 160. Flags 34 is 32 + 2, and the 2 marks a serif font.
    double weight;
  } cases[] = {
      {3, u"Sans", 5 * 80},
      {4, u"Serif", 2 * 80},
      // Symbolic fonts too: their codes in Sans rather than nothing.
      {5, u"Sans", 5 * 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    CFont* font = file.Font(c.object);
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, false, true);
    EXPECT_FALSE(program);
    font->GetFontFile(program, true, false);
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->IsMultipleMaster());
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceMultipleMaster);
    WString name;
    program->GetPostScriptName(name);
    EXPECT_EQ(name, u"mm" + font->GetNameText());
    // The same outlines as the package's program drawn at the expected weight. The package's
    // "Sans" and "Serif" are single-master programs, so the weight itself leaves no trace in them.
    ISmartPtr<IStream> stream;
    CApp::Instance()->GetStdFontStream(stream, c.package);
    ASSERT_TRUE(stream);
    ISmartPtr<IFontFile> expected = ISmartPtr<IFontFile>::Adopt(new CType1Font(stream.Get(), u"x", c.weight, 0));
    const uint16_t glyph = program->GlyphIdFromName(65, "A", u"A");
    // A glyph of 0 would compare two .notdef outlines and say nothing about the letter. The id
    // found in one program is used in both, as both are read from the same package font.
    ASSERT_NE(glyph, 0);
    EXPECT_EQ(Outline(program.Get(), glyph, 0.7), Outline(expected.Get(), glyph, 0.7));
  }
}

TEST(FontProgram, NonEmbeddedArialOpensTheInstalledStandIn) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding "
                 "/FontDescriptor << /Flags 32 /StemV 80 >> >>");
  // The descriptor has no font file, and the source is the system, not the package: an installed
  // family stands in for Arial. A name the system cannot place ends at the package's program
  // instead, as in the test before.
  CFont* font = file.Font(3);
  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, true, false);
  ASSERT_TRUE(program);
  EXPECT_EQ(font->GetProgramSource(), CFont::SourceSystem);
  EXPECT_EQ(font->GetProgramFormat(), FontFormatTrueType);
  WString family;
  program->GetFamilyName(family);
  EXPECT_EQ(Narrow(family), "Liberation Sans");
}

// ---------------------------------------------------------------------------------------------
// Hostile dictionaries

TEST(FontHostile, FlateBombAsFontFile2EndsQuicklyWithBoundedMemoryAndNoProgram) {
  // One gibibyte of zeros, 1 << 30 bytes, deflates to a far smaller stream. It is static, so it is
  // made once however often the test is repeated in a process.
  static const std::string bomb = Testing::DeflateZeros(uint64_t{1} << 30);
  CFontFile file;
  file.Stream(20, "/Filter /FlateDecode", bomb)
      .Object(30, "<< /Type /Font /Subtype /TrueType /BaseFont /Bomb /FontDescriptor << /Flags 32 "
                  "/FontFile2 20 0 R >> >>");
  CFont* font = file.Font(30);
  ISmartPtr<IFontFile> program;
  const auto start = std::chrono::steady_clock::now();
  const int64_t peak = Testing::HeapPeak::Of([&] { font->GetFontFile(program, false, true); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(program);
  EXPECT_TRUE(font->IsEmbedded());
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 30);
  if (Testing::HeapPeak::Available()) {
    // The refused program never holds more than twice the limit (a copy while growing).
    EXPECT_LE(peak, int64_t{160} << 20);
  }
  // The refused program is not decoded again by the next request.
  const Testing::TimeBound again;
  font->GetFontFile(program, false, true);
  EXPECT_TRUE(again.Within(0.5)) << again.Describe();
}

TEST(FontHostile, DecodeFontStreamStopsAtItsLimit) {
  CFontFile file;
  file.FlateStream(20, "", std::string(100000, 'x')).Stream(21, "", "plain bytes");
  IStreamObject* stream = static_cast<IStreamObject*>(file.Dictionary(20));
  // The limit counts decoded bytes, and the last argument chooses what happens beyond it: false
  // gives null, true the bytes up to the limit. With 100000 bytes of data, 99999 is one short and
  // fails, a limit of 4 with cutting gives 4, and exactly 100000 passes, so the limit itself is
  // still allowed.
  EXPECT_FALSE(CFont::DecodeFontStream(stream, 99999, false));
  ISmartPtr<IStream> cut = CFont::DecodeFontStream(stream, 4, true);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->GetSize(), 4u);
  ISmartPtr<IStream> whole = CFont::DecodeFontStream(stream, 100000, false);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->GetSize(), 100000u);
  ISmartPtr<IStream> plain = CFont::DecodeFontStream(static_cast<IStreamObject*>(file.Dictionary(21)), 64, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetSize(), 11u);
}

TEST(FontHostile, DescendantFontsNamingTheType0FontItself) {
  CFontFile file;
  file.Object(3, "<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H /DescendantFonts [3 0 R] >>");
  CFont* font = file.Font(3);
  // A composite font without a descendant: two-byte codes, no descriptor, the Sans stand-in.
  EXPECT_EQ(font->GetKind(), FontKindCIDType0);
  // The array names the font itself, so following it would lead round in a circle. The entry is
  // rejected, and the questions that a descendant would answer give null or an empty name.
  EXPECT_EQ(font->GetDescendant(), nullptr);
  EXPECT_EQ(font->GetDescriptor(), nullptr);
  EXPECT_EQ(font->GetOrderingName(true), "");
  EXPECT_FALSE(font->IsEmbedded());
  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, true, false);
  EXPECT_TRUE(program);
  EXPECT_EQ(Text(font->GetName()), "Loop");
  // Neither the encoding nor the metrics follow the loop: the code 41 00 is CID 0x4100 of
  // Identity-H, which without any text stands for itself, and its width is the default.
  EXPECT_EQ(static_cast<CCompositeFontEncoding*>(font->GetEncoding())->GetCID(0x0041), 0x4100u);
  // The code holds its first byte in the low half: the bytes 41 00 are code 0x0041 and, read
  // big-endian by Identity-H, CID 0x4100.
  EXPECT_EQ(font->GetEncoding()->GetGlyph(0x0041), 0x4100);
  // Without a descendant there are no W or DW entries; the default width of 1000 thousandths is 1.
  EXPECT_DOUBLE_EQ(font->GetGlyphMetrics()->GetWidth(0x0041), 1);
}

TEST(FontHostile, FirstCharOutsideOneByteLeavesTheStandardWidths) {
  CFontFile file;
  std::string widths;
  // From -10 to 70 are 81 codes, so the array has the right length and the negative start alone is
  // out of range.
  for (int i = 0; i < 81; ++i) widths += " 100";
  file.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar -10 "
                 "/LastChar 70 /Widths [" + widths + "] >>")
      .Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding "
                 "/FirstChar 2147483648 /LastChar 2147483650 /Widths [100 100 100] >>")
      .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 65 "
                 "/LastChar 4294967295 /Widths [100 100] >>");
  // Counted from -10, code 65 would be entry 75 and give 0.1. The range is refused and Helvetica's
  // standard 667 is used. FirstChar 2147483648 in the next font is one beyond a signed 32-bit
  // number and ends the same way, with Times-Roman's 722.
  EXPECT_NEAR(file.Font(3)->GetGlyphMetrics()->GetWidth(0x41), 0.667, 1e-9);
  EXPECT_NEAR(file.Font(4)->GetGlyphMetrics()->GetWidth(0x41), 0.722, 1e-9);
  IGlyphMetrics* metrics = file.Font(5)->GetGlyphMetrics();
  EXPECT_NEAR(metrics->GetWidth(0x41), 0.1, 1e-9);
  EXPECT_NEAR(metrics->GetWidth(0x42), 0.1, 1e-9);
  // LastChar claims about four billion codes, but the array has two entries: 65 and 66 take 0.1
  // from it, and 67 falls back to Helvetica's standard 722. The array's length, not LastChar, has
  // to bound the reading.
  EXPECT_NEAR(metrics->GetWidth(0x43), 0.722, 1e-9);
}

}  // namespace
}  // namespace TQ::PDF
