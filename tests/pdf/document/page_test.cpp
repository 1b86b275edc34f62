/*
 * Checks how page properties are read from and written to PDF dictionaries, using small page trees
 * built by CDocTestDom. The tests hold both the raw dictionary and the page object over it, change
 * one and look at the other, so a value cached in the object would show up as a failure. Bad
 * stored values are expected to read as something usable, while bad setter arguments must raise an
 * error that ErrorOf turns into a comparable code.
 */
#include "engine/pdf/document/pages/page.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/pdf/document/pages/pages.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;

using ::TQ::Testing::ErrorOf;

void ExpectRect(const tq_rect& actual, const tq_rect& expected) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.width, expected.width);
  EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

// Stored angles go to the nearest quarter turn and then wrap into 0 to 270: 46 gives 90, 359
// rounds up to 360 and so gives 0, and -450 is five turns back, which leaves 270. The last two
// cases cover the edge of the 32-bit range and a value far beyond it, where a plain conversion to
// int would be undefined.
TEST(Page, RotationIsAQuarterTurnInRange) {
  struct Case {
    double stored;
    int32_t reported;
  };
  const Case cases[] = {{0, 0},  {90, 90}, {-90, 270}, {-450, 270},          {450, 90}, {720, 0}, {100, 90},
                        {44, 0}, {46, 90}, {359, 0},   {-2147483648.0, 270}, {1e30, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    CDocTestDom dom;
    IDictionary* page = dom.Page();
    page->GetEntries()->Set("Rotate", dom.Num(c.stored));
    EXPECT_EQ(CPage::FromDictionary(page)->GetRotate(), c.reported);
  }
}

TEST(Page, SetRotateStoresTheValueAndReportsTheGeometryChange) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  IDictionary* root = dom.Node({page});
  CPages* tree = CPages::FromDictionary(root);
  ISmartPtr<IPageEx> object = tree->GetPage(0);
  object->SetRotate(450);
  // The setter keeps 450 as given; only the getter reduces it to 90.
  EXPECT_EQ(page->GetNumeric("Rotate")->GetInt(), 450);
  EXPECT_EQ(object->GetRotate(), 90);
  EXPECT_EQ(dom.events.back(), (std::pair<int32_t, int32_t>{PageEventGeometry, 0}));
}

TEST(Page, BoxesAreInheritedNormalisedAndDefaultToLetter) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  IDictionary* root = dom.Node({page});
  CPage* object = CPage::FromDictionary(page);

  // With no MediaBox on the page or its parent, the size falls back to 612 by 792. A missing
  // CropBox reads as an empty rectangle, but the page box still covers the whole media box.
  tq_rect box;
  object->GetMediaBox(box);
  ExpectRect(box, {0, 0, 612, 792});
  EXPECT_DOUBLE_EQ(object->GetWidth(), 612);
  object->GetCropBox(box);
  ExpectRect(box, {0, 0, 0, 0});
  object->GetPageBox(box);
  ExpectRect(box, {0, 0, 612, 792});

  // The corners are given in reverse order and on the parent node, so this needs both inheritance
  // and sorting of the corners. Box takes two corners, whereas tq_rect holds an origin and a size.
  root->GetEntries()->Set("MediaBox", dom.Box(100, 200, 0, 0));
  object->GetMediaBox(box);
  ExpectRect(box, {0, 0, 100, 200});
  EXPECT_DOUBLE_EQ(object->GetHeight(), 200);

  // The page box is the overlap of both boxes: x runs from 50 to 100 and y from 50 to 150, hence a
  // size of 50 by 100. GetWidth still reports the media box width of 100.
  page->GetEntries()->Set("CropBox", dom.Box(50, 50, 150, 150));
  object->GetPageBox(box);
  ExpectRect(box, {50, 50, 50, 100});
  EXPECT_DOUBLE_EQ(object->GetWidth(), 100);

  // A crop box wholly outside the media box leaves the media box visible.
  page->GetEntries()->Set("CropBox", dom.Box(500, 500, 600, 600));
  object->GetPageBox(box);
  ExpectRect(box, {0, 0, 100, 200});
}

TEST(Page, SettingBoxesKeepsTheCropBoxInsideTheMediaBox) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  page->GetEntries()->Set("MediaBox", dom.Box(0, 0, 100, 100));
  CPage* object = CPage::FromDictionary(page);
  tq_rect box;

  // The request spans -10 to 50 on both axes and is clipped at 0, leaving 50 by 50. A crop box
  // equal to the media box is not stored at all, so the entry disappears.
  object->SetCropBox({-10, -10, 60, 60});
  object->GetCropBox(box);
  ExpectRect(box, {0, 0, 50, 50});
  object->SetCropBox({0, 0, 100, 100});
  EXPECT_EQ(page->Get("CropBox"), nullptr);

  // The new media box spans 20 to 30, inside the crop box of 10 to 90. It is widened to contain
  // the crop box, giving 80 by 80, and the crop box, now equal to it, is dropped.
  page->GetEntries()->Set("CropBox", dom.Box(10, 10, 90, 90));
  object->SetMediaBox({20, 20, 10, 10});
  object->GetMediaBox(box);
  ExpectRect(box, {10, 10, 80, 80});
  EXPECT_EQ(page->Get("CropBox"), nullptr);

  EXPECT_EQ(ErrorOf([&] { object->SetMediaBox({0, 0, 0, 10}); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { object->SetCropBox({0, 0, 10, -1}); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { object->SetCropBox({0, 0, NAN, 10}); }), ErrorInvalidParam);
}

TEST(Page, UserUnitDefaultsToOneAndRefusesSmallValues) {
  struct Case {
    double stored;
    double reported;
  };
  // A stored unit below 1 is ignored on reading and 1 is reported, but the setter refuses such a
  // value instead of correcting it.
  const Case cases[] = {{2.5, 2.5}, {0, 1}, {-3, 1}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    CDocTestDom dom;
    IDictionary* page = dom.Page();
    page->GetEntries()->Set("UserUnit", dom.Num(c.stored));
    EXPECT_DOUBLE_EQ(CPage::FromDictionary(page)->GetUserUnit(), c.reported);
  }
  CDocTestDom dom;
  CPage* object = CPage::FromDictionary(dom.Page());
  EXPECT_DOUBLE_EQ(object->GetUserUnit(), 1);
  EXPECT_EQ(ErrorOf([&] { object->SetUserUnit(0.5); }), ErrorInvalidParam);
  object->SetUserUnit(2);
  EXPECT_DOUBLE_EQ(object->GetUserUnit(), 2);
}

TEST(Page, PageMatrixMapsThePageBoxOntoTheDevice) {
  struct Case {
    int32_t rotate;
    int32_t extra;
    double resolution;
    tq_point in;
    tq_point out;
  };
  // PDF space has its origin at the bottom left and the device at the top left, so the page corner
  // (0, 792) lands on (0, 0). At 144 dpi coordinates double, so (612, 0) goes to (1224, 1584).
  // After a quarter turn the page is 792 wide, which puts the same top-left corner at (792, 0).
  const Case cases[] = {
      {0, 0, 72, {0, 792}, {0, 0}},     {0, 0, 72, {612, 0}, {612, 792}}, {0, 0, 144, {612, 0}, {1224, 1584}},
      {90, 0, 72, {0, 792}, {792, 0}},  {0, 90, 72, {0, 0}, {0, 0}},      {180, 0, 72, {0, 792}, {612, 792}},
      {270, 0, 72, {0, 792}, {0, 612}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotate << "+" << c.extra << " @" << c.resolution);
    CDocTestDom dom;
    IDictionary* page = dom.Page();
    page->GetEntries()->Set("Rotate", dom.Num(c.rotate));
    tq_matrix matrix;
    CPage::FromDictionary(page)->GetPageMatrix(matrix, c.extra, c.resolution, 1, 0, 0);
    tq_point p = c.in;
    matrix.TransformPoint(p);
    EXPECT_NEAR(p.x, c.out.x, 1e-9);
    EXPECT_NEAR(p.y, c.out.y, 1e-9);
  }
}

TEST(Page, LabelIsThePageNumberInTheTree) {
  CDocTestDom dom;
  IDictionary* third = dom.Page();
  // The third page sits one level deeper than the first, so its number comes from counting across
  // nested nodes. A page that belongs to no tree has no number and raises an error.
  dom.Node({dom.Page(), dom.Node({dom.Page(), third})});
  ISmartPtr<IStr> label = CPage::FromDictionary(third)->GetLabel();
  EXPECT_EQ(GetRefStringText(label.Get()), u"3");
  EXPECT_EQ(ErrorOf([&] { CPage::FromDictionary(dom.Page())->GetLabel(); }), ErrorOutOfRange);
}

TEST(Page, StructParentsPrefersThePluralKey) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  CPage* object = CPage::FromDictionary(page);
  // -1 stands for no entry, both when read and when set. The singular key serves as a fallback on
  // reading; setting a value removes it.
  EXPECT_EQ(object->GetStructParents(), -1);
  page->GetEntries()->Set("StructParent", dom.Num(4));
  EXPECT_EQ(object->GetStructParents(), 4);
  object->SetStructParents(7);
  EXPECT_EQ(page->Get("StructParent"), nullptr);
  EXPECT_EQ(object->GetStructParents(), 7);
  object->SetStructParents(-1);
  EXPECT_EQ(page->Get("StructParents"), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
