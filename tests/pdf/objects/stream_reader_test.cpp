/*
 * Checks how CStreamReader turns bytes into PDF objects, from single values up to indirect objects
 * with stream data, strings to decrypt and damaged input. Short texts held in memory are parsed
 * through a test document whose factory makes the objects, then the results are inspected directly
 * or written back as text and compared. Several tables also parse the written text again, so
 * reader and writer are held to agree with each other. A reader has one current position that its
 * calls move, so the order of calls within a test matters. Malformed input is expected to raise an
 * IException carrying ErrorInvalidFormat.
 */
#include "engine/pdf/objects/model/stream_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_storage.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_stream_writer.h"

namespace TQ::PDF {
namespace {

using Test::CTestDom;
using Test::CTestStreamWriter;
using Test::MakeData;
using Test::ReadAll;

// A document and a reader over `bytes`.
struct Parsed {
  explicit Parsed(std::string_view bytes) : data(MakeData(bytes)), reader(data.Get(), dom.Factory()) {}
  // The order of these members matters: they are initialized as declared, and `reader` is built
  // from the raw pointer in `data` and the factory of `dom`, so both must exist before it. They
  // are also destroyed after it. Objects taken from the reader should not be used once the Parsed
  // is gone.
  CTestDom dom;
  ISmartPtr<IStream> data;
  CStreamReader reader;
};

// Separators are turned off here, and the expected texts in the tables are written for that
// setting; changing it would affect nearly every comparison.
std::string WriteText(IObject* object) {
  CTestStreamWriter writer;
  writer.SetSeparator(false);
  object->Write(&writer);
  return writer.Text();
}

// Every value of `bytes`, each written back, separated by "|".
std::string ParseAllAndWrite(std::string_view bytes) {
  Parsed p(bytes);
  std::string out;
  for (;;) {
    // Blanks are skipped before the position is tested. Otherwise the trailing space of an input
    // such as "5 " would look like one more value, and parsing at the end of the data raises an
    // error.
    p.reader.SkipWhitespace();
    if (p.reader.Tell() >= bytes.size()) break;
    IObject* object = p.reader.ParseObject(false);
    if (!object) break;
    if (!out.empty()) out += "|";
    out += WriteText(object);
    // A copy of a number (a page copied, an attribute pushed down) writes the same text.
    if (object->GetType() == ObjectNumeric)
      EXPECT_EQ(WriteText(object->Clone(p.dom.Factory(), nullptr)), WriteText(object));
  }
  return out;
}

// The error that parsing every value of `bytes` (at least one) raises, or 0.
EngineErrorCode ParseError(std::string_view bytes) {
  // Parsing runs to the end of the input, so an error counts at whichever value it is raised. The
  // loop tests its condition last because an empty input must be tried too: with the test first,
  // "" would return 0, which the callers take to mean that everything parsed.
  try {
    Parsed p(bytes);
    do {
      p.reader.ParseObject(false);
      p.reader.SkipWhitespace();
    } while (p.reader.Tell() < bytes.size());
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(StreamReader, ParsesEveryKindAndWritesItBackTheSame) {
  struct Case {
    std::string input;
    std::string written;
  };
  // Some rows worked through: in "/A#41B" the byte 0x41 is "A", giving /AAB, while the space in
  // "/#20x" has to stay escaped. An odd hex digit is completed with 0, so <414> is 41 40, or "A@".
  // Dictionary entries come out in key order whatever order they were read in, a repeated key
  // keeps its last value, and 13 5 R is written with generation 0.
  const Case cases[] = {
      {"null", "null"},
      {"true false", "true|false"},
      {"12 -3.5 +7 .5 -.25 007", "12|-3.5|7|.5|-.25|7"},
      {"- . +", "0|0|0"},
      // A token the number ends inside of is kept whole, to be written as it stood.
      {"1.5.3 1e-7 [3.4028235e38 2] <</A 1e400>>", "1.5.3|1e-7|[3.4028235e38 2]|<</A 1e400>>"},
      // Integers a double cannot hold keep their digits; past 64 bits they go out as reals.
      {"9007199254740993 -9223372036854775808 123456789012345678901",
       "9007199254740993|-9223372036854775808|123456789012345678901.0"},
      // Numbers read keep their value: the shortest digits that read back the same.
      {"0.1 3.14159265358979323846264338327950288", ".1|3.141592653589793"},
      {"/Type /A#41B /#20x /", "/Type|/AAB|/#20x|/"},
      // A "#" without two hex digits is an ordinary character.
      {"/Im# /Im#1 /A#4 /A#G0 /A#4G [/B#]", "/Im#23|/Im#231|/A#234|/A#23G0|/A#234G|[/B#23]"},
      {"(abc) (a(b)c) (a\\)b)", "(abc)|(a\\(b\\)c)|(a\\)b)"},
      {"<41 4 2> <414> <> < 4 1 %comment\n >", "(AB)|(A@)|()|(A)"},
      {"[1 2 [3 /N] (s)]", "[1 2[3/N](s)]"},
      {"<< /B 2 /A [true] /C << /D null >> >>", "<</A[true]/B 2/C<</D null>>>>"},
      {"<</A 1 /A 2>>", "<</A 2>>"},
      {"12 0 R", "12 0 R"},
      {"[12 0 R 13 5 R]", "[12 0 R 13 0 R]"},
      {"[12 0 /N]", "[12 0/N]"},
      {"12 0 %comment\n R", "12 0 R"},
      {"% leading comment\r\n 5", "5"},
      {"[]<<>>", "[]|<<>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string written = ParseAllAndWrite(c.input);
    EXPECT_EQ(written, c.written);
    // What was written reads back as the same objects.
    std::string again = written;
    // The "|" put between values is not PDF syntax, so it becomes a blank before the second pass.
    // No input in the table contains a "|" of its own. The second pass must give exactly the same
    // text: "/Im#" is written as /Im#23, which reads back as the same name and is written as
    // /Im#23 again.
    for (char& ch : again) {
      if (ch == '|') ch = ' ';
    }
    EXPECT_EQ(ParseAllAndWrite(again), written);
  }
}

TEST(StreamReader, GivesTheRightKindsAndInlineForms) {
  // The 4 is followed by `null` rather than a second number, so looking ahead for a reference must
  // hand it back as a plain number and leave `null` for the next call. Only "7 0 R" forms a
  // reference.
  Parsed p("<</A 1>> [true] (s) /N 4 null 7 0 R");
  const int32_t types[] = {ObjectDictionary, ObjectArray, ObjectString,  ObjectName,
                           ObjectNumeric,    ObjectNull,  ObjectIndirect};
  for (int32_t type : types) {
    IObject* object = p.reader.ParseObject(true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetType(), type);
  }
  Parsed q("[4 (s)]");
  auto* array = static_cast<IArray*>(q.reader.ParseObject(false));
  ASSERT_EQ(array->GetCount(), 2u);
  // Values inside containers are inline: they ignore flags.
  array->GetAt(0)->SetFlags(FlagIndirect);
  EXPECT_EQ(array->GetAt(0)->GetFlags(), 0);
  EXPECT_EQ(array->GetFlags() & FlagModified, 0);  // built with Add: not modified
}

TEST(StreamReader, DecodesStringEscapesAndLineEnds) {
  // Both fields are std::string and not C strings because some rows hold a zero byte, which would
  // end a C string early.
  struct Case {
    std::string input;
    std::string value;
  };
  // Octal escapes take at most three digits and keep the low eight bits: \0053 is byte 5 followed
  // by "3", and \777 is 511, which leaves 0xFF. A digit that is not octal ends the escape, so \08
  // is a zero byte and then "8". A backslash before a character with no special meaning is
  // dropped, as \q gives "q".
  const Case cases[] = {
      {"(a(b(c))d)", "a(b(c))d"},
      {"(a\\)b)", "a)b"},
      {"(a\\(b)", "a(b"},
      {"(\\n\\r\\t\\b\\f\\\\\\q)", "\n\r\t\b\f\\q"},
      {"(\\0053)", std::string("\x05") + "3"},
      {"(\\101\\7x)", "A\x07x"},
      {"(\\777)", "\xFF"},
      {"(\\08)", std::string("\0", 1) + "8"},
      // A line end inside a string is one LF whichever bytes the file used.
      {"(a\r\nb)", "a\nb"},
      {"(a\rb)", "a\nb"},
      {"(a\nb)", "a\nb"},
      {"(a\n\nb)", "a\n\nb"},
      // A backslash before a line end joins the lines.
      {"(a\\\r\nb)", "ab"},
      {"(a\\\rb)", "ab"},
      {"(a\\\nb)", "ab"},
      {std::string("(\0\xFF)", 4), std::string("\0\xFF", 2)},
      {"<61 62 6>", "ab`"},
      {"<aBcD>", "\xAB\xCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Parsed p(c.input);
    IObject* object = p.reader.ParseObject(true);
    ASSERT_EQ(object->GetType(), ObjectString);
    const AString& value = static_cast<IString*>(object)->GetValue();
    // The value is compared by pointer and size, so bytes after an embedded zero count as well.
    EXPECT_EQ(std::string(value.data(), value.size()), c.value);
    // This holds for the rows written as <...> too: a string read from hex digits does not carry
    // the flag, which fits its being written back in parentheses.
    EXPECT_EQ(object->GetFlags() & FlagHexString, 0);
    // Written and read again, the bytes stay the same.
    Parsed again(WriteText(object));
    // `reread` refers to the value inside the parsed object, so `again` has to be a named variable
    // that lives until the comparison below.
    const AString& reread = static_cast<IString*>(again.reader.ParseObject(true))->GetValue();
    EXPECT_EQ(std::string(reread.data(), reread.size()), c.value);
  }
}

TEST(StreamReader, RefusesMalformedValues) {
  // The rows cover input with no value at all, containers and strings that never close, delimiters
  // standing alone, cut-off keywords, and texts that resemble a reference but start with a
  // negative or real number. The lenient handling inside dictionaries does not extend to these.
  const char* inputs[] = {
      "",       "  % only a comment",
      "<4G>",   "<41",
      "(abc",   "(abc\\",
      "[1 2",   "<<",
      "<</A 1", "<</A 1>",
      ")",      "}",
      "{",      ">",
      "nul",    "tru",
      "fals",   "-12 0 R",
      "R",      "12.0 0 R",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(ParseError(input), ErrorInvalidFormat);
  }
}

// Where a key belongs, a stray token is passed over and the entries around it stay; a
// dictionary that never closes still fails at the next object's keywords.
TEST(StreamReader, DropsAStrayTokenInADictionaryAndKeepsTheRest) {
  struct Case {
    const char* input;
    const char* written;
  } cases[] = {
      {"<</Type/Page 42 /Parent 2 0 R>>", "<</Parent 2 0 R/Type/Page>>"},
      {"<</A 1 junk /B 2>>", "<</A 1/B 2>>"},
      {"<</A 1 (text) <41> [1 2] <</X 1>> /B 2>>", "<</A 1/B 2>>"},
      {"<</A 1 ) } /B 2 3>>", "<</A 1/B 2>>"},
      {"<<true /A null>>", "<</A null>>"},
      // Where a value belongs, an unknown word or a lone delimiter drops its key only; in an
      // array it stands as null, keeping the places of the elements after it.
      {"<</A NaN /B 2>>", "<</B 2>>"},
      {"<</A abc/B [1 nan 2 ) 3] /C true>>", "<</B[1 null 2 null 3]/C true>>"},
      {"<</A ) /B } /C ] /D 4>>", "<</D 4>>"},
      {"<</A 1 /B >>", "<</A 1>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ParseAllAndWrite(c.input), c.written);
  }
  // A dictionary that never closes ends with its object, holding what it had, as peers read it;
  // one that runs into stream data is refused.
  for (const char* input : {"<</A 1 /B <</C 2>> 2 0 obj", "<</A 1 /B <</C 2>> endobj"}) {
    SCOPED_TRACE(input);
    Parsed p(input);
    IObject* object = p.reader.ParseObject(false);
    ASSERT_NE(object, nullptr);
    // One ParseObject call is used here, not ParseAllAndWrite, because what follows the dictionary
    // is not a value. The inner dictionary was closed properly; the outer one ends at "2 0 obj" or
    // "endobj" and still holds both of its entries.
    EXPECT_EQ(WriteText(object), "<</A 1/B<</C 2>>>>");
  }
  // The word `stream` is tried once where a key belongs and once where the value of /A belongs.
  // Both are refused, unlike `endobj` in the same places.
  EXPECT_EQ(ParseError("<</A 1\nstream\nabc"), ErrorInvalidFormat);
  EXPECT_EQ(ParseError("<</A stream\nabc"), ErrorInvalidFormat);
  // Arrays get no such leniency: one still open at `endobj` is an error, not a shorter array.
  EXPECT_EQ(ParseError("[1 2 endobj"), ErrorInvalidFormat);
  {
    // Here the object ends while /B is waiting for its value. The key is dropped and the complete
    // entry before it stays.
    Parsed p("<</A 1 /B endobj");
    IObject* object = p.reader.ParseObject(false);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(WriteText(object), "<</A 1>>");
  }
}

TEST(StreamReader, ReferenceLookAheadStopsCleanlyAtTheEndOfData) {
  struct Case {
    const char* input;
    int32_t firstType;
  };
  // After a first number the reader has to look for a second number and an R before it knows what
  // it has. In "12 0 " the data ends during that search, which must yield the number 12 and no
  // error. The same goes for a comment that runs to the end, as in "12 0 %c".
  const Case cases[] = {
      {"12", ObjectNumeric},    {"12 ", ObjectNumeric},     {"12 0", ObjectNumeric},
      {"12 0 ", ObjectNumeric}, {"12 0 R", ObjectIndirect}, {"12 0 %c", ObjectNumeric},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Parsed p(c.input);
    IObject* object = p.reader.ParseObject(true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetType(), c.firstType);
    if (c.firstType == ObjectNumeric) {
      // The value shows that the look-ahead gave back the first number, not the 0 after it.
      EXPECT_EQ(static_cast<INumeric*>(object)->GetReal(), 12.0);
    }
  }
}

TEST(StreamReader, NumbersBeyondEveryRangeStayDefined) {
  // Too large values are clamped, not wrapped. 4294967296 is one more than UINT32_MAX, so wrapping
  // would turn that reference into one to object 0.
  Parsed p("99999999999999999999 4294967296 0 R 99999999999999999999 7 R");
  auto* big = static_cast<INumeric*>(p.reader.ParseObject(true));
  // The digits spell 1e20 minus 1, but doubles near 1e20 are 16384 apart, so the nearest one is
  // 1e20 itself.
  EXPECT_EQ(big->GetReal(), 1e20);
  EXPECT_EQ(big->GetUInt(), UINT32_MAX);
  auto* ref = static_cast<IIndirect*>(p.reader.ParseObject(true));
  ASSERT_EQ(ref->GetType(), ObjectIndirect);
  EXPECT_EQ(ref->GetRefObjNum(), UINT32_MAX);
  auto* ref2 = static_cast<IIndirect*>(p.reader.ParseObject(true));
  ASSERT_EQ(ref2->GetType(), ObjectIndirect);
  EXPECT_EQ(ref2->GetRefObjNum(), UINT32_MAX);

  // This is 1e400, beyond the largest double of about 1.8e308, so it reads as infinity with its
  // sign kept. The third number is 1e-401, below the smallest double above zero, and reads as 0.
  const std::string huge = "1" + std::string(400, '0');
  Parsed h(huge + " -" + huge + " 0." + std::string(400, '0') + "1");
  EXPECT_EQ(static_cast<INumeric*>(h.reader.ParseObject(true))->GetReal(), HUGE_VAL);
  EXPECT_EQ(static_cast<INumeric*>(h.reader.ParseObject(true))->GetReal(), -HUGE_VAL);
  EXPECT_EQ(static_cast<INumeric*>(h.reader.ParseObject(true))->GetReal(), 0.0);

  Parsed u("99999999999 99999999999999999999999");
  uint32_t v32 = 0;
  // A number too large for the type still counts as read: the call returns true and stores the
  // largest value. The second number is likewise past UINT64_MAX, which has 20 digits against its
  // 23.
  ASSERT_TRUE(u.reader.ReadUInt(v32));
  EXPECT_EQ(v32, UINT32_MAX);
  uint64_t v64 = 0;
  ASSERT_TRUE(u.reader.ReadUInt64(v64));
  EXPECT_EQ(v64, UINT64_MAX);
}

TEST(StreamReader, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
  const uint32_t limit = CStreamReader::kMaxNesting;
  // Exactly kMaxNesting brackets must parse, and one more must fail, which pins the limit from
  // both sides.
  const std::string deepest = std::string(limit, '[') + std::string(limit, ']');
  EXPECT_EQ(ParseError(deepest), 0);
  EXPECT_EQ(ParseError(std::string(limit + 1, '[') + std::string(limit + 1, ']')), ErrorInvalidFormat);
  // These 100000 brackets are never closed, so they would be refused in any case. The point is
  // that the refusal comes as an exception before recursion uses up the stack. The dictionaries
  // below test the same through their values.
  EXPECT_EQ(ParseError(std::string(100000, '[')), ErrorInvalidFormat);
  std::string dicts;
  for (int i = 0; i < 100000; ++i) dicts += "<</A ";
  EXPECT_EQ(ParseError(dicts), ErrorInvalidFormat);

  // The count unwinds after an error: the same reader parses a deep value afterwards.
  Parsed p(std::string(100000, '[') + " " + deepest);
  EXPECT_THROW(p.reader.ParseObject(true), IException);
  // The brackets fill offsets 0 to 99999 and the blank is at 100000, so the second value starts at
  // 100001. It is nested to the full limit: had the failed parse left even one level counted, this
  // one would be refused.
  p.reader.Seek(100001);
  EXPECT_NE(p.reader.ParseObject(true), nullptr);
}

// The stream object of the first indirect object in `file`.
IStreamObject* ReadStream(Parsed& p) {
  // An expected number of 0 accepts whatever number the header has, here "1 0 obj"; a nonzero one
  // must match. The null pointer says that the number found is not wanted.
  IObject* object = p.reader.ReadIndirectObjectAt(0, 0, 0, nullptr);
  EXPECT_EQ(object->GetType(), ObjectStream);
  // ASSERT macros work only in functions returning void, so a wrong kind is reported with EXPECT
  // and returned as null. Callers that go on to use the stream can stop on that null themselves.
  return object->GetType() == ObjectStream ? static_cast<IStreamObject*>(object) : nullptr;
}

TEST(StreamReader, ReadsStreamDataWholeWhateverItsLengthSays) {
  struct Case {
    const char* name;
    std::string file;
    // `data` is what must be read, `length` the value /Length must have afterwards, and
    // `endobjNext` whether the reader must be left in front of "endobj". It is false where that
    // word does not follow the stream.
    std::string data;
    double length;
    bool endobjNext = true;
  };
  const std::string tail = "hello world\r\nendstream\nendobj\n2 0 obj (next) endobj\n";
  // This is 17 bytes long and holds the word "endobj" at offset 4, inside a string. Rows using it
  // declare Length 5 or 3, so the declared end cannot be relied on to get past that word.
  const std::string text = "BT (endobj) Tj ET";
  const Case cases[] = {
      {"right length", "1 0 obj <</Length 11>>stream\r\n" + tail, "hello world", 11},
      {"too small", "1 0 obj <</Length 1>>stream\r\n" + tail, "hello world", 11},
      {"too large", "1 0 obj <</Length 40>>stream\r\n" + tail, "hello world", 11},
      {"beyond the file", "1 0 obj <</Length 4000>>stream\r\n" + tail, "hello world", 11},
      {"huge", "1 0 obj <</Length 99999999999999999999999>>stream\r\n" + tail, "hello world", 11},
      {"missing", "1 0 obj <<>>stream\n" + tail, "hello world", 11},
      {"not a number", "1 0 obj <</Length /X>>stream\n" + tail, "hello world", 11},
      {"reference to nothing", "1 0 obj <</Length 9 0 R>>stream\n" + tail, "hello world", 11},
      {"LF only before endstream", "1 0 obj <</Length 3>>stream\nabcdef\nendstream endobj", "abcdef", 6},
      {"CR only before endstream", "1 0 obj <</Length 3>>stream\nabcdef\rendstream endobj", "abcdef", 6},
      {"no line end before endstream", "1 0 obj <</Length 3>>stream\nabcdefendstream endobj", "abcdef", 6},
      {"empty data", "1 0 obj <</Length 3>>stream\nendstream endobj", "", 0},
      {"endstream inside the data", "1 0 obj <</Length 5>>stream\nx endstream y\nendstream\nendobj",
       "x endstream y", 13},
      {"CR CR LF after stream", "1 0 obj <</Length 5>>stream\r\r\nabc\r\nendstream endobj", "\r\nabc", 5},
      {"blanks after stream", "1 0 obj <</Length 3>>stream  \nabc\nendstream endobj", "abc", 3},
      // Without "endstream" the data stops at the object's end, not at a later stream's end.
      {"no endstream, wrong length",
       "1 0 obj <</Length 1>>stream\nabcdef\nendobj\n2 0 obj <</Length 1>>stream\nxy\nendstream endobj",
       "abcdef", 6},
      {"no endstream, right length", "1 0 obj <</Length 6>>stream\nabcdef\nendobj\n", "abcdef", 6},
      // The word "endobj" inside the data ends nothing while "endstream" follows.
      {"endobj inside the data",
       "1 0 obj <</Length 5>>stream\n" + text + "\nendstream\nendobj\n2 0 obj 7 endobj", text, 17},
      {"endobj inside the data, no endstream",
       "1 0 obj <</Length 5>>stream\n" + text + "\nendobj\n2 0 obj <</Length 1>>stream\nxy\nendstream endobj",
       text, 17},
      {"endobj inside the data, no endobj after endstream",
       "1 0 obj <</Length 5>>stream\n" + text +
           "\nendstream\n2 0 obj <</Length 1>>stream\nxy\nendstream endobj",
       text, 17, false},
      {"endstream at the end of the data", "1 0 obj <</Length 3>>stream\n" + text + "\nendstream", text, 17,
       false},
      {"next object on the line of endobj",
       "1 0 obj <</Length 1>>stream\nabcdef\nendobj 2 0 obj <</Length 1>>stream\nxy\nendstream endobj",
       "abcdef", 6},
      {"next object without endstream or endobj",
       "1 0 obj <</Length 1>>stream\nabcdef\r\n2 0 obj <</Length 1>>stream\nxy\nendstream endobj", "abcdef",
       6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p(c.file);
    IStreamObject* stream = ReadStream(p);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(stream->GetData().Get()), c.data);
    INumeric* length = stream->GetNumeric("Length");
    ASSERT_NE(length, nullptr);
    // /Length must give the real size even if the file had it wrong: with "too small" the entry
    // said 1 and now reads 11. With a missing or unusable entry the number has to be there as
    // well.
    EXPECT_EQ(length->GetReal(), c.length);
    // This comes after the data was read through the stream object, so it also requires that
    // reading the data does not move the parser. The next object can then be parsed from here.
    EXPECT_EQ(p.reader.MatchKeyword("endobj"), c.endobjNext);

    // Written back, the stream reads as the same dictionary and data.
    const std::string written = "1 0 obj " + WriteText(stream) + " endobj";
    Parsed again(written);
    IStreamObject* reread = ReadStream(again);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(ReadAll(reread->GetData().Get()), c.data);
    // The second reading starts from a dictionary that already has the right length, so writing it
    // again must give the same text.
    EXPECT_EQ(WriteText(reread), WriteText(stream));
  }
}

TEST(StreamReader, TakesTheLengthFromAnIndirectObject) {
  const std::string file = "1 0 obj <</Length 2 0 R>>stream\nabcdef\nendstream endobj 2 0 obj 6 endobj";
  Parsed p(file);
  // The length object is read and registered before the stream, because the reader resolves 2 0 R
  // through the document while it parses the stream. CTestDom only looks objects up in its table
  // and does not parse.
  p.dom.AddIndirect(2, p.reader.ReadIndirectObjectAt(file.find("2 0 obj"), 2, 0, nullptr));
  IStreamObject* stream = ReadStream(p);
  EXPECT_EQ(ReadAll(stream->GetData().Get()), "abcdef");
  EXPECT_EQ(stream->GetEntries()->Get("Length")->GetType(), ObjectIndirect);  // kept as it was
  // The single load is the one made while parsing. Fetching the entry on the line above returned
  // the reference itself without resolving it, or the count would be 2.
  EXPECT_EQ(p.dom.loads, 1);
}

// A document that loads referenced objects through the reader that is parsing, as the real
// document does, so that a Length object is read in the middle of its stream.
class CLoadingDom final : public IRelay, public IDOMService {
 public:
  CLoadingDom() : storage(this) {}

  int32_t GetType() const override { return ObjectRelay; }
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Write(IStreamWriter*) override {}
  void Accept(IObjectWalker*, uint32_t) override {}
  IObject* Clone(IObjectFactory*, IIndirectCloner*) override { return nullptr; }
  // Resolving calls back into the reader that is already in the middle of an object, so the nested
  // read moves its position and the outer read must recover from that. The number and generation
  // of the reference are checked against the header at the stored offset. An unlisted number gives
  // null.
  IObject* ResolveReference(IIndirect* reference) override {
    auto it = offsets.find(reference->GetRefObjNum());
    if (it == offsets.end()) return nullptr;
    return reader->ReadIndirectObjectAt(it->second, it->first, reference->GetRefGenNum(), nullptr);
  }

  OS::ICriticalSection* GetLock() override { return nullptr; }
  IObject* GetDomObject() override { return this; }
  IObjectFactory* GetObjectStorage() override { return &storage; }
  bool SetModified(int32_t) override { return true; }
  void DecodeStream(IStreamObject*, ISmartPtr<IStream>&, bool) override {}
  void GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) override { out = stream->GetData(); }
  IUndoPDFTransaction* GetUndoManager(int32_t) override { return nullptr; }
  void SetUndoManager(IUndoPDFTransaction*) override {}

  CObjectStorage storage;
  // Set after construction, since the reader needs this document's storage to be built and the
  // document needs the reader to resolve references. It is not owned, and must be set before
  // anything resolves a listed number.
  CStreamReader* reader = nullptr;
  // Maps an object number to the offset of its "n g obj" header in the data.
  std::map<uint32_t, uint64_t> offsets;
};

TEST(StreamReader, LoadsAnIndirectLengthThroughTheSameReader) {
  struct Case {
    const char* name;
    std::string file;
  };
  // The three lengths are right, too small and unreadable. In the last one the nested read meets a
  // string that never closes; that failure must not escape, and the stream is still delimited by
  // its "endstream".
  const Case cases[] = {
      {"length object after", "1 0 obj <</Length 2 0 R>>stream\nabcdef\nendstream endobj 2 0 obj 6 endobj"},
      {"wrong length object", "1 0 obj <</Length 2 0 R>>stream\nabcdef\nendstream endobj 2 0 obj 2 endobj"},
      {"broken length object", "1 0 obj <</Length 2 0 R>>stream\nabcdef\nendstream endobj 2 0 obj (x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLoadingDom dom;
    ISmartPtr<IStream> data = MakeData(c.file);
    CStreamReader reader(data.Get(), &dom.storage);
    dom.reader = &reader;
    dom.offsets[2] = c.file.find("2 0 obj");
    uint32_t number = 0;
    auto* stream = static_cast<IStreamObject*>(reader.ReadIndirectObjectAt(0, 1, 0, &number));
    ASSERT_EQ(stream->GetType(), ObjectStream);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(ReadAll(stream->GetData().Get()), "abcdef");
    // The nested read went to an offset behind this stream. Finding "endobj" here shows that the
    // position was brought back to the outer object.
    EXPECT_TRUE(reader.MatchKeyword("endobj"));
  }
}

TEST(StreamReader, RefusesAStreamWithoutEnd) {
  // Nothing marks where this data stops: no "endstream", no "endobj" and no following object. The
  // declared length of 3 is not enough to accept it.
  Parsed none("1 0 obj <</Length 3>>stream\nabcdef");
  try {
    none.reader.ReadIndirectObjectAt(0, 0, 0, nullptr);
    // ADD_FAILURE records the failure without throwing by default, so the handler below does not
    // swallow it. The try block is there to check the error code, which EXPECT_THROW alone would
    // not do.
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
  // "stream" at the very end of the data: a dictionary with nothing after it.
  Parsed p("1 0 obj <</Length 3>>stream\r\n");
  EXPECT_EQ(p.reader.ReadIndirectObjectAt(0, 0, 0, nullptr)->GetType(), ObjectDictionary);
}

class CRecordingDecryptor final : public IStringDecryptor {
 public:
  void DecryptString(AString& value, uint32_t objNum, uint32_t generation) override {
    calls.push_back({objNum, generation});
    // Adding 1 to each byte makes decryption visible in the result: "abc" becomes "bcd", and
    // <4142>, which is "AB", becomes "BC". It also shows that hex strings are decoded before they
    // are decrypted.
    for (char& c : value) c = static_cast<char>(c + 1);
  }
  std::vector<std::pair<uint32_t, uint32_t>> calls;
};

TEST(StreamReader, DecryptsStringsWithTheirObjectNumbersAndMarksStreams) {
  Parsed p("7 2 obj <</S (abc) /H <4142> /Length 1>>stream\nx\nendstream endobj");
  CRecordingDecryptor decryptor;
  // Strings are decrypted while they are parsed, so the decryptor has to be set before the object
  // is read.
  p.reader.SetStringDecryptor(&decryptor);
  auto* stream = static_cast<IStreamObject*>(p.reader.ReadIndirectObjectAt(0, 7, 2, nullptr));
  // Stream data takes another path: the object is only flagged, and the decryptor is called just
  // for the two strings. Whoever asks for the data later can tell from the flag that it is still
  // encrypted.
  EXPECT_EQ(stream->GetFlags() & FlagEncrypted, FlagEncrypted);
  EXPECT_EQ(stream->GetString("S")->GetValue(), "bcd");
  EXPECT_EQ(stream->GetString("H")->GetValue(), "BC");
  ASSERT_EQ(decryptor.calls.size(), 2u);
  EXPECT_EQ(decryptor.calls[0], std::make_pair(7u, 2u));
  EXPECT_EQ(decryptor.calls[1], std::make_pair(7u, 2u));
}

TEST(StreamReader, ReadsIndirectObjectsAndChecksTheirHeader) {
  const std::string file = "%PDF\n8 0 obj\n<</K [<</D 1>>]>>\nendobj\n9 1 obj 42 endobj";
  Parsed p(file);
  // "%PDF" and its line end take 5 bytes. With that as the base, offset 0 means the header of
  // object 8, and positions found in `file` need 5 subtracted, as done for object 9.
  p.reader.SetBaseOffset(5);
  uint32_t number = 0;
  IObject* dict = p.reader.ReadIndirectObjectAt(0, 8, 0, &number);
  EXPECT_EQ(number, 8u);
  EXPECT_EQ(dict->GetFlags() & FlagIndirect, FlagIndirect);
  EXPECT_EQ(dict->GetObjNum(), 8u);
  // A direct container below knows its indirect ancestor.
  auto* inner = static_cast<IDictionary*>(static_cast<IDictionary*>(dict)->GetArray("K")->GetAt(0));
  // The inner dictionary sits in an array that sits in object 8. Changing it must mark object 8 as
  // modified, so the link upwards has to pass through the array.
  inner->Set("E", p.dom.Factory()->CreateInteger(2));
  EXPECT_EQ(dict->GetFlags() & FlagModified, FlagModified);

  IObject* scalar = p.reader.ReadIndirectObjectAt(file.find("9 1") - 5, 9, 1, nullptr);
  EXPECT_EQ(scalar->GetType(), ObjectNumeric);
  EXPECT_EQ(scalar->GetFlags() & FlagIndirect, FlagIndirect);  // top values are full objects
  EXPECT_EQ(scalar->GetObjNum(), 9u);

  struct Bad {
    const char* name;
    uint64_t offset;
    uint32_t expected;
    uint32_t generation;
  };
  // Offset 2 lands after "8 ", where the text goes on with "0 obj" and one of the two header
  // numbers is missing. The last two rows expect number 0, which accepts any number, so they must
  // fail on the header itself.
  const Bad bad[] = {
      {"other number", 0, 7, 0},
      {"other generation", 0, 8, 1},
      {"no header", 2, 0, 0},
      {"past the end", 1000, 0, 0},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    try {
      p.reader.ReadIndirectObjectAt(b.offset, b.expected, b.generation, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
    }
  }

  // This form reads at the current position, past leading blanks, and reports the number and
  // generation it finds instead of checking them.
  Parsed here("  12 3 obj true");
  uint32_t n = 0, g = 0;
  EXPECT_EQ(here.reader.ReadIndirectObjectHere(&n, &g)->GetType(), ObjectBoolean);
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(g, 3u);
}

TEST(StreamReader, LexerHelpersFindKeywordsAndNumbers) {
  // Blanks and a comment come before the word, which starts at offset 8. A failed match still
  // skips them and stays at 8, so the next attempt begins at the word.
  Parsed p("  %c\r\n  startxref");
  EXPECT_FALSE(p.reader.MatchKeyword("startxrefs"));
  EXPECT_EQ(p.reader.Tell(), 8u);  // back where the keyword would have started
  // A keyword may match only the beginning of a longer word: "startx" is accepted and leaves the
  // reader at 14, in front of "ref". A caller that needs a whole word has to check what follows,
  // for instance with IsWhitespaceOrEol.
  EXPECT_TRUE(p.reader.MatchKeyword("startx"));
  EXPECT_EQ(p.reader.Tell(), 14u);
  EXPECT_FALSE(p.reader.IsWhitespaceOrEol());
  EXPECT_FALSE(p.reader.MatchKeyword("reference"));  // runs into the end of data
  EXPECT_TRUE(p.reader.MatchKeyword("ref"));
  EXPECT_FALSE(p.reader.MatchKeyword("x"));

  Parsed x("abc xre xref");
  // The partial "xre" at offset 4 is passed over and the full word is found at 8. The search
  // leaves the position unchanged and returns 0 when it finds nothing, as it does with a limit of
  // 8, which ends before the word begins.
  EXPECT_EQ(x.reader.FindXref(256), 8u);
  EXPECT_EQ(x.reader.Tell(), 0u);
  EXPECT_EQ(x.reader.FindXref(8), 0u);  // beyond the limit
  Parsed none("xre");
  EXPECT_EQ(none.reader.FindXref(256), 0u);

  const std::string scan = "x 12 0 obj 12345678901 0 obj";
  Parsed b(scan);
  // From "obj" at 7 each call steps back over blanks to the start of the number before it: first
  // the 0 at 5, then the 12 at 2. A call that finds no number returns false and leaves the
  // position alone.
  b.reader.Seek(scan.find("obj"));
  ASSERT_TRUE(b.reader.BackToNumber());
  EXPECT_EQ(b.reader.Tell(), 5u);
  ASSERT_TRUE(b.reader.BackToNumber());
  EXPECT_EQ(b.reader.Tell(), 2u);
  EXPECT_FALSE(b.reader.BackToNumber());  // "x" before it
  EXPECT_EQ(b.reader.Tell(), 2u);
  b.reader.Seek(scan.rfind("obj"));
  ASSERT_TRUE(b.reader.BackToNumber());
  ASSERT_TRUE(b.reader.BackToNumber());
  // The number has eleven digits, and stepping back stops after ten, so its leading 1 is left out.
  // Ten digits are enough for any 32-bit object number.
  EXPECT_EQ(b.reader.Tell(), scan.find("2345678901"));  // at most ten digits
}

}  // namespace
}  // namespace TQ::PDF
