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

PageDrawing FindPageDrawing(IDictionary* page) {
  auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
  IObject* contents = page ? page->GetResolved("Contents") : nullptr;
  if (contents && contents->GetType() != ObjectStream && contents->GetType() != ObjectArray)
    contents = nullptr;
  return {resources, contents};
}

}  // namespace PDF
}  // namespace TQ
