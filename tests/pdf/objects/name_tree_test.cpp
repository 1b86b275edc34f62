// Name trees on a document's own objects: the shape Build writes, splits and removals that keep
// every node's Limits right (checked node by node against a sorted map through thousands of
// random edits), and trees from hostile files that loop, nest without end or lie about their
// limits.

#include "engine/pdf/objects/trees/name_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Testing::ErrorOf;

WString Key(uint32_t i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "k%06u", i);
  return WString(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::string Narrow(const WString& text) { return std::string(text.begin(), text.end()); }

class NameTreeTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.GetObjectStorage(); }
  IDictionary* NewDict() { return F()->CreateDictionary(nullptr, false); }
  // A destination-like value: an array, so splits must move it as it is.
  IObject* NumberValue(uint32_t i) {
    IArray* array = F()->CreateArray(false);
    array->Insert(F()->CreateNumeric(i, true, false), 0);
    return array;
  }
  IDictionary* FileValue(uint32_t i) {
    IDictionary* value = NewDict();
    value->Set("N", F()->CreateNumeric(i, true, false));
    return value;
  }
  static uint32_t ValueNumber(IObject* value) {
    value = ResolveObject(value);
    if (!value) return UINT32_MAX;
    if (value->GetType() == ObjectArray) return static_cast<IArray*>(value)->GetNumericAt(0)->GetUInt();
    if (value->GetType() == ObjectDictionary)
      return static_cast<IDictionary*>(value)->GetNumeric("N")->GetUInt();
    return UINT32_MAX;
  }
  // Leaf Names hold n pairs; "Names" and "Kids" never both.
  static uint32_t Pairs(IDictionary* node) {
    if (IArray* names = node->GetArray("Names")) return names->GetCount() / 2;
    uint32_t sum = 0;
    IArray* kids = node->GetArray("Kids");
    for (uint32_t i = 0; kids && i < kids->GetCount(); ++i) sum += Pairs(kids->GetDictionaryAt(i));
    return sum;
  }
  static std::pair<std::string, std::string> LimitsOf(IDictionary* node) {
    IArray* limits = node->GetArray("Limits");
    if (!limits || limits->GetCount() != 2) return {};
    return {limits->GetStringAt(0)->GetValue().c_str(), limits->GetStringAt(1)->GetValue().c_str()};
  }

  // Walks the tree and checks every node: leaves sorted, every non-root node with Limits that
  // bound its keys (exactly, for leaves), kids in order and never empty. Collects the pairs.
  // Keys are compared as text, in the order of NameTreeMap.
  void CheckNode(IDictionary* node, bool isRoot, std::vector<std::pair<WString, uint32_t>>& pairs,
                 WString& low, WString& high) {
    const size_t first = pairs.size();
    ASSERT_FALSE(node->GetArray("Names") && node->GetArray("Kids"));
    if (IArray* names = node->GetArray("Names")) {
      ASSERT_EQ(names->GetCount() % 2, 0u);
      ASSERT_TRUE(isRoot || names->GetCount() > 0) << "empty leaf";
      for (uint32_t i = 0; i < names->GetCount(); i += 2) {
        IString* key = names->GetStringAt(i);
        ASSERT_NE(key, nullptr);
        const WString text = PdfTextToWide(key->GetValue());
        ASSERT_TRUE(i == 0 || pairs.back().first < text) << "leaf out of order";
        pairs.emplace_back(text, ValueNumber(names->GetAt(i + 1)));
      }
    } else if (IArray* kids = node->GetArray("Kids")) {
      ASSERT_TRUE(isRoot || kids->GetCount() > 0) << "empty inner node";
      WString previousHigh;
      for (uint32_t i = 0; i < kids->GetCount(); ++i) {
        IDictionary* kid = kids->GetDictionaryAt(i);
        ASSERT_NE(kid, nullptr);
        WString kidLow, kidHigh;
        CheckNode(kid, false, pairs, kidLow, kidHigh);
        if (::testing::Test::HasFatalFailure()) return;
        auto [lower, upper] = LimitsText(kid);
        ASSERT_FALSE(lower.empty()) << "kid without Limits";
        EXPECT_LE(lower, kidLow);
        EXPECT_GE(upper, kidHigh);
        if (i > 0) {
          EXPECT_LT(previousHigh, lower) << "kids overlap";
        }
        previousHigh = upper;
      }
    }
    ASSERT_GT(pairs.size(), first) << "node without pairs";
    low = pairs[first].first;
    high = pairs.back().first;
    if (!isRoot && node->GetArray("Names")) {
      EXPECT_EQ(LimitsText(node), std::make_pair(low, high));
    }
  }
  static std::pair<WString, WString> LimitsText(IDictionary* node) {
    IArray* limits = node->GetArray("Limits");
    if (!limits || limits->GetCount() != 2) return {};
    return {PdfTextToWide(limits->GetStringAt(0)->GetValue()),
            PdfTextToWide(limits->GetStringAt(1)->GetValue())};
  }
  // Checks the whole tree against the expected pairs.
  void CheckTree(NameTree& tree, const std::map<WString, uint32_t>& expected) {
    std::vector<std::pair<WString, uint32_t>> pairs;
    WString low, high;
    if (expected.empty()) {
      EXPECT_EQ(Pairs(tree.root), 0u);
    } else {
      CheckNode(tree.root, true, pairs, low, high);
      if (::testing::Test::HasFatalFailure()) return;
      const std::vector<std::pair<WString, uint32_t>> want(expected.begin(), expected.end());
      ASSERT_EQ(pairs, want);
    }
    EXPECT_EQ(tree.count, expected.size());
    EXPECT_EQ(NameTree::CountEntries(tree.root), expected.size());
  }

  CDom dom;
};

TEST_F(NameTreeTest, BuildFillsSixtyFourPairLeavesAndSixtyFourKidNodes) {
  struct Case {
    uint32_t n;
    std::vector<uint32_t> kidPairs;  // empty: the root is the leaf
  };
  const Case cases[] = {{1, {}},
                        {64, {}},
                        {65, {64, 1}},
                        {100, {64, 36}},
                        {4096, std::vector<uint32_t>(64, 64)},
                        {5000, {4096, 904}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    NameTreeMap map;
    for (uint32_t i = 0; i < c.n; ++i) map[Key(i)] = FileValue(i);
    IDictionary* root = NewDict();
    NameTree::Build(map.begin(), map.end(), c.n, root);
    NameTree tree;
    tree.Attach(root);
    EXPECT_EQ(tree.count, c.n);
    if (c.kidPairs.empty()) {
      ASSERT_NE(root->GetArray("Names"), nullptr);
      EXPECT_EQ(LimitsOf(root), std::make_pair(Narrow(Key(0)), Narrow(Key(c.n - 1))));
    } else {
      IArray* kids = root->GetArray("Kids");
      ASSERT_NE(kids, nullptr);
      ASSERT_EQ(kids->GetCount(), c.kidPairs.size());
      uint32_t first = 0;
      for (uint32_t i = 0; i < kids->GetCount(); ++i) {
        IDictionary* kid = kids->GetDictionaryAt(i);
        EXPECT_EQ(kids->GetAt(i)->GetType(), ObjectIndirect);
        EXPECT_EQ(Pairs(kid), c.kidPairs[i]);
        EXPECT_EQ(LimitsOf(kid), std::make_pair(Narrow(Key(first)), Narrow(Key(first + c.kidPairs[i] - 1))));
        if (c.kidPairs[i] > 64) {
          EXPECT_EQ(kid->GetArray("Kids")->GetCount(), (c.kidPairs[i] + 63) / 64);
        }
        first += c.kidPairs[i];
      }
    }
    std::map<WString, uint32_t> expected;
    for (uint32_t i = 0; i < c.n; ++i) expected[Key(i)] = i;
    CheckTree(tree, expected);
    for (uint32_t i : {0u, c.n / 2, c.n - 1}) {
      EXPECT_EQ(ValueNumber(tree.Lookup(Key(i))), i);
      ASSERT_NE(tree.GetKeyAt(i), nullptr);
      EXPECT_EQ(tree.GetKeyAt(i)->GetValue().c_str(), Narrow(Key(i)));
    }
    EXPECT_EQ(tree.Lookup(u"missing"), nullptr);
    EXPECT_EQ(tree.GetKeyAt(c.n), nullptr);
  }
}

TEST_F(NameTreeTest, TheThirtyThirdPairSplitsTheLeafIntoSevenFullKids) {
  IDictionary* root = NewDict();
  NameTree tree;
  tree.Attach(root);
  // Dictionaries and arrays alternate: a split keeps both.
  for (uint32_t i = 0; i < 33; ++i) {
    ASSERT_TRUE(tree.Insert(Key(i), i % 2 ? NumberValue(i) : F()->CreateReference(FileValue(i))));
  }
  EXPECT_EQ(root->GetArray("Names"), nullptr);
  IArray* kids = root->GetArray("Kids");
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->GetCount(), 7u);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Pairs(kids->GetDictionaryAt(i)), i < 6 ? 5u : 3u);
  std::map<WString, uint32_t> expected;
  for (uint32_t i = 0; i < 33; ++i) expected[Key(i)] = i;
  CheckTree(tree, expected);
  // Values that were arrays stay arrays; dictionaries are held by reference.
  IArray* names = kids->GetDictionaryAt(0)->GetArray("Names");
  EXPECT_EQ(names->GetAt(1)->GetType(), ObjectIndirect);
  EXPECT_EQ(names->GetAt(3)->GetType(), ObjectArray);
}

TEST_F(NameTreeTest, KeysInsertedInOrderKeepTheTreeShallow) {
  IDictionary* root = NewDict();
  NameTree tree;
  tree.Attach(root);
  // Each split of the last leaf used to add a level: a few thousand keys in order passed the
  // depth limit and the next insertion was refused.
  std::map<WString, uint32_t> expected;
  for (uint32_t i = 0; i < 2000; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "k%05u", i);
    const WString key(text, text + 6);
    ASSERT_TRUE(tree.Insert(key, NumberValue(i))) << i;
    expected[key] = i;
  }
  CheckTree(tree, expected);
  uint32_t depth = 0;
  for (IDictionary* node = root; node && node->GetArray("Kids"); ++depth) {
    IArray* kids = node->GetArray("Kids");
    node = kids->GetDictionaryAt(kids->GetCount() - 1);
  }
  EXPECT_LE(depth, 4u);
}

// Keys of one to four characters that PDFDocEncoding holds in different places (Ü at 0xDC, “ at
// 0x8D, – at 0x85, € at 0xA0) or not at all (Ω, 中: UTF-16): their bytes sort in another order
// than their text. The digits of k in base 7, lowest first; distinct for every k.
WString MixedKey(uint32_t k) {
  static constexpr char16_t kLetters[] = u"a\u00dc\u201c\u2013\u20ac\u03a9\u4e2d";
  WString key;
  do {
    key.push_back(kLetters[k % 7]);
    k /= 7;
  } while (k != 0);
  return key;
}

TEST_F(NameTreeTest, EditsKeepLimitsRightAgainstASortedMap) {
  std::mt19937 random(20261217);
  NameTreeMap map;
  std::map<WString, uint32_t> expected;
  for (uint32_t i = 0; i < 150; ++i) {
    map[MixedKey(i * 2)] = NumberValue(i * 2);
    expected[MixedKey(i * 2)] = i * 2;
  }
  IDictionary* root = NewDict();
  NameTree::Build(map.begin(), map.end(), 150, root);
  NameTree tree;
  tree.Attach(root);
  CheckTree(tree, expected);
  for (int step = 0; step < 2000; ++step) {
    const uint32_t k = random() % 2400;  // up to four letters
    const WString key = MixedKey(k);
    const bool present = expected.count(key) != 0;
    switch (random() % 3) {
      case 0:  // insert
        EXPECT_EQ(tree.Insert(key, NumberValue(k)), !present);
        expected.emplace(key, k);
        break;
      case 1:  // remove
        EXPECT_EQ(tree.Remove(key), present);
        expected.erase(key);
        break;
      default:  // replace
        EXPECT_EQ(tree.Remove(key), present);
        EXPECT_TRUE(tree.Insert(key, NumberValue(k + 100000)));
        expected[key] = k + 100000;
        break;
    }
    SCOPED_TRACE(testing::Message() << "step " << step << " key " << k);
    CheckTree(tree, expected);
    if (HasFailure()) return;
    EXPECT_EQ(ValueNumber(tree.Lookup(key)), expected.count(key) ? expected[key] : UINT32_MAX);
  }
  for (const auto& [key, value] : expected) ASSERT_EQ(ValueNumber(tree.Lookup(key)), value);
  // Down to nothing and up again.
  for (const auto& [key, value] : std::map<WString, uint32_t>(expected)) {
    ASSERT_TRUE(tree.Remove(key));
    expected.erase(key);
  }
  CheckTree(tree, expected);
  EXPECT_EQ(root->GetArray("Kids"), nullptr);
  EXPECT_TRUE(tree.Insert(u"again", NumberValue(1)));
  EXPECT_EQ(ValueNumber(tree.Lookup(u"again")), 1u);
}

// Trees other writers made: sorted by their bytes, Limits in another order, a node with both
// Names and Kids, keys that are no strings. Every walk sees the same pairs, and each of them
// is found and can be removed.
TEST_F(NameTreeTest, TreesSortedAnotherWayKeepEveryKeyReachable) {
  auto array = [&](std::vector<IObject*> elements) {
    IArray* a = F()->CreateArray(false);
    for (IObject* e : elements) a->Insert(e, a->GetCount());
    return a;
  };
  auto text = [&](const WString& s) { return F()->CreateTextString(s, false); };
  auto leaf = [&](std::vector<std::pair<WString, uint32_t>> pairs, bool limits) {
    IDictionary* node = NewDict();
    std::vector<IObject*> elements;
    for (const auto& [key, n] : pairs) {
      elements.push_back(text(key));
      elements.push_back(NumberValue(n));
    }
    node->Set("Names", array(elements));
    if (limits) node->Set("Limits", array({text(pairs.front().first), text(pairs.back().first)}));
    return node;
  };
  auto kids = [&](IDictionary* node, std::vector<IDictionary*> children) {
    std::vector<IObject*> refs;
    for (IDictionary* child : children) refs.push_back(F()->CreateReference(child));
    node->Set("Kids", array(refs));
    return node;
  };
  // In byte order: a, b, “x (0x8D), –x (0x85 sorts before it in bytes, after in text), éx, Ω.
  const std::vector<std::pair<WString, uint32_t>> byBytes = {
      {u"a", 1},       {u"b", 2},       {u"\u2013x", 3}, {u"\u201cx", 4},
      {u"\u20acx", 5}, {u"\u00e9x", 6}, {u"\u03a9", 7}};
  struct Case {
    const char* what;
    std::function<IDictionary*()> make;
    std::map<WString, uint32_t> pairs;
  };
  const std::map<WString, uint32_t> all(byBytes.begin(), byBytes.end());
  const Case cases[] = {
      {"one leaf sorted by bytes", [&] { return leaf(byBytes, false); }, all},
      {"two leaves with Limits in byte order",
       [&] {
         return kids(NewDict(), {leaf({byBytes.begin(), byBytes.begin() + 4}, true),
                                 leaf({byBytes.begin() + 4, byBytes.end()}, true)});
       },
       all},
      {"Limits that lie",
       [&] {
         IDictionary* lying = leaf({{u"m", 1}, {u"\u4e2d", 2}}, false);
         lying->Set("Limits", array({text(u"x"), text(u"y")}));
         return kids(NewDict(), {lying});
       },
       {{u"m", 1}, {u"\u4e2d", 2}}},
      {"a node with both Names and Kids reads as a leaf",
       [&] {
         return kids(leaf({{u"a", 1}}, false), {leaf({{u"b", 2}, {u"c", 3}}, true)});
       },
       {{u"a", 1}}},
      {"keys that are no strings are passed over",
       [&] {
         return kids(NewDict(), {leaf({{u"a", 1}, {u"c", 3}}, true), [&] {
                                   IDictionary* odd = NewDict();
                                   odd->Set("Names", array({F()->CreateNumeric(5, true, false),
                                                            NumberValue(9), text(u"d"), NumberValue(4),
                                                            F()->CreateName("e", true, false), NumberValue(9),
                                                            text(u"f"), NumberValue(6)}));
                                   return odd;
                                 }()});
       },
       {{u"a", 1}, {u"c", 3}, {u"d", 4}, {u"f", 6}}},
  };
  struct Collector final : IEnumerateNameTree {
    bool OnNameTreeEntry(const AString& key, IObject* value) override {
      keys[PdfTextToWide(key)] = ValueNumber(value);
      return true;
    }
    std::map<WString, uint32_t> keys;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDictionary* root = c.make();
    NameTree tree;
    tree.Attach(root);
    Collector walked;
    NameTree::ForEach(&walked, root);
    EXPECT_EQ(walked.keys, c.pairs);
    std::map<WString, uint32_t> byIndex;
    for (uint32_t i = 0; i < tree.count; ++i) {
      if (IString* key = tree.GetKeyAt(i)) byIndex[PdfTextToWide(key->GetValue())] = 0;
    }
    EXPECT_EQ(byIndex.size(), c.pairs.size());
    for (const auto& pair : c.pairs) {
      const WString& key = pair.first;
      EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(ValueNumber(tree.Lookup(key)), pair.second); }), 0);
      EXPECT_FALSE(tree.Insert(key, NumberValue(99)));  // present: kept
    }
    EXPECT_EQ(tree.Lookup(u"absent"), nullptr);
    for (const auto& [key, value] : c.pairs) {
      EXPECT_TRUE(tree.Remove(key));
      EXPECT_EQ(tree.Lookup(key), nullptr);
    }
  }
}

TEST_F(NameTreeTest, InsertAndRemoveAtTheEdgesOfTheTree) {
  // A root whose Kids are stale gives way to a one-pair leaf.
  {
    IDictionary* root = NewDict();
    IArray* stale = F()->CreateArray(false);
    stale->Insert(F()->CreateReference(NewDict()), 0);
    root->Set("Kids", stale);
    NameTree tree;
    tree.Attach(root);
    ASSERT_TRUE(tree.Insert(u"a", NumberValue(1)));
    EXPECT_EQ(root->GetArray("Kids"), nullptr);
    EXPECT_EQ(root->GetArray("Names")->GetCount(), 2u);
    EXPECT_EQ(tree.count, 1u);
  }
  // A two-level tree: an existing key keeps its value; a key below the first kid lowers the
  // limits down its path; a key between two kids goes to the neighbour it is nearer to.
  NameTreeMap map;
  for (const char16_t* key : {u"b1", u"b2", u"m1", u"m2"}) map[key] = NumberValue(0);
  IDictionary* root = NewDict();
  NameTree::Build(map.begin(), map.end(), 4, root);
  NameTree tree;
  tree.Attach(root);
  for (uint32_t i = 0; i < 30; ++i) ASSERT_TRUE(tree.Insert(Key(i), NumberValue(i)));  // splits: kids
  ASSERT_NE(root->GetArray("Kids"), nullptr);
  EXPECT_FALSE(tree.Insert(Key(3), NumberValue(999)));
  EXPECT_EQ(ValueNumber(tree.Lookup(Key(3))), 3u);
  ASSERT_TRUE(tree.Insert(u"a", NumberValue(7)));
  EXPECT_EQ(LimitsOf(root->GetArray("Kids")->GetDictionaryAt(0)).first, "a");
  ASSERT_TRUE(tree.Insert(u"zz", NumberValue(8)));
  IArray* kids = root->GetArray("Kids");
  EXPECT_EQ(LimitsOf(kids->GetDictionaryAt(kids->GetCount() - 1)).second, "zz");
  const uint32_t kidCount = kids->GetCount();
  ASSERT_TRUE(tree.Insert(u"m0", NumberValue(9)));  // falls between two kids, nearer to "m1"
  EXPECT_EQ(kids->GetCount(), kidCount);
  EXPECT_EQ(ValueNumber(tree.Lookup(u"m0")), 9u);
  std::map<WString, uint32_t> expected{{u"a", 7},  {u"b1", 0}, {u"b2", 0}, {u"m0", 9},
                                       {u"m1", 0}, {u"m2", 0}, {u"zz", 8}};
  for (uint32_t i = 0; i < 30; ++i) expected[Key(i)] = i;
  CheckTree(tree, expected);
  EXPECT_FALSE(tree.Insert(u"", NumberValue(1)));
  EXPECT_FALSE(tree.Remove(u"absent"));

  // The only pair of a two-level tree: the root loses Kids and Limits.
  IDictionary* single = NewDict();
  IDictionary* leaf = NewDict();
  NameTreeMap one{{u"only", NumberValue(1)}};
  NameTree::Build(one.begin(), one.end(), 1, leaf);
  IArray* singleKids = F()->CreateArray(false);
  singleKids->Insert(F()->CreateReference(leaf), 0);
  single->Set("Kids", singleKids);
  single->Set("Limits", leaf->GetArray("Limits"));
  NameTree two;
  two.Attach(single);
  ASSERT_TRUE(two.Remove(u"only"));
  EXPECT_EQ(single->GetCount(), 0u);
  EXPECT_EQ(two.count, 0u);
}

TEST_F(NameTreeTest, ForEachVisitsEveryPairInOrderAndStopsWhenAsked) {
  struct Collector final : IEnumerateNameTree {
    bool OnNameTreeEntry(const AString& key, IObject* value) override {
      keys.push_back(key.c_str());
      EXPECT_EQ(value->GetType(), ObjectString);
      return keys.size() < stopAfter;
    }
    std::vector<std::string> keys;
    size_t stopAfter = SIZE_MAX;
  };
  NameTreeMap map;
  for (uint32_t i = 0; i < 200; ++i) map[Key(i)] = F()->CreateString("script", true, false);
  IDictionary* root = NewDict();
  NameTree::Build(map.begin(), map.end(), 200, root);
  Collector all;
  EXPECT_TRUE(NameTree::ForEach(&all, root));
  ASSERT_EQ(all.keys.size(), 200u);
  EXPECT_TRUE(std::is_sorted(all.keys.begin(), all.keys.end()));
  Collector some;
  some.stopAfter = 70;
  EXPECT_FALSE(NameTree::ForEach(&some, root));
  EXPECT_EQ(some.keys.size(), 70u);
}

// Every operation on a damaged tree ends quickly with a result or an engine error.
TEST_F(NameTreeTest, HostileTreesEndWithAResultOrAnEngineError) {
  auto names = [&](std::vector<IObject*> elements) {
    IArray* array = F()->CreateArray(false);
    for (IObject* e : elements) array->Insert(e, array->GetCount());
    return array;
  };
  auto text = [&](const char* s) { return F()->CreateString(s, true, false); };
  auto kidsOf = [&](IDictionary* node, std::vector<IDictionary*> kids) {
    IArray* array = F()->CreateArray(false);
    for (IDictionary* kid : kids) array->Insert(F()->CreateReference(kid), array->GetCount());
    node->Set("Kids", array);
  };

  std::vector<std::pair<const char*, IDictionary*>> roots;
  {  // Kids that lead back to the root
    IDictionary* root = NewDict();
    IDictionary* kid = NewDict();
    kidsOf(root, {kid});
    kidsOf(kid, {root, kid});
    roots.emplace_back("loop", root);
  }
  {  // a chain of 100,000 nodes
    IDictionary* root = NewDict();
    IDictionary* node = root;
    for (int i = 0; i < 100000; ++i) {
      IDictionary* kid = NewDict();
      kidsOf(node, {kid});
      node = kid;
    }
    node->Set("Names", names({text("deep"), NumberValue(1)}));
    roots.emplace_back("deep", root);
  }
  {  // limits out of order, a Names array of odd length, kids and values of the wrong kind
    IDictionary* root = NewDict();
    IDictionary* a = NewDict();
    IDictionary* b = NewDict();
    a->Set("Limits", names({text("z"), text("a")}));
    a->Set("Names", names({text("m"), NumberValue(1), text("n")}));
    b->Set("Limits", names({text("q")}));
    b->Set("Names",
           names({F()->CreateNumeric(5, true, false), text("value"), text("r"), F()->CreateNull(false)}));
    kidsOf(root, {a, b});
    root->GetArray("Kids")->Insert(F()->CreateNumeric(3, true, false), 1);
    roots.emplace_back("disorder", root);
  }
  for (const auto& entry : roots) {
    const char* label = entry.first;
    IDictionary* root = entry.second;
    SCOPED_TRACE(label);
    const TQ::Testing::TimeBound start;
    NameTree tree;
    tree.Attach(root);
    // The chain is cut at the depth cap, the loop counts nothing twice.
    if (std::string(label) != "disorder") {
      EXPECT_EQ(tree.count, 0u);
      EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(tree.Lookup(u"deep"), nullptr); }), 0);
    }
    for (const char16_t* key : {u"deep", u"m", u"n", u"r", u"zzz", u"a"}) {
      const EngineErrorCode lookup = ErrorOf([&] { tree.Lookup(key); });
      EXPECT_TRUE(lookup == 0 || lookup == ErrorInvalidFormat) << lookup;
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ErrorOf([&] { tree.GetKeyAt(i); }), 0);
      struct Count final : IEnumerateNameTree {
        bool OnNameTreeEntry(const AString&, IObject*) override { return ++n < 1000000; }
        int n = 0;
      } count;
      EXPECT_EQ(ErrorOf([&] { NameTree::ForEach(&count, root); }), 0);
      const EngineErrorCode insert = ErrorOf([&] { tree.Insert(WString(key) + u"x", NumberValue(1)); });
      EXPECT_TRUE(insert == 0 || insert == ErrorInvalidFormat) << insert;
      const EngineErrorCode remove = ErrorOf([&] { tree.Remove(key); });
      EXPECT_TRUE(remove == 0 || remove == ErrorInvalidFormat) << remove;
    }
    EXPECT_TRUE(start.Within(1)) << start.Describe();
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
