#pragma once
// Use counts of the named resources a piece of content draws with, and the removal of the
// resources that are no longer used once the content was rewritten.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class IResources;
class IDictionary;

namespace Content {

class CRemoveRefState {
 public:
  // Count + 1, inserting the name with 1; an empty name is ignored.
  void AddUse(std::string_view name);
  // Count - 1 when the name is counted and above 0.
  void DropUse(std::string_view name);
  // The count of `name`, or -1 when the name was never counted.
  int32_t GetUse(std::string_view name) const;
  bool Contains(std::string_view name) const { return m_uses.find(name) != m_uses.end(); }
  const tq_map<AString, int32_t, std::less<>>& GetUses() const { return m_uses; }

  // Removes from the kind's category every counted name whose count is 0. A missing category
  // stays missing.
  void RemoveUnusedCounted(int32_t kind, IResources* resources);
  // Removes from the kind's category every name this map never counted; the removed names are
  // added to `removed` when given. True when anything was removed.
  bool RemoveUnUsedResources(int32_t kind, IResources* resources, tq_set<AString, std::less<>>* removed);

 private:
  tq_map<AString, int32_t, std::less<>> m_uses;
};

// The counts of one walk, by kind.
struct ResourceUsage {
  CRemoveRefState shadings;
  CRemoveRefState xobjects;
  CRemoveRefState properties;
  CRemoveRefState fonts;
};

// The category dictionary of `kind` in `resources`, without creating it; null when missing.
IDictionary* FindResourceCategory(IResources* resources, int32_t kind);

// Whether the resources that `owner` (a page or form) draws with may be pruned by what its own
// content uses: only a Resources dictionary that `owner` alone names. An owner without a
// Resources entry inherits the dictionary of another, and an indirect dictionary may be named by
// other pages or forms: `peers` (may be empty) are the other owners to look at, and with
// `indirectIsShared` any indirect Resources counts as shared, for owners whose peers are not
// known.
bool ResourcesNamedAlone(IDictionary* owner, IDictionary* const* peers, uint32_t peerCount,
                         bool indirectIsShared);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
