/*
 * Keeps names, their indexes and counted objects in step: Add gives each distinct name one index,
 * and the other calls reach the entry through it.
 */
#include "engine/media/u3d/palette.h"

#include <algorithm>

#include "engine/foundation/errors.h"

namespace TQ {
namespace U3D {

uint32_t CPalette::Add(const char16_t* name) {
  WString key = name ? WString(name) : WString();
  if (auto it = m_names.find(key); it != m_names.end()) return it->second;
  // Find returns a signed index with −1 for a missing name, so every index must fit in int32_t.
  if (m_entries.size() >= INT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  if (m_entries.size() == m_entries.capacity()) {
    const size_t count = m_entries.size();
    // With no step set, a full list of 10 grows to 110, one of 1000 to 2000, and one of a million
    // by 524288.
    const size_t step = m_growthStep ? m_growthStep : std::clamp<size_t>(count, 100, 0x80000);
    m_entries.reserve(count + std::max<size_t>(step, 1));
    m_entryNames.reserve(count + std::max<size_t>(step, 1));
  }
  const uint32_t index = static_cast<uint32_t>(m_entries.size());
  m_entries.emplace_back();
  m_entryNames.push_back(key);
  // The key is moved last, after m_entryNames has taken its copy.
  m_names.emplace(std::move(key), index);
  return index;
}

int32_t CPalette::Find(const char16_t* name) {
  auto it = m_names.find(name ? WString(name) : WString());
  return it == m_names.end() ? -1 : static_cast<int32_t>(it->second);
}

ISmartPtr<IRefObject> CPalette::GetAt(uint32_t index) {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  return m_entries[index];
}

IRefObject* CPalette::PeekAt(uint32_t index) {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  return m_entries[index].Get();
}

const WString& CPalette::GetNameAt(uint32_t index) const {
  if (index >= m_entryNames.size()) ThrowEngineError(ErrorOutOfRange);
  return m_entryNames[index];
}

void CPalette::SetAt(uint32_t index, IRefObject* object) {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  m_entries[index].Assign(object);
}

}  // namespace U3D
}  // namespace TQ
