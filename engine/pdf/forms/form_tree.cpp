/*
 * Reads and edits the field tree directly in its PDF dictionaries. A name is split at full stops
 * and followed from the form's Fields through Kids, while full names are built the other way,
 * along Parent. HoldsNamedField decides whether a node is a group or a terminal field, and the
 * lookups, path creation and GetFormNode rest on that answer. Array entries are read through
 * DictionaryAt, so an unreadable one counts as absent. Parent links may be mended during a lookup,
 * so finding a node can change the document.
 */
#include "engine/pdf/forms/form_tree.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_group_node.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {
namespace FormTree {

// An empty T still counts as a name and returns true. On false, `name` keeps its old value.
bool GetPartialName(IDictionary* node, WString& name) {
  IString* t = node ? node->GetString("T") : nullptr;
  if (!t) return false;
  name = PdfTextToWide(t->GetValue());
  return true;
}

bool GetFullName(IDictionary* node, WString& name) {
  WString partial;
  if (!GetPartialName(node, partial)) return false;
  // The partial names from the node up, joined once at the end; a chain deeper than a walk may
  // go gives no name.
  tq_vector<WString> parts{partial};
  CWalkGuard guard;
  // The start node is marked as well, so a Parent chain that leads back to it ends there.
  guard.Visit(node);
  for (IDictionary* parent = node->GetDictionary("Parent"); parent && guard.Visit(parent);
       parent = parent->GetDictionary("Parent")) {
    if (parts.size() > CWalkGuard::kMaxDepth) return false;
    if (!GetPartialName(parent, partial) || partial.empty()) return false;
    parts.push_back(partial);
  }
  name.clear();
  // parts[0] is the node's own name, so the join runs backwards: {"c", "b", "a"} becomes "a.b.c",
  // with no stop after index 0.
  for (size_t i = parts.size(); i-- > 0;) {
    name += parts[i];
    if (i) name += u'.';
  }
  // An empty own name under "a" joins to "a."; the trailing stop is dropped and "a" remains.
  if (!name.empty() && name.back() == u'.') name.pop_back();
  return true;
}

// Null means there is no full name, which differs from a string that is empty.
ISmartPtr<IStr> FullNameString(IDictionary* node) {
  WString name;
  return GetFullName(node, name) ? CRefString::CreateFromWide(name) : nullptr;
}

ISmartPtr<IStr> PartialNameString(IDictionary* node) {
  WString name;
  return GetPartialName(node, name) ? CRefString::CreateFromWide(name) : nullptr;
}

void SetPartialName(IDictionary* node, const WString& name) {
  node->Set("T", node->GetObjectFactory()->CreateTextString(name, false));
}

namespace {

// A kid without T is no field of its own: its widgets are its parent's, so that a radio
// group whose widget kids carry FT (or hold a widget of their own below) stays one field. Such
// a kid makes its parent a group only when named fields lie below it.
bool HoldsNamedField(IDictionary* node, CWalkGuard& guard) {
  IArray* kids = node->GetArray("Kids");
  if (!kids) return false;
  for (uint32_t i = 0; i < kids->GetCount(); ++i) {
    IDictionary* kid = DictionaryAt(kids, i);
    if (!kid) continue;
    if (kid->Get("T")) {
      // A named kid counts when it has Kids or its own FT. With T alone it does not make the
      // parent a group, and the search moves on to the next kid.
      if (kid->GetArray("Kids") || kid->Get("FT")) return true;
      continue;
    }
    if (!kid->GetArray("Kids")) continue;
    // The level lasts for this loop pass, so the guard follows the current branch down rather than
    // the siblings already searched.
    CWalkGuard::CLevel level(guard, kid);
    if (level && HoldsNamedField(kid, guard)) return true;
  }
  return false;
}

}  // namespace

bool IsGroupDictionary(IDictionary* node) {
  if (!node) return false;
  CWalkGuard guard;
  guard.Visit(node);
  return HoldsNamedField(node, guard);
}

// The form's dictionary is recognised by identity, the others by Type. A node without Type passes
// as a possible field.
bool IsNoFieldNode(IDictionary* node, IDictionary* form) {
  if (!node) return false;
  if (node == form) return true;
  IName* type = node->GetName("Type");
  if (!type) return false;
  const AString& value = type->GetValue();
  return value == "Catalog" || value == "Pages" || value == "Page";
}

bool IsWidgetHolder(IDictionary* kid) {
  return kid && !kid->Get("T") && !kid->GetArray("Rect") && kid->GetArray("Kids");
}

namespace {

// Goes depth first, so widgets below a holder land where the holder stands: Kids [w1, holder[w2,
// w3], w4] gives w1, w2, w3, w4. `seen` is shared by all levels, so a widget listed both directly
// and below a holder is added at its first place.
void AddWidgets(IDictionary* node, IDictionary* form, tq_vector<IDictionary*>& widgets,
                tq_set<IDictionary*>& seen, CWalkGuard& guard) {
  IArray* kids = node->GetArray("Kids");
  for (uint32_t i = 0; kids && i < kids->GetCount(); ++i) {
    IDictionary* kid = DictionaryAt(kids, i);
    if (!kid || kid == node || IsNoFieldNode(kid, form)) continue;
    if (IsWidgetHolder(kid)) {
      CWalkGuard::CLevel level(guard, kid);
      if (level) AddWidgets(kid, form, widgets, seen, guard);
    } else if (seen.insert(kid).second) {
      widgets.push_back(kid);
    }
  }
}

}  // namespace

tq_vector<IDictionary*> WidgetDictionaries(IDictionary* field) {
  tq_vector<IDictionary*> widgets;
  if (!field) return widgets;
  if (!field->GetArray("Kids")) {
    // Without Kids the field is its own widget if it has a Rect; otherwise the list is empty.
    if (field->GetArray("Rect")) widgets.push_back(field);
    return widgets;
  }
  tq_set<IDictionary*> seen;
  CWalkGuard guard;
  guard.Visit(field);
  AddWidgets(field, FormDictionaryOf(field), widgets, seen, guard);
  return widgets;
}

// Looks at the direct kids, which is enough: a deeper holder can be reached only through a holder
// at this level.
bool HasWidgetHolder(IDictionary* field) {
  IArray* kids = field ? field->GetArray("Kids") : nullptr;
  if (!kids) return false;
  IDictionary* form = FormDictionaryOf(field);
  for (uint32_t i = 0; i < kids->GetCount(); ++i) {
    IDictionary* kid = DictionaryAt(kids, i);
    if (IsWidgetHolder(kid) || IsNoFieldNode(kid, form)) return true;
  }
  return false;
}

// "..a.b" skips two stops and gives "a" and "b"; "a.." gives "a" and an empty rest. A name made of
// stops alone gives an empty first, which callers test for.
void SplitFirstName(const WString& name, WString& first, WString& rest) {
  size_t start = 0;
  while (start < name.size() && name[start] == u'.') ++start;
  const size_t dot = name.find(u'.', start);
  if (dot == WString::npos) {
    first.assign(name, start, WString::npos);
    rest.clear();
    return;
  }
  first.assign(name, start, dot - start);
  rest.assign(name, dot + 1, WString::npos);
  if (rest == u".") rest.clear();
}

namespace {

bool HasName(IDictionary* kid, const WString& name) {
  IString* t = kid ? kid->GetString("T") : nullptr;
  return t && PdfTextToWide(t->GetValue()) == name;
}

}  // namespace

// Searches from the end, so of two kids named "a" at 0 and 2 this returns the one at 2, while
// FindKidIndex returns 0.
IDictionary* FindKidByName(IArray* kids, const WString& name) {
  if (!kids) return nullptr;
  for (uint32_t i = kids->GetCount(); i-- > 0;) {
    IDictionary* kid = DictionaryAt(kids, i);
    if (HasName(kid, name)) return kid;
  }
  return nullptr;
}

int32_t FindKidIndex(IArray* kids, const WString& name) {
  if (!kids) return -1;
  for (uint32_t i = 0; i < kids->GetCount(); ++i)
    if (HasName(DictionaryAt(kids, i), name)) return static_cast<int32_t>(i);
  return -1;
}

// Compares resolved dictionaries by pointer, not by content, so two equal dictionaries stay
// distinct.
int32_t IndexIn(IArray* array, IDictionary* item) {
  if (!array || !item) return -1;
  for (uint32_t i = 0; i < array->GetCount(); ++i)
    if (DictionaryAt(array, i) == item) return static_cast<int32_t>(i);
  return -1;
}

bool RemoveFrom(IArray* array, IDictionary* item) {
  const int32_t at = IndexIn(array, item);
  if (at < 0) return false;
  array->RemoveAt(static_cast<uint32_t>(at));
  return true;
}

// Stores a reference, not the dictionary itself, so that the same node can also be named from
// elsewhere. `item` must not be null.
void Append(IArray* array, IDictionary* item) {
  array->Insert(item->GetObjectFactory()->CreateReference(item), 0xFFFFFFFFu);
}

IDictionary* DictionaryAt(IArray* array, uint32_t index) {
  try {
    return array->GetDictionaryAt(index);
  } catch (const CException&) {
    return nullptr;
  }
}

IArray* GetKidArray(IDictionary* node, IDictionary* form) {
  if (!node) return nullptr;
  return node->GetArray(node == form ? "Fields" : "Kids");
}

IArray* GetOrCreateKidArray(IDictionary* node, IDictionary* form) {
  const char* key = node == form ? "Fields" : "Kids";
  IArray* kids = node->GetArray(key);
  if (!kids) {
    kids = node->GetObjectFactory()->CreateArray(false);
    node->Set(key, kids);
  }
  return kids;
}

// Parent takes precedence over the form. When Parent has no Kids the result is null, with no
// fallback to Fields.
IArray* GetHolderArray(IDictionary* node, IDictionary* form) {
  IDictionary* parent = node ? node->GetDictionary("Parent") : nullptr;
  if (parent) return parent->GetArray("Kids");
  return form ? form->GetArray("Fields") : nullptr;
}

void MendParent(IDictionary* kid, IDictionary* parent) {
  if (!kid || !parent || kid == parent) return;
  IDictionary* current = kid->GetDictionary("Parent");
  if (current == parent) return;
  // The parent named now really lists the kid, so its claim stands even though `parent` may list
  // it too.
  if (current && IndexIn(current->GetArray("Kids"), kid) >= 0) return;
  kid->GetEntries()->Set("Parent", parent->GetObjectFactory()->CreateReference(parent));
}

IDictionary* FindNodeDictionary(IDictionary* form, const WString& fullName) {
  WString first, rest;
  SplitFirstName(fullName, first, rest);
  if (first.empty()) return nullptr;
  IDictionary* node = FindKidByName(form->GetArray("Fields"), first);
  CWalkGuard guard;
  while (node && !rest.empty()) {
    // A name cannot pass through a terminal field: "a.b" finds nothing when "a" is no group, even
    // if its widgets sit in Kids.
    if (!guard.Visit(node) || !IsGroupDictionary(node)) return nullptr;
    // The copy keeps the input apart from `rest`, which the split overwrites.
    const WString name = rest;
    SplitFirstName(name, first, rest);
    // Only stops were left, so the node reached so far is the answer.
    if (first.empty()) break;
    IDictionary* kid = FindKidByName(node->GetArray("Kids"), first);
    MendParent(kid, node);
    node = kid;
  }
  return node;
}

// With group "a" present, "a.b.c" follows "a", then makes "b" below it and returns a new "c". The
// new node has T but neither FT nor Kids, so its parent counts as a group only once the node gets
// one of them.
IDictionary* CreateFieldPath(IDictionary* form, const WString& fullName) {
  WString first, rest;
  SplitFirstName(fullName, first, rest);
  if (first.empty()) return nullptr;
  IObjectFactory* factory = form->GetObjectFactory();
  auto make = [&](const WString& name, IDictionary* above) {
    IDictionary* node = factory->CreateDictionary(nullptr, false);
    SetPartialName(node, name);
    // Top-level nodes get no Parent; GetHolderArray relies on this to pick Fields for them.
    if (above != form) node->Set("Parent", factory->CreateReference(above));
    Append(GetOrCreateKidArray(above, form), node);
    return node;
  };
  IDictionary* above = form;
  CWalkGuard guard;
  // Existing nodes are followed as long as they exist.
  while (true) {
    IDictionary* existing = FindKidByName(GetKidArray(above, form), first);
    if (!existing) break;
    // The whole name is used up on an existing node, so the name is taken.
    if (rest.empty()) return nullptr;
    if (!guard.Visit(existing) || !IsGroupDictionary(existing)) return nullptr;
    above = existing;
    const WString name = rest;
    SplitFirstName(name, first, rest);
    if (first.empty()) return nullptr;
  }
  while (!rest.empty()) {
    above = make(first, above);
    const WString name = rest;
    SplitFirstName(name, first, rest);
    if (first.empty()) return nullptr;
  }
  return make(first, above);
}

bool IsNameFree(IDictionary* form, const WString& name) {
  return FindKidIndex(form ? form->GetArray("Fields") : nullptr, name) < 0;
}

// Starts at the node itself, so a node is below itself. Useful before a move, since placing a node
// under its own descendant would close a loop.
bool IsSelfOrBelow(IDictionary* node, IDictionary* ancestor) {
  CWalkGuard guard;
  for (IDictionary* at = node; at && guard.Visit(at); at = at->GetDictionary("Parent"))
    if (at == ancestor) return true;
  return false;
}

ISmartPtr<IFormNode> GetFormNode(IDictionary* node, IDictionary* expectedParent) {
  if (!node) return nullptr;
  if (IsNoFieldNode(node, FormDictionaryOf(node))) return nullptr;
  // A group or form object already attached is reused, so one dictionary does not get a second
  // one.
  if (IRefObject* attached = node->GetDocObject()) {
    if (auto* group = dynamic_cast<CFormGroupNode*>(attached)) return ISmartPtr<IFormNode>(group);
    if (auto* form = dynamic_cast<CFormFields*>(attached)) return ISmartPtr<IFormNode>(form);
  }
  // Must come before the FT lookup below, because an inherited FT is found along Parent. With a
  // wrong link the field would miss it and be given Btn.
  MendParent(node, expectedParent);
  if (!node->GetDocObject() && IsGroupDictionary(node))
    return ISmartPtr<IFormNode>(CFormGroupNode::FromDictionary(node));
  if (!FindInheritedEntry(node, "FT", ObjectName)) {
    IObjectFactory* factory = node->GetObjectFactory();
    node->Set("FT", factory->CreateName("Btn", true, false));
    node->Set("Ff", factory->CreateInteger(65536));
  }
  return TerminalNode(node);
}

// Just the first character counts: "Btn" gives 1, "Tx" 2, "Ch" 4 and "Sig" 8. A missing or empty
// FT gives 0.
int32_t InheritedFieldType(IDictionary* node) {
  auto* ft = static_cast<IName*>(FindInheritedEntry(node, "FT", ObjectName));
  if (!ft || ft->GetValue().empty()) return 0;
  switch (ft->GetValue()[0]) {
    case 'B':
      return 1;
    case 'T':
      return 2;
    case 'C':
      return 4;
    case 'S':
      return 8;
    default:
      return 0;
  }
}

bool IsFieldKey(const AString& key) {
  static const char* const kKeys[] = {"AA",  "DV",     "DataPrep", "FT", "Ff", "I",  "MaxLen",
                                      "Opt", "Parent", "T",        "TI", "TM", "TU", "V"};
  for (const char* k : kKeys)
    if (key == k) return true;
  return false;
}

IDictionary* FormDictionaryOf(IDictionary* node) {
  CFormFields* form = FormOf(node);
  return form ? form->GetDictionary() : nullptr;
}

CFormFields* FormOf(IDictionary* node) {
  IDOMService* dom = node ? node->GetDOM() : nullptr;
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  if (!collections) return nullptr;
  IDictionary* catalog = collections->GetCatalog();
  // The collections are asked for the form only when the catalog has an AcroForm dictionary, so a
  // document without one gives null.
  return catalog && catalog->GetDictionary("AcroForm") ? collections->GetFormFields() : nullptr;
}

// A widget without P is left alone; its page is not searched for.
void RemoveFromPage(IDictionary* widget) {
  IDictionary* page = widget ? widget->GetDictionary("P") : nullptr;
  if (page) RemoveFrom(page->GetArray("Annots"), widget);
}

void RemoveWidgetsFromPages(IDictionary* field) {
  if (!field || !field->GetArray("Kids")) {
    RemoveFromPage(field);
    return;
  }
  // The widget list is complete before the first removal, and the removals touch Annots, not Kids,
  // so the field keeps its widgets.
  for (IDictionary* widget : WidgetDictionaries(field)) RemoveFromPage(widget);
}

}  // namespace FormTree
}  // namespace PDF
}  // namespace TQ
