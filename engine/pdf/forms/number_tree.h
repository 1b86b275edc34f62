#pragma once
// A number tree of a document (page labels, the structure tree's parent tree ...): leaves hold
// "Nums" arrays [key value key value ...] sorted by integer key, inner nodes hold "Kids", and
// nodes below the root carry "Limits" [lowest highest]. A NumberTree is a view over a root
// dictionary that the document owns, with the number of pairs below it.
//
// Edits keep the Limits on the path valid, split a leaf that reaches 256 pairs into eight, and
// write their keys as integers. A view that names its owner records each insertion and removal
// as one undo step of the document's open transaction (CUndoPDFNumberTree), which keeps the
// owner, and so the view, alive. Every walk over Kids goes through a walk guard: Kids that loop
// or nest without end are entered once and never deeper than the guard's cap.

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IObject;
class IDictionary;

struct NumberTree {
  // A leaf with this many elements (256 pairs) or more is split ...
  static constexpr uint32_t kSplitElements = 512;
  // ... into this many new leaves.
  static constexpr uint32_t kSplitLeaves = 8;

  IDictionary* root = nullptr;
  uint32_t count = 0;
  // The object whose view this is; null: no undo steps are recorded for the view (the edits
  // are then recorded as plain object changes).
  IRefObject* owner = nullptr;
  // Set while an undo step replays an edit, which is then not recorded again.
  bool replaying = false;
  // Grows with every change made through the view, so that owners can tell when what they
  // read from the tree is stale.
  uint32_t changes = 0;
};

// A pair as stored: the key and the value element (a reference or a direct object).
using NumberTreeEntry = std::pair<int32_t, IObject*>;
using NumberTreeEntries = tq_vector<NumberTreeEntry>;

// Sets the root (may be null) and counts its pairs.
void NumberTreeInit(NumberTree& tree, IDictionary* root);
// The pairs below `node`: the sum over its kids, or half its Nums count; 0 for null.
uint32_t NumberTreeCount(IDictionary* node);
// The value stored under `key`, resolved; null when absent. A key element that is no number
// where the search looks raises ErrorInvalidFormat.
IObject* NumberTreeLookup(NumberTree& tree, int32_t key);
// The value element under `key` as stored (a reference stays one); null when absent.
IObject* NumberTreeLookupStored(NumberTree& tree, int32_t key);
// The n-th key in tree order; n not below the count raises ErrorOutOfRange.
int32_t NumberTreeGetAt(NumberTree& tree, uint32_t n);
// Inserts the pair, storing `value` as it is given; false, with nothing changed, when the key
// is present. A malformed tree on the way raises ErrorInvalidFormat before anything changes.
bool NumberTreeSet(NumberTree& tree, int32_t key, IObject* value);
// Removes the pair; false when the key is absent.
bool NumberTreeRemove(NumberTree& tree, int32_t key);
// Every pair whose key is a number, in tree order (sorted, for a well-formed tree).
void NumberTreeGetEntries(IDictionary* root, NumberTreeEntries& entries);

}  // namespace PDF
}  // namespace TQ
