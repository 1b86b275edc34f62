/*
 * Checks what can be read from an annotation's dictionary through AnnotInfo: visibility, printing,
 * placement, the appearance to draw and the rotation of its page. AnnotInfoInit fills the record
 * from the dictionary first, and the query functions then work on that record. Most checks are
 * tables of cases, since the answers depend on combinations of flags, entries and modes. Where
 * appearances are concerned, the object number of the chosen stream tells which one was picked.
 */
#include "engine/pdf/annotations/annot_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;

// The BBox is fixed here, so a test using this helper gives only the content and any further
// entries.
std::string Form(const std::string& content, const std::string& entries = "") {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] " + entries + " /Length " +
         std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

TEST(AnnotInfo, FlagsDecideVisibilityAndPrinting) {
  struct Case {
    const char* subtype;
    uint32_t flags;
    bool visible;        // ignoring ToggleNoView
    bool visibleToggle;  // honouring it
    bool printable;
  };
  // Invisible hides only the unknown subtype Xyz and leaves a Square visible. ToggleNoView turns
  // NoView round when it is honoured: with NoView the annotation appears, without it the
  // annotation disappears. Hidden wins over both Print and the toggle, and a Popup is not
  // printable even with Print set.
  const std::vector<Case> cases = {
      {"Square", 0, true, true, false},
      {"Square", AnnotFlagPrint, true, true, true},
      {"Xyz", AnnotFlagInvisible | AnnotFlagPrint, false, false, true},
      {"Square", AnnotFlagInvisible, true, true, false},
      {"Square", AnnotFlagHidden | AnnotFlagPrint | AnnotFlagToggleNoView, false, false, false},
      {"Square", AnnotFlagNoView, false, false, false},
      {"Square", AnnotFlagNoView | AnnotFlagToggleNoView, false, true, false},
      {"Square", AnnotFlagToggleNoView, true, false, false},
      {"Popup", AnnotFlagPrint, true, true, false},
  };
  CDom dom;
  IObjectFactory* f = dom.GetObjectStorage();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subtype) + " " + std::to_string(c.flags));
    IDictionary* d = f->CreateDictionary(nullptr, false);
    d->Set("Subtype", f->CreateName(c.subtype, true, false));
    d->Set("F", f->CreateInteger(c.flags));
    AnnotInfo info;
    AnnotInfoInit(info, d);
    // The second argument says whether ToggleNoView is ignored, so true goes with the first column
    // and false with the second.
    EXPECT_EQ(AnnotInfoIsVisible(info, true), c.visible);
    EXPECT_EQ(AnnotInfoIsVisible(info, false), c.visibleToggle);
    EXPECT_EQ(AnnotInfoIsPrintable(info), c.printable);
  }
  AnnotInfo none;
  // A null dictionary is accepted and leaves a record with no kind and no flags.
  AnnotInfoInit(none, nullptr);
  EXPECT_EQ(none.kind, 0u);
  EXPECT_EQ(none.flags, 0u);
}

TEST(AnnotInfo, APrintedWatermarkIsPlacedByItsFixedPrintFractionsAndAShownOneByItsRect) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Watermark /Rect [10 10 110 60] /FixedPrint << /H 0.5 /V 0 >> >>",
                           "<< /Subtype /Watermark /Rect [10 10 110 60] /FixedPrint << /H 0.5 /V 0.25 "
                           "/Matrix [0 1 -1 0 0 0] >> >>",
                           "<< /Subtype /Square /Rect [110 60 10 10] /FixedPrint << /H 0.5 >> >>"},
                          {4, 5, 6}));
  const tq_rect page(0, 0, 600, 800);
  // Printed, the first watermark starts at 0.5 x 600 = 300 across and 0 up. The second adds 0.25 x
  // 800 = 200 up, and its quarter-turn Matrix swaps 100 by 50 into 50 by 100. The square ignores
  // FixedPrint, and its reversed corners are put in order.
  const tq_rect expected[] = {{300, 0, 100, 50}, {300, 200, 50, 100}, {10, 10, 100, 50}};
  for (uint32_t i = 0; i < 3; ++i) {
    AnnotInfo info;
    AnnotInfoInit(info, doc.Annot(i));
    tq_rect rect;
    AnnotInfoGetRect(info, rect, page, true);
    EXPECT_TRUE(rect.NearlyEqual(expected[i], 1e-9))
        << i << ": " << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
    // On screen all three, watermarks included, are placed by their Rect alone.
    AnnotInfoGetRect(info, rect, page, false);
    EXPECT_TRUE(rect.NearlyEqual(tq_rect(10, 10, 100, 50), 1e-9))
        << i << ": " << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
  }
}

TEST(AnnotInfo, TheAppearanceIsTheStreamTheModeAndStateSelect) {
  // 4.. annotations, 20.. forms.
  std::vector<std::string> objects(30, "null");
  auto at = [&](int number, const std::string& text) { objects[number - 4] = text; };
  at(4, "<< /Subtype /Square /AP << /N 20 0 R >> >>");
  at(5, "<< /Subtype /Square /AP << /N << /On 20 0 R >> >> >>");
  at(6, "<< /Subtype /Square /AS /On /AP << /N << /On 21 0 R >> >> >>");
  at(7, "<< /Subtype /Square /AS /Off /AP << /N << /On 21 0 R >> >> >>");
  at(8, "<< /Subtype /Square /AP << /N 20 0 R /D 21 0 R >> >>");
  at(9, "<< /Subtype /Square /AP << /N 22 0 R >> >>");
  at(10, "<< /Subtype /Square /AP << /N 12 >> >>");
  at(11, "<< /Subtype /Square /AP << >> >>");
  at(12, "<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /AP << >> >>");
  at(20, Form("0 0 m 10 10 l S"));
  at(21, Form("1 0 0 rg 0 0 5 5 re f"));
  at(22,
     "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
     "/Length 1 >>\nstream\n\x80\nendstream");
  // The index passed to doc.Annot is the object number less 4, so select(2, ...) looks at object
  // 6.
  CAnnotDoc doc(AnnotFile(objects, {4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Gives the object number of the chosen stream, or 0 when none is chosen, so one comparison
  // covers both outcomes.
  auto select = [&](uint32_t index, int32_t mode) -> int {
    AnnotInfo info;
    AnnotInfoInit(info, doc.Annot(index));
    IStreamObject* stream = AnnotInfoSelectAppearance(info, nullptr, mode, false);
    return stream ? static_cast<int>(stream->GetObjNum()) : 0;
  };
  EXPECT_EQ(select(0, AppearanceNormal), 20);
  EXPECT_EQ(select(0, AppearanceDown), 20);   // no D: the normal appearance
  EXPECT_EQ(select(1, AppearanceNormal), 0);  // states without AS
  EXPECT_EQ(select(2, AppearanceNormal), 21);
  EXPECT_EQ(select(3, AppearanceNormal), 0);  // AS names a missing state
  EXPECT_EQ(select(4, AppearanceDown), 21);
  // Object 8 has D but no R, so rollover falls back to the normal appearance.
  EXPECT_EQ(select(4, AppearanceRollover), 20);
  EXPECT_EQ(select(6, AppearanceNormal), 0);  // a number
  EXPECT_EQ(select(7, AppearanceNormal), 0);  // empty: the class builds, but has no Rect to build in
  AnnotInfo empty;
  AnnotInfoInit(empty, doc.Annot(8));
  IStreamObject* built = AnnotInfoSelectAppearance(empty, nullptr, AppearanceNormal, false);
  ASSERT_NE(built, nullptr);  // an empty AP makes the square build a fresh appearance
  // The BBox of the built form matches the 10 by 10 Rect of object 12, the entry that object 11
  // lacks.
  EXPECT_EQ(Syntax(built, "BBox"), "[0 0 10 10]");

  AnnotInfo image;
  AnnotInfoInit(image, doc.Annot(5));
  // Object 9 has an image as its normal appearance. An image is a stream but no form, so no form
  // object comes back.
  EXPECT_EQ(AnnotInfoGetAppearance(image, true, AppearanceNormal, false), nullptr);
  AnnotInfo plain;
  AnnotInfoInit(plain, doc.Annot(0));
  // With both flags true the form stays attached: its stream names it as document object, and the
  // same pointer can be found again from there.
  ISmartPtr<IXOForm> form = AnnotInfoGetAppearance(plain, true, AppearanceNormal, true);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetDictionary()->GetObjNum(), 20u);
  EXPECT_EQ(form->GetDictionary()->GetDocObject(), form.Get());
  // Detached: the stream lets go, the caller's reference is the only one.
  ISmartPtr<IXOForm> detached = AnnotInfoGetAppearance(plain, false, AppearanceNormal, false);
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->GetDictionary()->GetDocObject(), nullptr);
  // Object 6 has the state On in AS, so the shortcut also goes through the states and ends at form
  // 21.
  EXPECT_EQ(AnnotGetNormalAppearance(doc.Annot(2))->GetObjNum(), 21u);
}

TEST(AnnotInfo, PageRotationComesFromThePageOfP) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Square /P 3 0 R >>", "<< /Subtype /Square /P 5 0 R >>",
                           "<< /Subtype /Square /P << /Rotate 90 >> >>"},
                          {4, 5, 6}, "/Rotate 270"));
  // Only the first P leads to a page, whose Rotate is 270. The second P is the annotation itself,
  // and the third is a plain dictionary that has a Rotate but is not a page, so both give 0.
  const double expected[] = {270, 0, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    AnnotInfo info;
    AnnotInfoInit(info, doc.Annot(i));
    EXPECT_EQ(AnnotInfoGetPageRotation(info), expected[i]) << i;
  }
  // P naming the annotation itself, after its object exists, is no page either.
  CreateAnnotObject(doc.Annot(1), 0);
  AnnotInfo self;
  AnnotInfoInit(self, doc.Annot(1));
  EXPECT_EQ(AnnotInfoGetPageRotation(self), 0);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
