// Links, popups, watermarks, replies, printer's marks and projections: their own entries, the
// link's border appearance, the popup's forwarding to its parent (and never to a popup), the
// fixed-print placement of watermarks against the page's visible box.

#include "engine/pdf/annotations/classes/plain_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/annotations/classes/popup.h"
#include "engine/pdf/annotations/classes/watermark.h"
#include "engine/pdf/document/navigation/dest.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// A missing string becomes "(null)", which keeps it apart from an empty one in an expectation.
// Each UTF-16 unit from 0x80 up becomes '?', so distinct accented names would look alike here;
// where the accent matters, the test compares GetText directly.
std::string Text(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  std::string out;
  for (const char16_t* p = text->GetText(); *p; ++p) out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

// The size is taken first and the stream rewound, so the read starts at the first byte whatever
// position decoding left behind. An empty stream gives an empty string without a read.
std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The cast yields null when the object built for the dictionary does not implement T, so asserting
// the result also checks which kind the factory chose. The index is the position in Annots, not
// the object number.
template <class T>
T* Object(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<T*>(CreateAnnotObject(doc.Annot(index), 0));
}

TEST(Link, BorderAppearanceStrokesInsideTheBoxByStyle) {
  struct Case {
    std::string entries;
    std::string drawn;  // empty: nothing is built
  };
  const std::vector<Case> cases = {
      {"/C [0 0 1] /BS << /W 2 /S /S >>", "1 1 98 18 re"},
      {"/C [0 0 1] /BS << /W 2 /S /U >>", "1 1 m\n99 1 l"},
      {"/C [0 0 1] /BS << /W 2 /S /D /D [3 1] >>", "[3 1] 0 d"},
      {"/BS << /W 2 /S /S >>", ""},
      {"/C [0 0 1] /BS << /W 0 >>", ""},
      {"/C [0 0 1] /BS << /W -3 >>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CAnnotDoc doc(AnnotFile({"<< /Subtype /Link /Rect [10 10 110 30] " + c.entries + " >>"}, {4}));
    // The file gives the link no AP, so a dictionary returned here has been built by the code
    // under test.
    IDictionary* ap = GetAnnotEx(CreateAnnotObject(doc.Annot(0), 0))->GetAppearanceDict(true);
    if (c.drawn.empty()) {
      EXPECT_EQ(ap, nullptr);
      continue;
    }
    ASSERT_TRUE(ap);
    IStreamObject* normal = ap->GetStream("N");
    ASSERT_TRUE(normal);
    // The form has its own origin at 0 0 and takes just the size of Rect, so the drawn coordinates
    // are relative to the box and not to the page.
    EXPECT_EQ(Syntax(normal, "BBox"), "[0 0 100 20]");
    const std::string content = Decoded(normal);
    EXPECT_NE(content.find(c.drawn), std::string::npos) << content;
    // RG sets the stroking colour, taken from C; the border is stroked, so a fill colour would not
    // show in it.
    EXPECT_NE(content.find("0 0 1 RG"), std::string::npos) << content;
  }
}

TEST(Link, TargetsHighlightAndQuadrilaterals) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /Fit] /PA << /S /GoTo /D (x) >> >>",
                 "<< /Subtype /Link /Rect [0 0 10 10] /Dest /Chapter#C3#A9 /H /O >>",
                 "<< /Subtype /Link /Rect [0 0 10 10] /Dest (Intro) /H /Push >>"},
                {4, 5, 6}));
  auto* explicitDest = Object<ILink>(doc, 0);
  // An array in Dest is an explicit destination: it has no name, and GetDest hands out the very
  // array of the annotation, not a copy.
  EXPECT_EQ(Text(explicitDest->GetDestName()), "(null)");
  ASSERT_TRUE(explicitDest->GetDest());
  EXPECT_EQ(explicitDest->GetDest()->GetArray(), doc.Annot(0)->GetArray("Dest"));
  // Without H the mode reads as 1. Setting that same value still writes it out as /I, so the key
  // is not left to the default.
  EXPECT_EQ(explicitDest->GetHighlightMode(), 1);
  explicitDest->SetHighlightMode(1);
  EXPECT_EQ(Syntax(doc.Annot(0), "H"), "/I");
  // PA holds a GoTo action, which has no URI. SetURI replaces the whole action, so the old /D does
  // not survive beside the new URI.
  EXPECT_EQ(Text(explicitDest->GetURI()), "(null)");
  explicitDest->SetURI(u"https://example.org/a");
  EXPECT_EQ(Syntax(doc.Annot(0), "PA"), "<</S/URI/URI(https://example.org/a)>>");
  EXPECT_EQ(Text(explicitDest->GetURI()), "https://example.org/a");
  // A name the document does not define is refused, and so is an empty one. The check after these
  // two calls shows that a refused name leaves the explicit array in Dest.
  EXPECT_EQ(ErrorOf([&] { explicitDest->SetDestName(u"Nowhere"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { explicitDest->SetDestName(u""); }), ErrorInvalidParam);
  EXPECT_EQ(Syntax(doc.Annot(0), "Dest").substr(0, 1), "[");

  auto* named = Object<ILink>(doc, 1);
  // A destination name may be a PDF name or a string. In the name, #C3#A9 are the two UTF-8 bytes
  // of U+00E9, so they must come back as one character.
  EXPECT_EQ(named->GetDestName()->GetText(), std::u16string(u"Chapter\u00e9"));
  EXPECT_FALSE(named->GetDest());
  EXPECT_EQ(named->GetHighlightMode(), 2);
  EXPECT_EQ(Text(Object<ILink>(doc, 2)->GetDestName()), "Intro");
  EXPECT_EQ(Object<ILink>(doc, 2)->GetHighlightMode(), 3);

  // While quadrilaterals exist the rectangle follows them.
  CAnnotDoc quadDoc(
      AnnotFile({"<< /Subtype /Link /Rect [0 0 10 10] /QuadPoints [20 40 60 40 20 30 60 30] >>"}, {4}));
  auto* link = Object<ILink>(quadDoc, 0);
  ISmartPtr<Graphics::IRegion> read = link->GetQuadPoints();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetCount(), 1u);
  // The call is ignored while QuadPoints exists, even though the stored Rect does not enclose the
  // quadrilateral yet; reading the region did not adjust it either.
  link->SetRect(tq_rect(0, 0, 5, 5));
  EXPECT_EQ(Syntax(quadDoc.Annot(0), "Rect"), "[0 0 10 10]");
  // Writing the quadrilaterals recomputes Rect as their bounds: x from 20 to 60 and y from 30 to
  // 40.
  link->SetQuadPoints(read.Get());
  EXPECT_EQ(Syntax(quadDoc.Annot(0), "Rect"), "[20 30 60 40]");
  EXPECT_EQ(Syntax(quadDoc.Annot(0), "AP"), "(none)");  // no colour: nothing to build
  // Null deletes the key, and from then on SetRect takes effect again.
  link->SetQuadPoints(nullptr);
  EXPECT_EQ(Syntax(quadDoc.Annot(0), "QuadPoints"), "(none)");
  link->SetRect(tq_rect(0, 0, 5, 5));
  EXPECT_EQ(Syntax(quadDoc.Annot(0), "Rect"), "[0 0 5 5]");
}

TEST(Popup, ForwardsToItsParentAndKeepsItsOwnOpenState) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Text /Contents (Hello) /C [1 0 0] /Popup 5 0 R >>",
                           "<< /Subtype /Popup /Parent 4 0 R /Rect [0 0 50 50] >>", "<< /Subtype /Popup >>"},
                          {4, 5, 6}));
  auto* popup = Object<IPopup>(doc, 1);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->GetSubtype(), AnnotKindPopup);
  EXPECT_EQ(Text(popup->GetContents()), "Hello");
  // The text goes to the parent's dictionary, and the popup's own must stay without Contents, or
  // the two could differ.
  popup->SetContents(u"Changed");
  EXPECT_EQ(Syntax(doc.Annot(0), "Contents"), "(Changed)");
  EXPECT_EQ(Syntax(doc.Annot(1), "Contents"), "(none)");
  ASSERT_TRUE(popup->GetColor());
  EXPECT_EQ(popup->GetColor()->tag, ColorTagRGBFloat);
  // The factory gives the same object for the same dictionary, so the link between popup and
  // parent can be checked by pointer in both directions.
  EXPECT_EQ(popup->GetParent().Get(), CreateAnnotObject(doc.Annot(0), 0));
  EXPECT_EQ(GetMarkupOperations(CreateAnnotObject(doc.Annot(0), 0))->GetPopup().Get(), popup);
  // An appearance is refused even though this popup has a parent it could forward to.
  EXPECT_EQ(ErrorOf([&] { popup->SetAppearance(nullptr, false); }), ErrorInvalidUse);

  // With no Parent there is nothing to forward to, so contents and colour raise an error instead
  // of returning empty values. The open state lives on the popup itself and works without a
  // parent.
  auto* orphan = Object<IPopup>(doc, 2);
  EXPECT_EQ(ErrorOf([&] { orphan->GetContents(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { orphan->GetColor(); }), ErrorInvalidUse);
  EXPECT_FALSE(orphan->GetParent());
  EXPECT_FALSE(orphan->GetOpen());
  // Closed is what a missing Open means, so setting false here adds no key.
  orphan->SetOpen(false);
  EXPECT_EQ(Syntax(doc.Annot(2), "Open"), "(none)");
  orphan->SetOpen(true);
  EXPECT_EQ(Syntax(doc.Annot(2), "Open"), "true");
  EXPECT_TRUE(orphan->GetOpen());
}

// A parent that is the popup itself or another popup counts as none: forwarding never loops.
TEST(Popup, AParentThatIsItselfOrAPopupCountsAsNone) {
  // Object 4 names itself, 5 and 6 name each other, and 7 names 8. Object 8 is a Text annotation
  // whose IRT makes it a reply, so it is a valid parent although it in turn answers a popup.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Popup /Parent 4 0 R >>", "<< /Subtype /Popup /Parent 6 0 R >>",
                           "<< /Subtype /Popup /Parent 5 0 R >>", "<< /Subtype /Popup /Parent 8 0 R >>",
                           "<< /Subtype /Text /IRT 4 0 R /Popup 7 0 R >>"},
                          {4, 5, 6, 7, 8}));
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* popup = Object<IPopup>(doc, i);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->GetParent());
    EXPECT_EQ(ErrorOf([&] { popup->GetContents(); }), ErrorInvalidUse);
    EXPECT_EQ(ErrorOf([&] { popup->SetName(u"x"); }), ErrorInvalidUse);
    EXPECT_EQ(ErrorOf([&] { popup->GetColor(); }), ErrorInvalidUse);
  }
  // A reply is a parent like any other annotation.
  auto* popup = Object<IPopup>(doc, 3);
  ASSERT_TRUE(popup->GetParent());
  EXPECT_EQ(popup->GetParent()->GetSubtype(), AnnotKindReply);
}

TEST(PlainKinds, RepliesGroupAndFindTheirParentAndKindsTellMarkup) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Text >>", "<< /Subtype /Text /IRT 4 0 R /RT /R >>",
                           "<< /Subtype /Projection >>", "<< /Subtype /PrinterMark >>"},
                          {4, 5, 6, 7}));
  auto* reply = Object<IReply>(doc, 1);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->IsGroup());
  // The file says /RT /R, which already means "not a group". Setting false still removes the key,
  // leaving the default to say the same.
  reply->SetGroup(false);
  EXPECT_EQ(Syntax(doc.Annot(1), "RT"), "(none)");
  reply->SetGroup(true);
  reply->SetGroup(true);
  EXPECT_EQ(Syntax(doc.Annot(1), "RT"), "/Group");
  EXPECT_TRUE(reply->IsGroup());
  ISmartPtr<IAnnot> parent = reply->GetParent();
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->GetSubtype(), AnnotKindText);
  EXPECT_FALSE(reply->IsMarkup());
  ASSERT_TRUE(Object<IProjection>(doc, 2));
  EXPECT_TRUE(Object<IProjection>(doc, 2)->IsMarkup());
  ASSERT_TRUE(Object<IPrintersMark>(doc, 3));
  EXPECT_FALSE(Object<IPrintersMark>(doc, 3)->IsMarkup());
}

// A watermark on a page of 600 x 800; the crop box, when given, is what the offsets count in.
CAnnotDoc WatermarkDoc(const std::string& entries, const std::string& pageEntries = "") {
  // Objects are numbered in list order, so the page is 3 and the watermark 4. P leads from the
  // watermark back to its page, whose boxes the offsets are measured in.
  return CAnnotDoc(Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] " + pageEntries + " /Annots [4 0 R] >>",
       "<< /Subtype /Watermark /P 3 0 R /Rect [0 0 100 50] " + entries + " >>"}));
}

TEST(Watermark, OffsetsClampAndMoveTheRectangleByTheVisibleBox) {
  struct Case {
    std::string entries, pageEntries;
    double h;
    std::string rect, fixed;
  };
  // The rectangle moves by the change in offset times the visible width: 0.5 of 600 is 300, and
  // 0.5 of a crop box 400 wide is 200. A stored 1.5 counts as 1, so going to 0.25 moves by -0.75 *
  // 600 = -450. In the last case 2 is clamped to 1, and as there was no FixedPrint before, the
  // dictionary is created and the rectangle stays.
  const std::vector<Case> cases = {
      {"/FixedPrint << /H 0 >>", "", 0.5, "[300 0 400 50]", "<</H .5>>"},
      {"/FixedPrint << /H 0 >>", "/CropBox [100 0 500 800]", 0.5, "[200 0 300 50]", "<</H .5>>"},
      {"/FixedPrint << /H 1.5 >>", "", 0.25, "[-450 0 -350 50]", "<</H .25>>"},
      {"", "", 2, "[0 0 100 50]", "<</H 1/Type/FixedPrint>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries + c.pageEntries);
    CAnnotDoc doc = WatermarkDoc(c.entries, c.pageEntries);
    auto* mark = Object<IWatermark>(doc, 0);
    ASSERT_TRUE(mark);
    mark->SetHorizontalOffset(c.h);
    EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), c.rect);
    EXPECT_EQ(Syntax(doc.Annot(0), "FixedPrint"), c.fixed);
  }
  CAnnotDoc doc = WatermarkDoc("/FixedPrint << /H 1.5 /V -0.2 /Matrix [1 0 0 1 0 0] >>");
  auto* mark = Object<IWatermark>(doc, 0);
  // Reading clamps to the range 0 to 1 as well, so 1.5 reads as 1 and -0.2 as 0.
  EXPECT_EQ(mark->GetHorizontalOffset(), 1);
  EXPECT_EQ(mark->GetVerticalOffset(), 0);
  mark->SetFixedPrint(false);
  EXPECT_EQ(Syntax(doc.Annot(0), "FixedPrint"), "(none)");
  EXPECT_FALSE(mark->IsFixedPrint());
  // Setting an offset brings back the deleted FixedPrint, again without moving the rectangle.
  mark->SetVerticalOffset(0.5);
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[0 0 100 50]");
  EXPECT_TRUE(mark->IsFixedPrint());
}

TEST(Watermark, TransformAndMatrixPlaceAgainstTheCropBoxWithoutCompounding) {
  CAnnotDoc doc = WatermarkDoc("/FixedPrint << /H 0.5 /V 0.5 >>", "/CropBox [100 200 500 600]");
  auto* mark = Object<IWatermark>(doc, 0);
  // Placed at (300, 400) in the crop box of 400 x 400; moved 100 right, 40 up.
  mark->Transform(tq_matrix::MakeTranslate(100, 40));
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[0 0 100 50]");
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("FixedPrint"), "H"), ".75");
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("FixedPrint"), "V"), ".6");

  const tq_matrix twice = tq_matrix::MakeScale(2, 2);
  mark->SetFixedPrintMatrix(twice);
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[0 0 200 100]");
  // The matrix replaces the stored one and is not multiplied onto it. Applying it to the already
  // scaled rectangle would give 400 by 200 here.
  mark->SetFixedPrintMatrix(twice);
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[0 0 200 100]");
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("FixedPrint"), "Matrix"), "[2 0 0 2 0 0]");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
