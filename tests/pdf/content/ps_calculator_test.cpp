/*
 * Runs small PostScript calculator programs through the reader and the interpreter and compares
 * the stack they leave, bottom value first, with expected floats. Tables of programs cover
 * results, saturating integers, infinities and NaN, and the two kinds of failure:
 * ErrorInvalidFormat for programs that cannot be read and ErrorInvalidParam for operand and stack
 * errors while running. Further tests hold the reader to its caps on nesting, operators, time and
 * memory. The last one runs the same programs in Ghostscript and compares the two stacks.
 */
#include "engine/pdf/content/colour/ps_calculator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/pdf/content/function_test_util.h"

namespace TQ {
namespace PDF {
namespace {

using Test::RunProgram;
using Testing::ErrorOf;

// The inputs are pushed before the program starts, so a program that does not use its input has to
// pop it or find it at the bottom of the result.
struct Case {
  const char* program;
  std::vector<float> inputs;
  std::vector<float> expected;
};

// A failed ASSERT leaves just this function, so the caller's loop goes on with the next program.
void ExpectStack(const Case& c) {
  SCOPED_TRACE(c.program);
  std::vector<float> out;
  ASSERT_EQ(ErrorOf([&] { out = RunProgram(c.program, c.inputs); }), 0);
  // Guards the loop below, which indexes both vectors by the size of one.
  ASSERT_EQ(out.size(), c.expected.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "value " << i;
}

TEST(PSCalculatorTest, ReadsAndRunsPrograms) {
  // Some results worked out: 3 1 roll turns 1 2 3 into 3 1 2, and 3 7 roll does the same because 7
  // mod 3 is 1. As a float 16777217 would round to 16777216 and the difference would be 0, not 1.
  // 65535 * 32767 is 2147385345, which still fits 32 bits and leaves 1 after the subtraction.
  const Case cases[] = {
      {"{ pop 2 3 add }", {0.7f}, {5}},
      {"{ pop 1}", {0.7f}, {1}},
      {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.7f}, {1}},
      {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.3f}, {0}},
      {"{ 3 1 roll }", {1, 2, 3}, {3, 1, 2}},
      {"{ 3 -1 roll }", {1, 2, 3}, {2, 3, 1}},
      {"{ 0 1 roll }", {1, 2, 3}, {1, 2, 3}},
      {"{ 3 7 roll }", {1, 2, 3}, {3, 1, 2}},
      // Words are told apart by a few letters; unknown words and stray characters are skipped.
      {"{ cvr }", {0.7f}, {0.7f}},
      {"{ abcd 2 }", {-3}, {3, 2}},
      {"{ pop 1 + DUP [2] }", {0.7f}, {1, 2}},
      // Exponents, with either letter and a sign; a letter without digits after it is a word.
      {"{ 1e5 }", {0.7f}, {0.7f, 100000}},
      {"{ pop 1.0e-05 100000 mul 2.5E-1 -1.5e+1 }", {0.7f}, {1, 0.25f, -15}},
      {"{ 2exp }", {3}, {9}},
      {"junk before { 2 mul", {3}, {6}},
      {"{ pop -.5 -0.25 .125 }", {0.7f}, {-0.5f, -0.25f, 0.125f}},
      {"{ pop 1 0 atan 2 3 exp -2.5 truncate 8 -2 bitshift }", {0.7f}, {90, 8, -2, 2}},
      {"{ pop }", {0.7f}, {}},
      // not flips the 1 and 0 of comparisons and complements other integers.
      {"{ 0.5 gt not }", {0.7f}, {0}},
      {"{ 0.5 gt not }", {0.3f}, {1}},
      {"{ pop 5 not }", {0.7f}, {-6}},
      // atan of 0 0 has no angle: 0.
      {"{ pop 0 0 atan }", {0.7f}, {0}},
      // Integers stay exact past the 24 bits of a float; booleans are not the integer 1.
      {"{ pop 16777217 16777216 sub 123456789 cvi 123456788 sub 65535 32767 mul 2147385344 sub }",
       {0.7f},
       {1, 1, 1}},
      {"{ pop 1 not true not 1 1 eq not 0 not }", {0.7f}, {-2, 0, 0, -1}},
      {"{ pop true false or true true xor 3 true and }", {0.7f}, {1, 0, 1}},
      // An if or ifelse without its procedures adds nothing; the procedure around it stays.
      {"{ 1 { } ifelse }", {0.7f}, {0.7f, 1}},
      {"{ pop { 5 } 2 3 }", {0.7f}, {2, 3}},
  };
  for (const Case& c : cases) ExpectStack(c);
}

// Values outside 32 bits stop at the nearest limit, and NaN becomes 0. Shifts by 32 or more give
// 0.
TEST(PSCalculatorTest, IntegerConversionsSaturate) {
  // A float cannot hold 2147483647 and rounds it to 2147483648. Results are floats as well, so
  // they round alike.
  const float intMax = static_cast<float>(INT32_MAX);
  // A right shift brings in zeros: -8 is FFFFFFF8, and one place to the right it is 7FFFFFFC,
  // 2147483644. Dividing the smallest integer by -1 has no 32-bit result and would be undefined in
  // C++, so idiv saturates and mod gives 0. A roll by 1000000000000 first becomes 2147483647,
  // which is 1 mod 3.
  const Case cases[] = {
      {"{ pop 1000000000000 cvi }", {0.7f}, {intMax}},
      {"{ pop -1000000000000 cvi }", {0.7f}, {static_cast<float>(INT32_MIN)}},
      {"{ pop -1 sqrt cvi }", {0.7f}, {0}},
      {"{ 0 div cvi }", {1}, {intMax}},
      {"{ pop 1 1000000000000 bitshift }", {0.7f}, {0}},
      {"{ pop 1 -1000000000000 bitshift }", {0.7f}, {0}},
      {"{ pop 1 31 bitshift 1 32 bitshift }", {0.7f}, {static_cast<float>(INT32_MIN), 0}},
      {"{ pop -8 -1 bitshift }", {0.7f}, {2147483644.0f}},
      {"{ pop -2147483648 -1 idiv }", {0.7f}, {intMax}},
      {"{ pop -2147483648 -1 mod }", {0.7f}, {0}},
      {"{ pop 1000000000000 1000000000000 and }", {0.7f}, {intMax}},
      {"{ pop 1 2 3 -1000000000000 copy }", {0.7f}, {1, 2, 3}},
      {"{ pop 1 2 3 3 1000000000000 roll }", {0.7f}, {3, 1, 2}},
      {"{ pop 1 2 3 3 -1000000000000 roll }", {0.7f}, {3, 1, 2}},  // INT_MIN mod 3 is -2
  };
  for (const Case& c : cases) ExpectStack(c);
}

// Real arithmetic outside its domain raises no error, unlike idiv and mod by zero: the infinity or
// NaN stays on the stack as the result.
TEST(PSCalculatorTest, DomainErrorsGiveInfinityOrNaN) {
  const struct {
    const char* program;
    float input;
    int sign;  // +1 or -1: that infinity; 0: NaN
  } cases[] = {
      {"{ 0 div }", 1, 1},    {"{ 0 div }", -1, -1},   {"{ 0 mul 0 div }", 1, 0},
      {"{ neg sqrt }", 1, 0}, {"{ pop 0 ln }", 1, -1}, {"{ neg log }", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::vector<float> out = RunProgram(c.program, {c.input});
    ASSERT_EQ(out.size(), 1u);
    // NaN is unequal to itself, so it needs a test of its own.
    if (c.sign == 0) {
      EXPECT_TRUE(std::isnan(out[0]));
    } else {
      EXPECT_TRUE(std::isinf(out[0]) && (out[0] > 0) == (c.sign > 0)) << out[0];
    }
  }
}

TEST(PSCalculatorTest, OperandAndCountErrorsRaiseInvalidParam) {
  // After pop 1 there is one value, and each copy doubles the stack: 1, 2, 4 and so on up to 64.
  // The next one, 64 copy, would make 128 and must fail, long before the 2^30 values the whole
  // program asks for.
  std::string doublings = "{ pop 1";
  for (int i = 0; i < 30; ++i) doublings += " " + std::to_string(1 << i) + " copy";
  doublings += " }";
  std::string pushes = "{";
  for (int i = 0; i < 100; ++i) pushes += " 1";
  pushes += " }";
  // Errors inside a procedure count too, as in { 1 { pop pop } if }. In 5 0.5 idiv the divisor
  // becomes the integer 0.
  const struct {
    std::string program;
    std::vector<float> inputs;
  } cases[] = {
      {"{ exch }", {1}},
      {"{ pop pop }", {1}},
      {"{ add }", {1}},
      {"{ 5 copy }", {1}},
      {"{ 1 index }", {1}},
      {"{ -1 index }", {1, 2}},
      {"{ 3 1 roll }", {1, 2}},
      {"{ -1 1 roll }", {1, 2}},
      {"{ if }", {}},
      {"{ pop 0 0 idiv }", {1}},
      {"{ pop 5 0 mod }", {1}},
      {"{ pop 5 0.5 idiv }", {1}},
      {"{ 1 { pop pop } if }", {1}},
      {doublings, {1}},
      {pushes, {1}},  // 101 values
      {"{ }", std::vector<float>(101, 1.0f)},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters, because the generated programs are long.
    SCOPED_TRACE(c.program.substr(0, 60));
    EXPECT_EQ(ErrorOf([&] { RunProgram(c.program, c.inputs); }), ErrorInvalidParam);
  }
  EXPECT_EQ(ErrorOf([&] { RunProgram("{ 1 }", {}); }), ErrorInvalidParam) << "no inputs";
  // A full stack is still fine.
  EXPECT_EQ(RunProgram("{ pop" + pushes.substr(1), {1}).size(), CPSStack::kCapacity);
}

// Text before the first opening brace is skipped, so it is the lack of that brace that makes
// reading fail. Read reports this by returning false, and RunProgram turns it into an error.
TEST(PSCalculatorTest, ProgramsWithoutAProcedureFailToRead) {
  for (const char* text : {"", "no braces here", "} 1 2"}) {
    SCOPED_TRACE(text);
    CPSCalculator calculator;
    // The temporary from MakeData lives to the end of the full expression, so the data is there
    // for the whole call.
    EXPECT_FALSE(calculator.Read(::TQ::PDF::Test::MakeData(text).Get()));
    EXPECT_EQ(ErrorOf([&] { RunProgram(text, {1}); }), ErrorInvalidFormat);
  }
}

TEST(PSCalculatorTest, NestingIsCappedWhileReading) {
  // The outer braces are level one: nested(3) gives { 1 { 1 { 2 } if } if }. The conditions are
  // true, so the innermost 2 is pushed on top of the input.
  auto nested = [](int levels) {
    std::string program = "{";
    for (int i = 1; i < levels; ++i) program += " 1 {";
    program += " 2";
    for (int i = 1; i < levels; ++i) program += " } if";
    return program + " }";
  };
  EXPECT_EQ(RunProgram(nested(CPSReader::kMaxNesting), {0.7f}), (std::vector<float>{0.7f, 2}));
  EXPECT_EQ(ErrorOf([&] { RunProgram(nested(CPSReader::kMaxNesting + 1), {0.7f}); }), ErrorInvalidFormat);

  const TQ::Testing::TimeBound start;
  // Braces that are never closed have to be refused at the cap, not followed 100000 levels deep.
  EXPECT_EQ(ErrorOf([&] { RunProgram(std::string(100000, '{'), {1}); }), ErrorInvalidFormat);
  // A million digits make one (infinite) number, read in one pass.
  const std::vector<float> out = RunProgram("{ pop " + std::string(1 << 20, '7') + " }", {1});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::isinf(out[0]));
  EXPECT_TRUE(start.Within(2)) << start.Describe();
}

// Operators are capped too, so that a few kilobytes of compressed data cannot make a program of
// many megabytes, and procedures that no if takes are not held while reading goes on.
TEST(PSCalculatorTest, ProgramsAreCappedInOperatorsAndMemory) {
  // Each pair adds two operators and leaves the stack as it was, so this program fills the cap
  // without growing the stack. A number counts as an operator too: one more 1 is refused.
  std::string longest = "{";
  for (uint32_t i = 0; i < CPSReader::kMaxOperators / 2; ++i) longest += " dup pop";
  EXPECT_EQ(RunProgram(longest + " }", {0.7f}), std::vector<float>{0.7f});
  EXPECT_EQ(ErrorOf([&] { RunProgram(longest + " 1 }", {0.7f}); }), ErrorInvalidFormat);
  // About 30 MiB of program. Reading has to stop at the cap to keep the time bound, which is
  // widened for sanitizer builds.
  std::string huge = "{";
  while (huge.size() < (30u << 20)) huge += " 1 pop 2 pop 3 pop 4 pop";
  huge += " }";
  const double seconds =
      Testing::CpuSeconds([&] { EXPECT_EQ(ErrorOf([&] { RunProgram(huge, {0.7f}); }), ErrorInvalidFormat); });
  EXPECT_LT(seconds, 0.5 * Testing::kSanitizerSlowdown);
  std::string unused = "{";
  for (int i = 0; i < 40000; ++i) unused += " { 1 }";
  unused += " }";
  // The 40000 unused procedures have to stay under 1 MiB, about 26 bytes for each if they were all
  // held. The input is the one value left.
  const int64_t peak = Testing::HeapPeak::Of([&] { EXPECT_EQ(RunProgram(unused, {0.7f}).size(), 1u); });
  EXPECT_LT(peak, 1 << 20);
}

// The programs of this table keep their integers within 32 bits and their shifts below 32,
// where the interpreter of the peer (64-bit integers) must agree with ours; every operator of
// the language occurs in it. Results are compared as the floats the function gives, so integers
// beyond a float's 24 bits are checked through small differences of them.
TEST(PSCalculatorTest, MatchesGhostscript) {
  const char* programs[] = {
      "{ 2 mul 3 add }",
      "{ 0.25 sub abs }",
      "{ neg abs 1 sub }",
      "{ pop 12 10 and 5 or 3 xor }",
      "{ pop 7 2 idiv -7 2 idiv 7 -2 mod -7 2 mod 17 5 idiv 3 4 mod }",
      "{ pop 1 30 bitshift 1024 -3 bitshift 5 0 bitshift }",
      "{ 360 mul 30 add dup sin exch cos 90 cos 30 sin }",
      "{ pop 1 2 atan -1 -2 atan 0 1 atan -3 0 atan 1 -1 atan }",
      "{ 1.5 add ceiling -0.7 floor 2.5 round -2.5 round 3.7 truncate -3.7 truncate 0.3 round }",
      "{ 10 mul cvi 3.9 cvi -3.9 cvi }",
      "{ 2 exp 4 sqrt 100 log 2.718281828 ln 2 0.5 exp 2 sqrt }",
      "{ dup dup eq exch 0.5 ne 1 2 lt 2 1 le 3 3 ge 2 3 gt 1 1 le 2 2 lt }",
      "{ 1 2 3 4 3 copy 2 index 5 1 roll 6 -2 roll exch pop dup }",
      "{ 0.5 gt { 1 2 } { 3 } ifelse true { 10 } if false { 20 } if }",
      "{ 0.5 gt not 5 not -1 not 0.3 0.5 gt not }",
      "{ 3 div 7 div }",
      "{ pop 100 9 div 1000 mul 1 3 div 3 mul }",
      "{ dup 0.5 lt { 2 mul } { dup 0.9 lt { 0.5 sub } { pop 1 } ifelse } ifelse }",
      "{ dup 1 exch sub 2 copy mul 3 1 roll add 0 index }",
      "{ pop 2147483647 2147483646 sub 16777217 16777216 sub -2147483647 1 sub -2147483647 sub }",
      "{ pop 123456789 cvi 123456780 sub 2147483520.0 cvi 2147483000 sub -7.9 cvi 1e9 cvi 999999999 sub }",
      "{ pop 1 not 0 not 3 not -2147483648 not true not 1 1 eq not 2147483647 not }",
      "{ pop 8 2 bitshift 1 30 bitshift 1073741823 sub 1024 -3 bitshift 2147483647 -30 bitshift 5 -31 "
      "bitshift }",
      "{ pop 1.0e-05 100000 mul 1e5 2.5E-1 -1.5e+1 1.0e3 cvi 1e1 }",
      "{ pop 65535 32767 mul 2147385344 sub 46340 46340 mul 2147395599 sub 7 -3 mul }",
      "{ pop true false and true false or true true xor 12 10 and 1 2 eq 1 1.0 eq 2 2.5 lt }",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    // Testing::RunProgram starts an external process, while the plain RunProgram further down runs
    // our own interpreter. The 0.7 is pushed before the procedure, as the function's input is.
    const Testing::ProgramResult gs = Testing::RunProgram(
        {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-c", std::string("0.7 ") + program + " exec pstack quit"});
    ASSERT_EQ(gs.status, 0) << gs.output;
    // pstack writes the top first.
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < gs.output.size()) {
      size_t end = gs.output.find('\n', at);
      if (end == std::string::npos) end = gs.output.size();
      // Inserting at the front turns the order round, so the tokens run from the bottom up like
      // our result. Empty lines are skipped.
      if (end > at) tokens.insert(tokens.begin(), gs.output.substr(at, end - at));
      at = end + 1;
    }
    const std::vector<float> ours = RunProgram(program, {0.7f});
    ASSERT_EQ(ours.size(), tokens.size()) << gs.output;
    for (size_t i = 0; i < ours.size(); ++i) {
      const std::string& token = tokens[i];
      // Has to come before the test for reals, since both words contain an e. Our results are
      // floats, so booleans arrive as 1 and 0.
      if (token == "true" || token == "false") {
        EXPECT_EQ(ours[i], token == "true" ? 1.0f : 0.0f) << "value " << i;
      } else if (token.find_first_of(".e") == std::string::npos) {
        EXPECT_EQ(ours[i], static_cast<float>(std::strtoll(token.c_str(), nullptr, 10)))
            << "integer " << i << ": " << token;
      } else {
        // The tolerance is relative for values above 1 and a fixed 1e-6 below, so that results
        // near zero, such as the cosine of 90 degrees, are not held to a relative error.
        const double peer = std::strtod(token.c_str(), nullptr);
        EXPECT_NEAR(ours[i], peer, 1e-6 * std::max(1.0, std::fabs(peer))) << "real " << i << ": " << token;
      }
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
