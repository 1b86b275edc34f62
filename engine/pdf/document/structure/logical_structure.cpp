/*
 * Reads and edits the tagging structure of a PDF straight in its catalog dictionaries, through
 * small view objects over the role map, class map, parent tree and element tree. CLogicalStructure
 * looks the root dictionary up when it needs it; it holds on only to the attached parent tree and
 * the two map views, and checks those against the dictionaries before reuse. CreateParentKey
 * stores an empty array under a new key, which GetRelation then wraps so that elements can be
 * added. A finder needs a criterion before its first Next, which collects the matches in one go.
 * CreateTree and RemovePageLinks also clean links held outside the element tree.
 */
#include "engine/pdf/document/structure/logical_structure.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/document/structure/structure_values.h"

namespace TQ {
namespace PDF {

namespace {

using namespace StructureValues;

// A parent-tree key stored under `key`: a whole number within 32 bits.
bool KeyOf(IDictionary* dictionary, const char* key, int32_t& value) {
  INumeric* number = AsNumber(dictionary->Get(key));
  if (!number) return false;
  const double real = number->GetReal();
  // The range test is written negated so that NaN fails it too, and it comes before the cast,
  // which is undefined for values outside int32_t. 4.0 passes as 4, while 4.5 differs from its
  // floor and is refused. On failure `value` keeps what it had.
  if (!(real >= -2147483648.0 && real <= 2147483647.0) || real != std::floor(real)) return false;
  value = static_cast<int32_t>(real);
  return true;
}

ISmartPtr<IStr> KeyText(IDictionary* map, uint32_t index) {
  if (index >= map->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return NameText(map->GetEntryAt(index)->first);
}

// Every page dictionary of the catalog's page tree, each once.
void CollectPages(IDictionary* catalog, tq_vector<IDictionary*>& pages) {
  CWalkGuard guard;
  auto walk = [&](auto& self, IDictionary* node) -> void {
    CWalkGuard::CLevel level(guard, node);
    if (!level) return;
    IArray* kids = node->GetArray("Kids");
    // A node without "Kids" counts as a page unless it is typed "Pages"; an intermediate node that
    // lacks its kids thus adds nothing, and a page with a missing "Type" is still collected.
    if (!kids && !HasName(node, "Type", "Pages")) {
      pages.push_back(node);
      return;
    }
    for (uint32_t i = 0, n = kids ? kids->GetCount() : 0; i < n; ++i) {
      if (IDictionary* kid = kids->GetDictionaryAt(i)) self(self, kid);
    }
  };
  if (IDictionary* root = catalog->GetDictionary("Pages")) walk(walk, root);
}

// Remove is called only for a key that is present, so callers can clear keys without testing for
// them first.
void RemoveKey(IDictionary* dictionary, const char* key) {
  if (dictionary->Get(key)) dictionary->Remove(key);
}

// Removes the parent-tree keys of the XObjects of `resources` and of the forms below them.
void ClearXObjectKeys(IDictionary* resources, CWalkGuard& guard) {
  CWalkGuard::CLevel level(guard, resources);
  if (!level) return;
  IDictionary* xobjects = resources->GetDictionary("XObject");
  for (uint32_t i = 0, n = xobjects ? xobjects->GetCount() : 0; i < n; ++i) {
    IStreamObject* xobject = xobjects->GetStream(xobjects->GetEntryAt(i)->first);
    if (!xobject || guard.WasVisited(xobject)) continue;
    RemoveKey(xobject, "StructParent");
    RemoveKey(xobject, "StructParents");
    // A form may carry its own resources with further forms, hence the recursion. The same guard
    // is handed down, which ends it when a form's resources lead back to themselves.
    if (IDictionary* inner = xobject->GetDictionary("Resources")) ClearXObjectKeys(inner, guard);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Role and class maps

uint32_t CLogRoles::GetCount() { return m_map->GetCount(); }
ISmartPtr<IStr> CLogRoles::GetName(uint32_t index) { return KeyText(m_map, index); }

// Follows one step of the map only: if A maps to B and B maps to P, asking for A gives B. Null
// when the name has no entry.
ISmartPtr<IStr> CLogRoles::GetRole(const char16_t* name) {
  IName* role = m_map->GetName(NameBytes(name));
  return role ? NameText(role->GetValue()) : nullptr;
}

void CLogRoles::SetRole(const char16_t* name, const char16_t* standardName) {
  if (!name || !standardName) ThrowEngineError(ErrorInvalidParam);
  const AString value = NameBytes(standardName);
  IName* current = m_map->GetName(NameBytes(name));
  // Setting the role a name already has leaves the dictionary unwritten.
  if (current && current->GetValue() == value) return;
  m_map->Set(NameBytes(name), m_map->GetObjectFactory()->CreateName(value, true, false));
}

void CLogRoles::Remove(const char16_t* name) { RemoveKey(m_map, NameBytes(name).c_str()); }

uint32_t CLogClasses::GetCount() { return m_map->GetCount(); }
ISmartPtr<IStr> CLogClasses::GetName(uint32_t index) { return KeyText(m_map, index); }

// The attributes are addressed by map and key, not by the value found; the lookup only tells a
// missing class (null) from a present one.
ISmartPtr<CLogAttributes> CLogClasses::GetClass(const char16_t* name) {
  const AString key = NameBytes(name);
  if (!m_map->Get(key)) return nullptr;
  return MakeRef<CLogAttributes>(m_map, key);
}

// An existing class is returned with its attributes as they are; only a missing one gets a new,
// empty dictionary, stored by reference.
ISmartPtr<CLogAttributes> CLogClasses::AddClass(const char16_t* name) {
  const AString key = NameBytes(name);
  if (!m_map->Get(key)) {
    IObjectFactory* factory = m_map->GetObjectFactory();
    m_map->Set(key, factory->CreateReference(factory->CreateDictionary(nullptr, false)));
  }
  return MakeRef<CLogAttributes>(m_map, key);
}

void CLogClasses::Remove(const char16_t* name) { RemoveKey(m_map, NameBytes(name).c_str()); }

// ---------------------------------------------------------------------------------------------
// Parent-tree relations

CLogRelation::CLogRelation(IArray* array, IObjectFactory* factory) : m_array(array), m_factory(factory) {
  if (!array || !factory) ThrowEngineError(ErrorInvalidUse);
}

uint32_t CLogRelation::GetCount() { return m_array->GetCount(); }

// Counts the entries that resolve to something other than null, so a reference to a null object is
// unused as well. For an array of element, null, element this gives 2, while GetCount gives 3.
uint32_t CLogRelation::GetUsedCount() {
  uint32_t used = 0;
  for (uint32_t i = 0, n = m_array->GetCount(); i < n; ++i) {
    IObject* element = ResolveObject(m_array->GetAt(i));
    if (element && element->GetType() != ObjectNull) ++used;
  }
  return used;
}

ISmartPtr<ILogObject> CLogRelation::GetAt(uint32_t index) {
  if (index >= m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return LogObjectOf(AsDictionary(m_array->GetAt(index)));
}

// Appends a reference and returns its index: with three entries present the new one is 3. An
// object without a dictionary is refused, so a failed call leaves the array unchanged.
uint32_t CLogRelation::Add(IRefObject* element) {
  IDictionary* dictionary = DictionaryOfObject(element);
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  m_array->Insert(m_factory->CreateReference(dictionary), m_array->GetCount());
  return m_array->GetCount() - 1;
}

void CLogRelation::SetAt(uint32_t index, IRefObject* element) {
  if (index >= m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  if (!element) {
    // A cleared entry becomes null instead of being removed: the position is the marked-content
    // number, so removal would shift the later elements to wrong numbers.
    m_array->SetAt(index, m_factory->CreateNull(false));
    return;
  }
  IDictionary* dictionary = DictionaryOfObject(element);
  m_array->SetAt(index, m_factory->CreateReference(dictionary ? static_cast<IObject*>(dictionary)
                                                              : m_factory->CreateNull(false)));
}

ISmartPtr<ILogNode> CLogRelation::FindByMCID(int32_t mcid) {
  // Runs from the end, so when several elements carry the same number the last one in the array
  // wins. The number is compared with the element's "K" itself, not with entries of a kids array.
  for (uint32_t i = m_array->GetCount(); i-- > 0;) {
    IDictionary* element = AsDictionary(m_array->GetAt(i));
    INumeric* kid = element ? AsNumber(element->Get("K")) : nullptr;
    if (!kid || kid->GetReal() != mcid) continue;
    ISmartPtr<CLogNode> node = LogNodeOf(element);
    if (node) return ISmartPtr<ILogNode>(node.Get());
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Finder

void CObjectFinder::SetType(const char16_t* type) {
  if (!type) ThrowEngineError(ErrorInvalidParam);
  m_mcid = -1;
  m_type = type;
  m_found.clear();
  m_searched = false;
}

void CObjectFinder::SetMCID(int32_t mcid) {
  // -1 is the mark for "no identifier set" and therefore cannot be searched for.
  if (mcid == -1) ThrowEngineError(ErrorInvalidParam);
  m_mcid = mcid;
  m_type.clear();
  m_found.clear();
  m_searched = false;
}

// With an identifier set, elements are compared by identifier and their type is ignored. In a
// search by type only elements can match; marked-content references and bare identifiers need an
// identifier.
bool CObjectFinder::Matches(ILogObject* object) {
  switch (object->GetLogType()) {
    case LogElement: {
      auto* node = static_cast<CLogNode*>(static_cast<ILogNode*>(object));
      if (m_mcid != -1) return node->GetMCID() == m_mcid;
      ISmartPtr<IStr> type = node->GetType();
      return type && m_type == type->GetText();
    }
    case LogMarkedContentRef:
      return m_mcid != -1 &&
             static_cast<CLogReference*>(static_cast<ILogReference*>(object))->GetMCID() == m_mcid;
    case LogMarkedContentId:
      return m_mcid != -1 && static_cast<CLogMCID*>(object)->GetMCID() == m_mcid;
    default:
      return false;
  }
}

// Collects all matches depth first, an element ahead of its kids, so results come in the order of
// the tree. Kids are visited whether or not their parent matched.
void CObjectFinder::Search() {
  if (m_mcid == -1 && m_type.empty()) ThrowEngineError(ErrorInvalidUse);
  m_cursor = 0;
  CWalkGuard guard;
  auto visit = [&](auto& self, ISmartPtr<ILogObject> object) -> void {
    if (!object) return;
    if (object->GetLogType() == LogChildren) {
      auto* list = static_cast<CLogNodes*>(object.Get());
      // Lists are guarded by their array and elements by their dictionary, since the view objects
      // around them may be made anew for the same data.
      CWalkGuard::CLevel level(guard, list->GetArray());
      if (!level) return;
      for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) self(self, list->GetAt(i));
      return;
    }
    if (object->GetLogType() != LogElement) {
      if (Matches(object.Get())) m_found.push_back(object);
      return;
    }
    // An element met again (a kids cycle, or one element under two parents) neither matches a
    // second time nor is entered again.
    auto* node = static_cast<CLogNode*>(static_cast<ILogNode*>(object.Get()));
    CWalkGuard::CLevel level(guard, node->GetDictionary());
    if (!level) return;
    if (Matches(object.Get())) m_found.push_back(object);
    self(self, node->GetKids());
  };
  visit(visit, m_structure->GetKids());
}

// The results are a snapshot: changes to the tree made after the first call show up only once a
// criterion is set again. The flag is set after Search returns, so a search that threw is tried
// again by the next call.
ISmartPtr<ILogObject> CObjectFinder::Next() {
  if (!m_searched) {
    Search();
    m_searched = true;
  }
  if (m_cursor >= m_found.size()) return nullptr;
  return m_found[m_cursor++];
}

// ---------------------------------------------------------------------------------------------
// The structure view

CLogicalStructure::CLogicalStructure(IDictionary* catalog) : m_catalog(catalog) {
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
}

CLogicalStructure::~CLogicalStructure() = default;

IDictionary* CLogicalStructure::GetRoot() {
  IDictionary* root = m_catalog->GetDictionary("StructTreeRoot");
  // Streams are dictionaries too in this object model; the type test keeps a stream from being
  // taken as the root.
  return root && root->GetType() == ObjectDictionary ? root : nullptr;
}

NumberTree* CLogicalStructure::ParentTree(bool create) {
  IDictionary* root = GetRoot();
  if (!root) return nullptr;
  IDictionary* tree = root->GetDictionary("ParentTree");
  // The attached tree is reused only while the root still names the same dictionary. If
  // "ParentTree" was replaced in the meantime, it is attached afresh below.
  if (m_parentTreeAttached && m_parentTree.root == tree && tree) return &m_parentTree;
  if (!tree) {
    if (!create) return nullptr;
    tree = m_catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
    root->Set("ParentTree", tree);
  }
  NumberTreeInit(m_parentTree, tree);
  m_parentTreeAttached = true;
  return &m_parentTree;
}

bool CLogicalStructure::IsMarked() {
  IDictionary* info = m_catalog->GetDictionary("MarkInfo");
  IBoolean* marked = info ? info->GetBoolean("Marked") : nullptr;
  return marked && marked->GetValue();
}

void CLogicalStructure::SetMarked(bool marked) {
  if (marked == IsMarked()) return;
  IObjectFactory* factory = m_catalog->GetObjectFactory();
  IDictionary* info = m_catalog->GetDictionary("MarkInfo");
  if (!marked) {
    // `info` cannot be null here: being asked to clear the flag past the early return means
    // IsMarked found it set in this dictionary.
    RemoveKey(info, "Marked");
    return;
  }
  if (!info) {
    info = factory->CreateDictionary(nullptr, false);
    m_catalog->Set("MarkInfo", info);
  }
  info->Set("Marked", factory->CreateBoolean(true, true, false));
}

ISmartPtr<ILogObject> CLogicalStructure::GetKids() {
  IDictionary* root = GetRoot();
  IObject* kids = root ? root->GetResolved("K") : nullptr;
  if (!kids) return nullptr;
  if (kids->GetType() == ObjectArray) return MakeRef<CLogNodes>(static_cast<IArray*>(kids), root);
  if (IDictionary* kid = AsDictionary(kids)) return LogObjectOf(kid);
  return nullptr;
}

// Asking for the roles creates an empty "RoleMap" when there is none, so even a reading caller may
// change the document. The structure owns the returned view and replaces it when the root names
// another map, which ends the life of a pointer handed out earlier.
CLogRoles* CLogicalStructure::GetRoles() {
  IDictionary* root = GetRoot();
  if (!root) return nullptr;
  IDictionary* map = root->GetDictionary("RoleMap");
  if (!map) {
    map = m_catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
    root->Set("RoleMap", map);
  }
  if (!m_roles || m_roles->GetDictionary() != map) m_roles = std::make_unique<CLogRoles>(map);
  return m_roles.get();
}

// Works like GetRoles, including the creation of a missing map and the lifetime of the returned
// pointer.
CLogClasses* CLogicalStructure::GetClasses() {
  IDictionary* root = GetRoot();
  if (!root) return nullptr;
  IDictionary* map = root->GetDictionary("ClassMap");
  if (!map) {
    map = m_catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
    root->Set("ClassMap", map);
  }
  if (!m_classes || m_classes->GetDictionary() != map) m_classes = std::make_unique<CLogClasses>(map);
  return m_classes.get();
}

// Gives a relation only for keys whose value is an array. A key that leads directly to one
// element, as an annotation's does, yields null, as does a missing tree or key.
ISmartPtr<CLogRelation> CLogicalStructure::GetRelation(int32_t key) {
  NumberTree* tree = ParentTree(false);
  IArray* value = tree ? AsArray(NumberTreeLookup(*tree, key)) : nullptr;
  return value ? MakeRef<CLogRelation>(value, m_catalog->GetObjectFactory()) : nullptr;
}

// Reserves an unused key and returns it. With a stored next key of 7 that is free, it returns 7,
// stores 8 and enters an empty array under 7.
int32_t CLogicalStructure::CreateParentKey() {
  IDictionary* root = GetRoot();
  if (!root) ThrowEngineError(ErrorInvalidUse);
  NumberTree* tree = ParentTree(true);
  // A stored next key that no key can follow (negative, 2^31 - 1 and beyond, not a whole number)
  // is damage: it is not taken, and the search starts from the entry count as for a taken key.
  int32_t key = 0;
  const bool stored = root->Get("ParentTreeNextKey") != nullptr;
  const bool usable = !stored || (KeyOf(root, "ParentTreeNextKey", key) && key >= 0 && key < INT32_MAX);
  if (!usable || NumberTreeLookupStored(*tree, key)) {
    // With keys 0, 1 and 5 in the tree the count is 3, and 3 is free. If it were taken the loop
    // would step upward, and it stops at INT32_MAX, which is never handed out because no next key
    // could be stored after it.
    key = static_cast<int32_t>(std::min<uint32_t>(tree->count, INT32_MAX));
    while (key < INT32_MAX && NumberTreeLookupStored(*tree, key)) ++key;
  }
  if (key == INT32_MAX) ThrowEngineError(ErrorOutOfRange);
  IObjectFactory* factory = m_catalog->GetObjectFactory();
  // The sum is formed in double, so it cannot overflow the 32-bit key.
  root->Set("ParentTreeNextKey", MakeNumber(factory, static_cast<double>(key) + 1));
  NumberTreeSet(*tree, key, factory->CreateArray(false));
  return key;
}

// Switches the root's "K" between a single kid and an array. With `asList` a single kid is wrapped
// and `index` is ignored; otherwise the kid at `index` becomes the only one and the other entries
// leave the root. Without a root or "K" nothing happens.
void CLogicalStructure::ReshapeKids(bool asList, uint32_t index) {
  IDictionary* root = GetRoot();
  IObject* stored = root ? root->Get("K") : nullptr;
  if (!stored) return;
  IObjectFactory* factory = m_catalog->GetObjectFactory();
  IArray* array = AsArray(stored);
  if (asList) {
    if (array) return;
    IArray* list = factory->CreateArray(false);
    IObject* kid = ResolveObject(stored);
    // Dictionaries are entered by reference, so the element stays one shared object that its kids'
    // "P" entries can go on naming; other values are moved over as stored.
    list->Insert(kid && AsDictionary(kid) ? static_cast<IObject*>(factory->CreateReference(kid)) : stored, 0);
    root->Set("K", list);
    return;
  }
  if (!array) ThrowEngineError(ErrorInvalidUse);
  if (index >= array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* kid = ResolveObject(array->GetAt(index));
  // An entry that resolves to null cannot become the only kid, so the array is kept as it is.
  if (!kid || kid->GetType() == ObjectNull) return;
  root->Set("K",
            AsDictionary(kid) ? static_cast<IObject*>(factory->CreateReference(kid)) : array->GetAt(index));
}

void CLogicalStructure::CreateTree(const char16_t* type, bool removeOnly) {
  RemoveKey(m_catalog, "MarkInfo");
  RemoveKey(m_catalog, "StructTreeRoot");
  // The attached tree belongs to the root just removed; it is dropped so that ParentTree attaches
  // to the new root's tree when next asked.
  m_parentTreeAttached = false;
  m_parentTree = NumberTree{};

  // The keys into the old parent tree: left in place they would name entries of the new tree.
  tq_vector<IDictionary*> pages;
  CollectPages(m_catalog, pages);
  // One guard serves all pages, so resources shared by many pages are cleaned once.
  CWalkGuard resources;
  for (IDictionary* page : pages) {
    RemoveKey(page, "StructParents");
    IArray* annots = page->GetArray("Annots");
    for (uint32_t i = 0, n = annots ? annots->GetCount() : 0; i < n; ++i) {
      if (IDictionary* annot = annots->GetDictionaryAt(i)) RemoveKey(annot, "StructParent");
    }
    // Resources may sit on an ancestor in the page tree, so a lookup on the page alone would miss
    // the XObjects of pages that inherit them.
    auto* pageResources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
    if (pageResources) ClearXObjectKeys(pageResources, resources);
  }
  if (removeOnly) return;

  IObjectFactory* factory = m_catalog->GetObjectFactory();
  IDictionary* root = factory->CreateDictionary(nullptr, false);
  root->Set("Type", factory->CreateName("StructTreeRoot", true, false));
  m_catalog->Set("StructTreeRoot", factory->CreateReference(root));
  // A null and an empty type are treated alike and give a root without elements.
  if (type && *type) {
    IDictionary* element = factory->CreateDictionary(nullptr, false);
    element->Set("Type", factory->CreateName("StructElem", true, false));
    element->Set("S", factory->CreateName(NameBytes(type), true, false));
    // The parent link has to name the root, because this element sits directly below it.
    element->Set("P", factory->CreateReference(root));
    root->Set("K", factory->CreateReference(element));
  } else {
    root->Set("K", factory->CreateArray(false));
  }
  IDictionary* info = factory->CreateDictionary(nullptr, false);
  info->Set("Marked", factory->CreateBoolean(true, true, false));
  m_catalog->Set("MarkInfo", info);
}

// The finder keeps a plain pointer to this structure, so it must not be used after the structure
// is destroyed.
ISmartPtr<CObjectFinder> CLogicalStructure::CreateObjectFinder() { return MakeRef<CObjectFinder>(this); }

namespace {

// The walk of RemovePageLinks over one element's kids. `page` is the page whose content the
// element's bare MCIDs and its references without "Pg" mark.
class CPageUnlinker {
 public:
  explicit CPageUnlinker(IDictionary* target) : m_target(target) {}

  // Cleans the element; true when it had kids and has none left.
  bool Clean(IDictionary* element, IDictionary* inherited) {
    CWalkGuard::CLevel level(m_guard, element);
    // An element already visited reports false and is therefore kept by this caller.
    if (!level) return false;
    IDictionary* own = element->GetDictionary("Pg");
    IDictionary* page = own ? own : inherited;
    bool emptied = false;
    if (IObject* stored = element->Get("K")) {
      IObject* kids = ResolveObject(stored);
      if (IArray* array = AsArray(kids)) {
        // An element whose kids array was empty from the start is not reported as emptied, so
        // placeholders without content survive.
        const bool hadKids = array->GetCount() != 0;
        // Going backwards keeps the indexes still to be visited valid when an entry is removed.
        for (uint32_t i = array->GetCount(); i-- > 0;) {
          if (Drops(array->GetAt(i), page)) array->RemoveAt(i);
        }
        if (hadKids && array->GetCount() == 0) {
          element->Remove("K");
          emptied = true;
        }
      } else if (kids && Drops(stored, page)) {
        element->Remove("K");
        emptied = true;
      }
    }
    // Done last, after `page` has served for the kids. With the kids 0 and a reference to another
    // page, 0 is dropped, the reference stays, and the element survives without "Pg".
    if (own == m_target) element->Remove("Pg");
    return emptied;
  }

 private:
  // Whether the kid `kid` of an element on `page` goes.
  bool Drops(IObject* kid, IDictionary* page) {
    IObject* value = ResolveObject(kid);
    if (!value) return false;
    // A bare identifier has no page of its own, so the element's page decides. With no page known,
    // `page` is null and the kid stays.
    if (value->GetType() == ObjectNumeric) return page == m_target;
    IDictionary* dictionary = AsDictionary(value);
    if (!dictionary) return false;
    IName* type = dictionary->GetName("Type");
    if (type && (type->GetValue() == "MCR" || type->GetValue() == "OBJR")) {
      IDictionary* own = dictionary->GetDictionary("Pg");
      // A reference's own "Pg" takes precedence over the page of the element around it.
      return (own ? own : page) == m_target;
    }
    // A missing or empty type counts as an element; dictionaries of any other type are left alone.
    if (type && !type->GetValue().empty() && type->GetValue() != "StructElem") return false;
    return Clean(dictionary, page);
  }

  IDictionary* m_target;
  CWalkGuard m_guard;
};

}  // namespace

void CLogicalStructure::RemovePageLinks(IDictionary* page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  IDictionary* root = GetRoot();
  if (!root) ThrowEngineError(ErrorInvalidUse);
  // Asked for without creating it: a document that lacks a parent tree has no entries to remove
  // and should not gain an empty one.
  if (NumberTree* tree = ParentTree(false)) {
    int32_t key = 0;
    if (KeyOf(page, "StructParents", key)) NumberTreeRemove(*tree, key);
    // The page's annotations go with it, and with them their own entries.
    IArray* annots = page->GetArray("Annots");
    for (uint32_t i = 0, n = annots ? annots->GetCount() : 0; i < n; ++i) {
      IDictionary* annot = annots->GetDictionaryAt(i);
      if (annot && KeyOf(annot, "StructParent", key)) NumberTreeRemove(*tree, key);
    }
  }
  CPageUnlinker unlinker(page);
  IObject* stored = root->Get("K");
  IObject* kids = stored ? ResolveObject(stored) : nullptr;
  if (IArray* array = AsArray(kids)) {
    for (uint32_t i = array->GetCount(); i-- > 0;) {
      IDictionary* kid = AsDictionary(array->GetAt(i));
      // The walk starts without a page because the root carries none; each element brings its own
      // "Pg" or stays without.
      if (kid && unlinker.Clean(kid, nullptr)) array->RemoveAt(i);
    }
  } else if (IDictionary* kid = AsDictionary(kids)) {
    // The result is not used: a single top element remains the root's "K" even when it has lost
    // its last kid.
    unlinker.Clean(kid, nullptr);
  }
}

}  // namespace PDF
}  // namespace TQ
