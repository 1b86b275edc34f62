#pragma once
// Named destinations: names that links, outline items and actions use in place of a page.
// Names live in the catalog's "Dests" dictionary (the older form, keys are PDF names) and in
// the "Dests" name tree of the catalog's "Names" dictionary (keys are PDF strings). CNamedDests
// reads both into memory once, answers from memory, records its edits for undo, and writes
// both stores back at save.
//
// Keys keep the bytes they were read with: a name in another encoding than UTF-8 or PDF text
// goes back into the file unchanged, and actions that name it find it again. Callers that hold
// wide text are matched against the decoded keys.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/objects/trees/name_tree.h"
#include "engine/pdf/objects/undo/undo_pdf_named_dests.h"

namespace TQ {
namespace PDF {

class CDest;
class IArray;
class IDictionary;
class IObject;

// Names (their bytes) and the values stored for them (resolved).
using NamedDestMap = tq_map<AString, IObject*>;

class INamedDestsEx {
 public:
  // Names of both stores together: the dictionary's first, then the tree's, each in key order.
  virtual uint32_t GetCount() = 0;
  // Past the end: ErrorOutOfRange.
  virtual ISmartPtr<IStr> GetNameAt(uint32_t index) = 0;
  // The next name of the order above, null at the end; `restart` starts over.
  virtual ISmartPtr<IStr> GetNextName(bool restart) = 0;
  // The destination of a name, or null when the name has none.
  virtual ISmartPtr<CDest> GetDest(const char16_t* name) = 0;
  // A new name in the tree with the default destination [null /Fit]; a name that has a
  // destination already raises ErrorInvalidParam.
  virtual ISmartPtr<CDest> AddDest(const char16_t* name) = 0;
  // The tree's entry first; a name in neither store is left alone.
  virtual void RemoveDest(const char16_t* name) = 0;
  // The next name (after `after`, or from the start) whose destination targets the
  // dictionary of the document object `object`.
  virtual ISmartPtr<IStr> FindName(IRefObject* object, const char16_t* after) = 0;
  virtual NamedDestMap& GetMap(bool dictionary) = 0;
  // The destination array of a name (the tree first), or null.
  virtual IArray* Find(const char16_t* name, bool& fromDictionary) = 0;
  // A new array of this document: element 0 a reference to `page`, the rest copied.
  virtual IArray* CopyDestArray(IArray* array, IDictionary* page) = 0;

 protected:
  ~INamedDestsEx() = default;
};

class CNamedDests final : public CDocObjectT<INamedDestMaps>,
                          public INamedDestsEx,
                          public IEnumerateNameTree {
 public:
  static constexpr int32_t kKind = DocObjectNamedDests;
  static constexpr uint8_t kDictionaryMap = 1;
  static constexpr uint8_t kTreeMap = 0;

  // Reads the names of `catalog`; the object is attached to the tree's root, or to a new
  // dictionary when the catalog has no tree yet.
  explicit CNamedDests(IDictionary* catalog);

  static CNamedDests* Create(IDictionary* catalog);

  int32_t GetKindTag() const override { return kKind; }

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetNameAt(uint32_t index) override;
  ISmartPtr<IStr> GetNextName(bool restart) override;
  ISmartPtr<CDest> GetDest(const char16_t* name) override;
  ISmartPtr<CDest> AddDest(const char16_t* name) override;
  void RemoveDest(const char16_t* name) override;
  ISmartPtr<IStr> FindName(IRefObject* object, const char16_t* after) override;
  NamedDestMap& GetMap(bool dictionary) override { return dictionary ? m_dictionary : m_tree; }
  IArray* Find(const char16_t* name, bool& fromDictionary) override;
  IArray* CopyDestArray(IArray* array, IDictionary* page) override;

  // By the stored bytes: a name string's bytes for the tree, a name's for the dictionary.
  IArray* FindKey(const AString& key, bool& fromDictionary);
  // The key and store of the index-th name.
  const AString& GetKeyAt(uint32_t index, bool& fromDictionary);
  // The stored key of a caller's name in one store, or null.
  const AString* KeyOfName(const char16_t* name, bool dictionary) { return KeyOf(name, dictionary); }
  // The text of a key of one of the stores.
  static WString KeyText(const AString& key, bool fromDictionary);

  // INamedDestMaps, for the undo steps.
  void SetDest(uint8_t map, const AString& key, IObject* value) override;
  void EraseDest(uint8_t map, const AString& key) override;

  // IEnumerateNameTree
  bool OnNameTreeEntry(const AString& key, IObject* value) override;

  // Writes both stores into the catalog and the tree's root.
  void Flush() override;
  // Whether the root was made here because the catalog had no tree.
  bool HasNewRoot() const { return m_newRoot; }
  IDictionary* GetCatalog() const { return m_catalog; }

 private:
  ~CNamedDests() override = default;

  // The stored key of a caller's name in one store, or null.
  const AString* KeyOf(const char16_t* name, bool dictionary);
  void Changed();

  IDictionary* m_catalog;
  NamedDestMap m_dictionary;
  NamedDestMap m_tree;
  bool m_newRoot = false;
  // The enumeration: in the dictionary's map (true) or the tree's, and the next key.
  bool m_enumDictionary = false;
  NamedDestMap::iterator m_next;
};

// The destination array of a named destination's value: an array, or a dictionary's "D".
IArray* DestArrayOf(IObject* value);

}  // namespace PDF
}  // namespace TQ
