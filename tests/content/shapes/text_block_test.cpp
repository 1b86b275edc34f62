/*
 * Checks how a text block inside a shape is laid out, stored in the group's keys and read back.
 * Setters change the block, UpdateGroup turns it into a child group with a text object and writes
 * the keys, and the tests then measure that group or inspect the keys. Tests of loading make a
 * second shape object over the same group and let it read what the first one wrote. Expected
 * positions are computed by hand from the box, the margins and the pen.
 */
#include "engine/content/shapes/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/basic_shapes.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/text_block_shape.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Long enough to wrap into at least six lines at a width of 114 and to overflow a small box, with
// letters outside ASCII among the words.
const char16_t kPangram[] =
    u"Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich, while the quick brown fox "
    u"jumps over the lazy dog again and again.";

// Gives each test a fresh page with one text-block shape on it. The layout tests call Place, set a
// text, call UpdateGroup and then read TextBounds or TextObject.
class TextBlockShape : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the shape
    // without checking it for null.
    ASSERT_TRUE(static_cast<CRichGroup*>(group)->MakeShape(ShapeTextBlock));
    shape = dynamic_cast<CShapeTextBlock*>(group->GetShapeObject());
    ASSERT_NE(shape, nullptr);
    props = group->GetMarkInfo()->GetPropertiesRaw();
  }

  // A shape whose box is centred on the origin, so that content coordinates are local ones.
  CTextBlock* Place(double width, double height, double angle = 0) {
    // The position is the top-left corner: a box of 120 by 300 goes to (-60, -150) and so reaches
    // to (60, 150).
    shape->SetPosition({-width / 2, -height / 2});
    shape->SetSize({width, height});
    shape->SetAngle(angle);
    CTextBlock* block = shape->GetTextBlock();
    // Fixes the font, so that widths and line counts do not hang on whatever the default style
    // names. It applies to all text that has no run of its own.
    block->GetDefaultCharStyle()->GetTextStyle()->SetFontByName(u"DejaVu Sans", 12, 400, false, 5);
    return block;
  }

  IRichGroupEx* TextGroup() {
    // Looked up on every call and not kept, since an update of the group may change its children.
    const int32_t index = FindTextGroup(group);
    if (index < 0) return nullptr;
    return static_cast<IRichGroupEx*>(group->GetChildren()->GetAt(static_cast<uint32_t>(index)));
  }
  IRichTextEx* TextObject() { return shape->GetTextObject(false); }

  // The laid-out text in the shape group's coordinates.
  tq_rect TextBounds() {
    // Needs a text that has been laid out: the group is used without a null check, so call it
    // after UpdateGroup with a text set.
    IRichGroupEx* text = TextGroup();
    tq_matrix matrix;
    text->GetMatrix(matrix);
    tq_rect bounds;
    text->GetBounds(matrix, bounds);
    return bounds;
  }

  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichGroupEx* group = nullptr;
  CShapeTextBlock* shape = nullptr;
  PDF::IRawProps* props = nullptr;
};

TEST_F(TextBlockShape, NewShapeIsAHundredSquareOutlineWithoutTextKeys) {
  EXPECT_EQ(shape->GetSize().width, 100);
  EXPECT_EQ(shape->GetSize().height, 100);
  shape->UpdateGroup();
  ASSERT_EQ(group->GetChildren()->GetCount(), 1u);
  // The outline is child 0, ahead of any text group; other tests rely on that position to set its
  // pen or remove it.
  auto* outline = static_cast<IRichVectorEx*>(group->GetChildren()->GetAt(0));
  ASSERT_EQ(outline->GetType(), RichObjectVector);
  tq_rect bounds;
  outline->GetPath()->GetBounds(bounds);
  EXPECT_NEAR(bounds.width, 100, 1e-9);
  EXPECT_NEAR(bounds.height, 100, 1e-9);
  EXPECT_EQ(FindTextGroup(group), -1);
  // The keys appear only once there is a text, so a shape without one stores no trace of the
  // block's defaults.
  for (const char16_t* key : {u"TxMg", u"TxAl", u"TxVA", u"TxA", u"TxW", u"Tx"}) {
    EXPECT_EQ(props->GetKind(key), PDF::RawPropNone);
  }
}

TEST_F(TextBlockShape, EveryWrappedLineFitsTheBoxLessMargins) {
  CTextBlock* block = Place(120, 300);
  block->SetText(kPangram);
  shape->UpdateGroup();
  ASSERT_NE(TextGroup(), nullptr);
  const tq_rect bounds = TextBounds();
  // The box less 3 on each side, nothing of the outline (no pen).
  EXPECT_NEAR(bounds.x, -60 + 3, 1e-6);
  EXPECT_NEAR(bounds.y, -150 + 3, 1e-6);
  EXPECT_GT(bounds.height, 4 * 12.0);
  // Each line, laid out on its own without the blanks it ends in, fits the width.
  ISmartPtr<IStr> laid = TextObject()->GetText();
  // The laid-out text has a line feed at each wrap, which lets the loop below cut it back into the
  // lines as they were set.
  const std::u16string all(laid->GetView());
  // A separate text object on the page, outside the shape, that measures one line at a time
  // without wrapping, margins or alignment.
  auto* probe = static_cast<IRichTextEx*>(page->GetRootCollection()->CreateObject(1, RichObjectText));
  size_t start = 0, lines = 0;
  while (start < all.size()) {
    size_t end = all.find(u'\n', start);
    if (end == std::u16string::npos) end = all.size();
    // Blanks at a wrap may hang over the edge, so they are taken off before the line is measured.
    std::u16string line = all.substr(start, end - start);
    while (!line.empty() && line.back() == u' ') line.pop_back();
    if (const uint32_t n = probe->GetLength()) probe->DeleteText(0, n);
    // The style of the first character does for every line, because this block has no runs.
    probe->InsertText(0, line.c_str(), TextObject()->GetStyleAt(0));
    tq_rect extent;
    probe->GetBounds(tq_matrix(), extent);
    // 114 is the box width of 120 less the margin of 3 on both sides.
    EXPECT_LE(extent.width, 114 + 1e-6) << lines;
    // Every line but the last must be more than about half full, which catches a layout that
    // breaks too early and would still pass the check above.
    if (end < all.size()) {
      EXPECT_GT(extent.width, 60) << lines;
    }
    // Steps over the line feed. After the last line this gives one more than the length, which
    // ends the loop.
    start = end + 1;
    ++lines;
  }
  EXPECT_GE(lines, 6u);
  EXPECT_EQ(props->GetKind(u"Tx"), PDF::RawPropString);
}

TEST_F(TextBlockShape, TextStaysInsideHalfTheOutlinesWidth) {
  CTextBlock* block = Place(120, 80);
  block->SetText(u"Rand");
  auto* outline = static_cast<IRichVectorEx*>(group->GetChildren()->GetAt(0));
  // With no pen the margin alone sets the distance, as in the test before; a pen of 4 pushes the
  // text in by a further 2.
  outline->SetPen(page->CreatePen(4));
  shape->UpdateGroup();
  const tq_rect b = TextBounds();
  // Half the pen (2) and the margin (3) from the left and top edges.
  EXPECT_NEAR(b.x, -60 + 2 + 3, 1e-6);
  EXPECT_NEAR(b.y, -40 + 2 + 3, 1e-6);
  EXPECT_EQ(GetOutlineWidth(group), 4);
}

TEST_F(TextBlockShape, AlignmentsPlaceTheTextAgainstTheirEdges) {
  struct Case {
    int32_t alignment, vertical;
  };
  const Case cases[] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};
  // R: the 200 by 100 box less the default margins of 3.
  const double left = -97, right = 97, top = -47, bottom = 47;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alignment << "/" << c.vertical);
    CTextBlock* block = Place(200, 100);
    // One short word, so that the left, centred and right places lie well apart.
    block->SetText(u"Ångström");
    block->SetAlignment(c.alignment);
    block->SetVerticalAlignment(c.vertical);
    shape->UpdateGroup();
    const tq_rect b = TextBounds();
    // Guards the checks below. In a width of 194, a text narrower than 150 has more than 44 to
    // move, so a wrong alignment cannot pass within the tolerance.
    ASSERT_GT(b.width, 20);
    ASSERT_LT(b.width, 150);
    if (c.alignment == 2) {
      EXPECT_NEAR(b.x + b.width / 2, (left + right) / 2, 0.01);
    }
    if (c.alignment == 3) {
      EXPECT_NEAR(b.x + b.width, right, 0.01);
    }
    // Alignment 4 is expected at the left edge for this single line, just like 1.
    if (c.alignment == 1 || c.alignment == 4) {
      EXPECT_NEAR(b.x, left, 0.01);
    }
    if (c.vertical == 1) {
      EXPECT_NEAR(b.y, top, 0.01);
    }
    if (c.vertical == 2) {
      EXPECT_NEAR(b.y + b.height / 2, (top + bottom) / 2, 0.01);
    }
    if (c.vertical == 3) {
      EXPECT_NEAR(b.y + b.height, bottom, 0.01);
    }
    // The text fits the box, so no alignment may bring in a clip.
    EXPECT_EQ(TextObject()->GetClip(), nullptr);
  }
}

TEST_F(TextBlockShape, QuarterTurnsOfTheTextKeepItInsideAgainstTheRightEdges) {
  struct Case {
    int32_t angle, vertical;
    // Edges of R the turned text touches: 'l', 't', 'r', 'b'.
    const char* edges;
  };
  // The text's top faces +x at 90, +y at 180, -x at 270.
  const Case cases[] = {{90, 1, "rt"},  {90, 3, "lt"},  {180, 1, "br"},
                        {180, 3, "tr"}, {270, 1, "lb"}, {270, 3, "rb"}};
  const double left = -97, right = 97, top = -97, bottom = 97;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << "/" << c.vertical);
    // A square box, so that its inner rectangle has the same edges at each quarter turn.
    CTextBlock* block = Place(200, 200);
    block->SetText(u"Ab");
    block->SetTextAngle(c.angle);
    block->SetVerticalAlignment(c.vertical);
    shape->UpdateGroup();
    const tq_rect b = TextBounds();
    // Holds for every case, whichever edges it names: turned text must not leave the rectangle on
    // any side.
    EXPECT_GE(b.x, left - 1e-3);
    EXPECT_LE(b.x + b.width, right + 1e-3);
    EXPECT_GE(b.y, top - 1e-3);
    EXPECT_LE(b.y + b.height, bottom + 1e-3);
    // One check for each letter. For 90 degrees and vertical 1, "rt" means that the top of the
    // text faces right and lies on the right edge, while the line starts at the top edge and reads
    // downwards.
    for (const char* e = c.edges; *e; ++e) {
      if (*e == 'l') {
        EXPECT_NEAR(b.x, left, 1e-3);
      }
      if (*e == 'r') {
        EXPECT_NEAR(b.x + b.width, right, 1e-3);
      }
      if (*e == 't') {
        EXPECT_NEAR(b.y, top, 1e-3);
      }
      if (*e == 'b') {
        EXPECT_NEAR(b.y + b.height, bottom, 1e-3);
      }
    }
  }
}

TEST_F(TextBlockShape, TextOfATurnedShapeIsTheUprightLayoutTurned) {
  // Two odd angles beside a quarter turn, so that swapping axes alone could not pass.
  for (const double angle : {37.0, 90.0, 211.5}) {
    SCOPED_TRACE(angle);
    // Sets the angle back to 0, which the pass before left turned; the upright matrix has to come
    // from an unturned shape.
    CTextBlock* block = Place(140, 90, 0);
    block->SetText(kPangram);
    block->SetAlignment(TextAlignCenter);
    shape->UpdateGroup();
    tq_matrix upright;
    TextGroup()->GetMatrix(upright);
    shape->SetAngle(angle);
    shape->UpdateGroup();
    tq_matrix turned;
    TextGroup()->GetMatrix(turned);
    // The box is centred on the origin: turning the shape turns the upright placement about it.
    tq_matrix expected = upright;
    expected.Rotate(angle, true);
    EXPECT_NEAR(turned.a, expected.a, 1e-3);
    EXPECT_NEAR(turned.b, expected.b, 1e-3);
    EXPECT_NEAR(turned.c, expected.c, 1e-3);
    EXPECT_NEAR(turned.d, expected.d, 1e-3);
    // The offsets are compared as well as the four factors, since turning the shape about the
    // origin also carries the text's starting point round.
    EXPECT_NEAR(turned.e, expected.e, 1e-3);
    EXPECT_NEAR(turned.f, expected.f, 1e-3);
  }
}

TEST_F(TextBlockShape, ClipsOnlyTextThatOverflows) {
  CTextBlock* block = Place(100, 100);
  block->SetText(u"Fits");
  shape->UpdateGroup();
  EXPECT_EQ(TextObject()->GetClip(), nullptr);
  block->SetText(kPangram);
  // The size changes while the position stays, so the box now runs from (-50, -50) to (-10, -30).
  shape->SetSize({40, 20});
  shape->UpdateGroup();
  IPath* clip = TextObject()->GetClip();
  ASSERT_NE(clip, nullptr);
  // The clip, placed like the text, is the box less its margins, in content coordinates: the box
  // kept its top-left corner at (-50, -50).
  tq_rect bounds;
  clip->GetBounds(bounds);
  // The clip's path is in the text object's own coordinates; the text group's matrix takes it to
  // those of the shape, where the margins are easy to check.
  tq_matrix placement;
  TextGroup()->GetMatrix(placement);
  placement.TransformRect(bounds);
  EXPECT_NEAR(bounds.x, -47, 1e-6);
  EXPECT_NEAR(bounds.y, -47, 1e-6);
  // 40 - 3 - 3 = 34 across and 20 - 3 - 3 = 14 down.
  EXPECT_NEAR(bounds.width, 34, 1e-6);
  EXPECT_NEAR(bounds.height, 14, 1e-6);
  // Once the text fits again the clip has to go; a clip left over from the small box would cut the
  // text off.
  block->SetText(u"Fits");
  shape->SetSize({100, 100});
  shape->UpdateGroup();
  EXPECT_EQ(TextObject()->GetClip(), nullptr);
}

TEST_F(TextBlockShape, SmallRectanglesDropTheirMargins) {
  struct Case {
    tq_rect rect;
    double x, y;
  };
  // The two directions are judged apart: in the last case 5.9 is too narrow for the side margins,
  // while a height of 50 keeps the top one, hence x = 10 but y = 20 + 3.
  const Case cases[] = {
      {{10, 20, 0, 0}, 10, 20},     // laid out as 3 by 3: every margin dropped
      {{10, 20, 8, 8}, 13, 23},     // 8 < 3 + 3 + 3: the left and top stay
      {{10, 20, 5.9, 50}, 10, 23},  // 5.9 < 3 + 3: neither side
  };
  CTextBlock* block = Place(100, 100);
  block->SetText(u"x");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.width << "x" << c.rect.height);
    // Passes the rectangle straight to the block, so neither the shape's own size nor its outline
    // has a part in the result.
    ASSERT_NE(block->BuildTextObject(c.rect, tq_matrix()), nullptr);
    tq_matrix placement;
    TextGroup()->GetMatrix(placement);
    // The first baseline one layout top below the rectangle's top.
    tq_rect laid;
    TextObject()->GetBounds(tq_matrix(), laid);
    EXPECT_NEAR(placement.e, c.x, 1e-9);
    // The laid-out top is measured from the baseline and is negative above it. With a top of -11,
    // a rectangle edge at 23 would put the baseline at 34.
    EXPECT_NEAR(placement.f, c.y - laid.y, 1e-6);
  }
}

TEST_F(TextBlockShape, KeysRoundTripAndMissingOnesReadAsDefaults) {
  CTextBlock* block = Place(100, 100);
  block->SetText(u"Grüße");
  // Each value from here on differs from what a new block has, so a key that was not read back
  // would show.
  block->SetWordWrap(false);
  block->SetAlignment(3);
  block->SetVerticalAlignment(2);
  block->SetTextAngle(270);
  block->SetMargins(1.5, 2, 4.25, 0);
  shape->UpdateGroup();
  EXPECT_FALSE(props->GetBoolean(u"TxW"));

  // A second shape object over the same group: all it knows about the text comes from the stored
  // keys and the group's children.
  CShapeTextBlock* again = dynamic_cast<CShapeTextBlock*>(ShapeFactory(group, ShapeTextBlock));
  GetShapeEx(again)->LoadData();
  CTextBlock* read = again->GetTextBlock();
  EXPECT_EQ(read->GetText(), u"Grüße");
  EXPECT_FALSE(read->GetWordWrap());
  EXPECT_EQ(read->GetAlignment(), 3);
  EXPECT_EQ(read->GetVerticalAlignment(), 2);
  EXPECT_EQ(read->GetTextAngle(), 270);
  EXPECT_EQ(read->GetMargins()->GetMargin(MarginLeft), 1.5);
  EXPECT_EQ(read->GetMargins()->GetMargin(MarginRight), 4.25);
  EXPECT_EQ(read->GetMargins()->GetMargin(MarginBottom), 0);

  // The block still holds wrapping off and a top margin of 2 from the load, so a missing key must
  // reset the value and not merely leave it alone.
  props->Remove(u"TxW");
  props->Remove(u"TxMg");
  read->ReadTextBlock(props);
  EXPECT_TRUE(read->GetWordWrap());
  // Missing margins read as 0, not as the 3 that a new block starts with.
  EXPECT_EQ(read->GetMargins()->GetMargin(MarginTop), 0);
}

TEST_F(TextBlockShape, EmptyTextRemovesEveryTextKey) {
  CTextBlock* block = Place(100, 100);
  // The keys have to be written once first; otherwise their absence later would show nothing.
  block->SetText(u"old");
  shape->UpdateGroup();
  ASSERT_EQ(props->GetKind(u"Tx"), PDF::RawPropString);
  block->SetText(nullptr);
  shape->UpdateGroup();
  for (const char16_t* key : {u"TxMg", u"TxAl", u"TxVA", u"TxA", u"TxW", u"Tx"}) {
    EXPECT_EQ(props->GetKind(key), PDF::RawPropNone);
  }
  // The text object stays, emptied.
  ASSERT_NE(TextObject(), nullptr);
  EXPECT_EQ(TextObject()->GetLength(), 0u);
}

TEST_F(TextBlockShape, HostileNumbersUnderTheTextKeysGiveDefaults) {
  // Not numbers, infinite, negative and far too large. 4294967296 is 2 to the 32nd, which cut down
  // to 32 bits would turn into an innocent 0.
  const double values[] = {kNaN, kInf, -kInf, -1, 1e12, 1e30, -1e30, 4294967296.0};
  CTextBlock* block = Place(100, 100);
  for (const double value : values) {
    SCOPED_TRACE(value);
    // The update that follows writes the keys anew on each pass, including the TxMg block that is
    // fetched and spoiled below.
    block->SetText(u"x");
    shape->UpdateGroup();
    props->SetNumber(u"TxAl", value);
    props->SetNumber(u"TxVA", value);
    props->SetNumber(u"TxA", value);
    ISmartPtr<PDF::IRawProps> margins = props->GetChild(u"TxMg");
    for (const char16_t* side : {u"l", u"t", u"r", u"b"}) margins->SetNumber(side, value);
    block->ReadTextBlock(props);
    EXPECT_EQ(block->GetAlignment(), 1);
    EXPECT_EQ(block->GetVerticalAlignment(), 1);
    EXPECT_EQ(block->GetTextAngle(), 0);
    for (const uint32_t side : {1u, 2u, 4u, 8u}) {
      const double margin = block->GetMargins()->GetMargin(side);
      // For margins the test leaves open whether a bad value is replaced or limited; it only
      // demands a result between 0 and 1e6.
      EXPECT_TRUE(margin >= 0 && margin <= 1e6) << margin;
    }
    shape->UpdateGroup();
    const tq_rect b = TextBounds();
    // Margins of up to 1e6 are still allowed here, so the text may land far out, but its position
    // must stay finite and below 1e7.
    EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::fabs(b.x) < 1e7 && std::fabs(b.y) < 1e7);
  }
}

// The rectangle holds a text block as the text-block shape does: made on first call and kept, its
// keys written beside the corner keys, read back when the group holds a text object, and laid out
// inside the outline's pen. Circles hold none.
TEST(RectangleText, TheRectangleKeepsItsTextBesideItsCorners) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  auto* group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
  ASSERT_TRUE(static_cast<CRichGroup*>(group)->MakeShape(ShapeRect));
  auto* rect = dynamic_cast<CShapeRect*>(group->GetShapeObject());
  ASSERT_NE(rect, nullptr);
  rect->SetPosition({-100, -40});
  rect->SetSize({200, 80});
  rect->SetCornerStyle(1);
  rect->SetCornerSize(10);
  CTextBlock* block = rect->GetTextBlock();
  ASSERT_NE(block, nullptr);
  // The same pointer on a second call, so a caller may keep it and the texts and styles set
  // through it are not lost.
  EXPECT_EQ(rect->GetTextBlock(), block);
  block->GetDefaultCharStyle()->GetTextStyle()->SetFontByName(u"DejaVu Sans", 12, 400, false, 5);
  block->SetText(u"Ecken und Text");
  rect->UpdateGroup();
  PDF::IRawProps* props = group->GetMarkInfo()->GetPropertiesRaw();
  // The corner style has to survive beside the text keys, as both are written into the same block.
  EXPECT_EQ(props->GetNumber(u"Cr"), 1);
  ASSERT_GE(FindTextGroup(group), 0);
  IRichTextEx* text = rect->GetTextObject(false);
  ASSERT_NE(text, nullptr);
  tq_matrix identity;
  tq_rect bounds;
  static_cast<IRichObject*>(text)->GetBounds(identity, bounds);
  EXPECT_GE(bounds.x, -100);
  EXPECT_LE(bounds.x + bounds.width, 100);

  auto* again = dynamic_cast<CShapeRect*>(ShapeFactory(group, ShapeRect));
  ASSERT_NE(again, nullptr);
  GetShapeEx(again)->LoadData();
  EXPECT_EQ(again->GetCornerStyle(), 1u);
  ASSERT_NE(again->GetTextBlock(), nullptr);
  // The new object starts with no text of its own, so the words must have come from the group.
  EXPECT_EQ(again->GetTextBlock()->GetText(), u"Ecken und Text");

  auto* circleGroup = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(1, RichObjectGroup));
  ASSERT_TRUE(static_cast<CRichGroup*>(circleGroup)->MakeShape(ShapeCircle));
  // A circle is a closed shape too, so callers that go through IClosedShape must expect null here.
  EXPECT_EQ(dynamic_cast<IClosedShape*>(circleGroup->GetShapeObject())->GetTextBlock(), nullptr);
}

TEST(TextBlockMargins, SidesAreAddressedByBits) {
  ISmartPtr<IMargins> margins = CMargins::Create(3, 3, 3, 3);
  // The second argument is a set of side bits. Bits outside the four sides, here 0x30, are
  // ignored, and sides that are not named keep their value.
  margins->SetMargin(7, MarginTop | MarginBottom | 0x30);
  EXPECT_EQ(margins->GetMargin(MarginLeft), 3);
  EXPECT_EQ(margins->GetMargin(MarginTop), 7);
  EXPECT_EQ(margins->GetMargin(MarginBottom), 7);
  // 15 names all four sides, yet a value that is not a number changes none of them.
  margins->SetMargin(kNaN, 15);
  EXPECT_EQ(margins->GetMargin(MarginTop), 7);
  // Reading takes exactly one side: 0 names none, 3 names two, and 16 is no side at all.
  for (const uint32_t side : {0u, 3u, 16u}) {
    EXPECT_EQ(ErrorOf([&] { margins->GetMargin(side); }), ErrorInvalidUse);
  }
}

class TextBlockRuns : public TextBlockShape {
 protected:
  ISmartPtr<ICharStyle> NewStyle(double size) {
    // A new style object on each call, so the tests can tell styles apart by pointer even where
    // the sizes are equal.
    ITextStyle* style = page->CreateTextStyle(nullptr);
    style->SetFontSize(size);
    return CCharStyle::Create(style, 0);
  }
  // The runs as (start, font size) pairs.
  std::vector<std::pair<uint32_t, double>> Runs(CTextBlock* block) {
    // A run stores only its start and reaches to the next run's start or the end of the text, so
    // these pairs describe the whole division.
    std::vector<std::pair<uint32_t, double>> runs;
    for (const CTextBlock::Run& run : block->GetRuns())
      runs.emplace_back(run.start, run.style->GetTextStyle()->GetFontSize());
    return runs;
  }
};

TEST_F(TextBlockRuns, EditsSplitAndMergeRuns) {
  CTextBlock* block = Place(100, 100);
  // Held by a smart pointer, because the block soon takes another default and this style is needed
  // again later.
  const ISmartPtr<ICharStyle> d = block->GetDefaultCharStyle();
  const ISmartPtr<ICharStyle> a = NewStyle(20), s = NewStyle(30);

  // Covering the whole text makes the style the default and drops every run.
  block->SetText(u"0123456789");
  block->SetCharStyle(a.Get(), 2, 4);
  // An end past the text is accepted and means up to the last character, so 0 to 1000 covers all
  // ten digits.
  block->SetCharStyle(s.Get(), 0, 1000);
  EXPECT_TRUE(block->GetRuns().empty());
  EXPECT_EQ(block->GetDefaultCharStyle().Get(), s.Get());

  block->SetText(u"abcdef");
  // A start of 0xFFFFFFFF with end 0 is accepted although the start lies after the end. It makes d
  // the default again in place of s, which the runs below show by their size of 12.
  block->SetCharStyle(d.Get(), 0xFFFFFFFFu, 0);
  // The end is inclusive: characters 0 to 4 get the style, and the run with the default begins at
  // 5.
  block->SetCharStyle(a.Get(), 0, 4);
  EXPECT_EQ(Runs(block), (std::vector<std::pair<uint32_t, double>>{{0, 20}, {5, 12}}));
  // Splits the run of 20 in two: characters 0 and 1 keep it, 2 and 3 become 30, and 4 needs a run
  // of its own to return to 20.
  block->SetCharStyle(s.Get(), 2, 3);
  EXPECT_EQ(Runs(block), (std::vector<std::pair<uint32_t, double>>{{0, 20}, {2, 30}, {4, 20}, {5, 12}}));
  EXPECT_EQ(block->GetCharStyle(3).Get(), s.Get());
  EXPECT_EQ(block->GetCharStyle(5).Get(), d.Get());
  // An index past the text yields the default style and does not fail.
  EXPECT_EQ(block->GetCharStyle(99).Get(), d.Get());
  // No character keeps the default: the last character's style becomes it.
  block->SetCharStyle(s.Get(), 4, 5);
  EXPECT_EQ(block->GetDefaultCharStyle().Get(), s.Get());
  // Runs reach the rich text object.
  shape->UpdateGroup();
  EXPECT_EQ(TextObject()->GetStyleAt(0)->GetFontSize(), 20);
  EXPECT_EQ(TextObject()->GetStyleAt(2)->GetFontSize(), 30);

  // A new text drops the runs.
  block->SetText(u"xyz");
  EXPECT_TRUE(block->GetRuns().empty());
}

TEST_F(TextBlockRuns, BadRangesFail) {
  CTextBlock* block = Place(100, 100);
  block->SetText(u"abc");
  const ISmartPtr<ICharStyle> a = NewStyle(20);
  EXPECT_EQ(ErrorOf([&] { block->SetCharStyle(nullptr, 0, 1); }), ErrorInvalidParam);
  // A start after the end is refused, apart from the special start of 0xFFFFFFFF.
  EXPECT_EQ(ErrorOf([&] { block->SetCharStyle(a.Get(), 2, 1); }), ErrorInvalidParam);
  // The text has characters 0 to 2, so a start of 3 is out of range, whereas an end that is too
  // large is merely limited.
  EXPECT_EQ(ErrorOf([&] { block->SetCharStyle(a.Get(), 3, 5); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { block->AttachMargins(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { a->SetTextStyle(nullptr); }), ErrorInvalidParam);
}

TEST_F(TextBlockShape, LoadingRebuildsALostOutlineChild) {
  shape->UpdateGroup();
  RemoveGroupChild(group->GetChildren(), 0);
  // Puts an empty group where the outline was, so the load finds a child at index 0 but one of the
  // wrong type.
  group->GetChildren()->CreateObjectAt(0, RichObjectGroup);
  CShapeTextBlock* again = dynamic_cast<CShapeTextBlock*>(ShapeFactory(group, ShapeTextBlock));
  GetShapeEx(again)->LoadData();
  // Still one child: the wrong one was replaced, not kept beside a new outline.
  ASSERT_EQ(group->GetChildren()->GetCount(), 1u);
  EXPECT_EQ(group->GetChildren()->GetAt(0)->GetType(), RichObjectVector);
}

}  // namespace
}  // namespace TQ::Content
