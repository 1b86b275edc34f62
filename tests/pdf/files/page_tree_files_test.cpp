#include <gtest/gtest.h>

#include "engine/foundation/tq_rect.h"
#include "tests/pdf/files/fixture_set.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Test;

void ExpectBox(const char* what, const tq_rect& box, double x, double y, double width, double height) {
  SCOPED_TRACE(what);
  EXPECT_DOUBLE_EQ(box.x, x);
  EXPECT_DOUBLE_EQ(box.y, y);
  EXPECT_DOUBLE_EQ(box.width, width);
  EXPECT_DOUBLE_EQ(box.height, height);
}

// Root: MediaBox [0 0 500 700]; middle node: Rotate 90, CropBox [10 10 300 400], with page 6
// (nothing of its own) and page 7 (Rotate 180, MediaBox [0 0 200 300]); page 8 under the root.
TEST(PageTreeFiles, BoxesAndRotationAreInheritedUnlessThePageSetsThem) {
  std::unique_ptr<CDom> dom = OpenFixture("tree_inherited.pdf");
  CPages* pages = PageTree(*dom);
  ASSERT_EQ(pages->GetCount(), 3u);
  tq_rect box{};

  ISmartPtr<IPageEx> first = pages->GetPage(0);
  first->GetMediaBox(box);
  ExpectBox("GetMediaBox of first", box, 0, 0, 500, 700);
  first->GetCropBox(box);
  ExpectBox("GetCropBox of first", box, 10, 10, 290, 390);
  EXPECT_EQ(first->GetRotate(), 90);

  ISmartPtr<IPageEx> second = pages->GetPage(1);
  second->GetMediaBox(box);
  ExpectBox("GetMediaBox of second", box, 0, 0, 200, 300);
  second->GetPageBox(box);
  ExpectBox("GetPageBox of second", box, 10, 10, 190, 290);
  EXPECT_EQ(second->GetRotate(), 180);

  ISmartPtr<IPageEx> third = pages->GetPage(2);
  third->GetMediaBox(box);
  ExpectBox("GetMediaBox of third", box, 0, 0, 500, 700);
  third->GetPageBox(box);
  ExpectBox("GetPageBox of third", box, 0, 0, 500, 700);
  EXPECT_EQ(third->GetRotate(), 0);
}

TEST(PageTreeFiles, ALeafListedTwiceBecomesTwoPages) {
  std::unique_ptr<CDom> dom = OpenFixture("tree_leaf_twice.pdf");
  const tq_vector<IDictionary*>& pages = PageTree(*dom)->GetPageDictionaries();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0]->GetObjNum(), 5u);
  EXPECT_EQ(pages[1]->GetObjNum(), 6u);
  // The second listing is a page of its own: editing it must not change the first.
  EXPECT_NE(pages[2], pages[0]);
  EXPECT_NE(pages[2]->GetObjNum(), 5u);
  ASSERT_NE(pages[2]->GetArray("MediaBox"), nullptr);
  EXPECT_EQ(pages[2]->GetArray("MediaBox")->GetNumericAt(2)->GetReal(), 612);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
