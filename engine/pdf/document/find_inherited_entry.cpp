#include "engine/pdf/document/find_inherited_entry.h"

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

IObject* FindInheritedEntry(IDictionary* dictionary, std::string_view key, int32_t type) {
  // Most chains are a few nodes long: the visited set is only built once the chain is longer.
  constexpr uint32_t kShortChain = 32;
  tq_set<IDictionary*> visited;
  uint32_t steps = 0;
  for (IDictionary* node = dictionary; node; node = node->GetDictionary("Parent")) {
    if (++steps >= kShortChain && !visited.insert(node).second) return nullptr;
    IObject* value = node->GetResolved(key);
    if (value && value->GetType() == type) return value;
  }
  return nullptr;
}

}  // namespace PDF
}  // namespace TQ
