/*
 * Tests how groups and composites nest, transform, undo and refuse edits inside a page's object
 * tree. The fixture attaches a page to an undo stack, and tests build trees from its root
 * collection and compare object pointers to see whether objects were moved or copied. Matrices
 * combine from an object outwards through its groups, and composites link one content to another,
 * which must never form a loop. The last test uses a tree so deep that walks over it cannot rely
 * on one call per level.
 */
#include "engine/content/model/rich_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

// Tests ask this after RemoveAt, so a removed object has to stay alive and keep its flags
// readable.
bool IsRemoved(IRichObject* object) { return ToRichObjectEx(object)->GetInternalFlags() & RichFlagRemoved; }

void ExpectMatrix(const tq_matrix& got, const tq_matrix& want) {
  const double g[6] = {got.a, got.b, got.c, got.d, got.e, got.f};
  const double w[6] = {want.a, want.b, want.c, want.d, want.e, want.f};
  // The coefficients come from floating-point products, so each is compared within 1e-9, and a
  // failure names the index.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-9) << "coefficient " << i;
}

class Groups : public ::testing::Test {
 protected:
  // The stack is attached before a test edits the page, so the objects a test creates under root
  // are undo steps too. UndoAll therefore empties the root.
  void SetUp() override {
    stack.SetLimit(1000);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    root = page->GetRootCollection();
  }

  // The cast holds only because the type requested is RichObjectGroup.
  IRichGroupEx* NewGroup(IRichCollectionEx* in, uint32_t index) {
    return static_cast<IRichGroupEx*>(in->CreateObject(index, RichObjectGroup));
  }

  // A composite at the end of `in` placing a new page of the size.
  IRichCompositeEx* NewComposite(IRichCollectionEx* in, double width, double height) {
    auto* composite = static_cast<IRichCompositeEx*>(in->CreateObject(in->GetCount(), RichObjectComposite));
    // This pointer is released on return, so the holder or the composite has to keep the placed
    // page alive.
    ISmartPtr<IRichContentEx> placed = holder.AddPage(width, height, 0);
    composite->SetContent(placed.Get());
    return composite;
  }

  void UndoAll() {
    while (stack.Undo()) {
    }
  }

  // Returns the pointers in collection order, so comparing two lists checks both identity and
  // order.
  std::vector<IRichObject*> Items(IRichCollectionEx* collection) {
    std::vector<IRichObject*> items;
    for (uint32_t i = 0; i < collection->GetCount(); ++i) items.push_back(collection->GetAt(i));
    return items;
  }

  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  IRichCollectionEx* root = nullptr;
};

TEST_F(Groups, GroupsOfTaggingContentsCarryTheGroupTag) {
  ISmartPtr<IRichContentEx> tagging = holder.AddPage(100, 100, RichFormatTagGroups);
  // The flag belongs to the content: a group made on the fixture's page, which was added with 0,
  // has no mark information at all.
  IRichGroupEx* group = NewGroup(tagging->GetRootCollection(), 0);
  ASSERT_NE(group->GetMarkInfo(), nullptr);
  EXPECT_EQ(GetRefStringText(group->GetMarkInfo()->GetTag().Get()), u"tqgroup");
  EXPECT_EQ(NewGroup(root, 0)->GetMarkInfo(), nullptr);
}

TEST_F(Groups, BoundsAndMatricesGoThroughTheGroup) {
  IRichGroupEx* group = NewGroup(root, 0);
  // The ones show that an empty group writes a zero rectangle and does not leave the argument
  // alone.
  tq_rect bounds{1, 1, 1, 1};
  group->GetBounds(tq_matrix(), bounds);
  EXPECT_EQ(bounds, tq_rect(0, 0, 0, 0));
  group->SetMatrix(tq_matrix(2, 0, 0, 2, 0, 0));
  IRichCompositeEx* inner = NewComposite(group->GetChildren(), 100, 50);
  inner->SetMatrix(tq_matrix(1, 0, 0, 1, 10, 0));
  tq_matrix own;
  group->GetMatrix(own);
  // The caller passes the group's own matrix. The child spans 10 to 110 in the group and 20 to 220
  // once doubled, which gives left 20 and width 200.
  group->GetBounds(own, bounds);
  EXPECT_EQ(bounds, tq_rect(20, 0, 200, 100));
  tq_rect box{};
  EXPECT_TRUE(page->GetContentBox(box));
  EXPECT_EQ(box, tq_rect(20, 0, 200, 100));

  tq_matrix total;
  // The child's matrix applies first and the group's second, so the offset becomes 10 * 2 = 20.
  inner->GetTotalMatrix(total);
  ExpectMatrix(total, tq_matrix(2, 0, 0, 2, 20, 0));
  // A move of 10 page units is 5 units in the group's space.
  inner->Transform(tq_matrix::MakeTranslate(10, 0));
  inner->GetMatrix(own);
  ExpectMatrix(own, tq_matrix(1, 0, 0, 1, 15, 0));
  // The child's offset of 15 is doubled to 30, which is the earlier 20 plus the move of 10 page
  // units.
  inner->GetTotalMatrix(total);
  ExpectMatrix(total, tq_matrix(2, 0, 0, 2, 30, 0));
}

TEST_F(Groups, UngroupFoldsTheGroupMatrixAndIsUndone) {
  IRichGroupEx* group = NewGroup(root, 0);
  // Inserting at index 0 pushes the group to index 1, the index that Ungroup is given below.
  IRichObject* before = root->CreateObject(0, RichObjectBase);
  IRichObject* a = group->GetChildren()->CreateObject(0, RichObjectComposite);
  IRichObject* b = group->GetChildren()->CreateObject(1, RichObjectBase);
  b->SetMatrix(tq_matrix(1, 0, 0, 1, 5, 0));
  group->SetMatrix(tq_matrix(2, 0, 0, 2, 10, 10));
  // The count is kept so that the loop below takes back the whole Ungroup, however many records it
  // made, and nothing older.
  const uint32_t steps = stack.GetUndoCount();
  root->Ungroup(1);
  EXPECT_EQ(Items(root), (std::vector<IRichObject*>{before, a, b}));
  tq_matrix matrix;
  a->GetMatrix(matrix);
  ExpectMatrix(matrix, tq_matrix(2, 0, 0, 2, 10, 10));
  // The offset of b is scaled and then moved: 5 * 2 + 10 = 20 across and 0 * 2 + 10 = 10 in the
  // other direction.
  b->GetMatrix(matrix);
  ExpectMatrix(matrix, tq_matrix(2, 0, 0, 2, 20, 10));
  EXPECT_EQ(a->GetCollection(), root);
  while (stack.GetUndoCount() > steps) ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(Items(root), (std::vector<IRichObject*>{before, group}));
  // The same pointers are back in the group, so ungrouping moves the children and does not copy
  // them.
  EXPECT_EQ(Items(group->GetChildren()), (std::vector<IRichObject*>{a, b}));
  EXPECT_EQ(a->GetCollection(), group->GetChildren());
  b->GetMatrix(matrix);
  ExpectMatrix(matrix, tq_matrix(1, 0, 0, 1, 5, 0));

  // What only the group carries cannot be folded into its children.
  group->SetOpacity(0.5);
  EXPECT_EQ(ErrorOf([&] { root->Ungroup(1); }), ErrorInvalidUse);
  // Opacity goes back to 1 so that the next refusal can only come from the blend mode.
  group->SetOpacity(1.0);
  group->SetBlendMode(u"Multiply");
  EXPECT_EQ(ErrorOf([&] { root->Ungroup(1); }), ErrorInvalidUse);
  // Index 0 is a plain object and not a group.
  EXPECT_EQ(ErrorOf([&] { root->Ungroup(0); }), ErrorInvalidUse);
  // The refused calls have moved nothing out of the group.
  EXPECT_EQ(Items(group->GetChildren()).size(), 2u);
}

TEST_F(Groups, ChunksKeepOrderAndUndoTakesThemApart) {
  std::vector<IRichObject*> objects;
  for (int i = 0; i < 5; ++i) objects.push_back(root->CreateObject(root->GetCount(), RichObjectBase));
  EXPECT_EQ(ErrorOf([&] { root->GroupInChunks(0); }), ErrorInvalidParam);
  root->GroupInChunks(2);
  ASSERT_EQ(root->GetCount(), 3u);
  std::vector<IRichObject*> regrouped;
  // Five objects in chunks of two leave a last group of one.
  const size_t sizes[] = {2, 2, 1};
  for (uint32_t g = 0; g < 3; ++g) {
    IRichCollectionEx* children = GetChildCollection(root->GetAt(g));
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->GetCount(), sizes[g]);
    for (IRichObject* child : Items(children)) {
      regrouped.push_back(child);
      EXPECT_EQ(child->GetCollection(), children);
    }
  }
  EXPECT_EQ(regrouped, objects);
  // This goes past the grouping and undoes the five creations as well, hence the empty root. The
  // redo loop then replays everything up to the three groups.
  UndoAll();
  EXPECT_EQ(Items(root), std::vector<IRichObject*>{});
  while (stack.Redo()) {
  }
  EXPECT_EQ(root->GetCount(), 3u);
  // Three groups made and five objects moved out and in.
  for (int i = 0; i < 3 + 2 * 5; ++i) ASSERT_TRUE(stack.Undo());
  // The 13 undone steps stop right after the five creations, so the objects are direct children of
  // root again, in their first order.
  EXPECT_EQ(Items(root), objects);
  for (IRichObject* object : objects) EXPECT_EQ(object->GetCollection(), root);
}

TEST_F(Groups, RemovalMarksEveryDescendantAndAncestorsCannotBeCopiedIntoThemselves) {
  IRichGroupEx* outer = NewGroup(root, 0);
  IRichGroupEx* inner = NewGroup(outer->GetChildren(), 0);
  IRichObject* leaf = inner->GetChildren()->CreateObject(0, RichObjectBase);
  // The children of outer include inner, so the copy would have to contain its own target. The
  // same holds for root one level higher.
  EXPECT_EQ(ErrorOf([&] { inner->GetChildren()->InsertCollection(0, outer->GetChildren()); }),
            ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { inner->GetChildren()->InsertCollection(0, root); }), ErrorInvalidUse);
  root->RemoveAt(0);
  EXPECT_TRUE(IsRemoved(outer));
  EXPECT_TRUE(IsRemoved(inner));
  EXPECT_TRUE(IsRemoved(leaf));
  // One undo clears the mark from the outer group down to the leaf, so RemoveAt is a single step.
  ASSERT_TRUE(stack.Undo());
  EXPECT_FALSE(IsRemoved(outer));
  EXPECT_FALSE(IsRemoved(leaf));
  // A copy of a group copies its children, in another content as well.
  ISmartPtr<IRichContentEx> other = holder.AddPage(100, 100, 0);
  IRichObject* copy = other->GetRootCollection()->Insert(0, outer);
  // The first lookup finds the copy of inner, the second that copy's children.
  IRichCollectionEx* copied = GetChildCollection(GetChildCollection(copy)->GetAt(0));
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->GetCount(), 1u);
  EXPECT_NE(copied->GetAt(0), leaf);
  EXPECT_EQ(ToRichObjectEx(copied->GetAt(0))->GetContent(), other.Get());
}

TEST_F(Groups, ShapeGroupsLockTheirChildren) {
  // A code that names no shape class: the insertion is refused before anything changes.
  EXPECT_EQ(ErrorOf([&] { root->InsertShape(0, 90); }), ErrorInvalidParam);
  EXPECT_EQ(root->GetCount(), 0u);
  IRichGroupEx* shape = NewGroup(root, 0);
  IRichObject* child = shape->GetChildren()->CreateObject(0, RichObjectBase);
  // The tag and the number T together make the group a shape. The tag has to be set while the
  // group is still an ordinary one, since a shape refuses SetMarkTag.
  shape->SetMarkTag(u"tqshape");
  shape->GetMarkInfo()->ResetProperties(false, false);
  shape->GetMarkInfo()->GetPropertiesRaw()->SetNumber(u"T", 90);
  EXPECT_TRUE(shape->IsShape());
  // InsertShape refused the code 90, and there is no shape object for it here either. The lock
  // follows from the mark information alone.
  EXPECT_EQ(shape->GetShapeObject(), nullptr);
  IRichCollectionEx* children = shape->GetChildren();
  EXPECT_TRUE(children->IsLocked());
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so each edit fits in the table
    // and gets the collection and child as arguments.
    void (*edit)(IRichCollectionEx*, IRichObject*);
  };
  const Case cases[] = {
      {"create", [](IRichCollectionEx* c, IRichObject*) { c->CreateObject(0, RichObjectBase); }},
      {"insert", [](IRichCollectionEx* c, IRichObject* o) { c->Insert(0, o); }},
      {"shape", [](IRichCollectionEx* c, IRichObject*) { c->InsertShape(0, 90); }},
      {"move", [](IRichCollectionEx* c, IRichObject*) { c->Move(0, 1); }},
      {"remove", [](IRichCollectionEx* c, IRichObject*) { c->RemoveAt(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { c.edit(children, child); }), ErrorInvalidUse);
  }
  // The shape regenerates its drawing through these.
  children->CreateObjectAt(1, RichObjectBase);
  // One child was there and one was added, so the five refused edits changed nothing.
  // CreateObjectAt is not held back by the lock.
  EXPECT_EQ(children->GetCount(), 2u);
  // A locked child keeps its matrix; the group keeps its tag.
  child->SetMatrix(tq_matrix(3, 0, 0, 3, 0, 0));
  tq_matrix matrix;
  child->GetMatrix(matrix);
  // SetMatrix on a locked child raises no error and is ignored, unlike the edits above, which are
  // refused with an error.
  EXPECT_TRUE(matrix.IsIdentity());
  EXPECT_EQ(ErrorOf([&] { shape->SetMarkTag(u"P"); }), ErrorInvalidUse);
  // Another content's copy is a shape of the same type.
  ISmartPtr<IRichContentEx> other = holder.AddPage(100, 100, 0);
  auto* copy = static_cast<IRichGroupEx*>(other->GetRootCollection()->Insert(0, shape));
  EXPECT_TRUE(copy->IsShape());
  EXPECT_EQ(copy->GetMarkInfo()->GetPropertiesRaw()->GetNumber(u"T"), 90);
  // Replacing the mark information ends the shape.
  ToRichObjectEx(shape)->SetMarkInfo(nullptr);
  EXPECT_FALSE(shape->IsShape());
  // The lock is tied to the group being a shape and goes away with it.
  EXPECT_FALSE(children->IsLocked());
}

TEST_F(Groups, CompositesPlaceContentsWithoutCycles) {
  ISmartPtr<IRichContentEx> a = holder.AddPage(100, 100, 0);
  ISmartPtr<IRichContentEx> b = holder.AddPage(200, 50, 0);
  auto* inA = static_cast<IRichCompositeEx*>(a->GetRootCollection()->CreateObject(0, RichObjectComposite));
  auto* inB = static_cast<IRichCompositeEx*>(b->GetRootCollection()->CreateObject(0, RichObjectComposite));
  // A content cannot place itself, which is the shortest loop.
  EXPECT_EQ(ErrorOf([&] { inA->SetContent(a.Get()); }), ErrorInvalidParam);
  inA->SetContent(b.Get());
  // Since a already places b, this would close the loop from a to b and back.
  EXPECT_EQ(ErrorOf([&] { inB->SetContent(a.Get()); }), ErrorInvalidParam);
  // Through a group as well.
  IRichGroupEx* group = NewGroup(b->GetRootCollection(), 0);
  auto* deep = static_cast<IRichCompositeEx*>(group->GetChildren()->CreateObject(0, RichObjectComposite));
  EXPECT_EQ(ErrorOf([&] { deep->SetContent(a.Get()); }), ErrorInvalidParam);
  // Nor may a copy of a composite land in the content it places.
  EXPECT_EQ(ErrorOf([&] { b->GetRootCollection()->Insert(0, inA); }), ErrorInvalidParam);
  // The refused SetContent left the composite empty, and an empty composite has no bounds to give.
  EXPECT_EQ(inB->PeekContent(), nullptr);
  EXPECT_EQ(ErrorOf([&] {
              tq_rect r{};
              inB->GetBounds(tq_matrix(), r);
            }),
            ErrorInvalidUse);
  // A page of another holder is not accepted.
  CRCHolder stranger;
  ISmartPtr<IRichContentEx> foreign = stranger.AddPage(10, 10, 0);
  // A foreign holder gives ErrorInvalidUse, while a loop gives ErrorInvalidParam.
  EXPECT_EQ(ErrorOf([&] { inB->SetContent(foreign.Get()); }), ErrorInvalidUse);
}

TEST_F(Groups, SetContentPlacesTheBoxAtTheOriginAndIsUndone) {
  ISmartPtr<IRichContentEx> first = holder.AddPage(100, 50, 0);
  ISmartPtr<IRichContentEx> second = holder.AddPage(30, 40, 0);
  // The box starts at 5, 7, so the composite needs an offset of -5, -7 to bring that corner to the
  // origin.
  second->SetPageBox(30, 40, 5, 7);
  auto* composite = static_cast<IRichCompositeEx*>(root->CreateObject(0, RichObjectComposite));
  composite->SetContent(first.Get());
  // A value other than 0 shows that placing new content resets it, and that undo brings it back
  // together with the old content.
  composite->SetPlacementValue(3);
  composite->SetContent(second.Get());
  tq_matrix total;
  composite->GetTotalMatrix(total);
  ExpectMatrix(total, tq_matrix(1, 0, 0, 1, -5, -7));
  tq_rect bounds{};
  composite->GetBounds(total, bounds);
  EXPECT_EQ(bounds, tq_rect(0, 0, 30, 40));
  EXPECT_EQ(composite->GetPlacementValue(), 0);
  // Undo of the matrix, then of the placement.
  ASSERT_TRUE(stack.Undo());
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(composite->PeekContent(), first.Get());
  EXPECT_EQ(composite->GetPlacementValue(), 3);
  // One redo repeats the placement only, since the matrix is a separate step.
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(composite->PeekContent(), second.Get());
  EXPECT_EQ(composite->GetPlacedContent().Get(), second.Get());
  // No stack was ever set on this content; it is found through the composite on the page that
  // places it.
  EXPECT_EQ(second->GetUndoStack(true), &stack);

  // Detaching the page's stack drops the records of what its composites place.
  IRichObject* placedObject = second->GetRootCollection()->CreateObject(0, RichObjectBase);
  placedObject->SetOpacity(0.5);
  ISmartPtr<IRichContentEx> unrelated = holder.AddPage(10, 10, 0);
  unrelated->SetUndoStack(&stack);
  unrelated->GetRootCollection()->CreateObject(0, RichObjectBase);
  page->SetUndoStack(nullptr);
  // The creation in the unrelated page is the one record left. That page was attached to the stack
  // directly, so detaching the other page does not touch its record.
  EXPECT_EQ(stack.GetUndoCount(), 1u);
}

TEST(GroupNesting, DeepTreesEndEveryWalk) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(100, 100, 0);
  // Declared after the page, this stack is destroyed before it. The page is detached again below,
  // while the stack still exists.
  Viewer::CUndoStack stack(nullptr);
  stack.SetLimit(10);
  stack.SetRecording(Viewer::UndoRecordRichContent, true);
  IRichCollectionEx* collection = page->GetRootCollection();
  // Each round creates a group inside the previous one, so a walk with one call per level would
  // need 100000 nested calls and could exhaust the call stack.
  for (int i = 0; i < 100000; ++i)
    collection = static_cast<IRichGroupEx*>(collection->CreateObject(0, RichObjectGroup))->GetChildren();
  auto* composite = static_cast<IRichCompositeEx*>(collection->CreateObject(0, RichObjectComposite));
  ISmartPtr<IRichContentEx> placed = holder.AddPage(10, 10, 0);
  composite->SetContent(placed.Get());
  tq_rect box{};
  // The results of this and the next three calls are not checked; what counts is that they return.
  page->GetContentBox(box);
  page->SetDeferred(false);
  page->SetUndoStack(&stack);
  page->SetUndoStack(nullptr);
  EXPECT_EQ(ErrorOf([&] { page->GetRootCollection()->Insert(0, page->GetRootCollection()->GetAt(0)); }),
            ErrorInvalidUse);
  // Error 0 means the composite was created, so the next line can fetch it.
  EXPECT_EQ(ErrorOf([&] { placed->GetRootCollection()->CreateObject(0, RichObjectComposite); }), 0);
  auto* back = static_cast<IRichCompositeEx*>(placed->GetRootCollection()->GetAt(0));
  // The page places this content from below all 100000 groups, so finding the loop means covering
  // that whole depth.
  EXPECT_EQ(ErrorOf([&] { back->SetContent(page.Get()); }), ErrorInvalidParam);
  page->GetRootCollection()->RemoveAt(0);
  // The removal mark has to travel from the top group down to the composite at the very bottom.
  EXPECT_TRUE(IsRemoved(composite));
}

}  // namespace
}  // namespace TQ::Content
