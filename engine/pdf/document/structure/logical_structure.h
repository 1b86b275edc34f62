#pragma once
// The logical structure of a tagged document: the catalog's "StructTreeRoot" with its element
// tree, parent tree, role map and class map, and the "MarkInfo" flag. CLogicalStructure keeps no
// copy of the tree: every operation reads and writes the dictionaries. Every walk over "K" goes
// through a walk guard, so that trees whose kids or parents loop end.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/structure/log_node.h"
#include "engine/pdf/forms/number_tree.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IObjectFactory;
class CLogicalStructure;

// The role map: structure types of the document mapped to standard ones.
class CLogRoles {
 public:
  explicit CLogRoles(IDictionary* roleMap) : m_map(roleMap) {}

  uint32_t GetCount();
  ISmartPtr<IStr> GetName(uint32_t index);
  ISmartPtr<IStr> GetRole(const char16_t* name);
  void SetRole(const char16_t* name, const char16_t* standardName);
  void Remove(const char16_t* name);

  IDictionary* GetDictionary() const { return m_map; }

 private:
  IDictionary* m_map;
};

// The class map: attribute sets by class name.
class CLogClasses {
 public:
  explicit CLogClasses(IDictionary* classMap) : m_map(classMap) {}

  uint32_t GetCount();
  ISmartPtr<IStr> GetName(uint32_t index);
  ISmartPtr<CLogAttributes> GetClass(const char16_t* name);
  ISmartPtr<CLogAttributes> AddClass(const char16_t* name);
  void Remove(const char16_t* name);

  IDictionary* GetDictionary() const { return m_map; }

 private:
  IDictionary* m_map;
};

// One parent-tree value: element i owns marked content i of the key's page or object.
class CLogRelation final : public CRefCounter<IRefObject> {
 public:
  CLogRelation(IArray* array, IObjectFactory* factory);

  uint32_t GetCount();
  uint32_t GetUsedCount();
  ISmartPtr<ILogObject> GetAt(uint32_t index);
  uint32_t Add(IRefObject* element);
  void SetAt(uint32_t index, IRefObject* element);
  ISmartPtr<ILogNode> FindByMCID(int32_t mcid);

 private:
  ~CLogRelation() override = default;

  IArray* m_array;
  IObjectFactory* m_factory;
};

// A search of the tree by structure type or by marked-content identifier.
class CObjectFinder final : public CRefCounter<IRefObject> {
 public:
  explicit CObjectFinder(CLogicalStructure* structure) : m_structure(structure) {}

  void SetType(const char16_t* type);
  void SetMCID(int32_t mcid);
  // The next object found, or null when the results are exhausted.
  ISmartPtr<ILogObject> Next();

 private:
  ~CObjectFinder() override = default;

  void Search();
  bool Matches(ILogObject* object);

  CLogicalStructure* m_structure;
  tq_vector<ISmartPtr<ILogObject>> m_found;
  uint32_t m_cursor = 0;
  // The search runs once per criterion.
  bool m_searched = false;
  int32_t m_mcid = -1;
  WString m_type;
};

class CLogicalStructure {
 public:
  // A view over `catalog` (null: ErrorInvalidUse), owned by the catalog object.
  explicit CLogicalStructure(IDictionary* catalog);
  ~CLogicalStructure();
  CLogicalStructure(const CLogicalStructure&) = delete;
  CLogicalStructure& operator=(const CLogicalStructure&) = delete;

  bool IsMarked();
  void SetMarked(bool marked);
  // The root's kids: an element or reference object for one dictionary, a children list for an
  // array; null without a root or "K".
  ISmartPtr<ILogObject> GetKids();
  CLogRoles* GetRoles();
  CLogClasses* GetClasses();
  ISmartPtr<CLogRelation> GetRelation(int32_t key);
  int32_t CreateParentKey();
  void ReshapeKids(bool asList, uint32_t index);
  // Replaces the structure with an empty one ("K" one element of `type`, or an empty array);
  // with `removeOnly` the document is left without structure. Either way the old parent-tree
  // keys of pages, annotations and XObjects go too, so that new keys cannot meet stale ones.
  void CreateTree(const char16_t* type, bool removeOnly);
  ISmartPtr<CObjectFinder> CreateObjectFinder();
  // Detaches `page` from the structure: its parent-tree entries go, and so do the kids that
  // mark content of the page (MCIDs, marked-content and object references); an element is
  // removed only when that leaves it empty, and no element keeps naming the page in "Pg".
  void RemovePageLinks(IDictionary* page);

  IDictionary* GetRoot();
  IDictionary* GetCatalog() const { return m_catalog; }

 private:
  // The parent tree attached; null when the root or its "ParentTree" is missing (and `create`
  // is false).
  NumberTree* ParentTree(bool create);

  IDictionary* m_catalog;
  NumberTree m_parentTree;
  bool m_parentTreeAttached = false;
  std::unique_ptr<CLogRoles> m_roles;
  std::unique_ptr<CLogClasses> m_classes;
};

}  // namespace PDF
}  // namespace TQ
