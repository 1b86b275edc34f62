/*
 * Runs the DXF reader on text and binary bytes, first one value at a time and then over whole
 * drawings. Probe is both the reader and its own callback: tests call a value reader and look at
 * its result or at CurrentValue, or call Read and then look at the header maps, table records and
 * entities. TextDrawing and BinaryDrawing describe one drawing in the two forms and are held to
 * the same expectations, so a change to one needs the same change in the other.
 */
#include "engine/vector/dxf/dxf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/dxf_builder.h"

namespace TQ {
namespace DXF {
namespace {

using PDF::Content::Test::BytesStream;
using ::TQ::Test::DxfBinary;
using ::TQ::Test::DxfText;
using ::TQ::Testing::ErrorOf;

// The reader over bytes, with its value readers in reach and the entities it hands over kept.
class Probe : public CDXFReader, public IDXFCallback {
 public:
  // The base is built before `entities` exists, so no entity may be handed over during
  // construction; that happens in Read. The pointer from BytesStream lasts only until the base
  // constructor returns, so the reader has to hold the stream itself.
  explicit Probe(const std::string& bytes) : CDXFReader(BytesStream(bytes).Get(), this) {}
  void OnHeader() override {}
  void OnTables() override {}
  void OnEntity(IEntity* entity) override { entities.emplace_back(entity); }
  using CDXFReader::CurrentValue;
  using CDXFReader::ReadGroupCode;
  using CDXFReader::ReadInt16;
  using CDXFReader::ReadInt32;
  using CDXFReader::ReadReal;
  using CDXFReader::ReadString;
  using CDXFReader::SkipValue;
  std::vector<ISmartPtr<IEntity>> entities;
};

TEST(DxfReader, TextNumbersFollowTheirSyntaxAndRangeOrRaise) {
  enum Kind { Code, Int32, Real };
  struct Case {
    const char* name;
    std::string line;
    Kind kind;
    double expected;  // NaN: ErrorInvalidFormat
  };
  // NaN marks a case that must raise. Infinity cannot serve for this, as it is the expected result
  // of a real beyond range.
  const double kError = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  // Integers that do not fit raise, while a real that does not fit becomes infinity. A line
  // without digits is 0 for a real but an error for a code, and a code needs its line feed, so
  // data that ends right after "5" raises. Decimals must equal the double that the C++ literal
  // gives: 9007199254740993 lies halfway between two doubles and becomes 9007199254740992. Leading
  // zeros must not use up digits of precision.
  const Case cases[] = {
      {"code with blanks and CR LF", "   -12  \r\n", Code, -12},
      {"code with a plus", "+7\n", Code, 7},
      {"smallest 16-bit code", "-32768\n", Code, -32768},
      {"16-bit overflow is no other code", "32768\n", Code, kError},
      {"16-bit value of 99999", "99999\n", Code, kError},
      {"code of a million digits", std::string(1000000, '9') + "\n", Code, kError},
      {"digits then a letter", "12a\n", Code, kError},
      {"no digit", " \n", Code, kError},
      {"CR without LF", "5\r", Code, kError},
      {"end inside the number", "5", Code, kError},
      {"largest 32-bit value", "2147483647\n", Int32, 2147483647.0},
      {"32-bit overflow", "2147483648\n", Int32, kError},
      {"real with exponent", "1.5E+3\n", Real, 1500},
      {"real with small exponent", "-2.5e-2\n", Real, -0.025},
      {"real without leading digit", ".5\n", Real, 0.5},
      {"empty real", "\n", Real, 0},
      {"decimal text as the nearest double", "0.1\n", Real, 0.1},
      {"long decimal as the nearest double", "123.45678901234567890123\n", Real, 123.45678901234567890123},
      {"16 decimals as the nearest double", "-0.1234567890123456\n", Real, -0.1234567890123456},
      {"integer of 2^53", "9007199254740992\n", Real, 9007199254740992.0},
      {"integer past 2^53 rounds to even", "9007199254740993\n", Real, 9007199254740993.0},
      {"19 digits with leading zeros", "00000000000000000.25\n", Real, 0.25},
      {"20 digits with leading zeros", "000000000000000000.25\n", Real, 0.25},
      {"digits before a bare point", "5.\n", Real, 5},
      {"real beyond range", "1e400\n", Real, kInf},
      {"real of a million digits", std::string(1000000, '1') + ".5\n", Real, kInf},
      {"real then a letter", "1.5x\n", Real, kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe(c.line);
    double value = 0;
    const int32_t error = ErrorOf([&] {
      value = c.kind == Code ? probe.ReadGroupCode() : c.kind == Int32 ? probe.ReadInt32() : probe.ReadReal();
    });
    // NaN equals nothing, itself included, so the marker has to be found with isnan.
    if (std::isnan(c.expected)) {
      EXPECT_EQ(error, ErrorInvalidFormat);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST(DxfReader, TextStringsDecodeCaretEscapes) {
  struct Case {
    std::string line;
    std::string expected;
    bool error;
  };
  // A caret and the next character stand for that character's code with bit 0x40 flipped: J (0x4A)
  // gives line feed (0x0A), ? (0x3F) gives 0x7F and @ gives NUL. A caret and a blank give the
  // caret itself. Unlike a code, a string may end with the data. The length 4 is passed because
  // the expected value starts with NUL, where a plain literal would end.
  const Case cases[] = {
      {"A^JB\n", "A\nB", false},   {"^ x\n", "^x", false},
      {"^?\n", "\x7f", false},     {"^@end\n", std::string("\0end", 4), false},
      {"Name\r\n", "Name", false}, {"last line", "last line", false},
      {"^x\n", "", true},          {"A\rB\n", "", true},
      {"trailing^", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Probe probe(c.line);
    const int32_t error = ErrorOf([&] { probe.ReadString(); });
    EXPECT_EQ(error, c.error ? ErrorInvalidFormat : 0);
    if (!c.error) EXPECT_EQ(probe.CurrentValue(), c.expected);
  }
}

TEST(DxfReader, BinaryValuesTakeTheSizeOfTheirCodeAndStayInsideTheData) {
  // One value of each size behind its code, then a marker string: each skip must land on it.
  struct Case {
    const char* name;
    // Held as a builder, not as bytes, so the marker pair can still be added behind the value.
    DxfBinary value;
  };
  // The code alone decides the size: eight bytes for 10 and 160, four for 90 and 450, two for 70
  // and 280, one for 290. Code 310 starts with a length byte, here 3, and that many bytes follow.
  // Strings and handles run to their NUL.
  const Case cases[] = {
      {"string", DxfBinary().Str(1, "text")},
      {"handle", DxfBinary().Str(5, "1F")},
      {"real", DxfBinary().Real(10, 1.25)},
      {"16-bit", DxfBinary().I16(70, 99)},
      {"16-bit of 280", DxfBinary().I16(280, 1)},
      {"boolean is one byte", DxfBinary().Byte(290, 1)},
      {"32-bit", DxfBinary().I32(90, 7)},
      {"32-bit of 450", DxfBinary().I32(450, 7)},
      {"64-bit", DxfBinary().I64(160, 1234567890123)},
      {"binary chunk", DxfBinary().Code(310).Raw(std::string("\x03\x00\x01\x02", 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe(DxfBinary(c.value).Str(999, "marker").Build());
    ASSERT_TRUE(probe.IsBinary());
    const int32_t code = probe.ReadGroupCode();
    // If the skip took a byte too few or too many, the next code would be read from the wrong
    // place.
    probe.SkipValue(code);
    EXPECT_EQ(probe.ReadGroupCode(), 999);
    probe.ReadString();
    EXPECT_EQ(probe.CurrentValue(), "marker");
  }
  struct Bad {
    const char* name;
    std::string bytes;
  };
  // The values have four of eight bytes, two of four, and three after a length byte of 255; code
  // 2000 has no value type at all. The literal "\xff" stands apart because a, b and c are hex
  // digits and would be read as part of the escape.
  const Bad bad[] = {
      {"real cut short", DxfBinary().Code(10).Raw("1234").Build()},
      {"32-bit cut short", DxfBinary().Code(90).Raw("12").Build()},
      {"chunk longer than the data", DxfBinary()
                                         .Code(310)
                                         .Raw("\xff"
                                              "abc")
                                         .Build()},
      {"code of no type", DxfBinary().I16(2000, 1).Build()},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    Probe probe(b.bytes);
    EXPECT_EQ(ErrorOf([&] { probe.SkipValue(probe.ReadGroupCode()); }), ErrorInvalidFormat);
  }
  // A string without its NUL ends with the data.
  Probe open(DxfBinary().Code(1).Raw("no end").Build());
  EXPECT_EQ(open.ReadGroupCode(), 1);
  open.ReadString();
  EXPECT_EQ(open.CurrentValue(), "no end");
  // The string took the last byte. A missing next pair is an error for ReadGroupCode, whereas Read
  // accepts the end of the data at that place.
  EXPECT_EQ(ErrorOf([&] { open.ReadGroupCode(); }), ErrorInvalidFormat);
}

TEST(DxfReader, ShortFilesAreTextAndTheSentinelNeedsItsLastTwoBytes) {
  EXPECT_FALSE(Probe("0\nEOF\n").IsBinary());
  // The sentinel has 22 bytes, the last two being 0x1a and NUL. This string lacks the NUL; the
  // next has the right length, with the literal's own terminator as byte 22, but 0x1b in place of
  // 0x1a.
  EXPECT_FALSE(Probe(std::string("AutoCAD Binary DXF\r\n\x1a", 21)).IsBinary());
  EXPECT_FALSE(Probe(std::string("AutoCAD Binary DXF\r\n\x1b", 22)).IsBinary());
  EXPECT_TRUE(Probe(DxfBinary().Eof().Build()).IsBinary());
}

// A header, tables and entities in both forms must read the same.
std::string TextDrawing() {
  DxfText t;
  t.Pair(999, "comment").Pair(0, "SECTION").Pair(2, "HEADER");
  t.Pair(9, "$ACADVER").Pair(1, "AC1015");
  t.Pair(9, "$HANDSEED").Pair(5, "2A");
  t.Pair(9, "$LTSCALE").Pair(40, "2.5");
  t.Pair(9, "$INSUNITS").Pair(70, "4");
  t.Pair(9, "$LWDISPLAY").Pair(290, "1");
  // A variable the reader does not keep, with two values: both must be skipped and the next
  // variable still be found.
  t.Pair(9, "$NOTAVARIABLE").Pair(70, "3").Pair(10, "1.0");
  t.Pair(9, "$EXTMIN").Pair(10, "-1.5").Pair(20, "2").Pair(30, "3.25");
  t.Pair(9, "$LIMMAX").Pair(10, "420").Pair(20, "297");
  t.Pair(0, "ENDSEC");
  t.Pair(0, "SECTION").Pair(2, "CLASSES").Pair(0, "CLASS").Pair(1, "X").Pair(90, "12").Pair(0, "ENDSEC");
  t.Pair(0, "SECTION").Pair(2, "TABLES").Pair(0, "TABLE").Pair(2, "VPORT");
  t.Pair(0, "VPORT").Pair(5, "8").Pair(2, "*ACTIVE").Pair(10, "0").Pair(20, "0").Pair(11, "1").Pair(21, "1");
  t.Pair(12, "210").Pair(22, "148.5").Pair(45, "297").Pair(70, "0").Pair(72, "1000");
  t.Pair(0, "ENDTAB").Pair(0, "TABLE").Pair(2, "LAYER").Pair(0, "LAYER").Pair(2, "Walls").Pair(70, "0");
  t.Pair(0, "ENDTAB").Pair(0, "TABLE").Pair(2, "UCS");
  t.Pair(0, "UCS").Pair(2, "Tilted").Pair(10, "1").Pair(20, "2").Pair(30, "3").Pair(11, "0").Pair(21, "1");
  t.Pair(31, "0").Pair(146, "7.5").Pair(71, "2");
  t.Pair(0, "ENDTAB").Pair(0, "TABLE").Pair(2, "VIEW");
  t.Pair(0, "VIEW").Pair(2, "Front").Pair(40, "100").Pair(41, "200").Pair(10, "5").Pair(20, "6");
  t.Pair(50, "30").Pair(72, "1").Pair(73, "0").Pair(281, "3");
  t.Pair(0, "ENDTAB").Pair(0, "ENDSEC");
  // The LINE in this block would arrive as an extra entity if the section were not skipped.
  t.Pair(0, "SECTION").Pair(2, "BLOCKS").Pair(0, "BLOCK").Pair(2, "B").Pair(0, "LINE").Pair(10, "1");
  t.Pair(0, "ENDBLK").Pair(0, "ENDSEC");
  t.Pair(0, "SECTION").Pair(2, "ENTITIES");
  // Codes 330, 100 and 160 are not checked afterwards but must be passed over at their right size;
  // 160 takes eight bytes in the binary form, and a wrong count would spoil the pairs after it.
  t.Pair(0, "LINE").Pair(5, "30").Pair(330, "1F").Pair(100, "AcDbEntity").Pair(8, "0").Pair(10, "1.5");
  t.Pair(20, "2").Pair(30, "0").Pair(11, "4").Pair(21, "8").Pair(31, "0").Pair(160, "123456789012");
  t.Pair(0, "line").Pair(10, "9").Pair(11, "9");
  t.Pair(0, "LWPOLYLINE")
      .Pair(90, "3")
      .Pair(70, "1")
      .Pair(10, "0")
      .Pair(20, "0")
      .Pair(10, "10")
      .Pair(20, "0");
  // The bulge comes after the second 10/20 pair, so it belongs to the second vertex and gives {0,
  // 0.5, 0}.
  t.Pair(42, "0.5").Pair(10, "10").Pair(20, "5");
  // Has no scale, column or row pairs, so the entity must show its defaults of 1.
  t.Pair(0, "INSERT").Pair(2, "B").Pair(10, "3");
  t.Pair(0, "CIRCLE").Pair(10, "1").Pair(20, "1").Pair(40, "2").Pair(210, "0").Pair(220, "0").Pair(230, "-1");
  t.Pair(0, "ENDSEC");
  t.Pair(0, "SECTION").Pair(2, "OBJECTS").Pair(0, "DICTIONARY").Pair(3, "ACAD_GROUP").Pair(0, "ENDSEC");
  t.Pair(0, "EOF");
  return t.Build();
}

// Pair for pair the drawing of TextDrawing, but for the leading comment and the chunk under
// OBJECTS. The builder does not check types: the method has to fit the code, such as I16 for 70,
// I32 for 90 and Byte for 290, or the pairs behind it are read from the wrong offset.
std::string BinaryDrawing() {
  DxfBinary b;
  b.Begin("HEADER");
  b.Str(9, "$ACADVER").Str(1, "AC1015");
  b.Str(9, "$HANDSEED").Str(5, "2A");
  b.Str(9, "$LTSCALE").Real(40, 2.5);
  b.Str(9, "$INSUNITS").I16(70, 4);
  b.Str(9, "$LWDISPLAY").Byte(290, 1);
  b.Str(9, "$NOTAVARIABLE").I16(70, 3).Real(10, 1.0);
  b.Str(9, "$EXTMIN").Real(10, -1.5).Real(20, 2).Real(30, 3.25);
  b.Str(9, "$LIMMAX").Real(10, 420).Real(20, 297);
  b.End();
  b.Begin("CLASSES").Str(0, "CLASS").Str(1, "X").I32(90, 12).End();
  b.Begin("TABLES").Str(0, "TABLE").Str(2, "VPORT");
  b.Str(0, "VPORT").Str(5, "8").Str(2, "*ACTIVE").Real(10, 0).Real(20, 0).Real(11, 1).Real(21, 1);
  b.Real(12, 210).Real(22, 148.5).Real(45, 297).I16(70, 0).I16(72, 1000);
  b.Str(0, "ENDTAB").Str(0, "TABLE").Str(2, "LAYER").Str(0, "LAYER").Str(2, "Walls").I16(70, 0);
  b.Str(0, "ENDTAB").Str(0, "TABLE").Str(2, "UCS");
  b.Str(0, "UCS").Str(2, "Tilted").Real(10, 1).Real(20, 2).Real(30, 3).Real(11, 0).Real(21, 1);
  b.Real(31, 0).Real(146, 7.5).I16(71, 2);
  b.Str(0, "ENDTAB").Str(0, "TABLE").Str(2, "VIEW");
  b.Str(0, "VIEW").Str(2, "Front").Real(40, 100).Real(41, 200).Real(10, 5).Real(20, 6);
  b.Real(50, 30).I16(72, 1).I16(73, 0).I16(281, 3);
  b.Str(0, "ENDTAB").End();
  b.Begin("BLOCKS").Str(0, "BLOCK").Str(2, "B").Str(0, "LINE").Real(10, 1).Str(0, "ENDBLK").End();
  b.Begin("ENTITIES");
  b.Str(0, "LINE").Str(5, "30").Str(330, "1F").Str(100, "AcDbEntity").Str(8, "0").Real(10, 1.5);
  b.Real(20, 2).Real(30, 0).Real(11, 4).Real(21, 8).Real(31, 0).I64(160, 123456789012);
  b.Str(0, "line").Real(10, 9).Real(11, 9);
  b.Str(0, "LWPOLYLINE").I32(90, 3).I16(70, 1).Real(10, 0).Real(20, 0).Real(10, 10).Real(20, 0);
  b.Real(42, 0.5).Real(10, 10).Real(20, 5);
  b.Str(0, "INSERT").Str(2, "B").Real(10, 3);
  b.Str(0, "CIRCLE").Real(10, 1).Real(20, 1).Real(40, 2).Real(210, 0).Real(220, 0).Real(230, -1);
  b.End();
  // A chunk of length 2 with two NUL bytes. The explicit size 3 keeps them, as a plain literal
  // would end at the first NUL.
  b.Begin("OBJECTS").Str(0, "DICTIONARY").Str(3, "ACAD_GROUP").Code(310).Raw(std::string("\x02\x00\x00", 3));
  b.End().Eof();
  return b.Build();
}

TEST(DxfReader, HeaderTablesAndEntitiesReadAlikeInTextAndBinary) {
  for (const std::string& bytes : {TextDrawing(), BinaryDrawing()}) {
    Probe probe(bytes);
    SCOPED_TRACE(probe.IsBinary() ? "binary" : "text");
    probe.Read();
    EXPECT_EQ(probe.HeaderTexts().at("$ACADVER"), "AC1015");
    EXPECT_EQ(probe.HeaderTexts().at("$HANDSEED"), "2A");
    EXPECT_EQ(probe.HeaderReals().at("$LTSCALE"), 2.5);
    EXPECT_EQ(probe.HeaderInts().at("$INSUNITS"), 4);
    // Code 290 is one byte in the binary form, yet lands in the same map as the 16-bit values.
    EXPECT_EQ(probe.HeaderInts().at("$LWDISPLAY"), 1);
    EXPECT_EQ(probe.HeaderInts().count("$NOTAVARIABLE"), 0u);
    EXPECT_EQ(probe.HeaderPoints3D().at("$EXTMIN").x, -1.5);
    EXPECT_EQ(probe.HeaderPoints3D().at("$EXTMIN").z, 3.25);
    EXPECT_EQ(probe.HeaderPoints2D().at("$LIMMAX"), std::make_pair(420.0, 297.0));

    ASSERT_EQ(probe.VPortRecords().size(), 1u);
    const VPortRecord& vport = probe.VPortRecords()[0];
    EXPECT_EQ(vport.name, "*ACTIVE");
    EXPECT_EQ(vport.centre[0], 210);
    EXPECT_EQ(vport.centre[1], 148.5);
    EXPECT_EQ(vport.height, 297);
    EXPECT_EQ(vport.circleZoom, 1000);
    ASSERT_EQ(probe.UCSRecords().size(), 1u);
    EXPECT_EQ(probe.UCSRecords()[0].name, "Tilted");
    EXPECT_EQ(probe.UCSRecords()[0].origin.z, 3);
    EXPECT_EQ(probe.UCSRecords()[0].xAxis.y, 1);
    EXPECT_EQ(probe.UCSRecords()[0].elevation, 7.5);
    EXPECT_EQ(probe.UCSRecords()[0].orthoType, 2);
    ASSERT_EQ(probe.ViewRecords().size(), 1u);
    const ViewRecord& view = probe.ViewRecords()[0];
    EXPECT_EQ(view.width, 200);
    EXPECT_EQ(view.centreY, 6);
    EXPECT_EQ(view.twist, 30);
    EXPECT_TRUE(view.ownUCS);
    EXPECT_FALSE(view.cameraPlottable);
    EXPECT_EQ(view.renderMode, 3);

    // The lower-case "line" is no entity; the block's LINE belongs to a skipped section.
    ASSERT_EQ(probe.entities.size(), 4u);
    // static_cast does not check the type, so these casts rest on the order in the drawing: line,
    // polyline, insert, circle.
    auto& line = static_cast<LineEntity&>(*probe.entities[0]);
    EXPECT_EQ(line.GetKind(), KindLine);
    EXPECT_EQ(line.point.x, 1.5);
    EXPECT_EQ(line.end.y, 8);
    EXPECT_EQ(line.extrusion.z, 1);
    auto& poly = static_cast<LWPolylineEntity&>(*probe.entities[1]);
    EXPECT_EQ(poly.x, (std::vector<double>{0, 10, 10}));
    EXPECT_EQ(poly.y, (std::vector<double>{0, 0, 5}));
    EXPECT_EQ(poly.bulge, (std::vector<double>{0, 0.5, 0}));
    EXPECT_EQ(poly.flags, 1);
    auto& insert = static_cast<InsertEntity&>(*probe.entities[2]);
    EXPECT_EQ(insert.blockName, "B");
    EXPECT_EQ(insert.scale.x, 1);
    EXPECT_EQ(insert.scale.z, 1);
    EXPECT_EQ(insert.columns, 1);
    EXPECT_EQ(insert.rows, 1);
    // The last entity reaches the callback before its section ends.
    auto& circle = static_cast<CircleEntity&>(*probe.entities[3]);
    EXPECT_EQ(circle.radius, 2);
    EXPECT_EQ(circle.extrusion.z, -1);
  }
}

TEST(DxfReader, OneByteCodesOfTheOldestBinaryFormRead) {
  // With one-byte codes, a code from 255 up is written as 0xff and then two bytes. 1001 and 1070
  // take this route, the others here take a single byte.
  DxfBinary b(true);
  b.Begin("HEADER").Str(9, "$ACADVER").Str(1, "AC1009").End();
  b.Begin("ENTITIES").Str(0, "LINE").Real(10, 2).Real(11, 5).Str(1001, "APP").I16(1070, 3).End().Eof();
  Probe probe(b.Build());
  probe.Read();
  EXPECT_EQ(probe.HeaderTexts().at("$ACADVER"), "AC1009");
  ASSERT_EQ(probe.entities.size(), 1u);
  EXPECT_EQ(static_cast<LineEntity&>(*probe.entities[0]).end.x, 5);
}

TEST(DxfReader, MissingEofKeepsWhatWasReadAndBrokenStructureRaises) {
  // The data ends right after the value of code 11, without ENDSEC or EOF. The entity still open
  // at that point must be handed over with the values read so far.
  Probe open("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n11\n2\n");
  open.Read();
  ASSERT_EQ(open.entities.size(), 1u);
  EXPECT_EQ(static_cast<LineEntity&>(*open.entities[0]).end.x, 2);

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Names are matched by case, so "section" is not SECTION, and the name of a section has to come
  // under code 2. In 1.2.3 the second point is left over behind a valid number.
  const Case cases[] = {
      {"first code not 0", "1\nSECTION\n"},
      {"neither SECTION nor EOF", "0\nsection\n"},
      {"section without its name code", "0\nSECTION\n3\nENTITIES\n"},
      {"entity value of a broken number", DxfText::Entities("0\nLINE\n10\n1.2.3\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe(c.bytes);
    EXPECT_EQ(ErrorOf([&] { probe.Read(); }), ErrorInvalidFormat);
  }
}

}  // namespace
}  // namespace DXF
}  // namespace TQ
