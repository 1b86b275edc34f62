/*
 * Draws into an AppearanceBuilder, finishes it to a form stream, and compares the decoded
 * operators and the stream's entries with exact text, counts or bounds. The order is
 * AppearanceBuilderInit, drawing calls, then AppearanceBuilderFinish, with another Init before the
 * same builder makes its next appearance; the fixture does the first one. Finish tells two
 * outcomes apart: nothing drawn gives a valid stream of Length 0, while geometry that is not a
 * number gives null. The text tests also check the rectangle a drawing call returns as covered.
 */
#include "engine/pdf/annotations/appearance/appearance_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Test::Syntax;
using Testing::ErrorOf;

// Gives the content as plain operators whether or not the stream is compressed, so tests need not
// care which form was chosen.
std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  // The read has to start at the first byte, wherever decoding left the position.
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Counts matches that do not overlap. The search moves on by the length of what, so what must not
// be empty. Patterns such as " c\n" take in the blank and the line end, so that they match a whole
// operator.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class AppearanceBuilderTest : public ::testing::Test {
 protected:
  // The body runs once both members exist, so the builder is given a constructed document.
  AppearanceBuilderTest() { AppearanceBuilderInit(b, &dom); }
  // The BBox is the same for every appearance finished here; without a matrix the form has no
  // Matrix entry.
  IStreamObject* Finish(const tq_matrix* matrix = nullptr) {
    return AppearanceBuilderFinish(b, tq_rect(0, 0, 100, 50), matrix);
  }
  // Declared before the builder, so it is destroyed after it.
  CDom dom;
  AppearanceBuilder b;
};

// Pins both sides of the size limit: at most 10 bytes stay raw, and the 16 bytes of the rectangle
// with its stroke are compressed.
TEST_F(AppearanceBuilderTest, SmallContentStaysRawAndLargerIsCompressed) {
  IStreamObject* empty = Finish();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(Syntax(empty, "Length"), "0");
  EXPECT_EQ(Syntax(empty, "Filter"), "(none)");
  EXPECT_EQ(Syntax(empty, "Resources"), "(none)");
  EXPECT_EQ(Syntax(empty, "Matrix"), "(none)");
  EXPECT_EQ(Syntax(empty, "BBox"), "[0 0 100 50]");
  EXPECT_EQ(Syntax(empty, "Subtype"), "/Form");

  AppearanceBuilderInit(b, &dom);
  AppearanceSave(b);  // "q\n " ... a few bytes
  AppearanceRestore(b);
  IStreamObject* small = Finish();
  EXPECT_LE(Decoded(small).size(), 10u);
  EXPECT_EQ(Syntax(small, "Filter"), "(none)");

  AppearanceBuilderInit(b, &dom);
  AppearanceRect(b, tq_rect(6, 6, 88, 38));
  AppearancePaint(b, PaintStroke);
  AppearancePaint(b, 5);  // no such mode: nothing
  // A quarter turn counter-clockwise. It shows only in the Matrix entry; the operands in the
  // content stay as they were drawn.
  const tq_matrix turn(0, 1, -1, 0, 0, 0);
  IStreamObject* large = Finish(&turn);
  EXPECT_EQ(Syntax(large, "Filter"), "/FlateDecode");
  EXPECT_EQ(Decoded(large), "6 6 88 38 re\nS\n ");
  EXPECT_EQ(Syntax(large, "Matrix"), "[0 1 -1 0 0 0]");
}

TEST_F(AppearanceBuilderTest, ResourcesAreNamedByPrefixAndCounter) {
  IObjectFactory* f = dom.GetObjectStorage();
  // The streams are empty because only their identity matters for the naming.
  IStreamObject* one = f->CreateStream(nullptr, nullptr, false);
  IStreamObject* two = f->CreateStream(nullptr, nullptr, false);
  AppearanceDrawXObject(b, one);
  AppearanceDrawXObject(b, two);
  AppearanceDrawXObject(b, one);  // the same object twice gets two names
  // The first value is for filling (ca) and the second for stroking (CA). The name is Ex1 although
  // three XObjects came before, so each prefix has its own counter.
  AppearanceSetOpacity(b, 0.5, 1);
  IStreamObject* form = Finish();
  EXPECT_EQ(Decoded(form), "/I1 Do\n/I2 Do\n/I3 Do\n/Ex1 gs\n ");
  IDictionary* states = form->GetDictionary("Resources")->GetDictionary("ExtGState");
  EXPECT_EQ(Syntax(states, "Ex1"), "<</AIS false/CA 1/ca .5>>");
}

TEST_F(AppearanceBuilderTest, CirclesAndArcsFollowTheirGeometry) {
  // The radius is half the shorter side and the centre that of the rectangle, (50, 25), so the
  // path starts at x = 50 + 25 = 75. The circle takes four curves.
  AppearanceCircle(b, tq_rect(0, 0, 100, 50));
  const std::string circle = Decoded(Finish());
  EXPECT_EQ(circle.substr(0, circle.find('\n')), "75 25 m");  // radius 25, from the right
  EXPECT_EQ(Count(circle, " c\n"), 4u);

  tq_vector<tq_point> points;
  // Angles are in degrees. The 16 points are the start and three for each of five curves. The arc
  // ends at (10, 0), the point for 360, not at (0, 10), where 450 would lie.
  AppearanceArcPoints({0, 0}, 10, 0, 450, points);
  ASSERT_EQ(points.size(), 16u);
  EXPECT_NEAR(points.back().x, 10, 1e-9);
  EXPECT_NEAR(points.back().y, 0, 1e-9);
  points.clear();
  AppearanceArcPoints({5, 5}, 10, 0, 45, points);
  // One curve: the start, two control points and the end, so points[3] lies at 45 degrees, x = 5 +
  // 7.07.
  ASSERT_EQ(points.size(), 4u);
  EXPECT_NEAR(points[3].x, 5 + 10 * std::cos(3.14159265358979 / 4), 1e-9);
}

TEST_F(AppearanceBuilderTest, CloudsHaveCornerArcsAndStayBounded) {
  // Sides shorter than two steps: one arc per corner, nothing between.
  const tq_vector<tq_point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  AppearanceCloud(b, square, 4);
  const std::string small = Decoded(Finish());
  // Each curve begins with its own moveto, hence the equal counts. Four corners of one to four
  // curves give the bounds 4 and 16.
  EXPECT_EQ(Count(small, " m\n"), Count(small, " c\n"));
  EXPECT_GE(Count(small, " m\n"), 4u);
  EXPECT_LE(Count(small, " m\n"), 4u * 4);

  struct Case {
    const char* name;
    double radius;
  };
  // No radius: the plain border; a tiny radius on a large square: bounded arcs.
  const tq_vector<tq_point> large = {{0, 0}, {600, 0}, {600, 600}, {0, 600}, {0, 0}};
  for (const Case& c :
       {Case{"zero", 0}, Case{"nan", std::nan("")}, Case{"tiny", 1e-6}, Case{"normal", 4.75}}) {
    SCOPED_TRACE(c.name);
    // Started before Init, so the bound covers building, finishing and decoding.
    const TQ::Testing::TimeBound started;
    AppearanceBuilderInit(b, &dom);
    AppearanceCloud(b, large, c.radius);
    const std::string content = Decoded(Finish());
    // NaN fails every ordered comparison, so it passes this branch by and lands with zero in the
    // next, where !(radius > 0) holds for both. Only 1e-6 reaches the last one.
    if (c.radius > 0.001) {
      EXPECT_GT(Count(content, " c\n"), 4u);
      EXPECT_LE(Count(content, " c\n"), 40000u);
    } else if (!(c.radius > 0)) {
      // The polygon repeats its first point, so a line back to 0 0 comes before the closing h.
      EXPECT_EQ(content, "0 0 m\n600 0 l\n600 600 l\n0 600 l\n0 0 l\nh\n ");
    } else {
      // The border is 2400 long; arcs spaced by a radius of 1e-6 would number more than a billion.
      EXPECT_LE(Count(content, " c\n"), 40000u);
    }
    EXPECT_TRUE(started.Within(2)) << started.Describe();
  }
  // The sampled ellipse gets a cloud as well.
  AppearanceBuilderInit(b, &dom);
  AppearanceCloudEllipse(b, tq_rect(0, 0, 200, 100), 5);
  // A plain ellipse needs only a few curves, so more than ten show that arcs were laid along it.
  EXPECT_GT(Count(Decoded(Finish()), " c\n"), 10u);
}

TEST_F(AppearanceBuilderTest, ZigzagsRunTheirWayAndDegenerateToLines) {
  // The zigzag is drawn along its own x axis and placed by the matrix, which maps local (10, 0) to
  // (-10 + 10, 0), the end point.
  AppearanceZigzag(b, {10, 0}, {0, 0}, 1);
  const std::string left = Decoded(Finish());
  EXPECT_EQ(left.substr(0, left.find('\n')), "-1 0 0 -1 10 0 cm");  // turned towards the left
  EXPECT_EQ(Count(left, " l\n"), 6u);

  // A width too small for teeth leaves a straight line of the full length.
  for (double width : {0.0, 1e-6}) {
    AppearanceBuilderInit(b, &dom);
    AppearanceZigzag(b, {0, 0}, {100, 0}, width);
    EXPECT_EQ(Decoded(Finish()), "1 0 0 1 0 0 cm\n0 0 m\n100 0 l\n ") << width;
  }
  AppearanceBuilderInit(b, &dom);
  // Here the width is ordinary and the length is not: teeth of this size would number around a
  // billion, so one line stands for them.
  AppearanceZigzag(b, {0, 0}, {1e9, 0}, 0.5);
  EXPECT_EQ(Count(Decoded(Finish()), " l\n"), 1u);
}

TEST_F(AppearanceBuilderTest, NonFiniteGeometryBuildsNothingAndHugeValuesClamp) {
  // The builder remembers the bad value, and Finish then returns null; the Init that follows
  // clears this state.
  AppearanceRect(b, tq_rect(0, 0, std::nan(""), 10));
  EXPECT_EQ(Finish(), nullptr);
  AppearanceBuilderInit(b, &dom);
  // 1e39 is past the largest float, about 3.4e38, and would become infinite if converted without a
  // clamp.
  AppearanceMoveTo(b, 1e39, -1e39);
  AppearanceSetLineWidth(b, -3);
  IStreamObject* clamped = Finish();
  ASSERT_NE(clamped, nullptr);
  const std::string content = Decoded(clamped);
  // Compares from the second line on, since the exact spelling of the clamped numbers is not
  // pinned. The negative line width is written as 0.
  EXPECT_EQ(content.substr(content.find('\n') + 1), "0 w\n ");
  EXPECT_EQ(content.find("inf"), std::string::npos);
}

// Components run from 0 to 1; Rgb(1, 0, 0) appears in the content as "1 0 0 rg".
ColorRecord Rgb(float r, float g, float bl) {
  ColorRecord c{};
  c.tag = ColorTagN;
  c.count = 3;
  c.SetFloat(0, r);
  c.SetFloat(1, g);
  c.SetFloat(2, bl);
  return c;
}

// Helvetica's advance widths (thousandths of an em) of the letters the text tests use.
double HelveticaWidth(const std::string& text, double size) {
  double w = 0;
  // Letters other than H, i and l count as 556, so callers add blanks (278) themselves. "Hello" at
  // 12 is (722 + 556 + 222 + 222 + 556) * 12 / 1000 = 27.336.
  for (char c : text) w += c == 'H' ? 722 : c == 'i' || c == 'l' ? 222 : 556;
  return w * size / 1000;
}

TEST_F(AppearanceBuilderTest, MeasuringGivesTheLineBoxAndNothingForEmptyTextOrTinySizes) {
  const tq_size hello = AppearanceMeasureText(b, u"Hello", "Helv", 12);
  EXPECT_NEAR(hello.width, HelveticaWidth("Hello", 12), 0.01);
  EXPECT_GT(hello.height, 0);
  // Line ends count as blanks.
  const tq_size broken = AppearanceMeasureText(b, u"He\r\nllo", "Helv", 12);
  // Both characters of "\r\n" count, adding 2 * 0.278 * 12 = 6.672, while the height stays that of
  // one line.
  EXPECT_NEAR(broken.width, HelveticaWidth("Hello", 12) + 2 * 0.278 * 12, 0.01);
  EXPECT_NEAR(broken.height, hello.height, 1e-9);
  for (const auto& [text, size] : {std::pair<const char16_t*, double>{u"", 12}, {nullptr, 12}, {u"x", 0.5}}) {
    const tq_size none = AppearanceMeasureText(b, text, "Helv", size);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
  }
  // Measuring must not enter the font into the appearance's resources.
  EXPECT_EQ(Finish()->GetResolved("Resources"), nullptr);
}

TEST_F(AppearanceBuilderTest, TextLinePlacementFollowsSizeAlignmentCentringAndCombCells) {
  struct Case {
    const char* name;
    const char16_t* text;
    tq_rect rect;
    // 0 asks for a size taken from the height of the rectangle.
    double size;
    // 0 is left, 1 centred, 2 right.
    int32_t align;
    bool centre;
    // The number of cells, or 0 for ordinary text.
    int32_t comb;
    // The leading blank keeps " 12 Tf" from matching the tail of a longer number.
    std::string font;  // the Tf the stream must hold
    tq_rect covered;   // x, y, width (height unchecked when 0)
  };
  const double hi12 = HelveticaWidth("Hi", 12);
  const double autoSize = 20 / 1.35;
  // "Hi" at 12 is 11.328 wide, so centring starts it at 10 + (100 - 11.328) / 2 = 54.336 and 5 +
  // (20 - 12) / 2 = 9. The shrunk line keeps the Tf of 14.814815, so its narrowing to 40 is not
  // done by the font size. Comb cells follow each other every 18.4 + 2 = 20.4 units, and the first
  // glyph starts at (18.4 - 6) / 2 = 6.2.
  const Case cases[] = {
      {"size 0 in a 20-point rect is 20 / 1.35",
       u"Hi",
       {0, 0, 100, 20},
       0,
       0,
       false,
       0,
       " 14.814815 Tf",
       {0, 0, HelveticaWidth("Hi", autoSize), autoSize}},
      {"left on the bottom edge", u"Hi", {10, 5, 100, 20}, 12, 0, false, 0, " 12 Tf", {10, 5, hi12, 12}},
      {"centred both ways",
       u"Hi",
       {10, 5, 100, 20},
       12,
       1,
       true,
       0,
       " 12 Tf",
       {10 + (100 - hi12) / 2, 5 + 4, hi12, 12}},
      {"right", u"Hi", {10, 5, 100, 20}, 12, 2, false, 0, " 12 Tf", {110 - hi12, 5, hi12, 12}},
      {"automatic size shrinks a long line to the width",
       u"Hello Hello Hello",
       {0, 0, 40, 20},
       0,
       1,
       false,
       0,
       " 14.814815 Tf",
       {0, 0, 40, 0}},
      {"a fixed size never shrinks",
       u"Hello Hello Hello",
       {0, 0, 40, 20},
       12,
       0,
       false,
       0,
       " 12 Tf",
       {0, 0, HelveticaWidth("HelloHelloHello", 12) + 2 * 0.278 * 12, 12}},
      // Courier glyphs are 6 wide at size 10; cells of (100 - 4 x 2) / 5 = 18.4 centre them.
      {"comb cells", u"12345", {0, 0, 100, 20}, 10, 0, false, 5, " 10 Tf", {6.2, 0, 4 * 20.4 + 6, 10}},
      {"comb text beyond the last cell is not shown",
       u"1234567",
       {0, 0, 100, 20},
       10,
       0,
       false,
       5,
       " 10 Tf",
       {6.2, 0, 4 * 20.4 + 6, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppearanceBuilderInit(b, &dom);
    // Combs use Courier because its equal widths give every cell the same inset. The last argument
    // is the gap between cells.
    const tq_rect covered = AppearanceDrawTextLine(b, c.text, c.rect, c.size, c.comb ? "Cour" : "Helv",
                                                   Rgb(1, 0, 0), c.align, c.centre, c.comb, 2);
    EXPECT_NEAR(covered.x, c.covered.x, 0.01);
    EXPECT_NEAR(covered.y, c.covered.y, 0.01);
    EXPECT_NEAR(covered.width, c.covered.width, 0.01);
    if (c.covered.height > 0) EXPECT_NEAR(covered.height, c.covered.height, 0.01);
    IStreamObject* form = Finish();
    ASSERT_NE(form, nullptr);
    const std::string content = Decoded(form);
    EXPECT_NE(content.find(c.font), std::string::npos) << content;
    EXPECT_NE(content.find("1 0 0 rg"), std::string::npos) << content;
    EXPECT_EQ(Count(content, "BT"), 1u) << content;
    if (c.comb) {
      // TJ numbers are thousandths of the size, and negative ones move right: 6.2 at size 10 is
      // -620, and the way from one glyph's end to the next start, 20.4 - 6 = 14.4, is -1440.
      EXPECT_NE(content.find("[-620(1)-1440(2)-1440(3)-1440(4)-1440(5)]TJ"), std::string::npos) << content;
    }
  }
}

TEST_F(AppearanceBuilderTest, EmptyTextDrawsNothingAndCoversTheEmptyRectangle) {
  const tq_rect none =
      AppearanceDrawTextLine(b, u"", tq_rect(0, 0, 100, 20), 12, "Helv", Rgb(0, 0, 0), 0, false, 0, 0);
  EXPECT_EQ(none, tq_rect(0, 0, 0, 0));
  EXPECT_EQ(AppearanceDrawTextBlock(b, nullptr, tq_rect(0, 0, 100, 20), 12, "Helv", Rgb(0, 0, 0), 0, true, 0),
            tq_rect(0, 0, 0, 0));
  // Empty or null text is no failure: Finish still gives a stream, and no font is entered in its
  // resources.
  IStreamObject* form = Finish();
  EXPECT_EQ(Syntax(form, "Length"), "0");
  EXPECT_EQ(Syntax(form, "Resources"), "(none)");
}

TEST_F(AppearanceBuilderTest, TextBlockSizesLineEndsAndVerticalModes) {
  const tq_rect rect(10, 10, 80, 60);
  double height = 0;
  // Mode 0 has to come first, because its height is what the other two modes are measured against.
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    AppearanceBuilderInit(b, &dom);
    const tq_rect covered =
        AppearanceDrawTextBlock(b, u"one\r\ntwo\rthree\nfour", rect, 2, "Helv", Rgb(0, 0, 1), 0, false, mode);
    const std::string content = Decoded(Finish());
    // Size 2 becomes 12, lines 18 apart, and every kind of line end breaks once.
    EXPECT_NE(content.find(" 12 Tf"), std::string::npos) << content;
    // Four lines need three moves; "\r\n" taken as two breaks would give a fourth.
    EXPECT_EQ(Count(content, "0 -18 Td"), 3u) << content;
    EXPECT_NEAR(covered.x, 10, 0.01);
    if (mode == 0) height = covered.height;
    EXPECT_GT(height, 3 * 18);
    const double top = covered.y + covered.height;
    // The rectangle's top is 10 + 60 = 70. Mode 0 hangs the block below it, mode 1 centres the
    // block on that edge, and mode 2 stands it on top.
    EXPECT_NEAR(top, mode == 0 ? 70 : mode == 1 ? 70 + height / 2 : 70 + height, 0.01);
  }
}

TEST_F(AppearanceBuilderTest, TextBlockWrapsToTheWidthAndAlignsEachLine) {
  const tq_rect rect(0, 0, 60, 100);
  const tq_rect left = AppearanceDrawTextBlock(b, u"one two three four five six seven", rect, 10, "Helv",
                                               Rgb(0, 0, 0), 0, true, 0);
  const std::string wrapped = Decoded(Finish());
  EXPECT_LE(left.width, 60.01);
  EXPECT_GE(Count(wrapped, " Td"), 3u) << wrapped;

  AppearanceBuilderInit(b, &dom);
  // Wrapping is off, so only the line end breaks. The covered rectangle begins where the longer
  // line, "three", begins.
  const tq_rect right =
      AppearanceDrawTextBlock(b, u"one\nthree", rect, 10, "Helv", Rgb(0, 0, 0), 2, false, 0);
  const std::string aligned = Decoded(Finish());
  // Each line ends on the right edge.
  EXPECT_NEAR(right.x, 60 - AppearanceMeasureText(b, u"three", "Helv", 10).width, 0.01);
  EXPECT_NE(aligned.find("Td"), std::string::npos) << aligned;
}

TEST_F(AppearanceBuilderTest, TextBlockFromTheTopKeepsItsGlyphsInsideAndWritesOnlyLinesThatStartThere) {
  std::u16string lines;
  for (int i = 0; i < 100; ++i) lines += u"x\n";
  const tq_rect covered =
      AppearanceDrawTextBlock(b, lines.c_str(), tq_rect(0, 0, 50, 40), 10, "Helv", Rgb(0, 0, 0), 0, false, 0);
  const std::string content = Decoded(Finish());
  // Lines 15 apart: three start inside 40 units.
  EXPECT_EQ(Count(content, "0 -15 Td"), 2u) << content;
  // Helvetica's glyphs rise to 0.931 of the size: the first baseline lies that far below the top.
  EXPECT_NE(content.find("1 0 0 1 0 30.69"), std::string::npos) << content;
  EXPECT_NEAR(covered.y + covered.height, 40, 0.01);

  // A word wider than the rectangle is written up to the first character past the right edge:
  // "w" is 7.22 wide at 10, so 7 of them reach 50.
  AppearanceBuilderInit(b, &dom);
  // Without a blank there is nowhere to wrap. Six letters reach 43.32 and the seventh 50.54, so
  // the seventh is the last one written.
  const std::u16string word(10000, u'w');
  AppearanceDrawTextBlock(b, word.c_str(), tq_rect(0, 0, 50, 40), 10, "Helv", Rgb(0, 0, 0), 0, true, 0);
  EXPECT_NE(Decoded(Finish()).find("(wwwwwww)Tj"), std::string::npos);
}

TEST_F(AppearanceBuilderTest, CharactersTheFontCannotShowAreLeftOutAndCombCellsKeepTheirPlaces) {
  // The character is dropped without a gap, so its neighbours join in one string.
  AppearanceDrawTextLine(b, u"ab\u4E2Dcd", tq_rect(0, 0, 100, 20), 10, "Helv", Rgb(0, 0, 0), 0, false, 0, 0);
  // U+1F600 takes two char16_t units, and neither may leave a trace.
  AppearanceDrawTextBlock(b, u"x\u4E2D\U0001F600y", tq_rect(0, 0, 100, 20), 10, "Helv", Rgb(0, 0, 0), 0, true,
                          0);
  // The second character sits in the third cell.
  AppearanceDrawTextLine(b, u"1\u4E2D2", tq_rect(0, 0, 100, 20), 10, "Cour", Rgb(0, 0, 0), 0, false, 5, 2);
  // Text with nothing to show covers the same empty rectangle as empty text.
  EXPECT_EQ(AppearanceDrawTextLine(b, u"\u4E2D", tq_rect(0, 0, 100, 20), 10, "Helv", Rgb(0, 0, 0), 0, false, 0, 0),
            tq_rect(0, 0, 0, 0));
  const std::string content = Decoded(Finish());
  EXPECT_NE(content.find("(abcd)Tj"), std::string::npos) << content;
  EXPECT_NE(content.find("(xy)Tj"), std::string::npos) << content;
  // In a comb the character leaves a blank instead. It is as wide as the digits in Courier, so "2"
  // starts at 6.2 + 2 * 20.4 = 47, in the third cell.
  EXPECT_NE(content.find("[-620(1)-1440( )-1440(2)]TJ"), std::string::npos) << content;
  EXPECT_EQ(content.find("?"), std::string::npos) << content;
}

TEST_F(AppearanceBuilderTest, TextIsInTheFormsResourceFontMadeWhenMissing) {
  struct Case {
    const char* da;
    const char* dr;  // the form's DR Font, or empty for a document without a form
    const char* base;
    const char* drKey;  // the key the form gains, or empty
  };
  // A font the form already has is used as it is. A missing one is added to DR under its key, and
  // an unknown name falls back to Helvetica under Helv. Without a form nothing is added to the
  // document, and the stream keeps the name asked for.
  const Case cases[] = {
      {"F9", "<< /F9 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >>", "/Times-Roman", ""},
      {"Helv", "<< >>", "/Helvetica", "Helv"},
      {"ZaDb", "<< >>", "/ZapfDingbats", "ZaDb"},
      {"Cour", "<< >>", "/Courier", "Cour"},
      {"Unknown", "<< >>", "/Helvetica", "Helv"},
      {"Cour", "", "/Courier", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.da) + " " + c.dr);
    const std::string catalog = std::string(c.dr).empty()
                                    ? std::string()
                                    : std::string("/AcroForm << /Fields [] /DR << /Font ") + c.dr + " >> >>";
    PDF::Test::CAnnotDoc doc(Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R " + catalog + " >>",
                                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
    // A builder of its own, since the fixture's is tied to another document.
    AppearanceBuilder text;
    AppearanceBuilderInit(text, &doc.Dom());
    AppearanceDrawTextLine(text, u"ab", tq_rect(0, 0, 50, 20), 10, c.da, Rgb(0, 0, 0), 0, false, 0, 0);
    IStreamObject* form = AppearanceBuilderFinish(text, tq_rect(0, 0, 50, 20), nullptr);
    IDictionary* fonts = form->GetDictionary("Resources")->GetDictionary("Font");
    // Exactly one font, so the entry at 0 read below is the one the text uses.
    ASSERT_EQ(fonts->GetCount(), 1u);
    EXPECT_EQ(Syntax(fonts->GetDictionary(fonts->GetEntryAt(0)->first), "BaseFont"), c.base);
    // The text names the font as the form keeps it, so that DA and the stream agree.
    const std::string key(fonts->GetEntryAt(0)->first.data(), fonts->GetEntryAt(0)->first.size());
    EXPECT_EQ(key, *c.drKey ? c.drKey : c.da);
    if (*c.drKey) {
      IDictionary* catalogDict = static_cast<IDictionary*>(doc.Object(1));
      IDictionary* dr = catalogDict->GetDictionary("AcroForm")->GetDictionary("DR")->GetDictionary("Font");
      EXPECT_EQ(Syntax(dr->GetDictionary(c.drKey), "BaseFont"), c.base);
    }
  }
}

TEST_F(AppearanceBuilderTest, HostileTextEndsWithAResultOrNoAppearance) {
  // A huge size is clamped to the float range; a rectangle that is no number builds nothing.
  AppearanceDrawTextLine(b, u"big", tq_rect(0, 0, 100, 20), 1e30, "Helv", Rgb(0, 0, 0), 1, true, 0, 0);
  // 1e300 does not fit a float while 1e30 does, so both sides of the limit are tried.
  AppearanceDrawTextBlock(b, u"big", tq_rect(0, 0, 100, 20), 1e300, "Helv", Rgb(0, 0, 0), 1, true, 1);
  const std::string big = Decoded(Finish());
  EXPECT_EQ(big.find("inf"), std::string::npos) << big;

  AppearanceBuilderInit(b, &dom);
  const tq_rect nan(0, 0, std::nan(""), 20);
  // The call returns the empty rectangle, as for empty text, but here the builder is marked as
  // failed and Finish gives null.
  EXPECT_EQ(AppearanceDrawTextLine(b, u"x", nan, 12, "Helv", Rgb(0, 0, 0), 0, false, 0, 0),
            tq_rect(0, 0, 0, 0));
  EXPECT_EQ(Finish(), nullptr);
  AppearanceBuilderInit(b, &dom);
  AppearanceDrawTextBlock(b, u"x", nan, 12, "Helv", Rgb(0, 0, 0), 0, true, 0);
  EXPECT_EQ(Finish(), nullptr);

  // A million characters on one line; a hundred thousand in as many cells, and as a block of
  // many short lines.
  std::u16string huge(1000000, u'w');
  // Puts a break after every seven letters: index 7 becomes a blank, 15 a line end, 23 and 31
  // blanks, 39 a line end again.
  for (size_t i = 7; i < huge.size(); i += 8) huge[i] = i % 3 ? u' ' : u'\n';
  AppearanceBuilderInit(b, &dom);
  AppearanceDrawTextLine(b, huge.c_str(), tq_rect(0, 0, 100, 20), 0, "Helv", Rgb(0, 0, 0), 1, true, 0, 0);
  huge.resize(100000);
  // A million cells are asked for in 100 units, ten times as many as there are characters.
  AppearanceDrawTextLine(b, huge.c_str(), tq_rect(0, 0, 100, 20), 10, "Cour", Rgb(0, 0, 0), 0, false, 1000000,
                         0);
  AppearanceDrawTextBlock(b, huge.c_str(), tq_rect(0, 0, 100, 20), 10, "Helv", Rgb(0, 0, 0), 1, true, 0);
  // All three texts went into one builder; the test asks only that they end in an appearance.
  EXPECT_NE(Finish(), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
