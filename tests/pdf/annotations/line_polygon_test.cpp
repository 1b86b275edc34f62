/*
 * Tests that line, polygon and polyline annotations read and write their dictionary entries and
 * draw the expected content. A test writes a small document with AnnotFile, opens it as a
 * CAnnotDoc, takes a typed object for one annotation, and compares entries as text through Syntax
 * or page operators through Decoded. Built asks for an appearance and hands back its normal
 * stream, while RebuildAppearance is used where the stored AP and Rect matter. Refusals are
 * compared by the code that ErrorOf returns. The expected numbers follow from the points, border
 * width and leader entries in the file text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/shape_properties.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Gives a null stream the text "(none)", so a missing appearance fails a search with a readable
// message. The data is rewound because the read has to cover its whole size from the start; an
// empty stream skips the read.
std::string Decoded(IStreamObject* stream) {
  if (!stream) return "(none)";
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Null means that the annotation had no appearance to give; passed on to Decoded it becomes
// "(none)".
IStreamObject* Built(IAnnot* annot) {
  IDictionary* ap = GetAnnotEx(annot)->GetAppearanceDict(true);
  return ap ? ap->GetStream("N") : nullptr;
}

// The index counts annotations, not file objects: the strings given to AnnotFile become objects 4,
// 5 and so on, and its second argument lists which of them are annotations. The result is null
// when the created object does not implement T.
template <class T>
T* Object(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<T*>(CreateAnnotObject(doc.Annot(index), 0));
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LineAnnot, EndPointsAreWrittenAsTheLineArrayAllows) {
  // The first line has no L at all and the second has only three of the four numbers; reading a
  // point from either is an invalid format, yet setting one repairs the array.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Line /Rect [0 0 10 10] >>",
                           "<< /Subtype /Line /Rect [0 0 10 10] /L [1 2 3] /LLO -4 /Cap true >>"},
                          {4, 5}));
  ILine* line = Object<ILine>(doc, 0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(ErrorOf([&] { line->GetStartPoint(); }), ErrorInvalidFormat);
  // With no array to keep a start from, the end point is written as both points, so L has four
  // numbers from the first write on. The start set next replaces just the first pair.
  line->SetEndPoint({7, 8});
  EXPECT_EQ(Syntax(doc.Annot(0), "L"), "[7 8 7 8]");
  line->SetStartPoint({1, 2});
  EXPECT_EQ(Syntax(doc.Annot(0), "L"), "[1 2 7 8]");

  ILine* other = Object<ILine>(doc, 1);
  EXPECT_EQ(ErrorOf([&] { other->GetEndPoint(); }), ErrorInvalidFormat);
  // The short array keeps its complete first pair, and the lone 3 gives way to the new end point.
  other->SetEndPoint({5, 6});
  EXPECT_EQ(Syntax(doc.Annot(1), "L"), "[1 2 5 6]");
  // The leader offset has no sign here: -4 in the file reads as 4, and setting -4 stores 4.
  EXPECT_EQ(other->GetLeaderOffset(), 4);
  other->SetLeaderOffset(-4);
  EXPECT_EQ(Syntax(doc.Annot(1), "LLO"), "4");
  // Cap is true and CP is absent, which reads as an inline caption. Taking the caption away writes
  // Cap as false instead of removing the entry.
  EXPECT_EQ(other->GetCaption(), LineCaptionInline);
  other->SetCaption(LineCaptionTop);
  EXPECT_EQ(Syntax(doc.Annot(1), "CP"), "/Top");
  other->SetCaption(LineCaptionNone);
  EXPECT_EQ(Syntax(doc.Annot(1), "Cap"), "false");
}

// With LLO 5, LL 20 and LLE 3 a leader starts 5 from the point, the line lies at 5 + 20 = 25 and
// the leader ends at 25 + 3 = 28. A negative LL mirrors all three to the other side, although LLO
// and LLE stay positive.
TEST(LineAnnot, DimensionLinesStandOnTheirLeaders) {
  struct Case {
    const char* leader;
    // The two leader strokes, each drawn from its far end back towards the point.
    const char* leaders;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"20", "0 28 m\n0 5 l\n100 28 m\n100 5 l\n", "0 25 m\n100 25 l\nS\n"},
      {"-20", "0 -28 m\n0 -5 l\n100 -28 m\n100 -5 l\n", "0 -25 m\n100 -25 l\nS\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leader);
    CAnnotDoc doc(AnnotFile({std::string("<< /Subtype /Line /Rect [0 0 100 10] /L [0 0 100 0] /C [0 0 0]"
                                         " /IT /LineDimension /LL ") +
                             c.leader + " /LLO 5 /LLE 3 >>"},
                            {4}));
    const std::string content = Decoded(Built(Object<ILine>(doc, 0)));
    // Joining both strings demands that the line follows the leaders directly, with a single S
    // painting them together.
    EXPECT_NE(content.find(std::string(c.leaders) + c.line), std::string::npos) << content;
  }
}

// Boxes include half the border width beyond the outermost point. For the open arrow of width 2
// the tip at 102 gives 102 + 1 = 103, the wings give 9 + 1 = 10 on both sides, and the bare start
// gives -1.
TEST(LineAnnot, BoundsEndingsAndTheirPaint) {
  CAnnotDoc doc(AnnotFile(
      {"<< /Subtype /Line /Rect [0 0 1 1] /L [10 20 110 20] /C [1 0 0] >>",
       "<< /Subtype /Line /Rect [0 0 1 1] /L [0 0 100 0] /BS << /W 2 >> /C [1 0 0] /LE [/None /OpenArrow] >>",
       "<< /Subtype /Line /Rect [0 0 1 1] /L [0 0 100 0] /C [1 0 0] /IC [0 0 1] /LE [/ClosedArrow "
       "/ClosedArrow] >>",
       "<< /Subtype /Line /Rect [0 0 1 1] /L [0 0 100 0] /C [1 0 0] /IC [0 0 1] /LE [/OpenArrow "
       "/ClosedArrow] >>",
       "<< /Subtype /Line /Rect [0 0 1 1] /L [0 0 0 100] /C [1 0 0] /LE [/None /Butt] >>"},
      {4, 5, 6, 7, 8}));
  // A line of width 1 reaches half a unit past its segment; rebuilding fits Rect to it.
  ILine* plain = Object<ILine>(doc, 0);
  // Rebuilding stores the appearance under AP and widens the file's one-unit Rect to the same box
  // as the form's BBox.
  plain->RebuildAppearance();
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[9.5 19.5 110.5 20.5]");
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("AP")->GetStream("N"), "BBox"), "[9.5 19.5 110.5 20.5]");
  // An arrow of width 2 reaches 17.6 behind its point and 9 beside, the tip 2 ahead.
  EXPECT_EQ(Syntax(Built(Object<ILine>(doc, 1)), "BBox"), "[-1 -10 103 10]");
  const std::string both = Decoded(Built(Object<ILine>(doc, 2)));
  // B fills and strokes, so with an interior colour each closed arrow contributes exactly one.
  EXPECT_EQ(Count(both, "B\n"), 2u) << both;
  // An open arrow has no interior to fill even though IC is given: only the closed one at the
  // other end uses B.
  const std::string mixed = Decoded(Built(Object<ILine>(doc, 3)));
  const size_t open = mixed.find("h\n");
  ASSERT_NE(open, std::string::npos) << mixed;
  EXPECT_EQ(Count(mixed, "B\n"), 1u);
  EXPECT_EQ(Count(mixed, "S\n"), 2u);  // the line and the open arrow
  // The line's frame turns with it: a vertical line is drawn along x after a quarter turn.
  const std::string turned = Decoded(Built(Object<ILine>(doc, 4)));
  // The matrix sends (100, 0) to (0, 100), the line's end point. Its last two numbers are 0
  // because the line starts at the origin.
  EXPECT_NE(turned.find("0 1 -1 0 0 0 cm\n"), std::string::npos) << turned;
}

// Two ways to lack a point: an array that is too short, and one of full length with a string where
// the end's x belongs. Both give no appearance when asked, and an error when a rebuild is
// demanded.
TEST(LineAnnot, ALineWithoutBothPointsBuildsNothing) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Line /Rect [0 0 10 10] /L [5] /C [0 0 0] >>",
                           "<< /Subtype /Line /Rect [0 0 10 10] /L [0 0 (x) 5] /C [0 0 0] >>",
                           "<< /Subtype /Line /Rect [0 0 10 10] /L [0 0 50 0] /C [0 0 0] /Cap true"
                           " /Contents (12 mm) >>"},
                          {4, 5, 6}));
  for (uint32_t i = 0; i < 2; ++i) {
    ILine* line = Object<ILine>(doc, i);
    EXPECT_EQ(GetAnnotEx(line)->GetAppearanceDict(true), nullptr);
    EXPECT_EQ(ErrorOf([&] { line->RebuildAppearance(); }), ErrorInvalidUse);
    // The refused rebuild has left the dictionary without an AP entry.
    EXPECT_EQ(Syntax(doc.Annot(i), "AP"), "(none)");
    EXPECT_EQ(ErrorOf([&] { line->GetEndPoint(); }), ErrorInvalidFormat);
  }
  // A line with both points and a caption draws the caption's text.
  const std::string captioned = Decoded(Built(Object<ILine>(doc, 2)));
  EXPECT_NE(captioned.find("(12 mm)"), std::string::npos) << captioned;
}

// An inline caption breaks the line, one on top leaves it whole, and without Cap nothing is
// written. Contents takes precedence over the measure; a measure without number formats yields no
// text.
TEST(LineAnnot, CaptionsBreakInlineLinesAndAMeasureCaptionsItsLength) {
  // The X factor turns the length into inches: 100 * 0.0138889 = 1.38889, which the precision D of
  // 100 rounds to 1.39. The expected text has no closing bracket, so the label may go on after the
  // unit.
  const std::string measure =
      "/Measure << /Type /Measure /Subtype /RL /R (1 in = 1 in) /X [<< /U (in) /C 0.0138889 >>]"
      " /D [<< /U (in) /C 1 /D 100 >>] >>";
  struct Case {
    std::string entries;
    std::string text;  // the caption drawn, empty for none
    bool gap;          // the line is broken under the text
  };
  const Case cases[] = {
      {"/Cap true /Contents (Span)", "(Span)", true},
      {"/Cap true /CP /Top /Contents (Span)", "(Span)", false},
      {"/Cap true " + measure, "(1.39 in", true},
      {"/Cap true /Contents (Given) " + measure, "(Given)", true},
      {"/Cap true /Measure << /Subtype /RL >>", "", false},
      {"/Contents (Span)", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CAnnotDoc doc(AnnotFile(
        {"<< /Subtype /Line /Rect [0 0 10 10] /L [0 0 100 0] /C [0 0 0] " + c.entries + " >>"}, {4}));
    const std::string content = Decoded(Built(Object<ILine>(doc, 0)));
    // BT opens a text object, so its absence shows that no caption was drawn.
    if (c.text.empty()) {
      EXPECT_EQ(content.find("BT"), std::string::npos) << content;
    } else {
      EXPECT_NE(content.find(c.text), std::string::npos) << content;
    }
    // Each piece of the line begins with its own m, hence two for a broken line and one for a
    // whole line.
    EXPECT_EQ(Count(content, " m\n"), c.gap ? 2u : 1u) << content;
  }

  // The gap under an inline caption is exactly as wide as the text drawn.
  CAnnotDoc doc(AnnotFile(
      {"<< /Subtype /Line /Rect [0 0 10 10] /L [0 0 100 0] /C [0 0 0] /Cap true /Contents (Span) >>"}, {4}));
  const std::string content = Decoded(Built(Object<ILine>(doc, 0)));
  double before = 0, after = 0;
  // The line is drawn along y = 0, so the first " 0 l" ends the piece before the gap. Stepping
  // back to the previous newline finds the start of that operator line. The space in the scan
  // pattern also matches the newline between l and the m that opens the second piece.
  const size_t gap = content.find(" 0 l\n");
  ASSERT_NE(gap, std::string::npos) << content;
  ASSERT_EQ(std::sscanf(content.c_str() + content.rfind('\n', gap) + 1, "%lf 0 l %lf 0 m", &before, &after),
            2)
      << content;
  // The text is measured apart from the drawing, in Helv at size 9. The gap agrees only if the
  // caption is set in that font and size.
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, &doc.Dom());
  const double width = AppearanceMeasureText(builder, u"Span", "Helv", 9).width;
  EXPECT_NEAR(after - before, width, 0.01);
  // The gap is centred on the middle of the line, (0 + 100) / 2 = 50.
  EXPECT_NEAR(before + width / 2, 50, 0.01);
}

// The same object serves as annotation and as point list, and its edits go straight into Vertices.
// Five entries make two points, and the fifth survives the edits as a trailing number.
TEST(PolyAnnot, TheAnnotationIsAListOfItsVertices) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Polygon /Rect [0 0 10 10] /Vertices [1 2 (x) 4 5] >>",
                           "<< /Subtype /PolyLine /Rect [0 0 10 10] >>"},
                          {4, 5}));
  auto* points = dynamic_cast<Graphics::IPointsArray*>(Object<IPolygon>(doc, 0));
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->GetCount(), 2u);  // the odd last number is left out
  tq_point p;
  points->GetPoint(1, p);
  EXPECT_EQ(p.x, 0);  // not a number
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(ErrorOf([&] { points->GetPoint(2, p); }), ErrorOutOfRange);
  // An index equal to the count appends. With three points now present, index 3 would still be
  // accepted and 4 is out of range.
  points->InsertPoint(2, {9, 9});
  EXPECT_EQ(ErrorOf([&] { points->InsertPoint(4, {0, 0}); }), ErrorOutOfRange);
  // Removing the first point makes ((x), 4) the first one. Setting it replaces the string by a
  // number, which leaves [3 3 9 9 5].
  points->RemovePoint(0);
  points->SetPoint(0, {3, 3});
  EXPECT_EQ(Syntax(doc.Annot(0), "Vertices"), "[3 3 9 9 5]");

  // A missing Vertices counts as an empty list, and the first insertion creates the array.
  auto* empty = dynamic_cast<Graphics::IPointsArray*>(Object<IPolyline>(doc, 1));
  EXPECT_EQ(empty->GetCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { empty->GetPoint(0, p); }), ErrorOutOfRange);
  empty->InsertPoint(0, {1, 1});
  EXPECT_EQ(Syntax(doc.Annot(1), "Vertices"), "[1 1]");
  // Transforming moves the points with the rectangle.
  Object<IPolyline>(doc, 1)->Transform(tq_matrix(2, 0, 0, 2, 10, 0));
  // The point (1, 1) is doubled and then moved by 10 along x: 1 * 2 + 10 = 12 and 1 * 2 = 2.
  EXPECT_EQ(Syntax(doc.Annot(1), "Vertices"), "[12 2]");
}

// The painting operator depends on the colours: b closes, fills and strokes, s closes and strokes,
// and f fills only.
TEST(PolyAnnot, PolygonsCloseFillAndCloud) {
  const std::string square = " /Vertices [0 0 100 0 100 100 0 100] /Rect [0 0 100 100]";
  CAnnotDoc doc(AnnotFile(
      {"<< /Subtype /Polygon" + square + " /C [1 0 0] /IC [0 0 1] >>",
       "<< /Subtype /Polygon" + square + " /C [1 0 0] >>",
       "<< /Subtype /Polygon" + square + " /IC [0 0 1] >>",
       "<< /Subtype /Polygon" + square + " /C [1 0 0] /IC [0 1 0] /BS << /W 2 >> /BE << /S /C /I 1 >> >>",
       "<< /Subtype /Polygon" + square + " /C [1 0 0] /BS << /W 2 >> >>",
       "<< /Subtype /Polygon /Vertices [5 5] /Rect [0 0 10 10] /C [0 0 0] /AP << /N 9 0 R >> >>"},
      {4, 5, 6, 7, 8, 9}));
  EXPECT_NE(Decoded(Built(Object<IPolygon>(doc, 0))).find("100 l\nb\n"), std::string::npos);
  EXPECT_NE(Decoded(Built(Object<IPolygon>(doc, 1))).find("100 l\ns\n"), std::string::npos);
  // No colour strokes nothing; the interior alone is filled.
  const std::string filled = Decoded(Built(Object<IPolygon>(doc, 2)));
  EXPECT_NE(filled.find("f\n"), std::string::npos) << filled;
  // RG sets a stroking colour; with C absent there is none to set.
  EXPECT_EQ(filled.find("RG"), std::string::npos);
  EXPECT_EQ(filled.find("\ns\n"), std::string::npos);
  // A cloud of width 2 and intensity 1 reaches 4.75 past the points, the plain border 1; the
  // interior fills the outline before the cloud is stroked.
  IPolygon* cloudy = Object<IPolygon>(doc, 3);
  EXPECT_EQ(Syntax(Built(cloudy), "BBox"), "[-4.75 -4.75 104.75 104.75]");
  const std::string cloud = Decoded(Built(cloudy));
  const size_t fill = cloud.find("h\nf\n");
  ASSERT_NE(fill, std::string::npos) << cloud;
  // The search starts at the fill, so the curves counted belong to the cloud and not to the
  // straight outline that was filled.
  EXPECT_GT(Count(cloud.substr(fill), " c\n"), 8u);
  // The content ends with the stroke of the cloud, which therefore lies on top of the fill.
  EXPECT_EQ(cloud.substr(cloud.size() - 3), "S\n ");
  EXPECT_EQ(Syntax(Built(Object<IPolygon>(doc, 4)), "BBox"), "[-1 -1 101 101]");
  // One point: no appearance, and the stored one stays.
  IPolygon* lone = Object<IPolygon>(doc, 5);
  // A failed rebuild must not cost the annotation the appearance it had.
  EXPECT_EQ(ErrorOf([&] { lone->RebuildAppearance(); }), ErrorInvalidUse);
  EXPECT_EQ(Syntax(doc.Annot(5), "AP"), "<</N 9 0 R>>");
}

// The arrow measures scale with the border width w. At w = 1 the wings lie at 100 - 8.8 = 91.2,
// which a float prints as 91.199997.
TEST(PolyAnnot, PolylineArrowsPointOutwardAsOnLines) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /PolyLine /Vertices [0 0 100 0] /Rect [0 0 1 1] /C [0 0 0]"
                           " /LE [/None /OpenArrow] >>",
                           "<< /Subtype /PolyLine /Vertices [0 0 100 0] /Rect [0 0 1 1] /C [0 0 0]"
                           " /LE [/OpenArrow] /BS << /W 2 >> >>"},
                          {4, 5}));
  IPolyline* end = Object<IPolyline>(doc, 0);
  end->RebuildAppearance();
  const std::string content = Decoded(doc.Annot(0)->GetDictionary("AP")->GetStream("N"));
  // Tip (100 + w, 0), wings (100 - 8.8 w, +-4.5 w).
  EXPECT_NE(content.find("91.199997 4.5 m\n101 0 l\n91.199997 -4.5 l\nS\n"), std::string::npos) << content;
  // Half the border is added around the arrow: 101 + .5 on the right, 4.5 + .5 above and below,
  // and 0 - .5 at the plain end.
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[-.5 -5 101.5 5]");
  // At the start the arrow points back past the first point.
  const std::string start = Decoded(Built(Object<IPolyline>(doc, 1)));
  // At width 2 the measures double: the wings are 17.6 inside the line and 9 beside it, the tip 2
  // outside. The single LE entry belongs to the first point.
  EXPECT_NE(start.find("17.6 -9 m\n-2 0 l\n17.6 9 l\n"), std::string::npos) << start;
}

TEST(PolyAnnot, NonFiniteAndHugeVerticesBuildNothingOrStayInRange) {
  // A one and 39 zeros is 1e39, beyond the largest float of about 3.4e38. It is spelt out because
  // PDF numbers have no exponent form.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Polygon /Rect [0 0 1 1] /C [0 0 0] >>",
                           "<< /Subtype /PolyLine /Rect [0 0 1 1] /C [0 0 0] /Vertices [0 0 " +
                               std::string("1") + std::string(39, '0') + " 5] >>"},
                          {4, 5}));
  auto* polygon = Object<IPolygon>(doc, 0);
  auto* points = dynamic_cast<Graphics::IPointsArray*>(polygon);
  points->InsertPoint(0, {0, 0});
  // The list accepts the NaN; it is the build that refuses it.
  points->InsertPoint(1, {std::numeric_limits<double>::quiet_NaN(), 1});
  EXPECT_EQ(Built(polygon), nullptr);
  EXPECT_EQ(ErrorOf([&] { polygon->RebuildAppearance(); }), ErrorInvalidUse);
  // Past the float range, operands and the box are clamped to it.
  const std::string box = Syntax(Built(Object<IPolyline>(doc, 1)), "BBox");
  // An "e" would mean an exponent in the box. A missing box fails here as well, since Syntax gives
  // "(none)" for it.
  EXPECT_EQ(box.find("e"), std::string::npos) << box;
  EXPECT_NE(Decoded(Built(Object<IPolyline>(doc, 1))).find(" l\nS\n"), std::string::npos);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
