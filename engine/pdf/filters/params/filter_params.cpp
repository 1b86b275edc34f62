/*
 * Looks up filter parameters by name in a map that SetInt fills; the caller's fallback is used
 * when Find gives null.
 */
#include "engine/pdf/filters/params/filter_params.h"

#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace Filters {

int32_t CFilterParams::GetInt(const AString& name, int32_t fallback) {
  const FilterParamValue* value = Find(name);
  return value ? value->Value : fallback;
}

bool CFilterParams::GetBool(const AString& name, bool fallback) {
  const FilterParamValue* value = Find(name);
  return value ? value->Flag : fallback;
}

ISmartPtr<IStream> CFilterParams::GetStreamValue(const AString&) { return nullptr; }

void CFilterParams::SetInt(const AString& name, int32_t value) {
  // The entry's presence alone decides: after SetInt(name, 1), GetBool(name, true) gives false,
  // not the fallback.
  m_values[name] = FilterParamValue{value, false};
}

const FilterParamValue* CFilterParams::Find(const AString& name) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? nullptr : &it->second;
}

}  // namespace Filters
}  // namespace TQ
