// Line painting into a real rich content: alignment, justification gaps, decorations and the
// page break that leaves a line for the next page.

#include "engine/xhtml/layout/line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/place_context.h"
#include "tests/xhtml/layout/layout_test_support.h"

namespace TQ::XHTML {
namespace {

using Testing::ChildStyle;
using Testing::RootStyle;

// The parts of a painted run that the tests compare. The adjustment is in thousandths of the font
// size and a negative value moves the run right, so −1000 at 12 pt is a shift of 12 pt.
struct TextRun {
  std::string text;
  float adjustment;
};

// Walks the linked runs from the first to the last. The cast is unchecked, so the object must be a
// text object. Every UTF-16 unit is cut to one char, which keeps ASCII and would mangle other
// characters, so the expected runs have to be ASCII.
std::vector<TextRun> RunsOf(Content::IRichObject* object) {
  std::vector<TextRun> runs;
  auto* text = static_cast<Content::IRichTextEx*>(object);
  for (Content::ISubText* run = text->GetFirstRun(); run; run = run->GetNext()) {
    WString characters;
    run->GetText(characters);
    runs.push_back({std::string(characters.begin(), characters.end()), run->GetAdjustment()});
  }
  return runs;
}

// Paints into one page per test. What earlier cases painted stays in the group, so a test notes
// the count before it paints and looks at the objects from that index on; a fixed index would find
// the output of an older case.
class LinePainting : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    // The collection is kept as a plain pointer beside the page reference, so it must not be used
    // once `page` is replaced or released.
    group = page->GetRootCollection();
  }

  // A line of one text item in `style` at (0, top), 100 pt available and `used` pt used.
  ISmartPtr<CXHTMLLine> MakeLine(const WString& text, IStyle* style, double used, double top = 0) {
    // The line is 100 pt wide and starts at 0. Ascent 9 and descent 3 make 12 pt of text; the 14.4
    // pt line height adds 1.2 pt above and 1.2 pt below it.
    auto line = MakeRef<CXHTMLLine>(100.0, 0.0);
    line->AddTextItem(text, style, nullptr, used, 9, 3, 0, 0, FragmentSingle);
    // The height grows with the items, so the box is set after the text has been added.
    line->SetBox(HtmlBox{0, top, 100, line->GetHeight()});
    return line;
  }

  // Returns the state of the line and hands back in breakY where the page has to break; for a
  // painted line the tests expect the 0 they start it with. pageRect is read at the call, so a
  // test can shorten the page beforehand. The bottom that the line reports is dropped.
  int32_t Paint(CXHTMLLine* line, double& breakY) {
    double bottom = 0;
    return line->Paint(group, tq_point(0, 0), 100, pageRect, locale.Get(), &layouter, breakY, bottom);
  }

  // Members are destroyed in reverse order, so the page reference goes before the holder that made
  // the page.
  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> page;
  Content::IRichCollectionEx* group = nullptr;
  // As large as the page itself. Tests about page breaks replace it with a shorter one, which is
  // enough to make a line wait.
  tq_rect pageRect{0, 0, 612, 792};
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  Testing::CRecordingLayouter layouter;
  ISmartPtr<IStyle> root = RootStyle();
};

// Of 100 pt, 60 are used. Centring moves the run by 20 pt, an adjustment of about −1666.67, and
// right alignment by 40 pt, about −3333.33.
TEST_F(LinePainting, TheFirstRunCarriesTheAlignmentOfTheBlock) {
  struct Case {
    const char* name;
    const char* block;
    bool wrapped;
    float adjustment;
  } cases[] = {
      {"left", "display: block; text-align: left", false, 0},
      // Free room 40 pt at 12 pt: half of it, in thousandths of the size, moves the run right.
      {"centre", "display: block; text-align: center", false, -1000.0f * 20 / 12},
      {"right", "display: block; text-align: right", false, -1000.0f * 40 / 12},
      {"a last line under justify stays left", "display: block; text-align: justify", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStyle> block = ChildStyle(root.Get(), c.block);
    ISmartPtr<IStyle> span = ChildStyle(block.Get(), "");
    ISmartPtr<CXHTMLLine> line = MakeLine(u"abc", span.Get(), 60);
    // No row sets the flag, so the justified block is painted as a last line and its run keeps an
    // adjustment of 0.
    line->endedByWrap = c.wrapped ? 1 : 0;
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
    ASSERT_EQ(group->GetCount(), before + 1);
    Content::IRichObject* text = group->GetAt(before);
    // RunsOf casts without a check, so the type is asserted first and a mismatch ends the test
    // here.
    ASSERT_EQ(text->GetType(), Content::RichObjectText);
    const std::vector<TextRun> runs = RunsOf(text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].adjustment, c.adjustment, 1e-3);
    // The runs stand on the baseline: the line's top plus its ascent.
    tq_matrix matrix;
    // The box starts at 0, so the vertical offset is the ascent alone: 9 + 1.2 = 10.2.
    text->GetMatrix(matrix);
    EXPECT_DOUBLE_EQ(matrix.f, line->ascent);
  }
}

// An adjustment moves whatever follows it in the text object, so the shift of one run has to be
// undone on the next: "b" goes 5 pt right with about −416.67, and "c" takes the 5 pt back with
// about +416.67 and stands where it would have stood without the offset.
TEST_F(LinePainting, ARelativelyPositionedRunMovesWithinTheLinesText) {
  ISmartPtr<IStyle> moved = ChildStyle(root.Get(), "position: relative; left: 5pt; top: 2pt");
  // The run and style indexes used below follow the order of these three calls: "a" is 0, the
  // moved "b" is 1 and "c" is 2.
  auto line = MakeRef<CXHTMLLine>(100.0, 0.0);
  line->AddTextItem(u"a", root.Get(), nullptr, 10, 9, 3, 0, 0, FragmentSingle);
  line->AddTextItem(u"b", moved.Get(), nullptr, 10, 9, 3, 0, 0, FragmentSingle);
  line->AddTextItem(u"c", root.Get(), nullptr, 10, 9, 3, 0, 0, FragmentSingle);
  line->SetBox(HtmlBox{0, 0, 100, line->GetHeight()});
  const uint32_t before = group->GetCount();
  double breakY = 0;
  Paint(line.Get(), breakY);
  auto* text = static_cast<Content::IRichTextEx*>(group->GetAt(before));
  const std::vector<TextRun> runs = RunsOf(text);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NEAR(runs[1].adjustment, -1000.0 * 5 / 12, 1e-3);
  EXPECT_NEAR(runs[2].adjustment, 1000.0 * 5 / 12, 1e-3);
  // 2 pt down is a rise of −2.
  EXPECT_DOUBLE_EQ(text->GetStyleAt(1)->GetRise(), -2);
  // The rise is back at 0 for "c", so the vertical offset does not carry over to the rest of the
  // line either.
  EXPECT_DOUBLE_EQ(text->GetStyleAt(2)->GetRise(), 0);
}

// A gap splits the text into runs, and its share is put on the run that follows it. For "aa bb cc"
// the free 20 pt make 10 pt for each of two gaps, so " bb" and " cc" both carry −1000 · 10 / 12,
// about −833.33.
TEST_F(LinePainting, AJustifiedLineSharesItsFreeRoomAmongItsGaps) {
  ISmartPtr<IStyle> block = ChildStyle(root.Get(), "display: block; text-align: justify");
  ISmartPtr<IStyle> span = ChildStyle(block.Get(), "");
  struct Case {
    const char* name;
    const char16_t* text;
    std::vector<std::string> runs;
    double extra;
  } cases[] = {
      // Gaps before the two spaces: 20 pt free, 10 pt each.
      {"between words", u"aa bb cc", {"aa", " bb", " cc"}, 10},
      // A hyphen-minus between letters is a gap after it; one that ends the line is none.
      {"after a hyphen inside, not at the end", u"aa-bb cc-", {"aa-", "bb", " cc-"}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CXHTMLLine> line = MakeLine(c.text, span.Get(), 80);
    // Marks the line as closed by the width. Left at 0 it would count as a last line, which keeps
    // its spacing and is not split at its gaps.
    line->endedByWrap = 1;
    const uint32_t before = group->GetCount();
    double breakY = 0;
    Paint(line.Get(), breakY);
    const std::vector<TextRun> runs = RunsOf(group->GetAt(before));
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i]);
      // No gap comes before the first run, and a justified line is not shifted as a whole, so that
      // run stays at 0.
      EXPECT_NEAR(runs[i].adjustment, i == 0 ? 0 : -1000 * c.extra / 12, 1e-3);
    }
  }
}

TEST_F(LinePainting, UnderlinesAreAPenOfAtwelfthOfTheSizeAndSkipLoneSpaces) {
  struct Case {
    const char* name;
    const char* css;
    const char16_t* text;
    size_t vectors;
    double pen;
  } cases[] = {
      {"12 pt text has a 1 pt underline", "text-decoration: underline", u" ab ", 1, 1},
      {"24 pt struck text has a 2 pt line", "text-decoration: line-through; font-size: 24pt", u"ab", 1, 2},
      {"a run of spaces alone gets none", "text-decoration: underline", u"   ", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStyle> style = ChildStyle(root.Get(), c.css);
    // The used width is 30 in the 24 pt row too. The expected pen comes from the size in the
    // style, 24 / 12 = 2, and not from the measures of the item.
    ISmartPtr<CXHTMLLine> line = MakeLine(c.text, style.Get(), 30);
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
    // The text object may land in the same group, so decorations are counted by their type and not
    // by how far the count rose. For the row of spaces the count has to stay 0, and its pen width
    // is then never compared.
    size_t vectors = 0;
    for (uint32_t i = before; i < group->GetCount(); ++i) {
      Content::IRichObject* object = group->GetAt(i);
      if (object->GetType() != Content::RichObjectVector) continue;
      ++vectors;
      EXPECT_DOUBLE_EQ(static_cast<Content::IRichVectorEx*>(object)->GetPen()->GetWidth(), c.pen);
    }
    EXPECT_EQ(vectors, c.vectors);
  }
}

// A font family that cannot be found must not cost the reader the text: the line still reports
// that it is done and adds one object with a single run.
TEST_F(LinePainting, AFamilyTheMachineLacksStillPaintsItsText) {
  ISmartPtr<IStyle> style = ChildStyle(root.Get(), "font-family: NoSuchFamilyAnywhere");
  ISmartPtr<CXHTMLLine> line = MakeLine(u"ab", style.Get(), 20);
  const uint32_t before = group->GetCount();
  double breakY = 0;
  EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
  ASSERT_EQ(group->GetCount(), before + 1);
  EXPECT_EQ(RunsOf(group->GetAt(before)).size(), 1u);
}

TEST_F(LinePainting, ALineBelowAUsedPageWaitsForTheNextOne) {
  // The page now ends at 100. A 14.4 pt line at 50 ends at 64.4 and fits; at 90 it would end at
  // 104.4 and crosses the bottom.
  pageRect = tq_rect(0, 0, 612, 100);
  struct Case {
    const char* name;
    double top;
    bool used;
    int32_t state;
    double breakY;
  } cases[] = {
      {"inside the page", 50, true, OutputDone, 0},
      {"across the bottom of a used page", 90, true, OutputNothing, 90},
      {"across the bottom of an empty page", 90, false, OutputDone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two rows at top 90 differ in this flag alone. On an empty page the line is painted
    // although it overflows, since the next page would offer no more room and the line could go on
    // waiting without end.
    layouter.used = c.used;
    ISmartPtr<CXHTMLLine> line = MakeLine(u"ab", root.Get(), 20, c.top);
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), c.state);
    // The state is kept on the line as well as returned, so the two must agree.
    EXPECT_EQ(line->GetState(), c.state);
    // A waiting line reports its own top, 90, and not the page bottom at 100, so nothing of the
    // line falls before the break.
    EXPECT_DOUBLE_EQ(breakY, c.breakY);
    EXPECT_EQ(group->GetCount() - before, c.state == OutputDone ? 1u : 0u);
    // What was painted is released; what waits stays.
    EXPECT_EQ(line->GetItems().At(0) == nullptr, c.state == OutputDone);
  }
}

// A float reaches below its line by its own height: when that would run past the bottom of a used
// page, the whole line waits for the next page, the text beside the float included.
TEST_F(LinePainting, AFloatRunningPastAUsedPageTakesItsLineToTheNextPage) {
  // With the bottom at 100, a 60 pt float at top 30 ends at 90 and fits, while one at top 50 would
  // end at 110.
  pageRect = tq_rect(0, 0, 612, 100);
  ISmartPtr<IStyle> left = ChildStyle(root.Get(), "float: left");
  struct Case {
    const char* name;
    double top;
    bool used;
    bool context;
    int32_t state;
    double breakY;
  } cases[] = {
      {"a picture inside the page", 30, true, false, OutputDone, 0},
      {"a picture across the bottom of a used page", 50, true, false, OutputNothing, 50},
      {"a picture across the bottom of an empty page", 50, false, false, OutputDone, 0},
      {"a box across the bottom of a used page", 50, true, true, OutputNothing, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layouter.used = c.used;
    // A float 60 pt tall on a line of 12 pt: only the float reaches the page bottom at top 50.
    auto line = MakeRef<CXHTMLLine>(100.0, 0.0);
    auto image = MakeRef<Testing::CTestImage>(40.0, 60.0);
    ISmartPtr<CXHTMLPlaceContext> box;
    // A box brings its float along in the style its context was made with, as AddContext takes no
    // style; a picture gets it from the style passed to AddImage.
    if (c.context) {
      ISmartPtr<IStyle> floated = ChildStyle(root.Get(), "float: left; width: 40pt");
      box = MakeRef<CXHTMLPlaceContext>(100.0, floated.Get(), nullptr);
      // The context holds no text, so its height comes from the 60 given here, and the box reaches
      // as low as the picture does.
      box->NewLine(true, 60);
      tq_size size(0, 0);
      box->Finish(size);
      // If the box were not 60 pt tall, its row would no longer test the same overflow as the
      // pictures, so the test stops.
      ASSERT_DOUBLE_EQ(size.height, 60);
      line->AddContext(box.Get(), nullptr, size.width, size.height);
    } else {
      line->AddImage(image.Get(), left.Get(), nullptr, 40, 60);
    }
    line->AddTextItem(u"ab", root.Get(), nullptr, 20, 9, 3, 0, 0, FragmentSingle);
    line->SetBox(HtmlBox{0, c.top, 100, line->GetHeight()});
    // Guards the setup: the line by itself must end above the page bottom, at 50 + 14.4 = 64.4 at
    // the lowest. Otherwise the line would wait on its own account and the float would prove
    // nothing.
    ASSERT_LT(c.top + line->GetHeight(), pageRect.height);
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), c.state);
    EXPECT_DOUBLE_EQ(breakY, c.breakY);
    // Float and text share one outcome. Item 0 is the float and item 1 the text; either both have
    // been painted and released or both are still there for the next page.
    const bool waits = c.state == OutputNothing;
    EXPECT_EQ(group->GetCount() == before, waits);
    EXPECT_EQ(line->GetItems().At(0) != nullptr, waits);
    EXPECT_EQ(line->GetItems().At(1) != nullptr, waits);
  }
}

// The classes the breaker sees: break-after characters, spaces, everything else.
TEST(LineBreakClasses, BracketsSeparatorsAndSpacesAreToldApart) {
  // Without a locale the closing brackets in the table still allow a break after them, but '-',
  // '+', ',' and '/' count as ordinary characters and a tab counts as a space.
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  struct Case {
    char16_t c;
    int32_t withLocale;
    int32_t withoutLocale;
  } cases[] = {
      {u')', BreakAfter, BreakAfter},    {u']', BreakAfter, BreakAfter}, {u'>', BreakAfter, BreakAfter},
      {u'}', BreakAfter, BreakAfter},    {u'-', BreakAfter, BreakNone},  {u'+', BreakAfter, BreakNone},
      {u',', BreakAfter, BreakNone},     {u'/', BreakAfter, BreakNone},  {u'\t', BreakAfter, BreakSpace},
      {u' ', BreakSpace, BreakSpace},    {u'a', BreakNone, BreakNone},   {u'(', BreakNone, BreakNone},
      {u'\u00E9', BreakNone, BreakNone},
  };
  // Asked again, and of another locale, the kept classes of ASCII stay the locale's.
  ISmartPtr<OS::CSysLocale> other = MakeRef<OS::CSysLocale>();
  // The first locale is asked twice and then a second one. The calls with a null locale in between
  // show that classes kept for a locale do not leak into the answers given without one.
  for (OS::CSysLocale* asked : {locale.Get(), locale.Get(), other.Get()}) {
    for (const Case& c : cases) {
      // The cast makes the trace show the character code as a number, which also works for the tab
      // and the accented letter.
      SCOPED_TRACE(static_cast<int>(c.c));
      EXPECT_EQ(GetBreakClass(asked, c.c), c.withLocale);
      EXPECT_EQ(GetBreakClass(nullptr, c.c), c.withoutLocale);
    }
  }
}

// Two fragments may join when nothing between them would be lost. "ab" of 20 pt and "c" of 10 pt
// become "abc" of 30 pt; a change of style or anchor, an offset at the seam or an embedded object
// keeps them apart.
TEST(Fragments, MergeOnlyTextOfOneStyleAndAnchorWithoutOffsetsBetween) {
  ISmartPtr<IStyle> root = RootStyle();
  ISmartPtr<IStyle> other = ChildStyle(root.Get(), "color: red");
  auto link = MakeRef<CAnchor>(WString(), WString(u"#x"), nullptr);
  auto image = MakeRef<Testing::CTestImage>(5.0, 5.0);
  struct Case {
    const char* name;
    IStyle* nextStyle;
    CAnchor* nextAnchor;
    float trailing;
    float nextLeading;
    bool objects;
    bool merges;
  } cases[] = {
      {"same style and anchor", root.Get(), nullptr, 0, 0, false, true},
      {"another style", other.Get(), nullptr, 0, 0, false, false},
      {"another anchor", root.Get(), link.Get(), 0, 0, false, false},
      {"a trailing offset before the next", root.Get(), nullptr, 2, 0, false, false},
      {"a leading offset on the next", root.Get(), nullptr, 0, 2, false, false},
      {"two images stay two", root.Get(), nullptr, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fragments get the same image in the last row, so even one shared object must not be
    // folded into a single fragment.
    IRefObject* object = c.objects ? image.Get() : nullptr;
    auto a =
        MakeRef<CContentFragment>(WString(u"ab"), object, 20.0, 0.0, root.Get(), nullptr, FragmentStartEdge);
    auto b = MakeRef<CContentFragment>(WString(u"c"), object, 10.0, 0.0, c.nextStyle, c.nextAnchor,
                                       FragmentEndEdge);
    // The trailing offset of the first fragment and the leading offset of the second are the two
    // that lie at the seam; the outer ones stay 0 and play no part.
    a->SetOffsets(0, c.trailing);
    b->SetOffsets(c.nextLeading, 0);
    EXPECT_EQ(a->Merge(*b), c.merges);
    EXPECT_EQ(a->text == u"abc", c.merges);
    // A refused merge must leave the first fragment untouched: text "ab", width 20 and its start
    // edge.
    EXPECT_DOUBLE_EQ(a->width, c.merges ? 30 : 20);
    // After a merge the fragment covers both a start edge and an end edge, which gives the flag
    // value FragmentObject.
    EXPECT_EQ(a->flags, c.merges ? uint32_t(FragmentObject) : uint32_t(FragmentStartEdge));
  }
}

// The text alone gives an ascent of 10.2 and 4.2 pt below the baseline. A 20 pt picture on the
// baseline lifts the ascent to 20 and the height to 20 + 4.2 = 24.2, while "top" and "middle"
// raise the height to 20 and leave the baseline at 10.2.
TEST(LineItems, ObjectsRaiseTheLineByTheirVerticalAlignment) {
  ISmartPtr<IStyle> root = RootStyle();
  // A text item of ascent 9 and descent 3 on a 14.4 pt line: ascent 9 + 2.4 / 2.
  struct Case {
    const char* align;
    double ascent;
    double height;
  } cases[] = {
      {"top", 10.2, 20},       {"middle", 10.2, 20},  {"baseline", 20, 14.4 - 10.2 + 20},
      {"text-bottom", 16, 20}, {"super", 10.2, 14.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    ISmartPtr<IStyle> style = ChildStyle(root.Get(), std::string("vertical-align: ") + c.align);
    auto line = MakeRef<CXHTMLLine>(100.0, 0.0);
    line->AddTextItem(u"a", root.Get(), nullptr, 10, 9, 3, 0, 0, FragmentSingle);
    auto image = MakeRef<Testing::CTestImage>(30.0, 20.0);
    line->AddImage(image.Get(), style.Get(), nullptr, 30, 20);
    EXPECT_NEAR(line->ascent, c.ascent, 1e-5);
    EXPECT_NEAR(line->height, c.height, 1e-5);
    // The vertical alignment has no effect across the line: 10 pt of text and 30 pt of picture are
    // used in every row.
    EXPECT_DOUBLE_EQ(line->usedWidth, 40);
  }
}

// Floats take room from the line without being part of its text flow. The left one moves the start
// from 10 to 10 + 40 = 50, and together they cut the free width to 300 − 40 − 50 = 210, yet
// usedWidth stays 0.
TEST(LineItems, ALineOfFloatsOnlyIsAsTallAsItsTallestFloat) {
  ISmartPtr<IStyle> root = RootStyle();
  ISmartPtr<IStyle> left = ChildStyle(root.Get(), "float: left");
  ISmartPtr<IStyle> right = ChildStyle(root.Get(), "float: right");
  auto line = MakeRef<CXHTMLLine>(300.0, 10.0);
  auto a = MakeRef<Testing::CTestImage>(40.0, 30.0);
  auto b = MakeRef<Testing::CTestImage>(50.0, 70.0);
  line->AddImage(a.Get(), left.Get(), nullptr, 40, 30);
  line->AddImage(b.Get(), right.Get(), nullptr, 50, 70);
  EXPECT_DOUBLE_EQ(line->GetHeight(), 70);
  EXPECT_DOUBLE_EQ(line->usedWidth, 0);
  // With true as its argument the width takes in the floats, 40 + 50, although usedWidth leaves
  // them out.
  EXPECT_DOUBLE_EQ(line->GetWidth(true), 90);
  EXPECT_DOUBLE_EQ(line->startX, 50);
  EXPECT_DOUBLE_EQ(line->available, 210);
  EXPECT_FALSE(line->hasContent);
  // The right float stands at the right end of what the left one left free.
  EXPECT_DOUBLE_EQ(static_cast<CXHTMLImageItem*>(line->GetItems().At(1))->floatX, 50 + 260 - 50);
}

// A drawing given a box of another aspect ratio keeps its own and is centred in the box.
class DrawingImage final : public CRefCounter<IXHTMLImage> {
 public:
  // Keeps a counted reference to the drawing, so the content lives at least as long as the image.
  explicit DrawingImage(Content::IRichContentEx* content) : m_content(content) {}
  int32_t GetType() const override { return kObjectType; }
  bool IsValid() override { return true; }
  // Being a vector and having no bitmap, the image leaves its content as the one source to paint
  // from.
  bool IsVector() override { return true; }
  // The natural size equals the page made for the drawing in the test below, so the scale follows
  // from the box alone.
  tq_size GetSize() override { return tq_size(50, 100); }
  Content::ISharedBitmap* GetBitmap() override { return nullptr; }
  Content::IRichContentEx* GetContent() override { return m_content.Get(); }

 private:
  ISmartPtr<Content::IRichContentEx> m_content;
};

TEST_F(LinePainting, ADrawingKeepsItsRatioCentredInItsBox) {
  ISmartPtr<Content::IRichContentEx> drawing = holder.AddPage(50, 100, 0);
  auto image = MakeRef<DrawingImage>(drawing.Get());
  ISmartPtr<IStyle> style = ChildStyle(root.Get(), "vertical-align: top");
  auto line = MakeRef<CXHTMLLine>(300.0, 0.0);
  // The box is 200 × 100 for a drawing of 50 × 100, so the height is the tighter side and sets the
  // scale.
  line->AddImage(image.Get(), style.Get(), nullptr, 200, 100);
  line->SetBox(HtmlBox{0, 10, 300, line->GetHeight()});
  const uint32_t before = group->GetCount();
  double breakY = 0;
  EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
  ASSERT_EQ(group->GetCount(), before + 1);
  Content::IRichObject* composite = group->GetAt(before);
  // The drawing is placed as one composite with a matrix of its own, and the checks below read
  // scale and position from that matrix.
  EXPECT_EQ(composite->GetType(), Content::RichObjectComposite);
  tq_matrix matrix;
  composite->GetMatrix(matrix);
  // Scale min(200 / 50, 100 / 100) = 1; 150 pt of the box's width are left, half on each side.
  EXPECT_DOUBLE_EQ(matrix.a, 1);
  EXPECT_DOUBLE_EQ(matrix.d, 1);
  EXPECT_DOUBLE_EQ(matrix.e, 75);
  // The scaled drawing fills the full 100 pt of the height, so nothing is left to centre and its
  // top is that of the line, 10.
  EXPECT_DOUBLE_EQ(matrix.f, 10);
}

TEST_F(LinePainting, ARuleTallerThanThePageIsPaintedOnlyWhenItsLineStartsThePage) {
  ISmartPtr<IStyle> rule = ChildStyle(root.Get(), "width: 50pt; height: 150pt");
  // The page starts at 20 and not at 0, so the row that is painted shows that the line's top is
  // compared with the top of the page. From there the 150 pt rule runs to 170, past the bottom at
  // 120; at top 40 it waits for a page it can start.
  pageRect = tq_rect(0, 20, 612, 100);
  struct Case {
    double top;
    int32_t state;
  } cases[] = {{20, OutputDone}, {40, OutputNothing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    auto line = MakeRef<CXHTMLLine>(100.0, 0.0);
    line->AddRule(rule.Get(), 100);
    // The width comes from the style, 50 pt, and not from the 100 passed to AddRule.
    EXPECT_DOUBLE_EQ(line->usedWidth, 50);
    line->SetBox(HtmlBox{0, c.top, 100, line->GetHeight()});
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), c.state);
  }
}

// An inline-block on the baseline: the line's baseline and the block's last baseline meet, and
// the block's content is painted inside its edges.
TEST_F(LinePainting, AnInlineBlockSharesTheBaselineOfItsLastLine) {
  ISmartPtr<IStyle> box =
      ChildStyle(root.Get(), "display: inline-block; padding-left: 4pt; padding-top: 3pt");
  auto nested = MakeRef<CXHTMLPlaceContext>(200.0, box.Get(), nullptr);
  // Every text is flushed by force as soon as it is added, which closes its line, so the block
  // ends up with two lines and not with "onetwo" on one.
  for (const char16_t* text : {u"one", u"two"}) {
    tq_vector<ISmartPtr<CContentFragment>> list;
    Testing::AppendText(list, text, 10, box.Get());
    nested->FlushFragments(locale.Get(), true, true, &list);
  }
  tq_size size(0, 0);
  // Finish arranges the lines and yields the outer size, so it has to run before the baseline is
  // read and before the context is added to a line.
  nested->Finish(size);
  const double baseline = nested->GetRootBlock()->GetBaseline();
  // Fragments without a font centre their line box: the second line's baseline is 7.2 pt down.
  EXPECT_NEAR(baseline, 14.4 + 7.2, 1e-5);

  auto line = MakeRef<CXHTMLLine>(300.0, 0.0);
  line->AddTextItem(u"ab", root.Get(), nullptr, 20, 9, 3, 0, 0, FragmentSingle);
  line->AddContext(nested.Get(), nullptr, size.width, size.height);
  // The block reaches 21.6 pt above the shared baseline and the text 10.2 pt, so the block sets
  // the ascent of the line.
  EXPECT_NEAR(line->ascent, baseline, 1e-5);
  EXPECT_DOUBLE_EQ(line->usedWidth, 20 + size.width);
  line->SetBox(HtmlBox{0, 0, 300, line->GetHeight()});
  const uint32_t before = group->GetCount();
  double breakY = 0;
  EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
  // The text comes first and the block second, which is why the group is looked up at before + 1.
  ASSERT_EQ(group->GetCount(), before + 2);
  Content::IRichObject* inner = group->GetAt(before + 1);
  ASSERT_EQ(inner->GetType(), Content::RichObjectGroup);
  tq_matrix matrix;
  inner->GetMatrix(matrix);
  // After the 20 pt of text, inside the padding; its top on the line's baseline less the block's.
  EXPECT_NEAR(matrix.e, 20 + 4, 1e-9);
  // The ascent equals the block's baseline, so the difference is 0 and the padding-top of 3 pt is
  // what remains.
  EXPECT_NEAR(matrix.f, line->ascent - baseline + 3, 1e-5);
  Content::IRichCollectionEx* children = static_cast<Content::IRichGroupEx*>(inner)->GetChildren();
  EXPECT_EQ(children->GetCount(), 2u);  // the two lines of the inline-block
}

// Text after an inline-block goes into a text object of its own behind the block's objects, so
// that the group (and the text read from it) follows the line's order; it starts where the pen
// stands after the block, and a justified line still moves it, and the block, by the gaps before.
TEST_F(LinePainting, TextAfterAnInlineBlockFollowsItInTheGroup) {
  ISmartPtr<IStyle> block = ChildStyle(root.Get(), "display: block; text-align: justify");
  ISmartPtr<IStyle> span = ChildStyle(block.Get(), "");
  ISmartPtr<IStyle> box = ChildStyle(span.Get(), "display: inline-block");
  struct Case {
    const char* name;
    bool wrapped;
    double extra;  // each gap's share of the free room
  } cases[] = {
      {"a last line keeps its spacing", false, 0},
      {"a wrapped line shares 20 pt between two gaps", true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, because a painted line releases its items and a finished context
    // has already been arranged.
    auto nested = MakeRef<CXHTMLPlaceContext>(200.0, box.Get(), nullptr);
    tq_vector<ISmartPtr<CContentFragment>> list;
    Testing::AppendText(list, u"mid", 10, box.Get());
    nested->FlushFragments(locale.Get(), true, true, &list);
    tq_size size(0, 0);
    nested->Finish(size);
    // The two texts use 30 pt each and the block uses its own width, so 20 pt stay free whatever
    // that width is.
    auto line = MakeRef<CXHTMLLine>(80.0 + size.width, 0.0);
    line->AddTextItem(u"aa bb", span.Get(), nullptr, 30, 9, 3, 0, 0, FragmentSingle);
    line->AddContext(nested.Get(), nullptr, size.width, size.height);
    line->AddTextItem(u"cc dd", span.Get(), nullptr, 30, 9, 3, 0, 0, FragmentSingle);
    line->endedByWrap = c.wrapped ? 1 : 0;
    line->SetBox(HtmlBox{0, 0, 80 + size.width, line->GetHeight()});
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
    // Text, block, text: a single text object for both halves would put "cc dd" ahead of the block
    // in the group.
    ASSERT_EQ(group->GetCount(), before + 3);
    ASSERT_EQ(group->GetAt(before)->GetType(), Content::RichObjectText);
    ASSERT_EQ(group->GetAt(before + 1)->GetType(), Content::RichObjectGroup);
    ASSERT_EQ(group->GetAt(before + 2)->GetType(), Content::RichObjectText);
    tq_matrix inner, after;
    group->GetAt(before + 1)->GetMatrix(inner);
    group->GetAt(before + 2)->GetMatrix(after);
    // One gap, the space in "aa bb", lies before the block and moves it by 10 pt when the line is
    // wrapped. The gap in "cc dd" comes later, so it shifts neither the block nor the start of the
    // second text.
    EXPECT_NEAR(inner.e, 30 + c.extra, 1e-6);
    EXPECT_NEAR(after.e, 30 + size.width + c.extra, 1e-6);
    const std::vector<TextRun> first = RunsOf(group->GetAt(before));
    const std::vector<TextRun> second = RunsOf(group->GetAt(before + 2));
    // A wrapped line is split at its gap into "cc" and " dd"; a last line has no gap to widen and
    // keeps "cc dd" as one run.
    ASSERT_EQ(second.size(), c.wrapped ? 2u : 1u);
    EXPECT_EQ(second[0].text, c.wrapped ? "cc" : "cc dd");
    // The matrix already carries the 10 pt gained before the block, so an adjustment here as well
    // would count them twice.
    EXPECT_NEAR(second[0].adjustment, 0, 1e-3);
    if (c.wrapped) {
      EXPECT_EQ(second[1].text, " dd");
      EXPECT_NEAR(second[1].adjustment, -1000 * c.extra / 12, 1e-3);
      ASSERT_EQ(first.size(), 2u);
      EXPECT_NEAR(first[1].adjustment, -1000 * c.extra / 12, 1e-3);
    }
  }
}

}  // namespace
}  // namespace TQ::XHTML
