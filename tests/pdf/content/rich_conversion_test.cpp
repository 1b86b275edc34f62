/*
 * Builds a one-page PDF in memory from content operators, converts it into a tree of rich objects
 * and compares that tree with what is expected. Most tests go through one path: a content string
 * and its resources become a document, the converter fills a generated page, and the tree is
 * written out as a compact line of text that is matched exactly. Details the text leaves out, such
 * as control points, gradient stops, source objects and bitmap bytes, are read from the objects
 * directly. Each conversion has its own document and page, so no graphics state or cached brush
 * passes from one case to the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace ::TQ::Content;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::PageDictionary;
using Content::Test::StreamObject;
using ::TQ::Content::IRichObject;

// One page whose content and resources are given, objects from 5 on, converted into a
// generated page of the given conversion options.
struct Converted {
  // Declared first so that it is destroyed last: members go in reverse order, and the page and
  // holder above it can still refer to document objects, as the brushes' source and shading
  // pointers do.
  std::unique_ptr<CDom> dom;
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  // Borrowed from the page, so it must not be used once the struct that holds the page is gone.
  IRichCollectionEx* root = nullptr;
  uint32_t status = 0;
};

// An object's number is its position in the list, counted from 1: catalog 1, page tree 2, page 3,
// content 4, so the first extra object is 5. The tests write references such as "5 0 R" by hand,
// and another fixed object put in here would shift them all. The 200 by 100 media box matches the
// size of the page that is generated.
std::string PagePdf(const std::string& content, const std::string& resources,
                    const std::vector<std::string>& extra) {
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<<" + resources + ">>/Contents 4 0 R>>",
      StreamObject(content)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return MakePdf(objects);
}

// Parses the built file, sets up a conversion state from the page's content stream and resources,
// and lets the converter fill the new page. The flags go to the generated page, not to the
// converter call, so the options are read from the page. A conversion error leaves this function
// as an exception.
std::unique_ptr<Converted> Convert(const std::string& content, const std::string& resources = "",
                                   const std::vector<std::string>& extra = {}, uint32_t flags = 0) {
  auto out = std::make_unique<Converted>();
  out->dom = OpenPdf(PagePdf(content, resources, extra));
  CPage* page = CPage::FromDictionary(PageDictionary(*out->dom, 0));
  out->page = out->holder.AddPage(200, 100, flags);
  out->root = out->page->GetRootCollection();
  RichPDFStateData context;
  InitRichPDFState(context, page->GetContentStream(), page->GetResources(true, false));
  // The state is destroyed by hand, so the error path needs its own call before the exception goes
  // on; without it a failing conversion would leave the state's data behind.
  try {
    CRichPDFState::Convert(context, out->page.Get());
  } catch (...) {
    DestroyRichPDFStateData(context);
    throw;
  }
  // The status lives in the state, so it is copied out before the state is destroyed.
  out->status = context.status;
  DestroyRichPDFStateData(context);
  return out;
}

// Four significant digits hide float noise: 64/255 prints as 0.251. Values nearer to zero than
// 5e-7 become plain 0, which also keeps "-0" out of the expected strings. A NaN fails that
// comparison and is printed as such, so it shows up as a mismatch.
std::string Num(double v) {
  if (std::fabs(v) < 5e-7) v = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

std::string MatrixText(const tq_matrix& m) {
  return Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f);
}

// Gives the bounding box as x, y, width and height, not the outline, so two shapes with equal
// bounds read the same. " eo" marks a path without the nonzero flag. Callers pass false for a path
// that is only stroked, where the fill rule has no effect and would be noise; clips keep the
// default because the rule matters to them.
std::string PathText(IPath* path, bool filled = true) {
  if (!path) return "none";
  tq_rect box{0, 0, 0, 0};
  path->GetBounds(box);
  std::string text = Num(box.x) + " " + Num(box.y) + " " + Num(box.width) + " " + Num(box.height);
  if (filled && !(path->GetFlags() & PathFillNonZero)) text += " eo";
  return text;
}

// The colour is turned into RGB first, so grey, CMYK and separation colours can be compared in one
// form: CMYK 0 0 0 1 reads "solid 0 0 0". Opacity is added only when it differs from 1, as in
// "solid 0 0 0 a0.5". Gradients give just their kind; their geometry and stops are checked by the
// tests that need them.
std::string BrushText(IBrush* brush) {
  if (!brush) return "none";
  const BrushState& state = GetBrushEx(brush)->GetState();
  std::string text;
  switch (brush->GetKind()) {
    case BrushSolid: {
      ColorRecord rgb{};
      ColorToRGB(rgb, &state.color);
      text = "solid " + Num(rgb.GetFloat(0)) + " " + Num(rgb.GetFloat(1)) + " " + Num(rgb.GetFloat(2));
      break;
    }
    case BrushLinear:
      text = "linear";
      break;
    case BrushRadial:
      text = "radial";
      break;
    case BrushPattern:
      // The steps come from the brush state, so the text shows what the conversion stored and not
      // what the pattern's dictionary said: an XStep of -20 is expected to read 20.
      text = "pattern " + Num(state.step.x) + "x" + Num(state.step.y);
      break;
    default:
      text = "kind" + std::to_string(brush->GetKind());
  }
  if (brush->GetOpacity() != 1) text += " a" + Num(brush->GetOpacity());
  return text;
}

// Width, cap, join and miter limit are always written, so a stroke with default settings reads "w1
// cap0 join0 ml10". The dash part appears only when the pen has a dash style, for example "dash 3
// 1.5 @0.75" with the phase after the @; a solid pen has none.
std::string PenText(IPen* pen) {
  std::string text = "w" + Num(pen->GetWidth()) + " cap" + std::to_string(pen->GetLineCap()) + " join" +
                     std::to_string(pen->GetLineJoin()) + " ml" + Num(pen->GetMiterLimit());
  if (IDashStyle* dash = pen->GetDashStyle()) {
    text += " dash";
    for (uint32_t i = 0; i < dash->GetCount(); ++i) text += " " + Num(dash->GetDash(i));
    text += " @" + Num(dash->GetPhase());
  }
  return text;
}

// Declared ahead because the two functions call each other: a group describes its children, and
// each child may be a group again.
std::string Describe(IRichObject* object);

// Children are separated by one space in drawing order. An empty collection gives an empty string,
// which is what the cases expect when the content draws nothing.
std::string DescribeAll(IRichCollectionEx* collection) {
  std::string text;
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    if (i) text += " ";
    text += Describe(collection->GetAt(i));
  }
  return text;
}

// Kind, matrix, opacity, clip, mask, mark and blend mode of an object, then what it draws.
std::string Describe(IRichObject* object) {
  // Indexed by the type number, so the letters must stay in the order of the type values. Number 3
  // prints "?", and above 4 a composite is "C" and everything else is taken to be text.
  static const char* kinds[] = {"P", "G", "V", "?", "R"};
  const int32_t kind = object->GetType();
  std::string text = kind <= 4 ? kinds[kind] : kind == RichObjectComposite ? "C" : "T";
  tq_matrix matrix;
  object->GetMatrix(matrix);
  // From here on an attribute is written only when it differs from its default. That keeps the
  // expected strings short, and an attribute that should not be there still breaks the comparison.
  if (!matrix.IsIdentity()) text += " m(" + MatrixText(matrix) + ")";
  if (object->GetOpacity() != 1) text += " o" + Num(object->GetOpacity());
  if (object->GetClip()) text += " clip(" + PathText(object->GetClip()) + ")";
  // The mask is an object itself and is described in full, so masking text appears with its runs
  // while a form used as a mask is just "C".
  if (object->GetMask()) text += " mask(" + Describe(object->GetMask()) + ")";
  if (IMarkInfoEx* mark = object->GetMarkInfo()) {
    ISmartPtr<IStr> tag = mark->GetTag();
    std::string tagText;
    // A mark without a tag gives an empty name. Each UTF-16 unit is cut to one byte, which loses
    // nothing for the ASCII tags used in these tests.
    for (const char16_t* p = tag ? tag->GetText() : u""; *p; ++p) tagText.push_back(static_cast<char>(*p));
    text += " mark(" + tagText;
    // A negative MCID means that the mark has none, so 0 is a real value and is printed: "mark(P
    // 0)" against "mark(OC)".
    if (mark->GetMCID() >= 0) text += " " + std::to_string(mark->GetMCID());
    text += ")";
  }
  if (ISmartPtr<IStr> blend = GetExtStateBlendMode(ToRichObjectEx(object)->GetExtState())) {
    std::string name;
    for (const char16_t* p = blend->GetText(); *p; ++p) name.push_back(static_cast<char>(*p));
    text += " bm(" + name + ")";
  }
  // Points and composites have nothing more to print. For a composite this means that the form's
  // own content is not entered, so a form that draws itself cannot make the description endless.
  switch (kind) {
    case RichObjectGroup:
      text += " {" + DescribeAll(GetChildCollection(object)) + "}";
      break;
    case RichObjectVector: {
      auto* vector = static_cast<IRichVectorEx*>(object);
      // The fill brush decides whether the fill rule is shown, so a path that is only stroked
      // never reads "eo".
      text += " path(" + PathText(vector->GetPath(), vector->GetFillBrush() != nullptr) + ")";
      if (vector->GetFillBrush()) text += " fill(" + BrushText(vector->GetFillBrush()) + ")";
      if (vector->GetStrokeBrush()) text += " stroke(" + BrushText(vector->GetStrokeBrush()) + ")";
      if (vector->GetPen()) text += " pen(" + PenText(vector->GetPen()) + ")";
      break;
    }
    // Pixels are not part of the text. A stencil shows the brush it is painted with, and an image
    // that came from the content stream itself is told apart by its internal flag.
    case RichObjectRaster: {
      auto* raster = static_cast<IRichRasterEx*>(object);
      if (raster->GetMaskBrush()) text += " stencil(" + BrushText(raster->GetMaskBrush()) + ")";
      if (ToRichObjectEx(object)->GetInternalFlags() & RichFlagInlineImage) text += " inline";
      break;
    }
    case RichObjectText: {
      auto* rich = static_cast<IRichTextEx*>(object);
      text += " [";
      for (ISubText* run = rich->GetFirstRun(); run; run = run->GetNext()) {
        WString chars;
        run->GetText(chars);
        // A line break is a run of its own whose text is a single newline. Its style carries the
        // distance to the next line, so it is printed as "/ lh14" and its codes are skipped.
        if (chars == u"\n") {
          text += " / lh" + Num(run->GetTextStyle()->GetLineHeight());
          continue;
        }
        // The character codes from the content stream are printed, not the decoded text, so the
        // expected strings hold the bytes that the string operators showed.
        const tq_array<uint8_t>& codes = run->GetCodes();
        text += " (" + std::string(codes.begin(), codes.end()) + ")";
        if (run->GetAdjustment() != 0) text += " a" + Num(run->GetAdjustment());
        tq_matrix placement;
        // Only a run that has a placement of its own gets an "@". A run without one follows
        // directly on the run before it, which is how joined strings are recognised in the
        // expected text.
        if (run->GetPlacement(placement)) text += " @" + MatrixText(placement);
      }
      text += " ]";
      break;
    }
    default:
      break;
  }
  return text;
}

struct Case {
  const char* name;
  std::string content;
  std::string resources;
  std::string expected;
};

// Converts each case from scratch and goes on after a mismatch, so one run reports all failing
// cases, each with its name in the trace. The extra objects and flags are shared by the whole
// list; cases that need other options need another call.
void RunCases(const std::vector<Case>& cases, const std::vector<std::string>& extra = {},
              uint32_t flags = 0) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Converted> converted = Convert(c.content, c.resources, extra, flags);
    EXPECT_EQ(DescribeAll(converted->root), c.expected);
  }
}

// A clip around a single path is put on the path itself, while two paths under one clip get a
// group that carries it. With nested clips the inner group stays a child of the outer one, so the
// two clips are not merged into one box.
TEST(RichConversion, PathsPaintingAndClipsMakeVectorsAndClipGroups) {
  // A clip is expressed in the space of the object that carries it: a 10 by 10 clip on the page
  // reads 5 by 5 on a path drawn under a scale of 2. If the matrix was set before both clip and
  // path, each keeps its own numbers. The rectangle "50 50 -20 -30" spans x 30 to 50 and y 20 to
  // 50, hence "30 20 20 30". A dash array with a negative length also drops the earlier valid one,
  // so the pen is solid.
  RunCases({
      {"a clip around one path dissolves into it", "q 1 0 0 1 50 50 cm 0 0 10 10 re W n 0 0 100 100 re f Q",
       "", "V m(1 0 0 1 50 50) clip(0 0 10 10) path(0 0 100 100) fill(solid 0 0 0)"},
      {"two paths in one clip make a group",
       "0 0 10 10 re W* n 1 0 0 rg 0 0 5 5 re f 0 0 1 RG 2 w 0 0 m 9 9 l S", "",
       "G clip(0 0 10 10 eo) {V path(0 0 5 5) fill(solid 1 0 0) V path(0 0 9 9) stroke(solid 0 0 1) "
       "pen(w2 cap0 join0 ml10)}"},
      {"a stroke has a pen and no fill", "10 10 m 20 20 l S", "",
       "V path(10 10 10 10) stroke(solid 0 0 0) pen(w1 cap0 join0 ml10)"},
      {"b closes, fills and strokes", "0 0 m 10 0 l 10 10 l b", "",
       "V path(0 0 10 10) fill(solid 0 0 0) stroke(solid 0 0 0) pen(w1 cap0 join0 ml10)"},
      {"a rectangle of negative extents covers its box", "50 50 -20 -30 re f*", "",
       "V path(30 20 20 30 eo) fill(solid 0 0 0)"},
      {"a line before any move does nothing", "10 10 l 20 20 l S", "", ""},
      {"caps, joins, miter limit and a fractional dash phase", "2 J 1 j 4 M [3 1.5] 0.75 d 0 0 m 10 0 l S",
       "", "V path(0 0 10 0) stroke(solid 0 0 0) pen(w1 cap2 join1 ml4 dash 3 1.5 @0.75)"},
      {"a dash array with a negative length strokes solid", "[3 1] 0 d [4 -1] 0 d 0 0 m 10 0 l S", "",
       "V path(0 0 10 0) stroke(solid 0 0 0) pen(w1 cap0 join0 ml10)"},
      {"a clip set before its path is built clips", "W 0 0 10 10 re n 0 0 100 100 re f", "",
       "V clip(0 0 10 10) path(0 0 100 100) fill(solid 0 0 0)"},
      {"a path painted and clipping is painted outside its clip", "0 0 10 10 re W f 0 0 100 100 re f", "",
       "V path(0 0 10 10) fill(solid 0 0 0) V clip(0 0 10 10) path(0 0 100 100) fill(solid 0 0 0)"},
      {"nested clips nest groups",
       "q 0 0 50 50 re W n q 10 10 20 20 re W n 0 0 100 100 re f 0 0 1 1 re f Q Q", "",
       "G clip(0 0 50 50) {G clip(10 10 20 20) {V path(0 0 100 100) fill(solid 0 0 0) V path(0 0 1 1) "
       "fill(solid 0 0 0)}}"},
      {"the clip follows a scaled object into its space", "0 0 10 10 re W n q 2 0 0 2 0 0 cm 0 0 4 4 re f Q",
       "", "V m(2 0 0 2 0 0) clip(0 0 5 5) path(0 0 4 4) fill(solid 0 0 0)"},
      {"an extra Q first is ignored", "Q 0 0 5 5 re f", "", "V path(0 0 5 5) fill(solid 0 0 0)"},
      {"a singular matrix puts no NaN into the tree", "0 0 0 0 0 0 cm 0 0 9 9 re W n 0 0 1 1 re f", "",
       "V m(0 0 0 0 0 0) clip(0 0 9 9) path(0 0 1 1) fill(solid 0 0 0)"},
      {"a state pushed by q keeps the colour it had", "1 0 0 rg q 0 1 0 rg 0 0 1 1 re f Q 0 0 2 2 re f", "",
       "V path(0 0 1 1) fill(solid 0 1 0) V path(0 0 2 2) fill(solid 1 0 0)"},
  });
}

// The usual description holds only bounds and cannot show control points, so the segments are read
// one by one.
TEST(RichConversion, CubicsTakeTheirControlPointsAsTheStandardDefines) {
  std::unique_ptr<Converted> converted = Convert("5 5 m 10 10 20 20 v 30 30 40 40 y 1 2 3 4 5 6 c S");
  ASSERT_EQ(converted->root->GetCount(), 1u);
  IPath* path = static_cast<IRichVectorEx*>(converted->root->GetAt(0))->GetPath();
  IFigure* figure = path->GetFigure(0);
  // The loop below follows the segment chain by its next pointers and relies on this count to stay
  // within it.
  ASSERT_EQ(figure->GetSegmentCount(), 3u);
  // Each row is first control point, second control point, end point. The v operator takes the
  // current point 5 5 as its first control point; y uses its end point 40 40 as the second control
  // point too, so that pair occurs twice; c gives all three itself.
  const double expected[3][6] = {{5, 5, 10, 10, 20, 20}, {30, 30, 40, 40, 40, 40}, {1, 2, 3, 4, 5, 6}};
  ISegment* segment = figure->GetSegment(0);
  for (const auto& points : expected) {
    ASSERT_EQ(segment->GetKind(), SegmentCubic);
    SegmentData data;
    segment->GetData(data);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(data.p[i].x, points[2 * i]);
      EXPECT_EQ(data.p[i].y, points[2 * i + 1]);
    }
    segment = segment->GetNext();
  }
}

// Marked sequences and the q/Q stack need not nest, but groups in a tree must. A clip still open
// when a sequence ends is therefore applied again to what follows, and a sequence still open at Q
// gets a second group with the same mark for the content after it.
TEST(RichConversion, MarkedContentBecomesMarkedGroupsAndPoints) {
  // The name oc1 leads through the resources to object 5, the first extra object. The other cases
  // share these resources without using them.
  const std::string properties = "/Properties<</oc1 5 0 R>>";
  const std::vector<std::string> extra = {"<</Type/OCG/Name(Layer)>>"};
  RunCases(
      {
          {"a sequence with an MCID", "/P <</MCID 0>> BDC 0 0 1 1 re f EMC", properties,
           "G mark(P 0) {V path(0 0 1 1) fill(solid 0 0 0)}"},
          {"an EMC without a sequence does nothing", "EMC 0 0 1 1 re f", properties,
           "V path(0 0 1 1) fill(solid 0 0 0)"},
          {"optional content names its property list", "/OC /oc1 BDC 0 0 1 1 re f EMC", properties,
           "G mark(OC) {V path(0 0 1 1) fill(solid 0 0 0)}"},
          {"points become plain objects, the writer's own point is skipped",
           "/tqcontent MP /Here MP /There <</MCID 3>> DP", properties, "P mark(Here) P mark(There 3)"},
          {"a clip open across the end of a sequence goes on after it",
           "/P BMC 0 0 50 50 re W n 0 0 1 1 re f EMC 0 0 2 2 re f", properties,
           "G mark(P) {V clip(0 0 50 50) path(0 0 1 1) fill(solid 0 0 0)} V clip(0 0 50 50) path(0 0 2 2) "
           "fill(solid 0 0 0)"},
          {"a sequence begun inside q goes on after Q",
           "q /P BMC 0 0 1 1 re f Q 0 0 2 2 re f EMC 0 0 3 3 re f", properties,
           "G mark(P) {V path(0 0 1 1) fill(solid 0 0 0)} G mark(P) {V path(0 0 2 2) fill(solid 0 0 0)} V "
           "path(0 0 3 3) fill(solid 0 0 0)"},
      },
      extra);
}

// A property list that cannot be read costs its mark: what it marked and what follows are
// converted, and the conversion tells that something was left out.
TEST(RichConversion, UnreadablePropertyListsCostOnlyTheirMark) {
  // Each list fails for a different reason: 1e999 is beyond the range of a double, the second
  // dictionary has a number where a key must stand, and the third has the page dictionary where a
  // visibility expression array belongs. The second is a point and opens no sequence, so its EMC
  // is a surplus one; in the other two the EMC closes the sequence whose mark was lost.
  for (const char* mark : {"/P <</MCID 1e999>> BDC", "/P <<1 2>> DP", "/OC <</Type/OCMD /VE 3 0 R>> BDC"}) {
    SCOPED_TRACE(mark);
    std::unique_ptr<Converted> converted = Convert(std::string(mark) + " 0 0 1 1 re f EMC 0 0 2 2 re f");
    EXPECT_EQ(DescribeAll(converted->root),
              "V path(0 0 1 1) fill(solid 0 0 0) V path(0 0 2 2) fill(solid 0 0 0)");
    // The status is a set of bits, so only the bit in question is tested.
    EXPECT_TRUE(converted->status & RichStatusObjectSkipped);
  }
}

TEST(RichConversion, TransformBlocksGiveOpacityOnlyWhenTheyAreApplied) {
  RunCases(
      {
          {"an opaque path under opacity 0.5 keeps its brush", "/tqrc <</op 0.5>> BDC 0 0 1 1 re f EMC", "",
           "V path(0 0 1 1) fill(solid 0 0 0)"},
          {"fill alpha 0.25 under opacity 0.5 divides the brush",
           "/GS1 gs /tqrc <</op 0.5>> BDC 0 0 1 1 re f EMC", "/ExtGState<</GS1<</ca 0.25>>>>",
           "V o0.5 path(0 0 1 1) fill(solid 0 0 0 a0.5)"},
          {"fill alpha 0.75 under opacity 0.5 keeps it", "/GS1 gs /tqrc <</op 0.5>> BDC 0 0 1 1 re f EMC",
           "/ExtGState<</GS1<</ca 0.75>>>>", "V path(0 0 1 1) fill(solid 0 0 0 a0.75)"},
          {"op 0.995 is no opacity", "/GS1 gs /tqrc <</op 0.995>> BDC 0 0 1 1 re f EMC",
           "/ExtGState<</GS1<</ca 0.25>>>>", "V path(0 0 1 1) fill(solid 0 0 0 a0.25)"},
          {"a block without transform data ends itself, not the sequence around it",
           "/P BMC /tqrc <<>> BDC EMC 0 0 1 1 re f EMC 0 0 2 2 re f", "",
           "G mark(P) {V path(0 0 1 1) fill(solid 0 0 0)} V path(0 0 2 2) fill(solid 0 0 0)"},
          {"the block's end restores full opacity", "/GS1 gs /tqrc <</op 0.5>> BDC EMC 0 0 1 1 re f",
           "/ExtGState<</GS1<</ca 0.25>>>>", "V path(0 0 1 1) fill(solid 0 0 0 a0.25)"},
      },
      {}, RichFormatApplyTransform);
  // Without the option the block is a marked sequence like any other.
  RunCases({{"not applied", "/tqrc <</op 0.5>> BDC 0 0 1 1 re f EMC", "",
             "G mark(tqrc) {V path(0 0 1 1) fill(solid 0 0 0)}"}});
}

TEST(RichConversion, DividedOpacityStaysWithItsObject) {
  // Two paths share the state's brush: dividing it for the first must not divide the second's.
  std::unique_ptr<Converted> converted =
      Convert("/GS1 gs /tqrc <</op 0.5>> BDC 0 0 1 1 re f EMC 0 0 2 2 re f", "/ExtGState<</GS1<</ca 0.25>>>>",
              {}, RichFormatApplyTransform);
  // Both paths end up with a total alpha of 0.25: 0.5 times 0.5 for the first, the untouched 0.25
  // for the second.
  EXPECT_EQ(DescribeAll(converted->root),
            "V o0.5 path(0 0 1 1) fill(solid 0 0 0 a0.5) V path(0 0 2 2) fill(solid 0 0 0 a0.25)");
}

// The lower-case alpha goes to fills and the upper-case one to strokes, so one dictionary gives
// a0.5 and a0.25. A soft mask is carried by a group around the paths it covers, but a blend mode
// stays on the single objects even when a clip puts them into a group. Object 5 is the
// transparency group used as the soft mask, which is why the mask reads "C".
TEST(RichConversion, GraphicsStateDictionaries) {
  RunCases(
      {
          {"blend mode and alphas; Q ends the blend mode",
           "q /GS1 gs 0 0 1 1 re f 0 0 m 1 1 l S Q 0 0 2 2 re f",
           "/ExtGState<</GS1<</ca 0.5/CA 0.25/BM/Multiply>>>>",
           "V bm(Multiply) path(0 0 1 1) fill(solid 0 0 0 a0.5) V bm(Multiply) path(0 0 1 1) stroke(solid 0 "
           "0 0 "
           "a0.25) pen(w1 cap0 join0 ml10) V path(0 0 2 2) fill(solid 0 0 0)"},
          {"line style and a dash whose phase keeps its fraction", "/GS1 gs 0 0 m 1 0 l S",
           "/ExtGState<</GS1<</LW 3/LC 1/LJ 2/ML 5/D[[2 1] 2.7]>>>>",
           "V path(0 0 1 0) stroke(solid 0 0 0) pen(w3 cap1 join2 ml5 dash 2 1 @2.7)"},
          {"a dash with a negative length strokes solid", "[2 1] 0 d /GS1 gs 0 0 m 1 0 l S",
           "/ExtGState<</GS1<</D[[4 -1] 0]>>>>",
           "V path(0 0 1 0) stroke(solid 0 0 0) pen(w1 cap0 join0 ml10)"},
          {"a soft mask groups what follows until /None",
           "/GS1 gs 0 0 1 1 re f 0 0 2 2 re f /GS2 gs 0 0 3 3 re f",
           "/ExtGState<</GS1<</SMask<</S/Luminosity/G 5 0 R>>>>/GS2<</SMask/None>>>>",
           "G mask(C) {V path(0 0 1 1) fill(solid 0 0 0) V path(0 0 2 2) fill(solid 0 0 0)} V path(0 0 3 3) "
           "fill(solid 0 0 0)"},
          {"the objects in a clip carry the blend mode, their group does not",
           "q /GS1 gs 0 0 10 10 re W n 0 0 1 1 re f 0 0 2 2 re f Q", "/ExtGState<</GS1<</BM/Multiply>>>>",
           "G clip(0 0 10 10) {V bm(Multiply) path(0 0 1 1) fill(solid 0 0 0) V bm(Multiply) path(0 0 2 2) "
           "fill(solid 0 0 0)}"},
          {"a missing graphics state does nothing", "/Nope gs 0 0 1 1 re f", "",
           "V path(0 0 1 1) fill(solid 0 0 0)"},
      },
      {StreamObject("0 0 1 1 re f", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency>>")});
}

TEST(RichConversion, ColoursGiveSolidBrushesWithTheirOriginalColour) {
  // The separation's function runs from white at tint 0 to red at tint 1, so a full tint must read
  // "1 0 0".
  const std::string spaces =
      "/ColorSpace<</Sep[/Separation/Spot/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[1 0 0]/N 1>>]"
      "/N8[/DeviceN[/A/B/C/D/E/F/G/H]/DeviceGray 5 0 R]>>";
  // The eight colorants are pushed in order and seven are popped, which leaves the first one,
  // 0.25, as the grey value. It is expected as 0.251, that is 64/255, the 8-bit step nearest to
  // 0.25.
  const std::vector<std::string> extra = {StreamObject(
      "{pop pop pop pop pop pop pop}", "/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]/Range[0 1]")};
  struct ColourCase {
    const char* name;
    std::string content;
    std::string expected;
    // True where the brush must also keep the colour in the space it was given in, and not just as
    // RGB.
    bool original;
  };
  const ColourCase cases[] = {
      {"grey", "0.5 g 0 0 1 1 re f", "V path(0 0 1 1) fill(solid 0.5 0.5 0.5)", false},
      {"RGB", "1 0.5 0 rg 0 0 1 1 re f", "V path(0 0 1 1) fill(solid 1 0.5 0)", false},
      {"CMYK", "0 0 0 1 k 0 0 1 1 re f", "V path(0 0 1 1) fill(solid 0 0 0)", false},
      {"a separation keeps its tint and space", "/Sep cs 1 scn 0 0 1 1 re f",
       "V path(0 0 1 1) fill(solid 1 0 0)", true},
      {"eight colorants keep only their RGB value", "/N8 cs 0.25 1 1 1 1 1 1 1 scn 0 0 1 1 re f",
       "V path(0 0 1 1) fill(solid 0.251 0.251 0.251)", false},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Converted> converted = Convert(c.content, spaces, extra);
    EXPECT_EQ(DescribeAll(converted->root), c.expected);
    // Stops the test here if the tree is not a single object, since the lines below take the first
    // child without another check.
    ASSERT_EQ(converted->root->GetCount(), 1u);
    auto* brush =
        static_cast<ISolidBrush*>(static_cast<IRichVectorEx*>(converted->root->GetAt(0))->GetFillBrush());
    COriginalColor* original = brush->GetOriginalColor();
    EXPECT_EQ(original != nullptr, c.original);
    if (original) {
      EXPECT_NE(original->GetColorSpaceObject(), nullptr);
      ColorRecord components{};
      original->GetColor(components);
      // The original colour holds the tint itself, one component of 1, and not the three RGB
      // components it was converted to.
      EXPECT_EQ(components.count, 1);
      EXPECT_EQ(components.GetFloat(0), 1.0f);
    }
  }
}

// The pattern, shading or brush of the first vector in the tree.
IBrush* FirstFill(Converted& converted) {
  // Goes down through the first child of each group until it meets something else or an empty
  // collection. The result is null when that is not a vector or when the vector has no fill, so
  // callers check it before use.
  IRichCollectionEx* collection = converted.root;
  while (collection->GetCount() > 0 && collection->GetAt(0)->GetType() == RichObjectGroup)
    collection = GetChildCollection(collection->GetAt(0));
  if (collection->GetCount() == 0 || collection->GetAt(0)->GetType() != RichObjectVector) return nullptr;
  return static_cast<IRichVectorEx*>(collection->GetAt(0))->GetFillBrush();
}

TEST(RichConversion, PatternsAndShadingsKeepTheObjectsTheyCameFrom) {
  // Runs from red to blue, so the two ends can be told apart by one component each: red is 1 at
  // the start and blue is 1 at the end.
  const std::string function = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
  const std::string axial =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function " + function + ">>";
  const std::string radial =
      "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 10 100 100 50]/Extend[false true]"
      "/Function " +
      function + ">>";
  // P0 to P3 and Sh4 are objects 5 to 9, in the order of the list below; moving an entry there
  // changes which name leads to it. Sh1 is written directly into the resources.
  const std::string resources = "/Pattern<</P0 5 0 R/P1 6 0 R/P2 7 0 R/P3 8 0 R>>/Shading<</Sh0 " + axial +
                                "/Sh1 " + radial + "/Sh4 9 0 R>>/ColorSpace<</CsP[/Pattern/DeviceRGB]>>";
  const std::vector<std::string> extra = {
      StreamObject("0 0 5 5 re f",
                   "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep -20/YStep 20"),
      StreamObject("0 0 5 5 re f",
                   "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"),
      "<</PatternType 2/Matrix[2 0 0 2 5 5]/Shading " + axial + ">>",
      "<</PatternType 2/Shading 9 0 R>>",
      StreamObject("",
                   "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                   "/Decode[0 100 0 100 0 1 0 1 0 1]"),
  };

  {
    SCOPED_TRACE("a coloured tiling pattern of negative step");
    std::unique_ptr<Converted> converted = Convert("/Pattern cs /P0 scn 0 0 50 50 re f", resources, extra);
    IBrush* brush = FirstFill(*converted);
    ASSERT_TRUE(brush);
    EXPECT_EQ(BrushText(brush), "pattern 20x20");
    // Compares pointers, not contents: the brush must hold the very object that the document
    // returns for number 5.
    EXPECT_EQ(GetBrushEx(brush)->GetState().source, converted->dom->LoadObject(5, 0));
  }
  {
    SCOPED_TRACE("an uncoloured tiling pattern takes its tint");
    std::unique_ptr<Converted> converted = Convert("/CsP cs 0 0 1 /P1 scn 0 0 50 50 re f", resources, extra);
    // A static cast leaves a null pointer null, so the check after it still catches a missing
    // fill.
    auto* brush = static_cast<IPatternBrushEx*>(FirstFill(*converted));
    ASSERT_TRUE(brush);
    ASSERT_TRUE(brush->GetPaintBrush());
    EXPECT_EQ(BrushText(brush->GetPaintBrush()), "solid 0 0 1");
  }
  {
    // Both paths name the same pattern object and differ only in the tint. A brush reused by
    // pattern alone would give the second path the blue of the first.
    SCOPED_TRACE("another tint makes another brush");
    std::unique_ptr<Converted> converted =
        Convert("/CsP cs 0 0 1 /P1 scn 0 0 5 5 re f 1 0 0 /P1 scn 0 0 6 6 re f", resources, extra);
    ASSERT_EQ(converted->root->GetCount(), 2u);
    auto* first =
        static_cast<IPatternBrushEx*>(static_cast<IRichVectorEx*>(converted->root->GetAt(0))->GetFillBrush());
    auto* second =
        static_cast<IPatternBrushEx*>(static_cast<IRichVectorEx*>(converted->root->GetAt(1))->GetFillBrush());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(BrushText(second->GetPaintBrush()), "solid 1 0 0");
  }
  {
    SCOPED_TRACE("a shading pattern gives a linear brush under the pattern's matrix");
    std::unique_ptr<Converted> converted = Convert("/Pattern cs /P2 scn 0 0 50 50 re f", resources, extra);
    IBrush* brush = FirstFill(*converted);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->GetKind(), BrushLinear);
    tq_matrix matrix;
    brush->GetMatrix(matrix);
    // The content sets no matrix, so this is the pattern's own one.
    EXPECT_EQ(MatrixText(matrix), "2 0 0 2 5 5");
    const BrushState& state = GetBrushEx(brush)->GetState();
    EXPECT_EQ(state.source, converted->dom->LoadObject(7, 0));
    EXPECT_TRUE(state.shading);
    ASSERT_TRUE(state.stops);
    // The number of stops between the ends is left open; only the first and last colours are
    // checked.
    ASSERT_GE(state.stops->GetCount(), 2u);
    EXPECT_FLOAT_EQ(state.stops->GetStopColor(0)->GetFloat(0), 1);
    EXPECT_FLOAT_EQ(state.stops->GetStopColor(state.stops->GetCount() - 1)->GetFloat(2), 1);
  }
  {
    SCOPED_TRACE("sh of a radial shading fills the page with the two circles");
    std::unique_ptr<Converted> converted = Convert("2 0 0 2 0 0 cm /Sh1 sh", resources, extra);
    // The operator has no path of its own and paints the whole page. Under a scale of 2 the 200 by
    // 100 page is 100 by 50 in the object's space.
    EXPECT_EQ(DescribeAll(converted->root), "V m(2 0 0 2 0 0) path(0 0 100 50) fill(radial)");
    auto* brush = static_cast<IRadialGradientBrushEx*>(FirstFill(*converted));
    tq_point centre;
    double radius = 0;
    brush->GetStartCircle(centre, radius);
    // The circles keep the coordinates of the shading dictionary; the scale is held by the brush
    // matrix checked below.
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(radius, 10);
    brush->GetEndCircle(centre, radius);
    EXPECT_EQ(centre.x, 100);
    EXPECT_EQ(centre.y, 100);
    EXPECT_EQ(radius, 50);
    const BrushState& state = GetBrushEx(brush)->GetState();
    // The shading extends beyond its end circle only, and that alone gives the value 2.
    EXPECT_EQ(state.extend, 2u);
    // The source is the pattern object, and there is none when a shading is painted directly; the
    // shading pointer is set in both cases.
    EXPECT_EQ(state.source, nullptr);
    EXPECT_TRUE(state.shading);
    tq_matrix matrix;
    brush->GetMatrix(matrix);
    EXPECT_EQ(MatrixText(matrix), "2 0 0 2 0 0");
  }
  {
    // A mesh has no line or circles to turn into a gradient. The brush has the linear kind merely
    // as a carrier: the missing stops tell it from a real linear gradient, and the shading object
    // holds the data.
    SCOPED_TRACE("mesh shadings stay as the shading itself, as sh and as a pattern");
    std::unique_ptr<Converted> converted =
        Convert("/Sh4 sh /Pattern cs /P3 scn 0 0 5 5 re f", resources, extra);
    ASSERT_EQ(converted->root->GetCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      IBrush* brush = static_cast<IRichVectorEx*>(converted->root->GetAt(i))->GetFillBrush();
      ASSERT_TRUE(brush);
      const BrushState& state = GetBrushEx(brush)->GetState();
      EXPECT_EQ(brush->GetKind(), BrushLinear);
      EXPECT_EQ(state.stops, nullptr);
      EXPECT_EQ(state.shading, converted->dom->LoadObject(9, 0));
      // The first vector comes from painting the shading directly and has no pattern; the second
      // was filled through pattern object 8, which is its source.
      EXPECT_EQ(state.source, i == 0 ? nullptr : converted->dom->LoadObject(8, 0));
    }
  }
}

TEST(RichConversion, EveryShadingTypeIsCarriedAsSh) {
  const std::string function = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
  // Shared by the four mesh types. Type 5 arranges its vertices in rows and so has a row length
  // where the others have flag bits. The streams are empty: a mesh without vertices must still be
  // carried over.
  const std::string mesh =
      "/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/Decode[0 100 0 100 0 1 0 1 0 1]";
  const std::string shadings[] = {
      "<</ShadingType 1/ColorSpace/DeviceGray/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>",
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function " + function + ">>",
      "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 0 0 0 1]/Function " + function + ">>",
      StreamObject("", "/ShadingType 4/BitsPerFlag 8" + mesh),
      StreamObject("", "/ShadingType 5/VerticesPerRow 2" + mesh),
      StreamObject("", "/ShadingType 6/BitsPerFlag 8" + mesh),
      StreamObject("", "/ShadingType 7/BitsPerFlag 8" + mesh),
  };
  // Type numbers start at 1 and the array at 0. The shading under test is the only extra object,
  // so it is object 5 in each round, and the brush must point to that object whatever its type.
  for (int type = 1; type <= 7; ++type) {
    SCOPED_TRACE(type);
    std::unique_ptr<Converted> converted = Convert("/Sh sh", "/Shading<</Sh 5 0 R>>", {shadings[type - 1]});
    ASSERT_EQ(converted->root->GetCount(), 1u);
    IBrush* brush = FirstFill(*converted);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->GetKind(), type == 3 ? BrushRadial : BrushLinear);
    EXPECT_EQ(GetBrushEx(brush)->GetState().shading, converted->dom->LoadObject(5, 0));
  }
}

TEST(RichConversion, ImagesAndFormsArePlacedWithTheirSources) {
  const std::string resources =
      "/XObject<</Im 5 0 R/Mk 6 0 R/Sm 7 0 R/Fm 9 0 R>>/ExtGState<</Half<</ca 0.5>>>>";
  // The length is given because the data begins with a zero byte, at which a plain C string would
  // end.
  const std::vector<std::string> extra = {
      StreamObject(std::string("\x00\xff\x80\x40", 4),
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"),
      StreamObject(std::string("\x80\x40", 2), "/Type/XObject/Subtype/Image/Width 2/Height 2/ImageMask true"),
      StreamObject(std::string("\x00\xff\x80\x40", 4),
                   "/Type/XObject/Subtype/Image/Width 4/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
                   "/SMask 8 0 R"),
      StreamObject(std::string("\x00\xff\x80\x40", 4),
                   "/Type/XObject/Subtype/Image/Width 4/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"),
      StreamObject("0 0 1 1 re f", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]"),
  };
  // An image's matrix maps one pixel, not the whole picture: 100 by 50 for a 2 by 2 image becomes
  // 50 and 25. The stencil is 2 by 2 under a scale of 2 and the masked image is 4 by 1 under 4 and
  // 1, so both come out as identity and show no matrix.
  RunCases(
      {
          {"an image's space is its pixel grid", "q 100 0 0 50 10 20 cm /Im Do Q", resources,
           "R m(50 0 0 25 10 20)"},
          {"fill alpha becomes the opacity", "/Half gs 10 0 0 10 0 0 cm /Im Do", resources,
           "R m(5 0 0 5 0 0) o0.5"},
          {"a stencil paints with the fill colour", "1 0 0 rg 2 0 0 2 0 0 cm /Mk Do", resources,
           "R stencil(solid 1 0 0)"},
          {"a soft-masked image carries its mask", "4 0 0 1 0 0 cm /Sm Do", resources, "R mask(R)"},
          {"a form drawn twice is placed twice", "/Fm Do 1 0 0 1 5 5 cm /Fm Do", resources,
           "C C m(1 0 0 1 5 5)"},
          {"a name the resources lack does nothing", "/Nope Do", resources, ""},
      },
      extra);
  // The opacity recorded with a placed object is the alpha it was drawn with: nothing divides it.
  RunCases(
      {
          {"an image written with opacity 0.5 reads back 0.5",
           "/Half gs /tqrc <</op 0.5>> BDC 10 0 0 10 0 0 cm /Im Do EMC", resources, "R m(5 0 0 5 0 0) o0.5"},
          {"a form written with opacity 0.5 reads back 0.5", "/Half gs /tqrc <</op 0.5>> BDC /Fm Do EMC",
           resources, "C o0.5"},
      },
      extra, RichFormatApplyTransform);
  // Forms and images print as different letters, but that says nothing about the data behind them,
  // so the underlying objects are asked directly.
  std::unique_ptr<Converted> converted = Convert("/Fm Do /Im Do", resources, extra);
  ASSERT_EQ(converted->root->GetCount(), 2u);
  // The data interface is not reached through the object interface, so a dynamic cast finds it on
  // the concrete object.
  auto* form = dynamic_cast<IDataEx*>(converted->root->GetAt(0))->GetData();
  auto* image = dynamic_cast<IDataEx*>(converted->root->GetAt(1))->GetData();
  ASSERT_TRUE(form && image);
  EXPECT_FALSE(dynamic_cast<IImageObject*>(form)->IsImage());
  EXPECT_TRUE(dynamic_cast<IImageObject*>(image)->IsImage());
}

// The bytes of a converted inline image's bitmap, one row after the other.
std::string InlinePixels(const std::string& content) {
  // Held until the function returns, because the bitmap pointer below belongs to the converted
  // tree.
  std::unique_ptr<Converted> converted = Convert(content);
  // Anything other than one object, or an object without a bitmap, gives a word that can match no
  // pixel string.
  if (converted->root->GetCount() != 1) return "none";
  auto* bitmap =
      dynamic_cast<Graphics::IBitmapData*>(dynamic_cast<IDataEx*>(converted->root->GetAt(0))->GetData());
  if (!bitmap) return "none";
  // Grey bitmaps have one byte per pixel; other formats are read as four.
  const uint32_t bytes = bitmap->GetFormat() == Graphics::BitmapGray8 ? 1 : 4;
  std::string text;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    // Each row is fetched by its number, so padding between rows cannot get into the text.
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < bitmap->GetWidth() * bytes; ++x) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", row[x]);
      text += hex;
    }
  }
  return text;
}

TEST(RichConversion, InlineImagesKeepTheirDecodeArray) {
  struct InlineCase {
    const char* name;
    std::string content;
    std::string pixels;
  };
  // Inverting takes each sample from 255: 10 f0 becomes ef 0f. The RGB sample ff 10 20 turns into
  // 00 ef df and is stored as blue, green, red, alpha, hence df ef 00 ff. In a mask a 0 bit
  // paints, so 0f gives four bytes of ff and then four of 00, and the inverted decode array swaps
  // the halves. The space before EI also ends the hexadecimal escape in the C++ literal.
  const InlineCase cases[] = {
      {"grey", "BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\xf0 EI", "10f0"},
      {"grey inverted by Decode", "BI /W 2 /H 1 /CS /G /BPC 8 /D [1 0] ID \x10\xf0 EI", "ef0f"},
      {"RGB inverted by Decode", "BI /W 1 /H 1 /CS /RGB /BPC 8 /D [1 0 1 0 1 0] ID \xff\x10\x20 EI",
       "dfef00ff"},
      {"a mask: 255 where it paints", "BI /W 8 /H 1 /IM true ID \x0f EI", "ffffffff00000000"},
      {"a mask inverted by Decode", "BI /W 8 /H 1 /IM true /D [1 0] ID \x0f EI", "00000000ffffffff"},
  };
  for (const InlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InlinePixels(c.content), c.pixels);
  }
  // The scale of 8 by 1 equals the mask's pixel size, so the object's matrix is identity and is
  // not printed.
  std::unique_ptr<Converted> converted = Convert("1 0 0 rg 8 0 0 1 0 0 cm BI /W 8 /H 1 /IM true ID \x0f EI");
  EXPECT_EQ(DescribeAll(converted->root), "R stencil(solid 1 0 0) inline");
}

TEST(RichConversion, RegroupingTakesTheOption) {
  // The clip puts all 301 paths into one group, whose children are then counted: 301 without the
  // option, four with it.
  std::string content = "0 0 100 100 re W n";
  for (int i = 0; i < 301; ++i) content += " 0 0 1 1 re f";
  // The cast gives both values the same type, without which the braced list could not be deduced.
  for (uint32_t flags : {0u, static_cast<uint32_t>(RichFormatRegroup)}) {
    SCOPED_TRACE(flags);
    std::unique_ptr<Converted> converted = Convert(content, "", {}, flags);
    ASSERT_EQ(converted->root->GetCount(), 1u);
    IRichCollectionEx* children = GetChildCollection(converted->root->GetAt(0));
    EXPECT_EQ(children->GetCount(), flags ? 4u : 301u);
  }
}

TEST(RichConversion, HostileContentEndsCleanly) {
  using Clock = std::chrono::steady_clock;
  {
    SCOPED_TRACE("groups nested beyond the limit fail the conversion");
    std::string content;
    // No q is closed and nothing is drawn, so the depth alone must stop the conversion, with an
    // error and not by exhausting the stack.
    for (int i = 0; i < 100000; ++i) content += "q 0 0 9 9 re W n\n";
    const auto start = Clock::now();
    // The error passes through the conversion helper, which frees its state before it throws
    // again. The generous time limit is there to catch work that grows far faster than the input.
    EXPECT_EQ(Testing::ErrorOf([&] { Convert(content); }), ErrorInvalidFormat);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  }
  {
    SCOPED_TRACE("an inline image far larger than its data");
    // The header claims 65535 times 65535 bytes, 4,294,836,225 in all, against ten bytes of data.
    // The path after it proves that reading goes on past the image.
    const std::string content = "BI /W 65535 /H 65535 /CS /G /BPC 8 ID 0123456789 EI 0 0 1 1 re f";
    std::unique_ptr<Converted> converted = Convert(content);
    EXPECT_EQ(DescribeAll(converted->root), "V path(0 0 1 1) fill(solid 0 0 0)");
    // Whether the reader keeps such an image or not, the conversion places none.
    ISmartPtr<Content::CContentStream> parsed = Content::Test::ParseContent(content);
    bool kept = false;
    for (Content::IOperator* op : *parsed->GetOperators()) kept |= op->GetType() == Content::OpId_BI;
    // If the reader drops the image, the converter never sees it and has nothing to report; if the
    // operator is kept, the converter must say that it skipped an object.
    EXPECT_EQ((converted->status & RichStatusObjectSkipped) != 0, kept);
  }
  {
    SCOPED_TRACE("forms and patterns that draw themselves, and a soft mask using itself");
    // Form 5 draws itself and form 6, which draws 5 again; patterns 7 and 8 fill with each other;
    // form 9 uses itself as its soft mask.
    const std::vector<std::string> extra = {
        StreamObject("/A Do /B Do",
                     "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</A 5 0 R/B 6 0 R>>>>"),
        StreamObject("/A Do", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</A 5 0 R>>>>"),
        StreamObject("/Pattern cs /P2 scn 0 0 1 1 re f",
                     "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
                     "/Resources<</Pattern<</P2 8 0 R>>>>"),
        StreamObject("/Pattern cs /P1 scn 0 0 1 1 re f",
                     "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
                     "/Resources<</Pattern<</P1 7 0 R>>>>"),
        StreamObject("/G gs 0 0 1 1 re f",
                     "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency>>"
                     "/Resources<</ExtGState<</G<</SMask<</S/Alpha/G 9 0 R>>>>>>>>"),
    };
    std::unique_ptr<Converted> converted = Convert(
        "/A Do /Pattern cs /P1 scn 0 0 1 1 re f /G gs 0 0 1 1 re f",
        "/XObject<</A 5 0 R>>/Pattern<</P1 7 0 R>>/ExtGState<</G<</SMask<</S/Alpha/G 9 0 R>>>>>>", extra);
    // Forms are placed and patterns held by their brush without their content being unfolded into
    // this tree, so the loops end at once. A soft mask around one path is put on the path, as a
    // clip would be.
    EXPECT_EQ(DescribeAll(converted->root),
              "C V path(0 0 1 1) fill(pattern 1x1) V mask(C) path(0 0 1 1) fill(pattern 1x1)");
  }
}

// A font whose every character is half an em wide: "Hello" at 12 points is 30 units long.
std::string HalfEmFont() {
  // Codes 32 to 126 make 95 widths, which must match the first and last character given below.
  std::string widths;
  for (int i = 32; i < 127; ++i) widths += " 500";
  return "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[" +
         widths + "]>>>>";
}

// At 12 points each character is 6 units wide, so "Hello" placed at 100 ends at 130. A move of 60
// puts the next string at 160, a gap of 30, and -30 / 12 * 1000 gives the adjustment -2500; a move
// of 96 leaves a gap of 66 and starts another object. Downwards, 14 units make a new line and 30
// another object. With a font size of 1 under a text matrix of 12 the factor goes into the style,
// which leaves the placement unscaled.
TEST(RichConversion, TextRunsJoinLinesAndObjectsByTheirPlacement) {
  const std::string font = HalfEmFont();
  RunCases({
      {"two strings on one line make one object", "BT /F1 12 Tf 100 70 Td (Hello) Tj ( World) Tj ET", font,
       "T [ (Hello) @1 0 0 1 100 70 ( World) ]"},
      {"TJ numbers become the next string's adjustment", "BT /F1 12 Tf 10 10 Td [(A) -250 (B)] TJ ET", font,
       "T [ (A) @1 0 0 1 10 10 (B) a-250 ]"},
      {"a line placed by T* is a new line with the leading",
       "BT /F1 12 Tf 14 TL 10 50 Td (one) Tj T* (two) Tj ET", font,
       "T [ (one) @1 0 0 1 10 50 / lh14 (two) ]"},
      {"30 units beyond the end on the baseline continue the run",
       "BT /F1 12 Tf 100 70 Td (Hello) Tj 60 0 Td (x) Tj ET", font,
       "T [ (Hello) @1 0 0 1 100 70 (x) a-2500 ]"},
      {"66 units beyond the end start another object", "BT /F1 12 Tf 100 70 Td (Hello) Tj 96 0 Td (x) Tj ET",
       font, "T [ (Hello) @1 0 0 1 100 70 ] T [ (x) @1 0 0 1 196 70 ]"},
      {"14 units below is a new line", "BT /F1 12 Tf 100 70 Td (a) Tj 0 -14 Td (b) Tj ET", font,
       "T [ (a) @1 0 0 1 100 70 / lh14 (b) ]"},
      {"30 units below is another object", "BT /F1 12 Tf 100 70 Td (a) Tj 0 -30 Td (b) Tj ET", font,
       "T [ (a) @1 0 0 1 100 70 ] T [ (b) @1 0 0 1 100 40 ]"},
      {"a scaled text matrix scales the style, not the placement",
       "BT /F1 1 Tf 12 0 0 12 100 70 Tm (ab) Tj (c) Tj ET", font, "T [ (ab) @1 0 0 1 100 70 (c) ]"},
      {"no font, no text", "BT 10 10 Td (Hi) Tj ET 0 0 1 1 re f", font, "V path(0 0 1 1) fill(solid 0 0 0)"},
      {"clipping text groups what follows under it", "BT /F1 12 Tf 7 Tr 10 10 Td (Hi) Tj ET 0 0 5 5 re f",
       font, "V mask(T [ (Hi) @1 0 0 1 10 10 ]) path(0 0 5 5) fill(solid 0 0 0)"},
      {"another marked sequence starts another object",
       "BT /F1 12 Tf 10 10 Td /P BMC (a) Tj EMC /P BMC (b) Tj EMC ET", font,
       "G mark(P) {T [ (a) @1 0 0 1 10 10 ]} G mark(P) {T [ (b) @1 0 0 1 16 10 ]}"},
      {"size 0 and scaling 0 place each string", "BT /F1 0 Tf 0 Tz 10 10 Td (a) Tj 5 0 Td (b) Tj ET", font,
       "T [ (a) @1 0 0 1 10 10 ] T [ (b) @1 0 0 1 15 10 ]"},
  });
  // With the option even strings that follow directly are kept apart, so the second needs a
  // placement of its own: 10 plus one character of 6 gives 16.
  RunCases({{"one object per string with the option", "BT /F1 12 Tf 10 10 Td (a) Tj (b) Tj ET", font,
             "T [ (a) @1 0 0 1 10 10 ] T [ (b) @1 0 0 1 16 10 ]"}},
           {}, RichFormatTextPerOperator);
}

// Every operator gets a different number, so two fields filled from each other's operator would be
// noticed. Render mode 2 fills and strokes, so the style must have both brushes and a pen; the
// stroke colour was never set and is the default black.
TEST(RichConversion, TextStylesCarryTheTextState) {
  std::unique_ptr<Converted> converted =
      Convert("BT /F1 10 Tf 2 Tc 3 Tw 50 Tz 12 TL 4 Ts 1 0 0 rg 2 Tr (a) Tj ET", HalfEmFont());
  ASSERT_EQ(converted->root->GetCount(), 1u);
  auto* rich = static_cast<IRichTextEx*>(converted->root->GetAt(0));
  ITextStyle* style = rich->GetFirstRun()->GetTextStyle();
  EXPECT_EQ(style->GetFontSize(), 10);
  EXPECT_EQ(style->GetCharSpacing(), 2);
  EXPECT_EQ(style->GetWordSpacing(), 3);
  EXPECT_EQ(style->GetHorizontalScaling(), 50);
  EXPECT_EQ(style->GetLineHeight(), 12);
  EXPECT_EQ(style->GetRise(), 4);
  EXPECT_EQ(BrushText(style->GetFillBrush()), "solid 1 0 0");
  EXPECT_EQ(BrushText(style->GetStrokeBrush()), "solid 0 0 0");
  EXPECT_TRUE(style->GetPen());
  EXPECT_EQ(rich->GetFirstRun()->GetFontData()->GetType(), kPDFFontObjectType);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
