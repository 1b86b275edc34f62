#pragma once
// StyleKeys: what selector matching reads of one element (its lower-cased name, its id and its
// class names), each with the hash the rule index files it under, and the hashes of every
// ancestor's keys for the quick rejection of selectors that need ancestors the element lacks.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ::CSS {

class INodeStyler;

// The kinds of index key: a type name, a class, an id.
enum StyleKeyKind : char { KeyType = 't', KeyClass = '.', KeyId = '#' };

size_t StyleKeyHash(char kind, std::string_view text);

struct StyleKeys {
  AString tag;  // lower-cased
  AString id;
  tq_vector<AString> classes;  // the class attribute split at blanks, empty pieces dropped
  size_t tagHash = 0;
  size_t idHash = 0;
  tq_vector<size_t> classHashes;

  enum AncestorState : uint8_t { kAncestorsUnread, kAncestorsRead, kAncestorsUnbounded };
  // Sorted and without repeats once read; past a bound the state says so and the list is empty,
  // so that no selector is rejected by it.
  tq_vector<size_t> ancestors;
  AncestorState ancestorState = kAncestorsUnread;

  void Read(INodeStyler* element);
  // The ancestor list of a child of `parent`: the parent's list and the parent's own keys.
  void TakeAncestorsOf(const StyleKeys& parent);
};

}  // namespace TQ::CSS
