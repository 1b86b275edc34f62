/*
 * Feeds content streams, well formed, damaged and hostile, to the content reader and checks the
 * operators it yields. Most tests parse a string with ParseContent and either write it back with
 * WriteContent to compare text, or cast single operators to their types to look at fields. Three
 * outcomes are told apart: a raised ErrorInvalidFormat, a stream that was read but reports IsValid
 * as false, and a clean read. Inline images get the closest look, because their binary data may
 * itself hold the bytes EI, and a wrong end would turn image bytes into operators.
 */
#include "engine/pdf/content/model/content_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/streams/smart_stream.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/fax_fixtures.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;
using ::TQ::Testing::ErrorOf;

// The result is in the writer's own spelling, not the input's, so it shows how the reader
// understood the content. An error raised while parsing passes through to the caller.
std::string ReadAndWrite(std::string_view content) {
  ISmartPtr<CContentStream> parsed = ParseContent(content);
  return WriteContent(*parsed);
}

// The first sign decides, so --5 is -5 and +-5 is 5, and a lone minus is 0. In "1.2.3 0 m" the
// second point starts a new number, giving 1.2, .3 and 0, of which m takes the first two. The odd
// hex string <414> is padded with a zero digit to 41 40, which is "A@". Integer fields drop the
// fraction toward zero, so -0.5 j becomes 0 j.
TEST(ContentReaderTest, ReadsOperatorsAsTheyAreMeant) {
  struct Case {
    const char* what;
    std::string content;
    std::string written;
  };
  // Expected texts end in a line break and a space, as the writer leaves them. Dictionary entries
  // come back in key order, so Alt stands before MCID, and escaped bytes in names get upper-case
  // hex digits.
  const Case cases[] = {
      {"number forms", ".5 w --5 w +-5 w - w 3.0 w 007 w", ".5 w\n-5 w\n5 w\n0 w\n3 w\n7 w\n "},
      {"a second point starts the next number", "1.2.3 0 m", "1.2 .3 m\n "},
      {"comments between tokens", "1%a\n2%b\rm%c\r\nh%d", "1 2 m\nh\n "},
      {"unknown tokens go with their operands", "BX 1 0 0 RGx 1 2 xm /A nullx 3 mask EX 3 4 m",
       "BX\nEX\n3 4 m\n "},
      {"keywords are whole tokens", "1 2 mm 5 w", "5 w\n "},
      {"fifteen operands are allowed", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 re", "1 2 3 4 re\n "},
      {"sc is scn", "1 0 0 sc", "1 0 0 scn\n "},
      {"DeviceN components are all kept", "1 2 3 4 5 scn .1 .2 .3 .4 .5 .6 scn 1 2 3 4 5 6 7 8 SCN",
       "1 2 3 4 5 scn\n.1 .2 .3 .4 .5 .6 scn\n1 2 3 4 5 6 7 8 SCN\n "},
      {"a pattern name ends the components", "/P0 scn 1 0 0 /P1 SCN 1 2 3 4 5 6 7 /P2 scn",
       "/P0 scn\n1 0 0/P1 SCN\n1 2 3 4 5 6 7/P2 scn\n "},
      {"singular matrices are kept as read", "0 0 0 0 0 0 cm 1 2 2 4 7 8 Tm",
       "0 0 0 0 0 0 cm\n1 2 2 4 7 8 Tm\n "},
      {"the dash phase stays a float", "[3 2] 1.7 d", "[3 2] 1.7 d\n "},
      {"integer fields truncate", "2.9 J -0.5 j 7.9 Tr", "2 J\n0 j\n7 Tr\n "},
      {"missing and mistyped operands give 0 or nothing", "w /X w 1 Tj (a) Do 1 Tf 1 TJ 1 d 5 G m",
       "0 w\n0 w\nTj\n Do\nnull 0 Tf\nTJ\nnull 0 d\n5 G\n0 0 m\n "},
      {"missing fields before others hold their place", "1 Tf 2 d 1 <</A 1>> BDC /P DP",
       "null 0 Tf\nnull 0 d\nnull<</A 1>> BDC\n/P DP\n "},
      {"strings", "(a(b)c) Tj <41 42> Tj <414> Tj (x\\061\\\ny) '",
       "(a\\(b\\)c)Tj\n(AB)Tj\n(A@)Tj\n(x1y)'\n "},
      {"the double quote operator", "1 2 (t) \"", "1 2(t)\"\n "},
      {"marked content", "/OC /MC0 BDC /Span <</MCID 0 /Alt (x)>> BDC /Tag BMC /P DP EMC",
       "/OC/MC0 BDC\n/Span<</Alt(x)/MCID 0>> BDC\n/Tag BMC\n/P DP\nEMC\n "},
      {"stray delimiters are passed over", ") > } { ] q", "q\n "},
      {"operands at the end are dropped", "q 1 2", "q\n "},
      {"names with escapes", "/A#20B#e9 gs /F1 12 Tf", "/A#20B#E9 gs\n/F1 12 Tf\n "},
      {"text arrays", "[(A) -120 (B)] TJ [] TJ", "[(A)-120(B)]TJ\n[]TJ\n "},
      {"nested operands", "/X <</A [1 [2 <</B true /C null>>]] /D false>> BDC",
       "/X<</A[1[2<</B true/C null>>]]/D false>> BDC\n "},
      {"every keyword",
       "b B b* B* BT BX c cm CS cs d d0 d1 Do DP EMC ET EX f F f* G g gs h i j J K k l m M MP n "
       "q Q re RG rg ri s S SC SCN scn sh T* Tc Td TD Tf Tj TJ TL Tm Tr Ts Tw Tz v w W W* y ' \"",
       "b\nB\nb*\nB*\nBT\nBX\n0 0 0 0 0 0 c\n0 0 0 0 0 0 cm\n CS\n cs\nnull 0 d\n0 0 d0\n0 0 0 0 0 0 d1\n "
       "Do\n "
       "DP\n"
       "EMC\nET\nEX\nf\nF\nf*\n0 G\n0 g\n gs\nh\n0 i\n0 j\n0 J\n0 0 0 0 K\n0 0 0 0 k\n0 0 l\n0 0 m\n0 M\n "
       "MP\nn\n"
       "q\nQ\n0 0 0 0 re\n0 0 0 RG\n0 0 0 rg\n ri\ns\nS\n SC\n SCN\n scn\n sh\nT*\n0 Tc\n0 0 Td\n0 0 "
       "TD\nnull 0 "
       "Tf\n"
       "Tj\nTJ\n0 TL\n0 0 0 0 0 0 Tm\n0 Tr\n0 Ts\n0 Tw\n0 Tz\n0 0 0 0 v\n0 w\nW\nW*\n0 0 0 0 y\n'\n0 0\"\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAndWrite(c.content), c.written);
  }
}

// Short decimals take a quicker road than long ones: both must give the float nearest the text.
TEST(ContentReaderTest, DecimalsReadAsTheNearestFloat) {
  // The seed is fixed, so each run tests the same numbers and a failure can be repeated.
  std::mt19937 random(15);
  std::vector<std::string> numbers = {"0.1", "0.7", "1.1", "3.3", "16777.22", "9999.999", ".0000001",
                                      "0.000000", "123456.7", "1.000000", "0.3333333", "8388.607"};
  for (int i = 0; i < 20000; ++i) {
    // Gives one to nine digits, or fewer when the random number itself is shorter, so texts fall
    // on both sides of the point where the reader changes its method.
    const int digits = 1 + static_cast<int>(random() % 9);
    std::string text = std::to_string(random() % 1000000000).substr(0, digits);
    // The point may land at either end as well: 123 can become .123 or 123. as well as 1.23.
    text.insert(random() % (text.size() + 1), ".");
    numbers.push_back(text);
  }
  std::string content;
  // Every second number is negated, and the check below applies the same odd index rule to the
  // expected value.
  for (size_t i = 0; i < numbers.size(); ++i) content += (i % 2 ? "-" : "") + numbers[i] + " w\n";
  ISmartPtr<CContentStream> parsed = ParseContent(content);
  const tq_array<IOperator*>& ops = *parsed->GetOperators();
  // One operator for each number is needed before indexing: a text read as two numbers or lost
  // would shift all later comparisons.
  ASSERT_EQ(ops.Count(), numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    float expected = 0.0f;
    const std::string& text = numbers[i];
    // The standard parser gives the correctly rounded float and serves as the reference. It sees
    // the text without the sign. The seventh entry after the first, 0.000000, is read as negative,
    // which still passes because -0 and 0 compare equal.
    std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
    EXPECT_EQ(static_cast<const Operator_w*>(ops[i])->lineWidth, i % 2 ? -expected : expected) << text;
  }
}

// Line ends inside a string, whether a carriage return alone or with a line feed, are read as one
// line feed. In names, #41 is the letter A, while a # without two hex digits after it stays as it
// is.
TEST(ContentReaderTest, StringsAndNamesKeepTheirBytes) {
  ISmartPtr<CContentStream> parsed =
      ParseContent("(a\rb) Tj (c\r\nd) Tj (e(f)g) Tj (h\\)i) Tj () Tj /N#41me Do /Plain Do /# Do");
  const tq_array<IOperator*>& ops = *parsed->GetOperators();
  ASSERT_EQ(ops.Count(), 8u);
  const char* texts[] = {"a\nb", "c\nd", "e(f)g", "h)i", ""};
  for (uint32_t i = 0; i < 5; ++i) {
    const COperandText& text = static_cast<const Operator_Tj*>(ops[i])->text;
    // An empty string may carry a null pointer, which must not be given to std::string, so an
    // empty literal takes its place.
    EXPECT_EQ(std::string(text.bytes ? text.bytes : "", text.length), texts[i]) << i;
    if (text.bytes) {
      // The byte after the text has to be zero, so that code taking a C string can use the bytes
      // without copying; it is not counted in the length.
      EXPECT_EQ(text.bytes[text.length], '\0') << i;
    }
  }
  const char* names[] = {"NAme", "Plain", "#"};
  // The three Do operators follow the five Tj, hence the offset of 5.
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(NameValueToString(&static_cast<const Operator_Do*>(ops[5 + i])->name), names[i]) << i;
}

TEST(ContentReaderTest, OperatorsCarryTheirIdsAndFields) {
  ISmartPtr<CContentStream> content =
      ParseContent("1 0 0 sc 1 2 3 4 5 6 7 8 /P SCN [3 2] 1.7 d 0 0 0 0 0 0 cm");
  const tq_array<IOperator*>& ops = *content->GetOperators();
  ASSERT_EQ(ops.Count(), 4u);
  // sc has no operator of its own here: it is read as scn, and the writer spells it that way too.
  EXPECT_EQ(ops[0]->GetType(), OpId_scn);
  EXPECT_EQ(static_cast<const Operator_scn*>(ops[0])->count, 3);
  const auto* scn = static_cast<const Operator_SCN*>(ops[1]);
  ASSERT_EQ(scn->count, 8);
  EXPECT_EQ(scn->components[5], 6.0f) << "the first six are where colour users read them";
  ASSERT_NE(scn->more, nullptr);
  EXPECT_EQ(scn->more[0], 7.0f);
  // Eight components are split into six in the fixed array and two behind the pointer, so
  // components 7 and 8 are more[0] and more[1].
  EXPECT_EQ(scn->more[1], 8.0f);
  EXPECT_EQ(NameValueToString(&scn->pattern), "P");
  EXPECT_EQ(static_cast<const Operator_d*>(ops[2])->phase, 1.7f);
  EXPECT_EQ(static_cast<const Operator_cm*>(ops[3])->a, 0.0f);
  // Each id from 1 to OpId_q_2 must have a keyword, with 48 as the single gap. An id added to this
  // range without a keyword fails here.
  for (int32_t id = 1; id <= OpId_q_2; ++id) EXPECT_EQ(OperatorKeyword(id) == nullptr, id == 48) << id;
}

TEST(ContentReaderTest, MalformedContentRaisesInvalidFormatAndKeepsWhatCameBefore) {
  const char* cases[] = {
      "q [1 2",
      "q <</A 1",
      "q <</A 1 /B (>>) BDC",
      "q BI /W 1 xyz ID\nabc\nEI",
      "q BI /W 1 /H 1 /F /A85 ID\n!!!!\nEI",
      "q BI /W 1 IX",
      "q (unbalanced",
  };
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    // The stream is made by hand instead of through ParseContent, because it has to be at hand
    // after ParseData has raised its error.
    ISmartPtr<CContentStream> stream = MakeRef<CContentStream>(2u);
    ISmartPtr<IStream> data = BytesStream(content);
    EXPECT_EQ(ErrorOf([&] { stream->ParseData(data.Get(), nullptr); }), ErrorInvalidFormat);
    // Each case begins with a complete q, so exactly one operator has to survive the error;
    // nothing may be stored for the part that failed.
    ASSERT_EQ(stream->GetOperators()->Count(), 1u);
    EXPECT_EQ((*stream->GetOperators())[0]->GetType(), OpId_q);
  }
}

// A dictionary operand whose entries cannot be read, but whose closing ">>" follows, costs its
// operator only: the operators after it are read, and the stream tells that it is not whole.
TEST(ContentReaderTest, UnreadableDictionariesCostOnlyTheirOperator) {
  // Finding the closing >> means still knowing strings and comments. The cases hide a false one in
  // a literal string, behind an escaped parenthesis, in a comment that runs to its line end, and
  // as hex digits, 3e being the code of >.
  const char* cases[] = {
      "/P <</A>> BDC",
      "/P <<1 2>> BDC",
      "/P <</MCID 1e999>> BDC",
      "/P <</A (>> \\) >>) 1 0 R>> BDC",
      "/P <</A <</B>> /C 1 /D %>>\n x>> BDC",
      "/P <</A 1> /B 2>> BDC",
      "/P <</A 1 0 R /B (>>) /C <3e3e>>> DP",
  };
  for (const char* mark : cases) {
    SCOPED_TRACE(mark);
    ISmartPtr<CContentStream> stream = MakeRef<CContentStream>(2u);
    ISmartPtr<IStream> data = BytesStream(std::string("q ") + mark + " 0 0 1 1 re f Q");
    // Zero here and IsValid false below go together: the loss is reported by the stream, not
    // raised.
    EXPECT_EQ(ErrorOf([&] { stream->ParseData(data.Get(), nullptr); }), 0);
    std::vector<int32_t> types;
    for (IOperator* op : *stream->GetOperators()) types.push_back(op->GetType());
    // The list has neither BDC nor DP, so the broken operator is gone, and the rectangle after it
    // has kept its own four operands.
    EXPECT_EQ(types, (std::vector<int32_t>{OpId_q, OpId_re, OpId_f, OpId_Q}));
    EXPECT_FALSE(stream->IsValid());
  }
  // The counterpart: four closing brackets in a row end two nested dictionaries, and the stream
  // must count as whole.
  ISmartPtr<CContentStream> whole = ParseContent("/P <</A 1 /B <</C [1 (x)]>>>> BDC EMC");
  EXPECT_EQ(whole->GetOperators()->Count(), 2u);
  EXPECT_TRUE(whole->IsValid());
}

// The stream tells when an operator of a fixed number of operands was read with another number
// (the operator itself is kept); colour operators and inline images take any number.
TEST(ContentReaderTest, OperandCountsThatDoNotFitAreTold) {
  // The flag covers too few operands, as in "10 10 50 re", as well as too many, as in five before
  // re. One bad operator is enough: "5 m" marks its stream although the marked content before it
  // fits.
  const struct {
    const char* content;
    bool mismatched;
  } cases[] = {
      {"0 0 1 rg 10 10 50 50 re f", false},
      {"10 10 50 re f", true},
      {"1 2 3 4 5 re f", true},
      {"BT /F1 12 Tf (a) Tj 0 -14 Td [(b) 3 (c)] TJ 1 2 (d) \" ET", false},
      {"BT /F1 Tf ET", true},
      {"q 1 0 0 1 0 0 cm Q 0.5 0.2 0.1 sc 1 2 3 4 5 6 7 scn /P cs /P0 scn", false},
      {"/P <</MCID 0>> BDC EMC /Tag BMC EMC [1 2] 0 d 5 m S", true},
      {"BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(ParseContent(c.content)->HasMismatchedOperands(), c.mismatched);
  }
}

// Colour operators take up to 32 components and a pattern name; an operator with more operands
// than it may have is dropped, and the operators around it stay.
TEST(ContentReaderTest, OperatorsWithTooManyOperandsAreDroppedAlone) {
  // Numbers repeat every ten, 0.1 to 0.9 and then 0.0, so component n is (n % 10) / 10: the 16th
  // is 0.6 and the 32nd 0.2.
  const auto numbers = [](int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += "0." + std::to_string(i % 10) + " ";
    return out;
  };
  struct Case {
    std::string operators;
    int32_t count;  // components of the colour operator kept, or -1 when it is dropped
    const char* pattern;
  };
  // The cases sit on both sides of the limits: 15 and 16 operands for re, 32 and 33 components for
  // colours. The pattern name does not count as one of the 32.
  const Case cases[] = {
      {numbers(15) + "re", -1, ""},  // re keeps its first four of fifteen: checked below
      {numbers(16) + "re", -1, ""},        {numbers(16) + "scn", 16, ""}, {numbers(32) + "SCN", 32, ""},
      {numbers(32) + "/P0 scn", 32, "P0"}, {numbers(32) + "sc", 32, ""},  {numbers(33) + "SC", -1, ""},
      {numbers(200) + "/P0 scn", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operators);
    ISmartPtr<CContentStream> content = ParseContent("q " + c.operators + " Q");
    const tq_array<IOperator*>& ops = *content->GetOperators();
    // re has no component count, so its count is -1 even though it is kept. This flag tells it
    // apart from the cases that are dropped.
    const bool fifteen = c.operators == numbers(15) + "re";
    // Three operators are q, the tested one and Q; two mean that the tested one was dropped and
    // its neighbours were not.
    ASSERT_EQ(ops.Count(), c.count >= 0 || fifteen ? 3u : 2u);
    EXPECT_EQ(ops[0]->GetType(), OpId_q);
    EXPECT_EQ(ops[ops.Count() - 1]->GetType(), OpId_Q);
    // The fourth of the fifteen numbers is 0.4, so the height shows that the first four are used
    // and not the last four.
    if (fifteen) EXPECT_EQ(static_cast<const Operator_re*>(ops[1])->height, 0.4f);
    if (c.count < 0) continue;
    // A generic lambda, because the three colour operators are separate types that share these
    // member names.
    const auto check = [&](const auto* colour) {
      EXPECT_EQ(colour->count, c.count);
      EXPECT_EQ(std::string(colour->pattern.bytes ? colour->pattern.bytes : "", colour->pattern.length),
                c.pattern);
      // Looks at the last component through GetComponent, which has to reach past the six in the
      // fixed array, as with the 32nd.
      EXPECT_EQ(colour->GetComponent(c.count - 1), static_cast<float>(c.count % 10) / 10);
    };
    if (ops[1]->GetType() == OpId_SC) check(static_cast<const Operator_SC*>(ops[1]));
    if (ops[1]->GetType() == OpId_SCN) check(static_cast<const Operator_SCN*>(ops[1]));
    if (ops[1]->GetType() == OpId_scn) check(static_cast<const Operator_scn*>(ops[1]));
    // Written and read again, every component is still there.
    ISmartPtr<CContentStream> again = ParseContent(WriteContent(*content));
    EXPECT_EQ(DescribeAll(*again), DescribeAll(*content));
  }
}

// The same tokens are joined once with single spaces and then with every kind of gap, and all have
// to read alike. The string with two spaces in it guards against skipping that reaches into
// strings.
TEST(ContentReaderTest, LongRunsOfOneBlankReadAsOneBlank) {
  // Runs shorter and longer than the eight and 64 bytes the reader skips at a time, of every
  // blank, mixed, and ending right before a token, a comment or the end of the data.
  const std::string tokens[] = {"q", "1", "0", "0", "1", "5", "5", "cm", "(a  b)", "Tj", "%c", "\n", "Q"};
  std::string single;
  // No blank follows %c, so the line feed that is the next token ends the comment. Without it, the
  // Q would be part of the comment and vanish.
  for (const std::string& token : tokens) single += token + (token == "%c" ? "" : " ");
  const std::string expected = ReadAndWrite(single);
  // Makes sure that the reference itself is right, as every later comparison is made against it.
  ASSERT_NE(expected.find("(a  b)"), std::string::npos) << expected;
  // The zero byte needs the counted constructor: a literal "\0" would be taken as an empty string.
  const std::string blanks[] = {std::string(1, ' '), "\n", "\r", "\t", "\f", std::string(1, '\0')};
  for (const std::string& blank : blanks) {
    for (size_t length : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 128u, 200u}) {
      SCOPED_TRACE(testing::Message() << int(blank[0]) << " x " << length);
      std::string runs = std::string(length, blank[0]);
      // Two runs with a space between them and a line feed after them. For a length of 9 that
      // makes 20 bytes with three kinds of change, so a skip by blocks must cope with blanks that
      // differ.
      std::string mixed = runs + " " + runs + "\n";
      for (const std::string& gap : {runs, mixed}) {
        // Content also begins with a gap, which tests skipping before the first token.
        std::string content = gap;
        for (const std::string& token : tokens) content += token + (token == "%c" ? "" : gap);
        EXPECT_EQ(ReadAndWrite(content), expected);
      }
    }
  }
}

// An operand nested deeper than 64 levels is passed over whole (strings and comments inside it
// included) and dropped; its operator and the content after it are read as usual.
TEST(ContentReaderTest, OperandsNestedPast64LevelsAreDroppedAlone) {
  // Exactly 64 levels are still accepted. The 128 characters kept are the brackets alone, as the
  // writer puts no space between them and TJ.
  const std::string deepest = std::string(64, '[') + std::string(64, ']') + " TJ";
  EXPECT_EQ(ReadAndWrite(deepest), deepest.substr(0, 128) + "TJ\n ");
  EXPECT_TRUE(ParseContent(deepest)->IsValid());
  struct Case {
    const char* what;
    std::string content;
    std::string written;
  };
  const std::string open65(65, '['), close65(65, ']');
  // The dropped operand leaves no hole: with numbers on both sides, rg gets 1 2 3. The brackets
  // inside the strings and the comment must not count as closing ones, or the skip would stop
  // early.
  const Case cases[] = {
      {"65 arrays", open65 + close65 + " 0 1 0 rg 1 2 3 4 re f", "0 1 0 rg\n1 2 3 4 re\nf\n "},
      {"100,000 arrays", std::string(100000, '[') + std::string(100000, ']') + " 0 1 0 rg", "0 1 0 rg\n "},
      {"strings and comments holding brackets", open65 + "(]]) <5d> %]]\n" + close65 + " 0 1 0 rg",
       "0 1 0 rg\n "},
      {"a dictionary at the 65th level", std::string(64, '[') + "<</A [1]>>" + std::string(64, ']') + " 0 g",
       "0 g\n "},
      {"operands on both sides", "1 " + open65 + close65 + " 2 3 rg", "1 2 3 rg\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<CContentStream> parsed = ParseContent(c.content);
    EXPECT_EQ(WriteContent(*parsed), c.written);
    // Dropping an operand raises nothing, so this flag is the only sign that something was lost.
    EXPECT_FALSE(parsed->IsValid());
  }
  // Without its end, the deep operand takes the rest of the content with it.
  EXPECT_EQ(ErrorOf([&] { ParseContent("q " + open65 + " 0 g"); }), ErrorInvalidFormat);
}

// An operator inside an array ends the array where it stands: the operator runs on the operands
// before it, and the content after it is read, as the peers draw it.
TEST(ContentReaderTest, AnOperatorInsideAnArrayEndsTheArray) {
  // In the first case Tj ends the open array and gets it as its operand, which is not a string, so
  // it is written empty. The later ] is a stray delimiter and is passed over, leaving (ato) for
  // TJ, which wants an array and is written empty too. In the second case the closed array [1 2 3
  // 0] goes to d, and the phase it lacks becomes 0.
  struct Case {
    const char* content;
    const char* written;
  };
  const Case cases[] = {
      {"BT [(Pot) 10 Tj (ato)] TJ ET 0 0 1 rg 20 20 50 50 re f",
       "BT\nTj\nTJ\nET\n0 0 1 rg\n20 20 50 50 re\nf\n "},
      {"[1 2 3 0 d 1 w", "[1 2 3 0] 0 d\n1 w\n "},
      {"[[1] 2 re 5 w", "0 0 0 0 re\n5 w\n "},
      {"[(a) ) 0 g", "0 g\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ISmartPtr<CContentStream> parsed = ParseContent(c.content);
    EXPECT_EQ(WriteContent(*parsed), c.written);
    EXPECT_FALSE(parsed->IsValid());
  }
}

// Sizes taken from the content must be checked before they are multiplied or used to reserve
// memory: 65535 by 65535 pixels in RGB is about 12.9 billion bytes, and the largest case overflows
// 64 bits. Images with too little data are dropped, while a long run of digits ends at the largest
// float instead of infinity.
TEST(ContentReaderTest, HostileContentEndsQuicklyWithAResultOrAnError) {
  struct Case {
    const char* what;
    std::string content;
    EngineErrorCode error;
    std::string written;
  };
  const Case cases[] = {
      {"100,000 nested arrays", std::string(100000, '['), ErrorInvalidFormat, ""},
      {"100,000 nested arrays closed", std::string(100000, '[') + std::string(100000, ']') + " Q", 0, "Q\n "},
      {"100,000 nested dictionaries", std::string(200000, '<'), ErrorInvalidFormat, ""},
      {"an inline image larger than the content", "q BI /W 65535 /H 65535 /BPC 8 /CS /RGB ID\n0123456789", 0,
       "q\n "},
      {"an inline image larger than its data", "q BI /W 65535 /H 65535 /BPC 8 /CS /RGB ID\n0123\nEI Q 0 g", 0,
       "q\nQ\n0 g\n "},
      {"negative sizes", "BI /W -4 /H -2 /BPC 8 /CS /G ID\n\nEI Q", 0,
       "BI /BPC 8/CS/G/H -2/W -4 ID\n\nEI\nQ\n "},
      {"sizes beyond 64 bits", "BI /W 4294967295 /H 4294967295 /BPC 4294967295 /CS /CMYK ID\nab\nEI Q", 0,
       "Q\n "},
      {"a 1 MB digit run", std::string(1 << 20, '7') + " w", 0,
       "340282346638528859811704183484516925440.0 w\n "},
      {"a 1 MB fraction", "." + std::string(1 << 20, '0') + "1 w", 0, "0 w\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts before the read, so parsing and writing are both within the bound checked at the end
    // of the loop.
    const TQ::Testing::TimeBound start;
    std::string written;
    EXPECT_EQ(ErrorOf([&] { written = ReadAndWrite(c.content); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(written, c.written);
    }
    EXPECT_TRUE(start.Within(2)) << start.Describe();
  }
}

// Data in a temporary file has no memory the reader could use: it is read into a block of the
// reader's (from 256 KB on, pages of its own), which must hold it whole, to its last byte.
TEST(ContentReaderTest, DataWithoutMemoryOfItsOwnReadsAsFromMemory) {
  // One size lies below 256 KB (262144 bytes) and two above: 300 << 10 is 307200 and 2 << 20 is
  // 2097152, so both ways of getting the block are taken.
  for (const size_t size : {size_t{1000}, size_t{300} << 10, size_t{2} << 20}) {
    SCOPED_TRACE(size);
    std::string content;
    for (uint32_t i = 0; content.size() < size; ++i) content += std::to_string(i % 997) + " 2 m 3 4 l S\n";
    // The last token ends on the very last byte, so a block one byte short changes the result.
    content += "(end) Tj";
    ISmartPtr<CSmartStream> file = CSmartStream::CreateOver(nullptr);
    ASSERT_EQ(file->Write(content.data(), static_cast<uint32_t>(content.size())), content.size());
    // Writing has moved the position to the end, and the reader has to start at the first byte.
    file->Rewind();
    uint64_t available = 0;
    // A precondition: if the stream offered memory, the test would pass without trying the path it
    // is about.
    ASSERT_EQ(file->GetBuffer(available, 0), nullptr) << "the data must come from the file";
    ISmartPtr<CContentStream> parsed = MakeRef<CContentStream>(2u);
    parsed->ParseData(file.Get(), nullptr);
    EXPECT_EQ(WriteContent(*parsed), ReadAndWrite(content));
  }
}

// The reader has several ways to find the end: from the image's size for raw data, from the
// filter's own end for encoded data, and from an EI when neither helps. Raw RGB of 4 by 2 pixels
// at 8 bits is 4 * 2 * 3 = 24 bytes, and a 16 by 2 mask at one bit is 4 bytes, so EI within those
// counts is data.
TEST(ContentReaderTest, InlineImageDataIsFoundWhereItEnds) {
  // The literals are split because E, and a to f, are hex digits: written in one piece, \x01 would
  // take in the E that follows.
  const std::string rgb =
      "\x01"
      "EI\nEI \x02"
      "abcdefghijklmnop";  // 24 bytes holding "EI"
  ASSERT_EQ(rgb.size(), 24u);
  // Only the first eight bytes are used below, with a new ending: their EI stands between letters,
  // not after white space.
  const std::string dct =
      "\xff\xd8xxEIyy\x0a"
      "EIz"
      "\xff\xd9";
  // JPEG and run-length data holding white space and EI: read to their own end.
  const std::string jpeg(
      "\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xda\x00\x02"
      "ab\nEI c\xff\x00\xff\xd0 EI\n\xff\xd9",
      29);
  const std::string runLength("\x03\nEI \xfex\x80", 8);
  // zlib data (one stored block of "a\nEI b") and LZW codes whose bits spell "\nEI ".
  const std::string flate(
      "\x78\x01\x01\x06\x00\xf9\xff"
      "a\nEI b"
      "\x05\x0f\x01\x7c",
      17);
  // The length is given because the data holds a zero byte, at which a plain literal would stop.
  const std::string lzw("\x20\x80\x00\x0a\x45\x49\x20\x01\x01", 9);
  // zlib data of "abc" (one stored block).
  const std::string abc(
      "\x78\x01\x01\x03\x00\xfc\xff"
      "abc"
      "\x02\x4d\x01\x27",
      14);
  // Fax data holding " EI ": read to the end of the image's rows and the codes closing them.
  const std::string g4 = EncodeTwoDimensional(TwoDimensionalFaxImage());
  const std::string g3 = EncodeOneDimensional(OneDimensionalFaxImage());
  // Guards the fixtures: if the encoded data did not hold an EI between spaces, the fax cases
  // would prove nothing.
  ASSERT_NE(g4.find(" EI "), std::string::npos);
  ASSERT_NE(g3.find(" EI "), std::string::npos);
  struct Case {
    const char* what;
    std::string content;
    std::string data;
  };
  // Separators differ on purpose, a space or a line feed after ID and before EI, and they never
  // belong to the data. Where the filter's end is followed by something other than EI, as in the
  // data ending in xy, that end is not believed and the next EI decides.
  const Case cases[] = {
      {"two-dimensional fax data holding white space and EI",
       "BI /W 32 /H 8 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 32 >> ID\n" + g4 + "\nEI Q", g4},
      {"one-dimensional fax data holding white space and EI",
       "BI /W 200 /H 5 /IM true /F [/CCF] /DP [<< /Columns 200 /EndOfLine true >>] ID " + g3 + " EI Q", g3},
      {"fax rows beyond the image's height are not read",
       "BI /W 32 /H 3 /BPC 1 /F /CCITTFaxDecode /DecodeParms << /K -1 /Columns 32 /EndOfBlock false >> ID\n" +
           g4.substr(0, 7) + "\nEI Q",
       g4.substr(0, 7)},
      {"fax data cut short is found by its EI",
       "BI /W 32 /H 8 /BPC 1 /F /CCF /DP << /K -1 /Columns 32 >> ID\n" + g4.substr(0, 2) + "\nEI Q",
       g4.substr(0, 2)},
      {"DCT holding white space and EI", "BI /W 1 /H 1 /BPC 8 /CS /G /F /DCT ID\n" + jpeg + "\nEI Q", jpeg},
      {"run-length data holding white space and EI",
       "BI /W 4 /H 1 /BPC 8 /CS /G /F /RL ID " + runLength + "\nEI Q", runLength},
      {"Flate holding white space and EI", "BI /W 6 /H 1 /BPC 8 /CS /G /F /Fl ID\n" + flate + "\nEI Q",
       flate},
      {"a Flate end that no EI follows is no end",
       "BI /W 3 /H 1 /BPC 8 /CS /G /F /Fl ID\n" + abc + "xy\nEI Q", abc + "xy"},
      {"the first filter of a chain decides", "BI /W 6 /H 1 /BPC 8 /CS /G /F [/Fl /RL] ID " + flate + " EI Q",
       flate},
      {"LZW holding white space and EI", "BI /W 2 /H 1 /BPC 8 /CS /G /F /LZW ID\n" + lzw + "\nEI Q", lzw},
      {"damaged LZW is found by its EI", "BI /W 2 /H 1 /BPC 8 /CS /G /F /LZW ID\n\xff\xff\nE\nEI Q",
       "\xff\xff\nE"},
      {"ASCIIHex ends at its end mark", "BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID\n4142>x\nEI Q", "4142>"},
      {"raw RGB holding EI", "BI /W 4 /H 2 /BPC 8 /CS /RGB ID\n" + rgb + "\nEI Q", rgb},
      {"long keys", "BI /Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB ID " + rgb + " EI Q",
       rgb},
      {"ASCIIHex with E digits", "BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID\nE0EE>\nEI Q", "E0EE>"},
      {"ASCII85 keeps its end mark", "BI /W 1 /H 1 /BPC 8 /CS /G /F /A85 ID\n!<~>\nEI Q", "!<~>"},
      {"DCT with EI not after white space",
       "BI /W 1 /H 1 /BPC 8 /CS /G /F /DCT ID\n" + dct.substr(0, 8) + "z\xff\xd9\nEI Q",
       dct.substr(0, 8) + "z\xff\xd9"},
      {"a filter array", "BI /W 1 /H 1 /F [/Fl] ID\nxyEIab\nEI Q", "xyEIab"},
      {"data ended by EI without white space", "BI /W 1 /H 1 /F /Fl ID\nxyzEI Q", "xyz"},
      {"an image mask without BPC", "BI /W 16 /H 2 /IM true ID\nEIEI\nEI Q", "EIEI"},
      {"an unknown colour space is found by its end", "BI /W 2 /H 2 /BPC 8 /CS /CS0 ID\nabc\nEI Q", "abc"},
      {"an image without BPC is found by its end", "BI /W 2 /H 1 /CS /G ID\nab\nEI Q", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<CContentStream> content = ParseContent(c.content);
    const tq_array<IOperator*>& ops = *content->GetOperators();
    // Just the image and Q: data cut too early would leave its remaining bytes to be read as
    // content.
    ASSERT_EQ(ops.Count(), 2u);
    ASSERT_EQ(ops[0]->GetType(), OpId_BI);
    const auto* bi = static_cast<const Operator_BI*>(ops[0]);
    EXPECT_EQ(std::string(bi->data.bytes, bi->data.length), c.data);
    EXPECT_EQ(ops[1]->GetType(), OpId_Q);
    // Written back and read again, the data is the same to the byte.
    const std::string written = WriteContent(*content);
    // The writer always puts line feeds around the data, also when the input had spaces.
    EXPECT_NE(written.find("ID\n" + c.data + "\nEI\n"), std::string::npos);
    ISmartPtr<CContentStream> again = ParseContent(written);
    EXPECT_EQ(DescribeAll(*again), DescribeAll(*content));
  }

  // Content that ends after the data's own end and white space (NUL bytes are white space) with
  // no EI: the data ends where its filter ended, so that it reads the same once written back
  // with its EI. Found by the content fuzzer.
  const std::string unterminated = "BI /W 3 /H 1 /BPC 8 /CS /G /F /Fl ID\n" + abc + std::string(24, '\0');
  ISmartPtr<CContentStream> content = ParseContent(unterminated);
  // The image has to be kept although its EI is absent, and the 24 zero bytes must not count as
  // its data.
  ASSERT_EQ(content->GetOperators()->Count(), 1u);
  const auto* bi = static_cast<const Operator_BI*>((*content->GetOperators())[0]);
  EXPECT_EQ(std::string(bi->data.bytes, bi->data.length), abc);
  const std::string written = WriteContent(*content);
  // Compares the text with itself after another round, so what is written must already be in its
  // final form.
  EXPECT_EQ(WriteContent(*ParseContent(written)), written);
  // zlib data two checksum bytes short at the end of the content: the line feeds written after
  // it must not complete the checksum and pass for its end.
  const std::string shortSum = "BI /W 3 /H 1 /BPC 8 /CS /G /F /Fl ID\n" + abc.substr(0, abc.size() - 2) + "\n";
  const std::string once = WriteContent(*ParseContent(shortSum));
  EXPECT_EQ(WriteContent(*ParseContent(once)), once);
}

TEST(ContentReaderTest, InlineImagesSizeNamedColourSpacesFromTheResources) {
  // Object 4 is the ICCBased array, whose profile stream, object 6, states its three components in
  // /N. The DeviceN array lists two names and gets its tint function from object 5.
  const std::string pdf = MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources<</ColorSpace<</CS0 4 0 R/CS1[/DeviceN[/a/b]"
      "/DeviceCMYK 5 0 R]>>>>>>",
      "[/ICCBased 6 0 R]",
      "<</FunctionType 2/Domain[0 1]/N 1>>",
      StreamObject("", "/N 3"),
  });
  std::unique_ptr<CDom> dom = OpenPdf(pdf);
  IDictionary* resources = PageDictionary(*dom, 0)->GetDictionary("Resources");
  ASSERT_NE(resources, nullptr);
  // 2 x 1 pixels: ICCBased with 3 components is 6 bytes, DeviceN with two colourants 4.
  ISmartPtr<CContentStream> content = ParseContent(
      "BI /W 2 /H 1 /BPC 8 /CS /CS0 ID\nabcEIf\nEI BI /W 2 /H 1 /BPC 8 /CS /CS1 ID\nEIEI\nEI", resources);
  const tq_array<IOperator*>& ops = *content->GetOperators();
  ASSERT_EQ(ops.Count(), 2u);
  EXPECT_EQ(static_cast<const Operator_BI*>(ops[0])->data.length, 6u);
  EXPECT_EQ(static_cast<const Operator_BI*>(ops[1])->data.length, 4u);
  EXPECT_EQ(RenderingIntentFromName("AbsoluteColorimetric"), 4);
  EXPECT_EQ(RenderingIntentFromName("Perceptual"), 1);
  EXPECT_EQ(RenderingIntentFromName("Saturation"), 3);
  EXPECT_EQ(RenderingIntentFromName(""), 2);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
