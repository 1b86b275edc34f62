/*
 * Holds a document's named destinations in two maps, one read from the catalog's "Dests"
 * dictionary and one from the name tree under "Names". Lookups, enumeration and edits work on the
 * maps alone; an edit marks the object as modified, and Flush then rebuilds both structures from
 * the maps. Adding and removing also record an undo step when the document has an undo manager.
 * Names arrive as wide text while the maps are keyed by the raw bytes of the file, so KeyOf and
 * KeyText translate between the two.
 */
#include "engine/pdf/document/navigation/named_dests.h"

#include <algorithm>
#include <iterator>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The root of the catalog's "Dests" name tree, or null.
IDictionary* TreeRoot(IDictionary* catalog) {
  IDictionary* names = catalog ? catalog->GetDictionary("Names") : nullptr;
  return names ? names->GetDictionary("Dests") : nullptr;
}

// A catalog without a tree gets a fresh dictionary as root, which the catalog does not refer to
// yet; the constructor notes this in m_newRoot.
IDictionary* RootFor(IDictionary* catalog) {
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
  if (IDictionary* root = TreeRoot(catalog)) return root;
  return catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
}

IString* KeyString(IObjectFactory* factory, const AString& key) {
  return factory->CreateString(std::string_view(key.data(), key.size()), true, false);
}

void Append(IArray* array, IObject* element) { array->Insert(element, array->GetCount()); }

// What a leaf stores for a value: containers by reference, everything else as it is.
IObject* StoredValue(IObjectFactory* factory, IObject* value) {
  return IsContainerType(value->GetType()) ? factory->CreateReference(value) : value;
}

// Writes n pairs from `it` below `node`: leaves of up to 64 pairs, inner nodes of up to 64
// kids, Limits on every node below the root. Keys are written with their bytes.
void BuildTree(NamedDestMap::const_iterator it, uint32_t n, IDictionary* node, bool isRoot) {
  // Needs at least one pair, because the first key is read before any loop. The pairs must come in
  // key order, since the limits are simply the first and the last key.
  IObjectFactory* factory = node->GetObjectFactory();
  auto setLimits = [&](const AString& lower, const AString& upper) {
    if (isRoot) return;
    IArray* limits = factory->CreateArray(false);
    Append(limits, KeyString(factory, lower));
    Append(limits, KeyString(factory, upper));
    node->Set("Limits", limits);
  };
  const auto first = it;
  if (n <= NameTree::kLeafPairs) {
    IArray* names = factory->CreateArray(false);
    const AString* last = &it->first;
    for (uint32_t i = 0; i < n; ++i, ++it) {
      Append(names, KeyString(factory, it->first));
      Append(names, StoredValue(factory, it->second));
      last = &it->first;
    }
    node->Set("Names", names);
    setLimits(first->first, *last);
    return;
  }
  // `chunk` becomes the smallest power of 64 with which 64 kids can hold n pairs. For n = 5000 it
  // grows from 64 to 4096, giving two kids with 4096 and 904 pairs; the second one splits again
  // into 14 leaves of 64 and one of 8. The product is taken in 64 bits so that it cannot overflow.
  uint64_t chunk = NameTree::kLeafPairs;
  while (uint64_t{NameTree::kLeafPairs} * chunk < n) chunk *= NameTree::kLeafPairs;
  IArray* kids = factory->CreateArray(false);
  node->Set("Kids", kids);
  for (uint32_t done = 0; done < n;) {
    const auto m = static_cast<uint32_t>(std::min<uint64_t>(chunk, n - done));
    IDictionary* kid = factory->CreateDictionary(nullptr, false);
    Append(kids, factory->CreateReference(kid));
    BuildTree(it, m, kid, false);
    // The recursive call moved its own copy of the iterator, so this one still has to pass the m
    // pairs.
    std::advance(it, m);
    done += m;
  }
  // `it` is now one past the last pair of this node, hence the step back for the upper limit.
  setLimits(first->first, std::prev(it)->first);
}

}  // namespace

// A destination may be stored as a bare array or as a dictionary with the array in "D". Null for
// anything else, which the lookups treat as a name that leads nowhere.
IArray* DestArrayOf(IObject* value) {
  value = ResolveObject(value);
  if (!value) return nullptr;
  if (value->GetType() == ObjectArray) return static_cast<IArray*>(value);
  if (value->GetType() == ObjectDictionary) return static_cast<IDictionary*>(value)->GetArray("D");
  return nullptr;
}

// The base is initialized first, so RootFor has already thrown for a null catalog before the body
// uses it. Entries that resolve to nothing are skipped.
CNamedDests::CNamedDests(IDictionary* catalog) : CDocObjectT(RootFor(catalog)), m_catalog(catalog) {
  m_newRoot = TreeRoot(catalog) != GetDictionary();
  if (IDictionary* dests = catalog->GetDictionary("Dests")) {
    for (uint32_t i = 0; i < dests->GetCount(); ++i) {
      const DictEntry* entry = dests->GetEntryAt(i);
      if (IObject* value = ResolveObject(entry->second)) m_dictionary.emplace(entry->first, value);
    }
  }
  NameTree::ForEach(this, GetDictionary());
  m_next = m_tree.end();
}

// An object already attached to the tree root is reused, because its maps may hold changes that
// have not been flushed.
CNamedDests* CNamedDests::Create(IDictionary* catalog) {
  if (IDictionary* root = TreeRoot(catalog)) {
    if (CNamedDests* attached = GetAttachedObject<CNamedDests>(root)) return attached;
  }
  return new CNamedDests(catalog);
}

// emplace does not overwrite, so of equal keys in a damaged tree the first one met is kept.
bool CNamedDests::OnNameTreeEntry(const AString& key, IObject* value) {
  if (value) m_tree.emplace(key, value);
  return true;
}

WString CNamedDests::KeyText(const AString& key, bool fromDictionary) {
  if (!fromDictionary) return PdfTextToWide(key);
  // Names are UTF-8 by convention; a name that is not is read byte by byte, as text strings are.
  WString text = Utf8ToWide(key);
  // Converting back tells whether the key was UTF-8: a lone byte 0xE9 does not survive the round
  // trip and is read as PDF text instead.
  return WideToUtf8(text) == key ? text : PdfTextToWide(key);
}

// The result points into the map and is valid only while that entry exists. The direct lookups are
// tried first for speed; the scan then finds keys written in some other encoding of the same text.
const AString* CNamedDests::KeyOf(const char16_t* name, bool dictionary) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  NamedDestMap& map = GetMap(dictionary);
  const WString text(name);
  // The encodings a writer would choose first, then every key by its text.
  const AString candidates[] = {dictionary ? WideToUtf8(text) : WideToPdfText(text, false),
                                dictionary ? AString() : WideToPdfText(text, true)};
  for (const AString& candidate : candidates) {
    auto it = map.find(candidate);
    if (it != map.end()) return &it->first;
  }
  for (const auto& entry : map) {
    if (KeyText(entry.first, dictionary) == text) return &entry.first;
  }
  return nullptr;
}

uint32_t CNamedDests::GetCount() { return static_cast<uint32_t>(m_dictionary.size() + m_tree.size()); }

// Dictionary entries come before tree entries: with 3 in the dictionary and 5 in the tree, index 4
// is the tree's entry at position 1. Edits shift the positions.
const AString& CNamedDests::GetKeyAt(uint32_t index, bool& fromDictionary) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  fromDictionary = index < m_dictionary.size();
  NamedDestMap& map = fromDictionary ? m_dictionary : m_tree;
  auto it = map.begin();
  std::advance(it, fromDictionary ? index : index - m_dictionary.size());
  return it->first;
}

ISmartPtr<IStr> CNamedDests::GetNameAt(uint32_t index) {
  bool fromDictionary = false;
  const AString& key = GetKeyAt(index, fromDictionary);
  return CRefString::CreateFromWide(KeyText(key, fromDictionary));
}

// Walks the dictionary and then the tree, with m_enumDictionary telling which map m_next belongs
// to. The switch must precede the end test, or an empty or finished dictionary would end the
// enumeration early.
ISmartPtr<IStr> CNamedDests::GetNextName(bool restart) {
  if (restart) {
    m_enumDictionary = true;
    m_next = m_dictionary.begin();
  }
  if (m_enumDictionary && m_next == m_dictionary.end()) {
    m_enumDictionary = false;
    m_next = m_tree.begin();
  }
  if (m_next == (m_enumDictionary ? m_dictionary.end() : m_tree.end())) return nullptr;
  const bool fromDictionary = m_enumDictionary;
  const AString& key = (m_next++)->first;
  return CRefString::CreateFromWide(KeyText(key, fromDictionary));
}

// Compares raw bytes and prefers the tree. A tree key whose value holds no destination gives null
// without a look at the dictionary.
IArray* CNamedDests::FindKey(const AString& key, bool& fromDictionary) {
  fromDictionary = false;
  auto it = m_tree.find(key);
  if (it != m_tree.end()) return DestArrayOf(it->second);
  it = m_dictionary.find(key);
  if (it == m_dictionary.end()) return nullptr;
  fromDictionary = true;
  return DestArrayOf(it->second);
}

IArray* CNamedDests::Find(const char16_t* name, bool& fromDictionary) {
  fromDictionary = false;
  // KeyOf returned a key that is in the map, so operator[] cannot insert an entry here.
  if (const AString* key = KeyOf(name, false)) return DestArrayOf(m_tree[*key]);
  const AString* key = KeyOf(name, true);
  if (!key) return nullptr;
  fromDictionary = true;
  return DestArrayOf(m_dictionary[*key]);
}

ISmartPtr<CDest> CNamedDests::GetDest(const char16_t* name) {
  bool fromDictionary = false;
  IArray* array = Find(name, fromDictionary);
  return array ? MakeRef<CDest>(array, GetDictionary()->GetObjectFactory(), false) : nullptr;
}

// Every edit of the maps has to end here. An erase can invalidate m_next, so a running enumeration
// is stopped and must be restarted.
void CNamedDests::Changed() {
  SetModified(true);
  m_enumDictionary = false;
  m_next = m_tree.end();
  if (IDOMService* dom = GetDictionary()->GetDOM()) dom->SetModified(ModifyReasonEdit);
}

ISmartPtr<CDest> CNamedDests::AddDest(const char16_t* name) {
  bool fromDictionary = false;
  if (Find(name, fromDictionary)) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  // The name may exist with a value that holds no destination. Its key is then reused, so that the
  // same text does not appear twice in different encodings, and the old value goes into the undo
  // step.
  const AString* existing = KeyOf(name, false);
  const AString key = existing ? *existing : WideToPdfText(WString(name), false);
  IObject* before = existing ? m_tree[key] : nullptr;
  IDictionary* value = factory->CreateDictionary(nullptr, false);
  m_tree[key] = value;
  IDOMService* dom = GetDictionary()->GetDOM();
  if (IUndoPDFTransaction* undo = dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr) {
    ISmartPtr<CUndoPDFNamedDests> step =
        MakeRef<CUndoPDFNamedDests>(this, false, kTreeMap, key, value, before);
    undo->AddOperation(step.Get());
  }
  Changed();
  IArray* array = factory->CreateArray(false);
  value->GetEntries()->Set("D", array);
  // The array is still empty, so the CDest constructor fills it as [null /Fit]; the caller sets
  // the real target through the view.
  return MakeRef<CDest>(array, factory, false);
}

// A name in both maps loses only its tree entry, and the dictionary's entry then becomes visible
// to Find. An unknown name changes nothing and does not mark the object as modified.
void CNamedDests::RemoveDest(const char16_t* name) {
  bool fromDictionary = false;
  const AString* key = KeyOf(name, false);
  if (!key) {
    key = KeyOf(name, true);
    fromDictionary = true;
  }
  if (!key) return;
  NamedDestMap& map = GetMap(fromDictionary);
  // `key` points into the entry that is about to be erased, so a copy is used from here on.
  const AString stored = *key;
  IObject* value = map[stored];
  IDOMService* dom = GetDictionary()->GetDOM();
  if (IUndoPDFTransaction* undo = dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr) {
    ISmartPtr<CUndoPDFNamedDests> step = MakeRef<CUndoPDFNamedDests>(
        this, true, fromDictionary ? kDictionaryMap : kTreeMap, stored, nullptr, value);
    undo->AddOperation(step.Get());
  }
  map.erase(stored);
  Changed();
}

// Like EraseDest, changes the given map directly and records no undo step.
void CNamedDests::SetDest(uint8_t map, const AString& key, IObject* value) {
  GetMap(map == kDictionaryMap)[key] = value;
  Changed();
}

void CNamedDests::EraseDest(uint8_t map, const AString& key) {
  GetMap(map == kDictionaryMap).erase(key);
  Changed();
}

// Returns the next name, after `after` if given, whose destination has the object's dictionary as
// element 0. Raises ErrorInvalidParam when `after` does not lead to that object.
ISmartPtr<IStr> CNamedDests::FindName(IRefObject* object, const char16_t* after) {
  auto* attached = dynamic_cast<IDocObject*>(object);
  IDictionary* target = attached ? attached->GetDictionary() : nullptr;
  if (!target) ThrowEngineError(ErrorInvalidParam);
  auto targets = [&](IObject* value) {
    IArray* array = DestArrayOf(value);
    return array && array->GetCount() > 0 && array->GetResolvedAt(0) == target;
  };
  bool inDictionary = true;
  NamedDestMap::iterator from = m_dictionary.begin();
  if (after) {
    // The name that was handed out: the dictionary's, or else the tree's, that leads there.
    const AString* key = KeyOf(after, true);
    if (!key || !targets(m_dictionary[*key])) {
      key = KeyOf(after, false);
      if (!key || !targets(m_tree[*key])) ThrowEngineError(ErrorInvalidParam);
      inDictionary = false;
    }
    from = GetMap(inDictionary).find(*key);
    ++from;
  }
  if (inDictionary) {
    for (; from != m_dictionary.end(); ++from) {
      if (targets(from->second)) return CRefString::CreateFromWide(KeyText(from->first, true));
    }
    // The dictionary is used up, so the search goes on at the start of the tree.
    from = m_tree.begin();
  }
  for (; from != m_tree.end(); ++from) {
    if (targets(from->second)) return CRefString::CreateFromWide(KeyText(from->first, false));
  }
  return nullptr;
}

IArray* CNamedDests::CopyDestArray(IArray* array, IDictionary* page) {
  if (!array || !page) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* copy = factory->CreateArray(false);
  Append(copy, factory->CreateReference(page));
  // Element 0 was replaced by the new page, so copying starts at the fit name. Missing elements
  // become null to keep the later parameters at their index.
  for (uint32_t i = 1; i < array->GetCount(); ++i) {
    IObject* element = array->GetResolvedAt(i);
    Append(copy, element ? element->Clone(factory, nullptr) : factory->CreateNull(false));
  }
  return copy;
}

void CNamedDests::Flush() {
  if (!IsModified()) return;
  IObjectFactory* factory = m_catalog->GetObjectFactory();
  // Removed in any case, so that an emptied map leaves no "Dests" behind.
  m_catalog->Remove("Dests");
  if (!m_dictionary.empty()) {
    IDictionary* dests = factory->CreateDictionary(nullptr, false);
    m_catalog->Set("Dests", dests);
    for (const auto& [key, value] : m_dictionary)
      dests->Set(std::string_view(key.data(), key.size()), factory->CreateReference(value));
  }
  IDictionary* root = GetDictionary();
  // The root is emptied and refilled in place, so references to it stay valid and old "Kids",
  // "Names" or "Limits" do not mix with the new ones.
  root->Clear();
  if (!m_tree.empty()) BuildTree(m_tree.begin(), static_cast<uint32_t>(m_tree.size()), root, true);
  SetModified(false);
}

}  // namespace PDF
}  // namespace TQ
