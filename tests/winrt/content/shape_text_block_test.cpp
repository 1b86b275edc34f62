// Text blocks of shapes and cells with their margins and character styles: defaults, the
// alignment and wrap members, runs of styles over the text, shared margins and cloned styles.

#include <gtest/gtest.h>

#include <string>

#include "engine/content/shapes/text_block.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/text_block_impl.h"
#include "tests/winrt/content/shape_test_page.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/content/char_style.h"
#include "tq/uwp/content/margins.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/text_block.h"

namespace TQ::UWP::Testing {
namespace {

using namespace Platform;
using namespace TQ::UWP::Content;

::TQ::Content::ICharStyle* EngineStyle(CharStyle* style) { return style->GetImplementation()->GetStyle(); }

TEST(ShapeTextBlock, NewBlockDefaultsAndPlainMembers) {
  CShapeTestPage page;
  // The rectangle's wrapper is a temporary that goes at the end of this statement; the block
  // wrapper is used on its own from here.
  CRuntimePtr<TextBlock> block = page.Make<ShapeRect>(52)->GetTextBlock();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->GetTextLength(), 0);
  EXPECT_EQ(block->GetText().Length(), 0u);
  EXPECT_TRUE(block->GetWordWrap());
  EXPECT_EQ(block->GetHorizontalAlignment(), 1);
  EXPECT_EQ(block->GetVerticalAlignment(), 1);
  EXPECT_EQ(block->GetTextAngle(), 0);
  CRuntimePtr<Margins> margins = block->GetMargins();
  for (int32_t side : {1, 2, 4, 8}) EXPECT_EQ(margins->GetMargin(side), 3) << side;
  // The getter takes exactly one side. Masks of several sides, such as 3 or 15, are refused along
  // with 0 and unknown bits, although SetMargin accepts a mask.
  for (int32_t side : {0, 3, 15, 16, -1})
    EXPECT_EQ(ResultOf([&] { margins->GetMargin(side); }), Boundary(ErrorInvalidUse)) << side;

  block->PutHorizontalAlignment(3);
  block->PutVerticalAlignment(2);
  block->PutTextAngle(90);
  block->PutWordWrap(false);
  block->PutText(HString(u"Gr\u00fc\u00dfe \U0001F600"));
  EXPECT_EQ(block->GetHorizontalAlignment(), 3);
  EXPECT_EQ(block->GetVerticalAlignment(), 2);
  EXPECT_EQ(block->GetTextAngle(), 90);
  EXPECT_FALSE(block->GetWordWrap());
  EXPECT_EQ(std::u16string_view(block->GetText().Data()), u"Gr\u00fc\u00dfe \U0001F600");
  // The word takes five units, the space one, and the character outside the basic plane a
  // surrogate pair of two: 5 + 1 + 2 = 8.
  EXPECT_EQ(block->GetTextLength(), 8);  // UTF-16 units
  // An empty string clears the text.
  block->PutText(HString());
  EXPECT_EQ(block->GetTextLength(), 0);
  // A new wrapper of the same block sees the same block.
  EXPECT_EQ(page.Make<ShapeRect>(52)->GetTextBlock()->GetTextLength(), 0);
}

TEST(ShapeTextBlock, MarginSidesAndSharing) {
  CShapeTestPage page;
  CRuntimePtr<TextBlock> a = page.Make<ShapeRect>(52)->GetTextBlock();
  CRuntimePtr<TextBlock> b = page.Make<ShapeRect>(52)->GetTextBlock();
  CRuntimePtr<Margins> margins = a->GetMargins();
  // The mask 5 is 1 + 4, so those two sides change and sides 2 and 8 keep the default of 3.
  margins->SetMargin(5, 10);  // left and right
  EXPECT_EQ(a->GetMargins()->GetMargin(1), 10);
  EXPECT_EQ(a->GetMargins()->GetMargin(4), 10);
  EXPECT_EQ(a->GetMargins()->GetMargin(2), 3);
  EXPECT_EQ(a->GetMargins()->GetMargin(8), 3);
  // 0x30 holds only the bits 16 and 32. The setter ignores them without an error, where the getter
  // would raise.
  margins->SetMargin(0x30, 99);  // no side bit
  EXPECT_EQ(a->GetMargins()->GetMargin(2), 3);
  // PutMargins shares the margins and does not copy them: the 6 put through the old wrapper
  // afterwards is read from both blocks.
  b->PutMargins(margins.Get());
  margins->SetMargin(15, 6);
  EXPECT_EQ(b->GetMargins()->GetMargin(2), 6);
  EXPECT_EQ(a->GetMargins()->GetMargin(8), 6);
  // SetMargins with four values ends the sharing for this block. Side 8 reads 4 here, while the
  // other block still reads 6.
  b->SetMargins(1, 2, 3, 4);
  EXPECT_EQ(b->GetMargins()->GetMargin(8), 4);
  EXPECT_EQ(a->GetMargins()->GetMargin(8), 6);
  EXPECT_EQ(ResultOf([&] { a->PutMargins(nullptr); }), Boundary(ErrorInvalidParam));
}

TEST(ShapeTextBlock, CharacterStyleRuns) {
  CShapeTestPage page;
  CRuntimePtr<TextBlock> block = page.Make<ShapeRect>(52)->GetTextBlock();
  block->PutText(HString(u"abcdef"));
  CRuntimePtr<CharStyle> base = block->GetCharStyle(0);
  // The clone has its own tag and its own text style, so changing it leaves the base style of the
  // block alone.
  CRuntimePtr<CharStyle> s = base->Clone();
  s->PutTag(5);
  EXPECT_EQ(base->GetTag(), 0);
  EXPECT_NE(EngineStyle(s.Get())->GetTextStyle(), EngineStyle(base.Get())->GetTextStyle());

  struct Range {
    int32_t first, last;
  };
  // Ranges that change nothing.
  for (Range r : {Range{4, 2}, Range{6, 8}, Range{-2, 3}}) {
    // With six characters the valid indexes are 0 to 5. The three ranges are reversed, start past
    // the last character, or start below -1; each is dropped whole, so (-2, 3) does not style
    // characters 0 to 3.
    block->SetCharStyle(s.Get(), r.first, r.last);
    for (int32_t i = 0; i < 6; ++i)
      EXPECT_EQ(block->GetCharStyle(i)->GetTag(), 0) << r.first << " " << r.last << " " << i;
  }
  // A null style is ignored. The last index of the next call is cut to the text, so 2 to 100
  // styles characters 2 to 5.
  block->SetCharStyle(nullptr, 0, 5);
  block->SetCharStyle(s.Get(), 2, 100);
  const int32_t want[] = {0, 0, 5, 5, 5, 5};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(block->GetCharStyle(i)->GetTag(), want[i]) << i;
  // Outside the text the block answers with its base style, which still has tag 0.
  EXPECT_EQ(block->GetCharStyle(6)->GetTag(), 0);
  EXPECT_EQ(block->GetCharStyle(-1)->GetTag(), 0);
  // The run holds the very style that was passed in, not a copy.
  EXPECT_EQ(EngineStyle(block->GetCharStyle(3).Get()), EngineStyle(s.Get()));

  CRuntimePtr<CharStyle> d = base->Clone();
  d->PutTag(9);
  // A first index of -1 replaces the base style. Character 0 and the index past the text now read
  // 9, while character 2 lies in the run set before and keeps 5.
  block->SetCharStyle(d.Get(), -1, 0);
  EXPECT_EQ(block->GetCharStyle(0)->GetTag(), 9);
  EXPECT_EQ(block->GetCharStyle(6)->GetTag(), 9);
  EXPECT_EQ(block->GetCharStyle(2)->GetTag(), 5);

  // A style of another content is refused: its text style would outlive that content here.
  CShapeTestPage other;
  // The other block has no text, and GetCharStyle(0) still gives a style, so what is refused below
  // is a real style and not a null one.
  CRuntimePtr<CharStyle> foreign = other.Make<ShapeRect>(52)->GetTextBlock()->GetCharStyle(0);
  EXPECT_EQ(ResultOf([&] { block->SetCharStyle(foreign.Get(), 0, 1); }), Boundary(ErrorInvalidParam));
}

}  // namespace
}  // namespace TQ::UWP::Testing
