#include <gtest/gtest.h>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "tests/pdf/files/fixture_set.h"
#include "tests/pdf/objects/test_pdf_file.h"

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

std::string SaveToBytes(CDom& dom) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  ISmartPtr<IStream> output(memory);
  dom.Save(output, false);
  return StreamText(memory.Get());
}

// One table row sends the third page 10 bytes into its object. Opening reads only the catalog;
// the page tree meets the damage, the file is repaired once, and every page stays, also in a
// full save.
TEST(PageTreeFiles, APageThatCannotBeReadAtItsOffsetRepairsTheFileAndKeepsEveryPage) {
  std::unique_ptr<CDom> dom = OpenFixture("salvage_page_offset_moved.pdf");
  EXPECT_FALSE(dom->IsRepaired());
  CPages* pages = PageTree(*dom);
  ASSERT_EQ(pages->GetCount(), 5u);
  EXPECT_TRUE(dom->IsRepaired());
  EXPECT_TRUE(dom->GetSaveOptions().m_modified);
  IDictionary* root = dom->GetTrailer()->GetDictionary("Root")->GetDictionary("Pages");
  EXPECT_EQ(root->GetArray("Kids")->GetCount(), 5u);
  EXPECT_EQ(root->GetNumeric("Count")->GetInt(), 5);

  std::unique_ptr<CDom> saved = OpenBytes(SaveToBytes(*dom));
  EXPECT_FALSE(saved->IsRepaired());
  EXPECT_EQ(PageTree(*saved)->GetCount(), 5u);
}

// A linearized save asked for before the damage is met still writes a linearized file: the
// repair forgets only the layout the file had.
TEST(PageTreeFiles, ARepairMetAfterTheLoadKeepsTheLinearizedSaveAskedFor) {
  std::unique_ptr<CDom> dom = OpenFixture("salvage_page_offset_moved.pdf");
  dom->GetSaveOptions().m_linearize = true;
  ASSERT_EQ(PageTree(*dom)->GetCount(), 5u);
  ASSERT_TRUE(dom->IsRepaired());
  EXPECT_TRUE(dom->GetSaveOptions().m_linearize);
  const std::string bytes = SaveToBytes(*dom);
  EXPECT_NE(bytes.substr(0, 1024).find("/Linearized"), std::string::npos);
  std::unique_ptr<CDom> saved = OpenBytes(bytes);
  EXPECT_TRUE(saved->GetSaveOptions().m_linearized);
  EXPECT_EQ(PageTree(*saved)->GetCount(), 5u);
}

// Page 4 has no object anywhere in the file (its header is gone). After the repair it is still
// missing: it is reported and stays in Kids, and the Count keeps the file's value.
TEST(PageTreeFiles, AKidThatStaysUnreadableAfterTheRepairIsReportedAndKeptInTheTree) {
  PDF::Test::CPdfFile file("1.7");
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R >>")
      .Object(5, "<< /Type /Page /Parent 2 0 R >>")
      .PadTo(400)
      .Classic("/Root 1 0 R");
  std::string bytes = file.Bytes();
  const size_t header = bytes.find("4 0 obj");
  ASSERT_NE(header, std::string::npos);
  bytes.replace(header, 7, "4 0 xbj");

  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  ASSERT_NE(log, nullptr);
  const int32_t level = log->GetLevel();
  log->SetLevel(1);
  log->CreateLineLock();
  testing::internal::CaptureStderr();
  std::unique_ptr<CDom> dom = OpenBytes(bytes);
  const uint32_t count = PageTree(*dom)->GetCount();
  const std::string logged = testing::internal::GetCapturedStderr();
  log->SetLevel(level);

  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(dom->IsRepaired());
  EXPECT_NE(logged.find("Page tree: kid 4 0 R cannot be read"), std::string::npos) << logged;
  IDictionary* root = dom->GetTrailer()->GetDictionary("Root")->GetDictionary("Pages");
  EXPECT_EQ(root->GetArray("Kids")->GetCount(), 3u);
  EXPECT_EQ(root->GetNumeric("Count")->GetInt(), 3);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
