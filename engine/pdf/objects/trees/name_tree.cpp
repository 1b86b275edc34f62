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

// A node's "Limits" as bytes. Absent: false. Present but not two strings: ErrorInvalidFormat.
struct Limits {
  AString lower;
  AString upper;
};

bool ReadLimits(IDictionary* node, Limits& out) {
  IObject* entry = node->GetResolved("Limits");
  if (!entry) return false;
  IArray* limits = entry->GetType() == ObjectArray ? static_cast<IArray*>(entry) : nullptr;
  IString* lower = limits && limits->GetCount() == 2 ? limits->GetStringAt(0) : nullptr;
  IString* upper = limits && limits->GetCount() == 2 ? limits->GetStringAt(1) : nullptr;
  if (!lower || !upper) ThrowEngineError(ErrorInvalidFormat);
  out.lower = lower->GetValue();
  out.upper = upper->GetValue();
  return true;
}

// False when the node's Limits put the key outside it; missing or unreadable limits do not.
bool LimitsAdmitWide(IDictionary* node, const WString& key) {
  IArray* limits = node->GetArray("Limits");
  if (!limits) return true;
  const uint32_t n = limits->GetCount();
  if (IString* lower = n > 0 ? limits->GetStringAt(0) : nullptr) {
    if (key < PdfTextToWide(lower->GetValue())) return false;
  }
  if (IString* upper = n > 1 ? limits->GetStringAt(1) : nullptr) {
    if (key > PdfTextToWide(upper->GetValue())) return false;
  }
  return true;
}

struct LeafPosition {
  bool found;
  uint32_t position;  // element index of the key, or where it would go
};

// Binary search over the pairs of a leaf, in the order of the keys as text.
LeafPosition SearchLeaf(IArray* names, const WString& key) {
  uint32_t low = 0;
  uint32_t high = names->GetCount() / 2;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    IString* stored = names->GetStringAt(2 * middle);
    if (!stored) ThrowEngineError(ErrorInvalidFormat);
    const int order = key.compare(PdfTextToWide(stored->GetValue()));
    if (order == 0) return {true, 2 * middle};
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return {false, 2 * low};
}

size_t CommonPrefix(const AString& a, const AString& b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

uint32_t CountBelow(IDictionary* node, CNodeGuard& guard, uint32_t depth) {
  if (IArray* kids = node->GetArray("Kids")) {
    uint32_t sum = 0;
    const uint32_t n = kids->GetCount();
    for (uint32_t i = 0; i < n; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      if (kid && guard.Enter(kid, depth + 1)) sum = SaturatedAdd(sum, CountBelow(kid, guard, depth + 1));
    }
    return sum;
  }
  if (IArray* names = node->GetArray("Names")) return names->GetCount() / 2;
  return 0;
}

IObject* LookupBelow(IDictionary* node, const WString& key, CNodeGuard& guard, uint32_t depth) {
  if (IArray* names = node->GetArray("Names")) {
    const LeafPosition at = SearchLeaf(names, key);
    return at.found && at.position + 1 < names->GetCount() ? names->GetResolvedAt(at.position + 1) : nullptr;
  }
  IArray* kids = node->GetArray("Kids");
  if (!kids) return nullptr;
  const uint32_t n = kids->GetCount();
  for (uint32_t i = 0; i < n; ++i) {
    IDictionary* kid = kids->GetDictionaryAt(i);
    if (!kid || !LimitsAdmitWide(kid, key) || !guard.Enter(kid, depth + 1)) continue;
    if (IObject* value = LookupBelow(kid, key, guard, depth + 1)) return value;
  }
  return nullptr;
}

// Walks to the index-th pair; `index` counts down by the pairs passed.
IString* KeyBelow(IDictionary* node, uint32_t& index, CNodeGuard& guard, uint32_t depth) {
  if (IArray* kids = node->GetArray("Kids")) {
    const uint32_t n = kids->GetCount();
    for (uint32_t i = 0; i < n; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      if (!kid || !guard.Enter(kid, depth + 1)) continue;
      if (IString* key = KeyBelow(kid, index, guard, depth + 1)) return key;
      if (index == UINT32_MAX) return nullptr;  // found, but not a string
    }
    return nullptr;
  }
  IArray* names = node->GetArray("Names");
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
  if (IArray* kids = node->GetArray("Kids")) {
    const uint32_t n = kids->GetCount();
    for (uint32_t i = 0; i < n; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      if (!kid || !guard.Enter(kid, depth + 1)) continue;
      if (!ForEachBelow(callback, kid, guard, depth + 1)) return false;
    }
    return true;
  }
  IArray* names = node->GetArray("Names");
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

// Sets the node's Limits to [first key, last key] of its Names (when both are strings).
void SetLeafLimits(IDictionary* leaf, IArray* names) {
  const uint32_t count = names->GetCount();
  IString* first = count >= 2 ? names->GetStringAt(0) : nullptr;
  IString* last = count >= 2 ? names->GetStringAt((count / 2 - 1) * 2) : nullptr;
  if (!first || !last) return;
  IObjectFactory* factory = leaf->GetObjectFactory();
  IArray* limits = factory->CreateArray(false);
  Append(limits, KeyString(factory, first->GetValue()));
  Append(limits, KeyString(factory, last->GetValue()));
  leaf->Set("Limits", limits);
}

// Widens the node's Limits to take in the key; a node without Limits is left so.
void WidenLimits(IDictionary* node, const AString& key) {
  Limits current;
  if (!ReadLimits(node, current)) return;
  IArray* limits = node->GetArray("Limits");
  IObjectFactory* factory = node->GetObjectFactory();
  if (key < current.lower) limits->SetAt(0, KeyString(factory, key));
  if (key > current.upper) limits->SetAt(1, KeyString(factory, key));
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
      Append(leafNames, KeyString(factory, names->GetStringAt(2 * i)->GetValue()));
      IObject* value = names->GetAt(2 * i + 1);
      IDictionary* dictionary = names->GetDictionaryAt(2 * i + 1);
      Append(leafNames, dictionary ? factory->CreateReference(dictionary) : value);
    }
    SetLeafLimits(leaf, leafNames);
  }
  node->Remove("Names");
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
  CNodeGuard guard;
  guard.Enter(root, 0);
  return LookupBelow(root, key, guard, 0);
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

  // Find the leaf first and check everything the insertion will touch: a tree that turns out
  // to be malformed is refused before it is changed.
  tq_vector<IDictionary*> path;
  IArray* names = root->GetArray("Names");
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
      for (uint32_t i = 0; i < n && !chosen; ++i) {
        IDictionary* kid = kids->GetDictionaryAt(i);
        if (!kid) ThrowEngineError(ErrorInvalidFormat);
        Limits limits;
        if (!ReadLimits(kid, limits)) {
          chosen = kid;
        } else if (bytes > limits.upper) {
          if (i + 1 == n) {
            chosen = kid;
          } else if (IDictionary* next = kids->GetDictionaryAt(i + 1)) {
            // Between two kids: the neighbour whose limit shares more with the key takes it.
            Limits after;
            if (ReadLimits(next, after) && bytes < after.lower) {
              chosen = CommonPrefix(bytes, after.lower) > CommonPrefix(bytes, limits.upper) ? next : kid;
            }
          }
        } else if (bytes < limits.lower) {
          if (i == 0) chosen = kid;
        } else {
          chosen = kid;
        }
      }
      if (!chosen || !guard.Enter(chosen, static_cast<uint32_t>(path.size()) + 1)) {
        ThrowEngineError(ErrorInvalidFormat);
      }
      path.push_back(chosen);
      if ((names = chosen->GetArray("Names"))) {
        leaf = chosen;
        break;
      }
      node = chosen;
    }
  }
  const LeafPosition at = SearchLeaf(names, key);
  if (at.found) return false;
  if (names->GetCount() + 2 > kSplitElements) {
    for (uint32_t i = 0; i < names->GetCount() / 2; ++i) {
      if (!names->GetStringAt(2 * i)) ThrowEngineError(ErrorInvalidFormat);
    }
  }
  Limits rootLimits;
  const bool widenRoot = [&] {
    try {
      return ReadLimits(root, rootLimits);
    } catch (const IException& e) {
      if (e.GetCode() != ErrorInvalidFormat) throw;
      return false;  // the root's own Limits mean nothing to readers: leave them be
    }
  }();

  names->Insert(value, at.position);
  names->Insert(KeyString(factory, bytes), at.position);
  count = SaturatedAdd(count, 1);
  if (widenRoot) WidenLimits(root, bytes);
  for (IDictionary* node : path) WidenLimits(node, bytes);
  if (names->GetCount() > kSplitElements) SplitLeaf(leaf, names);
  return true;
}

bool NameTree::Remove(const WString& key) {
  if (count == 0 || key.empty() || !root) return false;
  const AString bytes = WideToPdfText(key, false);
  tq_vector<IDictionary*> path;
  IArray* names = root->GetArray("Names");
  IDictionary* leaf = root;
  if (!names) {
    CNodeGuard guard;
    guard.Enter(root, 0);
    IDictionary* node = root;
    while (!names) {
      IArray* kids = node->GetArray("Kids");
      if (!kids) return false;
      const uint32_t n = kids->GetCount();
      IDictionary* chosen = nullptr;
      for (uint32_t i = 0; i < n && !chosen; ++i) {
        IDictionary* kid = kids->GetDictionaryAt(i);
        if (!kid) continue;
        Limits limits;
        bool admits = true;
        try {
          admits = !ReadLimits(kid, limits) || (bytes >= limits.lower && bytes <= limits.upper);
        } catch (const IException& e) {
          if (e.GetCode() != ErrorInvalidFormat) throw;
        }
        if (admits && guard.Enter(kid, static_cast<uint32_t>(path.size()) + 1)) chosen = kid;
      }
      if (!chosen) return false;
      path.push_back(chosen);
      names = chosen->GetArray("Names");
      leaf = chosen;
      node = chosen;
    }
  }
  const LeafPosition at = SearchLeaf(names, key);
  if (!at.found || at.position + 1 >= names->GetCount()) return false;
  --count;

  const uint32_t pairs = names->GetCount() / 2;
  if (leaf == root) {
    if (pairs <= 1) {
      root->Remove("Names");
    } else {
      names->RemoveAt(at.position + 1);
      names->RemoveAt(at.position);
    }
    root->Remove("Limits");
    return true;
  }
  if (pairs > 1) {
    names->RemoveAt(at.position + 1);
    names->RemoveAt(at.position);
    if (at.position == 0 || at.position / 2 == pairs - 1) SetLeafLimits(leaf, names);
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
