/*
 * Exercises the number tree functions on in-memory PDF dictionaries, both on trees they grow
 * themselves and on node layouts written by hand. Tree pairs a root dictionary with the view that
 * the functions work through; a test that writes Kids into the root directly must run
 * NumberTreeInit again before using the view. CheckNode reads the dictionaries without the view,
 * so a wrong Limits or an unsplit leaf shows up even when lookups still succeed. The random test
 * compares every step with a std::map, and the other tests pin exact shapes, refused input,
 * looping or very deep Kids, and undo.
 */
#include "engine/pdf/forms/number_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/forms/undo_pdf_number_tree.h"
#include "engine/pdf/objects/model/indirect.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using Test::CUndoRecorder;
using ::TQ::Testing::ErrorOf;

// Minimal reference-counted object for the undo test to put in view.owner; GetType is the only
// function it has to supply.
class COwner final : public CRefCounter<IRefObject> {
 public:
  int32_t GetType() const override { return 0; }
};

// Members are destroyed in reverse order, so the view goes before the dom that created root.
struct Tree {
  Tree() {
    root = dom.Dict();
    NumberTreeInit(view, root);
  }
  // The value is derived from the key, so a pair that ends up under the wrong key is noticed: key
  // 4 holds 40.5, key -5 holds -49.5. The half also keeps every such value different from the -1
  // that ValueOf returns for a missing key.
  IObject* Value(int32_t key) { return dom.Num(key * 10 + 0.5); }
  bool Set(int32_t key) { return NumberTreeSet(view, key, Value(key)); }
  double ValueOf(int32_t key) {
    auto* number = dynamic_cast<INumeric*>(NumberTreeLookup(view, key));
    return number ? number->GetReal() : -1;
  }

  CDocTestDom dom;
  IDictionary* root;
  NumberTree view;
};

int32_t Int(IArray* array, uint32_t i) { return array->GetNumericAt(i)->GetInt(); }

// Checks every node below `node`: leaves sorted, each node's keys inside its Limits, a leaf's
// Limits exactly its first and last key, and the Limits of neighbouring kids apart. Appends the
// keys in tree order.
void CheckNode(IDictionary* node, bool isRoot, std::vector<int32_t>& keys, int& leaves) {
  // The vector is shared by the whole recursion, so this index marks where the keys of this
  // subtree start.
  const size_t first = keys.size();
  // A node with neither Nums nor Kids passes and adds no keys, which is how an empty root gets
  // through.
  if (IArray* nums = node->GetArray("Nums")) {
    ASSERT_EQ(nums->GetCount() % 2, 0u);
    // Nums alternates key and value, so this limit counts array elements, two for each pair.
    ASSERT_LT(nums->GetCount(), NumberTree::kSplitElements);
    for (uint32_t i = 0; i < nums->GetCount(); i += 2) {
      IObject* key = nums->GetAt(i);
      ASSERT_EQ(key->GetType(), ObjectNumeric);
      // GetInt alone would hide a fraction; comparing it with GetReal rejects a key such as 1.5.
      ASSERT_EQ(static_cast<INumeric*>(key)->GetReal(), Int(nums, i)) << "keys are integers";
      keys.push_back(Int(nums, i));
    }
    ++leaves;
    if (!isRoot) {
      ASSERT_GT(nums->GetCount(), 0u) << "no empty leaf is left below the root";
      IArray* limits = node->GetArray("Limits");
      ASSERT_TRUE(limits);
      EXPECT_EQ(Int(limits, 0), keys[first]);
      EXPECT_EQ(Int(limits, 1), keys.back());
    }
  } else if (IArray* kids = node->GetArray("Kids")) {
    ASSERT_GT(kids->GetCount(), 0u);
    int32_t previousUpper = INT32_MIN;
    for (uint32_t i = 0; i < kids->GetCount(); ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      ASSERT_TRUE(kid);
      IArray* limits = kid->GetArray("Limits");
      ASSERT_TRUE(limits);
      // The comparison is strict, so two neighbours may not even share a boundary key. The first
      // kid has no left neighbour and is exempt.
      if (i > 0) ASSERT_LT(previousUpper, Int(limits, 0)) << "kids' Limits overlap";
      previousUpper = Int(limits, 1);
      const size_t before = keys.size();
      // A failed ASSERT in the nested call returns only from that call, so the checks here go on
      // with whatever keys it had appended.
      CheckNode(kid, false, keys, leaves);
      for (size_t k = before; k < keys.size(); ++k) {
        ASSERT_GE(keys[k], Int(limits, 0));
        ASSERT_LE(keys[k], Int(limits, 1));
      }
    }
  }
  // Runs over the keys of the whole subtree, so it also catches a duplicate or a wrong order
  // across two kids.
  for (size_t k = first + 1; k < keys.size(); ++k) ASSERT_LT(keys[k - 1], keys[k]);
}

TEST(NumberTree, RandomInsertsAndRemovesMatchASortedMapNodeByNode) {
  Tree tree;
  std::map<int32_t, double> model;
  // The fixed seed makes a failing step repeatable with the same standard library; the mapping
  // done by uniform_int_distribution may differ between libraries.
  std::mt19937 random(37);
  int leaves = 0;
  int mostLeaves = 0;
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Mostly inserts at first, so that the root leaf splits; then keys above all others, which
    // fill the last kid until it splits too; then removes as often as inserts.
    const int phase = step < 800 ? 0 : step < 1300 ? 1 : 2;
    const int32_t low[] = {-600, 600, -600};
    const int32_t high[] = {600, 1400, 1400};
    const int32_t key = std::uniform_int_distribution<int32_t>(low[phase], high[phase])(random);
    const bool insert = random() % 100 < (phase < 2 ? 80 : 40);
    if (insert) {
      // emplace leaves an existing key alone and reports false, the same contract as
      // NumberTreeSet. Equal keys get equal values here, so an overwrite would go unseen;
      // EdgeCases covers that with a different value.
      ASSERT_EQ(tree.Set(key), model.emplace(key, key * 10 + 0.5).second);
    } else {
      ASSERT_EQ(NumberTreeRemove(tree.view, key), model.erase(key) == 1);
    }
    ASSERT_EQ(tree.view.count, model.size());
    // NumberTreeCount is given only the root, so it checks the count held in the view against the
    // dictionaries.
    ASSERT_EQ(NumberTreeCount(tree.root), model.size());
    std::vector<int32_t> keys;
    leaves = 0;
    CheckNode(tree.root, true, keys, leaves);
    // The maximum is kept because the removes of the last phase can bring the number of leaves
    // down again.
    mostLeaves = std::max(mostLeaves, leaves);
    ASSERT_EQ(keys.size(), model.size());
    auto it = model.begin();
    // The sizes were asserted equal above, so the map iterator cannot run past its end.
    for (size_t i = 0; i < keys.size(); ++i, ++it) ASSERT_EQ(keys[i], it->first);
    if (step % 97 == 0) {
      // The first and last probes, -601 and 1401, lie just outside the range of generated keys and
      // must miss.
      for (int32_t probe = -601; probe <= 1401; probe += 7) {
        ASSERT_EQ(tree.ValueOf(probe), model.count(probe) ? model[probe] : -1) << probe;
      }
      uint32_t n = 0;
      for (const auto& [k, v] : model) ASSERT_EQ(NumberTreeGetAt(tree.view, n++), k);
    }
  }
  // Splitting the root leaf gives eight leaves, so a ninth can only come from splitting one of
  // those.
  EXPECT_GT(mostLeaves, 8) << "no leaf below the root was split";
}

TEST(NumberTree, EdgeCases) {
  {
    SCOPED_TRACE("1 to 300 into an empty tree: eight kids of 32 after the split at 256");
    Tree tree;
    for (int32_t key = 1; key <= 255; ++key) ASSERT_TRUE(tree.Set(key));
    EXPECT_TRUE(tree.root->GetArray("Nums"));
    // Key 256 brings the root to 512 elements and triggers the split; with 255 pairs it was still
    // a single Nums.
    ASSERT_TRUE(tree.Set(256));
    EXPECT_FALSE(tree.root->GetArray("Nums"));
    IArray* kids = tree.root->GetArray("Kids");
    ASSERT_TRUE(kids);
    ASSERT_EQ(kids->GetCount(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      EXPECT_EQ(kid->GetArray("Nums")->GetCount(), 64u);
      // For example, the kid at index 1 covers keys 33 to 64.
      EXPECT_EQ(Int(kid->GetArray("Limits"), 0), static_cast<int32_t>(32 * i + 1));
      EXPECT_EQ(Int(kid->GetArray("Limits"), 1), static_cast<int32_t>(32 * i + 32));
    }
    for (int32_t key = 257; key <= 300; ++key) ASSERT_TRUE(tree.Set(key));
    // The 44 keys from 257 to 300 lie above every Limits and all land in the last kid, next to its
    // 32: 76 pairs, 152 elements.
    EXPECT_EQ(kids->GetDictionaryAt(7)->GetArray("Nums")->GetCount(), 2u * (32 + 44));
    EXPECT_EQ(Int(kids->GetDictionaryAt(7)->GetArray("Limits"), 1), 300);
    EXPECT_EQ(tree.view.count, 300u);
    EXPECT_EQ(ErrorOf([&] { NumberTreeGetAt(tree.view, 300); }), ErrorOutOfRange);
    EXPECT_EQ(NumberTreeGetAt(tree.view, 299), 300);

    SCOPED_TRACE("an existing key is refused and keeps its value");
    EXPECT_FALSE(NumberTreeSet(tree.view, 40, tree.dom.Num(-7)));
    EXPECT_EQ(tree.ValueOf(40), 400.5);

    SCOPED_TRACE("a key below every key lowers Limits[0] of the first kid");
    ASSERT_TRUE(tree.Set(-5));
    EXPECT_EQ(Int(kids->GetDictionaryAt(0)->GetArray("Limits"), 0), -5);
  }
  {
    SCOPED_TRACE("a key between two kids goes into the nearer one, whose Limits widen");
    Tree tree;
    IDictionary* low = tree.dom.Dict({{"Nums", tree.dom.Array({tree.dom.Num(1), tree.dom.Num(0)})},
                                      {"Limits", tree.dom.Array({tree.dom.Num(1), tree.dom.Num(1)})}});
    IDictionary* high = tree.dom.Dict({{"Nums", tree.dom.Array({tree.dom.Num(100), tree.dom.Num(0)})},
                                       {"Limits", tree.dom.Array({tree.dom.Num(100), tree.dom.Num(100)})}});
    tree.root->GetEntries()->Set("Kids", tree.dom.Array({tree.dom.Ref(low), tree.dom.Ref(high)}));
    NumberTreeInit(tree.view, tree.root);
    // 30 is 29 away from the low kid and 70 from the high one. Once the low kid reaches up to 30,
    // key 70 is 40 away from it but only 30 from the high kid.
    ASSERT_TRUE(tree.Set(30));
    ASSERT_TRUE(tree.Set(70));
    EXPECT_EQ(Int(low->GetArray("Limits"), 1), 30);
    EXPECT_EQ(Int(high->GetArray("Limits"), 0), 70);
    EXPECT_EQ(low->GetArray("Nums")->GetCount(), 4u);

    SCOPED_TRACE("removing the only pair of a leaf takes the leaf out of Kids");
    ASSERT_TRUE(NumberTreeRemove(tree.view, 1));
    // Removing 1 left 30 in the low kid; this second removal empties it, so one kid remains.
    ASSERT_TRUE(NumberTreeRemove(tree.view, 30));
    EXPECT_EQ(tree.root->GetArray("Kids")->GetCount(), 1u);
    ASSERT_TRUE(NumberTreeRemove(tree.view, 100));
    ASSERT_TRUE(NumberTreeRemove(tree.view, 70));
    EXPECT_FALSE(tree.root->GetArray("Kids"));
    EXPECT_EQ(tree.view.count, 0u);
    EXPECT_FALSE(NumberTreeRemove(tree.view, 70));
    ASSERT_TRUE(tree.Set(5)) << "the emptied tree takes keys again";
    EXPECT_EQ(tree.ValueOf(5), 50.5);
  }
  {
    SCOPED_TRACE("malformed trees are refused before they change");
    Tree tree;
    IDictionary* kid = tree.dom.Dict({{"Nums", tree.dom.Array({tree.dom.Num(1), tree.dom.Num(0)})},
                                      {"Limits", tree.dom.Array({tree.dom.Num(1)})}});
    tree.root->GetEntries()->Set("Kids", tree.dom.Array({tree.dom.Ref(kid)}));
    NumberTreeInit(tree.view, tree.root);
    EXPECT_EQ(ErrorOf([&] { tree.Set(5); }), ErrorInvalidFormat);
    // Still the one original pair: the refused insert had added nothing to the leaf by the time
    // the one-element Limits was reported.
    EXPECT_EQ(kid->GetArray("Nums")->GetCount(), 2u);
    IDictionary* bare = tree.dom.Dict();
    tree.root->GetEntries()->Set("Kids", tree.dom.Array({tree.dom.Ref(bare)}));
    // The root now has Nums as well as Kids, and the key in Nums is a name. NumberTreeInit has to
    // accept this, since it runs outside ErrorOf; the lookup is what reports the error.
    tree.root->GetEntries()->Set("Nums", tree.dom.Array({tree.dom.Name("x"), tree.dom.Num(0)}));
    NumberTreeInit(tree.view, tree.root);
    EXPECT_EQ(ErrorOf([&] { NumberTreeLookup(tree.view, 3); }), ErrorInvalidFormat);
  }
}

TEST(NumberTree, HostileKidsEndWithAResultOrAnEngineError) {
  {
    SCOPED_TRACE("Kids that loop");
    Tree tree;
    IDictionary* a = tree.dom.Dict();
    IDictionary* leaf = tree.dom.Dict({{"Nums", tree.dom.Array({tree.dom.Num(4), tree.dom.Num(1)})}});
    a->GetEntries()->Set("Kids",
                         tree.dom.Array({tree.dom.Ref(tree.root), tree.dom.Ref(a), tree.dom.Ref(leaf)}));
    // The leaf can be reached through both entries for a, and a also leads back to itself and to
    // the root. The count of 1 below shows that its pair is counted once.
    tree.root->GetEntries()->Set("Kids", tree.dom.Array({tree.dom.Ref(a), tree.dom.Ref(a)}));
    NumberTreeInit(tree.view, tree.root);
    EXPECT_EQ(tree.view.count, 1u);
    EXPECT_EQ(tree.ValueOf(4), 1);
    EXPECT_EQ(NumberTreeGetAt(tree.view, 0), 4);
    // None of these kids has Limits: inserting is refused, while lookup, access by index and
    // removal still work.
    EXPECT_EQ(ErrorOf([&] { tree.Set(9); }), ErrorInvalidFormat);
    EXPECT_TRUE(NumberTreeRemove(tree.view, 4));
    NumberTreeEntries entries;
    NumberTreeGetEntries(tree.root, entries);
    EXPECT_TRUE(entries.empty());
  }
  {
    SCOPED_TRACE("Kids 10,000 deep");
    Tree tree;
    IDictionary* node = tree.dom.Dict({{"Nums", tree.dom.Array({tree.dom.Num(4), tree.dom.Num(1)})}});
    for (int depth = 0; depth < 10000; ++depth)
      node = tree.dom.Dict({{"Kids", tree.dom.Array({tree.dom.Ref(node)})}});
    tree.root->GetEntries()->Set("Kids", tree.dom.Array({tree.dom.Ref(node)}));
    NumberTreeInit(tree.view, tree.root);
    // The leaf at the bottom holds key 4, but at this depth it is treated as absent: it is not
    // counted, and looking it up gives no value and no error.
    EXPECT_EQ(tree.view.count, 0u);
    EXPECT_EQ(tree.ValueOf(4), -1);
    EXPECT_EQ(ErrorOf([&] { NumberTreeGetAt(tree.view, 0); }), ErrorOutOfRange);
    // An empty view starts the tree afresh.
    EXPECT_TRUE(tree.Set(9));
    EXPECT_EQ(tree.ValueOf(9), 90.5);
  }
}

TEST(NumberTree, EachEditIsOneUndoStepOfTheOpenTransaction) {
  Tree tree;
  CUndoRecorder recorder;
  tree.dom.SetUndoManager(recorder.transaction.Get());
  ISmartPtr<COwner> owner = MakeRef<COwner>();
  tree.view.owner = owner.Get();
  for (int32_t key : {3, 1, 2}) ASSERT_TRUE(tree.Set(key));
  ASSERT_TRUE(NumberTreeRemove(tree.view, 1));
  // Three inserts and one removal, in call order, which puts the removal at index 3.
  ASSERT_EQ(recorder.list->GetCount(), 4u);
  EXPECT_EQ(recorder.Records(), 0) << "no object changes besides the steps";
  auto* removal = dynamic_cast<CUndoPDFNumberTree*>(recorder.list->GetAt(3));
  ASSERT_TRUE(removal);
  EXPECT_TRUE(removal->IsRemoval());
  EXPECT_EQ(removal->GetKey(), 1);
  // Detached first, so that the changes made by Undo and Redo run with no undo manager set on the
  // dom.
  tree.dom.SetUndoManager(nullptr);
  // One call takes back all four steps and leaves the root without Nums, as it was before the
  // first insert. Redo then ends with keys 2 and 3, because the removal of 1 is replayed too.
  recorder.list->Undo();
  EXPECT_EQ(tree.view.count, 0u);
  EXPECT_FALSE(tree.root->GetArray("Nums"));
  recorder.list->Redo();
  EXPECT_EQ(tree.view.count, 2u);
  EXPECT_EQ(tree.ValueOf(2), 20.5);
  EXPECT_EQ(tree.ValueOf(1), -1);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
