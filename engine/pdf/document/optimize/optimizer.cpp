/*
 * Removes or rewrites parts of the document's object tree in place: scripts, metadata, page tree
 * nodes, destinations, outline items, links, form fields and logical structure. Each cleaning
 * method of COptimizer takes a bit mask, returns when it holds none of its bits, and then calls
 * CheckUnsigned, which refuses signed documents and fills the page set that destinations and
 * widgets are tested against. RemovePrivateData, RemoveStructure and PruneStructure work on the
 * DOM directly and make no signature check themselves. Links between objects come from the file
 * and may form cycles, so the walks rely on guards, visited sets or node limits.
 */
#include "engine/pdf/document/optimize/optimizer.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// A leaf node of a rebuilt page tree holds at most this many pages; larger nodes split in eight.
constexpr uint32_t kMaxLeafPages = 15;
// A node that splits holds at least 16 pages, so each of its eight children gets at least two and
// no empty node arises.
constexpr uint32_t kBranches = 8;
// Nodes a walk over a structure read from the file enters at most.
constexpr uint32_t kMaxWalkNodes = 1u << 22;

// Null and direct objects pass through unchanged. The walks compare and remember resolved
// pointers, since a reference is a different object from its target.
IObject* ResolveObject(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

// Streams pass as well and are used through their dictionary; whatever else the object is, the
// result is null.
IDictionary* DictionaryOf(IObject* object) {
  object = ResolveObject(object);
  return object && (object->GetType() == ObjectDictionary || object->GetType() == ObjectStream)
             ? static_cast<IDictionary*>(object)
             : nullptr;
}

IArray* ArrayOf(IObject* object) {
  object = ResolveObject(object);
  return object && object->GetType() == ObjectArray ? static_cast<IArray*>(object) : nullptr;
}

bool IsScript(IDictionary* action) {
  IName* type = action ? action->GetName("S") : nullptr;
  return type && type->GetValue() == "JavaScript";
}

// Takes the script actions out of the chain stored under `key`; the actions around them stay
// linked. Next arrays are filtered the same way.
void RemoveScriptsFrom(IDictionary* owner, std::string_view key, CWalkGuard& guard) {
  if (!owner) return;
  IObject* value = owner->Get(key);
  if (IArray* list = ArrayOf(value)) {
    // Backward, so that removing an entry does not move those still to be looked at.
    for (uint32_t i = list->GetCount(); i-- > 0;) {
      IDictionary* action = list->GetDictionaryAt(i);
      if (IsScript(action)) {
        IObject* next = action->Get("Next");
        list->RemoveAt(i);
        if (next && DictionaryOf(next)) list->Insert(next, i);
        continue;
      }
      if (action && guard.Visit(action)) RemoveScriptsFrom(action, "Next", guard);
    }
    // An array left without actions goes together with its key.
    if (list->GetCount() == 0) owner->Remove(key);
    return;
  }
  // A chain is walked iteratively: each kept action is the owner of the next link.
  IDictionary* holder = owner;
  // `holder` and `link` name the place where the current action is stored. Taking out a script
  // changes only what is stored there, so the next round looks at the same place again: script,
  // script, URI needs two such rounds until the URI action stands directly under `key`.
  std::string_view link = key;
  // The guard sees only kept actions, so this limit is what ends a ring of scripts that point to
  // each other.
  for (uint32_t steps = 0; steps < kMaxWalkNodes; ++steps) {
    IObject* stored = holder->Get(link);
    if (ArrayOf(stored)) {
      // An array in the middle of a chain goes back to the array branch above, with one guard
      // level held so that nested arrays cannot recurse without end.
      if (guard.GetDepth() < CWalkGuard::kMaxDepth) {
        CWalkGuard::CLevel level(guard, nullptr);
        RemoveScriptsFrom(holder, link, guard);
      }
      return;
    }
    IDictionary* action = DictionaryOf(stored);
    if (!action) return;
    if (IsScript(action)) {
      IObject* next = action->Get("Next");
      // A script whose "Next" is itself would be put back in its own place in each round; its link
      // is removed instead.
      if (next && (DictionaryOf(next) || ArrayOf(next)) && next != stored && DictionaryOf(next) != action) {
        holder->Set(link, next);
      } else {
        holder->Remove(link);
        return;
      }
      continue;
    }
    // An action met before ends the walk: either the chain has closed to a ring or the tail is
    // shared and was already filtered.
    if (!guard.Visit(action)) return;
    holder = action;
    link = "Next";
  }
}

void RemoveScriptsFromTriggers(IDictionary* owner, CWalkGuard& guard) {
  IDictionary* triggers = owner ? owner->GetDictionary("AA") : nullptr;
  if (!triggers) return;
  // The keys are copied first because RemoveScriptsFrom may remove entries of `triggers`, which
  // would shift the positions of an index loop.
  tq_vector<AString> keys;
  for (uint32_t i = 0; i < triggers->GetCount(); ++i)
    if (const DictEntry* entry = triggers->GetEntryAt(i)) keys.push_back(entry->first);
  for (const AString& key : keys) RemoveScriptsFrom(triggers, key, guard);
  if (triggers->GetCount() == 0) owner->Remove("AA");
}

// The fields of the form, each once, parents before their kids.
tq_vector<IDictionary*> CollectFields(IDictionary* catalog) {
  tq_vector<IDictionary*> fields;
  IDictionary* form = catalog->GetDictionary("AcroForm");
  IArray* roots = form ? form->GetArray("Fields") : nullptr;
  if (!roots) return fields;
  CWalkGuard guard;
  tq_vector<IDictionary*> pending;
  // Pushed from last to first, so that the stack hands the fields out in the order of the array;
  // the kids below are pushed the same way.
  for (uint32_t i = roots->GetCount(); i-- > 0;)
    if (IDictionary* field = roots->GetDictionaryAt(i)) pending.push_back(field);
  while (!pending.empty() && fields.size() < kMaxWalkNodes) {
    IDictionary* field = pending.back();
    pending.pop_back();
    if (!guard.Visit(field)) continue;
    fields.push_back(field);
    // Kids are taken whether or not they have a name, so the result also holds the plain widgets
    // of a field. CleanFormFields relies on parents standing before kids and walks the list in
    // reverse.
    if (IArray* kids = field->GetArray("Kids"))
      for (uint32_t i = kids->GetCount(); i-- > 0;)
        if (IDictionary* kid = kids->GetDictionaryAt(i)) pending.push_back(kid);
  }
  return fields;
}

// The items of the outline below `root`, each once, depth first with children before parents.
void CollectOutlineItems(IDictionary* root, tq_vector<IDictionary*>& items) {
  // CleanOutlines needs this order: a parent is looked at after its children were unlinked, so its
  // "First" already tells whether any are left. The root is marked as visited so that a link back
  // to it ends the walk; it is not put into `items`.
  CWalkGuard guard;
  guard.Visit(root);
  // (item, children pushed) pairs.
  tq_vector<std::pair<IDictionary*, bool>> stack{{root, false}};
  while (!stack.empty() && items.size() < kMaxWalkNodes) {
    auto& [item, expanded] = stack.back();
    if (expanded) {
      if (item != root) items.push_back(item);
      stack.pop_back();
      continue;
    }
    // Both names refer into `stack`, and the emplace_back below may move its storage. The flag is
    // therefore set and the item copied to `current` before anything is pushed.
    expanded = true;
    IDictionary* current = item;
    tq_vector<IDictionary*> children;
    // A ring of siblings, or one that leads into another branch, ends at the first item seen
    // before.
    for (IDictionary* child = current->GetDictionary("First"); child && guard.Visit(child);
         child = child->GetDictionary("Next"))
      children.push_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, false);
  }
}

// Makes `node` the root of a subtree for pages [first, first + count). Entries of `node` other
// than the ones set here stay, so the caller clears an old node first.
void BuildPageTree(IDictionary* node, const tq_vector<IDictionary*>& pages, size_t first, size_t count,
                   IObjectFactory* factory) {
  IArray* kids = factory->CreateArray(false);
  node->Set("Type", factory->CreateName("Pages", false, false));
  node->Set("Kids", kids);
  node->Set("Count", factory->CreateInteger(static_cast<uint32_t>(count)));
  if (count > kMaxLeafPages) {
    size_t next = first;
    for (uint32_t i = 0; i < kBranches; ++i) {
      // The remainder goes to the first children: 20 pages give 2 each and 4 left over, so the
      // shares are 3, 3, 3, 3, 2, 2, 2, 2. With 130 pages they are 17, 17 and six times 16, and
      // each child splits once more.
      const size_t share = count / kBranches + (i < count % kBranches ? 1 : 0);
      IDictionary* child = factory->CreateDictionary(nullptr, false);
      IIndirect* reference = factory->CreateReference(child);
      child->Set("Parent", factory->CreateReference(node));
      kids->Add(reference);
      BuildPageTree(child, pages, next, share, factory);
      next += share;
    }
    return;
  }
  for (size_t i = first; i < first + count; ++i) {
    // Replaces the link to the old tree. A page that is listed twice ends with the node of its
    // last place as parent.
    pages[i]->Set("Parent", factory->CreateReference(node));
    kids->Add(factory->CreateReference(pages[i]));
  }
}

// A structure dictionary lies on a document page when it names none or names one of them.
bool OnDocumentPage(IDictionary* node, const tq_set<IDictionary*>& pages) {
  IObject* page = node->Get("Pg");
  if (!page) return true;
  // A "Pg" that leads to no dictionary counts as a page outside the document.
  IDictionary* dictionary = DictionaryOf(page);
  return dictionary && pages.count(dictionary);
}

// The two functions call each other: PruneStructureKids resolves, remembers decisions and limits
// the depth, PruneStructureNode looks into arrays and elements.
bool PruneStructureNode(IObject* object, const tq_set<IDictionary*>& pages, CWalkGuard& guard,
                        tq_map<IObject*, bool>& decided);

// What the prune decided for the nodes it met; a node reached twice gets the same answer, and
// one met again while it is being examined (a cycle) or lying too deep is kept as it is.
using PruneDecisions = tq_map<IObject*, bool>;

// False when the element is to be dropped.
bool PruneStructureKids(IObject* object, const tq_set<IDictionary*>& pages, CWalkGuard& guard,
                        PruneDecisions& decided) {
  object = ResolveObject(object);
  // An entry that resolves to nothing is kept, so the position of its neighbours does not change.
  if (!object) return true;
  if (auto found = decided.find(object); found != decided.end()) return found->second;
  CWalkGuard::CLevel level(guard, object);
  if (!level) return true;
  // Entered before the descent, so that a cycle back to this object finds an answer and ends; the
  // real decision replaces it below.
  decided[object] = true;
  const bool keep = PruneStructureNode(object, pages, guard, decided);
  decided[object] = keep;
  return keep;
}

bool PruneStructureNode(IObject* object, const tq_set<IDictionary*>& pages, CWalkGuard& guard,
                        PruneDecisions& decided) {
  if (object->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(object);
    for (uint32_t i = array->GetCount(); i-- > 0;) {
      IObject* entry = array->GetResolvedAt(i);
      if (entry && !PruneStructureKids(entry, pages, guard, decided)) array->RemoveAt(i);
    }
    // An array that lost its last entry is reported as droppable, and the element or root above
    // then removes its "K".
    return array->GetCount() > 0;
  }
  if (object->GetType() == ObjectDictionary) {
    auto* node = static_cast<IDictionary*>(object);
    // The element goes as a whole; its kids are not examined, whichever page they name.
    if (!OnDocumentPage(node, pages)) return false;
    IObject* kids = node->GetResolved("K");
    // Losing all kids removes only "K". The element itself stays, because its own page is still in
    // the document.
    if (kids && !PruneStructureKids(kids, pages, guard, decided)) node->Remove("K");
    return true;
  }
  // Other kinds stay, among them the integers that stand for marked content.
  return true;
}

// False when nothing is left under the node, so that the level above drops it too. A node too deep
// or already being walked counts as kept.
bool PruneParentTree(IDictionary* node, const tq_set<IDictionary*>& pages, CWalkGuard& guard) {
  CWalkGuard::CLevel level(guard, node);
  if (!level) return true;
  IObjectFactory* factory = node->GetObjectFactory();
  if (IArray* kids = node->GetArray("Kids")) {
    for (uint32_t i = kids->GetCount(); i-- > 0;) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      // A kid that is no dictionary is dropped like an emptied one.
      if (!kid || !PruneParentTree(kid, pages, guard)) kids->RemoveAt(i);
    }
    return kids->GetCount() > 0;
  }
  IArray* nums = node->GetArray("Nums");
  if (!nums) return false;
  uint32_t n = nums->GetCount();
  // "Nums" is a flat list of key and value pairs, walked from the end. With four entries, value =
  // 4 looks at index 3 with its key at 2, then value = 2 at index 1 with its key at 0.
  for (uint32_t value = n; value >= 2; value -= 2) {
    const uint32_t at = value - 1;
    IObject* entry = nums->GetResolvedAt(at);
    bool keep = false;
    // An array is the entry of a page or form: one element on a document page is enough to keep
    // it.
    if (entry && entry->GetType() == ObjectArray) {
      auto* slots = static_cast<IArray*>(entry);
      for (uint32_t s = 0; s < slots->GetCount(); ++s) {
        IDictionary* element = slots->GetDictionaryAt(s);
        if (element && OnDocumentPage(element, pages)) {
          keep = true;
        } else if (slots->GetAt(s) && slots->GetAt(s)->GetType() != ObjectNull) {
          // Positions are marked-content identifiers: a stale slot becomes null in place.
          slots->SetAt(s, factory->CreateNull(false));
        }
      }
    } else if (DictionaryOf(entry)) {
      // A single element belongs to an object with a key of its own, such as an annotation. Other
      // kinds of value leave `keep` false and lose their pair.
      keep = OnDocumentPage(DictionaryOf(entry), pages);
    }
    if (!keep) {
      // Value and key go together, the higher index first so that the key is still at `at - 1`.
      nums->RemoveAt(at);
      nums->RemoveAt(at - 1);
    }
  }
  return nums->GetCount() > 1;
}

// Turns a missing DOM or missing collections into ErrorInvalidUse, so callers use the result
// unchecked.
IDocCollections* CollectionsOf(IDOMService* dom) {
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  if (!collections) ThrowEngineError(ErrorInvalidUse);
  return collections;
}

// The page dictionaries in page order, each once: a tree that lists one page many times needs
// its cleaning once.
tq_vector<IDictionary*> UniquePages(IDocCollections* collections) {
  tq_vector<IDictionary*> unique;
  tq_set<IDictionary*> seen;
  // Null entries are skipped, so the loops over the result need no test of their own.
  for (IDictionary* page : collections->GetPages()->GetPageDictionaries())
    if (page && seen.insert(page).second) unique.push_back(page);
  return unique;
}

}  // namespace

// ---- cleaners

CPrivateDataCleaner::CPrivateDataCleaner() : CResourceWalker(this, KindXObject | KindFont) {}

bool CPrivateDataCleaner::OnXObject(IStreamObject* xobject) {
  if (xobject) xobject->Remove("PieceInfo");
  return true;
}

bool CPrivateDataCleaner::OnFont(IDictionary* font) {
  if (font) font->Remove("PieceInfo");
  return true;
}

CLogStructCleaner::CLogStructCleaner() : CResourceWalker(this, KindXObject) {}

// The two keys are numbers into the parent tree, which RemoveStructure drops with
// "StructTreeRoot"; left behind they would point at nothing.
bool CLogStructCleaner::OnXObject(IStreamObject* xobject) {
  if (xobject) {
    xobject->Remove("StructParent");
    xobject->Remove("StructParents");
  }
  return true;
}

// Goes through four places that can hold "PieceInfo": the catalog, the pages, the annotations, and
// the XObjects and fonts the walker meets from pages and annotations.
void RemovePrivateData(IDOMService* dom) {
  IDocCollections* collections = CollectionsOf(dom);
  collections->GetCatalog()->Remove("PieceInfo");
  for (IDictionary* page : UniquePages(collections)) {
    page->Remove("PieceInfo");
    {
      CPrivateDataCleaner walker;
      walker.WalkPage(page, false);
    }
    if (IArray* annots = page->GetArray("Annots")) {
      for (uint32_t i = 0; i < annots->GetCount(); ++i) {
        IDictionary* annot = annots->GetDictionaryAt(i);
        if (!annot) continue;
        annot->Remove("PieceInfo");
        CPrivateDataCleaner walker;
        walker.WalkAnnot(annot);
      }
    }
  }
}

// Drops the tree and the numbers that lead into it from pages, XObjects and annotations. The marks
// inside the content streams are left as they are.
void RemoveStructure(IDOMService* dom) {
  IDocCollections* collections = CollectionsOf(dom);
  IDictionary* catalog = collections->GetCatalog();
  catalog->Remove("StructTreeRoot");
  catalog->Remove("MarkInfo");
  for (IDictionary* page : UniquePages(collections)) {
    page->Remove("StructParent");
    page->Remove("StructParents");
    {
      CLogStructCleaner walker;
      walker.WalkPage(page, false);
    }
    if (IArray* annots = page->GetArray("Annots")) {
      for (uint32_t i = 0; i < annots->GetCount(); ++i) {
        IDictionary* annot = annots->GetDictionaryAt(i);
        if (!annot) continue;
        annot->Remove("StructParent");
        annot->Remove("StructParents");
        CLogStructCleaner walker;
        walker.WalkAnnot(annot);
      }
    }
  }
}

void PruneStructure(IDOMService* dom) {
  IDocCollections* collections = CollectionsOf(dom);
  IDictionary* root = collections->GetCatalog()->GetDictionary("StructTreeRoot");
  if (!root) return;
  const tq_vector<IDictionary*>& list = collections->GetPages()->GetPageDictionaries();
  // Built from the pages the document has now, so elements of pages removed earlier are the ones
  // that go.
  const tq_set<IDictionary*> pages(list.begin(), list.end());
  {
    CWalkGuard guard;
    guard.Visit(root);
    PruneDecisions decided;
    IObject* kids = root->GetResolved("K");
    if (kids && !PruneStructureKids(kids, pages, guard, decided)) root->Remove("K");
  }
  if (IDictionary* parentTree = root->GetDictionary("ParentTree")) {
    // A new guard, since this is a separate walk over a different tree.
    CWalkGuard guard;
    if (!PruneParentTree(parentTree, pages, guard)) root->Remove("ParentTree");
  }
}

// ---- optimizer

COptimizer::COptimizer(IDOMService* dom) : m_dom(dom) {
  if (!dom) ThrowEngineError(ErrorInvalidParam);
}

COptimizer::~COptimizer() = default;

IDictionary* COptimizer::Catalog() { return CollectionsOf(m_dom)->GetCatalog(); }

// Comes before the first change in each cleaning method, because altering a signed document would
// invalidate its signature. The page set is built anew each time, as pages may have come or gone
// since the last call.
void COptimizer::CheckUnsigned() {
  if (HasSignedField(Catalog())) ThrowEngineError(ErrorInvalidUse);
  const tq_vector<IDictionary*>& pages = CollectionsOf(m_dom)->GetPages()->GetPageDictionaries();
  m_pageSet = tq_set<IDictionary*>(pages.begin(), pages.end());
}

bool COptimizer::IsDestValid(IArray* dest) {
  if (!dest || dest->GetCount() == 0) return false;
  IObject* first = dest->GetResolvedAt(0);
  if (!first) return false;
  switch (first->GetType()) {
    // A page number or a string is accepted as it stands; it is not checked against the pages of
    // the document.
    case ObjectNumeric:
    case ObjectString:
      return true;
    case ObjectDictionary: {
      auto* page = static_cast<IDictionary*>(first);
      // A dictionary with none of these entries is not taken for a page, as with a structure
      // element, and is accepted. Only something that looks like a page must be among the
      // document's pages.
      const bool looksLikePage = page->Get("Contents") || page->Get("MediaBox") || page->Get("CropBox");
      if (!looksLikePage) return true;
      // Covers a call that was not preceded by CheckUnsigned; otherwise the set is already filled.
      if (m_pageSet.empty()) {
        const tq_vector<IDictionary*>& pages = CollectionsOf(m_dom)->GetPages()->GetPageDictionaries();
        m_pageSet = tq_set<IDictionary*>(pages.begin(), pages.end());
      }
      return m_pageSet.count(page) != 0;
    }
    default:
      return false;
  }
}

// Gives the destination array for an explicit array or for a name or string looked up in the named
// destinations. `named` tells how the value was written, not whether the lookup found anything.
IArray* COptimizer::ResolveDest(IObject* value, bool& named) {
  named = false;
  value = ResolveObject(value);
  if (!value) return nullptr;
  if (value->GetType() == ObjectArray) return static_cast<IArray*>(value);
  if (value->GetType() != ObjectName && value->GetType() != ObjectString) return nullptr;
  named = true;
  const AString& key = value->GetType() == ObjectName ? static_cast<IName*>(value)->GetValue()
                                                      : static_cast<IString*>(value)->GetValue();
  CNamedDests* dests = CollectionsOf(m_dom)->GetNamedDests();
  if (!dests) return nullptr;
  bool fromDictionary = false;
  return dests->FindKey(key, fromDictionary);
}

bool COptimizer::IsStale(IDictionary* owner) {
  bool named = false;
  // "Dest" decides alone when it is present; the action is looked at only without it.
  if (IObject* dest = owner->Get("Dest")) return !IsDestValid(ResolveDest(dest, named));
  IDictionary* action = owner->GetDictionary("A");
  if (!action) return false;
  IName* type = action->GetName("S");
  // Actions of other types count as current. A GoTo without "D" resolves to null and is therefore
  // stale.
  if (!type || type->GetValue() != "GoTo") return false;
  return !IsDestValid(ResolveDest(action->Get("D"), named));
}

// Turns a plain GoTo action into a direct "Dest", which says the same with one dictionary less.
// The target is stored as it was written, so a name stays a name; CleanOutlines and CleanLinks
// call MakeDestExplicit afterwards, which can then expand it in the same pass.
void COptimizer::MoveGoToDest(IDictionary* owner) {
  IDictionary* action = owner->GetDictionary("A");
  IName* type = action ? action->GetName("S") : nullptr;
  // A chained action would be lost with its GoTo.
  if (!type || type->GetValue() != "GoTo" || action->Get("Next") || owner->Get("Dest")) return;
  bool named = false;
  IObject* target = action->Get("D");
  IArray* dest = ResolveDest(target, named);
  if (!IsDestValid(dest)) return;
  owner->Remove("A");
  owner->Set("Dest", target);
}

void COptimizer::MakeDestExplicit(IDictionary* owner) {
  bool named = false;
  IObject* value = owner->Get("Dest");
  IArray* dest = value ? ResolveDest(value, named) : nullptr;
  // `named` stays false for a missing "Dest" and for one that is already an array, so both are
  // left alone.
  if (!named || !IsDestValid(dest)) return;
  // A copy, because the array found belongs to the named destinations; sharing it would let a
  // later change to one alter the other.
  owner->Set("Dest", dest->Clone(owner->GetObjectFactory(), nullptr));
}

void COptimizer::RemoveScripts() {
  IDictionary* catalog = Catalog();
  // One guard serves the whole document: an action that several owners share has the chain behind
  // it filtered once.
  CWalkGuard guard;
  RemoveScriptsFrom(catalog, "OpenAction", guard);
  RemoveScriptsFromTriggers(catalog, guard);
  // The scripts that run when the document opens are kept in this name tree, outside any action
  // chain.
  if (IDictionary* names = catalog->GetDictionary("Names")) names->Remove("JavaScript");
  if (IDictionary* outlines = catalog->GetDictionary("Outlines")) {
    tq_vector<IDictionary*> items;
    CollectOutlineItems(outlines, items);
    for (IDictionary* item : items) RemoveScriptsFrom(item, "A", guard);
  }
  for (IDictionary* page : UniquePages(CollectionsOf(m_dom))) {
    if (IArray* annots = page->GetArray("Annots")) {
      for (uint32_t i = annots->GetCount(); i-- > 0;) {
        IDictionary* annot = annots->GetDictionaryAt(i);
        if (!annot) continue;
        RemoveScriptsFrom(annot, "A", guard);
        RemoveScriptsFromTriggers(annot, guard);
      }
    }
    RemoveScriptsFromTriggers(page, guard);
  }
  // Fields come last because a parent field is no annotation, so the loop over the pages does not
  // reach its triggers.
  tq_vector<IDictionary*> fields = CollectFields(catalog);
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) RemoveScriptsFromTriggers(*it, guard);
}

void COptimizer::CleanDocument(uint32_t flags) {
  // Raised before anything changes, even when supported bits are set too: 0x11 throws and removes
  // no script.
  if (flags & 0x70) ThrowEngineError(ErrorNotImplemented);
  if (!(flags & 0x0F)) return;
  CheckUnsigned();
  IDictionary* catalog = Catalog();
  if (flags & 0x01) RemoveScripts();
  if (flags & 0x02) {
    if (auto* props = dynamic_cast<CDocProps*>(CollectionsOf(m_dom))) {
      // The dictionary is emptied but stays in place, so references to it remain valid.
      if (IDictionary* info = props->GetInfo(false)) info->Clear();
    }
    catalog->Remove("Metadata");
  }
  if (flags & 0x04) {
    if (IDictionary* preferences = catalog->GetDictionary("ViewerPreferences")) {
      // Only entries that concern printing go; the dictionary itself goes when nothing else was in
      // it.
      for (const char* key : {"PrintArea", "PrintClip", "PrintScaling", "Duplex", "PickTrayByPDFSize",
                              "PrintPageRange", "NumCopies", "Enforce"})
        preferences->Remove(key);
      if (preferences->GetCount() == 0) catalog->Remove("ViewerPreferences");
    }
  }
  if (flags & 0x08) RemovePrivateData(m_dom);
}

void COptimizer::OptimizePageTree(uint32_t flags) {
  if (!(flags & 0x03)) return;
  CheckUnsigned();
  // A copy, not a reference, since the tree it was read from is taken apart below. Pages listed
  // more than once stay in it that often, so the rebuilt tree keeps the page count and order.
  const tq_vector<IDictionary*> pages = CollectionsOf(m_dom)->GetPages()->GetPageDictionaries();
  if ((flags & 0x01) && !pages.empty()) {
    IDictionary* root = Catalog()->GetDictionary("Pages");
    if (!root) ThrowEngineError(ErrorInvalidFormat);
    // What pages inherit from the nodes about to go is given to each page first.
    for (IDictionary* page : pages)
      if (!page) ThrowEngineError(ErrorInvalidFormat);
    for (IDictionary* page : UniquePages(CollectionsOf(m_dom))) {
      struct Inherited {
        const char* key;
        int32_t type;
      };
      for (const Inherited& entry :
           {Inherited{"MediaBox", ObjectArray}, Inherited{"CropBox", ObjectArray},
            Inherited{"Resources", ObjectDictionary}, Inherited{"Rotate", ObjectNumeric}}) {
        // The page's own entry takes precedence over an inherited one.
        if (page->Get(entry.key)) continue;
        IDictionary* parent = page->GetDictionary("Parent");
        IObject* value = parent ? FindInheritedEntry(parent, entry.key, entry.type) : nullptr;
        if (!value) continue;
        IObjectFactory* factory = page->GetObjectFactory();
        // A shared dictionary stays shared; arrays and numbers are small enough to copy.
        if (entry.type == ObjectDictionary) {
          page->Set(entry.key, factory->CreateReference(value));
        } else {
          page->Set(entry.key, value->Clone(factory, nullptr));
        }
      }
    }
    // Has to follow the loop above, because this also drops what the root passed on to the pages.
    // The root dictionary itself is reused, so the catalog's "Pages" entry stays correct.
    root->Clear();
    BuildPageTree(root, pages, 0, pages.size(), root->GetObjectFactory());
  }
  if (flags & 0x02) {
    const tq_vector<IDictionary*> unique = UniquePages(CollectionsOf(m_dom));
    for (auto it = unique.rbegin(); it != unique.rend(); ++it) (*it)->Remove("Thumb");
  }
}

void COptimizer::CleanNamedDests(uint32_t flags) {
  if (!(flags & 0x01)) return;
  CheckUnsigned();
  CNamedDests* dests = CollectionsOf(m_dom)->GetNamedDests();
  if (!dests) return;
  // Named destinations live in two maps, one for the catalog's dictionary and one for the name
  // tree; both get the same treatment.
  for (bool dictionary : {true, false}) {
    NamedDestMap& map = dests->GetMap(dictionary);
    for (auto it = map.begin(); it != map.end();) {
      IObject* value = ResolveObject(it->second);
      IArray* dest = ArrayOf(value);
      if (!dest) {
        // A name may lead to the array itself or to a dictionary that holds it under "D".
        if (IDictionary* holder = DictionaryOf(value)) dest = holder->GetArray("D");
      }
      if (!IsDestValid(dest)) {
        // erase returns the entry that follows, so the iterator stays valid without an increment.
        it = map.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Set before Flush, and also when no entry was dropped.
  dests->SetModified(true);
  dests->Flush();
}

void COptimizer::CleanOutlines(uint32_t flags) {
  if (!(flags & 0x07)) return;
  CheckUnsigned();
  IDictionary* root = Catalog()->GetDictionary("Outlines");
  if (!root) return;
  tq_vector<IDictionary*> items;
  CollectOutlineItems(root, items);
  IObjectFactory* factory = root->GetObjectFactory();
  for (IDictionary* item : items) {
    if (flags & 0x01) {
      bool lost = false;
      if (item->Get("Dest") && IsStale(item)) {
        item->Remove("Dest");
        lost = true;
      } else if (!item->Get("Dest") && IsStale(item)) {
        item->Remove("A");
        lost = true;
      }
      // An item that still has children stays as a heading without a target. Since children come
      // first in `items`, a stale parent whose children have all been unlinked goes in the same
      // pass.
      if (lost && !item->GetDictionary("First")) {
        // Unlink the item from its siblings.
        IDictionary* parent = item->GetDictionary("Parent");
        IDictionary* prev = item->GetDictionary("Prev");
        IDictionary* next = item->GetDictionary("Next");
        // The neighbours are joined to each other; at either end of the list the link is removed
        // rather than left pointing at the item.
        if (prev) {
          if (next) {
            prev->Set("Next", factory->CreateReference(next));
          } else {
            prev->Remove("Next");
          }
        }
        if (next) {
          if (prev) {
            next->Set("Prev", factory->CreateReference(prev));
          } else {
            next->Remove("Prev");
          }
        }
        if (parent) {
          // An only child is both "First" and "Last" and has no neighbours, so the parent loses
          // both entries.
          if (parent->GetDictionary("First") == item) {
            if (next) {
              parent->Set("First", factory->CreateReference(next));
            } else {
              parent->Remove("First");
            }
          }
          if (parent->GetDictionary("Last") == item) {
            if (prev) {
              parent->Set("Last", factory->CreateReference(prev));
            } else {
              parent->Remove("Last");
            }
          }
          // The sign tells an open item from a closed one, so the number moves one step toward
          // zero: 3 becomes 2, -3 becomes -2, and 0 is left.
          if (INumeric* count = parent->GetNumeric("Count")) {
            const int32_t value = count->GetInt();
            if (value > 0) parent->Set("Count", factory->CreateNumeric(value - 1, false, false));
            if (value < 0) parent->Set("Count", factory->CreateNumeric(value + 1, false, false));
          }
        }
        // The unlinked item needs no rewriting of its destination.
        continue;
      }
    }
    if (flags & 0x02) MoveGoToDest(item);
    if (flags & 0x04) MakeDestExplicit(item);
  }
}

void COptimizer::CleanLinks(uint32_t flags) {
  if (!(flags & 0x07)) return;
  CheckUnsigned();
  for (IDictionary* page : UniquePages(CollectionsOf(m_dom))) {
    IArray* annots = page->GetArray("Annots");
    if (!annots) continue;
    for (uint32_t i = annots->GetCount(); i-- > 0;) {
      IDictionary* link = annots->GetDictionaryAt(i);
      IName* subtype = link ? link->GetName("Subtype") : nullptr;
      if (!subtype || subtype->GetValue() != "Link") continue;
      if (flags & 0x01) {
        // A link without destination, action or triggers does nothing when clicked and is dropped
        // like a stale one.
        const bool empty = !link->Get("Dest") && !link->Get("A") && !link->Get("AA");
        if (empty || IsStale(link)) {
          annots->RemoveAt(i);
          continue;
        }
      }
      if (flags & 0x02) MoveGoToDest(link);
      if (flags & 0x04) MakeDestExplicit(link);
    }
  }
}

// Works in two passes. The first (0x01) goes through the pages and makes widgets, fields and pages
// agree on who belongs to whom; the second goes through the fields, drops unusable widgets and
// empty fields (0x01) and merges a field with its only widget (0x02). The second pass depends on
// the "P" and "Kids" entries the first one completes.
void COptimizer::CleanFormFields(uint32_t flags) {
  if (flags & 0x04) ThrowEngineError(ErrorNotImplemented);
  if (!(flags & 0x03)) return;
  CheckUnsigned();
  IDictionary* catalog = Catalog();
  IDictionary* form = catalog->GetDictionary("AcroForm");
  if (!form) return;
  IObjectFactory* factory = catalog->GetObjectFactory();
  const tq_vector<IDictionary*> pages = UniquePages(CollectionsOf(m_dom));
  tq_vector<IDictionary*> fields = CollectFields(catalog);
  const tq_set<IDictionary*> fieldSet(fields.begin(), fields.end());
  if (flags & 0x01) {
    for (IDictionary* page : pages) {
      IArray* annots = page ? page->GetArray("Annots") : nullptr;
      if (!annots) continue;
      for (uint32_t i = annots->GetCount(); i-- > 0;) {
        IDictionary* widget = annots->GetDictionaryAt(i);
        IName* subtype = widget ? widget->GetName("Subtype") : nullptr;
        if (!subtype || subtype->GetValue() != "Widget") continue;
        // A widget with a name of its own is field and widget in one; otherwise the field is its
        // parent.
        IDictionary* field = widget->Get("T") ? widget : widget->GetDictionary("Parent");
        // The field cannot be reached from the form's "Fields", so the widget would show a field
        // the form does not know.
        if (!field || !fieldSet.count(field)) {
          annots->RemoveAt(i);
          continue;
        }
        IDictionary* owner = widget->GetDictionary("P");
        if (!owner) {
          // The second pass treats a widget without "P" as lying on no page and would drop it.
          widget->Set("P", factory->CreateReference(page));
        } else if (owner != page) {
          // The widget names another page as its own, so it goes from this page's list only.
          annots->RemoveAt(i);
          continue;
        }
        if (field != widget) {
          IArray* kids = field->GetArray("Kids");
          if (!kids) {
            kids = factory->CreateArray(false);
            field->Set("Kids", kids);
          }
          // Adding a widget that is listed already would make the field count it twice, and the
          // merge below asks for exactly one kid.
          bool listed = false;
          for (uint32_t k = 0; k < kids->GetCount() && !listed; ++k)
            listed = kids->GetDictionaryAt(k) == widget;
          if (!listed) kids->Add(factory->CreateReference(widget));
        }
      }
    }
  }
  // Fields from the last to the first, kids before their parents.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    IDictionary* field = *it;
    IArray* kids = field->GetArray("Kids");
    // The first kid decides: with a name it is a subfield and this field only a group. Plain
    // widgets in `fields` have no kids, pass as terminal and are left unchanged by the steps
    // below.
    const bool terminal =
        !kids || kids->GetCount() == 0 || !kids->GetDictionaryAt(0) || !kids->GetDictionaryAt(0)->Get("T");
    if (!terminal) continue;
    if ((flags & 0x01) && kids) {
      for (uint32_t k = kids->GetCount(); k-- > 0;) {
        IDictionary* widget = kids->GetDictionaryAt(k);
        if (!widget) {
          kids->RemoveAt(k);
          continue;
        }
        IArray* rect = widget->GetArray("Rect");
        auto number = [&](uint32_t index) {
          INumeric* value = rect ? rect->GetNumericAt(index) : nullptr;
          // A missing number reads as 0, so a widget without "Rect" gets no extent and fails the
          // size test.
          return value ? value->GetReal() : 0.0;
        };
        IDictionary* page = widget->GetDictionary("P");
        const bool onPage = page && m_pageSet.count(page);
        const double width = number(2) - number(0);
        const double height = number(3) - number(1);
        // The corners may come in either order, so a negative extent counts too: [100 50 20 80] is
        // -80 wide and 30 high and stays. Only a side of practically zero makes the widget
        // unusable.
        const bool valid = onPage && (width > 0.001 || width < -0.001) && (height > 0.001 || height < -0.001);
        if (!valid) {
          // Taken from the page as well, or the page would go on listing a widget that no field
          // owns.
          if (IArray* annots = page ? page->GetArray("Annots") : nullptr) {
            for (uint32_t a = annots->GetCount(); a-- > 0;)
              if (annots->GetDictionaryAt(a) == widget) annots->RemoveAt(a);
          }
          kids->RemoveAt(k);
        }
      }
      // A field that lost its widgets but holds a value stays: the value is data, not
      // decoration (hidden fields carry it for submission and scripts).
      if (kids->GetCount() == 0 && !field->Get("V")) {
        IDictionary* parent = field->GetDictionary("Parent");
        // A field without parent is listed by the form itself. Since kids come before parents
        // here, a group that loses its last kid is met later with empty "Kids" and goes the same
        // way unless it has a value.
        IArray* siblings = parent ? parent->GetArray("Kids") : form->GetArray("Fields");
        if (siblings) {
          for (uint32_t i = siblings->GetCount(); i-- > 0;)
            if (siblings->GetDictionaryAt(i) == field) siblings->RemoveAt(i);
        }
        continue;
      }
    }
    if ((flags & 0x02) && kids && kids->GetCount() == 1) {
      IDictionary* widget = kids->GetDictionaryAt(0);
      IDictionary* page = widget ? widget->GetDictionary("P") : nullptr;
      IArray* annots = page ? page->GetArray("Annots") : nullptr;
      // Without the page's list the reference to the widget could not be turned over to the field,
      // so the two stay apart.
      if (!annots) continue;
      for (uint32_t a = 0; a < annots->GetCount(); ++a) {
        if (annots->GetDictionaryAt(a) != widget) continue;
        // The field takes the widget's place on the page at the same position, which keeps the
        // drawing order of the annotations.
        annots->SetAt(a, factory->CreateReference(field));
        field->Remove("Kids");
        for (uint32_t e = 0; e < widget->GetCount(); ++e) {
          const DictEntry* entry = widget->GetEntryAt(e);
          // "Parent" is left out because the widget's points to this very field, which would
          // become its own parent. For a key that both have, the widget's entry wins.
          if (entry && entry->first != "Parent") field->Set(entry->first, entry->second);
        }
        break;
      }
    }
  }
}

void COptimizer::CleanStructure(uint32_t flags) {
  if (!(flags & 0x03)) return;
  CheckUnsigned();
  // Removal takes precedence: with 0x03 the tree goes entirely and nothing is left to prune.
  if (flags & 0x01) {
    RemoveStructure(m_dom);
  } else {
    PruneStructure(m_dom);
  }
}

}  // namespace PDF
}  // namespace TQ
