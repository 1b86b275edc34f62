/*
 * Checks the editing tree of a generated page: object state, list operations, undo and redo,
 * lifetimes, the clipboard and the lookup tables. The fixture gives a test a fresh undo stack,
 * holder and page, and the tests edit through the page's root collection and then read back the
 * list, the flags or the step count. Refused calls go through ErrorOf, which turns the outcome
 * into a code to compare, with 0 for success. Two tests skip the fixture because they choose for
 * themselves when the stack or the holder goes away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

// A generated page of 612 × 792 whose edits are recorded on a stack of 100 steps.
class RichTree : public ::testing::Test {
 protected:
  // The limit and the recording switch are set before the stack is attached, so the first edit of
  // a test already counts. Fetching the root last also loads the deferred page.
  void SetUp() override {
    stack.SetLimit(100);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    root = page->GetRootCollection();
  }

  // Three bare objects told apart by their opacity (0.1, 0.2, 0.3).
  std::vector<IRichObject*> MakeThree() {
    std::vector<IRichObject*> objects;
    for (int i = 0; i < 3; ++i) {
      // The current count used as an index appends. With the fixture's stack attached, the
      // creation and the opacity change record one step each, so a full call leaves six steps
      // behind.
      IRichObject* object = root->CreateObject(root->GetCount(), RichObjectBase);
      object->SetOpacity(0.1 * (i + 1));
      objects.push_back(object);
    }
    return objects;
  }

  std::vector<IRichObject*> Items() {
    std::vector<IRichObject*> items;
    for (uint32_t i = 0; i < root->GetCount(); ++i) items.push_back(root->GetAt(i));
    return items;
  }

  // Members are destroyed in reverse order: the page reference goes first, then the holder, then
  // the stack. Teardown of the page therefore still finds a live stack; moving this line below the
  // others would change that.
  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  // Borrowed from the page and not counted, so it is usable as long as the page reference above is
  // held.
  IRichCollectionEx* root = nullptr;
};

// Reads the object itself and not the list, so it also works on objects that have been taken out.
bool IsRemoved(IRichObject* object) { return ToRichObjectEx(object)->GetInternalFlags() & RichFlagRemoved; }

TEST_F(RichTree, NewContentStartsDeferredAndUnchanged) {
  ISmartPtr<IRichContentEx> fresh = holder.AddPage(100, 100, 0);
  EXPECT_EQ(fresh->GetType(), kRichContentType);
  EXPECT_EQ(fresh->GetResolution(), 72);
  EXPECT_TRUE(fresh->IsDeferred());
  EXPECT_FALSE(fresh->IsLoaded());
  EXPECT_FALSE(fresh->IsModified());
  // Called for its side effect: opening the root loads the deferred content, and loading must not
  // count as an edit.
  fresh->GetRootCollection();
  EXPECT_TRUE(fresh->IsLoaded());
  EXPECT_FALSE(fresh->IsModified());
  // Without a provider there is nothing to load from.
  ISmartPtr<IRichContentEx> orphan = ISmartPtr<IRichContentEx>::Adopt(new CRichContent(0, nullptr));
  EXPECT_EQ(ErrorOf([&] { orphan->GetRootCollection(); }), ErrorInvalidUse);
  tq_matrix matrix;
  EXPECT_EQ(ErrorOf([&] { orphan->GetMatrix(matrix); }), ErrorInvalidUse);
}

// Two error codes are kept apart: ErrorInvalidParam for an argument no factory knows,
// ErrorInvalidUse for a call this kind of object does not support.
TEST_F(RichTree, FactoryRefusesUnknownKindsAndTheBareObjectRefusesDrawingState) {
  EXPECT_EQ(ErrorOf([&] { page->CreateRichObject(3, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { page->CreateBrush(6); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { page->CreateFont(u"", 400, false, 5); }), ErrorInvalidParam);
  IRichObject* bare = root->CreateObject(0, RichObjectBase);
  EXPECT_EQ(bare->GetType(), RichObjectBase);
  EXPECT_EQ(bare->GetCollection(), root);
  EXPECT_EQ(ToRichObjectEx(bare)->GetContent(), page.Get());
  // Even a null clip or mask is refused, so the error depends on the kind of object and not on the
  // argument.
  EXPECT_EQ(ErrorOf([&] { bare->SetClip(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { bare->SetMask(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { bare->Transform(tq_matrix::MakeTranslate(1, 0)); }), ErrorInvalidUse);
  // A null blend mode on an object without a state changes nothing.
  bare->SetBlendMode(nullptr);
  EXPECT_FALSE(bare->GetBlendMode());
}

TEST_F(RichTree, OpacityIsCheckedAndFlagsKeepTheirHalves) {
  IRichObject* object = root->CreateObject(0, RichObjectBase);
  struct Case {
    double value;
    EngineErrorCode error;
  };
  // Both ends of the range 0 to 1 are allowed, and the values just outside are not. NaN has its
  // own row because it compares false with everything: a test written as "below 0 or above 1"
  // would let it through.
  const Case cases[] = {{1.0, 0},
                        {0.0, 0},
                        {0.25, 0},
                        {1.0000001, ErrorInvalidParam},
                        {-0.0000001, ErrorInvalidParam},
                        {std::numeric_limits<double>::quiet_NaN(), ErrorInvalidParam}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts each case from a value that is not in the table, so a refused call can be seen to
    // leave the old opacity in place.
    object->SetOpacity(0.5);
    EXPECT_EQ(ErrorOf([&] { object->SetOpacity(c.value); }), c.error);
    EXPECT_EQ(object->GetOpacity(), c.error ? 0.5 : c.value);
  }
  IRichObjectEx* ex = ToRichObjectEx(object);
  // The first argument holds the bits to set, the second the bits to clear. The public flags set
  // next fill 0xFFFF, and the internal value still reads 0x00200000, so neither half leaks into
  // the other.
  ex->ChangeInternalFlags(0x00200000, 0);
  object->SetFlags(0xFFFF);
  EXPECT_EQ(object->GetFlags(), 0xFFFF);
  EXPECT_EQ(ex->GetInternalFlags(), 0x00200000u);
  // Setting one internal bit keeps the others.
  ex->ChangeInternalFlags(RichFlagRemoved, 0);
  // 0x00200000 with RichFlagRemoved (0x00010000) added gives 0x00210000; clearing that bit again
  // must leave 0x00200000.
  EXPECT_EQ(ex->GetInternalFlags(), 0x00210000u);
  ex->ChangeInternalFlags(0, RichFlagRemoved);
  EXPECT_EQ(ex->GetInternalFlags(), 0x00200000u);
  EXPECT_EQ(object->GetFlags(), 0xFFFF);
}

TEST_F(RichTree, TotalMatrixEndsInThePageMatrix) {
  IRichObject* object = root->CreateObject(0, RichObjectBase);
  const tq_matrix own(0, 2, -2, 0, 5, 7);  // a quarter turn with a scale of 2
  object->SetMatrix(own);
  tq_matrix total;
  object->GetTotalMatrix(total);
  EXPECT_EQ(total.b, 2);
  EXPECT_EQ(total.c, -2);
  EXPECT_EQ(total.e, 5);
  EXPECT_EQ(total.f, 7);
  // Filled with values other than the identity beforehand, so the check fails if GetTotalMatrix
  // leaves any element unwritten.
  tq_matrix pageMatrix(1, 2, 3, 4, 5, 6);
  page->GetRootObject()->GetTotalMatrix(pageMatrix);
  EXPECT_TRUE(pageMatrix.IsIdentity());
}

TEST_F(RichTree, MoveInsertAndRemoveKeepOrderAndCheckIndexes) {
  struct Case {
    uint32_t from, to;
    std::vector<int> order;
  };
  // The target index is applied after the object has been taken out. Moving 0 to 2 leaves {1, 2}
  // and puts 0 at index 2, giving {1, 2, 0}. A target equal to the count, as in 0 to 3, also means
  // the end and gives the same order.
  const Case cases[] = {{0, 2, {1, 2, 0}}, {2, 0, {2, 0, 1}}, {1, 0, {1, 0, 2}}, {0, 3, {1, 2, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    page->Clear();
    std::vector<IRichObject*> objects = MakeThree();
    root->Move(c.from, c.to);
    std::vector<IRichObject*> want;
    for (int i : c.order) want.push_back(objects[i]);
    EXPECT_EQ(Items(), want);
  }
  // From here on refused calls run against the three objects of the last case; the count of 3 at
  // the end shows that none of them changed the list. Moving an object onto its own index is an
  // error too, not a silent no-op.
  EXPECT_EQ(ErrorOf([&] { root->Move(1, 1); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { root->Move(3, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { root->Move(0, 4); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { root->GetAt(3); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { root->RemoveAt(3); }), ErrorOutOfRange);
  // Index 3 would append to a list of three, so 4 is the first index refused for creation, while
  // reading and removing already fail at 3.
  EXPECT_EQ(ErrorOf([&] { root->CreateObject(4, RichObjectBase); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { root->Insert(0, nullptr); }), ErrorInvalidParam);
  // A collection cannot be inserted into itself.
  EXPECT_EQ(ErrorOf([&] { root->InsertCollection(0, root); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { root->GroupInChunks(0); }), ErrorInvalidParam);
  // The address belongs to the holder and not to an object, so IndexOf has to compare the pointer
  // without following it.
  EXPECT_EQ(root->IndexOf(reinterpret_cast<IRichObject*>(&holder)), kRichNotFound);
  EXPECT_EQ(root->GetCount(), 3u);

  // Inserting an object of the same list adds an independent copy, flags included.
  IRichObject* first = root->GetAt(0);
  first->SetFlags(0x0101);
  ToRichObjectEx(first)->ChangeInternalFlags(0x00200000, 0);
  IRichObject* copy = root->Insert(1, first);
  EXPECT_NE(copy, first);
  EXPECT_EQ(root->GetAt(0), first);
  EXPECT_EQ(copy->GetOpacity(), first->GetOpacity());
  EXPECT_EQ(copy->GetFlags(), 0x0101);
  EXPECT_EQ(ToRichObjectEx(copy)->GetInternalFlags(), 0x00200000u);
  copy->SetOpacity(0.9);
  EXPECT_NE(first->GetOpacity(), 0.9);

  // The pointer is read again after the removal, so a removed object has to outlive its place in
  // the list.
  IRichObject* removed = root->GetAt(2);
  root->RemoveAt(2);
  EXPECT_TRUE(IsRemoved(removed));
  EXPECT_EQ(root->IndexOf(removed), kRichNotFound);
}

TEST_F(RichTree, EveryEditMarksTheContentModified) {
  MakeThree();
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing and get the
    // collection as an argument.
    void (*edit)(IRichCollectionEx*);
  };
  const Case cases[] = {
      {"opacity", [](IRichCollectionEx* c) { c->GetAt(0)->SetOpacity(0.7); }},
      {"matrix", [](IRichCollectionEx* c) { c->GetAt(0)->SetMatrix(tq_matrix(2, 0, 0, 2, 0, 0)); }},
      {"flags", [](IRichCollectionEx* c) { c->GetAt(0)->SetFlags(2); }},
      {"move", [](IRichCollectionEx* c) { c->Move(0, 1); }},
      {"insert", [](IRichCollectionEx* c) { c->Insert(0, c->GetAt(1)); }},
      {"create", [](IRichCollectionEx* c) { c->CreateObject(0, RichObjectBase); }},
      {"remove", [](IRichCollectionEx* c) { c->RemoveAt(0); }},
      {"clear", [](IRichCollectionEx* c) { c->Clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The edits build on each other: three objects, four after the insert, five after the create,
    // four after the remove, none after the clear. Refilling has to come before SetLoaded, since
    // creating objects marks the page modified by itself.
    if (root->GetCount() == 0) MakeThree();
    // A commit of the content leaves it loaded and unchanged.
    page->SetLoaded(true);
    // A new page must start unmodified although another page of the same holder has been edited.
    ISmartPtr<IRichContentEx> other = holder.AddPage(10, 10, 0);
    EXPECT_FALSE(other->IsModified());
    c.edit(root);
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(page->IsLoaded());
  }
}

TEST_F(RichTree, UndoAndRedoRestoreObjectState) {
  IRichObject* object = root->CreateObject(0, RichObjectBase);
  // Taken after the creation, so the creation's own step lies below the two that are undone here.
  const uint32_t before = stack.GetUndoCount();
  object->SetOpacity(0.5);
  EXPECT_EQ(stack.GetUndoCount(), before + 1);
  object->SetMatrix(tq_matrix(1, 0, 0, 1, 30, 40));
  ASSERT_TRUE(stack.Undo());
  tq_matrix matrix;
  object->GetMatrix(matrix);
  EXPECT_EQ(matrix.e, 0);
  EXPECT_EQ(object->GetOpacity(), 0.5);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(object->GetOpacity(), 1.0);
  // One step left to undo plus two to redo makes 3. Redo moves steps from one side to the other,
  // so the sum must stay 3; a record pushed while applying would change it.
  const uint32_t steps = stack.GetUndoCount() + stack.GetRedoCount();
  ASSERT_TRUE(stack.Redo());
  ASSERT_TRUE(stack.Redo());
  // Applying records pushes none of its own.
  EXPECT_EQ(stack.GetUndoCount() + stack.GetRedoCount(), steps);
  EXPECT_EQ(object->GetOpacity(), 0.5);
  object->GetMatrix(matrix);
  EXPECT_EQ(matrix.e, 30);
}

TEST_F(RichTree, UndoOfCollectionEditsPutsObjectsBackInOrder) {
  std::vector<IRichObject*> objects = MakeThree();
  struct Case {
    const char* name;
    uint32_t records;
    void (*edit)(IRichCollectionEx*);
  };
  // The record counts are part of the contract: a clear writes one record per object (three here),
  // a move writes two, a removal or an insertion one. The loops below undo exactly that many, so a
  // changed count breaks them.
  const Case cases[] = {
      {"clear", 3, [](IRichCollectionEx* c) { c->Clear(); }},
      {"move", 2, [](IRichCollectionEx* c) { c->Move(0, 3); }},
      {"remove", 1, [](IRichCollectionEx* c) { c->RemoveAt(1); }},
      {"insert", 1, [](IRichCollectionEx* c) { c->Insert(1, c->GetAt(2)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = stack.GetUndoCount();
    c.edit(root);
    // Holds pointers and not values, so after the redo the very same objects must be back,
    // including the copy made by the insert case.
    std::vector<IRichObject*> after = Items();
    EXPECT_EQ(stack.GetUndoCount(), before + c.records);
    for (uint32_t i = 0; i < c.records; ++i) ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(Items(), objects);
    for (IRichObject* object : objects) EXPECT_FALSE(IsRemoved(object));
    for (uint32_t i = 0; i < c.records; ++i) ASSERT_TRUE(stack.Redo());
    EXPECT_EQ(Items(), after);
    // Returns to the starting list, so the next case begins with the same three objects and the
    // same number of steps to undo.
    for (uint32_t i = 0; i < c.records; ++i) ASSERT_TRUE(stack.Undo());
  }
  // Undoing the creation of an object takes it out; redoing puts it at the same index.
  IRichObject* made = root->CreateObject(1, RichObjectBase);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(root->IndexOf(made), kRichNotFound);
  EXPECT_TRUE(IsRemoved(made));
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(root->IndexOf(made), 1u);
}

TEST_F(RichTree, PageBoxChangesAreRecordedAndUndone) {
  ISmartPtr<IRichContentEx> small = holder.AddPage(100, 100, 0);
  small->SetUndoStack(&stack);
  const uint32_t before = stack.GetUndoCount();
  // A width of 0.5 is refused by returning false instead of raising an error, and a refused change
  // must not leave a step on the stack.
  EXPECT_FALSE(small->SetPageBox(0.5, 300, 0, 0));
  EXPECT_EQ(stack.GetUndoCount(), before);
  EXPECT_TRUE(small->SetPageBox(200, 300, 10, -5));
  tq_rect box{};
  ASSERT_TRUE(small->GetPageBox(box));
  // SetPageBox takes width and height before the origin, whereas tq_rect takes the origin first:
  // (200, 300, 10, -5) becomes (10, -5, 200, 300). A negative origin is allowed.
  EXPECT_EQ(box, tq_rect(10, -5, 200, 300));
  ASSERT_TRUE(stack.Undo());
  small->GetPageBox(box);
  EXPECT_EQ(box, tq_rect(0, 0, 100, 100));
  ASSERT_TRUE(stack.Redo());
  small->GetPageBox(box);
  EXPECT_EQ(box, tq_rect(10, -5, 200, 300));
}

TEST_F(RichTree, DetachingTheStackDropsOnlyThatContentsRecords) {
  ISmartPtr<IRichContentEx> other = holder.AddPage(100, 100, 0);
  other->SetUndoStack(&stack);
  IRichObject* mine = root->CreateObject(0, RichObjectBase);
  IRichObject* theirs = other->GetRootCollection()->CreateObject(0, RichObjectBase);
  mine->SetOpacity(0.5);
  theirs->SetOpacity(0.25);
  mine->SetOpacity(0.75);
  // Two creations and three opacity changes, interleaved on one shared stack: three steps belong
  // to the fixture's page and two to the other content.
  EXPECT_EQ(stack.GetUndoCount(), 5u);
  page->SetUndoStack(nullptr);
  EXPECT_EQ(stack.GetUndoCount(), 2u);
  // Without a stack every edit still works and records nothing.
  mine->SetOpacity(0.1);
  EXPECT_EQ(stack.GetUndoCount(), 2u);
  // The newest step left is the other content's opacity change, although the fixture's page was
  // edited after it.
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(theirs->GetOpacity(), 1.0);
  EXPECT_EQ(mine->GetOpacity(), 0.1);
}

TEST(RichTreeLifetime, EditsAfterTheStackIsGoneRecordNothing) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(100, 100, 0);
  // Declared outside the block so that the object can be edited after the stack has been
  // destroyed.
  IRichObject* object = nullptr;
  {
    Viewer::CUndoStack stack(nullptr);
    stack.SetLimit(10);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page->SetUndoStack(&stack);
    object = page->GetRootCollection()->CreateObject(0, RichObjectBase);
    object->SetOpacity(0.5);
  }
  // The content has to notice that the stack is gone; a pointer kept from before would dangle in
  // the edits that follow.
  EXPECT_EQ(page->GetUndoStack(true), nullptr);
  object->SetOpacity(0.25);
  page->GetRootCollection()->RemoveAt(0);
  page->SetUndoStack(nullptr);
  // Read after its removal, with no undo record that could hold it, so a removed object must stay
  // alive without a stack as well.
  EXPECT_EQ(object->GetOpacity(), 0.25);
}

TEST(RichTreeLifetime, PagesLiveWhileHeldOutsideTheirHolder) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  // A page with too small a width is still created and counted; its provider just reports no page
  // box, as checked further down.
  ISmartPtr<IRichContentEx> thin = holder.AddPage(0.5, 792, 0);
  EXPECT_EQ(holder.GetPageCount(), 2u);
  IRichContentProvider* provider = page->GetProvider();
  EXPECT_EQ(provider->GetType(), ProviderGenerated);
  tq_rect box{};
  EXPECT_TRUE(provider->GetPageBox(box));
  EXPECT_EQ(box, tq_rect(0, 0, 612, 792));
  EXPECT_FALSE(thin->GetProvider()->GetPageBox(box));
  // Releasing the last outside reference removes the page from its holder.
  thin = nullptr;
  EXPECT_EQ(holder.GetPageCount(), 1u);
  // An unknown item changes nothing.
  CRCHolder other;
  ISmartPtr<IRichContentEx> stranger = other.AddPage(10, 10, 0);
  // The provider belongs to the other holder, so this holder must ignore it instead of dropping
  // one of its own pages.
  holder.DestroyItem(static_cast<CRCProvider*>(stranger->GetProvider()));
  EXPECT_EQ(holder.GetPageCount(), 1u);
  EXPECT_FALSE(provider->Accepts(stranger->GetProvider()));
  ISmartPtr<IRichContentEx> sibling = holder.AddPage(10, 10, 0);
  EXPECT_TRUE(provider->Accepts(sibling->GetProvider()));
  // A content placed by another page takes that page's deferred flag and undo stack.
  ISmartPtr<IRichContentEx> made = page->CreatePage(20, 30);
  // The first page, the sibling and the new one; the thin page is already gone.
  EXPECT_EQ(holder.GetPageCount(), 3u);
  EXPECT_TRUE(made->GetProvider()->GetPageBox(box));
  EXPECT_EQ(box.width, 20);
  // Repeated calls must return the same clipboard content and not a new one each time.
  EXPECT_EQ(holder.GetClipboard(), holder.GetClipboard());
  // The holder may go first: its pages stay usable without it.
  page->GetRootCollection()->CreateObject(0, RichObjectBase);
  holder.Clear();
  EXPECT_EQ(page->GetProvider(), nullptr);
  // The root was opened while the provider existed, so the tree survives without it. The page
  // matrix still needs the provider and fails, just as it does for a content that never had one.
  EXPECT_EQ(page->GetRootCollection()->GetCount(), 1u);
  tq_matrix matrix;
  EXPECT_EQ(ErrorOf([&] { page->GetMatrix(matrix); }), ErrorInvalidUse);
}

TEST_F(RichTree, ClipboardNeedsAContentAndCopiesIntoIt) {
  CRichClipboard empty;
  IRichObject* object = root->CreateObject(0, RichObjectBase);
  struct Case {
    const char* name;
    void (*action)(CRichClipboard&, IRichObject*);
  };
  const Case cases[] = {
      {"count", [](CRichClipboard& c, IRichObject*) { c.GetCount(); }},
      {"at", [](CRichClipboard& c, IRichObject*) { c.GetAt(0); }},
      {"insert", [](CRichClipboard& c, IRichObject* o) { c.Insert(0, o); }},
      {"remove", [](CRichClipboard& c, IRichObject*) { c.RemoveAt(0); }},
      {"clear", [](CRichClipboard& c, IRichObject*) { c.Clear(); }},
  };
  // Even asking for the count is an error without a content, so an unattached clipboard cannot be
  // mistaken for an empty one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { c.action(empty, object); }), ErrorInvalidUse);
  }
  object->SetOpacity(0.3);
  IRichClipboard* clipboard = page->GetClipboard();
  ASSERT_NE(clipboard, nullptr);
  // Inserting across contents makes a copy that belongs to the target: the pasted object reports
  // the clipboard's content, and the one pasted back reports the page.
  IRichObject* pasted = clipboard->Insert(0, object);
  EXPECT_EQ(clipboard->GetCount(), 1u);
  EXPECT_EQ(pasted->GetOpacity(), 0.3);
  EXPECT_EQ(ToRichObjectEx(pasted)->GetContent(), holder.GetClipboard());
  // Pasting back into a page of the same holder.
  IRichObject* back = root->Insert(0, clipboard->GetAt(0));
  EXPECT_EQ(ToRichObjectEx(back)->GetContent(), page.Get());
  clipboard->Clear();
  EXPECT_EQ(clipboard->GetCount(), 0u);
  CRichClipboard attached;
  attached.AttachContent(holder.GetClipboard());
  // A clipboard that already has a content refuses a different one.
  EXPECT_EQ(ErrorOf([&] { attached.AttachContent(page.Get()); }), ErrorInvalidUse);
}

TEST_F(RichTree, LookupTablesKeepOneEntryPerKey) {
  const char16_t* a = page->InternString(u"Überschrift");
  // A separate buffer with equal text, so getting the same pointer back shows that the lookup
  // compares characters and not addresses.
  WString same(u"Überschrift");
  EXPECT_EQ(page->InternString(same.c_str()), a);
  EXPECT_NE(page->InternString(u"Uberschrift"), a);
  EXPECT_EQ(page->InternString(nullptr), nullptr);

  // Keys are whole addresses: two sources that share their low 32 bits stay apart.
  const void* low = reinterpret_cast<const void*>(uintptr_t{0x100000040});
  const void* high = reinterpret_cast<const void*>(uintptr_t{0x200000040});
  int first = 0, second = 0;
  // A non-null second argument stores an entry and a null one looks it up; true as the last
  // argument empties the map.
  page->CopyMap(low, &first, false);
  page->CopyMap(high, &second, false);
  EXPECT_EQ(page->CopyMap(low, nullptr, false), &first);
  EXPECT_EQ(page->CopyMap(high, nullptr, false), &second);
  page->CopyMap(nullptr, nullptr, true);
  EXPECT_EQ(page->CopyMap(low, nullptr, false), nullptr);

  ISmartPtr<IRichContentEx> other = holder.AddPage(10, 10, 0);
  other->SetName(u"Muster");
  // Given a content, the call registers it; given null and a name, it looks the name up. The name
  // is set beforehand so that the lookup can find it.
  page->RegisterContent(other.Get(), nullptr);
  page->RegisterContent(other.Get(), nullptr);
  EXPECT_EQ(page->RegisterContent(nullptr, u"Muster"), other.Get());
  EXPECT_EQ(page->RegisterContent(nullptr, u"Andere"), nullptr);
  EXPECT_EQ(ErrorOf([&] { page->RegisterContent(page.Get(), nullptr); }), ErrorInvalidParam);
  // The holder's page, this test's holder and the one registration.
  EXPECT_EQ(other->AddRef(), 4);
  other->Release();

  ISmartPtr<IRichContentEx> kept = holder.AddPage(10, 10, 0);
  // The key is 64 bits wide and this one lies beyond the 32-bit range. As with the other tables, a
  // null object means a lookup, and a key that was never stored gives null.
  page->KeyedObject(uint64_t{1} << 40, kept.Get());
  EXPECT_EQ(page->KeyedObject(uint64_t{1} << 40, nullptr), kept.Get());
  EXPECT_EQ(page->KeyedObject(1, nullptr), nullptr);
}

}  // namespace
}  // namespace TQ::Content
