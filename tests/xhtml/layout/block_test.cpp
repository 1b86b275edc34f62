// Blocks: outer widths, collapsing margins, list-marker lines, baselines, and painting page by
// page from the resume index without losing or doubling a line.

#include "engine/xhtml/layout/block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/xhtml/layout/line.h"
#include "engine/xhtml/layout/place_context.h"
#include "tests/xhtml/layout/layout_test_support.h"

namespace TQ::XHTML {
namespace {

using Testing::AppendText;
using Testing::ChildStyle;
using Testing::RootStyle;

// Tests that paint do so into `group`, which keeps growing within one test, so they note
// GetCount() before a Paint call and read back from there. Text set through Line() comes out 10 pt
// wide per character and 14.4 pt high per line; nearly every expected number below is built from
// these two.
class Blocks : public ::testing::Test {
 protected:
  // googletest constructs a new fixture for each test, so holder, page and group start out without
  // the objects of another test.
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    group = page->GetRootCollection();
  }

  // One forced line of `text` in the current block of the context.
  void Line(CXHTMLPlaceContext* context, std::u16string_view text, uint32_t flags = FragmentSingle) {
    tq_vector<ISmartPtr<CContentFragment>> list;
    AppendText(list, text, 10, root.Get());
    // The flags must be on the fragments before the flush, because the flush turns the list into a
    // line. FragmentShaped here is what makes a line a marker line in the marker test; the default
    // gives an ordinary line.
    for (auto& fragment : list) fragment->flags = flags;
    context->FlushFragments(locale.Get(), true, true, &list);
  }

  // The texts of the text objects painted since `from`.
  std::vector<std::string> Painted(uint32_t from) {
    std::vector<std::string> out;
    for (uint32_t i = from; i < group->GetCount(); ++i) {
      Content::IRichObject* object = group->GetAt(i);
      // Backgrounds and borders land in the same group, so they are passed over and the result
      // holds just the texts, in painting order.
      if (object->GetType() != Content::RichObjectText) continue;
      ISmartPtr<IStr> text = static_cast<Content::IRichTextEx*>(object)->GetText();
      // A text object without a string yields an empty entry instead of being dropped, so it still
      // shows up as a difference in the comparison.
      const std::u16string_view view = text ? text->GetText() : std::u16string_view();
      // Each UTF-16 unit is narrowed to one char. That is exact for ASCII, which is what these
      // tests set; other characters would be mangled.
      out.emplace_back(view.begin(), view.end());
    }
    return out;
  }

  // Declared before `page`, so it is destroyed after it.
  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> page;
  // A raw pointer taken from `page` in SetUp; it is usable only while `page` is held.
  Content::IRichCollectionEx* group = nullptr;
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  // Its `used` flag carries over from one Paint call to the next, so a test that starts a new,
  // empty page has to clear it by hand.
  Testing::CRecordingLayouter layouter;
  ISmartPtr<IStyle> root = RootStyle();
};

// Edges count towards the outer width: 100 of width, 2 of border and 3 of padding make 105. With
// an auto width they are taken off the 300 first and added back, 300 - 15 + 15, so the result
// stays 300.
TEST_F(Blocks, OuterWidthFollowsWidthLimitsAndEdges) {
  struct Case {
    const char* css;
    double outer;
  } cases[] = {
      {"margin-left: 10pt; padding-right: 5pt", 300},  // auto: the reference less the edges, plus them
      {"width: 5pt", 10},                              // never below 10
      {"width: 200pt; max-width: 150pt", 150},
      {"width: 100pt; min-width: 120pt", 120},
      {"width: 100pt; border-left: 2pt solid black; padding-left: 3pt", 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    ISmartPtr<IStyle> style = ChildStyle(root.Get(), c.css);
    auto block = MakeRef<CXHTMLBlock>(style.Get(), 0.0, 300.0, false, false, nullptr);
    EXPECT_DOUBLE_EQ(block->GetOuterWidth(300), c.outer);
  }
}

// A margin has no position of its own until something follows it, so the test measures it by the
// top of the next line. Collapsed, the two margins give max(10, 30) and the line starts at 44.4;
// with the padding between them they add up with it to 56.4.
TEST_F(Blocks, TheLastChildsBottomMarginCollapsesThroughUnlessABottomEdgeStopsIt) {
  struct Case {
    const char* name;
    const char* outer;
    double nextLineTop;
  } cases[] = {
      // Inner line 0 … 14.4, then max(10, 30).
      {"collapses with the block's own", "margin-bottom: 10pt", 14.4 + 30},
      // The padding keeps the inner 30 inside; the outer 10 follows the padding.
      {"stopped by a padding-bottom", "margin-bottom: 10pt; padding-bottom: 2pt", 14.4 + 30 + 2 + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStyle> outer = ChildStyle(root.Get(), c.outer);
    ISmartPtr<IStyle> inner = ChildStyle(outer.Get(), "margin-bottom: 30pt");
    auto context = MakeRef<CXHTMLPlaceContext>(300.0, root.Get(), nullptr);
    // The inner style is a child of the outer one, so the blocks are pushed in that order. Both
    // must be popped before "after" is set, or that line would land inside a block instead of
    // beside it.
    context->PushBlock(outer.Get(), nullptr);
    context->PushBlock(inner.Get(), nullptr);
    Line(context.Get(), u"in");
    context->PopBlock();
    context->PopBlock();
    Line(context.Get(), u"after");
    tq_size size(0, 0);
    context->Finish(size);
    CXHTMLVector& children = context->GetRootBlock()->GetChildren();
    // The outer block and the line after it; the inner block is a child of the outer one and does
    // not count here.
    ASSERT_EQ(children.Size(), 2u);
    ASSERT_EQ(children.At(1)->GetLayoutKind(), LayoutLine);
    EXPECT_NEAR(children.At(1)->GetBox()->y, c.nextLineTop, 1e-5);
  }
}

// A marker joins what follows it only when it is the first thing in its block. With two markers,
// "1." stays alone because another marker follows, and "2." stays alone because it is no longer
// first, so together with "item" the root has three children.
TEST_F(Blocks, AMarkerLineFirstInItsBlockJoinsTheLineOrBlockAfterIt) {
  ISmartPtr<IStyle> paragraph = ChildStyle(root.Get(), "display: block");
  struct Case {
    const char* name;
    bool paragraphAfter;
    bool secondMarker;
    size_t rootChildren;
  } cases[] = {
      {"merged into the next line", false, false, 1},
      {"moved into the next block and merged there", true, false, 1},
      {"followed by another marker it stays alone", false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = MakeRef<CXHTMLPlaceContext>(300.0, root.Get(), nullptr);
    Line(context.Get(), u"1.", FragmentShaped);
    if (c.secondMarker) Line(context.Get(), u"2.", FragmentShaped);
    if (c.paragraphAfter) context->PushBlock(paragraph.Get(), nullptr);
    Line(context.Get(), u"item");
    if (c.paragraphAfter) context->PopBlock();
    tq_size size(0, 0);
    context->Finish(size);
    CXHTMLVector& children = context->GetRootBlock()->GetChildren();
    ASSERT_EQ(children.Size(), c.rootChildren);
    IHTMLObject* first = children.At(0);
    // The marker was set in the root before the paragraph was opened, yet the root ends up with
    // the paragraph alone: the marker line has moved inside it, and the merged line is found one
    // level down.
    if (c.paragraphAfter) {
      ASSERT_EQ(first->GetLayoutKind(), LayoutBlock);
      CXHTMLVector& inner = static_cast<CXHTMLBlock*>(first)->GetChildren();
      ASSERT_EQ(inner.Size(), 1u);
      first = inner.At(0);
    }
    ASSERT_EQ(first->GetLayoutKind(), LayoutLine);
    auto* line = static_cast<CXHTMLLine*>(first);
    if (c.secondMarker) {
      // An unmerged marker holds just its own text, so the item checks below do not apply to it.
      EXPECT_TRUE(line->IsMarkerLine());
      continue;
    }
    ASSERT_EQ(line->GetItems().Size(), 2u);
    // The marker's item stands before the text it was merged with and keeps its flag, so it can
    // still be told apart. The width covers both: 2 characters and 4 characters at 10 pt make 60.
    EXPECT_EQ(static_cast<CXHTMLTextItem*>(line->GetItems().At(0))->flags, FragmentShaped);
    EXPECT_DOUBLE_EQ(line->usedWidth, 60);
  }
}

// The way down to the baseline is the paragraph's top margin of 6, the first line of 14.4 and the
// ascent of the second line. The 6 counts because the margin stays inside the inline-block instead
// of moving out through its top.
TEST_F(Blocks, AnInlineBlockHasTheBaselineOfItsLastLineCountedFromItsTop) {
  ISmartPtr<IStyle> box = ChildStyle(root.Get(), "display: inline-block");
  ISmartPtr<IStyle> paragraph = ChildStyle(box.Get(), "display: block; margin-top: 6pt");
  auto context = MakeRef<CXHTMLPlaceContext>(300.0, box.Get(), nullptr);
  context->PushBlock(paragraph.Get(), nullptr);
  Line(context.Get(), u"one");
  Line(context.Get(), u"two");
  context->PopBlock();
  tq_size size(0, 0);
  context->Finish(size);
  auto* block = static_cast<CXHTMLBlock*>(context->GetRootBlock()->GetChildren().At(0));
  auto* last = static_cast<CXHTMLLine*>(block->GetChildren().At(1));
  EXPECT_NEAR(context->GetRootBlock()->GetBaseline(), 6 + 14.4 + last->ascent, 1e-5);
}

// The context opens with 300 pt, but a float takes the width of its content, 4 characters at 10
// pt. The line was made while 300 was available and sits one block down, so the new width has to
// reach it through the paragraph.
TEST_F(Blocks, ShrinkingNarrowsTheLinesOfNestedBlocks) {
  ISmartPtr<IStyle> box = ChildStyle(root.Get(), "float: left");
  ISmartPtr<IStyle> paragraph = ChildStyle(box.Get(), "display: block");
  auto context = MakeRef<CXHTMLPlaceContext>(300.0, box.Get(), nullptr);
  context->PushBlock(paragraph.Get(), nullptr);
  Line(context.Get(), u"abcd");
  context->PopBlock();
  tq_size size(0, 0);
  context->Finish(size);
  EXPECT_DOUBLE_EQ(size.width, 40);
  auto* block = static_cast<CXHTMLBlock*>(context->GetRootBlock()->GetChildren().At(0));
  EXPECT_DOUBLE_EQ(static_cast<CXHTMLLine*>(block->GetChildren().At(0))->available, 40);
}

TEST_F(Blocks, PaintingOverTwoPagesResumesAtTheFirstUnpaintedLine) {
  auto context = MakeRef<CXHTMLPlaceContext>(300.0, root.Get(), nullptr);
  for (char16_t c = u'0'; c <= u'9'; ++c) {
    // The array has no terminating zero, so the length of 5 is passed to the view explicitly.
    const char16_t text[] = {u'l', u'i', u'n', u'e', c};
    Line(context.Get(), std::u16string_view(text, 5));
  }
  tq_size size(0, 0);
  context->Finish(size);
  CXHTMLBlock* block = context->GetRootBlock();
  // Paint works in the coordinates of the flow, so the block needs its origin before the first
  // page. It is not moved between pages; the page rectangle moves down over it instead.
  block->SetOrigin(tq_point(0, 0));

  // Lines are 14.4 pt high: six fit in 100 pt, the seventh crosses the bottom.
  double breakY = 0, bottom = 0;
  uint32_t from = group->GetCount();
  EXPECT_EQ(block->Paint(tq_rect(0, 0, 300, 100), group, locale.Get(), &layouter, breakY, bottom, true),
            OutputPartial);
  EXPECT_EQ(Painted(from), (std::vector<std::string>{"line0", "line1", "line2", "line3", "line4", "line5"}));
  // The index names the first child still to be painted, here line6. The block keeps it between
  // the calls, which is why the second Paint neither repeats line5 nor skips line6.
  EXPECT_EQ(block->GetResumeIndex(), 6u);
  EXPECT_NEAR(breakY, 6 * 14.4, 1e-5);
  EXPECT_NEAR(bottom, 6 * 14.4, 1e-5);
  EXPECT_EQ(block->GetState(), OutputPartial);

  // The next page starts at the break.
  const double top = breakY;
  breakY = 0;
  from = group->GetCount();
  // The four remaining lines need 57.6 pt of the 100, so this page finishes the block.
  EXPECT_EQ(block->Paint(tq_rect(0, top, 300, 100), group, locale.Get(), &layouter, breakY, bottom, true),
            OutputDone);
  EXPECT_EQ(Painted(from), (std::vector<std::string>{"line6", "line7", "line8", "line9"}));
  EXPECT_EQ(block->GetState(), OutputDone);
}

// Two lines need 28.8 pt and a page has 20, so each page takes one line and the next waits.
// Waiting depends on the page being in use: on an empty page the line has to be painted, or the
// block would never get past it.
TEST_F(Blocks, ALineAcrossThePageBottomWaitsOnceSomethingStandsOnThePage) {
  auto context = MakeRef<CXHTMLPlaceContext>(300.0, root.Get(), nullptr);
  Line(context.Get(), u"tall");
  Line(context.Get(), u"next");
  Line(context.Get(), u"last");
  tq_size size(0, 0);
  context->Finish(size);
  CXHTMLBlock* block = context->GetRootBlock();
  block->SetOrigin(tq_point(0, 0));
  struct Page {
    double top;
    std::vector<std::string> texts;
  } pages[] = {{0, {"tall"}}, {14.4, {"next"}}, {28.8, {"last"}}};
  for (const Page& p : pages) {
    SCOPED_TRACE(p.top);
    // 20 pt pages, each empty when it starts: the line after the first crosses the bottom and waits.
    layouter.used = false;
    double breakY = 0, bottom = 0;
    const uint32_t from = group->GetCount();
    block->Paint(tq_rect(0, p.top, 300, 20), group, locale.Get(), &layouter, breakY, bottom, true);
    EXPECT_EQ(Painted(from), p.texts);
    // Painting the first line must mark the page as used; that mark is what holds back the line
    // after it.
    EXPECT_TRUE(layouter.used);
  }
  // The states of the single pages are not compared, but after the third page the block must have
  // nothing left.
  EXPECT_EQ(block->GetState(), OutputDone);
}

TEST_F(Blocks, ABlockEntirelyBelowThePageAnswersNothingAndLowersTheBreak) {
  ISmartPtr<IStyle> low =
      ChildStyle(root.Get(), "display: block; margin-top: 150pt; border-top: 3pt solid black");
  auto context = MakeRef<CXHTMLPlaceContext>(300.0, root.Get(), nullptr);
  context->PushBlock(low.Get(), nullptr);
  Line(context.Get(), u"low");
  context->PopBlock();
  tq_size size(0, 0);
  context->Finish(size);
  CXHTMLBlock* block = context->GetRootBlock();
  block->SetOrigin(tq_point(0, 0));
  // The break starts far below the expected place, so the test can see that Paint lowers it even
  // though it paints nothing.
  double breakY = 500, bottom = 0;
  const uint32_t from = group->GetCount();
  EXPECT_EQ(block->Paint(tq_rect(0, 0, 300, 100), group, locale.Get(), &layouter, breakY, bottom, true),
            OutputNothing);
  // The child's padding box starts below its border: the break is at the border's top.
  auto* child = block->GetChildren().At(0);
  EXPECT_NEAR(breakY, child->GetBox()->y - 3, 1e-5);
  EXPECT_TRUE(Painted(from).empty());
}

// Both kinds of forced break end the page at the same place, after A at 14.4, so the two cases
// share their expectations for the second page. A break after the last block has nothing to push
// on, so the block is done on the first page and no empty page follows.
TEST_F(Blocks, InTheBodyPageBreaksBeforeAndAfterEndThePage) {
  ISmartPtr<IStyle> plain = ChildStyle(root.Get(), "display: block");
  ISmartPtr<IStyle> before = ChildStyle(root.Get(), "display: block; page-break-before: always");
  ISmartPtr<IStyle> after = ChildStyle(root.Get(), "display: block; page-break-after: always");
  struct Case {
    const char* name;
    IStyle* styles[3];
    std::vector<std::string> first;
  } cases[] = {
      {"before the second block", {plain.Get(), before.Get(), plain.Get()}, {"A"}},
      {"after the first block", {after.Get(), plain.Get(), plain.Get()}, {"A"}},
      {"after the last block nothing breaks", {plain.Get(), plain.Get(), after.Get()}, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = MakeRef<CXHTMLBlock>(root.Get(), 0.0, 300.0, true, true, nullptr);
    const char16_t* texts[] = {u"A", u"B", u"C"};
    for (int i = 0; i < 3; ++i) {
      auto child = MakeRef<CXHTMLBlock>(c.styles[i], 0.0, 300.0, false, true, nullptr);
      auto line = MakeRef<CXHTMLLine>(300.0, 0.0);
      line->AddTextItem(texts[i], root.Get(), nullptr, 10, 9, 3, 0, 0, FragmentSingle);
      child->GetChildren().Append(line.Get());
      body->GetChildren().Append(child.Get());
    }
    double pending = 0;
    tq_rect rect(0, 0, 0, 0);
    // The tree is put together by hand here, without a place context whose Finish would lay it
    // out, so Arrange has to run before the painting.
    body->Arrange(tq_point(0, 0), pending, rect);
    body->SetOrigin(tq_point(0, 0));

    // The page counts as used from the start, so a break before a block has a page to end.
    layouter.used = true;
    double breakY = 0, bottom = 0;
    uint32_t from = group->GetCount();
    const int32_t state =
        body->Paint(tq_rect(0, 0, 300, 700), group, locale.Get(), &layouter, breakY, bottom, true);
    EXPECT_EQ(Painted(from), c.first);
    if (c.first.size() == 3) {
      EXPECT_EQ(state, OutputDone);
      continue;
    }
    EXPECT_EQ(state, OutputPartial);
    EXPECT_NEAR(breakY, 14.4, 1e-5);
    // A new page is empty: the block that waited for it is painted there, then the rest.
    layouter.used = false;
    const double top = breakY;
    breakY = 0;
    from = group->GetCount();
    EXPECT_EQ(body->Paint(tq_rect(0, top, 300, 700), group, locale.Get(), &layouter, breakY, bottom, true),
              OutputDone);
    EXPECT_EQ(Painted(from), (std::vector<std::string>{"B", "C"}));
  }
}

// The front end lets 512 elements be open at once: blocks nested that deep arrange and paint.
TEST_F(Blocks, BlocksNestedAsDeepAsTheFrontEndAllowsArrangeAndPaint) {
  // Left padding does not separate top margins, so the 512 margins of 1 pt still collapse. The
  // padding itself adds up to 256 pt, which leaves 344 of the 600 for a text of 40.
  ISmartPtr<IStyle> nested = ChildStyle(root.Get(), "display: block; margin-top: 1pt; padding-left: 0.5pt");
  auto context = MakeRef<CXHTMLPlaceContext>(600.0, root.Get(), nullptr);
  constexpr int kDepth = 512;
  for (int i = 0; i < kDepth; ++i) context->PushBlock(nested.Get(), nullptr);
  Line(context.Get(), u"deep");
  // The pops must match the pushes, so that every nested block is closed before the context
  // finishes.
  for (int i = 0; i < kDepth; ++i) context->PopBlock();
  tq_size size(0, 0);
  context->Finish(size);
  // The top margins collapse to one.
  EXPECT_NEAR(size.height, 1 + 14.4, 1e-5);
  CXHTMLBlock* block = context->GetRootBlock();
  block->SetOrigin(tq_point(0, 0));
  double breakY = 0, bottom = 0;
  const uint32_t from = group->GetCount();
  EXPECT_EQ(block->Paint(tq_rect(0, 0, 600, 700), group, locale.Get(), &layouter, breakY, bottom, true),
            OutputDone);
  EXPECT_EQ(Painted(from), (std::vector<std::string>{"deep"}));
}

}  // namespace
}  // namespace TQ::XHTML
