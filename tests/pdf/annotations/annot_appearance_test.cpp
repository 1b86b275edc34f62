/*
 * Checks how an annotation takes on an appearance form, how its rectangle is fitted to that form
 * on rotated pages, and how icons are recoloured and forms turned into outlines. Each test writes
 * a small PDF as text, opens it as a CAnnotDoc and wraps one of its dictionaries with
 * CreateAnnotObject. The results are read back from the dictionaries as PDF syntax or as decoded
 * content, so the tests see what would be stored. Object numbers start at 4 for the first text in
 * the list, and page 3 carries the rotation.
 */
#include "engine/pdf/annotations/annot_appearance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Length is taken from the content itself, so a test can change the content freely; the line break
// before endstream is not counted.
std::string Form(const std::string& content, const std::string& entries) {
  return "<< /Type /XObject /Subtype /Form " + entries + " /Length " + std::to_string(content.size()) +
         " >>\nstream\n" + content + "\nendstream";
}

std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  // An empty stream skips the read, as there is no buffer to fill.
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The result of GetRect is dropped, so this suits only annotations known to have a readable Rect.
tq_rect Rect(IAnnot* annot) {
  tq_rect rect(0, 0, 0, 0);
  annot->GetRect(rect);
  return rect;
}

// Objects: 4 the annotation (on page 3, Rect 100 100 200 200), 5 a form with BBox 0 0 100 50.
CAnnotDoc RotatedPage(int rotation) {
  return CAnnotDoc(AnnotFile({"<< /Subtype /Stamp /P 3 0 R /Rect [100 100 200 200] >>",
                              Form("0 0 100 50 re f", "/BBox [0 0 100 50]")},
                             {4}, "/Rotate " + std::to_string(rotation)));
}

TEST(AnnotAppearance, SetAppearanceKeepsOrFitsTheRectangle) {
  CAnnotDoc doc = RotatedPage(0);
  IAnnot* annot = CreateAnnotObject(doc.Annot(0), 0);
  CXOForm* form = CXOForm::FromStream(doc.Stream(5));
  // With false the Rect stays as it is, although the form is 100 by 50 and the rectangle 100 by
  // 100.
  annot->SetAppearance(form, false);
  EXPECT_EQ(Syntax(doc.Annot(0), "AP"), "<</N 5 0 R>>");
  EXPECT_EQ(Rect(annot), tq_rect(100, 100, 100, 100));
  // With true the rectangle takes the size of the form. Its top edge is at 100 + 100 = 200, so a
  // height of 50 puts the lower edge at y = 150.
  annot->SetAppearance(form, true);
  EXPECT_EQ(Rect(annot), tq_rect(100, 150, 100, 50));  // the upper-left corner stays
  EXPECT_EQ(annot->GetAppearance().Get(), static_cast<IXOForm*>(form));
  EXPECT_EQ(ErrorOf([&] { annot->SetAppearance(nullptr, true); }), ErrorInvalidParam);
  CAnnotDoc links(
      AnnotFile({"<< /Subtype /Link /Rect [0 0 10 10] >>", Form("0 0 m", "/BBox [0 0 1 1]")}, {4}));
  // A link takes no appearance, even when the form is valid and comes from the same document.
  EXPECT_EQ(ErrorOf([&] {
              CreateAnnotObject(links.Annot(0), 0)->SetAppearance(CXOForm::FromStream(links.Stream(5)), true);
            }),
            ErrorInvalidUse);
  // The form has to belong to the annotation's own document; object 5 of an equal but separate
  // document is refused.
  CAnnotDoc other = RotatedPage(0);
  EXPECT_EQ(ErrorOf([&] { annot->SetAppearance(CXOForm::FromStream(other.Stream(5)), true); }),
            ErrorInvalidUse);
}

TEST(AnnotAppearance, OnARotatedPageATurnedCopyIsPlaced) {
  struct Case {
    int rotation;
    tq_rect rect;
  };
  // Corners kept: upper-left on the page as it is shown.
  const std::vector<Case> cases = {
      {90, {100, 100, 50, 100}}, {180, {100, 100, 100, 50}}, {270, {150, 100, 50, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    CAnnotDoc doc = RotatedPage(c.rotation);
    IAnnot* annot = CreateAnnotObject(doc.Annot(0), 0);
    CXOForm* form = CXOForm::FromStream(doc.Stream(5));
    annot->SetAppearance(form, true);
    EXPECT_TRUE(Rect(annot).NearlyEqual(c.rect, 1e-9));
    IStreamObject* placed = doc.Annot(0)->GetDictionary("AP")->GetStream("N");
    ASSERT_NE(placed, nullptr);
    // The annotation gets a stream of its own, because the turn is written into the Matrix of the
    // form and the caller's form must stay usable elsewhere.
    EXPECT_NE(placed, doc.Stream(5));
    // The caller's form keeps its own matrix: setting it again turns it once, not twice.
    EXPECT_EQ(Syntax(doc.Stream(5), "Matrix"), "(none)");
    tq_matrix matrix;
    ArrayToMatrix(placed->GetArray("Matrix"), matrix);
    tq_matrix turn;
    // Only a and b are compared: they hold the cosine and sine of the turn, which is enough to
    // tell its angle and direction.
    turn.Rotate(c.rotation, true);
    EXPECT_NEAR(matrix.a, turn.a, 1e-9);
    EXPECT_NEAR(matrix.b, turn.b, 1e-9);
    annot->SetAppearance(form, true);
    EXPECT_TRUE(Rect(annot).NearlyEqual(c.rect, 1e-9));
  }
}

TEST(AnnotAppearance, RectangleSizesKeepTheShownUpperLeftCorner) {
  struct Case {
    int rotation;
    tq_rect rect;
  };
  // Here the size is given along the page axes, so 20 by 30 is not swapped at 90 or 270. Only the
  // fixed corner moves: at 180 it is the page's lower-right one, (200, 100), which gives x = 200 -
  // 20 = 180 and y = 100.
  const std::vector<Case> cases = {{0, {100, 170, 20, 30}},
                                   {90, {100, 100, 20, 30}},
                                   {180, {180, 100, 20, 30}},
                                   {270, {180, 170, 20, 30}}};
  for (const Case& c : cases) {
    CAnnotDoc doc = RotatedPage(c.rotation);
    IAnnot* annot = CreateAnnotObject(doc.Annot(0), 0);
    SetAnnotRectSize(annot, 20, 30);
    EXPECT_EQ(Rect(annot), c.rect) << c.rotation;
  }
}

TEST(AnnotAppearance, FixedSizeAnnotationsUndoTheZoom) {
  // The three annotations differ only in F: 8 is NoZoom, 0 sets no flag and 16 is NoRotate.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Text /F 8 /Rect [100 100 120 140] >>",
                           "<< /Subtype /Text /F 0 /Rect [100 100 120 140] >>",
                           "<< /Subtype /Text /F 16 /Rect [100 100 120 140] >>"},
                          {4, 5, 6}));
  const tq_matrix zoom2(2, 0, 0, -2, 0, 400);
  tq_rect rect;
  // At 72 dpi the matrix enlarges by 2, so the 20 by 40 rectangle is halved to 10 by 20. The top
  // edge stays at 140, hence y = 140 - 20 = 120.
  AdjustAnnotRectForFixedSize(CreateAnnotObject(doc.Annot(0), 0), zoom2, rect, 72);
  EXPECT_EQ(rect, tq_rect(100, 120, 10, 20));
  // At 144 dpi a scale of 2 is the natural size, so there is no zoom to undo.
  AdjustAnnotRectForFixedSize(CreateAnnotObject(doc.Annot(0), 0), zoom2, rect, 144);
  EXPECT_EQ(rect, tq_rect(100, 100, 20, 40));
  // Without NoZoom the rectangle passes through unchanged, whatever the scale.
  AdjustAnnotRectForFixedSize(CreateAnnotObject(doc.Annot(1), 0), zoom2, rect, 72);
  EXPECT_EQ(rect, tq_rect(100, 100, 20, 40));
  // NoRotate under a y-down device matrix: nothing moves.
  AdjustAnnotRectForFixedSize(CreateAnnotObject(doc.Annot(2), 0), zoom2, rect, 72);
  EXPECT_EQ(rect, tq_rect(100, 100, 20, 40));
}

TEST(AnnotAppearance, RecoloredIconsAreCopiesWithResourcesOfTheirOwn) {
  // 4 an icon whose first rg is black, 5 its shared resources.
  CAnnotDoc doc(AnnotFile({Form("0 0 0 rg 0 0 5 5 re f 1 1 0 rg 5 5 5 5 re f 0 0 1 rg 0 5 5 5 re f",
                                "/BBox [0 0 20 20] /Resources 5 0 R"),
                           "<< /ExtGState << /GS0 << /CA 1 >> >> >>"},
                          {}));
  IStreamObject* icon = doc.Stream(4);
  ColorRecord grey{};
  grey.tag = ColorTagGrayFloat;
  // When neither colour nor opacity changes anything, the icon itself comes back and no copy is
  // made. A grey colour counts as no colour here.
  EXPECT_EQ(RecolorIconAppearance(icon, &grey, 1.0, false), icon);
  EXPECT_EQ(RecolorIconAppearance(icon, nullptr, 1.0, false), icon);

  ColorRecord red{};
  red.tag = ColorTagRGBFloat;
  // Only component 0 is set; the others are zero from the initialiser, which makes pure red.
  red.SetFloat(0, 1);
  IStreamObject* tinted = RecolorIconAppearance(icon, &red, 1.0, false);
  ASSERT_NE(tinted, icon);
  // Of the three fill colours only the middle one is replaced: the leading black and the later
  // blue stay. The content is also written anew, with one operator to a line.
  EXPECT_EQ(Decoded(tinted), "0 0 0 rg\n0 0 5 5 re\nf\n1 0 0 rg\n5 5 5 5 re\nf\n0 0 1 rg\n0 5 5 5 re\nf\n ");
  EXPECT_EQ(Syntax(tinted, "BBox"), "[0 0 20 20]");

  IStreamObject* faded = RecolorIconAppearance(icon, nullptr, 0.5, false);
  ASSERT_NE(faded, icon);
  // The icon already uses the name GS0, so the new graphics state is GS1 and is set before
  // anything is drawn.
  EXPECT_EQ(Decoded(faded).substr(0, 8), "/GS1 gs\n");
  EXPECT_EQ(Syntax(faded->GetDictionary("Resources")->GetDictionary("ExtGState"), "GS1"),
            "<</CA .5/Type/ExtGState/ca .5>>");
  // The shared icon and its resources are untouched, however often it is faded.
  EXPECT_EQ(Syntax(static_cast<IDictionary*>(doc.Object(5))->GetDictionary("ExtGState"), "GS1"), "(none)");
  EXPECT_EQ(Syntax(icon, "Resources"), "<</ExtGState<</GS0<</CA 1>>>>>>");
  RecolorIconAppearance(icon, nullptr, 0.25, false);
  EXPECT_EQ(static_cast<IDictionary*>(doc.Object(5))->GetDictionary("ExtGState")->GetCount(), 1u);
}

TEST(AnnotAppearance, AFormReachedTwiceIsConvertedToOutlinesOnce) {
  // 5 is the normal appearance and a state of D; 6 an image, which is no form.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Square /AP << /N 5 0 R /D << /On 5 0 R /Off 6 0 R >> /R 7 >> >>",
                           Form("0 0 5 5 re f", "/BBox [0 0 10 10]"),
                           "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"
                           " /Length 1 >>\nstream\n\x80\nendstream",
                           "<< /Subtype /Text >>"},
                          {4, 7}));
  ISmartPtr<Content::OutlineConversion> conversion = MakeRef<Content::OutlineConversion>(nullptr, 0u, true);
  Content::CCompositeVectorizer vectorizer(*conversion);
  IAnnotEx* annot = GetAnnotEx(CreateAnnotObject(doc.Annot(0), 0));
  // The count is 1 although N and the On state both lead to object 5. The image under Off and the
  // plain number under R add nothing.
  EXPECT_EQ(annot->VectorizeAppearances(&vectorizer), 1);
  EXPECT_EQ(conversion->visited.count(doc.Object(5)), 1u);
  EXPECT_EQ(conversion->visited.count(doc.Object(6)), 0u);
  // Without AP there is nothing to convert.
  EXPECT_EQ(GetAnnotEx(CreateAnnotObject(doc.Annot(1), 0))->VectorizeAppearances(&vectorizer), 0);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
