// Every glyph of real TrueType fonts and of the fixture fonts against FreeType's unhinted outline
// in font units: the same segments per contour (after rotating to a common start), implied
// midpoints within half a unit, the same glyph count and advances.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/fonts/programs/truetype_font.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

// Holds one glyph's outline as FreeType reports it, in the same Contour form the recording builder
// gives for our side. FT_Outline_Decompose passes it as the user pointer to the four callbacks
// below, which append to it in call order. Their zero return tells FreeType to go on.
struct FreeTypeOutline {
  std::vector<Contour> contours;
};

// The start point is dropped because SameContour ignores where a contour starts. FreeType calls
// this before a contour's first segment, so back() in the other callbacks has a contour to append
// to.
int FtMove(const FT_Vector* to, void* user) {
  static_cast<FreeTypeOutline*>(user)->contours.emplace_back();
  return 0;
}
int FtLine(const FT_Vector* to, void* user) {
  static_cast<FreeTypeOutline*>(user)->contours.back().push_back({'L', {double(to->x), double(to->y)}});
  return 0;
}
// Control point first, then end point, matching the order of the builder's 'Q' segments.
int FtConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<FreeTypeOutline*>(user)->contours.back().push_back(
      {'Q', {double(c->x), double(c->y), double(to->x), double(to->y)}});
  return 0;
}
int FtCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<FreeTypeOutline*>(user)->contours.back().push_back(
      {'C', {double(c1->x), double(c1->y), double(c2->x), double(c2->y), double(to->x), double(to->y)}});
  return 0;
}

// The tolerance applies to each coordinate separately and is inclusive. Kinds must agree, so a
// line never matches a curve that happens to be straight.
bool SameSegment(const Segment& a, const Segment& b, double tolerance) {
  if (a.kind != b.kind || a.points.size() != b.points.size()) return false;
  for (size_t i = 0; i < a.points.size(); ++i) {
    if (std::fabs(a.points[i] - b.points[i]) > tolerance) return false;
  }
  return true;
}

// True when `ours` is `theirs` started elsewhere.
bool SameContour(const Contour& ours, const Contour& theirs, double tolerance) {
  if (ours.size() != theirs.size()) return false;
  const size_t n = ours.size();
  // Two empty contours match; the loop below would run no rotation and report a difference.
  if (n == 0) return true;
  // Tries each segment of ours as the start. With ours B C A and theirs A B C, r = 2 lines up all
  // three. The direction must agree, as a reversed contour is not tried.
  for (size_t r = 0; r < n; ++r) {
    size_t i = 0;
    while (i < n && SameSegment(ours[(i + r) % n], theirs[i], tolerance)) ++i;
    if (i == n) return true;
  }
  return false;
}

// Text for failure messages, such as "[L 100 0;Q 50 120 0 0;]" for one contour.
std::string Describe(const std::vector<Contour>& contours) {
  std::ostringstream s;
  for (const Contour& c : contours) {
    s << "[";
    for (const Segment& g : c) {
      s << g.kind;
      for (double v : g.points) s << " " << v;
      s << ";";
    }
    s << "]";
  }
  return s.str();
}

// Owns the library for one comparison. FT_Done_FreeType also destroys faces still open, which
// covers the early returns in CompareWithFreeType.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary() { FT_Init_FreeType(&m_library); }
  ~FreeTypeLibrary() { FT_Done_FreeType(m_library); }
  FT_Library Get() const { return m_library; }

 private:
  FT_Library m_library = nullptr;
};

// Compares every glyph of the font file; returns the number of glyphs that differ. With a style
// word the font's instance of that style is compared with FreeType's at the given weight (other
// axes at their defaults), points and advances within a unit.
int CompareWithFreeType(const std::string& path, uint16_t style = 0, double weight = 0) {
  // FT_New_Memory_Face does not copy the data, so these bytes must outlive the face and the
  // library.
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  ISmartPtr<IFontFile> font = OpenFont(bytes);
  EXPECT_TRUE(font) << path;
  if (!font) return -1;
  // The cast is unchecked: the path must name a font that OpenFont opens as a CTrueTypeFont.
  auto* tt = static_cast<CTrueTypeFont*>(font.Get());
  const double upem = tt->GetUnitsPerEm();

  FreeTypeLibrary library;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_New_Memory_Face(library.Get(), bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
  if (!face) return -1;
  EXPECT_EQ(font->GetGlyphCount(), face->num_glyphs) << path;
  EXPECT_EQ(upem, face->units_per_EM);
  // FreeType halves implied midpoints in integers: between 0 and 101 it gives 50 where an exact
  // midpoint is 50.5. The tiny extra absorbs floating-point error from scaling by the em.
  double tolerance = 0.5 + 1e-9, advanceTolerance = 0.5;
  if (style != 0) {
    tt->SelectVariation(style);
    EXPECT_TRUE(tt->HasVariationInstance());
    FT_MM_Var* mm = nullptr;
    EXPECT_EQ(FT_Get_MM_Var(face, &mm), 0);
    if (!mm) return -1;
    std::vector<FT_Fixed> coords(mm->num_axis);
    for (FT_UInt a = 0; a < mm->num_axis; ++a) {
      // Design coordinates are 16.16 fixed point, so weight 700 becomes 45875200; the axis default
      // is already in that form.
      coords[a] =
          mm->axis[a].tag == FT_MAKE_TAG('w', 'g', 'h', 't') ? FT_Fixed(weight * 65536) : mm->axis[a].def;
    }
    EXPECT_EQ(FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data()), 0);
    FT_Done_MM_Var(library.Get(), mm);
    tolerance = advanceTolerance = 1 + 1e-9;
  }

  // The last two fields are shift and delta; zero leaves the coordinates as they are.
  FT_Outline_Funcs funcs = {FtMove, FtLine, FtConic, FtCubic, 0, 0};
  int failures = 0;
  for (FT_Long g = 0; g < face->num_glyphs; ++g) {
    FT_Fixed advance = 0;
    FT_Get_Advance(face, FT_UInt(g), FT_LOAD_NO_SCALE, &advance);
    // Our advance is a fraction of the em, so 0.6 at 1000 units per em is compared as 600. A
    // mismatch skips the outline, counting the glyph once.
    if (std::fabs(font->GetAdvanceWidth(uint32_t(g)) * upem - double(advance)) > advanceTolerance) {
      ADD_FAILURE() << path << " glyph " << g << ": advance " << font->GetAdvanceWidth(uint32_t(g)) * upem
                    << " against " << advance;
      ++failures;
      continue;
    }
    if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
    FreeTypeOutline theirs;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &theirs);
    // Recording at the em size puts our points in font units, like FreeType's unscaled ones.
    CRecordingBuilder ours(upem);
    const bool built = font->BuildGlyph(uint32_t(g), &ours, 0);
    // Contours are paired by index, so their order matters, and unequal counts stop the loop
    // before it indexes. A glyph empty on both sides passes even when BuildGlyph returns false.
    bool same = ours.contours.size() == theirs.contours.size();
    for (size_t c = 0; same && c < theirs.contours.size(); ++c) {
      same = SameContour(ours.contours[c], theirs.contours[c], tolerance);
    }
    // A glyph with an outline is sent between exactly one BeginGlyph and one EndGlyph.
    if (built && (ours.begins != 1 || ours.ends != 1)) same = false;
    if (!same) {
      // Outlines are printed only while the running total, advance mismatches included, is at most
      // five; later ones are still counted.
      if (++failures <= 5) {
        ADD_FAILURE() << path << " glyph " << g << "\n ours:   " << Describe(ours.contours)
                      << "\n theirs: " << Describe(theirs.contours);
      }
    }
  }
  FT_Done_Face(face);
  return failures;
}

std::vector<std::string> SystemFonts() {
  std::vector<std::string> paths;
  for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                          "/usr/share/fonts/truetype/droid"}) {
    // directory_iterator throws on a missing directory, and this list is built while tests are
    // being registered.
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".ttf") paths.push_back(entry.path().string());
    }
  }
  // Directory order is unspecified; sorting keeps the test order stable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

class TrueTypeParity : public testing::TestWithParam<std::string> {};

TEST_P(TrueTypeParity, EveryGlyphMatchesFreeType) { EXPECT_EQ(CompareWithFreeType(GetParam()), 0); }

INSTANTIATE_TEST_SUITE_P(SystemFonts, TrueTypeParity, testing::ValuesIn(SystemFonts()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = std::filesystem::path(info.param).stem().string();
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "DejaVuSans-Bold" becomes "DejaVuSansBold". Names must stay
                           // unique within the suite. The cast keeps negative chars out of
                           // isalnum.
                           std::erase_if(name, [](char c) { return !std::isalnum(uint8_t(c)); });
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Fixtures, TrueTypeParity,
                         testing::Values(FixturePath("outlines.ttf"), FixturePath("symbol.ttf"),
                                         FixturePath("dttf.ttf")),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return std::filesystem::path(info.param).stem().string();
                         });

TEST(TrueTypeParity, VariableFontInstanceMatchesFreeType) {
  // Inter: wght and slnt axes, gvar with sparse point sets, HVAR with a map.
  EXPECT_EQ(CompareWithFreeType("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", 0x050E, 700), 0);
  EXPECT_EQ(CompareWithFreeType(FixturePath("variable.ttf"), 0x050E, 700), 0);
}

TEST(TrueTypeParity, TheSystemFontsArePresent) {
  // Without them the parity above proves nothing (install-deps.sh installs them).
  EXPECT_GE(SystemFonts().size(), 30u);
}

}  // namespace
}  // namespace TQ::FontTests
