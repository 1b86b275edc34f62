// The application's installed fonts: files through the font service, programs opened at the
// face the service chose, the font chosen for a text, and the standard fonts' package missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/font_face_stream.h"
#include "tests/fonts/pdf/outline_text.h"
#include "tests/foundation/app/app_fixture.h"

namespace TQ::AppTest {
namespace {

std::string Narrow(const WString& text) {
  std::string narrow;
  for (char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SystemFonts, ArialOpensLiberationSans) {
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> stream;
  app->GetSystemFontStream(stream, u"Arial", 0x50E);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(ReadAll(stream.Get()) ==
              FileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"));
  app->GetSystemFontStreamByName(stream, u"Arial");
  ASSERT_TRUE(stream);

  ISmartPtr<IFontFile> font;
  app->OpenSystemFontFile(font, u"Arial", 0x508, 0);
  ASSERT_TRUE(font);
  ASSERT_TRUE(font->IsValid());
  WString name;
  font->GetPostScriptName(name);
  EXPECT_EQ(Narrow(name), "LiberationSans");
  EXPECT_EQ(font->GetWeight(), 400);
  EXPECT_TRUE(app->FontCoversText(font.Get(), u"Hello", 5));
  EXPECT_FALSE(app->FontCoversText(font.Get(), u"Hello \u3042", 7));
  EXPECT_FALSE(app->FontCoversText(nullptr, u"Hello", 5));
}

// Slant 1 (oblique) of a family that has only italic and upright faces takes the italic one.
TEST(SystemFonts, AnObliqueRequestFindsTheItalicFace) {
  struct Case {
    uint32_t asked, given;
  };
  for (const Case& c : {Case{0x1508, 0x2508}, Case{0x150E, 0x250E}, Case{0x508, 0x508}}) {
    SCOPED_TRACE(c.asked);
    WString family = u"Liberation Sans";
    uint32_t style = c.asked;
    ASSERT_EQ(CApp::Instance()->RequestFont(family, style, 1), 1);
    EXPECT_EQ(style & 0xFFFF, c.given);
  }
}

TEST(SystemFonts, AFamilyNothingServesGivesNone) {
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> stream;
  const int before = CountLogLines("TQ: System font stream is not available: NoSuchFamily");
  app->GetSystemFontStream(stream, u"NoSuchFamily", 0x508);
  EXPECT_FALSE(stream);
  EXPECT_EQ(CountLogLines("TQ: System font stream is not available: NoSuchFamily"), before + 1);
  app->GetSystemFontStreamByName(stream, u"NoSuchFamilyByName");
  EXPECT_FALSE(stream);
  EXPECT_EQ(CountLogLines("NoSuchFamilyByName"), 0);
  ISmartPtr<IFontFile> font;
  app->OpenSystemFontFile(font, u"NoSuchFamily", 0x508, 0);
  EXPECT_FALSE(font);
  WString family = u"NoSuchFamily";
  uint32_t style = 0x508;
  EXPECT_EQ(app->RequestFont(family, style, 3), 0);
}

// A family served by a collection of several languages: no face carries the requested name, so
// the program opens at the face fontconfig names.
TEST(SystemFonts, CjkStandInsOpenAtTheirOwnFace) {
  CApp* app = CApp::Instance();
  struct Case {
    const char16_t* family;
    const char* served;
    uint32_t face;
  } cases[] = {
      {u"MS Mincho", "Noto Serif CJK JP", 0},
      {u"SimSun", "Noto Serif CJK SC", 2},
      {u"MingLiU", "Noto Serif CJK TC", 3},
      {u"Gulim", "Noto Sans CJK KR", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.served);
    ISmartPtr<IFontFile> font;
    app->OpenSystemFontFile(font, c.family, 0x508, 0);
    ASSERT_TRUE(font);
    WString family;
    font->GetFamilyName(family);
    EXPECT_EQ(Narrow(family), c.served);
    auto* collection = dynamic_cast<CTrueTypeFont*>(font.Get());
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetFaceIndex(), c.face);
    EXPECT_GT(collection->GetFaceCount(), 1u);
    EXPECT_NE(font->GlyphIdFromCode(0x3042, false), 0);
    // The stream of the file names the same face: opened there, it is the family served.
    ISmartPtr<IStream> stream;
    app->GetSystemFontStream(stream, c.family, 0x508);
    ASSERT_TRUE(stream);
    EXPECT_EQ(FontFaceIndexOf(stream.Get()), c.face);
    auto opened = MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, FontFaceIndexOf(stream.Get()),
                                         nullptr, 1, false);
    ASSERT_TRUE(opened->IsValid());
    WString openedFamily;
    opened->GetFamilyName(openedFamily);
    EXPECT_EQ(Narrow(openedFamily), c.served);
  }
  // A weight the file lacks keeps the face of the family: the walk does not move on to the
  // collection's other languages.
  ISmartPtr<IFontFile> font;
  app->OpenSystemFontFile(font, u"SimSun", 0x50C, 0);
  ASSERT_TRUE(font);
  WString family;
  font->GetFamilyName(family);
  EXPECT_EQ(Narrow(family), "Noto Serif CJK SC");
}

// Anonymous memory the process holds, in KB: what it allocated and wrote, apart from the file
// pages it maps.
long AnonymousKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  }
  return -1;
}

TEST(SystemFonts, ACjkStandInHoldsWhatItReadsNotItsCollection) {
  // The Noto Serif CJK collection is some 26 MB, its outline table most of it: a stand-in that
  // copied the file, or the table, would hold tens of megabytes for a few glyphs.
  CApp* app = CApp::Instance();
  const long before = AnonymousKilobytes();
  ASSERT_GT(before, 0);
  tq_vector<ISmartPtr<IFontFile>> fonts;
  for (const char16_t* family : {u"MS Mincho", u"SimSun", u"MS Gothic"}) {
    ISmartPtr<IFontFile> font;
    app->OpenSystemFontFile(font, family, 0x508, 0);
    ASSERT_TRUE(font);
    const uint16_t glyph = font->GlyphIdFromCode(0x6F22, false);
    ASSERT_NE(glyph, 0);
    EXPECT_GT(PDF::Test::Outline(font.Get(), glyph).size(), 100u);
    fonts.push_back(std::move(font));
  }
  EXPECT_LT(AnonymousKilobytes() - before, 12 * 1024);
}

TEST(SystemFonts, TextPicksTheFontThatShowsMostOfIt) {
  CApp* app = CApp::Instance();
  struct Case {
    const char* family;
    std::u16string text;
    bool result;
    const char* chosen;
    uint32_t style;
  } cases[] = {
      {"", u"", true, "Arial", 0x508},
      {"", u"Hello", true, "Arial", 0x508},
      {"Arial", u"Hello", true, "Arial", 0x50E},
      {"Arial", u"\u65E5\u672C\u8A9E\u306E\u6587", true, "MS Mincho", 0x508},
      {"Courier New", u"\uD55C\uAD6D\uC5B4", true, "MS Mincho", 0x508},
      {"NoSuchFamily", u"Hello", true, "Arial", 0x50E},
      {"Arial Black", u"Hello", true, "Arial", 0x512},
      {"Arial", u"\U000E0001", false, "Arial", 0x50E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family + std::string(" ") + std::to_string(c.text.size()));
    WString family = W(c.family);
    uint32_t style = c.family[0] ? 0x50E : 0x508;
    if (std::string(c.family) == "Arial Black") style = 0x508;
    EXPECT_EQ(app->SelectFontForText(family, style, c.text.c_str(), static_cast<int32_t>(c.text.size())),
              c.result);
    EXPECT_EQ(Narrow(family), c.chosen);
    EXPECT_EQ(style, c.style);
  }
}

TEST(SystemFonts, WithoutTheDefaultPackageThereAreNoStandardFonts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a process of its own, whose resource folder holds no package yet.
  EXPECT_EXIT(
      {
        ISmartPtr<IStream> stream;
        CApp::Instance()->GetStdFontStream(stream, u"Helvetica");
        if (stream) std::exit(1);
        std::exit(CountLogLines("TQ: Std font stream is not available: Helvetica") == 1 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace TQ::AppTest
