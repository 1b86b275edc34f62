/*
 * Drives squares, circles and line endings from dictionary entries to drawn content. Most shape
 * tests write a small file, wrap an annotation with Shape, have its appearance made through Built
 * and search the decoded operators, so they depend on the exact number format and operator order.
 * Others check what the setters store and refuse. The line-ending tests work on a bare document
 * and builder, without a file.
 */
#include "engine/pdf/annotations/classes/square_circle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/shape_properties.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Rewinding before the read makes it start at the first byte wherever decoding left the position.
// An empty stream skips the read and gives an empty string.
std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Gives null when the annotation is neither a square nor a circle, because the cast is checked at
// run time.
ISquareOrCircle* Shape(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<ISquareOrCircle*>(CreateAnnotObject(doc.Annot(index), 0));
}

// The test annotations carry no AP, so asking for the appearance dictionary is what gets it drawn.
// The result is null if there is no dictionary or no normal appearance.
IStreamObject* Built(ISquareOrCircle* shape) {
  IDictionary* ap = GetAnnotEx(shape)->GetAppearanceDict(true);
  return ap ? ap->GetStream("N") : nullptr;
}

TEST(SquareCircle, MarginsAreStoredLeftLowerRightUpperAndMustFit) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Square /Rect [0 0 100 50] >>"}, {4}));
  ISquareOrCircle* square = Shape(doc, 0);
  ASSERT_NE(square, nullptr);
  // The second and fourth arguments change places in the array: 1, 2, 3, 4 is stored as [1 4 3 2].
  // GetRD undoes this, so callers see their own order again.
  square->SetRD(1, 2, 3, 4);
  EXPECT_EQ(Syntax(doc.Annot(0), "RD"), "[1 4 3 2]");
  double l, u, r, d;
  square->GetRD(l, u, r, d);
  EXPECT_EQ(std::vector<double>({l, u, r, d}), std::vector<double>({1, 2, 3, 4}));
  EXPECT_EQ(ErrorOf([&] { square->SetRD(-1, 0, 0, 0); }), ErrorInvalidParam);
  // Margins of 50 and 50 use up the whole width of 100, so reaching the limit is already refused.
  EXPECT_EQ(ErrorOf([&] { square->SetRD(50, 0, 50, 0); }), ErrorInvalidParam);
  // The rule also holds from the other side: the stored margins 1 and 3 need more than a width of
  // 3. The refused call leaves Rect as it was.
  EXPECT_EQ(ErrorOf([&] { square->SetRect(tq_rect(0, 0, 3, 50)); }), ErrorInvalidParam);
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[0 0 100 50]");
  // Scaling by 2 scales the margins too.
  square->Transform(tq_matrix(2, 0, 0, 2, 0, 0));
  square->GetRD(l, u, r, d);
  EXPECT_EQ(std::vector<double>({l, u, r, d}), std::vector<double>({2, 4, 6, 8}));
}

// The stroke is centred on its path, so the path lies half a border width inside the margins. With
// no BS entry the width is 1, hence the .5 in the second case.
TEST(SquareCircle, TheSquareIsDrawnInsideItsMarginsAndBorder) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Square /Rect [0 0 100 50] /RD [5 5 5 5] /BS << /W 2 >> /C [1 0 0] >>",
                 "<< /Subtype /Square /Rect [0 0 100 50] /RD [0 10 0 0] /C [1 0 0] >>",
                 "<< /Subtype /Square /Rect [0 0 100 50] /IC [0 0 1] >>",
                 "<< /Subtype /Square /Rect [0 0 100 50] /BS << /W 0 >> /C [1 0 0] >>",
                 "<< /Subtype /Square /Rect [0 0 100 50] /C [0 0 0] /BS << /S /D /D [4 2] >> >>"},
                {4, 5, 6, 7, 8}));
  const std::string first = Decoded(Built(Shape(doc, 0)));
  // Margin 5 plus half the width of 2 gives 6 on each side: 100 - 12 = 88 wide and 50 - 12 = 38
  // high.
  EXPECT_NE(first.find("1 0 0 RG\n2 w\n6 6 88 38 re\nS\n"), std::string::npos) << first;
  // "RD" [0 10 0 0] is a top margin: the inner rectangle keeps the bottom edge.
  EXPECT_NE(Decoded(Built(Shape(doc, 1))).find(".5 .5 99 39 re"), std::string::npos)
      << Decoded(Built(Shape(doc, 1)));
  // An interior colour alone fills; no colour or no width draws nothing at all.
  const std::string filled = Decoded(Built(Shape(doc, 2)));
  EXPECT_NE(filled.find("0 0 1 rg"), std::string::npos);
  EXPECT_NE(filled.find("re\nf\n"), std::string::npos);
  EXPECT_EQ(Decoded(Built(Shape(doc, 3))).find("re"), std::string::npos);
  EXPECT_EQ(Decoded(Built(Shape(doc, 3))).find("S\n"), std::string::npos);
  EXPECT_NE(Decoded(Built(Shape(doc, 4))).find("[4 2] 0 d"), std::string::npos);
  // The box stays the full annotation rectangle; the margins shrink only what is drawn in it.
  EXPECT_EQ(Syntax(Built(Shape(doc, 0)), "BBox"), "[0 0 100 50]");
}

TEST(SquareCircle, StoredMarginsPlaceTheInnerShapeAndClampToHalfTheRectangle) {
  struct Case {
    // As the drawing reads it, the array runs left, top, right, bottom. For [0 5 0 15] the lower
    // edge is 15 + .5 and the height 50 - 5 - 15 - 1 = 29.
    const char* rd;
    const char* drawn;  // the inner rectangle the square strokes (border width 1)
  };
  const Case cases[] = {
      {"[0 0 0 10]", ".5 10.5 99 39 re"},  // a bottom margin lifts the lower edge
      {"[10 0 0 0]", "10.5 .5 89 49 re"},  // a left margin
      {"[0 0 20 0]", ".5 .5 79 49 re"},    // a right margin
      {"[0 5 0 15]", ".5 15.5 99 29 re"},  // top and bottom together
      // Margins beyond half the rectangle are taken as half of it, so the shape stays inside.
      {"[0 0 0 80]", ".5 25.5 99 24 re"},
      {"[70 0 0 0]", "50.5 .5 49 49 re"},
  };
  std::vector<std::string> entries;
  std::vector<int> numbers;
  for (const Case& c : cases) {
    entries.push_back(std::string("<< /Subtype /Square /Rect [0 0 100 50] /RD ") + c.rd + " /C [1 0 0] >>");
    // The entries become objects numbered from 4 upwards, so the first row is object 4 and page
    // index i matches row i.
    numbers.push_back(static_cast<int>(numbers.size()) + 4);
  }
  CAnnotDoc doc(AnnotFile(entries, numbers));
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].rd);
    const std::string drawn = Decoded(Built(Shape(doc, i)));
    EXPECT_NE(drawn.find(cases[i].drawn), std::string::npos) << drawn;
    EXPECT_EQ(Syntax(Built(Shape(doc, i)), "BBox"), "[0 0 100 50]");
  }
  // A circle takes the same inner box: both margins past half leave only a line, drawn as nothing.
  CAnnotDoc circle(AnnotFile({"<< /Subtype /Circle /Rect [0 0 100 50] /RD [60 0 60 0] /C [1 0 0] >>"}, {4}));
  IStreamObject* flat = Built(Shape(circle, 0));
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(Decoded(flat).find("S\n"), std::string::npos);
}

// A cloud reaches past the rectangle, so the appearance box must grow or the bumps would be
// clipped.
TEST(SquareCircle, CloudyBordersGrowTheBoxAndFillUnderTheCloud) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Circle /Rect [0 0 100 50] /BS << /W 1 >> /BE << /S /C /I 2 >> /C [1 0 0] >>",
                 "<< /Subtype /Square /Rect [0 0 100 50] /BE << /S /C /I 5 >> /C [1 0 0] /IC [0 1 0] >>",
                 "<< /Subtype /Circle /Rect [0 0 100 50] /IC [0 1 0] >>",
                 "<< /Subtype /Square /Rect [0 0 600 600] /BS << /W 0.000001 >> /BE << /S /C /I 0 >>"
                 " /C [0 0 0] >>"},
                {4, 5, 6, 7}));
  IStreamObject* circle = Built(Shape(doc, 0));
  // Intensity 2 with a border of 1 adds 8 units on every side: 0 - 8 = -8, 100 + 8 = 108 and 50 +
  // 8 = 58.
  EXPECT_EQ(Syntax(circle, "BBox"), "[-8 -8 108 58]");
  // Intensity 5 builds as 2; the interior is filled before the cloud is stroked.
  const std::string square = Decoded(Built(Shape(doc, 1)));
  EXPECT_EQ(Syntax(Built(Shape(doc, 1)), "BBox"), "[-8 -8 108 58]");
  const size_t fill = square.find("re\nf\n");
  ASSERT_NE(fill, std::string::npos) << square;
  // The last stroke has to come after the fill; in the other order the interior would cover the
  // inner half of the border.
  EXPECT_GT(square.rfind("S\n"), fill);
  // A circle without C is filled, not stroked.
  const std::string plain = Decoded(Built(Shape(doc, 2)));
  EXPECT_EQ(plain.find("S\n"), std::string::npos);
  EXPECT_NE(plain.find("f\n"), std::string::npos);
  // A hair-thin cloud with intensity 0 stays bounded.
  EXPECT_LE(Decoded(Built(Shape(doc, 3))).size(), 4u << 20);
}

// Reading is lenient and writing is strict: odd names and values found in a file are mapped to
// something usable, while bad arguments to setters raise errors.
TEST(SquareCircle, ShapePropertiesReadByFirstLettersAndClamp) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Square /Rect [0 0 10 10] /BE << /S /Cx /I 3 >> /IT /Ärger >>",
                           "<< /Subtype /Circle /Rect [0 0 10 10] /BE << /S /S /I -1 >> /IC [0 0 0 1] >>"},
                          {4, 5}));
  ISquareOrCircle* square = Shape(doc, 0);
  // The name Cx still reads as cloudy. The stored intensity 3 reads as 2, yet setting 3 writes 3,
  // so the clamp applies on reading and not on storing.
  EXPECT_EQ(square->GetBorderEffect(), BorderEffectCloudy);
  EXPECT_EQ(square->GetBorderEffectIntensity(), 2);
  square->SetBorderEffectIntensity(3);
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("BE"), "I"), "3");
  ISquareOrCircle* circle = Shape(doc, 1);
  EXPECT_EQ(circle->GetBorderEffect(), BorderEffectNone);
  // Without a cloudy effect the intensity has no meaning, so asking for it is an error and not a
  // 0.
  EXPECT_EQ(ErrorOf([&] { circle->GetBorderEffectIntensity(); }), ErrorInvalidUse);
  const AString intent = WideToUtf8(GetRefStringText(ShapeOps::GetIntent(doc.Annot(0)).Get()));
  EXPECT_EQ(std::string(intent.c_str()), "Ärger");
  ShapeOps::SetIntent(doc.Annot(1), u"CircleCloud");
  EXPECT_EQ(Syntax(doc.Annot(1), "IT"), "/CircleCloud");
  EXPECT_EQ(ErrorOf([&] { ShapeOps::SetIntent(doc.Annot(1), u""); }), ErrorInvalidParam);
  // Measures: none until asked for one of a kind; made indirect.
  EXPECT_EQ(square->GetMeasure(false, 0), nullptr);
  // Kind 0 is accepted for looking up but not for creating. Once a measure of kind 1 exists, a
  // lookup with kind 0 finds it.
  EXPECT_EQ(ErrorOf([&] { square->GetMeasure(true, 0); }), ErrorInvalidParam);
  EXPECT_NE(square->GetMeasure(true, 1), nullptr);
  EXPECT_EQ(doc.Annot(0)->Get("Measure")->GetType(), ObjectIndirect);
  EXPECT_NE(square->GetMeasure(false, 0), nullptr);
  // PDF/A: the CMYK interior becomes RGB and is reported.
  CConvert2PDFAContext context(0x2B, 0, nullptr);
  GetAnnotEx(circle)->ConvertToPDFA(&context);
  // Four components make the colour CMYK. Full black ink, [0 0 0 1], becomes RGB black with three
  // zeros.
  EXPECT_EQ(Syntax(doc.Annot(1), "IC"), "[0 0 0]");
  EXPECT_EQ(context.GetCode(), 0x2037);
}

// Names are matched by their leading letters, so Cx counts as ClosedArrow and Sx as Slash. A lone
// C, S or R does not settle the choice and gives 0, as unknown and empty names do.
TEST(LineEndings, NamesAndCodesRoundTripByTheirLetters) {
  struct Case {
    const char* name;
    int32_t code;
  };
  const std::vector<Case> cases = {{"Circle", 2},     {"ClosedArrow", 5},  {"Cx", 5}, {"C", 0},
                                   {"Sq", 1},         {"Slash", 9},        {"Sx", 9}, {"S", 0},
                                   {"ROpenArrow", 7}, {"RClosedArrow", 8}, {"R", 0},  {"Butt", 6},
                                   {"Diamond", 3},    {"OpenArrow", 4},    {"", 0},   {"Zzz", 0}};
  for (const Case& c : cases) EXPECT_EQ(LineEndingCode(c.name), c.code) << c.name;
  // Every code from 0 to 9 has to come back from its own name; a code beyond them, such as 12, is
  // named None.
  for (int32_t code = 0; code <= 9; ++code) EXPECT_EQ(LineEndingCode(LineEndingName(code)), code);
  EXPECT_STREQ(LineEndingName(12), "None");

  CDom dom;
  IDictionary* line = dom.GetObjectStorage()->CreateDictionary(nullptr, false);
  // Setting the second ending when LE is missing fills the first entry with the same name, since
  // an array cannot hold its second entry alone. Setting the first ending writes one entry, and
  // the second is appended later.
  SetLineEnding(line, 1, LineEndingOpenArrow);
  EXPECT_EQ(Syntax(line, "LE"), "[/OpenArrow/OpenArrow]");
  IDictionary* other = dom.GetObjectStorage()->CreateDictionary(nullptr, false);
  SetLineEnding(other, 0, LineEndingButt);
  EXPECT_EQ(Syntax(other, "LE"), "[/Butt]");
  SetLineEnding(other, 1, LineEndingSlash);
  EXPECT_EQ(Syntax(other, "LE"), "[/Butt/Slash]");
  EXPECT_EQ(GetLineEnding(other, 1), LineEndingSlash);
}

// DrawLineEnding reports the points its shape reaches in bounds, and the result tells closed
// shapes (true) from open ones or none (false).
TEST(LineEndings, AnArrowReachesBehindAndBesideThePoint) {
  CDom dom;
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, &dom);
  tq_vector<tq_point> bounds;
  EXPECT_FALSE(DrawLineEnding(builder, {100, 0}, LineEndingOpenArrow, bounds, 0, 2));
  ASSERT_EQ(bounds.size(), 3u);
  // The points are the two ends behind the tip, 9 above and 9 below the line, with the tip between
  // them. The tip lies one line width past the end point: 100 + 2 = 102.
  EXPECT_NEAR(bounds[0].x, 100 - 17.6, 1e-9);
  EXPECT_NEAR(bounds[0].y, 9, 1e-9);
  EXPECT_NEAR(bounds[1].x, 102, 1e-9);
  EXPECT_NEAR(bounds[2].y, -9, 1e-9);
  // Clearing first makes sure that index 1 below belongs to the new arrow and not to the one
  // before. At 90 degrees a forward tip would lie at y = 1, so the reversed one lies at -1.
  bounds.clear();
  EXPECT_TRUE(DrawLineEnding(builder, {0, 0}, LineEndingRClosedArrow, bounds, 90, 1));
  EXPECT_NEAR(bounds[1].y, -1, 1e-9);  // pointing the other way
  EXPECT_TRUE(DrawLineEnding(builder, {0, 0}, LineEndingDiamond, bounds, 0, 1));
  EXPECT_FALSE(DrawLineEnding(builder, {0, 0}, LineEndingNone, bounds, 0, 1));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
