#include "engine/pdf/forms/number_tree.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/undo_pdf_number_tree.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

uint32_t SaturatedAdd(uint32_t a, uint32_t b) { return b > UINT32_MAX - a ? UINT32_MAX : a + b; }

// A node with Nums is a leaf, whatever else it holds: every walk reads such a node the same way.
IArray* LeafNums(IDictionary* node) { return node->GetArray("Nums"); }
IArray* InnerKids(IDictionary* node) { return LeafNums(node) ? nullptr : node->GetArray("Kids"); }

int32_t KeyAt(IArray* nums, uint32_t element) {
  INumeric* key = nums->GetNumericAt(element);
  if (!key) ThrowEngineError(ErrorInvalidFormat);
  return key->GetInt();
}

struct Limits {
  bool present = false;  // an entry "Limits" exists
  bool valid = false;    // ... and holds two numbers
  int32_t lower = 0;
  int32_t upper = 0;
};

Limits ReadLimits(IDictionary* node) {
  Limits limits;
  IArray* array = node->GetArray("Limits");
  if (!array) return limits;
  limits.present = true;
  INumeric* lower = array->GetCount() == 2 ? array->GetNumericAt(0) : nullptr;
  INumeric* upper = array->GetCount() == 2 ? array->GetNumericAt(1) : nullptr;
  if (!lower || !upper) return limits;
  limits.valid = true;
  limits.lower = lower->GetInt();
  limits.upper = upper->GetInt();
  return limits;
}

struct LeafPosition {
  bool found;
  uint32_t position;  // element index of the key, or where it would go
};

// Binary search over the pairs. Leaves that another writer left out of order can hide a key
// from it: in a leaf of the size this engine writes, a miss is confirmed by one scan, so that
// keys are neither stored twice nor lost to a removal. Larger leaves come only from files and
// are taken to be in order, so that edits of a tree with many keys in one leaf stay cheap.
LeafPosition SearchLeaf(IArray* nums, int32_t key) {
  const uint32_t pairs = nums->GetCount() / 2;
  uint32_t low = 0;
  uint32_t high = pairs;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int32_t stored = KeyAt(nums, 2 * middle);
    if (stored == key) return {true, 2 * middle};
    if (stored < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (nums->GetCount() < NumberTree::kSplitElements) {
    for (uint32_t i = 0; i < pairs; ++i) {
      if (KeyAt(nums, 2 * i) == key) return {true, 2 * i};
    }
  }
  return {false, 2 * low};
}

uint32_t CountBelow(IDictionary* node, CWalkGuard& guard) {
  if (IArray* nums = LeafNums(node)) return nums->GetCount() / 2;
  IArray* kids = node->GetArray("Kids");
  if (!kids) return 0;
  uint32_t sum = 0;
  for (uint32_t i = kids->GetCount(); i-- > 0;) {
    IDictionary* kid = kids->GetDictionaryAt(i);
    CWalkGuard::CLevel level(guard, kid);
    if (kid && level) sum = SaturatedAdd(sum, CountBelow(kid, guard));
  }
  return sum;
}

// Where a key was found: the leaf, its Nums, the pair's element index and the nodes from the
// root's kid down to the leaf (empty when the root is the leaf).
struct Found {
  IDictionary* leaf = nullptr;
  IArray* nums = nullptr;
  uint32_t position = 0;
  tq_vector<IDictionary*> path;
};

// Depth first below `node`; with `guided`, kids whose Limits exclude the key are passed.
// `suspect` is set when the Limits cannot be trusted to lead to every key: kids without
// readable Limits, or kids whose Limits are not in order.
bool FindBelow(IDictionary* node, int32_t key, bool guided, CWalkGuard& guard, tq_vector<IDictionary*>& path,
               Found& found, bool& suspect) {
  if (IArray* nums = LeafNums(node)) {
    const LeafPosition at = SearchLeaf(nums, key);
    if (!at.found || at.position + 1 >= nums->GetCount()) return false;
    found.leaf = node;
    found.nums = nums;
    found.position = at.position;
    found.path = path;
    return true;
  }
  IArray* kids = node->GetArray("Kids");
  if (!kids) return false;
  int64_t previousUpper = INT64_MIN;
  for (uint32_t i = 0; i < kids->GetCount(); ++i) {
    IDictionary* kid = kids->GetDictionaryAt(i);
    if (!kid) continue;
    if (guided) {
      const Limits limits = ReadLimits(kid);
      if (!limits.valid || limits.lower > limits.upper || limits.lower <= previousUpper) suspect = true;
      if (limits.valid) previousUpper = limits.upper;
      if (limits.valid && (key < limits.lower || key > limits.upper)) continue;
    }
    CWalkGuard::CLevel level(guard, kid);
    if (!level) continue;
    path.push_back(kid);
    if (FindBelow(kid, key, guided, guard, path, found, suspect)) return true;
    path.pop_back();
  }
  return false;
}

// The Limits lead the way; when they cannot be trusted and miss, every leaf is searched once.
bool FindKey(IDictionary* root, int32_t key, Found& found) {
  bool suspect = false;
  for (bool guided : {true, false}) {
    tq_vector<IDictionary*> path;
    CWalkGuard guard;
    guard.Visit(root);
    if (FindBelow(root, key, guided, guard, path, found, suspect)) return true;
    if (!suspect) return false;
  }
  return false;
}

// Walks to the n-th pair; `n` counts down by the pairs passed.
bool KeyBelow(IDictionary* node, uint32_t& n, CWalkGuard& guard, int32_t& key) {
  if (IArray* kids = InnerKids(node)) {
    for (uint32_t i = 0; i < kids->GetCount(); ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      CWalkGuard::CLevel level(guard, kid);
      if (kid && level && KeyBelow(kid, n, guard, key)) return true;
    }
    return false;
  }
  IArray* nums = LeafNums(node);
  if (!nums) return false;
  const uint32_t pairs = nums->GetCount() / 2;
  if (n < pairs) {
    key = KeyAt(nums, 2 * n);
    return true;
  }
  n -= pairs;
  return false;
}

void EntriesBelow(IDictionary* node, CWalkGuard& guard, NumberTreeEntries& entries) {
  if (IArray* kids = InnerKids(node)) {
    for (uint32_t i = 0; i < kids->GetCount(); ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      CWalkGuard::CLevel level(guard, kid);
      if (kid && level) EntriesBelow(kid, guard, entries);
    }
    return;
  }
  IArray* nums = LeafNums(node);
  if (!nums) return;
  const uint32_t pairs = nums->GetCount() / 2;
  for (uint32_t i = 0; i < pairs; ++i) {
    if (INumeric* key = nums->GetNumericAt(2 * i))
      entries.emplace_back(key->GetInt(), nums->GetAt(2 * i + 1));
  }
}

IArray* NewArray(IDictionary* node) { return node->GetObjectFactory()->CreateArray(false); }
void Append(IArray* array, IObject* element) { array->Insert(element, array->GetCount()); }
IObject* KeyNumber(IDictionary* node, int32_t key) { return MakeNumber(node->GetObjectFactory(), key); }

// Sets Limits to the first and the last key of a leaf; a leaf without pairs keeps its Limits.
void SetLeafLimits(IDictionary* leaf, IArray* nums) {
  const uint32_t pairs = nums->GetCount() / 2;
  if (pairs == 0) return;
  const int32_t first = KeyAt(nums, 0);
  const int32_t last = KeyAt(nums, 2 * (pairs - 1));
  const Limits limits = ReadLimits(leaf);
  if (limits.valid && limits.lower == first && limits.upper == last) return;
  IArray* array = NewArray(leaf);
  Append(array, KeyNumber(leaf, first));
  Append(array, KeyNumber(leaf, last));
  leaf->Set("Limits", array);
}

// Widens the node's Limits to take in the key; the descent checked that they are two numbers.
void WidenLimits(IDictionary* node, int32_t key) {
  const Limits limits = ReadLimits(node);
  if (!limits.valid) return;
  IArray* array = node->GetArray("Limits");
  if (key < limits.lower) array->SetAt(0, KeyNumber(node, key));
  if (key > limits.upper) array->SetAt(1, KeyNumber(node, key));
}

// Spreads the pairs of a full leaf over eight new leaves below it, in order.
void SplitLeaf(IDictionary* node, IArray* nums) {
  IObjectFactory* factory = node->GetObjectFactory();
  const uint32_t pairs = nums->GetCount() / 2;
  const uint32_t perLeaf = (pairs + NumberTree::kSplitLeaves - 1) / NumberTree::kSplitLeaves;
  IArray* kids = NewArray(node);
  uint32_t next = 0;
  for (uint32_t leafIndex = 0; leafIndex < NumberTree::kSplitLeaves; ++leafIndex) {
    IDictionary* leaf = factory->CreateDictionary(nullptr, false);
    IArray* leafNums = NewArray(leaf);
    const uint32_t end = std::min(pairs, next + perLeaf);
    for (; next < end; ++next) {
      Append(leafNums, KeyNumber(leaf, KeyAt(nums, 2 * next)));
      Append(leafNums, nums->GetAt(2 * next + 1));
    }
    leaf->Set("Nums", leafNums);
    SetLeafLimits(leaf, leafNums);
    Append(kids, factory->CreateReference(leaf));
  }
  node->Set("Kids", kids);
  node->Remove("Nums");
}

uint32_t KidIndex(IArray* kids, IDictionary* node) {
  for (uint32_t i = 0; i < kids->GetCount(); ++i) {
    if (ResolveObject(kids->GetAt(i)) == node) return i;
  }
  ThrowEngineError(ErrorInvalidFormat);
}

// Holds recording of plain object changes while a view with an owner edits the tree, and hands
// the edit to the open transaction as one step.
class CTreeEdit {
 public:
  explicit CTreeEdit(NumberTree& tree) : m_tree(tree) {
    IDOMService* dom = tree.owner ? tree.root->GetDOM() : nullptr;
    m_undo = dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr;
    if (m_undo) m_suspension = m_undo->BeginOperation();
  }
  CTreeEdit(const CTreeEdit&) = delete;
  CTreeEdit& operator=(const CTreeEdit&) = delete;

  void Record(bool removal, int32_t key, IObject* value) {
    ++m_tree.changes;
    if (!m_undo || m_tree.replaying) return;
    ISmartPtr<CUndoPDFNumberTree> step =
        MakeRef<CUndoPDFNumberTree>(&m_tree, m_tree.owner, removal, key, value);
    m_undo->AddOperation(step.Get());
  }

 private:
  NumberTree& m_tree;
  IUndoPDFTransaction* m_undo = nullptr;
  ISmartPtr<IUndoPDFOperation> m_suspension;
};

// The leaf that takes a new key, and the nodes below the root on the way to it. Everything the
// insertion will touch is checked here, before anything changes.
IArray* FindLeafForInsert(IDictionary* root, int32_t key, tq_vector<IDictionary*>& path, IDictionary*& leaf) {
  if (IArray* nums = LeafNums(root)) {
    leaf = root;
    return nums;
  }
  CWalkGuard guard;
  guard.Visit(root);
  IDictionary* node = root;
  for (;;) {
    IArray* kids = node->GetArray("Kids");
    const uint32_t n = kids ? kids->GetCount() : 0;
    if (n == 0) ThrowEngineError(ErrorInvalidFormat);
    IDictionary* chosen = nullptr;
    for (uint32_t i = 0; i < n && !chosen; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      if (!kid) ThrowEngineError(ErrorInvalidFormat);
      const Limits limits = ReadLimits(kid);
      // Limits that will be widened must be two numbers.
      if (limits.present && !limits.valid) ThrowEngineError(ErrorInvalidFormat);
      if (!limits.valid || (key >= limits.lower && key <= limits.upper)) {
        chosen = kid;
      } else if (key > limits.upper) {
        if (i + 1 == n) chosen = kid;
      } else if (i == 0) {
        chosen = kid;
      } else {
        // Between the previous kid and this one: the nearer of the two takes it.
        const Limits previous = ReadLimits(kids->GetDictionaryAt(i - 1));
        const int64_t below = previous.valid ? int64_t{key} - previous.upper : INT64_MAX;
        const int64_t above = int64_t{limits.lower} - key;
        chosen = below <= above ? kids->GetDictionaryAt(i - 1) : kid;
      }
    }
    // The descent never comes back up: the path's length is its depth.
    if (path.size() >= CWalkGuard::kMaxDepth || !guard.Visit(chosen)) ThrowEngineError(ErrorInvalidFormat);
    path.push_back(chosen);
    if (IArray* nums = LeafNums(chosen)) {
      leaf = chosen;
      return nums;
    }
    node = chosen;
  }
}

}  // namespace

void NumberTreeInit(NumberTree& tree, IDictionary* root) {
  tree.root = root;
  tree.count = NumberTreeCount(root);
  ++tree.changes;
}

uint32_t NumberTreeCount(IDictionary* node) {
  if (!node) return 0;
  CWalkGuard guard;
  guard.Visit(node);
  return CountBelow(node, guard);
}

IObject* NumberTreeLookup(NumberTree& tree, int32_t key) {
  return ResolveObject(NumberTreeLookupStored(tree, key));
}

IObject* NumberTreeLookupStored(NumberTree& tree, int32_t key) {
  if (tree.count == 0 || !tree.root) return nullptr;
  Found found;
  if (!FindKey(tree.root, key, found)) return nullptr;
  return found.nums->GetAt(found.position + 1);
}

int32_t NumberTreeGetAt(NumberTree& tree, uint32_t n) {
  if (n >= tree.count || !tree.root) ThrowEngineError(ErrorOutOfRange);
  CWalkGuard guard;
  guard.Visit(tree.root);
  int32_t key = 0;
  if (!KeyBelow(tree.root, n, guard, key)) ThrowEngineError(ErrorOutOfRange);
  return key;
}

bool NumberTreeSet(NumberTree& tree, int32_t key, IObject* value) {
  if (!tree.root || !value) ThrowEngineError(ErrorInvalidParam);
  IDictionary* root = tree.root;
  // A key already present, wherever another writer put it, keeps its value.
  if (tree.count > 0) {
    Found existing;
    if (FindKey(root, key, existing)) return false;
  }
  CTreeEdit edit(tree);
  tq_vector<IDictionary*> path;
  IDictionary* leaf = nullptr;
  IArray* nums = nullptr;
  if (tree.count == 0 && !LeafNums(root)) {
    root->Remove("Kids");
    root->Remove("Limits");
    nums = NewArray(root);
    root->Set("Nums", nums);
    leaf = root;
  } else {
    nums = FindLeafForInsert(root, key, path, leaf);
  }
  const LeafPosition at = SearchLeaf(nums, key);
  if (at.found) return false;

  nums->Insert(value, at.position);
  nums->Insert(KeyNumber(root, key), at.position);
  tree.count = SaturatedAdd(tree.count, 1);
  for (IDictionary* node : path) WidenLimits(node, key);
  if (nums->GetCount() >= NumberTree::kSplitElements) SplitLeaf(leaf, nums);
  edit.Record(false, key, value);
  return true;
}

bool NumberTreeRemove(NumberTree& tree, int32_t key) {
  if (tree.count == 0 || !tree.root) return false;
  IDictionary* root = tree.root;
  Found found;
  if (!FindKey(root, key, found)) return false;
  CTreeEdit edit(tree);
  IDictionary* leaf = found.leaf;
  IArray* nums = found.nums;
  IObject* value = nums->GetAt(found.position + 1);
  --tree.count;

  const uint32_t pairs = nums->GetCount() / 2;
  if (leaf == root) {
    if (pairs <= 1) {
      root->Remove("Nums");
    } else {
      nums->RemoveAt(found.position + 1);
      nums->RemoveAt(found.position);
    }
    root->Remove("Limits");
  } else if (pairs > 1) {
    nums->RemoveAt(found.position + 1);
    nums->RemoveAt(found.position);
    // Ancestors keep their Limits: wider limits stay valid.
    SetLeafLimits(leaf, nums);
  } else {
    // The leaf is empty now: take out the highest node that has nothing else below it.
    const tq_vector<IDictionary*>& path = found.path;
    size_t top = path.size() - 1;
    for (;;) {
      IDictionary* parent = top == 0 ? root : path[top - 1];
      IArray* kids = parent->GetArray("Kids");
      if (kids && kids->GetCount() < 2 && parent != root) {
        --top;
        continue;
      }
      if (!kids || kids->GetCount() < 2) {
        root->Remove("Kids");
        root->Remove("Limits");
      } else {
        kids->RemoveAt(KidIndex(kids, path[top]));
      }
      break;
    }
  }
  edit.Record(true, key, value);
  return true;
}

void NumberTreeGetEntries(IDictionary* root, NumberTreeEntries& entries) {
  entries.clear();
  if (!root) return;
  CWalkGuard guard;
  guard.Visit(root);
  EntriesBelow(root, guard, entries);
}

}  // namespace PDF
}  // namespace TQ
