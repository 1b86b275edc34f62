// The runtime faces of the viewable document, the snapshot and the undo stack forward to their
// engine objects, and engine errors leave them as the control's members leave it: HRESULT
// 0x80070000 with the code's low bits.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer_thumbs.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/viewer/undo_stack.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_thumbs.h"
#include "platform/rt/rt_object.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Viewer {
namespace {

// Only CRuntimeException is turned into a result. Any other exception passes through and fails the
// test, and 0 means that the call returned normally.
Platform::HResult ResultOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return e.GetResult();
  }
  return 0;
}

TEST(ViewableDocumentTest, ForwardsResolutionCountAndSizes) {
  {
    // The fractional second page, 842.5 x 595.25, shows that sizes pass through the face as
    // doubles without rounding, while the resolution 96.0 comes back as the integer 96.
    auto fake = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(
        new TQ::Viewer::Testing::CFakeViewable({{612, 792}, {842.5, 595.25}}, 1, 96.0));
    Platform::CRuntimePtr<ViewableDocument> document = ViewableDocument::Wrap(fake.Get());
    EXPECT_EQ(document->GetResolution(), 96);
    EXPECT_EQ(document->GetPageCount(), 2);
    double w = 0, h = 0;
    document->GetPageSize(1, w, h);
    EXPECT_EQ(w, 842.5);
    EXPECT_EQ(h, 595.25);
    // Pointer equality: the face hands back the very provider it was given, not a wrapper around
    // it.
    EXPECT_EQ(document->GetProvider(), fake.Get());
    struct Case {
      int32_t page;
      Platform::HResult result;
    };
    // Pages count from 0, so with two pages index 2 is the first beyond the end and -1 the last
    // before the start. Both must be refused, and page 0 afterwards shows that a refusal does no
    // lasting harm.
    for (const Case c : {Case{2, static_cast<Platform::HResult>(0x80074007u)},
                         Case{-1, static_cast<Platform::HResult>(0x80074007u)}, Case{0, 0}}) {
      SCOPED_TRACE(c.page);
      EXPECT_EQ(ResultOf([&] { document->GetPageSize(c.page, w, h); }), c.result);
    }
    // A null provider gives a null face and no exception.
    EXPECT_FALSE(ViewableDocument::Wrap(nullptr));
    // The test still holds its reference, so Close leaves a living object whose members answer
    // with the closed code.
    document->Close();
    EXPECT_EQ(ResultOf([&] { document->GetPageCount(); }), Platform::kObjectClosed);
  }
  // Counted after the inner block, when the smart pointers in it have let go. A reference leaked
  // by a face would still show here, which is why the tests in this file wrap their bodies in a
  // block.
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// The page sizes of the fixture as pdfinfo reads them.
std::vector<std::pair<double, double>> PdfinfoSizes(const std::string& path) {
  std::vector<std::pair<double, double>> sizes;
  // With -f and -l pdfinfo prints one size line for each page of the range, and the single quotes
  // keep a path with spaces in one shell argument.
  const std::string command = "pdfinfo -f 1 -l 3 '" + path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return sizes;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    int page = 0;
    double w = 0, h = 0;
    // A blank in the format matches any run of blanks, so "Page    1 size: 612 x 792 pts" fills
    // all three values. A line such as "Pages: 3" stops at the first number and is passed over.
    if (std::sscanf(line, "Page %d size: %lf x %lf", &page, &w, &h) == 3) sizes.emplace_back(w, h);
  }
  pclose(pipe);
  return sizes;
}

TEST(ViewableDocumentTest, PageSizesOfAPdfAgreeWithPdfinfo) {
  {
    const std::string path = std::string(TQ_CONTROL_FIXTURE_DIR) + "/rects.pdf";
    const auto expected = PdfinfoSizes(path);
    // Guards the indexing below, and also stops the test when pdfinfo could not be run and the
    // list came back empty.
    ASSERT_EQ(expected.size(), 3u);
    Platform::CRuntimePtr<ViewableDocument> document = Testing::OpenViewable(path);
    ASSERT_EQ(document->GetPageCount(), 3);
    for (int32_t page = 0; page < 3; ++page) {
      double w = 0, h = 0;
      document->GetPageSize(page, w, h);
      // pdfinfo prints rounded figures, so a hundredth of a point is left for the difference.
      EXPECT_NEAR(w, expected[page].first, 0.01) << page;
      EXPECT_NEAR(h, expected[page].second, 0.01) << page;
    }
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// Records what the stack tells its owner.
struct RecordingOwner final : TQ::Viewer::IUndoStackOwner {
  void OnUndoEvent(uint32_t action) override { actions.push_back(action); }
  std::vector<uint32_t> actions;
};

TEST(UndoStackTest, ForwardsToTheEngineStack) {
  {
    // Owner, engine, face: they are destroyed in reverse, so the face goes before the engine stack
    // it forwards to, and the engine before the owner it points to.
    RecordingOwner owner;
    TQ::Viewer::CUndoStack engine(&owner);
    Platform::CRuntimePtr<UndoStack> stack = Platform::NewRtObject<UndoStack>(&engine);
    // The engine caps the limit: 5000 is not refused but reads back as 1000.
    stack->SetLimit(5000);
    EXPECT_EQ(stack->GetLimit(), 1000);
    EXPECT_EQ(stack->GetUndoCount(), 0);
    // On an empty stack undo and redo answer false and do not raise.
    EXPECT_FALSE(stack->Undo(1));
    EXPECT_FALSE(stack->Redo());
    EXPECT_FALSE(stack->IsTransactionOpen());
    {
      Platform::CRuntimePtr<UndoTransaction> open = stack->BeginTransaction();
      ASSERT_TRUE(open);
      EXPECT_TRUE(stack->IsTransactionOpen());
      // Every call hands out a new wrapper.
      Platform::CRuntimePtr<UndoTransaction> second = stack->BeginTransaction();
      // Both wrappers are held at this point, so different addresses prove two objects and not one
      // address used again.
      EXPECT_NE(open.Get(), second.Get());
    }
    // Releasing the last wrapper ends the engine transaction.
    EXPECT_FALSE(stack->IsTransactionOpen());
    // With a limit of 0 no transaction can be opened, and the answer is a null wrapper.
    stack->SetLimit(0);
    EXPECT_FALSE(stack->BeginTransaction());
    stack->Clear();
    EXPECT_EQ(stack->GetRedoCount(), 0);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(UndoStackTest, AFaceThatOutlivesTheStackRaisesInvalidUse) {
  {
    // Declared outside the block of the engine stack so that the face lives on after it.
    Platform::CRuntimePtr<UndoStack> stack;
    {
      TQ::Viewer::CUndoStack engine(nullptr);
      stack = Platform::NewRtObject<UndoStack>(&engine);
    }
    // The engine stack has been destroyed by now. The face must notice this without touching it,
    // and it answers 0x80074008, not the object-closed code of a closed document.
    EXPECT_EQ(ResultOf([&] { stack->GetLimit(); }), static_cast<Platform::HResult>(0x80074008u));
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// The strip's owner: a document of five pages that records the selection changes.
struct FiveThumbs final : TQ::Viewer::IViewerThumbsOwner {
  uint32_t GetPageCount() override { return 5; }
  void OnThumbsSelectionChanged() override { ++changes; }
  int changes = 0;
};

TEST(ViewerThumbsTest, ForwardsMarksColourAndValues) {
  {
    FiveThumbs owner;
    TQ::Viewer::CViewerThumbs engine(&owner);
    Platform::CRuntimePtr<ViewerThumbs> thumbs = Platform::NewRtObject<ViewerThumbs>(&engine);
    EXPECT_FALSE(thumbs->GetMultiMark());
    EXPECT_TRUE(thumbs->GetMarkOnPress());
    thumbs->SetMultiMark(true);
    // Pages 3 and 1 both lie within the owner's five pages, and multi-marking is already on, so
    // both marks count.
    thumbs->MarkPage(3, true);
    thumbs->MarkPage(1, true);
    EXPECT_EQ(thumbs->GetMarkedCount(), 2);
    // Two marks have the positions 0 and 1, so 2 is the first beyond them. The refusal is
    // 0x80074003 here, while a bad page of the document gives 0x80074007.
    EXPECT_EQ(ResultOf([&] { thumbs->GetMarkedPage(2); }), static_cast<Platform::HResult>(0x80074003u));
    EXPECT_EQ(ResultOf([&] { thumbs->GetMarkedPage(-1); }), static_cast<Platform::HResult>(0x80074003u));
    // Three different channel values, so that a swap of channels would show in the values read
    // back.
    Platform::CRuntimePtr<tq_color_i_rgb> colour = tq_color_i_rgb::Create(10, 200, 30);
    thumbs->SetMarkColor(colour.Get());
    Platform::CRuntimePtr<tq_color_i_rgb> back = thumbs->GetMarkColor();
    EXPECT_NE(back.Get(), colour.Get());
    EXPECT_EQ(back->GetR(), 10);
    EXPECT_EQ(back->GetG(), 200);
    EXPECT_EQ(back->GetB(), 30);
    // The mark colour of the face is kept as the engine's frame colour, tagged as 8-bit RGB.
    EXPECT_EQ(engine.GetFrameColor().tag, ColorTagRGB8);
    EXPECT_EQ(ResultOf([&] { thumbs->SetMarkColor(nullptr); }), static_cast<Platform::HResult>(0x80074007u));
    // The three numbered values land in the engine's frame width, label font size and label mode.
    // Their values all differ, so crossed forwarding would be seen.
    thumbs->SetThumbValue1(3);
    thumbs->SetThumbValue2(11);
    thumbs->SetThumbValue3(2);
    EXPECT_EQ(engine.GetFrameWidth(), 3u);
    EXPECT_EQ(engine.GetLabelFontSize(), 11u);
    EXPECT_EQ(engine.GetLabelMode(), 2);
    EXPECT_EQ(thumbs->GetThumbValue3(), 2);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

}  // namespace
}  // namespace TQ::UWP::Viewer
