/*
 * Turns small DXF drawings into PDF forms and checks the path operators in the form's content
 * stream and the numbers of its BBox. Most tests wrap entity pairs with DxfText::Entities, pass
 * the bytes to Import, and then count operators with Count or collect their numbers with Operands.
 * A failed import raises an engine error, which ErrorOf turns into a code, with 0 for none. Tests
 * that need the tallies or the header drive CDXFImporter directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/dxf/dxf_importer.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/dxf_builder.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::StreamBytes;
using Test::Count;
using Test::EmptyDocument;
using ::TQ::Test::DxfBinary;
using ::TQ::Test::DxfText;
using ::TQ::Testing::ErrorOf;

// What a test keeps of an import, copied out because the document dies when Import returns. The
// box stays at four zeros if no form came back or the form has no BBox.
struct Imported {
  std::string content;
  double box[4] = {0, 0, 0, 0};
};

// The stream is decoded first, so tests can search for plain operators; a form without data gives
// an empty string.
std::string Content(IStreamObject* form) {
  ISmartPtr<IStream> data;
  form->GetDecodedData(data, true);
  return data ? StreamBytes(data.Get()) : "";
}

// Every call starts from its own empty document, so neither of two compared imports sees objects
// of the other. An error raised by ImportDXF passes straight through to the caller's ErrorOf.
Imported Import(const std::string& dxf, uint32_t resolution = 0) {
  std::unique_ptr<CDom> dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(dxf);
  ISmartPtr<IRefObject> object = dom->GetDocProps()->ImportDXF(stream.Get(), resolution);
  auto* doc = dynamic_cast<IDocObject*>(object.Get());
  Imported result;
  if (!doc) return result;
  auto* form = static_cast<IStreamObject*>(doc->GetDictionary());
  result.content = Content(form);
  IArray* box = form->GetArray("BBox");
  for (uint32_t i = 0; box && i < 4; ++i) result.box[i] = box->GetNumericAt(i)->GetReal();
  return result;
}

// Only the pairs of one LINE, without a section, so callers can chain several or append further
// pairs to it. std::to_string writes plain decimals: 1e308 reaches the reader as 309 digits and
// six decimals, not with an exponent.
std::string Line(double x0, double y0, double x1, double y1) {
  DxfText t;
  t.Pair(0, "LINE").Pair(10, std::to_string(x0)).Pair(20, std::to_string(y0));
  t.Pair(11, std::to_string(x1)).Pair(21, std::to_string(y1));
  return t.Build();
}

// The numbers of every operator with `op`, in order.
std::vector<std::vector<double>> Operands(const std::string& content, const std::string& op) {
  // Numbers pile up until an operator ends the run, and every operator empties the pile. For "0 0
  // m 100 50 l" and `l` the result is {{100, 50}}: the pair before `m` is dropped.
  std::vector<std::vector<double>> found;
  std::istringstream in(content);
  std::vector<double> numbers;
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // strtod must consume the whole token; for "S" it stops at the first character, so the token
    // counts as an operator.
    if (end && *end == 0) {
      numbers.push_back(value);
      continue;
    }
    if (token == op) found.push_back(numbers);
    numbers.clear();
  }
  return found;
}

TEST(DxfImport, ALineIsMovedLinedAndStrokedInsideTheAnalysersBox) {
  const Imported line = Import(DxfText::Entities(Line(0, 0, 100, 50)));
  EXPECT_EQ(Operands(line.content, "m"), (std::vector<std::vector<double>>{{0, 0}}));
  EXPECT_EQ(Operands(line.content, "l"), (std::vector<std::vector<double>>{{100, 50}}));
  EXPECT_EQ(Count(line.content, "S"), 1u);
  EXPECT_EQ(Count(line.content, "h"), 0u);
  // The box holds the stroke, a little wider than the line's own extent.
  EXPECT_LE(line.box[0], 0);
  EXPECT_LE(line.box[1], 0);
  EXPECT_GE(line.box[2], 100);
  EXPECT_GE(line.box[3], 50);
  EXPECT_LT(line.box[2], 102);
  // A resolution gives the drawing its size through the matrix, not through its numbers.
  EXPECT_EQ(Import(DxfText::Entities(Line(0, 0, 100, 50)), 144).content, line.content);
}

TEST(DxfImport, ADrawingOfTextOnlyHasTheA4BoxAndTheCatalogRefusesIt) {
  const std::string text = DxfText::Entities("0\nTEXT\n10\n5\n20\n5\n1\nHello\n");
  std::unique_ptr<CDom> dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(text);
  // Driven directly because the path through the document properties raises for this drawing,
  // leaving no form or tallies to look at.
  CDXFImporter importer(dom->GetTrailer()->GetObjectFactory(), dom->GetTrailer()->GetDOM(), stream.Get());
  EXPECT_EQ(importer.Import(), 0);
  EXPECT_EQ(importer.Counts().read, 1u);
  EXPECT_EQ(importer.Counts().drawn, 0u);
  EXPECT_EQ(Content(importer.GetForm()).find_first_not_of(" \n"), std::string::npos);
  IArray* box = importer.GetForm()->GetArray("BBox");
  ASSERT_TRUE(box);
  // A4 in points: 210 mm / 25.4 * 72 = 595.2756 and 297 mm / 25.4 * 72 = 841.8898.
  EXPECT_NEAR(box->GetNumericAt(2)->GetReal(), 595.2756, 1e-3);
  EXPECT_NEAR(box->GetNumericAt(3)->GetReal(), 841.8898, 1e-3);
  EXPECT_EQ(ErrorOf([&] { Import(text); }), ErrorInvalidFormat);
}

TEST(DxfImport, ArcsCirclesAndPolylinesTakeTheirShapes) {
  // An arc from 350 to 10 degrees is one 20-degree piece through angle 0.
  const Imported arc = Import(DxfText::Entities("0\nARC\n10\n0\n20\n0\n40\n100\n50\n350\n51\n10\n"));
  const auto moves = Operands(arc.content, "m");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NEAR(moves[0][0], 100 * std::cos(-10 * M_PI / 180), 1e-3);
  EXPECT_NEAR(moves[0][1], -100 * std::sin(10 * M_PI / 180), 1e-3);
  const auto curves = Operands(arc.content, "c");
  ASSERT_EQ(curves.size(), 1u);
  // Operands 4 and 5 of `c` are its end point, here about (98.48, 17.36); the start at 350 degrees
  // is (98.48, -17.36).
  EXPECT_NEAR(curves[0][4], 100 * std::cos(10 * M_PI / 180), 1e-3);
  EXPECT_NEAR(curves[0][5], 100 * std::sin(10 * M_PI / 180), 1e-3);
  // Both ends have x 98.48, but the arc passes angle 0 at x 100, so a box built from the end
  // points alone would be too small.
  EXPECT_GE(arc.box[2], 100);

  const Imported circle = Import(DxfText::Entities("0\nCIRCLE\n10\n50\n20\n50\n40\n10\n"));
  EXPECT_EQ(Operands(circle.content, "m"), (std::vector<std::vector<double>>{{60, 50}}));
  EXPECT_EQ(Operands(circle.content, "c").size(), 4u);
  EXPECT_EQ(Count(circle.content, "h"), 1u);
  EXPECT_NEAR(circle.box[0], 40, 1);
  EXPECT_NEAR(circle.box[3], 60, 1);

  struct Case {
    const char* name;
    std::string entities;
    // Expected numbers of `l`, `c` and `h` operators. A side drawn by `h` is not counted in
    // `lines`: the closed triangle has two lines and one close.
    size_t lines, curves, closes;
  };
  const std::string open = "0\nLWPOLYLINE\n70\n0\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n5\n";
  // Code 42 is the bulge of the vertex before it and bends the side that leaves this vertex. It is
  // the tangent of a quarter of the arc's angle: 1 gives 4 * 45 = 180 degrees and 0.5 about 106,
  // so both need two curves of at most 90 degrees. On a closed polyline the last bulge shapes the
  // side back to the first vertex. Bit 1 of code 70 closes the shape, so 128 leaves the ends
  // apart.
  const Case cases[] = {
      {"open polyline stays open", open, 2, 0, 0},
      {"closed flag joins the ends", "0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n5\n", 2,
       0, 1},
      {"other flag bits do not close", "0\nLWPOLYLINE\n70\n128\n10\n0\n20\n0\n10\n10\n20\n0\n", 1, 0, 0},
      {"bulge of the last vertex closes with an arc",
       "0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n42\n1\n", 1, 2, 1},
      {"negative bulge", "0\nLWPOLYLINE\n10\n0\n20\n0\n42\n-1\n10\n10\n20\n0\n", 0, 2, 0},
      {"POLYLINE with vertices",
       "0\nPOLYLINE\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n5\n20\n0\n42\n0."
       "5\n0\nVERTEX\n10\n5\n20\n5\n"
       "0\nSEQEND\n",
       1, 2, 1},
      {"POLYLINE without vertices draws nothing, a stray VERTEX neither",
       "0\nPOLYLINE\n0\nSEQEND\n0\nVERTEX\n10\n3\n20\n3\n" + Line(0, 0, 1, 1), 1, 0, 0},
      {"equal bulge ends draw a line", "0\nLWPOLYLINE\n10\n4\n20\n4\n42\n0.5\n10\n4\n20\n4\n", 1, 0, 0},
      {"bulge of 1e308 draws a line", "0\nLWPOLYLINE\n10\n0\n20\n0\n42\n1e308\n10\n9\n20\n0\n", 1, 0, 0},
      {"bulge of -1e308 draws a line", "0\nLWPOLYLINE\n10\n0\n20\n0\n42\n-1e308\n10\n9\n20\n0\n", 1, 0, 0},
      {"a bulge too small for a curve still reaches its vertex",
       "0\nLWPOLYLINE\n10\n0\n20\n0\n42\n0.001\n10\n9\n20\n0\n", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported shape = Import(DxfText::Entities(c.entities));
    EXPECT_EQ(Operands(shape.content, "l").size(), c.lines);
    EXPECT_EQ(Operands(shape.content, "c").size(), c.curves);
    EXPECT_EQ(Count(shape.content, "h"), c.closes);
  }
  // A half-circle bulge ends on its vertex and bows to the right side.
  const Imported bowed = Import(DxfText::Entities("0\nLWPOLYLINE\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n"));
  const auto pieces = Operands(bowed.content, "c");
  // From (0, 0) to (10, 0) with bulge 1 the centre is (5, 0) and the radius 5. Running
  // counter-clockwise, the first quarter ends at (5, -5) and the second at (10, 0).
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(pieces[1][4], 10, 1e-4);
  EXPECT_NEAR(pieces[1][5], 0, 1e-4);
  EXPECT_NEAR(pieces[0][5], -5, 1e-4);
}

TEST(DxfImport, TheMirroringExtrusionNegatesXOfArcsCirclesAndPolylinesOnly) {
  // Extrusion (0, 0, -1) as pairs to append. They have to follow the entity's own pairs, before
  // any new code 0, to belong to it.
  const std::string mirror = "210\n0\n220\n0\n230\n-1\n";
  const Imported circle = Import(DxfText::Entities("0\nCIRCLE\n10\n100\n20\n50\n40\n10\n" + mirror));
  EXPECT_EQ(Operands(circle.content, "m"), (std::vector<std::vector<double>>{{-110, 50}}));
  EXPECT_NEAR(circle.box[0], -110, 1);
  EXPECT_NEAR(circle.box[2], -90, 1);
  // Counter-clockwise in its own plane is clockwise on the page: 0 to 90 degrees ends at the top.
  const Imported arc = Import(DxfText::Entities("0\nARC\n10\n0\n20\n0\n40\n10\n50\n0\n51\n90\n" + mirror));
  // Unmirrored, the arc would run from (10, 0) to (0, 10). Negating x moves the start to (-10, 0)
  // and leaves the end in place.
  EXPECT_EQ(Operands(arc.content, "m"), (std::vector<std::vector<double>>{{-10, 0}}));
  const auto curves = Operands(arc.content, "c");
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_NEAR(curves[0][4], 0, 1e-4);
  EXPECT_NEAR(curves[0][5], 10, 1e-4);
  const Imported poly = Import(DxfText::Entities("0\nLWPOLYLINE\n10\n3\n20\n4\n10\n8\n20\n4\n" + mirror));
  EXPECT_EQ(Operands(poly.content, "m"), (std::vector<std::vector<double>>{{-3, 4}}));
  // Line ends are world points.
  const Imported line = Import(DxfText::Entities(Line(3, 4, 8, 4) + mirror));
  EXPECT_EQ(Operands(line.content, "m"), (std::vector<std::vector<double>>{{3, 4}}));
  // Other extrusions are not applied.
  const Imported tilted =
      Import(DxfText::Entities("0\nCIRCLE\n10\n100\n20\n50\n40\n10\n210\n1\n220\n0\n230\n0\n"));
  EXPECT_EQ(Operands(tilted.content, "m"), (std::vector<std::vector<double>>{{110, 50}}));
}

TEST(DxfImport, HostileDrawingsEndCleanlyAndQuickly) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t error;   // 0: imports
    size_t strokes;  // when it imports
    // The sanitizers slow the million-vertex import more than the usual factor (every vertex is
    // parsed, stored and written); an optimised build keeps the plain limit.
    double sanitizedSlack = 1;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::string manyVertices = "0\nLWPOLYLINE\n70\n1\n";
  for (int i = 0; i < 1000000; ++i) {
    manyVertices += "10\n" + std::to_string(i % 1000) + "\n20\n" + std::to_string(i / 1000) + "\n";
  }
  std::string manyPolylineVertices = "0\nPOLYLINE\n";
  for (int i = 0; i < 200000; ++i)
    manyPolylineVertices += "0\nVERTEX\n10\n" + std::to_string(i) + "\n20\n1\n";
  manyPolylineVertices += "0\nSEQEND\n";
  // Text integers outside their type raise, while binary ones take what the bytes say: 99999 is
  // 0x1869F, and its low 16 bits, low byte first, are 9f 86. A binary vertex count of 2^31 does
  // not stop the polyline from being drawn from its pairs. An entity with a NaN, infinite or huge
  // coordinate is left out and the others are kept; if nothing is left to draw, the import raises.
  const Case cases[] = {
      {"group code of a million digits", std::string(1000000, '7') + "\nLINE\n", ErrorInvalidFormat, 0},
      {"16-bit value of 99999", DxfText::Entities("0\nLWPOLYLINE\n70\n99999\n"), ErrorInvalidFormat, 0},
      {"binary 16-bit value of 99999 wraps as stored",
       DxfBinary()
           .Begin("ENTITIES")
           .Str(0, "LWPOLYLINE")
           .Code(70)
           .Raw("\x9f\x86")
           .Real(10, 0)
           .Real(20, 0)
           .Real(10, 5)
           .Real(20, 5)
           .End()
           .Eof()
           .Build(),
       0, 1},
      {"binary string without terminator ends the drawing",
       DxfBinary().Begin("ENTITIES").Str(0, "LINE").Real(11, 3).Code(8).Raw("layer").Build(), 0, 1},
      {"binary real cut short", DxfBinary().Begin("ENTITIES").Str(0, "LINE").Code(11).Raw("abc").Build(),
       ErrorInvalidFormat, 0},
      {"vertex count of 2^31 in a tiny file",
       DxfText::Entities("0\nLWPOLYLINE\n90\n2147483648\n10\n0\n20\n0\n10\n1\n20\n1\n"), ErrorInvalidFormat,
       0},
      {"binary vertex count of 2^31",
       DxfBinary()
           .Begin("ENTITIES")
           .Str(0, "LWPOLYLINE")
           .I32(90, INT32_MIN)
           .Real(10, 0)
           .Real(20, 0)
           .Real(10, 1)
           .Real(20, 1)
           .End()
           .Eof()
           .Build(),
       0, 1},
      {"a million vertices", DxfText::Entities(manyVertices), 0, 1, 2},
      {"200000 polyline vertices", DxfText::Entities(manyPolylineVertices), 0, 1},
      {"NaN coordinates skip their entity",
       DxfBinary()
           .Begin("ENTITIES")
           .Str(0, "LINE")
           .Real(10, nan)
           .Real(11, 1)
           .Str(0, "LINE")
           .Real(10, 0)
           .Real(11, 5)
           .End()
           .Eof()
           .Build(),
       0, 1},
      {"1e308 coordinates skip their entity",
       DxfText::Entities(Line(0, 0, 1e308, 1) + "0\nCIRCLE\n40\n1e308\n" + Line(0, 0, 5, 5)), 0, 1},
      {"1e400 is no number either", DxfText::Entities(Line(0, 0, 1, 1) + "0\nLINE\n10\n1e400\n"), 0, 1},
      {"arc angles of 1e308 leave no arc", DxfText::Entities("0\nARC\n40\n5\n50\n-1e308\n51\n1e308\n"),
       ErrorInvalidFormat, 0},
      {"NaN only", DxfBinary().Begin("ENTITIES").Str(0, "CIRCLE").Real(40, nan).End().Eof().Build(),
       ErrorInvalidFormat, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Imported imported;
    int32_t error = 0;
    // ErrorOf stands inside the timed call, so drawings that raise have to be quick too.
    const double seconds = Testing::CpuSeconds([&] { error = ErrorOf([&] { imported = Import(c.bytes); }); });
    EXPECT_EQ(error, c.error);
    EXPECT_LT(seconds, Testing::CpuLimit(2, c.sanitizedSlack));
    if (c.error == 0) {
      EXPECT_EQ(Count(imported.content, "S"), c.strokes);
      for (double v : imported.box) EXPECT_TRUE(std::isfinite(v));
    }
  }
}

// Binary mode keeps CR LF, 0x1a and NUL bytes as they are, which the binary form depends on. A
// file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

#ifdef TQ_DXF_FIXTURE_DIR
TEST(DxfImport, TextAndBinarySavesOfOneDrawingGiveTheSameContent) {
  std::ifstream manifest(std::string(TQ_DXF_FIXTURE_DIR) + "/manifest.txt");
  ASSERT_TRUE(manifest) << "the fixture script has not run";
  std::string name, kind;
  size_t pairs = 0;
  while (manifest >> name >> kind) {
    SCOPED_TRACE(name);
    const std::string path = std::string(TQ_DXF_FIXTURE_DIR) + "/" + name;
    Imported text;
    ASSERT_EQ(ErrorOf([&] { text = Import(FileBytes(path)); }), 0);
    EXPECT_GT(Count(text.content, "S"), 0u);
    // Binary files are imported above but start no comparison; the text file looks up its partner.
    // The length is tested first because compare throws when the start lies beyond the end, as
    // size() - 8 would for a shorter name.
    if (name.size() < 8 || name.compare(name.size() - 8, 8, ".bin.dxf") == 0) continue;
    const std::string binary = path.substr(0, path.size() - 4) + ".bin.dxf";
    // A drawing without a binary save is passed over, so the final count of pairs is what shows
    // that comparisons took place.
    if (!std::ifstream(binary)) continue;
    Imported other;
    ASSERT_EQ(ErrorOf([&] { other = Import(FileBytes(binary)); }), 0);
    EXPECT_EQ(other.content, text.content);
    ++pairs;
  }
  // Five drawings in three versions.
  EXPECT_GE(pairs, 15u);
}

TEST(DxfImport, FixturesDrawWhatTheyHoldAndLeaveTheRest) {
  // mixed: a LINE and a CIRCLE are drawn; the INSERT and the TEXT are read, not drawn.
  for (const char* version : {"r12", "r2000", "r2018"}) {
    SCOPED_TRACE(version);
    std::unique_ptr<CDom> dom = EmptyDocument();
    ISmartPtr<IStream> stream =
        BytesStream(FileBytes(std::string(TQ_DXF_FIXTURE_DIR) + "/mixed_" + version + ".bin.dxf"));
    // The tallies and header texts belong to the importer, not to the form, so Import could not
    // return them.
    CDXFImporter importer(dom->GetTrailer()->GetObjectFactory(), dom->GetTrailer()->GetDOM(), stream.Get());
    importer.Import();
    EXPECT_EQ(importer.Counts().drawn, 2u);
    EXPECT_EQ(importer.Counts().byKind[DXF::KindText], 1u);
    EXPECT_EQ(importer.Counts().byKind[DXF::KindInsert], 1u);
    EXPECT_EQ(importer.HeaderTexts().count("$ACADVER"), 1u);
  }
  // mirrored: the circle at x 100 is drawn at x -100.
  const Imported mirrored = Import(FileBytes(std::string(TQ_DXF_FIXTURE_DIR) + "/mirrored_r2000.dxf"));
  // With x negated the drawing lies left of the origin, and the right edge has less than 1 unit to
  // spare for the stroke.
  EXPECT_LT(mirrored.box[2], 1);
  EXPECT_LT(mirrored.box[0], -170);
}
#endif

}  // namespace
}  // namespace PDF
}  // namespace TQ
