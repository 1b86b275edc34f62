// List boxes and combo boxes: the options (Opt), the selection (V, and I for multi-select lists
// without V), the top index TI, the default value and the choice flags. Selection changes and
// typed-in text are offered to the document's field events first. A list bound to a choice list
// of the form's XFA description answers from it and writes every change into it as well.

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/forms/fields/choice_indexes.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/controls/field_controls.h"

namespace TQ {
namespace PDF {

namespace {

enum : uint32_t {
  kCombo = 0x20000,
  kEdit = 0x40000,
  kSort = 0x80000,
  kMultiSelect = 0x200000,
  kDoNotSpellCheck = 0x400000,
  kCommitOnSelChange = 0x4000000,
};

const AString kEmpty;

// The export bytes of an option: a string's bytes, element 0 of a pair (element 1 when
// `display` and the pair has two elements); empty for anything else.
const AString& OptionBytes(IObject* element, bool display) {
  if (!element) return kEmpty;
  if (element->GetType() == ObjectString) return static_cast<IString*>(element)->GetValue();
  if (element->GetType() != ObjectArray) return kEmpty;
  auto* pair = static_cast<IArray*>(element);
  IString* part = pair->GetStringAt(display && pair->GetCount() > 1 ? 1 : 0);
  return part ? part->GetValue() : kEmpty;
}

const AString& ExportBytes(IObject* element) { return OptionBytes(element, false); }

bool ValueEquals(IObject* value, const AString& bytes) {
  return value && value->GetType() == ObjectString && static_cast<IString*>(value)->GetValue() == bytes;
}

}  // namespace

CFieldChoice::CFieldChoice(IDictionary* widget, IDictionary* field) : CWidget(widget, field) {
  // Some writers put the options on the field's only widget.
  if (m_field->Get("Opt")) return;
  IDictionary* first = GetKidDictionary(m_field, 0);
  if (!first || first == m_field) return;
  IArray* options = first->GetArray("Opt");
  if (!options) return;
  m_field->Set("Opt", first->Get("Opt"));
  first->Remove("Opt");
}

ISmartPtr<IRefObject> CFieldChoice::CreateControl() {
  if (IsReadOnly()) return nullptr;
  if (IsCombo()) return ISmartPtr<IRefObject>::Adopt(new Controls::CControlCombo(this));
  return ISmartPtr<IRefObject>::Adopt(new Controls::CControlList(this));
}

void CFieldChoice::ApplyFlagChanges(IDictionary* formData) {
  CFieldBase::ApplyFlagChanges(formData);
  CValueChange change(this);
  bool taken = false;
  for (const char* key : {"Opt", "V"}) {
    IObject* value = formData->GetResolved(key);
    if (!value) continue;
    m_field->Set(key, DeepCopy(m_field, value));
    taken = true;
  }
  if (taken) change.Done();
}

void CFieldChoice::CopyValueAndFlags(IDictionary* target) {
  CFieldBase::CopyValueAndFlags(target);
  if (IArray* options = Options()) target->Set("Opt", DeepCopy(target, options));
}

void CFieldChoice::ResetValue() {
  CValueChange change(this);
  FieldOps::ResetValue(m_field);
  m_field->Remove("I");
  change.Done();
}

namespace {

PDFXFA::IFieldChoice* BoundList(CFieldBase* field) {
  return dynamic_cast<PDFXFA::IFieldChoice*>(field->GetXFAField());
}

}  // namespace

bool CFieldChoice::IsCombo() {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->IsCombo();
  return FieldOps::GetFlag(m_field, kCombo);
}
void CFieldChoice::SetCombo(bool on) {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->SetCombo(on);
  FieldOps::SetFieldFlag(m_field, kCombo, on);
}
bool CFieldChoice::IsEditable() {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->IsEditable();
  return FieldOps::GetFlag(m_field, kEdit);
}
void CFieldChoice::SetEditable(bool on) {
  if (FieldOps::GetFlag(m_field, kCombo)) FieldOps::SetFieldFlag(m_field, kEdit, on);
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->SetEditable(on);
}
bool CFieldChoice::IsMultiSelect() {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->IsMultiSelect();
  return FieldOps::GetFlag(m_field, kMultiSelect);
}
void CFieldChoice::SetMultiSelect(bool on) {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->SetMultiSelect(on);
  FieldOps::SetFieldFlag(m_field, kMultiSelect, on);
}
bool CFieldChoice::IsSort() { return FieldOps::GetFlag(m_field, kSort); }
void CFieldChoice::SetSort(bool on) { FieldOps::SetFieldFlag(m_field, kSort, on); }
bool CFieldChoice::IsDoNotSpellCheck() { return FieldOps::GetFlag(m_field, kDoNotSpellCheck); }
void CFieldChoice::SetDoNotSpellCheck(bool on) {
  if (IsCombo() && IsEditable()) FieldOps::SetFieldFlag(m_field, kDoNotSpellCheck, on);
}
bool CFieldChoice::IsCommitOnSelChange() {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->IsCommitOnSelChange();
  return FieldOps::GetFlag(m_field, kCommitOnSelChange);
}
void CFieldChoice::SetCommitOnSelChange(bool on) {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->SetCommitOnSelChange(on);
  FieldOps::SetFieldFlag(m_field, kCommitOnSelChange, on);
}

uint32_t CFieldChoice::GetOptionCount() {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->GetItemCount();
  IArray* options = Options();
  return options ? options->GetCount() : 0;
}

uint32_t CFieldChoice::GetTopIndex() {
  INumeric* top = m_field->GetNumeric("TI");
  if (!top || top->GetReal() < 0) return 0;
  const uint32_t index = top->GetUInt();
  return index < GetOptionCount() ? index : 0;
}

void CFieldChoice::SetTopIndex(uint32_t index) {
  IArray* options = Options();
  if (!options) ThrowEngineError(ErrorInvalidUse);
  if (index >= options->GetCount()) ThrowEngineError(ErrorOutOfRange);
  SetIntegerEntry(m_field, "TI", index);
}

IArray* CFieldChoice::Options() {
  // Opt may sit on a parent of the field, shared by its kids.
  return static_cast<IArray*>(FindInheritedEntry(m_field, "Opt", ObjectArray));
}

IArray* CFieldChoice::OptionsFor(uint32_t index) {
  IArray* options = Options();
  if (!options || index >= options->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return options;
}

namespace {

int32_t FindOptionIndex(IArray* options, const AString& bytes) {
  if (!options || bytes.empty()) return -1;
  for (uint32_t i = 0; i < options->GetCount(); ++i) {
    const AString& option = ExportBytes(options->GetResolvedAt(i));
    if (!option.empty() && option == bytes) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

int32_t CFieldChoice::GetSelectedIndex() {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->GetSelectedIndex();
  IArray* options = Options();
  IObject* value = m_field->GetResolved("V");
  if (value && value->GetType() == ObjectString)
    return FindOptionIndex(options, static_cast<IString*>(value)->GetValue());
  if (value && value->GetType() == ObjectArray) {
    auto* values = static_cast<IArray*>(value);
    for (uint32_t i = 0; i < values->GetCount(); ++i) {
      IString* element = values->GetStringAt(i);
      const int32_t index = element ? FindOptionIndex(options, element->GetValue()) : -1;
      if (index >= 0) return index;
    }
    return -1;
  }
  if (!value && IsMultiSelect() && options && options->GetCount() > 0) {
    IArray* indexes = m_field->GetArray("I");
    for (uint32_t i = 0; indexes && i < indexes->GetCount(); ++i) {
      INumeric* n = indexes->GetNumericAt(i);
      if (n && n->GetReal() >= 0 && n->GetUInt() < options->GetCount()) return n->GetInt();
    }
  }
  return -1;
}

ISmartPtr<IStr> CFieldChoice::GetDefaultValue() {
  IString* dv = m_field->GetString("DV");
  return dv ? dv->GetText() : nullptr;
}

void CFieldChoice::SetDefaultValue(const char16_t* text) {
  if (!text) {
    m_field->Remove("DV");
    return;
  }
  m_field->Set("DV", MakeTextString(m_field, WString(text)));
}

ISmartPtr<IStr> CFieldChoice::GetEditText() {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->GetValue();
  if (!IsCombo() || !IsEditable()) return nullptr;
  IString* value = m_field->GetString("V");
  if (!value || FindOptionIndex(Options(), value->GetValue()) >= 0) return nullptr;
  return value->GetText();
}

void CFieldChoice::SetEditText(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  PDFXFA::IFieldChoice* xfa = BoundList(this);
  if (!xfa && (!IsCombo() || !IsEditable())) ThrowEngineError(ErrorInvalidUse);
  CValueChange change(this);
  CDocFieldEvent event(this, CDocFieldEvent::EventValueCommit, text, -1, -1);
  if (!OfferFieldEvent(Dict(), event)) return;
  ISmartPtr<IStr> committed = event.GetText();
  const WString value = committed ? WString(committed->GetText()) : WString(text);
  m_field->Set("V", MakeTextString(m_field, value));
  if (xfa) xfa->SetValue(value.c_str());
  RecalculateIfEnabled(Dict());
  change.Done();
}

bool CFieldChoice::IsOptionSelected(uint32_t index) {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->IsItemSelected(index);
  IArray* options = OptionsFor(index);
  IObject* value = m_field->GetResolved("V");
  if (!value) {
    if (!IsMultiSelect()) return false;
    IArray* indexes = m_field->GetArray("I");
    for (uint32_t i = 0; indexes && i < indexes->GetCount(); ++i) {
      INumeric* n = indexes->GetNumericAt(i);
      if (n && n->GetReal() >= 0 && n->GetUInt() == index) return true;
    }
    return false;
  }
  const AString& bytes = ExportBytes(options->GetResolvedAt(index));
  if (value->GetType() == ObjectString) return static_cast<IString*>(value)->GetValue() == bytes;
  if (value->GetType() == ObjectArray) {
    auto* values = static_cast<IArray*>(value);
    for (uint32_t i = 0; i < values->GetCount(); ++i)
      if (ValueEquals(values->GetResolvedAt(i), bytes)) return true;
  }
  return false;
}

void CFieldChoice::SetOptionSelected(uint32_t index, bool selected) {
  CValueChange change(this);
  if (WriteSelection(index, selected)) change.Done();
}

bool CFieldChoice::WriteSelection(uint32_t index, bool selected) {
  IArray* options = OptionsFor(index);
  const bool multi = IsMultiSelect();
  const int32_t target = static_cast<int32_t>(index);
  // Offer the change first.
  int32_t value1 = -1;
  int32_t value2 = -1;
  bool changes = false;
  if (!multi) {
    tq_vector<uint8_t> flags;
    ReadOptions(nullptr, nullptr, &flags);
    int32_t current = -1;
    for (uint32_t i = 0; i < flags.size() && current < 0; ++i)
      if (flags[i]) current = static_cast<int32_t>(i);
    changes = selected ? current != target : current == target;
    value1 = selected ? target : -1;
    value2 = current;
  } else {
    changes = IsOptionSelected(index) != selected;
    value1 = selected ? target : -1;
    value2 = selected ? -1 : target;
  }
  if (changes) {
    CDocFieldEvent event(this, CDocFieldEvent::EventValueCommit, nullptr, value1, value2);
    if (!OfferFieldEvent(Dict(), event)) return false;
  }
  IObjectFactory* factory = m_field->GetObjectFactory();
  bool skipTail = false;
  if (IArray* indexes = m_field->GetArray("I")) {
    if (m_field->Get("V") || !multi) {
      m_field->Remove("I");
    } else {
      uint32_t position = 0;
      bool found = false;
      for (; position < indexes->GetCount(); ++position) {
        INumeric* n = indexes->GetNumericAt(position);
        const double v = n ? n->GetReal() : -1;
        if (v == static_cast<double>(index)) {
          found = true;
          break;
        }
        if (v > static_cast<double>(index)) break;
      }
      if (found) {
        if (!selected) {
          indexes->RemoveAt(position);
          if (indexes->GetCount() == 0) m_field->Remove("I");
        }
      } else if (selected) {
        indexes->Insert(factory->CreateInteger(index), position);
      }
      if (!found) {
        if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->SetItemSelected(index, selected);
        RecalculateIfEnabled(Dict());
      }
      return true;
    }
  }
  const AString& bytes = ExportBytes(options->GetResolvedAt(index));
  auto makeExport = [&] {
    return factory->CreateString(std::string_view(bytes.data(), bytes.size()), true, false);
  };
  IObject* value = m_field->GetResolved("V");
  if (!value) {
    if (selected) {
      if (multi) {
        IArray* array = factory->CreateArray(false);
        array->Add(makeExport());
        m_field->Set("V", array);
      } else {
        m_field->Set("V", makeExport());
      }
    }
  } else if (value->GetType() == ObjectString) {
    if (static_cast<IString*>(value)->GetValue() == bytes) {
      if (!selected) m_field->Remove("V");
    } else if (selected) {
      if (multi) {
        IArray* array = factory->CreateArray(false);
        array->Add(value->Clone(factory, nullptr));
        array->Add(makeExport());
        m_field->Set("V", array);
      } else {
        m_field->Set("V", makeExport());
      }
    }
  } else if (value->GetType() == ObjectArray) {
    auto* values = static_cast<IArray*>(value);
    if (!multi) {
      m_field->Remove("V");
      if (selected) m_field->Set("V", makeExport());
    } else {
      int32_t found = -1;
      for (uint32_t i = 0; i < values->GetCount() && found < 0; ++i)
        if (ValueEquals(values->GetResolvedAt(i), bytes)) found = static_cast<int32_t>(i);
      if (found >= 0) {
        skipTail = true;
        if (!selected) {
          values->RemoveAt(static_cast<uint32_t>(found));
          if (values->GetCount() == 0) m_field->Remove("V");
        }
      } else if (selected) {
        values->Add(makeExport());
      }
    }
  } else if (selected) {
    m_field->Set("V", multi ? static_cast<IObject*>(factory->CreateArray(false)) : makeExport());
    if (multi) static_cast<IArray*>(m_field->GetResolved("V"))->Add(makeExport());
  }
  if (!skipTail) {
    if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->SetItemSelected(index, selected);
    RecalculateIfEnabled(Dict());
  }
  return true;
}

void WriteSelectedIndexes(IFieldChoice* field) {
  auto* choice = dynamic_cast<CFieldChoice*>(field);
  if (!choice || choice->IsCombo() || !choice->IsMultiSelect()) return;
  IDictionary* dictionary = choice->GetFieldDictionary();
  tq_vector<uint8_t> selected;
  choice->ReadOptions(nullptr, nullptr, &selected);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IArray* indexes = nullptr;
  for (uint32_t i = 0; i < selected.size(); ++i) {
    if (!selected[i]) continue;
    if (!indexes) indexes = factory->CreateArray(false);
    indexes->Add(factory->CreateInteger(i));
  }
  if (indexes) {
    dictionary->Set("I", indexes);
  } else if (dictionary->Get("I")) {
    dictionary->Remove("I");
  }
}

void CFieldChoice::ReadOptions(tq_vector<WString>* exported, tq_vector<WString>* shown,
                               tq_vector<uint8_t>* selected) {
  IArray* options = Options();
  const uint32_t count = options ? options->GetCount() : 0;
  if (exported) exported->assign(count, WString());
  if (shown) shown->assign(count, WString());
  if (selected) selected->assign(count, 0);
  for (uint32_t i = 0; i < count; ++i) {
    IObject* element = options->GetResolvedAt(i);
    if (exported) (*exported)[i] = PdfTextToWide(OptionBytes(element, false));
    if (shown) (*shown)[i] = PdfTextToWide(OptionBytes(element, true));
  }
  if (!selected || count == 0) return;
  IObject* value = m_field->GetResolved("V");
  if (!value) {
    if (!IsMultiSelect()) return;
    IArray* indexes = m_field->GetArray("I");
    for (uint32_t i = 0; indexes && i < indexes->GetCount(); ++i) {
      INumeric* n = indexes->GetNumericAt(i);
      if (n && n->GetReal() >= 0 && n->GetUInt() < count) (*selected)[n->GetUInt()] = 1;
    }
    return;
  }
  tq_set<AString> chosen;
  if (value->GetType() == ObjectString) chosen.insert(static_cast<IString*>(value)->GetValue());
  if (value->GetType() == ObjectArray) {
    auto* values = static_cast<IArray*>(value);
    for (uint32_t i = 0; i < values->GetCount(); ++i)
      if (IString* s = values->GetStringAt(i)) chosen.insert(s->GetValue());
  }
  for (uint32_t i = 0; i < count && !chosen.empty(); ++i)
    if (chosen.count(ExportBytes(options->GetResolvedAt(i)))) (*selected)[i] = 1;
}

ISmartPtr<IStr> CFieldChoice::GetOptionText(uint32_t index, bool exportValue) {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) return xfa->GetItemText(index, exportValue);
  IArray* options = OptionsFor(index);
  IObject* element = options->GetResolvedAt(index);
  if (!element || (element->GetType() != ObjectString && element->GetType() != ObjectArray)) return nullptr;
  if (element->GetType() == ObjectArray && static_cast<IArray*>(element)->GetCount() == 0) return nullptr;
  return CRefString::CreateFromWide(PdfTextToWide(OptionBytes(element, !exportValue)));
}

void CFieldChoice::SetOptionText(uint32_t index, const char16_t* text, bool exportValue) {
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->SetItemText(index, text, exportValue);
  IArray* options = OptionsFor(index);
  const WString value = text ? WString(text) : WString();
  if (value.empty() && !exportValue) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_field->GetObjectFactory();
  IObject* element = options->GetResolvedAt(index);
  if (element && element->GetType() == ObjectString) {
    if (!exportValue) {
      options->SetAt(index, MakeTextString(m_field, value));
    } else if (!value.empty()) {
      IArray* pair = factory->CreateArray(false);
      pair->Add(MakeTextString(m_field, value));
      pair->Add(element->Clone(factory, nullptr));
      options->SetAt(index, pair);
    }
    return;
  }
  if (element && element->GetType() == ObjectArray) {
    auto* pair = static_cast<IArray*>(element);
    if (exportValue) {
      if (pair->GetCount() < 2 || !pair->GetStringAt(1)) ThrowEngineError(ErrorInvalidUse);
      if (!value.empty())
        pair->SetAt(0, MakeTextString(m_field, value));
      else
        options->SetAt(index, pair->GetStringAt(1)->Clone(factory, nullptr));
    } else if (pair->GetCount() > 1) {
      pair->SetAt(1, MakeTextString(m_field, value));
    } else {
      options->SetAt(index, MakeTextString(m_field, value));
    }
    return;
  }
  if (exportValue) ThrowEngineError(ErrorInvalidUse);
  options->SetAt(index, MakeTextString(m_field, value));
}

uint32_t CFieldChoice::AddOption(const char16_t* text) {
  if (!text || !*text) ThrowEngineError(ErrorInvalidUse);
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->AddItem(text);
  IArray* options = Options();
  if (!options) options = GetOrCreateArray(m_field, "Opt");
  options->Add(MakeTextString(m_field, WString(text)));
  return options->GetCount() - 1;
}

void CFieldChoice::RemoveOption(uint32_t index) {
  SetOptionSelected(index, false);
  if (PDFXFA::IFieldChoice* xfa = BoundList(this)) xfa->RemoveItem(index);
  OptionsFor(index)->RemoveAt(index);
}

void CFieldChoice::MoveOption(uint32_t from, uint32_t to) {
  if (from == to) ThrowEngineError(ErrorInvalidParam);
  IArray* options = Options();
  if (!options || from >= options->GetCount() || to >= options->GetCount()) ThrowEngineError(ErrorOutOfRange);
  // One removal and one insertion keep the options between in their order, as neighbour swaps
  // would.
  IObject* moving = options->GetAt(from);
  options->RemoveAt(from);
  options->Insert(moving, to);
}

ISmartPtr<IStr> CFieldChoice::GetSelectedText(bool exportValue) {
  if (!IsCombo()) return nullptr;
  const int32_t index = GetSelectedIndex();
  if (index >= 0) return GetOptionText(static_cast<uint32_t>(index), exportValue);
  return GetEditText();
}

bool CFieldChoice::SelectByText(const char16_t* text) {
  if (!text || !IsCombo()) return false;
  const WString wanted(text);
  IArray* options = Options();
  for (uint32_t i = options ? options->GetCount() : 0; i-- > 0;) {
    IObject* element = options->GetResolvedAt(i);
    if (PdfTextToWide(OptionBytes(element, false)) == wanted ||
        PdfTextToWide(OptionBytes(element, true)) == wanted) {
      SetOptionSelected(i, true);
      return true;
    }
  }
  if (IsEditable()) {
    SetEditText(text);
    return true;
  }
  return false;
}

}  // namespace PDF
}  // namespace TQ
