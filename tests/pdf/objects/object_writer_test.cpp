/*
 * Pins down the exact text that the PDF writer produces, first for the free functions that write
 * numbers, names and strings, then for whole objects through their Write method. Output is
 * gathered by a CTestStreamWriter and compared through Text(). That writer carries a separator
 * state which decides whether a blank goes before the next token, so the number and object tests
 * clear it before they write. Numbers follow two rules: WriteNumber rounds to six places, while
 * WriteReadNumber keeps the digits needed to get the same double back.
 */
#include "engine/pdf/objects/model/object_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_stream_writer.h"

namespace TQ::PDF {
namespace {

using Test::CTestStreamWriter;

// A fresh writer with the separator cleared puts no blank in front, so the result is the number's
// text alone.
std::string NumberText(double value) {
  CTestStreamWriter writer;
  writer.SetSeparator(false);
  WriteNumber(&writer, value);
  return writer.Text();
}

TEST(WriteNumber, WritesSixPlacesRoundedWithoutSpareDigits) {
  struct Case {
    double value;
    const char* text;
  };
  // Rounding happens at the sixth place: 0.0000005 becomes .000001, while 0.0000004 becomes 0, and
  // a negative value that rounds to zero loses its sign. The zero before the point and trailing
  // zeros are dropped, so 0.5 is .5 and 12.3400004 is 12.34. Large values show the shortest digits
  // that identify the double, filled up with zeros.
  const Case cases[] = {
      {0.0000004, "0"},
      {-0.0000004, "0"},
      {0.0, "0"},
      {-0.0, "0"},
      {0.0000005, ".000001"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {-0.25, "-.25"},
      {12, "12"},
      {12.3400004, "12.34"},
      {-1234567.0000001, "-1234567"},
      {100, "100"},
      {1.05, "1.05"},
      {2.000001, "2.000001"},
      {3.0, "3"},
      {0.9999996, "1"},
      {4294967295.0, "4294967295"},
      // No digits beyond what the double holds.
      {1234567890123.0, "1234567890123"},
      {9007199254740992.0, "9007199254740992"},
      {-(1e12 + 0.1), "-1000000000000.1"},
      // Beyond the reach of 64-bit millionths: still the right digits.
      {1.8e13, "18000000000000"},
      // Integers beyond 2^53 are reals: 2^63 as an integer token is refused by 64-bit readers.
      {9007199254740994.0, "9007199254740994.0"},
      {9223372036854775808.0, "9223372036854775808.0"},
      {-123456789012345678.0, "-123456789012345680.0"},
      {1e20, "100000000000000000000.0"},
      {99999999999999999999.0, "100000000000000000000.0"},
      // Nothing a file can hold: written as 0 rather than as "nan" or "inf".
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(c.value), c.text);
  }
  std::string max = NumberText(std::numeric_limits<double>::max());
  // The largest double has 309 digits before the point, and the ".0" of a large integer makes 311.
  EXPECT_EQ(max.size(), 311u);
  EXPECT_EQ(max.substr(0, 6), "179769");
}

// Numbers read from a file go back as the same double: a FontMatrix of 1/2048 keeps its value.
TEST(WriteReadNumber, WritesWhatReadsBackAsTheSameValue) {
  struct Case {
    double value;
    const char* text;
  };
  // There is no six-place limit here: 1/2048 keeps all its digits, and a small value such as
  // -0.0000001 is spelled out, because PDF numbers have no exponent form. Integers beyond 2^53 get
  // ".0" as in WriteNumber.
  const Case cases[] = {
      {0.00048828125, ".00048828125"},
      {-0.0000001, "-.0000001"},
      {0.1, ".1"},
      {1.0 / 3.0, ".3333333333333333"},
      {12.5, "12.5"},
      {-0.25, "-.25"},
      {4294967296.5, "4294967296.5"},
      {1234567890123.0, "1234567890123"},
      {9007199254740992.0, "9007199254740992"},
      {9223372036854775808.0, "9223372036854775808.0"},
      {1e20, "100000000000000000000.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CTestStreamWriter writer;
    writer.SetSeparator(false);
    WriteReadNumber(&writer, c.value);
    EXPECT_EQ(writer.Text(), c.text);
  }
  // Any double: the text reads back exactly.
  std::mt19937_64 random(7);
  // Drawing the power of ten rather than the value spreads the samples evenly over magnitudes from
  // 1e-30 to 1e30.
  std::uniform_real_distribution<double> exponent(-30, 30);
  for (int i = 0; i < 2000; ++i) {
    const double value = (i % 2 ? -1 : 1) * std::pow(10.0, exponent(random));
    CTestStreamWriter writer;
    writer.SetSeparator(false);
    WriteReadNumber(&writer, value);
    const std::string text = writer.Text();
    double back = 0;
    // from_chars ignores the locale and rounds correctly, so the comparison below can ask for
    // equality without a tolerance.
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(back, value) << text;
  }
}

TEST(WriteNumber, FollowsTheSeparatorRule) {
  CTestStreamWriter writer;
  writer.WriteToken("[", true);
  writer.SetSeparator(false);
  // The first number finds the separator cleared and follows the bracket directly; each number
  // leaves it set, which puts the blanks before 2 and 3. The closing bracket needs none.
  for (double v : {1.0, 2.0, 3.0}) WriteNumber(&writer, v);
  writer.WriteToken("]", true);
  EXPECT_EQ(writer.Text(), "[1 2 3]");
}

TEST(WriteName, EscapesDelimitersWhiteSpaceHashAndHighBytes) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // Bytes from 0x21 to 0x7E stay as they are, except delimiters and the hash sign; the rest become
  // a hash and two uppercase hex digits. "!" and "~" are the two ends of that range. The literal
  // with 0x0B is split because the B after it would otherwise be read as another hex digit.
  const Case cases[] = {
      {"Type", "/Type"},
      {"A B#", "/A#20B#23"},
      {"\xE9", "/#E9"},
      {"\x01", "/#01"},
      {"A\x0B"
       "B",
       "/A#0BB"},
      {"\x1F!~", "/#1F!~"},
      {std::string("a\0b", 3), "/a#00b"},
      {"()<>[]{}/%", "/#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
      {"\t\n\f\r", "/#09#0A#0C#0D"},
      {"\x7F~", "/#7F~"},
      {"", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CTestStreamWriter writer;
    WriteName(&writer, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(writer.Text(), c.text);
  }
  // The slash of the second name already ends the first, so no blank is needed between them.
  CTestStreamWriter pair;
  WriteName(&pair, AString("Type"));
  WriteName(&pair, AString("Catalog"));
  EXPECT_EQ(pair.Text(), "/Type/Catalog");
}

TEST(WriteString, WritesLiteralAndHexadecimalForms) {
  struct Case {
    std::string bytes;
    bool hex;
    std::string text;
  };
  // The literal form puts a backslash before parentheses, balanced or not, and before backslashes.
  // Line ends become \n and \r, since a reader turns a raw carriage return into a line feed. Other
  // bytes, zero included, go out unchanged, so expected texts with a zero byte need an explicit
  // length.
  const Case cases[] = {
      {"a(b)c\\d\n\r", false, "(a\\(b\\)c\\\\d\\n\\r)"},
      {"(balanced)", false, "(\\(balanced\\))"},
      {"unbalanced)", false, "(unbalanced\\))"},
      {std::string("\0\xFF\t\x08", 4), false, std::string("(\0\xFF\t\x08)", 6)},
      {"", false, "()"},
      {std::string("\0\xAB", 2), true, "<00AB>"},
      {"", true, "<>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CTestStreamWriter writer;
    WriteString(&writer, c.bytes.data(), c.bytes.size(), c.hex);
    EXPECT_EQ(writer.Text(), c.text);
  }
}

}  // namespace
}  // namespace TQ::PDF

namespace TQ::PDF {
namespace {

using Test::CTestDom;
using Test::CTestStreamWriter;
using Test::MakeData;

// With keepGenerations false, references are written with generation 0 whatever generation they
// hold.
std::string Written(IObject* object, bool keepGenerations = false) {
  CTestStreamWriter writer(keepGenerations);
  writer.SetSeparator(false);
  object->Write(&writer);
  return writer.Text();
}

TEST(ObjectWriter, WritesReferencesByTheirCurrentNumbers) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  IIndirect* unloaded = f->CreateReferenceByNumber(12, 3);
  EXPECT_EQ(Written(unloaded), "12 0 R");
  EXPECT_EQ(Written(unloaded, true), "12 3 R");

  // A loaded target is written under the number it has now (a full save renumbers).
  IDictionary* target = f->CreateDictionary(nullptr, false);
  IIndirect* loaded = f->CreateReference(target);
  // The number is set after the reference was made, so 40 can only come from asking the target at
  // the time of writing.
  target->SetObjNum(40);
  EXPECT_EQ(Written(loaded), "40 0 R");

  // With its target taken away, this reference has nothing to name and is written as the null
  // object.
  loaded->SetTarget(nullptr);
  EXPECT_EQ(Written(loaded), "null");

  IArray* array = f->CreateArray(false);
  array->Add(f->CreateReferenceByNumber(1, 0));
  array->Add(f->CreateReferenceByNumber(2, 0));
  EXPECT_EQ(Written(array), "[1 0 R 2 0 R]");
}

TEST(ObjectWriter, WritesContainersWithBlanksOnlyBetweenTokens) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  IArray* box = f->CreateArray(false);
  for (double v : {0.0, 0.0, 612.0, 792.0}) box->Add(f->CreateNumeric(v, true, false));
  EXPECT_EQ(Written(box), "[0 0 612 792]");

  IArray* names = f->CreateArray(false);
  names->Add(f->CreateName("PDF", true, false));
  names->Add(f->CreateName("Text", true, false));
  EXPECT_EQ(Written(names), "[/PDF/Text]");

  IDictionary* page = f->CreateDictionary(nullptr, false);
  page->Set("Type", f->CreateName("Page", true, false));
  page->Set("Parent", f->CreateReferenceByNumber(3, 0));
  page->Set("MediaBox", box);
  // Keys are sorted, not kept in the order they were set. A blank appears only where two tokens
  // would run together, as in "Parent 3"; brackets and slashes separate by themselves.
  EXPECT_EQ(Written(page), "<</MediaBox[0 0 612 792]/Parent 3 0 R/Type/Page>>");

  // Keys go out in unsigned byte order, a prefix before its extensions.
  IDictionary* keys = f->CreateDictionary(nullptr, false);
  // Compared as signed characters, 0xE9 would be negative and sort before "A".
  for (const char* key : {"\xE9", "a", "B", "AB", "A", ""}) keys->Set(key, f->CreateNull(false));
  EXPECT_EQ(Written(keys), "<</ null/A null/AB null/B null/a null/#E9 null>>");

  IString* hex = f->CreateString(std::string_view("\x01\xFF", 2), true, false);
  IString* literal = f->CreateString("a(b", false, false);
  IString* fullHex = f->CreateString(std::string_view("\x01\xFF", 2), false, false);
  // This flag alone selects the form: the same two bytes are written in parentheses without it.
  // Or-ing it in keeps the flags already set.
  fullHex->SetFlags(fullHex->GetFlags() | FlagHexString);
  EXPECT_EQ(Written(hex), std::string("(\x01\xFF)", 4));
  EXPECT_EQ(Written(literal), "(a\\(b)");
  EXPECT_EQ(Written(fullHex), "<01FF>");
}

// What the parser read keeps its value through writing and cloning; what code makes keeps the
// six-place form.
TEST(ObjectWriter, WritesReadNumbersExactlyAndMadeNumbersToSixPlaces) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  CStreamReader reader(MakeData("[0.00048828125 9223372036854775808 1.5 100 -0.1]").Get(), f);
  IObject* read = reader.ParseObject(false);
  ASSERT_EQ(read->GetType(), ObjectArray);
  const char* expected = "[.00048828125 9223372036854775808.0 1.5 100 -.1]";
  EXPECT_EQ(Written(read), expected);
  EXPECT_EQ(Written(read->Clone(f, nullptr)), expected);
  CStreamReader top(MakeData("0.00048828125").Get(), f);
  IObject* indirect = top.ParseObject(false);
  indirect->SetFlags(indirect->GetFlags() | FlagIndirect);  // the value of an indirect object
  IObject* copy = indirect->Clone(f, nullptr);
  EXPECT_EQ(Written(copy), ".00048828125");
  // The copy counts as created and is still written exactly, so FlagCreated cannot be what selects
  // the six-place form.
  EXPECT_NE(copy->GetFlags() & FlagCreated, 0);
  EXPECT_EQ(Written(f->CreateNumeric(0.00048828125, true, false)), ".000488");
}

TEST(ObjectWriter, WritesStreamsWithTheirTrueLength) {
  CTestDom dom;
  IObjectFactory* f = dom.Factory();
  struct Case {
    const char* name;
    double storedLength;  // < 0: none
    std::string data;
    bool hasData;
    std::string written;
  };
  // Length is counted from the data when writing: "hello" gives 5 whether the dictionary says 5 or
  // 100. The line break before endstream is not part of the count, and a stream without data is
  // written like an empty one.
  const Case cases[] = {
      {"right length", 5, "hello", true, "<</Length 5>>stream\nhello\nendstream"},
      {"length too large", 100, "hello", true, "<</Length 5>>stream\nhello\nendstream"},
      {"length missing", -1, "hi", true, "<</Length 2>>stream\nhi\nendstream"},
      {"empty data", 3, "", true, "<</Length 0>>stream\n\nendstream"},
      {"no data", 7, "", false, "<</Length 0>>stream\n\nendstream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictEntries* entries = f->CreateDictEntries();
    if (c.storedLength >= 0) entries->Set("Length", f->CreateNumeric(c.storedLength, true, false));
    IStreamObject* stream =
        f->CreateStream(entries, c.hasData ? MakeData(c.data) : ISmartPtr<IStream>(), false);
    // Taken before writing, to show that correcting the length leaves the stream's flags as they
    // were.
    const uint8_t flags = stream->GetFlags();
    EXPECT_EQ(Written(stream), c.written);
    EXPECT_EQ(stream->GetFlags(), flags);  // the correction is no edit
  }
}

}  // namespace
}  // namespace TQ::PDF
