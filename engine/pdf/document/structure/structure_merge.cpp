/*
 * Merge brings the source's structure tree into the target catalog in one of three ways: a whole
 * clone, a pruned copy, or an addition to the tree already there. CopyNode builds the surviving
 * elements and records them in m_elements, where CopyParentTree looks them up, so kids must be
 * copied before the parent tree. When two trees are joined, one offset moves both the copied
 * parent tree entries and the keys that pages, annotations and forms hold into them. Each way ends
 * with m_cloner->Finish(), after its last copy.
 */
#include "engine/pdf/document/structure/structure_merge.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/forms/number_tree.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Reads a stream as null, unlike AsDictionaryOrStream below.
IDictionary* AsDictionary(IObject* object) {
  object = ResolveObject(object);
  return object && object->GetType() == ObjectDictionary ? static_cast<IDictionary*>(object) : nullptr;
}

bool HasType(IDictionary* dictionary, std::string_view type) {
  IName* name = dictionary->GetName("Type");
  return name && name->GetValue() == type;
}

// A new dictionary stored under `key` as a reference, unless one is there.
IDictionary* RequireDictionary(IDictionary* holder, std::string_view key, IObjectFactory* factory) {
  // An existing entry is handed back as it is, so callers add to what the target already holds.
  if (IDictionary* present = holder->GetDictionary(key)) return present;
  IDictionary* created = factory->CreateDictionary(nullptr, false);
  holder->Set(key, factory->CreateReference(created));
  return created;
}

IDictionary* AsDictionaryOrStream(IObject* object) {
  object = ResolveObject(object);
  const int32_t type = object ? object->GetType() : ObjectNull;
  return type == ObjectDictionary || type == ObjectStream ? static_cast<IDictionary*>(object) : nullptr;
}

bool HasName(IDictionary* dictionary, std::string_view key, std::string_view value) {
  IName* name = dictionary->GetName(key);
  return name && name->GetValue() == value;
}

}  // namespace

// Resources of the pages and appearance streams are collected first, then worked off from a stack
// that grows as more streams turn up. `visit` runs before a form's own resources are queued.
void ForEachFormOfPages(const tq_vector<IDictionary*>& pages,
                        const std::function<void(IDictionary*)>& visit) {
  // An explicit stack and one visit per object: forms nested thousands deep, forms drawing
  // themselves and forms shared by many pages each cost one step.
  tq_set<IDictionary*> seen;
  tq_vector<IDictionary*> resources;
  auto pushResources = [&](IDictionary* holder) {
    // Resource dictionaries share `seen` with the streams, so one used by a hundred pages is
    // searched once.
    if (IDictionary* found = AsDictionaryOrStream(holder->Get("Resources"));
        found && seen.insert(found).second)
      resources.push_back(found);
  };
  auto form = [&](IObject* object) {
    IDictionary* stream = AsDictionaryOrStream(object);
    // A stream is marked before its subtype is checked: images and tiling patterns are not
    // visited, but their resources are still searched. A pattern that is a plain dictionary stops
    // here.
    if (!stream || stream->GetType() != ObjectStream || !seen.insert(stream).second) return;
    if (HasName(stream, "Subtype", "Form")) visit(stream);
    pushResources(stream);
  };
  for (IDictionary* page : pages) {
    if (!page) continue;
    pushResources(page);
    IArray* annots = page->GetArray("Annots");
    for (uint32_t i = 0, n = annots ? annots->GetCount() : 0; i < n; ++i) {
      IDictionary* annot = annots->GetDictionaryAt(i);
      IDictionary* appearance = annot ? annot->GetDictionary("AP") : nullptr;
      if (!appearance) continue;
      for (const char* state : {"N", "R", "D"}) {
        IObject* entry = ResolveObject(appearance->Get(state));
        // An appearance entry is either one stream or a dictionary of streams by state name, such
        // as a check box's on and off looks.
        if (entry && entry->GetType() == ObjectStream) {
          form(entry);
        } else if (entry && entry->GetType() == ObjectDictionary) {
          auto* states = static_cast<IDictionary*>(entry);
          for (uint32_t k = 0; k < states->GetCount(); ++k) {
            if (const DictEntry* named = states->GetEntryAt(k)) form(named->second);
          }
        }
      }
    }
  }
  while (!resources.empty()) {
    // Taken off the stack before its lists are read, because `form` pushes newly found resources
    // onto the same stack.
    IDictionary* current = resources.back();
    resources.pop_back();
    for (const char* category : {"XObject", "Pattern"}) {
      IDictionary* list = current->GetDictionary(category);
      for (uint32_t i = 0, n = list ? list->GetCount() : 0; i < n; ++i) {
        if (const DictEntry* entry = list->GetEntryAt(i)) form(entry->second);
      }
    }
  }
}

// Null entries are passed over. Every path returns true, so one skipped entry does not end the
// enumeration.
bool CDictUpgrader::OnEntry(std::string_view key, IObject* value) {
  if (!value) return true;
  IObject* resolved = ResolveObject(value);
  if (!resolved || resolved->GetType() == ObjectNull) return true;
  if (m_target->GetName(key)) return true;
  IObject* copy = m_cloner ? m_cloner->Clone(resolved) : resolved->Clone(m_factory, nullptr);
  // A copy that resolves to nothing is stored as an explicit null object, which also keeps the
  // GetType call below valid.
  copy = ResolveObject(copy) ? copy : m_factory->CreateNull(false);
  // Only direct containers are wrapped in a reference; a copy that is already a reference, or a
  // simple value such as a name, is stored as it is.
  const bool direct = copy->GetType() != ObjectIndirect;
  m_target->Set(key, m_makeIndirect && direct && IsContainerType(copy->GetType())
                         ? m_factory->CreateReference(copy)
                         : copy);
  return true;
}

// `pages` is kept by reference and must outlive this object. `cloner` must not be null, as its
// factory is read here and makes the new target objects.
CStructureMerge::CStructureMerge(IDictionary* sourceCatalog, IDictionary* targetCatalog, CTreeCloner* cloner,
                                 const tq_map<IDictionary*, IDictionary*>& pages, uint32_t sourcePageCount)
    : m_sourceCatalog(sourceCatalog),
      m_targetCatalog(targetCatalog),
      m_cloner(cloner),
      m_factory(cloner->GetTargetFactory()),
      m_pages(pages),
      m_sourcePageCount(sourcePageCount) {}

// Numbers stay direct, so marked-content identifiers stand in the kids array itself; an object
// that is already indirect is not wrapped twice. `object` must not be null.
IObject* CStructureMerge::Reference(IObject* object) {
  return object->GetType() == ObjectNumeric || object->GetType() == ObjectIndirect
             ? object
             : m_factory->CreateReference(object);
}

void CStructureMerge::Merge() {
  IDictionary* source = m_sourceCatalog->GetDictionary("StructTreeRoot");
  // Without a source tree the target is left alone, its MarkInfo included.
  if (!source) return;
  if (IDictionary* target = m_targetCatalog->GetDictionary("StructTreeRoot")) {
    MergeInto(target, source);
  } else {
    IObject* root = nullptr;
    // With all pages combined nothing needs pruning, so the cloner copies the tree in one go. Here
    // and in PrunedCopy the parent tree keys keep their values, since the target has no tree they
    // could clash with.
    if (m_pages.size() == m_sourcePageCount) {
      root = m_cloner->Clone(m_sourceCatalog->Get("StructTreeRoot"));
      m_cloner->Finish();
    } else {
      root = PrunedCopy(source);
    }
    m_targetCatalog->Set("StructTreeRoot", Reference(root));
  }
  IDictionary* mark = m_targetCatalog->GetDictionary("MarkInfo");
  if (!mark) {
    mark = m_factory->CreateDictionary(nullptr, false);
    m_targetCatalog->Set("MarkInfo", mark);
  }
  // Other entries of an existing MarkInfo stay; only Marked is overwritten.
  mark->Set("Marked", m_factory->CreateBoolean(true, true, false));
}

// Copies depth first and returns null for whatever does not lead to a combined page or a copied
// object, so that emptiness travels upward and drops elements left without kids. Array levels
// count towards the depth as well.
IObject* CStructureMerge::CopyNode(IObject* node, IDictionary* parent, IDictionary* page, uint32_t depth) {
  node = ResolveObject(node);
  if (!node || depth > kMaxDepth) return nullptr;
  const int32_t type = node->GetType();
  if (type == ObjectNumeric) {
    // A marked-content identifier of the page above it.
    if (!page || !m_pages.count(page)) return nullptr;
    return m_factory->CreateNumeric(static_cast<INumeric*>(node)->GetReal(), true, false);
  }
  if (type == ObjectArray) {
    auto* array = static_cast<IArray*>(node);
    // The array is made only when the first kid survives, so a list with no survivors gives null
    // rather than an empty array.
    IArray* kept = nullptr;
    for (uint32_t i = 0; i < array->GetCount(); ++i) {
      IObject* copy = CopyNode(array->GetAt(i), parent, page, depth + 1);
      if (!copy) continue;
      if (!kept) kept = m_factory->CreateArray(false);
      kept->Add(Reference(copy));
    }
    return kept;
  }
  if (type != ObjectDictionary) return nullptr;
  auto* dictionary = static_cast<IDictionary*>(node);
  IDictionary* own = dictionary->GetDictionary("Pg");
  // A page that was not combined drops the whole subtree, even if a descendant names a combined
  // page of its own.
  if (own && !m_pages.count(own)) return nullptr;
  if (own) page = own;
  if (HasType(dictionary, "MCR")) {
    // The marked content stays with its page.
    if (!page || !m_pages.count(page)) return nullptr;
    IObject* copy = m_cloner->Clone(dictionary);
    // The page may have been inherited from an element further up. Writing it into the copy keeps
    // the reference tied to its page wherever it ends up.
    if (IDictionary* made = AsDictionary(copy); made && !made->Get("Pg"))
      made->Set("Pg", m_factory->CreateReference(m_pages.at(page)));
    return copy;
  }
  if (HasType(dictionary, "OBJR")) {
    // The object may be an annotation, a form XObject or an image: a stream counts as well.
    IDictionary* object = AsDictionaryOrStream(dictionary->Get("Obj"));
    // FindCopy only looks up: an object that was not copied along with its page is not pulled in
    // by the structure tree.
    IObject* copied = object ? m_cloner->FindCopy(object) : nullptr;
    if (!copied || copied->GetType() == ObjectNull) return nullptr;
    IDictionary* reference = m_factory->CreateDictionary(nullptr, false);
    reference->Set("Type", m_factory->CreateName("OBJR", true, false));
    reference->Set("Obj", m_factory->CreateReference(copied));
    // The lookup cannot miss, because `page` is only ever set from a "Pg" that passed the m_pages
    // check above.
    if (page) reference->Set("Pg", m_factory->CreateReference(m_pages.at(page)));
    return reference;
  }
  // An element reached a second time yields its first copy, whose "P" still names the first
  // parent.
  if (auto it = m_elements.find(dictionary); it != m_elements.end()) return it->second;
  // An element without kids marks nothing and is dropped. One met again while its own kids are
  // being copied is a loop, and is cut there.
  if (!dictionary->Get("K") || !m_inProgress.insert(dictionary).second) return nullptr;
  IDictionary* element = m_factory->CreateDictionary(nullptr, false);
  IObject* kids = CopyNode(dictionary->Get("K"), element, page, depth + 1);
  m_inProgress.erase(dictionary);
  if (!kids) return nullptr;
  // "K" and "P" are left out because the source's values would lead back to the unpruned kids and
  // the old parent; both are set from the copies below.
  m_cloner->CopyEntries(dictionary, element, [](std::string_view key) { return key != "K" && key != "P"; });
  element->Set("K", Reference(kids));
  if (parent) element->Set("P", m_factory->CreateReference(parent));
  // Recorded only once it has survived, so CopyParentTree never finds an element that was dropped.
  m_elements[dictionary] = element;
  return element;
}

IDictionary* CStructureMerge::PrunedCopy(IDictionary* source) {
  IDictionary* root = m_factory->CreateDictionary(nullptr, false);
  // The kids and parent tree are rebuilt below from the surviving elements. The IDTree is not
  // carried over.
  m_cloner->CopyEntries(source, root, [](std::string_view key) {
    return key != "IDTree" && key != "K" && key != "ParentTree" && key != "P" && key != "ParentTreeNextKey";
  });
  // No page is known at the root, so a bare identifier survives only beneath an element with a
  // "Pg".
  if (IObject* kids = CopyNode(source->Get("K"), root, nullptr, 0)) root->Set("K", Reference(kids));
  if (IDictionary* tree = source->GetDictionary("ParentTree")) {
    IDictionary* copy = m_factory->CreateDictionary(nullptr, false);
    root->Set("ParentTree", m_factory->CreateReference(copy));
    const int64_t last = CopyParentTree(tree, copy, 0);
    // The next free key: a greatest key of 7 gives 8, and an empty tree (-1) gives 0.
    root->Set("ParentTreeNextKey", m_factory->CreateNumeric(static_cast<double>(last + 1), true, false));
  }
  m_cloner->Finish();
  return root;
}

void CStructureMerge::MergeInto(IDictionary* target, IDictionary* source) {
  // The first key free in the target, from its stated next key or its real entries, whichever is
  // greater. A stated 5 with a greatest key of 9 gives 10, so source key 3 becomes 13.
  int64_t offset = 0;
  if (INumeric* next = target->GetNumeric("ParentTreeNextKey")) offset = std::max(0, next->GetInt());
  if (IDictionary* tree = target->GetDictionary("ParentTree")) {
    NumberTreeEntries entries;
    NumberTreeGetEntries(tree, entries);
    int64_t greatest = -1;
    for (const auto& entry : entries) greatest = std::max<int64_t>(greatest, entry.first);
    offset = std::max(offset, greatest + 1);
  }
  // Leaves at least half of the key range for the source's keys and lets the offset fit the
  // int32_t casts below.
  if (offset > INT32_MAX / 2) ThrowEngineError(ErrorInvalidFormat);

  IObject* kids = target->GetResolved("K");
  IArray* array = kids && kids->GetType() == ObjectArray ? static_cast<IArray*>(kids) : nullptr;
  // A single kid or none is turned into an array, so that the source's kids can be appended behind
  // the target's own.
  if (!array) {
    array = m_factory->CreateArray(false);
    if (kids && kids->GetType() != ObjectNull) array->Add(target->Get("K")->Clone(m_factory, nullptr));
    target->Set("K", m_factory->CreateReference(array));
  }
  IObject* sourceKids = source->GetResolved("K");
  // Kids are copied one by one, since passing the array to CopyNode would nest it as one kid of
  // the target's array.
  if (sourceKids && sourceKids->GetType() == ObjectArray) {
    auto* list = static_cast<IArray*>(sourceKids);
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
      if (IObject* copy = CopyNode(list->GetAt(i), target, nullptr, 0)) array->Add(Reference(copy));
    }
  } else if (IObject* copy = CopyNode(sourceKids, target, nullptr, 0)) {
    array->Add(Reference(copy));
  }
  // Needed even when the source has no parent tree: an unshifted key 0 on a copied page would
  // point at the target's own entry 0. It must run once only, as each run adds the offset again.
  ShiftKeys(static_cast<int32_t>(offset));
  IDictionary* tree = RequireDictionary(target, "ParentTree", m_factory);
  int64_t last = -1;
  if (IDictionary* from = source->GetDictionary("ParentTree")) {
    last = CopyParentTree(from, tree, static_cast<int32_t>(offset));
  } else {
    NumberTreeEntries entries;
    NumberTreeGetEntries(tree, entries);
    for (const auto& entry : entries) last = std::max<int64_t>(last, entry.first);
  }
  target->Set("ParentTreeNextKey", m_factory->CreateNumeric(static_cast<double>(last + 1), true, false));
  if (IDictionary* roles = source->GetDictionary("RoleMap")) {
    // Without a cloner, role entries are copied by the factory and stay direct; class entries
    // below go through the cloner, and containers among them become references.
    CDictUpgrader upgrader(nullptr, RequireDictionary(target, "RoleMap", m_factory), m_factory, false);
    ForEachDictEntry(&upgrader, roles);
  }
  if (IDictionary* classes = source->GetDictionary("ClassMap")) {
    CDictUpgrader upgrader(m_cloner, RequireDictionary(target, "ClassMap", m_factory), m_factory, true);
    ForEachDictEntry(&upgrader, classes);
  }
  m_cloner->Finish();
}

int64_t CStructureMerge::CopyParentTree(IDictionary* source, IDictionary* target, int32_t offset) {
  NumberTree tree;
  NumberTreeInit(tree, target);
  NumberTreeEntries entries;
  NumberTreeGetEntries(source, entries);
  for (const auto& [key, stored] : entries) {
    // Negative keys and keys that would pass INT32_MAX are skipped; the sum is formed in 64 bits
    // so that the test itself cannot overflow.
    if (key < 0 || int64_t{key} + offset > INT32_MAX) continue;
    IObject* value = ResolveObject(stored);
    if (!value) continue;
    if (value->GetType() == ObjectArray) {
      // Positions are marked-content identifiers: an element without a copy leaves a null
      // slot, and nulls after the last copy are not written.
      auto* array = static_cast<IArray*>(value);
      tq_vector<IDictionary*> copies;
      size_t used = 0;
      for (uint32_t i = 0; i < array->GetCount(); ++i) {
        IDictionary* element = array->GetDictionaryAt(i);
        auto it = element ? m_elements.find(element) : m_elements.end();
        copies.push_back(it == m_elements.end() ? nullptr : it->second);
        if (copies.back()) used = copies.size();
      }
      // With copies at positions 0 and 2 of five, `used` is 3 and the array written is copy, null,
      // copy. With none, the key gets no entry at all.
      if (used == 0) continue;
      IArray* copy = m_factory->CreateArray(false);
      for (size_t i = 0; i < used; ++i)
        copy->Add(copies[i] ? static_cast<IObject*>(m_factory->CreateReference(copies[i]))
                            : m_factory->CreateNull(false));
      NumberTreeSet(tree, key + offset, m_factory->CreateReference(copy));
    } else if (value->GetType() == ObjectDictionary) {
      // A single element rather than an array belongs to an object that is one structure item as a
      // whole, such as an annotation.
      auto it = m_elements.find(static_cast<IDictionary*>(value));
      if (it != m_elements.end()) NumberTreeSet(tree, key + offset, m_factory->CreateReference(it->second));
    }
  }
  // Reads the whole target tree back, so the result covers the entries it held before as well as
  // the new ones.
  NumberTreeEntries result;
  NumberTreeGetEntries(target, result);
  int64_t greatest = -1;
  for (const auto& entry : result) greatest = std::max<int64_t>(greatest, entry.first);
  return greatest;
}

void CStructureMerge::ShiftKeys(int32_t offset) {
  if (offset == 0) return;
  auto shift = [&](IDictionary* object, std::string_view key) {
    INumeric* value = object ? object->GetNumeric(key) : nullptr;
    // A missing, negative or overflowing key stays unchanged, by the same limit CopyParentTree
    // applies to its entries.
    if (value && value->GetInt() >= 0 && int64_t{value->GetInt()} + offset <= INT32_MAX)
      object->Set(key, m_factory->CreateNumeric(static_cast<double>(value->GetInt() + offset), true, false));
  };
  tq_vector<IDictionary*> pages;
  for (const auto& [source, page] : m_pages) {
    pages.push_back(page);
    shift(page, "StructParents");
    IArray* annots = page->GetArray("Annots");
    for (uint32_t i = 0; annots && i < annots->GetCount(); ++i)
      shift(annots->GetDictionaryAt(i), "StructParent");
  }
  // Each form is visited once, so a form shared by several pages is shifted once and not once per
  // page.
  ForEachFormOfPages(pages, [&](IDictionary* form) {
    shift(form, "StructParents");
    shift(form, "StructParent");
  });
}

}  // namespace PDF
}  // namespace TQ
