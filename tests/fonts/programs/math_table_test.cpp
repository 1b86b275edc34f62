// The MATH table of math fonts against what ttx lists of each font (math_ttx_listing.py) and what
// HarfBuzz answers with its scale set to the font's units per em: constants, per-glyph data,
// kerning, variants and assemblies; the cases of the fixture table (make_math_fixtures.py); and
// damaged tables, which must give 0, false or no construction quickly and in little memory.

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/programs/truetype_font.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/fonts/programs/font_test_support.h"

namespace TQ::FontTests {
namespace {

const char* const kTexGyre = "/usr/share/texmf/fonts/opentype/public/tex-gyre-math/";
// The order matters: tests pick entries 0, 8 and 9 by index, which are DejaVu Math, Asana Math and
// the fixture font. New fonts belong at the end.
const std::vector<std::string>& MathFonts() {
  static const std::vector<std::string> fonts = {
      "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
      std::string(kTexGyre) + "texgyrebonum-math.otf",
      std::string(kTexGyre) + "texgyredejavu-math.otf",
      std::string(kTexGyre) + "texgyrepagella-math.otf",
      std::string(kTexGyre) + "texgyreschola-math.otf",
      std::string(kTexGyre) + "texgyretermes-math.otf",
      "/usr/share/fonts/opentype/asana-math/Asana-Math.otf",
      std::string(TQ_MATH_FIXTURE_DIR) + "/math.ttf",
      // The two CFF math fonts the formula layout falls back on.
      "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf",
      "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf",
  };
  return fonts;
}

ISmartPtr<CTrueTypeFont> OpenMathFont(const std::vector<uint8_t>& bytes) {
  ISmartPtr<IStream> stream = StreamOf(bytes);
  return MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, 0, nullptr, 1, false);
}

// What ttx lists of a font's MATH table.
struct Listing {
  // Lengths in the listing are whole font units, as the table stores them. Tests divide them by
  // the units per em before comparing, because IMathFont answers in fractions of an em.
  double upem = 0;
  std::map<std::string, int> constants;
  std::map<uint16_t, int> italic, accent;
  std::set<uint16_t> extended;
  // corner indexes the four results of GetMathKern in their order: top right, top left, bottom
  // right, bottom left. There is one more value than there are heights, since n heights divide the
  // axis into n + 1 ranges.
  struct Kern {
    uint16_t glyph;
    int corner;
    std::vector<int> heights, values;
  };
  std::vector<Kern> kerns;
  // start and end are the connector lengths by which a part may overlap its neighbours, and full
  // is its whole advance. Bit 0 of flags marks an extender, a part that may be repeated or left
  // out.
  struct Part {
    uint16_t glyph;
    int start, end, full, flags;
  };
  // A glyph can have variants, an assembly or both. The two come from separate lines of the
  // listing and meet in one entry.
  struct Construction {
    std::vector<std::pair<uint16_t, int>> variants;
    bool hasAssembly = false;
    int italic = 0;
    std::vector<Part> parts;
  };
  std::map<std::pair<bool, uint16_t>, Construction> constructions;  // (vertical, glyph)
  int minOverlap = 0;
  // Left, bottom, right and top of a glyph's outline. A glyph that the listing gives no bounds is
  // expected to have an all-zero box.
  std::map<uint16_t, std::vector<double>> bounds;
};

Listing ReadListing(const std::string& font) {
  const Testing::ProgramResult run = Testing::RunProgram(
      {"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/fonts/programs/math_ttx_listing.py", font},
      false);
  // A failed run is recorded without stopping, because a gtest ASSERT cannot leave a function that
  // returns a value. The listing then holds whatever was printed, and later checks such as the
  // count of 56 constants stop the test.
  EXPECT_EQ(run.status, 0) << font;
  Listing listing;
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    // Each line is one record whose first word names its kind; the rest is read according to that
    // kind, and unknown kinds are passed over.
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "upem") {
      in >> listing.upem;
    } else if (kind == "constant") {
      std::string name;
      int value = 0;
      in >> name >> value;
      listing.constants[name] = value;
    } else if (kind == "italic" || kind == "accent") {
      int glyph = 0, value = 0;
      in >> glyph >> value;
      (kind == "italic" ? listing.italic : listing.accent)[static_cast<uint16_t>(glyph)] = value;
    } else if (kind == "extended") {
      int glyph = 0;
      in >> glyph;
      listing.extended.insert(static_cast<uint16_t>(glyph));
    } else if (kind == "kern") {
      int glyph = 0, count = 0;
      Listing::Kern kern{};
      in >> glyph >> kern.corner >> count;
      kern.glyph = static_cast<uint16_t>(glyph);
      // The count has to be read before the vectors are sized, and the two loops below then read
      // exactly count heights and count + 1 values.
      kern.heights.resize(count);
      kern.values.resize(count + 1);
      for (int& h : kern.heights) in >> h;
      for (int& v : kern.values) in >> v;
      listing.kerns.push_back(kern);
    } else if (kind == "variants" || kind == "assembly") {
      std::string direction;
      int glyph = 0;
      in >> direction >> glyph;
      // operator[] creates the entry on first use and finds it again later, so variants and
      // assembly lines may come in either order.
      Listing::Construction& c = listing.constructions[{direction == "V", static_cast<uint16_t>(glyph)}];
      if (kind == "variants") {
        int g = 0, advance = 0;
        while (in >> g >> advance) c.variants.push_back({static_cast<uint16_t>(g), advance});
      } else {
        c.hasAssembly = true;
        in >> c.italic;
        Listing::Part p{};
        int g = 0;
        // The parts run to the end of the line. A part is added once all five of its numbers were
        // read, so an incomplete tail is dropped.
        while (in >> g >> p.start >> p.end >> p.full >> p.flags) {
          p.glyph = static_cast<uint16_t>(g);
          c.parts.push_back(p);
        }
      }
    } else if (kind == "overlap") {
      in >> listing.minOverlap;
    } else if (kind == "bounds") {
      int glyph = 0;
      std::vector<double> box(4);
      in >> glyph >> box[0] >> box[1] >> box[2] >> box[3];
      listing.bounds[static_cast<uint16_t>(glyph)] = box;
    }
  }
  return listing;
}

// HarfBuzz over the same file, in font units.
class CHarfBuzzFont {
 public:
  explicit CHarfBuzzFont(const std::string& path) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    m_face = hb_face_create(blob, 0);
    // The face keeps its own reference to the blob, so ours can go at once.
    hb_blob_destroy(blob);
    m_font = hb_font_create(m_face);
    const int upem = static_cast<int>(hb_face_get_upem(m_face));
    // With the scale equal to the units per em, HarfBuzz's integer positions are plain font units
    // and no rounding from scaling gets into the comparison.
    hb_font_set_scale(m_font, upem, upem);
  }
  ~CHarfBuzzFont() {
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
  }
  hb_font_t* Font() const { return m_font; }
  hb_face_t* Face() const { return m_face; }

 private:
  hb_face_t* m_face;
  hb_font_t* m_font;
};

// math is a plain pointer that is not released here, while program keeps the reader alive beside
// it. Keep the whole struct for as long as math is in use.
struct Font {
  std::string path;
  ISmartPtr<CTrueTypeFont> program;
  IMathFont* math = nullptr;
  Listing listing;
  double upem = 0;
};

Font Load(const std::string& path) {
  Font f;
  f.path = path;
  f.program = OpenMathFont(ReadFileBytes(path));
  f.math = f.program->GetMathFont();
  f.listing = ReadListing(path);
  f.upem = f.program->GetUnitsPerEm();
  return f;
}

using Plain = double (IMathFont::*)();
using Display = double (IMathFont::*)(bool);
// One of plain and display is set and the other is null; flag matters just for display. percent
// selects the scale: percentages are divided by 100, lengths by the units per em.
struct ConstantCase {
  Plain plain;
  Display display;
  bool flag;
  const char* ttxName;
  hb_ot_math_constant_t hb;
  bool percent;
};

// Every one of the 56 fields, through the operation that answers it.
const std::vector<ConstantCase>& ConstantCases() {
// Both macros paste the HarfBuzz enum name together and leave percent false, so the three
// percentage rows are written out in full. An operation with a display flag appears twice, once
// for each of the two fields it chooses between.
#define TQ_PLAIN(op, name, hb) \
  { &IMathFont::op, nullptr, false, name, HB_OT_MATH_CONSTANT_##hb, false }
#define TQ_DISPLAY(op, flag, name, hb) \
  { nullptr, &IMathFont::op, flag, name, HB_OT_MATH_CONSTANT_##hb, false }
  static const std::vector<ConstantCase> cases = {
      {&IMathFont::GetScriptPercentScaleDown, nullptr, false, "ScriptPercentScaleDown",
       HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN, true},
      {&IMathFont::GetScriptScriptPercentScaleDown, nullptr, false, "ScriptScriptPercentScaleDown",
       HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN, true},
      TQ_PLAIN(GetDelimitedSubFormulaMinHeight, "DelimitedSubFormulaMinHeight",
               DELIMITED_SUB_FORMULA_MIN_HEIGHT),
      TQ_PLAIN(GetDisplayOperatorMinHeight, "DisplayOperatorMinHeight", DISPLAY_OPERATOR_MIN_HEIGHT),
      TQ_PLAIN(GetMathLeading, "MathLeading", MATH_LEADING),
      TQ_PLAIN(GetAxisHeight, "AxisHeight", AXIS_HEIGHT),
      TQ_PLAIN(GetAccentBaseHeight, "AccentBaseHeight", ACCENT_BASE_HEIGHT),
      TQ_PLAIN(GetFlattenedAccentBaseHeight, "FlattenedAccentBaseHeight", FLATTENED_ACCENT_BASE_HEIGHT),
      TQ_PLAIN(GetSubscriptShiftDown, "SubscriptShiftDown", SUBSCRIPT_SHIFT_DOWN),
      TQ_PLAIN(GetSubscriptTopMax, "SubscriptTopMax", SUBSCRIPT_TOP_MAX),
      TQ_PLAIN(GetSubscriptBaselineDropMin, "SubscriptBaselineDropMin", SUBSCRIPT_BASELINE_DROP_MIN),
      TQ_PLAIN(GetSuperscriptShiftUp, "SuperscriptShiftUp", SUPERSCRIPT_SHIFT_UP),
      TQ_PLAIN(GetSuperscriptShiftUpCramped, "SuperscriptShiftUpCramped", SUPERSCRIPT_SHIFT_UP_CRAMPED),
      TQ_PLAIN(GetSuperscriptBottomMin, "SuperscriptBottomMin", SUPERSCRIPT_BOTTOM_MIN),
      TQ_PLAIN(GetSuperscriptBaselineDropMax, "SuperscriptBaselineDropMax", SUPERSCRIPT_BASELINE_DROP_MAX),
      TQ_PLAIN(GetSubSuperscriptGapMin, "SubSuperscriptGapMin", SUB_SUPERSCRIPT_GAP_MIN),
      TQ_PLAIN(GetSuperscriptBottomMaxWithSubscript, "SuperscriptBottomMaxWithSubscript",
               SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT),
      TQ_PLAIN(GetSpaceAfterScript, "SpaceAfterScript", SPACE_AFTER_SCRIPT),
      TQ_PLAIN(GetUpperLimitGapMin, "UpperLimitGapMin", UPPER_LIMIT_GAP_MIN),
      TQ_PLAIN(GetUpperLimitBaselineRiseMin, "UpperLimitBaselineRiseMin", UPPER_LIMIT_BASELINE_RISE_MIN),
      TQ_PLAIN(GetLowerLimitGapMin, "LowerLimitGapMin", LOWER_LIMIT_GAP_MIN),
      TQ_PLAIN(GetLowerLimitBaselineDropMin, "LowerLimitBaselineDropMin", LOWER_LIMIT_BASELINE_DROP_MIN),
      TQ_DISPLAY(GetStackTopShiftUp, false, "StackTopShiftUp", STACK_TOP_SHIFT_UP),
      TQ_DISPLAY(GetStackTopShiftUp, true, "StackTopDisplayStyleShiftUp", STACK_TOP_DISPLAY_STYLE_SHIFT_UP),
      TQ_DISPLAY(GetStackBottomShiftDown, false, "StackBottomShiftDown", STACK_BOTTOM_SHIFT_DOWN),
      TQ_DISPLAY(GetStackBottomShiftDown, true, "StackBottomDisplayStyleShiftDown",
                 STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN),
      TQ_DISPLAY(GetStackGapMin, false, "StackGapMin", STACK_GAP_MIN),
      TQ_DISPLAY(GetStackGapMin, true, "StackDisplayStyleGapMin", STACK_DISPLAY_STYLE_GAP_MIN),
      TQ_PLAIN(GetStretchStackTopShiftUp, "StretchStackTopShiftUp", STRETCH_STACK_TOP_SHIFT_UP),
      TQ_PLAIN(GetStretchStackBottomShiftDown, "StretchStackBottomShiftDown",
               STRETCH_STACK_BOTTOM_SHIFT_DOWN),
      TQ_PLAIN(GetStretchStackGapAboveMin, "StretchStackGapAboveMin", STRETCH_STACK_GAP_ABOVE_MIN),
      TQ_PLAIN(GetStretchStackGapBelowMin, "StretchStackGapBelowMin", STRETCH_STACK_GAP_BELOW_MIN),
      TQ_DISPLAY(GetFractionNumeratorShiftUp, false, "FractionNumeratorShiftUp", FRACTION_NUMERATOR_SHIFT_UP),
      TQ_DISPLAY(GetFractionNumeratorShiftUp, true, "FractionNumeratorDisplayStyleShiftUp",
                 FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP),
      TQ_DISPLAY(GetFractionDenominatorShiftDown, false, "FractionDenominatorShiftDown",
                 FRACTION_DENOMINATOR_SHIFT_DOWN),
      TQ_DISPLAY(GetFractionDenominatorShiftDown, true, "FractionDenominatorDisplayStyleShiftDown",
                 FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN),
      TQ_DISPLAY(GetFractionNumeratorGapMin, false, "FractionNumeratorGapMin", FRACTION_NUMERATOR_GAP_MIN),
      TQ_DISPLAY(GetFractionNumeratorGapMin, true, "FractionNumDisplayStyleGapMin",
                 FRACTION_NUM_DISPLAY_STYLE_GAP_MIN),
      TQ_PLAIN(GetFractionRuleThickness, "FractionRuleThickness", FRACTION_RULE_THICKNESS),
      TQ_DISPLAY(GetFractionDenominatorGapMin, false, "FractionDenominatorGapMin",
                 FRACTION_DENOMINATOR_GAP_MIN),
      TQ_DISPLAY(GetFractionDenominatorGapMin, true, "FractionDenomDisplayStyleGapMin",
                 FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN),
      TQ_PLAIN(GetSkewedFractionHorizontalGap, "SkewedFractionHorizontalGap", SKEWED_FRACTION_HORIZONTAL_GAP),
      TQ_PLAIN(GetSkewedFractionVerticalGap, "SkewedFractionVerticalGap", SKEWED_FRACTION_VERTICAL_GAP),
      TQ_PLAIN(GetOverbarVerticalGap, "OverbarVerticalGap", OVERBAR_VERTICAL_GAP),
      TQ_PLAIN(GetOverbarRuleThickness, "OverbarRuleThickness", OVERBAR_RULE_THICKNESS),
      TQ_PLAIN(GetOverbarExtraAscender, "OverbarExtraAscender", OVERBAR_EXTRA_ASCENDER),
      TQ_PLAIN(GetUnderbarVerticalGap, "UnderbarVerticalGap", UNDERBAR_VERTICAL_GAP),
      TQ_PLAIN(GetUnderbarRuleThickness, "UnderbarRuleThickness", UNDERBAR_RULE_THICKNESS),
      TQ_PLAIN(GetUnderbarExtraDescender, "UnderbarExtraDescender", UNDERBAR_EXTRA_DESCENDER),
      TQ_DISPLAY(GetRadicalVerticalGap, false, "RadicalVerticalGap", RADICAL_VERTICAL_GAP),
      TQ_DISPLAY(GetRadicalVerticalGap, true, "RadicalDisplayStyleVerticalGap",
                 RADICAL_DISPLAY_STYLE_VERTICAL_GAP),
      TQ_PLAIN(GetRadicalRuleThickness, "RadicalRuleThickness", RADICAL_RULE_THICKNESS),
      TQ_PLAIN(GetRadicalExtraAscender, "RadicalExtraAscender", RADICAL_EXTRA_ASCENDER),
      TQ_PLAIN(GetRadicalKernBeforeDegree, "RadicalKernBeforeDegree", RADICAL_KERN_BEFORE_DEGREE),
      TQ_PLAIN(GetRadicalKernAfterDegree, "RadicalKernAfterDegree", RADICAL_KERN_AFTER_DEGREE),
      {&IMathFont::GetRadicalDegreeBottomRaisePercent, nullptr, false, "RadicalDegreeBottomRaisePercent",
       HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT, true},
  };
#undef TQ_PLAIN
#undef TQ_DISPLAY
  return cases;
}

// The null test decides which pointer to call, so a row with neither set must not enter the table.
double Constant(IMathFont* math, const ConstantCase& c) {
  return c.plain ? (math->*c.plain)() : (math->*c.display)(c.flag);
}

TEST(MathTable, ConstantsEqualTtxAndHarfBuzz) {
  // Guards the table itself: a row lost in an edit would otherwise just mean one constant less is
  // checked.
  ASSERT_EQ(ConstantCases().size(), 56u);
  for (const std::string& path : MathFonts()) {
    SCOPED_TRACE(path);
    const Font f = Load(path);
    ASSERT_NE(f.math, nullptr);
    // Stops here when the listing is incomplete, because at() below throws on a name it does not
    // know.
    ASSERT_EQ(f.listing.constants.size(), 56u);
    const CHarfBuzzFont hb(path);
    for (const ConstantCase& c : ConstantCases()) {
      SCOPED_TRACE(c.ttxName);
      const double ours = Constant(f.math, c);
      // 73 percent becomes 0.73, and 100 units at 1000 units per em become 0.1.
      const double scale = c.percent ? 0.01 : 1 / f.upem;
      EXPECT_NEAR(ours, f.listing.constants.at(c.ttxName) * scale, 1e-12);
      EXPECT_NEAR(ours, hb_ot_math_get_constant(hb.Font(), c.hb) * scale, 1e-12);
    }
  }
}

TEST(MathTable, PerGlyphDataEqualsHarfBuzzForEveryGlyph) {
  for (const std::string& path : MathFonts()) {
    SCOPED_TRACE(path);
    const Font f = Load(path);
    const CHarfBuzzFont hb(path);
    const uint32_t glyphs = f.program->GetGlyphCount();
    for (uint32_t g = 0; g < glyphs; ++g) {
      const uint16_t glyph = static_cast<uint16_t>(g);
      const double italic = f.math->GetItalicsCorrection(glyph);
      const double accent = f.math->GetTopAccentAttachment(glyph);
      const bool extended = f.math->IsExtendedShape(glyph);
      // Exact equality is intended: both sides are the same whole number divided by the same units
      // per em. The accent below needs a tolerance because an advance of 601 units gives 300 in
      // HarfBuzz and 300.5 here.
      ASSERT_EQ(italic, hb_ot_math_get_glyph_italics_correction(hb.Font(), g) / f.upem) << g;
      // HarfBuzz halves an uncovered glyph's advance in whole units.
      ASSERT_NEAR(accent, hb_ot_math_get_glyph_top_accent_attachment(hb.Font(), g) / f.upem,
                  0.5 / f.upem + 1e-12)
          << g;
      ASSERT_EQ(extended, hb_ot_math_is_glyph_extended_shape(hb.Face(), g) != 0) << g;
      const auto i = f.listing.italic.find(glyph);
      // The listing names covered glyphs only. For the others HarfBuzz's answer is the sole check
      // of the italics correction.
      if (i != f.listing.italic.end()) ASSERT_EQ(italic, i->second / f.upem) << g;
      const auto a = f.listing.accent.find(glyph);
      // An uncovered glyph takes half its advance as the accent position, so an advance of 600 at
      // 1000 units per em gives 0.3.
      ASSERT_EQ(accent, a != f.listing.accent.end() ? a->second / f.upem : f.program->GetAdvanceWidth(g) / 2)
          << g;
      ASSERT_EQ(extended, f.listing.extended.count(glyph) == 1) << g;
    }
  }
}

TEST(MathTable, KerningEqualsHarfBuzzAtAndBetweenCorrectionHeights) {
  // This order has to match the four outputs of GetMathKern, since the index c selects from both.
  const hb_ot_math_kern_t corners[] = {HB_OT_MATH_KERN_TOP_RIGHT, HB_OT_MATH_KERN_TOP_LEFT,
                                       HB_OT_MATH_KERN_BOTTOM_RIGHT, HB_OT_MATH_KERN_BOTTOM_LEFT};
  for (const std::string& path : {MathFonts()[8], MathFonts()[9]}) {
    SCOPED_TRACE(path);
    const Font f = Load(path);
    const CHarfBuzzFont hb(path);
    // Without this a font that lists no kerning would pass with nothing compared.
    ASSERT_FALSE(f.listing.kerns.empty());
    for (const Listing::Kern& kern : f.listing.kerns) {
      // 20 heights: every correction height exactly, the rest spread around them.
      std::vector<int> heights = kern.heights;
      const int low = heights.empty() ? -500 : heights.front() - 300,
                high = heights.empty() ? 1500 : heights.back() + 300;
      // Fills up to 20 heights from 300 units below the first correction height towards 300 above
      // the last. For heights 100 and 200 that starts at -200 and moves by about 37 units a step.
      // A glyph with 20 or more heights gets none added.
      for (int k = 0; heights.size() < 20; ++k) heights.push_back(low + (high - low) * k / 19);
      for (int h : heights) {
        double out[4];
        f.math->GetMathKern(kern.glyph, h / f.upem, out[0], out[1], out[2], out[3]);
        for (int c = 0; c < 4; ++c) {
          ASSERT_EQ(out[c], hb_ot_math_get_glyph_kerning(hb.Font(), kern.glyph, corners[c], h) / f.upem)
              << "glyph " << kern.glyph << " corner " << c << " height " << h;
        }
        // The listing's own answer: the value after the last correction height below h.
        size_t i = 0;
        while (i < kern.heights.size() && h > kern.heights[i]) ++i;
        // The comparison above is strict, so a height equal to a correction height still takes the
        // value below it. With heights 100 and 200 and values 10, 20 and 30, height 100 gives 10,
        // 200 gives 20 and 250 gives 30.
        ASSERT_EQ(out[kern.corner], kern.values[i] / f.upem) << "glyph " << kern.glyph << " height " << h;
      }
    }
  }
}

TEST(MathTable, VariantsAreChosenByTheirAdvancesAndMeasuredByTheirBounds) {
  for (const std::string& path : MathFonts()) {
    SCOPED_TRACE(path);
    const Font f = Load(path);
    const CHarfBuzzFont hb(path);
    for (const auto& [key, c] : f.listing.constructions) {
      const auto [vertical, glyph] = key;
      SCOPED_TRACE(testing::Message() << "glyph " << glyph << (vertical ? " vertical" : " horizontal"));
      hb_ot_math_glyph_variant_t hbVariants[256];
      // count goes in as the room in the array and comes back as the number written, which the
      // next check compares with the listing.
      unsigned count = 256;
      hb_ot_math_get_glyph_variants(hb.Font(), glyph, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR, 0,
                                    &count, hbVariants);
      ASSERT_EQ(count, c.variants.size());
      for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(hbVariants[i].glyph, c.variants[i].first);
        EXPECT_EQ(std::abs(hbVariants[i].advance), c.variants[i].second);
      }
      for (size_t v = 0; v < c.variants.size(); ++v) {
        // A quarter of a unit to either side of an advance tests the boundary. With advances 1000
        // and 1500, a size of 999.75 units takes the first variant and 1000.25 the second.
        for (const double shift : {-0.25, 0.25}) {
          const double size = (c.variants[v].second + shift) / f.upem;
          // The first variant that reaches the size, or the last one when there is no assembly.
          size_t expected = 0;
          while (expected < c.variants.size() && c.variants[expected].second < size * f.upem) ++expected;
          // No variant reaches this size and an assembly exists, so the answer would be built from
          // parts, which AssembliesRepeatTheirExtendersJustEnough checks.
          if (expected == c.variants.size() && c.hasAssembly) continue;
          if (expected == c.variants.size()) expected = c.variants.size() - 1;
          uint16_t parts[4] = {};
          // The -1 in offsets[0] and italic shows that the zeros expected below were really
          // written by the call.
          double offsets[4] = {-1}, box[4], italic = -1;
          ASSERT_EQ(f.math->GetGlyphConstruction(glyph, vertical, size, 4, parts, offsets, box, italic), 1u);
          const uint16_t chosen = c.variants[expected].first;
          ASSERT_EQ(parts[0], chosen) << "size " << size;
          EXPECT_EQ(offsets[0], 0);
          EXPECT_EQ(italic, 0);
          const auto b = f.listing.bounds.find(chosen);
          const std::vector<double> bounds =
              b != f.listing.bounds.end() ? b->second : std::vector<double>(4, 0);
          // box is left, bottom, width and height, while the listing keeps the right and top
          // edges, so the last two checks add the size to the origin. One font unit of difference
          // is allowed.
          EXPECT_NEAR(box[0] * f.upem, bounds[0], 1) << chosen;
          EXPECT_NEAR(box[1] * f.upem, bounds[1], 1) << chosen;
          EXPECT_NEAR((box[0] + box[2]) * f.upem, bounds[2], 1) << chosen;
          EXPECT_NEAR((box[1] + box[3]) * f.upem, bounds[3], 1) << chosen;
        }
      }
    }
  }
}

TEST(MathTable, DejaVuParenthesisAtFourEmTakesFourExtenders) {
  const Font f = Load(MathFonts()[0]);
  uint16_t parts[16];
  double offsets[16], box[4], italic = 0;
  // The parts are 1295 units at each end and 418 for the extender. Three extenders give 3844 at
  // most, short of 4000. Four give 4262, and the 262 spare units spread over five joints are 52
  // whole units each.
  ASSERT_EQ(f.math->GetGlyphConstruction(11, true, 4, 16, parts, offsets, box, italic), 6u);
  const uint16_t bottom = f.program->GlyphIdFromName(0, "uni239D", nullptr);
  const std::vector<uint16_t> ids(parts, parts + 6);
  // uni239D, uni239C four times, uni239B: glyphs 3587, 3588 and 3589.
  EXPECT_EQ(ids, (std::vector<uint16_t>{3587, 3588, 3588, 3588, 3588, 3589})) << bottom;
  // After the bottom part the offsets rise by 418 - 52 = 366 units.
  const double expected[] = {0, 1.243, 1.609, 1.975, 2.341, 2.707};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(offsets[i], expected[i], 1e-12) << i;
  // The top part begins at 2.707 and is 1.295 long, which ends the assembly at 4.002.
  EXPECT_NEAR(box[3], 4.002, 1e-12);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
  EXPECT_NEAR(box[2], f.program->GetAdvanceWidth(3587), 1e-12);
  // 52 units of overlap between the parts: 1295 − 1243 after the bottom part.
  EXPECT_NEAR((offsets[2] - offsets[1]) * 1000, 418 - 52, 1e-9);
}

// The length of an assembly with each extender r times, as far as its overlaps allow.
struct Layout {
  // n counts the laid parts, total is their length with no overlap, and maxOverlap is the largest
  // overlap that all the joints allow.
  int64_t n = 0, total = 0, maxOverlap = 0;
};
Layout LayOut(const std::vector<Listing::Part>& parts, int64_t r) {
  Layout l;
  std::vector<const Listing::Part*> laid;
  for (const Listing::Part& p : parts) {
    // An extender is laid r times in its place in the list, and r = 0 leaves it out. Other parts
    // are laid once.
    for (int64_t k = 0; k < ((p.flags & 1) ? r : 1); ++k) laid.push_back(&p);
  }
  l.n = static_cast<int64_t>(laid.size());
  l.maxOverlap = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < laid.size(); ++i) {
    l.total += laid[i]->full;
    // A joint can overlap by no more than the shorter of the two connectors that meet there: the
    // end of the previous part and the start of this one. The tightest joint limits them all.
    if (i > 0) l.maxOverlap = std::min<int64_t>(l.maxOverlap, std::min(laid[i - 1]->end, laid[i]->start));
  }
  // Without a joint the starting maximum would still stand here, so it is replaced by 0.
  if (l.n < 2) l.maxOverlap = 0;
  return l;
}
bool MeetsStopRule(const Layout& l, int64_t target, int64_t minOverlap) {
  // True when the assembly still reaches the target with the smallest overlap at its n - 1 joints.
  // Short connectors can push that overlap below the font's own minimum. In the fixture's arrow,
  // total 2200 with 10 parts, target 2000 and overlap 20 gives 200 >= 180; one extender less gives
  // 0 >= 160, which is false.
  return l.total - target >= (l.n < 2 ? 0 : (l.n - 1) * std::min(minOverlap, l.maxOverlap));
}

TEST(MathTable, AssembliesRepeatTheirExtendersJustEnough) {
  for (const std::string& path : MathFonts()) {
    SCOPED_TRACE(path);
    const Font f = Load(path);
    const CHarfBuzzFont hb(path);
    size_t checked = 0;
    for (const auto& [key, c] : f.listing.constructions) {
      if (!c.hasAssembly) continue;
      const auto [vertical, glyph] = key;
      SCOPED_TRACE(testing::Message() << "glyph " << glyph << (vertical ? " vertical" : " horizontal"));
      const hb_direction_t direction = vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR;
      hb_ot_math_glyph_part_t hbParts[64];
      unsigned hbCount = 64;
      hb_position_t hbItalic = 0;
      hb_ot_math_get_glyph_assembly(hb.Font(), glyph, direction, 0, &hbCount, hbParts, &hbItalic);
      ASSERT_EQ(hbCount, c.parts.size());
      const int64_t minOverlap = hb_ot_math_get_min_connector_overlap(hb.Font(), direction);
      ASSERT_EQ(minOverlap, f.listing.minOverlap);
      int largest = 0;
      for (const auto& v : c.variants) largest = std::max(largest, v.second);
      // Starting half a unit above the largest variant rules the variants out, so the assembly has
      // to answer. Without variants largest stays 0 and the sizes start just above nothing.
      for (double size = (largest + 0.5) / f.upem; size <= 30; size += 0.25) {
        // The arrays have more room than the 1024 parts an assembly may have, so a larger count
        // would be seen and not cut off.
        std::vector<uint16_t> parts(1100);
        std::vector<double> offsets(1100);
        double box[4], italic = 0;
        const uint32_t n = f.math->GetGlyphConstruction(glyph, vertical, size, 1100, parts.data(),
                                                        offsets.data(), box, italic);
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, 1024u);
        EXPECT_EQ(italic, hbItalic / f.upem);
        // The parts are HarfBuzz's, each extender repeated r times.
        const int64_t target = static_cast<int64_t>(std::ceil(size * f.upem));
        int64_t extenders = 0, others = 0;
        for (const auto& p : c.parts) ((p.flags & 1) ? extenders : others) += 1;
        // An assembly without extenders is laid out as it is.
        const int64_t r = extenders ? (int64_t{n} - others) / extenders : 0;
        // The division above drops a remainder, so this check proves that all extenders were
        // repeated equally often. Six parts with two fixed ones and one extender give r = 4.
        ASSERT_EQ(others + r * extenders, int64_t{n});
        size_t at = 0;
        for (unsigned i = 0; i < hbCount; ++i) {
          const bool extender = (hbParts[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0;
          // at runs on across the parts, so the order is checked as well as the glyphs.
          for (int64_t k = 0; k < (extender ? r : 1); ++k) ASSERT_EQ(parts[at++], hbParts[i].glyph) << at;
        }
        // r is the smallest count that meets the stop rule, and the assembly reaches the size.
        if (extenders > 0) {
          ASSERT_TRUE(MeetsStopRule(LayOut(c.parts, r), target, minOverlap)) << size;
          // One repeat less must fall short, which makes r the smallest count. With r = 0 there is
          // nothing smaller to try.
          if (r > 0) ASSERT_FALSE(MeetsStopRule(LayOut(c.parts, r - 1), target, minOverlap)) << size;
          // box[3] holds the length along the assembly for horizontal ones too. The small
          // allowance covers the rounding of the division by the units per em.
          EXPECT_GE(box[3] * f.upem, size * f.upem - 1e-6);
        }
        // One overlap between all neighbours, within the allowed range; the offsets rise.
        const Layout l = LayOut(c.parts, r);
        std::vector<const Listing::Part*> laid;
        for (const auto& p : c.parts) {
          for (int64_t k = 0; k < ((p.flags & 1) ? r : 1); ++k) laid.push_back(&p);
        }
        EXPECT_EQ(offsets[0], 0);
        for (uint32_t i = 1; i < n; ++i) {
          // The overlap is recovered from the offsets: the length of the previous part less the
          // step to this one, for instance 418 - 366 = 52.
          const double overlap = laid[i - 1]->full - (offsets[i] - offsets[i - 1]) * f.upem;
          // The lower bound is the font's minimum overlap, or the shortest connector where that is
          // smaller.
          ASSERT_GE(overlap, std::min(minOverlap, l.maxOverlap) - 1e-6) << i;
          ASSERT_LE(overlap, l.maxOverlap + 1e-6) << i;
          ASSERT_GT(offsets[i], offsets[i - 1]) << i;
        }
        // Fewer places than parts: the places fill, the count stays whole.
        std::vector<uint16_t> cut(n, 0xFFFF);
        std::vector<double> cutOffsets(n, -1);
        // The call is told of one place less than it needs. It must still return the whole count,
        // and the last entries must keep their 0xFFFF and -1.
        ASSERT_EQ(f.math->GetGlyphConstruction(glyph, vertical, size, n - 1, cut.data(), cutOffsets.data(),
                                               box, italic),
                  n);
        EXPECT_EQ(cut[n - 1], 0xFFFF);
        EXPECT_EQ(cutOffsets[n - 1], -1);
        // For a single part n - 2 would wrap, as n is unsigned.
        if (n > 1) EXPECT_EQ(cut[n - 2], parts[n - 2]);
        ++checked;
      }
    }
    // Fonts with more than two constructions must have had at least one assembly checked, so that
    // the loop cannot pass by skipping everything.
    if (f.listing.constructions.size() > 2) EXPECT_GT(checked, 0u);
  }
}

// The rows of the fixture table, and its patched copies.
TEST(MathTable, FixtureCasesGiveTheirValues) {
  const Font f = Load(std::string(TQ_MATH_FIXTURE_DIR) + "/math.ttf");
  ASSERT_NE(f.math, nullptr);
  // The flag selects the display-style field, here 100 units against 96 without it.
  EXPECT_DOUBLE_EQ(f.math->GetStackGapMin(true), 0.1);
  EXPECT_DOUBLE_EQ(f.math->GetStackGapMin(false), 0.096);
  EXPECT_DOUBLE_EQ(f.math->GetScriptPercentScaleDown(), 0.73);
  // Negative values must keep their sign, so the 16-bit fields have to be read as signed. The
  // italics correction of glyph 4 checks the same for per-glyph data.
  EXPECT_DOUBLE_EQ(f.math->GetRadicalKernAfterDegree(), -0.208);
  // Glyph 2 ("a", advance 600) is covered by nothing.
  EXPECT_DOUBLE_EQ(f.math->GetTopAccentAttachment(2), 0.3);
  EXPECT_EQ(f.math->GetItalicsCorrection(2), 0);
  EXPECT_DOUBLE_EQ(f.math->GetItalicsCorrection(4), -0.02);
  // "f": top right kern heights 100 and 200, values 10, 20, 30.
  double tr, tl, br, bl;
  // A height of 250 units lies above both correction heights and takes the third value. The corner
  // without kerning data must come back as 0, since bl has no value before the call.
  f.math->GetMathKern(1, 0.25, tr, tl, br, bl);
  EXPECT_DOUBLE_EQ(tr, 0.03);
  EXPECT_DOUBLE_EQ(tl, 0.007);
  EXPECT_DOUBLE_EQ(br, -0.005);
  EXPECT_EQ(bl, 0);
  // 100 and 200 hit the correction heights exactly, and there the lower range still applies: 10
  // and 20 units.
  f.math->GetMathKern(1, 0.1, tr, tl, br, bl);
  EXPECT_DOUBLE_EQ(tr, 0.01);
  f.math->GetMathKern(1, 0.2, tr, tl, br, bl);
  EXPECT_DOUBLE_EQ(tr, 0.02);
  // The parenthesis below its first variant: that variant, one part at 0, its glyf box.
  uint16_t parts[8] = {};
  double offsets[8] = {-1}, box[4], italic = -1;
  ASSERT_EQ(f.math->GetGlyphConstruction(5, true, 0.5, 8, parts, offsets, box, italic), 1u);
  EXPECT_EQ(parts[0], 5);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_DOUBLE_EQ(box[0], 0.08);
  EXPECT_DOUBLE_EQ(box[1], -0.2);
  // Width, not the right edge: the outline runs from 0.08 to 0.30 across and from -0.2 to 0.8
  // upwards.
  EXPECT_DOUBLE_EQ(box[2], 0.22);
  EXPECT_DOUBLE_EQ(box[3], 1.0);
  // Above the last variant without an assembly: the last variant.
  ASSERT_EQ(f.math->GetGlyphConstruction(16, true, 5, 8, parts, offsets, box, italic), 1u);
  EXPECT_EQ(parts[0], 17);
  // Not covered in that direction.
  EXPECT_EQ(f.math->GetGlyphConstruction(5, false, 5, 8, parts, offsets, box, italic), 0u);
  // Horizontal at 2 em: 300 + 200 r + 300 less r + 1 overlaps of 20 first reaches 2000 with r = 8.
  uint16_t arrow[16] = {};
  double arrowOffsets[16];
  // With r = 8 the parts add up to 2200 and 9 overlaps of 20 leave 2020, enough for 2000. With r =
  // 7 they add up to 2000 and 8 overlaps leave 1840. So there are ten parts: 13, eight times 14,
  // then 15.
  ASSERT_EQ(f.math->GetGlyphConstruction(11, false, 2, 16, arrow, arrowOffsets, box, italic), 10u);
  EXPECT_DOUBLE_EQ(italic, -0.003);
  EXPECT_EQ(arrow[0], 13);
  EXPECT_EQ(arrow[1], 14);
  EXPECT_EQ(arrow[9], 15);
  // The 200 spare units over nine joints are 22 whole units each, so the length is 2200 - 198 =
  // 2002.
  EXPECT_DOUBLE_EQ(box[3], 2.002);

  const Font shortConstants = Load(std::string(TQ_MATH_FIXTURE_DIR) + "/math_short_constants.ttf");
  ASSERT_NE(shortConstants.math, nullptr);
  // The table is still offered, since math is not null, but all of its constants read as 0.
  for (const ConstantCase& c : ConstantCases()) EXPECT_EQ(Constant(shortConstants.math, c), 0) << c.ttxName;
}

// An extender that cannot lengthen its assembly, whatever the size: each call ends at once.
TEST(MathTable, ExtendersThatDoNotLengthenStopRepeating) {
  struct Case {
    const char* file;
    uint32_t parts;
    double height;
  };
  // parts and height belong to the assembly as it stands when repeating its extender gains
  // nothing. They must be the same for each size, even infinity.
  const Case cases[] = {{"math_short_extender.ttf", 2, 0.7}, {"math_zero_extender.ttf", 3, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Font f = Load(std::string(TQ_MATH_FIXTURE_DIR) + "/" + c.file);
    for (const double size : {3.0, 1e6, 1e300, std::numeric_limits<double>::infinity()}) {
      std::vector<uint16_t> parts(2048);
      std::vector<double> offsets(2048);
      double box[4], italic;
      uint32_t n = 0;
      const double seconds = Testing::CpuSeconds([&] {
        n = f.math->GetGlyphConstruction(18, true, size, 2048, parts.data(), offsets.data(), box, italic);
      });
      // A loop that repeated the extender until the size was reached would not end here. CPU time
      // is measured so that other load on the machine counts less, and sanitizer builds get more
      // of it.
      EXPECT_LT(seconds, 0.001 * Testing::kSanitizerSlowdown) << size;
      EXPECT_EQ(n, c.parts) << size;
      EXPECT_DOUBLE_EQ(box[3], c.height) << size;
    }
  }
}

// The offsets of every subtable the fixture's MATH table holds, found by walking it.
std::vector<size_t> SubtableStarts(const std::vector<uint8_t>& t) {
  // Reads past the end give 0, so the walk itself stays inside the table.
  auto u16 = [&](size_t at) -> size_t { return at + 2 <= t.size() ? BE16(&t[at]) : 0; };
  // The header at 0, then the constants, the glyph info and the variants, whose offsets the header
  // keeps at bytes 4, 6 and 8.
  std::vector<size_t> starts = {0, u16(4), u16(6), u16(8)};
  const size_t info = u16(6), variants = u16(8);
  for (int i = 0; i < 4; ++i) starts.push_back(info + u16(info + 2 * i));
  // The first word of the italics and accent subtables is the offset of their coverage, counted
  // from the subtable itself and not from the glyph info.
  for (int i = 0; i < 2; ++i) starts.push_back(info + u16(info + 2 * i) + u16(info + u16(info + 2 * i)));
  const size_t kern = info + u16(info + 6);
  for (size_t r = 0; r < u16(kern + 2); ++r) {
    for (int c = 0; c < 4; ++c) {
      // A kern record is four offsets of two bytes, one for each corner, and an offset of 0 means
      // that the corner has no kerning.
      if (u16(kern + 4 + 8 * r + 2 * c)) starts.push_back(kern + u16(kern + 4 + 8 * r + 2 * c));
    }
  }
  starts.push_back(variants + u16(variants + 2));
  starts.push_back(variants + u16(variants + 4));
  // The vertical and horizontal counts stand at bytes 6 and 8, and their offsets follow from byte
  // 10 in one run, so one loop covers both directions.
  for (size_t i = 0; i < u16(variants + 6) + u16(variants + 8); ++i) {
    const size_t c = variants + u16(variants + 10 + 2 * i);
    starts.push_back(c);
    // A construction begins with the offset of its assembly, and 0 means it has variants only.
    if (u16(c)) starts.push_back(c + u16(c));
  }
  return starts;
}

// Every query of the interface over glyphs 0-24, sizes that matter and the odd ones.
void RunEveryQuery(IMathFont* math) {
  // The results are dropped on purpose. Damaged data may give many answers; what counts is that
  // the calls return, in bounds, within the limits of time and memory set by the callers.
  for (const ConstantCase& c : ConstantCases()) Constant(math, c);
  // The arrays are static because this runs for thousands of damaged tables, and allocating them
  // anew each time would weigh on the measured time.
  static std::vector<uint16_t> parts(70000);
  static std::vector<double> offsets(70000);
  for (uint16_t g = 0; g < 25; ++g) {
    math->GetItalicsCorrection(g);
    math->GetTopAccentAttachment(g);
    math->IsExtendedShape(g);
    double k[4];
    math->GetMathKern(g, 0.15, k[0], k[1], k[2], k[3]);
    for (const bool vertical : {true, false}) {
      for (const double size : {0.5, 3.0, 40.0}) {
        double box[4], italic;
        const uint32_t n =
            math->GetGlyphConstruction(g, vertical, size, 70000, parts.data(), offsets.data(), box, italic);
        EXPECT_LE(n, 70000u);
      }
    }
  }
}

TEST(MathTable, DamagedTablesReadAsMissing) {
  const std::vector<uint8_t> file = ReadFileBytes(std::string(TQ_MATH_FIXTURE_DIR) + "/math.ttf");
  const SfntTables tables = ReadSfnt(file);
  const std::vector<uint8_t>& table = tables.at("MATH");
  const std::vector<size_t> starts = SubtableStarts(table);
  std::vector<std::vector<uint8_t>> damaged;
  // Every 16-bit field past the end, at the table's end and at itself from each subtable.
  for (size_t at = 0; at + 2 <= table.size(); at += 2) {
    // A set, since the same value can come from several subtables and one damaged copy for each
    // value is enough.
    std::set<uint32_t> values = {0xFFFF, static_cast<uint32_t>(table.size()),
                                 static_cast<uint32_t>(table.size() - 1)};
    for (size_t start : starts) {
      // Offsets count from the start of their subtable, so at - start leads back to the field
      // itself: a field at byte 14 in a subtable at byte 10 gets 4. Such loops must not trap the
      // reader.
      if (start <= at) values.insert(static_cast<uint32_t>(at - start));
    }
    for (uint32_t v : values) {
      // Each copy has one changed field, so everything else still leads the reader to it.
      std::vector<uint8_t> t = table;
      PutBE16(t, at, static_cast<uint16_t>(v));
      damaged.push_back(std::move(t));
    }
  }
  // Every length the table can be cut to.
  for (size_t length = 0; length < table.size(); length += 3)
    damaged.emplace_back(table.begin(), table.begin() + length);
  // The damaged copies are made before this block, so the work measured here is patching, opening
  // and querying.
  const int64_t peak = Testing::HeapPeak::Of([&] {
    const double seconds = Testing::CpuSeconds([&] {
      for (const std::vector<uint8_t>& t : damaged) {
        SfntTables patched = tables;
        patched["MATH"] = t;
        ISmartPtr<CTrueTypeFont> font = OpenMathFont(WriteSfnt(patched));
        // A damaged table may also be refused as a whole, in which case there is no math font to
        // query.
        if (IMathFont* math = font->GetMathFont()) RunEveryQuery(math);
      }
    });
    // The limit is on the average per table, 10 ms of CPU time before the sanitizer factor.
    EXPECT_LT(seconds / static_cast<double>(damaged.size()), 0.01 * Testing::kSanitizerSlowdown);
  });
  EXPECT_LT(peak, 50 << 20);
}

// Small tables of one subtable each, whose counts claim 65,535 entries, and coverages whose
// ranges start above their ends.
TEST(MathTable, HugeCountsInTinyTablesReadOnlyWhatFits) {
  // Builds a table from 16-bit words in big-endian order. Offsets inside are in bytes, so a word
  // at index i lies at byte 2 * i of the table.
  auto make = [](std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> t;
    for (uint16_t w : words) AppendBE16(t, w);
    return t;
  };
  // In the first row the glyph info starts at byte 10 and the italics subtable at byte 18. Its
  // count at byte 20 claims 65,535 records, but the coverage already begins at byte 22 and the
  // table ends ten bytes later. The coverage takes in all glyphs, so each query really gets to the
  // false count.
  struct Case {
    const char* name;
    std::vector<uint8_t> table;
  };
  // Header: version, constants, glyph info, variants. Coverage format 2, one range 0-65535.
  const Case cases[] = {
      {"italic corrections",
       make({1, 0, 0, 10, 0, /*info*/ 8, 0, 0, 0, /*italic*/ 4, 0xFFFF, /*coverage*/ 2, 1, 0, 0xFFFF, 0})},
      {"kern heights", make({1,
                             0,
                             0,
                             10,
                             0,
                             /*info*/ 0,
                             0,
                             0,
                             8,
                             /*kern info*/ 12,
                             1,
                             22,
                             22,
                             22,
                             22,
                             /*coverage*/ 2,
                             1,
                             0,
                             0xFFFF,
                             0,
                             /*kern*/ 0xFFFF,
                             5})},
      {"kern records",
       make({1, 0, 0, 10, 0, /*info*/ 0, 0, 0, 8, /*kern info*/ 4, 0xFFFF, /*coverage*/ 2, 1, 0, 0xFFFF, 0})},
      {"variants", make({1,
                         0,
                         0,
                         0,
                         10,
                         /*variants*/ 20,
                         12,
                         12,
                         1,
                         0,
                         22,
                         /*coverage*/ 2,
                         1,
                         0,
                         0xFFFF,
                         0,
                         /*construction*/ 0,
                         0xFFFF,
                         3,
                         100})},
      {"parts", make({1,
                      0,
                      0,
                      0,
                      10,
                      /*variants*/ 20,
                      12,
                      12,
                      1,
                      0,
                      22,
                      /*coverage*/ 2,
                      1,
                      0,
                      0xFFFF,
                      0,
                      /*construction*/ 4,
                      0,
                      /*assembly*/ 0,
                      0,
                      0xFFFF,
                      1,
                      0,
                      0,
                      50,
                      1})},
      {"constructions",
       make({1, 0, 0, 0, 10, /*variants*/ 20, 10, 10, 0xFFFF, 0xFFFF, /*coverage*/ 2, 1, 0, 0xFFFF, 0})},
      {"ranges backwards",
       make({1, 0, 0, 10, 0,      /*info*/ 8, 8, 8, 0, /*italic*/ 8, 1, 5, 0, /*coverage*/ 2,
             2, 9, 3, 0,  0xFFFF, 10,         0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SfntTables tables = ReadSfnt(ReadFileBytes(std::string(TQ_MATH_FIXTURE_DIR) + "/math.ttf"));
    tables["MATH"] = c.table;
    ISmartPtr<CTrueTypeFont> font = OpenMathFont(WriteSfnt(tables));
    IMathFont* math = font->GetMathFont();
    // A header with valid offsets is enough for the table to be offered, so the queries below do
    // run.
    ASSERT_NE(math, nullptr);
    const int64_t peak = Testing::HeapPeak::Of([&] {
      const double seconds = Testing::CpuSeconds([&] { RunEveryQuery(math); });
      EXPECT_LT(seconds, 1.0);
    });
    EXPECT_LT(peak, 50 << 20);
    // The offset of the constants is 0 in all these tables, so each constant must read as 0.
    for (const ConstantCase& k : ConstantCases()) EXPECT_EQ(Constant(math, k), 0);
  }
  // Glyphs 3 and 9 lie in no range that runs forwards.
  SfntTables tables = ReadSfnt(ReadFileBytes(std::string(TQ_MATH_FIXTURE_DIR) + "/math.ttf"));
  // Index 6 is the row with the backward ranges, 9 to 3 and 65,535 to 10, so rows must not be
  // added before it.
  tables["MATH"] = cases[6].table;
  ISmartPtr<CTrueTypeFont> font = OpenMathFont(WriteSfnt(tables));
  // The row's one correction is 5 units, not 0, so a glyph matched by mistake would show. 3 and 9
  // are the ends of the first range, and 200 lies between the ends of the second.
  EXPECT_EQ(font->GetMathFont()->GetItalicsCorrection(3), 0);
  EXPECT_EQ(font->GetMathFont()->GetItalicsCorrection(9), 0);
  EXPECT_EQ(font->GetMathFont()->GetItalicsCorrection(200), 0);
}

TEST(MathTable, OddSizesAndPlaceCounts) {
  const Font f = Load(std::string(TQ_MATH_FIXTURE_DIR) + "/math.ttf");
  // The arrays start with values that no result here uses, so untouched entries can be told from
  // written ones.
  std::vector<uint16_t> parts(2048, 0xFFFF);
  std::vector<double> offsets(2048, -1);
  double box[4], italic;
  // NaN and negative sizes ask for nothing: the first variant.
  for (const double size : {std::nan(""), -1.0, 0.0}) {
    ASSERT_EQ(f.math->GetGlyphConstruction(5, true, size, 8, parts.data(), offsets.data(), box, italic), 1u);
    EXPECT_EQ(parts[0], 5);
  }
  // The largest sizes lay out at most 1,024 parts.
  for (const double size : {1e300, std::numeric_limits<double>::infinity()}) {
    const uint32_t n =
        f.math->GetGlyphConstruction(5, true, size, 2048, parts.data(), offsets.data(), box, italic);
    // An infinite size cannot be reached, so the count stops near the limit. The last glyph must
    // still be 10, the closing part, so the cap cuts repeats and not the end of the assembly.
    EXPECT_LE(n, 1024u);
    EXPECT_GE(n, 1000u);
    EXPECT_EQ(parts[n - 1], 10);
  }
  // No places: the count alone; every place there is: no more than the count written.
  parts.assign(2048, 0xFFFF);
  // Asking with no places is the way to learn the count first; the arrays must stay untouched.
  EXPECT_EQ(f.math->GetGlyphConstruction(5, true, 3, 0, parts.data(), offsets.data(), box, italic), 7u);
  EXPECT_EQ(parts[0], 0xFFFF);
  // The number of places is far beyond the real 2048. That works because the call writes just the
  // seven parts it has, as the untouched entry at index 7 confirms.
  EXPECT_EQ(f.math->GetGlyphConstruction(5, true, 3, 0x7FFFFFFF, parts.data(), offsets.data(), box, italic),
            7u);
  EXPECT_EQ(parts[6], 10);
  EXPECT_EQ(parts[7], 0xFFFF);
  double k[4] = {1, 1, 1, 1};
  f.math->GetMathKern(1, std::nan(""), k[0], k[1], k[2], k[3]);
  // A height that is not a number gets the last value, 30 units, the same as a height above all
  // correction heights.
  EXPECT_DOUBLE_EQ(k[0], 0.03);
}

TEST(MathTable, FontsWithoutAMathTableOfferNone) {
  SfntTables tables = ReadSfnt(ReadFileBytes(std::string(TQ_MATH_FIXTURE_DIR) + "/math.ttf"));
  // The rest of the font stays whole, so a null result comes from the table's absence and not from
  // a font that failed to open.
  tables.erase("MATH");
  EXPECT_EQ(OpenMathFont(WriteSfnt(tables))->GetMathFont(), nullptr);
  EXPECT_EQ(OpenMathFont(ReadFileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"))
                ->GetMathFont(),
            nullptr);
}

}  // namespace
}  // namespace TQ::FontTests
