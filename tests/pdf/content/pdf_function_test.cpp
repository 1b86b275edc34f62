#include "engine/pdf/content/colour/pdf_function.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/common/engine_error.h"
#include "tests/pdf/content/function_test_util.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CFunctionObjects;
using Test::Evaluate;
using Testing::ErrorOf;

// A stream object with `entries` and binary `data`.
std::string Stream(const std::string& entries, const std::string& data) {
  return "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

TEST(PDFFunctionTest, CreateTakesEachTypeOnlyInItsOwnObjectKind) {
  const struct {
    const char* text;
    int type;  // -1: none
  } cases[] = {
      {"/Identity", 1},
      {"/Other", -1},
      {"5", -1},
      {"[/Identity]", -1},
      {"<< /FunctionType 2 /Domain [0 1] >>", 2},
      {"<< /FunctionType 3 /Domain [0 1] /Functions [] >>", 3},
      {"<< /FunctionType 0 /Domain [0 1] >>", -1},
      {"<< /FunctionType 4 /Domain [0 1] >>", -1},
      {"<< /Domain [0 1] >>", -1},
      {"<< /FunctionType 2 >>\nstream\nx\nendstream", -1},
      {"<< /FunctionType 3 >>\nstream\nx\nendstream", -1},
      {"<< /FunctionType 4 /Domain [0 1] >>\nstream\n{ 1 }\nendstream", 4},
      {"<< /FunctionType 4 >>\nstream\nno program\nendstream", 4},
      {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>\nstream\nab\nendstream",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(c.text);
    EXPECT_EQ(function ? function->GetType() : -1, c.type);
  }
  EXPECT_EQ(CPDFFunction::Create(nullptr), nullptr);
}

TEST(PDFFunctionTest, IdentityCopiesItsInputs) {
  CFunctionObjects objects;
  CPDFFunction::Ptr identity = objects.Function("/Identity");
  EXPECT_EQ(Evaluate(*identity, {0.25f, 3}), (std::vector<float>{0.25f, 3}));
  bool ok = true;
  EXPECT_TRUE(Evaluate(*identity, {}, &ok).empty());
  EXPECT_FALSE(ok);
}

TEST(PDFFunctionTest, ExponentialInterpolatesBetweenC0AndC1) {
  const struct {
    const char* text;
    float x;
    std::vector<float> expected;
  } cases[] = {
      {"<< /FunctionType 2 /Domain [0 1] /N 3 >>", 0.5f, {0.125f}},
      {"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0.5] /C1 [0 1 0.5] /N 1 >>", 0.25f, {0.75f, 0.25f, 0.5f}},
      // Inputs are clamped to the Domain, outputs to the Range.
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [4] /N 1 >>", 2.0f, {4}},
      {"<< /FunctionType 2 /Domain [0 1] /Range [0 2] /C0 [0] /C1 [4] /N 1 >>", 0.75f, {2}},
      // A negative x to a fractional power has no value: C0.
      {"<< /FunctionType 2 /Domain [-1 1] /C0 [0.2] /C1 [1] /N 0.5 >>", -1.0f, {0.2f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(c.text);
    ASSERT_TRUE(function);
    bool ok = false;
    const std::vector<float> out = Evaluate(*function, {c.x}, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]);
  }
}

// C0 and C1 that are no arrays, or arrays of different sizes, tell no colour: the function is not
// made (and counts as a failure), rather than cut to the shorter end.
TEST(PDFFunctionTest, ExponentialsWithoutMatchingC0AndC1AreRefused) {
  const char* refused[] = {
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1] /N 2 >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 (x) /N 1 >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 0 /C1 [1] /N 1 >>",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    CFunctionObjects objects;
    const uint64_t failures = CPDFFunction::FailureCount();
    EXPECT_FALSE(objects.Function(text));
    EXPECT_EQ(CPDFFunction::FailureCount(), failures + 1);
  }
  // A missing C0 or C1 takes its default of one value.
  CFunctionObjects objects;
  CPDFFunction::Ptr one = objects.Function("<< /FunctionType 2 /Domain [0 1] /C1 [4] /N 1 >>");
  ASSERT_TRUE(one);
  EXPECT_EQ(Evaluate(*one, {0.5f}), (std::vector<float>{2}));
  EXPECT_TRUE(one->GivesComponents(1));
  EXPECT_FALSE(one->GivesComponents(3));
}

TEST(PDFFunctionTest, EvaluationFailsOnWrongInputsAndShortArrays) {
  const struct {
    const char* text;
    std::vector<float> inputs;
  } cases[] = {
      {"<< /FunctionType 2 /Domain [0 1] /N 1 >>", {0.5f, 0.5f}},
      {"<< /FunctionType 2 /Domain [0 1] /N 1 >>", {}},
      {"<< /FunctionType 2 /Domain [0] /N 1 >>", {0.5f}},
      {"<< /FunctionType 2 /N 1 >>", {0.5f}},
      {"<< /FunctionType 3 /Domain [0 1] /Functions [] /Encode [] >>", {0.5f}},
      {"<< /FunctionType 3 /Domain [0] /Functions [<< /FunctionType 2 /Domain [0 1] >>] /Encode [0 1] >>",
       {0.5f}},
      {"<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] >> "
       "<< /FunctionType 2 /Domain [0 1] >>] /Encode [0 1 0 1] >>",
       {0.5f}},
      {"<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] >> "
       "<< /FunctionType 2 /Domain [0 1] >>] /Bounds [0.5] /Encode [0 1 0] >>",
       {0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(c.text);
    ASSERT_TRUE(function);
    tq_array<float> out;
    out.Append(42.0f);
    EXPECT_FALSE(function->Evaluate(c.inputs.data(), static_cast<uint32_t>(c.inputs.size()), out));
    ASSERT_EQ(out.Count(), 1u) << "outputs untouched";
    EXPECT_EQ(out[0], 42.0f);
  }
}

TEST(PDFFunctionTest, SampledInterpolatesTheTable) {
  const std::string twoByTwo = std::string("\x00\x40\x80\xFF", 4);
  const struct {
    std::string text;
    std::vector<float> inputs;
    std::vector<float> expected;
  } cases[] = {
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8",
              std::string("\x00\xFF", 2)),
       {0.25f},
       {0.25f}},
      // Without a Range there are no outputs.
      {Stream("/FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2)),
       {0.25f},
       {}},
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [1] /BitsPerSample 32", "\xFF\xFF\xFF\xFF"),
       {0.5f},
       {1.0f}},
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 9] /Decode [7 7] /Size [2] /BitsPerSample 8", "ab"),
       {0.3f},
       {7}},
      // Decode maps, Encode picks the samples, the Range clamps.
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 10] /Decode [0 20] /Size [2] /BitsPerSample 8",
              std::string("\x00\xFF", 2)),
       {0.25f},
       {5}},
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Encode [1 0] /Size [2] /BitsPerSample 8",
              std::string("\x00\xFF", 2)),
       {0.25f},
       {0.75f}},
      // Two inputs, input 0 varying fastest: corners 0, 64/255, 128/255, 1.
      {Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", twoByTwo),
       {0.5f, 0.5f},
       {(0 + 64 + 128 + 255) / 4.0f / 255.0f}},
      {Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", twoByTwo),
       {1.0f, 0.25f},
       {(0.75f * 64 + 0.25f * 255) / 255.0f}},
      // Three inputs: sample i0 + 2·i1 + 4·i2.
      {Stream("/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [2 2 2] /BitsPerSample 8",
              std::string("\x00\x10\x20\x30\x40\x50\x60\x70", 8)),
       {1.0f, 0.0f, 1.0f},
       {0x50 / 255.0f}},
      {Stream("/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [2 2 2] /BitsPerSample 8",
              std::string("\x00\x10\x20\x30\x40\x50\x60\x70", 8)),
       {0.5f, 0.5f, 0.5f},
       {0x38 / 255.0f}},
      // A table too large to keep decoded reads its samples from the data.
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [300000] /BitsPerSample 8",
              std::string(299998, '\0') + "\x80\xFF"),
       {1.0f},
       {1.0f}},
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [300000] /BitsPerSample 8",
              std::string(299998, '\0') + "\x80"),
       {1.0f},
       {0.0f}},
      // 12 bits: 0x123 0x456 0x789.
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 12",
              "\x12\x34\x56\x78\x9A"),
       {0.5f},
       {0x456 / 4095.0f}},
      // A table cut short reads as zero bits: the last 16-bit sample is 0xAB00.
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 16", "\xFF\xFF\xAB"),
       {1.0f},
       {0xAB00 / 65535.0f}},
      // NaN and infinite inputs land on the table.
      {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8",
              std::string("\x00\xFF", 2)),
       {NAN},
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(c.text);
    ASSERT_TRUE(function);
    bool ok = false;
    const std::vector<float> out = Evaluate(*function, c.inputs, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6);
  }
}

// A row of points sharing their second input gives, bit for bit, what each point gives alone:
// inputs inside, outside and on the Domain, NaN and infinities, flipped Encode, Decode, a Range
// that clamps or covers fewer outputs, wide samples, one to many outputs, and a table too large to
// keep decoded.
TEST(PDFFunctionTest, SampledRowsEqualTheirPoints) {
  std::string wide(600 * 500, '\0');
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char>(i * 7 % 251);
  std::string many;
  for (int k = 0; k < 33; ++k) many += "0 1 ";
  const std::string cases[] = {
      Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8",
             std::string("\x00\x40\x80\xFF\x10\x20\x30\x40\x50\x60\x70\x80", 12)),
      Stream("/FunctionType 0 /Domain [-2 3 1 5] /Range [0 0.7 0.2 1] /Encode [2 0 0 3] /Decode [0 2 -1 1] "
             "/Size [3 4] /BitsPerSample 16",
             std::string(48, '\x5A') + std::string(48, '\xC3')),
      Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1] /Decode [0 1 0.5 0.5] /Size [3 2] "
             "/BitsPerSample 4",
             "\x12\x34\x56\x78\x9A\xBC"),
      Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1] /Size [600 500] /BitsPerSample 8", wide),
      // One, four and many outputs (the quick row paths are chosen by the output count).
      Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0.1 0.9] /Size [2 2] /BitsPerSample 8",
             std::string("\x00\x40\xF0\xFF", 4)),
      Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 0.5 0 1] /Decode [0 1 1 0 0 1 0.3 0.3] "
             "/Size [2 2] /BitsPerSample 8",
             wide.substr(0, 16)),
      Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [" + many + "] /Size [2 2] /BitsPerSample 8",
             wide.substr(0, 4 * 33)),
      // Nothing to evaluate: no points are written.
      Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", ""),
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> xs = {-3, 0, 0.1f, 0.25f, 0.5f, 0.77f, 1, 2.5f, 7, NAN, inf, -inf};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 120));
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(text);
    ASSERT_TRUE(function);
    ASSERT_EQ(function->GetType(), 0);
    auto& sampled = static_cast<CPDFFunctionSampled&>(*function);
    const uint32_t n = sampled.GetOutputCount();
    for (float y : {0.0f, 0.3f, 1.0f, 4.2f, -1.0f, NAN}) {
      std::vector<float> row(xs.size() * n, -99.0f);
      bool rowOk = sampled.EvaluateRow(xs.data(), static_cast<uint32_t>(xs.size()), y, row.data());
      for (size_t i = 0; i < xs.size(); ++i) {
        bool ok = false;
        const std::vector<float> point = Evaluate(sampled, {xs[i], y}, &ok);
        EXPECT_EQ(rowOk, ok);
        if (!ok) continue;
        ASSERT_EQ(point.size(), n);
        EXPECT_EQ(0, std::memcmp(point.data(), row.data() + i * n, n * sizeof(float)))
            << "x " << xs[i] << ", y " << y;
      }
      if (!rowOk) {
        EXPECT_EQ(row, std::vector<float>(row.size(), -99.0f));
      }
    }
  }
  // One input: no rows.
  CFunctionObjects objects;
  CPDFFunction::Ptr one = objects.Function(Stream(
      "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2)));
  float out[4] = {};
  EXPECT_FALSE(static_cast<CPDFFunctionSampled&>(*one).EvaluateRow(xs.data(), 1, 0.5f, out));
}

TEST(PDFFunctionTest, SampledFunctionsThatCannotBeEvaluated) {
  const struct {
    std::string entries;
    std::string data;
    bool created;
  } cases[] = {
      {"/BitsPerSample 3 /Domain [0 1] /Range [0 1] /Size [2]", "ab", true},
      {"/BitsPerSample 64 /Domain [0 1] /Range [0 1] /Size [2]", "abcdefghijklmnop", true},
      {"/Domain [0 1] /Range [0 1] /Size [2]", "ab", true},
      {"/BitsPerSample 8 /Domain [0 1] /Range [0 1] /Size [2]", "", true},
      {"/BitsPerSample 8 /Domain [0 1] /Range [0 1] /Size [0]", "ab", true},
      {"/BitsPerSample 8 /Domain [0 1] /Range [0 1]", "ab", true},
      // More than 8 inputs, and tables above 64 MiB, are refused.
      {"/BitsPerSample 8 /Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] /Range [0 1] /Size [2 2 2 2 2 2 2 2 "
       "2]",
       "ab", false},
      {"/BitsPerSample 32 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [65535 65535 65535]", "abcd", false},
      {"/BitsPerSample 8 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [4096 4097]", "abcd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(Stream("/FunctionType 0 " + c.entries, c.data));
    ASSERT_EQ(static_cast<bool>(function), c.created);
    if (!function) continue;
    bool ok = true;
    Evaluate(*function, {0.5f}, &ok);
    EXPECT_FALSE(ok);
  }
  // Eight inputs are fine: the 2^8 corners of a table of 1s.
  CFunctionObjects objects;
  CPDFFunction::Ptr eight = objects.Function(
      Stream("/FunctionType 0 /BitsPerSample 8 /Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] /Range [0 1] "
             "/Size [2 2 2 2 2 2 2 2]",
             std::string(256, '\xFF')));
  ASSERT_TRUE(eight);
  EXPECT_EQ(Evaluate(*eight, std::vector<float>(8, 0.3f)), (std::vector<float>{1.0f}));
}

TEST(PDFFunctionTest, StitchingPicksTheSegment) {
  // Two segments: x itself below 0.5, then 10 + x.
  const std::string twoSegments =
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [11] /N 1 >>] >>";
  const struct {
    std::string text;
    float x;
    std::vector<float> expected;
  } cases[] = {
      {twoSegments, 0.25f, {0.5f}},
      {twoSegments, 0.4999f, {0.9998f}},
      // A value equal to a bound belongs to the segment above it.
      {twoSegments, 0.5f, {10}},
      {twoSegments, 0.75f, {10.5f}},
      // A zero-width segment takes the first Encode value.
      {"<< /FunctionType 3 /Domain [0 1] /Bounds [1] /Encode [0 1 0.3 0.6] /Functions ["
       "<< /FunctionType 2 /Domain [0 1] >> << /FunctionType 2 /Domain [0 1] /C0 [5] /C1 [6] >>] >>",
       1.0f,
       {5.3f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(c.text);
    ASSERT_TRUE(function);
    bool ok = false;
    const std::vector<float> out = Evaluate(*function, {c.x}, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-5);
  }
}

// A segment whose subfunction is missing, of another output count or failing has no value:
// evaluation there fails and leaves the outputs, while the other segments keep their values,
// also when the first subfunction is the one that could not be made.
TEST(PDFFunctionTest, StitchingSegmentsWithoutAUsableSubfunctionFailAlone) {
  const std::string calculatorError =
      "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>\nstream\n{ dup 0.7 gt { pop 1 } { add } ifelse "
      "}\nendstream";
  const struct {
    std::string functions;
    std::string range;
    float x;
    std::vector<float> expected;  // empty: evaluation fails
  } cases[] = {
      // Of another output count: dropped.
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] >> << /FunctionType 2 /Domain [0 1] >>",
       "/Range [0 1]",
       0.25f,
       {}},
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] >> << /FunctionType 2 /Domain [0 1] >>",
       "/Range [0 1]",
       0.75f,
       {0.5f}},
      // Not a function at all, first: without a Range the second one gives the output count.
      {"<< /FunctionType 9 >> << /FunctionType 2 /Domain [0 1] /C0 [0 10] /C1 [1 11] >>", "", 0.25f, {}},
      // A readable but invalid first one (C1 a string) does not fix the output count at 1.
      {"<< /FunctionType 2 /Domain [0 1] /C0 [5] /C1 (x) >> << /FunctionType 2 /Domain [0 1] /C0 [0 10] /C1 "
       "[1 11] >>",
       "",
       0.75f,
       {0.5f, 10.5f}},
      {"<< /FunctionType 9 >> << /FunctionType 2 /Domain [0 1] /C0 [0 10] /C1 [1 11] >>",
       "",
       0.75f,
       {0.5f, 10.5f}},
      // A calculator program that fails for some inputs.
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] >> 6 0 R", "/Range [0 1]", 0.75f, {}},
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] >> 6 0 R", "/Range [0 1]", 0.25f, {0.5f}},
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] >> 6 0 R", "/Range [0 1]", 1.0f, {1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.functions + " at " + std::to_string(c.x));
    CFunctionObjects objects;
    objects.ParseIndirect(6, calculatorError);
    CPDFFunction::Ptr function =
        objects.Function("<< /FunctionType 3 /Domain [0 1] " + c.range +
                         " /Bounds [0.5] /Encode [0 1 0 1] /Functions [" + c.functions + "] >>");
    ASSERT_TRUE(function);
    tq_array<float> out;
    out.Append(42.0f);
    const bool ok = function->Evaluate(&c.x, 1, out);
    EXPECT_EQ(ok, !c.expected.empty());
    if (!ok) {
      ASSERT_EQ(out.Count(), 1u) << "outputs untouched";
      EXPECT_EQ(out[0], 42.0f);
      continue;
    }
    ASSERT_EQ(out.Count(), c.expected.size());
    for (uint32_t i = 0; i < out.Count(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-5);
  }
}

TEST(PDFFunctionTest, StitchingTreesThatContainThemselvesOrGrowTooLargeAreRefused) {
  const TQ::Testing::TimeBound start;
  {
    CFunctionObjects objects;
    IObject* self =
        objects.ParseIndirect(1, "<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [1 0 R] >>");
    EXPECT_EQ(CPDFFunction::Create(self), nullptr);
  }
  {
    CFunctionObjects objects;
    IObject* a =
        objects.ParseIndirect(1, "<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [2 0 R] >>");
    objects.ParseIndirect(2, "<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [1 0 R] >>");
    EXPECT_EQ(CPDFFunction::Create(a), nullptr);
  }
  // A chain as deep as the cap is built; one more level is refused.
  auto chain = [](CFunctionObjects& objects, uint32_t levels) {
    objects.ParseIndirect(levels + 1, "<< /FunctionType 2 /Domain [0 1] >>");
    IObject* top = nullptr;
    for (uint32_t i = levels; i >= 1; --i) {
      top = objects.ParseIndirect(i, "<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [" +
                                         std::to_string(i + 1) + " 0 R] >>");
    }
    return top;
  };
  {
    CFunctionObjects objects;
    CPDFFunction::Ptr function(CPDFFunction::Create(chain(objects, CPDFFunction::kMaxNesting)));
    ASSERT_TRUE(function);
    EXPECT_EQ(Evaluate(*function, {0.5f}), (std::vector<float>{0.5f}));
  }
  {
    CFunctionObjects objects;
    EXPECT_EQ(CPDFFunction::Create(chain(objects, CPDFFunction::kMaxNesting + 1)), nullptr);
  }
  // Shared subfunctions two to a level: 2^40 leaves, refused by the count.
  {
    CFunctionObjects objects;
    objects.ParseIndirect(41, "<< /FunctionType 2 /Domain [0 1] >>");
    IObject* top = nullptr;
    for (uint32_t i = 40; i >= 1; --i) {
      const std::string next = std::to_string(i + 1) + " 0 R";
      top = objects.ParseIndirect(
          i, "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" + next + " " +
                 next + "] >>");
    }
    EXPECT_EQ(CPDFFunction::Create(top), nullptr);
  }
  EXPECT_TRUE(start.Within(2)) << start.Describe();
}

TEST(PDFFunctionTest, CalculatorFunctionsGiveTheirRangesOutputs) {
  const struct {
    const char* entries;
    const char* program;
    std::vector<float> inputs;
    std::vector<float> expected;
  } cases[] = {
      {"/Domain [0 10]", "{ 2 mul }", {3}, {6}},
      // Without a Range the stack is the output, however many values it holds.
      {"/Domain [0 1]", "{ pop 1 2 }", {0.5f}, {1, 2}},
      {"/Domain [0 1]", "{ pop }", {0.5f}, {}},
      // With one, exactly its n values: the topmost, 0 for missing ones, clamped.
      {"/Domain [0 1] /Range [0 10 0 10]", "{ pop 1 2 3 }", {0.5f}, {2, 3}},
      {"/Domain [0 1] /Range [0 10 0 10 0 10]", "{ pop 4 }", {0.5f}, {0, 0, 4}},
      {"/Domain [0 1] /Range [0 1 -1 0]", "{ pop 5 5 }", {0.5f}, {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    CFunctionObjects objects;
    CPDFFunction::Ptr function = objects.Function(std::string("<< /FunctionType 4 ") + c.entries +
                                                  " >>\nstream\n" + c.program + "\nendstream");
    ASSERT_TRUE(function);
    EXPECT_EQ(Evaluate(*function, c.inputs), c.expected);
  }
}

// A program that is missing, or fails for these inputs, makes the evaluation fail without
// raising, the outputs left as they were: the caller falls back as for any other function.
TEST(PDFFunctionTest, CalculatorFunctionsThatCannotRunFail) {
  const struct {
    const char* program;
    std::vector<float> inputs;
  } cases[] = {
      {"no program", {0.5f}},
      {"", {0.5f}},
      {"{ 2 mul }", {}},
      {"{ exch }", {0.5f}},
      {"{ dup 0.5 gt { 1 0 0 } { add } ifelse }", {0.2f}},
      {"{ pop 0 0 idiv }", {0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    CFunctionObjects objects;
    CPDFFunction::Ptr function =
        objects.Function(std::string("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] >>\nstream\n") +
                         c.program + "\nendstream");
    ASSERT_TRUE(function);
    tq_array<float> out;
    out.Append(42.0f);
    bool ok = true;
    EXPECT_EQ(ErrorOf([&] {
                ok = function->Evaluate(c.inputs.data(), static_cast<uint32_t>(c.inputs.size()), out);
              }),
              0);
    EXPECT_FALSE(ok);
    ASSERT_EQ(out.Count(), 1u);
    EXPECT_EQ(out[0], 42.0f);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
