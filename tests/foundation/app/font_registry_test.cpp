// The font registry over its built-in tables alone (the installed fonts are left out with
// RefreshSystemFonts(true)): PostScript names and their aliases, full face names, style words,
// the nearest style, the Arial fallback, the request cache and registered font programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/streams/memory_stream.h"
#include "platform/fonts/font_service.h"
#include "platform/text/icu_api.h"
#include "tests/common/engine_error.h"
#include "tests/foundation/app/app_fixture.h"

namespace TQ::AppTest {
namespace {

using Testing::ErrorOf;

// Units outside ASCII become '?', one for each unit, so a name that kept its Japanese characters
// cannot compare equal to the ASCII name expected.
std::string Narrow(const WString& text) {
  std::string narrow;
  for (char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// A file that cannot be opened gives an empty string and no error, so a missing font shows up only
// where the bytes are checked or registered.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ISmartPtr<IStream> MemoryOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Readers start at the current position, which is the end after writing.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// Settings of their own, with the built-in tables only.
struct TableSettings {
  // Each test gets its own object, so fonts and substitutions added by one test are not seen by
  // the next. The refresh in the constructor has to come before the first request, or the fonts of
  // the machine would take part in the answers.
  CAppSettings settings;
  TableSettings() { settings.RefreshSystemFonts(true); }
};

// A sequential stream that is no IStream.
class CSequentialOnly final : public CRefCounter<ISequentialStream> {};

// The faces of a family are kept after the first question: asked again, in another case, or
// beside other families, they are the installed faces of that family.
TEST(FontRegistry, FacesOfAFamilyAskedAgainAreTheInstalledFacesOfIt) {
  // Turns faces into sorted strings, so that two lists compare equal whatever order they were
  // delivered in.
  auto describe = [](const std::vector<Platform::InstalledFace>& faces) {
    std::vector<std::string> out;
    for (const Platform::InstalledFace& face : faces)
      out.push_back(face.file + "#" + std::to_string(face.index) + "/" + std::to_string(face.style) + "/" +
                    Narrow(WString(face.postScriptName.begin(), face.postScriptName.end())));
    std::sort(out.begin(), out.end());
    return out;
  };
  // The expectation comes from the full list of installed faces, grouped here by the exact family
  // name, and not from the lookup under test.
  std::map<std::u16string, std::vector<Platform::InstalledFace>> installed;
  for (const Platform::InstalledFace& face : Platform::ListInstalledFaces())
    installed[face.family].push_back(face);
  struct Case {
    const char16_t* asked;
    const char16_t* family;
  };
  const Case cases[] = {{u"Liberation Sans", u"Liberation Sans"},
                        {u"DejaVu Serif", u"DejaVu Serif"},
                        {u"liberation  SANS", u"Liberation Sans"},
                        {u"No Such Family At All", u""}};
  // The first pass asks for the families afresh; the second has to get the same faces from what
  // was kept.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "pass " << pass << " " << Narrow(c.asked));
      // For the unknown family the key is empty and operator[] supplies an empty list, so no faces
      // are expected.
      const std::vector<std::string> expected = describe(installed[c.family]);
      EXPECT_EQ(describe(Platform::FacesOfFamily(c.asked)), expected);
      // Without this check two empty lists would agree, and the test would pass on a machine that
      // lacks these fonts.
      if (*c.family) EXPECT_FALSE(expected.empty());
    }
  }
}

TEST(FontRegistry, RequestsResolveFamiliesNearestStylesAndTheArialFallback) {
  TableSettings t;
  // Several rows go through the same settings, so remembered answers must not leak between them:
  // Helvetica 0x508 finds nothing with flags 1, and right after that the same name and style with
  // flags 5 must still reach Arial.
  struct Case {
    const char* family;
    // Slant, width and weight are packed into one number, the weight in steps of 50. 0x250E is
    // slant 2, width 5 and weight 14 x 50 = 700; 0x508 is upright, width 5, weight 400. Asking
    // Arial for 0x50C (600) therefore gives 0x50E (700), two steps away, and not 0x508, four steps
    // away.
    uint32_t style;
    // Bit 4 permits the Arial fallback: an unknown family asked with flags 3 finds nothing, with
    // flags 4 it becomes Arial.
    uint32_t flags;
    // 0 means nothing was found, and name and style stay as asked; 1 is an answer from the system
    // tables, 4 the Arial fallback. A registered font answers 2, as a later test shows.
    int32_t result;
    // A family matched directly keeps the caller's spelling: "arial" stays "arial" and is not
    // replaced by the table's "Arial".
    const char* resultFamily;
    uint32_t resultStyle;
  } cases[] = {
      // An alias is a PostScript name, not a family.
      {"Helvetica", 0x508, 1, 0, "Helvetica", 0x508},
      {"Helvetica", 0x508, 5, 4, "Arial", 0x508},
      {"Arial", 0x50E, 1, 1, "Arial", 0x50E},
      {"arial", 0x2508, 1, 1, "arial", 0x2508},
      // Nearest style: width first, then weight, then slant.
      {"Arial", 0x50C, 1, 1, "Arial", 0x50E},
      {"Arial", 0x310, 1, 1, "Arial", 0x30E},
      // Equally near styles: the first name in key order (SegoeUI before SegoeUI-Light).
      {"Segoe UI", 0x507, 1, 1, "Segoe UI", 0x508},
      // Style words of an unknown name.
      {"Arial Bold", 0x508, 1, 1, "Arial", 0x50E},
      {"Segoe UI Semibold Italic", 0x508, 1, 1, "Segoe UI", 0x250C},
      // The Arial fallback: regular or bold, condensed or normal, italic kept; black upright.
      {"NoSuchFamily", 0x2513, 4, 4, "Arial", 0x512},
      {"NoSuchFamily", 0x2306, 4, 4, "Arial", 0x2308},
      {"NoSuchFamily", 0x60E, 4, 4, "Arial", 0x50E},
      {"NoSuchFamily", 0x50A, 4, 4, "Arial", 0x508},
      {"NoSuchFamily", 0x508, 3, 0, "NoSuchFamily", 0x508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.style) + " flags " + std::to_string(c.flags));
    // Name and style are both input and output, so every row works on fresh copies.
    WString family = W(c.family);
    uint32_t style = c.style;
    EXPECT_EQ(t.settings.RequestFont(family, style, c.flags), c.result);
    EXPECT_EQ(Narrow(family), c.resultFamily);
    EXPECT_EQ(style, c.resultStyle);
  }
}

TEST(FontRegistry, TheSecondRequestComesFromTheCache) {
  TableSettings t;
  // The log writes styles in decimal: 1292 is 0x50C, the style asked for, and 1294 is 0x50E, the
  // style given.
  const std::string changed = "TQ: Change style of system font: Candara, 1292 :1294";
  // The log is shared by the whole process, so the test counts what is added and not the total.
  const int before = CountLogLines(changed);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    WString family = u"Candara";
    uint32_t style = 0x50C;
    EXPECT_EQ(t.settings.RequestFont(family, style, 1), 1);
    EXPECT_EQ(Narrow(family), "Candara");
    EXPECT_EQ(style, 0x50Eu);
    // The same count is expected in both rounds: the first request writes the line, and the second
    // must repeat the answer without searching again, hence without another line.
    EXPECT_EQ(CountLogLines(changed), before + 1);
  }
  // The answer is remembered under its own key too; no variable font answered.
  WString family = u"candara";
  uint32_t style = 0x50E;
  EXPECT_EQ(t.settings.RequestFont(family, style, 1), 1);
  EXPECT_FALSE(t.settings.IsVariableFontRequest(u"Candara", 0x50C));
}

TEST(FontRegistry, PostScriptNamesAliasesAndSystemFontInfo) {
  TableSettings t;
  struct Case {
    const char* name;
    // Leaves out entries that carry a mark in the tables: Gulim is found without it and not found
    // with it.
    bool skipMarked;
    bool found;
    const char* family;
    uint32_t style;
  } cases[] = {
      {"Helvetica-Bold", false, true, "Arial", 0x50E},
      {"helvetica-boldoblique", false, true, "Arial", 0x250E},
      {"ArialMT", false, true, "Arial", 0x508},
      {"Arial-Black", false, true, "Arial", 0x512},
      {"ArialNarrow", false, true, "Arial", 0x308},
      {"AngsanaNew-BoldItalic", false, true, "Angsana New", 0x250E},
      {"TimesNewRomanPS-BoldItalicMT", false, true, "Times New Roman", 0x250E},
      {"Gulim", false, true, "Gulim", 0x508},
      {"Gulim", true, false, "", 0},
      {"NoSuchFont-Bold", false, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WString family;
    uint32_t style = 0;
    EXPECT_EQ(t.settings.FindFontByPostScriptName(W(c.name).c_str(), family, style, false, c.skipMarked),
              c.found);
    // After a miss the test makes no claim about family and style.
    if (c.found) {
      EXPECT_EQ(Narrow(family), c.family);
      EXPECT_EQ(style, c.style);
    }
  }
  // Starting from -1, a value no font has, shows whether a call wrote its outputs.
  int32_t weight = -1, slant = -1, width = -1;
  // An alias resolves through FindFontByPostScriptName, as the table above shows for this very
  // name, but it is no system font of its own: the answer is null and the weight stays untouched.
  EXPECT_EQ(t.settings.GetSystemFontInfo(u"Helvetica-Bold", weight, slant, width), nullptr);
  EXPECT_EQ(weight, -1);
  const char16_t* family = t.settings.GetSystemFontInfo(u"Arial-BoldItalicMT", weight, slant, width);
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(Narrow(family), "Arial");
  EXPECT_EQ(weight, 700);
  EXPECT_EQ(slant, 2);
  EXPECT_EQ(width, 5);
  // The first non-alias name of the family and style.
  ASSERT_NE(t.settings.GetPostScriptName(u"arial", 0x50E), nullptr);
  EXPECT_EQ(Narrow(t.settings.GetPostScriptName(u"arial", 0x50E)), "Arial-BoldMT");
  // No nearest style here: 0x50A lies between the regular and the bold face, and the lookup
  // answers null instead of choosing one.
  EXPECT_EQ(t.settings.GetPostScriptName(u"Arial", 0x50A), nullptr);
}

TEST(FontRegistry, FullNamesGiveTheExactOrTheNearestEntry) {
  TableSettings t;
  struct Case {
    const char* name;
    uint32_t style;
    // False also means that name and style come back unchanged, as for plain "Arial", which is a
    // family here and not a full face name.
    bool found;
    const char* family;
    uint32_t result;
    // The mark after "subst" tells the two cases apart: ':' when the entry has the style asked
    // for, '~' when the nearest entry was taken. "arial black" is stored for 0x508, so asking with
    // 0x50E gives '~'. Null means that no line is checked.
    const char* line;
  } cases[] = {
      {"Arial Black", 0x508, true, "Arial", 0x512, "TQ: Font subst: Arial Black > Arial"},
      {"arial black", 0x50E, true, "Arial", 0x512, "TQ: Font subst~ arial black > Arial"},
      {"Gill Sans MT Ext Condensed Bold", 0x20E, true, "Gill Sans MT", 0x20E, nullptr},
      {"Arial", 0x508, false, "Arial", 0x508, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Guarded because the counter takes a std::string, which cannot be made from a null pointer.
    const int before = c.line ? CountLogLines(c.line) : 0;
    WString name = W(c.name);
    uint32_t style = c.style;
    EXPECT_EQ(t.settings.SubstituteByFullName(name, style), c.found);
    EXPECT_EQ(Narrow(name), c.family);
    EXPECT_EQ(style, c.result);
    if (c.line) {
      EXPECT_EQ(CountLogLines(c.line), before + 1);
    }
  }
  // Japanese full names are keys as well.
  WString name = u"\uFF2D\uFF33 \u660E\u671D";
  uint32_t style = 0x8508;
  EXPECT_TRUE(t.settings.SubstituteByFullName(name, style));
  EXPECT_EQ(Narrow(name), "MS Mincho");
  // Full-width letters fold like basic Latin ones.
  name = u"\uFF4D\uFF53 \u660E\u671D";
  // Set again because the call above may have replaced the style.
  style = 0x8508;
  EXPECT_TRUE(t.settings.SubstituteByFullName(name, style));
  EXPECT_EQ(Narrow(name), "MS Mincho");
}

// Names are ordered by their case folding. Most pairs are decided without the Unicode library;
// every pair must be ordered as the library orders it, the characters whose folding is not one
// plain unit (sharp s, long s, Kelvin sign, dotted I, ligatures, Greek final sigma) included.
TEST(FontRegistry, FoldedOrderIsTheUnicodeLibrarysOrder) {
  const Platform::IcuUcApi* icu = Platform::IcuUc();
  ASSERT_NE(icu, nullptr);
  const std::u16string names[] = {
      u"", u"A", u"a", u"Arial", u"ARIAL", u"arial", u"Arial Black", u"ArialMT", u"Arial-BoldMT",
      u"\uFF2D\uFF33 \u660E\u671D", u"\uFF4D\uFF53 \u660E\u671D", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",
      u"MS Mincho", u"\u6E38\u660E\u671D", u"\uAC00\uB098", u"Stra\u00DFe", u"Strasse", u"STRASSE",
      u"\u017Fans", u"Sans", u"\u212Aelvin", u"kelvin", u"\u0130stanbul", u"istanbul", u"\uFB01ne", u"fine",
      u"\u03A3\u03C3", u"\u03C3\u03C2", u"\u00C9cole", u"\u00E9cole", u"Zz", u"\u007F", u"\uFF5E",
  };
  // Only the sign of a comparison has a meaning; the two functions may return different magnitudes
  // for the same order.
  auto sign = [](int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const std::u16string& a : names) {
    // Each pair is compared in both directions and each name with itself, so a result that is not
    // mirrored when the arguments change places is found too.
    for (const std::u16string& b : names) {
      // ICU functions return at once when the status passed in is already a failure, so it starts
      // clean for every pair.
      UErrorCode status = U_ZERO_ERROR;
      // Full case folding may change the length: sharp s folds to "ss", so the spelling with it,
      // "Strasse" and "STRASSE" are all equal. A comparison unit by unit would separate them.
      const int32_t expected = icu->u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()),
                                                     static_cast<int32_t>(a.size()),
                                                     reinterpret_cast<const UChar*>(b.data()),
                                                     static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
      ASSERT_TRUE(U_SUCCESS(status));
      EXPECT_EQ(sign(Platform::CompareFolded(a.data(), a.size(), b.data(), b.size())), sign(expected))
          << Narrow(WString(a.begin(), a.end())) << " / " << Narrow(WString(b.begin(), b.end()));
    }
  }
}

TEST(FontRegistry, StyleWordsComeOutOfFamilyNames) {
  // A style word must follow a space, so "ArialBold" stays whole, but it need not end at one: "Foo
  // BOLDER" loses "BOLD" and becomes "FooER". Two-word weights count as one: "Extra Bold" gives
  // 0x510 (800), not 0x50E (700). Oblique sets the same slant as Italic.
  struct Case {
    const char* name;
    uint32_t style;
    // True as soon as a word was removed, even if the style stays as it was: "Arial Regular" with
    // 0x30E loses its word and keeps 0x30E.
    bool changed;
    const char* family;
    uint32_t result;
  } cases[] = {
      {"Arial Bold", 0x508, true, "Arial", 0x50E},
      {"Segoe UI Semibold Italic", 0x508, true, "Segoe UI", 0x250C},
      {"Foo Condensed Light", 0x508, true, "Foo", 0x306},
      {"Foo Extra Bold", 0x508, true, "Foo", 0x510},
      {"Foo Ultraexpanded Black", 0x508, true, "Foo", 0x912},
      {"Foo Oblique Thin", 0x508, true, "Foo", 0x2502},
      {"Foo BOLDER", 0x508, true, "FooER", 0x50E},
      {"Arial Regular", 0x30E, true, "Arial", 0x30E},
      {"ArialBold", 0x508, false, "ArialBold", 0x508},
      {"Arial", 0x508, false, "Arial", 0x508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WString family = W(c.name);
    uint32_t style = c.style;
    EXPECT_EQ(CAppSettings::ParseStyleWords(family, style), c.changed);
    EXPECT_EQ(Narrow(family), c.family);
    EXPECT_EQ(style, c.result);
  }
}

TEST(FontRegistry, SubstitutionsNeedAKnownFamily) {
  TableSettings t;
  // Weight 700, slant 0 and width 5 are packed into 0x50E, which the log line below shows as 1294.
  t.settings.AddSystemFontSubstitution(u"MyCorp-Heading", u"Verdana", 700, 0, 5);
  WString family;
  uint32_t style = 0;
  // Found in lower case although it was added in mixed case: PostScript names are compared without
  // regard to case.
  ASSERT_TRUE(t.settings.FindFontByPostScriptName(u"mycorp-heading", family, style, false, false));
  EXPECT_EQ(Narrow(family), "Verdana");
  EXPECT_EQ(style, 0x50Eu);
  EXPECT_EQ(CountLogLines("TQ: SystemFontSubst: MyCorp-Heading > Verdana,1294"), 1);
  EXPECT_EQ(ErrorOf([&] { t.settings.AddSystemFontSubstitution(u"X", u"NoSuchFamily", 400, 0, 5); }),
            ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { t.settings.AddSystemFontSubstitution(u"", u"Verdana", 400, 0, 5); }),
            ErrorInvalidParam);
  // The refused call must leave no entry behind.
  EXPECT_FALSE(t.settings.FindFontByPostScriptName(u"X", family, style, false, false));

  // The first three numbers belong to the full name, the last three to the target: weight 400 is
  // asked for and Tahoma in weight 700 comes back.
  t.settings.AddFullNameSubstitution(u"Corp Sans", 400, 0, 5, u"Tahoma", 700, 0, 5);
  WString name = u"Corp Sans";
  style = 0x508;
  EXPECT_TRUE(t.settings.SubstituteByFullName(name, style));
  EXPECT_EQ(Narrow(name), "Tahoma");
  EXPECT_EQ(style, 0x50Eu);
  EXPECT_EQ(ErrorOf([&] { t.settings.AddFullNameSubstitution(u"A", 400, 0, 5, nullptr, 400, 0, 5); }),
            ErrorInvalidParam);
}

TEST(FontRegistry, RegisteredFontsAreCopiedAndServedByFamily) {
  TableSettings t;
  const std::string bytes = FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  // Stops here when the font is not installed; otherwise the registration would fail with a less
  // telling format error.
  ASSERT_FALSE(bytes.empty());
  ISmartPtr<IStream> source = MemoryOf(bytes);
  // With a null name the key is the PostScript name read from the font itself, as the log line
  // shows.
  t.settings.AddCustomFont(nullptr, source.Get());
  // The application's stream is not kept: changing it changes nothing.
  source->SetSize(0);
  EXPECT_EQ(CountLogLines("TQ: CustomFontSubst: DejaVuSans-Bold > DejaVu Sans,1294"), 1);

  WString family;
  uint32_t style = 0;
  ASSERT_TRUE(t.settings.FindFontByPostScriptName(u"DejaVuSans-Bold", family, style, true, false));
  EXPECT_EQ(Narrow(family), "DejaVu Sans");
  EXPECT_EQ(style, 0x50Eu);
  family = u"DejaVu Sans";
  style = 0x508;
  // Regular was asked for but only the bold face is registered, so the nearest style rule applies
  // to registered fonts too and 0x508 becomes 0x50E.
  EXPECT_EQ(t.settings.RequestFont(family, style, 3), 2);
  EXPECT_EQ(style, 0x50Eu);
  EXPECT_EQ(Narrow(t.settings.GetPostScriptName(u"dejavu sans", 0x50E)), "DejaVuSans-Bold");

  ISmartPtr<IStream> copy;
  // The stream lookup wants the exact style, so a caller has to pass the style that RequestFont
  // gave back and not the one it first asked for.
  t.settings.GetCustomFontStream(copy, u"DejaVu Sans", 0x50E);
  ASSERT_TRUE(copy);
  EXPECT_EQ(ReadAll(copy.Get()), bytes);
  ISmartPtr<IFontFile> font;
  t.settings.OpenCustomFontFile(font, u"DejaVu Sans", 0x50E, 0);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->IsValid());
  EXPECT_EQ(font->GetFormat(), FontFormatTrueType);
  // Glyph 0 is the missing glyph, so any other number shows that the character map was read.
  EXPECT_NE(font->GlyphIdFromCode(u'A', false), 0);

  const int before = CountLogLines("TQ: Custom font stream is not available: DejaVu Sans");
  // The output still holds the stream from the successful call. A miss must clear it, or the
  // caller would go on with the wrong font; the font file below follows the same rule.
  t.settings.GetCustomFontStream(copy, u"DejaVu Sans", 0x508);
  EXPECT_FALSE(copy);
  t.settings.OpenCustomFontFile(font, u"DejaVu Sans", 0x508, 0);
  EXPECT_FALSE(font);
  // One line from each of the two failed lookups.
  EXPECT_EQ(CountLogLines("TQ: Custom font stream is not available: DejaVu Sans"), before + 2);

  // A name given by the caller is the key.
  t.settings.AddCustomFont(u"Corp-Sans",
                           MemoryOf(FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")).Get());
  ASSERT_TRUE(t.settings.FindFontByPostScriptName(u"corp-sans", family, style, true, false));
  EXPECT_EQ(style, 0x508u);
}

TEST(FontRegistry, WhatNoReaderOpensIsNotRegistered) {
  TableSettings t;
  ISmartPtr<CSequentialOnly> sequential = MakeRef<CSequentialOnly>();
  // A bad argument and bad content raise different codes: a stream that is no IStream, or none at
  // all, is an invalid parameter, while a readable stream without a font in it, even an empty one,
  // is an invalid format.
  EXPECT_EQ(ErrorOf([&] { t.settings.AddCustomFont(u"Seq", sequential.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { t.settings.AddCustomFont(u"Seq", nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { t.settings.AddCustomFont(u"Text", MemoryOf("not a font program at all").Get()); }),
            ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { t.settings.AddCustomFont(u"Empty", MemoryOf("").Get()); }), ErrorInvalidFormat);
  WString family;
  uint32_t style = 0;
  // A failed registration must not leave its name behind, or later requests would resolve to a
  // font that cannot be opened.
  for (const char16_t* name : {u"Seq", u"Text", u"Empty"}) {
    EXPECT_FALSE(t.settings.FindFontByPostScriptName(name, family, style, true, false));
  }
}

TEST(FontRegistry, PostScriptNamesResolveToSystemRegisteredOrArial) {
  // Resolving belongs to the application, so this test uses the shared settings; what it registers
  // below stays there for the rest of the process.
  CApp* app = CApp::Instance();
  struct Case {
    const char* name;
    bool fallback;
    bool result;
    const char* family;
    uint32_t style;
  } cases[] = {
      {"Helvetica-Oblique", false, true, "Arial", 0x2508},
      {"NoSuchFont", false, false, "", 0},
      {"NoSuchFont", true, true, "Arial", 0x508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WString family;
    uint32_t style = 0;
    // Starts as true, the opposite of what is expected, so the check fails if the call leaves it
    // unwritten. The registered font below starts from false for the same reason.
    bool usedCustom = true;
    EXPECT_EQ(app->ResolvePostScriptName(W(c.name).c_str(), family, style, c.fallback, usedCustom), c.result);
    EXPECT_FALSE(usedCustom);
    if (c.result) {
      EXPECT_EQ(Narrow(family), c.family);
      EXPECT_EQ(style, c.style);
    }
  }
  // The row with the fallback writes this line and the row without it must not; 1288 is 0x508 in
  // decimal.
  EXPECT_EQ(CountLogLines("TQ: Font subst (Arial), PS: NoSuchFont, 1288"), 1);
  // The temporary stream lives only to the end of this statement, which suffices because
  // registration copies the bytes.
  app->GetSettings()->AddCustomFont(
      u"Registered-Mono", MemoryOf(FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")).Get());
  WString family;
  uint32_t style = 0;
  bool usedCustom = false;
  EXPECT_TRUE(app->ResolvePostScriptName(u"Registered-Mono", family, style, false, usedCustom));
  EXPECT_TRUE(usedCustom);
  EXPECT_EQ(Narrow(family), "DejaVu Sans Mono");
}

}  // namespace
}  // namespace TQ::AppTest
