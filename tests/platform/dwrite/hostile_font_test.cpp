// Damaged fonts and hostile text: each ends quickly, within bounded memory, with a clear refusal or
// nothing drawn.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/dwrite/dwrite_test_util.h"

namespace TQ::Testing {
namespace {

// Runs damaged font files and awkward text through face and shaping calls and checks what the work
// costs as well as what it returns. A Python script writes the damaged files into a temporary
// folder, FaceOfFile opens them and Exercise makes the calls, while the test around it measures
// time and heap. Shaping takes two steps in a fixed order: GetGlyphs fills the clusters, glyphs
// and properties, and GetGlyphPlacements takes those arrays to give advances and offsets. The heap
// limit is 256 MiB, or 268,435,456 bytes.
constexpr int64_t kMemoryLimit = int64_t{256} << 20;

// Every query of a face: metrics, glyph metrics, indices, variants, outlines, shaping.
void Exercise(IDWriteFontFace* face) {
  // Most results below are ignored, because a damaged face may refuse any of these calls; the
  // caller judges the time and memory they take.
  DWRITE_FONT_METRICS metrics{};
  face->GetMetrics(&metrics);
  const uint32_t glyphs = face->GetGlyphCount();
  RecordingSink sink;
  // The cap bounds the work when a damaged font claims a huge glyph count, and keeps the cast to
  // 16 bits exact.
  for (uint32_t g = 0; g < glyphs && g < 4096; ++g) {
    const uint16_t glyph = static_cast<uint16_t>(g);
    DWRITE_GLYPH_METRICS gm{};
    face->GetDesignGlyphMetrics(&glyph, 1, &gm);
    // Odd glyphs are drawn sideways and every third one from glyph 1 right to left, so the first
    // five glyphs already cover all four combinations.
    face->GetGlyphRunOutline(12.0f, &glyph, nullptr, nullptr, 1, g % 2 == 1, g % 3 == 1, &sink);
    // Emptied for each glyph so that recorded points do not add up and count towards the heap
    // peak.
    sink.figures.clear();
  }
  // Two letters, a combining mark, the last valid code point and one just past the Unicode range.
  const uint32_t codes[] = {'A', 'B', 0x301, 0x10FFFF, 0x110000};
  uint16_t indices[5] = {};
  face->GetGlyphIndices(codes, 5, indices);
  TComPtr<IDWriteFontFace1> face1;
  if (SUCCEEDED(TComPtr<IDWriteFontFace>(face).As(&face1))) {
    uint16_t vertical[5] = {};
    face1->HasVerticalGlyphVariants();
    face1->GetVerticalGlyphVariants(5, indices, vertical);
  }
  TComPtr<IDWriteTextAnalyzer> analyzer;
  // A failed ASSERT leaves only this function; the calling test still goes on to its own checks.
  ASSERT_EQ(Factory()->CreateTextAnalyzer(analyzer.ReleaseAndGetAddressOf()), S_OK);
  // Seven units, among them a high and a low surrogate kept apart by a letter, so that neither
  // forms a pair.
  const std::u16string text = u"AB\u0301 \xD800x\xDC00";
  const uint32_t n = static_cast<uint32_t>(text.size());
  // Clusters and text properties go by text unit, glyph data by glyph. Room for four glyphs per
  // unit, 28 here, leaves space for characters that shape to several.
  std::vector<uint16_t> clusters(n), glyphIndices(4 * n);
  std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProps(n);
  std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProps(4 * n);
  uint32_t actual = 0;
  if (SUCCEEDED(analyzer->GetGlyphs(text.data(), n, face, false, false, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, 0, 4 * n, clusters.data(), textProps.data(), glyphIndices.data(),
                                    glyphProps.data(), &actual))) {
    // Sized by the count GetGlyphs reported, not by the larger buffers it was given.
    std::vector<float> advances(actual);
    std::vector<DWRITE_GLYPH_OFFSET> offsets(actual);
    analyzer->GetGlyphPlacements(text.data(), clusters.data(), textProps.data(), n, glyphIndices.data(),
                                 glyphProps.data(), actual, face, 12, false, false, nullptr, nullptr, nullptr,
                                 nullptr, 0, advances.data(), offsets.data());
  }
}

TEST(DWriteHostileFonts, DamagedFontsAreRefusedOrDrawNothingQuickly) {
  CTempFolder folder("dwrite-hostile");
  const ProgramResult made = RunProgram(
      {"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/platform/dwrite/make_hostile_fonts.py",
       folder.Path()});
  ASSERT_EQ(made.status, 0) << made.output;
  // Only a false in `opens` is checked; a file marked true may open or be refused. The last case
  // is an undamaged font with a face index that does not fit 16 bits: cut short, 70000 would
  // become 4464.
  const struct {
    std::string file;
    uint32_t index;
    bool opens;
  } cases[] = {
      {folder.Path() + "/truncated.ttf", 0, false},
      {folder.Path() + "/offsets.ttf", 0, true},
      {folder.Path() + "/short_hmtx.ttf", 0, true},
      {folder.Path() + "/self_composite.ttf", 0, true},
      {folder.Path() + "/long_charstring.otf", 0, true},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 70000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " face " + std::to_string(c.index));
    bool opened = false;
    int64_t peak = 0;
    const double seconds = CpuSeconds([&] {
      // The face is opened, used and released inside the measured call, so loading counts towards
      // both limits.
      peak = HeapPeak::Of([&] {
        TComPtr<IDWriteFontFace> face = FaceOfFile(c.file, c.index);
        opened = static_cast<bool>(face);
        if (face) Exercise(face.Get());
      });
    });
    EXPECT_LT(seconds, 2.0 * kSanitizerSlowdown);
    EXPECT_LT(peak, kMemoryLimit);
    if (!c.opens) EXPECT_FALSE(opened);
  }
}

TEST(DWriteHostileFonts, TheShortMetricsTableReadsAsZeroPastItsEnd) {
  CTempFolder folder("dwrite-hostile");
  ASSERT_EQ(
      RunProgram({"/usr/bin/python3",
                  std::string(TQ_SOURCE_DIR) + "/tests/platform/dwrite/make_hostile_fonts.py", folder.Path()})
          .status,
      0);
  TComPtr<IDWriteFontFace> face = FaceOfFile(folder.Path() + "/short_hmtx.ttf", 0);
  ASSERT_TRUE(face);
  const uint16_t glyphs[] = {0, 1, 2};
  DWRITE_GLYPH_METRICS metrics[3] = {};
  // The whole batch must succeed although the table has no entries for glyphs 1 and 2; their
  // advances come back as 0 instead of failing the call.
  ASSERT_EQ(face->GetDesignGlyphMetrics(glyphs, 3, metrics), S_OK);
  // Two bytes hold the first advance; nothing else is there.
  EXPECT_EQ(metrics[0].advanceWidth, 600u);
  EXPECT_EQ(metrics[1].advanceWidth, 0u);
  EXPECT_EQ(metrics[2].advanceWidth, 0u);
}

TEST(DWriteHostileText, LongMarkSequencesAndBrokenSurrogatesShapeQuickly) {
  TComPtr<IDWriteFontFace> face = FaceOfFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  ASSERT_TRUE(face);
  TComPtr<IDWriteTextAnalyzer> analyzer;
  ASSERT_EQ(Factory()->CreateTextAnalyzer(analyzer.ReleaseAndGetAddressOf()), S_OK);
  // One letter with 60,000 marks is 60,001 units, still short enough for 16-bit clusters. Work
  // that grew with the square of the marks would break the time limit.
  std::u16string marks = u"a" + std::u16string(60000, u'\u0301');
  // Repeats a lone low surrogate, a letter with a lone high one, and a valid pair. The lone high
  // surrogate is thus followed by another high one, and the valid pair by a stray low one; 1000
  // rounds give 1666 units.
  std::u16string surrogates;
  for (int i = 0; i < 1000; ++i)
    surrogates += (i % 3 == 0) ? u"\xDC00" : (i % 3 == 1) ? u"b\xD83D" : u"\xD83D\xDE00";
  for (const std::u16string& text : {marks, surrogates}) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    std::vector<uint16_t> clusters(n), glyphs(n);
    std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProps(n);
    std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProps(n);
    uint32_t actual = 0;
    HRESULT hr = S_OK;
    // Both calls count towards the time limit, the refused one included.
    const double seconds = CpuSeconds([&] {
      // Too small a buffer first: the count needed comes back.
      hr = analyzer->GetGlyphs(text.data(), n, face.Get(), false, false, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0, 1, clusters.data(), textProps.data(), glyphs.data(),
                               glyphProps.data(), &actual);
      EXPECT_EQ(hr, E_NOT_SUFFICIENT_BUFFER);
      // The arrays must hold exactly the count reported, as the second call passes it as their
      // capacity and has to succeed with it.
      glyphs.resize(actual);
      glyphProps.resize(actual);
      hr = analyzer->GetGlyphs(text.data(), n, face.Get(), false, false, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0, actual, clusters.data(), textProps.data(), glyphs.data(),
                               glyphProps.data(), &actual);
    });
    EXPECT_EQ(hr, S_OK);
    EXPECT_LT(seconds, 2.0 * kSanitizerSlowdown);
    // Cluster starts never point past the glyphs.
    for (uint16_t c : clusters) EXPECT_LT(c, actual);
  }
  // A run longer than clusters can address is refused.
  const std::u16string huge(70000, u'a');
  // Room for four glyphs is far too little for this text, yet the answer must be E_INVALIDARG: the
  // length is refused before the buffer size matters.
  std::vector<uint16_t> clusters(huge.size()), glyphs(4);
  std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProps(huge.size());
  std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProps(4);
  uint32_t actual = 0;
  EXPECT_EQ(analyzer->GetGlyphs(huge.data(), static_cast<uint32_t>(huge.size()), face.Get(), false, false,
                                nullptr, nullptr, nullptr, nullptr, nullptr, 0, 4, clusters.data(),
                                textProps.data(), glyphs.data(), glyphProps.data(), &actual),
            E_INVALIDARG);
}

// Shapers commonly give right-to-left glyphs in visual order, last letter first. Here glyph i must
// belong to letter i, and the clusters must rise 0, 1, 2.
TEST(DWriteAnalyzer, RightToLeftGlyphsComeInLogicalOrder) {
  TComPtr<IDWriteFontFace> face = FaceOfFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
  ASSERT_TRUE(face);
  TComPtr<IDWriteTextAnalyzer> analyzer;
  ASSERT_EQ(Factory()->CreateTextAnalyzer(analyzer.ReleaseAndGetAddressOf()), S_OK);
  const std::u16string text = u"\u05d0\u05d1\u05d2";  // three Hebrew letters
  uint16_t clusters[3], glyphs[8];
  DWRITE_SHAPING_TEXT_PROPERTIES textProps[3];
  DWRITE_SHAPING_GLYPH_PROPERTIES glyphProps[8];
  uint32_t actual = 0;
  ASSERT_EQ(analyzer->GetGlyphs(text.data(), 3, face.Get(), false, true, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0, 8, clusters, textProps, glyphs, glyphProps, &actual),
            S_OK);
  ASSERT_EQ(actual, 3u);
  uint16_t nominal[3];
  const uint32_t codes[] = {0x5d0, 0x5d1, 0x5d2};
  face->GetGlyphIndices(codes, 3, nominal);
  // These letters have no joining forms, so shaping must give the same glyphs as the plain
  // character lookup, in text order.
  EXPECT_EQ(std::vector<uint16_t>(glyphs, glyphs + 3), std::vector<uint16_t>(nominal, nominal + 3));
  EXPECT_EQ(std::vector<uint16_t>(clusters, clusters + 3), (std::vector<uint16_t>{0, 1, 2}));
  float advances[3];
  DWRITE_GLYPH_OFFSET offsets[3];
  ASSERT_EQ(
      analyzer->GetGlyphPlacements(text.data(), clusters, textProps, 3, glyphs, glyphProps, 3, face.Get(), 20,
                                   false, true, nullptr, nullptr, nullptr, nullptr, 0, advances, offsets),
      S_OK);
  DWRITE_FONT_METRICS m{};
  face->GetMetrics(&m);
  DWRITE_GLYPH_METRICS gm{};
  face->GetDesignGlyphMetrics(&glyphs[0], 1, &gm);
  // Advances are positive in right-to-left text too, and scale with the em size: 1024 design units
  // at 2048 per em would give 10 at size 20.
  EXPECT_NEAR(advances[0], gm.advanceWidth * 20.0 / m.designUnitsPerEm, 1e-4);
}

}  // namespace
}  // namespace TQ::Testing
