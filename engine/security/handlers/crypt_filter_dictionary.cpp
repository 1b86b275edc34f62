/*
 * Flattens the CF dictionary into a vector of structs that hold their own names and numbers, so
 * that handlers can keep the entries and write them again later without going back to the source
 * dictionary.
 */
#include "engine/security/handlers/crypt_filter_dictionary.h"

#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

tq_vector<CryptFilterEntry> ReadCryptFilterDictionary(IDictionary* encrypt) {
  tq_vector<CryptFilterEntry> entries;
  IDictionary* filters = encrypt ? encrypt->GetDictionary("CF") : nullptr;
  if (!filters) return entries;
  for (uint32_t i = 0; i < filters->GetCount(); ++i) {
    const DictEntry* entry = filters->GetEntryAt(i);
    IObject* value = ResolveObject(entry->second);
    // An entry whose value is missing or resolves to something else is dropped, so the result can
    // be shorter than CF and its indexes need not match.
    if (!value || value->GetType() != ObjectDictionary) continue;
    auto* filter = static_cast<IDictionary*>(value);
    CryptFilterEntry item;
    item.name = entry->first;
    if (IName* method = filter->GetName("CFM")) item.method = method->GetValue();
    if (INumeric* length = filter->GetNumeric("Length")) item.length = length->GetInt();
    if (IName* event = filter->GetName("AuthEvent")) item.authEvent = event->GetValue();
    entries.push_back(std::move(item));
  }
  return entries;
}

}  // namespace PDF
}  // namespace TQ
