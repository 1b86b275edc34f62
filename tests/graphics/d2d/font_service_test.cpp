// The system's font service over the installed fonts, checked against what fontconfig's own
// tools list: every PostScript name is enumerated, a family counts only when it is installed or
// stands for one that is, files come with the face fontconfig names, coverage is the charset.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"

namespace TQ::OS {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

CDWriteLibrary& Service() { return *CSystemTools::Instance()->GetDWriteLibrary(); }

WString W(const std::string& utf8) {
  return CSystemTools::Instance()->MultiByteToWide(utf8.data(), static_cast<int32_t>(utf8.size()),
                                                   CodePageUtf8);
}

std::string Utf8(const WString& text) {
  // The length -1 is passed in place of a count. The returned bytes must not include a terminating
  // zero: std::string compares by length, so an extra character would break the comparisons with
  // literals below.
  const AString bytes = CSystemTools::Instance()->WideToMultiByte(text.c_str(), -1, CodePageUtf8);
  return std::string(bytes.data(), bytes.size());
}

// A final line break adds no empty entry, so "a\nb\n" gives two lines and empty output gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the stream holds the file: whole for small files; for the large CJK collections
// (20 MB and more) the size, the head and the tail.
bool SameBytes(IStream* stream, const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // The file is opened at its end, so tellg gives the size. A file that cannot be opened gives -1,
  // which turns into the largest 64-bit value and fails the size comparison.
  const uint64_t size = static_cast<uint64_t>(in.tellg());
  if (stream->GetSize() != size) return false;
  // The limit is 4 MiB. Up to it piece equals size and both offsets are 0, so the whole file is
  // compared twice; above it the offsets select the first and the last 65,536 bytes. Since piece
  // never exceeds size, the subtraction cannot wrap.
  const uint64_t piece = size > (4u << 20) ? 65536 : size;
  for (const uint64_t offset : {uint64_t{0}, size - piece}) {
    std::string expected(piece, '\0'), actual(piece, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(expected.data(), static_cast<std::streamsize>(piece));
    stream->Seek(offset, SeekFromStart);
    stream->Read(actual.data(), static_cast<uint32_t>(piece));
    if (expected != actual) return false;
  }
  return true;
}

// "file: family:index=N" lines of fc-list for a family, as (file, index) of its regular face.
std::pair<std::string, uint32_t> RegularFace(const std::string& family) {
  // The pattern leaves only the upright face of regular weight and normal width, and the first
  // line holding both fields decides.
  for (const std::string& line :
       Lines(RunProgram({"fc-list", family + ":weight=regular:slant=roman:width=normal", "file", "index"}).output)) {
    // The path ends at the first colon followed by a space, and the number starts six characters
    // after the start of "index=". A line "/f/a.ttc: :index=2" gives "/f/a.ttc" and 2.
    const size_t colon = line.find(": ");
    const size_t index = line.find("index=");
    if (colon != std::string::npos && index != std::string::npos)
      return {line.substr(0, colon), static_cast<uint32_t>(std::stoul(line.substr(index + 6)))};
  }
  // An empty path means that no such face is installed; the caller asserts on it before it
  // compares any file.
  return {"", 0};
}

TEST(FontService, EveryInstalledPostScriptNameIsEnumerated) {
  SystemFontMap names;
  FullNameFontMap fullNames;
  Service().EnumerateSystemFonts(names, fullNames);
  std::set<std::string> listed;
  for (const std::string& line : Lines(RunProgram({"fc-list", ":", "postscriptname"}).output)) {
    const std::string prefix = ":postscriptname=";
    if (line.rfind(prefix, 0) != 0) continue;
    // fc-list escapes some characters of the values with a backslash.
    std::string name;
    // The character after a backslash is taken as it stands, so "A\-B" becomes "A-B". A backslash
    // at the very end of the line has nothing to escape and is kept.
    for (size_t i = prefix.size(); i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      name += line[i];
    }
    listed.insert(name);
  }
  // Without this floor, an fc-list that printed nothing would leave the set empty and the loop
  // below would pass without checking a name.
  ASSERT_GT(listed.size(), 20u);
  for (const std::string& name : listed) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.count(W(name)));
  }
  struct Case {
    const char* name;
    const char* family;
    uint32_t style;
  } cases[] = {
      {"LiberationSans-BoldItalic", "Liberation Sans", 0x250E},
      {"Carlito", "Carlito", 0x508},
      {"NotoSerifCJKjp-Bold", "Noto Serif CJK JP", 0x50E},
      {"DejaVuSansCondensed-Oblique", "DejaVu Sans", 0x1408},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = names.find(W(c.name));
    ASSERT_NE(found, names.end());
    EXPECT_EQ(Utf8(found->second.family), c.family);
    EXPECT_EQ(found->second.style, c.style);
  }
  // Full names differing from the family are kept under the face's style.
  auto full = fullNames.find(WString(u"liberation sans bold"));
  // The key is the full name in lower case, and its value is a second map from style to entry. The
  // style is counted before at() is called, because at() throws on an absent key.
  ASSERT_NE(full, fullNames.end());
  ASSERT_TRUE(full->second.count(0x50E));
  EXPECT_EQ(Utf8(full->second.at(0x50E).family), "Liberation Sans");
}

TEST(FontService, FamiliesTheRegistryKnowsKeepTheirEntries) {
  SystemFontMap names;
  FullNameFontMap fullNames;
  // The entry stands in the map before the enumeration. Its style must survive unchanged, and the
  // family's other faces, such as the bold one, must not be added, while families not yet in the
  // map still are.
  names[WString(u"DejaVuSans")] = FontRegistryEntry{WString(u"DejaVu Sans"), 0x8508};
  Service().EnumerateSystemFonts(names, fullNames);
  EXPECT_EQ(names.at(WString(u"DejaVuSans")).style, 0x8508u);
  EXPECT_FALSE(names.count(WString(u"DejaVuSans-Bold")));
  EXPECT_TRUE(names.count(WString(u"LiberationSans")));
}

TEST(FontService, OnlyInstalledFamiliesAndTheirStandInsAreFound) {
  // fontconfig alone would answer some family for any name.
  EXPECT_EQ(RunProgram({"fc-match", "NoSuchFamily", "family"}).output.empty(), false);
  // The empty stream and the face index of 99 are there to show that a failed lookup returns false
  // and leaves both outputs as they were.
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  uint32_t face = 99;
  EXPECT_FALSE(Service().WriteSystemFontFile(u"NoSuchFamily", 0x508, stream.Get(), &face));
  EXPECT_EQ(stream->GetSize(), 0u);
  EXPECT_EQ(face, 99u);
  EXPECT_EQ(Service().CountDisplayableCharacters(u"abc", 3, u"NoSuchFamily", 0x508), 0);
  EXPECT_EQ(Service().ResolveFamily(u"NoSuchFamily"), WString());
  // A missing family is an ordinary false result, but a null stream is an error, even for a family
  // that can be resolved.
  EXPECT_EQ(ErrorOf([&] { Service().WriteSystemFontFile(u"Arial", 0x508, nullptr, nullptr); }),
            ErrorInvalidParam);

  struct Case {
    const char16_t* family;
    const char* installed;
  } cases[] = {
      {u"Arial", "Liberation Sans"},
      {u"times new roman", "Liberation Serif"},
      {u"Courier New", "Liberation Mono"},
      {u"Calibri", "Carlito"},
      {u"Cambria", "Caladea"},
      {u"Cambria Math", "Latin Modern Math"},
      {u"MS Mincho", "Noto Serif CJK JP"},
      {u"SimSun", "Noto Serif CJK SC"},
      {u"MingLiU", "Noto Serif CJK TC"},
      {u"MS Gothic", "Noto Sans CJK JP"},
      {u"Gulim", "Noto Sans CJK KR"},
      {u"DejaVu Serif", "DejaVu Serif"},
  };
  // The expected file and face index come from fc-list at run time, so no font path is fixed here.
  // The index matters for collections, where several families share one file and equal bytes alone
  // would not prove the right face. The lower-case "times new roman" shows that case is ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed);
    EXPECT_EQ(Utf8(Service().ResolveFamily(c.family)), c.installed);
    const auto [file, index] = RegularFace(c.installed);
    ASSERT_FALSE(file.empty());
    ISmartPtr<IStream> copy(CMemoryStream::Create());
    uint32_t faceIndex = 99;
    ASSERT_TRUE(Service().WriteSystemFontFile(c.family, 0x508, copy.Get(), &faceIndex));
    EXPECT_EQ(faceIndex, index);
    EXPECT_TRUE(SameBytes(copy.Get(), file));
  }
}

TEST(FontService, TheNearestFaceOfTheFamilyIsWritten) {
  struct Case {
    uint32_t style;
    const char* file;
  } cases[] = {
      {0x50E, "LiberationSans-Bold.ttf"},    {0x2508, "LiberationSans-Italic.ttf"},
      {0x1508, "LiberationSans-Italic.ttf"},  // oblique asked, italic nearest
      {0x512, "LiberationSans-Bold.ttf"},    {0x250C, "LiberationSans-BoldItalic.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<IStream> copy(CMemoryStream::Create());
    // A null face index pointer is accepted. Arial is asked for, yet the files compared belong to
    // Liberation Sans, so the nearest style is chosen within the family that stands in.
    ASSERT_TRUE(Service().WriteSystemFontFile(u"Arial", c.style, copy.Get(), nullptr));
    EXPECT_TRUE(SameBytes(copy.Get(), std::string("/usr/share/fonts/truetype/liberation2/") + c.file));
  }
}

TEST(FontService, CoverageIsTheFacesCharacterSet) {
  const std::u16string text = u"A\u3042\t\U0001F600\u200F";  // A, hiragana a, tab, an emoji (2 units), RLM
  // The length counts UTF-16 code units: the text has five characters but six units, as the emoji
  // takes two. None of the families tested covers the emoji.
  const int32_t length = static_cast<int32_t>(text.size());
  struct Case {
    const char16_t* family;
    int32_t covered;
  } cases[] = {
      {u"Arial", 3},      // A, tab, RLM
      {u"MS Mincho", 4},  // and the hiragana
      {u"Noto Sans CJK JP", 4},
      {u"NoSuchFamily", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.family));
    EXPECT_EQ(Service().CountDisplayableCharacters(text.c_str(), length, c.family, 0x508), c.covered);
  }
  EXPECT_EQ(Service().CountDisplayableCharacters(nullptr, 3, u"Arial", 0x508), 0);
  // Line feed, carriage return and the left-to-right mark count as covered, so all three units are
  // reported.
  EXPECT_EQ(Service().CountDisplayableCharacters(u"\n\r\u200E", 3, u"DejaVu Sans", 0x508), 3);
}

TEST(FontService, TheDefaultCjkFamilyFollowsTheCodePage) {
  struct Case {
    uint32_t codePage;
    const char* family;
  } cases[] = {
      {932, "Noto Sans CJK JP"}, {936, "Noto Sans CJK SC"}, {949, "Noto Sans CJK KR"}, {950, ""}, {1252, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    // The text put in beforehand shows that the output is emptied, not left alone, for code pages
    // without a default family, such as 950 and 1252.
    WString family = u"left over";
    Service().GetDefaultCjkFamily(family, c.codePage);
    EXPECT_EQ(Utf8(family), c.family);
  }
}

}  // namespace
}  // namespace TQ::OS
