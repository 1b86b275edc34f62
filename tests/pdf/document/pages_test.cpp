/*
 * Builds page trees from dictionaries made in a CDocTestDom and checks how they are repaired,
 * edited, cached and searched for inherited entries. A test hands its root to
 * CPages::FromDictionary, which mends the nodes in place, so pointers such as root and inner stay
 * good for the checks that follow. Results are compared on two sides: the flat page list of the
 * tree, and the Kids, Count, Parent and Type entries of the dictionaries. Tests of undo attach a
 * recorder's manager to the dom and detach it again before the recorder is destroyed.
 */
#include "engine/pdf/document/pages/pages.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/undo_pdf_pages.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;

using ::TQ::Testing::ErrorOf;

uint32_t CountOf(IDictionary* node) {
  INumeric* count = node->GetNumeric("Count");
  // A missing or non-numeric Count gives UINT32_MAX, so it cannot pass for the 0 that an empty
  // tree must have written.
  return count ? count->GetUInt() : UINT32_MAX;
}

// Each page gets a number under "N" so that orders can be compared.
std::vector<int> Order(CPages* tree) {
  std::vector<int> order;
  for (IDictionary* page : tree->GetPageDictionaries()) {
    INumeric* n = page->GetNumeric("N");
    // A page without a numeric N shows up as -1 and keeps its place in the list.
    order.push_back(n ? n->GetInt() : -1);
  }
  return order;
}

IDictionary* NumberedPage(CDocTestDom& dom, int n) {
  IDictionary* page = dom.Page();
  page->GetEntries()->Set("N", dom.Num(n));
  return page;
}

TEST(PageTree, RootWithoutKidsBecomesAnEmptyTree) {
  CDocTestDom dom;
  // The root has neither Kids nor Count, so both entries checked below must have been added by the
  // tree.
  IDictionary* root = dom.Dict({{"Type", dom.Name("Pages")}});
  CPages* tree = CPages::FromDictionary(root);
  EXPECT_EQ(tree->GetCount(), 0u);
  EXPECT_EQ(CountOf(root), 0u);
  ASSERT_NE(root->GetArray("Kids"), nullptr);
  EXPECT_EQ(root->GetArray("Kids")->GetCount(), 0u);
}

// The root object has to stay the root, because others refer to it. The page therefore moves into
// a new dictionary below it, and MediaBox leaves the root, which is now a Pages node with one kid.
TEST(PageTree, RootThatIsAPageBecomesAOnePageTree) {
  CDocTestDom dom;
  IDictionary* root = dom.Dict({{"Type", dom.Name("Page")}, {"MediaBox", dom.Box(0, 0, 200, 300)}});
  CPages* tree = CPages::FromDictionary(root);
  ASSERT_EQ(tree->GetCount(), 1u);
  IDictionary* page = tree->GetPageDictionaries()[0];
  EXPECT_NE(page, root);
  EXPECT_NE(page->GetArray("MediaBox"), nullptr);
  EXPECT_EQ(page->GetDictionary("Parent"), root);
  EXPECT_EQ(root->GetName("Type")->GetValue(), "Pages");
  EXPECT_EQ(root->Get("MediaBox"), nullptr);
  EXPECT_EQ(CountOf(root), 1u);
}

TEST(PageTree, WalkRepairsKidsCountsParentsAndTypes) {
  CDocTestDom dom;
  IDictionary* good = NumberedPage(dom, 0);
  // Dictionaries without Type count as pages when a MediaBox is their own (N 1) or inherited from
  // inner (N 2). The one with N 99 has neither and must vanish from the order.
  IDictionary* typelessWithBox = dom.Dict({{"MediaBox", dom.Box(0, 0, 10, 10)}, {"N", dom.Num(1)}});
  IDictionary* typelessInheriting = dom.Dict({{"N", dom.Num(2)}});
  IDictionary* typelessWithoutBox = dom.Dict({{"N", dom.Num(99)}});
  IDictionary* inner = dom.Node({typelessInheriting});
  inner->GetEntries()->Set("MediaBox", dom.Box(0, 0, 50, 50));
  // With its Type gone, inner must still be taken for a node and not for a page; its Count of 7 is
  // wrong as well, since it has one kid.
  inner->GetEntries()->Remove("Type");
  inner->GetEntries()->Set("Count", dom.Num(7));
  IDictionary* wrongParent = NumberedPage(dom, 3);
  IDictionary* root = dom.Dict({{"Type", dom.Name("Pages")}, {"Count", dom.Num(-5)}});
  // A kid whose object cannot be loaded goes like any other broken kid.
  IObject* missing = dom.Factory()->CreateReferenceByNumber(77, 0);
  root->GetEntries()->Set("Kids",
                          dom.Array({dom.Ref(good), dom.Num(4), dom.Ref(typelessWithBox), dom.Ref(inner),
                                     dom.Ref(typelessWithoutBox), missing, dom.Ref(wrongParent)}));
  // Parent is set here for two kids only. For wrongParent and inner the walk itself must see to
  // the link to root that is checked at the end.
  good->GetEntries()->Set("Parent", dom.Ref(root));
  typelessWithBox->GetEntries()->Set("Parent", dom.Ref(root));

  CPages* tree = CPages::FromDictionary(root);

  EXPECT_EQ(Order(tree), (std::vector<int>{0, 1, 2, 3}));
  // Of seven kids three go: the number 4, the dictionary without a box and the reference that
  // leads nowhere. The four left are good, typelessWithBox, inner and wrongParent, and with one
  // page under inner the Count is 4 too.
  EXPECT_EQ(root->GetArray("Kids")->GetCount(), 4u);
  EXPECT_EQ(CountOf(root), 4u);
  EXPECT_EQ(CountOf(inner), 1u);
  EXPECT_EQ(inner->GetName("Type")->GetValue(), "Pages");
  EXPECT_EQ(typelessWithBox->GetName("Type")->GetValue(), "Page");
  EXPECT_EQ(typelessInheriting->GetName("Type")->GetValue(), "Page");
  EXPECT_EQ(wrongParent->GetDictionary("Parent"), root);
  EXPECT_EQ(inner->GetDictionary("Parent"), root);
}

TEST(PageTree, RepairsAtOpenAreNeitherEditsNorUndoSteps) {
  CDocTestDom dom;
  PDF::Test::CUndoRecorder undo;
  // The root needs several repairs: it has no Type and no Count, and its first kid is a number.
  IDictionary* root = dom.Dict({{"Kids", dom.Array({dom.Num(1), dom.Ref(dom.Page())})}});
  dom.SetUndoManager(undo.transaction.Get());
  CPages* tree = CPages::FromDictionary(root);
  EXPECT_EQ(tree->GetCount(), 1u);
  EXPECT_FALSE(dom.modified);
  undo.transaction->BeginOperation();  // closes whatever was recorded
  EXPECT_EQ(undo.list->GetCount(), 0u);
  // The repaired objects are marked, so that a save keeps the repair.
  EXPECT_NE(root->GetFlags() & FlagModified, 0);
  // The manager must still be attached after the build, or later edits would go unrecorded.
  EXPECT_EQ(dom.GetUndoManager(0), undo.transaction.Get());
  dom.SetUndoManager(nullptr);
}

TEST(PageTree, CyclesEndAndALeafListedTwiceIsCopied) {
  CDocTestDom dom;
  IDictionary* shared = NumberedPage(dom, 1);
  IDictionary* inner = dom.Node({shared});
  IDictionary* root = dom.Node({inner, shared});
  // Kids that lead back to the root and to the node being walked.
  inner->GetArray("Kids")->Add(dom.Ref(root));
  inner->GetArray("Kids")->Add(dom.Ref(inner));

  // The walk enters inner first, so shared belongs to inner, and the references back to root and
  // inner are dropped, leaving one kid. When shared turns up again under root it is copied, as a
  // page can have one Parent only.
  CPages* tree = CPages::FromDictionary(root);

  ASSERT_EQ(tree->GetCount(), 2u);
  EXPECT_EQ(Order(tree), (std::vector<int>{1, 1}));
  IDictionary* copy = tree->GetPageDictionaries()[1];
  EXPECT_NE(copy, shared);
  EXPECT_EQ(copy->GetDictionary("Parent"), root);
  EXPECT_EQ(shared->GetDictionary("Parent"), inner);
  EXPECT_EQ(inner->GetArray("Kids")->GetCount(), 1u);
  EXPECT_EQ(CountOf(root), 2u);
  // Each page has its own object.
  EXPECT_NE(tree->GetPage(0).Get(), tree->GetPage(1).Get());
}

TEST(PageTree, DeepTreeDoesNotExhaustTheStack) {
  CDocTestDom dom;
  // One stack frame per level would be too much at this depth, so the walk must not recurse. The
  // Count of 4e12 set below does not fit 32 bits and has to be replaced by 1.
  constexpr int kDepth = 20000;
  IDictionary* leaf = NumberedPage(dom, 7);
  IDictionary* node = leaf;
  for (int i = 0; i < kDepth; ++i) node = dom.Node({node});
  node->GetEntries()->Set("Count", dom.Num(4e12));
  CPages* tree = CPages::FromDictionary(node);
  EXPECT_EQ(tree->GetCount(), 1u);
  EXPECT_EQ(CountOf(node), 1u);
  // Inheritance through the whole chain still ends.
  node->GetEntries()->Set("Rotate", dom.Num(90));
  EXPECT_EQ(tree->GetPage(0)->GetRotate(), 90);
}

TEST(PageTree, InsertsIntoTheNeighboursNode) {
  CDocTestDom dom;
  IDictionary* root = dom.Dict({{"Type", dom.Name("Pages")}});
  CPages* tree = CPages::FromDictionary(root);

  ISmartPtr<IPageEx> first = tree->AddNewPage();
  ASSERT_EQ(tree->GetCount(), 1u);
  EXPECT_EQ(root->GetArray("Kids")->GetCount(), 1u);
  EXPECT_EQ(tree->IndexOf(first.Get()), 0);

  // Append goes into the last page's node; insert before a page into that page's node.
  IDictionary* a = NumberedPage(dom, 0);
  IDictionary* b = NumberedPage(dom, 1);
  IDictionary* inner = dom.Node({a, b});
  IDictionary* root2 = dom.Node({inner});
  CPages* tree2 = CPages::FromDictionary(root2);
  // An index equal to the page count appends: 2 lands behind b. The following insert at 1 goes
  // before b, so inner ends as a, inserted, b, appended.
  IDictionary* appended = tree2->InsertNewPageDictionary(2);
  IDictionary* inserted = tree2->InsertNewPageDictionary(1);
  EXPECT_EQ(appended->GetDictionary("Parent"), inner);
  EXPECT_EQ(inserted->GetDictionary("Parent"), inner);
  EXPECT_EQ(inner->GetArray("Kids")->GetCount(), 4u);
  EXPECT_EQ(CountOf(inner), 4u);
  EXPECT_EQ(CountOf(root2), 4u);
  EXPECT_EQ(tree2->GetPageDictionaries()[1], inserted);
  EXPECT_EQ(dom.events.back(), (std::pair<int32_t, int32_t>{PageEventInserted, 1}));
  EXPECT_TRUE(dom.modified);

  // With four pages an insert position may be at most 4 and a page index at most 3, so GetPage(4)
  // is just past the end.
  EXPECT_EQ(ErrorOf([&] { tree2->InsertNewPage(9); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { tree2->GetPage(4); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { tree2->IndexOf(nullptr); }), ErrorInvalidParam);
}

// The target is a gap counted before the page is taken out. Moving 0 to 4 therefore ends at index
// 3, and 1 to 3 ends at 2, while 3 to 0 stays 0 because nothing before the gap was removed.
TEST(PageTree, MovePagesAndUndoTheMove) {
  struct Case {
    uint32_t from, to;
    std::vector<int> order;
    int32_t finalIndex;
  };
  const Case cases[] = {
      {0, 4, {1, 2, 3, 0}, 3},
      {3, 0, {3, 0, 1, 2}, 0},
      {1, 3, {0, 2, 1, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    CDocTestDom dom;
    PDF::Test::CUndoRecorder undo;
    // Pages 0 and 1 sit in inner, 2 and 3 directly in root, so moves cross from one node to
    // another.
    IDictionary* inner = dom.Node({NumberedPage(dom, 0), NumberedPage(dom, 1)});
    IDictionary* root = dom.Node({inner, NumberedPage(dom, 2), NumberedPage(dom, 3)});
    CPages* tree = CPages::FromDictionary(root);
    dom.SetUndoManager(undo.transaction.Get());

    tree->MovePage(c.from, c.to);
    EXPECT_EQ(Order(tree), c.order);
    EXPECT_EQ(dom.events.back(), (std::pair<int32_t, int32_t>{PageEventMoved, c.finalIndex}));
    EXPECT_EQ(CountOf(root), 4u);
    // One step each for the removal and the insertion, no object changes besides.
    ASSERT_EQ(undo.list->GetCount(), 2u);
    EXPECT_EQ(undo.Records(), 0);

    {
      // Undo and Redo run while this operation is held. The block ends it before the list is
      // counted again, and the count must still be 2.
      ISmartPtr<IUndoPDFOperation> replay = undo.transaction->BeginOperation();
      undo.list->Undo();
      EXPECT_EQ(Order(tree), (std::vector<int>{0, 1, 2, 3}));
      undo.list->Redo();
      EXPECT_EQ(Order(tree), c.order);
    }
    EXPECT_EQ(undo.list->GetCount(), 2u);
    // The recorder is declared after dom and so destroyed before it; dom must let go of the
    // manager first.
    dom.SetUndoManager(nullptr);
  }
}

TEST(PageTree, MovingTheLastPageOfANodeRemovesTheNode) {
  CDocTestDom dom;
  IDictionary* inner = dom.Node({NumberedPage(dom, 0)});
  IDictionary* root = dom.Node({inner, NumberedPage(dom, 1)});
  CPages* tree = CPages::FromDictionary(root);
  tree->MovePage(0, 2);
  EXPECT_EQ(Order(tree), (std::vector<int>{1, 0}));
  // The page leaves inner and is appended to root. Had the emptied inner stayed, root would have
  // three kids.
  EXPECT_EQ(root->GetArray("Kids")->GetCount(), 2u);
  EXPECT_EQ(CountOf(root), 2u);
  EXPECT_EQ(ErrorOf([&] { tree->MovePage(2, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { tree->MovePage(0, 3); }), ErrorOutOfRange);
}

TEST(PageTree, CountAdjustmentStopsAtTheRoot) {
  CDocTestDom dom;
  IDictionary* root = dom.Node({NumberedPage(dom, 0)});
  IDictionary* beyond = dom.Dict({{"Count", dom.Num(100)}});
  // The root handed to the tree gets a Parent of its own. Adding a page must raise Count from 1 to
  // 2 there and climb no further.
  root->GetEntries()->Set("Parent", dom.Ref(beyond));
  CPages* tree = CPages::FromDictionary(root);
  tree->AddNewPage();
  EXPECT_EQ(CountOf(root), 2u);
  EXPECT_EQ(CountOf(beyond), 100u);
}

TEST(PageTree, PageCacheCompactsTheOldestPages) {
  CDocTestDom dom;
  IDictionary* root = dom.Node({dom.Page(), dom.Page(), dom.Page(), dom.Page()});
  CPages* tree = CPages::FromDictionary(root);
  const auto& pages = tree->GetPageDictionaries();
  for (IDictionary* page : pages) tree->TouchPage(page);
  // Touching a cached page again moves it to the newest end instead of listing it twice.
  tree->TouchPage(pages[0]);
  EXPECT_EQ(tree->GetCachedPages(), (tq_vector<IDictionary*>{pages[1], pages[2], pages[3], pages[0]}));

  tree->SetPageCacheLimits(15, 2);
  // The new limits act at once: pages 1 and 2, the oldest, are dropped without waiting for another
  // touch.
  EXPECT_EQ(tree->GetCachedPages(), (tq_vector<IDictionary*>{pages[3], pages[0]}));
  // A limit of 0 stops caching and keeps what is cached.
  tree->SetPageCacheLimits(0, 0);
  tree->TouchPage(pages[1]);
  EXPECT_EQ(tree->GetCachedPages().size(), 2u);
  EXPECT_EQ(ErrorOf([&] { tree->SetPageCacheLimits(0, 3); }), ErrorInvalidParam);
}

TEST(PageTree, FindInheritedEntryTakesTheNearestValueOfTheWantedType) {
  CDocTestDom dom;
  IDictionary* resources = dom.Dict();
  IDictionary* page = dom.Page();
  IDictionary* middle = dom.Node({page});
  IDictionary* top = dom.Node({middle});
  top->GetEntries()->Set("Resources", dom.Ref(resources));
  top->GetEntries()->Set("Rotate", dom.Num(180));
  // Values of the wrong type do not end the search. The name in page's Rotate is passed over in
  // favour of 180 at top, and the number in middle's Resources in favour of the dictionary above
  // it.
  page->GetEntries()->Set("Rotate", dom.Name("ninety"));
  middle->GetEntries()->Set("Resources", dom.Num(1));

  EXPECT_EQ(FindInheritedEntry(page, "Resources", ObjectDictionary), resources);
  auto* rotate = static_cast<INumeric*>(FindInheritedEntry(page, "Rotate", ObjectNumeric));
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(rotate->GetInt(), 180);
  EXPECT_EQ(FindInheritedEntry(page, "CropBox", ObjectArray), nullptr);
  EXPECT_EQ(FindInheritedEntry(nullptr, "CropBox", ObjectArray), nullptr);

  // A Parent chain that comes round ends.
  top->GetEntries()->Set("Parent", dom.Ref(page));
  EXPECT_EQ(FindInheritedEntry(page, "UserUnit", ObjectNumeric), nullptr);
}

TEST(PageTree, AnObjectOfAnotherKindIsNeverUsedAsAPage) {
  CDocTestDom dom;
  IDictionary* root = dom.Node({dom.Page()});
  CPages::FromDictionary(root);
  // A CPages is already attached to root, so asking for a CPage must fail rather than hand back
  // the tree object under the wrong type.
  EXPECT_EQ(ErrorOf([&] { CPage::FromDictionary(root); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { new CPages(nullptr); }), ErrorInvalidUse);
}

TEST(PageTree, AttachedObjectsAreFoundAgainAndCounted) {
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  // FromDictionary hands out a pointer without a reference for the caller. One reference is there
  // already, counted adds a second, and AddRef returns 3; after the block it returns 2.
  CPage* borrowed = CPage::FromDictionary(page);
  EXPECT_EQ(CPage::FromDictionary(page), borrowed);
  {
    ISmartPtr<CPage> counted = CPage::GetOrCreatePage(page);
    EXPECT_EQ(counted.Get(), borrowed);
    EXPECT_EQ(borrowed->AddRef(), 3);
    borrowed->Release();
  }
  EXPECT_EQ(borrowed->AddRef(), 2);
  borrowed->Release();
  EXPECT_EQ(borrowed->GetType(), 12);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
