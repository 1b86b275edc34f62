// Faces of the text stand-in against fontTools' reading of the same files: metrics, glyph
// metrics, outlines; and the system collection's names, styles and matching.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/temp_folder.h"
#include "tests/platform/dwrite/dwrite_test_util.h"

namespace TQ::Testing {
namespace {

// The DWriteFace tests open a font file by path through FaceOfFile and compare the face's answers
// with an outside reading of the same file, with fixed numbers, or with another outline of the
// same glyph. The outside readings come from child processes: Peer for tables and outlines,
// hb-shape for vertical forms. The collection tests start from a name instead: FamilyNamed looks
// it up in the collection that System returns, and First reduces a list of localized strings to
// one name to compare. No state passes between the tests, but the font files and families they
// name must be installed.
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kNimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
// A collection file holds several faces under one path, so the index given with it picks the face;
// the tests below use faces 0 and 1.
const std::string kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The glyphs are indices within that face, not characters, so they hold only for the installed
// build of the font. Their order is also the order of the peer's output lines.
struct FontCase {
  std::string path;
  uint32_t index;
  std::vector<uint16_t> glyphs;
};

// Glyph 0, the shape for missing characters, is in each list, and the other indices are spread
// over the face.
const FontCase kFonts[] = {
    {kLiberation, 0, {0, 3, 36, 68, 200}},  // glyf
    {kNimbus, 0, {0, 1, 40, 80}},           // CFF
    {kNotoCjk, 1, {0, 34, 1000, 20000}},    // collection face 1, vertical metrics
    {kDejaVu, 0, {0, 100, 1000, 3000}},
};

// The peer prints one line for the face and then one for each glyph in the order asked, so glyph i
// of a case is read from lines[i + 1].
TEST(DWriteFace, MetricsAndGlyphMetricsEqualTheTables) {
  CTempFolder folder("dwrite-metrics");
  // The script writes its fonts into the folder, so it must have finished before the two extra
  // cases are opened, and the folder has to outlive the loop.
  ASSERT_EQ(
      RunProgram({"/usr/bin/python3",
                  std::string(TQ_SOURCE_DIR) + "/tests/platform/dwrite/make_hostile_fonts.py", folder.Path()})
          .status,
      0);
  // Copied because the paths of the generated fonts are known only once the temporary folder
  // exists.
  std::vector<FontCase> cases(std::begin(kFonts), std::end(kFonts));
  cases.push_back({folder.File("no_os2.ttf"), 0, {0, 36}});        // the horizontal header's metrics
  cases.push_back({folder.File("typo_metrics.ttf"), 0, {0, 36}});  // the typographic ones
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.path);
    TComPtr<IDWriteFontFace> face = FaceOfFile(c.path, c.index);
    ASSERT_TRUE(face);
    std::vector<std::string> args{"metrics", c.path, std::to_string(c.index)};
    for (uint16_t g : c.glyphs) args.push_back(std::to_string(g));
    const std::vector<std::string> lines = Peer(args);
    // The loop below indexes lines without a check, so a short answer has to stop the test here:
    // five glyphs need six lines.
    ASSERT_EQ(lines.size(), c.glyphs.size() + 1);
    DWRITE_FONT_METRICS m{};
    face->GetMetrics(&m);
    // The values are read by position, so this order must match the one in which the peer prints
    // them.
    std::istringstream head(lines[0]);
    int upem, ascent, descent, gap, underline, underlineThickness, strike, strikeThickness;
    head >> upem >> ascent >> descent >> gap >> underline >> underlineThickness >> strike >> strikeThickness;
    EXPECT_EQ(m.designUnitsPerEm, upem);
    EXPECT_EQ(m.ascent, ascent);
    EXPECT_EQ(m.descent, descent);
    EXPECT_EQ(m.lineGap, gap);
    EXPECT_EQ(m.underlinePosition, underline);
    EXPECT_EQ(m.underlineThickness, underlineThickness);
    if (strikeThickness > 0) {  // without an OS/2 table they are made up
      EXPECT_EQ(m.strikethroughPosition, strike);
      EXPECT_EQ(m.strikethroughThickness, strikeThickness);
    }
    std::vector<DWRITE_GLYPH_METRICS> gm(c.glyphs.size());
    // One call covers the whole batch, and gm[i] belongs to c.glyphs[i].
    ASSERT_EQ(face->GetDesignGlyphMetrics(c.glyphs.data(), static_cast<uint32_t>(c.glyphs.size()), gm.data()),
              S_OK);
    for (size_t i = 0; i < c.glyphs.size(); ++i) {
      std::istringstream line(lines[i + 1]);
      int aw, lsb, ah, tsb;
      line >> aw >> lsb >> ah >> tsb;
      EXPECT_EQ(static_cast<int>(gm[i].advanceWidth), aw) << "glyph " << c.glyphs[i];
      EXPECT_EQ(gm[i].leftSideBearing, lsb) << "glyph " << c.glyphs[i];
      // A negative advance height is the peer's way of saying that the face has no vertical
      // metrics; zero would still be compared as a real value.
      if (ah >= 0) {
        EXPECT_EQ(static_cast<int>(gm[i].advanceHeight), ah) << "glyph " << c.glyphs[i];
        EXPECT_EQ(gm[i].topSideBearing, tsb) << "glyph " << c.glyphs[i];
      } else {
        // Without vertical metrics: one line of the font's extent, the origin at the ascent.
        EXPECT_EQ(gm[i].advanceHeight, uint32_t{m.ascent} + m.descent);
        EXPECT_EQ(gm[i].verticalOriginY, m.ascent);
      }
    }
  }
}

TEST(DWriteFace, LiberationSansGivesTheExpectedShares) {
  TComPtr<IDWriteFontFace> face = FaceOfFile(kLiberation, 0);
  ASSERT_TRUE(face);
  DWRITE_FONT_METRICS m{};
  face->GetMetrics(&m);
  // Held as doubles because the metrics are integers, and a / u in integers would be cut to 0.
  const double u = m.designUnitsPerEm, a = m.ascent, d = m.descent;
  EXPECT_NEAR(a / u, 0.905, 5e-4);
  EXPECT_NEAR(d / u, 0.212, 5e-4);
  EXPECT_NEAR(d / (a + d), 0.190, 5e-4);
  EXPECT_NEAR(a / u + d / u - 1, 0.117, 5e-4);
}

// The simulation is used twice: it goes to FaceOfFile for the face under test and decides the
// slant the peer applies to its own outline.
struct OutlineCase {
  std::string path;
  uint32_t index;
  DWRITE_FONT_SIMULATIONS simulations;
  std::vector<uint16_t> glyphs;
};

TEST(DWriteFace, OutlinesEqualFontToolsWithinATenThousandthOfAnEm) {
  const double kShear = 0.21255656167002213;  // the oblique simulation's slant
  const OutlineCase cases[] = {
      {kLiberation, 0, DWRITE_FONT_SIMULATIONS_NONE, {36, 68, 82, 19, 200}},
      {kNimbus, 0, DWRITE_FONT_SIMULATIONS_NONE, {40, 80, 12}},
      {kNotoCjk, 1, DWRITE_FONT_SIMULATIONS_NONE, {34, 1000, 20000}},
      {kLiberation, 0, DWRITE_FONT_SIMULATIONS_OBLIQUE, {36, 68}},
  };
  // Both outlines are compared as closed cycles by SameOutline, so the two readers may start a
  // figure at different points, but the figures must come in the same order.
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.path + " simulations " + std::to_string(c.simulations));
    TComPtr<IDWriteFontFace> face = FaceOfFile(c.path, c.index, c.simulations);
    ASSERT_TRUE(face);
    DWRITE_FONT_METRICS m{};
    face->GetMetrics(&m);
    // The slant is passed as text with enough digits to give the same double again. A point 1000
    // units above the baseline shifts sideways by about 212.6 units; every case without the
    // oblique simulation passes 0.
    std::vector<std::string> args{
        "outline", c.path, std::to_string(c.index),
        c.simulations == DWRITE_FONT_SIMULATIONS_OBLIQUE ? "0.21255656167002213" : "0"};
    (void)kShear;
    for (uint16_t g : c.glyphs) args.push_back(std::to_string(g));
    const std::vector<std::string> lines = Peer(args);
    // Unlike the metrics answer this one has no line for the face, so glyph i is on lines[i].
    ASSERT_EQ(lines.size(), c.glyphs.size());
    for (size_t i = 0; i < c.glyphs.size(); ++i) {
      // A new sink for each glyph, because figures pile up in it from call to call.
      RecordingSink sink;
      // At an em size of the units per em, the outline is in design units.
      ASSERT_EQ(face->GetGlyphRunOutline(m.designUnitsPerEm, &c.glyphs[i], nullptr, nullptr, 1, false, false,
                                         &sink),
                S_OK);
      // The tolerance scales with the em: 0.2048 units at 2048 units per em, 0.1 at 1000.
      // SameOutline fills in the reason only when it returns false.
      std::string why;
      EXPECT_TRUE(SameOutline(sink.figures, ParseOutline(lines[i]), 1e-4 * m.designUnitsPerEm, why))
          << "glyph " << c.glyphs[i] << ": " << why;
    }
  }
}

// A single glyph drawn at the origin is the reference. The run holds that glyph twice, so it must
// give 2 * n figures, and figures[n] is the first figure of the second glyph.
TEST(DWriteFace, RunOutlinesPlaceGlyphsByAdvanceOffsetAndDirection) {
  TComPtr<IDWriteFontFace> face = FaceOfFile(kLiberation, 0);
  ASSERT_TRUE(face);
  const uint16_t glyphs[] = {36, 36};  // "A" twice
  const float advances[] = {10, 20};
  // The first member moves a glyph along the reading direction, the second moves it up.
  const DWRITE_GLYPH_OFFSET offsets[] = {{0, 0}, {1, 2}};
  RecordingSink one, left, right;
  face->GetGlyphRunOutline(2048, glyphs, nullptr, nullptr, 1, false, false, &one);
  face->GetGlyphRunOutline(2048, glyphs, advances, offsets, 2, false, false, &left);
  face->GetGlyphRunOutline(2048, glyphs, advances, offsets, 2, false, true, &right);
  // An empty outline has to stop the test, as figures[0][0] is read below.
  ASSERT_FALSE(one.figures.empty());
  const size_t n = one.figures.size();
  ASSERT_EQ(left.figures.size(), 2 * n);
  ASSERT_EQ(right.figures.size(), 2 * n);
  const auto& start = one.figures[0][0].points;
  // Left to right: the second glyph at 10 + 1 across and 2 up.
  EXPECT_NEAR(left.figures[n][0].points[0], start[0] + 11, 1e-3);
  EXPECT_NEAR(left.figures[n][0].points[1], start[1] + 2, 1e-3);
  // Right to left: the first glyph ends at the origin, the second ends at −10 and moves 1 further left.
  EXPECT_NEAR(right.figures[0][0].points[0], start[0] - 10, 1e-3);
  // The second glyph's own advance of 20 is taken off as well, since a glyph is drawn from its
  // left edge: 10 + 20 + 1 puts it 31 left of the reference. The offset of 1 is subtracted here
  // but added in the left-to-right run.
  EXPECT_NEAR(right.figures[n][0].points[0], start[0] - 10 - 20 - 1, 1e-3);
}

TEST(DWriteFace, SidewaysGlyphsTurnAboutTheirVerticalOriginAndBoldWidens) {
  TComPtr<IDWriteFontFace> face = FaceOfFile(kLiberation, 0);
  TComPtr<IDWriteFontFace> bold = FaceOfFile(kLiberation, 0, DWRITE_FONT_SIMULATIONS_BOLD);
  ASSERT_TRUE(face && bold);
  const uint16_t glyph = 36;
  DWRITE_GLYPH_METRICS gm{}, boldMetrics{};
  face->GetDesignGlyphMetrics(&glyph, 1, &gm);
  bold->GetDesignGlyphMetrics(&glyph, 1, &boldMetrics);
  RecordingSink upright, sideways, widened;
  face->GetGlyphRunOutline(2048, &glyph, nullptr, nullptr, 1, false, false, &upright);
  face->GetGlyphRunOutline(2048, &glyph, nullptr, nullptr, 1, true, false, &sideways);
  // The outline's growth is measured on this glyph, while the advance is compared on glyph 36.
  const uint16_t stems = 43;  // "H"
  RecordingSink plainH;
  face->GetGlyphRunOutline(2048, &stems, nullptr, nullptr, 1, false, false, &plainH);
  bold->GetGlyphRunOutline(2048, &stems, nullptr, nullptr, 1, false, false, &widened);
  // The turn keeps the order of figures, segments and points, so they can be paired by index
  // without searching for a common start.
  ASSERT_EQ(upright.figures.size(), sideways.figures.size());
  // The vertical origin lies halfway across the advance, at the height the glyph metrics give.
  const double vx = gm.advanceWidth / 2.0, vy = gm.verticalOriginY;
  for (size_t f = 0; f < upright.figures.size(); ++f) {
    ASSERT_EQ(upright.figures[f].size(), sideways.figures[f].size());
    for (size_t k = 0; k < upright.figures[f].size(); ++k) {
      const auto& a = upright.figures[f][k].points;   // design units, y up
      const auto& b = sideways.figures[f][k].points;  // y up as recorded: −(run's y)
      for (size_t i = 0; i + 1 < a.size(); i += 2) {
        // A quarter turn counter-clockwise about the origin (vx, vy). With vx 700 and vy 1800, the
        // point (100, 200) must be recorded at (1600, -600).
        EXPECT_NEAR(b[i], vy - a[i + 1], 1e-2);
        EXPECT_NEAR(-b[i + 1], vx - a[i], 1e-2);
      }
    }
  }
  // Bold: the outline and the advance grow by a 24th of the em.
  EXPECT_EQ(boldMetrics.advanceWidth, gm.advanceWidth + 2048 / 24);
  // Measures the horizontal extent over all recorded points, curve control points included, so it
  // is only meant for comparing outlines of the same glyph.
  auto width = [](const RecordingSink& sink) {
    double low = 1e9, high = -1e9;
    for (const auto& figure : sink.figures)
      for (const auto& segment : figure)
        for (size_t i = 0; i < segment.points.size(); i += 2) {
          low = std::min(low, segment.points[i]);
          high = std::max(high, segment.points[i]);
        }
    return high - low;
  };
  // The advance grows by the integer quotient, 2048 / 24 = 85, while the outline is compared with
  // 85.33; the 3 units of slack cover rounding and the way the outline is widened.
  EXPECT_NEAR(width(widened) - width(plainH), 2048.0 / 24, 3.0);
}

TEST(DWriteFace, VerticalVariantsEqualTopToBottomShaping) {
  // The index must stay equal to the --face-index given to hb-shape below, or glyph numbers of two
  // different faces would be compared.
  TComPtr<IDWriteFontFace> face = FaceOfFile(kNotoCjk, 0);
  ASSERT_TRUE(face);
  TComPtr<IDWriteFontFace1> face1;
  ASSERT_EQ(face.As(&face1), S_OK);
  EXPECT_TRUE(face1->HasVerticalGlyphVariants());
  // Punctuation and brackets that turn, and letters that do not.
  const char32_t chars[] = {0x3001, 0x3002, 0x300C, 0x300D, 0xFF08, 0xFF09,
                            0x30FC, 0x2014, 0x3041, 0x6F22, u'A'};
  for (char32_t c : chars) {
    // Encodes the character as UTF-8 for the command line, in at most three bytes, so the list
    // must stay at or below U+FFFF. U+3001 becomes E3 80 81.
    const std::string utf8 = [&] {
      std::string s;
      if (c < 0x80) {
        s.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
      return s;
    }();
    const ProgramResult peer =
        RunProgram({"hb-shape", "--direction=ttb", "--no-glyph-names", "--no-positions", "--no-clusters",
                    "--face-index=0", kNotoCjk, utf8},
                   false);
    ASSERT_EQ(peer.status, 0);
    // With names, positions and clusters switched off the output is a bracketed glyph number such
    // as [2345]; stoi stops at the first character that is not a digit.
    const int expected = std::stoi(peer.output.substr(peer.output.find('[') + 1));
    const uint32_t code = c;
    uint16_t nominal = 0, vertical = 0;
    face->GetGlyphIndices(&code, 1, &nominal);
    face1->GetVerticalGlyphVariants(1, &nominal, &vertical);
    // A character without a vertical form is shaped to its ordinary glyph, so for it the variant
    // call must hand the nominal index back unchanged.
    EXPECT_EQ(vertical, expected) << "U+" << std::hex << static_cast<uint32_t>(c);
  }
}

// The installed fonts.
TComPtr<IDWriteFontCollection> System() {
  TComPtr<IDWriteFontCollection> collection;
  // The factory is a temporary released at the end of this statement, so the collection has to
  // stay usable without the caller holding the factory.
  EXPECT_EQ(Factory()->GetSystemFontCollection(collection.ReleaseAndGetAddressOf()), S_OK);
  return collection;
}

// Gives the US English entry, or the first one when there is none, and an empty string for a null
// or empty list.
std::u16string First(IDWriteLocalizedStrings* strings) {
  if (!strings || strings->GetCount() == 0) return {};
  uint32_t index = 0;
  bool exists = false;
  strings->FindLocaleName(u"en-us", &index, &exists);
  // The index is not relied on when the locale is missing; entry 0 exists because an empty list
  // has already returned.
  if (!exists) index = 0;
  uint32_t length = 0;
  strings->GetStringLength(index, &length);
  // The length leaves out the terminating zero but GetString writes it, so the buffer is one
  // longer and is cut back afterwards: "Arial" takes 6 units, then 5.
  std::u16string text(length + 1, 0);
  strings->GetString(index, text.data(), length + 1);
  text.resize(length);
  return text;
}

// Returns a null pointer when the name is unknown, which the callers test for.
TComPtr<IDWriteFontFamily> FamilyNamed(const std::u16string& name) {
  TComPtr<IDWriteFontCollection> collection = System();
  TComPtr<IDWriteFontFamily> family;
  uint32_t index = 0;
  bool exists = false;
  // An unknown name is not a failed call, so the flag has to be checked besides the result code.
  if (collection && SUCCEEDED(collection->FindFamilyName(name.c_str(), &index, &exists)) && exists)
    collection->GetFontFamily(index, family.ReleaseAndGetAddressOf());
  return family;
}

TEST(DWriteSystemCollection, FamiliesAnswerRealNamesAndAliasesOnly) {
  // Case does not matter, but the whole name must match: a leading part, or an alias with a word
  // added, finds nothing.
  const struct {
    std::u16string asked;
    std::u16string family;  // empty: not found
  } cases[] = {
      {u"Liberation Sans", u"Liberation Sans"},
      {u"liberation sans", u"Liberation Sans"},
      {u"Arial", u"Liberation Sans"},
      {u"Times New Roman", u"Liberation Serif"},
      {u"DejaVu Sans Condensed", u"DejaVu Sans"},  // a face's own family name
      {u"Liberation", u""},
      {u"Arial Nonesuch", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    TComPtr<IDWriteFontFamily> family = FamilyNamed(c.asked);
    if (c.family.empty()) {
      EXPECT_FALSE(family);
      continue;
    }
    ASSERT_TRUE(family);
    TComPtr<IDWriteLocalizedStrings> names;
    ASSERT_EQ(family->GetFamilyNames(names.ReleaseAndGetAddressOf()), S_OK);
    // The family reports its own name, not the one asked for: asking for Arial must give
    // Liberation Sans.
    EXPECT_EQ(First(names.Get()), c.family);
  }
}

TEST(DWriteSystemCollection, FontsCarryNamesStylesAndPanoseOfTheirTables) {
  TComPtr<IDWriteFontFamily> family = FamilyNamed(u"Liberation Sans");
  ASSERT_TRUE(family);
  TComPtr<IDWriteFont> bold;
  ASSERT_EQ(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_NORMAL,
                                         DWRITE_FONT_STYLE_ITALIC, bold.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(bold->GetWeight(), DWRITE_FONT_WEIGHT_BOLD);
  EXPECT_EQ(bold->GetStyle(), DWRITE_FONT_STYLE_ITALIC);
  // The family has a real bold italic face, so matching must choose it rather than embolden or
  // slant another.
  EXPECT_EQ(bold->GetSimulations(), DWRITE_FONT_SIMULATIONS_NONE);
  TComPtr<IDWriteLocalizedStrings> strings;
  bool exists = false;
  ASSERT_EQ(bold->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_POSTSCRIPT_NAME,
                                          strings.ReleaseAndGetAddressOf(), &exists),
            S_OK);
  ASSERT_TRUE(exists);
  EXPECT_EQ(First(strings.Get()), u"LiberationSans-BoldItalic");
  ASSERT_EQ(bold->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES,
                                          strings.ReleaseAndGetAddressOf(), &exists),
            S_OK);
  // The flag is not checked for this string; if it were absent, First would give an empty name and
  // the comparison would fail.
  EXPECT_EQ(First(strings.Get()), u"Liberation Sans");
  bool has = false;
  EXPECT_EQ(bold->HasCharacter(u'A', &has), S_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(bold->HasCharacter(0x6F22, &has), S_OK);
  // A character the font lacks is a successful answer of false, not an error.
  EXPECT_FALSE(has);
  TComPtr<IDWriteFont1> font1;
  ASSERT_EQ(TComPtr<IDWriteFont>(bold).As(&font1), S_OK);
  DWRITE_PANOSE panose{};
  font1->GetPanose(&panose);
  TComPtr<IDWriteFontFace> face;
  ASSERT_EQ(bold->CreateFontFace(face.ReleaseAndGetAddressOf()), S_OK);
  const std::vector<std::string> peer =
      Peer({"panose", "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"});
  ASSERT_EQ(peer.size(), 1u);
  // The line holds the path, the face index and then the ten values. The path is read up to the
  // first blank, so it must contain none.
  std::istringstream in(peer[0]);
  std::string path;
  int index;
  in >> path >> index;
  for (int i = 0; i < 10; ++i) {
    int v;
    in >> v;
    EXPECT_EQ(panose.values[i], v) << i;
  }
}

TEST(DWriteSystemCollection, MatchingSimulatesWhatTheFamilyLacks) {
  // The cases depend on a family without bold or italic faces; in a fuller family a real face
  // would match and nothing would be simulated.
  TComPtr<IDWriteFontFamily> family = FamilyNamed(u"Lohit Devanagari");  // one regular face
  ASSERT_TRUE(family);
  const struct {
    DWRITE_FONT_WEIGHT weight;
    DWRITE_FONT_STYLE style;
    DWRITE_FONT_SIMULATIONS simulations;
  } cases[] = {
      {DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_SIMULATIONS_NONE},
      {DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_SIMULATIONS_BOLD},
      {DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_ITALIC, DWRITE_FONT_SIMULATIONS_OBLIQUE},
      {DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_OBLIQUE,
       static_cast<DWRITE_FONT_SIMULATIONS>(DWRITE_FONT_SIMULATIONS_BOLD | DWRITE_FONT_SIMULATIONS_OBLIQUE)},
  };
  for (const auto& c : cases) {
    TComPtr<IDWriteFont> font;
    ASSERT_EQ(family->GetFirstMatchingFont(c.weight, DWRITE_FONT_STRETCH_NORMAL, c.style,
                                           font.ReleaseAndGetAddressOf()),
              S_OK);
    // The simulations are flags that can be combined, and the face made from the font must carry
    // the same ones, or the text would be drawn plain.
    EXPECT_EQ(font->GetSimulations(), c.simulations);
    TComPtr<IDWriteFontFace> face;
    ASSERT_EQ(font->CreateFontFace(face.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(face->GetSimulations(), c.simulations);
  }
  // Matching must not add its simulated fonts to the family, which still lists its one real face.
  EXPECT_EQ(family->GetFontCount(), 1u);
}

}  // namespace
}  // namespace TQ::Testing
