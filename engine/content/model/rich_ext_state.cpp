/*
 * Stores graphics-state entries in an ordered map and reads a blend mode back out of such a state.
 * Each setter builds a whole new entry and assigns it over the old one, so a key holds either text
 * or an object. The getters return pointers into the map rather than copies.
 */
#include "engine/content/model/rich_ext_state.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace Content {

CRichExtState::CRichExtState(PDF::Content::IPDFExtState* source) {
  if (!source) return;
  AString key;
  for (uint32_t i = 0, n = source->GetCount(); i < n; ++i) {
    const PDF::Content::ExtStateEntry* entry = source->GetAt(i, key);
    // GetAt has just filled key for this entry. The copy takes the object pointer, not the object.
    m_entries[key] = *entry;
  }
}

const PDF::Content::ExtStateEntry* CRichExtState::GetAt(uint32_t index, AString& key) {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  auto it = m_entries.begin();
  // Map iterators advance one entry at a time, so the cost grows with the index.
  std::advance(it, index);
  key = it->first;
  return &it->second;
}

const PDF::Content::ExtStateEntry* CRichExtState::Get(std::string_view key) {
  auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : &it->second;
}

void CRichExtState::SetText(std::string_view key, std::string_view text) {
  PDF::Content::ExtStateEntry entry;
  entry.text.assign(text.data(), text.size());
  entry.kind = PDF::Content::ExtStateText;
  m_entries[AString(key)] = std::move(entry);
}

void CRichExtState::SetObject(std::string_view key, PDF::IObject* object) {
  if (!object) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) m_entries.erase(it);
    return;
  }
  PDF::Content::ExtStateEntry entry;
  entry.object = object;
  entry.kind = PDF::Content::ExtStateObject;
  m_entries[AString(key)] = std::move(entry);
}

ISmartPtr<IStr> GetExtStateBlendMode(PDF::Content::IPDFExtState* state) {
  if (!state) return nullptr;
  const PDF::Content::ExtStateEntry* entry = state->Get("BM");
  if (!entry) return nullptr;
  if (entry->kind == PDF::Content::ExtStateText)
    return CRefString::CreateFromWide(PDF::Utf8ToWide(entry->text));
  // The type test must precede the cast to IName. A name Multiply and a text "Multiply" give the
  // same result, while an array gives null.
  if (entry->kind == PDF::Content::ExtStateObject && entry->object &&
      entry->object->GetType() == PDF::ObjectName)
    return CRefString::CreateFromWide(PDF::Utf8ToWide(static_cast<PDF::IName*>(entry->object)->GetValue()));
  return nullptr;
}

}  // namespace Content
}  // namespace TQ
