// The font service's faces, bidi analysis, shaping and PANOSE search against their peers
// (hb-shape, the Unicode bidi test data, fontTools), and the custom font collection.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/graphics/d2d/text_analysis.h"
#include "engine/os/system_tools.h"
#include "tests/common/run_program.h"

namespace TQ::OS {
namespace {

using Testing::RunProgram;

// The peers read these files by path while the service finds the same fonts by family name, so
// both sides agree only if the family resolves to this very file.
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kAmiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
const std::string kLohit = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";

CDWriteLibrary& Service() { return *CSystemTools::Instance()->GetDWriteLibrary(); }

// A file that cannot be opened gives an empty string and no error, so the mistake shows up later,
// in the checks on the content. Binary mode keeps the bytes as they are.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rewinding matters: after the write the position is behind the last byte, and a reader starting
// there would find nothing. Empty input skips the write and gives a stream of size 0.
ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

std::u16string Utf16(const std::string& utf8) {
  const WString wide =
      CSystemTools::Instance()->MultiByteToWide(utf8.data(), static_cast<int32_t>(utf8.size()), CodePageUtf8);
  // Built from pointer and length, so a null character inside the text would not cut it short.
  return std::u16string(wide.data(), wide.size());
}

// The glyph ids hb-shape gives for a run, in its (visual) order.
std::vector<uint16_t> HbShape(const std::string& font, const std::string& text, bool rtl) {
  // Names, positions and clusters are switched off, so the output is a plain list such as
  // [73|73|76]. The direction is given explicitly, which keeps hb-shape from guessing it from the
  // text.
  std::vector<std::string> args{"hb-shape",
                                "--no-glyph-names",
                                "--no-positions",
                                "--no-clusters",
                                std::string("--direction=") + (rtl ? "rtl" : "ltr"),
                                font,
                                text};
  const Testing::ProgramResult result = RunProgram(args, false);
  EXPECT_EQ(result.status, 0);
  std::vector<uint16_t> glyphs;
  // The text after the bracket is split at each bar. The last item still carries the closing
  // bracket, but stoi stops at the first character that is not a digit, so "76]" reads as 76.
  std::string list = result.output.substr(result.output.find('[') + 1);
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, '|');)
    glyphs.push_back(static_cast<uint16_t>(std::stoi(item)));
  return glyphs;
}

TEST(TextServices, ShapingEqualsTheShaperRunByRunInVisualOrder) {
  // Each case gives the same text twice: cut into runs as they appear from left to right, for the
  // peer, and whole in logical order, for the service. A right-to-left run comes back from
  // hb-shape with its glyphs already reversed, so joining the runs' lists gives the visual order
  // of the whole line.
  const struct {
    std::u16string family;
    std::string font;
    std::vector<std::pair<std::string, bool>> runs;  // in visual order, with their direction
    std::string text;                                // logical
  } cases[] = {
      {u"Liberation Sans", kLiberation, {{"ffi AV", false}}, "ffi AV"},
      {u"Amiri",
       kAmiri,
       {{"\u0627\u0644\u0633\u0644\u0627\u0645 \u0644\u0627", true}},
       "\u0627\u0644\u0633\u0644\u0627\u0645 \u0644\u0627"},
      {u"DejaVu Sans",
       kDejaVu,
       {{"\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd", true}},
       "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd"},
      {u"Lohit Devanagari",
       kLohit,
       {{"\u0915\u093f \u0939\u093f\u0928\u094d\u0926\u0940", false}},
       "\u0915\u093f \u0939\u093f\u0928\u094d\u0926\u0940"},
      // The Arabic follows the Latin, its glyphs reversed.
      {u"DejaVu Sans",
       kDejaVu,
       {{"ab ", false}, {"\u0633\u0644\u0627\u0645", true}},
       "ab \u0633\u0644\u0627\u0645"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::u16string text = Utf16(c.text);
    tq_vector<uint8_t> levels;
    // The paragraph direction is left to right here. The result has one level per UTF-16 unit, and
    // ShapeText below needs exactly these levels to split the text into runs, so the analysis has
    // to come first.
    Service().AnalyzeBidi(text.data(), static_cast<int32_t>(text.size()), false, levels);
    tq_vector<uint16_t> glyphs;
    tq_vector<uint32_t> logical;
    tq_vector<WString> clusters;
    ASSERT_TRUE(Service().ShapeText(c.family.c_str(), 0x508, text.data(), static_cast<int32_t>(text.size()),
                                    levels.data(), glyphs, logical, &clusters));
    std::vector<uint16_t> expected;
    for (const auto& [run, rtl] : c.runs) {
      const std::vector<uint16_t> part = HbShape(c.font, run, rtl);
      expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(std::vector<uint16_t>(glyphs.begin(), glyphs.end()), expected);
    // Every logical position once.
    std::set<uint32_t> seen(logical.begin(), logical.end());
    EXPECT_EQ(seen.size(), glyphs.size());
    EXPECT_EQ(logical.size(), glyphs.size());
    // Joined in the order given, the clusters must spell the logical text again: nothing lost,
    // doubled or left in visual order.
    WString joined;
    for (const WString& cluster : clusters) joined += cluster;
    EXPECT_EQ(std::u16string(joined.data(), joined.size()), text);
  }
}

TEST(TextServices, BidiAnswersWhetherAnyLevelIsOdd) {
  tq_vector<uint8_t> levels;
  // An odd level means right to left. Latin text stays at level 0 throughout, so the answer is
  // false, yet the levels are still filled in, one for each of the 10 characters.
  EXPECT_FALSE(Service().AnalyzeBidi(u"Latin only", 10, false, levels));
  EXPECT_EQ(levels.size(), 10u);
  const std::u16string hebrew = u"ab \u05d0\u05d1";
  EXPECT_TRUE(Service().AnalyzeBidi(hebrew.data(), static_cast<int32_t>(hebrew.size()), false, levels));
  // The space between the scripts takes the paragraph's level 0, and the two Hebrew letters get
  // level 1.
  EXPECT_EQ(std::vector<uint8_t>(levels.begin(), levels.end()), (std::vector<uint8_t>{0, 0, 0, 1, 1}));
  // Unpaired surrogates read as replacement characters; the pair keeps one level for both units.
  const std::u16string odd = u"\xD800x\xDC00\U0001F600\u05d0";
  EXPECT_TRUE(Service().AnalyzeBidi(odd.data(), static_cast<int32_t>(odd.size()), false, levels));
  // Units 0 to 2 are the lone high surrogate, the x and the lone low surrogate, so the two halves
  // of the pair stand at 3 and 4.
  EXPECT_EQ(levels[3], levels[4]);
}

TEST(TextServices, ScriptRunsJoinCommonCharactersToTheirNeighbours) {
  TComPtr<IDWriteTextAnalyzer> analyzer;
  ASSERT_EQ(Service().GetFactory()->CreateTextAnalyzer(analyzer.ReleaseAndGetAddressOf()), S_OK);
  // By index: bracket, a, b, bracket and space are 0 to 4, the Hebrew letters 5 and 6, the spaces
  // and digits 7 to 10, the Cyrillic letters with their accent 11 to 13.
  const std::u16string text = u"(ab) \u05d0\u05d1 12 \u043a\u0438\u0301";
  tq_vector<DWRITE_SCRIPT_ANALYSIS> scripts(text.size(), DWRITE_SCRIPT_ANALYSIS{});
  CTextAnalysisSource source(text.data(), static_cast<uint32_t>(text.size()),
                             DWRITE_READING_DIRECTION_LEFT_TO_RIGHT);
  // Without a vector for levels the sink records scripts alone. Both vectors are optional, and the
  // level test further down leaves out the scripts instead.
  CTextAnalysisSink sink(nullptr, &scripts);
  ASSERT_EQ(analyzer->AnalyzeScript(&source, 0, static_cast<uint32_t>(text.size()), &sink), S_OK);
  EXPECT_TRUE(sink.IsComplete());
  // Latin 25, Hebrew 19, Cyrillic 8 (ISO 15924 as the Unicode library numbers them).
  const std::vector<uint16_t> expected{25, 25, 25, 25, 25, 19, 19, 19, 19, 19, 19, 8, 8, 8};
  std::vector<uint16_t> got;
  for (const DWRITE_SCRIPT_ANALYSIS& s : scripts) got.push_back(s.script);
  EXPECT_EQ(got, expected);
}

TEST(TextServices, LongRunsShapeInPieces) {
  // A letter with a hundred thousand accents, and unpaired surrogates between letters.
  std::u16string marks = u"a" + std::u16string(100000, u'\u0301');
  std::u16string broken;
  for (int i = 0; i < 20000; ++i) broken += i % 2 ? u"b\xD800" : u"\xDC00\xD83D\xDE00";
  for (const std::u16string& text : {marks, broken}) {
    // Levels of zero make the whole text one left-to-right run without any bidi analysis, so the
    // time measured below is that of shaping.
    tq_vector<uint8_t> levels(text.size(), 0);
    tq_vector<uint16_t> glyphs;
    tq_vector<uint32_t> logical;
    // The clock counts processor time of this process, so waiting for other programs does not add
    // to it. The limit is wide: it is there to catch work that grows with the square of the
    // length, not small slowdowns.
    const std::clock_t start = std::clock();
    EXPECT_TRUE(Service().ShapeText(u"DejaVu Sans", 0x508, text.data(), static_cast<int32_t>(text.size()),
                                    levels.data(), glyphs, logical, nullptr));
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 6.0);
    // How many glyphs remain depends on how the font combines marks, so no number is expected,
    // just some output and one logical position per glyph.
    EXPECT_GE(glyphs.size(), 1u);
    EXPECT_EQ(glyphs.size(), logical.size());
  }
}

TEST(TextServices, DeepEmbeddingsResolveQuickly) {
  // 10,000 right-to-left embeddings are opened and closed again around a short text. Nearly all of
  // them lie beyond the depth limit and must be counted without raising the level further.
  std::u16string text(10000, u'\u202B');
  text += u"abc \u05d0";
  text += std::u16string(10000, u'\u202C');
  tq_vector<uint8_t> levels;
  const std::clock_t start = std::clock();
  EXPECT_TRUE(Service().AnalyzeBidi(text.data(), static_cast<int32_t>(text.size()), false, levels));
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 6.0);
  // Embeddings go no deeper than the bidi algorithm's limit (125, one more for implicit levels).
  EXPECT_LE(*std::max_element(levels.begin(), levels.end()), 126);
}

// Characters newer than the bidi library's Unicode version are left out.
struct AgeTable {
  // First and last character of a range, both included, with the Unicode version that introduced
  // it. Ranges are searched in file order.
  std::vector<std::tuple<uint32_t, uint32_t, double>> ranges;
  double AgeOf(uint32_t c) const {
    for (const auto& [from, to, age] : ranges)
      if (c >= from && c <= to) return age;
    // A character without an entry counts as newer than any library, so test lines containing it
    // are left out.
    return 99;
  }
};

// Reads lines such as "0041..005A ; 1.1 # text". If the file cannot be read the table stays empty,
// each character then counts as too new, and the bidi test fails for having checked too few lines.
AgeTable ReadAges() {
  AgeTable table;
  std::ifstream in("/usr/share/unicode/DerivedAge.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    const std::string range = line.substr(0, semi);
    // stoul stops at the first character that is not a hexadecimal digit, so the dots or trailing
    // spaces after the first number do no harm. A line without dots describes a single character,
    // and the range then starts and ends with it.
    const uint32_t from = static_cast<uint32_t>(std::stoul(range, nullptr, 16));
    const size_t dots = range.find("..");
    const uint32_t to = dots == std::string::npos
                            ? from
                            : static_cast<uint32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
    table.ranges.emplace_back(from, to, std::stod(line.substr(semi + 1)));
  }
  return table;
}

// Takes the version from the installed header: major 15 and minor 1 become 15.1, the form in which
// the age table keeps its versions. A missing header leaves 0, which the caller's lower bound of
// 6.0 turns into a failure.
double BidiLibraryVersion() {
  std::ifstream in("/usr/include/fribidi/fribidi-unicode-version.h");
  int major = 0, minor = 0;
  for (std::string line; std::getline(in, line);) {
    // The text searched for is 37 characters long, with MAJOR as with MINOR, so position 38 lies
    // just behind the separator and the number can be read from there.
    if (line.find("#define FRIBIDI_UNICODE_MAJOR_VERSION") == 0) major = std::stoi(line.substr(38));
    if (line.find("#define FRIBIDI_UNICODE_MINOR_VERSION") == 0) minor = std::stoi(line.substr(38));
  }
  return major + minor / 10.0;
}

TEST(TextServices, BidiLevelsEqualTheUnicodeTestData) {
  const AgeTable ages = ReadAges();
  const double version = BidiLibraryVersion();
  ASSERT_GT(version, 6.0);
  std::ifstream in("/usr/share/unicode/BidiCharacterTest.txt");
  ASSERT_TRUE(in.good());
  size_t checked = 0, failed = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string f; std::getline(parts, f, ';');) fields.push_back(f);
    // Field 0 holds the characters, field 1 the paragraph direction and field 3 the expected
    // levels. Directions other than 0 and 1 ask for automatic detection, which a call with a
    // yes-or-no direction cannot express, so those lines are skipped.
    if (fields.size() < 4 || (fields[1] != "0" && fields[1] != "1")) continue;
    std::u16string text;
    // The test data gives one level per character but the service one per UTF-16 unit, so the
    // first unit of each character is remembered to look its level up.
    std::vector<size_t> starts;
    bool tooNew = false;
    std::istringstream codes(fields[0]);
    for (std::string hex; codes >> hex;) {
      const uint32_t c = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      // The small margin absorbs rounding: 15 + 1 / 10.0 and a parsed 15.1 need not be the same
      // double.
      if (ages.AgeOf(c) > version + 1e-9) tooNew = true;
      starts.push_back(text.size());
      if (c >= 0x10000) {
        // Characters past U+FFFF become a surrogate pair. For U+1F600 the rest is 0xF600: its
        // upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
        text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        text.push_back(static_cast<char16_t>(c));
      }
    }
    if (tooNew) continue;
    tq_vector<uint8_t> levels;
    Service().AnalyzeBidi(text.data(), static_cast<int32_t>(text.size()), fields[1] == "1", levels);
    std::istringstream expected(fields[3]);
    size_t k = 0;
    bool same = true;
    for (std::string level; expected >> level; ++k) {
      // An x marks a character that the algorithm removes, so there is no level to compare. The
      // loop still counts it, which keeps k in step with the characters.
      if (level == "x" || k >= starts.size()) continue;
      if (levels[starts[k]] != std::stoi(level)) same = false;
    }
    ++checked;
    // Prints the first five failing lines in full; the later ones are still counted for the check
    // at the end.
    if (!same && ++failed <= 5) ADD_FAILURE() << "line: " << line;
  }
  // Guards against passing without testing: an unreadable age table or a changed file format would
  // otherwise leave nothing to compare.
  EXPECT_GT(checked, 50000u);
  EXPECT_EQ(failed, 0u);
}

TEST(TextServices, TheNearestFontByPanoseIsTheOneAScanOfTheInstalledFilesPicks) {
  // Every installed face's PANOSE, as fontTools reads it.
  const Testing::ProgramResult files = RunProgram({"fc-list", "--format=%{file}\\n"}, false);
  std::set<std::string> unique;
  std::vector<std::string> args{"/usr/bin/python3",
                                std::string(TQ_SOURCE_DIR) + "/tests/platform/dwrite/font_peer.py", "panose"};
  std::istringstream list(files.output);
  // A file with several faces can be listed more than once. Keeping the first mention preserves
  // the order of the list, which decides between fonts that are equally near.
  for (std::string path; std::getline(list, path);)
    if (unique.insert(path).second) args.push_back(path);
  const Testing::ProgramResult peer = RunProgram(args, false);
  ASSERT_EQ(peer.status, 0);
  struct Face {
    std::string path;
    uint8_t panose[10];
  };
  std::vector<Face> faces;
  std::istringstream lines(peer.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    Face face;
    int index;
    in >> face.path >> index;
    // Read through an int, because extracting into a uint8_t would take one character instead of a
    // number.
    for (uint8_t& v : face.panose) {
      int value;
      in >> value;
      v = static_cast<uint8_t>(value);
    }
    faces.push_back(face);
  }
  ASSERT_GT(faces.size(), 20u);
  std::vector<std::array<uint8_t, 10>> wanted{{2, 11, 6, 4, 2, 2, 2, 2, 2, 4}};  // Liberation Sans
  // A fixed seed gives the same ten requests on each run, so a failure can be repeated. Values run
  // from 0 to 11.
  std::mt19937 random(39);
  for (int i = 0; i < 10; ++i) {
    std::array<uint8_t, 10> p;
    for (uint8_t& v : p) v = static_cast<uint8_t>(random() % 12);
    wanted.push_back(p);
  }
  for (const auto& p : wanted) {
    uint64_t best = UINT64_MAX;
    std::string first;
    for (const Face& face : faces) {
      // The distance is the sum of squared differences over the ten digits: 8 against 6 in one
      // place adds 4. The digits are widened to int first, since a difference can be negative.
      uint64_t sum = 0;
      for (int k = 0; k < 10; ++k)
        sum += uint64_t((int(face.panose[k]) - p[k]) * (int(face.panose[k]) - p[k]));
      // Strictly less, so on a tie the face met first stays; the service has to settle ties in the
      // same way to write the same file.
      if (sum < best) {
        best = sum;
        first = face.path;
      }
    }
    ISmartPtr<IStream> written(CMemoryStream::Create());
    ASSERT_TRUE(Service().WriteClosestFontByPanose(p.data(), written.Get()));
    std::string bytes(written->GetSize(), '\0');
    // Writing left the position at the end, so reading the font back needs a rewind.
    written->Rewind();
    written->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Compared as a plain condition, so that a failure does not print two whole font files.
    EXPECT_TRUE(ReadFile(first) == bytes)
        << "PANOSE " << int(p[0]) << " " << int(p[1]) << " … best sum " << best << ", first " << first;
  }
}

TEST(TextServices, FacesComeFromFamiliesAndFromStreams) {
  WString family(u"Arial");
  uint32_t style = 0x508;
  TComPtr<IDWriteFontFace> face;
  TComPtr<IDWriteFont> font;
  ASSERT_TRUE(
      Service().FindFontFace(family, style, face.ReleaseAndGetAddressOf(), font.ReleaseAndGetAddressOf()));
  ASSERT_TRUE(face);
  bool has = false;
  font->HasCharacter(u'A', &has);
  EXPECT_TRUE(has);

  // One stream serves both lookups, so the second must work from wherever the first left the
  // position.
  ISmartPtr<IStream> stream = StreamOf(ReadFile(kLiberation));
  // A null name takes the font in the stream as it is, while a given name has to match a family
  // found there. Both must reach the face with the ascent of 1854 design units.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"Liberation Sans"}) {
    TComPtr<IDWriteFontFace> fromStream;
    TComPtr<IDWriteFont> fontFromStream;
    ASSERT_TRUE(Service().FindFontFaceInStream(stream.Get(), fromStream.ReleaseAndGetAddressOf(),
                                               fontFromStream.ReleaseAndGetAddressOf(), name, 0x508));
    DWRITE_FONT_METRICS m{};
    fromStream->GetMetrics(&m);
    EXPECT_EQ(m.ascent, 1854);
    // The font still answers once its collection has gone.
    ASSERT_TRUE(fontFromStream);
    fontFromStream->HasCharacter(u'A', &has);
    EXPECT_TRUE(has);
  }
  TComPtr<IDWriteFontFace> none;
  EXPECT_FALSE(Service().FindFontFaceInStream(StreamOf("not a font at all").Get(),
                                              none.ReleaseAndGetAddressOf(), nullptr, nullptr, 0x508));
}

// A stream that keeps no memory of its own: fragments are read and copied.
class PlainStream final : public CRefCounter<IStream> {
 public:
  explicit PlainStream(std::string bytes) : m_bytes(std::move(bytes)) {}
  uint64_t GetSize() override { return m_bytes.size(); }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override {
    // Gives what is left when more is asked for. The subtraction is unsigned, so the position must
    // not lie beyond the size.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, m_bytes.size() - m_position));
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return n;
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override {
    m_position = SeekTargetPosition(m_position, m_bytes.size(), offset, mode);
  }
  void SetSize(const uint64_t&) override {}
  uint64_t CopyTo(IStream*, uint64_t) override { return 0; }
  // No buffer and a count of 0 tell the caller that there is no memory to point into, which forces
  // the route through Seek and Read.
  uint8_t* GetBuffer(uint64_t& count, const uint64_t&) override {
    count = 0;
    return nullptr;
  }

 private:
  std::string m_bytes;
  uint64_t m_position = 0;
};

// Goes the way DirectWrite itself does: from the file to its key and loader, and from these to a
// stream. The key belongs to the file object, so the file is held until the stream exists. A name
// without a file gives an empty pointer.
TComPtr<IDWriteFontFileStream> FileStreamOf(CFontCollection& fonts, const std::string& name) {
  TComPtr<IDWriteFontFile> file = TComPtr<IDWriteFontFile>::Adopt(fonts.FontFileFor(name));
  TComPtr<IDWriteFontFileStream> stream;
  if (!file) return stream;
  const void* key = nullptr;
  uint32_t size = 0;
  TComPtr<IDWriteFontFileLoader> loader;
  file->GetReferenceKey(&key, &size);
  file->GetLoader(loader.ReleaseAndGetAddressOf());
  loader->CreateStreamFromKey(key, size, stream.ReleaseAndGetAddressOf());
  return stream;
}

TEST(CustomFontCollection, FacesAreMadeAndCachedByNameSimulationsAndIndex) {
  ISmartPtr<CFontCollection> fonts = ISmartPtr<CFontCollection>::Adopt(Service().CreateFontCollection());
  ASSERT_TRUE(fonts);
  const std::string a = "font a", bad = "not a font";
  fonts->AddFont(a.data(), static_cast<uint32_t>(a.size()), StreamOf(ReadFile(kLiberation)).Get());
  fonts->AddFont(bad.data(), static_cast<uint32_t>(bad.size()), StreamOf("plain text, no font").Get());
  auto face = [&](const std::string& name, uint32_t simulations, uint32_t index, bool cached) {
    return TComPtr<IDWriteFontFace>::Adopt(
        fonts->CreateFontFace(name.data(), static_cast<uint32_t>(name.size()), simulations, index, cached));
  };
  // An unknown name gives no face. It is not one of the names used later, so a kept failure cannot
  // disturb the other checks.
  EXPECT_FALSE(face("unknown", 0, 0, true));
  const TComPtr<IDWriteFontFace> first = face(a, 0, 0, true);
  ASSERT_TRUE(first);
  // Pointer equality shows that the second request was answered from the cache. Bold differs from
  // it because the simulations are part of what a face is kept under.
  EXPECT_EQ(face(a, 0, 0, true).Get(), first.Get());
  const TComPtr<IDWriteFontFace> bold = face(a, DWRITE_FONT_SIMULATIONS_BOLD, 0, true);
  ASSERT_TRUE(bold);
  EXPECT_NE(bold.Get(), first.Get());
  EXPECT_EQ(bold->GetSimulations(), DWRITE_FONT_SIMULATIONS_BOLD);
  EXPECT_FALSE(face(a, 0, 1, true));  // the file has one face
  // An uncached request makes a new face, even though a matching one is kept.
  EXPECT_NE(face(a, 0, 0, false).Get(), first.Get());
  // A failure is kept: once the name has a font, the cached request still answers null.
  EXPECT_FALSE(face(bad, 0, 0, true));
  fonts->AddFont(bad.data(), static_cast<uint32_t>(bad.size()), StreamOf(ReadFile(kDejaVu)).Get());
  EXPECT_FALSE(face(bad, 0, 0, true));
  // The file made for the name before stays; an uncached request reads the stream it was made for.
  EXPECT_FALSE(face(bad, 0, 0, false));
}

TEST(CustomFontCollection, FilesKeepTheStreamTheyWereMadeFor) {
  ISmartPtr<CFontCollection> fonts = ISmartPtr<CFontCollection>::Adopt(Service().CreateFontCollection());
  const std::string name = "font";
  const std::string liberation = ReadFile(kLiberation), dejavu = ReadFile(kDejaVu);
  fonts->AddFont(name.data(), 4, StreamOf(liberation).Get());
  // Making the face also makes the file for this name, and that has to happen before the stream is
  // replaced for the test to mean anything.
  TComPtr<IDWriteFontFace> face =
      TComPtr<IDWriteFontFace>::Adopt(fonts->CreateFontFace(name.data(), 4, 0, 0, true));
  ASSERT_TRUE(face);
  // Replacing the stream releases the collection's hold on the old one by name only.
  fonts->AddFont(name.data(), 4, StreamOf(dejavu).Get());
  TComPtr<IDWriteFontFileStream> stream = FileStreamOf(*fonts, name);
  ASSERT_TRUE(stream);
  uint64_t size = 0;
  EXPECT_EQ(stream->GetFileSize(&size), S_OK);
  // The size tells which stream the file reads: it is still that of the first font, although the
  // name now stands for the second.
  EXPECT_EQ(size, liberation.size());
  // Goes in as the room available, one file, and comes back as the number delivered.
  uint32_t files = 1;
  TComPtr<IDWriteFontFile> file;
  face->GetFiles(&files, file.ReleaseAndGetAddressOf());
  bool supported = false;
  DWRITE_FONT_FILE_TYPE fileType{};
  uint32_t count = 0;
  // Analysing reads through the file again, so it succeeds only while the replaced stream is still
  // held.
  EXPECT_EQ(file->Analyze(&supported, &fileType, nullptr, &count), S_OK);
  EXPECT_TRUE(supported);
}

TEST(CustomFontCollection, FragmentsAreServedWholeOrRefused) {
  ISmartPtr<CFontCollection> fonts = ISmartPtr<CFontCollection>::Adopt(Service().CreateFontCollection());
  const std::string bytes = ReadFile(kLiberation);
  fonts->AddFont("mem", 3, StreamOf(bytes).Get());
  fonts->AddFont("plain", 5, ISmartPtr<IStream>::Adopt(new PlainStream(bytes)).Get());
  fonts->AddFont("empty", 5, StreamOf("").Get());
  const uint64_t size = bytes.size();
  // A fragment may end exactly at the end of the file, but one byte more is refused and not
  // shortened. Offset 8 with length UINT64_MAX would add up to 7 after overflow and look valid, so
  // the bounds cannot be checked by a plain sum.
  const struct {
    std::string name;
    uint64_t offset, length;
    HRESULT result;
    bool inPlace;
  } cases[] = {
      {"mem", 0, 12, S_OK, true},
      {"mem", size - 4, 4, S_OK, true},
      {"mem", size - 4, 5, E_FAIL, false},
      {"mem", size + 1, 1, E_FAIL, false},
      {"mem", 8, UINT64_MAX, E_FAIL, false},
      {"plain", 0, 12, S_OK, false},
      {"plain", size - 4, 4, S_OK, false},
      {"plain", size - 4, 8, E_FAIL, false},
      {"empty", 0, 0, E_FAIL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " at " + std::to_string(c.offset));
    TComPtr<IDWriteFontFileStream> stream = FileStreamOf(*fonts, c.name);
    ASSERT_TRUE(stream);
    const void* start = nullptr;
    // Starts non-null, so that a context of null is known to have been written by the call.
    void* context = reinterpret_cast<void*>(1);
    EXPECT_EQ(stream->ReadFileFragment(&start, c.offset, c.length, &context), c.result);
    if (c.result == S_OK) {
      ASSERT_TRUE(start);
      EXPECT_EQ(std::memcmp(start, bytes.data() + c.offset, c.length), 0);
      // A null context means that the fragment points into the stream's own memory. Otherwise the
      // context stands for a copy that has to be released.
      EXPECT_EQ(context == nullptr, c.inPlace);
      // Released after the comparison, because a copied fragment may be gone once its context is
      // given back.
      stream->ReleaseFileFragment(context);
    } else {
      EXPECT_EQ(start, nullptr);
      EXPECT_EQ(context, nullptr);
    }
  }
  TComPtr<IDWriteFontFileStream> stream = FileStreamOf(*fonts, "mem");
  // Starts at 5 to show that the time is set to 0 although the call is not implemented.
  uint64_t time = 5;
  EXPECT_EQ(stream->GetLastWriteTime(&time), E_NOTIMPL);
  EXPECT_EQ(time, 0u);
  const void* start = nullptr;
  EXPECT_EQ(stream->ReadFileFragment(&start, 0, 4, nullptr), E_INVALIDARG);
}

TEST(CustomFontCollection, CollectionsAreAskedForByWholeAddressNames) {
  ISmartPtr<CFontCollection> fonts = ISmartPtr<CFontCollection>::Adopt(Service().CreateFontCollection());
  ISmartPtr<IStream> font = StreamOf(ReadFile(kLiberation));
  ISmartPtr<IStream> text = StreamOf("no font here");
  // The name is made from the bytes of the object's address, so the streams are held for the whole
  // test; otherwise an address could be used again for another object.
  const std::string fontName = CFontCollection::NameOfObject(font.Get());
  const std::string textName = CFontCollection::NameOfObject(text.Get());
  EXPECT_EQ(fontName.size(), sizeof(void*));
  fonts->AddFont(fontName.data(), static_cast<uint32_t>(fontName.size()), font.Get());
  fonts->AddFont(textName.data(), static_cast<uint32_t>(textName.size()), text.Get());
  IDWriteFactory* factory = nullptr;
  TComPtr<IDWriteFontCollection> collection = TComPtr<IDWriteFontCollection>::Adopt(
      fonts->GetCollection(fontName.data(), static_cast<uint32_t>(fontName.size()), &factory));
  ASSERT_TRUE(collection);
  EXPECT_EQ(factory, Service().GetFactory());
  EXPECT_EQ(collection->GetFontFamilyCount(), 1u);
  // Not a font; and keys that are not a whole address.
  EXPECT_FALSE(fonts->GetCollection(textName.data(), static_cast<uint32_t>(textName.size()), nullptr));
  // Four bytes are half an address on a 64-bit system and must not match the name they begin.
  EXPECT_FALSE(fonts->GetCollection(fontName.data(), 4, nullptr));
  EXPECT_FALSE(fonts->GetCollection(nullptr, 0, nullptr));
  // Two addresses alike in their low four bytes name different fonts.
  const void* low = reinterpret_cast<const void*>(uintptr_t{0x12345678});
  const void* high = reinterpret_cast<const void*>((uintptr_t{1} << 40) | uintptr_t{0x12345678});
  EXPECT_NE(CFontCollection::NameOfObject(low), CFontCollection::NameOfObject(high));
}

TEST(CustomFontCollection, AnalysisSourceAndSinkStayInsideTheirText) {
  const char16_t text[] = u"abc";
  CTextAnalysisSource source(text, 3, DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  const char16_t* at = nullptr;
  uint32_t length = 0;
  source.GetTextAtPosition(1, &at, &length);
  EXPECT_EQ(at, text + 1);
  EXPECT_EQ(length, 2u);
  // At the end of the text the answer is null with length 0, which tells the analyser that there
  // is nothing more to read.
  source.GetTextAtPosition(3, &at, &length);
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(length, 0u);
  source.GetTextBeforePosition(0, &at, &length);
  EXPECT_EQ(length, 0u);
  source.GetTextBeforePosition(2, &at, &length);
  EXPECT_EQ(length, 2u);
  // Position 4 lies behind the three characters, so nothing is given rather than a length that
  // would reach past the text.
  source.GetTextBeforePosition(4, &at, &length);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(source.GetParagraphReadingDirection(), DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  void* object = nullptr;
  EXPECT_EQ(source.QueryInterface(IDWriteTextAnalysisSink::kIID, &object), E_NOINTERFACE);
  EXPECT_EQ(source.QueryInterface(IDWriteTextAnalysisSource::kIID, nullptr), E_INVALIDARG);

  // The sink takes its length from this vector, 4 here, and not from the text above. The 9 marks
  // entries that were never written.
  tq_vector<uint8_t> levels(4, 9);
  CTextAnalysisSink sink(&levels, nullptr);
  sink.SetBidiLevel(3, 2, 0, 1);  // past the end: ignored
  EXPECT_EQ(levels[3], 9);
  EXPECT_FALSE(sink.IsComplete());
  sink.SetBidiLevel(2, 2, 0, 1);
  EXPECT_TRUE(sink.IsComplete());
  sink.SetBidiLevel(0, 2, 0, 0);
  // Completeness follows the latest run, not the sum of them: the four entries are filled by now,
  // but this last run ends at 2 and not at 4.
  EXPECT_FALSE(sink.IsComplete());
  // The recorded value is the last argument, the resolved level, since the explicit level was 0 in
  // each call.
  EXPECT_EQ(std::vector<uint8_t>(levels.begin(), levels.end()), (std::vector<uint8_t>{0, 0, 1, 1}));
}

}  // namespace
}  // namespace TQ::OS
