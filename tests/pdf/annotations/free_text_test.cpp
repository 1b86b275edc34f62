// Free text annotations: the rectangle, the text box inside it and the callout kept together,
// the border, fill, turn and cloud of the appearance, and its plain text.

#include "engine/pdf/annotations/classes/free_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

IFreeTextEx* Object(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<IFreeTextEx*>(CreateAnnotObject(doc.Annot(index), 0));
}

TEST(FreeText, CalloutKneeEndAndStartStayInTheirAreas) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /FreeText /Rect [0 0 10 10] >>"}, {4}));
  IFreeTextEx* text = Object(doc, 0);
  ASSERT_TRUE(text);
  const tq_rect rect(0, 0, 200, 100), box(100, 20, 90, 60);
  text->SetCallout(rect, box, {120, 50}, {120, 50}, {10, 10});
  EXPECT_EQ(Syntax(doc.Annot(0), "CL"), "[10 10 120 50]");
  EXPECT_EQ(Syntax(doc.Annot(0), "RD"), "[100 20 10 20]");
  tq_rect read;
  ASSERT_TRUE(text->GetTextRect(read));
  EXPECT_EQ(read, box);
  text->SetCalloutKnee({50, 80});
  EXPECT_EQ(Syntax(doc.Annot(0), "CL"), "[10 10 50 80 120 50]");
  tq_point point;
  ASSERT_TRUE(text->GetCalloutEnd(point));
  EXPECT_EQ(point.x, 120);
  EXPECT_EQ(ErrorOf([&] { text->SetCalloutEnd({50, 50}); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->SetCalloutKnee({150, 50}); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->SetCalloutStart({250, 50}); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { text->SetCallout(rect, box, {10, 10}, {10, 10}, {10, 10}); }), ErrorInvalidParam);
  EXPECT_EQ(Syntax(doc.Annot(0), "CL"), "[10 10 50 80 120 50]");
  text->RemoveCalloutKnee();
  EXPECT_EQ(Syntax(doc.Annot(0), "CL"), "[10 10 120 50]");

  // The whole annotation follows a new rectangle.
  text->SetRect(tq_rect(0, 0, 400, 200));
  EXPECT_EQ(Syntax(doc.Annot(0), "RD"), "[200 40 20 40]");
  EXPECT_EQ(Syntax(doc.Annot(0), "CL"), "[20 20 240 100]");
  EXPECT_EQ(ErrorOf([&] { text->SetRect(tq_rect(0, 0, 0.05, 10)); }), ErrorInvalidParam);
}

// RD holds left, top, right, bottom: unequal top and bottom margins tell the order.
TEST(FreeText, MarginsReadAndWriteTopBeforeBottom) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /FreeText /Rect [0 0 100 50] /RD [10 5 20 15] >>"}, {4}));
  IFreeTextEx* text = Object(doc, 0);
  ASSERT_TRUE(text);
  tq_rect read;
  ASSERT_TRUE(text->GetTextRect(read));
  EXPECT_EQ(read, tq_rect(10, 15, 70, 30));
  text->SetTextRect(tq_rect(2, 30, 90, 16));
  EXPECT_EQ(Syntax(doc.Annot(0), "RD"), "[2 4 8 30]");
}

TEST(FreeText, MarginsThatLeaveNoBoxAreIgnored) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /FreeText /Rect [0 0 100 50] /RD [50 0 50 0] >>"}, {4}));
  tq_rect read;
  ASSERT_TRUE(Object(doc, 0)->GetTextRect(read));
  EXPECT_EQ(read, tq_rect(0, 0, 100, 50));
  EXPECT_EQ(ErrorOf([&] { Object(doc, 0)->SetFontSize(1); }), ErrorInvalidParam);

  // Without a callout the margins scale with the rectangle, also by awkward factors.
  CAnnotDoc scaled(AnnotFile({"<< /Subtype /FreeText /Rect [0 0 100 50] /RD [10 10 10 10] >>"}, {4}));
  Object(scaled, 0)->SetRect(tq_rect(0.1, 0.7, 30.3, 17.1));
  EXPECT_EQ(Syntax(scaled.Annot(0), "RD"), "[3.03 3.42 3.03 3.42]");
}

TEST(FreeText, AppearanceDrawsBorderFillTurnAndCloud) {
  struct Case {
    std::string entries;
    std::vector<std::string> drawn;
    std::string bbox;
  };
  const std::vector<Case> cases = {
      {"/C [1 1 0] /BS << /W 0 >>", {"0 0 100 50 re", "f"}, "[0 0 100 50]"},
      {"/BS << /W 2 >> /DA (/Helv 12 Tf 1 0 0 rg)", {"1 0 0 RG", "1 1 98 48 re", "S"}, "[0 0 100 50]"},
      {"/C [1 1 0] /BS << /W 0 >> /Rotate 90", {" cm", "25 -25 50 100 re", "f"}, "[0 0 100 50]"},
      {"/BS << /W 2 >> /BE << /S /C /I 1 >>", {" c"}, "[-4.75 -4.75 104.75 54.75]"},
      {"/BS << /W 0 >>", {}, "[0 0 100 50]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CAnnotDoc doc(AnnotFile({"<< /Subtype /FreeText /Rect [0 0 100 50] " + c.entries + " >>"}, {4}));
    IFreeTextEx* text = Object(doc, 0);
    text->RebuildAppearance();
    IStreamObject* normal = doc.Annot(0)->GetDictionary("AP")->GetStream("N");
    ASSERT_TRUE(normal);
    const std::string content = Decoded(normal);
    for (const std::string& piece : c.drawn) EXPECT_NE(content.find(piece), std::string::npos) << content;
    if (c.drawn.empty()) EXPECT_EQ(content.find(" re"), std::string::npos) << content;
    EXPECT_EQ(Syntax(normal, "BBox"), c.bbox);
  }
}

// Quadding and the default appearance are looked up along Parent, which may loop.
TEST(FreeText, AParentLoopEndsTheLookupsOfQuaddingAndAppearance) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /FreeText /Rect [0 0 100 50] /BS << /W 1 >> /Parent 5 0 R >>",
                           "<< /Parent 4 0 R /Q /Right >>"},
                          {4}));
  IFreeTextEx* text = Object(doc, 0);
  EXPECT_EQ(text->GetQuadding(), 0u);
  const EngineErrorCode code = ErrorOf([&] { text->RebuildAppearance(); });
  EXPECT_TRUE(code == 0 || code == ErrorInvalidFormat) << code;
  text->SetQuadding(2);
  EXPECT_EQ(text->GetQuadding(), 2u);
}

TEST(FreeText, PlainTextIsDrawnInTheDefaultAppearanceInsideTheTextBox) {
  struct Case {
    std::string entries;
    std::vector<std::string> drawn;
  };
  const std::vector<Case> cases = {
      {"/Contents (Hello world) /DA (/Helv 14 Tf 0 0 1 rg)",
       {"0 0 100 50 re\nW\nn", " 14 Tf", "0 0 1 rg", "(Hello world)"}},
      // Rich text is drawn in place of the plain text beside it, in the default appearance's size
      // and colour.
      {"/Contents (Plain) /RC (<p>Rich</p>) /DA (/Helv 10 Tf 1 0 0 rg)", {" 10 Tf", "1 0 0 rg", "(Rich)"}},
      // A size below 3 is 12; right aligned text ends at the box's right edge.
      {"/Contents (Right) /DA (/Helv 0 Tf 0 g) /Q 2", {" 12 Tf", "0 g", "(Right)"}},
      {"/Contents (A long text that wraps onto lines) /DA (/Helv 12 Tf 0 g)", {"(A long text ", " Td"}},
      // A quarter turn lays the text out in the turned box, 50 wide and 100 high.
      {"/Contents (Turned text box) /DA (/Helv 12 Tf 0 g) /Rotate 90",
       {"0 1 -1 0 ", "25 -25 50 100 re\nW\nn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CAnnotDoc doc(
        AnnotFile({"<< /Subtype /FreeText /Rect [0 0 100 50] /BS << /W 0 >> " + c.entries + " >>"}, {4}));
    Object(doc, 0)->RebuildAppearance();
    const std::string content = Decoded(doc.Annot(0)->GetDictionary("AP")->GetStream("N"));
    for (const std::string& piece : c.drawn) EXPECT_NE(content.find(piece), std::string::npos) << content;
    EXPECT_EQ(content.find("BT"), content.rfind("BT")) << content;
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
