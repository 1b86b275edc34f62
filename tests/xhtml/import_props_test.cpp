/*
 * Checks the page geometry and default text properties that CImportProps supplies to an import.
 * The layout, the column gap and the current column act together: SetPageLayout validates and
 * stores the first two and returns to the first column, while ToggleColumn switches the column
 * that the content edges follow. A refused layout must leave that whole state as it was. Each test
 * works on a fresh object, so no state passes between them.
 */
#include "engine/xhtml/import_props.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/engine_error.h"

namespace TQ::XHTML {
namespace {

using Testing::ErrorOf;

TEST(ImportProps, DefaultsToOneColumnOnA4) {
  ISmartPtr<CImportProps> owner = CImportProps::Create();
  CImportProps& props = *owner;
  EXPECT_FALSE(props.HasTwoColumns());
  EXPECT_TRUE(props.IsFirstColumn());
  EXPECT_TRUE(props.IsWrap());
  EXPECT_FALSE(props.IsJustify());
  EXPECT_EQ(props.GetResolution(), 96u);
  EXPECT_EQ(GetRefStringText(props.GetFontName().Get()), WString(u"Arial"));
  EXPECT_DOUBLE_EQ(props.GetFontSize(), 12);
  double lineHeight = 0;
  EXPECT_EQ(props.GetLineHeight(lineHeight), 1);
  EXPECT_DOUBLE_EQ(lineHeight, 1.2);
  EXPECT_EQ(props.GetWeight(), 400);
  // A copy is a plain text style with the settings' text properties.
  ISmartPtr<IRichTextStyleEx> copy = props.Clone();
  EXPECT_EQ(copy->Compare(&props), 0u);
  // With the default layout the single column is as wide as the page and the content as high as
  // the page, so these are the page's own 595.3 by 841.9.
  EXPECT_DOUBLE_EQ(props.GetColumnWidth(), 595.3);
  EXPECT_DOUBLE_EQ(props.GetContentHeight(), 841.9);
  const tq_rect second = props.GetSecondColumnRect();
  EXPECT_EQ(second.width, 0);
  EXPECT_EQ(second.height, 0);
}

TEST(ImportProps, ValidatesLayoutAndKeepsTheOldOneOnError) {
  struct Case {
    PageLayout layout;
    double gap;
    bool accepted;
  };
  // The limits apply to what is left for the content, and reaching them is not enough: 20.5 by
  // 10.5 passes, while 20 or 10 fails. A gap of 2 leaves 21 - 2 = 19 and is refused; a gap of -5
  // leaves the 21 untouched.
  const Case cases[] = {
      {{0, 0, 0, 0, 20.5, 10.5}, -1, true},  {{0, 0, 0, 0, 20, 11}, -1, false},  // width must exceed 20
      {{0, 0, 0, 0, 21, 10}, -1, false},                                         // height must exceed 10
      {{0, 0, 0, 0, 21, 11}, -5, true},  // a negative gap is not subtracted
      {{0, 0, 0, 0, 21, 11}, 2, false},  // a positive one is
      {{-1, 0, 0, 0, 500, 500}, -1, false},  {{0, 0, -0.5, 0, 500, 500}, -1, false},
      {{0, -1, 0, 0, 500, 500}, -1, false},  {{0, 0, 0, -1, 500, 500}, -1, false},
      {{NAN, 0, 0, 0, 500, 500}, -1, false}, {{0, 0, 0, 0, 500, 500}, NAN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout.left << " " << c.layout.width << "x" << c.layout.height
                                    << " gap " << c.gap);
    ISmartPtr<CImportProps> owner = CImportProps::Create();
    CImportProps& props = *owner;
    // Starts from a valid two-column layout standing in its second column, so that an accepted
    // call and a refused one leave visibly different states.
    props.SetPageLayout({10, 20, 30, 40, 400, 600}, 12);
    props.ToggleColumn();
    const EngineErrorCode code = ErrorOf([&] { props.SetPageLayout(c.layout, c.gap); });
    if (c.accepted) {
      EXPECT_EQ(code, 0);
      EXPECT_DOUBLE_EQ(props.GetPageWidth(), c.layout.width);
      EXPECT_TRUE(props.IsFirstColumn());
    } else {
      EXPECT_EQ(code, ErrorInvalidParam);
      EXPECT_DOUBLE_EQ(props.GetPageWidth(), 400);
      EXPECT_DOUBLE_EQ(props.GetTopMargin(), 20);
      EXPECT_DOUBLE_EQ(props.GetColumnGap(), 12);
      EXPECT_FALSE(props.IsFirstColumn());
    }
  }
}

TEST(ImportProps, PlacesTwoColumnsAndFollowsTheNextOne) {
  ISmartPtr<CImportProps> owner = CImportProps::Create();
  CImportProps& props = *owner;
  props.SetPageLayout({36, 50, 36, 60, 612, 792}, 18);
  ASSERT_TRUE(props.HasTwoColumns());
  // The margins and the gap come off the width before it is halved: (612 - 36 - 36 - 18) / 2 =
  // 261. The height is 792 - 50 - 60 = 682.
  EXPECT_DOUBLE_EQ(props.GetColumnWidth(), 261);
  EXPECT_DOUBLE_EQ(props.GetContentHeight(), 682);
  EXPECT_DOUBLE_EQ(props.GetContentLeft(), 36);
  // The right value is an inset from the right page edge, not a coordinate: 612 - 315 = 297, which
  // is where the first column ends (36 + 261).
  EXPECT_DOUBLE_EQ(props.GetContentRight(), 36 + 261 + 18);
  const tq_rect first = props.GetFirstColumnRect();
  EXPECT_DOUBLE_EQ(first.x, 36);
  EXPECT_DOUBLE_EQ(first.y, 50);
  EXPECT_DOUBLE_EQ(first.width, 261);
  const tq_rect second = props.GetSecondColumnRect();
  EXPECT_DOUBLE_EQ(second.x, 315);
  EXPECT_DOUBLE_EQ(second.width, 261);
  EXPECT_DOUBLE_EQ(second.height, 682);

  props.ToggleColumn();
  EXPECT_FALSE(props.IsFirstColumn());
  EXPECT_DOUBLE_EQ(props.GetContentLeft(), 315);
  EXPECT_DOUBLE_EQ(props.GetContentRight(), 36);

  // One column again: the column state no longer moves the content.
  props.SetPageLayout({36, 50, 36, 60, 612, 792}, -1);
  props.ToggleColumn();
  EXPECT_DOUBLE_EQ(props.GetColumnWidth(), 540);
  EXPECT_DOUBLE_EQ(props.GetContentLeft(), 36);
  EXPECT_DOUBLE_EQ(props.GetContentRight(), 36);
}

}  // namespace
}  // namespace TQ::XHTML
