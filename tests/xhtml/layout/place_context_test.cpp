// Place contexts: breaking fragments into lines, float bands, nested blocks and the measures of a
// finished context. Fragments carry fixed widths, so no font is measured.

#include "engine/xhtml/layout/place_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/line.h"
#include "tests/xhtml/layout/layout_test_support.h"

namespace TQ::XHTML {
namespace {

using Testing::AppendText;
using Testing::ChildStyle;
using Testing::Narrow;
using Testing::RootStyle;

// A copy of the values of one line, so tests can compare lines without walking the block tree.
struct LineView {
  std::string text;
  size_t items = 0;
  double startX = 0;
  double available = 0;
  double used = 0;
  bool wrapped = false;
};

// Gathers the lines depth first, so those of nested blocks appear in document order between their
// neighbours. Empty slots and lines without items are passed over, which means that an index in
// the result is not an index among the children of a block.
void CollectLines(CXHTMLBlock* block, std::vector<LineView>& out) {
  CXHTMLVector& children = block->GetChildren();
  for (size_t i = 0; i < children.Size(); ++i) {
    IHTMLObject* child = children.At(i);
    if (!child) continue;
    if (child->GetLayoutKind() == LayoutBlock) {
      CollectLines(static_cast<CXHTMLBlock*>(child), out);
      continue;
    }
    if (child->GetLayoutKind() != LayoutLine) continue;
    auto* line = static_cast<CXHTMLLine*>(child);
    if (line->GetItems().Empty()) continue;
    LineView view;
    view.items = line->GetItems().Size();
    view.startX = line->startX;
    view.available = line->available;
    view.used = line->usedWidth;
    view.wrapped = line->endedByWrap != 0;
    for (size_t k = 0; k < line->GetItems().Size(); ++k) {
      IHTMLObject* item = line->GetItems().At(k);
      // An item slot may be null, as painting releases items, so it is tested before its kind is
      // read.
      if (item && item->GetLayoutKind() == LayoutTextItem)
        view.text += Narrow(static_cast<CXHTMLTextItem*>(item)->text);
      if (item && item->GetLayoutKind() == LayoutImageItem) view.text += "[img]";
    }
    out.push_back(view);
  }
}

// Leaves the fragments waiting in the context. Passing a list to FlushFragments instead adds and
// breaks them in one call, so tests about pending text need this way in.
void Feed(CXHTMLPlaceContext* context, std::u16string_view text, double advance, IStyle* style) {
  tq_vector<ISmartPtr<CContentFragment>> list;
  AppendText(list, text, advance, style);
  for (auto& fragment : list) context->AppendFragment(fragment.Get());
}

std::vector<LineView> Lines(CXHTMLPlaceContext* context) {
  std::vector<LineView> out;
  CollectLines(context->GetRootBlock(), out);
  return out;
}

// The `pre` style differs from the root in its white-space alone, so the rows of preformatted text
// show the effect of that property.
class PlaceContexts : public ::testing::Test {
 protected:
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  ISmartPtr<IStyle> root = RootStyle();
  ISmartPtr<IStyle> pre = ChildStyle(root.Get(), "white-space: pre");
};

// Each character is 10 pt wide; the context is 100 pt wide.
TEST_F(PlaceContexts, LinesBreakAtSpacesAndAfterSeparatorsAndInsideOverlongWords) {
  // Ten characters fill a line. In "aaaa bbbb cccc" the first nine take 90 pt and the third word
  // would end at 140, so the line breaks at the space before it. The 23 letters without a break
  // are cut after 10, 10 and 3.
  struct Case {
    const char* name;
    std::u16string text;
    bool preformatted;
    std::vector<std::string> lines;
  } cases[] = {
      {"at the space before the word that does not fit", u"aaaa bbbb cccc", false, {"aaaa bbbb", "cccc"}},
      {"spaces at the break are dropped from both lines", u"aaaaaaaa   bbbb", false, {"aaaaaaaa", "bbbb"}},
      {"after a hyphen-minus between letters", u"aaaaaaa-bbbb", false, {"aaaaaaa-", "bbbb"}},
      {"after a closing parenthesis", u"(aaaaaa)bbbb", false, {"(aaaaaa)", "bbbb"}},
      {"a word longer than the line after its last fitting character",
       u"abcdefghijklmnopqrstuvw",
       false,
       {"abcdefghij", "klmnopqrst", "uvw"}},
      {"preformatted text keeps the spaces that start its next line",
       u"aaaaaaaaaa  bb",
       true,
       {"aaaaaaaaaa", "  bb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = MakeRef<CXHTMLPlaceContext>(100.0, root.Get(), nullptr);
    tq_vector<ISmartPtr<CContentFragment>> list;
    AppendText(list, c.text, 10, c.preformatted ? pre.Get() : root.Get());
    EXPECT_TRUE(context->FlushFragments(locale.Get(), true, true, &list));
    // The flush takes the fragments out of the list it is given, so the same list could be filled
    // again.
    EXPECT_TRUE(list.empty());
    const std::vector<LineView> lines = Lines(context.Get());
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i]) << "line " << i;
      // Runs of one style on a line are one item.
      EXPECT_EQ(lines[i].items, 1u) << "line " << i;
      // Only lines closed by the width are justified later; the last one was closed by force.
      EXPECT_EQ(lines[i].wrapped, i + 1 < lines.size()) << "line " << i;
    }
  }
}

// A 150 pt character fits no line of 100 pt. It has to be placed all the same, or the breaking
// would never move on, and "ab" then starts a new line because nothing is left beside it.
TEST_F(PlaceContexts, ACharacterWiderThanTheLineStandsAloneAndOverflows) {
  auto context = MakeRef<CXHTMLPlaceContext>(100.0, root.Get(), nullptr);
  tq_vector<ISmartPtr<CContentFragment>> list;
  AppendText(list, u"W", 150, root.Get());
  AppendText(list, u"ab", 10, root.Get());
  context->FlushFragments(locale.Get(), true, true, &list);
  const std::vector<LineView> lines = Lines(context.Get());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "W");
  EXPECT_DOUBLE_EQ(lines[0].used, 150);
  EXPECT_EQ(lines[1].text, "ab");
}

// Text arrives in pieces, so a flush without force may not close a line that still has room: the
// next piece could continue it. Fragments hold one character each here, hence the 8 pending for
// "abc def ".
TEST_F(PlaceContexts, WithoutForceFittingFragmentsWaitForMoreText) {
  auto context = MakeRef<CXHTMLPlaceContext>(100.0, root.Get(), nullptr);
  // The space at the end stays: the next word comes with the next text.
  Feed(context.Get(), u"abc def ", 10, root.Get());
  EXPECT_TRUE(context->FlushFragments(locale.Get(), false, true));
  EXPECT_EQ(context->GetPending().size(), 8u);
  EXPECT_TRUE(Lines(context.Get()).empty());

  // More text that no longer fits: the full line goes out, the rest keeps waiting.
  Feed(context.Get(), u"ghij klm", 10, root.Get());
  // Now 16 characters wait and need 160 pt. "abc def" goes out as 70 pt, the space at the break is
  // dropped, and the 80 pt of "ghij klm" fit and wait again.
  context->FlushFragments(locale.Get(), false, true);
  std::vector<LineView> lines = Lines(context.Get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "abc def");
  EXPECT_TRUE(lines[0].wrapped);
  EXPECT_EQ(context->GetPending().size(), 8u);  // "ghij klm"

  context->FlushFragments(locale.Get(), true, true);
  lines = Lines(context.Get());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "ghij klm");
  // This line was closed by force and not by the width, so it must not be justified later.
  EXPECT_FALSE(lines[1].wrapped);
  // With nothing left to place, even a forced flush returns false.
  EXPECT_FALSE(context->FlushFragments(locale.Get(), true, true));
}

TEST_F(PlaceContexts, TextBesideALeftFloatStartsRightOfItAndReturnsToTheMarginBelowIt) {
  ISmartPtr<IStyle> floating = ChildStyle(root.Get(), "float: left");
  auto context = MakeRef<CXHTMLPlaceContext>(500.0, root.Get(), nullptr);
  auto image = MakeRef<Testing::CTestImage>(200.0, 40.0);
  // The float is added before the text, so the first line already starts beside it and holds the
  // image as an item.
  context->AddImage(image.Get(), floating.Get(), nullptr, tq_size(200, 40));
  // Words of 240 pt: one fits beside the float (300 pt), two at the margin (500 pt).
  std::u16string text;
  // A word has 24 letters, 240 pt. Two with a space need 490 pt: too much for the 300 pt beside
  // the float, but within the 500 pt at the margin.
  for (int i = 0; i < 6; ++i) text += u"aaaaaaaaaaaaaaaaaaaaaaaa ";
  Feed(context.Get(), text, 10, root.Get());
  context->FlushFragments(locale.Get(), true, true);
  const std::vector<LineView> lines = Lines(context.Get());
  // Three lines of one word stand beside the float; the remaining three words take at least two
  // lines below it.
  ASSERT_GE(lines.size(), 5u);
  // Lines are 14.4 pt high: those starting at 0, 14.4 and 28.8 stand beside the 40 pt float.
  EXPECT_EQ(lines[0].text, "[img]aaaaaaaaaaaaaaaaaaaaaaaa");
  EXPECT_DOUBLE_EQ(lines[0].startX, 200);
  EXPECT_DOUBLE_EQ(lines[0].available, 300);
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(lines[i].startX, 200);
    EXPECT_DOUBLE_EQ(lines[i].available, 300);
    EXPECT_EQ(lines[i].text, "aaaaaaaaaaaaaaaaaaaaaaaa");
  }
  // The fourth line starts at 3 · 14.4 = 43.2, past the float's bottom at 40, so it has the full
  // width again.
  EXPECT_DOUBLE_EQ(lines[3].startX, 0);
  EXPECT_DOUBLE_EQ(lines[3].available, 500);
  EXPECT_EQ(lines[3].text, "aaaaaaaaaaaaaaaaaaaaaaaa aaaaaaaaaaaaaaaaaaaaaaaa");
  EXPECT_DOUBLE_EQ(context->GetFloatBottom(), 40);
  tq_size size(0, 0);
  context->Finish(size);
  // The widest line: 490 pt of text at the margin (the first line is 240 pt beside 200 pt).
  EXPECT_DOUBLE_EQ(size.width, 490);
}

TEST_F(PlaceContexts, ALaterLeftFloatHoldsBackTheBandOfAnEarlierOne) {
  ISmartPtr<IStyle> floating = ChildStyle(root.Get(), "float: left");
  auto context = MakeRef<CXHTMLPlaceContext>(500.0, root.Get(), nullptr);
  context->EnsureLine();
  context->AddFloatBand(floating.Get(), 100, 10);  // ends at 10
  context->AddFloatBand(floating.Get(), 50, 30);   // ends at 30
  // The second left float stands beside the first, so the widths add up: 100 + 50.
  EXPECT_DOUBLE_EQ(context->GetLeftEdge(), 150);
  // The next line starts at 14.4, below the end of the first band at 10 but above that of the
  // second at 30. Dropping the first band now would pull the text under the second float, so both
  // stay, along with the band of the context itself.
  context->NewLine(false, 14.4);
  // The first float has ended but the second still holds the lines in.
  EXPECT_EQ(context->GetBands().size(), 3u);
  EXPECT_DOUBLE_EQ(context->GetLeftEdge(), 150);
  // Two more lines are needed: the first of them starts at 28.8, still above 30, and the second at
  // 43.2, below both floats.
  context->NewLine(false, 14.4);
  context->NewLine(false, 14.4);
  // Both have ended: the later goes first, then the earlier, and the margin is back.
  EXPECT_EQ(context->GetBands().size(), 1u);
  EXPECT_DOUBLE_EQ(context->GetLeftEdge(), 0);
  EXPECT_DOUBLE_EQ(context->GetAvailableWidth(), 500);
}

// Margins that touch count once, at the larger value, so 10 and 20 give 20 in either order. A
// padding or border between them keeps them apart and everything adds up: 10 + 5 + 20 = 35 and 10
// + 2 + 20 = 32.
TEST_F(PlaceContexts, NestedTopMarginsCollapseToTheLargestUnlessAPaddingStopsThem) {
  struct Case {
    const char* name;
    const char* outer;
    const char* inner;
    double lineTop;
  } cases[] = {
      {"the larger inner margin replaces the outer", "margin-top: 10pt", "margin-top: 20pt", 20},
      {"a smaller inner margin adds nothing", "margin-top: 20pt", "margin-top: 10pt", 20},
      {"a padding-top keeps the inner margin inside", "margin-top: 10pt; padding-top: 5pt",
       "margin-top: 20pt", 35},
      {"a border-top keeps the inner margin inside", "margin-top: 10pt; border-top: 2pt solid black",
       "margin-top: 20pt", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStyle> outer = ChildStyle(root.Get(), c.outer);
    ISmartPtr<IStyle> inner = ChildStyle(outer.Get(), c.inner);
    auto context = MakeRef<CXHTMLPlaceContext>(300.0, root.Get(), nullptr);
    // The outer block is pushed first, so the inner one becomes its child, and the two pops below
    // close them from the inside out.
    context->PushBlock(outer.Get(), nullptr);
    context->PushBlock(inner.Get(), nullptr);
    tq_vector<ISmartPtr<CContentFragment>> list;
    AppendText(list, u"ab", 10, inner.Get());
    context->FlushFragments(locale.Get(), true, true, &list);
    context->PopBlock();
    context->PopBlock();
    tq_size size(0, 0);
    // Boxes are read after Finish, since that is where the context is arranged.
    context->Finish(size);
    auto* outerBlock = static_cast<CXHTMLBlock*>(context->GetRootBlock()->GetChildren().At(0));
    auto* innerBlock = static_cast<CXHTMLBlock*>(outerBlock->GetChildren().At(0));
    IHTMLObject* line = innerBlock->GetChildren().At(0);
    ASSERT_EQ(line->GetLayoutKind(), LayoutLine);
    // The line's y includes the offsets of both blocks around it; measured from the inner block
    // alone it could not show the margins.
    EXPECT_DOUBLE_EQ(line->GetBox()->y, c.lineTop);
  }
}

TEST_F(PlaceContexts, ABlockWithAWidthNarrowsItsLinesAndTheFloatsBeforeIt) {
  ISmartPtr<IStyle> floating = ChildStyle(root.Get(), "float: right");
  ISmartPtr<IStyle> narrow = ChildStyle(root.Get(), "width: 120pt; margin-left: 30pt");
  // The right float is 300 pt wide and leaves 0 … 100 of the 400 pt. Inside the block, which spans
  // 30 … 150, the free part is where the two ranges meet: 30 … 100, or 70 pt.
  auto context = MakeRef<CXHTMLPlaceContext>(400.0, root.Get(), nullptr);
  context->EnsureLine();
  context->AddFloatBand(floating.Get(), 300, 100);  // free: 0 … 100
  context->PushBlock(narrow.Get(), nullptr);
  // The block's band is 30 … 150; the float band is clipped to it.
  EXPECT_DOUBLE_EQ(context->GetLeftEdge(), 30);
  EXPECT_DOUBLE_EQ(context->GetAvailableWidth(), 70);
  // Popping the block must bring back the float band as it was before the clipping; otherwise
  // later lines would stay narrowed to the block.
  context->PopBlock();
  // Lines after the block stand beside the float again at full width.
  EXPECT_DOUBLE_EQ(context->GetLeftEdge(), 0);
  EXPECT_DOUBLE_EQ(context->GetAvailableWidth(), 100);
}

// The 400 pt offered are an upper limit here: seven characters need 70 pt, and the outer size adds
// the padding on both sides and the left margin, 84 pt in total. The box of the context keeps the
// 70 pt of content.
TEST_F(PlaceContexts, AShrinkToFitContextTakesItsWidestLineAndItsOwnEdges) {
  ISmartPtr<IStyle> box = ChildStyle(root.Get(), "display: inline-block; padding: 4pt; margin-left: 6pt");
  auto context = MakeRef<CXHTMLPlaceContext>(400.0, box.Get(), nullptr);
  tq_vector<ISmartPtr<CContentFragment>> list;
  AppendText(list, u"abcdefg", 10, box.Get());
  context->FlushFragments(locale.Get(), true, true, &list);
  tq_size size(0, 0);
  context->Finish(size);
  EXPECT_DOUBLE_EQ(size.width, 70 + 4 + 4 + 6);
  EXPECT_NEAR(size.height, 14.4 + 8, 1e-5);
  EXPECT_DOUBLE_EQ(context->GetBox()->width, 70);
}

// The one line ends at 14.4 and the float at 90. A context measured by its lines alone would let
// the float stick out below it.
TEST_F(PlaceContexts, AContextEndingAboveAFloatIsAsTallAsTheFloat) {
  ISmartPtr<IStyle> floating = ChildStyle(root.Get(), "float: left");
  auto context = MakeRef<CXHTMLPlaceContext>(400.0, root.Get(), nullptr);
  auto image = MakeRef<Testing::CTestImage>(50.0, 90.0);
  context->AddImage(image.Get(), floating.Get(), nullptr, tq_size(50, 90));
  Feed(context.Get(), u"ab", 10, root.Get());
  context->FlushFragments(locale.Get(), true, true);
  tq_size size(0, 0);
  context->Finish(size);
  EXPECT_DOUBLE_EQ(size.height, 90);
}

// Marker lines count in the walk's running position but are merged into their items' lines when
// the context is arranged; a float after a list must not make the context taller than the list.
TEST_F(PlaceContexts, AFloatAfterListItemsEndsWhereItsArrangedLineStarts) {
  ISmartPtr<IStyle> floating = ChildStyle(root.Get(), "float: right");
  ISmartPtr<IStyle> item = ChildStyle(root.Get(), "display: list-item");
  auto context = MakeRef<CXHTMLPlaceContext>(400.0, root.Get(), nullptr);
  // Every item gets a marker line and a text line. The walk therefore counts ten lines, 144 pt,
  // while arranging merges them into five, 72 pt. A float bottom left at its walk position would
  // give 144 + 20 = 164 pt in place of 92.
  for (int i = 0; i < 5; ++i) {
    context->PushBlock(item.Get(), nullptr);
    for (const char16_t* text : {u"1.", u"item"}) {
      tq_vector<ISmartPtr<CContentFragment>> list;
      AppendText(list, text, 10, root.Get());
      // The flag sets the marker's fragments apart from the item's text, and the separate flush
      // gives the marker a line of its own to be merged later.
      if (text[0] == u'1')
        for (auto& fragment : list) fragment->flags = FragmentShaped;
      context->FlushFragments(locale.Get(), true, true, &list);
    }
    context->PopBlock();
  }
  auto image = MakeRef<Testing::CTestImage>(50.0, 20.0);
  context->AddImage(image.Get(), floating.Get(), nullptr, tq_size(50, 20));
  context->FlushFragments(locale.Get(), true, true);
  tq_size size(0, 0);
  context->Finish(size);
  // Five arranged lines of 14.4 pt, then the float's line.
  EXPECT_NEAR(size.height, 5 * 14.4 + 20, 1e-4);
  // The reported size and the box of the context have to agree, as the root style adds no edges
  // between them.
  EXPECT_NEAR(context->GetBox()->height, 5 * 14.4 + 20, 1e-4);
}

// Elements of a parsed page, in walk order (open occurrences only).
class ParsedPage {
 public:
  // Parses the text and walks it once. The provider is gone when the constructor returns; the
  // entities stay because the vector holds counted references.
  explicit ParsedPage(const std::string& html) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(html.data(), static_cast<uint32_t>(html.size()));
    // Writing leaves the stream at its end, so it has to go back to the start before it can be
    // parsed.
    stream->Rewind();
    m_document.Parse(stream.Get());
    CGumboProvider provider(m_document.GetRoot(), m_root.Get());
    for (ISmartPtr<CEntity> entity;;) {
      provider.NextEntity(entity);
      if (!entity) break;
      // An element can turn up again when it closes. Keeping just the open occurrence makes the
      // counts in First match the elements of the page.
      if (!entity->IsClosed()) entities.push_back(entity);
    }
  }
  // Finds the entity of a kind after passing over `skip` others of that kind. The decrement sits
  // behind the kind test, so entities of other kinds do not use it up. The result is borrowed from
  // this page and is null when there are too few.
  CEntity* First(int32_t kind, size_t skip = 0) const {
    for (const auto& entity : entities)
      if (entity->GetKind() == kind && skip-- == 0) return entity.Get();
    return nullptr;
  }

  tq_vector<ISmartPtr<CEntity>> entities;

 private:
  CHtmlDocument m_document;
  ISmartPtr<IStyle> m_root = RootStyle();
};

// An id takes precedence over a name, and the attribute that supplies the target is chosen by the
// caller, here href.
TEST(Anchors, NamesAndTargetsComeFromIdNameAndTheLinkAttribute) {
  ParsedPage page(
      "<body><a id=one name=ignored href='#t'>x</a><a name=two href='#u'>y</a><a>z</a><a id=three "
      "href='#v'>w</a></body>");
  struct Case {
    const char* name;
    size_t skip;
    bool nameOnly;
    const char16_t* anchorName;
    const char16_t* target;
  } cases[] = {
      {"the id wins over the name", 0, false, u"one", u"#t"},
      {"the name when there is no id", 1, false, u"two", u"#u"},
      {"nothing at all", 2, false, u"", u""},
      {"only the id when asked for names only", 3, true, u"three", u""},
  };
  auto outer = MakeRef<CAnchor>(WString(u"outer"), WString(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEntity* link = page.First(KindAnchor, c.skip);
    ASSERT_NE(link, nullptr);
    // Asked for the name only, the anchor leaves the target empty although the element has an
    // href, as the fourth row shows.
    auto anchor = MakeRef<CAnchor>(link, WString(u"href"), c.nameOnly, outer.Get());
    EXPECT_EQ(anchor->GetName(), WString(c.anchorName));
    EXPECT_EQ(anchor->GetTarget(), WString(c.target));
    // A name or a target is enough to be valid. The first character of an empty literal is its
    // terminator, 0, so the expression is false just when both strings are empty.
    EXPECT_EQ(anchor->IsValid(), *c.anchorName || *c.target);
    EXPECT_EQ(anchor->GetEnclosing(), outer.Get());
  }
}

TEST_F(PlaceContexts, CellsAndTheBodyApplyNoEdgesOfTheirOwn) {
  ParsedPage page("<body><div>d</div><table><tr><td>c</td><th>h</th></tr></table></body>");
  // The edges add up to 10 + 5 + 2 = 17 pt on each side, which leaves a div 166 of the 200 pt. The
  // same style serves all four rows, so the differences come from the entity alone.
  ISmartPtr<IStyle> edged = ChildStyle(root.Get(), "margin: 10pt; padding: 5pt; border: 2pt solid black");
  struct Case {
    const char* name;
    int32_t kind;
    double left;
    double width;
  } cases[] = {
      {"a div", KindGeneric, 17, 200 - 34},
      {"a td", KindTableCell, 0, 200},
      {"a th", KindTableHeaderCell, 0, 200},
      {"the body", KindBody, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEntity* entity = page.First(c.kind);
    ASSERT_NE(entity, nullptr);
    auto context = MakeRef<CXHTMLPlaceContext>(200.0, edged.Get(), entity);
    EXPECT_DOUBLE_EQ(context->GetLeftEdge(), c.left);
    EXPECT_DOUBLE_EQ(context->GetAvailableWidth(), c.width);
    // A left edge of 0 means the edges were ignored, which has to hold for both kinds of cell and
    // the body, and the root block must report the same.
    EXPECT_EQ(context->GetRootBlock()->HasNoEdges(), c.left == 0);
    EXPECT_EQ(context->GetRootBlock()->IsBody(), c.kind == KindBody);
  }
}

}  // namespace
}  // namespace TQ::XHTML
