/*
 * Checks how taps, modifiers and direct calls change the thumbnail selection, which page serves as
 * the anchor for ranges, and how often the owner is told. A table runs tap sequences on fresh
 * objects, while the second test follows one object through a chain of calls whose order matters.
 */
#include "engine/viewer/viewer_thumbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"

namespace TQ::Viewer {
namespace {

using ::TQ::Testing::ErrorOf;

constexpr uint32_t kCtrl = ThumbsModifierControl;
constexpr uint32_t kShift = ThumbsModifierShift;

// Twelve pages make 11 the last valid index. The counter shows whether calls that change nothing
// stay silent.
class COwner final : public IViewerThumbsOwner {
 public:
  uint32_t GetPageCount() override { return 12; }
  void OnThumbsSelectionChanged() override { ++changes; }
  int changes = 0;
};

// Keeps the order in which the selection lists its pages, so the comparisons also check that it is
// ascending: taps on 5, 2, 9 must give 2, 5, 9.
std::vector<uint32_t> Selection(CViewerThumbs& thumbs) {
  std::vector<uint32_t> pages;
  for (uint32_t i = 0; i < thumbs.GetSelectedCount(); ++i) pages.push_back(thumbs.GetSelectedPage(i));
  return pages;
}

TEST(ViewerThumbs, TapsWithModifiers) {
  struct Tap {
    uint32_t page;
    uint32_t modifiers;
  };
  // The anchor is the last page tapped without Shift taking effect, even if that tap deselected
  // it: Control on 5, 2, 9 and 5 again leaves {2, 9} with anchor 5. A Shift range replaces the one
  // before, so 4, Shift 7, Shift 1 ends as 1 to 4.
  struct Case {
    const char* name;
    bool multi;
    std::vector<Tap> taps;
    std::vector<uint32_t> selection;
    int32_t anchor;
    int changes;
  } cases[] = {
      {"single select: the same page twice", false, {{3, 0}, {3, 0}}, {3}, 3, 1},
      {"single select ignores Control", false, {{3, 0}, {5, kCtrl}}, {5}, 5, 2},
      {"Control toggles", true, {{5, kCtrl}, {2, kCtrl}, {9, kCtrl}}, {2, 5, 9}, 9, 3},
      {"Control again deselects", true, {{5, kCtrl}, {2, kCtrl}, {9, kCtrl}, {5, kCtrl}}, {2, 9}, 5, 4},
      {"Shift selects the range from the anchor", true, {{4, 0}, {7, kShift}}, {4, 5, 6, 7}, 4, 2},
      {"and the anchor stays", true, {{4, 0}, {7, kShift}, {1, kShift}}, {1, 2, 3, 4}, 4, 3},
      {"Shift on the anchor is a plain tap", true, {{4, 0}, {7, kShift}, {4, kShift}}, {4}, 4, 3},
      {"Shift without an anchor is a plain tap", true, {{6, kShift}}, {6}, 6, 1},
      {"Shift and Control together are a plain tap",
       true,
       {{2, kCtrl}, {8, kCtrl}, {5, kCtrl | kShift}},
       {5},
       5,
       3},
      {"a plain tap replaces a selection", true, {{2, kCtrl}, {8, kCtrl}, {8, 0}}, {8}, 8, 3},
      {"pages out of range are passed over", true, {{2, 0}, {12, 0}, {0xFFFFFFFF, kCtrl}}, {2}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COwner owner;
    CViewerThumbs thumbs(&owner);
    // Set before the taps, since changing the mode empties the selection and forgets the anchor.
    thumbs.SetMultiSelect(c.multi);
    for (const Tap& tap : c.taps) thumbs.OnPageTap(tap.page, tap.modifiers);
    EXPECT_EQ(Selection(thumbs), c.selection);
    EXPECT_EQ(thumbs.GetAnchorPage(), c.anchor);
    EXPECT_EQ(owner.changes, c.changes);
    // Asks for each page separately, so that the list and the lookup can't disagree unnoticed.
    for (uint32_t page = 0; page < 12; ++page) {
      const bool listed = std::find(c.selection.begin(), c.selection.end(), page) != c.selection.end();
      EXPECT_EQ(thumbs.IsPageSelected(page), listed) << page;
    }
  }
}

TEST(ViewerThumbs, SelectPageAndModeChanges) {
  COwner owner;
  CViewerThumbs thumbs(&owner);
  thumbs.SelectPage(4, false);  // not selected, single select: nothing
  EXPECT_EQ(owner.changes, 0);
  thumbs.SelectPage(4, true);
  thumbs.SelectPage(4, true);
  thumbs.SelectPage(6, true);
  EXPECT_EQ(Selection(thumbs), std::vector<uint32_t>{6});
  EXPECT_EQ(owner.changes, 2);
  // SelectPage rejects a page past the end with an error, where a tap on one is ignored.
  EXPECT_EQ(ErrorOf([&] { thumbs.SelectPage(12, true); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { thumbs.GetSelectedPage(1); }), ErrorOutOfRange);
  EXPECT_EQ(Selection(thumbs), std::vector<uint32_t>{6});
  // 0xFFFFFFFF means no page: it empties the selection, whether the flag is true or, as further
  // down, false.
  thumbs.SelectPage(0xFFFFFFFF, true);
  EXPECT_EQ(thumbs.GetSelectedCount(), 0u);
  EXPECT_EQ(owner.changes, 3);

  thumbs.OnPageTap(3, 0);
  thumbs.SetMultiSelect(true);  // empties and forgets the anchor
  EXPECT_EQ(thumbs.GetSelectedCount(), 0u);
  EXPECT_EQ(thumbs.GetAnchorPage(), -1);
  thumbs.SelectPage(9, true);
  thumbs.SelectPage(1, true);
  thumbs.SelectPage(5, true);
  thumbs.SelectPage(5, true);  // already: nothing
  EXPECT_EQ(Selection(thumbs), (std::vector<uint32_t>{1, 5, 9}));
  EXPECT_EQ(thumbs.GetAnchorPage(), -1);  // SelectPage leaves the anchor alone
  const int before = owner.changes;
  thumbs.SelectPage(0xFFFFFFFF, false);
  EXPECT_EQ(thumbs.GetSelectedCount(), 0u);
  EXPECT_EQ(owner.changes, before + 1);
  thumbs.ClearSelection();  // already empty: nothing sent
  EXPECT_EQ(owner.changes, before + 1);

  ColorRecord red{};
  red.tag = ColorTagRGB8;
  red.data[0] = 255;
  thumbs.SetFrameColor(red);
  EXPECT_EQ(thumbs.GetFrameColor().tag, ColorTagRGB8);
  EXPECT_EQ(thumbs.GetFrameColor().data[0], 255);
  // Neither value was set here, so these are the defaults.
  EXPECT_EQ(thumbs.GetFrameWidth(), 4u);
  EXPECT_EQ(thumbs.GetLabelFontSize(), 12u);
  EXPECT_TRUE(thumbs.GetSelectOnTap());
}

}  // namespace
}  // namespace TQ::Viewer
