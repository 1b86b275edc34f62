// The repair of the field tree when the form is loaded, the collection of the field list, and
// the split of merged field/widgets.

#include <algorithm>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_group_node.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/forms/undo_form_fields_array.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// The repair climbs at most this many Parent steps from a widget to its top node.
constexpr uint32_t kMaxRepairClimb = 10;

void LogRepair(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
    log->StartLine();
    log->WriteNarrow("TQ: ");
    log->WriteNarrow(text);
    log->WriteNarrow("\n");
    log->EndLine();
  }
}

bool IsWidget(IDictionary* annot) {
  IName* subtype = annot ? annot->GetName("Subtype") : nullptr;
  return subtype && subtype->GetValue() == "Widget";
}

bool IsKnownFieldType(IDictionary* node) {
  auto* ft = static_cast<IName*>(FindInheritedEntry(node, "FT", ObjectName));
  if (!ft) return true;
  const AString& value = ft->GetValue();
  return value == "Btn" || value == "Tx" || value == "Ch" || value == "Sig";
}

// Notes, for every dictionary that the Kids of a node reachable from Fields list, the first
// node that lists it.
void MapListingNodes(IDictionary* node, IDictionary* form, tq_map<IDictionary*, IDictionary*>& listedBy,
                     CWalkGuard& guard) {
  IArray* kids = FormTree::GetKidArray(node, form);
  if (!kids) return;
  for (uint32_t i = 0; i < kids->GetCount(); ++i) {
    IDictionary* kid = FormTree::DictionaryAt(kids, i);
    if (!kid || FormTree::IsNoFieldNode(kid, form)) continue;
    if (node != form) listedBy.emplace(kid, node);
    CWalkGuard::CLevel level(guard, kid);
    if (level) MapListingNodes(kid, form, listedBy, guard);
  }
}

}  // namespace

void CFormFields::RepairFieldTree() {
  IDictionary* form = GetDictionary();
  IDOMService* dom = form->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  tq_set<IDictionary*> onPages;
  // Fields as a set, kept up to date while the repair appends to it.
  tq_set<IDictionary*> listed;
  // The names in use at the top, so that each widget's repair is a lookup, not a search of Fields.
  tq_map<WString, uint32_t> topNames;
  if (IArray* array = form->GetArray("Fields")) {
    for (uint32_t i = 0; i < array->GetCount(); ++i) {
      IDictionary* entry = FormTree::DictionaryAt(array, i);
      if (!entry) continue;
      listed.insert(entry);
      if (WString name; FormTree::GetPartialName(entry, name)) ++topNames[name];
    }
  }
  tq_map<IDictionary*, IDictionary*> listedBy;
  {
    CWalkGuard walk;
    walk.Visit(form);
    MapListingNodes(form, form, listedBy, walk);
  }
  if (collections) {
    for (IDictionary* page : collections->GetPages()->GetPageDictionaries()) {
      IArray* annots = page ? page->GetArray("Annots") : nullptr;
      if (!annots) continue;
      for (uint32_t i = 0; i < annots->GetCount(); ++i) {
        IDictionary* widget = FormTree::DictionaryAt(annots, i);
        // What a page lists is on that page, also a field's widget that does not say its
        // Subtype: the field it belongs to is not blind.
        if (widget) onPages.insert(widget);
        // A widget that cannot be read costs that widget only.
        try {
          if (IsWidget(widget)) RepairWidget(widget, onPages, listed, listedBy, topNames);
        } catch (const CException&) {
          LogRepair("Skip unreadable widget");
        }
      }
    }
  }
  IArray* array = form->GetArray("Fields");
  if (!array) return;
  CWalkGuard guard;
  guard.Visit(form);
  for (uint32_t i = 0; i < array->GetCount();) {
    IDictionary* node = FormTree::DictionaryAt(array, i);
    bool blind = !node;
    if (FormTree::IsNoFieldNode(node, form)) {
      LogRepair("Skip entry that is no field");
      ++i;
      continue;
    }
    if (node) {
      try {
        blind = RemoveBlindNodes(node, onPages, guard);
      } catch (const CException&) {
        blind = false;
      }
    }
    if (blind) {
      array->RemoveAt(i);
      LogRepair("Remove blind field");
      continue;
    }
    ++i;
  }
}

void CFormFields::RepairWidget(IDictionary* widget, tq_set<IDictionary*>& onPages,
                               tq_set<IDictionary*>& listed,
                               const tq_map<IDictionary*, IDictionary*>& listedBy,
                               tq_map<WString, uint32_t>& topNames) {
  IDictionary* form = GetDictionary();
  IObjectFactory* factory = form->GetObjectFactory();
  auto fields = [&]() {
    IArray* array = form->GetArray("Fields");
    if (!array) {
      array = factory->CreateArray(false);
      form->Set("Fields", array);
    }
    return array;
  };
  onPages.insert(widget);
  // A widget that a field's Kids lists is that field's widget, also when it does not name its
  // Parent (a shape producers write): it is neither a field of its own nor a top-level entry.
  if (!widget->GetDictionary("Parent")) {
    auto owner = listedBy.find(widget);
    if (owner != listedBy.end() && owner->second != widget && !owner->second->Get("Rect")) {
      widget->Set("Parent", factory->CreateReference(owner->second));
      SetModified(true);
      LogRepair("Repair field reference");
    }
  }
  const bool ownsField = widget->Get("FT") && widget->Get("T");
  IDictionary* parent = widget->GetDictionary("Parent");
  if (parent && (parent == widget || parent->Get("Rect"))) parent = nullptr;
  if (!ownsField && !parent) {
    fields();
    WString name;
    auto isFree = [&topNames](const WString& candidate) { return !topNames.count(candidate); };
    // A widget that Fields lists already keeps its name unless another entry there has it too.
    auto ownIsFree = [&](const WString& own) {
      auto entry = topNames.find(own);
      return entry == topNames.end() || (entry->second == 1 && listed.count(widget));
    };
    if (!FormTree::GetPartialName(widget, name) || !ownIsFree(name)) {
      FormTree::SetPartialName(widget, GenerateFieldName(isFree));
      SetModified(true);
      LogRepair("Repair field name");
    }
    if (!widget->GetName("FT")) {
      widget->Set("FT", factory->CreateName("Btn", true, false));
      widget->Set("Ff", factory->CreateInteger(65536));
      SetModified(true);
      LogRepair("Repair field type");
    }
  }
  IDictionary* top = parent ? parent : widget;
  tq_set<IDictionary*> climbed{widget, top};
  for (uint32_t step = 0; step < kMaxRepairClimb; ++step) {
    IDictionary* above = top->GetDictionary("Parent");
    if (!above || !climbed.insert(above).second) break;
    top = above;
  }
  if (listed.count(top)) return;
  FormTree::Append(fields(), top);
  listed.insert(top);
  if (WString name; FormTree::GetPartialName(top, name)) ++topNames[name];
  SetModified(true);
  LogRepair("Repair field reference");
}

bool CFormFields::RemoveBlindNodes(IDictionary* node, const tq_set<IDictionary*>& onPages,
                                   CWalkGuard& guard) {
  if (!node) return true;
  // A node met again (a loop, or a kid of two parents) or lying too deep is kept as it is.
  CWalkGuard::CLevel level(guard, node);
  if (!level) return false;
  // P is optional: a widget that a page lists is on that page.
  if (node->GetArray("Rect") && !node->GetDictionary("P") && !onPages.count(node)) {
    LogRepair("Remove blind widget");
    return true;
  }
  IArray* kids = node->GetArray("Kids");
  if (!kids) return false;
  bool removed = false;
  for (uint32_t i = 0; i < kids->GetCount();) {
    IDictionary* kid = FormTree::DictionaryAt(kids, i);
    bool blind = !kid;
    if (FormTree::IsNoFieldNode(kid, GetDictionary())) {
      ++i;
      continue;
    }
    if (kid) {
      try {
        blind = RemoveBlindNodes(kid, onPages, guard);
      } catch (const CException&) {
        blind = false;
      }
    }
    if (blind) {
      kids->RemoveAt(i);
      removed = true;
      LogRepair("Remove blind field node");
      continue;
    }
    ++i;
  }
  if (kids->GetCount() != 0) return false;
  node->Remove("Kids");
  return removed;
}

// The first sibling of a name at one level of the tree, and the later siblings of its name and
// type that become its widgets.
struct CFormFields::CSiblings {
  IDictionary* first;
  uint32_t index;  // in the level's kid array
  size_t listed;   // in the field list
  // What a later sibling must be to join: 0 when none can (a group, a field of unknown type).
  int32_t type;
  tq_vector<std::pair<IDictionary*, uint32_t>> later;
};

void CFormFields::CollectFields(IDictionary* node, CWalkGuard& guard) {
  IDictionary* form = GetDictionary();
  IArray* kids = FormTree::GetKidArray(node, form);
  if (!kids) return;
  IDictionary* expected = node == form ? nullptr : node;
  // The merges of a level are only noted while it is walked, and made at its end: each later
  // sibling then costs its own widgets, not a search of the level or of the earlier field.
  tq_vector<CSiblings> siblings;
  tq_map<WString, size_t> seen;
  const uint32_t count = kids->GetCount();
  for (uint32_t i = 0; i < count && i < kids->GetCount(); ++i) {
    IDictionary* kid = FormTree::DictionaryAt(kids, i);
    // A kid met before (a loop, or one kid under two parents) is listed once.
    if (!kid || guard.WasVisited(kid)) continue;
    if (FormTree::IsNoFieldNode(kid, form)) {
      LogRepair("Skip entry that is no field");
      continue;
    }
    // A kid that cannot be read costs that kid only.
    auto collect = [&] {
      FormTree::MendParent(kid, expected);
      const bool group = FormTree::IsGroupDictionary(kid);
      if (!group && !FindInheritedEntry(kid, "FT", ObjectName)) {
        IObjectFactory* factory = kid->GetObjectFactory();
        kid->Set("FT", factory->CreateName("Btn", true, false));
        kid->Set("Ff", factory->CreateInteger(65536));
      }
      WString name;
      FormTree::GetPartialName(kid, name);
      const bool known = !group && IsKnownFieldType(kid);
      const int32_t type = known ? FormTree::InheritedFieldType(kid) : 0;
      auto earlier = seen.find(name);
      if (earlier != seen.end()) {
        // Two sibling fields of one name and type are one field: the later one's widgets join
        // the earlier one, and the later dictionary leaves the tree.
        CSiblings& first = siblings[earlier->second];
        if (type != 0 && first.type == type) {
          first.later.emplace_back(kid, i);
          return;
        }
        // Siblings of one name that cannot be one field keep their names: a save never renames
        // what readers list under that name. A lookup by the name finds the later one.
      } else {
        seen.emplace(name, siblings.size());
        siblings.push_back({kid, i, known ? m_fields.size() : CFieldBase::kUnknownPosition, type, {}});
      }
      if (group) {
        CWalkGuard::CLevel level(guard, kid);
        if (level) CollectFields(kid, guard);
      } else {
        guard.Visit(kid);
        if (known) {
          m_fields.push_back(kid);
        } else {
          LogRepair("Skip field of unknown type");
        }
      }
    };
    try {
      collect();
    } catch (const CException&) {
      guard.Visit(kid);
      LogRepair("Skip unreadable field");
    }
  }
  JoinSiblings(kids, siblings);
}

void CFormFields::JoinSiblings(IArray* kids, tq_vector<CSiblings>& siblings) {
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  tq_map<IDictionary*, IDictionary*> splits;
  tq_set<IDictionary*> joined;
  tq_vector<bool> leaves(kids->GetCount(), false);
  for (CSiblings& name : siblings) {
    if (name.later.empty()) continue;
    try {
      ISmartPtr<IFormField> object = FieldObject(name.first);
      auto* field = dynamic_cast<CFieldBase*>(object.Get());
      if (!field) ThrowEngineError(ErrorInvalidFormat);
      // The earlier field is split once, whatever number of siblings join it.
      if (IDictionary* split = SplitFieldAt(field, name.index, name.listed))
        splits.emplace(name.first, split);
      CWidgetJoin join(field->GetFieldDictionary());
      for (auto [later, index] : name.later) {
        try {
          join.TakeField(later);
        } catch (const CException&) {
          LogRepair("Skip unreadable field");
          continue;
        }
        if (index < leaves.size()) leaves[index] = true;
        joined.insert(later);
      }
    } catch (const CException&) {
      LogRepair("Skip unreadable field");
    }
  }
  if (joined.empty()) return;
  // The joined siblings leave the level in one pass.
  tq_vector<IObject*> kept;
  for (uint32_t i = 0; i < kids->GetCount(); ++i)
    if (i >= leaves.size() || !leaves[i]) kept.push_back(kids->GetAt(i));
  kids->Clear();
  for (IObject* entry : kept) kids->Insert(entry, 0xFFFFFFFFu);
  SetModified(true);
  // The calculation order names the split fields, and no longer the siblings that joined them.
  IArray* co = GetDictionary()->GetArray("CO");
  if (!co) return;
  kept.clear();
  bool removed = false;
  for (uint32_t i = 0; i < co->GetCount(); ++i) {
    IDictionary* entry = FormTree::DictionaryAt(co, i);
    if (auto split = splits.find(entry); split != splits.end()) {
      co->SetAt(i, factory->CreateReference(split->second));
    } else if (entry && joined.count(entry)) {
      removed = true;
      continue;
    }
    kept.push_back(co->GetAt(i));
  }
  if (!removed) return;
  if (kept.empty()) {
    GetDictionary()->Remove("CO");
    return;
  }
  co->Clear();
  for (IObject* entry : kept) co->Insert(entry, 0xFFFFFFFFu);
}

IDictionary* CFormFields::SplitField(IFormField* field) {
  auto* base = dynamic_cast<CFieldBase*>(field);
  if (!base) ThrowEngineError(ErrorInvalidParam);
  IDictionary* old = base->GetFieldDictionary();
  IDictionary* split = SplitFieldAt(base, CFieldBase::kUnknownPosition, CFieldBase::kUnknownPosition);
  if (!split) return old;
  IObjectFactory* factory = split->GetObjectFactory();
  if (!split->GetDictionary("Parent")) {
    if (IArray* fields = GetDictionary()->GetArray("Fields")) {
      const int32_t at = FormTree::IndexIn(fields, old);
      if (at >= 0) fields->SetAt(static_cast<uint32_t>(at), factory->CreateReference(split));
    }
  }
  if (IArray* co = GetDictionary()->GetArray("CO")) {
    const int32_t at = FormTree::IndexIn(co, old);
    if (at >= 0) co->SetAt(static_cast<uint32_t>(at), factory->CreateReference(split));
  }
  return split;
}

IDictionary* CFormFields::SplitFieldAt(CFieldBase* field, uint32_t holderIndex, size_t listIndex) {
  IDictionary* old = field->GetFieldDictionary();
  IDictionary* split = field->SplitFromWidgetAt(holderIndex);
  if (!split) return nullptr;
  if (listIndex >= m_fields.size() || m_fields[listIndex] != old) {
    auto it = std::find(m_fields.begin(), m_fields.end(), old);
    listIndex = it != m_fields.end() ? static_cast<size_t>(it - m_fields.begin()) : m_fields.size();
  }
  if (listIndex < m_fields.size()) {
    CUndoFormFieldsArray::Record(this, UndoFieldsReplacement, static_cast<uint32_t>(listIndex), old, split);
    m_fields[listIndex] = split;
  }
  return split;
}

}  // namespace PDF
}  // namespace TQ
