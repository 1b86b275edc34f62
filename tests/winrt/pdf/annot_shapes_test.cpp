// The drawing kinds through the public classes: free text callouts and appearance strings, line
// endings, leaders and captions, square margins, polygon and polyline vertices, ink paths and the
// eraser, redaction and watermark entries. Setters read back across a save as mutool shows the
// file; hostile entries give clean errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/pdf/annot_shapes_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/graphics/i_points_array.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/circle.h"
#include "tq/uwp/pdf/free_text.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/ink.h"
#include "tq/uwp/pdf/ink_eraser.h"
#include "tq/uwp/pdf/ink_line_segment.h"
#include "tq/uwp/pdf/line.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/polygon.h"
#include "tq/uwp/pdf/polyline.h"
#include "tq/uwp/pdf/redact.h"
#include "tq/uwp/pdf/square.h"
#include "tq/uwp/pdf/watermark.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using namespace AnnotTest;

// Adds an annotation of the given kind through the public list and views it as its class T. The
// kind number and T are passed separately, so the cast is what proves that the two belong
// together.
template <class T>
CRuntimePtr<T> AddKind(Annots* annots, int32_t kind) {
  CRuntimePtr<IAnnot> made = annots->Add(kind, nullptr);
  auto* typed = dynamic_cast<T*>(made.Get());
  // EXPECT is used because an ASSERT can't stand in a function that returns a value. After a
  // mismatch the caller receives a null pointer.
  EXPECT_TRUE(typed);
  return CRuntimePtr<T>(typed);
}

// The annotation at `index` of a list as its class; the object stays alive with the pointer.
template <class T>
CRuntimePtr<T> KindAt(Annots* annots, int32_t index) {
  CRuntimePtr<IAnnot> annot = annots->GetAt(index);
  // A null result here reaches the caller, so the tests check the returned pointer with
  // ASSERT_TRUE before using it.
  auto* typed = dynamic_cast<T*>(annot.Get());
  EXPECT_TRUE(typed);
  return CRuntimePtr<T>(typed);
}

// The members common to the annotation kinds, such as PutRect, GetRect and PutContents, are called
// through this view. The pointer is borrowed and holds no reference, so the caller's own pointer
// has to outlive its use.
template <class T>
IAnnot* AsAnnot(T* object) {
  return static_cast<IAnnot*>(object);
}

// As vectors, both coordinates are compared and printed by a single EXPECT_EQ.
std::vector<double> Pair(const Graphics::tq_point& p) { return {p.x, p.y}; }

// Flattens the points to x, y, x, y, the same layout as the number arrays in the file, so that
// public reads and raw entries compare against the same literals.
std::vector<double> PointsOf(Graphics::IPointsArray* points) {
  std::vector<double> out;
  for (uint32_t i = 0; i < points->GetCount(); ++i) {
    Graphics::tq_point p = points->GetPoint(i);
    out.push_back(p.x);
    out.push_back(p.y);
  }
  return out;
}

// Gives an empty string when the dictionary yields no name for the key, so a missing entry shows
// up as a failed comparison and not as a null dereference.
std::string NameOf(::TQ::PDF::IDictionary* dict, const char* key) {
  ::TQ::PDF::IName* name = dict->GetName(key);
  return name ? std::string(name->GetValue().c_str()) : std::string();
}

// Elements that aren't names are skipped, so the result can be shorter than the array. A missing
// array gives an empty list.
std::vector<std::string> NamesOf(::TQ::PDF::IDictionary* dict, const char* key) {
  std::vector<std::string> out;
  if (::TQ::PDF::IArray* array = dict->GetArray(key))
    for (uint32_t i = 0; i < array->GetCount(); ++i)
      if (::TQ::PDF::IName* n = array->GetNameAt(i)) out.emplace_back(n->GetValue().c_str());
  return out;
}

TEST_F(AnnotTestBase, FreeTextLaysOutItsCalloutAndAppearanceString) {
  NewDoc file;
  CRuntimePtr<FreeText> text = AddKind<FreeText>(file.annots.Get(), AnnotTypeFreeText);
  ::TQ::PDF::IDictionary* dict = Dict(AsAnnot(text.Get()));

  // Without a callout every point reads (0, 0) and removing does nothing.
  dict->Remove("CL");
  EXPECT_EQ(Pair(text->GetCalloutStart()), (std::vector<double>{0, 0}));
  EXPECT_EQ(Pair(text->GetCalloutKnee()), (std::vector<double>{0, 0}));
  EXPECT_EQ(Pair(text->GetCalloutEnd()), (std::vector<double>{0, 0}));
  text->RemoveCallout();
  text->RemoveCalloutKnee();
  // Neither the three reads nor the two removals may create the entry as a side effect.
  EXPECT_FALSE(dict->Get("CL"));

  // Both rectangles are x, y, width, height: bounds spans 100 to 300 by 100 to 200, and box spans
  // 150 to 290 by 120 to 190. SetCallout takes end, knee, start after them, the reverse of the
  // order in which "CL" stores the points.
  const Graphics::tq_rect bounds{100, 100, 200, 100};
  const Graphics::tq_rect box{150, 120, 140, 70};
  // Start equal to end, and an end outside the text box, are refused and change nothing.
  EXPECT_EQ(RaisedBy([&] {
              text->SetCallout(bounds, box, {110, 110}, {110, 110}, {110, 110});
            }),
            kInvalidParam);
  // The end comes first among the points: (120, 110) lies left of the box, whose left side is at
  // 150, and below its lower side at 120.
  EXPECT_EQ(RaisedBy([&] {
              text->SetCallout(bounds, box, {120, 110}, {110, 110}, {105, 105});
            }),
            kInvalidParam);
  EXPECT_FALSE(dict->Get("CL"));
  // A knee on the end point gives four numbers; a distinct one six, start, knee, end.
  text->SetCallout(bounds, box, {150, 150}, {150, 150}, {105, 105});
  EXPECT_EQ(NumbersOf(dict, "CL"), (std::vector<double>{105, 105, 150, 150}));
  // The margins run left, top, right, bottom with y upwards: 150 - 100 = 50, 200 - 190 = 10, 300 -
  // 290 = 10 and 120 - 100 = 20. GetTextRect then has to undo the same sum and return the box.
  EXPECT_EQ(NumbersOf(dict, "RD"), (std::vector<double>{50, 10, 10, 20}));
  Graphics::tq_rect inner = text->GetTextRect();
  EXPECT_EQ((std::vector<double>{inner.x, inner.y, inner.width, inner.height}),
            (std::vector<double>{150, 120, 140, 70}));
  // A knee set on a four-number line moves the end to third place.
  text->PutCalloutKnee({120, 140});
  EXPECT_EQ(NumbersOf(dict, "CL"), (std::vector<double>{105, 105, 120, 140, 150, 150}));
  EXPECT_EQ(RaisedBy([&] { text->PutCalloutKnee({160, 150}); }), kInvalidParam);  // inside the box
  text->RemoveCalloutKnee();
  EXPECT_EQ(NumbersOf(dict, "CL"), (std::vector<double>{105, 105, 150, 150}));
  text->SetCallout(bounds, box, {150, 150}, {130, 130}, {105, 105});
  EXPECT_EQ(Pair(text->GetCalloutKnee()), (std::vector<double>{130, 130}));
  // The end stays bound to the text box after the callout is set: (10, 10) is refused and (160,
  // 160) accepted. The accepted value is what the reloaded file must show further down.
  EXPECT_EQ(RaisedBy([&] { text->PutCalloutEnd({10, 10}); }), kInvalidParam);
  text->PutCalloutEnd({160, 160});
  EXPECT_EQ(Pair(text->GetCalloutEnd()), (std::vector<double>{160, 160}));

  // The text box as margins of the rectangle: (0 0 100 50) with RD [10 5 10 5].
  CRuntimePtr<FreeText> plain = AddKind<FreeText>(file.annots.Get(), AnnotTypeFreeText);
  ::TQ::PDF::IDictionary* plainDict = Dict(AsAnnot(plain.Get()));
  AsAnnot(plain.Get())->PutRect({0, 0, 100, 50});
  plainDict->Set("RD", Numbers(plainDict, {10, 5, 10, 5}));
  inner = plain->GetTextRect();
  // The margins come off both sides: the width is 100 - 10 - 10 = 80 and the height is 50 - 5 - 5
  // = 40.
  EXPECT_EQ((std::vector<double>{inner.x, inner.y, inner.width, inner.height}),
            (std::vector<double>{10, 5, 80, 40}));
  // This box would start at x = -5, outside the annotation's rectangle, which would need a
  // negative margin.
  EXPECT_EQ(RaisedBy([&] { plain->PutTextRect({-5, 0, 20, 20}); }), kInvalidParam);

  // Line endings by their first letters.
  struct Ending {
    const char* name;
    int32_t value;
  };
  // The names are written straight into the dictionary, so this checks reading alone. A leading R
  // selects the reversed arrow, 8 against 5, and the unknown "Zigzag" reads as 0.
  for (const Ending& e : {Ending{"ClosedArrow", 5}, Ending{"RClosedArrow", 8}, Ending{"Circle", 2},
                          Ending{"Slash", 9}, Ending{"Square", 1}, Ending{"Zigzag", 0}}) {
    SCOPED_TRACE(e.name);
    dict->Set("LE", dict->GetObjectFactory()->CreateName(e.name, false, false));
    EXPECT_EQ(text->GetCalloutEnding(), e.value);
  }
  text->PutCalloutEnding(7);
  EXPECT_EQ(NameOf(dict, "LE"), "ROpenArrow");
  // An unknown number falls back to "None" and doesn't raise, matching the way an unknown name
  // reads as 0.
  text->PutCalloutEnding(42);
  EXPECT_EQ(NameOf(dict, "LE"), "None");

  // The cloudy border's intensity, read limited to 0..2.
  text->PutBorderEffect(0);
  EXPECT_EQ(RaisedBy([&] { text->GetBorderIntensity(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { text->PutBorderIntensity(1); }), kInvalidUse);
  text->PutBorderEffect(1);
  // A value above the range is accepted without an error, and the read gives 2 and not 3.
  text->PutBorderIntensity(3);
  EXPECT_EQ(text->GetBorderIntensity(), 2);

  // Size and colour of the appearance string: each rewrite keeps the other.
  EXPECT_EQ(RaisedBy([&] { text->PutFontSize(1.5); }), kInvalidParam);
  text->PutTextColor(tq_color_i_rgb::Create(255, 0, 0).Get());
  text->PutFontSize(12);
  EXPECT_EQ(text->GetFontSize(), 12);
  // Kind 2 is what the RGB colours of these tests read back as. An interior colour that was
  // removed reads as kind 0, as the square shows.
  EXPECT_EQ(text->GetTextColor()->GetKind(), 2);
  // The text colour can't be cleared: null and a tq_color_n value are both refused.
  // PutInteriorColor differs here, since null removes its entry.
  EXPECT_EQ(RaisedBy([&] { text->PutTextColor(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { text->PutTextColor(tq_color_n::Create().Get()); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { text->PutIntent(HString()); }), kInvalidParam);
  text->PutIntent(Text("FreeTextCallout"));
  text->PutJustification(2);
  text->PutRotation(90);
  text->PutBorderStyle(2);
  text->PutBorderWidth(3);
  AsAnnot(text.Get())->PutContents(Text("Caf\xC3\xA9"));

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "freetext.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  // The tool is optional. Without it these checks are passed over, and the reopened file below
  // still proves the round trip.
  if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
    struct Shown {
      const char* path;
      const char* value;
    };
    for (const Shown& s : {Shown{"IT", "/FreeTextCallout"}, Shown{"Q", "2"}, Shown{"Rotate", "90"},
                           Shown{"LE", "/None"}, Shown{"BE/S", "/C"}, Shown{"BS/W", "3"}}) {
      SCOPED_TRACE(s.path);
      // mutool counts array elements from 1, so Annots/1 is the free text added first, the one
      // that GetAt(0) returns below.
      EXPECT_EQ(MutoolShow(saved, "trailer/Root/Pages/Kids/1/Annots/1/" + std::string(s.path)), s.value);
    }
  }
  Reloaded again(saved);
  // This pointer owns the reference, while the cast pointer after it is borrowed. It has to stay
  // in scope for as long as the cast pointer is used.
  CRuntimePtr<IAnnot> back = again.annots->GetAt(0);
  auto* reread = dynamic_cast<FreeText*>(back.Get());
  ASSERT_TRUE(reread);
  EXPECT_EQ(Pair(reread->GetCalloutStart()), (std::vector<double>{105, 105}));
  EXPECT_EQ(Pair(reread->GetCalloutKnee()), (std::vector<double>{130, 130}));
  EXPECT_EQ(Pair(reread->GetCalloutEnd()), (std::vector<double>{160, 160}));
  EXPECT_EQ(reread->GetFontSize(), 12);
  EXPECT_EQ(reread->GetTextColor()->GetKind(), 2);
  EXPECT_EQ(reread->GetJustification(), 2);
  EXPECT_EQ(reread->GetRotation(), 90);
  EXPECT_EQ(Utf8(reread->GetIntent()), "FreeTextCallout");
  EXPECT_EQ(reread->GetBorderEffect(), 1);
  EXPECT_EQ(reread->GetBorderIntensity(), 2);
  EXPECT_EQ(reread->GetBorderStyle(), 2);
  EXPECT_EQ(reread->GetBorderWidth(), 3);

  // A callout line of five numbers reads its whole points only.
  ::TQ::PDF::IDictionary* backDict = Dict(back.Get());
  backDict->Set("CL", Numbers(backDict, {1, 2, 3, 4, 5}));
  EXPECT_EQ(Pair(reread->GetCalloutStart()), (std::vector<double>{1, 2}));
  EXPECT_EQ(Pair(reread->GetCalloutEnd()), (std::vector<double>{3, 4}));
  // The fifth number has no partner and is dropped. Two whole points are a start and an end, so
  // there is no knee and it reads (0, 0).
  EXPECT_EQ(Pair(reread->GetCalloutKnee()), (std::vector<double>{0, 0}));
}

// The annotations are added in the order line, square, circle, polygon, polyline. The mutool paths
// count them from 1 and the KindAt calls from 0, so an annotation added in between would shift
// both sets of indexes.
TEST_F(AnnotTestBase, LinesAndShapesReadBackTheirEndingsMarginsAndVertices) {
  NewDoc file;
  CRuntimePtr<Line> line = AddKind<Line>(file.annots.Get(), AnnotTypeLine);
  ::TQ::PDF::IDictionary* lineDict = Dict(AsAnnot(line.Get()));
  // Removing the entry makes the reads meet a missing "LE", whatever the new line was given when
  // it was added.
  lineDict->Remove("LE");
  EXPECT_EQ(line->GetStartEnding(), 0);
  EXPECT_EQ(line->GetEndEnding(), 0);
  line->PutEndEnding(5);
  // "LE" needs two names, so setting one ending while the entry is missing fills both places with
  // it. The next call then replaces the first name and leaves the second.
  EXPECT_EQ(NamesOf(lineDict, "LE"), (std::vector<std::string>{"ClosedArrow", "ClosedArrow"}));
  line->PutStartEnding(2);
  EXPECT_EQ(NamesOf(lineDict, "LE"), (std::vector<std::string>{"Circle", "ClosedArrow"}));
  lineDict->Remove("L");
  EXPECT_EQ(Pair(line->GetLineStart()), (std::vector<double>{0, 0}));
  line->PutLineEnd({300, 400});
  // The same rule holds for points: an end set without "L" also becomes the start, until
  // PutLineStart replaces the first pair.
  EXPECT_EQ(NumbersOf(lineDict, "L"), (std::vector<double>{300, 400, 300, 400}));
  line->PutLineStart({100, 200});
  line->PutLeaderOffset(-4);
  // The sign is dropped: -4 reads as 4, and the saved file shows 4 under "LLO" as well.
  EXPECT_EQ(line->GetLeaderOffset(), 4);
  line->PutLeaderLength(12);
  line->PutLeaderExtension(3);
  line->PutCaption(2);
  // A caption value of 2 writes the position name here, and the saved file must also show "Cap" as
  // true. Putting 0 after the reload has to turn the caption off again.
  EXPECT_EQ(NameOf(lineDict, "CP"), "Top");
  EXPECT_EQ(line->GetCaption(), 2);
  line->PutCaptionOffset({5, -6});
  line->PutInteriorColor(tq_color_i_rgba::Create(0, 255, 0, 7).Get());
  // The channels are scaled from 0..255 to 0..1, so 255 becomes 1. The alpha of 7 has no place in
  // the three-number entry and is lost.
  EXPECT_EQ(NumbersOf(lineDict, "IC"), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(RaisedBy([&] { line->PutIntent(HString()); }), kInvalidParam);
  line->PutIntent(Text("LineDimension"));
  line->UpdateAppearance();
  EXPECT_TRUE(lineDict->GetDictionary("AP"));

  CRuntimePtr<Square> square = AddKind<Square>(file.annots.Get(), AnnotTypeSquare);
  AsAnnot(square.Get())->PutRect({0, 0, 100, 100});
  const double margins[] = {1, 2, 3, 4};
  square->PutRectDifferences(margins);
  // The second and fourth numbers change places between the public array and the file: {1, 2, 3,
  // 4} is stored as [1 4 3 2]. The read after the reload swaps them back.
  EXPECT_EQ(NumbersOf(Dict(AsAnnot(square.Get())), "RD"), (std::vector<double>{1, 4, 3, 2}));
  // 60 + 40 uses up the whole width of 100. Margins that leave nothing between them are refused,
  // even though they don't exceed the rectangle.
  const double tooWide[] = {60, 0, 40, 0};
  EXPECT_EQ(RaisedBy([&] { square->PutRectDifferences(tooWide); }), kInvalidParam);
  const double negative[] = {-1, 0, 0, 0};
  EXPECT_EQ(RaisedBy([&] { square->PutRectDifferences(negative); }), kInvalidParam);
  square->PutInteriorColor(tq_color_i_rgb::Create(0, 0, 255).Get());
  // Null removes the entry that the line before wrote. The colour then reads as a value of kind 0
  // and not as a null pointer, so GetKind can be called on it.
  square->PutInteriorColor(nullptr);
  EXPECT_FALSE(Dict(AsAnnot(square.Get()))->Get("IC"));
  EXPECT_EQ(square->GetInteriorColor()->GetKind(), 0);

  CRuntimePtr<Circle> circle = AddKind<Circle>(file.annots.Get(), AnnotTypeCircle);
  AsAnnot(circle.Get())->PutRect({200, 200, 100, 60});
  circle->PutBorderEffect(1);
  circle->PutBorderIntensity(1.5);
  circle->PutInteriorColor(tq_color_i_rgb::Create(255, 255, 0).Get());
  circle->UpdateAppearance();

  CRuntimePtr<Polygon> polygon = AddKind<Polygon>(file.annots.Get(), AnnotTypePolygon);
  ::TQ::PDF::IDictionary* polyDict = Dict(AsAnnot(polygon.Get()));
  // Both entries are removed so that the polygon starts with no vertices and without a border
  // effect, which makes its intensity unreadable.
  polyDict->Remove("Vertices");
  polyDict->Remove("BE");
  auto* points = static_cast<Graphics::IPointsArray*>(polygon.Get());
  EXPECT_EQ(points->GetCount(), 0u);
  EXPECT_EQ(RaisedBy([&] { polygon->GetBorderIntensity(); }), kInvalidUse);
  points->InsertPoint(0, {0, 0});
  // With one point stored, index 1 is past the end for a read but valid for an insert, which
  // appends there. Index 2 would leave a gap and is refused.
  EXPECT_EQ(RaisedBy([&] { points->GetPoint(1); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { points->InsertPoint(2, {1, 1}); }), kOutOfRange);
  points->InsertPoint(1, {10, 10});
  // Inserting at an occupied index moves the later points up: (10, 0) lands between (0, 0) and
  // (10, 10).
  points->InsertPoint(1, {10, 0});
  EXPECT_EQ(NumbersOf(polyDict, "Vertices"), (std::vector<double>{0, 0, 10, 0, 10, 10}));
  points->RemovePoint(1);
  EXPECT_EQ(PointsOf(points), (std::vector<double>{0, 0, 10, 10}));
  // Index 2 equals the count here, so this appends. With the SetPoint below, the vertices become 1
  // 1 10 10 0 10, as the saved file is expected to show.
  points->InsertPoint(2, {0, 10});
  points->SetPoint(0, {1, 1});
  polygon->PutIntent(Text("PolygonCloud"));
  polygon->UpdateAppearance();

  CRuntimePtr<Polyline> polyline = AddKind<Polyline>(file.annots.Get(), AnnotTypePolyLine);
  // The loop below takes out whatever points the new polyline came with, so that the two inserts
  // start from index 0 of an empty list.
  auto* open = static_cast<Graphics::IPointsArray*>(polyline.Get());
  while (open->GetCount()) open->RemovePoint(0);
  open->InsertPoint(0, {50, 50});
  open->InsertPoint(1, {80, 60});
  polyline->PutStartEnding(4);
  polyline->PutEndEnding(9);
  EXPECT_EQ(NamesOf(Dict(AsAnnot(polyline.Get())), "LE"), (std::vector<std::string>{"OpenArrow", "Slash"}));

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "shapes.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
    struct Shown {
      const char* path;
      const char* value;
    };
    const std::string at = "trailer/Root/Pages/Kids/1/Annots/";
    for (const Shown& s :
         {Shown{"1/LE", "[ /Circle /ClosedArrow ]"}, Shown{"1/LLO", "4"}, Shown{"1/Cap", "true"},
          Shown{"1/CO", "[ 5 -6 ]"}, Shown{"2/RD", "[ 1 4 3 2 ]"}, Shown{"3/BE/S", "/C"},
          Shown{"4/Vertices", "[ 1 1 10 10 0 10 ]"}, Shown{"5/LE", "[ /OpenArrow /Slash ]"}}) {
      SCOPED_TRACE(s.path);
      EXPECT_EQ(MutoolShow(saved, at + s.path), s.value);
    }
  }
  Reloaded again(saved);
  CRuntimePtr<Line> line2 = KindAt<Line>(again.annots.Get(), 0);
  ASSERT_TRUE(line2);
  EXPECT_EQ(Pair(line2->GetLineStart()), (std::vector<double>{100, 200}));
  EXPECT_EQ(Pair(line2->GetLineEnd()), (std::vector<double>{300, 400}));
  EXPECT_EQ(line2->GetStartEnding(), 2);
  EXPECT_EQ(line2->GetEndEnding(), 5);
  EXPECT_EQ(line2->GetLeaderLength(), 12);
  EXPECT_EQ(line2->GetLeaderExtension(), 3);
  EXPECT_EQ(line2->GetCaption(), 2);
  EXPECT_EQ(Pair(line2->GetCaptionOffset()), (std::vector<double>{5, -6}));
  EXPECT_EQ(line2->GetInteriorColor()->GetKind(), 2);
  EXPECT_EQ(Utf8(line2->GetIntent()), "LineDimension");
  line2->PutCaption(0);
  EXPECT_EQ(line2->GetCaption(), 0);
  CRuntimePtr<Square> square2 = KindAt<Square>(again.annots.Get(), 1);
  ASSERT_TRUE(square2);
  Platform::ReceiveArray<double> rd = square2->GetRectDifferences();
  // The public order returns here, although the file holds [1 4 3 2].
  EXPECT_EQ((std::vector<double>(rd.View().begin(), rd.View().end())), (std::vector<double>{1, 2, 3, 4}));
  CRuntimePtr<Circle> circle2 = KindAt<Circle>(again.annots.Get(), 2);
  ASSERT_TRUE(circle2);
  EXPECT_EQ(circle2->GetBorderEffect(), 1);
  EXPECT_EQ(circle2->GetBorderIntensity(), 1.5);
  CRuntimePtr<Polygon> polygon2 = KindAt<Polygon>(again.annots.Get(), 3);
  ASSERT_TRUE(polygon2);
  EXPECT_EQ(PointsOf(polygon2.Get()), (std::vector<double>{1, 1, 10, 10, 0, 10}));
  EXPECT_EQ(Utf8(polygon2->GetIntent()), "PolygonCloud");
  CRuntimePtr<Polyline> polyline2 = KindAt<Polyline>(again.annots.Get(), 4);
  ASSERT_TRUE(polyline2);
  EXPECT_EQ(polyline2->GetStartEnding(), 4);
  EXPECT_EQ(polyline2->GetEndEnding(), 9);
}

// Segments and the eraser are separate objects that work on the ink's own "InkList". The checks
// move between them and the raw array to show that a change made on one side is seen on the other.
TEST_F(AnnotTestBase, InkPathsKeepTheirPointsAndTheEraserCutsThem) {
  NewDoc file;
  CRuntimePtr<Ink> ink = AddKind<Ink>(file.annots.Get(), AnnotTypeInk);
  ::TQ::PDF::IDictionary* dict = Dict(AsAnnot(ink.Get()));
  dict->Remove("InkList");
  EXPECT_EQ(ink->GetSegmentCount(), 0);
  EXPECT_EQ(RaisedBy([&] { ink->GetSegment(0); }), kOutOfRange);
  // In an empty list the one valid insert position is 0. The segment indexes are signed, so -1 has
  // to be refused as well.
  EXPECT_EQ(RaisedBy([&] { ink->InsertSegment(1); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { ink->RemoveSegment(-1); }), kOutOfRange);
  // Without paths the appearance is empty and the rectangle a unit square.
  ink->UpdateAppearance();
  Graphics::tq_rect rect = AsAnnot(ink.Get())->GetRect();
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{0, 0, 1, 1}));

  CRuntimePtr<InkLineSegment> stroke = ink->InsertSegment(0);
  EXPECT_EQ(stroke->GetCount(), 0u);
  EXPECT_EQ(ink->GetSegmentCount(), 1);
  stroke->InsertPoint(0, {1, 2});
  stroke->InsertPoint(1, {3, 4});
  ASSERT_TRUE(dict->GetArray("InkList"));
  // This is a second object for the same path. It sees the points added through the first, and
  // what it removes is gone for the next GetSegment, so segments are views of the document's array
  // and not copies.
  CRuntimePtr<InkLineSegment> again = ink->GetSegment(0);
  EXPECT_EQ(PointsOf(again.Get()), (std::vector<double>{1, 2, 3, 4}));
  again->RemovePoint(0);
  EXPECT_EQ(PointsOf(ink->GetSegment(0).Get()), (std::vector<double>{3, 4}));
  EXPECT_EQ(RaisedBy([&] { again->GetPoint(1); }), kOutOfRange);

  // A path of odd length: its trailing number is never read and stays where it is.
  ::TQ::PDF::IArray* list = dict->GetArray("InkList");
  // Five numbers hold two whole points, so the count is 2 and index 2 is past the end for a read,
  // though still valid for an insert.
  list->Insert(Numbers(dict, {0, 0, 100, 100, 7}), list->GetCount());
  EXPECT_EQ(ink->GetSegmentCount(), 2);
  CRuntimePtr<InkLineSegment> odd = ink->GetSegment(1);
  EXPECT_EQ(odd->GetCount(), 2u);
  EXPECT_EQ(RaisedBy([&] { odd->GetPoint(2); }), kOutOfRange);
  // The new point goes in before the unpaired 7, giving 0 0 100 100 50 0 7. Placed after it, 7 and
  // 50 would pair up and the coordinates would shift.
  odd->InsertPoint(2, {50, 0});
  EXPECT_EQ(odd->GetCount(), 3u);
  // A path that is no array.
  list->Insert(dict->GetObjectFactory()->CreateNumeric(5, true, false), list->GetCount());
  EXPECT_EQ(RaisedBy([&] { ink->GetSegment(2); }), kInvalidFormat);
  // The stray number is taken out again, so that the eraser and the count checks below work on two
  // real paths.
  list->RemoveAt(2);

  // An eraser of one point erases nothing; one across the diagonal cuts it.
  CRuntimePtr<InkEraser> eraser = ink->CreateEraser();
  eraser->InsertPoint(0, {50, 40});
  EXPECT_FALSE(eraser->Erase(4));
  // The eraser now runs up x = 50 from y = 40 and crosses the stroke from (0, 0) to (100, 100) at
  // (50, 50). Splitting that path is what raises the segment count above 2.
  eraser->InsertPoint(1, {50, 60});
  eraser->InsertPoint(2, {50, 70});
  EXPECT_EQ(RaisedBy([&] { eraser->GetPoint(5); }), kOutOfRange);
  EXPECT_TRUE(eraser->Erase(4));
  EXPECT_GT(ink->GetSegmentCount(), 2);
  eraser->ClearPath();
  EXPECT_EQ(eraser->GetCount(), 0u);

  ink->PutBorderWidth(2);
  ink->UpdateAppearance();
  EXPECT_TRUE(dict->GetDictionary("AP"));
  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "ink.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  Reloaded back(saved);
  CRuntimePtr<Ink> ink2 = KindAt<Ink>(back.annots.Get(), 0);
  ASSERT_TRUE(ink2);
  // The number of pieces isn't fixed by this test, so the reloaded count is compared with the one
  // in the open document.
  EXPECT_EQ(ink2->GetSegmentCount(), ink->GetSegmentCount());
  // The one-point path lies far from the eraser's line and has to come through the cut and the
  // save unchanged.
  EXPECT_EQ(PointsOf(ink2->GetSegment(0).Get()), (std::vector<double>{3, 4}));
  EXPECT_EQ(ink2->GetBorderWidth(), 2);
}

TEST_F(AnnotTestBase, OddTrailingNumberOfAnInkPathIsKeptOnSave) {
  NewDoc file;
  CRuntimePtr<Ink> ink = AddKind<Ink>(file.annots.Get(), AnnotTypeInk);
  ::TQ::PDF::IDictionary* dict = Dict(AsAnnot(ink.Get()));
  ::TQ::PDF::IArray* list = dict->GetObjectFactory()->CreateArray(false);
  list->Insert(Numbers(dict, {1, 2, 3, 4, 5}), 0);
  dict->Set("InkList", list);
  CRuntimePtr<InkLineSegment> path = ink->GetSegment(0);
  // Replacing point 1 touches the third and fourth numbers, and the insert at 2 goes in front of
  // the unpaired 5: 1 2 3 4 5 becomes 1 2 30 40 6 7 5.
  path->SetPoint(1, {30, 40});
  path->InsertPoint(2, {6, 7});
  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "ink-odd.pdf");
  if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
    EXPECT_EQ(MutoolShow(saved, "trailer/Root/Pages/Kids/1/Annots/1/InkList/1"), "[ 1 2 30 40 6 7 5 ]");
  }
  Reloaded back(saved);
  CRuntimePtr<Ink> ink2 = KindAt<Ink>(back.annots.Get(), 0);
  ASSERT_TRUE(ink2);
  // Read through the public class, the same path has three points, and the trailing 5 doesn't
  // appear.
  EXPECT_EQ(PointsOf(ink2->GetSegment(0).Get()), (std::vector<double>{1, 2, 30, 40, 6, 7}));
}

TEST_F(AnnotTestBase, HugeInkListsAndVertexArraysReadWithoutCopies) {
  NewDoc file;
  CRuntimePtr<Ink> ink = AddKind<Ink>(file.annots.Get(), AnnotTypeInk);
  ::TQ::PDF::IDictionary* dict = Dict(AsAnnot(ink.Get()));
  ::TQ::PDF::IObjectFactory* factory = dict->GetObjectFactory();
  ::TQ::PDF::IArray* list = factory->CreateArray(false);
  // Inserting at index i, the current length, appends, so path i holds the point (i, 1) and the
  // last path can be recognised by its x.
  for (uint32_t i = 0; i < 1000000; ++i) list->Insert(Numbers(dict, {double(i), 1}), i);
  dict->Set("InkList", list);
  EXPECT_EQ(ink->GetSegmentCount(), 1000000);
  CRuntimePtr<InkLineSegment> last = ink->GetSegment(999999);
  EXPECT_EQ(Pair(last->GetPoint(0)), (std::vector<double>{999999, 1}));

  CRuntimePtr<Polyline> polyline = AddKind<Polyline>(file.annots.Get(), AnnotTypePolyLine);
  ::TQ::PDF::IDictionary* polyDict = Dict(AsAnnot(polyline.Get()));
  std::vector<double> numbers(10000000);
  // Ten million numbers make five million points. The last point uses numbers 9999998 and 9999999,
  // which modulo 1000 are 998 and 999.
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = double(i % 1000);
  polyDict->Set("Vertices", Numbers(polyDict, numbers));
  auto* points = static_cast<Graphics::IPointsArray*>(polyline.Get());
  EXPECT_EQ(points->GetCount(), 5000000u);
  EXPECT_EQ(Pair(points->GetPoint(4999999)), (std::vector<double>{998, 999}));
  EXPECT_EQ(RaisedBy([&] { points->GetPoint(5000000); }), kOutOfRange);
}

TEST_F(AnnotTestBase, RedactionsAndWatermarksReadBackTheirEntries) {
  NewDoc file;
  CRuntimePtr<Redact> redact = AddKind<Redact>(file.annots.Get(), AnnotTypeRedact);
  ::TQ::PDF::IDictionary* dict = Dict(AsAnnot(redact.Get()));
  redact->PutQuadPoints(RegionOf({Box(10, 10, 60, 30)}).Get());
  EXPECT_TRUE(redact->GetQuadPoints());
  Graphics::tq_rect rect = AsAnnot(redact.Get())->GetRect();
  // The rectangle follows the quadrilaterals: corners (10, 10) and (60, 30) give a width of 50 and
  // a height of 20.
  EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<double>{10, 10, 50, 20}));
  // Null removes the area together with the appearance drawn for it. The area is put back
  // afterwards, so the saved redaction has one.
  redact->PutQuadPoints(nullptr);
  EXPECT_FALSE(redact->GetQuadPoints());
  EXPECT_FALSE(dict->Get("QuadPoints"));
  EXPECT_FALSE(dict->Get("AP"));
  redact->PutQuadPoints(RegionOf({Box(10, 10, 60, 30)}).Get());

  EXPECT_FALSE(redact->GetRepeat());
  redact->PutRepeat(true);
  // The escapes are the UTF-8 bytes of a dash. The space after \x94 also ends that escape: a hex
  // escape takes in every hex digit that follows, and the c of the next word is one.
  redact->PutOverlayText(Text("Removed \xE2\x80\x94 confidential"));
  EXPECT_EQ(Utf8(redact->GetOverlayText()), "Removed \xE2\x80\x94 confidential");
  redact->PutInteriorColor(tq_color_i_rgba::Create(0, 0, 0, 128).Get());
  // The alpha of 128 is dropped, as it is for the line's interior colour.
  EXPECT_EQ(NumbersOf(dict, "IC"), (std::vector<double>{0, 0, 0}));
  redact->PutOutlineColor(tq_color_i_rgb::Create(255, 0, 0).Get());
  redact->PutAfterColor(tq_color_i_rgb::Create(0, 0, 255).Get());
  EXPECT_EQ(RaisedBy([&] { redact->PutFontSize(1); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { redact->PutTextColor(nullptr); }), kInvalidParam);
  redact->PutFontSize(9);
  redact->PutTextColor(tq_color_i_rgb::Create(255, 255, 255).Get());
  redact->PutJustification(1);
  EXPECT_EQ(redact->GetFontSize(), 9);
  EXPECT_EQ(redact->GetTextColor()->GetKind(), 2);
  EXPECT_FALSE(redact->GetOverlay());
  EXPECT_EQ(RaisedBy([&] { AsAnnot(redact.Get())->SetAppearance(nullptr, false); }), kInvalidParam);

  // A watermark fixed on a page 600 wide: a change of H from 0 to 0.5 moves it 300 along.
  CRuntimePtr<Watermark> mark = AddKind<Watermark>(file.annots.Get(), AnnotTypeWatermark);
  ::TQ::PDF::IDictionary* markDict = Dict(AsAnnot(mark.Get()));
  Graphics::tq_matrix identity = mark->GetMatrix();
  // Before any fixed print entry exists, the matrix reads as the identity.
  EXPECT_EQ((std::vector<double>{identity.a, identity.b, identity.c, identity.d, identity.e, identity.f}),
            (std::vector<double>{1, 0, 0, 1, 0, 0}));
  mark->PutHorizontalOffset(1.5);
  // The offset is limited to 1. It is set back to 0 below so that the later move starts from a
  // known position.
  EXPECT_EQ(mark->GetHorizontalOffset(), 1);
  mark->PutHorizontalOffset(0);
  mark->PutFixedPrint(true);
  AsAnnot(mark.Get())->PutRect({20, 20, 100, 50});
  ::TQ::PDF::IDictionary* pageDict = dynamic_cast<::TQ::PDF::IDocObject*>(file.page.Get())->GetDictionary();
  // The offset is a share of the page width, so the width is pinned here before the offset
  // changes.
  pageDict->Set("MediaBox", Numbers(pageDict, {0, 0, 600, 800}));
  const double width = 600;
  mark->PutHorizontalOffset(0.5);
  rect = AsAnnot(mark.Get())->GetRect();
  // The move is 0.5 * 600 = 300, which takes x from 20 to 320. The width stays 100, so the
  // watermark is shifted and not stretched.
  EXPECT_DOUBLE_EQ(rect.x, 20 + 0.5 * width);
  EXPECT_DOUBLE_EQ(rect.width, 100);
  mark->PutVerticalOffset(0.25);
  mark->PutMatrix({1, 0, 0, 1, 10, 0});
  EXPECT_EQ(mark->GetMatrix().e, 10);
  EXPECT_TRUE(markDict->GetDictionary("FixedPrint"));

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "redact.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
    struct Shown {
      const char* path;
      const char* value;
    };
    const std::string at = "trailer/Root/Pages/Kids/1/Annots/";
    // mutool prints fractions without a leading zero, so 0.5 appears as .5.
    for (const Shown& s : {Shown{"1/Repeat", "true"}, Shown{"1/Q", "1"}, Shown{"1/OC", "[ 1 0 0 ]"},
                           Shown{"2/FixedPrint/H", ".5"}, Shown{"2/FixedPrint/V", ".25"},
                           Shown{"2/FixedPrint/Matrix", "[ 1 0 0 1 10 0 ]"}}) {
      SCOPED_TRACE(s.path);
      EXPECT_EQ(MutoolShow(saved, at + s.path), s.value);
    }
  }
  Reloaded again(saved);
  CRuntimePtr<Redact> redact2 = KindAt<Redact>(again.annots.Get(), 0);
  ASSERT_TRUE(redact2);
  EXPECT_TRUE(redact2->GetRepeat());
  EXPECT_EQ(Utf8(redact2->GetOverlayText()), "Removed \xE2\x80\x94 confidential");
  EXPECT_EQ(redact2->GetAfterColor()->GetKind(), 2);
  EXPECT_EQ(redact2->GetJustification(), 1);
  redact2->PutOverlayText(HString());
  // Empty text removes the entry and doesn't store an empty string. The pointer returned by GetAt
  // is a temporary that lives to the end of the whole expression, long enough for the lookup.
  EXPECT_FALSE(Dict(again.annots->GetAt(0).Get())->Get("OverlayText"));
  CRuntimePtr<Watermark> mark2 = KindAt<Watermark>(again.annots.Get(), 1);
  ASSERT_TRUE(mark2);
  EXPECT_TRUE(mark2->GetFixedPrint());
  EXPECT_EQ(mark2->GetHorizontalOffset(), 0.5);
  EXPECT_EQ(mark2->GetVerticalOffset(), 0.25);
  mark2->PutFixedPrint(false);
  EXPECT_FALSE(Dict(again.annots->GetAt(1).Get())->Get("FixedPrint"));
  // Turning fixed print off removes the dictionary that held the matrix, so the translation of 10
  // is gone and the identity reads again.
  EXPECT_EQ(mark2->GetMatrix().e, 0);
}

// A page of text and a 12 by 1 grey image whose samples spell a word, written with its
// cross-reference table.
std::string TextAndImagePage() {
  // The image is drawn 144 wide and 12 high with its corner at (72, 400), so its 12 samples are 12
  // units wide each. The first six, spelling the word, cover x from 72 to 144.
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (SECRET-4711) Tj ET\n"
      "BT /F1 12 Tf 72 600 Td (KEEP these words) Tj ET\n"
      "q 144 0 0 12 72 400 cm /Im Do Q\n";
  // An object's number is its position in this list plus one, and references such as "5 0 R" rely
  // on that. Reordering the list means renumbering them.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
      "/XObject << /Im 6 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /XObject /Subtype /Image /Width 12 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Length 12 >>\nstream\nSECRET123456\nendstream",
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, because the cross-reference table has to
    // point at the first byte of its "N 0 obj" line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The extra entry is object 0, the head of the free list, which every classic table starts with.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter,
    // then a space and a newline. The space before the newline is part of that length.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The grey samples of the first image of a file as pdfimages writes it (a PPM: one of each
// three bytes).
std::string FirstImageSamples(const std::string& path) {
  const std::string base = path + ".img";
  ::TQ::UWP::PDF::Test::RunPeer("pdfimages '" + path + "' '" + base + "' 2>/dev/null");
  const std::string written = base + "-000.ppm";
  std::ifstream in(written, std::ios::binary);
  std::string magic;
  // The sizes stay 0 when the file is missing or its header can't be read, so the buffer below is
  // then empty.
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  // One whitespace byte separates the header from the samples. It is taken with get() because
  // another formatted read would also skip sample bytes that look like white space.
  in.get();
  std::string bytes(static_cast<size_t>(std::max(0, width * height * 3)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::remove(written.c_str());
  // A missing file, another format or too few bytes gives an empty string, which fails the
  // callers' comparisons. The picture has already been removed by then, so a failure leaves
  // nothing behind.
  if (magic != "P6" || !in) return {};
  std::string samples;
  // For a grey image the three bytes of a pixel are equal, so the first stands for the sample: 12
  // pixels give 36 bytes and 12 samples.
  for (size_t i = 0; i < bytes.size(); i += 3) samples += bytes[i];
  return samples;
}

TEST_F(AnnotTestBase, AppliedRedactionsTakeTheTextAndCutTheImage) {
  for (const char* tool : {"pdftotext", "pdfimages"})
    if (!::TQ::UWP::PDF::Test::HasTool(tool)) GTEST_SKIP() << tool << " missing";
  // The process id keeps test runs that go on at the same time from writing the same file.
  const std::string original = ::testing::TempDir() + "shapes_" + std::to_string(getpid()) + "_redact_in.pdf";
  {
    // The stream lives in its own block, so the file is flushed and closed before pdfimages and
    // the document read it.
    std::ofstream out(original, std::ios::binary);
    out << TextAndImagePage();
  }
  // Shows first that the helper finds the word in the untouched file. Otherwise its absence after
  // the redaction could come from a failed extraction.
  ASSERT_EQ(FirstImageSamples(original), "SECRET123456");
  Reloaded file(original);
  CRuntimePtr<Redact> redact = AddKind<Redact>(file.annots.Get(), AnnotTypeRedact);
  // Over the word, and over the first half of the image.
  redact->PutQuadPoints(RegionOf({Box(68, 695, 160, 712), Box(70, 398, 142, 414)}).Get());
  redact->PutInteriorColor(tq_color_i_rgb::Create(0, 0, 0).Get());
  CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
  EXPECT_TRUE(page->ApplyRedactions(0, redact.Get()));
  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "redacted.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  const std::string text = ::TQ::UWP::PDF::Test::RunPeer("pdftotext -q '" + saved + "' -");
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  // The second line of text sits at y = 600, well below the first box, which spans 695 to 712, so
  // it has to survive.
  EXPECT_NE(text.find("KEEP these words"), std::string::npos) << text;
  // The image is still drawn, with the samples under the area gone and the rest kept.
  const std::string samples = FirstImageSamples(saved);
  // The image keeps its 12 samples, so the cut blanks part of it and doesn't shrink it.
  ASSERT_EQ(samples.size(), 12u);
  EXPECT_EQ(samples.find("SECRET"), std::string::npos);
  // The second box ends at x = 142 and the seventh sample starts at 144, so samples 7 to 12 are
  // untouched. What replaces the covered ones isn't checked beyond the word being gone.
  EXPECT_EQ(samples.substr(6), "123456");
  std::remove(original.c_str());
}

TEST_F(AnnotTestBase, StrokesAndErasersAreStaleWithTheirDocument) {
  NewDoc file;
  CRuntimePtr<Ink> ink = AddKind<Ink>(file.annots.Get(), AnnotTypeInk);
  CRuntimePtr<InkLineSegment> stroke = ink->InsertSegment(0);
  CRuntimePtr<InkEraser> eraser = ink->CreateEraser();
  // After the bump, objects taken from the document earlier must refuse to work: the path, the
  // eraser and the ink itself raise kInvalidUse, though the test still holds references to all
  // three.
  CAnchor::Bump(file.doc.Get());
  EXPECT_EQ(RaisedBy([&] { stroke->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { eraser->Erase(1); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { ink->GetSegmentCount(); }), kInvalidUse);
}

}  // namespace
}  // namespace TQ::UWP::PDF
