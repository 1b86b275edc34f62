// The system collection reads an installed face only when a lookup reaches it. Every answer it
// gives must be the one of the collection read whole: the family a name finds, its names and
// fonts, the font each style request picks, the font of a face, and the order of the families.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite_internal.h"
#include "platform/fonts/font_service.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/dwrite/dwrite_test_util.h"

namespace TQ::Testing {
namespace {

using Platform::DWrite::RecordOfFont;

// A new system collection; `whole` reads every face at once, as enumerating the families does.
TComPtr<IDWriteFontCollection> NewSystem(bool whole) {
  TComPtr<IDWriteFontCollection> collection;
  EXPECT_EQ(Factory()->GetSystemFontCollection(collection.ReleaseAndGetAddressOf(), true), S_OK);
  if (collection && whole) {
    EXPECT_GT(collection->GetFontFamilyCount(), 0u);
  }
  return collection;
}

// Code units outside ASCII as \uXXXX, so that names differing there still differ.
void Put(std::string& out, const std::u16string& text) {
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
}

std::vector<std::u16string> Texts(IDWriteLocalizedStrings* strings) {
  std::vector<std::u16string> texts;
  for (uint32_t i = 0; strings && i < strings->GetCount(); ++i) {
    uint32_t length = 0;
    strings->GetStringLength(i, &length);
    std::u16string text(length + 1, 0);
    strings->GetString(i, text.data(), length + 1);
    text.resize(length);
    texts.push_back(text);
  }
  return texts;
}

void PutFont(std::string& out, IDWriteFont* font) {
  const Platform::DWrite::FontRecord* record = RecordOfFont(font);
  if (!record) {
    out += "[no record]";
    return;
  }
  out += "[" + record->path + ":" + std::to_string(record->index) + " " + std::to_string(font->GetWeight()) +
         "/" + std::to_string(font->GetStretch()) + "/" + std::to_string(font->GetStyle()) + " sim " +
         std::to_string(font->GetSimulations()) + "]";
}

// Everything a family answers: its names, its fonts in order and the font of each request.
std::string DescribeFamily(IDWriteFontFamily* family) {
  std::string out;
  TComPtr<IDWriteLocalizedStrings> names;
  family->GetFamilyNames(names.ReleaseAndGetAddressOf());
  for (const std::u16string& name : Texts(names.Get())) {
    Put(out, name);
    out += ";";
  }
  for (uint32_t i = 0; i < family->GetFontCount(); ++i) {
    TComPtr<IDWriteFont> font;
    if (SUCCEEDED(family->GetFont(i, font.ReleaseAndGetAddressOf()))) PutFont(out, font.Get());
  }
  const struct {
    DWRITE_FONT_WEIGHT weight;
    DWRITE_FONT_STRETCH stretch;
    DWRITE_FONT_STYLE style;
  } requests[] = {
      {DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL},
      {DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL},
      {DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_ITALIC},
      {DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_CONDENSED, DWRITE_FONT_STYLE_OBLIQUE},
      {DWRITE_FONT_WEIGHT_THIN, DWRITE_FONT_STRETCH_ULTRA_EXPANDED, DWRITE_FONT_STYLE_NORMAL},
  };
  out += " picks";
  for (const auto& r : requests) {
    TComPtr<IDWriteFont> font;
    if (SUCCEEDED(family->GetFirstMatchingFont(r.weight, r.stretch, r.style, font.ReleaseAndGetAddressOf())))
      PutFont(out, font.Get());
  }
  return out;
}

std::string Lookup(IDWriteFontCollection* collection, const std::u16string& name) {
  uint32_t index = 0;
  bool exists = false;
  EXPECT_EQ(collection->FindFamilyName(name.c_str(), &index, &exists), S_OK);
  if (!exists) return "not found";
  TComPtr<IDWriteFontFamily> family;
  if (FAILED(collection->GetFontFamily(index, family.ReleaseAndGetAddressOf())) || !family)
    return "found, but not at its index";
  return DescribeFamily(family.Get());
}

// Every name the installed faces answer to, as they are and as documents misspell them, the
// aliases of other platforms' families and names that nothing answers.
std::vector<std::u16string> NamesToAsk(IDWriteFontCollection* whole) {
  std::set<std::u16string> names;
  for (uint32_t f = 0; f < whole->GetFontFamilyCount(); ++f) {
    TComPtr<IDWriteFontFamily> family;
    TComPtr<IDWriteLocalizedStrings> strings;
    if (FAILED(whole->GetFontFamily(f, family.ReleaseAndGetAddressOf())) ||
        FAILED(family->GetFamilyNames(strings.ReleaseAndGetAddressOf())))
      continue;
    for (const std::u16string& name : Texts(strings.Get())) names.insert(name);
    for (uint32_t i = 0; i < family->GetFontCount(); ++i) {
      TComPtr<IDWriteFont> font;
      TComPtr<IDWriteLocalizedStrings> own;
      bool exists = false;
      if (SUCCEEDED(family->GetFont(i, font.ReleaseAndGetAddressOf())) &&
          SUCCEEDED(font->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES,
                                                  own.ReleaseAndGetAddressOf(), &exists)) &&
          exists)
        for (const std::u16string& name : Texts(own.Get())) names.insert(name);
    }
  }
  std::vector<std::u16string> asked(names.begin(), names.end());
  for (const std::u16string& name : names) {
    std::u16string upper = name, packed;
    for (char16_t& c : upper)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    for (char16_t c : name)
      if (c != u' ') packed.push_back(c);
    asked.push_back(upper);
    asked.push_back(packed);  // the font service takes this for the name; the collection does not
  }
  for (const char16_t* name : {u"Arial", u"times new roman", u"MS Mincho", u"Calibri", u"Arial Nonesuch",
                               u"Liberation", u"sans-serif", u"monospace", u"Helvetica",
                               u"LIBERATION SAN\u017F",  // long s folds to s: Liberation Sans
                               u"\uFF2D\uFF33 \u660E\u671D", u"Nonesuch \u00C9l\u00E9gant"})
    asked.push_back(name);
  return asked;
}

TEST(DWriteSystemCollection, LookupsReadingFacesOnDemandAnswerAsTheWholeCollection) {
  TComPtr<IDWriteFontCollection> whole = NewSystem(true);
  TComPtr<IDWriteFontCollection> onDemand = NewSystem(false);
  ASSERT_TRUE(whole && onDemand);
  const std::vector<std::u16string> names = NamesToAsk(whole.Get());
  ASSERT_GT(names.size(), 100u);
  std::vector<std::pair<uint32_t, std::string>> early;  // indices handed out before the whole was read
  for (const std::u16string& name : names) {
    std::string shown;
    Put(shown, name);
    SCOPED_TRACE(shown);
    const std::string expected = Lookup(whole.Get(), name);
    // One collection that has answered every name before, one that starts with this one.
    EXPECT_EQ(Lookup(onDemand.Get(), name), expected);
    EXPECT_EQ(Lookup(NewSystem(false).Get(), name), expected);
    uint32_t index = 0;
    bool exists = false;
    onDemand->FindFamilyName(name.c_str(), &index, &exists);
    if (exists && early.size() < 64) early.emplace_back(index, expected);
  }
  // Enumerating now reads the rest: the families come in the whole collection's order, and the
  // indices handed out before still name their families.
  ASSERT_EQ(onDemand->GetFontFamilyCount(), whole->GetFontFamilyCount());
  for (uint32_t f = 0; f < whole->GetFontFamilyCount(); ++f) {
    TComPtr<IDWriteFontFamily> a, b;
    ASSERT_EQ(whole->GetFontFamily(f, a.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(onDemand->GetFontFamily(f, b.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(DescribeFamily(b.Get()), DescribeFamily(a.Get())) << "family " << f;
  }
  ASSERT_FALSE(early.empty());
  for (const auto& [index, expected] : early) {
    TComPtr<IDWriteFontFamily> family;
    ASSERT_EQ(onDemand->GetFontFamily(index, family.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(DescribeFamily(family.Get()), expected);
  }
  TComPtr<IDWriteFontFamily> none;
  EXPECT_EQ(onDemand->GetFontFamily(whole->GetFontFamilyCount(), none.ReleaseAndGetAddressOf()),
            E_INVALIDARG);
}

TEST(DWriteSystemCollection, FontOfAFaceIsFoundWithoutReadingTheOtherFaces) {
  TComPtr<IDWriteFontCollection> whole = NewSystem(true);
  TComPtr<IDWriteFontCollection> onDemand = NewSystem(false);
  ASSERT_TRUE(whole && onDemand);
  auto fontOf = [](IDWriteFontCollection* collection, IDWriteFontFace* face) {
    TComPtr<IDWriteFont> font;
    const HRESULT hr = collection->GetFontFromFontFace(face, font.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return "error " + std::to_string(hr);
    std::string out;
    PutFont(out, font.Get());
    TComPtr<IDWriteFontFamily> family;
    if (SUCCEEDED(font->GetFontFamily(family.ReleaseAndGetAddressOf()))) out += DescribeFamily(family.Get());
    return out;
  };
  std::vector<TComPtr<IDWriteFontFace>> faces;
  for (uint32_t f = 0; f < whole->GetFontFamilyCount(); ++f) {
    TComPtr<IDWriteFontFamily> family;
    TComPtr<IDWriteFont> font;
    TComPtr<IDWriteFontFace> face;
    ASSERT_EQ(whole->GetFontFamily(f, family.ReleaseAndGetAddressOf()), S_OK);
    const uint32_t last = family->GetFontCount() - 1;  // not always the face that the name finds first
    if (SUCCEEDED(family->GetFont(last, font.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(font->CreateFontFace(face.ReleaseAndGetAddressOf())))
      faces.push_back(face);
  }
  // A copy of an installed file is not the installed face.
  CTempFolder folder("system-collection");
  const std::string copy = folder.File("copy.ttf");
  {
    std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  faces.push_back(FaceOfFile(copy, 0));
  ASSERT_TRUE(faces.back());
  ASSERT_GT(faces.size(), 10u);
  for (const TComPtr<IDWriteFontFace>& face : faces) {
    const std::string expected = fontOf(whole.Get(), face.Get());
    EXPECT_EQ(fontOf(onDemand.Get(), face.Get()), expected);
  }
  EXPECT_EQ(fontOf(onDemand.Get(), faces.back().Get()), "error " + std::to_string(DWRITE_E_NOFONT));
}

// The lookup rules that only crafted names reach, over a font configuration that lists only the
// fonts tests/data/make_collection_fonts.py makes. The font service reads its configuration once
// per process, so the checks run in a child process started with it.
constexpr const char* kCollectionFonts = "TQ_COLLECTION_FONTS";
constexpr int kHeldCopies = 64;

// Whether, for some copy N, the service lists Gamma's first face, then Phi's, then Gamma's face
// named "HeldN": only then is the family met first among the faces listed under "HeldN" (Phi)
// not the one whose first face comes first (Gamma). Each copy is listed so with a chance of one
// in six; with 64 copies none is once in about 100,000 folders.
bool SomeCopyOrdersTheHoldersApart() {
  const std::vector<Platform::InstalledFace> faces = Platform::ListInstalledFaces();
  auto position = [&](const std::string& file) {
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i].file.size() >= file.size() &&
          faces[i].file.compare(faces[i].file.size() - file.size(), file.size(), file) == 0)
        return static_cast<long>(i);
    return -1L;
  };
  for (int i = 0; i < kHeldCopies; ++i) {
    const std::string stem = "/held" + std::to_string(i);
    const long gammaFirst = position(stem + "_a.ttf"), phi = position(stem + "_b.ttf");
    const long gammaHeld = position(stem + "_c.ttf");
    if (gammaFirst >= 0 && gammaFirst < phi && phi < gammaHeld) return true;
  }
  return false;
}

void CheckCrafted() {
  ASSERT_TRUE(SomeCopyOrdersTheHoldersApart());
  TComPtr<IDWriteFontCollection> whole = NewSystem(true);
  ASSERT_TRUE(whole);
  // Two families answer "Gemein" (a German name of both); for each copy N, Gamma holds a face whose
  // legacy family name is "HeldN", and Phi's only face has that legacy name too.
  std::vector<std::u16string> names = {u"Gemein", u"Alpha", u"Beta", u"Foo", u"Bar",
                                       // Small Cherokee letters, which fold to the family's capitals.
                                       u"\uAB70\uAB71 Sans", u"\u13A0\u13A1 Sans", u"\uAB70\uAB71 sans"};
  for (int i = 0; i < kHeldCopies; ++i)
    for (const char* stem : {"Held", "Gamma", "Phi"}) {
      const std::string name = stem + std::to_string(i);
      names.emplace_back(name.begin(), name.end());
    }
  for (const std::u16string& name : names) {
    std::string shown;
    Put(shown, name);
    SCOPED_TRACE(shown);
    const std::string expected = Lookup(whole.Get(), name);
    EXPECT_NE(expected, "not found");
    // A collection that starts with this name, so that nothing another lookup read helps it.
    EXPECT_EQ(Lookup(NewSystem(false).Get(), name), expected);
  }
  // Foo's family holds only its own face, though the service lists Bar's under Foo as well.
  uint32_t index = 0;
  bool exists = false;
  TComPtr<IDWriteFontCollection> onDemand = NewSystem(false);
  ASSERT_EQ(onDemand->FindFamilyName(u"Foo", &index, &exists), S_OK);
  ASSERT_TRUE(exists);
  TComPtr<IDWriteFontFamily> foo;
  ASSERT_EQ(onDemand->GetFontFamily(index, foo.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(foo->GetFontCount(), 1u);
}

TEST(DWriteSystemCollection, CraftedNamesFindWhatTheWholeCollectionFinds) {
  if (const char* folder = std::getenv(kCollectionFonts); folder && *folder) {
    CheckCrafted();
    return;
  }
  CTempFolder folder("collection-fonts");
  ASSERT_EQ(RunProgram({"/usr/bin/python3",
                        std::string(TQ_SOURCE_DIR) + "/tests/data/make_collection_fonts.py", folder.Path()})
                .status,
            0);
  const char* before = std::getenv("FONTCONFIG_FILE");
  const std::string kept = before ? before : "";
  setenv("FONTCONFIG_FILE", folder.File("fonts.conf").c_str(), 1);
  setenv(kCollectionFonts, folder.Path().c_str(), 1);
  const ProgramResult child =
      RunProgram({"/proc/self/exe",
                  "--gtest_filter=DWriteSystemCollection.CraftedNamesFindWhatTheWholeCollectionFinds"});
  unsetenv(kCollectionFonts);
  if (before) {
    setenv("FONTCONFIG_FILE", kept.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  EXPECT_EQ(child.status, 0) << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

// Bytes this process has read through read and pread so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return -1;
}

TEST(DWriteSystemCollection, ALookupReadsOnlyTheFacesOfTheFamiliesItReaches) {
  if (BytesRead() < 0) GTEST_SKIP() << "no /proc/self/io";
  TComPtr<IDWriteFontCollection> onDemand = NewSystem(false);
  long long start = BytesRead();
  EXPECT_NE(Lookup(onDemand.Get(), u"Liberation Sans"), "not found");
  EXPECT_EQ(Lookup(onDemand.Get(), u"Arial Nonesuch"), "not found");
  const long long lookups = BytesRead() - start;
  start = BytesRead();
  EXPECT_GT(NewSystem(false)->GetFontFamilyCount(), 10u);
  const long long whole = BytesRead() - start;
  EXPECT_GT(lookups, 0);
  EXPECT_LT(lookups * 20, whole) << lookups << " bytes for two lookups, " << whole << " for the whole";
}

}  // namespace
}  // namespace TQ::Testing
