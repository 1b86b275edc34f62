/*
 * Counts the uses of resource names and deletes entries from a resource category by those counts.
 * The map holds bare names and learns the kind only at removal, so counts of different kinds need
 * separate states. One removal takes names whose count fell back to zero, the other takes names
 * that never got a count. ResourcesNamedAlone answers beforehand whether an owner's dictionary may
 * be pruned at all.
 */
#include "engine/pdf/content/processors/remove_ref_state.h"

#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/dict_enumerator.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF::Content {

namespace {

// The keys of one category, taken before any of them is removed.
class CResourceList final : public IDictEnumerator {
 public:
  bool OnEntry(std::string_view key, IObject*) override {
    keys.emplace_back(key.data(), key.size());
    return true;
  }
  tq_vector<AString> keys;
};

}  // namespace

void CRemoveRefState::AddUse(std::string_view name) {
  if (name.empty()) return;
  auto it = m_uses.find(name);
  if (it == m_uses.end()) {
    m_uses.emplace(AString(name.data(), name.size()), 1);
  } else {
    ++it->second;
  }
}

void CRemoveRefState::DropUse(std::string_view name) {
  auto it = m_uses.find(name);
  // The entry stays at 0 instead of being erased, since RemoveUnusedCounted looks for exactly
  // that: one AddUse and two DropUse calls leave 0, not -1.
  if (it != m_uses.end() && it->second > 0) --it->second;
}

int32_t CRemoveRefState::GetUse(std::string_view name) const {
  auto it = m_uses.find(name);
  return it == m_uses.end() ? -1 : it->second;
}

IDictionary* FindResourceCategory(IResources* resources, int32_t kind) {
  // Values that are no kind (7 among them) name no category.
  if (!resources || kind < ResourceExtGState || kind > ResourceProperties || kind == 7) return nullptr;
  IDictionary* dictionary = resources->GetDictionary();
  return dictionary ? dictionary->GetDictionary(CContentResources::CategoryKey(kind)) : nullptr;
}

void CRemoveRefState::RemoveUnusedCounted(int32_t kind, IResources* resources) {
  IDictionary* category = FindResourceCategory(resources, kind);
  if (!category) return;
  for (const auto& [name, count] : m_uses) {
    if (count == 0) category->Remove(name);
  }
}

bool CRemoveRefState::RemoveUnUsedResources(int32_t kind, IResources* resources,
                                            tq_set<AString, std::less<>>* removed) {
  IDictionary* category = FindResourceCategory(resources, kind);
  if (!category) return false;
  CResourceList list;
  ForEachDictEntry(&list, category);
  bool any = false;
  for (const AString& key : list.keys) {
    // Being in the map is enough to stay, so a name whose count dropped to 0 is kept here.
    if (m_uses.find(key) != m_uses.end()) continue;
    category->Remove(key);
    if (removed) removed->insert(key);
    any = true;
  }
  return any;
}

bool ResourcesNamedAlone(IDictionary* owner, IDictionary* const* peers, uint32_t peerCount,
                         bool indirectIsShared) {
  if (!owner) return false;
  IObject* stored = owner->Get("Resources");
  if (!stored) return false;
  // A direct dictionary is stored inside its owner, so no other object can refer to it.
  if (stored->GetType() != ObjectIndirect) return true;
  if (indirectIsShared) return false;
  IDictionary* own = owner->GetDictionary("Resources");
  if (!own) return false;
  for (uint32_t i = 0; i < peerCount; ++i) {
    IDictionary* peer = peers[i];
    // The peers may include the owner itself, which must not count as a second user.
    if (!peer || peer == owner) continue;
    if (peer->GetDictionary("Resources") == own) return false;
  }
  return true;
}

}  // namespace TQ::PDF::Content
