/*
 * Checks how CAnnotDesign reads and writes the look of an annotation: border, icon fit, highlight,
 * colours, default appearance and captions. Each test builds a small PDF with AnnotFile, opens it
 * as a CAnnotDoc and puts a design over an annotation's dictionary. Getters are checked for their
 * fallbacks when entries are absent or out of range, and setters by printing the dictionary entry
 * with Syntax, where "(none)" stands for an absent key. A design writes straight into the
 * dictionary, so the steps of the setter test build on one another.
 */
#include "engine/pdf/forms/annot_design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/form_fields.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// BS comes first, but not entry by entry. An unknown style /X falls back to the dash array of
// Border, while a BS with a known style and no W gives width 1 and ignores the 3 in Border. A
// negative width reads as 0, and a dashed style without D as one dash of 3.
TEST(AnnotDesign, BorderStyleWidthAndDashesFallBackToTheBorderArray) {
  struct Case {
    std::string entries;
    int32_t style;
    double width;
    std::vector<float> dashes;
  };
  const std::vector<Case> cases = {
      {"/BS << /S /U >>", BorderUnderline, 1, {}},
      {"/BS << /S /X >> /Border [0 0 1 [2 1]]", BorderDashed, 1, {2, 1}},
      {"/BS << /S /D >>", BorderDashed, 1, {3}},
      {"/Border [0 0 2]", BorderSolid, 2, {}},
      {"/BS << /S /S >> /Border [0 0 3]", BorderSolid, 1, {}},
      {"/Border [0 0 1 [2 (x) 1]]", BorderDashed, 1, {2, 1}},
      {"/BS << /S /D /D [4 2] /W 0 >>", BorderDashed, 0, {4, 2}},
      {"/BS << /W -3 >>", BorderSolid, 0, {}},
  };
  std::vector<std::string> objects;
  std::vector<int> numbers;
  for (const Case& c : cases) {
    objects.push_back("<< /Subtype /Square " + c.entries + " >>");
    // Annotation objects are numbered from 4. The size is taken after the push, so the first one
    // gets 1 + 3 = 4.
    numbers.push_back(static_cast<int>(objects.size()) + 3);
  }
  CAnnotDoc doc(AnnotFile(objects, numbers));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].entries);
    CAnnotDesign design(doc.Annot(static_cast<uint32_t>(i)));
    EXPECT_EQ(design.GetBorderStyle(), cases[i].style);
    EXPECT_EQ(design.GetBorderWidth(), cases[i].width);
    tq_vector<float> dashes = design.GetDashPattern();
    EXPECT_EQ(std::vector<float>(dashes.begin(), dashes.end()), cases[i].dashes);
  }
}

TEST(AnnotDesign, RotationIconFitAndHighlightReadHostileValuesSafely) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Widget /MK << /R 450 /IF << /A [0.2] /SW /N >> >> /H /T >>",
                           "<< /Subtype /Widget /MK << /R -90 /IF << /A [-1 2] /S /A >> >> >>",
                           "<< /Subtype /Widget /MK << /R 1000000000000000000000000000000 >> >>"},
                          {4, 5, 6}));
  CAnnotDesign first(doc.Annot(0)), second(doc.Annot(1)), huge(doc.Annot(2));
  // 450 loses a full turn and gives 90. The value with thirty zeros fits no integer type, so just
  // the rule that a rotation is a multiple of 90 is checked for it.
  EXPECT_EQ(first.GetRotation(), 90);
  EXPECT_EQ(second.GetRotation(), 0);
  EXPECT_EQ(huge.GetRotation() % 90, 0);
  // Alignments are clamped to 0..1, so [-1 2] reads as 0 and 1. An entry that A does not hold,
  // like the second of [0.2], is 0.5, the centre.
  EXPECT_DOUBLE_EQ(first.GetHorizontalAlign(), 0.2);
  EXPECT_DOUBLE_EQ(first.GetVerticalAlign(), 0.5);
  EXPECT_DOUBLE_EQ(second.GetHorizontalAlign(), 0);
  EXPECT_DOUBLE_EQ(second.GetVerticalAlign(), 1);
  EXPECT_EQ(first.GetScaleWhen(), ScaleNever);
  EXPECT_EQ(first.GetScaleType(), 1);
  EXPECT_EQ(second.GetScaleType(), 0);
  EXPECT_EQ(first.GetHighlight(), HighlightPush);
  EXPECT_EQ(huge.GetHighlight(), HighlightInvert);
}

TEST(AnnotDesign, IconsFitProportionallyIntoTheRectangle) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Square >>"}, {4}));
  CAnnotDesign design(doc.Annot(0));
  tq_matrix matrix;
  // The 10 x 10 icon could grow 4 times in width but only 2 times in height, and the smaller
  // factor wins. It becomes 20 wide in a rectangle of 40, and half of the spare 20 moves its left
  // edge to 100 + 10 = 110.
  design.GetIconMatrix(matrix, tq_rect(5, 5, 10, 10), tq_rect(100, 0, 40, 20));
  // Scaled by 2 both ways (the rectangle is wider than high), centred horizontally.
  tq_point corner{5, 5}, far{15, 15};
  matrix.TransformPoint(corner);
  matrix.TransformPoint(far);
  EXPECT_DOUBLE_EQ(corner.x, 110);
  EXPECT_DOUBLE_EQ(corner.y, 0);
  EXPECT_DOUBLE_EQ(far.x, 130);
  EXPECT_DOUBLE_EQ(far.y, 20);
}

TEST(AnnotDesign, SettersWriteOnlyChangesAndTheDefaultAppearanceReadsBack) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /FreeText /DA (1 0 0 rg /Helv 9.75 Tf .5 g) >>"}, {4}));
  IDictionary* d = doc.Annot(0);
  CAnnotDesign design(d);
  // The size is handed out as a whole number, so 9.75 is cut to 9, not rounded up.
  EXPECT_EQ(design.GetFontSize(), 9u);
  const ColorRecord* text = design.GetTextColor();
  EXPECT_EQ(text->tag, ColorTagRGBFloat);  // the first colour operator
  design.SetFontSize(12);
  // Setting the size rewrites the whole DA string: font operator first, then a single colour
  // operator, here the last one of the old string.
  EXPECT_EQ(Syntax(d, "DA"), "(/Helv 12 Tf .5 g )");
  ColorRecord none{};
  // A zeroed ColorRecord means no colour. Text must have one, so it is refused here, while for the
  // background further down the same record removes BG.
  EXPECT_EQ(ErrorOf([&] { design.SetTextColor(none); }), ErrorInvalidParam);

  design.SetHighlight(HighlightOutline);
  EXPECT_EQ(Syntax(d, "H"), "/O");
  // Inverting is what a reader assumes without H, so choosing it deletes the key instead of
  // writing the default.
  design.SetHighlight(HighlightInvert);
  EXPECT_EQ(Syntax(d, "H"), "(none)");
  design.SetBorderStyle(BorderSolid);  // already solid: nothing written
  EXPECT_EQ(Syntax(d, "BS"), "(none)");
  design.SetBorderStyle(BorderBeveled);
  design.SetBorderWidth(2);
  EXPECT_EQ(Syntax(d, "BS"), "<</S/B/W 2>>");
  design.SetVerticalAlign(0.25);
  // A holds both alignments, so setting the vertical one also writes the horizontal one at its
  // default of .5.
  EXPECT_EQ(Syntax(d->GetDictionary("MK"), "IF"), "<</A[.5 .25]>>");
  ColorRecord red{};
  red.tag = ColorTagRGBFloat;
  red.SetFloat(0, 1);
  design.SetBackgroundColor(red);
  EXPECT_EQ(Syntax(d->GetDictionary("MK"), "BG"), "[1 0 0]");
  design.SetBackgroundColor(none);
  EXPECT_EQ(Syntax(d->GetDictionary("MK"), "BG"), "(none)");
  design.SetQuadding(0);
  EXPECT_EQ(Syntax(d, "Q"), "(none)");
  design.SetQuadding(2);
  EXPECT_EQ(design.GetQuadding(), 2);
  // Icons and captions belong to buttons.
  EXPECT_EQ(ErrorOf([&] { design.SetIcon(nullptr, IconNormal); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { design.SetCaption(u"x", CaptionNormal); }), ErrorInvalidUse);
  EXPECT_EQ(design.GetCaptionText(CaptionNormal), nullptr);
}

TEST(AnnotDesign, CheckBoxCaptionsAreCodesOfTheFormsZapfDingbatsFont) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Widget /FT /Btn /T (box) /Rect [0 0 20 20] >>",
                           "<< /Subtype /Widget /FT /Btn /Ff 65536 /T (push) /Rect [0 0 90 20] >>"},
                          {4, 5}));
  IDictionary* box = doc.Annot(0);
  CAnnotDesign design(box);
  design.SetCaption(u"\u2714", CaptionNormal);  // heavy check mark: code 0x34 of ZapfDingbats
  // The caption is stored as the font's one-byte code, and 0x34 is the character 4. Reading it
  // back has to map the code to U+2714 again.
  EXPECT_EQ(Syntax(box->GetDictionary("MK"), "CA"), "(4)");
  ISmartPtr<IStr> text = design.GetCaptionText(CaptionNormal);
  ASSERT_TRUE(text);
  EXPECT_EQ(GetRefStringText(text.Get()), WString(u"\u2714"));
  // The font is the form's, made in its default resources.
  IDictionary* dr = doc.Dom().GetDocProps()->GetFormFields()->GetDictionary()->GetDictionary("DR");
  ASSERT_TRUE(dr);
  EXPECT_EQ(dr->GetDictionary("Font")->GetDictionary("ZaDb")->GetName("BaseFont")->GetValue(),
            "ZapfDingbats");
  // Text the font cannot show is refused and leaves the caption as it was.
  EXPECT_EQ(ErrorOf([&] { design.SetCaption(u"\u00e9", CaptionNormal); }), ErrorInvalidParam);
  EXPECT_EQ(Syntax(box->GetDictionary("MK"), "CA"), "(4)");
  // Push buttons keep their captions as text.
  CAnnotDesign push(doc.Annot(1));
  // Flag 65536 makes this a push button, so letters that the symbol font lacks are accepted here.
  push.SetCaption(u"Gr\u00fc\u00dfe", CaptionNormal);
  EXPECT_EQ(GetRefStringText(push.GetCaptionText(CaptionNormal).Get()), WString(u"Gr\u00fc\u00dfe"));
}

TEST(AnnotDesign, ParentLoopsEndTheInheritedLookups) {
  // 4 and 5 are each other's Parent; neither has DA or Q.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Widget /Parent 5 0 R >>", "<< /Parent 4 0 R /FT /Btn >>"}, {4}));
  CAnnotDesign design(doc.Annot(0));
  EXPECT_EQ(design.GetQuadding(), 0);
  EXPECT_EQ(design.GetFontSize(), 0u);
  AString font;
  // Starts at 1 so that the 0 expected below shows that the call wrote it.
  double size = 1;
  ColorRecord colour{};
  ParseDefaultAppearance(doc.Annot(0), font, size, colour, true);
  EXPECT_EQ(std::string(font.c_str()), "ZaDb");
  EXPECT_EQ(size, 0);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
