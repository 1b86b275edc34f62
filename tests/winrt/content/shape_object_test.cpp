// The shape wrapping function and the members every shape shares: the class of each type code,
// the box, angle and description rules, updates, hostile values and the anchor that makes
// wrappers of freed parts fail cleanly.

#include "tq/uwp/content/shape_object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/winrt/content/shape_figures_impl.h"
#include "tests/winrt/content/shape_test_page.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/content/closed_shape.h"
#include "tq/uwp/content/i_closed_shape.h"
#include "tq/uwp/content/i_shape_object.h"
#include "tq/uwp/content/shape_block_arrow.h"
#include "tq/uwp/content/shape_line.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/shape_table.h"
#include "tq/uwp/content/shape_triangle.h"
#include "tq/uwp/content/table_col.h"
#include "tq/uwp/content/text_block.h"

namespace TQ::UWP::Testing {
namespace {

using namespace Platform;
using Content::IClosedShape;
using Content::IShapeObject;

// The name starts as null, so a call that leaves it unset gives an empty string instead of a read
// through a null pointer. The check is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::u16string ClassOf(IRuntimeObject* object) {
  const char16_t* name = nullptr;
  EXPECT_EQ(object->GetRuntimeClassName(&name), kOk);
  return name ? std::u16string(name) : std::u16string();
}

::TQ::tq_rect BoundsOf(::TQ::Content::IRichGroupEx* group) {
  ::TQ::tq_rect bounds{};
  group->GetBounds(::TQ::tq_matrix(), bounds);
  return bounds;
}

// The table pins both directions for a type code: the runtime class name the wrapper reports, and
// whether a cast to the closed interface works. Codes 50, 54 and 57 have no class of their own and
// come out as plain ShapeObject, while 51 and 73 come out as ClosedShape. The line codes 1 to 4
// and the table code 200 are not closed.
TEST(ShapeWrap, EveryTypeCodeGetsItsClassAndOnlyClosedClassesHaveTheTextMember) {
  struct Case {
    int32_t code;
    const char16_t* name;
    bool closed;
  };
  const Case cases[] = {
      {1, u"ShapeLine", false},
      {2, u"ShapeArc", false},
      {3, u"ShapeCurve", false},
      {4, u"ShapeElbow", false},
      {50, u"ShapeObject", false},
      {51, u"ClosedShape", true},
      {52, u"ShapeRect", true},
      {53, u"ShapeTriangle", true},
      {54, u"ShapeObject", false},
      {55, u"ShapeTrapezoid", true},
      {56, u"ShapeParallelogram", true},
      {57, u"ShapeObject", false},
      {58, u"ShapeHexagon", true},
      {59, u"ShapeOctagon", true},
      {60, u"ShapeLFigure", true},
      {61, u"ShapeHalfFrame", true},
      {62, u"ShapePartialCircle", true},
      {63, u"ShapeTearDrop", true},
      {64, u"ShapeHollowRect", true},
      {65, u"ShapeHollowCircle", true},
      {66, u"ShapeBlockArc", true},
      {67, u"ShapeCross", true},
      {68, u"ShapePlaque", true},
      {69, u"ShapeCube", true},
      {70, u"ShapeCylinder", true},
      {71, u"ShapeMoon", true},
      {72, u"ShapeBevel", true},
      {73, u"ClosedShape", true},
      {91, u"ShapeBlockArrow", true},
      {92, u"ShapeBentArrow", true},
      {93, u"ShapeLRUArrow", true},
      {94, u"ShapeQuadArrow", true},
      {95, u"ShapeUTurnArrow", true},
      {96, u"ShapeStripedArrow", true},
      {97, u"ShapeNotchedArrow", true},
      {98, u"ShapePentagonArrow", true},
      {99, u"ShapeChevronArrow", true},
      {100, u"ShapeCalloutArrow", true},
      {101, u"ShapeCalloutLRArrow", true},
      {102, u"ShapeCalloutQuadArrow", true},
      {103, u"ShapeCurvedArrow", true},
      {104, u"RectBalloon", true},
      {105, u"BalloonCallout", true},
      {106, u"BalloonLegend", true},
      {107, u"CloudBalloon", true},
      {108, u"FoldedCorner", true},
      {109, u"Wave", true},
      {110, u"Scroll", true},
      {111, u"Ribbon", true},
      {200, u"ShapeTable", false},
  };
  CShapeTestPage page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ::TQ::Content::IShapeObject* engine = page.MakeEngine(c.code);
    // ASSERT ends the whole test here, since the steps below dereference what this one produced.
    // The class and type checks are EXPECTs, so a wrong row is reported and the loop goes on to
    // the next code.
    ASSERT_NE(engine, nullptr);
    Content::Impl::ObjectPtr object = page.Wrap(engine);
    ASSERT_TRUE(object);
    // The table holds bare class names, so the namespace is put in front here: code 52 is compared
    // with TQ.UWP.Content.ShapeRect.
    EXPECT_EQ(ClassOf(object.Get()), u"TQ.UWP.Content." + std::u16string(c.name));
    auto* shape = RtCast<IShapeObject>(object.Get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetShapeType(), c.code);
    // Comparing the outcome of the cast with the flag also catches a class that is closed by
    // mistake: for code 200 the cast has to give null, for code 52 it must not.
    EXPECT_EQ(RtCast<IClosedShape>(object.Get()) != nullptr, c.closed);
  }
}

// Wrapping has to accept the absence of a shape in two forms: a literal null, and whatever a group
// created without a shape type returns as its shape object.
TEST(ShapeWrap, AGroupWithoutShapeGivesNull) {
  CShapeTestPage page;
  EXPECT_FALSE(page.Wrap(nullptr));
  ::TQ::Content::IRichCollectionEx* root = page.Content()->GetRootCollection();
  auto* plain = static_cast<::TQ::Content::IRichGroupEx*>(
      root->CreateObjectAt(root->GetCount(), ::TQ::Content::RichObjectGroup));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(page.Wrap(plain->GetShapeObject()));
}

// Being closed and carrying text are separate matters. Both lists cast to the closed interface,
// but the second one answers the text member with null, so callers must test the block before they
// use it.
TEST(ShapeWrap, TextBlocksOnlyOnTheFiguresThatCarryText) {
  CShapeTestPage page;
  for (int32_t code : {52, 104, 105, 106, 107}) {
    SCOPED_TRACE(code);
    auto closed = RtAs<IClosedShape>(page.Wrap(page.MakeEngine(code)));
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->GetTextBlock());
  }
  for (int32_t code : {51, 53, 73, 91, 100, 108}) {
    SCOPED_TRACE(code);
    auto closed = RtAs<IClosedShape>(page.Wrap(page.MakeEngine(code)));
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->GetTextBlock());
  }
}

// Values are written through one wrapper and read through the other. They agree only if the state
// lives in the shared engine shape, so a wrapper must not cache the box or the angle.
TEST(ShapeCommon, TwoWrappersOfOneShapeAreDistinctAndAgree) {
  CShapeTestPage page;
  ::TQ::Content::IShapeObject* engine = page.MakeEngine(52);
  auto a = RtAs<Content::ShapeRect>(page.Wrap(engine));
  auto b = RtAs<Content::ShapeRect>(page.Wrap(engine));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  a->PutOrigin({12.5, -7});
  a->PutSize({40, 30});
  a->PutAngle(33);
  EXPECT_EQ(b->GetOrigin().x, 12.5);
  EXPECT_EQ(b->GetOrigin().y, -7);
  EXPECT_EQ(b->GetSize().width, 40);
  EXPECT_EQ(b->GetSize().height, 30);
  EXPECT_EQ(b->GetAngle(), 33);
}

// Angles are brought into the range from 0 up to but not including 360: -90 becomes 270, 720
// becomes 0 and 361.5 becomes 1.5, while 359 stays.
TEST(ShapeCommon, AnglesAreReducedAndClosedSizesPositiveAtLeastThree) {
  CShapeTestPage page;
  auto rect = page.Make<Content::ShapeRect>(52);
  const std::pair<double, double> angles[] = {{-90, 270}, {720, 0}, {361.5, 1.5}, {359, 359}};
  for (const auto& [put, want] : angles) {
    rect->PutAngle(put);
    EXPECT_DOUBLE_EQ(rect->GetAngle(), want) << put;
  }
  // Two rules show in one put. The width 2 is raised to the minimum of 3, and the height -10 loses
  // its sign and becomes 10.
  rect->PutSize({2, -10});
  EXPECT_EQ(rect->GetSize().width, 3);
  EXPECT_EQ(rect->GetSize().height, 10);
  // A line keeps the direction of its vector.
  auto line = page.Make<Content::ShapeLine>(1);
  // The negative width survives here, unlike on the rectangle above. The length is that of the
  // vector, the root of 900 + 1600, which is 50.
  line->PutSize({-30, 40});
  EXPECT_EQ(line->GetSize().width, -30);
  EXPECT_EQ(line->GetSize().height, 40);
  EXPECT_DOUBLE_EQ(line->GetLength(), 50);
}

TEST(ShapeCommon, DescriptionCannotBeClearedAndKeepsTheOldText) {
  CShapeTestPage page;
  auto shape = page.Make<Content::ShapeTriangle>(53);
  shape->PutDescription(HString(u"x\u00e9"));
  EXPECT_EQ(std::u16string_view(shape->GetDescription().Data()), u"x\u00e9");
  // The old text is read again after each refused put, so an implementation that cleared the
  // description first and raised afterwards would fail here.
  for (const HString& empty : {HString(), HString(u"")}) {
    EXPECT_EQ(ResultOf([&] { shape->PutDescription(empty); }), Boundary(ErrorInvalidParam));
    EXPECT_EQ(std::u16string_view(shape->GetDescription().Data()), u"x\u00e9");
  }
}

// Putting a size changes the parameters alone, and the group's children are laid out again by
// Update. Code that measures the group after a put must call Update first.
TEST(ShapeCommon, ChildrenFollowTheParametersOnlyAfterUpdate) {
  CShapeTestPage page;
  ::TQ::Content::IShapeObject* engine = page.MakeEngine(52);
  auto rect = RtAs<Content::ShapeRect>(page.Wrap(engine));
  rect->PutSize({100, 50});
  // This first update lays the children out for 100 by 50, which gives the measurement below a
  // known starting point.
  ASSERT_TRUE(rect->Update());
  ::TQ::Content::IRichGroupEx* group = engine->GetGroup();
  const ::TQ::tq_rect before = BoundsOf(group);
  rect->PutSize({200, 80});
  EXPECT_EQ(BoundsOf(group).width, before.width);
  EXPECT_TRUE(rect->Update());
  const ::TQ::tq_rect after = BoundsOf(group);
  // The growth is compared instead of the absolute sizes, so a constant margin that the bounds add
  // around the frame cancels out. The width goes from 100 to 200 and the height from 50 to 80,
  // hence 100 and 30, with one unit of tolerance.
  EXPECT_NEAR(after.width - before.width, 100, 1);
  EXPECT_NEAR(after.height - before.height, 30, 1);
}

// NaN, infinities and 1e30 in every common member and a parameter of each family: a clamp or
// nothing, finite values back, and an update that stays bounded.
TEST(ShapeCommon, HostileValuesAreClampedOrIgnoredAndUpdatesStayBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  CShapeTestPage page;
  // One clock covers the whole test. It is the steady clock, so a change of the system time cannot
  // disturb the limit checked at the end.
  const auto start = std::chrono::steady_clock::now();
  for (int32_t code : {1, 2, 3, 4, 52, 62, 66, 91, 95, 102, 104, 106, 107, 109, 111, 200}) {
    SCOPED_TRACE(code);
    ::TQ::Content::IShapeObject* engine = page.MakeEngine(code);
    auto shape = RtAs<IShapeObject>(page.Wrap(engine));
    for (double v : {nan, inf, -inf, 1e30, -1e30}) {
      shape->PutOrigin({v, v});
      // The height gets the opposite sign of the width, so one put tries both signs of the value.
      shape->PutSize({v, -v});
      shape->PutAngle(v);
      // The update runs after each set of bad values, because a value that was merely stored does
      // its damage when the geometry is built from it.
      ASSERT_TRUE(shape->Update());
      const Graphics::tq_point origin = shape->GetOrigin();
      const Graphics::tq_size size = shape->GetSize();
      EXPECT_TRUE(std::isfinite(origin.x) && std::isfinite(origin.y));
      EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
      EXPECT_TRUE(std::isfinite(shape->GetAngle()));
    }
  }
  if (auto arrow = page.Make<Content::ShapeBlockArrow>(91)) {
    for (double v : {nan, inf, 1e30, -1e30}) {
      arrow->PutHeadLength(v);
      arrow->PutShaftWidth(v);
      // These range checks reject NaN as well, since a comparison with NaN is false and the
      // condition then fails.
      EXPECT_TRUE(arrow->GetHeadLength() >= 0 && arrow->GetHeadLength() <= 2);
      EXPECT_TRUE(arrow->GetShaftWidth() >= 0 && arrow->GetShaftWidth() <= 1);
    }
    EXPECT_TRUE(arrow->Update());
  }
  // The limit spans 16 shape codes with 5 values each, so 80 updates, and the arrow's one on top.
  // A loop whose length follows an unclamped 1e30 would run far past 20 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// A wrapper keeps the content its shape lives in; once the content goes stale (a part was
// freed, or the content replaced) every older wrapper raises ErrorInvalidUse before any engine
// call, the inner text block's among them.
TEST(ShapeLifetime, StaleWrappersRaiseInvalidUseAndWrappersKeepTheContent) {
  // Both wrappers are declared outside the block so that they outlive the page, which is destroyed
  // at the closing brace.
  Platform::CRuntimePtr<Content::ShapeRect> rect;
  Platform::CRuntimePtr<Content::TextBlock> text;
  {
    CShapeTestPage page;
    rect = page.Make<Content::ShapeRect>(52);
    text = rect->GetTextBlock();
    page.Release();
  }
  // The page's own references are gone; the wrappers hold the content.
  rect->PutSize({50, 60});
  text->PutText(HString(u"kept"));
  EXPECT_TRUE(rect->Update());
  // The anchor names the content as its owner. Bumping that owner makes the wrappers stale without
  // really freeing a part, so the test can go on using the same objects.
  IRefObject* content = rect->GetImplementation()->GetAnchor().GetOwner();
  ASSERT_NE(content, nullptr);
  CAnchor::Bump(content);
  // A read, a write and a call on the inner text block are tried, because each has to check the
  // anchor for itself before it reaches the engine.
  EXPECT_EQ(ResultOf([&] { rect->GetSize(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { rect->PutCornerType(2); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { text->GetText(); }), Boundary(ErrorInvalidUse));
}

// Undoing the step that made a shape takes its group out of the content without freeing it or
// making the content's wrappers stale: the shape's wrappers, its text block's and its table
// parts' raise ErrorInvalidUse instead of working on the detached shape, and work again once
// the step is redone. A shape in a group whose own creation is undone goes the same way.
TEST(ShapeLifetime, ShapesWhoseCreationIsUndoneRaiseInvalidUse) {
  namespace E = ::TQ::Content;
  CShapeTestPage page;
  // The stack is declared after the page and so is destroyed before it. That is why the content's
  // pointer to it is reset at the end of the test.
  Viewer::CUndoStack stack{nullptr};
  stack.SetLimit(100);
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  page.Content()->SetUndoStack(&stack);
  E::IRichCollectionEx* root = page.Content()->GetRootCollection();
  auto inRoot = [&](E::IShapeObject* shape) { return root->IndexOf(shape->GetGroup()) != E::kRichNotFound; };
  // Undoes steps until the shape's group has left the root collection.
  auto undoAway = [&](E::IShapeObject* shape) {
    // The loop also ends when the stack has nothing left to undo, so a step that was never
    // recorded gives a failed assertion instead of an endless loop.
    while (inRoot(shape) && stack.Undo()) {
    }
    return !inRoot(shape);
  };
  E::IShapeObject* rectShape = page.MakeEngine(52);
  auto rect = RtAs<Content::ShapeRect>(page.Wrap(rectShape));
  ASSERT_TRUE(rect);
  CRuntimePtr<Content::TextBlock> text = rect->GetTextBlock();
  ASSERT_TRUE(text);
  rect->PutSize({80, 40});
  E::IShapeObject* tableShape = page.MakeEngine(200);
  auto table = RtAs<Content::ShapeTable>(page.Wrap(tableShape));
  ASSERT_TRUE(table);
  table->Resize(2, 2);
  CRuntimePtr<Content::TableCol> column = table->GetColumn(0);
  ASSERT_TRUE(column);
  // The extent is kept now, because the column cannot be asked while its table is detached. It is
  // compared again after the redo.
  const double extent = column->GetExtent();

  // The table was made last, so its creation is undone first while the rectangle stays. This order
  // lets the next checks show that undoing one shape leaves the wrappers of another working.
  ASSERT_TRUE(undoAway(tableShape));
  EXPECT_EQ(ResultOf([&] { table->GetColumnCount(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { column->GetExtent(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(rect->GetSize().width, 80);  // the rectangle is still in the content
  ASSERT_TRUE(undoAway(rectShape));
  EXPECT_EQ(ResultOf([&] { rect->GetSize(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { rect->PutCornerType(1); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { rect->Update(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { rect->GetTextBlock(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { text->PutText(HString(u"gone")); }), Boundary(ErrorInvalidUse));
  // Redoing everything restores the later changes too, not just the two creations, which is why
  // the width is 80 again below. The same wrappers are used, with no new wrapping.
  while (stack.Redo()) {
  }
  ASSERT_TRUE(inRoot(rectShape) && inRoot(tableShape));
  text->PutText(HString(u"back"));
  EXPECT_EQ(rect->GetSize().width, 80);
  EXPECT_EQ(column->GetExtent(), extent);

  // A shape inside a group goes with it when the outer group's creation is undone.
  auto* outer = static_cast<E::IRichGroupEx*>(root->CreateObject(root->GetCount(), E::RichObjectGroup));
  ASSERT_NE(outer, nullptr);
  auto* inner = static_cast<E::IRichGroupEx*>(outer->GetChildren()->InsertShape(0, 53));
  ASSERT_NE(inner, nullptr);
  auto triangle = RtAs<Content::ShapeTriangle>(page.Wrap(inner->GetShapeObject()));
  ASSERT_TRUE(triangle);
  triangle->PutApexOffset(0.5);
  // The loop watches the outer group, because the triangle's own group is never a direct child of
  // the root collection and the helper used above would report it as absent from the start.
  while (root->IndexOf(outer) != E::kRichNotFound && stack.Undo()) {
  }
  ASSERT_EQ(root->IndexOf(outer), E::kRichNotFound);
  EXPECT_EQ(ResultOf([&] { triangle->GetApexOffset(); }), Boundary(ErrorInvalidUse));
  // The content must let go of the stack before the stack goes out of scope.
  page.Content()->SetUndoStack(nullptr);
}
}  // namespace
}  // namespace TQ::UWP::Testing
