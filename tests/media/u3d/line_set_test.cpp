/*
 * Checks how line sets are decoded, first by their results and then by their limits. One geometry
 * stored in a plain and a coded file must come out the same; hand-built declarations and
 * continuations then probe counts, indices and memory. A declaration only sets the counts, and
 * continuation blocks deliver the positions and lines, so a declaration alone must leave the
 * arrays empty. LineSetOf fetches the decoder from the reader, which has to outlive the pointer.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/media/u3d/file_reader.h"
#include "engine/media/u3d/line_set_decoder.h"
#include "tests/common/engine_error.h"
#include "tests/media/u3d/u3d_test_files.h"
#include "tests/common/cpu_time.h"

namespace TQ::U3D {
namespace {

using Testing::Block;
using Testing::Bytes;
using Testing::ErrorOf;
using Testing::FixtureBytes;
using Testing::Header;
using Testing::Name;
using Testing::StreamOf;
using Testing::U32;

// Null covers three cases: the name is unknown, chain index 0 has no decoder, or it holds another
// kind of decoder.
CLineSetDecoder* LineSetOf(CFileReader& reader, const char16_t* name) {
  CPalette* p = reader.GetPalette(1);
  const int32_t index = p->Find(name);
  if (index < 0) return nullptr;
  auto* chain = static_cast<CDecoderChain*>(p->PeekAt(static_cast<uint32_t>(index)));
  return chain ? dynamic_cast<CLineSetDecoder*>(chain->GetAt(0)) : nullptr;
}

// What make_u3d_fixtures.py writes in both codings: five positions, each from an earlier one,
// five lines, one new normal per position (a quarter step from the prediction), diffuse colours
// and one texture layer on the lines of shading 1.
struct Expected {
  std::vector<std::array<float, 3>> positions{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {-1, 3, 4}, {-1, -2, 4}};
  // Each pair holds position indices, the earlier one first. Lines are grouped by their second
  // position: position 2 brings both {1, 2} and {0, 2}.
  std::vector<std::array<uint32_t, 2>> lines{{0, 1}, {1, 2}, {0, 2}, {2, 3}, {3, 4}};
};

TEST(U3DLineSet, PlainAndCodedFilesDecodeToTheSameGeometry) {
  std::vector<float> normalsSeen, diffuseSeen, texturesSeen;
  for (const char* file : {"lines_plain", "lines_coded"}) {
    SCOPED_TRACE(file);
    ISmartPtr<CMemoryStream> stream = StreamOf(FixtureBytes(file));
    CFileReader reader;
    reader.LoadScene(stream.Get());
    // The comparison goes through std::string because == on two char pointers would compare
    // addresses.
    EXPECT_EQ(reader.GetProfile(), std::string(file) == "lines_plain" ? 0x4u : 0u);
    CLineSetDecoder* decoder = LineSetOf(reader, u"Lines");
    ASSERT_NE(decoder, nullptr);
    EXPECT_NE(reader.GetSceneGraph()->GetPalette(PaletteModels)->Find(u"Lines"), -1);
    CAuthorLineSet* g = decoder->GetGeometry();
    ASSERT_NE(g, nullptr);
    const Expected expected;
    ASSERT_EQ(decoder->GetDecodedLineCount(), expected.lines.size());
    for (size_t p = 0; p < expected.positions.size(); ++p)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(g->positions[3 * p + k], expected.positions[p][k]) << p;
    for (size_t l = 0; l < expected.lines.size(); ++l) {
      EXPECT_EQ(g->linePositions[2 * l], expected.lines[l][0]);
      EXPECT_EQ(g->linePositions[2 * l + 1], expected.lines[l][1]);
    }
    EXPECT_EQ(g->lineShadings, (tq_vector<uint32_t>{0, 1, 1, 0, 1}));
    ASSERT_EQ(g->shadings.size(), 2u);
    EXPECT_EQ(g->shadings[0].flags, ShadingNormals);
    EXPECT_EQ(g->shadings[1].flags, ShadingNormals | ShadingDiffuse);
    EXPECT_EQ(g->shadings[1].layerCount, 1u);
    EXPECT_EQ(g->shadings[1].dimensions[0], 2u);
    EXPECT_EQ(g->shadings[1].originalShading, 7u);
    // Both ends of a line take the normal its second position added.
    EXPECT_EQ(g->lineNormals[2 * 3], 3u);
    EXPECT_EQ(g->lineNormals[2 * 3 + 1], 3u);
    // The second end of a coloured line repeats the colour of the first.
    EXPECT_EQ(g->lineDiffuse[2 * 1], g->lineDiffuse[2 * 1 + 1]);
    // Line set links: position 2 is used by lines 1, 2 and 3, joined to 1, 0 and 3.
    EXPECT_EQ(decoder->GetLinesAt(2), (tq_vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(decoder->GetJoinedAt(2), (tq_vector<uint32_t>{3, 0, 1}));
    // Position 1's normal: (0, 1, −1) quarter steps from nothing.
    EXPECT_EQ(g->normals[3], 0.0f);
    EXPECT_EQ(g->normals[4], 0.25f);
    EXPECT_EQ(g->normals[5], -0.25f);
    if (normalsSeen.empty()) {
      normalsSeen.assign(g->normals.begin(), g->normals.begin() + 15);
      diffuseSeen.assign(g->diffuse.begin(), g->diffuse.begin() + 12);
      texturesSeen.assign(g->textureCoordinates.begin(), g->textureCoordinates.begin() + 24);
    } else {
      EXPECT_EQ(std::vector<float>(g->normals.begin(), g->normals.begin() + 15), normalsSeen);
      EXPECT_EQ(std::vector<float>(g->diffuse.begin(), g->diffuse.begin() + 12), diffuseSeen);
      EXPECT_EQ(std::vector<float>(g->textureCoordinates.begin(), g->textureCoordinates.begin() + 24),
                texturesSeen);
    }
  }
  // Line 1 at position 1 sees line 0 there, which has no colour: its colour is the step alone.
  EXPECT_FLOAT_EQ(diffuseSeen[0], 1.0f / 64);
  EXPECT_FLOAT_EQ(diffuseSeen[3], 1.0f);
  // Line 4 from position 3 predicts from line 3 only (shading 0): again the step alone.
  EXPECT_FLOAT_EQ(diffuseSeen[8], 4.0f / 64);
}

// Two positions are declared whatever the arguments, and the index tests rely on that. Shading
// bytes go directly after the seven counts, so a declaration that is meant to load needs as many
// as shadingCount asks for.
Bytes Declaration(uint32_t lines, uint32_t normals, const Bytes& shadings = {}, uint32_t shadingCount = 0) {
  Bytes d = Name("L") + U32(0) + U32(0) + U32(lines) + U32(2) + U32(normals) + U32(0) + U32(0) + U32(0) +
            U32(shadingCount) + shadings + Bytes(12, '\0');
  for (int i = 0; i < 5; ++i) d += U32(0x3F800000);
  return d + Bytes(12, '\0') + Bytes(64, '\0');  // room that the counts may claim
}

TEST(U3DLineSet, DeclarationCounts) {
  {
    ISmartPtr<CMemoryStream> stream = StreamOf(Header(0x4) + Block(0xFFFFFF37, Declaration(3, 2)));
    CFileReader reader;
    reader.LoadScene(stream.Get());
    CAuthorLineSet* g = LineSetOf(reader, u"L")->GetGeometry();
    // Two normals for three lines are raised to one per line end.
    EXPECT_EQ(g->GetCounts().normals, 6u);
    // Nothing is decoded without continuations, and nothing is sized for it.
    EXPECT_TRUE(g->normals.empty());
    EXPECT_TRUE(g->lineNormals.empty());
    EXPECT_TRUE(g->positions.empty());
  }
  struct Case {
    const char* what;
    Bytes declaration;
    EngineErrorCode error;
  };
  // Apart from its name, the block of the second case holds 144 bytes, or 1,152 bits, too few for
  // 100,000 lines at even one bit each. A shading is its flags, its layer count, one word of
  // dimensions per layer and a last word, so eight layers add 32 bytes. Nine layers give
  // ErrorInvalidParam, not the format error of a count the data cannot cover.
  const Case cases[] = {
      {"nine texture layers", Declaration(1, 0, U32(0) + U32(9), 1), ErrorInvalidParam},
      {"more lines than bits", Declaration(100000, 0), ErrorInvalidFormat},
      {"eight texture layers", Declaration(1, 0, U32(0) + U32(8) + Bytes(32, '\0') + U32(0), 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<CMemoryStream> stream = StreamOf(Header(0x4) + Block(0xFFFFFF37, c.declaration));
    CFileReader reader;
    EXPECT_EQ(ErrorOf([&] { reader.LoadScene(stream.Get()); }), c.error);
  }
}

// Lines, positions, normals, diffuse and specular colours, texture coordinates, shadings.
Bytes DeclarationOf(const std::array<uint32_t, 7>& counts, size_t room) {
  // No shading records are written, whatever the seventh count says; a non-zero count finds only
  // the fixed fields and the zero-filled room behind it.
  Bytes d = Name("L") + U32(0) + U32(0);
  for (uint32_t c : counts) d += U32(c);
  d += Bytes(12, '\0');
  for (int i = 0; i < 5; ++i) d += U32(0x3F800000);
  return d + Bytes(12, '\0') + Bytes(room, '\0');
}

// This is a high-water mark for the whole process and never falls, in kilobytes on Linux. The
// difference between two calls shows only growth beyond the earlier peak.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(U3DLineSet, ClaimedCountsCostOnlyWhatIsDecoded) {
  // 128 KB of data lets each count claim a million elements; none of them is there.
  constexpr uint32_t kMillion = 1000000;
  // 128 * 1024 * 8 = 1,048,576 bits, just enough for a million elements at one bit each. With much
  // less room the declarations would be refused and the test would say nothing about memory.
  constexpr size_t kRoom = 128 * 1024;
  struct Case {
    const char* what;
    std::array<uint32_t, 7> counts;
    Bytes continuation;
    EngineErrorCode error;
  };
  // Each count is measured against the data on its own, so six claims of a million pass together.
  // Shadings need more: a record takes at least three words, so a million of them would fill 12
  // MB. The last case starts at position 999,999 when none has been decoded, and fails although
  // that index lies below the declared count.
  const Case cases[] = {
      {"lines", {kMillion, 0, 0, 0, 0, 0, 0}, {}, 0},
      {"positions", {0, kMillion, 0, 0, 0, 0, 0}, {}, 0},
      {"normals raised to one per line end", {kMillion, 0, 1, 0, 0, 0, 0}, {}, 0},
      {"diffuse colours", {kMillion, 0, 0, 1, 0, 0, 0}, {}, 0},
      {"specular colours", {kMillion, 0, 0, 0, 1, 0, 0}, {}, 0},
      {"texture coordinates", {kMillion, 0, 0, 0, 0, 1, 0}, {}, 0},
      {"everything at once", {kMillion, kMillion, kMillion, kMillion, kMillion, kMillion, 0}, {}, 0},
      {"shadings the block cannot hold", {0, 0, 0, 0, 0, 0, kMillion}, {}, ErrorInvalidFormat},
      {"a continuation far past the decoded positions",
       {0, kMillion, 0, 0, 0, 0, 0},
       U32(kMillion - 1) + U32(kMillion),
       ErrorInvalidFormat},
  };
  const long before = PeakKilobytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = Header(0x4) + Block(0xFFFFFF37, DeclarationOf(c.counts, kRoom));
    if (!c.continuation.empty()) file += Block(0xFFFFFF3F, Name("L") + U32(0) + c.continuation);
    ISmartPtr<CMemoryStream> stream = StreamOf(file);
    CFileReader reader;
    const TQ::Testing::TimeBound start;
    EXPECT_EQ(ErrorOf([&] { reader.LoadScene(stream.Get()); }), c.error);
    EXPECT_TRUE(start.Within(2)) << start.Describe();
    if (c.error == 0) {
      CLineSetDecoder* decoder = LineSetOf(reader, u"L");
      ASSERT_NE(decoder, nullptr);
      // The claimed count is kept as declared; GetDecodedLineCount tells how many lines really
      // exist.
      EXPECT_EQ(decoder->GetGeometry()->GetCounts().lines, c.counts[0]);
      EXPECT_EQ(decoder->GetDecodedLineCount(), 0u);
      // A declared position no continuation reached has no lines.
      if (c.counts[1] > 0) EXPECT_TRUE(decoder->GetLinesAt(c.counts[1] - 1).empty());
    }
  }
  EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

TEST(U3DLineSet, ContinuationIndicesAreCheckedAgainstTheirArrays) {
  // Plain continuations: position 0, then position 1 with lines.
  const Bytes position0 = U32(0) + Bytes(1, '\0') + U32(0) + U32(0) + U32(0) + U32(0) + U32(0);
  // The layout matches position0: a split position, one byte, then words of which the last is the
  // line count. A line record is four words, the second being its first position.
  auto position1 = [](uint32_t split, uint32_t lines, uint32_t first) {
    Bytes b = U32(split) + Bytes(1, '\0') + U32(1) + U32(0) + U32(0) + U32(0) + U32(lines);
    // At most two records are written, whatever the count claims; otherwise the case with
    // 0xFFFFFFFF would try to build some 64 GB of input.
    for (uint32_t i = 0; i < lines && i < 2; ++i) b += U32(0) + U32(first) + U32(0) + U32(0);
    return b;
  };
  struct Case {
    const char* what;
    Bytes continuation;
    EngineErrorCode error;
  };
  // A continuation opens with its first position and the one past its last, so 0 and 2 cover both
  // declared positions. Split and first position must lie below the position being added: for
  // position 1 that leaves only 0. One line is declared, so two already fail.
  const Case cases[] = {
      {"one line", U32(0) + U32(2) + position0 + position1(0, 1, 0), 0},
      {"end beyond the positions", U32(0) + U32(3) + position0, ErrorInvalidFormat},
      {"start after end", U32(2) + U32(1), ErrorInvalidFormat},
      {"split not before the position", U32(0) + U32(2) + position0 + position1(1, 1, 0), ErrorInvalidFormat},
      {"first position not before the position", U32(0) + U32(2) + position0 + position1(0, 1, 1),
       ErrorInvalidFormat},
      {"more lines than declared", U32(0) + U32(2) + position0 + position1(0, 2, 0), ErrorInvalidFormat},
      {"a line count of 2^32 - 1", U32(0) + U32(2) + position0 + position1(0, 0xFFFFFFFF, 0),
       ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<CMemoryStream> stream = StreamOf(Header(0x4) + Block(0xFFFFFF37, Declaration(1, 0)) +
                                               Block(0xFFFFFF3F, Name("L") + U32(0) + c.continuation));
    CFileReader reader;
    EXPECT_EQ(ErrorOf([&] { reader.LoadScene(stream.Get()); }), c.error);
    if (c.error == 0) EXPECT_EQ(LineSetOf(reader, u"L")->GetDecodedLineCount(), 1u);
  }
}

}  // namespace
}  // namespace TQ::U3D
