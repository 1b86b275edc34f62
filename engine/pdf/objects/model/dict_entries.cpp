/*
 * Stores, writes, walks and copies the entries of a dictionary held in one sorted map, so output
 * and enumeration follow key order. Typed lookups pass through GetResolved, which follows a
 * reference, and then check the type. Changes made here go straight to the map; undo records and
 * modified marks are added by the dictionary that wraps it. The free functions at the end also
 * accept other entries objects, reading the map directly when they can and going by index
 * otherwise.
 */
#include "engine/pdf/objects/model/dict_entries.h"

#include <iterator>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/container_object.h"
#include "engine/pdf/objects/model/dict_enumerator.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/indirect_cloner.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {

void CDictEntries::Write(IStreamWriter* writer) { WriteEntries(writer, false); }

// Leaving out the signature keys also leaves out the closing ">>": the dictionary stays open so
// that the caller can append Contents and ByteRange and close it itself.
void CDictEntries::WriteEntries(IStreamWriter* writer, bool skipSignatureKeys) {
  writer->WriteToken("<<", true);
  writer->SetSeparator(false);
  for (const auto& [key, value] : m_entries) {
    if (skipSignatureKeys && (key == "Contents" || key == "ByteRange")) continue;
    WriteName(writer, key);
    value->Write(writer);
  }
  if (!skipSignatureKeys) writer->WriteToken(">>", true);
}

void CDictEntries::Accept(IObjectWalker* walker, uint32_t walkFlags) {
  const bool indirectMode = (walkFlags & WalkIndirect) != 0;
  // A walker may change the dictionary while it is walked: step by key, not by iterator.
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    // A copy, not a reference: the visit may erase this entry, and the key is still needed to find
    // the next one.
    const AString key = it->first;
    IObject* value = it->second;
    if (!indirectMode) {
      value->Accept(walker, walkFlags);
    } else {
      const int32_t type = value->GetType();
      if (type == ObjectIndirect) {
        // References take their own path in indirect mode, where an unreadable target can be cut
        // to null. Plain values such as numbers and names are skipped in this mode.
        VisitReferenceTarget(static_cast<IIndirect*>(value), walker, walkFlags);
      } else if (IsContainerType(type)) {
        value->Accept(walker, walkFlags);
      }
    }
    // Continues at the first key greater than the one just visited. If visiting A removes A and
    // adds B to a map of A and C, the next step is B; a key added before A is not visited.
    it = m_entries.upper_bound(key);
  }
}

IObject* CDictEntries::Clone(IObjectFactory* factory, IIndirectCloner* cloner) {
  return CloneDictEntries(this, factory, cloner);
}

IObject* CDictEntries::Get(std::string_view key) const {
  auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : it->second;
}

// Null is refused because the write and walk loops call through each value without a check.
// Replacing a value only overwrites the pointer.
void CDictEntries::Set(std::string_view key, IObject* value) {
  if (!value) ThrowEngineError(ErrorInvalidParam);
  auto it = m_entries.find(key);
  if (it != m_entries.end()) {
    it->second = value;
  } else {
    // After a failed find the hint is the end of the map, which is quick when keys arrive in
    // ascending order and still correct in any other.
    m_entries.emplace_hint(it, AString(key), value);
  }
}

bool CDictEntries::Remove(std::string_view key) {
  auto it = m_entries.find(key);
  if (it == m_entries.end()) return false;
  m_entries.erase(it);
  return true;
}

// A missing key passes through as null, so the typed getters return null for it as they do for a
// wrong type. If the value is a reference to a number, GetNumeric returns that number and GetName
// returns null.
IObject* CDictEntries::GetResolved(std::string_view key) { return ResolveObject(Get(key)); }

IBoolean* CDictEntries::GetBoolean(std::string_view key) {
  return TypedObject<IBoolean>(GetResolved(key), ObjectBoolean);
}
INumeric* CDictEntries::GetNumeric(std::string_view key) {
  return TypedObject<INumeric>(GetResolved(key), ObjectNumeric);
}
IName* CDictEntries::GetName(std::string_view key) {
  return TypedObject<IName>(GetResolved(key), ObjectName);
}
IString* CDictEntries::GetString(std::string_view key) {
  return TypedObject<IString>(GetResolved(key), ObjectString);
}
// A value of type ObjectStream gives null here, although it can be used as a dictionary elsewhere.
IDictionary* CDictEntries::GetDictionary(std::string_view key) {
  return TypedObject<IDictionary>(GetResolved(key), ObjectDictionary);
}
IArray* CDictEntries::GetArray(std::string_view key) {
  return TypedObject<IArray>(GetResolved(key), ObjectArray);
}
IStreamObject* CDictEntries::GetStream(std::string_view key) {
  return TypedObject<IStreamObject>(GetResolved(key), ObjectStream);
}

// Steps from the first entry on each call, so a loop over all indexes costs quadratic time; loops
// that can reach the map iterate it instead. The pointer refers into the map and dies with its
// entry.
const DictEntry* CDictEntries::GetEntryAt(uint32_t index) const {
  if (index >= m_entries.size()) ThrowEngineError(ErrorInvalidParam);
  return &*std::next(m_entries.begin(), index);
}

// Reaches only containers stored inline. References are not followed, as their targets are
// indirect and act as parent for their own children.
void CDictEntries::SetParent(IObject* parent) {
  for (const auto& entry : m_entries) {
    IObject* value = entry.second;
    const int32_t type = value->GetType();
    if (type == ObjectArray) {
      static_cast<IArray*>(value)->SetParent(parent);
    } else if (type == ObjectDictionary || type == ObjectStream) {
      static_cast<IDictionary*>(value)->SetParent(parent);
    }
  }
}

// Entries already in the target win, and the cloner is not asked about their keys.
void CDictEntries::CopyMissingTo(IDictEntries* target, IIndirectCloner* cloner) {
  if (!target || !cloner) ThrowEngineError(ErrorInvalidParam);
  for (const auto& [key, value] : m_entries) {
    if (target->Get(key) || !cloner->AcceptKey(key)) continue;
    target->Set(key, cloner->Clone(value));
  }
}

// The callback must not remove entries: the map loop holds an iterator to the current one, and the
// index loop fixed its count beforehand.
bool ForEachDictEntry(IDictEnumerator* enumerator, IDictEntries* dictionary) {
  if (!dictionary) return true;
  IDictEntries* entries = dictionary;
  // A dictionary or stream is unwrapped to its entries object first.
  if (entries->GetType() != ObjectDictEntries) entries = static_cast<IDictionary*>(dictionary)->GetEntries();
  if (entries->GetType() == ObjectDictEntries) {
    for (const auto& [key, value] : static_cast<CDictEntries*>(entries)->GetMap()) {
      if (!enumerator->OnEntry(key, value)) return false;
    }
    return true;
  }
  const uint32_t count = entries->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const DictEntry* entry = entries->GetEntryAt(i);
    if (!enumerator->OnEntry(entry->first, entry->second)) return false;
  }
  return true;
}

IDictEntries* CloneDictEntries(IDictEntries* source, IObjectFactory* factory, IIndirectCloner* cloner) {
  IDictEntries* copy = factory->CreateDictEntries();
  const uint32_t count = source->GetCount();
  if (source->GetType() == ObjectDictEntries) {
    for (const auto& [key, value] : static_cast<CDictEntries*>(source)->GetMap()) {
      if (cloner && !cloner->AcceptKey(key)) continue;
      copy->Set(key, cloner ? cloner->Clone(value) : value->Clone(factory, nullptr));
    }
    return copy;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const DictEntry* entry = source->GetEntryAt(i);
    if (cloner && !cloner->AcceptKey(entry->first)) continue;
    copy->Set(entry->first, cloner ? cloner->Clone(entry->second) : entry->second->Clone(factory, nullptr));
  }
  return copy;
}

}  // namespace PDF
}  // namespace TQ
