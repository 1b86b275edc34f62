/*
 * Tests text markup, caret and ink annotations, and the two ways of editing ink without touching
 * its strokes directly. Markup and caret setters take quadrilaterals and update the rectangle and
 * appearance at once, so those tests read the stored stream through Normal. Ink edits made on the
 * annotation go straight into InkList, whereas the live ink from CreateLiveInk works on a copy
 * until Commit. The eraser collects a path of points and applies it with Erase. The last test runs
 * the live ink and the general eraser side by side on the same strokes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/geometry/ink_eraser.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/text_markup.h"
#include "engine/pdf/forms/annot_design.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// A null stream gives "(none)", so a missing appearance shows up in the failure text. The rewind
// comes before the read because the read has to take in the whole size.
std::string Decoded(IStreamObject* stream) {
  if (!stream) return "(none)";
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Looks at the AP entry as stored and asks for no build, so it shows whether a setter has written
// an appearance by itself.
IStreamObject* Normal(IDictionary* annot) {
  IDictionary* ap = annot->GetDictionary("AP");
  return ap ? ap->GetStream("N") : nullptr;
}

// The index is the annotation's place in the list given to AnnotFile. The result is null if the
// created object does not implement T.
template <class T>
T* Object(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<T*>(CreateAnnotObject(doc.Annot(index), 0));
}

// One quadrilateral in QuadPoints order: upper left, upper right, lower left, lower right.
ISmartPtr<Graphics::IRegion> Quads(std::initializer_list<tq_quad> quads) {
  // An empty list gives an empty region rather than null, which lets the tests tell these two bad
  // inputs apart.
  ISmartPtr<Graphics::IRegion> region =
      ISmartPtr<Graphics::IRegion>::Adopt(CApp::Instance()->GetFactory()->CreateRegion().Detach());
  for (const tq_quad& q : quads) region->Add(q);
  return region;
}

// An upright box 100 wide and 10 high, so heights given as shares are easy to check: 15 % is 1.5.
const tq_quad kLine = {{{0, 10}, {100, 10}, {0, 0}, {100, 0}}};

// For the height of 10 the strike-out lies at 10 - 5.725 = 4.275 and the squiggle's frame is
// raised by 10 - 9.6 = .4.
TEST(TextMarkup, LinesRunAtTheirShareOfTheHeight) {
  struct Case {
    const char* subtype;
    const char* drawn;
  };
  // Underline at 0.9 of width 0.625, strike-out 0.5725 of the height below the top, squiggle 0.96.
  const std::vector<Case> cases = {
      {"Underline", ".625 w\n0 .9 m\n100 .9 l\nS\n"},
      {"StrikeOut", ".625 w\n0 4.275 m\n100 4.275 l\nS\n"},
      {"Squiggly", "q\n1 0 0 1 0 .4 cm\n.625 i\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    CAnnotDoc doc(
        AnnotFile({std::string("<< /Subtype /") + c.subtype + " /Rect [0 0 1 1] /C [1 0 0] >>"}, {4}));
    ITextMarkup* markup = Object<ITextMarkup>(doc, 0);
    ASSERT_NE(markup, nullptr);
    // This one call writes QuadPoints, fits Rect to them and builds the appearance; the checks
    // below need no rebuild.
    markup->SetQuadPoints(Quads({kLine}).Get());
    EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[0 0 100 10]");
    EXPECT_EQ(Syntax(doc.Annot(0), "QuadPoints"), "[0 10 100 10 0 0 100 0]");
    const std::string content = Decoded(Normal(doc.Annot(0)));
    // Position 0 means that the content opens with the clip to the quadrilateral, ahead of the
    // colour and the line.
    EXPECT_EQ(content.find("0 0 100 10 re\nW\nn\n1 0 0 RG\n"), 0u) << content;
    EXPECT_NE(content.find(c.drawn), std::string::npos) << content;
    // The rectangle follows the quadrilaterals alone.
    markup->SetRect(tq_rect(5, 5, 1, 1));
    EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[0 0 100 10]");
  }
}

// A highlight is a filled band with curved ends. The bulge of 1.5 widens the rectangle to -1.5 and
// 101.5 but leaves its height alone.
TEST(TextMarkup, HighlightsBulgeAndMultiply) {
  CAnnotDoc doc(AnnotFile(
      {"<< /Subtype /Highlight /Rect [0 0 1 1] /C [1 1 0] >>", "<< /Subtype /Highlight /Rect [0 0 5 5] >>"},
      {4, 5}));
  ITextMarkup* highlight = Object<ITextMarkup>(doc, 0);
  highlight->SetQuadPoints(Quads({kLine}).Get());
  // Each end bulges out by 15 % of the height.
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[-1.5 0 101.5 10]");
  IStreamObject* band = Normal(doc.Annot(0));
  const std::string content = Decoded(band);
  EXPECT_NE(
      content.find("0 10 m\n100 10 l\n101.5 8.5 101.5 1.5 100 0 c\n0 0 l\n-1.5 1.5 -1.5 8.5 0 10 c\nf\n"),
      std::string::npos)
      << content;
  // The Multiply blend mode lets the text under the band show through instead of being covered by
  // its colour.
  IDictionary* states = band->GetDictionary("Resources")->GetDictionary("ExtGState");
  EXPECT_EQ(Syntax(states->GetDictionary("Ex1"), "BM"), "/Multiply");
  // Without a colour nothing is built, and the rectangle is the caller's.
  ITextMarkup* plain = Object<ITextMarkup>(doc, 1);
  EXPECT_EQ(GetAnnotEx(plain)->GetAppearanceDict(true), nullptr);
  // With no quadrilaterals there is nothing for the matrix to move, and Rect stays. After
  // SetQuadPoints the same call doubles them, and Rect follows to [0 0 200 20].
  plain->Transform(tq_matrix(2, 0, 0, 2, 0, 0));
  EXPECT_EQ(Syntax(doc.Annot(1), "Rect"), "[0 0 5 5]");
  plain->SetQuadPoints(Quads({kLine}).Get());
  // The quadrilaterals are stored, but without C there is still no appearance.
  EXPECT_EQ(Syntax(doc.Annot(1), "AP"), "(none)");
  plain->Transform(tq_matrix(2, 0, 0, 2, 0, 0));
  EXPECT_EQ(Syntax(doc.Annot(1), "Rect"), "[0 0 200 20]");
}

// The squiggle's four points all lie at y = 10, so its height is 0; this comes from the file,
// where no setter could refuse it.
TEST(TextMarkup, BadQuadrilateralsAreRefusedOrEndQuickly) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Squiggly /Rect [0 0 1 1] /C [0 0 0]"
                           " /QuadPoints [0 10 100 10 0 10 100 10] >>",
                           "<< /Subtype /Underline /Rect [0 0 1 1] /C [0 0 0] >>"},
                          {4, 5}));
  // A zero-height squiggle is a straight line, not an endless zigzag.
  const std::string flat =
      Decoded(GetAnnotEx(Object<ITextMarkup>(doc, 0))->GetAppearanceDict(true)->GetStream("N"));
  EXPECT_NE(flat.find("0 0 m\n100 0 l\nS\n"), std::string::npos) << flat;
  ITextMarkup* underline = Object<ITextMarkup>(doc, 1);
  // Null, an empty region and a NaN coordinate are all refused with the same code.
  EXPECT_EQ(ErrorOf([&] { underline->SetQuadPoints(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { underline->SetQuadPoints(Quads({}).Get()); }), ErrorInvalidParam);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ErrorOf([&] {
              underline->SetQuadPoints(Quads({{{{0, nan}, {1, 1}, {0, 0}, {1, 0}}}}).Get());
            }),
            ErrorInvalidParam);
  // The refusals come before any write: neither QuadPoints nor Rect has changed.
  EXPECT_EQ(Syntax(doc.Annot(1), "QuadPoints"), "(none)");
  EXPECT_EQ(Syntax(doc.Annot(1), "Rect"), "[0 0 1 1]");
}

// The margins in RD must leave some of the rectangle over. A caret is served through the markup
// interface but has no quadrilaterals of its own; it takes them only to find its place.
TEST(Caret, MarginsSymbolAndPlacement) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Caret /Rect [0 0 20 20] /C [0 0 1] >>"}, {4}));
  ICaret* caret = Object<ICaret>(doc, 0);
  ASSERT_NE(caret, nullptr);
  caret->SetRD(1, 2, 3, 4);
  EXPECT_EQ(Syntax(doc.Annot(0), "RD"), "[1 2 3 4]");
  double l, t, r, b;
  caret->GetRD(l, t, r, b);
  EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({1, 2, 3, 4}));
  // 10 + 10 uses up the whole width of 20. The rectangle of width 3 is refused for the margins 1 +
  // 3 = 4 still in force.
  EXPECT_EQ(ErrorOf([&] { caret->SetRD(10, 0, 10, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { caret->SetRect(tq_rect(0, 0, 3, 20)); }), ErrorInvalidParam);
  EXPECT_EQ(caret->GetQuadPoints(), nullptr);
  EXPECT_EQ(ErrorOf([&] { caret->SetQuadPoints(Quads({kLine}).Get()); }), ErrorInvalidUse);
  // Clears the margins so that they play no part in the placement below.
  caret->SetRD(0, 0, 0, 0);

  const tq_quad word = {{{0, 10}, {50, 10}, {0, 0}, {50, 0}}};
  // True places the caret at the start of the text. Its box is as wide as the text is high and is
  // centred on x = 0: -5 to 5.
  caret->SetCaret(Quads({word}).Get(), CaretSymbolNone, true);
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[-5 0 5 10]");
  EXPECT_EQ(CAnnotDesign(doc.Annot(0)).GetRotation(), 0);
  EXPECT_EQ(Syntax(doc.Annot(0), "Sy"), "(none)");
  // The caret meets at the top centre: (0, 0) - (5, 10) - (10, 0).
  IStreamObject* shape = Normal(doc.Annot(0));
  EXPECT_NE(Decoded(shape).find("0 0 1 rg\n0 0 m\n5 0 5 5 5 10 c\n5 5 5 0 10 0 c\nh\nf\n"), std::string::npos)
      << Decoded(shape);
  EXPECT_EQ(Syntax(shape, "BBox"), "[0 0 10 10]");
  EXPECT_EQ(Syntax(shape, "Matrix"), "(none)");

  // At the end of text running up the page the caret turns with it.
  const tq_quad up = {{{10, 0}, {10, 40}, {0, 0}, {0, 40}}};
  // False places the caret at the end, and the last quadrilateral decides the direction, giving 90
  // degrees although the first word is level.
  caret->SetCaret(Quads({word, up}).Get(), CaretSymbolParagraph, false);
  EXPECT_EQ(Syntax(doc.Annot(0), "Sy"), "/P");
  EXPECT_EQ(CAnnotDesign(doc.Annot(0)).GetRotation(), 90);
  EXPECT_NE(Syntax(Normal(doc.Annot(0)), "Matrix"), "(none)");
  EXPECT_EQ(caret->GetSymbol(), CaretSymbolParagraph);
}

// The usable points span 0 to 30 by 0 to 10, and the border of width 2 adds 1 on each side.
TEST(Ink, StrokesBoundTheAppearance) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Ink /Rect [0 0 1 1] /C [1 0 0] /BS << /W 2 >>"
                           " /InkList [[0 0 10 10] [20 0 30 5 7] 5 [] [(x) 1]] >>",
                           "<< /Subtype /Ink /Rect [3 3 9 9] /AP << /N 9 0 R >> >>"},
                          {4, 5}));
  IInkEx* ink = Object<IInkEx>(doc, 0);
  ASSERT_NE(ink, nullptr);
  // The odd last number and the entries that are no strokes are left out; a point with a
  // non-number reads 0.
  ink->RebuildAppearance();
  EXPECT_EQ(Syntax(Normal(doc.Annot(0)), "BBox"), "[-1 -1 31 11]");
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[-1 -1 31 11]");
  const std::string content = Decoded(Normal(doc.Annot(0)));
  // The joins and caps are set to round before the path. All strokes share one S, and the stroke
  // with a single point leaves just its m.
  EXPECT_NE(content.find("1 j\n1 J\n0 0 m\n10 10 l\n20 0 m\n30 5 l\n0 1 m\nS\n"), std::string::npos)
      << content;
  // The index counts the entries of InkList, strokes or not: entry 2 is the number 5, and with
  // five entries index 5 is past the end.
  EXPECT_EQ(ErrorOf([&] { ink->GetStroke(2); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { ink->GetStroke(5); }), ErrorOutOfRange);

  IInkEx* empty = Object<IInkEx>(doc, 1);
  // Adding no points is no edit, so not even an empty InkList appears.
  empty->AddStroke(nullptr, 0);
  EXPECT_EQ(Syntax(doc.Annot(1), "InkList"), "(none)");
  empty->RebuildAppearance();
  // Ink without strokes loses its stored normal appearance and gets the unit rectangle; unlike a
  // lone polygon point, this is not an error.
  EXPECT_EQ(Syntax(doc.Annot(1), "AP"), "<<>>");
  EXPECT_EQ(Syntax(doc.Annot(1), "Rect"), "[0 0 1 1]");
  // The first insertion creates InkList, and the returned segment writes its points through to the
  // new array.
  ISmartPtr<IInkLineSegment> stroke = empty->InsertStroke(0);
  EXPECT_EQ(ErrorOf([&] { empty->InsertStroke(2); }), ErrorOutOfRange);
  stroke->InsertPoint(0, {4, 4});
  uint32_t count = 7;
  EXPECT_EQ(stroke->GetPoints(count), nullptr);  // a view onto the array buffers nothing
  EXPECT_EQ(count, 0u);
  const tq_point more[] = {{1, 2}, {3, 4}};
  empty->AddStroke(more, 2);
  // The first stroke came in through the segment and the second in one piece; both end up as plain
  // arrays.
  EXPECT_EQ(Syntax(doc.Annot(1), "InkList"), "[[4 4][1 2 3 4]]");
  // A point that is no number spoils the build: no appearance rather than a partial one.
  const tq_point bad[] = {{1, 2}, {std::numeric_limits<double>::infinity(), 4}};
  empty->AddStroke(bad, 2);
  // AddStroke accepts the infinity, and the build is what fails.
  EXPECT_EQ(GetAnnotEx(empty)->GetAppearanceDict(true), nullptr);
}

// Commit reports whether there was something to write. It reuses the array of an unchanged stroke,
// which matters to anyone holding a pointer to it.
TEST(LiveInk, CommitKeepsUnchangedStrokesAndRemovesTheRest) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Ink /Rect [0 0 1 1] /InkList [[0 0 1 1] [2 2 3 3]] >>",
                           "<< /Subtype /Ink /Rect [0 0 1 1] /InkList [[0 0] [1 1] [2 2]] >>",
                           "<< /Subtype /Ink /Rect [0 0 1 1] /InkList [] >>",
                           "<< /Subtype /Ink /Rect [0 0 1 1] /InkList [[0 0 (x) 1]] >>"},
                          {4, 5, 6, 7}));
  // Remembered by address: after the commit the same array must stand at index 0, because the
  // stroke before it was removed.
  IArray* kept = doc.Annot(0)->GetArray("InkList")->GetArrayAt(1);
  ISmartPtr<CDynamicInc> live = Object<IInkEx>(doc, 0)->CreateLiveInk();
  live->RemoveStroke(0);
  ISmartPtr<IInkLineSegment> added = live->InsertStroke(1);
  added->InsertPoint(0, {9, 9});
  // Nothing reaches the document before the commit.
  EXPECT_EQ(Syntax(doc.Annot(0), "InkList"), "[[0 0 1 1][2 2 3 3]]");
  uint32_t count = 0;
  // A live stroke holds its own points and can lend them out, unlike the view onto an array in the
  // test above.
  ASSERT_NE(added->GetPoints(count), nullptr);
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(live->Commit());
  EXPECT_EQ(Syntax(doc.Annot(0), "InkList"), "[[2 2 3 3][9 9]]");
  EXPECT_EQ(doc.Annot(0)->GetArray("InkList")->GetArrayAt(0), kept);

  ISmartPtr<CDynamicInc> clearing = Object<IInkEx>(doc, 1)->CreateLiveInk();
  // Index 0 each time, because the remaining strokes move up after each removal.
  for (int i = 0; i < 3; ++i) clearing->RemoveStroke(0);
  EXPECT_TRUE(clearing->Commit());
  EXPECT_EQ(Syntax(doc.Annot(1), "InkList"), "[]");
  ISmartPtr<CDynamicInc> nothing = Object<IInkEx>(doc, 2)->CreateLiveInk();
  // Nothing has been edited yet. Inserting a stroke counts as an edit even though it has no
  // points, and it is written as an empty array.
  EXPECT_FALSE(nothing->Commit());
  nothing->InsertStroke(0);
  EXPECT_TRUE(nothing->Commit());
  EXPECT_EQ(Syntax(doc.Annot(2), "InkList"), "[[]]");
  EXPECT_EQ(ErrorOf([&] { nothing->GetStroke(1); }), ErrorOutOfRange);
  // A copy cannot hold a point that is no number.
  EXPECT_EQ(ErrorOf([&] { Object<IInkEx>(doc, 3)->CreateLiveInk(); }), ErrorInvalidFormat);
  // The annotation's own strokes are its arrays: nothing to commit.
  EXPECT_FALSE(dynamic_cast<IDynamicInk*>(Object<IInkEx>(doc, 0))->Commit());
}

// Erasing goes straight to the document, without a commit by the caller. The path runs across the
// first stroke at x = 20.
TEST(LiveInk, TheEraserCutsStrokesAndCommitsOnce) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Ink /Rect [0 0 1 1] /InkList [[0 0 10 0 20 0 30 0 40 0] [0 50 40 50]] >>",
                 "<< /Subtype /Square /Rect [0 0 1 1] >>"},
                {4, 5}));
  IArray* untouched = doc.Annot(0)->GetArray("InkList")->GetArrayAt(1);
  ISmartPtr<IInkEraser> eraser = Object<IInkEx>(doc, 0)->CreateEraser();
  eraser->InsertPoint(0, {20, -10});
  EXPECT_FALSE(eraser->Erase(4));  // one point is no path
  tq_point p;
  // With one point in the path, index 1 may be inserted at but not read. The code for the read
  // differs from that of the vertex lists.
  EXPECT_EQ(ErrorOf([&] { eraser->GetPoint(1, p); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { eraser->InsertPoint(2, p); }), ErrorOutOfRange);
  eraser->InsertPoint(1, {20, 10});
  EXPECT_TRUE(eraser->Erase(4));
  // The stroke is cut in two at the eraser's edges; the other stroke keeps its array.
  IArray* ink = doc.Annot(0)->GetArray("InkList");
  ASSERT_EQ(ink->GetCount(), 3u) << Syntax(doc.Annot(0), "InkList");
  // A width of 4 reaches 2 to each side of x = 20. The point at 20 is gone and new ends stand at
  // 18 and 22.
  EXPECT_EQ(Syntax(doc.Annot(0), "InkList"), "[[0 0 10 0 18 0][22 0 30 0 40 0][0 50 40 50]]");
  EXPECT_EQ(ink->GetArrayAt(2), untouched);
  // Empties the eraser's path for a new one; the strokes already cut stay cut.
  eraser->Clear();
  EXPECT_EQ(eraser->GetCount(), 0u);
  // Only ink has strokes to erase.
  ISmartPtr<IInkEraser> stray = MakeRef<CInkEraser>(doc.Annot(1));
  stray->InsertPoint(0, {0, 0});
  // A path of one point would return false on ink. The error here shows that the annotation's kind
  // is checked before the path.
  EXPECT_EQ(ErrorOf([&] { stray->Erase(1); }), ErrorInvalidUse);
}

// The live ink erases stroke by stroke and skips the strokes the eraser cannot reach; over varied
// strokes and eraser paths it ends with what the general eraser makes of the same points.
TEST(LiveInk, ErasingLiveStrokesEqualsErasingTheirPoints) {
  std::string list;
  std::vector<tq_array<tq_point>> paths;
  // A fixed seed makes each run draw the same strokes and paths.
  uint32_t seed = 7;
  // The product wraps at 32 bits by the rules of unsigned arithmetic. The shift drops the low
  // bits, which vary least in such a generator.
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int s = 0; s < 60; ++s) {
    tq_array<tq_point> path;
    list += "[";
    const int points = 1 + int(next() % 9);
    for (int i = 0; i < points; ++i) {
      // Braces evaluate their elements from left to right, so x takes the first number and y the
      // second on any compiler; coordinates run from 0 to 199.9 in tenths.
      const tq_point p{double(next() % 2000) / 10, double(next() % 2000) / 10};
      path.Append(p);
      list += std::to_string(p.x) + " " + std::to_string(p.y) + " ";
    }
    list += "]";
    paths.push_back(path);
  }
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Ink /Rect [0 0 200 200] /InkList [" + list + "] >>"}, {4}));
  ISmartPtr<CDynamicInc> live = Object<IInkEx>(doc, 0)->CreateLiveInk();
  for (int k = 0; k < 40; ++k) {
    // Starts lie between -10 and 209.9, so some paths begin outside the strokes' area.
    const tq_point a{double(next() % 2200) / 10 - 10, double(next() % 2200) / 10 - 10};
    const tq_point b =
        k % 5 == 0 ? a : tq_point{a.x + double(next() % 600) / 10 - 30, a.y + double(next() % 600) / 10 - 30};
    // Widths range from 1 to 20.9. In every fifth round, a and b are the same point.
    const double width = 1 + double(next() % 200) / 10;
    SCOPED_TRACE(k);
    // Both sides change their strokes in place, so each round starts from the results of the last
    // one. The return values must agree as well.
    EXPECT_EQ(live->EraseSegment(width, a, b), Graphics::EraseInkPaths(paths, width, a, b));
    // Equal counts are asserted, not just expected, since the loop indexes paths by the live ink's
    // stroke numbers.
    ASSERT_EQ(live->GetStrokeCount(), paths.size());
    for (uint32_t i = 0; i < live->GetStrokeCount(); ++i) {
      uint32_t count = 0;
      const tq_point* points = live->StrokeAt(i)->GetPoints(count);
      ASSERT_EQ(count, paths[i].Count()) << "stroke " << i;
      for (uint32_t j = 0; j < count; ++j) {
        EXPECT_DOUBLE_EQ(points[j].x, paths[i][j].x);
        EXPECT_DOUBLE_EQ(points[j].y, paths[i][j].y);
      }
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
