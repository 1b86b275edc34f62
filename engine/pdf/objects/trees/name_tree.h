#pragma once
// A name tree of a document (named destinations, embedded files, document scripts ...): a tree
// of dictionaries whose leaves hold "Names" arrays of key/value pairs in key order, whose inner
// nodes hold "Kids", and whose nodes below the root carry "Limits" [lowest highest]. A NameTree
// is a short-lived view over a root dictionary that the document owns; every change goes
// through the object model, so it marks the objects modified and is recorded for undo.
//
// Trees come from files: every walk keeps a set of the nodes it entered and stops at
// kMaxDepth levels, so that Kids that loop or nest without end cannot hang or exhaust it.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class IObject;
class IString;
class IDictionary;

// Receives the pairs of a tree walk in key order; false stops the walk.
class IEnumerateNameTree {
 public:
  virtual bool OnNameTreeEntry(const AString& key, IObject* value) = 0;

 protected:
  ~IEnumerateNameTree() = default;
};

// The sorted input of Build.
using NameTreeMap = tq_map<WString, IObject*>;

struct NameTree {
  // Leaves written by Build hold at most this many pairs, inner nodes this many kids.
  static constexpr uint32_t kLeafPairs = 64;
  // Insert splits a leaf whose Names array grows beyond this many elements.
  static constexpr uint32_t kSplitElements = 64;
  // Leaves a split makes.
  static constexpr uint32_t kSplitLeaves = 8;
  // Nodes deeper than this are not entered. Trees built here stay within 7 levels for any
  // count that fits the counter.
  static constexpr uint32_t kMaxDepth = 32;

  IDictionary* root = nullptr;
  uint32_t count = 0;

  // Stores the root (may be null) and counts its pairs.
  void Attach(IDictionary* node);
  // The pairs below a node: the sum over its kids, or half its Names count; 0 for null.
  static uint32_t CountEntries(IDictionary* node);
  // Clears every entry of the root.
  void Reset();
  // The resolved value stored under the key; null when absent or the key is empty. A Names
  // key that is not a string raises ErrorInvalidFormat.
  IObject* Lookup(const WString& key);
  // The key of the index-th pair in tree order; null beyond the count or when the element
  // there is not a string.
  IString* GetKeyAt(uint32_t index);
  // Every pair below the node in tree order; false when the callback stopped the walk.
  static bool ForEach(IEnumerateNameTree* callback, IDictionary* node);
  // Adds the pair; false for an empty key or one already present (its value is kept).
  // Malformed trees on the way to the leaf raise ErrorInvalidFormat before anything changes.
  bool Insert(const WString& key, IObject* value);
  // Removes the pair; false when it is absent.
  bool Remove(const WString& key);
  // Writes n pairs from `it` below `node` as a balanced tree: leaves of up to 64 pairs, inner
  // nodes of up to 64 kids, Limits on every node written.
  static void Build(NameTreeMap::const_iterator it, NameTreeMap::const_iterator end, uint32_t n,
                    IDictionary* node);
  // The root takes over the node's Names (or else its Kids), dropping its other array and its
  // Limits; count becomes `pairs`.
  void AdoptNode(IDictionary* node, uint32_t pairs);
};

}  // namespace PDF
}  // namespace TQ
