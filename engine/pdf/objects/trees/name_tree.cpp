#include "engine/pdf/objects/trees/name_tree.h"

#include <algorithm>
#include <iterator>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The nodes a walk has entered: a node reached a second time (Kids that loop, or a kid shared
// by two parents) or below the depth cap is not entered.
class CNodeGuard {
 public:
  bool Enter(IDictionary* node, uint32_t depth) {
    return depth < NameTree::kMaxDepth && m_seen.insert(node).second;
  }

 private:
  tq_set<IDictionary*> m_seen;
};

uint32_t SaturatedAdd(uint32_t a, uint32_t b) { return b > UINT32_MAX - a ? UINT32_MAX : a + b; }

// One key order for every operation: the keys as text (decoded from PDF text strings, whatever
// their encoding), compared in UTF-16 code units, a prefix first. It is the order of the map that
// Build takes. Comparing the stored bytes instead would put PDFDocEncoding keys and UTF-16 keys
// in an order that no text comparison agrees with.
WString KeyText(IString* key) { return PdfTextToWide(key->GetValue()); }

// The text of the pair's key; false when the element there is not a string.
bool PairKey(IArray* names, uint32_t pair, WString& out) {
  IString* key = names->GetStringAt(2 * pair);
  if (!key) return false;
  out = KeyText(key);
  return true;
}

// The node's Names when it is a leaf. A node with Names is a leaf, whatever else it holds: every
// walk reads a node that has both Names and Kids the same way.
IArray* LeafNames(IDictionary* node) { return node->GetArray("Names"); }

// The node's Kids when it is no leaf.
IArray* InnerKids(IDictionary* node) { return LeafNames(node) ? nullptr : node->GetArray("Kids"); }

// A node's "Limits" as text; false when they are missing or not two strings.
struct Limits {
  WString lower;
  WString upper;
};

bool ReadLimits(IDictionary* node, Limits& out) {
  IArray* limits = node->GetArray("Limits");
  IString* lower = limits && limits->GetCount() == 2 ? limits->GetStringAt(0) : nullptr;
  IString* upper = limits && limits->GetCount() == 2 ? limits->GetStringAt(1) : nullptr;
  if (!lower || !upper) return false;
  out.lower = KeyText(lower);
  out.upper = KeyText(upper);
  return true;
}

// False when the node's Limits put the key outside it; missing or unreadable limits do not.
bool LimitsAdmit(IDictionary* node, const WString& key) {
  Limits limits;
  return !ReadLimits(node, limits) || (key >= limits.lower && key <= limits.upper);
}

struct LeafPosition {
  bool found;
  uint32_t position;  // element index of the key, or where it would go
};

// Binary search over the pairs of a leaf. Leaves that other writers sorted another way (by the
// bytes, say), or that hold keys which are no strings, can hide a key from it: a miss is
// confirmed by one scan of the leaf.
LeafPosition SearchLeaf(IArray* names, const WString& key) {
  const uint32_t pairs = names->GetCount() / 2;
  uint32_t low = 0;
  uint32_t high = pairs;
  bool ordered = true;
  WString stored;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (!PairKey(names, middle, stored)) {
      ordered = false;
      break;
    }
    const int order = key.compare(stored);
    if (order == 0) return {true, 2 * middle};
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  uint32_t insertAt = pairs;
  for (uint32_t i = 0; i < pairs; ++i) {
    if (!PairKey(names, i, stored)) continue;
    const int order = key.compare(stored);
    if (order == 0) return {true, 2 * i};
    if (order < 0 && insertAt == pairs) insertAt = i;
  }
  return {false, 2 * (ordered ? low : insertAt)};
}

size_t CommonPrefix(const WString& a, const WString& b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

uint32_t CountBelow(IDictionary* node, CNodeGuard& guard, uint32_t depth) {
  if (IArray* names = LeafNames(node)) return names->GetCount() / 2;
  IArray* kids = node->GetArray("Kids");
  if (!kids) return 0;
  uint32_t sum = 0;
  const uint32_t n = kids->GetCount();
  for (uint32_t i = 0; i < n; ++i) {
    IDictionary* kid = kids->GetDictionaryAt(i);
    if (kid && guard.Enter(kid, depth + 1)) sum = SaturatedAdd(sum, CountBelow(kid, guard, depth + 1));
  }
  return sum;
}

// Where a key was found: the leaf, its Names, the pair's element index and the nodes from the
// root's kid down to the leaf (empty when the root is the leaf).
struct Found {
  IDictionary* leaf = nullptr;
  IArray* names = nullptr;
  uint32_t position = 0;
  tq_vector<IDictionary*> path;
};

// Depth first below `node`. With `guided`, only kids whose Limits admit the key are entered.
bool FindBelow(IDictionary* node, const WString& key, bool guided, CNodeGuard& guard, uint32_t depth,
               tq_vector<IDictionary*>& path, Found& found) {
  if (IArray* names = LeafNames(node)) {
    const LeafPosition at = SearchLeaf(names, key);
    if (!at.found || at.position + 1 >= names->GetCount()) return false;
    found.leaf = node;
    found.names = names;
    found.position = at.position;
    found.path = path;
    return true;
  }
  IArray* kids = node->GetArray("Kids");
  if (!kids) return false;
  const uint32_t n = kids->GetCount();
  for (uint32_t i = 0; i < n; ++i) {
    IDictionary* kid = kids->GetDictionaryAt(i);
    if (!kid || (guided && !LimitsAdmit(kid, key)) || !guard.Enter(kid, depth + 1)) continue;
    path.push_back(kid);
    if (FindBelow(kid, key, guided, guard, depth + 1, path, found)) return true;
    path.pop_back();
  }
  return false;
}

// Finds the pair of the key. The Limits lead the way; when they miss (a tree sorted in another
// order, or limits that lie), every leaf is searched once, so that Limits never hide a key.
bool FindKey(IDictionary* root, const WString& key, Found& found) {
  tq_vector<IDictionary*> path;
  {
    CNodeGuard guard;
    guard.Enter(root, 0);
    if (FindBelow(root, key, true, guard, 0, path, found)) return true;
  }
  path.clear();
  CNodeGuard guard;
  guard.Enter(root, 0);
  return FindBelow(root, key, false, guard, 0, path, found);
}

// Walks to the index-th pair; `index` counts down by the pairs passed.
IString* KeyBelow(IDictionary* node, uint32_t& index, CNodeGuard& guard, uint32_t depth) {
  if (IArray* kids = InnerKids(node)) {
    const uint32_t n = kids->GetCount();
    for (uint32_t i = 0; i < n; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      if (!kid || !guard.Enter(kid, depth + 1)) continue;
      if (IString* key = KeyBelow(kid, index, guard, depth + 1)) return key;
      if (index == UINT32_MAX) return nullptr;  // found, but not a string
    }
    return nullptr;
  }
  IArray* names = LeafNames(node);
  if (!names) return nullptr;
  const uint32_t pairs = names->GetCount() / 2;
  if (index < pairs) {
    IString* key = names->GetStringAt(2 * index);
    index = UINT32_MAX;
    return key;
  }
  index -= pairs;
  return nullptr;
}

bool ForEachBelow(IEnumerateNameTree* callback, IDictionary* node, CNodeGuard& guard, uint32_t depth) {
  if (IArray* kids = InnerKids(node)) {
    const uint32_t n = kids->GetCount();
    for (uint32_t i = 0; i < n; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      if (!kid || !guard.Enter(kid, depth + 1)) continue;
      if (!ForEachBelow(callback, kid, guard, depth + 1)) return false;
    }
    return true;
  }
  IArray* names = LeafNames(node);
  if (!names) return true;
  const uint32_t pairs = names->GetCount() / 2;
  for (uint32_t i = 0; i < pairs; ++i) {
    IString* key = names->GetStringAt(2 * i);
    if (key && !callback->OnNameTreeEntry(key->GetValue(), names->GetResolvedAt(2 * i + 1))) return false;
  }
  return true;
}

// What a leaf stores for a value: containers by reference, everything else as it is.
IObject* StoredValue(IObjectFactory* factory, IObject* value) {
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return IsContainerType(value->GetType()) ? factory->CreateReference(value) : value;
}

IArray* EnsureArray(IDictionary* node, std::string_view key) {
  if (IArray* array = node->GetArray(key)) return array;
  IArray* array = node->GetObjectFactory()->CreateArray(false);
  node->Set(key, array);
  return array;
}

void Append(IArray* array, IObject* element) { array->Insert(element, array->GetCount()); }

IString* KeyString(IObjectFactory* factory, const AString& bytes) {
  return factory->CreateString(std::string_view(bytes.data(), bytes.size()), true, false);
}

// Sets the node's Limits to the smallest and the largest of its keys that are strings (the first
// and the last, in a leaf sorted as this tree sorts).
void SetLeafLimits(IDictionary* leaf, IArray* names) {
  IString* lowest = nullptr;
  IString* highest = nullptr;
  WString low, high, text;
  for (uint32_t i = 0; i < names->GetCount() / 2; ++i) {
    IString* key = names->GetStringAt(2 * i);
    if (!key) continue;
    text = KeyText(key);
    if (!lowest || text < low) lowest = key, low = text;
    if (!highest || text > high) highest = key, high = text;
  }
  if (!lowest) return;
  IObjectFactory* factory = leaf->GetObjectFactory();
  IArray* limits = factory->CreateArray(false);
  Append(limits, KeyString(factory, lowest->GetValue()));
  Append(limits, KeyString(factory, highest->GetValue()));
  leaf->Set("Limits", limits);
}

// Widens the node's Limits to take in the key; a node without readable Limits is left so.
void WidenLimits(IDictionary* node, const WString& key, const AString& bytes) {
  Limits current;
  if (!ReadLimits(node, current)) return;
  IArray* limits = node->GetArray("Limits");
  IObjectFactory* factory = node->GetObjectFactory();
  if (key < current.lower) limits->SetAt(0, KeyString(factory, bytes));
  if (key > current.upper) limits->SetAt(1, KeyString(factory, bytes));
}

// Spreads the pairs of an oversized leaf over new leaves below it, none of them empty.
void SplitLeaf(IDictionary* node, IArray* names) {
  IObjectFactory* factory = node->GetObjectFactory();
  const uint32_t pairs = names->GetCount() / 2;
  const uint32_t perLeaf = (pairs + NameTree::kSplitLeaves - 1) / NameTree::kSplitLeaves;
  IArray* kids = factory->CreateArray(false);
  node->Set("Kids", kids);
  for (uint32_t start = 0; start < pairs; start += perLeaf) {
    IDictionary* leaf = factory->CreateDictionary(nullptr, false);
    Append(kids, factory->CreateReference(leaf));
    IArray* leafNames = factory->CreateArray(false);
    leaf->Set("Names", leafNames);
    const uint32_t end = std::min(pairs, start + perLeaf);
    for (uint32_t i = start; i < end; ++i) {
      IString* key = names->GetStringAt(2 * i);
      // A key that is no string moves as it is: the walks pass over it.
      Append(leafNames, key ? KeyString(factory, key->GetValue()) : names->GetAt(2 * i));
      IObject* value = names->GetAt(2 * i + 1);
      IDictionary* dictionary = names->GetDictionaryAt(2 * i + 1);
      Append(leafNames, dictionary ? factory->CreateReference(dictionary) : value);
    }
    SetLeafLimits(leaf, leafNames);
  }
  node->Remove("Names");
}

// Puts the kids of an overfull inner node under two new nodes, halves in order, each with the
// Limits of its kids.
void SplitKids(IDictionary* node, IArray* kids) {
  IObjectFactory* factory = node->GetObjectFactory();
  const uint32_t n = kids->GetCount();
  IArray* halves = factory->CreateArray(false);
  for (uint32_t start = 0; start < n; start += (n + 1) / 2) {
    const uint32_t end = std::min(n, start + (n + 1) / 2);
    IDictionary* half = factory->CreateDictionary(nullptr, false);
    IArray* halfKids = factory->CreateArray(false);
    for (uint32_t i = start; i < end; ++i) Append(halfKids, factory->CreateReference(kids->GetDictionaryAt(i)));
    half->Set("Kids", halfKids);
    IArray* first = kids->GetDictionaryAt(start)->GetArray("Limits");
    IArray* last = kids->GetDictionaryAt(end - 1)->GetArray("Limits");
    IString* lower = first && first->GetCount() == 2 ? first->GetStringAt(0) : nullptr;
    IString* upper = last && last->GetCount() == 2 ? last->GetStringAt(1) : nullptr;
    if (lower && upper) {
      IArray* limits = factory->CreateArray(false);
      Append(limits, KeyString(factory, lower->GetValue()));
      Append(limits, KeyString(factory, upper->GetValue()));
      half->Set("Limits", limits);
    }
    Append(halves, factory->CreateReference(half));
  }
  node->Set("Kids", halves);
}

// The position of the element of `kids` that stands for `node`.
uint32_t KidIndex(IArray* kids, IDictionary* node) {
  const uint32_t n = kids->GetCount();
  for (uint32_t i = 0; i < n; ++i) {
    if (ResolveObject(kids->GetAt(i)) == node) return i;
  }
  ThrowEngineError(ErrorInvalidFormat);
}

}  // namespace

void NameTree::Attach(IDictionary* node) {
  root = node;
  count = CountEntries(node);
}

uint32_t NameTree::CountEntries(IDictionary* node) {
  if (!node) return 0;
  CNodeGuard guard;
  guard.Enter(node, 0);
  return CountBelow(node, guard, 0);
}

void NameTree::Reset() {
  if (root) root->Clear();
  count = 0;
}

IObject* NameTree::Lookup(const WString& key) {
  if (count == 0 || key.empty() || !root) return nullptr;
  Found found;
  if (!FindKey(root, key, found)) return nullptr;
  return found.names->GetResolvedAt(found.position + 1);
}

IString* NameTree::GetKeyAt(uint32_t index) {
  if (index >= count || !root) return nullptr;
  CNodeGuard guard;
  guard.Enter(root, 0);
  return KeyBelow(root, index, guard, 0);
}

bool NameTree::ForEach(IEnumerateNameTree* callback, IDictionary* node) {
  if (!callback || !node) return true;
  CNodeGuard guard;
  guard.Enter(node, 0);
  return ForEachBelow(callback, node, guard, 0);
}

bool NameTree::Insert(const WString& key, IObject* value) {
  if (key.empty()) return false;
  if (!root || !value) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = root->GetObjectFactory();
  const AString bytes = WideToPdfText(key, false);

  // A key already present, wherever another writer put it, keeps its value.
  if (count > 0) {
    Found existing;
    if (FindKey(root, key, existing)) return false;
  }

  // Find the leaf first and check everything the insertion will touch: a tree that turns out
  // to be malformed is refused before it is changed.
  tq_vector<IDictionary*> path;
  IArray* names = LeafNames(root);
  IDictionary* leaf = root;
  if (!names && count == 0) {
    root->Remove("Kids");
    root->Remove("Limits");
    names = factory->CreateArray(false);
    root->Set("Names", names);
  }
  if (!names) {
    CNodeGuard guard;
    guard.Enter(root, 0);
    IDictionary* node = root;
    for (;;) {
      IArray* kids = node->GetArray("Kids");
      if (!kids) ThrowEngineError(ErrorInvalidFormat);
      const uint32_t n = kids->GetCount();
      IDictionary* chosen = nullptr;
      // The first kid whose upper limit is not below the key takes it (lowering its lower limit
      // when needed); a key above every kid goes to the last. Between two kids, the one whose
      // limit shares more with the key takes it.
      for (uint32_t i = 0; i < n && !chosen; ++i) {
        IDictionary* kid = kids->GetDictionaryAt(i);
        if (!kid) ThrowEngineError(ErrorInvalidFormat);
        Limits limits;
        if (!ReadLimits(kid, limits) || key <= limits.upper || i + 1 == n) {
          if (i > 0 && key < limits.lower) {
            IDictionary* before = kids->GetDictionaryAt(i - 1);
            Limits previous;
            if (before && ReadLimits(before, previous) &&
                CommonPrefix(key, previous.upper) >= CommonPrefix(key, limits.lower)) {
              kid = before;
            }
          }
          chosen = kid;
        }
      }
      if (!chosen || !guard.Enter(chosen, static_cast<uint32_t>(path.size()) + 1)) {
        ThrowEngineError(ErrorInvalidFormat);
      }
      path.push_back(chosen);
      if ((names = LeafNames(chosen))) {
        leaf = chosen;
        break;
      }
      node = chosen;
    }
  }
  const LeafPosition at = SearchLeaf(names, key);
  if (at.found) return false;

  names->Insert(value, at.position);
  names->Insert(KeyString(factory, bytes), at.position);
  count = SaturatedAdd(count, 1);
  WidenLimits(root, key, bytes);
  for (IDictionary* node : path) WidenLimits(node, key, bytes);
  if (names->GetCount() > kSplitElements) {
    SplitLeaf(leaf, names);
    // The new leaves move up into the parent, and a parent that overflows splits in two the same
    // way, up to the root: keys added in order would otherwise deepen the tree by one level every
    // few insertions, until the depth limit refuses them.
    IDictionary* node = leaf;
    for (size_t level = path.size(); level > 0; --level) {
      IDictionary* parent = level >= 2 ? path[level - 2] : root;
      IArray* parentKids = parent->GetArray("Kids");
      IArray* nodeKids = node->GetArray("Kids");
      if (!parentKids || !nodeKids) break;
      const uint32_t at = KidIndex(parentKids, node);
      parentKids->RemoveAt(at);
      for (uint32_t i = 0; i < nodeKids->GetCount(); ++i)
        parentKids->Insert(factory->CreateReference(nodeKids->GetDictionaryAt(i)), at + i);
      if (parentKids->GetCount() <= kLeafPairs) break;
      SplitKids(parent, parentKids);
      node = parent;
    }
  }
  return true;
}

bool NameTree::Remove(const WString& key) {
  if (count == 0 || key.empty() || !root) return false;
  Found found;
  if (!FindKey(root, key, found)) return false;
  IDictionary* leaf = found.leaf;
  IArray* names = found.names;
  const tq_vector<IDictionary*>& path = found.path;
  --count;

  const uint32_t pairs = names->GetCount() / 2;
  if (leaf == root) {
    if (pairs <= 1) {
      root->Remove("Names");
    } else {
      names->RemoveAt(found.position + 1);
      names->RemoveAt(found.position);
    }
    root->Remove("Limits");
    return true;
  }
  if (pairs > 1) {
    names->RemoveAt(found.position + 1);
    names->RemoveAt(found.position);
    SetLeafLimits(leaf, names);
    return true;
  }
  // The leaf is empty now: take out the highest node that has nothing else below it.
  size_t top = path.size() - 1;
  for (;;) {
    IDictionary* parent = top == 0 ? root : path[top - 1];
    IArray* kids = parent->GetArray("Kids");
    if (parent == root && kids->GetCount() < 2) {
      root->Remove("Kids");
      root->Remove("Limits");
      return true;
    }
    if (parent != root && kids->GetCount() < 2) {
      --top;
      continue;
    }
    kids->RemoveAt(KidIndex(kids, path[top]));
    return true;
  }
}

void NameTree::Build(NameTreeMap::const_iterator it, NameTreeMap::const_iterator end, uint32_t n,
                     IDictionary* node) {
  if (n == 0 || it == end) return;
  if (!node) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = node->GetObjectFactory();
  if (n <= kLeafPairs) {
    IArray* names = EnsureArray(node, "Names");
    IArray* limits = factory->CreateArray(false);
    node->Set("Limits", limits);
    Append(limits, factory->CreateTextString(it->first, false));
    const WString* last = &it->first;
    for (uint32_t i = 0; i < n && it != end; ++i, ++it) {
      Append(names, factory->CreateTextString(it->first, false));
      Append(names, StoredValue(factory, it->second));
      last = &it->first;
    }
    Append(limits, factory->CreateTextString(*last, false));
    return;
  }
  // The smallest chunk that lets 64 kids hold everything keeps every level full but the last.
  uint64_t chunk = kLeafPairs;
  while (uint64_t{kLeafPairs} * chunk < n) chunk *= kLeafPairs;
  IArray* kids = EnsureArray(node, "Kids");
  uint32_t remaining = n;
  while (remaining > 0 && it != end) {
    const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(chunk, remaining));
    IDictionary* kid = factory->CreateDictionary(nullptr, false);
    IArray* limits = nullptr;
    if (m > kLeafPairs) {
      limits = factory->CreateArray(false);
      kid->Set("Limits", limits);
      Append(limits, factory->CreateTextString(it->first, false));
    }
    Append(kids, factory->CreateReference(kid));
    Build(it, end, m, kid);
    for (uint32_t i = 0; i < m && it != end; ++i) ++it;
    if (limits) Append(limits, factory->CreateTextString(std::prev(it)->first, false));
    remaining -= m;
  }
}

void NameTree::AdoptNode(IDictionary* node, uint32_t pairs) {
  if (!root || !node) ThrowEngineError(ErrorInvalidParam);
  if (IObject* names = node->Get("Names")) {
    root->Remove("Kids");
    root->Set("Names", names);
  } else if (IObject* kids = node->Get("Kids")) {
    root->Remove("Names");
    root->Set("Kids", kids);
  }
  root->Remove("Limits");
  count = pairs;
}

}  // namespace PDF
}  // namespace TQ
