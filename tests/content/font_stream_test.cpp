/*
 * Checks how font streams load font data, describe it, build a key for it and choose an instance
 * of a variable font. Font files from fixed system paths are read into memory, loaded into an
 * IRichFontStream and examined through its font view and key. The expected values come from other
 * programs started by RunProgram: fontTools for names and style, HarfBuzz for advances and
 * fontconfig for system fonts. The tests therefore need those programs and fonts to be installed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;
using ::TQ::Testing::ReadFileBytes;
using ::TQ::Testing::RunProgram;
using ::TQ::Testing::StreamOf;

// One file for each kind of data the loader has to handle: plain TrueType, an OpenType .otf, a
// collection and a variable font. Several tests rely on kInter having a weight axis.
const char* const kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf";
const char* const kNimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kInter = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

std::string Key(IRichFontStream* stream) {
  const AString& key = stream->GetKey();
  return std::string(key.begin(), key.end());
}

// A missing name becomes readable text, so a comparison fails with a clear message and no null
// pointer is followed.
std::string Text(const ISmartPtr<IStr>& str) { return str ? Utf16ToUtf8(str->GetText()) : "<null>"; }

// What fontTools reads from the Windows English names and the OS/2 table of face 0.
std::vector<std::string> PeerNames(const std::string& path) {
  // Prints four lines in the order the callers index them: family name (1), full name (4), weight
  // class, width class. The numbers 3, 1, 0x409 select the Windows platform, its Unicode encoding
  // and US English. Callers check for exactly four lines before using them.
  const char* script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1], fontNumber=0, lazy=True)\n"
      "n = f['name']\n"
      "print(n.getName(1, 3, 1, 0x409).toUnicode())\n"
      "print(n.getName(4, 3, 1, 0x409).toUnicode())\n"
      "print(f['OS/2'].usWeightClass)\n"
      "print(f['OS/2'].usWidthClass)\n";
  auto result = RunProgram({"/usr/bin/python3", "-c", script, path}, false);
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RichFontStreams, AnEmptyStreamDescribesArialAndTakesNoGlyphIndexFlag) {
  ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
  EXPECT_EQ(stream->GetType(), kRichFontStreamType);
  EXPECT_FALSE(stream->IsLoaded());
  EXPECT_EQ(stream->GetFontFile(), nullptr);
  EXPECT_EQ(stream->GetStream(), nullptr);
  EXPECT_TRUE(stream->GetKey().empty());
  IFont* font = stream->GetFontView();
  EXPECT_EQ(Text(font->GetFamilyName()), "Arial");
  EXPECT_EQ(Text(font->GetFaceName()), "Arial");
  // 400 and 5 are the regular weight and the normal width on the OpenType scales.
  EXPECT_EQ(font->GetWeight(), 400);
  EXPECT_EQ(font->GetStretch(), 5);
  EXPECT_EQ(font->GetStyle(), 0);
  // Without a font the flag is ignored and no error is raised. The same call takes effect once a
  // font is loaded.
  stream->SetGlyphIndexed(true);
  EXPECT_FALSE(stream->IsGlyphIndexed());
  stream->Load(StreamOf(ReadFileBytes(kLiberation)).Get());
  stream->SetGlyphIndexed(true);
  EXPECT_TRUE(stream->IsGlyphIndexed());
  stream->SetGlyphIndexed(false);
  EXPECT_FALSE(stream->IsGlyphIndexed());
}

TEST(RichFontStreams, NamesAndStyleOfTrueTypeOpenTypeAndCollectionsAreThoseFontToolsReads) {
  for (const char* path : {kLiberation, kNimbus, kNotoCjk, kInter}) {
    SCOPED_TRACE(path);
    const std::vector<std::string> peer = PeerNames(path);
    // Stops here if fontTools is missing or fails, before the entries are indexed and passed to
    // std::stoi.
    ASSERT_EQ(peer.size(), 4u);
    ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
    stream->Load(StreamOf(ReadFileBytes(path)).Get());
    ASSERT_TRUE(stream->IsLoaded());
    IFont* font = stream->GetFontView();
    EXPECT_EQ(Text(font->GetFamilyName()), peer[0]);
    EXPECT_EQ(Text(font->GetFaceName()), peer[1]);
    EXPECT_EQ(font->GetWeight(), std::stoi(peer[2]));
    EXPECT_EQ(font->GetStretch(), std::stoi(peer[3]));
    // The key starts with the full name as UTF-8.
    EXPECT_EQ(Key(stream.Get()).substr(0, peer[1].size() + 1), peer[1] + "#");
    ASSERT_NE(stream->GetStream(), nullptr);
    // The stream hands back all the data it was given: for the collection that is the whole file,
    // not just the face in use.
    EXPECT_EQ(stream->GetStream()->GetSize(), ReadFileBytes(path).size());
  }
}

TEST(RichFontStreams, DataThatIsNoFontIsRefusedAndTheEarlierFontStays) {
  ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
  EXPECT_EQ(ErrorOf([&] { stream->Load(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { stream->SetFontFile(nullptr); }), ErrorInvalidParam);
  stream->Load(StreamOf(ReadFileBytes(kLiberation)).Get());
  // Set so that the loop can tell whether a refused load resets the flag, which is off in a new
  // stream.
  stream->SetGlyphIndexed(true);
  // Compared by address: a refused load must keep this very object, not replace it by an equal
  // one.
  IFontFile* before = stream->GetFontFile();
  const std::string key = Key(stream.Get());
  // The first 300 bytes still begin like a font, but the tables they announce are cut off. This
  // has to be refused just like plain text and empty data.
  std::string truncated = ReadFileBytes(kLiberation).substr(0, 300);
  for (const std::string& bytes : {std::string("not a font at all"), std::string(), truncated}) {
    EXPECT_EQ(ErrorOf([&] { stream->Load(StreamOf(bytes).Get()); }), ErrorInvalidFormat);
    EXPECT_EQ(stream->GetFontFile(), before);
    EXPECT_EQ(Key(stream.Get()), key);
    EXPECT_TRUE(stream->IsGlyphIndexed());
  }
}

// Writes copies of a font whose full names are given (Windows English name 4 only), and one
// whose glyph outlines differ while the name stays.
std::vector<std::string> RenamedCopies(const Testing::CTempFolder& folder,
                                       const std::vector<std::string>& names) {
  // The names are passed from the third argument on and copy i is saved as i.ttf, so the files
  // come back in the order of the names. For a name with the prefix "moved:" the prefix is removed
  // and the advance width of glyph A grows by 7 units: "moved:A" has the same full name as "A" but
  // other data.
  const char* script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "src, out = sys.argv[1], sys.argv[2]\n"
      "for i, name in enumerate(sys.argv[3:]):\n"
      "    f = TTFont(src)\n"
      "    f['name'].setName(name, 4, 3, 1, 0x409)\n"
      "    if name.startswith('moved:'):\n"
      "        f['name'].setName(name[6:], 4, 3, 1, 0x409)\n"
      "        f['hmtx'].metrics['A'] = (f['hmtx'].metrics['A'][0] + 7, f['hmtx'].metrics['A'][1])\n"
      "    f.save(out + '/%d.ttf' % i)\n";
  std::vector<std::string> args{"/usr/bin/python3", "-c", script, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                folder.Path()};
  args.insert(args.end(), names.begin(), names.end());
  // An EXPECT, because the ASSERT macros of GoogleTest return without a value and cannot be used
  // in a function that returns one.
  EXPECT_EQ(RunProgram(args).status, 0);
  std::vector<std::string> files;
  for (size_t i = 0; i < names.size(); ++i)
    files.push_back(ReadFileBytes(folder.File(std::to_string(i) + ".ttf")));
  return files;
}

TEST(RichFontStreams, KeysTellApartCjkNamesShortNamesSubsetsAndInstances) {
  Testing::CTempFolder folder("font-keys");
  ASSERT_TRUE(folder.Ok());
  // The first two are CJK names written as UTF-8 bytes. The last one ends up with the same full
  // name as the third.
  const std::vector<std::string> names{"\xE6\x98\x8E\xE6\x9C\x9D", "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83",
                                       "A", "B", "moved:A"};
  const std::vector<std::string> files = RenamedCopies(folder, names);
  std::vector<std::string> keys;
  for (const std::string& bytes : files) {
    ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
    stream->Load(StreamOf(bytes).Get());
    keys.push_back(Key(stream.Get()));
  }
  // The key has to carry the name as UTF-8. If it dropped characters outside ASCII, these two
  // fonts would lose the part that names them.
  EXPECT_EQ(keys[0].substr(0, names[0].size()), names[0]);
  EXPECT_EQ(keys[1].substr(0, names[1].size()), names[1]);
  // Five keys make ten pairs. The hardest is 2 and 4, where the names are equal and just the font
  // data can make the keys differ.
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
  // The same data gives the same key however often it is loaded.
  ISmartPtr<IRichFontStream> again = CRichFontStream::CreateRichFontStream();
  again->Load(StreamOf(files[2]).Get());
  EXPECT_EQ(Key(again.Get()), keys[2]);
  // Two instances of one variable font are two fonts.
  ISmartPtr<IRichFontStream> regular = CRichFontStream::CreateRichFontStream();
  ISmartPtr<IRichFontStream> bold = CRichFontStream::CreateRichFontStream();
  regular->Load(StreamOf(ReadFileBytes(kInter)).Get());
  // The same bytes as the line above, so the weight of 700 in the style word is all that separates
  // the two keys.
  bold->LoadWithStyle(StreamOf(ReadFileBytes(kInter)).Get(), FontStyleWord::Pack(700, false, 5));
  EXPECT_NE(Key(regular.Get()), Key(bold.Get()));
}

// The key is made when first asked for: it still names the instance the program had when the
// stream took it, and the last program a stream took.
TEST(RichFontStreams, AKeyAskedForLateNamesTheProgramAndInstanceTheStreamTook) {
  const std::string bytes = ReadFileBytes(kInter);
  ISmartPtr<IRichFontStream> regular = CRichFontStream::CreateRichFontStream();
  ISmartPtr<IRichFontStream> bold = CRichFontStream::CreateRichFontStream();
  regular->Load(StreamOf(bytes).Get());
  bold->LoadWithStyle(StreamOf(bytes).Get(), FontStyleWord::Pack(700, false, 5));
  // These two keys are read straight after loading and serve as the reference for the late ones
  // below.
  const std::string regularKey = Key(regular.Get());
  const std::string boldKey = Key(bold.Get());
  ASSERT_NE(regularKey, boldKey);

  ISmartPtr<CTrueTypeFont> program =
      MakeRef<CTrueTypeFont>(StreamOf(bytes).Get(), false, nullptr, nullptr, 0, nullptr, 1, false);
  ISmartPtr<IRichFontStream> early = CRichFontStream::CreateRichFontStream();
  // Two streams share one program object: this one takes it before the switch to weight 700, the
  // other after it. Both keys are read after the switch, so this stream must have noted its
  // instance when it took the program.
  early->SetFontFile(program.Get());
  // SelectVariation gets the low 14 bits of the packed style word, and the mask drops the bits
  // above them.
  program->SelectVariation(static_cast<uint16_t>(FontStyleWord::Pack(700, false, 5) & 0x3FFF));
  ISmartPtr<IRichFontStream> late = CRichFontStream::CreateRichFontStream();
  late->SetFontFile(program.Get());
  EXPECT_EQ(Key(early.Get()), regularKey);
  EXPECT_EQ(Key(late.Get()), boldKey);

  // A stream that takes another program answers with the key of that one.
  ISmartPtr<IRichFontStream> replaced = CRichFontStream::CreateRichFontStream();
  replaced->Load(StreamOf(ReadFileBytes(kLiberation)).Get());
  replaced->LoadWithStyle(StreamOf(bytes).Get(), FontStyleWord::Pack(700, false, 5));
  EXPECT_EQ(Key(replaced.Get()), boldKey);
}

// The advance of one character in font units as HarfBuzz shapes it with the variation.
int PeerAdvance(const std::string& path, const std::string& variations, const std::string& text) {
  // Kerning and ligatures are turned off so that the advance is the glyph's own and can be
  // compared with the width stored in the font.
  auto result = RunProgram({"hb-shape", "--font-file=" + path, "--variations=" + variations,
                            "--features=-kern,-liga", "--no-glyph-names", "--output-format=json", text},
                           false);
  // The JSON is searched, not parsed: the number after the first "ax": is taken, 5 characters
  // further on. The text should therefore shape to a single glyph. Without a match the result is
  // -1.
  const size_t at = result.output.find("\"ax\":");
  return at == std::string::npos ? -1 : std::stoi(result.output.substr(at + 5));
}

TEST(RichFontStreams, AVariableFontTakesItsInstanceFromTheStyleWord) {
  const std::string bytes = ReadFileBytes(kInter);
  for (int weight : {400, 700, 900}) {
    SCOPED_TRACE(weight);
    ISmartPtr<IRichFontStream> stream = CRichFontStream::CreateRichFontStream();
    stream->LoadWithStyle(StreamOf(bytes).Get(), FontStyleWord::Pack(weight, false, 5));
    auto* font = dynamic_cast<CTrueTypeFont*>(stream->GetFontFile());
    ASSERT_NE(font, nullptr);
    const uint16_t glyph = font->GlyphIdFromCode('H', true);
    const int peer = PeerAdvance(kInter, "wght=" + std::to_string(weight), "H");
    // Catches the -1 that PeerAdvance returns when the output holds no advance.
    ASSERT_GT(peer, 0);
    // The font gives the advance as a fraction of the em, so it is multiplied by the units per em:
    // 0.75 of an em of 2048 units would be 1536. The margin of 0.5 allows for HarfBuzz reporting
    // whole units.
    EXPECT_NEAR(font->GetAdvanceWidth(glyph) * font->GetUnitsPerEm(), peer, 0.5);
  }
}

// What fc-match answers for a pattern: family, full name, weight and slant in its own units.
std::vector<std::string> FcMatch(const std::string& pattern) {
  // A font can list its family and full name several times, for instance in different languages,
  // and [0] takes the first. Every field ends with a line break, so a good answer has four lines.
  auto result =
      RunProgram({"fc-match", "--format=%{family[0]}\n%{fullname[0]}\n%{weight}\n%{slant}\n", pattern});
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RichFontStreams, SystemFontsResolveAsFontconfigDoesWithBoldAndItalicKept) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  // The first three fields are the request to the engine, and pattern is the same request in
  // fontconfig's syntax. They have to be changed together: 700 with italic belongs to
  // ":bold:italic".
  struct Case {
    const char16_t* family;
    int32_t weight;
    bool italic;
    const char* pattern;
  } cases[] = {
      {u"Arial", 400, false, "Arial"},
      {u"Arial", 700, false, "Arial:bold"},
      {u"Arial", 700, true, "Arial:bold:italic"},
      {u"Times New Roman", 400, true, "Times New Roman:italic"},
      {u"DejaVu Sans", 700, false, "DejaVu Sans:bold"},
      // The second face of a collection, not the first.
      {u"Noto Sans CJK KR", 400, false, "Noto Sans CJK KR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::vector<std::string> peer = FcMatch(c.pattern);
    ASSERT_EQ(peer.size(), 4u);
    ISmartPtr<IRichFontStream> stream = page->CreateSystemFontStream(c.family, c.weight, c.italic, 5);
    ASSERT_NE(stream, nullptr);
    IFont* font = stream->GetFontView();
    EXPECT_EQ(Text(font->GetFamilyName()), peer[0]);
    EXPECT_EQ(Text(font->GetFaceName()), peer[1]);
    // Weight and style are compared with the request, not with peer[2] and peer[3], as fontconfig
    // has scales of its own: bold is 200 there, not 700.
    EXPECT_EQ(font->GetWeight(), c.weight);
    EXPECT_EQ(font->GetStyle(), c.italic ? 1 : 0);
  }
  // A null, empty or unknown family gives a null stream, whereas fc-match would answer an unknown
  // one with a fallback font.
  EXPECT_EQ(page->CreateSystemFontStream(nullptr, 400, false, 5), nullptr);
  EXPECT_EQ(page->CreateSystemFontStream(u"", 400, false, 5), nullptr);
  EXPECT_EQ(page->CreateSystemFontStream(u"NoSuchFamilyAnywhere", 400, false, 5), nullptr);
  // Font data given by the caller, through the content.
  ISmartPtr<IRichFontStream> given =
      page->CreateFontStream(StreamOf(ReadFileBytes(kInter)).Get(), 700, false, 5);
  EXPECT_TRUE(given->IsLoaded());
  // Missing font data is an error here, unlike a system family that cannot be found, which gives
  // null.
  EXPECT_EQ(ErrorOf([&] { page->CreateFontStream(nullptr, 400, false, 5); }), ErrorInvalidParam);
  EXPECT_FALSE(page->CreateEmptyFontStream()->IsLoaded());
}

}  // namespace
}  // namespace TQ::Content
