/*
 * Turns the dictionaries of an interactive form into field objects and keeps their Kids and Parent
 * links consistent as widgets are created, moved, split off and joined. CreateFieldObject is the
 * entry: it hands back the object already attached to a dictionary or makes one of the kind FT
 * names, and the FieldOps functions then work on its field dictionary. That dictionary differs
 * from the widget's own unless the two are merged, and splitting or attaching changes it, so code
 * must fetch it again afterwards. CWidgetJoin moves kids between fields, while CWidget builds,
 * drops and converts what the widget shows. Walks over widgets go through a list kept on the
 * field's object.
 */
#include "engine/pdf/forms/fields/field_object.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The entries that belong to a field rather than to its widget. SplitFromWidgetAt carries them
// over to the new field, and both it and CWidgetJoin::TakeField strip them from the dictionary
// that stays a widget. A key not listed here, such as Rect, AP, F or MK, remains with the widget.
constexpr std::array<std::string_view, 14> kFieldKeys = {
    "AA", "DV", "DataPrep", "FT", "Ff", "I", "MaxLen", "Opt", "Parent", "T", "TI", "TM", "TU", "V"};

// Kinds of PDF/A reports made by widgets.
enum : int32_t {
  kReportAppearanceBuilt = 8202,
  kReportActionsRemoved = 8213,
  kReportBorderColourToRGB = 8247,
  kReportSignedField = 8252,
  kReportNoAppearance = 16394,
};

// The level allows a widget its normal appearance only, and a button's normal appearance is a
// dictionary of states: a button drawn by one stream gets that stream as the state it shows.
void KeepNormalAppearanceOnly(IDictionary* widget, bool button, CConvert2PDFAContext* context) {
  IDictionary* ap = widget->GetDictionary("AP");
  IObject* normal = ap ? ap->Get("N") : nullptr;
  if (!normal) return;
  bool changed = false;
  // More than one entry means there are others beside N. N is read before Clear empties the
  // dictionary and goes back in its unresolved form, so a reference stays a reference.
  if (ap->GetCount() > 1) {
    ap->Clear();
    ap->Set("N", normal);
    changed = true;
  }
  IObject* resolved = ap->GetResolved("N");
  if (button && resolved && resolved->GetType() == ObjectStream) {
    IObjectFactory* factory = widget->GetObjectFactory();
    IName* state = widget->GetName("AS");
    // A button showing "Yes" keeps that as the name of its state. With AS missing, empty or "Off"
    // the drawing goes under "On", because Off names the unchecked look.
    const AString name = state && !state->GetValue().empty() && state->GetValue() != "Off" ? state->GetValue()
                                                                                            : AString("On");
    IDictionary* states = factory->CreateDictionary(nullptr, false);
    // A stream has to be an indirect object in PDF, so the state holds a reference: the one N
    // already had, or a new one to the stream.
    states->Set(name, normal->GetType() == ObjectIndirect ? normal : factory->CreateReference(resolved));
    ap->Set("N", states);
    widget->Set("AS", factory->CreateName(name, false, false));
    changed = true;
  }
  if (changed) context->Report(kReportAppearanceBuilt);
}

}  // namespace

// ---- shared dictionary rules ------------------------------------------------------------------

int32_t FieldTypeCode(IDictionary* field) {
  // FT may come from an ancestor, and its first letter alone decides: Btn, Tx, Ch and Sig give
  // button, text, choice and signature. Without FT, or with another letter, the result is
  // FieldKindNone, which CreateFieldObject refuses.
  auto* type = static_cast<IName*>(FindInheritedEntry(field, "FT", ObjectName));
  if (!type || type->GetValue().empty()) return FieldKindNone;
  switch (type->GetValue()[0]) {
    case 'B':
      return FieldKindButton;
    case 'T':
      return FieldKindText;
    case 'C':
      return FieldKindChoice;
    case 'S':
      return FieldKindSignature;
    default:
      return FieldKindNone;
  }
}

bool IsFieldKey(std::string_view key) {
  for (std::string_view k : kFieldKeys)
    if (k == key) return true;
  return false;
}

// The widget at an index. Without Kids the field itself answers for index 0, with no test for
// Rect. When Kids contains nameless holders the index counts the widgets found below them,
// otherwise it counts the entries of Kids. An index past the end gives null.
IDictionary* GetKidDictionary(IDictionary* field, uint32_t index) {
  if (!field) return nullptr;
  IArray* kids = field->GetArray("Kids");
  if (!kids) return index == 0 ? field : nullptr;
  if (FormTree::HasWidgetHolder(field)) {
    const tq_vector<IDictionary*> widgets = FormTree::WidgetDictionaries(field);
    return index < widgets.size() ? widgets[index] : nullptr;
  }
  return index < kids->GetCount() ? kids->GetDictionaryAt(index) : nullptr;
}

uint32_t GetWidgetDictionaryCount(IDictionary* field) {
  IArray* kids = field ? field->GetArray("Kids") : nullptr;
  if (!kids) return IsMergedWidget(field) ? 1 : 0;
  if (FormTree::HasWidgetHolder(field))
    return static_cast<uint32_t>(FormTree::WidgetDictionaries(field).size());
  // Entries are counted whatever they are, so GetKidDictionary can still return null for an index
  // below this count.
  return kids->GetCount();
}

// The test for one dictionary that is field and widget at once: it has a Rect and no Kids. Null is
// not merged.
bool IsMergedWidget(IDictionary* field) {
  return field && !field->GetArray("Kids") && field->GetArray("Rect");
}

void RecalculateIfEnabled(IDictionary* widget) {
  CFormFields* form = FormOf(widget);
  if (form && form->GetAutoCalculate()) form->Calculate();
}

// ---- shared helpers ---------------------------------------------------------------------------

IDictionary* ParentOf(IDictionary* dictionary) { return dictionary->GetDictionary("Parent"); }

// Goes from the dictionary through its document to the form. Any missing link on the way gives
// null, so callers have to test the result.
CFormFields* FormOf(IDictionary* dictionary) {
  IDOMService* dom = dictionary ? dictionary->GetDOM() : nullptr;
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? collections->GetFormFields() : nullptr;
}

// Compares dictionaries by identity, not by content, and returns -1 when there is no match or
// either argument is null.
int32_t IndexInArray(IArray* array, IDictionary* dictionary) {
  if (!array || !dictionary) return -1;
  const uint32_t count = array->GetCount();
  for (uint32_t i = 0; i < count; ++i)
    if (array->GetDictionaryAt(i) == dictionary) return static_cast<int32_t>(i);
  return -1;
}

// Looks at the hinted place first and scans the array only when the hint is past the end or points
// at something else. A stale hint costs time but never gives a wrong index.
int32_t IndexInArray(IArray* array, IDictionary* dictionary, uint32_t hint) {
  if (array && dictionary && hint < array->GetCount() && array->GetDictionaryAt(hint) == dictionary)
    return static_cast<int32_t>(hint);
  return IndexInArray(array, dictionary);
}

IObject* ReferenceTo(IDictionary* dictionary) {
  return dictionary->GetObjectFactory()->CreateReference(dictionary);
}

IArray* GetOrCreateArray(IDictionary* dictionary, std::string_view key) {
  // When no array is found under the key, a new empty one is set there, replacing whatever else
  // the key held.
  if (IArray* array = dictionary->GetArray(key)) return array;
  IArray* array = dictionary->GetObjectFactory()->CreateArray(false);
  dictionary->Set(key, array);
  return array;
}

// Lists the kid once at most. It leaves the kid's Parent alone, so callers that move a widget set
// that themselves.
void AppendKid(IDictionary* field, IDictionary* kid) {
  IArray* kids = GetOrCreateArray(field, "Kids");
  if (IndexInArray(kids, kid) < 0) kids->Add(ReferenceTo(kid));
}

// The copy is made with the owner's factory, so a value can be taken from a dictionary of another
// document. Null stays null.
IObject* DeepCopy(IDictionary* owner, IObject* value) {
  return value ? value->Clone(owner->GetObjectFactory(), nullptr) : nullptr;
}

WString TextOf(IString* string) { return string ? PdfTextToWide(string->GetValue()) : WString(); }

IString* MakeTextString(IDictionary* owner, const WString& text) {
  const AString bytes = WideToPdfText(text, false);
  return owner->GetObjectFactory()->CreateString(std::string_view(bytes.data(), bytes.size()), true, false);
}

void SetNameEntry(IDictionary* dictionary, std::string_view key, std::string_view name) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateName(name, true, false));
}

// The number passes through a double, which holds every 32-bit flag word exactly; integers above
// 2^53 could lose digits.
void SetIntegerEntry(IDictionary* dictionary, std::string_view key, int64_t value) {
  dictionary->Set(key,
                  dictionary->GetObjectFactory()->CreateNumeric(static_cast<double>(value), true, false));
}

// Returns true when the caller may go on. False needs both a sink that handled the event and a set
// flag byte on the event; with no form, a clear flag byte on the form or no sink, nothing is asked
// and the answer is true.
bool OfferFieldEvent(IDictionary* widget, CDocFieldEvent& event) {
  CFormFields* form = FormOf(widget);
  if (!form || !form->GetFlagByte()) return true;
  IDOMService* dom = widget->GetDOM();
  IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr;
  if (!sink) return true;
  const bool handled = sink->OnEvent(&event) || event.IsHandled();
  return !(handled && event.GetFlagByte());
}

// ---- the factory ------------------------------------------------------------------------------

namespace {

// A widget under a nameless holder of `field` is already that field's widget.
bool IsBelowHolderOf(IDictionary* widget, IDictionary* field) {
  IDictionary* parent = widget->GetDictionary("Parent");
  CWalkGuard guard;
  while (parent && parent != field && FormTree::IsWidgetHolder(parent) && guard.Visit(parent))
    parent = parent->GetDictionary("Parent");
  return parent == field && widget->GetDictionary("Parent") != field;
}

}  // namespace

// The one place where field objects are made, with at most one per dictionary. `field` is passed
// when the caller knows which field lists the widget; null lets the dictionary's own entries tell.
IFormField* CreateFieldObject(IDictionary* dictionary, IDictionary* field) {
  if (!dictionary) return nullptr;
  // An attached object is returned before `field` is looked at, so no link is repaired for it. An
  // attached object that is not a form field means the dictionary is used as something else, which
  // is an error.
  if (IRefObject* attached = dictionary->GetDocObject()) {
    auto* existing = dynamic_cast<IFormField*>(attached);
    if (!existing) ThrowEngineError(ErrorInvalidFormat);
    return existing;
  }
  IDictionary* fieldDictionary = field;
  // A dictionary with a T is a field itself. One without a T is taken as a widget, and its field
  // is its Parent.
  if (!fieldDictionary)
    fieldDictionary = dictionary->Get("T") ? dictionary : dictionary->GetDictionary("Parent");
  // A widget without a name and without a parent is a nameless field of its own.
  if (!fieldDictionary) fieldDictionary = dictionary;
  CFieldBase* object = nullptr;
  switch (FieldTypeCode(fieldDictionary)) {
    case FieldKindButton:
      object = new CFieldButton(dictionary, fieldDictionary);
      break;
    case FieldKindText:
      object = new CFieldText(dictionary, fieldDictionary);
      break;
    case FieldKindChoice:
      object = new CFieldChoice(dictionary, fieldDictionary);
      break;
    case FieldKindSignature:
      object = new CFieldSignature(dictionary, fieldDictionary);
      break;
    default:
      // Thrown before any entry is written, so a dictionary of unknown type is left as it was.
      ThrowEngineError(ErrorInvalidFormat);
  }
  // Ties the widget to the field it was asked for. One below a nameless holder is left out, since
  // giving it this field as Parent and listing it in Kids would make it appear both there and
  // under the holder.
  if (field && field != dictionary && !IsBelowHolderOf(dictionary, field)) {
    // A widget the field lists already is not listed twice, and entries that are right already
    // are not written again, so that reading a field's widgets leaves the file as it is.
    AppendKid(field, dictionary);
    if (dictionary->GetDictionary("Parent") != field) dictionary->Set("Parent", ReferenceTo(field));
    IName* subtype = dictionary->GetName("Subtype");
    if (!subtype || subtype->GetValue() != "Widget") SetNameEntry(dictionary, "Subtype", "Widget");
    IName* type = dictionary->GetName("Type");
    if (!type || type->GetValue() != "Annot") SetNameEntry(dictionary, "Type", "Annot");
  } else if (!field && !dictionary->Get("T") && !dictionary->GetName("Subtype")) {
    // A nameless dictionary asked for without a field is marked as a widget annotation when it has
    // no Subtype. One with a T is not marked, as it may be a pure field.
    SetNameEntry(dictionary, "Subtype", "Widget");
    SetNameEntry(dictionary, "Type", "Annot");
  }
  return object->AsFormField();
}

// A null dictionary gives null, because CreateFieldObject and WidgetOf both let null through.
IAnnot* CreateWidgetObject(IDictionary* widget) { return WidgetOf(CreateFieldObject(widget)); }

IWidget* WidgetOf(IFormField* field) {
  auto* base = dynamic_cast<CFieldBase*>(field);
  return base ? base->AsWidget() : nullptr;
}

CFieldBase* FieldBaseOf(IRefObject* object) { return dynamic_cast<CFieldBase*>(object); }

// ---- common field operations ------------------------------------------------------------------

namespace FieldOps {

int32_t ObjectKind(IDictionary* field) {
  switch (FieldTypeCode(field)) {
    case FieldKindButton:
      return FieldObjectButton;
    case FieldKindText:
      return FieldObjectText;
    case FieldKindChoice:
      return FieldObjectChoice;
    case FieldKindSignature:
      return FieldObjectSignature;
    default:
      return FieldObjectUnknown;
  }
}

ISmartPtr<IStr> GetPartialName(IDictionary* field) {
  IString* name = field->GetString("T");
  return name ? name->GetText() : nullptr;
}

ISmartPtr<IStr> GetFullName(IDictionary* field) { return FormTree::FullNameString(field); }

// A field without a Parent is at the top of the tree, and its parent node is then the form itself;
// null when the document has no form.
ISmartPtr<IFormNode> GetParent(IDictionary* field) {
  IDictionary* parent = field->GetDictionary("Parent");
  if (!parent) {
    CFormFields* form = FormOf(field);
    return form ? ISmartPtr<IFormNode>(static_cast<IFormNode*>(form)) : nullptr;
  }
  return FormTree::GetFormNode(parent, nullptr);
}

ISmartPtr<IStr> GetAlternateName(IDictionary* field) {
  IString* name = field->GetString("TU");
  return name ? name->GetText() : nullptr;
}

void SetAlternateName(IDictionary* field, const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  const AString bytes = WideToPdfText(WString(text), false);
  // Tested after conversion, so the empty text is refused together with any text that converts to
  // no bytes.
  if (bytes.empty()) ThrowEngineError(ErrorInvalidParam);
  IString* current = field->GetString("TU");
  if (current && current->GetValue() == bytes) return;
  field->Set("TU", field->GetObjectFactory()->CreateString(std::string_view(bytes.data(), bytes.size()), true,
                                                           false));
}

uint32_t GetFlags(IDictionary* field) {
  // The nearest Ff on the way up counts as a whole; flag words of several levels are not combined.
  // No Ff means no flags.
  auto* flags = static_cast<INumeric*>(FindInheritedEntry(field, "Ff", ObjectNumeric));
  return flags ? flags->GetUInt() : 0;
}

bool GetFlag(IDictionary* field, uint32_t mask) { return (GetFlags(field) & mask) != 0; }

// Compares with the inherited flags but writes to this field only. With an inherited Ff of 3,
// clearing bit 1 gives the field its own Ff of 2 and leaves the ancestor at 3. A flag that already
// stands as asked writes nothing, so an inherited word is not copied down needlessly.
void SetFieldFlag(IDictionary* field, uint32_t mask, bool on) {
  const uint32_t flags = GetFlags(field);
  if (((flags & mask) != 0) == on) return;
  SetIntegerEntry(field, "Ff", on ? (flags | mask) : (flags & ~mask));
}

namespace {

// The object of a widget the field lists (directly or below a nameless holder). A kid that
// names the field as its Parent is known to be listed, and is not looked for in Kids again.
ISmartPtr<IWidget> WidgetOfKid(CFieldBase* self, IDictionary* kid) {
  if (!kid) return nullptr;
  IDictionary* field = self->GetFieldDictionary();
  // With null passed, CreateFieldObject finds the field through Parent and skips the search of
  // Kids, which would make a walk over many widgets quadratic. A kid with its own T must not take
  // this way, because it would then count as its own field.
  const bool listed = !kid->Get("T") && kid->GetDictionary("Parent") == field;
  IFormField* object = CreateFieldObject(kid, listed ? nullptr : field);
  return ISmartPtr<IWidget>(WidgetOf(object));
}

}  // namespace

// Each widget once, in the order Kids lists them, so that a walk over the widgets ends.
ISmartPtr<IWidget> GetFirstWidget(CFieldBase* self) {
  IDictionary* field = self->GetFieldDictionary();
  // Without Kids the field is its own widget if it has a Rect; a field with neither has no widget.
  if (!field->GetArray("Kids"))
    return field->GetArray("Rect") ? ISmartPtr<IWidget>(self->AsWidget()) : nullptr;
  if (const CFieldBase::CWidgetWalk* walk = self->WidgetWalk())
    return walk->widgets.empty() ? nullptr : WidgetOfKid(self, walk->widgets[0]);
  // The fallback when no kept walk can be had: the list is collected anew for this call.
  const tq_vector<IDictionary*> widgets = FormTree::WidgetDictionaries(field);
  return widgets.empty() ? nullptr : WidgetOfKid(self, widgets[0]);
}

// The step is taken from `previous`, so that widget must still belong to the field when the next
// one is asked for. Null starts at the first widget. A field without Kids has nothing after its
// one widget, and `previous` is not checked there.
ISmartPtr<IWidget> GetNextWidget(CFieldBase* self, IWidget* previous) {
  if (!previous) return GetFirstWidget(self);
  IDictionary* field = self->GetFieldDictionary();
  if (!field->GetArray("Kids")) return nullptr;
  CFieldBase* before = FieldBaseOf(previous);
  IDictionary* widget = before ? before->GetWidgetDictionary() : nullptr;
  if (const CFieldBase::CWidgetWalk* walk = self->WidgetWalk()) {
    // The map gives the place of the widget at once, where the fallback below has to search the
    // list. An object that is no field leaves `widget` null, which is not found and so is an error
    // as well.
    auto at = walk->positions.find(widget);
    if (at == walk->positions.end()) ThrowEngineError(ErrorInvalidParam);
    const uint32_t next = at->second + 1;
    return next < walk->widgets.size() ? WidgetOfKid(self, walk->widgets[next]) : nullptr;
  }
  const tq_vector<IDictionary*> widgets = FormTree::WidgetDictionaries(field);
  auto at = std::find(widgets.begin(), widgets.end(), widget);
  if (at == widgets.end()) ThrowEngineError(ErrorInvalidParam);
  return ++at == widgets.end() ? nullptr : WidgetOfKid(self, *at);
}

void AttachWidget(CFieldBase* self, IWidget* widget) {
  if (!widget) ThrowEngineError(ErrorInvalidParam);
  CFieldBase* other = FieldBaseOf(widget);
  if (!other) ThrowEngineError(ErrorInvalidParam);
  IDictionary* field = self->GetFieldDictionary();
  IDictionary* otherField = other->GetFieldDictionary();
  const int32_t type = FieldTypeCode(field);
  // Signature fields take no further widgets. Attaching within one field, across documents or
  // between kinds is refused before anything is changed.
  if (type == FieldKindSignature || otherField == field || field->GetDOM() != otherField->GetDOM() ||
      type != FieldTypeCode(otherField))
    ThrowEngineError(ErrorInvalidUse);
  CFormFields* form = FormOf(field);
  if (!form) ThrowEngineError(ErrorInvalidUse);
  // Both fields are split first, so that each keeps its widgets in Kids and the moving dictionary
  // carries no field entries. Splitting can give an object a new field dictionary, which is why
  // `field` is read again below.
  form->SplitField(self->AsFormField());
  form->SplitField(other->AsFormField());
  field = self->GetFieldDictionary();
  IDictionary* widgetDictionary = other->GetWidgetDictionary();
  // The widget leaves its old field before the new one lists it, so it is not in two Kids arrays
  // at once. Kids, Parent and the object's own field pointer must all end up naming the new field.
  form->RemoveWidgetDictionary(widgetDictionary);
  AppendKid(field, widgetDictionary);
  widgetDictionary->Set("Parent", ReferenceTo(field));
  other->SetFieldDictionary(field);
}

ISmartPtr<IPDFActions> GetActions(IDictionary* field, int32_t trigger, bool create) {
  // The trigger has to be exactly one of the four values; a combination such as 256 | 512 = 768 is
  // refused.
  if (trigger != FieldTriggerKeystroke && trigger != FieldTriggerFormat && trigger != FieldTriggerValidate &&
      trigger != FieldTriggerCalculate)
    ThrowEngineError(ErrorInvalidParam);
  return CActions::ForField(field, static_cast<uint32_t>(trigger), create);
}

// Only the field's own DV is used, not an inherited one. V gets a copy, so a later change inside V
// cannot reach DV. No event is sent and no appearance is rebuilt here.
void ResetValue(IDictionary* field) {
  if (IObject* dv = field->GetResolved("DV"))
    field->Set("V", DeepCopy(field, dv));
  else
    field->Remove("V");
}

}  // namespace FieldOps

// ---- the engine side of a field ---------------------------------------------------------------

PDFXFA::IField* CFieldBase::GetXFAField() {
  if (m_xfa || m_xfaLooked) return m_xfa;
  CFormFields* form = FormOf(m_field);
  PDFXFA::CDocument* document = form ? form->GetXFADocument() : nullptr;
  // The lookup is not marked as done here, so a form that gets an XFA document later is asked
  // again.
  if (!document) return nullptr;
  // A field the description does not know is looked up once per binding, not at every call.
  m_xfaLooked = true;
  ISmartPtr<IStr> name = AsFormField()->GetFullName();
  // Detach passes the reference on to m_xfa, and DropXFA gives it back. Callers of GetXFAField
  // borrow the pointer.
  if (name) m_xfa = document->FindField(name->GetText()).Detach();
  return m_xfa;
}

void CFieldBase::ReleaseXFAField() { DropXFA(); }

// Also clears the lookup mark, so the next GetXFAField searches again. The pointer is emptied
// before Release runs, so nothing called from there can see a released binding.
void CFieldBase::DropXFA() noexcept {
  m_xfaLooked = false;
  if (PDFXFA::IField* bound = std::exchange(m_xfa, nullptr)) bound->Release();
}

// Only the outermost change rebuilds the widgets. If one change sets off another on the same
// field, the inner one sees a count of 2 and leaves the work to the outer one, which sees 1. A
// second call on the same change does nothing.
void CFieldBase::CValueChange::Done() {
  if (!m_field || m_done) return;
  m_done = true;
  if (m_field->m_valueChanges == 1) m_field->RenewWidgets();
}

void CFieldBase::RenewWidgets() {
  for (ISmartPtr<IWidget> widget = FieldOps::GetFirstWidget(this); widget;
       widget = FieldOps::GetNextWidget(this, widget.Get())) {
    try {
      widget->UpdateAppearance(false);
    } catch (const IException& e) {
      // The value stands whatever one widget's appearance does; running out of memory does not.
      if (e.GetCode() == ErrorOutOfMemory) throw;
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1))
        LogLine(log) << "TQ: widget appearance not rebuilt, error " << static_cast<int32_t>(e.GetCode())
                     << "\n";
    }
  }
}

namespace {

uint32_t NumberOr(IDictionary* dictionary, std::string_view key, uint32_t fallback) {
  INumeric* number = dictionary ? dictionary->GetNumeric(key) : nullptr;
  return number ? number->GetUInt() : fallback;
}

}  // namespace

void CFieldBase::ApplyFlagChanges(IDictionary* formData) {
  if (!formData) ThrowEngineError(ErrorInvalidParam);
  // A plain Ff replaces the field's flags outright, and SetFf and ClrFf are then not read.
  if (INumeric* ff = formData->GetNumeric("Ff")) {
    SetIntegerEntry(m_field, "Ff", ff->GetUInt());
  } else {
    // Bits are set first and cleared after, so a bit named in both ends up clear. An own Ff of 1
    // with SetFf 2 and ClrFf 1 gives (2 | 1) & ~1 = 2.
    const uint32_t flags =
        (NumberOr(formData, "SetFf", 0) | NumberOr(m_field, "Ff", 0)) & ~NumberOr(formData, "ClrFf", 0);
    SetIntegerEntry(m_field, "Ff", flags);
  }
  IArray* kids = m_field->GetArray("Kids");
  const bool merged = IsMergedWidget(m_field);
  // Runs the change on the merged field itself, or on each dictionary that Kids lists directly.
  auto eachWidget = [&](auto apply) {
    if (merged) {
      apply(m_field);
      return;
    }
    if (!kids) return;
    for (uint32_t i = kids->GetCount(); i-- > 0;)
      if (IDictionary* kid = kids->GetDictionaryAt(i)) apply(kid);
  };
  // The annotation flags follow the same rule: F replaces the flags of each widget, and SetF and
  // ClrF count only without it.
  if (INumeric* f = formData->GetNumeric("F")) {
    const uint32_t flags = f->GetUInt();
    eachWidget([&](IDictionary* widget) { SetIntegerEntry(widget, "F", flags); });
    return;
  }
  const uint32_t set = NumberOr(formData, "SetF", 0);
  const uint32_t clear = NumberOr(formData, "ClrF", 0);
  eachWidget(
      [&](IDictionary* widget) { SetIntegerEntry(widget, "F", (NumberOr(widget, "F", 0) | set) & ~clear); });
}

void CFieldBase::CopyValueAndFlags(IDictionary* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  if (IObject* value = m_field->Get("V")) {
    // A V that was indirect stays so in the target, as a reference to the new copy. The resolved
    // value is what gets copied, since the old reference names an object on the source's side.
    const bool indirect = value->GetType() == ObjectIndirect;
    IObject* copy = DeepCopy(target, m_field->GetResolved("V"));
    target->Set("V", indirect ? target->GetObjectFactory()->CreateReference(copy) : copy);
  }
  // The inherited flags are written out, because the target may not have the ancestor they came
  // from.
  if (auto* ff = static_cast<INumeric*>(FindInheritedEntry(m_field, "Ff", ObjectNumeric)))
    target->Set("Ff", DeepCopy(target, ff));
  // F belongs to a widget, so it is copied only when the field dictionary is one too.
  if (IsMergedWidget(m_field))
    if (INumeric* f = m_field->GetNumeric("F")) SetIntegerEntry(target, "F", f->GetInt());
}

const CFieldBase::CWidgetWalk* CFieldBase::WidgetWalk() {
  // The walk of a field of many widgets is kept once, not by each of its widget objects.
  CFieldBase* owner = this;
  // A widget object asks the object of its field for the list, making that object when the field
  // has a name. If there is none, or it now stands for another field dictionary, the result is
  // null and callers collect the widgets themselves.
  if (GetWidgetDictionary() != m_field) {
    if (!m_field->GetDocObject() && m_field->Get("T")) CreateFieldObject(m_field);
    owner = FieldBaseOf(m_field->GetDocObject());
    if (!owner || owner->m_field != m_field) return nullptr;
  }
  CWidgetWalk& walk = owner->m_walk;
  IArray* kids = m_field->GetArray("Kids");
  // The kept list holds as long as Kids is the same array with the same number of entries; adding
  // or removing a kid makes the next call build it again.
  if (kids && kids == walk.kids && kids->GetCount() == walk.count) return &walk;
  walk = CWidgetWalk();
  walk.kids = kids;
  walk.count = kids ? kids->GetCount() : 0;
  walk.widgets = FormTree::WidgetDictionaries(m_field);
  // The place of each widget in the list, from which GetNextWidget finds its successor without a
  // search.
  for (uint32_t i = 0; i < walk.widgets.size(); ++i) walk.positions.emplace(walk.widgets[i], i);
  walk.holders = FormTree::HasWidgetHolder(m_field);
  return &walk;
}

// The same rule as GetKidDictionary, but whether there are holders and what lies below them comes
// from the kept walk instead of a new pass over the tree at every index.
IDictionary* CFieldBase::KidDictionary(uint32_t index) {
  IArray* kids = m_field->GetArray("Kids");
  const CWidgetWalk* walk = kids ? WidgetWalk() : nullptr;
  if (!walk) return GetKidDictionary(m_field, index);
  if (walk->holders) return index < walk->widgets.size() ? walk->widgets[index] : nullptr;
  return index < kids->GetCount() ? kids->GetDictionaryAt(index) : nullptr;
}

uint32_t CFieldBase::KidDictionaryCount() {
  IArray* kids = m_field->GetArray("Kids");
  const CWidgetWalk* walk = kids ? WidgetWalk() : nullptr;
  if (!walk) return GetWidgetDictionaryCount(m_field);
  return walk->holders ? static_cast<uint32_t>(walk->widgets.size()) : kids->GetCount();
}

IDictionary* CFieldBase::SplitFromWidget() { return SplitFromWidgetAt(kUnknownPosition); }

// The old dictionary stays the widget and a new one becomes the field, so references to the
// annotation remain good. For example {T, FT, V, Rect, AP} becomes a field {T, FT, V, Kids} and a
// widget {Rect, AP, Parent}. `holderIndex` is a hint for the old place in the parent's Kids or in
// Fields. Null means there was nothing to split.
IDictionary* CFieldBase::SplitFromWidgetAt(uint32_t holderIndex) {
  IDictionary* old = m_field;
  if (old->GetArray("Kids") || !old->GetArray("Rect")) return nullptr;
  IObjectFactory* factory = old->GetObjectFactory();
  IDictionary* field = factory->CreateDictionary(nullptr, false);
  IObject* fieldReference = factory->CreateReference(field);
  if (IDictionary* parent = old->GetDictionary("Parent")) {
    field->Set("Parent", ReferenceTo(parent));
    IArray* siblings = parent->GetArray("Kids");
    // The new field takes the very place of the old entry, so the order of the fields is kept. A
    // parent that does not list the old dictionary is left unchanged.
    const int32_t index = IndexInArray(siblings, old, holderIndex);
    if (index >= 0) siblings->SetAt(static_cast<uint32_t>(index), fieldReference);
  } else if (CFormFields* form = FormOf(old)) {
    // A top-level merged field: its entry in Fields names the new field.
    IArray* fields = form->GetDictionary()->GetArray("Fields");
    const int32_t index = IndexInArray(fields, old, holderIndex);
    if (index >= 0) fields->SetAt(static_cast<uint32_t>(index), factory->CreateReference(field));
  }
  for (uint32_t i = old->GetCount(); i-- > 0;) {
    const DictEntry* entry = old->GetEntryAt(i);
    const std::string_view key(entry->first.data(), entry->first.size());
    // Parent is skipped because the new field already has its own reference to it, set above.
    if (!IsFieldKey(key) || key == "Parent") continue;
    field->Set(key, entry->second->Clone(factory, nullptr));
  }
  // Runs after the copying loop, which reads these entries by index. Parent is among the keys
  // removed, so the new Parent can only be set after this.
  for (std::string_view key : kFieldKeys) old->Remove(key);
  old->Set("Parent", factory->CreateReference(field));
  IArray* kids = factory->CreateArray(false);
  kids->Add(factory->CreateReference(old));
  field->Set("Kids", kids);
  // This object stays with the old dictionary as its widget and from here on answers for the new
  // field.
  m_field = field;
  return field;
}

void CFieldBase::MoveWidgetsTo(IFormFieldEx* other) {
  auto* target = dynamic_cast<CFieldBase*>(other);
  if (!target) ThrowEngineError(ErrorInvalidParam);
  if (CFormFields* form = FormOf(m_field)) {
    // A merged field has no Kids to hand over or to add to, so both sides are split first. The
    // dictionaries are read only after that, since splitting replaces them.
    form->SplitField(AsFormField());
    form->SplitField(target->AsFormField());
  }
  IDictionary* destination = target->GetFieldDictionary();
  if (destination == m_field) return;
  CWidgetJoin(destination).TakeKidsOf(m_field);
}

// The kids already listed are gathered in a set once, so that joining many widgets needs no search
// of Kids for each.
CWidgetJoin::CWidgetJoin(IDictionary* field) : m_field(field), m_kids(GetOrCreateArray(field, "Kids")) {
  for (uint32_t i = 0; i < m_kids->GetCount(); ++i)
    if (IDictionary* kid = FormTree::DictionaryAt(m_kids, i)) m_listed.insert(kid);
}

// Every kid is relinked before the source's Kids is emptied, because the loop reads that array by
// index. The emptied source dictionary itself stays where it is; passing the joining field itself
// does nothing.
void CWidgetJoin::TakeKidsOf(IDictionary* field) {
  IArray* kids = field != m_field ? field->GetArray("Kids") : nullptr;
  if (!kids) return;
  for (uint32_t i = 0; i < kids->GetCount(); ++i)
    if (IDictionary* kid = kids->GetDictionaryAt(i)) Take(kid);
  kids->Clear();
}

void CWidgetJoin::TakeField(IDictionary* field) {
  if (field == m_field) return;
  if (!IsMergedWidget(field)) {
    TakeKidsOf(field);
    return;
  }
  // A merged field/widget joins as a widget: what was its field's goes with the field.
  for (std::string_view key : kFieldKeys) field->Remove(key);
  // Comes after the removal, which also takes Parent away; Take then writes the new one.
  Take(field);
}

// Parent and the field pointer of a living object are renewed even for a kid already listed; only
// the entry in Kids is added once. An object left with the old pointer would go on reading and
// writing the former field.
void CWidgetJoin::Take(IDictionary* kid) {
  kid->Set("Parent", ReferenceTo(m_field));
  if (CFieldBase* object = FieldBaseOf(kid->GetDocObject())) object->SetFieldDictionary(m_field);
  if (m_listed.insert(kid).second) m_kids->Add(ReferenceTo(kid));
}

// ---- the widget part ----------------------------------------------------------------------------

template <class I>
void CWidget<I>::SetAppearance(IXOForm* form, bool fitRect) {
  // Only a signature field takes a ready-made appearance; the appearance of the other kinds is
  // built from the field.
  if (FieldTypeCode(this->m_field) != FieldKindSignature) ThrowEngineError(ErrorInvalidUse);
  SetAnnotAppearance(this, AppearanceCache(), form, fitRect);
  IDictionary* ap = Dict()->GetDictionary("AP");
  IStreamObject* normal = ap ? ap->GetStream("N") : nullptr;
  IDictionary* resources = normal ? normal->GetDictionary("Resources") : nullptr;
  IDictionary* xobjects = resources ? resources->GetDictionary("XObject") : nullptr;
  if (!xobjects) return;
  for (uint32_t i = 0; i < xobjects->GetCount(); ++i) {
    const DictEntry* entry = xobjects->GetEntryAt(i);
    IStreamObject* xobject = xobjects->GetStream(std::string_view(entry->first.data(), entry->first.size()));
    // A form XObject without Resources of its own may have its names looked up in those of the
    // page, so each nested object lacking the entry gets an empty dictionary.
    if (xobject && !xobject->Get("Resources"))
      xobject->Set("Resources", xobject->GetObjectFactory()->CreateDictionary(nullptr, false));
  }
}

template <class I>
ISmartPtr<IAnnotDesignEx> CWidget<I>::CreateDesign() {
  return ISmartPtr<IAnnotDesignEx>::Adopt(new CAnnotDesign(Dict()));
}

template <class I>
void CWidget<I>::SetBarcode(int32_t symbology) {
  IDictionary* widget = Dict();
  widget->Remove("PMD");
  // Returns before the kind is tested, so removing the metadata works on every kind of field.
  if (symbology == BarcodeSymbologyNone) return;
  if (FieldTypeCode(this->m_field) != FieldKindText) ThrowEngineError(ErrorInvalidUse);
  IObjectFactory* factory = widget->GetObjectFactory();
  IDictionary* pmd = factory->CreateDictionary(nullptr, false);
  SetNameEntry(pmd, "Type", "PaperMetaData");
  // The version and all sizes start at 1. A symbology that none of the cases below knows still
  // gets this dictionary, but without a Symbology name.
  for (const char* key : {"Version", "Width", "Height", "XSymWidth", "XSymHeight"})
    SetIntegerEntry(pmd, key, 1);
  switch (symbology) {
    case BarcodeSymbologyPDF417:
      SetNameEntry(pmd, "Symbology", "PDF417");
      SetIntegerEntry(pmd, "ECC", 0);
      break;
    case BarcodeSymbologyQRCode:
      SetNameEntry(pmd, "Symbology", "QRCode");
      SetIntegerEntry(pmd, "ECC", 0);
      break;
    case BarcodeSymbologyDataMatrix:
      SetNameEntry(pmd, "Symbology", "DataMatrix");
      break;
    default:
      break;
  }
  widget->Set("PMD", factory->CreateReference(pmd));
}

template <class I>
void CWidget<I>::DropAppearance() {
  // The entry and the cached dictionary go together, as GetAppearanceDict prefers the cache and
  // would otherwise still return the dropped appearance.
  Dict()->Remove("AP");
  AppearanceCache() = nullptr;
}

template <class I>
void CWidget<I>::UpdateAppearance(bool remove) {
  UpdateKindAppearance(remove);
}

template <class I>
void CWidget<I>::UpdateKindAppearance(bool remove) {
  if (remove) {
    DropAppearance();
    return;
  }
  // The builder fills the cache, and AP is pointed at it only on success; when nothing is built
  // the present AP stays.
  if (BuildWidgetAppearanceDict()) Dict()->Set("AP", AppearanceCache());
}

template <class I>
IPage* CWidget<I>::GetWidgetPage(bool removeOrphan) {
  IDictionary* widget = Dict();
  IDictionary* page = widget->GetDictionary("P");
  IDOMService* dom = widget->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  IPagesEx* pages = collections ? collections->GetPages() : nullptr;
  // The page is found by identity in the document's page list, so a P naming a page dictionary
  // outside that list counts as no page.
  if (page && pages) {
    const tq_vector<IDictionary*>& list = pages->GetPageDictionaries();
    for (uint32_t i = 0; i < list.size(); ++i)
      if (list[i] == page) return pages->GetPage(i).Get();
  }
  // Reached when P is missing as well as when it names no listed page.
  if (removeOrphan)
    if (CFormFields* form = FormOf(widget)) form->RemoveWidgetDictionary(widget);
  return nullptr;
}

template <class I>
IDictionary* CWidget<I>::GetAppearanceDict(bool regenerate) {
  IDictionary* ap = AnnotOps::BaseAppearanceDict(Dict(), AppearanceCache(), false);
  // Builds only when the dictionary exists but is empty, and not for signatures. The result
  // arrives in the cache, which is why the cache is returned first.
  if (regenerate && FieldTypeCode(this->m_field) != FieldKindSignature && ap && ap->GetCount() == 0)
    BuildWidgetAppearanceDict();
  return AppearanceCache() ? AppearanceCache() : ap;
}

template <class I>
void CWidget<I>::ConvertToPDFA(CConvert2PDFAContext* context) {
  // The general annotation rules run first, so the appearance examined below is the one they left.
  ConvertAnnotToPDFA(this, context);
  IDictionary* widget = Dict();
  const bool signature = FieldTypeCode(this->m_field) == FieldKindSignature;
  if (signature) {
    IDictionary* value = this->m_field->GetDictionary("V");
    // A ByteRange in V marks a field that is really signed. This is only reported, and the
    // conversion goes on.
    if (value && value->Get("ByteRange")) context->Report(kReportSignedField);
  }
  for (const char* key : {"AA", "A"}) {
    // Each key that was present makes its own report, so a widget with both AA and A gives two.
    if (widget->Remove(key)) context->Report(kReportActionsRemoved);
  }
  IDictionary* ap = widget->GetDictionary("AP");
  IObject* normal = ap ? ap->GetResolved("N") : nullptr;
  bool valid = false;
  if (normal && normal->GetType() == ObjectStream) {
    ISmartPtr<IStream> data = static_cast<IStreamObject*>(normal)->GetData();
    // A single stream counts as an appearance only when it has data. An empty one is removed
    // together with the cache, so that the step below starts from nothing.
    valid = data && data->GetSize() > 0;
    if (!valid) {
      widget->Remove("AP");
      AppearanceCache() = nullptr;
    }
  } else if (normal && normal->GetType() == ObjectDictionary) {
    auto* states = static_cast<IDictionary*>(normal);
    if (states->GetCount() > 0) {
      const DictEntry* first = states->GetEntryAt(0);
      // A dictionary of states is judged by its first entry alone, which has to be a stream.
      valid = states->GetStream(std::string_view(first->first.data(), first->first.size())) != nullptr;
    }
  }
  if (!valid) {
    IObjectFactory* factory = widget->GetObjectFactory();
    if (signature) {
      // Nothing is drawn for a signature, so it gets a form of one unit by one that only saves and
      // restores the graphics state. The cache is emptied afterwards because AP is written here
      // directly.
      static constexpr std::string_view kEmpty = "q 1 0 0 1 0 0 cm Q";
      ISmartPtr<IStream> data = CMemoryStream::Create();
      data->Write(kEmpty.data(), static_cast<uint32_t>(kEmpty.size()));
      IStreamObject* form = factory->CreateStream(nullptr, data, false);
      SetNameEntry(form, "Subtype", "Form");
      IArray* box = factory->CreateArray(false);
      for (int v : {0, 0, 1, 1}) box->Add(factory->CreateInteger(static_cast<uint32_t>(v)));
      form->Set("BBox", box);
      IDictionary* appearance = factory->CreateDictionary(nullptr, false);
      appearance->Set("N", factory->CreateReference(form));
      widget->Set("AP", appearance);
      AppearanceCache() = nullptr;
      context->Report(kReportAppearanceBuilt);
    } else if (BuildWidgetAppearanceDict()) {
      widget->Set("AP", AppearanceCache());
      context->Report(kReportAppearanceBuilt);
    } else {
      // A failed build is only reported; the widget goes on without a valid appearance.
      context->Report(kReportNoAppearance);
    }
  }
  // Comes after the building, so that a new appearance is reduced to its N as well and a button's
  // single stream becomes a state.
  KeepNormalAppearanceOnly(widget, FieldTypeCode(this->m_field) == FieldKindButton, context);
  IDictionary* mk = widget->GetDictionary("MK");
  const ColorRecord border = mk ? ReadColorArray(mk, "BC") : ColorRecord{};
  // Only a border colour given in CMYK is rewritten, as RGB; other colours stay as they are.
  if (border.tag == ColorTagCMYKFloat) {
    ColorRecord rgb{};
    ColorToRGB(rgb, &border);
    WriteColorArray(mk, "BC", rgb);
    context->Report(kReportBorderColourToRGB);
  }
}

template <class I>
bool CWidget<I>::BuildWidgetAppearanceDict() {
  // The widget appearance builder draws every kind; until it is linked in, nothing is built.
  return BuildFieldAppearance(this->AsWidget(), AppearanceCache());
}

template <class I>
ISmartPtr<IBarcodeImage> CWidget<I>::GetBarcode() {
  return GetBarcodeImage(Dict());
}

// The member functions are defined in this source file, so each field interface used with CWidget
// has to be instantiated here. A new kind without its line would fail to link.
template class CWidget<IFieldButtonEx>;
template class CWidget<IFieldText>;
template class CWidget<IFieldChoiceEx>;
template class CWidget<IFieldSignature>;

}  // namespace PDF
}  // namespace TQ
