/*
 * Implements the form object over the "AcroForm" dictionary, which is both the root of the field
 * tree and the keeper of a flat list of terminal field dictionaries. Load repairs the tree and
 * then fills that list; lookups by name go through the tree first and then find the position in
 * the list. Creation and removal must therefore change the tree and the list together, and they
 * record the list change for undo. Work on single fields goes through the free functions of
 * form_field_access.h, so the list holds plain dictionaries and field objects are obtained on
 * demand. Kid operations are handed to NodeOps, with the form's dictionary as both node and form.
 */
#include "engine/pdf/forms/form_fields.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/calculation_order.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_data.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_group_node.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/forms/undo_form_fields_array.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/security/signatures/signature.h"

namespace TQ {
namespace PDF {

// The two container classes are recognised by their dynamic type. Any other node is cast to
// IFormField only after it reports itself terminal, because the static_cast has no check of its
// own. A node that fits none of these gives null.
IDictionary* GetFormNodeDictionary(IFormNode* node) {
  if (!node) return nullptr;
  if (auto* form = dynamic_cast<CFormFields*>(node)) return form->GetDictionary();
  if (auto* group = dynamic_cast<CFormGroupNode*>(node)) return group->GetDictionary();
  if (node->IsTerminal() == 1) return FieldDictionaryOf(static_cast<IFormField*>(node));
  return nullptr;
}

namespace {

// The period separates the partial names in a full name, so a partial name must not contain one:
// "ab" passes, "a.b", an empty string and null do not.
bool IsValidPartialName(const char16_t* name) {
  if (!name || !*name) return false;
  for (const char16_t* c = name; *c; ++c)
    if (*c == u'.') return false;
  return true;
}

}  // namespace

CFormFields::CFormFields(IDictionary* acroForm) : CDocObjectT(acroForm) {}

CFormFields::~CFormFields() {
  // Field objects that outlive the form keep the document alive through their bindings.
  if (m_xfaDocument) m_xfaDocument->Release();
  // Both objects are created on first request, so either may still be null here, which delete
  // accepts.
  delete m_formData;
  delete m_calculationOrder;
}

// A null catalog and a catalog without an "AcroForm" dictionary both give null; no form is created
// here.
CFormFields* CFormFields::FromCatalog(IDictionary* catalog) {
  IDictionary* form = catalog ? catalog->GetDictionary("AcroForm") : nullptr;
  return form ? FromDictionary(form) : nullptr;
}

// --- the form as the root node

uint32_t CFormFields::GetKidCount() { return NodeOps::GetKidCount(GetDictionary(), GetDictionary()); }
ISmartPtr<IFormNode> CFormFields::GetKid(uint32_t index) {
  return NodeOps::GetKid(GetDictionary(), GetDictionary(), index);
}
int32_t CFormFields::FindKid(const char16_t* name) {
  return NodeOps::FindKid(GetDictionary(), GetDictionary(), name);
}
// The kids of the root have no level above them to move to, so this is refused for any index.
void CFormFields::MoveKidUp(uint32_t) { ThrowEngineError(ErrorInvalidUse); }
void CFormFields::GroupKid(uint32_t index, const char16_t* name) {
  NodeOps::GroupKid(GetDictionary(), GetDictionary(), index, name);
}
void CFormFields::MoveKidTo(uint32_t index, IFormNode* target) {
  NodeOps::MoveKidTo(GetDictionary(), GetDictionary(), index, target);
}
void CFormFields::RemoveKid(uint32_t index) { NodeOps::RemoveKid(GetDictionary(), GetDictionary(), index); }

// --- settings

ISmartPtr<IFormGroupNodeEx> CFormFields::GetRootNode() { return ISmartPtr<IFormGroupNodeEx>(this); }

bool CFormFields::GetNeedAppearances() {
  IBoolean* value = GetDictionary()->GetBoolean("NeedAppearances");
  return value && value->GetValue();
}

// The form is marked modified only when the dictionary really changes. An entry that is present
// but false is still removed by a call with false, since the test there is for presence and not
// for the value.
void CFormFields::SetNeedAppearances(bool value) {
  IDictionary* form = GetDictionary();
  if (value) {
    if (GetNeedAppearances()) return;
    form->Set("NeedAppearances", form->GetObjectFactory()->CreateBoolean(true, true, false));
  } else {
    if (!form->Get("NeedAppearances")) return;
    form->Remove("NeedAppearances");
  }
  SetModified(true);
}

uint32_t CFormFields::GetSignatureFlags() {
  INumeric* flags = GetDictionary()->GetNumeric("SigFlags");
  return flags ? flags->GetUInt() : 0;
}

void CFormFields::SetSignatureFlags(uint32_t flags) {
  IDictionary* form = GetDictionary();
  if (flags == 0) {
    form->Remove("SigFlags");
    return;
  }
  // GetSignatureFlags gives 0 for a missing entry or one of another type, so the entry itself is
  // checked as well before the write is skipped.
  if (flags == GetSignatureFlags() && form->GetNumeric("SigFlags")) return;
  form->Set("SigFlags", form->GetObjectFactory()->CreateInteger(flags));
}

// The field list is empty until Load has run, so it is loaded first; otherwise a form with fields
// could be taken for an empty one.
bool CFormFields::IsEmpty() {
  Load(false);
  IDictionary* form = GetDictionary();
  return m_fields.empty() && !form->Get("DR") && !form->Get("XFA");
}

void CFormFields::Unsupported() { ThrowEngineError(ErrorNotImplemented); }

WString CFormFields::GenerateFieldName() {
  return GenerateFieldName(
      [this](const WString& name) { return FormTree::IsNameFree(GetDictionary(), name); });
}

WString CFormFields::GenerateFieldName(const std::function<bool(const WString&)>& isFree) {
  // Made from the form itself, never from the clock: the same file repaired twice gets the
  // same names, and a listing of it gives the same output.
  IArray* fields = GetDictionary()->GetArray("Fields");
  // The entry count is only a starting point, as entries may have been removed or named this way
  // before. With 3 entries the first try is "tq3", then "tq3x", then "tq3xx", until the predicate
  // accepts one.
  const uint32_t n = fields ? fields->GetCount() : 0;
  // Large enough for "tq", the ten digits of the largest 32-bit number and the terminator, 13
  // characters in all.
  char text[16];
  std::snprintf(text, sizeof(text), "tq%u", n);
  WString name;
  // The text is plain ASCII, so widening it character by character gives valid UTF-16.
  for (const char* c = text; *c; ++c) name += static_cast<char16_t>(*c);
  while (!isFree(name)) name += u'x';
  return name;
}

ISmartPtr<CAnnotDesign> CFormFields::CreateDesign(IDictionary* dictionary) {
  return ISmartPtr<CAnnotDesign>::Adopt(new CAnnotDesign(dictionary));
}

// --- fields and names

ISmartPtr<IFormField> CFormFields::GetField(uint32_t index) {
  if (index >= m_fields.size()) ThrowEngineError(ErrorOutOfRange);
  return FieldObject(m_fields[index]);
}

// Gives -1 for null, for an unknown name, for a group, and for a terminal node that is in the tree
// but not in the list. The position holds only until the list changes next.
int32_t CFormFields::FindFieldIndex(const char16_t* fullName) {
  if (!fullName) return -1;
  IDictionary* node = FormTree::FindNodeDictionary(GetDictionary(), WString(fullName));
  if (!node || FormTree::IsGroupDictionary(node)) return -1;
  auto it = std::find(m_fields.begin(), m_fields.end(), node);
  return it == m_fields.end() ? -1 : static_cast<int32_t>(it - m_fields.begin());
}

// Unlike FindFieldIndex this also finds groups, and it does not consult the field list.
ISmartPtr<IFormNode> CFormFields::FindNode(const char16_t* fullName) {
  if (!fullName) return nullptr;
  IDictionary* node = FormTree::FindNodeDictionary(GetDictionary(), WString(fullName));
  return node ? FormTree::GetFormNode(node, nullptr) : nullptr;
}

// The undo record is made before the push, while the size of the list is still the index the new
// field will get.
void CFormFields::AppendCreatedField(IDictionary* field) {
  CUndoFormFieldsArray::Record(this, UndoFieldsInsertion, static_cast<uint32_t>(m_fields.size()), nullptr,
                               field);
  m_fields.push_back(field);
  SetModified(true);
}

// The path is created in the tree first, and a name that gives no field ends the call before
// resources or the list are touched. A type outside the four known kinds still creates the field,
// but without an "FT" entry.
ISmartPtr<IFormField> CFormFields::CreateField(int32_t type, const char16_t* fullName) {
  IDictionary* field = fullName ? FormTree::CreateFieldPath(GetDictionary(), WString(fullName)) : nullptr;
  if (!field) ThrowEngineError(ErrorInvalidParam);
  // An empty list means this is the first field, the moment when the form needs its default
  // resources. It must be tested before AppendCreatedField makes the list non-empty.
  if (m_fields.empty()) EnsureDefaultResources();
  const char* ft = nullptr;
  switch (type) {
    case FieldKindButton:
      ft = "Btn";
      break;
    case FieldKindText:
      ft = "Tx";
      break;
    case FieldKindChoice:
      ft = "Ch";
      break;
    case FieldKindSignature:
      ft = "Sig";
      break;
    default:
      break;
  }
  if (ft) field->Set("FT", field->GetObjectFactory()->CreateName(ft, true, false));
  AppendCreatedField(field);
  return FieldObject(field);
}

ISmartPtr<IFormField> CFormFields::CreateFieldLike(const char16_t* sourceFullName, const char16_t* fullName) {
  // The source must be a listed terminal field, and it is looked up before the new path is made,
  // so an unknown source leaves the tree as it was.
  const int32_t source = FindFieldIndex(sourceFullName);
  if (source < 0) ThrowEngineError(ErrorInvalidParam);
  IDictionary* field = fullName ? FormTree::CreateFieldPath(GetDictionary(), WString(fullName)) : nullptr;
  if (!field) ThrowEngineError(ErrorInvalidParam);
  IDictionary* from = m_fields[static_cast<uint32_t>(source)];
  IObjectFactory* factory = field->GetObjectFactory();
  for (uint32_t i = from->GetCount(); i-- > 0;) {
    const DictEntry* entry = from->GetEntryAt(i);
    if (!entry || !entry->second) continue;
    const AString& key = entry->first;
    // "T" and "Parent" give the new field its own name and place and must not be overwritten, and
    // the value "V" stays with the source. Keys that do not belong to a field, such as those of a
    // merged widget, are left behind too.
    if (key == "T" || key == "Parent" || key == "V" || !FormTree::IsFieldKey(key)) continue;
    // The copy is a clone made with the new field's factory, so later changes to one field's entry
    // do not show in the other.
    field->Set(key, entry->second->Clone(factory, nullptr));
  }
  AppendCreatedField(field);
  return FieldObject(field);
}

void CFormFields::RemoveField(const char16_t* fullName) {
  const int32_t index = FindFieldIndex(fullName);
  if (index < 0) ThrowEngineError(ErrorInvalidParam);
  RemoveFieldAt(static_cast<uint32_t>(index), true);
  SetModified(true);
}

// Leaves marking the form as modified to the caller, as RemoveField does. The index refers to the
// field list, not to a position in "Fields" or "Kids".
void CFormFields::RemoveFieldAt(uint32_t index, bool removeWidgets) {
  if (index >= m_fields.size()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* field = m_fields[index];
  m_fields.erase(m_fields.begin() + index);
  CUndoFormFieldsArray::Record(this, UndoFieldsRemoval, index, field, nullptr);
  IDictionary* form = GetDictionary();
  // The calculation order keeps its array, even when it becomes empty.
  if (IArray* co = form->GetArray("CO")) FormTree::RemoveFrom(co, field);
  if (removeWidgets) {
    FormTree::RemoveWidgetsFromPages(field);
    if (field->GetArray("Kids")) FormTree::RemoveFromPage(field);
  }
  // The parent is read before the entry is removed, because it decides which array lists the
  // field: the parent's "Kids", or the form's "Fields" for a top-level field.
  IDictionary* parent = field->GetDictionary("Parent");
  field->Remove("Parent");
  FormTree::RemoveFrom(parent ? parent->GetArray("Kids") : form->GetArray("Fields"), field);
  // Groups left without kids go, up to the first array that still lists something.
  CWalkGuard guard;
  // For "a.b.c" where c was the only kid of b and b the only kid of a, b leaves the "Kids" of a
  // and then a leaves "Fields". If a has another kid, the walk stops at a. The guard ends it when
  // damaged "Parent" entries form a ring.
  while (parent && guard.Visit(parent)) {
    IArray* kids = parent->GetArray("Kids");
    if (kids && kids->GetCount() != 0) break;
    IDictionary* above = parent->GetDictionary("Parent");
    FormTree::RemoveFrom(above ? above->GetArray("Kids") : form->GetArray("Fields"), parent);
    parent = above;
  }
}

void CFormFields::RenameNode(const char16_t* fullName, const char16_t* partialName) {
  if (!IsValidPartialName(partialName) || !fullName) ThrowEngineError(ErrorInvalidParam);
  IDictionary* node = FormTree::FindNodeDictionary(GetDictionary(), WString(fullName));
  if (!node) ThrowEngineError(ErrorInvalidParam);
  const WString name(partialName);
  // Siblings must differ in their partial names, or a full name would no longer point to one node.
  // The node is itself in the searched array, so its present name is refused as well.
  if (FormTree::FindKidIndex(FormTree::GetHolderArray(node, GetDictionary()), name) >= 0)
    ThrowEngineError(ErrorInvalidParam);
  WString current;
  if (FormTree::GetPartialName(node, current) && current == name) ThrowEngineError(ErrorInvalidParam);
  FormTree::SetPartialName(node, name);
  SetModified(true);
}

// The combiner and the page deletion rely on this form of the removal: the widget leaves its
// parent's kids, and a field or group left without kids goes with it unless it holds a value.
void CFormFields::RemoveWidgetDictionary(IDictionary* widget) {
  if (!widget) return;
  IDictionary* form = GetDictionary();
  IArray* fields = form->GetArray("Fields");
  CWalkGuard guard;
  IDictionary* node = widget;
  // Each round takes one node out of its holder and goes up only if that left the holder empty.
  // When field b in group a loses its last widget, b leaves the "Kids" of a and the field list,
  // and then a leaves "Fields" if b was its only kid. A parent with "V" stays, so its value is not
  // lost.
  while (node && guard.Visit(node)) {
    IDictionary* parent = node->GetDictionary("Parent");
    IArray* holder = parent ? parent->GetArray("Kids") : fields;
    FormTree::RemoveFrom(holder, node);
    auto it = std::find(m_fields.begin(), m_fields.end(), node);
    if (it != m_fields.end()) {
      // Recorded before the erase, while the iterator still gives the position undo has to
      // restore. Widgets and groups are not in the list, so they skip this.
      CUndoFormFieldsArray::Record(this, UndoFieldsRemoval, static_cast<uint32_t>(it - m_fields.begin()),
                                   node, nullptr);
      m_fields.erase(it);
    }
    if (!parent || !holder || holder->GetCount() != 0 || parent->Get("V")) break;
    node = parent;
  }
  SetModified(true);
}

// --- calculation, reset, appearances, signatures

ICalculationOrder* CFormFields::GetCalculationOrder() {
  // Created on first use and kept until the form is destroyed; callers must not delete it.
  if (!m_calculationOrder) m_calculationOrder = new CCalculationOrder(GetDictionary());
  return m_calculationOrder;
}

IFormData* CFormFields::GetFormData() {
  if (!m_formData) m_formData = new CFormData(GetDictionary(), m_fields);
  return m_formData;
}

// Does nothing without an event sink, since the new values come from its handlers. A handler may
// change a field and so lead back here; the flag turns that nested call into a no-op.
void CFormFields::Calculate() {
  IDOMService* dom = GetDictionary()->GetDOM();
  IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr;
  if (!sink || m_calculating) return;
  // A snapshot of the order by position, each field once: an order that names a field twice,
  // or a handler that edits the order, cannot make the walk go round.
  const tq_vector<IDictionary*> order = CalcOrderSnapshot(GetDictionary());
  if (order.empty()) return;
  // The flag is cleared by a destructor so that an exception from a handler also resets it.
  // Otherwise every later Calculate would return at once.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{m_calculating};
  m_calculating = true;
  for (IDictionary* field : order) RunCalculateEvent(sink, field);
}

void CFormFields::ResetFields() {
  // The walk runs over a copy, because resetting a field may lead to changes of m_fields, which
  // would invalidate the iteration.
  const tq_vector<IDictionary*> fields = m_fields;
  for (IDictionary* field : fields) ResetFieldValue(field);
}

void CFormFields::UpdateAppearances(bool remove) {
  // A copy for the same reason as in ResetFields.
  const tq_vector<IDictionary*> fields = m_fields;
  for (IDictionary* field : fields) UpdateFieldAppearances(field, remove);
}

void CFormFields::InitWidgetDefaults(IDictionary* widget) { InitWidgetDefaultsOf(widget); }

void CFormFields::VerifySignatures() {
  if (m_signaturesVerified) return;
  // Each signature verifies when its status is first asked for: one damaged signature never
  // keeps the form from being handed out.
  m_signaturesVerified = true;
}

ISmartPtr<IFormField> CFormFields::GetFirstSignatureField() { return GetNextSignatureField(nullptr); }

// Null starts at the first field, otherwise the search begins one past `previous`: after a field
// at index 2 it starts at 3. A previous field that has left the list puts the start at the end, so
// a caller's loop finishes instead of starting over.
ISmartPtr<IFormField> CFormFields::GetNextSignatureField(IFormField* previous) {
  if (!previous) VerifySignatures();
  if (m_fields.empty()) return nullptr;
  size_t start = 0;
  if (previous) {
    auto it = std::find(m_fields.begin(), m_fields.end(), FieldDictionaryOf(previous));
    start = it == m_fields.end() ? m_fields.size() : static_cast<size_t>(it - m_fields.begin()) + 1;
  }
  for (size_t i = start; i < m_fields.size(); ++i)
    if (FormTree::InheritedFieldType(m_fields[i]) == FieldKindSignature) return FieldObject(m_fields[i]);
  return nullptr;
}

ISmartPtr<IFormField> CFormFields::CreateSignatureField(const char16_t* fullName) {
  if (!fullName) ThrowEngineError(ErrorInvalidParam);
  return CreateField(FieldKindSignature, fullName);
}

// --- PDF/A and saving

void CFormFields::ConvertToPDFA(CConvert2PDFAContext* context) {
  IDictionary* form = GetDictionary();
  if (form->Get("XFA")) {
    SetXFAPacket(0, nullptr);
    if (context) context->Report(8205);
  }
  // The getter is true only for a stored true, so an entry holding false stays and is not
  // reported.
  if (GetNeedAppearances()) {
    form->Remove("NeedAppearances");
    if (context) context->Report(8200);
  }
  for (IDictionary* field : m_fields) {
    if (field->Get("AA")) {
      field->Remove("AA");
      if (context) context->Report(8201);
    }
    if (field->Get("A")) {
      field->Remove("A");
      if (context) context->Report(8201);
    }
  }
  if (context) {
    if (IDictionary* resources = form->GetDictionary("DR")) context->WalkResources(resources);
  }
}

// Before writing, drops the "AP" of signature fields whose normal appearance is missing or decodes
// to no data, then writes the XFA data back. Other field kinds are left alone.
void CFormFields::Flush() {
  for (IDictionary* field : m_fields) {
    if (FormTree::InheritedFieldType(field) != FieldKindSignature) continue;
    // With "Kids" the first kid is taken as the widget; without them field and widget are one
    // merged dictionary. Further widgets of the field are not looked at.
    IDictionary* widget =
        field->GetArray("Kids") ? FormTree::DictionaryAt(field->GetArray("Kids"), 0) : field;
    IDictionary* ap = widget ? widget->GetDictionary("AP") : nullptr;
    if (!ap) continue;
    IStreamObject* normal = ap->GetStream("N");
    bool keep = false;
    if (normal) {
      ISmartPtr<IStream> data;
      normal->GetDecodedData(data, false);
      keep = data && data->GetSize() > 0;
    }
    if (!keep) widget->Remove("AP");
  }
  WriteBackXFA();
}

// --- loading

void CFormFields::Load(bool force) {
  if (m_loaded && !force) return;
  if (force) {
    m_fields.clear();
    SetModified(true);
  }
  // Set before the repair starts, so that a Load(false) reached from within it returns instead of
  // starting again.
  m_loaded = true;
  // The repair must come before the collection: widgets it makes reachable from "Fields" are then
  // found, and nodes it drops are not listed.
  RepairFieldTree();
  CWalkGuard guard;
  // The form counts as visited from the start, so a damaged tree that leads back to it does not
  // look new to the guard.
  guard.Visit(GetDictionary());
  CollectFields(GetDictionary(), guard);
}

}  // namespace PDF
}  // namespace TQ
