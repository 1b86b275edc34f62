/*
 * Drives the PDF drawing object with sequences of calls and compares the content operators it
 * leaves in a page's stream. A test usually builds a fresh drawing on a sample document, calls the
 * graphics object, and reads the stream back as text with one operator per line, so the expected
 * strings fix both what is written and what is left out. Resource tests also look into the page's
 * dictionaries to see which entries were created and shared. The text line test checks string
 * pieces and widths without drawing. The last test saves the document and lets external PDF
 * programs judge the result.
 */
#include "engine/pdf/content/graphics/pdf_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/font_fixture.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

// The members initialize in declaration order and each needs the ones above it: the page comes
// from the document, and the content and resources from the page. Page, content and resources are
// plain pointers, so the document has to outlive their use; being declared first, it is destroyed
// last, after the graphics object is released.
struct Drawing {
  std::unique_ptr<CDom> dom = OpenPdf(DrawingPdf());
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  CContentStream* content = static_cast<CContentStream*>(page->GetContentStream());
  IResources* resources = page->GetResources(true, true);
  ISmartPtr<CPDFGraphics> graphics = MakeRef<CPDFGraphics>(resources, content);

  // Tests compare these pointers with what dictionaries resolve to, so they rely on repeated loads
  // of one number giving the same object.
  IObject* Object(uint32_t number) { return dom->LoadObject(number, 0); }
  CFont* Font(uint32_t number) { return CFont::FromDictionary(static_cast<IDictionary*>(Object(number))); }
  IRefObject* XObject(uint32_t number) { return GetXObject(static_cast<IStreamObject*>(Object(number))); }
  // The operators, one per line (without the blank that ends the content).
  std::string Written() {
    std::string text = WriteContent(*content);
    // The emptiness check must come first, because back() on an empty string is undefined. Reading
    // does not consume the content, so a test can call this between drawing steps and see the
    // output grow.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Marks the content as modified before compacting the page and saving, then returns the whole
  // file as bytes. Both smart pointers refer to one memory stream: the document is saved through
  // the interface pointer and read back through the other.
  std::string Saved() {
    content->SetModified();
    page->Compact(1);
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    ISmartPtr<IStream> output(saved.Get());
    dom->Save(output, false);
    return StreamBytes(saved.Get());
  }
};

// Counts matches that do not overlap, since the search resumes behind each hit: "aa" occurs once
// in "aaa". The piece must not be empty, or the search would never advance.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// The count serves as the write index and ends as the number of components. With no color space
// object given, that number picks the operator: one value gives g, three give RG and four give k
// in the tests below.
ColorRecord Components(std::initializer_list<float> values) {
  ColorRecord color{};
  color.tag = ColorTagN;
  for (float v : values) color.SetFloat(color.count++, v);
  return color;
}

TEST(PDFGraphicsTest, SettersWriteOnlyWhatChanges) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.SetLineWidth(1);  // the initial value
  g.SetLineWidth(2);
  g.SetLineWidth(2);
  g.SetLineCap(1);
  g.SetLineCap(1);
  // Join 0 is already in force at the start, so no j operator is expected.
  g.SetLineJoin(0);
  g.SetMiterLimit(4);
  g.SetMiterLimit(4);
  // Intent 2 leaves nothing in the expected text, as a value already in force does; the change to
  // 1 is what writes /Perceptual ri.
  g.SetRenderingIntent(2);
  g.SetRenderingIntent(1);
  // The dash array is compared by content: the equal second call is dropped, while changing only
  // the gap from 1 to 2 writes a new d.
  g.SetDash({3, 1}, 0);
  g.SetDash({3, 1}, 0);
  g.SetDash({3, 2}, 0);
  // The flag after the color selects stroking, which uses the upper-case operators. Fill and
  // stroke colors are remembered apart, so setting RG does not disturb the fill color.
  g.SetColor(Components({0.5f}), false, nullptr, nullptr);
  g.SetColor(Components({0.5f}), false, nullptr, nullptr);
  g.SetColor(Components({1, 0, 0}), true, nullptr, nullptr);
  g.SetColor(Components({1, 0, 0}), true, nullptr, nullptr);
  g.SetColor(Components({0, 0, 0, 1}), false, nullptr, nullptr);
  g.SetColor(Components({0.1f, 0.2f}), false, nullptr, nullptr);  // no device space of two components
  // Concatenating the identity changes nothing and must not write a cm.
  g.Concat(tq_matrix());
  EXPECT_EQ(d.Written(), "2 w\n1 J\n4 M\n/Perceptual ri\n[3 1] 0 d\n[3 2] 0 d\n.5 g\n1 0 0 RG\n0 0 0 1 k\n");
}

// The remembered values have to follow q and Q exactly. The pushed state inherits width 2, so only
// 5 is written inside it; after Q the width is 2 again and setting 2 is silent. If the cache
// missed the restore, it would still hold 5 and write a needless operator, or skip a needed one.
TEST(PDFGraphicsTest, SavedStatesKeepTheirOwnValues) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.SetLineWidth(2);
  g.PushMatrix(tq_matrix(2, 0, 0, 2, 10, 10));
  EXPECT_DOUBLE_EQ(g.GetCTM().a, 2);
  g.SetLineWidth(2);
  g.SetLineWidth(5);
  g.RestoreState();
  g.SetLineWidth(2);  // back in force after the restore
  EXPECT_DOUBLE_EQ(g.GetCTM().a, 1);
  EXPECT_EQ(d.Written(), "2 w\nq\n2 0 0 2 10 10 cm\n5 w\nQ\n");
  // No saved state is left here, so another restore is refused with an error instead of writing an
  // unbalanced Q.
  EXPECT_EQ(Testing::ErrorOf([&] { g.RestoreState(); }), ErrorInvalidUse);
}

TEST(PDFGraphicsTest, CurvesChooseTheShortestOperator) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.MoveTo({0, 0});
  const tq_point curves[] = {{10, 10},      {20, 20}, {20, 20},   // c2 = end: y
                             {20.0005, 20}, {30, 40}, {40, 40},   // c1 = current: v
                             {40.0015, 40}, {50, 50}, {60, 60}};  // a difference above 0.001: c
  // Nine points make three curves of three points each, and each curve starts where the previous
  // one ended.
  g.CurveTo(curves, 9);
  // A quadratic curve is raised to a cubic by moving two thirds of the way from each end to the
  // control point. From (60,60) with control (60,90) and end (90,90), the controls become (60,80)
  // and (70,90).
  const tq_point quad[] = {{60, 90}, {90, 90}};
  g.QuadTo(quad, 2);
  // Points come in pairs of second control and end. The first control mirrors the previous second
  // control only within the smooth run: after the quadratic it is the current point (90,90), while
  // the next curve gets 2*(110,90) - (100,100) = (120,80).
  const tq_point smooth[] = {{100, 100}, {110, 90}, {120, 80}, {130, 90}};
  g.SmoothCurveTo(smooth, 4);
  g.ClosePath(true);
  // Even-odd filling is in force until switched off, hence f* here and plain f for the rectangle
  // after SetEvenOdd(false). The clip at the end follows the same setting and writes W, then n to
  // drop the path unpainted.
  g.EndPath(4);
  g.SetEvenOdd(false);
  g.AddRect(tq_rect(1, 2, 3, 4));
  g.EndPath(4);
  g.Clip(tq_rect(0, 0, 5, 5));
  EXPECT_EQ(d.Written(),
            "0 0 m\n10 10 20 20 y\n30 40 40 40 v\n40.001499 40 50 50 60 60 c\n60 80 70 90 90 90 c\n"
            "90 90 100 100 110 90 c\n120 80 120 80 130 90 c\nh\nf*\n1 2 3 4 re\nf\n0 0 5 5 re\nW\nn\n");
}

// This transform is applied to the path points themselves, so no cm appears: (0,0) is written as
// 100 0 and the arc's end (100,0) as 200 0.
TEST(PDFGraphicsTest, PathTransformAndArcs) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.SetTransform(tq_matrix(1, 0, 0, 1, 100, 0));
  g.MoveTo({0, 0});
  // A half circle of radius 50 in two pieces, ending at the transformed end point.
  g.ArcTo({50, 50}, 0, {100, 0}, false, true);
  g.ArcTo({0, 10}, 0, {100, 50}, false, true);            // a zero radius gives a line
  g.ArcTo({1e12, std::nan("")}, 0, {0, 0}, false, true);  // nothing for what is not finite
  const std::string text = d.Written();
  EXPECT_EQ(text.rfind("100 0 m\n", 0), 0u) << text;
  EXPECT_EQ(Count(text, " c\n"), 2u) << text;
  EXPECT_NE(text.find(" 200 0 c\n200 50 l\n"), std::string::npos) << text;
  // Four lines account for everything: one m, two c and one l. The arc with a NaN radius must
  // therefore have left no operator, and no stray number either.
  EXPECT_EQ(Count(text, "\n"), 4u) << text;
}

// Deferred transforms: filled and clipping outlines go through the kept matrices onto a grid of
// 1/256 unit, so that a layer translated a hair short of whole units draws on them.
TEST(PDFGraphicsTest, DeferredTransformsPlaceFillsOnTheGrid) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.DeferTransforms(tq_matrix());
  // Together the two matrices map y to 1020.362183 - y and x to x + 0.5. The start point (1.5,
  // 1011.362182) lands on (2, 9.000001), which the grid turns into 2 9. The matrix in force is
  // reported correctly although no cm has been written.
  g.Concat(tq_matrix(1, 0, 0, -1, 0, 16));
  g.Concat(tq_matrix(1, 0, 0, 1, 0.5, -1004.362183));
  EXPECT_DOUBLE_EQ(g.GetCTM().e, 0.5);
  EXPECT_NEAR(g.GetCTM().f, 1020.362183, 1e-4);
  const tq_point outline[] = {{9.5, 1011.362182}, {9.5, 1007.362183}};
  g.MoveTo({1.5, 1011.362182});
  g.LineTo(outline, 2);
  g.ClosePath(true);
  g.EndPath(4);
  g.SetEvenOdd(false);
  // The flip turns the rectangle's height negative: its origin maps to (2, 14) and the height
  // 2.0000004 becomes -2 on the grid. It still fits a single re, unlike the turned rectangle
  // below.
  g.AddRect(tq_rect(1.5, 1006.362183, 4, 2.0000004));
  g.EndPath(2);
  EXPECT_EQ(d.Written(), "2 9 m\n10 9 l\n10 13 l\nh\nf*\n2 14 4 -2 re\nW\nn\n");

  // A turned rectangle is written as its corners; the grid follows the target space's scale.
  Drawing turned;
  CPDFGraphics& t = *turned.graphics;
  t.DeferTransforms(tq_matrix(4, 0, 0, 4, 0, 0));
  // The quarter turn maps (x, y) to (-y, x), so the corner (1.0001, 2.0003) becomes (-2.0003,
  // 1.0001) and is snapped to -2 1.
  t.Concat(tq_matrix(0, 1, -1, 0, 0, 0));
  t.SetEvenOdd(false);
  t.AddRect(tq_rect(0.0001, 0, 1, 2.0003));
  t.EndPath(4);
  EXPECT_EQ(turned.Written(), "0 0 m\n0 1 l\n-2 1 l\n-2 0 l\nh\nf\n");
}

// What depends on the matrix in force writes what is kept first: a stroke (whose path then stays
// in its own space), text, an XObject, a soft mask. A restore brings back what was kept.
TEST(PDFGraphicsTest, DeferredTransformsAreWrittenWhereTheMatrixCounts) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.DeferTransforms(tq_matrix());
  g.Concat(tq_matrix(2, 0, 0, 2, 10, 10));
  g.SaveState();
  g.Concat(tq_matrix(3, 0, 0, 3, 0, 0));
  // The width is written at once, ahead of the kept matrix. That is harmless because the stroke
  // applies the matrix in force when it is painted, and the cm has been written by then.
  g.SetLineWidth(3);
  const tq_point line[] = {{4, 1}};
  g.MoveTo({1, 1});
  g.LineTo(line, 1);
  // Only the painting call tells whether the outline is stroked or filled, yet the cm has to stand
  // before the first path operator. The points are therefore written as given, after the combined
  // matrix 6 0 0 6 10 10.
  g.EndPath(3);
  // The restore brings back the matrix with scale 2, still unwritten, so the next filled path is
  // computed: (1,1) becomes 2*1+10 = 12 12 and (4,1) becomes 18 12.
  g.RestoreState();
  g.MoveTo({1, 1});
  g.LineTo(line, 1);
  g.EndPath(4);
  g.SetTransparency(0.5f, -1, nullptr);
  // The two "written" calls use the matrix already in the stream and so add no cm. Placing the
  // mask and drawing through DrawXObject do write it, each inside its own q and Q, after which it
  // counts as unwritten again; that is why the cm appears three times.
  g.DrawWrittenXObject(d.XObject(14));
  g.SetWrittenSoftMask(d.Object(16));
  g.SaveState();
  g.PlaceSoftMask(d.Object(16));
  g.RestoreState();
  g.SaveState();
  g.DrawXObject(d.XObject(14), nullptr, nullptr, false);
  g.RestoreState();
  // With no saved state around it, this cm stays in the page's content. The reported matrix does
  // not change, since writing a kept matrix only moves it into the stream.
  g.BeginText();
  g.EndText();
  EXPECT_EQ(d.Written(),
            "q\n3 w\n6 0 0 6 10 10 cm\n1 1 m\n4 1 l\nS\nQ\n12 12 m\n18 12 l\nf*\n/Ex0 gs\n/I0 Do\n/Ex1 gs\n"
            "q\n2 0 0 2 10 10 cm\n/Ex1 gs\nQ\nq\n2 0 0 2 10 10 cm\n/I0 Do\nQ\n2 0 0 2 10 10 cm\nBT\nET\n");
  EXPECT_DOUBLE_EQ(g.GetCTM().a, 2);
}

TEST(PDFGraphicsTest, TransparencyAndParameterSetsShareTheirDictionaries) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  // A value of -1 leaves that alpha alone, so its key is missing from the dictionary. Each call
  // that changes something selects a set by name, and a repeated call writes nothing.
  g.SetTransparency(0.5f, -1, nullptr);
  g.SetTransparency(0.5f, -1, nullptr);
  g.SetTransparency(1.5f, -1, nullptr);
  g.SetTransparency(-1, 0.25f, d.Object(16));

  // Two separate objects with equal entries: repeating the same object is silent, while the equal
  // one writes gs again but reuses the dictionary Ex3. A null set writes nothing.
  CGraphicsParameters first, second;
  first.SetName("BM", "Multiply");
  first.SetObject("LW", d.dom->GetObjectStorage()->CreateNumeric(2, true, false));
  second.SetName("BM", "Multiply");
  second.SetObject("LW", d.dom->GetObjectStorage()->CreateNumeric(2, true, false));
  g.SetExtGState(&first);
  g.SetExtGState(&first);  // the set in force
  g.SetExtGState(&second);
  g.SetExtGState(nullptr);
  EXPECT_EQ(d.Written(), "/Ex0 gs\n/Ex1 gs\n/Ex2 gs\n/Ex3 gs\n/Ex3 gs\n");

  IDictionary* states = d.resources->GetCategory(ResourceExtGState);
  ASSERT_NE(states, nullptr);
  EXPECT_EQ(states->GetCount(), 4u);
  IDictionary* half = states->GetDictionary("Ex0");
  ASSERT_NE(half, nullptr);
  EXPECT_DOUBLE_EQ(half->GetNumeric("ca")->GetReal(), 0.5);
  EXPECT_EQ(half->Get("CA"), nullptr);
  EXPECT_EQ(half->Get("SMask"), nullptr);
  EXPECT_DOUBLE_EQ(states->GetDictionary("Ex1")->GetNumeric("ca")->GetReal(), 1) << "alpha is limited to 1";
  IDictionary* masked = states->GetDictionary("Ex2");
  EXPECT_DOUBLE_EQ(masked->GetNumeric("CA")->GetReal(), 0.25);
  EXPECT_EQ(masked->GetResolved("SMask"), d.Object(16));
  IDictionary* shared = states->GetDictionary("Ex3");
  EXPECT_EQ(shared->GetName("BM")->GetValue(), "Multiply");
  EXPECT_EQ(shared->GetName("Type")->GetValue(), "ExtGState");
}

// A set of transparency entries holds what changed: one made where the mask was in force has no
// mask, and was once shared by a state that changed the mask too.
TEST(PDFGraphicsTest, ASoftMaskIsSetWhereverItChangesOrIsPlacedAgain) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  IObject* mask = d.Object(16);
  g.SetTransparency(-1, -1, mask);
  g.SetTransparency(-1, -1, mask);  // in force
  g.PlaceSoftMask(mask);            // under the matrix now in force
  g.SaveState();
  // The mask is already in force here, so Ex1 carries only the alpha. The later call with the same
  // arguments follows a removed mask and needs Ex3 with both entries; reusing Ex1 there would
  // leave the drawing unmasked.
  g.SetTransparency(0.5f, -1, mask);
  g.RestoreState();
  // Removing a mask has to be stated explicitly with the name None, because a missing entry would
  // leave the old mask in force.
  g.SetTransparency(-1, -1, nullptr);
  g.SetTransparency(0.5f, -1, mask);
  EXPECT_EQ(d.Written(), "/Ex0 gs\n/Ex0 gs\nq\n/Ex1 gs\nQ\n/Ex2 gs\n/Ex3 gs\n");
  IDictionary* states = d.resources->GetCategory(ResourceExtGState);
  ASSERT_NE(states, nullptr);
  EXPECT_EQ(states->GetDictionary("Ex1")->Get("SMask"), nullptr);
  EXPECT_EQ(states->GetDictionary("Ex2")->GetName("SMask")->GetValue(), "None");
  IDictionary* both = states->GetDictionary("Ex3");
  EXPECT_DOUBLE_EQ(both->GetNumeric("ca")->GetReal(), 0.5);
  EXPECT_EQ(both->GetResolved("SMask"), mask);
}

TEST(PDFGraphicsTest, ResourcesAreRegisteredOncePerObject) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  IRefObject* form = d.XObject(14);
  const tq_matrix scale(2, 0, 0, 2, 0, 0);
  const tq_rect clip(0, 0, 5, 5);
  // The last argument asks for the state to be kept. Without a matrix or clip there is nothing to
  // undo and no q is written; with them the drawing is wrapped in q and Q; with false the cm stays
  // in force afterwards.
  g.DrawXObject(form, nullptr, nullptr, true);
  g.DrawXObject(form, &scale, &clip, true);
  g.DrawXObject(d.XObject(15), &scale, nullptr, false);
  // Names are given per category: object 16 becomes Cs0 as a color space and Pr0 as a property
  // list, and later uses of it in a category repeat that name.
  g.SetColor(Components({0.5f}), false, d.Object(16), nullptr);  // any object works as a key
  g.SetColor(Components({0.5f}), false, d.Object(16), nullptr);
  g.SetPattern(d.Object(17), true);
  g.SetPattern(d.Object(17), true);
  // Without properties the short operators BMC and MP are enough; with them BDC and DP refer to
  // the shared entry.
  g.BeginMarkedContent("Span", nullptr);
  g.BeginMarkedContent("Span", d.Object(16));
  g.MarkPoint("Tag", d.Object(16));
  g.MarkPoint("Tag", nullptr);
  g.EndMarkedContent();
  EXPECT_EQ(d.Written(),
            "/I0 Do\nq\n2 0 0 2 0 0 cm\n0 0 5 5 re\nW\nn\n/I0 Do\nQ\n2 0 0 2 0 0 cm\n/I1 Do\n"
            "/Cs0 cs\n.5 scn\n/Pattern CS\n/P0 SCN\n/Span BMC\n/Span/Pr0 BDC\n/Tag/Pr0 DP\n/Tag MP\nEMC\n");
}

TEST(PDFGraphicsTest, InlineDictionariesMustBeOneDictionary) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.BeginMarkedContentInline("Span", "<</ActualText (x)>>");
  g.MarkPointInline("Tag", "<</MCID 3>>");
  const std::string written = d.Written();
  // The text becomes an operand in the content stream, so anything behind the first dictionary
  // would run as operators. The cases cover trailing operators, a second dictionary, a value of
  // another type and no value at all.
  for (const char* text : {"<</A 1>> EMC /X <</B 2>>", "(text)", "", "<</A 1>> BT"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Testing::ErrorOf([&] { g.BeginMarkedContentInline("Span", text); }), ErrorInvalidParam);
  }
  EXPECT_EQ(d.Written(), written) << "a refused dictionary writes nothing";
  EXPECT_EQ(written, "/Span<</ActualText(x)>> BDC\n/Tag<</MCID 3>> DP\n");
}

// One byte per pixel with no padding between rows. The stream is rewound so that reading starts at
// the first pixel, and the bitmap needs its own hold on it because the local pointer goes away on
// return.
ISmartPtr<Graphics::CStreamBitmap> GreyBitmap(uint32_t width, uint32_t height) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  const std::string pixels(width * height, '\x80');
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  rows->Rewind();
  return MakeRef<Graphics::CStreamBitmap>(rows.Get(), width, height, Graphics::BitmapGray8);
}

TEST(PDFGraphicsTest, SmallImagesGoInlineAndOthersBecomeImageXObjects) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  auto image = GreyBitmap(10, 10);
  // The limit is inclusive: 10 by 10 pixels of one byte make 100, which still goes inline at 100
  // but not at 99. An inline image returns null, as there is no object to hand back.
  EXPECT_EQ(g.DrawImage(image.Get(), nullptr, false, 100), nullptr);
  EXPECT_EQ(Count(d.Written(), "BI"), 1u);
  // Larger ones, and any with a mask, become image XObjects drawn with Do.
  EXPECT_NE(g.DrawImage(image.Get(), nullptr, false, 99), nullptr);
  EXPECT_EQ(Count(d.Written(), "Do"), 1u);
  EXPECT_NE(g.DrawImage(image.Get(), image.Get(), false, 100), nullptr);
  EXPECT_EQ(Count(d.Written(), "Do"), 2u);
  EXPECT_EQ(Count(d.Written(), "BI"), 1u);
  EXPECT_EQ(Testing::ErrorOf([&] { g.DrawImage(nullptr, nullptr, false, 100); }), ErrorInvalidParam);
  CDocProps* catalog = d.dom->GetDocProps();
  EXPECT_EQ(Testing::ErrorOf([&] { catalog->CreateImage(image.Get(), 7, 50); }), ErrorInvalidParam);
  EXPECT_EQ(Testing::ErrorOf([&] { catalog->CreateImage(nullptr, 4, 50); }), ErrorInvalidParam);
}

TEST(PDFGraphicsTest, TextObjectsAndTextState) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  CFont* helvetica = d.Font(6);
  // The result tells whether this call opened the text object; the second call finds it open and
  // writes no other BT.
  EXPECT_TRUE(g.BeginText());
  EXPECT_FALSE(g.BeginText());
  g.SetFont(helvetica, 12);
  g.SetFont(helvetica, 12);
  g.SetFont(helvetica, 10);
  EXPECT_EQ(g.GetFont(), helvetica);
  EXPECT_EQ(g.GetFontSize(), 10);
  // With true the position is absolute and is written as the difference from the current line
  // start: (100,680) after (100,700) gives 0 -20, and going back to (0,0) gives -100 -680.
  g.MoveText(0, 0, false);
  g.MoveText(100, 700, true);
  g.MoveText(100, 680, true);
  g.MoveText(0, 0, true);
  g.SetTextMatrix(tq_matrix(1, 0, 0, 1, 0.0005, 0));  // within 0.001 of the identity
  g.SetTextMatrix(tq_matrix(1, 0, 0, 1, 5, 5));
  // The second round repeats values already in force, so each operator is expected once.
  for (int i = 0; i < 2; ++i) {
    g.SetTextRise(3);
    g.SetLeading(14);
    g.SetCharSpacing(1);
    g.SetWordSpacing(2);
    g.SetHorizontalScaling(90);
    g.SetTextRenderMode(3);
  }
  // With no adjustments a plain Tj is enough unless the last argument demands the array form.
  g.ShowTextArray({{AString("ab"), 0}}, false);
  g.ShowTextArray({{AString("ab"), 0}}, true);
  g.NextLine();
  g.NextLineShowText("c");
  // q is not allowed inside a text object, so ET has to be written first.
  g.SaveState();  // ends the text object
  g.RestoreState();
  EXPECT_EQ(d.Written(),
            "BT\n/F0 12 Tf\n/F0 10 Tf\n100 700 Td\n0 -20 Td\n-100 -680 Td\n1 0 0 1 5 5 Tm\n3 Ts\n14 TL\n1 "
            "Tc\n2 Tw\n"
            "90 Tz\n3 Tr\n(ab)Tj\n[(ab)]TJ\nT*\n(c)'\nET\nq\nQ\n");
}

TEST(PDFGraphicsTest, TextLinesFollowTheFontMetrics) {
  Drawing d;
  CFont* helvetica = d.Font(6);
  std::vector<TextArrayElement> elements;
  const std::u16string text = u"AVA";
  // Widths are in units of the font size, and a limit of -1 means no limit. Each letter is 667
  // thousandths wide, giving 2.001 for three.
  const double width = RC2PDFWriteTextLine(helvetica, text.data(), 3, false, -1, elements, nullptr);
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(std::string(elements[0].bytes), "AVA");
  EXPECT_NEAR(width, 3 * 0.667, 1e-9);

  // Swapped: V is placed first, then A moves back, then forward again.
  const uint32_t order[] = {1, 0, 2};
  RC2PDFWriteTextLine(helvetica, text.data(), 3, false, -1, elements, order);
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(std::string(elements[0].bytes), "");
  // An adjustment applies after its string and is subtracted, in thousandths. The empty first
  // piece moves forward 667 to V's place; after V the pen stands at 1334 and goes back to 0 for
  // the first A, then from 667 forward to 1334 for the last.
  EXPECT_NEAR(elements[0].adjustment, -667, 1e-6);
  EXPECT_EQ(std::string(elements[1].bytes), "V");
  EXPECT_NEAR(elements[1].adjustment, 2 * 667, 1e-6);
  EXPECT_EQ(std::string(elements[2].bytes), "A");
  EXPECT_NEAR(elements[2].adjustment, -667, 1e-6);
  EXPECT_EQ(std::string(elements[3].bytes), "A");

  // Only whole characters that fit are taken: none within 0.5, and two within 1.5, since 1.334
  // fits and 2.001 does not.
  EXPECT_EQ(RC2PDFWriteTextLine(helvetica, text.data(), 3, false, 0.5, elements, nullptr), 0);
  EXPECT_TRUE(elements.empty() || elements[0].bytes.empty());
  EXPECT_NEAR(RC2PDFWriteTextLine(helvetica, text.data(), 3, false, 1.5, elements, nullptr), 2 * 0.667, 1e-9);
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(std::string(elements[0].bytes), "AV");

  // Identity-H: the CID's two bytes, high byte first.
  RC2PDFWriteTextLine(d.Font(10), u"A", 1, false, -1, elements, nullptr);
  ASSERT_EQ(elements.size(), 1u);
  // The explicit length is needed because the zero byte would otherwise end the string.
  EXPECT_EQ(std::string(elements[0].bytes), std::string("\x00\x41", 2));
}

// Everything the drawing object writes, saved and read by the peers.
TEST(PDFGraphicsTest, PeersReadAndDrawTheContent) {
  Drawing d;
  CPDFGraphics& g = *d.graphics;
  g.SaveState();
  g.SetColor(Components({0.2f, 0.4f, 0.6f}), false, nullptr, nullptr);
  g.SetColor(Components({1, 0, 0}), true, nullptr, nullptr);
  g.SetLineWidth(3);
  g.SetDash({6, 2}, 0);
  g.SetTransparency(0.5f, 0.8f, nullptr);
  g.MoveTo({20, 20});
  const tq_point curve[] = {{20, 60}, {60, 80}, {80, 80}};
  g.CurveTo(curve, 3);
  g.ArcTo({30, 30}, 0, {140, 80}, false, true);
  g.ClosePath(true);
  // This paints the path both filled and stroked, so it counts once in each of the totals checked
  // in the trace.
  g.EndPath(5);
  g.RestoreState();
  CGraphicsParameters wide;
  wide.SetObject("LW", d.dom->GetObjectStorage()->CreateNumeric(4, true, false));
  g.SetExtGState(&wide);
  g.MoveTo({20, 150});
  const tq_point line[] = {{200, 150}};
  g.LineTo(line, 1);
  g.EndPath(3);
  const tq_matrix place(40, 0, 0, 40, 250, 20);
  const tq_rect clip(0, 0, 5, 10);
  g.DrawXObject(d.XObject(14), &place, &clip, true);
  g.DrawXObject(d.XObject(15), &place, nullptr, true);
  g.PushMatrix(tq_matrix(30, 0, 0, 30, 320, 20));
  // The temporary bitmap lives until the end of this statement, long enough for the call. Its 16
  // pixels are below the limit of 64, so it is written inline and exercises that form in the
  // external readers.
  g.DrawImage(GreyBitmap(4, 4).Get(), nullptr, false, 64);
  g.RestoreState();

  struct Line {
    uint32_t font;
    std::u16string text;
    double y;
  };
  const Line lines[] = {{6, u"Simple font", 300}, {7, u"TrueType font", 260}, {10, u"Identity font", 220}};
  for (const Line& l : lines) {
    g.BeginMarkedContent("Span", d.Object(16));
    g.BeginText();
    g.SetFont(d.Font(l.font), 14);
    g.MoveText(20, l.y, true);
    std::vector<TextArrayElement> elements;
    // The same call encodes each line for its font, so the readers must map both one-byte and
    // two-byte codes back to text.
    RC2PDFWriteTextLine(d.Font(l.font), l.text.data(), static_cast<uint32_t>(l.text.size()), false, -1,
                        elements, nullptr);
    g.ShowTextArray(elements, false);
    g.EndText();
    g.EndMarkedContent();
  }

  // Our extractor reads the lines back.
  CTextGeometryExtractor extractor(0x500);
  const WString& extracted = extractor.ExtractWithGeometry(d.content, d.resources, tq_matrix());
  std::string ours;
  // Characters outside ASCII become question marks, so a wrong mapping shows up as a readable
  // mismatch.
  for (char16_t c : extracted) ours.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  ours.erase(0, ours.find_first_not_of("\r\n"));
  // Searching backwards from position 0 tests for a prefix, so whatever follows the three lines is
  // accepted.
  EXPECT_EQ(ours.rfind("Simple font\r\nTrueType font\r\nIdentity font", 0), 0u) << ours;

  Testing::CTempFolder folder("pdf-graphics");
  ASSERT_TRUE(folder.Ok());
  const std::string file = folder.Write("drawn.pdf", d.Saved());
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", file});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;

  const std::string trace = Testing::RunProgram({"mutool", "trace", file}, false).output;
  EXPECT_EQ(Count(trace, "<fill_path"), 2u) << trace;  // the curve, the form's square
  EXPECT_EQ(Count(trace, "<stroke_path"), 2u) << trace;
  EXPECT_GE(Count(trace, "<clip_path"), 1u) << trace;
  EXPECT_EQ(Count(trace, "<fill_image"), 2u) << trace;
  EXPECT_EQ(Count(trace, "<fill_text"), 3u) << trace;
  EXPECT_NE(trace.find("dash=\"6 2\""), std::string::npos) << trace;

  const std::string text = Testing::RunProgram({"pdftotext", "-raw", file, "-"}, false).output;
  // Raw mode keeps the order of the content stream, and the form feed marks the end of the single
  // page.
  EXPECT_EQ(text, "Simple font\nTrueType font\nIdentity font\n\f");
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
