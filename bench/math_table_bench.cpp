// The MATH table side by side with HarfBuzz (linked into this program only) over the same fonts:
// every constant plus the italics correction, top accent attachment and extended-shape flag of
// every glyph, against HarfBuzz's matching calls; and GetGlyphConstruction of every covered glyph
// at 20 sizes, against hb_ot_math_get_glyph_variants plus hb_ot_math_get_glyph_assembly for the
// same glyphs (ours also chooses, lays the parts out and measures the box). Each engine run
// reports the heap allocations per call, which should be none. bench/math_table_compare.sh
// prints the ratios.

#include <benchmark/benchmark.h>
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/streams/memory_stream.h"

#include "bench/allocation_counter.h"

using namespace TQ;

namespace {

// The benchmark argument is an index into this list. FixtureOf builds its fixtures from entries 0
// and 1, so a further font needs an entry there and another Arg as well.
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf",
};

// Both readers over one file, and the glyphs that have a construction in each direction.
struct Fixture {
  // The HarfBuzz blob points into this buffer instead of copying it, so the vector must not be
  // changed or freed while the face is in use. The destructor's body runs before the members go,
  // which keeps the bytes alive until the face is released.
  std::vector<uint8_t> bytes;
  ISmartPtr<CTrueTypeFont> font;
  // A plain pointer obtained from the font, which the fixture holds for as long as it lives.
  IMathFont* math = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* hbFont = nullptr;
  // Glyph and direction, true for vertical. A glyph with constructions in both directions is in
  // the list twice.
  std::vector<std::pair<uint16_t, bool>> covered;
  uint32_t glyphs = 0;

  explicit Fixture(const char* path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    font = MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, 0, nullptr, 1, false);
    math = font->GetMathFont();
    glyphs = font->GetGlyphCount();
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face = hb_face_create(blob, 0);
    // The face keeps its own reference to the blob, so the local one can go.
    hb_blob_destroy(blob);
    hbFont = hb_font_create(face);
    const int upem = static_cast<int>(hb_face_get_upem(face));
    // A scale equal to the units per em makes HarfBuzz answer in font design units: with 1000
    // units per em, a table value of 250 comes back as 250.
    hb_font_set_scale(hbFont, upem, upem);
    for (uint32_t g = 0; g < glyphs; ++g) {
      for (const bool vertical : {true, false}) {
        const hb_direction_t d = vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR;
        // Without a count and an array both calls just return how many entries there are, so a
        // nonzero result means the glyph has size variants or an assembly in this direction.
        if (hb_ot_math_get_glyph_variants(hbFont, g, d, 0, nullptr, nullptr) ||
            hb_ot_math_get_glyph_assembly(hbFont, g, d, 0, nullptr, nullptr, nullptr)) {
          covered.push_back({static_cast<uint16_t>(g), vertical});
        }
      }
    }
  }
  ~Fixture() {
    hb_font_destroy(hbFont);
    hb_face_destroy(face);
  }
};

// Both fixtures are built on the first call, whichever font is asked for, and are kept until the
// process ends. Later calls return the same ones, so loading the fonts falls outside the timed
// loops.
Fixture& FixtureOf(int index) {
  static Fixture* fixtures[2] = {new Fixture(kFonts[0]), new Fixture(kFonts[1])};
  return *fixtures[index];
}

double Sizes(int i) { return 0.5 + 0.5 * i; }  // 0.5 to 10 em

// Adds up all the answers so that none of the calls can be dropped as unused. The 40 constants
// here and the 8 below, asked for twice, make 56, the number HarfBuzzQueries walks through.
double OurQueries(Fixture& f) {
  IMathFont* m = f.math;
  double sum = m->GetScriptPercentScaleDown() + m->GetScriptScriptPercentScaleDown() +
               m->GetDelimitedSubFormulaMinHeight() + m->GetDisplayOperatorMinHeight() + m->GetMathLeading() +
               m->GetAxisHeight() + m->GetAccentBaseHeight() + m->GetFlattenedAccentBaseHeight() +
               m->GetSubscriptShiftDown() + m->GetSubscriptTopMax() + m->GetSubscriptBaselineDropMin() +
               m->GetSuperscriptShiftUp() + m->GetSuperscriptShiftUpCramped() + m->GetSuperscriptBottomMin() +
               m->GetSuperscriptBaselineDropMax() + m->GetSubSuperscriptGapMin() +
               m->GetSuperscriptBottomMaxWithSubscript() + m->GetSpaceAfterScript() +
               m->GetUpperLimitGapMin() + m->GetUpperLimitBaselineRiseMin() + m->GetLowerLimitGapMin() +
               m->GetLowerLimitBaselineDropMin() + m->GetStretchStackTopShiftUp() +
               m->GetStretchStackBottomShiftDown() + m->GetStretchStackGapAboveMin() +
               m->GetStretchStackGapBelowMin() + m->GetFractionRuleThickness() +
               m->GetSkewedFractionHorizontalGap() + m->GetSkewedFractionVerticalGap() +
               m->GetOverbarVerticalGap() + m->GetOverbarRuleThickness() + m->GetOverbarExtraAscender() +
               m->GetUnderbarVerticalGap() + m->GetUnderbarRuleThickness() + m->GetUnderbarExtraDescender() +
               m->GetRadicalRuleThickness() + m->GetRadicalExtraAscender() + m->GetRadicalKernBeforeDegree() +
               m->GetRadicalKernAfterDegree() + m->GetRadicalDegreeBottomRaisePercent();
  // These eight exist in the MATH table in two forms, for normal and for display style; the flag
  // picks one.
  for (const bool d : {false, true}) {
    sum += m->GetStackTopShiftUp(d) + m->GetStackBottomShiftDown(d) + m->GetStackGapMin(d) +
           m->GetFractionNumeratorShiftUp(d) + m->GetFractionDenominatorShiftDown(d) +
           m->GetFractionNumeratorGapMin(d) + m->GetFractionDenominatorGapMin(d) +
           m->GetRadicalVerticalGap(d);
  }
  for (uint32_t g = 0; g < f.glyphs; ++g) {
    const uint16_t glyph = static_cast<uint16_t>(g);
    sum += m->GetItalicsCorrection(glyph) + m->GetTopAccentAttachment(glyph) +
           (m->IsExtendedShape(glyph) ? 1 : 0);
  }
  return sum;
}

void EngineQueries(benchmark::State& state) {
  Fixture& f = FixtureOf(static_cast<int>(state.range(0)));
  // One pass before the counter is read, so that anything set up on first use is not counted as an
  // allocation per call.
  OurQueries(f);
  const uint64_t before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(OurQueries(f));
  // Calls in one pass: three per glyph and the 56 constants, so 3,056 for a font of 1,000 glyphs.
  // The 56 has to follow OurQueries if a constant is added or removed there.
  state.counters["allocs/call"] =
      double(g_allocations.load() - before) / (double(f.glyphs * 3 + 56) * double(state.iterations()));
  state.SetLabel(kFonts[state.range(0)]);
}

void HarfBuzzQueries(benchmark::State& state) {
  Fixture& f = FixtureOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int64_t sum = 0;
    // The constants of the enumeration are consecutive, so counting from the first to the last
    // reaches all 56 of them, display style forms included.
    for (int c = HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN;
         c <= HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT; ++c) {
      sum += hb_ot_math_get_constant(f.hbFont, static_cast<hb_ot_math_constant_t>(c));
    }
    for (uint32_t g = 0; g < f.glyphs; ++g) {
      sum += hb_ot_math_get_glyph_italics_correction(f.hbFont, g) +
             hb_ot_math_get_glyph_top_accent_attachment(f.hbFont, g) +
             hb_ot_math_is_glyph_extended_shape(f.face, g);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetLabel(kFonts[state.range(0)]);
}

void EngineConstructions(benchmark::State& state) {
  Fixture& f = FixtureOf(static_cast<int>(state.range(0)));
  // One set of buffers for all calls, so that the caller adds no allocations of its own to the
  // count; 256 is the capacity passed along with them.
  uint16_t parts[256];
  double offsets[256], box[4], italic;
  auto run = [&] {
    uint64_t sum = 0;
    for (const auto& [glyph, vertical] : f.covered) {
      for (int i = 0; i < 20; ++i) {
        sum += f.math->GetGlyphConstruction(glyph, vertical, Sizes(i), 256, parts, offsets, box, italic);
      }
    }
    return sum;
  };
  run();  // the outline boxes of fonts without glyf headers are measured once
  const uint64_t before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(run());
  // A pass makes 20 calls per covered entry, one for each size; 300 entries would make 6,000.
  state.counters["allocs/call"] =
      double(g_allocations.load() - before) / (double(f.covered.size() * 20) * double(state.iterations()));
  state.SetLabel(kFonts[state.range(0)]);
}

void HarfBuzzConstructions(benchmark::State& state) {
  Fixture& f = FixtureOf(static_cast<int>(state.range(0)));
  hb_ot_math_glyph_variant_t variants[64];
  hb_ot_math_glyph_part_t parts[64];
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const auto& [glyph, vertical] : f.covered) {
      const hb_direction_t d = vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR;
      // The HarfBuzz calls take no target size and return the same lists each time. The repetition
      // matches the number of constructions the engine is asked for.
      for (int i = 0; i < 20; ++i) {
        // The counts go in as the room in the arrays and come back as the entries written, so they
        // must be set again before each pair of calls; otherwise a glyph with two variants would
        // leave room for two in the next one. The return value is the total number, even if it
        // exceeds the room.
        unsigned variantCount = 64, partCount = 64;
        hb_position_t italic = 0;
        sum += hb_ot_math_get_glyph_variants(f.hbFont, glyph, d, 0, &variantCount, variants);
        sum += hb_ot_math_get_glyph_assembly(f.hbFont, glyph, d, 0, &partCount, parts, &italic);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetLabel(kFonts[state.range(0)]);
}

}  // namespace

// Arguments 0 and 1 pick the font from kFonts, in the same order for both readers, so rows with
// equal arguments belong together.
BENCHMARK(EngineQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(HarfBuzzQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineConstructions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(HarfBuzzConstructions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
